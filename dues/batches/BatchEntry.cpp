/*
 * Runs the dialog in which a dues batch gets its header and, for a check-off batch, its payments
 * line by line. ShowBatchEntry takes a new or stored batch, Setup fills the controls from it, and
 * OKBtnClick reads them back into m_batch, checks and stores it. In quick entry ValidateMember
 * turns the typed text into one member and EnterBtnClick records the payment, after which the line
 * is cleared for the next. A line counts as belonging to a member while m_entryTag equals a
 * nonzero m_goodMTID. The flags m_loading and m_settingEntry keep the change handlers quiet while
 * code, not the user, fills the controls.
 */
#include "dues/batches/BatchEntry.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/engine/AdjustmentRules.h"
#include "dues/engine/PaymentHistory.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

const QString batchEntryLime = QStringLiteral("background-color: lime;");
const QString batchEntryRed = QStringLiteral("background-color: red; color: white;");
const QString batchEntryFlagTrue = QStringLiteral("T");
constexpr int batchEntryFlashInterval = 750;

// One lookup for the whole process, created at first use, so it can be set before a dialog exists.
TBatchEntryMemberLookup &batchEntryMemberLookup()
{
    static TBatchEntryMemberLookup lookup;
    return lookup;
}

/// A typed amount, read strictly: text that is no amount is refused, never taken as 0.
Currency batchEntryAmount(TEdit *Edit, const QString &Caption)
{
    try {
        return dues::TypedAmount(Edit->Text(), Caption);
    } catch (const Exception &) {
        Edit->setFocus();
        throw;
    }
}

// The first row is blank and carries an empty code, which batchEntryCode returns as "nothing
// chosen". A row without a description shows its code instead, so it can still be recognised.
void batchEntryFill(TComboBox *Box, const std::vector<dues::BatchEntryLookupRow> &Rows)
{
    Box->clear();
    Box->addItem(QString(), QString());
    for (const dues::BatchEntryLookupRow &row : Rows)
        Box->addItem(row.Description.isEmpty() ? row.Code : row.Description, row.Code);
}

QString batchEntryCode(const TComboBox *Box)
{
    return Box->currentData().toString();
}

// An unknown code falls back to row 0, the blank one, rather than keeping the selection of an
// earlier batch. An empty code finds that same row.
void batchEntrySelect(TComboBox *Box, const QString &Code)
{
    const int index = Box->findData(Code);
    Box->setCurrentIndex(index < 0 ? 0 : index);
}

TDateTimePicker *batchEntryDateEdit(QWidget *Parent, const char *Name)
{
    auto *edit = new TDateTimePicker(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

// Has to run before a dialog is built: the visibility of the search button is decided once, in
// buildQuickEntry.
void SetBatchEntryMemberLookup(TBatchEntryMemberLookup Lookup)
{
    batchEntryMemberLookup() = std::move(Lookup);
}

TBatchEditForm::TBatchEditForm(QWidget *AOwner, TDataForm *Module)
    : TForm(AOwner), m_module(Module), m_store(Module)
{
    setObjectName(QStringLiteral("BatchEditForm"));
    SetCaption(batchentry_messages::SCaption);
    // CustomizeWindowHint with just the title hint gives a title bar without a close button, so
    // the mouse leads out through OK or Cancel and their handlers.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Held as a replaceable function, so the choice among several members can be made without this
    // window. ValidateMember treats an empty one like a cancelled choice.
    PickRecord = [](const QString &Caption, const QString &Prompt, TDataSet *DataSet) {
        return GetMeADatasetRecord(Caption, Prompt, DataSet, 0, 0, -1);
    };
    MemberSearchQuery = new TQuery(this);
    MemberSearchQuery->setObjectName(QStringLiteral("MemberSearchQuery"));
    MemberIDTimer = new TTimer(this);
    WarningTimer = new TTimer(this);
    LastPaymentTimer = new TTimer(this);
    // The timers stay off until flashNote starts them.
    for (TTimer *timer : {MemberIDTimer, WarningTimer, LastPaymentTimer}) {
        timer->SetEnabled(false);
        timer->SetInterval(batchEntryFlashInterval);
    }
    MemberIDTimer->setObjectName(QStringLiteral("MemberIDTimer"));
    WarningTimer->setObjectName(QStringLiteral("WarningTimer"));
    LastPaymentTimer->setObjectName(QStringLiteral("LastPaymentTimer"));

    // buildHeader must come first, since it creates the outer layout that buildQuickEntry fetches
    // with layout() and extends. The tick handlers follow because they use labels made there.
    buildHeader();
    buildQuickEntry();
    MemberIDTimer->SetOnTimer(
        [this](TObject *) { flashTick(MemberIDNoteLabel, MemberIDTimer, m_memberIDCount, false); });
    WarningTimer->SetOnTimer(
        [this](TObject *) { flashTick(WarningNoteLabel, WarningTimer, m_warningCount, false); });
    LastPaymentTimer->SetOnTimer([this](TObject *) {
        flashTick(LastPaymentLabel, LastPaymentTimer, m_lastPaymentCount, true);
    });
}

TBatchEditForm::~TBatchEditForm() = default;

void TBatchEditForm::buildHeader()
{
    auto *outer = new QVBoxLayout(this);
    auto *details = new QGroupBox(QStringLiteral("Batch Details"), this);
    auto *header = new QGridLayout(details);
    BatchDateEdit = batchEntryDateEdit(details, "BatchDateEdit");
    BatchDateEdit->setToolTip(QStringLiteral("Date batch is created"));
    PortLookup = new TComboBox(details);
    PortLookup->setObjectName(QStringLiteral("PortLookup"));
    TypeLookup = new TComboBox(details);
    TypeLookup->setObjectName(QStringLiteral("TypeLookup"));
    TypeLookup->setToolTip(QStringLiteral("Type of batch (optional)"));
    ReportNumberLabel = new TLabel(details);
    ReportNumberLabel->setObjectName(QStringLiteral("ReportNumberLabel"));
    header->addWidget(new QLabel(QStringLiteral("Deposit Date:"), details), 0, 0);
    header->addWidget(BatchDateEdit, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Port:"), details), 0, 2);
    header->addWidget(PortLookup, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("Type:"), details), 1, 0);
    header->addWidget(TypeLookup, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Report #:"), details), 1, 2);
    header->addWidget(ReportNumberLabel, 1, 3);
    outer->addWidget(details);

    PRDPanel = new QGroupBox(this);
    PRDPanel->setObjectName(QStringLiteral("PRDPanel"));
    auto *check = new QGridLayout(PRDPanel);
    EmployerLookup = new TComboBox(PRDPanel);
    EmployerLookup->setObjectName(QStringLiteral("EmployerLookup"));
    DivisionLookup = new TComboBox(PRDPanel);
    DivisionLookup->setObjectName(QStringLiteral("DivisionLookup"));
    PaidFromEdit = batchEntryDateEdit(PRDPanel, "PaidFromEdit");
    PaidToEdit = batchEntryDateEdit(PRDPanel, "PaidToEdit");
    PaymentRcvdEdit = batchEntryDateEdit(PRDPanel, "PaymentRcvdEdit");
    CheckAmountEdit = new TEdit(PRDPanel);
    CheckAmountEdit->setObjectName(QStringLiteral("CheckAmountEdit"));
    check->addWidget(new QLabel(QStringLiteral("Employer:"), PRDPanel), 0, 0);
    check->addWidget(EmployerLookup, 0, 1, 1, 3);
    check->addWidget(new QLabel(QStringLiteral("Division:"), PRDPanel), 1, 0);
    check->addWidget(DivisionLookup, 1, 1, 1, 3);
    check->addWidget(new QLabel(QStringLiteral("Paid From Date:"), PRDPanel), 2, 0);
    check->addWidget(PaidFromEdit, 2, 1);
    check->addWidget(new QLabel(QStringLiteral("Paid To Date:"), PRDPanel), 2, 2);
    check->addWidget(PaidToEdit, 2, 3);
    check->addWidget(new QLabel(QStringLiteral("Payment Rcvd:"), PRDPanel), 3, 0);
    check->addWidget(PaymentRcvdEdit, 3, 1);
    check->addWidget(new QLabel(QStringLiteral("Check Amount:"), PRDPanel), 3, 2);
    check->addWidget(CheckAmountEdit, 3, 3);
    outer->addWidget(PRDPanel);

    auto *summary = new QGridLayout;
    NameEdit = new TEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    PaymentCountLabel = new TLabel(this);
    PaymentCountLabel->setObjectName(QStringLiteral("PaymentCountLabel"));
    BatchTotalLabel = new TLabel(this);
    BatchTotalLabel->setObjectName(QStringLiteral("BatchTotalLabel"));
    summary->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    summary->addWidget(NameEdit, 0, 1, 1, 3);
    summary->addWidget(new QLabel(QStringLiteral("Payment Count:"), this), 1, 0);
    summary->addWidget(PaymentCountLabel, 1, 1);
    summary->addWidget(new QLabel(QStringLiteral("Batch Total:"), this), 1, 2);
    summary->addWidget(BatchTotalLabel, 1, 3);
    outer->addLayout(summary);

    // The handlers are attached after the controls exist, as each of them writes to others, such
    // as NameEdit. Setup later fills the same boxes with m_loading set, and the handlers then
    // return at once.
    TypeLookup->OnChange = [this](TObject *) { typeChosen(); };
    EmployerLookup->OnChange = [this](TObject *) { employerChosen(); };
    DivisionLookup->OnChange = [this](TObject *) { divisionChosen(); };
}

void TBatchEditForm::buildQuickEntry()
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    QuickEntryPanel = new QGroupBox(QStringLiteral("Quick Entry"), this);
    QuickEntryPanel->setObjectName(QStringLiteral("QuickEntryPanel"));
    auto *grid = new QGridLayout(QuickEntryPanel);
    const auto edit = [this](const char *name) {
        auto *e = new TEdit(QuickEntryPanel);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    MemberSearchLabel = new TLabel(QuickEntryPanel);
    MemberSearchLabel->setObjectName(QStringLiteral("MemberSearchLabel"));
    MemberSearchLabel->SetCaption(batchentry_messages::SSsnLabel);
    MemberSearchEdit = new TMaskEdit(QuickEntryPanel);
    MemberSearchEdit->setObjectName(QStringLiteral("MemberSearchEdit"));
    SearchBtn = new TButton(QuickEntryPanel);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->SetCaption(QStringLiteral("..."));
    SearchBtn->setVisible(bool(batchEntryMemberLookup()));
    DuesAmountEdit = edit("DuesAmountEdit");
    InitFeeAmountEdit = edit("InitFeeAmountEdit");
    PermitFeeAmountEdit = edit("PermitFeeAmountEdit");
    PaymentNoteEdit = edit("PaymentNoteEdit");
    PaymentNoteEdit->setMaxLength(50);
    // Amounts are money with at most two decimals, so what is typed is what is recorded.
    const QRegularExpression money(QStringLiteral("-?\\d{0,7}(\\.\\d{0,2})?"));
    // The pattern lets through 1234567.89, -12.5 and an empty field, and stops a third decimal
    // such as 12.345. It governs typing only; lineAmounts still reads the text strictly, because
    // half-typed text such as a lone minus sign also matches.
    for (TEdit *e : {DuesAmountEdit, InitFeeAmountEdit, PermitFeeAmountEdit})
        e->setValidator(new QRegularExpressionValidator(money, e));
    EnterBtn = new TButton(QuickEntryPanel);
    EnterBtn->setObjectName(QStringLiteral("EnterBtn"));
    EnterBtn->SetCaption(QStringLiteral("&Enter"));
    UpdateEmployerCheck = new TCheckBox(QuickEntryPanel);
    UpdateEmployerCheck->setObjectName(QStringLiteral("UpdateEmployerCheck"));
    UpdateEmployerCheck->SetCaption(QStringLiteral("Update Member's Employer "));
    UpdateEmployerCheck->SetChecked(true);
    DuesCheckOffCheck = new TCheckBox(QuickEntryPanel);
    DuesCheckOffCheck->setObjectName(QStringLiteral("DuesCheckOffCheck"));
    DuesCheckOffCheck->SetCaption(QStringLiteral("Member is on Dues Checkoff"));
    DuesCheckOffCheck->SetChecked(true);
    const auto note = [this](const char *name) {
        auto *l = new TLabel(QuickEntryPanel);
        l->setObjectName(QLatin1String(name));
        l->setAutoFillBackground(true);
        l->setMinimumWidth(320);
        return l;
    };
    MemberIDNoteLabel = note("MemberIDNoteLabel");
    WarningNoteLabel = note("WarningNoteLabel");
    LastPaymentLabel = note("LastPaymentLabel");
    // Offered in the context menu of the warning label and hidden until ValidateMember refuses a
    // member for a division mismatch.
    OverrideDivisionMismatch1 =
        new QAction(batchentry_messages::SOverrideDivision, WarningNoteLabel);
    OverrideDivisionMismatch1->setObjectName(QStringLiteral("OverrideDivisionMismatch1"));
    OverrideDivisionMismatch1->setVisible(false);
    WarningNoteLabel->setContextMenuPolicy(Qt::ActionsContextMenu);
    WarningNoteLabel->addAction(OverrideDivisionMismatch1);
    connect(OverrideDivisionMismatch1, &QAction::triggered, this, [this] {
        // The slot runs straight from a Qt signal, so an exception is shown here and does not
        // travel through Qt's event handling.
        try {
            OverrideDivisionMismatchClick();
        } catch (const Exception &e) {
            MessageDlg(e.Message(), mtError, mbOK);
        }
    });

    grid->addWidget(MemberSearchLabel, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Dues Amount"), QuickEntryPanel), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Init Fee Amount"), QuickEntryPanel), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Permit Fee Amount"), QuickEntryPanel), 0, 4);
    grid->addWidget(MemberSearchEdit, 1, 0);
    grid->addWidget(SearchBtn, 1, 1);
    grid->addWidget(DuesAmountEdit, 1, 2);
    grid->addWidget(InitFeeAmountEdit, 1, 3);
    grid->addWidget(PermitFeeAmountEdit, 1, 4);
    grid->addWidget(EnterBtn, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Payment Note"), QuickEntryPanel), 2, 0);
    grid->addWidget(PaymentNoteEdit, 2, 1, 1, 4);
    grid->addWidget(UpdateEmployerCheck, 3, 0, 1, 2);
    grid->addWidget(DuesCheckOffCheck, 3, 2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("MemberID Note:"), QuickEntryPanel), 4, 0);
    grid->addWidget(MemberIDNoteLabel, 4, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Warning Note:"), QuickEntryPanel), 5, 0);
    grid->addWidget(WarningNoteLabel, 5, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Last Payment:"), QuickEntryPanel), 6, 0);
    grid->addWidget(LastPaymentLabel, 6, 1, 1, 5);
    outer->addWidget(QuickEntryPanel);

    auto *bottom = new QHBoxLayout;
    OKBtn = new TButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetCaption(QStringLiteral("&OK"));
    CancelBtn = new TButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetCaption(QStringLiteral("Cancel"));
    DefaultCheck = new TCheckBox(this);
    DefaultCheck->setObjectName(QStringLiteral("DefaultCheck"));
    DefaultCheck->SetCaption(QStringLiteral("Default"));
    PaymentHistoryBtn = new TButton(this);
    PaymentHistoryBtn->setObjectName(QStringLiteral("PaymentHistoryBtn"));
    PaymentHistoryBtn->SetCaption(QStringLiteral("Payment History"));
    PaymentHistoryBtn->setVisible(false);
    bottom->addWidget(PaymentHistoryBtn);
    bottom->addWidget(DefaultCheck);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    outer->addLayout(bottom);

    MemberSearchEdit->OnChange = [this](TObject *) { entryChanged(); };
    MemberSearchEdit->OnExit = [this](TObject *) { entryExit(); };
    DuesAmountEdit->OnKeyPress = [this](TObject *, QChar &Key) { amountKey(DuesAmountEdit, Key); };
    InitFeeAmountEdit->OnKeyPress = [this](TObject *, QChar &Key) {
        amountKey(InitFeeAmountEdit, Key);
    };
    PermitFeeAmountEdit->OnKeyPress = [this](TObject *, QChar &Key) {
        amountKey(PermitFeeAmountEdit, Key);
    };
    EnterBtn->OnClick = [this](TObject *) { EnterBtnClick(); };
    SearchBtn->OnClick = [this](TObject *) {
        int mtid = 0;
        QString memberId;
        if (!batchEntryMemberLookup() ||
            !batchEntryMemberLookup()(m_batch.DivisionCode, mtid, memberId))
            return;
        {
            // Without the guard entryChanged would treat the member ID as typed and start a search
            // of its own. ValidateMember then runs once, with the key the lookup delivered, so the
            // text need not be unique.
            const QScopedValueRollback<bool> quiet(m_settingEntry, true);
            MemberSearchEdit->SetText(memberId);
        }
        if (ValidateMember(mtid))
            DuesAmountEdit->setFocus();
    };
    PaymentHistoryBtn->OnClick = [this](TObject *) {
        ShowPaymentHistory(m_goodMTID, m_batch.DivisionCode);
    };
    OKBtn->OnClick = [this](TObject *) { OKBtnClick(); };
    CancelBtn->OnClick = [this](TObject *) { CancelBtnClick(); };
}

// The order matters: the boxes are filled before codes are selected in them, and m_batch,
// m_inserting and m_hasTransactions are set before SetControls, which derives the layout from
// them. The guard lasts to the end of the method and is also undone by an exception.
void TBatchEditForm::Setup(const dues::BatchEntryBatch &Batch, bool Inserting,
                           const BatchEntryOptions &Options)
{
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_batch = Batch;
    m_inserting = Inserting;
    m_options = Options;
    loadLookups();
    BatchDateEdit->SetDate(m_batch.BatchDate);
    batchEntrySelect(PortLookup, m_batch.PortCode);
    batchEntrySelect(TypeLookup, m_batch.BatchTypeCode);
    // A deposit number of 0 means none was given and shows as blank.
    ReportNumberLabel->SetCaption(m_batch.DepositNumber ? QString::number(m_batch.DepositNumber)
                                                        : QString());
    batchEntrySelect(EmployerLookup, m_batch.EmployerCode);
    batchEntrySelect(DivisionLookup, m_batch.DivisionCode);
    PaidFromEdit->SetDate(m_batch.WorkPeriodBegin);
    PaidToEdit->SetDate(m_batch.WorkPeriodEnd);
    PaymentRcvdEdit->SetDate(m_batch.PaymentReceivedDate);
    CheckAmountEdit->SetText(m_batch.CheckAmount.toString(2));
    NameEdit->SetText(m_batch.BatchCode);
    TypeLookup->setEnabled(!Options.TypeReadOnly);
    DefaultCheck->SetChecked(Options.DefaultTicked);
    // A new batch is not asked about in the store, as it has no transactions yet.
    m_hasTransactions = !Inserting && m_store.HasTransactions(m_batch.BatchTableID);
    LastPaymentLabel->SetCaption(Options.LastPaymentName.isEmpty()
                                     ? QString()
                                     : batchentry_messages::SLastPaymentCreated +
                                           Options.LastPaymentName);
    SetControls();
    RefreshBatchSummary();
}

void TBatchEditForm::loadLookups()
{
    batchEntryFill(PortLookup, m_store.Ports());
    batchEntryFill(TypeLookup, m_store.BatchTypes());
    batchEntryFill(DivisionLookup, m_store.Divisions());
    // Employers show their description without falling back to the code, because this text also
    // goes into EmployerName and the batch name.
    EmployerLookup->clear();
    EmployerLookup->addItem(QString(), QString());
    for (const dues::BatchEntryLookupRow &row : m_store.Employers())
        EmployerLookup->addItem(row.Description, row.Code);
}

// Applies the layout that LayoutFor picks from three facts: check-off type, new or stored, with or
// without transactions. It runs from Setup and again from OKBtnClick when a new batch moves on to
// quick entry, so it must work on a window that is already showing.
void TBatchEditForm::SetControls()
{
    const bool checkOff = m_batch.BatchTypeCode == batchentry_messages::SCheckOffType;
    const dues::BatchEntryLayout layout = dues::LayoutFor(checkOff, m_inserting, m_hasTransactions);
    for (QWidget *w : std::initializer_list<QWidget *>{DivisionLookup, EmployerLookup,
                                                       PaymentRcvdEdit, PortLookup})
        w->setEnabled(!layout.CheckDetailsLocked);
    UpdateEmployerCheck->setVisible(layout.UpdateEmployerShown);
    // A hidden box must not keep a tick that the user can no longer see or take back.
    if (!layout.UpdateEmployerShown)
        UpdateEmployerCheck->SetChecked(false);
    CancelBtn->setVisible(layout.CancelShown);
    OKBtn->SetCaption(layout.OkCaption);
    DefaultCheck->setVisible(layout.DefaultShown);
    PRDPanel->setVisible(layout.CheckDetailsShown);
    QuickEntryPanel->setVisible(layout.QuickEntryShown);
    // Sized after the panels are shown or hidden, so the window closes up around what is left.
    adjustSize();
    if (layout.QuickEntryShown)
        ResetQuickEntry();
}

void TBatchEditForm::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    // Focus is placed once the window is really showing. A wish to start at the employer goes
    // before the member field of quick entry.
    if (m_options.FocusEmployer)
        EmployerLookup->setFocus();
    else if (QuickEntryPanel->isVisible())
        MemberSearchEdit->setFocus();
}

void TBatchEditForm::RefreshBatchSummary()
{
    // While inserting, the store is not asked and the summary is plain zero. After the switch to
    // quick entry m_inserting is false and the stored figures appear.
    if (m_inserting) {
        PaymentCountLabel->SetCaption(QStringLiteral("0"));
        BatchTotalLabel->SetCaption(QStringLiteral("$0.00"));
        return;
    }
    const auto [count, total] = m_store.Summary(m_batch.BatchTableID);
    PaymentCountLabel->SetCaption(QString::number(count));
    BatchTotalLabel->SetCaption(QLatin1Char('$') + total.toString(2));
}

// ---------------------------------------------------------------------------------------------
// Header choices

void TBatchEditForm::readHeader()
{
    m_batch.BatchDate = BatchDateEdit->Date();
    m_batch.PortCode = batchEntryCode(PortLookup);
    m_batch.BatchTypeCode = batchEntryCode(TypeLookup);
    m_batch.EmployerCode = batchEntryCode(EmployerLookup);
    m_batch.EmployerName = EmployerLookup->Text();
    m_batch.DivisionCode = batchEntryCode(DivisionLookup);
    m_batch.WorkPeriodBegin = PaidFromEdit->Date();
    m_batch.WorkPeriodEnd = PaidToEdit->Date();
    m_batch.PaymentReceivedDate = PaymentRcvdEdit->Date();
    // Throws when the text is no amount, with the focus put on the field. The values above are
    // then already in m_batch, but OKBtnClick leaves before the check and the store, and the next
    // OK reads the whole header again.
    m_batch.CheckAmount = batchEntryAmount(CheckAmountEdit, QStringLiteral("Check Amount"));
    m_batch.BatchCode = NameEdit->Text().trimmed();
}

void TBatchEditForm::typeChosen()
{
    if (m_loading || !TypeLookup->isEnabled())
        return;
    const QString type = batchEntryCode(TypeLookup);
    if (type.isEmpty())
        return;
    // The type's own default flag decides the tick, and it is on only for the stored value T.
    for (const dues::BatchEntryLookupRow &row : m_store.BatchTypes())
        if (row.Code == type)
            DefaultCheck->SetChecked(row.DefaultType == batchEntryFlagTrue);
    const bool checkOff = type == batchentry_messages::SCheckOffType;
    DefaultCheck->setVisible(!checkOff);
    PRDPanel->setVisible(checkOff);
    m_batch.BatchTypeCode = type;
    // A check-off batch keeps its name for now; it gets one from the employer or the division
    // chosen in the panel just shown.
    if (!checkOff)
        NameEdit->SetText(dues::BatchNameForType(type, BatchDateEdit->Date()));
    adjustSize();
}

void TBatchEditForm::employerChosen()
{
    if (m_loading || !EmployerLookup->isEnabled())
        return;
    const QString employer = batchEntryCode(EmployerLookup);
    if (employer.isEmpty())
        return;
    NameEdit->SetText(dues::BatchNameForEmployer(EmployerLookup->Text(), BatchDateEdit->Date()));
    for (const dues::BatchEntryLookupRow &row : m_store.Employers())
        if (row.Code == employer && !row.DivisionCode.isEmpty()) {
            // The employer brings its division along. With m_loading set, divisionChosen does not
            // run and so cannot replace the name just made from the employer; the code and
            // description are therefore set here by hand.
            const QScopedValueRollback<bool> loading(m_loading, true);
            batchEntrySelect(DivisionLookup, row.DivisionCode);
            m_batch.DivisionCode = row.DivisionCode;
            m_batch.DivisionDescription = DivisionLookup->Text();
        }
}

void TBatchEditForm::divisionChosen()
{
    if (m_loading)
        return;
    const QString division = batchEntryCode(DivisionLookup);
    if (division.isEmpty())
        return;
    m_batch.DivisionDescription = DivisionLookup->Text();
    const QString name =
        dues::BatchNameForDivision(division, DivisionLookup->Text(), BatchDateEdit->Date());
    // An empty answer means the division has no name of its own to give, and the present batch
    // name stays.
    if (!name.isEmpty())
        NameEdit->SetText(name);
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

void TBatchEditForm::OKBtnClick()
{
    readHeader();
    dues::BatchHeaderValues values;
    values.BatchCode = m_batch.BatchCode;
    values.BatchTypeCode = m_batch.BatchTypeCode;
    values.DivisionCode = m_batch.DivisionCode;
    values.EmployerCode = m_batch.EmployerCode;
    values.CheckAmount = m_batch.CheckAmount;
    values.NewBatch = m_inserting;
    const dues::BatchHeaderCheck check = dues::CheckBatchHeader(values);
    if (!check.Error.isEmpty()) {
        if (check.FocusEmployer)
            EmployerLookup->setFocus();
        throw Exception(check.Error);
    }
    // Asked only when the check wants it; an answer other than Yes returns to the amount without
    // storing.
    if (check.AskZeroCheckAmount &&
        MessageDlg(batchentry_messages::SZeroCheckAmount, mtWarning, mbYes | mbNo) != mrYes) {
        CheckAmountEdit->setFocus();
        return;
    }
    // A caller's PostBatch takes precedence over the store, for new and stored batches alike.
    // Without it a stored batch is saved directly, while a new one is refused.
    if (m_options.PostBatch)
        m_options.PostBatch(m_batch);
    else if (m_inserting)
        throw Exception(QStringLiteral("A new batch needs the batch window to store it."));
    else
        m_store.SaveBatch(m_batch);
    // True for a check-off batch whose check details show but whose quick entry does not, as with
    // a newly stored one. Once quick entry is open it is false, so the next OK closes the window.
    const bool justStored = PRDPanel->isVisible() && !QuickEntryPanel->isVisible();
    if (justStored &&
        MessageDlg(batchentry_messages::SUseQuickEntry, mtConfirmation, mbYes | mbNo) == mrYes) {
        // From here the batch counts as stored: SetControls picks another layout, the summary
        // comes from the store, and a later Cancel no longer calls CancelInsert.
        m_inserting = false;
        SetControls();
        RefreshBatchSummary();
        return;
    }
    SetModalResult(mrOk);
}

void TBatchEditForm::CancelBtnClick()
{
    if (m_inserting && m_options.CancelInsert)
        m_options.CancelInsert();
    SetModalResult(mrCancel);
}

// ---------------------------------------------------------------------------------------------
// Quick entry

void TBatchEditForm::flashNote(TLabel *Note, TTimer *Timer, const QString &Text)
{
    Note->SetCaption(Text);
    Note->setStyleSheet(Note == LastPaymentLabel ? batchEntryLime : batchEntryRed);
    // A reference, so the zero below lands in the counter that the label's own timer handler
    // passes to flashTick.
    int &count = Note == LastPaymentLabel   ? m_lastPaymentCount
                 : Note == WarningNoteLabel ? m_warningCount
                                            : m_memberIDCount;
    count = 0;
    Timer->SetEnabled(false);
    Timer->SetInterval(batchEntryFlashInterval);
    Timer->SetEnabled(true);
}

// One step of the blinking, with the timer off while it works. NextNoteFlashStep gives the colour
// and the wait before the next step; an interval of 0 leaves the timer off and the label in its
// last state.
void TBatchEditForm::flashTick(TLabel *Note, TTimer *Timer, int &Count, bool Lime)
{
    Timer->SetEnabled(false);
    const dues::NoteFlashStep step = dues::NextNoteFlashStep(Count);
    Note->setStyleSheet(step.Coloured ? (Lime ? batchEntryLime : batchEntryRed) : QString());
    if (step.NextInterval > 0) {
        Timer->SetInterval(step.NextInterval);
        Timer->SetEnabled(true);
    }
}

void TBatchEditForm::lookUpDefaults()
{
    // Looked up once for each dialog. A second lookup would overwrite what EnterBtnClick has since
    // carried over into m_defaults from typed amounts.
    if (m_defaultsLooked)
        return;
    // A TDateTime counts in days, so subtracting 30 reaches back thirty days from today.
    const TDateTime since = TDateTime(Date().value() - 30);
    m_defaults.Dues = m_store.DefaultAmount(dues::SDuesCode, m_batch.DivisionCode, since);
    m_defaults.Init = m_store.DefaultAmount(dues::SInitiationCode, m_batch.DivisionCode, since);
    m_defaults.Permit = m_store.DefaultAmount(dues::SPermitCode, m_batch.DivisionCode, since);
    m_defaultsLooked = true;
}

// Puts the line back to no member and no amounts, after a payment as well as after a refused one.
// The last payment label is left alone, so its message outlives the reset that follows directly in
// EnterBtnClick.
void TBatchEditForm::ResetQuickEntry()
{
    // Setup calls this before the window is shown, when isVisible is still false. isVisibleTo
    // answers whether the panel will show together with the dialog, which is what counts then.
    if (!QuickEntryPanel->isVisible() && !QuickEntryPanel->isVisibleTo(this))
        return;
    lookUpDefaults();
    m_entryTag = 0;
    m_goodMTID = 0;
    m_overrideMTID = 0;
    PaymentHistoryBtn->setVisible(false);
    {
        // Changing text and mask here is not typing, and entryChanged must not react to it.
        const QScopedValueRollback<bool> quiet(m_settingEntry, true);
        MemberSearchEdit->SetText(QString());
        MemberSearchEdit->SetPictureMask(dues::MemberEntryMask(m_batch.DivisionCode));
    }
    MemberSearchLabel->SetCaption(dues::MemberEntryLabel(m_batch.DivisionCode));
    for (TEdit *e : {DuesAmountEdit, InitFeeAmountEdit, PermitFeeAmountEdit, PaymentNoteEdit})
        e->SetText(QString());
    MemberIDNoteLabel->SetCaption(QString());
    MemberIDNoteLabel->setStyleSheet(QString());
    WarningNoteLabel->SetCaption(QString());
    WarningNoteLabel->setStyleSheet(QString());
    OverrideDivisionMismatch1->setVisible(false);
    MemberSearchEdit->setFocus();
}

void TBatchEditForm::entryChanged()
{
    if (m_settingEntry)
        return;
    // An edit breaks the tie to the member found earlier, though m_goodMTID keeps its value.
    // EnterBtnClick sees the mismatch and validates again, so a payment cannot go to the member of
    // the earlier text.
    m_entryTag = 0;
    PaymentHistoryBtn->setVisible(false);
    const QString text = MemberSearchEdit->Text();
    if (text.isEmpty() || !MemberSearchEdit->IsValidText())
        return;
    // Text that starts with neither a digit nor # waits until the field is left or Enter is used,
    // because a name gives no sign of being complete.
    if (text.at(0) != QLatin1Char('#') && !text.at(0).isDigit())
        return;
    // A complete ID or number needs no Tab: the line moves on to the amounts at once.
    if (ValidateMember(-1))
        DuesAmountEdit->setFocus();
}

// Moving the focus after a successful search also ends up here. If the search found key 501,
// m_goodMTID and m_entryTag are both 501 and the search is not repeated.
void TBatchEditForm::entryExit()
{
    if (MemberSearchEdit->Text().trimmed().isEmpty() || (m_goodMTID && m_entryTag == m_goodMTID))
        return;
    ValidateMember(-1);
}

void TBatchEditForm::amountKey(TEdit *Edit, QChar &Key)
{
    // A space puts in the default for this field, so a default of 25 becomes 25.00. Setting the
    // key to null consumes it and no blank is added.
    if (Key == QLatin1Char(' ')) {
        const Currency value = Edit == DuesAmountEdit      ? m_defaults.Dues
                               : Edit == InitFeeAmountEdit ? m_defaults.Init
                                                           : m_defaults.Permit;
        Edit->SetText(value.toString(2));
        Key = QChar();
    } else if ((Key == QLatin1Char('\r') || Key == QLatin1Char('\n')) && Edit != DuesAmountEdit) {
        Key = QChar();
        EnterBtnClick();
    }
}

// Finds one member for the line, by key when MemberTableID is positive and otherwise by the typed
// text. True means setUpMember has run. On false m_goodMTID is 0, so EnterBtnClick cannot go on
// with an earlier member.
bool TBatchEditForm::ValidateMember(int MemberTableID)
{
    MemberIDNoteLabel->SetCaption(QString());
    MemberIDNoteLabel->setStyleSheet(QString());
    WarningNoteLabel->SetCaption(QString());
    WarningNoteLabel->setStyleSheet(QString());
    OverrideDivisionMismatch1->setVisible(false);
    m_goodMTID = 0;
    m_overrideMTID = 0;
    const QString entry = MemberSearchEdit->Text();
    if (MemberTableID <= 0 && entry.trimmed().isEmpty()) {
        flashNote(WarningNoteLabel, WarningTimer, batchentry_messages::SSearchValueBlank);
        return false;
    }
    const dues::MemberEntrySearch search = dues::ClassifyMemberEntry(entry);
    dues::BatchEntryStore::OpenMemberSearch(*MemberSearchQuery, m_batch.BatchTableID, search,
                                            m_batch.DivisionCode,
                                            MemberTableID > 0 ? MemberTableID : 0);
    // Empties the field for the next try without waking entryChanged.
    const auto clearEntry = [this] {
        const QScopedValueRollback<bool> quiet(m_settingEntry, true);
        MemberSearchEdit->SetText(QString());
        MemberSearchEdit->setFocus();
    };
    if (MemberSearchQuery->IsEmpty()) {
        flashNote(MemberIDNoteLabel, MemberIDTimer,
                  batchentry_messages::SNoMatchingMember + entry + QLatin1Char(')'));
        clearEntry();
        return false;
    }
    // The two lists run in parallel, so the index that ChooseAmongMatches picks from the statuses
    // also finds the member's key.
    std::vector<QString> statuses;
    std::vector<int> keys;
    for (MemberSearchQuery->First(); !MemberSearchQuery->Eof(); MemberSearchQuery->Next()) {
        const dues::QuickEntryMember m = dues::BatchEntryStore::MemberAt(*MemberSearchQuery);
        statuses.push_back(m.StatusCode);
        keys.push_back(m.MemberTableID);
    }
    const dues::MemberChoice choice = dues::ChooseAmongMatches(statuses);
    if (choice.Taken >= 0) {
        MemberSearchQuery->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(keys[choice.Taken]));
    } else {
        // Fewer offered than found, say 2 of 3, means the list is narrowed to status A; with equal
        // counts the filter stays off and the full result is offered.
        const bool activeOnly = choice.Offered.size() < statuses.size();
        MemberSearchQuery->SetFilter(QStringLiteral("MEMBER_STATUS_CODE = 'A'"));
        MemberSearchQuery->SetFiltered(activeOnly);
        MemberSearchQuery->First();
        const bool picked =
            PickRecord && PickRecord(batchentry_messages::SMultipleCaption,
                                     batchentry_messages::SMultiplePrompt, MemberSearchQuery);
        if (!picked) {
            MemberSearchQuery->SetFiltered(false);
            // The typed text stays after a cancelled choice, so the user can extend it or leave
            // the field to be asked again.
            MemberSearchEdit->setFocus();
            return false;
        }
    }
    // Read before the filter is lifted, so the member is the one chosen wherever the cursor stands
    // afterwards. Lifting it also matters for the next search, which uses the same query object.
    const dues::QuickEntryMember member = dues::BatchEntryStore::MemberAt(*MemberSearchQuery);
    MemberSearchQuery->SetFiltered(false);
    MemberIDNoteLabel->SetCaption(dues::MemberNoteLine(member.LastNameMixed, member.FirstNameMixed,
                                                       member.MI, member.MemberId));
    const QString refusal =
        dues::MemberRefusal(member.StatusCode, member.DivisionCode, m_batch.DivisionCode);
    if (!refusal.isEmpty()) {
        flashNote(WarningNoteLabel, WarningTimer, refusal);
        // A division mismatch is the one refusal the user may override. The refused member is kept
        // in m_badMember, since the entry field is emptied next.
        OverrideDivisionMismatch1->setVisible(refusal == batchentry_messages::SDivisionMismatch);
        m_badMember = member;
        clearEntry();
        return false;
    }
    setUpMember(member);
    return true;
}

// Shared by the normal search and the override. Setting key and tag to the same value is what
// makes the line ready for EnterBtnClick.
void TBatchEditForm::setUpMember(const dues::QuickEntryMember &Member)
{
    m_goodMember = Member;
    m_goodMTID = Member.MemberTableID;
    m_entryTag = m_goodMTID;
    if (UpdateEmployerCheck->isVisibleTo(this))
        UpdateEmployerCheck->SetChecked(
            dues::UpdateEmployerStartsTicked(Member.DivisionCode, m_batch.EmployerCode));
    DuesCheckOffCheck->SetChecked(true);
    PaymentHistoryBtn->setVisible(true);
    // A member already paid in this batch is accepted all the same; the note only warns.
    if (Member.TransactionTableID != 0)
        flashNote(WarningNoteLabel, WarningTimer, batchentry_messages::SAlreadyInBatch);
}

void TBatchEditForm::OverrideDivisionMismatchClick()
{
    // Works only while the mismatch warning is still the text on the label, so an old m_badMember
    // cannot be brought back after another note or a reset.
    if (WarningNoteLabel->Caption() != batchentry_messages::SDivisionMismatch ||
        m_badMember.MemberTableID == 0)
        return;
    {
        const QScopedValueRollback<bool> quiet(m_settingEntry, true);
        MemberSearchEdit->SetText(m_badMember.MemberId);
    }
    // Cleared before setUpMember, which may put its own warning about an existing payment on the
    // same label.
    WarningNoteLabel->SetCaption(QString());
    WarningNoteLabel->setStyleSheet(QString());
    OverrideDivisionMismatch1->setVisible(false);
    setUpMember(m_badMember);
    // Ties the override to this one member. ValidateMember and ResetQuickEntry set it back to 0,
    // so it lasts for a single line.
    m_overrideMTID = m_badMember.MemberTableID;
    DuesAmountEdit->setFocus();
}

dues::QuickEntryAmounts TBatchEditForm::lineAmounts() const
{
    // Braces evaluate from left to right, so the first field that cannot be read gets the focus
    // and is named in the error.
    return {batchEntryAmount(DuesAmountEdit, QStringLiteral("Dues")),
            batchEntryAmount(InitFeeAmountEdit, QStringLiteral("Init Fee")),
            batchEntryAmount(PermitFeeAmountEdit, QStringLiteral("Permit Fee"))};
}

void TBatchEditForm::EnterBtnClick()
{
    // Covers Enter pressed before a search as well as text changed since the last one.
    if (m_goodMTID == 0 || m_entryTag != m_goodMTID)
        if (!ValidateMember(-1))
            return;
    // A field that cannot be read throws here, before the store is touched, and the typed line
    // stays as it is.
    const dues::QuickEntryAmounts amounts = lineAmounts();
    dues::TakeAmountsAsDefaults(amounts, m_defaults);
    if (dues::NoAmountEntered(amounts)) {
        DuesAmountEdit->setFocus();
        flashNote(WarningNoteLabel, WarningTimer, batchentry_messages::SNoAmounts);
        return;
    }
    // Tests the text and not the value, so a typed 0.00 also requires an open permit charge. On
    // refusal the line is kept for correction.
    if (!PermitFeeAmountEdit->Text().trimmed().isEmpty() &&
        !m_store.HasOpenPermitCharge(m_goodMTID, Date())) {
        MessageDlg(batchentry_messages::SNoPermitCharge, mtError, mbOK);
        return;
    }

    dues::QuickEntryPayment payment;
    dues::CompletePaymentRequest &r = payment.Request;
    r.BatchTableID = m_batch.BatchTableID;
    r.MemberTableID = m_goodMTID;
    r.TransactionNumber = QStringLiteral("0");
    r.PaidToDate = m_batch.WorkPeriodEnd;
    r.PaidFromDate = m_batch.WorkPeriodBegin;
    r.ReceiptPrefix = QStringLiteral("PRD");
    r.PermitPaymentAmount = amounts.Permit;
    r.InitPaymentAmount = amounts.Init;
    r.DuesPaymentAmount = amounts.Dues;
    r.PaymentSourceCode = dues::SDuesCheckOff;
    r.PaymentTypeCode = dues::SDuesCheckOff;
    r.ReceiptNumber = 0;
    r.EffectiveDate = m_batch.PaymentReceivedDate;
    r.ActivityCode = QStringLiteral("X");
    r.DivisionCode = m_batch.DivisionCode;
    r.AdjustmentCode = QStringLiteral("P");
    r.PaymentNote = PaymentNoteEdit->Text();
    r.EmployerCode = m_batch.EmployerCode;
    r.DuesCheckOffValue = batchEntryFlagTrue;
    payment.Member = m_goodMember;
    payment.ShouldBeOnCheckoff = DuesCheckOffCheck->Checked();
    payment.UpdateEmployer =
        UpdateEmployerCheck->isVisibleTo(this) && UpdateEmployerCheck->Checked();
    payment.EmployerText = EmployerLookup->Text();
    // True only when the overridden member is the one being paid: with 501 in both it holds, with
    // 0 or another key it does not.
    payment.DivisionOverride = m_overrideMTID != 0 && m_overrideMTID == m_goodMTID;
    try {
        m_store.RecordPayment(payment);
        flashNote(LastPaymentLabel, LastPaymentTimer,
                  batchentry_messages::SLastPaymentCreated +
                      dues::MemberFullName(m_goodMember.LastNameMixed, m_goodMember.FirstNameMixed,
                                           m_goodMember.MI));
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // Nothing of the line was written; the user reads why and goes on with the next one.
        MessageDlg(e.Message(), mtError, mbOK);
    }
    // Reached after success and after a reported failure alike, so AfterPayment also runs when the
    // store refused the line.
    ResetQuickEntry();
    RefreshBatchSummary();
    if (m_options.AfterPayment)
        m_options.AfterPayment();
}

// Without a central module or a stored batch for the key, the result comes back with its initial
// values and no window opens. NewBatch, when given, takes precedence over BatchTableID.
BatchEntryResult ShowBatchEntry(int BatchTableID, const BatchEntryOptions &Options, QWidget *Owner)
{
    BatchEntryResult result;
    TDataForm *module = CentralDataForm();
    if (!module)
        return result;
    dues::BatchEntryBatch batch;
    if (Options.NewBatch) {
        batch = *Options.NewBatch;
    } else {
        const auto stored = dues::BatchEntryStore(module).Batch(BatchTableID);
        if (!stored)
            return result;
        batch = *stored;
    }
    TBatchEditForm dialog(Owner, module);
    dialog.Setup(batch, Options.NewBatch.has_value(), Options);
    // The tick and the batch are read after the window closes but while the dialog object still
    // lives, and they are filled in after Cancel too; callers tell the cases apart by Result.
    result.Result = dialog.ShowModal();
    result.DefaultTicked = dialog.DefaultCheck->Checked();
    result.Batch = dialog.Batch();
    return result;
}
