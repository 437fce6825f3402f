/*
 * Runs a stored verification definition over the rows its query selects and writes the results
 * back to the database. Run drives it: it settles the option flags and the column names, asks for
 * confirmation, sets up the corrector, then loads each row into a one-record dataset that the
 * corrector changes in place. The helpers read those flags and names, so they depend on Run having
 * set them first. One transaction holds the read cursor while a second takes the writes and is
 * committed in batches. Problems gather in two lists that are reported after the last commit, and
 * only then is the next date of the definition moved on.
 */
#include "processes/core/AutoVerify.h"

#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/ProcessRunner.h"
#include "processes/core/QueryFieldsSQL.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>
#include <map>

namespace autoverify_messages {
QString ConfirmCount(int count)
{
    // The count is formatted by the default locale, so 12500 reads 12,500 in US English; the other
    // messages show plain digits.
    return QStringLiteral("You are about to verify ") + QLocale().toString(count) +
           QStringLiteral(" records. Continue?");
}

QString Progress(int done, int count)
{
    return QStringLiteral("Verifying divisions  - ") + QString::number(done) +
           QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" records");
}

QString ShowReport(int count)
{
    return QStringLiteral("There are ") + QString::number(count) +
           QStringLiteral(" invalid addresses, show error report?");
}

QString CommitFailed(int interval, const QString &error)
{
    return QStringLiteral("Unable to commit ") + QString::number(interval) +
           QStringLiteral(" records: ") + error + QStringLiteral(". Continue?");
}
} // namespace autoverify_messages

namespace processes {

using framework::IAddressCorrector;

namespace {

const QString avAuditUser = QStringLiteral("Address Verification");
const QString avCountry = QStringLiteral("USA");

// NULL counts as false, and so does any text other than a capital T once trailing blanks are gone.
bool avFlag(const fb::Row &r, int i)
{
    return !r.isNull(i) && fb::trimTrailingBlanks(r.asString(i)) == QLatin1String("T");
}

QString avText(const fb::Row &r, int i)
{
    return r.isNull(i) ? QString() : fb::trimTrailingBlanks(r.asString(i));
}

// An empty column name, a column the query does not select and a NULL all read as an empty string,
// so callers can pass names the target lacks. The result is trimmed to compare evenly with the
// trimmed values kept in Row::Original.
QString avField(TDataSet &ds, const QString &name)
{
    if (name.isEmpty())
        return QString();
    TField *f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// Empty text is stored as NULL, both in the updated columns and in the audit values.
fb::Value avTextOrNull(const QString &s)
{
    return s.isEmpty() ? fb::Value() : fb::Value(s);
}

} // namespace

// Lists the columns verifyRow may write back. The person's name columns and the key are left out
// on purpose of the comparison, and names left empty for a target are skipped.
QStringList VerifyTargetColumns::writable() const
{
    QStringList out;
    for (const QString &c : {Organization, Address1, Address2, City, State, Zip, Plus4,
                             CarrierRoute, DeliveryPoint, FIPS, Status, County})
        if (!c.isEmpty())
            out << c;
    return out;
}

// Maps a target code to its table, key and column names. Names that are not set stay empty, which
// the other methods read as "this target has no such column"; an unknown code leaves them all
// empty.
VerifyTargetColumns TargetColumns(const QString &target, bool fips)
{
    VerifyTargetColumns c;
    const auto common = [&c](const char *state) {
        c.Address1 = QStringLiteral("ADDRESS_1");
        c.Address2 = QStringLiteral("ADDRESS_2");
        c.City = QStringLiteral("CITY");
        c.State = QLatin1String(state);
        c.Zip = QStringLiteral("ZIP");
        c.Plus4 = QStringLiteral("PLUS_4");
        c.CarrierRoute = QStringLiteral("CARRIER_ROUTE");
        c.DeliveryPoint = QStringLiteral("DELIVERY_POINT");
        c.FIPS = QStringLiteral("FIPS");
        c.Status = QStringLiteral("ADDRESS_STATUS_CODE");
    };
    const auto person = [&c] {
        c.FirstName = QStringLiteral("FIRST_NAME");
        c.MI = QStringLiteral("MI");
        c.LastName = QStringLiteral("LAST_NAME");
    };
    if (target == QLatin1String("M")) {
        person();
        common("STATE");
        c.County = QStringLiteral("COUNTY");
        c.Key = QStringLiteral("MEMBER_TABLE_ID");
        c.UpdateTable = QStringLiteral("MEMBER");
    } else if (target == QLatin1String("A")) {
        person();
        c.Address1 = QStringLiteral("MAILING_ADDRESS_1");
        c.Address2 = QStringLiteral("MAILING_ADDRESS_2");
        c.City = QStringLiteral("MAILING_CITY");
        c.State = QStringLiteral("MAILING_STATE");
        c.Zip = QStringLiteral("MAILING_ZIP");
        c.Plus4 = QStringLiteral("MAILING_PLUS_4");
        c.CarrierRoute = QStringLiteral("MAILING_CARRIER_ROUTE");
        c.DeliveryPoint = QStringLiteral("MAILING_DELIVERY_POINT");
        c.FIPS = QStringLiteral("MAILING_FIPS");
        c.Status = QStringLiteral("MAILING_ADDRESS_STATUS_CODE");
        c.Key = QStringLiteral("MEMBER_TABLE_ID");
        c.UpdateTable = QStringLiteral("MEMBER");
    } else if (target == QLatin1String("E")) {
        // FirstName stays empty for this target, so nameAddressLine leaves out the name part.
        c.LastName = QStringLiteral("CONTACT_PERSON");
        c.Organization = QStringLiteral("DESCRIPTION");
        common("STATE");
        c.Key = QStringLiteral("EMPLOYER_CODE");
        c.UpdateTable = QStringLiteral("EMPLOYER");
    } else if (target == QLatin1String("D")) {
        person();
        c.Organization = QStringLiteral("ORGANIZATION");
        common("STATE");
        c.Key = QStringLiteral("DIRECTORY_TABLE_ID");
        c.UpdateTable = QStringLiteral("DIRECTORY");
    } else if (target == QLatin1String("C")) {
        common("STATE");
        // These two must come after common(), which has just set the ADDRESS_1 and ADDRESS_2 names
        // that this table does not use.
        c.Address1 = QStringLiteral("ADDR1");
        c.Address2 = QStringLiteral("ADDR2");
        c.Key = QStringLiteral("IMPORTRECNO");
        c.UpdateTable = QStringLiteral("IMPORT_MEMBER_UPDATE");
    } else if (target == QLatin1String("O") || target == QLatin1String("U")) {
        common("STATE_PROVINCE");
        c.Key = QStringLiteral("MEMBER_TABLE_ID");
        c.UpdateTable = target == QLatin1String("O") ? QStringLiteral("MEMBER_COMPANY_ADDRESS")
                                                     : QStringLiteral("MEMBER_UNION_ADDRESS");
    }
    // Blanking the names is what switches the feature off: for target M without fips, writable()
    // no longer returns FIPS or COUNTY, so neither is compared or updated.
    if (!fips) {
        c.FIPS.clear();
        c.County.clear();
    }
    return c;
}

// Reads one definition in its own transaction and raises SNotFound when the code has no row.
// Values are taken by position, so the select list and the indexes below must change together.
AutoVerifyDefinition ReadAutoVerify(fb::Attachment &db, const QString &code)
{
    fb::Transaction t(db);
    fb::Statement s(db, t,
                    QStringLiteral("SELECT AUTO_VERIFY_CODE, DESCRIPTION, TARGET_TYPE, "
                                   "VERIFY_ADDRESS, NAME_OPTION, ADDRESS_OPTION, ZIP_OPTION, "
                                   "STANDARDIZE_OPTION, VERIFY_DISTRICT, CONG_OPTION, "
                                   "STATE_LEG_OPTION, FIPS_OPTION, SELECT_QUERY, QUERY_FILE, "
                                   "METHOD, FREQUENCY, REMINDER_DAY, NEXT_VERIFY_DATE FROM "
                                   "AUTO_VERIFY WHERE AUTO_VERIFY_CODE = ?"));
    s.setValues({code});
    fb::ResultSet r = s.openCursor();
    if (!r.fetchNext())
        throw Exception(autoverify_messages::SNotFound + code);
    AutoVerifyDefinition d;
    d.Code = avText(r, 0);
    d.Description = avText(r, 1);
    d.TargetType = avText(r, 2);
    d.VerifyAddress = avFlag(r, 3);
    d.NameOption = avFlag(r, 4);
    d.AddressOption = avFlag(r, 5);
    d.ZipOption = avFlag(r, 6);
    d.StandardizeOption = avFlag(r, 7);
    d.VerifyDistrict = avFlag(r, 8);
    d.CongOption = avFlag(r, 9);
    d.StateLegOption = avFlag(r, 10);
    d.FipsOption = avFlag(r, 11);
    d.SelectQuery = avText(r, 12);
    d.QueryFile = avText(r, 13);
    d.Method = avText(r, 14);
    d.Frequency = avText(r, 15);
    d.ReminderDay = avText(r, 16);
    // A NULL date becomes a default TDateTime; advanceSchedule checks for the value 0 and then
    // starts from the current day.
    d.NextVerifyDate = r.isNull(17) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(17));
    return d;
}

// Clears the options that their master switch or the target type rules out. With VerifyDistrict
// on, type M keeps all three district options, type D keeps only FipsOption, and type C fails both
// tests below and loses all three.
void ApplyAutoVerifyPostRules(AutoVerifyDefinition &d)
{
    if (!d.VerifyAddress)
        d.NameOption = d.AddressOption = d.ZipOption = d.StandardizeOption = false;
    if (!d.VerifyDistrict) {
        d.CongOption = d.StateLegOption = d.FipsOption = false;
    } else {
        if (d.TargetType != QLatin1String("M"))
            d.CongOption = d.StateLegOption = false;
        if (d.TargetType == QLatin1String("C"))
            d.FipsOption = false;
    }
}

// What is remembered of a source row while the corrector overwrites the dataset, so that old and
// new values can be compared afterwards.
struct AutoVerifyRun::Row
{
    /// The source values as read, by column name.
    std::map<QString, QString> Original;
    // Stays 0 when the query has no MEMBER_TABLE_ID or the value is NULL; such rows get no audit
    // records and no district work.
    int Member = 0;
    // The key as text, taken before the corrector runs, for the WHERE clause of the row's update.
    QString Key;
};

AutoVerifyRun::AutoVerifyRun(fb::Attachment &db, IAddressCorrector &corrector,
                             AutoVerifyDefinition definition)
    : m_db(db), m_corrector(corrector), m_def(std::move(definition))
{
}

// Translates the definition into the corrector's option sets. It reads the m_do flags, so Run must
// assign them before calling it.
void AutoVerifyRun::setUpCorrector()
{
    using namespace framework;
    if (!EndiciaPassphrase.isEmpty())
        m_corrector.SetEndiciaPassphrase(EndiciaPassphrase);
    m_corrector.SetUseCountyLookupFromZip(UseCountyLookupFromZip);
    TVerifyOptions process{voAudit};
    if (m_doAddress)
        process.Include(voAddress);
    if (m_doDivision)
        process.Include(voDistrict);
    m_corrector.SetProcessOptions(process);
    // Address options count only when address checking is on; otherwise an empty set is passed,
    // whatever the single flags say.
    TAddressOptions address;
    if (m_doAddress) {
        if (m_def.NameOption)
            address.Include(aoName);
        if (m_def.AddressOption)
            address.Include(aoAddress);
        if (m_def.ZipOption)
            address.Include(aoZipCode);
        if (m_def.StandardizeOption)
            address.Include(aoStandardize);
    }
    m_corrector.SetAddressOptions(address);
    TDistrictOptions districts;
    if (m_doDivision) {
        if (m_doCong)
            districts.Include(doCongDist);
        // One legislative flag covers both chambers, matching the H and S lookups in
        // updateDivisions.
        if (m_doLeg) {
            districts.Include(doStateHouse);
            districts.Include(doStateSenate);
        }
        if (m_doCounty)
            districts.Include(doFIPS);
    }
    m_corrector.SetDistrictOptions(districts);
    // Activation comes last, once all option sets are in place; Run then tests Active() and stops
    // if the corrector did not come up.
    m_corrector.SetActive(true);
}

// Builds the text that identifies a row in the error log. Each address column present in the
// source is followed by a comma, the last one too. Without a name part the line starts with a
// blank.
QString AutoVerifyRun::nameAddressLine(TDataSet &source) const
{
    QString line;
    if (!m_cols.LastName.isEmpty() && !m_cols.FirstName.isEmpty())
        line += QStringLiteral("Name: ") + avField(source, m_cols.LastName) + QLatin1Char(' ') +
                avField(source, m_cols.FirstName);
    line += QStringLiteral(" Address: ");
    for (const QString &c : {m_cols.Address1, m_cols.City, m_cols.State, m_cols.Zip})
        if (!c.isEmpty() && source.FindField(c))
            line += avField(source, c) + QLatin1Char(',');
    return line;
}

// Creates the MEMBER_TRANSACTION header that AUTO_AUDIT rows point to and returns its key.
int AutoVerifyRun::auditTransaction(fb::Transaction &t, int member)
{
    // The key is drawn first because the audit rows need it too. RDB$DATABASE holds exactly one
    // row, so one value is drawn; a rollback does not give it back, so gaps in the keys are
    // normal.
    const int id =
        m_db.queryValue(t, QStringLiteral("SELECT NEXT VALUE FOR TRANSACTION_TABLE_ID FROM "
                                          "RDB$DATABASE"))
            .toInt();
    m_db.execute(t,
                 QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                "MEMBER_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE, "
                                "TRANSACTION_DATE, USER_CODE) VALUES (?, ?, -1, 'CN', "
                                "CURRENT_TIMESTAMP, ?)"),
                 {id, member, avAuditUser});
    return id;
}

// Records one changed value. The caller's `transaction` starts at 0 and is filled by the first
// call, so three changed columns of one member give one header and three AUTO_AUDIT rows, and a
// row without changes gives no header.
void AutoVerifyRun::audit(fb::Transaction &t, int &transaction, int member, const QString &table,
                          const QString &field, const QString &oldValue, const QString &newValue)
{
    if (member <= 0)
        return;
    if (transaction == 0)
        transaction = auditTransaction(t, member);
    m_db.execute(t,
                 QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, "
                                "FIELD_NAME, OLD_VALUE, NEW_VALUE) VALUES (?, ?, ?, ?, ?)"),
                 {transaction, table, field, avTextOrNull(oldValue), avTextOrNull(newValue)});
}

// Lets the corrector change the current record, then updates the target table with the columns
// that differ from row.Original. The dataset must be in edit state on entry. A failed check adds
// an error line and does not stop the run.
void AutoVerifyRun::verifyRow(fb::Transaction &t, TDataSet &source, Row &row)
{
    int result = 0;
    // The first call is attempt 0, so with MaxRetries at 3 the corrector is called at most four
    // times for a row.
    for (int attempt = 0;; ++attempt) {
        try {
            result = m_corrector.VerifyDatasetAddress(&source).Code;
            break;
        } catch (const framework::ESOAPHTTPException &e) {
            // A dropped connection handle is usually gone on the next try; a service that keeps
            // failing must not hold the run forever.
            if (e.Message().contains(QLatin1String("handle")) && attempt < MaxRetries)
                continue;
            result = 0;
            break;
        } catch (const Exception &) {
            // Other exceptions also become code 0, so a row that cannot be checked costs an error
            // line and the run goes on.
            result = 0;
            break;
        }
    }
    // Only codes 31 and 32 pass without an error line. The comparison below runs for the other
    // codes as well.
    if (result != 31 && result != 32)
        ErrorLines << QStringLiteral("Error encountered ") +
                          m_corrector.GetReturnDescription(result) + QStringLiteral(" for ") +
                          nameAddressLine(source);

    // Write back what the corrector changed, with an audit row per changed member column.
    QStringList sets;
    std::vector<fb::Value> values;
    int transaction = 0;
    for (const QString &column : m_cols.writable()) {
        // The query may select fewer columns than the target has; one it did not read has no old
        // value to compare.
        if (!source.FindField(column))
            continue;
        const QString now = avField(source, column);
        const QString before = row.Original[column];
        // Both sides are trimmed and NULL reads as empty, so padding, or NULL against an empty
        // string, is not a change.
        if (now == before)
            continue;
        // The names and the values grow in step to keep the placeholders aligned: a changed CITY
        // and ZIP give two SET items and two values, and the key is added last for the WHERE
        // clause.
        sets << fb::quoteIdentifier(column) + QStringLiteral(" = ?");
        values.push_back(avTextOrNull(now));
        // The audit rows go through the same transaction as the update, so both are committed or
        // rolled back together.
        if (m_cols.UpdateTable == QLatin1String("MEMBER"))
            audit(t, transaction, row.Member, m_cols.UpdateTable, column, before, now);
    }
    // Without this exit the statement would have an empty SET list, which is not valid SQL.
    if (sets.isEmpty())
        return;
    values.push_back(row.Key);
    m_db.execute(t,
                 QStringLiteral("UPDATE ") + fb::quoteIdentifier(m_cols.UpdateTable) +
                     QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                     QStringLiteral(" WHERE ") + fb::quoteIdentifier(m_cols.Key) +
                     QStringLiteral(" = ?"),
                 values);
}

// Brings the member's stored division of one type in line with `code`: inserts, updates or deletes
// the row, or leaves it alone when the code is unchanged.
void AutoVerifyRun::addOrInsert(fb::Transaction &t, int member, const QString &type,
                                const QString &code, const QString &sourceState)
{
    const std::vector<fb::Value> states =
        m_db.queryColumn(t,
                         QStringLiteral("SELECT DISTINCT STATE_CODE FROM POLITICAL_DIVISION WHERE "
                                        "DIVISION_TYPE_CODE = ?"),
                         {type});
    // If all divisions of this type lie in a single state, that state wins over the one in the
    // address: with only OH on file, a row with KY is stored under OH. With no state or several,
    // the address decides.
    const QString state = states.size() == 1 ? states.front().toString() : sourceState;
    // The state is part of the row's key, so nothing can be stored without it. The code is noted
    // once for the warning at the end of Run.
    if (state.isEmpty()) {
        if (!ErrorStringList.contains(code))
            ErrorStringList << code;
        return;
    }
    const fb::Value stored = m_db.queryValue(
        t,
        QStringLiteral("SELECT DIVISION_CODE FROM MEMBER_DIVISION WHERE MEMBER_TABLE_ID = ? AND "
                       "COUNTRY_CODE = ? AND STATE_CODE = ? AND DIVISION_TYPE_CODE = ? "
                       "ROWS 1"),
        {member, avCountry, state, type});
    // Checked separately from the value, because a row whose code is NULL must be updated and not
    // inserted a second time.
    const bool exists = !m_db.queryColumn(t,
                                          QStringLiteral("SELECT 1 FROM MEMBER_DIVISION WHERE "
                                                         "MEMBER_TABLE_ID = ? AND COUNTRY_CODE = "
                                                         "? AND STATE_CODE = ? AND "
                                                         "DIVISION_TYPE_CODE = ?"),
                                          {member, avCountry, state, type})
                             .empty();
    const std::vector<fb::Value> key{member, avCountry, state, type};
    if (exists) {
        // A stored 05 and a new 07 lead to an update; equal codes write nothing. An empty code
        // removes the row only if the corrector asks for that.
        if (!code.isEmpty() && code != stored.toString()) {
            // Here the new code comes first, for the SET clause, and the key follows; the insert
            // below needs the opposite order.
            std::vector<fb::Value> p{code};
            p.insert(p.end(), key.begin(), key.end());
            m_db.execute(t,
                         QStringLiteral("UPDATE MEMBER_DIVISION SET DIVISION_CODE = ? WHERE "
                                        "MEMBER_TABLE_ID = ? AND COUNTRY_CODE = ? AND STATE_CODE "
                                        "= ? AND DIVISION_TYPE_CODE = ?"),
                         p);
        } else if (code.isEmpty() && m_corrector.DeleteDivisionIfNoMatch()) {
            m_db.execute(t,
                         QStringLiteral("DELETE FROM MEMBER_DIVISION WHERE MEMBER_TABLE_ID = ? "
                                        "AND COUNTRY_CODE = ? AND STATE_CODE = ? AND "
                                        "DIVISION_TYPE_CODE = ?"),
                         key);
        }
    } else if (!code.isEmpty()) {
        std::vector<fb::Value> p = key;
        p.push_back(code);
        m_db.execute(t,
                     QStringLiteral("INSERT INTO MEMBER_DIVISION (MEMBER_TABLE_ID, COUNTRY_CODE, "
                                    "STATE_CODE, DIVISION_TYPE_CODE, DIVISION_CODE) VALUES (?, "
                                    "?, ?, ?, ?)"),
                     p);
    }
}

// Looks up the member's districts and stores them through addOrInsert. Exceptions from the lookups
// pass to Run, which decides whether the run goes on. The result is true on each path that
// returns.
bool AutoVerifyRun::updateDivisions(fb::Transaction &t, TDataSet &source, int member)
{
    if (!m_def.VerifyDistrict)
        return true;
    // Run calls this after verifyRow, so the lookups use the corrected ZIP and state when address
    // checking is on.
    const QString zip = avField(source, m_cols.Zip);
    const QString state = avField(source, m_cols.State);
    const auto one = [&](const char *type) {
        const QString kind = QLatin1String(type);
        addOrInsert(t, member, kind, m_corrector.GetDistrictFromDatasetZip(kind, zip), state);
    };
    if (m_doCong)
        one("C");
    if (m_doLeg) {
        one("H");
        one("S");
    }
    if (m_doCounty && !m_cols.County.isEmpty() && source.FindField(m_cols.County)) {
        const QString county = m_corrector.GetCounty();
        // An empty county leaves the stored one as it is.
        if (!county.isEmpty())
            m_db.execute(t,
                         QStringLiteral("UPDATE ") + fb::quoteIdentifier(m_cols.UpdateTable) +
                             QStringLiteral(" SET ") + fb::quoteIdentifier(m_cols.County) +
                             QStringLiteral(" = ? WHERE ") + fb::quoteIdentifier(m_cols.Key) +
                             QStringLiteral(" = ?"),
                         {county, avField(source, m_cols.Key)});
    }
    return true;
}

// Used in place of updateDivisions when a row has no PLUS_4 and the Google API is off: it removes
// stored districts instead of looking them up.
void AutoVerifyRun::deleteDistricts(fb::Transaction &t, TDataSet &source, int member)
{
    int transaction = 0;
    if ((m_doCong || m_doLeg) && member > 0) {
        // Kept as the service expects, but each removed district leaves an audit row.
        fb::Statement s(m_db, t,
                        QStringLiteral("SELECT DIVISION_TYPE_CODE, STATE_CODE, DIVISION_CODE "
                                       "FROM MEMBER_DIVISION WHERE MEMBER_TABLE_ID = ?"));
        s.setValues({member});
        fb::ResultSet r = s.openCursor();
        // The old rows must be read before the delete. Each is audited with type and state as the
        // field name, such as C/OH, the code as the old value and NULL as the new one.
        while (r.fetchNext())
            audit(t, transaction, member, QStringLiteral("MEMBER_DIVISION"),
                  avText(r, 0) + QLatin1Char('/') + avText(r, 1), avText(r, 2), QString());
        r.close();
        m_db.execute(t, QStringLiteral("DELETE FROM MEMBER_DIVISION WHERE MEMBER_TABLE_ID = ?"),
                     {member});
    }
    // TargetColumns leaves FIPS empty when the option is off, and an empty name cannot go into the
    // statement.
    if (m_doCounty && !m_corrector.GetUseGoogleAPI() && !m_cols.FIPS.isEmpty())
        m_db.execute(t,
                     QStringLiteral("UPDATE ") + fb::quoteIdentifier(m_cols.UpdateTable) +
                         QStringLiteral(" SET ") + fb::quoteIdentifier(m_cols.FIPS) +
                         QStringLiteral(" = NULL WHERE ") + fb::quoteIdentifier(m_cols.Key) +
                         QStringLiteral(" = ?"),
                     {avField(source, m_cols.Key)});
}

// Writes the collected error lines to a new log file and leaves its path in LogFilePath for
// OpenReport. Raises when the file cannot be opened.
void AutoVerifyRun::writeLog()
{
    const QString folder = LogFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : LogFolder;
    QDir().mkpath(folder);
    LogFilePath = QDir(folder).filePath(autoverify_messages::SLogFileName);
    // Names and addresses of members: readable by the user only, from the moment it exists.
    QFile::remove(LogFilePath);
    QFile file(LogFilePath);
    // The permissions given here apply when open creates the file, which is why an existing one is
    // removed first; otherwise it would keep its old, possibly wider, permissions.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(LogFilePath, file.errorString()));
    file.write(ErrorLines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Moves the definition's next date forward for methods R and A; other methods have no schedule to
// keep.
void AutoVerifyRun::advanceSchedule()
{
    if (m_def.Method != QLatin1String("R") && m_def.Method != QLatin1String("A"))
        return;
    // The step is counted from the stored date, not from the day of the run, so a late run does
    // not shift the base. Only a missing date falls back to the current day, which the Today hook
    // can supply.
    TDateTime date = m_def.NextVerifyDate;
    if (date.value() == 0)
        date = (Today ? Today() : Date()).dateOnly();
    const TDateTime next =
        NextReminderDate(date, m_def.Frequency.isEmpty() ? QStringLiteral("M") : m_def.Frequency,
                         m_def.ReminderDay.isEmpty() ? QStringLiteral("First") : m_def.ReminderDay);
    // The verified rows are already committed, so a failure here does not undo them.
    fb::Transaction t(m_db);
    m_db.execute(t,
                 QStringLiteral("UPDATE AUTO_VERIFY SET NEXT_VERIFY_DATE = ? WHERE "
                                "AUTO_VERIFY_CODE = ?"),
                 {next.toDateTime(), m_def.Code});
    t.commit();
}

// Returns true only after a full pass. It returns false when the user declines, the corrector does
// not become active, or the user cancels after a failed commit; missing options or a missing query
// raise.
bool AutoVerifyRun::Run()
{
    namespace msg = autoverify_messages;
    // Results of an earlier run on the same object must not show up in this one's report.
    ErrorLines.clear();
    ErrorStringList.clear();
    LogFilePath.clear();
    m_doDivision = m_def.VerifyDistrict;
    m_doCong = m_def.CongOption;
    m_doLeg = m_def.StateLegOption;
    m_doCounty = m_def.FipsOption;
    m_doAddress = m_def.VerifyAddress;
    if (!m_doAddress && !m_doDivision)
        throw Exception(msg::SNothingToDo);
    QString sql;
    QueryFieldsSQL().GetSQLFromQueryFields(m_def.SelectQuery, m_def.QueryFile, sql);
    if (sql.trimmed().isEmpty())
        throw Exception(msg::SQueryRequired);
    int total = 0;
    {
        // Rows are counted by fetching them, as the query is free text. The block ends this
        // transaction before the question is asked, so it is not held open while the dialog waits.
        fb::Transaction t(m_db);
        fb::Statement s(m_db, t, sql);
        fb::ResultSet r = s.openCursor();
        while (r.fetchNext())
            ++total;
    }
    if (MessageDlg(msg::ConfirmCount(total), mtConfirmation, mbOKCancel) != mrOk)
        return false;

    m_cols = TargetColumns(m_def.TargetType, m_doCounty);
    setUpCorrector();
    // Set up before the first early return, so the corrector is switched off on each later way
    // out, exceptions included.
    const auto finish = qScopeGuard([this] { m_corrector.SetActive(false); });
    if (!m_corrector.Active())
        return false;

    // The cursor needs a transaction of its own: the batch commits below end the writing
    // transaction, and a cursor opened in it would be closed with it.
    fb::Transaction read(m_db);
    fb::Statement s(m_db, read, sql);
    fb::ResultSet r = s.openCursor();
    TClientDataSet source;
    // Fields are all text and named in upper case, so the names from TargetColumns match whatever
    // case the query used.
    for (int i = 0; i < s.columnCount(); ++i)
        source.FieldDefs().Add(s.column(i).alias.toUpper(), ftString, 256);
    source.CreateDataSet();
    const int memberColumn = r.indexOf(QStringLiteral("MEMBER_TABLE_ID"));

    fb::Transaction t(m_db);
    int done = 0;
    bool cancelled = false;
    while (!cancelled && r.fetchNext()) {
        Row row;
        // The dataset holds one record for the whole run: the first row appends it and later rows
        // overwrite it.
        if (done == 0)
            source.Append();
        else
            source.Edit();
        for (int i = 0; i < s.columnCount(); ++i) {
            const QString name = s.column(i).alias.toUpper();
            const QString value = r.isNull(i) ? QString() : r.asString(i).trimmed();
            row.Original[name] = value;
            TField *f = source.FieldByName(name);
            if (r.isNull(i))
                f->Clear();
            else
                f->SetAsString(value);
        }
        source.Post();
        row.Member = memberColumn >= 0 && !r.isNull(memberColumn) ? r.asInt(memberColumn) : 0;
        row.Key = avField(source, m_cols.Key);

        if (m_doAddress) {
            source.Edit();
            verifyRow(t, source, row);
            // The corrector may have posted the record itself; posting again outside edit state
            // would be an error.
            if (source.State() != dsBrowse)
                source.Post();
        }
        if (m_doDivision && row.Member > 0) {
            // PLUS_4 counts as missing only if it was empty when read and is still empty now. If
            // the corrector filled it in, the lookup goes ahead.
            const bool noPlus4 =
                row.Original[m_cols.Plus4].isEmpty() && avField(source, m_cols.Plus4).isEmpty();
            if (!m_corrector.GetUseGoogleAPI() && noPlus4) {
                deleteDistricts(t, source, row.Member);
            } else {
                try {
                    updateDivisions(t, source, row.Member);
                } catch (const framework::EInvalidAddress &) {
                    ErrorLines << nameAddressLine(source).trimmed();
                } catch (const fb::Error &) {
                    // This handler must stand before the general one, so that a database error
                    // ends the run and is not dropped with the lookup errors.
                    throw;
                } catch (const Exception &) {
                }
            }
        }
        ++done;
        // With an interval of 100 and 250 rows, commits fall after rows 100 and 200; the commit
        // after the loop takes the last 50.
        if (done % RefreshInterval == 0) {
            try {
                t.commit();
            } catch (const Exception &e) {
                // Only the current batch is lost; earlier ones are already committed. Yes goes on
                // with the next row, and the lost rows are not tried again.
                t.rollback();
                if (MessageDlg(msg::CommitFailed(RefreshInterval, e.Message()), mtError,
                               TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
                    cancelled = true;
            }
            if (AfterCommit)
                AfterCommit(done);
            if (ShowProgress)
                ShowProgress(msg::Progress(done, total), done);
            // Commit and rollback both end the transaction, so it must be started again before the
            // next row writes.
            t.start();
        }
    }
    // A cancelled run skips the log, the messages and the schedule, so the definition keeps its
    // date; batches committed before stay.
    if (cancelled)
        return false;
    t.commit();
    if (AfterCommit)
        AfterCommit(done);

    if (!ErrorStringList.isEmpty())
        MessageDlg(msg::SDivisionProblems + ErrorStringList.join(QStringLiteral(", ")), mtWarning,
                   mbOK);
    if (!ErrorLines.isEmpty()) {
        // The log is written before the question, so the file exists even if the user does not
        // open it.
        writeLog();
        if (MessageDlg(msg::ShowReport(int(ErrorLines.size())), mtWarning, mbYesNo) == mrYes &&
            OpenReport)
            OpenReport(LogFilePath);
    }
    advanceSchedule();
    if (ShowProgress)
        ShowProgress(msg::Progress(done, total), done);
    ShowMessage(msg::SComplete);
    return true;
}

} // namespace processes
