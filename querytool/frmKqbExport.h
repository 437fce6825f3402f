#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbExport.h"
#include "querytool/zbvKZWScaledForm.h"

/// "Options" of an export: field names on the first line for the delimited formats, the
/// password of a report archive.
class TfrmKqbOptions : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbOptions(QWidget *AOwner = nullptr);

    /// Shows the panels that suit `type` (names for comma, tab and text; password for the
    /// archive) with the current choices.
    void SetUp(TkqbExportType type, bool names, const QString &password);
    /// OK: with the password panel shown, password and confirmation must match ignoring case;
    /// otherwise the message is shown, both emptied and the password focused.
    bool CheckOK();

    TPanel *panNames;
    TCheckBox *chkNames;
    TPanel *panPassword;
    TLabel *lblPassword;
    TEdit *txtPassword;
    TLabel *lblConfirm;
    TEdit *txtConfirm;
    TLabel *lblNote;
    TButton *cmdOK;
    TButton *cmdCancel;
};

/// "Export": the file name and format of a query's export.
class TfrmKqbExport : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbExport(QWidget *AOwner = nullptr);

    /// Fills the format list for `target` (the data model's formats, then the delimited ones)
    /// and selects the first.
    void SetUp(IkqbExportTarget *target);
    /// The format at `index` chosen: field names on, password cleared, the type taken from the
    /// extension; "&Options" enabled for the types that have options.
    void ChooseFormat(int index);
    /// "...": the save dialog for the chosen format; the name chosen goes into the edit in
    /// lower case.
    void BrowseFileName();
    /// "&Options": the options dialog with the current choices.
    void ShowOptions();
    /// "&OK": the file name checked (AcceptExportFileName); true closes the dialog.
    bool CheckOK();

    /// The chosen file's full name after OK.
    QString FileName() const { return fFileName; }

    TLabel *lblFileName;
    TEdit *txtFileName;
    TButton *cmdBrowse;
    TLabel *lblType;
    TComboBox *cmbType;
    TButton *cmdOK;
    TButton *cmdCancel;
    TButton *cmdHelp;
    TButton *cmdOptions;
    TkqbExportType FileType = kqbExportUnknown;
    bool optNames = true;
    QString optPassword;
    IkqbExportTarget *Query = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showHelp();
    QString fFileName;
};

/// Runs the export dialog for `target` and hands the choice to its writer; false when
/// cancelled or when the format has no type.
bool RunExportDialog(IkqbExportTarget &target);
/// Installs the dialog as every query's export dialog (safe to repeat).
void InstallExportDialog();
