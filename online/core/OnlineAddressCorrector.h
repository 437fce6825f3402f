#pragma once

// The address corrector as the entry forms, the new-member entry, the directory and the
// automatic verification runs see it (framework::IAddressCorrector), over TzbvAddressCorrector.

#include "framework/core/MemberStyleServices.h"
#include "online/core/zbvAddressCorrector.h"

namespace online {

/// The columns of a record whose address is verified. Empty names leave a column out.
struct TAddressSourceFields
{
    QString LastName, FirstName, MI, Organization, Address1, Address2, City, State, Zip, Plus4,
        Status, Date, CR, DP, FIPS, County, Key;
};

/// The columns of `DataSet` by the names the program's address records use (member, mailing
/// and blank-member columns, directory, employer and import rows); the first name found per
/// column wins.
TAddressSourceFields DetectSourceFields(const TDataSet &DataSet);

/// Binds the corrector to each dataset it is handed, with the columns found in it. Forms verify
/// addresses and districts by default; the automatic runs set their own options and write back
/// and audit the changed columns themselves, so audit requests from them are not repeated here.
class TOnlineAddressCorrector : public framework::IAddressCorrector
{
public:
    TOnlineAddressCorrector();

    bool Active() const override { return m_corrector.Active(); }
    void SetActive(bool Value) override;
    framework::TVerifyOptions ProcessOptions() const override
    {
        return m_corrector.ProcessOptions();
    }
    framework::TDistrictOptions DistrictOptions() const override
    {
        return m_corrector.DistrictOptions;
    }
    framework::TEndiciaStatus EndiciaStatus() const override { return framework::esUnknown; }
    bool DeleteDivisionIfNoMatch() const override { return m_corrector.DeleteDivisionIfNoMatch; }
    int Status() const override { return m_corrector.Status(); }
    QString GetReturnDescription(int Code) const override
    {
        return TzbvAddressCorrector::GetReturnDescription(Code);
    }
    bool GetUseGoogleAPI() const override { return m_corrector.UseOrvekAPI(); }
    void SetUseGoogleAPI(bool Value) override { m_corrector.SetUseOrvekAPI(Value); }
    void SetUseCountyLookupFromZip(bool Value) override
    {
        m_corrector.UseCountyLookupFromZip = Value;
    }
    void SetDatabaseName(const QString &Name) override;

    bool DatasetAddressIsChanged(TDataSet *DataSet) override;
    framework::TAddressVerifyResult VerifyDatasetAddress(TDataSet *DataSet) override;
    QString GetDistrictFromDatasetZip(const QString &OfficeCode, const QString &Zip) override;
    QString GetCounty() override { return m_corrector.GetCounty(); }

    void SetProcessOptions(framework::TVerifyOptions Value) override;
    void SetAddressOptions(framework::TAddressOptions Value) override
    {
        m_corrector.AddressOptions = Value;
    }
    void SetDistrictOptions(framework::TDistrictOptions Value) override
    {
        m_corrector.DistrictOptions = Value;
    }

    QString SourceStateFieldName() const override;
    QString SourceZipFieldName() const override;
    QString SourcePlus4FieldName() const override;
    QString SourceCountyFieldName() const override;
    QString SourceFIPSFieldName() const override;

    TzbvAddressCorrector &Corrector() { return m_corrector; }

private:
    void bind(TDataSet *DataSet);

    TzbvAddressCorrector m_corrector;
    TDataSet *m_boundDataSet = nullptr;
};

} // namespace online
