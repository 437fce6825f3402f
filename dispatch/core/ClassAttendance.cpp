/*
 * Turns the name/value rows of one class into an editable grid and writes the edits back as
 * deletes, inserts and updates. In ClassValuePivot, m_rows is the list as edited, m_stored is what
 * the database held at the last read or write, and m_dropped marks members whose rows must go.
 * Load comes first, because StoredFor looks only at the columns given there; the editing methods
 * then change memory alone. HasChanges and Apply both compare StoredFor of each row with m_stored.
 * A PivotLayout carries what differs between attendance and evaluation. The free functions supply
 * session dates, attendance codes and display texts.
 */
#include "dispatch/core/ClassAttendance.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace dispatch::education {

namespace {

// AddMember reads these columns by position, so their order must change together with the indexes
// there.
const QString SMemberName = QStringLiteral("SELECT LAST_NAME, FIRST_NAME, MI, NAME_SUFFIX, "
                                           "MEMBER_ID FROM MEMBER WHERE MEMBER_TABLE_ID = ?");
// The inner join leaves out roster entries without a MEMBER row. The name order is the order in
// which AddFromRoster appends the new rows.
const QString SRosterMembers = QStringLiteral(
    "SELECT R.MEMBER_TABLE_ID FROM MEMBER_CLASS R JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
    "R.MEMBER_TABLE_ID WHERE R.SEQUENCE_CODE = ? AND R.CLASS_TYPE_CODE = ? AND R.CLASS_CODE = ? "
    "ORDER BY M.LAST_NAME, M.FIRST_NAME, R.MEMBER_TABLE_ID");
const QString SAllCodes = QStringLiteral(
    "SELECT ATTENDANCE_CODE, DESCRIPTION FROM ATTENDANCE_CODE ORDER BY ATTENDANCE_CODE");
// The role is a bound value, so no role name can change the statement.
const QString SRoleCodes = QStringLiteral(
    "SELECT AC.ATTENDANCE_CODE, AC.DESCRIPTION FROM ATTENDANCE_CODE AC JOIN ATTENDANCE_CODE_ROLE "
    "ACR ON AC.ATTENDANCE_CODE = ACR.ATTENDANCE_CODE WHERE ACR.USER_ROLE = ? "
    "ORDER BY AC.ATTENDANCE_CODE");
// SessionColumnTitle compares each date with the one before it and so depends on this date order.
const QString SSessionDates =
    QStringLiteral("SELECT SESSION_NUMBER, SESSION_DATE FROM SESSION WHERE SEQUENCE_CODE = ? AND "
                   "CLASS_TYPE_CODE = ? AND CLASS_CODE = ? ORDER BY SESSION_DATE, SESSION_NUMBER");

QString rtrim(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// The three placeholders stand in the order in which ClassKeyValues supplies the keys. An empty
// alias gives bare column names, which Apply needs because its statements use no table alias.
QString classWhere(const QString &alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return p + QStringLiteral("SEQUENCE_CODE = ? AND ") + p +
           QStringLiteral("CLASS_TYPE_CODE = ? AND ") + p + QStringLiteral("CLASS_CODE = ?");
}

} // namespace

// Used by the reads here, each in its own transaction. Apply writes and therefore opens its
// transaction without these options.
fb::TransactionOptions ClassReadOptions()
{
    return {fb::TransactionOptions::Isolation::ReadCommitted, false, 0, true};
}

// Sequence, class type, class: the order must match every statement that binds these values,
// including a SelectOverride passed to Load.
std::vector<fb::Value> ClassKeyValues(const ClassKey &Key)
{
    return {Key.Sequence, Key.ClassType, Key.Class};
}

// "F" counts as blank but is still a cell to store: a member with only "F" keeps those rows and
// gets the placeholder row as well.
const PivotLayout &AttendanceLayout()
{
    static const PivotLayout layout{QStringLiteral("MEMBER_SESSION"),
                                    QStringLiteral("SESSION_NUMBER"),
                                    QStringLiteral("ATTENDANCE"),
                                    true,
                                    false,
                                    QStringLiteral("T"),
                                    {QString(), QStringLiteral("F")}};
    return layout;
}

// Only an empty cell is blank here. A score of 0 is a real value, so a member who has one needs no
// placeholder row.
const PivotLayout &EvaluationLayout()
{
    static const PivotLayout layout{QStringLiteral("MEMBER_CLASS_EVALUATION"),
                                    QStringLiteral("EVALUATION_CODE"),
                                    QStringLiteral("RAW_SCORE"),
                                    false,
                                    true,
                                    QStringLiteral("0"),
                                    {QString()}};
    return layout;
}

QString FullStudentName(const QString &Last, const QString &Suffix, const QString &First,
                        const QString &Mi)
{
    // The right trim removes the joining space when the suffix is empty, so "Smith" and "" give
    // "Smith". With both parts empty no comma is added and the name starts with the first name.
    QString name = rtrim(Last.trimmed() + QLatin1Char(' ') + Suffix.trimmed());
    if (!name.isEmpty())
        name += QStringLiteral(", ");
    return rtrim(name + First.trimmed() + QLatin1Char(' ') + Mi.trimmed());
}

ClassValuePivot::ClassValuePivot(const PivotLayout &Layout, const ClassKey &Key)
    : m_layout(Layout), m_key(Key)
{
}

void ClassValuePivot::Load(fb::Attachment &Attachment, const QStringList &Columns,
                           const QString &SelectOverride)
{
    m_columns = Columns;
    m_rows.clear();
    m_stored.clear();
    m_dropped.clear();
    // A list from a caller's own SELECT need not match the rows of the layout's table, so
    // HasChanges and Apply do nothing for it.
    m_readOnly = !SelectOverride.isEmpty();
    // The column order is the one the loop below reads by index. The left join keeps members
    // listed whose MEMBER row is absent; an inner join would hide their stored rows.
    const QString select =
        m_readOnly
            ? SelectOverride
            : QStringLiteral("SELECT V.MEMBER_TABLE_ID, V.") +
                  fb::quoteIdentifier(m_layout.CodeColumn) + QStringLiteral(", V.") +
                  fb::quoteIdentifier(m_layout.ValueColumn) +
                  QStringLiteral(", M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, "
                                 "M.MEMBER_ID FROM ") +
                  fb::quoteIdentifier(m_layout.Table) +
                  QStringLiteral(" V LEFT JOIN MEMBER M ON M.MEMBER_TABLE_ID = "
                                 "V.MEMBER_TABLE_ID WHERE ") +
                  classWhere(QStringLiteral("V")) + QStringLiteral(" ORDER BY V.MEMBER_TABLE_ID");
    fb::Transaction transaction(Attachment, ClassReadOptions());
    fb::Statement statement(Attachment, transaction, select);
    statement.setValues(ClassKeyValues(m_key));
    fb::ResultSet rows = statement.openCursor();
    // Maps a member to his index in m_rows. The indexes hold because the loop only appends;
    // sorting has to wait until all rows are read.
    QMap<int, int> rowOf;
    while (rows.fetchNext()) {
        const int member = rows.asInt(0);
        if (!rowOf.contains(member)) {
            PivotRow row;
            row.MemberTableId = member;
            row.StudentName = FullStudentName(rows.asString(3), rows.asString(6), rows.asString(4),
                                              rows.asString(5));
            row.MemberId = rows.asString(7).trimmed();
            rowOf.insert(member, int(m_rows.size()));
            m_rows.append(row);
            m_stored.insert(member, {});
        }
        QString code = rows.isNull(1) ? QString() : rows.value(1).toString().trimmed();
        // A numeric placeholder arrives as "0" but is known everywhere else as "000". codeValue
        // turns it back into 0 for writing.
        if (m_layout.NumericCode && code == QLatin1String("0"))
            code = PlaceholderColumn;
        // Codes outside the columns never enter m_stored, so the cell comparison in Apply cannot
        // take them for removed cells.
        if (code != PlaceholderColumn && !m_columns.contains(code))
            continue;
        // m_stored keeps the raw value, null included, because Apply must match it against the
        // database. A row whose value is null or shows as empty gets no cell, so Apply deletes it
        // unless it is the placeholder.
        const fb::Value value = rows.value(2);
        m_stored[member].insert(code, value);
        if (code != PlaceholderColumn && !value.isNull() && !shownValue(value).isEmpty())
            m_rows[rowOf.value(member)].Values.insert(code, shownValue(value));
    }
    rows.close();
    transaction.commit();
    SortByName();
}

int ClassValuePivot::IndexOfMember(int MemberTableId) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].MemberTableId == MemberTableId)
            return i;
    return -1;
}

// An absent cell gives an empty string. Row must be a valid index.
QString ClassValuePivot::Value(int Row, const QString &Column) const
{
    return m_rows.at(Row).Values.value(Column);
}

void ClassValuePivot::SetValue(int Row, const QString &Column, const QString &Text)
{
    const QString text = Text.trimmed();
    if (m_layout.NumericValue && !text.isEmpty()) {
        bool ok = false;
        text.toDouble(&ok);
        if (!ok)
            throw Exception(attendance_messages::SNotANumber.arg(text));
    }
    // Removing the entry keeps the rule that empty cells are absent from Values.
    if (text.isEmpty())
        m_rows[Row].Values.remove(Column);
    else
        m_rows[Row].Values.insert(Column, text);
}

// The new row goes to the end without sorting, so the returned index holds only until the next
// sort or deletion. A member not found in MEMBER is still listed, with empty name and ID.
int ClassValuePivot::AddMember(fb::Attachment &Attachment, int MemberTableId)
{
    const int existing = IndexOfMember(MemberTableId);
    if (existing >= 0)
        return existing;
    PivotRow row;
    row.MemberTableId = MemberTableId;
    fb::Transaction transaction(Attachment, ClassReadOptions());
    fb::Statement statement(Attachment, transaction, SMemberName);
    statement.setValues({MemberTableId});
    fb::ResultSet rows = statement.openCursor();
    if (rows.fetchNext()) {
        row.StudentName =
            FullStudentName(rows.asString(0), rows.asString(3), rows.asString(1), rows.asString(2));
        row.MemberId = rows.asString(4).trimmed();
    }
    rows.close();
    transaction.commit();
    // The row is added only after the read has finished, so a failed query leaves the list as it
    // was.
    m_rows.append(row);
    markListed(MemberTableId);
    return int(m_rows.size()) - 1;
}

void ClassValuePivot::markListed(int MemberTableId)
{
    // A member dropped and listed again keeps no row of his old values.
    if (m_dropped.contains(MemberTableId))
        return;
    // An empty entry means nothing is stored yet. StoredFor wants at least the placeholder, so
    // HasChanges reports the new member even before a cell is filled.
    if (!m_stored.contains(MemberTableId))
        m_stored.insert(MemberTableId, {});
}

void ClassValuePivot::DeleteRow(int Row)
{
    const int member = m_rows.at(Row).MemberTableId;
    // A member added since the last save has no stored rows, so removing him leaves nothing for
    // Apply to delete.
    if (m_stored.contains(member) && !m_stored.value(member).isEmpty())
        m_dropped.insert(member);
    m_rows.removeAt(Row);
}

void ClassValuePivot::Clear()
{
    // Going through DeleteRow marks each member with stored rows in m_dropped. Just emptying
    // m_rows would leave those rows in the database, as Apply visits only listed and dropped
    // members.
    while (!m_rows.isEmpty())
        DeleteRow(0);
}

int ClassValuePivot::AddFromRoster(fb::Attachment &Attachment)
{
    std::vector<fb::Value> members;
    {
        // The block ends this transaction before AddMember opens one of its own for each new
        // member.
        fb::Transaction transaction(Attachment, ClassReadOptions());
        members = Attachment.queryColumn(transaction, SRosterMembers, ClassKeyValues(m_key));
        transaction.commit();
    }
    int added = 0;
    // The search runs against the growing list, so a member who appears twice in the roster is
    // added and counted once.
    for (const fb::Value &member : members)
        if (IndexOfMember(member.toInt()) < 0) {
            AddMember(Attachment, member.toInt());
            ++added;
        }
    return added;
}

int ClassValuePivot::CopyToBlank(const QString &Column, const QString &Text,
                                 const std::function<bool(const QString &)> &IsBlank)
{
    int written = 0;
    // IsBlank receives the cell's text, empty for an absent cell. If a numeric list refuses Text,
    // SetValue throws at the first blank cell and no cell is written.
    for (int i = 0; i < m_rows.size(); ++i)
        if (IsBlank(Value(i, Column))) {
            SetValue(i, Column, Text);
            ++written;
        }
    return written;
}

// The member number breaks ties between equal names, so the order does not depend on how the rows
// were read. Row indexes held by a caller are no longer valid afterwards.
void ClassValuePivot::SortByName()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const PivotRow &a, const PivotRow &b) {
        const int byName = QString::compare(a.StudentName, b.StudentName, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.MemberTableId < b.MemberTableId;
    });
}

void ClassValuePivot::SortDescending(const std::function<double(const PivotRow &)> &Key)
{
    // The stable sort below keeps this name order among rows with equal keys.
    SortByName();
    // Key is called again for each comparison, so it must give the same number for the same row
    // throughout, and never NaN, or the ordering breaks.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&Key](const PivotRow &a, const PivotRow &b) { return Key(a) > Key(b); });
}

bool ClassValuePivot::isBlank(const QString &Text) const
{
    return Text.isEmpty() || m_layout.BlankValues.contains(Text);
}

// For attendance, session 3 "P" gives {3: P}; session 3 "F" gives {000: T, 3: F}; no cells give
// {000: T}. The result is therefore never empty.
QMap<QString, QString> ClassValuePivot::StoredFor(const PivotRow &Row) const
{
    QMap<QString, QString> stored;
    bool real = false;
    for (const QString &column : m_columns) {
        const QString value = Row.Values.value(column);
        if (value.isEmpty())
            continue;
        stored.insert(column, value);
        // One real value is enough to drop the placeholder, while blank values such as "F" are
        // stored without counting as real.
        real = real || !isBlank(value);
    }
    if (!real)
        stored.insert(PlaceholderColumn, m_layout.PlaceholderValue);
    return stored;
}

fb::Value ClassValuePivot::codeValue(const QString &Column) const
{
    if (!m_layout.NumericCode)
        return Column;
    return Column == PlaceholderColumn ? 0 : Column.toInt();
}

// HasChanges and Apply both compare through this conversion, so in a numeric list "7.50" equals a
// stored 7.5 and causes no update. SetValue has already refused text that is not a number.
fb::Value ClassValuePivot::storedValue(const QString &Text) const
{
    if (!m_layout.NumericValue)
        return Text;
    return Text.toDouble();
}

QString ClassValuePivot::shownValue(const fb::Value &Value) const
{
    if (Value.isNull())
        return {};
    // Up to 15 significant digits without trailing zeros: 85.0 shows as "85" and 7.25 as "7.25".
    if (m_layout.NumericValue)
        return QString::number(Value.toDouble(), 'g', 15);
    return Value.toString().trimmed();
}

bool ClassValuePivot::HasChanges() const
{
    if (m_readOnly)
        return false;
    // Needed apart from the loop below, because a dropped member usually has no row left to
    // compare.
    if (!m_dropped.isEmpty())
        return true;
    for (const PivotRow &row : m_rows) {
        const QMap<QString, QString> wanted = StoredFor(row);
        const QMap<QString, fb::Value> stored = m_stored.value(row.MemberTableId);
        // With equal sizes, finding every wanted column among the stored ones proves that both
        // hold the same columns, so no search in the other direction is needed.
        if (wanted.size() != stored.size())
            return true;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!stored.contains(it.key()) || !(stored.value(it.key()) == storedValue(it.value())))
                return true;
    }
    return false;
}

void ClassValuePivot::Apply(fb::Attachment &Attachment)
{
    if (m_readOnly)
        return;
    const QString table = fb::quoteIdentifier(m_layout.Table);
    const QString code = fb::quoteIdentifier(m_layout.CodeColumn);
    const QString value = fb::quoteIdentifier(m_layout.ValueColumn);
    const QString memberWhere = QStringLiteral(" WHERE MEMBER_TABLE_ID = ? AND ") + classWhere({});
    // Without a code condition this removes all the member's rows of the class, including codes
    // that are not among the columns. deleteCell narrows it to one code.
    const QString deleteMember = QStringLiteral("DELETE FROM ") + table + memberWhere;
    const QString deleteCell =
        deleteMember + QStringLiteral(" AND ") + code + QStringLiteral(" = ?");
    // The old value in the condition makes the update miss when the row has changed since it was
    // read. IS NOT DISTINCT FROM also matches null with null, which "=" would not.
    const QString updateCell = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + value +
                               QStringLiteral(" = ?") + memberWhere + QStringLiteral(" AND ") +
                               code + QStringLiteral(" = ? AND ") + value +
                               QStringLiteral(" IS NOT DISTINCT FROM ?");
    const QString insertCell = QStringLiteral("INSERT INTO ") + table +
                               QStringLiteral(" (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, "
                                              "CLASS_CODE, ") +
                               code + QStringLiteral(", ") + value +
                               QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)");

    // Changes are noted in this copy, so an exception before the commit leaves m_stored and
    // m_dropped as they were and Apply can be called again.
    QMap<int, QMap<QString, fb::Value>> written = m_stored;
    fb::Transaction transaction(Attachment);
    // Dropped members go first. One who was listed again gets his new rows inserted below, after
    // his old ones are gone.
    for (int member : m_dropped) {
        Attachment.execute(transaction, deleteMember,
                           {member, m_key.Sequence, m_key.ClassType, m_key.Class});
        written.remove(member);
    }
    for (const PivotRow &row : m_rows) {
        const int member = row.MemberTableId;
        // For a dropped and relisted member the old rows are already deleted, so every wanted cell
        // must be an insert; an update would find no row.
        const QMap<QString, fb::Value> before =
            m_dropped.contains(member) ? QMap<QString, fb::Value>() : m_stored.value(member);
        QMap<QString, fb::Value> after;
        const QMap<QString, QString> wanted = StoredFor(row);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            after.insert(it.key(), storedValue(it.value()));
        // Removes cleared cells and the placeholder once a real value exists. With {000: T} stored
        // and session 3 set to "P", this deletes code 0 and the next loop inserts code 3.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!after.contains(it.key()))
                Attachment.execute(
                    transaction, deleteCell,
                    {member, m_key.Sequence, m_key.ClassType, m_key.Class, codeValue(it.key())});
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key())) {
                Attachment.execute(transaction, insertCell,
                                   {member, m_key.Sequence, m_key.ClassType, m_key.Class,
                                    codeValue(it.key()), it.value()});
            } else if (!(before.value(it.key()) == it.value())) {
                const auto changed =
                    Attachment.execute(transaction, updateCell,
                                       {it.value(), member, m_key.Sequence, m_key.ClassType,
                                        m_key.Class, codeValue(it.key()), before.value(it.key())});
                // No match means the row is gone or holds another value. Throwing here skips the
                // commit for the whole list.
                if (changed != 1)
                    throw Exception(attendance_messages::SRowChanged);
            }
        }
        written.insert(member, after);
    }
    transaction.commit();
    // Only after the commit does the copy become the new baseline, so HasChanges then compares
    // with what was written.
    m_stored = written;
    m_dropped.clear();
}

// Qt counts Monday 1 to Sunday 7. The remainder turns Sunday's 7 into 0, so Sunday gives 1, Monday
// 2 and Saturday 7.
int SundayWeekday(const QDate &Date)
{
    return Date.dayOfWeek() % 7 + 1;
}

QString SessionColumnTitle(const QList<QDate> &Dates, int Index)
{
    const QLocale c = QLocale::c();
    const QDate d = Dates.at(Index);
    const QString day = c.toString(d, QStringLiteral("ddd d"));
    // A weekday lower than the previous one marks a new week and repeats the month. Within one
    // month, Monday 3, Wednesday 5 and Monday 10 have weekdays 2, 4 and 2: the 5th gets the short
    // title, the 10th the full one. The first session and neighbours of an invalid date also get
    // the full title.
    if (Index > 0) {
        const QDate before = Dates.at(Index - 1);
        if (before.isValid() && d.isValid() && before.year() == d.year() &&
            before.month() == d.month() && SundayWeekday(d) >= SundayWeekday(before))
            return QLatin1Char('~') + day;
    }
    return c.toString(d, QStringLiteral("MMM ''yy")) + QLatin1Char('~') + day;
}

bool IsCurrentDateReadOnly(bool Restriction, int Days, const QDate &SessionDate, const QDate &Today)
{
    if (!Restriction)
        return false;
    // With Days 3, a session three days ago can still be changed and one four days ago cannot.
    // Today's session gives 0 and stays open for any Days of 0 or more.
    return SessionDate > Today || SessionDate.daysTo(Today) > Days;
}

QList<AttendanceCode> AttendanceCodes(fb::Attachment &Attachment, bool ByRole, const QString &Role)
{
    fb::Transaction transaction(Attachment, ClassReadOptions());
    fb::Statement statement(Attachment, transaction, ByRole ? SRoleCodes : SAllCodes);
    // Only the role statement has a placeholder, so nothing may be bound for the full list.
    if (ByRole)
        statement.setValues({Role.trimmed()});
    fb::ResultSet rows = statement.openCursor();
    QList<AttendanceCode> codes;
    while (rows.fetchNext())
        codes.append({rows.asString(0).trimmed(), rows.isNull(1) ? QString() : rows.asString(1)});
    rows.close();
    transaction.commit();
    return codes;
}

QString AttendanceCodePanelText(const QList<AttendanceCode> &Codes)
{
    QString text;
    for (const AttendanceCode &code : Codes)
        text += code.Code + QStringLiteral(" -- ") + code.Description + QStringLiteral("    ");
    // Removes the four separating spaces left after the last code.
    return text.trimmed();
}

// Codes "P", "T" and "AB" give "{P,T,A}". Blank codes are skipped so that no empty entry gets
// between the commas.
QString AttendanceEntryMask(const QList<AttendanceCode> &Codes)
{
    QStringList firsts;
    for (const AttendanceCode &code : Codes)
        if (!code.Code.trimmed().isEmpty())
            firsts.append(code.Code.trimmed().left(1));
    return firsts.isEmpty() ? QString()
                            : QLatin1Char('{') + firsts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QList<ClassSessionDate> ClassSessionDates(fb::Attachment &Attachment, const ClassKey &Key)
{
    fb::Transaction transaction(Attachment, ClassReadOptions());
    fb::Statement statement(Attachment, transaction, SSessionDates);
    statement.setValues(ClassKeyValues(Key));
    fb::ResultSet rows = statement.openCursor();
    QList<ClassSessionDate> sessions;
    // A session without a date stays in the list with an invalid QDate, which SessionColumnTitle
    // checks for before comparing months.
    while (rows.fetchNext())
        sessions.append({rows.asInt(0), rows.isNull(1) ? QDate() : rows.asDate(1)});
    rows.close();
    transaction.commit();
    return sessions;
}

QString RecordCountText(int Count)
{
    return QLocale::c().toString(Count) + attendance_messages::SRecords;
}

} // namespace dispatch::education
