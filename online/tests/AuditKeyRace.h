/*
 * Runs one address correction with auditing on while a second database attachment takes keys from
 * the same generator in the middle of it. An in-memory record supplies the old address and a
 * stubbed service handler supplies the new one, so no real look-up takes place. The interleaving
 * needs no threads: the city field's change handler does the other workstation's work inside the
 * corrector's own write. The function checks nothing itself; it returns the keys and the
 * generator's final value for the calling test to compare with the tables.
 */
#pragma once

// Address verification with an audit while another workstation draws keys from the same
// generator: the embedded and the server tests both run it and check the keys and rows.

#include "online/core/GoogleDistrictInfo.h"
#include "online/core/zbvAddressCorrector.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QDateTime>
#include <QJsonObject>
#include <vector>

namespace auditrace {

struct Outcome
{
    // Copied from the corrector's LastTTIDUsed after the run; that counter starts at 0.
    int auditKey = 0;
    /// The keys the other workstation drew, and wrote its own rows under, meanwhile.
    std::vector<qint64> othersKeys;
    // Read after verification ends, so it includes the draws of both sides.
    qint64 generatorAfter = 0;
};

/// Verifies one member's address (its city and ZIP change, so two audit rows are written); while
/// the corrector writes the city, another attachment draws `others` keys from
/// TRANSACTION_TABLE_ID and writes an AUTO_AUDIT row of a ZIP change and a MEMBER_TRANSACTION row
/// under each.
inline Outcome verifyWhileAnotherDraws(const testsupport::TestDatabase &db,
                                       TSQLConnection &connection, int memberKey, int others)
{
    TClientDataSet record;
    for (const char *name : {"MEMBER_TABLE_ID", "ADDRESS_1", "CITY", "STATE", "ZIP", "PLUS_4"})
        record.FieldDefs().Add(QLatin1String(name), ftString, 50);
    record.CreateDataSet();
    record.Append();
    record.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->SetAsString(QString::number(memberKey));
    record.FieldByName(QStringLiteral("ADDRESS_1"))->SetAsString(QStringLiteral("12 ELM STREET"));
    record.FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Troy"));
    record.FieldByName(QStringLiteral("STATE"))->SetAsString(QStringLiteral("NY"));
    record.FieldByName(QStringLiteral("ZIP"))->SetAsString(QStringLiteral("12180"));
    record.FieldByName(QStringLiteral("PLUS_4"))->SetAsString(QStringLiteral("1234"));
    record.Post();

    Outcome outcome;
    fb::Attachment other = db.attach();
    // Attached only after the starting values are posted, so filling in "Troy" above does not
    // trigger it. It captures locals by reference and is therefore valid only while this function
    // runs.
    record.FieldByName(QStringLiteral("CITY"))->OnChange = [&](TField *) {
        fb::Transaction t(other);
        for (int i = 0; i < others; ++i) {
            // Generator draws lie outside transaction control in Firebird, so each one counts at
            // once for other attachments, even before the commit below. From a generator value of
            // 100, three passes give 101, 102 and 103.
            const qint64 key =
                other
                    .queryValue(t, QStringLiteral("SELECT GEN_ID(TRANSACTION_TABLE_ID, 1) FROM "
                                                  "RDB$DATABASE"))
                    .toInt64();
            outcome.othersKeys.push_back(key);
            other.execute(
                t,
                QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, "
                               "FIELD_NAME, OLD_VALUE, NEW_VALUE) VALUES (?, 'MEMBER', "
                               "'ZIP', 'Other old', 'Other new')"),
                {key});
            // Uses memberKey + 1 so that these rows can be told apart from those of the member
            // being verified.
            other.execute(t,
                          QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                                         "MEMBER_TABLE_ID, ACTIVITY_CODE, TRANSACTION_DATE, "
                                         "USER_CODE) VALUES (?, ?, 'OTHER', ?, 'OTHER')"),
                          {key, memberKey + 1, QDateTime::currentDateTime()});
        }
        // Commits before the handler returns, so the other rows are already in the database when
        // the corrector carries on.
        t.commit();
    };

    const TVerifyAddressFromOrvekHandler kept = VerifyAddressFromOrvekHandler;
    // Against the record above, the city goes from Troy to ALBANY and the ZIP from 12180 to 12203;
    // state and plus-4 stay equal, and the street differs only in letter case.
    VerifyAddressFromOrvekHandler = [](const QJsonObject &, int &, TSQLConnection *) {
        return QJsonObject{
            {QStringLiteral("verification"),
             QJsonObject{{QStringLiteral("Status"), 31},
                         {QStringLiteral("Address"),
                          QJsonObject{{QStringLiteral("Address1"), QStringLiteral("12 Elm Street")},
                                      {QStringLiteral("City"), QStringLiteral("ALBANY")},
                                      {QStringLiteral("State"), QStringLiteral("NY")},
                                      {QStringLiteral("PostalCode"), QStringLiteral("12203")},
                                      {QStringLiteral("Zip4"), QStringLiteral("1234")}}}}}};
    };
    // Puts the global handler back on every exit, including an exception from the verification, so
    // later tests do not get this canned reply.
    struct Restore
    {
        const TVerifyAddressFromOrvekHandler &kept;
        ~Restore() { VerifyAddressFromOrvekHandler = kept; }
    } restore{kept};

    TzbvAddressCorrector corrector;
    corrector.Database = &connection;
    corrector.DataSet = &record;
    corrector.SourceKeyFieldName = QStringLiteral("MEMBER_TABLE_ID");
    corrector.SourceAddress1FieldName = QStringLiteral("ADDRESS_1");
    corrector.SourceCityFieldName = QStringLiteral("CITY");
    corrector.SourceStateFieldName = QStringLiteral("STATE");
    corrector.SourceZipFieldName = QStringLiteral("ZIP");
    corrector.SourcePlus4FieldName = QStringLiteral("PLUS_4");
    corrector.AuditActivityCode = QStringLiteral("CN");
    // Auditing must be requested explicitly, as the default options hold only voAddress.
    corrector.SetProcessOptions({framework::voAddress, framework::voAudit});
    corrector.SetActive(true);
    corrector.VerifyDatasetAddress();
    outcome.auditKey = corrector.LastTTIDUsed();
    // An increment of 0 reads the generator without advancing it.
    outcome.generatorAfter =
        db.queryValue(QStringLiteral("SELECT GEN_ID(TRANSACTION_TABLE_ID, 0) FROM RDB$DATABASE"))
            .toInt64();
    return outcome;
}

} // namespace auditrace
