/*
 * Builds the reminder controls on the basic sheet, binds them to fields through DetailEditSource
 * and hides the schedule when the chosen method has none. Showing the form and changing the method
 * both end in ReminderMethodComboChange, which takes the combo's value from currentMethod and asks
 * ReminderFrequencyVisible. Frequency, day and next date share one panel, so a single visibility
 * switch covers all three.
 */
#include "framework/ProcessEntry.h"

#include "controls/CSPC.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/ChoiceServices.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace framework;

namespace {

// Links the caption to the control it names, so that control has to exist first; the constructor
// therefore makes each label after its control. Bounds are relative to `parent`.
TLabel *processCaption(QWidget *parent, const char *name, const QString &text, int left, int top,
                       QWidget *focus)
{
    auto *label = choiceparts::named<TLabel>(parent, name);
    label->SetCaption(text);
    label->SetBounds(left, top, 100, 16);
    label->SetFocusControl(focus);
    return label;
}

} // namespace

TProcessEntryForm::TProcessEntryForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    // BasicSheet belongs to the base form, whose constructor has already run here.
    ReminderGroup = choiceparts::named<TGroupBox>(BasicSheet, "ReminderGroup");
    ReminderGroup->SetCaption(QStringLiteral("Reminder Scheduling"));
    ReminderGroup->SetBounds(8, 296, 600, 112);

    ReminderMethodCombo = choiceparts::named<TDBComboBox>(ReminderGroup, "ReminderMethodCombo");
    // The part after the tab is what METHOD holds: picking "Run Automatically" stores A. Changing
    // a code would stop existing records from matching their item.
    ReminderMethodCombo->SetItems({QStringLiteral("Reminder Only\tR"),
                                   QStringLiteral("Run Automatically\tA"),
                                   QStringLiteral("No Reminder\tN")});
    // After the items: the map list splits each into its shown text and its stored value.
    ReminderMethodCombo->SetMapList(true);
    ReminderMethodCombo->SetStyle(csDropDownList);
    ReminderMethodCombo->SetDataSource(DetailEditSource);
    ReminderMethodCombo->SetDataField(QStringLiteral("METHOD"));
    ReminderMethodCombo->SetBounds(8, 38, 140, 23);
    ReminderMethodLabel =
        processCaption(ReminderGroup, "ReminderMethodLabel", QStringLiteral("Reminder Type"), 8, 20,
                       ReminderMethodCombo);

    // Starts 8 pixels right of the method combo, which ends at 8 + 140 = 148, and ends at 156 +
    // 436 = 592 inside the 600-wide group. Children count from the panel's corner, so the day
    // combo at 128 lies 284 from the group's left edge.
    ReminderFrequencyPanel = choiceparts::named<TPanel>(ReminderGroup, "ReminderFrequencyPanel");
    ReminderFrequencyPanel->SetBevelOuter(bvNone);
    ReminderFrequencyPanel->SetBounds(156, 16, 436, 80);
    ReminderFrequencyCombo =
        choiceparts::named<TDBComboBox>(ReminderFrequencyPanel, "ReminderFrequencyCombo");
    ReminderFrequencyCombo->SetItems({QStringLiteral("Monthly\tM"), QStringLiteral("Quarterly\tQ"),
                                      QStringLiteral("Yearly\tY"), QStringLiteral("Weekly\tW"),
                                      QStringLiteral("Biweekly\tB"),
                                      QStringLiteral("Semimonthly\tS")});
    ReminderFrequencyCombo->SetMapList(true);
    ReminderFrequencyCombo->SetStyle(csDropDownList);
    ReminderFrequencyCombo->SetDataSource(DetailEditSource);
    ReminderFrequencyCombo->SetDataField(QStringLiteral("FREQUENCY"));
    ReminderFrequencyCombo->SetBounds(0, 22, 120, 23);
    ReminderFrequencyLabel =
        processCaption(ReminderFrequencyPanel, "ReminderFrequencyLabel",
                       QStringLiteral("Frequency"), 0, 4, ReminderFrequencyCombo);
    ReminderDayCombo = choiceparts::named<TDBComboBox>(ReminderFrequencyPanel, "ReminderDayCombo");
    // Unlike the other two combos this one has no map list and no fixed-list style: the words are
    // stored as shown, and a day number can be typed instead.
    ReminderDayCombo->SetItems({QStringLiteral("First"), QStringLiteral("Last")});
    ReminderDayCombo->SetHint(QStringLiteral("First, Last, or a specific number"));
    ReminderDayCombo->SetDataSource(DetailEditSource);
    ReminderDayCombo->SetDataField(QStringLiteral("REMINDER_DAY"));
    ReminderDayCombo->SetBounds(128, 22, 100, 23);
    ReminderDayLabel = processCaption(ReminderFrequencyPanel, "ReminderDayLabel",
                                      QStringLiteral("Day"), 128, 4, ReminderDayCombo);
    NextReminderDatePicker =
        choiceparts::named<TDBDateTimePicker>(ReminderFrequencyPanel, "NextReminderDatePicker");
    NextReminderDatePicker->SetDataSource(DetailEditSource);
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_ACTIVITY_DATE"));
    NextReminderDatePicker->SetBounds(236, 22, 120, 23);
    NextReminderDateLabel =
        processCaption(ReminderFrequencyPanel, "NextReminderDateLabel", QStringLiteral("Next Date"),
                       236, 4, NextReminderDatePicker);

    // Attached last, so that filling and binding the combo above cannot run the handler on a
    // half-built form.
    ReminderMethodCombo->OnChange = [this](TObject *Sender) { ReminderMethodComboChange(Sender); };
}

TProcessEntryForm::~TProcessEntryForm() = default;

QString TProcessEntryForm::currentMethod() const
{
    // What the box shows: the field's value once loaded, the user's choice while it changes.
    return ReminderMethodCombo->CurrentValue();
}

// The user has changed nothing yet when the form shows, so the panel is matched to the method
// here, after the inherited show.
void TProcessEntryForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    ReminderMethodComboChange(ReminderMethodCombo);
}

// Ignores its sender and reads the combo, which lets FormShow call it directly. It switches
// visibility alone: a hidden frequency, day or date keeps its field value.
void TProcessEntryForm::ReminderMethodComboChange(TObject *)
{
    ReminderFrequencyPanel->SetVisible(ReminderFrequencyVisible(currentMethod()));
}
