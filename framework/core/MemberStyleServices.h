#pragma once

// What the member-style main entry form uses of subsystems that come later than the framework:
// the address corrector of the web services, the main window's county, label and redraw
// services, and the photo display of the documents subsystem. Each is registered at start-up by
// the subsystem that provides it; until then the form does without (no corrector is ever
// active, no county is found, the label and photo commands say "Feature not enabled").

#include "controls/core/zbvDatasetAssistant.h"
#include "platform/core/Exception.h"

#include <QString>
#include <functional>
#include <memory>

class TDataSet;

namespace framework {

namespace memberstyle_messages {
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
} // namespace memberstyle_messages

/// State of the postage-label service at its last use.
enum TEndiciaStatus { esUnknown, esOK, esFailed };
enum TVerifyOption { voAddress, voDistrict, voAudit };
using TVerifyOptions = TzbvEnumSet<TVerifyOption>;
enum TDistrictOption { doCongDist, doStateHouse, doStateSenate, doFIPS };
using TDistrictOptions = TzbvEnumSet<TDistrictOption>;
enum TAddressOption { aoName, aoAddress, aoStandardize, aoZipCode };
using TAddressOptions = TzbvEnumSet<TAddressOption>;

/// The address service refused an address ("Invalid Address: " and the address).
class EInvalidAddress : public Exception
{
public:
    using Exception::Exception;
};

/// The corrector's web service could not be reached or answered with a transport failure.
class ESOAPHTTPException : public Exception
{
public:
    using Exception::Exception;
};

/// The outcome of one address verification.
struct TAddressVerifyResult
{
    int Code = 0;
    QString Description;
};

/// The address corrector as the entry forms use it: verifies and corrects the address of a
/// dataset's current record and finds its districts and county.
class IAddressCorrector
{
public:
    virtual ~IAddressCorrector();

    virtual bool Active() const = 0;
    /// Activation may refuse (the corrector then stays inactive and says why).
    virtual void SetActive(bool Value) = 0;
    virtual TVerifyOptions ProcessOptions() const = 0;
    virtual TDistrictOptions DistrictOptions() const = 0;
    virtual TEndiciaStatus EndiciaStatus() const = 0;
    virtual bool DeleteDivisionIfNoMatch() const = 0;
    /// The status of the last district look-up; 0 when it went well.
    virtual int Status() const = 0;
    virtual QString GetReturnDescription(int Code) const = 0;
    virtual bool GetUseGoogleAPI() const = 0;
    virtual void SetUseGoogleAPI(bool Value) = 0;
    virtual void SetUseCountyLookupFromZip(bool Value) = 0;
    virtual void SetDatabaseName(const QString &Name) = 0;

    /// Whether the address fields of the dataset's current record differ from what was read.
    virtual bool DatasetAddressIsChanged(TDataSet *DataSet) = 0;
    /// Verifies the current record's address and writes the corrected fields.
    virtual TAddressVerifyResult VerifyDatasetAddress(TDataSet *DataSet) = 0;
    /// The district code of kind "C", "H" or "S" for the ZIP code; empty when none was found.
    virtual QString GetDistrictFromDatasetZip(const QString &OfficeCode, const QString &Zip) = 0;
    /// The county of the last verification: a name, or the FIPS code in digits.
    virtual QString GetCounty() = 0;

    /// Batch runs set what to verify and write back; a corrector that cannot be set ignores it.
    virtual void SetProcessOptions(TVerifyOptions) {}
    virtual void SetAddressOptions(TAddressOptions) {}
    virtual void SetDistrictOptions(TDistrictOptions) {}
    /// The postage vendor's pass phrase; kept in memory only, never logged.
    virtual void SetEndiciaPassphrase(const QString &) {}

    virtual QString SourceStateFieldName() const { return QStringLiteral("STATE"); }
    virtual QString SourceZipFieldName() const { return QStringLiteral("ZIP"); }
    virtual QString SourcePlus4FieldName() const { return QStringLiteral("PLUS_4"); }
    virtual QString SourceCountyFieldName() const { return QStringLiteral("COUNTY"); }
    virtual QString SourceFIPSFieldName() const { return QStringLiteral("FIPS"); }
};

using AddressCorrectorFactory = std::function<std::unique_ptr<IAddressCorrector>()>;

/// The web services register how their corrector is made; nullptr restores "no corrector".
void SetAddressCorrectorFactory(AddressCorrectorFactory Factory);
/// A new corrector: the registered one, else one that never becomes active.
std::unique_ptr<IAddressCorrector> CreateAddressCorrector();

/// The address-verification options as the options apply them at start-up and after a change.
struct TAddressVerificationSettings
{
    bool InteractiveAddressEnabled = false;
    int InteractiveAddressMode = 0;
    bool InteractiveDivisionEnabled = false;
    int InteractiveDivisionMode = 0;
    bool VerifyWithGoogleAPI = false;
};

/// The process-wide settings (the options keep them current).
TAddressVerificationSettings &AddressVerificationSettings();
/// The settings from the options when they are loaded, else the process-wide ones.
TAddressVerificationSettings CurrentAddressVerificationSettings();

/// Whether an address was verified in this program run (new-member entry clears it).
bool AddressVerifiedThisRun();
void SetAddressVerifiedThisRun(bool Value);

/// The main window's and the documents subsystem's services the member-style form calls.
struct MemberStyleMainServices
{
    /// How often the main window's client-area redraw is locked, and one unlock.
    std::function<int()> ClientWindowUpdateLockCount;
    std::function<void()> UnlockClientWindowUpdate;
    std::function<bool()> UseCountyLookupFromZip;
    /// The county name of a FIPS code in a state.
    std::function<QString(const QString &FIPSCode, const QString &StateCode)>
        GetCountyFromLookupTable;
    std::function<QString(const QString &ZipCode)> GetCountyFromZip;
    /// Prints the individual label of the dataset's current record.
    std::function<void(TDataSet *DataSet)> RunIndLabel;
    /// Shows the photo of the dataset's field in the photo display form.
    std::function<void(TDataSet *DataSet, const QString &FieldName)> ShowPhotoDisplay;
    /// Points the form's photo helper at the photo folder and activates it.
    std::function<void(QObject *Form, const QString &Directory)> ActivatePhotoHelper;
};

void SetMemberStyleMainServices(MemberStyleMainServices Services);
const MemberStyleMainServices &GetMemberStyleMainServices();

} // namespace framework
