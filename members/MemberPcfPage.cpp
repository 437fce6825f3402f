// The member window's contribution-fund page: the member's receipts with their gifts, the
// totals under the grid, the available balance, and the receipt form of the dues subsystem for
// contributions and gifts.

#include "members/MemberPcfPage.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberNotesRules.h"
#include "members/core/MemberPcfServices.h"
#include "platform/core/Colors.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QHeaderView>

using namespace members;

namespace member_sql {
// The left joins keep a receipt whose port or payment type has no matching row; only its
// description is null. GIFT_VALUE is renamed to GIFT_PREMIUM, the field name that the grid column
// and the footer lookup both use.
const QString SPcf = QStringLiteral(
    "Select R.PCF_RECEIPT_TABLE_ID, R.MEMBER_TABLE_ID, R.RECEIPT_NUMBER, R.PORT_CODE, R.AMOUNT,\n"
    "R.RECEIPT_DATE, R.NOTE, R.CAMPAIGN_CODE, R.PAYMENT_TYPE_CODE, "
    "R.PCF_GIFT_SIZE_COLOR_TABLE_ID,\n"
    "R.GIFT_NAME, R.GIFT_VALUE AS GIFT_PREMIUM, R.GIFT_QUANTITY, R.PCF_GIFT_SIZE, "
    "R.PCF_GIFT_COLOR,\n"
    "P.PORT_DESCRIPTION, PT.DESCRIPTION AS PAYMENT_TYPE_DESCRIPTION\n"
    "from PCF_RECEIPT R\n"
    "LEFT JOIN PORT_CODE P ON P.PORT_CODE = R.PORT_CODE\n"
    "LEFT JOIN PAYMENT_TYPE PT ON PT.PAYMENT_TYPE_CODE = R.PAYMENT_TYPE_CODE\n"
    "where R.MEMBER_TABLE_ID = :MEMBER_TABLE_ID\n"
    "order by R.RECEIPT_DATE DESC");
// Gifts count against contributions. With receipts of 100 with a gift of 30, and 50 with a null
// gift, AMOUNT is 150, GIFT_PREMIUM is -30 and AVAILABLE_BALANCE is 120. Without the coalesce the
// second difference would be null, sum would skip it, and the balance would come out as 70. The
// group by makes a member without receipts yield no row instead of one row of nulls.
const QString SPcfSummary = QStringLiteral(
    "Select\n"
    "sum(r.AMOUNT) as AMOUNT,\n"
    "sum(cast((-1 * r.GIFT_VALUE) as NUMERIC(15, 4))) as GIFT_PREMIUM,\n"
    "sum(cast(coalesce(r.AMOUNT, 0) - coalesce(r.Gift_Value, 0) as NUMERIC(15, 4))) as "
    "AVAILABLE_BALANCE\n"
    "from PCF_RECEIPT r\n"
    "where r.MEMBER_TABLE_ID = :MEMBER_TABLE_ID\n"
    "group by r.MEMBER_TABLE_ID");
} // namespace member_sql

namespace {

const QString SPcfMemberKey = QStringLiteral("MEMBER_TABLE_ID");
/// The receipts' amounts: contributions lime, gifts orange.
const TColor PcfAmountColor = clLime;
// The bytes run blue, green, red from high to low: no blue, 128 green, 255 red.
const TColor PcfGiftColor = TColor(0x0080FF);

// Reads one total from the summary's current row. A closed or empty dataset, a missing field and a
// null all give nullopt, so that "no value" stays distinct from a total of zero. It never opens
// the dataset itself.
std::optional<Decimal> summaryValue(TDataSet *summary, const char *name)
{
    if (!summary->Active() || summary->IsEmpty())
        return std::nullopt;
    TField *field = summary->FindField(QLatin1String(name));
    if (!field || field->IsNull())
        return std::nullopt;
    return field->AsCurrency();
}

// The label gets no position or width here; PcfGridUpdateFooter sets its bounds. Auto-size is off
// so that the caption can't change the column's width, and the label is opaque so that its colour
// shows.
TLabel *footerLabel(QWidget *parent, const char *name, TColor color)
{
    auto *label = new TLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    label->SetTransparent(false);
    label->SetColor(color);
    label->SetHeight(18);
    return label;
}

} // namespace

// The form is also the QObject parent, so it deletes the page along with itself.
TMemberPcfPage::TMemberPcfPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// The datasets, the grid and the two edit buttons must exist before this runs, and the datasets
// should be opened only afterwards, since their SQL and member key are set up here.
void TMemberPcfPage::buildPcfPage()
{
    for (TzbvSQLDataSet *pcf : {PcfSDS, PcfSummarySDS}) {
        pcf->SQL().SetText(pcf == PcfSDS ? member_sql::SPcf : member_sql::SPcfSummary);
        pcf->TableList().Add(QStringLiteral("PCF_RECEIPT"))->SetIgnoreTable(true);
        pcf->SetReadOnly(true);
        // Both always show the member on the form.
        pcf->BeforeOpen = [this, previous = pcf->BeforeOpen](TDataSet *DataSet) {
            // The earlier handler runs first, so the member key set below is the one the query
            // opens with.
            if (previous)
                previous(DataSet);
            auto *sql = static_cast<TzbvCustomSQLDataset *>(DataSet);
            // The id is read at each open, not when the handler is installed. A change of member
            // therefore shows only after the dataset is closed and opened again.
            if (TParam *key = sql->Params().FindParam(SPcfMemberKey))
                key->SetValue(Variant(m_form->MemberTableID()));
            else
                sql->Params()
                    .CreateParam(ftInteger, SPcfMemberKey, ptInput)
                    .SetValue(Variant(m_form->MemberTableID()));
        };
    }
    // Opening the receipts updates the footer, which opens a closed summary; the summary's own
    // handler then fills the balance and updates the footer once more. That inner call finds the
    // summary active, so the nesting ends there.
    PcfSummarySDS->AfterOpen = [this](TDataSet *) { pcfSummaryOpened(); };
    PcfSDS->AfterOpen = [this](TDataSet *) { PcfGridUpdateFooter(); };
    // Each entry holds the field name, the width and the title, separated by tabs.
    PcfGrid->SetSelected(
        {QStringLiteral("PORT_DESCRIPTION\t16\tPort"),
         QStringLiteral("RECEIPT_NUMBER\t10\tReceipt Number"),
         QStringLiteral("RECEIPT_DATE\t12\tReceipt Date"),
         QStringLiteral("PAYMENT_TYPE_DESCRIPTION\t14\tPayment Type"),
         QStringLiteral("AMOUNT\t11\tContribution"), QStringLiteral("GIFT_PREMIUM\t10\tGift Value"),
         QStringLiteral("GIFT_NAME\t16\tGift"), QStringLiteral("GIFT_QUANTITY\t4\tQty"),
         QStringLiteral("PCF_GIFT_COLOR\t8\tColor"), QStringLiteral("PCF_GIFT_SIZE\t6\tSize"),
         QStringLiteral("CAMPAIGN_CODE\t10\tCampaign"), QStringLiteral("NOTE\t30\tNote")});
    PcfGrid->SetReadOnly(true);

    QWidget *history = PcfGrid->parentWidget();
    PcfFooterPanel = new TPanel(history);
    PcfFooterPanel->setObjectName(QStringLiteral("PcfFooterPanel"));
    PcfFooterPanel->SetAlign(alBottom);
    PcfFooterPanel->SetHeight(20);
    PcfFooterPanel->SetBevelOuter(bvNone);
    PcfFooterPanel->SetColor(clBtnFace);
    PcfTotalsFooter = footerLabel(PcfFooterPanel, "PcfTotalsFooter", clWindow);
    PcfAmountFooter = footerLabel(PcfFooterPanel, "PcfAmountFooter", PcfAmountColor);
    PcfGiftFooter = footerLabel(PcfFooterPanel, "PcfGiftFooter", PcfGiftColor);

    // The button must already sit on a TPanel; otherwise the cast gives null and the balance
    // labels get no parent.
    TPanel *bar = qobject_cast<TPanel *>(PcfEditGiftButton->parentWidget());
    PcfBalanceLabel = new TLabel(bar);
    PcfBalanceLabel->setObjectName(QStringLiteral("PcfBalanceLabel"));
    PcfBalanceLabel->SetCaption(QStringLiteral("Available Balance:"));
    PcfBalanceLabel->SetAlign(alLeft);
    PcfBalanceText = new TLabel(bar);
    PcfBalanceText->setObjectName(QStringLiteral("PcfBalanceText"));
    PcfBalanceText->SetAutoSize(false);
    PcfBalanceText->SetAlign(alLeft);
    PcfBalanceText->SetWidth(90);

    PcfEditReceiptButton->OnClick = [this](TObject *Sender) {
        RunGuarded(m_form, [&] { EditReceiptsClick(Sender); });
    };
    PcfEditGiftButton->OnClick = [this](TObject *Sender) {
        RunGuarded(m_form, [&] { EditGiftsClick(Sender); });
    };
}

// Runs after each opening of the summary, which is when the balance text and the gift button's
// state are brought up to date.
void TMemberPcfPage::pcfSummaryOpened()
{
    // A member without receipts has no summary row, and so no balance.
    const std::optional<Decimal> balance = summaryValue(PcfSummarySDS, "AVAILABLE_BALANCE");
    PcfBalanceText->SetCaption(PcfFooterAmount(balance));
    PcfEditGiftButton->SetEnabled(GiftsEditable(balance, MainDatabaseRole(), MainIsSysdba()));
    PcfGridUpdateFooter();
}

void TMemberPcfPage::PcfGridUpdateFooter()
{
    // All three are cleared first, because place leaves a footer untouched when its column is
    // absent or hidden.
    for (TLabel *footer : {PcfTotalsFooter, PcfAmountFooter, PcfGiftFooter}) {
        footer->SetCaption(QString());
        footer->SetVisible(false);
    }
    // Without a positive member id the summary stays closed here, and the amounts are passed on as
    // nullopt.
    if (!PcfSummarySDS->Active() && m_form->MemberTableID() > 0)
        PcfSummarySDS->Open();
    // Each footer stands under its column, as wide as the column.
    auto place = [this](TLabel *footer, const QString &fieldName, const QString &caption) {
        DataSetTableModel *model = PcfGrid->Model();
        // A null model ends the loop at once.
        for (int column = 0; model && column < model->columnCount(); ++column) {
            TField *field = model->fieldAt(column);
            if (!field || field->FieldName().compare(fieldName, Qt::CaseInsensitive) != 0 ||
                PcfGrid->isColumnHidden(column))
                continue;
            // With a row header 20 wide, a frame of 1 and a column at viewport position 150, left
            // is 171. The viewport position shifts with horizontal scrolling, so the bounds hold
            // only until the columns next move.
            const int left = PcfGrid->verticalHeader()->width() + PcfGrid->frameWidth() +
                             PcfGrid->columnViewportPosition(column);
            footer->SetBounds(left, 1, PcfGrid->columnWidth(column), 18);
            footer->SetCaption(caption);
            footer->SetVisible(true);
            return;
        }
    };
    place(PcfTotalsFooter, QStringLiteral("PAYMENT_TYPE_CODE"), QStringLiteral("Totals"));
    place(PcfAmountFooter, QStringLiteral("AMOUNT"),
          PcfFooterAmount(summaryValue(PcfSummarySDS, "AMOUNT")));
    place(PcfGiftFooter, QStringLiteral("GIFT_PREMIUM"),
          PcfFooterAmount(summaryValue(PcfSummarySDS, "GIFT_PREMIUM")));
}

void TMemberPcfPage::EditReceiptsClick(TObject *)
{
    QApplication::processEvents();
    m_form->SaveButtonClick(m_form->SaveButton);
    // The balance handed over is the one in the summary as last opened, or nullopt if it has none.
    ShowPcfReceiptForm(m_form->MemberTableID(), TPcfReceiptMode::Receipts,
                       summaryValue(PcfSummarySDS, "AVAILABLE_BALANCE"));
    PcfSDS->Close();
    PcfSDS->Open();
}

void TMemberPcfPage::EditGiftsClick(TObject *)
{
    // Events still queued are handled before the record is saved, and the save comes before the
    // gift form opens.
    QApplication::processEvents();
    m_form->SaveButtonClick(m_form->SaveButton);
    ShowPcfReceiptForm(m_form->MemberTableID(), TPcfReceiptMode::Gifts,
                       summaryValue(PcfSummarySDS, "AVAILABLE_BALANCE"));
}

// Does nothing without a member record. Closing the summary first matters: the footer opens it
// only when it is closed, so an open one would keep showing the previous totals.
void TMemberPcfPage::UpdatePcfDatasets()
{
    if (hasRecord(m_form->MemberSDS)) {
        // The receipts' footer opens the summary as they open: one read of it, not two.
        PcfSummarySDS->Close();
        reopen(PcfSDS);
        // The footer skips the summary when the member id is not positive; opening it here still
        // runs pcfSummaryOpened, which resets the balance text and the gift button.
        if (!PcfSummarySDS->Active())
            PcfSummarySDS->Open();
    }
}
