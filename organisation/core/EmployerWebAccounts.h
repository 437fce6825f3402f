#pragma once

// Web-portal accounts of employer contacts: new user names, the flag bits of the account, and the
// texts of the contact editor.

#include <QString>
#include <functional>

namespace employerweb_messages {
inline const QString SContactIdMissing = QStringLiteral("Employer Contact ID is missing");
inline const QString SNoMasterSource =
    QStringLiteral("Error in TCustEmployerContactWebUserEditorForm.GetMasterDataset() : "
                   "MasterDatasource is not assigned");
inline const QString SNoMasterDataset =
    QStringLiteral("Error in TCustEmployerContactWebUserEditorForm.GetMasterDataset() : %1.%2 "
                   "does not have a DataSet assigned");
inline const QString SEmployerAdminHint = QStringLiteral(
    "Employer Admins can create web accounts, enable/disable web accounts, and initiate a "
    "password reset for Employer Contacts associated with the Employer.");
inline const QString SUseEmail = QStringLiteral("Use email: ");
inline const QString SUseUserId = QStringLiteral("No email, use user ID: ");
inline const QString SUserNameTaken = QStringLiteral("The user name %1 is already in use.");
} // namespace employerweb_messages

namespace organisation {

/// OVERRIDE_FLAGS bit of "Employer Admin".
inline constexpr int EmployerAdminBit = 256;
/// The web user type of an employer contact.
inline constexpr int EmployerContactWebUserType = 2;

/// `flags` with `bit` set or cleared; the other bits kept.
int WithFlagBit(int flags, int bit, bool on);

/// The user name of a new account: the contact's e-mail in upper case; without one a random
/// number below 100000, "@" and the organisation's mail domain, drawn again while `taken` says
/// the name is in use. Raises SUserNameTaken when the e-mail's name is in use.
QString NewWebUserName(const QString &email, const QString &domain,
                       const std::function<bool(const QString &)> &taken);

} // namespace organisation
