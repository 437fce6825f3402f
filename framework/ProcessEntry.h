#pragma once

// The process entry form: the detail editor of an automatic process's definition, with its
// reminder schedule (whether and how often the user is reminded or the process runs by itself).

#include "framework/DetailEntry.h"

class TDBComboBox;
class TDBDateTimePicker;

/// The process form. Descendants bind `DetailEditSource`; the schedule's controls read METHOD,
/// FREQUENCY, REMINDER_DAY and NEXT_ACTIVITY_DATE of it.
class TProcessEntryForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TProcessEntryForm(QWidget *AOwner = nullptr);
    ~TProcessEntryForm() override;

    /// Frequency, day and next date show only for a reminder ("R") or an automatic run ("A").
    void ReminderMethodComboChange(TObject *Sender);

    TGroupBox *ReminderGroup;
    TLabel *ReminderMethodLabel;
    TDBComboBox *ReminderMethodCombo;
    TPanel *ReminderFrequencyPanel;
    TLabel *ReminderFrequencyLabel;
    TDBComboBox *ReminderFrequencyCombo;
    TLabel *ReminderDayLabel;
    TDBComboBox *ReminderDayCombo;
    TLabel *NextReminderDateLabel;
    TDBDateTimePicker *NextReminderDatePicker;

protected:
    void FormShow(TObject *Sender) override;

private:
    QString currentMethod() const;
};
