/*
 * Carries a form's import configuration into the steps of an import: which handler class serves
 * which element, how an answer is read, which existing record the answers match, and what is
 * marked as done afterwards. SetFormStackFormId loads the configuration and fills the handler
 * registry; GetFieldHandler then builds handlers from configuration rows, and findID matches
 * answers against records through the configured locator statement. The target ID and the list of
 * result IDs are shared state: SetTargetId restarts the list, AddResultID extends it, and marking
 * an answer processed writes out what the list holds at that moment.
 */
#include "imports/core/FormStackImportServices.h"

#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/ImportTables.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <algorithm>
#include <utility>

using namespace formstackimportservices_messages;
using namespace formstackimportservices_sql;

namespace {

// Names both the column GetConfig reads and the statement findID hands to RunConfigurationSelect,
// so the two stay the same.
const QString SLocatorSql = QStringLiteral("LOCATOR_SQL");

// A missing column and a null value both read as empty text, so a flag compared with "T" counts as
// off in either case.
QString servicesText(TDataSet *data, const QString &column)
{
    TField *field = data->FindField(column);
    return field && !field->IsNull() ? field->AsString() : QString();
}

// Text made only of spaces, such as "  ", counts as blank just like null.
bool isBlankAnswer(const Variant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

} // namespace

// Without an options adapter, identification numbers are taken to be kept encrypted. Handlers are
// registered here from whatever rows the source already has open; the form's own configuration is
// not read until SetFormStackFormId.
TFormStackImportServices::TFormStackImportServices(TSQLConnection *database,
                                                   TDataSet *handlerSource,
                                                   IOptionsAdapter *options,
                                                   fb::Transaction *transaction)
    : FDatabase(database), FHandlerSource(handlerSource), FOptionsAdapter(options),
      FTransaction(transaction)
{
    FEncryptedSSNs =
        options ? options->ValueDef(QStringLiteral("EncryptedSSN"), true).toBool() : true;
    RegisterHandlers();
}

TFormStackImportServices::~TFormStackImportServices() = default;

// Setting the current ID again does nothing, so it does not reload the configuration. The ID has
// to change before the last two calls, because GetConfig selects by it and RegisterHandlers files
// each handler under it.
void TFormStackImportServices::SetFormStackFormId(int value)
{
    if (value == FFormStackFormId)
        return;
    RegisteredFieldHandlers().Clear();
    FFormStackFormId = value;
    GetConfig();
    RegisterHandlers();
}

void TFormStackImportServices::GetConfig()
{
    std::unique_ptr<TClientDataSet> type =
        importsql::Select(*FDatabase, SImportType,
                          {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(FFormStackFormId)}});
    // Everything is reset before the row is looked at, so a form without an import type row
    // permits neither insert nor update and keeps nothing from the form before it.
    FAllowInsert = FAllowUpdate = false;
    FCompareParams.Clear();
    FLocatorParams.Clear();
    FKeyGenSQL.clear();
    FLocatorSQL.clear();
    FPrimaryTable.clear();
    FPrimaryKey.clear();
    if (!type->IsEmpty()) {
        FAllowInsert =
            servicesText(type.get(), QStringLiteral("ALLOW_INSERT")) == QLatin1String("T");
        FAllowUpdate =
            servicesText(type.get(), QStringLiteral("ALLOW_UPDATE")) == QLatin1String("T");
        FCompareParams.SetCommaText(servicesText(type.get(), QStringLiteral("COMPARE_PARAMS")));
        FLocatorParams.SetCommaText(servicesText(type.get(), QStringLiteral("LOCATOR_PARAMS")));
        FKeyGenSQL = servicesText(type.get(), QStringLiteral("KEY_GENERATION"));
        FLocatorSQL = servicesText(type.get(), SLocatorSql);
        FPrimaryTable = servicesText(type.get(), QStringLiteral("PRIMARY_TABLE"));
        FPrimaryKey = servicesText(type.get(), QStringLiteral("PRIMARY_KEY_FIELDS"));
    }
    const Variant user = importsql::SelectValue(*FDatabase, SSessionUser);
    FUserCode = user.isNull() ? QString() : user.toString().trimmed();
    // Comes last because the first result entry is built from the primary table and key just read.
    ResetResultIDs();
}

// Registers one handler class per row under the current form ID; a null or closed dataset
// registers nothing. The first row with a blank or unknown handler name raises, and rows before it
// stay registered. The walk moves the cursor and leaves it at the end, so a caller that needs its
// position must restore it.
void TFormStackImportServices::registerRows(TDataSet *rows, const QString &noHandlerMessage,
                                            const QString &noKnownMessage)
{
    if (!rows || !rows->Active())
        return;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString element = servicesText(rows, QStringLiteral("DATA_ELEMENT_NAME"));
        const QString handlerName = servicesText(rows, QStringLiteral("HANDLER_NAME")).trimmed();
        if (handlerName.isEmpty())
            throw EFormStackImportServices(noHandlerMessage.arg(element));
        const TFieldHandlerClass handlerClass = KnownFieldHandlers().Value(handlerName);
        if (!handlerClass)
            throw EFormStackImportServices(noKnownMessage.arg(handlerName));
        RegisterFieldHandler(FFormStackFormId, element, handlerClass);
    }
}

void TFormStackImportServices::RegisterHandlers()
{
    RegisteredFieldHandlers().Clear();
    registerRows(FHandlerSource, SNoHandlerAssigned, SNoKnownHandler);
}

// Adds to the registry without clearing it, so the main handlers stay available beside the child
// ones. UnRegisterChildHandlers takes the same elements out again.
void TFormStackImportServices::RegisterChildHandlers(TDataSet *childHandlerSource)
{
    registerRows(childHandlerSource, SNoChildHandlerAssigned, SNoKnownChildHandler);
}

// Removes by form ID and element name, so the dataset must still hold the rows that were
// registered. Like registration, it leaves the cursor at the end.
void TFormStackImportServices::UnRegisterChildHandlers(TDataSet *childHandlerSource)
{
    if (!childHandlerSource || !childHandlerSource->Active())
        return;
    for (childHandlerSource->First(); !childHandlerSource->Eof(); childHandlerSource->Next())
        UnRegisterFieldHandler(FFormStackFormId, servicesText(childHandlerSource,
                                                              QStringLiteral("DATA_ELEMENT_NAME")));
}

// Moves the cursor to the row of this form and element, the element compared without regard to
// case, or raises. A null or closed dataset is reported the same way as a missing row.
void TFormStackImportServices::locateHandlerRow(TDataSet *rows, const QString &fieldName)
{
    const bool found = rows && rows->Active() &&
                       rows->Locate(QStringLiteral("FORMSTACK_FORM_ID;DATA_ELEMENT_NAME"),
                                    TVariantArray{Variant(FFormStackFormId), Variant(fieldName)},
                                    TLocateOptions(loCaseInsensitive));
    if (!found)
        throw EFormStackImportServices(SHandlerNotFound.arg(fieldName));
}

// Reads the row the cursor stands on and does not check that it belongs to fieldName; both callers
// position it first. A missing or null ID becomes 0.
std::unique_ptr<TBaseFieldHandler>
TFormStackImportServices::handlerFromCurrentRow(const QString &fieldName, TDataSet *rows)
{
    TField *id = rows->FindField(QStringLiteral("IMPORT_FIELD_HANDLER_TABLE_ID"));
    return FieldHandlerFactory().GetHandler(
        FFormStackFormId, fieldName, id && !id->IsNull() ? id->AsInteger() : 0,
        servicesText(rows, QStringLiteral("OPTIONS")),
        servicesText(rows, QStringLiteral("TARGET_FIELD_NAME")),
        servicesText(rows, QStringLiteral("TARGET_TABLE_NAME")));
}

std::unique_ptr<TBaseFieldHandler>
TFormStackImportServices::GetFieldHandler(const QString &fieldName)
{
    locateHandlerRow(FHandlerSource, fieldName);
    return handlerFromCurrentRow(fieldName, FHandlerSource);
}

std::unique_ptr<TBaseFieldHandler>
TFormStackImportServices::GetFieldHandler(const QString &fieldName, TDataSet *handlerSource)
{
    // The caller walks the rows: the handler is made from the row it stands on.
    const TBookmark here = handlerSource ? handlerSource->GetBookmark() : TBookmark();
    // Serves only to prove that the element is configured, and raises for a null source before the
    // next line uses it. Going back to the bookmark matters when two rows name the same element:
    // otherwise the first would be used for both.
    locateHandlerRow(handlerSource, fieldName);
    handlerSource->GotoBookmark(here);
    return handlerFromCurrentRow(fieldName, handlerSource);
}

void TFormStackImportServices::checkAnswerText(const QString &fieldName, const QString &value) const
{
    // Tabs and line breaks are part of answers (compound answers are lines); other control
    // characters are damage, and a value carrying them must not reach a record.
    const bool bad = std::any_of(value.begin(), value.end(), [](QChar c) {
        // Other_Control covers U+0000 to U+001F and U+007F to U+009F, hence the three exceptions
        // for line feed, carriage return and tab.
        return c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
               c != QLatin1Char('\r') && c != QLatin1Char('\t');
    });
    if (bad)
        throw EFormStackImportServices(SUnreadableAnswer.arg(fieldName).arg(FFormStackId));
}

// Reads a whole answer or one part of a compound one. The whole answer is checked before a part is
// cut out, so a damaged character in another part also raises. Without a field source the result
// is empty.
QString TFormStackImportServices::GetFieldValue(const QString &fieldName)
{
    if (!FFieldSource)
        return QString();
    // Only the first point splits: "name.first" reads property "first" of element "name", and
    // "a.b.c" reads property "b.c" of "a".
    const qsizetype point = fieldName.indexOf(QLatin1Char('.'));
    const QString element = point < 0 ? fieldName : fieldName.left(point);
    const QString whole = ::GetValue(FFieldSource, element);
    checkAnswerText(element, whole);
    return point < 0 ? whole : GetSubPropertyValue(fieldName.mid(point + 1), whole);
}

// Takes element and property separately, so a point inside fieldName is not split off as it is in
// GetFieldValue.
QString TFormStackImportServices::GetPropertyValue(const QString &fieldName,
                                                   const QString &propertyName)
{
    if (!FFieldSource)
        return QString();
    const QString whole = ::GetValue(FFieldSource, fieldName);
    checkAnswerText(fieldName, whole);
    return GetSubPropertyValue(propertyName, whole);
}

// Asks whether an answer row exists, which GetFieldValue cannot tell, since its empty text may
// also mean there is no source. The name is passed on unsplit.
bool TFormStackImportServices::HasFieldValue(const QString &fieldName)
{
    return FFieldSource && FieldRecordExists(FFieldSource, fieldName);
}

// The callback supplies the dataset through its last argument. The result is null when no callback
// is set or it leaves that argument alone, so callers must check.
TDataSet *TFormStackImportServices::GetDataset(const QString &datasetName)
{
    TDataSet *dataset = nullptr;
    if (FOnDataset)
        FOnDataset(nullptr, datasetName, dataset);
    return dataset;
}

// Translates a statement parameter into an answer through the "parameter=element" pairs of
// LOCATOR_PARAMS; the first pair with the name wins, in any case. Elements with blank answers are
// collected in blanks, once each, for findID to judge.
Variant TFormStackImportServices::locatorParamValue(const QString &paramName, QStringList &blanks)
{
    QString element;
    for (int i = 0; i < FLocatorParams.Count(); ++i)
        if (FLocatorParams.Names(i).trimmed().compare(paramName, Qt::CaseInsensitive) == 0) {
            element = FLocatorParams.ValueFromIndex(i).trimmed();
            break;
        }
    QString value = GetFieldValue(element);
    // Identification numbers are stored encrypted; a site that keeps them plain in its records
    // compares the clear number, which is used for nothing else.
    if (element.contains(QLatin1String("ssn")) && !FEncryptedSSNs && !value.isEmpty()) {
        IGovIdService *coder = GovIdService();
        // Going on without the coder would compare encrypted text with plain numbers, so the
        // lookup stops instead.
        if (!coder)
            throw Exception(govid_messages::SNoGovIdService);
        value = coder->Decrypt(value);
    }
    if (isBlankAnswer(Variant(value))) {
        if (!blanks.contains(element))
            blanks.append(element);
        // A blank answer matches nothing: bound as NULL, so an OR of conditions still finds
        // the record by the others, and a date or number column is not handed an empty text.
        return Variant::null();
    }
    return Variant(value);
}

// No row gives unknown, one row gives known with its key, and several give ambiguous with a null
// ID. The int argument is not used. The returned dataset pointer belongs to this object and dies
// with the next findID call.
TFindIDResult TFormStackImportServices::findID(int)
{
    TFindIDResult result;
    result.LookupOutcome = unknown;
    result.ID = Variant::null();
    const bool fuzzy = importsql::HasWholeWordOr(FLocatorSQL);
    QStringList blanks;
    int params = 0;
    m_lookupResult.reset();
    m_lookupResult = importsql::RunConfigurationSelect(
        *FDatabase, SLocatorSql, FLocatorSQL,
        [&](const QString &name) {
            ++params;
            return locatorParamValue(name, blanks);
        },
        [&] {
            // Without fuzzy matching every answer is needed; with it at least one.
            const bool refuse = fuzzy ? blanks.size() >= params : !blanks.isEmpty();
            // Both counts are complete only once every parameter has been asked for. With three
            // parameters on three different elements, a fuzzy statement still runs with two blanks
            // and is refused at three; a statement without OR is refused at the first blank.
            if (refuse) {
                TStringList names;
                for (const QString &b : blanks)
                    names.Add(b);
                throw Exception(names.CommaText() + SBlankLocatorValues);
            }
        });
    result.lookupResultDS = m_lookupResult.get();
    const int rows = m_lookupResult->RecordCount();
    if (rows == 1) {
        result.LookupOutcome = known;
        m_lookupResult->First();
        // The locator statement must therefore select the column that PRIMARY_KEY_FIELDS names.
        result.ID = m_lookupResult->FieldByName(FPrimaryKey)->Value();
    } else if (rows > 1) {
        result.LookupOutcome = ambiguous;
    }
    // Callers receive the rows positioned at the first one, whatever the outcome.
    m_lookupResult->First();
    return result;
}

// Marks one answer row with the target ID, then writes one result row per entry of FResultIDs. The
// target and any added IDs must be set before this call to be recorded for the answer.
void TFormStackImportServices::markProcessed(int formstackDataTableId)
{
    // An element without an answer row has nothing to mark (and no row a result could name).
    if (formstackDataTableId == 0)
        return;
    const Variant target(int(FTargetId.isNull() ? 0 : FTargetId.toInt64()));
    const Variant fdtid(formstackDataTableId);
    importsql::Execute(*FDatabase, SMarkProcessed,
                       {{QStringLiteral("mtid"), target}, {QStringLiteral("fdtid"), fdtid}});
    for (int i = 0; i < FResultIDs.Count(); ++i)
        importsql::Execute(*FDatabase, importtables_sql::SWriteResult,
                           {{QStringLiteral("fdtid"), fdtid},
                            {QStringLiteral("keyName"), Variant(FResultIDs.Names(i))},
                            {QStringLiteral("keyValue"), Variant(FResultIDs.ValueFromIndex(i))}});
}

void TFormStackImportServices::MarkOneSubmissionProcessed(const QString &fieldName)
{
    markProcessed(FFieldSource ? GetFSDataTableId(FFieldSource, fieldName) : 0);
}

void TFormStackImportServices::MarkUnprocessedFields()
{
    // All are read before the first is marked: marking changes what the statement selects.
    const std::vector<Variant> rows = importsql::SelectColumn(
        *FDatabase, SUnprocessedRows, {{QStringLiteral("formstack_id"), Variant(FFormStackId)}});
    for (const Variant &row : rows)
        markProcessed(row.isNull() ? 0 : int(row.toInt64()));
}

// Starts the list again with the target record alone, dropping entries added since. With table
// MEMBER, key MEMBER_TABLE_ID and target 42 the entry is "MEMBER.MEMBER_TABLE_ID=42"; a null or
// blank target is turned into 0 first.
void TFormStackImportServices::ResetResultIDs()
{
    FResultIDs.Clear();
    if (FTargetId.isNull() || FTargetId.toString().trimmed().isEmpty())
        FTargetId = Variant(0);
    FResultIDs.Add(FPrimaryTable + QLatin1Char('.') + FPrimaryKey + QLatin1Char('=') +
                   QString::number(FTargetId.toInt64()));
}

// Call this before AddResultID: it discards the IDs added earlier.
void TFormStackImportServices::SetTargetId(const Variant &value)
{
    FTargetId = value;
    ResetResultIDs();
}

// The entry is later split back into name and value at the equals sign, so keyField must not
// contain one.
void TFormStackImportServices::AddResultID(const QString &keyField, const QString &keyValue)
{
    FResultIDs.Add(keyField + QLatin1Char('=') + keyValue);
}

// Inserts a default row only into child tables that have none for the target, so a repeated call
// adds no second row. The target ID must be set first, as a null one is bound as 0. A dataset name
// without an entry is ignored.
void TFormStackImportServices::CreateChildTableRecords(const QString &datasetName)
{
    auto entry = FChildTablesList.find(datasetName);
    if (entry == FChildTablesList.end())
        return;
    const Variant target(int(FTargetId.isNull() ? 0 : FTargetId.toInt64()));
    for (const auto &[table, initializer] : entry->second) {
        if (!importsql::HasRow(*FDatabase, initializer.CheckExistsSQL,
                               {{QStringLiteral("mtid"), target}}))
            importsql::Execute(*FDatabase, initializer.InsertDefaultsSQL,
                               {{QStringLiteral("mtid"), target}});
    }
}

// Overwrites the listed fields whatever they hold, so it belongs before the answers are written.
void TFormStackImportServices::SetDefaultValues(const QString &datasetName, TDataSet *dataset)
{
    auto entry = FTableDefaultValuesList.find(datasetName);
    if (entry == FTableDefaultValuesList.end() || !dataset)
        return;
    const TStringList &defaults = entry->second;
    for (int i = 0; i < defaults.Count(); ++i)
        dataset->FieldByName(defaults.Names(i))->SetAsString(defaults.ValueFromIndex(i));
}

void TFormStackImportServices::SetValuesFromUserInput(const QString &, TDataSet *) {}

// Only queues the action; nothing here runs it. The caller fetches the queue with
// TakeAfterCommitActions.
void TFormStackImportServices::AfterCommit(std::function<void()> action)
{
    m_afterCommit.push_back(std::move(action));
}

// Hands the actions over in the order they were queued and leaves the queue empty, so each is
// given out once. An action that queues another while the caller runs them adds to the new queue,
// not the one being walked.
std::vector<std::function<void()>> TFormStackImportServices::TakeAfterCommitActions()
{
    return std::exchange(m_afterCommit, {});
}

// Runs each statement text once and then returns the same rows for this object's lifetime, so
// later database changes are not seen. The dataset stays owned here and its cursor is shared by
// everyone using the same text, so position it before reading. If the select raises, the next call
// tries again.
TDataSet &TFormStackImportServices::RunConstantRows(const QString &sql)
{
    std::unique_ptr<TClientDataSet> &rows = m_runConstants[sql];
    if (!rows)
        rows = importsql::Select(*FDatabase, sql);
    return *rows;
}
