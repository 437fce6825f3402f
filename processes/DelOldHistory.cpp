/*
 * Deletes old transaction details and member history up to a cut-off date, for administrators
 * only. The form takes a period and the kinds of record; its Delete handler turns the period into
 * the cut-off, counts what would go, asks, and only then deletes through OldHistoryDeletion. The
 * administrator check and the choice of connection are free functions in the processes namespace,
 * and the check runs both when the form is created and again before a deletion.
 */
#include "processes/DelOldHistory.h"

#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/ui/StdCtrls.h"
#include "processes/core/OldHistoryDeletion.h"

namespace processes {

namespace {
// A function-local static is constructed on first use, so a check can be installed during static
// initialisation without depending on the order of source files.
std::function<bool()> &administratorCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

// Replaces the check for the whole process. Passing an empty function brings back the test of
// AppDB's role.
void SetAdministratorCheck(std::function<bool()> check)
{
    administratorCheck() = std::move(check);
}

// An installed check decides alone and AppDB is not consulted. Without one, a missing AppDB counts
// as not being an administrator, so this raises.
void RequireAdministrator()
{
    const bool admin =
        administratorCheck() ? administratorCheck()() : (AppDB && AppDB->IsAdminRole());
    if (!admin)
        throw Exception(SAdministratorsOnly);
}

/// The connection that takes the main database's writes.
TDatabase *HousekeepingConnection()
{
    TDatabase *db = Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + framework::MainDatabaseName);
    // A ZBV database may have a separate connection for updates; another kind of database is used
    // directly. If no update connection is returned, the main one serves, so the result is never
    // null.
    TDatabase *update =
        ConnectionServices().IsZBVDatabase(db) ? ConnectionServices().GetUpdateDataBase(db) : db;
    return update ? update : db;
}

} // namespace processes

namespace {

namespace ohmsg = processes::oldhistory_messages;

template <class T> T *oldHistoryControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// The callers place the boxes 26 pixels apart, from 22 to 126, inside a group 160 high. Another
// row would need a taller group.
TCheckBox *recordTypeBox(QWidget *parent, const char *name, const QString &caption, int top)
{
    auto *box = oldHistoryControl<TCheckBox>(parent, name);
    box->SetCaption(caption);
    box->SetBounds(12, top, 180, 20);
    return box;
}

} // namespace

TDelOldHistoryForm::TDelOldHistoryForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("DelOldHistoryForm"));
    SetCaption(ohmsg::SCaption);
    SetClientWidth(420);
    SetClientHeight(260);

    DeletePeriodLabel = oldHistoryControl<TLabel>(this, "DeletePeriodLabel");
    DeletePeriodLabel->SetCaption(ohmsg::SPeriodLabel);
    DeletePeriodLabel->SetBounds(12, 16, 150, 20);
    DeletePeriodSpinEdit = oldHistoryControl<TzbvDBPeriodSpin>(this, "DeletePeriodSpinEdit");
    DeletePeriodSpinEdit->setToolTip(ohmsg::SPeriodHint);
    DeletePeriodSpinEdit->SetBounds(170, 12, 110, 24);
    DeletePeriodSpinEdit->OnChange = [this](TObject *s) { DeletePeriodSpinEditChange(s); };

    RecordTypeGroup = oldHistoryControl<TGroupBox>(this, "RecordTypeGroup");
    RecordTypeGroup->SetCaption(ohmsg::SGroupCaption);
    RecordTypeGroup->SetBounds(12, 48, 396, 160);
    MemberCheck = recordTypeBox(RecordTypeGroup, "MemberCheck", QStringLiteral("Member"), 22);
    MemberHistoryCheck =
        recordTypeBox(RecordTypeGroup, "MemberHistoryCheck", QStringLiteral("Member History"), 48);
    TransactionsCheck =
        recordTypeBox(RecordTypeGroup, "TransactionsCheck", QStringLiteral("Transactions"), 74);
    TransactionDetailsCheck = recordTypeBox(RecordTypeGroup, "TransactionDetailsCheck",
                                            QStringLiteral("Transaction Details"), 100);
    GrievancesCheck =
        recordTypeBox(RecordTypeGroup, "GrievancesCheck", QStringLiteral("Grievances"), 126);
    MemberCheck->OnClick = [this](TObject *s) { MemberCheckClick(s); };
    StatusLookup = oldHistoryControl<TComboBox>(RecordTypeGroup, "StatusLookup");
    StatusLookup->SetBounds(200, 20, 180, 24);

    DetailsBtn = oldHistoryControl<TButton>(this, "DetailsBtn");
    DetailsBtn->SetCaption(QStringLiteral("De&tails"));
    DetailsBtn->SetBounds(220, 222, 90, 28);
    DeleteBtn = oldHistoryControl<TButton>(this, "DeleteBtn");
    DeleteBtn->SetCaption(QStringLiteral("&Delete"));
    DeleteBtn->SetBounds(318, 222, 90, 28);
    DeleteBtn->OnClick = [this](TObject *s) { DeleteBtnClick(s); };
}

// The administrator check comes before the options are read, and its exception leaves the rest of
// the setup undone.
void TDelOldHistoryForm::FormCreate()
{
    TForm::FormCreate();
    processes::RequireAdministrator();
    // Without the option, the period edit keeps the period type it already has.
    if (OptionExists(QStringLiteral("PeriodTypeStr")))
        DeletePeriodSpinEdit->SetPeriodType(
            StrToPeriodType(GlobalOptionByName(QStringLiteral("PeriodTypeStr"))->AsString()));
}

void TDelOldHistoryForm::FormShow()
{
    TForm::FormShow();
    // Only the boxes that lead to deletions; the others are kept for the layout.
    MemberCheck->SetEnabled(false);
    TransactionsCheck->SetEnabled(false);
    GrievancesCheck->SetEnabled(false);
    // A period of blanks counts as none, and both boxes then start disabled.
    const bool period = !DeletePeriodSpinEdit->GetValue().trimmed().isEmpty();
    MemberHistoryCheck->SetEnabled(period);
    TransactionDetailsCheck->SetEnabled(period);
    StatusLookup->SetEnabled(MemberCheck->Checked());
}

void TDelOldHistoryForm::DeletePeriodSpinEditChange(TObject *)
{
    for (TCheckBox *box : {MemberCheck, MemberHistoryCheck, TransactionsCheck,
                           TransactionDetailsCheck, GrievancesCheck})
        box->SetEnabled(true);
}

void TDelOldHistoryForm::MemberCheckClick(TObject *)
{
    StatusLookup->SetEnabled(MemberCheck->Checked());
}

void TDelOldHistoryForm::DeleteBtnClick(TObject *)
{
    // Checked again here because the role may have changed since the form was created.
    processes::RequireAdministrator();
    // Read again so that the period text is converted by the type in force now, which may differ
    // from the one set when the form was created.
    if (OptionExists(QStringLiteral("PeriodTypeStr")))
        DeletePeriodSpinEdit->SetPeriodType(
            StrToPeriodType(GlobalOptionByName(QStringLiteral("PeriodTypeStr"))->AsString()));
    // An unreadable period raises the period edit's error before anything is deleted.
    DeletePeriod =
        PeriodToDate(DeletePeriodSpinEdit->GetValue(), DeletePeriodSpinEdit->PeriodType()).toDate();
    // A missing option gives a null date, which is passed on to OldHistoryCutOff as it is.
    const QDate firstOpen =
        OptionExists(QStringLiteral("FirstOpenPeriod"))
            ? GlobalOptionByName(QStringLiteral("FirstOpenPeriod"))->AsDate().toDate()
            : QDate();
    DelPriorTo = processes::OldHistoryCutOff(DeletePeriod, firstOpen);
    const bool details = TransactionDetailsCheck->Checked();
    const bool history = MemberHistoryCheck->Checked();
    // With neither kind ticked, the handler ends without a message and before a connection is
    // looked up.
    if (!details && !history)
        return;

    processes::OldHistoryDeletion deletion(processes::HousekeepingConnection()->Attachment());
    // Takes the same cut-off and choices as the deletion below, so the numbers in the question
    // refer to the records the user selected.
    const processes::OldHistoryCounts counts = deletion.Count(DelPriorTo, details, history);
    if (counts.Total() == 0) {
        MessageDlg(ohmsg::SNothingToDelete, mtInformation, mbOK);
        return;
    }
    if (MessageDlg(
            ohmsg::Confirm(DelPriorTo, counts.DetailValues, counts.AuditRows, counts.HistoryRows),
            mtWarning, mbYesNo) != mrYes)
        return;
    // The order of the two steps matters. DeleteTransactionDetails returns a whole
    // OldHistoryCounts that replaces `removed`, while the history step sets only its own member;
    // run the other way round, the first assignment would overwrite the number of history rows.
    processes::OldHistoryCounts removed;
    if (details)
        removed = deletion.DeleteTransactionDetails(DelPriorTo);
    if (history)
        removed.HistoryRows = deletion.DeleteMemberHistory(DelPriorTo);
    // Reports what the deletions returned, not the earlier count, as the data can change while the
    // question is open.
    MessageDlg(ohmsg::Done(removed.DetailValues, removed.AuditRows, removed.HistoryRows),
               mtInformation, mbOK);
}
