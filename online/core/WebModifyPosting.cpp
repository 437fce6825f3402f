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

const QString columnsSQL = QStringLiteral(
    "SELECT TRIM(rf.RDB$FIELD_NAME) AS FIELD_NAME, f.RDB$FIELD_TYPE AS FIELD_TYPE, "
    "COALESCE(f.RDB$FIELD_SUB_TYPE, 0) AS FIELD_SUB_TYPE, COALESCE(f.RDB$FIELD_SCALE, 0) AS "
    "FIELD_SCALE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
    "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = :TableName");
const QString decisionSQL =
    QStringLiteral("UPDATE WEB_MODIFY SET POST_TIME = :POST_TIME, POST_STATUS = :POST_STATUS "
                   "WHERE WEB_MODIFY_TABLE_ID = :WEB_MODIFY_TABLE_ID");

/// A row the posting leaves undecided, with the reason.
class RowRefused : public Exception
{
public:
    using Exception::Exception;
};

std::unique_ptr<TQuery> makeQuery(TDatabase *Database, const QString &Sql)
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(Database->DatabaseName());
    // Identifiers may be written in double quotes; they must reach the engine as written.
    q->SetCheckQuoteProblem(false);
    q->SQL().SetText(Sql);
    return q;
}

bool readDate(const QString &Text, QDate &Date)
{
    for (const char *format : {"yyyy-MM-dd", "MM/dd/yyyy", "M/d/yyyy"}) {
        Date = QDate::fromString(Text, QLatin1String(format));
        if (Date.isValid())
            return true;
    }
    return false;
}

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

const QHash<QString, TWebModifyPoster::Column> &TWebModifyPoster::columns(const QString &Table)
{
    auto it = m_columns.find(Table);
    if (it != m_columns.end())
        return *it;
    ++ColumnReads;
    QHash<QString, Column> read;
    auto q = makeQuery(m_database, columnsSQL);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(Table);
    q->Open();
    for (; !q->Eof(); q->Next())
        read.insert(q->Fields()[0]->AsString().trimmed().toUpper(),
                    Column{q->Fields()[1]->AsInteger(), q->Fields()[2]->AsInteger(),
                           q->Fields()[3]->AsInteger()});
    q->Close();
    return *m_columns.insert(Table, read);
}

namespace {

/// Binds the text as the column's type; RowRefused when it does not convert.
void bindValue(TParam &Param, int Type, int SubType, int Scale, const QString &Text,
               const QString &Column)
{
    const QString value = Text.trimmed();
    const auto refuse = [&] { throw RowRefused(modifymsg::SNotConverted.arg(Text, Column)); };
    const bool text = Type == 14 || Type == 37 || (Type == 261 && SubType == 1);
    if (text) {
        Param.SetAsString(Text);
        return;
    }
    if (value.isEmpty()) {
        Param.SetDataType(ftString);
        Param.Clear();
        return;
    }
    switch (Type) {
    case 7:
    case 8:
    case 16: {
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
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            Param.SetAsBoolean(true);
        else if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            Param.SetAsBoolean(false);
        else
            refuse();
        return;
    }
    default:
        refuse();
    }
}

} // namespace

void TWebModifyPoster::apply(const TWebModifyChange &Change)
{
    const QString table = Change.TableName.trimmed().toUpper();
    if (!m_allowed.contains(table))
        throw RowRefused(modifymsg::STableNotAllowed.arg(Change.TableName.trimmed()));
    const QHash<QString, Column> &cols = columns(table);
    const auto column = [&](const QString &name) -> QString {
        const QString upper = name.trimmed().toUpper();
        if (!cols.contains(upper))
            throw RowRefused(
                modifymsg::SFieldNotFound.arg(name.trimmed(), Change.TableName.trimmed()));
        return upper;
    };
    const QString field = column(Change.FieldName);
    const QStringList keyNames = Change.KeyFieldName.split(QLatin1Char('|'));
    const QStringList keyValues = Change.KeyFieldValue.split(QLatin1Char('|'));
    if (keyNames.size() != keyValues.size())
        throw RowRefused(modifymsg::SKeyMismatch);
    QStringList conditions;
    QStringList keyColumns;
    for (const QString &name : keyNames) {
        const QString key = column(name);
        keyColumns << key;
        conditions << fb::quoteIdentifier(key) + QStringLiteral(" = :K") +
                          QString::number(conditions.size());
    }
    auto update = makeQuery(m_database, QStringLiteral("UPDATE ") + fb::quoteIdentifier(table) +
                                            QStringLiteral(" SET ") + fb::quoteIdentifier(field) +
                                            QStringLiteral(" = :NEW_VALUE WHERE ") +
                                            conditions.join(QStringLiteral(" AND ")));
    const Column &target = cols[field];
    bindValue(update->ParamByName(QStringLiteral("NEW_VALUE")), target.type, target.subType,
              target.scale, Change.NewValue, field);
    for (int i = 0; i < keyColumns.size(); ++i) {
        const Column &key = cols[keyColumns[i]];
        bindValue(update->ParamByName(QStringLiteral("K") + QString::number(i)), key.type,
                  key.subType, key.scale, keyValues[i].trimmed(), keyColumns[i]);
    }
    try {
        update->ExecSQL();
    } catch (const Exception &e) {
        throw RowRefused(e.Message());
    }
}

TWebModifyOutcome TWebModifyPoster::Post(const std::vector<TWebModifyChange> &Changes,
                                         const QDateTime &PostTime)
{
    TWebModifyOutcome outcome;
    m_columns.clear();
    // Its own transaction, or a savepoint in the caller's: all or nothing either way.
    TransactionScope transaction(*m_database);
    SavepointScope unit(*m_database);
    try {
        for (const TWebModifyChange &change : Changes) {
            if (change.PostStatus == wmUndecided)
                continue;
            if (change.PostStatus == wmAccept) {
                try {
                    apply(change);
                } catch (const RowRefused &e) {
                    outcome.Problems << modifymsg::SRowPrefix.arg(change.Id) + e.Message();
                    continue;
                }
            }
            auto decision = makeQuery(m_database, decisionSQL);
            decision->ParamByName(QStringLiteral("POST_TIME"))
                .SetAsDateTime(TDateTime::fromDateTime(PostTime));
            decision->ParamByName(QStringLiteral("POST_STATUS")).SetAsInteger(change.PostStatus);
            decision->ParamByName(QStringLiteral("WEB_MODIFY_TABLE_ID")).SetAsInteger(change.Id);
            decision->ExecSQL();
            outcome.Posted << change.Id;
        }
        unit.commit();
        transaction.commit();
    } catch (const Exception &e) {
        throw Exception(modifymsg::SCouldNotUpdate + e.Message());
    }
    return outcome;
}

} // namespace online
