/*
 * Lets the user find one member transaction and leaves its ids in FoundTransactionID and
 * FoundBatchID. The batches must be set through SetBatches or BuildValidBatchBDS before Initialize
 * starts a fresh criteria record. A search then classifies the typed criteria and takes one of two
 * paths: a lookup by transaction, receipt or check number, or a member query that lists several
 * matches in the grid. A chosen match ends in GoToBtnClick, which sets mrOk. SearchCDS and
 * SearchIndex hold the criteria history that the prior and next buttons walk through, and closing
 * hides the form so that this history survives.
 */
#include "dues/engine/CustSearchTrans.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "framework/MainOption.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QScopeGuard>

using namespace dues;
namespace tsmsg = dues::transsearch_messages;

namespace {

/// The height of the criteria panels and of the result list.
constexpr int CriteriaHeight = 236;
constexpr int ResultHeight = 112;

TQuery *searchQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *query = new TQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

template <class T>
T *searchControl(QWidget *parent, const char *name, int left, int top, int width, int height = 21)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->SetBounds(left, top, width, height);
    return control;
}

// The label starts 3 pixels below the given top so that its text lines up with an edit placed at
// the same top. Auto-size is off so that the width passed in is kept.
TLabel *searchLabel(QWidget *parent, const char *name, const QString &caption, int left, int top,
                    int width = 120)
{
    auto *label = searchControl<TLabel>(parent, name, left, top + 3, width, 18);
    label->SetAutoSize(false);
    label->SetCaption(caption);
    return label;
}

TBitBtn *searchButton(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *button = searchControl<TBitBtn>(parent, name, left, top, 80, 27);
    button->SetCaption(caption);
    return button;
}

// A missing option gives a null date, not an error. periodString turns it into an empty string and
// Scope parses that back to an invalid date, so an unset period stays unset on its way through the
// form.
QDate optionDate(const char *name)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) ? GlobalOptionByName(option)->AsDate().toDate() : QDate();
}

// The format must match the one Scope parses with. Changing one side alone would make the working
// and open periods invalid or wrong.
QString periodString(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

} // namespace

TCustomSearchTransForm::TCustomSearchTransForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CustomSearchTransForm"));
    SetCaption(tsmsg::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(644);
    SetClientHeight(CriteriaHeight);

    // The member and batch queries start without SQL because their statements depend on criteria
    // and preferences and are built just before they are opened. The three number queries have
    // fixed texts.
    MemberTransBDS = searchQuery(this, "MemberTransBDS", QString());
    TransBDS = searchQuery(this, "TransBDS", STransBDS);
    PaymentBDS = searchQuery(this, "PaymentBDS", SPaymentBDS);
    PaymentCheckNoBDS = searchQuery(this, "PaymentCheckNoBDS", SPaymentCheckNoBDS);
    ValidBatchBDS = searchQuery(this, "ValidBatchBDS", QString());
    ResultDS = new TDataSource(this);
    ResultDS->setObjectName(QStringLiteral("ResultDS"));
    // The grid is tied to the member query for good. Number searches read their rows straight into
    // lists and never appear in it.
    ResultDS->SetDataSet(MemberTransBDS);

    MemberGroup = searchControl<TGroupBox>(this, "MemberGroup", 8, 4, 370, 130);
    MemberGroup->SetCaption(QStringLiteral("Search for Member Info"));
    QuickLabel = searchLabel(MemberGroup, "QuickLabel", QStringLiteral("SSN, Last Name or Card #"),
                             10, 20, 160);
    QuickEdit = searchControl<TEdit>(MemberGroup, "QuickEdit", 172, 20, 186);
    QuickEdit->SetCharCase(ecUpperCase);
    FirstNameLabel =
        searchLabel(MemberGroup, "FirstNameLabel", QStringLiteral("First Name"), 10, 46, 160);
    FirstNameEdit = searchControl<TEdit>(MemberGroup, "FirstNameEdit", 172, 46, 186);
    FirstNameEdit->SetCharCase(ecUpperCase);
    SearchInRG = searchControl<TRadioGroup>(MemberGroup, "SearchInRG", 10, 72, 350, 52);
    SearchInRG->SetCaption(QStringLiteral("Search in:"));
    SearchInRG->SetColumns(2);
    // The item order is part of the logic: index 0 stands for the current batch and index 1 for
    // all available batches, and both Scope and numberSearch test for index 1. Initialize rewrites
    // the text of item 0 with the batch code.
    SearchInRG->SetItems({tsmsg::SBatchItem, tsmsg::SAllBatches});
    SearchInRG->SetItemIndex(0);

    TransGroup = searchControl<TGroupBox>(this, "TransGroup", 386, 4, 250, 130);
    TransGroup->SetCaption(QStringLiteral("Search for Transaction Info"));
    searchLabel(TransGroup, "TransactionNumberLabel", QStringLiteral("Transaction Number"), 10, 20);
    TransactionNumberEdit = searchControl<TEdit>(TransGroup, "TransactionNumberEdit", 132, 20, 108);
    searchLabel(TransGroup, "ReceiptNumberLabel", QStringLiteral("Receipt Number"), 10, 48);
    ReceiptNumberEdit = searchControl<TEdit>(TransGroup, "ReceiptNumberEdit", 132, 48, 108);
    searchLabel(TransGroup, "CheckNumberLabel", QStringLiteral("Check Number"), 10, 76);
    CheckNumberEdit = searchControl<TEdit>(TransGroup, "CheckNumberEdit", 132, 76, 108);

    SearchGroup = searchControl<TGroupBox>(this, "SearchGroup", 8, 138, 628, 56);
    SearchGroup->SetCaption(QStringLiteral("Search"));
    SearchBtn = searchButton(SearchGroup, "SearchBtn", QStringLiteral("&Search"), 10, 20);
    SearchBtn->SetDefault(true);
    ClearBtn = searchButton(SearchGroup, "ClearBtn", QStringLiteral("Clea&r"), 94, 20);
    GoToBtn = searchButton(SearchGroup, "GoToBtn", QStringLiteral("&GoTo"), 178, 20);
    PriorSearchBtn = searchControl<TSpeedButton>(SearchGroup, "PriorSearchBtn", 266, 22, 24, 24);
    PriorSearchBtn->setText(QStringLiteral("<"));
    PriorSearchBtn->setToolTip(QStringLiteral("Use a previous search"));
    NextSearchBtn = searchControl<TSpeedButton>(SearchGroup, "NextSearchBtn", 292, 22, 24, 24);
    NextSearchBtn->setText(QStringLiteral(">"));
    NextSearchBtn->setToolTip(QStringLiteral("Use a previous search"));
    StayOpenCB = searchControl<TCheckBox>(SearchGroup, "StayOpenCB", 330, 24, 100);
    StayOpenCB->SetCaption(QStringLiteral("Stay Open"));
    ShowTransCB = searchControl<TCheckBox>(SearchGroup, "ShowTransCB", 436, 24, 110);
    ShowTransCB->SetCaption(QStringLiteral("Show Trans"));
    ShowTransCB->SetChecked(true);
    ShowTransCB->setToolTip(QStringLiteral("Check to open transaction in payment form"));

    MessagePanel = searchControl<TPanel>(this, "MessagePanel", 8, 198, 628, 34);
    MessagePanel->SetBevelOuter(bvLowered);
    MessageLabel = searchControl<TLabel>(MessagePanel, "MessageLabel", 8, 8, 500, 18);
    MessageLabel->SetAutoSize(false);
    CancelBtn = searchButton(MessagePanel, "CancelBtn", QStringLiteral("Ca&ncel"), 540, 3);

    ResultGrid =
        searchControl<TzbvDBGrid>(this, "ResultGrid", 8, CriteriaHeight, 628, ResultHeight);
    ResultGrid->SetReadOnly(true);
    ResultGrid->SetDataSource(ResultDS);
    ResultGrid->SetSelected(
        {QStringLiteral("TRANSACTION_DATE\t10\tDate"), QStringLiteral("LAST_NAME\t14\tLast"),
         QStringLiteral("FIRST_NAME\t10\tFirst"), QStringLiteral("MI\t3\tMI"),
         QStringLiteral("ACTIVITY_CODE\t6\tAct Code"), QStringLiteral("BATCH_CODE\t12\tBATCH "),
         QStringLiteral("DISPLAY_CODE\t6\tIO Code"),
         QStringLiteral("TRANSACTION_NUMBER\t8\tTRANS #"),
         QStringLiteral("RECEIPT_NUMBER\t8\tReceipt #"),
         QStringLiteral("PAYMENT_AMOUNT\t9\tAmount"), QStringLiteral("MEMBER_ID\t11\tSSN")});
    ResultGrid->SetVisible(false);
}

// Periods and permissions are copied here, not read per search, so a later change to the options
// does not reach a form that is hidden and reused.
void TCustomSearchTransForm::FormCreate()
{
    TScaledForm::FormCreate();
    WorkingPeriodString = periodString(optionDate("WorkingPeriod"));
    FirstOpenPeriodString = periodString(optionDate("FirstOpenPeriod"));
    LastOpenPeriodString = periodString(optionDate("LastOpenPeriod"));
    if (MainOptionForm)
        Permissions = MainOptionForm->PermissionRecord;
    ResultGrid->Loaded();
    SearchBtn->OnClick = [this](TObject *Sender) { SearchBtnClick(Sender); };
    ClearBtn->OnClick = [this](TObject *Sender) { ClearBtnClick(Sender); };
    GoToBtn->OnClick = [this](TObject *Sender) { GoToBtnClick(Sender); };
    CancelBtn->OnClick = [this](TObject *Sender) { CancelBtnClick(Sender); };
    // The edits are saved into the current record before moving, so text that was typed but not
    // yet searched for is kept. With three records and SearchIndex 2, one click shows record 1; at
    // record 0 the click only saves.
    PriorSearchBtn->OnClick = [this](TObject *) {
        storeCriteria();
        if (SearchIndex > 0)
            showCriteria(SearchCDS.at(--SearchIndex));
    };
    NextSearchBtn->OnClick = [this](TObject *) {
        storeCriteria();
        if (SearchIndex + 1 < SearchCDS.size())
            showCriteria(SearchCDS.at(++SearchIndex));
    };
    // Entering any criteria makes "&Search" the default button again.
    for (TEdit *edit :
         {QuickEdit, FirstNameEdit, TransactionNumberEdit, ReceiptNumberEdit, CheckNumberEdit})
        edit->OnChange = [this](TObject *) { SearchBtn->SetDefault(true); };
    connect(ResultGrid, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded(this, [this] { GoToBtnClick(ResultGrid); }); });
}

// ---------------------------------------------------------------------------------------------
// Operations

void TCustomSearchTransForm::SetDefaultActivecontrol()
{
    SetActiveControl(QuickEdit);
}

// FormClose calls this so that the focus rests on the field that matches the last search. The
// first name gets it when it is filled and the quick field is empty; a check number search has no
// case of its own.
void TCustomSearchTransForm::SetActiveControlForPropertySaver()
{
    if (QuickSearchType == qsTransNum)
        SetActiveControl(TransactionNumberEdit);
    else if (QuickSearchType == qsReceiptNum)
        SetActiveControl(ReceiptNumberEdit);
    else if (!FirstNameEdit->Text().isEmpty() && QuickEdit->Text().isEmpty())
        SetActiveControl(FirstNameEdit);
    else
        SetActiveControl(QuickEdit);
}

// Works on a copy of the scope with the port, open-batches and batch-date options switched off, so
// that this call is about the my-batches preference. The callers pass those other options on in
// the scope they build their own statement from.
void TCustomSearchTransForm::AddMyBatchesOnlyCondition(TBoundSQL &TargetStrings)
{
    TTransSearchScope scope = Scope();
    scope.MyBatchesIncludePort = false;
    scope.Permissions.OpenBatchesOnlyPreference = false;
    scope.Permissions.BatchDateRestriction = false;
    AddPreferenceConditions(TargetStrings, scope);
}

// A descendant with criteria of its own can return false here. SearchBtnClick then no longer
// raises when the standard fields are empty, and goes on to memberSearch with qsNone.
bool TCustomSearchTransForm::NoOtherDescendantCriteria()
{
    return true;
}

TQuickSearchType TCustomSearchTransForm::GetQuickSearchType()
{
    return QuickSearchTypeOf(Criteria());
}

void TCustomSearchTransForm::BuildMeAnSQLStatement(TBoundSQL &TargetStrings)
{
    TTransSearchScope scope = Scope();
    // The preferences' my-batches condition is this form's own (a descendant may widen it).
    const bool myBatches = scope.Permissions.MyBatchesOnlyPreference;
    scope.Permissions.MyBatchesOnlyPreference = false;
    // This replaces whatever TargetStrings held, so both Add calls must come after it. The flag
    // cleared above keeps the my-batches condition out of this step; the virtual method adds it
    // below.
    TargetStrings = BuildMemberSearch(QuickSearchType, Criteria(), scope);
    if (QuickSearchType == qsCustom)
        AddCustomSQL(TargetStrings);
    // A search limited to the chosen batch skips the my-batches condition; it applies when the
    // user searches all available batches.
    if (!scope.ChosenBatchOnly && myBatches)
        AddMyBatchesOnlyCondition(TargetStrings);
}

void TCustomSearchTransForm::AddCustomSQL(TBoundSQL &) {}

// A selection other than index 1, including -1 for none, limits the search to the chosen batch. An
// empty OriginalBatchTableID becomes 0, an empty period becomes an invalid date, and User keeps
// its default when there is no central data form.
TTransSearchScope TCustomSearchTransForm::Scope() const
{
    TTransSearchScope scope;
    scope.ChosenBatchOnly = SearchInRG->ItemIndex() != 1;
    scope.OriginalBatchTableID = OriginalBatchTableID.toInt();
    scope.Permissions = Permissions;
    scope.WorkingPeriod = QDate::fromString(WorkingPeriodString, QStringLiteral("MM/dd/yyyy"));
    scope.FirstOpenPeriod = QDate::fromString(FirstOpenPeriodString, QStringLiteral("MM/dd/yyyy"));
    scope.LastOpenPeriod = QDate::fromString(LastOpenPeriodString, QStringLiteral("MM/dd/yyyy"));
    if (TDataForm *module = CentralDataForm())
        scope.User = module->CurrentUserID();
    return scope;
}

// ---------------------------------------------------------------------------------------------
// Batches and criteria

void TCustomSearchTransForm::SetBatches(const QList<TSearchBatch> &Batches, int Current)
{
    // An empty list raises before anything is assigned, so the earlier batches stay in place. The
    // start index is clamped: with three batches, 7 becomes 2 and -1 becomes 0. That keeps the
    // BatchDataset.at call in Initialize within range.
    if (Batches.isEmpty())
        throw Exception(tsmsg::SNoBatch);
    BatchDataset = Batches;
    CurrentBatchIndex = qBound(0, Current, int(Batches.size()) - 1);
}

// As in BuildMeAnSQLStatement, the my-batches flag is taken out of the scope and its condition is
// added through the virtual method. This relies on BuildValidBatchSQL putting the order clause in
// the last line.
void TCustomSearchTransForm::BuildValidBatchBDS()
{
    TTransSearchScope scope = Scope();
    const bool myBatches = scope.Permissions.MyBatchesOnlyPreference;
    scope.Permissions.MyBatchesOnlyPreference = false;
    TBoundSQL sql = BuildValidBatchSQL(scope);
    if (myBatches) {
        // The my-batches condition goes before the order.
        const QString order = sql.Lines.takeLast();
        AddMyBatchesOnlyCondition(sql);
        sql.Lines << order;
    }
    bindAndOpen(ValidBatchBDS, sql);
    QList<TSearchBatch> batches;
    int current = 0;
    for (ValidBatchBDS->First(); !ValidBatchBDS->Eof(); ValidBatchBDS->Next()) {
        TSearchBatch batch;
        batch.TableID =
            ValidBatchBDS->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
        batch.Code = ValidBatchBDS->FieldByName(QStringLiteral("BATCH_CODE"))->AsString();
        // Skips a row that repeats the batch of the row before it, so equal ids must be adjacent.
        // Ids 5, 5, 8 give two batches, and with DefaultBatchID 8 current becomes 1. A default
        // that is not found leaves current at 0.
        if (!batches.isEmpty() && batches.last().TableID == batch.TableID)
            continue;
        if (batch.TableID == DefaultBatchID)
            current = int(batches.size());
        batches << batch;
    }
    ValidBatchBDS->Close();
    SetBatches(batches, current);
}

// Unless the batch choice is hidden, a batch list must already be set, because the current batch
// is read from it by index.
void TCustomSearchTransForm::Initialize()
{
    setResultsShown(false);
    // The old edits must be saved before SearchIndex moves, or they would land in the new record.
    // On the first call SearchIndex is -1 and nothing is saved.
    storeCriteria();
    SearchCDS << TTransSearchCriteria();
    SearchIndex = int(SearchCDS.size()) - 1;
    ClearBtnClick(ClearBtn);
    GoToBtn->SetEnabled(false);
    QuickSearchType = qsNone;
    FoundTransactionID = -1;
    FoundBatchID = 0;
    ShowMessageText(QString());
    // isHidden asks about the control itself. isVisible would also be false while the form is not
    // on screen yet, and the batch set-up would then be skipped.
    if (!SearchInRG->isHidden()) {
        const TSearchBatch &current = BatchDataset.at(CurrentBatchIndex);
        QStringList items = SearchInRG->Items();
        items[0] = tsmsg::SBatchItem + current.Code;
        // The selection is read before the items are replaced and written back afterwards, so the
        // user's choice carries over to the next search. No selection becomes the current batch.
        const int index = SearchInRG->ItemIndex();
        SearchInRG->SetItems(items);
        SearchInRG->SetItemIndex(index < 0 ? 0 : index);
        OriginalBatchTableID = QString::number(current.TableID);
        AvailableBatchStringList.clear();
        for (const TSearchBatch &batch : BatchDataset)
            AvailableBatchStringList << QString::number(batch.TableID);
    }
    SetDefaultActivecontrol();
}

// Values are trimmed, so a field that holds only blanks counts as empty when the search type is
// chosen.
TTransSearchCriteria TCustomSearchTransForm::Criteria() const
{
    TTransSearchCriteria c;
    c.QuickEdit = QuickEdit->Text().trimmed();
    c.FirstName = FirstNameEdit->Text().trimmed();
    c.TransactionNumber = TransactionNumberEdit->Text().trimmed();
    c.ReceiptNumber = ReceiptNumberEdit->Text().trimmed();
    c.CheckNumber = CheckNumberEdit->Text().trimmed();
    return c;
}

void TCustomSearchTransForm::showCriteria(const TTransSearchCriteria &Criteria)
{
    QuickEdit->SetText(Criteria.QuickEdit);
    FirstNameEdit->SetText(Criteria.FirstName);
    TransactionNumberEdit->SetText(Criteria.TransactionNumber);
    ReceiptNumberEdit->SetText(Criteria.ReceiptNumber);
    CheckNumberEdit->SetText(Criteria.CheckNumber);
}

// The range check covers -1, which SearchIndex holds before the first Initialize and after
// FormClose has removed the last record.
void TCustomSearchTransForm::storeCriteria()
{
    if (SearchIndex >= 0 && SearchIndex < SearchCDS.size())
        SearchCDS[SearchIndex] = Criteria();
}

// SearchIndex returns to the newest record first, so clearing while an earlier search is on view
// empties the newest record and leaves the earlier one as it was stored.
void TCustomSearchTransForm::ClearBtnClick(TObject *)
{
    // The check number stays.
    SearchIndex = int(SearchCDS.size()) - 1;
    for (TEdit *edit : {QuickEdit, FirstNameEdit, ReceiptNumberEdit, TransactionNumberEdit})
        edit->Clear();
    storeCriteria();
}

// ---------------------------------------------------------------------------------------------
// Searching

void TCustomSearchTransForm::ShowMessageText(const QString &Text)
{
    MessageLabel->SetCaption(Text);
}

bool TCustomSearchTransForm::ResultsShown() const
{
    return !ResultGrid->isHidden();
}

// The form grows with the list: 236 high without results, and 236 + 112 + 8 = 356 with them.
void TCustomSearchTransForm::setResultsShown(bool Shown)
{
    ResultGrid->SetVisible(Shown);
    SetClientHeight(CriteriaHeight + (Shown ? ResultHeight + 8 : 0));
}

// Closes the query before its text changes, then binds by value type: a date as midnight of that
// day, an int as an integer and anything else as text. A new type in Params needs its own case if
// text will not do.
void TCustomSearchTransForm::bindAndOpen(TQuery *Query, const TBoundSQL &Sql)
{
    Query->Close();
    Query->SQL().SetText(Sql.text());
    for (const auto &[name, value] : Sql.Params) {
        TParam &param = Query->ParamByName(name);
        switch (value.typeId()) {
        case QMetaType::QDate:
            param.SetAsDateTime(TDateTime::fromDateTime(value.toDate(), QTime(0, 0)));
            break;
        case QMetaType::Int:
            param.SetAsInteger(value.toInt());
            break;
        default:
            param.SetAsString(value.toString());
            break;
        }
    }
    Query->Open();
}

void TCustomSearchTransForm::SearchBtnClick(TObject *)
{
    SearchBtn->SetEnabled(false);
    // The guard enables the button again on each way out, including the exception for missing
    // criteria and a failing query.
    const auto reenable = qScopeGuard([this] { SearchBtn->SetEnabled(true); });
    setResultsShown(false);
    GoToBtn->SetEnabled(false);
    const TTransSearchCriteria typed = Criteria();
    const bool number = !typed.ReceiptNumber.isEmpty() || !typed.TransactionNumber.isEmpty() ||
                        !typed.CheckNumber.isEmpty();
    // A number outranks the member fields. They are cleared on screen too, so that the user sees
    // which criteria were used.
    if (number && (!typed.QuickEdit.isEmpty() || !typed.FirstName.isEmpty())) {
        QuickEdit->Clear();
        FirstNameEdit->Clear();
    }
    // Stored after the clearing above, so the history holds the criteria that were really searched
    // for.
    storeCriteria();
    QuickSearchType = GetQuickSearchType();
    if (QuickSearchType == qsNone && NoOtherDescendantCriteria())
        throw Exception(tsmsg::SNoCriteria);
    ShowMessageText(tsmsg::SSearching);
    if (QuickSearchType == qsTransNum || QuickSearchType == qsReceiptNum ||
        QuickSearchType == qsCheckNo)
        numberSearch();
    else
        memberSearch();
}

void TCustomSearchTransForm::numberSearch()
{
    const TTransSearchCriteria c = Criteria();
    TBoundSQL sql;
    TQuery *query = nullptr;
    if (QuickSearchType == qsTransNum) {
        query = TransBDS;
        sql.Lines << STransBDS;
        sql.Params << qMakePair(QStringLiteral("TransNum"), QVariant(c.TransactionNumber));
    } else if (QuickSearchType == qsReceiptNum) {
        query = PaymentBDS;
        sql.Lines << SPaymentBDS;
        // Text that is not a number converts to 0, so the query then runs for receipt number 0
        // instead of raising.
        sql.Params << qMakePair(QStringLiteral("ReceiptNum"), QVariant(c.ReceiptNumber.toInt()));
    } else {
        query = PaymentCheckNoBDS;
        sql.Lines << SPaymentCheckNoBDS;
        sql.Params << qMakePair(QStringLiteral("CheckNo"), QVariant(c.CheckNumber));
    }
    // Pointing TargetBDS at a number query keeps GoToBtnClick from replacing the found ids with a
    // row of an earlier member search that is still open.
    TargetBDS = query;
    bindAndOpen(query, sql);
    // The two lists are filled side by side and must stay parallel, since the row that
    // NumberSearchOutcome picks indexes both of them.
    QList<int> transactions, batches;
    for (query->First(); !query->Eof(); query->Next()) {
        transactions << query->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger();
        batches << query->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
    }
    query->Close();
    if (transactions.isEmpty()) {
        ShowMessageText(tsmsg::SNoMatch);
        return;
    }
    QList<int> available;
    for (const QString &key : AvailableBatchStringList)
        available << key.toInt();
    int row = -1;
    switch (NumberSearchOutcome(batches, OriginalBatchTableID.toInt(), available,
                                SearchInRG->ItemIndex() == 1, row)) {
    case TNumberSearchOutcome::InStartingBatch:
    case TNumberSearchOutcome::OtherBatchAccepted:
        transactionFound(transactions.at(row), batches.at(row));
        return;
    case TNumberSearchOutcome::NotAvailable:
        ShowMessageText(QString());
        MessageDlg(tsmsg::SNotAvailable, mtInformation, TMsgDlgButtons(mbOK));
        return;
    case TNumberSearchOutcome::AskUser:
        // Yes takes the match from the other batch and Cancel closes the whole dialog. No just
        // clears the message, so the user can search again.
        switch (MessageDlg(tsmsg::SOtherBatch, mtConfirmation, mbYesNoCancel)) {
        case mrYes:
            transactionFound(transactions.at(row), batches.at(row));
            return;
        case mrCancel:
            SetModalResult(mrCancel);
            return;
        default:
            ShowMessageText(QString());
            return;
        }
    }
}

void TCustomSearchTransForm::memberSearch()
{
    TBoundSQL sql;
    BuildMeAnSQLStatement(sql);
    TargetBDS = MemberTransBDS;
    bindAndOpen(MemberTransBDS, sql);
    if (MemberTransBDS->IsEmpty()) {
        ShowMessageText(tsmsg::SNoMatch);
        return;
    }
    // Stepping to the second row and testing for the end tells one match from several without
    // reading the whole result. First then returns to the top row, which the single-match branch
    // reads.
    MemberTransBDS->First();
    MemberTransBDS->Next();
    const bool several = !MemberTransBDS->Eof();
    MemberTransBDS->First();
    if (!several) {
        transactionFound(
            MemberTransBDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger(),
            MemberTransBDS->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger());
        return;
    }
    GoToBtn->SetEnabled(true);
    ShowMessageText(tsmsg::SMoreThanOne);
    setResultsShown(true);
    ResultGrid->setFocus();
    ResultGrid->selectRow(0);
    // Enter now picks the selected row. Typing in a criteria field makes Search the default button
    // again.
    GoToBtn->SetDefault(true);
}

// The ids are stored before the click because a number search has already closed its query, and
// GoToBtnClick then has nothing but these fields to go by.
void TCustomSearchTransForm::transactionFound(int TransactionID, int BatchID)
{
    FoundTransactionID = TransactionID;
    FoundBatchID = BatchID;
    GoToBtn->SetEnabled(true);
    ShowMessageText(tsmsg::SFound);
    GoToBtn->Click();
}

// After a member search the ids come from the row the grid stands on now, so the user's selection
// counts. After a number search the ids set by transactionFound are used.
void TCustomSearchTransForm::GoToBtnClick(TObject *)
{
    if (TargetBDS == MemberTransBDS && MemberTransBDS->Active() && !MemberTransBDS->IsEmpty()) {
        FoundTransactionID =
            MemberTransBDS->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger();
        FoundBatchID =
            MemberTransBDS->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
    }
    // -1 is the value Initialize sets for nothing found; the dialog then stays open.
    if (FoundTransactionID < 0)
        return;
    storeCriteria();
    SetModalResult(mrOk);
}

void TCustomSearchTransForm::CancelBtnClick(TObject *)
{
    SetModalResult(mrCancel);
}

void TCustomSearchTransForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    SetActiveControlForPropertySaver();
    // A search that does not end in mrOk leaves no trace in the history: its record is dropped and
    // SearchIndex moves to the one before, or to -1 when none is left.
    if (ModalResult() != mrOk) {
        StayOpenCB->SetChecked(false);
        if (!SearchCDS.isEmpty())
            SearchCDS.removeLast();
        SearchIndex = int(SearchCDS.size()) - 1;
    }
    // Hidden, not freed: the next search reuses the dialog.
    Action = caHide;
}
