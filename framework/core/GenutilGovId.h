#pragma once

// Government identification numbers (US social security numbers "123-45-6789", Canadian social
// insurance numbers "123 456 789"): separators, shape tests, the masked display forms, mock
// numbers for members without one, the duplicate check, conversion of a database from plain to
// encrypted numbers, the per-attachment table of full numbers, and the small text cleaners that
// imports use on numbers and amounts.
//
// The encryption belongs to the member subsystem: it installs its government-ID service here at
// start-up (SetGovIdService), and these routines reach it only through that interface.

#include "framework/core/GenutilSql.h"

#include <QString>
#include <functional>

class TSQLConnection;

/// What the general utilities need of the government-ID service.
class IGovIdService
{
public:
    virtual ~IGovIdService() = default;
    /// Raises when no key is in place (nothing is encrypted or decrypted then).
    virtual void CheckInitialized() const = 0;
    virtual QString Encrypt(const QString &Value) = 0;
    virtual QString Decrypt(const QString &Value) = 0;
    /// Fills / empties the work table of full numbers of this attachment.
    virtual void MakeSSNTable() = 0;
    virtual void ClearSSNTable() = 0;
};

/// The installed service (nullptr until the member subsystem installs it; not owned).
void SetGovIdService(IGovIdService *Service);
IGovIdService *GovIdService();

/// Messages of these routines, byte for byte.
namespace govid_messages {
inline const QString SNotEnoughCharacters =
    QStringLiteral("The SSN entered is either blank or does not contain enough characters.  "
                   "Please enter a different value.");
inline const QString SDuplicateSSN = QStringLiteral("Duplicate SSN: ");
inline const QString SEnterDifferentValue = QStringLiteral("Please enter a different value.");
inline const QString SAlreadyInUse =
    QStringLiteral("Tallyhall shows this SSN/SIN is already in use for: ");
inline const QString SConvertingSSNs = QStringLiteral("Please wait, converting SSNs...");
inline const QString SConvertingAudit = QStringLiteral("Please wait, converting audit records...");
inline const QString SNotAuthorized =
    QStringLiteral("User is not authorized to generate Full SSN's");
inline const QString SNoGovIdService = QStringLiteral("Coding error: SSNHelper not initialized.");
inline const QString SDoesNotDecryptBack =
    QStringLiteral("A converted ID does not decrypt back to its value; nothing was converted.");
} // namespace govid_messages

namespace Genutil {

/// Separators for a raw number ("123456789" -> "123-45-6789" or "123 456 789"); see the unit
/// comment of each flag. Values it cannot format come back unchanged.
QString AddSSNDashes(const QString &Text, bool IsCanada, bool FixShortString,
                     bool KeepCanadianWithBlank = false, bool StripNonDigits = false,
                     int MinimumLength = 7);
/// Not empty and 11 characters once trimmed.
bool IsValidSSN(const QString &Text);
/// At least 7 characters, each a digit or "-".
bool LegitSSNString(const QString &Text);
bool AllNumericString(const QString &Text);
bool IsCharNumeric(QChar C);

/// "000-00-6789" (US) or "000 006 789" (Canada).
QString ConvertRealMemberIDToLast4(const QString &Number, bool IsCanada);
/// "000-000-789" with Prefix '0'.
QString ConvertSINToLast3(const QString &Number, QChar Prefix);

/// "AMEMBER" for type "A", "NONE" for type "None" (any case); otherwise the first free number of
/// 999-99-0000 ... 999-99-9999 (or from generator MOCK_SSN when the option
/// "CreateMockSSNByGenerator" is on), "Error" when none is free.
QString GenerateMockSSN(const QString &MemberType, bool IsCanada,
                        const QString &DatabaseName = MainDatabaseName);
/// The first free value of generator MOCK_SSN; "Error" without the generator or at its end.
QString GenerateMockSSNByGenerator(bool IsCanada, const QString &DatabaseName = MainDatabaseName);
/// The first free mock number by one query; "Error" when all are taken. (The option is not read.)
QString FirstFreeMockSSN(bool IsCanada, const QString &DatabaseName = MainDatabaseName);

/// Who already has the number, as "Tallyhall shows this SSN/SIN is already in use for: Doe,
/// John Q."; empty when nobody has it.
QString GetDuplicateMemberDetails(const QString &Number,
                                  const QString &DatabaseName = MainDatabaseName);
/// True when the number is long enough and unused; otherwise shows why (error) and answers false.
bool IsUniqueSSN(const QString &Number, const QString &DatabaseName = MainDatabaseName);

/// Choices of ConvertMemberIDsToEncrypted.
struct TConvertMemberIDsOptions
{
    bool IsCanada = false;
    bool SkipPopupMessages = false;
    bool SkipAuditRecords = false;
    bool UseCanadaLast3 = false;
    bool WriteLast4 = false;
    bool SkipMembers = false;
};

/// Told of every row; answers false to cancel.
using TConversionProgress = std::function<bool(int Position, int Max, const QString &Text)>;

struct TConversionCounts
{
    int Members = 0;
    int MembersConverted = 0;
    int AuditRecords = 0;
    int AuditConverted = 0;
};

/// Replaces every plain MEMBER_ID by its encryption in E_MEMBER_ID and the masked form in
/// MEMBER_ID (and LAST4), then the plain IDs of AUTO_AUDIT's MEMBER_ID rows, all in one
/// transaction of its own: a cancel (EAbort) or any failure rolls everything back. Every new
/// value is checked to decrypt back first. Rows already converted are left alone, so a second
/// run changes nothing. Raises before anything is read when the service has no key.
TConversionCounts ConvertMemberIDsToEncrypted(TSQLConnection &Connection, IGovIdService &Service,
                                              const TConvertMemberIDsOptions &Options,
                                              const TConversionProgress &Progress = {});

/// Fills the table of full numbers when Authorized (else raises "User is not authorized to
/// generate Full SSN's"); with ShowConfirmationMessage says so for Noun.
void CreateTempSSNTable(bool Authorized, bool ShowConfirmationMessage, const QString &Noun);
void ClearTempSSNTable();
/// CreateTempSSNTable with its confirmation; any failure is shown as the error message of the
/// product. Answers whether the table was filled (the caller presses or releases its button).
bool SetFullSSNsIfAuthorized(bool Authorized, const QString &Noun, bool IsCanada);

/// Pads the trimmed text with PadChar to NewLength, in front when Position is "begin" (any
/// case); with Truncate a longer text is cut to NewLength.
QString PadString(const QString &Text, const QString &Position, int NewLength, QChar PadChar,
                  bool Truncate);
QString StripNonNumericCharacters(const QString &Text);
/// Digits, "." and "-" only; "0" for an empty text.
QString StripCurrencyFormattingCharacters(const QString &Text);
QString RemoveNonNumericChars(const QString &Text, bool AllowDecimalPoint);
QString RemoveNonCurrencyChars(const QString &Text, bool RemoveNegativeSign);
int Occurrences(const QString &SubText, const QString &Text);
bool IsUppercase(const QString &Text);

} // namespace Genutil
