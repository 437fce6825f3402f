/*
 * Shows one member's payment history in a modal, read-only window. The constructor builds two data
 * sets and the controls without opening a query, FormCreate attaches the handlers, and OpenFor
 * then runs both queries for a member. The charge status row supplies the labels at the top and
 * the footer, while the history rows fill the grid and are filtered in place by ApplyFilter.
 * Painting goes the other way: the grid's delegate asks the dialog for the colours of each
 * unselected cell, and the dialog reads the record behind that cell. TargetDivisionCode has to be
 * set before OpenFor, because the filter is built from it.
 */
#include "dues/engine/PaymentHistory.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dues/engine/HistoryGridFooter.h"
#include "dues/engine/TransHistoryDetails.h"
#include "members/core/MemberMoneyServices.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QLoggingCategory>
#include <QStyledItemDelegate>
#include <memory>

using namespace dues;
namespace phmsg = dues::history_messages;

// A QPointer turns null by itself when the dialog is destroyed, so it does not dangle after
// ShowPaymentHistory returns.
QPointer<TPaymentHistoryDlg> PaymentHistoryDlg;

Q_LOGGING_CATEGORY(lcPaymentHistory, "tallyhall.dues.history")

namespace {

// The left join keeps history rows whose type code has no PAYMENT_TYPE row, and COALESCE then
// shows the bare code in place of a description. An inner join would drop those payments from the
// history.
const QString SHistory =
    QStringLiteral("Select PH.*, COALESCE(PTC.Description, PH.PAYMENT_TYPE_CODE) as Payment_Type \n"
                   "from GET_SORTED_PAYMENT_HISTORY (:MEMBER_TABLE_ID) PH\n"
                   "LEFT JOIN PAYMENT_TYPE PTC on PH.PAYMENT_TYPE_CODE = PTC.PAYMENT_TYPE_CODE");
const QString SChargeStatus =
    QStringLiteral("SELECT * FROM GET_MEMBER_CHARGE_STATUS(:Member_Table_ID)");
const QString SDescendingDate = QStringLiteral("DescendingDate");

// Each entry is field name, width and title, parted by tabs: "PORT_CODE\t5\tPort" shows PORT_CODE
// with width 5 under the title Port. UpdateFooter files its amounts under the same field names, so
// a column renamed here must be renamed there too.
QStringList historyColumns()
{
    return {QStringLiteral("PORT_CODE\t5\tPort"),
            QStringLiteral("TRANSACTION_DATE\t13\tDate"),
            QStringLiteral("TRANSACTION_NUMBER\t9\tTrans #"),
            QStringLiteral("DEPOSIT_NUMBER\t9\tReport #"),
            QStringLiteral("ADJUSTMENT_CODE\t9\tCode"),
            QStringLiteral("DUES_AMOUNT\t10\tDues Amt."),
            QStringLiteral("DUES_BALANCE\t12\tDues Balance"),
            QStringLiteral("DUES_PAID_FROM_DATE\t13\tDues From"),
            QStringLiteral("DUES_PAID_THRU_DATE\t13\tDues Thru"),
            QStringLiteral("INITIATION_FEE_AMOUNT\t12\tInit Fee Amt."),
            QStringLiteral("LATE_FEE_AMOUNT\t12\tLate Fee Amt."),
            QStringLiteral("RECONCILE_DATE\t13\tDeposit Date"),
            QStringLiteral("OTHER_AMOUNT\t11\tOther Amt."),
            QStringLiteral("TOTAL_PAYMENT_AMOUNT\t13\tTotal Payment"),
            QStringLiteral("RECEIPT_NUMBER\t8\tReceipt"),
            QStringLiteral("USER_CODE\t8\tStaff"),
            QStringLiteral("CHECK_NUMBER\t8\tCheck #"),
            QStringLiteral("VOIDED\t7\tVoided"),
            QStringLiteral("PAYMENT_NOTE\t20\tNote"),
            QStringLiteral("MEMBER_DIVISION_CODE\t8\tDivision"),
            QStringLiteral("PAYMENT_TYPE\t14\tPaymnt Method")};
}

// A field that is absent from the result reads as an empty string, the same as a blank one.
// Trimming lets padded codes compare equal to short literals such as "T".
QString historyText(TDataSet *dataSet, const char *name)
{
    TField *field = dataSet->FindField(QLatin1String(name));
    return field ? field->AsString().trimmed() : QString();
}

/// Paints each unselected cell in the colours the dialog gives it.
class HistoryCellDelegate : public QStyledItemDelegate
{
public:
    explicit HistoryCellDelegate(TPaymentHistoryDlg *dialog, TzbvDBGrid *grid)
        : QStyledItemDelegate(grid), m_dialog(dialog), m_grid(grid)
    {
    }

protected:
    // Turns the view's column into a field name and asks the dialog for that cell's colours, after
    // the base class has filled in the standard look. Selected cells return early and so keep the
    // normal highlight.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        TField *field = m_grid->Model()->fieldAt(index.column());
        if (!field || (option->state & QStyle::State_Selected))
            return;
        THistoryCellColors colors;
        // This runs while the view paints, where an exception must not escape into Qt. A cell
        // whose record cannot be read keeps its standard colours.
        try {
            colors = m_dialog->CellColors(index.row(), field->FieldName());
        } catch (const Exception &) {
            return;
        }
        // clNone means no colour of its own, so background and font are replaced independently of
        // each other.
        if (colors.Background != clNone)
            option->backgroundBrush = QBrush(ColorToQColor(colors.Background));
        if (colors.Font != clNone)
            option->palette.setColor(QPalette::Text, ColorToQColor(colors.Font));
    }

private:
    // Neither pointer is owned. The delegate is a child of the grid and the grid a child of the
    // dialog, so both outlive it.
    TPaymentHistoryDlg *m_dialog;
    TzbvDBGrid *m_grid;
};

// Auto-sizing is off so that the given bounds hold when OpenFor later puts amounts into the labels
// created with an empty caption.
TLabel *historyLabel(QWidget *parent, const char *name, const QString &caption, int left, int top,
                     int width)
{
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, 18);
    label->SetCaption(caption);
    return label;
}

// The checked state is set before FormCreate assigns OnClick, so building a box cannot start
// ApplyFilter on a data set that is still closed.
TCheckBox *historyBox(QWidget *parent, const char *name, const QString &caption, int left,
                      int width, bool checked)
{
    auto *box = new TCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->SetBounds(left, 8, width, 20);
    box->SetCaption(caption);
    box->SetChecked(checked);
    return box;
}

} // namespace

TPaymentHistoryDlg::TPaymentHistoryDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("PaymentHistoryDlg"));
    SetCaption(phmsg::SCaption);
    SetPosition(poMainFormCenter);
    SetClientWidth(1160);
    SetClientHeight(480);

    MemberTransSDS = new TzbvSQLDataSet(this);
    MemberTransSDS->setObjectName(QStringLiteral("MemberTransSDS"));
    MemberTransSDS->SetDatabaseName(MainConnectionDatabaseName);
    MemberTransSDS->SQL().SetText(SHistory);
    for (const char *table : {"MEMBER_TRANSACTION", "PAYMENT"})
        MemberTransSDS->TableList().Add(QLatin1String(table))->SetIgnoreTable(true);
    MemberTransSDS->SetReadOnly(true);
    // Sorts by member and, within the member, by date with the newest first: a payment of 9 March
    // stands above one of 5 January. DescFields names only the date, so the member key stays
    // ascending.
    TIndexDef &byDate = MemberTransSDS->IndexDefs().Add(
        SDescendingDate, QStringLiteral("MEMBER_TABLE_ID;TRANSACTION_DATE"));
    byDate.DescFields = QStringLiteral("TRANSACTION_DATE");
    MemberTransSDS->SetIndexName(SDescendingDate);
    MemberTransDS = new TDataSource(this);
    MemberTransDS->setObjectName(QStringLiteral("MemberTransDS"));
    MemberTransDS->SetDataSet(MemberTransSDS);

    DuesChargeStatusBDS = new TzbvBatchSQLDataset(this);
    DuesChargeStatusBDS->setObjectName(QStringLiteral("DuesChargeStatusBDS"));
    DuesChargeStatusBDS->SetDatabaseName(MainConnectionDatabaseName);
    DuesChargeStatusBDS->SQL().SetText(SChargeStatus);
    DuesChargeStatusBDS->SetReadOnly(true);
    DuesChargeStatusDS = new TDataSource(this);
    DuesChargeStatusDS->setObjectName(QStringLiteral("DuesChargeStatusDS"));
    DuesChargeStatusDS->SetDataSet(DuesChargeStatusBDS);

    TopPanel = new TPanel(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(60);
    TopPanel->SetBevelOuter(bvNone);
    LYDuesBalanceLabel =
        historyLabel(TopPanel, "LYDuesBalanceLabel", QStringLiteral("LY Dues Balance:"), 8, 8, 120);
    LYDuesBalanceText = historyLabel(TopPanel, "LYDuesBalanceText", QString(), 130, 8, 90);
    YTDDuesOwedLabel =
        historyLabel(TopPanel, "YTDDuesOwedLabel", QStringLiteral("YTD Dues Owed:"), 8, 32, 120);
    YTDDuesOwedText = historyLabel(TopPanel, "YTDDuesOwedText", QString(), 130, 32, 90);
    ShowLabel = historyLabel(TopPanel, "ShowLabel", QStringLiteral("Show:"), 300, 10, 50);
    cbOtherDivisions = historyBox(TopPanel, "cbOtherDivisions",
                                  QStringLiteral("Other Division Info"), 350, 150, false);
    cbCharges = historyBox(TopPanel, "cbCharges", QStringLiteral("Charges"), 510, 90, false);
    // Payments is the only box that starts checked, so the first filter is built with other
    // divisions off, charges off and payments on.
    cbPayments = historyBox(TopPanel, "cbPayments", QStringLiteral("Payments"), 610, 100, true);

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetHeight(44);
    BottomPanel->SetBevelOuter(bvNone);
    bbShowDetails = new TBitBtn(BottomPanel);
    bbShowDetails->setObjectName(QStringLiteral("bbShowDetails"));
    bbShowDetails->SetCaption(QStringLiteral("Show Details"));
    bbShowDetails->SetBounds(8, 8, 110, 27);
    bbClose = new TBitBtn(BottomPanel);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbClose->SetKind(bkClose);
    bbClose->SetBounds(1050, 8, 100, 27);

    MemberTransGrid = new TzbvDBGrid(this);
    MemberTransGrid->setObjectName(QStringLiteral("MemberTransGrid"));
    MemberTransGrid->SetReadOnly(true);
    MemberTransGrid->SetDataSource(MemberTransDS);
    MemberTransGrid->SetSelected(historyColumns());
    MemberTransFooter = new THistoryGridFooter(this, MemberTransGrid);
    MemberTransFooter->setObjectName(QStringLiteral("MemberTransFooter"));
    MemberTransFooter->SetAlign(alBottom);
    MemberTransFooter->SetHeight(20);
    MemberTransFooter->SetBevelOuter(bvNone);
    // The grid takes whatever space the top panel, the bottom panel and the footer leave over.
    MemberTransGrid->SetAlign(alClient);
}

// Must run before OpenFor: the display formats are applied by the AfterOpen handler set here,
// which would miss a data set that is already open.
void TPaymentHistoryDlg::FormCreate()
{
    TForm::FormCreate();
    MemberTransGrid->Loaded();
    // A Qt view does not take ownership of its delegate; the delegate is deleted because its
    // constructor makes the grid its parent.
    MemberTransGrid->setItemDelegate(new HistoryCellDelegate(this, MemberTransGrid));
    // One handler serves all three boxes, since ApplyFilter reads every box again rather than the
    // one that was clicked.
    for (TCheckBox *box : {cbOtherDivisions, cbCharges, cbPayments})
        box->OnClick = [this](TObject *) { ApplyFilter(); };
    bbShowDetails->OnClick = [this](TObject *Sender) { bbShowDetailsClick(Sender); };
    // The double click comes as a Qt signal instead of an OnClick handler, so the call is passed
    // through RunGuarded. It shares the code of the Show Details button.
    connect(MemberTransGrid, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded(this, [this] { bbShowDetailsClick(MemberTransGrid); }); });
    // Formats are chosen by data type after each opening, when the fields of the result are known.
    // A money or date column added to the procedure is therefore formatted without a change here.
    MemberTransSDS->AfterOpen = [](TDataSet *DataSet) {
        for (TField *field : DataSet->Fields()) {
            if (field->DataType() == ftBCD || field->DataType() == ftFMTBcd ||
                field->DataType() == ftCurrency)
                field->SetDisplayFormat(QStringLiteral("$0.00"));
        }
        for (TField *field : DataSet->Fields())
            if (field->DataType() == ftDate || field->DataType() == ftDateTime ||
                field->DataType() == ftTimeStamp)
                field->SetDisplayFormat(QStringLiteral("mm/dd/yyyy"));
    };
}

// Both data sets are closed before their parameter changes and then reopened, so the method can be
// called again for another member. The charge status is opened first because the labels and
// UpdateFooter read it.
void TPaymentHistoryDlg::OpenFor(int mtid)
{
    DuesChargeStatusBDS->Close();
    DuesChargeStatusBDS->QueryParams()
        .ParamByName(QStringLiteral("Member_Table_ID"))
        .SetAsInteger(mtid);
    DuesChargeStatusBDS->Open();
    // Gives an empty text when the field is missing or the member has no status row, so an unknown
    // balance shows as blank and not as $0.00.
    auto money = [this](const char *name) {
        TField *field = DuesChargeStatusBDS->FindField(QLatin1String(name));
        return field && !DuesChargeStatusBDS->IsEmpty()
                   ? FormatCurr(QStringLiteral("$0.00"), field->AsCurrency())
                   : QString();
    };
    LYDuesBalanceText->SetCaption(money("DUES_LY_BALANCE"));
    YTDDuesOwedText->SetCaption(money("YTD_DUES_OWED"));
    MemberTransSDS->Close();
    MemberTransSDS->QueryParams().ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(mtid);
    MemberTransSDS->Open();
    ApplyFilter();
    UpdateFooter();
}

// Narrows the rows already fetched and does not run the query again, which is why a click on a box
// needs no member key.
void TPaymentHistoryDlg::ApplyFilter()
{
    MemberTransSDS->SetFilter(PaymentHistoryFilter(TargetDivisionCode, cbOtherDivisions->Checked(),
                                                   cbCharges->Checked(), cbPayments->Checked()));
    MemberTransSDS->SetFiltered(true);
    // The row that was current may have been filtered out, so the cursor goes back to the top.
    MemberTransSDS->First();
}

void TPaymentHistoryDlg::UpdateFooter()
{
    // This is a reference to the footer's own map, so every insert changes the footer at once,
    // even if a later one fails.
    QMap<QString, QString> &texts = MemberTransFooter->Texts;
    try {
        if (DuesChargeStatusBDS->Active() && !DuesChargeStatusBDS->IsEmpty()) {
            auto money = [this](const char *name) {
                return FormatCurr(
                    QStringLiteral("$0.00"),
                    DuesChargeStatusBDS->FieldByName(QLatin1String(name))->AsCurrency());
            };
            // The caption is stored under an empty field name because it belongs to no column. The
            // amounts are stored under the grid column they stand below, whose name can differ
            // from the status field: INIT_BALANCE goes under INITIATION_FEE_AMOUNT.
            texts.insert(QString(), phmsg::SBalance);
            texts.insert(QStringLiteral("DUES_BALANCE"), money("DUES_BALANCE"));
            texts.insert(QStringLiteral("INITIATION_FEE_AMOUNT"), money("INIT_BALANCE"));
            texts.insert(QStringLiteral("LATE_FEE_AMOUNT"), money("LATE_FEE_BALANCE"));
            texts.insert(QStringLiteral("OTHER_AMOUNT"), money("OTHER_BALANCE"));
        }
    } catch (const Exception &e) {
        // The footer is a convenience: it stays as far as it got, and the cause is kept.
        qCWarning(lcPaymentHistory) << "payment history footer:" << e.Message();
    }
    // Repaints outside the try block, so texts inserted before an error are shown as well.
    MemberTransFooter->update();
}

// Collects the few values that decide the colours from the record behind the grid row and leaves
// the choice to HistoryCellColors. A closed or empty data set, or a record that cannot be reached,
// gives the default colours.
THistoryCellColors TPaymentHistoryDlg::CellColors(int Row, const QString &FieldName) const
{
    THistoryRow row;
    TDataSet *ds = MemberTransSDS;
    if (!ds->Active() || ds->IsEmpty())
        return {};
    auto read = [&row, ds] {
        row.Reconciled = historyText(ds, "RECONCILED");
        row.AdjustmentCode = historyText(ds, "ADJUSTMENT_CODE");
        row.Voided = historyText(ds, "VOIDED");
        TField *total = ds->FindField(QStringLiteral("TOTAL_PAYMENT_AMOUNT"));
        // The small margin keeps a rounding remainder from counting as negative: -0.01 is below
        // -0.001 and counts, -0.0005 does not. A null total is not negative.
        row.NegativeTotal = total && !total->IsNull() &&
                            total->AsCurrency() < Decimal::fromString(QStringLiteral("-0.001"));
    };
    // The current row is read directly, without moving the cursor. Other rows go through
    // WithRecord, which is given a number one higher than the grid row: grid row 0 is record 1.
    if (Row == MemberTransGrid->Model()->currentRow())
        read();
    else if (!ds->WithRecord(Row + 1, read))
        return {};
    return HistoryCellColors(row, FieldName);
}

// Serves the button and the double click; the sender is ignored and the current record decides.
// Without an open data set, a record or a member key, nothing happens.
void TPaymentHistoryDlg::bbShowDetailsClick(TObject *)
{
    if (!MemberTransSDS->Active() || MemberTransSDS->IsEmpty() ||
        historyText(MemberTransSDS, "MEMBER_TABLE_ID").isEmpty())
        return;
    members::TTransDetailsRequest request;
    request.Owner = this;
    request.PaymentTableID =
        MemberTransSDS->FieldByName(QStringLiteral("PAYMENT_TABLE_ID"))->AsInteger();
    request.Voided = historyText(MemberTransSDS, "VOIDED") == QLatin1String("T");
    request.TransactionSource = MemberTransSDS;
    ShowTransDetailsReadOnly(request);
}

// The dialog lives until ShowModal returns, and the unique_ptr also deletes it when OpenFor
// throws. The division is assigned before OpenFor, which already applies the filter.
void ShowPaymentHistory(int mtid, const QString &DivisionCode)
{
    std::unique_ptr<TPaymentHistoryDlg> dialog(TForm::Create<TPaymentHistoryDlg>(nullptr));
    PaymentHistoryDlg = dialog.get();
    dialog->TargetDivisionCode = DivisionCode;
    dialog->OpenFor(mtid);
    dialog->ShowModal();
}
