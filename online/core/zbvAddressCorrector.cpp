/*
 * Checks postal addresses and finds their districts through handler functions or a lookup table,
 * writes the results back and logs the changes. SetActive binds the source columns to fields that
 * may be null; VerifyDatasetAddress then loads InputAddress from them, has VerifyAddress replace
 * its parts with the reply, and writes the differences. In manual mode these go straight into the
 * dataset's fields; in batch mode they collect in m_writer until writeStatus sends one UPDATE.
 * Audit rows need PrepareAudit before the first write and FinishAudit after the last. District
 * replies of the handler are cached in m_cache under the record's key.
 */
#include "online/core/zbvAddressCorrector.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <QJsonObject>
#include <QRandomGenerator>

namespace {

namespace msg = addresscorrector_messages;
using framework::aoAddress;
using framework::aoName;
using framework::aoZipCode;
using framework::doCongDist;
using framework::doStateHouse;
using framework::doStateSenate;
using framework::voAddress;
using framework::voAudit;
using framework::voDistrict;

const QString SMainAlias = QStringLiteral("Tallyhall32Q");

/// Runs `work` in the connection's open transaction, else in a transaction of its own that is
/// committed when the work succeeds.
template <class Work> auto inTransaction(TSQLConnection &db, bool readOnly, Work work)
{
    // A transaction already open belongs to the caller: work joins it, readOnly has no effect
    // there, and the commit is left to the caller. In a transaction of its own, an exception from
    // work skips the commit.
    db.CheckConnected();
    if (fb::Transaction *t = db.CurrentTransaction())
        return work(db.Attachment(), *t);
    std::unique_ptr<fb::Transaction> t = db.StartImplicitTransaction(readOnly);
    auto result = work(db.Attachment(), *t);
    t->commit();
    return result;
}

fb::Value queryValue(TSQLConnection &db, const QString &sql, const std::vector<fb::Value> &p = {})
{
    return inTransaction(
        db, true, [&](fb::Attachment &a, fb::Transaction &t) { return a.queryValue(t, sql, p); });
}

std::int64_t execute(TSQLConnection &db, const QString &sql, const std::vector<fb::Value> &p)
{
    return inTransaction(
        db, false, [&](fb::Attachment &a, fb::Transaction &t) { return a.execute(t, sql, p); });
}

QString text(const TField *field)
{
    return field ? field->AsString() : QString();
}

/// The column's text when editing began, as the SQL datasets save it; the current text for
/// other datasets, which therefore never report a change.
QString savedText(TField *field)
{
    auto *sql = qobject_cast<TzbvCustomSQLDataset *>(field->DataSet());
    if (sql && sql->State() == dsEdit && sql->SaveOldFieldValues() &&
        field->Index() < sql->OldFieldValues().Count())
        return sql->OldFieldValues()[field->Index()];
    return field->AsString();
}

/// Columns whose comparison ignores case and whose new value is written in capitals.
bool isCaseFreeColumn(const QString &name)
{
    return name == QLatin1String("CITY") || name == QLatin1String("ADDRESS_1") ||
           name == QLatin1String("ADDRESS_2");
}

} // namespace

// m_cache is filled from the start and later replaced rather than emptied, which lets
// GetDistrictFromOrvekAPI read it without a null test.
TzbvAddressCorrector::TzbvAddressCorrector(QObject *AOwner)
    : QObject(AOwner), m_cache(std::make_unique<TGoogleDistrictInfo>())
{
}

TzbvAddressCorrector::~TzbvAddressCorrector()
{
    if (m_active) {
        try {
            SetActive(false);
        } catch (...) {
        }
    }
}

// Tries the named alias, then Database, then SMainAlias. An alias the session does not know falls
// through to the next choice without an error; the exception comes only when all of them fail.
TSQLConnection &TzbvAddressCorrector::connectionFor(const QString &alias) const
{
    if (!alias.isEmpty())
        if (TDatabase *db = Session.FindDatabase(alias))
            return *db;
    if (Database)
        return *Database;
    if (TDatabase *db = Session.FindDatabase(SMainAlias))
        return *db;
    throw Exception(QStringLiteral("No database for ") + alias);
}

// ---------------------------------------------------------------- activation

void TzbvAddressCorrector::SetActive(bool Value)
{
    // m_active is set last, so an exception on the way, such as setUpWriter's for a missing key,
    // leaves the object inactive. A second activation returns at once and does not bind the fields
    // again.
    if (Value) {
        if (m_active)
            return;
        if (m_processOptions.Contains(voAddress)) {
            m_addressVerificationOK = true;
            SetupAddressFields();
            if (AddressMode == amBatch)
                setUpWriter();
        }
        if (m_processOptions.Contains(voDistrict)) {
            if ((DistrictOptions.Contains(doCongDist) || DistrictOptions.Contains(doStateHouse) ||
                 DistrictOptions.Contains(doStateSenate)) &&
                !m_useOrvekAPI && !m_districtQuery)
                CreateLegDataset();
            if (!m_addressDataSetIsReady)
                SetupAddressFields();
        }
        m_active = true;
        return;
    }
    if (m_processOptions.Contains(voAddress) && m_active && AddressMode == amBatch)
        releaseWriter();
    if (m_processOptions.Contains(voDistrict) && m_districtQuery)
        m_districtQuery = false;
    m_addressDataSetIsReady = false;
    m_active = false;
}

// While active, the district query follows the options at once: dropping voDistrict discards it,
// adding voDistrict builds it unless the handler supplies the districts. While inactive it is
// discarded and left for SetActive to build.
void TzbvAddressCorrector::SetProcessOptions(TzbvVerifyOptions Value)
{
    m_processOptions = Value;
    if (!m_active || !Value.Contains(voDistrict))
        m_districtQuery = false;
    else if (!m_useOrvekAPI && !m_districtQuery)
        CreateLegDataset();
}

// Returns false and lowers the ready flag when there is no DataSet. With one it returns true even
// if columns are unnamed: an empty name binds to null, and later reads and writes skip null
// fields.
bool TzbvAddressCorrector::SetupAddressFields()
{
    if (!DataSet) {
        m_addressDataSetIsReady = false;
        return false;
    }
    const auto bind = [this](const QString &name) -> TField * {
        return name.isEmpty() ? nullptr : DataSet->FindField(name);
    };
    m_lastName = bind(SourceLastNameFieldName);
    m_firstName = bind(SourceFirstNameFieldName);
    m_mi = bind(SourceMIFieldName);
    m_organization = bind(SourceOrganizationFieldName);
    m_address1 = bind(SourceAddress1FieldName);
    m_address2 = bind(SourceAddress2FieldName);
    m_city = bind(SourceCityFieldName);
    m_state = bind(SourceStateFieldName);
    m_zip = bind(SourceZipFieldName);
    SourcePlus4Field = bind(SourcePlus4FieldName);
    m_status_ = bind(SourceStatusFieldName);
    m_date = bind(SourceDateFieldName);
    m_cr = bind(SourceCRFieldName);
    m_dp = bind(SourceDPFieldName);
    m_fips = bind(SourceFIPSFieldName);
    m_county = bind(SourceCountyFieldName);
    m_key = bind(SourceKeyFieldName);
    m_addressDataSetIsReady = true;
    return true;
}

// Gives each bound column an unmarked entry under its field name. writeBatch ignores columns
// without an entry, so this list decides what a batch UPDATE can touch; the key is left out, as it
// serves only in the WHERE clause.
void TzbvAddressCorrector::setUpWriter()
{
    m_writer.clear();
    m_writerEditing = false;
    if (!DataSet) {
        m_addressDataSetIsReady = false;
        return;
    }
    // An UPDATE must never run without its key condition.
    if (!m_key)
        throw Exception(msg::SNoBatchKey);
    for (TField *f : {m_lastName, m_firstName, m_mi, m_organization, m_address1, m_address2, m_city,
                      m_county, m_state, m_zip, SourcePlus4Field, m_status_, m_date, m_cr, m_dp})
        if (f)
            m_writer[f->FieldName()] = WriterColumn{};
    m_writerReady = true;
}

void TzbvAddressCorrector::releaseWriter()
{
    m_writer.clear();
    m_writerReady = false;
    m_writerEditing = false;
}

// ---------------------------------------------------------------- verification

bool TzbvAddressCorrector::ReturnIsSuccess(const QString &Code)
{
    return Code == QLatin1String("31") || Code == QLatin1String("32");
}

// Code 0 is also what VerifyAddress returns while verification is switched off, and what a status
// text that is not a number turns into.
QString TzbvAddressCorrector::GetReturnDescription(int Code)
{
    switch (Code) {
    case 0:
        return QStringLiteral("Bad Request / Invalid Address");
    case 10:
        return QStringLiteral("Invalid input address");
    case 11:
        return QStringLiteral("Invalid input 5-digit ZIP Code");
    case 12:
        return QStringLiteral("Invalid input state abbreviation code");
    case 13:
        return QStringLiteral("Invalid input city name");
    case 21:
        return QStringLiteral("No match found using input address");
    case 22:
        return QStringLiteral("Multiple responses were found and more specific information is "
                              "required to select a single or default response");
    case 31:
        return QStringLiteral("Address successfully verified");
    case 32:
        return QStringLiteral("Address successfully verified but a more specific address could "
                              "be found with more information");
    case 101:
        return QStringLiteral(
            "Cannot connect to Yvq Orvek: No endpoint defined. Please contact ZWQ support.");
    case 102:
        return QStringLiteral(
            "Cannot connect to Yvq Orvek: No URL defined. Please contact ZWQ support.");
    case 103:
        return QStringLiteral("Cannot connect to Yvq Orvek: Invalid data returned from Yvq Orvek");
    case 104:
        return QStringLiteral("Cannot connect to Yvq Orvek: No database object defined. Please "
                              "contact ZWQ support.");
    default:
        return QStringLiteral("Address verification unsuccessful");
    }
}

// Sends InputAddress to the handler and overwrites its parts with the reply. It raises when no
// handler is set or the reply lacks a status or an address object; both tests come before
// InputAddress is changed, so the input survives such a failure.
int TzbvAddressCorrector::VerifyAddress()
{
    if (!m_addressVerificationOK)
        return 0;
    const QJsonObject address{{QStringLiteral("line1"), InputAddress.Address1},
                              {QStringLiteral("line2"), InputAddress.Address2},
                              {QStringLiteral("city"), InputAddress.City},
                              {QStringLiteral("state"), InputAddress.State},
                              {QStringLiteral("zipCode"), InputAddress.ZipCode}};
    const QJsonObject request{{QStringLiteral("address"), address}};
    if (!VerifyAddressFromOrvekHandler)
        throw Exception(framework::memberstyle_messages::SFeatureNotEnabled);
    int status = 0;
    const QJsonObject reply = VerifyAddressFromOrvekHandler(request, status, Database);
    const QJsonValue verification = reply.value(QStringLiteral("verification"));
    const QJsonValue code = verification.toObject().value(QStringLiteral("Status"));
    const QJsonValue found = verification.toObject().value(QStringLiteral("Address"));
    const auto present = [](const QJsonValue &v) { return !v.isNull() && !v.isUndefined(); };
    if (!verification.isObject() || !present(code) || !found.isObject())
        throw Exception(msg::SCannotDetermine);
    // The status may arrive as "31" or as 31; both give 31. ReturnCode keeps it as text for
    // ReturnIsSuccess and the status column.
    const int result = code.isString() ? code.toString().toInt() : code.toInt();
    InputAddress.ReturnCode = QString::number(result);
    const QJsonObject a = found.toObject();
    // A part that is absent or null in the reply keeps the value it had, so a reply without
    // Address2 does not wipe the second line.
    const auto take = [&a, &present](const char *name, QString &target) {
        const QJsonValue v = a.value(QLatin1String(name));
        if (present(v))
            target = v.toString();
    };
    take("Address1", InputAddress.Address1);
    take("Address2", InputAddress.Address2);
    take("City", InputAddress.City);
    take("State", InputAddress.State);
    take("PostalCode", InputAddress.ZipCode);
    take("Zip4", InputAddress.Plus4);
    take("CountryCode", InputAddress.Country);
    return result;
}

// Takes one record through loading, verification, write-back, status and audit, in that order. The
// status is written for failed codes too. In manual mode the dataset can be left in edit state;
// posting it is the caller's step.
int TzbvAddressCorrector::VerifyDatasetAddress()
{
    if (!m_addressVerificationOK)
        return 0;
    if (!m_addressDataSetIsReady || !DataSet || !DataSet->Active())
        throw Exception(msg::SDatasetNotReady);
    TzbvAddress &in = InputAddress;
    in.FirstName = text(m_firstName);
    in.MI = text(m_mi);
    in.LastName = text(m_lastName);
    in.Organization = text(m_organization);
    in.Address1 = text(m_address1);
    in.Address2 = text(m_address2);
    in.City = text(m_city);
    in.State = text(m_state);
    in.ZipCode = text(m_zip);
    in.Plus4 = text(SourcePlus4Field);
    in.County = text(m_county);
    bool zipPlus4InOneField = false;
    // A ten-character ZIP with no separate plus-4 is taken as both in one column: "90210-1234" is
    // split into "90210" and "1234". The flag makes writeBackVerified join them again for the same
    // column.
    if (in.ZipCode.size() == 10 && in.Plus4.isEmpty()) {
        in.Plus4 = in.ZipCode.mid(6, 4);
        in.ZipCode = in.ZipCode.left(5);
        zipPlus4InOneField = true;
    }
    // A verified (possibly changed) address has districts of its own.
    m_cache = std::make_unique<TGoogleDistrictInfo>();
    const int result = VerifyAddress();
    m_auditMade = false;
    m_auditThisRecord = false;
    if (ReturnIsSuccess(in.ReturnCode)) {
        // The key and the audit flag must be ready before the first write, because writeManual and
        // writeBatch call AuditChange as they go.
        PrepareAudit();
        if (in.ReturnCode == QLatin1String("31")) {
            writeBackVerified(zipPlus4InOneField);
        } else if (AddressOptions.Contains(aoZipCode)) {
            // Code 32 leaves the address alone and only empties the plus-4 column; in batch mode
            // the empty value reaches the table as NULL.
            if (AddressMode == amManual) {
                if (SourcePlus4Field) {
                    if (DataSet->State() == dsBrowse)
                        DataSet->Edit();
                    writeManual(SourcePlus4Field, QString());
                }
            } else {
                writeBatch(SourcePlus4Field, QString());
            }
        }
    }
    writeStatus();
    FinishAudit();
    return result;
}

// A missing field never differs, which keeps it from being written. In CITY "Reno" equals "RENO",
// but blanks count; in other columns "12345 " equals "12345", while "ca" and "CA" differ.
bool TzbvAddressCorrector::differs(TField *field, const QString &value) const
{
    if (!field)
        return false;
    const QString current = field->AsString();
    if (isCaseFreeColumn(field->FieldName()))
        return current.compare(value, Qt::CaseInsensitive) != 0;
    return current.trimmed() != value.trimmed();
}

void TzbvAddressCorrector::writeManual(TField *field, const QString &value)
{
    if (!field || !differs(field, value))
        return;
    if (field->DataSet()->State() == dsBrowse)
        field->DataSet()->Edit();
    const QString newValue = isCaseFreeColumn(field->FieldName()) ? value.toUpper() : value;
    const QString written = field->FieldName();
    // The audit row is made before the field is set: for datasets without saved old values,
    // savedText reads the current text, which would by then be the new value. An audit failure
    // also leaves the field untouched.
    AuditChange(written, newValue, field);
    field->SetAsString(newValue);
}

// Stages the value in m_writer without touching the dataset; runBatchUpdate sends it later. The
// audit row, by contrast, is inserted at once. A value equal to the field's takes the mark off, so
// the column stays out of the UPDATE.
void TzbvAddressCorrector::writeBatch(TField *source, const QString &value)
{
    if (!source)
        return;
    const auto column = m_writer.find(source->FieldName());
    if (column == m_writer.end())
        return;
    if (!differs(source, value)) {
        column->second.Marked = false;
        return;
    }
    m_writerEditing = true;
    column->second.Value = isCaseFreeColumn(column->first) ? value.toUpper() : value;
    column->second.Marked = true;
    AuditChange(column->first, column->second.Value, source);
}

void TzbvAddressCorrector::writeColumn(TField *source, const QString &value)
{
    if (AddressMode == amManual)
        writeManual(source, value);
    else
        writeBatch(source, value);
}

void TzbvAddressCorrector::writeBackVerified(bool zipPlus4InOneField)
{
    const TzbvAddress &in = InputAddress;
    const QString joinedZip = in.ZipCode + QLatin1Char('-') + in.Plus4;
    if (AddressMode == amManual && DataSet->State() == dsBrowse)
        DataSet->Edit();
    if (AddressOptions.Contains(aoName))
        writeColumn(m_organization, in.Organization);
    // The date is settled before the address columns are written, since afterwards differs would
    // find them equal. A change in ZIP, address lines, city, state or county counts even if
    // AddressOptions keeps it from being written.
    if (AddressMode == amManual && m_date) {
        bool changed = zipPlus4InOneField
                           ? differs(m_zip, joinedZip)
                           : differs(m_zip, in.ZipCode) || differs(SourcePlus4Field, in.Plus4);
        changed = changed || differs(m_address1, in.Address1) || differs(m_address2, in.Address2) ||
                  differs(m_city, in.City) || differs(m_state, in.State) ||
                  differs(m_county, in.County);
        if (changed) {
            if (m_date->DataSet()->State() == dsBrowse)
                m_date->DataSet()->Edit();
            m_date->SetAsDateTime(Date());
        }
    }
    if (AddressOptions.Contains(aoAddress)) {
        writeColumn(m_address1, in.Address1);
        writeColumn(m_address2, in.Address2);
        writeColumn(m_city, in.City);
        writeColumn(m_state, in.State);
        writeColumn(m_county, in.County);
    }
    if (AddressOptions.Contains(aoZipCode)) {
        if (zipPlus4InOneField) {
            writeColumn(m_zip, joinedZip);
        } else {
            writeColumn(m_zip, in.ZipCode);
            writeColumn(SourcePlus4Field, in.Plus4);
        }
        writeColumn(m_cr, in.CarrierRoute);
        writeColumn(m_dp, in.DPCode);
    }
}

// In batch mode this is the last stage: the code is staged and the collected changes go out as one
// UPDATE, so it has to follow writeBackVerified.
void TzbvAddressCorrector::writeStatus()
{
    if (AddressMode == amManual) {
        writeManual(m_status_, InputAddress.ReturnCode);
        return;
    }
    if (m_status_) {
        const auto column = m_writer.find(m_status_->FieldName());
        if (column != m_writer.end()) {
            // The batch status is staged here rather than through writeBatch, so it makes no audit
            // row; in manual mode writeManual can make one.
            if (differs(m_status_, InputAddress.ReturnCode)) {
                m_writerEditing = true;
                column->second.Value = InputAddress.ReturnCode;
                column->second.Marked = true;
            } else {
                column->second.Marked = false;
            }
        }
    }
    if (m_writerEditing)
        runBatchUpdate();
    // Entries are reset but their names stay, so the next record starts with the same columns and
    // no marks carried over.
    for (auto &column : m_writer)
        column.second = WriterColumn{};
    m_writerEditing = false;
}

// Column names and values are gathered in one loop so that they stay in step, and the key value
// comes last for the WHERE clause. Marked CITY and STATE give two assignments and three values.
// Nothing marked means no statement.
void TzbvAddressCorrector::runBatchUpdate()
{
    QStringList sets;
    std::vector<fb::Value> values;
    for (const auto &[name, column] : m_writer) {
        if (!column.Marked || name == m_key->FieldName())
            continue;
        sets << fb::quoteIdentifier(name) + QStringLiteral(" = ?");
        // "NULL" in any case, except in a last name, and an empty value write NULL.
        const bool writeNull =
            column.Value.isEmpty() ||
            (column.Value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 &&
             !name.contains(QLatin1String("LAST_NAME")));
        values.push_back(writeNull ? fb::Value() : fb::Value(column.Value));
    }
    if (sets.isEmpty())
        return;
    values.push_back(m_key->AsString());
    // Quoted names are case-sensitive in Firebird, and names created without quotes are stored in
    // capitals, hence toUpper on the table name.
    execute(connectionFor(UpdateDatabaseName),
            QStringLiteral("UPDATE ") + fb::quoteIdentifier(UpdateTableName.toUpper()) +
                QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE ") + fb::quoteIdentifier(m_key->FieldName()) +
                QStringLiteral(" = ?"),
            values);
}

// Tells whether the current edit touched organization, address lines, city, state or ZIP; names
// and county do not count. A dataset in insert state answers false, as only dsEdit has an earlier
// text to compare with.
bool TzbvAddressCorrector::DatasetAddressIsChanged() const
{
    if (!m_addressDataSetIsReady || !DataSet || !DataSet->Active())
        return false;
    if (DataSet->State() != dsEdit)
        return false;
    for (TField *f :
         {m_organization, m_address1, m_address2, m_city, m_state, m_zip, SourcePlus4Field}) {
        if (!f)
            continue;
        if (f->AsString() != savedText(f))
            return true;
    }
    return false;
}

QString TzbvAddressCorrector::recordKeyText() const
{
    return text(m_key);
}

// ---------------------------------------------------------------- audit

bool TzbvAddressCorrector::auditWanted() const
{
    // The key column must be MEMBER_TABLE_ID because the audit rows name the table MEMBER and
    // FinishAudit stores the key as a member's.
    return m_processOptions.Contains(voAudit) &&
           SourceKeyFieldName.toUpper() == QLatin1String("MEMBER_TABLE_ID");
}

QString TzbvAddressCorrector::GetThisGenericSQLReturnValue(const QString &Statement,
                                                           const QString &Alias)
{
    // A null result and an empty text come back alike. Trailing blanks are cut, since CHAR columns
    // are padded to their full width.
    const fb::Value v = queryValue(connectionFor(Alias), Statement);
    return v.isNull() ? QString() : fb::trimTrailingBlanks(v.toString());
}

bool TzbvAddressCorrector::RecordExists(const QString &Statement, const QString &Alias)
{
    return inTransaction(connectionFor(Alias), true, [&](fb::Attachment &a, fb::Transaction &t) {
        return !a.queryColumn(t, Statement).empty();
    });
}

qint64 TzbvAddressCorrector::GetCurrentGeneratorValue(const QString &Generator,
                                                      const QString &Alias)
{
    // A step of 0 reads the generator without moving it. Another connection may draw the next
    // value right after, so the result is a snapshot, not a key to insert with.
    return queryValue(connectionFor(Alias), QStringLiteral("Select (GEN_ID(") +
                                                fb::quoteIdentifier(Generator) +
                                                QStringLiteral(",0)) from RDB$DATABASE"))
        .toInt64();
}

qint64 TzbvAddressCorrector::GetNextGeneratedValue(const QString &Generator, const QString &Alias,
                                                   qint64 Offset)
{
    // One GEN_ID draws the key: the value is this caller's alone, whatever other workstations
    // draw meanwhile, and the generator is never set back.
    return inTransaction(connectionFor(Alias), false, [&](fb::Attachment &a, fb::Transaction &t) {
        return a
            .queryValue(t, QStringLiteral("Select GEN_ID(") + fb::quoteIdentifier(Generator) +
                               QStringLiteral(", ") + QString::number(Offset) +
                               QStringLiteral(") from RDB$DATABASE"))
            .toInt64();
    });
}

int TzbvAddressCorrector::makeTransactionKey()
{
    // Both tables are searched because audit rows are inserted before their MEMBER_TRANSACTION
    // row, so a key can be in use in auto_audit alone.
    const auto isFree = [this](qint64 key) {
        const QString k = QString::number(key);
        return !RecordExists(QStringLiteral(
                                 "select * from member_transaction where transaction_table_id = ") +
                                 k,
                             DistrictDatabaseName) &&
               !RecordExists(
                   QStringLiteral("select * from auto_audit where transaction_table_id = ") + k,
                   DistrictDatabaseName);
    };
    if (TransTableIDGenMethod == ttgenRandom) {
        for (;;) {
            // bounded() gives 0 to 2147483645, so keys run from 1 to 2147483646 and fit the int
            // result.
            const qint64 key = 1 + QRandomGenerator::global()->bounded(2147483646);
            if (isFree(key))
                return int(key);
        }
    }
    // Each try draws a new key in the generator's own direction; a key taken by a row written
    // without the generator is skipped.
    for (;;) {
        const qint64 key = GetNextGeneratedValue(m_transGeneratorName, DistrictDatabaseName,
                                                 m_transTableGenIncrement);
        if (isFree(key))
            return int(key);
    }
}

// Readies the audit for one record: settles how keys are made, ensures an unused key and raises
// m_auditThisRecord, without which AuditChange does nothing. When no audit is wanted, the flags
// stay down and the record is written without one.
void TzbvAddressCorrector::PrepareAudit()
{
    m_auditMade = false;
    m_auditThisRecord = false;
    if (!auditWanted())
        return;
    if (!m_auditSetUp) {
        if (TransTableIDGenMethod == ttgenUnknown || m_transGeneratorName.isEmpty()) {
            const auto count = [this](const char *name) {
                return GetThisGenericSQLReturnValue(
                    QStringLiteral("Select  COUNT(*) FROM RDB$GENERATORS WHERE "
                                   "upper(RDB$GENERATOR_NAME) = '%1'")
                        .arg(QLatin1String(name)),
                    SMainAlias);
            };
            if (TransTableIDGenMethod == ttgenRandom) {
            } else if (count("TRANSACTION_TABLE_ID") != QLatin1String("0")) {
                m_transGeneratorName = QStringLiteral("TRANSACTION_TABLE_ID");
                m_transTableGenIncrement = 1;
                TransTableIDGenMethod = ttgenGenerator;
            } else if (count("TRANSACTION_TABLE_ID_GEN") != QLatin1String("0")) {
                m_transGeneratorName = QStringLiteral("TRANSACTION_TABLE_ID_GEN");
                m_transTableGenIncrement = -1;
                TransTableIDGenMethod = ttgenGenerator;
            } else {
                TransTableIDGenMethod = ttgenRandom;
            }
        }
        m_auditUserCodeExists =
            GetThisGenericSQLReturnValue(
                QStringLiteral("Select COUNT(*) FROM RDB$RELATION_FIELDS  WHERE "
                               "(upper(RDB$RELATION_NAME) = 'AUTO_AUDIT') and  "
                               "(upper(RDB$FIELD_NAME) = 'USER_CODE')"),
                SMainAlias) != QLatin1String("0");
        // Set only after the lookups above succeeded, so a failed setup is tried again with the
        // next record.
        m_auditSetUp = true;
    }
    // A key is drawn only when the present one has been used. A record verified without changes
    // leaves its key unused, and the next record takes it.
    if (m_newTTID == m_lastTTIDUsed) {
        try {
            m_newTTID = makeTransactionKey();
        } catch (const Exception &) {
            throw Exception(msg::SNoTransactionId);
        }
    }
    m_auditThisRecord = true;
}

// Inserts one AUTO_AUDIT row for one changed column. Rows of the same record share m_newTTID,
// which ties them to the MEMBER_TRANSACTION row FinishAudit writes.
void TzbvAddressCorrector::AuditChange(const QString &WrittenField, const QString &NewValue,
                                       TField *Source)
{
    if (!m_processOptions.Contains(voAudit) || !m_auditThisRecord)
        return;
    const QString oldValue = Source ? savedText(Source) : QString();
    const QString field = WrittenField.toUpper();
    const QString table = QStringLiteral("MEMBER");
    QString insert = QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, FIELD_NAME, "
                                    "TABLE_NAME, NEW_VALUE, OLD_VALUE");
    // The values follow the order of the column list, with USER_CODE last so that it can be left
    // off where the table has no such column. Both texts are cut to 255 characters.
    std::vector<fb::Value> insertValues{m_newTTID, field, table, NewValue.left(255),
                                        oldValue.left(255)};
    if (m_auditUserCodeExists) {
        insert += QStringLiteral(", USER_CODE) VALUES (?, ?, ?, ?, ?, ?)");
        insertValues.push_back(msg::SAuditUser);
    } else {
        insert += QStringLiteral(") VALUES (?, ?, ?, ?, ?)");
    }
    // Audit rows are only ever inserted: a row already under this key belongs to another change
    // and is kept, and the failure is reported.
    try {
        execute(connectionFor(UpdateDatabaseName), insert, insertValues);
    } catch (const Exception &e) {
        throw Exception(msg::SNoAuditRecord + u'\r' + insert + u'\r' + e.Message());
    }
    m_auditMade = true;
}

// Closes the record's audit with one MEMBER_TRANSACTION row, but only if AuditChange inserted
// something, so a record without audited changes gets none.
void TzbvAddressCorrector::FinishAudit()
{
    if (!m_processOptions.Contains(voAudit) || !m_auditMade)
        return;
    // Noted before the insert, so that even a failed insert makes PrepareAudit draw a new key for
    // the next record, and rows already stored under this one are not mixed with others.
    m_lastTTIDUsed = m_newTTID;
    try {
        execute(connectionFor(DistrictDatabaseName),
                QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                               "MEMBER_TABLE_ID, ACTIVITY_CODE, TRANSACTION_BATCH_TABLE_ID, "
                               "TRANSACTION_DATE, USER_CODE) VALUES (?, ?, ?, -1, ?, ?)"),
                {m_lastTTIDUsed, recordKeyText().toInt(), AuditActivityCode, Now().toDateTime(),
                 msg::SAuditUser});
    } catch (const Exception &e) {
        throw Exception(msg::SNoAuditTransaction + e.Message());
    }
    m_auditMade = false;
}

// ---------------------------------------------------------------- districts

void TzbvAddressCorrector::CreateLegDataset()
{
    if (m_useOrvekAPI)
        return;
    // Only the statement text is built; nothing is read here, and m_districtQuery marks it as
    // usable. Its parameters are office, ZIP and the plus-4 twice: 1234 falls in a row with
    // PLUS4_LOW 1200 and PLUS4_HIGH 1299.
    m_districtSql =
        QStringLiteral("SELECT District FROM ") +
        fb::quoteIdentifier(DistrictTableName.isEmpty() ? QStringLiteral("DISTRICT_LOOKUP")
                                                        : DistrictTableName.toUpper()) +
        QStringLiteral(" Where (OFFICE=?) AND (ZIP=?) and "
                       " (PLUS4_LOW<=?) AND (PLUS4_HIGH>=?) ");
    m_districtQuery = true;
}

QString TzbvAddressCorrector::GetDistrictFromZip(const QString &Office, QString Zip, QString Plus4)
{
    // A ZIP longer than five characters carries its own plus-4, which replaces the one passed in:
    // "90210-1234" gives "90210" and "1234".
    if (Zip.size() > 5) {
        Plus4 = Zip.mid(6, 4);
        Zip = Zip.left(5);
    }
    if (!m_districtQuery)
        return QString();
    const fb::Value v =
        queryValue(connectionFor(DistrictDatabaseName), m_districtSql, {Office, Zip, Plus4, Plus4});
    return v.isNull() ? QString() : fb::trimTrailingBlanks(v.toString());
}

QString TzbvAddressCorrector::GetDistrictFromDatasetZip(const QString &Office)
{
    // Both fields have to be bound even when the handler supplies the districts. The false passed
    // below makes it use the dataset's text instead of InputAddress.
    if (!m_addressDataSetIsReady || !m_zip || !SourcePlus4Field)
        return QString();
    if (m_useOrvekAPI)
        return GetDistrictFromOrvekAPI(Office, false);
    return GetDistrictFromZip(Office, m_zip->AsString(), SourcePlus4Field->AsString());
}

QString TzbvAddressCorrector::GetDistrictFromInternalZip(const QString &Office)
{
    if (m_useOrvekAPI)
        return GetDistrictFromOrvekAPI(Office, true);
    if (InputAddress.ZipCode.isEmpty() || InputAddress.Plus4.isEmpty())
        return QString();
    return GetDistrictFromZip(Office, InputAddress.ZipCode, InputAddress.Plus4);
}

// Counties come from the handler alone; with the lookup table the answer is empty. "Los_Angeles"
// is returned as "LOS ANGELES".
QString TzbvAddressCorrector::GetCounty()
{
    if (!m_useOrvekAPI)
        return QString();
    return GetDistrictFromOrvekAPI(QStringLiteral("COUNTY"), m_addressVerificationOK)
        .replace(QLatin1Char('_'), QLatin1Char(' '))
        .toUpper();
}

// Answers one office from the cached reply, asking the handler first when the cache is of another
// record. A status other than 0 is kept in m_status even when the call fails.
QString TzbvAddressCorrector::GetDistrictFromOrvekAPI(const QString &Office,
                                                      bool UseVerifiedAddress)
{
    const QString key = recordKeyText();
    QString address;
    QString zip;
    const auto withPlus4 = [](const QString &z, const QString &p) {
        // The plus-4 is added only to a five-character ZIP, so "90210" and "1234" give
        // "90210-1234", and a ZIP that already holds both is not extended twice.
        return z.size() == 5 && p.size() == 4 ? z + QLatin1Char('-') + p : z;
    };
    if (UseVerifiedAddress) {
        const TzbvAddress &in = InputAddress;
        address = in.Address1 + QLatin1Char(' ') + in.Address2 + QLatin1Char(',') + in.City +
                  QStringLiteral(", ") + in.State;
        zip = withPlus4(in.ZipCode, in.Plus4);
    } else {
        address = text(m_address1) + QLatin1Char(' ') + text(m_address2) + QLatin1Char(',') +
                  text(m_city) + QStringLiteral(", ") + text(m_state);
        zip = SourcePlus4Field ? withPlus4(text(m_zip), SourcePlus4Field->AsString()) : text(m_zip);
    }
    address += QStringLiteral(", ") + zip;

    // The cache answers every office of one record until the next verification.
    const bool cached = !key.isEmpty() && key == m_cache->KeyFieldID;
    if (!cached) {
        if (zip.isEmpty())
            throw Exception(msg::SMissingZip);
        // Never answer with an earlier record's districts, whatever happens below.
        m_cache = std::make_unique<TGoogleDistrictInfo>();
        if (!GetDistrictFromOrvekHandler)
            throw Exception(framework::memberstyle_messages::SFeatureNotEnabled);
        int status = 0;
        try {
            std::unique_ptr<TGoogleDistrictInfo> info =
                GetDistrictFromOrvekHandler(address, status, Database);
            if (status != 0)
                m_status = status;
            if (info)
                m_cache = std::move(info);
        } catch (const Exception &e) {
            if (status != 0)
                m_status = status;
            // Only this message is raised as EInvalidAddress; other failures of this exception
            // type answer empty. Leaving here skips the key stamp below, so the next call for the
            // record asks the handler again.
            if (e.Message() == QLatin1String("Bad Request"))
                throw EInvalidAddress(msg::SInvalidAddress + address);
            return QString();
        } catch (...) {
            if (status != 0)
                m_status = status;
            throw Exception(msg::SUnableToConnect);
        }
    }
    // A null reply also gets this far: the fresh entry is stamped with the key and answers for the
    // record without another call.
    m_cache->KeyFieldID = key;
    const TGoogleDistrictInfo &info = *m_cache;
    if (Office == QLatin1String("C"))
        return info.CongDist;
    if (Office == QLatin1String("H"))
        return info.House;
    if (Office == QLatin1String("S"))
        return info.Senate;
    if (Office == QLatin1String("COUNTY"))
        return QString(info.County).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (Office == QLatin1String("CITY"))
        return info.Place;
    if (Office == QLatin1String("MUNICIPALITY"))
        return info.Municipality;
    if (Office == QLatin1String("COUNTY_COUNCIL"))
        return info.CountyCouncil;
    if (Office == QLatin1String("CITY_COUNCIL"))
        return info.CityCouncil;
    if (Office == QLatin1String("SCHOOL_DISTRICT"))
        return info.School;
    return QString();
}
