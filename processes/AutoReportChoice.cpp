/*
 * Lists the saved report batches, runs the selected one through the report manager, and edits
 * their definitions. A run goes from the toolbar button or from run() into RunTBClick, which hands
 * the definition's code to a ReportBatchRun on the update connection and then refreshes the list.
 * The editor works on the edit dataset of the list that owns it, attached in FormShow. Both sides
 * read the same custom report directory option: the run passes it to the batch, the editor opens
 * its file dialog there.
 */
#include "processes/AutoReportChoice.h"

#include "controls/CSPC.h"
#include "controls/zbvDBListView.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DefinitionList.h"
#include "processes/ProcessConnection.h"
#include "processes/core/ReportBatch.h"

#include <QFileInfo>

using choiceparts::named;
namespace rmsg = processes::report_batch_messages;

namespace {

// The option is looked up only after a check that it exists; a missing one gives an empty string.
QString customReportDirectory()
{
    const QString option = QStringLiteral("CustomReportDirectory");
    return OptionExists(option) ? GlobalOptionByName(option)->AsString() : QString();
}

} // namespace

TCustomAutoReportChoiceForm::TCustomAutoReportChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(rmsg::SCaption);
    // The last argument names the editor class. It has to match a class registered in
    // InstallAutoReportForms, so renaming the editor means changing both places.
    const processes::DefinitionList list = processes::SetupDefinitionList(
        *this, "ViewDataSet", QStringLiteral("AUTO_REPORT"), QStringLiteral("AUTO_REPORT_CODE"),
        {QStringLiteral("Description"), QStringLiteral("Next_Run_Date")},
        QStringLiteral("Report Batch"), QStringLiteral("TAutoReportEditForm"));
    ViewDataSet = list.View;
    EditDataSet = list.Edit;
    // The handler reads RunTB when it is clicked, not when it is created, so it may refer to the
    // member that this very assignment fills.
    RunTB = processes::AddRunButton(*this, "RunTB", rmsg::SRunCaption, QString(),
                                    [this] { RunTBClick(RunTB); });
}

TCustomAutoReportChoiceForm::~TCustomAutoReportChoiceForm() = default;

// The button state depends on the list's selection, so it is set after the base class has done its
// own creation work.
void TCustomAutoReportChoiceForm::FormCreate(TObject *Sender)
{
    TListChoiceEntryForm::FormCreate(Sender);
    UpdateRunButton();
}

void TCustomAutoReportChoiceForm::UpdateRunButton()
{
    RunTB->setEnabled(DBListViewer->Selected() != nullptr);
}

// If SetSelection reports failure for the code, nothing runs and no message is shown from here.
void TCustomAutoReportChoiceForm::run(const QString &code)
{
    if (SetSelection(code))
        RunTBClick(RunTB);
}

void TCustomAutoReportChoiceForm::RunTBClick(TObject *)
{
    TListItem *item = DBListViewer->Selected();
    // run() and direct callers do not pass through the button's enabled state, so the selection is
    // checked again.
    if (!item)
        return;
    // The code is copied out before the run, because the refresh below may replace the list items
    // and item must not be used after it.
    const QString code = item->Caption();
    processes::IReportManagerService *service = processes::ReportManagerService();
    // Without a report manager the click ends in an exception before the batch object is made.
    if (!service)
        throw Exception(rmsg::SNoReportManager);
    processes::ReportBatchRun batch(processes::UpdateConnection()->Attachment(), *service);
    batch.CustomReportDirectory = customReportDirectory();
    // If this throws, the refresh and the reselection below are skipped.
    batch.Run(code);
    // The list shows the new date; the definition run stays selected.
    RefreshDataProc(this);
    SetSelection(code);
    // The refresh can change the selection, and SetSelection may not find the code again, so the
    // button is brought up to date last.
    UpdateRunButton();
}

// A report batch has no member query, so the inherited query group is hidden and the reminder
// group moves up. Its date is bound to NEXT_RUN_DATE.
TCustomAutoReportEditForm::TCustomAutoReportEditForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    SetCaption(rmsg::SEditCaption);
    resize(640, 360);
    QueryGroup->SetVisible(false);
    ReminderGroup->SetBounds(8, 120, 600, 112);
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_RUN_DATE"));

    // The lambdas place everything on BasicSheet. Labels are made after their edits because they
    // need the control to focus.
    const auto edit = [this](const char *name, const char *field, int left, int top, int width) {
        auto *control = named<TDBEdit>(BasicSheet, name);
        control->SetDataSource(DetailEditSource);
        control->SetDataField(QLatin1String(field));
        control->SetBounds(left, top, width, 23);
        return control;
    };
    const auto label = [this](const char *name, const QString &text, int left, int top,
                              QWidget *focus) {
        auto *l = named<TLabel>(BasicSheet, name);
        l->SetCaption(text);
        l->SetBounds(left, top, 160, 16);
        l->SetFocusControl(focus);
    };
    CodeEdit = edit("CodeEdit", "AUTO_REPORT_CODE", 8, 28, 120);
    label("CodeLabel", QStringLiteral("Code"), 8, 10, CodeEdit);
    DescriptionEdit = edit("DescriptionEdit", "DESCRIPTION", 136, 28, 280);
    label("DescriptionLabel", QStringLiteral("Description"), 136, 10, DescriptionEdit);
    BatchFileEdit = edit("BatchFileEdit", "BATCH_FILE", 8, 76, 320);
    label("BatchFileLabel", QStringLiteral("Report Batch File"), 8, 58, BatchFileEdit);
    BrowseButton = named<TButton>(BasicSheet, "BrowseButton");
    BrowseButton->SetCaption(QStringLiteral("Browse"));
    BrowseButton->SetBounds(336, 76, 75, 23);
    BrowseButton->OnClick = [this](TObject *Sender) { BrowseButtonClick(Sender); };
    PauseOnRunCheck = named<TDBCheckBox>(BasicSheet, "PauseOnRunCheck");
    PauseOnRunCheck->SetDataSource(DetailEditSource);
    PauseOnRunCheck->SetDataField(QStringLiteral("PAUSE_ON_RUN"));
    // PAUSE_ON_RUN is stored as the letters T and F, so the check box is told which letter stands
    // for each state.
    PauseOnRunCheck->SetValueChecked(QStringLiteral("T"));
    PauseOnRunCheck->SetValueUnchecked(QStringLiteral("F"));
    PauseOnRunCheck->SetCaption(rmsg::SPauseCaption);
    PauseOnRunCheck->SetHint(rmsg::SPauseHint);
    PauseOnRunCheck->SetBounds(424, 76, 160, 23);

    // One dialog serves every click on Browse; FormShow sets its starting folder.
    BatchFileDialog = new TOpenDialog(this);
    BatchFileDialog->setObjectName(QStringLiteral("BatchFileDialog"));
    BatchFileDialog->SetTitle(rmsg::SBrowseTitle);
    BatchFileDialog->SetFilter(rmsg::SBrowseFilter);
}

void TCustomAutoReportEditForm::FormCreate(TObject *Sender)
{
    TProcessEntryForm::FormCreate(Sender);
    // The choice window's list makes this form with itself as the owner.
    m_list = qobject_cast<TzbvDBListView *>(parent());
}

// The folder option is read at each showing, so a changed option applies the next time the editor
// is shown.
void TCustomAutoReportEditForm::FormShow(TObject *Sender)
{
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    BatchFileDialog->SetInitialDir(customReportDirectory());
    TProcessEntryForm::FormShow(Sender);
}

void TCustomAutoReportEditForm::BrowseButtonClick(TObject *)
{
    TDataSet *definition = DetailEditSource->DataSet();
    // The dataset is tested first, so no dialog opens when there is nowhere to put the answer.
    // Cancel leaves the definition untouched and does not switch it to edit mode.
    if (!definition || !BatchFileDialog->Execute())
        return;
    // A field can be assigned only in edit or insert state. A new record stays in insert state;
    // calling Edit is for a record that is merely being browsed.
    if (definition->State() != dsEdit && definition->State() != dsInsert)
        definition->Edit();
    // Choosing /reports/june.dat stores june.dat. The chosen folder is not kept; at run time
    // RunTBClick passes the configured directory separately.
    definition->FieldByName(QStringLiteral("BATCH_FILE"))
        ->SetAsString(QFileInfo(BatchFileDialog->FileName()).fileName());
}

// The concrete classes are registered, not their TCustom bases, since the list asks for its editor
// by the name TAutoReportEditForm.
void InstallAutoReportForms()
{
    RegisterFormType<TAutoReportChoiceForm>();
    RegisterFormType<TAutoReportEditForm>();
}
