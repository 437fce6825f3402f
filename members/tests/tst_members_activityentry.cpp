// Membership activities entered on the member window, on an embedded database: the membership
// combos start an activity instead of dropping down, the change text with "Blank", switching
// check-off off for a member with an employer (two activities of one date, in one transaction),
// the member row showing the new value afterwards, and editing activities (nothing to edit,
// deleted rows, rows of the former system locked), and the Membership History grid's columns,
// details text and colours.

#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/CustzbvSearchMember.h"
#include "members/Member.h"
#include "members/MemberActivity.h"
#include "members/MemberActivityPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberActivityEntryRules.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

using namespace facadetest;
using namespace members;
using namespace members::activityentry_messages;
using testsupport::TestDatabase;

namespace {

/// What the activity dialog showed, and the answer it was given.
struct EntrySeen
{
    // Of these defaults, popupVisible already holds the value a passing test expects. Tests
    // therefore check shown first, as without it a dialog that never opened would look like a
    // success. formerWarning and detailsEnabled start opposite to what the former-system test
    // expects.
    bool shown = false;
    bool popupVisible = false;
    bool formerWarning = false;
    bool detailsEnabled = true;
};

/// Answers the activity dialog once it is shown: the new value and date set, then OK; or, with
/// an empty value, Cancel.
void answerActivity(EntrySeen &seen, const QString &newValue, QWidget *combo = nullptr)
{
    // The dialog is modal and blocks the test, so the answer is queued beforehand and runs inside
    // the dialog's own event loop. The caller's EntrySeen is held by reference and must outlive
    // the timer; the value is copied.
    QTimer::singleShot(0, [&seen, newValue, combo] {
        auto *dialog = qobject_cast<TMemberActivityForm *>(QApplication::activeModalWidget());
        // With no activity dialog on top nothing is answered, and shown stays false for the test
        // to notice.
        if (!dialog)
            return;
        seen.shown = true;
        // The cast of a null combo gives null, so tests that pass none skip the popup check.
        if (auto *box = qobject_cast<QComboBox *>(combo))
            seen.popupVisible = box->view()->isVisible();
        // isVisibleTo asks whether the label would show whenever the dialog does, so the result
        // does not depend on the dialog's own visibility.
        seen.formerWarning = dialog->WarningLabel->isVisibleTo(dialog);
        seen.detailsEnabled = dialog->TopPanel->isEnabled();
        if (newValue.isEmpty()) {
            dialog->CancelButton->Click();
            return;
        }
        // The values go straight into the dialog's dataset instead of through its edit controls,
        // so the test does not depend on how they take typing.
        TDataSet *row = dialog->MemberActivitySource->DataSet();
        row->FieldByName(QStringLiteral("NEW_VALUE"))->SetAsString(newValue);
        // 10 January differs on purpose from the fixed clock's 15 January: a stored 2024-01-10
        // proves that the entered date was used and not today's.
        row->FieldByName(QStringLiteral("ACTIVITY_DATE"))
            ->SetAsDateTime(TDateTime::fromDateTime(QDateTime(QDate(2024, 1, 10), QTime(8, 0))));
        dialog->OKButton->Click();
    });
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each data row. Database, connection
// and main frame therefore last for the whole run, while the utility forms, scripted prompts and
// collected errors start fresh per row. The first group of tests calls the rule functions directly
// with table data; the second drives a real member window and reads the outcome back with SQL.
// Since rows stay in the shared database, a window test adds a member of its own.
class MembersActivityEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void changeDetail_data();
    void changeDetail();
    void employerQuestionRule_data();
    void employerQuestionRule();
    void detailDescription_data();
    void detailDescription();
    void historyCellColors_data();
    void historyCellColors();

    void comboStartsActivity_data();
    void comboStartsActivity();
    void checkOffOffWithEmployer_data();
    void checkOffOffWithEmployer();
    void editRefusalsAndFormerSystem();
    void historyGrid();

private:
    void exec(const QString &sql) { run(*m_db, sql); }
    QString value(const QString &sql)
    {
        // A separate attachment and transaction see only committed data, so a value found here
        // proves that the window has committed its work.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        return a.queryValue(t, sql).toString();
    }
    int addMember(const QString &duesType, const QString &checkOff, const QString &employer);
    TMemberForm *showMember(int id);
    // Messages are joined by line breaks, so comparing with one expected text also fails when a
    // second error was raised.
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    SettableEnvironment m_environment;
    // Built on m_environment and declared after it, so it is destroyed first even if
    // cleanupTestCase did not run.
    std::unique_ptr<EnvironmentScope> m_clock;
    QStringList m_errors;
    TForm *m_main = nullptr;
    // Raised before use, so the first member gets 101. It is not reset between tests, as their
    // rows stay in the database.
    int m_next = 100;
};

void MembersActivityEntryTest::initTestCase()
{
    RegisterMemberSearchForms();
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // A fixed clock keeps today's date the same on every run: 15 January 2024, 9:00.
    m_environment.setNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    m_clock = std::make_unique<EnvironmentScope>(m_environment);
    // Errors raised in event handlers land in this list instead of in a dialog, which would block
    // the run. Tests must look at it themselves, since a collected error fails nothing on its own.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = membertest::makeMainFrame(1200, 900);

    // The window asks these hooks about the user and the installation. The answers describe an
    // ordinary user without a role, and the reconciling hook does nothing, so a test sees only the
    // effects of the activity itself.
    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return QString(); };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    SetMemberFormEnvironment(environment);

    // Each literal is a whole VALUES tuple put in for %1. UPDATE OR INSERT with MATCHING works
    // whether or not the database already has a row with that code. Of the four types, only AS400
    // is marked inactive.
    for (const char *type : {"('DUES', 'Dues change', 'MEMBERSHIP', 'F')",
                             "('EMPLOYER', 'Employer change', 'MEMBERSHIP', 'F')",
                             "('CORRECTION', 'Correction', 'MEMBERSHIP', 'F')",
                             "('AS400', 'Former system', 'MEMBERSHIP', 'T')"})
        exec(QStringLiteral("UPDATE OR INSERT INTO ACTIVITY_TYPE (ACTIVITY_CODE, DESCRIPTION, "
                            "ACTIVITY_TYPE, INACTIVE_RECORD) VALUES %1 MATCHING (ACTIVITY_CODE)")
                 .arg(QLatin1String(type)));
    // The descriptions matter as well as the codes: the change text is expected to say "Regular"
    // and "Reduced", while the activity stores REGULAR and REDUCED.
    for (const char *type : {"('REGULAR', 'Regular')", "('REDUCED', 'Reduced')"})
        exec(QStringLiteral("UPDATE OR INSERT INTO DUES_TYPE_CODE (DUES_TYPE_CODE, DESCRIPTION) "
                            "VALUES %1 MATCHING (DUES_TYPE_CODE)")
                 .arg(QLatin1String(type)));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, "
                        "DIVISION_CODE) VALUES ('ACME', 'Acme Shipping', '7') MATCHING "
                        "(EMPLOYER_CODE)"));
}

void MembersActivityEntryTest::cleanupTestCase()
{
    // Drops the hooks set in initTestCase by putting an empty environment in their place.
    SetMemberFormEnvironment({});
    // The application must let go of the frame before it is deleted, or it would keep a pointer to
    // a dead form.
    Application->SetMainForm(nullptr);
    delete m_main;
    // The connection is closed and destroyed before the overrides below are lifted and while its
    // database still exists.
    m_connection->Close();
    m_connection.reset();
    m_clock.reset();
    SetLoginSettingsOverride(nullptr);
    // The prompt service is a member of this object, so the global pointer to it has to be cleared
    // before the object goes.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersActivityEntryTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // Leftovers of a failed test would otherwise be counted against the next one.
    m_prompts.clear();
    m_errors.clear();
}

void MembersActivityEntryTest::cleanup()
{
    // Open windows go first, while FormUtility still exists. FormUtility is spared because it is
    // deleted below, and the main frame because it serves all tests.
    membertest::deleteFormsExcept({FormUtility, m_main});
    // A check that fails here fails the test that just ran. An unscripted prompt is reported, and
    // so is a scripted one that never came up, which is how the tests prove that a question was
    // really asked.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

// Adds an active member of division 1 with its MEMBER_UNION row and returns the new id. An empty
// dues type or employer is stored as NULL, not as an empty string, which is what the "Blank" cases
// need.
int MembersActivityEntryTest::addMember(const QString &duesType, const QString &checkOff,
                                        const QString &employer)
{
    const int id = ++m_next;
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, DUES_TYPE_CODE, EMPLOYER_CODE) VALUES "
                        "(%1, '123-45-6789', '1', 'A', 'FULL', '%2', 'F', 'Walker', 'Ann', %3, "
                        "%4)")
             .arg(id)
             .arg(checkOff, duesType.isEmpty() ? QStringLiteral("NULL") : QuotedStr(duesType),
                  employer.isEmpty() ? QStringLiteral("NULL") : QuotedStr(employer)));
    exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (%1)").arg(id));
    return id;
}

// Opens the member window and loads the record by id. The form is left open for the test and
// deleted by cleanup.
TMemberForm *MembersActivityEntryTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    return form;
}

// ------------------------------------------------------------------ rules on their own

void MembersActivityEntryTest::changeDetail_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("detail");
    // The blanks around "Regular" show that both names are trimmed before they go into the
    // sentence.
    QTest::newRow("both") << " Regular "
                          << "Reduced"
                          << "Changed from Regular to Reduced";
    QTest::newRow("from blank") << ""
                                << "Reduced"
                                << "Changed from Blank to Reduced";
    // Two spaces count as blank just as an empty string does, since trimming comes before the test
    // for empty.
    QTest::newRow("to blank") << "Regular"
                              << "  "
                              << "Changed from Regular to Blank";
}

void MembersActivityEntryTest::changeDetail()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, detail);
    QCOMPARE(ActivityChangeDetail(from, to), detail);
}

void MembersActivityEntryTest::employerQuestionRule_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("prior");
    QTest::addColumn<QString>("employer");
    QTest::addColumn<bool>("asks");
    // The question needs three things at once: a DUES activity, a prior value of T and an employer
    // that is not blank. This row meets all of them, and each row below breaks exactly one.
    QTest::newRow("check-off switched off") << "DUES"
                                            << "T"
                                            << "ACME" << true;
    QTest::newRow("no employer") << "DUES"
                                 << "T"
                                 << " " << false;
    QTest::newRow("switched on") << "DUES"
                                 << "F"
                                 << "ACME" << false;
    QTest::newRow("other activity") << "EMPLOYER"
                                    << "T"
                                    << "ACME" << false;
}

void MembersActivityEntryTest::employerQuestionRule()
{
    QFETCH(QString, type);
    QFETCH(QString, prior);
    QFETCH(QString, employer);
    QFETCH(bool, asks);
    QCOMPARE(AsksToClearEmployer(type, prior, employer), asks);
    // The filter is built as SQL text, so the apostrophe in O'NEIL has to be doubled or it would
    // end the literal early. The check does not depend on the row's data and simply runs with each
    // one.
    QCOMPARE(HideCurrentValueFilter(QStringLiteral("CODE"), QStringLiteral("O'NEIL")),
             QStringLiteral("CODE <> 'O''NEIL'"));
}

void MembersActivityEntryTest::detailDescription_data()
{
    using Opt = std::optional<QString>;
    QTest::addColumn<QString>("code");
    // Optional columns keep a NULL field apart from an empty one, which the rule treats
    // differently.
    QTest::addColumn<Opt>("detail");
    QTest::addColumn<Opt>("prior");
    QTest::addColumn<Opt>("newValue");
    QTest::addColumn<QString>("shown");
    // The rows follow the order of precedence. The code's description wins over the stored detail,
    // and the detail wins over a text made from the two values.
    QTest::newRow("code description first")
        << "Dues rate" << Opt(QStringLiteral("Changed from A to B")) << Opt(QStringLiteral("A"))
        << Opt(QStringLiteral("B")) << "Dues rate";
    QTest::newRow("stored detail")
        << "" << Opt(QStringLiteral("Changed from A to B")) << Opt(QStringLiteral("A"))
        << Opt(QStringLiteral("B")) << "Changed from A to B";
    // An empty detail that is present still counts as the answer, so the result is empty and not
    // "FROM A TO B".
    QTest::newRow("empty detail is not null")
        << "" << Opt(QString(QLatin1String(""))) << Opt(QStringLiteral("A"))
        << Opt(QStringLiteral("B")) << "";
    QTest::newRow("from and to, trimmed")
        << "" << Opt() << Opt(QStringLiteral(" REGULAR ")) << Opt(QStringLiteral("REDUCED "))
        << "FROM REGULAR TO REDUCED";
    // A prior value of spaces is present and reads as BLANK, and a missing new value reads as
    // BLANK too.
    QTest::newRow("blank sides") << "" << Opt() << Opt(QStringLiteral("  ")) << Opt()
                                 << "FROM BLANK TO BLANK";
    // Without a prior value no sentence is made, even though a new value exists.
    QTest::newRow("no prior value") << "" << Opt() << Opt() << Opt(QStringLiteral("B")) << "";
    // Sixty characters go in and fifty come out, so the limit applies to a stored detail too.
    QTest::newRow("cut at 50") << "" << Opt(QString(60, QLatin1Char('x'))) << Opt() << Opt()
                               << QString(50, QLatin1Char('x'));
}

void MembersActivityEntryTest::detailDescription()
{
    using Opt = std::optional<QString>;
    // QFETCH checks the meta type against the column's, so each type here must match the one
    // declared in the data function.
    QFETCH(QString, code);
    QFETCH(Opt, detail);
    QFETCH(Opt, prior);
    QFETCH(Opt, newValue);
    QFETCH(QString, shown);
    QCOMPARE(ActivityDetailDescription({code, detail, prior, newValue}), shown);
}

void MembersActivityEntryTest::historyCellColors_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("otherDivision");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("font");
    // clNone stands for leaving the grid's own colour as it is. Colours are held as int in the
    // table, and the results are cast the same way before comparing.
    const int none = int(clNone);
    const int face = int(clBtnFace);
    const int black = int(clBlack);
    QTest::newRow("plain row") << false << false << "ACTIVITY_DATE" << false << none << none;
    // A deleted row turns grey in any cell. The font becomes black only where the grey cell is
    // also highlighted, as the next row shows.
    QTest::newRow("deleted, any cell") << true << false << "COMMENT" << false << face << none;
    QTest::newRow("deleted, highlighted") << true << false << "USER_CODE" << true << face << black;
    // For a row of another division only some cells turn grey: date, division and activity do,
    // details and comment do not.
    QTest::newRow("other division, date")
        << false << true << "ACTIVITY_DATE" << false << face << none;
    QTest::newRow("other division, division, highlighted")
        << false << true << "MEMBER_DIVISION_CODE" << true << face << black;
    QTest::newRow("other division, activity")
        << false << true << "DESCRIPTION" << false << face << none;
    // Highlighted, yet the font stays unset: black is used only together with the grey background.
    QTest::newRow("other division, details keep colours")
        << false << true << "ACTIVITY_DETAIL_DESCRIPTION" << true << none << none;
    QTest::newRow("other division, comment keeps colours")
        << false << true << "COMMENT" << false << none << none;
}

void MembersActivityEntryTest::historyCellColors()
{
    QFETCH(bool, deleted);
    QFETCH(bool, otherDivision);
    QFETCH(QString, field);
    QFETCH(bool, highlighted);
    QFETCH(int, background);
    QFETCH(int, font);
    const TCellColors colors = ActivityCellColors(deleted, otherDivision, field, highlighted);
    QCOMPARE(int(colors.Background), background);
    QCOMPARE(int(colors.Font), font);
}

// ------------------------------------------------------------------ on the member window

void MembersActivityEntryTest::comboStartsActivity_data()
{
    QTest::addColumn<QString>("prior");
    QTest::addColumn<QString>("detail");
    QTest::newRow("from a value") << "REGULAR"
                                  << "Changed from Regular to Reduced";
    // An empty prior value is stored as NULL by addMember, so this row covers a first dues type.
    QTest::newRow("from an empty value") << ""
                                         << "Changed from Blank to Reduced";
}

void MembersActivityEntryTest::comboStartsActivity()
{
    QFETCH(QString, prior);
    QFETCH(QString, detail);
    // The member has no employer, so the question about clearing it does not come up and no prompt
    // is scripted.
    const int member = addMember(prior, QStringLiteral("F"), QString());
    TMemberForm *form = showMember(member);
    EntrySeen seen;
    // Has to come before showPopup, which does not return until the dialog is closed.
    answerActivity(seen, QStringLiteral("REDUCED"), form->DuesTypeLookupCombo);
    form->DuesTypeLookupCombo->showPopup();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // Checked before popupVisible, which would be false as well if the dialog had never opened.
    QVERIFY(seen.shown);
    QVERIFY(!seen.popupVisible);
    QVERIFY(!form->DuesTypeLookupCombo->view()->isVisible());
    // In SQL, joining a NULL gives NULL, so a missing code, field name, new value, detail or date
    // would empty the whole string and fail the comparison. Only the prior value may be NULL and
    // is turned into an empty text. From REGULAR the result is
    // DUES|DUES_TYPE_CODE|REGULAR|REDUCED|Changed from Regular to Reduced|2024-01-10.
    QCOMPARE(value(QStringLiteral("SELECT ACTIVITY_CODE || '|' || FIELD_NAME || '|' || "
                                  "COALESCE(PRIOR_VALUE, '') || '|' || NEW_VALUE || '|' || "
                                  "ACTIVITY_DETAIL || '|' || CAST(ACTIVITY_DATE AS DATE) FROM "
                                  "MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID = %1")
                       .arg(member)),
             QStringLiteral("DUES|DUES_TYPE_CODE|%1|REDUCED|%2|2024-01-10").arg(prior, detail));
    // The member row on the window shows the new value.
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("DUES_TYPE_CODE"))->AsString(),
             QStringLiteral("REDUCED"));
    // The list shows every dues type again.
    QVERIFY(form->DuesTypeLookupBDS->Locate(QStringLiteral("DUES_TYPE_CODE"),
                                            Variant(QStringLiteral("REDUCED"))));
}

void MembersActivityEntryTest::checkOffOffWithEmployer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("employerWriteFails");
    QTest::addColumn<QString>("activities");
    QTest::addColumn<QString>("memberAfter");
    // Yes gives two activities of the same date. The second has no new value, so nothing stands
    // between its > and the blank before the date, and the member ends with F and no employer.
    QTest::newRow("clear the employer") << int(mrYes) << false
                                        << "DUES_CHECK_OFF T>F 2024-01-10;EMPLOYER_CODE ACME> "
                                           "2024-01-10"
                                        << "F|";
    // No still records the check-off change, but leaves the employer ACME on the member.
    QTest::newRow("keep the employer") << int(mrNo) << false << "DUES_CHECK_OFF T>F 2024-01-10"
                                       << "F|ACME";
    // When the second insert fails, the first must vanish too: no activity is left, and the member
    // keeps T and ACME. This proves that both belong to one transaction.
    QTest::newRow("employer activity fails") << int(mrYes) << true << ""
                                             << "T|ACME";
}

void MembersActivityEntryTest::checkOffOffWithEmployer()
{
    QFETCH(int, answer);
    QFETCH(bool, employerWriteFails);
    QFETCH(QString, activities);
    QFETCH(QString, memberAfter);
    const int member =
        addMember(QStringLiteral("REGULAR"), QStringLiteral("T"), QStringLiteral("ACME"));
    // The trigger rejects only activities for EMPLOYER_CODE. The check-off activity can still be
    // inserted, so there is something to roll back.
    if (employerWriteFails)
        exec(QStringLiteral("CREATE TRIGGER ACTIVITY_ENTRY_FAILS FOR MEMBER_ACTIVITY BEFORE INSERT "
                            "AS BEGIN IF (NEW.FIELD_NAME = 'EMPLOYER_CODE') THEN EXCEPTION "
                            "E_BATCH_CLOSED; END"));
    TMemberForm *form = showMember(member);
    EntrySeen seen;
    answerActivity(seen, QStringLiteral("F"));
    // Scripted before the popup call, because the question comes up while that call is still
    // running. It is expected in all three rows, the failing one included.
    m_prompts.expectMessage(TModalResult(answer), SClearEmployerQuestion);
    form->DuesCheckLookupCombo->showPopup();
    // Dropped before the first check, because a failing QVERIFY leaves the function and would
    // carry the trigger over into later tests.
    if (employerWriteFails)
        exec(QStringLiteral("DROP TRIGGER ACTIVITY_ENTRY_FAILS"));
    QVERIFY(seen.shown);
    // Errors must appear exactly when the insert was made to fail, so this also catches an
    // unexpected error in the other two rows.
    QCOMPARE(!m_errors.isEmpty(), employerWriteFails);
    // The inner SELECT sorts by field name so that LIST joins the rows in a fixed order,
    // DUES_CHECK_OFF before EMPLOYER_CODE. LIST over no rows gives NULL, which the outer COALESCE
    // turns into the empty text expected after a rollback.
    QCOMPARE(value(QStringLiteral("SELECT COALESCE(LIST(FIELD_NAME || ' ' || PRIOR_VALUE || '>' "
                                  "|| COALESCE(NEW_VALUE, '') || ' ' || CAST(ACTIVITY_DATE AS "
                                  "DATE), ';'), '') FROM (SELECT * FROM MEMBER_ACTIVITY WHERE "
                                  "MEMBER_TABLE_ID = %1 ORDER BY FIELD_NAME)")
                       .arg(member)),
             activities);
    QCOMPARE(value(QStringLiteral("SELECT DUES_CHECK_OFF || '|' || COALESCE(EMPLOYER_CODE, '') "
                                  "FROM MEMBER WHERE MEMBER_TABLE_ID = %1")
                       .arg(member)),
             memberAfter);
}

void MembersActivityEntryTest::editRefusalsAndFormerSystem()
{
    const int member = addMember(QStringLiteral("REGULAR"), QStringLiteral("F"), QString());
    TMemberForm *form = showMember(member);
    form->MainPageControl->SetActivePage(form->ActivityTab);
    // The new member has no activities yet, so the edit button has no row to work on and must
    // answer with a message.
    form->memberPage<TMemberActivityPage>()->bbActivity->Click();
    QCOMPARE(errors(), SNothingToEdit);
    // Cleared after each expected refusal, since errors() returns everything collected so far.
    m_errors.clear();

    // Activity ids are ten times the member's id, plus one for the second row: member 101 gets
    // 1010 and 1011. This row is the former system's; the next one is an ordinary DUES activity
    // already marked deleted.
    exec(QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, "
                        "ACTIVITY_DATE, ACTIVITY_CODE, MEMBER_DIVISION_CODE, DELETED, "
                        "\"COMMENT\") VALUES (%1, %2, '2001-01-01', 'AS400', '1', 'F', 'old')")
             .arg(member * 10)
             .arg(member));
    exec(QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, "
                        "ACTIVITY_DATE, ACTIVITY_CODE, MEMBER_DIVISION_CODE, DELETED) VALUES (%1, "
                        "%2, '2002-01-01', 'DUES', '1', 'T')")
             .arg(member * 10 + 1)
             .arg(member));
    // The rows were inserted behind the window's back, so it has to read them again.
    form->RefreshButtonClick(form->RefreshButton);
    // A deleted activity shows only with "Show All".
    QCOMPARE(form->memberPage<TMemberActivityPage>()->MemberActivitySDS->RecordCount(), 1);
    form->memberPage<TMemberActivityPage>()->cbShowAllActivities->Click();
    QCOMPARE(form->memberPage<TMemberActivityPage>()->MemberActivitySDS->RecordCount(), 2);
    // The edit button works on the current row, so the test moves to the deleted one first.
    QVERIFY(form->memberPage<TMemberActivityPage>()->MemberActivitySDS->Locate(
        QStringLiteral("DELETED"), Variant(QStringLiteral("T"))));
    form->memberPage<TMemberActivityPage>()->bbActivity->Click();
    QCOMPARE(errors(), SCannotEditDeleted);
    m_errors.clear();

    QVERIFY(form->memberPage<TMemberActivityPage>()->MemberActivitySDS->Locate(
        QStringLiteral("ACTIVITY_CODE"), Variant(QStringLiteral("AS400"))));
    EntrySeen seen;
    // The empty value makes the helper press Cancel, so the row is only looked at and not changed.
    answerActivity(seen, QString());
    form->memberPage<TMemberActivityPage>()->bbActivity->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(seen.shown);
    // A row of the former system still opens, but with the warning shown and the panel with its
    // details disabled.
    QVERIFY(seen.formerWarning);
    QVERIFY(!seen.detailsEnabled);
    // Cancel must leave the grid's dataset browsing; a row still in edit state would be open for
    // an accidental save.
    QCOMPARE(form->memberPage<TMemberActivityPage>()->MemberActivitySDS->State(), dsBrowse);
}

void MembersActivityEntryTest::historyGrid()
{
    const int member = addMember(QStringLiteral("REGULAR"), QStringLiteral("F"), QString());
    // The third placeholder takes the remaining ten values as one piece of SQL, so each call below
    // can mix quoted text and NULL.
    const QString insert = QStringLiteral(
        "INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, MEMBER_TABLE_ID, ACTIVITY_DATE, "
        "CREATE_DATE, ACTIVITY_CODE, MEMBER_DIVISION_CODE, DELETED, USER_CODE, \"COMMENT\", "
        "ACTIVITY_DETAIL, PRIOR_VALUE, NEW_VALUE) VALUES (%1, %2, %3)");
    // There is no stored detail here, so the grid has to make the text from the prior value
    // REGULAR and the missing new value: FROM REGULAR TO BLANK.
    exec(insert.arg(member * 10)
             .arg(member)
             .arg(QLatin1String("'2023-05-01', '2023-05-02 10:00', 'DUES', '1', 'F', 'ANN', "
                                "'Rate agreed', NULL, 'REGULAR', NULL")));
    // This row has a stored detail, which must be shown unchanged, and division 2, while the
    // member belongs to division 1.
    exec(insert.arg(member * 10 + 1)
             .arg(member)
             .arg(QLatin1String("'2022-03-01', '2022-03-01 09:00', 'EMPLOYER', '2', 'F', 'BOB', "
                                "NULL, 'Changed from Acme Shipping to BLANK', 'ACME', NULL")));
    TMemberForm *form = showMember(member);
    form->MainPageControl->SetActivePage(form->ActivityTab);
    form->memberPage<TMemberActivityPage>()->cbShowAllActivities->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));

    TzbvDBGrid *grid = form->memberPage<TMemberActivityPage>()->ActivityGrid;
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    // The columns as shown: in the header's order, hidden ones left out.
    QHeaderView *header = grid->horizontalHeader();
    // Keeps the model's column numbers in display order, because the cells below are read from the
    // model and not from the header.
    QList<int> shown;
    QStringList columns;
    // Walks visual positions and maps each to its model column, so a moved column is compared
    // where the user sees it.
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int column = header->logicalIndex(visual); !header->isSectionHidden(column)) {
            shown << column;
            columns << grid->Model()->fieldAt(column)->FieldName() + QLatin1Char('=') +
                           grid->ColumnTitle(column);
        }
    QCOMPARE(columns, QStringList({"ACTIVITY_DATE=Effective Date", "DESCRIPTION=Activity",
                                   "ACTIVITY_DETAIL_DESCRIPTION=Details", "USER_CODE=Staff",
                                   "COMMENT=Comment", "MEMBER_DIVISION_CODE=Division",
                                   "CREATE_DATE=Date Entered"}));

    QStringList rows;
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        QStringList cells;
        // Takes the second to the sixth shown column, Activity to Division. The two date columns
        // at the ends are left out, so the comparison does not depend on how dates are formatted.
        for (int column : shown.mid(1, 5))
            cells << grid->Model()->data(grid->Model()->index(row, column)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // The 2023 activity comes before the 2022 one, so this also fixes the order as newest first.
    // The missing comment of the second row shows as an empty cell between two bars.
    QCOMPARE(rows, QStringList({"Dues change|FROM REGULAR TO BLANK|ANN|Rate agreed|1",
                                "Employer change|Changed from Acme Shipping to BLANK|BOB||2"}));

    // A picture is saved only when TH_SHOTS names a folder; a normal run skips this block.
    if (const QString shots = qEnvironmentVariable("TH_SHOTS"); !shots.isEmpty()) {
        form->resize(1100, 700);
        // Gives the resized window time to lay itself out and paint before it is grabbed.
        QTest::qWait(50);
        grid->scrollTo(grid->Model()->index(0, shown.first()));
        // A picture that cannot be written, for example because the folder does not exist, fails
        // the test.
        QVERIFY(form->grab().save(QDir(shots).filePath(QStringLiteral("membership-history.png"))));
    }
}

// Supplies main and the QApplication that the windows need. The moc include below belongs here
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(MembersActivityEntryTest)
#include "tst_members_activityentry.moc"
