/*
 * Runs one submission from its open answers to the commit: it checks the handler rows, settles the
 * target record, lets each handler write its answer, then audits, marks and commits. Execute
 * drives the other methods, and the import services carry the shared state between them: the
 * target set from DetermineId is in place before the first handler runs. Errors inside the unit go
 * through one catch, which drops the kept work, calls OnFailure and raises again. Work that must
 * wait for the commit is held in FAfterCommit until Execute or the caller runs it.
 */
#include "imports/core/FormStackImporter.h"

#include "imports/core/BaseFieldHandler.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackAuditServices.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/TransactionScope.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

using namespace formstackimporter_messages;
using namespace formstackimporter_sql;

namespace {

// Text of blanks only counts as no id, while a numeric 0 counts as one because its text is "0".
bool isEmptyId(const Variant &id)
{
    return id.isNull() || id.toString().trimmed().isEmpty();
}

// A missing column and a null value both read as empty text, so callers cannot tell them apart.
QString importerText(TDataSet *data, const QString &column)
{
    TField *field = data->FindField(column);
    return field && !field->IsNull() ? field->AsString().trimmed() : QString();
}

} // namespace

// Members are initialised in the order the class declares them, so FAuditServices copies the
// pointer before FImportServices moves it away. Declaring FImportServices first would hand Create
// an empty pointer.
TFormStackImporter::TFormStackImporter(IImportServicesPtr importServices,
                                       fb::Transaction *transaction, TSQLConnection *database)
    : FAuditServices(TFormStackAuditServices::Create(importServices)), FDatabase(database),
      FImportServices(std::move(importServices)), FTransaction(transaction)
{
}

TFormStackImporter::~TFormStackImporter() = default;

// Names are compared trimmed, and two rows without a name also count as duplicates. The scan
// leaves the dataset at its end.
void TFormStackImporter::CheckForDupes(TDataSet *hs)
{
    if (!hs || !hs->Active())
        return;
    QStringList seen;
    for (hs->First(); !hs->Eof(); hs->Next()) {
        const QString element = importerText(hs, QStringLiteral("DATA_ELEMENT_NAME"));
        if (seen.contains(element, Qt::CaseInsensitive))
            throw Exception(SDuplicateHandler + element);
        seen.append(element);
    }
}

// The names are copied out first, so the loop in Execute does not depend on the dataset's cursor
// while handlers are fetched and run.
QStringList TFormStackImporter::handlerOrder(TDataSet *hs) const
{
    struct Row
    {
        qint64 sortOrder;
        qint64 key;
        QString element;
    };
    std::vector<Row> rows;
    if (hs && hs->Active()) {
        for (hs->First(); !hs->Eof(); hs->Next()) {
            TField *sort = hs->FindField(QStringLiteral("SORT_ORDER"));
            TField *key = hs->FindField(QStringLiteral("IMPORT_FIELD_HANDLER_TABLE_ID"));
            // A missing sort order becomes the largest value and a missing key 0. Rows given as
            // (order 20, key 5), (none, key 1), (10, key 9), (10, key 3) therefore run by key as
            // 3, 9, 5, 1.
            rows.push_back(
                {sort && !sort->IsNull() ? sort->AsLargeInt() : std::numeric_limits<qint64>::max(),
                 key && !key->IsNull() ? key->AsLargeInt() : 0,
                 importerText(hs, QStringLiteral("DATA_ELEMENT_NAME"))});
        }
    }
    // Rows without a SORT_ORDER run last, as the handler query orders them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.key < b.key;
    });
    QStringList elements;
    for (const Row &row : rows)
        elements.append(row.element);
    return elements;
}

void TFormStackImporter::Execute(QStringList &errors)
{
    // Actions left from an earlier run are dropped here and in the services, or they would run
    // after this submission's commit.
    FAfterCommit.clear();
    FImportServices->TakeAfterCommitActions();
    bool owned = false;
    try {
        // The submission is one unit: the window's transaction when it holds one, else one of
        // its own. Nothing of it is kept unless every step below succeeds.
        TransactionScope unit(*FDatabase);
        // Applied already (a second click, or another workstation): nothing is applied twice.
        if (!importsql::HasRow(
                *FDatabase, SOpenAnswer,
                {{QStringLiteral("formstack_id"), Variant(FImportServices->GetFormStackId())}}))
            throw Exception(SNothingToImport.arg(FImportServices->GetFormStackId()));
        // A broken configuration stops the import before anyone is asked anything.
        CheckForDupes(FImportServices->GetHandlerSource());
        const TFindIDResult found = DetermineId(FImportServices->GetFormStackId());
        FImportServices->SetTargetId(found.ID);
        for (const QString &element : handlerOrder(FImportServices->GetHandlerSource())) {
            QString msg;
            std::unique_ptr<TBaseFieldHandler> handler = FImportServices->GetFieldHandler(element);
            // An element without an answer is skipped, unless its handler is a parent-child one or
            // declares that it needs no value.
            if (!handler->IsParentChildHandler() && !FImportServices->HasFieldValue(element) &&
                !handler->NoFieldValue())
                continue;
            // A message is only collected and the next handler still runs; it takes an exception
            // to undo the unit.
            handler->ProcessField(msg);
            if (!msg.isEmpty())
                errors.append(msg);
        }
        if (!OnSuccess)
            throw Exception(SNoOnSuccess);
        QString msg;
        if (FAuditServices->WriteAudits(msg)) {
            // Marked inside the unit, before the commit: an applied submission is never left
            // open to be applied a second time.
            FImportServices->MarkUnprocessedFields();
            // Called before the commit, so an exception from it still undoes the import. Actions
            // it registers are picked up by the next step.
            OnSuccess(this);
            FAfterCommit = FImportServices->TakeAfterCommitActions();
            // The scope object ends with the try block, so the answer is carried out in a variable
            // for the check after it.
            owned = unit.ownsTransaction();
            unit.commit();
        } else {
            FImportServices->TakeAfterCommitActions();
        }
    } catch (...) {
        // Nothing of an undone import may reach the outside.
        FAfterCommit.clear();
        FImportServices->TakeAfterCommitActions();
        if (!OnFailure)
            throw Exception(SNoOnFailure);
        // The scope object is already destroyed when this runs. A cancel by the user arrives here
        // too.
        OnFailure(this);
        throw;
    }
    // Outside the try block, because a failing action must not report a committed import as
    // failed.
    if (owned)
        RunAfterCommit(errors);
}

void TFormStackImporter::RunAfterCommit(QStringList &errors)
{
    // The list is emptied before the first action runs, so a second call does not repeat any of
    // them.
    std::vector<std::function<void()>> actions = std::exchange(FAfterCommit, {});
    for (const std::function<void()> &action : actions) {
        try {
            action();
        } catch (const Exception &e) {
            errors.append(e.Message());
        }
    }
}

// An unknown submission starts as a new record; for a match the event decides, and may switch to a
// new record or replace the id.
TFindIDResult TFormStackImporter::DetermineId(int formStackID)
{
    TFindIDResult result = FImportServices->findID(formStackID);
    bool createNew = result.LookupOutcome == unknown;
    bool abortImport = false;
    // A match, even a single one, is applied only with the user's approval.
    if (result.LookupOutcome == known || result.LookupOutcome == ambiguous) {
        if (!OnAmbiguous)
            throw EFormStackHandler(SNoOnAmbiguous);
        OnAmbiguous(this, result.lookupResultDS, createNew, abortImport, result.ID);
    }
    if (abortImport)
        throw EAbort(SImportCancelled);
    bool generated = false;
    if (createNew) {
        if (FImportServices->GetAllowInsert()) {
            result.ID = GenerateId();
            generated = true;
        } else {
            // Only an existing record may be chosen now.
            if (!OnAmbiguous)
                throw EFormStackHandler(SNoOnAmbiguous);
            // Cleared so that an id from the look-up cannot pass for a choice. If the user asks
            // for a new record on a form without inserts, this second question must return an id,
            // or the import is cancelled.
            result.ID = Variant::null();
            OnAmbiguous(this, result.lookupResultDS, createNew, abortImport, result.ID);
            if (abortImport || isEmptyId(result.ID))
                throw EAbort(SImportCancelled);
        }
    }
    if (isEmptyId(result.ID))
        throw EFormStackHandler(SNoId);
    // A key just drawn names no row yet: there is no member to read.
    FImportServices->SetMemberInfo(generated ? TMemberInfo()
                                             : GetMemberInfo(int(result.ID.toInt64())));
    return result;
}

// The event's key wins over the configured statement. A statement that returns no row gives null,
// which DetermineId turns into its "Could not determine ID" error.
Variant TFormStackImporter::GenerateId()
{
    Variant result = Variant::null();
    const QString sql = FImportServices->GetKeyGenSQL();
    if (OnGenKey)
        OnGenKey(FImportServices->GetPrimaryTable(), result);
    if (!isEmptyId(result))
        return result;
    if (sql.trimmed().isEmpty())
        throw Exception(SNoKeyGeneration.arg(FImportServices->GetPrimaryTable()));
    // Every parameter the statement names is answered with null, so the key cannot depend on the
    // submission's answers.
    std::unique_ptr<TClientDataSet> key = importsql::RunConfigurationSelect(
        *FDatabase, SKeyGeneration, sql, [](const QString &) { return Variant::null(); });
    if (key->Fields().Count() > 1)
        throw Exception(SCompoundKey);
    if (key->IsEmpty())
        return Variant::null();
    key->First();
    return key->Fields()[0]->Value();
}

// An id without a member row gives an empty info instead of an error.
TMemberInfo TFormStackImporter::GetMemberInfo(int mtid)
{
    std::unique_ptr<TClientDataSet> m =
        importsql::Select(*FDatabase, SMember, {{QStringLiteral("mtid"), Variant(mtid)}});
    if (m->IsEmpty())
        return TMemberInfo();
    return TMemberInfo(importerText(m.get(), QStringLiteral("LAST_NAME_MIXED")), QString(),
                       importerText(m.get(), QStringLiteral("MEMBER_TYPE_CODE")),
                       importerText(m.get(), QStringLiteral("CARD_NUMBER")),
                       importerText(m.get(), QStringLiteral("NAME_SUFFIX_MIXED")),
                       importerText(m.get(), QStringLiteral("MI")),
                       importerText(m.get(), QStringLiteral("FIRST_NAME_MIXED")));
}
