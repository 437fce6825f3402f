#pragma once

// The grievance rules without widgets: the procedure mode, the derived set-up codes, the day-code
// numbering, the deadline and current-step calculation, the events made from a contract's
// procedure, the process choice, deleting a grievance with its details, and the set-up codes that
// grievances use.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

/// One procedure for everyone (stored under "*") or one per contract.
enum TGrievanceMode { gmSingle = 0, gmMultiple = 1 };

namespace grievance_messages {
inline const QString SGrievanceFormTemplate = QStringLiteral("Grievance form.rtm");
inline const QString SReportSQLNotFound = QStringLiteral("Report SQL not found");
inline const QString SSQLEditError = QStringLiteral("SQL edit error");
inline const QString SContractBlank = QStringLiteral("Contract Code must not be blank.");
inline const QString SEventsExist =
    QStringLiteral("Events have already been created. Delete these events and create new ones?");
inline const QString SEventsNotChanged = QStringLiteral("Events were not changed.");
inline const QString SNoEventsSetUp =
    QStringLiteral("No Events have been set up for this contract.");
inline const QString SEventsChanged = QStringLiteral("Events were changed.");
inline const QString SNoEventsDeleted = QStringLiteral("No events were deleted");
inline const QString SDeleteMaster =
    QStringLiteral("This will delete the Grievance master record. ");
inline const QString SDetailRecordsExist = QStringLiteral("Detail records exist for %1. ");
inline const QString SDoYouWantToContinue = QStringLiteral("Do you want to continue?");
inline const QString SNotDeleted = QStringLiteral("Record was not deleted.");
inline const QString SDeletePrompt =
    QStringLiteral("Delete Grievance and all detail records (YES to confirm)");
inline const QString SConfirmation = QStringLiteral("Confirmation");
inline const QString STypeYes =
    QStringLiteral("You must type uppercase YES to delete this record.");
inline const QString SDeleted = QStringLiteral("Record was deleted.");
inline const QString SErrorSavingNew =
    QStringLiteral("Error saving new grievance.  Contact Support.");
inline const QString SMissingSearchField =
    QStringLiteral("Missing correct search field information.");
inline const QString SIncomplete = QStringLiteral("This record is incomplete.");
inline const QString SNoCategories = QStringLiteral(
    "This features requires categories in the grievance category lookup table. Rt-click or use "
    "Tools | Lookup tables to add categories.");
inline const QString SDuplicateEntry = QStringLiteral("Duplicate entry.");
inline const QString SDuplicateParticipant = QStringLiteral(
    " has already been added to the list of participants. This record will not be inserted.");
inline const QString SDuplicateWitness = QStringLiteral(
    " has already been added to the list of witnesses. This record will not be inserted.");
inline const QString SChoiceQuestion =
    QStringLiteral("You are ready to set up events for %1. This cannot be undone. Continue?");
inline const QString SSetupCancel = QStringLiteral(
    "You are about to cancel all unsaved changes to the grievance setup tables. Continue?");
inline const QString SSetupUnsaved = QStringLiteral(
    "You have unsaved setup changes. Save the changes?\r\n\r\nChoose Yes to save the changes, No "
    "to abandon the changes.");
/// Raised when a set-up row that grievances use would be renamed or deleted.
inline const QString SSetupCodeInUse =
    QStringLiteral("%1 \"%2\" is used by existing grievances and cannot be changed or deleted.");
inline const QString SDayCodesExhausted =
    QStringLiteral("No free grievance number is left for %1.");
} // namespace grievance_messages

namespace organisation {

/// The mode the option "GrievanceMode" names: "1" is one procedure per contract, anything else
/// one procedure for everyone.
TGrievanceMode GrievanceModeFromOption(const QString &value);
/// The contract code a procedure is stored under: "*" in gmSingle.
QString ProcedureContractCode(TGrievanceMode mode, const QString &contractCode);

/// "Step " + step + " " + event type code: the code of a contract event.
QString SetupEventCode(int stepNumber, const QString &eventTypeCode);
/// "Step " + step + " " + description: the description of a contract event or detail field.
QString SetupStepDescription(int stepNumber, const QString &description);
/// Event code + " " + detail code: the name a grievance stores a detail value under.
QString SetupFieldName(const QString &eventCode, const QString &detailCode);

// ---------------------------------------------------------------- numbering

/// "mm-DD-YYYY" of the day.
QString DayCodeBase(const QDate &day);
/// The code of the n-th grievance of a day counted from 0: the bare date, then "-A" to "-Z", then
/// "-AA", "-AB" ... so the 27th and later codes stay letters.
QString DayCode(const QString &base, int index);
/// The index DayCode would give `code` for `base`, or -1 when the code is not one of that day.
int DayCodeIndex(const QString &base, const QString &code);
/// Whether `code` is a day code (a date "mm-DD-YYYY" with or without a letter suffix) rather than
/// a number from the number generator.
bool IsDayCode(const QString &code);
/// The code after the highest one of the day in `taken` (so a deleted code in the middle is never
/// handed out again while a later one exists).
QString NextDayCode(const QString &base, const QStringList &taken);
/// The day's codes of other grievances, read in `transaction`.
QStringList ReadDayCodes(fb::Attachment &db, fb::Transaction &transaction, const QString &base,
                         int excludeGrievanceId);

/// What the writer of a numbered grievance reports.
enum class TDayCodeWrite { Written, Taken };
/// Writes the grievance with the day's next free code: reads the codes committed so far, offers
/// the next one to `write` and, when another workstation holds it (unique key or lock conflict,
/// reported as Taken), goes on past it. Returns the code written. Raises SDayCodesExhausted
/// after `maxTries` codes were taken.
QString WriteWithDayCode(fb::Attachment &db, const QDate &day, int excludeGrievanceId,
                         const std::function<TDayCodeWrite(const QString &code)> &write,
                         int maxTries = 50);

// ---------------------------------------------------------------- events and deadlines

/// One event row as the deadline calculation sees it. Empty dates are invalid QDateTimes.
struct GrievanceEventRow
{
    int StepNumber = 0;
    int SequenceNumber = 0;
    std::optional<int> DeadlineDays;
    std::optional<int> ReferenceStep;
    std::optional<int> ReferenceSequence;
    QDateTime EventDate;
    QDateTime Deadline;
    int ChoiceNumber = 0;
    int ChoiceFlag = 0;
};

/// Fills the empty deadlines and returns the current step. Rows are taken in step and sequence
/// order; a deadline already set is kept. Without a reference an event is due DEADLINE days after
/// the previous event's date (the violation date for the first); -1 means the violation date. With
/// a reference it is due DEADLINE days after the referenced event's date, once that is set. The
/// current step is the step of the last dated event (0 when none is dated).
int RecalcDeadlines(std::vector<GrievanceEventRow> &rows, const QDateTime &violation);

/// The CHOICE_FLAG bit that confirming choice n removes: 2^(2n+1) for "follow", 2^(2n) for "skip".
int ChoiceRemovalFlag(int choiceNumber, bool follow);
/// Whether `flags` holds every bit of `flag`.
bool IsChoiceFlagSet(int flags, int flag);

/// One event as the process choice sees it.
struct ChoiceEvent
{
    int Id = 0;
    int StepNumber = 0;
    int SequenceNumber = 0;
    int ChoiceFlag = 0;
};
/// The events that confirming choice n at `current` removes: the other events of its step whose
/// CHOICE_FLAG holds the choice's bit.
std::vector<int> EventsRemovedByChoice(const std::vector<ChoiceEvent> &events,
                                       const ChoiceEvent &current, int choiceNumber, bool follow);
/// Deletes the events and records the confirmed choice as the grievance's detail values
/// (`eventCode` + " Choice" and + " Confirmed"), in `transaction`.
void ConfirmChoice(fb::Attachment &db, fb::Transaction &transaction, int grievanceId,
                   const QString &contractCode, const QString &eventCode, const QString &choiceText,
                   const std::vector<int> &removedEvents);

/// An article and section as a grievance cites them.
struct ArticleSection
{
    QString ArticleCode;
    QString ArticleDescription;
    QString SectionDescription;
};
/// The article of a section chosen before its article (looked up by the section's own article,
/// not by whatever article row happens to be current), with both descriptions; empty when the
/// contract has no such section. With `articleCode` given, only that article's section counts.
ArticleSection LookupSection(fb::Attachment &db, fb::Transaction &transaction,
                             const QString &contractCode, const QString &articleCode,
                             const QString &sectionCode);

/// What creating a grievance's events did.
enum class TEventCreation { Created, NoEventTypes };
/// Replaces the grievance's events by one per event type of the contract, in `transaction`. The
/// contract's event types are read first: with none, the existing events stay and NoEventTypes is
/// returned. Raises SContractBlank for an empty contract code. `created` receives the count.
TEventCreation CreateGrievanceEvents(fb::Attachment &db, fb::Transaction &transaction,
                                     int grievanceId, const QString &contractCode,
                                     int *created = nullptr);

// ---------------------------------------------------------------- deleting

/// The detail kinds of a grievance that hold rows, in the words of the delete question.
QStringList GrievanceDetailKinds(fb::Attachment &db, fb::Transaction &transaction, int grievanceId);
/// The delete question for those kinds.
QString GrievanceDeleteQuestion(const QStringList &detailKinds);
/// Deletes the grievance and every detail row (events, detail values, participants, witnesses,
/// categories, articles and sections, notes) in `transaction`; the caller commits all or nothing.
void DeleteGrievanceWithDetails(fb::Attachment &db, fb::Transaction &transaction, int grievanceId);

// ---------------------------------------------------------------- set-up in use

/// The kind of a set-up row that grievances can use.
enum class TSetupRowKind { Step, Event, Field };
/// Whether grievances use the set-up row: a step by its number (any event of that contract's step
/// holds a grievance event), an event by its code, a field by its name (a stored detail value).
bool SetupRowInUse(fb::Attachment &db, fb::Transaction &transaction, TSetupRowKind kind,
                   const QString &contractCode, int stepNumber, const QString &code);

} // namespace organisation
