// The member window's credentials on an embedded database: licence rows written through their
// own statements (a type not held still listed), the licence delete taking only that licence,
// the endorsement dialog's ticks written in one transaction (a failure part-way leaves nothing),
// its type-ahead with the pause fired by the test, the refused grid delete, the attachment
// prerequisites and the list of attached documents.

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/EditReportCodesDlg.h"
#include "members/EndorsementsEntryDialog.h"
#include "members/Member.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberWindowServices.h"
#include "members/SailingDocumentEntryDialog.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace facadetest;
using namespace members;
using namespace members::credential_messages;
using testsupport::TestDatabase;

namespace {

// The fixed clock that init() gives the program folder. Expected dates are worked out from it: the
// sailing document dialog proposes 2026-05-15, exactly one year later.
const QDateTime CredentialsTestNow(QDate(2025, 5, 15), QTime(9, 30));

/// Runs `step` on the modal dialog of type T once its loop runs.
template <class T> void onCredentialDialog(std::function<void(T *)> step)
{
    // The step must be queued before the call that opens the dialog, because that call blocks
    // until the dialog closes. A zero-delay timer waits for an event loop, and the next one to run
    // is the dialog's own.
    QTimer::singleShot(0, qApp, [step] {
        // The cast gives null both when no modal widget is up and when it is of another type.
        // QVERIFY2 then returns from this lambda only, so the test records a failure and `step`
        // never touches a null dialog.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the expected dialog is not shown");
        step(dialog);
        // A step that sets no result, or returns early at a failed check, would leave the modal
        // loop running and the test hanging, so the dialog is cancelled for it. The pointer is
        // compared first, so ModalResult() is read only while the dialog is still the active one.
        if (QApplication::activeModalWidget() == dialog && dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrCancel);
    });
}

} // namespace

// Fixture for all the credential tests. The database, the connection and the main form are built
// once and shared; the member rows, the global forms and the scripted prompts are renewed around
// each test. A test can therefore reuse the seeded code tables but must add its own members.
class MembersCredentialsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these four slots by name: the first two run once around the whole class,
    // init() and cleanup() around each test, the latter also after a failed one.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void licenseRowsInsertAndUpdate();
    void licenseDeleteTakesOnlyThatLicense();
    void endorsementDialogTicks();
    void endorsementFailureLeavesNothing();
    void typeAhead();
    void reportCodeDialog();
    void ratingDropDown();
    void endorsementGridDeleteRefused();
    void prerequisitesAndDocumentList();
    void sailingDocumentDialog();
    void sailingDocumentsEmail();

private:
    void addMember(int id);
    TMemberForm *showMember(int id);
    QString value(const QString &sql);
    // Writes through the test database rather than m_connection, so the window under test has no
    // part in preparing the rows.
    void exec(const QString &sql) { run(*m_db, sql); }
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Passed to the constructor of m_connection. Members are destroyed in reverse order, so
    // declaring it earlier lets it outlive the connection.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Answers to message boxes are queued here before the action that raises them. cleanup() fails
    // a test both for a message nobody expected and for an expected one that never came.
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached the application's handler. They don't stop a test by
    // themselves, so a test has to check that the list is empty.
    QStringList m_errors;
    // A raw pointer: cleanupTestCase() deletes it, and cleanup() has to spare it when it deletes
    // the other forms.
    TForm *m_main = nullptr;
};

void MembersCredentialsTest::initTestCase()
{
    // Comes first so that standard paths asked for later resolve to Qt's test locations and not to
    // the user's own settings and data folders.
    QStandardPaths::setTestModeEnabled(true);
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Catches only what reaches the application handler. Exceptions thrown out of methods that a
    // test calls directly arrive at that test's own try block.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // Firebird's UPDATE OR INSERT without MATCHING goes by the primary key, so a row that already
    // exists is overwritten and doesn't fail. init() doesn't empty these tables, so the rows serve
    // every test. Six licence types are seeded but only five are listed by the page, OTHER being
    // the one left out. DCK and ENG share the rating code AB on purpose: a statement that went by
    // the rating alone would hit the wrong licence.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('DCK', 'Deck')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('ENG', 'Engine')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('UNL', 'Unlicensed')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('DCK LTD', 'Deck limited')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('ENG LTD', 'Engine limited')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('OTHER', 'Not listed')",
          "UPDATE OR INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION) "
          "VALUES "
          "('DCK', 'AB', 'Able seaman')",
          "UPDATE OR INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION) "
          "VALUES "
          "('ENG', 'AB', 'Engine AB')"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Has to follow the opening of the connection, which supplies the user name. It ties that user
    // to division '1', the division addMember() gives its members.
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) VALUES "
                        "(UPPER('%1'), '1')")
             .arg(m_connection->GetCurrentUserID()));
    m_main = membertest::makeMainFrame(1200, 900);

    // Fixed answers replace what the member window would otherwise ask of the running program, so
    // the tests don't depend on a login role or on the offshore setting.
    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return QString(); };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    // This code is expected back in the written rows: as USER_CODE on licences, as STAFF_CODE on
    // endorsements and sailing documents, and as DELETED_BY on an unticked endorsement.
    environment.StaffCode = [] { return QStringLiteral("KLV"); };
    SetMemberFormEnvironment(environment);
}

void MembersCredentialsTest::cleanupTestCase()
{
    SetMemberFormEnvironment({});
    // The application lets go of the main form before it is deleted, so it isn't left with a
    // pointer to a destroyed form.
    Application->SetMainForm(nullptr);
    delete m_main;
    // Closed and destroyed here, while m_db still exists, instead of being left to the fixture's
    // destructor.
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // m_prompts belongs to this fixture, so the global pointer to it must be cleared before the
    // fixture goes away.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersCredentialsTest::init()
{
    // Tables whose rows carry a member's id are emptied before MEMBER, and documents and
    // endorsements before their code tables, the order that foreign keys between them would
    // demand. A new test that writes to another table must empty it itself, as reportCodeDialog()
    // does with MEMBER_CODE.
    for (const char *table :
         {"SAILING_DOCUMENTS", "SAILING_DOC_CODE", "COURSE_CODE", "MEMBER_ENDORSEMENT",
          "ENDORSEMENT_CODE", "MEMBER_LICENSE", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    // Reinserted each time because endorsementDialogTicks() deletes them all. The set matters: in
    // alphabetical order RADAR is at index 3 and STCW at 4, and the gap between A1 and AC is what
    // lets the type-ahead test search for the absent "AB".
    for (const char *code : {"A1", "AC", "B2", "RADAR", "STCW"})
        exec(QStringLiteral("INSERT INTO ENDORSEMENT_CODE (ENDORSEMENT_CODE, DESCRIPTION) VALUES "
                            "('%1', 'Endorsement %1')")
                 .arg(QLatin1String(code)));
    m_folder->environment.setNow(CredentialsTestNow);
    // Both are global pointers that the forms rely on, so they are made before a test opens a form
    // and deleted in cleanup() after the forms are gone.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void MembersCredentialsTest::cleanup()
{
    // The hooks go first. Tests install lambdas that hold references to their own local variables,
    // which no longer exist here, so nothing done while the forms are torn down may call them.
    SetCredentialStatementHook({});
    SetCredentialMailCreation({});
    // FormUtility is spared because it is deleted separately below, once no other form is left;
    // m_main lives until cleanupTestCase().
    membertest::deleteFormsExcept({FormUtility, m_main});
    // Reports prompts that appeared without having been announced; the next check reports the
    // opposite case, an announced prompt that never appeared.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

// Reads through an attachment and transaction of its own. Firebird shows such a reader only
// committed rows, so a match proves that the window's change was committed and not merely held in
// its dataset. A null comes back as "<null>" to tell it from an empty string; since `||` with one
// null operand makes the whole text null, the queries wrap optional columns in coalesce.
QString MembersCredentialsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// `id` becomes MEMBER_TABLE_ID, the key the other tables refer to, while MEMBER_ID is the same
// text for each member added. Division and type match the codes seeded in initTestCase(), and the
// names are what the mail test expects as "Ann Walker".
void MembersCredentialsTest::addMember(int id)
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED) VALUES (%1, '123-45-6789', '1', 'A', "
                        "'MEMBER', 'F', 'F', 'Walker', 'Ann')")
             .arg(id));
    // Needed by tests that later run an UPDATE on MEMBER_UNION: without this row it would succeed
    // and change nothing.
    exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (%1)").arg(id));
}

// Loads the record at once, so a test inserts the member's rows before calling this. The caller
// doesn't own the form; cleanup() deletes it with the others.
TMemberForm *MembersCredentialsTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    return form;
}

void MembersCredentialsTest::licenseRowsInsertAndUpdate()
{
    addMember(10);
    TMemberForm *form = showMember(10);
    TzbvSQLDataSet *licenses = form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS;
    QVERIFY(licenses->Active());
    // Every listed type has a row, held or not; the unlisted type has none.
    QCOMPARE(licenses->RecordCount(), 5);
    // LICENSE_TYPE_CODE is filled on every listed row, whereas LICENSE_TYPE is null until the
    // member holds that licence. Only the former can find a type not held.
    QVERIFY(licenses->Locate(QStringLiteral("LICENSE_TYPE_CODE"), Variant(QStringLiteral("ENG"))));
    QVERIFY(licenses->FieldByName(QStringLiteral("LICENSE_TYPE"))->IsNull());

    // A rating on a type not held inserts its licence; a blank expiry is pointed out.
    m_prompts.expectMessage(mrOk, SExpirationBlank);
    // The dataset is put into edit state, not insert, because the row for ENG is already listed;
    // it is Post() that has to turn the edit into an INSERT.
    licenses->Edit();
    licenses->FieldByName(QStringLiteral("RATING_CODE"))->SetAsString(QStringLiteral("AB"));
    licenses->FieldByName(QStringLiteral("LICENSE_ID"))->SetAsString(QStringLiteral("MMC-1"));
    licenses->Post();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // KLV was never typed in: it comes from the StaffCode answer of the environment. "none" is the
    // coalesce standing in for the null expiry, without which the whole text would read "<null>".
    QCOMPARE(value(QStringLiteral("select LICENSE_TYPE || '/' || RATING_CODE || '/' || LICENSE_ID "
                                  "|| '/' || USER_CODE || '/' || coalesce(cast(EXPIRATION_DATE "
                                  "as varchar(10)), 'none') from MEMBER_LICENSE where "
                                  "MEMBER_TABLE_ID = 10")),
             QStringLiteral("ENG/AB/MMC-1/KLV/none"));

    // The same row again is an update of that licence.
    licenses->Edit();
    // With an expiry present no prompt is queued, so a repeated warning about a blank date would
    // make cleanup() fail.
    licenses->FieldByName(QStringLiteral("EXPIRATION_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2027, 1, 31)));
    licenses->Post();
    // The count is what tells an update from a second insert: "1/2027-01-31" means one row
    // carrying the new date.
    QCOMPARE(value(QStringLiteral("select count(*) || '/' || max(EXPIRATION_DATE) from "
                                  "MEMBER_LICENSE where MEMBER_TABLE_ID = 10")),
             QStringLiteral("1/2027-01-31"));
}

void MembersCredentialsTest::licenseDeleteTakesOnlyThatLicense()
{
    addMember(11);
    addMember(12);
    // Each row guards one condition of the delete. Leaving out the type would also take 11's ENG,
    // and leaving out the member would also take 12's DCK; the shared rating AB can't tell any of
    // them apart.
    for (const char *row : {"11, 'DCK', 'AB'", "11, 'ENG', 'AB'", "12, 'DCK', 'AB'"})
        exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, "
                            "RATING_CODE) VALUES (%1)")
                 .arg(QLatin1String(row)));
    TMemberForm *form = showMember(11);
    QVERIFY(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Locate(
        QStringLiteral("LICENSE_TYPE"), Variant(QStringLiteral("DCK"))));
    // No keeps it.
    m_prompts.expectMessage(mrNo, SDeleteLicense.arg(QStringLiteral("AB"), form->GetFullName()));
    form->memberPage<TMemberCredentialsPage>()->DeleteLicenseClick(nullptr);
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_LICENSE")), QStringLiteral("3"));

    // Only the start of the text is given this time; the wording with the member's full name was
    // covered by the refused attempt above.
    m_prompts.expectMessage(mrYes, QStringLiteral("Delete AB license for "));
    form->memberPage<TMemberCredentialsPage>()->DeleteLicenseClick(nullptr);
    // The inner select fixes the order in which list() joins the rows, so the result can be
    // compared as one string.
    QCOMPARE(value(QStringLiteral("select list(MEMBER_TABLE_ID || ' ' || LICENSE_TYPE, ',') from "
                                  "(select * from MEMBER_LICENSE order by 1, 2)")),
             QStringLiteral("11 ENG,12 DCK"));
    // Still five rows: the deleted DCK stays listed as a type not held.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->RecordCount(), 5);
}

void MembersCredentialsTest::endorsementDialogTicks()
{
    addMember(20);
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, "
                        "DELETED) VALUES (20, 'RADAR', 'F')"));
    // An endorsement is taken away by marking its row, not by removing it. This one carries the
    // mark, with OLD as the person who set it.
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, "
                        "DELETED, DELETED_BY) VALUES (20, 'STCW', 'T', 'OLD')"));
    TMemberForm *form = showMember(20);
    // Two rows are stored, but the page shows only RADAR because STCW is marked as deleted.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->RecordCount(), 1);

    // Untick RADAR, tick the deleted STCW and the new A1; the dialog starts ticked as held.
    onCredentialDialog<TEndorsementEntryDlg>([](TEndorsementEntryDlg *dialog) {
        QCOMPARE(dialog->Caption(), QStringLiteral("Endorsement Entry"));
        // The 'R' passed to EditEndorsements() below places the dialog on the first code that
        // starts with it.
        QCOMPARE(dialog->CurrentCode(), QStringLiteral("RADAR"));
        const QVector<TEndorsementTick> ticks = dialog->Ticks();
        QCOMPARE(ticks.size(), 5);
        // The ticks follow the codes alphabetically: index 3 is RADAR, which is held, and index 4
        // is STCW, whose row exists but is marked deleted and so starts unticked.
        QVERIFY(ticks.at(3).Ticked && !ticks.at(4).Ticked);
        dialog->SetPresent(QStringLiteral("RADAR"), false);
        dialog->SetPresent(QStringLiteral("STCW"), true);
        dialog->SetPresent(QStringLiteral("A1"), true);
        dialog->SetModalResult(mrOk);
    });
    // Returns only after the dialog has closed; the step queued above runs during this call.
    form->memberPage<TMemberCredentialsPage>()->EditEndorsements(QLatin1Char('R'));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Each entry reads code, deleted flag, deleted by, staff code, and whether a deletion date is
    // set. A1 is a new row. RADAR gets the mark with KLV and a date but no staff code. STCW is
    // revived in its old row: its flag is F and its date is gone, yet DELETED_BY keeps OLD.
    QCOMPARE(value(QStringLiteral(
                 "select list(ENDORSEMENT_CODE || ':' || DELETED || ':' || coalesce(DELETED_BY, "
                 "'-') || ':' || coalesce(STAFF_CODE, '-') || ':' || iif(DELETED_DATE is null, "
                 "'N', 'Y'), "
                 "',') from (select * from MEMBER_ENDORSEMENT order by ENDORSEMENT_CODE)")),
             QStringLiteral("A1:F:-:KLV:N,RADAR:T:KLV:-:Y,STCW:F:OLD:KLV:N"));
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->RecordCount(), 2);

    // Ticking RADAR again later clears its mark.
    onCredentialDialog<TEndorsementEntryDlg>([](TEndorsementEntryDlg *dialog) {
        dialog->SetPresent(QStringLiteral("RADAR"), true);
        dialog->SetModalResult(mrOk);
    });
    form->memberPage<TMemberCredentialsPage>()->EditEndorsements();
    QCOMPARE(value(QStringLiteral("select DELETED from MEMBER_ENDORSEMENT where ENDORSEMENT_CODE "
                                  "= 'RADAR'")),
             QStringLiteral("F"));

    // No codes at all: refused before any dialog.
    exec(QStringLiteral("delete from MEMBER_ENDORSEMENT"));
    exec(QStringLiteral("delete from ENDORSEMENT_CODE"));
    try {
        // The refusal is thrown straight to the caller. QFAIL returns from the test function, so
        // reaching it can't be mistaken for the caught exception.
        form->memberPage<TMemberCredentialsPage>()->EditEndorsements();
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoEndorsementCodes);
    }
}

void MembersCredentialsTest::endorsementFailureLeavesNothing()
{
    addMember(21);
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, "
                        "DELETED) VALUES (21, 'RADAR', 'F')"));
    TMemberForm *form = showMember(21);
    int statements = 0;
    // The hook fires as the endorsement statements are run. The dialog below asks for four
    // changes, three ticks and one untick, so throwing at the third call interrupts the work with
    // changes behind it and more to come.
    SetCredentialStatementHook([&statements] {
        if (++statements == 3)
            throw Exception(QStringLiteral("injected"));
    });
    onCredentialDialog<TEndorsementEntryDlg>([](TEndorsementEntryDlg *dialog) {
        for (const char *code : {"A1", "AC", "B2"})
            dialog->SetPresent(QLatin1String(code), true);
        dialog->SetPresent(QStringLiteral("RADAR"), false);
        dialog->SetModalResult(mrOk);
    });
    try {
        form->memberPage<TMemberCredentialsPage>()->EditEndorsements();
        QFAIL("the injected failure did not arrive");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("injected"));
    }
    // Exactly three calls: after the failure no further statement was tried.
    QCOMPARE(statements, 3);
    // RADAR with flag F is the state from before the dialog. value() sees only committed rows, so
    // none of the earlier changes was committed on its own.
    QCOMPARE(value(QStringLiteral("select list(ENDORSEMENT_CODE || DELETED) from "
                                  "MEMBER_ENDORSEMENT")),
             QStringLiteral("RADARF"));
}

void MembersCredentialsTest::typeAhead()
{
    // Made without a member window and never run modally, so keys and timer events can be fed to
    // it directly. The unique_ptr below deletes it on any exit, including a failed check.
    auto *dialog = TForm::Create<TEndorsementEntryDlg>(nullptr);
    const std::unique_ptr<TEndorsementEntryDlg> owner(dialog);
    // The pause in milliseconds that ends a search. The test calls OnTimer itself at each pause,
    // so it neither waits nor depends on the speed of the machine.
    QCOMPARE(dialog->Timer1->Interval(), 1300);
    QVERIFY(!dialog->Timer1->Enabled());
    // Empty list: Enter only clears the search.
    dialog->GridKeyPress(QLatin1Char('A'));
    QVERIFY(dialog->GridKeyDown(Qt::Key_Return));
    QCOMPARE(dialog->CurrentSearch, QString());

    // No member with id 0 is added, so the five codes of init() load with no endorsement held.
    QCOMPARE(dialog->LoadChoices(0), 5);
    // "A" and "B" typed quickly: the first code at or after "AB".
    QTest::keyClicks(dialog->EndorsementGrid, QStringLiteral("ab"));
    // The search keeps the letters as typed, while matching ignores case. A1 sorts before "AB" and
    // AC after it, hence AC.
    QCOMPARE(dialog->CurrentSearch, QStringLiteral("ab"));
    QVERIFY(dialog->Timer1->Enabled());
    QCOMPARE(dialog->CurrentCode(), QStringLiteral("AC"));
    // "A", a pause, "B": a new search for "B".
    dialog->Timer1->OnTimer(dialog->Timer1);
    QVERIFY(!dialog->Timer1->Enabled());
    QTest::keyClicks(dialog->EndorsementGrid, QStringLiteral("a"));
    QCOMPARE(dialog->CurrentCode(), QStringLiteral("A1"));
    dialog->Timer1->OnTimer(dialog->Timer1);
    // Had the pause not cleared the "a", this key would make "aB" and land on AC again; B2 shows
    // that a new search began.
    QTest::keyClicks(dialog->EndorsementGrid, QStringLiteral("B"));
    QCOMPARE(dialog->CurrentCode(), QStringLiteral("B2"));
    // Past the last code: the last row. Enter flips the current tick and ends the search.
    dialog->Timer1->OnTimer(dialog->Timer1);
    QTest::keyClicks(dialog->EndorsementGrid, QStringLiteral("ZZ"));
    QCOMPARE(dialog->CurrentCode(), QStringLiteral("STCW"));
    // Return and the keypad's Enter are different key codes in Qt. The first ticks the row and the
    // second unticks it, so both are shown to work.
    QTest::keyClick(dialog->EndorsementGrid, Qt::Key_Return);
    QCOMPARE(dialog->CurrentSearch, QString());
    QVERIFY(dialog->Ticks().last().Ticked);
    QTest::keyClick(dialog->EndorsementGrid, Qt::Key_Enter);
    QVERIFY(!dialog->Ticks().last().Ticked);
    // Here the space bar is typed, not a flip (the report codes flip with it).
    QTest::keyClick(dialog->EndorsementGrid, Qt::Key_Space);
    QCOMPARE(dialog->CurrentSearch, QStringLiteral(" "));
    QVERIFY(!dialog->Ticks().last().Ticked);
}

void MembersCredentialsTest::reportCodeDialog()
{
    addMember(24);
    // init() leaves CATEGORY_CODE alone, so the insert has to tolerate rows that are already
    // there.
    for (const char *code : {"BOARD", "RETIREE", "VOTER"})
        exec(QStringLiteral("UPDATE OR INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) "
                            "VALUES ('%1', 'Code %1')")
                 .arg(QLatin1String(code)));
    // MEMBER_CODE isn't emptied by init() either; a leftover row could show up as a held code
    // here.
    exec(QStringLiteral("delete from MEMBER_CODE"));
    exec(QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (24, "
                        "'RETIREE')"));
    auto *dialog = TForm::Create<TMemberReportCodeDlg>(nullptr);
    const std::unique_ptr<TMemberReportCodeDlg> owner(dialog);
    QCOMPARE(dialog->Caption(), reportcode_messages::SCaption);
    QCOMPARE(dialog->Timer1->Interval(), 1300);
    QCOMPARE(dialog->LoadCodes(24), 3);
    // Lists the ticked codes in grid order and adds "*" to those the member already held when the
    // codes were loaded, so one string shows both the tick and its origin.
    auto ticked = [dialog] {
        QStringList codes;
        for (const TReportCodeTick &tick : dialog->Ticks())
            if (tick.Ticked)
                codes << tick.Code + (tick.Held ? QStringLiteral("*") : QString());
        return codes.join(QLatin1Char(','));
    };
    QCOMPARE(ticked(), QStringLiteral("RETIREE*"));
    // "V" goes to VOTER; the space bar flips it and ends the search; "B" after a pause.
    QTest::keyClicks(dialog->CodeGrid, QStringLiteral("v"));
    QCOMPARE(dialog->CurrentCode(), QStringLiteral("VOTER"));
    QTest::keyClick(dialog->CodeGrid, Qt::Key_Space);
    QCOMPARE(dialog->CurrentSearch, QString());
    QVERIFY(!dialog->Timer1->Enabled());
    // No timer call is needed here: the space bar has already emptied the search, so "b" starts a
    // new one and doesn't extend "v".
    QTest::keyClicks(dialog->CodeGrid, QStringLiteral("b"));
    QCOMPARE(dialog->CurrentCode(), QStringLiteral("BOARD"));
    QTest::keyClick(dialog->CodeGrid, Qt::Key_Return);
    dialog->SetPresent(QStringLiteral("RETIREE"), false);
    // Neither code has a "*", since both were ticked in the dialog and not held before. RETIREE
    // drops out once it is unticked, although it was held.
    QCOMPARE(ticked(), QStringLiteral("BOARD,VOTER"));
}

void MembersCredentialsTest::ratingDropDown()
{
    addMember(25);
    TMemberForm *form = showMember(25);
    QVERIFY(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Locate(
        QStringLiteral("LICENSE_TYPE_CODE"), Variant(QStringLiteral("ENG"))));
    // The list is filled when it drops down, for the type of the current licence row. It must hold
    // one rating: AB exists for both DCK and ENG, and two entries would mean that the type was
    // ignored.
    form->memberPage<TMemberCredentialsPage>()->RatingLookupComboDropDown(
        form->memberPage<TMemberCredentialsPage>()->RatingLookupCombo);
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->LicenseRatingCodeBDS->RecordCount(), 1);
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->RatingLookupCombo->count(), 1);
    // Closing without a pick changes nothing.
    form->memberPage<TMemberCredentialsPage>()->RatingLookupCombo->setCurrentIndex(-1);
    form->memberPage<TMemberCredentialsPage>()->RatingLookupComboCloseUp(
        form->memberPage<TMemberCredentialsPage>()->RatingLookupCombo);
    // Still browsing: closing the list without a choice must not put the row into edit state, or
    // leaving it would write a licence nobody asked for.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->State(), dsBrowse);
    form->memberPage<TMemberCredentialsPage>()->RatingLookupCombo->setCurrentIndex(0);
    form->memberPage<TMemberCredentialsPage>()->RatingLookupComboCloseUp(
        form->memberPage<TMemberCredentialsPage>()->RatingLookupCombo);
    // "Engine AB" and not "Able seaman", the description that the same code has under DCK.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()
                 ->MemberLicenseSDS->FieldByName(QStringLiteral("RATING_DESCRIPTION"))
                 ->AsString(),
             QStringLiteral("Engine AB"));
    // The pick filled in the rating but no expiry, so the post raises the same reminder as a typed
    // rating does.
    m_prompts.expectMessage(mrOk, SExpirationBlank);
    form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Post();
    QCOMPARE(value(QStringLiteral("select LICENSE_TYPE || '/' || RATING_CODE from MEMBER_LICENSE "
                                  "where MEMBER_TABLE_ID = 25")),
             QStringLiteral("ENG/AB"));
}

void MembersCredentialsTest::endorsementGridDeleteRefused()
{
    addMember(22);
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, "
                        "DELETED) VALUES (22, 'RADAR', 'F')"));
    TMemberForm *form = showMember(22);
    try {
        // The refusal comes from the dataset itself, so it applies to whatever starts the delete,
        // the grid included. Endorsements are given up through the dialog, which marks the row and
        // keeps it.
        form->memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->Delete();
        QFAIL("the delete was not refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SEndorsementDeleteRefused);
    }
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_ENDORSEMENT")), QStringLiteral("1"));
}

void MembersCredentialsTest::prerequisitesAndDocumentList()
{
    addMember(23);
    // The two documents differ by design: the TWIC has a number and a date, the passport only a
    // date. That lets CheckTwic() pass and makes CheckPassport() refuse.
    exec(QStringLiteral("UPDATE MEMBER SET TWIC_NUMBER = 'T-9', TWIC_EXPIRATION_DATE = "
                        "'2026-02-01', PASSPORT_EXPIRATION_DATE = '2026-03-01' WHERE "
                        "MEMBER_TABLE_ID = 23"));
    exec(QStringLiteral("UPDATE MEMBER_UNION SET TWIC_DOCUMENT_PATH = '/docs/twic.pdf', "
                        "PASSPORT_DOCUMENT_PATH = '/docs/pp.pdf' WHERE MEMBER_TABLE_ID = 23"));
    // 1900-01-05 lies six days after 30 December 1899, day zero of the TDateTime count, so it
    // serves as a near-zero placeholder and not as a real expiry.
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "DOCUMENT_PATH, EXPIRATION_DATE) VALUES (23, 'DCK', 'AB', '/docs/mmc.pdf', "
                        "'1900-01-05')"));
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, "
                        "DELETED, DOCUMENT_PATH, EXPIRATION_DATE) VALUES (23, 'RADAR', 'F', "
                        "'/docs/radar.pdf', '2026-04-01')"));
    TMemberForm *form = showMember(23);

    QVERIFY(form->memberPage<TMemberCredentialsPage>()->CheckTwic());
    m_prompts.expectMessage(mrOk, SPassportBeforeScan);
    QVERIFY(!form->memberPage<TMemberCredentialsPage>()->CheckPassport());
    QVERIFY(form->memberPage<TMemberCredentialsPage>()->CheckEndorseCode());
    // Moves to a type the member doesn't hold. That row has no rating, which is what the next
    // check must object to.
    QVERIFY(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Locate(
        QStringLiteral("LICENSE_TYPE_CODE"), Variant(QStringLiteral("ENG"))));
    m_prompts.expectMessage(mrOk, SRatingBeforeScan);
    QVERIFY(!form->memberPage<TMemberCredentialsPage>()->CheckRatingCode());

    form->memberPage<TMemberCredentialsPage>()->PopulateLicenseCDS();
    QStringList entries;
    // An invalid date is written as "-", so an expiry left empty can be told from one that was
    // dropped from the list.
    for (const TLicenseDocument &d : form->memberPage<TMemberCredentialsPage>()->LicenseDocuments())
        entries << d.Document + QLatin1Char('/') +
                       (d.ExpirationDate.isValid() ? d.ExpirationDate.toString(Qt::ISODate)
                                                   : QStringLiteral("-"));
    // A placeholder date close to 30 December 1899 is left empty.
    QCOMPARE(entries,
             (QStringList{"Deck/-", "RADAR/2026-04-01", "TWIC/2026-02-01", "PASSPORT/2026-03-01"}));
    // The grid text tells only whether a document is attached; the path itself isn't shown.
    QCOMPARE(DocumentPathText(QStringLiteral("/docs/x")), SOnFile);
    QCOMPARE(DocumentPathText(QString()), QString());
}

void MembersCredentialsTest::sailingDocumentDialog()
{
    addMember(30);
    for (const char *code : {"COURSE", "MEDICAL", "STCW95"})
        exec(QStringLiteral("INSERT INTO SAILING_DOC_CODE (SAILING_DOC_CODE) VALUES ('%1')")
                 .arg(QLatin1String(code)));
    for (const char *code : {"FF-BASIC", "FIRST-AID"})
        exec(QStringLiteral("INSERT INTO COURSE_CODE (COURSE_CODE) VALUES ('%1')")
                 .arg(QLatin1String(code)));
    // A type and a course, both held through SAILING_DOC_CODE: courses share that column with the
    // document types, so the dialog must filter both of its lists against it.
    for (const char *code : {"MEDICAL", "FF-BASIC"})
        exec(QStringLiteral("INSERT INTO SAILING_DOCUMENTS (MEMBER_TABLE_ID, SAILING_DOC_CODE) "
                            "VALUES (30, '%1')")
                 .arg(QLatin1String(code)));
    TMemberForm *form = showMember(30);
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS->RecordCount(), 2);
    // Walks the dataset from the first row to the end and leaves its cursor there, so a check that
    // depends on the current row must position it again.
    auto codes = [](TDataSet *list, const char *field) {
        QStringList all;
        for (list->First(); !list->Eof(); list->Next())
            all << list->FieldByName(QLatin1String(field))->AsString();
        return all.join(QLatin1Char(','));
    };

    // Cancel, after "Add Document" was refused without a file: nothing is written.
    onCredentialDialog<TSailingDocumentEntryDlg>([form](TSailingDocumentEntryDlg *dialog) {
        QVERIFY(form->memberPage<TMemberCredentialsPage>()->AddingSailing);
        QCOMPARE(dialog->Caption(), sailingdocentry_messages::SCaption);
        // Setting the field is enough to bring the controls up to date. For a type other than
        // COURSE the file can be chosen at once and the course list stays closed.
        dialog->SailingDocuments->FieldByName(QStringLiteral("SAILING_DOC_CODE"))
            ->SetAsString(QStringLiteral("STCW95"));
        QVERIFY(dialog->AttachmentEdit->Enabled() && !dialog->CourseNameCombo->Enabled());
        QVERIFY(!dialog->AddButton->Enabled());
        try {
            // The button is disabled, so its handler is called directly to show that it checks the
            // type and file by itself.
            dialog->AddButtonClick(dialog->AddButton);
            QFAIL("no refusal");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), sailingdocentry_messages::STypeAndFileNeeded);
        }
        // The refusal leaves the dialog open. As this step sets no result, onCredentialDialog()
        // then cancels it, which is the Cancel this part of the test needs.
        QCOMPARE(dialog->ModalResult(), mrNone);
    });
    form->memberPage<TMemberCredentialsPage>()->EditSailingDocuments();
    QVERIFY(!form->memberPage<TMemberCredentialsPage>()->AddingSailing);
    QCOMPARE(value(QStringLiteral("select count(*) from SAILING_DOCUMENTS")), QStringLiteral("2"));
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS->RecordCount(), 2);

    // A held type is not offered, "COURSE" is; a held course is not. The course is stored as
    // the document's code.
    onCredentialDialog<TSailingDocumentEntryDlg>([&codes](TSailingDocumentEntryDlg *dialog) {
        // MEDICAL is missing because the member holds it. COURSE stays on offer however many
        // courses are held, since it only opens the way to the course list.
        QCOMPARE(codes(dialog->TypeQuery, "SAILING_DOC_CODE"), QStringLiteral("COURSE,STCW95"));
        QCOMPARE(codes(dialog->CourseQuery, "COURSE_CODE"), QStringLiteral("FIRST-AID"));
        QCOMPARE(dialog->ExpiryDate(), QDate(2026, 5, 15));
        TDataSet *row = dialog->SailingDocuments;
        row->FieldByName(QStringLiteral("SAILING_DOC_CODE"))->SetAsString(QStringLiteral("COURSE"));
        // With COURSE the controls open one after another: first the course, then the file, and
        // only with both set the Add button.
        QVERIFY(dialog->CourseNameCombo->Enabled() && !dialog->AttachmentEdit->Enabled());
        row->FieldByName(QStringLiteral("COURSE_NAME"))->SetAsString(QStringLiteral("FIRST-AID"));
        QVERIFY(dialog->AttachmentEdit->Enabled() && !dialog->AddButton->Enabled());
        row->FieldByName(QStringLiteral("DOCUMENT_PATH"))->SetAsString(QStringLiteral("/d/fa.pdf"));
        QVERIFY(dialog->AddButton->Enabled());
        dialog->AddButtonClick(dialog->AddButton);
    });
    form->memberPage<TMemberCredentialsPage>()->EditSailingDocuments(QLatin1Char('S'));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The chosen course replaces COURSE as the stored code and is kept in COURSE_NAME too. The
    // double slash is the separator followed by the leading slash of "/d/fa.pdf".
    QCOMPARE(value(QStringLiteral("select SAILING_DOC_CODE || '/' || COURSE_NAME || '/' || "
                                  "STAFF_CODE || '/' || EXPIRATION_DATE || '/' || DOCUMENT_PATH "
                                  "from SAILING_DOCUMENTS where SAILING_DOC_CODE = 'FIRST-AID'")),
             QStringLiteral("FIRST-AID/FIRST-AID/KLV/2026-05-15//d/fa.pdf"));
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS->RecordCount(), 3);
    // Only the new row has a file. MEDICAL and FF-BASIC were inserted without a path and so don't
    // appear among the attached documents.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().size(), 1);

    // Nothing left to choose: refused, and no row is left pending.
    exec(QStringLiteral("delete from SAILING_DOC_CODE where SAILING_DOC_CODE <> 'MEDICAL'"));
    try {
        form->memberPage<TMemberCredentialsPage>()->EditSailingDocuments();
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoSailingDocuments);
    }
    // A row left in insert state could be posted by a later action on the page, and a flag left
    // set would claim that the dialog is still open.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS->State(), dsBrowse);
    QVERIFY(!form->memberPage<TMemberCredentialsPage>()->AddingSailing);
}

void MembersCredentialsTest::sailingDocumentsEmail()
{
    QTemporaryDir files;
    // This path gets a real, empty file, while "moved.pdf" is never created: one document can be
    // attached and the other can't be found. The temporary folder is removed when the test ends.
    const QString present = files.filePath(QStringLiteral("medical.pdf"));
    const QString moved = files.filePath(QStringLiteral("moved.pdf"));
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    addMember(31);
    exec(QStringLiteral("INSERT INTO SAILING_DOCUMENTS (MEMBER_TABLE_ID, SAILING_DOC_CODE, "
                        "DOCUMENT_PATH) VALUES (31, 'MEDICAL', '%1')")
             .arg(present));
    exec(QStringLiteral("INSERT INTO SAILING_DOCUMENTS (MEMBER_TABLE_ID, SAILING_DOC_CODE, "
                        "DOCUMENT_PATH) VALUES (31, 'STCW95', '%1')")
             .arg(moved));
    TMemberForm *form = showMember(31);
    QList<TCredentialMail> sent;
    // Each mail is collected in `sent` instead of being handed to a mail program. The lambda
    // refers to a local list, which is why cleanup() removes it before anything else.
    SetCredentialMailCreation([&sent](const TCredentialMail &mail) { sent.append(mail); });
    form->memberPage<TMemberCredentialsPage>()->RefreshLicenseDocumentsButtonClick(nullptr);
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().size(), 2);
    // The documents are chosen by position in the list: 0 is the existing file, 1 the missing one.
    form->memberPage<TMemberCredentialsPage>()->SetLicenseDocumentIncluded(0, true);
    form->memberPage<TMemberCredentialsPage>()->SetLicenseDocumentIncluded(1, true);
    try {
        form->memberPage<TMemberCredentialsPage>()->EmailSailingDocsButtonClick(nullptr);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        // The message names the missing path. One missing file stops the whole mail, so the
        // document that does exist isn't sent alone without the user knowing.
        QCOMPARE(e.Message(), SCannotLocate + moved);
    }
    QVERIFY(sent.isEmpty());

    // Only ticked documents are looked up, so unticking the missing one is enough for the mail to
    // go out.
    form->memberPage<TMemberCredentialsPage>()->SetLicenseDocumentIncluded(1, false);
    form->memberPage<TMemberCredentialsPage>()->EmailSailingDocsButtonClick(nullptr);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().Subject, QStringLiteral("Sailing Documents for Ann Walker"));
    // Only the opening of the body is compared; the text that follows it isn't checked here.
    QVERIFY(sent.first().Body.startsWith(
        QStringLiteral("Please see the attached paperwork for Ann Walker, who has taken the ")));
    QCOMPARE(sent.first().Attachments, QStringList{present});
    // The ticks last until the list is rebuilt.
    form->memberPage<TMemberCredentialsPage>()->PopulateLicenseCDS();
    QVERIFY(!form->memberPage<TMemberCredentialsPage>()->LicenseDocuments().first().Include);
}

// Provides a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(MembersCredentialsTest)
#include "tst_members_credentials.moc"
