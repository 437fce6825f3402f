#pragma once

// An automatic charge run without widgets: one charge type charged to every member a stored
// query chooses, each member's charges computed by the charge calculator and written in one
// new charge batch with the members' new charge-through dates, in commits of 100 members.
//
// Each member is written whole or not at all (a savepoint per member at the commit), the move of
// a member's charge-through date only succeeds from the date the run read, and the definition
// row stays locked for the whole run so that two workstations cannot charge it at once.

#include "controls/core/zbvPeriods.h"
#include "dues/engine/CustomChargeCalcForm.h"
#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TChargeCalcForm;

namespace fb {
class Attachment;
class Statement;
class Transaction;
} // namespace fb

namespace autocharge_messages {
inline const QString SSupportLine =
    QStringLiteral("  \rPlease refer to support for exact specifications of this query.");
inline const QString SNeedsMemberTableID =
    QStringLiteral("The member_table_id field must be included in this query.") + SSupportLine;
inline const QString SNeedsPaymentDate =
    QStringLiteral("The member_payment_date table must be included in this query.") + SSupportLine;
inline const QString SNeedsChargeThru =
    QStringLiteral("The Charge_Thru_Date field must be included in this query.") + SSupportLine;
inline const QString SNeedsPaidThru =
    QStringLiteral("The Paid_Thru_Date field must be included in this query.") + SSupportLine;
inline const QString SSQLNotCorrect = QStringLiteral("Your SQL Query is not correct. ");
inline const QString SNoMembers = QStringLiteral("No Members will be affected by this charge");
inline const QString SCreating = QStringLiteral("Creating automatic charges");
inline const QString SErrorsFound = QStringLiteral(
    "Errors were encountered during the creation of charges.  Please review the errors to "
    "resolve any problems.");
inline const QString SInUse = QStringLiteral(
    "This automatic charge is being run on another workstation.  Please try again when it is "
    "finished.");
inline const QString SChargeThruMoved = QStringLiteral(
    "The member's charge-through date was changed by another user during the run; no charge "
    "was made.");
inline const QString SNotFound = QStringLiteral("Automatic charge not found: ");
/// "<n> members will be affected.  Continue?"
QString ConfirmCount(int count);
/// "Creating automatic charges - <i> of <n>"
QString Progress(int done, int count);
/// "Process complete. <n> Members were affected"
QString Complete(int count);
/// "You are about to charge for <description>"
QString Title(const QString &description);
} // namespace autocharge_messages

namespace processes {

/// How the dialog asks to charge; only the first three and cmNonDate come from the dialog.
enum class TAutoChargeMethod {
    cmContToPeriod,
    cmContFromPeriod,
    cmDiscontFromPeriod,
    cmFromCount,
    cmToCount,
    cmNonDate
};
/// One charge of quantity n, or n charges of quantity 1.
enum class TChargeQuantityMethod { cqmTogether, cqmSeparate };

/// The SQL the database refused, with its message.
class EAutoChargeSQL : public Exception
{
public:
    using Exception::Exception;
};

/// A definition row and what its charge type makes of it.
struct AutoChargeDefinition
{
    QString Code;
    QString Description;
    QString ChargeCode;
    /// The member query (the query file's SQL when one is named).
    QString SQLText;
    QString Method;
    TDateTime NextChargeDate;
    // From the charge type.
    bool PeriodBased = false;
    bool Cumulative = false;
    bool Discontinuous = false;
    bool UserInputsCost = false;
    TzbvPeriodType PeriodType = ptNone;
    bool Restricted = false;
    TzbvPeriodType RestrictionType = ptNone;
    QString HistoryFieldCode;
};

/// The user's answers.
struct AutoChargeAnswers
{
    TAutoChargeMethod ChargeMethod = TAutoChargeMethod::cmContToPeriod;
    /// The end date of the chosen period.
    TDateTime Period;
    int Quantity = 1;
    std::optional<Decimal> TypedAmount;
    bool CreateHistory = true;
    TDateTime ChargeDateTime;
    bool ByChargeThruDate = false;
};

/// One line of the error grid.
struct AutoChargeError
{
    QString Member_Name;
    QString Member_ID;
    QString Error_Message;
};

/// A run over one attachment (the update connection).
class AutoChargeRun
{
public:
    AutoChargeRun(fb::Attachment &attachment, TChargeCalcForm &calculator);
    ~AutoChargeRun();

    /// Reads the definition and its charge type; raises SNotFound, or the period model's error
    /// for a charge type letter that is no period type. `sqlText` is the member query.
    void LoadDefinition(const QString &code, const QString &sqlText);
    const AutoChargeDefinition &Definition() const { return m_def; }
    /// The column list, table list and where clause of the member query; raises the
    /// needs-... messages when a required name is missing.
    void CheckQuery();
    /// The period the dialog proposes: that of the next charge date when the method is "R" or
    /// "A" and the date is set, else that of today.
    TDateTime ProposedPeriod(TDateTime today) const;
    /// The member SQL for the answers; `count` gives its count form. The date condition is the
    /// one parameter (when there is one, `dateParam` receives it).
    QString MemberSQL(const AutoChargeAnswers &answers, bool count,
                      std::optional<TDateTime> *dateParam = nullptr) const;
    /// Counts the members; raises EAutoChargeSQL with SSQLNotCorrect when the database refuses
    /// the SQL, and SNoMembers for none.
    int CountMembers(const AutoChargeAnswers &answers);

    /// Locks the definition for the run (SInUse when another run holds it), writes the charge
    /// batch and charges every member; returns the members processed (failures included).
    /// A failing commit rolls back its group of members and raises; the next date then stays.
    /// At the end the definition's next date moves one period on.
    int Run(const AutoChargeAnswers &answers, int memberCount);

    /// The batch row written by the last run (0 before).
    int ChargeBatchTableID = 0;
    std::vector<AutoChargeError> Errors;
    int CommitInterval = 100;
    /// One charge of the whole quantity per member, or one charge per period.
    TChargeQuantityMethod ChargeQuantityMethod = TChargeQuantityMethod::cqmTogether;
    QString UserID;
    /// Today, for the schedule; the clock's date when unset.
    std::function<TDateTime()> Today;

    std::function<void(const QString &text)> ShowProgress;
    std::function<void()> ProcessMessages;
    /// The hooks of the list form.
    std::function<Decimal(int member, TDateTime period)> GetMemberGross;
    std::function<QString(int member)> GetMemberEmployer;
    std::function<void(TChargeCalcForm &calc)> BeforeCalculateCharge;
    /// Called with a step name before each write of a member ("MPD", "CHARGE", "CHARGE_ITEM",
    /// "MEMBER_HISTORY"); tests make a step fail here.
    std::function<void(const QString &step, int member)> BeforeStatement;

private:
    struct PendingCharge;
    struct PendingMember;
    struct Statements;

    void chargeMember(const AutoChargeAnswers &answers, int member, TDateTime chargeThru,
                      TDateTime paidThru, bool hasPaymentDate, PendingMember &pending);
    void computeOne(const AutoChargeAnswers &answers, PendingMember &pending, int quantity,
                    TDateTime thru, TDateTime next, TDateTime paidThru);
    void commit(Statements &s, std::vector<PendingMember> &pending);
    void writeMember(Statements &s, PendingMember &m);
    int nextChargeKey();
    void moveSchedule(fb::Transaction &lock);

    fb::Attachment &m_db;
    TChargeCalcForm &m_calc;
    AutoChargeDefinition m_def;
    ChargeSetup m_setup;
    QString m_columns;
    QString m_tables;
    QString m_where;
    QString m_frequency;
    QString m_reminderDay;
    TDateTime m_chargeDate;
    int m_keyNext = 0;
    int m_keyLast = -1;
    QString m_historyField;
    /// The member being computed (MEMBER joined with MEMBER_UNION, as the calculator reads it).
    MemberRecord m_record;
    /// Draws a block of charge keys; set while a run is on.
    fb::Statement *m_keyBlock = nullptr;
};

} // namespace processes
