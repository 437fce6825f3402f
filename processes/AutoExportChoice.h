#pragma once

// Mailing exports: the list of definitions ("Automatic Exports") whose Export button writes the
// definition's query for the mailing program (processes/core/MailingExport.h) and whose Update
// button reads a returned table back into the members' addresses; and the definition editor.

#include "framework/CustListChoiceEntry.h"
#include "framework/ProcessEntry.h"
#include "processes/ProcessForm.h"
#include "processes/core/MailingExport.h"

#include <QPointer>

class TDBComboBox;
class TDBEdit;
class TzbvDBListView;
class TzbvSQLDataSet;

/// The list, Export and Update.
class TCustomAutoExportChoiceForm : public TListChoiceEntryForm, public IProcessListForm
{
    Q_OBJECT
    Q_PROPERTY(bool ShowAsNormal READ ShowAsNormal WRITE SetShowAsNormal)

public:
    explicit TCustomAutoExportChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomAutoExportChoiceForm() override;

    /// Exports the selected definition.
    void CreateTBClick(TObject *Sender);
    /// Reads a returned table back for the selected definition.
    void UpdateTBClick(TObject *Sender);
    void run(const QString &code) override;
    void UpdateButtons();

    /// Shown as a window of its own rather than a child of the main window.
    bool ShowAsNormal() const { return FShowAsNormal; }
    void SetShowAsNormal(bool Value);

    TToolButton *CreateTB;
    TToolButton *UpdateTB;
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

    /// The last run: rows written or members updated, and the progress texts.
    int RowsDone = 0;
    QStringList ProgressTexts;

    // Edition hooks; empty here.
    virtual void SetAdditionalIndices() {}
    virtual void SetAdditionalFieldObjects(QChar ExportType, QChar SourceType)
    {
        Q_UNUSED(ExportType)
        Q_UNUSED(SourceType)
    }
    virtual void SetAdditionalFieldValues(QChar ExportType, QChar SourceType)
    {
        Q_UNUSED(ExportType)
        Q_UNUSED(SourceType)
    }

protected:
    void FormCreate(TObject *Sender) override;

    /// While SetAdditionalFieldValues runs: the query's row and the table row's values by
    /// column, which the hook may fill.
    const fb::Row *CurrentSourceRow = nullptr;
    std::vector<QVariant> *CurrentValues = nullptr;

private:
    bool openDefinition(processes::MailingDefinition &definition);
    void exportTable(processes::MailingExport &exporter, const processes::MailingDefinition &d,
                     const QString &sql, int count);
    void exportDelimited(processes::MailingExport &exporter, const processes::MailingDefinition &d,
                         const QString &sql);
    /// Runs `work` under the progress dialog, which shows `text` of the worker's progress.
    void withProgress(const QString &caption, int count, processes::MailingExport &worker,
                      QString (*text)(int, int), const std::function<void()> &work);
    bool FShowAsNormal = false;
};

class TAutoExportChoiceForm : public TCustomAutoExportChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoExportChoiceForm::TCustomAutoExportChoiceForm;
};

/// "Edit Export Process".
class TCustomAutoExportEditForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoExportEditForm(QWidget *AOwner = nullptr);

    /// The tables and fields the query must carry for the chosen source and format.
    virtual void SetRequiredTablesAndFields();
    /// Refuses a new or edited query without a format or a source.
    bool CheckQueryChoices();

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBComboBox *SourceCombo;
    TDBComboBox *ExportTypeCombo;
    TDBEdit *UpdateCodeEdit;
    /// What SetRequiredTablesAndFields asked for: the table, then its fields.
    QStringList RequiredTablesAndFields;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    QPointer<TzbvDBListView> m_list;
};

class TAutoExportEditForm : public TCustomAutoExportEditForm
{
    Q_OBJECT
public:
    using TCustomAutoExportEditForm::TCustomAutoExportEditForm;
};

/// Registers the mailing export windows by class name.
void InstallAutoExportForms();
