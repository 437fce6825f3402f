// The online-form import window and its resolution dialog on an embedded database, with
// offscreen widgets and a fake retriever that writes fixture rows into FORMSTACK_DATA in place
// of the retrieval program: the dialog's guidance and choices, the fetch round trip and its
// cool-down, one run as one transaction (a new member with its child rows, or nothing at all),
// deleting and fetching a submission again, the list's configuration errors and sorting.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "imports/FSResolveAmbiguous.h"
#include "imports/FormStackImport.h"
#include "imports/FormStackRecordHandlers.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "imports/core/FormStackImportServices.h"
#include "imports/core/FormStackImporter.h"
#include "imports/core/ImportTables.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using testsupport::TestDatabase;

namespace tst_imp_formstack_window {

// The import type, each answer and the dialog services of the tests carry this form id, and the
// fake retriever is expected to receive it as its single argument, the text "500".
const int WindowFormId = 500;

// Options a test can fill after the fixture is built. The window and the dialog services receive a
// plain pointer to it, so it is a member of the test class and outlives them.
class WindowOptions : public IOptionsAdapter
{
public:
    QMap<QString, QVariant> values;
    bool HasOption(const QString &name) const override { return values.contains(name); }
    QVariant Value(const QString &name) const override { return values.value(name); }
    // The default counts only when the name is absent. A name stored with an empty value still
    // returns that empty value.
    QVariant ValueDef(const QString &name, const QVariant &d) const override
    {
        return values.contains(name) ? values.value(name) : d;
    }
};

/// Leaves a message for the end of the run and marks its answer.
class NoteHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override
    {
        msg = QStringLiteral("note from the handler");
        // The new-member test expects three processed rows for submission 9001, and member_note is
        // one of them, so the handler marks its own answer although it writes no column.
        FImportServices->MarkOneSubmissionProcessed(FFieldName);
        return true;
    }
};

/// Saves a picture of `widget` into the folder TH_SCREENSHOT_DIR names; nothing without one.
void saveWindowShot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget.grab().save(QDir(dir).filePath(name));
}

} // namespace tst_imp_formstack_window

using namespace tst_imp_formstack_window;

// One database serves the whole run, while init() empties the tables and writes the same members
// and submissions before each test. Fixture rows and most checks go through m_admin, whose
// statements commit at once; the windows and dialogs work on the separate connection in m_c, so a
// check sees only what the code under test has committed. Prompts are answered from a script, the
// clock is set by hand and the retrieval is a function, so a test decides when each outside event
// happens.
class TestImpFormstackWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dialogGuidanceAndButtons_data();
    void dialogGuidanceAndButtons();
    void acknowledgeReturnsTheCandidate();
    void searchedMemberWinsAndHookIsRemoved();
    void noToCreateNewStaysInTheDialog();
    void retrieverRoundTripAndCoolDown();
    void retrieveButtonHiddenWithoutProgram();
    void retrievalProcessGetsTheFormId();
    void newMemberGetsItsChildRows();
    void approvedMatchIsUpdated();
    void failureAfterMemberInsertUndoesTheRun();
    void deleteSetsIgnore();
    void resyncKeepsRowsWhenTheFetchFails_data();
    void resyncKeepsRowsWhenTheFetchFails();
    void gridConfigurationErrors_data();
    void gridConfigurationErrors();
    void lookAheadAndSortToggling();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    qint64 count(const QString &sql);
    QString text(const QString &sql);
    void answer(int submission, const QString &name, const QString &value,
                const QString &timestamp = QStringLiteral("2026-02-01 10:00:00"));
    void handler(int key, const QString &element, const QString &table, const QString &column,
                 const QString &handlerName);
    std::unique_ptr<TFormStackImportForm> makeWindow();
    /// The services and candidates a dialog is opened with.
    std::shared_ptr<TFormStackImportServices> dialogServices(int submission);
    /// The FORMSTACK_ID column of the list, top to bottom.
    QList<int> listed(TFormStackImportForm &form);

    // Declared before the connections that use it, so it is destroyed after them if
    // cleanupTestCase() did not run to its end.
    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_admin;
    std::unique_ptr<facadetest::Connected> m_c;
    // Declared before m_scope, which is built on it, so the scope ends first.
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
    WindowOptions m_options;
    QTemporaryDir m_dir;
    // The services from dialogServices() get plain pointers to this dataset and to m_answers. A
    // second call replaces both, so a test must not go on using services from an earlier call.
    std::unique_ptr<TClientDataSet> m_handlerRows;
    std::unique_ptr<TClientDataSet> m_answers;
    /// What the fake retriever was started with, and what it does.
    QList<QStringList> m_retrievals;
    // Returns the error text of the retrieval, empty for success. It runs while the window is
    // still starting the retrieval; only the report of its end comes later.
    std::function<QString()> m_retriever;
    // Primary key for answers, never set back between tests, so rows written in the middle of a
    // test cannot collide with the fixture's.
    int m_nextAnswer = 1;
};

void TestImpFormstackWindow::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    // The handler registries are global. They are filled once here and cleared in
    // cleanupTestCase().
    AddCommonFieldHandlers();
    AddRecordFieldHandlers();
    // Has to equal the HANDLER_NAME that init() writes for member_note, since the handler is found
    // by that text.
    AddKnownFieldHandler(FieldHandlerClassOf<NoteHandler>(QStringLiteral("TTestNoteHandler")));
    // KEY_GENERATION runs when a generator carries the primary table's name.
    exec("CREATE SEQUENCE MEMBER");
    // Fixture members have the keys 1 to 3, so the tests recognise a generated member by a key
    // from 5000 up. Firebird does not take a sequence back on rollback and init() does not restart
    // it, so no test may expect one exact key.
    exec("ALTER SEQUENCE MEMBER_TABLE_ID RESTART WITH 5000");
    exec("CREATE EXCEPTION TEST_INJECTED 'injected failure'");
    // Created inactive, so that only the failure test switches it on. MEMBER_UNION gets its row
    // after MEMBER, which makes the error strike in the middle of a run.
    exec("CREATE TRIGGER TEST_MEMBER_UNION_FAILS FOR MEMBER_UNION INACTIVE BEFORE INSERT AS "
         "BEGIN EXCEPTION TEST_INJECTED; END");
}

void TestImpFormstackWindow::cleanupTestCase()
{
    // The factory is global and may still hold services that refer to the connection, so they are
    // released before the database objects they use.
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    RegisteredFieldHandlers().Clear();
    KnownFieldHandlers().Clear();
    // Both datasets were selected through the connection in m_c, so they go before it.
    m_handlerRows.reset();
    m_answers.reset();
    m_scope.reset();
    m_c.reset();
    // Both connections have to be closed before the test database itself is given up.
    m_admin.detach();
    m_db.reset();
}

void TestImpFormstackWindow::init()
{
    m_prompts.clear();
    m_retrievals.clear();
    // By default a retrieval succeeds and brings no rows; a test that needs more sets its own
    // function.
    m_retriever = [] { return QString(); };
    m_options.values.clear();
    // Tables holding a member key come before MEMBER, and the field handlers before the import
    // type they name, so a foreign key between them would not stop the deletes.
    for (const char *table :
         {"FS_IMPORT_RESULT", "FORMSTACK_DATA", "FS_IMPORT_FIELD_HANDLER", "FS_IMPORT_TYPE",
          "AUTO_AUDIT", "TRANSACTION_BATCH", "MEMBER_TRANSACTION", "JOB_APPLICANT",
          "MEMBER_COMMUNICATION", "MEMBER_OTHER", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // The locator finds members by last name: the answer "last = Young" becomes LAST_NAME =
    // 'YOUNG' and finds member 3. COMPARE_PARAMS names what the dialog shows side by side, here
    // last name and home phone. Both ALLOW flags start as 'T'; tests that need other rules update
    // the row before they build a window or dialog.
    exec("insert into FS_IMPORT_TYPE (IMPORT_TYPE_TABLE_ID, FORMSTACK_FORM_ID, FORM_NAME, "
         "PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, LOCATOR_PARAMS, KEY_GENERATION, "
         "COMPARE_PARAMS, ALLOW_INSERT, ALLOW_UPDATE, SUBMISSIONS_GRID_FIELDS) values (1, ?, "
         "'Membership', 'MEMBER', 'MEMBER_TABLE_ID', 'select m.* from MEMBER m where m.LAST_NAME "
         "= upper(:LAST_NAME)', 'LAST_NAME=member_name.last', 'select Gen_id(MEMBER_TABLE_ID, 1) "
         "from RDB$DATABASE', 'LAST_NAME_MIXED=member_name.last,HOME_PHONE=member_phone', 'T', "
         "'T', ?)",
         {WindowFormId, importtables_sql::SDefaultGridFields});
    // One answer fills two columns: "first = Dana, last = Quinn" goes to the first and the last
    // name.
    handler(1, "member_name", "MEMBER", "FIRST_NAME_MIXED,LAST_NAME_MIXED",
            "TFormStackNameHandler");
    handler(2, "member_phone", "MEMBER", "HOME_PHONE", "TFormStackStringHandler");
    // No target column: this handler leaves only a message, which each run of submission 9001 must
    // then show.
    handler(3, "member_note", "MEMBER", "", "TTestNoteHandler");
    // The two Lees make the ambiguous case. Each member has a different phone and card number, so
    // a test can tell from the shown value which member it is looking at.
    exec("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
         "HOME_PHONE, CARD_NUMBER) values (1, '111-11-1111', 'Lee', 'Ann', '555-0000', 'C-1')");
    exec("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
         "HOME_PHONE, CARD_NUMBER) values (2, '222-22-2222', 'Lee', 'Bo', '555-0001', 'C-2')");
    exec("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
         "HOME_PHONE, CARD_NUMBER) values (3, '333-33-3333', 'Young', 'Cy', '555-0002', 'C-3')");
    // 9001 matches nobody, 9002 matches member 3, 9003 matches both Lees.
    answer(9001, "member_name", "first = Dana\nlast = Quinn", "2026-02-01 09:00:00");
    // Submission 9001 has three answers, 9002 two and 9003 one. Their timestamps are a day apart
    // in the order of their ids, so sorting by time gives 9001, 9002, 9003.
    answer(9001, "member_phone", "555-1234", "2026-02-01 09:00:00");
    answer(9001, "member_note", "please call", "2026-02-01 09:00:00");
    answer(9002, "member_name", "first = Cy\nlast = Young", "2026-02-02 09:00:00");
    answer(9002, "member_phone", "555-7777", "2026-02-02 09:00:00");
    answer(9003, "member_name", "first = Al\nlast = Lee", "2026-02-03 09:00:00");
    // The cool-down is measured on this clock, which moves only when a test advances it.
    m_c->folder.environment.setNow(QDateTime(QDate(2026, 2, 10), QTime(9, 30)));
}

void TestImpFormstackWindow::cleanup()
{
    // Switched off here and not in the failure test, so that it is also undone when that test
    // stops early.
    exec("ALTER TRIGGER TEST_MEMBER_UNION_FAILS INACTIVE");
    FieldHandlerFactory().FImportServices.reset();
    FieldHandlerFactory().FAuditServices.reset();
    // A transaction left open by a failed test could hold locks on rows that the next init()
    // deletes through the other connection.
    if (m_c->database->InTransaction())
        m_c->database->Rollback();
    // Comes last because QVERIFY2 leaves the function when it fails, which would skip the
    // restoring steps above.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void TestImpFormstackWindow::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    // Each call is a transaction of its own and is committed before it returns, so the window's
    // connection can see the change. The parameters fill the question marks in order.
    fb::Transaction t(m_admin);
    fb::Statement s(m_admin, t, sql);
    s.setValues(params);
    s.execute();
    t.commit();
}

qint64 TestImpFormstackWindow::count(const QString &sql)
{
    // A new transaction for each query, so the answer includes what the window committed just
    // before.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql).toInt64();
}

QString TestImpFormstackWindow::text(const QString &sql)
{
    fb::Transaction t(m_admin);
    const fb::Value v = m_admin.queryValue(t, sql);
    // Null becomes an empty string, and trimming removes the blanks with which CHAR columns are
    // padded.
    return v.isNull() ? QString() : v.toString().trimmed();
}

void TestImpFormstackWindow::answer(int submission, const QString &name, const QString &value,
                                    const QString &timestamp)
{
    // One row is one answered field; the rows that share a FORMSTACK_ID form the submission.
    // PROCESSED, IGNORE and the member key are not given, as for an answer nobody has handled yet.
    exec("insert into FORMSTACK_DATA (FORMSTACK_DATA_TABLE_ID, FORMSTACK_ID, FORMSTACK_FORM_ID, "
         "FORM_NAME, SUBMISSION_TIMESTAMP, FIELD_NAME, FIELD_VALUE) values (?, ?, ?, "
         "'Membership', ?, ?, ?)",
         {m_nextAnswer++, submission, WindowFormId, timestamp, name, value});
}

void TestImpFormstackWindow::handler(int key, const QString &element, const QString &table,
                                     const QString &column, const QString &handlerName)
{
    // The key serves also as SORT_ORDER, so the numbers passed by init() put name, phone and note
    // in that sequence. The import type is fixed to 1, the one row init() creates.
    exec("insert into FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
         "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, TARGET_FIELD_NAME, "
         "HANDLER_NAME, SORT_ORDER) values (?, 1, ?, ?, ?, ?, ?)",
         {key, element, table, column, handlerName, key});
}

std::unique_ptr<TFormStackImportForm> TestImpFormstackWindow::makeWindow()
{
    auto form = std::make_unique<TFormStackImportForm>();
    // The options and the retrieval function must be in place before DoCreate(), which builds the
    // list and already reports configuration errors.
    form->Options = &m_options;
    form->StartRetrieval = [this](const QString &, const QStringList &arguments,
                                  TRetrievalDone done) {
        // The arguments are recorded and the retriever's rows committed before the end is queued,
        // so the window finds them when it loads its list again. Until a test calls
        // processEvents(), the window remains in the state of a running retrieval, which the tests
        // use to check it.
        m_retrievals.append(arguments);
        const QString error = m_retriever();
        // The program's end arrives later, through the event loop, as a process's does.
        QMetaObject::invokeMethod(
            qApp, [done, error] { done(error); }, Qt::QueuedConnection);
    };
    form->DoCreate();
    return form;
}

std::shared_ptr<TFormStackImportServices> TestImpFormstackWindow::dialogServices(int submission)
{
    TSQLConnection &db = *m_c->database;
    // Kept in members, because the services take only the plain pointers and the caller receives
    // nothing but the services.
    m_handlerRows =
        importsql::Select(db, formstackimporter_sql::SHandlerRows,
                          {{QStringLiteral("FORMSTACK_FORM_ID"), Variant(WindowFormId)}});
    m_answers = importsql::Select(db,
                                  QStringLiteral("select * from FORMSTACK_DATA where "
                                                 "FORMSTACK_ID = :id"),
                                  {{QStringLiteral("id"), Variant(submission)}});
    auto services =
        std::make_shared<TFormStackImportServices>(&db, m_handlerRows.get(), &m_options, nullptr);
    // The services are told which form and submission they stand for, as no import run does it
    // here; the dialog reads the submitted answers through them.
    services->SetFormStackFormId(WindowFormId);
    services->SetFieldSource(m_answers.get());
    services->SetFormStackId(submission);
    return services;
}

QList<int> TestImpFormstackWindow::listed(TFormStackImportForm &form)
{
    // Moves the list's cursor through all rows and leaves it on the first, so a test must select
    // its submission after calling this, not before. A window without a list gives an empty
    // result.
    QList<int> ids;
    TClientDataSet *list = form.FormSubmissionsCDS.get();
    if (!list)
        return ids;
    for (list->First(); !list->Eof(); list->Next())
        ids.append(list->FieldByName(QStringLiteral("FORMSTACK_ID"))->AsInteger());
    list->First();
    return ids;
}

void TestImpFormstackWindow::dialogGuidanceAndButtons_data()
{
    namespace m = fsresolve_messages;
    // In these rows Approve is enabled whenever there is a candidate, and Create New whenever
    // inserting is allowed. With updates forbidden, a candidate can only be acknowledged and
    // searching for another member is closed.
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("update");
    QTest::addColumn<int>("candidates");
    QTest::addColumn<QString>("guidance");
    QTest::addColumn<QString>("approveCaption");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<bool>("createNew");
    QTest::addColumn<bool>("search");
    QTest::newRow("update, one match")
        << "F"
        << "T" << 1 << m::SUpdateSingle << m::SApprove << true << false << true;
    QTest::newRow("update, two matches")
        << "F"
        << "T" << 2 << m::SUpdateMultiple << m::SApprove << true << false << true;
    QTest::newRow("update, no match")
        << "F"
        << "T" << 0 << m::SUpdateNoMatch << m::SApprove << false << false << true;
    QTest::newRow("insert and update, one match")
        << "T"
        << "T" << 1 << m::SInsertButMatch << m::SApprove << true << true << true;
    QTest::newRow("no update, one match")
        << "T"
        << "F" << 1 << m::SNoUpdateButMatch << m::SAcknowledge << true << true << false;
    QTest::newRow("neither, one match")
        << "F"
        << "F" << 1 << m::SNoUpdateButMatch << m::SAcknowledge << true << false << false;
    // With nothing to acknowledge, Search stays open even though neither insert nor update is
    // allowed, and the first button keeps its usual caption.
    QTest::newRow("neither, no match")
        << "F"
        << "F" << 0 << m::SNoUpdateNoMatch << m::SApprove << false << false << true;
}

void TestImpFormstackWindow::dialogGuidanceAndButtons()
{
    QFETCH(QString, insert);
    QFETCH(QString, update);
    QFETCH(int, candidates);
    // Changed before the services and the dialog are made, so that both work with the flags under
    // test.
    exec("update FS_IMPORT_TYPE set ALLOW_INSERT = ?, ALLOW_UPDATE = ?", {insert, update});
    auto services = dialogServices(9002);
    // Members 1 to n are the candidates, so 0 gives an empty dataset, not a missing one. The
    // locator is not run: submission 9002 names Young, yet the candidates are the Lees, which
    // makes the two value lists differ.
    std::unique_ptr<TClientDataSet> matches = importsql::Select(
        *m_c->database,
        QStringLiteral("select * from MEMBER where MEMBER_TABLE_ID <= :n order by 1"),
        {{QStringLiteral("n"), Variant(candidates)}});
    std::unique_ptr<TFSResolveAmbiguousForm> dialog(
        TFSResolveAmbiguousForm::CreateEX(nullptr, matches.get(), services));
    dialog->show();
    QTEST(dialog->GuidanceLBL->Caption(), "guidance");
    QTEST(dialog->ApproveBtn->Caption(), "approveCaption");
    QTEST(dialog->ApproveBtn->isEnabled(), "approve");
    QTEST(dialog->CreateNewBtn->isEnabled(), "createNew");
    QTEST(dialog->SearchBtn->isEnabled(), "search");
    // The three lists read across: column, answer, stored value of the current candidate.
    QCOMPARE(dialog->FieldListBox->Items(),
             (QStringList{QStringLiteral("LAST NAME MIXED"), QStringLiteral("HOME PHONE")}));
    // The submitted side does not depend on the candidates, so it is checked for the rows without
    // a match too.
    QCOMPARE(dialog->FSListBox->Items(),
             (QStringList{QStringLiteral("Young"), QStringLiteral("555-7777")}));
    // Also with two candidates the first one, member 1, is the current one and supplies the stored
    // values.
    if (candidates > 0)
        QCOMPARE(dialog->YvqListBox->Items(),
                 (QStringList{QStringLiteral("Lee"), QStringLiteral("555-0000")}));
    if (candidates == 1 && update == "T" && insert == "F")
        saveWindowShot(*dialog, QStringLiteral("imp_resolve_dialog.png"));
}

void TestImpFormstackWindow::acknowledgeReturnsTheCandidate()
{
    // With both flags off the dialog may change nothing, but the caller still has to learn which
    // member the submission belongs to.
    exec("update FS_IMPORT_TYPE set ALLOW_INSERT = 'F', ALLOW_UPDATE = 'F'");
    auto services = dialogServices(9002);
    std::unique_ptr<TClientDataSet> matches = importsql::Select(
        *m_c->database, QStringLiteral("select * from MEMBER where MEMBER_TABLE_ID = 3"));
    std::unique_ptr<TFSResolveAmbiguousForm> dialog(
        TFSResolveAmbiguousForm::CreateEX(nullptr, matches.get(), services));
    dialog->show();
    QCOMPARE(dialog->ApproveBtn->Caption(), fsresolve_messages::SAcknowledge);
    // The dialog is shown without a modal loop, so the test can click and then read the result
    // that would have ended the loop.
    QTest::mouseClick(dialog->ApproveBtn, Qt::LeftButton);
    QCOMPARE(dialog->ModalResult(), mrOk);
    QCOMPARE(dialog->FAcceptedId.toInt64(), qint64(3));
    QVERIFY(!dialog->FCreateNew);
    QVERIFY(!dialog->FAbort);
}

void TestImpFormstackWindow::searchedMemberWinsAndHookIsRemoved()
{
    auto services = dialogServices(9003);
    std::unique_ptr<TClientDataSet> matches = importsql::Select(
        *m_c->database,
        QStringLiteral("select * from MEMBER where LAST_NAME = 'LEE' order by MEMBER_TABLE_ID"));
    int earlierHook = 0;
    // Set before the dialog exists, because the dialog puts its own handler on the same event and
    // has to keep calling this one.
    matches->AfterScroll = [&earlierHook](TDataSet *) { ++earlierHook; };
    {
        std::unique_ptr<TFSResolveAmbiguousForm> dialog(
            TFSResolveAmbiguousForm::CreateEX(nullptr, matches.get(), services));
        // Takes the place of the lookup dialog and reports member 3 as picked, someone who is not
        // among the candidates.
        dialog->RunMemberSearch = [&dialog](TzbvDBLookupDlg &) {
            dialog->MemberSearchDlgAfterRecordSelection(3);
        };
        dialog->show();
        // Scrolling the candidates shows the next one's stored values, after the earlier hook.
        matches->Next();
        // Exactly one call: building and showing the dialog did not reach the earlier hook, and
        // the one scroll reached it once.
        QCOMPARE(earlierHook, 1);
        QCOMPARE(dialog->YvqListBox->Items().value(1), QStringLiteral("555-0001"));
        QTest::mouseClick(dialog->SearchBtn, Qt::LeftButton);
        QVERIFY(dialog->WarningMemo->isVisibleTo(dialog.get()));
        // The searched member replaces the highlighted candidate in the comparison, though the
        // candidates' cursor still stands on member 2.
        QCOMPARE(dialog->YvqListBox->Items(),
                 (QStringList{QStringLiteral("Young"), QStringLiteral("555-0002")}));
        QTest::mouseClick(dialog->ApproveBtn, Qt::LeftButton);
        QCOMPARE(dialog->FAcceptedId.toInt64(), qint64(3));

        // Back in the candidates, the highlighted one counts again.
        dialog->SetModalResult(mrNone);
        // Called directly in place of the focus entering the grid. It drops the searched member,
        // so the next approval returns the row under the cursor, member 2.
        dialog->MatchesGridEnter();
        QVERIFY(!dialog->WarningMemo->isVisibleTo(dialog.get()));
        QTest::mouseClick(dialog->ApproveBtn, Qt::LeftButton);
        QCOMPARE(dialog->FAcceptedId.toInt64(), qint64(2));
    }
    // The dialog is gone: scrolling reaches only the earlier hook.
    matches->First();
    // One more than before, so the hook was put back as it was. A handler left behind by the
    // dialog would refer to a destroyed object.
    QCOMPARE(earlierHook, 2);
}

void TestImpFormstackWindow::noToCreateNewStaysInTheDialog()
{
    exec("update FS_IMPORT_TYPE set ALLOW_INSERT = 'T', ALLOW_UPDATE = 'T'");
    auto services = dialogServices(9002);
    std::unique_ptr<TClientDataSet> matches = importsql::Select(
        *m_c->database, QStringLiteral("select * from MEMBER where MEMBER_TABLE_ID = 3"));
    std::unique_ptr<TFSResolveAmbiguousForm> dialog(
        TFSResolveAmbiguousForm::CreateEX(nullptr, matches.get(), services));
    dialog->show();
    // The expected answer is queued before the click, because the question is asked and answered
    // while the click is being handled.
    m_prompts.expectMessage(mrNo, fsresolve_messages::SCreateNewQuestion);
    QTest::mouseClick(dialog->CreateNewBtn, Qt::LeftButton);
    // After No the result remains mrNone, which keeps a modal dialog open, and the same button can
    // be used again.
    QCOMPARE(dialog->ModalResult(), mrNone);
    QVERIFY(!dialog->FCreateNew);
    m_prompts.expectMessage(mrYes, fsresolve_messages::SCreateNewQuestion);
    QTest::mouseClick(dialog->CreateNewBtn, Qt::LeftButton);
    QCOMPARE(dialog->ModalResult(), mrOk);
    QVERIFY(dialog->FCreateNew);
}

void TestImpFormstackWindow::retrieverRoundTripAndCoolDown()
{
    // The file only has to exist for the button to be shown. It is not run here, as makeWindow()
    // replaces the start of the retrieval.
    const QString program = m_dir.filePath(QStringLiteral("retriever.sh"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    m_options.values[QStringLiteral("FormStackServicePath")] = program;
    // Acts as the program does, writing a new submission into FORMSTACK_DATA and reporting no
    // error.
    m_retriever = [this] {
        answer(9100, "member_name", "first = New\nlast = Comer", "2026-02-09 08:00:00");
        return QString();
    };
    auto form = makeWindow();
    form->show();
    QVERIFY(form->RetrieveSubmissionsBtn->isVisible());
    QCOMPARE(listed(*form), (QList<int>{9001, 9002, 9003}));

    QTest::mouseClick(form->RetrieveSubmissionsBtn, Qt::LeftButton);
    QCOMPARE(m_retrievals, (QList<QStringList>{{QString::number(WindowFormId)}}));
    // Fetching and processing are both locked while the retrieval runs, since its rows may be only
    // partly there.
    QVERIFY(!form->RetrieveSubmissionsBtn->isEnabled());
    QVERIFY(!form->ProcessSubmissionBtn->isEnabled());
    // Delivers the queued end of the retrieval, upon which the window loads its list again.
    QCoreApplication::processEvents();
    QVERIFY(form->FS_ServiceFinished);
    QCOMPARE(listed(*form), (QList<int>{9001, 9002, 9003, 9100}));

    // Within three minutes a second fetch does nothing; the label counts down.
    m_c->folder.environment.advance(55 * 1000);
    // Called directly, because a disabled button ignores mouse clicks and the method's own check
    // would go untested.
    form->RetrieveSubmissionsBtnClick();
    QCOMPARE(m_retrievals.size(), 1);
    form->CooldownTimerTimer();
    // The pause is 180 seconds and 55 have passed, so 125 remain, which is 2m 5s.
    QCOMPARE(form->CooldownLbl->Caption(),
             QStringLiteral("You can Retrieve Submissions from Online Service again in 2m 5s"));
    QVERIFY(form->CooldownLbl->isVisible());
    // 55 and 125 seconds make exactly 180, so this checks that the pause is over at the limit
    // itself and not a second later.
    m_c->folder.environment.advance(125 * 1000);
    form->CooldownTimerTimer();
    QVERIFY(!form->CooldownLbl->isVisible());
    QVERIFY(form->RetrieveSubmissionsBtn->isEnabled());
    // The timer handlers are called by hand, since advancing the test clock does not make real
    // timers fire.
    form->RetrievalTimeoutTimer();
    QVERIFY(form->CoolDownTimeFinished);
    form->RetrieveSubmissionsBtnClick();
    QCOMPARE(m_retrievals.size(), 2);
    // Lets the second retrieval end while its window still exists.
    QCoreApplication::processEvents();
}

void TestImpFormstackWindow::retrieveButtonHiddenWithoutProgram()
{
    // Without FormStackServicePath the program's path is built from the main folder. No such file
    // exists in the temporary folder, so the button stays hidden.
    m_options.values[QStringLiteral("TallyhallMainDir")] = m_dir.path();
    auto form = makeWindow();
    form->show();
    QCOMPARE(form->FS_ServicePath,
             m_dir.path() + QStringLiteral("/Utils/FormStackService/App/FormstackService.exe"));
    QVERIFY(!form->RetrieveSubmissionsBtn->isVisible());
}

void TestImpFormstackWindow::retrievalProcessGetsTheFormId()
{
    // The program is started with an argument list, never through a shell: the argument
    // arrives whole, quotes and all.
    const QString program = m_dir.filePath(QStringLiteral("echo-args.sh"));
    const QString out = m_dir.filePath(QStringLiteral("args.txt"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The shell's printf repeats its format for each argument, so the two arguments give 500|a
    // b;'c'| and a split argument would show as an extra bar. The exit code 3 stands for a failed
    // retrieval.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\nexit 3\n").arg(out).toUtf8());
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    QStringList errors;
    bool ended = false;
    // The callback writes to local variables, so the test has to wait for it before it returns. It
    // stores the error before it sets the flag, so the list is complete once the wait is over.
    TFS_ServiceThread::Start(program, {QStringLiteral("500"), QStringLiteral("a b;'c'")},
                             [&](const QString &error) {
                                 errors.append(error);
                                 ended = true;
                             });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    QFile args(out);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("500|a b;'c'|"));
    QCOMPARE(errors, QStringList{formstackwindows_messages::SUnsuccessfulRetrieval});

    ended = false;
    errors.clear();
    // A program that cannot be started must report its end too, with the same message; otherwise a
    // window would wait for it forever.
    TFS_ServiceThread::Start(m_dir.filePath(QStringLiteral("missing")), {},
                             [&](const QString &error) {
                                 errors.append(error);
                                 ended = true;
                             });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    QCOMPARE(errors, QStringList{formstackwindows_messages::SUnsuccessfulRetrieval});
}

void TestImpFormstackWindow::newMemberGetsItsChildRows()
{
    auto form = makeWindow();
    form->show();
    // A new window selects the first submission of the list, so the click below processes 9001
    // without a choice being made.
    QCOMPARE(form->SelectedSubmissionId(), 9001);
    QCOMPARE(form->FormDetailSDS->RecordCount(), 3);
    saveWindowShot(*form, QStringLiteral("imp_formstack_import.png"));
    // Handler messages are shown together with the end of the run, so the answer has to be queued
    // before the click.
    m_prompts.expectMessage(mrOk, QStringLiteral("note from the handler"));
    QTest::mouseClick(form->ProcessSubmissionBtn, Qt::LeftButton);

    // The key comes from KEY_GENERATION, the site's generator having the table's name.
    QCOMPARE(m_db->queryRows("select FIRST_NAME, LAST_NAME, HOME_PHONE from MEMBER where "
                             "MEMBER_TABLE_ID > 5000"),
             (QList<QStringList>{{"DANA", "QUINN", "555-1234"}}));
    const QString key = text("select MEMBER_TABLE_ID from MEMBER where MEMBER_TABLE_ID > 5000");
    // LIST joins the keys of all rows with commas, so equality with the one key proves that each
    // table has exactly one row and that it belongs to the new member.
    for (const char *table :
         {"MEMBER_OTHER", "MEMBER_UNION", "JOB_APPLICANT", "MEMBER_COMMUNICATION"})
        QCOMPARE(
            text(QStringLiteral("select list(MEMBER_TABLE_ID) from %1").arg(QLatin1String(table))),
            key);
    QCOMPARE(text("select REFERRAL_STATUS_CODE from JOB_APPLICANT"), QStringLiteral("UNEMPLOYED"));
    QCOMPARE(text("select TEXT_OPT_IN from MEMBER_COMMUNICATION"), QStringLiteral("F"));
    // The count and the member key are checked in one value, for instance "3:5001": all three
    // answers are marked and linked to the new member.
    QCOMPARE(text("select count(*) || ':' || min(MEMBER_TABLE_ID) from FORMSTACK_DATA where "
                  "FORMSTACK_ID = 9001 and PROCESSED = 'T'"),
             QStringLiteral("3:") + key);
    QCOMPARE(listed(*form), (QList<int>{9002, 9003}));
    // The run has ended its own transaction, so nothing of it waits for a later commit.
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFormstackWindow::approvedMatchIsUpdated()
{
    auto form = makeWindow();
    form->show();
    int asked = 0;
    // Replaces the modal loop, approves the candidate the dialog offers and hands its result back
    // to the window.
    form->ShowResolveDialog = [&asked](TFSResolveAmbiguousForm &dialog) {
        ++asked;
        dialog.show();
        dialog.ApproveBtnClick();
        return dialog.ModalResult();
    };
    // Must come after the window is built and before the click, as processing takes the submission
    // under the cursor.
    form->FormSubmissionsCDS->Locate(QStringLiteral("FORMSTACK_ID"), Variant(9002));
    QTest::mouseClick(form->ProcessSubmissionBtn, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(text("select HOME_PHONE from MEMBER where MEMBER_TABLE_ID = 3"),
             QStringLiteral("555-7777"));
    // Approving has to change member 3 in place, so no generated key may turn up in MEMBER.
    QCOMPARE(count("select count(*) from MEMBER where MEMBER_TABLE_ID >= 5000"), qint64(0));
    QCOMPARE(listed(*form), (QList<int>{9001, 9003}));
}

void TestImpFormstackWindow::failureAfterMemberInsertUndoesTheRun()
{
    exec("ALTER TRIGGER TEST_MEMBER_UNION_FAILS ACTIVE");
    auto form = makeWindow();
    form->show();
    // What the handlers said is shown also for a run that failed, beside its error.
    m_prompts.expectMessage(mrOk, QStringLiteral("note from the handler"));
    QString error;
    try {
        // Called directly and not by a mouse click, because Qt does not support exceptions that
        // pass through its event handling, and the test wants to catch this one.
        form->ProcessSubmissionBtnClick();
    } catch (const Exception &e) {
        error = e.Message();
    }
    QVERIFY2(error.contains(QStringLiteral("injected failure")), qPrintable(error));
    for (const char *table :
         {"MEMBER", "MEMBER_OTHER", "MEMBER_UNION", "JOB_APPLICANT", "MEMBER_COMMUNICATION"})
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where MEMBER_TABLE_ID >= 5000")
                           .arg(QLatin1String(table))),
                 qint64(0));
    // The marks on the answers belong to the same transaction as the member, so they are undone
    // with it and the submission can be processed again.
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where PROCESSED = 'T'"), qint64(0));
    QCOMPARE(listed(*form), (QList<int>{9001, 9002, 9003}));
    QVERIFY(!m_c->database->InTransaction());
}

void TestImpFormstackWindow::deleteSetsIgnore()
{
    auto form = makeWindow();
    form->show();
    m_prompts.expectMessage(mrNo, formstackwindows_messages::SDeleteQuestion);
    QTest::mouseClick(form->DeleteBtn, Qt::LeftButton);
    QCOMPARE(listed(*form), (QList<int>{9001, 9002, 9003}));
    m_prompts.expectMessage(mrYes, formstackwindows_messages::SDeleteQuestion);
    QTest::mouseClick(form->DeleteBtn, Qt::LeftButton);
    // Deleting keeps the rows and sets IGNORE on all three answers of the submission; the list
    // then leaves them out.
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where FORMSTACK_ID = 9001 and IGNORE = "
                   "'T'"),
             qint64(3));
    QCOMPARE(listed(*form), (QList<int>{9002, 9003}));
}

void TestImpFormstackWindow::resyncKeepsRowsWhenTheFetchFails_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("bringsRows");
    QTest::addColumn<QString>("phoneAfter");
    // The new phone number has already been written when the error arrives, so the window must
    // discard it and bring the old rows back.
    QTest::newRow("fetch fails after part of the rows")
        << formstackwindows_messages::SUnsuccessfulRetrieval << true << "555-7777";
    // Success without any rows for the submission counts like a failure: the old answers must not
    // be lost.
    QTest::newRow("fetch brings nothing") << QString() << false << "555-7777";
    QTest::newRow("fetch brings the new rows") << QString() << true << "555-8888";
}

void TestImpFormstackWindow::resyncKeepsRowsWhenTheFetchFails()
{
    QFETCH(QString, error);
    QFETCH(bool, bringsRows);
    // Runs during the click, before the end of the fetch is delivered, and writes the new answer
    // under the submission's own id.
    m_retriever = [this, error, bringsRows] {
        // Meanwhile the submission is out of the list.
        if (bringsRows)
            answer(9002, "member_phone", "555-8888");
        return error;
    };
    auto form = makeWindow();
    form->show();
    form->FormSubmissionsCDS->Locate(QStringLiteral("FORMSTACK_ID"), Variant(9002));
    // The pause after another fetch does not hold a fetch again back.
    form->Cooldown.Start(Environment().now());
    m_prompts.expectMessage(mrYes, formstackwindows_messages::SResyncQuestion);
    QTest::mouseClick(form->ResyncBtn, Qt::LeftButton);
    QCOMPARE(m_retrievals.size(), 1);
    // Between the click and the end of the fetch the submission is not listed, so nobody can
    // process it half replaced.
    QCOMPARE(listed(*form), (QList<int>{9001, 9003}));
    // The error is shown while processEvents() runs, so its answer must be queued before that
    // call.
    if (!error.isEmpty())
        m_prompts.expectMessage(mrOk, formstackwindows_messages::SServiceError + error);
    QCoreApplication::processEvents();
    QCOMPARE(listed(*form), (QList<int>{9001, 9002, 9003}));
    // Whichever way the fetch ended, no row may be left behind under a negative submission id.
    QCOMPARE(count("select count(*) from FORMSTACK_DATA where FORMSTACK_ID < 0"), qint64(0));
    QTEST(text("select FIELD_VALUE from FORMSTACK_DATA where FORMSTACK_ID = 9002 and FIELD_NAME "
               "= 'member_phone'"),
          "phoneAfter");
}

void TestImpFormstackWindow::gridConfigurationErrors_data()
{
    namespace m = formstackwindows_messages;
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("message");
    // A null string, which the test stores as NULL, so this row covers a column that was never
    // filled.
    QTest::newRow("empty") << QString() << m::SNoGridConfig;
    QTest::newRow("no JSON") << QStringLiteral("[{\"fieldName\":") << m::SGridConfigUnreadable;
    // Valid JSON, but the columns are read from an array, so an object counts as no configuration
    // and not as unreadable.
    QTest::newRow("an object") << QStringLiteral("{\"fieldName\":\"x\"}") << m::SNoGridConfig;
    QTest::newRow("unknown type")
        << QStringLiteral("[{\"fieldName\":\"x\",\"fieldType\":\"ftStrin\"}]")
        << QStringLiteral("Unknown field type, check that ftStrin is spelled correctly in "
                          "FS_IMPORT_TYPE.SUBMISSION_GRID_FIELDS");
    // The message gives the column's position counted from one, as the first entry is reported as
    // 1.
    QTest::newRow("no field name")
        << QStringLiteral("[{\"displayName\":\"X\"}]") << m::SGridColumnWithoutName.arg(1);
    // A dot in a field name becomes an underscore in the dataset, so a.b and a_b end up as the
    // same field.
    QTest::newRow("one name twice")
        << QStringLiteral("[{\"fieldName\":\"a.b\"},{\"fieldName\":\"a_b\"}]")
        << QStringLiteral("Duplicate field name 'a_b'");
}

void TestImpFormstackWindow::gridConfigurationErrors()
{
    QFETCH(QString, config);
    QFETCH(QString, message);
    exec("update FS_IMPORT_TYPE set SUBMISSIONS_GRID_FIELDS = ?",
         {config.isNull() ? fb::Value() : fb::Value(config)});
    // No text is given here, so that the actual message can be compared below; it may hold more
    // than the expected part.
    m_prompts.expectMessage(mrOk);
    // The window is not shown, as the error already appears while it is being built.
    auto form = makeWindow();
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QVERIFY2(m_prompts.messageTexts().first().contains(message),
             qPrintable(m_prompts.messageTexts().first()));
    // The main window does not show a window that cancelled itself while it was built.
    QCOMPARE(form->ModalResult(), mrCancel);
}

void TestImpFormstackWindow::lookAheadAndSortToggling()
{
    // The look-ahead column searches the member for each submission and shows a value from it,
    // here the card number. The look-ahead query receives the key of the one member found.
    exec("update FS_IMPORT_TYPE set SUBMISSIONS_GRID_FIELDS = ?",
         {QStringLiteral(
             "[{\"fieldName\":\"member_name.last\",\"displayName\":\"Last\",\"fieldType\":"
             "\"ftString\",\"fieldWidth\":90},{\"fieldName\":\"card\",\"displayName\":\"Card\","
             "\"lookAhead\":true,\"lookAheadSQL\":\"select m.MEMBER_TABLE_ID, m.CARD_NUMBER from "
             "MEMBER m where m.MEMBER_TABLE_ID = :MEMBER_TABLE_ID\"},{\"fieldName\":"
             "\"SUBMISSION_TIMESTAMP\",\"displayName\":\"Submitted\",\"fieldType\":"
             "\"ftDateTime\"}]")});
    auto form = makeWindow();
    form->show();
    TClientDataSet &list = *form->FormSubmissionsCDS;
    QStringList cards;
    for (list.First(); !list.Eof(); list.Next())
        cards.append(list.FieldByName(QStringLiteral("card"))->AsString());
    // The three outcomes in list order: 9001 matches nobody, 9002 matches only member 3 with card
    // C-3, and 9003 matches both Lees.
    QCOMPARE(cards,
             (QStringList{formstackwindows_messages::SNoMemberRecordFound, QStringLiteral("C-3"),
                          formstackwindows_messages::SMoreThanOneMatch}));
    QCOMPARE(list.FieldByName(QStringLiteral("member_name_last"))->DisplayLabel(),
             QStringLiteral("Last"));

    // The first click on a column sorts upwards: Lee, Quinn, Young, which is 9003, 9001, 9002. A
    // second click on the same column turns the order round.
    form->FormSubmissionsGridTitleClick(QStringLiteral("member_name_last"));
    QCOMPARE(listed(*form), (QList<int>{9003, 9001, 9002}));
    // Follows from listed(), which puts the cursor back on the top row.
    QCOMPARE(form->SelectedSubmissionId(), 9003);
    form->FormSubmissionsGridTitleClick(QStringLiteral("member_name_last"));
    QCOMPARE(listed(*form), (QList<int>{9002, 9001, 9003}));
    form->FormSubmissionsGridTitleClick(QStringLiteral("SUBMISSION_TIMESTAMP"));
    QCOMPARE(listed(*form), (QList<int>{9001, 9002, 9003}));
    // The last name was sorted downwards when it was left. Returning from another column starts
    // upwards again, so the direction is not remembered for each column.
    form->FormSubmissionsGridTitleClick(QStringLiteral("member_name_last"));
    QCOMPARE(listed(*form), (QList<int>{9003, 9001, 9002}));
}

// Creates the application object that the widgets and the queued calls need. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestImpFormstackWindow)
#include "tst_imp_formstack_window.moc"
