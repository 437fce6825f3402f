#pragma once

// The class's attendance and evaluation lists without widgets: one row per member, one column per
// session or evaluation item, each filled cell one name/value row of the class. A member with no
// real value keeps one placeholder row so that he stays listed. Changes are cached and written in
// one transaction when saved.

#include "dispatch/core/EducationRules.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Value.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fb {
class Attachment;
}

namespace dispatch::education {

/// Texts of the attendance page, byte for byte.
namespace attendance_messages {
inline const QString SDeleteCaption = QStringLiteral("Confirm Delete");
inline const QString SDeletePrompt =
    QStringLiteral("Enter \"YES\" to delete this attendance record");
inline const QString SDeleteAnswer = QStringLiteral("YES");
inline const QString SAddFromRoster = QStringLiteral(
    "You are about to add members from the member roster to the attendance list. Continue?");
inline const QString SEraseExisting =
    QStringLiteral("The list already contains members. Delete any existing members from the list?");
inline const QString SSearchCaption =
    QStringLiteral("Search for member to add to class attendance");
inline const QString SRecords = QStringLiteral(" records");
inline const QString SRowChanged = QStringLiteral(
    "A value of this list was changed by another user since it was read. Cancel and try again.");
inline const QString SNotANumber = QStringLiteral("'%1' is not a valid floating point value");
} // namespace attendance_messages

/// A short read-only transaction for the class lists' reads.
fb::TransactionOptions ClassReadOptions();
/// The three class keys as statement parameters.
std::vector<fb::Value> ClassKeyValues(const ClassKey &Key);

/// The placeholder column of both class lists.
inline const QString PlaceholderColumn = QStringLiteral("000");

/// Where a list's values live and what counts as no value.
struct PivotLayout
{
    QString Table;
    QString CodeColumn;
    QString ValueColumn;
    bool NumericCode = false;  ///< codes are stored as numbers (session numbers)
    bool NumericValue = false; ///< values are stored as numbers (raw scores)
    /// The placeholder row's stored value.
    QString PlaceholderValue;
    /// Cell values that are no real value (an empty cell always is one).
    QStringList BlankValues;
};

/// MEMBER_SESSION: session numbers, attendance text; session 0 "T" while empty or "F" only.
const PivotLayout &AttendanceLayout();
/// MEMBER_CLASS_EVALUATION: evaluation codes, raw scores; "000" 0 while no score.
const PivotLayout &EvaluationLayout();

/// One member of a list.
struct PivotRow
{
    int MemberTableId = 0;
    QString StudentName;
    QString MemberId;
    /// Cell text by column name; empty cells are absent.
    QMap<QString, QString> Values;
};

/// "Smith Jr, John Q": last name and suffix, ", " when that is not empty, first name and middle
/// initial, each part right-trimmed.
QString FullStudentName(const QString &Last, const QString &Suffix, const QString &First,
                        const QString &Mi);

/// A class's list over its name/value rows.
class ClassValuePivot
{
public:
    ClassValuePivot(const PivotLayout &Layout, const ClassKey &Key);

    /// Reads the list of the class again (cached changes are dropped). `Columns` are the column
    /// names in order; values of other codes stay in the database untouched. `SelectOverride`
    /// (MEMBER_TABLE_ID, code, value, LAST_NAME, FIRST_NAME, MI, NAME_SUFFIX, MEMBER_ID with the
    /// three class keys as parameters) makes a read-only list.
    void Load(fb::Attachment &Attachment, const QStringList &Columns,
              const QString &SelectOverride = {});

    const ClassKey &Key() const { return m_key; }
    const PivotLayout &Layout() const { return m_layout; }
    const QStringList &Columns() const { return m_columns; }
    const QList<PivotRow> &Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()); }
    bool IsReadOnly() const { return m_readOnly; }
    int IndexOfMember(int MemberTableId) const;

    QString Value(int Row, const QString &Column) const;
    /// Sets one cell (trimmed; empty clears it). A numeric list refuses text that is not a
    /// number.
    void SetValue(int Row, const QString &Column, const QString &Text);
    /// Lists a member (name and ID read from MEMBER); answers his row, the existing one when he
    /// is listed already.
    int AddMember(fb::Attachment &Attachment, int MemberTableId);
    /// Drops a member from the list; saving removes all his rows of the class.
    void DeleteRow(int Row);
    /// Empties the list; saving removes every row of the class.
    void Clear();
    /// Lists every roster member not listed yet; answers the number added.
    int AddFromRoster(fb::Attachment &Attachment);
    /// Writes `Text` into the column of every row whose cell `IsBlank` says is blank; answers
    /// the number of cells written.
    int CopyToBlank(const QString &Column, const QString &Text,
                    const std::function<bool(const QString &)> &IsBlank);
    /// Orders the rows by name (then member).
    void SortByName();
    /// Orders the rows by a key computed per row, highest first; ties by name.
    void SortDescending(const std::function<double(const PivotRow &)> &Key);

    /// True when saving would write something.
    bool HasChanges() const;
    /// The stored rows of one member as saving would leave them: real values plus the
    /// placeholder while he has none.
    QMap<QString, QString> StoredFor(const PivotRow &Row) const;
    /// Writes the cached changes in one transaction; on failure nothing is written and the
    /// changes stay cached. An update of a value another user changed meanwhile raises
    /// SRowChanged.
    void Apply(fb::Attachment &Attachment);

private:
    fb::Value codeValue(const QString &Column) const;
    fb::Value storedValue(const QString &Text) const;
    QString shownValue(const fb::Value &Value) const;
    bool isBlank(const QString &Text) const;
    void markListed(int MemberTableId);

    PivotLayout m_layout;
    ClassKey m_key;
    QStringList m_columns;
    QList<PivotRow> m_rows;
    /// What the database holds, by member and column (placeholder included), as read or last
    /// written.
    QMap<int, QMap<QString, fb::Value>> m_stored;
    /// Members whose rows are all to go.
    QSet<int> m_dropped;
    bool m_readOnly = false;
};

/// Sunday 1 ... Saturday 7.
int SundayWeekday(const QDate &Date);

/// The two-line title ("~" breaks the line) of session `Index` of the date-ordered `Dates`:
/// "~ddd d" when the session before it is in the same month and year and its weekday is not
/// after this one's; otherwise "mmm 'yy~ddd d". English names.
QString SessionColumnTitle(const QList<QDate> &Dates, int Index);

/// True when a session's attendance may not be changed: the restriction is on and the session is
/// after today or more than `Days` days before it.
bool IsCurrentDateReadOnly(bool Restriction, int Days, const QDate &SessionDate,
                           const QDate &Today);

/// One attendance code with its description.
struct AttendanceCode
{
    QString Code;
    QString Description;
};

/// The attendance codes the user may choose, ordered by code: all of them, or with `ByRole`
/// those granted to `Role` in ATTENDANCE_CODE_ROLE.
QList<AttendanceCode> AttendanceCodes(fb::Attachment &Attachment, bool ByRole, const QString &Role);
/// The code panel's text: "code -- description    " for each code, trimmed.
QString AttendanceCodePanelText(const QList<AttendanceCode> &Codes);
/// "{A,P,T}" of the first characters of the non-blank codes; empty without codes.
QString AttendanceEntryMask(const QList<AttendanceCode> &Codes);

/// One session of the class, in date order.
struct ClassSessionDate
{
    int Number = 0;
    QDate Date;
};
/// The class's sessions ordered by date (then number).
QList<ClassSessionDate> ClassSessionDates(fb::Attachment &Attachment, const ClassKey &Key);

/// "1,234 records".
QString RecordCountText(int Count);

} // namespace dispatch::education
