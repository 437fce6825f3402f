#include "dues/yearend/DCOCleanup.h"

#include "dues/yearend/BalanceAdjustment.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"
#include "shell/MAIN.h"
#include "shell/core/ReportLauncher.h"
#include "shell/core/ReportServices.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace yearend_messages;

namespace {

const QVector<TYearEndColumn> dcoColumns{{"FULL_NAME", "Name"},
                                         {"DIVISION_DESCRIPTION", "Division"},
                                         {"EMPLOYER_NAME", "Employer"},
                                         {"MEMBER_ID", "SSN"},
                                         {"MEMBER_TYPE_CODE", "Member Type"},
                                         {"CHARGE_BALANCE", "Dues Owed", true},
                                         {"DUES_AMOUNT", "Q. Dues Amt.", true},
                                         {"DUES_CHECK_OFF", "DCO"},
                                         {"LAST_DCO_PAYMENT_DATE", "Last DCO Payment"}};

QPushButton *dcoButton(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

} // namespace

TDCOCleanupDlg::TDCOCleanupDlg(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Dues Check Off - Cleanup"));
    auto *outer = new QVBoxLayout(this);
    DCOCleanupGrid = new QTableWidget(0, int(dcoColumns.size()), this);
    DCOCleanupGrid->setObjectName(QStringLiteral("DCOCleanupGrid"));
    QStringList titles;
    for (const TYearEndColumn &c : dcoColumns)
        titles << QString::fromLatin1(c.Title);
    DCOCleanupGrid->setHorizontalHeaderLabels(titles);
    DCOCleanupGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DCOCleanupGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DCOCleanupGrid->verticalHeader()->hide();
    outer->addWidget(DCOCleanupGrid, 1);
    OpenMemberOnDoubleClick(DCOCleanupGrid);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Member Count"), this));
    MemberCountLabel = new QLabel(QStringLiteral("0"), this);
    MemberCountLabel->setObjectName(QStringLiteral("MemberCountLabel"));
    bottom->addWidget(MemberCountLabel);
    bottom->addWidget(new QLabel(QStringLiteral("DCO members with no DCO payment since"), this));
    CutoffDatePicker = new QDateEdit(this);
    CutoffDatePicker->setObjectName(QStringLiteral("CutoffDatePicker"));
    CutoffDatePicker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    CutoffDatePicker->setCalendarPopup(true);
    bottom->addWidget(CutoffDatePicker);
    bottom->addStretch();
    RefreshButton = dcoButton(this, bottom, "RefreshButton", QStringLiteral("Refresh"));
    ReportButton = dcoButton(this, bottom, "ReportButton", QStringLiteral("Report"));
    ClearDCOButton = dcoButton(this, bottom, "ClearDCOButton", QStringLiteral("Clear DCO"));
    CloseButton = dcoButton(this, bottom, "CloseButton", QStringLiteral("Close"));
    outer->addLayout(bottom);
    connect(RefreshButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { RefreshClick(); }); });
    connect(ReportButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ReportClick(); }); });
    connect(ClearDCOButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ClearDCOClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    resize(1000, 520);
}

void TDCOCleanupDlg::FormCreate()
{
    CutoffDatePicker->setDate(yearend::DefaultDCOCutoff(QDate::currentDate()));
    RefreshClick();
}

void TDCOCleanupDlg::RefreshClick()
{
    const QDate cutoff = CutoffDatePicker->date();
    Members = yearend::ReadDCOCleanup(cutoff, DatabaseName);
    FillYearEndGrid(DCOCleanupGrid, dcoColumns, yearend_sql::SDCOCleanup,
                    {{QStringLiteral("CutoffDate"), Variant(cutoff)}}, DatabaseName);
    MemberCountLabel->setText(QString::number(Members.size()));
}

void TDCOCleanupDlg::ReportClick()
{
    const std::shared_ptr<IReportPackReport> report =
        yearend::OpenYearEndReport(yearend_reports::SDCOCleanupReport, ReportOutput);
    report->SetParameter(QStringLiteral("CutoffDate"),
                         CutoffDatePicker->date().toString(Qt::ISODate));
    report->SetParameter(QStringLiteral("LocalLabel"),
                         MainForm ? reportlauncher::LocalUnionPrefix + MainForm->LocalNumber
                                  : QString());
    yearend::ShowYearEndReport(*report, ReportOutput, QStringLiteral("Printer"));
}

void TDCOCleanupDlg::DeleteSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex &index : DCOCleanupGrid->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        DCOCleanupGrid->removeRow(row);
        Members.removeAt(row);
    }
    MemberCountLabel->setText(QString::number(Members.size()));
}

void TDCOCleanupDlg::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Delete && DCOCleanupGrid->hasFocus()) {
        DeleteSelectedRows();
        return;
    }
    TForm::keyPressEvent(Event);
}

void TDCOCleanupDlg::ClearDCOClick()
{
    if (MessageDlg(SClearDCOQuestion, mtConfirmation, mbYesNo) != mrYes)
        return;
    yearend::ClearDuesCheckOff(Members, QDateTime::currentDateTime(), DatabaseName);
    ShowMessage(SClearDCODone);
}
