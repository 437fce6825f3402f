#pragma once

// The one object through which the program encrypts, decrypts and finds members' government
// identification numbers (SSN "123-45-6789", SIN "123 456 789"). With encrypted IDs a member row
// keeps the full number only in E_MEMBER_ID (Base64 of the number's AES-256 blocks under the
// session key, deterministic so that an exact search compares ciphertexts) and a masked form in
// MEMBER_ID. The key is derived from the local type and number and stays in this object: it never
// reaches SQL text, the server or a log, and nothing is decrypted on the server. Full numbers for
// searches and reports go into MEMBER_GOV_ID, a table whose rows only this attachment sees.

#include "framework/core/GenutilGovId.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>
#include <vector>

class TSQLConnection;

/// Errors of the government-ID helper.
class ESsnHelper : public Exception
{
public:
    using Exception::Exception;
};

using TMemberTableIds = std::vector<int>;

/// Messages of the helper, byte for byte.
namespace ssn_messages {
inline const QString SNotInitialized = QStringLiteral("Coding error: SSNHelper not initialized.");
inline const QString SNoConnection = QStringLiteral("No CustomConnection in SSNHelper.Initialize");
inline const QString SNoLocalType =
    QStringLiteral("No Local Type specified in SSNHelper.Initialize");
inline const QString SNoLocalNumber =
    QStringLiteral("No Local Number specified in SSNHelper.Initialize");
inline const QString SBadLocalNumber = QStringLiteral("Bad local number in GetLocalCode");
inline const QString SInvalidCipherText = QStringLiteral("Invalid file format");
} // namespace ssn_messages

/// Statement texts of the helper.
namespace ssn_sql {
inline const QString SFindByMaskedId = QStringLiteral(
    "select m.MEMBER_TABLE_ID, m.E_MEMBER_ID from MEMBER m where m.MEMBER_ID = ? and "
    "coalesce(m.INACTIVE_RECORD, 'F') = 'F'");
inline const QString SClearTable = QStringLiteral("Delete from Member_GOV_ID");
inline const QString SEncryptedMembers = QStringLiteral(
    "SELECT MEMBER_TABLE_ID, E_MEMBER_ID FROM MEMBER WHERE E_MEMBER_ID IS NOT NULL AND "
    "E_MEMBER_ID <> ''");
inline const QString SInsertGovId =
    QStringLiteral("INSERT INTO MEMBER_GOV_ID (MEMBER_TABLE_ID, GOV_ID) VALUES (?, ?)");
} // namespace ssn_sql

/// The government-ID helper. Unusable until Initialize has built a key: every encryption,
/// decryption and table operation raises "Coding error: SSNHelper not initialized." before.
class TSSNHelper : public IGovIdService
{
public:
    TSSNHelper();
    ~TSSNHelper() override;

    /// Binds the helper to the connection and derives the session key from the local type and
    /// number. Raises the messages of ssn_messages for a missing connection, type or number, and
    /// the conversion error for a number that is not an integer; after a failure the helper is
    /// not initialised. Called again, it re-binds and rebuilds.
    void Initialize(const QString &LocalType, const QString &LocalNum, TSQLConnection *Connection);
    bool Initialized() const { return FInitialized; }

    /// The encrypted form (any text, the empty one too). The same text always gives the same
    /// result under one key.
    QString CoderSetSSN(const QString &Value);
    /// The number; an empty text gives an empty text. Raises "Invalid file format" for a text
    /// that is not a ciphertext under the key.
    QString CoderGetSSN(const QString &Value);

    /// Fills MEMBER_GOV_ID with every member's decrypted number (rows of this attachment only);
    /// ClearSSNTable empties it.
    void MakeSSNTable() override;
    void ClearSSNTable() override;

    /// Active members whose full number equals the given one, found by the masked form and
    /// confirmed by decryption; empty for text that does not look like an SSN / SIN.
    TMemberTableIds FastFindSSN(const QString &SSN);
    TMemberTableIds FastFindSIN(const QString &SIN);
    TMemberTableIds FastFindMemberId(const QString &FullNumber, const QString &MaskedNumber);

    /// Characters 8-11 of an 11-character number, 6-9 of a 9-character one, else empty.
    static QString ConvertRealSSNToLast4(const QString &Number);

    // IGovIdService
    void CheckInitialized() const override;
    QString Encrypt(const QString &Value) override { return CoderSetSSN(Value); }
    QString Decrypt(const QString &Value) override { return CoderGetSSN(Value); }

private:
    QString FLocalType;
    QString FLocalNum;
    bool FInitialized = false;
    /// The 256-bit cipher key made from the session key string.
    QByteArray FKey;
    TSQLConnection *FConnection = nullptr;
};

/// The program's one helper; it installs itself as the general utilities' government-ID service.
extern TSSNHelper SSNHelper;
