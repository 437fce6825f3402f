// The member window's money side: the payment history page with its filters, sort orders,
// colours, footer and totals; the current charges and permit status on the Basic page; the
// calculated-dues check; and the payment commands, which hand over to the windows of the money
// subsystem through the member money services.

#include "members/MemberPaymentsPage.h"

#include "controls/CSPC.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberMoneyServices.h"
#include "members/core/MemberPaymentRules.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

using namespace members;
using namespace members::payment_messages;

namespace {

// Parameter name under which UpdatePaymentDatasets binds the member's key, and also the field
// ShowTransDetailsReadOnly reads to tell whether the history has a row.
const QString SMoneyMemberKey = QStringLiteral("MEMBER_TABLE_ID");

// Returns an empty text for a null pointer, a closed dataset or a missing field, so callers can
// compare codes without testing first. An empty result therefore does not tell a missing field
// from a blank value.
QString moneyText(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet && dataSet->Active() ? dataSet->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

// Same tolerance as moneyText, with 0 for a missing or NULL field. Callers that pass the result on
// as a key hand over 0 when the dataset has no value to give.
int moneyInteger(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet && dataSet->Active() ? dataSet->FindField(name) : nullptr;
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// True when there is a current row to act on. The commands test this before they read keys from
// the history, because moneyText and moneyInteger would quietly give blanks and zeros instead.
bool moneyRecord(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

/// Reads row `row` (0-based) of the grid's dataset into `body`, the current row directly.
bool readGridRow(TDBGrid *grid, int row, const std::function<void(TDataSet *)> &body)
{
    TDataSet *ds = grid->Model()->DataSet();
    if (!ds || ds->IsEmpty())
        return false;
    // The current row is read where it stands, without moving the dataset; other rows go through
    // WithRecord.
    if (row == grid->Model()->currentRow()) {
        body(ds);
        return true;
    }
    // Grid rows count from 0 and record numbers from 1, so grid row 2 is record 3. The result is
    // passed on, so a row that could not be read comes back as false and the colour methods fall
    // back to no colour.
    return ds->WithRecord(row + 1, [&] { body(ds); });
}

/// Paints each cell in the colours its form gives it; the highlighted cell keeps its own.
class MoneyCellDelegate : public QStyledItemDelegate
{
public:
    using ColorsFor = std::function<TCellColors(int Row, const QString &FieldName, bool Selected)>;

    MoneyCellDelegate(TzbvDBGrid *grid, ColorsFor colors)
        : QStyledItemDelegate(grid), m_grid(grid), m_colors(std::move(colors))
    {
    }

protected:
    // Runs for each cell painted, so the colour callback must be quick and must not change the
    // dataset. The base call comes first because it fills in the option that the colours then
    // override.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        TField *field = m_grid->Model()->fieldAt(index.column());
        if (!field)
            return;
        const bool selected = option->state & QStyle::State_Selected;
        TCellColors colors;
        try {
            colors = m_colors(index.row(), field->FieldName(), selected);
        } catch (const Exception &) {
            // An exception must not leave a paint routine, since Qt does not support throwing
            // through its event handling. The cell is then drawn in its standard look.
            return;
        }
        if (colors.Background != clNone) {
            option->backgroundBrush = QBrush(ColorToQColor(colors.Background));
            // Without this the style would paint the selection highlight over the brush just set.
            // A callback that wants to keep the highlight leaves Background at clNone, and this
            // block is skipped.
            option->state &= ~QStyle::State_Selected;
        }
        if (colors.Font != clNone) {
            option->palette.setColor(QPalette::Text, ColorToQColor(colors.Font));
            // A selected cell draws its text with HighlightedText, so both palette roles are set;
            // with Text alone the colour would be lost on the highlighted cell.
            option->palette.setColor(QPalette::HighlightedText, ColorToQColor(colors.Font));
        }
    }

private:
    TzbvDBGrid *m_grid;
    ColorsFor m_colors;
};

/// An open sub-record dataset that holds nothing unsaved is read again in place, in one read,
/// its fields and its grid's columns kept; a closing and opening reads twice and builds both
/// again.
bool rereadableInPlace(const TzbvCustomSQLDataset *dataSet)
{
    // The tests run in this order because state and change count matter only for an open dataset.
    // With a pending edit, or with one change still in the log, the answer is false and
    // UpdatePaymentDatasets closes and opens instead.
    return dataSet->Active() && dataSet->State() == dsBrowse && dataSet->ChangeCount() == 0;
}

} // namespace

/// The history grid's footer row: each text under its column, in the footer colours.
class TTransHistoryFooter : public TPanel
{
public:
    // The footer has no columns of its own: it measures the grid's header each time it paints.
    // These signals cover what can shift that geometry (resizing, moving, scrolling, a model
    // reset), and each one just asks for a repaint. With this object as context, the connections
    // end when the footer is destroyed.
    TTransHistoryFooter(QWidget *parent, TzbvDBGrid *grid) : TPanel(parent), m_grid(grid)
    {
        QHeaderView *header = grid->horizontalHeader();
        const auto repaint = [this] { update(); };
        connect(header, &QHeaderView::sectionResized, this, repaint);
        connect(header, &QHeaderView::sectionMoved, this, repaint);
        connect(header, &QHeaderView::geometriesChanged, this, repaint);
        connect(grid->Model(), &QAbstractItemModel::modelReset, this, repaint);
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    }

    // Footer texts by upper-case field name; the empty key holds the caption for the leftmost
    // column. It is a plain map, so whoever changes it must call update() afterwards, as
    // TransHistoryGridUpdateFooter does.
    QMap<QString, QString> Texts;

protected:
    // Walks the header's sections by logical index and takes each one's position from the header,
    // so texts stay under their columns after the user moves or scrolls them.
    void paintEvent(QPaintEvent *event) override
    {
        TPanel::paintEvent(event);
        QPainter painter(this);
        QHeaderView *header = m_grid->horizontalHeader();
        const int offset =
            m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
        // Visual position 0 translated to a logical index: the caption belongs to whichever column
        // is leftmost now, not to the first one designed.
        const int first = header->logicalIndex(0);
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            TField *field = m_grid->Model()->fieldAt(logical);
            const QString key = logical == first ? QString()
                                : field          ? field->FieldName()
                                                 : QString();
            const QString text = Texts.value(key);
            if (logical != first && text.isEmpty())
                continue;
            // Section positions are relative to the header's viewport, while the footer spans the
            // whole grid, so the row header's width and the frame are added. With a 20 pixel row
            // header, a 1 pixel frame and a section at 100, the cell starts at 121.
            const QRect cell(offset + m_grid->frameWidth() +
                                 header->sectionViewportPosition(logical),
                             0, header->sectionSize(logical), height());
            if (logical == first) {
                // The caption may run on under the next columns, which have none.
                painter.drawText(cell.adjusted(3, 0, 200, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 text);
                continue;
            }
            // The fill is inset by a pixel at the top, right and bottom, which leaves a thin gap
            // between neighbouring amounts. The colour is chosen from the text itself, so no
            // separate state has to be kept with it.
            painter.fillRect(cell.adjusted(0, 1, -1, -1), ColorToQColor(FooterColor(text)));
            painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, text);
        }
    }

private:
    TzbvDBGrid *m_grid;
};

// ---------------------------------------------------------------------------------------------
// Controls and handlers of the money side

TMemberPaymentsPage::TMemberPaymentsPage(TMemberForm *Form) : QObject(Form), m_form(Form) {}

// Builds the controls that wirePaymentHandlers later connects, so it has to run first. The two
// grids and the datasets must already exist, because columns, indexes and fields are attached to
// them here.
void TMemberPaymentsPage::buildPaymentHistoryControls()
{
    // Looks a button up by its object name among the form's children and gives null when none has
    // it. wirePaymentHandlers uses these pointers without testing them, so renaming a button on
    // the form means changing the name here too.
    auto barButton = [this](const char *name) {
        return m_form->findChild<TBitBtn *>(QLatin1String(name));
    };
    PrintBtn = barButton("PrintBtn");
    bbShowTransDetails = barButton("bbShowTransDetails");
    OpenTransactionBtn = barButton("OpenTransactionBtn");
    bbAddCharge = barButton("bbAddCharge");
    bbReceipt = barButton("bbReceipt");
    bbWaiver = barButton("bbWaiver");
    bbTax = barButton("bbTax");
    bbEReceipt = barButton("bbEReceipt");
    bbDckoCharge = barButton("bbDckoCharge");
    if (m_form->TransButton)
        m_form->TransButton->SetCaption(QStringLiteral("Pa&yment"));

    // The history: designed columns, the two local sort orders, title clicks and a footer.
    TransHistoryGrid->SetSelected(TransHistoryColumns());
    // MemberTransSDSBeforeOpen compares this version with the grid's last one to decide which
    // columns to append, so the version belongs with the column list: both are set here, before
    // Loaded().
    TransHistoryGrid->SetCurrentGridVersion(TransHistoryGridVersion);
    TransHistoryGrid->Loaded();
    TransHistoryGrid->horizontalHeader()->setSectionsClickable(true);
    // Both indexes lead with the member key, which stays ascending because DescFields leaves it
    // out. Within a member the newest date comes first, and SECONDARY_ORDER_BY settles the order
    // of rows that share a transaction date.
    TIndexDefs &indexes = MemberTransSDS->IndexDefs();
    TIndexDef &byDate =
        indexes.Add(IndexDescendingDate, QStringLiteral("MEMBER_TABLE_ID;TRANSACTION_DATE;"
                                                        "SECONDARY_ORDER_BY"));
    byDate.DescFields = QStringLiteral("TRANSACTION_DATE;SECONDARY_ORDER_BY");
    TIndexDef &byPaidThru = indexes.Add(IndexDescendingPaidThruDate,
                                        QStringLiteral("MEMBER_TABLE_ID;DUES_PAID_FROM_DATE"));
    byPaidThru.DescFields = QStringLiteral("DUES_PAID_FROM_DATE");
    // The history starts in date order; a click on a column title changes the index name in
    // TransHistoryGridTitleButtonClick.
    MemberTransSDS->SetIndexName(IndexDescendingDate);

    TransTotalsPanel = new TPanel(m_form->PaymentHistoryTab);
    TransTotalsPanel->setObjectName(QStringLiteral("TransTotalsPanel"));
    TransTotalsPanel->SetAlign(alBottom);
    TransTotalsPanel->SetHeight(64);
    TransTotalsPanel->SetBevelOuter(bvNone);
    TransHistoryFooter = new TTransHistoryFooter(m_form->PaymentHistoryTab, TransHistoryGrid);
    TransHistoryFooter->setObjectName(QStringLiteral("TransHistoryFooter"));
    TransHistoryFooter->SetAlign(alBottom);
    TransHistoryFooter->SetHeight(20);
    TransHistoryFooter->SetBevelOuter(bvNone);
    TDataSource *status = m_form->sourceFor(DuesChargeStatusBDS);
    // Makes one caption and amount pair. The caption is 230 wide and the amount starts at left +
    // 234 with a width of 80, so a pair at 0 ends at 314 and the second column can start at 320.
    // The lowest row, at top 42, ends at 60 and fits the panel's height of 64. Captions are not
    // set here but by UpdateTransGridColumnHeaders, since they depend on the member type.
    auto total = [&](TLabel *&label, const char *name, const char *valueName, const char *field,
                     int left, int top) {
        label = new TLabel(TransTotalsPanel);
        label->setObjectName(QLatin1String(name));
        label->SetAutoSize(false);
        label->SetBounds(left, top + 2, 230, 16);
        label->SetAlignment(taRightJustify);
        auto *value = new TDBText(TransTotalsPanel);
        value->setObjectName(QLatin1String(valueName));
        value->SetBounds(left + 234, top + 2, 80, 16);
        value->SetDataSource(status);
        value->SetDataField(QLatin1String(field));
    };
    // The totals read as money, with the sign and format of the payment window and history.
    DuesChargeStatusBDS->AfterOpen = [previous =
                                          DuesChargeStatusBDS->AfterOpen](TDataSet *DataSet) {
        // A handler installed earlier was captured before this one replaced it, and runs first, so
        // its work is kept. The formats are applied after opening, when the fields exist, and a
        // name the query does not return is skipped.
        if (previous)
            previous(DataSet);
        for (const char *name : {"YTD_DUES_OWED", "DUES_LY_BALANCE", "LAST_YEAR_DUES_OWED",
                                 "LAST_YEAR_NON_DCO_DUES_PAID", "LAST_YEAR_DCO_DUES_PAID"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->SetDisplayFormat(QStringLiteral("$0.00"));
    };
    // Two columns of totals, so that the long last-year captions and their amounts fit the
    // smaller form: this year's and last year's owing, then last year's payments.
    total(Label44, "Label44", "YTDDuesOwedText", "YTD_DUES_OWED", 0, 2);
    total(Label41, "Label41", "LYDuesBalanceText", "DUES_LY_BALANCE", 0, 22);
    total(LYDuesOwedLabel, "LYDuesOwedLabel", "LYDuesOwedText", "LAST_YEAR_DUES_OWED", 0, 42);
    total(LastYearDuesPaidNonDCOLabel, "LastYearDuesPaidNonDCOLabel", "LYDuesPaidNonDCOText",
          "LAST_YEAR_NON_DCO_DUES_PAID", 320, 2);
    total(LastYearDuesPaidDCO, "LastYearDuesPaidDCO", "LYDuesPaidDCOText",
          "LAST_YEAR_DCO_DUES_PAID", 320, 22);

    // The Basic page: the recorded dues amount, the permit status and the standing notice.
    Label39 = new TLabel(m_form->gbMembership);
    Label39->setObjectName(QStringLiteral("Label39"));
    Label39->SetAutoSize(false);
    Label39->SetBounds(598, 101, 94, 16);
    DuesAmountEdit = new TDBEdit(m_form->gbMembership);
    DuesAmountEdit->setObjectName(QStringLiteral("DuesAmountEdit"));
    DuesAmountEdit->SetBounds(598, 117, 94, 21);
    DuesAmountEdit->SetDataSource(m_form->PrimaryDataSource);
    DuesAmountEdit->SetDataField(QStringLiteral("DUES_AMOUNT"));
    // The edit shows the recorded amount for comparison with the calculated one;
    // SetupCalcDuesQuery marks a difference between the two.
    DuesAmountEdit->SetReadOnly(true);
    m_form->LabelLicense->SetWidth(50);
    PermitStatusLabel = new TLabel(m_form->gbCurrentCharges);
    PermitStatusLabel->setObjectName(QStringLiteral("PermitStatusLabel"));
    PermitStatusLabel->SetAlign(alTop);
    PermitStatusLabel->SetAutoSize(false);
    PermitStatusLabel->SetHeight(18);
    // A transparent label would not show its background, and UpdatePaymentDatasets reports the
    // permit status through that colour as well as through the text.
    PermitStatusLabel->SetTransparent(false);
    PermitStatusLabel->SetVisible(false);
    NotInGoodStandingLabel = new TLabel(m_form->gbCurrentCharges);
    NotInGoodStandingLabel->setObjectName(QStringLiteral("NotInGoodStandingLabel"));
    NotInGoodStandingLabel->SetCaption(QStringLiteral("Not in good standing"));
    NotInGoodStandingLabel->SetAlign(alTop);
    NotInGoodStandingLabel->SetVisible(false);
    // Each line is field name, width and title, separated by tabs: "CHARGE_BALANCE", 10,
    // "Balance". UpdateTransGridColumnHeaders depends on the same layout when it replaces the
    // third part of a history column.
    CurrentChargeGrid->SetSelected({QStringLiteral("DESCRIPTION\t14\tFee Description"),
                                    QStringLiteral("CHARGE_BALANCE\t10\tBalance")});

    // DESCRIPTION is not read from the query: as a calculated field it gets its value from the
    // OnCalcFields handler set in wirePaymentHandlers. The grid column defined above refers to it
    // by this field name.
    auto *description = new TStringField(UnpaidChargeBDS);
    description->setObjectName(QStringLiteral("UnpaidChargeBDSDESCRIPTION"));
    description->SetFieldName(QStringLiteral("DESCRIPTION"));
    description->SetSize(50);
    description->SetFieldKind(fkCalculated);
    description->SetDataSet(UnpaidChargeBDS);
    // Must stay after the labels are created, because it sets the captions of Label39, Label41,
    // Label44 and the last-year labels without testing the pointers.
    UpdateTransGridColumnHeaders();
}

// Connects controls and datasets to this page's methods. It needs the pointers that
// buildPaymentHistoryControls fills in, and the dataset hooks below must be in place before the
// datasets open, or the first open misses them.
void TMemberPaymentsPage::wirePaymentHandlers()
{
    if (m_form->TransButton)
        m_form->TransButton->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::TransButtonClick);
    bbTrans2->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::TransButtonClick);
    OpenTransactionBtn->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::OpenTransactionBtnClick);
    bbShowTransDetails->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbShowTransDetailsClick);
    TransHistoryGrid->OnDblClick = GuardedClick(m_form, this, &TMemberPaymentsPage::TransHistoryGridDblClick);
    PrintBtn->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::PreviewBtnClick);
    bbAddCharge->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbAddChargeClick);
    bbWaiver->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbWaiverClick);
    bbDckoCharge->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbDckoChargeClick);
    bbTax->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbTaxClick);
    bbReceipt->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbReceiptClick);
    bbEReceipt->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::bbEReceiptClick);
    TransMedicBtn->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::TransMedicBtnClick);
    m_form->PayWebDuesBtn->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::PayWebDuesBtnClick);
    // The three boxes share one handler, since the filter is built again from the state of all of
    // them whichever was clicked.
    for (TCheckBox *box : {cbDisplayAllPayments, cbCharges, cbPayments})
        box->OnClick = GuardedClick(m_form, this, &TMemberPaymentsPage::cbDisplayAllPaymentsClick);

    // The header reports a logical index, which stays with its column when the user moves it, so
    // fieldAt finds the clicked field. This is a Qt signal and not an OnClick, hence the explicit
    // RunGuarded around the handler.
    connect(TransHistoryGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) {
                if (TField *field = TransHistoryGrid->Model()->fieldAt(logical))
                    RunGuarded(m_form,
                               [&] { TransHistoryGridTitleButtonClick(field->FieldName()); });
            });
    TransHistoryGrid->setItemDelegate(new MoneyCellDelegate(
        TransHistoryGrid, [this](int Row, const QString &FieldName, bool Selected) {
            // The highlighted cell keeps the highlight.
            return Selected ? TCellColors() : TransHistoryGridCalcCellColors(Row, FieldName);
        }));
    // Colours just the balance cell. When it is selected the colour goes to the font, so the
    // delegate leaves the highlight in place; otherwise it fills the background. For a row that
    // cannot be read the colour is clNone, which changes nothing in either case.
    CurrentChargeGrid->setItemDelegate(new MoneyCellDelegate(
        CurrentChargeGrid, [this](int Row, const QString &FieldName, bool Selected) {
            TCellColors colors;
            if (FieldName.compare(QLatin1String("CHARGE_BALANCE"), Qt::CaseInsensitive) != 0)
                return colors;
            const TColor color = CurrentChargeBalanceColor(Row);
            if (Selected)
                colors.Font = color;
            else
                colors.Background = color;
            return colors;
        }));

    // The edit button follows the row.
    auto *history = TransHistoryGrid->DataSource();
    // Field is null when the row or the whole dataset changed, and set when a single field did.
    // Editing permission depends on the row, so single-field changes are passed over.
    history->OnDataChange = [this](TObject *, TField *Field) {
        if (!Field)
            OpenTransactionBtn->SetEnabled(PaymentOKForEditing());
    };
    // The earlier handler is kept and runs first. Missing columns are added before the open, so
    // the grid already has them when the rows arrive.
    MemberTransSDS->BeforeOpen = [this, previous = MemberTransSDS->BeforeOpen](TDataSet *DataSet) {
        if (previous)
            previous(DataSet);
        MemberTransSDSBeforeOpen();
    };
    // Also chained to the earlier handler. The field name is the part of each column line before
    // its first tab, and only decimal and currency fields get the money format, so date and text
    // columns keep theirs.
    MemberTransSDS->AfterOpen = [this, previous = MemberTransSDS->AfterOpen](TDataSet *DataSet) {
        if (previous)
            previous(DataSet);
        // Amounts show their cents.
        for (const QString &line : TransHistoryColumns())
            if (TField *field = DataSet->FindField(line.section(QLatin1Char('\t'), 0, 0));
                field && (field->DataType() == ftBCD || field->DataType() == ftFMTBcd ||
                          field->DataType() == ftCurrency))
                field->SetDisplayFormat(QStringLiteral("0.00"));
        // Only the first open renames the columns; later ones keep the captions set.
        if (MemberTransSDS->Tag() == 0) {
            // The tag is this dataset's mark that the first open has happened. Other code must not
            // use it for something else, or the captions would be set again or not at all.
            MemberTransSDS->SetTag(1);
            UpdateTransGridColumnHeaders();
        }
    };
    // Consulted only while the dataset is filtered. UpdatePaymentDatasets switches filtering off
    // for a while to search the unfiltered charges and then on again.
    UnpaidChargeBDS->OnFilterRecord = [](TDataSet *DataSet, bool &Accept) {
        Accept = ShownChargeCode(moneyText(DataSet, QStringLiteral("CHARGE_CODE")));
    };
    // The text also depends on the member's type, read from the member dataset at the time of
    // calculation. The member row should therefore be current before the charges are read, or the
    // descriptions follow the previous member's type.
    UnpaidChargeBDS->OnCalcFields = [this](TDataSet *DataSet) {
        if (TField *text = DataSet->FindField(QStringLiteral("DESCRIPTION")))
            text->SetAsString(ChargeDescription(
                moneyText(DataSet, QStringLiteral("CHARGE_CODE")),
                moneyText(DataSet, QStringLiteral("CHARGE_DESCRIPTION")),
                moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_TYPE_CODE"))));
    };
}

// ---------------------------------------------------------------------------------------------
// Datasets and what they show

void TMemberPaymentsPage::SetTransFilter()
{
    // Combines the member's own division with the three check boxes, so it has to run again when
    // another member is loaded as well as when a box is clicked.
    const QString filter =
        TransFilter(moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_DIVISION_CODE")),
                    cbDisplayAllPayments->Checked(), cbCharges->Checked(), cbPayments->Checked());
    // The new text is set before filtering is switched on, so the rows are not filtered by the old
    // one first. An empty text means no restriction, and filtering is then switched off.
    MemberTransSDS->SetFilter(filter);
    MemberTransSDS->SetFiltered(!filter.isEmpty());
}

// Brings a grid whose column list comes from an earlier grid version up to date: the columns found
// missing go at the end, and the order and widths already there are kept.
void TMemberPaymentsPage::MemberTransSDSBeforeOpen()
{
    const QStringList extra =
        TransColumnsToAppend(TransHistoryGrid->CurrentGridVersion(),
                             TransHistoryGrid->LastGridVersion(), TransHistoryGrid->Selected());
    if (!extra.isEmpty())
        TransHistoryGrid->SetSelected(TransHistoryGrid->Selected() + extra);
}

// Fits the dues captions to the member's type, both in the grid titles and on the labels. It works
// on a copy of the column list and hands it back only if a title changed.
void TMemberPaymentsPage::UpdateTransGridColumnHeaders()
{
    const TTransCaptions captions =
        TransCaptions(moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_TYPE_CODE")));
    QStringList selected = TransHistoryGrid->Selected();
    const std::pair<QString, QString> titles[] = {
        {QStringLiteral("DUES_AMOUNT"), captions.DuesAmount},
        {QStringLiteral("DUES_BALANCE"), captions.DuesBalance},
        {QStringLiteral("DUES_PAID_FROM_DATE"), captions.DuesFrom},
        {QStringLiteral("DUES_PAID_THRU_DATE"), captions.DuesThru}};
    for (QString &line : selected) {
        // Only the dues columns are retitled: the others are left unsplit, since every member
        // shown passes through here.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line without a tab is taken whole as the field name. The view avoids copying the text
        // for columns that are not retitled.
        const QStringView name = QStringView(line).left(tab < 0 ? line.size() : tab);
        if (std::none_of(std::begin(titles), std::end(titles), [name](const auto &title) {
                return name.compare(title.first, Qt::CaseInsensitive) == 0;
            }))
            continue;
        QStringList parts = line.split(QLatin1Char('\t'));
        // For a line split into "DUES_BALANCE", "10" and "Balance", the third part becomes the
        // caption for this member type, while name and width stay. A line with fewer than three
        // parts has no title to replace and is joined again unchanged.
        for (const auto &[field, title] : titles)
            if (parts.size() >= 3 && parts[0].compare(field, Qt::CaseInsensitive) == 0)
                parts[2] = title;
        line = parts.join(QLatin1Char('\t'));
    }
    // Setting the list makes the grid take its columns anew, so it is skipped when nothing
    // differs, as when the next member has the same type.
    if (selected != TransHistoryGrid->Selected())
        TransHistoryGrid->SetSelected(selected);
    TransHistoryGrid->horizontalHeader()->viewport()->update();
    Label41->SetCaption(captions.LYBalance);
    Label44->SetCaption(captions.YTDOwed);
    LYDuesOwedLabel->SetCaption(captions.LYOwed);
    LastYearDuesPaidNonDCOLabel->SetCaption(captions.LYPaidNonDCO);
    LastYearDuesPaidDCO->SetCaption(captions.LYPaidDCO);
    Label39->SetCaption(captions.QtrAmount);
}

void TMemberPaymentsPage::TransHistoryGridUpdateFooter()
{
    // A reference to the footer's own map: the edits below take effect at its next paint, which
    // the update() at the end requests.
    QMap<QString, QString> &texts = TransHistoryFooter->Texts;
    // The old texts go first, so that a member without a status row, or a failure further down,
    // does not leave the previous member's amounts on show.
    for (const char *name : {"", "DUES_BALANCE", "INITIATION_FEE_AMOUNT", "LATE_FEE_AMOUNT",
                             "PERMIT_AMOUNT", "OTHER_AMOUNT"})
        texts.remove(QLatin1String(name));
    try {
        if (moneyRecord(DuesChargeStatusBDS)) {
            // FieldByName raises when the field is missing, which ends the filling at that point.
            // If PERMIT_BALANCE were absent, the caption and the first two amounts would already
            // be in place and would stay. An amount of 12.5 reads as $12.50.
            auto money = [this](const char *name) {
                TField *field = DuesChargeStatusBDS->FieldByName(QLatin1String(name));
                return FormatCurr(QStringLiteral("$0.00"), field->AsCurrency());
            };
            texts.insert(QString(), SFooterBalance);
            texts.insert(QStringLiteral("DUES_BALANCE"), money("DUES_BALANCE"));
            // The key is the history column the amount stands under, and the argument is the field
            // of the status query. The two names differ for initiation fee and permit, so they
            // have to be paired by hand.
            texts.insert(QStringLiteral("INITIATION_FEE_AMOUNT"), money("INIT_BALANCE"));
            texts.insert(QStringLiteral("PERMIT_AMOUNT"), money("PERMIT_BALANCE"));
        }
    } catch (const Exception &) {
        // A footer that cannot be filled stays as far as it got.
    }
    TransHistoryFooter->update();
}

// Keys are stored in upper case, so the name is raised to match. An empty name gives the caption,
// and a column without a footer text gives an empty string.
QString TMemberPaymentsPage::TransFooterText(const QString &FieldName) const
{
    return TransHistoryFooter->Texts.value(FieldName.toUpper());
}

TCellColors TMemberPaymentsPage::TransHistoryGridCalcCellColors(int Row,
                                                                const QString &FieldName) const
{
    TTransRow row;
    // The values are copied out inside the callback because the dataset stands on the wanted row
    // only while it runs. The delegate asks for cells in paint order, not just for the current
    // row.
    const bool read = readGridRow(TransHistoryGrid, Row, [&row](TDataSet *ds) {
        row.Reconciled = moneyText(ds, QStringLiteral("RECONCILED"));
        row.AdjustmentCode = moneyText(ds, QStringLiteral("ADJUSTMENT_CODE"));
        row.Voided = moneyText(ds, QStringLiteral("VOIDED"));
        row.DivisionCode = moneyText(ds, QStringLiteral("MEMBER_DIVISION_CODE"));
        row.DuesChargeTableID = moneyInteger(ds, QStringLiteral("DUES_CHARGE_TABLE_ID"));
        row.LastDcoBalanceCTID = moneyInteger(ds, QStringLiteral("LAST_DCO_BALANCE_CTID"));
    });
    if (!read)
        return {};
    // The member's own division goes along with the row's, so the rule can compare the two.
    return TransCellColors(row, FieldName,
                           moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_DIVISION_CODE")));
}

TColor TMemberPaymentsPage::CurrentChargeBalanceColor(int Row) const
{
    Decimal balance;
    // FieldByName raises if the column is missing; the cell delegate catches that and draws the
    // cell plainly. An unread row gives clNone, which the delegate takes as no colour.
    if (!readGridRow(CurrentChargeGrid, Row, [&balance](TDataSet *ds) {
            balance = ds->FieldByName(QStringLiteral("CHARGE_BALANCE"))->AsCurrency();
        }))
        return clNone;
    return ChargeBalanceColor(balance);
}

void TMemberPaymentsPage::TransHistoryGridTitleButtonClick(const QString &FieldName)
{
    // Changing the local index reorders the rows already held, without reading them from the
    // database again.
    MemberTransSDS->SetIndexName(TransSortIndexFor(FieldName));
}

// Brings charges, dues status, history, footer and captions in line with the current member.
// Charges and status each take one of three ways: kept if this load has just read them, refreshed
// in place if open and unchanged, or closed and opened again. Without a member they are closed and
// stay closed. The commands that add a charge or waiver call this to show their result.
void TMemberPaymentsPage::UpdatePaymentDatasets()
{
    const bool loaded = moneyRecord(m_form->MemberSDS);
    const Variant key(m_form->MemberTableID());
    {
        UnpaidChargeBDS->DisableControls();
        // Runs when the block is left, also when a read raises. The filter goes back on before the
        // controls are enabled, so the grid does not briefly show charges the filter hides.
        const auto enable = qScopeGuard([this] {
            UnpaidChargeBDS->SetFiltered(true);
            UnpaidChargeBDS->EnableControls();
        });
        // Rows the member load has just read for this member are not read again; others are
        // read again in place where that can be done.
        const bool current = loaded && m_form->ReadInThisLoad(UnpaidChargeBDS);
        const bool inPlace = loaded && !current && rereadableInPlace(UnpaidChargeBDS);
        // Reached without a member, or when the dataset is closed, being edited or holding
        // changes. Closing here comes before the parameter is set, so that the open below reads
        // for the new key.
        if (!current && !inPlace)
            UnpaidChargeBDS->Close();
        // The search for the permit charge below has to see the unfiltered rows, including any
        // whose code the filter would hide.
        UnpaidChargeBDS->SetFiltered(false);
        if (TParam *param = UnpaidChargeBDS->Params().FindParam(SMoneyMemberKey))
            param->SetValue(key);
        UnpaidChargeBDS->SetFetchOnDemand(true);
        // Both ways follow the parameter assignment, so they read for the current member. Rows
        // that are already current go through neither branch.
        if (inPlace)
            UnpaidChargeBDS->Refresh();
        else if (loaded && !current)
            UnpaidChargeBDS->Open();

        const bool permitMember =
            moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_TYPE_CODE")) ==
            QLatin1String("PERMIT");
        PermitStatusLabel->SetVisible(loaded && permitMember);
        bool found = false;
        std::optional<QDate> paidThru;
        // The loaded test comes first because without a member the dataset has been closed above
        // and cannot be searched.
        if (loaded &&
            UnpaidChargeBDS->Locate(QStringLiteral("CHARGE_CODE"), Variant(QStringLiteral("4")))) {
            found = true;
            TField *date = UnpaidChargeBDS->FieldByName(QStringLiteral("PAID_THRU_DATE"));
            // A charge with no date leaves paidThru empty while found is true. PermitStatus can
            // thus tell three cases apart: no permit charge, a charge without a date, and a charge
            // paid through a given day.
            if (!date->IsNull())
                paidThru = date->AsDateTime().toDate();
        }
        const TPermitStatus permit = PermitStatus(found, paidThru, Date().toDate());
        PermitStatusLabel->SetCaption(permit.Text);
        PermitStatusLabel->SetColor(permit.Color);
        // Locate may have left the cursor on the permit charge; the grid should start at its first
        // row.
        if (UnpaidChargeBDS->Active())
            UnpaidChargeBDS->First();
    }

    // The same choice as for the charges, made separately, because one dataset may be current or
    // refreshable while the other is not.
    const bool statusCurrent = loaded && m_form->ReadInThisLoad(DuesChargeStatusBDS);
    const bool statusInPlace =
        loaded && !statusCurrent && rereadableInPlace(DuesChargeStatusBDS);
    if (!statusCurrent && !statusInPlace)
        DuesChargeStatusBDS->Close();
    if (TParam *param = DuesChargeStatusBDS->Params().FindParam(SMoneyMemberKey))
        param->SetValue(key);
    if (statusInPlace) {
        // Its grid and controls are told once, of the rows on the first one.
        const th::DisableControlsScope controls(DuesChargeStatusBDS);
        DuesChargeStatusBDS->Refresh();
        DuesChargeStatusBDS->First();
    } else if (loaded && !statusCurrent) {
        DuesChargeStatusBDS->Open();
    }
    NotInGoodStandingLabel->SetVisible(false);

    // A history that has not been opened yet is left closed. Reopening runs the BeforeOpen and
    // AfterOpen hooks, so columns and amount formats are applied again.
    if (MemberTransSDS->Active()) {
        MemberTransSDS->Close();
        MemberTransSDS->Open();
    }
    // Comes after the status read, because the footer amounts are taken from DuesChargeStatusBDS.
    // Without a member that dataset is closed and the footer ends up empty.
    TransHistoryGridUpdateFooter();
    UpdateTransGridColumnHeaders();
}

// Answers from the charge rows held, opening the dataset only if it is closed. The open uses the
// member key last bound by UpdatePaymentDatasets, so that should have run for this member.
bool TMemberPaymentsPage::BalanceDueExists()
{
    if (!UnpaidChargeBDS->Active())
        UnpaidChargeBDS->Open();
    return !UnpaidChargeBDS->IsEmpty();
}

// Looks up the dues that follow from the member's present codes and shows them beside the recorded
// amount, in yellow when the two differ. The codes come from the member dataset as it stands, so
// values being edited count too.
void TMemberPaymentsPage::SetupCalcDuesQuery()
{
    // Clears the yellow of an earlier check, since the code below only ever sets it.
    m_form->CalcDuesEdit->SetColor(clWindow);
    GetDuesAmountSDs->Close();
    const QStringList names{
        QStringLiteral("MEMBER_DIVISION_CODE"), QStringLiteral("MEMBER_TYPE_CODE"),
        QStringLiteral("EMPLOYER_CODE"),        QStringLiteral("WORKING_AS_POSITION"),
        QStringLiteral("DUES_TYPE_CODE"),       QStringLiteral("MEMBER_STATUS_CODE")};
    for (const QString &name : names) {
        // Parameters have the same names as the member fields, so one list serves for both. One
        // the query does not have yet is created without a type, and a missing field or closed
        // member dataset binds an empty value, so no value from the previous member is left
        // behind.
        TParam *param = GetDuesAmountSDs->Params().FindParam(name);
        if (!param)
            param = &GetDuesAmountSDs->Params().CreateParam(ftUnknown, name, ptInput);
        TField *field = m_form->MemberSDS->Active() ? m_form->MemberSDS->FindField(name) : nullptr;
        param->SetValue(field ? field->Value() : Variant());
    }
    GetDuesAmountSDs->Open();
    TField *amount = GetDuesAmountSDs->FindField(QStringLiteral("DUES_AMOUNT"));
    // No row and a NULL amount both count as no result: the edit is then blank and is not marked,
    // which keeps "no rate found" distinct from dues of 0.00.
    const bool computed = amount && !GetDuesAmountSDs->IsEmpty() && !amount->IsNull();
    m_form->CalcDuesEdit->SetText(
        computed ? FormatCurr(QStringLiteral("0.00"), amount->AsCurrency()) : QString());
    TField *recorded = m_form->MemberSDS->Active()
                           ? m_form->MemberSDS->FindField(QStringLiteral("DUES_AMOUNT"))
                           : nullptr;
    // Compared as cents, the precision shown. Calculated dues of 47.50 against a recorded 45.00
    // turn the edit yellow; equal amounts leave it in the window colour.
    if (computed && recorded && DiffersInCents(amount->AsCurrency(), recorded->AsCurrency()))
        m_form->CalcDuesEdit->SetColor(clYellow);
}

bool TMemberPaymentsPage::PaymentOKForEditing()
{
    // Without a current row the answer is false, so the edit button is disabled on an empty
    // history. The members:: prefix is needed because this method has the same name as the rule
    // and would otherwise hide it.
    return moneyRecord(MemberTransSDS) &&
           members::PaymentOKForEditing(
               moneyText(MemberTransSDS, QStringLiteral("RECONCILED")),
               moneyText(MemberTransSDS, QStringLiteral("ADJUSTMENT_CODE")));
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMemberPaymentsPage::TransButtonClick(TObject *)
{
    // Checked before anything else, so a refused payment neither saves the member nor touches the
    // buttons.
    if (!PaymentAllowedForStatus(
            moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_STATUS_CODE"))))
        throw Exception(SInactivePayment);
    // Guarded pointers, because events are processed and the member is saved before the buttons
    // are used again. A button destroyed in between becomes null and is skipped.
    QList<QPointer<TBitBtn>> buttons{bbTrans2};
    if (m_form->TransButton)
        buttons << m_form->TransButton;
    auto enable = [&buttons](bool Value) {
        for (TBitBtn *button : buttons)
            if (button)
                button->SetEnabled(Value);
    };
    enable(false);
    // Enables the buttons again however the method ends, including when the save or the payment
    // window raises.
    const auto reenable = qScopeGuard([&enable] { enable(true); });
    // Lets waiting events run while the buttons are disabled, so the disabled look is painted and
    // a second click already queued does not start another payment.
    Application->ProcessMessages();
    // The payment works from the stored member, so pending edits are saved first. If the save
    // raises, no payment is started.
    m_form->SaveButtonClick(m_form->SaveButton);
    // The save reloads the member, and with it the button states.
    enable(false);
    const MemberDuesServices &dues = GetMemberDuesServices();
    // The member key is read after the save. The last batch number goes along, or 0 when no
    // service supplies one.
    MoneySlot(GetMemberMoneyServices().StartNewPayment)(m_form->MemberTableID(),
                                                        dues.LastBatchID ? dues.LastBatchID() : 0);
}

void TMemberPaymentsPage::OpenTransactionBtnClick(TObject *)
{
    if (!moneyRecord(MemberTransSDS))
        return;
    // The button's enabled state already follows PaymentOKForEditing; this test at the click tells
    // the user why a reconciled payment does not open.
    if (moneyText(MemberTransSDS, QStringLiteral("RECONCILED")) == QLatin1String("T"))
        throw Exception(SReconciledPayment);
    OpenThisTransaction();
}

// Opens the payment of the current history row without checking it. Both callers here make sure of
// a row and its state first; without one the key would be 0.
void TMemberPaymentsPage::OpenThisTransaction()
{
    MoneySlot(GetMemberMoneyServices().OpenExistingPayment)(
        moneyInteger(MemberTransSDS, QStringLiteral("TRANSACTION_TABLE_ID")));
}

void TMemberPaymentsPage::bbShowTransDetailsClick(TObject *)
{
    ShowTransDetailsReadOnly();
}

void TMemberPaymentsPage::ShowTransDetailsReadOnly()
{
    TTransDetailsRequest request;
    request.Owner = this;
    // An empty member key means there is no current row. The request then goes out with just its
    // owner, and the details window is given no payment to show.
    if (!moneyText(MemberTransSDS, SMoneyMemberKey).isEmpty()) {
        request.PaymentTableID = moneyInteger(MemberTransSDS, QStringLiteral("PAYMENT_TABLE_ID"));
        request.Voided = moneyText(MemberTransSDS, QStringLiteral("VOIDED")) == QLatin1String("T");
        request.TransactionSource = MemberTransSDS;
    }
    MoneySlot(GetMemberMoneyServices().ShowTransDetailsReadOnly)(request);
}

void TMemberPaymentsPage::TransHistoryGridDblClick(TObject *)
{
    if (!moneyRecord(MemberTransSDS))
        return;
    // A row that may not be edited still opens, in the read-only window, so a double click shows
    // the transaction either way.
    if (PaymentOKForEditing())
        OpenThisTransaction();
    else
        ShowTransDetailsReadOnly();
}

void TMemberPaymentsPage::PreviewBtnClick(TObject *)
{
    // The option is tested before it is fetched. Without it the folder is empty and JoinReportPath
    // gets just the report's own name.
    const QString folder =
        OptionExists(QStringLiteral("StandardReportDirectory"))
            ? GlobalOptionByName(QStringLiteral("StandardReportDirectory"))->AsString()
            : QString();
    const QString file = JoinReportPath(folder, SPaymentHistoryReport);
    const MemberMoneyServices &money = GetMemberMoneyServices();
    // This service is optional: when none is registered, the program's general report printing
    // takes the same file and member key.
    if (money.PrintReportBuilderReport)
        money.PrintReportBuilderReport(file, QStringLiteral("MEMBERTABLEID"),
                                       m_form->MemberTableID());
    else
        MainPrintReportBuilderReport(file, QStringLiteral("MEMBERTABLEID"),
                                     m_form->MemberTableID());
}

void TMemberPaymentsPage::bbAddChargeClick(TObject *)
{
    // False means no charge was made, so there is nothing to read again or report.
    if (!MoneySlot(GetMemberMoneyServices().MakeMeANewDebitCharge)(
            m_form->MemberTableID(),
            moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_DIVISION_CODE"))))
        return;
    // The datasets are read again before the message, so the new charge already shows behind the
    // dialog.
    UpdatePaymentDatasets();
    ShowMessage(SChargeCreated);
}

void TMemberPaymentsPage::bbWaiverClick(TObject *)
{
    if (!MoneySlot(GetMemberMoneyServices().MakeMeAWaiver)(
            m_form->MemberTableID(),
            moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_DIVISION_CODE"))))
        return;
    UpdatePaymentDatasets();
    ShowMessage(SWaiverCreated);
}

void TMemberPaymentsPage::bbDckoChargeClick(TObject *)
{
    QString action;
    // The service fills in action, which is then added to the message to say what was done.
    if (!MoneySlot(GetMemberMoneyServices().MakeMeANewDCKOCharge)(
            m_form->MemberTableID(),
            moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_DIVISION_CODE")), action))
        return;
    UpdatePaymentDatasets();
    ShowMessage(SDckoCharge + action);
}

void TMemberPaymentsPage::bbTaxClick(TObject *)
{
    const QString email = moneyText(m_form->MemberSDS, QStringLiteral("HOME_E_MAIL"));
    const MemberMoneyServices &money = GetMemberMoneyServices();
    // The result is kept in a field as well as deciding whether a mail follows. False ends the
    // command after the summary, without a mail.
    EmailTaxStatement = MoneySlot(money.GetTaxSummary)(
        m_form->MemberTableID(),
        moneyText(m_form->MemberSDS, QStringLiteral("MEMBER_DIVISION_CODE")), m_form->GetFullName(),
        email);
    if (!EmailTaxStatement)
        return;
    // The service returns no file name, so the attachment's path is worked out from the temp
    // folder and the member key. It must agree with the name the summary is written under. One
    // text serves as both of the last two arguments.
    MoneySlot(money.SendEmail)(TaxStatementFile(GetWindowsTempPath(), m_form->MemberTableID()),
                               email, STaxStatementSubject, STaxStatementSubject);
}

void TMemberPaymentsPage::printRowReceipt(bool Email)
{
    if (!moneyRecord(MemberTransSDS))
        return;
    // The address is looked up only for mailing; a printed receipt passes an empty one.
    const QString address =
        Email ? moneyText(m_form->MemberSDS, QStringLiteral("HOME_E_MAIL")) : QString();
    const MemberMoneyServices &money = GetMemberMoneyServices();
    // The adjustment code decides the receipt, and with it the key: a waiver is identified by its
    // dues charge, a payment by its transaction. Passing the wrong one of the two would pick an
    // unrelated record.
    switch (ReceiptKindFor(moneyText(MemberTransSDS, QStringLiteral("ADJUSTMENT_CODE")))) {
    case TReceiptKind::Waiver:
        MoneySlot(money.PrintThisWaiverReceipt)(
            moneyInteger(MemberTransSDS, QStringLiteral("DUES_CHARGE_TABLE_ID")), Email, address);
        return;
    case TReceiptKind::Payment:
        MoneySlot(money.PrintThisReceipt)(
            moneyInteger(MemberTransSDS, QStringLiteral("TRANSACTION_TABLE_ID")), Email, address);
        return;
    case TReceiptKind::None:
        // A charge row is no payment: neither command makes a receipt of it.
        ShowMessage(SChargeReceipt);
        return;
    }
}

void TMemberPaymentsPage::bbReceiptClick(TObject *)
{
    printRowReceipt(false);
}

void TMemberPaymentsPage::bbEReceiptClick(TObject *)
{
    printRowReceipt(true);
}

void TMemberPaymentsPage::TransMedicBtnClick(TObject *)
{
    // Opens even without a current row; the transaction key passed is then 0.
    MoneySlot(GetMemberMoneyServices().ShowTransMedic)(
        moneyInteger(MemberTransSDS, QStringLiteral("TRANSACTION_TABLE_ID")));
}

void TMemberPaymentsPage::PayWebDuesBtnClick(TObject *)
{
    // A false result leaves the window as it is, with no refresh and no change of page.
    if (!MoneySlot(GetMemberMoneyServices().ShowMemberWebViewModally)(
            m_form->MemberTableID(), QStringLiteral("Pay Charges"), QStringLiteral("MEMBER_DUES"),
            QStringLiteral("DEFAULT"), QStringLiteral("STAFF"), QStringLiteral("YVQ DUES")))
        return;
    const TWaitCursor wait;
    // The web page may have recorded payments outside this window, so the whole member is read
    // again before the history page is shown.
    m_form->RefreshButtonClick(m_form->RefreshButton);
    m_form->MainPageControl->SetActivePage(m_form->PaymentHistoryTab);
}

void TMemberPaymentsPage::cbDisplayAllPaymentsClick(TObject *)
{
    // Filtering is local to the rows already read, so ticking a box does not go back to the
    // database.
    SetTransFilter();
}
