// The general member query's filters on an embedded database, bulk e-mail bookkeeping and
// chunking, and the document e-mail's texts and settings.

#include "controls/zbvDBLookupComboDlg.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/GetMeALongString.h"
#include "members/core/DispatchServices.h"
#include "members/query/EmployerVesselPick.h"
#include "members/query/GeneralEmail.h"
#include "members/query/GeneralMemberQuery.h"
#include "members/query/core/BulkEmail.h"
#include "members/query/core/DocEmailRules.h"
#include "members/query/core/MemberQueryRules.h"
#include "members/query/zbvDocEmail.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>
#include <QSet>

#include <memory>

using members::TMemberQueryFilters;
using testsupport::TestDatabase;

namespace {

// A fixed day, so BuildMemberQuery gets the same date on every run. The licence expiry check does
// not use it: that clause compares with the server's own 'TODAY', which is why the licence rows
// are seeded relative to CURRENT_DATE.
const QDate Today(2026, 5, 15);

/// A filter change applied to the defaults.
using FilterEdit = std::function<void(TMemberQueryFilters &)>;

/// Runs `step` on the modal dialog of type T once its loop runs.
template <class T> void onQueryModal(std::function<void(T *)> step)
{
    // The timer must be queued before the call that opens the dialog. That call blocks in a nested
    // event loop, and the zero timer then fires inside it, with the dialog already the active
    // modal widget.
    QTimer::singleShot(0, qApp, [step] {
        // The cast gives null both when no modal widget is active and when the active one is of
        // another type, so the check below covers both cases.
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the expected dialog is not shown");
        step(dialog);
        // A step that leaves the dialog open would block the test in the modal loop for good, so
        // the dialog is cancelled here. The pointer is compared with the active widget before it
        // is used, because the step may already have closed the dialog.
        if (QApplication::activeModalWidget() == dialog && dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrCancel);
    });
}

} // namespace

// Lets a std::function travel through a Qt Test data column and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FilterEdit)

class MembersQueryTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared and calls a test's _data twin first
    // to fill its rows. The order is part of the setup: queryWindowFirstStartRefreshAndSort
    // creates the connection, the main frame and the registered forms that the later window tests
    // rely on, and leaves behind a remembered sort that queryWindowEmailAndText expects.
    void initTestCase();
    void cleanupTestCase();

    void filterLines_data();
    void filterLines();
    void queryRows_data();
    void queryRows();
    void employerTextIsNeverSql_data();
    void employerTextIsNeverSql();
    void previousQuarterEnd_data();
    void previousQuarterEnd();
    void modelSortOrder_data();
    void modelSortOrder();

    void extraBccAddress_data();
    void extraBccAddress();
    void bulkSendStoresAndChunks();
    void bulkSendReportsFailedChunk();
    void bulkSendWithoutAddressesSendsNothing();
    void unverifiedAddressesFlagged();

    void fileSizeText_data();
    void fileSizeText();
    void documentBody();
    void settingsApplyOrFallBack();
    void mailProgramArguments();
    void documentEmailRoutes();

    void queryWindowFirstStartRefreshAndSort();
    void queryWindowDefaults();
    void queryWindowEmailAndText();
    void queryWindowLookups_data();
    void queryWindowLookups();
    void queryWindowEmployerVesselPick();

private:
    // Takes finished SQL text without parameters, so callers double any quote inside a literal
    // themselves.
    void exec(const QString &sql);
    // Returns the last names sorted alphabetically, which makes the filter tests independent of
    // the order in which the rows are fetched.
    QStringList lastNames(const TMemberQueryFilters &filters);

    std::unique_ptr<TestDatabase> m_db;
    // The tests' own connection, used for seeding and for checking stored rows. The windows work
    // through m_connection instead, so data has to be committed here before they can see it.
    fb::Attachment m_attachment;
    // Holds the settings files for this run, so that remembered window state neither comes from
    // nor ends up in the user's real settings.
    QTemporaryDir m_settings;
    // Answers message boxes from a queue. A test calls expectMessage before the action that shows
    // the message, and a pendingCount of 0 at the end proves that each expected message was really
    // shown.
    ScriptedPromptService m_prompts;
    std::unique_ptr<facadetest::ProgramFolder> m_folder;
    TLoginSettings m_login;
    // Passed as the owner of m_connection and declared before it. Members are destroyed in reverse
    // order, so the owner outlives the connection.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Created by the first window test and deleted in cleanupTestCase. It stays null when that
    // test has not run, which delete accepts.
    TForm *m_main = nullptr;
};

// Gives each statement a transaction of its own and commits it. Later transactions and the
// windows' separate connection can then see the result.
void MembersQueryTest::exec(const QString &sql)
{
    fb::Transaction t(m_attachment);
    m_attachment.execute(t, sql);
    t.commit();
}

// Goes the whole way from filters to rows: BuildMemberQuery makes the statement, RunMemberQuery
// executes it, and the last names are read from the result by column name.
QStringList MembersQueryTest::lastNames(const TMemberQueryFilters &filters)
{
    const members::TMemberQueryStatement statement = members::BuildMemberQuery(filters, Today);
    fb::Transaction t(m_attachment);
    const members::TMemberQueryResult result = members::RunMemberQuery(m_attachment, t, statement);
    t.commit();
    QStringList names;
    for (size_t i = 0; i < result.Rows.size(); ++i)
        names << result.Text(i, QStringLiteral("LAST_NAME_MIXED"));
    // Plain string order: "O'Brien" comes after "Ford". Expected lists in the row tests must be
    // written in this order, since they are compared element by element.
    names.sort();
    return names;
}

// The order matters. Settings path and prompt service are replaced before any window exists, the
// database is created before it is attached, and the code rows are written before the members that
// use those codes.
void MembersQueryTest::initTestCase()
{
    // Has to happen before the first QSettings object is created, because objects that already
    // exist keep their old path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    SetPromptService(&m_prompts);
    membertest::setUpScreen();
    m_db = std::make_unique<TestDatabase>();
    m_attachment = m_db->attach();
    // UPDATE OR INSERT works whether or not the new database already contains this code, where a
    // plain INSERT could hit a duplicate key.
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
                        "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Member', 'ALL')"));
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                        "DIVISION_DESCRIPTION, DIVISION_NAME) VALUES ('1', 'Deck', 'Deck')"));
    // A table that no query here should touch. employerTextIsNeverSql counts its single row after
    // each search. Firebird needs the CREATE TABLE committed before the table can be used, which
    // exec does between these two statements.
    exec(QStringLiteral("CREATE TABLE SENTINEL (X INTEGER)"));
    exec(QStringLiteral("INSERT INTO SENTINEL VALUES (1)"));
    // key, last name, status, type, state, pensioner, bad address, e-mail
    const char *const rows[] = {
        "1, 'Adams', 'A', 'MEMBER', 'WA', 'F', 'F', 'adams@example.org'",
        "2, 'Baker', 'A', 'APPLICANT', 'OR', 'F', 'F', 'baker@example.org'",
        "3, 'Clark', 'I', 'MEMBER', 'WA', 'F', 'F', NULL",
        "4, 'Dunn', 'A', 'PERMIT', 'WA', 'F', 'F', NULL",
        "5, 'Evans', 'A', 'MEMBER', 'CA', 'T', 'T', NULL",
        "6, 'O''Brien', 'A', 'MEMBER', 'WA', 'F', 'F', NULL",
        "7, 'Ford', 'A', 'MEMBER', 'WA', 'F', 'F', NULL",
    };
    // Each string supplies the first eight column values, and the division '1' is appended for all
    // seven members. The quote in O''Brien is doubled because the text goes straight into an SQL
    // literal.
    for (const char *row : rows)
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME_MIXED, "
                            "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, STATE, PENSIONER, BAD_ADDRESS, "
                            "HOME_E_MAIL, MEMBER_DIVISION_CODE) VALUES (%1, '1')")
                 .arg(QLatin1String(row)));
    // The expiry dates are offsets from the server's current date, so "unexpired" stays true on
    // whatever day the tests run. Adams gets a rated deck licence that is still valid.
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "EXPIRATION_DATE) VALUES (1, 'DCK', 'MATE', CURRENT_DATE + 100)"));
    // Baker's engine licence expired ten days ago. It is found only when the expiry check is off,
    // or when filtering by rating without the licence type filter.
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "EXPIRATION_DATE) VALUES (2, 'ENG', 'OILER', CURRENT_DATE - 10)"));
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "EXPIRATION_DATE) VALUES (5, 'ENG', 'QMED', CURRENT_DATE + 10)"));
    // Ford's deck licence is valid but has no rating. It shows that the licence filter also
    // requires a rating, and not only a matching type and date.
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "EXPIRATION_DATE) VALUES (7, 'DCK', NULL, CURRENT_DATE + 10)"));
    // Adams holds TANK alone and Ford holds TANK and FIRE. A filter on both codes therefore gives
    // a different answer for "any of them" than for "every one of them".
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE) "
                        "VALUES (1, 'TANK')"));
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE) "
                        "VALUES (7, 'TANK')"));
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE) "
                        "VALUES (7, 'FIRE')"));
    // O'Brien has a single dispatch, the latest in the table and the only permanent one.
    exec(QStringLiteral(
        "INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, MEMBER_TABLE_ID, "
        "EMPLOYER_NAME, VESSEL_DESCRIPTION, DISPATCH_DATE, ASSIGNMENT_TYPE_CODE) VALUES (1, 6, "
        "'ACME Shipping', 'Sea Star', DATE '2026-04-15', 'Permanent')"));
    // Ford has an older ACME dispatch and a newer one with another employer. A search by last
    // dispatch must therefore skip Ford for ACME, while a search over dispatches since a date can
    // still find him.
    exec(QStringLiteral(
        "INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, MEMBER_TABLE_ID, "
        "EMPLOYER_NAME, VESSEL_DESCRIPTION, DISPATCH_DATE, ASSIGNMENT_TYPE_CODE) VALUES (2, 7, "
        "'ACME Shipping', 'Blue Bird', DATE '2025-01-10', 'Relief')"));
    exec(QStringLiteral(
        "INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, MEMBER_TABLE_ID, "
        "EMPLOYER_NAME, VESSEL_DESCRIPTION, DISPATCH_DATE, ASSIGNMENT_TYPE_CODE) VALUES (3, 7, "
        "'Other Co', 'Green Bay', DATE '2026-03-01', 'Relief')"));
    // One active registration of each kind, on different members, so that a mix-up of the two
    // registration filters would show in the names returned.
    exec(QStringLiteral("INSERT INTO JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, "
                        "MEMBER_TABLE_ID, REGISTRATION_STATUS_CODE, BOOK_PRIORITY_NUMBER) VALUES "
                        "(1, 2, 'A', 3)"));
    exec(QStringLiteral("INSERT INTO PRO_REGISTRATION (PRO_REGISTRATION_TABLE_ID, "
                        "MEMBER_TABLE_ID, REGISTRATION_STATUS_CODE, GROUP_PRIORITY_NUMBER) VALUES "
                        "(1, 7, 'A', 1)"));
    // Adams is paid exactly up to the date used by the paid-through test, and Baker one quarter
    // less. The first row checks that the comparison includes the boundary, the second that
    // earlier dates drop out.
    exec(QStringLiteral("INSERT INTO MEMBER_CHARGE_STATUS (MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_BALANCE, PAID_THRU_DATE) VALUES (1, 'A', 0, DATE '2026-03-31')"));
    exec(QStringLiteral("INSERT INTO MEMBER_CHARGE_STATUS (MEMBER_TABLE_ID, CHARGE_CODE, "
                        "CHARGE_BALANCE, PAID_THRU_DATE) VALUES (2, 'A', 0, DATE '2025-12-31')"));
}

// Teardown runs against the order of setup. The main form is unregistered before it is deleted,
// the window connection closes before the database goes away, and the shared pointers to this
// object's members are cleared while those members still exist.
void MembersQueryTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    if (m_connection)
        m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    // Both connections are gone before the test database itself is released in the next step.
    m_attachment.detach();
    m_db.reset();
}

// Pins the exact text and order of the generated conditions, one list entry per line. Spacing and
// letter case count, so even a harmless change of wording in the builder has to be repeated here.
void MembersQueryTest::filterLines_data()
{
    QTest::addColumn<FilterEdit>("edit");
    QTest::addColumn<QStringList>("lines");
    // Untouched filters already restrict status and type. The values appear as numbered
    // parameters, one per selected code: one status gives :STATUS_1, two types give :TYPE_1 and
    // :TYPE_2.
    QTest::newRow("defaults") << FilterEdit([](TMemberQueryFilters &) {})
                              << QStringList{"AND (M.MEMBER_STATUS_CODE IN (:STATUS_1))",
                                             "AND (M.MEMBER_TYPE_CODE IN (:TYPE_1, :TYPE_2))"};
    // A ticked box without a value must be left out altogether, since an empty list would produce
    // "IN ()", which is not valid SQL.
    QTest::newRow("ticked with empty selections add nothing")
        << FilterEdit([](TMemberQueryFilters &f) {
               f.Statuses.clear();
               f.Types.clear();
               f.DivisionOn = f.StateOn = f.ClassificationOn = f.RatingOn = f.LicenseTypeOn =
                   f.EndorsementOn = true;
               f.PaidThruOn = true;                                   // no date
               f.RecentDispatchOn = f.EmployerOn = f.VesselOn = true; // no texts
           })
        << QStringList{};
    // Both licence types share one AND line joined by OR, so either licence is enough. The engine
    // part comes first although the list names DCK first. The expiry conditions appear without
    // being asked for, because LicenseUnexpiredOnly is on by default.
    QTest::newRow("deck and engine unexpired: one line")
        << FilterEdit([](TMemberQueryFilters &f) {
               f.StatusOn = f.TypeOn = false;
               f.LicenseTypeOn = true;
               f.LicenseTypes = QStringList{"DCK", "ENG"};
           })
        << QStringList{
               "AND (((License_ENG.LICENSE_TYPE = 'ENG' AND COALESCE(LICENSE_ENG.RATING_CODE,'') "
               "<> '') AND (LICENSE_ENG.EXPIRATION_DATE >= 'TODAY')) OR "
               "(License_DCK.LICENSE_TYPE = 'DCK' AND COALESCE(LICENSE_DCK.RATING_CODE,'') <> '') "
               "AND (LICENSE_DCK.EXPIRATION_DATE >= 'TODAY'))"};
    // These conditions carry their constants in the text, and only the paid-through date is a
    // parameter. The chosen operator decides the comparison sign: ptLessOrEqual becomes "<=".
    QTest::newRow("fixed clauses, paid-through operator")
        << FilterEdit([](TMemberQueryFilters &f) {
               f.StatusOn = f.TypeOn = false;
               f.ExcludePensioners = f.ActiveShippingList = f.ActivePro = f.ExcludeBadAddresses =
                   f.PermanentPosition = true;
               f.PaidThruOn = true;
               f.PaidThruOperator = members::ptLessOrEqual;
               f.PaidThruDate = QDate(2026, 3, 31);
           })
        << QStringList{"AND (M.PENSIONER =  'F')",
                       "AND (J.BOOK_PRIORITY_NUMBER > 0)",
                       "AND (P.GROUP_PRIORITY_NUMBER > 0)",
                       "AND (M.BAD_ADDRESS <> 'T')",
                       "AND (MCS.PAID_THRU_DATE <= :PAID_THRU_DATE)",
                       "AND (upper(EH.ASSIGNMENT_TYPE_CODE) = 'PERMANENT')"};
}

// Looks only at the built statement and never runs it. queryRows checks what such statements
// return.
void MembersQueryTest::filterLines()
{
    QFETCH(FilterEdit, edit);
    QFETCH(QStringList, lines);
    TMemberQueryFilters filters;
    edit(filters);
    const members::TMemberQueryStatement statement = members::BuildMemberQuery(filters, Today);
    QCOMPARE(statement.FilterLines, lines);
    QVERIFY(statement.Sql.startsWith(members::SMemberQuerySQL));
    // The condition that is always true lets each filter line begin with AND, and keeps the
    // statement valid when no filter applies at all.
    QVERIFY(statement.Sql.contains(QStringLiteral("     WHERE (1=1)")));
}

void MembersQueryTest::queryRows_data()
{
    QTest::addColumn<FilterEdit>("edit");
    QTest::addColumn<QStringList>("names");
    // Switches off the two filters that are on by default, so a row tests its own filter alone.
    // The lambdas below capture it by value because they are run after this function has returned.
    auto none = [](TMemberQueryFilters &f) { f.StatusOn = f.TypeOn = false; };
    // Clark drops out as inactive, and Dunn because PERMIT is not among the default types.
    QTest::newRow("defaults: active applicants and members")
        << FilterEdit([](TMemberQueryFilters &) {})
        << QStringList{"Adams", "Baker", "Evans", "Ford", "O'Brien"};
    QTest::newRow("no filters") << FilterEdit(none)
                                << QStringList{"Adams", "Baker", "Clark",  "Dunn",
                                               "Evans", "Ford",  "O'Brien"};
    // Adams passes with a deck licence and Evans with an engine one. Baker's has expired and
    // Ford's has no rating.
    QTest::newRow("deck or engine, unexpired and rated")
        << FilterEdit([none](TMemberQueryFilters &f) {
               none(f);
               f.LicenseTypeOn = true;
               f.LicenseTypes = QStringList{"DCK", "ENG"};
           })
        << QStringList{"Adams", "Evans"};
    // Without the expiry check Baker's lapsed engine licence counts again. The deck licences stay
    // out, because only ENG is selected.
    QTest::newRow("engine, expired too") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.LicenseTypeOn = true;
        f.LicenseTypes = QStringList{"ENG"};
        f.LicenseUnexpiredOnly = false;
    }) << QStringList{"Baker", "Evans"};
    // MATE is on a deck licence and OILER on an engine one, so the filter has to look at both.
    // Baker is found despite the expired licence: the expiry condition belongs to the licence type
    // filter, which is off here.
    QTest::newRow("rating on either licence") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.RatingOn = true;
        f.Ratings = QStringList{"MATE", "OILER"};
    }) << QStringList{"Adams", "Baker"};
    // Adams has TANK but not FIRE and is left out, so the selected codes are combined with AND and
    // not with OR.
    QTest::newRow("every ticked endorsement required")
        << FilterEdit([none](TMemberQueryFilters &f) {
               none(f);
               f.EndorsementOn = true;
               f.Endorsements = QStringList{"TANK", "FIRE"};
           })
        << QStringList{"Ford"};
    // Keeps the default status and type filters and adds to them. Evans lives in a chosen state
    // but is a pensioner with a bad address, Clark is inactive, Dunn has the wrong type, and Baker
    // is in OR.
    QTest::newRow("state, no pensioners, no bad addresses")
        << FilterEdit([](TMemberQueryFilters &f) {
               f.StateOn = true;
               f.States = QStringList{"WA", "CA"};
               f.ExcludePensioners = f.ExcludeBadAddresses = true;
           })
        << QStringList{"Adams", "Ford", "O'Brien"};
    QTest::newRow("registrations") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.ActiveShippingList = true;
    }) << QStringList{"Baker"};
    QTest::newRow("PRO registrations") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.ActivePro = true;
    }) << QStringList{"Ford"};
    // No operator is set, so the default applies, and it includes the date itself: Adams is paid
    // through exactly 2026-03-31. Members without a charge row do not appear either.
    QTest::newRow("paid through on or after") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.PaidThruOn = true;
        f.PaidThruDate = QDate(2026, 3, 31);
    }) << QStringList{"Adams"};
    // Lower-case "acme" finds "ACME Shipping", so the match ignores case and accepts part of the
    // name. Ford is missing because his latest dispatch, on 2026-03-01, was with Other Co.
    QTest::newRow("last dispatch by employer") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.RecentDispatchOn = f.EmployerOn = true;
        f.Employer = QStringLiteral("acme");
    }) << QStringList{"O'Brien"};
    // Ford's dispatch of 2025-01-10 meets employer, vessel and date together. O'Brien also sailed
    // for ACME after that date, but on the Sea Star.
    QTest::newRow("any dispatch since, employer and vessel")
        << FilterEdit([none](TMemberQueryFilters &f) {
               none(f);
               f.RecentDispatchOn = f.EmployerOn = f.VesselOn = true;
               f.DispatchKind = members::dkAnyDispatchSince;
               f.DispatchSince = QDate(2025, 1, 1);
               f.Employer = QStringLiteral("ACME");
               f.Vessel = QStringLiteral("Blue");
           })
        << QStringList{"Ford"};
    // With the start moved to 2026-04-01 Ford's ACME dispatch is too old, and his later one has
    // the wrong employer. O'Brien's of 2026-04-15 remains.
    QTest::newRow("any dispatch since, too recent") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.RecentDispatchOn = f.EmployerOn = true;
        f.DispatchKind = members::dkAnyDispatchSince;
        f.DispatchSince = QDate(2026, 4, 1);
        f.Employer = QStringLiteral("ACME");
    }) << QStringList{"O'Brien"};
    // The stored value is "Permanent" in mixed case. It matches because the condition converts the
    // column to upper case first.
    QTest::newRow("permanent position") << FilterEdit([none](TMemberQueryFilters &f) {
        none(f);
        f.PermanentPosition = true;
    }) << QStringList{"O'Brien"};
}

void MembersQueryTest::queryRows()
{
    QFETCH(FilterEdit, edit);
    QFETCH(QStringList, names);
    TMemberQueryFilters filters;
    edit(filters);
    QCOMPARE(lastNames(filters), names);
}

// Runs each text through both dispatch kinds, since each kind has its own condition and the text
// has to be treated as data in both.
void MembersQueryTest::employerTextIsNeverSql_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    for (int kind : {int(members::dkLastDispatch), int(members::dkAnyDispatchSince)}) {
        const QByteArray tag = kind == members::dkLastDispatch ? "last: " : "since: ";
        // If this were pasted into the statement, the condition would hold for each member and
        // names would come back. As a value it matches no employer.
        QTest::newRow(tag + "or true") << kind << QStringLiteral("x' OR '1'='1");
        QTest::newRow(tag + "comment") << kind << QStringLiteral("') OR (1=1) --");
        QTest::newRow(tag + "drop") << kind << QStringLiteral("'; DROP TABLE SENTINEL; --");
        // An ordinary name with an apostrophe. Pasted in unescaped, it would end the literal early
        // and make the statement fail.
        QTest::newRow(tag + "apostrophe") << kind << QStringLiteral("O'Brien");
    }
}

// The texts must behave as plain search values: the query runs without an error, finds nobody and
// changes nothing.
void MembersQueryTest::employerTextIsNeverSql()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    TMemberQueryFilters filters;
    filters.StatusOn = filters.TypeOn = false;
    filters.RecentDispatchOn = filters.EmployerOn = filters.VesselOn = true;
    // The data column holds the kind as an int, so it is converted back to the enum here.
    filters.DispatchKind = members::TDispatchKind(kind);
    // Lies before all seeded dispatches. An empty result then comes from the text that does not
    // match, not from the date.
    filters.DispatchSince = QDate(2000, 1, 1);
    filters.Employer = text;
    filters.Vessel = text;
    QCOMPARE(lastNames(filters), QStringList());
    // Besides comparing the count, this query would fail outright if the table no longer existed.
    fb::Transaction t(m_attachment);
    QCOMPARE(m_attachment.queryValue(t, QStringLiteral("select count(*) from SENTINEL")).toInt(),
             1);
    t.commit();
}

// The result is the last day of the quarter before the one containing the date. On 1 July that is
// the day before, 30 June, and in February it falls in the previous year.
void MembersQueryTest::previousQuarterEnd_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("end");
    QTest::newRow("mid quarter") << QDate(2026, 5, 15) << QDate(2026, 3, 31);
    QTest::newRow("first day of quarter") << QDate(2026, 7, 1) << QDate(2026, 6, 30);
    QTest::newRow("first quarter") << QDate(2026, 2, 10) << QDate(2025, 12, 31);
}

void MembersQueryTest::previousQuarterEnd()
{
    QFETCH(QDate, today);
    QFETCH(QDate, end);
    QCOMPARE(members::PreviousQuarterEnd(today), end);
}

// The expected lists hold row IDs in display order. Three rules are covered: nulls sort first,
// values compare by their own type, and rows that are equal keep the order they had.
void MembersQueryTest::modelSortOrder_data()
{
    QTest::addColumn<QList<QStringList>>("sorts");
    QTest::addColumn<QList<int>>("ids");
    using Sorts = QList<QStringList>;
    // Row 4 has no last name and leads. Rows 1 and 6 are both Baker, Ann and stay in fetched
    // order, ahead of Baker, Tom in row 3. Rows 2 and 8 tie in the same way.
    QTest::newRow("last, first: nulls first, equal names keep the fetched order")
        << Sorts{{"LAST_NAME_MIXED", "FIRST_NAME_MIXED"}} << QList<int>{4, 7, 1, 6, 3, 2, 8, 5};
    // Compared as text, "10" and "100" would come before "9.50". As numbers the order is null, -1,
    // 9.50, 9.50, 9.75, 10, 100, 200.
    QTest::newRow("amounts as numbers")
        << Sorts{{"DUES_AMOUNT"}} << QList<int>{4, 5, 1, 3, 8, 2, 6, 7};
    // Rows 4 and 7 have no birthdate, so the name decides between them, and the missing name goes
    // first. Rows 3 and 8 share 1970-01-01, and Baker precedes Young.
    QTest::newRow("dates, then names")
        << Sorts{{"BIRTHDATE", "LAST_NAME_MIXED"}} << QList<int>{4, 7, 6, 3, 8, 2, 1, 5};
    // A column that the result does not have is skipped without an error, and the sort goes on
    // with the next field. The order here is purely by first name.
    QTest::newRow("unknown fields count for nothing")
        << Sorts{{"NO_SUCH_COLUMN", "FIRST_NAME_MIXED"}} << QList<int>{7, 4, 1, 2, 6, 8, 3, 5};
    // Sorting by amount gives 4, 5, 1, 3, 8, 2, 6, 7. Sorting that by last name must keep it
    // within each name: the Youngs come out as 5, 8, 2 and not in fetched order 2, 5, 8.
    QTest::newRow("a second sort keeps the first one's order among its equals")
        << Sorts{{"DUES_AMOUNT"}, {"LAST_NAME_MIXED"}} << QList<int>{4, 7, 1, 3, 6, 5, 8, 2};
}

// Fills the model by hand, without a database, so that nulls, ties and mixed number types can be
// placed exactly.
void MembersQueryTest::modelSortOrder()
{
    QFETCH(QList<QStringList>, sorts);
    QFETCH(QList<int>, ids);
    members::TMemberQueryResult result;
    result.Columns =
        QStringList{"ID", "LAST_NAME_MIXED", "FIRST_NAME_MIXED", "DUES_AMOUNT", "BIRTHDATE"};
    const fb::Value null;
    // The cells must follow the order of Columns above, because a value belongs to a column only
    // by its position.
    const auto row = [&](int id, const fb::Value &last, const fb::Value &first,
                         const fb::Value &amount, const fb::Value &born) {
        result.Rows.push_back({id, last, first, amount, born});
    };
    row(1, "Baker", "Ann", ::Decimal::fromString(QStringLiteral("9.50")), QDate(1980, 1, 2));
    // The amount column deliberately mixes whole numbers, decimals and a floating-point value,
    // which must still compare with one another.
    row(2, "Young", "Ann", 10, QDate(1975, 6, 1));
    row(3, "Baker", "Tom", ::Decimal::fromString(QStringLiteral("9.50")), QDate(1970, 1, 1));
    row(4, null, "Al", null, null);
    row(5, "Young", "Zed", ::Decimal::fromString(QStringLiteral("-1")), QDate(1990, 3, 3));
    row(6, "Baker", "Ann", 100, QDate(1960, 5, 5));
    row(7, "Adams", null, 200, null);
    row(8, "Young", "Ann", 9.75, QDate(1970, 1, 1));
    TMemberQueryModel model;
    model.SetResult(std::move(result));
    // The sorts are applied one after the other to the same model, so each starts from the order
    // the previous one left.
    for (const QStringList &fields : sorts)
        model.SortBy(fields);
    QList<int> shown;
    // Reads through the model's rows, so the IDs come out in the sorted order that a grid would
    // show.
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.Text(r, QStringLiteral("ID")).toInt();
    QCOMPARE(shown, ids);
}

// An address is accepted when, after trimming, it has an at sign and no blank inside. In the other
// cases the answer is an empty string and not an error.
void MembersQueryTest::extraBccAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::newRow("kept, trimmed") << " boss@union.example "
                                   << "boss@union.example";
    QTest::newRow("blank inside") << "boss @union.example"
                                  << "";
    QTest::newRow("no at sign") << "boss.union.example"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void MembersQueryTest::extraBccAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(members::ExtraBccAddress(text), address);
}

// Follows one bulk send from the member rows to the stored records. It checks the address
// clean-up, the split into chunks, and that the database holds the same lists that were handed to
// the mailer.
void MembersQueryTest::bulkSendStoresAndChunks()
{
    std::vector<members::TBulkEmailRecipient> rows;
    // Gives 119 addresses padded with blanks. With the quoted address and the extra copy that
    // makes 121, while the row containing only blanks is skipped.
    for (int i = 0; i < 119; ++i)
        rows.push_back({i, QStringLiteral(" member%1@example.org ").arg(i), QString()});
    rows.push_back({200, QStringLiteral("o'brien@example.org"), QString()});
    rows.push_back({201, QStringLiteral("   "), QString()});
    // Trims each address and puts the extra copy after the members' own addresses.
    const QStringList addresses =
        members::CollectRecipientAddresses(rows, QStringLiteral("copy@union.example"));
    QCOMPARE(addresses.size(), 121);
    QCOMPARE(addresses.first(), QStringLiteral("member0@example.org"));
    QCOMPARE(addresses.last(), QStringLiteral("copy@union.example"));

    members::TMemberMail mail;
    mail.Subject = QStringLiteral("Meeting");
    mail.Body = QStringLiteral("Tuesday");
    QList<members::TMemberMail> handed;
    const QString sql = QStringLiteral("select * from MEMBER where LAST_NAME = 'O''Brien'");
    // With a limit of 50, the 121 addresses are split into 50, 50 and 21. The callback stands in
    // for the mailer and just records each message.
    const members::TBulkEmailOutcome outcome =
        members::SendBulkEmail(m_attachment, mail, sql, addresses, 50,
                               [&handed](const members::TMemberMail &m) { handed << m; });

    // Sent counts messages, one per chunk, and not addresses. The closing text uses the same
    // number.
    QCOMPARE(outcome.Sent, 3);
    QVERIFY(outcome.Errors.isEmpty());
    QCOMPARE(handed.size(), 3);
    QCOMPARE(handed.at(0).BCC.split(QLatin1Char(',')).size(), 50);
    QCOMPARE(handed.at(2).BCC.split(QLatin1Char(',')).size(), 21);
    QCOMPARE(handed.at(1).Subject, QStringLiteral("Meeting"));
    // The third chunk holds members 100 to 118, the quoted address and the copy: 19 + 1 + 1 = 21.
    QVERIFY(handed.at(2).BCC.contains(QStringLiteral("o'brien@example.org")));
    QCOMPARE(members::SendingCompleteText(outcome.Sent),
             QStringLiteral("Sending complete: 3 separate emails were sent."));

    // The query text and the chunks are in the same table under one BLAST_EMAIL_ID. They are told
    // apart by which column is filled: RECIPIENT_LIST for the query, TEMP_RECIP_LIST for a chunk.
    // The quotes in the query must come back unchanged.
    fb::Transaction t(m_attachment);
    QCOMPARE(m_attachment
                 .queryValue(t,
                             QStringLiteral("select RECIPIENT_LIST from BLAST_EMAIL_RECIPIENTS "
                                            "where BLAST_EMAIL_ID = ? and RECIPIENT_LIST is not "
                                            "null"),
                             {outcome.BlastEmailId})
                 .toString(),
             sql);
    // Ordering by the row key returns the chunks in the order they were stored, so the index used
    // below matches the index of the sent message.
    const std::vector<fb::Value> chunks = m_attachment.queryColumn(
        t,
        QStringLiteral("select TEMP_RECIP_LIST from BLAST_EMAIL_RECIPIENTS where BLAST_EMAIL_ID = "
                       "? and TEMP_RECIP_LIST is not null order by BLAST_EMAIL_RECIPIENTS_ID"),
        {outcome.BlastEmailId});
    QCOMPARE(int(chunks.size()), 3);
    QCOMPARE(chunks[2].toString(), handed.at(2).BCC);
    t.commit();
}

// A chunk that fails must not stop the ones after it. Seven addresses in threes give m0 to m2, m3
// to m5 and m6, and the mailer rejects the second.
void MembersQueryTest::bulkSendReportsFailedChunk()
{
    QStringList addresses;
    for (int i = 0; i < 7; ++i)
        addresses << QStringLiteral("m%1@example.org").arg(i);
    int calls = 0;
    const members::TBulkEmailOutcome outcome =
        members::SendBulkEmail(m_attachment, members::TMemberMail(), QStringLiteral("select 1"),
                               addresses, 3, [&calls](const members::TMemberMail &) {
                                   if (++calls == 2)
                                       throw Exception(QStringLiteral("550 too many recipients"));
                               });
    // Three attempts but two successes: the third chunk was still tried after the exception, and
    // the error was collected instead of being passed on.
    QCOMPARE(calls, 3);
    QCOMPARE(outcome.Sent, 2);
    QCOMPARE(outcome.Errors,
             QStringList{QStringLiteral("Error mailing message: 550 too many recipients")});
    fb::Transaction t(m_attachment);
    const std::vector<fb::Value> failed = m_attachment.queryColumn(
        t,
        QStringLiteral("select TEMP_RECIP_LIST from BLAST_EMAIL_RECIPIENTS where BLAST_EMAIL_ID = "
                       "? and FAILED = 'T'"),
        {outcome.BlastEmailId});
    // Only the rejected chunk is marked, with its full address list, so it can be seen afterwards
    // who did not get the message.
    QCOMPARE(int(failed.size()), 1);
    QCOMPARE(failed[0].toString(), QStringLiteral("m3@example.org,m4@example.org,m5@example.org"));
    t.commit();
}

// The extra copy is not sent on its own. When no member has a usable address, the list stays empty
// even though a copy address was given.
void MembersQueryTest::bulkSendWithoutAddressesSendsNothing()
{
    const std::vector<members::TBulkEmailRecipient> rows{{1, QString(), QString()},
                                                         {2, QStringLiteral("  "), QString()}};
    const QStringList addresses =
        members::CollectRecipientAddresses(rows, QStringLiteral("copy@union.example"));
    QVERIFY(addresses.isEmpty());
    int calls = 0;
    const members::TBulkEmailOutcome outcome =
        members::SendBulkEmail(m_attachment, members::TMemberMail(), QStringLiteral("select 1"),
                               addresses, 50, [&calls](const members::TMemberMail &) { ++calls; });
    QCOMPARE(calls, 0);
    QCOMPARE(members::SendingCompleteText(outcome.Sent),
             QStringLiteral("Sending complete: 0 separate emails were sent."));
}

// Starts with an address that is already flagged from an earlier run. After the call it must no
// longer be flagged, so the report shows the current selection only.
void MembersQueryTest::unverifiedAddressesFlagged()
{
    exec(QStringLiteral("INSERT INTO EMAIL_VALIDATION VALUES (9, 'old@example.org', 'T')"));
    // The three rows are a verified address, a bad one with a quote in it, and a bad status
    // without any address. The last has nothing to report and is not counted, which gives 1.
    const std::vector<members::TBulkEmailRecipient> rows{
        {1, QStringLiteral("good@example.org"), QStringLiteral("AOK")},
        {2, QStringLiteral("o'bad@example"), QStringLiteral("BAD")},
        {3, QString(), QStringLiteral("BAD")}};
    QCOMPARE(members::FlagUnverifiedAddresses(m_attachment, rows), 1);
    fb::Transaction t(m_attachment);
    const std::vector<fb::Value> flagged = m_attachment.queryColumn(
        t, QStringLiteral("select EMAIL_ADDRESS from EMAIL_VALIDATION where REPORT_FLAG = 'T'"));
    QCOMPARE(int(flagged.size()), 1);
    QCOMPARE(flagged[0].toString(), QStringLiteral("o'bad@example"));
    t.commit();
}

// Units change at 1024 and 1024 x 1024. 1023 is still shown in bytes, 2048 / 1024 gives "2 KB",
// and 3 x 1024 x 1024 = 3145728 gives "3.0 MB" with one decimal. A size of -1 means that no file
// is created.
void MembersQueryTest::fileSizeText_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("500") << 500 << "500 bytes";
    QTest::newRow("1023") << 1023 << "1023 bytes";
    QTest::newRow("2048") << 2048 << "2 KB";
    QTest::newRow("3 MiB") << 3145728 << "3.0 MB";
    QTest::newRow("missing") << -1 << "";
}

void MembersQueryTest::fileSizeText()
{
    QFETCH(int, size);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    // The file object goes out of scope at the end of this block and closes the file before its
    // size is read. resize sets the length without any content being written.
    if (size >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.resize(size);
    }
    QCOMPARE(members::FileSizeText(path), text);
}

// Checks the exact layout: CRLF line ends, three blanks before each entry, "document" or
// "documents" by the number of files, and a blank line between files and links. A section without
// entries is left out together with its heading.
void MembersQueryTest::documentBody()
{
    const QStringList links{QStringLiteral("https://union.example/a"),
                            QStringLiteral("https://union.example/b")};
    QCOMPARE(members::DocEmailBody({}, links),
             QStringLiteral("Web documents:\r\n\r\n   https://union.example/a\r\n   "
                            "https://union.example/b"));
    QCOMPARE(members::AttachmentListLines({}), QStringList{QStringLiteral("(none)")});
    // Only the file name reaches the text, not the folder it was taken from.
    QCOMPARE(members::DocEmailBody({QStringLiteral("/tmp/x/Passport_1.pdf")}, {}),
             QStringLiteral("Please find the attached document:\r\n\r\n   Passport_1.pdf"));
    QCOMPARE(members::DocEmailBody({QStringLiteral("/a/one.pdf"), QStringLiteral("/a/two.pdf")},
                                   {links.first()}),
             QStringLiteral("Please find the attached documents:\r\n\r\n   one.pdf\r\n   "
                            "two.pdf\r\n\r\nWeb documents:\r\n\r\n   https://union.example/a"));
    // A file that does not exist is listed by its name alone, without a size and without an error.
    QCOMPARE(members::AttachmentListLines({QStringLiteral("/nowhere/gone.pdf")}),
             QStringList{QStringLiteral("gone.pdf")});
}

// Covers both outcomes of ApplyEmailSettings: true when the settings were taken over, false when
// the mail program has to be used. The decryption is replaced by a stub that fails for one
// particular text.
void MembersQueryTest::settingsApplyOrFallBack()
{
    auto decrypt = [](const QString &text) -> QString {
        if (text == QStringLiteral("garbled"))
            throw Exception(QStringLiteral("bad padding"));
        return QStringLiteral("secret");
    };
    QStringList warnings;
    auto warn = [&warnings](const QString &text) { warnings << text; };

    members::TMemberMail mail;
    mail.MailMethod = members::MailProgramMethod;
    // An empty list gives false without a warning. The comparison further down proves this, as it
    // finds exactly one warning after two calls.
    QVERIFY(!members::ApplyEmailSettings(mail, {}, decrypt, warn));
    QVERIFY(!members::ApplyEmailSettings(
        mail, {QStringLiteral("EncryptedPassword=garbled"), QStringLiteral("MailMethod=2")},
        decrypt, warn));
    // The list asked for method 2, but because the password could not be read the message keeps
    // the method it had before.
    QCOMPARE(mail.MailMethod, members::MailProgramMethod);
    QCOMPARE(warnings, QStringList{QStringLiteral("The email password could not be decrypted, so "
                                                  "your mail program will be used "
                                                  "instead.\r\n\r\nbad padding")});
    // Surrounding blanks are removed from the values, "From=" is accepted as an empty value, and
    // "yes" switches encryption on.
    QVERIFY(members::ApplyEmailSettings(
        mail,
        {QStringLiteral("EncryptedPassword= abc "), QStringLiteral("MailMethod=2"),
         QStringLiteral("MailHost= smtp.union.example "), QStringLiteral("Port=587"),
         QStringLiteral("From="), QStringLiteral("UseEncryption=yes")},
        decrypt, warn));
    QCOMPARE(mail.MailMethod, 2);
    QCOMPARE(mail.Host, QStringLiteral("smtp.union.example"));
    QCOMPARE(mail.Port, 587);
    QCOMPARE(mail.Password, QStringLiteral("secret"));
    QVERIFY(mail.From.isEmpty());
    QVERIFY(mail.UseEncryption);
    QVERIFY(!members::ReviewBeforeSending(4));
    QVERIFY(members::ReviewBeforeSending(2));
}

// Each value is a separate list element, so blanks in the path and special characters in the body
// stay part of that one argument.
void MembersQueryTest::mailProgramArguments()
{
    members::TMemberMail mail;
    // The list is split at the comma and trimmed. The second entry starts with a dash, which
    // xdg-email would read as an option, so it is left out. The remaining address goes last, after
    // the options.
    mail.To = QStringLiteral(" a@example.org, -x@evil ");
    mail.CC = QStringLiteral("c@example.org");
    mail.Subject = QStringLiteral("Documents for Ann");
    mail.Body = QStringLiteral("Hi; $(rm -rf /)");
    mail.Attachments = QStringList{QStringLiteral("/tmp/a b.pdf")};
    QCOMPARE(
        members::XdgEmailArguments(mail),
        (QStringList{"--utf8", "--cc", "c@example.org", "--subject", "Documents for Ann", "--body",
                     "Hi; $(rm -rf /)", "--attach", "/tmp/a b.pdf", "a@example.org"}));
}

// Walks EmailDocumentFiles through its routes by replacing three hooks: the launcher of the mail
// program, the review window and the mail service. The steps share the counters, so their order
// and number matter.
void MembersQueryTest::documentEmailRoutes()
{
    using namespace members::docemail_messages;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Passport_7.pdf"));
    // Creates an empty file, so that the attachment exists on disk. The temporary object closes it
    // at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QStringList programArgs;
    int reviews = 0;
    QList<members::TMemberMail> sent;
    MailProgramRunner = [&programArgs](const QString &program, const QStringList &args) {
        programArgs = QStringList{program} + args;
        return true;
    };
    DocEmailReview = [&reviews](members::TMemberMail &) {
        ++reviews;
        // The counter decides the answer, so this hook approves only the second review. It is
        // replaced before a third one is needed.
        return reviews == 2; // the first review is cancelled
    };
    auto services = members::GetMemberQueryServices();
    services.SendMail = [&sent](const members::TMemberMail &mail) {
        sent << mail;
        // The message is recorded before the exception is thrown, so the failed second attempt
        // still counts in sent.
        if (sent.size() == 2)
            throw Exception(QStringLiteral("connection refused"));
    };
    // Changes a copy of the current services and stores it again, so that the services not
    // mentioned here keep their behaviour.
    members::SetMemberQueryServices(services);

    // Nothing to send: nothing happens.
    EmailDocumentFiles({}, {}, QStringLiteral("ann@example.org"), {}, QStringLiteral("x"));
    QVERIFY(programArgs.isEmpty());
    // No settings: the mail program, without a review.
    EmailDocumentFiles({file}, {}, QStringLiteral(" ann@example.org "), {},
                       QStringLiteral("Documents for Ann"));
    QCOMPARE(programArgs.first(), QStringLiteral("xdg-email"));
    QVERIFY(programArgs.contains(file));
    QCOMPARE(programArgs.last(), QStringLiteral("ann@example.org"));
    QCOMPARE(reviews, 0);
    // An undecryptable password: the warning, then still the mail program.
    programArgs.clear();
    // Has to be queued before the call, because the message is shown while EmailDocumentFiles is
    // still running.
    m_prompts.expectMessage(mrOk, SPasswordNotDecrypted);
    EmailDocumentFiles(
        {file}, {}, QStringLiteral("ann@example.org"),
        {QStringLiteral("EncryptedPassword=not-cipher-text"), QStringLiteral("MailMethod=2")},
        QStringLiteral("Documents for Ann"));
    QVERIFY(!programArgs.isEmpty());
    QCOMPARE(reviews, 0);
    // The mail server: reviewed first; Cancel sends nothing, a failure is reported.
    const QStringList smtp{QStringLiteral("MailMethod=2"), QStringLiteral("MailHost=smtp.x")};
    EmailDocumentFiles({file}, {}, QStringLiteral("ann@example.org"), smtp, QStringLiteral("s"));
    // The review took place and was cancelled, so the mail service was not called.
    QCOMPARE(reviews, 1);
    QVERIFY(sent.isEmpty());
    EmailDocumentFiles({file}, {}, QStringLiteral("ann@example.org"), smtp, QStringLiteral("s"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().Host, QStringLiteral("smtp.x"));
    QCOMPARE(sent.first().Attachments, QStringList{file});
    // Approves each review from here on, as the counting hook would reject the third.
    DocEmailReview = [](members::TMemberMail &) { return true; };
    m_prompts.expectMessage(mrOk, SUnableToEmail + QStringLiteral("connection refused"));
    EmailDocumentFiles({}, {QStringLiteral("https://union.example/x")},
                       QStringLiteral("ann@example.org"), smtp, QStringLiteral("s"));
    QCOMPARE(sent.size(), 2);
    // A mail made of links alone carries no attachment. Its sending fails, and the error text is
    // added to the message expected above.
    QVERIFY(sent.last().Attachments.isEmpty());
    QCOMPARE(m_prompts.pendingCount(), 0);
    // Removes the mail hook, which refers to a variable of this function.
    members::SetMemberQueryServices({});
}

// Besides its own checks, this test opens the connection and registers the forms for the later
// window tests, so it has to run before them.
void MembersQueryTest::queryWindowFirstStartRefreshAndSort()
{
    using namespace generalmemberquery_messages;
    // The program folder and the connection are members and not locals because the windows of the
    // later tests go on using them.
    m_folder = std::make_unique<facadetest::ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_login, *m_connection);
    m_main = membertest::makeMainFrame(1200, 900);
    InstallMemberQueryForms();

    auto *form = TForm::Create<TGeneralMemberQueryForm>(nullptr);
    form->Show();
    QCOMPARE(form->Caption(), QStringLiteral("General Member Query"));
    QVERIFY(form->StatusCB->Checked());
    QVERIFY(form->TypeCB->Checked());
    QCOMPARE(form->StatusLookup->Text(), QStringLiteral("A"));
    QCOMPARE(form->TypeLookup->Text(), QStringLiteral("APPLICANT,MEMBER"));
    // Uses the real date and not the fixed one, since the window takes its default from the clock.
    QCOMPARE(form->PTDSpin->Date().toDate(), members::PreviousQuarterEnd(QDate::currentDate()));
    QCOMPARE(form->IndexFieldNames(), SDefaultSort);
    QCOMPARE(form->SortLabel->Caption(), SSortStart);
    QCOMPARE(form->CountLabel->Caption(), SCountStart);
    QVERIFY(!form->Initializing);

    // A typed value ticks its filter once the window is set up.
    QVERIFY(!form->StateCB->Checked());
    form->StateLookup->SetText(QStringLiteral("WA"));
    QVERIFY(form->StateCB->Checked());
    // The box is cleared but the text "WA" stays in the field. The second window below checks that
    // the two are remembered separately.
    form->StateCB->SetChecked(false);

    form->RefreshClick();
    // The same five members as in the row test for the defaults. Here their order counts too, as
    // the window sorts by last and first name.
    QCOMPARE(form->CountLabel->Caption(), QStringLiteral("Count: 5 records returned."));
    QCOMPARE(form->Model->Text(0, QStringLiteral("LAST_NAME_MIXED")), QStringLiteral("Adams"));
    QCOMPARE(form->Model->Text(4, QStringLiteral("LAST_NAME_MIXED")), QStringLiteral("O'Brien"));
    QCOMPARE(form->GeneralMemberGrid->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Last Name"));
    // Saves a picture of the window only when the environment variable names a folder. Ordinary
    // runs skip this.
    if (const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR"); !folder.isEmpty())
        QVERIFY(form->grab().save(QDir(folder).filePath(QStringLiteral("memberquery.png"))));

    // The replaced dialog fills in a new sort but returns false, as Cancel would. The window must
    // ignore the list and keep its label.
    form->ChooseSort = [](const QStringList &, QStringList &sorted) {
        sorted = QStringList{QStringLiteral("Mbr Type"), QStringLiteral("Last Name")};
        return false;
    };
    form->SortClick();
    QCOMPARE(form->SortLabel->Caption(), SSortStart);
    QStringList offered, available;
    // The hook receives the unused columns in the first list and the current sort in the second,
    // and records both before it changes anything.
    form->ChooseSort = [&offered, &available](const QStringList &left, QStringList &sorted) {
        offered = sorted;
        available = left;
        sorted = QStringList{QStringLiteral("Mbr Type"), QStringLiteral("Last Name")};
        return true;
    };
    form->SortClick();
    // The dialog works with the visible column titles and not with field names, and a column that
    // is already used is not offered again.
    QCOMPARE(offered, (QStringList{"Last Name", "First Name"}));
    QVERIFY(!available.contains(QStringLiteral("Last Name")));
    QVERIFY(available.contains(QStringLiteral("Mbr Type")));
    QCOMPARE(form->SortLabel->Caption(), QStringLiteral("Sorted by: Mbr Type, Last Name"));
    // Baker is the only APPLICANT, and that sorts before MEMBER, so sorting by type moves this row
    // ahead of Adams.
    QCOMPARE(form->Model->Text(0, QStringLiteral("LAST_NAME_MIXED")), QStringLiteral("Baker"));
    form->Close();
    // Runs pending deferred deletions at once. No event loop runs between the two windows, so a
    // closed one could otherwise still exist when the next is created.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The filters and the sort are remembered.
    auto *again = TForm::Create<TGeneralMemberQueryForm>(nullptr);
    again->Show();
    // The remembered sort is held as field names joined by semicolons, although it was chosen by
    // column titles.
    QCOMPARE(again->IndexFieldNames(), QStringLiteral("MEMBER_TYPE_CODE;LAST_NAME_MIXED"));
    QCOMPARE(again->StateLookup->Text(), QStringLiteral("WA"));
    QVERIFY(!again->StateCB->Checked());
    delete again;
}

// Changes several filters away from their defaults and then asks for the defaults twice. The
// answer No must leave the changes alone, and Yes must undo them.
void MembersQueryTest::queryWindowDefaults()
{
    auto *form = TForm::Create<TGeneralMemberQueryForm>(nullptr);
    form->Show();
    form->StatusCB->SetChecked(false);
    form->PensionerCB->SetChecked(true);
    form->RecentDispatchCB->SetChecked(true);
    form->LicenseUnexpiredCB->SetChecked(false);
    form->StatusLookup->SetText(QStringLiteral("I"));
    m_prompts.expectMessage(mrNo, generalmemberquery_messages::SDefaultsQuestion);
    form->DefaultsClick();
    // The pensioner box is off by default, so finding it still ticked shows that nothing was
    // reset.
    QVERIFY(form->PensionerCB->Checked());
    m_prompts.expectMessage(mrYes, generalmemberquery_messages::SDefaultsQuestion);
    form->DefaultsClick();
    QVERIFY(form->StatusCB->Checked());
    QVERIFY(form->TypeCB->Checked());
    QVERIFY(!form->PensionerCB->Checked());
    QVERIFY(!form->RecentDispatchCB->Checked());
    QVERIFY(form->LicenseUnexpiredCB->Checked());
    QCOMPARE(form->StatusLookup->Text(), QStringLiteral("A"));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete form;
}

// Covers e-mail and text messages from the window, with the services replaced by recorders. It
// relies on the sort left by the first window test.
void MembersQueryTest::queryWindowEmailAndText()
{
    using namespace members::bulkemail_messages;
    // Gives just one of the five default members a mobile number, so the text request must contain
    // a single phone.
    exec(QStringLiteral(
        "UPDATE MEMBER SET HOME_MOBILE_PHONE = '555-0101' WHERE MEMBER_TABLE_ID = 1"));
    QList<members::TMemberMail> sent;
    QList<members::TBulkTextRequest> texts;
    bool serviceRunning = false;
    auto services = members::GetMemberQueryServices();
    services.SendMail = [&sent](const members::TMemberMail &mail) { sent << mail; };
    // Reads the variable at the time of the call, so the test can switch the service on later
    // without installing the hooks again.
    services.CommunicationsServiceRunning = [&serviceRunning] { return serviceRunning; };
    services.NotifyBulkText = [&texts](const members::TBulkTextRequest &r) { texts << r; };
    members::SetMemberQueryServices(services);

    auto *form = TForm::Create<TGeneralMemberQueryForm>(nullptr);
    form->Show();
    // Before the first refresh the window has no members, so both buttons show a message and no
    // dialog opens.
    m_prompts.expectMessage(mrOk, generalmemberquery_messages::SNoMembersForEmail);
    form->EmailClick();
    m_prompts.expectMessage(mrOk, SNoMembersSelected);
    form->TextClick();
    form->RefreshClick();

    auto typeText = [](TGetMeALongStringDlg *dialog) {
        dialog->Edit1->SetText(QStringLiteral("Meeting moved"));
        dialog->OKButton->Click();
    };
    // The step is queued again for each click, because one call handles one dialog.
    onQueryModal<TGetMeALongStringDlg>(typeText);
    // The text dialog comes first and the message follows, so the missing service is noticed only
    // after the text was entered.
    m_prompts.expectMessage(mrOk, SCommunicationsServiceMustBeEnabled);
    form->TextClick();
    QVERIFY(texts.isEmpty());
    serviceRunning = true;
    onQueryModal<TGetMeALongStringDlg>(typeText);
    form->TextClick();
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first().Text, QStringLiteral("Meeting moved"));
    QCOMPARE(texts.first().Phones, QStringList{QStringLiteral("555-0101")});
    QCOMPARE(texts.first().DatabaseAlias, QStringLiteral("Tallyhall32Q"));

    onQueryModal<TGeneralEmailDlg>([](TGeneralEmailDlg *dialog) {
        dialog->SubjectEdit->SetText(QStringLiteral("Meeting"));
        dialog->MessageMemo->SetText(QStringLiteral("Tuesday at 7"));
        dialog->ExtraBCCEdit->SetText(QStringLiteral("copy@union.example"));
        dialog->SendButton->Click();
    });
    // One message carries all three addresses. The number in the text counts messages, as in the
    // bulk send test.
    m_prompts.expectMessage(mrOk, QStringLiteral("Sending complete: 1 separate emails were sent."));
    form->EmailClick();
    QCOMPARE(sent.size(), 1);
    // The grid's order (the remembered sort puts applicants first); the extra copy last.
    QCOMPARE(sent.first().BCC,
             QStringLiteral("baker@example.org,adams@example.org,copy@union.example"));
    // The visible recipient is a no-reply address, and the members are in BCC only, so they do not
    // see each other's addresses.
    QCOMPARE(sent.first().To, generalemail_messages::SNoReplyAddress);
    QCOMPARE(sent.first().Subject, QStringLiteral("Meeting"));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete form;
    // The hooks refer to variables of this function and must be removed before it returns.
    members::SetMemberQueryServices({});
}

// Each row names a look-up control, the codes to tick in it and the members expected when that
// filter is used alone.
void MembersQueryTest::queryWindowLookups_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("status, one code") << "StatusLookup" << QStringList{"I"} << QStringList{"Clark"};
    QTest::newRow("status, several codes")
        << "StatusLookup" << QStringList{"A", "I"}
        << QStringList{"Adams", "Baker", "Clark", "Dunn", "Evans", "Ford", "O'Brien"};
    // The second code is stored as a real status but no member has it. The result must equal that
    // of "A" alone, which it would not if the code's text became part of the condition.
    QTest::newRow("status, a quote in a code adds no rows")
        << "StatusLookup" << QStringList{"A", "A') OR (1=1"}
        << QStringList{"Adams", "Baker", "Dunn", "Evans", "Ford", "O'Brien"};
    QTest::newRow("type, several codes")
        << "TypeLookup" << QStringList{"APPLICANT", "PERMIT"} << QStringList{"Baker", "Dunn"};
    QTest::newRow("state, several codes")
        << "StateLookup" << QStringList{"OR", "CA"} << QStringList{"Baker", "Evans"};
    QTest::newRow("endorsements, every one required")
        << "EndorsementLookup" << QStringList{"TANK", "FIRE"} << QStringList{"Ford"};
}

// Chooses codes the way a user does, through the look-up's dialog, and follows them into the
// field, the filter box, the statement and the grid.
void MembersQueryTest::queryWindowLookups()
{
    QFETCH(QString, lookup);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, names);
    // The code tables the look-ups list.
    for (const char *code : {"A", "I", "A'') OR (1=1"})
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE) "
                            "VALUES ('%1')")
                 .arg(QLatin1String(code)));
    for (const char *code : {"APPLICANT", "PERMIT"})
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE) VALUES "
                            "('%1')")
                 .arg(QLatin1String(code)));
    for (const char *code : {"WA", "OR", "CA"})
        exec(QStringLiteral("UPDATE OR INSERT INTO STATE (STATE_CODE) VALUES ('%1')")
                 .arg(QLatin1String(code)));
    for (const char *code : {"TANK", "FIRE"})
        exec(QStringLiteral("UPDATE OR INSERT INTO ENDORSEMENT_CODE (ENDORSEMENT_CODE) VALUES "
                            "('%1')")
                 .arg(QLatin1String(code)));

    // Created after the code tables are filled, so the new codes are there when the window opens
    // its look-ups.
    auto *form = TForm::Create<TGeneralMemberQueryForm>(nullptr);
    // Deletes the window also when a failed check leaves the function early.
    const std::unique_ptr<TGeneralMemberQueryForm> owned(form);
    form->Show();
    // Clears the defaults and the remembered filters alike, so that just the tested look-up can
    // restrict the result.
    for (TCheckBox *box : form->findChildren<TCheckBox *>())
        box->SetChecked(false);
    // Finds the control by its object name, so the names in the data rows must match those set by
    // the form.
    auto *combo = form->findChild<TzbvDBLookupComboDlg *>(lookup);
    QVERIFY(combo);
    QVERIFY(combo->Active());
    combo->ClearAll();
    // Tick the codes' rows in the look-up's dialog and press OK.
    onQueryModal<TzbvLookupComboDialog>([&codes](TzbvLookupComboDialog *dialog) {
        QTableWidget *grid = dialog->Grid;
        // The last column is the one that marks a row as chosen, and the code itself is in column
        // 0.
        const int include = grid->columnCount() - 1;
        for (const QString &code : codes) {
            int found = -1;
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 0)->text().trimmed() == code)
                    found = row;
            QVERIFY2(found >= 0, qPrintable(code));
            // Sends the signal a mouse click would cause, so the dialog's own handler marks the
            // row.
            emit grid->cellClicked(found, include);
        }
        dialog->OKButton->Click();
    });
    // Opens the modal dialog and returns after it closes, by which time the queued step has
    // pressed OK.
    combo->DropDown();
    const QStringList chosen = combo->Text().split(u',');
    // Compared as sets, because the order of the codes in the field does not matter.
    QCOMPARE(QSet<QString>(chosen.begin(), chosen.end()),
             QSet<QString>(codes.begin(), codes.end()));
    // The choice ticks its filter.
    const QString boxName = lookup.left(lookup.size() - 6) + QStringLiteral("CB");
    QVERIFY2(form->findChild<TCheckBox *>(boxName)->Checked(), qPrintable(boxName));

    const members::TMemberQueryStatement statement =
        members::BuildMemberQuery(form->Filters(), Today);
    // The codes are passed as parameters, so their text must not appear in the statement.
    QVERIFY(!statement.Sql.contains(QStringLiteral("OR (1=1")));
    form->RefreshClick();
    QStringList shown;
    for (int row = 0; row < form->Model->rowCount(); ++row)
        shown << form->Model->Text(row, QStringLiteral("LAST_NAME_MIXED"));
    shown.sort();
    QCOMPARE(shown, names);
}

// Tests both sources of the employer and vessel choice: the built-in dialog first, then a service
// that takes its place once it is set.
void MembersQueryTest::queryWindowEmployerVesselPick()
{
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES "
                        "('AC', 'ACME Shipping')"));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES "
                        "('OT', 'Other Co')"));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, "
                        "VESSEL_DESCRIPTION) VALUES ('AC', 'BB', 'Blue Bird')"));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, "
                        "VESSEL_DESCRIPTION) VALUES ('AC', 'SS', 'Sea Star')"));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, "
                        "VESSEL_DESCRIPTION) VALUES ('OT', 'GB', 'Green Bay')"));

    auto *form = TForm::Create<TGeneralMemberQueryForm>(nullptr);
    const std::unique_ptr<TGeneralMemberQueryForm> owned(form);
    form->Show();
    for (TCheckBox *box : form->findChildren<TCheckBox *>())
        box->SetChecked(false);
    form->EmployerEdit->SetText(QString());
    form->VesselEdit->SetText(QString());
    form->RecentDispatchCB->SetChecked(false);

    // The built-in dialog: the employers, the chosen one's vessels; the employer button takes
    // only the employer.
    QStringList employers, vessels;
    onQueryModal<TEmployerVesselPickDlg>([&](TEmployerVesselPickDlg *dialog) {
        for (int row = 0; row < dialog->EmployerList->count(); ++row)
            employers << dialog->EmployerList->item(row)->text();
        // Selecting the employer fills the vessel list, so the vessels can be read only after this
        // call.
        dialog->EmployerList->setCurrentRow(
            int(employers.indexOf(QStringLiteral("ACME Shipping"))));
        for (int row = 0; row < dialog->VesselList->count(); ++row)
            vessels << dialog->VesselList->item(row)->text();
        // Picks Sea Star on purpose. The employer button must leave the vessel field empty even
        // so.
        dialog->VesselList->setCurrentRow(1);
        dialog->OKButton->Click();
    });
    form->EmployerPickButton->Click();
    QVERIFY(employers.contains(QStringLiteral("ACME Shipping")));
    QVERIFY(employers.contains(QStringLiteral("Other Co")));
    // Only the vessels of the selected employer are listed: Green Bay belongs to Other Co and is
    // absent.
    QCOMPARE(vessels, (QStringList{QStringLiteral("Blue Bird"), QStringLiteral("Sea Star")}));
    QCOMPARE(form->EmployerEdit->Text(), QStringLiteral("ACME Shipping"));
    QCOMPARE(form->VesselEdit->Text(), QString());
    // Taking over an employer also ticks its box and the recent dispatch box, while the vessel box
    // stays off because no vessel was taken.
    QVERIFY(form->EmployerCB->Checked());
    QVERIFY(!form->VesselCB->Checked());
    QVERIFY(form->RecentDispatchCB->Checked());

    // The dispatch subsystem's pick replaces it; the vessel button takes both, Cancel nothing.
    bool answer = true;
    bool askedWithVessel = false;
    auto services = members::GetDispatchServices();
    services.PickEmployerAndVessel = [&](QObject *, bool WithVessel, QString &Employer,
                                         QString &Vessel) {
        // Records which button asked. The names are filled in even when the answer is false, so
        // the Cancel case can show that they are ignored.
        askedWithVessel = WithVessel;
        Employer = QStringLiteral("Other Co");
        Vessel = QStringLiteral("Green Bay");
        return answer;
    };
    members::SetDispatchServices(services);
    // The service refers to variables of this function, so it is removed on each way out,
    // including a failed check. Just this one entry is cleared and the other dispatch services are
    // left as they are.
    const auto restore = qScopeGuard([] {
        auto s = members::GetDispatchServices();
        s.PickEmployerAndVessel = nullptr;
        members::SetDispatchServices(s);
    });
    form->VesselPickButton->Click();
    QVERIFY(askedWithVessel);
    QCOMPARE(form->EmployerEdit->Text(), QStringLiteral("Other Co"));
    QCOMPARE(form->VesselEdit->Text(), QStringLiteral("Green Bay"));
    QVERIFY(form->EmployerCB->Checked());
    QVERIFY(form->VesselCB->Checked());
    QVERIFY(form->RecentDispatchCB->Checked());
    // The service now reports Cancel but still offers "Other Co". The text in the field must
    // survive.
    answer = false;
    form->EmployerEdit->SetText(QStringLiteral("kept"));
    form->EmployerPickButton->Click();
    QCOMPARE(form->EmployerEdit->Text(), QStringLiteral("kept"));
}

// Supplies main with an application object, which the windows need, and runs the slots. The
// include after it is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(MembersQueryTest)
#include "tst_members_query.moc"
