#pragma once

// The rules of web-portal accounts that need no window: the account types and flag bits, the
// option lists that name account types, generated passwords, the flags after a password reset,
// the portal address, the password e-mail, and the activity history's query, texts, pages and
// row colours.

#include <QDateTime>
#include <QString>

class TWebRequestTranslator;

/// The kinds of portal account.
enum TWebUserType {
    wutMember,
    wutEmployer,
    wutEmployerContact,
    wutInstructor,
    wutStaff,
    wutApprentice
};

enum TWebUserEditorMode { wueNone, wueNewAccount, wueResetPassword };

namespace webuser_messages {
inline const QString SHidden = QStringLiteral("[hidden]");
inline const QString SAccountExists = QStringLiteral("User account already created.");
inline const QString SEmailInvalid1 = QStringLiteral(
    "The email address for this member either does not exist or is not in the correct format.");
inline const QString SEmailInvalid2 =
    QStringLiteral("This will cause the email with the member's web username and password to "
                   "not be sent correctly.");
inline const QString SEmailInvalid3 = QStringLiteral("Do you wish to continue anyways?");
inline const QString SNotCreated = QStringLiteral("The web user was not created.");
inline const QString SMustSelectNew = QStringLiteral(". The user will be required to select ") +
                                      QStringLiteral("a new password upon logging in to the site.");
inline const QString SPasswordSet =
    QStringLiteral("Member web password set. An email confirmation has been sent to ");
inline const QString SPasswordSetTo = QStringLiteral("Member web password set to ");
inline const QString SConfirmationNotSent =
    QStringLiteral(". An email confirmation was not sent. ");
inline const QString SPasswordReset =
    QStringLiteral("Member web password reset. A confirmation email has been sent to ");
inline const QString SPasswordResetTo = QStringLiteral("Member web password reset to ");
inline const QString SResetNotSent = QStringLiteral(". A confirmation email was not sent. ");
inline const QString SResetNoAccount =
    QStringLiteral("Password cannot be reset. Try making an account first.");
inline const QString SResetBlank =
    QStringLiteral("Member password was unable to generate and ended up blank. Reverting the "
                   "changes. (To get around this, you could manually enter a password for them.)");
inline const QString SResetUnchanged =
    QStringLiteral("Member password was unchanged. Password remains ");
inline const QString SNameBlank =
    QStringLiteral("You cannot make the web user name blank. Cancelling web user changes.");
inline const QString SPasswordBlank =
    QStringLiteral("You cannot make the web password blank. Cancelling web user changes.");
inline const QString SNameExists =
    QStringLiteral("User name \"%1\" already exists.  Please choose a different user name.");
inline const QString SDefaultNameTaken =
    QStringLiteral("The default user name (%1) could not be used as it is already in use by a "
                   "different person. ") +
    QStringLiteral("An alternative user name has been used instead: %2");
inline const QString SNoUniqueName =
    QStringLiteral("A unique valid user name could not be generated.  Please call for support.");
inline const QString SSomeoneElse = QStringLiteral(
    "Someone else has the same proposed web name.  Please change the web name before saving.");
inline const QString SInUseBy = QStringLiteral("Web User ID %1 already in use by: ");
inline const QString SChangeBeforeSaving =
    QStringLiteral(" Please change the web name before saving.");
inline const QString SNoWebUserId =
    QStringLiteral("Error in TCustWebUserEditorForm: Descendant form must implement WebUserId()");
inline const QString SNoWebUserType =
    QStringLiteral("Error in TCustWebUserEditorForm: Descendant form must implement WebUserType()");
inline const QString SNewAccountSubject = QStringLiteral("New web account");
inline const QString SResetSubject = QStringLiteral("Password Reset");
inline const QString SNewAccountBody =
    QStringLiteral("Your new web account has been created. Your user name is %1 and your new "
                   "password is %2.  You will be required to change your password when you log "
                   "in.");
inline const QString SResetBody =
    QStringLiteral("Your Password has been reset.  Your user name is %1 and your new password is "
                   "%2.  You will be required to change your password when you log in.");
inline const QString SNewSessionLogin = QStringLiteral("New Session Login");
inline const QString SPurchaseAttempt = QStringLiteral("Purchase Attempt");
} // namespace webuser_messages

namespace online {

/// OVERRIDE_FLAGS bits of an account.
inline constexpr int wfDisabled = 1;
inline constexpr int wfAdminView = 2;
inline constexpr int wfChangePassword = 4;
inline constexpr int wfOfficeStaff = 64;
inline constexpr int wfBusinessRep = 128;
inline constexpr int wfEarlyAccess = 512;
inline constexpr int wfTwoFactor = 1024;
inline constexpr int wfBidDisabled = 4096;
inline constexpr int wfDuesDisabled = 8192;
inline constexpr int wfCaseSensitive = 32768;
inline constexpr int wfHashed = 65536;

/// Length of a generated password.
inline constexpr int GeneratedWebPasswordLength = 10;
/// How many user names (the default, then "_1" to "_99") the name search tries.
inline constexpr int WebUserNameTries = 100;

/// The type's name without "wut": Member, Employer, EmployerContact, ...
QString WebUserTypeToStr(TWebUserType Type);
/// Whether an option's list (blanks ignored, ";" read as ",", any case) names the type.
bool OptionListHasUserType(const QString &List, TWebUserType Type);
/// The portal address ending in exactly one "/"; empty stays empty.
QString NormaliseWebUrl(const QString &Url);

/// A password of GeneratedWebPasswordLength letters and digits from the system's random source.
QString GenerateWebPassword();
/// The storage bits of a new password: always hashed, case-sensitive when the site says so.
int NewPasswordFlags(bool CaseSensitive);
/// The flags after a password reset: the account's other flags kept, its old storage bits
/// replaced by `NewFlags`, and a change of password asked for at the next login.
int ResetPasswordFlags(int OldFlags, int NewFlags);
/// Flags another workstation changed while this one edited the row: the bits this user set or
/// cleared (from `Old` to `Mine`) applied to the row's current flags.
int MergeOverrideFlags(int Current, int Old, int Mine);
/// The user name with suffix `Try` (0 none, else "_<Try>").
QString WebUserNameCandidate(const QString &Name, int Try);

/// The body of the password e-mail.
QString PasswordEmailBody(bool NewAccount, const QString &UserName, const QString &Password,
                          const QString &WebUrl);

// ---- activity history ------------------------------------------------------------------------

/// The activity query; its PURCHASE select is commented out with "--pay".
QString WebActivitySQL();
/// Removes the comment prefix ("--" put in front unless there) from the lines that begin with
/// it, so the lines take part in the query.
QString RemovePrefixCommentFromSQL(const QString &Sql, const QString &Prefix);
/// "Unknown", "n days", "n months" (calendar months from the login) or "n years".
QString SessionAgeDisplay(double AgeDays, const QDateTime &LoginTime, const QDateTime &Now);
/// The action text of an activity row.
QString ActivityActionType(const QString &RecordType, const QString &PathInfo,
                           const QString &RequestInfo, const TWebRequestTranslator &Translator);

struct TActivityPages
{
    bool Request = false, Session = false, Payment = false;
};
TActivityPages ActivityPagesFor(const QString &RecordType);

/// A row's background as 0xRRGGBB, or -1 for the grid's own colours.
int ActivityRowColour(const QString &RecordType, const QString &SessionId, bool Highlighting,
                      const QString &HighlightedSession);

} // namespace online
