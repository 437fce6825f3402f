#pragma once

// Generated-code ranges without widgets: the database generator and stepping procedure behind
// each range of a generated code, named from the code and the range number, created, repaired,
// reset and dropped at run time. Every name is checked to be a plain identifier before it
// reaches a statement, so a code typed by the user cannot change what the DDL does.

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace fb {
class Attachment;
}

namespace processes {

namespace gencode_messages {
inline const QString SChoiceCaption = QStringLiteral("Generated Codes");
inline const QString SEditCaption = QStringLiteral("Edit Generated Code");
inline const QString SDamagedStart = QStringLiteral("The generated code record for range ");
inline const QString SDamagedEnd = QStringLiteral(" was damaged and has been repaired.");
inline const QString SConfirmSettings =
    QStringLiteral("Please confirm the settings for First, Last, and Last Value Assigned.");
inline const QString SIntervalZero =
    QStringLiteral("The Interval of zero will result in every code being the same.");
inline const QString SPositiveInterval =
    QStringLiteral("With a positive Interval, the Last value should be greater than the First "
                   "value. Use a negative interval for codes that decrease.");
inline const QString SNegativeInterval =
    QStringLiteral("With a negative Interval, the Last value should be less than the First value.");
inline const QString SOutOfRange = QStringLiteral(
    "The next generated code value will be outside of the range of First and Last values. The "
    "First, Last, or Last Assigned Value should be changed.");
inline const QString SContinueSave = QStringLiteral("Continue with save?");
inline const QString SResetCaption = QStringLiteral("Reset Last Value");
inline const QString SReminderHint =
    QStringLiteral("A reminder will be created if there are less than this number of remaining "
                   "codes in active ranges");
/// Refuses a code that cannot name database objects as it stands.
inline const QString SBadCode =
    QStringLiteral("The code %1 may hold only the letters A to Z, digits and '_', starting with "
                   "a letter, and must be short enough to name the range's database objects.");
/// "The generated code record for range <n> was damaged and has been repaired.\n\nPlease ..."
QString Damaged(int rangeId);
/// "Reset Value for Code <code> and Range <range>:"
QString ResetPrompt(const QString &code, int rangeId);
/// The message of a pattern test: the result, or the pattern's error.
QString PatternResult(const QString &pattern, qint64 number, const QString &code);
QString PatternError(const QString &pattern, const QString &error);
} // namespace gencode_messages

/// The technical login the stepping procedures are granted to when SYSDBA creates them.
inline const QString DefaultProcedureGrantee = QStringLiteral("QZVK");

/// The database generator of range `rangeId` of `code`: the code in upper case + "_GEN" + the
/// number. Raises Exception(SBadCode) when the code is not a plain identifier of A-Z, 0-9 and
/// '_' or the names would exceed the engine's 31 characters.
QString RangeGeneratorName(const QString &code, int rangeId);
/// The range's procedure: the generator name + "_PROC".
QString RangeProcedureName(const QString &code, int rangeId);
/// True for a code that can name its ranges' objects.
bool IsValidGeneratorCode(const QString &code);

/// One range as the edit window holds it.
struct GeneratorRangeValues
{
    QString Code;
    int RangeId = 0;
    std::optional<qint64> First;
    std::optional<qint64> Last;
    int Interval = 1;
    bool Active = true;
    /// The last value assigned (the generator's current value), when it could be read.
    std::optional<qint64> LastAssigned;
};

/// The warnings a save of the range gives, in order (empty when it may be saved at once).
/// Only active ranges are checked; the out-of-range test of the last value applies to a range
/// that exists already.
QStringList RangeSaveWarnings(const GeneratorRangeValues &range, bool isNew);
/// The question a save with warnings asks: the messages separated by empty lines, an empty
/// line and "Continue with save?".
QString RangeSaveQuestion(const QStringList &warnings);

/// What a repair of a range's objects did.
struct RangeRepair
{
    /// The expected names, to be written into the range row when `namesChanged`.
    QString GeneratorName;
    QString ProcedureName;
    bool NamesChanged = false;
    bool GeneratorCreated = false;
    bool ProcedureCreated = false;
    bool Repaired() const { return NamesChanged || GeneratorCreated || ProcedureCreated; }
};

/// The DDL of generated-code ranges on one attachment. Each operation runs in transactions of
/// its own (Firebird uses new metadata only after a commit). The caller checks that the user is
/// an administrator.
class GeneratedCodeRanges
{
public:
    explicit GeneratedCodeRanges(fb::Attachment &attachment);

    bool GeneratorExists(const QString &name);
    bool ProcedureExists(const QString &name);
    /// Creates the generator and the six-line procedure that steps it (granted to `Grantee`
    /// when the current user is SYSDBA), when missing; a new generator is set to First minus
    /// Interval so that the first number handed out is First. Failures to create are not
    /// reported (the result says what was created). `storedGenerator` and `storedProcedure` are
    /// the names the range row holds now.
    RangeRepair Repair(const GeneratorRangeValues &range, const QString &storedGenerator,
                       const QString &storedProcedure);
    /// A new range: its objects made (raising on failure) and the generator set to First minus
    /// Interval.
    RangeRepair CreateRange(const GeneratorRangeValues &range);
    /// The generator's current value through the range's procedure; nothing when it cannot be
    /// read.
    std::optional<qint64> LastValue(const QString &code, int rangeId);
    /// Sets the generator so that the next number (with interval 1) is value + 1.
    void SetLastValue(const QString &code, int rangeId, qint64 value);
    /// Drops the range's procedure and generator. Returns the errors met (empty on success);
    /// both drops are tried.
    QStringList DropRange(const QString &code, int rangeId);

    /// The grantee of new procedures; the technical login by default.
    QString Grantee = DefaultProcedureGrantee;

private:
    bool existsIn(const QString &sql, const QString &name);
    void ddl(const QString &sql);
    fb::Attachment &m_db;
};

} // namespace processes
