/*
 * Runs SQL through the Firebird client interface and turns its raw message buffers into Qt values
 * and back. Preparing a statement records the layout of its input and output messages; parameter
 * values are then kept until a run or an opened cursor encodes them into an input message. Results
 * come back either into the statement's own output buffer or, for a cursor, into a separate buffer
 * refilled by each fetch, and both are read through the same row accessors. Statement and cursors
 * share one reference-counted state, so the engine's handle lasts until the last of them goes,
 * while the transaction is held by plain pointer and must outlive its use. The order is prepare,
 * set values, execute or open a cursor, and for a cursor fetch before reading.
 */
#include "platform/fb/Statement.h"
#include "platform/fb/Internal.h"

#include "platform/core/Exception.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace fb {

namespace {

// Message types of the client library without the NULL flag bit.
constexpr unsigned SqlNullType = 32766; // SQL_NULL: a parameter the engine cannot type

// The engine counts days from 17 Nov 1858 and times in ten-thousandths of a second; the class
// library's date-time counts days from 30 Dec 1899 (the engine's day 15018).
constexpr ISC_DATE DateTimeEpochDay = 15018;
// Between these two days asTDateTime computes its result by plain arithmetic; outside them it goes
// through the decoded date.
constexpr ISC_DATE FirstEngineDay = -678575; // 1 Jan 0001
constexpr ISC_DATE LastEngineDay = 2973483;  // 31 Dec 9999
// 24 * 60 * 60 seconds of 10000 units each; a time of day must stay below this.
constexpr ISC_TIME TimeUnitsPerDay = 864000000;
constexpr std::int64_t MSecsPerDay = 86400000;

// The index is the exponent, so powersOf10[2] is 100. The table ends at 10^18, the largest power
// of ten a signed 64-bit integer can hold; an index must therefore stay within 0 to 18.
constexpr std::int64_t powersOf10[] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000,
                                       10000000000000000,
                                       100000000000000000,
                                       1000000000000000000};

// Gives the most bytes one character of the set can take, not the size of a particular character.
// describe() divides a column's byte length by it: a UTF8 column of 40 bytes holds 10 characters.
// Sets not listed count as one byte per character.
int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case 3: // UNICODE_FSS
        return 3;
    case CharsetUtf8:
    case 69: // GB18030
        return 4;
    case 5:  // SJIS_0208
    case 6:  // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    default:
        return 1;
    }
}

// Expects the type without its NULL bit, since the cases compare whole codes. The engine stores
// NUMERIC and DECIMAL as integers with a negative scale, so the scale decides between them and a
// plain integer: SQL_LONG with scale -2 is Numeric, with scale 0 Integer.
ColumnType columnType(unsigned sqlType, int scale, int subType)
{
    switch (sqlType) {
    case SQL_SHORT:
        return scale < 0 ? ColumnType::Numeric : ColumnType::Smallint;
    case SQL_LONG:
        return scale < 0 ? ColumnType::Numeric : ColumnType::Integer;
    case SQL_INT64:
        return scale < 0 ? ColumnType::Numeric : ColumnType::Bigint;
    case SQL_FLOAT:
        return ColumnType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnType::Double;
    case SQL_TEXT:
        return ColumnType::Char;
    case SQL_VARYING:
        return ColumnType::Varchar;
    case SQL_TYPE_DATE:
        return ColumnType::Date;
    case SQL_TYPE_TIME:
        return ColumnType::Time;
    case SQL_TIMESTAMP:
        return ColumnType::Timestamp;
    case SQL_BOOLEAN:
        return ColumnType::Boolean;
    case SQL_BLOB:
        return subType == 1 ? ColumnType::TextBlob : ColumnType::Blob;
    case SQL_ARRAY:
        return ColumnType::Array;
    case SqlNullType:
        return ColumnType::Null;
    default:
        return ColumnType::Unknown;
    }
}

// Kinds without a case of their own become Other; Unknown stays reserved for a statement that is
// not prepared.
StatementType statementType(unsigned type)
{
    switch (type) {
    case isc_info_sql_stmt_select:
        return StatementType::Select;
    case isc_info_sql_stmt_select_for_upd:
        return StatementType::SelectForUpdate;
    case isc_info_sql_stmt_insert:
        return StatementType::Insert;
    case isc_info_sql_stmt_update:
        return StatementType::Update;
    case isc_info_sql_stmt_delete:
        return StatementType::Delete;
    case isc_info_sql_stmt_ddl:
        return StatementType::Ddl;
    case isc_info_sql_stmt_exec_procedure:
        return StatementType::ExecProcedure;
    case isc_info_sql_stmt_set_generator:
        return StatementType::SetGenerator;
    case isc_info_sql_stmt_savepoint:
        return StatementType::Savepoint;
    default:
        return StatementType::Other;
    }
}

// Marked noreturn so that callers can use it as a guard and go straight on to index the column.
[[noreturn]] void badIndex(int index)
{
    throw Error(QStringLiteral("Column index %1 out of range").arg(index));
}

/// Scaled integer storage to Decimal; exact for the four decimals Decimal holds.
::Decimal scaledDecimal(std::int64_t value, int scale)
{
    // The engine's scale is a negative power of ten. The value 12345 with scale -2 has 2 places,
    // so it is multiplied by 10^2 to 1234500, which is 123.45 in units of a ten-thousandth.
    const int places = -scale;
    if (places <= ::Decimal::Scale) {
        std::int64_t raw = 0;
        if (!__builtin_mul_overflow(value, powersOf10[::Decimal::Scale - places], &raw))
            return ::Decimal::fromRaw(raw);
    }
    // Reached with more than four decimals, or when scaling the value up to four would overflow 64
    // bits.
    return ::Decimal::fromScaled(value, places);
}

/// A value as the scaled integer of a NUMERIC/DECIMAL (or plain integer) parameter.
std::int64_t scaledInteger(const Value &value, int scale, const QString &sql)
{
    // The number of decimals the parameter stores; it also indexes powersOf10 below.
    const int places = -scale;
    auto outOfRange = [&]() -> Error {
        return Error(QStringLiteral("Numeric value out of range for its parameter"), sql);
    };
    switch (value.type()) {
    case ValueType::Decimal: {
        const ::Decimal d = std::get<::Decimal>(value.variant());
        if (places <= ::Decimal::Scale)
            return d.toScaled(places);
        // The parameter keeps more decimals than Decimal has, so the raw value is scaled up. For
        // scale -6, the value 1.5 has raw 15000 and becomes 15000 * 10^2 = 1500000. Overflow
        // raises an error instead of wrapping.
        std::int64_t r = 0;
        if (__builtin_mul_overflow(d.raw(), powersOf10[places - ::Decimal::Scale], &r))
            throw outOfRange();
        return r;
    }
    case ValueType::Float:
    case ValueType::Double: {
        // Rounding is needed because binary fractions fall just beside the decimal ones: 0.29 *
        // 100 comes out slightly below 29, and cutting it off would store 28.
        const double v = std::nearbyint(value.toDouble() * double(powersOf10[places]));
        // The limit lies a little under 2^63 (about 9.223e18), because converting a double beyond
        // the 64-bit range is undefined. NaN and infinity are caught by the first test.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            throw outOfRange();
        return std::int64_t(v);
    }
    // Other types are taken as whole numbers and then scaled: 7 for a parameter with scale -2
    // becomes 700. Strings for numeric parameters do not come this way, since needsTextType sends
    // them as VARCHAR.
    default: {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(value.toInt64(), powersOf10[places], &r))
            throw outOfRange();
        return r;
    }
    }
}

/// Whether a parameter's value goes to the engine as text (see textParameters); `bytes` is the
/// value as text.
bool needsTextType(const ColumnInfo &p, const Value &v, const QByteArray &bytes)
{
    // A NULL travels in the null flag alone, so the parameter's declared type can stay as it is.
    if (v.isNull())
        return false;
    switch (p.type) {
    case ColumnType::Char:
    case ColumnType::Varchar:
        // Both sides are bytes, not characters. Text that fits keeps the declared type; longer
        // text goes as a VARCHAR of its own length, so that writeParam does not cut it off
        // silently.
        return bytes.size() > qsizetype(p.length);
    case ColumnType::Null:
    case ColumnType::Unknown:
        return true;
    // Blob contents are written apart from the message, which carries the blob's id, so no text
    // type is needed whatever the value is.
    case ColumnType::TextBlob:
    case ColumnType::Blob:
    case ColumnType::Array:
        return false;
    default:
        // Numbers, dates and booleans given in their own type are encoded here in binary; a string
        // for such a parameter is left to the engine to convert.
        return v.type() == ValueType::String;
    }
}

/// A scaled integer in a narrower integer parameter.
template <class Int> Int narrowed(std::int64_t n, const QString &sql)
{
    // Checked before the cast, which would otherwise wrap: 40000 for a SMALLINT raises an error
    // instead of arriving as -25536.
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        throw Error(QStringLiteral("Numeric value out of range for its parameter"), sql);
    return Int(n);
}

} // namespace

namespace detail {

/// Where and how the input message holds one parameter.
struct MessageSlot
{
    // For a parameter sent as text this is SQL_VARYING, whatever type the engine first described.
    unsigned type = 0; ///< SQL_ type without the NULL bit
    unsigned size = 0; ///< bytes
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

/// The layout of every parameter of `meta` and the message's length.
std::vector<MessageSlot> messageSlots(IMessageMetadata *meta, unsigned &length, Status &status)
{
    const unsigned count = meta->getCount(&status);
    // A failed count gives an empty layout, because the number is not to be trusted then. Nothing
    // is raised here: the caller must check `status` before using the slots.
    std::vector<MessageSlot> layout(status.failed() ? 0 : count);
    for (unsigned index = 0; index < layout.size(); ++index) {
        MessageSlot &slot = layout[index];
        slot.offset = meta->getOffset(&status, index);
        slot.nullOffset = meta->getNullOffset(&status, index);
        // The lowest bit of a type code says that the value may be NULL. Clearing it lets the code
        // be compared with the SQL_ constants.
        slot.type = meta->getType(&status, index) & ~1u;
        slot.size = meta->getLength(&status, index);
        slot.scale = meta->getScale(&status, index);
    }
    length = meta->getMessageLength(&status);
    return layout;
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

// The last digit of the fraction is dropped, not rounded: 1239 ten-thousandths become 123
// milliseconds. Rounding could yield 1000, which QTime does not accept.
QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, m = 0, s = 0, fractions = 0;
    util()->decodeTime(time, &h, &m, &s, &fractions);
    // The engine keeps ten-thousandths of a second; Qt keeps milliseconds.
    return QTime(int(h), int(m), int(s), int(fractions / 10));
}

// The parts of an invalid QDate are zero, so writeParam tests the date before it comes here.
ISC_DATE encodeDate(QDate date)
{
    return util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

// Milliseconds are tenfold the engine's unit: 123 ms is passed as 1230 fractions.
ISC_TIME encodeTime(QTime time)
{
    return util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()),
                              unsigned(time.second()), unsigned(time.msec()) * 10);
}

// Serves parameters and output columns alike, since the engine describes both with the same kind
// of metadata. An error on any column raises, so a caller never gets a partly filled list.
std::vector<ColumnInfo> describe(IMessageMetadata *meta)
{
    Status status;
    const unsigned count = meta->getCount(&status);
    // Checked before the count sizes the list.
    status.check();
    std::vector<ColumnInfo> columns(count);
    for (unsigned i = 0; i < count; ++i) {
        ColumnInfo &c = columns[i];
        c.name = QString::fromUtf8(meta->getField(&status, i));
        c.alias = QString::fromUtf8(meta->getAlias(&status, i));
        c.relation = QString::fromUtf8(meta->getRelation(&status, i));
        c.owner = QString::fromUtf8(meta->getOwner(&status, i));
        c.sqlType = int(meta->getType(&status, i) & ~1u);
        c.subType = meta->getSubType(&status, i);
        c.length = meta->getLength(&status, i);
        c.scale = meta->getScale(&status, i);
        c.nullable = meta->isNullable(&status, i);
        // The low byte is the character set; the byte above it holds the collation, which would
        // spoil comparisons with the character set constants.
        c.charset = int(meta->getCharSet(&status, i) & 0xFF);
        status.check();
        c.type = columnType(unsigned(c.sqlType), c.scale, c.subType);
        // The engine gives lengths in bytes. The length in characters is needed again in
        // RowData::text, to take the padding off a CHAR value.
        if (c.type == ColumnType::Char || c.type == ColumnType::Varchar)
            c.charLength = int(c.length) / bytesPerChar(unsigned(c.charset));
    }
    return columns;
}

// Prepares the buffer for one output row and a compact copy of each column's place in it, so that
// reading a value needs no call into the metadata. The same metadata must later be given to the
// engine when it fills the buffer.
void RowData::setup(IMessageMetadata *meta)
{
    info = describe(meta);
    Status status;
    columns.resize(info.size());
    for (unsigned i = 0; i < info.size(); ++i) {
        Column &c = columns[i];
        c.sqlType = unsigned(info[i].sqlType);
        c.scale = info[i].scale;
        c.subType = info[i].subType;
        c.charset = unsigned(info[i].charset);
        c.offset = meta->getOffset(&status, i);
        c.nullOffset = meta->getNullOffset(&status, i);
        c.length = info[i].length;
        c.charLength = info[i].charLength;
    }
    const unsigned length = meta->getMessageLength(&status);
    status.check();
    // Storage is counted in units of eight: the length is rounded up and one unit added, so 20
    // bytes give 3 + 1 = 4 units. The extra unit keeps the buffer present even for a message of
    // length zero.
    storage.assign((length + 7) / 8 + 1, 0);
    // A plain pointer into the storage, so it must be set again whenever the storage is assigned
    // anew.
    buffer = reinterpret_cast<unsigned char *>(storage.data());
}

// Takes over the layout without asking the engine again, but neither the row's contents nor the
// trim setting. The attachment, transaction and SQL text are not copied either; openCursor sets
// them. The pointer is set to this object's own storage, as a copied one would lead into the other
// row.
void RowData::setupLike(const RowData &other)
{
    info = other.info;
    columns = other.columns;
    storage.assign(other.storage.size(), 0);
    buffer = reinterpret_cast<unsigned char *>(storage.data());
}

// Tells the two causes apart for the message: an index within range leaves the missing row as the
// reason.
void RowData::noColumn(int index) const
{
    if (index < 0 || index >= int(columns.size()))
        badIndex(index);
    throw Error(QStringLiteral("No current row"), sql);
}

// Decodes a CHAR or VARCHAR in place. The caller must have ruled out NULL and the OCTETS character
// set, whose bytes are not text.
QString RowData::text(const Column &c) const
{
    const char *data;
    unsigned length;
    const unsigned char *p = buffer + c.offset;
    // A VARCHAR starts with its actual length in two bytes and the characters follow; a CHAR has
    // no prefix and fills its declared length.
    if (c.sqlType == SQL_VARYING) {
        length = *reinterpret_cast<const unsigned short *>(p);
        data = reinterpret_cast<const char *>(p + sizeof(short));
    } else {
        data = reinterpret_cast<const char *>(p);
        length = c.length;
        if (trimChar) {
            // Removes spaces at the end only. A value made up of spaces becomes empty.
            while (length > 0 && data[length - 1] == ' ')
                --length;
        } else if (bytesPerChar(c.charset) > 1) {
            // The engine pads CHAR(n) to its byte size; the value itself is n characters.
            unsigned bytes = 0;
            int chars = 0;
            // Steps over whole characters by the size their first byte announces. A CHAR(3) in
            // UTF8 occupies 12 bytes: for "éab" followed by 8 spaces the steps are 2, 1 and 1, so
            // 4 bytes are kept and the padding is left out.
            while (bytes < length && chars < c.charLength) {
                const unsigned char lead = static_cast<unsigned char>(data[bytes]);
                bytes += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                ++chars;
            }
            // The last step can pass the end if a sequence is incomplete, so the length is held to
            // the column's bytes.
            length = std::min(bytes, length);
        }
    }
    // Text without a character set has no known encoding. Latin-1 gives every byte a character, so
    // no byte is lost in the conversion.
    if (c.charset == CharsetNone)
        return QString::fromLatin1(data, length);
    return QString::fromUtf8(data, length);
}

// Reads the whole blob into memory. The row holds just the blob's id, so the attachment and the
// transaction stored with the row must still be usable when the value is read, not merely when the
// row was fetched.
QByteArray RowData::readBlob(const ISC_QUAD &id) const
{
    Status status;
    Ref<IBlob> blob(attachment->handle()->openBlob(&status, transaction->handle(),
                                                   const_cast<ISC_QUAD *>(&id), 0, nullptr));
    attachment->check(status, sql);
    QByteArray data;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&status, sizeof(chunk), chunk, &got);
        attachment->check(status, sql);
        // This result alone ends the loop. A segment longer than the chunk arrives in several
        // pieces, each of which is appended.
        if (result == IStatus::RESULT_NO_DATA)
            break;
        data.append(chunk, qsizetype(got));
    }
    // Everything is read; a failing close only costs the handle.
    blob.finish(status, [](IBlob *b, CheckStatusWrapper *st) { b->close(st); });
    return data;
}

// Decodes one column by its storage type. For integers a negative scale yields a Decimal,
// otherwise the plain number. Reading a blob column goes to the engine each time, so a repeated
// call repeats that work.
Value RowData::value(int index) const
{
    const Column &c = col(index);
    const unsigned char *p = buffer + c.offset;
    if (isNull(c))
        return Value();
    switch (c.sqlType) {
    case SQL_SHORT: {
        const std::int16_t v = *reinterpret_cast<const std::int16_t *>(p);
        return c.scale < 0 ? Value(scaledDecimal(v, c.scale)) : Value(v);
    }
    case SQL_LONG: {
        const std::int32_t v = *reinterpret_cast<const std::int32_t *>(p);
        return c.scale < 0 ? Value(scaledDecimal(v, c.scale)) : Value(int(v));
    }
    case SQL_INT64: {
        const std::int64_t v = *reinterpret_cast<const std::int64_t *>(p);
        return c.scale < 0 ? Value(scaledDecimal(v, c.scale)) : Value(static_cast<long long>(v));
    }
    case SQL_FLOAT:
        return Value(*reinterpret_cast<const float *>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Value(*reinterpret_cast<const double *>(p));
    case SQL_TEXT:
    case SQL_VARYING:
        // OCTETS columns hold binary data: they are returned as bytes, with no decoding and no
        // trimming, so a fixed-length one comes back at its full declared length.
        if (c.charset == CharsetOctets) {
            if (c.sqlType == SQL_VARYING)
                return Value(QByteArray(reinterpret_cast<const char *>(p + sizeof(short)),
                                        *reinterpret_cast<const unsigned short *>(p)));
            return Value(QByteArray(reinterpret_cast<const char *>(p), qsizetype(c.length)));
        }
        return Value(text(c));
    case SQL_TYPE_DATE:
        return Value(decodeDate(*reinterpret_cast<const ISC_DATE *>(p)));
    case SQL_TYPE_TIME:
        return Value(decodeTime(*reinterpret_cast<const ISC_TIME *>(p)));
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
        // The fields only: a local QDateTime would look the time zone up for every value.
        return Value(LocalTimestamp{decodeDate(ts->timestamp_date),
                                    decodeTime(ts->timestamp_time)});
    }
    case SQL_BOOLEAN:
        return Value(*p != 0);
    case SQL_BLOB: {
        QByteArray data = readBlob(*reinterpret_cast<const ISC_QUAD *>(p));
        // Subtype 1 is text and becomes a string; other subtypes stay bytes.
        if (c.subType == 1)
            return Value(c.charset == CharsetNone ? QString::fromLatin1(data)
                                                  : QString::fromUtf8(data));
        return Value(std::move(data));
    }
    case SqlNullType:
        return Value();
    default:
        throw Error(QStringLiteral("Column %1 has a type this program cannot read (%2)")
                        .arg(info[std::size_t(index)].alias)
                        .arg(c.sqlType),
                    sql);
    }
}

// Lets a statement expose its own output buffer through the accessors of Row, just as a cursor
// exposes its fetched row.
struct OutputRow : Row
{
    void attach(RowData *row) { m_row = row; }
};

// The state behind a Statement, also held by each of its open cursors. Thus a cursor stays usable
// after the Statement object itself is gone, and the engine's statement is freed with the last
// holder.
struct StatementData
{
    std::shared_ptr<AttachmentData> attachment;
    // Not owned. The transaction must still exist when the statement is prepared or run.
    TransactionData *transaction = nullptr;
    Ref<IStatement> stmt;
    QString sql;
    StatementType type = StatementType::Unknown;
    Ref<IMessageMetadata> inMeta;
    Ref<IMessageMetadata> outMeta;
    std::vector<ColumnInfo> paramInfo;
    // Parallel to paramInfo, as are inSlots and, during a run, asText: one index means the same
    // parameter in all of them.
    std::vector<Value> params;
    RowData output;
    OutputRow outputRow;
    /// The engine's input message, described once when prepared: a statement run for every
    /// row of a batch would otherwise ask the metadata for each parameter's place every time.
    std::vector<MessageSlot> inSlots;
    unsigned inLength = 0;
    /// The input message of the last run and the parameters' text, kept for the next run.
    std::vector<std::int64_t> input;
    std::vector<QByteArray> asText;
    /// The metadata of a run whose text parameters go in as VARCHAR.
    Ref<IMessageMetadata> textMeta;
    /// One status for every run.
    Status runStatus;

    ~StatementData() { free(); }

    // Returns to the unprepared state; used before each prepare and on destruction. The outcome of
    // freeing is not reported. The SQL text stays, so it can still appear in error messages.
    void free()
    {
        textMeta.reset();
        inMeta.reset();
        outMeta.reset();
        Status status;
        stmt.finish(status, [](IStatement *st, CheckStatusWrapper *s) { st->free(s); });
        stmt.reset();
        paramInfo.clear();
        params.clear();
        inSlots.clear();
        inLength = 0;
        // Assigned in place, so the pointer that outputRow keeps to this object remains valid. The
        // trim setting returns to its default here, which means it has to be set again after a new
        // prepare.
        output = RowData();
        type = StatementType::Unknown;
    }

    // The common guard of running and opening a cursor: it raises before any parameter is encoded.
    IStatement *handle() const
    {
        if (!stmt)
            throw Error(QStringLiteral("The statement is not prepared"), sql);
        return stmt.get();
    }

    /// Builds the input message in `input`. Returns the metadata that describes it (nullptr
    /// when the statement takes no parameters); it stays valid until the next run.
    IMessageMetadata *buildInput();
    /// Fills asText: the bytes of the parameters that go to the engine as text, empty for the
    /// others. Returns whether any must go in as VARCHAR.
    bool textParameters();
    /// The engine's input metadata with the text parameters turned into VARCHAR.
    Ref<IMessageMetadata> inputMetadata();
    /// Writes parameter `index` into the message at `p`.
    void writeParam(std::size_t index, unsigned char *p, const MessageSlot &slot,
                    const QByteArray &text);
    void writeBlob(unsigned char *p, const Value &value, int subType);
    /// Runs the statement; the caller checks runStatus.
    void run();
};

// Encodes the current values for one run. Normally the layout found at prepare is used; when
// values must go in as text, a changed metadata and its own layout take its place. Blob parameters
// are already written to the database during this step, so the transaction has to be active.
IMessageMetadata *StatementData::buildInput()
{
    if (!inMeta || paramInfo.empty())
        return nullptr;
    IMessageMetadata *meta = inMeta.get();
    const std::vector<MessageSlot> *layout = &inSlots;
    unsigned length = inLength;
    std::vector<MessageSlot> textLayout;
    // Turning one parameter into VARCHAR changes its size and can move the others, so every slot
    // is read again from the new metadata.
    if (textParameters()) {
        textMeta = inputMetadata();
        meta = textMeta.get();
        Status status;
        textLayout = messageSlots(meta, length, status);
        attachment->check(status, sql);
        layout = &textLayout;
    }
    // Fresh zeros for each run keep bytes of an earlier, longer value out of the message. A vector
    // of 64-bit integers also gives the buffer the alignment that the typed writes rely on. The
    // size is rounded up as in RowData::setup.
    input.assign((length + 7) / 8 + 1, 0);
    auto *buffer = reinterpret_cast<unsigned char *>(input.data());
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The null flag is a short, with -1 for NULL and 0 for a value. For NULL the value's place
        // stays zeroed and writeParam is not called, so writeParam need not deal with empty
        // values.
        const MessageSlot &slot = (*layout)[i];
        auto *nullFlag = reinterpret_cast<short *>(buffer + slot.nullOffset);
        *nullFlag = params[i].isNull() ? -1 : 0;
        if (!params[i].isNull())
            writeParam(i, buffer + slot.offset, slot, asText[i]);
    }
    return meta;
}

// Converts each text once per run; writeParam later copies the same bytes into the message. The
// entries are cleared first, because the list still holds the text of the run before.
bool StatementData::textParameters()
{
    // Values the engine must convert (text into numbers or dates, text longer than the
    // parameter's declared size, parameters the engine could not type) go in as VARCHAR;
    // the engine then converts and raises its own conversion and truncation errors.
    asText.resize(params.size());
    bool anyText = false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Value &v = params[i];
        QByteArray &bytes = asText[i];
        bytes.clear();
        if (v.isNull())
            continue;
        const ColumnInfo &p = paramInfo[i];
        switch (p.type) {
        case ColumnType::Char:
        case ColumnType::Varchar:
        case ColumnType::Null:
        case ColumnType::Unknown:
            // Needed even when the text fits its declared type, since writeParam copies CHAR and
            // VARCHAR values from here.
            bytes = v.toBytes();
            break;
        case ColumnType::TextBlob:
        case ColumnType::Blob:
        case ColumnType::Array:
            break;
        default:
            if (v.type() == ValueType::String)
                bytes = v.toBytes();
            break;
        }
        if (needsTextType(p, v, bytes)) {
            // 32765 bytes is the most a Firebird VARCHAR can hold. The limit concerns values sent
            // as such; blob parameters are not subject to it. Parameters are numbered from 1 in
            // messages.
            if (bytes.size() > 32765)
                throw Error(QStringLiteral("Parameter %1 is too long").arg(i + 1), sql);
            anyText = true;
        }
    }
    return anyText;
}

// Starts from the prepared description and changes just the parameters that needsTextType selects,
// so the rest keep their types. Must follow textParameters, whose bytes give the new lengths.
Ref<IMessageMetadata> StatementData::inputMetadata()
{
    Status status;
    Ref<IMetadataBuilder> builder(inMeta->getBuilder(&status));
    attachment->check(status, sql);
    // Text for a parameter that was not a text type is labelled with the connection's character
    // set if that is UTF8, and otherwise with none.
    const unsigned textCharset =
        attachment->params.charset.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0
            ? CharsetUtf8
            : CharsetNone;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ColumnInfo &p = paramInfo[i];
        if (!needsTextType(p, params[i], asText[i]))
            continue;
        const bool wasText = p.type == ColumnType::Char || p.type == ColumnType::Varchar;
        const unsigned index = unsigned(i);
        // The added bit marks the parameter as able to be NULL.
        builder->setType(&status, index, SQL_VARYING | 1);
        builder->setSubType(&status, index, 0);
        builder->setScale(&status, index, 0);
        builder->setCharSet(&status, index, wasText ? unsigned(p.charset) : textCharset);
        // Each value gets exactly the room it needs, but at least one byte, so that an empty
        // string does not declare a VARCHAR of length zero.
        builder->setLength(&status, index, unsigned(std::max<qsizetype>(asText[i].size(), 1)));
    }
    Ref<IMessageMetadata> built(status.failed() ? nullptr : builder->getMetadata(&status));
    attachment->check(status, sql);
    return built;
}

// Writes one value that is not NULL in the binary form of its slot. It goes by the slot's type
// rather than by paramInfo, because a date parameter given as a string has become a VARCHAR slot
// in the message.
void StatementData::writeParam(std::size_t index, unsigned char *p, const MessageSlot &slot,
                               const QByteArray &text)
{
    const Value &v = params[index];
    // Made only for a message: a number per parameter written would cost more than writing it.
    const auto position = [index] { return QString::number(index + 1); };
    switch (slot.type) {
    case SQL_SHORT:
        *reinterpret_cast<std::int16_t *>(p) =
            narrowed<std::int16_t>(scaledInteger(v, slot.scale, sql), sql);
        break;
    case SQL_LONG:
        *reinterpret_cast<std::int32_t *>(p) =
            narrowed<std::int32_t>(scaledInteger(v, slot.scale, sql), sql);
        break;
    case SQL_INT64:
        *reinterpret_cast<std::int64_t *>(p) = scaledInteger(v, slot.scale, sql);
        break;
    case SQL_FLOAT:
        *reinterpret_cast<float *>(p) = float(v.toDouble());
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        *reinterpret_cast<double *>(p) = v.toDouble();
        break;
    case SQL_TEXT:
        // A CHAR has no length of its own, so the unused rest must be spaces: "ab" in a slot of 5
        // bytes is followed by three.
        std::memset(p, ' ', slot.size);
        std::memcpy(p, text.constData(), std::min<std::size_t>(text.size(), slot.size));
        break;
    case SQL_VARYING: {
        // The length comes first in two bytes, then the text. The minimum keeps the copy inside
        // the slot.
        const auto n = std::min<std::size_t>(text.size(), slot.size);
        *reinterpret_cast<unsigned short *>(p) = static_cast<unsigned short>(n);
        std::memcpy(p + sizeof(short), text.constData(), n);
        break;
    }
    case SQL_TYPE_DATE: {
        // Validity is tested before encoding, since an invalid date has no parts to encode.
        const QDate d = v.toDate();
        if (!d.isValid())
            throw Error(QStringLiteral("Parameter %1: invalid date").arg(position()), sql);
        *reinterpret_cast<ISC_DATE *>(p) = encodeDate(d);
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime t = v.toTime();
        if (!t.isValid())
            throw Error(QStringLiteral("Parameter %1: invalid time").arg(position()), sql);
        *reinterpret_cast<ISC_TIME *>(p) = encodeTime(t);
        break;
    }
    case SQL_TIMESTAMP: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            throw Error(QStringLiteral("Parameter %1: invalid timestamp").arg(position()), sql);
        // Date and time are stored side by side as read from the value, without a time zone.
        auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(p);
        ts->timestamp_date = encodeDate(dt.date());
        ts->timestamp_time = encodeTime(dt.time());
        break;
    }
    case SQL_BOOLEAN:
        *p = v.toBool() ? 1 : 0;
        break;
    case SQL_BLOB:
        // The subtype comes from the prepared description, as blob parameters are never turned
        // into text slots.
        writeBlob(p, v, paramInfo[index].subType);
        break;
    default:
        throw Error(QStringLiteral("Parameter %1 has a type this program cannot write (%2)")
                        .arg(position())
                        .arg(slot.type),
                    sql);
    }
}

// Creates a new blob and leaves its id in the message; the statement then refers to the contents
// by that id. The blob belongs to the current transaction, so the statement must run in the same
// one.
void StatementData::writeBlob(unsigned char *p, const Value &value, int subType)
{
    // A text blob takes the value as UTF-8 text, and so does any other blob unless the value is
    // bytes, which go in unchanged.
    const QByteArray data = subType == 1 || value.type() != ValueType::Bytes
                                ? value.toString().toUtf8()
                                : value.toBytes();
    // The run's status: its own would be an allocation per blob written.
    Status &status = runStatus;
    // The status is shared by all blobs of a run and by the run itself, so what an earlier use
    // left is removed first.
    status.clear();
    auto *id = reinterpret_cast<ISC_QUAD *>(p);
    Ref<IBlob> blob(
        attachment->handle()->createBlob(&status, transaction->handle(), id, 0, nullptr));
    attachment->check(status, sql);
    constexpr qsizetype segment = 32768;
    // Written in pieces, because the length of a single segment is limited to 16 bits. 70000 bytes
    // go as 32768, 32768 and 4464. Empty data skips the loop and leaves an empty blob.
    for (qsizetype at = 0; at < data.size(); at += segment) {
        const auto n = unsigned(std::min(segment, data.size() - at));
        blob->putSegment(&status, n, data.constData() + at);
        attachment->check(status, sql);
    }
    // Unlike after reading, a failing close is an error here: the blob is complete only once it
    // has been closed.
    blob.finish(status, [](IBlob *b, CheckStatusWrapper *st) { b->close(st); });
    attachment->check(status, sql);
}

// Executes without a cursor. The message is built before the status is cleared, because writing
// blobs uses the same status.
void StatementData::run()
{
    IStatement *st = handle();
    IMessageMetadata *meta = buildInput();
    Status &status = runStatus;
    status.clear();
    // True for statements that return a single row directly, such as a procedure call with output
    // or an INSERT with RETURNING.
    const bool hasOutput = !output.info.empty();
    // Cleared before the call, so a run that fails does not leave the row of the previous run
    // readable.
    output.hasRow = false;
    st->execute(&status, transaction->handle(), meta,
                meta ? reinterpret_cast<unsigned char *>(input.data()) : nullptr,
                hasOutput ? outMeta.get() : nullptr, hasOutput ? output.buffer : nullptr);
    attachment->check(status, sql);
    output.hasRow = hasOutput;
}

// A cursor with a row buffer of its own: fetching does not disturb the statement's output row or
// another cursor. The shared pointer keeps the statement alive for as long as the cursor exists.
struct ResultSetData
{
    std::shared_ptr<StatementData> statement;
    Ref<IResultSet> cursor;
    RowData row;
    /// One status for every fetch of the cursor: a status of its own per row would be an
    /// allocation per row.
    Status fetchStatus;

    // Closes the cursor in the destructor's body, that is, before the members and with them the
    // hold on the statement are released.
    ~ResultSetData() { close(); }
    void close()
    {
        Status status;
        cursor.finish(status, [](IResultSet *c, CheckStatusWrapper *s) { c->close(s); });
        cursor.reset();
        // The buffer still has the last row's bytes, but they no longer count as a current row.
        row.hasRow = false;
    }
};

} // namespace detail

// --- Row -----------------------------------------------------------------------------------

int Row::columnCount() const
{
    return int(m_row->info.size());
}

// Needs no fetched row: the description is known from preparation.
const ColumnInfo &Row::column(int index) const
{
    if (index < 0 || index >= columnCount())
        badIndex(index);
    return m_row->info[std::size_t(index)];
}

// Compares without regard to case, looking through all aliases before any underlying column name.
// For SELECT A AS B, B AS C the name "B" gives 0, the alias, and not 1. Among duplicates the first
// wins; -1 means not found.
int Row::indexOf(const QString &name) const
{
    for (std::size_t i = 0; i < m_row->info.size(); ++i) {
        if (m_row->info[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    for (std::size_t i = 0; i < m_row->info.size(); ++i) {
        if (m_row->info[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool Row::isNull(int index) const
{
    return m_row->isNull(index);
}

Value Row::value(int index) const
{
    return m_row->value(index);
}

Value Row::value(const QString &name) const
{
    const int index = indexOf(name);
    // Without this test the -1 from indexOf would be reported as a bad index instead of an unknown
    // field.
    if (index < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name), m_row->sql);
    return m_row->value(index);
}

// Reads every column, so blobs are fetched whole as well.
std::vector<Value> Row::values() const
{
    std::vector<Value> result;
    result.reserve(m_row->info.size());
    for (int i = 0; i < columnCount(); ++i)
        result.push_back(m_row->value(i));
    return result;
}

// Reads unscaled integers straight from the buffer, without making a Value. Scaled numbers and
// other types take the general conversion. NULL gives 0, so a caller who must tell the two apart
// asks isNull first.
std::int64_t Row::asInt64(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return 0;
    const unsigned char *p = m_row->buffer + c.offset;
    if (c.scale == 0) {
        switch (c.sqlType) {
        case SQL_SHORT:
            return *reinterpret_cast<const std::int16_t *>(p);
        case SQL_LONG:
            return *reinterpret_cast<const std::int32_t *>(p);
        case SQL_INT64:
            return *reinterpret_cast<const std::int64_t *>(p);
        default:
            break;
        }
    }
    return m_row->value(index).toInt64();
}

// Raises for numbers beyond the range of int instead of cutting them, so 3000000000 is an error.
int Row::asInt(int index) const
{
    const std::int64_t v = asInt64(index);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw EConvertError(QStringLiteral("Value out of range"));
    return int(v);
}

// NULL gives 0. Floating-point columns are read directly; the rest, scaled integers among them,
// are converted through Value.
double Row::asDouble(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return 0;
    const unsigned char *p = m_row->buffer + c.offset;
    switch (c.sqlType) {
    case SQL_FLOAT:
        return *reinterpret_cast<const float *>(p);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double *>(p);
    default:
        return m_row->value(index).toDouble();
    }
}

::Decimal Row::asDecimal(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return {};
    // A negative scale on an integer type is the engine's form of NUMERIC and can be converted
    // without a Value in between.
    if (c.scale < 0) {
        const unsigned char *p = m_row->buffer + c.offset;
        switch (c.sqlType) {
        case SQL_SHORT:
            return scaledDecimal(*reinterpret_cast<const std::int16_t *>(p), c.scale);
        case SQL_LONG:
            return scaledDecimal(*reinterpret_cast<const std::int32_t *>(p), c.scale);
        case SQL_INT64:
            return scaledDecimal(*reinterpret_cast<const std::int64_t *>(p), c.scale);
        default:
            break;
        }
    }
    return m_row->value(index).toDecimal();
}

QString Row::asString(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return {};
    // Text is decoded directly, following the trim setting. OCTETS columns are left out, as their
    // bytes must go through the conversion of a byte value.
    if ((c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) && c.charset != CharsetOctets)
        return m_row->text(c);
    return m_row->value(index).toString();
}

QByteArray Row::asBytes(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return {};
    // The character set alone does not prove a text column, so the storage type is tested too;
    // other types fall through to the general conversion.
    if (c.charset == CharsetOctets) {
        const auto *p = reinterpret_cast<const char *>(m_row->buffer + c.offset);
        if (c.sqlType == SQL_VARYING)
            return QByteArray(p + sizeof(short), *reinterpret_cast<const unsigned short *>(p));
        if (c.sqlType == SQL_TEXT)
            return QByteArray(p, qsizetype(c.length));
    }
    return m_row->value(index).toBytes();
}

QDate Row::asDate(int index) const
{
    return m_row->value(index).toDate();
}

QTime Row::asTime(int index) const
{
    return m_row->value(index).toTime();
}

QDateTime Row::asDateTime(int index) const
{
    return m_row->value(index).toDateTime();
}

// For a timestamp the two parts are decoded directly, without building a QDateTime. NULL gives an
// invalid date and an invalid time.
std::pair<QDate, QTime> Row::asDateAndTime(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return {};
    if (c.sqlType == SQL_TIMESTAMP) {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(m_row->buffer + c.offset);
        return {detail::decodeDate(ts->timestamp_date), detail::decodeTime(ts->timestamp_time)};
    }
    const QDateTime dt = m_row->value(index).toDateTime();
    return {dt.date(), dt.time()};
}

TDateTime Row::asTDateTime(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return {};
    const unsigned char *p = m_row->buffer + c.offset;
    // These defaults supply the part a column lacks: a TIME falls on day 0 of the class library's
    // count, and a DATE is at midnight.
    ISC_DATE day = DateTimeEpochDay;
    ISC_TIME time = 0;
    switch (c.sqlType) {
    case SQL_TYPE_DATE:
        day = *reinterpret_cast<const ISC_DATE *>(p);
        break;
    case SQL_TYPE_TIME:
        time = *reinterpret_cast<const ISC_TIME *>(p);
        break;
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
        day = ts->timestamp_date;
        time = ts->timestamp_time;
        break;
    }
    default: {
        const QDateTime dt = m_row->value(index).toDateTime();
        return TDateTime::fromDateTime(dt.date(), dt.time());
    }
    }
    // Outside the calendar the engine keeps, the decoded date decides as it always did.
    if (day < FirstEngineDay || day > LastEngineDay || time >= TimeUnitsPerDay)
        return TDateTime::fromDateTime(detail::decodeDate(day), detail::decodeTime(time));
    // As TDateTime::fromDateTime: whole milliseconds of the day, and before 30 Dec 1899 the
    // fraction still counts forwards from midnight.
    const double days = double(std::int64_t(day) - DateTimeEpochDay);
    // Dividing by 10 turns the engine's units into whole milliseconds. Noon is 432000000 units, so
    // 43200000 / 86400000 = 0.5. On engine day 15020 the result is 2 + 0.5 = 2.5; on day 15016 it
    // is -2 - 0.5 = -2.5, which is noon of that day too.
    const double fraction = double(time / 10) / double(MSecsPerDay);
    return TDateTime(days < 0 ? days - fraction : days + fraction);
}

bool Row::asBool(int index) const
{
    const detail::RowData::Column &c = m_row->col(index);
    if (m_row->isNull(c))
        return false;
    if (c.sqlType == SQL_BOOLEAN)
        return *(m_row->buffer + c.offset) != 0;
    return m_row->value(index).toBool();
}

// Takes effect when a value is read, as the buffer keeps the padding: it applies to the current
// row as well. The setting belongs to this row alone and is not handed from a statement to its
// cursors.
void Row::setTrimChar(bool trim)
{
    m_row->trimChar = trim;
}

// --- ResultSet -----------------------------------------------------------------------------

ResultSet::ResultSet(std::unique_ptr<detail::ResultSetData> data) : d(std::move(data))
{
    // The data lives on the heap, so this pointer survives a move of the ResultSet.
    m_row = &d->row;
}

ResultSet::ResultSet(ResultSet &&other) noexcept : d(std::move(other.d))
{
    m_row = d ? &d->row : nullptr;
    // The emptied source must not keep pointing at a row that now belongs to another object.
    other.m_row = nullptr;
}

ResultSet &ResultSet::operator=(ResultSet &&other) noexcept
{
    if (this != &other) {
        // Replacing the old data destroys it, which closes the cursor this object held before.
        d = std::move(other.d);
        m_row = d ? &d->row : nullptr;
        other.m_row = nullptr;
    }
    return *this;
}

ResultSet::~ResultSet() = default;

// Moves to the next row and returns false at the end. The single buffer is overwritten each time,
// so values that are needed longer must be taken out before the next call.
bool ResultSet::fetchNext()
{
    if (!d || !d->cursor)
        throw Error(QStringLiteral("The cursor is closed"));
    detail::Status &status = d->fetchStatus;
    status.clear();
    const int result = d->cursor->fetchNext(&status, d->row.buffer);
    if (status.failed()) {
        // Dropped before raising, so the preceding row cannot be mistaken for the one that failed.
        d->row.hasRow = false;
        d->statement->attachment->raise(status, d->statement->sql);
    }
    d->row.hasRow = result == IStatus::RESULT_OK;
    return d->row.hasRow;
}

void ResultSet::close()
{
    if (d)
        d->close();
}

bool ResultSet::isOpen() const
{
    return d && bool(d->cursor);
}

// --- Statement -----------------------------------------------------------------------------

Statement::Statement(Attachment &attachment, Transaction &transaction)
    : d(std::make_shared<detail::StatementData>())
{
    d->attachment = attachment.data();
    d->transaction = transaction.data();
    // Bound once for the life of the statement: later prepares refill this same output object.
    d->outputRow.attach(&d->output);
}

Statement::Statement(Attachment &attachment, Transaction &transaction, const QString &sql)
    : Statement(attachment, transaction)
{
    prepare(sql);
}

Statement::~Statement() = default;

// Replaces whatever was prepared before, so parameter values set earlier are lost. If the engine
// refuses the SQL, the old statement is already gone and the new one is not prepared.
void Statement::prepare(const QString &sql)
{
    d->free();
    d->sql = sql;
    detail::Status status;
    const QByteArray text = sql.toUtf8();
    // The flag asks for the metadata along with the preparation, which spares further round trips
    // to the server for the type and the descriptions fetched below.
    d->stmt.reset(d->attachment->handle()->prepare(
        &status, d->transaction->handle(), unsigned(text.size()), text.constData(),
        unsigned(d->attachment->params.dialect), IStatement::PREPARE_PREFETCH_METADATA));
    d->attachment->check(status, sql);
    d->type = statementType(d->stmt->getType(&status));
    d->inMeta.reset(d->stmt->getInputMetadata(&status));
    d->attachment->check(status, sql);
    d->outMeta.reset(d->stmt->getOutputMetadata(&status));
    d->attachment->check(status, sql);
    d->paramInfo = detail::describe(d->inMeta.get());
    // Every parameter starts as NULL, so one that is never set is sent as NULL.
    d->params.assign(d->paramInfo.size(), Value());
    d->inSlots = detail::messageSlots(d->inMeta.get(), d->inLength, status);
    d->attachment->check(status, sql);
    d->output.setup(d->outMeta.get());
    // The output row needs these to read blobs later and to name the SQL in its errors.
    d->output.attachment = d->attachment;
    d->output.transaction = d->transaction;
    d->output.sql = sql;
}

bool Statement::isPrepared() const
{
    return bool(d->stmt);
}

const QString &Statement::sql() const
{
    return d->sql;
}

StatementType Statement::type() const
{
    return d->type;
}

// The statement stays prepared and its values are kept. Its output row follows to the new
// transaction, while cursors already open go on with the one they were opened in.
void Statement::setTransaction(Transaction &transaction)
{
    d->transaction = transaction.data();
    d->output.transaction = d->transaction;
}

int Statement::paramCount() const
{
    return int(d->paramInfo.size());
}

const ColumnInfo &Statement::paramInfo(int index) const
{
    if (index < 0 || index >= paramCount())
        throw Error(QStringLiteral("Parameter index %1 out of range").arg(index), d->sql);
    return d->paramInfo[std::size_t(index)];
}

void Statement::setValue(int index, const Value &value)
{
    // Called for its range check alone, which raises before the value list is indexed.
    paramInfo(index);
    d->params[std::size_t(index)] = value;
}

void Statement::setNull(int index)
{
    setValue(index, Value());
}

void Statement::setValues(const std::vector<Value> &values)
{
    // The list must match the parameters exactly, because a run walks through the values and
    // indexes the layout and descriptions with the same number.
    if (int(values.size()) != paramCount())
        throw Error(QStringLiteral("The statement takes %1 parameters, %2 given")
                        .arg(paramCount())
                        .arg(values.size()),
                    d->sql);
    d->params = values;
}

void Statement::clearParams()
{
    // Sets the values to NULL but keeps their number, which has to go on matching the parameters.
    std::fill(d->params.begin(), d->params.end(), Value());
}

// Returns the number of rows affected. If only the count cannot be had, the result is 0 and no
// error, since the statement itself has already succeeded.
std::int64_t Statement::execute()
{
    d->run();
    detail::Status &status = d->runStatus;
    const ISC_UINT64 affected = d->stmt->getAffectedRecords(&status);
    return status.failed() ? 0 : std::int64_t(affected);
}

// Spares the additional call for the count, which pays off when a statement is run for many rows.
void Statement::executeWithoutCount()
{
    d->run();
}

// Opens a cursor with the current parameter values. Later changes to the parameters do not touch
// it, since the values have been encoded into the message by then.
ResultSet Statement::openCursor()
{
    IStatement *stmt = d->handle();
    IMessageMetadata *meta = d->buildInput();
    detail::Status &status = d->runStatus;
    status.clear();
    detail::Ref<IResultSet> cursor(stmt->openCursor(
        &status, d->transaction->handle(), meta,
        meta ? reinterpret_cast<unsigned char *>(d->input.data()) : nullptr, d->outMeta.get(), 0));
    d->attachment->check(status, d->sql);
    auto data = std::make_unique<detail::ResultSetData>();
    // The cursor shares the statement's state instead of copying it, so it also keeps the prepared
    // statement from being freed when the Statement goes out of scope.
    data->statement = d;
    data->cursor = std::move(cursor);
    // The statement's output was described when it was prepared.
    data->row.setupLike(d->output);
    data->row.attachment = d->attachment;
    data->row.transaction = d->transaction;
    data->row.sql = d->sql;
    return ResultSet(std::move(data));
}

int Statement::columnCount() const
{
    return int(d->output.info.size());
}

const ColumnInfo &Statement::column(int index) const
{
    if (index < 0 || index >= columnCount())
        badIndex(index);
    return d->output.info[std::size_t(index)];
}

// The reference stays the same from run to run and shows the latest one. It has a row only after a
// successful execute of a statement with output columns.
const Row &Statement::outputRow() const
{
    return d->outputRow;
}

} // namespace fb
