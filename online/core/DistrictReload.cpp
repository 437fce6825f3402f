/*
 * Turns a district file into records cut to their column widths and writes those records to
 * DISTRICT_LOOKUP. ReadDistrictFile picks the CSV or the dBase reader by extension, and both pass
 * their values through cut() in the order ZIP, LOW, HIGH, OFFICE, DIST, so either format gives the
 * same kind of record. Reading needs no database: the whole list is in memory before
 * ReloadDistricts takes it and writes it in one transaction, reporting progress as it goes.
 */
#include "online/core/DistrictReload.h"

#include "platform/core/FileReaders.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/TransactionScope.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace districtreload_messages {

QString FileMissing(const QString &fileName)
{
    return QStringLiteral("Selected file \"") + fileName + QStringLiteral("\" does not exist.");
}

QString Updating(int counter, int total)
{
    const QLocale locale;
    return QStringLiteral("Updating ") + locale.toString(counter) + QStringLiteral(" of ") +
           locale.toString(total) + QStringLiteral(" records.");
}

QString NotADbaseTable(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Not a dBase table: ") + fileName +
           (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

} // namespace districtreload_messages

namespace online {

namespace {

namespace reloadmsg = districtreload_messages;

// Builds a record by position, so the caller must supply the values as ZIP, LOW, HIGH, OFFICE,
// DIST. Each value is trimmed before it is cut, so padding does not use up the width: " 12345-6"
// with width 5 gives "12345". A short line leaves its missing fields empty instead of failing.
TDistrictRecord cut(const QStringList &values, int width)
{
    const auto at = [&values](int i, int w) {
        return i < values.size() ? values.at(i).trimmed().left(w) : QString();
    };
    return {at(0, 5), at(1, 4), at(2, 4), at(3, 1), at(4, width)};
}

/// Splits one line at commas outside double quotes; a doubled quote inside quotes is one quote.
QStringList splitCsvLine(const QString &line)
{
    // A two-state scan: a comma ends a value only while quoted is false. For example a,"b,""c"""
    // gives two values, a and b,"c". An unclosed quote takes the rest of the line into its value.
    QStringList values;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // The doubled quote must be tested before the closing quote, or the first of the pair
            // would end the quoted part. The extra ++i steps over the second one.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                value += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            values << value;
            value.clear();
        } else {
            value += c;
        }
    }
    // The last value has no comma after it, so it is added here; an empty line therefore still
    // gives one empty value.
    values << value;
    return values;
}

// Runs within the connection's current transaction, which must already be open; ReloadDistricts
// opens it through its TransactionScope. The result is the number of rows affected, which decides
// there between update and insert.
std::int64_t run(TSQLConnection &db, const QString &sql, const std::vector<fb::Value> &params)
{
    return db.Attachment().execute(*db.CurrentTransaction(), sql, params);
}

} // namespace

const std::vector<TDistrictUpdateType> &DistrictUpdateTypes()
{
    static const std::vector<TDistrictUpdateType> types{{QStringLiteral("C"), 4},
                                                        {QStringLiteral("H"), 6},
                                                        {QStringLiteral("S"), 6},
                                                        {QStringLiteral("F"), 5}};
    return types;
}

TUpdateFileType UpdateFileTypeOf(const QString &FileName)
{
    // Only the part after the last dot counts, so "a.csv.dbf" is a dBase file.
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return uftCSV;
    if (suffix == QLatin1String("dbf"))
        return uftDbase;
    throw Exception(reloadmsg::SUnknownFileType);
}

std::vector<TDistrictRecord> ReadDistrictFile(const QString &FileName, int DistrictWidth)
{
    // Checked before the type, so a missing file is reported as missing even when its extension is
    // unknown.
    if (!QFileInfo::exists(FileName))
        throw Exception(reloadmsg::FileMissing(FileName));
    return UpdateFileTypeOf(FileName) == uftCSV ? ReadDistrictCsv(FileName, DistrictWidth)
                                                : ReadDistrictDbf(FileName, DistrictWidth);
}

std::vector<TDistrictRecord> ReadDistrictCsv(const QString &FileName, int DistrictWidth)
{
    // The heading is skipped without being looked at: columns count by position here, whereas
    // ReadDistrictDbf finds them by name. A file with only a heading gives an empty list.
    QStringList lines;
    if (!ReadTextFileLines(FileName, lines))
        throw Exception(QStringLiteral("Cannot open file ") + FileName);
    std::vector<TDistrictRecord> records;
    // The first line holds the column names.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        records.push_back(cut(splitCsvLine(lines[i]), DistrictWidth));
    }
    return records;
}

std::vector<TDistrictRecord> ReadDistrictDbf(const QString &FileName, int DistrictWidth)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file ") + FileName);
    const QByteArray data = file.readAll();
    // Two bytes, low byte first. The casts through quint8 keep bytes above 127 from turning
    // negative. The caller must make sure that at + 1 lies inside the data.
    const auto u16 = [&data](int at) {
        return int(quint8(data.at(at))) | (int(quint8(data.at(at + 1))) << 8);
    };
    // The header's sizes come from outside: each is checked against the file's length before
    // anything is read by it, and a refusal says which one is wrong.
    const auto invalid = [&FileName](const QString &reason = QString()) {
        return Exception(reloadmsg::NotADbaseTable(FileName, reason));
    };
    constexpr int headerStart = 32; // the fixed header before the column descriptors
    // Covers the fixed header plus one byte, so the reads at offsets 4 to 11 below stay inside the
    // data.
    if (data.size() < headerStart + 1)
        throw invalid();
    const quint32 count = quint32(quint8(data.at(4))) | quint32(quint8(data.at(5))) << 8 |
                          quint32(quint8(data.at(6))) << 16 | quint32(quint8(data.at(7))) << 24;
    const int headerSize = u16(8);
    const int recordSize = u16(10);
    if (headerSize < headerStart + 1)
        throw invalid(QStringLiteral("its header size %1 is too small").arg(headerSize));
    if (headerSize > data.size())
        throw invalid(QStringLiteral("its header size %1 is more than the file's %2 bytes")
                          .arg(headerSize)
                          .arg(data.size()));
    // Also keeps the division in the next check from dividing by zero.
    if (recordSize < 1)
        throw invalid(QStringLiteral("its record size is 0"));
    // Dividing the space left avoids multiplying two sizes taken from the file. With 1000 bytes, a
    // header of 193 and records of 19, (1000 - 193) / 19 allows 42 records. This also bounds the
    // reserve() below.
    if (qint64(count) > (qint64(data.size()) - headerSize) / recordSize)
        throw invalid(QStringLiteral("its %1 records of %2 bytes do not fit in the file's %3 bytes")
                          .arg(count)
                          .arg(recordSize)
                          .arg(data.size()));
    struct Column
    {
        QString name;
        int offset, length;
    };
    std::vector<Column> columns;
    // Descriptors are taken to give lengths only, so offsets are summed up: a first column of
    // length 5 sits at offset 1 and the next one starts at 6.
    int offset = 1; // the deletion flag
    // Stops at the carriage return that ends the descriptors or when no full 32-byte descriptor
    // fits. As headerSize is no more than the file's size, the reads inside the loop stay in
    // range.
    for (int at = headerStart; at + 32 <= headerSize && data.at(at) != '\r'; at += 32) {
        const QByteArray name = data.mid(at, 11);
        const int length = quint8(data.at(at + 16));
        // A name shorter than 11 bytes ends at its first zero byte. Upper case lets columnAt
        // compare exactly.
        columns.push_back(
            {QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0')))
                 .toUpper(),
             offset, length});
        offset += length;
    }
    // Finds a needed column by name, the first one if the name occurs twice. Only needed columns
    // are checked against the record size, so other columns may have any length; a missing one
    // refuses the file.
    const auto columnAt = [&columns, &invalid, recordSize](const char *name) {
        for (const Column &c : columns) {
            if (c.name != QLatin1String(name))
                continue;
            if (c.offset + c.length > recordSize)
                throw invalid(QStringLiteral("its column %1 does not fit in a record of %2 bytes")
                                  .arg(QLatin1String(name))
                                  .arg(recordSize));
            return c;
        }
        throw invalid();
    };
    // Puts the columns into the order cut() expects, whatever their order in the table.
    const Column order[] = {columnAt("ZIP"), columnAt("LOW"), columnAt("HIGH"), columnAt("OFFICE"),
                            columnAt("DIST")};
    std::vector<TDistrictRecord> records;
    records.reserve(count);
    for (quint32 r = 0; r < count; ++r) {
        // Widened before multiplying, so the offset is not computed in 32 bits.
        const qsizetype base = headerSize + qsizetype(r) * recordSize;
        // An asterisk in the first byte marks a deleted record.
        if (data.at(base) == '*')
            continue;
        QStringList values;
        for (const Column &c : order)
            values << QString::fromLatin1(data.mid(base + c.offset, c.length));
        records.push_back(cut(values, DistrictWidth));
    }
    return records;
}

// Office only selects the rows to delete; each row is written under the office in its own record.
// With ClearOld and no records, the office's rows are deleted and nothing replaces them.
int ReloadDistricts(TSQLConnection &Database, const std::vector<TDistrictRecord> &Records,
                    const QString &Office, bool ClearOld, const TReloadProgress &Progress)
{
    TransactionScope scope(Database);
    if (ClearOld)
        run(Database, QStringLiteral("DELETE FROM DISTRICT_LOOKUP WHERE OFFICE = ?"), {Office});
    const QString insert = QStringLiteral(
        "INSERT INTO DISTRICT_LOOKUP (OFFICE, ZIP, PLUS4_LOW, PLUS4_HIGH, DISTRICT) VALUES (?, ?, "
        "?, ?, ?)");
    const QString update = QStringLiteral("UPDATE DISTRICT_LOOKUP SET DISTRICT = ? WHERE OFFICE "
                                          "= ? AND ZIP = ? AND PLUS4_LOW = ? AND PLUS4_HIGH = ?");
    const int total = int(Records.size());
    int counter = 0;
    int written = 0;
    // The position is a whole percentage, so 1 of 3 gives 33; an empty list reports 100 at once.
    const auto report = [&] {
        if (Progress)
            Progress(reloadmsg::Updating(counter, total), total > 0 ? counter * 100 / total : 100);
    };
    for (const TDistrictRecord &r : Records) {
        report();
        // OFFICE, ZIP, LOW, HIGH is both the start of the insert's parameters and the update's
        // WHERE order. The update needs the new district in front of it, the insert behind it.
        const std::vector<fb::Value> key{r.Office, r.Zip, r.Low, r.High};
        std::vector<fb::Value> insertValues = key;
        insertValues.push_back(r.District);
        std::vector<fb::Value> updateValues{r.District};
        updateValues.insert(updateValues.end(), key.begin(), key.end());
        // A record the database refuses is skipped; the statement's own changes are undone by
        // the engine and the transaction goes on.
        try {
            // After the delete most ranges are expected to be new, so the insert comes first and a
            // repeated range falls back to the update, letting the later record win. Any other
            // error is rethrown to the outer handler, which skips the record.
            if (ClearOld) {
                try {
                    run(Database, insert, insertValues);
                } catch (const fb::Error &e) {
                    if (!e.isUniqueViolation())
                        throw;
                    run(Database, update, updateValues);
                }
            } else if (run(Database, update, updateValues) == 0) {
                run(Database, insert, insertValues);
            }
            ++written;
        } catch (const fb::Error &) {
        }
        // Counts skipped records too, so the progress reaches the total while written may stay
        // lower.
        ++counter;
    }
    // The loop reports before each record, so this last call shows the full count.
    report();
    scope.commit();
    return written;
}

} // namespace online
