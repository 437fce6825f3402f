#pragma once

// The process runner without widgets: the nine kinds of saved automatic operations with their
// schedule columns, what "due" means, the schedule rule that moves a definition's next date
// after a run, and the scan that reminds of or offers to run each due definition the user's
// role may see.

#include "platform/core/TDateTime.h"

#include <QString>
#include <array>
#include <functional>

class TField;

namespace fb {
class Attachment;
}

/// The kinds of automatic process, in the order the runner's records are kept.
enum TzbvProcessType {
    ptActivity,
    ptHistory,
    ptCharge,
    ptCheckCreate,
    ptCheckExport,
    ptReport,
    ptExport,
    ptVerify,
    ptLetter
};

/// What the runner knows of one kind.
struct TzbvProcessInfo
{
    TzbvProcessType ProcessType = ptActivity;
    /// The right letter granted through PROCESS_ROLE.
    QChar RightLetter;
    /// The definition table, read in key order.
    QString TableName;
    QString ReminderText;
    /// Where the user changes the reminder settings (quoted in the hint line).
    QString SourceMenuItem;
    QString RunText;
    /// The class name of the kind's list form.
    QString FormType;
    QString MethodFieldName;
    QString FrequencyFieldName;
    QString DayFieldName;
    QString NextDateFieldName;
    QString DescriptionFieldName;
    QString KeyFieldName;
    /// The name of the list form's run button.
    QString ButtonName;
};

namespace process_messages {
inline const QString SNothingToRun = QStringLiteral("No scheduled processes to run at this time.");
inline const QString SRecordMissing = QStringLiteral("Record missing");
inline const QString STargetButtonMissing = QStringLiteral("Target Button is missing.");
inline const QString SIllegalDay =
    QStringLiteral("Illegal Day field value. Cannot calculate next date.");
inline const QString SFieldsIncomplete =
    QStringLiteral("Field parameters are incomplete. Date cannot be reset.");
/// Help context of the runner's boxes.
inline constexpr int HelpContext = 83751;
/// "Processing Reminder:\r\rIt is time to <reminder> "<description>".\r\r<hint lines>"
QString ReminderNotice(const TzbvProcessInfo &info, const QString &description);
/// "Scheduled Process:\r\r<run text> "<description>" now?\r\r<hint lines>"
QString RunOffer(const TzbvProcessInfo &info, const QString &description);
} // namespace process_messages

namespace processes {

/// The nine kinds in enumeration order.
const std::array<TzbvProcessInfo, 9> &ProcessInfos();
const TzbvProcessInfo &ProcessInfo(TzbvProcessType type);
/// The right letters in the order a scan looks at the kinds.
inline constexpr char ScanOrder[] = "AHCKLERXV";

/// A definition is due when today (without its time) is on or after its next date; an empty
/// next date (0) is always due, and one with a time of day is due from the following day on.
bool IsDue(TDateTime nextDate, TDateTime today);

/// The next date after `thisDate`: the end of the following period placed by `day` ("First",
/// "Last" or a day number counted from the period's first day, which may run into the period
/// after). Raises SIllegalDay for any other text.
TDateTime NextReminderDate(TDateTime thisDate, const QString &frequency, const QString &day);

/// Moves a definition row on by one period (the four fields of one record) and posts it; only
/// for method "R" or "A". `today` stands in for an empty next date.
void ResetReminderDate(TField *MethodField, TField *FrequencyField, TField *DayField,
                       TField *DateField, TDateTime today);
/// As above, with today's date.
void ResetReminderDate(TField *MethodField, TField *FrequencyField, TField *DayField,
                       TField *DateField);

/// The answer to one reminder or offer.
enum class ProcessAnswer { Ok, Run, No, Cancel, Ignore };

/// One scan over every kind. The caller says how to ask (the message boxes by default) and how
/// to run a definition; Cancel ends the scan by raising EAbort.
class ProcessScanner
{
public:
    explicit ProcessScanner(fb::Attachment &attachment);

    /// Looks through the kinds in ScanOrder for which the role has the right.
    void ScanProcesses();
    /// Looks through one kind's definitions.
    void RunOneProcess(TzbvProcessType type);
    /// True when PROCESS_ROLE grants `letter` to the current role (both compared exactly).
    bool HasRightsFor(QChar letter);

    /// The user's database role; read from the attachment when left empty.
    QString CurrentRole;
    /// Today; the clock's date when unset.
    std::function<TDateTime()> Today;
    /// Asks about a due row: `offer` is true for method "A". Defaults to the message boxes.
    std::function<ProcessAnswer(const QString &text, bool offer)> Ask;
    /// Runs one definition (the list form's run); required for offers.
    std::function<void(const TzbvProcessInfo &info, const QString &key)> Run;
    /// Whether a kind can be looked at; by default when its definition table exists.
    std::function<bool(const TzbvProcessInfo &info)> KindAvailable;

    /// A reminder or offer was shown.
    bool HasProcesses = false;

private:
    ProcessAnswer ask(const QString &text, bool offer);
    void ignore(const TzbvProcessInfo &info, const QString &key);
    bool tableExists(const QString &table);

    fb::Attachment &m_db;
    bool m_rolesRead = false;
    std::vector<std::pair<QString, QString>> m_roles;
};

} // namespace processes
