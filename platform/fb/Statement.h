#pragma once

#include "platform/core/TDateTime.h"
#include "platform/fb/Value.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace fb {

class Attachment;
class Transaction;
namespace detail {
struct RowData;
struct StatementData;
struct ResultSetData;
} // namespace detail

/// The kind of a prepared statement, as the engine reports it.
enum class StatementType {
    Unknown,
    Select,
    SelectForUpdate,
    Insert,
    Update,
    Delete,
    Ddl,
    ExecProcedure,
    SetGenerator,
    Savepoint,
    Other
};

/// The kind of a column or parameter.
enum class ColumnType {
    Unknown,
    Smallint,
    Integer,
    Bigint,
    /// Integer storage with a scale (NUMERIC/DECIMAL with decimals): read as Decimal.
    Numeric,
    Float,
    Double,
    Char,
    Varchar,
    Date,
    Time,
    Timestamp,
    Boolean,
    TextBlob,
    Blob,
    Array,
    Null
};

/// Charset ids the layer cares about.
enum : int { CharsetNone = 0, CharsetOctets = 1, CharsetUtf8 = 4 };

/// A column of a result or a parameter of a statement, as the engine describes it.
struct ColumnInfo
{
    QString name;     ///< the field name (empty for expressions)
    QString alias;    ///< the name in the select list
    QString relation; ///< the origin table or view (empty for expressions)
    QString owner;
    ColumnType type = ColumnType::Unknown;
    int sqlType = 0;     ///< the engine's SQL_ type code without the NULL bit
    int subType = 0;     ///< blob sub type (1 = text)
    unsigned length = 0; ///< bytes in the message (for text: characters x bytes per character)
    int scale = 0;       ///< 0 or negative: -4 for NUMERIC(18,4)
    int precision = -1;  ///< not reported by the engine's message description
    bool nullable = true;
    int charset = 0;
    /// Characters of CHAR/VARCHAR columns.
    int charLength = 0;
};

/// Read access to one row: the current row of a result set or the output row of a statement.
/// Reads the message buffer directly; indexes are 0-based. Raises fb::Error for a bad index
/// and when no row is there.
class Row
{
public:
    int columnCount() const;
    const ColumnInfo &column(int index) const;
    /// The index of the column with this alias (or field name), ignoring case; -1 if none.
    int indexOf(const QString &name) const;

    bool isNull(int index) const;
    Value value(int index) const;
    Value value(const QString &name) const;
    /// All values of the row.
    std::vector<Value> values() const;

    std::int64_t asInt64(int index) const;
    int asInt(int index) const;
    double asDouble(int index) const;
    ::Decimal asDecimal(int index) const;
    QString asString(int index) const;
    QByteArray asBytes(int index) const;
    QDate asDate(int index) const;
    QTime asTime(int index) const;
    QDateTime asDateTime(int index) const;
    /// A timestamp column's date and time as stored, without the local-time conversion a
    /// QDateTime makes (the costly part of reading one); both invalid when NULL.
    std::pair<QDate, QTime> asDateAndTime(int index) const;
    /// A DATE, TIME or TIMESTAMP column as the class library's date-time, worked out from the
    /// engine's day number and ten-thousandths of a second: the value TDateTime::fromDateTime
    /// gives for the date and time read, without making a QDate and QTime for it. 0 when NULL;
    /// a column of another type is read as a date-time value first.
    TDateTime asTDateTime(int index) const;
    bool asBool(int index) const;

    /// Drops trailing blanks of CHAR columns when reading (off: the engine's padding is kept).
    void setTrimChar(bool trim);

protected:
    Row() = default;
    ~Row() = default;
    detail::RowData *m_row = nullptr;
};

/// An open cursor. Holds the statement it came from; the transaction must stay active while it
/// is read. Closed by its destructor.
class ResultSet : public Row
{
public:
    ResultSet(ResultSet &&other) noexcept;
    ResultSet &operator=(ResultSet &&other) noexcept;
    ~ResultSet();

    /// Moves to the next row; false after the last one.
    bool fetchNext();
    void close();
    bool isOpen() const;

private:
    friend class Statement;
    explicit ResultSet(std::unique_ptr<detail::ResultSetData> data);
    std::unique_ptr<detail::ResultSetData> d;
};

/// A prepared statement on an attachment and a transaction (both must outlive it; the
/// transaction can be exchanged). Parameters are described by the engine and set by 0-based
/// index; values are converted to the parameter's type, strings that the engine must convert
/// (text into a number or date column) are handed over as text.
class Statement
{
public:
    Statement(Attachment &attachment, Transaction &transaction);
    Statement(Attachment &attachment, Transaction &transaction, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void prepare(const QString &sql);
    bool isPrepared() const;
    const QString &sql() const;
    StatementType type() const;
    void setTransaction(Transaction &transaction);

    int paramCount() const;
    const ColumnInfo &paramInfo(int index) const;
    void setValue(int index, const Value &value);
    void setNull(int index);
    void setValues(const std::vector<Value> &values);
    void clearParams();

    /// Runs a statement that returns no cursor (also EXECUTE PROCEDURE and INSERT ...
    /// RETURNING, whose output row is outputRow()). Returns the rows affected.
    std::int64_t execute();
    /// execute() for a caller that does not read the count of rows affected: asking the engine
    /// for it is one more call per run.
    void executeWithoutCount();
    /// Opens a cursor on a SELECT (selectable procedures included).
    ResultSet openCursor();

    /// The output columns (select list, procedure outputs).
    int columnCount() const;
    const ColumnInfo &column(int index) const;
    /// The output row of the last execute().
    const Row &outputRow() const;

private:
    std::shared_ptr<detail::StatementData> d;
};

} // namespace fb
