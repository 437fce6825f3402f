// The committee, report-code and directory windows on an embedded database.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormClasses.h"
#include "framework/SearchFormReg.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/zbvSearchMember.h"
#include "organisation/CodeGroupInstall.h"
#include "organisation/CommitteeAttendanceModel.h"
#include "organisation/CommitteeChoice.h"
#include "organisation/Directory.h"
#include "organisation/DirectoryMerge.h"
#include "organisation/ReportCodeChoice.h"
#include "organisation/core/CodeGroupRosters.h"
#include "organisation/core/CommitteeAttendance.h"
#include "organisation/core/DirectoryRecords.h"
#include "organisation/tests/OrgWindowsTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace cmsg = organisation::committee_messages;
namespace rmsg = organisation::roster_messages;
namespace dmsg = organisation::directory_messages;

namespace tst_org_codes_windows {

/// The message an action raised; empty when it raised none.
template <class F> QString raised(F &&action)
{
    // The EAbort handler stands ahead of the one for Exception, so a silent abort yields the
    // marker <abort> and not a message text. Tests can then tell three outcomes apart: normal
    // return (empty), abort, and an error with its message. Exceptions of other types pass
    // through.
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
class TCodesTestMemberSearchForm : public TzbvMemberSearchForm
{
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    // initTestCase registers this class under the name TzbvMemberSearchForm, so the search runs
    // with default-constructed options and its results do not depend on stored settings.
    TMemberSearchOptions SearchOptions() const override { return TMemberSearchOptions(); }
};

/// Drives the search form of `Dialog` each time it shows: the next action of the queue runs on
/// the shown form (a search for a last name, or a cancel).
class SearchScript : public QObject
{
public:
    // The script works from a timer because the tests have no other way in: they call Insert() and
    // check pending() straight afterwards, so the search form must be served while that call is
    // still running. The timer starts at once, but ticks do nothing until a name is queued and the
    // form is on screen.
    explicit SearchScript(TzbvDBLookupDlg *Dialog,
                          const QString &EditName = QStringLiteral("LastnameEdit"))
        : m_dialog(Dialog), m_editName(EditName)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    /// Searches for `LastName` (empty: cancels the form).
    void add(const QString &LastName) { m_names << LastName; }
    // Zero after the tested call proves that each queued action met a shown form. A search that
    // was never opened would leave its entry here.
    int pending() const { return int(m_names.size()); }

private:
    // Performs at most one queued action per tick, and only on a visible form that has not been
    // answered yet. Otherwise it returns and leaves the queue untouched for the next tick.
    void tick()
    {
        // A window that closes itself takes its search with it.
        if (!m_dialog)
            return;
        TzbvSearchForm *form = m_dialog->SearchForm();
        // A modal result other than mrNone means the form has been answered and is on its way out.
        // Without this test the next entry could be spent on the closing form and be missing when
        // the search is shown again.
        if (m_names.isEmpty() || !form || !form->isVisible() || form->ModalResult() != mrNone)
            return;
        // The entry leaves the queue before any click, so a tick delivered while the click is
        // being handled cannot carry out the same action twice.
        const QString name = m_names.takeFirst();
        if (name.isEmpty()) {
            form->BitBtn1->click();
            return;
        }
        // findChild compares object names with case, so the name must match exactly: the directory
        // search needs LastNameEdit, while the default LastnameEdit fits the member search. A
        // cancel never gets this far and works with either.
        auto *edit = form->findChild<QLineEdit *>(m_editName);
        // The form can be shown several times in one script, so text from the previous search is
        // removed before the new name is typed.
        edit->clear();
        QTest::keyClicks(edit, name);
        QTest::mouseClick(form->SearchBtn, Qt::LeftButton);
    }

    // The script does not own the dialog. The guarded pointer turns null when the window takes the
    // dialog with it, which is what tick() tests first.
    QPointer<TzbvDBLookupDlg> m_dialog;
    QString m_editName;
    QStringList m_names;
    QTimer m_timer;
};

} // namespace tst_org_codes_windows

// The slots share one database, connection and main window, made once in initTestCase. Rows,
// utility objects and the prompt script are renewed by init() before each slot, so slots do not
// depend on one another's data. Windows opened by a slot belong to the main window, which is how
// cleanup() finds them.
class OrgCodesWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void committeeAttendance();
    void rosterInsertProtocols();
    void codeClearLists();
    void directoryByKey();
    void directoryEmailNotes();
    void mergeDialog();
    void screenshot();

private:
    int count(const QString &sql);
    void exec(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Constructed with m_owner, which is declared earlier and therefore outlives it.
    // cleanupTestCase resets this pointer explicitly, before the database and the owner go.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Answers the prompts that windows raise. A test queues the expected prompt before the action
    // that shows it, and cleanup() fails the test for a prompt too many or too few.
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
};

// Returns the first value of the query as an integer, so it also reads a single key: mergeDialog
// uses it to fetch DIRECTORY_TABLE_ID instead of a row count.
int OrgCodesWindowsTest::count(const QString &sql)
{
    return m_db->queryValue(sql).toInt();
}

void OrgCodesWindowsTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

// The form and search classes are registered first because the tests open windows by class name.
// The registry directory and the prompt service are replaced before the connection and the main
// window are made, so nothing after that point uses the normal ones.
void OrgCodesWindowsTest::initTestCase()
{
    InstallCodeGroupForms();
    RegisterFrameworkSearchForms();
    RegisterSearchFormClass<tst_org_codes_windows::TCodesTestMemberSearchForm>(
        QStringLiteral("TzbvMemberSearchForm"));
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 700);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Application lets go of the main form before it is deleted, and the connection closes only after
// the windows are gone. The prompt service is then unset because it is a member of this object and
// would otherwise be left as a dangling global pointer.
void OrgCodesWindowsTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Runs before each slot: makes new global utility objects, empties the prompt script and rebuilds
// the same small set of rows. The tests rely on the exact keys and counts written here.
void OrgCodesWindowsTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    // The order goes from referring rows to the rows they refer to: attendance before meetings,
    // rosters before committees, codes before categories, notes and contacts before directory
    // entries, and members last.
    for (const char *table :
         {"MEMBER_MEETING", "MEETING", "MEMBER_COMMITTEE", "COMMITTEE", "MEMBER_CODE",
          "DIRECTORY_CODE", "CATEGORY_CODE", "DIRECTORY_NOTE", "CONTACT", "DIRECTORY", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    int key = 0;
    // The first arg call fills both %1 places with the key: Adams becomes 1 with number 100000001,
    // Baker 2 and Clark 3. Only the mixed-case name is written here, while the tests later read
    // the names in capitals.
    for (const char *name : {"Adams", "Baker", "Clark"})
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                            "FIRST_NAME_MIXED, INACTIVE_RECORD) VALUES (%1, '10000000%1', '%2', "
                            "'Pat', 'F')")
                 .arg(++key)
                 .arg(QLatin1String(name)));
    exec(QStringLiteral("INSERT INTO COMMITTEE (COMMITTEE_CODE, DESCRIPTION) VALUES ('SAFETY', "
                        "'Health and safety')"));
    for (const char *date : {"2024-03-05", "2024-03-12", "2024-03-14"})
        exec(QStringLiteral("INSERT INTO MEETING (COMMITTEE_CODE, MEETING_DATE) VALUES "
                            "('SAFETY', '%1')")
                 .arg(QLatin1String(date)));
    exec(QStringLiteral("INSERT INTO MEMBER_COMMITTEE (COMMITTEE_CODE, MEMBER_TABLE_ID) VALUES "
                        "('SAFETY', 1)"));
    exec(QStringLiteral("INSERT INTO MEMBER_COMMITTEE (COMMITTEE_CODE, MEMBER_TABLE_ID) VALUES "
                        "('SAFETY', 2)"));
    // Clark (3) has an attendance mark without being on the roster, whereas Adams and Baker are on
    // the roster without a mark. The attendance list therefore starts with one row, and adding the
    // roster brings it to three.
    exec(QStringLiteral("INSERT INTO MEMBER_MEETING VALUES ('SAFETY', 3, '2024-03-14', 'P')"));
    exec(QStringLiteral("INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('PAC', "
                        "'Political action')"));
    // Entry 10 has a name and an organization and entry 20 has no first name. The keys 10 and 20
    // are used literally by the directory and merge tests.
    exec(QStringLiteral("INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, LAST_NAME, FIRST_NAME, "
                        "ORGANIZATION, CITY, STATE) VALUES (10, 'DOYLE', 'ANN', 'CITY HALL', "
                        "'PORTSIDE', 'CA')"));
    exec(QStringLiteral("INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, LAST_NAME, ORGANIZATION) "
                        "VALUES (20, 'EVANS', 'DAILY NEWS')"));
}

void OrgCodesWindowsTest::cleanup()
{
    // The windows are freed and the remaining events delivered while FormUtility and INIForm still
    // exist; those globals are deleted afterwards.
    for (TForm *form : m_main->findChildren<TForm *>())
        form->Free();
    QCoreApplication::processEvents();
    delete FormUtility;
    delete INIForm;
    // The checks come last because a failing macro returns at once and would skip the deletions
    // above. The first catches prompts nobody expected, the second expected prompts that never
    // appeared.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void OrgCodesWindowsTest::committeeAttendance()
{
    auto *choice = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TCommitteeChoiceForm")));
    QVERIFY(choice);
    auto *edit = orgtest::openEditor<TCommitteeEditForm>(m_main, choice, QStringLiteral("SAFETY"));
    QVERIFY(edit);
    QCOMPARE(edit->CommitteeMemberSDS->RecordCount(), 2);
    // The roster's office is chosen from this committee's offices only.
    exec(QStringLiteral("INSERT INTO COMMITTEE (COMMITTEE_CODE) VALUES ('OTHER')"));
    exec(QStringLiteral("INSERT INTO COMMITTEE_OFFICE (COMMITTEE_CODE, OFFICE_CODE, DESCRIPTION) "
                        "VALUES ('SAFETY', 'CHAIR', 'Chair')"));
    exec(QStringLiteral("INSERT INTO COMMITTEE_OFFICE (COMMITTEE_CODE, OFFICE_CODE) VALUES "
                        "('OTHER', 'TREASURER')"));
    // The column is found through its field name, so the test does not depend on the grid's column
    // order.
    int officeColumn = -1;
    for (int c = 0; c < edit->RosterGrid->Model()->columnCount(); ++c)
        if (TField *f = edit->RosterGrid->Model()->fieldAt(c);
            f && f->FieldName() == QLatin1String("OFFICE_CODE"))
            officeColumn = c;
    QVERIFY(officeColumn >= 0);
    const QModelIndex office = edit->RosterGrid->Model()->index(0, officeColumn);
    // The editor is made directly through the delegate and not opened by the grid, so the test
    // owns it. The unique_ptr deletes it before the grid, its parent, is freed in cleanup().
    std::unique_ptr<QWidget> editor(edit->RosterGrid->itemDelegate()->createEditor(
        edit->RosterGrid, QStyleOptionViewItem(), office));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    // Two entries are the one at index 0 and CHAIR at index 1. An office list that ignored the
    // committee would also offer TREASURER of OTHER and count three.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemData(1).toString(), QStringLiteral("CHAIR"));
    combo->setCurrentIndex(1);
    // setModelData only changes the field of the current roster row; the database sees the new
    // office after Post() below.
    edit->RosterGrid->itemDelegate()->setModelData(combo, edit->RosterGrid->Model(), office);
    QCOMPARE(edit->CommitteeMemberSDS->FieldByName(QStringLiteral("OFFICE_CODE"))->AsString(),
             QStringLiteral("CHAIR"));
    edit->CommitteeMemberSDS->Post();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COMMITTEE WHERE OFFICE_CODE = "
                                  "'CHAIR'")),
             1);

    edit->PageControl1->SetActivePage(edit->AttendanceSheet);
    edit->SetupAttendanceTable();
    organisation::CommitteeAttendanceModel *model = edit->AttendanceModel();
    // Three meetings give three date columns after the fixed ones. They stand at 4 to 6 with the
    // newest first: 14, 12 and 5 March. The last header keeps its line break although its month
    // line is empty.
    QCOMPARE(model->columnCount(), organisation::CommitteeAttendanceModel::FixedColumns + 3);
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Mar '24\nThu 14"));
    QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Mar '24\nTue 12"));
    QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("\nTue 5"));
    QCOMPARE(model->rowCount(), 1);

    // "Add": keep the listed member (No), add the two roster members.
    m_prompts.expectMessage(mrYes, cmsg::SAddFromRoster);
    m_prompts.expectMessage(mrNo, cmsg::SEraseExisting);
    edit->AddButtonClick(nullptr);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("ADAMS"));

    // Setting a cell writes the mark to the database at once, without a separate post. Row 0 is
    // Adams and column 6 is the oldest meeting, so the row to look for is member 1 on 5 March.
    QVERIFY(model->setData(model->index(0, 6), QStringLiteral("E")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_MEETING WHERE MEMBER_TABLE_ID = 1 "
                                  "AND MEETING_DATE = '2024-03-05' AND ATTENDANCE_CODE = 'E'")),
             1);

    // A roster member added meanwhile rebuilds the list on the next visit; no change reuses it.
    const QModelIndex before = model->index(0, 0);
    edit->SetupAttendanceTable();
    QVERIFY(before.isValid());
    // The deletion works on the row of the current cell, here Adams. The confirmation must be
    // typed in capitals: "yes" leaves the three rows alone, while "YES" removes the member's row
    // along with the E mark stored above.
    edit->AttendanceGrid->setCurrentIndex(model->index(0, 4));
    m_prompts.expectInput(QStringLiteral("yes"));
    edit->DeleteAttendanceClick(nullptr);
    QCOMPARE(model->rowCount(), 3);
    m_prompts.expectInput(QStringLiteral("YES"));
    edit->DeleteAttendanceClick(nullptr);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_MEETING WHERE MEMBER_TABLE_ID = 1")),
             0);
}

void OrgCodesWindowsTest::rosterInsertProtocols()
{
    // Protocol A (committee): a cancelled search leaves the roster as it was.
    auto *committees = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TCommitteeChoiceForm")));
    QVERIFY(committees);
    auto *committee =
        orgtest::openEditor<TCommitteeEditForm>(m_main, committees, QStringLiteral("SAFETY"));
    QVERIFY(committee);
    {
        // Each script lives in its own block, so its timer is gone before another script is
        // attached to the same dialog; two live scripts would compete for one form. The empty name
        // queued here cancels the search.
        tst_org_codes_windows::SearchScript script(committee->MemberLookupDlg);
        script.add(QString());
        committee->CommitteeMemberSDS->Insert();
        QCOMPARE(script.pending(), 0);
    }
    QCOMPARE(committee->CommitteeMemberSDS->State(), dsBrowse);
    QCOMPARE(committee->CommitteeMemberSDS->RecordCount(), 2);
    // A chosen member fills the row, which waits in insert state until it is posted.
    {
        tst_org_codes_windows::SearchScript script(committee->MemberLookupDlg);
        script.add(QStringLiteral("Clark"));
        committee->CommitteeMemberSDS->Insert();
        QCOMPARE(script.pending(), 0);
    }
    TDataSet *roster = committee->CommitteeMemberSDS;
    // Unlike the codes roster further down, the committee roster leaves the found member in an
    // unposted row. Key, name and today's date are already filled in, and RosterInsert is still
    // set until the user posts or cancels.
    QCOMPARE(roster->State(), dsInsert);
    QCOMPARE(roster->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), 3);
    QCOMPARE(roster->FieldByName(QStringLiteral("LAST_NAME"))->AsString(), QStringLiteral("CLARK"));
    QCOMPARE(roster->FieldByName(QStringLiteral("MEMBER_DATE"))->AsDateTime().toDate(),
             QDate::currentDate());
    QVERIFY(committee->RosterInsert);
    roster->Post();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COMMITTEE WHERE COMMITTEE_CODE = "
                                  "'SAFETY' AND MEMBER_TABLE_ID = 3")),
             1);

    // Protocol B (codes): the search stays in use; the same member twice is written once.
    auto *codes = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TCodeChoiceForm")));
    QVERIFY(codes);
    auto *code = orgtest::openEditor<TCodeEditForm>(m_main, codes, QStringLiteral("PAC"));
    QVERIFY(code);
    // Queued before the insert because the message appears while the search is still in use. Only
    // the second Clark raises it, so it is expected once.
    m_prompts.expectMessage(mrOk, rmsg::SMemberAlreadyAdded);
    {
        tst_org_codes_windows::SearchScript script(code->MemberLookupDlg);
        // Four steps run within one Insert(): Clark is written, Adams is written, the second Clark
        // is refused with the message, and the empty name ends the search. Two rows remain and the
        // dataset is back in browse state without a Post() from the test.
        for (const char *name : {"Clark", "Adams", "Clark", ""})
            script.add(QLatin1String(name));
        // The plain insert gives way to the search silently.
        QCOMPARE(tst_org_codes_windows::raised([&] { code->CodeMemberSDS->Insert(); }),
                 QStringLiteral("<abort>"));
        QCOMPARE(script.pending(), 0);
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CODE WHERE CATEGORY_CODE = 'PAC'")),
             2);
    QCOMPARE(code->CodeMemberSDS->RecordCount(), 2);
    QCOMPARE(code->CodeMemberSDS->State(), dsBrowse);

    // A directory entry is chosen in the directory search and written when posted; the same
    // entry again is refused by the database.
    TDataSet *entries = code->DirectoryCodeSDS;
    for (int round = 0; round < 2; ++round) {
        tst_org_codes_windows::SearchScript script(code->DirectoryLookupDlg,
                                                   QStringLiteral("LastNameEdit"));
        script.add(QStringLiteral("EVANS"));
        entries->Insert();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(entries->FieldByName(QStringLiteral("DIRECTORY_TABLE_ID"))->AsInteger(), 20);
        QCOMPARE(entries->FieldByName(QStringLiteral("ORGANIZATION"))->AsString(),
                 QStringLiteral("DAILY NEWS"));
        const QString error = tst_org_codes_windows::raised([&] { entries->Post(); });
        // One comparison covers both rounds: the first post must succeed and the second must raise
        // an error. After the refusal the row is still being inserted, so Cancel() is needed to
        // drop it.
        QCOMPARE(error.isEmpty(), round == 0);
        if (!error.isEmpty())
            entries->Cancel();
    }
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DIRECTORY_CODE WHERE CATEGORY_CODE = "
                                  "'PAC' AND DIRECTORY_TABLE_ID = 20")),
             1);
}

void OrgCodesWindowsTest::codeClearLists()
{
    auto *choice = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TCodeChoiceForm")));
    QVERIFY(choice);
    // A double-click opens the editor on its member roster.
    QVERIFY(choice->SetSelection(QStringLiteral("PAC")));
    // The handler is called directly with the viewer as its sender. The editor is then looked up
    // among the main window's children, because this call does not return it.
    choice->DBListViewer->NewDblClick(choice->DBListViewer);
    QCoreApplication::processEvents();
    auto *edit = m_main->findChild<TCodeEditForm *>();
    QVERIFY(edit);
    QCOMPARE(edit->PageControl1->ActivePage(), edit->MemberSheet);
    // An empty roster is refused with an error before any question is asked. No prompt is queued
    // here, so a question shown first would make cleanup() fail.
    QCOMPARE(tst_org_codes_windows::raised([&] { edit->ClearMembersClick(nullptr); }),
             rmsg::SNothingToClear);

    exec(QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (1, "
                        "'PAC')"));
    exec(QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (2, "
                        "'PAC')"));
    exec(QStringLiteral("INSERT INTO DIRECTORY_CODE VALUES ('PAC', 10)"));
    // The rows were inserted behind the editor's back; both datasets must be closed and opened
    // again to see them.
    edit->CodeMemberSDS->Close();
    edit->CodeMemberSDS->Open();
    edit->DirectoryCodeSDS->Close();
    edit->DirectoryCodeSDS->Open();
    QCOMPARE(edit->CodeMemberSDS->RecordCount(), 2);

    m_prompts.expectMessage(mrNo, QStringLiteral("remove all members"));
    edit->ClearMembersClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CODE")), 2);
    m_prompts.expectMessage(mrYes, QStringLiteral("remove all members"));
    // The closing message reports the number removed, so it must say 2 for Adams and Baker. DOYLE
    // stays in the directory list, which shows that clearing members touches only the member
    // roster.
    m_prompts.expectMessage(mrOk, QStringLiteral("2 member records were removed."));
    edit->ClearMembersClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CODE")), 0);
    QVERIFY(edit->CodeMemberSDS->IsEmpty());
    QCOMPARE(edit->DirectoryCodeSDS->RecordCount(), 1);
    QCOMPARE(edit->DirectoryCodeSDS->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
             QStringLiteral("DOYLE"));
}

void OrgCodesWindowsTest::directoryByKey()
{
    auto *directory = qobject_cast<TCustomDirectoryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TDirectoryForm")));
    QVERIFY(directory);
    directory->GetDirectoryRecord(QStringLiteral("10"));
    QVERIFY(directory->DirectorySDS->Active());
    QCOMPARE(directory->DirectorySDS->RecordCount(), 1);
    QCOMPARE(directory->DirectorySDS->FieldByName(QStringLiteral("DisplayName"))->AsString(),
             QStringLiteral("DOYLE, ANN (CITY HALL)"));
    // Anything but a key shows no entry rather than reaching the search.
    directory->GetDirectoryRecord(QStringLiteral("10 OR 1=1"));
    QVERIFY(directory->DirectorySDS->IsEmpty());

    TStringList values;
    // The first call has no search field in its list and gives the message. After
    // DIRECTORY_TABLE_ID=20 is added the same request finds EVANS. Writing the command once in
    // capitals and once in small letters shows that case does not matter.
    m_prompts.expectMessage(mrOk, dmsg::SMissingSearchField);
    directory->GetFormRecord(QStringLiteral("SEARCH"), &values);
    values.Add(QStringLiteral("DIRECTORY_TABLE_ID=20"));
    directory->GetFormRecord(QStringLiteral("search"), &values);
    QCOMPARE(directory->DirectorySDS->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
             QStringLiteral("EVANS"));
}

void OrgCodesWindowsTest::directoryEmailNotes()
{
    // Only entry 10 gets an address. Of the two listed entries just one can be mailed, so one
    // address and one note are expected later.
    exec(QStringLiteral("UPDATE DIRECTORY SET E_MAIL = 'ANN@CITY.EXAMPLE' WHERE "
                        "DIRECTORY_TABLE_ID = 10"));
    QStringList sentTo;
    // Replaces the sending of mail with a recorder of the addresses. It holds a reference to the
    // local list, so the guard below has to remove it; being declared later, the guard runs before
    // the list is destroyed.
    framework::SetChoiceSendEmail(
        [&sentTo](const QString &Addresses, const QString &, bool,
                  std::function<void(const QString &, const QString &, const QString &,
                                     const QString &)>) { sentTo << Addresses; });
    const auto restore = qScopeGuard([] { framework::SetChoiceSendEmail({}); });
    auto *directory = qobject_cast<TCustomDirectoryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TDirectoryForm")));
    QVERIFY(directory);
    directory->DirectorySDS->Open(); // every entry, as a filter that lists all would
    QCOMPARE(directory->DirectorySDS->RecordCount(), 2);

    // The typed text becomes the note stored with each mailed entry. The total of one note below
    // shows that EVANS, who has no address, received none.
    m_prompts.expectInput(QStringLiteral("Invited to the rally"));
    directory->EmailEntries(true, true);
    QCOMPARE(sentTo, QStringList{QStringLiteral("ANN@CITY.EXAMPLE")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DIRECTORY_NOTE WHERE DIRECTORY_TABLE_ID = "
                                  "10 AND NOTE = 'Invited to the rally'")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DIRECTORY_NOTE")), 1);

    // The search-and-go start that ends without an entry closes the window again.
    QPointer<TForm> second = orgtest::openForm(m_main, QStringLiteral("TDirectoryForm"));
    auto *searchAndGo = qobject_cast<TCustomDirectoryForm *>(second.data());
    tst_org_codes_windows::SearchScript script(searchAndGo->DirectoryLookupDlg);
    script.add(QString());
    searchAndGo->GetDirectoryRecord(QStringLiteral("SEARCHANDGO"));
    QCoreApplication::processEvents();
    // Both outcomes count as closed: the window already deleted, which empties the guarded
    // pointer, or still existing but hidden.
    QVERIFY(!second || !second->isVisible());
}

void OrgCodesWindowsTest::mergeDialog()
{
    exec(QStringLiteral("INSERT INTO DIRECTORY_NOTE (DIRECTORY_NOTE_TABLE_ID, DIRECTORY_TABLE_ID, "
                        "NOTE) VALUES (1, 20, 'Called')"));
    TDirectoryMergeForm merge;
    // The button needs a source and a destination that differ. It stays disabled with neither set,
    // and also after 20 is offered as the destination for itself, which only raises a message.
    QVERIFY(!merge.MergeButton->Enabled());
    merge.SetSource(20, QStringLiteral("DAILY NEWS"));
    m_prompts.expectMessage(mrOk, dmsg::SSameRecord);
    merge.SetDestination(20, QStringLiteral("DAILY NEWS"));
    QVERIFY(!merge.MergeButton->Enabled());
    merge.SetDestination(10, QStringLiteral("CITY HALL"));
    QVERIFY(merge.MergeButton->Enabled());

    // Cancel leaves both entries in place and the dialog usable, so the second click can go
    // through with the merge.
    m_prompts.expectMessage(mrCancel, dmsg::SConfirmMerge);
    merge.MergeButtonClick(nullptr);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DIRECTORY")), 2);
    m_prompts.expectMessage(mrYes, dmsg::SConfirmMerge);
    merge.MergeButtonClick(nullptr);
    QCOMPARE(merge.ModalResult(), mrOk);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DIRECTORY")), 1);
    // This reads the key on the only note, not a count. The note was written for entry 20, the
    // source, and must now belong to the surviving entry 10.
    QCOMPARE(count(QStringLiteral("SELECT DIRECTORY_TABLE_ID FROM DIRECTORY_NOTE")), 10);
}

void OrgCodesWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Pictures are made only on request. QSKIP leaves the slot here, so an ordinary run reports it
    // as skipped and opens no window.
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    // Together with Clark's mark from init() these give three rows holding the codes P, E and A,
    // so the attendance grid is filled without going through the Add button.
    exec(QStringLiteral("INSERT INTO MEMBER_MEETING VALUES ('SAFETY', 1, '2024-03-14', 'P')"));
    exec(QStringLiteral("INSERT INTO MEMBER_MEETING VALUES ('SAFETY', 1, '2024-03-12', 'E')"));
    exec(QStringLiteral("INSERT INTO MEMBER_MEETING VALUES ('SAFETY', 2, '2024-03-05', 'A')"));
    auto *choice = qobject_cast<TListChoiceEntryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TCommitteeChoiceForm")));
    QVERIFY(choice);
    auto *edit = orgtest::openEditor<TCommitteeEditForm>(m_main, choice, QStringLiteral("SAFETY"));
    QVERIFY(edit);
    edit->PageControl1->SetActivePage(edit->AttendanceSheet);
    edit->SetupAttendanceTable();
    QCoreApplication::processEvents();
    edit->resize(900, 480);
    edit->grab().save(QDir(dir).filePath(QStringLiteral("codes.png")));
    auto *directory = qobject_cast<TCustomDirectoryForm *>(
        orgtest::openForm(m_main, QStringLiteral("TDirectoryForm")));
    QVERIFY(directory);
    directory->GetDirectoryRecord(QStringLiteral("10"));
    directory->resize(900, 520);
    // Pending layout and paint events are handled before the window is grabbed, so the picture
    // shows the new size and content.
    QCoreApplication::processEvents();
    directory->grab().save(QDir(dir).filePath(QStringLiteral("codes-directory.png")));
    directory->MainPageControl->SetActivePage(directory->AddressSheet);
    QCoreApplication::processEvents();
    directory->grab().save(QDir(dir).filePath(QStringLiteral("codes-directory-address.png")));
}

// These tests need real widgets, hence the main function with a GUI application; the slots are run
// through the class's meta-object.
QTEST_MAIN(OrgCodesWindowsTest)
#include "tst_org_codes_windows.moc"
