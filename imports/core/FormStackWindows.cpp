/*
 * Reads the column setup of the submissions grid from JSON, spaces out retrievals by a cool-down,
 * settles submissions that are fetched again, and adds import types for new forms. These parts
 * share no state. For a refetch, SetAside commits before the fetch, and Settle afterwards keeps
 * either the new rows or the old ones. For the cool-down, MayStart only answers, and Start has to
 * be called to begin the wait.
 */
#include "imports/core/FormStackWindows.h"

#include "imports/core/ConfigurationSql.h"
#include "imports/core/ImportTables.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

using namespace formstackwindows_messages;
using namespace formstackwindows_sql;

QString TSubmissionsGridField::ColumnName() const
{
    return QString(fieldName).replace(QLatin1Char('.'), QLatin1Char('_'));
}

TFieldType TSubmissionsGridField::StoredType() const
{
    switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return fieldType;
    default:
        // Blobs, cursors, objects and the like cannot be a list column; their text can.
        return ftString;
    }
}

// A width of 0, which the parser gives for an absent or unusable setting, becomes 100; 250 stays
// 250 and 5000 is cut to 4096.
int TSubmissionsGridField::StoredSize() const
{
    // A column of the list holds one answer, which FORMSTACK_DATA keeps in 4096 characters.
    return fieldWidth > 0 ? std::min(fieldWidth, 4096) : 100;
}

TFieldType StringToFieldType(const QString &name)
{
    TFieldType type = ftUnknown;
    if (!FieldTypeFromName(name, type))
        throw Exception(SUnknownFieldType + name + SUnknownFieldTypeEnd);
    return type;
}

// Accepts the setup as a whole or raises an exception, so no partial list is returned. An empty
// array is valid and gives no columns.
std::vector<TSubmissionsGridField> ParseSubmissionsGridConfig(const QString &text)
{
    if (text.trimmed().isEmpty())
        throw Exception(SNoGridConfig);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(SGridConfigUnreadable);
    if (!document.isArray())
        throw Exception(SNoGridConfig);
    const QJsonArray items = document.array();
    if (items.size() > MaxSubmissionsGridFields)
        throw Exception(SGridTooManyColumns.arg(MaxSubmissionsGridFields));
    std::vector<TSubmissionsGridField> fields;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject())
            throw Exception(SNoGridConfig);
        const QJsonObject item = items.at(i).toObject();
        TSubmissionsGridField field;
        field.fieldName = item.value(QStringLiteral("fieldName")).toString().trimmed();
        if (field.fieldName.isEmpty())
            throw Exception(SGridColumnWithoutName.arg(i + 1));
        field.displayName = item.value(QStringLiteral("displayName")).toString();
        if (field.displayName.isEmpty())
            field.displayName = field.fieldName;
        const QJsonValue type = item.value(QStringLiteral("fieldType"));
        // An absent key means text, but a key that is present, even as null, goes through the name
        // lookup and can be refused there.
        field.fieldType =
            type.isUndefined() ? ftString : StringToFieldType(type.toVariant().toString());
        const double width = item.value(QStringLiteral("fieldWidth")).toDouble(0);
        // Fractions are cut, so 12.7 becomes 12. Values below 1 or above 4096, and values that are
        // not numbers, become 0, which StoredSize replaces by its default.
        field.fieldWidth = width >= 1 && width <= 4096 ? int(width) : 0;
        field.lookAhead = item.value(QStringLiteral("lookAhead")).toBool(false);
        field.lookAheadSQL = item.value(QStringLiteral("lookAheadSQL")).toString();
        fields.push_back(field);
    }
    return fields;
}

bool TRetrievalCoolDown::MayStart(const QDateTime &now, bool ignoreCoolDown) const
{
    // Before the first Start the stored time is invalid and nothing is held back. The end moment
    // itself is already allowed.
    return ignoreCoolDown || !m_nextAllowed.isValid() || now >= m_nextAllowed;
}

void TRetrievalCoolDown::Start(const QDateTime &now)
{
    m_nextAllowed = now.addSecs(Seconds);
}

int TRetrievalCoolDown::SecondsLeft(const QDateTime &now) const
{
    if (!m_nextAllowed.isValid())
        return 0;
    // Rounds to the nearest second: 1600 ms gives 2 and 400 ms gives 0, while MayStart still
    // refuses until the exact time. Past that time the result is negative.
    return int(std::lround(double(now.msecsTo(m_nextAllowed)) / 1000.0));
}

QString TRetrievalCoolDown::Text(int secondsLeft)
{
    return SCoolDown.arg(secondsLeft / 60).arg(secondsLeft % 60);
}

namespace formstackresync {

namespace {

importsql::NamedValues submission(int formstackId)
{
    return {{QStringLiteral("FORMSTACK_ID"), Variant(formstackId)}};
}

} // namespace

// Commits on its own so that the set-aside state outlasts a fetch that fails or is broken off;
// Settle or SettleAll then resolves it.
void SetAside(TSQLConnection &connection, int formstackId)
{
    TransactionScope unit(connection);
    importsql::Execute(connection, SSetAside, submission(formstackId));
    unit.commit();
}

bool Settle(TSQLConnection &connection, int formstackId, bool fetchSucceeded)
{
    TransactionScope unit(connection);
    // A reported success is not enough: the count must also be above zero, or the old rows come
    // back. With fetchSucceeded false the query is not run.
    const bool fetched =
        fetchSucceeded &&
        importsql::SelectValue(connection, SFetchedAgain, submission(formstackId)).toInt64() > 0;
    if (fetched) {
        importsql::Execute(connection, SDropSetAside, submission(formstackId));
    } else {
        // A failed fetch may have left part of the submission; the old rows are the whole one.
        importsql::Execute(connection, SDropFetched, submission(formstackId));
        // Restoring comes after the drop, so the old rows do not mix with a partial fetch.
        importsql::Execute(connection, SRestoreSetAside, submission(formstackId));
    }
    unit.commit();
    return fetched;
}

void SettleAll(TSQLConnection &connection)
{
    std::unique_ptr<TClientDataSet> aside = importsql::Select(connection, SLeftAside);
    // Passing true leaves the decision to the count in Settle. Each submission gets its own
    // transaction, so a failure leaves those settled before it in place.
    for (aside->First(); !aside->Eof(); aside->Next())
        Settle(connection, aside->Fields()[0]->AsInteger(), true);
}

} // namespace formstackresync

// Opens no transaction itself; InsertImportTypes wraps its calls in one, so a failure there adds
// no types at all.
void InsertThisImportType(TSQLConnection &connection, int formId, const QString &formName)
{
    namespace d = formstackwindows_defaults;
    importsql::Execute(connection, SInsertImportType,
                       {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(formId)},
                        {QStringLiteral("FORM_NAME"), Variant(formName)},
                        {QStringLiteral("PRIMARY_TABLE"), Variant(d::SPrimaryTable)},
                        {QStringLiteral("PRIMARY_KEY_FIELDS"), Variant(d::SPrimaryKeyFields)},
                        {QStringLiteral("LOCATOR_SQL"), Variant(d::SLocatorSql)},
                        {QStringLiteral("LOCATOR_PARAMS"), Variant(d::SLocatorParams)},
                        {QStringLiteral("KEY_GENERATION"), Variant(d::SKeyGeneration)},
                        {QStringLiteral("COMPARE_PARAMS"), Variant(d::SCompareParams)},
                        {QStringLiteral("ALLOW_INSERT"), Variant(QStringLiteral("T"))},
                        {QStringLiteral("ALLOW_UPDATE"), Variant(QStringLiteral("F"))},
                        {QStringLiteral("SUBMISSIONS_GRID_FIELDS"),
                         Variant(importtables_sql::SDefaultGridFields)}});
}

int InsertImportTypes(TSQLConnection &connection)
{
    TransactionScope unit(connection);
    std::unique_ptr<TClientDataSet> forms = importsql::Select(connection, SNewForms);
    QList<int> made;
    int count = 0;
    for (forms->First(); !forms->Eof(); forms->Next()) {
        TField *id = forms->Fields()[0];
        if (id->IsNull())
            continue;
        // A form renamed between submissions is listed once per name; it gets one type.
        if (made.contains(id->AsInteger()))
            continue;
        // The first name listed for an id is the one used: rows (7, A) and (7, B) make one type
        // named A and a count of 1.
        made.append(id->AsInteger());
        InsertThisImportType(connection, id->AsInteger(), forms->Fields()[1]->AsString());
        ++count;
    }
    unit.commit();
    return count;
}
