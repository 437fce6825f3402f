#pragma once

// The address corrector: verifies the postal address of a dataset's current record with the
// address service, writes the corrected address back (into the record, or straight to the table
// in batch mode), records the result code, audits member changes, and answers the record's
// political districts from the district table or the service.

#include "framework/core/MemberStyleServices.h"
#include "online/core/GoogleDistrictInfo.h"
#include "platform/core/Exception.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>

class TDataSet;
class TField;
class TSQLConnection;

using TzbvVerifyOption = framework::TVerifyOption;
using TzbvVerifyOptions = framework::TVerifyOptions;
using TzbvAddressOption = framework::TAddressOption;
using TzbvAddressOptions = framework::TAddressOptions;
using TzbvDistrictOption = framework::TDistrictOption;
using TzbvDistrictOptions = framework::TDistrictOptions;
using framework::EInvalidAddress;

enum TzbvAddressMode { amManual, amBatch };
enum TTransTableIDGenMethod { ttgenUnknown, ttgenRandom, ttgenGenerator };

namespace addresscorrector_messages {
inline const QString SDatasetNotReady = QStringLiteral("Address dataset is not ready.");
inline const QString SCannotDetermine =
    QStringLiteral("Cannot determine address from Yvq Orvek. Please contact ZWQ support.");
inline const QString SMissingZip = QStringLiteral("Missing zip code");
inline const QString SInvalidAddress = QStringLiteral("Invalid Address: ");
inline const QString SUnableToConnect =
    QStringLiteral("Unable to connect to Yvq Orvek. Please contact ZWQ Support.");
inline const QString SNoBatchKey =
    QStringLiteral("Address dataset has no key column for batch updates.");
inline const QString SNoTransactionId = QStringLiteral("unable to generate transaction table id");
inline const QString SNoAuditRecord = QStringLiteral("unable to make audit record: ");
inline const QString SNoAuditTransaction = QStringLiteral("unable to make audit transaction: ");
inline const QString SAuditUser = QStringLiteral("Address Verification");
} // namespace addresscorrector_messages

/// The working address of one verification.
struct TzbvAddress
{
    QString LastName, MI, FirstName, Organization, Address1, Address2, City, State, Country, County,
        ZipCode, Plus4, DPCode, CarrierRoute, BarCode, COA, LOT, AddressReturnCode, Address,
        Standardized, CongDist, StateLegDistrict;
    int UpdateType = 0;
    QString ReturnCode;
};

/// Verifies and corrects the address of `DataSet`'s current record. Configure the source column
/// names and options, set Database, set Active, then call VerifyDatasetAddress per record. The
/// address and district service is reached through VerifyAddressFromOrvekHandler and
/// GetDistrictFromOrvekHandler. Main thread only; one dataset at a time.
class TzbvAddressCorrector : public QObject
{
public:
    explicit TzbvAddressCorrector(QObject *AOwner = nullptr);
    ~TzbvAddressCorrector() override;

    // ---- Published properties ----
    /// The main connection: service look-ups read ENDPOINT on it; statements whose alias names
    /// no registered connection run on it.
    TSQLConnection *Database = nullptr;
    /// Holds the record to verify (in place of a data source).
    TDataSet *DataSet = nullptr;
    QString SourceLastNameFieldName, SourceFirstNameFieldName, SourceMIFieldName,
        SourceOrganizationFieldName, SourceAddress1FieldName, SourceAddress2FieldName,
        SourceCityFieldName, SourceStateFieldName, SourceZipFieldName, SourcePlus4FieldName,
        SourceStatusFieldName, SourceDateFieldName, SourceCRFieldName, SourceDPFieldName,
        SourceFIPSFieldName, SourceCountyFieldName, SourceKeyFieldName;
    QString DLLDirectory;
    QString DistrictDatabaseName, DistrictTableName;
    QString UpdateDatabaseName, UpdateTableName, UpdateKeyFieldNames;
    TzbvAddressOptions AddressOptions{framework::aoName, framework::aoAddress,
                                      framework::aoZipCode};
    TzbvAddressMode AddressMode = amManual;
    TzbvDistrictOptions DistrictOptions{framework::doCongDist, framework::doStateHouse,
                                        framework::doStateSenate};
    QString AuditActivityCode;
    bool DeleteDivisionIfNoMatch = true;
    TTransTableIDGenMethod TransTableIDGenMethod = ttgenUnknown;
    bool UseCountyLookupFromZip = false;
    /// Kept for the callers; the service authenticates with the endpoint's token.
    QString GoogleAPIKey;

    TzbvVerifyOptions ProcessOptions() const { return m_processOptions; }
    /// Drops or creates the district query as the new options ask.
    void SetProcessOptions(TzbvVerifyOptions Value);
    bool UseOrvekAPI() const { return m_useOrvekAPI; }
    void SetUseOrvekAPI(bool Value) { m_useOrvekAPI = Value; }
    bool UseGoogleAPI() const { return m_useOrvekAPI; }
    void SetUseGoogleAPI(bool Value) { m_useOrvekAPI = Value; }
    /// The failure code (101 to 104) of the last district service call that failed.
    int Status() const { return m_status; }

    bool Active() const { return m_active; }
    /// Activation binds the columns, prepares the batch writer and the district query; an
    /// exception leaves the component inactive.
    void SetActive(bool Value);

    TzbvAddress InputAddress;
    TField *SourcePlus4Field = nullptr;

    // ---- Verification ----
    /// Verifies the current record and writes back; returns the service's status (0 when
    /// verification was never enabled). Raises SDatasetNotReady, the service's failures (the
    /// record untouched), and audit or update failures.
    int VerifyDatasetAddress();
    int VerifyAddress();
    static bool ReturnIsSuccess(const QString &Code);
    static QString GetReturnDescription(int Code);
    bool DatasetAddressIsChanged() const;
    bool SetupAddressFields();

    // ---- Districts ----
    QString GetDistrictFromDatasetZip(const QString &Office);
    QString GetDistrictFromInternalZip(const QString &Office);
    QString GetCounty();
    QString GetDistrictFromZip(const QString &Office, QString Zip, QString Plus4);
    QString GetDistrictFromOrvekAPI(const QString &Office, bool UseVerifiedAddress);
    void CreateLegDataset();
    bool HasDistrictQuery() const { return m_districtQuery; }

    // ---- Audit helpers ----
    QString GetThisGenericSQLReturnValue(const QString &Statement, const QString &Alias);
    bool RecordExists(const QString &Statement, const QString &Alias);
    qint64 GetCurrentGeneratorValue(const QString &Generator, const QString &Alias);
    /// Draws the generator's next value with GEN_ID(Generator, Offset); never sets it.
    qint64 GetNextGeneratedValue(const QString &Generator, const QString &Alias, qint64 Offset);
    int LastTTIDUsed() const { return m_lastTTIDUsed; }

protected:
    void PrepareAudit();
    void AuditChange(const QString &WrittenField, const QString &NewValue, TField *Source);
    void FinishAudit();

private:
    struct WriterColumn
    {
        QString Value;
        bool Marked = false;
    };

    TSQLConnection &connectionFor(const QString &alias) const;
    void releaseWriter();
    void setUpWriter();
    bool differs(TField *field, const QString &value) const;
    void writeManual(TField *field, const QString &value);
    void writeBatch(TField *source, const QString &value);
    void writeColumn(TField *source, const QString &value);
    void writeBackVerified(bool zipPlus4InOneField);
    void writeStatus();
    void runBatchUpdate();
    QString recordKeyText() const;
    bool auditWanted() const;
    int makeTransactionKey();

    bool m_active = false;
    bool m_addressDataSetIsReady = false;
    bool m_addressVerificationOK = false;
    TzbvVerifyOptions m_processOptions{framework::voAddress};
    bool m_useOrvekAPI = false;
    int m_status = 0;

    TField *m_lastName = nullptr, *m_firstName = nullptr, *m_mi = nullptr,
           *m_organization = nullptr, *m_address1 = nullptr, *m_address2 = nullptr,
           *m_city = nullptr, *m_state = nullptr, *m_zip = nullptr, *m_status_ = nullptr,
           *m_date = nullptr, *m_cr = nullptr, *m_dp = nullptr, *m_fips = nullptr,
           *m_county = nullptr, *m_key = nullptr;

    bool m_writerReady = false;
    bool m_writerEditing = false;
    std::map<QString, WriterColumn> m_writer;

    bool m_districtQuery = false;
    QString m_districtSql;
    std::unique_ptr<TGoogleDistrictInfo> m_cache;

    // Audit state.
    bool m_auditSetUp = false;
    bool m_auditMade = false;
    bool m_auditThisRecord = false;
    QString m_transGeneratorName;
    qint16 m_transTableGenIncrement = 1;
    int m_newTTID = 0;
    int m_lastTTIDUsed = 0;
    bool m_auditUserCodeExists = false;
};
