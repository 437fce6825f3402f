#pragma once

// "Batch Charges": the quarterly dues charges of the ticked divisions for a quarter, one
// database call per division.

#include "dues/yearend/core/YearEndRules.h"
#include "platform/ui/Forms.h"

#include <QVector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;

/// The quarterly charges dialog. The division boxes stand for the codes 1, 2, 3, 4, 5, 6, 7 and
/// 9 in this order, captioned with the divisions' names.
class TBatchChargesForm : public TForm
{
    Q_OBJECT

public:
    explicit TBatchChargesForm(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    /// The codes of the boxes, in their order.
    static const QStringList DivisionCodes;

    /// The ticked boxes, in order, with their captions.
    QVector<yearend::TQuarterlyDivision> TickedDivisions() const;
    /// The last day of the quarter shown.
    QDate QuarterDate() const;
    void ProceedClick();
    /// The result text of the last run.
    QString ResultDescriptionString;

    QComboBox *ChargeTypeCombo = nullptr;
    QSpinBox *QuarterlyYearSpin = nullptr;
    QSpinBox *QuarterlySpinEdit = nullptr;
    QDateEdit *ChargeDateDTP = nullptr;
    QVector<QCheckBox *> DivisionBoxes;
    QPushButton *ProceedButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void FormCreate() override;
};
