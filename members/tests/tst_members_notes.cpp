// The member window's smaller features on an embedded database: what a save stamps when the
// address changes, the notes filters, the e-mail question, a new classification, the web dues
// button, the registration audit, the contribution-fund page, and New from the window and from
// the main window's member search. With TH_SCREENSHOT_DIR set, it also saves a picture of the
// new-member dialog opened from the window.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustzbvSearchMember.h"
#include "members/EmailConfirmation.h"
#include "members/Member.h"
#include "members/MemberNotesPage.h"
#include "members/MemberPcfPage.h"
#include "members/MemberWindowServices.h"
#include "members/NewClassification.h"
#include "members/NewMemberEnter.h"
#include "members/RegistrationAuditDetail.h"
#include "members/core/MemberActivityServices.h"
#include "members/core/MemberNotesRules.h"
#include "members/core/MemberPcfServices.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

using namespace facadetest;
using namespace members::membernotes_messages;
using testsupport::TestDatabase;

namespace {

/// Thursday 15 May 2025, 9:30.
const QDateTime NotesNow(QDate(2025, 5, 15), QTime(9, 30));

/// What the test's main window says.
struct NotesMainWindow
{
    // Handed out by the DatabaseRole hook at the moment it is asked. The contribution-fund rows
    // give it odd case and a trailing blank on purpose, so it must be stored exactly as the row
    // has it.
    QString role;
    bool sysdba = false;
};

// Lives at file scope because the environment hooks are installed once, in initTestCase, and read
// it each time they are called. A test changes the user's rights by assigning to it, and init()
// puts the defaults back before the next row.
NotesMainWindow NotesWindow;

/// Runs `step` on the modal dialog of type T once its loop runs.
template <class T> void onModal(std::function<void(T *)> step)
{
    // The zero timer is only queued here and fires inside the dialog's own event loop. A test must
    // therefore call onModal before the click or call that opens the dialog, because that call
    // does not return until the dialog is closed.
    QTimer::singleShot(0, qApp, [step] {
        // A missing dialog or one of another type gives a null pointer. The check then fails the
        // test and leaves this lambda, but the test function itself carries on after its modal
        // call.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the expected dialog is not shown");
        step(dialog);
        // A failed check leaves the step early: the dialog must not stay open.
        if (QApplication::activeModalWidget() == dialog && dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrCancel);
    });
}

} // namespace

/// The program's member search form without the options form, which these tests do not make.
class TNotesMemberSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    // Empty options let the search form work without asking for the options form, so noteTransfers
    // can open a real search.
    TMemberSearchOptions SearchOptions() const override { return {}; }
};

// Qt Test runs initTestCase once, then init, the test and cleanup for each test or data row, and
// cleanupTestCase at the end. The database, connection and main frame last for the whole run,
// while member rows, forms, prompts and errors start afresh for each row.
class MembersNotesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test calls a slot ending in _data before the test of the same name and then runs that
    // test once per row. The two names must stay in step, or the test finds no rows to fetch.
    void addressChangeStamping_data();
    void addressChangeStamping();
    void notesFilters_data();
    void notesFilters();
    void newNoteDefaults();
    void noteTransfers();
    void emailQuestion_data();
    void emailQuestion();
    void emailConfirmation_data();
    void emailConfirmation();
    void classificationEntry();
    void webDuesFollowsAccount();
    void registrationAuditRowsAndDialog();
    void pcfBalanceAndGifts_data();
    void pcfBalanceAndGifts();
    void pcfReceiptFormHandover();
    void newMemberFromWindow_data();
    void newMemberFromWindow();
    void newMemberFromSearchIsProperCased();
    void newMemberDialogScreenshot();

private:
    // An empty country or city is stored as NULL. The default last name is shared by several
    // members, so a test that searches by name has to pass its own.
    void addMember(int id, const QString &country = QStringLiteral("USA"),
                   const QString &city = QStringLiteral("Tacoma"),
                   const QString &lastName = QStringLiteral("Walker"));
    TMemberForm *showMember(int id);
    // Runs the query on an attachment of its own, so it sees what the window has committed and not
    // what is still pending in a form.
    QString value(const QString &sql);
    void exec(const QString &sql);
    /// Fills the new-member dialog with a complete member of division 1 and presses OK.
    void fillAndAccept(TNewMemberEnterForm *dialog, const QString &lastName);
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    // The test database must outlive m_connection, which is opened on it. Members are destroyed in
    // reverse order of declaration, and cleanupTestCase already closes and releases the connection
    // before that.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Holds what the program writes through TRegistry during the run, so remembered settings stay
    // out of the user's own storage. They do pass from one test to the next, because init() does
    // not empty it.
    QTemporaryDir m_registry;
    // Answers message boxes from a queue. A test queues each expected text with its answer before
    // the step that raises it, and cleanup fails the test for a message that was not expected or
    // an expected one that did not appear.
    ScriptedPromptService m_prompts;
    // Collects the messages of exceptions that reach Application->OnException. Such an exception
    // does not stop the test by itself, so the tests check that this list is empty after driving
    // the window.
    QStringList m_errors;
    // The one form besides FormUtility that survives cleanup. cleanupTestCase deletes it.
    TForm *m_main = nullptr;
    // One line per call of the receipt-form hook, in call order, as key, mode and balance.
    QStringList m_receiptForms;
};

void MembersNotesTest::initTestCase()
{
    // Sends Qt's standard writable locations to separate test directories, so the run does not
    // touch the user's own files. It has to come before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    RegisterMemberSearchForms();
    // Registered under the name of the base form and after the program's own registrations, so
    // that a search opened by that name gets the variant that needs no options form.
    RegisterSearchFormClass<TNotesMemberSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Errors raised in event handlers are noted here in place of being shown, since a message box
    // would wait for a user who is not there.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // These code rows are written once and are not among the tables init() empties. Later tests
    // rest on them: division 1 and type MEMBER for a new member, AB and QMED for classifications,
    // and CK for the description shown beside a receipt.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')",
          "INSERT INTO CLASSIFICATION_CODE (CLASSIFICATION_CODE, CLASSIFICATION_TYPE) VALUES "
          "('AB', 'DECK')",
          "INSERT INTO CLASSIFICATION_CODE (CLASSIFICATION_CODE, CLASSIFICATION_TYPE) VALUES "
          "('QMED', 'ENGINE')",
          "INSERT INTO PAYMENT_TYPE (PAYMENT_TYPE_CODE, DESCRIPTION) VALUES ('CK', 'Check')"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // Needs the database and the program folder made just above. The connection must be open
    // before the next statement, which asks it for the current user.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Gives the connected user division 1, the division fillAndAccept picks for the new member.
    // The user name is stored in upper case.
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) VALUES "
                        "(UPPER('%1'), '1')")
             .arg(m_connection->GetCurrentUserID()));

    m_main = membertest::makeMainFrame(1200, 900);

    // These hooks give the member window what it would ask the main window for. They are set once
    // and stay in force for the whole run, so a value that has to vary between rows is read from
    // NotesWindow inside the hook.
    members::MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return NotesWindow.role; };
    environment.IsSysdba = [] { return NotesWindow.sysdba; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    // Does nothing, so no dues record is touched when the window asks for the two to be
    // reconciled.
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    // newNoteDefaults expects this code in the STAFF_CODE of a fresh note.
    environment.StaffCode = [] { return QStringLiteral("KLV"); };
    members::SetMemberFormEnvironment(environment);

    // The data module's writes, as far as the new-member entry needs them.
    members::MemberActivityServices services;
    // Writes no charge and reports 1 whatever the arguments are. The new-member tests therefore
    // check the member and union rows and say nothing about charges.
    services.MakeMeACharge = [](int, const QString &, Currency, TDateTime, TDateTime, int, int, int,
                                const QString &, TDateTime, TDateTime, const QString &,
                                const QString &, int) { return 1; };
    services.CreateActivity = [](const QString &, const QString &, const QString &, const QString &,
                                 const QString &, const QString &, const QString &, int,
                                 TDateTime) {};
    members::SetMemberActivityServices(std::move(services));
}

void MembersNotesTest::cleanupTestCase()
{
    // The hooks go first, so that nothing called while the forms and the connection are taken down
    // still reaches them.
    members::SetMemberActivityServices({});
    members::SetMemberFormEnvironment({});
    // The application must let go of the main form before it is deleted, or it would be left with
    // a pointer to a dead window.
    Application->SetMainForm(nullptr);
    delete m_main;
    // Closed and released while the test database still exists.
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // m_prompts belongs to this test object, so the program must not keep a pointer to it after
    // the run.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersNotesTest::init()
{
    // MEMBER comes last, after the tables whose rows carry a MEMBER_TABLE_ID. A test that writes
    // to a further table has to add it here, or its rows will show up in the counts of later
    // tests.
    for (const char *table : {"PCF_RECEIPT", "WEB_USER", "REGISTRATION_AUDIT", "MEMBER_NOTE",
                              "MEMBER_CLASSIFICATION", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    // Fixes the program's clock at 15 May 2025, 9:30. The stamped address date, the expiry limit
    // of the notes and the date of a new note are all compared with this moment.
    m_folder->environment.setNow(NotesNow);
    NotesWindow = NotesMainWindow();
    m_receiptForms.clear();
    // Both globals are made anew for each row, before a test shows a form, and cleanup deletes
    // them in the opposite order.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void MembersNotesTest::cleanup()
{
    // Takes away the hook that pcfReceiptFormHandover installs, which holds a pointer to this
    // object. That test also begins by expecting the hook to be absent.
    members::SetMemberPcfServices({});
    // Closes whatever windows the test left behind, so tests need not free the forms they show.
    // FormUtility is spared because it is deleted explicitly below, and the main frame because
    // later tests still use it.
    membertest::deleteFormsExcept({FormUtility, m_main});
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // An expected message that did not appear is a failure too, even in tests that do not check
    // the queue themselves.
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

void MembersNotesTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

QString MembersNotesTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // NULL gets a text of its own, so an expected value can tell a column that is not set from one
    // holding an empty string.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Writes the member and its MEMBER_UNION row in one transaction. Apart from the key, last name,
// city and country, all members are alike: Ann, division 7, status A, BAD_ADDRESS 'F' and a
// complete domestic street, state and postal code. The address rows rely on that start, since an
// empty city is then the one part missing.
void MembersNotesTest::addMember(int id, const QString &country, const QString &city,
                                 const QString &lastName)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(t,
              QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                             "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, "
                             "DUES_CHECK_OFF, BAD_ADDRESS, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
                             "ADDRESS_1_MIXED, CITY_MIXED, STATE, POSTAL_CODE, COUNTRY, "
                             "HOME_PHONE) VALUES (?, '123-45-6789', '7', 'A', 'MEMBER', 'F', "
                             "'F', ?, 'Ann', '1 Old Road', ?, 'WA', '98402', ?, "
                             "'2065550100')"),
              {id, lastName, city.isEmpty() ? fb::Value() : fb::Value(city),
               country.isEmpty() ? fb::Value() : fb::Value(country)});
    a.execute(t, QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (?)"), {id});
    // The window reads through another connection, which sees only committed rows.
    t.commit();
}

// Shows the window first and then loads the member by its key, which GetMemberRecord takes as
// text. The row must already be committed, and cleanup disposes of the form.
TMemberForm *MembersNotesTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    return form;
}

// ------------------------------------------------------------------ the address

void MembersNotesTest::addressChangeStamping_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // The expected text joins two columns. A row whose stored address is already incomplete
    // therefore shows whether the save judged the address at all or left the flag as it was.
    QTest::addColumn<QString>("expected");
    // ADDRESS_CHANGE_DATE / BAD_ADDRESS after the save.
    QTest::newRow("foreign country, empty city: not marked bad") << "CANADA"
                                                                 << ""
                                                                 << "ADDRESS_1_MIXED"
                                                                 << "7 Harbour St"
                                                                 << "2025-05-15/F";
    // A missing country is judged like a domestic address. With the city NULL the address is
    // incomplete, so the flag turns to T, whereas the same gap under CANADA leaves it at F.
    QTest::newRow("empty country, empty city: marked bad") << ""
                                                           << ""
                                                           << "ADDRESS_1_MIXED"
                                                           << "7 Harbour St"
                                                           << "2025-05-15/T";
    // The postal code alone counts as an address change and is enough to stamp the date. The
    // address stays complete, so the flag stays F.
    QTest::newRow("USA, complete address") << "USA"
                                           << "Tacoma"
                                           << "POSTAL_CODE"
                                           << "98403"
                                           << "2025-05-15/F";
    // The lower-case country must still be taken as domestic. If it passed for a foreign one, the
    // missing street would leave the flag at F, as in the first row.
    QTest::newRow("USA, street removed: marked bad") << "usa"
                                                     << "Tacoma"
                                                     << "ADDRESS_1_MIXED"
                                                     << ""
                                                     << "2025-05-15/T";
    // The stored address lacks both country and city, which the second row shows to be bad. The
    // flag still stays F and the date NULL, because the address is judged only when one of its own
    // fields changes.
    QTest::newRow("phone only: nothing stamped") << ""
                                                 << ""
                                                 << "HOME_PHONE"
                                                 << "2065550199"
                                                 << "<null>/F";
}

void MembersNotesTest::addressChangeStamping()
{
    QFETCH(QString, country);
    QFETCH(QString, city);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    addMember(10, country, city);
    TMemberForm *form = showMember(10);
    form->bbEdit->Click();
    // The value is written straight to the dataset and not typed into a control, so the dataset
    // has to be in edit mode before the field is set.
    form->MemberSDS->Edit();
    form->MemberSDS->FieldByName(field)->SetAsString(typed);
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The missing date is replaced before the two columns are joined, since in SQL a NULL part
    // would make the whole text NULL and hide the flag.
    QCOMPARE(value(QStringLiteral("select coalesce(cast(ADDRESS_CHANGE_DATE as varchar(10)), "
                                  "'<null>') || '/' || BAD_ADDRESS from MEMBER where "
                                  "MEMBER_TABLE_ID = 10")),
             expected);
}

// ------------------------------------------------------------------ notes

void MembersNotesTest::notesFilters_data()
{
    QTest::addColumn<bool>("unexpired");
    QTest::addColumn<bool>("hotPriority");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("no filter") << false << false << "(All)" << QList<int>{1, 2, 3, 4, 5, 6};
    // Notes 1 and 4 have no expiry date and count as unexpired, and notes 3 and 6 expire after
    // today. Note 2 expires on 15 May, which is today, and note 5 expired in 2024, so both drop
    // out.
    QTest::newRow("unexpired") << true << false << "(All)" << QList<int>{1, 3, 4, 6};
    // One of the two marks is enough: notes 2 and 5 are hot, note 3 has priority, and note 4 has
    // both.
    QTest::newRow("hot or priority") << false << true << "(All)" << QList<int>{2, 3, 4, 5};
    QTest::newRow("one type") << false << false << "DUES" << QList<int>{3, 5, 6};
    // The filters narrow each other. Unexpired leaves 1, 3, 4 and 6, hot or priority takes that
    // down to 3 and 4, and of these only 3 is of type DUES.
    QTest::newRow("both boxes and a type") << true << true << "DUES" << QList<int>{3};
}

void MembersNotesTest::notesFilters()
{
    QFETCH(bool, unexpired);
    QFETCH(bool, hotPriority);
    QFETCH(QString, type);
    QFETCH(QList<int>, shown);
    addMember(20);
    // Key, type, hot, priority, expiry (today counts as expired).
    const char *notes[] = {
        "1, 'GENERAL', 'F', 'F', NULL",      "2, 'GENERAL', 'T', 'F', '2025-05-15'",
        "3, 'DUES', 'F', 'T', '2025-05-16'", "4, 'GENERAL', 'T', 'T', NULL",
        "5, 'DUES', 'T', 'F', '2024-12-31'", "6, 'DUES', 'F', 'F', '2026-01-01'"};
    for (const char *note : notes)
        exec(QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, NOTE_TYPE_CODE, HOT, "
                            "PRIORITY, EXP_DATE, MEMBER_TABLE_ID) VALUES (%1, 20)")
                 .arg(QLatin1String(note)));
    TMemberForm *form = showMember(20);
    // The test sets the list itself, so the type can be found by its text whatever note types the
    // database holds.
    form->memberPage<TMemberNotesPage>()->NotesCombo->SetItems(
        {SAllNoteTypes, QStringLiteral("DUES"), QStringLiteral("GENERAL")});
    form->memberPage<TMemberNotesPage>()->cbExpiredNotesFilter->SetChecked(unexpired);
    form->memberPage<TMemberNotesPage>()->cbHotPriorityFilter->SetChecked(hotPriority);
    form->memberPage<TMemberNotesPage>()->NotesCombo->SetItemIndex(
        form->memberPage<TMemberNotesPage>()->NotesCombo->Items().indexOf(type));
    // The handler is called directly because no list is dropped down here. It runs after both
    // boxes and the type are set, so the rows read below reflect the three settings together.
    form->memberPage<TMemberNotesPage>()->NotesCombo->OnCloseUp(
        form->memberPage<TMemberNotesPage>()->NotesCombo);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QList<int> keys;
    TDataSet *noteSet = form->MemberNoteBDS;
    for (noteSet->First(); !noteSet->Eof(); noteSet->Next())
        keys << noteSet->FieldByName(QStringLiteral("NOTE_TABLE_ID"))->AsInteger();
    // Only which notes are shown matters here, not their order.
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, shown);
}

void MembersNotesTest::newNoteDefaults()
{
    addMember(25);
    TMemberForm *form = showMember(25);
    form->MemberNoteBDS->Insert();
    auto text = [form](const char *name) {
        return form->MemberNoteBDS->FieldByName(QLatin1String(name))->AsString();
    };
    // The four fields are read as one text: member 25, PRIORITY F, HOT F and staff code KLV from
    // the environment hook.
    QCOMPARE(text("MEMBER_TABLE_ID") + text("PRIORITY") + text("HOT") + text("STAFF_CODE"),
             QStringLiteral("25FFKLV"));
    // The date must carry the time of day as well, so 9:30 is part of the comparison.
    QCOMPARE(
        form->MemberNoteBDS->FieldByName(QStringLiteral("NOTE_DATE"))->AsDateTime().toDateTime(),
        NotesNow);
    // The note was opened just to read its defaults and must not stay half-entered when the form
    // is deleted.
    form->MemberNoteBDS->Cancel();
}

void MembersNotesTest::noteTransfers()
{
    addMember(26);
    // A last name of its own, so the search finds this member and not the one the notes start
    // with.
    addMember(27, QStringLiteral("USA"), QStringLiteral("Tacoma"), QStringLiteral("Zebulon"));
    for (int note : {260, 261})
        exec(QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, "
                            "NOTE_TYPE_CODE) VALUES (%1, 26, 'GENERAL')")
                 .arg(note));
    TMemberForm *form = showMember(26);
    // The filter boxes are remembered per user; the notes here are neither hot nor priority.
    form->memberPage<TMemberNotesPage>()->cbExpiredNotesFilter->SetChecked(false);
    form->memberPage<TMemberNotesPage>()->cbHotPriorityFilter->SetChecked(false);
    int searches = 0;
    // Runs the search from inside its own show event: it enters the name, searches and presses OK,
    // so the dialog closes without a user. The counter shows later whether a transfer opened the
    // search at all.
    form->MainSearchDlg->OnShow = [&searches](TObject *, TzbvSearchForm *SearchForm) {
        ++searches;
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
        search->LastnameEdit->SetText(QStringLiteral("ZEBULON"));
        search->SearchBtnClick(search->SearchBtn);
        search->OKBitBtn->Click();
    };
    // Opening the popup menu is what decides which transfer items are visible, so its handler has
    // to run before they are looked at, and again after each transfer.
    form->memberPage<TMemberNotesPage>()->NotesPopupPopup(
        form->memberPage<TMemberNotesPage>()->NotesPopup);
    QVERIFY(form->memberPage<TMemberNotesPage>()->TransferNoteToDifferentMember1->Visible());
    // Nothing has been transferred yet, so there is no last member to offer.
    QVERIFY(
        !form->memberPage<TMemberNotesPage>()->TransferNotestoLastTransferredMember1->Visible());
    // The target's name ends in a blank, which belongs to the expected text. The same blank
    // accounts for the two spaces before "Division" in the menu caption further down.
    const QString question =
        members::NoteTransferQuestion(QStringLiteral("WALKER, ANN"), QStringLiteral("7"),
                                      QStringLiteral("ZEBULON, ANN "), QStringLiteral("7"));
    // Both messages are queued in the order they appear: the question first, then the notice that
    // the transfer is done. They must be in place before the click.
    m_prompts.expectMessage(mrYes, question);
    m_prompts.expectMessage(mrOk, SNoteTransferComplete);
    form->memberPage<TMemberNotesPage>()->TransferNoteToDifferentMember1->OnClick(
        form->memberPage<TMemberNotesPage>()->TransferNoteToDifferentMember1);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(searches, 1);
    QCOMPARE(form->LastTransferredSourceMTID(), 26);
    QCOMPARE(form->LastTransferredTargetMTID(), 27);
    // One of the two notes has left, and the window's list must already show that without the
    // member being loaded again.
    QCOMPARE(form->MemberNoteBDS->RecordCount(), 1);

    // The next note goes to the same member without a search.
    form->memberPage<TMemberNotesPage>()->NotesPopupPopup(
        form->memberPage<TMemberNotesPage>()->NotesPopup);
    QVERIFY(form->memberPage<TMemberNotesPage>()->TransferNotestoLastTransferredMember1->Visible());
    QCOMPARE(form->memberPage<TMemberNotesPage>()->TransferNotestoLastTransferredMember1->Caption(),
             QStringLiteral("Transfer Note to ZEBULON, ANN  Division: 7"));
    // The question has the same wording as before, because source and target are the same two
    // members.
    m_prompts.expectMessage(mrYes, question);
    m_prompts.expectMessage(mrOk, SNoteTransferComplete);
    form->memberPage<TMemberNotesPage>()->TransferNotestoLastTransferredMember1->OnClick(
        form->memberPage<TMemberNotesPage>()->TransferNotestoLastTransferredMember1);
    QCOMPARE(searches, 1);
    QVERIFY(form->MemberNoteBDS->IsEmpty());
    // Read from the database, not the window: both notes now belong to member 27. The inner query
    // sorts by key so that the joined list has a fixed order.
    QCOMPARE(value(QStringLiteral("select list(NOTE_TABLE_ID || ':' || MEMBER_TABLE_ID) from "
                                  "(select * from MEMBER_NOTE order by NOTE_TABLE_ID)")),
             QStringLiteral("260:27,261:27"));
}

// ------------------------------------------------------------------ e-mail

void MembersNotesTest::emailQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asked");
    QTest::newRow("without the at sign") << "ann.walker.example.com" << true;
    // Blanks alone count as no address, so leaving the field raises no question.
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("with the at sign") << "ann@example.com" << false;
}

void MembersNotesTest::emailQuestion()
{
    QFETCH(QString, typed);
    QFETCH(bool, asked);
    addMember(30);
    TMemberForm *form = showMember(30);
    form->bbEdit->Click();
    form->EmailEdit->setFocus();
    QTest::keyClicks(form->EmailEdit, typed);
    // Must be queued before the focus moves, since leaving the e-mail field is what raises the
    // question.
    if (asked)
        m_prompts.expectMessage(mrNo, SEmailFormat);
    form->HomePhoneEdit->setFocus();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // A No keeps the user in the address.
    QCOMPARE(form->EmailEdit->hasFocus(), asked);
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void MembersNotesTest::emailConfirmation_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("noMail");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("abandoned");
    QTest::addColumn<QString>("saved");
    // NO_MAIL is T, so an address without the at sign is accepted as it stands and no dialog
    // appears.
    QTest::newRow("opted out") << "ann.example.com"
                               << "T"
                               << "not shown" << false << "ann.example.com";
    QTest::newRow("address with the at sign") << "ann@example.com"
                                              << "F"
                                              << "not shown" << false << "ann@example.com";
    // Cancelling ends ValidateEmail with EAbort. The saved column is not compared in this row.
    QTest::newRow("cancelled") << "ann.example.com"
                               << "F"
                               << "cancel" << true << "ann.example.com";
    QTest::newRow("corrected") << "ann.example.com"
                               << "F"
                               << "ok" << false << "ann@example.com";
}

void MembersNotesTest::emailConfirmation()
{
    QFETCH(QString, address);
    QFETCH(QString, noMail);
    QFETCH(QString, dialog);
    QFETCH(bool, abandoned);
    QFETCH(QString, saved);
    addMember(35);
    // Written before the window loads the member, so ValidateEmail works on these values.
    exec(QStringLiteral("UPDATE MEMBER SET HOME_E_MAIL = '%1', NO_MAIL = '%2' WHERE "
                        "MEMBER_TABLE_ID = 35")
             .arg(address, noMail));
    TMemberForm *form = showMember(35);
    bool shown = false;
    // The helper is armed only when a dialog is due, because it would fail the test on finding
    // none.
    if (dialog != QLatin1String("not shown"))
        onModal<TEmailConfirmationDlg>([&shown, dialog](TEmailConfirmationDlg *confirmation) {
            shown = true;
            if (dialog == QLatin1String("cancel")) {
                confirmation->CancelBitBtn->Click();
                return;
            }
            confirmation->EmailEdit->setFocus();
            // The typed text has to replace the wrong address and not be added to it.
            confirmation->EmailEdit->selectAll();
            QTest::keyClicks(confirmation->EmailEdit, QStringLiteral("ann@example.com"));
            confirmation->OKBitBtn->Click();
        });
    bool aborted = false;
    // ValidateEmail is called directly and not from an event handler, so its EAbort arrives here
    // and not in m_errors.
    try {
        form->memberPage<TMemberNotesPage>()->ValidateEmail();
    } catch (const EAbort &) {
        aborted = true;
    }
    QCOMPARE(shown, dialog != QLatin1String("not shown"));
    QCOMPARE(aborted, abandoned);
    if (!abandoned)
        QCOMPARE(value(QStringLiteral("select HOME_E_MAIL from MEMBER where MEMBER_TABLE_ID = 35")),
                 saved);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

// ------------------------------------------------------------------ classification

void MembersNotesTest::classificationEntry()
{
    addMember(40);
    TMemberForm *form = showMember(40);
    // A check that fails inside the step leaves the dialog to be cancelled by onModal, and
    // CreateNewClassification then reports false, which the test also catches.
    onModal<TNewClassificationDlg>([](TNewClassificationDlg *dialog) {
        QCOMPARE(dialog->CurrentClassificationEdit->Text(), QString());
        // The third entry is QMED, as the stored row below confirms. Once QMED is the current
        // classification, the list is down to two entries.
        dialog->NewClassificationCombo->SetItemIndex(2);
        // A date other than today's, so the stored row shows that the picked date is recorded and
        // not the clock's.
        dialog->EffectiveDatePicker->SetDateTime(TDateTime::fromDate(QDate(2025, 5, 1)));
        // The apostrophes must reach the column unharmed, which would fail if the text were pasted
        // unquoted into a statement.
        dialog->CommentsEdit->SetText(QStringLiteral("O'Neil's upgrade"));
        dialog->OKBitBtn->Click();
    });
    QVERIFY(form->memberPage<TMemberNotesPage>()->CreateNewClassification());
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select CLASSIFICATION_TYPE || '/' || CLASSIFICATION_CODE || '/' "
                                  "|| cast(cast(CLASSIFICATION_DATE as date) as varchar(10)) || "
                                  "'/' || COMMENTS from MEMBER_CLASSIFICATION where "
                                  "MEMBER_TABLE_ID = 40")),
             QStringLiteral("ENGINE/QMED/2025-05-01/O'Neil's upgrade"));
    QCOMPARE(form->ClassificationCustomEdit->Text(), QStringLiteral("QMED"));

    // The current classification is not offered again; a cancel records nothing.
    onModal<TNewClassificationDlg>([](TNewClassificationDlg *dialog) {
        QCOMPARE(dialog->CurrentClassificationEdit->Text(), QStringLiteral("QMED"));
        QCOMPARE(dialog->NewClassificationCombo->Items().size(), 2);
        QVERIFY(!dialog->NewClassificationCombo->Items().last().startsWith(QLatin1String("QMED")));
        dialog->CancelBitBtn->Click();
    });
    QVERIFY(!form->memberPage<TMemberNotesPage>()->CreateNewClassification());
    // Counts the whole table, which init() emptied, so the one row is the entry made above.
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_CLASSIFICATION")),
             QStringLiteral("1"));
}

// ------------------------------------------------------------------ web account and audit

void MembersNotesTest::webDuesFollowsAccount()
{
    addMember(50);
    addMember(51);
    exec(QStringLiteral("INSERT INTO WEB_USER (WEB_USER_NAME, MEMBER_TABLE_ID) VALUES "
                        "('AWALKER', 51)"));
    TMemberForm *form = showMember(50);
    QVERIFY(!form->memberPage<TMemberNotesPage>()->HasWebUserAccount(50));
    // The button follows the member being shown: member 50 has no WEB_USER row, member 51 has one.
    // The window is reused for both, so the state must be worked out anew at each load.
    QVERIFY(!form->PayWebDuesBtn->Enabled());
    form->GetMemberRecord(QStringLiteral("51"));
    QVERIFY(form->memberPage<TMemberNotesPage>()->HasWebUserAccount(51));
    QVERIFY(form->PayWebDuesBtn->Enabled());
    // An account opened meanwhile shows on the next look.
    exec(QStringLiteral("INSERT INTO WEB_USER (WEB_USER_NAME, MEMBER_TABLE_ID) VALUES "
                        "('BWALKER', 50)"));
    // Member 50 was found to have no account a moment ago. Loading it again must ask the database
    // and not repeat that earlier answer.
    form->GetMemberRecord(QStringLiteral("50"));
    QVERIFY(form->PayWebDuesBtn->Enabled());
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersNotesTest::registrationAuditRowsAndDialog()
{
    addMember(55);
    TMemberForm *form = showMember(55);
    // The day before the fixed clock, so the stored time shows that the moment passed in is used
    // and not the current one.
    const TDateTime when = TDateTime::fromDateTime(QDateTime(QDate(2025, 5, 14), QTime(8, 15)));
    // The new value comes before the prior one: B is stored in NEW_VALUE and A in PRIOR_VALUE.
    // Swapping the two would still compile, as both are plain strings.
    form->memberPage<TMemberNotesPage>()->CreateRegAudit(
        700, QStringLiteral("CHANGE"), QStringLiteral("B"), QStringLiteral("A"),
        QStringLiteral("LIST_CODE"), QString(), when);
    // The empty strings are stored as NULL, which the dash in the expected text shows.
    form->memberPage<TMemberNotesPage>()->CreateRegAudit(
        700, QStringLiteral("INITIAL REGISTRATION"), QString(), QString(), QString(),
        QStringLiteral("walk-in"), when);
    // Both rows have the same time, so they are sorted by description to fix their order. The user
    // is compared inside the query, which keeps the account name out of the expected text.
    QCOMPARE(value(QStringLiteral(
                 "select list(coalesce(DESCRIPTION, '-') || ',' || coalesce(COMMENT, '-') || ',' "
                 "|| coalesce(FIELD_NAME, '-') || ',' || coalesce(PRIOR_VALUE, '-') || ',' || "
                 "coalesce(NEW_VALUE, '-') || ',' || iif(CHANGED_BY = CURRENT_USER, 'me', "
                 "CHANGED_BY) || ',' || cast(CHANGE_DATE as varchar(24)), '|') from (select * "
                 "from REGISTRATION_AUDIT where REGISTRATION_TABLE_ID = 700 order by "
                 "DESCRIPTION)")),
             QStringLiteral("CHANGE,-,LIST_CODE,A,B,me,2025-05-14 08:15:00.0000|"
                            "INITIAL REGISTRATION,walk-in,-,-,-,me,2025-05-14 08:15:00.0000"));

    // The audit dialog lists one registration's rows, newest first.
    form->memberPage<TMemberNotesPage>()->CreateRegAudit(700, QStringLiteral("DISPATCHED"),
                                                         QString(), QString(), QString(), QString(),
                                                         TDateTime::fromDate(QDate(2025, 5, 15)));
    // Belongs to another registration, so the dialog for 700 must count three rows and not four.
    form->memberPage<TMemberNotesPage>()->CreateRegAudit(701, QStringLiteral("OTHER"), QString(),
                                                         QString(), QString(), QString(), when);
    auto *audit = TForm::Create<TRegistrationAuditDetailDlg>(nullptr);
    // Frees the dialog on every way out, including a failed check that returns early.
    const auto freeAudit = qScopeGuard([audit] { audit->Free(); });
    audit->OpenFor(700);
    QCOMPARE(audit->AuditSDS->RecordCount(), 3);
    // Dated 15 May at midnight, later than the 14 May, 8:15 of the other two rows, so it comes
    // first.
    QCOMPARE(audit->AuditSDS->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("DISPATCHED"));
}

// ------------------------------------------------------------------ contribution fund

void MembersNotesTest::pcfBalanceAndGifts_data()
{
    QTest::addColumn<QStringList>("receipts");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sysdba");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("gifts");
    QTest::addColumn<QString>("footer");
    // Receipts: amount, gift value.
    const QStringList none;
    // One contribution of 50 and gifts of 20 and 30 leave a balance of exactly 0. The footer shows
    // the gift total as a negative amount.
    const QStringList even{"50, NULL", "NULL, 20", "NULL, 30"};
    // 50 less a gift of 12.5 leaves 37.50.
    const QStringList left{"50, NULL", "NULL, 12.5"};
    // With no receipts the balance and both footers are blank and not $0.00, which sets this case
    // apart from a balance that has been used up.
    QTest::newRow("no receipts, clerk") << none << "CLERK" << false << "" << false << "/";
    // The role arrives in lower case with a trailing blank and must still be recognised.
    QTest::newRow("no receipts, PCF_EDIT") << none << "pcf_edit " << false << "" << true << "/";
    // SYSDBA may enter gifts without holding a role or having a balance.
    QTest::newRow("no receipts, SYSDBA") << none << "" << true << "" << true << "/";
    // A clerk needs money left to spend. At 0 the gift button is off, while PCF_EDIT in the next
    // row keeps it, and the 37.50 of the last row turns it on for a clerk too.
    QTest::newRow("gifts equal contributions, clerk")
        << even << "CLERK" << false << "$0.00" << false << "$50.00/-$50.00";
    QTest::newRow("gifts equal contributions, PCF_EDIT")
        << even << "PCF_EDIT" << false << "$0.00" << true << "$50.00/-$50.00";
    QTest::newRow("balance left, clerk")
        << left << "CLERK" << false << "$37.50" << true << "$50.00/-$12.50";
}

void MembersNotesTest::pcfBalanceAndGifts()
{
    QFETCH(QStringList, receipts);
    QFETCH(QString, role);
    QFETCH(bool, sysdba);
    QFETCH(QString, balance);
    QFETCH(bool, gifts);
    QFETCH(QString, footer);
    // Set before the window is shown, so the page finds the rights in place when it asks for them.
    NotesWindow.role = role;
    NotesWindow.sysdba = sysdba;
    addMember(60);
    addMember(61);
    int index = 0;
    for (const QString &receipt : receipts) {
        ++index;
        // The index serves as both receipt number and month, so receipt 3 is dated 2025-03-01 and
        // the highest number is the newest. The last placeholder takes two values at once, amount
        // and gift value.
        exec(QStringLiteral("INSERT INTO PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                            "RECEIPT_NUMBER, RECEIPT_DATE, PAYMENT_TYPE_CODE, AMOUNT, GIFT_VALUE) "
                            "VALUES (%1, 60, %2, '2025-0%2-01', 'CK', %3)")
                 .arg(600 + index)
                 .arg(index)
                 .arg(receipt));
    }
    // Another member's receipt never counts.
    exec(QStringLiteral("INSERT INTO PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, AMOUNT) "
                        "VALUES (699, 61, 1000)"));
    TMemberForm *form = showMember(60);
    // The page is looked at after its tab is made active, as a user would open it.
    form->MainPageControl->SetActivePage(form->PCFTab);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(form->memberPage<TMemberPcfPage>()->PcfSDS->RecordCount(), receipts.size());
    QCOMPARE(form->memberPage<TMemberPcfPage>()->PcfBalanceText->Caption(), balance);
    QCOMPARE(form->memberPage<TMemberPcfPage>()->PcfEditGiftButton->Enabled(), gifts);
    QCOMPARE(form->memberPage<TMemberPcfPage>()->PcfAmountFooter->Caption() + QLatin1Char('/') +
                 form->memberPage<TMemberPcfPage>()->PcfGiftFooter->Caption(),
             footer);
    if (!receipts.isEmpty()) {
        // Newest receipt first, with the payment type's description.
        QCOMPARE(form->memberPage<TMemberPcfPage>()
                     ->PcfSDS->FieldByName(QStringLiteral("RECEIPT_NUMBER"))
                     ->AsInteger(),
                 receipts.size());
        QCOMPARE(form->memberPage<TMemberPcfPage>()
                     ->PcfSDS->FieldByName(QStringLiteral("PAYMENT_TYPE_DESCRIPTION"))
                     ->AsString(),
                 QStringLiteral("Check"));
    }
}

void MembersNotesTest::pcfReceiptFormHandover()
{
    addMember(65);
    exec(QStringLiteral("INSERT INTO PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, AMOUNT, "
                        "GIFT_VALUE) VALUES (650, 65, 40, 15)"));
    TMemberForm *form = showMember(65);
    form->MainPageControl->SetActivePage(form->PCFTab);
    // Without the dues subsystem the receipt form is not there yet.
    form->memberPage<TMemberPcfPage>()->PcfEditReceiptButton->Click();
    QCOMPARE(m_errors, QStringList{members::memberactivity_messages::SFeatureNotEnabled});
    // The refusal was expected. The list is emptied so that the next check speaks for the later
    // clicks alone.
    m_errors.clear();

    members::MemberPcfServices services;
    // Keeps what the page hands over: the key, the mode and the balance with two decimals, or a
    // dash when there is none.
    services.ShowPcfReceiptForm = [this](int key, members::TPcfReceiptMode mode,
                                         const std::optional<Decimal> &balance) {
        m_receiptForms << QStringLiteral("%1 %2 %3")
                              .arg(key)
                              .arg(mode == members::TPcfReceiptMode::Gifts ? "gifts" : "receipts")
                              .arg(balance ? balance->toString(2) : QStringLiteral("-"));
    };
    // Installed while the page is already open, so the buttons must look for the hook at each
    // click.
    members::SetMemberPcfServices(services);
    form->memberPage<TMemberPcfPage>()->PcfEditReceiptButton->Click();
    form->memberPage<TMemberPcfPage>()->PcfEditGiftButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The key is the member's, 65, and not the receipt's, 650. The balance is 40 less 15, so the
    // gift button is enabled even though this user has no role.
    QCOMPARE(m_receiptForms, (QStringList{"65 receipts 25.00", "65 gifts 25.00"}));
}

// ------------------------------------------------------------------ new members

void MembersNotesTest::fillAndAccept(TNewMemberEnterForm *dialog, const QString &lastName)
{
    TDataSet *record = dialog->BlankMemberCDS;
    // Puts the record into edit mode when needed, so the fields can be set in turn even if a
    // handler in between has posted it.
    auto set = [record](const char *field, const Variant &v) {
        if (record->State() != dsEdit && record->State() != dsInsert)
            record->Edit();
        record->FieldByName(QLatin1String(field))->SetValue(v);
    };
    set("MEMBER_DIVISION_CODE", Variant(QStringLiteral("1")));
    // Writing the field does not close the combo, so its handler is called by hand to let the
    // dialog react to the chosen division. The same holds for the member type below.
    dialog->MemberDivisionLookupComboCloseUp(dialog->MemberDivisionLookupCombo);
    set("MEMBER_TYPE_CODE", Variant(QStringLiteral("MEMBER")));
    dialog->MemberTypeLookupComboCloseUp(dialog->MemberTypeLookupCombo);
    const std::pair<const char *, QString> texts[] = {
        {"LAST_NAME_MIXED", lastName},       {"FIRST_NAME_MIXED", QStringLiteral("Ann")},
        {"ADDRESS_1_MIXED", "1 Pier Rd"},    {"CITY_MIXED", QStringLiteral("Tacoma")},
        {"STATE", QStringLiteral("WA")},     {"POSTAL_CODE", QStringLiteral("98402")},
        {"PORT_CODE", QStringLiteral("10")}, {"DUES_CHECK_OFF", QStringLiteral("F")},
        {"MEMBER_STATUS_CODE", "A"},         {"MEMBER_ID", QStringLiteral("222-33-4444")}};
    for (const auto &[field, text] : texts)
        set(field, Variant(text));
    set("DUES_AMOUNT", Variant(Decimal(60)));
    set("DUES_OWED", Variant(Decimal(45)));
    set("Init_Fee_Owed", Variant(Decimal(100)));
    dialog->EffectiveDatePicker->SetDateTime(TDateTime::fromDate(QDate(2025, 5, 2)));
    // The step's caller may still read the dialog afterwards, since the modal loop has not yet
    // returned to the code that opened it.
    dialog->OKBitBtnClick(dialog->OKBitBtn);
}

void MembersNotesTest::newMemberFromWindow_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancel on an empty window") << false << false;
    QTest::newRow("cancel on a loaded member") << true << false;
    QTest::newRow("OK") << true << true;
}

void MembersNotesTest::newMemberFromWindow()
{
    QFETCH(bool, loaded);
    QFETCH(bool, accept);
    addMember(70);
    // Member 70 is in the database either way. Without loaded, the window opens with no member in
    // it, which is the state a cancel has to return to.
    TMemberForm *form = loaded ? showMember(70) : TFormUtility::ShowForm<TMemberForm>();
    int newKey = 0;
    onModal<TNewMemberEnterForm>([&](TNewMemberEnterForm *dialog) {
        // The window's blank member is the record the dialog fills.
        QCOMPARE(form->MemberSDS->State(), dsInsert);
        if (!accept) {
            dialog->CancelBitBtn->Click();
            return;
        }
        fillAndAccept(dialog, QStringLiteral("Quayle"));
        // Read while the dialog still exists, as it may be gone once the click below returns.
        newKey = dialog->FNewMemberTableID;
    });
    // Does not return until the step above has closed the dialog, so what the step wrote through
    // its references is ready to be checked.
    form->InsertButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Nothing is left half-entered.
    QVERIFY(form->MemberSDS->State() != dsInsert && form->MemberSDS->State() != dsEdit);
    if (accept) {
        QVERIFY(newKey != 0);
        QCOMPARE(form->MemberTableID(), newKey);
        // Entered as Quayle in the mixed-case field, and read here from the upper-case one.
        QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
                 QStringLiteral("QUAYLE"));
        QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_UNION where MEMBER_TABLE_ID = "
                                      "%1")
                           .arg(newKey)),
                 QStringLiteral("1"));
        // After OK the new member stays open for editing in the window, although the dataset
        // itself is no longer in an edit or insert state.
        QVERIFY(form->UserInEdit());
        QVERIFY(form->NameIDGroup->Enabled());
    } else if (loaded) {
        // A cancel brings back the member that was shown before, and not an empty window.
        QCOMPARE(form->MemberTableID(), 70);
        QVERIFY(form->FormActive());
        QVERIFY(!form->UserInEdit());
    } else {
        QVERIFY(!form->MemberSDS->Active() || form->MemberSDS->IsEmpty());
        QVERIFY(!form->FormActive());
    }
    // Member 70 plus the new one after OK, and member 70 alone after a cancel.
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER")),
             accept ? QStringLiteral("2") : QStringLiteral("1"));
}

void MembersNotesTest::newMemberFromSearchIsProperCased()
{
    addMember(80);
    TMemberForm *form = showMember(80);
    // Stands for the search dialog's entry fields, which are typed in lower case here to show what
    // the dialog makes of them.
    SetMemberSearchEntriesReader([](QObject *) {
        TMemberSearchEntries entries;
        entries.SearchSIN = QStringLiteral("555-66-7777");
        entries.SearchLastName = QStringLiteral("o'brien-smith");
        entries.SearchFirstName = QStringLiteral("mary ann");
        entries.SearchMI = QStringLiteral("Q");
        entries.SearchSuffix = QStringLiteral("iii");
        entries.SearchPhone = QStringLiteral("2065550123");
        return entries;
    });
    // The reader is global to the program, so it is removed however the test ends.
    const auto noReader = qScopeGuard([] { SetMemberSearchEntriesReader({}); });
    QStringList seen;
    onModal<TNewMemberEnterForm>([&seen](TNewMemberEnterForm *dialog) {
        for (const char *field : {"MEMBER_ID", "LAST_NAME_MIXED", "FIRST_NAME_MIXED", "MI",
                                  "NAME_SUFFIX_MIXED", "HOME_PHONE"})
            seen << dialog->BlankMemberCDS->FieldByName(QLatin1String(field))->AsString();
        dialog->CancelBitBtn->Click();
    });
    // The main window's own handler, called without a sender. It opens the new-member dialog on
    // the window already shown.
    MemberSearchDlgInsertBtnClick(nullptr);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // A capital follows the apostrophe, the hyphen and the blank, and the suffix becomes all
    // capitals. The number, the initial and the phone come through unchanged.
    QCOMPARE(seen,
             (QStringList{"555-66-7777", "O'Brien-Smith", "Mary Ann", "Q", "III", "2065550123"}));
    // The entries are used once; the window is back on its member.
    QCOMPARE(form->SearchEntries(), QStringList(6, QString()));
    QCOMPARE(form->MemberTableID(), 80);
}

void MembersNotesTest::newMemberDialogScreenshot()
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Ordinary runs skip this test, as it checks nothing but that a picture can be written.
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    addMember(90);
    TMemberForm *form = showMember(90);
    bool saved = false;
    onModal<TNewMemberEnterForm>([&saved, folder](TNewMemberEnterForm *dialog) {
        dialog->activateWindow();
        // The picture is taken only once the window is on screen, so that it shows a laid-out
        // dialog.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        saved = dialog->grab().save(QDir(folder).filePath(QStringLiteral("newmember.png")));
        dialog->CancelBitBtn->Click();
    });
    form->InsertButton->Click();
    // Stays false if the window did not appear or the file could not be written, for example
    // because the folder does not exist.
    QVERIFY(saved);
}

// Creates the QApplication that the forms need before the test object runs. The moc file is
// included below because the classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(MembersNotesTest)
#include "tst_members_notes.moc"
