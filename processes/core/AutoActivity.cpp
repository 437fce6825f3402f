/*
 * Prepares, stores and carries out bulk activities for members. BuildPreparedData runs a query
 * into a PreparedData table, WorkOutPaymentAmounts fills its Amount column, and
 * ActivityCreator::Create turns each row into a transaction with optional payment and charges
 * through the shared maker form. Between those steps PreparedBatchStore can park the table as
 * JSON, in the database or in a file, and an INDEX_FIELD_NAMES value of T marks a batch as taken
 * by a workstation. Create needs a Member_Table_ID column, holds a lock on the activity's row from
 * start to end, commits in blocks, and moves the schedule on only after the rows have been worked
 * through.
 */
#include "processes/core/AutoActivity.h"

#include "controls/core/zbvPeriods.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLWriter.h"
#include "dues/engine/TransactionMaker.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/TransactionScope.h"
#include "processes/core/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

namespace activity_messages {
QString CannotLoad(const QString &name, const QString &error)
{
    return QStringLiteral("File ") + name + QStringLiteral(" cannot be loaded. Error: ") + error;
}

QString ConfirmPrepare(int count)
{
    return QLocale().toString(count) +
           QStringLiteral(" member records will be prepared.  Continue?");
}

QString Progress(int done, int count, int errors)
{
    return SCreating + QStringLiteral(" - ") + QLocale().toString(done) + QStringLiteral(" of ") +
           QString::number(count) + QStringLiteral(".  Errors: ") + QLocale().toString(errors);
}

QString Complete(int count)
{
    return QStringLiteral("Process complete. ") + QString::number(count) +
           QStringLiteral(" Members were affected");
}

QString ViewErrors(int errors)
{
    return QStringLiteral("There were ") + QString::number(errors) +
           QStringLiteral(" errors. View Error Report?");
}

QString ErrorReportMissing(const QString &path)
{
    return QStringLiteral("Error report: ") + path + QStringLiteral(" is missing.");
}
} // namespace activity_messages

namespace processes::activity {

namespace amsg = activity_messages;

// Prefers the office's own template and falls back to the standard one. Only the custom file is
// tested for existence, so the returned standard path may name a file that is not there;
// ErrorReportTemplate makes that check itself.
QString ReportTemplateFile(const QString &fileName, const QString &customFolder,
                           const QString &standardFolder)
{
    // The custom folder option is taken as it stands, as the office has always written it.
    const QString custom = customFolder + fileName;
    // An empty option must be ruled out first, because the bare file name would otherwise be
    // looked up in the current directory. No separator is added, so the option has to end with
    // one: "/custom/" and "a.rpt" give "/custom/a.rpt".
    if (!customFolder.isEmpty() && QFile::exists(custom))
        return custom;
    QString standard = standardFolder;
    if (!standard.endsWith(QLatin1Char('/')))
        standard += QLatin1Char('/');
    return standard + fileName;
}

QString ErrorReportTemplate(const QString &customFolder, const QString &standardFolder)
{
    const QString file =
        ReportTemplateFile(amsg::SErrorReportTemplate, customFolder, standardFolder);
    if (!QFile::exists(file))
        throw Exception(amsg::ErrorReportMissing(file));
    return file;
}

namespace {

// These names are written to the stored JSON as column types and read back by aaFromJson, so
// changing one makes batches already saved decode differently.
QString aaTypeOf(const fb::Value &v)
{
    switch (v.type()) {
    case fb::ValueType::Int16:
    case fb::ValueType::Int32:
    case fb::ValueType::Int64:
        return QStringLiteral("integer");
    case fb::ValueType::Decimal:
    case fb::ValueType::Float:
    case fb::ValueType::Double:
        return QStringLiteral("decimal");
    case fb::ValueType::Date:
        return QStringLiteral("date");
    case fb::ValueType::DateTime:
        return QStringLiteral("datetime");
    default:
        return QStringLiteral("string");
    }
}

// Reduces database values to a few variant kinds that the helpers below switch on. Every integer
// width becomes qint64, so LongLong is the one integer case they need to handle.
QVariant aaVariantOf(const fb::Value &v)
{
    switch (v.type()) {
    case fb::ValueType::Null:
        return QVariant();
    case fb::ValueType::Int16:
    case fb::ValueType::Int32:
    case fb::ValueType::Int64:
        return QVariant::fromValue<qint64>(v.toInt64());
    case fb::ValueType::Decimal:
    case fb::ValueType::Float:
    case fb::ValueType::Double:
        // Decimals travel as text, which keeps their digits exact through JSON; aaCompare and
        // Amount turn them back into Decimal when they need the number.
        return v.toDecimal().toString();
    case fb::ValueType::Date:
        return v.toDate();
    case fb::ValueType::DateTime:
        return v.toDateTime();
    default:
        // Blank padding is dropped here, so a value from a fixed-width column compares and prints
        // like one from a varying-width column.
        return fb::trimTrailingBlanks(v.toString());
    }
}

// Counterpart of aaFromJson. JSON has no date type, so dates become ISO text and only the column's
// type name tells the reader to turn them back; decimals are already text and take the default
// branch.
QJsonValue aaJsonOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QJsonValue(v.toLongLong());
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return v.toString();
    }
}

// Decodes by the column's type name, not by the JSON value's own kind. The types decimal, currency
// and string all end at the last line and stay text, matching what aaVariantOf and SetAmount put
// there.
QVariant aaFromJson(const QJsonValue &j, const QString &type)
{
    if (j.isNull() || j.isUndefined())
        return QVariant();
    if (type == QLatin1String("integer"))
        return QVariant::fromValue<qint64>(qint64(j.toDouble()));
    if (type == QLatin1String("date"))
        return QDate::fromString(j.toString(), Qt::ISODate);
    if (type == QLatin1String("datetime"))
        return QDateTime::fromString(j.toString(), Qt::ISODateWithMs);
    return j.toString();
}

// Three-way comparison for Sort: negative, zero or positive. The type of the left value picks the
// branch, which works because values in one column normally share a kind.
int aaCompare(const QVariant &a, const QVariant &b)
{
    // Nulls sort before all values and equal each other: null against 5 gives 0 - 1 = -1, and null
    // against null gives 0.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    switch (a.typeId()) {
    case QMetaType::LongLong:
        return a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QVariant::compare(a, b) == QPartialOrdering::Less
                   ? -1
                   : (QVariant::compare(a, b) == QPartialOrdering::Greater ? 1 : 0);
    default: {
        Decimal da, db;
        // Text that reads as a number on both sides is compared as a number, so "9" comes before
        // "10", which plain text order would reverse. Other text is compared without regard to
        // case.
        if (Decimal::tryFromString(a.toString(), da) && Decimal::tryFromString(b.toString(), db))
            return da < db ? -1 : (db < da ? 1 : 0);
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    }
    }
}

// A zero TDateTime stands for "no date" in this code and is stored as NULL, the reverse of the
// isNull tests made when dates are read.
fb::Value aaStamp(TDateTime d)
{
    return d.value() == 0 ? fb::Value() : fb::Value(d.toDateTime());
}

} // namespace

// The position of a letter in the list is the enum value, so the list and TPaymentMethod must keep
// the same order: "C" is at index 2 and gives TPaymentMethod(2). Blank means none, and an unknown
// letter leaves the previous choice. The match is case-sensitive.
TPaymentMethod PaymentMethodOf(const QString &letter, TPaymentMethod previous)
{
    static const QString letters = QStringLiteral("NUCPTBX");
    const QString l = letter.trimmed();
    if (l.isEmpty())
        return pmNone;
    const int i = letters.indexOf(l);
    // The length test is needed because indexOf also finds substrings: "UC" would be found at
    // index 1 and pass for "U".
    return l.size() == 1 && i >= 0 ? TPaymentMethod(i) : previous;
}

// Works like PaymentMethodOf with its own list, whose order must follow TChargeMethod: "P" is at
// index 2 here but at 3 in the payment list, so the two lists cannot be shared.
TChargeMethod ChargeMethodOf(const QString &letter, TChargeMethod previous)
{
    static const QString letters = QStringLiteral("NCPAX");
    const QString l = letter.trimmed();
    if (l.isEmpty())
        return cmNone;
    const int i = letters.indexOf(l);
    return l.size() == 1 && i >= 0 ? TChargeMethod(i) : previous;
}

// Payment letter C needs both a charge code and a non-zero quantity; with either one missing the
// definition is refused. Other letters, or no payment at all, pass without a look at the charge
// fields.
void CheckDefinition(bool includePayment, const QString &paymentMethod, const QString &chargeCode,
                     int chargeQuantity)
{
    if (includePayment && paymentMethod.trimmed() == QLatin1String("C") &&
        (chargeCode.trimmed().isEmpty() || chargeQuantity == 0))
        throw Exception(amsg::SNeedsChargeCode);
}

// Linear search without regard to case, returning the first match or -1. Callers use the result as
// an index into each row, so Columns and the cells of every row must stay in the same order.
int PreparedData::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Orders the rows by the semicolon-separated columns in IndexFieldNames, the first being the most
// significant. With "Last_Name;First_Name", first names are compared only where last names are
// equal.
void PreparedData::Sort()
{
    std::vector<int> keys;
    for (const QString &name : IndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int i = IndexOf(name.trimmed());
        // Names that match no column are left out instead of failing, so a list with no known
        // column leaves the rows in their present order.
        if (i >= 0)
            keys.push_back(i);
    }
    if (keys.empty())
        return;
    // A stable sort keeps rows with equal keys in the order they had before, so sorting again by
    // the same columns changes nothing.
    std::stable_sort(Rows.begin(), Rows.end(), [&keys](const auto &a, const auto &b) {
        for (int k : keys) {
            const int c = aaCompare(a[size_t(k)], b[size_t(k)]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

// Cells are written by position, without names, so a row can only be read with the columns array
// beside it. IndexFieldNames is not part of the JSON; the store keeps it in a database column of
// its own.
QByteArray PreparedData::ToJson() const
{
    QJsonArray columns;
    for (const PreparedColumn &c : Columns)
        columns.append(QJsonObject{{QStringLiteral("name"), c.Name},
                                   {QStringLiteral("type"), c.Type},
                                   {QStringLiteral("internal"), c.Internal}});
    QJsonArray rows;
    for (const auto &row : Rows) {
        QJsonArray values;
        for (const QVariant &v : row)
            values.append(aaJsonOf(v));
        rows.append(values);
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}})
        .toJson(QJsonDocument::Compact);
}

// Throws when the bytes are not a JSON object; Reload catches that and adds the name of the file
// or batch.
PreparedData PreparedData::FromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull() || !doc.isObject())
        throw Exception(error.errorString());
    PreparedData data;
    for (const QJsonValue &c : doc.object().value(QStringLiteral("columns")).toArray()) {
        const QJsonObject o = c.toObject();
        data.Columns.push_back({o.value(QStringLiteral("name")).toString(),
                                o.value(QStringLiteral("type")).toString(),
                                o.value(QStringLiteral("internal")).toBool()});
    }
    for (const QJsonValue &r : doc.object().value(QStringLiteral("rows")).toArray()) {
        const QJsonArray values = r.toArray();
        std::vector<QVariant> row;
        // The loop runs over the columns, not over the stored values, so every row ends up as wide
        // as the column list. A missing value comes back as undefined and becomes null, and
        // surplus values are dropped.
        for (size_t i = 0; i < data.Columns.size(); ++i)
            row.push_back(aaFromJson(values.at(qsizetype(i)), data.Columns[i].Type));
        data.Rows.push_back(std::move(row));
    }
    return data;
}

// A missing column and a null cell both count as zero, so callers need not tell "no payment" from
// "nothing worked out". The row index is not checked and must be below Rows.size().
Decimal PreparedData::Amount(size_t row) const
{
    const int i = IndexOf(QStringLiteral("Amount"));
    if (i < 0 || Rows[row][size_t(i)].isNull())
        return Decimal();
    return Decimal::fromString(Rows[row][size_t(i)].toString());
}

// Stores the amount as text with two decimals, the form Amount reads back; an empty optional
// stores null. Tables prepared without payment have no Amount column, and for them the call does
// nothing.
void PreparedData::SetAmount(size_t row, std::optional<Decimal> amount)
{
    const int i = IndexOf(QStringLiteral("Amount"));
    if (i >= 0)
        Rows[row][size_t(i)] = amount ? QVariant(amount->toString(2)) : QVariant();
}

// One line per column, with tabs between name, width and label: Last_Name, 20 and Surname become
// "Last_Name", tab, "20", tab, "Surname". Nothing is escaped, so names and labels must not contain
// tabs or line breaks.
QString ColumnLayout(const std::vector<std::tuple<QString, int, QString>> &columns)
{
    QStringList lines;
    for (const auto &[name, width, label] : columns)
        lines << name + QLatin1Char('\t') + QString::number(width) + QLatin1Char('\t') + label;
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------------------------
// Stored batches

PreparedBatchStore::PreparedBatchStore(fb::Attachment &attachment) : m_db(attachment) {}

// Lists the activity's batches that are not marked as taken, by save date. IS DISTINCT FROM is
// needed because ConfirmInUse releases a batch by setting the field to NULL, and a plain <> 'T'
// would leave such rows out.
std::vector<StoredBatch> PreparedBatchStore::Available(const QString &activityCode)
{
    fb::Transaction t(m_db);
    fb::Statement q(m_db, t,
                    QStringLiteral("SELECT AUTO_ACTIVITY_PREPARE_TABLE_ID, BATCH_NAME, SAVE_DATE, "
                                   "CHECK_NUMBER, INDEX_FIELD_NAMES, CHARGE_QUANTITY, SELECTED "
                                   "FROM AUTO_ACTIVITY_PREPARE WHERE AUTO_ACTIVITY_CODE = ? AND "
                                   "INDEX_FIELD_NAMES IS DISTINCT FROM 'T' ORDER BY SAVE_DATE"));
    q.setValues({activityCode});
    fb::ResultSet r = q.openCursor();
    std::vector<StoredBatch> batches;
    while (r.fetchNext()) {
        StoredBatch b;
        b.Key = r.asInt(0);
        b.BatchName = r.asString(1);
        b.SaveDate = r.isNull(2) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(2));
        b.CheckNumber = r.asString(3);
        b.IndexFieldNames = r.asString(4);
        b.ChargeQuantity = r.isNull(5) ? 0 : r.asInt(5);
        b.Selected = r.asString(6);
        batches.push_back(b);
    }
    return batches;
}

// Unlike Available, this also returns a batch marked T, which ConfirmInUse relies on to see the
// mark. The result is empty when the key has no row.
std::optional<StoredBatch> PreparedBatchStore::Find(int key)
{
    fb::Transaction t(m_db);
    fb::Statement q(
        m_db, t,
        QStringLiteral("SELECT BATCH_NAME, SAVE_DATE, CHECK_NUMBER, "
                       "INDEX_FIELD_NAMES, CHARGE_QUANTITY, SELECTED FROM "
                       "AUTO_ACTIVITY_PREPARE WHERE AUTO_ACTIVITY_PREPARE_TABLE_ID = ?"));
    q.setValues({key});
    fb::ResultSet r = q.openCursor();
    if (!r.fetchNext())
        return std::nullopt;
    StoredBatch b;
    b.Key = key;
    b.BatchName = r.asString(0);
    b.SaveDate = r.isNull(1) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(1));
    b.CheckNumber = r.asString(2);
    b.IndexFieldNames = r.asString(3);
    b.ChargeQuantity = r.isNull(4) ? 0 : r.asInt(4);
    b.Selected = r.asString(5);
    return b;
}

namespace {

/// Writes the rows to a file only its owner may read: it holds members' personal data.
void aaWriteFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // The steps run in this order so that the permissions are narrowed before any row data is
    // written. QSaveFile works on a temporary file and replaces the target only in commit(), so a
    // failure at any step leaves an earlier file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(amsg::CannotLoad(fileName, file.errorString()));
}

} // namespace

// Stores a new batch and returns its key. With Storage 1 the rows go to a file in Folder and DATA
// holds only the path; otherwise DATA holds the JSON itself.
int PreparedBatchStore::SaveNew(const QString &activityCode, const QString &batchName,
                                const QString &checkNumber, int chargeQuantity,
                                const PreparedData &data)
{
    const TDateTime now = Now ? Now() : ::Now();
    QByteArray stored = data.ToJson();
    if (Storage == 1) {
        const QString fileName = QDir(Folder).filePath(
            QStringLiteral("AUTO_") + UserID + QLatin1Char('_') +
            now.toDate().toString(QStringLiteral("MMddyy")) + QLatin1Char('_') +
            QString::number(QRandomGenerator::system()->bounded(100000)));
        // The file comes before the database row: if writing throws, no row is inserted that
        // points to a file which was never completed.
        aaWriteFile(fileName, stored);
        stored = fileName.toUtf8();
    }
    fb::Transaction t(m_db);
    // The key is drawn from the generator before the insert so that it can be returned to the
    // caller. Generators stand outside transactions, so a failed insert leaves a gap in the
    // numbers.
    const int key =
        m_db.queryValue(t, QStringLiteral("SELECT GEN_ID(AUTO_ACTIVITY_PREPARE_TABLE_ID, "
                                          "1) FROM RDB$DATABASE"))
            .toInt();
    m_db.execute(
        t,
        QStringLiteral("INSERT INTO AUTO_ACTIVITY_PREPARE (AUTO_ACTIVITY_PREPARE_TABLE_ID, "
                       "AUTO_ACTIVITY_CODE, SAVE_DATE, BATCH_NAME, CHECK_NUMBER, "
                       "CHARGE_QUANTITY, INDEX_FIELD_NAMES, DATA) VALUES (?, ?, ?, ?, ?, "
                       "?, ?, ?)"),
        {key, activityCode, aaStamp(now), batchName, checkNumber, chargeQuantity,
         data.IndexFieldNames, stored});
    t.commit();
    return key;
}

// Answers in one of two ways: with Storage 1 it sets fileName and returns no bytes, otherwise it
// returns the bytes and leaves fileName alone. The row does not say which form it holds, so
// Storage must be the same as when the batch was saved.
QByteArray PreparedBatchStore::dataOf(int key, QString *fileName)
{
    fb::Transaction t(m_db);
    const QByteArray stored =
        m_db.queryValue(t,
                        QStringLiteral("SELECT DATA FROM AUTO_ACTIVITY_PREPARE WHERE "
                                       "AUTO_ACTIVITY_PREPARE_TABLE_ID = ?"),
                        {key})
            .toBytes();
    if (Storage != 1)
        return stored;
    *fileName = QString::fromUtf8(stored);
    return QByteArray();
}

// Loads a batch and takes it out of the offered list. The mark is set last, after reading and
// parsing have succeeded, so a batch that cannot be loaded stays available.
PreparedData PreparedBatchStore::Reload(int key)
{
    const std::optional<StoredBatch> batch = Find(key);
    if (!batch)
        throw Exception(amsg::CannotLoad(QString::number(key), QString()));
    QString fileName;
    QByteArray bytes = dataOf(key, &fileName);
    if (Storage == 1) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(amsg::CannotLoad(fileName, file.errorString()));
        bytes = file.readAll();
    }
    PreparedData data;
    try {
        data = PreparedData::FromJson(bytes);
    } catch (const Exception &e) {
        // With database storage there is no file name, so the message names the batch instead.
        throw Exception(
            amsg::CannotLoad(fileName.isEmpty() ? batch->BatchName : fileName, e.Message()));
    }
    // The sort order was read by Find before the mark overwrites the same field. From here on it
    // lives only in the returned data, until ReSave writes it back.
    data.IndexFieldNames = batch->IndexFieldNames;
    data.Sort();
    // The mark is committed at once so other workstations stop offering the batch.
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("UPDATE AUTO_ACTIVITY_PREPARE SET INDEX_FIELD_NAMES = 'T' WHERE "
                                "AUTO_ACTIVITY_PREPARE_TABLE_ID = ?"),
                 {key});
    t.commit();
    return data;
}

// Updates an existing batch under its key. Writing the sort order back to INDEX_FIELD_NAMES also
// replaces the T set by Reload, which is how the batch returns to the offered list.
void PreparedBatchStore::ReSave(int key, const PreparedData &data, const QString &layout,
                                int chargeQuantity)
{
    const TDateTime now = Now ? Now() : ::Now();
    QString fileName;
    QByteArray stored = data.ToJson();
    if (Storage == 1) {
        // Fetches the path the batch already has, so the same file is replaced and no second one
        // is left behind.
        dataOf(key, &fileName);
        aaWriteFile(fileName, stored);
        stored = fileName.toUtf8();
    }
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("UPDATE AUTO_ACTIVITY_PREPARE SET SAVE_DATE = ?, "
                                "INDEX_FIELD_NAMES = ?, CHARGE_QUANTITY = ?, SELECTED = ?, DATA = "
                                "? WHERE AUTO_ACTIVITY_PREPARE_TABLE_ID = ?"),
                 {aaStamp(now), data.IndexFieldNames, chargeQuantity, layout, stored, key});
    t.commit();
}

// Returns an empty string on success or a message about the file. A file that cannot be removed
// does not stop the deletion of the row, so a batch whose file has vanished can still be cleared
// from the list.
QString PreparedBatchStore::Delete(int key)
{
    QString message;
    if (Storage == 1) {
        QString fileName;
        dataOf(key, &fileName);
        if (!QFile::remove(fileName))
            message = QStringLiteral("File ") + fileName +
                      QStringLiteral("does not exist or cannot be deleted.");
    }
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("DELETE FROM AUTO_ACTIVITY_PREPARE WHERE "
                                "AUTO_ACTIVITY_PREPARE_TABLE_ID = ?"),
                 {key});
    t.commit();
    return message;
}

// Tells whether the caller may go on with the batch: false if it no longer exists, true at once if
// it is not marked. A marked batch needs a Yes and then the typed word, and is released before
// true is returned.
bool PreparedBatchStore::ConfirmInUse(int key)
{
    const std::optional<StoredBatch> batch = Find(key);
    if (!batch || batch->IndexFieldNames.trimmed() != QLatin1String("T"))
        return batch.has_value();
    if (MessageDlg(amsg::SBatchInUse, mtError, mbYesNo) != mrYes)
        return false;
    QString typed;
    if (!InputQuery(amsg::SConfirmCaption, amsg::SConfirmPrompt, typed))
        return false;
    // The comparison is exact, so "yes" or "YES " is refused and the mark stays.
    if (typed != QLatin1String("YES")) {
        MessageDlg(amsg::STypeYes, mtError, mbOK);
        return false;
    }
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("UPDATE AUTO_ACTIVITY_PREPARE SET INDEX_FIELD_NAMES = NULL WHERE "
                                "AUTO_ACTIVITY_PREPARE_TABLE_ID = ?"),
                 {key});
    // The field is now NULL, so Available offers the batch again; its former sort order is not
    // restored.
    t.commit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Building and amounts

PreparedData BuildPreparedData(fb::Attachment &attachment, const QString &sql, bool includePayment)
{
    PreparedData data;
    fb::TransactionOptions options;
    // The query text comes from the caller, and a read-only transaction makes the server reject
    // any change to ordinary tables that it tries to make.
    options.readOnly = true;
    fb::Transaction t(attachment, options);
    fb::Statement q(attachment, t, sql);
    for (int i = 0; i < q.columnCount(); ++i) {
        const fb::ColumnInfo &c = q.column(i);
        PreparedColumn column;
        // The alias wins over the field name, so a query can supply a required column such as
        // Member_Table_ID by aliasing another one.
        column.Name = (c.alias.isEmpty() ? c.name : c.alias).trimmed();
        switch (c.type) {
        case fb::ColumnType::Smallint:
        case fb::ColumnType::Integer:
        case fb::ColumnType::Bigint:
            column.Type = QStringLiteral("integer");
            break;
        case fb::ColumnType::Numeric:
        case fb::ColumnType::Float:
        case fb::ColumnType::Double:
            column.Type = QStringLiteral("decimal");
            break;
        case fb::ColumnType::Date:
            column.Type = QStringLiteral("date");
            break;
        default:
            // Types not listed start as string and are refined from the first value that is not
            // null, further down.
            column.Type = QStringLiteral("string");
            break;
        }
        data.Columns.push_back(column);
    }
    // Checked on the column list before any row is fetched, since the later steps find the member
    // through this column.
    if (data.IndexOf(QStringLiteral("Member_Table_ID")) < 0)
        throw Exception(amsg::SMissingMemberTableID);
    fb::ResultSet r = q.openCursor();
    while (r.fetchNext()) {
        std::vector<QVariant> row;
        for (int i = 0; i < q.columnCount(); ++i) {
            const fb::Value v = r.isNull(i) ? fb::Value() : r.value(i);
            // A column still called string takes the type of the value at hand, so a date with
            // time becomes "datetime" at its first non-null value. A column that is null
            // throughout stays string.
            if (!v.isNull() && data.Columns[size_t(i)].Type == QLatin1String("string"))
                data.Columns[size_t(i)].Type = aaTypeOf(v);
            row.push_back(aaVariantOf(v));
        }
        // Reserves the cell of the Amount column, which is added only after the loop because the
        // loop reads query columns by index. Both go at the end, so cells and columns stay
        // aligned.
        if (includePayment)
            row.push_back(QVariant());
        data.Rows.push_back(std::move(row));
    }
    if (includePayment)
        data.Columns.push_back({QStringLiteral("Amount"), QStringLiteral("currency"), true});
    return data;
}

// Fills Amount row by row according to the method. The table must have Member_Table_ID, as
// BuildPreparedData guarantees, and without an Amount column the results are dropped by SetAmount.
void WorkOutPaymentAmounts(fb::Attachment &attachment, PreparedData &data, TPaymentMethod method,
                           const QString &chargeCode, int chargeQuantity,
                           const std::function<Decimal(int member)> &chargeAmount,
                           const std::function<Decimal(size_t row)> &customAmount,
                           const std::function<void(int done, int count)> &progress)
{
    const int memberColumn = data.IndexOf(QStringLiteral("Member_Table_ID"));
    const int creditColumn = data.IndexOf(QStringLiteral("Credit_Balance"));
    fb::Transaction t(attachment);
    // Open items still owed; ledger rows carry their own sign and are not amounts owed.
    fb::Statement unpaid(attachment, t,
                         QStringLiteral("SELECT COALESCE(SUM(CHARGE_AMOUNT), 0) FROM CHARGE WHERE "
                                        "MEMBER_TABLE_ID = ? AND APPLIED = 'F' AND CHARGE_ORIGIN "
                                        "= 'O' AND (CAST(? AS VARCHAR(35)) IS NULL OR "
                                        "CHARGE_CODE = ?)"));
    Q_UNUSED(chargeQuantity);
    const int count = int(data.Rows.size());
    for (size_t row = 0; row < data.Rows.size(); ++row) {
        const int member = data.Rows[row][size_t(memberColumn)].toInt();
        switch (method) {
        case pmNone:
            data.SetAmount(row, std::nullopt);
            break;
        case pmUnpaid:
        case pmOneTypeUnpaid: {
            // The code is bound twice, once for the NULL test and once for the comparison. With
            // NULL the first test is true, and the sum then covers the charges of every code.
            const fb::Value code = method == pmOneTypeUnpaid ? fb::Value(chargeCode) : fb::Value();
            unpaid.setValues({member, code, code});
            fb::ResultSet r = unpaid.openCursor();
            // A sum without grouping returns exactly one row, and COALESCE turns "no charges" into
            // 0, so the result is read without a test.
            r.fetchNext();
            data.SetAmount(row, r.value(0).toDecimal());
            break;
        }
        case pmNewCharges:
            try {
                data.SetAmount(row, chargeAmount ? chargeAmount(member) : Decimal());
            } catch (const Exception &) {
                // If the callback fails, the member gets zero and the run goes on with the next
                // row.
                data.SetAmount(row, Decimal());
            }
            break;
        case pmRefundBalance:
            if (creditColumn >= 0) {
                Decimal credit;
                if (Decimal::tryFromString(data.Rows[row][size_t(creditColumn)].toString(), credit))
                    data.SetAmount(row, Decimal() - credit);
            }
            break;
        case pmCustom:
            try {
                data.SetAmount(row, customAmount ? customAmount(row) : Decimal());
            } catch (const Exception &) {
                data.SetAmount(row, Decimal());
            }
            break;
        case pmUpToPeriod:
            break;
        }
        if (progress)
            progress(int(row) + 1, count);
    }
}

// Splits an amount into costs that add up to it exactly. 100.00 over 3 has a unit of 33.33, giving
// 33.33, 33.33 and 33.34. A quantity of zero or less gives an empty list.
std::vector<Decimal> SplitAmount(Decimal amount, int quantity)
{
    std::vector<Decimal> costs;
    if (quantity <= 0)
        return costs;
    const Decimal unit = (amount / Decimal(quantity)).truncated(2);
    // Amounts too small to give each part a cent produce no parts at all: 0.02 over 3 truncates to
    // 0.00.
    if (unit == Decimal())
        return costs;
    Decimal total;
    for (int i = 1; i <= quantity; ++i) {
        // The last part is what remains after the others, so it absorbs the cents lost by
        // truncation.
        const Decimal cost = i == quantity ? amount - total : unit;
        costs.push_back(cost);
        total = total + cost;
    }
    return costs;
}

// ---------------------------------------------------------------------------------------------
// Creation

ActivityCreator::ActivityCreator(fb::Attachment &attachment, TCustomTransMakerForm &maker)
    : m_db(attachment), m_maker(maker)
{
}

// Records one failed row and counts it. The line is built from the prepared data, not from the
// member record, and a column the query did not return simply shows as empty text.
void ActivityCreator::logError(const CreationSettings &s, const PreparedData &data, size_t row,
                               const QString &message)
{
    ++ErrorCount;
    // Numbers the errors within one member, as Create sets it back to 0 before each row;
    // ErrorCount runs on through the whole creation.
    ++m_errorIndex;
    const auto text = [&](const char *name) {
        const int i = data.IndexOf(QLatin1String(name));
        return i < 0 ? QString() : data.Rows[row][size_t(i)].toString().trimmed();
    };
    const QString line =
        (text("Member_ID") + QStringLiteral(" / ") + text("Last_Name") + QStringLiteral(", ") +
         text("First_Name") + QStringLiteral(" / ") + text("Card_Number") + QStringLiteral(", ") +
         QStringLiteral(" / ") + message)
            .left(255);
    TLiteQuery q;
    q.SetDatabaseName(m_maker.DatabaseName);
    q.SQL().SetText(QStringLiteral(
        "INSERT INTO AUTO_ACTIVITY_ERROR (AUTO_ACTIVITY_ERROR_ID, AUTO_ACTIVITY_CODE, "
        "TRANSACTION_TABLE_ID, ERROR_INDEX, ERROR_MESSAGE, MEMBER_TABLE_ID, ERROR_DATE) VALUES "
        "(:ID, :CODE, :TRANS, :IDX, :MSG, :MEMBER, :EDATE)"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(ErrorCount);
    q.ParamByName(QStringLiteral("CODE")).SetAsString(s.AutoActivityCode);
    q.ParamByName(QStringLiteral("TRANS")).SetAsInteger(m_maker.TransTableID);
    q.ParamByName(QStringLiteral("IDX")).SetAsInteger(m_errorIndex);
    q.ParamByName(QStringLiteral("MSG")).SetAsString(line);
    q.ParamByName(QStringLiteral("MEMBER")).SetAsInteger(m_maker.MemberTableID);
    q.ParamByName(QStringLiteral("EDATE")).SetAsDateTime((Today ? Today() : Date()).dateOnly());
    TransactionScope scope(*q.Database());
    q.ExecSQL();
    scope.commit();
}

// Creates everything for one member inside runMember. The order matters: member fields are set
// first, then the member is loaded, then come transaction, payment and charges, and the member
// record is posted last with its new balance. Exceptions pass up to Create, which logs them
// against this row.
void ActivityCreator::createRow(const CreationSettings &s, const PreparedData &data, size_t row)
{
    TCustomTransMakerForm &mk = m_maker;
    const int memberColumn = data.IndexOf(QStringLiteral("Member_Table_ID"));
    const int member = data.Rows[row][size_t(memberColumn)].toInt();
    const auto step = [&](const char *name) {
        // The hook is called with the step's name just before each write step, and an exception
        // from it stops this member at that point.
        if (BeforeStep)
            BeforeStep(QLatin1String(name), member);
    };
    MemberRecord record;
    // Keys are upper-cased here, so lookups in the record must use upper-case column names.
    for (size_t i = 0; i < data.Columns.size(); ++i)
        record.Fields.insert(data.Columns[i].Name.toUpper(), data.Rows[row][i].toString());
    mk.runMember([&] {
        mk.MemberTableID = member;
        mk.MemberTableIDStr = QString::number(member);
        mk.ActivityCode = s.ActivityCode;
        mk.AutoTimeStamp = false;
        mk.TransDate = s.TransDate.value() != 0 ? s.TransDate : ::Now();
        // With SkipPayment the payment is zero, so no payment is created below, while the charge
        // step still runs.
        const Decimal payment = s.IncludePayment && !SkipPayment ? data.Amount(row) : Decimal();
        mk.PaymentAmount = payment;
        mk.GetMemberInfoFromTableID();
        step("TRANSACTION");
        mk.CreateTransaction();
        mk.UpdateMemberInfo();
        if (s.IncludePayment && payment != Decimal()) {
            step("PAYMENT");
            mk.CreatePayment();
        }
        bool postDates = false;
        if (s.IncludePayment && s.ChargeMethod != cmNone) {
            mk.ChargeCode = s.ChargeCode;
            mk.GetMemberPaymentDateInfo();
            try {
                mk.UpdateMemberPaymentDateInfo();
            } catch (const Exception &) {
            }
            std::vector<Decimal> costs;
            switch (s.ChargeMethod) {
            case cmNewCharges:
                // Only the number of entries counts here: each becomes one MakeCharge call with a
                // zero cost. A negative quantity is raised to 0, as it would turn into a huge size
                // when converted.
                costs.assign(size_t(std::max(0, s.ChargeQuantity)), Decimal());
                break;
            case cmUpToPeriod: {
                const PaidThruRow *dates = mk.MemberPaymentDates.Find(member, s.ChargeCode);
                const TDateTime thru = dates ? dates->CHARGE_THRU_DATE : TDateTime();
                // Counts the monthly periods from the date charged through to the batch period. No
                // date, or a count below zero, means no charges.
                const int n = thru.value() == 0 ? 0 : PeriodCount(thru, s.BatchPeriod, ptMonthly);
                costs.assign(size_t(std::max(0, n)), Decimal());
                break;
            }
            case cmAmountField:
                // A zero quantity would give an empty split and silently no charges; throwing puts
                // the member in the error report instead.
                if (s.ChargeQuantity == 0)
                    throw Exception(amsg::SNoChargeQuantity);
                // Takes the prepared amount, not the payment variable, so the charges keep their
                // cost even when SkipPayment has set the payment to zero.
                costs = SplitAmount(data.Amount(row), s.ChargeQuantity);
                break;
            case cmCustom:
                if (CreateCustomCharge)
                    CreateCustomCharge(row);
                break;
            case cmNone:
                break;
            }
            for (const Decimal cost : costs) {
                step("CHARGE");
                if (mk.MakeCharge(&record, nullptr, 1, cost, cost, TDateTime(), false)) {
                    mk.InsertCharge();
                    // Charge dates are posted once after the loop, and only if at least one charge
                    // was inserted.
                    postDates = true;
                }
                mk.CleanupCharges();
            }
        }
        if (postDates)
            mk.PostMemberPaymentDateInfo();
        if (s.IncludePayment && !SkipPayment && s.ChargeMethod != cmCustom) {
            TField *credit = mk.Member_SW->FieldByName(QStringLiteral("CREDIT_BALANCE"));
            const Decimal before = credit->IsNull() ? Decimal() : credit->AsCurrency();
            // The audit entry is written before the field changes and holds both values: a balance
            // of 10.00 with a payment of 25.00 is recorded as 10.00 to 35.00. A null balance
            // counts as zero.
            mk.CreateAutoAuditRecord(QStringLiteral("MEMBER"), QStringLiteral("CREDIT_BALANCE"),
                                     before.toString(2), (before + payment).toString(2));
            credit->SetAsCurrency(before + payment);
        }
        step("MEMBER");
        mk.PostMemberinfo();
    });
}

// Moves the activity's next date on by one step, for methods R and A only. It works in the
// caller's lock transaction because that one holds the row lock, and an update from another
// transaction would conflict with it.
void ActivityCreator::moveSchedule(const QString &code, fb::Transaction &lock)
{
    fb::Statement q(m_db, lock,
                    QStringLiteral("SELECT METHOD, FREQUENCY, REMINDER_DAY, NEXT_ACTIVITY_DATE "
                                   "FROM AUTO_ACTIVITY WHERE AUTO_ACTIVITY_CODE = ?"));
    q.setValues({code});
    fb::ResultSet r = q.openCursor();
    if (!r.fetchNext())
        return;
    const QString method = fb::trimTrailingBlanks(r.asString(0));
    if (method != QLatin1String("R") && method != QLatin1String("A"))
        return;
    QString frequency = fb::trimTrailingBlanks(r.asString(1));
    QString day = fb::trimTrailingBlanks(r.asString(2));
    TDateTime date = r.isNull(3) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(3));
    r.close();
    // The step is counted from the stored date, not from the day of the run, so running late does
    // not shift the rhythm. Today is used only when no date is stored.
    if (date.value() == 0)
        date = (Today ? Today() : Date()).dateOnly();
    const TDateTime next =
        NextReminderDate(date, frequency.isEmpty() ? QStringLiteral("M") : frequency,
                         day.isEmpty() ? QStringLiteral("First") : day);
    m_db.execute(lock,
                 QStringLiteral("UPDATE AUTO_ACTIVITY SET NEXT_ACTIVITY_DATE = ? WHERE "
                                "AUTO_ACTIVITY_CODE = ?"),
                 {aaStamp(next), code});
}

// Runs the whole creation and returns the number of rows processed, failed ones included but not
// those turned down by ProcessThisRecord. It throws if the activity is locked or the run stops
// early.
int ActivityCreator::Create(const CreationSettings &s, const PreparedData &data)
{
    if (data.IndexOf(QStringLiteral("Member_Table_ID")) < 0)
        throw Exception(amsg::SMissingMemberTableID);
    // Held for the whole creation, so a second workstation cannot create the same activity.
    fb::Transaction lock(m_db);
    try {
        // WITH LOCK takes a row lock that lasts until this transaction ends, which is why the main
        // work commits on a separate database connection object and never on this one. A database
        // error here is reported as the activity being in use.
        m_db.queryValue(lock,
                        QStringLiteral("SELECT AUTO_ACTIVITY_CODE FROM AUTO_ACTIVITY WHERE "
                                       "AUTO_ACTIVITY_CODE = ? WITH LOCK"),
                        {s.AutoActivityCode});
    } catch (const fb::Error &) {
        throw Exception(amsg::SInUse);
    }

    TCustomTransMakerForm &mk = m_maker;
    mk.UserCode = s.UserCode;
    mk.BatchOwner = s.UserCode;
    mk.PaymentTypeCode = QStringLiteral("D");
    mk.PaymentSourceCode = QStringLiteral("D");
    mk.ChargeBatchTableID = 0;
    mk.TransBatchTableID = 0;
    mk.TransDate = s.TransDate;
    mk.TransPeriodDate = s.BatchPeriod;
    mk.ChargeDate = s.TransDate.dateOnly();
    mk.ChargePeriodDate = s.BatchPeriod;
    mk.TransBatchName = s.BatchName;
    mk.ChargeBatchName = s.BatchName;
    if (s.ChargeMethod != cmNone) {
        mk.ChargeCode = s.ChargeCode;
        mk.InitializeCharges();
    }
    mk.DeleteOldCharges = true;
    mk.TransMaxCount = 2 * int(data.Rows.size());
    mk.InitializeTransactions();

    // The count restarts and the activity's earlier error rows are deleted in a transaction of
    // their own, so the report holds only this run even if the run is later rolled back.
    ErrorCount = 0;
    TDatabase *db = Session.FindDatabase(mk.DatabaseName);
    if (!db)
        throw Exception(QStringLiteral("No database: ") + mk.DatabaseName);
    {
        TLiteQuery clear;
        clear.SetDatabaseName(mk.DatabaseName);
        clear.SQL().SetText(
            QStringLiteral("DELETE FROM AUTO_ACTIVITY_ERROR WHERE AUTO_ACTIVITY_CODE = :CODE"));
        clear.ParamByName(QStringLiteral("CODE")).SetAsString(s.AutoActivityCode);
        TransactionScope scope(*db);
        clear.ExecSQL();
        scope.commit();
    }
    const int count = int(data.Rows.size());
    int done = 0;
    try {
        db->StartTransaction();
        mk.CreateTransactionBatch(s.BatchName, mk.TransBatchType);
        for (size_t row = 0; row < data.Rows.size(); ++row) {
            if (!ProcessThisRecord || ProcessThisRecord(row)) {
                m_errorIndex = 0;
                try {
                    // One member's failure is logged and the loop goes on. EAbort is caught first
                    // and passed on, so an abort ends the run instead of being logged as a row
                    // error.
                    createRow(s, data, row);
                } catch (const EAbort &) {
                    throw;
                } catch (const Exception &e) {
                    logError(s, data, row, e.Message());
                }
                ++done;
            }
            if (done % 10 == 0 && ShowProgress)
                ShowProgress(amsg::Progress(done, count, ErrorCount));
            // Commits in blocks to keep transactions short. The test for done > 0 is needed
            // because 0 divides evenly too and would commit before anything was processed. With an
            // interval of 100, a stop at row 250 keeps the first 200.
            if (done % CommitInterval == 0 && done > 0) {
                db->Commit();
                db->StartTransaction();
                if (ProcessMessages)
                    ProcessMessages();
            }
        }
        db->Commit();
    } catch (const Exception &e) {
        // Only the open block is undone; earlier blocks stay committed. The test is needed because
        // the failure may have come at a moment when no transaction was open, such as between a
        // commit and the next start.
        if (db->InTransaction())
            db->Rollback();
        throw Exception(amsg::SStopped + e.Message() + amsg::SStoppedKept);
    }
    mk.CleanupDatasets();
    if (ShowProgress)
        ShowProgress(amsg::Progress(done, count, ErrorCount));
    // Runs after the last commit, so the batch is complete by then. Without ForceApplyPayment it
    // needs payments that were not skipped and at least one charge.
    if (((s.IncludePayment && !SkipPayment && mk.ChargeCount > 0) || ForceApplyPayment) &&
        ApplyPayments)
        ApplyPayments(mk.TransBatchTableID, mk.TransPeriodDate);
    // Reached only if nothing above threw, so a stopped run leaves the next date as it was. The
    // commit that follows saves the new date and releases the activity together.
    moveSchedule(s.AutoActivityCode, lock);
    lock.commit();
    return done;
}

} // namespace processes::activity
