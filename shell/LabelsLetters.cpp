// The main window's services for mailing labels and merged letters, the binding of query
// builders to the shared data model, and the Tools commands that keep that data model.

#include "controls/frmProgress.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/core/EntryServices.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/MAIN.h"
#include "framework/core/ReportServices.h"

#include <QFile>
#include <QScopeGuard>

using namespace reportlauncher;

// Needs a dataset but not an open one: a closed dataset is opened here and left open afterwards.
// Whatever Exception the opening raises is replaced by the general message, so callers see one
// text for the different causes.
void TCustomMainForm::RunIndLabel(TDataSet *DataSet, bool Single, bool AutoMode,
                                  bool ShowSingleMultipleChoice, const QString &TemplateName)
{
    if (!DataSet)
        throw Exception(SLabelDatasetNil);
    if (!DataSet->Active()) {
        try {
            DataSet->Open();
        } catch (const Exception &) {
            throw Exception(SClosedDatasetNotOpened);
        }
    }
    // The wizard belongs to this call. ShowModal blocks until the user is done, so DataSet must
    // stay alive that long.
    std::unique_ptr<ILabelWizard> wizard = LettersLabelsEngine().CreateLabelWizard();
    wizard->RunLabel(DataSet, Single, AutoMode, ShowSingleMultipleChoice, TemplateName);
    wizard->ShowModal();
}

void TCustomMainForm::RunLabelWizard()
{
    // When no printer is selected the command ends quietly, without a message and without showing
    // the wizard.
    if (!SelectRoutedPrinter(zbv_printer_jobs::BatchLabels, false))
        return;
    LettersLabelsEngine().CreateLabelWizard()->ShowModal();
}

// Prints through the report builder with no wizard. An empty FullTemplateName falls back to the
// two options joined as they stand; no separator is put between them, so the directory option has
// to end with one.
void TCustomMainForm::RunQuickLabel(TDataSet *DataSet, const QString &FullTemplateName)
{
    QString templateName = FullTemplateName;
    if (templateName.isEmpty())
        templateName = OptionText(QStringLiteral("LabelTemplateDirectory")) +
                       OptionText(QStringLiteral("QuickLabelReport"));
    if (!QFile::exists(templateName))
        throw Exception(SQuickLabelOption);
    // The dataset is attached before the printer is chosen, so it stays attached to LabelSource
    // even when the printing is then skipped.
    LabelSource->SetDataSet(DataSet);
    LoadReportBuilderReport(templateName);
    if (!SelectRoutedPrinter(zbv_printer_jobs::IndividualLabels, false))
        return;
    ppReport1->SetShowPrintDialog(false);
    // Read after the routing step, because that step may change the current printer.
    ppReport1->SetPrinterName(ReportPrinting().CurrentPrinterName());
    PrintReportBuilderReport(cbDebug->Checked() ? raPreview : raPrint, QString());
}

// Prepares MergeProcessForm, which then stays alive until FreeMergeForm. Abort leaves by
// exception, so after either check fails the caller does not go on and no new form has been made.
void TCustomMainForm::InitializeMergeForm(bool WordCheck)
{
    const int format = OptionInteger(QStringLiteral("MergeDocumentFormat"), 0);
    // The word processor matters only for format 0, and only when the caller asks for the check.
    // SYSDBA may go on without one.
    if (format == 0 && WordCheck && FindWordProcessor().isEmpty() && !IsSysdba())
        Abort();
    if (!SelectRoutedPrinter(zbv_printer_jobs::FormLetters, false))
        Abort();
    MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
    // Format 0 selects Word and 1 selects RTF; with another number the form keeps the method it
    // was created with.
    if (format == 0)
        MergeProcessForm->SetMergeMethod(mmWord);
    else if (format == 1)
        MergeProcessForm->SetMergeMethod(mmRTF);
    QString documents;
    GetDocumentDirectory(documents);
    MergeProcessForm->SetDocumentdirectory(documents);
    MergeProcessForm->SetQueryDirectory(OptionText(QStringLiteral("QueryDirectory")));
    MergeProcessForm->SetNoteStaffCode(StaffCode);
    MergeProcessForm->setDatabaseName(QStringLiteral("Tallyhall32q"));
    MergeProcessForm->SetLetterTableName(QStringLiteral("Auto_Letter"));
    InitializeZorvanForm(true);
}

// Does no harm when there is no form, so it may be called more than once.
void TCustomMainForm::FreeMergeForm()
{
    MergeProcessForm.reset();
}

// A null builder is ignored. The database is that of AppDB when that exists, else the one the
// reports use.
void TCustomMainForm::InitializeQueryBuilder(IzbvQueryBuilder *QueryBuilder)
{
    if (!QueryBuilder)
        return;
    QueryBuilder->SetDatabaseName(AppDB ? AppDB->DatabaseName() : ReportDatabaseName);
    // The builder gets the address of the shared model, so it works on the same tables that
    // UpdateDataModel and EditDataModel change.
    QueryBuilder->SetDataModel(&QorlDataModel());
    // The folder the main window worked out from the option "QueryDirectory", as the report
    // wizard reads query files from it.
    QueryBuilder->SetQueryFolder(
        QueryFilePath.isEmpty() ? OptionText(QStringLiteral("QueryDirectory")) : QueryFilePath);
}

namespace {

/// The program's main window: the one the program made, else the application's main form.
TCustomMainForm *entryMainWindow()
{
    if (MainForm)
        return MainForm.data();
    return Application ? dynamic_cast<TCustomMainForm *>(Application->MainForm()) : nullptr;
}

} // namespace

// The callbacks look up the main window each time they run instead of capturing it. They can
// therefore be installed before the window exists, and they do nothing while there is none.
void InstallEntryMainWindowServices()
{
    framework::EntryMainWindowServices services;
    services.InitializeQueryBuilder = [](framework::IEntryQueryBuilder &Builder) {
        TCustomMainForm *main = entryMainWindow();
        if (auto *bound = dynamic_cast<IzbvQueryBuilder *>(&Builder); bound && main)
            main->InitializeQueryBuilder(bound);
    };
    services.InitializeZorvanForm = [] {
        if (TCustomMainForm *main = entryMainWindow())
            main->InitializeZorvanForm(false);
    };
    framework::SetEntryMainWindowServices(std::move(services));
}

// The order matters: the tables are cleared if asked, loaded from the database, completed with the
// custom procedures, and only then saved, so that the file holds the procedures too.
void TCustomMainForm::UpdateDataModel(bool ClearFirst)
{
    frmProgress = new TfrmProgress(this);
    // Runs on an exception as well. Setting the global pointer to null keeps the test in the
    // progress callback meaningful after the form is gone.
    auto freeProgress = qScopeGuard([] {
        delete frmProgress;
        frmProgress = nullptr;
    });
    frmProgress->SetCaption(SUpdatingDataModel);
    frmProgress->SetPosition(0);
    frmProgress->Show();
    if (ClearFirst)
        QorlDataModel().ClearTables();
    QorlDataModel().AutoLoad(ReportDatabaseName, DataModelExcludedTables, [](double percent) {
        if (frmProgress)
            frmProgress->SetPosition(int(percent));
    });
    AfterRefreshZorvanDataModel();
    QorlDataModel().SaveToFile(ReportTemplatePath + DataModelFileName);
    ShowMessage(SDataModelUpdateComplete);
}

// Adds the procedures listed in the exception table to the model. A database without that table
// has none to add, which is no error.
void TCustomMainForm::AfterRefreshZorvanDataModel()
{
    if (!Genutil::IBTableExists(QStringLiteral("YVQ_DATABASE_MOD_EXCEPTION"), ReportDatabaseName))
        return;
    // The rows are copied out first and the query is destroyed at the end of the block, so it is
    // no longer open while AddTable runs.
    QList<CustomProcedureRow> rows;
    {
        TLiteQuery CustomStoredProcSDS;
        CustomStoredProcSDS.setObjectName(QStringLiteral("CustomStoredProcSDS"));
        CustomStoredProcSDS.SetDatabaseName(ReportDatabaseName);
        CustomStoredProcSDS.SQL().Assign(CustomStoredProcSQL);
        CustomStoredProcSDS.Open();
        for (; !CustomStoredProcSDS.Eof(); CustomStoredProcSDS.Next()) {
            TField *flag = CustomStoredProcSDS.FieldByName(QStringLiteral("IGNORE_FOR_DATA_MODEL"));
            // The second value records whether the flag was set at all, since AsString alone may
            // not tell NULL from an empty text.
            rows.append({CustomStoredProcSDS.FieldByName(QStringLiteral("ENTITY_NAME"))->AsString(),
                         !flag->IsNull(), flag->AsString()});
        }
    }
    AddCustomProcedures(
        rows, [](const QString &name) { QorlDataModel().AddTable(ReportDatabaseName, name); },
        [](const QString &message) { ShowMessage(message); });
}

// WEB_USER is taken out after the dialog, so adding it there has no lasting effect. The file is
// written after the dialog whatever its outcome, unless something raises.
void TCustomMainForm::EditDataModel()
{
    InitializeZorvanForm(false);
    ZorvViewerForm->RunDataModelDialog();
    try {
        QorlDataModel().RemoveTable(QStringLiteral("WEB_USER"));
    } catch (const Exception &) {
        // A model without that table is what is wanted anyway.
    }
    QorlDataModel().SaveToFile(ReportTemplatePath + DataModelFileName);
}

// Removes only the saved file, after a confirmation; the model in memory is not touched here.
void TCustomMainForm::ReloadDefaultDataModel()
{
    const QString fileName = ReportTemplatePath + DataModelFileName;
    if (!QFile::exists(fileName))
        throw Exception(SNoCustomDataModel);
    if (MessageDlg(SDeletingCustomDataModel, mtConfirmation, mbYesNo) != mrYes)
        return;
    if (!QFile::remove(fileName))
        throw Exception(DataModelNotDeletedMessage(fileName));
    ShowMessage(SDataModelDeleted);
}
