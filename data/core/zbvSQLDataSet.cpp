/*
 * Implements client datasets that read through a private source query and write changes back in
 * one of two ways. DataEvent and DoBeforeEdit gather what a write needs: the names of modified
 * fields, the key values and the old values. TzbvSQLDataSet writes a row during its post or delete
 * through TSQLUpdater, which builds SQL per table inside frame's transaction, while the batch path
 * collects changes until ApplyChanges hands them to the provider. InitTables has to fill the table
 * list before keys are stored or statements are built.
 */
#include "data/core/zbvSQLDataSet.h"

#include "data/core/SqlParsingService.h"
#include "data/core/zbvConcurrency.h"
#include "data/core/zbvDefaults.h"
#include "platform/core/ScopeGuards.h"
#include "platform/sql/TransactionScope.h"

#include <QUuid>
#include <algorithm>

using namespace sqldataset_messages;

// ---------------------------------------------------------------- connection services

IzbvConnectionServices::~IzbvConnectionServices() = default;

namespace {

// Used while no other services are set: updates go to the connection the rows came from, and the
// check in SetDatabaseName accepts any connection.
class OwnConnectionServices : public IzbvConnectionServices
{
public:
    TDatabase *GetUpdateDataBase(TDatabase *database) override { return database; }
    // No main connection has registered: there is nothing to tell it apart from.
    bool IsZBVDatabase(TDatabase *) override { return true; }
};

OwnConnectionServices g_ownServices;
IzbvConnectionServices *g_services = nullptr;
// Read at each call by the handler that SetUseGenericReconcile installs, so a later change also
// reaches datasets already set up.
TzbvReconcileErrorHandler g_reconcileHandler;

// Types for which DoBeforeEdit stores the word Binary instead of the old text. ftMemo is not among
// them, so memo text is kept.
bool isBinaryType(TFieldType t)
{
    switch (t) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
        return true;
    default:
        return false;
    }
}

bool isEditing(TDataSetState s)
{
    return s == dsEdit || s == dsInsert;
}

/// Writes a value into a field whatever its read-only flag.
void forceValue(TField *field, const Variant &value)
{
    const bool ro = field->ReadOnly();
    const th::ScopeGuard restore([field, ro] { field->SetReadOnly(ro); });
    field->SetReadOnly(false);
    field->SetValue(value);
}

/// A value bound to a statement parameter.
struct Bind
{
    TFieldType type;
    Variant value;
};

std::unique_ptr<TLiteQuery> makeQuery(const QString &databaseName, const QString &sql,
                                      const std::vector<Bind> &binds, bool bcdRounding = true)
{
    auto q = std::make_unique<TLiteQuery>();
    q->SetDatabaseName(databaseName);
    q->SetBCDRounding(bcdRounding);
    q->SQL().SetText(sql);
    for (size_t i = 0; i < binds.size(); ++i) {
        TParam &p = q->ParamByName(QStringLiteral("P%1").arg(i));
        p.SetDataType(binds[i].type);
        p.SetParamType(ptInput);
        p.SetValue(binds[i].value);
    }
    return q;
}

} // namespace

void SetConnectionServices(IzbvConnectionServices *services)
{
    g_services = services;
}

IzbvConnectionServices &ConnectionServices()
{
    return g_services ? *g_services : static_cast<IzbvConnectionServices &>(g_ownServices);
}

void SetDefaultReconcileErrorHandler(TzbvReconcileErrorHandler handler)
{
    g_reconcileHandler = std::move(handler);
}

// ---------------------------------------------------------------- TPrivateSourceQuery

TPrivateSourceQuery::TPrivateSourceQuery(QObject *AOwner) : TLiteQuery(AOwner)
{
    SetReusesFields(true);
    // The light query reacts to its own SQL changes first; the rule below runs once per change
    // from outside, after any rewrite the light query makes of the text.
    SQL().OnChanging = [this](TStringList *) {
        // Only the outermost change records the old text. When the inherited handler rewrites the
        // SQL, the depth goes from 1 to 2 and back to 1, so FOldSQL still holds the text from
        // before the outside change.
        if (m_changeDepth++ == 0)
            FOldSQL = SQL().Text();
    };
    auto inherited = SQL().OnChange;
    SQL().OnChange = [this, inherited](TStringList *lines) {
        if (inherited)
            inherited(lines);
        if (m_changeDepth > 0 && --m_changeDepth == 0)
            Disconnect();
    };
}

TPrivateSourceQuery::~TPrivateSourceQuery()
{
    // The string list belongs to the base part and outlives this one. Its handlers hold this
    // pointer, so they are taken off first.
    SQL().OnChanging = nullptr;
    SQL().OnChange = nullptr;
}

namespace {
QString selectPart(const QString &sql)
{
    // Leaves the part before the first WHERE, in capitals. "select A from T where B=1" and "select
    // A from T where B=2" both give "SELECT A FROM T ", so a new condition alone does not count as
    // a change.
    QString text = sql.toUpper();
    const int where = text.indexOf(QStringLiteral("WHERE"));
    if (where >= 0)
        text.remove(where, 2048);
    return text;
}
} // namespace

// Drops the source query's fields once the text before WHERE has changed, because they describe
// the old columns. An empty old text means there was no earlier statement to drop fields for.
void TPrivateSourceQuery::Disconnect()
{
    if (FOldSQL.isEmpty())
        return;
    if (selectPart(FOldSQL).compare(selectPart(SQL().Text()), Qt::CaseInsensitive) == 0)
        return;
    if (FOwnerzbvClientDataset)
        FOwnerzbvClientDataset->SetCopiedProviderFlags(false);
    if (Active())
        Close();
    // SourceQueryAfterOpen may have made these fields non-dynamic so that they outlive a close;
    // that is undone before they are destroyed.
    for (TField *f : Fields())
        f->SetDynamic(true);
    DestroyFields();
    ForgetKeptFields();
}

// ---------------------------------------------------------------- TBorlandClientDataset

TBorlandClientDataset::TBorlandClientDataset(QObject *AOwner) : TzbvCustomClientDataset(AOwner) {}

void TBorlandClientDataset::SetFieldData(TField *Field, const Variant &Value)
{
    forceValue(Field, Value);
}

void TBorlandClientDataset::InternalRefresh()
{
    if (TDataSource *ms = MasterSource()) {
        TDataSet *master = ms->DataSet();
        if (!master || !master->Active())
            return;
    }
    TzbvCustomClientDataset::InternalRefresh();
}

// Appends the rows of FUnioncds after an open. Fields are paired by position, not by name, up to
// the shorter list: with 3 fields here and 5 in the source, the first three are taken, and of
// those only data fields are written. The dataset itself is refused as source, since the loop
// would add to the rows it walks.
void TBorlandClientDataset::copyUnionRows()
{
    TClientDataSet *source = FUnioncds;
    if (!source || source == this)
        return;
    const bool wasOpen = source->Active();
    if (!wasOpen)
        source->Open();
    const th::ScopeGuard closeSource([source, wasOpen] {
        if (!wasOpen)
            source->Close();
    });
    const th::DisableControlsScope controls(this);
    // TzbvSQLDataSet::DoBeforePost writes nothing to the database while this is set; the rollback
    // resets it also after an exception.
    const th::ValueRollback<bool> inserting(FInternalInserting, true);
    source->First();
    while (!source->Eof()) {
        Append();
        try {
            const int n = std::min(FieldCount(), source->FieldCount());
            for (int i = 0; i < n; ++i)
                if (Fields()[i]->FieldKind() == fkData)
                    forceValue(Fields()[i], source->Fields()[i]->Value());
            Post();
        } catch (const Exception &) {
            // A row this dataset refuses is left out; the others are still copied.
            Cancel();
        }
        source->Next();
    }
    // The copied rows are this dataset's starting rows, never changes to apply.
    if (ChangeCount() > 0)
        MergeChangeLog();
    First();
}

void TBorlandClientDataset::Reset()
{
    Close();
    Open();
}

// The order matters: the sort index exists before the union rows are appended, so they fall into
// place, and the inherited step runs when the rows are complete.
void TBorlandClientDataset::DoAfterOpen()
{
    UpdateSort();
    copyUnionRows();
    TzbvCustomClientDataset::DoAfterOpen();
}

// The local sort index is taken out of use before the inherited step and its definition removed
// after it. Its position is looked up again because that step may have changed the list.
void TBorlandClientDataset::DoBeforeClose()
{
    if (IndexDefs().IndexOf(IndexTwoTierDefault) >= 0) {
        if (IndexName().compare(IndexTwoTierDefault, Qt::CaseInsensitive) == 0)
            SetIndexName(QString());
    }
    TzbvCustomClientDataset::DoBeforeClose();
    const int i = IndexDefs().IndexOf(IndexTwoTierDefault);
    if (i >= 0) {
        TIndexDefs copy;
        for (int k = 0; k < IndexDefs().Count(); ++k)
            if (k != i)
                copy.AddIndexDef() = IndexDefs()[k];
        IndexDefs() = copy;
    }
}

namespace {
void removeIndex(TIndexDefs &defs, const QString &name)
{
    const int i = defs.IndexOf(name);
    if (i < 0)
        return;
    TIndexDefs copy;
    for (int k = 0; k < defs.Count(); ++k)
        if (k != i)
            copy.AddIndexDef() = defs[k];
    defs = copy;
}
} // namespace

// An index in use is not redefined: it is first taken out of use, then removed, then added with
// the current fields and options.
void TBorlandClientDataset::UpdateSort()
{
    if (!Active() || !FLocalSort || FLocalSortFields.isEmpty())
        return;
    const th::DisableControlsScope controls(this);
    if (IndexName().compare(IndexTwoTierDefault, Qt::CaseInsensitive) == 0)
        SetIndexName(QString());
    removeIndex(IndexDefs(), IndexTwoTierDefault);
    IndexDefs().Add(IndexTwoTierDefault, FLocalSortFields, FLocalSortOptions);
    SetIndexName(IndexTwoTierDefault);
}

// Takes the fields up to the first null: Sort(A, B, nullptr) gives "A;B", Sort(A, nullptr, C)
// sorts by A alone.
void TBorlandClientDataset::Sort(TField *Field1, TField *Field2, TField *Field3)
{
    QStringList names;
    if (Field1) {
        names << Field1->FieldName();
        if (Field2) {
            names << Field2->FieldName();
            if (Field3)
                names << Field3->FieldName();
        }
    }
    SetIndexFieldNames(names.join(QLatin1Char(';')));
}

// Finds the first definition that can serve a sort, or null. The wanted fields must lead the index
// and end at a semicolon or at its end: "NAME;CITY" serves "NAME", but "NAMES" does not. The
// pointer refers into IndexDefs, so use it before that list changes.
const TIndexDef *TBorlandClientDataset::zbvGetIndexForFields(const QString &Fields,
                                                             const QString &DescFields)
{
    auto serves = [](const QString &have, const QString &want) {
        return have.compare(want, Qt::CaseInsensitive) == 0 ||
               have.startsWith(want + QLatin1Char(';'), Qt::CaseInsensitive);
    };
    for (int i = 0; i < IndexDefs().Count(); ++i) {
        const TIndexDef &d = IndexDefs()[i];
        // Descending fields are named; the option alone would turn every field around.
        const bool desc = d.Options.testFlag(ixDescending) || !d.DescFields.isEmpty();
        const bool expr = d.Options.testFlag(ixExpression);
        // An ascending request skips descending and expression indexes; a descending one needs a
        // descending index without expression. One that has only the ixDescending option drops out
        // below, because its DescFields is empty.
        if (DescFields.isEmpty() ? (desc || expr) : (!desc || expr))
            continue;
        if (!serves(d.Fields, Fields))
            continue;
        if (!DescFields.isEmpty() && !serves(d.DescFields, DescFields))
            continue;
        return &d;
    }
    return nullptr;
}

// Sorts by one or two fields. NAME descending with CITY ascending gives the index name
// "NAME_CITY", the target "NAME;CITY" and desc "NAME". An unknown or blob first field leaves the
// order unchanged, while such a second field is just left out of the sort.
void TBorlandClientDataset::zbvSQLSort(const QString &FieldName1, bool Descending1,
                                       const QString &FieldName2, bool Descending2)
{
    TField *f1 = FindField(FieldName1);
    if (!f1 || f1->IsBlob())
        return;
    QString target = FieldName1;
    QString desc = Descending1 ? FieldName1 : QString();
    QString name = FieldName1;
    TField *f2 = FieldName2.isEmpty() ? nullptr : FindField(FieldName2);
    if (f2 && !f2->IsBlob()) {
        name += QLatin1Char('_') + FieldName2;
        target += QLatin1Char(';') + FieldName2;
        if (Descending2)
            desc = desc.isEmpty() ? FieldName2 : desc + QLatin1Char(';') + FieldName2;
    }
    name = name.left(31);
    // The master link fields lead the index, so the rows of one master stay together and the
    // chosen order applies among them.
    if (!MasterFields().isEmpty())
        target = MasterFields() + QLatin1Char(';') + target;
    if (!desc.isEmpty()) {
        if (const TIndexDef *d = zbvGetIndexForFields(target, desc)) {
            SetIndexName(d->Name);
            return;
        }
        const th::DisableControlsScope controls(this);
        // The name does not show directions: NAME descending gives "NAME_CITY" whichever way CITY
        // runs. An older index of that name is therefore taken out of use and removed first.
        if (IndexName().compare(name, Qt::CaseInsensitive) == 0)
            SetIndexName(QString());
        removeIndex(IndexDefs(), name);
        TIndexDef &d = IndexDefs().Add(name, target, TIndexOptions(ixCaseInsensitive));
        d.DescFields = desc;
        d.CaseInsFields = target;
        SetIndexName(name);
        return;
    }
    if (IndexFieldNames().compare(target, Qt::CaseInsensitive) != 0) {
        if (const TIndexDef *d = zbvGetIndexForFields(target, QString()))
            SetIndexName(d->Name);
        else
            SetIndexFieldNames(target);
    }
}

// ---------------------------------------------------------------- TzbvCustomSQLDataset

TzbvCustomSQLDataset::TzbvCustomSQLDataset(QObject *AOwner)
    : TBorlandClientDataset(AOwner), FTables(this)
{
    FSourceQuery = new TPrivateSourceQuery(this);
    FSourceQuery->SetOwnerzbvClientDataset(this);
    FSourceQuery->SetRequestLive(false);
    FSourceQuery->SetUnidirectional(true);
    // Key flags on the fields come from the tables' primary keys.
    FSourceQuery->SetGetMetadata(true);
    FSourceQuery->AfterOpen = [this](TDataSet *) { SourceQueryAfterOpen(); };
    FDatasetProvider = new TNoBDEProvider(this);
    FDatasetProvider->SetOptions(FDatasetProvider->Options() | poRetainServerOrder);
    // Builds a component name of its own for each dataset. A UUID in braces has 38 characters; the
    // 30 after the brace contain four hyphens, so 26 hex digits remain, and "FP" makes it 28
    // characters starting with a letter.
    const QString guid = QUuid::createUuid().toString().mid(1, 30).remove(QLatin1Char('-'));
    FDatasetProvider->SetName(QStringLiteral("FP") + guid);
    FDatasetProvider->SetDataSet(FSourceQuery);
    SetProviderName(FDatasetProvider->objectName());
    SetProvider(FDatasetProvider);
    // Collects each row's error so that ApplyChanges can raise the first one afterwards. The
    // lambda holds this pointer, which is why the destructor takes it off.
    FDatasetProvider->OnUpdateError = [this](TObject *, TCustomClientDataSet *delta,
                                             EUpdateError &e, TUpdateKind, TResolverResponse &) {
        TzbvUpdateError err;
        err.Message = e.Message();
        err.ErrorCode = e.ErrorCode();
        if (delta) {
            // RecNo counts from 1, RecordIndex from 0. Where the change left a field unassigned,
            // its old value is recorded instead.
            err.RecordIndex = delta->RecNo() - 1;
            for (int i = 0; i < delta->FieldCount(); ++i) {
                TField *f = delta->Fields()[i];
                Variant v = f->NewValue();
                err.Values.push_back(v.isUnassigned() ? f->OldValue() : v);
            }
        }
        FUpdateErrors.push_back(err);
    };
}

TzbvCustomSQLDataset::~TzbvCustomSQLDataset()
{
    try {
        Close();
    } catch (...) {
        // Going away either way.
    }
    FDatasetProvider->OnUpdateError = nullptr;
}

// Throws when a session database with this component name is not accepted by the connection
// services. A name that matches none passes, and a refused name leaves the old one in place.
void TzbvCustomSQLDataset::SetDatabaseName(const QString &name)
{
    if (!name.isEmpty()) {
        // Connections are named by component name here, as the form definitions name them.
        for (int i = 0; i < Session.DatabaseCount(); ++i) {
            TDatabase *db = Session.GetDatabase(i);
            if (db->objectName().compare(name, Qt::CaseInsensitive) == 0 &&
                !ConnectionServices().IsZBVDatabase(db))
                throw Exception(SDatabaseFor + objectName() + SMustBeZBVDatabase);
        }
    }
    FSourceQuery->SetDatabaseName(name);
}

void TzbvCustomSQLDataset::SourceQueryAfterOpen()
{
    // Once per SQL: with fields set up by the program, the source query keeps its fields and
    // takes their provider flags, so what the provider writes follows the program's fields.
    if (FCopiedProviderFlags)
        return;
    // The source query opens before this dataset binds its fields: look at the fields themselves.
    const bool persistent = std::any_of(Fields().begin(), Fields().end(), [](TField *f) {
        return f->FieldKind() == fkData && !f->IsDynamic();
    });
    if (!persistent)
        return;
    // Flags are cleared first, so a column without a matching data field here ends up with none.
    // Being non-dynamic, the fields outlive a close together with the flags copied below.
    for (TField *f : FSourceQuery->Fields()) {
        f->SetDynamic(false);
        f->SetProviderFlags(TProviderFlags());
    }
    for (TField *f : Fields())
        if (f->FieldKind() == fkData)
            if (TField *target = FSourceQuery->FindField(f->FieldName()))
                target->SetProviderFlags(f->ProviderFlags());
    FCopiedProviderFlags = true;
}

// Keeps the first SQL and the first parameters it meets and leaves them alone on later calls, so
// the originals survive when the program changes the statement.
void TzbvCustomSQLDataset::keepOriginals()
{
    if (FOriginalSQL.Count() == 0)
        FOriginalSQL.SetText(SQL().Text());
    if (FOriginalQueryParams.Count() == 0 && QueryParams().Count() > 0)
        FOriginalQueryParams = QueryParams();
}

void TzbvCustomSQLDataset::Loaded()
{
    TBorlandClientDataset::Loaded();
    keepOriginals();
    if (ComponentState().testFlag(csDesigning))
        for (int i = 0; i < FTables.Count(); ++i)
            if (FTables[i]->RandomIntegerKey() && FTables[i]->GeneratorType() == gtNoGenerator)
                FTables[i]->SetGeneratorType(gtRandomGenerator);
}

TDatabase *TzbvCustomSQLDataset::Database()
{
    if (DatabaseName().isEmpty())
        throw EDatabaseError(SMustSetDatabaseName + objectName());
    TDatabase *db = Session.FindDatabase(DatabaseName());
    if (!db)
        throw EDatabaseError(QStringLiteral("Database: ") + DatabaseName() +
                             QStringLiteral(" not Found"));
    return db;
}

// Derives the tables from the SQL only while the list is empty, so tables entered beforehand are
// kept. Methods that walk FTables can call it freely, as a filled list returns at once.
void TzbvCustomSQLDataset::InitTables()
{
    if (FTables.Count() > 0 || SQL().Count() == 0)
        return;
    TSqlParsingService parser;
    TStringList tables;
    parser.FillTableList(SQL().Text(), tables, false);
    for (int i = 0; i < tables.Count(); ++i)
        FTables.Add(tables[i].trimmed());
}

// The item's own type comes first, RandomIntegerKey replaces it with a negative or random
// generator depending on FUseGeneratorKey, and GetActualGeneratorType has the last word when
// FUseZBVDefaults is set.
TzbvGeneratorType TzbvCustomSQLDataset::GetGeneratorType(int Index)
{
    if (Index < 0 || Index >= FTables.Count())
        throw Exception(SProgrammerErrorGenerator);
    TTableListItem *item = FTables[Index];
    TzbvGeneratorType t = item->GeneratorType();
    if (item->RandomIntegerKey())
        t = FUseGeneratorKey ? gtNegativeGenerator : gtRandomGenerator;
    if (FUseZBVDefaults)
        t = GetActualGeneratorType(t);
    return t;
}

void TzbvCustomSQLDataset::DoBeforeOpen()
{
    InitTables();
    // A positive packet size is kept. Otherwise a dataset without a master gets -1, the client
    // dataset's value for all rows, and a detail gets 0, its value for fetching no rows up front.
    if (PacketRecords() <= 0)
        SetPacketRecords(MasterSource() ? 0 : -1);
    FSourceQuery->Database();
    TBorlandClientDataset::DoBeforeOpen();
}

void TzbvCustomSQLDataset::DoAfterOpen()
{
    FRecCountCheck = false;
    keepOriginals();
    TBorlandClientDataset::DoAfterOpen();
}

// Keeps FFieldModifiedList, from which the updater learns which fields to write. A value set
// during the new-record step is marked NEWRECORD and raises no event; a later one is marked
// MODIFIED and calls OnFieldModified. The updater looks up only the name, so both are written.
// Search values in dsSetKey are not changes.
void TzbvCustomSQLDataset::DataEvent(TDataEvent event, const void *info)
{
    if (event == deFieldChange && State() != dsSetKey && info) {
        auto *field = static_cast<const TField *>(info);
        if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) {
            if (FInDoNewRecord) {
                FFieldModifiedList.SetValues(field->FieldName(), QStringLiteral("NEWRECORD"));
            } else {
                FFieldModifiedList.SetValues(field->FieldName(), QStringLiteral("MODIFIED"));
                if (OnFieldModified)
                    OnFieldModified(this, field->FieldName());
            }
        }
    }
    TBorlandClientDataset::DataEvent(event, info);
}

void TzbvCustomSQLDataset::DoBeforeInsert()
{
    FFieldModifiedList.Clear();
    // A master still being inserted is posted first, so that its row exists before the detail
    // refers to it. A master in edit is left alone.
    if (TDataSource *ms = MasterSource())
        if (TDataSet *m = ms->DataSet(); m && m->State() == dsInsert)
            m->Post();
    TBorlandClientDataset::DoBeforeInsert();
}

void TzbvCustomSQLDataset::DoOnNewRecord()
{
    // The master link fills its key fields without a field change; they belong to the new row
    // all the same, or the row is written without its master's key.
    for (TField *field : MasterLinkedFields())
        if (!field->IsNull())
            FFieldModifiedList.SetValues(field->FieldName(), QStringLiteral("NEWRECORD"));
    const th::ValueRollback<bool> inNewRecord(FInDoNewRecord, true);
    TBorlandClientDataset::DoOnNewRecord();
}

// Generates a key for each table that takes inserts and has a generator. The value is set through
// the field, so DataEvent lists it as changed and PostInsert writes it.
void TzbvCustomSQLDataset::DoAfterInsert()
{
    InitTables();
    for (int i = 0; i < FTables.Count(); ++i) {
        TTableListItem *item = FTables[i];
        if (item->IgnoreTable() || item->InsertRules() == irNever)
            continue;
        const TzbvGeneratorType t = GetGeneratorType(i);
        if (t == gtNoGenerator)
            continue;
        TField *keyField = nullptr;
        // Prefers a field flagged pfInKey whose origin names the table. The primary key lookup
        // below accepts only a single column, because one integer cannot fill several.
        for (TField *f : Fields())
            if (f->ProviderFlags().testFlag(pfInKey) &&
                f->Origin().toUpper().contains(item->TableName().toUpper())) {
                keyField = f;
                break;
            }
        if (!keyField) {
            TTableInfoObject *info =
                TableIndexManager.GetTableInfo(item->TableName(), DatabaseName());
            if (info->PrimaryKeyFieldNames.Count() == 1)
                keyField = FindField(info->PrimaryKeyFieldNames[0]);
        }
        if (!keyField)
            continue;
        const int key =
            t == gtRandomGenerator
                ? GenerateRandomKey(DatabaseName(), item->TableName(), keyField->FieldName())
                : GenerateKey(DatabaseName(), item->TableName(), keyField->FieldName(),
                              t == gtPositiveGenerator);
        keyField->SetAsInteger(key);
    }
    TBorlandClientDataset::DoAfterInsert();
}

// Remembers the keys as they are before the edit, so keyCondition finds the row even after the
// user changes a key field. Each field is stored once under its name in capitals. A null key is
// not stored, and keyCondition turns the missing entry into IS NULL.
void TzbvCustomSQLDataset::StoreCurrentKeys()
{
    fOriginalKeyValues.Clear();
    OriginalKeyVariants.clear();
    auto store = [this](TField *f) {
        if (!f || OriginalKeyVariants.count(f->FieldName().toUpper()))
            return;
        const Variant &v = f->Value();
        if (v.isNull())
            return;
        OriginalKeyVariants[f->FieldName().toUpper()] = v;
        if (f->DataType() == ftDateTime || f->DataType() == ftTimeStamp)
            fOriginalKeyValues.Add(f->FieldName() + QLatin1Char('=') +
                                   MakeInterbaseDateTimeString(f->AsDateTime()));
        else
            fOriginalKeyValues.Add(f->FieldName() + QLatin1Char('=') + f->AsString());
    };
    for (int i = 0; i < FTables.Count(); ++i) {
        TTableListItem *item = FTables[i];
        if (item->IgnoreTable())
            continue;
        bool any = false;
        for (TField *f : Fields())
            if (f->ProviderFlags().testFlag(pfInKey)) {
                store(f);
                any = true;
            }
        if (!any) {
            TTableInfoObject *info =
                TableIndexManager.GetTableInfo(item->TableName(), DatabaseName());
            for (int k = 0; k < info->PrimaryKeyFieldNames.Count(); ++k)
                store(FindField(info->PrimaryKeyFieldNames[k]));
        }
    }
}

// Takes the snapshot PostEdit compares with. InitTables runs before StoreCurrentKeys, which walks
// the table list, and the modified list then starts empty for this edit.
void TzbvCustomSQLDataset::DoBeforeEdit()
{
    TBorlandClientDataset::DoBeforeEdit();
    InitTables();
    StoreCurrentKeys();
    FFieldModifiedList.Clear();
    if (fSaveOldFieldValues) {
        FOldFieldValues.Clear();
        FOldTextsPending.clear();
        FOldRecordValues.clear();
        // The data fields' values are kept and their texts made when asked for (a post asks
        // for the fields it changed); a field that reads no record value is texted now.
        const Variant *values = ActiveValues();
        // Must reach the highest index a data field uses: indexes 0, 1 and 4 give a count of 5.
        int valueCount = 0;
        for (TField *f : Fields())
            if (f->FieldKind() == fkData)
                valueCount = std::max(valueCount, f->ValueIndex() + 1);
        if (values)
            FOldRecordValues.assign(values, values + valueCount);
        for (TField *f : Fields()) {
            // FOldFieldValues and FOldTextsPending get one entry per field at the same index. A
            // kept field has an empty text and its pointer waiting; a null pointer means the text
            // in the list is final.
            const bool kept = values && f->FieldKind() == fkData && f->ValueIndex() >= 0;
            if (isBinaryType(f->DataType()))
                FOldFieldValues.Add(QStringLiteral("Binary"));
            else
                FOldFieldValues.Add(kept ? QString() : f->AsString());
            FOldTextsPending.push_back(kept && !isBinaryType(f->DataType()) ? f : nullptr);
        }
    }
}

QString TzbvCustomSQLDataset::oldFieldTextOf(TField *field)
{
    // The field reads the record as it was when the edit began.
    QString text;
    WithValues(FOldRecordValues.data(), [&] { text = field->AsString(); });
    return text;
}

// Makes the waiting texts and then releases the kept values. A field that has left the dataset is
// recognised by its pointer and skipped.
void TzbvCustomSQLDataset::makeOldFieldTexts()
{
    for (size_t i = 0; i < FOldTextsPending.size(); ++i) {
        TField *field = FOldTextsPending[i];
        if (!field)
            continue;
        if (int(i) < FOldFieldValues.Count() && Fields().IndexOf(field) >= 0)
            FOldFieldValues.SetStrings(int(i), oldFieldTextOf(field));
        FOldTextsPending[i] = nullptr;
    }
    FOldTextsPending.clear();
    FOldRecordValues.clear();
}

TStringList &TzbvCustomSQLDataset::OldFieldValues()
{
    if (!FOldTextsPending.empty())
        makeOldFieldTexts();
    return FOldFieldValues;
}

// Makes one old text and leaves the others waiting. Without an entry the fallback comes back;
// fieldPass passes the server's text, so a field with no saved value compares as unchanged.
QString TzbvCustomSQLDataset::OldFieldText(int index, const QString &fallback)
{
    if (index < 0 || index >= FOldFieldValues.Count())
        return fallback;
    if (size_t(index) < FOldTextsPending.size()) {
        if (TField *field = FOldTextsPending[size_t(index)]; field && Fields().IndexOf(field) >= 0)
            return oldFieldTextOf(field);
    }
    return FOldFieldValues[index];
}

void TzbvCustomSQLDataset::DoBeforeClose()
{
    // The kept values are read through the fields, which may go with the close.
    if (!FOldTextsPending.empty())
        makeOldFieldTexts();
    TBorlandClientDataset::DoBeforeClose();
}

// ---------------------------------------------------------------- counting and moving

int TzbvCustomSQLDataset::walkCount()
{
    // Counts by moving to the last row and reading its number, then returns to the old position. A
    // count found since the last open is reused unless a filter is on.
    if (Filtered())
        return RecordCount();
    if (Bof() && Eof())
        return 0;
    if (FRecCountCheck)
        return FRecCount;
    const int here = std::max(RecNo(), 1);
    const th::DisableControlsScope controls(this);
    // This move reaches InternalLast. GetSQLRecordCount has set FInRecCount, so no question is
    // asked there and no second count starts.
    Last();
    FRecCount = RecNo();
    FRecCountCheck = true;
    if (here == 1) {
        First();
        Prior();
    } else {
        SetRecNo(here);
    }
    return FRecCount;
}

int TzbvCustomSQLDataset::GetSQLRecordCount()
{
    if (FInRecCount)
        return 0;
    const th::ValueRollback<bool> inCount(FInRecCount, true);
    // The rows are walked for a packet size of 0, the legacy setting, a filter or an engine
    // version up to 200. Otherwise the server counts through SCountQuery with the SQL and its
    // parameters put in.
    if (PacketRecords() == 0 || FLegacyRecordCount || Filtered())
        return walkCount();
    if (FRecCountCheck)
        return FRecCount;
    if (Database()->GetFBVersion() <= 200)
        return walkCount();
    try {
        TLiteQuery q;
        q.SetDatabaseName(FSourceQuery->DatabaseName());
        q.SQL().SetText(nobde_sql::SCountQuery.arg(SQL().Text()));
        for (int i = 0; i < FSourceQuery->Params().Count(); ++i) {
            const TParam &src = FSourceQuery->Params()[i];
            TParam &dst = q.ParamByName(src.Name());
            dst.SetDataType(src.DataType());
            dst.SetValue(src.Value());
        }
        q.Open();
        FRecCount = q.Fields()[0]->AsInteger();
        q.Close();
        FRecCountCheck = true;
        return FRecCount;
    } catch (const Exception &) {
        // The engine could not count this statement: count the rows instead.
        return walkCount();
    }
}

// Going to the end fetches the remaining rows, so the user is asked when more than 500 are
// counted: 500 goes ahead, 501 asks. A refusal does not move; it keeps a bookmark and leaves the
// return to DoAfterScroll.
void TzbvCustomSQLDataset::InternalLast()
{
    if (IgnoreScrollCheck || !HasMoreRows()) {
        TBorlandClientDataset::InternalLast();
        return;
    }
    const bool inCount = FInRecCount;
    const int count = inCount ? 0 : GetSQLRecordCount();
    bool goAhead = true;
    if (count > 500) {
        QString text = zbvcds_messages::SSlowMove;
        text.replace(QStringLiteral("%s"), QString::number(count));
        goAhead = DefMessageDlg(zbvcds_messages::SSlowMoveCaption, text, mtWarning, 0, mrNo,
                                mbYesNo) == mrYes;
    }
    if (goAhead) {
        TBorlandClientDataset::InternalLast();
        return;
    }
    FLastPos = GetBookmark();
    FCancelLastFlag = true;
}

void TzbvCustomSQLDataset::DoAfterScroll()
{
    TBorlandClientDataset::DoAfterScroll();
    if (!FCancelLastFlag)
        return;
    // Reset before any move, because Prior and GotoBookmark scroll as well and would come back
    // here with the flag still set.
    FCancelLastFlag = false;
    const TBookmark back = FLastPos;
    FLastPos.clear();
    const th::DisableControlsScope controls(this);
    Prior();
    if (!back.isEmpty() && BookmarkValid(back))
        GotoBookmark(back);
}

// ---------------------------------------------------------------- re-reading and origins

void TzbvCustomSQLDataset::ReSyncTableValues(const QString &TableName,
                                             const TVariantArray &KeyValues)
{
    // Re-reads one row of a table by primary key. KeyValues must follow the order of the key
    // columns; a missing value is bound as null, and since = does not match null, no row is found
    // then.
    TTableInfoObject *info = TableIndexManager.GetTableInfo(TableName, DatabaseName());
    if (info->PrimaryKeyFieldNames.Count() == 0)
        throw Exception(STableMustHaveUniqueIndex.arg(TableName));
    QStringList conditions;
    std::vector<Bind> binds;
    for (int k = 0; k < info->PrimaryKeyFieldNames.Count(); ++k) {
        const QString column = info->PrimaryKeyFieldNames[k];
        TField *f = FindField(column);
        if (!f)
            throw Exception(SFieldMustBeInSelect.arg(column));
        conditions << column + QStringLiteral("=:P%1").arg(k);
        binds.push_back(
            {f->DataType(), size_t(k) < KeyValues.size() ? KeyValues[size_t(k)] : Variant::null()});
    }
    auto q = makeQuery(FSourceQuery->DatabaseName(),
                       QStringLiteral("Select * from ") + TableName + QStringLiteral(" where ") +
                           conditions.join(QStringLiteral(" And ")),
                       binds, FSourceQuery->BCDRounding());
    q->Open();
    const bool none = q->Eof();
    for (TField *col : q->Fields()) {
        TField *f = FindField(col->FieldName());
        if (!f)
            continue;
        // With no row on the server, the fields named like its columns are emptied. Otherwise only
        // differing fields are written.
        if (none) {
            if (!f->IsNull())
                forceValue(f, Variant::null());
        } else if (!TestFieldsEqual(f, col)) {
            forceValue(f, col->Value());
        }
    }
    q->Close();
}

// Tries the tables in list order for each field without an origin. For CUSTOMER and CITY with
// fields NAME and NAME_1, CUSTOMER takes NAME; NAME_1 finds CUSTOMER.NAME already given and gets
// CITY.NAME in the next round.
void TzbvCustomSQLDataset::CompleteFieldOrigins()
{
    bool missing = false;
    for (TField *f : Fields())
        missing = missing || f->Origin().isEmpty();
    if (!missing)
        return;
    InitTables();
    QStringList given;
    for (TField *f : Fields())
        if (!f->Origin().isEmpty())
            given << f->Origin().toUpper();
    for (int i = 0; i < FTables.Count(); ++i) {
        const QString table = FTables[i]->TableName();
        const QStringList columns =
            TableIndexManager.GetTableInfo(table, DatabaseName())->ColumnNames;
        for (TField *f : Fields()) {
            if (!f->Origin().isEmpty())
                continue;
            const QString name = f->FieldName().toUpper();
            if (columns.contains(name)) {
                f->SetOrigin(table + QLatin1Char('.') + f->FieldName());
                given << f->Origin().toUpper();
                continue;
            }
            const QChar last = name.isEmpty() ? QChar() : name.back();
            // A repeated column name is expected to end in two extra characters: NAME_1 gives
            // NAME. Shorter names are left out, as nothing would remain of them.
            if (last >= QLatin1Char('1') && last <= QLatin1Char('9') && name.size() > 2) {
                const QString base = name.left(name.size() - 2);
                const QString origin = (table + QLatin1Char('.') + base).toUpper();
                if (columns.contains(base) && !given.contains(origin)) {
                    f->SetOrigin(table + QLatin1Char('.') + base);
                    given << origin;
                }
            }
        }
    }
    for (TField *f : Fields())
        if (f->Origin().isEmpty())
            f->SetOrigin(QStringLiteral("NONE"));
}

void TzbvCustomSQLDataset::RunSQL(const QString &inSQL)
{
    const std::unique_ptr<TLiteQuery> q(new TLiteQuery(this));
    q->SetDatabaseName(DatabaseName());
    q->SQL().SetText(inSQL);
    q->ExecSQL();
}

// ---------------------------------------------------------------- apply

int TzbvCustomSQLDataset::ApplyChanges(int MaxErrors, bool Reopen)
{
    // Returns 0 when closed or when nothing has changed. A row still in edit is posted first, or
    // its change would be missing from the log.
    if (!Active())
        return 0;
    if (isEditing(State()))
        Post();
    if (ChangeCount() == 0)
        return 0;
    const QString name = FSourceQuery->DatabaseName();
    if (name.isEmpty())
        throw EDatabaseError(SNoDataBaseFor + FSourceQuery->objectName());
    TDatabase *db = Session.FindDatabase(name);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database ") + name + QStringLiteral(" Not Found: ") +
                             objectName());
    FUpdateErrors.clear();
    // The query may move to another connection below, so a prepared statement is given up first
    // and its state remembered.
    const bool wasPrepared = FSourceQuery->Prepared();
    if (wasPrepared)
        FSourceQuery->Unprepare();
    TDatabase *update = ConnectionServices().GetUpdateDataBase(db);
    if (update != db)
        FSourceQuery->SetDatabaseName(update->DatabaseName());
    // Outside a caller's transaction the provider applies in one transaction of its own and
    // rolls it back, keeping the whole change log, when the errors exceed MaxErrors; inside one,
    // the caller commits or rolls back.
    int errors = 0;
    {
        // Runs whether ApplyUpdates returns or throws, so the query does not stay on the update
        // connection.
        const th::ScopeGuard restore([&] {
            FSourceQuery->SetDatabaseName(name);
            if (Reopen && wasPrepared)
                FSourceQuery->Prepare();
        });
        errors = ApplyUpdates(MaxErrors);
    }
    // The first collected error is raised even when the number of errors stayed within MaxErrors;
    // FUpdateErrors keeps them all.
    if (!FUpdateErrors.empty())
        throw EzbvDBEngineError(FUpdateErrors.front().Message, FUpdateErrors.front().ErrorCode);
    return errors;
}

// ---------------------------------------------------------------- TSQLUpdater

struct TSQLUpdater::TableWork
{
    TTableListItem *item = nullptr;
    QString table;
    QStringList keys;
    /// The row as it stands on the server, read forward only: nothing scrolls back over it.
    TLiteQuery *server = nullptr;
    /// Columns to write with the fields that give their values.
    std::vector<std::pair<QString, TField *>> assigns;
};

// Has to run before frame, statement or execute, which rely on FUpdateDataBase. It is resolved
// again for each post.
TDatabase *TSQLUpdater::updateDatabase(TzbvSQLDataSet *ds)
{
    TDatabase *db = Session.FindDatabase(ds->SourceQuery()->DatabaseName());
    if (!db)
        throw Exception(QStringLiteral("Database for ") + ds->objectName() +
                        QStringLiteral(" must be assigned"));
    FUpdateDataBase = ConnectionServices().GetUpdateDataBase(db);
    return FUpdateDataBase;
}

TLiteQuery &TSQLUpdater::statement(const QString &sql)
{
    // The texts differ by the columns a post writes; a dataset whose posts keep changing them
    // starts its list afresh rather than holding a statement for every mix.
    constexpr size_t keptQueries = 16;
    // The connection name is part of the key, so the same text on another connection gets its own
    // query.
    const QString dbName = FUpdateDataBase->DatabaseName();
    auto key = std::make_pair(dbName, sql);
    auto it = FQueries.find(key);
    if (it == FQueries.end()) {
        if (FQueries.size() >= keptQueries)
            FQueries.clear();
        auto q = std::make_unique<TLiteQuery>();
        q->SetDatabaseName(dbName);
        q->SQL().SetText(sql);
        it = FQueries.emplace(std::move(key), std::move(q)).first;
    }
    TLiteQuery &q = *it->second;
    // A post that failed half-way may have left it open.
    if (q.Active())
        q.Close();
    return q;
}

TLiteQuery &TSQLUpdater::openRow(const QString &sql, const TParams &params, bool bcdRounding)
{
    // Makes two attempts at most. Fields kept from an earlier post may no longer fit the table;
    // the query is then erased and statement makes a new one. That one has no fields yet, so kept
    // is false and neither retry applies again.
    for (int attempt = 0;; ++attempt) {
        TLiteQuery &q = statement(sql);
        q.SetBCDRounding(bcdRounding);
        for (int p = 0; p < params.Count(); ++p) {
            TParam &dst = q.ParamByName(params[p].Name());
            dst.SetDataType(params[p].DataType());
            dst.SetValue(params[p].Value());
        }
        const bool kept = q.FieldCount() > 0;
        try {
            q.Open();
        } catch (const EDatabaseError &) {
            // A column of the kept fields is gone or changed its type (the table was altered):
            // once more with fields made from the statement as it is now.
            if (!kept || attempt > 0)
                throw;
            FQueries.erase(std::make_pair(FUpdateDataBase->DatabaseName(), sql));
            continue;
        }
        if (kept && q.FieldDefs().Count() != q.FieldCount()) {
            // The table gained a column the kept fields do not have.
            q.Close();
            FQueries.erase(std::make_pair(FUpdateDataBase->DatabaseName(), sql));
            continue;
        }
        // Fields that are no longer dynamic outlive the close; the query owns them.
        for (TField *f : q.Fields())
            f->SetDynamic(false);
        return q;
    }
}

int TSQLUpdater::execute(const QString &sql, const TParams &params)
{
    TLiteQuery &q = statement(sql);
    for (int i = 0; i < params.Count(); ++i) {
        TParam &p = q.ParamByName(params[i].Name());
        p.SetDataType(params[i].DataType());
        p.SetParamType(ptInput);
        p.SetValue(params[i].Value());
    }
    // Noted before it runs, so after a failure the list ends with the statement that failed.
    FStatements << sql;
    return q.ExecSQL();
}

// Must be called from a catch block, as it rethrows the current exception to sort it by type. The
// error is converted to EDBEngineError and offered to the dataset's event for this mode. Without a
// handler the action stays daFail and the error is thrown; daAbort replaces it with EAbort.
void TSQLUpdater::HandleDataException(TzbvSQLDataSet *ds, TzbvSQLTransactionMode mode)
{
    TDataSetErrorEvent &event = mode == tmInsert ? ds->OnPostError
                                : mode == tmEdit ? ds->OnEditError
                                                 : ds->OnDeleteError;
    std::optional<EDBEngineError> error;
    try {
        throw;
    } catch (const EAbort &) {
        // A refusal (the conflict question's Cancel) stays silent.
        throw;
    } catch (const TDBXError &e) {
        error.emplace(e.Message(), e.ErrorCode(), e.EngineError());
    } catch (const EDBEngineError &e) {
        error.emplace(e);
    } catch (const Exception &e) {
        error.emplace(e.Message(), 0);
    }
    TDataAction action = daFail;
    if (event)
        event(ds, *error, action);
    if (action == daAbort)
        throw EAbort();
    if (action == daFail)
        throw *error;
}

// Runs the work of one post or delete in a transaction. inTransaction tells the events that the
// transaction was already open, so its end lies with the caller. BeforeTransCommitted is reached
// only when the work did not throw.
void TSQLUpdater::frame(TzbvSQLDataSet *ds, TzbvSQLTransactionMode mode,
                        const std::function<void()> &work)
{
    try {
        TransactionScope transaction(*FUpdateDataBase);
        const bool inTransaction = !transaction.ownsTransaction();
        if (ds->AfterTransStarted)
            ds->AfterTransStarted(ds, mode, inTransaction);
        work();
        if (ds->BeforeTransCommitted)
            ds->BeforeTransCommitted(ds, mode, inTransaction);
        transaction.commit();
    } catch (...) {
        // The scope has rolled back its own transaction by now.
        HandleDataException(ds, mode);
    }
}

namespace {

/// "K0", "V1", ...: the name of a statement's parameter, made for every value a post writes.
QString parameterName(char16_t prefix, qsizetype number)
{
    return QChar(prefix) + QString::number(number);
}

/// Whether `name` is a name of the name=value list `list`, as IndexOfName finds it, without
/// copying the names: a post asks it for every field.
bool hasName(const TStringList &list, const QString &name)
{
    const QChar separator = list.NameValueSeparator();
    for (int i = 0; i < list.Count(); ++i) {
        const QStringView item(list[i]);
        const qsizetype at = item.indexOf(separator);
        if (at < 0)
            continue;
        const QStringView itemName = item.left(at);
        if (itemName.compare(name, Qt::CaseInsensitive) == 0 &&
            (!list.CaseSensitive() || itemName.compare(name, Qt::CaseSensitive) == 0))
            return true;
    }
    return false;
}

/// The table and column a field writes to; false when it writes nowhere.
bool fieldTarget(TzbvSQLDataSet *ds, TField *f, QString &table, QString &column)
{
    // With a single table a missing origin falls back to the field name. With several tables the
    // origin decides, as CITY.NAME gives table CITY and column NAME, so a field without one
    // throws.
    if (f->Origin().compare(QStringLiteral("NONE"), Qt::CaseInsensitive) == 0)
        return false;
    if (ds->TableList().Count() == 1) {
        table = ds->TableList()[0]->TableName();
        column = f->Origin().isEmpty() ? f->FieldName() : GetFieldNameFromOrigin(f->Origin());
        return true;
    }
    if (f->Origin().isEmpty())
        throw Exception(SNoOrigin + f->FieldName() + QStringLiteral(" in ") + ds->objectName() +
                        QStringLiteral("\r") + SOriginsMustBeIncluded);
    table = GetTableNameFromOrigin(f->Origin());
    column = GetFieldNameFromOrigin(f->Origin());
    return true;
}

/// " where K1 = :K0 And K2 IS NULL" with the remembered key values bound.
QString keyCondition(TzbvSQLDataSet *ds, const QStringList &keys, TParams &params)
{
    // Uses the values StoreCurrentKeys kept, so a changed key field still leads to the old row. A
    // key missing from the map was null and takes no parameter; the others keep their position as
    // number, so K1 can occur without K0.
    QStringList parts;
    for (int k = 0; k < keys.size(); ++k) {
        const QString key = keys[k].toUpper();
        auto it = ds->OriginalKeyVariants.find(key);
        if (it == ds->OriginalKeyVariants.end()) {
            parts << keys[k] + QStringLiteral(" IS NULL");
            continue;
        }
        const QString name = parameterName(u'K', k);
        parts << keys[k] + QStringLiteral("= :") + name;
        TField *f = ds->FindField(keys[k]);
        TParam &p = params.CreateParam(f ? f->DataType() : ftUnknown, name, ptInput);
        p.SetValue(it->second);
    }
    return parts.join(QStringLiteral(" And "));
}

/// " where K1 = :K0 ..." with the key fields' current values.
QString currentKeyCondition(TzbvSQLDataSet *ds, const QString &table, const QStringList &keys,
                            TParams &params)
{
    if (keys.isEmpty())
        throw Exception(SNoPrimaryKey + table);
    QStringList parts;
    for (int k = 0; k < keys.size(); ++k) {
        // Current values suit a row just inserted or about to be deleted; an edit needs the old
        // ones from keyCondition. FieldByName throws when a key column has no field.
        TField *f = ds->FieldByName(keys[k]);
        const QString name = parameterName(u'K', k);
        if (f->IsNull()) {
            parts << keys[k] + QStringLiteral(" IS NULL");
            continue;
        }
        parts << keys[k] + QStringLiteral("= :") + name;
        params.CreateParam(f->DataType(), name, ptInput).SetValue(f->Value());
    }
    return parts.join(QStringLiteral(" And "));
}

QStringList keysOf(const QString &table, const QString &databaseName)
{
    TTableInfoObject *info = TableIndexManager.GetTableInfo(table, databaseName);
    QStringList keys;
    for (int k = 0; k < info->PrimaryKeyFieldNames.Count(); ++k)
        keys << info->PrimaryKeyFieldNames[k];
    return keys;
}

} // namespace

// Writes the new row to each table that takes inserts, in list order. All of them run in one
// frame, so an error in the second table also undoes the first when frame owns the transaction.
void TSQLUpdater::PostInsert(TzbvSQLDataSet *ds)
{
    updateDatabase(ds);
    ds->InitTables();
    FStatements.clear();
    const QString dbName = FUpdateDataBase->DatabaseName();
    frame(ds, tmInsert, [&] {
        for (int i = 0; i < ds->TableList().Count(); ++i) {
            TTableListItem *item = ds->TableList()[i];
            if (item->IgnoreTable() || item->InsertRules() == irNever)
                continue;
            const QString table = item->TableName();
            TTableInfoObject *info = TableIndexManager.GetTableInfo(table, dbName);
            const QStringList keys = keysOf(table, dbName);
            if (keys.isEmpty())
                throw Exception(SNoPrimaryKey + table);
            // A clash is solved by trying another integer in one column, so a composite key cannot
            // be used.
            if (item->RandomIntegerKey() && keys.size() != 1)
                throw Exception(SRandomKeyProgramming);
            // Only fields the user or the program set; the rest is left to the table's defaults.
            QStringList columns, values;
            TParams params;
            for (TField *f : ds->Fields()) {
                if (f->FieldKind() != fkData)
                    continue;
                QString t, column;
                if (!fieldTarget(ds, f, t, column) || t.compare(table, Qt::CaseInsensitive) != 0)
                    continue;
                // An INSERT may name a column only once, so the first field on a column gives its
                // value and later ones are passed over.
                if (!info->ColumnNames.contains(column.toUpper()) ||
                    columns.contains(column, Qt::CaseInsensitive))
                    continue;
                if (ds->FieldModifiedList().IndexOfName(f->FieldName()) < 0 || f->IsNull())
                    continue;
                // Numbered before the column is added, so the first is V0. Columns and params stay
                // in step, which postRandomKeyRow relies on when it reads params[i] for
                // columns[i].
                const QString name = parameterName(u'V', columns.size());
                columns << column;
                values << QLatin1Char(':') + name;
                params.CreateParam(f->DataType(), name, ptInput).SetValue(f->Value());
            }
            if (item->RandomIntegerKey())
                postRandomKeyRow(ds, table, keys.front(), columns, params);
            else
                execute(QStringLiteral("Insert Into ") + table + QStringLiteral(" (") +
                            columns.join(QStringLiteral(", ")) + QStringLiteral(") Values (") +
                            values.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        params);
            if (!item->ReturnDBValues())
                continue;
            // Values the database made (defaults, triggers) reach the form.
            TParams keyParams;
            const QString where = currentKeyCondition(ds, table, keys, keyParams);
            const QString sql =
                QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + where;
            // A read changes with no trigger: the updater keeps it prepared from post to post,
            // as it keeps the reads of the rows it updates.
            TLiteQuery &q = openRow(sql, keyParams, ds->SourceQuery()->BCDRounding());
            if (!q.Eof())
                for (TField *col : q.Fields()) {
                    TField *f = ds->FindField(col->FieldName());
                    if (f && f->FieldKind() == fkData && !TestFieldsEqual(f, col))
                        forceValue(f, col->Value());
                }
            q.Close();
        }
    });
}

// Inserts through a live query instead of INSERT text. A primary key column holds no nulls, so the
// condition on it opens the query empty but with the table's columns.
void TSQLUpdater::postRandomKeyRow(TzbvSQLDataSet *ds, const QString &table, const QString &key,
                                   const QStringList &columns, const TParams &params)
{
    // A live query that holds no row takes the new row, so that a key another user took
    // meanwhile is met by posting again with a fresh random key.
    TQuery q;
    q.SetDatabaseName(FUpdateDataBase->DatabaseName());
    q.LiteQuery()->SetBCDRounding(ds->SourceQuery()->BCDRounding());
    q.SetRequestLive(true);
    q.SetUpdateMode(upWhereKeyOnly);
    q.SQL().SetText(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + key +
                    QStringLiteral(" IS NULL"));
    q.Open();
    // A failure before the post is complete leaves the query in dsInsert, so the unfinished row is
    // cancelled before the close.
    const th::ScopeGuard closeQuery([&q] {
        if (q.State() == dsInsert)
            q.Cancel();
        q.Close();
    });
    TField *keyColumn = q.FindField(key);
    if (!keyColumn)
        throw Exception(SRandomKeyProgramming);
    q.Insert();
    for (int i = 0; i < columns.size(); ++i)
        q.FieldByName(columns[i])->SetValue(params[i].Value());
    if (TField *f = ds->FindField(key); f && !f->IsNull())
        keyColumn->SetValue(f->Value());
    FStatements << q.SQL().Text().trimmed();
    const int used = PostRandomInteger(keyColumn);
    // The key that reached the server is the record's key, also when a retry changed it.
    if (TField *f = ds->FindField(key); f && (f->IsNull() || f->AsInteger() != used))
        forceValue(f, used);
}

// Compares each updatable field with its server row. Without merging, a conflict is recorded and
// the field is not assigned; with merging, modified fields are assigned without comparison.
// PostEdit may call it twice, so earlier assignments are dropped first, or a column would be set
// twice in one UPDATE.
void TSQLUpdater::fieldPass(TzbvSQLDataSet *ds, std::vector<TableWork> &work, bool merge)
{
    const bool mergeRules = !ds->OnConcurrencyError && ds->ReconcileRules() == rrMergeAlways;
    for (auto &w : work)
        w.assigns.clear();
    for (int index = 0; index < ds->FieldCount(); ++index) {
        TField *L = ds->Fields()[index];
        if (L->FieldKind() != fkData || !L->ProviderFlags().testFlag(pfInUpdate))
            continue;
        QString table, column;
        if (!fieldTarget(ds, L, table, column))
            continue;
        auto it = std::find_if(work.begin(), work.end(), [&](const TableWork &w) {
            return w.table.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (it == work.end() || !it->server || !it->server->Active())
            continue;
        TableWork &w = *it;
        TField *S = w.server->FindField(column);
        if (!S)
            throw Exception(SOriginNotFound + column + QStringLiteral(" not found in ") + table +
                            QStringLiteral(" in ") + ds->objectName());
        if (w.item->IsInserting())
            continue;
        const bool modified = hasName(ds->FieldModifiedList(), L->FieldName());
        // Blobs take the merge path in every pass, so a modified one is written without comparing
        // contents.
        const bool mergeMode = merge || mergeRules || S->IsBlob();
        if (modified) {
            if (mergeMode) {
                w.assigns.emplace_back(column, L);
                continue;
            }
            // The server's text is compared with the text from the start of the edit, not with the
            // user's. Old 10, user 12, server 10 is written; with server 11 someone else changed
            // it, which is a conflict.
            const QString serverText = S->AsString();
            if (ds->OldFieldText(index, serverText) != serverText) {
                // The object slot carries the kind of conflict as a number; it is not an address
                // to follow.
                FBadFieldList.AddObject(L->FieldName(),
                                        reinterpret_cast<void *>(quintptr(peCurrentFieldChange)));
                FServerFieldValues.Add(L->FieldName() + QLatin1Char('=') + serverText);
                FPostErrorSet |= PostErrorBit(peCurrentFieldChange);
            } else {
                w.assigns.emplace_back(column, L);
            }
        } else {
            // The user did not touch this field, so a difference means it changed on the server.
            // Merging takes that value over when ReturnDBValues is set.
            const bool differ = !TestFieldsEqual(L, S);
            if (mergeMode) {
                if (differ && w.item->ReturnDBValues())
                    forceValue(L, S->Value());
            } else if (differ) {
                FBadFieldList.AddObject(L->FieldName(),
                                        reinterpret_cast<void *>(quintptr(peDiffFieldChange)));
                FServerFieldValues.Add(L->FieldName() + QLatin1Char('=') + S->AsString());
                FPostErrorSet |= PostErrorBit(peDiffFieldChange);
            }
        }
    }
}

// Works in stages: list the tables, read each server row by its old key, compare the fields,
// settle conflicts, then update or insert. The conflict lists and FPostErrorSet only grow during a
// pass, so they are cleared first.
void TSQLUpdater::PostEdit(TzbvSQLDataSet *ds)
{
    ds->InitTables();
    FBadFieldList.Clear();
    FServerFieldValues.Clear();
    FPostErrorSet = 0;
    FStatements.clear();
    updateDatabase(ds);
    const QString dbName = FUpdateDataBase->DatabaseName();
    std::vector<TableWork> work;
    for (int i = 0; i < ds->TableList().Count(); ++i) {
        TTableListItem *item = ds->TableList()[i];
        if (item->IgnoreTable() || item->UpdateRules() == urNever)
            continue;
        TableWork w;
        w.item = item;
        w.table = item->TableName();
        w.keys = keysOf(w.table, dbName);
        if (w.keys.isEmpty())
            throw Exception(SNoPrimaryKey + w.table);
        item->SetIsInserting(false);
        work.push_back(std::move(w));
    }
    if (work.empty())
        return;
    // Cancel and Refresh act on the dataset, so the answer is only noted inside the work and
    // carried out after frame returns.
    TReconcileAction after = raSkip;
    frame(ds, tmEdit, [&] {
        // The rows are read inside the write transaction, so what is compared is what is
        // overwritten; a row another user holds changed but uncommitted fails the write
        // (no wait) rather than being overwritten.
        bool deleted = false;
        for (size_t i = 0; i < work.size(); ++i) {
            TableWork &w = work[i];
            TParams params;
            const QString where = keyCondition(ds, w.keys, params);
            w.server = &openRow(QStringLiteral("Select * From ") + w.table +
                                    QStringLiteral(" where ") + where,
                                params, ds->SourceQuery()->BCDRounding());
            if (w.server->IsEmpty()) {
                // A missing row in the first table means deletion. A later table with
                // InsertOnJoinUpdate may simply have had no joined row yet and gets one inserted.
                if (i > 0 && w.item->InsertOnJoinUpdate())
                    w.item->SetIsInserting(true);
                else
                    deleted = true;
            } else {
                // A step past the only row leaves the fields on it.
                w.server->Next();
                if (!w.server->Eof())
                    throw Exception(SMoreThanOneEdit + w.table);
            }
        }
        TReconcileAction answer = raSkip;
        if (deleted) {
            // Another user deleted the row: never bring it back with what this user holds.
            FPostErrorSet |= PostErrorBit(peRecordDeleted);
        } else {
            fieldPass(ds, work, false);
        }
        if (FPostErrorSet != 0) {
            // The previous answer is the starting value for the event, so a handler that does not
            // set it repeats it. A deleted row goes to HandleConcurrencyError instead.
            answer = FReconcileAction;
            if (ds->OnConcurrencyError && !deleted)
                ds->OnConcurrencyError(ds, FPostErrorSet, FBadFieldList, FServerFieldValues,
                                       answer);
            else
                answer = HandleConcurrencyError(ds, FPostErrorSet, FBadFieldList,
                                                ds->ReconcileRules(), FServerFieldValues);
            FReconcileAction = answer;
        }
        // raSkip goes on with the fields the first pass assigned and leaves conflicting ones
        // unwritten. raMerge and raCorrect run a second pass that writes the modified fields over
        // the server's values, which needs an existing row. raCancel and raRefresh write nothing.
        switch (answer) {
        case raAbort:
            throw EAbort();
        case raMerge:
        case raCorrect:
            if (deleted)
                throw EAbort();
            fieldPass(ds, work, true);
            break;
        case raCancel:
        case raRefresh:
            after = answer;
            return;
        case raSkip:
            break;
        }
        for (TableWork &w : work) {
            if (w.item->IsInserting()) {
                // The joined row does not exist yet: it gets every field named like its columns.
                for (TField *f : ds->Fields())
                    if (f->FieldKind() == fkData && !f->IsNull() &&
                        w.server->FindField(f->FieldName()))
                        w.assigns.emplace_back(f->FieldName(), f);
            }
            if (w.assigns.empty())
                continue;
            TParams params;
            QStringList sets, cols, vals;
            // Values are named V0, V1 and keyCondition adds K0, K1 to the same list, so the names
            // cannot clash. One column NAME gives "NAME = :V0" for an update.
            for (size_t a = 0; a < w.assigns.size(); ++a) {
                const QString name = parameterName(u'V', a);
                sets << w.assigns[a].first + QStringLiteral(" = :") + name;
                cols << w.assigns[a].first;
                vals << QLatin1Char(':') + name;
                params.CreateParam(w.assigns[a].second->DataType(), name, ptInput)
                    .SetValue(w.assigns[a].second->Value());
            }
            if (w.item->IsInserting()) {
                execute(QStringLiteral("Insert Into ") + w.table + QStringLiteral(" (") +
                            cols.join(QStringLiteral(", ")) + QStringLiteral(") Values (") +
                            vals.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        params);
            } else {
                // The old key finds the row while the SET part may already carry a new one.
                const QString where = keyCondition(ds, w.keys, params);
                execute(QStringLiteral("Update ") + w.table + QStringLiteral(" Set ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" where ") + where,
                        params);
            }
        }
    });
    for (TableWork &w : work)
        if (w.server)
            w.server->Close();
    if (after == raCancel || after == raRefresh) {
        // The edit ends before any refresh. EAbort then stops the post that led here, which would
        // otherwise go on with a row no longer in edit.
        ds->Cancel();
        if (after == raRefresh)
            ds->Refresh();
        throw EAbort();
    }
}

// Deletes the current row from each table whose rules allow it, in list order. Matching no row is
// accepted; matching several throws, and a transaction owned by frame is then rolled back.
void TSQLUpdater::PostDelete(TzbvSQLDataSet *ds)
{
    updateDatabase(ds);
    ds->InitTables();
    FStatements.clear();
    const QString dbName = FUpdateDataBase->DatabaseName();
    frame(ds, tmDelete, [&] {
        for (int i = 0; i < ds->TableList().Count(); ++i) {
            TTableListItem *item = ds->TableList()[i];
            if (item->IgnoreTable() || item->DeleteRules() == drNever)
                continue;
            const QStringList keys = keysOf(item->TableName(), dbName);
            TParams params;
            const QString where = currentKeyCondition(ds, item->TableName(), keys, params);
            const int rows = execute(QStringLiteral("Delete From ") + item->TableName() +
                                         QStringLiteral(" where ") + where,
                                     params);
            if (rows > 1)
                throw Exception(SMoreThanOneDelete + item->TableName());
        }
    });
}

// ---------------------------------------------------------------- TzbvSQLDataSet

TzbvSQLDataSet::TzbvSQLDataSet(QObject *AOwner)
    : TzbvCustomSQLDataset(AOwner), FSQLUpdater(std::make_unique<TSQLUpdater>(this))
{
    SetSaveOldFieldValues(true);
}

TzbvSQLDataSet::~TzbvSQLDataSet() = default;

// Switches the old values on for rules that compare but not off, since an OnConcurrencyError
// handler may need them too.
void TzbvSQLDataSet::SetReconcileRules(TReconcileRules v)
{
    FReconcileRules = v;
    if (v != rrMergeAlways)
        SetSaveOldFieldValues(true);
}

void TzbvSQLDataSet::Loaded()
{
    TzbvCustomSQLDataset::Loaded();
    SetSaveOldFieldValues(OnConcurrencyError || FReconcileRules != rrMergeAlways);
}

void TzbvSQLDataSet::DoAfterOpen()
{
    // Posts write to the database directly, so no log is needed for a later apply. It is switched
    // off before the inherited step copies the union rows.
    SetLogChanges(false);
    TzbvCustomSQLDataset::DoAfterOpen();
}

// The row goes to the database before the dataset accepts it, so an exception from the updater
// stops the post. The inherited step comes first, so values set by a BeforePost handler are
// written too. Rows added by copyUnionRows are skipped.
void TzbvSQLDataSet::DoBeforePost()
{
    TzbvCustomSQLDataset::DoBeforePost();
    if (InternalInserting())
        return;
    if (State() == dsInsert)
        FSQLUpdater->PostInsert(this);
    else if (State() == dsEdit)
        FSQLUpdater->PostEdit(this);
}

void TzbvSQLDataSet::DoBeforeDelete()
{
    TzbvCustomSQLDataset::DoBeforeDelete();
    FSQLUpdater->PostDelete(this);
}

// ---------------------------------------------------------------- TzbvBatchSQLDataset

void TzbvBatchSQLDataset::SetUseGenericReconcile(bool v)
{
    // FGenericReconcile remembers that the handler was installed here, so switching off does not
    // remove one the program set.
    if (!v) {
        if (FGenericReconcile)
            OnReconcileError = nullptr;
        FGenericReconcile = false;
        return;
    }
    if (OnReconcileError)
        return;
    FGenericReconcile = true;
    OnReconcileError = [](TCustomClientDataSet *DataSet, EReconcileError &E, TUpdateKind UpdateKind,
                          TReconcileAction &Action) {
        Action = g_reconcileHandler ? g_reconcileHandler(DataSet, UpdateKind, E)
                                    : zbvDefaultHandleReconcileError(DataSet, UpdateKind, E);
    };
}

int TzbvBatchSQLDataset::ApplyChanges(int MaxErrors, bool Reopen)
{
    FReconcileErrorList.Clear();
    // The inherited call may throw over a missing connection before it clears this list; the guard
    // would then report errors of an earlier apply.
    FUpdateErrors.clear();
    // A failed apply lists its rows' errors for the caller to show.
    th::ScopeGuard listErrors([this] {
        // The object slot holds the index into FUpdateErrors, which leads from a message to its
        // record and values.
        for (size_t i = 0; i < FUpdateErrors.size(); ++i)
            FReconcileErrorList.AddObject(FUpdateErrors[i].Message,
                                          reinterpret_cast<void *>(quintptr(i)));
    });
    const int n = TzbvCustomSQLDataset::ApplyChanges(MaxErrors, Reopen);
    listErrors.dismiss();
    return n;
}
