// The member window on an embedded database: the notices shown after a member is found, the
// fresh-data rule of the page datasets, the controls and pages of each member division, the
// identity fields that stay read-only until Edit, save, revert and the refused delete, and a
// scripted walk from the member search to a saved address.

#include "controls/CSPC.h"
#include "controls/core/zbvFilterDialog.h"
#include "controls/DPIUtil.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvFilterDialogForm.h"
#include "controls/zbvNoticeMemo.h"
#include "data/core/DMLookup.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/Ini.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustzbvSearchMember.h"
#include "members/FieldWords.h"
#include "members/Member.h"
#include "members/MemberActivity.h"
#include "members/MemberActivityPage.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberLettersPage.h"
#include "members/MemberPaymentsPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberFormRules.h"
#include "members/core/MemberWrite.h"
#include "members/tests/MembersTestSupport.h"
#include "members/zbvSearchMember.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustYvqMAIN.h"
#include "shell/core/EditionMainRules.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace facadetest;
using namespace member_messages;
using testsupport::TestDatabase;

namespace {

/// One member row of a test.
struct FormMember
{
    // The defaults describe an active member of division 1 without check-off, so a test names just
    // what it changes. The constructor is not explicit, which lets addMember({30}) and longer
    // brace lists build one in place; the arguments go by position, with six strings in a row, so
    // their order matters.
    FormMember(int id_, QString division_ = QStringLiteral("1"),
               QString status_ = QStringLiteral("A"), QString checkOff_ = QStringLiteral("F"),
               QString badAddress_ = QStringLiteral("F"), QString encryptedId_ = QString(),
               QString lastName_ = QStringLiteral("Walker"))
        : id(id_), division(std::move(division_)), status(std::move(status_)),
          checkOff(std::move(checkOff_)), badAddress(std::move(badAddress_)),
          encryptedId(std::move(encryptedId_)), lastName(std::move(lastName_))
    {
    }
    int id;
    // addMember() stores an empty encryptedId as NULL. Members with the same non-empty value are
    // treated as one person by the notice about other memberships.
    QString division, status, checkOff, badAddress, encryptedId, lastName;
    // Not a constructor argument: a test that needs an employer sets it afterwards. Empty is
    // stored as NULL.
    QString employer;
};

/// What the test's main window says.
struct FormMainWindow
{
    // The environment functions installed in initTestCase() read these fields at the moment they
    // are called, so a test sets them before it shows the window.
    bool debug = false;
    bool offshore = false;
    QString role;
    // Collects the member keys handed to KeepMemberAndDuesReconciled, oldest first.
    QList<int> reconciledKeys;
};

// Outlives the single tests, because the environment is installed once for the whole run; init()
// puts it back to its defaults so that one test's role or mode does not reach the next.
FormMainWindow MainWindowState;

QStringList visibleTabs(TcsPageControl *pages)
{
    // Captions are taken in page order, so comparing the list checks the order of the pages as
    // well as their choice.
    QStringList captions;
    for (int i = 0; i < pages->GetPageCount(); ++i)
        if (pages->GetPage(i)->TabVisible())
            captions << pages->GetPage(i)->Caption();
    return captions;
}

QStringList column(TDataSet *dataSet, const QString &field)
{
    // The look-up combos on the list must not follow the walk.
    dataSet->DisableControls();
    // The guard turns the controls on again on every way out, an exception included.
    const auto enable = qScopeGuard([dataSet] { dataSet->EnableControls(); });
    QStringList values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        values << dataSet->FieldByName(field)->AsString();
    // Leaves the dataset on its first row, not where it stood before. The values are then sorted,
    // so callers compare what a list holds and not its order.
    dataSet->First();
    values.sort();
    return values;
}

} // namespace

/// The program's member search form without the options form, which these tests do not make.
class TWalkMemberSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    TMemberSearchOptions SearchOptions() const override { return {}; }
};

// The tests share one embedded database and one main window, made in initTestCase(). init()
// empties the members and resets the scripted state before each test or data row; cleanup() closes
// the windows left open and checks the prompts. Errors that reach the application's handler are
// collected in m_errors and not shown, so a test has to look there after it has driven the form.
class MembersFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rules_data();
    void rules();
    void employerRows_data();
    void employerRows();
    void afterSearchNotices_data();
    void afterSearchNotices();
    void freshDataReopensOnlyOnKeyChange();
    void everyLoadShowsTheLoadedMembersRows();
    void aLoadReadsEachDatasetOnce();
    void memberChecksAndNames_data();
    void memberChecksAndNames();
    void divisionControls_data();
    void divisionControls();
    void lookupListsFollowDivision();
    void stateShowsFromTheLookupModule();
    void identityReadOnlyUntilEdit_data();
    void identityReadOnlyUntilEdit();
    void deleteRefusedWithPayment_data();
    void deleteRefusedWithPayment();
    void saveWritesMemberAndDetails();
    void failedDetailSaveKeepsCacheAndWritesNothing();
    void revertUndoes();
    void membershipCombosNeverDropDown();
    void scriptedWalkFromSearchToSavedAddress();
    void searchGoToShowsTheChosenMemberEverywhere();
    void saveRefusesWhatItCannotStore_data();
    void saveRefusesWhatItCannotStore();
    void typingStopsAtTheColumnWidth();
    void pastedLastNameIsTold();
    void searchSetListsTheFilteredMembers();
    void searchEscapeCloses_data();
    void searchEscapeCloses();
    void memberNumberInSearchAndHeader();
    void tableViewReadsCaptions();
    void latePagesShowTheLoadedMemberAndKeepTheirSettings();

private:
    void addMember(const FormMember &m);
    void addPerson(int id, const QString &last, const QString &first, const QString &mi,
                   const QString &ssn, const QString &address, const QString &email);
    TMemberForm *showMember(int id);
    QString serverText(const QString &sql);
    void exec(const QString &sql);
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    // Members are destroyed in reverse order, so the connection declared below goes before its
    // owner and before the database; cleanupTestCase() normally closes it earlier still.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Settings go to this temporary folder instead of the user's own. It lasts for the whole run,
    // so a window can find what an earlier one saved.
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    // Owned by hand: cleanupTestCase() deletes it.
    TForm *m_main = nullptr;
    // What the dues service answers; it has to be set before the member is shown, as the load asks
    // for it.
    Currency m_lateFee;
    // Counts the calls, which tells a fee that came out as nil from one that was not asked for.
    int m_lateFeeAsked = 0;
    /// The label wizard's runs: the MEMBER_TABLE_IDs of the rows handed over, then whether one
    /// record only was chosen and whether the choice was offered.
    QStringList m_labelRuns;
};

// The order matters: the database must exist before the connection opens on it, and the main
// window, the environment and the services must be in place before a test shows a member form.
void MembersFormTest::initTestCase()
{
    RegisterMemberSearchForms();
    // Registered after the program's own search forms and under the program's class name, so that
    // a look-up by that name yields the class without the options form.
    RegisterSearchFormClass<TWalkMemberSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // An exception raised in an event handler would otherwise be shown to the user; here its text
    // is kept, and the tests compare or expect an empty list.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // The server itself is made to fail: updating a MEMBER_UNION row to the licence number BAD
    // raises this exception, which gives failedDetailSaveKeepsCacheAndWritesNothing() a real error
    // in the detail half of a save. The exception is created first because the trigger names it.
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_FORM_BAD_UNION 'bad union row'"));
    run(*m_db, QStringLiteral("CREATE TRIGGER FORM_BAD_UNION FOR MEMBER_UNION BEFORE UPDATE AS "
                              "BEGIN IF (NEW.DRIVERS_LICENSE_NO = 'BAD') THEN EXCEPTION "
                              "E_FORM_BAD_UNION; END"));
    // Stays for the whole run, as init() does not empty EMPLOYER. lookupListsFollowDivision()
    // expects it as the one employer offered to a member of division 7.
    run(*m_db, QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                              "VALUES ('SHIPCO', 'Ship Co', '7')"));
    // Division 3 is used by the notice and layout tests, and the notice test reads its description
    // back from this table.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE VALUES ('3', 'Licensed', "
                              "'Licensed')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_main = membertest::makeMainFrame(1200, 900);

    members::MemberFormEnvironment environment;
    // These functions read the shared state at call time, so a test can change the mode or the
    // role without installing the environment again.
    environment.DebugModeOn = [] { return MainWindowState.debug; };
    environment.OffshoreUser = [] { return MainWindowState.offshore; };
    environment.DatabaseRole = [] { return MainWindowState.role; };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    // Records the key and does no reconciling, so a test can see which members were passed on.
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int key, bool) {
        MainWindowState.reconciledKeys << key;
    };
    // Adds one line per run, such as "110,112 choice": the keys in dataset order, then a word for
    // each of the two flags that is set. It walks the dataset to its end and leaves it there.
    environment.RunIndLabel = [this](TDataSet *DataSet, bool Single, bool, bool ShowChoice,
                                     const QString &) {
        QStringList keys;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            keys << DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsString();
        m_labelRuns << keys.join(u',') + (Single ? QStringLiteral(" single") : QString()) +
                           (ShowChoice ? QStringLiteral(" choice") : QString());
    };
    members::SetMemberFormEnvironment(environment);
    // As the program installs it at start-up: filter buttons show the filter form.
    UseFilterDialogForm();
    members::MemberDuesServices dues;
    // A call counts even when the fee is nil. The lambda holds a pointer to this object, so
    // cleanupTestCase() has to take the service away again.
    dues.GetLateFeeOwed = [this](int, const QString &, const QString &, const QString &) {
        ++m_lateFeeAsked;
        return m_lateFee;
    };
    members::SetMemberDuesServices(dues);
}

// Takes back global hooks before the test object goes, since several of them hold a pointer to it
// or to its members.
void MembersFormTest::cleanupTestCase()
{
    TzbvFilterDialog::DefaultShowDialog = {};
    members::SetMemberDuesServices({});
    members::SetMemberFormEnvironment({});
    // The application lets go of the main form before it is deleted; otherwise it would be left
    // with a pointer to a dead window.
    Application->SetMainForm(nullptr);
    delete m_main;
    // Closed while the database it is attached to still exists; the database object itself goes
    // later, with the test object.
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersFormTest::init()
{
    // Transactions refer to members by MEMBER_TABLE_ID, so they go first. Look-up tables such as
    // EMPLOYER and MEMBER_TYPE_CODE are not emptied and keep what a test adds.
    exec(QStringLiteral("delete from MEMBER_TRANSACTION"));
    exec(QStringLiteral("delete from MEMBER"));
    MainWindowState = FormMainWindow();
    m_lateFee = Currency();
    m_lateFeeAsked = 0;
    // This object and FormUtility are made anew for every test and deleted in cleanup(), so
    // neither carries anything from one test to the next.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    m_labelRuns.clear();
}

void MembersFormTest::cleanup()
{
    // The windows close first, so a prompt raised while they close is still counted by the checks
    // below. FormUtility and the main window are spared: the one is deleted a few lines down, the
    // other serves the whole run.
    membertest::deleteFormsExcept({FormUtility, m_main});
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // An answer left in the queue means that a question the test announced did not come.
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

void MembersFormTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

// Reads over an attachment and transaction of its own, so it sees what the form has committed and
// not what still waits in its cache. NULL comes back as "<null>", which keeps it apart from an
// empty text.
QString MembersFormTest::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Writes the member and the detail row in one transaction. Number, first name, initial and address
// are the same for everybody, so tests that must tell members apart by these use addPerson(). The
// insert gives the mixed-case names alone; the capitals that later tests read from FIRST_NAME are
// filled in by the database.
void MembersFormTest::addMember(const FormMember &m)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(
        t,
        QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                       "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                       "LAST_NAME_MIXED, FIRST_NAME_MIXED, MI, ADDRESS_1_MIXED, EMPLOYER_CODE, "
                       "MEMBER_TYPE_CODE) VALUES (?, '123-45-6789', ?, ?, ?, ?, ?, ?, 'Ann', 'Q', "
                       "'1 Old Road', ?, 'FULL')"),
        {m.id, m.encryptedId.isEmpty() ? fb::Value() : fb::Value(m.encryptedId), m.division,
         m.status, m.checkOff, m.badAddress, m.lastName,
         m.employer.isEmpty() ? fb::Value() : fb::Value(m.employer)});
    // The detail row has to exist as well, because the tests change it with UPDATE or edit it on
    // the form.
    a.execute(t, QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (?)"), {m.id});
    // Without the commit the form, on its own connection, would not see the member.
    t.commit();
}

// Loads by key with no search involved. The load runs inside this call, so expected prompts, the
// late fee and the main window's state must be set before it.
TMemberForm *MembersFormTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    return form;
}

// ------------------------------------------------------------------ the rules on their own

void MembersFormTest::rules_data()
{
    // A 1 in the expected text is a flag that is on. "01000000011" reads: offshore details on, OFC
    // and letters on, offshore pages on, the other eight off.
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("checkOff");
    QTest::addColumn<bool>("offshoreUser");
    QTest::addColumn<QString>("expected");
    // Licensed, offshore details, employer, as check-off, vessel, port, position combo,
    // position label, working division, OFC and letters, offshore pages; then the caption.
    QTest::newRow("offshore direct pay") << "1"
                                         << "F" << false << "01000000011 Position";
    // Check-off adds two flags to the direct-pay row: the employer is shown, and it is shown as
    // the check-off employer.
    QTest::newRow("offshore check-off") << "1"
                                        << "T" << false << "01110000011 Position";
    // The remote user loses OFC and letters but keeps the offshore pages, so those two flags must
    // stay separate.
    QTest::newRow("offshore, remote user") << "1"
                                           << "F" << true << "01000000001 Position";
    QTest::newRow("affiliated") << "7"
                                << "F" << false << "10101011000 Position";
    // The associate has the position label without its combo, because the label is captioned
    // Working Division here.
    QTest::newRow("associate") << "9"
                               << "F" << false << "10101001100 Working Division";
    QTest::newRow("licensed 3") << "3"
                                << "F" << false << "10100111000 Position";
    QTest::newRow("licensed 6") << "6"
                                << "F" << false << "10100111000 Position";
    QTest::newRow("ordinary") << "2"
                              << "F" << false << "00100111000 Position";
}

void MembersFormTest::rules()
{
    QFETCH(QString, division);
    QFETCH(QString, checkOff);
    QFETCH(bool, offshoreUser);
    QFETCH(QString, expected);
    const members::TDivisionControls c =
        members::DivisionControls(division, checkOff, offshoreUser);
    // The flags are read in the order given in the table's comment; a new one put in the middle
    // would shift every expected string.
    QString bits;
    for (bool b :
         {c.Licensed, c.OffshoreDetails, c.Employer, c.EmployerAsCheckOff, c.Vessel, c.Port,
          c.PositionCombo, c.PositionLabel, c.WorkingDivision, c.OfcAndLetters, c.OffshorePages})
        bits += b ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(bits + QLatin1Char(' ') + c.PositionCaption, expected);
    // No row has division 8, so this flag must be off throughout; non-members are tested on the
    // window itself in divisionControls().
    QVERIFY(!c.NonMember);
}

void MembersFormTest::employerRows_data()
{
    // "row" is the division of an employer record and "member" the division of the member: the
    // rule decides whether that employer is accepted for that member.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("affiliated row, offshore member") << "7"
                                                     << "1" << true;
    QTest::newRow("division 3 row, ordinary member") << "3"
                                                     << "2" << true;
    QTest::newRow("division 6 row, affiliated member") << "6"
                                                       << "7" << true;
    // Sharing the member's division does not help here. The rows accepted for members other than
    // associates have employer division 7, 3 or 6.
    QTest::newRow("own division only is not enough") << "2"
                                                     << "2" << false;
    QTest::newRow("every-division row, offshore member") << "ALL"
                                                         << "1" << false;
    // For the associate it is the other way round: an employer of his own division or of ALL is
    // accepted, one of division 7 is not.
    QTest::newRow("associate, own division") << "9"
                                             << "9" << true;
    QTest::newRow("associate, every division") << "ALL"
                                               << "9" << true;
    QTest::newRow("associate, affiliated row") << "7"
                                               << "9" << false;
}

void MembersFormTest::employerRows()
{
    QFETCH(QString, row);
    QFETCH(QString, member);
    QFETCH(bool, accepted);
    QCOMPARE(members::EmployerRowAccepted(row, member), accepted);
}

// ------------------------------------------------------------------ after a search

void MembersFormTest::afterSearchNotices_data()
{
    // "popup" lists the lines of the message box in order. "feeAsked" tells how often the dues
    // service must be called, which separates a nil fee from a member who is not asked about.
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("checkOff");
    QTest::addColumn<QString>("badAddress");
    QTest::addColumn<QString>("lateFee");
    QTest::addColumn<int>("otherMemberships");
    QTest::addColumn<QStringList>("popup");
    QTest::addColumn<int>("feeAsked");

    const QStringList none;
    // Less than a cent is no debt, though the service has been asked once; one cent in the next
    // row is told.
    QTest::newRow("late fee 0.001") << "1"
                                    << "A"
                                    << "F"
                                    << "F"
                                    << "0.001" << 0 << none << 1;
    QTest::newRow("late fee 0.01") << "1"
                                   << "A"
                                   << "F"
                                   << "F"
                                   << "0.01" << 0 << QStringList{"Owes Late Fee: $0.01"} << 1;
    // With check-off, or with an inactive status in the next row, the service is not called at
    // all, so the 5 it would answer has no effect.
    QTest::newRow("check-off owes no late fee") << "1"
                                                << "A"
                                                << "T"
                                                << "F"
                                                << "5" << 0 << none << 0;
    QTest::newRow("inactive owes no late fee") << "1"
                                               << "I"
                                               << "F"
                                               << "F"
                                               << "5" << 0 << none << 0;
    QTest::newRow("bad address") << "7"
                                 << "A"
                                 << "F"
                                 << "T"
                                 << "0" << 0 << QStringList{"Need new address"} << 0;
    // Both notices share one box, the address first, and 12.5 is shown as $12.50.
    QTest::newRow("bad address and late fee")
        << "1"
        << "A"
        << "F"
        << "T"
        << "12.5" << 0 << QStringList{"Need new address", "Owes Late Fee: $12.50"} << 1;
    // The same bad address as two rows above, but with status P: nothing is said.
    QTest::newRow("bad address, not active") << "7"
                                             << "P"
                                             << "F"
                                             << "T"
                                             << "0" << 0 << none << 0;
    // Other memberships go to the memo and to the multiple-records button; they open no box.
    QTest::newRow("two other memberships") << "7"
                                           << "A"
                                           << "F"
                                           << "F"
                                           << "0" << 2 << none << 0;
}

void MembersFormTest::afterSearchNotices()
{
    QFETCH(QString, division);
    QFETCH(QString, status);
    QFETCH(QString, checkOff);
    QFETCH(QString, badAddress);
    QFETCH(QString, lateFee);
    QFETCH(int, otherMemberships);
    QFETCH(QStringList, popup);
    QFETCH(int, feeAsked);
    m_lateFee = Decimal::fromString(lateFee);
    const QString encrypted = QStringLiteral("ENC-SHARED");
    // Identity goes by the encrypted id: member 10 and those added in the loop share it and count
    // as one person.
    addMember({10, division, status, checkOff, badAddress, encrypted});
    QStringList memo;
    // Memberships of the same person in other divisions; one of another person.
    const char *others[] = {"9", "3"};
    for (int i = 0; i < otherMemberships; ++i) {
        addMember({11 + i, QLatin1String(others[i]), "A", "F", "F", encrypted});
        // The description is read from the database, so the expected line follows the division
        // table and not a copy of its text.
        memo << members::AdditionalMembershipNotice(
            serverText(QStringLiteral("select DIVISION_DESCRIPTION from MEMBER_DIVISION_CODE "
                                      "where MEMBER_DIVISION_CODE = '%1'")
                           .arg(QLatin1String(others[i]))));
    }
    // This membership belongs to another person and must add nothing to the notices.
    addMember({20, "9", "A", "F", "F", QStringLiteral("ENC-OTHER")});
    // The memo holds the memberships first and then the same lines that the pop-up shows.
    memo << popup;
    // Queued before the window is shown, since the box opens during the load.
    if (!popup.isEmpty())
        m_prompts.expectMessage(mrOk, popup.last());

    TMemberForm *form = showMember(10);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The other memberships are told of but not loaded: the dataset holds the chosen member alone.
    QCOMPARE(form->MemberSDS->RecordCount(), 1);
    QCOMPARE(form->NoticeMemo->AdditionalMemoNotices(), memo);
    QCOMPARE(form->NoticeMemo->AdditionalPopupNotices(), popup);
    QCOMPARE(form->bbMultipleRecords->Visible(), otherMemberships > 0);
    QCOMPARE(m_lateFeeAsked, feeAsked);
    for (const QString &line : memo)
        QVERIFY2(form->NoticeMemo->Lines().contains(line), qPrintable(line));
    // One pop-up box holds every pop-up notice.
    QCOMPARE(m_prompts.messageTexts().size(), popup.isEmpty() ? 0 : 1);
    for (const QString &line : popup)
        QVERIFY(m_prompts.messageTexts().first().contains(line));
}

void MembersFormTest::freshDataReopensOnlyOnKeyChange()
{
    addMember({30});
    addMember({31});
    TMemberForm *form = showMember(30);
    int opens = 0;
    // Counting the opens shows whether the data was read again, which the rows themselves would
    // not tell.
    form->MemberW4TaxSDS->AfterOpen = [&opens](TDataSet *) { ++opens; };
    form->GetFreshData(form->MemberW4TaxSDS);
    // The second call for the same member must leave the open dataset as it is, so the count stays
    // at 1.
    form->GetFreshData(form->MemberW4TaxSDS);
    QCOMPARE(opens, 1);
    QVERIFY(form->MemberW4TaxSDS->FetchOnDemand());
    // The parameter tells for which member the rows were read.
    QCOMPARE(form->MemberW4TaxSDS->Params()[0].Value().toInt(), 30);
    // After this load the next GetFreshData() brings the count to 2, and the call after that
    // leaves it there: the key has changed once and then stays.
    form->GetMemberRecord(QStringLiteral("31"));
    form->GetFreshData(form->MemberW4TaxSDS);
    QCOMPARE(opens, 2);
    QCOMPARE(form->MemberW4TaxSDS->Params()[0].Value().toInt(), 31);
    form->GetFreshData(form->MemberW4TaxSDS);
    QCOMPARE(opens, 2);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersFormTest::everyLoadShowsTheLoadedMembersRows()
{
    // A load reads each sub-record once; going back to a member shown before, or showing the
    // same member again after its rows changed, must still show what the database holds.
    for (int id : {40, 41}) {
        // The values below carry the member's id, so a row left over from the other member shows
        // up as a wrong value: the balance of 41 is 41 and its licence LIC-41.
        addMember({id});
        exec(QStringLiteral("UPDATE MEMBER_UNION SET DRIVERS_LICENSE_NO = 'DL-%1' WHERE "
                            "MEMBER_TABLE_ID = %1")
                 .arg(id));
        exec(QStringLiteral("INSERT INTO MEMBER_CHARGE_STATUS (MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_BALANCE) VALUES (%1, 'A', %1)")
                 .arg(id));
        exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, "
                            "LICENSE_ID) VALUES (%1, 'DCK', 'LIC-%1')")
                 .arg(id));
        exec(QStringLiteral("INSERT INTO MEMBER_LETTER (ID, MEMBER_TABLE_ID, LETTER_TYPE) VALUES "
                            "(%1, %1, 'LT-%1')")
                 .arg(id));
    }
    TMemberForm *form = showMember(40);
    TMemberPaymentsPage *payments = form->memberPage<TMemberPaymentsPage>();
    TDataSet *licenses = form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS;
    TDataSet *letters = form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS;
    // Checks the four sub-records of the loaded member together: union row, unpaid charge, licence
    // and letter. A failed QCOMPARE in here is recorded for the test but returns from the lambda
    // alone.
    const auto shows = [&](int id, const QString &driversLicense, int balance,
                           const QString &license, const QString &letter) {
        QCOMPARE(form->MemberTableID(), id);
        QCOMPARE(form->MemberUnionBDS->FieldByName(QStringLiteral("DRIVERS_LICENSE_NO"))
                     ->AsString(),
                 driversLicense);
        QCOMPARE(payments->UnpaidChargeBDS->RecordCount(), 1);
        QCOMPARE(payments->UnpaidChargeBDS->FieldByName(QStringLiteral("CHARGE_BALANCE"))
                     ->AsInteger(),
                 balance);
        QVERIFY(licenses->Active());
        // The licence rows come one per type, held or not, so the DCK row has to be found before
        // its id is read.
        QVERIFY(licenses->Locate(QStringLiteral("LICENSE_TYPE_CODE"),
                                 {Variant(QStringLiteral("DCK"))}, {}));
        QCOMPARE(licenses->FieldByName(QStringLiteral("LICENSE_ID"))->AsString(), license);
        QCOMPARE(column(letters, QStringLiteral("LETTER_TYPE")), QStringList{letter});
    };
    shows(40, QStringLiteral("DL-40"), 40, QStringLiteral("LIC-40"), QStringLiteral("LT-40"));
    // Rows wrongly kept would show when a member comes back, not on his first visit, hence the
    // repeated change between the two.
    for (int round = 0; round < 3; ++round) {
        form->GetMemberRecord(QStringLiteral("41"));
        shows(41, QStringLiteral("DL-41"), 41, QStringLiteral("LIC-41"),
              QStringLiteral("LT-41"));
        form->GetMemberRecord(QStringLiteral("40"));
        shows(40, QStringLiteral("DL-40"), 40, QStringLiteral("LIC-40"),
              QStringLiteral("LT-40"));
    }
    // Written over another connection while the window still shows member 40, so the form can
    // learn of the change just by reading again.
    exec(QStringLiteral("UPDATE MEMBER_UNION SET DRIVERS_LICENSE_NO = 'DL-NEW' WHERE "
                        "MEMBER_TABLE_ID = 40"));
    exec(QStringLiteral("UPDATE MEMBER_CHARGE_STATUS SET CHARGE_BALANCE = 7 WHERE "
                        "MEMBER_TABLE_ID = 40"));
    exec(QStringLiteral("UPDATE MEMBER_LICENSE SET LICENSE_ID = 'LIC-NEW' WHERE "
                        "MEMBER_TABLE_ID = 40"));
    exec(QStringLiteral("UPDATE MEMBER_LETTER SET LETTER_TYPE = 'LT-NEW' WHERE "
                        "MEMBER_TABLE_ID = 40"));
    // The same key once more: the load must not be skipped because the member is already on the
    // screen.
    form->GetMemberRecord(QStringLiteral("40"));
    shows(40, QStringLiteral("DL-NEW"), 7, QStringLiteral("LIC-NEW"), QStringLiteral("LT-NEW"));
    // Back to a member whose rows the window holds from before: read again all the same.
    exec(QStringLiteral("UPDATE MEMBER_UNION SET DRIVERS_LICENSE_NO = 'DL-41B' WHERE "
                        "MEMBER_TABLE_ID = 41"));
    exec(QStringLiteral("UPDATE MEMBER_CHARGE_STATUS SET CHARGE_BALANCE = 9 WHERE "
                        "MEMBER_TABLE_ID = 41"));
    form->GetMemberRecord(QStringLiteral("41"));
    // Two values of member 41 were changed and two were not; the licence and the letter must come
    // back as first stored.
    shows(41, QStringLiteral("DL-41B"), 9, QStringLiteral("LIC-41"), QStringLiteral("LT-41"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersFormTest::aLoadReadsEachDatasetOnce()
{
    addMember({42});
    addMember({43});
    TMemberForm *form = showMember(42);
    // Shared ownership is needed: the handlers stay on the form, which cleanup() deletes after
    // this function has returned, so the hash must live as long as they do.
    auto reads = std::make_shared<QHash<QString, int>>();
    for (TzbvCustomSQLDataset *dataSet : form->findChildren<TzbvCustomSQLDataset *>()) {
        TDataSet *query = dataSet->SourceQuery();
        // The count is taken at the source query, where the database is really read. A handler
        // already installed is kept and called first, so that counting does not change what
        // happens on opening.
        query->BeforeOpen = [previous = query->BeforeOpen, reads,
                             name = dataSet->objectName()](TDataSet *DataSet) {
            if (previous)
                previous(DataSet);
            ++(*reads)[name];
        };
    }
    // Another member, back to the first, then the same one again: a reload of the member already
    // shown has to read once as well.
    for (int id : {43, 42, 42}) {
        // Counts start anew for each load. The first load of member 42 is not among them, as it
        // ran before the handlers were set.
        reads->clear();
        form->GetMemberRecord(QString::number(id));
        QCOMPARE(form->MemberTableID(), id);
        // These eight must be read exactly once: a name missing from the hash gives 0, so a
        // dataset that was skipped fails as well. The loop after this one covers whatever else was
        // read; such a dataset may stay unread but must not be read twice.
        for (const char *name : {"MemberSDS", "MemberUnionBDS", "UnpaidChargeBDS",
                                 "DuesChargeStatusBDS", "StatusDateBDS", "MemberReportCodeSDS",
                                 "MemberLicenseSDS", "MemberEndorsementSDS"})
            QVERIFY2(reads->value(QLatin1String(name)) == 1,
                     qPrintable(QStringLiteral("%1 read %2 times")
                                    .arg(QLatin1String(name))
                                    .arg(reads->value(QLatin1String(name)))));
        for (auto read = reads->cbegin(); read != reads->cend(); ++read)
            QVERIFY2(read.value() == 1,
                     qPrintable(QStringLiteral("%1 read %2 times").arg(read.key()).arg(read.value())));
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersFormTest::memberChecksAndNames_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("statusValid");
    QTest::addColumn<bool>("waiverAllowed");
    // The role name has blanks around it and must still be recognised.
    QTest::newRow("active, waiver editor") << "A"
                                           << " waiver_edit " << true << true;
    QTest::newRow("probationary, other role") << "P"
                                              << "CLERK" << false << false;
    QTest::newRow("inactive, no role") << "I"
                                       << "" << false << false;
}

void MembersFormTest::memberChecksAndNames()
{
    QFETCH(QString, status);
    QFETCH(QString, role);
    QFETCH(bool, statusValid);
    QFETCH(bool, waiverAllowed);
    MainWindowState.role = role;
    addMember({35, QStringLiteral("7"), status});
    // One document is on file and the other is not, so the checks below see both texts: "[On
    // File]" for the passport and an empty one for the TWIC.
    exec(QStringLiteral("UPDATE MEMBER_UNION SET PASSPORT_DOCUMENT_PATH = '/docs/p.pdf' WHERE "
                        "MEMBER_TABLE_ID = 35"));
    TMemberForm *form = showMember(35);
    // A refusal comes as an exception. Its message is compared too, so that some other error does
    // not pass for an inactive status.
    bool valid = true;
    try {
        form->ValidateMemberStatus();
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), SMemberStatusNotActive);
        valid = false;
    }
    QCOMPARE(valid, statusValid);
    // With false the role plays no part, and editing is allowed in each of the rows; with true the
    // role decides.
    QVERIFY(form->IsAllowedToEditWaiver(false));
    QCOMPARE(form->IsAllowedToEditWaiver(true), waiverAllowed);
    QCOMPARE(form->GetFullName(), QStringLiteral("WALKER, ANN Q"));
    QCOMPARE(form->PassportAttachmentEdit->Text(), QStringLiteral("[On File]"));
    QCOMPARE(form->TwicAttachmentEdit->Text(), QString());
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

// ------------------------------------------------------------------ divisions

void MembersFormTest::divisionControls_data()
{
    // An empty employer, position or workingDivision means that the label or edit must be hidden;
    // any other value is the text it must show.
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("checkOff");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("employer");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("licensed");
    QTest::addColumn<bool>("vessel");
    QTest::addColumn<QString>("workingDivision");
    // A member loaded first in the same window: division and check-off, or nothing.
    QTest::addColumn<QString>("before");

    // Ten pages. The offshore list below adds Dispatch, Course History, Tax && Next of Kin and PRO
    // to them; the doubled ampersand is how a caption writes a plain one.
    const QStringList memberTabs{"Basic",
                                 "Payment History",
                                 "Membership History",
                                 "Notes",
                                 "Documents",
                                 "Sailing Documents",
                                 "Web",
                                 "PCF",
                                 "Report Codes",
                                 "Membership"};
    const QStringList offshoreTabs{"Basic",
                                   "Dispatch",
                                   "Payment History",
                                   "Membership History",
                                   "Notes",
                                   "Course History",
                                   "Documents",
                                   "Sailing Documents",
                                   "Tax && Next of Kin",
                                   "Web",
                                   "PRO",
                                   "PCF",
                                   "Report Codes",
                                   "Membership"};
    QTest::newRow("non-member") << "8"
                                << "F" << QStringList{"Basic", "PCF"} << ""
                                << "" << false << false << "" << "";
    QTest::newRow("offshore direct pay") << "1"
                                         << "F" << offshoreTabs << ""
                                         << "" << false << false << "" << "";
    // The pages are those of direct pay; check-off shows in the employer label.
    QTest::newRow("offshore check-off") << "1"
                                        << "T" << offshoreTabs << "Check-off Employer"
                                        << "" << false << false << "" << "";
    QTest::newRow("affiliated") << "7"
                                << "F" << memberTabs << "Current Employer"
                                << "Position" << true << true << "" << "";
    QTest::newRow("associate") << "9"
                               << "F" << memberTabs << "Current Employer"
                               << "Working Division" << true << true << "Affiliated group" << "";
    QTest::newRow("licensed") << "3"
                              << "F" << memberTabs << "Current Employer"
                              << "Position" << true << false << "" << "";
    // The window keeps its layout from member to member of a division: a member of another
    // division, or of another check-off, must still get his own.
    QTest::newRow("non-member after offshore check-off")
        << "8"
        << "F" << QStringList{"Basic", "PCF"} << ""
        << "" << false << false << "" << "1T";
    QTest::newRow("offshore check-off after non-member")
        << "1"
        << "T" << offshoreTabs << "Check-off Employer"
        << "" << false << false << "" << "8F";
    // The pages are the same for both members, so what has to change is the employer label, which
    // must be hidden again.
    QTest::newRow("offshore direct pay after offshore check-off")
        << "1"
        << "F" << offshoreTabs << ""
        << "" << false << false << "" << "1T";
    QTest::newRow("associate after offshore") << "9"
                                              << "F" << memberTabs << "Current Employer"
                                              << "Working Division" << true << true
                                              << "Affiliated group" << "1T";
    QTest::newRow("licensed after associate") << "3"
                                              << "F" << memberTabs << "Current Employer"
                                              << "Position" << true << false << "" << "9F";
    // Division and check-off stay the same here, so a layout that is simply kept must still be
    // right for the second member.
    QTest::newRow("licensed after licensed") << "3"
                                             << "F" << memberTabs << "Current Employer"
                                             << "Position" << true << false << "" << "3F";
}

void MembersFormTest::divisionControls()
{
    QFETCH(QString, division);
    QFETCH(QString, checkOff);
    QFETCH(QStringList, tabs);
    QFETCH(QString, employer);
    QFETCH(QString, position);
    QFETCH(bool, licensed);
    QFETCH(bool, vessel);
    QFETCH(QString, workingDivision);
    QFETCH(QString, before);
    // Member 40 is the one under test; 41 is the one shown before him, where the row asks for
    // that.
    FormMember m{40, division, QStringLiteral("A"), checkOff};
    m.employer = QStringLiteral("SHIPCO");
    addMember(m);
    TMemberForm *form = nullptr;
    if (before.isEmpty()) {
        form = showMember(40);
    } else {
        // The text "1T" splits into division 1 and check-off T.
        FormMember first{41, before.left(1), QStringLiteral("A"), before.mid(1)};
        first.employer = QStringLiteral("SHIPCO");
        addMember(first);
        form = showMember(41);
        // A page the non-member does not have, left shown as a user would leave it.
        if (division == QLatin1String("8"))
            form->MainPageControl->SetActivePage(form->DocsTab);
        // Loads into the window already open, so its layout has to be changed over rather than
        // built for the first time.
        form->GetMemberRecord(QStringLiteral("40"));
        QCOMPARE(form->MemberTableID(), 40);
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(visibleTabs(form->MainPageControl), tabs);
    QCOMPARE(form->EmployerLabel->Visible(), !employer.isEmpty());
    if (!employer.isEmpty())
        QCOMPARE(form->EmployerLabel->Caption(), employer);
    QCOMPARE(form->PositionLabel->Visible(), !position.isEmpty());
    if (!position.isEmpty())
        QCOMPARE(form->PositionLabel->Caption(), position);
    QCOMPARE(form->dbCheckboxLicensed->Visible(), licensed);
    QCOMPARE(form->LabelLicense->Visible(), licensed);
    QCOMPARE(form->VesselLookupCombo->Visible(), vessel);
    QCOMPARE(form->FVOXEdit->Visible(), vessel);
    QCOMPARE(form->FakeDivisionEdit->Visible(), !workingDivision.isEmpty());
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("WORKING_DIVISION"))->AsString(),
             workingDivision);
    // The two flags are derived from the division code, so the checks after them hold for each row
    // without further columns in the table.
    const bool nonMember = division == QLatin1String("8");
    const bool offshore = division == QLatin1String("1");
    QCOMPARE(form->gbCurrentCharges->Visible(), !nonMember);
    QCOMPARE(form->ClassificationCustomEdit->Visible(), offshore);
    QCOMPARE(form->OFCLabel->Visible(), offshore);
    QCOMPARE(form->cbBadAddress->Visible(), !nonMember);
    // A load ends on the first page, also where the page left open, Documents in the non-member
    // case, is one that the new member does not have.
    QCOMPARE(form->MainPageControl->ActivePage(), form->TabSheet1);

    QStringList membership;
    // isHidden() asks for the control's own setting; isVisible() would be false for the whole
    // group while its page is not the one in front.
    for (QWidget *child : form->gbMembership->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            membership << child->objectName();
    membership.sort();
    QStringList statuses =
        column(form->MemberStatusLookupBDS, QStringLiteral("MEMBER_STATUS_CODE"));
    if (nonMember) {
        QCOMPARE(membership, (QStringList{"Label19", "Label34", "MemberDivisionLookupCombo",
                                          "MemberStatusLookup"}));
        QCOMPARE(statuses, (QStringList{"A", "I"}));
    } else {
        // A loose lower bound: it tells the full group from the four controls left to a
        // non-member, without fixing each control by name.
        QVERIFY(membership.size() > 10);
        QVERIFY(!statuses.contains(QLatin1String("I")));
        QVERIFY(statuses.contains(QLatin1String("P")));
    }
}

void MembersFormTest::lookupListsFollowDivision()
{
    // MATCHING on the code makes the statement repeatable: this table outlasts the single test, so
    // the row may be there already.
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
                        "MEMBER_DIVISION_CODE) VALUES ('SEVEN', 'Seven', '7') "
                        "MATCHING (MEMBER_TYPE_CODE)"));
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
                        "MEMBER_DIVISION_CODE) VALUES ('NINE', 'Nine', '9') "
                        "MATCHING (MEMBER_TYPE_CODE)"));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, "
                        "DIVISION_CODE) VALUES ('ASSOCCO', 'Assoc Co', '9') MATCHING "
                        "(EMPLOYER_CODE)"));
    addMember({45, QStringLiteral("7")});
    addMember({46, QStringLiteral("9")});
    // Both divisions are offered these four types, and each then has the one type added for it
    // above.
    const QStringList common{"APPLICANT", "FULL", "PENSIONER", "PERMIT"};
    TMemberForm *form = showMember(45);
    // Each load filters the same lists again for the member now shown, back and forth.
    for (int id : {45, 46, 45}) {
        form->GetMemberRecord(QString::number(id));
        QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
        const bool associate = id == 46;
        QStringList types = common;
        types << (associate ? "NINE" : "SEVEN");
        types.sort();
        QCOMPARE(column(form->MemberTypeLookupBDS, QStringLiteral("MEMBER_TYPE_CODE")), types);
        // One employer each time: ASSOCCO for the associate and SHIPCO, from initTestCase(), for
        // division 7. As the whole list is compared, a filter left from the previous member would
        // show too.
        QCOMPARE(column(form->EmployerLookupBDS, QStringLiteral("EMPLOYER_CODE")),
                 QStringList{associate ? "ASSOCCO" : "SHIPCO"});
    }
}

void MembersFormTest::stateShowsFromTheLookupModule()
{
    // The program's look-up module holds the state list; nothing has opened it yet.
    DMLookup = new TDMLookup(framework::MainDatabaseName);
    // The guard also runs when a failed check returns early, so the global pointer does not stay
    // set for later tests.
    const auto freeLookups = qScopeGuard([] {
        delete DMLookup;
        DMLookup = nullptr;
    });
    addMember({47});
    // The code is stored with the member, but the combo takes its list from the look-up module, so
    // the text appears only if the load has seen to it that the list is open.
    exec(QStringLiteral("UPDATE MEMBER SET STATE = 'WA' WHERE MEMBER_TABLE_ID = 47"));
    TMemberForm *form = showMember(47);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(form->StateLookupCombo->currentText(), QStringLiteral("WA"));
}

void MembersFormTest::identityReadOnlyUntilEdit_data()
{
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("offshore");
    QTest::newRow("office user") << false << false;
    QTest::newRow("debug mode") << true << false;
    QTest::newRow("offshore-remote user") << false << true;
}

void MembersFormTest::identityReadOnlyUntilEdit()
{
    QFETCH(bool, debug);
    QFETCH(bool, offshore);
    // Set before the window is shown, because the load decides whether the identity fields start
    // locked.
    MainWindowState.debug = debug;
    MainWindowState.offshore = offshore;
    addMember({50});
    TMemberForm *form = showMember(50);
    // Debug mode and the remote user both start unlocked, but the remote user gets neither an Edit
    // nor a Save button, as the checks further down show.
    const bool openAtOnce = debug || offshore;
    QCOMPARE(form->NameIDGroup->Enabled(), openAtOnce);
    QCOMPARE(form->gbLicense->Enabled(), openAtOnce);
    QCOMPARE(form->LicenseEndorsementPanel->Enabled(), openAtOnce);
    QCOMPARE(form->UserInEdit(), openAtOnce);
    // The membership group is not governed by Edit.
    QVERIFY(form->gbMembership->Enabled());
    QCOMPARE(form->bbEdit->Visible(), !offshore);
    QCOMPARE(form->SaveButton->Visible(), !offshore);
    // Click() is called on the button itself, so it also serves the remote user, whose button is
    // hidden.
    form->bbEdit->Click();
    QVERIFY(form->NameIDGroup->Enabled());
    QVERIFY(form->UserInEdit());
    // Loading again, even the same member, puts the lock back to what the mode calls for.
    form->GetMemberRecord(QStringLiteral("50"));
    QCOMPARE(form->NameIDGroup->Enabled(), openAtOnce);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersFormTest::deleteRefusedWithPayment_data()
{
    QTest::addColumn<QString>("activity");
    QTest::addColumn<bool>("refused");
    // Activity PA blocks the delete. CN in the next row does not, and the command then goes on to
    // its two messages.
    QTest::newRow("payment") << "PA" << true;
    QTest::newRow("audit only") << "CN" << false;
}

void MembersFormTest::deleteRefusedWithPayment()
{
    QFETCH(QString, activity);
    QFETCH(bool, refused);
    addMember({60});
    exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                        "ACTIVITY_CODE) VALUES (600, 60, '%1')")
             .arg(activity));
    TMemberForm *form = showMember(60);
    if (!refused) {
        // The delete dialog comes with its own window: nothing is deleted.
        m_prompts.expectMessage(mrOk, framework::memberstyle_messages::SFeatureNotEnabled);
        m_prompts.expectMessage(mrOk, custyvqmembernew_messages::SDeleteCanceled);
    }
    form->DeleteButton->Click();
    // The refusal arrives as one exception text; the other case leaves no error and uses up its
    // two scripted answers.
    QCOMPARE(m_errors, refused ? QStringList{SCannotDeleteWithPayment} : QStringList());
    QCOMPARE(serverText(QStringLiteral("select count(*) from MEMBER where MEMBER_TABLE_ID = 60")),
             QStringLiteral("1"));
}

// ------------------------------------------------------------------ saving

void MembersFormTest::saveWritesMemberAndDetails()
{
    addMember({70});
    TMemberForm *form = showMember(70);
    form->bbEdit->Click();
    // Left in edit state without a Post, as when a user goes straight from a field to Save, so
    // Save has to take the open edit along. The detail row below is posted and waits in its cache.
    form->MemberSDS->Edit();
    form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))
        ->SetAsString(QStringLiteral("Thompson"));
    form->MemberUnionBDS->Edit();
    form->MemberUnionBDS->FieldByName(QStringLiteral("DRIVERS_LICENSE_NO"))
        ->SetAsString(QStringLiteral("WA-1234"));
    form->MemberUnionBDS->Post();
    QVERIFY(form->SaveButton->Enabled());
    MainWindowState.reconciledKeys.clear();
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The form is given the mixed-case name; the capitals and the sound key must both have
    // followed it by the time the row is stored. The expected key is computed from THOMPSON by the
    // program's own function.
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME || '/' || METAPHONE_LAST_NAME from "
                                       "MEMBER where MEMBER_TABLE_ID = 70")),
             QStringLiteral("THOMPSON/") + members::lastNameMetaphone(QStringLiteral("THOMPSON")));
    QCOMPARE(serverText(QStringLiteral("select DRIVERS_LICENSE_NO from MEMBER_UNION where "
                                       "MEMBER_TABLE_ID = 70")),
             QStringLiteral("WA-1234"));
    // A save ends the edit: the identity group is locked again and Save has nothing more to do.
    QVERIFY(!form->NameIDGroup->Enabled());
    QVERIFY(!form->SaveButton->Enabled());
    // The full name shown is made from the new last name without the member being loaded again by
    // the test.
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("THOMPSON, ANN Q"));
}

void MembersFormTest::failedDetailSaveKeepsCacheAndWritesNothing()
{
    addMember({80});
    TMemberForm *form = showMember(80);
    form->bbEdit->Click();
    form->MemberSDS->Edit();
    form->MemberSDS->FieldByName(QStringLiteral("FIRST_NAME_MIXED"))
        ->SetAsString(QStringLiteral("Beth"));
    form->MemberUnionBDS->Edit();
    form->MemberUnionBDS->FieldByName(QStringLiteral("DRIVERS_LICENSE_NO"))
        ->SetAsString(QStringLiteral("BAD"));
    // Posting raises nothing, as it goes to the cache; the trigger strikes when Save sends the
    // update to the server.
    form->MemberUnionBDS->Post();
    form->SaveButton->Click();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QLatin1String("bad union row")), qPrintable(errors()));
    // The change to the name was good in itself but must not be stored without its detail row, so
    // the server still has ANN.
    QCOMPARE(serverText(QStringLiteral("select FIRST_NAME from MEMBER where MEMBER_TABLE_ID = 80")),
             QStringLiteral("ANN"));
    // The changes wait for another try.
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("FIRST_NAME_MIXED"))->AsString(),
             QStringLiteral("Beth"));
    QVERIFY(form->MemberUnionBDS->ChangeCount() > 0);
    m_errors.clear();
    // Just the licence number is corrected. The name is not entered again, so its change must
    // still be waiting from the first try.
    form->MemberUnionBDS->Edit();
    form->MemberUnionBDS->FieldByName(QStringLiteral("DRIVERS_LICENSE_NO"))
        ->SetAsString(QStringLiteral("GOOD"));
    form->MemberUnionBDS->Post();
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // One query reads both tables: the name kept from the first try and the corrected number must
    // both have arrived.
    QCOMPARE(serverText(QStringLiteral("select M.FIRST_NAME || '/' || U.DRIVERS_LICENSE_NO from "
                                       "MEMBER M join MEMBER_UNION U on U.MEMBER_TABLE_ID = "
                                       "M.MEMBER_TABLE_ID where M.MEMBER_TABLE_ID = 80")),
             QStringLiteral("BETH/GOOD"));
}

void MembersFormTest::revertUndoes()
{
    addMember({90});
    TMemberForm *form = showMember(90);
    form->bbEdit->Click();
    form->MemberUnionBDS->Edit();
    form->MemberUnionBDS->FieldByName(QStringLiteral("DRIVERS_LICENSE_NO"))
        ->SetAsString(QStringLiteral("X-1"));
    form->MemberUnionBDS->Post();
    // With a change waiting in the cache the button is enabled and reads Cancel.
    QVERIFY(form->RevertButton->Enabled());
    QCOMPARE(form->RevertButton->Caption(), QStringLiteral("Cancel"));
    form->RevertButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The row had no licence number to begin with, so undoing the edit means NULL again, not an
    // empty text, and the cache must hold no change.
    QVERIFY(form->MemberUnionBDS->FieldByName(QStringLiteral("DRIVERS_LICENSE_NO"))->IsNull());
    QCOMPARE(form->MemberUnionBDS->ChangeCount(), 0);
    QVERIFY(form->FormActive());
    // A Save after the revert must find nothing to write; the server still has NULL.
    form->SaveButton->Click();
    QCOMPARE(serverText(QStringLiteral("select DRIVERS_LICENSE_NO from MEMBER_UNION where "
                                       "MEMBER_TABLE_ID = 90")),
             QStringLiteral("<null>"));
}

void MembersFormTest::membershipCombosNeverDropDown()
{
    addMember({95, QStringLiteral("1")});
    // The balance on the account is what makes the transfer ask its question first.
    exec(QStringLiteral("INSERT INTO MEMBER_CHARGE_STATUS (MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_BALANCE) VALUES (95, 'A', -10)"));
    TMemberForm *form = showMember(95);
    const QString status = form->MemberStatusLookup->currentText();
    // The transfer asks about the balance first; a No ends it.
    m_prompts.expectMessage(mrNo, SBalancesOnAccount);
    // Opening the list starts the transfer in its place, so the answer has to be queued before
    // this call.
    form->MemberDivisionLookupCombo->showPopup();
    // The employer of the offshore division is changed on the Dispatch page.
    m_prompts.expectMessage(mrYes, SOffshoreEmployer);
    // Then the membership activity starts; cancelled, it changes nothing.
    bool activityShown = false;
    // Set up before the next popup call, which does not return while the activity dialog is open:
    // the timer fires inside the dialog's event loop and cancels it. With any other window in
    // front the flag stays false and the check below fails.
    QTimer::singleShot(0, [&activityShown] {
        if (auto *dialog = qobject_cast<TMemberActivityForm *>(QApplication::activeModalWidget())) {
            activityShown = true;
            dialog->CancelButton->Click();
        }
    });
    form->EmployerLookupCombo->showPopup();
    QVERIFY(activityShown);
    // The keyboard must not get round the rule either: the Down key leaves the status text as it
    // was.
    QTest::keyClick(form->MemberStatusLookup, Qt::Key_Down);
    QCOMPARE(form->MemberStatusLookup->currentText(), status);
    // The dataset has not gone into edit state, so nothing waits to be saved.
    QVERIFY(form->MemberSDS->State() == dsBrowse);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

// ------------------------------------------------------------------ the road to the member

void MembersFormTest::scriptedWalkFromSearchToSavedAddress()
{
    // Two members, so that the search has to pick: Zebulon is the one wanted, and ending up on 101
    // would fail the key check.
    addMember({100, "7", "A", "F", "F", QString(), QStringLiteral("Zebulon")});
    addMember({101, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    // The window is looked up by its class name, so the registration done in initTestCase() is
    // tested along with it.
    TFormType type = FindFormType(QStringLiteral("TMemberForm"));
    QVERIFY(type);
    bool created = false;
    // The last argument reports whether a new window was made; it must be, since the previous
    // test's windows are gone.
    QPointer<TForm> window = TFormUtility::CreateOrShowForm(type, wsNormal, true, created);
    QVERIFY(created);
    auto *form = qobject_cast<TMemberForm *>(window.data());
    QVERIFY(form);
    QCOMPARE(form->Caption(), QStringLiteral("Member Information"));
    QCOMPARE(MemberForm.data(), form);
    QStringList searches;
    // Runs when the search form is shown and plays the whole search from inside: type the name,
    // search, accept. The call that opened the search can then return with a member chosen.
    form->MainSearchDlg->OnShow = [&searches](TObject *Sender, TzbvSearchForm *SearchForm) {
        searches << (static_cast<TzbvDBLookupDlg *>(Sender)->InSearchAndGo()
                         ? QStringLiteral("search and go")
                         : QStringLiteral("search"));
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
        search->LastnameEdit->SetText(QStringLiteral("ZEBULON"));
        search->SearchBtnClick(search->SearchBtn);
        search->OKBitBtn->Click();
    };
    // As the Members command runs it.
    TUnionWindowServices *services = UnionWindowServices();
    services->VerifyAddressAndApplyUpdates(form);
    // In place of a key, this word makes the call open the search and load the member that was
    // found.
    services->GetMemberRecord(form, QStringLiteral("SEARCHANDGO"));
    services->UpdateButtonState(form);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // One entry means that the search opened once, and in its search-and-go mode.
    QCOMPARE(searches, QStringList{QStringLiteral("search and go")});
    QVERIFY(services->HasMemberRecord(form));
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), 100);
    QCOMPARE(form->FullNameText->Caption(), QStringLiteral("ZEBULON, ANN Q"));
    QCOMPARE(ReconcileWindows()->memberWindowMemberID(form), 100);

    // The address is locked until Edit just like the identity fields, so typing before the click
    // would have no effect.
    QVERIFY(!form->Address1Edit->isEnabled());
    QTest::mouseClick(form->bbEdit, Qt::LeftButton);
    QVERIFY(form->Address1Edit->isEnabled());
    form->Address1Edit->setFocus();
    form->Address1Edit->selectAll();
    QTest::keyClicks(form->Address1Edit, QStringLiteral("12 Harbor Way"));
    // Leaving the edit passes the text on to the field, as happens when a user tabs through the
    // form.
    QTest::keyClick(form->Address1Edit, Qt::Key_Tab);
    // Either state will do: the change is already posted to the cache, or the record is still
    // being edited.
    QVERIFY(ReconcileWindows()->memberWindowHasUpdates(form) || form->MemberSDS->State() == dsEdit);
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // One typed text fills both columns, once as typed and once in capitals.
    QCOMPARE(serverText(QStringLiteral("select ADDRESS_1_MIXED || '/' || ADDRESS_1 from MEMBER "
                                       "where MEMBER_TABLE_ID = 100")),
             QStringLiteral("12 Harbor Way/12 HARBOR WAY"));
    QVERIFY(!form->Address1Edit->isEnabled());
    QVERIFY(MainWindowState.reconciledKeys.contains(100));
}

// Lets name, number, address and e-mail differ from person to person, which addMember() does not,
// so that a control still showing the previous member can be told. Division 7, active status and
// no check-off are fixed.
void MembersFormTest::addPerson(int id, const QString &last, const QString &first,
                                const QString &mi, const QString &ssn, const QString &address,
                                const QString &email)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.execute(t,
              QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                             "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_CHECK_OFF, "
                             "BAD_ADDRESS, LAST_NAME_MIXED, FIRST_NAME_MIXED, MI, "
                             "ADDRESS_1_MIXED, HOME_E_MAIL, MEMBER_TYPE_CODE) VALUES (?, ?, '7', "
                             "'A', 'F', 'F', ?, ?, ?, ?, ?, 'FULL')"),
              {id, ssn, last, first, mi, address, email});
    a.execute(t, QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (?)"), {id});
    t.commit();
}

namespace {

/// Every data-aware control of the member record that shows something else than its field.
QStringList staleControls(TMemberForm *form)
{
    // Asks the controls themselves and not the dataset, since a control might keep its old text
    // after the record has changed. An entry gives the control's name, what it shows and what its
    // field holds, which is enough to read a failure.
    QStringList stale;
    auto check = [&](QWidget *control, TDataControlSurface *surface, const QString &shown) {
        TField *field = surface->Field();
        // Controls on another data source, or without a field, are passed over. The comparison is
        // with the field's display text, so a formatted value counts as equal.
        if (surface->DataSource() == form->PrimaryDataSource && field &&
            shown != field->DisplayText())
            stale << control->objectName() + QStringLiteral(": '") + shown +
                         QStringLiteral("' for '") + field->DisplayText() + QLatin1Char('\'');
    };
    // The edit is passed twice: as a widget, for its name, and as a data surface, for its field
    // and source.
    for (TDBEdit *edit : form->findChildren<TDBEdit *>())
        check(edit, edit, edit->text());
    for (TDBText *text : form->findChildren<TDBText *>())
        check(text, text, text->Caption());
    return stale;
}

} // namespace

void MembersFormTest::searchGoToShowsTheChosenMemberEverywhere()
{
    // Two people share the last name, so the search has to use the first name as well. John Smith
    // has no middle initial and no e-mail: the values of the member before him must give way to
    // blanks.
    addPerson(200, QStringLiteral("Young"), QStringLiteral("Andrew"), QStringLiteral("N"),
              QStringLiteral("102-02-7264"), QStringLiteral("1 Elm Street"),
              QStringLiteral("andrew@example.org"));
    addPerson(201, QStringLiteral("Young"), QStringLiteral("Michael"), QStringLiteral("T"),
              QStringLiteral("305-11-4410"), QStringLiteral("9 Oak Avenue"),
              QStringLiteral("michael@example.org"));
    addPerson(202, QStringLiteral("Smith"), QStringLiteral("John"), QString(),
              QStringLiteral("411-20-3301"), QStringLiteral("3 Pine Road"), QString());
    addPerson(203, QStringLiteral("Garcia"), QStringLiteral("Sandra"), QStringLiteral("L"),
              QStringLiteral("522-31-1177"), QStringLiteral("70 Bay Drive"),
              QStringLiteral("sandra@example.org"));
    TMemberForm *form = showMember(200);
    QCOMPARE(form->FullNameText->Caption(), QStringLiteral("YOUNG, ANDREW N"));
    // The starting point is checked too, so a stale control found later must come from one of the
    // searches.
    QVERIFY2(staleControls(form).isEmpty(), qPrintable(staleControls(form).join(u'\n')));

    struct Step
    {
        int key;
        QString last, first, header, ssn;
    };
    // The last step returns to the member shown first. Header and number differ at each step, so a
    // window that stays on the previous member fails at once.
    const QList<Step> steps{
        {201, "YOUNG", "MICHAEL", "YOUNG, MICHAEL T", "305-11-4410"},
        {202, "SMITH", "JOHN", "SMITH, JOHN", "411-20-3301"},
        {203, "GARCIA", "SANDRA", "GARCIA, SANDRA L", "522-31-1177"},
        {200, "YOUNG", "ANDREW", "YOUNG, ANDREW N", "102-02-7264"},
    };
    // The search form keeps the handler it was first shown with: it reads the step in hand.
    const Step *current = nullptr;
    form->MainSearchDlg->OnShow = [&current](TObject *, TzbvSearchForm *SearchForm) {
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
        search->LastnameEdit->SetText(current->last);
        search->FirstnameEdit->SetText(current->first);
        search->SearchBtnClick(search->SearchBtn);
        search->OKBitBtn->Click();
    };
    for (const Step &step : steps) {
        // As the user does it: Search on the form, the name typed, Search, GoTo.
        current = &step;
        // The click returns once the search has closed, because the handler answers it from
        // inside; by then the new member must be loaded.
        QTest::mouseClick(form->FindButton, Qt::LeftButton);
        QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
        QCOMPARE(form->MemberTableID(), step.key);
        QCOMPARE(form->FullNameText->Caption(), step.header);
        QCOMPARE(form->SSNEdit->text(), step.ssn);
        // The edit shows the name as stored, "Michael", while the step holds the capitals typed
        // into the search.
        QCOMPARE(form->FirstNameEdit->text().toUpper(), step.first);
        const QStringList stale = staleControls(form);
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join(u'\n')));
        // With TH_SCREENSHOT_DIR set, the record after the first GoTo as a person sees it.
        const QString pictures = qEnvironmentVariable("TH_SCREENSHOT_DIR");
        if (step.key == 201 && !pictures.isEmpty()) {
            form->window()->resize(1100, 760);
            // The resize has to be worked off before the picture is taken.
            QCoreApplication::processEvents();
            form->window()->grab().save(QDir(pictures).filePath(QStringLiteral("member-goto.png")));
        }
    }
}

void MembersFormTest::saveRefusesWhatItCannotStore_data()
{
    // "control" is the object name to look for, "column" the field behind it, and "stored" what
    // the server must still hold after the refused save.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::newRow("last name cleared") << "LastNameEdit"
                                       << ""
                                       << "Field 'Last Name' must have a value"
                                       << "LAST_NAME_MIXED"
                                       << "Young";
    // Blanks alone are no value for a required field.
    QTest::newRow("first name of blanks") << "FirstNameEdit"
                                          << "   "
                                          << "Field 'First Name' must have a value"
                                          << "FIRST_NAME_MIXED"
                                          << "Andrew";
    QTest::newRow("letters in the zip") << "PostalCodeEdit"
                                        << "ABCDE"
                                        << "Invalid value for field 'Zip'"
                                        << "POSTAL_CODE"
                                        << "77002";
    // 31/02 is no date whichever of the two numbers is the month. The stored 3 February must
    // survive, and the typed text must be quoted in the message as it was entered.
    QTest::newRow("impossible birth date") << "BirthDate"
                                           << "31/02/1980"
                                           << "Invalid value for field 'Birth Date': '31/02/1980' "
                                              "is not a valid date"
                                           << "BIRTHDATE"
                                           << "1980-02-03";
    QTest::newRow("February 30th") << "BirthDate"
                                   << "02/30/1980"
                                   << "Invalid value for field 'Birth Date': '02/30/1980' is "
                                      "not a valid date"
                                   << "BIRTHDATE"
                                   << "1980-02-03";
}

void MembersFormTest::saveRefusesWhatItCannotStore()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    addPerson(300, QStringLiteral("Young"), QStringLiteral("Andrew"), QStringLiteral("N"),
              QStringLiteral("102-02-7264"), QStringLiteral("1 Elm Street"), QString());
    exec(QStringLiteral("UPDATE MEMBER SET POSTAL_CODE = '77002', BIRTHDATE = DATE '1980-02-03' "
                        "WHERE MEMBER_TABLE_ID = 300"));
    TMemberForm *form = showMember(300);
    // Focus and key events need a window that is really on the screen, so the test waits until it
    // is exposed.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window()));
    auto *edit = form->findChild<QWidget *>(control);
    QVERIFY(edit);
    QTest::mouseClick(form->bbEdit, Qt::LeftButton);
    // As the user types it: the old text selected and typed over, then Save.
    QWidget *typing = edit;
    // The date picker is a spin box whose keys go to the line edit inside it; the other controls
    // take the keys themselves.
    if (auto *picker = qobject_cast<QAbstractSpinBox *>(edit))
        typing = picker->findChild<QLineEdit *>();
    QVERIFY(typing);
    edit->setFocus();
    // Selected and deleted first: in the last name case nothing is typed afterwards, so the edit
    // must be empty by itself.
    QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(typing, Qt::Key_Delete);
    QTest::keyClicks(typing, typed);
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY2(!m_errors.isEmpty(), "saved without a word");
    // One save may report more than once, but each report must be the expected text.
    for (const QString &error : std::as_const(m_errors))
        QCOMPARE(error, message);
    const QString where = QStringLiteral(" from MEMBER where MEMBER_TABLE_ID = 300");
    // The refused save must have left the column as it was.
    QCOMPARE(serverText(QStringLiteral("select ") + column + where), stored);
    // The typed value is not moved into another one on the way.
    if (auto *picker = qobject_cast<QAbstractSpinBox *>(edit))
        QCOMPARE(picker->text().trimmed(), typed);
    // Cancelled, the screen shows what is stored; a good value then saves and shows as stored.
    m_errors.clear();
    form->RevertButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    TField *field = form->MemberSDS->FieldByName(column);
    // A date is turned into ISO text such as 1980-02-03, the form in which the server's value is
    // read, so that both sides can be compared; other types are compared as text.
    const QString shown = field->DataType() == ftDate || field->DataType() == ftDateTime
                              ? field->AsDateTime().toDate().toString(Qt::ISODate)
                              : field->AsString();
    QCOMPARE(shown, serverText(QStringLiteral("select ") + column + where));
    // A good save in the same window shows that the refusal left nothing behind that would block
    // the next one.
    form->bbEdit->Click();
    form->PostalCodeEdit->setFocus();
    QTest::keyClick(form->PostalCodeEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->PostalCodeEdit, QStringLiteral("77003"));
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(serverText(QStringLiteral("select POSTAL_CODE") + where), QStringLiteral("77003"));
    QCOMPARE(form->PostalCodeEdit->text(), QStringLiteral("77003"));
}

void MembersFormTest::typingStopsAtTheColumnWidth()
{
    addPerson(301, QStringLiteral("Young"), QStringLiteral("Andrew"), QStringLiteral("N"),
              QStringLiteral("102-02-7264"), QStringLiteral("1 Elm Street"), QString());
    TMemberForm *form = showMember(301);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window()));
    QTest::mouseClick(form->bbEdit, Qt::LeftButton);
    // Every edit of the record takes no more than its column holds.
    for (TDBEdit *edit : form->findChildren<TDBEdit *>()) {
        // The limit is the size of the string field behind the edit. Other field types and other
        // data sources are left out.
        TField *field = edit->Field();
        if (edit->DataSource() == form->PrimaryDataSource && field && field->DataType() == ftString)
            QVERIFY2(edit->MaxLength() == field->Size(), qPrintable(edit->objectName()));
    }
    // Fifty letters for a column of 35, so the last fifteen have no room.
    const QString fifty(50, u'x');
    form->FirstNameEdit->setFocus();
    QTest::keyClick(form->FirstNameEdit, Qt::Key_A, Qt::ControlModifier);
    // Told once, when the text meets the width, not again for every refused character.
    m_prompts.expectMessage(mrOk, members::FieldLimitText(QStringLiteral("First Name"), 35));
    QTest::keyClicks(form->FirstNameEdit, fifty);
    // Gives a message that was put off to the event loop the chance to appear before the count.
    QCoreApplication::processEvents();
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Exactly 35 characters arrive: the text stops at the width and what fitted is stored.
    QCOMPARE(serverText(QStringLiteral("select char_length(FIRST_NAME_MIXED) from MEMBER where "
                                       "MEMBER_TABLE_ID = 301")),
             QStringLiteral("35"));
}

void MembersFormTest::pastedLastNameIsTold()
{
    addPerson(302, QStringLiteral("Young"), QStringLiteral("Andrew"), QStringLiteral("N"),
              QStringLiteral("102-02-7264"), QStringLiteral("1 Elm Street"), QString());
    TMemberForm *form = showMember(302);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window()));
    QTest::mouseClick(form->bbEdit, Qt::LeftButton);
    // 300 characters of two kinds. The first 50 are 30 times W and 20 times z, so the comparison
    // shows that the start was kept and not some other part.
    const QString pasted = QString(30, u'W') + QString(270, u'z');
    QGuiApplication::clipboard()->setText(pasted);
    form->LastNameEdit->setFocus();
    QTest::keyClick(form->LastNameEdit, Qt::Key_A, Qt::ControlModifier);
    m_prompts.expectMessage(mrOk, members::FieldLimitText(QStringLiteral("Last Name"), 50));
    // The paste hands over the text in one go, unlike typing, so the cut and the message have to
    // work without single keystrokes.
    QTest::keyClick(form->LastNameEdit, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(form->LastNameEdit->text(), pasted.left(50));
    QCOMPARE(m_prompts.messageTexts(),
             QStringList{members::FieldLimitText(QStringLiteral("Last Name"), 50)});
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME_MIXED from MEMBER where "
                                       "MEMBER_TABLE_ID = 302")),
             pasted.left(50));
}

namespace {

/// Runs `step` on the modal form of type T once it shows; gives up after about two seconds of
/// the event loop running without it, so a form that never opens fails instead of hanging.
template <class T>
void whenModal(std::function<void(T *)> step, bool *seen)
{
    // Owned by the application because it must outlive this call: the dialog it waits for is
    // opened later by the caller.
    auto *timer = new QTimer(qApp);
    // 400 tries at 5 ms make the two seconds. The counter is shared because the lambda is called
    // again and again after this function has ended.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, tries, step, seen] {
        auto *form = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!form && ++*tries < 400)
            return;
        // Stopped before the step runs, since the step may process events itself and would
        // otherwise be started a second time.
        timer->stop();
        timer->deleteLater();
        if (!form)
            return;
        *seen = true;
        // The flag is set before the step, so it tells that the form came even if the step then
        // fails a check. The flag and whatever the step refers to must live until the timer has
        // fired.
        step(form);
        // A failed check leaves the form open: close it so the test never hangs on it.
        if (form->Modal() && form->ModalResult() == mrNone)
            form->SetModalResult(mrCancel);
    });
    timer->start(5);
}

/// The titles of a grid's shown columns, left to right.
QStringList columnTitles(TzbvDBGrid *grid)
{
    QStringList titles;
    const QHeaderView *header = grid->horizontalHeader();
    // Goes by position on the screen, since columns can be moved there while the model keeps its
    // own order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << grid->ColumnTitle(logical);
    }
    return titles;
}

/// The logical column of the grid whose title is `title`, or -1.
int columnTitled(TzbvDBGrid *grid, const QString &title)
{
    // Hidden columns are skipped, so a title found here is one that the user sees. The result is a
    // model column, ready for index(), and not a position on the screen.
    for (int c = 0; c < grid->Model()->columnCount(); ++c)
        if (!grid->horizontalHeader()->isSectionHidden(c) && grid->ColumnTitle(c) == title)
            return c;
    return -1;
}

/// The MEMBER_TABLE_IDs of a dataset's rows, in order.
QStringList keysOf(TDataSet *DataSet)
{
    // Moves the dataset through its rows and leaves it on the first one.
    QStringList keys;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        keys << DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsString();
    DataSet->First();
    return keys;
}

} // namespace

void MembersFormTest::searchSetListsTheFilteredMembers()
{
    // Walker and Walkerton begin with "walk", Zebulon and Adams do not, so the filter should leave
    // 110 and 112.
    addMember({110, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    addMember({111, "7", "A", "F", "F", QString(), QStringLiteral("Zebulon")});
    addMember({112, "7", "A", "F", "F", QString(), QStringLiteral("Walkerton")});
    addMember({113, "7", "A", "F", "F", QString(), QStringLiteral("Adams")});
    TFormType type = FindFormType(QStringLiteral("TMemberForm"));
    bool created = false;
    QPointer<TForm> window = TFormUtility::CreateOrShowForm(type, wsNormal, true, created);
    auto *form = qobject_cast<TMemberForm *>(window.data());
    QVERIFY(form);
    // A QPointer turns null if the form is deleted, so the check after the search cannot touch a
    // dead object.
    QPointer<TzbvSearchForm> searchForm;
    // The search form keeps the handler it was first shown with: it reads the step in hand.
    bool chooseSet = true;
    // The search opens as the Members command opens it; the clerk chooses Query/Filter Set.
    form->MainSearchDlg->OnShow = [&searchForm, &chooseSet](TObject *, TzbvSearchForm *SearchForm) {
        searchForm = SearchForm;
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
        // The second use of the handler is a plain search for a name held by one member. No OK is
        // clicked: the search is expected to go to its single hit by itself.
        if (!chooseSet) {
            search->LastnameEdit->SetText(QStringLiteral("ZEBULON"));
            search->SearchBtnClick(search->SearchBtn);
            // Never hang on a search left open.
            if (search->isVisible())
                search->BitBtn1->Click();
            return;
        }
        // Put off to the event loop, so that the click comes when the search is up and running and
        // not while it is still being shown.
        QTimer::singleShot(0, SearchForm, [SearchForm] {
            QVERIFY(SearchForm->NewFilterBtn->isVisible());
            QTest::mouseClick(SearchForm->NewFilterBtn, Qt::LeftButton);
        });
    };
    bool filterShown = false;
    // Armed before the search is opened, because the call that opens it does not return until the
    // search and the filter have been dealt with.
    whenModal<TzbvFilterDialogForm>(
        [](TzbvFilterDialogForm *filter) {
            const auto items = filter->lbFields->findItems(QStringLiteral("Last Name"),
                                                           Qt::MatchExactly);
            // Exactly one field may carry this caption, or the choice would be uncertain.
            QCOMPARE(items.size(), 1);
            filter->lbFields->setCurrentItem(items.first());
            QTest::keyClicks(filter->edValue, QStringLiteral("walk"));
            // The kind of match doubles as the index of its button. The value was typed in small
            // letters, yet Walker has to be found.
            filter->rgMatch->Buttons(int(fdMatchStart))->click();
            QTest::mouseClick(filter->btnOK, Qt::LeftButton);
        },
        &filterShown);
    TUnionWindowServices *services = UnionWindowServices();
    services->GetMemberRecord(form, QStringLiteral("SEARCHANDGO"));
    services->UpdateButtonState(form);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // whenModal() gives up without failing the test, so this flag is what reports a filter that
    // did not open.
    QVERIFY2(filterShown, "Set opened no filter");
    QVERIFY(searchForm && searchForm->isHidden());
    // The window stays, listing the members the filter found, in its table.
    QVERIFY(services->HasMemberRecord(form));
    QCOMPARE(keysOf(form->MemberSDS), (QStringList{"110", "112"}));
    QVERIFY(form->TableViewShowing());
    QCOMPARE(form->MainGrid->Model()->rowCount(), 2);

    // Labels of the members listed: the wizard gets those rows, the choice offered.
    QTest::mouseClick(form->LabelButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The line has no "single": both rows are handed over, not just the current one, and the run
    // happened once.
    QCOMPARE(m_labelRuns, QStringList{QStringLiteral("110,112 choice")});

    // The next search goes back to the record it finds.
    chooseSet = false;
    QTest::mouseClick(form->FindButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The filter is gone: Zebulon does not match "walk" and is still found, and the table gives
    // way to the record.
    QCOMPARE(form->MemberTableID(), 111);
    QVERIFY(!form->TableViewShowing());
}

void MembersFormTest::searchEscapeCloses_data()
{
    QTest::addColumn<bool>("inGrid");
    QTest::newRow("in a search field") << false;
    QTest::newRow("in the result grid") << true;
}

void MembersFormTest::searchEscapeCloses()
{
    QFETCH(bool, inGrid);
    // Two members with one name, so the search has a list to show in its grid.
    addMember({120, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    addMember({121, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    TMemberForm *form = showMember(120);
    QPointer<TzbvSearchForm> searchForm;
    bool closedByEscape = false;
    form->MainSearchDlg->OnShow = [&searchForm, &closedByEscape,
                                   inGrid](TObject *, TzbvSearchForm *SearchForm) {
        searchForm = SearchForm;
        // Runs while the search is open, so the key reaches a live form. The captured flag stays
        // valid because the click that opens the search does not return before it has closed.
        QTimer::singleShot(0, SearchForm, [SearchForm, &closedByEscape, inGrid] {
            auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
            QWidget *target = search->LastnameEdit;
            if (inGrid) {
                search->LastnameEdit->SetText(QStringLiteral("WALKER"));
                // The results have to be on show before the grid can take the focus.
                search->SearchBtnClick(search->SearchBtn);
                QVERIFY(search->ResultsShown());
                target = search->zbvdbGrid1;
            }
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            // Read right after the key and before the fallback click, which would hide the form as
            // well and cover up a key without effect.
            closedByEscape = search->isHidden();
            // Never hang on a form Escape left open.
            if (search->isVisible())
                search->BitBtn1->Click();
        });
    };
    QTest::mouseClick(form->FindButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(searchForm);
    QVERIFY(closedByEscape);
    QCOMPARE(searchForm->ShowResult, 2);
    // Cancelled: the member shown before stays.
    QCOMPARE(form->MemberTableID(), 120);
}

void MembersFormTest::memberNumberInSearchAndHeader()
{
    // Name, address and personal number are the same for both, so the member number is what tells
    // the two apart in the list.
    addMember({130, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    addMember({131, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    TMemberForm *form = showMember(130);
    QCOMPARE(form->MemberNumberText->Caption(), QStringLiteral("Member No 130"));
    QStringList titles, numbers;
    form->MainSearchDlg->OnShow = [&titles, &numbers](TObject *, TzbvSearchForm *SearchForm) {
        auto *search = static_cast<TCustomzbvMemberSearchForm *>(SearchForm);
        search->LastnameEdit->SetText(QStringLiteral("WALKER"));
        search->SearchBtnClick(search->SearchBtn);
        titles = columnTitles(search->zbvdbGrid1);
        // If no such column is shown this is -1; the loop below then collects nothing, and the
        // comparison of the numbers fails without an invalid column being read.
        const int column = columnTitled(search->zbvdbGrid1, QStringLiteral("Member No"));
        const DataSetTableModel *model = search->zbvdbGrid1->Model();
        // The numbers are gathered in row order, so the position of "131" in the list is also its
        // row in the grid. The list may be sorted only after that use.
        for (int row = 0; column >= 0 && row < model->rowCount(); ++row)
            numbers << model->data(model->index(row, column)).toString();
        // The second Walker.
        search->zbvdbGrid1->setCurrentIndex(model->index(numbers.indexOf("131"), 0));
        search->OKBitBtn->Click();
    };
    QTest::mouseClick(form->FindButton, Qt::LeftButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // value(0) gives an empty text for an empty list, so a grid without columns fails the
    // comparison in the ordinary way.
    QCOMPARE(titles.value(0), QStringLiteral("Member No"));
    numbers.sort();
    QCOMPARE(numbers, (QStringList{"130", "131"}));
    QCOMPARE(form->MemberTableID(), 131);
    QCOMPARE(form->MemberNumberText->Caption(), QStringLiteral("Member No 131"));
}

void MembersFormTest::tableViewReadsCaptions()
{
    addMember({140, "7", "A", "F", "F", QString(), QStringLiteral("Walker")});
    TMemberForm *form = showMember(140);
    // Hidden columns are not among these titles, so the rules below apply to what the user can
    // see.
    const QStringList titles = columnTitles(form->MainGrid);
    QVERIFY(titles.contains(QStringLiteral("Member No")));
    // The table stores the last name twice, in LAST_NAME and LAST_NAME_MIXED, but the view may
    // show one column for it.
    QCOMPARE(titles.count(QStringLiteral("Last Name")), 1);
    // No column shows its name from the database (a name of capitals, digits and underscores;
    // short abbreviations such as "MI" are captions too).
    static const QRegularExpression databaseName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    // Four characters is the line drawn for abbreviations: "MI" fits the pattern but passes by its
    // length, whereas a title such as LAST_NAME_MIXED fails.
    for (const QString &title : titles)
        QVERIFY2(!databaseName.match(title).hasMatch() || title.size() <= 4, qPrintable(title));
    QVERIFY(!titles.contains(QStringLiteral("MEMBER_TABLE_ID")));
    QVERIFY(!titles.contains(QStringLiteral("LAST_NAME_MIXED")));
}

// Makes a main() with a full QApplication, as the tests show widgets. The slot defined after it
// runs like the others, since the class declares it.
QTEST_MAIN(MembersFormTest)

void MembersFormTest::latePagesShowTheLoadedMemberAndKeepTheirSettings()
{
    // The Membership History and Tax & Next of Kin pages are built when they first show: then
    // with the member loaded by then, and with the grid columns saved from the last window that
    // built them; a window that never showed the page leaves those saved columns alone.
    for (int id : {60, 61})
        addMember({id});
    // Row 0 goes to member 60 and rows 1 and 2 to member 61, dated 1 to 3 January 2020, so the
    // grid must later show two rows for member 61.
    for (int row = 0; row < 3; ++row)
        exec(QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                            "MEMBER_TABLE_ID, ACTIVITY_DATE, ACTIVITY_CODE, "
                            "MEMBER_DIVISION_CODE, DELETED) VALUES (%1, %2, '2020-01-0%3', "
                            "'AS400', '1', 'F')")
                 .arg(6100 + row)
                 .arg(row == 0 ? 60 : 61)
                 .arg(row + 1));
    exec(QStringLiteral("INSERT INTO MEMBER_NEXT_OF_KIN ("
                        "MEMBER_TABLE_ID, KIN_NAME) VALUES (61, 'Ann Walker')"));
    // Field, width and title, parted by tabs: the form in which the grid takes its columns and
    // gives them back.
    const QStringList custom{QStringLiteral("ACTIVITY_DATE\t14\tWhen"),
                             QStringLiteral("COMMENT\t30\tWhy")};

    TMemberForm *form = showMember(60);
    // The page object is there from the start. What comes late is its grid, which must be null
    // until the tab is first shown.
    TMemberActivityPage *history = form->memberPage<TMemberActivityPage>();
    QVERIFY(!form->PageBuilt(form->ActivityTab));
    QVERIFY(!form->PageBuilt(form->NextOfKinTab));
    QVERIFY(!history->ActivityGrid);
    // Another member is loaded while the page is still unbuilt, so building it must use 61 and not
    // the member the window opened with.
    form->GetMemberRecord(QStringLiteral("61"));
    form->MainPageControl->SetActivePage(form->ActivityTab);
    QVERIFY(form->PageBuilt(form->ActivityTab));
    QVERIFY(history->ActivityGrid && history->ActivityGrid->isVisible());
    QCOMPARE(history->ActivityGrid->Model()->rowCount(), 2);
    QVERIFY(history->cbShowAllActivities && history->cbShowAllActivities->isVisible());
    form->MainPageControl->SetActivePage(form->NextOfKinTab);
    auto *kin = form->findChild<TzbvDBGrid *>(QStringLiteral("NextOfKinGrid"));
    QVERIFY(kin && kin->isVisible());
    QCOMPARE(kin->Model()->rowCount(), 1);
    // Its columns as the page sets them: the member key not shown, the name first.
    QHeaderView *header = kin->horizontalHeader();
    QStringList shown;
    // Same walk as columnTitles(): by position on the screen, hidden columns left out.
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int column = header->logicalIndex(visual); !header->isSectionHidden(column))
            shown << kin->ColumnTitle(column);
    QCOMPARE(shown.value(0), QStringLiteral("Name"));
    QVERIFY(!shown.contains(QStringLiteral("MEMBER_TABLE_ID")));
    // Two columns in place of the page's own. Deleting the window in the next line is what saves
    // them.
    history->ActivityGrid->SetSelected(custom);
    delete form;

    // Never shown: the columns saved above stay.
    form = showMember(60);
    QVERIFY(!form->PageBuilt(form->ActivityTab));
    // This window had no activity grid, so its closing must not write anything over the saved
    // columns.
    delete form;

    form = showMember(61);
    // The earlier pointer belonged to a deleted window, so the page has to be fetched again from
    // the new one.
    history = form->memberPage<TMemberActivityPage>();
    form->MainPageControl->SetActivePage(form->ActivityTab);
    QVERIFY(history->ActivityGrid);
    // The columns set two windows ago come back unchanged, titles and widths included, although
    // the window in between was closed after them.
    QCOMPARE(history->ActivityGrid->Selected(), custom);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

#include "tst_members_form.moc"
