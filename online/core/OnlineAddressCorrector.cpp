/*
 * Fits TzbvAddressCorrector to the interface the forms use. A dataset handed to the change check
 * or the verification is bound first: its columns are looked up among known names, and the names
 * found are copied into the corrector, which then does the work. The binding lasts between calls,
 * and GetDistrictFromDatasetZip and the field name getters build on it without binding anything
 * themselves.
 */
#include "online/core/OnlineAddressCorrector.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/CustomForm.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <initializer_list>

namespace online {

namespace {

// The order of the names is their priority, and a dataset with none of them gives an empty string.
// The result is the field's own name, not the candidate that matched it.
QString firstFound(const TDataSet &dataSet, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (TField *f = dataSet.FindField(QLatin1String(name)))
            return f->FieldName();
    return QString();
}

} // namespace

// Each column is resolved by itself, so one record may mix families: with CITY and MAILING_ZIP but
// no ZIP or POSTAL_CODE, City becomes CITY and Zip becomes MAILING_ZIP.
TAddressSourceFields DetectSourceFields(const TDataSet &DataSet)
{
    TAddressSourceFields f;
    f.LastName = firstFound(DataSet, {"LAST_NAME", "LAST_NAME_MIXED", "CONTACT_PERSON"});
    f.FirstName = firstFound(DataSet, {"FIRST_NAME", "FIRST_NAME_MIXED"});
    f.MI = firstFound(DataSet, {"MI", "MI_MIXED"});
    f.Organization = firstFound(DataSet, {"ORGANIZATION"});
    f.Address1 =
        firstFound(DataSet, {"ADDRESS_1", "ADDRESS_1_MIXED", "ADDR1", "MAILING_ADDRESS_1"});
    f.Address2 =
        firstFound(DataSet, {"ADDRESS_2", "ADDRESS_2_MIXED", "ADDR2", "MAILING_ADDRESS_2"});
    f.City = firstFound(DataSet, {"CITY", "CITY_MIXED", "MAILING_CITY"});
    f.State = firstFound(DataSet, {"STATE", "STATE_PROVINCE", "MAILING_STATE"});
    f.Zip = firstFound(DataSet, {"ZIP", "POSTAL_CODE", "MAILING_ZIP"});
    f.Plus4 = firstFound(DataSet, {"PLUS_4", "MAILING_PLUS_4"});
    f.Status = firstFound(DataSet, {"ADDRESS_STATUS_CODE", "MAILING_ADDRESS_STATUS_CODE"});
    f.Date = firstFound(DataSet, {"ADDRESS_CHANGE_DATE"});
    f.CR = firstFound(DataSet, {"CARRIER_ROUTE", "MAILING_CARRIER_ROUTE"});
    f.DP = firstFound(DataSet, {"DELIVERY_POINT", "MAILING_DELIVERY_POINT"});
    f.FIPS = firstFound(DataSet, {"FIPS", "MAILING_FIPS"});
    f.County = firstFound(DataSet, {"COUNTY"});
    // A row with both MEMBER_TABLE_ID and IMPORTRECNO is keyed by the member, because that name
    // stands first.
    f.Key = firstFound(DataSet,
                       {"MEMBER_TABLE_ID", "DIRECTORY_TABLE_ID", "EMPLOYER_CODE", "IMPORTRECNO"});
    return f;
}

TOnlineAddressCorrector::TOnlineAddressCorrector()
{
    m_corrector.SetProcessOptions({framework::voAddress, framework::voDistrict});
    SetDatabaseName(framework::MainDatabaseName);
}

// District lookups and updates share one database. SetActive looks a database up by this name only
// while none is set, so the name belongs before the first activation.
void TOnlineAddressCorrector::SetDatabaseName(const QString &Name)
{
    m_corrector.DistrictDatabaseName = Name;
    m_corrector.UpdateDatabaseName = Name;
}

// The database is put in place before the corrector is switched on. One that is already set is
// kept, also across switching off and on again.
void TOnlineAddressCorrector::SetActive(bool Value)
{
    if (Value && !m_corrector.Database)
        m_corrector.Database = Session.FindDatabase(m_corrector.DistrictDatabaseName);
    m_corrector.SetActive(Value);
}

// Value is a copy, so taking voAudit out leaves the caller's own set as it was.
void TOnlineAddressCorrector::SetProcessOptions(framework::TVerifyOptions Value)
{
    Value.Exclude(framework::voAudit);
    m_corrector.SetProcessOptions(Value);
}

// The ZIP name stands for "columns were found": the same dataset is skipped once it has one, and
// searched again at each call until then. A null dataset keeps the previous binding.
void TOnlineAddressCorrector::bind(TDataSet *DataSet)
{
    // A dataset handed over before it had its columns is looked at again.
    if (!DataSet || (DataSet == m_boundDataSet && !m_corrector.SourceZipFieldName.isEmpty()))
        return;
    m_boundDataSet = DataSet;
    // The SQL datasets keep each column's text from the start of an edit only when asked;
    // DatasetAddressIsChanged compares with it.
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(DataSet))
        sql->SetSaveOldFieldValues(true);
    const TAddressSourceFields f = DetectSourceFields(*DataSet);
    TzbvAddressCorrector &c = m_corrector;
    // Each name is assigned even when empty, so no column of the previous dataset stays behind.
    c.DataSet = DataSet;
    c.SourceLastNameFieldName = f.LastName;
    c.SourceFirstNameFieldName = f.FirstName;
    c.SourceMIFieldName = f.MI;
    c.SourceOrganizationFieldName = f.Organization;
    c.SourceAddress1FieldName = f.Address1;
    c.SourceAddress2FieldName = f.Address2;
    c.SourceCityFieldName = f.City;
    c.SourceStateFieldName = f.State;
    c.SourceZipFieldName = f.Zip;
    c.SourcePlus4FieldName = f.Plus4;
    c.SourceStatusFieldName = f.Status;
    c.SourceDateFieldName = f.Date;
    c.SourceCRFieldName = f.CR;
    c.SourceDPFieldName = f.DP;
    c.SourceFIPSFieldName = f.FIPS;
    c.SourceCountyFieldName = f.County;
    c.SourceKeyFieldName = f.Key;
    // New names alone do not move a corrector that is already active; its fields have to be set up
    // from them again.
    if (c.Active())
        c.SetupAddressFields();
}

bool TOnlineAddressCorrector::DatasetAddressIsChanged(TDataSet *DataSet)
{
    bind(DataSet);
    return m_corrector.DatasetAddressIsChanged();
}

framework::TAddressVerifyResult TOnlineAddressCorrector::VerifyDatasetAddress(TDataSet *DataSet)
{
    bind(DataSet);
    const int code = m_corrector.VerifyDatasetAddress();
    return {code, TzbvAddressCorrector::GetReturnDescription(code)};
}

// With a bound dataset that has a plus-4 field, the district comes from the record and Zip is
// ignored. Otherwise Zip is looked up with an empty plus-4.
QString TOnlineAddressCorrector::GetDistrictFromDatasetZip(const QString &OfficeCode,
                                                           const QString &Zip)
{
    if (m_corrector.DataSet && m_corrector.SourcePlus4Field)
        return m_corrector.GetDistrictFromDatasetZip(OfficeCode);
    return m_corrector.GetDistrictFromZip(OfficeCode, Zip, QString());
}

// Before a dataset is bound, or when it lacks the column, the interface's default name is
// returned, so a name from here does not prove that the column exists. The four getters below work
// the same way.
QString TOnlineAddressCorrector::SourceStateFieldName() const
{
    return m_corrector.SourceStateFieldName.isEmpty() ? IAddressCorrector::SourceStateFieldName()
                                                      : m_corrector.SourceStateFieldName;
}

QString TOnlineAddressCorrector::SourceZipFieldName() const
{
    return m_corrector.SourceZipFieldName.isEmpty() ? IAddressCorrector::SourceZipFieldName()
                                                    : m_corrector.SourceZipFieldName;
}

QString TOnlineAddressCorrector::SourcePlus4FieldName() const
{
    return m_corrector.SourcePlus4FieldName.isEmpty() ? IAddressCorrector::SourcePlus4FieldName()
                                                      : m_corrector.SourcePlus4FieldName;
}

QString TOnlineAddressCorrector::SourceCountyFieldName() const
{
    return m_corrector.SourceCountyFieldName.isEmpty() ? IAddressCorrector::SourceCountyFieldName()
                                                       : m_corrector.SourceCountyFieldName;
}

QString TOnlineAddressCorrector::SourceFIPSFieldName() const
{
    return m_corrector.SourceFIPSFieldName.isEmpty() ? IAddressCorrector::SourceFIPSFieldName()
                                                     : m_corrector.SourceFIPSFieldName;
}

} // namespace online
