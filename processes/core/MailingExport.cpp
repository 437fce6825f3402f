#include "processes/core/MailingExport.h"

#include "framework/core/GenutilExport.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/ProcessRunner.h"
#include "processes/core/QueryFieldsSQL.h"

#include <QFile>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMailingExport, "tallyhall.processes.mailing")

namespace processes {

namespace mailing_messages {

QString ConfirmExport(int count)
{
    return QStringLiteral("You are about to create an export file for ") +
           QLocale(QLocale::English).toString(count) + QStringLiteral(" records. Continue?");
}

QString CreateTableFailed(const QString &file)
{
    return QStringLiteral("Error attempting to create table \"") + file + QStringLiteral("\".");
}

QString CreatingProgress(int row, int total)
{
    return QStringLiteral("Creating Export Table") + QStringLiteral(" -- ") + QString::number(row) +
           QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" records");
}

QString ConfirmUpdate(int count)
{
    return QStringLiteral("You are about to update ") + QString::number(count) +
           QStringLiteral(" records from an export file. Continue?");
}

QString OpenTableFailed(const QString &file)
{
    return QStringLiteral("Error attempting to open table \"") + file + QStringLiteral("\".");
}

QString UpdatingProgress(int row, int total)
{
    return QStringLiteral("Updating Records") + QStringLiteral(" -- ") + QString::number(row) +
           QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" records");
}

QString MissingColumns(const QStringList &columns)
{
    return QStringLiteral("The returned table lacks the columns ") +
           columns.join(QStringLiteral(", ")) + QStringLiteral("; nothing was updated.");
}

QString BadSearchName(const QString &value)
{
    return QStringLiteral("The returned row with SEARCHNAME \"") + value +
           QStringLiteral("\" names no member key; nothing was updated.");
}

} // namespace mailing_messages

namespace {

dbase::Field mailC(const char *name, int width)
{
    return dbase::Field{QLatin1String(name), 'C', width, 0};
}

dbase::Field mailD(const char *name)
{
    return dbase::Field{QLatin1String(name), 'D', 8, 0};
}

// Column positions of the standard layout the export fills.
enum MailColumn {
    mcSearchName = 0,
    mcAddress1 = 1,
    mcZipCode = 8,
    mcComment = 16,
    mcCarrier = 18,
};

const QStringList &readBackColumns()
{
    static const QStringList columns = {QStringLiteral("SEARCHNAME"), QStringLiteral("ADDRESS2"),
                                        QStringLiteral("ADDRESS3"),   QStringLiteral("ADDRESS4"),
                                        QStringLiteral("ZIPCODE"),    QStringLiteral("GROUP"),
                                        QStringLiteral("ZIPVALID"),   QStringLiteral("CARRIER")};
    return columns;
}

// The query's column names for one source type, in the order of MailSourceColumn.
enum MailSourceColumn {
    scAddress1,
    scAddress2,
    scCity,
    scState,
    scZip,
    scPlus4,
    scCarrier,
    scDelivery,
    scFirst,
    scMi,
    scLast,
    scSuffix,
    scId,
    scComment,
    scCount
};

std::array<QString, scCount> sourceColumns(QChar sourceType)
{
    const bool mailing = sourceType == QLatin1Char('A');
    const QString prefix = mailing ? QStringLiteral("Mailing_") : QString();
    std::array<QString, scCount> c;
    c[scAddress1] = prefix + QStringLiteral("Address_1");
    c[scAddress2] = prefix + QStringLiteral("Address_2");
    c[scCity] = prefix + QStringLiteral("CITY");
    c[scState] = prefix + QStringLiteral("STATE");
    c[scZip] = prefix + QStringLiteral("ZIP");
    c[scPlus4] = prefix + QStringLiteral("PLUS_4");
    c[scCarrier] = prefix + QStringLiteral("CARRIER_ROUTE");
    c[scDelivery] = prefix + QStringLiteral("DELIVERY_POINT");
    if (sourceType == QLatin1Char('E')) {
        c[scLast] = QStringLiteral("CONTACT_PERSON");
        c[scId] = QStringLiteral("EMPLOYER_CODE");
    } else {
        c[scFirst] = QStringLiteral("FIRST_NAME");
        c[scMi] = QStringLiteral("MI");
        c[scLast] = QStringLiteral("LAST_NAME");
        if (sourceType != QLatin1Char('D'))
            c[scSuffix] = QStringLiteral("NAME_SUFFIX");
    }
    if (sourceType == QLatin1Char('M') || mailing) {
        // The member's own key, never the government ID.
        c[scId] = QStringLiteral("MEMBER_TABLE_ID");
        c[scComment] = QStringLiteral("BOOK_NUMBER");
    }
    return c;
}

QString rowText(const fb::Row &row, int index)
{
    if (index < 0 || row.isNull(index))
        return QString();
    return fb::trimTrailingBlanks(row.value(index).toString()).trimmed();
}

QString delimitedText(const fb::Row &row, int index)
{
    if (row.isNull(index))
        return QString();
    const fb::Value v = row.value(index);
    if (v.type() == fb::ValueType::Date)
        return v.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    return fb::trimTrailingBlanks(v.toString());
}

QVariant cutTo(const QString &value, int width, const char *column, int &cuts)
{
    if (value.isEmpty())
        return QVariant();
    if (value.size() <= width)
        return value;
    ++cuts;
    qCWarning(lcMailingExport) << "returned" << column << "cut to" << width << "characters";
    return value.left(width);
}

fb::Value asParam(const QVariant &v)
{
    return v.isValid() ? fb::Value(v.toString()) : fb::Value();
}

} // namespace

std::vector<dbase::Field> StandardMailingLayout()
{
    std::vector<dbase::Field> f = {mailC("SEARCHNAME", 21)};
    for (int i = 1; i <= 7; ++i)
        f.push_back(dbase::Field{QStringLiteral("ADDRESS%1").arg(i), 'C', 46, 0});
    f.insert(f.end(),
             {mailC("ZIPCODE", 13), mailC("PHONEWK", 10), mailC("PHONEEXTWK", 4),
              mailC("PHONEHM", 10), mailC("PHONEEXTHM", 4), mailC("FAX", 10), mailC("GROUP", 5),
              mailD("DATEEM"), mailC("EMCOMMENT", 46), mailC("ZIPVALID", 1), mailC("CARRIER", 4)});
    for (int i = 1; i <= 5; ++i)
        f.push_back(dbase::Field{QStringLiteral("SPARE%1").arg(i), 'C', 1, 0});
    f.push_back(dbase::Field{QStringLiteral("EM2MEMO"), 'M', 10, 0});
    return f;
}

std::vector<dbase::Field> ExtendedMailingLayout()
{
    std::vector<dbase::Field> f = StandardMailingLayout();
    f.insert(f.end(),
             {mailC("NCOASTAT", 1), mailD("NCOADATE"), mailD("ZIPVDATE"), mailC("DELPT3", 3),
              mailC("STATE", 2), mailC("ZONE", 1), mailC("COUNTYNO", 3), mailC("COUNTRY", 3),
              mailC("CDISTRICT", 2), mailC("LACSCODE", 1), mailC("URBAN", 6), mailC("PLANET", 14),
              mailC("GROUPEXT", 40), mailC("PHONE4", 10), mailC("PHONE5", 10)});
    for (const char *part : {"TYPE", "PFX", "EXT"})
        for (int i = 1; i <= 5; ++i)
            f.push_back(dbase::Field{QStringLiteral("PHN%1").arg(i) + QLatin1String(part), 'C',
                                     part[0] == 'T' ? 3 : 10, 0});
    f.insert(f.end(), {mailC("RECTYPE", 1),     mailC("LOT", 4),         mailC("LOTASCEND", 1),
                       mailC("LOTDP", 2),       mailC("LOTTYPE", 1),     mailC("EMAIL", 50),
                       mailC("URL", 50),        mailD("BIRTHDAY"),       mailC("DOCUID", 8),
                       mailC("TICKLER", 10),    mailC("LONGITUDE", 10),  mailC("LATITUDE", 9),
                       mailC("LONGITUDE2", 10), mailC("LATITUDE2", 9),   mailC("CENSUSTRCT", 6),
                       mailC("CENSUSBLK", 4),   mailC("CMSA", 4),        mailC("PMSA", 4),
                       mailC("NUMCOPIES", 4),   mailC("SUBSCRIBER", 1),  mailD("ORIGENTER"),
                       mailC("SALUTATION", 35), mailC("FIRSTNAME", 35),  mailC("MIDDLE", 35),
                       mailC("LASTNAME", 35),   mailC("TITLE", 35),      mailC("AMSRECTYPE", 1),
                       mailC("FOOTNOTES", 10),  mailC("ENDORSEMNT", 35), mailC("TRAYNO", 6),
                       mailC("PIECENO", 6),     mailC("PACKAGEID", 3)});
    for (int i = 1; i <= 5; ++i)
        f.push_back(dbase::Field{QStringLiteral("RESERVED%1").arg(i), 'C', 10, 0});
    f.insert(f.end(), {mailC("LOCAL", 6), mailC("SHORTNBR", 10), mailC("LEG", 4), mailC("CONG", 4),
                       mailC("ADDSTAT", 4), mailC("IDNUM", 15), mailC("AG", 30), mailC("DEAR", 30),
                       mailC("DIVISION", 30), mailC("OFFICE", 30), mailC("AGGROUP", 10)});
    return f;
}

QString MailingName(const QString &first, const QString &mi, const QString &last,
                    const QString &suffix)
{
    QString name = first;
    for (const QString *part : {&mi, &last, &suffix})
        if (!part->isEmpty())
            name += QLatin1Char(' ') + *part;
    return name;
}

QString MailingCityLine(const QString &city, const QString &state, const QString &zip,
                        const QString &plus4)
{
    QString line = city;
    if (!state.isEmpty())
        line += QStringLiteral(", ") + state;
    if (!zip.isEmpty())
        line += QLatin1Char(' ') + zip;
    if (!plus4.isEmpty())
        line += QLatin1Char('-') + plus4;
    return line;
}

std::array<QString, 4> MailingAddressBlock(const QString &name, const QString &address1,
                                           const QString &address2, const QString &cityLine)
{
    if (!name.isEmpty() && !address2.isEmpty())
        return {name, address1, address2, cityLine};
    if (!name.isEmpty())
        return {name, address1, cityLine, QString()};
    if (!address2.isEmpty())
        return {address1, address2, cityLine, QString()};
    return {address1, cityLine, QString(), QString()};
}

void ParseMailingCityLine(const QString &line, QString &city, QString &state)
{
    qsizetype split = line.indexOf(QLatin1Char(','));
    if (split < 0) {
        const qsizetype last = line.lastIndexOf(QLatin1Char(' '));
        const qsizetype second = last > 0 ? line.lastIndexOf(QLatin1Char(' '), last - 1) : -1;
        split = second >= 0 ? second : line.size();
    }
    city = line.left(split).trimmed();
    const QString rest = line.mid(split + 1).trimmed();
    const qsizetype lastBlank = rest.lastIndexOf(QLatin1Char(' '));
    state = (lastBlank < 0 ? rest : rest.left(lastBlank)).trimmed();
}

std::optional<QString> AddressStatusForZipValid(const QString &zipValid)
{
    static const std::pair<const char *, const char *> map[] = {
        {"A", "31"}, {"B", "32"}, {"C", "22"}, {"E", "E"}, {"F", "10"}, {"I", "I"}, {"N", "ND"}};
    for (const auto &[code, status] : map)
        if (zipValid == QLatin1String(code))
            return QString::fromLatin1(status);
    return std::nullopt;
}

MailingExport::MailingExport(fb::Attachment &attachment) : m_db(attachment) {}

MailingDefinition MailingExport::ReadDefinition(const QString &code)
{
    fb::Transaction t(m_db);
    fb::Statement q(m_db, t,
                    QStringLiteral("SELECT AUTO_EXPORT_CODE, DESCRIPTION, SOURCE_TYPE, "
                                   "EXPORT_TYPE, UPDATE_CODE, SELECT_QUERY, QUERY_FILE FROM "
                                   "AUTO_EXPORT WHERE AUTO_EXPORT_CODE = ?"));
    q.setValues({code});
    fb::ResultSet r = q.openCursor();
    if (!r.fetchNext())
        throw Exception(process_messages::SRecordMissing);
    MailingDefinition d;
    d.Code = rowText(r, 0);
    d.Description = rowText(r, 1);
    const auto letter = [](const QString &text) {
        return text.isEmpty() ? QChar() : text.at(0).toUpper();
    };
    d.SourceType = letter(rowText(r, 2));
    d.ExportType = letter(rowText(r, 3));
    d.UpdateCode = rowText(r, 4);
    d.SelectQuery = r.isNull(5) ? QString() : r.asString(5);
    d.QueryFile = rowText(r, 6);
    return d;
}

QString MailingExport::QueryText(const MailingDefinition &definition)
{
    QString sql;
    if (!QueryFieldsSQL().GetSQLFromQueryFields(definition.SelectQuery, definition.QueryFile, sql))
        return QString();
    return sql;
}

int MailingExport::CountRows(const QString &sql)
{
    fb::Transaction t(m_db);
    try {
        return m_db
            .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral("\n)"))
            .toInt();
    } catch (const std::exception &) {
        // A query the derived table refuses (ORDER BY with a plan, ...) is counted by reading.
    }
    fb::Transaction read(m_db);
    fb::Statement q(m_db, read, sql);
    fb::ResultSet r = q.openCursor();
    int count = 0;
    while (r.fetchNext())
        ++count;
    return count;
}

int MailingExport::WriteTable(const QString &sql, QChar sourceType, QChar exportType,
                              const QString &path, int total)
{
    const std::vector<dbase::Field> layout =
        exportType == QLatin1Char('X') ? ExtendedMailingLayout() : StandardMailingLayout();
    std::unique_ptr<dbase::Writer> writer;
    try {
        writer = std::make_unique<dbase::Writer>(path, layout);
    } catch (const Exception &e) {
        throw Exception(mailing_messages::CreateTableFailed(path) + QLatin1Char('\n') +
                        e.Message());
    }
    if (total < 0)
        total = CountRows(sql);
    fb::Transaction t(m_db);
    fb::Statement q(m_db, t, sql);
    fb::ResultSet r = q.openCursor();
    const std::array<QString, scCount> names = sourceColumns(sourceType);
    std::array<int, scCount> at{};
    for (int i = 0; i < scCount; ++i)
        at[std::size_t(i)] =
            names[std::size_t(i)].isEmpty() ? -1 : r.indexOf(names[std::size_t(i)]);
    const auto col = [&](MailSourceColumn c) { return rowText(r, at[std::size_t(c)]); };

    int row = 0;
    while (r.fetchNext()) {
        ++row;
        const QString name = MailingName(col(scFirst), col(scMi), col(scLast), col(scSuffix));
        const std::array<QString, 4> block = MailingAddressBlock(
            name, col(scAddress1), col(scAddress2),
            MailingCityLine(col(scCity), col(scState), col(scZip), col(scPlus4)));
        std::vector<QVariant> values(layout.size());
        values[mcSearchName] = col(scId);
        for (int i = 0; i < 4; ++i)
            values[std::size_t(mcAddress1 + i)] = block[std::size_t(i)];
        values[mcZipCode] = col(scZip) + col(scPlus4) + col(scDelivery);
        values[mcComment] = col(scComment);
        values[mcCarrier] = col(scCarrier);
        if (RowValues)
            RowValues(r, values);
        writer->append(values);
        if (Progress && row % 100 == 0)
            Progress(row, total);
    }
    writer->finish();
    if (writer->cutValues() > 0)
        qCInfo(lcMailingExport) << writer->cutValues() << "values cut to their table column";
    if (Progress)
        Progress(row, total);
    return row;
}

int MailingExport::WriteDelimited(const QString &sql, QChar exportType, const QString &path)
{
    const QChar separator = exportType == QLatin1Char('B') ? QLatin1Char('\t') : QLatin1Char(',');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(file.errorString());
    fb::Transaction t(m_db);
    fb::Statement q(m_db, t, sql);
    fb::ResultSet r = q.openCursor();
    const auto writeLine = [&](const QStringList &values) {
        const QByteArray line = EncodeText(CsvLine(values, separator) + QStringLiteral("\r\n"),
                                           TextEncoding::Windows1252);
        if (file.write(line) != line.size())
            throw Exception(file.errorString());
    };
    QStringList heading;
    for (int i = 0; i < r.columnCount(); ++i)
        heading << r.column(i).alias;
    writeLine(heading);
    int rows = 0;
    while (r.fetchNext()) {
        QStringList values;
        for (int i = 0; i < r.columnCount(); ++i)
            values << delimitedText(r, i);
        writeLine(values);
        ++rows;
    }
    file.close();
    return rows;
}

ReturnedMailingTable MailingExport::OpenReturned(const QString &path, const QString &updateCode)
{
    ReturnedMailingTable returned;
    returned.table = dbase::Table::read(path);
    QStringList missing;
    for (const QString &column : readBackColumns())
        if (returned.table.indexOf(column) < 0)
            missing << column;
    if (!missing.isEmpty())
        throw Exception(mailing_messages::MissingColumns(missing));
    // Without an update code no row is marked for reading back.
    if (updateCode.trimmed().isEmpty())
        return returned;
    const int group = returned.table.indexOf(QStringLiteral("GROUP"));
    for (const dbase::Record &record : returned.table.records)
        if (!record.deleted && record.values[std::size_t(group)].toString().trimmed() == updateCode)
            returned.rows.push_back(&record);
    return returned;
}

int MailingExport::UpdateMembers(const ReturnedMailingTable &returned, QChar sourceType)
{
    const bool mailing = sourceType == QLatin1Char('A');
    if (!mailing && sourceType != QLatin1Char('M'))
        throw Exception(mailing_messages::SUpdateOnlyMembers);
    const QString prefix = mailing ? QStringLiteral("MAILING_") : QString();
    // The mailing address has no status column of its own; the status is the residence's.
    const QString sql =
        QStringLiteral("UPDATE MEMBER SET %1ADDRESS_1 = ?, %1ADDRESS_2 = ?, %1CITY = ?, "
                       "%1STATE = ?, %1CARRIER_ROUTE = ?, %1ZIP = ?, %1PLUS_4 = ?, "
                       "%1DELIVERY_POINT = ?")
            .arg(prefix) +
        (mailing ? QString()
                 : QStringLiteral(", ADDRESS_STATUS_CODE = COALESCE(CAST(? AS VARCHAR(35)), "
                                  "ADDRESS_STATUS_CODE)")) +
        QStringLiteral(" WHERE MEMBER_TABLE_ID = ?");

    const dbase::Table &table = returned.table;
    const int total = int(returned.rows.size());
    CutValues = 0;
    fb::Transaction t(m_db);
    fb::Statement update(m_db, t, sql);
    int updated = 0;
    int row = 0;
    for (const dbase::Record *record : returned.rows) {
        ++row;
        const QString key = table.text(*record, QStringLiteral("SEARCHNAME")).trimmed();
        bool ok = false;
        const int memberKey = key.toInt(&ok);
        if (!ok)
            throw Exception(mailing_messages::BadSearchName(key));
        const QString address2 = table.text(*record, QStringLiteral("ADDRESS2")).trimmed();
        const QString address3 = table.text(*record, QStringLiteral("ADDRESS3")).trimmed();
        const QString address4 = table.text(*record, QStringLiteral("ADDRESS4")).trimmed();
        const QString zipCode = table.text(*record, QStringLiteral("ZIPCODE")).trimmed();
        QString city;
        QString state;
        QVariant line1;
        QVariant line2;
        if (!address4.isEmpty()) {
            line1 = cutTo(address2, 28, "ADDRESS_1", CutValues);
            line2 = cutTo(address3, 40, "ADDRESS_2", CutValues);
            ParseMailingCityLine(address4, city, state);
        } else {
            line2 = cutTo(address2, 40, "ADDRESS_2", CutValues);
            ParseMailingCityLine(address3, city, state);
        }
        std::vector<fb::Value> params = {
            asParam(line1),
            asParam(line2),
            asParam(cutTo(city, 35, "CITY", CutValues)),
            asParam(cutTo(state, 2, "STATE", CutValues)),
            asParam(cutTo(table.text(*record, QStringLiteral("CARRIER")).trimmed(), 5,
                          "CARRIER_ROUTE", CutValues)),
            asParam(cutTo(zipCode.mid(0, 5).trimmed(), 10, "ZIP", CutValues)),
            asParam(cutTo(zipCode.mid(5, 4).trimmed(), 4, "PLUS_4", CutValues)),
            asParam(cutTo(zipCode.mid(9, 2).trimmed(), 3, "DELIVERY_POINT", CutValues))};
        if (!mailing) {
            const std::optional<QString> status =
                AddressStatusForZipValid(table.text(*record, QStringLiteral("ZIPVALID")).trimmed());
            params.push_back(status ? fb::Value(*status) : fb::Value());
        }
        params.push_back(memberKey);
        update.setValues(params);
        updated += int(update.execute());
        if (Progress && row % 10 == 0)
            Progress(row, total);
    }
    t.commit();
    if (Progress)
        Progress(row, total);
    return updated;
}

void MailingExport::AdvanceSchedule(const QString &code, TDateTime today)
{
    AdvanceDefinitionSchedule(m_db, QStringLiteral("AUTO_EXPORT"),
                              QStringLiteral("AUTO_EXPORT_CODE"), code,
                              QStringLiteral("NEXT_EXPORT_DATE"), today);
}

void AdvanceDefinitionSchedule(fb::Attachment &attachment, const QString &table,
                               const QString &keyField, const QString &key,
                               const QString &dateField, TDateTime today)
{
    const QString from = QStringLiteral(" FROM ") + fb::quoteIdentifier(table) +
                         QStringLiteral(" WHERE ") + fb::quoteIdentifier(keyField) +
                         QStringLiteral(" = ?");
    fb::Transaction t(attachment);
    fb::Statement q(attachment, t,
                    QStringLiteral("SELECT METHOD, FREQUENCY, REMINDER_DAY, ") +
                        fb::quoteIdentifier(dateField) + from);
    q.setValues({key});
    fb::ResultSet r = q.openCursor();
    if (!r.fetchNext())
        throw Exception(process_messages::SRecordMissing);
    const QString method = rowText(r, 0);
    if (method != QLatin1String("R") && method != QLatin1String("A"))
        return;
    QString frequency = rowText(r, 1);
    if (frequency.isEmpty())
        frequency = QStringLiteral("M");
    QString day = rowText(r, 2);
    if (day.isEmpty())
        day = QStringLiteral("First");
    TDateTime date = r.isNull(3) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(3));
    if (date.value() == 0.0)
        date = today.dateOnly();
    r.close();
    const TDateTime next = NextReminderDate(date, frequency, day);
    attachment.execute(t,
                       QStringLiteral("UPDATE ") + fb::quoteIdentifier(table) +
                           QStringLiteral(" SET ") + fb::quoteIdentifier(dateField) +
                           QStringLiteral(" = ? WHERE ") + fb::quoteIdentifier(keyField) +
                           QStringLiteral(" = ?"),
                       {next.toDateTime(), key});
    t.commit();
}

} // namespace processes
