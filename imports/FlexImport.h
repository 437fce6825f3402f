#pragma once

// The "Flexible File Import" window: choose a stored import layout and a delimited file,
// then check the file, keep its rejected lines in an error file and update the members. The
// work itself is imports/core/FlexImportEngine.h.

#include "imports/core/FlexImportEngine.h"
#include "platform/ui/Forms.h"

#include <QStringList>
#include <functional>

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TProgressBar;
class TSQLConnection;

class TCustFlexImportForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustFlexImportForm(QWidget *AOwner = nullptr);
    ~TCustFlexImportForm() override;

    /// Fills the layout list again (keeping the chosen name when it is still there).
    void FormShow() override;
    void bbFileClick(TObject *Sender);
    /// The first dropped file becomes the import file.
    void DropFileTargetDrop(const QStringList &Files);
    void ImportComboCloseUp(TObject *Sender);
    void ManageImportBtnClick(TObject *Sender);
    /// Runs the import: check pass, error file and question, update pass, outcome.
    void ProcessBtnClick(TObject *Sender);

    QString IDFieldName = QStringLiteral("MEMBER_ID");

    TPanel *MainPanel;
    TLabel *ImportLabel;
    TComboBox *ImportCombo;
    TButton *bbFile;
    TEdit *FileEdit;
    TButton *ManageImportBtn;
    TButton *ProcessBtn;
    TProgressBar *ProgressBar;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    /// The connection the import writes through (the main database's update connection).
    virtual TSQLConnection &ImportConnection();

private:
    void reopenLayouts();
    void showProgress(int line, int lines);
    /// Runs one pass of the import on a worker thread behind the progress dialog, whose Cancel
    /// the pass sees through its progress callback; the pass's exception is raised here.
    void runPass(const QString &caption, const std::function<void(const TFlexProgress &)> &pass);
};

class TFlexImportForm : public TCustFlexImportForm
{
    Q_OBJECT

public:
    using TCustFlexImportForm::TCustFlexImportForm;
};

/// Registers the flexible import windows by class name.
void InstallFlexImportForms();
