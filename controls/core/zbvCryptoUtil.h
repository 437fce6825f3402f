#pragma once

#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>

/// The key material of the credential cipher and the fixed texts mixed into the shared hashes.
/// Every value has a default; a site overrides them in its system-wide settings (see
/// LoadCryptoSettings). Programs and services that must compute the same hashes share the texts.
struct TzbvCryptoSettings
{
    QString PassPhrase; // makes Key128
    QString SeedText1;  // 16 characters, GetSeedResult
    QString SeedText2;  // 16 characters, GetSeedResult
    QString LocalText1; // 32 characters, GetLocalCode
    QString LocalText2; // 30 characters, GetLocalCode
    QString HashText1;  // 32 characters, FullHash
    QString HashText2;  // 31 characters, FullHash

    static TzbvCryptoSettings Defaults();
};

/// The settings in use (the defaults until changed).
TzbvCryptoSettings CryptoSettings();
/// Replaces the settings and rebuilds Key128. Call at start-up, before any caller encrypts.
void SetCryptoSettings(const TzbvCryptoSettings &settings);
/// Reads the settings from the system-wide key "Software\ZBV\Tallyhall\Crypto" (values
/// "PassPhrase", "SeedText1", "SeedText2", "LocalText1", "LocalText2", "HashText1",
/// "HashText2"); a missing value keeps its default. Installs and returns them.
TzbvCryptoSettings LoadCryptoSettings();

/// Key generation from a pass phrase: the first `keySize` bytes (at most 32) of the SHA-256 of
/// its Windows-1252 bytes.
QByteArray GenerateLMDKey(const QString &passPhrase, int keySize);

/// Blowfish-CBC under Key128 of the text's Windows-1252 bytes, behind one random block from the
/// system's cryptographic source; Base64 text. Two encryptions of one text differ.
QString Encrypt(const QString &value);
/// Removes line feeds, carriage returns and blanks, then reverses Encrypt. Raises Exception
/// "Invalid file format" for text that is not such a ciphertext under the current key.
QString Decrypt(const QString &value);
/// Empty text for an empty value; otherwise Decrypt.
QString SafeDecrypt(const QString &value);
/// Rijndael (AES-256-CBC, random first block) under a key made from KeyString; Base64 text.
QString EncryptEX(const QString &value, const QString &KeyString);
/// The reverse of EncryptEX; nothing is removed from the value first.
QString DecryptEX(const QString &value, const QString &KeyString);

/// SHA-256 of the text's Windows-1252 bytes as 64 lower-case hexadecimal digits.
QString GetStringHashSHA256(const QString &source);
/// Every byte as two lower-case hexadecimal digits.
QString DigestToStr(const QByteArray &digest);
QString FullHash(const QString &value);
/// Characters 17 to 51 of FullHash.
QString VavPasswordHash(const QString &value);
QString GetSeedResult(const QString &Number, const QString &Seed);
QString GetLocalCode(const QString &LocalType, qint64 LocalNumber);
/// Flags 0, 0x8000, 0x10000 or 0x18000; others raise "Unsupported flags parameter in
/// PreparePassword(): flags = <flags>".
QString PreparePassword(const QString &password, int flags);
