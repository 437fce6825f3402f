#pragma once

// The period edit: shows a period text (03/2024, Q1/2024, ...), stores the period's end date in
// a date field (or works unbound), steps with its spin buttons, the arrow keys and + and -, jumps
// with M, H, Y and R, keeps the value between MinValue and MaxValue and snaps what is typed to a
// whole period. The period routines themselves are in controls/core/zbvPeriods.h.

#include "controls/core/zbvPeriodSpinRules.h"
#include "controls/core/zbvPeriods.h"
#include "controls/zbvDBCustomPeriodEdit.h"
#include "controls/zbvSpinButton.h"

#include <functional>

/// Lets the owner change the kind per record before display (receives the kind's code letter).
using TOverridePeriodTypeEvent = std::function<void(TObject *Sender, QString &PeriodTypeChar)>;
/// Told when a new period is about to be written to the field.
using TUserChangedPeriodEvent =
    std::function<void(TObject *Sender, const QString &OldValue, const QString &NewValue)>;

class TzbvDBPeriodSpin : public TzbvDBCustomPeriodEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(int PeriodType READ PeriodTypeValue WRITE SetPeriodTypeValue)
    Q_PROPERTY(QString MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(QString MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(QString Value READ GetValue WRITE SetValue)
    Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
    Q_PROPERTY(bool ShowButton READ GetShowButton WRITE SetShowButton)
    Q_PROPERTY(bool InfoPower READ InfoPower)

public:
    explicit TzbvDBPeriodSpin(QWidget *parent = nullptr);

    TzbvPeriodType PeriodType() const { return FPeriodType; }
    /// Installs the kind's picture mask and clears MinValue and MaxValue.
    void SetPeriodType(TzbvPeriodType periodType);
    int PeriodTypeValue() const { return FPeriodType; }
    void SetPeriodTypeValue(int value) { SetPeriodType(TzbvPeriodType(value)); }

    QString MinValue() const { return FMinValue; }
    /// Raises EzbvPeriodException "MinValue cannot be greater than MaxValue"; stores the
    /// normalised period text.
    void SetMinValue(const QString &value);
    QString MaxValue() const { return FMaxValue; }
    void SetMaxValue(const QString &value);

    /// The edit text (MinValue when empty) for a date binding or unbound; empty otherwise.
    QString GetValue() const;
    void SetValue(const QString &value);
    /// Normalises and bounds a value; for a bound edit writes a new period to the field.
    QString CheckValue(const QString &NewValue);

    /// The end date of the shown period.
    TDateTime GetDate() const;
    void SetDate(TDateTime date);
    TDateTime PeriodDate() const { return GetDate(); }
    void SetPeriodDate(TDateTime date) { SetDate(date); }

    double Increment() const { return FIncrement; }
    void SetIncrement(double increment) { FIncrement = increment; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool enabled) { FEditorEnabled = enabled; }
    bool GetShowButton() const { return FShowButton; }
    void SetShowButton(bool show);
    bool InfoPower() const { return false; }
    void SetEnabled(bool enabled);

    TzbvSpinButton *Button() const { return FButton; }

    /// One step up (down). Sender the button or the edit: Increment periods; the key handlers
    /// give a number of periods instead (`count`).
    void UpClick(QObject *Sender, int count = 1);
    void DownClick(QObject *Sender, int count = 1);

    bool IsValidChar(QChar Key) const;
    void Loaded() override;

    TOverridePeriodTypeEvent OverridePeriodType;
    TUserChangedPeriodEvent OnUserChangedPeriod;

protected:
    void DataChange() override;
    void UpdateData() override;
    QString FieldText(TField *field) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /// Bound to a date or date-time field, or unbound.
    bool isDateBinding() const;
    void step(QObject *Sender, int count);
    void placeButton();
    bool handleSpinKey(QKeyEvent *event);

    QString FMinValue;
    QString FMaxValue;
    double FIncrement = 1.0;
    TzbvSpinButton *FButton;
    bool FEditorEnabled = true;
    TzbvPeriodType FPeriodType = ptMonthly;
    bool FShowButton = true;
};
