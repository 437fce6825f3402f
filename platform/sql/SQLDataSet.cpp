/*
 * Runs SQL statements and reads their rows forward only, as datasets over a shared TSQLConnection.
 * Opening prepares the command text, binds the parameters, opens an engine cursor and describes
 * its columns; fetches then turn each engine row into Variants by a reading kind chosen per
 * column. Execution takes the same prepare and bind steps but runs in a writable transaction. A
 * prepared statement outlives both its cursor and its transaction, so every reuse first moves it
 * to the transaction in force. The query, command text and stored procedure classes differ in
 * where the text comes from and in when prepared statements are dropped.
 */
#include "platform/sql/SQLDataSet.h"

#include "platform/core/ScopeGuards.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <atomic>
#include <set>

using namespace sql_messages;

// ---------------------------------------------------------------- fields and values

TSQLTimeStampField::TSQLTimeStampField(QObject *AOwner) : TDateTimeField(AOwner)
{
    SetDataTypeInternal(ftTimeStamp);
}

// Must agree with columnRead, which picks how the same column is fetched. A CHAR or VARCHAR in the
// octets character set is binary, so it becomes a bytes field instead of a string; a type with no
// case here ends as ftUnknown and is fetched through the general fb::Value route.
TFieldType FieldTypeOfColumn(const fb::ColumnInfo &column)
{
    switch (column.type) {
    case fb::ColumnType::Smallint:
        return ftSmallint;
    case fb::ColumnType::Integer:
        return ftInteger;
    case fb::ColumnType::Bigint:
        return ftLargeint;
    case fb::ColumnType::Numeric:
        return ftFMTBcd;
    case fb::ColumnType::Float:
    case fb::ColumnType::Double:
        return ftFloat;
    case fb::ColumnType::Char:
        return column.charset == fb::CharsetOctets ? ftBytes : ftFixedChar;
    case fb::ColumnType::Varchar:
        return column.charset == fb::CharsetOctets ? ftVarBytes : ftString;
    case fb::ColumnType::Date:
        return ftDate;
    case fb::ColumnType::Time:
        return ftTime;
    case fb::ColumnType::Timestamp:
        return ftTimeStamp;
    case fb::ColumnType::Boolean:
        return ftBoolean;
    case fb::ColumnType::TextBlob:
        return ftMemo;
    case fb::ColumnType::Blob:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

// The Variant kinds chosen here are the ones fetchInto produces directly for each ColumnRead, so a
// value read through either route has the same kind. Change both together.
Variant VariantFromValue(const fb::Value &value)
{
    struct Visitor
    {
        Variant operator()(std::monostate) const { return Variant::null(); }
        Variant operator()(bool v) const { return Variant(v); }
        Variant operator()(std::int16_t v) const { return Variant(int(v)); }
        Variant operator()(std::int32_t v) const { return Variant(int(v)); }
        Variant operator()(std::int64_t v) const { return Variant(qint64(v)); }
        // Widening keeps the single-precision value exactly, so a stored 0.1 arrives as about
        // 0.10000000149 and does not compare equal to the double 0.1.
        Variant operator()(float v) const { return Variant(double(v)); }
        Variant operator()(double v) const { return Variant(v); }
        Variant operator()(const Decimal &v) const { return Variant(v); }
        Variant operator()(const QString &v) const { return Variant(v); }
        Variant operator()(const QByteArray &v) const { return Variant(v); }
        Variant operator()(const QDate &v) const { return Variant(TDateTime::fromDate(v)); }
        Variant operator()(const QTime &v) const { return Variant(TDateTime::fromTime(v)); }
        Variant operator()(const QDateTime &v) const
        {
            // The date and time are taken as they stand: no time zone conversion takes place, and
            // a zone or offset carried by the QDateTime is dropped.
            return Variant(TDateTime::fromDateTime(v.date(), v.time()));
        }
        Variant operator()(const fb::LocalTimestamp &v) const
        {
            return Variant(TDateTime::fromDateTime(v.date, v.time));
        }
    };
    return std::visit(Visitor(), value.variant());
}

// Unassigned and Null both become a database NULL. `type` matters for date and time values alone;
// the other kinds are passed on in their own form, whatever the target column is.
fb::Value ValueFromVariant(const Variant &value, fb::ColumnType type)
{
    switch (value.kind()) {
    case Variant::Unassigned:
    case Variant::Null:
        return fb::Value();
    case Variant::Int32:
        return fb::Value(int(value.toInt()));
    case Variant::Int64:
        return fb::Value(static_cast<long long>(value.toInt64()));
    case Variant::Double:
        return fb::Value(value.toDouble());
    case Variant::DecimalKind:
        return fb::Value(value.toDecimal());
    case Variant::Bool:
        return fb::Value(value.toBool());
    case Variant::DateTime: {
        const TDateTime dt = value.toDateTime();
        // One Variant kind serves three column types, so the target decides which part is sent. A
        // value with a day and 14:30 sends the day alone to a Date column, 14:30 alone to a Time
        // column and both to anything else.
        if (type == fb::ColumnType::Date)
            return fb::Value(dt.toDate());
        if (type == fb::ColumnType::Time)
            return fb::Value(dt.toTime());
        return fb::Value(dt.toDateTime());
    }
    case Variant::String:
        return fb::Value(value.toString());
    case Variant::Bytes:
        return fb::Value(value.toBytes());
    }
    return fb::Value();
}

namespace {

// A NUMERIC(6,2) is stored in 32 bits, so it reports 9 digits here, not 6. Anything that is
// neither of the two smaller storage types reports 18.
int precisionOfColumn(const fb::ColumnInfo &c)
{
    // The message describes storage, not declared precision: give the storage's digits.
    switch (c.sqlType) {
    case 500:
        return 4; // SQL_SHORT
    case 496:
        return 9; // SQL_LONG
    default:
        return 18; // SQL_INT64
    }
}

// A name that quoteIdentifier returns unchanged becomes :NAME; one it would have to quote, such as
// MY PARAM, becomes :"MY PARAM", so that the blank does not end the name when the text is parsed.
QString paramMarker(const QString &name)
{
    return fb::quoteIdentifier(name) == name ? QLatin1Char(':') + name
                                             : QStringLiteral(":\"%1\"").arg(name);
}

} // namespace

// ---------------------------------------------------------------- TCustomSQLDataSet

TCustomSQLDataSet::TCustomSQLDataSet(QObject *AOwner) : TDataSet(AOwner), m_masterLink(this)
{
    m_masterLink.OnMasterChange = [this] { masterChanged(); };
}

TCustomSQLDataSet::~TCustomSQLDataSet()
{
    // Closing has to happen in this destructor, while this class's own InternalClose can still be
    // reached; a virtual call from a base destructor would no longer get there. An exception
    // leaving a destructor would end the program, hence the catch.
    try {
        Close();
    } catch (...) {
        // Closing a cursor on a lost connection can fail; the handles go away regardless.
    }
    m_statement.reset();
    m_spareStatement.reset();
    m_psStatements.clear();
    if (m_connection)
        m_connection->UnregisterDataSet(this);
}

// Only a closed dataset may change connection. Its statements are prepared on the old connection's
// attachment, so they are released before the dataset is unregistered there and registered with
// the new one.
void TCustomSQLDataSet::SetSQLConnection(TSQLConnection *connection)
{
    if (connection == m_connection)
        return;
    CheckInactive();
    releaseStatements();
    if (m_connection)
        m_connection->UnregisterDataSet(this);
    m_connection = connection;
    if (m_connection)
        m_connection->RegisterDataSet(this);
}

void TCustomSQLDataSet::SetDataSource(TDataSource *source)
{
    if (source && source->DataSet() == this)
        throw EDatabaseError(dataset_messages::SCircularDataLink);
    m_masterLink.SetDataSource(source);
}

TSQLConnection *TCustomSQLDataSet::checkConnection() const
{
    if (!m_connection)
        throw EDatabaseError(SMissingSQLConnection);
    m_connection->CheckConnected();
    return m_connection;
}

void TCustomSQLDataSet::RefreshParams(const QString &text)
{
    if (m_paramCheck)
        m_params.ParseSQL(text, true);
}

// Forgets everything prepared, including what SetPrepared asked to keep. The cursor goes first
// because it was opened from m_statement.
void TCustomSQLDataSet::releaseStatements()
{
    m_cursor.reset();
    m_statement.reset();
    m_spareStatement.reset();
    m_spareSql.clear();
    m_psStatements.clear();
    m_prepared = false;
    m_preparedSql.clear();
}

// Called when the text changes. With texts A and B: leaving A puts its statement aside, and B is
// then prepared. Going back to A swaps the two, so A is current again and B is the spare. Going on
// to a third text C instead leaves A in m_statement, where preparing C replaces it. An explicit
// Prepared state is lost in each case.
void TCustomSQLDataSet::setStatementAside()
{
    m_cursor.reset();
    if (m_statement) {
        // Two slots: the statement just used goes aside and the one set aside before comes
        // back, so a query switched between two texts prepares neither of them again.
        const bool olderFits = m_spareStatement && m_spareParamCheck == m_paramCheck;
        // The five values describe one statement and have to travel together. A parameter order
        // left behind would bind values to the wrong marks, and an id left behind would make
        // describeFields reuse the wrong description.
        std::swap(m_statement, m_spareStatement);
        std::swap(m_statementId, m_spareStatementId);
        std::swap(m_preparedSql, m_spareSql);
        std::swap(m_paramOrder, m_spareParamOrder);
        m_spareParamCheck = m_paramCheck;
        // After the swap m_statement holds the older spare. It is dropped when it was prepared
        // under the other ParamCheck setting, because the same text would then have been parsed
        // differently and its marks would not match.
        if (!olderFits) {
            m_statement.reset();
            m_preparedSql.clear();
        }
    } else {
        m_preparedSql.clear();
    }
    m_psStatements.clear();
    m_prepared = false;
}

// The spare can go at any time, since setStatementAside closes the cursor before putting a
// statement there. The current statement stays while a cursor is open on it or while SetPrepared
// holds it.
void TCustomSQLDataSet::releaseIdleStatement()
{
    m_spareStatement.reset();
    m_spareSql.clear();
    if (!m_cursorOpen && !m_prepared) {
        m_statement.reset();
        m_psStatements.clear();
        m_preparedSql.clear();
    }
}

// Leaves m_statement prepared for the current text and attached to `transaction`, trying the
// current statement first, then the spare, and preparing anew only when neither matches. The text
// is compared exactly, so a changed blank counts as a new statement. Text of blanks alone raises.
void TCustomSQLDataSet::prepareStatement(fb::Transaction &transaction)
{
    const QString text = GetCommandText();
    if (text.trimmed().isEmpty())
        throw EDatabaseError(SNoSQLStatement);
    if (m_statement && m_preparedSql == text) {
        m_statement->setTransaction(transaction);
        return;
    }
    if (m_spareStatement && m_spareSql == text && m_spareParamCheck == m_paramCheck) {
        std::swap(m_statement, m_spareStatement);
        std::swap(m_statementId, m_spareStatementId);
        std::swap(m_preparedSql, m_spareSql);
        std::swap(m_paramOrder, m_spareParamOrder);
        m_spareParamCheck = m_paramCheck;
        // The current slot can be empty, for example when text A was set aside, B was set but
        // never prepared, and A came back. The swap then empties the spare slot, and its text has
        // to be cleared with it.
        if (!m_spareStatement)
            m_spareSql.clear();
        m_statement->setTransaction(transaction);
        return;
    }
    QString positional = text;
    m_paramOrder.clear();
    if (m_paramCheck) {
        // The engine takes positional marks only, so ParseParamNames rewrites the text into
        // `positional` and m_paramOrder remembers which name belongs to each mark. With ParamCheck
        // off the text goes out unchanged and the order stays empty, which sends bindParams down
        // its '?' branch.
        for (const QString &n : ParseParamNames(text, &positional))
            m_paramOrder.push_back(n);
    }
    try {
        m_statement = std::make_unique<fb::Statement>(m_connection->Attachment(), transaction);
        m_statement->prepare(positional);
        // Datasets of other threads prepare too (a report read on a worker).
        static std::atomic<std::uint64_t> lastStatementId{0};
        // Ids start at 1 and are not shared between datasets, so 0 can mean that nothing was
        // prepared yet. A new id is what makes describeFields describe again.
        m_statementId = ++lastStatementId;
    } catch (const fb::Error &e) {
        m_statement.reset();
        TDBXError::Raise(e);
    }
    m_preparedSql = text;
}

bool TCustomSQLDataSet::Prepared() const
{
    // A statement alone is not enough: closed datasets keep one just for reuse, and
    // releaseIdleStatement may drop it. m_prepared marks the ones a caller asked to keep.
    return m_prepared && m_statement;
}

void TCustomSQLDataSet::SetPrepared(bool value)
{
    if (value == Prepared())
        return;
    if (!value) {
        CheckInactive();
        m_statement.reset();
        m_preparedSql.clear();
        m_prepared = false;
        return;
    }
    // Preparing writes nothing, so a read-only transaction will do. When it is an implicit one it
    // ends here, while the statement lives on and is moved to another transaction by the next
    // prepareStatement.
    StatementTransaction t(*checkConnection(), true);
    prepareStatement(*t);
    t.commit();
    m_prepared = true;
}

// Gives every mark of the prepared statement a value or raises. m_paramOrder needs one entry per
// mark, so a name used at two places in the text has to stand in it twice; both marks then take
// the value of the same parameter.
void TCustomSQLDataSet::bindParams()
{
    fb::Statement &s = *m_statement;
    const int n = s.paramCount();
    for (int i = 0; i < n; ++i) {
        const TParam *p = nullptr;
        if (!m_paramOrder.empty()) {
            if (size_t(i) < m_paramOrder.size()) {
                // Parameters made from the text stand in its order: the search by name (folding
                // case, parameter by parameter) is for the rest.
                const QString &name = m_paramOrder[size_t(i)];
                p = i < m_params.Count() && m_params[i].Name() == name ? &m_params[i]
                                                                       : m_params.FindParam(name);
            }
            if (!p)
                throw EDatabaseError(SParamNotSet.arg(size_t(i) < m_paramOrder.size()
                                                          ? m_paramOrder[size_t(i)]
                                                          : QString::number(i + 1)));
        } else {
            // '?' marks: the input parameters in order.
            int k = -1;
            // Output and result parameters have no mark in the text, so they are passed over while
            // counting. With parameters O (output), A and B (inputs), the second mark, i = 1,
            // skips O, counts A as 0 and B as 1, and takes B.
            for (int j = 0; j < m_params.Count(); ++j) {
                if (m_params[j].ParamType() == ptOutput || m_params[j].ParamType() == ptResult)
                    continue;
                if (++k == i) {
                    p = &m_params[j];
                    break;
                }
            }
            if (!p)
                throw EDatabaseError(SParamNotSet.arg(i + 1));
        }
        try {
            // The type the engine reports for the mark decides how a date and time value is cut
            // down. A value the engine layer refuses is raised as InvalidParameter, which tells it
            // apart from a failure of the statement itself.
            s.setValue(i, ValueFromVariant(p->Value(), s.paramInfo(i).type));
        } catch (const fb::Error &e) {
            TDBXError::Raise(e, TDBXErrorCodes::InvalidParameter);
        }
    }
}

// Chosen once per column when the statement is described, so that fetchInto does not examine the
// column type for every row. Blobs and types without a case use Value, the route over fb::Value.
TCustomSQLDataSet::ColumnRead TCustomSQLDataSet::columnRead(const fb::ColumnInfo &column)
{
    // The kinds VariantFromValue gives for the values of each column type.
    switch (column.type) {
    case fb::ColumnType::Smallint:
    case fb::ColumnType::Integer:
        return ColumnRead::Int32;
    case fb::ColumnType::Bigint:
        return ColumnRead::Int64;
    case fb::ColumnType::Numeric:
        return ColumnRead::Decimal;
    case fb::ColumnType::Float:
    case fb::ColumnType::Double:
        return ColumnRead::Double;
    case fb::ColumnType::Char:
    case fb::ColumnType::Varchar:
        return column.charset == fb::CharsetOctets ? ColumnRead::Bytes : ColumnRead::Text;
    case fb::ColumnType::Date:
    case fb::ColumnType::Time:
    case fb::ColumnType::Timestamp:
        return ColumnRead::DateTime;
    case fb::ColumnType::Boolean:
        return ColumnRead::Bool;
    default:
        return ColumnRead::Value;
    }
}

// The saved description is valid for one statement id and one metadata setting, as the key flags
// depend on the latter. m_columnReads is not refilled on the quick path: it still holds what
// describeStatement worked out for this same statement.
void TCustomSQLDataSet::describeFields()
{
    // A window opens the same statement again for every record: what its description gave is
    // kept, as it stood before any descendant adjusted the definitions.
    if (m_statementId != 0 && m_describedId == m_statementId &&
        m_describedWithMetadata == m_getMetadata) {
        FieldDefs().Clear();
        for (const TFieldDef &d : m_describedDefs)
            FieldDefs().AddFieldDef() = d;
        FieldDefs().SetUpdated(true);
        return;
    }
    describeStatement();
    m_describedDefs.assign(FieldDefs().begin(), FieldDefs().end());
    m_describedId = m_statementId;
    m_describedWithMetadata = m_getMetadata;
}

// Builds one field definition and one reading kind per result column, in column order. fetchInto
// relies on m_columnReads having exactly one entry for each column of the statement.
void TCustomSQLDataSet::describeStatement()
{
    FieldDefs().Clear();
    const fb::Statement &s = *m_statement;
    const int n = s.columnCount();
    m_columnReads.assign(size_t(n), ColumnRead::Value);
    std::map<QString, QStringList> keys;
    for (int i = 0; i < n; ++i) {
        const fb::ColumnInfo &c = s.column(i);
        m_columnReads[size_t(i)] = columnRead(c);
        QString name = c.alias.isEmpty() ? c.name : c.alias;
        if (name.isEmpty())
            name = QStringLiteral("COLUMN%1").arg(i + 1);
        // A repeated column name (a join of tables with the same column) gets a suffix.
        if (FieldDefs().IndexOf(name) >= 0) {
            // Three columns named ID become ID, ID_1 and ID_2: the third finds ID and ID_1 taken
            // and stops at k = 2. Looking names up in the definitions made so far also avoids a
            // clash with a column that is really called ID_1.
            int k = 1;
            while (FieldDefs().IndexOf(QStringLiteral("%1_%2").arg(name).arg(k)) >= 0)
                ++k;
            name = QStringLiteral("%1_%2").arg(name).arg(k);
        }
        TFieldDef &d = FieldDefs().AddFieldDef();
        d.Name = name;
        d.DataType = FieldTypeOfColumn(c);
        d.FieldNo = i + 1;
        d.Required = false;
        switch (d.DataType) {
        case ftString:
        case ftFixedChar:
        case ftBytes:
        case ftVarBytes:
            // The size is given in characters where the engine reports it; the fallback is the
            // column's length in its message.
            d.Size = c.charLength > 0 ? c.charLength : int(c.length);
            break;
        case ftFMTBcd:
            // The engine gives the scale as a negative power of ten, so a NUMERIC(9,2) has scale
            // -2 and gets Size 2, the number of decimals.
            d.Size = -c.scale;
            d.Precision = precisionOfColumn(c);
            break;
        default:
            break;
        }
        if (!c.relation.isEmpty() && !c.name.isEmpty())
            d.Origin = c.relation + QLatin1Char('.') + c.name;
        // Blob columns may be written by an update but are kept out of its WHERE clause, where the
        // other columns can serve to find the row again.
        d.ProviderFlags = IsBlobType(d.DataType) ? TProviderFlags(pfInUpdate)
                                                 : TProviderFlags(pfInUpdate | pfInWhere);
        // The key is looked up once per table, and by the column's real name instead of its alias,
        // so SELECT ID AS CODE still marks CODE as a key field. Computed columns have no table and
        // never get the flag.
        if (m_getMetadata && !c.relation.isEmpty() && !c.name.isEmpty()) {
            auto it = keys.find(c.relation);
            if (it == keys.end())
                it = keys.emplace(c.relation, m_connection->GetPrimaryKeyColumns(c.relation)).first;
            if (it->second.contains(c.name))
                d.ProviderFlags |= pfInKey;
        }
    }
    FieldDefs().SetUpdated(true);
}

// Describes the columns without running the statement, so parameters need no values yet. The
// statement stays prepared, and an open of the same text reuses it.
void TCustomSQLDataSet::InternalInitFieldDefs()
{
    StatementTransaction t(*checkConnection(), true);
    prepareStatement(*t);
    describeFields();
    t.commit();
}

// The order matters: master values must be in the parameters before bindParams, the transaction
// must be known before prepareStatement, and the statement must be prepared before its marks can
// be bound or its columns described.
void TCustomSQLDataSet::InternalOpen()
{
    TSQLConnection *c = checkConnection();
    if (TDataSet *master = m_masterLink.DataSet(); master && master->Active()) {
        // Each parameter named like a field of the active master takes that field's current value;
        // the others keep what the caller set. With parameters CUSTOMER_ID and STATUS and a master
        // that has only CUSTOMER_ID, the link is told CUSTOMER_ID. The list is passed on only when
        // it differs from the one already set.
        QStringList linked;
        for (int i = 0; i < m_params.Count(); ++i) {
            TParam &p = m_params[i];
            if (TField *f = master->FindField(p.Name())) {
                p.AssignField(f);
                linked << f->FieldName();
            }
        }
        if (m_masterLink.FieldNames() != linked.join(QLatin1Char(';')))
            m_masterLink.SetFieldNames(linked.join(QLatin1Char(';')));
    }
    m_transactionEnded = false;
    if (fb::Transaction *t = c->CurrentTransaction()) {
        // Inside an explicit transaction the cursor only borrows it, and cursorTransactionEnded
        // tells the dataset when it is gone. Otherwise m_ownTransaction holds a share that keeps
        // the read transaction alive as long as this cursor.
        m_cursorTransaction = t;
    } else {
        m_ownTransaction = c->ReadTransaction();
        m_cursorTransaction = m_ownTransaction.get();
    }
    prepareStatement(*m_cursorTransaction);
    bindParams();
    try {
        m_cursor = std::make_unique<fb::ResultSet>(m_statement->openCursor());
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
    m_cursor->setTrimChar(c->TrimFixedChar());
    describeFields();
    m_values.assign(m_columnReads.size(), Variant::null());
    m_hasRow = false;
    m_atEnd = false;
    m_replayFirst = false;
    m_recNo = 0;
    m_cursorOpen = true;
    m_rowsAffected = -1;
}

// Fields can be made only after InternalOpen, which fills the definitions they are built from. A
// single existing data field means the caller defined the set, so no others are added; calculated
// and lookup fields alone do not count as such a set.
void TCustomSQLDataSet::OpenCursor()
{
    InternalOpen();
    bool persistent = false;
    for (TField *f : Fields())
        if (f->FieldKind() == fkData)
            persistent = true;
    if (!persistent) {
        // The driver's own field class for timestamps; the rest as the dataset layer makes them.
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            const TFieldDef &d = FieldDefs()[i];
            TField *f = nullptr;
            if (d.DataType == ftTimeStamp) {
                f = new TSQLTimeStampField(this);
                f->SetFieldName(d.Name);
                f->SetOrigin(d.Origin);
                f->SetProviderFlags(d.ProviderFlags);
                f->SetRequired(d.Required);
                f->SetDataSet(this);
            } else {
                f = d.CreateField(this, this);
            }
            f->SetDynamic(true);
        }
    }
    BindFields();
    OpenCursorComplete();
}

// The cursor is dropped before this dataset's share of the transaction it reads in, so the
// transaction does not end under an open cursor.
void TCustomSQLDataSet::InternalClose()
{
    m_cursor.reset();
    // Committed here unless other cursors still read in it.
    m_ownTransaction.reset();
    m_cursorTransaction = nullptr;
    // The statement stays prepared for the next open of the same text (a window reopens its
    // datasets for every record); a DDL statement on the connection releases it.
    m_values.clear();
    m_hasRow = false;
    m_atEnd = false;
    m_cursorOpen = false;
}

// The dataset stays open and the row already fetched can still be read; only the handle goes.
// m_transactionEnded lets the next fetch raise an error instead of passing for the end of the
// data. A call about some other transaction changes nothing.
void TCustomSQLDataSet::cursorTransactionEnded(fb::Transaction *transaction)
{
    if (!transaction || m_cursorTransaction != transaction)
        return;
    m_cursor.reset();
    m_cursorTransaction = nullptr;
    m_transactionEnded = true;
}

// Statements cannot outlive the attachment, so even one kept by SetPrepared is given up here,
// together with the spare and the provider's.
void TCustomSQLDataSet::disconnecting()
{
    Close();
    releaseStatements();
}

bool TCustomSQLDataSet::IsCursorOpen() const
{
    return m_cursorOpen;
}

void TCustomSQLDataSet::InternalFirst()
{
    // Rows already passed cannot be fetched again. Going to the first row works at m_recNo 0,
    // where nothing was fetched, and at 1 while the end has not been met, because m_values still
    // holds that row; from row 2 on it raises.
    if (m_recNo > 1 || (m_recNo == 1 && m_atEnd))
        throw EDatabaseError(SUnidirectional);
    // Before the first fetch, or still on the first row: the next fetch gives row 1 again.
    if (m_recNo == 1)
        m_replayFirst = true;
}

void TCustomSQLDataSet::InternalLast()
{
    throw EDatabaseError(SUnidirectional);
}

bool TCustomSQLDataSet::InternalPriorRecord()
{
    throw EDatabaseError(SUnidirectional);
}

// Returns false at the end of the data and leaves `values` untouched then, since they are cleared
// only after a row has arrived. That is why the last row's values remain in m_values once the end
// is reached. The caller counts the rows.
bool TCustomSQLDataSet::fetchInto(std::vector<Variant> &values)
{
    if (m_atEnd)
        return false;
    // The end is tested before the cursor, so a dataset that had read everything before its
    // transaction ended just reports the end again instead of raising.
    if (!m_cursor) {
        if (m_transactionEnded)
            throw TDBXError(TDBXErrorCodes::InvalidOperation, SCursorTransactionEnded);
        return false;
    }
    try {
        if (!m_cursor->fetchNext()) {
            m_atEnd = true;
            return false;
        }
        // Each value straight from the engine's message: a database value on the way, or a
        // QDate and QTime for a timestamp, cost as much as fetching the row.
        const fb::ResultSet &row = *m_cursor;
        const int n = int(m_columnReads.size());
        values.clear();
        values.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            if (row.isNull(i)) {
                values.push_back(Variant::null());
                continue;
            }
            switch (m_columnReads[size_t(i)]) {
            case ColumnRead::Int32:
                // This kind is given to 16- and 32-bit columns only, so the narrowing from 64 bits
                // loses nothing.
                values.emplace_back(int(row.asInt64(i)));
                break;
            case ColumnRead::Int64:
                values.emplace_back(qint64(row.asInt64(i)));
                break;
            case ColumnRead::Decimal:
                values.emplace_back(row.asDecimal(i));
                break;
            case ColumnRead::Double:
                values.emplace_back(row.asDouble(i));
                break;
            case ColumnRead::Text:
                values.emplace_back(row.asString(i));
                break;
            case ColumnRead::Bytes:
                values.emplace_back(row.asBytes(i));
                break;
            case ColumnRead::DateTime:
                values.emplace_back(row.asTDateTime(i));
                break;
            case ColumnRead::Bool:
                values.emplace_back(row.asBool(i));
                break;
            case ColumnRead::Value:
                values.push_back(VariantFromValue(row.value(i)));
                break;
            }
        }
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
    return true;
}

bool TCustomSQLDataSet::InternalNextRecord()
{
    // InternalFirst asked for row 1 again: it is still in m_values, so neither the cursor nor
    // m_recNo moves.
    if (m_replayFirst) {
        m_replayFirst = false;
        return true;
    }
    if (!fetchInto(m_values))
        return false;
    m_hasRow = true;
    ++m_recNo;
    return true;
}

// The pointer leads into m_values, which the next fetch refills, so it must not be kept across a
// move. It is null until the first row has arrived.
const Variant *TCustomSQLDataSet::ActiveValues() const
{
    return m_hasRow && !m_values.empty() ? m_values.data() : nullptr;
}

// Appends the current row and those after it, up to `count` in all or to the end when `count` is
// negative. With 3 on row 1 it moves row 1 out, fetches rows 2 and 3, and Next steps to row 4. If
// only three rows exist it returns false although it has appended three, so a caller must look at
// `rows` as well as at the result.
bool TCustomSQLDataSet::ReadRows(int count, std::vector<std::vector<Variant>> &rows)
{
    CheckActive();
    if (Eof() || !m_hasRow)
        return false;
    const size_t width = m_columnReads.size();
    rows.push_back(std::move(m_values));
    // The current row was moved out, not copied. The vector is refilled with nulls at full width
    // so that ActiveValues still gives one value per column until the next fetch.
    m_values.assign(width, Variant::null());
    int n = 1;
    while (count < 0 || n < count) {
        std::vector<Variant> v;
        if (!fetchInto(v))
            break;
        rows.push_back(std::move(v));
        ++m_recNo;
        ++n;
    }
    // One ordinary step leaves the dataset on the next row (or at its end) with its events.
    Next();
    return !Eof();
}

void TCustomSQLDataSet::InternalPost()
{
    throw EDatabaseError(dataset_messages::SDataSetReadOnly);
}

void TCustomSQLDataSet::InternalDelete()
{
    throw EDatabaseError(dataset_messages::SDataSetReadOnly);
}

void TCustomSQLDataSet::InternalRefresh()
{
    throw EDatabaseError(SUnidirectional);
}

void TCustomSQLDataSet::masterChanged()
{
    if (!Active())
        return;
    // A new master row: read again with its values.
    Close();
    Open();
}

// Returns the rows affected and keeps the same number in m_rowsAffected. Both branches commit
// inside their try block, because commit raises fb::Error too and callers expect TDBXError. An
// error leaves before the commit, and the implicit transaction is rolled back when `t` goes.
int TCustomSQLDataSet::ExecSQL(bool ExecDirect)
{
    CheckInactive();
    TSQLConnection *c = checkConnection();
    StatementTransaction t(*c, false);
    // The text is handed over as it stands, without looking for parameter names, so colons inside
    // a procedure or trigger body are left alone. A single parameter is enough to send the call
    // through the prepared path instead.
    if (ExecDirect && m_params.Count() == 0) {
        // The text may change metadata, which statements kept prepared would hold in use.
        c->ReleaseIdleStatements();
        try {
            m_rowsAffected = int(c->Attachment().execute(*t, GetCommandText()));
            t.commit();
        } catch (const fb::Error &e) {
            TDBXError::Raise(e);
        }
        return m_rowsAffected;
    }
    prepareStatement(*t);
    const bool ddl = m_statement->type() == fb::StatementType::Ddl;
    if (ddl) {
        // Whether the text is DDL is known only once it is prepared. By then this dataset holds
        // the statement about to run, so it is excepted from the release and drops its spare by
        // hand.
        c->ReleaseIdleStatements(this);
        m_spareStatement.reset();
        m_spareSql.clear();
    }
    bindParams();
    try {
        m_rowsAffected = int(m_statement->execute());
        const int outputs = m_statement->columnCount();
        if (outputs > 0) {
            const fb::Row &row = m_statement->outputRow();
            for (int i = 0; i < outputs; ++i) {
                const fb::ColumnInfo &col = m_statement->column(i);
                // Output columns are matched to parameters by name, and one without a parameter
                // gets a new output parameter. A plain input parameter of the same name keeps its
                // value, because only output, input/output and result parameters are written
                // below.
                TParam *p = m_params.FindParam(col.alias.isEmpty() ? col.name : col.alias);
                if (!p) {
                    p = &m_params.CreateParam(FieldTypeOfColumn(col),
                                              col.alias.isEmpty() ? col.name : col.alias, ptOutput);
                }
                if (p->ParamType() == ptOutput || p->ParamType() == ptInputOutput ||
                    p->ParamType() == ptResult) {
                    Variant v = VariantFromValue(row.value(i));
                    if (v.isNull())
                        p->Clear();
                    else
                        p->SetValue(v);
                }
            }
        }
        t.commit();
    } catch (const fb::Error &e) {
        // A failed statement is not kept for reuse unless the caller prepared it explicitly, so
        // the next run prepares the text again.
        if (!m_prepared) {
            m_statement.reset();
            m_preparedSql.clear();
        }
        TDBXError::Raise(e);
    }
    // A DDL statement that has run is dropped as well, since keeping it prepared could hold the
    // metadata it has just changed.
    if (ddl && !m_prepared) {
        m_statement.reset();
        m_preparedSql.clear();
    }
    return m_rowsAffected;
}

// ---------------------------------------------------------------- provider support

QString TCustomSQLDataSet::PSGetTableName()
{
    return TableNameFromSQL(GetCommandText());
}

// An empty list means there is nothing to set, and an open cursor stays open. Otherwise the
// dataset closes so that the next open binds the new values; the prepared statement survives, as
// the text is the same.
void TCustomSQLDataSet::PSSetParams(const TParams &params)
{
    if (params.Count() == 0)
        return;
    Close();
    m_params.Assign(params);
}

TSQLConnection *TCustomSQLDataSet::PSConnection()
{
    return checkConnection();
}

// Runs one '?' statement with its values in order. Outside an explicit transaction each call
// commits by itself, so a caller that needs several rows written together must start a transaction
// first.
int TCustomSQLDataSet::PSExecuteStatement(const QString &sql, const std::vector<Variant> &params)
{
    TSQLConnection *c = checkConnection();
    StatementTransaction t(*c, false);
    try {
        // The provider sends the same few texts for many rows: prepare each once.
        std::unique_ptr<fb::Statement> &s = m_psStatements[sql];
        if (!s) {
            s = std::make_unique<fb::Statement>(c->Attachment(), *t);
            // Looking the text up has already put an entry in the map. If prepare raises, the
            // guard removes it, so that the next call does not take an unprepared statement for a
            // ready one.
            th::ScopeGuard forget([this, &sql] { m_psStatements.erase(sql); });
            s->prepare(sql);
            forget.dismiss();
        } else {
            // The transaction of the earlier call may have ended long ago, while the statement is
            // still prepared; it has to be moved before it can run.
            s->setTransaction(*t);
        }
        const int n = s->paramCount();
        // Marks beyond the end of `params` are set to NULL explicitly, because a reused statement
        // could otherwise still carry the value of the previous row.
        for (int i = 0; i < n; ++i)
            s->setValue(i, size_t(i) < params.size()
                               ? ValueFromVariant(params[size_t(i)], s->paramInfo(i).type)
                               : fb::Value());
        const int affected = int(s->execute());
        t.commit();
        return affected;
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}

// ---------------------------------------------------------------- TSQLQuery, TSQLDataSet

TSQLQuery::TSQLQuery(QObject *AOwner) : TCustomSQLDataSet(AOwner)
{
    m_sql.OnChange = [this](TStringList *) { sqlChanged(); };
}

// Runs on every change of the SQL list, so building a text line by line closes and parses again
// for each line. The parameters are parsed even when the text is unchanged.
void TSQLQuery::sqlChanged()
{
    Close();
    // Setting the same text again (a search that did not change) keeps the prepared statement.
    if (GetCommandText() != preparedText())
        setStatementAside();
    RefreshParams(m_sql.Text());
}

// The string list ends its text with a line break, which is removed here so that it does not take
// part in comparing command texts. A closing \r\n takes two turns of the loop.
QString TSQLQuery::GetCommandText() const
{
    QString text = m_sql.Text();
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Unlike TSQLQuery, a new text releases all prepared statements and puts none aside; switching
// back to an earlier text prepares it again.
void TSQLDataSet::SetCommandText(const QString &text)
{
    if (text == m_commandText)
        return;
    Close();
    releaseStatements();
    m_commandText = text;
    RefreshParams(text);
}

// ---------------------------------------------------------------- TSQLStoredProc

TSQLStoredProc::TSQLStoredProc(QObject *AOwner) : TCustomSQLDataSet(AOwner)
{
    // Parameters come from the procedure's description, not from parsing.
    SetParamCheck(true);
}

// The name is trimmed and put in upper case, as the engine stores unquoted names: " get_total "
// becomes GET_TOTAL. Without an open connection the parameters are loaded later, by the first open
// or ExecProc.
void TSQLStoredProc::SetStoredProcName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper == m_procName)
        return;
    Close();
    releaseStatements();
    m_procName = upper;
    m_paramsLoaded = false;
    if (SQLConnection() && SQLConnection()->Connected())
        loadParams();
}

// Does its work once per procedure name. Input values the caller set before the description was
// available are carried over by name; output parameters start without a value.
void TSQLStoredProc::loadParams()
{
    if (m_paramsLoaded)
        return;
    if (m_procName.isEmpty())
        throw EDatabaseError(SNoProcedureName);
    TParams old = Params();
    Params().Clear();
    for (const SPParamDesc &d : checkConnection()->GetProcedureParams(m_procName)) {
        TParam &p = Params().CreateParam(d.iDataType, d.szName, d.iParamType);
        p.SetNumericScale(d.iUnits2);
        if (const TParam *o = old.FindParam(d.szName); o && d.iParamType == ptInput)
            p.SetValue(o->Value());
    }
    m_paramsLoaded = true;
}

// With inputs A and B, procedure GET_TOTAL gives SELECT * FROM GET_TOTAL(:A, :B) or EXECUTE
// PROCEDURE GET_TOTAL(:A, :B). Output parameters do not appear, and without inputs the parentheses
// are left out.
QString TSQLStoredProc::callText(bool select) const
{
    QStringList inputs;
    for (int i = 0; i < Params().Count(); ++i)
        if (Params()[i].ParamType() == ptInput || Params()[i].ParamType() == ptInputOutput)
            inputs << paramMarker(Params()[i].Name());
    QString text =
        (select ? QStringLiteral("SELECT * FROM ") : QStringLiteral("EXECUTE PROCEDURE ")) +
        fb::quoteIdentifier(m_procName);
    if (!inputs.isEmpty())
        text += QLatin1Char('(') + inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

QString TSQLStoredProc::GetCommandText() const
{
    return callText(m_selecting);
}

void TSQLStoredProc::InternalOpen()
{
    loadParams();
    // The two call forms are different texts, so statements prepared for EXECUTE PROCEDURE are
    // dropped when the procedure is first read as a rowset. Loading the parameters comes first
    // because the text is built from them.
    if (!m_selecting) {
        m_selecting = true;
        releaseStatements();
    }
    TCustomSQLDataSet::InternalOpen();
}

void TSQLStoredProc::InternalInitFieldDefs()
{
    loadParams();
    if (!m_selecting) {
        m_selecting = true;
        releaseStatements();
    }
    TCustomSQLDataSet::InternalInitFieldDefs();
}

// Switches to the EXECUTE PROCEDURE form. A procedure with outputs has parameters, so ExecSQL
// takes its prepared path and writes the output columns back into them.
int TSQLStoredProc::ExecProc()
{
    loadParams();
    if (m_selecting) {
        m_selecting = false;
        releaseStatements();
    }
    return ExecSQL();
}

// ---------------------------------------------------------------- SQL text

namespace {

/// Skips blanks and comments from `i`; returns the new position.
int skipSpace(const QString &s, int i)
{
    const int n = s.size();
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// Returns the first table after the outermost FROM, or an empty string when there is none or a
// subquery follows it. In SELECT (SELECT MAX(X) FROM A) FROM B the inner FROM is met at depth 1
// and ignored, so the result is B. EXTRACT(YEAR FROM D) is passed over in the same way.
QString TableNameFromSQL(const QString &sql)
{
    const int n = sql.size();
    int depth = 0;
    int i = 0;
    while (i < n) {
        i = skipSpace(sql, i);
        if (i >= n)
            break;
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote stands for one quote inside the literal and does not end it,
                    // so a FROM within 'it''s from here' is never taken for the keyword.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isIdentChar(c)) {
            int j = i;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i);
            i = j;
            if (depth == 0 && word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
                i = skipSpace(sql, i);
                if (i >= n)
                    return {};
                // A quoted name is returned in the case it was written in, whereas a plain one is
                // put in upper case below, so orders gives ORDERS and "Orders" stays Orders.
                if (sql[i] == QLatin1Char('"')) {
                    const int end = sql.indexOf(QLatin1Char('"'), i + 1);
                    return end < 0 ? QString() : sql.mid(i + 1, end - i - 1);
                }
                int k = i;
                while (k < n && isIdentChar(sql[k]))
                    ++k;
                return sql.mid(i, k - i).toUpper();
            }
        } else {
            ++i;
        }
    }
    return {};
}
