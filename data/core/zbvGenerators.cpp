/*
 * Produces integer keys for new rows, either counted from a Firebird generator or drawn at random
 * and checked against the table. The counting path draws from the generator, creating it if the
 * draw fails, tests the value with KeyExists and moves past a run of taken keys. The random path
 * queries the table for one candidate after another and gives up after five; GenerateRandomKey
 * hands over to the counting path where the key field has a generator. Table and field names pass
 * through sqlName before reaching statement text, while key values are bound as parameters.
 * PostRandomInteger instead lets the post itself report a duplicate.
 */
#include "data/core/zbvGenerators.h"

#include "data/core/NoBDE.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <mutex>
#include <random>

using namespace generator_messages;

namespace {

/// Names come from the program's table lists; anything but a plain name is refused rather
/// than put into statement text.
QString sqlName(const QString &name)
{
    // Matched after trimming and upper-casing, so cust_id becomes CUST_ID, while 1ABC or MY TABLE
    // is refused. As no percent sign can get through, the names can also be used in chained arg()
    // calls.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    const QString upper = name.trimmed().toUpper();
    if (!plain.match(upper).hasMatch())
        throw Exception(SInvalidName.arg(name));
    return upper;
}

std::unique_ptr<TLiteQuery> liteQuery(const QString &databaseName, const QString &sql)
{
    auto q = std::make_unique<TLiteQuery>();
    q->SetCheckQuoteProblem(false);
    q->SetDatabaseName(databaseName);
    q->SQL().SetText(sql);
    return q;
}

TDatabase *databaseNamed(const QString &databaseName)
{
    TDatabase *db = Session.FindDatabase(databaseName.trimmed());
    if (!db)
        throw EDatabaseError(sql_messages::SMissingSQLConnection);
    return db;
}

// Moves the generator by step and returns the value after the move; a step of 0 only reads it.
// Generators stand outside transaction control, so a rollback does not undo a step: a drawn value
// is used up even if no row is saved with it.
std::int64_t generatorValue(const QString &databaseName, const QString &generator,
                            std::int64_t step)
{
    TDatabase *db = databaseNamed(databaseName);
    db->CheckConnected();
    const QString sql =
        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step);
    try {
        // A generator has no triggers or columns: the connection keeps the statement prepared
        // for every transaction.
        StatementTransaction transaction(*db, true);
        fb::ResultSet row = db->PreparedRead(*transaction, sql).Statement->openCursor();
        row.fetchNext();
        const std::int64_t value = row.asInt64(0);
        row.close();
        transaction.commit();
        return value;
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}

struct RandomState
{
    // Guards both the engine and the source, which callers on different threads share.
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
    std::function<int()> source;
};

RandomState &randomState()
{
    static RandomState state;
    return state;
}

} // namespace

// CUST_ID gives CUST_ID ascending and CUST_ID_GEN descending, so the two directions count
// separately.
QString GeneratorName(const QString &KeyField, bool Ascending)
{
    const QString field = sqlName(KeyField);
    return Ascending ? field : QStringLiteral("%1_GEN").arg(field);
}

bool GeneratorExists(const QString &DatabaseName, const QString &GeneratorName)
{
    const QString name = GeneratorName.trimmed().toUpper();
    auto q =
        liteQuery(DatabaseName, QStringLiteral("select r.RDB$GENERATOR_NAME from RDB$GENERATORS r "
                                               "where r.RDB$GENERATOR_NAME = :generator"));
    q->ParamByName(QStringLiteral("generator")).SetAsString(name);
    q->Open();
    // System name columns can come back padded with blanks, hence the trimming before the
    // comparison.
    const bool found =
        !q->Eof() && q->Fields()[0]->AsString().trimmed().compare(name, Qt::CaseInsensitive) == 0;
    q->Close();
    return found;
}

// Binds the name as given, without trimming or upper-casing it, so callers pass the form
// GeneratorName returns.
bool GeneratorExists(TDatabase *Database, const QString &GeneratorName)
{
    TQuery q;
    q.SetCheckQuoteProblem(false);
    q.SetDatabaseName(Database->DatabaseName());
    q.SQL().SetText(QStringLiteral("select r.RDB$GENERATOR_NAME from RDB$GENERATORS r where "
                                   "r.RDB$GENERATOR_NAME = :generator"));
    TParam &p = q.ParamByName(QStringLiteral("generator"));
    p.SetParamType(ptInput);
    p.SetAsString(GeneratorName);
    q.Open();
    q.Last();
    return q.RecNo() == 1;
}

// Creates the generator if needed, then moves it only in its own direction. Ascending with
// NewValue 100, a generator at 40 is advanced by 60, while one at 150 has a delta of -50 and stays
// where it is.
void InitGenerator(const QString &DatabaseName, const QString &KeyField, int NewValue,
                   bool Ascending)
{
    const QString generator = GeneratorName(KeyField, Ascending);
    if (!GeneratorExists(DatabaseName, generator)) {
        TDatabase *db = databaseNamed(DatabaseName);
        try {
            std::unique_ptr<fb::Transaction> t = db->StartImplicitTransaction(false);
            db->Attachment().executeImmediate(*t,
                                              QStringLiteral("CREATE GENERATOR %1").arg(generator));
            // Committed here because generatorValue uses the new generator in a transaction of its
            // own.
            t->commit();
        } catch (const Exception &) {
            // Another workstation created it meanwhile.
        }
    }
    const std::int64_t current = generatorValue(DatabaseName, generator, 0);
    const std::int64_t delta = std::int64_t(NewValue) - current;
    if ((Ascending && delta > 0) || (!Ascending && delta < 0))
        generatorValue(DatabaseName, generator, delta);
}

// A failed draw is taken to mean that the generator is absent: it is created at 0 if need be and
// drawn from again, so the first key of a new one is 1 ascending or -1 descending. A second
// failure reaches the caller.
int ReadGenerator(const QString &DatabaseName, const QString &KeyField, bool Ascending)
{
    const QString generator = GeneratorName(KeyField, Ascending);
    const int step = Ascending ? 1 : -1;
    std::int64_t value = 0;
    try {
        value = generatorValue(DatabaseName, generator, step);
    } catch (const Exception &) {
        InitGenerator(DatabaseName, KeyField, 0, Ascending);
        value = generatorValue(DatabaseName, generator, step);
    }
    // The generator counts in 64 bits while keys are int. The value is already drawn at this
    // point, so the generator stays where it moved even when this throws.
    if (value < INT32_MIN || value > INT32_MAX)
        throw EConvertError(
            nobde_messages::SIntegerOutOfRange.arg(QString::number(value), generator));
    return int(value);
}

bool KeyExists(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
               int KeyValue)
{
    TDatabase *db = databaseNamed(DatabaseName);
    db->CheckConnected();
    const QString key = sqlName(KeyField);
    const QString sql =
        QStringLiteral("select %1 from %2 where %1 = ?").arg(key, sqlName(TableName));
    try {
        // Whether the key is taken does not depend on triggers or other columns: the connection
        // keeps the statement prepared for every transaction (a run of keys asks it each time).
        StatementTransaction transaction(*db, true);
        fb::Statement &statement = *db->PreparedRead(*transaction, sql).Statement;
        statement.setValues({fb::Value(KeyValue)});
        fb::ResultSet row = statement.openCursor();
        const bool exists = row.fetchNext() && !row.isNull(0) && row.asInt64(0) == KeyValue;
        row.close();
        transaction.commit();
        return exists;
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}

namespace {

/// Draws a free key past the run of taken keys that starts at `start` (a key this caller drew),
/// with one GEN_ID per try: every caller gets a value no other caller gets, and the generator
/// only moves on. The step is measured from the generator's current value, so draws of other
/// workstations meanwhile only make the key higher.
int drawPastTakenKeys(const QString &databaseName, const QString &tableName,
                      const QString &keyField, int start, bool ascending)
{
    const QString key = sqlName(keyField);
    const QString generator = GeneratorName(keyField, ascending);
    auto q = liteQuery(
        databaseName, ascending ? QStringLiteral("select %1 from %2 where %1 >= :START order by %1")
                                      .arg(key, sqlName(tableName))
                                : QStringLiteral("select %1 from %2 where %1 <= :START order by "
                                                 "%1 desc")
                                      .arg(key, sqlName(tableName)));
    const int direction = ascending ? 1 : -1;
    for (;;) {
        // The first key past the run of taken keys that begins at start.
        q->ParamByName(QStringLiteral("START")).SetAsInteger(start);
        q->Open();
        TField *f = q->Fields()[0];
        // 64 bits wide, so that stepping past INT32_MAX or INT32_MIN does not overflow.
        qint64 free = start;
        // The rows come sorted in the key's direction, so the first gap ends the loop: ascending
        // from 5 with keys 5, 6, 7 and 9 taken, free ends at 8.
        while (!q->Eof() && !f->IsNull() && f->AsLargeInt() == free) {
            free += direction;
            q->Next();
        }
        q->Close();
        // No row holds start any more, so the key already drawn can be used after all.
        if (free == start)
            return start;
        const std::int64_t current = generatorValue(databaseName, generator, 0);
        // At least one step in the key's direction. With free at 8, a generator at 5 moves by 3
        // and yields 8; one that others have moved to 10 gives 8 - 10 = -2, raised to 1, and
        // yields 11.
        const std::int64_t step = ascending ? std::max<std::int64_t>(free - current, 1)
                                            : std::min<std::int64_t>(free - current, -1);
        const std::int64_t drawn = generatorValue(databaseName, generator, step);
        if (drawn < INT32_MIN || drawn > INT32_MAX)
            throw EConvertError(
                nobde_messages::SIntegerOutOfRange.arg(QString::number(drawn), generator));
        start = int(drawn);
        // The drawn key can lie beyond the gap that was found, so it is checked too; if it is
        // taken, the next pass scans from there.
        if (!KeyExists(databaseName, tableName, keyField, start))
            return start;
    }
}

} // namespace

int FindAscendingID(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
                    int Start)
{
    return drawPastTakenKeys(DatabaseName, TableName, KeyField, Start, true);
}

int FindDescendingID(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
                     int Start)
{
    return drawPastTakenKeys(DatabaseName, TableName, KeyField, Start, false);
}

// The scan for a gap runs only when the plainly drawn key is already in the table.
int GenerateKey(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
                bool Ascending)
{
    const int value = ReadGenerator(DatabaseName, KeyField, Ascending);
    if (!KeyExists(DatabaseName, TableName, KeyField, value))
        return value;
    return Ascending ? FindAscendingID(DatabaseName, TableName, KeyField, value)
                     : FindDescendingID(DatabaseName, TableName, KeyField, value);
}

// The built-in engine gives 0 to 2147483646 inclusive. An installed source is called with the lock
// held, so it must not call GetRandom or SetRandomSource itself: the mutex is not recursive.
int GetRandom()
{
    RandomState &s = randomState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.source)
        return s.source();
    return std::uniform_int_distribution<int>(0, 2147483646)(s.engine);
}

// An empty function brings back the built-in engine.
void SetRandomSource(std::function<int()> source)
{
    RandomState &s = randomState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.source = std::move(source);
}

namespace {

// Serves both query classes. A supplied query must have an integer first parameter that takes the
// candidate key, and must return no rows when that key is free; it then replaces tableName and
// keyFieldName.
template <class Query>
int guaranteeUnique(Query *searchQuery, const QString &tableName, const QString &keyFieldName,
                    bool lite)
{
    std::unique_ptr<Query> own;
    Query *q = searchQuery;
    QString name = tableName;
    if (q) {
        if (q->ParamCount() < 1 || q->Params()[0].DataType() != ftInteger)
            throw Exception(SBadSearchQuery);
        q->Close();
        // The name is used only in the failure message once a query is supplied.
        name = q->Name();
    } else {
        if (Session.DatabaseCount() == 0)
            throw Exception(SNoConnection);
        own = std::make_unique<Query>();
        own->SetCheckQuoteProblem(false);
        own->SetDatabaseName(Session.GetDatabase(0)->DatabaseName());
        const QString key = sqlName(keyFieldName);
        own->SQL().SetText(
            QStringLiteral("Select * from %1 where %2%3:%2")
                .arg(sqlName(tableName), key, lite ? QStringLiteral(" =") : QStringLiteral(" = ")));
        own->Params()[0].SetDataType(ftInteger);
        own->Prepare();
        q = own.get();
    }
    for (int round = 0; round < 5; ++round) {
        q->Close();
        const int candidate = GetRandom();
        q->Params()[0].SetAsInteger(candidate);
        q->Open();
        const bool free = q->Eof();
        q->Close();
        if (free)
            return candidate;
    }
    throw Exception(SRandomKeyError + name);
}

} // namespace

int GuaranteeUniqueKeyValue(TQuery *SearchQuery, const QString &TableName,
                            const QString &KeyFieldName)
{
    return guaranteeUnique(SearchQuery, TableName, KeyFieldName, false);
}

int GuaranteeUniqueKeyValueLite(TLiteQuery *SearchQuery, const QString &TableName,
                                const QString &KeyFieldName)
{
    return guaranteeUnique(SearchQuery, TableName, KeyFieldName, true);
}

int GenerateRandomKey(const QString &DatabaseName, const QString &TableName,
                      const QString &KeyField)
{
    // Where the key has a generator of its own, the next key comes from it: other writers of the
    // table count with it, and a random key among theirs is a number nobody can place.
    if (GeneratorExists(DatabaseName, GeneratorName(KeyField, true)))
        return GenerateKey(DatabaseName, TableName, KeyField, true);
    const QString key = sqlName(KeyField);
    auto q =
        liteQuery(DatabaseName,
                  QStringLiteral("SELECT %2 FROM %1 where %2 = :%2").arg(sqlName(TableName), key));
    // guaranteeUnique refuses a query whose first parameter is not ftInteger, so the type is set
    // before the call.
    q->Params()[0].SetDataType(ftInteger);
    q->Prepare();
    return GuaranteeUniqueKeyValueLite(q.get(), TableName, KeyField);
}

int GenerateRandomKey(TDatabase *Database, const QString &TableName, const QString &KeyFieldName)
{
    if (GeneratorExists(Database, GeneratorName(KeyFieldName, true)))
        return GenerateKey(Database->DatabaseName(), TableName, KeyFieldName, true);
    const QString key = sqlName(KeyFieldName);
    for (int round = 0; round < 5; ++round) {
        TQuery q;
        q.SetCheckQuoteProblem(false);
        q.SetDatabaseName(Database->DatabaseName());
        q.SetRequestLive(true);
        q.SQL().SetText(
            QStringLiteral("SELECT %1 FROM %2 where %1 = :KEYVALUE").arg(key, sqlName(TableName)));
        const int candidate = GetRandom();
        q.ParamByName(QStringLiteral("KEYVALUE")).SetAsInteger(candidate);
        q.Open();
        if (q.IsEmpty())
            return candidate;
    }
    throw Exception(SCannotCreateRandomKey + TableName);
}

// Posts the row being inserted and returns the key it was saved with, drawing a new key after each
// key violation, in four attempts at most. The dataset must be in dsInsert on entry.
int PostRandomInteger(TField *RandomField)
{
    if (!RandomField)
        throw Exception(SNoField);
    TDataSet *ds = RandomField->DataSet();
    if (!ds)
        throw Exception(SFieldMustHaveDataset);
    if (ds->State() != dsInsert)
        throw Exception(SMustBeInsert);
    // A refused post undoes the insert; the row's other values are put back for the next try.
    std::vector<std::pair<TField *, Variant>> values;
    // Only data fields are kept, without RandomField, which gets a new key on each retry.
    for (TField *f : ds->Fields())
        if (f->FieldKind() == fkData && f != RandomField)
            values.emplace_back(f, f->Value());
    for (int attempt = 1;; ++attempt) {
        if (ds->State() != dsInsert) {
            ds->Append();
            for (auto &[field, value] : values)
                if (!value.isUnassigned())
                    field->SetValue(value);
        }
        // A non-zero key set by the caller is kept for the first attempt; null and 0 count as not
        // set.
        if (attempt > 1 || RandomField->IsNull() || RandomField->AsInteger() == 0)
            RandomField->SetAsInteger(GetRandom());
        const int key = RandomField->AsInteger();
        try {
            ds->Post();
            return key;
        } catch (const EDBEngineError &e) {
            // Only this category and subcode lead to a retry; another error, or a fourth refusal,
            // goes on to the caller.
            const bool keyViolation =
                e.ErrorCount() > 0 && e.Errors(0).Category == 38 && e.Errors(0).SubCode == 1;
            if (!keyViolation || attempt >= 4)
                throw;
        }
    }
}
