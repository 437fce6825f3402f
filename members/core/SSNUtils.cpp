/*
 * Converts identification numbers to and from their stored ciphertext with OpenSSL and finds
 * members by them. Initialize has to succeed first, since it derives the key that encryption,
 * decryption, the work table and the masked lookup all check for. Searches let SQL narrow the rows
 * by masked number, then decrypt the candidates and compare them in memory. The connection is only
 * borrowed and must outlive its use here.
 */
#include "members/core/SSNUtils.h"

#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/SysUtils.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <openssl/evp.h>

#include <QRegularExpression>
#include <memory>

using namespace ssn_messages;

TSSNHelper SSNHelper;

namespace {

// Lets unique_ptr free the OpenSSL context on every way out, the throwing ones included.
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

// AES-256 with each 16-byte block encrypted on its own (no chaining) and the last block padded:
// the stored format of E_MEMBER_ID, and what makes equal numbers give equal ciphertexts.
QByteArray aes256Blocks(const QByteArray &key, const QByteArray &input, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw ESsnHelper(QStringLiteral("The AES cipher is not available"));
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
        throw ESsnHelper(QStringLiteral("The AES cipher is not available"));
    // Padding adds 1 to 16 bytes, hence the spare block: 11 bytes become 16, and 16 become 32. The
    // buffer is cut to the real length afterwards.
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    int len1 = 0, len2 = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // When decrypting, the final call checks the padding, so a wrong key or a damaged block
    // normally surfaces here as SInvalidCipherText.
    if (EVP_CipherUpdate(ctx.get(), o, &len1,
                         reinterpret_cast<const unsigned char *>(input.constData()),
                         int(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + len1, &len2) != 1)
        throw ESsnHelper(SInvalidCipherText);
    out.truncate(len1 + len2);
    return out;
}

/// Runs `body` with the connection's open transaction, or with one of its own committed after.
template <class Body> void withTransaction(TSQLConnection &connection, Body body)
{
    StatementTransaction transaction(connection, false);
    body(connection.Attachment(), *transaction);
    transaction.commit();
}

} // namespace

TSSNHelper::TSSNHelper()
{
    // The first helper built becomes the service; a later one leaves it in place, and the
    // destructor withdraws only its own registration.
    if (!GovIdService())
        SetGovIdService(this);
}

TSSNHelper::~TSSNHelper()
{
    if (GovIdService() == this)
        SetGovIdService(nullptr);
}

void TSSNHelper::Initialize(const QString &LocalType, const QString &LocalNum,
                            TSQLConnection *Connection)
{
    // The old key goes before anything is checked, so a failed call cannot leave the helper
    // working with the previous local's key.
    FInitialized = false;
    FKey.clear();
    if (!Connection)
        throw ESsnHelper(SNoConnection);
    FConnection = Connection;
    if (LocalType.isEmpty())
        throw ESsnHelper(SNoLocalType);
    if (LocalNum.isEmpty())
        throw ESsnHelper(SNoLocalNumber);
    FLocalType = LocalType;
    FLocalNum = LocalNum;
    // Kept outside the try block so that the conversion error reaches the caller unchanged; only
    // failures of GetLocalCode become SBadLocalNumber.
    const int number = StrToInt(LocalNum);
    QString keyString;
    try {
        keyString = GetLocalCode(LocalType, number);
    } catch (const Exception &) {
        throw ESsnHelper(SBadLocalNumber);
    }
    if (keyString.isEmpty())
        throw ESsnHelper(SBadLocalNumber);
    FKey = GenerateLMDKey(keyString, 32);
    // Only now is there a key to encrypt with.
    FInitialized = true;
}

void TSSNHelper::CheckInitialized() const
{
    // The cipher gets the key as a bare pointer and reads 32 bytes from it, so the length must be
    // certain before any call.
    if (!FInitialized || FKey.size() != 32)
        throw ESsnHelper(SNotInitialized);
}

QString TSSNHelper::CoderSetSSN(const QString &Value)
{
    CheckInitialized();
    // Windows-1252 takes one byte per character: an 11-character number fills one padded block of
    // 16 bytes, which is 24 characters of Base64. Another encoding could change the ciphertext of
    // the same text and break exact searches.
    return QString::fromLatin1(
        aes256Blocks(FKey, EncodeText(Value, TextEncoding::Windows1252), true).toBase64());
}

QString TSSNHelper::CoderGetSSN(const QString &Value)
{
    CheckInitialized();
    if (Value.isEmpty())
        return QString();
    const auto decoded =
        QByteArray::fromBase64Encoding(Value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Ciphertext comes in whole 16-byte blocks, so any other length is rejected before the cipher
    // runs.
    if (!decoded || (*decoded).isEmpty() || (*decoded).size() % 16 != 0)
        throw ESsnHelper(SInvalidCipherText);
    return DecodeText(aes256Blocks(FKey, *decoded, false), TextEncoding::Windows1252);
}

void TSSNHelper::MakeSSNTable()
{
    CheckInitialized();
    withTransaction(*FConnection, [this](fb::Attachment &a, fb::Transaction &t) {
        // Emptying the table first keeps a repeated call from doubling the rows. A number that
        // fails to decrypt throws out of the loop, and the commit is not reached.
        a.execute(t, ssn_sql::SClearTable);
        fb::Statement select(a, t, ssn_sql::SEncryptedMembers);
        fb::Statement insert(a, t, ssn_sql::SInsertGovId);
        fb::ResultSet rs = select.openCursor();
        while (rs.fetchNext()) {
            insert.setValues({rs.asInt(0), CoderGetSSN(rs.asString(1)).left(11)});
            insert.execute();
        }
    });
}

void TSSNHelper::ClearSSNTable()
{
    CheckInitialized();
    withTransaction(*FConnection, [](fb::Attachment &a, fb::Transaction &t) {
        a.execute(t, ssn_sql::SClearTable);
    });
}

TMemberTableIds TSSNHelper::FastFindMemberId(const QString &FullNumber, const QString &MaskedNumber)
{
    CheckInitialized();
    TMemberTableIds ids;
    withTransaction(*FConnection, [&](fb::Attachment &a, fb::Transaction &t) {
        fb::Statement select(a, t, ssn_sql::SFindByMaskedId);
        select.setValues({MaskedNumber});
        fb::ResultSet rs = select.openCursor();
        while (rs.fetchNext()) {
            // Many numbers share one masked form, so only the decrypted value decides. The
            // comparison includes the separators: "123 45 6789" does not equal "123-45-6789".
            if (CoderGetSSN(rs.asString(1)) == FullNumber)
                ids.push_back(rs.asInt(0));
        }
    });
    return ids;
}

TMemberTableIds TSSNHelper::FastFindSSN(const QString &SSN)
{
    static const QRegularExpression shape(
        QStringLiteral("[A-Za-z0-9]{3}[ -][A-Za-z0-9]{2}[ -]\\d{4}"));
    // The length test also guards the indexing below, which reads up to the eleventh character.
    if (SSN.size() < 11 || !shape.match(SSN).hasMatch())
        return {};
    // "123-45-6789" is looked up as "000-00-6789": the typed first separator and the last four
    // digits are kept.
    return FastFindMemberId(SSN,
                            QStringLiteral("000") + SSN[3] + QStringLiteral("00-") + SSN.mid(7, 4));
}

TMemberTableIds TSSNHelper::FastFindSIN(const QString &SIN)
{
    static const QRegularExpression shape(QStringLiteral("\\d{3}[ -]\\d{3}[ -]\\d{3}"));
    if (SIN.size() < 11 || !shape.match(SIN).hasMatch())
        return {};
    // Four digits survive here too, with the separator between them: "123 456 789" gives "6 789"
    // from position 6 and is looked up as "000 006 789".
    return FastFindMemberId(SIN,
                            QStringLiteral("000") + SIN[3] + QStringLiteral("00") + SIN.mid(6, 5));
}

QString TSSNHelper::ConvertRealSSNToLast4(const QString &Number)
{
    // With separators the last four digits start at index 7, without them at index 5;
    // "123-45-6789" and "123456789" both give "6789".
    if (Number.size() == 11)
        return Number.mid(7, 4);
    if (Number.size() == 9)
        return Number.mid(5, 4);
    return QString();
}
