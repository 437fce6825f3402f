// The online-form import on an embedded database: the import services' look-up and the refusal
// of configuration SQL that is not one SELECT, the audit's rows and keys, and the importer with a
// window double answering its questions: one submission lands whole or not at all.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackAuditServices.h"
#include "imports/core/FormStackImportServices.h"
#include "imports/core/FormStackImporter.h"
#include "imports/core/ImportTables.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Statement.h"
#include "platform/sql/TransactionScope.h"

using testsupport::TestDatabase;

namespace tst_imp_formstack_db {

const int FormId = 500;
const int SubmissionId = 9001;
// The values are bound from the answers that LOCATOR_PARAMS names. The rows made in init fill
// LAST_NAME_MIXED alone, so the upper-case LAST_NAME compared here comes from the database: "Lee"
// is matched as "LEE".
const QString DefaultLocator = QStringLiteral(
    "select m.* from MEMBER m where m.LAST_NAME = upper(:LAST_NAME) and m.BIRTHDATE = :BIRTHDATE");

/// The stored form of a number is the number reversed, short enough for MEMBER_ID.
class ReversingGovId : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    // Turns "123-45-6789" into "9876-54-321", so the stored and the clear form are easy to tell
    // apart in a row.
    QString Encrypt(const QString &value) override
    {
        QString reversed(value);
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    }
    // Reversing twice gives the number back, so one routine serves both directions.
    QString Decrypt(const QString &value) override { return Encrypt(value); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

// Claims to have every option but gives a value for EncryptedSSN alone; other names get the
// caller's default, which for Value() is an invalid QVariant.
class SiteOptions : public IOptionsAdapter
{
public:
    // The services are given a pointer to this object, so a test can choose the kind of site by
    // setting the flag before it builds them.
    bool encryptedSSNs = true;
    bool HasOption(const QString &) const override { return true; }
    QVariant Value(const QString &name) const override { return ValueDef(name, {}); }
    QVariant ValueDef(const QString &name, const QVariant &defaultValue) const override
    {
        return name == QLatin1String("EncryptedSSN") ? QVariant(encryptedSSNs) : defaultValue;
    }
};

/// Writes its answer into the member's column named by TARGET_FIELD_NAME, as the window's
/// datasets would on posting, reports the change to the audit and marks the answer. The
/// failAt-th call (counting from 1) fails instead.
class ColumnHandler : public TBaseFieldHandler
{
public:
    // Static because the handlers are created from their registered class and a test has no object
    // to reach. init() sets all three back, or one test's count would run on into the next.
    static inline int calls = 0;
    static inline int failAt = 0;
    static inline QStringList order;

    bool ProcessField(QString &msg) override
    {
        // The count rises before the comparison, so the first call is 1 and a failAt of 0 matches
        // none. A failing call throws before it is added to the order or writes anything.
        if (++calls == failAt)
            throw Exception(QStringLiteral("injected failure"));
        order.append(FFieldName);
        // Writes through the connection of the import services, so the change belongs to the
        // importer's transaction and goes away with it on a rollback.
        TSQLConnection &db = *FImportServices->GetDatabase();
        const Variant id(int(FImportServices->GetTargetId().toInt64()));
        const QString column = FDestinationfieldName;
        // Read before the write, because the audit needs the value about to be replaced. The
        // column name is put into the text, as SQL takes parameters for values but not for names.
        const Variant old = importsql::SelectValue(
            db, QStringLiteral("select %1 from MEMBER where MEMBER_TABLE_ID = :id").arg(column),
            {{QStringLiteral("id"), id}});
        const QString answer = FImportServices->GetFieldValue(FFieldName);
        // One statement serves both cases: it changes the row of a matched member, and makes the
        // row when the target is a newly generated key.
        importsql::Execute(db,
                           QStringLiteral("update or insert into MEMBER (MEMBER_TABLE_ID, %1) "
                                          "values (:id, :v) matching (MEMBER_TABLE_ID)")
                               .arg(column),
                           {{QStringLiteral("id"), id}, {QStringLiteral("v"), Variant(answer)}});
        // Reports a change only. An old value of null counts as one, even against an empty answer.
        if (old.isNull() || old.toString() != answer)
            FAuditServices->AddAudit(TAuditedField(FTableName, column), old, Variant(answer));
        FImportServices->MarkOneSubmissionProcessed(FFieldName);
        msg.clear();
        return true;
    }
};

/// The import window's part in a run: answers the match question as scripted and records what
/// it was asked.
struct WindowDouble
{
    // Approve leaves the importer's own proposal as it is, while the others override it through
    // the reference arguments. Choose names another member through acceptedId.
    enum class Answer { Approve, CreateNew, Cancel, Choose };
    Answer answer = Answer::Approve;
    Variant chosen;
    int asked = 0;
    // Holds the number of rows offered at each question. A missing dataset is noted as -1, which
    // keeps it apart from an empty one, noted as 0.
    QList<int> candidates;
    bool succeeded = false;
    bool failed = false;

    // The callbacks hold a pointer to this object, so it has to outlive the importer's run. In
    // runImport the caller owns it, which ensures that.
    void attach(TFormStackImporter &importer)
    {
        importer.OnAmbiguous = [this](TFormStackImporter *, TDataSet *matches, bool &createNew,
                                      bool &abortImport, Variant &acceptedId) {
            ++asked;
            candidates.append(matches ? matches->RecordCount() : -1);
            switch (answer) {
            case Answer::Approve:
                break;
            case Answer::CreateNew:
                createNew = true;
                break;
            case Answer::Cancel:
                abortImport = true;
                break;
            case Answer::Choose:
                createNew = false;
                acceptedId = chosen;
                break;
            }
        };
        importer.OnSuccess = [this](TFormStackImporter *) { succeeded = true; };
        importer.OnFailure = [this](TFormStackImporter *) { failed = true; };
    }
};

} // namespace tst_imp_formstack_db

using namespace tst_imp_formstack_db;

// Test data goes in and out through m_admin, while the code under test works on m_c's connection.
// A check through the other attachment therefore sees committed work, and a rolled-back import
// shows as no change.
class TestImpFormstackDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void locatorNeedsItsAnswers_data();
    void locatorNeedsItsAnswers();
    void configurationSqlIsOneSelect_data();
    void configurationSqlIsOneSelect();
    void identificationNumberParameter_data();
    void identificationNumberParameter();
    void nullTargetRecordsKeyZero();
    void auditKeepsListedColumnsOnly();
    void unchangedSubmissionWritesOneTransactionInItsBatch();
    void batchPeriod_data();
    void batchPeriod();
    void batchPeriodChangedBetweenRunsIsSeenByTheNextRun();
    void oneMatchIsConfirmedThenAppliedWhole();
    void createNewMakesAKey();
    void noMatchWithoutInsert_data();
    void noMatchWithoutInsert();
    void failureAfterSecondHandlerLeavesNothing();
    void elementsDifferingInCaseStopTheImport();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    qint64 count(const QString &sql);
    QString text(const QString &sql);
    std::shared_ptr<TFormStackImportServices> services();
    /// Runs the importer with the window double; returns the error it raised, empty on success.
    QString runImport(WindowDouble &window, QStringList *errors = nullptr);
    /// Rows of every table an import writes.
    QList<qint64> writtenRows();

    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_admin;
    std::unique_ptr<facadetest::Connected> m_c;
    ReversingGovId m_govId;
    SiteOptions m_options;
    // The services work on bare pointers to these two datasets, so the fixture keeps them alive.
    // Calling services() again replaces both, after which an object built earlier must not be
    // asked for its answers or handlers.
    std::unique_ptr<TClientDataSet> m_handlers;
    std::unique_ptr<TClientDataSet> m_answers;
};

void TestImpFormstackDb::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    SetGovIdService(&m_govId);
    // The name has to equal HANDLER_NAME in the handler rows that init() inserts, as that is how a
    // row finds its class.
    AddKnownFieldHandler(FieldHandlerClassOf<ColumnHandler>(QStringLiteral("TTestColumnHandler")));
    // Puts generated keys far above the fixed members 1 to 3, so a new member cannot collide with
    // them and can be known by its key.
    exec(QStringLiteral("ALTER SEQUENCE MEMBER_TABLE_ID RESTART WITH 1000"));
    // HOME_PHONE and CITY_MIXED are audited and ZIP is not. The handlers change all three, so ZIP
    // is the change the audit is expected to leave out.
    exec(QStringLiteral("insert into AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) values ('MEMBER', "
                        "'HOME_PHONE')"));
    exec(QStringLiteral("insert into AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) values ('MEMBER', "
                        "'CITY_MIXED')"));
}

// The global factory and registries outlast this object. They are emptied first, so they let go of
// the services before the connection beneath them closes, and of m_govId before it is destroyed.
void TestImpFormstackDb::cleanupTestCase()
{
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    RegisteredFieldHandlers().Clear();
    KnownFieldHandlers().Clear();
    SetGovIdService(nullptr);
    m_handlers.reset();
    m_answers.reset();
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

// Rebuilds the same starting point for each test: one import type, four handlers, one submission
// of seven answers and three members. The counts compared later, such as 7 answers or 3 members,
// come from here.
void TestImpFormstackDb::init()
{
    for (const char *table :
         {"FS_IMPORT_RESULT", "FORMSTACK_DATA", "FS_IMPORT_FIELD_HANDLER", "FS_IMPORT_TYPE",
          "AUTO_AUDIT", "TRANSACTION_BATCH", "MEMBER_TRANSACTION", "MEMBER", "OPTION_VALUE"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // LOCATOR_PARAMS ties each SQL parameter to an answer; "member_name.last" takes the part
    // "last" out of the answer "first = Ann\nlast = Lee". Inserting and updating are both allowed,
    // and a test that needs otherwise changes this row.
    exec(QStringLiteral(
             "insert into FS_IMPORT_TYPE (IMPORT_TYPE_TABLE_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, LOCATOR_PARAMS, KEY_GENERATION, "
             "ALLOW_INSERT, ALLOW_UPDATE) values (1, ?, 'Membership', 'MEMBER', "
             "'MEMBER_TABLE_ID', ?, 'LAST_NAME=member_name.last,BIRTHDATE=member_date_of_birth', "
             "'select Gen_id(MEMBER_TABLE_ID, 1) from RDB$DATABASE', 'T', 'T')"),
         {FormId, DefaultLocator});
    // Keys against SORT_ORDER, so the order shows which one rules; member_fax has no answer.
    const QList<std::tuple<int, QString, QString, int>> handlers = {
        {1, "member_city", "CITY_MIXED", 20},
        {2, "member_zip", "ZIP", 30},
        {3, "member_phone", "HOME_PHONE", 10},
        {4, "member_fax", "FAX", 40},
    };
    // By key the elements would run city, zip, phone, fax, but by SORT_ORDER they run phone, city,
    // zip, fax. The order recorded by the handlers shows which rule is in force.
    for (const auto &[key, element, column, sort] : handlers)
        exec(QStringLiteral("insert into FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
                            "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, "
                            "TARGET_FIELD_NAME, HANDLER_NAME, SORT_ORDER) values (?, 1, ?, "
                            "'MEMBER', ?, 'TTestColumnHandler', ?)"),
             {key, element, column, sort});
    // Three of the seven have a handler: phone, city and zip. Name and birth date feed the
    // locator, the number is kept in its reversed form, and the notes are there to show that an
    // answer without a handler is still marked as processed.
    const QList<std::pair<QString, QString>> answers = {
        {"member_name", "first = Ann\nlast = Lee"},
        {"member_date_of_birth", "1980-05-17"},
        {"member_phone", "555-1234"},
        {"member_city", "Springfield"},
        {"member_zip", "62701"},
        {"member_ssn", m_govId.Encrypt(QStringLiteral("123-45-6789"))},
        {"member_notes", "no handler for this one"},
    };
    for (const auto &[name, value] : answers)
        exec(QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, "
                            "FORM_NAME, FIELD_NAME, FIELD_VALUE) values (?, ?, 'Membership', ?, "
                            "?)"),
             {SubmissionId, FormId, name, value});
    // Members 1 and 2 share a last name but not a birth date, so the name alone finds two. Member
    // 2's number is member 1's reversed, which lets the number tests tell the two forms apart.
    // Member 3 is the one to pick by hand.
    const QList<std::tuple<int, QString, QString, QString>> members = {
        {1, "123-45-6789", "Lee", "1980-05-17"},
        {2, "9876-54-321", "Lee", "1975-01-01"},
        {3, "333-44-5555", "Young", "1990-01-01"},
    };
    // Each starts with the same phone and city, and ZIP stays null. The card number comes from the
    // key, so member 1 has C1.
    for (const auto &[key, id, last, born] : members)
        exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                            "FIRST_NAME_MIXED, BIRTHDATE, HOME_PHONE, CITY_MIXED, "
                            "MEMBER_TYPE_CODE, CARD_NUMBER) values (?, ?, ?, 'Ann', ?, "
                            "'555-0000', 'Old Town', 'REG', 'C' || ?)"),
             {key, id, last, born, key});
    m_options.encryptedSSNs = true;
    ColumnHandler::calls = 0;
    ColumnHandler::failAt = 0;
    ColumnHandler::order.clear();
    // A fixed clock gives fixed results: the batch is named after 02/10/2026 and its default
    // period ends on 2026-02-28.
    m_c->folder.environment.setNow(QDateTime(QDate(2026, 2, 10), QTime(9, 30)));
}

// Runs after a failed test as well. A transaction left open on the connection would keep its
// locks, and the deletes in the next init() come from another attachment.
void TestImpFormstackDb::cleanup()
{
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
}

// Parameters fill the question marks by position. The commit makes the rows visible to the
// connection under test.
void TestImpFormstackDb::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    fb::Statement s(m_admin, t, sql);
    s.setValues(params);
    s.execute();
    t.commit();
}

// Returns the first value of the query as a number, so it also serves to read a single key.
qint64 TestImpFormstackDb::count(const QString &sql)
{
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql).toInt64();
}

// Null comes back as an empty string, and trimming removes the padding of fixed-length columns, so
// results compare with plain literals.
QString TestImpFormstackDb::text(const QString &sql)
{
    fb::Transaction t(m_admin);
    const fb::Value v = m_admin.queryValue(t, sql);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Loads the handler rows and the answers at the time of the call, so a test has to change its data
// first. The form, the answers and the submission are set here, ready for findID or an importer.
std::shared_ptr<TFormStackImportServices> TestImpFormstackDb::services()
{
    TSQLConnection &db = *m_c->database;
    m_handlers = importsql::Select(db, formstackimporter_sql::SHandlerRows,
                                   {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(FormId)}});
    m_answers = importsql::Select(
        db, QStringLiteral("select * from FORMSTACK_DATA where FORMSTACK_ID = :id"),
        {{QStringLiteral("id"), Variant(SubmissionId)}});
    auto s = std::make_shared<TFormStackImportServices>(&db, m_handlers.get(), &m_options, nullptr);
    s->SetFormStackFormId(FormId);
    s->SetFieldSource(m_answers.get());
    s->SetFormStackId(SubmissionId);
    return s;
}

// Turns the result of a run into a string: empty for success, the message for an error, and
// "abort: " before the message for a silent cancel.
QString TestImpFormstackDb::runImport(WindowDouble &window, QStringList *errors)
{
    auto s = services();
    TFormStackImporter importer(s, nullptr, m_c->database.get());
    FieldHandlerFactory().FImportServices = s;
    // The handlers reach their services through the factory. They must be given the importer's own
    // audit object, or the changes they report would not be among those the importer writes.
    FieldHandlerFactory().FAuditServices = importer.AuditServices();
    window.attach(importer);
    QStringList own;
    try {
        importer.Execute(errors ? *errors : own);
    } catch (const EAbort &e) {
        return QStringLiteral("abort: ") + e.Message();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// Taken before and after a run and compared as a whole, so a row left behind in one table shows
// even when the others are unchanged. Of the answers, just the processed ones are counted.
QList<qint64> TestImpFormstackDb::writtenRows()
{
    return {count("select count(*) from MEMBER_TRANSACTION"),
            count("select count(*) from AUTO_AUDIT"),
            count("select count(*) from TRANSACTION_BATCH"),
            count("select count(*) from FS_IMPORT_RESULT"),
            count("select count(*) from FORMSTACK_DATA where PROCESSED = 'T'"),
            count("select count(*) from MEMBER")};
}

// An outcome of -1 stands for a look-up refused with the given message; otherwise the value is the
// look-up's result.
void TestImpFormstackDb::locatorNeedsItsAnswers_data()
{
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("birthDate");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    // Replaces in a copy, since replace() changes the string it is called on and DefaultLocator is
    // shared.
    const QString orLocator = QString(DefaultLocator).replace(" and ", " or ");
    const QString blank = QStringLiteral("member_date_of_birth") +
                          formstackimportservices_messages::SBlankLocatorValues;
    // Member 1 is the one Lee born on 1980-05-17, so both answers together find a single row.
    QTest::newRow("both answers") << DefaultLocator << "1980-05-17" << int(known) << "";
    QTest::newRow("and, blank birth date") << DefaultLocator << "" << -1 << blank;
    // With OR the name is enough to search by, so the blank date is accepted. Members 1 and 2 are
    // both called Lee, which makes the outcome ambiguous.
    QTest::newRow("or, blank birth date") << orLocator << "" << int(ambiguous) << "";
    // "ORDER" and, in the next row, "FORMAT" contain the letters OR without being the operator.
    // Both locators still join their conditions with AND, so a blank birth date has to be refused.
    QTest::newRow("ORDER BY is no OR") << DefaultLocator + " order by m.MEMBER_TABLE_ID"
                                       << "" << -1 << blank;
    QTest::newRow("FORMAT is no OR") << "select m.*, m.FIRST_NAME as FORMAT from MEMBER m where "
                                        "m.LAST_NAME = upper(:LAST_NAME) and "
                                        "m.BIRTHDATE = :BIRTHDATE"
                                     << "" << -1 << blank;
    // Both answers are present but no Lee was born on that day. This is an ordinary outcome and
    // not an error.
    QTest::newRow("no match") << DefaultLocator << "2001-01-01" << int(unknown) << "";
}

void TestImpFormstackDb::locatorNeedsItsAnswers()
{
    QFETCH(QString, locator);
    QFETCH(QString, birthDate);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    exec(QStringLiteral("update FS_IMPORT_TYPE set LOCATOR_SQL = ?"), {locator});
    // Has to come before services(), which reads the answers.
    exec(QStringLiteral("update FORMSTACK_DATA set FIELD_VALUE = ? where FIELD_NAME = "
                        "'member_date_of_birth'"),
         {birthDate});
    auto s = services();
    try {
        const TFindIDResult r = s->findID(SubmissionId);
        // Reaching this line means nothing was thrown, so the row must be one that expects no
        // message.
        QVERIFY2(message.isEmpty(), "the look-up was not refused");
        QCOMPARE(int(r.LookupOutcome), outcome);
        // The result set is handed over for each outcome, even with no match, while the ID is
        // filled only when a single member was found.
        QVERIFY(r.lookupResultDS);
        if (r.LookupOutcome == known)
            QCOMPARE(r.ID.toInt(), 1);
        else
            QVERIFY(r.ID.isNull());
    } catch (const EFormStackImportServices &e) {
        // The refusal of a blank value has to arrive as another kind of exception. This type is
        // caught ahead of its base, so it cannot pass for the expected one.
        QFAIL(qPrintable(e.Message()));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
}

// Each row puts a statement into one of the two configuration columns and names the refusal
// expected, which carries the column's name.
void TestImpFormstackDb::configurationSqlIsOneSelect_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    using namespace configurationsql_messages;
    const QString locator = QStringLiteral("LOCATOR_SQL");
    const QString keyGen = QStringLiteral("KEY_GENERATION");
    QTest::newRow("UPDATE as locator")
        << locator << "update MEMBER set LAST_NAME_MIXED = 'Gone' where LAST_NAME = :LAST_NAME"
        << SNotOneSelect.arg(locator);
    // Two statements in one text do not get through the prepare, so the message differs from that
    // of a single statement of the wrong kind.
    QTest::newRow("SELECT then DELETE")
        << locator << "select 1 from RDB$DATABASE; delete from MEMBER" << SNotPrepared.arg(locator);
    // The procedure would leave its mark in the session table and not in MEMBER, which is why the
    // test counts sessions too.
    QTest::newRow("EXECUTE PROCEDURE")
        << locator << "execute procedure REGISTER_CURRENT_USER('INTRUDER')"
        << SNotOneSelect.arg(locator);
    // Begins with SELECT and reads one table, yet is refused: the first word alone does not
    // decide.
    QTest::newRow("SELECT FOR UPDATE")
        << locator << "select m.* from MEMBER m where m.LAST_NAME = :LAST_NAME for update"
        << SNotOneSelect.arg(locator);
    QTest::newRow("DELETE as key generation")
        << keyGen << "delete from MEMBER" << SNotOneSelect.arg(keyGen);
}

// Expects an exception and also that the database is as before: the members and the number of
// sessions are taken first and compared at the end.
void TestImpFormstackDb::configurationSqlIsOneSelect()
{
    QFETCH(QString, column);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    exec(QStringLiteral("update FS_IMPORT_TYPE set %1 = ?").arg(column), {sql});
    const QList<QStringList> before = m_db->queryRows(
        QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME_MIXED from MEMBER order by 1"));
    const qint64 sessions = count("select count(*) from ZBV_USER_SESSION");
    auto s = services();
    TFormStackImporter importer(s, nullptr, m_c->database.get());
    try {
        // The two columns are used at different points: the locator by findID and the key
        // generation by the importer's GenerateId.
        if (column == QLatin1String("LOCATOR_SQL"))
            s->findID(SubmissionId);
        else
            importer.GenerateId();
        QFAIL("the statement was run");
    } catch (const Exception &e) {
        // The engine's reason follows a refused prepare.
        QVERIFY2(e.Message().startsWith(message.section(QLatin1Char('\r'), 0, 0)),
                 qPrintable(e.Message()));
    }
    QCOMPARE(m_db->queryRows(
                 QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME_MIXED from MEMBER order by 1")),
             before);
    QCOMPARE(count("select count(*) from ZBV_USER_SESSION"), sessions);
}

// The answer is stored as "9876-54-321". A plain site decrypts it to "123-45-6789" and finds
// member 1; an encrypted site looks for it as it stands and finds member 2.
void TestImpFormstackDb::identificationNumberParameter_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("member");
    // Member 1 holds the clear number, member 2 the stored (reversed) form of it.
    QTest::newRow("plain site compares the decrypted number") << false << 1;
    QTest::newRow("encrypted site compares the number as stored") << true << 2;
}

void TestImpFormstackDb::identificationNumberParameter()
{
    QFETCH(bool, encrypted);
    QFETCH(int, member);
    // Swaps the locator for one that looks for the number alone, so the form of the number decides
    // which member is found.
    exec(QStringLiteral("update FS_IMPORT_TYPE set LOCATOR_SQL = 'select m.* from MEMBER m where "
                        "m.MEMBER_ID = :SSN', LOCATOR_PARAMS = 'SSN=member_ssn'"));
    m_options.encryptedSSNs = encrypted;
    auto s = services();
    QCOMPARE(s->GetEncryptedSSNs(), encrypted);
    const TFindIDResult r = s->findID(SubmissionId);
    QCOMPARE(int(r.LookupOutcome), int(known));
    QCOMPARE(r.ID.toInt(), member);
}

// Setting a null target after a real one resets the key to 0 and starts the result list afresh:
// the DOCUMENT entry added for target 42 is gone, and one entry with the value 0 is left.
void TestImpFormstackDb::nullTargetRecordsKeyZero()
{
    auto s = services();
    s->SetTargetId(Variant(42));
    s->AddResultID(QStringLiteral("DOCUMENT.DOCUMENT_TABLE_ID"), QStringLiteral("7"));
    s->SetTargetId(Variant::null());
    QCOMPARE(s->GetTargetId().toInt(), 0);
    QCOMPARE(s->GetResultIDs().Text().trimmed(), QStringLiteral("MEMBER.MEMBER_TABLE_ID=0"));
}

namespace tst_imp_formstack_db {
/// AUDIT_FIELDS cannot list a column twice (its key forbids it); a subclass can.
class TwiceListedAudit : public TFormStackAuditServices
{
public:
    explicit TwiceListedAudit(IImportServicesPtr services)
        : TFormStackAuditServices(std::move(services))
    {
    }
    // The base call fills the list from AUDIT_FIELDS, and CITY_MIXED is then added a second time.
    void InitAuditFields() override
    {
        TFormStackAuditServices::InitAuditFields();
        FAuditFields.emplace_back(QStringLiteral("MEMBER"), QStringLiteral("CITY_MIXED"));
    }
};
} // namespace tst_imp_formstack_db

// One audit row is written for each listing that matches. ZIP is not listed and gives none,
// HOME_PHONE gives one, CITY_MIXED is listed twice and gives two, and the lower-case names match
// nothing.
void TestImpFormstackDb::auditKeepsListedColumnsOnly()
{
    auto s = services();
    s->SetTargetId(Variant(1));
    auto audit = std::make_shared<TwiceListedAudit>(s);
    audit->InitAuditFields();
    audit->AddAudit(TAuditedField("MEMBER", "ZIP"), Variant::null(), Variant("62701"));
    audit->AddAudit(TAuditedField("MEMBER", "HOME_PHONE"), Variant("555-0000"),
                    Variant("555-1234"));
    audit->AddAudit(TAuditedField("MEMBER", "CITY_MIXED"), Variant("Old Town"),
                    Variant("Springfield"));
    // Names compare with case.
    audit->AddAudit(TAuditedField("member", "home_phone"), Variant("a"), Variant("b"));
    // The writing needs a transaction on the connection, and the commit comes before the query
    // because queryRows looks from outside it.
    TransactionScope unit(*m_c->database);
    QString msg;
    QVERIFY(audit->WriteAudits(msg));
    QCOMPARE(msg, formstackaudit_messages::SSuccess);
    unit.commit();
    QCOMPARE(m_db->queryRows(QStringLiteral("select FIELD_NAME, OLD_VALUE, NEW_VALUE from "
                                            "AUTO_AUDIT where TRANSACTION_TABLE_ID = %1 order by "
                                            "FIELD_NAME")
                                 .arg(audit->GetTransId())),
             QList<QStringList>({{"CITY_MIXED", "Old Town", "Springfield"},
                                 {"CITY_MIXED", "Old Town", "Springfield"},
                                 {"HOME_PHONE", "555-0000", "555-1234"}}));
}

// No change is reported to the audit, yet the submission still leaves a member transaction and a
// batch, with no rows in AUTO_AUDIT.
void TestImpFormstackDb::unchangedSubmissionWritesOneTransactionInItsBatch()
{
    auto s = services();
    s->SetTargetId(Variant(1));
    // The last name and the card number given here come back as the transaction's SNAP columns,
    // "Lee" and "C1".
    s->SetMemberInfo(TMemberInfo("Lee", "", "REG", "C1", "", "B", "Ann"));
    auto audit = TFormStackAuditServices::Create(s);
    TransactionScope unit(*m_c->database);
    QString msg;
    QVERIFY(audit->WriteAudits(msg));
    unit.commit();
    QCOMPARE(count("select count(*) from AUTO_AUDIT"), qint64(0));
    const QList<QStringList> transactions = m_db->queryRows(QStringLiteral(
        "select TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, ACTIVITY_CODE, TRANSACTION_NUMBER, STATUS, "
        "SNAP_LAST_NAME, SNAP_CARD_NUMBER, TRANSACTION_BATCH_TABLE_ID from MEMBER_TRANSACTION"));
    QCOMPARE(transactions.size(), 1);
    // The first seven columns are compared at once. The eighth is the batch key, which is
    // generated, so it is checked against the audit's own value below.
    QCOMPARE(transactions.at(0).mid(0, 7), QStringList({QString::number(audit->GetTransId()), "1",
                                                        "CN", "-1", "65536", "Lee", "C1"}));
    // The batch the transaction names exists: written once, before it.
    const QString batch = transactions.at(0).at(7);
    QCOMPARE(batch, QString::number(audit->GetAuditBatchId()));
    // The date in the code and the period both follow from the clock set in init(): 10 February
    // 2026, and the last day of that month. The cast leaves any time of day out of the comparison.
    QCOMPARE(m_db->queryRows(QStringLiteral("select BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, "
                                            "cast(BATCH_PERIOD as date) from TRANSACTION_BATCH "
                                            "where TRANSACTION_BATCH_TABLE_ID = %1")
                                 .arg(batch)),
             QList<QStringList>(
                 {{"Formstack Import Audits 02/10/2026", "FORMSTACKUPDATE", "T", "2026-02-28"}}));
}

void TestImpFormstackDb::batchPeriod_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QDate>("period");
    // A null string means that no option row is inserted, unlike the "empty" row below, which
    // stores an option without text. Both fall back to the month's end.
    QTest::newRow("no option: the month's end") << QString() << QDate(2026, 2, 28);
    QTest::newRow("a date") << "03/31/2026" << QDate(2026, 3, 31);
    QTest::newRow("not a date") << "next month" << QDate(2026, 2, 28);
    QTest::newRow("empty") << "" << QDate(2026, 2, 28);
}

void TestImpFormstackDb::batchPeriod()
{
    QFETCH(QString, option);
    QFETCH(QDate, period);
    // isNull tells the missing option from the empty one; isEmpty would treat them alike.
    if (!option.isNull())
        exec(QStringLiteral("insert into OPTION_VALUE (OPTION_CODE, OPTION_VALUE) values "
                            "('DefaultPeriod', ?)"),
             {option});
    auto audit = TFormStackAuditServices::Create(services());
    QCOMPARE(audit->GetAuditBatchPeriod(), period);
}

void TestImpFormstackDb::batchPeriodChangedBetweenRunsIsSeenByTheNextRun()
{
    exec(QStringLiteral("insert into OPTION_VALUE (OPTION_CODE, OPTION_VALUE) values "
                        "('DefaultPeriod', '03/31/2026')"));
    // The same services object is used for two audits in turn. The second still gives 03/31 after
    // the option has changed, so the value is kept with the services and not with the audit. A new
    // services object gives 04/30.
    auto run = services();
    QCOMPARE(TFormStackAuditServices::Create(run)->GetAuditBatchPeriod(), QDate(2026, 3, 31));
    exec(QStringLiteral("update OPTION_VALUE set OPTION_VALUE = '04/30/2026' where OPTION_CODE = "
                        "'DefaultPeriod'"));
    // A run reads it once, for all its submissions; the next run reads it again.
    QCOMPARE(TFormStackAuditServices::Create(run)->GetAuditBatchPeriod(), QDate(2026, 3, 31));
    QCOMPARE(TFormStackAuditServices::Create(services())->GetAuditBatchPeriod(),
             QDate(2026, 4, 30));
}

// Follows a submission through its whole course, with the default answer Approve. One match is
// still put to the user, and it is applied only after that.
void TestImpFormstackDb::oneMatchIsConfirmedThenAppliedWhole()
{
    WindowDouble window;
    QStringList errors;
    QCOMPARE(runImport(window, &errors), QString());
    QVERIFY(errors.isEmpty());
    QCOMPARE(window.asked, 1);
    QCOMPARE(window.candidates, QList<int>{1});
    QVERIFY(window.succeeded && !window.failed);
    // SORT_ORDER, then key; the element without an answer is skipped.
    QCOMPARE(ColumnHandler::order, QStringList({"member_phone", "member_city", "member_zip"}));
    QCOMPARE(m_db->queryRows(QStringLiteral(
                 "select HOME_PHONE, CITY_MIXED, ZIP from MEMBER where MEMBER_TABLE_ID = 1")),
             QList<QStringList>({{"555-1234", "Springfield", "62701"}}));
    // Every answer, the unmapped ones too, is applied to member 1 with its result key.
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where PROCESSED = 'T' and "
                   "MEMBER_TABLE_ID = 1"),
             qint64(7));
    QCOMPARE(m_db->queryRows(QStringLiteral(
                 "select distinct r.RESULT_KEY_NAME, r.RESULT_KEY_VALUE from FS_IMPORT_RESULT r")),
             QList<QStringList>({{"MEMBER.MEMBER_TABLE_ID", "1"}}));
    // One result row for each of the seven answers, including the four that have no handler.
    QCOMPARE(count("select count(*) from FS_IMPORT_RESULT"), qint64(7));
    QVERIFY(m_db->queryRows(importtables_sql::SOpenSubmissions).isEmpty());
    QCOMPARE(m_db->queryRows(QStringLiteral(
                 "select t.MEMBER_TABLE_ID, t.SNAP_LAST_NAME, b.BATCH_TYPE_CODE from "
                 "MEMBER_TRANSACTION t join TRANSACTION_BATCH b on b.TRANSACTION_BATCH_TABLE_ID "
                 "= t.TRANSACTION_BATCH_TABLE_ID")),
             QList<QStringList>({{"1", "Lee", "FORMSTACKUPDATE"}}));
    // ZIP was changed as well but is not in AUDIT_FIELDS, so two rows remain.
    QCOMPARE(
        m_db->queryRows(QStringLiteral("select FIELD_NAME from AUTO_AUDIT order by FIELD_NAME")),
        QList<QStringList>({{"CITY_MIXED"}, {"HOME_PHONE"}}));

    // Importing it again adds nothing.
    const QList<qint64> after = writtenRows();
    WindowDouble again;
    // The first run marked the answers as processed, so the second ends with an error before the
    // match question is asked.
    QCOMPARE(runImport(again), formstackimporter_messages::SNothingToImport.arg(SubmissionId));
    QCOMPARE(again.asked, 0);
    QVERIFY(again.failed);
    QCOMPARE(writtenRows(), after);
}

// The locator finds member 1, but the user asks for a new member. The key comes from
// KEY_GENERATION, and the handlers create the row under it.
void TestImpFormstackDb::createNewMakesAKey()
{
    WindowDouble window;
    window.answer = WindowDouble::Answer::CreateNew;
    QCOMPARE(runImport(window), QString());
    QCOMPARE(window.asked, 1);
    // Reads the generated key from the one transaction written, as the test cannot know it
    // beforehand.
    const qint64 key = count("select MEMBER_TABLE_ID from MEMBER_TRANSACTION");
    QVERIFY(key > 1000);
    QCOMPARE(m_db->queryRows(QStringLiteral("select HOME_PHONE, CITY_MIXED from MEMBER where "
                                            "MEMBER_TABLE_ID = %1")
                                 .arg(key)),
             QList<QStringList>({{"555-1234", "Springfield"}}));
    // The matched member is untouched, and a new member's snapshot is empty.
    QCOMPARE(text("select HOME_PHONE from MEMBER where MEMBER_TABLE_ID = 1"),
             QStringLiteral("555-0000"));
    QCOMPARE(text("select coalesce(SNAP_LAST_NAME, '') from MEMBER_TRANSACTION"), QString());
    QCOMPARE(count(QStringLiteral("select count(*) from FORMSTACK_DATA where MEMBER_TABLE_ID = %1")
                       .arg(key)),
             qint64(7));
}

// A member of 0 means that nothing may be written. With inserting switched off, asking for a new
// member has the same outcome as Cancel.
void TestImpFormstackDb::noMatchWithoutInsert_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("member");
    QTest::newRow("cancel is silent")
        << int(WindowDouble::Answer::Cancel)
        << "abort: " + formstackimporter_messages::SImportCancelled << 0;
    QTest::newRow("choosing nobody is a cancel")
        << int(WindowDouble::Answer::CreateNew)
        << "abort: " + formstackimporter_messages::SImportCancelled << 0;
    QTest::newRow("a member chosen through the search")
        << int(WindowDouble::Answer::Choose) << QString() << 3;
}

void TestImpFormstackDb::noMatchWithoutInsert()
{
    QFETCH(int, answer);
    QFETCH(QString, outcome);
    QFETCH(int, member);
    exec(QStringLiteral("update FS_IMPORT_TYPE set ALLOW_INSERT = 'F'"));
    // Changes the last name to one that no member has. ascii_char(10) is the line break that
    // separates the parts of the answer.
    exec(QStringLiteral("update FORMSTACK_DATA set FIELD_VALUE = 'first = Ann' || ascii_char(10) "
                        "|| 'last = Nobody' where FIELD_NAME = 'member_name'"));
    const QList<qint64> before = writtenRows();
    WindowDouble window;
    // The test data carries the answer as an int, so it is turned back into the enumeration here.
    // The chosen member is set for each row but used by Choose alone.
    window.answer = WindowDouble::Answer(answer);
    window.chosen = Variant(3);
    QCOMPARE(runImport(window), outcome);
    // No match: the question is still asked, once, offering no candidate.
    QCOMPARE(window.asked, 1);
    // An empty dataset is handed over, not a null one, which the window double would have noted as
    // -1.
    QCOMPARE(window.candidates, QList<int>{0});
    if (member == 0) {
        QVERIFY(window.failed);
        QCOMPARE(writtenRows(), before);
        // After a cancel the submission is still listed as open, so it can be imported later.
        QCOMPARE(m_db->queryRows(importtables_sql::SOpenSubmissions),
                 QList<QStringList>({{QString::number(SubmissionId)}}));
    } else {
        QCOMPARE(text("select HOME_PHONE from MEMBER where MEMBER_TABLE_ID = 3"),
                 QStringLiteral("555-1234"));
        // The chosen member was updated and no new one was made: there are still the three from
        // init().
        QCOMPARE(count("select count(*) from MEMBER"), qint64(3));
    }
}

// Phone and city have already been written when the third handler, for the ZIP, throws. Both
// changes have to disappear again together with the audit and the marks.
void TestImpFormstackDb::failureAfterSecondHandlerLeavesNothing()
{
    const QList<qint64> before = writtenRows();
    const QList<QStringList> members = m_db->queryRows(QStringLiteral(
        "select MEMBER_TABLE_ID, HOME_PHONE, CITY_MIXED, ZIP from MEMBER order by 1"));
    ColumnHandler::failAt = 3;
    WindowDouble window;
    QCOMPARE(runImport(window), QStringLiteral("injected failure"));
    QCOMPARE(ColumnHandler::order, QStringList({"member_phone", "member_city"}));
    QVERIFY(window.failed && !window.succeeded);
    QCOMPARE(writtenRows(), before);
    // Compares the values too, because the row counts would stay the same even if a changed phone
    // had been left behind.
    QCOMPARE(m_db->queryRows(QStringLiteral(
                 "select MEMBER_TABLE_ID, HOME_PHONE, CITY_MIXED, ZIP from MEMBER order by 1")),
             members);
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where PROCESSED is not null or "
                   "MEMBER_TABLE_ID is not null"),
             qint64(0));
    QCOMPARE(m_db->queryRows(importtables_sql::SOpenSubmissions),
             QList<QStringList>({{QString::number(SubmissionId)}}));
    // Checked here because cleanup() would roll back an open transaction; the importer has to have
    // closed its own by now.
    QVERIFY(!m_c->database->InTransaction());
}

// Adds a handler for MEMBER_CITY beside the one for member_city. Names that differ only in case
// count as duplicates, and the import stops before the match question and before anything is
// written.
void TestImpFormstackDb::elementsDifferingInCaseStopTheImport()
{
    exec(QStringLiteral("insert into FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
                        "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, "
                        "TARGET_FIELD_NAME, HANDLER_NAME, SORT_ORDER) values (5, 1, "
                        "'MEMBER_CITY', 'MEMBER', 'CITY_MIXED', 'TTestColumnHandler', 50)"));
    const QList<qint64> before = writtenRows();
    WindowDouble window;
    QCOMPARE(runImport(window),
             formstackimporter_messages::SDuplicateHandler + QStringLiteral("MEMBER_CITY"));
    QCOMPARE(window.asked, 0);
    QCOMPARE(writtenRows(), before);
}

// No widget is used here, since WindowDouble takes the window's place, so the tests run without a
// GUI application.
QTEST_GUILESS_MAIN(TestImpFormstackDb)
#include "tst_imp_formstack_db.moc"
