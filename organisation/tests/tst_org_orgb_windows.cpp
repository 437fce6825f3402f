// The political-division tree and editors, the event, office and skill editors and the
// organising event editor on an embedded database.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBTreeView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/CustEmployerChoice.h"
#include "framework/Formutil.h"
#include "framework/SearchFormClasses.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/zbvSearchMember.h"
#include "organisation/EventChoice.h"
#include "organisation/OfficeChoice.h"
#include "organisation/OrganisingInstall.h"
#include "organisation/OrganizingEventEdit.h"
#include "organisation/PoliticalDivisions.h"
#include "organisation/SkillChoice.h"
#include "organisation/WorksiteEdit.h"
#include "organisation/core/CodeGroupRosters.h"
#include "organisation/tests/OrgWindowsTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <cstring>

using namespace facadetest;
using testsupport::TestDatabase;
namespace omsg = organisation::organizing_messages;

namespace tst_org_orgb_windows {

// Returns "<abort>" for an EAbort, the message for another Exception and an empty string when
// nothing was thrown. EAbort comes first so that a silent stop can be told from a refusal that
// carries a message.
template <class F> QString raised(F &&action)
{
    try {
        action();
    } catch (const EAbort &) {
        return QStringLiteral("<abort>");
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

/// The member search with plain options (no sound-alike search, no masks).
class TOrgbTestMemberSearchForm : public TzbvMemberSearchForm
{
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    // The plain options apply to both search form names that initTestCase registers with this
    // class, so a typed last name is searched for just as it is.
    TMemberSearchOptions SearchOptions() const override { return TMemberSearchOptions(); }
};

/// Answers the search form of `Dialog` each time it shows: searches for the next last name of
/// the queue, or cancels for an empty one.
class SearchScript : public QObject
{
public:
    // Build this before the call that opens the search: that call does not return until the search
    // form is answered, so the answer has to come from a timer running in the form's event loop.
    // The dialog must outlive the script.
    explicit SearchScript(TzbvDBLookupDlg *Dialog) : m_dialog(Dialog)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    void add(const QString &LastName) { m_names << LastName; }
    // Zero after an insert proves that the search form really came up and took the name.
    int pending() const { return int(m_names.size()); }

private:
    void tick()
    {
        // Asked again at each tick, since the dialog may not have made its form when the script
        // starts.
        TzbvSearchForm *form = m_dialog->SearchForm();
        // Waits until there is a name to give and a visible form that still needs an answer.
        // Without the ModalResult test, a tick during closing would spend the next name on a form
        // already answered.
        if (m_names.isEmpty() || !form || !form->isVisible() || form->ModalResult() != mrNone)
            return;
        // Taken off the queue before the clicks, so a tick that comes while they are handled
        // cannot use the same name twice.
        const QString name = m_names.takeFirst();
        if (name.isEmpty()) {
            form->BitBtn1->click();
            return;
        }
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("LastnameEdit"));
        edit->clear();
        // Typed as key events, as a user would do it, so that the field's own handlers run before
        // the search starts.
        QTest::keyClicks(edit, name);
        QTest::mouseClick(form->SearchBtn, Qt::LeftButton);
    }

    // Not owned; it belongs to the editor under test.
    TzbvDBLookupDlg *m_dialog;
    QStringList m_names;
    QTimer m_timer;
};

} // namespace tst_org_orgb_windows

// Drives the real forms inside one MDI main window. The database, connection and main window last
// for the whole run, while init and cleanup give each test fresh rows, fresh form helpers and an
// empty list of expected prompts. SearchScript answers member searches and m_prompts answers
// message boxes, so no test waits for a user.
class OrgOrgbWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void divisionEditors();
    void eventEditor();
    void officeAndSkillRosters();
    void worksiteEditor();
    void organizingTargetList();
    void organizingOccurrencesAndAttendance();
    void screenshot();

private:
    // Returns null when the list or the editor does not open, so callers must check the result
    // first.
    TOrgEventEditForm *openOrgEvent();
    int count(const QString &sql);
    void exec(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Owner handed to m_connection; declared before it so that it is also destroyed after it.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Each test announces its message boxes here, with answer and text, before the step that shows
    // them.
    ScriptedPromptService m_prompts;
    // Made in initTestCase and deleted by hand in cleanupTestCase.
    TForm *m_main = nullptr;
};

int OrgOrgbWindowsTest::count(const QString &sql)
{
    // Asks the test database directly and not the forms' connection, so it counts only what the
    // forms have committed.
    return m_db->queryValue(sql).toInt();
}

void OrgOrgbWindowsTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

void OrgOrgbWindowsTest::initTestCase()
{
    // Forms are opened by class name further on, so they have to be registered before any test
    // runs.
    InstallOrganisingForms();
    RegisterEmployerChoiceForms();
    RegisterFrameworkSearchForms();
    RegisterSearchFormClass<tst_org_orgb_windows::TOrgbTestMemberSearchForm>(
        QStringLiteral("TzbvMemberSearchForm"));
    // Both names lead to the same class, so a lookup gets the plain options whichever of the two
    // it asks for.
    RegisterSearchFormClass<tst_org_orgb_windows::TOrgbTestMemberSearchForm>(
        QStringLiteral("TzbvMemberAuxSearchForm"));
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Settings go to a temporary folder, which keeps the run away from those of the user's own
    // account.
    TRegistry::SetStorageDirectory(m_registry.path());
    // Set before any form exists, so that a message never opens a real box that would wait for a
    // click.
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // Needs the database and the program folder made just above, and leaves m_connection open for
    // the forms.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    // The main window is an MDI frame; the forms the tests open become its children, which is how
    // cleanup finds them.
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 750);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void OrgOrgbWindowsTest::cleanupTestCase()
{
    // Application must let go of the main form before it is deleted, or it would keep a pointer to
    // a destroyed window.
    Application->SetMainForm(nullptr);
    delete m_main;
    // Closed only after the main form and its children are gone, since their datasets work on this
    // connection.
    m_connection->Close();
    m_connection.reset();
    // The settings and the prompt service are members of this object, so the global pointers are
    // reset before it is destroyed.
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void OrgOrgbWindowsTest::init()
{
    // Global helpers that forms use; made anew for each test, so nothing they remember carries
    // over.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    // As before, tables that refer to others come first and MEMBER comes last.
    for (const char *table :
         {"MEMBER_EVENT_ATTENDANCE", "EVENT_OCCURRENCE", "MEMBER_EVENT", "UNION_EVENT",
          "MEMBER_OFFICE", "OFFICE", "MEMBER_SKILL", "SKILL", "MEMBER_DIVISION", "OFFICIAL",
          "POLITICAL_DIVISION", "POLITICAL_DIVISION_TYPE", "COUNTRY", "MEETING_LOCATION", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Only the fixture's own state is removed; other rows of STATE are left alone.
    exec(QStringLiteral("DELETE FROM STATE WHERE STATE_CODE = 'QQ'"));
    const char *const names[] = {"Adams", "Baker", "Clark"};
    // Key 2 gives member 100000002, Baker, at ACME; only key 3 is at BOLT. All are called Pat, so
    // full names read like "CLARK, PAT".
    for (int key = 1; key <= 3; ++key)
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                            "FIRST_NAME_MIXED, EMPLOYER_CODE, INACTIVE_RECORD) VALUES (%1, "
                            "'10000000%1', '%2', 'Pat', '%3', 'F')")
                 .arg(key)
                 .arg(QLatin1String(names[key - 1]),
                      key < 3 ? QStringLiteral("ACME") : QStringLiteral("BOLT")));
    // Parents go in before the rows that name them: country, state, division type, then the two
    // districts. One official belongs to the country and one to the state, which lets the tests
    // tell the levels apart.
    for (const char *sql :
         {"INSERT INTO COUNTRY VALUES ('USA', 'United States')",
          "INSERT INTO STATE (STATE_CODE, STATE_NAME, COUNTRY_CODE) VALUES ('QQ', 'Quahog', 'USA')",
          "INSERT INTO POLITICAL_DIVISION_TYPE VALUES ('USA', 'QQ', 'HOUSE', 'State house')",
          "INSERT INTO POLITICAL_DIVISION VALUES ('USA', 'QQ', 'HOUSE', '12', 'District 12')",
          "INSERT INTO POLITICAL_DIVISION VALUES ('USA', 'QQ', 'HOUSE', '14', 'District 14')",
          "INSERT INTO OFFICIAL (COUNTRY_CODE, DESCRIPTION, REP_LAST_NAME) VALUES ('USA', "
          "'President', 'ROE')",
          "INSERT INTO OFFICIAL (COUNTRY_CODE, STATE_CODE, DESCRIPTION, REP_LAST_NAME) VALUES "
          "('USA', 'QQ', 'Governor', 'DOE')",
          "INSERT INTO UNION_EVENT (EVENT_CODE, DESCRIPTION) VALUES ('PICNIC', 'Summer picnic')",
          "INSERT INTO OFFICE (OFFICE_CODE, DESCRIPTION) VALUES ('PRES', 'President')",
          "INSERT INTO SKILL (SKILL_CODE, DESCRIPTION) VALUES ('WELD', 'Welding')",
          "INSERT INTO MEMBER_SKILL VALUES ('WELD', 1)",
          "INSERT INTO MEETING_LOCATION VALUES ('HALL', 'Union hall')",
          "INSERT INTO MEETING_LOCATION VALUES ('ANNEX', 'Annex')"})
        exec(QLatin1String(sql));
}

void OrgOrgbWindowsTest::cleanup()
{
    // Forms go first, because they may still use the helpers deleted below.
    for (TForm *form : m_main->findChildren<TForm *>())
        form->Free();
    // Lets events left over from closing the forms run while FormUtility and INIForm still exist.
    QCoreApplication::processEvents();
    delete FormUtility;
    delete INIForm;
    // Any message a test did not announce fails it here, even if all its own checks passed.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The opposite case: an announced message that never appeared also fails the test.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void OrgOrgbWindowsTest::divisionEditors()
{
    auto *tree = qobject_cast<TCustomDivisionChoiceForm *>(
        orgtest::openForm(m_main, QStringLiteral("TDivisionChoiceForm")));
    QVERIFY(tree);
    QCOMPARE(tree->TreeView()->objectName(), QStringLiteral("TestTreeView"));
    // One country, one state, one division type and two districts.
    QCOMPARE(tree->TreeView()->NodeCount(), 5);

    // The country's officials leave out the state's.
    tree->CountrySDS->QueryParams()
        .ParamByName(QStringLiteral("COUNTRY_CODE"))
        .SetValue(QStringLiteral("USA"));
    tree->CountrySDS->Open();
    // Made by class name with the tree view as parent, after the tree's own country dataset has
    // been opened on USA.
    auto *country = static_cast<TCountryEditForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TCountryEditForm")), tree->TreeView()));
    country->Show();
    QVERIFY(country->OfficialSDS->Active());
    // Two officials carry country USA, but the Governor also has a state code and belongs to the
    // level below.
    QCOMPARE(country->OfficialSDS->RecordCount(), 1);
    // Members are listed in divisions only, so the country editor hides that tab.
    QVERIFY(!country->MemberSheet->TabVisible());
    // Only the description is filled in. The check below finds the row under USA with no state and
    // with a key, so the editor and the database supply the rest.
    country->OfficialSDS->Append();
    country->OfficialSDS->FieldByName(QStringLiteral("DESCRIPTION"))
        ->SetAsString(QStringLiteral("Vice President"));
    country->OfficialSDS->Post();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OFFICIAL WHERE COUNTRY_CODE = 'USA' AND "
                                  "STATE_CODE IS NULL AND OFFICIAL_TABLE_ID > 0")),
             2);

    // The division editor opens its roster on the Members tab and adds one member per search.
    for (const char *key : {"COUNTRY_CODE", "STATE_CODE", "DIVISION_TYPE_CODE", "DIVISION_CODE"})
        tree->DivisionSDS->QueryParams()
            .ParamByName(QLatin1String(key))
            .SetValue(QString::fromLatin1(std::strcmp(key, "COUNTRY_CODE") == 0    ? "USA"
                                          : std::strcmp(key, "STATE_CODE") == 0    ? "QQ"
                                          : std::strcmp(key, "DIVISION_CODE") == 0 ? "12"
                                                                                   : "HOUSE"));
    // Opens district 12. In the chain above, DIVISION_TYPE_CODE is the name that matches no test
    // and so gets HOUSE.
    tree->DivisionSDS->Open();
    auto *division = static_cast<TDivisionEditForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TDivisionEditForm")), tree->TreeView()));
    division->Show();
    // The roster stays closed until its tab is shown, so opening a division does not load its
    // members.
    QVERIFY(!division->MemberDivisionSDS->Active());
    division->PageControl1->SetActivePage(division->MemberSheet);
    QVERIFY(division->MemberDivisionSDS->Active());
    {
        tst_org_orgb_windows::SearchScript script(division->MemberLookupDlg);
        script.add(QStringLiteral("Clark"));
        // Insert ends in an abort even when a member was found: the chosen member is stored apart
        // from the dataset's own insert, and the roster then shows the new row. The abort and the
        // record count of 1 belong together.
        QCOMPARE(tst_org_orgb_windows::raised([&] { division->MemberDivisionSDS->Insert(); }),
                 QStringLiteral("<abort>"));
        QCOMPARE(script.pending(), 0);
    }
    QCOMPARE(division->MemberDivisionSDS->RecordCount(), 1);
    QCOMPARE(division->MemberDivisionSDS->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("CLARK, PAT"));
    // The same member again, or in district 14 of the same type, is refused.
    exec(QStringLiteral("INSERT INTO MEMBER_DIVISION VALUES (2, 'USA', 'QQ', 'HOUSE', '14')"));
    // Announced before the insert, because the message appears while Insert is still running.
    m_prompts.expectMessage(mrOk, organisation::division_messages::SAlreadyInDivision);
    {
        tst_org_orgb_windows::SearchScript script(division->MemberLookupDlg);
        script.add(QStringLiteral("Baker"));
        // The outcome is not compared here; the message and the unchanged counts below are what
        // matters.
        tst_org_orgb_windows::raised([&] { division->MemberDivisionSDS->Insert(); });
    }
    QCOMPARE(division->MemberDivisionSDS->RecordCount(), 1);
    // Clark in district 12 from the search and Baker in district 14 from the SQL above; the
    // refused insert added none.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_DIVISION")), 2);
}

void OrgOrgbWindowsTest::eventEditor()
{
    auto *events = qobject_cast<TCustomEventChoiceForm *>(
        orgtest::openForm(m_main, QStringLiteral("TEventChoiceForm")));
    QVERIFY(events);
    auto *edit = orgtest::openEditor<TEventEditForm>(m_main, events, QStringLiteral("PICNIC"));
    QVERIFY(edit);
    // Unlike the division roster, this dataset keeps the new row open after the search, to be
    // completed and posted.
    TDataSet *roster = edit->EventMemberSDS;
    {
        tst_org_orgb_windows::SearchScript script(edit->MemberLookupDlg);
        // An empty name makes the script cancel the search.
        script.add(QString());
        QCOMPARE(tst_org_orgb_windows::raised([&] { roster->Insert(); }),
                 QStringLiteral("<abort>"));
    }
    // After a cancelled search no half-made row may stay open in the roster.
    QCOMPARE(roster->State(), dsBrowse);
    QCOMPARE(roster->RecordCount(), 0);
    {
        tst_org_orgb_windows::SearchScript script(edit->MemberLookupDlg);
        script.add(QStringLiteral("Adams"));
        // Returns normally this time: the row is still being inserted, with Adams filled in, until
        // Post writes it.
        roster->Insert();
        QCOMPARE(script.pending(), 0);
    }
    // A new attendee counts as one person until someone enters another number.
    QCOMPARE(roster->FieldByName(QStringLiteral("ATTENDEE_COUNT"))->AsInteger(), 1);
    roster->Post();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT WHERE EVENT_CODE = 'PICNIC' "
                                  "AND MEMBER_TABLE_ID = 1 AND ATTENDEE_COUNT = 1")),
             1);

    // A new event is named from its type and date; the name stays when the type changes.
    exec(QStringLiteral("INSERT INTO EVENT_TYPE_CODE VALUES ('RALLY', 'Rally')"));
    exec(QStringLiteral("INSERT INTO EVENT_TYPE_CODE VALUES ('MARCH', 'March')"));
    // The event's own dataset, as opposed to the roster used so far.
    TDataSet *event = edit->DetailEditSource->DataSet();
    event->Insert();
    event->FieldByName(QStringLiteral("EVENT_TYPE_CODE"))->SetAsString(QStringLiteral("RALLY"));
    // The name needs both type and date, so it can only appear once this second value is set.
    event->FieldByName(QStringLiteral("EVENT_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2024, 7, 6)));
    // The name uses the type's description "Rally" and not its code RALLY.
    QCOMPARE(event->FieldByName(QStringLiteral("EVENT_CODE"))->AsString(),
             QStringLiteral("Rally 07/06/2024"));
    // The event has a name by now, and a given name is never replaced, so the new type leaves it
    // alone.
    event->FieldByName(QStringLiteral("EVENT_TYPE_CODE"))->SetAsString(QStringLiteral("MARCH"));
    QCOMPARE(event->FieldByName(QStringLiteral("EVENT_CODE"))->AsString(),
             QStringLiteral("Rally 07/06/2024"));
    event->Post();
    // A name already taken is refused with one message for two reports, and stays in edit.
    event->Insert();
    event->FieldByName(QStringLiteral("EVENT_CODE"))->SetAsString(QStringLiteral("PICNIC"));
    // Announced once although Post is tried twice: the refusal message is shown for the first
    // report and held back for the second. A second box would be counted as unexpected and fail
    // the test in cleanup.
    m_prompts.expectMessage(mrOk, organisation::event_messages::SEventNameNotUnique);
    QCOMPARE(tst_org_orgb_windows::raised([&] { event->Post(); }), QStringLiteral("<abort>"));
    // Still inserting, so the user can correct the name without typing the rest again.
    QCOMPARE(event->State(), dsInsert);
    QCOMPARE(tst_org_orgb_windows::raised([&] { event->Post(); }), QStringLiteral("<abort>"));
    // Drops the refused row, which leaves PICNIC and the rally.
    event->Cancel();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM UNION_EVENT")), 2);
}

void OrgOrgbWindowsTest::officeAndSkillRosters()
{
    auto *offices = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TOfficeChoiceForm")));
    QVERIFY(offices);
    auto *office = orgtest::openEditor<TOfficeEditForm>(m_main, offices, QStringLiteral("PRES"));
    QVERIFY(office);
    // Each name gets a script of its own, whose timer ends with the loop body. The holders are
    // entered out of order so that the sort below has something to do.
    for (const char *name : {"Clark", "Adams"}) {
        tst_org_orgb_windows::SearchScript script(office->MemberLookupDlg);
        script.add(QLatin1String(name));
        office->OfficeMemberSDS->Insert();
        office->OfficeMemberSDS->Post();
    }
    // A holder whose member record is gone shows no name.
    exec(QStringLiteral("INSERT INTO MEMBER_OFFICE (OFFICE_CODE, MEMBER_TABLE_ID) VALUES ('PRES', "
                        "99)"));
    // The row for member 99 was written past the dataset, so it has to be read again to show up.
    office->OfficeMemberSDS->Close();
    office->OfficeMemberSDS->Open();
    QCOMPARE(office->OfficeMemberSDS->RecordCount(), 3);
    // FullName is put together from other fields, so a click on its title has to sort by the last
    // name, first name and initial behind it, within the office.
    office->RosterGrid->DoTitleButtonClick(QStringLiteral("FullName"));
    QCOMPARE(office->OfficeMemberSDS->IndexFieldNames(),
             QStringLiteral("OFFICE_CODE;LAST_NAME;FIRST_NAME;MI"));
    office->OfficeMemberSDS->Last();
    QCOMPARE(office->OfficeMemberSDS->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("CLARK, PAT"));
    // The holder without a member record has no last name and sorts ahead of Adams and Clark.
    office->OfficeMemberSDS->First();
    QVERIFY(office->OfficeMemberSDS->FieldByName(QStringLiteral("FullName"))->AsString().isEmpty());

    auto *skills = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TSkillChoiceForm")));
    QVERIFY(skills);
    auto *skill = orgtest::openEditor<TSkillEditForm>(m_main, skills, QStringLiteral("WELD"));
    QVERIFY(skill);
    QCOMPARE(skill->SkillMemberSDS->RecordCount(), 1);
    // Answering No must leave the one row from the fixture in place.
    m_prompts.expectMessage(mrNo, organisation::event_messages::SSkillClearQuestion);
    skill->ClearListClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SKILL")), 1);
    m_prompts.expectMessage(mrYes, organisation::event_messages::SSkillClearQuestion);
    // The message names the number removed, which is 1 for this list.
    m_prompts.expectMessage(mrOk, QStringLiteral("1 member records were removed."));
    skill->ClearListClick(nullptr);
    QCOMPARE(skill->SkillMemberSDS->RecordCount(), 0);
    // An empty list is refused with an exception before any question is asked, so no prompt is
    // announced for this click.
    QCOMPARE(tst_org_orgb_windows::raised([&] { skill->ClearListClick(nullptr); }),
             organisation::roster_messages::SNothingToClear);
}

void OrgOrgbWindowsTest::worksiteEditor()
{
    // init does not touch worksites or employers, so this test clears its own rows and writes the
    // employer in a way that also works when it is already there.
    exec(QStringLiteral("DELETE FROM WORKSITE WHERE EMPLOYER_CODE = 'ORGB'"));
    exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES "
                        "('ORGB', 'Orgb Stevedores') MATCHING (EMPLOYER_CODE)"));
    exec(QStringLiteral("INSERT INTO WORKSITE (EMPLOYER_CODE, WORKSITE_CODE, "
                        "WORKSITE_DESCRIPTION, CITY) VALUES ('ORGB', 'T5', 'Terminal 5', "
                        "'SEATTLE')"));
    auto *tree = qobject_cast<TCustomEmployerChoiceForm *>(
        orgtest::openForm(m_main, QStringLiteral("TEmployerChoiceForm")));
    QVERIFY(tree);
    // Both keys have to be set before the dataset opens, as a worksite is known by employer and
    // code together.
    tree->WorksiteSDS->QueryParams()
        .ParamByName(QStringLiteral("EMPLOYER_CODE"))
        .SetValue(QStringLiteral("ORGB"));
    tree->WorksiteSDS->QueryParams()
        .ParamByName(QStringLiteral("WORKSITE_CODE"))
        .SetValue(QStringLiteral("T5"));
    tree->WorksiteSDS->Open();
    auto *worksite = static_cast<TWorksiteEditForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TWorksiteEditForm")), tree->TreeView()));
    QVERIFY(worksite);
    worksite->Show();
    // The editor works on the tree's own dataset and does not open a second one.
    QCOMPARE(worksite->DetailEditSource->DataSet(), static_cast<TDataSet *>(tree->WorksiteSDS));
    QCOMPARE(worksite->CityEdit->text(), QStringLiteral("SEATTLE"));
    QCOMPARE(worksite->Caption(), QStringLiteral("Worksites"));
}

TOrgEventEditForm *OrgOrgbWindowsTest::openOrgEvent()
{
    auto *list = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TOrgEventChoiceForm")));
    // A QVERIFY cannot be used in a function that returns a value, so failure is passed on as null
    // and checked by the caller.
    if (!list)
        return nullptr;
    auto *edit = orgtest::openEditor<TOrgEventEditForm>(m_main, list, QStringLiteral("PICNIC"));
    if (!edit)
        return nullptr;
    // The mode is set first and then applied to the sheets. In this mode the target sheet shows
    // and the plain member sheet does not.
    edit->EventEditMode = eemCombined;
    edit->ApplyEditMode();
    return edit;
}

void OrgOrgbWindowsTest::organizingTargetList()
{
    TOrgEventEditForm *edit = openOrgEvent();
    QVERIFY(edit);
    QVERIFY(edit->TargetSheet->TabVisible());
    QVERIFY(!edit->MemberSheet->TabVisible());
    // No condition chosen.
    QCOMPARE(tst_org_orgb_windows::raised([&] { edit->CreateAddClick(nullptr); }),
             omsg::SNoCondition);
    // The employer list offers the employers on file; this fixture has none, so ACME is put in.
    edit->TargetConditions->Lists[0]->clear();
    // The list owns the item, so the pointer stays good until the list is cleared or the editor
    // goes.
    auto *item = new QListWidgetItem(QStringLiteral("ACME"), edit->TargetConditions->Lists[0]);
    // The code is kept as item data beside the visible text, as a condition needs the code and the
    // text is for the user.
    item->setData(Qt::UserRole, QStringLiteral("ACME"));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    // The list is still empty, so there is no question about clearing it: only the confirmation
    // and then the result, with 2 for Adams and Baker.
    m_prompts.expectMessage(mrOk, omsg::SAboutToAdd);
    m_prompts.expectMessage(mrOk, omsg::SAddComplete + QStringLiteral("2"));
    edit->CreateAddClick(nullptr);
    QCOMPARE(edit->EventMemberSDS->RecordCount(), 2);
    QCOMPARE(edit->CountLabel->Caption(), QStringLiteral("Count: 2"));
    // A successful add takes the ticks off again, so the next step has to set them anew.
    QCOMPARE(item->checkState(), Qt::Unchecked);

    // Adding the same people again without clearing overlaps; the list stays.
    item->setCheckState(Qt::Checked);
    // Now that the list holds people, the question about clearing comes first. No goes on to the
    // confirmation, and then the overlap refuses the add.
    m_prompts.expectMessage(mrNo, QStringLiteral("This list already contains 2 people. Clear the "
                                                 "list before adding new people?"));
    m_prompts.expectMessage(mrOk, omsg::SAboutToAdd);
    m_prompts.expectMessage(mrOk, omsg::SOverlap);
    edit->CreateAddClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT")), 2);
    // Cancel at the second question leaves the list whole even after "Yes, clear it".
    m_prompts.expectMessage(mrYes, omsg::SClearFirst);
    // The tick was not set again, so the refused add must have left it; otherwise this click would
    // raise SNoCondition. Clearing waits for the last question, which is why Cancel here loses
    // nothing.
    m_prompts.expectMessage(mrCancel, omsg::SAboutToAdd);
    edit->CreateAddClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT")), 2);

    // The display filter narrows the tracking list; Clear shows everyone again.
    edit->DisplayConditions->Lists[1]->clear();
    // The second list holds the statuses. Nobody on the list has status X, so the filter should
    // leave no one.
    auto *status = new QListWidgetItem(QStringLiteral("X"), edit->DisplayConditions->Lists[1]);
    status->setData(Qt::UserRole, QStringLiteral("X"));
    status->setFlags(status->flags() | Qt::ItemIsUserCheckable);
    status->setCheckState(Qt::Checked);
    edit->SetFilterClick(nullptr);
    QVERIFY(edit->DisplayQueryOn);
    // The rows are only hidden; the table still holds both people, as the count after
    // ClearFilterClick shows.
    QCOMPARE(edit->EventMemberSDS->RecordCount(), 0);
    edit->ClearFilterClick(nullptr);
    QVERIFY(!edit->DisplayQueryOn);
    QCOMPARE(edit->EventMemberSDS->RecordCount(), 2);

    // Reduce by the employer, then clear.
    exec(QStringLiteral("INSERT INTO MEMBER_EVENT (EVENT_CODE, MEMBER_TABLE_ID) VALUES ('PICNIC', "
                        "3)"));
    // Ticks ACME once more. Clark from BOLT was added above so that the reduction leaves someone:
    // Adams and Baker go and one row stays.
    item->setCheckState(Qt::Checked);
    m_prompts.expectMessage(mrOk, omsg::SAboutToReduce);
    m_prompts.expectMessage(mrOk, omsg::SReduced);
    edit->ReduceListClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT")), 1);
    m_prompts.expectMessage(mrOk, omsg::SAboutToClear);
    m_prompts.expectMessage(mrOk, omsg::SCleared);
    edit->ClearListClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT")), 0);
    // The label has to follow the clear without the editor being opened again.
    QCOMPARE(edit->CountLabel->Caption(), QStringLiteral("Count: 0"));
}

void OrgOrgbWindowsTest::organizingOccurrencesAndAttendance()
{
    TOrgEventEditForm *edit = openOrgEvent();
    QVERIFY(edit);
    edit->PageControl1->SetActivePage(edit->OccurrencesSheet);
    QCOMPARE(edit->LocationList->count(), 2);
    // Both dates are still blank, so there is no range to generate for.
    QVERIFY(!edit->GenerateButton->isEnabled());
    // Dates as the user picks them (the pickers' own change signal).
    edit->FromDatePicker->setDate(QDate(2025, 3, 3));
    // Both dates are set, but the last lies before the first, which keeps the button off.
    edit->ToDatePicker->setDate(QDate(2025, 3, 1));
    QVERIFY(!edit->GenerateButton->isEnabled());
    edit->FromDatePicker->setDate(QDate(2025, 3, 1));
    edit->ToDatePicker->setDate(QDate(2025, 3, 3));
    QVERIFY(edit->GenerateButton->isEnabled());
    // Ticks both locations, so three days give six occurrences.
    edit->AllLocationsClick(nullptr);
    m_prompts.expectMessage(mrOk, omsg::SOccurrencesInserted);
    edit->GenerateClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EVENT_OCCURRENCE")), 6);
    // After a successful run the ticks and dates are reset, so a second click cannot ask for the
    // same range again.
    QCOMPARE(edit->LocationList->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(edit->FromDatePicker->IsBlank());
    // The grid's dataset shows the new rows without being opened again by hand.
    QCOMPARE(edit->OccurrenceSDS->RecordCount(), 6);

    // Attendance for one occurrence: a new row is that occurrence's, attending.
    edit->PageControl1->SetActivePage(edit->AttendanceEntrySheet);
    // One entry for each occurrence just generated.
    QCOMPARE(edit->OccurrenceCombo->count(), 6);
    // The entries carry the text made from location and date, so the occurrence is found by that
    // and not by its place in the list.
    const int hall = edit->OccurrenceCombo->findText(QStringLiteral("HALL: 03/02/2025"));
    QVERIFY(hall >= 0);
    edit->OccurrenceCombo->setCurrentIndex(hall);
    // Entry is tied to the chosen occurrence, and its dataset opens only once one has been chosen.
    edit->OccurrenceChoiceChange();
    QVERIFY(edit->AttendanceEntrySDS->Active());
    {
        // Attendance has a lookup dialog of its own, so the script must watch that one and not the
        // roster's.
        tst_org_orgb_windows::SearchScript script(edit->AttendanceLookupDlg);
        script.add(QStringLiteral("Baker"));
        edit->AttendanceEntrySDS->Insert();
        QCOMPARE(script.pending(), 0);
    }
    edit->AttendanceEntrySDS->Post();
    // The test gave only the name. Event, date and location come from the chosen occurrence, and
    // 'Y' is the value a new row starts with.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_EVENT_ATTENDANCE WHERE "
                                  "EVENT_CODE = 'PICNIC' AND EVENT_DATE = '2025-03-02' AND "
                                  "LOCATION_CODE = 'HALL' AND MEMBER_TABLE_ID = 2 AND "
                                  "ATTENDANCE_CODE = 'Y'")),
             1);

    // The view: one column per date of the range, one row per member.
    edit->PageControl1->SetActivePage(edit->AttendanceViewSheet);
    edit->ViewFromPicker->SetDate(TDateTime::fromDate(QDate(2025, 3, 1)));
    // The occurrences on 3 March fall outside the range and must not add a column.
    edit->ViewToPicker->SetDate(TDateTime::fromDate(QDate(2025, 3, 2)));
    edit->DisplayClick(nullptr);
    QStandardItemModel *model = edit->AttendanceViewModel;
    // The member's name takes the first column, followed by 1 and 2 March.
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->rowCount(), 1);
    // The title without a time, with each ~ turned into a line end; this is why it closes with an
    // empty line.
    QCOMPARE(model->horizontalHeaderItem(2)->text(), QStringLiteral("Mar\n2\n'25\n"));
    QCOMPARE(model->item(0, 0)->text(), QStringLiteral("BAKER, PAT"));
    // Column 2 is 2 March, the day entered for Baker.
    QCOMPARE(model->item(0, 2)->text(), QStringLiteral("Y"));
}

void OrgOrgbWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Pictures are made only when a folder is named, so an ordinary run skips this test.
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    // One person not yet contacted and one already called, so the tracking sheet shows both kinds
    // of row.
    for (const char *sql :
         {"INSERT INTO MEMBER_EVENT (EVENT_CODE, MEMBER_TABLE_ID, MEMBER_EVENT_STATUS_CODE, "
          "EVENT_ATTENDANCE_CODE) VALUES ('PICNIC', 1, 'No Contact', '')",
          "INSERT INTO MEMBER_EVENT (EVENT_CODE, MEMBER_TABLE_ID, MEMBER_EVENT_STATUS_CODE, "
          "EVENT_ATTENDANCE_CODE) VALUES ('PICNIC', 2, 'Called', 'Y')"})
        exec(QLatin1String(sql));
    TOrgEventEditForm *edit = openOrgEvent();
    QVERIFY(edit);
    edit->PageControl1->SetActivePage(edit->TrackingSheet);
    edit->resize(1000, 620);
    // Lets the new size and the chosen sheet be laid out before the picture is taken.
    QCoreApplication::processEvents();
    edit->grab().save(QDir(dir).filePath(QStringLiteral("orgb.png")));
    auto *tree = qobject_cast<TCustomDivisionChoiceForm *>(
        orgtest::openForm(m_main, QStringLiteral("TDivisionChoiceForm")));
    QVERIFY(tree);
    // Opens all levels so that the picture shows the districts and not just the country.
    tree->TreeView()->expandAll();
    tree->resize(420, 360);
    QCoreApplication::processEvents();
    tree->grab().save(QDir(dir).filePath(QStringLiteral("orgb-divisions.png")));
}

// Real widgets are shown here, so this program needs the full GUI application.
QTEST_MAIN(OrgOrgbWindowsTest)
#include "tst_org_orgb_windows.moc"
