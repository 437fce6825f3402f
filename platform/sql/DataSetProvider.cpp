/*
 * Reads rows from a source dataset for a client and writes the client's changes back as INSERT,
 * UPDATE and DELETE statements. Reading goes through PSOpen, then PSGetRecords until it answers
 * false, then PSClose; m_reading and m_more carry the state between these calls. Writing is
 * PSApplyUpdates: it picks the delta's fields that belong to one table, builds a statement with
 * parameters for each row and runs the rows in one transaction, consulting the event handlers on
 * rows and errors. Any dataset can be read, but only an SQL one can be written.
 */
#include "platform/sql/DataSetProvider.h"

#include "platform/fb/Attachment.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QHash>
#include <memory>
#include <optional>

using namespace provider_messages;

namespace {

/// Table and column of a field's origin ("TABLE.COLUMN"); quotes removed.
struct OriginParts
{
    // Empty when the origin has no dot; PSApplyUpdates then leaves the field out, as it cannot
    // tell whose column it is.
    QString table;
    QString column;
};

QString unquote(const QString &name)
{
    QString n = name.trimmed();
    // The length test keeps a lone quote as it is, since that one character both starts and ends
    // the text. Doubled quotes inside become single ones: "My ""x""" gives My "x".
    if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        return n.mid(1, n.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return n;
}

OriginParts splitOrigin(const QString &origin)
{
    const int dot = origin.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), unquote(origin)};
    return {unquote(origin.left(dot)), unquote(origin.mid(dot + 1))};
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// One field of the delta that belongs to the table being written.
struct TableColumn
{
    // Position in the delta's FieldDefs, and so also in a row's OldValues and NewValues; not the
    // position among the table's columns.
    int index;
    // The column name from the origin, which may differ from the field's name when the query gives
    // the column an alias.
    QString name;
    TProviderFlags flags;
    bool blob;
};

/// A statement for one delta row.
struct RowStatement
{
    QString sql;
    // In the order of the question marks in `sql`: first the values written, then the old values
    // compared in WHERE.
    std::vector<Variant> params;
    bool empty = false; ///< nothing to write (an update that changes no column of the table)
};

/// A text longer than its column: the field, then the characters the column holds.
const QString SFieldTooLong =
    QStringLiteral("The value of field '%1' is too long: it holds at most %2 characters");

/// The engine says a text did not fit its column but not which: the first written text longer
/// than its column, named as its field is labelled.
std::optional<QString> tooLongMessage(const TDataSet *source, const TDeltaPacket &delta,
                                      const TDeltaRow &row, const std::vector<TableColumn> &columns)
{
    // A deleted row writes no text, so there is nothing that could be too long.
    if (row.UpdateStatus == usDeleted)
        return std::nullopt;
    for (const TableColumn &c : columns) {
        const TFieldDef &d = delta.FieldDefs[size_t(c.index)];
        const Variant &v = row.NewValues[size_t(c.index)];
        const bool text =
            d.DataType == ftString || d.DataType == ftFixedChar || d.DataType == ftWideString;
        // A size of 0 or less gives no limit to test against. With a size of 10, a text of 12
        // characters is reported and one of 10 is passed over.
        if (!text || d.Size <= 0 || v.isNull() || v.toString().size() <= d.Size)
            continue;
        const TField *field = source ? source->FindField(d.Name) : nullptr;
        return SFieldTooLong.arg(field ? field->DisplayName() : d.Name).arg(d.Size);
    }
    return std::nullopt;
}

} // namespace

TDataSetProvider::TDataSetProvider(QObject *AOwner) : TComponent(AOwner) {}

TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::SetDataSet(TDataSet *dataSet)
{
    // Setting the same dataset again must not end a read in progress; a different one closes the
    // old source first, so no half-read state carries over to the new.
    if (dataSet == m_dataSet)
        return;
    PSClose();
    m_dataSet = dataSet;
}

void TDataSetProvider::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_dataSet)
        m_dataSet = nullptr;
}

// Null when the source is missing or is no SQL dataset. Reading then goes field by field, while
// PSApplyUpdates refuses to write.
TCustomSQLDataSet *TDataSetProvider::sqlSource() const
{
    return qobject_cast<TCustomSQLDataSet *>(m_dataSet.data());
}

void TDataSetProvider::SetCommandText(const QString &text)
{
    if (!(m_options & poAllowCommandText))
        throw EDatabaseError(SCannotChangeCommandText);
    // Only these two kinds have a text to replace; any other source gives the same error as a
    // provider without the option.
    if (auto *q = qobject_cast<TSQLQuery *>(m_dataSet.data()))
        q->SQL().SetText(text);
    else if (auto *d = qobject_cast<TSQLDataSet *>(m_dataSet.data()))
        d->SetCommandText(text);
    else
        throw EDatabaseError(SCannotChangeCommandText);
}

// ---------------------------------------------------------------- reading

std::vector<TFieldDef> TDataSetProvider::PSOpen(const TParams &params)
{
    if (!m_dataSet)
        throw EDatabaseError(SNoDataSet);
    TDataSet *src = m_dataSet;
    // Closed first so that the source runs again with the new parameters instead of staying on the
    // rows of an earlier read.
    src->Close();
    if (TCustomSQLDataSet *sql = sqlSource())
        sql->PSSetParams(params);
    src->Open();
    std::vector<TFieldDef> defs;
    defs.reserve(size_t(src->FieldDefs().Count()));
    for (int i = 0; i < src->FieldDefs().Count(); ++i) {
        TFieldDef d = src->FieldDefs()[i];
        // The fields carry what the program set on them: flags, origin, read-only.
        if (TField *f = src->FindField(d.Name)) {
            // Changed only in the copy `d`, so the source's own definitions stay as the query gave
            // them.
            d.ProviderFlags = f->ProviderFlags();
            if (!f->Origin().isEmpty())
                d.Origin = f->Origin();
            if (f->ReadOnly())
                d.Attributes |= faReadonly;
            if (f->Size() > 0 && (d.DataType == ftString || d.DataType == ftFixedChar))
                d.Size = f->Size();
        }
        if (d.ProviderFlags.testFlag(pfHidden))
            d.Attributes |= faHiddenCol;
        d.FieldNo = i + 1;
        defs.push_back(std::move(d));
    }
    m_reading = true;
    // Known before any row is fetched, so PSGetRecords with a count of 0 can answer from it.
    m_more = !src->Eof();
    return defs;
}

bool TDataSetProvider::PSGetRecords(int count, std::vector<std::vector<Variant>> &rows)
{
    // Covers a call before PSOpen or after PSClose, and a source that was removed or closed in
    // between: there are simply no more rows.
    if (!m_reading || !m_dataSet || !m_dataSet->Active())
        return false;
    // Asks whether rows remain without moving the source.
    if (count == 0)
        return m_more;
    if (TCustomSQLDataSet *sql = sqlSource()) {
        m_more = sql->ReadRows(count, rows);
        return m_more;
    }
    // Any other dataset: field by field, in definition order.
    TDataSet *src = m_dataSet;
    const int width = src->FieldDefs().Count();
    // Looked up once for the whole call instead of once per row. A definition without a field
    // keeps a null pointer here, and its value stays null in each row.
    std::vector<TField *> fields(size_t(width), nullptr);
    for (int i = 0; i < width; ++i)
        fields[size_t(i)] = src->FindField(src->FieldDefs()[i].Name);
    // Counts the rows of this call only, as `rows` may already hold others. A negative count reads
    // to the end. With 3 rows and a count of 2, the first call adds two and answers true, the
    // second adds one and answers false.
    int n = 0;
    while (!src->Eof() && (count < 0 || n < count)) {
        std::vector<Variant> row(size_t(width), Variant::null());
        for (int i = 0; i < width; ++i)
            if (fields[size_t(i)])
                row[size_t(i)] = fields[size_t(i)]->Value();
        rows.push_back(std::move(row));
        ++n;
        src->Next();
    }
    m_more = !src->Eof();
    return m_more;
}

void TDataSetProvider::PSClose()
{
    // Reset even when the source is already gone, so a later PSGetRecords answers false.
    m_reading = false;
    m_more = false;
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Close();
}

// ---------------------------------------------------------------- writing

QString TDataSetProvider::tableName()
{
    QString table;
    if (TCustomSQLDataSet *sql = sqlSource())
        table = sql->PSGetTableName();
    if (OnGetTableName)
        OnGetTableName(this, m_dataSet, table);
    // Without quotes the name can be compared with the unquoted origins; quoteIdentifier puts them
    // back when a statement is built.
    return unquote(table);
}

std::vector<Variant> TDataSetProvider::currentValues(const TDeltaPacket &delta,
                                                     const TDeltaRow &row, const QString &table,
                                                     const std::vector<int> &columns,
                                                     const QStringList &columnNames)
{
    // Reads the row as the database holds it now, by its key, for the reconcile handler.
    std::vector<Variant> out;
    TCustomSQLDataSet *src = sqlSource();
    if (!src || !src->SQLConnection() || columns.empty())
        return out;
    QStringList keys;
    std::vector<Variant> keyValues;
    for (size_t k = 0; k < columns.size(); ++k) {
        const TFieldDef &d = delta.FieldDefs[size_t(columns[k])];
        if (!d.ProviderFlags.testFlag(pfInKey))
            continue;
        const Variant &v = row.OldValues[size_t(columns[k])];
        // A key part that is NULL would never match with "=", so the row cannot be looked up.
        if (v.isNull())
            return out;
        // The number is the position in `columns`, so it may skip values, as in :K0 and :K2. The
        // values below are therefore set by order of appearance, not by name.
        keys << fb::quoteIdentifier(columnNames[int(k)]) + QStringLiteral(" = :K%1").arg(k);
        keyValues.push_back(v);
    }
    if (keys.isEmpty())
        return out;
    QStringList select;
    for (const QString &c : columnNames)
        select << fb::quoteIdentifier(c);
    try {
        TSQLQuery q;
        q.SetSQLConnection(src->SQLConnection());
        q.SetGetMetadata(false);
        q.SQL().SetText(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(select.join(QStringLiteral(", ")), fb::quoteIdentifier(table),
                                 keys.join(QStringLiteral(" AND "))));
        for (int i = 0; i < q.Params().Count(); ++i)
            q.Params()[i].SetValue(keyValues[size_t(i)]);
        q.Open();
        if (q.Eof())
            return out;
        // As wide as the whole delta, so the caller can use delta field indexes; fields that are
        // not from this table keep a default Variant.
        out.assign(delta.FieldDefs.size(), Variant());
        for (size_t k = 0; k < columns.size(); ++k)
            out[size_t(columns[k])] = q.Fields()[int(k)]->Value();
    } catch (const Exception &) {
        // This read only adds detail to an error already being reported, so its own failure must
        // not replace that error: the caller gets no values instead.
        out.clear();
    }
    return out;
}

TApplyResult TDataSetProvider::PSApplyUpdates(const TDeltaPacket &delta, int maxErrors)
{
    TApplyResult result;
    m_lastStatements.clear();
    // An empty delta returns before the checks below, so applying nothing succeeds even on a
    // read-only provider or one without a source.
    if (delta.IsEmpty())
        return result;
    if (m_options & poReadOnly)
        throw EDatabaseError(SReadOnlyProvider.arg(Name()));
    TCustomSQLDataSet *src = sqlSource();
    if (!src)
        throw EDatabaseError(SNoDataSet);

    const QString table = tableName();
    // The fields of the delta that live in that table, by their origins.
    std::vector<TableColumn> columns;
    for (size_t i = 0; i < delta.FieldDefs.size(); ++i) {
        const TFieldDef &d = delta.FieldDefs[i];
        const OriginParts o = splitOrigin(d.Origin);
        // Fields of joined tables and computed ones drop out here, so they are neither written nor
        // compared.
        if (table.isEmpty() || o.table.isEmpty() || o.column.isEmpty() || !sameName(o.table, table))
            continue;
        columns.push_back({int(i), o.column, d.ProviderFlags, IsBlobType(d.DataType)});
    }
    std::vector<int> columnIndexes;
    QStringList columnNames;
    for (const TableColumn &c : columns) {
        columnIndexes.push_back(c.index);
        columnNames << c.name;
    }

    // Filled only when a handler is there to look at it; without one, a large apply avoids a
    // second copy of the delta.
    std::unique_ptr<TClientDataSet> deltaDS;
    if (BeforeUpdateRecord || AfterUpdateRecord || OnUpdateData || OnUpdateError) {
        deltaDS = std::make_unique<TClientDataSet>();
        deltaDS->LoadDelta(delta);
    }
    if (OnUpdateData)
        OnUpdateData(this, deltaDS.get());

    const QString quotedTable = fb::quoteIdentifier(table);
    QStringList quoted;
    for (const TableColumn &c : columns)
        quoted << fb::quoteIdentifier(c.name);
    // Decides whether a column's old value goes into WHERE. `changedToo` is true for updates only,
    // so a delete under upWhereChanged compares just the key, while upWhereAll also compares the
    // other columns marked pfInWhere.
    auto inWhere = [&](const TDeltaRow &row, const TableColumn &c, bool changedToo) {
        bool use = false;
        switch (m_updateMode) {
        case upWhereAll:
            use = c.flags.testFlag(pfInWhere) || c.flags.testFlag(pfInKey);
            break;
        case upWhereChanged:
            use = c.flags.testFlag(pfInKey) ||
                  (changedToo && c.flags.testFlag(pfInWhere) && row.Changed(c.index));
            break;
        case upWhereKeyOnly:
            use = c.flags.testFlag(pfInKey);
            break;
        }
        // Blobs cannot be compared in a WHERE clause.
        return use && !c.blob;
    };
    // Rows that write and compare the same columns share one statement text: the text is made
    // once per shape, and the source prepares it once.
    QHash<QByteArray, QString> texts;
    // One statement and one shape for every row: filled afresh per row, so a large apply does
    // not allocate them row by row.
    RowStatement built;
    // The key of `texts`: one character for the kind of row, one per column for "written", then
    // one per column for "compared". For two columns, an update that writes the second and
    // compares the first has "01" and then "10" after its first character.
    QByteArray shape;
    // Returns a reference to `built`, which the next call overwrites. Its errors are raised inside
    // the row's try block, so a missing table or key counts as that row's error and goes to
    // OnUpdateError like an engine error.
    auto buildStatement = [&](const TDeltaRow &row) -> const RowStatement & {
        built.params.clear();
        built.empty = false;
        // Tested per row and not before the loop, so a BeforeUpdateRecord handler that applies the
        // rows itself can work without a table name.
        if (table.isEmpty())
            throw EDatabaseError(SNoTableName);
        const size_t n = columns.size();
        shape.fill('0', qsizetype(2 * n + 1));
        shape[0] = char('0' + int(row.UpdateStatus));
        int written = 0, compared = 0;
        if (row.UpdateStatus != usDeleted) {
            for (size_t k = 0; k < n; ++k) {
                const TableColumn &c = columns[k];
                if (!c.flags.testFlag(pfInUpdate))
                    continue;
                // A NULL the user set in a new row looks the same as an unset column here, so it
                // is left out of the INSERT too.
                const Variant &v = row.NewValues[size_t(c.index)];
                // An insert leaves unset columns to the table's defaults.
                if (row.UpdateStatus == usInserted ? v.isNull() : !row.Changed(c.index))
                    continue;
                shape[qsizetype(1 + k)] = '1';
                built.params.push_back(v);
                ++written;
            }
            // Happens when only fields of other tables, or ones without pfInUpdate, were changed.
            // `sql` still holds an earlier row's text then, so the caller must test `empty` first.
            if (row.UpdateStatus == usModified && written == 0) {
                built.empty = true;
                return built;
            }
        }
        if (row.UpdateStatus != usInserted) {
            for (size_t k = 0; k < n; ++k) {
                if (!inWhere(row, columns[k], row.UpdateStatus == usModified))
                    continue;
                const Variant &old = row.OldValues[size_t(columns[k].index)];
                // An old NULL compares with IS NULL.
                shape[qsizetype(1 + n + k)] = old.isNull() ? 'N' : '1';
                if (!old.isNull())
                    built.params.push_back(old);
                ++compared;
            }
            // Without a condition the statement would change or delete every row of the table.
            if (compared == 0)
                throw EDatabaseError(SNoKeySpecified);
        }
        auto it = texts.constFind(shape);
        if (it != texts.constEnd()) {
            // When the previous row had the same shape, the string already shares the cached text
            // and needs no assignment.
            if (!built.sql.isSharedWith(*it))
                built.sql = *it;
            return built;
        }
        QStringList names, where;
        for (size_t k = 0; k < n; ++k) {
            if (shape[qsizetype(1 + k)] == '1')
                names << quoted[qsizetype(k)];
            const char w = shape[qsizetype(1 + n + k)];
            if (w == 'N')
                where << quoted[qsizetype(k)] + QStringLiteral(" IS NULL");
            else if (w == '1')
                where << quoted[qsizetype(k)] + QStringLiteral(" = ?");
        }
        const QString whereText = QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (row.UpdateStatus == usInserted) {
            // No column to write still has to make a row, with the table's defaults in all its
            // columns.
            built.sql = names.isEmpty()
                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable)
                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quotedTable, names.join(QStringLiteral(", ")),
                                    QStringList(names.size(), QStringLiteral("?"))
                                        .join(QStringLiteral(", ")));
        } else if (row.UpdateStatus == usModified) {
            // The separator carries the " = ?" of each name but the last, which gets its own at
            // the end: A and B become "A = ?, B = ?".
            built.sql = QStringLiteral("UPDATE %1 SET %2")
                         .arg(quotedTable,
                              names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ?")) +
                     whereText;
        } else {
            built.sql = QStringLiteral("DELETE FROM %1").arg(quotedTable) + whereText;
        }
        texts.insert(shape, built.sql);
        return built;
    };

    TransactionScope transaction(*src->PSConnection());
    bool stop = false;
    // `stop` ends the loop after the row that went over the error limit or was aborted; the rows
    // behind it are not tried.
    for (size_t r = 0; r < delta.Rows.size() && !stop; ++r) {
        const TDeltaRow &row = delta.Rows[r];
        const TUpdateKind kind = row.UpdateStatus == usInserted  ? ukInsert
                                 : row.UpdateStatus == usDeleted ? ukDelete
                                                                 : ukModify;
        // Record numbers start at 1 and delta rows at 0; this puts the handlers' dataset on the
        // row being applied.
        if (deltaDS)
            deltaDS->SetRecNo(int(r) + 1);
        QString context;
        bool retried = false;
        // Runs once per row, or twice when the error handler asks for the row to be applied again.
        // The second pass goes through the handlers and the building of the statement anew.
        for (;;) {
            try {
                if (kind == ukInsert && (m_options & poDisableInserts))
                    throw EDatabaseError(SNoInserts);
                if (kind == ukModify && (m_options & poDisableEdits))
                    throw EDatabaseError(SNoEdits);
                if (kind == ukDelete && (m_options & poDisableDeletes))
                    throw EDatabaseError(SNoDeletes);
                bool applied = false;
                if (BeforeUpdateRecord)
                    BeforeUpdateRecord(this, m_dataSet, deltaDS.get(), kind, applied);
                // A handler that sets `applied` has written the row itself; only the statement is
                // skipped, and AfterUpdateRecord still runs.
                if (!applied) {
                    const RowStatement &st = buildStatement(row);
                    if (!st.empty) {
                        context = st.sql;
                        m_lastStatements << st.sql;
                        const int affected = src->PSExecuteStatement(st.sql, st.params);
                        // The WHERE clause holds the values the client read, so no match means
                        // that another user has changed or deleted the row since. An insert has no
                        // such condition.
                        if (affected == 0 && kind != ukInsert)
                            throw EDatabaseError(SRecordChanged);
                        if (affected > 1 && kind != ukInsert &&
                            !(m_options & poAllowMultiRecordUpdates))
                            throw EDatabaseError(STooManyRecordsModified);
                    }
                }
                if (AfterUpdateRecord)
                    AfterUpdateRecord(this, m_dataSet, deltaDS.get(), kind);
                break;
            } catch (const Exception &e) {
                int code = 0;
                QString message = e.Message();
                if (const auto *dbx = dynamic_cast<const TDBXError *>(&e)) {
                    code = int(dbx->NativeError());
                    // The SQL standard's state for a text cut off on the right. When no written
                    // text is found too long, the engine's own message stays.
                    if (dbx->SQLState() == QLatin1String("22001"))
                        message = tooLongMessage(m_dataSet, delta, row, columns).value_or(message);
                }
                EUpdateError ue(message, context, code,
                                result.Errors.empty() ? 0 : result.Errors.back().ErrorCode);
                // The answer when no handler is set: the error is recorded and the next row is
                // tried.
                TResolverResponse response = rrSkip;
                if (OnUpdateError)
                    OnUpdateError(this, deltaDS.get(), ue, kind, response);
                // Only one retry: a handler that keeps answering rrApply would otherwise loop for
                // ever. The second failure is recorded like a skipped row.
                if (response == rrApply && !retried) {
                    retried = true;
                    continue;
                }
                // Neither answer records an error, so the row does not count towards maxErrors.
                if (response == rrIgnore || response == rrMerge)
                    break;
                TUpdateErrorInfo info;
                info.RowIndex = int(r);
                info.Message = ue.Message();
                info.ErrorCode = code;
                // Tests the exception's own text, as only a row that was not found has current
                // values worth reading. An insert has no old key to read them by.
                if (kind != ukInsert && e.Message() == SRecordChanged)
                    info.CurValues = currentValues(delta, row, table, columnIndexes, columnNames);
                result.Errors.push_back(std::move(info));
                // With maxErrors 0 the first recorded error stops the apply, with 2 the third one
                // does, and a negative value sets no limit.
                if (response == rrAbort || (maxErrors >= 0 && result.ErrorCount() > maxErrors)) {
                    result.RolledBack = true;
                    stop = true;
                }
                break;
            }
        }
    }
    // Errors within the limit do not undo the rest: if 2 rows of 10 fail and 5 errors are allowed,
    // the other 8 are committed and the 2 are listed in the result.
    if (result.RolledBack)
        transaction.rollback();
    else
        transaction.commit();
    return result;
}
