/*
 * Creates member history records in a batch from a definition chosen in the list. CreateTBClick
 * drives the whole run: it loads the definition, asks for the period, finds the member query,
 * counts the members and, after a confirmation, has HistoryProcessing write the batch. The answers
 * and results stay in the form's members, where AskPeriod and MemberQuery exchange them with the
 * run. The definition's next date moves on only after the batch was written.
 */
#include "processes/AutoHistoryChoice.h"

#include "controls/frmProgress.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/EntryServices.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include "platform/dataset/Field.h"
#include "processes/AutoHistoryEdit.h"
#include "processes/ProcessConnection.h"
#include "processes/core/ProcessRunner.h"
#include <QScopeGuard>

#include <QApplication>

using namespace history_choice_messages;
namespace hmsg = processes::history_messages;

namespace {

TzbvSQLDataSet *histChoiceDataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    return sds;
}

// Starts checked and hidden; the box becomes visible only when the question dialog borrows it.
TCheckBox *histChoiceBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = choiceparts::named<TCheckBox>(parent, name);
    box->SetCaption(caption);
    box->SetChecked(true);
    box->setVisible(false);
    return box;
}

} // namespace

TCustomAutoHistoryChoiceForm::TCustomAutoHistoryChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(SCaption);
    ViewDataSet = histChoiceDataSet(
        this, "ViewDataSet",
        QStringLiteral("SELECT * FROM AUTO_MEMBER_HISTORY\nORDER BY AUTO_HISTORY_CODE"));
    EditDataSet = histChoiceDataSet(
        this, "EditDataSet",
        QStringLiteral(
            "SELECT * FROM AUTO_MEMBER_HISTORY\nWHERE AUTO_HISTORY_CODE=:AUTO_HISTORY_CODE"));
    EditDataSet->TableList().Add(QStringLiteral("AUTO_MEMBER_HISTORY"));
    DBListViewer->SetDataSetDescription(QStringLiteral("History Process"));
    DBListViewer->SetViewDataSet(ViewDataSet);
    DBListViewer->SetEditDataSet(EditDataSet);
    DBListViewer->SetIndexField(QStringLiteral("AUTO_HISTORY_CODE"));
    DBListViewer->SetDisplayFields(
        TStringList(QStringList{QStringLiteral("Description"), QStringLiteral("Charge_Code"),
                                QStringLiteral("Next_Charge_Date")}));
    DBListViewer->SetEditFormType(QStringLiteral("TAutoHistoryEditForm"));

    CreateTB = choiceparts::toolButton(ChoiceToolbar, "CreateTB", QStringLiteral("Create"));
    CreateTB->SetHint(SCreateHint);
    CreateTB->setEnabled(false);
    CreateTB->OnClick = [this](TObject *Sender) { CreateTBClick(Sender); };
    // Create follows the selection, because CreateTBClick has nothing to run without an item.
    DBListViewer->OnSelectItem = [this](TObject *, TListItem *, bool) { UpdateCreateButton(); };

    // The question dialog borrows these and gives them back when it closes.
    m_periodEdit = choiceparts::named<TzbvDBPeriodSpin>(this, "HistoryPeriodEdit");
    m_periodEdit->setVisible(false);
    m_keepBox = histChoiceBox(this, "KeepExistingBox", SKeepExisting);
    m_skipBox = histChoiceBox(this, "SkipInteractiveBox", SSkipInteractive);
}

TCustomAutoHistoryChoiceForm::~TCustomAutoHistoryChoiceForm() = default;

void TCustomAutoHistoryChoiceForm::FormCreate(TObject *Sender)
{
    TListChoiceEntryForm::FormCreate(Sender);
    UpdateCreateButton();
}

void TCustomAutoHistoryChoiceForm::UpdateCreateButton()
{
    CreateTB->setEnabled(DBListViewer->Selected() != nullptr);
}

// Offers a period and stores the answers in PeriodDate, KeepExisting and SkipInteractive.
// HistoryPeriodType must be set beforehand, as CreateTBClick does from the charge code. On cancel
// it returns false and the three members keep their earlier values.
bool TCustomAutoHistoryChoiceForm::AskPeriod(TDateTime offered)
{
    m_periodEdit->SetPeriodType(HistoryPeriodType);
    m_periodEdit->SetDate(offered);
    // Both boxes are checked again for each question, so an unchecked box from the last run does
    // not carry over.
    m_keepBox->SetChecked(true);
    m_skipBox->SetChecked(true);
    auto *popup = TForm::Create<TfrmValidatedPopup>(this);
    th::FormGuard guard(popup);
    popup->SetCaption(SQuestionCaption);
    popup->AddQuestion(SPeriodLabel, m_periodEdit);
    popup->AddCheckBox(m_keepBox);
    popup->AddCheckBox(m_skipBox);
    if (popup->ShowModal() != mrOk)
        return false;
    PeriodDate = m_periodEdit->GetDate();
    KeepExisting = m_keepBox->Checked();
    SkipInteractive = m_skipBox->Checked();
    return true;
}

// Finds the query in a fixed order: text stored in the definition wins, and the query file is read
// only when that text is blank. The result is empty when there is neither, or when no query
// builder is available; CreateTBClick turns that into an exception. EditDataSet must be open on
// the definition.
QString TCustomAutoHistoryChoiceForm::MemberQuery()
{
    const QString text = EditDataSet->FieldByName(QStringLiteral("SELECT_QUERY"))->AsString();
    if (!text.trimmed().isEmpty())
        return text;
    const QString file =
        EditDataSet->FieldByName(QStringLiteral("QUERY_FILE"))->AsString().trimmed();
    if (file.isEmpty())
        return QString();
    std::unique_ptr<framework::IEntryQueryBuilder> builder = framework::CreateEntryQueryBuilder();
    if (!builder)
        return QString();
    // The initializer is optional, but when present it has to run before the builder loads the
    // file.
    if (const auto &init = framework::GetEntryMainWindowServices().InitializeQueryBuilder)
        init(*builder);
    builder->SetFileName(file);
    return builder->GetSQLText();
}

void TCustomAutoHistoryChoiceForm::CreateTBClick(TObject *)
{
    TListItem *item = DBListViewer->Selected();
    if (!item)
        return;
    // Reopened for the selected code, so the run uses the stored definition and not an earlier
    // record. Anything but exactly one match ends the run quietly.
    EditDataSet->Close();
    EditDataSet->QueryParams()[0].SetAsString(item->Caption());
    EditDataSet->Open();
    if (EditDataSet->RecordCount() != 1)
        return;

    // The run writes through the update connection of the main database.
    TDatabase *db = processes::UpdateConnection();
    processes::HistoryProcessing history(db->Attachment());
    ChargeCode = EditDataSet->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString().trimmed();
    // The period type comes first because both the offered date and the period control depend on
    // it.
    HistoryPeriodType = history.HistoryPeriodType(ChargeCode);
    TField *next = EditDataSet->FieldByName(QStringLiteral("NEXT_CHARGE_DATE"));
    // An empty next date is passed as a default TDateTime, leaving OfferedPeriod to choose from
    // the method and today's date.
    const TDateTime offered = processes::HistoryProcessing::OfferedPeriod(
        EditDataSet->FieldByName(QStringLiteral("METHOD"))->AsString(),
        next->IsNull() ? TDateTime() : next->AsDateTime(),
        TDateTime::fromDate(Environment().now().date()), HistoryPeriodType);
    if (!AskPeriod(offered))
        return;

    processes::HistoryRun run;
    run.ChargeCode = ChargeCode;
    run.PeriodDate = PeriodDate;
    run.KeepExisting = KeepExisting;
    run.SkipInteractive = SkipInteractive;
    SQLText = MemberQuery();
    // This is checked after the period question, so a definition without a query fails only once
    // the user has answered it.
    if (SQLText.trimmed().isEmpty())
        throw Exception(hmsg::SNeedsMemberTableID);
    run.SQLText = SQLText;

    // Installed before BuildFieldLists so that a mismatch found there can be shown to the user.
    history.Mismatch = [](const QString &message) { MessageDlg(message, mtError, mbOK); };
    Fields = history.BuildFieldLists(run);
    // The same count serves the confirmation, the progress maximum and WriteBatch. Up to the
    // confirmation no batch has been written, so a cancel simply returns.
    MemberCount = history.CountMembers(SQLText);
    if (MessageDlg(hmsg::ConfirmCount(MemberCount), mtConfirmation, mbOKCancel) != mrOk)
        return;

    ProgressTexts.clear();
    auto *progress = TForm::Create<TfrmProgress>(this);
    {
        // The block makes the cursor restore and the guard end before the completion message
        // appears. They also end when WriteBatch throws, and then neither the message nor the new
        // date is reached.
        th::FormGuard guard(progress);
        progress->SetMax(MemberCount);
        progress->SetComment(hmsg::SCreating);
        progress->Show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        history.ShowProgress = [this, progress](const QString &text) {
            ProgressTexts << text;
            progress->SetComment(text);
        };
        history.WriteBatch(run, Fields, MemberCount);
        // The bar is moved only here, to its end; during the run the changing comment text shows
        // the progress.
        progress->SetPosition(MemberCount);
    }
    MessageDlg(hmsg::SComplete, mtInformation, mbOK);

    // Saves the definition with its next date.
    processes::ResetReminderDate(EditDataSet->FieldByName(QStringLiteral("METHOD")),
                                 EditDataSet->FieldByName(QStringLiteral("FREQUENCY")),
                                 EditDataSet->FieldByName(QStringLiteral("REMINDER_DAY")), next);
    // The list shows the new date; the definition run stays selected.
    const QString code = item->Caption();
    // The code was copied beforehand because the refresh may replace the list items, so `item`
    // must not be used from here on.
    RefreshDataProc(this);
    SetSelection(code);
    UpdateCreateButton();
}

// The list asks for its editor by the text TAutoHistoryEditForm, so that type has to be registered
// before a definition is opened.
void InstallHistoryProcessingForms()
{
    RegisterFormType<TAutoHistoryChoiceForm>();
    RegisterFormType<TAutoHistoryEditForm>();
}
