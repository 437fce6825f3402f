/*
 * Runs a dialog that creates quarterly dues charges for the divisions the user ticks.
 * DivisionCodes and DivisionBoxes are parallel lists: the constructor makes one box per code,
 * FormCreate replaces the captions with names from the database, and TickedDivisions() pairs them
 * up again by index. ProceedClick takes that list, asks for confirmation and makes one call per
 * division, gathering the result texts for the closing message.
 */
#include "dues/yearend/BatchChargesForm.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace yearend_messages;

// A position in this list is also the position of the box in DivisionBoxes, so changing the list
// changes the boxes with it. Code 8 is not offered, which is why a code cannot serve as an index.
const QStringList TBatchChargesForm::DivisionCodes{"1", "2", "3", "4", "5", "6", "7", "9"};

TBatchChargesForm::TBatchChargesForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Batch Charges"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ChargeTypeCombo = new QComboBox(this);
    ChargeTypeCombo->setObjectName(QStringLiteral("ChargeTypeCombo"));
    ChargeTypeCombo->addItem(QStringLiteral("Quarterly Dues"));
    form->addRow(QStringLiteral("Charge Type"), ChargeTypeCombo);
    auto *quarter = new QHBoxLayout;
    QuarterlyYearSpin = new QSpinBox(this);
    QuarterlyYearSpin->setObjectName(QStringLiteral("QuarterlyYearSpin"));
    QuarterlyYearSpin->setRange(1990, 2200);
    QuarterlySpinEdit = new QSpinBox(this);
    QuarterlySpinEdit->setObjectName(QStringLiteral("QuarterlySpinEdit"));
    QuarterlySpinEdit->setRange(1, 4);
    // The prefix is for display only; value() still answers 1 to 4.
    QuarterlySpinEdit->setPrefix(QStringLiteral("Q"));
    quarter->addWidget(QuarterlyYearSpin);
    quarter->addWidget(QuarterlySpinEdit);
    form->addRow(QStringLiteral("Quarter To Process"), quarter);
    ChargeDateDTP = new QDateEdit(this);
    ChargeDateDTP->setObjectName(QStringLiteral("ChargeDateDTP"));
    ChargeDateDTP->setCalendarPopup(true);
    ChargeDateDTP->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    form->addRow(QStringLiteral("Date of Charge"), ChargeDateDTP);
    outer->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral("Include Divisions:"), this);
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < DivisionCodes.size(); ++i) {
        auto *box = new QCheckBox(QStringLiteral("Division ") + DivisionCodes[i], group);
        box->setObjectName(QStringLiteral("DivisionBox") + DivisionCodes[i]);
        box->setChecked(true);
        // Fills two columns row by row: index 5, code "6", goes to row 2, column 1.
        grid->addWidget(box, i / 2, i % 2);
        DivisionBoxes << box;
    }
    outer->addWidget(group);
    outer->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ProceedButton = new QPushButton(QStringLiteral("Proceed"), this);
    ProceedButton->setObjectName(QStringLiteral("ProceedButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(ProceedButton);
    buttons->addWidget(CloseButton);
    outer->addLayout(buttons);
    connect(ProceedButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ProceedClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
}

void TBatchChargesForm::FormCreate()
{
    const QDate today = QDate::currentDate();
    ChargeDateDTP->setDate(today);
    QuarterlyYearSpin->setValue(today.year());
    // Integer division maps months to quarters: May gives (5 - 1) / 3 + 1 = 2 and December gives
    // 11 / 3 + 1 = 4.
    QuarterlySpinEdit->setValue((today.month() - 1) / 3 + 1);
    TLiteQuery names;
    names.SetDatabaseName(DatabaseName);
    names.SQL().Add(yearend_sql::SDivisions);
    names.Open();
    for (; !names.Eof(); names.Next()) {
        // A division whose code has no box gives -1 and is passed over. A box whose division is
        // absent or has an empty name keeps its "Division 3" style caption.
        const int at = int(DivisionCodes.indexOf(names.Fields()[0]->AsString().trimmed()));
        const QString name = names.Fields()[2]->AsString();
        if (at >= 0 && !name.isEmpty())
            DivisionBoxes[at]->setText(name);
    }
    names.Close();
}

QVector<yearend::TQuarterlyDivision> TBatchChargesForm::TickedDivisions() const
{
    QVector<yearend::TQuarterlyDivision> ticked;
    // The caption goes along as the division's name, so the text set in FormCreate reaches the
    // charge call too.
    for (int i = 0; i < DivisionBoxes.size(); ++i)
        if (DivisionBoxes[i]->isChecked())
            ticked << yearend::TQuarterlyDivision{DivisionCodes[i], DivisionBoxes[i]->text()};
    return ticked;
}

QDate TBatchChargesForm::QuarterDate() const
{
    // Three times the quarter is its last month, so Q2 of 2024 gives 1 June, which QuarterEnd
    // turns into 30 June. Day 1 exists in every month, so the date passed in is always valid.
    return yearend::QuarterEnd(
        QDate(QuarterlyYearSpin->value(), QuarterlySpinEdit->value() * 3, 1));
}

void TBatchChargesForm::ProceedClick()
{
    const QVector<yearend::TQuarterlyDivision> ticked = TickedDivisions();
    // Checked before the question, so the user is not asked to confirm a run with nothing to do.
    if (ticked.isEmpty())
        throw Exception(SNoDivisionsSelected);
    if (MessageDlg(SProceedQuarterly, mtConfirmation, mbYesNo) != mrYes)
        return;
    // Cleared only after a Yes, so answering No keeps the text of the previous run. If a division
    // throws, the closing message is skipped, but the string still holds the results of the
    // divisions before it.
    ResultDescriptionString.clear();
    // Each division is committed on its own, so the result lists what stands even when a later
    // division fails.
    for (const yearend::TQuarterlyDivision &division : ticked)
        ResultDescriptionString += yearend::CreateQuarterlyCharges(
            {division}, QuarterDate(), QDateTime(ChargeDateDTP->date(), QTime(0, 0)), DatabaseName);
    MessageDlg(SChargeProcessingComplete + QLatin1Char('\n') + ResultDescriptionString,
               mtInformation, mbOK);
}
