// The online-form configuration window and the fixed-layout submissions review window on an
// embedded database with offscreen widgets: import types made once per form with their names
// intact, handler rows of the chosen type; and "Import Member" creating or updating a member
// with its audit as one transaction, or nothing at all.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "imports/FormStack.h"
#include "imports/FormstackConfig.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "imports/core/FormStackReview.h"
#include "imports/core/FormStackWindows.h"
#include "imports/core/ImportTables.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>

using testsupport::TestDatabase;

namespace tst_imp_formstack_review {

/// The stored form of a number is the number reversed.
class ReviewGovId : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    // Reversal turns "123456789" into "987654321", so a test can tell at once whether a column
    // holds the plain or the stored form.
    QString Encrypt(const QString &value) override
    {
        QString reversed(value);
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    }
    // Reversing twice gives back the original, so one routine serves both directions.
    QString Decrypt(const QString &value) override { return Encrypt(value); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

/// The review window on a site that keeps identification numbers encrypted.
class ReviewWindow : public TFormStackForm
{
public:
    using TFormStackForm::TFormStackForm;

protected:
    // Keeps whatever the base class reports and overrides just two settings. With EncryptedSSN on,
    // newMemberFromSubmission expects the masked number in MEMBER_ID and the stored form in
    // E_MEMBER_ID; UserName is the value it expects in CREATED_BY.
    TFormStackReviewSite ReviewSite() override
    {
        TFormStackReviewSite site = TFormStackForm::ReviewSite();
        site.EncryptedSSN = true;
        site.UserName = QStringLiteral("TESTER");
        return site;
    }
};

// Does nothing unless TH_SCREENSHOT_DIR is set. The result of save() is ignored, so a directory
// that can't be written never fails a test.
void saveReviewShot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(name));
}

} // namespace tst_imp_formstack_review

using namespace tst_imp_formstack_review;

// Qt Test runs the private slots in declaration order, calling init() and cleanup() around each
// test and each data row. The database and its connections are shared by all tests, so
// independence rests on init() emptying the tables.
class TestImpFormstackReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loadImportTypesOncePerFormWithNamesIntact();
    void newHandlerRowTakesTheChosenType();
    void nameAndAddressParts();
    void newMemberFromSubmission_data();
    void newMemberFromSubmission();
    void duplicateFlows_data();
    void duplicateFlows();
    void failureMidImportLeavesNothing();
    void missingAnswerStopsBeforeWriting();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    qint64 count(const QString &sql);
    QString text(const QString &sql);
    /// One membership application; `address` is the compound address answer.
    void application(int submission, const QString &first, const QString &last,
                     const QString &address, const QString &gender);

    // Declared first because the connections below are opened on it; cleanupTestCase() releases it
    // last.
    std::unique_ptr<TestDatabase> m_db;
    // A connection separate from m_c, used to seed and inspect tables. It sees the windows' work
    // only once that is committed.
    fb::Attachment m_admin;
    std::unique_ptr<facadetest::Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
    // Registered by address through SetGovIdService(), so it has to live until cleanupTestCase()
    // registers nullptr.
    ReviewGovId m_govId;
};

// The order matters: the database comes first, then the two connections. The exception has to
// exist before the trigger that raises it can be created.
void TestImpFormstackReview::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    SetGovIdService(&m_govId);
    AddCommonFieldHandlers();
    // Starts the sequence far above 42, the member key that duplicateFlows() inserts by hand.
    exec("ALTER SEQUENCE MEMBER_TABLE_ID RESTART WITH 7000");
    exec("CREATE EXCEPTION TEST_REVIEW_INJECTED 'injected failure'");
    // Created inactive, so updates of MEMBER work in every test except
    // failureMidImportLeavesNothing(), which switches it on.
    exec("CREATE TRIGGER TEST_MEMBER_UPDATE_FAILS FOR MEMBER INACTIVE BEFORE UPDATE AS BEGIN "
         "EXCEPTION TEST_REVIEW_INJECTED; END");
}

// Undoes the setup in reverse: global registrations first, then the prompt scope and both
// connections, and the database they depend on last.
void TestImpFormstackReview::cleanupTestCase()
{
    KnownFieldHandlers().Clear();
    SetGovIdService(nullptr);
    m_scope.reset();
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

void TestImpFormstackReview::init()
{
    m_prompts.clear();
    // Rows that refer to others go first: handlers before their import type, audit rows before
    // their transaction, and MEMBER after the tables that carry its key. Table names can't be
    // bound as parameters, so they are spliced into the text.
    for (const char *table :
         {"FORMSTACK_DATA", "FS_IMPORT_FIELD_HANDLER", "FS_IMPORT_TYPE", "AUTO_AUDIT",
          "MEMBER_TRANSACTION", "JOB_APPLICANT", "MEMBER_OTHER", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // Pins the environment's clock so that results don't vary with the day of the run.
    m_c->folder.environment.setNow(QDateTime(QDate(2026, 3, 4), QTime(11, 0)));
}

// Runs after a failed test too, so it has to cope with any state a test can leave behind.
void TestImpFormstackReview::cleanup()
{
    // Harmless when the trigger is already inactive; without it, a failure in the one test that
    // activates it would spread to later tests.
    exec("ALTER TRIGGER TEST_MEMBER_UPDATE_FAILS INACTIVE");
    // A test that stopped halfway may leave the shared connection inside a transaction, which the
    // next test would inherit.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
    // Comes last because QVERIFY2 returns on failure, and the steps above must have run by then. A
    // prompt that no test announced fails the test here.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Each call is its own committed transaction, which is what makes the seeded rows visible to the
// connection the windows use.
void TestImpFormstackReview::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    fb::Statement s(m_admin, t, sql);
    s.setValues(params);
    s.execute();
    t.commit();
}

// Returns the single value of the query as an integer. Besides counts, the tests use it to read
// keys. The new transaction on every call lets it see what has been committed since the last one.
qint64 TestImpFormstackReview::count(const QString &sql)
{
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql).toInt64();
}

// NULL becomes a null QString, which compares equal to an empty one. Trimming removes the blanks
// that pad fixed-length CHAR columns.
QString TestImpFormstackReview::text(const QString &sql)
{
    fb::Transaction t(m_admin);
    const fb::Value v = m_admin.queryValue(t, sql);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Writes seven rows to FORMSTACK_DATA, one per answer, tied together by the submission number and
// all belonging to form 600.
void TestImpFormstackReview::application(int submission, const QString &first, const QString &last,
                                         const QString &address, const QString &gender)
{
    // Each entry is field name, text value and date value. The name and address are compound
    // answers of "key = value" lines, and the identification number goes in already in its stored
    // form.
    const QList<std::tuple<QString, QString, QString>> answers = {
        {"member_name", QStringLiteral("first = %1\nlast = %2").arg(first, last), QString()},
        {"member_date_of_birth", "05/17/1980", "1980-05-17 00:00:00"},
        {"member_social_security_number", m_govId.Encrypt("123456789"), QString()},
        {"member_address", address, QString()},
        {"member_email", "ann@example.org", QString()},
        {"member_gender", gender, QString()},
        {"member_phone", "555-1234", QString()},
    };
    // An empty date is bound as NULL, since an empty string is no valid timestamp.
    for (const auto &[name, value, date] : answers)
        exec("insert into FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, "
             "SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE, FIELD_DATE_VALUE) values (?, 600, "
             "'Application', '2026-03-01 10:00:00', ?, ?, ?)",
             {submission, name, value, date.isEmpty() ? fb::Value() : fb::Value(date)});
}

void TestImpFormstackReview::loadImportTypesOncePerFormWithNamesIntact()
{
    // Form 600 gets seven rows and form 601 one, so the two import types expected below show that
    // types are made per form, not per row.
    application(1, "Ann", "Lee", "address = 1 Main St\ncity = Springfield", "Female");
    // The doubled apostrophes are SQL escaping; the stored name is O'Brien's "Dues" Form, with
    // both kinds of quote to upset any careless building of SQL from it.
    exec("insert into FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, FIELD_NAME) "
         "values (2, 601, 'O''Brien''s \"Dues\" Form', 'member_dues')");
    TFormstackConfigForm form;
    form.show();
    QCOMPARE(form.ImportTypesCombo->count(), 0);
    // The second round finds both types already present: the question is asked again, but the
    // count has to stay at 2.
    for (int round = 0; round < 2; ++round) {
        // Queued before the click because the prompt is answered while the click is being handled.
        m_prompts.expectMessage(mrYes, QStringLiteral("haven't been setup yet"));
        QTest::mouseClick(form.LoadImportTypesBtn, Qt::LeftButton);
        QCOMPARE(count("select count(*) from FS_IMPORT_TYPE"), qint64(2));
    }
    QCOMPARE(text("select FORM_NAME from FS_IMPORT_TYPE where FORMSTACK_FORM_ID = 601"),
             QStringLiteral("O'Brien's \"Dues\" Form"));
    QCOMPARE(text("select SUBMISSIONS_GRID_FIELDS from FS_IMPORT_TYPE where FORMSTACK_FORM_ID = "
                  "600"),
             importtables_sql::SDefaultGridFields);
    // A new type starts out allowed to insert members but not to update them.
    QCOMPARE(
        m_db->queryRows("select PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, "
                        "LOCATOR_PARAMS, ALLOW_INSERT, ALLOW_UPDATE from FS_IMPORT_TYPE "
                        "where FORMSTACK_FORM_ID = 600"),
        (QList<QStringList>{{"MEMBER", "MEMBER_TABLE_ID", formstackwindows_defaults::SLocatorSql,
                             formstackwindows_defaults::SLocatorParams, "T", "F"}}));
    QCOMPARE(form.ImportTypesCombo->count(), 2);
    // Cancel makes nothing.
    exec("delete from FS_IMPORT_TYPE where FORMSTACK_FORM_ID = 601");
    // Form 601 has lost its type, so answering yes would bring the count back to 2; after Cancel
    // it stays at 1.
    m_prompts.expectMessage(mrCancel);
    QTest::mouseClick(form.LoadImportTypesBtn, Qt::LeftButton);
    QCOMPARE(count("select count(*) from FS_IMPORT_TYPE"), qint64(1));
}

void TestImpFormstackReview::newHandlerRowTakesTheChosenType()
{
    application(1, "Ann", "Lee", "address = 1 Main St", "Female");
    exec("insert into FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, FORM_NAME, FIELD_NAME) "
         "values (2, 601, 'Dues', 'member_dues')");
    // Makes both types directly, without the button and its question, so that the window finds
    // them when it opens.
    InsertImportTypes(*m_c->database);
    TFormstackConfigForm form;
    form.show();
    QCOMPARE(form.ImportTypesCombo->count(), 2);
    QVERIFY(form.HandlerCombo->Items().contains(QStringLiteral("TFormStackNameHandler")));
    // Index 1 is the type of form 601 and index 0 that of form 600. The close-up handler is called
    // directly, standing in for a user's pick from the list.
    form.ImportTypesCombo->SetItemIndex(1);
    form.ImportTypesComboCloseUp();
    // Reads the generated key of the type, not a number of rows.
    const int chosen = int(count("select IMPORT_TYPE_TABLE_ID from FS_IMPORT_TYPE where "
                                 "FORMSTACK_FORM_ID = 601"));
    QCOMPARE(form.ImportType, chosen);
    // Only field names submitted for the chosen form are offered; the seven answers of form 600
    // must not appear.
    QCOMPARE(form.DataElementCombo->Items(), QStringList{QStringLiteral("member_dues")});
    QVERIFY(!form.FSHandlerSDS->FieldByName(QStringLiteral("IMPORT_TYPE_TABLE_ID"))->Visible());
    saveReviewShot(form, QStringLiteral("imp_formstack_config.png"));

    // The test fills in just the element and the handler name. The import type is left out on
    // purpose: the query after Post() checks that the window supplied it.
    form.FSHandlerSDS->Append();
    form.FSHandlerSDS->FieldByName(QStringLiteral("DATA_ELEMENT_NAME"))
        ->SetAsString(QStringLiteral("member_dues"));
    form.FSHandlerSDS->FieldByName(QStringLiteral("HANDLER_NAME"))
        ->SetAsString(QStringLiteral("TFormStackStringHandler"));
    form.FSHandlerSDS->Post();
    QCOMPARE(count("select IMPORT_TYPE_TABLE_ID from FS_IMPORT_FIELD_HANDLER where "
                   "DATA_ELEMENT_NAME = 'member_dues'"),
             qint64(chosen));
    // The row's own key was not set here either, so a positive value shows it was generated.
    QVERIFY(count("select IMPORT_FIELD_HANDLER_TABLE_ID from FS_IMPORT_FIELD_HANDLER") > 0);

    // Another type shows its own rows.
    form.ImportTypesCombo->SetItemIndex(0);
    // The table still holds the row posted above; the count of 0 shows that the dataset is limited
    // to the chosen type.
    form.ImportTypesComboCloseUp();
    QCOMPARE(form.FSHandlerSDS->RecordCount(), 0);
    QVERIFY(form.DataElementCombo->Items().contains(QStringLiteral("member_gender")));
}

// Needs no window or table rows. The hyphen in "Lee-Smith" and the blanks in "Spring Field" and "1
// Main St" check that values are split at the equals sign and line end only.
void TestImpFormstackReview::nameAndAddressParts()
{
    TCustFormStackDataContainer data;
    data.ProcessName(QStringLiteral("prefix = Dr\nfirst = Ann\ninitial = Q\nlast = Lee-Smith\n"
                                    "suffix = Jr"));
    data.ProcessAddress(QStringLiteral("address = 1 Main St\naddress2 = Apt 2\ncity = Spring "
                                       "Field\nstate = IL\nzip = 62701"));
    QCOMPARE(
        (QStringList{data.Prefix, data.FirstName, data.MidInitial, data.LastName, data.Suffix}),
        (QStringList{"Dr", "Ann", "Q", "Lee-Smith", "Jr"}));
    QCOMPARE((QStringList{data.Address, data.Address2, data.City, data.State, data.Zip}),
             (QStringList{"1 Main St", "Apt 2", "Spring Field", "IL", "62701"}));
    // Case is ignored for the two known words, and any other text, such as "X", comes back
    // unchanged.
    QCOMPARE(FormStackGenderCode(QStringLiteral("Female")), QStringLiteral("F"));
    QCOMPARE(FormStackGenderCode(QStringLiteral("mAlE")), QStringLiteral("M"));
    QCOMPARE(FormStackGenderCode(QStringLiteral("X")), QStringLiteral("X"));
}

// The address2 column acts as a flag: the test looks only at whether it is empty, and compares the
// stored line with "Apt 2".
void TestImpFormstackReview::newMemberFromSubmission_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("address2");
    QTest::newRow("with a second line")
        << "address = 1 Main St\naddress2 = Apt 2\ncity = Springfield\nstate = IL\nzip = 62701"
        << "APT 2";
    QTest::newRow("without one") << "address = 1 Main St\ncity = Springfield\nstate = IL\nzip = "
                                    "62701"
                                 << QString();
}

void TestImpFormstackReview::newMemberFromSubmission()
{
    QFETCH(QString, address);
    QFETCH(QString, address2);
    // Two submissions, so that the test can see 10 selected first and 11 take its place after the
    // import.
    application(10, "Ann", "Lee", address, "Female");
    application(11, "Bo", "Kay", "address = 2 Elm St", "Male");
    ReviewWindow form;
    form.show();
    QCOMPARE(form.FormStackSummarySDS->RecordCount(), 2);
    QCOMPARE(form.SelectedSubmissionId(), 10);
    if (!address2.isEmpty())
        saveReviewShot(form, QStringLiteral("imp_formstack_review.png"));
    m_prompts.expectMessage(mrOk, formstackreview_messages::SCreated + QStringLiteral("Ann Lee"));
    QTest::mouseClick(form.CreateMemberButton, Qt::LeftButton);

    // Names are expected in upper case and the address as typed. Of 123456789 only the last four
    // digits remain readable, as 000-00-6789, while the full number is kept reversed in
    // E_MEMBER_ID. NULLs print as "<null>" so they can't pass for empty text.
    QCOMPARE(
        m_db->queryRows("select FIRST_NAME, LAST_NAME, GENDER, MEMBER_STATUS_CODE, "
                        "MEMBER_ID, E_MEMBER_ID, BIRTHDATE, ADDRESS_1, CITY, STATE, ZIP, "
                        "HOME_E_MAIL, HOME_PHONE, CREATED_BY from MEMBER",
                        QStringLiteral("<null>")),
        (QList<QStringList>{{"ANN", "LEE", "F", "Z", "000-00-6789", m_govId.Encrypt("123456789"),
                             "1980-05-17", "1 Main St", "Springfield", "IL", "62701",
                             "ann@example.org", "555-1234", "TESTER"}}));
    QCOMPARE(text("select ADDRESS_2 from MEMBER"), address2.isEmpty() ? QString() : "Apt 2");
    const QString mtid = text("select MEMBER_TABLE_ID from MEMBER");
    // The companion rows must carry the key of the new member. Each table was emptied by init(),
    // so one value per table is enough to check.
    for (const char *table : {"MEMBER_OTHER", "MEMBER_UNION", "JOB_APPLICANT"})
        QCOMPARE(text(QStringLiteral("select MEMBER_TABLE_ID from %1").arg(QLatin1String(table))),
                 mtid);
    QCOMPARE(text("select REFERRAL_STATUS_CODE from JOB_APPLICANT"), QStringLiteral("UNEMPLOYED"));
    // One distinct key here, and the maximum equal to mtid below, mean that the linked answers all
    // point to the new member.
    QCOMPARE(count("select count(distinct MEMBER_TABLE_ID) from FORMSTACK_DATA where "
                   "FORMSTACK_ID = 10"),
             qint64(1));
    QCOMPARE(text("select max(MEMBER_TABLE_ID) from FORMSTACK_DATA where FORMSTACK_ID = 10"), mtid);
    // The submission left the list.
    QCOMPARE(form.FormStackSummarySDS->RecordCount(), 1);
    QCOMPARE(form.SelectedSubmissionId(), 11);
}

// Columns are the answer to the duplicate question, the number of members afterwards, and whether
// the submission ends up linked. The existing member counts as one, so only "create" reaches 2.
void TestImpFormstackReview::duplicateFlows_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("members");
    QTest::addColumn<bool>("linked");
    QTest::newRow("update") << int(mrYes) << 1 << true;
    QTest::newRow("create") << int(mrNo) << 2 << true;
    QTest::newRow("cancel") << int(mrCancel) << 1 << false;
}

void TestImpFormstackReview::duplicateFlows()
{
    QFETCH(int, answer);
    QFETCH(int, members);
    QFETCH(bool, linked);
    // Same number and first name; last name, address and phone differ.
    exec("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, LAST_NAME_MIXED, "
         "FIRST_NAME_MIXED, BIRTHDATE, HOME_E_MAIL, GENDER, ADDRESS_1_MIXED, CITY_MIXED, STATE, "
         "ZIP, HOME_PHONE, CARD_NUMBER, MI) values (42, '000-00-6789', ?, 'Lee', 'Ann', "
         "'1980-05-17', 'ANN@EXAMPLE.ORG', 'F', '9 Old Rd', 'Springfield', 'il', '62701', "
         "'555-1234', 'C-42', NULL)",
         {m_govId.Encrypt("123456789")});
    // Against the seeded member this changes the last name from Lee to Lee-Smith and the address
    // from 9 Old Rd to 1 Main St; the state differs only in case.
    application(20, "Ann", "Lee-Smith",
                "address = 1 Main St\ncity = Springfield\nstate = IL\nzip "
                "= 62701",
                "Female");
    ReviewWindow form;
    form.show();
    // The question has to show the existing member's card number, which is how the user can tell
    // whom the submission matched.
    m_prompts.expectMessage(TModalResult(answer), QStringLiteral("Card Number: C-42"));
    // Yes and No are each followed by a closing message. Cancel has none queued, so a message
    // shown there would be caught by cleanup().
    if (answer == mrYes)
        m_prompts.expectMessage(mrOk, formstackreview_messages::SUpdated +
                                          QStringLiteral("Ann Lee-Smith"));
    if (answer == mrNo)
        m_prompts.expectMessage(mrOk, formstackreview_messages::SCreated +
                                          QStringLiteral("Ann Lee-Smith"));
    QTest::mouseClick(form.CreateMemberButton, Qt::LeftButton);

    QCOMPARE(count("select count(*) from MEMBER"), qint64(members));
    // The comparison turns the count into a bool to match the linked column.
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where MEMBER_TABLE_ID is not null") > 0,
             linked);
    QCOMPARE(form.FormStackSummarySDS->RecordCount(), linked ? 0 : 1);
    if (answer == mrYes) {
        // STATE keeps its old "il" although the submission says IL, because a difference in case
        // alone is not a change. On this path ADDRESS_1 is stored in upper case.
        QCOMPARE(m_db->queryRows("select LAST_NAME, ADDRESS_1, STATE from MEMBER"),
                 (QList<QStringList>{{"LEE-SMITH", "1 MAIN ST", "il"}}));
        // One transaction and one audit row per entry; the name and the first address line
        // have a second entry for their mixed-case column. E-mail and state differing only in
        // case, and the unchanged city, zip, phone and gender have none.
        QCOMPARE(m_db->queryRows("select a.FIELD_NAME, a.OLD_VALUE, a.NEW_VALUE from AUTO_AUDIT "
                                 "a join MEMBER_TRANSACTION t on t.TRANSACTION_TABLE_ID = "
                                 "a.TRANSACTION_TABLE_ID where t.MEMBER_TABLE_ID = 42 and "
                                 "t.ACTIVITY_CODE = 'CN' and t.TRANSACTION_BATCH_TABLE_ID = -1000 "
                                 "and t.USER_CODE = 'FORMSTACK' order by a.FIELD_NAME",
                                 QStringLiteral("<null>")),
                 (QList<QStringList>{{"ADDRESS_1", "9 OLD RD", "1 MAIN ST"},
                                     {"ADDRESS_1_MIXED", "9 OLD RD", "1 Main St"},
                                     {"LAST_NAME", "LEE", "LEE-SMITH"},
                                     {"LAST_NAME_MIXED", "LEE", "Lee-Smith"}}));
        // The join above sees only transactions matching its filters; this total shows that there
        // are no others.
        QCOMPARE(count("select count(*) from MEMBER_TRANSACTION"), qint64(4));
        QCOMPARE(text("select max(MEMBER_TABLE_ID) from FORMSTACK_DATA"), QStringLiteral("42"));
    } else {
        // Creating a second member or cancelling leaves no audit rows, since no existing member is
        // changed.
        QCOMPARE(count("select count(*) from AUTO_AUDIT"), qint64(0));
    }
}

void TestImpFormstackReview::failureMidImportLeavesNothing()
{
    // The member row is written, then its columns are set: that update fails.
    exec("ALTER TRIGGER TEST_MEMBER_UPDATE_FAILS ACTIVE");
    application(30, "Ann", "Lee", "address = 1 Main St", "Female");
    ReviewWindow form;
    form.show();
    QString error;
    try {
        // Called directly and not through a mouse click, because an exception must not travel
        // through Qt's event delivery; this way it reaches the catch below.
        form.CreateMemberButtonClick();
    } catch (const Exception &e) {
        error = e.Message();
    }
    QVERIFY2(error.contains(QStringLiteral("injected failure")), qPrintable(error));
    // MEMBER is included although its insert succeeded before the failing update: a count of 0
    // shows that the insert was rolled back with the rest.
    for (const char *table : {"MEMBER", "MEMBER_OTHER", "MEMBER_UNION", "JOB_APPLICANT"})
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))),
                 qint64(0));
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where MEMBER_TABLE_ID is not null"),
             qint64(0));
    // Reads the list again from the database; the submission has to be there still, ready for
    // another attempt.
    form.RefreshDatasets();
    QCOMPARE(form.FormStackSummarySDS->RecordCount(), 1);
    // Checked here because cleanup() would quietly roll back a transaction left open.
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFormstackReview::missingAnswerStopsBeforeWriting()
{
    application(40, "Ann", "Lee", "address = 1 Main St", "Female");
    // Leaves six of the seven answers, so the import meets a missing field rather than an empty
    // value.
    exec("delete from FORMSTACK_DATA where FIELD_NAME = 'member_email'");
    ReviewWindow form;
    form.show();
    QString error;
    try {
        form.CreateMemberButtonClick();
    } catch (const Exception &e) {
        error = e.Message();
    }
    // Compares the whole message, so the missing field has to be named. If nothing is thrown,
    // error stays empty and this fails.
    QCOMPARE(error, QStringLiteral("Cannot locate member_email in Formstack data"));
    QCOMPARE(count("select count(*) from MEMBER"), qint64(0));
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestImpFormstackReview)
#include "tst_imp_formstack_review.moc"
