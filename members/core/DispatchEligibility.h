#pragma once

// The checks a member passes before being registered on an out-of-work list, dispatched to a
// job, or registered or dispatched as a port relief officer: status, type, documents,
// licences, endorsements, dues and registrations. They read a snapshot of what the member
// window has loaded and ask their questions through an injected prompt service, so they run
// without widgets and with a fixed today.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>

class PromptService;

namespace members {

/// Messages of the eligibility checks, byte for byte.
namespace eligibility_messages {
inline const QString SMemberStatusNotActive = QStringLiteral("Error: Member status is not Active.");
inline const QString SNoActiveRegistration =
    QStringLiteral("Member does not have an unexpired, active Registration. ");
inline const QString SDuesOverrideCheckoff = QStringLiteral("Dues balance override: dues-checkoff");
inline const QString SDuesOverrideCheckNo = QStringLiteral("Dues balance override: Check no: ");
inline const QString SDuesOverrideTitle = QStringLiteral("Dues balance override");
inline const QString SDuesOverridePrompt =
    QStringLiteral("Dues balance owed.  To proceed, you must enter a PLANS check number:");
inline const QString SToarRequiredStart = QStringLiteral("Error: Licensed rating ");
inline const QString SToarRequiredEnd =
    QStringLiteral(" is not allowed for registration without an unexpired TOAR endorsement.");
inline const QString SLicenseMissing =
    QStringLiteral("Warning: License is missing or expired.  If this person is unlicensed, please "
                   "enter unlicensed information in Licenses and Endorsments area.");
inline const QString SLicenseExpiresSoon =
    QStringLiteral("Warning: License will expire within 120 days.  Continue?");
inline const QString SLicenseDocumentRequired =
    QStringLiteral("Error: Scanned License document (MMC) is required.");
inline const QString SCredentialExpired =
    QStringLiteral("Member has expired (or missing) credential for ");
inline const QString SCredentialContinue = QStringLiteral(", Continue?");
inline const QString SStcwExpired = QStringLiteral("STCW 95 endorsement is missing or expired.");
inline const QString SStcwExpiresOn = QStringLiteral("Warning: STCW 95 will expire on ");
inline const QString SStcwmcExpired = QStringLiteral("STCWMC credential is missing or expired.");
inline const QString SStcwmcExpiredWarning =
    QStringLiteral("Warning: STCWMC credential is missing or expired.");
inline const QString SStcwmcExpiresOn = QStringLiteral("Warning: STCWMC 95 will expire on ");
inline const QString STwicExpired = QStringLiteral("TWIC credential is missing or expired.");
inline const QString STwicExpiredWarning =
    QStringLiteral("Warning: TWIC credential is missing or expired.");
inline const QString STwicExpiresOn = QStringLiteral("Warning: TWIC will expire on ");
inline const QString STwicDocumentRequired = QStringLiteral("Scanned TWIC document is required.");
inline const QString SVsoOrVpdsd =
    QStringLiteral("Credential for VSO or VPDSD is missing or expired.");
inline const QString SPassportNumberMissing =
    QStringLiteral("Error: Member Passport number is missing");
inline const QString SPassportDateMissing =
    QStringLiteral("Error: Member Passport expiration date is missing");
inline const QString SPassportDocumentRequired =
    QStringLiteral("Scanned Passport document is required.");
inline const QString SPassportExpired = QStringLiteral("Error: Member Passport is expired");
inline const QString SPassportExpiresOn = QStringLiteral("Warning: Passport will expire on ");
inline const QString SMemberTypeStart = QStringLiteral("Error: Member type ");
inline const QString SMemberTypeEnd = QStringLiteral(" is not allowed for registration");
inline const QString SPensioner = QStringLiteral("This person is a pensioner.");
inline const QString SContinue = QStringLiteral("Continue?");
inline const QString SMarinerRefRequired =
    QStringLiteral("Error: Mariner Reference Number is required.");
inline const QString SReactivate =
    QStringLiteral("The most recent registration for this member is inactive.  Do you want to "
                   "re-activate it?");
inline const QString SContinueSuffix = QStringLiteral(".  Continue?");
} // namespace eligibility_messages

/// One licence row as the member window lists it (one per licence type; a type the member
/// does not hold has an empty LicenseType).
struct TLicenseCredential
{
    QString LicenseType;
    QString RatingCode;
    QDate ExpirationDate;
    QString DocumentPath;
};

/// One undeleted endorsement of the member.
struct TEndorsementCredential
{
    QString EndorsementCode;
    QDate ExpirationDate;
};

/// One list or PRO registration.
struct TRegistrationEntry
{
    QString StatusCode;
    QDate InactiveDate;
    QString BookName;
};

/// What the checks read of the current member. A null date counts as 30 December 1899, so a
/// missing credential is always expired.
struct TCredentialSnapshot
{
    QString MemberStatusCode;
    QString MemberTypeCode;
    QString MemberDivisionCode;
    QString Pensioner;
    QString DuesCheckOff;
    QString MerchantMarinerRefNo;
    QString PassportNumber;
    QDate PassportExpirationDate;
    QDate TwicExpirationDate;
    QString HomeEmail;
    QString NoMail;
    QString TwicDocumentPath;
    QString PassportDocumentPath;
    /// DUES_BALANCE of the charge status; below -0.001 dues are owed.
    Decimal DuesBalance;
    QVector<TLicenseCredential> Licenses;
    QVector<TEndorsementCredential> Endorsements;
    /// Newest first.
    QVector<TRegistrationEntry> Registrations;
    /// Newest first.
    QVector<TRegistrationEntry> ProRegistrations;
};

/// What the checks do outside the snapshot. Every slot may stay empty.
struct TEligibilityHooks
{
    /// Posts a pending edit of the member's endorsements (first step of the full chain).
    std::function<void()> PostEndorsements;
    /// The e-mail confirmation for a member without a usable address; false ends the command.
    std::function<bool()> ConfirmEmail;
    /// Writes REGISTRATION_STATUS_CODE 'A' to the PRO registration at this index (0: newest).
    std::function<void(int)> ReactivateProRegistration;
};

/// The outcome of the full chain.
struct TEligibilityResult
{
    QString LicensedRating;
    bool IsExpired = false;
    QString DuesBalanceOverrideComment;
    /// The licence row the rating came from, or -1.
    int LicenseRow = -1;
    /// The registration found (list or PRO), or -1.
    int RegistrationRow = -1;
};

/// The eligibility checks over one snapshot. A refusal raises Exception with its message; a
/// No to a question, a cancelled override and an error box that ends the command raise EAbort.
/// Warnings with OK only let the checks go on.
class TDispatchEligibility
{
public:
    TDispatchEligibility(const TCredentialSnapshot &snapshot, PromptService &prompts,
                         const QDate &today, TEligibilityHooks hooks = {});

    /// The full chain. `IsPro`: a PRO registration or dispatch rather than a list dispatch.
    TEligibilityResult ValidateForDispatchOrPro(bool IsPro);

    /// Returns the override comment ("" when no dues are owed).
    QString ValidateDuesBalance();
    QString GetValidLicenseRating(bool IsPro);
    /// The expiry of the member's endorsement `code`, or a null date when there is none.
    QDate GetEndorsementExpirationDate(const QString &code) const;
    bool ValidateEndorsement(const QString &code, bool AllowOverride, bool ThrowExceptionOnFalse);
    void ValidatePassport();
    void ValidateSTCW();
    void ValidateSTCWMC(bool AbortIfExpired);
    void ValidateTWIC(bool AbortIfExpired);
    void ValidateVSOorVPDSD();
    void ValidateMemberStatus();
    void ValidateMemberType();
    void ValidatePensioner();
    void ValidateMarinerRefNo();
    void ValidateEmail();
    bool GetActiveRegistration(bool &IsExpired);
    bool GetActivePRORegistration(bool AllowReactivate, bool &IsExpired);

    /// BOOK_NAME of the newest list registration, set by GetActiveRegistration.
    QString MostRecentRegistrationBook() const { return m_mostRecentRegistrationBook; }
    /// The licence row GetValidLicenseRating settled on, or -1.
    int LicenseRow() const { return m_licenseRow; }
    /// The registration GetActiveRegistration or GetActivePRORegistration found, or -1.
    int RegistrationRow() const { return m_registrationRow; }

    /// A date as the messages show it ("Jun, 5 2025").
    static QString MessageDate(const QDate &date);

private:
    /// Days from today to `date`; a null date counts as 30 December 1899.
    qint64 daysAhead(const QDate &date) const;
    bool expired(const QDate &date) const { return daysAhead(date) <= 0; }
    bool expiresWithin(const QDate &date, int days) const { return daysAhead(date) <= days; }
    [[noreturn]] void refuse(const QString &message) const;
    [[noreturn]] void errorBoxAndEnd(const QString &message) const;
    void warn(const QString &message) const;
    /// Asks a Yes/No question; No ends the command.
    void confirmOrEnd(const QString &message, bool warning = true) const;

    const TCredentialSnapshot &m_snapshot;
    PromptService &m_prompts;
    QDate m_today;
    TEligibilityHooks m_hooks;
    QString m_mostRecentRegistrationBook;
    int m_licenseRow = -1;
    int m_registrationRow = -1;
};

/// The full chain over a snapshot: what the dispatch and PRO commands call.
TEligibilityResult ValidateForDispatchOrPro(const TCredentialSnapshot &snapshot, bool IsPro,
                                            PromptService &prompts, const QDate &today,
                                            TEligibilityHooks hooks = {});

} // namespace members
