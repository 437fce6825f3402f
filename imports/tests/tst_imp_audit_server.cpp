// Two workstations write the online-form import's audit at once on a Firebird server: their keys
// interleave (both draw before either writes), yet no key is given twice and no audit row of one
// is overwritten by the other.

#include "data/tests/FacadeTestSupport.h"
#include "imports/core/FormStackAuditServices.h"
#include "imports/core/FormStackImportServices.h"
#include "platform/fb/Statement.h"
#include "platform/sql/TransactionScope.h"

#include <QtTest>
#include <set>

// Needs a reachable Firebird server, because the two connections have to hold open transactions on
// the same database together.
class TestImpAuditServer : public QObject
{
    Q_OBJECT

private slots:
    void twoWorkstationsAuditAtOnce();
};

void TestImpAuditServer::twoWorkstationsAuditAtOnce()
{
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::OnServer);
    fb::Attachment admin = db.attach();
    {
        // The block ends this transaction before the stations connect, and the commit makes the
        // audited field and both members visible to them.
        fb::Transaction t(admin);
        admin.executeImmediate(t, QStringLiteral("insert into AUDIT_FIELDS (TABLE_NAME, "
                                                 "FIELD_NAME) values ('MEMBER', 'HOME_PHONE')"));
        admin.executeImmediate(t, QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, "
                                                 "LAST_NAME_MIXED) values (1, 'Lee')"));
        admin.executeImmediate(t, QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, "
                                                 "LAST_NAME_MIXED) values (2, 'Young')"));
        t.commit();
    }
    facadetest::Connected first(db, QStringLiteral("IMPORT_A"));
    facadetest::Connected second(db, QStringLiteral("IMPORT_B"));
    // Borrows the database from first or second, which outlive it. Each station audits its own
    // member, so the two do not compete for a member row.
    struct Workstation
    {
        TDatabase *database;
        int member;
        QString tag;
    };
    const Workstation stations[] = {{first.database.get(), 1, QStringLiteral("A")},
                                    {second.database.get(), 2, QStringLiteral("B")}};

    // Two stations in six rounds give 12 transactions, 12 batches and 12 audit rows.
    const int rounds = 6;
    std::map<qint64, QString> written; // transaction key -> the value its audit row must hold
    std::set<qint64> batches;
    for (int round = 0; round < rounds; ++round) {
        // Declared before audits and therefore destroyed after them: the transactions outlast the
        // services that use them, also when a failed check leaves the function early.
        std::vector<std::unique_ptr<TransactionScope>> units;
        std::vector<std::shared_ptr<TFormStackAuditServices>> audits;
        // Both draw their keys before either writes.
        for (const Workstation &w : stations) {
            // Stays open until the commits at the end of the round, so both stations' transactions
            // overlap.
            units.push_back(std::make_unique<TransactionScope>(*w.database));
            auto services =
                std::make_shared<TFormStackImportServices>(w.database, nullptr, nullptr, nullptr);
            services->SetTargetId(Variant(w.member));
            auto audit = TFormStackAuditServices::Create(services);
            // Unique for each station and round, from "A-0" to "B-5", so a row found later can be
            // traced to its writer.
            const QString value = QStringLiteral("%1-%2").arg(w.tag).arg(round);
            audit->AddAudit(TAuditedField(QStringLiteral("MEMBER"), QStringLiteral("HOME_PHONE")),
                            Variant::null(), Variant(value));
            // emplace leaves an existing entry alone and returns false in second, which exposes a
            // repeated key, also one from an earlier round.
            QVERIFY2(written.emplace(audit->GetTransId(), value).second,
                     "a transaction key was given twice");
            QVERIFY2(batches.insert(audit->GetAuditBatchId()).second,
                     "a batch key was given twice");
            audits.push_back(audit);
        }
        for (auto &audit : audits) {
            QString msg;
            QVERIFY(audit->WriteAudits(msg));
        }
        // Commits follow both writes, so the second station writes while the first one's rows are
        // still uncommitted.
        for (auto &unit : units)
            unit->commit();
    }

    // Started after the last commit so that it sees the rows of every round.
    fb::Transaction t(admin);
    // Yields one row per audit with its transaction key, new value and batch key, read below as
    // columns 0, 1 and 2.
    fb::Statement rows(admin, t,
                       QStringLiteral("select t.TRANSACTION_TABLE_ID, a.NEW_VALUE, "
                                      "b.TRANSACTION_BATCH_TABLE_ID from MEMBER_TRANSACTION t "
                                      "join AUTO_AUDIT a on a.TRANSACTION_TABLE_ID = "
                                      "t.TRANSACTION_TABLE_ID join TRANSACTION_BATCH b on "
                                      "b.TRANSACTION_BATCH_TABLE_ID = "
                                      "t.TRANSACTION_BATCH_TABLE_ID"));
    fb::ResultSet r = rows.openCursor();
    std::map<qint64, QString> found;
    std::set<qint64> foundBatches;
    while (r.fetchNext()) {
        QVERIFY2(found.emplace(r.asInt64(0), r.asString(1)).second,
                 "a transaction holds another workstation's audit row");
        // A batch key seen twice means that two transactions ended up in one batch.
        QVERIFY(foundBatches.insert(r.asInt64(2)).second);
    }
    // Equal maps mean that each key still holds the value its own station wrote, with none missing
    // and none added.
    QCOMPARE(found, written);
    QCOMPARE(foundBatches, batches);
    // Counted without the joins, which would drop an audit row whose transaction or batch is
    // absent.
    QCOMPARE(admin.queryValue(t, QStringLiteral("select count(*) from AUTO_AUDIT")).toInt64(),
             qint64(2 * rounds));
}

QTEST_GUILESS_MAIN(TestImpAuditServer)
#include "tst_imp_audit_server.moc"
