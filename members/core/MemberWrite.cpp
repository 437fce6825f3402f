/*
 * Keeps the stored sound-alike code of a last name in step with the name, along two paths. A
 * dataset hooked by its owner has the code set just before each post, after any earlier handler; a
 * bulk fill codes rows that have none. Both get the code from lastNameMetaphone, so a given name
 * yields the same code either way, and both read a null string from it as "no code".
 */
#include "members/core/MemberWrite.h"

#include "controls/core/zbvSafeHookEvents.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/zbvMetaphone.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/TransactionScope.h"

#include <limits>
#include <utility>
#include <vector>

namespace members {

TDatabase &MemberUpdateDatabase()
{
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    if (!database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + Genutil::MainDatabaseName);
    TDatabase *update = ConnectionServices().GetUpdateDataBase(database);
    return update ? *update : *database;
}

namespace {

const QString LastName = QStringLiteral("LAST_NAME");
const QString LastNameMixed = QStringLiteral("LAST_NAME_MIXED");
const QString MetaphoneLastName = QStringLiteral("METAPHONE_LAST_NAME");

/// The width of METAPHONE_LAST_NAME: the longest code a 50-letter name gives. Only names that
/// grow when upper-cased (ligatures, sharp s) go past it; they are cut rather than refused.
constexpr int CodeWidth = 101;

// The name MEMBER_BIU leaves in LAST_NAME.
QString storedLastName(TDataSet *dataSet)
{
    TField *last = dataSet->FieldByName(LastName);
    if (TField *mixed = dataSet->FindField(LastNameMixed)) {
        // On insert a value in the mixed-case column is enough; on other writes it must differ
        // from its old value. An edit that changes only LAST_NAME from SMITH to SMYTH therefore
        // codes SMYTH.
        const bool mixedWins =
            dataSet->State() == dsInsert ? !mixed->IsNull() : mixed->Value() != mixed->OldValue();
        if (mixedWins)
            return mixed->AsString();
    }
    return last->AsString();
}

} // namespace

QString lastNameMetaphone(const QString &lastName)
{
    const QString code = Metaphone(lastName);
    // Callers test isNull, so an empty code must leave here as a null string, not as an empty one.
    return code.isEmpty() ? QString() : code.left(CodeWidth);
}

void setMemberMetaphone(TDataSet *dataSet)
{
    TField *codeField = dataSet->FieldByName(MetaphoneLastName);
    const QString code = lastNameMetaphone(storedLastName(dataSet));
    if (code.isNull())
        codeField->Clear();
    else
        codeField->SetAsString(code);
}

void hookMemberWrite(QObject *owner, TDataSet *dataSet)
{
    const std::function<void(TDataSet *)> handler = [owner](TDataSet *posted) {
        // The earlier handler may still change the name, so it has to run before the code is
        // computed.
        EventHookMaster->CallPriorHook(owner, posted, &posted->BeforePost, posted);
        setMemberMetaphone(posted);
    };
    EventHookMaster->HookProc<void(TDataSet *)>(owner, dataSet, &dataSet->BeforePost, QString(),
                                                &handler);
}

void unhookMemberWrite(QObject *owner, TDataSet *dataSet)
{
    EventHookMaster->UnhookProc<void(TDataSet *)>(owner, dataSet, &dataSet->BeforePost);
}

int fillMemberMetaphones(TSQLConnection &connection, int batchSize)
{
    TransactionScope scope(connection);
    fb::Attachment &attachment = connection.Attachment();
    fb::Transaction &transaction = *connection.CurrentTransaction();
    fb::Statement select(attachment, transaction, member_write_sql::SUncodedMembers);
    fb::Statement update(attachment, transaction, member_write_sql::SSetCode);
    int written = 0;
    int lastKey = std::numeric_limits<int>::min();
    std::vector<std::pair<int, QString>> batch;
    // The cursor is read to its end and closed before the rows are updated. With 5000 rows and a
    // batch of 2000 the reads give 2000, 2000 and 1000, and the short batch ends the loop.
    do {
        batch.clear();
        select.setValues({batchSize, lastKey});
        fb::ResultSet rows = select.openCursor();
        while (rows.fetchNext())
            batch.emplace_back(rows.asInt(0), rows.asString(1));
        rows.close();
        for (const auto &[key, name] : batch) {
            // The key moves on before the code is looked at. Rows without a code still match the
            // SELECT, so a full batch of them would otherwise be read again without end.
            lastKey = key;
            // A name without letters has no code and stays as it is.
            const QString code = lastNameMetaphone(name);
            if (code.isNull())
                continue;
            update.setValues({code, key});
            written += int(update.execute());
        }
    } while (int(batch.size()) == batchSize);
    scope.commit();
    return written;
}

} // namespace members
