// The education windows on a real database: the tree nests class types under their sequence and
// classes under their class type and deletes nothing; the class maker creates the ticked classes;
// the class form's read-only rule (administrator or not, grades complete or not, and a tick made
// on the form), the duplicate roster member, the steward question, a close with no class code,
// generation from the form and an unreadable stored day table.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPeriodSpin.h"
#include "controls/zbvDBTreeView.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "dispatch/ClassSession.h"
#include "dispatch/ClassType.h"
#include "dispatch/CustSession.h"
#include "dispatch/EducationClassMaker.h"
#include "dispatch/EducationInstall.h"
#include "dispatch/EducationTree.h"
#include "dispatch/core/ClassSchedule.h"
#include "dispatch/tests/EducationTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace edu = dispatch::education;

namespace tst_disp_edu_windows {

/// The node at "S1/A/C1" (keys from the root); nullptr when a key is missing.
TTreeNode *treeNode(TzbvDBTreeView *tree, const QString &path)
{
    // A null current means the search is still at the root, so the first key is looked up among
    // the top-level items and each later key among the children of the node just found. For
    // "S1/A/C1" that gives S1, then A under S1, then C1 under A. An empty path never enters the
    // loop and also answers nullptr.
    TTreeNode *current = nullptr;
    for (const QString &key : path.split(u'/', Qt::SkipEmptyParts)) {
        TTreeNode *found = nullptr;
        const int count = current ? current->Count() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            auto *child =
                current ? current->Item(i) : static_cast<TTreeNode *>(tree->topLevelItem(i));
            if (TzbvDBTreeView::NodeKey(child) == key)
                found = child;
        }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

} // namespace tst_disp_edu_windows

using namespace tst_disp_edu_windows;

// Qt Test runs the private slots in the order they are declared: initTestCase and cleanupTestCase
// once, init and cleanup around each test and each of its data rows. The database, the connection
// and the main form are therefore shared by the whole run, while the education rows, the prompts
// and the errors start afresh each time. A test that changes a table init does not clear has to
// clear it itself.
class DispEduWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void treeNestsAndDeletesNothing();
    void makerCreatesTickedClasses();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row,
    // so the two names must change together.
    void readOnlyRule_data();
    void readOnlyRule();
    void tickOnFormClosesClassAtOnce();
    void duplicateRosterMemberRefused();
    void stewardQuestion_data();
    void stewardQuestion();
    void closeWithoutClassCodeRefused();
    void cancelledNewClassLeavesOthersAlone();
    void generateFromForm();
    void unreadableDayTableReplaced();
    void classTypeItemCodes();
    void classTypeSequenceForAdministrators_data();
    void classTypeSequenceForAdministrators();
    void classTypeWithParenthesisNotClosed();
    void sequenceFormEditsTreeRecord();
    void sessionFormListsAndAddsMembers();
    void screenshot();

private:
    void exec(const QString &sql);
    int count(const QString &sql);
    // Answers nullptr when the editor that opened is of another form class, so callers check the
    // result before using it.
    TClassSessionForm *openClass(TCustomEducationTreeForm *tree, const QString &path);
    /// Double-clicks the node at `path` and answers the editor it opened.
    TForm *openNode(TCustomEducationTreeForm *tree, const QString &path);
    // The dataset stays owned by m_members. The pointer is good until cleanupTestCase and must not
    // be deleted by the caller.
    TzbvSQLDataSet *memberRow(int memberTableId);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached Application->OnException. cleanup fails a test that
    // leaves any here, so a test that provokes one on purpose must compare the list and then clear
    // it.
    QStringList m_errors;
    TForm *m_main = nullptr;
    // Read through the administrator check each time the program asks. init sets it back to false,
    // so a test runs as a clerk unless it sets this before opening its form.
    bool m_admin = false;
    // Holds pointers rather than datasets, so a row handed out earlier stays where it is when the
    // vector grows.
    std::vector<std::unique_ptr<TzbvSQLDataSet>> m_members;
};

void DispEduWindowsTest::exec(const QString &sql)
{
    run(*m_db, sql);
}

int DispEduWindowsTest::count(const QString &sql)
{
    return m_db->queryValue(sql).toInt();
}

void DispEduWindowsTest::initTestCase()
{
    InstallEducationForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Collects the message instead of showing it, so that a failure inside an event handler turns
    // up in cleanup as a failed test.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    // The callback captures this and reads m_admin at the time of the call, so a test switches
    // roles just by setting the flag. cleanupTestCase has to take it out again before the test
    // object goes.
    edu::SetAdministratorCheck([this] { return m_admin; });

    m_db = std::make_unique<TestDatabase>();
    // The two members are inserted once and init leaves MEMBER alone, so 501 and 502 can be used
    // in every test. Only 501 has an e-mail address, and the roster test relies on that when it
    // expects e-mail to be enabled with him alone on the list.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME, "
                        "HOME_E_MAIL) VALUES (501, '501', 'Smith', 'John', 'js@example.org')"));
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) "
                        "VALUES (502, '502', 'Jones', 'Mary')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // The forms under test open as children of this MDI frame, so it must exist and be the
    // application's main form before the first test opens a window.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void DispEduWindowsTest::cleanupTestCase()
{
    edu::SetAdministratorCheck({});
    Application->SetMainForm(nullptr);
    delete m_main;
    // These datasets were opened on the main database, so they are released before its connection
    // is closed.
    m_members.clear();
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DispEduWindowsTest::init()
{
    // The order runs from the dependent rows up to SEQUENCE, so that no row is deleted while
    // others still carry its codes. A new table that refers to one of these belongs ahead of it.
    for (const char *table :
         {"MEMBER_CLASS", "SESSION", "CLASS", "CLASS_TYPE_EVALUATION", "CLASS_TYPE", "SEQUENCE"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // The expected counts in the tests rest on these rows: S1 has class types A and B, S2 has an A
    // of its own, and the only classes are C1 (grades open) and DONE (grades complete), both under
    // S1/A. Adding a row here changes the node counts and the total of 2 classes checked after a
    // cancelled insert.
    for (const char *sql :
         {"INSERT INTO SEQUENCE (SEQUENCE_CODE, DESCRIPTION, SORT_ORDER) VALUES ('S1', 'First', 1)",
          "INSERT INTO SEQUENCE (SEQUENCE_CODE, DESCRIPTION, SORT_ORDER) VALUES ('S2', 'Second', "
          "2)",
          "INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, DESCRIPTION) VALUES ('S1', 'A', "
          "'Alpha')",
          "INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, DESCRIPTION) VALUES ('S1', 'B', "
          "'Beta')",
          "INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE, DESCRIPTION) VALUES ('S2', 'A', "
          "'Alpha two')",
          "INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, GRADES_COMPLETE) VALUES "
          "('S1', 'A', 'C1', 'F')",
          "INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, GRADES_COMPLETE) VALUES "
          "('S1', 'A', 'DONE', 'T')"})
        exec(QString::fromLatin1(sql));
    exec(QStringLiteral("DELETE FROM TIME_SLOT"));
    // The only time slot. generateFromForm expects exactly one entry in the combo and the end time
    // 11:30 from it.
    exec(QStringLiteral("INSERT INTO TIME_SLOT (TIME_SLOT_CODE, DESCRIPTION, START_TIME, END_TIME) "
                        "VALUES ('AM', 'Morning', '08:00', '11:30')"));
    m_admin = false;
    // The forms use these globals, so they are made before a test opens any window and deleted in
    // cleanup only after the windows are gone.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void DispEduWindowsTest::cleanup()
{
    // The forms go first, so that a prompt or an exception caused by freeing them is still caught
    // by the checks that follow.
    edutest::freeOpenForms(m_main);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // A prompt that was expected but never shown fails the test too. An expectation is thus a
    // demand that the question be asked, not just a ready answer.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    delete FormUtility;
    delete INIForm;
}

TClassSessionForm *DispEduWindowsTest::openClass(TCustomEducationTreeForm *tree,
                                                 const QString &path)
{
    return qobject_cast<TClassSessionForm *>(openNode(tree, path));
}

TForm *DispEduWindowsTest::openNode(TCustomEducationTreeForm *tree, const QString &path)
{
    tree->TreeView()->FullExpand();
    tree->TreeView()->SetSelected(treeNode(tree->TreeView(), path));
    // The double-click handler is called directly, with the node already selected, since it works
    // on the selection. Pending events are then run before the tree is asked for the editor.
    tree->TreeView()->NewDblClick(tree->TreeView());
    QCoreApplication::processEvents();
    return tree->TreeView()->DetailForm();
}

TzbvSQLDataSet *DispEduWindowsTest::memberRow(int memberTableId)
{
    // An id that is not in MEMBER gives an open but empty dataset, not an error.
    auto row = std::make_unique<TzbvSQLDataSet>();
    row->SetDatabaseName(framework::MainDatabaseName);
    row->SQL().SetText(
        QStringLiteral("SELECT MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MI, "
                       "NAME_SUFFIX, MEMBER_ID FROM MEMBER WHERE MEMBER_TABLE_ID = ") +
        QString::number(memberTableId));
    row->Open();
    m_members.push_back(std::move(row));
    return m_members.back().get();
}

void DispEduWindowsTest::treeNestsAndDeletesNothing()
{
    TCustomEducationTreeForm *form = edutest::openTree();
    QVERIFY(qobject_cast<TEducationTreeForm *>(form));
    QCOMPARE(form->Caption(), edu::messages::STreeCaption);
    TzbvDBTreeView *tree = form->TreeView();
    QCOMPARE(tree->objectName(), QStringLiteral("TestTreeView"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(treeNode(tree, "S1")->Count(), 2);
    QCOMPARE(treeNode(tree, "S2")->Count(), 1);
    // The classes of S1/A only: S2 has a class type of the same code, and no class.
    QCOMPARE(treeNode(tree, "S1/A")->Count(), 2);
    QVERIFY(treeNode(tree, "S1/A/C1"));
    QCOMPARE(treeNode(tree, "S1/B")->Count(), 0);
    QCOMPARE(treeNode(tree, "S2/A")->Count(), 0);
    for (const char *path : {"S1", "S1/A", "S1/A/C1"}) {
        tree->SetSelected(treeNode(tree, path));
        // The popup handler is run by hand for each level because the state of Delete1 is read
        // right after it, as it would stand when the menu opens. The path is the failure text, so
        // a failing level names itself.
        form->EditMenuPopup(form->EditMenu);
        QVERIFY2(!form->Delete1->Enabled(), path);
    }
    // A class opens in the class form on the tree's class record.
    TClassSessionForm *classForm = openClass(form, "S1/A/C1");
    QVERIFY(classForm);
    // The editor works on the tree's own dataset, not on a copy, so other tests can watch the
    // state of ClassSDS while the class form is open. The cast only gives both sides of the
    // comparison the same type.
    QCOMPARE(classForm->ClassDS, static_cast<TDataSet *>(form->ClassSDS));
    QCOMPARE(classForm->ClassCodeEdit->Text(), QStringLiteral("C1"));
}

void DispEduWindowsTest::makerCreatesTickedClasses()
{
    TCustomEducationTreeForm *tree = edutest::openTree();
    auto *maker = TForm::Create<TEducationClassMakerForm>(tree);
    maker->Show();
    QVERIFY(!maker->CreateBtn->isEnabled());
    QCOMPARE(maker->SequenceCombo->Items(),
             (QStringList{QStringLiteral("S1 - First"), QStringLiteral("S2 - Second")}));
    // Setting the index in code does not send activated, which Qt keeps for a choice made by the
    // user. The signal is therefore emitted by hand, and the grid fills with the two class types
    // of S1.
    maker->SequenceCombo->SetItemIndex(0);
    emit maker->SequenceCombo->activated(0);
    QCOMPARE(maker->ClassListGrid->topLevelItemCount(), 2);
    QVERIFY(maker->CreateBtn->isEnabled());
    maker->SetCreate(QStringLiteral("A"), true);
    maker->SetCreate(QStringLiteral("B"), true);
    // The period gives both the code and the date: class type A with 2026 becomes class A.2026,
    // and CLASS_PERIOD is stored as the last day of that year, 2026-12-31.
    maker->PeriodEdit->SetValue(QStringLiteral("2026"));
    m_prompts.expectMessage(mrOk, QStringLiteral("2 classes created"));
    maker->CreateBtn->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE CLASS_CODE IN ('A.2026', "
                                  "'B.2026') AND CLASS_PERIOD = '2026-12-31'")),
             2);
    // Once the classes are made the grid is empty and Create is disabled, so another click cannot
    // create the same codes again.
    QCOMPARE(maker->ClassListGrid->topLevelItemCount(), 0);
    QVERIFY(!maker->CreateBtn->isEnabled());
    maker->CloseBtn->click();
    QCOMPARE(maker->ModalResult(), mrOk);
}

void DispEduWindowsTest::readOnlyRule_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("readOnly");
    // Only one of the four combinations is read-only: a user who is not an administrator on a
    // class whose grades are complete.
    QTest::newRow("clerk, complete") << false << "S1/A/DONE" << true;
    QTest::newRow("clerk, open") << false << "S1/A/C1" << false;
    QTest::newRow("administrator, complete") << true << "S1/A/DONE" << false;
    QTest::newRow("administrator, open") << true << "S1/A/C1" << false;
}

void DispEduWindowsTest::readOnlyRule()
{
    QFETCH(bool, admin);
    QFETCH(QString, path);
    QFETCH(bool, readOnly);
    m_admin = admin;
    TClassSessionForm *form = openClass(edutest::openTree(), path);
    QVERIFY(form);
    QCOMPARE(form->IsReadOnly, readOnly);
    QCOMPARE(form->ClassCodeEdit->isEnabled(), !readOnly);
    QCOMPARE(form->GenerateBtn->isEnabled(), !readOnly);
    QCOMPARE(form->SessionDefaultBtn->isEnabled(), !readOnly);
    QCOMPARE(form->DayGrid->isEnabled(), !readOnly);
    QCOMPARE(form->GradesCompleteCheck->isEnabled(), !readOnly);
    // The navigators are checked by the set of buttons they show, not by being enabled: a
    // read-only class loses the insert button on the roster and the delete button on the sessions.
    QCOMPARE(form->RosterNavigator->VisibleButtons().contains(nbInsert), !readOnly);
    QCOMPARE(form->SessionNavigator->VisibleButtons().contains(nbDelete), !readOnly);
    // Only administrators get the sequence and class type choices.
    QCOMPARE(form->SequenceCombo->isVisibleTo(form), admin);
    // A read-only class takes no roster member.
    form->RosterMemberChosen(memberRow(501));
    // The member was passed straight to the form, past the navigator whose insert button is
    // hidden, so the count shows that RosterMemberChosen itself applies the rule: 0 rows when
    // read-only, otherwise 1.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS")), readOnly ? 0 : 1);
}

void DispEduWindowsTest::tickOnFormClosesClassAtOnce()
{
    TClassSessionForm *form = openClass(edutest::openTree(), "S1/A/C1");
    QVERIFY(!form->IsReadOnly);
    // The class was opened as editable and m_admin is false. The click alone must switch the form
    // to read-only, before anything is saved.
    form->GradesCompleteCheck->click();
    QVERIFY(form->IsReadOnly);
    QVERIFY(!form->ClassCodeEdit->isEnabled());
    QVERIFY(!form->GenerateBtn->isEnabled());
    // The form is read-only by now, but closing it must still save the tick that made it so.
    form->BitBtn2->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE CLASS_CODE = 'C1' AND "
                                  "GRADES_COMPLETE = 'T'")),
             1);
}

void DispEduWindowsTest::duplicateRosterMemberRefused()
{
    TClassSessionForm *form = openClass(edutest::openTree(), "S1/A/C1");
    form->PageControl1->SetActivePage(form->RosterSheet);
    form->RosterMemberChosen(memberRow(501));
    QCOMPARE(form->MemberRosterSDS->RecordCount(), 1);
    QCOMPARE(form->RosterCountText(), QStringLiteral("Count: 1"));
    QVERIFY(form->RosterEmailEnabled());
    // Expectations are set before the call, because the prompt is answered while the call runs.
    // The text given here is only a part of the message; its ending is checked separately below.
    m_prompts.expectMessage(mrOk,
                            QStringLiteral("John Smith is already on the roster for this class."));
    form->RosterMemberChosen(memberRow(501));
    QVERIFY(m_prompts.messageTexts().constLast().endsWith(
        QStringLiteral("\r\n\r\nThis insert will be cancelled.")));
    // Browse state shows that the refused insert was given up and not left open, so the next
    // member starts from a settled dataset.
    QCOMPARE(form->MemberRosterSDS->State(), dsBrowse);
    QCOMPARE(form->MemberRosterSDS->RecordCount(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS")), 1);
    // Another member still goes on.
    form->RosterMemberChosen(memberRow(502));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS")), 2);
    // A delete needs OK.
    m_prompts.expectMessage(mrCancel, QStringLiteral("Click OK to delete "));
    form->DeleteRosterMember();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS")), 2);
    m_prompts.expectMessage(mrOk, QStringLiteral("Click OK to delete "));
    form->DeleteRosterMember();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS")), 1);
    QCOMPARE(form->RosterCountText(), QStringLiteral("Count: 1"));
}

void DispEduWindowsTest::stewardQuestion_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("answer"); // 0: no question
    QTest::addColumn<int>("added");
    // The question belongs to the pair of sequence G and class type ST. The last row uses the same
    // class type code under S1, where the member must go on without being asked.
    QTest::newRow("steward class, continue") << "G" << int(mrYes) << 1;
    QTest::newRow("steward class, cancel") << "G" << int(mrCancel) << 0;
    QTest::newRow("other sequence") << "S1" << 0 << 1;
}

void DispEduWindowsTest::stewardQuestion()
{
    QFETCH(QString, sequence);
    QFETCH(int, answer);
    QFETCH(int, added);
    // Member 501 is already in G/ST/OLD. A class NEW exists under both G and S1, so the same path
    // ending serves all rows, and counting CLASS_CODE 'NEW' leaves the earlier OLD entry out.
    // Sequences are inserted before the class types, classes and roster row that use their codes.
    for (const char *sql :
         {"INSERT INTO SEQUENCE (SEQUENCE_CODE) VALUES ('G')",
          "INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('G', 'ST')",
          "INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('S1', 'ST')",
          "INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) VALUES ('G', 'ST', "
          "'OLD')",
          "INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) VALUES ('G', 'ST', "
          "'NEW')",
          "INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) VALUES ('S1', 'ST', "
          "'NEW')",
          "INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) "
          "VALUES (501, 'G', 'ST', 'OLD')"})
        exec(QString::fromLatin1(sql));
    TClassSessionForm *form = openClass(edutest::openTree(), sequence + QStringLiteral("/ST/NEW"));
    QVERIFY(form);
    // With 0 nothing is scripted, so a question asked all the same would count as unexpected and
    // fail in cleanup.
    if (answer)
        m_prompts.expectMessage(
            TModalResult(answer),
            QStringLiteral("This person has already taken a Steward class: OLD. Continue anyway?"));
    form->RosterMemberChosen(memberRow(501));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_CLASS WHERE CLASS_CODE = 'NEW'")),
             added);
}

void DispEduWindowsTest::closeWithoutClassCodeRefused()
{
    TCustomEducationTreeForm *tree = edutest::openTree();
    tree->TreeView()->FullExpand();
    // With 2 and a class type node the tree opens the class form on a new record, which is why
    // ClassSDS is then in insert state.
    tree->TreeView()->AddNewDetail(2, treeNode(tree->TreeView(), "S1/B"));
    QCoreApplication::processEvents();
    auto *form = qobject_cast<TClassSessionForm *>(tree->TreeView()->DetailForm());
    QVERIFY(form);
    QCOMPARE(tree->ClassSDS->State(), dsInsert);
    // Moving off the basic page first makes the return to it visible when the close is refused.
    // Unlike the session page in the next test, the roster page can be asked for without a class
    // code: an error here would be left in m_errors and fail cleanup.
    form->PageControl1->SetActivePage(form->RosterSheet);
    m_prompts.expectMessage(mrOk, edu::messages::SMustHaveClassCode);
    form->BitBtn2->click();
    // A refused close must lose nothing: the form stays open, the page with the missing code comes
    // to the front and the insert is still pending.
    QVERIFY(form->isVisible());
    QCOMPARE(form->PageControl1->ActivePage(), form->BasicSheet);
    QCOMPARE(tree->ClassSDS->State(), dsInsert);
    // Codes too long or with blanks are refused as they are entered.
    TField *code = tree->ClassSDS->FieldByName(QStringLiteral("CLASS_CODE"));
    QVERIFY_THROWS_EXCEPTION(Exception, code->SetAsString(QString(32, QLatin1Char('X'))));
    QVERIFY_THROWS_EXCEPTION(Exception, code->SetAsString(QStringLiteral("B 1")));
    // A refused value leaves the field as it was, here still null, and not holding the rejected
    // text.
    QVERIFY(code->IsNull());
    // A code typed, the class is kept with its defaults.
    QTest::keyClicks(form->ClassCodeEdit, QStringLiteral("B1"));
    form->BitBtn2->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE CLASS_TYPE_CODE = 'B' AND "
                                  "CLASS_CODE = 'B1' AND GRADES_COMPLETE = 'F'")),
             1);
}

void DispEduWindowsTest::cancelledNewClassLeavesOthersAlone()
{
    TCustomEducationTreeForm *tree = edutest::openTree();
    tree->TreeView()->FullExpand();
    tree->TreeView()->AddNewDetail(2, treeNode(tree->TreeView(), "S1/A"));
    QCoreApplication::processEvents();
    auto *form = qobject_cast<TClassSessionForm *>(tree->TreeView()->DetailForm());
    QVERIFY(form);
    // Another page before a code is typed: the class cannot be saved yet.
    form->PageControl1->SetActivePage(form->SessionSheet);
    // This refusal arrives as an exception through Application->OnException, not as a prompt, so
    // it is looked for in m_errors and then cleared to let cleanup pass.
    QCOMPARE(m_errors, QStringList{edu::messages::SMustHaveClassCode});
    QCOMPARE(form->PageControl1->ActivePage(), form->BasicSheet);
    m_errors.clear();
    // A day pattern is set on a class that was never saved, then BitBtn1 cancels. The counts show
    // that the pattern was not written to some other class and that only C1 and DONE remain.
    form->SetSessionDays(edu::SessionDayTable{});
    form->BitBtn1->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS WHERE SESSION_DATA IS NOT NULL")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS")), 2);
}

void DispEduWindowsTest::generateFromForm()
{
    // 1 June 2026 is a Monday and 14 June a Sunday, so the range is two full weeks. Meeting on
    // Mondays and Wednesdays gives 1, 3, 8 and 10 June, the 4 sessions counted below.
    exec(QStringLiteral("UPDATE CLASS SET START_DATE = '2026-06-01', END_DATE = '2026-06-14' "
                        "WHERE CLASS_CODE = 'C1'"));
    TClassSessionForm *form = openClass(edutest::openTree(), "S1/A/C1");
    form->PageControl1->SetActivePage(form->SessionSheet);
    QVERIFY(form->SessionDaysLoaded());
    // C1 has no stored pattern, so opening the page supplies the default one.
    QCOMPARE(form->SessionDays(), edu::NewSessionDayTable());
    // Monday and Wednesday evenings, typed into the day grid.
    for (int row = 0; row < 7; ++row)
        form->DayGrid->item(row, 1)->setCheckState(row == 1 || row == 3 ? Qt::Checked
                                                                        : Qt::Unchecked);
    form->DayGrid->item(1, 2)->setText(QStringLiteral("06:00 PM"));
    form->DayGrid->item(1, 3)->setText(QStringLiteral("09:00 PM"));
    form->DayGrid->setCurrentCell(1, 2);
    // The current cell picks the row to copy from. Monday's times go to the other ticked days
    // only: Wednesday (3) gets 18:00, while Tuesday (2), which is not ticked, stays without a
    // time.
    form->CopyBtn->click();
    QCOMPARE(form->SessionDays().at(3).StartTime, std::optional<QTime>(QTime(18, 0)));
    QCOMPARE(form->SessionDays().at(2).StartTime, std::optional<QTime>());
    // A time slot sets the meeting days' times too.
    QCOMPARE(form->TimeSlotCombo->Items().size(), 1);
    form->TimeSlotCombo->SetItemIndex(0);
    form->TimeSlotComboCloseUp(form->TimeSlotCombo);
    QCOMPARE(form->SessionDays().at(1).EndTime, std::optional<QTime>(QTime(11, 30)));
    form->DayGrid->setCurrentCell(1, 2);
    form->CopyBtn->click();
    // The time slot has overwritten the evening times with 08:00 to 11:30, so they are typed and
    // copied again before generating.
    form->DayGrid->item(1, 2)->setText(QStringLiteral("06:00 PM"));
    form->DayGrid->item(1, 3)->setText(QStringLiteral("09:00 PM"));
    form->CopyBtn->click();
    // The question comes up even though this class has no sessions yet, since init emptied
    // SESSION.
    m_prompts.expectMessage(mrYes, edu::schedule_messages::SDeleteExisting);
    form->GenerateBtn->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION")), 4);
    QCOMPARE(form->SessionSDS->RecordCount(), 4);
    QCOMPARE(form->ClassDS->FieldByName(QStringLiteral("CLASS_SCHEDULE_DESC"))->AsString(),
             QStringLiteral("Mondays 6:00p-9:00p & Wednesdays 6:00p-9:00p"));
    form->BitBtn2->click();
    // The hours follow from the times, 21:00 less 18:00, and are the same for each of the four
    // sessions.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SESSION WHERE SESSION_HOURS = 3")), 4);
    // A separate attachment and transaction read the row back, so the values come from the
    // database and not from the form's dataset.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    QCOMPARE(a.queryValue(t, QStringLiteral("SELECT CLASS_SCHEDULE_DESC FROM CLASS WHERE "
                                            "CLASS_CODE = 'C1'"))
                 .toString(),
             QStringLiteral("Mondays 6:00p-9:00p & Wednesdays 6:00p-9:00p"));
    // The pattern was stored with the class.
    const edu::SessionDayTable stored = edu::LoadSessionDayTable(
        a.queryValue(t, QStringLiteral("SELECT SESSION_DATA FROM CLASS WHERE CLASS_CODE = 'C1'"))
            .toBytes());
    QCOMPARE(stored.at(1).EndTime, std::optional<QTime>(QTime(21, 0)));
}

void DispEduWindowsTest::unreadableDayTableReplaced()
{
    fb::Attachment a = m_db->attach();
    {
        // The inner scope ends this transaction before the form opens, so the form finds the
        // committed bytes. The attachment is kept for reading the result back at the end.
        fb::Transaction t(a);
        a.execute(t, QStringLiteral("UPDATE CLASS SET SESSION_DATA = ? WHERE CLASS_CODE = 'C1'"),
                  {QByteArray("\x96\x19\xe0\xbd", 4)});
        t.commit();
    }
    TClassSessionForm *form = openClass(edutest::openTree(), "S1/A/C1");
    // The stored table is read when the session page is first shown, not when the form opens, so
    // the message is expected just before the page change.
    m_prompts.expectMessage(mrOk, edu::schedule_messages::SUnusableDayTable);
    form->PageControl1->SetActivePage(form->SessionSheet);
    QCOMPARE(form->SessionDays(), edu::NewSessionDayTable());
    // Saving writes the default table over the unreadable bytes, so the user is not left with a
    // value that fails again. The transaction below starts after the save in order to see it.
    form->BitBtn2->click();
    fb::Transaction t(a);
    QCOMPARE(edu::LoadSessionDayTable(
                 a.queryValue(t, QStringLiteral("SELECT SESSION_DATA FROM CLASS WHERE CLASS_CODE "
                                                "= 'C1'"))
                     .toBytes()),
             edu::NewSessionDayTable());
}

void DispEduWindowsTest::classTypeItemCodes()
{
    TCustomEducationTreeForm *tree = edutest::openTree();
    auto *form = qobject_cast<TClassTypeForm *>(openNode(tree, "S1/A"));
    QVERIFY(form);
    QCOMPARE(form->DetailEditSource->DataSet(), static_cast<TDataSet *>(tree->ClassTypeSDS));
    form->PageControl1->SetActivePage(form->EvaluationSheet);
    TzbvSQLDataSet *items = form->EvaluationSetupSDS;
    items->Append();
    // New items are numbered in steps of ten, 10 for the first and 20 for the next.
    QCOMPARE(items->FieldByName(QStringLiteral("SORT_ORDER"))->AsInteger(), 10);
    // The number is set before the type, and the code is rebuilt whenever the type changes: LAB
    // with 7 gives LAB07, the number padded to two digits, and changing the type to EXAM gives
    // EXAM07.
    items->FieldByName(QStringLiteral("EVALUATION_TYPE_NUMBER"))->SetAsInteger(7);
    items->FieldByName(QStringLiteral("EVALUATION_TYPE_CODE"))->SetAsString(QStringLiteral("LAB"));
    QCOMPARE(items->FieldByName(QStringLiteral("EVALUATION_CODE"))->AsString(),
             QStringLiteral("LAB07"));
    items->FieldByName(QStringLiteral("EVALUATION_TYPE_CODE"))->SetAsString(QStringLiteral("EXAM"));
    QCOMPARE(items->FieldByName(QStringLiteral("EVALUATION_CODE"))->AsString(),
             QStringLiteral("EXAM07"));
    items->Post();
    items->Append();
    QCOMPARE(items->FieldByName(QStringLiteral("SORT_ORDER"))->AsInteger(), 20);
    // Drops the second item, which was appended only to see its sort order, so that closing the
    // form does not try to save it half filled.
    items->Cancel();
    form->BitBtn2->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS_TYPE_EVALUATION WHERE "
                                  "EVALUATION_CODE = 'EXAM07' AND SEQUENCE_CODE = 'S1' AND "
                                  "CLASS_TYPE_CODE = 'A'")),
             1);
}

void DispEduWindowsTest::classTypeSequenceForAdministrators_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("clerk") << false;
    QTest::newRow("administrator") << true;
}

void DispEduWindowsTest::classTypeSequenceForAdministrators()
{
    QFETCH(bool, admin);
    m_admin = admin;
    auto *form = qobject_cast<TClassTypeForm *>(openNode(edutest::openTree(), "S1/B"));
    QVERIFY(form);
    // The edit is read-only for both users. An administrator changes the sequence through the
    // combo, which a clerk does not see.
    QVERIFY(form->SequenceCodeEdit->ReadOnly());
    QCOMPARE(form->SequenceCombo->isVisibleTo(form), admin);
    if (!admin)
        return;
    // Index 1 is S2, the second sequence. S2 has only a class type A, so moving B there meets no
    // existing row.
    form->SequenceCombo->SetItemIndex(1);
    emit form->SequenceCombo->activated(1);
    form->BitBtn2->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CLASS_TYPE WHERE SEQUENCE_CODE = 'S2' "
                                  "AND CLASS_TYPE_CODE = 'B'")),
             1);
}

void DispEduWindowsTest::classTypeWithParenthesisNotClosed()
{
    // The row is inserted by SQL because the field itself refuses a parenthesis, as the end of
    // this test shows. It stands for a code that is already in the table.
    exec(QStringLiteral("INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('S2', "
                        "'WELD(A)')"));
    TCustomEducationTreeForm *tree = edutest::openTree();
    TForm *form = openNode(tree, "S2/WELD(A)");
    QVERIFY(form);
    m_prompts.expectMessage(mrOk, edu::messages::SClassTypeParentheses);
    qobject_cast<TClassTypeForm *>(form)->BitBtn2->click();
    QVERIFY(form->isVisible());
    // Typing a parenthesis into a code is refused at once.
    tree->ClassTypeSDS->Edit();
    QVERIFY_THROWS_EXCEPTION(Exception,
                             tree->ClassTypeSDS->FieldByName(QStringLiteral("CLASS_TYPE_CODE"))
                                 ->SetAsString(QStringLiteral("RIG(B)")));
    tree->ClassTypeSDS->Cancel();
}

void DispEduWindowsTest::sequenceFormEditsTreeRecord()
{
    TCustomEducationTreeForm *tree = edutest::openTree();
    auto *form = qobject_cast<TSequenceForm *>(openNode(tree, "S2"));
    QVERIFY(form);
    QCOMPARE(form->Caption(), QStringLiteral("Sequences"));
    QCOMPARE(form->DescriptionEdit->Text(), QStringLiteral("Second"));
    form->InactiveCheck->click();
    form->BitBtn2->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SEQUENCE WHERE SEQUENCE_CODE = 'S2' AND "
                                  "INACTIVE_SEQUENCE = 'T'")),
             1);
}

void DispEduWindowsTest::sessionFormListsAndAddsMembers()
{
    // init does not clear this table, so the test does it to make session 1 the first record.
    exec(QStringLiteral("DELETE FROM EDUCATION_SESSION"));
    exec(QStringLiteral("INSERT INTO INSTRUCTOR (INSTRUCTOR_NAME) VALUES ('Pat Reyes')"));
    exec(QStringLiteral("INSERT INTO EDUCATION_SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "SESSION_NUMBER, SESSION_CODE, ROOM_NUMBER, INSTRUCTOR_NAME) VALUES "
                        "('S1', 'A', 1, 'WELD1', '12', 'Pat Reyes')"));
    // Both sessions have the code WELD1 and differ only in number. A roster chosen by code alone
    // would list both members, so the expected single record, Jones, shows that the number counts
    // as well.
    exec(QStringLiteral("INSERT INTO EDUCATION_SESSION (SEQUENCE_CODE, CLASS_TYPE_CODE, "
                        "SESSION_NUMBER, SESSION_CODE) VALUES ('S1', 'A', 2, 'WELD1')"));
    // These inserts name no columns, so the values have to follow the column order of EDUCATION.
    exec(QStringLiteral("INSERT INTO EDUCATION VALUES ('S1', 'A', 1, 'WELD1', 502, 'P')"));
    exec(QStringLiteral("INSERT INTO EDUCATION VALUES ('S1', 'A', 2, 'WELD1', 501, 'A')"));
    // Nothing in the program opens the form: it is made by its class name and given a record.
    TzbvSQLDataSet sessions;
    sessions.SetDatabaseName(framework::MainDatabaseName);
    sessions.SQL().SetText(
        QStringLiteral("SELECT * FROM EDUCATION_SESSION ORDER BY SESSION_NUMBER"));
    sessions.TableList().Add(QStringLiteral("EDUCATION_SESSION"));
    sessions.Open();
    auto *form = qobject_cast<TSessionForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TSessionForm")), m_main));
    QVERIFY(form);
    form->DetailEditSource->SetDataSet(&sessions);
    form->Show();
    QCoreApplication::processEvents();
    QCOMPARE(form->DBText1->Caption(), QStringLiteral("WELD1"));
    QCOMPARE(form->RoomNumberEdit->Text(), QStringLiteral("12"));
    // The first session's roster only.
    QCOMPARE(form->MemberEducationSDS->RecordCount(), 1);
    QCOMPARE(form->MemberEducationSDS->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
             QStringLiteral("Jones"));
    // The new entry must take its keys from the session on show: number 1, although member 501 is
    // already entered for number 2 under the same code.
    form->MemberChosen(memberRow(501));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM EDUCATION WHERE SESSION_NUMBER = 1 AND "
                                  "SESSION_CODE = 'WELD1' AND MEMBER_TABLE_ID = 501")),
             1);
    QCOMPARE(form->MemberEducationSDS->RecordCount(), 2);
    form->Free();
}

void DispEduWindowsTest::screenshot()
{
    // The pictures are made only on request. Without the variable the test is reported as skipped,
    // not failed.
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    exec(QStringLiteral("UPDATE CLASS SET START_DATE = '2026-06-01', END_DATE = '2026-06-14', "
                        "CLASS_SCHEDULE_DESC = 'Mondays 6:00p-9:00p' WHERE CLASS_CODE = 'C1'"));
    // An administrator also sees the sequence and class type choices, so they appear in the
    // pictures.
    m_admin = true;
    TCustomEducationTreeForm *tree = edutest::openTree();
    TClassSessionForm *form = openClass(tree, "S1/A/C1");
    form->PageControl1->SetActivePage(form->SessionSheet);
    edu::SessionDayTable days = edu::NewSessionDayTable();
    edu::CopyTimesToAll(days, QTime(18, 0), QTime(21, 0));
    form->SetSessionDays(days);
    m_prompts.expectMessage(mrYes, edu::schedule_messages::SDeleteExisting);
    form->GenerateSessions();
    // The tree ends at 10 + 280 = 290 and the class form runs from 300 to 1080, so both fit side
    // by side in the frame's width of 1100.
    tree->SubWindow()->setGeometry(10, 10, 280, 560);
    form->SubWindow()->setGeometry(300, 10, 780, 600);
    QCoreApplication::processEvents();
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("edu.png"))));
    form->PageControl1->SetActivePage(form->BasicSheet);
    QCoreApplication::processEvents();
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("edu-basic.png"))));
    form->PageControl1->SetActivePage(form->RosterSheet);
    form->RosterMemberChosen(memberRow(501));
    form->RosterMemberChosen(memberRow(502));
    QCoreApplication::processEvents();
    QVERIFY(m_main->grab().save(QDir(folder).filePath(QStringLiteral("edu-roster.png"))));
}

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// here, after the declaration.
QTEST_MAIN(DispEduWindowsTest)
#include "tst_disp_edu_windows.moc"
