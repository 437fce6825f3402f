/*
 * Carries out the decisions on WEB_MODIFY rows: Post walks the changes, marks each decided row
 * and, for an accepted one, has apply write the new value into the target table. Names taken from
 * the row are looked up in the catalogue through table, which keeps what it read for one posting,
 * and texts become typed parameters in bindValue. A refusal travels as RowRefused up to Post,
 * which rolls back that row's savepoint, notes the problem and goes on. Other failures leave Post
 * before its commits. The decision is written before the change, so a row already decided never
 * reaches its target table.
 */
#include "online/core/WebModifyPosting.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/sql/TransactionScope.h"

#include <QRegularExpression>
#include <memory>

namespace modifymsg = webmodify_messages;

namespace online {

namespace {

// A null sub-type or scale is read as 0, so bindValue can compare plain integers.
const QString columnsSQL = QStringLiteral(
    "SELECT TRIM(rf.RDB$FIELD_NAME) AS FIELD_NAME, f.RDB$FIELD_TYPE AS FIELD_TYPE, "
    "COALESCE(f.RDB$FIELD_SUB_TYPE, 0) AS FIELD_SUB_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0) AS "
    "FIELD_SCALE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
    "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = :TableName");
// Only the PRIMARY KEY constraint counts here; a table that merely has unique constraints yields
// no rows and is refused by apply.
const QString primaryKeySQL = QStringLiteral(
    "SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s ON "
    "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$RELATION_NAME = :TableName AND "
    "c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY s.RDB$FIELD_POSITION");
// Only a row still undecided takes a decision, so two reviews cannot both post it.
const QString decisionSQL =
    QStringLiteral("UPDATE WEB_MODIFY SET POST_TIME = :POST_TIME, POST_STATUS = :POST_STATUS "
                   "WHERE WEB_MODIFY_TABLE_ID = :WEB_MODIFY_TABLE_ID AND "
                   "COALESCE(POST_STATUS, 0) = 0");
/// The web user (member and employer) of the session that made a change.
const QString sessionUserSQL = QStringLiteral(
    "SELECT DISTINCT wu.MEMBER_TABLE_ID, TRIM(COALESCE(wu.EMPLOYER_CODE, '')) FROM WEB_MODIFY wm "
    "JOIN WEB_SESSION_HISTORY s ON s.SESSION_ID = wm.SESSION_ID JOIN WEB_USER wu ON "
    "wu.WEB_USER_NAME = s.WEB_USER_NAME WHERE wm.WEB_MODIFY_TABLE_ID = :WEB_MODIFY_TABLE_ID");
/// The columns that tell whose a record is, the first the table has counting.
const QString memberOwner = QStringLiteral("MEMBER_TABLE_ID");
const QString employerOwner = QStringLiteral("EMPLOYER_CODE");

/// A row the posting leaves undecided, with the reason.
class RowRefused : public Exception
{
public:
    using Exception::Exception;
};

// The query comes back neither opened nor executed: the caller binds the parameters, then calls
// Open to read or ExecSQL to write.
std::unique_ptr<TQuery> makeQuery(TDatabase *Database, const QString &Sql)
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(Database->DatabaseName());
    // Identifiers may be written in double quotes; they must reach the engine as written.
    q->SetCheckQuoteProblem(false);
    q->SQL().SetText(Sql);
    return q;
}

// Takes the first format that fits: "3/7/2024" fails the first two, which want two-digit parts or
// dashes, and passes as M/d/yyyy. Slashed dates are month first, so 03/04/2024 is March 4. On
// false, Date is left invalid.
bool readDate(const QString &Text, QDate &Date)
{
    for (const char *format : {"yyyy-MM-dd", "MM/dd/yyyy", "M/d/yyyy"}) {
        Date = QDate::fromString(Text, QLatin1String(format));
        if (Date.isValid())
            return true;
    }
    return false;
}

// Seconds are optional and milliseconds accepted: "14:30" fails the first format and passes the
// second. On false, Time is left invalid.
bool readTime(const QString &Text, QTime &Time)
{
    for (const char *format : {"HH:mm:ss", "HH:mm", "HH:mm:ss.zzz"}) {
        Time = QTime::fromString(Text, QLatin1String(format));
        if (Time.isValid())
            return true;
    }
    return false;
}

bool readTimestamp(const QString &Text, QDateTime &Stamp)
{
    // Splits at the first blank or T: "2024-05-01 14:30" gives "2024-05-01" and "14:30". A text
    // with neither is taken as a date alone and gets midnight. Stamp is assigned only when every
    // part was read.
    const qsizetype split = Text.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    QDate date;
    QTime time(0, 0);
    if (split < 0)
        return readDate(Text, date) && (Stamp = QDateTime(date, time), true);
    if (!readDate(Text.left(split), date) || !readTime(Text.mid(split + 1).trimmed(), time))
        return false;
    Stamp = QDateTime(date, time);
    return true;
}

} // namespace

// Upper case matters because apply compares the list with an upper-cased table name. "A, b;C"
// becomes A, B, C; an empty setting gives an empty list, with which every accepted change is
// refused while discards still post.
QStringList WebModifyAllowedTables(const QString &Setting)
{
    QString text = Setting.toUpper();
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

TWebModifyPoster::TWebModifyPoster(TDatabase *Database, const QStringList &AllowedTables)
    : m_database(Database), m_allowed(AllowedTables)
{
}

// Returns a reference into m_tables, which a later insert may invalidate; apply calls this once
// per change, so its reference holds while it works. A table unknown to the catalogue is stored
// with no columns, and apply then refuses the row at its first column lookup.
const TWebModifyPoster::Table &TWebModifyPoster::table(const QString &Name)
{
    auto it = m_tables.find(Name);
    if (it != m_tables.end())
        return *it;
    ++ColumnReads;
    Table read;
    auto q = makeQuery(m_database, columnsSQL);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(Name);
    q->Open();
    for (; !q->Eof(); q->Next())
        read.columns.insert(q->Fields()[0]->AsString().trimmed().toUpper(),
                            Column{q->Fields()[1]->AsInteger(), q->Fields()[2]->AsInteger(),
                                   q->Fields()[3]->AsInteger()});
    q->Close();
    auto key = makeQuery(m_database, primaryKeySQL);
    key->ParamByName(QStringLiteral("TableName")).SetAsString(Name);
    key->Open();
    for (; !key->Eof(); key->Next())
        read.primaryKey << key->Fields()[0]->AsString().trimmed().toUpper();
    key->Close();
    return *m_tables.insert(Name, read);
}

namespace {

/// Binds the text as the column's type; RowRefused when it does not convert.
void bindValue(TParam &Param, int Type, int SubType, int Scale, const QString &Text,
               const QString &Column)
{
    // The trimmed copy serves the conversions; text columns get the untrimmed Text, so leading and
    // trailing blanks of a new value are kept.
    const QString value = Text.trimmed();
    // Both texts go into one arg() call, so a "%2" typed by the user is not mistaken for a
    // placeholder.
    const auto refuse = [&] { throw RowRefused(modifymsg::SNotConverted.arg(Text, Column)); };
    const bool text = Type == 14 || Type == 37 || (Type == 261 && SubType == 1);
    if (text) {
        Param.SetAsString(Text);
        return;
    }
    // Only non-text columns get here: a blank clears the parameter to NULL, whereas a text column
    // has already taken it as an empty string. A blank key value bound this way matches no record,
    // since "= NULL" is not true in SQL.
    if (value.isEmpty()) {
        Param.SetDataType(ftString);
        Param.Clear();
        return;
    }
    switch (Type) {
    case 7:
    case 8:
    case 16: {
        // A negative scale counts the decimals of an exact number: scale -2 allows two. The value
        // goes through Decimal, not double, so no binary rounding creeps in.
        if (Scale < 0) {
            TAmountFormat format;
            format.Decimals = -Scale;
            format.EmptyIsZero = false;
            Decimal amount;
            if (!ReadFileAmount(value, format, amount))
                refuse();
            Param.SetAsBCD(amount);
            return;
        }
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // Checks the range before int(n) could cut the value: for type 7, 40000 is refused while
        // -32768 still passes, as -limit - 1. A limit of 0 means no further check, because
        // toLongLong itself fails beyond 64 bits. "12.5" fails there too.
        const qlonglong limit = Type == 7 ? 32767 : Type == 8 ? 2147483647LL : 0;
        if (!ok || (limit && (n > limit || n < -limit - 1)))
            refuse();
        if (Type == 16)
            Param.SetAsLargeInt(n);
        else
            Param.SetAsInteger(int(n));
        return;
    }
    case 10:
    case 27: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            refuse();
        Param.SetAsFloat(d);
        return;
    }
    case 12: {
        QDate date;
        if (!readDate(value, date))
            refuse();
        Param.SetAsDate(TDateTime::fromDate(date));
        return;
    }
    case 13: {
        QTime time;
        if (!readTime(value, time))
            refuse();
        Param.SetAsDateTime(TDateTime::fromTime(time));
        return;
    }
    case 35: {
        QDateTime stamp;
        if (!readTimestamp(value, stamp))
            refuse();
        Param.SetAsDateTime(TDateTime::fromDateTime(stamp));
        return;
    }
    case 23: {
        // Just these two words count, in either case; "1" or "yes" is refused.
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            Param.SetAsBoolean(true);
        else if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            Param.SetAsBoolean(false);
        else
            refuse();
        return;
    }
    default:
        // A column type without a conversion above refuses the row rather than letting the engine
        // interpret raw text.
        refuse();
    }
}

} // namespace

// Runs inside the row savepoint that Post opened, after the decision was written. The checks go
// from names to key, owner, session and record, and the UPDATE comes last, so most refusals happen
// before the target table is touched. Returning normally means exactly one record was changed.
void TWebModifyPoster::apply(const TWebModifyChange &Change)
{
    const QString tableName = Change.TableName.trimmed().toUpper();
    if (!m_allowed.contains(tableName))
        throw RowRefused(modifymsg::STableNotAllowed.arg(Change.TableName.trimmed()));
    const Table &target = table(tableName);
    const QHash<QString, Column> &cols = target.columns;
    // Turns a name from the row into the catalogue's upper-case spelling or refuses the row, so
    // the SQL below is built only from columns the table has.
    const auto column = [&](const QString &name) -> QString {
        const QString upper = name.trimmed().toUpper();
        if (!cols.contains(upper))
            throw RowRefused(
                modifymsg::SFieldNotFound.arg(name.trimmed(), Change.TableName.trimmed()));
        return upper;
    };
    const QString field = column(Change.FieldName);
    // Composite keys are joined by "|": names "A|B" with values "1|2" pair A with 1 and B with 2.
    // Empty parts are kept, so an empty name fails the column lookup. A value that itself contains
    // "|" makes the counts differ and the row is refused.
    const QStringList keyNames = Change.KeyFieldName.split(QLatin1Char('|'));
    const QStringList keyValues = Change.KeyFieldValue.split(QLatin1Char('|'));
    if (keyNames.size() != keyValues.size())
        throw RowRefused(modifymsg::SKeyMismatch);
    QStringList keyColumns;
    for (const QString &name : keyNames)
        keyColumns << column(name);
    // The primary key makes the key name one record at most; further key columns only narrow it.
    if (target.primaryKey.isEmpty())
        throw RowRefused(modifymsg::SNoPrimaryKey.arg(tableName));
    for (const QString &part : target.primaryKey)
        if (!keyColumns.contains(part))
            throw RowRefused(
                modifymsg::SKeyNotPrimary.arg(Change.KeyFieldName.trimmed(), tableName));
    // Covers the extra key columns too, not just the primary key: the condition must mean the same
    // record before and after the write.
    if (keyColumns.contains(field))
        throw RowRefused(modifymsg::SFieldIsKey.arg(field, tableName));
    // MEMBER_TABLE_ID wins when a table has both columns; EMPLOYER_CODE is then not compared at
    // all.
    const QString owner = cols.contains(memberOwner)     ? memberOwner
                          : cols.contains(employerOwner) ? employerOwner
                                                         : QString();
    if (owner.isEmpty())
        throw RowRefused(modifymsg::SNoOwnerColumn.arg(tableName));
    if (field == owner)
        throw RowRefused(modifymsg::SFieldIsOwner.arg(field));

    // Whose the record may be: the web user of the session that made the change.
    auto session = makeQuery(m_database, sessionUserSQL);
    session->ParamByName(QStringLiteral("WEB_MODIFY_TABLE_ID")).SetAsInteger(Change.Id);
    session->Open();
    // Counts distinct users, since the query says DISTINCT: several history rows of one user with
    // the same member and employer give 1. None, or two different ones, leave the ownership
    // undecidable and refuse the row.
    int users = 0;
    Variant ownMember;
    QString ownEmployer;
    for (; !session->Eof(); session->Next(), ++users) {
        ownMember = session->Fields()[0]->Value();
        ownEmployer = session->Fields()[1]->AsString().trimmed();
    }
    session->Close();
    if (users != 1)
        throw RowRefused(modifymsg::SNoWebUser);

    // For two key columns this reads "first = :K0 AND second = :K1", with the names quoted. The
    // SELECT and the UPDATE share it, and bindKey fills the same numbers in both.
    QString condition;
    for (int i = 0; i < keyColumns.size(); ++i)
        condition += (i ? QStringLiteral(" AND ") : QString()) +
                     fb::quoteIdentifier(keyColumns[i]) + QStringLiteral(" = :K") +
                     QString::number(i);
    // Key values are converted like new values, by the key column's own type, so a key that does
    // not convert also refuses the row. They are trimmed first, even for text columns.
    const auto bindKey = [&](TQuery &q) {
        for (int i = 0; i < keyColumns.size(); ++i) {
            const Column &key = cols[keyColumns[i]];
            bindValue(q.ParamByName(QStringLiteral("K") + QString::number(i)), key.type,
                      key.subType, key.scale, keyValues[i].trimmed(), keyColumns[i]);
        }
    };
    const QString keyText = Change.KeyFieldValue.trimmed();

    // Reading first lets the refusal say which case it is: no record, several records, or someone
    // else's record. The UPDATE's row count alone could not tell these apart.
    auto current =
        makeQuery(m_database, QStringLiteral("SELECT ") + fb::quoteIdentifier(owner) +
                                  QStringLiteral(" FROM ") + fb::quoteIdentifier(tableName) +
                                  QStringLiteral(" WHERE ") + condition);
    bindKey(*current);
    current->Open();
    int records = 0;
    Variant rowOwner;
    for (; !current->Eof(); current->Next(), ++records)
        rowOwner = current->Fields()[0]->Value();
    current->Close();
    if (records == 0)
        throw RowRefused(modifymsg::SNoRecord.arg(tableName, keyText));
    if (records > 1)
        throw RowRefused(modifymsg::SManyRecords.arg(tableName, keyText, QString::number(records)));
    // A missing owner on either side never counts as a match, so a record with a NULL member, or a
    // web user with no employer code, is refused. Codes are compared without outer blanks, as
    // padding would otherwise make equal codes differ.
    const bool own =
        owner == memberOwner
            ? !ownMember.isNull() && !rowOwner.isNull() && ownMember.toInt() == rowOwner.toInt()
            : !ownEmployer.isEmpty() && rowOwner.toString().trimmed() == ownEmployer;
    if (!own)
        throw RowRefused(modifymsg::SNotOwnRecord.arg(tableName, keyText));

    // Repeats the owner in the condition, so if the record changes hands between the read and this
    // write, no row matches and the change is refused.
    auto update = makeQuery(m_database, QStringLiteral("UPDATE ") + fb::quoteIdentifier(tableName) +
                                            QStringLiteral(" SET ") + fb::quoteIdentifier(field) +
                                            QStringLiteral(" = :NEW_VALUE WHERE ") + condition +
                                            QStringLiteral(" AND ") + fb::quoteIdentifier(owner) +
                                            QStringLiteral(" = :OWNER"));
    const Column &changed = cols[field];
    bindValue(update->ParamByName(QStringLiteral("NEW_VALUE")), changed.type, changed.subType,
              changed.scale, Change.NewValue, field);
    bindKey(*update);
    if (owner == memberOwner)
        update->ParamByName(QStringLiteral("OWNER")).SetAsInteger(rowOwner.toInt());
    else
        update->ParamByName(QStringLiteral("OWNER")).SetAsString(rowOwner.toString());
    int written = 0;
    try {
        written = update->ExecSQL();
    } catch (const Exception &e) {
        // A database error in this one statement, such as a text too long for its column, becomes
        // a refusal of this row only; the other rows still post.
        throw RowRefused(e.Message());
    }
    if (written == 0)
        throw RowRefused(modifymsg::SNoRecord.arg(tableName, keyText));
    // The write has already happened here; the throw makes Post roll back the savepoint, which
    // undoes it.
    if (written != 1)
        throw RowRefused(modifymsg::SManyRecords.arg(tableName, keyText, QString::number(written)));
}

TWebModifyOutcome TWebModifyPoster::Post(const std::vector<TWebModifyChange> &Changes,
                                         const QDateTime &PostTime)
{
    TWebModifyOutcome outcome;
    // Forgets the columns read by an earlier posting, so a table altered since then is read anew.
    m_tables.clear();
    // Its own transaction, or a savepoint in the caller's: all or nothing either way.
    TransactionScope transaction(*m_database);
    SavepointScope unit(*m_database);
    try {
        for (const TWebModifyChange &change : Changes) {
            // Such a row appears in neither Posted nor Problems.
            if (change.PostStatus == wmUndecided)
                continue;
            // A refused row leaves nothing behind: neither its decision nor its change.
            SavepointScope row(*m_database);
            try {
                auto decision = makeQuery(m_database, decisionSQL);
                decision->ParamByName(QStringLiteral("POST_TIME"))
                    .SetAsDateTime(TDateTime::fromDateTime(PostTime));
                decision->ParamByName(QStringLiteral("POST_STATUS"))
                    .SetAsInteger(change.PostStatus);
                decision->ParamByName(QStringLiteral("WEB_MODIFY_TABLE_ID"))
                    .SetAsInteger(change.Id);
                // Zero rows means the row was decided by someone else or no longer exists; either
                // way apply is not called.
                if (decision->ExecSQL() != 1)
                    throw RowRefused(modifymsg::SAlreadyDecided);
                // A discarded row gets its decision and nothing more.
                if (change.PostStatus == wmAccept)
                    apply(change);
            } catch (const RowRefused &e) {
                row.rollback();
                // The reason is appended after arg(), so a "%1" inside it stays as it is. Id 7
                // gives "Change 7: already decided".
                outcome.Problems << modifymsg::SRowPrefix.arg(change.Id) + e.Message();
                continue;
            }
            row.commit();
            // The outcome is returned only after both commits below, so a caller never sees an id
            // whose decision was lost.
            outcome.Posted << change.Id;
        }
        unit.commit();
        transaction.commit();
    } catch (const Exception &e) {
        // RowRefused thrown for a row is caught in the loop, so what arrives here is a failure
        // that ends the whole posting.
        throw Exception(modifymsg::SCouldNotUpdate + e.Message());
    }
    return outcome;
}

} // namespace online
