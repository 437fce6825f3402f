#include "framework/core/GenutilAdminPassword.h"

#include "platform/core/Registry.h"

TCustomPasswordSource CustomAdministratorPasswordSource;

namespace {

/// The default the database server installs for its administrator.
const QString ServerDefaultAdministratorPassword = QStringLiteral("masterkey");
/// A permutation of the lower-case letters.
const QString CharacterTable = QStringLiteral("kqzdmwhxbtrcafpvyjnlsgeoui");
constexpr int PasswordLength = 8;

QString storedPassword()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(AdministratorPasswordKey))
        return QString();
    const QString value = registry.ValueExists(AdministratorPasswordValueName)
                              ? registry.ReadString(AdministratorPasswordValueName)
                              : QString();
    registry.CloseKey();
    return value;
}

} // namespace

QString DeriveAdministratorPassword(int SiteNumber)
{
    if (SiteNumber == 0)
        return ServerDefaultAdministratorPassword;
    const QString digits = QString::number(qAbs(qint64(SiteNumber)));
    int sum = 0;
    for (QChar c : digits)
        sum += c.digitValue();
    const int count = int(digits.size());
    const int tableSize = int(CharacterTable.size());
    QString password;
    password.reserve(PasswordLength);
    for (int i = 0; i < PasswordLength; ++i) {
        const int digit = digits.at(i % count).digitValue();
        password += CharacterTable.at((digit * 7 + i * 11 + sum * 3 + count) % tableSize);
    }
    return password;
}

QString GetMeAnUnRecognizableString(int StartingNumber)
{
    if (CustomAdministratorPasswordSource) {
        const QString custom = CustomAdministratorPasswordSource();
        if (!custom.trimmed().isEmpty())
            return custom;
    }
    const QString stored = storedPassword();
    if (!stored.trimmed().isEmpty())
        return stored;
    return DeriveAdministratorPassword(StartingNumber);
}
