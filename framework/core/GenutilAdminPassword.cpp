#include "framework/core/GenutilAdminPassword.h"

#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/Registry.h"

#include <QtGlobal>

TCustomPasswordSource CustomAdministratorPasswordSource;

namespace {

/// The default the database server installs for its administrator.
const QString ServerDefaultAdministratorPassword = QStringLiteral("masterkey");
/// A permutation of the lower-case letters.
const QString CharacterTable = QStringLiteral("kqzdmwhxbtrcafpvyjnlsgeoui");
constexpr int PasswordLength = 8;

/// Puts the cipher text of `password` in place of the clear value. False (the clear value kept)
/// when the cipher would not give the same text back, so an office is never locked out.
bool moveIntoCipherText(const QString &password)
{
    QString cipherText;
    try {
        cipherText = Encrypt(password);
        if (Decrypt(cipherText) != password)
            return false;
    } catch (const Exception &) {
        return false;
    }
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(AdministratorPasswordKey, false))
        return false;
    registry.WriteString(AdministratorPasswordEncryptedValueName, cipherText);
    registry.DeleteValue(AdministratorPasswordValueName);
    registry.CloseKey();
    return true;
}

QString storedPassword()
{
    QString clear, cipherText;
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(AdministratorPasswordKey))
            return QString();
        clear = registry.ReadString(AdministratorPasswordValueName);
        cipherText = registry.ReadString(AdministratorPasswordEncryptedValueName);
        registry.CloseKey();
    }
    if (!clear.trimmed().isEmpty()) {
        if (!moveIntoCipherText(clear))
            qWarning("The database administrator password setting could not be stored "
                     "encrypted; it stays as it was entered.");
        return clear;
    }
    if (cipherText.trimmed().isEmpty())
        return QString();
    try {
        return Decrypt(cipherText);
    } catch (const Exception &) {
        // Another key (the site's crypto settings changed): the value cannot be used.
        qWarning("The stored database administrator password cannot be decrypted with this "
                 "workstation's key; the site's default applies.");
        return QString();
    }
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
