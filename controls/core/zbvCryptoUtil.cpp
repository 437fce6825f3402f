/*
 * Encrypts and decrypts text and computes hash codes through OpenSSL, working on the text's
 * Windows-1252 bytes. Encrypt and Decrypt use Blowfish with a process-wide key, EncryptEX and
 * DecryptEX use AES-256 with a key made from the caller's string, and both pairs share the same
 * CBC helpers. The settings and the key derived from them sit behind one mutex and are replaced
 * together; the hashes that mix in configured texts work on a copy of those settings. Ciphertext
 * travels as Base64.
 */
#include "controls/core/zbvCryptoUtil.h"

#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace {

const QString InvalidFormat = QStringLiteral("Invalid file format");

// The member order matters: initialisers run in declaration order, and the key is derived from the
// settings above it.
struct KeyState
{
    TzbvCryptoSettings settings = TzbvCryptoSettings::Defaults();
    QByteArray key128 = GenerateLMDKey(settings.PassPhrase, 16);
};

std::mutex &keyMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Created on first use. The reference is not protected by itself, so callers hold keyMutex() for
// as long as they use it.
KeyState &keyState()
{
    static KeyState state;
    return state;
}

// Returns a copy, so the lock is not held while a cipher runs.
QByteArray currentKey128()
{
    std::lock_guard lock(keyMutex());
    return keyState().key128;
}

// Blowfish lives in OpenSSL 3's legacy provider; loading it alone would hide the default
// algorithms, so both are loaded, once, for the whole process.
void loadProviders()
{
    // Concurrent first callers wait here until both loads are done. A provider that did not load
    // shows up later as a failed cipher fetch.
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

struct CipherDeleter
{
    void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

// CBC with a zero starting vector over (random block + text): the encrypted random block is
// written first and chains into the rest, so equal texts never give equal ciphertexts.
QByteArray cbcEncrypt(const char *algorithm, const QByteArray &key, const QByteArray &plain)
{
    loadProviders();
    std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(
        EVP_CIPHER_fetch(nullptr, algorithm, nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        throw Exception(
            QStringLiteral("The %1 cipher is not available").arg(QLatin1String(algorithm)));
    // Blowfish has 8-byte blocks: 5 bytes of text plus the random block make 13, padded to 16. The
    // output buffer's extra block leaves room for that padding.
    const int block = EVP_CIPHER_get_block_size(cipher.get());
    QByteArray data(block, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(data.data()), block) != 1)
        throw Exception(QStringLiteral("No random data available"));
    data += plain;
    const QByteArray iv(EVP_CIPHER_get_iv_length(cipher.get()), '\0');
    QByteArray out(data.size() + block, Qt::Uninitialized);
    int len1 = 0, len2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // Initialised in two steps because the key length can be set only once the cipher is chosen,
    // and must be set before the key is read.
    if (EVP_EncryptInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), int(key.size())) != 1 ||
        EVP_EncryptInit_ex2(
            ctx.get(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
            reinterpret_cast<const unsigned char *>(iv.constData()), nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), o, &len1,
                          reinterpret_cast<const unsigned char *>(data.constData()),
                          int(data.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), o + len1, &len2) != 1)
        throw Exception(QStringLiteral("Encryption failed"));
    // Update writes complete blocks and Final the padded rest; for the 13 bytes above that is 8 +
    // 8.
    out.truncate(len1 + len2);
    return out;
}

QByteArray cbcDecrypt(const char *algorithm, const QByteArray &key, const QByteArray &cipherText)
{
    loadProviders();
    std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(
        EVP_CIPHER_fetch(nullptr, algorithm, nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        throw Exception(
            QStringLiteral("The %1 cipher is not available").arg(QLatin1String(algorithm)));
    // Even empty text encrypts to two blocks, the random one and one of pure padding, so anything
    // shorter or not a multiple of the block cannot come from cbcEncrypt.
    const int block = EVP_CIPHER_get_block_size(cipher.get());
    // The random block plus at least one padded block.
    if (cipherText.size() < 2 * block || cipherText.size() % block != 0)
        throw Exception(InvalidFormat);
    const QByteArray iv(EVP_CIPHER_get_iv_length(cipher.get()), '\0');
    QByteArray out(cipherText.size() + block, Qt::Uninitialized);
    int len1 = 0, len2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // Failed unpadding, the usual effect of a wrong key, is reported with the same message as a
    // bad length.
    if (EVP_DecryptInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), int(key.size())) != 1 ||
        EVP_DecryptInit_ex2(
            ctx.get(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
            reinterpret_cast<const unsigned char *>(iv.constData()), nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), o, &len1,
                          reinterpret_cast<const unsigned char *>(cipherText.constData()),
                          int(cipherText.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), o + len1, &len2) != 1)
        throw Exception(InvalidFormat);
    out.truncate(len1 + len2);
    // Drops the random block that cbcEncrypt put in front: 13 decrypted bytes leave the 5 of the
    // text.
    return out.mid(block);
}

QByteArray fromBase64Strict(const QString &text)
{
    // This option refuses stray characters, spaces and line breaks included, instead of skipping
    // them. Empty text would decode without error, hence the separate test.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        throw Exception(InvalidFormat);
    return *decoded;
}

// This encoding is part of the stored format: another one would change keys, hashes and
// ciphertexts for text beyond ASCII.
QByteArray ansi(const QString &text)
{
    return EncodeText(text, TextEncoding::Windows1252);
}

} // namespace

// These values apply wherever the registry supplies none. Changing one means that ciphertexts or
// hashes made with the old value no longer match.
TzbvCryptoSettings TzbvCryptoSettings::Defaults()
{
    TzbvCryptoSettings s;
    s.PassPhrase = QStringLiteral("Lud4mopx+,,Rtc");
    s.SeedText1 = QStringLiteral("FLLZJWbxKmQ5ItW2");
    s.SeedText2 = QStringLiteral("BkV4zKqDUJUnVMp6");
    s.LocalText1 = QStringLiteral("nzLRhFsEfIyDCcSn699j4TvxtjRqehu4");
    s.LocalText2 = QStringLiteral("TmHCiHa4tURjL2iPTiep29KYtergXC");
    s.HashText1 = QStringLiteral("cJRBJdD0cDNm0hEpdd2zWcS686jDsKnb");
    s.HashText2 = QStringLiteral("ygCVDQt0YAsMxAmgFFo44S00IHQfoEM");
    return s;
}

TzbvCryptoSettings CryptoSettings()
{
    std::lock_guard lock(keyMutex());
    return keyState().settings;
}

void SetCryptoSettings(const TzbvCryptoSettings &settings)
{
    // Derived before locking, so an exception here leaves the old settings and key in place. Both
    // are then set under one lock, so no reader gets a key that belongs to other settings.
    const QByteArray key = GenerateLMDKey(settings.PassPhrase, 16);
    std::lock_guard lock(keyMutex());
    keyState().settings = settings;
    keyState().key128 = key;
}

TzbvCryptoSettings LoadCryptoSettings()
{
    TzbvCryptoSettings s = TzbvCryptoSettings::Defaults();
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Each value is optional and keeps its default when missing; one that exists but is empty does
    // replace the default.
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Crypto"))) {
        auto read = [&reg](const char *name, QString &target) {
            const QString value = QString::fromLatin1(name);
            if (reg.ValueExists(value))
                target = reg.ReadString(value);
        };
        read("PassPhrase", s.PassPhrase);
        read("SeedText1", s.SeedText1);
        read("SeedText2", s.SeedText2);
        read("LocalText1", s.LocalText1);
        read("LocalText2", s.LocalText2);
        read("HashText1", s.HashText1);
        read("HashText2", s.HashText2);
        reg.CloseKey();
    }
    // Loading also puts the settings into force for the whole process.
    SetCryptoSettings(s);
    return s;
}

// Cuts the SHA-256 digest to the wanted size: 16 takes its first half, 32 all of it, and a larger
// request still yields 32 bytes.
QByteArray GenerateLMDKey(const QString &passPhrase, int keySize)
{
    const QByteArray bytes = ansi(passPhrase);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(digest), qMin<int>(keySize, int(length)));
}

QString Encrypt(const QString &value)
{
    return QString::fromLatin1(cbcEncrypt("BF-CBC", currentKey128(), ansi(value)).toBase64());
}

QString Decrypt(const QString &value)
{
    // Line breaks and spaces are removed because the strict Base64 step would refuse wrapped text.
    // DecryptEX does no such stripping.
    QString text = value;
    text.remove(u'\n');
    text.remove(u'\r');
    text.remove(u' ');
    return DecodeText(cbcDecrypt("BF-CBC", currentKey128(), fromBase64Strict(text)),
                      TextEncoding::Windows1252);
}

// Empty text stays empty here, whereas Decrypt raises on it.
QString SafeDecrypt(const QString &value)
{
    return value.isEmpty() ? QString() : Decrypt(value);
}

QString EncryptEX(const QString &value, const QString &KeyString)
{
    return QString::fromLatin1(
        cbcEncrypt("AES-256-CBC", GenerateLMDKey(KeyString, 32), ansi(value)).toBase64());
}

QString DecryptEX(const QString &value, const QString &KeyString)
{
    return DecodeText(
        cbcDecrypt("AES-256-CBC", GenerateLMDKey(KeyString, 32), fromBase64Strict(value)),
        TextEncoding::Windows1252);
}

// Gives two lower-case hex digits per byte, so a SHA-256 digest becomes 64 characters.
QString DigestToStr(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

QString GetStringHashSHA256(const QString &source)
{
    const QByteArray bytes = ansi(source);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(),
                   nullptr) != 1)
        throw Exception(QStringLiteral("SHA-256 is not available"));
    return DigestToStr(QByteArray(reinterpret_cast<const char *>(digest), int(length)));
}

QString FullHash(const QString &value)
{
    const TzbvCryptoSettings s = CryptoSettings();
    return GetStringHashSHA256(s.HashText1 + value + s.HashText2);
}

QString VavPasswordHash(const QString &value)
{
    // Takes characters 16 to 50, counted from 0, of the 64, so the result has 35 characters for
    // any input.
    return FullHash(value).mid(16, 35);
}

QString GetSeedResult(const QString &Number, const QString &Seed)
{
    const TzbvCryptoSettings s = CryptoSettings();
    return GetStringHashSHA256(Number + s.SeedText1 + Seed + s.SeedText2);
}

QString GetLocalCode(const QString &LocalType, qint64 LocalNumber)
{
    const TzbvCryptoSettings s = CryptoSettings();
    // The type is upper-cased, so "ab" and "AB" give the same code; with number 7 the middle of
    // the hashed text is "7AB".
    return GetStringHashSHA256(s.LocalText1 + QString::number(LocalNumber) + LocalType.toUpper() +
                               s.LocalText2);
}

QString PreparePassword(const QString &password, int flags)
{
    // The value is matched as a whole, not bit by bit: 0x8000 keeps the case, 0x10000 hashes,
    // 0x18000 does both, and a value such as 0x18001 raises.
    switch (flags) {
    case 0:
        return password.toUpper();
    case 0x8000:
        return password;
    case 0x10000:
        return VavPasswordHash(password.toUpper());
    case 0x18000:
        return VavPasswordHash(password);
    default:
        throw Exception(
            QStringLiteral("Unsupported flags parameter in PreparePassword(): flags = %1")
                .arg(flags));
    }
}
