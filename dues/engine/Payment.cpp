/*
 * Runs the payment entry window, where a member's payment is kept as a draft in memory until it is
 * saved. StartNewPayment and OpenExistingPayment load member, batch and charge lines into the
 * draft, and showDraft copies it to the controls. Edits come back through the setter methods,
 * which update the draft and mark it changed. ValidatePayment reads the remaining edits, checks
 * them, saves and reopens the payment from the store. The flags m_showing, m_readOnly and
 * m_discarding decide whether a control's signal counts as a user edit. InstallPaymentForm makes
 * the window available to the member screens.
 */
#include "dues/engine/Payment.h"

#include "controls/zbvNoticeMemo.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/AdjustmentRules.h"
#include "dues/engine/PaymentHistory.h"
#include "dues/engine/SearchTrans.h"
#include "framework/Formutil.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/Member.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/FileReaders.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustYvqMAIN.h"
#include "shell/MAIN.h"
#include "shell/core/EditionMainRules.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

using namespace paymentform_messages;
using namespace dues;

namespace {

const QString PfDateFormat = QStringLiteral("MM/dd/yyyy");
const QString PfTrue = QStringLiteral("T");
// The one division whose members get the late fee button and the late fee notice; SetControls and
// RefreshNoticeMemo both compare with it.
const QString PfLateFeeDivision = QStringLiteral("1");
/// The dues amount's caption, as refusals name it.
const QString PfDuesCaption = QStringLiteral("Dues");

QString pfMoneyText(Currency value)
{
    // This text is also put into the dues amount edit, from which readEdits reads it back, so it
    // has to stay in a form that ReadFileAmount accepts.
    return value.toString(2);
}

QString pfDateText(TDateTime value)
{
    // An unset date becomes empty text, and pfParseDate turns empty text back into an unset date,
    // so a blank edit survives the round trip.
    return DateIsEmpty(value) ? QString() : value.toDate().toString(PfDateFormat);
}

TDateTime pfParseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return TDateTime();
    // The two-digit pattern is tried first, then the one without leading zeros, so "3/5/2024" is
    // read as 5 March. "13/5/2024" fits neither, as there is no month 13, and raises. The result
    // carries no time of day, which is why later comparisons use toDate().
    QDate date = QDate::fromString(trimmed, PfDateFormat);
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("M/d/yyyy"));
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(trimmed));
    return TDateTime::fromDate(date);
}

TLiteQuery *pfQuery(QObject *owner, const char *name, const QString &sql)
{
    // The query is returned closed; callers bind its parameters before they open it.
    auto *query = new TLiteQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetDatabaseName(MainConnectionDatabaseName);
    query->SQL().SetText(sql);
    return query;
}

} // namespace

namespace dues {

/// The other-charges grid: the lines that are not dues and that the grid lists.
class PaymentLinesModel : public QAbstractTableModel
{
public:
    PaymentLinesModel(TPaymentForm *form, QObject *parent)
        : QAbstractTableModel(parent), m_form(form)
    {
    }

    void reset(std::vector<PaymentLine> *lines, bool showAll)
    {
        // The rows are indexes into the form's vector, not copies. With lines dues, A and B, where
        // A is not listed, m_rows holds only 2 and grid row 0 shows B. The model therefore has to
        // be reset whenever lines are added, replaced or filtered differently.
        beginResetModel();
        m_lines = lines;
        m_rows.clear();
        if (lines)
            for (size_t i = 0; i < lines->size(); ++i)
                if (!(*lines)[i].IsDues() && LineListed((*lines)[i], showAll))
                    m_rows.push_back(i);
        endResetModel();
    }
    int rowOf(const QString &code) const
    {
        for (size_t r = 0; r < m_rows.size(); ++r)
            if ((*m_lines)[m_rows[r]].ChargeCode == code)
                return int(r);
        // A code can be in the draft and still give -1, because LineListed may have left its line
        // out of the grid.
        return -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // The titles are indexed by section, so their number and order have to match columnCount
        // and the cases in data().
        static const char *const titles[] = {"Code", "Description", "Amount", "Balance Due"};
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const PaymentLine &l = (*m_lines)[m_rows[size_t(index.row())]];
        switch (index.column()) {
        case 0:
            return l.ChargeCode;
        case 1:
            return l.Description;
        case 2:
            return pfMoneyText(l.ChargeAmount);
        default:
            // A late fee owed is a charge with its balance like any other (negative: owed).
            return pfMoneyText(l.CalcBalanceOwed());
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Only the amount column can be edited, and the form is asked each time, so a payment that
        // becomes read-only needs no change in the model.
        if (index.column() == 2 && !m_form->ReadOnly())
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 2)
            return false;
        // The code is copied before the edit because SetLineAmount ends in showDraft, which resets
        // this model and rebuilds m_rows while setData is still running. A line reference or row
        // number held across that call could then mean another line.
        const QString code = (*m_lines)[m_rows[size_t(index.row())]].ChargeCode;
        Currency amount;
        if (!m_form->readTypedAmount(code, value.toString(), amount))
            return false;
        // RunGuarded's result is handed back to the view. No dataChanged is needed, since the
        // reset made by showDraft already makes the view read the amounts again.
        return RunGuarded(m_form, [&] { m_form->SetLineAmount(code, amount); });
    }

private:
    TPaymentForm *m_form;
    // Points into the form's draft, so amounts changed by the form are seen here without copying.
    // With a null pointer m_rows is empty, and no cell is then read through it.
    std::vector<PaymentLine> *m_lines = nullptr;
    std::vector<size_t> m_rows;
};

} // namespace dues

// ---------------------------------------------------------------------------------------------
// Creation

TPaymentForm::TPaymentForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Payment"));
    SetFormStyle(fsMDIChild);
    SetPosition(poMainFormCenter);
    // Only controls and closed queries are made here. The store, the payment types and the text
    // widths follow in FormCreate, so no payment can be started or opened before that has run.
    buildControls();
}

TPaymentForm::~TPaymentForm()
{
    // The global pointer is cleared only if it still refers to this window; otherwise closing an
    // old window would make the program lose sight of a newer one.
    if (PaymentForm == this)
        PaymentForm = nullptr;
}

void TPaymentForm::buildControls()
{
    // Qt's default tab order follows the order in which the children are created, so moving a
    // creation line below also changes the way Tab walks through the form.
    auto label = [this](const char *name, const QString &caption = QString()) {
        auto *l = new TLabel(this);
        l->setObjectName(QLatin1String(name));
        l->SetCaption(caption);
        return l;
    };
    auto edit = [this](const char *name, bool readOnly = false) {
        auto *e = new TEdit(this);
        e->setObjectName(QLatin1String(name));
        e->SetReadOnly(readOnly);
        return e;
    };
    auto button = [this](const char *name, const QString &caption,
                         void (TPaymentForm::*handler)(TObject *)) {
        auto *b = new TButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        // The handler may be null: the Late Fee and Permit buttons call methods without a sender
        // and get their OnClick separately.
        if (handler)
            b->OnClick = [this, handler](TObject *sender) { (this->*handler)(sender); };
        return b;
    };

    MemberNameLabel = label("MemberNameLabel");
    QFont bold = MemberNameLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    MemberNameLabel->setFont(bold);
    StatusLabel = label("StatusLabel");
    MemberTypeLabel = label("MemberTypeLabel");
    DivisionLabel = label("DivisionLabel");
    BatchCodeLabel = label("BatchCodeLabel");
    LYBalanceLabel = label("LYBalanceLabel");
    YTDOwedLabel = label("YTDOwedLabel");
    LastPaymentLabel = label("LastPaymentLabel");
    NoticeMemo = new TzbvNoticeMemo(this);
    NoticeMemo->setObjectName(QStringLiteral("NoticeMemo"));
    NoticeMemo->SetReadOnly(true);
    NoticeMemo->setMaximumHeight(60);
    NoticeMemo->SetDatabaseName(MainConnectionDatabaseName);
    NoticeMemo->SetNoticeGroup(QStringLiteral("M"));

    DuesAmountEdit = edit("DuesAmountEdit");
    DuesPaidFromEdit = edit("DuesPaidFromEdit");
    DuesPaidThruEdit = edit("DuesPaidThruEdit");
    DuesBalanceEdit = edit("DuesBalanceEdit", true);
    PaymentTypeLookup = new TComboBox(this);
    PaymentTypeLookup->setObjectName(QStringLiteral("PaymentTypeLookup"));
    CheckNumberEdit = edit("CheckNumberEdit");
    PaymentNoteEdit = edit("PaymentNoteEdit");
    TotalPaidEdit = edit("TotalPaidEdit", true);
    DateEdit = edit("DateEdit");
    TransNumberEdit = edit("TransNumberEdit", true);

    OtherChargesGrid = new QTableView(this);
    OtherChargesGrid->setObjectName(QStringLiteral("OtherChargesGrid"));
    m_linesModel = new PaymentLinesModel(this, this);
    OtherChargesGrid->setModel(m_linesModel);
    OtherChargesGrid->horizontalHeader()->setStretchLastSection(true);
    OtherChargesGrid->verticalHeader()->hide();
    OtherChargesGrid->setMinimumHeight(110);

    NewBtn = button("NewBtn", QStringLiteral("&New"), &TPaymentForm::NewBtnClick);
    DeleteBtn = button("DeleteBtn", QStringLiteral("Delete"), &TPaymentForm::DeleteBtnClick);
    FindBtn = button("FindBtn", QStringLiteral("&Find"), &TPaymentForm::FindBtnClick);
    ReceiptBtn = button("ReceiptBtn", QStringLiteral("R&eceipt"), &TPaymentForm::ReceiptBtnClick);
    EReceiptBtn =
        button("EReceiptBtn", QStringLiteral("E-Re&ceipt"), &TPaymentForm::EReceiptBtnClick);
    MemberBtn = button("MemberBtn", QStringLiteral("Mem&ber"), &TPaymentForm::MemberBtnClick);
    SaveBtn = button("SaveBtn", QStringLiteral("&Save"), &TPaymentForm::SaveBtnClick);
    CancelBtn = button("CancelBtn", QStringLiteral("Cancel"), &TPaymentForm::CancelBtnClick);
    HistoryBtn = button("HistoryBtn", QStringLiteral("History"), &TPaymentForm::HistoryBtnClick);
    LateFeeBtn = button("LateFeeBtn", QStringLiteral("Late Fee"), nullptr);
    LateFeeBtn->OnClick = [this](TObject *) { AddLateFee(); };
    LabelBtn = button("LabelBtn", QStringLiteral("Label"), &TPaymentForm::LabelBtnClick);
    PermitBtn = button("PermitBtn", QStringLiteral("Permit"), nullptr);
    PermitBtn->OnClick = [this](TObject *) { AddPermit(); };
    PermitBtn->setVisible(false);

    ShowAllChargeBalances1 = new QAction(QStringLiteral("Show All Charge Balances"), this);
    ShowAllChargeBalances1->setObjectName(QStringLiteral("ShowAllChargeBalances1"));
    ShowAllChargeBalances1->setCheckable(true);
    // The switch only filters the grid again; the draft and its total stay as they are.
    connect(ShowAllChargeBalances1, &QAction::toggled, this, [this] { showLines(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(ShowAllChargeBalances1);

    BatchBDS = pfQuery(this, "BatchBDS", paymentform_sql::SBatch);
    MemberBDS = pfQuery(this, "MemberBDS", paymentform_sql::SMember);
    NoteBDS = pfQuery(this, "NoteBDS", paymentform_sql::SNote);
    // The notice memo reads through these two queries, which stay closed until RefreshNoticeMemo
    // binds a member to them.
    NoticeMemo->SetDataset(MemberBDS);
    NoticeMemo->SetNotesDataset(NoteBDS);

    // Layout: header, dues line, other charges, payment, buttons.
    auto *outer = new QVBoxLayout;
    auto *header = new QGridLayout;
    header->addWidget(MemberNameLabel, 0, 0, 1, 4);
    header->addWidget(StatusLabel, 1, 0);
    header->addWidget(MemberTypeLabel, 1, 1);
    header->addWidget(DivisionLabel, 1, 2);
    header->addWidget(BatchCodeLabel, 1, 3);
    header->addWidget(LYBalanceLabel, 2, 0, 1, 2);
    header->addWidget(YTDOwedLabel, 2, 2, 1, 2);
    outer->addLayout(header);
    outer->addWidget(NoticeMemo);

    auto *sheet = new QGridLayout;
    int row = 0;
    auto caption = [this](const QString &text) { return new QLabel(text, this); };
    sheet->addWidget(caption(QStringLiteral("Dues")), row, 0);
    sheet->addWidget(DuesAmountEdit, row, 1);
    sheet->addWidget(caption(QStringLiteral("From")), row, 2);
    sheet->addWidget(DuesPaidFromEdit, row, 3);
    sheet->addWidget(caption(QStringLiteral("To")), row, 4);
    sheet->addWidget(DuesPaidThruEdit, row, 5);
    sheet->addWidget(caption(QStringLiteral("Balance")), row, 6);
    sheet->addWidget(DuesBalanceEdit, row, 7);
    ++row;
    sheet->addWidget(OtherChargesGrid, row, 0, 1, 8);
    ++row;
    sheet->addWidget(caption(QStringLiteral("Payment Type")), row, 0);
    sheet->addWidget(PaymentTypeLookup, row, 1);
    QLabel *checkCaption = caption(QStringLiteral("Chec&k #"));
    checkCaption->setBuddy(CheckNumberEdit);
    sheet->addWidget(checkCaption, row, 2);
    sheet->addWidget(CheckNumberEdit, row, 3);
    sheet->addWidget(caption(QStringLiteral("Total Paid")), row, 4);
    sheet->addWidget(TotalPaidEdit, row, 5);
    ++row;
    sheet->addWidget(caption(QStringLiteral("Payment Note")), row, 0);
    sheet->addWidget(PaymentNoteEdit, row, 1, 1, 3);
    sheet->addWidget(caption(QStringLiteral("Date")), row, 4);
    sheet->addWidget(DateEdit, row, 5);
    sheet->addWidget(caption(QStringLiteral("Trans #")), row, 6);
    sheet->addWidget(TransNumberEdit, row, 7);
    ++row;
    sheet->addWidget(LastPaymentLabel, row, 0, 1, 8);
    outer->addLayout(sheet);
    // Extra height goes below the sheet, not between the header's lines.
    outer->addStretch(1);

    auto *buttons = new QHBoxLayout;
    for (TButton *b : {NewBtn, DeleteBtn, FindBtn, ReceiptBtn, EReceiptBtn, MemberBtn, SaveBtn,
                       CancelBtn, HistoryBtn, LateFeeBtn, LabelBtn, PermitBtn})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    setLayout(outer);
    resize(860, 460);

    // Edits post their value when the user leaves them, as a data-aware edit would. Leaving
    // for Cancel posts nothing: what was typed is dropped, so there is nothing to refuse.
    const auto posting = [this] {
        // An edit posts only when a user leaves it on an editable draft. m_showing covers text set
        // by showDraft, and m_discarding covers the reload made by Cancel. Qt has already moved
        // the focus when the edit being left emits editingFinished, so the focus widget is the one
        // the user went to.
        return !m_showing && !m_discarding && m_draft && !m_readOnly &&
               QApplication::focusWidget() != CancelBtn;
    };
    connect(DuesAmountEdit, &QLineEdit::editingFinished, this, [this, posting] {
        Currency amount;
        if (posting() && readTypedAmount(SDuesCode, DuesAmountEdit->Text(), amount))
            RunGuarded(this, [this, amount] { SetDuesAmount(amount); });
    });
    const auto datesEdited = [this, posting] {
        if (posting())
            RunGuarded(this, [this] {
                SetDuesDates(pfParseDate(DuesPaidFromEdit->Text()),
                             pfParseDate(DuesPaidThruEdit->Text()));
            });
    };
    connect(DuesPaidFromEdit, &QLineEdit::editingFinished, this, datesEdited);
    connect(DuesPaidThruEdit, &QLineEdit::editingFinished, this, datesEdited);
    connect(PaymentTypeLookup, &QComboBox::currentIndexChanged, this, [this] {
        // The combo box also emits this signal when it is filled or set from code; without the
        // m_showing test, merely showing a payment would mark it as changed.
        if (!m_showing && m_draft && !m_readOnly)
            SetPaymentType(PaymentTypeLookup->currentData().toString());
    });
    const auto textEntered = [this](QString dues::PaymentDraft::*field, const QString &text) {
        if (m_showing || !m_draft || m_readOnly)
            return;
        // The draft follows each keystroke, but the edit is not shown again. showDraft would write
        // the trimmed text back while the user types, so the blank after "paid" in "paid late"
        // would vanish before the next word.
        m_draft.value().*field = text.trimmed();
        m_changed = true;
    };
    connect(CheckNumberEdit, &QLineEdit::textChanged, this,
            [textEntered](const QString &text) { textEntered(&PaymentDraft::CheckNumber, text); });
    connect(PaymentNoteEdit, &QLineEdit::textChanged, this,
            [textEntered](const QString &text) { textEntered(&PaymentDraft::PaymentNote, text); });
    connect(DateEdit, &QLineEdit::textEdited, this, [this] {
        // Typing only marks the payment as changed. A half-typed date cannot be parsed, so
        // readEdits reads it when the payment is to be saved.
        if (!m_showing && m_draft && !m_readOnly)
            m_changed = true;
    });
    for (QWidget *w :
         std::initializer_list<QWidget *>{DuesAmountEdit, DuesPaidThruEdit, OtherChargesGrid})
        w->installEventFilter(this);
}

bool TPaymentForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *amount = qobject_cast<QWidget *>(watched);
    const bool isAmount = watched == DuesAmountEdit || watched == OtherChargesGrid;
    if (isAmount && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The amount being typed stands out.
        QPalette palette = amount->palette();
        palette.setColor(QPalette::Base, event->type() == QEvent::FocusIn
                                             ? QColor(Qt::yellow)
                                             : QApplication::palette(amount).color(QPalette::Base));
        amount->setPalette(palette);
        // Coming into the grid lands on the amount column, the only one that can be edited, so the
        // user can type or press Space at once.
        if (watched == OtherChargesGrid && event->type() == QEvent::FocusIn &&
            m_linesModel->rowCount() > 0) {
            // With no current cell the row is -1, which max turns into the first row.
            const int row = std::max(0, OtherChargesGrid->currentIndex().row());
            OtherChargesGrid->setCurrentIndex(m_linesModel->index(row, 2));
        }
    }
    if (event->type() != QEvent::KeyPress)
        return TForm::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Space pays the whole balance of the dues or of the current grid row. The key is consumed
    // even when there is no current row, so no blank gets into the amount and the grid does not
    // treat it as a selection key.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && isAmount) {
        QString code = SDuesCode;
        if (watched == OtherChargesGrid) {
            const QModelIndex current = OtherChargesGrid->currentIndex();
            code = current.isValid()
                       ? m_linesModel->data(m_linesModel->index(current.row(), 0), Qt::EditRole)
                             .toString()
                       : QString();
        }
        if (!code.isEmpty())
            RunGuarded(this, [this, &code] { PayWholeBalance(code); });
        return true;
    }
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
        // Inside a table view Tab would go from cell to cell; here it leaves the grid for the
        // payment type.
        if (watched == OtherChargesGrid) {
            PaymentTypeLookup->setFocus(Qt::TabFocusReason);
            return true;
        }
        // The grid is hidden when it has no rows. Tab then takes its normal way, since focus
        // cannot go to a hidden widget.
        if (watched == DuesPaidThruEdit && OtherChargesGrid->isVisibleTo(this)) {
            OtherChargesGrid->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TPaymentForm::FormShow()
{
    TForm::FormShow();
    // A child window is placed by the frame's cascade; this one opens in the middle of it.
    QMdiSubWindow *sub = SubWindow();
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    const QSize room = area->viewport()->size();
    // An area 1000 wide and a window 860 wide give a left edge of 70. In an area 800 wide the sum
    // gives -30, and max keeps the window at 0, so its corner and title bar stay in view.
    sub->move(std::max(0, (room.width() - sub->width()) / 2),
              std::max(0, (room.height() - sub->height()) / 2));
}

void TPaymentForm::FormCreate()
{
    TForm::FormCreate();
    m_store = std::make_unique<PaymentStore>(CentralDataForm());
    // Work starts in the batch last used; GetOpenBatch still checks or replaces it before a new
    // payment is made.
    CurrentBatchID = LastBatchID;
    CloseAfterCompletion = false;
    ShowAllChargeBalances1->setChecked(false);
    // Without the data module the type list stays empty and the text widths keep their defaults.
    if (TDataForm *module = CentralDataForm()) {
        m_paymentTypes = m_store->PaymentTypes();
        // Typing stops at the columns' width.
        const auto [checkNumber, note] = m_store->PaymentTextWidths();
        CheckNumberEdit->SetMaxLength(checkNumber);
        PaymentNoteEdit->SetMaxLength(note);
        const bool offshore = module->OffshoreUser();
        PaymentTypeLookup->SetReadOnly(offshore);
        ShowAllChargeBalances1->setVisible(!offshore);
    }
    // Clearing and filling the list moves its current index, so the change signal has to be
    // ignored meanwhile.
    m_showing = true;
    PaymentTypeLookup->clear();
    // The blank entry has to stay first: showDraft selects index 0 for a payment without a type or
    // with a code that is not in the list.
    PaymentTypeLookup->addItem(QString(), QString());
    for (const PaymentTypeRow &t : m_paymentTypes)
        PaymentTypeLookup->addItem(t.Code + QStringLiteral(" - ") + t.Description, t.Code);
    m_showing = false;
    // The form starts locked, as there is no draft to edit yet.
    SetControls(true);
}

void TPaymentForm::FormCloseQuery(bool &CanClose)
{
    try {
        // Closing the window saves the payment. If the save is refused or fails, the window stays
        // open with the entries still in it, and the exception goes on to the caller.
        ValidatePayment();
    } catch (...) {
        CanClose = false;
        throw;
    }
}

void TPaymentForm::FormClose(TCloseAction &Action)
{
    BatchBDS->Close();
    Action = caFree;
}

// ---------------------------------------------------------------------------------------------
// Starting and opening

void TPaymentForm::StartNewPayment(int mtid, int TargetBatchID)
{
    // The payment on screen is saved before its draft is replaced. If that is refused, Abort
    // leaves this method and the old payment stays. During Cancel the call returns at once,
    // because m_discarding is set.
    ValidatePayment();
    ShowAllChargeBalances1->setChecked(false);
    TDataForm *module = CentralDataForm();
    // Offshore users are not asked: for them a closed or missing target batch is replaced by the
    // last batch without a question.
    if (!GetOpenBatch(TargetBatchID, !(module && module->OffshoreUser()))) {
        // The user declined another batch. A window opened for just this payment has no more use
        // and closes, and Abort stops the caller too; otherwise the payment shown before remains.
        if (CloseAfterCompletion) {
            close();
            Abort();
        }
        return;
    }
    // The old draft goes before the new member is loaded, so it can never be shown or saved under
    // another member's name.
    m_draft.reset();
    loadMember(mtid);
    // The controls are set after loadMember because the late fee button depends on the member's
    // division. The two checks below lock the form again before they raise, so a refused member
    // leaves no editable payment.
    SetControls(false);
    if (!MemberMayPay(m_member->StatusCode)) {
        LockDownForm();
        throw Exception(SInactiveMember);
    }
    if (!ValidBatchForPayment()) {
        LockDownForm();
        throw Exception(SDivisionMismatch);
    }
    PaymentDraft draft;
    draft.MemberTableID = mtid;
    draft.DivisionCode = m_member->DivisionCode;
    draft.TransactionDate = draft.EffectiveDate = Now();
    draft.UserCode = module ? module->CurrentUserID() : QString();
    draft.BatchTableID = CurrentBatchID;
    // In a check-off batch the payment is marked as dues check-off. showDraft then locks the
    // payment type, and the amount setters fill it in.
    draft.DuesCheckOff =
        m_batch && m_batch->BatchTypeCode == SCheckOffBatchType ? PfTrue : QStringLiteral("F");
    draft.TransactionNumber = m_store->NextTransactionNumber();
    m_draft = std::move(draft);
    // There is no saved transaction yet, so FakeTableID here and -1 below take the place of the id
    // that OpenExistingPayment passes.
    loadLines(FakeTableID);
    m_lastPayment = m_store->LastPayment(mtid, -1);
    // A new payment nobody has typed into counts as unchanged, so closing the window or going to
    // another payment does not save an empty one.
    m_changed = false;
    RefreshNoticeMemo();
    showDraft();
    DuesAmountEdit->setFocus();
}

void TPaymentForm::OpenExistingPayment(int ttid)
{
    ValidatePayment();
    // The transaction is read into a local first; m_draft is replaced only after its member has
    // been found.
    std::optional<PaymentDraft> draft = m_store->Transaction(ttid);
    if (!draft) {
        LockDownForm();
        throw Exception(SNoTransaction);
    }
    loadMember(draft->MemberTableID);
    // A missing batch is treated like a reconciled one further down: the payment is shown but
    // cannot be edited.
    m_batch = m_store->Batch(draft->BatchTableID);
    if (m_batch) {
        CurrentBatchID = m_batch->BatchTableID;
        // The batch query follows the payment's own batch, since Find searches within the batch
        // open in it.
        BatchBDS->Close();
        BatchBDS->ParamByName(QStringLiteral("THIS_BATCH_ID")).SetAsInteger(CurrentBatchID);
        BatchBDS->Open();
    }
    m_draft = std::move(draft);
    // The lines need the draft in place, because loadLines takes the member from it and stores the
    // result in it.
    loadLines(ttid);
    m_lastPayment = m_store->LastPayment(m_draft->MemberTableID, ttid);
    m_changed = false;
    // A payment of a closed batch is part of posted totals: it is only shown; changes go
    // through a void and a new payment.
    SetControls(!m_batch || m_batch->Reconciled);
    RefreshNoticeMemo();
    showDraft();
    DuesAmountEdit->setFocus();
}

bool TPaymentForm::GetOpenBatch(int TargetBatchID, bool Prompt)
{
    // The batch record and the batch query have to change together: the checks use the first, and
    // Find and the Active test use the second.
    const auto loadBatch = [this] {
        m_batch = m_store->Batch(CurrentBatchID);
        BatchBDS->Close();
        BatchBDS->ParamByName(QStringLiteral("THIS_BATCH_ID")).SetAsInteger(CurrentBatchID);
        BatchBDS->Open();
    };
    // A target of 0 means the caller has no batch in mind. An open target is taken without a
    // question; in the other cases the last batch is proposed.
    if (TargetBatchID != 0 && BatchIsOpen(TargetBatchID)) {
        // The target is the batch the caller works in; new payments go there.
        CurrentBatchID = TargetBatchID;
        loadBatch();
        return true;
    }
    // With Prompt false the message is skipped and the last batch is taken at once. The method
    // returns false only when the user says no; having no batch at all raises instead.
    if (!Prompt || MessageDlg(SLastBatchClosed, mtWarning, mbYesNo) == mrYes) {
        TDataForm *module = CentralDataForm();
        CurrentBatchID = module ? module->GetLastBatchID() : 0;
        if (CurrentBatchID == 0)
            throw Exception(SNewBatchProblem);
        loadBatch();
        return true;
    }
    return false;
}

bool TPaymentForm::BatchIsOpen(int ThisBatchID)
{
    return m_store->BatchIsOpen(ThisBatchID);
}

bool TPaymentForm::ValidBatchForPayment() const
{
    // The dues:: prefix is needed, because inside the class the plain name means this method and
    // not the free function with the rule. A missing batch or member counts as not valid.
    return m_batch && m_member &&
           dues::ValidBatchForPayment(m_batch->BatchTypeCode, m_batch->DivisionCode,
                                      m_member->DivisionCode);
}

void TPaymentForm::loadMember(int mtid)
{
    m_member = m_store->Member(mtid);
    // An unknown member raises instead of returning a result, so callers can use m_member
    // afterwards without a test. The form is locked first, which also empties the controls.
    if (!m_member) {
        LockDownForm();
        throw Exception(SNoMemberPayment);
    }
}

void TPaymentForm::loadLines(int ptid)
{
    // This replaces the whole vector, so line pointers and grid rows from before no longer hold
    // until showLines resets the model.
    m_draft->Lines = m_store->ChargesToPay(m_draft->MemberTableID, ptid);
    ProposePermitDates(m_draft->Lines, Date().toDate());
}

// ---------------------------------------------------------------------------------------------
// Showing

void TPaymentForm::showDraft()
{
    // While this is set, the signals caused by filling the controls are not taken for edits. The
    // earlier value is put back on leaving, also after an exception, so a call made while the flag
    // was already set does not clear it.
    const QScopedValueRollback showing(m_showing, true);
    const PaymentMember *m = m_member ? &*m_member : nullptr;
    MemberNameLabel->SetCaption(m ? m->FullName() : QString());
    StatusLabel->SetCaption(m ? QStringLiteral("Status: ") + m->StatusDescription : QString());
    MemberTypeLabel->SetCaption(m ? QStringLiteral("Type: ") + m->TypeDescription : QString());
    DivisionLabel->SetCaption(m ? QStringLiteral("Division: ") + m->DivisionDescription
                                : QString());
    BatchCodeLabel->SetCaption(m_batch && m_draft ? QStringLiteral("Batch: ") + m_batch->BatchCode
                                                  : QString());
    // The figures are asked from the store at each showing and not kept in the form, so each
    // amount edit that ends in showDraft asks for them again.
    const auto [lyBalance, ytdOwed] =
        m ? m_store->DuesStatus(m->MemberTableID) : std::pair<Currency, Currency>{};
    // With the sign and format the member record and the payment history show them.
    LYBalanceLabel->SetCaption(m ? QStringLiteral("LY Dues Balance: ") +
                                       FormatCurr(QStringLiteral("$0.00"), lyBalance)
                                 : QString());
    YTDOwedLabel->SetCaption(m ? QStringLiteral("YTD Dues Owed: ") +
                                     FormatCurr(QStringLiteral("$0.00"), ytdOwed)
                               : QString());
    if (m_lastPayment.Found && m_draft)
        LastPaymentLabel->SetCaption(
            QStringLiteral("Last Dues Payment: %1   Amount: %2   Paid To: %3")
                .arg(pfDateText(m_lastPayment.EffectiveDate), pfMoneyText(m_lastPayment.Amount),
                     pfDateText(m_lastPayment.PaidThru)));
    else
        LastPaymentLabel->SetCaption(QString());

    const PaymentDraft *d = m_draft ? &*m_draft : nullptr;
    // A payment may have no dues line; its edits are then blank, which readEdits compares with an
    // amount of zero.
    const PaymentLine *dues = d ? line(SDuesCode) : nullptr;
    DuesAmountEdit->SetText(dues ? pfMoneyText(dues->ChargeAmount) : QString());
    DuesPaidFromEdit->SetText(dues ? pfDateText(dues->PaidFrom) : QString());
    DuesPaidThruEdit->SetText(dues ? pfDateText(dues->PaidThru) : QString());
    DuesBalanceEdit->SetText(dues ? pfMoneyText(dues->CalcBalanceOwed()) : QString());
    QPalette palette = DuesBalanceEdit->palette();
    if (dues && dues->ChargeBalance < Currency())
        palette.setColor(QPalette::Base, QColor(0xFF, 0x80, 0x00));
    else if (dues && dues->ChargeBalance > Currency())
        palette.setColor(QPalette::Base, Qt::green);
    DuesBalanceEdit->setPalette(palette);

    // findData returns -1 for a code that is not in the list, and max turns that into the blank
    // entry. The change signal is ignored here, so the draft keeps its code although the box looks
    // empty.
    PaymentTypeLookup->setCurrentIndex(
        d ? std::max(0, PaymentTypeLookup->findData(d->PaymentTypeCode)) : 0);
    // This narrows what SetControls allowed, as a check-off payment may not change its type.
    // showDraft therefore has to run after SetControls, or the box would be enabled again.
    PaymentTypeLookup->setEnabled(!m_readOnly && d && d->DuesCheckOff != PfTrue);
    CheckNumberEdit->SetText(d ? d->CheckNumber : QString());
    PaymentNoteEdit->SetText(d ? d->PaymentNote : QString());
    TotalPaidEdit->SetText(d ? pfMoneyText(d->PaymentAmount) : QString());
    DateEdit->SetText(d ? pfDateText(d->EffectiveDate) : QString());
    TransNumberEdit->SetText(d ? d->TransactionNumber : QString());
    LabelBtn->setEnabled(m != nullptr);
    showLines();
}

void TPaymentForm::showLines()
{
    m_linesModel->reset(m_draft ? &m_draft->Lines : nullptr, ShowAllChargeBalances1->isChecked());
    // An empty grid is hidden altogether, which also takes it out of the Tab order.
    OtherChargesGrid->setVisible(m_linesModel->rowCount() > 0);
}

PaymentLine *TPaymentForm::line(const QString &code)
{
    if (!m_draft)
        return nullptr;
    // The pointer refers into the draft's vector. Adding a line may move the vector's contents, so
    // callers look the line up again after EnsureChargeLine.
    for (PaymentLine &l : m_draft->Lines)
        if (l.ChargeCode == code)
            return &l;
    return nullptr;
}

const PaymentTypeRow *TPaymentForm::paymentType(const QString &code) const
{
    for (const PaymentTypeRow &t : m_paymentTypes)
        if (t.Code == code)
            return &t;
    return nullptr;
}

void TPaymentForm::RefreshNoticeMemo()
{
    if (!m_member)
        return;
    const int mtid = m_member->MemberTableID;
    // The id is compared before LastNoticeMTID is updated near the end; updating it earlier would
    // make each new member look as if their notices had been seen already.
    const bool sameMember = mtid == LastNoticeMTID;
    for (TLiteQuery *query : {MemberBDS, NoteBDS}) {
        query->Close();
        query->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(mtid);
        query->Open();
    }
    // Notices added for the previous member must not carry over to the next one.
    if (!sameMember) {
        NoticeMemo->Clear();
        NoticeMemo->SetAdditionalMemoNotices({});
        NoticeMemo->SetAdditionalPopupNotices({});
    }
    // The late fee is asked again each time: a fee paid by the last save must not stay on
    // screen, and the same member's fee must not show twice.
    const auto notLateFee = [](QStringList lines) {
        lines.removeIf([](const QString &l) { return l.startsWith(SOwesLateFee); });
        return lines;
    };
    QStringList memo = notLateFee(NoticeMemo->AdditionalMemoNotices());
    QStringList popup = notLateFee(NoticeMemo->AdditionalPopupNotices());
    // The draft's own check-off mark goes before the member's, since a payment in a check-off
    // batch is check-off whatever the member record says.
    const QString checkOff = m_draft ? m_draft->DuesCheckOff : m_member->DuesCheckOff;
    TDataForm *module = CentralDataForm();
    if (module && m_member->StatusCode == QLatin1String("A") &&
        m_member->DivisionCode == PfLateFeeDivision && checkOff != PfTrue) {
        const Currency fee =
            module->GetLateFeeOwed(mtid, m_member->DivisionCode, checkOff, m_member->StatusCode);
        if (fee > Decimal::fromRaw(10)) {
            const QString notice = SOwesLateFee + u'$' + pfMoneyText(fee);
            memo << notice;
            popup << notice;
        }
    }
    NoticeMemo->SetAdditionalMemoNotices(memo);
    NoticeMemo->SetAdditionalPopupNotices(popup);
    // The window reopens the payment after every save: the member's pop-up was seen already.
    const bool noticePopups = NoticeMemo->PreventAllNoticePopups();
    const bool notePopups = NoticeMemo->PreventAllNotePopups();
    // Pop-ups are held back by both flags and by emptying the list during the refresh; the memo
    // itself still gets the full text.
    if (sameMember) {
        NoticeMemo->SetPreventAllNoticePopups(true);
        NoticeMemo->SetPreventAllNotePopups(true);
        NoticeMemo->SetAdditionalPopupNotices({});
    }
    // The flags and the pop-up list are put back when the method ends, also if the refresh raises.
    // Otherwise the pop-ups would stay switched off for the next member.
    const th::ScopeGuard restore([&] {
        NoticeMemo->SetPreventAllNoticePopups(noticePopups);
        NoticeMemo->SetPreventAllNotePopups(notePopups);
        NoticeMemo->SetAdditionalPopupNotices(popup);
    });
    LastNoticeMTID = mtid;
    if (NoticeMemo->Active())
        NoticeMemo->Refresh();
    else
        NoticeMemo->SetActive(true);
}

// ---------------------------------------------------------------------------------------------
// Edits

void TPaymentForm::SetDuesAmount(Currency Amount)
{
    if (!m_draft)
        return;
    PaymentLine *dues = line(SDuesCode);
    // The first amount typed creates the dues line, which is then looked up again to get a pointer
    // to it.
    if (!dues) {
        EnsureChargeLine(m_draft->Lines, SDuesCode, QStringLiteral("Dues"),
                         m_member ? m_member->DivisionCode : QString());
        dues = line(SDuesCode);
    }
    dues->ChargeAmount = Amount;
    // The paid dates follow the amount. The present dates, the last paid-to date and the member's
    // dues go in as input, and the proposal replaces both dates on the line, so a new amount can
    // change dates set before.
    PaidDatesInput input;
    input.PayAmount = Amount;
    input.PaymentTypeCode = m_draft->PaymentTypeCode;
    input.PaidFrom = dues->PaidFrom;
    input.PaidThru = dues->PaidThru;
    input.LastPaidThru = m_lastPayment.Found ? m_lastPayment.PaidThru : TDateTime();
    input.Today = Date().toDate();
    input.DuesAmount = m_member ? m_member->DuesAmount : Currency();
    input.DivisionCode = m_member ? m_member->DivisionCode : QString();
    const PaidDates dates = ProposePaidDates(input);
    dues->PaidFrom = dates.PaidFrom;
    dues->PaidThru = dates.PaidThru;
    m_changed = true;
    // The total is summed again over all lines instead of being adjusted by the difference, so it
    // cannot drift away from them.
    m_draft->PaymentAmount = PaymentTotal(m_draft->Lines);
    // In a check-off payment the user cannot choose the type, so it is filled in as soon as an
    // amount is entered.
    if (m_draft->DuesCheckOff == PfTrue)
        m_draft->PaymentTypeCode = SDuesCheckOff;
    showDraft();
}

void TPaymentForm::SetLineAmount(const QString &ChargeCode, Currency Amount)
{
    // Dues go their own way because their paid dates have to be proposed anew with the amount;
    // other charges have no such step.
    if (ChargeCode == SDuesCode) {
        SetDuesAmount(Amount);
        return;
    }
    PaymentLine *l = line(ChargeCode);
    if (!l)
        return;
    l->ChargeAmount = Amount;
    m_changed = true;
    m_draft->PaymentAmount = PaymentTotal(m_draft->Lines);
    if (m_draft->DuesCheckOff == PfTrue)
        m_draft->PaymentTypeCode = SDuesCheckOff;
    showDraft();
}

void TPaymentForm::PayWholeBalance(const QString &ChargeCode)
{
    if (!m_draft || m_readOnly)
        return;
    // Without a dues line there is no balance to pay, so one is created with an amount of zero
    // first.
    if (ChargeCode == SDuesCode && !line(SDuesCode))
        SetDuesAmount(Currency());
    // A negative balance is money owed. If this payment already held 20 for the charge and the
    // balance is -30, the new amount is 20 - (-30) = 50. A credit of 5 in the same case gives 20 -
    // 5 = 15.
    const PaymentLine *l = line(ChargeCode);
    if (!l)
        return;
    // What was already paid on this payment counts: the line's balance is after it.
    SetLineAmount(ChargeCode, l->OriginalAmount - l->ChargeBalance);
}

void TPaymentForm::SetDuesDates(TDateTime PaidFrom, TDateTime PaidThru)
{
    PaymentLine *dues = line(SDuesCode);
    if (!dues)
        return;
    // Leaving an edit without a change must not mark the payment as changed. Whether a date is set
    // is compared separately from its value, and only the day counts, because dates parsed from
    // the edits have no time.
    if (DateIsEmpty(PaidFrom) == DateIsEmpty(dues->PaidFrom) &&
        DateIsEmpty(PaidThru) == DateIsEmpty(dues->PaidThru) &&
        PaidFrom.toDate() == dues->PaidFrom.toDate() &&
        PaidThru.toDate() == dues->PaidThru.toDate())
        return;
    dues->PaidFrom = PaidFrom;
    dues->PaidThru = PaidThru;
    m_changed = true;
}

void TPaymentForm::SetPaymentType(const QString &Code)
{
    // Choosing the same type again is no change, so it does not cause a save.
    if (!m_draft || m_draft->PaymentTypeCode == Code)
        return;
    m_draft->PaymentTypeCode = Code;
    m_changed = true;
}

void TPaymentForm::addChargeLine(const QString &code, const QString &description)
{
    if (!m_draft)
        return;
    EnsureChargeLine(m_draft->Lines, code, description,
                     m_member ? m_member->DivisionCode : QString());
    // The model has to be reset before rowOf is asked, as its rows do not know the new line yet.
    // The payment is not marked as changed here; that happens when an amount is entered.
    showLines();
    OtherChargesGrid->setVisible(true);
    // The row is -1 when the filter leaves the new line out, and the focus then stays where it
    // was.
    const int row = m_linesModel->rowOf(code);
    if (row >= 0) {
        OtherChargesGrid->setFocus();
        OtherChargesGrid->setCurrentIndex(m_linesModel->index(row, 2));
    }
}

void TPaymentForm::AddLateFee()
{
    addChargeLine(SLateFeeCode, SLateFeeDescription);
}

void TPaymentForm::AddPermit()
{
    addChargeLine(SPermitCode, SPermitDescription);
}

bool TPaymentForm::readTypedAmount(const QString &code, const QString &text, Currency &amount)
{
    // Pay amounts are cents, typed as the payment files write them; nothing is guessed.
    if (ReadFileAmount(text, amount))
        return true;
    // The message takes the focus from the edit, which would be left and read again.
    if (m_refusing)
        return false;
    // m_refusing keeps a second message from opening while the first takes the focus, and
    // m_showing keeps the edit from posting meanwhile. Both go back to their earlier values on
    // return.
    const QScopedValueRollback refusing(m_refusing, true);
    const QScopedValueRollback showing(m_showing, true);
    const PaymentLine *l = line(code);
    // The dues edit gets back the amount in the draft, or blank if there is no dues line. A grid
    // cell needs no such step, since it shows the model's amount once its editor closes.
    if (code == SDuesCode)
        DuesAmountEdit->SetText(l ? pfMoneyText(l->ChargeAmount) : QString());
    // The message names the charge by its description, or by its bare code if the draft has no
    // such line.
    const QString caption = code == SDuesCode ? PfDuesCaption : l ? l->Description : code;
    MessageDlg(SNotAnAmount.arg(text.trimmed(), caption), mtWarning, mbOK);
    return false;
}

void TPaymentForm::readEdits()
{
    if (!m_draft || m_readOnly)
        return;
    // A pending grid edit is committed by taking the focus away from its editor.
    if (OtherChargesGrid->isAncestorOf(QApplication::focusWidget()))
        OtherChargesGrid->setFocus();
    // The line is looked up only after the grid editor has closed, because committing a grid
    // amount runs through the setters.
    const PaymentLine *dues = line(SDuesCode);
    Currency typed;
    // The refusal was told; the command that wanted the save stops.
    if (!readTypedAmount(SDuesCode, DuesAmountEdit->Text(), typed))
        Abort();
    // A missing dues line counts as zero, so a typed zero does not add an empty dues line to a
    // payment that is only for other charges.
    if ((dues ? dues->ChargeAmount : Currency()) != typed)
        SetDuesAmount(typed);
    SetDuesDates(pfParseDate(DuesPaidFromEdit->Text()), pfParseDate(DuesPaidThruEdit->Text()));
    const TDateTime effective = pfParseDate(DateEdit->Text());
    // A blank date leaves the former one in place. Comparing only the day keeps the time of day
    // that a new payment got from Now() as long as the user has not changed the date.
    if (!DateIsEmpty(effective) && effective.toDate() != m_draft->EffectiveDate.toDate())
        m_draft->EffectiveDate = effective;
}

// ---------------------------------------------------------------------------------------------
// Checks and save

bool TPaymentForm::ValidatePaymentIsOKForPosting()
{
    // The batch is asked for again at each save, since it may have been closed while the payment
    // was on screen.
    if (!BatchIsOpen(m_draft->BatchTableID)) {
        // A saved payment of a batch closed meanwhile stays where it is: a void and a new
        // payment change it.
        if (m_draft->PaymentExists)
            throw Exception(SClosedBatchSave);
        if (MessageDlg(SBatchGone, mtConfirmation, mbYesNo) != mrYes)
            return false;
        // The user has just agreed to another batch, so no second question is asked. If there is
        // none, this raises and the draft keeps its old batch.
        GetOpenBatch(0, false);
        m_draft->BatchTableID = CurrentBatchID;
    }
    PaymentCheckInput input;
    input.PaymentTypeCode = m_draft->PaymentTypeCode;
    input.DuesCheckOff = m_draft->DuesCheckOff == PfTrue;
    // A type that is blank or not in the list leaves the requirement and the description at their
    // defaults; CheckPaymentEntries then judges by the code alone.
    if (const PaymentTypeRow *type = paymentType(m_draft->PaymentTypeCode)) {
        input.TypeRequiresNumber = type->RequiresNumber;
        input.TypeDescription = type->Description;
    }
    input.CheckNumber = m_draft->CheckNumber;
    if (const PaymentLine *dues = line(SDuesCode))
        input.Dues = *dues;
    const PaymentCheckResult result = CheckPaymentEntries(input);
    if (result.Ok)
        return true;
    // The focus is moved before the message appears, so the user is at the field in question once
    // the message is closed.
    switch (result.Focus) {
    case PaymentCheckFocus::PaymentType:
        PaymentTypeLookup->setFocus();
        break;
    case PaymentCheckFocus::CheckNumber:
        CheckNumberEdit->setFocus();
        break;
    case PaymentCheckFocus::PaidFrom:
        DuesPaidFromEdit->setFocus();
        break;
    case PaymentCheckFocus::PaidThru:
        DuesPaidThruEdit->setFocus();
        break;
    case PaymentCheckFocus::None:
        break;
    }
    MessageDlg(result.Message, mtWarning, mbOK);
    return false;
}

void TPaymentForm::ValidatePayment()
{
    if (!m_draft || m_readOnly || m_discarding)
        return;
    // The edits are read before m_changed is tested, because an amount or date not yet posted may
    // be the only change there is.
    readEdits();
    if (!m_changed)
        return;
    // Abort leaves by an exception, so the command that wanted the save, such as Find or New, does
    // not go on with an unsaved payment.
    if (!ValidatePaymentIsOKForPosting())
        Abort();
    const int ttid = m_store->Save(*m_draft);
    // This has to come before afterSave: OpenExistingPayment calls ValidatePayment again, and with
    // the flag still set the payment would be saved over and over. If Save raises, the flag stays
    // set and the entries can be saved later.
    m_changed = false;
    afterSave(ttid);
}

void TPaymentForm::afterSave(int ttid)
{
    refreshOtherWindows();
    // Loading the payment again replaces the draft by what the store now holds, including its id
    // and the balances after this payment.
    OpenExistingPayment(ttid);
}

void TPaymentForm::refreshOtherWindows()
{
    // The member window is refreshed only if it shows the member of this payment.
    if (MemberForm && m_member &&
        ReconcileWindows()->memberWindowMemberID(MemberForm) == m_member->MemberTableID)
        MemberForm->UpdatePaymentDatasets();
}

bool TPaymentForm::DeleteThisTransaction()
{
    // Work is done on a copy, so if the delete fails the draft still has the user's edits. A
    // payment that was never saved has no stored charges, and its lines are emptied for that
    // reason.
    PaymentDraft saved = *m_draft;
    // Unsaved edits are dropped: what is deleted is what the database holds.
    if (saved.PaymentExists)
        saved.Lines = m_store->ChargesToPay(saved.MemberTableID, saved.TransactionTableID);
    else
        saved.Lines.clear();
    m_store->Delete(saved);
    m_changed = false;
    // Locking drops the draft but keeps m_member, which refreshOtherWindows still needs.
    LockDownForm();
    refreshOtherWindows();
    return true;
}

void TPaymentForm::LockDownForm()
{
    // After this the form has no payment: without a draft the setters and ValidatePayment return
    // at once, so closing the window saves nothing.
    m_draft.reset();
    m_changed = false;
    BatchBDS->Close();
    SetControls(true);
    showDraft();
}

void TPaymentForm::SetControls(bool aReadOnly)
{
    // The flag matters beyond the enabled states below: the grid model, the posting of edits and
    // ValidatePayment all ask it.
    m_readOnly = aReadOnly;
    ReceiptBtn->setEnabled(true);
    MemberBtn->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{
             OtherChargesGrid, DeleteBtn, CancelBtn, SaveBtn, PaymentTypeLookup, CheckNumberEdit,
             PaymentNoteEdit, DuesAmountEdit, DuesPaidFromEdit, DuesPaidThruEdit, DateEdit})
        w->setEnabled(!aReadOnly);
    // The button depends on the member as well as on the lock, so this has to run again after
    // another member has been loaded.
    LateFeeBtn->setEnabled(!aReadOnly && m_member && m_member->DivisionCode == PfLateFeeDivision);
    NewBtn->setEnabled(true);
    LabelBtn->setEnabled(m_member.has_value());
}

void TPaymentForm::closeWhenDone()
{
    // The flag is set when a member screen opened the window for one payment; otherwise the window
    // stays for the next one.
    if (CloseAfterCompletion)
        close();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TPaymentForm::NewBtnClick(TObject *)
{
    // The present payment is saved before the member is asked for, so a refusal stops the command
    // before any dialog opens.
    ValidatePayment();
    if (!MainForm || !MainForm->DuesActivity_MemberLookupDlg)
        return;
    if (MainForm->DuesActivity_MemberLookupDlg->Execute())
        StartNewPayment(MainForm->LastDuesTransactionMTID, CurrentBatchID);
}

void TPaymentForm::DeleteBtnClick(TObject *)
{
    if (!m_draft)
        return;
    // Only a saved payment is bound to its batch being open; one that was never saved can be
    // dropped at any time. Edits are not saved first, since the payment is about to go.
    if (m_draft->PaymentExists && !BatchIsOpen(m_draft->BatchTableID))
        throw Exception(SClosedBatchDelete);
    if (MessageDlg(SDeleteQuestion, mtConfirmation, mbOKCancel) != mrOk)
        return;
    DeleteThisTransaction();
    MessageDlg(SDeleted, mtInformation, mbOK);
    closeWhenDone();
}

void TPaymentForm::FindBtnClick(TObject *)
{
    ValidatePayment();
    if (!BatchBDS->Active())
        throw Exception(SNoBatchOpen);
    // The result -1 means that no transaction was chosen, and the present payment stays.
    const int ttid = GetMeATransactionWithinTheseBatches(BatchBDS);
    if (ttid != -1)
        OpenExistingPayment(ttid);
}

void TPaymentForm::ReceiptBtnClick(TObject *)
{
    // Saving first makes sure the receipt is printed from stored data. A new payment without any
    // entry is not saved, so PaymentExists stays false and nothing is printed.
    ValidatePayment();
    if (m_draft && m_draft->PaymentExists)
        if (TDataForm *module = CentralDataForm())
            module->PrintThisReceipt(m_draft->TransactionTableID, false, QString());
    closeWhenDone();
}

void TPaymentForm::EReceiptBtnClick(TObject *)
{
    ValidatePayment();
    if (m_draft && m_draft->PaymentExists && m_member)
        if (TDataForm *module = CentralDataForm())
            module->PrintThisReceipt(m_draft->TransactionTableID, true, m_member->HomeEmail);
    closeWhenDone();
}

void TPaymentForm::MemberBtnClick(TObject *)
{
    // This has to be noted before ShowForm, which may itself open the window.
    const bool wasOpen = MemberForm != nullptr;
    TForm *form = TFormUtility::ShowForm(FindFormType(QStringLiteral("TMemberForm")));
    if (!form)
        return;
    // A window that already shows this member is only brought up and not loaded again. One just
    // opened has no record yet and always goes on to the call below, which starts a search when no
    // member is known here.
    if (wasOpen && m_member &&
        ReconcileWindows()->memberWindowMemberID(form) == m_member->MemberTableID)
        return;
    UnionWindowServices()->GetMemberRecord(form, m_member ? QString::number(m_member->MemberTableID)
                                                          : QStringLiteral("SEARCH"));
}

void TPaymentForm::SaveBtnClick(TObject *)
{
    ValidatePayment();
    closeWhenDone();
}

void TPaymentForm::CancelBtnClick(TObject *)
{
    if (!m_draft)
        return;
    // The block below ends before closeWhenDone, so m_discarding is cleared again by then. Closing
    // saves nothing even so, because the reloaded payment counts as unchanged.
    m_changed = false;
    {
        // What was typed is dropped unread: the payment starts again as saved.
        const QScopedValueRollback discarding(m_discarding, true);
        if (!m_draft->PaymentExists)
            StartNewPayment(m_draft->MemberTableID, CurrentBatchID);
        else
            OpenExistingPayment(m_draft->TransactionTableID);
    }
    closeWhenDone();
}

void TPaymentForm::HistoryBtnClick(TObject *)
{
    if (!m_member)
        throw Exception(SNoMemberPayment);
    ShowPaymentHistory(m_member->MemberTableID, m_member->DivisionCode);
}

void TPaymentForm::LabelBtnClick(TObject *)
{
    if (!m_member || !MainForm)
        return;
    // The label uses the same query as the notice memo, so it is bound again to the member on
    // screen before it is handed over.
    MemberBDS->Close();
    MemberBDS->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(m_member->MemberTableID);
    MemberBDS->Open();
    MainForm->RunQuickLabel(MemberBDS, MainForm->QuickLabelReportPath);
}

// ---------------------------------------------------------------------------------------------
// Start-up

namespace {

TPaymentForm *pfOpenPaymentForm()
{
    if (!MainForm)
        throw Exception(members::membermoney_messages::SFeatureNotEnabled);
    MainForm->SafeOpenPaymentForm();
    auto *form = qobject_cast<TPaymentForm *>(PaymentForm.data());
    if (!form)
        throw Exception(members::membermoney_messages::SFeatureNotEnabled);
    // This is set after the window has been opened, because FormCreate switches it off. The
    // callers below get a form that is never null, as both failures above raise.
    form->CloseAfterCompletion = true;
    return form;
}

} // namespace

void InstallPaymentForm()
{
    RegisterFormType<TPaymentForm>();
    // The present set of services is fetched, two entries are replaced and the set is put back, so
    // services installed by others are kept.
    auto services = members::GetMemberMoneyServices();
    services.StartNewPayment = [](int MemberTableID, int BatchID) {
        pfOpenPaymentForm()->StartNewPayment(MemberTableID, BatchID);
    };
    services.OpenExistingPayment = [](int TransactionTableID) {
        pfOpenPaymentForm()->OpenExistingPayment(TransactionTableID);
    };
    members::SetMemberMoneyServices(services);
}
