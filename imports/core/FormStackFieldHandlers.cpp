/*
 * Turns the answers of an online form into column values and side-table rows, with one handler
 * class per kind of answer. Simple conversions override DoProcessFieldValue and return the value
 * to store, while handlers that fill several columns or other tables override ProcessFieldValue.
 * The hot note, skill, condition and parent-child handlers also replace ProcessField, the step
 * that fetches the answer and reports back through a message and a result. They share the
 * destination dataset, the import services and the member key that targetId supplies.
 * AddCommonFieldHandlers registers the classes under their names.
 */
#include "imports/core/FormStackFieldHandlers.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/ImportTables.h"
#include "members/core/SSNUtils.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

using namespace fieldhandlers_messages;
using namespace fieldhandlers_sql;

namespace commonhandlers {

// A record being inserted takes the value in either case; one that already exists is changed only
// when the handler permits updates.
bool isInsertOrAllowed(TDataSet *dataset, bool allowUpdate)
{
    return dataset->State() == dsInsert || allowUpdate;
}

// An empty text does not clear the column. The column is not even looked up then, so a wrong
// column name shows itself only with a filled value.
void setIfNotEmpty(TDataSet *dataset, const QString &column, const QString &value)
{
    if (!value.isEmpty())
        dataset->FieldByName(column)->SetAsString(value);
}

// Pairs a column with the answer part that fills it. Both pointers refer to string literals in the
// callers, so nothing is owned or freed.
struct SubValueColumn
{
    const char *column;
    const char *subProperty;
};

/// Copies the answered parts of a compound answer into their columns; unanswered parts keep
/// what the record has.
void setSubValues(TDataSet *dataset, const QString &value,
                  std::initializer_list<SubValueColumn> columns)
{
    // For an answer with a first and a last name but no initial, both name columns are set and MI
    // is left alone.
    for (const SubValueColumn &c : columns)
        setIfNotEmpty(dataset, QString::fromLatin1(c.column),
                      GetSubPropertyValue(QString::fromLatin1(c.subProperty), value));
}

Variant targetId(IImportServices &services)
{
    // A missing target becomes 0, so statements and look-ups receive a number instead of null.
    const Variant id = services.GetTargetId();
    return Variant(int(id.isNull() ? 0 : id.toInt64()));
}

// Compares whole texts without regard to case: "Yes" matches "yes", but " yes" with a leading
// blank does not. Callers that want blanks ignored trim first.
bool isOneOf(const QString &value, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Insert needs an active dataset, so the side-table handlers call this before they add a row.
void openIfClosed(TDataSet *dataset)
{
    if (!dataset->Active())
        dataset->Open();
}

/// True when the dataset already holds a row for the member and code (rows inserted by this
/// import and not yet written count too).
bool datasetHasRow(TDataSet *dataset, const Variant &mtid, const QString &codeColumn,
                   const QString &code)
{
    // An inactive dataset counts as holding no such row. Member and code must both match, and with
    // no locate options set the match is exact. A hit also moves the dataset to the row it found.
    return dataset->Active() &&
           dataset->Locate(QStringLiteral("MEMBER_TABLE_ID;") + codeColumn,
                           TVariantArray{mtid, Variant(code)}, TLocateOptions());
}

// Null and all-blank values both come out empty, so callers need a single test for "nothing
// found".
QString text(const Variant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

} // namespace commonhandlers

using namespace commonhandlers;

int ImportKey(IImportServices &services, const QString &tableName, const QString &keyField)
{
    // The cast fails for a null connection as well as for one that is not a TDatabase, and the
    // exception comes before any key is drawn.
    auto *database = dynamic_cast<TDatabase *>(services.GetDatabase());
    if (!database)
        throw EFormStackHandler(generator_messages::SNoConnection);
    return GenerateKey(database->DatabaseName(), tableName, keyField, true);
}

// ------------------------------------------------------------------ conversions

Variant TFormStackLocalCodeHandler::DoProcessFieldValue(const QString &value)
{
    QString code = value;
    // Pads to four characters: "7" becomes "0007" and "123" becomes "0123". A code of four or more
    // characters passes unchanged, and an empty one becomes "0000".
    while (code.length() <= 3)
        code.prepend(QLatin1Char('0'));
    return Variant(code);
}

Variant TFormStackCardNumberHandler::DoProcessFieldValue(const QString &value)
{
    return Variant(value.toUpper());
}

Variant TFormStackMemberTypeHandler::DoProcessFieldValue(const QString &value)
{
    return Variant(value.toUpper());
}

Variant TFormStackDateHandler::DoProcessFieldValue(const QString &value)
{
    // A blank answer is not an error; it yields null.
    if (value.trimmed().isEmpty())
        return Variant::null();
    TDateTime date;
    // Text that cannot be read as a date raises instead of being dropped. The trimmed text is what
    // gets parsed, while the message quotes the answer as it came.
    if (!TryStrToDate(value.trimmed(), date))
        throw EFormStackHandler(SInvalidDate.arg(QStringLiteral("TFormStackDateHandler"), value));
    return Variant(date);
}

Variant TFormStackKeyValueHandler::DoProcessFieldValue(const QString &value)
{
    // FOptions lists answer=stored pairs separated by commas, and the first pair whose left side
    // equals the answer wins, case ignored. With "MALE=M,M=M" the answer "male" stores "M".
    for (const QString &entry : FOptions.split(QLatin1Char(','))) {
        // An entry without an equals sign is skipped. The left side is compared untrimmed, so a
        // blank after a comma in the options becomes part of the next key.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0 || entry.left(eq).compare(value, Qt::CaseInsensitive) != 0)
            continue;
        // Everything after the first equals sign is the stored value, further equals signs
        // included. A blank right side stores null, the same result as an answer that is not
        // listed.
        const QString stored = entry.mid(eq + 1);
        return stored.trimmed().isEmpty() ? Variant::null() : Variant(stored);
    }
    return Variant::null();
}

void TFormStackMFGenderHandler::Create(const QString &fieldName, int tableId,
                                       IAuditServicesPtr auditServices,
                                       IImportServicesPtr importServices, const QString &,
                                       const QString &destinationFieldName,
                                       const QString &tableName)
{
    // The options parameter is left unnamed because it is ignored: this fixed list takes its place
    // and the inherited look-up does the rest. "Female" stores "F", and a word outside the list
    // stores null.
    TFormStackKeyValueHandler::Create(
        fieldName, tableId, std::move(auditServices), std::move(importServices),
        QStringLiteral("MALE=M,M=M,FEMALE=F,F=F"), destinationFieldName, tableName);
}

Variant TFormStackTFHandler::DoProcessFieldValue(const QString &value)
{
    // Only the word YES counts, in any case; other answers, an empty one included, are taken as
    // no.
    const bool yes = value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    // The destination column's type decides the form of the result. A boolean field gets a real
    // boolean; any other type, or a dataset or column that is not there, gets the text T or F.
    TField *field = FDestDataSet ? FDestDataSet->FindField(FDestinationfieldName) : nullptr;
    if (field && field->DataType() == ftBoolean)
        return Variant(yes);
    return Variant(yes ? QStringLiteral("T") : QStringLiteral("F"));
}

void TFormStackMemberCustomBoolHandler::ProcessFieldValue(const QString &value)
{
    // The inherited step runs first and the column is set afterwards, so the T or F below is what
    // remains in it.
    TBaseFieldHandler::ProcessFieldValue(value);
    // Here the listed words mean no and everything else means yes, the reverse of
    // TFormStackTFHandler: "maybe" gives T, while an empty answer gives F.
    const bool no = value.isEmpty() || isOneOf(value, {"no", "n", "false", "f"});
    FDestDataSet->FieldByName(FDestinationfieldName)
        ->SetAsString(no ? QStringLiteral("F") : QStringLiteral("T"));
}

// ------------------------------------------------------------------ names and addresses

void TFormStackNameHandler::ProcessFieldValue(const QString &value)
{
    // Without permission to update, an existing member keeps all four name columns, whatever the
    // answer holds.
    if (!isInsertOrAllowed(FDestDataSet, AllowUpdate()))
        return;
    setSubValues(FDestDataSet, value,
                 {{"FIRST_NAME_MIXED", "first"},
                  {"MI", "initial"},
                  {"LAST_NAME_MIXED", "last"},
                  {"NAME_SUFFIX_MIXED", "suffix"}});
}

void TFormStackAddressHandler::ProcessFieldValue(const QString &value)
{
    // Has no insert-or-update test, unlike the name handler, so filled parts overwrite the address
    // of an existing record too. An answer without address2 leaves the stored ADDRESS_2_MIXED in
    // place.
    setSubValues(FDestDataSet, value,
                 {{"ADDRESS_1_MIXED", "address"},
                  {"ADDRESS_2_MIXED", "address2"},
                  {"CITY_MIXED", "city"},
                  {"STATE", "state"},
                  {"ZIP", "zip"}});
}

void TFormStackRaceEthnicityHandler::ProcessFieldValue(const QString &value)
{
    if (!isInsertOrAllowed(FDestDataSet, AllowUpdate()))
        return;
    // The answer itself is handled in the inherited way first; ETHNIC_CODE is then filled in
    // addition, from a look-up by description.
    TBaseFieldHandler::ProcessFieldValue(value);
    const Variant code =
        importsql::SelectValue(*FImportServices->GetDatabase(), SEthnicCode,
                               {{QStringLiteral("DESCRIPTION"), Variant(value.toUpper())}});
    // A description without a match gives null, which becomes an empty text, so ETHNIC_CODE is
    // overwritten in that case too.
    FDestDataSet->FieldByName(QStringLiteral("ETHNIC_CODE"))->SetAsString(text(code));
}

// ------------------------------------------------------------------ identification numbers

IGovIdService *TFormStackSSNHandler::Coder()
{
    // Raising here means the callers can use the returned pointer without a null test.
    IGovIdService *coder = GovIdService();
    if (!coder)
        throw EFormStackHandler(govid_messages::SNoGovIdService);
    return coder;
}

bool TFormStackSSNHandler::MayChange()
{
    return isInsertOrAllowed(FDestDataSet, AllowUpdate());
}

void TFormStackSSNHandler::ProcessFieldValue(const QString &value)
{
    // Tested before the coder is fetched, so a record that must keep its number causes no
    // decryption.
    if (!MayChange())
        return;
    IGovIdService *coder = Coder();
    // The answer arrives encrypted. Removing the dashes after decryption lets 123-45-6789 and
    // 123456789 take the same path through the fixed positions below.
    const QString raw = coder->Decrypt(value).remove(QLatin1Char('-'));
    const QString last4 = raw.mid(5, 4);
    // Rebuilds the dashed form from nine digits: "123456789" gives "123-45-6789", with "6789" as
    // the last four.
    const QString clear =
        raw.mid(0, 3) + QLatin1Char('-') + raw.mid(3, 2) + QLatin1Char('-') + raw.mid(5, 4);
    StoreNumber(clear, last4);
}

void TFormStackSSNHandler::StoreNumber(const QString &clear, const QString &last4)
{
    // On encrypted sites the full number goes into E_MEMBER_ID only, in encrypted form, and
    // MEMBER_ID receives a mask such as 000-00-6789.
    if (FImportServices->GetEncryptedSSNs()) {
        FDestDataSet->FieldByName(QStringLiteral("E_MEMBER_ID"))
            ->SetAsString(Coder()->Encrypt(clear));
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_ID"))
            ->SetAsString(QStringLiteral("000-00-") + last4);
    } else {
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_ID"))->SetAsString(clear);
        // FindField returns null for a missing column where FieldByName would raise, so datasets
        // without SAFE_MEMBER_ID are accepted.
        if (TField *safe = FDestDataSet->FindField(QStringLiteral("SAFE_MEMBER_ID")))
            safe->SetAsString(QStringLiteral("xxx-xx-") + last4);
    }
}

IGovIdService *TFormStackDeprecatedSSNHandler::Coder()
{
    // This handler sets the program's coder up with its own local type every time it runs.
    IOptionsAdapter *options = FImportServices->Options();
    // Without an options adapter the default local type is used, the same one ValueDef is given as
    // its fallback.
    const QString localType = options
                                  ? options
                                        ->ValueDef(fieldhandlers_options::SCoderLocalType,
                                                   fieldhandlers_options::SCoderLocalTypeDefault)
                                        .toString()
                                  : fieldhandlers_options::SCoderLocalTypeDefault;
    // Has to come before the pointer is handed out, since the coder works with the local type and
    // local code set here. StoreNumber calls Coder again when it encrypts, which repeats the
    // set-up.
    SSNHelper.Initialize(localType, FImportServices->GetLocalCode(),
                         FImportServices->GetDatabase());
    return &SSNHelper;
}

void TFormStackDeprecatedSSNHandler::StoreNumber(const QString &clear, const QString &last4)
{
    // Differs from the inherited method only on sites without encryption, where MEMBER_ID alone is
    // written and SAFE_MEMBER_ID is left as it is.
    if (FImportServices->GetEncryptedSSNs())
        TFormStackSSNHandler::StoreNumber(clear, last4);
    else
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_ID"))->SetAsString(clear);
}

void TFormStackLast4SSNHandler::StoreNumber(const QString &, const QString &last4)
{
    // The full number is ignored, which is why its parameter has no name. For last digits 6789, an
    // encrypted site stores 000-00-6789 encrypted in E_MEMBER_ID and shows XXX-XX-6789 in
    // MEMBER_ID.
    if (FImportServices->GetEncryptedSSNs()) {
        FDestDataSet->FieldByName(QStringLiteral("E_MEMBER_ID"))
            ->SetAsString(Coder()->Encrypt(QStringLiteral("000-00-") + last4));
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_ID"))
            ->SetAsString(QStringLiteral("XXX-XX-") + last4);
    } else {
        // Without encryption the zero-filled form goes into MEMBER_ID itself, and the XXX form
        // into SAFE_MEMBER_ID where that column exists.
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_ID"))
            ->SetAsString(QStringLiteral("000-00-") + last4);
        if (TField *safe = FDestDataSet->FindField(QStringLiteral("SAFE_MEMBER_ID")))
            safe->SetAsString(QStringLiteral("XXX-XX-") + last4);
    }
}

// ------------------------------------------------------------------ side tables

bool TFormStackTFHotNoteHandler::ProcessField(QString &msg)
{
    // A null answer is passed on as an empty text, which creates no note. The result is true
    // whether or not a note was made.
    const Variant answer = GetFieldValue();
    ProcessFieldValue(text(answer));
    msg.clear();
    return true;
}

void TFormStackTFHotNoteHandler::ProcessFieldValue(const QString &value)
{
    // Only a clear yes goes further, so other answers neither draw a key nor open the note table.
    if (!isOneOf(value.trimmed(), {"yes", "y", "true", "t"}))
        return;
    const QString table = QStringLiteral("MEMBER_NOTE");
    const int key = ImportKey(*FImportServices, table, QStringLiteral("NOTE_TABLE_ID"));
    TDataSet *notes = FImportServices->GetDataset(table);
    if (!notes)
        throw EFormStackHandler(fieldhandlers_messages::SNoDataset.arg(table));
    openIfClosed(notes);
    notes->Insert();
    notes->FieldByName(QStringLiteral("NOTE_TABLE_ID"))->SetAsInteger(key);
    notes->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetValue(targetId(*FImportServices));
    notes->FieldByName(QStringLiteral("NOTE_DATE"))->SetValue(Variant(Now()));
    // The note's text comes from the handler's options; the answer merely decides whether the note
    // is written.
    notes->FieldByName(QStringLiteral("NOTE"))->SetAsString(FOptions);
    notes->FieldByName(QStringLiteral("PRIORITY"))->SetAsString(QStringLiteral("F"));
    notes->FieldByName(QStringLiteral("HOT"))->SetAsString(QStringLiteral("T"));
    notes->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(QStringLiteral("FormStack"));
    notes->Post();
}

bool TFormStackApplicantSkillHandler::ProcessField(QString &msg)
{
    // The answer is passed on untrimmed, as its line feeds separate the skills.
    const Variant answer = GetFieldValue();
    ProcessFieldValue(answer.isNull() ? QString() : answer.toString());
    msg.clear();
    return true;
}

void TFormStackApplicantSkillHandler::ProcessFieldValue(const QString &value)
{
    TSQLConnection &db = *FImportServices->GetDatabase();
    const Variant mtid = targetId(*FImportServices);
    const QString codeColumn = QStringLiteral("JOB_SKILL_CODE");
    for (const QString &line : value.split(QLatin1Char('\n'))) {
        // Each line is looked up by its upper-cased text. A line that yields no code is passed
        // over without a message, unlike in the condition handler.
        const QString code = text(importsql::SelectValue(
            db, SJobSkill, {{QStringLiteral("DESCRIPTION"), Variant(line.toUpper())}}));
        if (code.isEmpty())
            continue;
        // Opened only once a known skill turns up, so an answer without one leaves the dataset as
        // it was.
        openIfClosed(FDestDataSet);
        // Both checks are needed: the dataset knows the rows this import has added, the query
        // those already stored. Together they also let an answer that names a skill twice insert
        // it once.
        if (datasetHasRow(FDestDataSet, mtid, codeColumn, code) ||
            !importsql::Select(
                 db, SApplicantSkill,
                 {{QStringLiteral("mtid"), mtid}, {QStringLiteral("code"), Variant(code)}})
                 ->IsEmpty())
            continue;
        FDestDataSet->Insert();
        FDestDataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetValue(mtid);
        FDestDataSet->FieldByName(codeColumn)->SetAsString(code);
        FDestDataSet->Post();
    }
}

bool TFormStackApplicantConditionHandler::ProcessField(QString &msg)
{
    msg.clear();
    const Variant answer = GetFieldValue();
    // Lines at line feeds; a double-quoted text may span them, and blanks inside a line do not
    // separate.
    TStringList lines;
    // The three settings must be in place before SetDelimitedText, which splits the text at once
    // by whatever rules hold at that moment.
    lines.SetDelimiter(QLatin1Char('\n'));
    lines.SetQuoteChar(QLatin1Char('"'));
    lines.SetStrictDelimiter(true);
    lines.SetDelimitedText(answer.isNull() ? QString() : answer.toString());
    // Turns true with the first recognised line and is the method's result. An empty answer
    // therefore returns false with an empty message.
    bool known = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QString code = text(
            importsql::SelectValue(*FImportServices->GetDatabase(), SJobCondition,
                                   {{QStringLiteral("DESCRIPTION"), Variant(line.toUpper())}}));
        if (code.isEmpty()) {
            // An unknown line is added to the message and the loop goes on, so it does not keep
            // the remaining conditions out. The message can thus be filled although the result is
            // true.
            msg += line.toUpper() + SUnknownCondition;
            continue;
        }
        known = true;
        ProcessFieldValue(code);
    }
    return known;
}

// Expects a condition code, not the answer's wording: ProcessField has already translated each
// line.
void TFormStackApplicantConditionHandler::ProcessFieldValue(const QString &value)
{
    const Variant mtid = targetId(*FImportServices);
    const QString codeColumn = QStringLiteral("JOB_CONDITION_CODE");
    openIfClosed(FDestDataSet);
    // Looks in the dataset and then in the database, for the same reason as with skills. A
    // condition the member already has is no error, and ProcessField still counts it as known.
    if (datasetHasRow(FDestDataSet, mtid, codeColumn, value) ||
        !importsql::Select(
             *FImportServices->GetDatabase(), SApplicantCondition,
             {{QStringLiteral("mtid"), mtid}, {QStringLiteral("code"), Variant(value)}})
             ->IsEmpty())
        return;
    FDestDataSet->Insert();
    FDestDataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetValue(mtid);
    FDestDataSet->FieldByName(codeColumn)->SetAsString(value);
    FDestDataSet->Post();
}

// ------------------------------------------------------------------ parent-child and phone

TFormStackParentChildFieldHandlers::TFormStackParentChildFieldHandlers() = default;
TFormStackParentChildFieldHandlers::~TFormStackParentChildFieldHandlers() = default;

void TFormStackParentChildFieldHandlers::Create(const QString &fieldName, int tableId,
                                                IAuditServicesPtr auditServices,
                                                IImportServicesPtr importServices,
                                                const QString &options,
                                                const QString &destinationFieldName,
                                                const QString &tableName)
{
    TBaseFieldHandler::Create(fieldName, tableId, std::move(auditServices),
                              std::move(importServices), options, destinationFieldName, tableName);
    // Tests the member because the parameter was moved into the inherited call above. Without
    // services or a database no child query is run and FChildHandlers stays null.
    if (FImportServices && FImportServices->GetDatabase())
        FChildHandlers =
            importsql::Select(*FImportServices->GetDatabase(), importtables_sql::SChildHandlers,
                              {{QStringLiteral("fhtid"), Variant(tableId)}});
    // With this off, ProcessField accepts the answer and stores nothing. A descendant that wants
    // the answer processed switches it on after calling this Create.
    FUseBaseProcessField = false;
}

TDataSet *TFormStackParentChildFieldHandlers::ChildHandlers() const
{
    // The pointer is only lent, since the handler keeps ownership; it is null when the child query
    // was not run.
    return FChildHandlers.get();
}

bool TFormStackParentChildFieldHandlers::ProcessField(QString &msg)
{
    // The flag chooses between the inherited processing and a plain success with an empty message.
    if (FUseBaseProcessField)
        return TBaseFieldHandler::ProcessField(msg);
    msg.clear();
    return true;
}

void TFormStackPhoneHandler::Create(const QString &fieldName, int tableId,
                                    IAuditServicesPtr auditServices,
                                    IImportServicesPtr importServices, const QString &options,
                                    const QString &destinationFieldName, const QString &tableName)
{
    TFormStackParentChildFieldHandlers::Create(fieldName, tableId, std::move(auditServices),
                                               std::move(importServices), options,
                                               destinationFieldName, tableName);
    // Must follow the inherited Create, which sets the flag to false; in the other order phone
    // answers would be ignored.
    FUseBaseProcessField = true;
}

Variant TFormStackPhoneHandler::DoProcessFieldValue(const QString &value)
{
    QString digits;
    for (QChar c : value)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    // With more than ten digits the first is dropped and the next ten are kept: "1 (555) 123-4567"
    // is reduced to 15551234567, then to 5551234567, and comes out as 555-123-4567.
    if (digits.length() > 10)
        digits = digits.mid(1, 10);
    return Variant(digits.mid(0, 3) + QLatin1Char('-') + digits.mid(3, 3) + QLatin1Char('-') +
                   digits.mid(6, 4));
}

void TFormStackPhoneHandler::ProcessFieldValue(const QString &value)
{
    const QString phone = DoProcessFieldValue(value).toString();
    // The destination may name several columns separated by commas, and each receives the same
    // number. Empty parts, as a trailing comma leaves, are skipped.
    for (const QString &part : FDestinationfieldName.split(QLatin1Char(','))) {
        const QString column = part.trimmed();
        if (!column.isEmpty())
            FDestDataSet->FieldByName(column)->SetAsString(phone);
    }
    // No child query means there are no further targets; the handler's own columns are already
    // filled by then.
    if (!FChildHandlers)
        return;
    // Each child row names another table and column that take the same formatted number, so one
    // phone answer can fill several tables.
    for (FChildHandlers->First(); !FChildHandlers->Eof(); FChildHandlers->Next()) {
        const QString table =
            FChildHandlers->FieldByName(QStringLiteral("TARGET_TABLE_NAME"))->AsString().trimmed();
        const QString column =
            FChildHandlers->FieldByName(QStringLiteral("TARGET_FIELD_NAME"))->AsString().trimmed();
        TDataSet *child = FImportServices->GetDataset(table);
        // A child row without a column name, or whose table has no dataset in this import, is
        // skipped without an error.
        if (!child || column.isEmpty())
            continue;
        // Only a browsing dataset needs Edit; one already inserting or editing keeps its state and
        // the values set so far. Nothing is posted here, so the change stays pending in the child
        // dataset.
        if (child->State() == dsBrowse)
            child->Edit();
        child->FieldByName(column)->SetAsString(phone);
    }
}

// ------------------------------------------------------------------ registration

void AddCommonFieldHandlers()
{
    // The template argument decides which class is made and the text is the name it is registered
    // under. Nothing ties the two together, so a renamed class needs both looked at.
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackStringHandler>(QStringLiteral("TFormStackStringHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackLocalCodeHandler>(
        QStringLiteral("TFormStackLocalCodeHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackCardNumberHandler>(
        QStringLiteral("TFormStackCardNumberHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackMemberTypeHandler>(
        QStringLiteral("TFormStackMemberTypeHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackDateHandler>(QStringLiteral("TFormStackDateHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackNameHandler>(QStringLiteral("TFormStackNameHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackAddressHandler>(QStringLiteral("TFormStackAddressHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackRaceEthnicityHandler>(
        QStringLiteral("TFormStackRaceEthnicityHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackSSNHandler>(QStringLiteral("TFormStackSSNHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackDeprecatedSSNHandler>(
        QStringLiteral("TFormStackDeprecatedSSNHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackLast4SSNHandler>(
        QStringLiteral("TFormStackLast4SSNHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackMFGenderHandler>(
        QStringLiteral("TFormStackMFGenderHandler")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackTFHandler>(QStringLiteral("TFormStackTFHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackMemberCustomBoolHandler>(
        QStringLiteral("TFormStackMemberCustomBoolHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackTFHotNoteHandler>(
        QStringLiteral("TFormStackTFHotNoteHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackApplicantSkillHandler>(
        QStringLiteral("TFormStackApplicantSkillHandler")));
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackApplicantConditionHandler>(
        QStringLiteral("TFormStackApplicantConditionHandler")));
    // Registered in its own right although it stores nothing itself: its flag stays false, so
    // ProcessField simply reports success.
    AddKnownFieldHandler(FieldHandlerClassOf<TFormStackParentChildFieldHandlers>(
        QStringLiteral("TFormStackParentChildFieldHandlers")));
    AddKnownFieldHandler(
        FieldHandlerClassOf<TFormStackPhoneHandler>(QStringLiteral("TFormStackPhoneHandler")));
}
