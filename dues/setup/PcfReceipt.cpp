/*
 * Shows a member's contributions and gifts in two grids and lets one row at a time be added,
 * edited, deleted, printed or mailed. ShowForm loads the member and calls loadRows, which fills
 * each grid together with a list of rows at the same indexes. NewClick or EditClick opens a row
 * through beginRowEdit; SaveClick gathers its cells into a PcfContribution, stores it and reloads.
 * The open row is described by m_inserting and m_editRow, with m_pendingGift and m_pendingNumber
 * holding what is not stored yet. Button handlers work on the page that activeGrid names.
 * InstallPcfReceiptServices makes the form reachable from the member side.
 */
#include "dues/setup/PcfReceipt.h"

#include "controls/zbvNoticeMemo.h"
#include "data/core/NoBDE.h"
#include "dues/engine/AdjustmentRules.h"
#include "dues/engine/PaymentStore.h"
#include "dues/setup/PcfGiftChooser.h"
#include "framework/Formutil.h"
#include "members/Member.h"
#include "members/core/MemberPcfServices.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/Controls.h"
#include "shell/CustYvqMAIN.h"
#include "shell/MAIN.h"
#include "shell/core/EditionMainRules.h"
#include "shell/core/ReportMail.h"
#include "framework/core/ReportServices.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

namespace {

// Returns the query already opened. The member key goes to the first parameter by position, so a
// statement passed here may have no parameter, or the member key as its only one.
std::unique_ptr<TQuery> pcfFormQuery(const QString &databaseName, const QString &sql, int member)
{
    auto query = std::make_unique<TQuery>();
    query->SetDatabaseName(databaseName);
    query->SQL().Add(sql);
    if (query->Params().Count() > 0)
        query->Params()[0].SetAsInteger(member);
    query->Open();
    return query;
}

QString pcfFormText(const TDataSet &q, const char *field)
{
    return q.FieldByName(QString::fromLatin1(field))->AsString().trimmed();
}

// A Qt table item can be edited by default, so the flag is removed unless the caller asks for a
// cell the user may type in.
QTableWidgetItem *pcfFormCell(const QString &text, bool editable = false)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The headers also set the column count, so a new column needs its header here and its cell in
// loadRows.
QTableWidget *pcfFormGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QPushButton *pcfFormButton(QWidget *parent, QLayout *layout, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(button);
    return button;
}

// The left joins keep the member's row when a type, status or division code has no description; an
// inner join would make the member look missing to loadMember.
const QString pcfFormMemberSql = QStringLiteral(
    "Select m.*, MT.DESCRIPTION TYPE_DESCRIPTION, MS.DESCRIPTION STATUS_DESCRIPTION, "
    "MD.DIVISION_DESCRIPTION from Member M left join MEMBER_TYPE_CODE MT on MT.MEMBER_TYPE_CODE = "
    "M.MEMBER_TYPE_CODE left join MEMBER_STATUS_CODE MS on MS.MEMBER_STATUS_CODE = "
    "M.MEMBER_STATUS_CODE left join MEMBER_DIVISION_CODE MD on MD.MEMBER_DIVISION_CODE = "
    "M.MEMBER_DIVISION_CODE where MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
// A null gift key is what makes a receipt a contribution. pcfFormGiftsSql tests the opposite, so a
// receipt shows in exactly one of the two grids.
const QString pcfFormReceiptsSql = QStringLiteral(
    "select R.PCF_RECEIPT_TABLE_ID, R.RECEIPT_NUMBER, R.RECEIPT_DATE, R.PORT_CODE, R.AMOUNT, "
    "R.PAYMENT_TYPE_CODE, R.CAMPAIGN_CODE, R.NOTE, P.PORT_DESCRIPTION, T.DESCRIPTION "
    "PAYMENT_DESCRIPTION from PCF_RECEIPT R left join PORT_CODE P on P.PORT_CODE = R.PORT_CODE "
    "left join PAYMENT_TYPE T on T.PAYMENT_TYPE_CODE = R.PAYMENT_TYPE_CODE where "
    "R.MEMBER_TABLE_ID = :MEMBER_TABLE_ID and R.PCF_GIFT_SIZE_COLOR_TABLE_ID is null order by "
    "R.RECEIPT_DATE desc, R.RECEIPT_NUMBER desc");
// The catalogue is joined from the left, so a gift receipt stays listed even when its size and
// colour entry can no longer be found.
const QString pcfFormGiftsSql = QStringLiteral(
    "select R.PCF_RECEIPT_TABLE_ID, R.RECEIPT_NUMBER, R.RECEIPT_DATE, R.PORT_CODE, R.AMOUNT, "
    "R.PAYMENT_TYPE_CODE, R.PCF_GIFT_SIZE_COLOR_TABLE_ID, P.PORT_DESCRIPTION, G.GIFT_NAME, "
    "C.PCF_GIFT_SIZE, C.PCF_GIFT_COLOR, "
    "G.GIFT_DESCRIPTION, "
    "C.MINIMUM_AMOUNT from PCF_RECEIPT R left join PORT_CODE P on P.PORT_CODE = R.PORT_CODE "
    "left join PCF_GIFT_SIZE_COLOR C on "
    "C.PCF_GIFT_SIZE_COLOR_TABLE_ID = R.PCF_GIFT_SIZE_COLOR_TABLE_ID left join PCF_GIFT G on "
    "G.PCF_GIFT_TABLE_ID = C.PCF_GIFT_TABLE_ID where R.MEMBER_TABLE_ID = :MEMBER_TABLE_ID and "
    "R.PCF_GIFT_SIZE_COLOR_TABLE_ID is not null order by R.RECEIPT_DATE desc");
// fillCombo reads the columns by position: the description must come first and the code second,
// here and in pcfFormPortsSql.
const QString pcfFormPaymentTypesSql = QStringLiteral(
    "select DESCRIPTION, PAYMENT_TYPE_CODE from PAYMENT_TYPE where ALLOWED_FOR_PCF = 'T' order by "
    "PAYMENT_TYPE_CODE");
// Offers the ports of the member's own division; a member without a division gets an empty list.
const QString pcfFormPortsSql = QStringLiteral(
    "select P.PORT_DESCRIPTION, P.PORT_CODE from PORT_CODE P join MEMBER M on "
    "M.MEMBER_DIVISION_CODE = P.MEMBER_DIVISION_CODE where M.MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
    "order by P.OFFSHORE desc, P.PORT_DESCRIPTION");

// The first three positions hold for both grids. From column 3 on they describe the contribution
// grid alone; the gift grid has the gift there, followed by size, colour, description and amount,
// addressed by plain numbers.
enum PcfReceiptColumn {
    pcfColNumber,
    pcfColDate,
    pcfColPort,
    pcfColAmount,
    pcfColPaymentType,
    pcfColCampaign,
    pcfColNote
};

} // namespace

// Loads the template for one receipt key, then either prints it on a chosen printer or writes a
// PDF and hands that to the mail. The folder and the template name are joined as they stand, so
// ReportFolder must end with its separator.
void PrintPcfReceipt(const PcfReceiptPrintJob &Job)
{
    namespace pm = pcf_messages;
    auto report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    report->SetTemplateFileName(Job.ReportFolder + pm::SPcfReceiptTemplate);
    report->LoadTemplate();
    report->SetParameter(pm::SPcfReceiptParameter, QString::number(Job.PcfReceiptTableId));
    if (!Job.Email) {
        // Declining the printer choice ends the job before anything is printed.
        if (!SelectRoutedPrinter(pcf_form_messages::SReportsJobType, false))
            return;
        report->SetDeviceType(QStringLiteral("Printer"));
        report->SetShowPrintDialog(true);
        report->Print();
        return;
    }
    // A folder of this receipt's own: no other user can read or swap the file before it is sent,
    // and nothing is left behind.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Exception(folder.errorString());
    const QString file = folder.filePath(pm::SPcfReceiptFile);
    report->SetDeviceType(QStringLiteral("PDF"));
    report->SetTextFileName(file);
    // The file exists only after this call, so the permissions and the attachment have to come
    // later.
    report->Print();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TReportMail mail;
    mail.Recipients = Job.Recipient;
    mail.Sender = Job.Sender;
    mail.Subject = pm::SPcfReceiptSubject;
    mail.Attachments << file;
    mail.AllowUserEdit = true;
    mail.HTMLFormat = false;
    // The temporary folder and the PDF are deleted when `folder` goes out of scope, so the
    // attachment path is good only until this function returns.
    MailReport(mail);
}

TPcfReceiptForm::TPcfReceiptForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("PcfReceiptForm"));
    SetCaption(pcf_form_messages::SPcfReceiptFormCaption);
    buildWidgets();
}

void TPcfReceiptForm::buildWidgets()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    auto *topLayout = new QHBoxLayout(top);
    FullNameLabel = new QLabel(top);
    FullNameLabel->setObjectName(QStringLiteral("FullNameLabel"));
    QFont bold = FullNameLabel->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    FullNameLabel->setFont(bold);
    topLayout->addWidget(FullNameLabel);
    // Adds a fixed caption and an empty label beside it; the returned label is filled by
    // loadMember.
    const auto addCaption = [&](const QString &caption, const char *name) {
        topLayout->addSpacing(16);
        topLayout->addWidget(new QLabel(caption, top));
        auto *label = new QLabel(top);
        label->setObjectName(QString::fromLatin1(name));
        topLayout->addWidget(label);
        return label;
    };
    StatusLabel = addCaption(QStringLiteral("Status:"), "StatusLabel");
    MemberTypeLabel = addCaption(QStringLiteral("Member Type:"), "MemberTypeLabel");
    DivisionLabel = addCaption(QStringLiteral("Division:"), "DivisionLabel");
    topLayout->addStretch();
    outer->addWidget(top);
    NoticeMemo = new TzbvNoticeMemo(this);
    NoticeMemo->setObjectName(QStringLiteral("NoticeMemo"));
    NoticeMemo->SetReadOnly(true);
    NoticeMemo->setMaximumHeight(60);
    NoticeMemo->SetNoticeGroup(QStringLiteral("M"));
    outer->addWidget(NoticeMemo);
    // Only the statement is set here. The database name and the member key are not known until
    // loadMember, which opens both datasets the notice memo is tied to.
    MemberBDS = new TLiteQuery(this);
    MemberBDS->setObjectName(QStringLiteral("MemberBDS"));
    MemberBDS->SQL().SetText(pcfFormMemberSql);
    NoteBDS = new TLiteQuery(this);
    NoteBDS->setObjectName(QStringLiteral("NoteBDS"));
    NoteBDS->SQL().SetText(paymentform_sql::SNote);
    NoticeMemo->SetDataset(MemberBDS);
    NoticeMemo->SetNotesDataset(NoteBDS);

    auto *body = new QHBoxLayout;
    // A stacked widget has no tabs to click, so the page changes only in code: ShowForm selects it
    // from the type it is given.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    ReceiptsTab = new QWidget(PageControl);
    ReceiptsTab->setObjectName(QStringLiteral("ReceiptsTab"));
    ReceiptsTab->setWindowTitle(QStringLiteral("&Receipts"));
    ReceiptGrid = pcfFormGrid(ReceiptsTab, "ReceiptGrid",
                              {QStringLiteral("Receipt Number"), QStringLiteral("Receipt Date"),
                               QStringLiteral("Port"), QStringLiteral("Amount"),
                               QStringLiteral("Payment Type"), QStringLiteral("Campaign"),
                               QStringLiteral("Note")});
    (new QVBoxLayout(ReceiptsTab))->addWidget(ReceiptGrid);
    GiftsTab = new QWidget(PageControl);
    GiftsTab->setObjectName(QStringLiteral("GiftsTab"));
    GiftsTab->setWindowTitle(QStringLiteral("&Gifts"));
    GiftGrid = pcfFormGrid(GiftsTab, "GiftGrid",
                           {QStringLiteral("Receipt Number"), QStringLiteral("Receipt Date"),
                            QStringLiteral("Port"), QStringLiteral("Gift"), QStringLiteral("Size"),
                            QStringLiteral("Color"), QStringLiteral("Description"),
                            QStringLiteral("Gift Amount")});
    (new QVBoxLayout(GiftsTab))->addWidget(GiftGrid);
    PageControl->addWidget(ReceiptsTab);
    PageControl->addWidget(GiftsTab);
    body->addWidget(PageControl, 1);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("RightPanel"));
    auto *buttons = new QVBoxLayout(right);
    NewButton = pcfFormButton(right, buttons, "NewButton", QStringLiteral("New"));
    DeleteButton = pcfFormButton(right, buttons, "DeleteButton", QStringLiteral("Delete"));
    ReceiptButton = pcfFormButton(right, buttons, "ReceiptButton", QStringLiteral("Receipt"));
    MemberButton = pcfFormButton(right, buttons, "MemberButton", QStringLiteral("Member"));
    MemberButton->setToolTip(QStringLiteral("Member Form"));
    MemberButton->setStatusTip(QStringLiteral("Show member form for this member"));
    SaveButton = pcfFormButton(right, buttons, "SaveButton", QStringLiteral("Save"));
    CancelButton = pcfFormButton(right, buttons, "CancelButton", QStringLiteral("Cancel"));
    LabelButton = pcfFormButton(right, buttons, "LabelButton", QStringLiteral("Label"));
    EditButton = pcfFormButton(right, buttons, "EditButton", QStringLiteral("Edit"));
    buttons->addStretch();
    body->addWidget(right);
    outer->addLayout(body, 1);

    connect(NewButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { NewClick(); }); });
    connect(SaveButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { SaveClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { CancelClick(); }); });
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DeleteClick(); }); });
    connect(ReceiptButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ReceiptClick(); }); });
    connect(EditButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { EditClick(); }); });
    connect(MemberButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { MemberClick(); }); });
    connect(LabelButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { LabelClick(); }); });
    connect(GiftGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        // Column 3 of this grid is the gift. GiftClick checks for itself that a row is open, so a
        // double click on a stored row at rest changes nothing.
        if (column == 3)
            RunGuarded(this, [this] { GiftClick(); });
    });
    resize(900, 420);
}

// Sets the buttons for a form that has no member yet; updateButtons takes over once loadRows has
// run. NewButtonSecurityEnabled hides the New button here and keeps it disabled there.
void TPcfReceiptForm::FormCreate()
{
    NewButton->setEnabled(NewButtonSecurityEnabled);
    NewButton->setVisible(NewButtonSecurityEnabled);
    SaveButton->setEnabled(false);
    CancelButton->setEnabled(false);
    // The label follows the member dataset, which has no row yet.
    LabelButton->setEnabled(false);
}

// Closing stores an open row instead of dropping it: a new contribution with a typed amount goes
// through SaveClick. If that raises, Action is not set here.
void TPcfReceiptForm::FormClose(TCloseAction &Action)
{
    // A gift row still without its gift has nothing to keep.
    if (m_inserting && activeGrid() == GiftGrid && m_pendingGift == 0)
        CancelClick();
    if (m_inserting || Editing())
        SaveClick();
    Action = caFree;
}

// The member is read again only when the key changes, the rows on each call. The page has to be
// set before loadRows, which ends in updateButtons and so depends on the active grid.
void TPcfReceiptForm::ShowForm(int MemberTableID, TPcfType PcfType)
{
    if (MemberTableID != m_memberId) {
        m_memberId = MemberTableID;
        loadMember();
    }
    FPcfType = PcfType;
    PageControl->setCurrentWidget(PcfType == ptGift ? GiftsTab : ReceiptsTab);
    loadRows();
    Show();
}

void TPcfReceiptForm::loadMember()
{
    // Both datasets are closed first because they may still be open for the previous member, then
    // opened again with the new key.
    for (TLiteQuery *query : {MemberBDS, NoteBDS}) {
        query->Close();
        query->SetDatabaseName(DatabaseName);
        query->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(m_memberId);
        query->Open();
    }
    TLiteQuery *q = MemberBDS;
    // Labels are printed for the member on screen.
    LabelButton->setEnabled(!q->IsEmpty());
    if (q->IsEmpty())
        return;
    // Last name, then first name and middle initial without trailing blanks.
    const QString first = (pcfFormText(*q, "FIRST_NAME") + u' ' + pcfFormText(*q, "MI")).trimmed();
    FullNameLabel->setText(pcfFormText(*q, "LAST_NAME") + QStringLiteral(", ") + first);
    StatusLabel->setText(pcfFormText(*q, "STATUS_DESCRIPTION"));
    MemberTypeLabel->setText(pcfFormText(*q, "TYPE_DESCRIPTION"));
    DivisionLabel->setText(pcfFormText(*q, "DIVISION_DESCRIPTION"));
    // Kept for ReceiptClick, which uses it as the recipient of a mailed receipt.
    m_homeEmail = pcfFormText(*q, "HOME_E_MAIL");
    m_division = pcfFormText(*q, "MEMBER_DIVISION_CODE");
    refreshNoticeMemo();
}

// A memo that is already active needs Refresh to take the new member's notices; one that is not
// yet active is switched on instead.
void TPcfReceiptForm::refreshNoticeMemo()
{
    NoticeMemo->SetDatabaseName(DatabaseName);
    NoticeMemo->Clear();
    if (NoticeMemo->Active())
        NoticeMemo->Refresh();
    else
        NoticeMemo->SetActive(true);
}

// Ends any open edit and rebuilds both grids from the database. Saving, cancelling and deleting
// all finish through here, so unsaved cells vanish at this point. Grid row n and entry n of
// m_receipts or m_gifts must describe the same receipt, since the stored key is looked up by grid
// row.
void TPcfReceiptForm::loadRows()
{
    m_inserting = false;
    m_editRow = -1;
    // The combos are cell widgets and go when the rows are removed below, so these pointers must
    // not outlive them.
    m_portCombo = nullptr;
    m_paymentCombo = nullptr;
    for (const bool gifts : {false, true}) {
        QTableWidget *grid = gifts ? GiftGrid : ReceiptGrid;
        QVector<PcfRow> &rows = gifts ? m_gifts : m_receipts;
        rows.clear();
        grid->setRowCount(0);
        auto q =
            pcfFormQuery(DatabaseName, gifts ? pcfFormGiftsSql : pcfFormReceiptsSql, m_memberId);
        for (; !q->Eof(); q->Next()) {
            PcfRow row;
            row.key = q->FieldByName(QStringLiteral("PCF_RECEIPT_TABLE_ID"))->AsInteger();
            row.number = q->FieldByName(QStringLiteral("RECEIPT_NUMBER"))->AsInteger();
            row.port = pcfFormText(*q, "PORT_CODE");
            row.amount = q->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency();
            row.paymentType = pcfFormText(*q, "PAYMENT_TYPE_CODE");
            if (gifts) {
                row.giftKey =
                    q->FieldByName(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"))->AsInteger();
            } else {
                row.campaign = pcfFormText(*q, "CAMPAIGN_CODE");
                row.note = pcfFormText(*q, "NOTE");
            }
            const int r = grid->rowCount();
            grid->insertRow(r);
            grid->setItem(r, 0, pcfFormCell(QString::number(row.number)));
            const TField *date = q->FieldByName(QStringLiteral("RECEIPT_DATE"));
            grid->setItem(r, 1,
                          pcfFormCell(date->IsNull() ? QString()
                                                     : date->AsDateTime().toDate().toString(
                                                           QStringLiteral("MM/dd/yyyy"))));
            // Descriptions show; the codes stay in the rows.
            grid->setItem(r, 2, pcfFormCell(pcfFormText(*q, "PORT_DESCRIPTION")));
            if (gifts) {
                grid->setItem(r, 3, pcfFormCell(pcfFormText(*q, "GIFT_NAME")));
                grid->setItem(r, 4, pcfFormCell(pcfFormText(*q, "PCF_GIFT_SIZE")));
                grid->setItem(r, 5, pcfFormCell(pcfFormText(*q, "PCF_GIFT_COLOR")));
                grid->setItem(r, 6, pcfFormCell(pcfFormText(*q, "GIFT_DESCRIPTION")));
                grid->setItem(r, 7,
                              pcfFormCell(u'$' + q->FieldByName(QStringLiteral("MINIMUM_AMOUNT"))
                                                     ->AsCurrency()
                                                     .toString(2)));
            } else {
                // Shown with a dollar sign and two decimals, so 25 reads $25.00; beginRowEdit
                // replaces it with the bare number for typing.
                grid->setItem(r, pcfColAmount, pcfFormCell(u'$' + row.amount.toString(2)));
                grid->setItem(r, pcfColPaymentType,
                              pcfFormCell(pcfFormText(*q, "PAYMENT_DESCRIPTION")));
                grid->setItem(r, pcfColCampaign, pcfFormCell(pcfFormText(*q, "CAMPAIGN_CODE")));
                grid->setItem(r, pcfColNote, pcfFormCell(pcfFormText(*q, "NOTE")));
            }
            // Appended once for each grid row inserted above, which keeps both at the same index.
            rows << row;
        }
        // Gives the grid a current row, so that Edit, Delete and Receipt have a target without a
        // click.
        if (grid->rowCount() > 0)
            grid->selectRow(0);
    }
    updateButtons();
}

void TPcfReceiptForm::fillCombo(QComboBox *combo, const QString &sql)
{
    // The description shows and the code is stored.
    auto q = pcfFormQuery(DatabaseName, sql, m_memberId);
    for (; !q->Eof(); q->Next())
        combo->addItem(q->Fields()[0]->AsString().trimmed(), q->Fields()[1]->AsString().trimmed());
}

// Decides for the whole form which grid, and through activeRows which list, an action works on. It
// raises when neither page is current rather than guess.
QTableWidget *TPcfReceiptForm::activeGrid() const
{
    if (PageControl->currentWidget() == ReceiptsTab)
        return ReceiptGrid;
    if (PageControl->currentWidget() == GiftsTab)
        return GiftGrid;
    throw Exception(pcf_messages::SUnableToDetermineDataset);
}

QVector<TPcfReceiptForm::PcfRow> &TPcfReceiptForm::activeRows()
{
    return activeGrid() == GiftGrid ? m_gifts : m_receipts;
}

// Gives the stored key of the selected row, or 0 when there is none. While a new row stands at the
// top, the stored rows sit one lower: grid row 2 is then entry 1, and grid row 0 gives index -1
// and so 0.
int TPcfReceiptForm::currentKey()
{
    const int row = activeGrid()->currentRow();
    const QVector<PcfRow> &rows = activeRows();
    const int index = m_inserting ? row - 1 : row;
    return index >= 0 && index < rows.size() ? rows[index].key : 0;
}

// Call it after m_inserting or m_editRow changes, as both decide the result. While a row is open,
// New and Receipt are off and Save is on.
void TPcfReceiptForm::updateButtons()
{
    const bool hasRow = activeGrid()->rowCount() > 0;
    const bool editing = m_inserting || Editing();
    NewButton->setEnabled(NewButtonSecurityEnabled && !editing);
    SaveButton->setEnabled(editing);
    // Cancel is offered for contributions only; an open gift row leaves through Save, Delete or
    // closing the form.
    CancelButton->setEnabled(editing && activeGrid() == ReceiptGrid);
    ReceiptButton->setEnabled(hasRow && !editing);
}

// A new row is put in at the top, hence 0; otherwise this is the row EditClick recorded, or -1
// when none is open.
int TPcfReceiptForm::editedRow() const
{
    return m_inserting ? 0 : m_editRow;
}

// Turns one grid row into input cells, for a new row and a stored one alike. The caller must set
// m_inserting or m_editRow beforehand, because updateButtons at the end reads them.
void TPcfReceiptForm::beginRowEdit(int Row, const PcfRow &Data)
{
    QTableWidget *grid = activeGrid();
    m_portCombo = new QComboBox(grid);
    fillCombo(m_portCombo, pcfFormPortsSql);
    // findData gives -1 for a code that is not offered, which qMax turns into the first port. The
    // payment type below has no such fallback and stays blank.
    m_portCombo->setCurrentIndex(qMax(0, m_portCombo->findData(Data.port)));
    grid->setCellWidget(Row, pcfColPort, m_portCombo);
    if (grid == ReceiptGrid) {
        // Key 0 marks a new row, whose amount starts empty instead of as 0.00.
        grid->setItem(Row, pcfColAmount,
                      pcfFormCell(Data.key ? Data.amount.toString(2) : QString(), true));
        m_paymentCombo = new QComboBox(grid);
        fillCombo(m_paymentCombo, pcfFormPaymentTypesSql);
        m_paymentCombo->setCurrentIndex(m_paymentCombo->findData(Data.paymentType));
        grid->setCellWidget(Row, pcfColPaymentType, m_paymentCombo);
        grid->setItem(Row, pcfColCampaign, pcfFormCell(Data.campaign, true));
        grid->setItem(Row, pcfColNote, pcfFormCell(Data.note, true));
    } else {
        // The gift cell's ellipsis.
        auto *gift = new QPushButton(QStringLiteral("..."), grid);
        gift->setObjectName(QStringLiteral("GiftEllipsis"));
        connect(gift, &QPushButton::clicked, this,
                [this] { RunGuarded(this, [this] { GiftClick(); }); });
        grid->setCellWidget(Row, 3, gift);
        if (Data.giftKey)
            showGift(Row, Data.giftKey);
    }
    grid->selectRow(Row);
    updateButtons();
}

// Refreshes the cells of one gift row from the catalogue, without storing anything. When the key
// is not found, the cells stay as they were.
void TPcfReceiptForm::showGift(int Row, int SizeColorTableId)
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(DatabaseName);
    q->SQL().Add(QStringLiteral(
        "select G.GIFT_NAME, C.PCF_GIFT_SIZE, C.PCF_GIFT_COLOR, G.GIFT_DESCRIPTION, "
        "C.MINIMUM_AMOUNT from PCF_GIFT_SIZE_COLOR C join PCF_GIFT G on G.PCF_GIFT_TABLE_ID = "
        "C.PCF_GIFT_TABLE_ID where C.PCF_GIFT_SIZE_COLOR_TABLE_ID = :KEY"));
    q->ParamByName(QStringLiteral("KEY")).SetAsInteger(SizeColorTableId);
    q->Open();
    if (q->IsEmpty())
        return;
    // During an edit the button covers the cell, so the name goes on the button as well as into
    // the item beneath it.
    if (auto *gift = qobject_cast<QPushButton *>(GiftGrid->cellWidget(Row, 3)))
        gift->setText(q->Fields()[0]->AsString().trimmed() + QStringLiteral(" ..."));
    GiftGrid->setItem(Row, 3, pcfFormCell(q->Fields()[0]->AsString().trimmed()));
    GiftGrid->setItem(Row, 4, pcfFormCell(q->Fields()[1]->AsString().trimmed()));
    GiftGrid->setItem(Row, 5, pcfFormCell(q->Fields()[2]->AsString().trimmed()));
    GiftGrid->setItem(Row, 6, pcfFormCell(q->Fields()[3]->AsString().trimmed()));
    GiftGrid->setItem(Row, 7, pcfFormCell(u'$' + q->Fields()[4]->AsCurrency().toString(2)));
}

// Opens the selected stored row. No new row can be present here, so the grid row serves directly
// as the index into the list.
void TPcfReceiptForm::EditClick()
{
    // Role security shows or hides the Edit button; a hidden one edits nothing.
    if (EditButton->isHidden() || m_inserting || Editing())
        return;
    const int row = activeGrid()->currentRow();
    const QVector<PcfRow> &rows = activeRows();
    if (row < 0 || row >= rows.size())
        return;
    m_editRow = row;
    // 0 means no new choice yet; SaveClick then falls back to the gift already stored with the
    // row.
    m_pendingGift = 0;
    beginRowEdit(row, rows[row]);
}

void TPcfReceiptForm::MemberClick()
{
    // Must be read before ShowForm, after which the member form would count as open in either
    // case.
    const bool wasOpen = MemberForm != nullptr;
    TForm *form = TFormUtility::ShowForm(FindFormType(QStringLiteral("TMemberForm")));
    if (!form)
        return;
    // A member window that was already open on this member is only shown, and its record is not
    // fetched again.
    if (wasOpen && m_memberId && ReconcileWindows()->memberWindowMemberID(form) == m_memberId)
        return;
    UnionWindowServices()->GetMemberRecord(form, m_memberId ? QString::number(m_memberId)
                                                            : QStringLiteral("SEARCH"));
}

// Uses the dataset loadMember opened, so it needs the main form and a member row; without either
// it does nothing.
void TPcfReceiptForm::LabelClick()
{
    if (!MainForm || !MemberBDS->Active() || MemberBDS->IsEmpty())
        return;
    MainForm->RunQuickLabel(MemberBDS, MainForm->QuickLabelReportPath);
}

// Asks for a gift for the open row. A cancelled dialog or a refused check returns false and leaves
// the earlier choice in place; the cells change only after ChooseGift has accepted the key.
bool TPcfReceiptForm::GiftClick()
{
    if (activeGrid() != GiftGrid || (!m_inserting && !Editing()))
        return false;
    const int row = editedRow();
    // The dialog opens on the latest choice: one made during this edit comes first, then the
    // stored gift, and 0 for a new row. With 7 stored and 9 just chosen, it opens on 9.
    const int current = m_pendingGift ? m_pendingGift : Editing() ? m_gifts.value(row).giftKey : 0;
    // Created on first use and then kept, since its combos live on this form between dialogs.
    if (!GiftChooser) {
        GiftChooser = new TPcfGiftChooser(DatabaseName, this);
        GiftChooser->setObjectName(QStringLiteral("GiftChooser"));
    }
    if (!GiftChooser->Execute(current))
        return false;
    if (!ChooseGift(GiftChooser->ResolveSizeColor()))
        return false;
    showGift(row, m_pendingGift);
    return true;
}

void TPcfReceiptForm::NewClick()
{
    if (m_inserting)
        return;
    QTableWidget *grid = activeGrid();
    // Drawn before any state changes, so a failure here leaves the form as it was. The number is
    // taken even if the row is later cancelled, which leaves a gap in the numbering.
    m_pendingNumber = NextPcfReceiptNumber(DatabaseName);
    m_pendingGift = 0;
    m_inserting = true;
    grid->insertRow(0);
    grid->setItem(0, pcfColNumber, pcfFormCell(QString::number(m_pendingNumber)));
    grid->setItem(0, pcfColDate,
                  pcfFormCell(Date().toDate().toString(QStringLiteral("MM/dd/yyyy"))));
    // Its key of 0 tells beginRowEdit that nothing is stored yet, and the user's own port is the
    // one preselected.
    PcfRow fresh;
    fresh.port = MainForm ? MainForm->UserPort : QString();
    beginRowEdit(0, fresh);
}

// Records a gift for the open row once ConfirmPcfGift lets it pass against the fund balance. A
// refusal keeps the previous m_pendingGift. The choice is written to the database only by
// SaveClick.
bool TPcfReceiptForm::ChooseGift(int SizeColorTableId)
{
    if ((!m_inserting && !Editing()) || activeGrid() != GiftGrid)
        return false;
    if (!ConfirmPcfGift(DatabaseName, SizeColorTableId, FPCFBalance))
        return false;
    m_pendingGift = SizeColorTableId;
    return true;
}

// Collects the whole row before writing. An exception on the way skips loadRows, so the row stays
// open with what the user typed.
void TPcfReceiptForm::SaveClick()
{
    if (!m_inserting && !Editing())
        return;
    QTableWidget *grid = activeGrid();
    const int r = editedRow();
    PcfContribution row;
    row.MEMBER_TABLE_ID = m_memberId;
    row.RECEIPT_NUMBER = m_pendingNumber;
    row.PORT_CODE = m_portCombo ? m_portCombo->currentData().toString() : QString();
    if (grid == ReceiptGrid) {
        row.AMOUNT = dues::TypedAmount(grid->item(r, pcfColAmount)->text(), QStringLiteral("Amount"),
                                       false);
        row.PAYMENT_TYPE_CODE =
            m_paymentCombo ? m_paymentCombo->currentData().toString() : QString();
        row.CAMPAIGN_CODE = grid->item(r, pcfColCampaign)->text().trimmed();
        row.NOTE = grid->item(r, pcfColNote)->text().trimmed();
    } else {
        // With gift 7 stored, a pending 9 saves 9 and a pending 0 keeps 7; a new row without a
        // choice gives 0 and is refused below.
        row.PCF_GIFT_SIZE_COLOR_TABLE_ID =
            m_pendingGift ? m_pendingGift : (m_inserting ? 0 : m_gifts.value(r).giftKey);
        // Without a gift the row would be stored as a contribution.
        if (row.PCF_GIFT_SIZE_COLOR_TABLE_ID == 0)
            throw Exception(pcf_messages::SGiftRequired);
    }
    // The key of an edited row must be read before loadRows empties the lists. An insert passes on
    // the number the user has been seeing since NewClick.
    if (m_inserting)
        InsertPcfReceipt(DatabaseName, row);
    else
        UpdatePcfReceipt(DatabaseName, activeRows().value(r).key, row);
    loadRows();
    if (OnPosted)
        OnPosted();
    // Comes last because it may close the form, and FormClose asks for the form to be freed.
    afterCompletion();
}

// Nothing has been written for an open row, so reloading from the database is enough to undo it.
void TPcfReceiptForm::CancelClick()
{
    if (m_inserting || Editing())
        loadRows();
}

// Asks first, deletes the selected receipt by its key and reloads the rows. The word for the
// messages follows the active page.
void TPcfReceiptForm::DeleteClick()
{
    const QString word = activeGrid() == GiftGrid ? pcf_form_messages::SGiftWord
                                                  : pcf_form_messages::SContributionWord;
    if (activeGrid()->currentRow() < 0)
        return;
    if (MessageDlg(pcf_form_messages::SDeleteThis + word + u'?', mtConfirmation, mbOKCancel) !=
        mrOk)
        return;
    // A new row has no record behind it, so its key is 0: the delete statement is skipped and
    // loadRows alone removes the row.
    const int key = m_inserting && activeGrid()->currentRow() == 0 ? 0 : currentKey();
    if (key > 0) {
        auto q = std::make_unique<TQuery>();
        q->SetDatabaseName(DatabaseName);
        q->SQL().Add(QStringLiteral("delete from PCF_RECEIPT where PCF_RECEIPT_TABLE_ID = :KEY"));
        q->ParamByName(QStringLiteral("KEY")).SetAsInteger(key);
        q->ExecSQL();
    }
    loadRows();
    ShowMessage(word + pcf_form_messages::SWasDeleted);
    afterCompletion();
}

// Works on stored contributions only; the gift page and a row without a key are turned away before
// the question. Yes mails the receipt, No prints it and Cancel stops.
void TPcfReceiptForm::ReceiptClick()
{
    if (activeGrid() != ReceiptGrid)
        return;
    const int key = currentKey();
    if (key == 0)
        return;
    const TModalResult answer =
        MessageDlg(pcf_messages::SEmailReceiptQuestion, mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return;
    PcfReceiptPrintJob job;
    job.PcfReceiptTableId = key;
    job.Email = answer == mrYes;
    job.Recipient = m_homeEmail;
    job.Sender = MainForm ? MainForm->UserEmailAddress : QString();
    // A folder set on the form wins over the main form's standard path; with neither, the template
    // name stands alone.
    job.ReportFolder = !ReportFolder.isEmpty() ? ReportFolder
                       : MainForm              ? MainForm->StandardReportPath
                                               : QString();
    PrintPcfReceipt(job);
    afterCompletion();
}

// Closes the form after a finished save, delete or receipt when CloseAfterCompletion is set.
// Callers put it last, since the form may be on its way out afterwards.
void TPcfReceiptForm::afterCompletion()
{
    if (CloseAfterCompletion)
        Close();
}

// Registers the form type and adds the entry that opens it to the member services. The current
// services are read first and written back, so their other entries survive.
void InstallPcfReceiptServices()
{
    RegisterFormType<TPcfReceiptForm>();
    members::MemberPcfServices services = members::GetMemberPcfServices();
    services.ShowPcfReceiptForm = [](int MemberTableID, members::TPcfReceiptMode Mode,
                                     const std::optional<Decimal> &GiftBalance) {
        auto *form =
            qobject_cast<TPcfReceiptForm *>(TFormUtility::ShowForm(FormTypeOf<TPcfReceiptForm>()));
        if (!form)
            return;
        const bool gifts = Mode == members::TPcfReceiptMode::Gifts;
        // Both settings must come before ShowForm. The balance is what ChooseGift checks a gift
        // against, with a default Decimal when none is given; the Receipt button goes because
        // ReceiptClick ignores the gift page.
        if (gifts) {
            form->ReceiptButton->hide();
            form->FPCFBalance = GiftBalance.value_or(Decimal());
        }
        form->ShowForm(MemberTableID, gifts ? ptGift : ptReceipt);
    };
    members::SetMemberPcfServices(services);
}
