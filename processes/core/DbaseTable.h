#pragma once

// dBase IV tables of our own: a writer and a reader for the .dbf file and its .dbt memo file,
// with character, date, numeric, logical and memo columns. Text is Windows-1252 (the code
// page the mailing program reads). No index file is written.

#include <QDate>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;

namespace processes::dbase {

namespace dbase_messages {
inline const QString STruncated =
    QStringLiteral("The table file is shorter than its header says; it may be truncated.");
inline const QString SNotATable = QStringLiteral("The file is not a dBase table.");
inline const QString SMemoMissing = QStringLiteral("The table's memo file is missing or damaged.");
inline const QString SRecordLength =
    QStringLiteral("The table's record length does not match its columns; the table is damaged.");
/// A column whose width its type cannot have (a width of 0 among them).
QString BadColumnWidth(const QString &column, char type, int width);
} // namespace dbase_messages

/// One column: C character (width up to 254), D date (8), N numeric, L logical (1), M memo
/// (10, the block number in the .dbt file).
struct Field
{
    QString name; ///< at most 10 characters, stored upper case
    char type = 'C';
    int width = 1;
    int decimals = 0;
};

/// The parts of the 32-byte header a reader sees.
struct Header
{
    std::uint8_t version = 0;
    QDate lastUpdate;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::uint8_t languageDriver = 0;
};

/// The version byte: dBase IV without and with a memo file.
inline constexpr std::uint8_t VersionPlain = 0x03;
inline constexpr std::uint8_t VersionWithMemo = 0x8B;
/// The language driver of Windows ANSI (code page 1252).
inline constexpr std::uint8_t LanguageDriverAnsi = 0x57;
/// Bytes per block of the .dbt file.
inline constexpr int MemoBlockSize = 512;

/// The memo file beside `tablePath`: the same name with ".dbt" (".DBT" when the table's
/// extension is upper case).
QString MemoPath(const QString &tablePath);

/// Writes a new table (replacing one of the same name) row by row; the header's record count
/// is written by finish(). Values: QString for C and M (cut to the width for C), QDate for D
/// (a null date is blank), numbers for N, bool for L; an invalid QVariant is blank.
/// Raises Exception when a file cannot be written.
class Writer
{
public:
    Writer(const QString &tablePath, std::vector<Field> fields, QDate updated = QDate());
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    /// One record; missing trailing values are blank.
    void append(const std::vector<QVariant> &values);
    /// Writes the record count and closes the files.
    void finish();
    std::uint32_t recordCount() const { return m_count; }
    /// Values that did not fit their column (cut to its width).
    int cutValues() const { return m_cut; }

private:
    QByteArray fieldBytes(const Field &field, const QVariant &value);
    std::uint32_t writeMemo(const QByteArray &text);
    void writeHeader();

    QString m_path;
    std::vector<Field> m_fields;
    QDate m_updated;
    std::unique_ptr<QFile> m_table;
    std::unique_ptr<QFile> m_memo;
    std::uint32_t m_nextBlock = 1;
    std::uint32_t m_count = 0;
    int m_recordLength = 1;
    int m_cut = 0;
    bool m_finished = false;
};

/// One record as read: the deletion mark and the values by column (QString for C, M and N
/// with trailing blanks removed, QDate for D, bool for L).
struct Record
{
    bool deleted = false;
    std::vector<QVariant> values;
};

/// A whole table read into memory. Raises Exception with one of the messages above for a file
/// that is not a table, whose columns or record length are impossible, that is shorter than its
/// header promises, or whose memo cannot be read. The header is checked against the file's
/// length before anything is allocated for the records, so what is held stays in proportion to
/// the table and memo files.
struct Table
{
    Header header;
    std::vector<Field> fields;
    std::vector<Record> records;

    static Table read(const QString &tablePath);
    /// The column's position (case ignored), -1 when absent.
    int indexOf(const QString &name) const;
    /// The text of a column of a record; empty when the column is absent.
    QString text(const Record &record, const QString &name) const;
};

} // namespace processes::dbase
