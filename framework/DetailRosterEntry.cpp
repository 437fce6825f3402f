/*
 * Builds a form that edits one record on its first page and lists the rows attached to it on the
 * second, with all event wiring done in the constructor. Grid, navigator, look-up and menu share
 * RosterSource, so its current row decides what each action works on. To show a member,
 * MemberButtonClick keeps the key and the opened form, and Timer1 later hands both to a service.
 * E-mail runs from the menu through SendEmail to another service, which reports failures back to
 * EmailError. Closing posts the pending edits of both sources, so a cancel has to drop the detail
 * edit before it closes.
 */
#include "framework/DetailRosterEntry.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLClause.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace framework;
using namespace framework::choice_messages;

namespace {

/// The sender address of the program's e-mail: the option EMailFrom (empty before the options
/// are loaded).
QString rosterEmailFrom()
{
    // The existence test comes first, so the lookup by name is made only for an option that is
    // there.
    const QString name = QStringLiteral("EMailFrom");
    return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
}

} // namespace

TDetailRosterEntryForm::TDetailRosterEntryForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(SRosterCaption);
    SetFormStyle(fsMDIChild);
    SetHelpContext(20740);
    SetClientWidth(690);

    DetailEditSource = new TDataSource(this);
    DetailEditSource->setObjectName(QStringLiteral("DetailEditSource"));
    RosterSource = new TDataSource(this);
    RosterSource->setObjectName(QStringLiteral("RosterSource"));
    MainSQLClauser = new TzbvSQLParser(this);
    MainSQLClauser->setObjectName(QStringLiteral("MainSQLClauser"));
    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer works as a one-shot: MemberButtonClick enables it, and its first tick, about 10 ms
    // later, disables it again.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(10);

    MemberLookupDlg = new TzbvDBLookupDlg(this);
    MemberLookupDlg->setObjectName(QStringLiteral("MemberLookupDlg"));
    MemberLookupDlg->SetSearchFormType(sfMember);
    MemberLookupDlg->SetDialogType(dtModal);
    MemberLookupDlg->SetSearchAction(saInsert);
    MemberLookupDlg->SetDataSource(RosterSource);
    MemberLookupDlg->SetShowStyleChoice(false);

    RosterPopupMenu = new TPopupMenu(this);
    RosterPopupMenu->setObjectName(QStringLiteral("RosterPopupMenu"));
    ShowMemberInfo1 =
        NewItem(this, QStringLiteral("Show Member Info"), QStringLiteral("ShowMemberInfo1"),
                [this](TObject *Sender) { ShowMemberInfo1Click(Sender); });
    Emailthisperson1 =
        NewItem(this, QStringLiteral("E-mail this person"), QStringLiteral("Emailthisperson1"),
                [this](TObject *Sender) { Emailthisperson1Click(Sender); });
    Emailentirelist1 =
        NewItem(this, QStringLiteral("E-mail entire list"), QStringLiteral("Emailentirelist1"),
                [this](TObject *Sender) { Emailentirelist1Click(Sender); });
    for (TMenuItem *item : {ShowMemberInfo1, Emailthisperson1, Emailentirelist1})
        RosterPopupMenu->Items()->Add(item);

    TopPanel = choiceparts::named<TPanel>(this, "TopPanel");
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(41);
    DBText1 = choiceparts::named<TDBText>(TopPanel, "DBText1");
    DBText1->SetBounds(8, 4, 300, 16);
    DBText1->SetDataSource(DetailEditSource);
    DBText2 = choiceparts::named<TDBText>(TopPanel, "DBText2");
    DBText2->SetBounds(8, 21, 300, 16);
    DBText2->SetDataSource(DetailEditSource);
    BitBtn1 = choiceparts::named<TBitBtn>(TopPanel, "BitBtn1");
    BitBtn1->SetKind(bkCancel);
    BitBtn1->SetBounds(500, 8, 85, 25);
    BitBtn2 = choiceparts::named<TBitBtn>(TopPanel, "BitBtn2");
    BitBtn2->SetKind(bkClose);
    // Closing through this button is an ordinary close, not one with a modal result.
    BitBtn2->SetModalResult(mrNone);
    BitBtn2->SetBounds(593, 8, 85, 25);

    PageControl1 = choiceparts::named<TcsPageControl>(this, "PageControl1");
    PageControl1->SetAlign(alClient);
    // This class puts no controls on the basic page; only the members page is filled here.
    BasicSheet = new TcsTabSheet(PageControl1);
    BasicSheet->setObjectName(QStringLiteral("BasicSheet"));
    BasicSheet->SetCaption(QStringLiteral("&Basic"));
    MemberSheet = new TcsTabSheet(PageControl1);
    MemberSheet->setObjectName(QStringLiteral("MemberSheet"));
    MemberSheet->SetCaption(QStringLiteral("&Members"));
    PageControl1->SetActivePage(BasicSheet);

    RosterPanel = choiceparts::named<TPanel>(MemberSheet, "RosterPanel");
    RosterPanel->SetAlign(alBottom);
    RosterPanel->SetHeight(33);
    RosterNavigator = choiceparts::named<TzbvDBNavigator>(RosterPanel, "RosterNavigator");
    RosterNavigator->SetVisible(TzbvButtonSet::range(nbFirst, nbCount));
    RosterNavigator->SetDataSource(RosterSource);
    RosterNavigator->SetBounds(4, 4, 300, 25);
    MemberButton = choiceparts::named<TButton>(RosterPanel, "MemberButton");
    MemberButton->SetCaption(QStringLiteral("Member Info"));
    MemberButton->SetHint(QStringLiteral("Show member form"));
    MemberButton->SetBounds(320, 4, 100, 25);
    // The button starts hidden, but its action stays reachable: a double click in the grid and the
    // menu's Show Member Info both end in MemberButtonClick.
    MemberButton->SetVisible(false);
    RosterGrid = choiceparts::named<TzbvDBGrid>(MemberSheet, "RosterGrid");
    RosterGrid->SetAlign(alClient);
    RosterGrid->SetDataSource(RosterSource);
    RosterGrid->SetPopupMenu(RosterPopupMenu);

    BitBtn1->OnClick = [this](TObject *Sender) { BitBtn1Click(Sender); };
    BitBtn2->OnClick = [this](TObject *Sender) { BitBtn2Click(Sender); };
    MemberButton->OnClick = [this](TObject *Sender) { MemberButtonClick(Sender); };
    RosterGrid->OnDblClick = [this](TObject *Sender) { MemberButtonClick(Sender); };
    RosterNavigator->OnNavBtnClick = [this](QObject *Sender, TzbvNavigateBtn Button) {
        RosterNavigatorNavBtnClick(Sender, Button);
    };
    RosterSource->OnDataChange = [this](TObject *Sender, TField *Field) {
        RosterSourceDataChange(Sender, Field);
    };
    RosterPopupMenu->OnPopup = [this](TObject *Sender) { RosterPopupMenuPopup(Sender); };
    Timer1->OnTimer = [this](TObject *Sender) { Timer1Timer(Sender); };
    MemberLookupDlg->OnBeforeSearch = [this](QObject *Sender, TDataSet *DataSet, TStringList &SQL,
                                             TParams &Params, bool &RunSQL) {
        MemberLookupDlgBeforeSearch(Sender, DataSet, SQL, Params, RunSQL);
    };
}

TDetailRosterEntryForm::~TDetailRosterEntryForm()
{
    // The handler captures this form and touches MemberButton. The child objects are destroyed
    // only after this destructor body, so a data change raised during that teardown would
    // otherwise call into a form that is partly gone.
    RosterSource->OnDataChange = nullptr;
}

// Read afresh on each call and not cached, so descendants may bind or change the dataset after
// construction; nullptr while none is bound.
TDataSet *TDetailRosterEntryForm::rosterDataSet() const
{
    return RosterSource->DataSet();
}

bool TDetailRosterEntryForm::rosterHasRows() const
{
    TDataSet *roster = rosterDataSet();
    // The order matters: a missing or closed dataset counts as having no rows, and IsEmpty is
    // asked only of an open one.
    return roster && roster->Active() && !roster->IsEmpty();
}

bool TDetailRosterEntryForm::rosterHasEmailField() const
{
    TDataSet *roster = rosterDataSet();
    // Tells only that the field exists in the open dataset, even with no rows, so callers test for
    // rows separately.
    return roster && roster->Active() && roster->FindField(SHomeEmailField);
}

void TDetailRosterEntryForm::RosterNavigatorNavBtnClick(QObject *, TzbvNavigateBtn Button)
{
    // Every other button returns here and the navigator goes on with its own action.
    if (Button != nbInsert)
        return;
    // The dialog is modal, so the abort below is raised only after it has closed, and it is raised
    // whether or not a member was chosen. Without it the navigator would go on to insert a row of
    // its own.
    MemberLookupDlg->Execute();
    throw EAbort();
}

void TDetailRosterEntryForm::RosterSourceDataChange(TObject *, TField *)
{
    MemberButton->SetEnabled(rosterHasRows());
}

void TDetailRosterEntryForm::MemberButtonClick(TObject *)
{
    TDataSet *roster = rosterDataSet();
    // The rows are tested again here because a double click in the grid gets past the disabled
    // button.
    if (!rosterHasRows())
        return;
    TField *key = roster->FindField(SMemberTableIdField);
    // The form class is found by its name at run time, so this code needs no header of the member
    // form. When the class or the key field is missing, the user gets a message and no form opens.
    const TFormType memberForm = FindFormType(QStringLiteral("TMemberForm"));
    if (!key || !memberForm) {
        ShowMessage(SFeatureNotEnabled);
        return;
    }
    // The key is copied now, so moving to another roster row before the tick does not change which
    // member is shown. A second click before the tick replaces both the key and the form.
    FMemberTableId = key->AsInteger();
    FMemberForm = TFormUtility::ShowForm(memberForm);
    // The member form finishes opening before it is moved to the member.
    Timer1->SetEnabled(true);
}

void TDetailRosterEntryForm::Timer1Timer(TObject *)
{
    // Switched off before anything else: a message box runs its own event loop, in which a timer
    // still enabled would tick again and open further boxes.
    Timer1->SetEnabled(false);
    const auto &getMemberRecord = GetChoiceServices().GetMemberRecord;
    if (!getMemberRecord) {
        ShowMessage(SFeatureNotEnabled);
        return;
    }
    // The guarded pointer is null when the member form was destroyed before the tick; then there
    // is nothing to move.
    if (FMemberForm)
        getMemberRecord(FMemberForm, FMemberTableId);
}

void TDetailRosterEntryForm::MemberLookupDlgBeforeSearch(QObject *, TDataSet *, TStringList &SQL,
                                                         TParams &, bool &)
{
    // Only the statement text is changed; the parameters and the run flag pass through as they
    // came.
    AdjustRosterSearchOrder(SQL);
}

void TDetailRosterEntryForm::RosterPopupMenuPopup(TObject *)
{
    const bool rows = rosterHasRows();
    const bool email = rosterHasEmailField();
    ShowMemberInfo1->SetEnabled(rows);
    // The short circuit protects the field access: the row is read only once the dataset is known
    // to be open, to have the field and to have rows.
    Emailthisperson1->SetEnabled(
        email && rows && !rosterDataSet()->FieldByName(SHomeEmailField)->AsString().isEmpty());
    Emailentirelist1->SetEnabled(rows && email);
}

void TDetailRosterEntryForm::ShowMemberInfo1Click(TObject *Sender)
{
    MemberButtonClick(Sender);
}

void TDetailRosterEntryForm::Emailthisperson1Click(TObject *Sender)
{
    SendEmail(Sender, remSingle, SHomeEmailField, RosterSource);
}

void TDetailRosterEntryForm::Emailentirelist1Click(TObject *Sender)
{
    SendEmail(Sender, remList, SHomeEmailField, RosterSource);
}

void TDetailRosterEntryForm::SendEmail(TObject *, TRosterEmailMode Mode, const QString &FieldName,
                                       TDataSource *DataSource)
{
    TDataSet *dataSet = DataSource ? DataSource->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    QStringList addresses;
    if (Mode == remSingle) {
        // A missing field adds nothing to the list, so the method ends quietly at the empty test
        // below.
        if (TField *field = dataSet->FindField(FieldName))
            addresses << field->AsString().trimmed();
    } else {
        // The wait cursor lives only in this block, so the normal one is back before any message
        // appears or the mail is sent.
        const TWaitCursor wait;
        addresses = CollectRosterAddresses(dataSet, FieldName);
    }
    // Blank entries would leave stray commas in the joined text: "a", "" and "b" become "a,b".
    // Repeated addresses are kept.
    addresses.removeAll(QString());
    if (addresses.isEmpty())
        return;
    const auto &send = GetChoiceServices().SendEmail;
    if (!send) {
        ShowMessage(SFeatureNotEnabled);
        return;
    }
    // The callback captures this form, so the form must still exist whenever the service reports a
    // failed recipient.
    send(addresses.join(QLatin1Char(',')), rosterEmailFrom(), FUseBCCMode,
         [this](const QString &Address, const QString &Message, const QString &Status,
                const QString &Name) { EmailError(Address, Message, Status, Name); });
}

void TDetailRosterEntryForm::EmailError(const QString &Address, const QString &Message,
                                        const QString &Status, const QString &Name)
{
    MessageDlg(RosterEmailErrorText(Address, Message, Status, Name), mtError, mbOK);
}

void TDetailRosterEntryForm::BitBtn1Click(TObject *)
{
    // Cancelling first takes the detail dataset out of edit mode, so FormClose finds nothing to
    // post there. Roster edits are not cancelled here and are still posted on closing.
    if (TDataSet *dataSet = DetailEditSource->DataSet(); dataSet && dataSet->Active())
        dataSet->Cancel();
    Close();
}

void TDetailRosterEntryForm::BitBtn2Click(TObject *)
{
    Close();
}

void TDetailRosterEntryForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    // The base goes first because it raises an abort when the form is not complete; nothing has
    // been posted by then. It also sets the close action that the guard below may overrule.
    TEntryForm::FormClose(Sender, Action);
    // A failed post keeps the form, and the edit, open.
    th::ScopeGuard keepOpen([&Action] { Action = caNone; });
    // The detail record is posted before the roster. If the roster's post fails, the detail record
    // has already been posted and only the roster edit is still pending.
    for (TDataSource *source : {DetailEditSource, RosterSource}) {
        TDataSet *dataSet = source->DataSet();
        if (dataSet && dataSet->IsEditing())
            dataSet->Post();
    }
    // Reached only when both posts returned. An exception skips it, and the guard then turns the
    // action into caNone on the way out.
    keepOpen.dismiss();
}
