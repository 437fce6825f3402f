#pragma once

// The standard charge form: one row per dated amount of a charge item, written with its item and
// charge type.

#include "dues/setup/DuesSetup.h"
#include "platform/ui/Forms.h"

#include <functional>

class QPushButton;
class QTableWidget;

class TStandardChargeForm : public TForm
{
    Q_OBJECT

public:
    explicit TStandardChargeForm(QWidget *AOwner = nullptr);

    QString DatabaseName = QStringLiteral("Tallyhall32Q");
    /// Asks for a new charge code ("New Charge Code", upper case, input required); false when
    /// cancelled. Tests replace it.
    std::function<bool(QString &Code)> AskForChargeCode;

    /// Asks for a code, refuses one that any set-up table holds, and posts the new row at once.
    void NewClick();
    /// Posts the current row (the calc name follows the amount) and remembers its defaults.
    void PostClick();
    /// Deletes the current dated row only; refused when charges use the code.
    void DeleteClick();
    /// "...": posts a pending edit, then gives the current row a new code (with no row, starts
    /// a new one). The row's own code and a code any set-up table holds are refused.
    void ChangeCodeClick();

    /// The values a new row starts with.
    const StandardChargeDefaults &Defaults() const { return m_defaults; }

    QTableWidget *ChargeGrid = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *PostButton = nullptr;
    QPushButton *ChangeCodeButton = nullptr;

    enum Column {
        colCode,
        colItem,
        colDate,
        colDescription,
        colIoCode,
        colLocalCode,
        colAmount,
        colUserInputsCost,
        colActive
    };

protected:
    void FormCreate() override;
    /// Whether the local code is the charge code itself (the flat-rate form picks an account).
    virtual bool LocalCodeFollowsCode() const { return true; }

private:
    struct HeldRow
    {
        StandardChargeRow row;
        QDate storedDate;
    };
    void load();
    void showRow(int Row, const StandardChargeRow &Data);
    StandardChargeRow rowAt(int Row) const;
    bool rowEdited(int Row) const;

    QVector<HeldRow> m_rows;
    StandardChargeDefaults m_defaults;
};

/// The standard charge form with a general-ledger account as local code.
class TFlatRateChargeSetupForm : public TStandardChargeForm
{
    Q_OBJECT

public:
    explicit TFlatRateChargeSetupForm(QWidget *AOwner = nullptr);

protected:
    bool LocalCodeFollowsCode() const override { return false; }
};
