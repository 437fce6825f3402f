#pragma once

// The event list and editor ("Edit Event"), and what the event, office, skill and organising
// event windows share: a roster FullName, sorting a roster by a column title, the unique-name
// message of the event lists and the event name made from type and date.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"
#include "organisation/core/EventRecords.h"

#include <functional>
#include <memory>

class TButton;
class TDBDateTimePicker;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TzbvSQLDataSet;

namespace organisation {

/// A calculated FullName of `Size` characters with the member's full name (empty without a
/// last name when `EmptyWithoutLastName`).
void AddRosterFullName(TDataSet *Roster, int Size, bool EmptyWithoutLastName);

/// A title click sorts `Roster` on the group key then the clicked field; the FullName title
/// sorts by last name, first name and middle initial.
void InstallRosterTitleSort(TzbvDBGrid *Grid, TzbvSQLDataSet *Roster, const QString &GroupKey);

/// The event lists' edit dataset: a refused name that is not unique aborts the write and shows
/// the message once per two refusals.
void InstallUniqueEventName(TDataSet *EventDataSet, std::shared_ptr<EventNameRefusals> Refusals);

/// Derives EVENT_CODE of `Event` from its type's description and date when it is still empty.
void DeriveEventName(TDataSet *Event);

/// Derives the event name whenever the type or the date of the source's event changes.
void InstallEventNameDerivation(TDataSource *EventSource);

/// The "Event Info"/"&Basic" fields of an event on `Page`.
struct EventInfoControls
{
    TDBEdit *DescriptionEdit;
    TDBEdit *EventNameEdit;
    TDBLookupComboBox *EventTypeCombo;
    TDBDateTimePicker *EventDatePicker;
    TDBMemo *EventNotesMemo;
};
EventInfoControls BuildEventInfo(QWidget *Page, TDataSource *Source);

/// The member look-up of an event roster: a cancelled search cancels the row and aborts
/// silently; a chosen member's names and keys are copied, then `AfterCopy` runs.
void InstallEventMemberInsert(TDataSet *Roster, TzbvDBLookupDlg *Lookup,
                              std::function<void(TDataSet *)> AfterCopy = {});

/// A push button of a roster window's panel.
TButton *RosterButton(QWidget *Parent, const char *Name, const QString &Caption,
                      const QString &Hint, int Left, int Top = 4, int Width = 90);

/// Prints labels for a member roster; the label wizard offers its "List" options only for a
/// roster of more than one row.
void PrintMemberRosterLabels(TDataSet *Roster);

/// Opens `Roster` at the first member whose last name begins with the typed text.
void LocateRosterMember(TDataSet *Roster);

} // namespace organisation

/// The list of events, newest first.
class TCustomEventChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomEventChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

private:
    std::shared_ptr<organisation::EventNameRefusals> m_refusals;
};

class TEventChoiceForm : public TCustomEventChoiceForm
{
    Q_OBJECT
public:
    using TCustomEventChoiceForm::TCustomEventChoiceForm;
};

/// One event: its fields on "&Basic", the members invited or attending on "&Members".
class TCustomEventEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
public:
    explicit TCustomEventEditForm(QWidget *AOwner = nullptr);

    QString EventCode() const;
    void LabelButtonClick(TObject *Sender);
    void LocateButtonClick(TObject *Sender);

    organisation::EventInfoControls Info;
    TButton *LabelButton;
    TButton *LocateButton;
    TzbvSQLDataSet *EventMemberSDS;

protected:
    void FormShow(TObject *Sender) override;
};

class TEventEditForm : public TCustomEventEditForm
{
    Q_OBJECT
public:
    using TCustomEventEditForm::TCustomEventEditForm;
};

void InstallEventForms();
