// The member delete dialog and the member merge on an embedded database: the counts and texts
// that decide whether a member may be deleted, the typed YES, a count the user has no right to
// read, the rows a delete removes with the member; the merge of a duplicate record (report codes
// both hold, the source's grievances, two web accounts, a listed table that is missing and one
// that is a view), and a merge that fails or is cancelled half-way changing nothing.

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilControls.h"
#include "framework/core/GenutilSql.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/MemberDelete.h"
#include "members/MergeMember.h"
#include "members/core/MemberDeleteRules.h"
#include "members/core/MemberMergeRules.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;
namespace delmsg = members::memberdelete_messages;
namespace mergemsg = members::membermerge_messages;

namespace {

// Member and Other serve the delete tests, Source and Destination the merge tests. Many SQL
// literals below repeat the numbers 1, 2, 100 and 200, so a constant cannot change without them.
constexpr int Member = 1;
constexpr int Other = 2;
constexpr int Source = 100;
constexpr int Destination = 200;

/// The message an action raised; empty when it raised none.
template <class F> QString raised(F &&action)
{
    // EAbort is caught first and turned into a fixed marker, so a silent cancel can be told from
    // an error with a text; the cancelled merge row compares with exactly this marker. An
    // exception with an empty message would read as no exception at all.
    try {
        action();
    } catch (const EAbort &) {
        return QStringLiteral("<abort>");
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

/// Answers the next one-line prompt with `answer` (OK), or cancels it when `answer` is empty.
void answerNextPrompt(const std::optional<QString> &answer)
{
    // The zero timer fires only when an event loop runs next, which is the nested loop of the
    // modal prompt. So this has to be called before the click that opens the prompt. The answer is
    // captured by copy because the function has returned by the time the lambda runs.
    QTimer::singleShot(0, [answer] {
        QWidget *dialog = QApplication::activeModalWidget();
        // QVERIFY leaves only this lambda when it fails, not the test function, though the failure
        // is still recorded.
        QVERIFY(dialog);
        if (answer) {
            dialog->findChild<TEdit *>(QStringLiteral("Edit"))->SetText(*answer);
            dialog->findChild<TButton *>(QStringLiteral("OKButton"))->click();
        } else {
            dialog->findChild<TButton *>(QStringLiteral("CancelButton"))->click();
        }
    });
}

/// A merge dialog whose table step fails after the named table, as a broken row or a lost
/// connection would.
class FailingMergeForm : public TMergeMemberForm
{
public:
    explicit FailingMergeForm(QWidget *AOwner = nullptr) : TMergeMemberForm(AOwner) {}
    // Compared exactly, case included, with the name the merge passes in, such as "Member_Union".
    // Left empty, it matches no named table and the form merges as its base class does.
    QString FailAfter;
    void AfterProcessTable(const QString &TableName) override
    {
        // The base step runs first and the throw comes after it, so the table's changes are
        // already made when the merge breaks off. Only a rollback can then bring the old rows
        // back.
        TMergeMemberForm::AfterProcessTable(TableName);
        if (TableName == FailAfter)
            throw Exception(QStringLiteral("injected failure"));
    }
};

} // namespace

// Each test starts from tables emptied by init(), adds its rows through the m_admin attachment,
// drives a form or a members function on the program's own connections, and reads the outcome back
// through m_admin. As the two sides use different attachments, a check sees only what the program
// committed. Messages go to m_prompts, which has to be told of them beforehand; cleanup() fails
// the test for one too many or one too few.
class TestMembersDeleteMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void deleteDialogTexts_data();
    void deleteDialogTexts();
    void deleteConfirmation_data();
    void deleteConfirmation();
    void permissionErrorKeepsDeleteDisabled();
    void deleteLeavesNoOrphanRows_data();
    void deleteLeavesNoOrphanRows();
    void mergeMovesRowsKeepsWebAccountAndNotes();
    void mergeFailureChangesNothing_data();
    void mergeFailureChangesNothing();
    void screenshots();

private:
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    void addMember(int key, const QString &id, const QString &last, const QString &first);
    void addTransactions(int member, int batch, int howMany, const QString &code);
    void setUpDeleteCase(const QString &name);
    void setUpMergePair();
    /// The number of rows of each member-keyed table, and the web accounts, for both members.
    QString mergeSnapshot();
    /// Every table with a member key, whatever part of the program made it.
    QStringList memberKeyedTables();
    /// "TABLE=rows" for each table holding rows of the member.
    QStringList rowsOfMember(int key);
    TDatabase &updateConnection();
    std::unique_ptr<TLiteQuery> memberRow(int key);
    TMemberDeleteForm *shownDeleteForm(int key, bool inactive);

    // Declared ahead of the connection and the attachment, so it is destroyed after them.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Forms for cleanup() to delete. The QPointer turns null if a form goes away earlier, and
    // deleting null does nothing.
    QList<QPointer<TForm>> m_forms;
};

// The registry directory and the prompt service are replaced before a connection is opened or a
// form is made, so that both already work with the test's own settings and scripted answers.
void TestMembersDeleteMerge::initTestCase()
{
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    // An attachment apart from the program's connection, used for preparing rows and for checking
    // them.
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Tables of later parts of the program the counts and the merge read, made here where the
    // schema does not hold them yet; STUDENT stays missing, as in a database without apprentices.
    for (const auto &[table, ddl] :
         {std::pair{"GRIEVANCE", "CREATE TABLE GRIEVANCE (GRIEVANCE_TABLE_ID INTEGER NOT NULL "
                                 "PRIMARY KEY, MAIN_GRIEVANT_MEMBER_TABLE_ID INTEGER)"}})
        exec(QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS "
                            "WHERE RDB$RELATION_NAME = '%1')) THEN EXECUTE STATEMENT '%2'; END")
                 .arg(QLatin1String(table), QLatin1String(ddl)));
    // Each statement is committed on its own before the next one runs. The exception has to come
    // before the trigger, whose body names it.
    for (const char *sql :
         {// A listed merge table that is a view here: it must be left alone.
          "CREATE VIEW PREVENT_REG_BOOK (MEMBER_TABLE_ID, LAST_NAME) AS SELECT MEMBER_TABLE_ID, "
          "LAST_NAME FROM MEMBER",
          "CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'",
          // A division row marked ZZ refuses to change members, as a rule of the data might.
          "CREATE TRIGGER TEST_REFUSE_DIVISION_MOVE FOR MEMBER_DIVISION BEFORE UPDATE AS BEGIN "
          "IF (OLD.STATE_CODE = 'ZZ' AND NEW.MEMBER_TABLE_ID <> OLD.MEMBER_TABLE_ID) THEN "
          "EXCEPTION E_TEST_REFUSED; END",
          "INSERT INTO CATEGORY_CODE (CATEGORY_CODE) VALUES ('DUES')",
          "INSERT INTO CATEGORY_CODE (CATEGORY_CODE) VALUES ('SAFETY')"})
        exec(QString::fromLatin1(sql));
}

void TestMembersDeleteMerge::cleanupTestCase()
{
    m_connection->Close();
    m_connection.reset();
    m_admin.detach();
    // These globals were pointed at things this object owns, such as m_prompts. They are cleared
    // while those still exist, so nothing is left pointing at a destroyed member.
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void TestMembersDeleteMerge::init()
{
    m_prompts.clear();
    // Reopened first: a closed batch keeps its transactions.
    exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'F'"));
    // Rows that refer to others go before the rows they refer to: web sessions before web
    // accounts, transactions before their batches, and MEMBER last.
    for (const char *table :
         {"WEB_SESSION_HISTORY", "WEB_USER", "GRIEVANT", "GRIEVANCE", "MEMBER_NOTE",
          "MEMBER_TRANSACTION", "TRANSACTION_BATCH", "JOB_REFERRAL_REGISTRATION",
          "EMPLOYMENT_HISTORY", "MEMBER_DIVISION", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Both batches start open. A test that needs a closed one adds its transactions to batch 6
    // first and sets RECONCILED afterwards.
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, RECONCILED) "
                        "VALUES (5, 'F')"));
    exec(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, RECONCILED) "
                        "VALUES (6, 'F')"));
}

void TestMembersDeleteMerge::cleanup()
{
    // The forms are deleted before the checks below, because a failing check returns at once and
    // would leave them to the next test. Doing it here also covers a test that stopped half-way.
    for (const QPointer<TForm> &form : m_forms)
        delete form.data();
    m_forms.clear();
    // A message nobody expected fails the test here, and so does, on the next line, an expected
    // one that never came. Tests can therefore rely on expectMessage() without a check of their
    // own.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

QString TestMembersDeleteMerge::value(const QString &sql, const std::vector<fb::Value> &params)
{
    // A new transaction for each call, so the query sees whatever was committed up to now. It only
    // reads, so there is nothing to commit.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toString();
}

int TestMembersDeleteMerge::count(const QString &sql, const std::vector<fb::Value> &params)
{
    // Text that is not a number, the empty text included, gives 0. The merge test also uses this
    // to read a single key, not only a COUNT.
    return value(sql, params).toInt();
}

void TestMembersDeleteMerge::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    // Committed at once, because the program works on other connections and would not see the rows
    // otherwise. A statement that throws never reaches the commit.
    fb::Transaction t(m_admin);
    if (params.empty())
        m_admin.executeImmediate(t, sql);
    else
        m_admin.execute(t, sql, params);
    t.commit();
}

void TestMembersDeleteMerge::addMember(int key, const QString &id, const QString &last,
                                       const QString &first)
{
    // The record is stored as active. The dialog's inactive state is set on the form by
    // shownDeleteForm(), not by this column.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                        "FIRST_NAME_MIXED, INACTIVE_RECORD) VALUES (?, ?, ?, ?, 'F')"),
         {key, id, last, first});
}

void TestMembersDeleteMerge::addTransactions(int member, int batch, int howMany,
                                             const QString &code)
{
    // New keys continue from the highest one present, or from 0 when the table is empty, so
    // repeated calls do not collide. In the "1234 counted" case the four calls take keys 1 to
    // 1231, 1232 to 1235, 1236 to 1238 and 1239 to 1240. The whole loop runs inside the database
    // as one statement, which keeps over a thousand rows quick.
    exec(QStringLiteral(
             "EXECUTE BLOCK (M INTEGER = ?, B INTEGER = ?, N INTEGER = ?, C VARCHAR(35) = ?) AS "
             "DECLARE I INTEGER = 0; DECLARE K INTEGER; BEGIN "
             "SELECT COALESCE(MAX(TRANSACTION_TABLE_ID), 0) FROM MEMBER_TRANSACTION INTO K; "
             "WHILE (I < N) DO BEGIN I = I + 1; "
             "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
             "TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE) VALUES (:K + :I, :M, :B, :C); END END"),
         {member, batch, howMany, code});
}

TDatabase &TestMembersDeleteMerge::updateConnection()
{
    // The main database must already be open under its name, since its pointer is used without a
    // test. Where there is no separate connection for updates, the main one serves.
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    TDatabase *update = ConnectionServices().GetUpdateDataBase(database);
    return update ? *update : *database;
}

std::unique_ptr<TLiteQuery> TestMembersDeleteMerge::memberRow(int key)
{
    // The query is returned open, on the row of the key. Callers pass memberRow(...).get()
    // straight into RecordChosen(), so the query lives only until the end of that statement and
    // the form must take what it needs during the call.
    auto query = std::make_unique<TLiteQuery>();
    query->SetDatabaseName(Genutil::MainDatabaseName);
    query->SQL().SetText(QStringLiteral("SELECT * FROM MEMBER WHERE MEMBER_TABLE_ID = :ID"));
    query->ParamByName(QStringLiteral("ID")).SetAsInteger(key);
    query->Open();
    return query;
}

TMemberDeleteForm *TestMembersDeleteMerge::shownDeleteForm(int key, bool inactive)
{
    // The form has no owner; m_forms is what gets it deleted after the test.
    auto *form = TForm::Create<TMemberDeleteForm>(nullptr);
    m_forms << form;
    // Key and state are set before Show(), because the tests read the finished labels and buttons
    // right after it without any further call.
    form->MTID = key;
    form->Inactive = inactive;
    form->Show();
    return form;
}

// ---------------------------------------------------------------- delete dialog

void TestMembersDeleteMerge::setUpDeleteCase(const QString &name)
{
    // A name that matches no branch, such as the empty one of the "already inactive" row, leaves
    // just this member with nothing attached.
    addMember(Member, QStringLiteral("123-45-6789"), QStringLiteral("Tasker"),
              QStringLiteral("Tess"));
    if (name == QLatin1String("only CN")) {
        addTransactions(Member, 5, 2, QStringLiteral("CN"));
    } else if (name == QLatin1String("1234 counted")) {
        // DUES rows are counted and CN rows are not: 1231 in batch 5 and 3 in batch 6 make the
        // expected 1,234, and the expected 3 are those in the closed batch. The 4 + 2 CN rows are
        // there to show up as 1,240 or as 5 if the code were not left out.
        addTransactions(Member, 5, 1231, QStringLiteral("DUES"));
        addTransactions(Member, 5, 4, QStringLiteral("CN"));
        addTransactions(Member, 6, 3, QStringLiteral("DUES"));
        addTransactions(Member, 6, 2, QStringLiteral("CN"));
        // The batch is closed only after its rows are in, the reverse of init(), which opens it
        // again before deleting them.
        exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                            "TRANSACTION_BATCH_TABLE_ID = 6"));
    } else if (name == QLatin1String("open batches")) {
        addTransactions(Member, 5, 2, QStringLiteral("DUES"));
    } else if (name == QLatin1String("active registration")) {
        exec(QStringLiteral("INSERT INTO JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, "
                            "MEMBER_TABLE_ID, ACTIVE_REGISTRATION) VALUES (1, ?, 'T')"),
             {Member});
    } else if (name == QLatin1String("grievance and notes")) {
        exec(QStringLiteral(
                 "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, MAIN_GRIEVANT_MEMBER_TABLE_ID) "
                 "VALUES (1, ?)"),
             {Member});
        for (int note : {1, 2, 3})
            exec(QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES "
                                "(?, ?)"),
                 {note, Member});
    }
}

void TestMembersDeleteMerge::deleteDialogTexts_data()
{
    // The setUp column names a branch of setUpDeleteCase(). The column "other" holds pieces of
    // text split by '|', each looked for on its own; an empty one asks for nothing.
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<QString>("transactions");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("deleteEnabled");

    // Transactions with the CN code do not count, so a member who has only those gets the same
    // text as a member with none.
    const QString none = delmsg::STransPrefix + delmsg::STransNone;
    QTest::newRow("only CN transactions: deletable")
        << "only CN" << false << none << QString() << true;
    QTest::newRow("1234 counted, 3 in a closed batch")
        << "1234 counted" << false
        << delmsg::STransPrefix + "1,234 " + delmsg::STransSome + "3" + delmsg::SClosedBatches
        << QString() << false;
    QTest::newRow("all in open batches")
        << "open batches" << false
        << delmsg::STransPrefix + "2 " + delmsg::STransSome + delmsg::SAllOpenBatches << QString()
        << false;
    QTest::newRow("active registration") << "active registration" << false << none
                                         << delmsg::SRegPrefix + "1 " + delmsg::SRegSome << false;
    QTest::newRow("grievances block, notes do not")
        << "grievance and notes" << false << none
        << "Grievances: 1  Grievances exist for this member. |Notes: 3 " + delmsg::SNotesSome
        << false;
    // Being inactive does not stand in the way of deleting: the Delete button stays enabled, and
    // only the button for making the member inactive is off.
    QTest::newRow("already inactive") << "" << true << none << QString() << true;
}

void TestMembersDeleteMerge::deleteDialogTexts()
{
    QFETCH(QString, setUp);
    QFETCH(bool, inactive);
    QFETCH(QString, transactions);
    QFETCH(QString, other);
    QFETCH(bool, deleteEnabled);
    setUpDeleteCase(setUp);

    TMemberDeleteForm *form = shownDeleteForm(Member, inactive);
    QCOMPARE(form->Caption(), delmsg::SCaption);
    QCOMPARE(form->TransLabel->Caption(), transactions);
    QCOMPARE(form->DeleteBtn->isEnabled(), deleteEnabled);
    // The explanation has to agree with the button, so the expected text follows from the same
    // deleteEnabled value.
    QCOMPARE(form->DeleteOptionLabel->Caption(),
             deleteEnabled ? delmsg::SDeleteAllowed
                           : QStringLiteral("(Member record has existing transactions or "
                                            "grievances and cannot be deleted.) "));
    // This database has no apprentice or class tables: they count as none.
    QCOMPARE(form->ApprenticeLabel->Caption(),
             QStringLiteral("Apprentice: No apprentice record exists for this member. "));
    QCOMPARE(form->ClassesLabel->Caption(), delmsg::SClassesPrefix + delmsg::SClassesNone);
    // The three labels are joined with the same '|' that separates the expected pieces, so a piece
    // cannot match by running from the end of one label into the next.
    const QString shown = form->RegLabel->Caption() + u'|' + form->GrievancesLabel->Caption() +
                          u'|' + form->NotesLabel->Caption();
    for (const QString &text : other.split(u'|', Qt::SkipEmptyParts))
        QVERIFY2(shown.contains(text), qPrintable(shown));
    // A member who is already inactive leaves this button nothing to do, so it is enabled only for
    // an active one.
    QCOMPARE(form->InactiveBtn->isEnabled(), !inactive);
    QCOMPARE(form->InactiveLabel->Caption(),
             delmsg::SInactivePrefix + (inactive ? delmsg::SInactiveSome : delmsg::SInactiveNone));
    QCOMPARE(form->InactiveOptionLabel->Caption(),
             inactive ? delmsg::SAlreadyInactive : delmsg::SMakeInactive);
}

void TestMembersDeleteMerge::deleteConfirmation_data()
{
    // An optional, so that Cancel (no value) stays distinct from OK with some text typed in.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("choice");

    QTest::newRow("cancel") << std::optional<QString>()
                            << genutil_controls_messages::SDeleteCanceled << int(doNothing);
    // The word has to match in case too: "yes" is refused with a message and leaves the choice at
    // doNothing.
    QTest::newRow("lower-case yes")
        << std::optional<QString>(QStringLiteral("yes")) << delmsg::STryAgain << int(doNothing);
    QTest::newRow("YES") << std::optional<QString>(QStringLiteral("YES")) << QString()
                         << int(doDelete);
}

void TestMembersDeleteMerge::deleteConfirmation()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, message);
    QFETCH(int, choice);
    // CN transactions alone do not block, so this case gives an enabled Delete button to click on.
    setUpDeleteCase(QStringLiteral("only CN"));
    TMemberDeleteForm *form = shownDeleteForm(Member, false);
    QVERIFY(form->DeleteBtn->isEnabled());
    // Both the typed prompt and the message that may follow it come up inside the mouse click
    // below, which returns only when they are closed. So the expected message and the answer are
    // both arranged before the click.
    if (!message.isEmpty())
        m_prompts.expectMessage(mrOk, message);
    answerNextPrompt(answer);
    QTest::mouseClick(form->DeleteBtn, Qt::LeftButton);
    QCOMPARE(int(form->UserChoice), choice);
    // Only the typed YES closes the dialog; otherwise it stays for another choice.
    QCOMPARE(form->ModalResult(), choice == doDelete ? mrOk : mrNone);
}

void TestMembersDeleteMerge::permissionErrorKeepsDeleteDisabled()
{
    // An embedded database does not check the password, so a made-up user gets in and fails only
    // on the rights to the tables. A server would already turn that user away at login.
    if (testsupport::allDatabasesOnServer())
        QSKIP("the server authenticates users; the right is withheld from an embedded user");
    setUpDeleteCase(QStringLiteral("only CN"));
    // A user with no rights on the member tables, on a connection of its own.
    TDatabase clerk;
    clerk.SetAliasName(QStringLiteral("YvqKrq"));
    clerk.SetDatabaseName(QStringLiteral("ClerkDB"));
    clerk.Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("NO_RIGHTS_USER"));
    clerk.Params().SetValues(QStringLiteral("Password"), QStringLiteral("x"));
    clerk.Params().SetValues(QStringLiteral("RoleName"), QString());
    clerk.Open();

    auto *form = TForm::Create<TMemberDeleteForm>(nullptr);
    // The guard is declared after the clerk connection and is therefore destroyed before it, so
    // the form does not outlive the connection it reads from.
    const th::FormGuard guard(form);
    form->MTID = Member;
    // The form looks its connection up by this name, so it has to be set before Show() for the
    // counts to be read as the user without rights.
    form->SetDatabaseName(QStringLiteral("ClerkDB"));
    form->Show();
    // With full rights this same member could be deleted, as the "only CN" row of the text test
    // shows. A count that cannot be read must therefore not pass for zero.
    QVERIFY(!form->DeleteBtn->isEnabled());
    QVERIFY2(
        form->NotesLabel->Caption().startsWith(delmsg::SNotesPrefix) &&
            form->NotesLabel->Caption().contains(QStringLiteral("permission"), Qt::CaseInsensitive),
        qPrintable(form->NotesLabel->Caption()));
    QVERIFY(
        form->TransLabel->Caption().contains(QStringLiteral("permission"), Qt::CaseInsensitive));
    // A missing table is still "none", whoever asks.
    QCOMPARE(form->ApprenticeLabel->Caption(), delmsg::SApprenticePrefix + delmsg::SApprenticeNone);
    form->Close();
    clerk.Close();
}

void TestMembersDeleteMerge::deleteLeavesNoOrphanRows_data()
{
    QTest::addColumn<bool>("closedBatch");
    QTest::newRow("everything goes with the member") << false;
    QTest::newRow("a CN transaction in a closed batch stops the whole delete") << true;
}

void TestMembersDeleteMerge::deleteLeavesNoOrphanRows()
{
    QFETCH(bool, closedBatch);
    addMember(Member, QStringLiteral("123-45-6789"), QStringLiteral("Tasker"),
              QStringLiteral("Tess"));
    addMember(Other, QStringLiteral("987-65-4321"), QStringLiteral("Other"),
              QStringLiteral("Olga"));
    // One row for member 1 in each of several tables, so that a table the delete forgets shows up.
    // Note 2 belongs to the other member and must survive.
    for (const char *sql :
         {"INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES (1, 1)",
          "INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES (2, 2)",
          "INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (1, 'DUES')",
          "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (1)",
          "INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID) VALUES (1)",
          "INSERT INTO MEMBER_DIVISION (MEMBER_TABLE_ID, DIVISION_TYPE_CODE, STATE_CODE, "
          "COUNTRY_CODE) VALUES (1, 'C', 'WA', 'USA')",
          "INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE) VALUES (1, 'DCK')",
          "INSERT INTO WEB_USER (WEB_USER_NAME, MEMBER_TABLE_ID) VALUES ('tess', 1)",
          "INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, MEMBER_TABLE_ID) VALUES "
          "(1, 1)",
          "INSERT INTO JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, MEMBER_TABLE_ID, "
          "ACTIVE_REGISTRATION) VALUES (1, 1, 'F')"})
        exec(QString::fromLatin1(sql));
    // Even a CN transaction, which does not count against deleting in the dialog, cannot be
    // removed once its batch is closed. The row is added first and the batch closed after it.
    addTransactions(Member, closedBatch ? 6 : 5, 1, QStringLiteral("CN"));
    if (closedBatch)
        exec(QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE "
                            "TRANSACTION_BATCH_TABLE_ID = 6"));

    const QStringList before = rowsOfMember(Member);
    TDatabase &connection = updateConnection();
    const QString error = raised([&] {
        // The dependent rows and the member row are removed on one connection within one scope. If
        // any step throws, commit() is not reached and the rows already deleted come back.
        TransactionScope unit(connection);
        members::DeleteMemberDependents(connection, Member, {delmsg::SSpecialTransactionCode});
        TSQLQuery remove;
        remove.SetSQLConnection(&connection);
        remove.SQL().SetText(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID = 1"));
        remove.ExecSQL();
        unit.commit();
    });
    // This line only looks for the word "closed". An error of another kind in the open case would
    // be caught two checks further down, where rows would still be there.
    QCOMPARE(error.contains(QStringLiteral("closed")), closedBatch);
    // Makes sure the comparison below means something: the set-up fills eleven tables for the
    // member, MEMBER itself included. With an empty list before, "nothing left" would pass without
    // a single delete.
    QVERIFY(before.size() >= 10);
    QCOMPARE(rowsOfMember(Member), closedBatch ? before : QStringList());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE WHERE MEMBER_TABLE_ID = 2")),
             1);
}

// ---------------------------------------------------------------- merge

void TestMembersDeleteMerge::setUpMergePair()
{
    // The rows are chosen to meet every outcome checked later. Both members hold the DUES code and
    // a union row, so those of the source cannot move; SAFETY, the division, the notes and the
    // transaction can. Only the source's web account has sessions, 7 and 30 days old.
    addMember(Source, QStringLiteral("111-11-1111"), QStringLiteral("Dupe"), QStringLiteral("Sam"));
    addMember(Destination, QStringLiteral("222-22-2222"), QStringLiteral("Right"),
              QStringLiteral("Sam"));
    for (const char *sql :
         {"INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (100, 'DUES')",
          "INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (100, 'SAFETY')",
          "INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (200, 'DUES')",
          "INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES (1001, 100)",
          "INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES (1002, 100)",
          "INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES (1003, 200)",
          "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (100)",
          "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (200)",
          "INSERT INTO MEMBER_DIVISION (MEMBER_TABLE_ID, DIVISION_TYPE_CODE, STATE_CODE, "
          "COUNTRY_CODE) VALUES (100, 'C', 'WA', 'USA')",
          "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, MAIN_GRIEVANT_MEMBER_TABLE_ID) VALUES (7, "
          "100)",
          "INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE) VALUES (100, "
          "'TANK')",
          "INSERT INTO GRIEVANT (GRIEVANCE_TABLE_ID, MEMBER_TABLE_ID) VALUES (7, 100)",
          "INSERT INTO WEB_USER (WEB_USER_NAME, MEMBER_TABLE_ID) VALUES ('sam.dupe', 100)",
          "INSERT INTO WEB_USER (WEB_USER_NAME, MEMBER_TABLE_ID) VALUES ('sam.right', 200)",
          "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME) "
          "VALUES (1, 'sam.dupe', DATEADD(-7 DAY TO CURRENT_TIMESTAMP))",
          "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME) "
          "VALUES (2, 'sam.dupe', DATEADD(-30 DAY TO CURRENT_TIMESTAMP))"})
        exec(QString::fromLatin1(sql));
    addTransactions(Source, 5, 1, QStringLiteral("DUES"));
}

QStringList TestMembersDeleteMerge::memberKeyedTables()
{
    // Read from the system tables rather than listed here, so a new table with this column is
    // covered without a change to the test. A view has its definition in RDB$VIEW_BLR, so the NULL
    // test leaves out PREVENT_REG_BOOK, which would only repeat the rows of MEMBER. The fixed
    // order keeps two readings comparable.
    fb::Transaction t(m_admin);
    QStringList tables;
    for (const fb::Value &table : m_admin.queryColumn(
             t, QStringLiteral("SELECT TRIM(F.RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS F JOIN "
                               "RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                               "WHERE F.RDB$FIELD_NAME = 'MEMBER_TABLE_ID' AND R.RDB$VIEW_BLR IS "
                               "NULL ORDER BY 1")))
        tables << table.toString();
    t.commit();
    return tables;
}

QStringList TestMembersDeleteMerge::rowsOfMember(int key)
{
    QStringList rows;
    for (const QString &table : memberKeyedTables()) {
        // A table name cannot be a query parameter, so it is joined into the text; it comes from
        // the system tables. Tables without a row are left out, so a member who is wholly gone
        // gives an empty list.
        const int n = count(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                                QStringLiteral(" WHERE MEMBER_TABLE_ID = ?"),
                            {key});
        if (n)
            rows << table + u'=' + QString::number(n);
    }
    return rows;
}

QString TestMembersDeleteMerge::mergeSnapshot()
{
    QStringList parts;
    // Lists the holder of each row, for example MEMBER_NOTE=100,100,200 for the pair before a
    // merge. A moved row changes an id in the list and a deleted one shortens it, but a change to
    // another column of a row does not show.
    for (const QString &table : memberKeyedTables())
        parts << table + u'=' +
                     value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID) FROM (SELECT "
                                          "MEMBER_TABLE_ID FROM ") +
                           table +
                           QStringLiteral(" WHERE MEMBER_TABLE_ID IN (100, 200) ORDER BY 1)"));
    // The accounts are listed with name and holder, since a swap of the two accounts between the
    // members would leave the plain list of ids the same.
    parts << value(QStringLiteral("SELECT LIST(WEB_USER_NAME || ':' || MEMBER_TABLE_ID) FROM "
                                  "(SELECT * FROM WEB_USER ORDER BY 1)"));
    parts << value(QStringLiteral("SELECT LIST(WEB_USER_NAME) FROM WEB_SESSION_HISTORY"));
    return parts.join(u' ');
}

void TestMembersDeleteMerge::mergeMovesRowsKeepsWebAccountAndNotes()
{
    setUpMergePair();
    auto *form = TForm::Create<TMergeMemberForm>(nullptr);
    const th::FormGuard guard(form);
    QCOMPARE(form->Caption(), mergemsg::SCaption);
    // Only tables the database has, a view is none; a name listed twice stays twice.
    QVERIFY(form->DetailTableList.contains(QStringLiteral("Member_Code")));
    QVERIFY(form->DetailTableList.contains(QStringLiteral("Member_License")));
    QVERIFY(!form->DetailTableList.contains(QStringLiteral("MEMBER_PHONE")));
    QVERIFY(!form->DetailTableList.contains(QStringLiteral("PREVENT_REG_BOOK")));
    QVERIFY(form->RandomKeyDetailTableList.contains(QStringLiteral("Member_Activity")));
    QVERIFY(!form->RandomKeyDetailTableList.contains(QStringLiteral("Apprentice_Applicant")));
    // The box is shown and checked but cannot be changed: the user sees that the source record
    // will be deleted and has no choice in it.
    QVERIFY(!form->DeleteCB->isHidden());
    QVERIFY(!form->DeleteCB->isEnabled());
    QVERIFY(form->DeleteCB->Checked());
    QVERIFY(!form->MergeBtn->isEnabled());

    // Choosing the source again as the destination raises this message and leaves Merge disabled.
    // The real destination, chosen next, then enables it.
    m_prompts.expectMessage(mrOk, mergemsg::SSameRecord);
    form->RecordChosen(true, memberRow(Source).get());
    form->RecordChosen(false, memberRow(Source).get());
    QVERIFY(!form->MergeBtn->isEnabled());
    form->RecordChosen(false, memberRow(Destination).get());
    QVERIFY(form->MergeBtn->isEnabled());
    QCOMPARE(form->SourceMemo->Lines().value(0), QStringLiteral("111-11-1111"));
    QVERIFY2(form->DestinationMemo->Text().contains(QStringLiteral("RIGHT, SAM")),
             qPrintable(form->DestinationMemo->Text()));

    // The two messages are expected in this order: the confirmation before the merge and the
    // completion notice after it.
    m_prompts.expectMessage(mrYes, mergemsg::SConfirm);
    m_prompts.expectMessage(mrOk, mergemsg::SComplete);
    QCOMPARE(raised([&] { form->MergeBtnClick(form->MergeBtn); }), QString());
    // A finished merge clears the choice, so the same pair cannot be merged a second time with
    // another click.
    QCOMPARE(form->SourceMemo->Text(), mergemsg::SNotSelected);
    QVERIFY(!form->MergeBtn->isEnabled());

    const members::TMemberMergeResult &result = form->LastResult();
    const auto moved = [&](const char *table) {
        for (const auto &[name, rows] : result.Moved)
            if (name == QLatin1String(table))
                return rows;
        // Minus one means the result does not mention the table, while 0 means it was handled and
        // no row moved, as for Member_Union. Names are compared with their case, so they have to
        // be spelled as the result spells them. For a name listed twice the first entry is taken.
        return -1;
    };
    QCOMPARE(moved("Member_Transaction"), 1);
    QCOMPARE(moved("Member_Note"), 2);
    // The source has DUES and SAFETY; the destination already holds DUES, so only SAFETY moves.
    QCOMPARE(moved("Member_Code"), 1);
    QCOMPARE(moved("Member_Union"), 0);
    QCOMPARE(moved("Member_Division"), 1);
    QCOMPARE(moved("WEB_USER"), 1);
    QCOMPARE(moved("MEMBER_ENDORSEMENT"), 1);
    QCOMPARE(moved("GRIEVANT"), 1);

    // The source is gone; its rows are the destination's, except the report code and the
    // union row the destination already had, which are named in the note.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE MEMBER_TABLE_ID = 100")), 0);
    QCOMPARE(value(QStringLiteral("SELECT LIST(CATEGORY_CODE) FROM (SELECT CATEGORY_CODE FROM "
                                  "MEMBER_CODE WHERE MEMBER_TABLE_ID = 200 ORDER BY 1)")),
             QStringLiteral("DUES,SAFETY"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                  "MEMBER_TABLE_ID = 200")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_DIVISION WHERE MEMBER_TABLE_ID = "
                                  "200")),
             1);
    // The source's credentials do not go with it.
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID) FROM MEMBER_ENDORSEMENT")),
             QStringLiteral("200"));
    // The source's place among a grievance's participants is the destination's.
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID) FROM GRIEVANT")),
             QStringLiteral("200"));
    // Grievances of the source as main grievant are not moved.
    QCOMPARE(count(QStringLiteral("SELECT MAIN_GRIEVANT_MEMBER_TABLE_ID FROM GRIEVANCE")), 100);

    // The account used last week is kept and now the destination's; the unused one is gone.
    QCOMPARE(result.KeptWebUser, QStringLiteral("sam.dupe"));
    QCOMPARE(value(QStringLiteral("SELECT LIST(WEB_USER_NAME || ':' || MEMBER_TABLE_ID) FROM "
                                  "WEB_USER")),
             QStringLiteral("sam.dupe:200"));

    // Only the destination gets the note: the source is always deleted here.
    const QString note = QStringLiteral(
        "Duplicate record for 111-11-1111 was merged into corrected record 222-22-2222. Rows of "
        "the duplicate that could not be moved and were removed: Member_Code "
        "(CATEGORY_CODE=DUES); Member_Union.");
    // The note is the only trace of the rows that were dropped, so its full text is checked, in
    // the result and again in the stored row below.
    QCOMPARE(result.Note, note);
    QCOMPARE(value(QStringLiteral("SELECT LIST(MEMBER_TABLE_ID || '/' || NOTE_TYPE_CODE || '/' || "
                                  "PRIORITY || '/' || HOT) FROM MEMBER_NOTE WHERE NOTE_TYPE_CODE "
                                  "= 'SYS'")),
             QStringLiteral("200/SYS/T/F"));
    QCOMPARE(value(QStringLiteral("SELECT CAST(NOTE AS VARCHAR(500)) FROM MEMBER_NOTE WHERE "
                                  "NOTE_TYPE_CODE = 'SYS'")),
             note);
    // Four notes: the destination's own 1003, the source's 1001 and 1002, and the SYS note the
    // merge wrote.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE WHERE MEMBER_TABLE_ID = 200")),
             4);
}

void TestMembersDeleteMerge::mergeFailureChangesNothing_data()
{
    // A row breaks the merge in one of three ways: failAfter throws after a named table, refuseRow
    // lets the test trigger refuse an update, and a cancelAt of 0 or more stops it from the
    // progress hook. Minus one means no cancel.
    QTest::addColumn<QString>("failAfter");
    QTest::addColumn<bool>("refuseRow");
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<QString>("error");
    const QString injected = QStringLiteral("injected failure");
    QTest::newRow("failure after a row-by-row table") << "Member_Union" << false << -1 << injected;
    QTest::newRow("failure after the first table")
        << "Member_Transaction" << false << -1 << injected;
    // Only a key the destination already holds makes a row go; any other refusal stops all.
    QTest::newRow("a row refused for another reason than its key")
        << "" << true << -1 << "refused by the test";
    QTest::newRow("cancelled from the progress window") << "" << false << 5 << "<abort>";
}

void TestMembersDeleteMerge::mergeFailureChangesNothing()
{
    QFETCH(QString, failAfter);
    QFETCH(bool, refuseRow);
    QFETCH(int, cancelAt);
    QFETCH(QString, error);
    setUpMergePair();
    // The trigger lets this update through because the member key stays the same; it refuses only
    // later, when the merge tries to give the row to member 200. Done before the snapshot, so that
    // the snapshot shows the state the merge starts from.
    if (refuseRow)
        exec(QStringLiteral("UPDATE MEMBER_DIVISION SET STATE_CODE = 'ZZ' WHERE MEMBER_TABLE_ID = "
                            "100"));
    const QString before = mergeSnapshot();

    auto *form = TForm::Create<FailingMergeForm>(nullptr);
    const th::FormGuard guard(form);
    form->FailAfter = failAfter;
    form->RecordChosen(true, memberRow(Source).get());
    form->RecordChosen(false, memberRow(Destination).get());
    if (cancelAt < 0) {
        // Only the confirmation is expected. If the failed merge went on to announce that it was
        // complete, cleanup() would report the extra message.
        m_prompts.expectMessage(mrYes, mergemsg::SConfirm);
        const QString message = raised([&] { form->MergeBtnClick(form->MergeBtn); });
        QVERIFY2(message.contains(error), qPrintable(message));
        // The choice stays for another try.
        QVERIFY(form->MergeBtn->isEnabled());
    } else {
        // The cancel case calls MergeMembers() directly so that the test can supply the progress
        // hook itself. The table lists still come from the form, so the same tables are worked
        // through as from the dialog.
        members::TMemberMergeRequest request;
        request.SourceMemberTableID = Source;
        request.DestinationMemberTableID = Destination;
        request.SourceMemberID = QStringLiteral("111-11-1111");
        request.DestinationMemberID = QStringLiteral("222-22-2222");
        request.RandomKeyDetailTableList = form->RandomKeyDetailTableList;
        request.DetailTableList = form->DetailTableList;
        QStringList captions;
        members::TMemberMergeHooks hooks;
        // Returning false asks the merge to stop. With cancelAt 5, positions 0 to 4 go on and
        // position 5 stops, which makes the six captions checked below.
        hooks.Progress = [&](int Position, const QString &Caption) {
            captions << Caption;
            return Position < cancelAt;
        };
        QCOMPARE(raised([&] { members::MergeMembers(*form->DB, request, hooks); }), error);
        QCOMPARE(captions.size(), cancelAt + 1);
        QCOMPARE(captions.front(), mergemsg::SMergingTable + QStringLiteral("Member_Transaction"));
        // The progress range has one step for each entry of the two lists, repeated names
        // included, and three more.
        QCOMPARE(members::MergeProgressMax(request),
                 int(request.RandomKeyDetailTableList.size() + request.DetailTableList.size()) + 3);
    }
    // All rows have to be back with their old holders, including those of the tables merged before
    // the stop.
    QCOMPARE(mergeSnapshot(), before);
}

// ---------------------------------------------------------------- screenshots

void TestMembersDeleteMerge::screenshots()
{
    // Written only when asked for (TH_SHOT_DIR), for a person to look at.
    const QString dir = qEnvironmentVariable("TH_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SHOT_DIR not set");
    // The delete case and the merge pair can share the database: members 1, 100 and 200 and notes
    // 1 and 1001 to 1003 do not overlap, and addTransactions() numbers on from the highest key.
    setUpDeleteCase(QStringLiteral("1234 counted"));
    exec(QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID) VALUES (1, 1)"));
    TMemberDeleteForm *deleteForm = shownDeleteForm(Member, false);
    QVERIFY(deleteForm->grab().save(QDir(dir).filePath(QStringLiteral("member-delete.png"))));

    setUpMergePair();
    auto *merge = TForm::Create<TMergeMemberForm>(nullptr);
    m_forms << merge;
    merge->RecordChosen(true, memberRow(Source).get());
    merge->RecordChosen(false, memberRow(Destination).get());
    merge->Show();
    // Grabbed only once the window system has exposed the window; if that does not happen in time
    // the test fails here and saves no picture.
    QVERIFY(QTest::qWaitForWindowExposed(merge));
    QVERIFY(merge->grab().save(QDir(dir).filePath(QStringLiteral("member-merge.png"))));
}

// Supplies main() with a QApplication, which the forms need. The .moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMembersDeleteMerge)
#include "tst_members_deletemerge.moc"
