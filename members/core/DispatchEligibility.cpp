/*
 * Decides whether a member may be dispatched or registered, by running a fixed chain of checks
 * over a credential snapshot. ValidateForDispatchOrPro runs the chain; a check either returns,
 * asks the user, or leaves by exception, so the first failure ends the whole run. The licence and
 * registration lookups also leave their row index in the object, and the later steps and the
 * result read it from there. Missing dates are treated as long past, which lets one expiry test
 * cover both missing and outdated credentials.
 */
#include "members/core/DispatchEligibility.h"

#include "members/core/MemberNotesRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"

namespace members {

using namespace eligibility_messages;

namespace {

/// The day the class library counts dates from; a missing date falls on it.
const QDate ZeroDate(1899, 12, 30);

/// -0.001: a balance below it means dues are owed.
constexpr std::int64_t OwedThresholdRaw = -10;

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// The snapshot and the prompt service are kept by reference and must outlive this object; today
// and the hooks are held by value.
TDispatchEligibility::TDispatchEligibility(const TCredentialSnapshot &snapshot,
                                           PromptService &prompts, const QDate &today,
                                           TEligibilityHooks hooks)
    : m_snapshot(snapshot), m_prompts(prompts), m_today(today), m_hooks(std::move(hooks))
{
}

QString TDispatchEligibility::MessageDate(const QDate &date)
{
    // QDate::toString with a format uses English month names whatever the locale.
    return (date.isValid() ? date : ZeroDate).toString(QStringLiteral("MMM, d yyyy"));
}

// Negative for past dates, 0 for today. expired() tests for <= 0, so a credential that runs out
// today already counts as expired; the passport and registration checks test for < 0 and still
// accept that day.
qint64 TDispatchEligibility::daysAhead(const QDate &date) const
{
    return m_today.daysTo(date.isValid() ? date : ZeroDate);
}

void TDispatchEligibility::refuse(const QString &message) const
{
    throw Exception(message);
}

// The user has seen the message by the time Abort raises its silent exception, whereas refuse
// leaves showing the text to whoever catches it.
void TDispatchEligibility::errorBoxAndEnd(const QString &message) const
{
    m_prompts.messageDlg(MessageDlgCaption(mtError), message, mtError, mbOK, mbOK);
    Abort();
}

void TDispatchEligibility::warn(const QString &message) const
{
    m_prompts.messageDlg(MessageDlgCaption(mtWarning), message, mtWarning, mbOK, mbOK);
}

void TDispatchEligibility::confirmOrEnd(const QString &message, bool warning) const
{
    const TMsgDlgType type = warning ? mtWarning : mtConfirmation;
    // Anything but Yes ends the command, including closing the box.
    if (m_prompts.messageDlg(MessageDlgCaption(type), message, type, mbYesNo, mbYes) != mrYes)
        Abort();
}

TEligibilityResult TDispatchEligibility::ValidateForDispatchOrPro(bool IsPro)
{
    if (m_hooks.PostEndorsements)
        m_hooks.PostEndorsements();
    // A PRO run skips the passport and TWIC checks, and with them the scans they require.
    if (!IsPro)
        ValidatePassport();
    ValidateMemberStatus();
    ValidateMarinerRefNo();
    ValidateMemberType();
    TEligibilityResult result;
    result.DuesBalanceOverrideComment = ValidateDuesBalance();
    ValidateEmail();

    bool isExpired = false;
    const bool found =
        IsPro ? GetActivePRORegistration(true, isExpired) : GetActiveRegistration(isExpired);
    // Both ways of failing end here, so a result that is returned has IsExpired false.
    if (!found || isExpired)
        errorBoxAndEnd(SNoActiveRegistration);
    result.IsExpired = isExpired;
    result.RegistrationRow = m_registrationRow;

    result.LicensedRating = GetValidLicenseRating(IsPro);
    result.LicenseRow = m_licenseRow;
    // The index is valid here because GetValidLicenseRating does not return without a licence. An
    // unlicensed (UNL) row needs no RADAR endorsement.
    if (m_snapshot.Licenses.at(m_licenseRow).LicenseType != QLatin1String("UNL"))
        ValidateEndorsement(QStringLiteral("RADAR"), true, false);
    if (!IsPro)
        ValidateTWIC(true);
    // With false an expired STCWMC gives a warning and the chain goes on; one close to expiry
    // still needs a Yes.
    ValidateSTCWMC(false);
    ValidateSTCW();
    // The return value can be ignored: a No has already ended the command, and a Yes means go on.
    ValidateEndorsement(QStringLiteral("DRUG-FREE"), true, false);
    ValidateVSOorVPDSD();
    return result;
}

QString TDispatchEligibility::ValidateDuesBalance()
{
    // The limit itself still passes: a raw balance of -10 returns an empty comment, -11 counts as
    // owed.
    if (m_snapshot.DuesBalance.raw() >= OwedThresholdRaw)
        return QString();
    // Check-off members are let through without a question, but the comment still records the
    // override.
    if (m_snapshot.DuesCheckOff == QLatin1String("T"))
        return SDuesOverrideCheckoff;
    // The check number is required: an empty answer asks again.
    QString checkNumber;
    do {
        if (!m_prompts.inputQuery(SDuesOverrideTitle, SDuesOverridePrompt, checkNumber))
            Abort();
    } while (blank(checkNumber));
    // The number is appended as typed, so 1234 gives "Dues balance override: Check no: 1234".
    return SDuesOverrideCheckNo + checkNumber;
}

// Takes the first unexpired DCK, ENG or UNL licence in row order, not the one that lasts longest.
// The expiry question and the document check apply to that licence.
QString TDispatchEligibility::GetValidLicenseRating(bool IsPro)
{
    static const QStringList counted{QStringLiteral("DCK"), QStringLiteral("ENG"),
                                     QStringLiteral("UNL")};
    static const QStringList needToar{QStringLiteral("L3M"), QStringLiteral("L2M"),
                                      QStringLiteral("LCM")};
    // Reset so that a failed search does not leave the row of an earlier call.
    m_licenseRow = -1;
    bool expiresSoon = false;
    bool hasDocument = false;
    for (int row = 0; row < m_snapshot.Licenses.size(); ++row) {
        const TLicenseCredential &license = m_snapshot.Licenses.at(row);
        if (!counted.contains(license.LicenseType))
            continue;
        const bool valid = !expired(license.ExpirationDate);
        // Comes before the test of `valid`, so an expired DCK row met on the way is held to the
        // TOAR rule too. Rows after the chosen licence are not looked at.
        if (license.LicenseType == QLatin1String("DCK") && needToar.contains(license.RatingCode) &&
            !ValidateEndorsement(QStringLiteral("TOAR"), false, false))
            refuse(SToarRequiredStart + license.RatingCode + SToarRequiredEnd);
        if (valid) {
            m_licenseRow = row;
            // Since the licence is valid, this means 1 to 120 days left.
            expiresSoon = expiresWithin(license.ExpirationDate, 120);
            hasDocument = !blank(license.DocumentPath);
            break;
        }
    }
    if (m_licenseRow < 0)
        errorBoxAndEnd(SLicenseMissing);
    if (expiresSoon)
        confirmOrEnd(SLicenseExpiresSoon);
    if (!IsPro && !hasDocument)
        refuse(SLicenseDocumentRequired);
    return m_snapshot.Licenses.at(m_licenseRow).RatingCode;
}

QDate TDispatchEligibility::GetEndorsementExpirationDate(const QString &code) const
{
    // The first entry with the code wins, and the comparison is case-sensitive.
    for (const TEndorsementCredential &endorsement : m_snapshot.Endorsements)
        if (endorsement.EndorsementCode == code)
            return endorsement.ExpirationDate;
    return QDate();
}

// True means unexpired. When overriding is allowed, a Yes still returns false, and
// ThrowExceptionOnFalse has no effect because that branch returns first.
bool TDispatchEligibility::ValidateEndorsement(const QString &code, bool AllowOverride,
                                               bool ThrowExceptionOnFalse)
{
    if (!expired(GetEndorsementExpirationDate(code)))
        return true;
    if (AllowOverride) {
        confirmOrEnd(SCredentialExpired + code + SCredentialContinue);
        return false;
    }
    if (ThrowExceptionOnFalse)
        refuse(SCredentialExpired + code);
    return false;
}

void TDispatchEligibility::ValidatePassport()
{
    if (blank(m_snapshot.PassportNumber))
        refuse(SPassportNumberMissing);
    const QDate expiry = m_snapshot.PassportExpirationDate;
    // A stored 30 December 1899 is an empty date too, so it is reported as missing rather than
    // expired.
    if (!expiry.isValid() || expiry == ZeroDate)
        refuse(SPassportDateMissing);
    if (blank(m_snapshot.TwicDocumentPath))
        refuse(STwicDocumentRequired);
    if (blank(m_snapshot.PassportDocumentPath))
        refuse(SPassportDocumentRequired);
    // The passport is still good on its expiry day.
    if (daysAhead(expiry) < 0)
        refuse(SPassportExpired);
    // Covers 0 to 180 days left. This warning asks nothing, and the chain goes on after OK.
    if (expiresWithin(expiry, 180))
        warn(SPassportExpiresOn + MessageDate(expiry) + QLatin1Char('.'));
}

void TDispatchEligibility::ValidateSTCW()
{
    const QDate expiry = GetEndorsementExpirationDate(QStringLiteral("STCW"));
    if (expired(expiry))
        refuse(SStcwExpired);
    // An expiry tomorrow or 120 days ahead asks, one 121 days ahead passes silently.
    if (expiresWithin(expiry, 120))
        confirmOrEnd(SStcwExpiresOn + MessageDate(expiry) + SContinueSuffix);
}

void TDispatchEligibility::ValidateSTCWMC(bool AbortIfExpired)
{
    const QDate expiry = GetEndorsementExpirationDate(QStringLiteral("STCWMC"));
    if (expired(expiry)) {
        if (AbortIfExpired)
            refuse(SStcwmcExpired);
        // The return is needed: an expired date also satisfies expiresWithin and would bring up a
        // second box.
        warn(SStcwmcExpiredWarning);
        return;
    }
    if (expiresWithin(expiry, 120))
        confirmOrEnd(SStcwmcExpiresOn + MessageDate(expiry) + SContinueSuffix);
}

// The flag sets the strictness of both cases. True refuses an expired card and asks about one with
// 1 to 120 days left; false shows a warning for either and goes on.
void TDispatchEligibility::ValidateTWIC(bool AbortIfExpired)
{
    const QDate expiry = m_snapshot.TwicExpirationDate;
    if (expired(expiry)) {
        if (AbortIfExpired)
            refuse(STwicExpired);
        warn(STwicExpiredWarning);
    } else if (expiresWithin(expiry, 120)) {
        if (AbortIfExpired)
            confirmOrEnd(STwicExpiresOn + MessageDate(expiry) + SContinueSuffix);
        else
            warn(STwicExpiresOn + MessageDate(expiry) + QLatin1Char('.'));
    }
    // Applies in both modes, even after a mere warning.
    if (blank(m_snapshot.TwicDocumentPath))
        refuse(STwicDocumentRequired);
}

void TDispatchEligibility::ValidateVSOorVPDSD()
{
    // One unexpired credential of the two is enough.
    if (expired(GetEndorsementExpirationDate(QStringLiteral("VSO"))) &&
        expired(GetEndorsementExpirationDate(QStringLiteral("VPDSD"))))
        refuse(SVsoOrVpdsd);
}

void TDispatchEligibility::ValidateMemberStatus()
{
    if (m_snapshot.MemberStatusCode != QLatin1String("A"))
        refuse(SMemberStatusNotActive);
}

void TDispatchEligibility::ValidateMemberType()
{
    static const QStringList allowed{QStringLiteral("MEMBER"), QStringLiteral("APPLICANT"),
                                     QStringLiteral("PERMIT"), QStringLiteral("TOSK"),
                                     QStringLiteral("AMO")};
    if (!allowed.contains(m_snapshot.MemberTypeCode))
        refuse(SMemberTypeStart + m_snapshot.MemberTypeCode + SMemberTypeEnd);
}

// Not a step of ValidateForDispatchOrPro. It asks for division "1" pensioners, and passes false so
// that the box is a confirmation and not a warning.
void TDispatchEligibility::ValidatePensioner()
{
    if (m_snapshot.MemberDivisionCode == QLatin1String("1") &&
        m_snapshot.Pensioner == QLatin1String("T"))
        confirmOrEnd(SPensioner + QLatin1Char('\n') + SContinue, false);
}

void TDispatchEligibility::ValidateMarinerRefNo()
{
    if (blank(m_snapshot.MerchantMarinerRefNo))
        refuse(SMarinerRefRequired);
}

void TDispatchEligibility::ValidateEmail()
{
    // The order matters: the hook is called only when a confirmation is needed, and an empty hook
    // lets the member pass.
    if (EmailConfirmationNeeded(m_snapshot.HomeEmail, m_snapshot.NoMail) && m_hooks.ConfirmEmail &&
        !m_hooks.ConfirmEmail())
        Abort();
}

// The book name comes from the newest entry whatever its status, while the row is the newest one
// with status A. IsExpired is written only when such a row is found, so callers should set it
// beforehand.
bool TDispatchEligibility::GetActiveRegistration(bool &IsExpired)
{
    const QVector<TRegistrationEntry> &registrations = m_snapshot.Registrations;
    m_mostRecentRegistrationBook =
        registrations.isEmpty() ? QString() : registrations.first().BookName;
    m_registrationRow = -1;
    for (int row = 0; row < registrations.size(); ++row)
        if (registrations.at(row).StatusCode == QLatin1String("A")) {
            m_registrationRow = row;
            IsExpired = daysAhead(registrations.at(row).InactiveDate) < 0;
            return true;
        }
    return false;
}

bool TDispatchEligibility::GetActivePRORegistration(bool AllowReactivate, bool &IsExpired)
{
    const QVector<TRegistrationEntry> &registrations = m_snapshot.ProRegistrations;
    m_registrationRow = -1;
    if (registrations.isEmpty())
        return false;
    const TRegistrationEntry &newest = registrations.first();
    // Offers to revive the newest entry when it is not active but its inactive date is today or
    // later. A No ends the command rather than falling back to an older active entry.
    if (newest.StatusCode != QLatin1String("A") && daysAhead(newest.InactiveDate) >= 0 &&
        AllowReactivate) {
        confirmOrEnd(SReactivate, false);
        if (m_hooks.ReactivateProRegistration)
            m_hooks.ReactivateProRegistration(0);
        // The const snapshot keeps its old status, so the row is reported directly instead of
        // being searched for again.
        m_registrationRow = 0;
        IsExpired = false;
        return true;
    }
    // Reached when the newest entry is active or cannot be revived; an older active entry may then
    // be the one found.
    for (int row = 0; row < registrations.size(); ++row)
        if (registrations.at(row).StatusCode == QLatin1String("A")) {
            m_registrationRow = row;
            IsExpired = daysAhead(registrations.at(row).InactiveDate) < 0;
            return true;
        }
    return false;
}

// The checker is a temporary, so the snapshot and prompts need to live only until this call
// returns.
TEligibilityResult ValidateForDispatchOrPro(const TCredentialSnapshot &snapshot, bool IsPro,
                                            PromptService &prompts, const QDate &today,
                                            TEligibilityHooks hooks)
{
    return TDispatchEligibility(snapshot, prompts, today, std::move(hooks))
        .ValidateForDispatchOrPro(IsPro);
}

} // namespace members
