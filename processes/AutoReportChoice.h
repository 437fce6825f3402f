#pragma once

// Report batches: the list of definitions ("Report Batches") whose Run button loads the saved
// batch into the report manager and prints it or shows the manager
// (processes/core/ReportBatch.h); and the definition editor.

#include "framework/CustListChoiceEntry.h"
#include "framework/ProcessEntry.h"
#include "processes/ProcessForm.h"

#include <QPointer>

class TButton;
class TDBCheckBox;
class TDBEdit;
class TOpenDialog;
class TzbvDBListView;
class TzbvSQLDataSet;

/// The list and Run.
class TCustomAutoReportChoiceForm : public TListChoiceEntryForm, public IProcessListForm
{
    Q_OBJECT
public:
    explicit TCustomAutoReportChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomAutoReportChoiceForm() override;

    /// Runs the selected definition.
    void RunTBClick(TObject *Sender);
    void run(const QString &code) override;
    void UpdateRunButton();

    TToolButton *RunTB;
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

protected:
    void FormCreate(TObject *Sender) override;
};

class TAutoReportChoiceForm : public TCustomAutoReportChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoReportChoiceForm::TCustomAutoReportChoiceForm;
};

/// "Edit Report Batch".
class TCustomAutoReportEditForm : public TProcessEntryForm
{
    Q_OBJECT
public:
    explicit TCustomAutoReportEditForm(QWidget *AOwner = nullptr);

    /// Chooses a batch file; its name without the folder goes into BATCH_FILE.
    void BrowseButtonClick(TObject *Sender);

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBEdit *BatchFileEdit;
    TButton *BrowseButton;
    TDBCheckBox *PauseOnRunCheck;
    TOpenDialog *BatchFileDialog;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    QPointer<TzbvDBListView> m_list;
};

class TAutoReportEditForm : public TCustomAutoReportEditForm
{
    Q_OBJECT
public:
    using TCustomAutoReportEditForm::TCustomAutoReportEditForm;
};

/// Registers the report batch windows by class name.
void InstallAutoReportForms();
