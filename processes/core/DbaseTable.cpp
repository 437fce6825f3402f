/*
 * Writes and reads dBase tables byte by byte. A Writer puts out a header with a count of zero when
 * it is built, adds records at the end of the file, and finally goes back to store the real count.
 * A memo's text goes to its own file first, and the record then holds the number of its first
 * block. Reading loads the whole table, checks header and columns against each other and against
 * the file's length, and only then decodes the records, fetching memos through a cache.
 */
#include "processes/core/DbaseTable.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace processes::dbase {

namespace {

constexpr int dbfHeaderSize = 32;
constexpr int dbfDescriptorSize = 32;
constexpr char dbfHeaderEnd = 0x0D;
constexpr char dbfFileEnd = 0x1A;
constexpr int dbfMemoPointerWidth = 10;
// A dBase IV memo block starts with this mark and the memo's length (mark included).
constexpr unsigned char dbtMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr int dbtMarkSize = 8;

// Numbers are stored low byte first: 512 (0x0200) becomes the bytes 00 02.
void putU16(QByteArray &bytes, int at, std::uint16_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char((v >> 8) & 0xFF);
}

void putU32(QByteArray &bytes, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Each byte is cast to unsigned first; where char is signed, a byte such as 0xFF would otherwise
// extend its sign over the high byte.
std::uint16_t getU16(const QByteArray &bytes, qsizetype at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

std::uint32_t getU32(const QByteArray &bytes, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(bytes[at + i]);
    return v;
}

QByteArray padRight(QByteArray bytes, int width)
{
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

// Text that is too long keeps its right end: "12345" in a width of 3 gives "345".
QByteArray padLeft(const QByteArray &bytes, int width)
{
    if (bytes.size() >= width)
        return bytes.right(width);
    return QByteArray(width - bytes.size(), ' ') + bytes;
}

// A short write counts as a failure just like an error result, so a full disk does not pass
// unnoticed.
void writeAll(QFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw Exception(file.errorString());
}

// Only blanks at the end go, since they are the column's padding; leading blanks belong to the
// value.
QString trimRight(const QString &text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

} // namespace

// "A.DBF" gives "A.DBT" and "a.dbf" gives "a.dbt"; a mixed-case extension gets the lower-case
// form, and a path without an extension just has ".dbt" added.
QString MemoPath(const QString &tablePath)
{
    const QFileInfo info(tablePath);
    const QString suffix = info.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    const QString base =
        suffix.isEmpty() ? tablePath : tablePath.left(tablePath.size() - suffix.size() - 1);
    return base + (upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt"));
}

Writer::Writer(const QString &tablePath, std::vector<Field> fields, QDate updated)
    : m_path(tablePath), m_fields(std::move(fields)),
      m_updated(updated.isValid() ? updated : QDate::currentDate())
{
    bool hasMemo = false;
    for (Field &f : m_fields) {
        // The descriptor has 11 bytes for the name, so 10 characters leave room for the closing
        // zero byte.
        f.name = f.name.toUpper().left(10);
        if (f.type == 'D')
            f.width = 8;
        else if (f.type == 'L')
            f.width = 1;
        else if (f.type == 'M') {
            f.width = dbfMemoPointerWidth;
            hasMemo = true;
        }
        // The length starts at 1 for the deletion mark. Columns C of 20, D and M make 1 + 20 + 8 +
        // 10 = 39. D, L and M have fixed widths, so whatever the caller passed for them is
        // replaced before it is added.
        m_recordLength += f.width;
    }
    m_table = std::make_unique<QFile>(tablePath);
    if (!m_table->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(m_table->errorString());
    // This first header reserves the space in front of the records; its count is still 0.
    writeHeader();
    if (hasMemo) {
        m_memo = std::make_unique<QFile>(MemoPath(tablePath));
        if (!m_memo->open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw Exception(m_memo->errorString());
        // Block 0 is the memo file's own header, which is why memos start at block 1. It holds the
        // next free block at 0, the table's base name at 8 and the block size at 20, where
        // Table::read looks for it.
        QByteArray block(MemoBlockSize, '\0');
        putU32(block, 0, m_nextBlock);
        const QByteArray name = QFileInfo(tablePath).completeBaseName().toLatin1().left(8);
        block.replace(8, name.size(), name);
        putU16(block, 20, MemoBlockSize);
        writeAll(*m_memo, block);
    }
}

Writer::~Writer()
{
    // A writer dropped without finish() still gets its count and end mark stored, but a failure at
    // this point goes unreported; callers who need to know must call finish() themselves.
    if (!m_finished) {
        try {
            finish();
        } catch (...) { // a destructor must not throw; finish() reports errors when called
        }
    }
}

void Writer::writeHeader()
{
    QByteArray header(dbfHeaderSize, '\0');
    // The columns are asked as well as m_memo, because the constructor writes the header before it
    // opens the memo file.
    header[0] = char(m_memo || std::any_of(m_fields.begin(), m_fields.end(),
                                           [](const Field &f) { return f.type == 'M'; })
                         ? VersionWithMemo
                         : VersionPlain);
    // One byte holds the years since 1900, so 2024 is stored as 124; Table::read adds the 1900
    // back.
    header[1] = char(m_updated.year() - 1900);
    header[2] = char(m_updated.month());
    header[3] = char(m_updated.day());
    putU32(header, 4, m_count);
    // The final 1 is the end mark after the descriptors. Three columns give 32 + 3 * 32 + 1 = 129,
    // the offset of the first record.
    putU16(header, 8, std::uint16_t(dbfHeaderSize + dbfDescriptorSize * m_fields.size() + 1));
    putU16(header, 10, std::uint16_t(m_recordLength));
    header[29] = char(LanguageDriverAnsi);
    for (const Field &f : m_fields) {
        QByteArray d(dbfDescriptorSize, '\0');
        const QByteArray name = f.name.toLatin1();
        d.replace(0, name.size(), name);
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        header += d;
    }
    header += dbfHeaderEnd;
    // Rewriting in place is possible because the columns stay fixed after construction, so the
    // header has the same length each time and cannot run into the records.
    m_table->seek(0);
    writeAll(*m_table, header);
}

// Stores one memo in whole blocks and returns the number of its first block. A text of 1000 bytes
// becomes 1008 with its mark and length, which takes 2 blocks with 16 zero bytes of padding, and
// m_nextBlock moves on by 2. A text of 504 bytes fills one block exactly.
std::uint32_t Writer::writeMemo(const QByteArray &text)
{
    const std::uint32_t block = m_nextBlock;
    QByteArray bytes(dbtMarkSize, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(dbtMark[i]);
    putU32(bytes, 4, std::uint32_t(text.size() + dbtMarkSize));
    bytes += text;
    const int blocks = int((bytes.size() + MemoBlockSize - 1) / MemoBlockSize);
    bytes.append(QByteArray(blocks * MemoBlockSize - bytes.size(), '\0'));
    m_memo->seek(qint64(block) * MemoBlockSize);
    writeAll(*m_memo, bytes);
    m_nextBlock += std::uint32_t(blocks);
    return block;
}

// A record has no separators, so each branch has to fill exactly the column's width; a byte more
// or less would shift the columns after it.
QByteArray Writer::fieldBytes(const Field &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QByteArray(field.width, ' ');
    switch (field.type) {
    case 'D': {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
    }
    case 'L':
        return value.toBool() ? QByteArrayLiteral("T") : QByteArrayLiteral("F");
    case 'N': {
        const QByteArray text = QByteArray::number(value.toDouble(), 'f', field.decimals);
        // The number is formatted with its decimals before it is measured: 12.5 with 2 decimals
        // needs 5 characters. One that is too long is counted in m_cut and then shortened by
        // padLeft.
        if (text.size() > field.width)
            ++m_cut;
        return padLeft(text, field.width);
    }
    case 'M': {
        const QString text = value.toString();
        // An empty memo takes no block; its pointer stays blank, which readValue turns back into
        // an empty text.
        if (text.isEmpty() || !m_memo)
            return QByteArray(field.width, ' ');
        return padLeft(QByteArray::number(writeMemo(EncodeText(text, TextEncoding::Windows1252))),
                       field.width);
    }
    default: {
        // The text is encoded before it is measured, so width and cut are counted in the bytes
        // that go to the file.
        QByteArray text = EncodeText(value.toString(), TextEncoding::Windows1252);
        if (text.size() > field.width) {
            ++m_cut;
            text.truncate(field.width);
        }
        return padRight(text, field.width);
    }
    }
}

void Writer::append(const std::vector<QVariant> &values)
{
    // The leading blank marks the record as not deleted. Values beyond the last column are
    // ignored.
    QByteArray record(1, ' ');
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        record += fieldBytes(m_fields[i], i < values.size() ? values[i] : QVariant());
    m_table->seek(m_table->size());
    writeAll(*m_table, record);
    // Counted only after the write succeeded, so a record that failed is not promised by the
    // header.
    ++m_count;
}

void Writer::finish()
{
    if (m_finished)
        return;
    // Set before the writing starts, so that after a failure here the destructor does not append a
    // second end mark.
    m_finished = true;
    m_table->seek(m_table->size());
    writeAll(*m_table, QByteArray(1, dbfFileEnd));
    // The end mark went to the end of the file, and the header can now be replaced with one that
    // has the final count.
    writeHeader();
    m_table->close();
    if (m_memo) {
        // Only the first four bytes of the memo header change: the next free block, which was 1
        // when the file was created.
        QByteArray next(4, '\0');
        putU32(next, 0, m_nextBlock);
        m_memo->seek(0);
        writeAll(*m_memo, next);
        m_memo->close();
    }
}

namespace {

/// The widths a column of each type may have; other types hold text of any width from 1.
bool plausibleWidth(char type, int width)
{
    switch (type) {
    case 'D':
        return width == 8;
    case 'L':
        return width == 1;
    case 'M':
        return width == dbfMemoPointerWidth;
    case 'N':
    case 'F':
        return width >= 1 && width <= 20;
    default:
        // No upper limit is needed, as the width comes from a single byte and cannot exceed 255.
        return width >= 1;
    }
}

/// The memo file, held whole, and the memos read from it. A memo is decoded once however many
/// records point at it, and the memos together may not claim more bytes than the file holds:
/// overlapping memos in a damaged file would otherwise each be held in full.
class MemoReader
{
public:
    MemoReader(QByteArray bytes, int blockSize) : m_bytes(std::move(bytes)), m_blockSize(blockSize)
    {
    }

    QString text(std::uint32_t block)
    {
        const auto found = m_read.find(block);
        if (found != m_read.end())
            return found->second;
        const QByteArray raw = memoBytes(block);
        // Added before decoding, so an excess stops the read early. In a file of 10,000 bytes, two
        // memos of 4,000 bytes pass and a third raises the error, while a second request for a
        // known block is answered above and adds nothing.
        m_claimed += raw.size();
        if (m_claimed > m_bytes.size())
            throw Exception(dbase_messages::SMemoMissing);
        return m_read.emplace(block, DecodeText(raw, TextEncoding::Windows1252)).first->second;
    }

private:
    QByteArray memoBytes(std::uint32_t block) const
    {
        // Computed in 64 bits, because a block number near the 32-bit limit times the block size
        // would overflow an int.
        const qint64 start = qint64(block) * m_blockSize;
        const qint64 size = m_bytes.size();
        if (start + dbtMarkSize > size)
            throw Exception(dbase_messages::SMemoMissing);
        const char *head = m_bytes.constData() + start;
        if (std::uint8_t(head[0]) == dbtMark[0] && std::uint8_t(head[1]) == dbtMark[1] &&
            std::uint8_t(head[2]) == dbtMark[2] && std::uint8_t(head[3]) == dbtMark[3]) {
            // The length is checked against what the file holds: a damaged block could claim
            // up to 4 GB.
            const std::uint32_t length = getU32(m_bytes, start + 4);
            // The length includes the 8 bytes of mark and length, so a smaller one is impossible
            // and would make the subtraction negative. A stored 1008 yields 1000 bytes of text.
            if (length < std::uint32_t(dbtMarkSize) ||
                qint64(length) - dbtMarkSize > size - start - dbtMarkSize)
                throw Exception(dbase_messages::SMemoMissing);
            return m_bytes.mid(start + dbtMarkSize, qint64(length) - dbtMarkSize);
        }
        // Older memo files end a memo with two end-of-file marks instead of a length.
        const qsizetype end = m_bytes.indexOf("\x1A\x1A", start);
        // Without an end mark the memo runs to the end of the file, which is what a length of -1
        // means to mid().
        return m_bytes.mid(start, end < 0 ? -1 : end - start);
    }

    QByteArray m_bytes;
    int m_blockSize;
    qint64 m_claimed = 0;
    std::map<std::uint32_t, QString> m_read;
};

QVariant readValue(const Field &field, const QByteArray &raw, MemoReader *memo)
{
    switch (field.type) {
    case 'D': {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty())
            return QVariant(QDate());
        // Text that is not a date gives an invalid QDate, not an error.
        return QVariant(QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd")));
    }
    case 'L': {
        const char c = raw.isEmpty() ? ' ' : raw.at(0);
        // Anything but T or Y in either case reads as false, including the blank of a value never
        // filled in.
        return QVariant(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'N':
    case 'F':
        // Numbers stay text, so the digits come back as they stand in the file without rounding
        // through a double.
        return QVariant(QString::fromLatin1(raw.trimmed()));
    case 'M': {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty())
            return QVariant(QString());
        bool ok = false;
        const uint block = text.toUInt(&ok);
        // A pointer of 0 or one that is no number means there is no memo, since block 0 is the
        // memo file's header.
        if (!ok || block == 0)
            return QVariant(QString());
        // A missing memo file matters only once a record really points into it; a table with blank
        // memo columns can be read without one.
        if (!memo)
            throw Exception(dbase_messages::SMemoMissing);
        return QVariant(memo->text(block));
    }
    default:
        return QVariant(trimRight(DecodeText(raw, TextEncoding::Windows1252)));
    }
}

} // namespace

QString dbase_messages::BadColumnWidth(const QString &column, char type, int width)
{
    return QStringLiteral("The table's column %1 (type %2) has the width %3, which a column of "
                          "that type cannot have; the table is damaged.")
        .arg(column, QString(QLatin1Char(type)), QString::number(width));
}

Table Table::read(const QString &tablePath)
{
    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(file.errorString());
    const QByteArray bytes = file.readAll();
    if (bytes.size() < dbfHeaderSize + 1)
        throw Exception(dbase_messages::SNotATable);
    Table t;
    t.header.version = std::uint8_t(bytes[0]);
    t.header.lastUpdate =
        QDate(1900 + std::uint8_t(bytes[1]), std::uint8_t(bytes[2]), std::uint8_t(bytes[3]));
    t.header.recordCount = getU32(bytes, 4);
    t.header.headerLength = getU16(bytes, 8);
    t.header.recordLength = getU16(bytes, 10);
    t.header.languageDriver = std::uint8_t(bytes[29]);
    // The low three bits must be 3, which holds for both 0x03 and 0x8B. The shortest header has
    // one column: 32 + 32 + 1 = 65 bytes.
    if ((t.header.version & 0x07) != 0x03 ||
        t.header.headerLength < dbfHeaderSize + dbfDescriptorSize + 1 || t.header.recordLength < 1)
        throw Exception(dbase_messages::SNotATable);
    if (bytes.size() < t.header.headerLength)
        throw Exception(dbase_messages::STruncated);

    // Every column is at least one byte wide, so the columns times the records the file can
    // hold bound what the records take in memory.
    int fieldsLength = 1;
    int at = dbfHeaderSize;
    for (; at + dbfDescriptorSize <= t.header.headerLength && bytes.at(at) != dbfHeaderEnd;
         at += dbfDescriptorSize) {
        Field f;
        // The name ends at its first zero byte; whatever follows in the 11 bytes is dropped.
        QByteArray name = bytes.mid(at, 11);
        const int nul = int(name.indexOf('\0'));
        if (nul >= 0)
            name.truncate(nul);
        f.name = QString::fromLatin1(name);
        f.type = bytes.at(at + 11);
        f.width = std::uint8_t(bytes[at + 16]);
        f.decimals = std::uint8_t(bytes[at + 17]);
        if (!plausibleWidth(f.type, f.width))
            throw Exception(dbase_messages::BadColumnWidth(f.name, f.type, f.width));
        fieldsLength += f.width;
        t.fields.push_back(f);
    }
    // The descriptors end with their mark inside the header.
    if (t.fields.empty() || at >= t.header.headerLength || bytes.at(at) != dbfHeaderEnd)
        throw Exception(dbase_messages::SNotATable);
    // The sum includes the deletion mark. If it differed from the stored length, the column
    // positions worked out below would run into the next record or miss part of this one.
    if (fieldsLength != t.header.recordLength)
        throw Exception(dbase_messages::SRecordLength);
    // The product is formed in 64 bits, since both factors come from the file and could overflow
    // 32. It must come before reserve(), which would otherwise ask for memory for up to 4 billion
    // records.
    if (qint64(t.header.recordCount) * t.header.recordLength >
        qint64(bytes.size()) - t.header.headerLength)
        throw Exception(dbase_messages::STruncated);

    std::unique_ptr<MemoReader> memo;
    if (std::any_of(t.fields.begin(), t.fields.end(),
                    [](const Field &f) { return f.type == 'M'; })) {
        QFile memoFile(MemoPath(tablePath));
        // Failure to open is not reported here; memo stays null and readValue raises the error if
        // a record needs it.
        if (memoFile.open(QIODevice::ReadOnly)) {
            const QByteArray memoBytes = memoFile.readAll();
            int blockSize = MemoBlockSize;
            // The stored block size is used only for the version this writer produces and only
            // from 64 up; in other cases MemoBlockSize applies.
            if (memoBytes.size() >= dbfHeaderSize && t.header.version == VersionWithMemo &&
                getU16(memoBytes, 20) >= 64)
                blockSize = getU16(memoBytes, 20);
            memo = std::make_unique<MemoReader>(memoBytes, blockSize);
        }
    }

    t.records.reserve(t.header.recordCount);
    for (std::uint32_t r = 0; r < t.header.recordCount; ++r) {
        // With a header of 129 bytes and records of 39, record 2 starts at 129 + 2 * 39 = 207.
        const qint64 start = t.header.headerLength + qint64(r) * t.header.recordLength;
        Record rec;
        // Deleted records stay in the list with their mark, so a caller who wants only live ones
        // must test it.
        rec.deleted = bytes.at(start) == '*';
        rec.values.reserve(t.fields.size());
        qint64 pos = start + 1;
        for (const Field &f : t.fields) {
            rec.values.push_back(readValue(f, bytes.mid(pos, f.width), memo.get()));
            pos += f.width;
        }
        t.records.push_back(std::move(rec));
    }
    return t;
}

int Table::indexOf(const QString &name) const
{
    // If two columns share a name, the first is found.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString Table::text(const Record &record, const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0 || std::size_t(i) >= record.values.size())
        return QString();
    // Dates come out in QVariant's ISO form, such as 2024-03-01, and logical values as "true" or
    // "false".
    return record.values[std::size_t(i)].toString();
}

} // namespace processes::dbase
