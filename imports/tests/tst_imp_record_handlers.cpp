// Field handlers of the online-form import on an embedded database, run by the importer as the
// import window runs them: registrations with their numbers, dates, activity and result rows;
// skills and job conditions; uploaded files and report PDFs filed as documents; a beneficiary
// written once; and text opt-ins sent to the relay only after the import is committed.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "imports/FormStackRecordHandlers.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackImportServices.h"
#include "imports/core/FormStackImporter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Statement.h"
#include "platform/sql/DataSetProvider.h"
#include "platform/sql/SQLDataSet.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using testsupport::TestDatabase;

namespace tst_imp_record_handlers {

// Runs whole imports against a test database and checks the rows, reported errors and relay calls
// they leave behind. init() empties the tables and adds one form type with two members; a test
// then adds its handler rows and answers with handler(), child() and answer(), which commit at
// once. runImport() loads those rows, connects services, datasets and importer, and returns the
// text of a raised error. Handlers and answers must therefore be in place before runImport() is
// called. The database, the connections and the temporary folder are shared by all tests.
const int RecordFormId = 700;
const int RecordMemberId = 1;

/// Site options: the folders and the encrypted-ID switch.
class RecordOptions : public IOptionsAdapter
{
public:
    QMap<QString, QVariant> values;
    bool HasOption(const QString &name) const override { return values.contains(name); }
    QVariant Value(const QString &name) const override { return values.value(name); }
    QVariant ValueDef(const QString &name, const QVariant &d) const override
    {
        // A stored value wins even when it is false, as EncryptedSSN is here; the default is for
        // names that are absent.
        return values.contains(name) ? values.value(name) : d;
    }
};

/// A dataset of one table's rows of the target, written back when the import succeeds, as the
/// import window's datasets are.
struct RecordTableRows
{
    // Declared in the order they depend on each other. Destruction runs backwards, so the client
    // dataset goes before its provider and the provider before its query.
    TSQLQuery query;
    TDataSetProvider provider;
    TClientDataSet rows;

    RecordTableRows(TSQLConnection &connection, const QString &table, const QString &key)
    {
        query.SetSQLConnection(&connection);
        // Table and key names cannot be bound as parameters, so they are put into the text; they
        // come from the fixed map in runImport(). The row ID is bound.
        query.SQL().SetText(QStringLiteral("select * from %1 where %2 = :id").arg(table, key));
        provider.SetDataSet(&query);
        rows.SetProvider(&provider);
    }
    void open(int id)
    {
        // The parameter has to be set before Open(), which runs the query through the provider.
        query.Params()[0].SetAsInteger(id);
        rows.Open();
    }
};

/// A handler that fails, to undo an import after the handlers before it ran.
class RecordFailingHandler : public TBaseFieldHandler
{
public:
    // Overrides ProcessField itself, so it raises whatever the answer is.
    bool ProcessField(QString &) override { throw Exception(QStringLiteral("injected failure")); }
};

} // namespace tst_imp_record_handlers

using namespace tst_imp_record_handlers;

class TestImpRecordHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void twoBooksTwoRegistrations();
    void equalTimesOneSecondApart();
    void invalidSubmissionTime();
    void skillsOnceAndUnknownConditionsReported();
    void uploadedFilesInsideTheFolderOnly_data();
    void uploadedFilesInsideTheFolderOnly();
    void beneficiaryWrittenOnceWhateverTheOrder();
    void optInAfterCommitOnly_data();
    void optInAfterCommitOnly();
    void attachReportsWithAndWithoutAnswer_data();
    void attachReportsWithAndWithoutAnswer();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    qint64 count(const QString &sql);
    void handler(int key, const QString &element, const QString &handlerName, const QString &table,
                 const QString &column, const QString &options = {});
    void child(int key, int parent, const QString &element, const QString &handlerName, int sort);
    void answer(int submission, const QString &name, const QString &value);
    /// Imports the submission into member `member`; the error raised, empty on success.
    QString runImport(int submission, int member = RecordMemberId, QStringList *errors = nullptr);

    // Declared ahead of the attachment and the connection that use it, so it would also be
    // destroyed after them.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_admin;
    std::unique_ptr<facadetest::Connected> m_c;
    RecordOptions m_options;
    // Lives as long as the test object and is not emptied between tests, so files written for one
    // data row are still there for the next.
    QTemporaryDir m_folder;
    // One entry for each relay call: the opt-in flag, the phone numbers and the database name.
    QList<std::tuple<bool, QStringList, QString>> m_relayed;
    // Not reset by init(), so answer rows get distinct keys over the whole run.
    int m_nextAnswer = 1;
};

void TestImpRecordHandlers::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    // Handler rows name their class as text, so the classes have to be known under those names
    // before an import runs.
    AddCommonFieldHandlers();
    AddRecordFieldHandlers();
    AddKnownFieldHandler(FieldHandlerClassOf<RecordFailingHandler>(QStringLiteral("TTestFailing")));
    InstallKzwReportPack();
    // Records the call in place of sending anything. It captures this, so cleanupTestCase() takes
    // it out again before the object goes away.
    SetTextOptInRelay([this](bool optIn, const QStringList &numbers, const QString &database) {
        m_relayed.append({optIn, numbers, database});
    });
    // Reports success without starting a program, so a handler that opens a file does not bring up
    // a viewer during the test.
    ShellOpenHandler = [](const QString &, const QString &, const QStringList &) {
        return ShellSuccess;
    };
}

void TestImpRecordHandlers::cleanupTestCase()
{
    SetTextOptInRelay({});
    ShellOpenHandler = {};
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    RegisteredFieldHandlers().Clear();
    KnownFieldHandlers().Clear();
    // The import's connection goes first, then the administrative attachment, and last the
    // database that both are attached to.
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

void TestImpRecordHandlers::init()
{
    // MEMBER comes last, after the tables whose rows carry a member's key. This runs before each
    // data row too, so every case starts from the same empty tables.
    for (const char *table :
         {"FS_IMPORT_RESULT",        "FORMSTACK_DATA",     "FS_IMPORT_CHILD_FIELD_HNDLR",
          "FS_IMPORT_FIELD_HANDLER", "FS_IMPORT_TYPE",     "AUTO_AUDIT",
          "TRANSACTION_BATCH",       "MEMBER_TRANSACTION", "JOB_REFERRAL_REGISTRATION",
          "REGISTRATION_ACTIVITY",   "QUALIFIED_BOOKS",    "BOOK",
          "JOB_APPLICANT",           "APPLICANT_SKILL",    "JOB_SKILL",
          "APPLICANT_CONDITION",     "JOB_CONDITION",      "DOCUMENT",
          "MEMBER_BENEFICIARY",      "REPORT_LISTING",     "MEMBER"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // LOCATOR_PARAMS fills :ID from the answer named member_key, which runImport() adds; that is
    // how a submission finds its member. The type permits updates but not inserts of members.
    exec(QStringLiteral("insert into FS_IMPORT_TYPE (IMPORT_TYPE_TABLE_ID, FORMSTACK_FORM_ID, "
                        "FORM_NAME, PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, "
                        "LOCATOR_PARAMS, ALLOW_INSERT, ALLOW_UPDATE) values (1, ?, 'Dispatch', "
                        "'MEMBER', 'MEMBER_TABLE_ID', 'select m.* from MEMBER m where "
                        "m.MEMBER_TABLE_ID = :ID', 'ID=member_key', 'F', 'T')"),
         {RecordFormId});
    // The member's number ends in the row ID: member 1 has 123-45-6781 and member 2 has
    // 123-45-6782.
    for (int id : {1, 2})
        exec(QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME_MIXED, "
                            "FIRST_NAME_MIXED, MEMBER_ID) values (?, 'Lee', 'Ann', ?)"),
             {id, QStringLiteral("123-45-678%1").arg(id)});
    // Replaces the whole map, which also removes the upload folder option that an earlier test
    // inserted.
    m_options.values = {{"DocumentStorageDirectory", m_folder.path()},
                        {"CustomReportDirectory", m_folder.path()},
                        {"EncryptedSSN", false}};
    m_relayed.clear();
    // A fixed time, later than the submission times used below, keeps the results independent of
    // the day the tests run.
    m_c->folder.environment.setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 15)));
}

void TestImpRecordHandlers::cleanup()
{
    // The services of the last import hold plain pointers to datasets local to runImport(), which
    // are gone by now.
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    // A check that fails leaves its test early, so an open transaction is rolled back here and not
    // handed to the next test.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
}

void TestImpRecordHandlers::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    // Each statement gets its own transaction, committed at once, because the import reads through
    // another connection and sees committed rows only.
    fb::Transaction t(m_admin);
    fb::Statement s(m_admin, t, sql);
    s.setValues(params);
    s.execute();
    t.commit();
}

qint64 TestImpRecordHandlers::count(const QString &sql)
{
    // A new transaction for every call, so the count includes what an import has committed just
    // before.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql).toInt64();
}

void TestImpRecordHandlers::handler(int key, const QString &element, const QString &handlerName,
                                    const QString &table, const QString &column,
                                    const QString &options)
{
    // The key is also the SORT_ORDER, so a handler with a higher key comes later. The import type
    // is fixed at 1, the one init() inserts.
    exec(QStringLiteral("insert into FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
                        "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, "
                        "TARGET_FIELD_NAME, HANDLER_NAME, SORT_ORDER, OPTIONS) values (?, 1, ?, "
                        "?, ?, ?, ?, ?)"),
         {key, element, table, column, handlerName, key, options});
}

void TestImpRecordHandlers::child(int key, int parent, const QString &element,
                                  const QString &handlerName, int sort)
{
    // Children have a sort order of their own, given apart from the key; the parent is the key
    // passed to handler().
    exec(QStringLiteral("insert into FS_IMPORT_CHILD_FIELD_HNDLR (CHILD_FIELD_HNDLR_TABLE_ID, "
                        "IMPORT_FIELD_HANDLER_TABLE_ID, DATA_ELEMENT_NAME, HANDLER_NAME, "
                        "SORT_ORDER) values (?, ?, ?, ?, ?)"),
         {key, parent, element, handlerName, sort});
}

void TestImpRecordHandlers::answer(int submission, const QString &name, const QString &value)
{
    // Each answer is a row of its own; the submission number is what ties the rows of one form
    // together.
    exec(QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_DATA_TABLE_ID, FORMSTACK_ID, "
                        "FORMSTACK_FORM_ID, FORM_NAME, FIELD_NAME, FIELD_VALUE) values (?, ?, ?, "
                        "'Dispatch', ?, ?)"),
         {m_nextAnswer++, submission, RecordFormId, name, value});
}

QString TestImpRecordHandlers::runImport(int submission, int member, QStringList *errors)
{
    // Gives the locator its member. Every call adds such a row, so a second run of the same
    // submission would find two of them.
    answer(submission, QStringLiteral("member_key"), QString::number(member));
    TSQLConnection &db = *m_c->database;
    std::unique_ptr<TClientDataSet> handlers = importsql::Select(
        db, formstackimporter_sql::SHandlerRows, {{"FORMSTACK_FORM_ID", Variant(RecordFormId)}});
    std::unique_ptr<TClientDataSet> answers = importsql::Select(
        db, QStringLiteral("select * from FORMSTACK_DATA where FORMSTACK_ID = :id"),
        {{"id", Variant(submission)}});
    // The services get plain pointers to the handler rows and options, and the factory keeps the
    // services until cleanup().
    auto services =
        std::make_shared<TFormStackImportServices>(&db, handlers.get(), &m_options, nullptr);
    services->SetFormStackFormId(RecordFormId);
    services->SetFieldSource(answers.get());
    services->SetFormStackId(submission);
    std::map<QString, std::unique_ptr<RecordTableRows>> tables;
    // Every listed table is narrowed to the target member's rows. A table missing here, such as
    // MEMBER_BENEFICIARY, gets no dataset from the callback.
    const std::map<QString, QString> keys = {{"MEMBER", "MEMBER_TABLE_ID"},
                                             {"JOB_REFERRAL_REGISTRATION", "MEMBER_TABLE_ID"},
                                             {"APPLICANT_SKILL", "MEMBER_TABLE_ID"},
                                             {"APPLICANT_CONDITION", "MEMBER_TABLE_ID"},
                                             {"DOCUMENT", "MEMBER_TABLE_ID"}};
    // Captures by reference, so the services do not hold a shared pointer to themselves. The
    // callback is therefore valid only while this method runs.
    services->SetOnDataset([&](QObject *, const QString &name, TDataSet *&dataset) {
        auto known = keys.find(name.toUpper());
        if (known == keys.end())
            return;
        // Opened at the first request, when the target ID is known, and then reused, so handlers
        // for the same table work on one set of rows.
        auto &rows = tables[known->first];
        if (!rows) {
            rows = std::make_unique<RecordTableRows>(db, known->first, known->second);
            rows->open(int(services->GetTargetId().toInt64()));
        }
        dataset = &rows->rows;
    });
    TFormStackImporter importer(services, nullptr, &db);
    FieldHandlerFactory().FImportServices = services;
    FieldHandlerFactory().FAuditServices = importer.AuditServices();
    importer.OnAmbiguous = [](TFormStackImporter *, TDataSet *, bool &, bool &, Variant &) {};
    importer.OnSuccess = [&](TFormStackImporter *) {
        // The window's part: every dataset is written inside the import's transaction.
        for (auto &[name, rows] : tables) {
            // ApplyUpdates() sends posted changes, so a row still being edited has to be posted
            // first.
            if (rows->rows.IsEditing())
                rows->rows.Post();
            // With 0 errors allowed, the result is the number of rows that failed. Raising here
            // makes the import fail instead of committing without them.
            if (rows->rows.ApplyUpdates(0) != 0)
                throw Exception(QStringLiteral("the %1 rows were not written").arg(name));
        }
    };
    importer.OnFailure = [](TFormStackImporter *) {};
    QStringList own;
    try {
        // Problems that a handler merely reports land in this list and do not raise. A test that
        // passes no list sees just the raised error.
        importer.Execute(errors ? *errors : own);
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

void TestImpRecordHandlers::twoBooksTwoRegistrations()
{
    // The next number is the last one plus 1: 41 gives 42 here, and 7 gives 8 for the rigger book.
    // The new number is written back to the book.
    exec("insert into BOOK (BOOK_NAME, BOOK_PRIORITY_NUMBER, LAST_NUMBER_ASSIGNED) values "
         "('WELDER', 1, 41)");
    exec("insert into BOOK (BOOK_NAME, BOOK_PRIORITY_NUMBER, LAST_NUMBER_ASSIGNED) values "
         "('RIGGER', 2, 7)");
    // The priority has to agree with the book rows above: 2 for RIGGER and 1 for the others. CRANE
    // has no book row, but the member is registered there already.
    for (const char *book : {"WELDER", "RIGGER", "CRANE"})
        exec("insert into QUALIFIED_BOOKS (MEMBER_TABLE_ID, BOOK_NAME, BOOK_PRIORITY_NUMBER) "
             "values (1, ?, ?)",
             {QString::fromLatin1(book), QString::fromLatin1(book) == "RIGGER" ? 2 : 1});
    // Already on the crane book: left alone.
    exec("insert into JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, MEMBER_TABLE_ID, "
         "BOOK_NAME, BOOK_PRIORITY_NUMBER, ACTIVE_REGISTRATION) values (-5, 1, 'crane', 1, 'T')");
    exec("insert into JOB_APPLICANT (MEMBER_TABLE_ID, REFERRAL_STATUS_CODE) values (1, 'AVAIL')");
    handler(1, "submitted", "TFormStackSimpleJobRegHandler", "JOB_REFERRAL_REGISTRATION", "");
    answer(10, "submitted", "03/01/2026 14:05:09");
    QCOMPARE(runImport(10), QString());

    // The crane registration was inserted with key -5, so asking for positive keys leaves the new
    // ones.
    QCOMPARE(m_db->queryRows("select BOOK_NAME, REGISTRATION_NUMBER, ACTIVE_REGISTRATION, "
                             "REGISTRATION_DATE from JOB_REFERRAL_REGISTRATION where "
                             "REGISTRATION_TABLE_ID > 0 order by BOOK_NAME"),
             (QList<QStringList>{{"RIGGER", "8", "T", "2026-03-01 14:05:09"},
                                 {"WELDER", "42", "T", "2026-03-01 14:05:09"}}));
    QCOMPARE(m_db->queryRows("select BOOK_NAME, LAST_NUMBER_ASSIGNED from BOOK order by 1"),
             (QList<QStringList>{{"RIGGER", "8"}, {"WELDER", "42"}}));
    // Two activity rows for two new registrations and none for the crane book. The status is AVAIL
    // before and after, so registering does not change it.
    QCOMPARE(m_db->queryRows("select count(*), min(REGISTRATION_ACTION_CODE), min(PRIOR_STATUS), "
                             "min(NEW_STATUS), min(DESCRIPTION) from REGISTRATION_ACTIVITY a "
                             "join JOB_REFERRAL_REGISTRATION r on r.REGISTRATION_TABLE_ID = "
                             "a.REGISTRATION_TABLE_ID"),
             (QList<QStringList>{{"2", "REGISTER", "AVAIL", "AVAIL",
                                  recordhandlers_messages::SRegistrationDescription}}));
    // Each registration's key is a result of the answer, beside the member's.
    QCOMPARE(count("select count(distinct r.RESULT_KEY_VALUE) from FS_IMPORT_RESULT r join "
                   "JOB_REFERRAL_REGISTRATION j on j.REGISTRATION_TABLE_ID = "
                   "r.RESULT_KEY_VALUE where r.RESULT_KEY_NAME = "
                   "'JOB_REFERRAL_REGISTRATION.REGISTRATION_TABLE_ID'"),
             qint64(2));
}

void TestImpRecordHandlers::equalTimesOneSecondApart()
{
    exec("insert into QUALIFIED_BOOKS (MEMBER_TABLE_ID, BOOK_NAME, BOOK_PRIORITY_NUMBER) values "
         "(1, 'WELDER', 1)");
    exec("insert into QUALIFIED_BOOKS (MEMBER_TABLE_ID, BOOK_NAME, BOOK_PRIORITY_NUMBER) values "
         "(2, 'WELDER', 1)");
    handler(1, "submitted", "TFormStackSimpleJobRegHandler", "JOB_REFERRAL_REGISTRATION", "");
    // Both members submit at the same second for the same book. The first import keeps 14:05:09;
    // the second finds that time taken and moves on to 14:05:10.
    answer(11, "submitted", "03/01/2026 14:05:09");
    answer(12, "submitted", "03/01/2026 14:05:09");
    // The order of the two runs decides who keeps the time and who gets number 1.
    QCOMPARE(runImport(11, 1), QString());
    QCOMPARE(runImport(12, 2), QString());
    // A book without a row starts at 1; the numbers go on from there.
    QCOMPARE(
        m_db->queryRows("select MEMBER_TABLE_ID, REGISTRATION_DATE, REGISTRATION_NUMBER "
                        "from JOB_REFERRAL_REGISTRATION order by 1"),
        (QList<QStringList>{{"1", "2026-03-01 14:05:09", "1"}, {"2", "2026-03-01 14:05:10", "2"}}));
}

void TestImpRecordHandlers::invalidSubmissionTime()
{
    exec("insert into QUALIFIED_BOOKS (MEMBER_TABLE_ID, BOOK_NAME, BOOK_PRIORITY_NUMBER) values "
         "(1, 'WELDER', 1)");
    handler(1, "submitted", "TFormStackSimpleJobRegHandler", "JOB_REFERRAL_REGISTRATION", "");
    answer(13, "submitted", "yesterday");
    // A time that cannot be read raises and ends the import, and the message names the handler and
    // the text it was given.
    QCOMPARE(runImport(13), recordhandlers_messages::SInvalidDateTime.arg(
                                "TFormStackSimpleJobRegHandler", "yesterday"));
    // A registration would have created the missing book row, so an empty BOOK shows that nothing
    // of the import was kept.
    QCOMPARE(count("select count(*) from BOOK"), qint64(0));
}

void TestImpRecordHandlers::skillsOnceAndUnknownConditionsReported()
{
    exec("insert into JOB_SKILL (JOB_SKILL_CODE, JOB_SKILL_DESCRIPTION) values ('WLD', 'Welding')");
    exec("insert into JOB_SKILL (JOB_SKILL_CODE, JOB_SKILL_DESCRIPTION) values ('RIG', 'Rigging')");
    exec("insert into APPLICANT_SKILL (MEMBER_TABLE_ID, JOB_SKILL_CODE) values (1, 'RIG')");
    exec("insert into JOB_CONDITION (JOB_CONDITION_CODE, JOB_CONDITION_DESCRIPTION) values "
         "('NITE', 'Night shifts')");
    handler(1, "skills", "TFormStackApplicantSkillHandler", "APPLICANT_SKILL", "");
    handler(2, "conditions", "TFormStackApplicantConditionHandler", "APPLICANT_CONDITION", "");
    // Welding twice in the answer and rigging already recorded: one new row.
    answer(20, "skills", "welding\nRigging\nJuggling\nWELDING");
    // The same condition in two spellings gives one row, as with the skills.
    answer(20, "conditions", "Night shifts\nUnknown thing\nnight shifts");
    QStringList errors;
    // Unknown entries do not fail the import; the known ones beside them are still written.
    QCOMPARE(runImport(20, RecordMemberId, &errors), QString());
    QCOMPARE(m_db->queryRows("select JOB_SKILL_CODE from APPLICANT_SKILL order by 1"),
             (QList<QStringList>{{"RIG"}, {"WLD"}}));
    QCOMPARE(m_db->queryRows("select JOB_CONDITION_CODE from APPLICANT_CONDITION"),
             (QList<QStringList>{{"NITE"}}));
    // The unknown condition is reported in capitals. The unknown skill, Juggling, is passed over
    // without a message, so the list has one entry.
    QCOMPARE(errors, QStringList{"UNKNOWN THING" + fieldhandlers_messages::SUnknownCondition});
}

void TestImpRecordHandlers::uploadedFilesInsideTheFolderOnly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("filed");
    QTest::newRow("inside") << "uploads/9_id.pdf" << true;
    // Begins with the upload folder's path as plain text but leads out of it.
    QTest::newRow("climbs out") << "uploads/../../etc/passwd" << false;
    // Would end at the very file that is accepted above, yet it is refused: a path that steps up
    // with .. does not pass even if it returns.
    QTest::newRow("climbs back in") << "uploads/../uploads/9_id.pdf" << false;
    QTest::newRow("outside") << "/etc/passwd" << false;
    QTest::newRow("relative") << "relative/9_id.pdf" << false;
    // Added straight to the folder's name this becomes uploads-other/9_id.pdf, which a comparison
    // of the leading text without the separator would let through.
    QTest::newRow("a sibling sharing the prefix") << "-other/9_id.pdf" << false;
}

void TestImpRecordHandlers::uploadedFilesInsideTheFolderOnly()
{
    QFETCH(QString, path);
    QFETCH(bool, filed);
    QDir(m_folder.path()).mkpath(QStringLiteral("uploads"));
    // The unnamed QFile closes at the end of the statement and leaves an empty file, which is
    // enough since the content is not looked at.
    QFile(m_folder.filePath(QStringLiteral("uploads/9_id.pdf"))).open(QIODevice::WriteOnly);
    m_options.values.insert(QStringLiteral("OnlineFormsUploadDirectory"),
                            m_folder.filePath(QStringLiteral("uploads")));
    // Paths that begin with "uploads" are placed in the temporary folder, those with "-" are
    // joined to the upload folder's name, and the rest are used as they stand.
    QString answerPath = path;
    if (path.startsWith(QLatin1String("uploads")))
        answerPath = m_folder.filePath(path);
    else if (path.startsWith(QLatin1Char('-')))
        answerPath = m_folder.filePath(QStringLiteral("uploads")) + path;
    // The same file name filed for another member does not stop this one.
    exec("insert into DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, FILE_NAME) values (-1, 2, "
         "'9_id.pdf')");
    handler(1, "id_upload", "TFormStackSimpleDocumentHandler", "DOCUMENT", "");
    answer(30, "id_upload", answerPath);
    QStringList errors;
    // A refused path is reported in the list and does not raise, so this holds for accepted and
    // refused files alike.
    QCOMPARE(runImport(30, RecordMemberId, &errors), QString());
    if (filed) {
        QVERIFY(errors.isEmpty());
        // The description is the file name without its extension, and the path is the folder alone
        // with a closing slash.
        QCOMPARE(m_db->queryRows("select FILE_NAME, DESCRIPTION, DOCUMENT_TYPE_CODE, "
                                 "DOCUMENT_PATH from DOCUMENT where MEMBER_TABLE_ID = 1"),
                 (QList<QStringList>{
                     {"9_id.pdf", "9_id", "FORMSTACK", m_folder.filePath("uploads") + "/"}}));
        // Filed once: the second submission with the same file adds nothing.
        answer(31, "id_upload", answerPath);
        QCOMPARE(runImport(31), QString());
        QCOMPARE(count("select count(*) from DOCUMENT where MEMBER_TABLE_ID = 1"), qint64(1));
    } else {
        // The message shows the path as it was answered, not resolved, so the .. parts remain
        // visible.
        QCOMPARE(errors, QStringList{recordhandlers_messages::SUploadOutsideFolder.arg(
                             answerPath, m_folder.filePath("uploads"))});
        QCOMPARE(count("select count(*) from DOCUMENT where MEMBER_TABLE_ID = 1"), qint64(0));
    }
}

void TestImpRecordHandlers::beneficiaryWrittenOnceWhateverTheOrder()
{
    // The option ends up in PRIMARY_BENEFICIARY as "T", so the blanks around it are trimmed off.
    handler(1, "beneficiary", "TFormStackSimpleBeneficiaryHandler", "MEMBER_BENEFICIARY", "",
            " T ");
    // The relation child runs first: its answer alone must not make a row of its own.
    child(1, 1, "bene_relation", "TFSBeneRelHandler", 1);
    child(2, 1, "bene_name", "TFSBeneNameHandler", 2);
    child(3, 1, "bene_address", "TFSBeneAddressHandler", 3);
    answer(40, "bene_relation", "Daughter");
    answer(40, "bene_name", "first = Mia\ninitial = R\nlast = Lee");
    answer(40, "bene_address", "address = 1 Main St\ncity = Springfield\nstate = IL\nzip = 62701");
    QCOMPARE(runImport(40), QString());
    // The three answers meet in one row: "Daughter" is cut to five characters, and the address
    // parts are joined as street, city, comma, state and zip.
    const QList<QStringList> expected = {
        {"Mia", "Lee", "R", "Daugh", "1 Main St Springfield, IL 62701", "T"}};
    const QString rows =
        QStringLiteral("select BENEFICIARY_FIRST_NAME, BENEFICIARY_LAST_NAME, BENEFICIARY_MI, "
                       "BENEFICIARY_RELATION_CODE, BENEFICIARY_ADDRESS, PRIMARY_BENEFICIARY from "
                       "MEMBER_BENEFICIARY where MEMBER_TABLE_ID = 1");
    QCOMPARE(m_db->queryRows(rows), expected);
    // The same beneficiary again is the same row.
    answer(41, "bene_relation", "Daughter");
    // Other capitals and no initial: the match on first and last name ignores case and does not
    // need the initial.
    answer(41, "bene_name", "first = mia\nlast = LEE");
    QCOMPARE(runImport(41), QString());
    QCOMPARE(count("select count(*) from MEMBER_BENEFICIARY"), qint64(1));
}

void TestImpRecordHandlers::optInAfterCommitOnly_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("failAfter");
    QTest::addColumn<QString>("stored");
    // 1 expects one relay call that opts in, 0 one call that opts out, and -1 no call at all.
    QTest::addColumn<int>("relayed");
    QTest::newRow("yes with phone") << "Yes"
                                    << "206-555-0199" << false << "T" << 1;
    QTest::newRow("no with phone") << "no"
                                   << "206-555-0199" << false << "F" << 0;
    // With no phone number the answer is stored as it was typed, "yes" and not "T", and nothing is
    // relayed.
    QTest::newRow("yes without phone") << "yes"
                                       << "" << false << "yes" << -1;
    // The opt-in is handled before the failure, so both its stored value and its relay call must
    // be missing afterwards.
    QTest::newRow("failure after the opt-in") << "Y"
                                              << "206-555-0199" << true << "" << -1;
}

void TestImpRecordHandlers::optInAfterCommitOnly()
{
    QFETCH(QString, answer);
    QFETCH(QString, phone);
    QFETCH(bool, failAfter);
    QFETCH(QString, stored);
    QFETCH(int, relayed);
    // A text column wide enough to show the answer itself where no phone was given.
    handler(1, "text_opt_in", "TFSMemberOptInHandler", "MEMBER", "LOCAL_CODE");
    // Key 2 sorts it after the opt-in handler. It is tied to member_key, which runImport() answers
    // for every submission.
    if (failAfter)
        handler(2, "member_key", "TTestFailing", "MEMBER", "");
    // The local variable answer hides the method of that name, hence the this->.
    this->answer(50, "text_opt_in", answer);
    if (!phone.isEmpty())
        this->answer(50, "member_phone", phone);
    const QString error = runImport(50);
    QCOMPARE(error, failAfter ? QStringLiteral("injected failure") : QString());
    // Null is read as an empty string, so a column that was rolled back compares equal to the
    // empty expected value.
    QCOMPARE(m_db->queryRows("select coalesce(LOCAL_CODE, '') from MEMBER where MEMBER_TABLE_ID "
                             "= 1"),
             QList<QStringList>{{stored}});
    if (relayed < 0) {
        QVERIFY(m_relayed.isEmpty());
    } else {
        QCOMPARE(m_relayed.size(), 1);
        QCOMPARE(std::get<0>(m_relayed[0]), relayed == 1);
        QCOMPARE(std::get<1>(m_relayed[0]), QStringList{phone});
        QCOMPARE(std::get<2>(m_relayed[0]), QStringLiteral("Tallyhall32Q"));
    }
}

void TestImpRecordHandlers::attachReportsWithAndWithoutAnswer_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("answered") << true;
    QTest::newRow("no answer") << false;
}

void TestImpRecordHandlers::attachReportsWithAndWithoutAnswer()
{
    QFETCH(bool, answered);
    for (const auto &[file, title] :
         {std::pair{"Member Form.rtm", "Membership card"}, std::pair{"Dues.rtm", "Dues notice"}}) {
        // The query returns the member only if FORMSTACK_ID arrives as a positive number, so a
        // report that was not given its parameter would lack the text checked below.
        reportpack::testing::writePackReport(
            m_folder.filePath(QLatin1String(file)),
            QStringLiteral("select m.LAST_NAME_MIXED, cast(:FULLSSN as varchar(11)) as ID from "
                           "MEMBER m where m.MEMBER_TABLE_ID = 1 and :FORMSTACK_ID > 0"),
            {QStringLiteral("FORMSTACK_ID=integer"), QStringLiteral("FULLSSN=string")},
            {QStringLiteral("%1 for [LAST_NAME_MIXED] [ID]").arg(QLatin1String(title))});
    }
    // NOT_DECLARED is listed here but not among the report's own parameters; the report must still
    // be produced.
    const QString params = QStringLiteral(
        "{\"params\":[{\"paramName\":\"FORMSTACK_ID\",\"paramType\":\"formstack_id\"},"
        "{\"paramName\":\"FULLSSN\",\"paramType\":\"FULLSSN\"},"
        "{\"paramName\":\"NOT_DECLARED\",\"paramType\":\"MTID\"}]}");
    exec("insert into REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, "
         "PARAMS_JSON) values ('Member Form', 'Member form', 'ONLINE', 'Member Form.rtm', ?)",
         {params});
    exec("insert into REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, "
         "PARAMS_JSON) values ('DUES', 'Dues', 'ONLINE', 'Dues.rtm', ?)",
         {params});
    // The names are matched to ITEM_NAME without regard to case: "member form" finds "Member Form"
    // and "Dues" finds "DUES".
    handler(1, "attach", "TOnlineFormsAttachReportHandler", "DOCUMENT", "", "member form,Dues");
    if (answered)
        answer(55, "attach", "x");
    // Without an answer to "attach" the handler still runs, and both cases expect the same two
    // documents.
    QCOMPARE(runImport(55), QString());
    // The name is the submission number, an underscore and the report's file name with blanks
    // turned into underscores: 55 and "Member Form.rtm" give 55_Member_Form.pdf.
    QCOMPARE(
        m_db->queryRows("select FILE_NAME, DOCUMENT_TYPE_CODE from DOCUMENT order by 1"),
        (QList<QStringList>{{"55_Dues.pdf", "FORMSTACK"}, {"55_Member_Form.pdf", "FORMSTACK"}}));
    // Needs the pdftotext program on the search path; the "-" sends the text to standard output.
    // The wait below fails if the program cannot start or takes over 30 seconds.
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {m_folder.filePath(QStringLiteral("55_Member_Form.pdf")), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    // The user has no full-ID right: the report shows the masked number.
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // Of 123-45-6781 the last four digits are kept and the rest is shown as zeros.
    QVERIFY2(shown.contains("Membership card for Lee 000-00-6781"), qPrintable(shown));
}

QTEST_MAIN(TestImpRecordHandlers)
#include "tst_imp_record_handlers.moc"
