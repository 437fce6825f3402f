/*
 * Shows the rows of a name/value table as ordinary records, one field per parameter name, and
 * writes edits back row by row. Opening checks the tables, builds the structure and an empty
 * in-memory table, then sorts the fields into key, extra-key, ignored and dynamic lists and loads
 * the value rows of the master's current row. Posting and deleting change the value table before
 * the in-memory record. These steps share one range on FValueTable, which a finished load, post or
 * delete leaves on the master's keys. FInternalInserting keeps the load itself from being written
 * back.
 */
#include "data/core/zbvParmDataset.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuards.h"

#include <algorithm>

using namespace parmdataset_messages;

namespace {

// Blank pieces are dropped, so "ID; ;SEQ;" gives ID and SEQ.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &piece : names.split(u';')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

bool isBlobValue(TFieldType t)
{
    return t == ftBlob || t == ftGraphic;
}

bool isMemoValue(TFieldType t)
{
    return t == ftMemo || t == ftFmtMemo || t == ftWideMemo;
}

/// The structure table's type codes that make a field.
bool isStructureType(int code)
{
    // Both ranges compare positions in TFieldType and so depend on the order of that enum;
    // ftFixedChar is tested on its own.
    return (code >= ftString && code <= ftDateTime) || (code >= ftBlob && code <= ftFmtMemo) ||
           code == ftFixedChar;
}

/// Runs `body` with `flag` set, putting it back also on failure.
template <class Body> void withFlag(bool &flag, Body body)
{
    const th::ValueRollback<bool> set(flag, true);
    body();
}

} // namespace

// ---------------------------------------------------------------- TParmDataLink

TDataSet *TParmDataLink::GetDetailDataSet() const
{
    return FDataset;
}

void TParmDataLink::ActiveChanged()
{
    // Reloads only a dataset that is already open; activating the master does not open a closed
    // one.
    if (DataSet() && DataSet()->Active() && FDataset->Active())
        FDataset->RefreshParams();
}

void TParmDataLink::CheckBrowseMode()
{
    if (FDataset->Active())
        FDataset->CheckBrowseMode();
}

void TParmDataLink::RecordChanged(TField *field)
{
    // A null field means that the whole master row changed. A change to a single master field does
    // not reload the records.
    if (!field && FDataset->Active())
        FDataset->RefreshParams();
}

// ---------------------------------------------------------------- TzbvParmDataset

TzbvParmDataset::TzbvParmDataset(QObject *AOwner)
    : TzbvCustomClientDataset(AOwner), FDataLink(std::make_unique<TParmDataLink>(this))
{
}

TzbvParmDataset::~TzbvParmDataset()
{
    // The link points back at this dataset, so it is detached first; otherwise the source could
    // still notify an object that is being destroyed.
    FDataLink->SetDataSource(nullptr);
}

bool TzbvParmDataset::isDynamic(const TField *field) const
{
    // Compares field pointers, not names. The list is filled during opening, so before the first
    // open no field is dynamic.
    return std::any_of(FOtherFieldList.begin(), FOtherFieldList.end(),
                       [field](const auto &p) { return p->ParmField == field; });
}

bool TzbvParmDataset::ValuesExist()
{
    if (FOtherFieldList.empty())
        return false;
    // An unposted change counts as a value even when it has just cleared the last field; otherwise
    // one non-null dynamic field is enough. Key and ignored fields are not looked at.
    if (Modified())
        return true;
    return std::any_of(FOtherFieldList.begin(), FOtherFieldList.end(),
                       [](const auto &p) { return !p->ParmField->IsNull(); });
}

void TzbvParmDataset::CreateFieldDefs()
{
    FieldDefs().Clear();
    // The structure table is often an in-memory table that closing would empty, so it is
    // read from its first row rather than reopened.
    if (!FStructureTable->Active())
        FStructureTable->Open();
    for (FStructureTable->First(); !FStructureTable->Eof(); FStructureTable->Next()) {
        const QString code = FSTCodeField->AsString();
        // A code of 31 characters passes and one of 32 raises. The test comes before the type
        // check, so a long code raises even if its type would be skipped.
        if (code.size() > 31)
            throw Exception(SFieldNameTooLong.arg(code));
        const int type = FSTDatatypeField->AsInteger();
        if (!isStructureType(type))
            continue;
        // Only the code and type are read from the structure table, so text fields get a fixed
        // length of 255 and the other types 0.
        const int size = (type == ftString || type == ftFixedChar) ? 255 : 0;
        FieldDefs().Add(code, TFieldType(type), size, false);
    }
}

void TzbvParmDataset::CreateFields()
{
    if (!FStructureTable->Active())
        FStructureTable->Open();
    // Deleting a field also takes it out of Fields(), which is what ends this loop; the last one
    // goes first.
    while (FieldCount() > 0)
        delete Fields()[FieldCount() - 1];
    FieldDefs().Clear();
    for (FStructureTable->First(); !FStructureTable->Eof(); FStructureTable->Next()) {
        const QString code = FSTCodeField->AsString();
        const int type = FSTDatatypeField->AsInteger();
        const int size = (type == ftString || type == ftFixedChar) ? 255 : 0;
        // The size doubles as the display width and the code as the label. A type that CreateField
        // does not know returns null and the row is passed over, without the length check of
        // CreateFieldDefs.
        CreateField(TFieldType(type), code, fkData, size, size, code);
    }
}

TField *TzbvParmDataset::CreateField(TFieldType FieldType, const QString &FieldName,
                                     TFieldKind FieldKind, int FieldSize, int DisplayWidth,
                                     const QString &DisplayLabel)
{
    TField *f = nullptr;
    switch (FieldType) {
    case ftString:
        f = new TStringField(this);
        f->SetSize(FieldSize);
        break;
    case ftFixedChar: {
        auto *s = new TStringField(this);
        s->SetFixedChar(true);
        s->SetSize(FieldSize);
        f = s;
        break;
    }
    case ftSmallint:
        f = new TSmallintField(this);
        break;
    case ftInteger:
        f = new TIntegerField(this);
        break;
    case ftWord:
        f = new TWordField(this);
        break;
    case ftBoolean:
        f = new TBooleanField(this);
        break;
    case ftFloat:
        f = new TFloatField(this);
        break;
    case ftCurrency:
        f = new TCurrencyField(this);
        break;
    case ftBCD:
        f = new TBCDField(this);
        break;
    case ftDate:
        f = new TDateField(this);
        break;
    case ftTime:
        f = new TTimeField(this);
        break;
    case ftDateTime:
        f = new TDateTimeField(this);
        break;
    case ftBlob:
        f = new TBlobField(this);
        break;
    case ftMemo:
        f = new TMemoField(this);
        break;
    case ftGraphic:
        f = new TGraphicField(this);
        break;
    case ftFmtMemo: {
        auto *m = new TMemoField(this);
        m->SetBlobType(ftFmtMemo);
        f = m;
        break;
    }
    default:
        return nullptr;
    }
    f->SetFieldName(FieldName);
    f->SetFieldKind(FieldKind);
    f->SetDisplayLabel(DisplayLabel);
    f->SetDisplayWidth(DisplayWidth);
    f->SetDataSet(this);
    // The hook runs last, when the field is named and attached to the dataset, so it can override
    // any of the settings above.
    if (OnCreateField)
        OnCreateField(f);
    return f;
}

void TzbvParmDataset::BuildStructure()
{
    // A handler replaces CreateFieldDefs entirely and must supply the field definitions or fields
    // itself.
    if (OverrideBuildStructure)
        OverrideBuildStructure(this);
    else
        CreateFieldDefs();
}

void TzbvParmDataset::RefreshParams()
{
    const th::DisableControlsScope off(this);
    TDataSet *master = FDataLink->DataSet();
    // Closing and opening again runs the whole load for the master's new row. While the master is
    // in dsSetKey its fields hold a search key, not a row, so the current records stay.
    if (master && master->Active() && master->State() != dsSetKey) {
        Close();
        Open();
    }
}

void TzbvParmDataset::resolveStructureColumns()
{
    // Cleared first, so that a missing table or column leaves null rather than a pointer from an
    // earlier open.
    FSTCodeField = nullptr;
    FSTDatatypeField = nullptr;
    if (!FStructureTable)
        return;
    if (!FStructCodeFieldName.isEmpty())
        FSTCodeField = FStructureTable->FindField(FStructCodeFieldName);
    if (!FStructCodeTypeFieldName.isEmpty())
        FSTDatatypeField = FStructureTable->FindField(FStructCodeTypeFieldName);
}

void TzbvParmDataset::DoBeforeOpen()
{
    TzbvCustomClientDataset::DoBeforeOpen();
    if (FInternalOpening)
        return;
    resolveStructureColumns();
    const QString name = objectName();
    TDataSource *source = FDataLink->DataSource();
    if (!source)
        throw Exception(SNoMasterSource + name);
    if (!source->DataSet())
        throw Exception(SNoMasterDataset + source->objectName());
    if (!FValueTable)
        throw Exception(SNoValueTable + name);
    if (!FStructureTable)
        throw Exception(SNoStructureTable + name);
    if (!FValueTable->Active())
        FValueTable->Open();
    if (!FStructureTable->Active())
        FStructureTable->Open();
    if (FStructureTable->IsEmpty())
        throw Exception(SEmptyStructure + FStructureTable->objectName());
    // Looked up again because opening the structure table can create its fields; only now does a
    // null pointer prove that the column is missing.
    resolveStructureColumns();
    if (!FSTCodeField)
        throw Exception(SBadStructCode + name);
    if (!FSTDatatypeField)
        throw Exception(SBadStructType + name);

    // The code column is required, so FieldByName raises without it. The value, memo and blob
    // columns are optional and stay null when unnamed or not found.
    FParmCodeField = FValueTable->FieldByName(FParmCodeFieldName);
    FParmValueField =
        FParmValueFieldName.isEmpty() ? nullptr : FValueTable->FindField(FParmValueFieldName);
    FParmMemoField =
        FParmMemoFieldName.isEmpty() ? nullptr : FValueTable->FindField(FParmMemoFieldName);
    FParmBlobField =
        FParmBlobFieldName.isEmpty() ? nullptr : FValueTable->FindField(FParmBlobFieldName);

    // Existing fields or definitions are kept from one open to the next; FAutoStructureRebuild
    // makes every open build them again from the structure table.
    if ((FieldCount() == 0 && FieldDefs().Count() == 0) || FAutoStructureRebuild)
        BuildStructure();

    // Every open starts from an empty in-memory table of the current structure.
    m_memory.FieldDefs().clear();
    m_memory.Rows().clear();
    // Definitions take precedence over fields. When only fields exist, just the fkData ones get a
    // column, since calculated and lookup fields store nothing.
    if (FieldDefs().Count() > 0) {
        for (const TFieldDef &d : FieldDefs())
            m_memory.FieldDefs().push_back(d);
    } else {
        for (TField *f : Fields())
            if (f->FieldKind() == fkData)
                m_memory.AddField(f->FieldName(), f->DataType(), f->Size());
    }
    SetProvider(&m_memory);
}

void TzbvParmDataset::addParmFields(const QString &names, TParmFieldType type,
                                    std::vector<std::unique_ptr<TParmField>> &list)
{
    TDataSet *master = FDataLink->DataSet();
    for (const QString &name : splitNames(names)) {
        auto parm = std::make_unique<TParmField>();
        parm->ParmFieldType = type;
        // Each name must be a field of this dataset. A master key must also exist under the same
        // name in the master and the value table, while an ignored field may lack a value table
        // column.
        parm->ParmField = FieldByName(name);
        parm->ValueTableNameField = FParmCodeField;
        if (type == pfMasterKey)
            parm->MasterField = master->FieldByName(name);
        if (type == pfIgnoreField)
            parm->ValueTableValueField = FValueTable->FindField(name);
        else
            parm->ValueTableValueField = FValueTable->FieldByName(name);
        list.push_back(std::move(parm));
    }
}

void TzbvParmDataset::buildFieldLists()
{
    // The entries hold plain field pointers, so the lists are rebuilt on each open before anything
    // reads them.
    FKeyList.clear();
    FExtraKeyList.clear();
    FOtherFieldList.clear();
    FIgnoreFieldList.clear();
    addParmFields(FKeyNames, pfMasterKey, FKeyList);
    addParmFields(FExtraKeyNames, pfExtraKey, FExtraKeyList);
    addParmFields(FIgnoreFieldNames, pfIgnoreField, FIgnoreFieldList);
    // Fields named as key, extra key or ignored are set aside; every other field becomes dynamic
    // and is stored in a value row of its own, under its name.
    QStringList taken;
    for (auto *list : {&FKeyList, &FExtraKeyList, &FIgnoreFieldList})
        for (const auto &p : *list)
            taken << p->ParmField->FieldName();
    for (TField *f : Fields()) {
        if (taken.contains(f->FieldName(), Qt::CaseInsensitive))
            continue;
        auto parm = std::make_unique<TParmField>();
        parm->ParmFieldType = pfDynamicField;
        parm->ParmField = f;
        parm->ValueTableNameField = FParmCodeField;
        // Blob and memo fields use their own column if one is configured and otherwise share the
        // general value column, which may be null; makeRecord then skips the field.
        if (isBlobValue(f->DataType()) && FParmBlobField)
            parm->ValueTableValueField = FParmBlobField;
        else if (isMemoValue(f->DataType()) && FParmMemoField)
            parm->ValueTableValueField = FParmMemoField;
        else
            parm->ValueTableValueField = FParmValueField;
        FOtherFieldList.push_back(std::move(parm));
    }
}

QString TzbvParmDataset::valueTableIndex() const
{
    // The order of master keys, extra keys and code must match the order in which setValueRange
    // lists its values. Keys "ID", extra keys "SEQ" and code column "CODE" give "ID;SEQ;CODE".
    QStringList parts = splitNames(FKeyNames);
    parts << splitNames(FExtraKeyNames);
    parts << FParmCodeFieldName.trimmed();
    return parts.join(u';');
}

void TzbvParmDataset::setValueRange(bool withExtraKeys, TField *field,
                                    const std::vector<Variant> *extraValues)
{
    // Lower and upper bound are the same, so the range selects equal index values. With master key
    // 7, extra key 2 and field COLOR it is (7, 2, COLOR), the row of one field; (7, 2) covers one
    // record and (7) all records of the master row. A field therefore needs withExtraKeys whenever
    // extra keys exist.
    TVariantArray values;
    for (const auto &k : FKeyList)
        values.push_back(k->ValueTableValueField->Coerce(k->MasterField->Value()));
    if (withExtraKeys) {
        for (size_t i = 0; i < FExtraKeyList.size(); ++i) {
            const auto &k = FExtraKeyList[i];
            values.push_back(k->ValueTableValueField->Coerce(extraValues ? (*extraValues)[i]
                                                                         : k->ParmField->Value()));
        }
    }
    if (field)
        values.push_back(Variant(field->FieldName()));
    // If SetRange raises, the range is dropped altogether instead of being left half set.
    th::ScopeGuard cancelRange([this] { FValueTable->CancelRange(); });
    FValueTable->SetRange(values, values);
    cancelRange.dismiss();
}

void TzbvParmDataset::makeRecord()
{
    // Appended, so the records keep the order of the extra keys.
    Append();
    // Folds all rows of the current range into the one appended record. The caller sets the range
    // to a single combination of keys, so each row writes the same key values again.
    for (FValueTable->First(); !FValueTable->Eof(); FValueTable->Next()) {
        for (auto *list : {&FKeyList, &FExtraKeyList})
            for (const auto &k : *list)
                k->ParmField->SetValue(k->ParmField->Coerce(k->ValueTableValueField->Value()));
        const QString code = FParmCodeField->AsString();
        // Codes match field names without regard to case. A row whose code has no field is skipped
        // and stays in the value table; if a code occurs twice, the later row wins.
        auto it = std::find_if(FOtherFieldList.begin(), FOtherFieldList.end(), [&](const auto &p) {
            return p->ParmField->FieldName().compare(code, Qt::CaseInsensitive) == 0;
        });
        if (it == FOtherFieldList.end())
            continue;
        TParmField &parm = **it;
        TField *source = parm.ValueTableValueField;
        if (!source)
            continue;
        TField *target = parm.ParmField;
        // Blobs are copied as bytes and everything else as text, the same forms in which
        // updateValueRow stores them.
        if (source->IsNull())
            target->Clear();
        else if (isBlobValue(target->DataType()))
            target->SetAsBytes(source->AsBytes());
        else
            target->SetAsString(source->AsString());
    }
    // This post passes through DoBeforePost, where FInternalInserting stops it from writing the
    // values back.
    Post();
}

void TzbvParmDataset::convertValueRows()
{
    const th::DisableControlsScope off(this);
    const th::DisableControlsScope valuesOff(FValueTable.data());
    const bool readOnly = ReadOnly();
    // Loading has to append records even to a read-only dataset; the guard restores the setting
    // also when the load fails.
    const th::ScopeGuard restoreReadOnly([this, readOnly] { SetReadOnly(readOnly); });
    SetReadOnly(false);
    setValueRange(false);
    // Without extra keys a master row has at most one record, and none at all when it has no value
    // rows.
    if (FExtraKeyList.empty()) {
        if (!FValueTable->IsEmpty())
            makeRecord();
    } else {
        // Collected before any record is made, because makeRecord needs a narrower range and that
        // would disturb this scan. Rows with extra keys 1, 1, 2 give two combinations and so two
        // records, in index order.
        std::vector<std::vector<Variant>> combinations;
        for (FValueTable->First(); !FValueTable->Eof(); FValueTable->Next()) {
            std::vector<Variant> c;
            for (const auto &k : FExtraKeyList)
                c.push_back(k->ValueTableValueField->Value());
            if (std::find(combinations.begin(), combinations.end(), c) == combinations.end())
                combinations.push_back(std::move(c));
        }
        for (const auto &c : combinations) {
            setValueRange(true, nullptr, &c);
            makeRecord();
        }
    }
    First();
    // Widens the range from the last combination back to all value rows of the master row.
    setValueRange(false);
}

void TzbvParmDataset::DoAfterOpen()
{
    // Edits go straight to the value table in DoBeforePost, so the in-memory table needs no change
    // log.
    SetLogChanges(false);
    if (FInternalOpening) {
        TzbvCustomClientDataset::DoAfterOpen();
        return;
    }
    {
        // Calculated fields are not worked out for half-filled records; the handler is back before
        // the inherited call below, which runs once all records are loaded.
        const th::ValueRollback<decltype(OnCalcFields)> noCalc(OnCalcFields, nullptr);
        withFlag(FInternalInserting, [this] {
            // The order matters: the index and the ranges are built from the key lists, and a
            // range can only be set once the index is in place.
            buildFieldLists();
            FValueTable->SetIndexFieldNames(valueTableIndex());
            convertValueRows();
        });
    }
    TzbvCustomClientDataset::DoAfterOpen();
}

void TzbvParmDataset::DoBeforeEdit()
{
    TzbvCustomClientDataset::DoBeforeEdit();
    // Remembers the keys as text, so that moveChangedKeys can still find the value rows under the
    // old keys after the user has changed them.
    for (auto *list : {&FKeyList, &FExtraKeyList})
        for (const auto &k : *list)
            k->OriginalValue = k->ParmField->AsString();
}

TField *TzbvParmDataset::requireValueColumn(const QString &name, const QString &setting) const
{
    // Opening accepts a missing value column; the error, with the name of the setting, comes only
    // when a field has to be written there.
    TField *f = name.isEmpty() ? nullptr : FValueTable->FindField(name);
    if (!f)
        throw Exception(setting + SNotRealFieldName);
    return f;
}

void TzbvParmDataset::moveChangedKeys()
{
    bool changed = false;
    for (const auto &k : FKeyList)
        changed = changed || k->ParmField->AsString() != k->OriginalValue;
    for (const auto &k : FExtraKeyList) {
        // A change to an extra key that is also listed as ignored does not by itself move the
        // rows, but its new value is written along when another key has changed.
        const bool ignored =
            splitNames(FIgnoreFieldNames).contains(k->ParmField->FieldName(), Qt::CaseInsensitive);
        changed = changed || (!ignored && k->ParmField->AsString() != k->OriginalValue);
    }
    if (!changed)
        return;

    // Builds the old key range from the remembered text; an empty text stands for null. The code
    // is left out, so the range covers every value row of the record.
    TVariantArray old;
    for (auto *list : {&FKeyList, &FExtraKeyList})
        for (const auto &k : *list)
            old.push_back(k->OriginalValue.isEmpty()
                              ? Variant::null()
                              : k->ValueTableValueField->Coerce(Variant(k->OriginalValue)));
    FValueTable->SetRange(old, old);
    // Bookmarked before the first change, since a row given its new key leaves this range and a
    // plain scan would lose its place.
    std::vector<TBookmark> rows;
    for (FValueTable->First(); !FValueTable->Eof(); FValueTable->Next())
        rows.push_back(FValueTable->GetBookmark());
    for (const TBookmark &row : rows) {
        FValueTable->GotoBookmark(row);
        FValueTable->Edit();
        // A row that cannot be posted is taken out of edit mode before the error goes on; rows
        // already moved keep their new keys.
        th::ScopeGuard cancelEdit([this] { FValueTable->Cancel(); });
        for (auto *list : {&FKeyList, &FExtraKeyList})
            for (const auto &k : *list)
                k->ValueTableValueField->SetValue(
                    k->ValueTableValueField->Coerce(k->ParmField->Value()));
        FValueTable->Post();
        cancelEdit.dismiss();
    }
}

void TzbvParmDataset::updateValueRow(TParmField &parm)
{
    // Expects the value row to be in edit or insert state already. The choice of column must agree
    // with buildFieldLists, or the next load would read a different column.
    TField *field = parm.ParmField;
    if (isBlobValue(field->DataType()) && FParmBlobField)
        FParmBlobField->SetAsBytes(field->AsBytes());
    else if (isMemoValue(field->DataType()) && FParmMemoField)
        FParmMemoField->SetAsString(field->AsString());
    else
        requireValueColumn(FParmValueFieldName, QStringLiteral("ParmValueFieldName"))
            ->SetAsString(field->AsString());
}

void TzbvParmDataset::writeField(TParmField &parm)
{
    // Narrows the range to the row of this one field, so the record count tells whether its value
    // is already stored.
    setValueRange(true, parm.ParmField);
    const int rows = FValueTable->RecordCount();
    const bool isNull = parm.ParmField->IsNull();
    // A null value is stored as the absence of a row: clearing a field deletes its row, and a null
    // field without one needs nothing.
    if (isNull && rows == 1) {
        FValueTable->Delete();
        return;
    }
    // More than one row for the same keys and code leaves the value table unchanged.
    if (isNull || rows > 1)
        return;
    th::ScopeGuard cancelEdit([this] { FValueTable->Cancel(); });
    if (rows == 1) {
        FValueTable->Edit();
    } else {
        // The range only filters, so a new row needs its keys and code filled in here; without
        // them the next load would not find it.
        FValueTable->Insert();
        for (auto *list : {&FKeyList, &FExtraKeyList})
            for (const auto &k : *list)
                k->ValueTableValueField->SetValue(
                    k->ValueTableValueField->Coerce(k->ParmField->Value()));
        FParmCodeField->SetAsString(parm.ParmField->FieldName());
    }
    updateValueRow(parm);
    FValueTable->Post();
    cancelEdit.dismiss();
}

void TzbvParmDataset::DoBeforePost()
{
    TzbvCustomClientDataset::DoBeforePost();
    // Records being loaded come from the value table, so writing them back would be pointless and
    // would move the range that makeRecord is reading.
    if (FInternalInserting)
        return;
    // A new record belongs to the master's current row.
    if (State() == dsInsert)
        for (const auto &k : FKeyList)
            if (k->ParmField->IsNull())
                k->ParmField->SetValue(k->ParmField->Coerce(k->MasterField->Value()));
    const th::DisableControlsScope off(FValueTable.data());
    // Puts the range back to the whole master row also after an error. It is destroyed before the
    // scope above, so the controls come back on only after that.
    const th::ScopeGuard narrowRange([this] { setValueRange(false); });
    // Must come before the fields are written: writeField searches under the new keys and would
    // insert second rows beside those still under the old ones.
    if (State() == dsEdit)
        moveChangedKeys();
    for (const auto &parm : FOtherFieldList)
        if (!parm->ParmField->Calculated())
            writeField(*parm);
}

void TzbvParmDataset::DoBeforeDelete()
{
    // The user's rights are checked before any value row goes.
    TzbvCustomClientDataset::DoBeforeDelete();
    if (FInternalInserting)
        return;
    const th::DisableControlsScope off(FValueTable.data());
    // The range carries no code, so rows whose code has no field in this dataset are deleted with
    // the record too.
    setValueRange(true);
    while (!FValueTable->IsEmpty()) {
        FValueTable->First();
        FValueTable->Delete();
    }
    // Back to all value rows of the master row, as after loading and posting.
    setValueRange(false);
}
