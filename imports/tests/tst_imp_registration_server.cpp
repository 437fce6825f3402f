// Two workstations import registrations on the same book at once on a Firebird server: the book's
// number is taken inside each import's transaction, so the second waits its turn (here: is
// refused while the first is open, and succeeds after it) and no number is handed out twice.

#include "data/tests/FacadeTestSupport.h"
#include "imports/FormStackRecordHandlers.h"
#include "imports/core/FormStackImportServices.h"
#include "platform/fb/Statement.h"
#include "platform/sql/TransactionScope.h"

#include <QtTest>
#include <set>

namespace tst_imp_registration_server {

/// A registration handler run on its own, as the importer runs it, for one member.
struct RegistrationWorkstation
{
    std::unique_ptr<facadetest::Connected> connection;
    std::shared_ptr<TFormStackImportServices> services;
    std::unique_ptr<TClientDataSet> registrations;
    std::unique_ptr<TBaseFieldHandler> handler;

    RegistrationWorkstation(const testsupport::TestDatabase &db, const QString &name, int member)
    {
        connection = std::make_unique<facadetest::Connected>(db, name);
        services = std::make_shared<TFormStackImportServices>(connection->database.get(), nullptr,
                                                              nullptr, nullptr);
        services->SetTargetId(Variant(member));
        registrations = std::make_unique<TClientDataSet>();
        for (const char *column : {"REGISTRATION_TABLE_ID", "MEMBER_TABLE_ID",
                                   "BOOK_PRIORITY_NUMBER", "REGISTRATION_NUMBER"})
            registrations->FieldDefs().Add(QLatin1String(column), ftInteger, 0);
        registrations->FieldDefs().Add(QStringLiteral("BOOK_NAME"), ftString, 35);
        registrations->FieldDefs().Add(QStringLiteral("REGISTRATION_DATE"), ftDateTime, 0);
        registrations->FieldDefs().Add(QStringLiteral("APPLICANT_PRIORITY_NUMBER"), ftFloat, 0);
        registrations->FieldDefs().Add(QStringLiteral("ACTIVE_REGISTRATION"), ftString, 1);
        registrations->CreateDataSet();
        services->SetOnDataset([this](QObject *, const QString &, TDataSet *&dataset) {
            dataset = registrations.get();
        });
        handler = std::make_unique<TFormStackSimpleJobRegHandler>();
        handler->Create(QStringLiteral("submitted"), 0, nullptr, services, QString(), QString(),
                        QStringLiteral("JOB_REFERRAL_REGISTRATION"));
    }
    /// The registration number the handler gave; raises what the handler raised.
    int registerOnBook()
    {
        handler->ProcessFieldValue(QStringLiteral("03/01/2026 14:05:09"));
        registrations->Last();
        return registrations->FieldByName(QStringLiteral("REGISTRATION_NUMBER"))->AsInteger();
    }
};

} // namespace tst_imp_registration_server

using namespace tst_imp_registration_server;

class TestImpRegistrationServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoWorkstationsNeverShareANumber();
};

void TestImpRegistrationServer::initTestCase()
{
    if (!KnownFieldHandlers().ContainsKey(QStringLiteral("TFormStackSimpleJobRegHandler")))
        AddRecordFieldHandlers();
}

void TestImpRegistrationServer::twoWorkstationsNeverShareANumber()
{
    testsupport::TestDatabase db(testsupport::TestDatabase::Where::OnServer);
    fb::Attachment admin = db.attach();
    {
        fb::Transaction t(admin);
        admin.executeImmediate(t, "insert into BOOK (BOOK_NAME, BOOK_PRIORITY_NUMBER, "
                                  "LAST_NUMBER_ASSIGNED) values ('WELDER', 1, 41)");
        for (int member = 1; member <= 4; ++member) {
            admin.executeImmediate(t, QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, "
                                                     "LAST_NAME_MIXED) values (%1, 'Lee')")
                                          .arg(member));
            admin.executeImmediate(t, QStringLiteral("insert into QUALIFIED_BOOKS "
                                                     "(MEMBER_TABLE_ID, BOOK_NAME, "
                                                     "BOOK_PRIORITY_NUMBER) values (%1, "
                                                     "'WELDER', 1)")
                                          .arg(member));
        }
        t.commit();
    }
    RegistrationWorkstation first(db, QStringLiteral("IMPORT_A"), 1);
    RegistrationWorkstation second(db, QStringLiteral("IMPORT_B"), 2);
    std::set<int> numbers;

    // Both imports are open at once: the second cannot take the book's number while the first
    // holds it, and fails as a whole.
    auto unitA = std::make_unique<TransactionScope>(*first.connection->database);
    numbers.insert(first.registerOnBook());
    {
        TransactionScope unitB(*second.connection->database);
        QVERIFY_THROWS_EXCEPTION(Exception, second.registerOnBook());
    }
    unitA->commit();
    unitA.reset();
    // Tried again once the first is in, it takes the next number.
    {
        TransactionScope unitB(*second.connection->database);
        QVERIFY(numbers.insert(second.registerOnBook()).second);
        unitB.commit();
    }
    // A rolled-back import gives its number back with everything else.
    {
        RegistrationWorkstation third(db, QStringLiteral("IMPORT_C"), 3);
        TransactionScope unitC(*third.connection->database);
        third.registerOnBook();
    }
    {
        RegistrationWorkstation fourth(db, QStringLiteral("IMPORT_D"), 4);
        TransactionScope unitD(*fourth.connection->database);
        QVERIFY(numbers.insert(fourth.registerOnBook()).second);
        unitD.commit();
    }
    QCOMPARE(numbers, (std::set<int>{42, 43, 44}));
    fb::Transaction t(admin);
    QCOMPARE(admin.queryValue(t, QStringLiteral("select LAST_NUMBER_ASSIGNED from BOOK")).toInt64(),
             qint64(44));
}

QTEST_GUILESS_MAIN(TestImpRegistrationServer)
#include "tst_imp_registration_server.moc"
