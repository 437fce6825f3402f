// The class form's attendance and evaluation pages driven through their controls: the roster
// copied to the attendance list, session titles, a tick saved with its placeholder rule, the
// typed "YES" before a delete, the evaluation set-up's weight columns, the double-entry modes
// (Compare without check data, Complete with errors answered Cancel) and Calculate with the
// final grade type; screenshots of the pages.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBTreeView.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "dispatch/ClassAttendancePage.h"
#include "dispatch/ClassEvaluationPage.h"
#include "dispatch/ClassReportWriter.h"
#include "dispatch/ClassSession.h"
#include "dispatch/EducationInstall.h"
#include "dispatch/EducationTree.h"
#include "dispatch/tests/EducationTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwPreview.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace edu = dispatch::education;

namespace tst_disp_edub_windows {

// Drives the class form against a test database and checks grids, prompts and stored rows
// together. Process-wide services and the main form are set up once, while the class tables are
// emptied and refilled before each test, so a test may change rows freely. A test reaches the form
// by double-clicking the class in the education tree, and queues the prompts it expects before the
// click that raises them. After each test the open forms are freed, and an unexpected prompt, an
// unanswered expectation or a collected exception fails it. Only the roster report test swaps the
// report viewer for one that logs its calls.
TTreeNode *edubTreeNode(TzbvDBTreeView *tree, const QStringList &path)
{
    // Null means the root level, so the first key is looked up among the top-level items, and an
    // empty path gives null.
    TTreeNode *current = nullptr;
    for (const QString &key : path) {
        TTreeNode *found = nullptr;
        // Top-level items and children of an item are reached through different calls, so the
        // count here and the item below must pick the same source.
        const int count = current ? current->Count() : tree->topLevelItemCount();
        // The search stops at the first match, so among siblings with equal keys the first one
        // wins.
        for (int i = 0; i < count && !found; ++i) {
            auto *child =
                current ? current->Item(i) : static_cast<TTreeNode *>(tree->topLevelItem(i));
            if (TzbvDBTreeView::NodeKey(child) == key)
                found = child;
        }
        // A key that is not found gives null, not the deepest node reached, so a caller cannot
        // mistake a parent for the class.
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

/// The label texts the report writer stored for one page (numbered from 1).
QStringList storedTexts(TkzwPreview &preview, int number)
{
    QStringList texts;
    TKzwTempStore *store = preview.TempStore();
    TKzwPageRecord page;
    // ReadItem takes no page number, so the page has to be read first. A missing store or page
    // gives an empty list, which then fails the caller's checks for expected texts.
    if (!store || !store->ReadPageData(number, page))
        return texts;
    TKzwItemRecord item;
    // Only labels with text are kept. They are trimmed because the callers look for whole entries,
    // and padding would make "C1" miss.
    while (store->ReadItem(item))
        if (item.ItemType == kzwItemLabel && item.LabelLength > 0)
            texts.append(store->ReadString(item.LabelStart, item.LabelLength).trimmed());
    return texts;
}

// Screenshots are optional: without TH_SCREENSHOT_DIR nothing is written and the tests run the
// same.
void edubShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Saving an image does not create folders, so the whole path is made first; a folder that
    // already exists is no error.
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name));
}

/// Records what the class form asks of the report writer's viewer.
class EdubViewer : public IZorvViewer
{
public:
    // Calls are appended as they come, and the test compares the whole list, so a missing, extra
    // or reordered call fails it.
    QStringList log;
    void UpdateDirectoryVars(const QString &, const QString &, const QString &, const QString &,
                             const QString &) override
    {
    }
    void SetNoScalingDuringDisplay(bool) override {}
    void SetHeaderProcedure(std::function<void()>) override {}
    // Logs the file name and reports success without opening a report.
    bool OpenZorvaanReport(const QString &FileName, const QString &, bool, bool) override
    {
        log << QStringLiteral("open ") + FileName;
        return true;
    }
    bool DisplayOrPrintZorvaanReport(bool Preview, bool, bool, bool, bool) override
    {
        // Only the Preview flag is recorded; the other four arguments have no effect on the log.
        log << (Preview ? QStringLiteral("preview") : QStringLiteral("print"));
        return true;
    }
    QString OpenCustomKZWReport(const QString &, bool, const QString &) override { return {}; }
    void SetLayoutPageVisible(bool) override {}
    QString NewReportWithValues(const QString &, const QString &, const QStringList &) override
    {
        return {};
    }
    void OpenZorvanBriskquery(const QString &, bool, const QString &) override {}
    void EditReportLabel(const QString &Label, const QString &Caption) override
    {
        // Label changes are written with a bare equals sign and filters with spaces around it, so
        // "Final_Score=[Final_Score]" and "Class_Code = C1" cannot be confused in the log.
        log << Label + QLatin1Char('=') + Caption;
    }
    bool GetSQLFromQueryFields(TField *, TField *, QString &, bool) override { return false; }
    // The roster rows do not list "header", so a call to this method during those reports would
    // fail the comparison.
    void CreateKZWAutoHeader() override { log << QStringLiteral("header"); }
    bool ExportRecords(const QString &, TZorvExportType) override { return false; }
    bool ExportTable(const QString &, TZorvExportType) override { return false; }
    void RunDataModelDialog() override {}
    void SetFirstQueryFilter(const QString &Name, const QString &Value) override
    {
        log << Name + QStringLiteral(" = ") + Value;
    }
};

// Hands out one shared viewer for each request. The engine keeps its own reference, so the log can
// still be read after the form has let go of the viewer.
class EdubViewerEngine : public IZorvViewerEngine
{
public:
    std::shared_ptr<EdubViewer> viewer = std::make_shared<EdubViewer>();
    std::shared_ptr<IZorvViewer> InitializeZorvViewerForm(const TZorvViewerSetup &) override
    {
        return viewer;
    }
};

} // namespace tst_disp_edub_windows

using namespace tst_disp_edub_windows;

// Holds the database, the connection and the main form for the whole run. The form utilities are
// globals that init creates anew for each test.
class DispEdubWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void attendanceFromRosterAndSaved();
    void attendanceDeleteNeedsYes_data();
    void attendanceDeleteNeedsYes();
    void setupWeightColumns_data();
    void setupWeightColumns();
    void compareWithoutCheckDataGoesToCheck();
    void completeWithErrorsCancelled();
    void calculateFinalShowsFinalGrades();
    void attendanceReportRuns();
    void rosterReportsFilteredToClass_data();
    void rosterReportsFilteredToClass();

private:
    void exec(const QString &sql);
    int count(const QString &sql);
    TClassSessionForm *openClass();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Owner passed to the connection; it is declared before m_connection and therefore outlives
    // it.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Registry values are stored in this temporary folder, which Qt removes with the object, so a
    // run does not touch the user's own settings.
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Texts of exceptions that reached the application's handler; cleanup requires the list to be
    // empty.
    QStringList m_errors;
    // Created in initTestCase and deleted by hand in cleanupTestCase.
    TForm *m_main = nullptr;
};

void DispEdubWindowsTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

// Reads a single value; one that does not convert to a number counts as 0.
int DispEdubWindowsTest::count(const QString &sql)
{
    return m_db->queryValue(sql).toInt();
}

void DispEdubWindowsTest::initTestCase()
{
    InstallEducationForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    // From here on prompts are answered from the script in m_prompts, so no dialog waits for a
    // person.
    SetPromptService(&m_prompts);
    // An exception inside a click handler would not reach the test function by itself. Collecting
    // its text lets cleanup fail the test with it.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    // The forms run as for a user who is not an administrator.
    edu::SetAdministratorCheck([] { return false; });

    m_db = std::make_unique<TestDatabase>();
    // Members and grading system stay for the whole run, because init does not delete from these
    // tables. Scores from 0 give F and scores from 70 give P, which is what turns a 45 into an F
    // in the final grade test.
    for (const char *sql :
         {"INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) VALUES (501, "
          "'123-45-6789', 'Smith', 'John')",
          "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) VALUES (502, "
          "'987-65-4321', 'Jones', 'Mary')",
          "INSERT INTO GRADING_SYSTEM (GRADING_SYSTEM_CODE) VALUES ('STD')",
          "INSERT INTO GRADING_SYSTEM_RANGE (GRADING_SYSTEM_CODE, MINIMUM_SCORE, GRADE_CODE) "
          "VALUES ('STD', 0, 'F')",
          "INSERT INTO GRADING_SYSTEM_RANGE (GRADING_SYSTEM_CODE, MINIMUM_SCORE, GRADE_CODE) "
          "VALUES ('STD', 70, 'P')"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // The main form has to be in place before the first test, since cleanup passes it to
    // freeOpenForms after each one.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Takes back process-wide settings that refer to this object, such as the prompt service, before
// its members are destroyed.
void DispEdubWindowsTest::cleanupTestCase()
{
    edu::SetAdministratorCheck({});
    // Cleared before the delete, so that the application does not keep a pointer to a destroyed
    // form.
    Application->SetMainForm(nullptr);
    delete m_main;
    // The connection is closed and destroyed while the test database still exists; m_db goes only
    // with the test object.
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DispEdubWindowsTest::init()
{
    // The order runs from the detail tables up to SEQUENCE, so a foreign key between them cannot
    // block a delete. The inserts below go the other way, parents first.
    for (const char *table :
         {"MEMBER_CLASS_EVALUATION", "MEMBER_SESSION", "MEMBER_CLASS", "CLASS_EVALUATION",
          "CLASS_EVALUATION_TYPE", "SESSION", "CLASS", "CLASS_TYPE", "SEQUENCE"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // One class C1 with sessions on 5, 7 and 12 January, two members on its roster, and two
    // quizzes of weight 100 each, 200 points together. No attendance and no scores are stored, so
    // both lists start empty.
    for (const char *sql :
         {"INSERT INTO SEQUENCE (SEQUENCE_CODE, DESCRIPTION) VALUES ('S1', 'First')",
          "INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('S1', 'A')",
          "INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, GRADES_COMPLETE, "
          "START_DATE, END_DATE, GRADING_SYSTEM_CODE, WEIGHTING_METHOD) VALUES ('S1', 'A', 'C1', "
          "'F', '2026-01-05', '2026-01-31', 'STD', 'A')",
          "INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, "
          "SESSION_DATE) VALUES ('S1', 'A', 'C1', 1, '2026-01-05')",
          "INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, "
          "SESSION_DATE) VALUES ('S1', 'A', 'C1', 2, '2026-01-07')",
          "INSERT INTO SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, SESSION_NUMBER, "
          "SESSION_DATE) VALUES ('S1', 'A', 'C1', 3, '2026-01-12')",
          "INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) "
          "VALUES (501, 'S1', 'A', 'C1')",
          "INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) "
          "VALUES (502, 'S1', 'A', 'C1')",
          "INSERT INTO CLASS_EVALUATION_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
          "EVALUATION_TYPE_CODE, WEIGHT) VALUES ('S1', 'A', 'C1', 'QZ', 100)",
          "INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
          "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE, DESCRIPTION, WEIGHT, "
          "ACTIVE_ITEM, SORT_ORDER) VALUES ('S1', 'A', 'C1', 'QZ', 1, 'QZ01', 'Quiz one', 100, "
          "'T', 10)",
          "INSERT INTO CLASS_EVALUATION (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
          "EVALUATION_TYPE_CODE, EVALUATION_TYPE_NUMBER, EVALUATION_CODE, DESCRIPTION, WEIGHT, "
          "ACTIVE_ITEM, SORT_ORDER) VALUES ('S1', 'A', 'C1', 'QZ', 2, 'QZ02', 'Quiz two', 100, "
          "'T', 20)"})
        exec(QString::fromLatin1(sql));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // A failed check leaves its function early and may leave prompts or errors behind; clearing
    // them keeps one failure from spreading to the next test.
    m_prompts.clear();
    m_errors.clear();
}

void DispEdubWindowsTest::cleanup()
{
    // The forms go first, so a prompt or an error raised while they close is still caught by the
    // checks below.
    edutest::freeOpenForms(m_main);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // An expected prompt that never appeared is a failure too, so tests need not check separately
    // that a question was asked.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    delete FormUtility;
    delete INIForm;
}

// Opens class C1 the way a user does and returns its form. The tests run on the rows that init has
// just written.
TClassSessionForm *DispEdubWindowsTest::openClass()
{
    auto *tree = edutest::openTree();
    // edubTreeNode finds only nodes that are already in the tree, so it is expanded before the
    // search.
    tree->TreeView()->FullExpand();
    tree->TreeView()->SetSelected(edubTreeNode(tree->TreeView(), {"S1", "A", "C1"}));
    tree->TreeView()->NewDblClick(tree->TreeView());
    // Lets queued events run before the form is asked for.
    QCoreApplication::processEvents();
    // The cast gives null when there is no detail form or it is of another class.
    return qobject_cast<TClassSessionForm *>(tree->TreeView()->DetailForm());
}

void DispEdubWindowsTest::attendanceFromRosterAndSaved()
{
    TClassSessionForm *form = openClass();
    QVERIFY(form);
    form->PageControl1->SetActivePage(form->AttendanceSheet);
    TClassAttendancePage *page = form->AttendancePage;
    QVERIFY(page->IsOpen());
    QAbstractItemModel *model = page->AttendanceGrid->model();
    // init leaves no MEMBER_SESSION rows, so the grid is empty until the roster is copied.
    QCOMPARE(model->rowCount(), 0);
    // Session columns start at index 2. The 5th and the 12th carry the month above the day; the
    // 7th, in the same week as the 5th, keeps an empty first line.
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Jan '26\nMon 5"));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("\nWed 7"));
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Jan '26\nMon 12"));

    // Queued before the click, because the question is asked and answered while click() runs.
    m_prompts.expectMessage(mrYes, edu::attendance_messages::SAddFromRoster);
    page->DefaultBtn->click();
    QCOMPARE(model->rowCount(), 2);
    // Members are listed by name, so row 0 is Jones (502) and row 1 is Smith (501).
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Jones, Mary"));
    // The copied rows count as an unsaved change.
    QVERIFY(page->SaveBtn->isEnabled());
    // Mary attended the 7th.
    QVERIFY(model->setData(model->index(0, 3), Qt::Checked, Qt::CheckStateRole));
    page->SaveBtn->click();
    QVERIFY(!page->SaveBtn->isEnabled());
    // The tick sits in column 3, which is session 2. Mary has a real session row and so no row for
    // session 0, while John, without a tick, is kept by one placeholder row with session 0.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION WHERE MEMBER_TABLE_ID = "
                                  "502 AND SESSION_NUMBER = 2 AND ATTENDANCE = 'T'")),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION WHERE MEMBER_TABLE_ID = "
                                  "502 AND SESSION_NUMBER = 0")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION WHERE MEMBER_TABLE_ID = "
                                  "501 AND SESSION_NUMBER = 0 AND ATTENDANCE = 'T'")),
             1);

    // A change is saved when the page is left; Default again with No adds nobody.
    QVERIFY(model->setData(model->index(1, 2), Qt::Checked, Qt::CheckStateRole));
    m_prompts.expectMessage(mrYes, edu::attendance_messages::SAddFromRoster);
    // The second question comes only now that the list has rows; the first click on the empty list
    // asked just the one above.
    m_prompts.expectMessage(mrNo, edu::attendance_messages::SEraseExisting);
    page->DefaultBtn->click();
    QCOMPARE(model->rowCount(), 2);
    edubShot(form, QStringLiteral("edub-attendance.png"));
    form->PageControl1->SetActivePage(form->RosterSheet);
    QVERIFY(!page->IsOpen());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_SESSION WHERE MEMBER_TABLE_ID = "
                                  "501 AND SESSION_NUMBER = 1")),
             1);
}

void DispEdubWindowsTest::attendanceDeleteNeedsYes_data()
{
    // Only the exact capitals "YES" delete. The roster gives two rows, so one is left after a
    // delete and two after a refusal.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("YES") << "YES" << 1;
    QTest::newRow("lower case") << "yes" << 2;
    QTest::newRow("OK") << "OK" << 2;
}

void DispEdubWindowsTest::attendanceDeleteNeedsYes()
{
    QFETCH(QString, answer);
    QFETCH(int, rowsLeft);
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->AttendanceSheet);
    TClassAttendancePage *page = form->AttendancePage;
    m_prompts.expectMessage(mrYes, edu::attendance_messages::SAddFromRoster);
    page->DefaultBtn->click();
    // The delete works on the current row, so one has to be chosen before the button is clicked.
    page->AttendanceGrid->setCurrentIndex(page->AttendanceGrid->model()->index(0, 0));
    m_prompts.expectInput(answer);
    page->DeleteBtn->click();
    QCOMPARE(page->AttendanceGrid->model()->rowCount(), rowsLeft);
}

void DispEdubWindowsTest::setupWeightColumns_data()
{
    // The number is the index in the weighting combo. The item text has the form field, width and
    // title separated by tabs, and an empty text means that the item grid shows no WEIGHT column.
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("typeWeight");
    QTest::addColumn<QString>("itemWeight");
    QTest::newRow("by type %") << 0 << true << QString();
    QTest::newRow("by item %") << 1 << false << "WEIGHT\t10\tWeight (%)";
    // Points by type is the one method here that shows a weight in both grids.
    QTest::newRow("by type points") << 2 << true << "WEIGHT\t10\tTotal Points";
    QTest::newRow("by points overall") << 3 << false << "WEIGHT\t10\tTotal Points";
}

void DispEdubWindowsTest::setupWeightColumns()
{
    QFETCH(int, method);
    QFETCH(bool, typeWeight);
    QFETCH(QString, itemWeight);
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->EvaluationSetupSheet);
    TClassEvaluationSetupPage *page = form->EvaluationSetupPage;
    page->WeightingMethodCombo->SetItemIndex(method);
    // Called directly, so the test does not depend on the combo reporting a change made from code.
    page->SetWeightColumns();
    // The type grid has one column, and a second when the weight is shown.
    QCOMPARE(page->EvaluationTypeGrid->Selected().size(), typeWeight ? 2 : 1);
    QString shown;
    for (const QString &line : page->EvaluationSetupGrid->Selected())
        if (line.startsWith(QLatin1String("WEIGHT")))
            shown = line;
    QCOMPARE(shown, itemWeight);
    if (method == 0)
        edubShot(form, QStringLiteral("edub-evaluation-setup.png"));
}

void DispEdubWindowsTest::compareWithoutCheckDataGoesToCheck()
{
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->EvaluationSheet);
    TClassEvaluationPage *page = form->EvaluationPage;
    // Members are added directly, so no roster question has to be queued.
    page->AddMember(501);
    page->AddMember(502);
    m_prompts.expectMessage(mrOk, edu::evaluation_messages::SEnterCheckFirst);
    // Compare is asked for, but without check data the page shows the message and ends up in check
    // entry.
    page->SetEntryMode(eemCompare);
    QCOMPARE(page->EntryMode(), eemCheck);
    // The check list starts with every member and no values.
    QVERIFY(page->CheckTable());
    QCOMPARE(page->ShownList()->RowCount(), 2);
    QVERIFY(page->ShownList()->Rows().at(0).Values.isEmpty());
}

void DispEdubWindowsTest::completeWithErrorsCancelled()
{
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->EvaluationSheet);
    TClassEvaluationPage *page = form->EvaluationPage;
    m_prompts.expectMessage(mrYes, edu::evaluation_messages::SAddFromRoster);
    page->EvalDefaultBtn->click();
    QAbstractItemModel *model = page->EvaluationGrid->model();
    // Looked up by evaluation code, so the test does not fix the column's position.
    const int quiz = page->ColumnOf(QStringLiteral("QZ01"));
    QVERIFY(model->setData(model->index(0, quiz), QStringLiteral("85")));
    QVERIFY(model->setData(model->index(1, quiz), QStringLiteral("70")));
    page->SaveClick();

    // The same model and column now show the check list, so the 58 below goes beside the stored 85
    // and does not replace it.
    page->SetEntryMode(eemCheck);
    QVERIFY(model->setData(model->index(0, quiz), QStringLiteral("58")));
    page->SetEntryMode(eemCompare);
    // 85 against 58, and 70 against a check cell not keyed yet.
    QCOMPARE(page->ErrorCount(), 2);
    edubShot(form, QStringLiteral("edub-evaluation-compare.png"));

    // The message contains the number of errors, so the expected text also confirms the count of
    // 2.
    m_prompts.expectMessage(mrCancel, edu::evaluation_messages::UncorrectedErrors(2));
    page->SetEntryMode(eemComplete);
    // Cancel returns to normal entry, not to compare. The single class row still has
    // GRADES_COMPLETE 'F', so nothing was marked complete.
    QCOMPARE(page->EntryMode(), eemNormal);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE GRADES_COMPLETE = 'F'")), 1);
}

void DispEdubWindowsTest::calculateFinalShowsFinalGrades()
{
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->EvaluationSheet);
    TClassEvaluationPage *page = form->EvaluationPage;
    m_prompts.expectMessage(mrYes, edu::evaluation_messages::SAddFromRoster);
    page->EvalDefaultBtn->click();
    QAbstractItemModel *model = page->EvaluationGrid->model();
    // Only the first quiz gets a score; the empty second one still counts with its 100 points in
    // the final grade.
    QVERIFY(model->setData(model->index(0, page->ColumnOf(QStringLiteral("QZ01"))),
                           QStringLiteral("90")));
    page->GradeTypeGroup->SetItemIndex(1);
    page->CalculateBtn->click();
    // Jones: 90 of 200 points overall is 45, an F; the list shows the final columns.
    const int finalScore = model->columnCount() - 2;
    QCOMPARE(model->headerData(finalScore, Qt::Horizontal).toString(),
             QStringLiteral("Final\nScore"));
    QCOMPARE(model->index(0, finalScore).data().toString(), QStringLiteral("45.00"));
    QCOMPARE(model->index(0, finalScore + 1).data().toString(), QStringLiteral("F"));
    // Calculating the final grade leaves the cell two places before the final score empty.
    QCOMPARE(model->index(0, finalScore - 2).data().toString(), QString());
    edubShot(form, QStringLiteral("edub-evaluation.png"));
}

void DispEdubWindowsTest::attendanceReportRuns()
{
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->AttendanceSheet);
    TClassAttendancePage *page = form->AttendancePage;
    m_prompts.expectMessage(mrYes, edu::attendance_messages::SAddFromRoster);
    page->DefaultBtn->click();
    QList<std::pair<QString, int>> runs;
    // Each run reports its title and page count here, which lets the test check both reports
    // together.
    form->OnReportRun = [&runs](const QString &Title, int Pages) { runs.append({Title, Pages}); };
    QVERIFY(form->CreateAndRunAttendanceReport(true, false, QDate(2026, 2, 20)));
    form->AttendancePrintMode = apmSessionsOnly;
    QVERIFY(form->CreateAndRunSessionAttendanceReport(true, false, QDate(2026, 2, 20)));
    // The sessions run out in the first calendar page and the first list page.
    QCOMPARE(runs,
             (QList<std::pair<QString, int>>{{"Attendance Report", 1}, {"Attendance Report", 1}}));

    // The calendar through the report writer: every run starts a page, whose header and
    // member lines are stored as texts.
    const edu::ReportClassInfo info{
        QStringLiteral("C1"),          QDate(2026, 1, 5), QDate(2026, 2, 28),
        QStringLiteral("Ruth Calder"), QString(),         QDate(2026, 1, 20)};
    const edu::ClassValuePivot *list = page->Pivot();
    QVERIFY(list->RowCount() > 0);
    edu::ReportRows rows;
    rows.Count = list->RowCount();
    // The name is a member of the row itself, while other fields are looked up in Values by key.
    // The lambda keeps a plain pointer to the page's list, so the page must stay open while the
    // rows are read.
    rows.Value = [list](int Row, const QString &Field, const QString &) {
        return Field == QLatin1String("Student_Name") ? list->Rows().at(Row).StudentName
                                                      : list->Rows().at(Row).Values.value(Field);
    };
    // With the last session on 12 January the sessions fit the first page. 20 February lies in the
    // seventh week from 5 January and so falls on the second page, as a page covers five weeks.
    for (const QDate &last : {QDate(2026, 1, 12), QDate(2026, 2, 20)}) {
        const QList<edu::ReportSession> sessions{
            {"1", QDate(2026, 1, 5)}, {"2", QDate(2026, 1, 7)}, {"3", last}};
        const QList<edu::ReportPage> calendar =
            edu::AttendanceCalendarPages(sessions, QDate(2026, 2, 28), info);
        TClassReportRun run = BuildClassReport(calendar, rows);
        TkzwPreview preview;
        run.Report->SetPreview(&preview);
        // The report reads its member rows from run.Rows while it executes, so run must stay alive
        // until then.
        run.Report->SetDataQuery(run.Rows.get());
        QVERIFY(run.Report->Execute(QString()));
        // Each calendar page must give exactly one printed page; the two members fit without a
        // page break.
        QCOMPARE(preview.PageCount(), int(calendar.size()));
        for (int number = 1; number <= preview.PageCount(); ++number) {
            const QStringList texts = storedTexts(preview, number);
            // Each page carries its own run's weeks, not the first run's.
            const QString week = QStringLiteral("Week #%1").arg(5 * (number - 1) + 1);
            // Page 1 must show week 5 * 0 + 1 = 1, and page 2 week 5 * 1 + 1 = 6.
            QVERIFY2(texts.contains(week), qPrintable(texts.join(u'|')));
            for (const QString &expected : {QStringLiteral("Student Name"),
                                            QStringLiteral("Ruth Calder"), QStringLiteral("C1")})
                QVERIFY2(texts.contains(expected), qPrintable(expected));
            for (const edu::PivotRow &member : list->Rows())
                QVERIFY2(texts.contains(member.StudentName), qPrintable(member.StudentName));
        }
    }

    // The report writer's preview as shown, for a person to look at.
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QList<QString> shown;
    form->OnReportRun = nullptr;
    // Started before the report, because the preview dialog blocks the call below while its own
    // event loop runs. The timer fires inside that loop, takes the picture and closes the dialog,
    // so that the call can return.
    QTimer::singleShot(500, [&shown] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // The dialog is recognised by the preview it contains, so other open windows are left
            // alone.
            if (auto *dialog = qobject_cast<QDialog *>(window);
                dialog && dialog->isVisible() && dialog->findChild<TkzwPreview *>()) {
                dialog->resize(1280, 800);
                edubShot(dialog, QStringLiteral("edub-attendance-report.png"));
                shown.append(dialog->windowTitle());
                dialog->reject();
            }
        }
    });
    form->AttendancePrintMode = apmWeekly;
    QVERIFY(form->CreateAndRunAttendanceReport(true, false, QDate(2026, 2, 20)));
    QCOMPARE(shown, QList<QString>{"Attendance Report"});
}

void DispEdubWindowsTest::rosterReportsFilteredToClass_data()
{
    // The button is given by its object name. Both reports use the same three class filters and
    // the same two labels, but point the labels at the final or at the current fields.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    const QStringList filters{"Sequence_Code = S1", "Class_Type_Code = A", "Class_Code = C1"};
    QTest::newRow("Final Roster") << "FinalRosterBtn"
                                  << QStringList{"open Class Roster.kzw"} + filters +
                                         QStringList{"Final_Score=[Final_Score]",
                                                     "Final_Grade=[Final_Grade]", "preview"};
    QTest::newRow("Current Grades")
        << "CurrentGradesBtn"
        << QStringList{"open Class Grades.kzw"} + filters +
               QStringList{"Final_Score=[Current_Score]", "Final_Grade=[Current_Grade]", "preview"};
}

void DispEdubWindowsTest::rosterReportsFilteredToClass()
{
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    EdubViewerEngine engine;
    SetZorvViewerEngine(&engine);
    // The engine is a local object. The guard clears the global pointer on every way out, also
    // when a check below fails and returns early.
    const auto restore = qScopeGuard([] { SetZorvViewerEngine(nullptr); });
    TClassSessionForm *form = openClass();
    form->PageControl1->SetActivePage(form->RosterSheet);
    form->findChild<TButton *>(button)->click();
    QCOMPARE(engine.viewer->log, log);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(DispEdubWindowsTest)
#include "tst_disp_edub_windows.moc"
