// The course windows on an embedded database: the dispatch course check (no dialog when nothing
// is missing, Cancel, an override with its one note, a blank or empty note refused, the close box,
// review mode), Add on the requirements dialog (refused without the filters, the current row's
// values taken otherwise), the import form's typed "YES" before a clear and an import through
// the form; and a screenshot of the requirements dialog.

#include "controls/DPIUtil.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvDBLookupComboDlg.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "dispatch/CourseDataImport.h"
#include "dispatch/CourseInstall.h"
#include "dispatch/CourseRequirementCheck.h"
#include "dispatch/DispatchOverrideDialog.h"
#include "dispatch/ManageCourseRequirements.h"
#include "framework/core/GenutilGovId.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace ccmsg = dispatch::coursecheck_messages;

namespace tst_disp_courses_windows {

/// Encrypts by prefix, so a test can write E_MEMBER_ID itself.
class PrefixGovIdService : public IGovIdService
{
public:
    // There is nothing to set up here, so code that checks before encrypting gets through without
    // a key being loaded.
    void CheckInitialized() const override {}
    // For example '123-45-6789' becomes 'enc:123-45-6789', the very text initTestCase() writes
    // into E_MEMBER_ID for member 1.
    QString Encrypt(const QString &Value) override { return QStringLiteral("enc:") + Value; }
    // Drops the first four characters without looking at them, so it only undoes text that
    // Encrypt() made or a test wrote with the same prefix.
    QString Decrypt(const QString &Value) override { return Value.mid(4); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

/// Runs `step` on the modal window of type T once it is the active modal window (a window that
/// is still closing when the call comes lets it come again); a window the step leaves open is
/// cancelled, so no test waits on it.
template <class T> void onModal(std::function<void(T *)> step, int attempts = 1000)
{
    // The zero timer fires only when an event loop runs, which here is the loop of the modal
    // window itself. onModal() therefore has to be called before the call that opens the window,
    // since that call blocks until the window closes.
    QTimer::singleShot(0, qApp, [step, attempts] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // Each retry is a fresh zero timer, so other pending events, such as the closing of an
        // earlier window, are handled between the attempts.
        if (!dialog && attempts > 0)
            return onModal<T>(step, attempts - 1);
        // A failed check inside the lambda records the failure and leaves the lambda only; the
        // test function itself goes on, and the step is not run.
        QVERIFY2(dialog, "the expected dialog is not shown");
        step(dialog);
        // The step may have closed the window already, so it is compared with the active one
        // before its ModalResult is read. A check that fails inside the step also returns early
        // with the window still open, and this cancel then lets the blocked caller return.
        if (QApplication::activeModalWidget() == dialog && dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrCancel);
    });
}

/// Answers the override dialog's showings in turn: a note typed and OK, or "<cancel>" (Cancel
/// button) or "<close>" (the close box).
void answerOverrides(QStringList notes)
{
    // Ends the chain: each answered showing queues the next with one entry fewer, until none is
    // left.
    if (notes.isEmpty())
        return;
    // The list is this call's own copy; the lambda keeps the shortened list for the following
    // showing.
    const QString note = notes.takeFirst();
    onModal<TDispatchOverrideDialogForm>([note, notes](TDispatchOverrideDialogForm *dialog) {
        if (note == QLatin1String("<close>")) {
            // Goes through the window's own close handling instead of a button, to show what the
            // close box gives as the result.
            dialog->close();
        } else if (note == QLatin1String("<cancel>")) {
            dialog->CancelBtn->Click();
        } else {
            // An empty entry types nothing, so OK is then pressed on an untouched memo.
            QTest::keyClicks(dialog->NoteMemo, note);
            dialog->OKBtn->Click();
        }
        // The next showing (after a refused note) is answered by the next entry; queued after
        // the click's own closing of this showing.
        answerOverrides(notes);
    });
}

} // namespace tst_disp_courses_windows

using namespace tst_disp_courses_windows;

// All tests share one database, one application connection and one main window, while init()
// restores the requirements, member courses and notes before each test and each data row.
// Equivalents are not reset there; screenshot() adds one, which is harmless to the others because
// Qt Test runs the slots in declaration order and it comes last.
class DispCoursesWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void passesWithoutDialog();
    void overrideFlow_data();
    void overrideFlow();
    void reviewModeListsAll();
    void addRequirement();
    void copyShipThroughQuestion();
    void importFormClearNeedsYes();
    void importThroughForm();
    void screenshot();

private:
    void exec(const QString &sql) { run(*m_db, sql); }
    int count(const QString &sql);
    // Asks for member 1 on employer MSC, vessel V1, rating AB and list CE. Both requirements of
    // init() apply to that: BST is stored for list ALL and SEC for list CE.
    bool check(bool review = false)
    {
        return dispatch::ValidateRequiredCourses(1, QStringLiteral("MSC"), QStringLiteral("V1"),
                                                 QStringLiteral("AB"), QStringLiteral("CE"), review,
                                                 m_main);
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection, so it is destroyed after the connection that was given it as
    // owner.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // Registry data goes into this temporary folder, which is removed with the test object.
    QTemporaryDir m_registry;
    // Prompts are answered from this script; a test adds its expected answers before the action
    // that asks for them.
    ScriptedPromptService m_prompts;
    PrefixGovIdService m_ids;
    // Exceptions that reach the application's handler end up here as text, so a test can expect a
    // refusal or require that none came.
    QStringList m_errors;
    // Created in initTestCase() and deleted by hand in cleanupTestCase(), since no smart pointer
    // holds it.
    TForm *m_main = nullptr;
};

// Reads through the test database object and not through m_connection, so the result does not
// depend on what a window's own data sets hold.
int DispCoursesWindowsTest::count(const QString &sql)
{
    return m_db->queryValue(sql).toInt();
}

// The services are put in place and the rows written before the connection opens and the first
// form is made. The main form comes last, since the dialogs of the tests are created on it.
void DispCoursesWindowsTest::initTestCase()
{
    InstallCourseForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    SetGovIdService(&m_ids);
    // Without this handler the tests could not see an error raised in a button's click, as it does
    // not come back to them as a C++ exception.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // UPDATE OR INSERT is used where the code may already be in the database; it matches on the
    // primary key and so does not fail on a duplicate. Of the three courses only BST has expiry
    // years, so a completed SEC or FF does not run out.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE) VALUES ('A')",
          "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, MEMBER_STATUS_CODE, "
          "MEMBER_DIVISION_CODE, E_MEMBER_ID) VALUES (1, 'Sailor', 'A', '1', 'enc:123-45-6789')",
          "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) VALUES ('MSC', "
          "'Marine Shipping', '1')",
          "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
          "('MSC', 'V1', 'Cape Able')",
          "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, VESSEL_DESCRIPTION) VALUES "
          "('MSC', 'V2', 'Cape Baker')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('UNL', 'Unlicensed')",
          "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
          "ALWAYS_DISPLAY) VALUES ('UNL', 'AB', 'Able seaman', 'T')",
          "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
          "ALWAYS_DISPLAY) VALUES ('UNL', 'OS', 'Ordinary seaman', 'T')",
          "INSERT INTO BOOK_NAME (BOOK_NAME) VALUES ('CE')",
          "INSERT INTO COURSE_CODE (COURSE_CODE, COURSE_DESCRIPTION, EXPIRY_YEARS) VALUES "
          "('BST', 'Basic safety training', 5)",
          "INSERT INTO COURSE_CODE (COURSE_CODE, COURSE_DESCRIPTION) VALUES ('SEC', 'Security')",
          "INSERT INTO COURSE_CODE (COURSE_CODE, COURSE_DESCRIPTION) VALUES ('FF', "
          "'Fire fighting')"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

// Undoes the setup while the members are still alive: the services, the settings and the registry
// folder belong to this object, so no global pointer to them may outlast it.
void DispCoursesWindowsTest::cleanupTestCase()
{
    // Taken from the application before the delete, so that it does not hold a pointer to a
    // destroyed form.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    // Cleared while m_settings still exists, after the connection has been closed.
    SetLoginSettingsOverride(nullptr);
    SetGovIdService(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Leaves one gap for the check to find. SEC is completed, but BST was completed on 2015-01-10 and
// is good for five years, so it ran out in January 2020 and counts as missing.
void DispCoursesWindowsTest::init()
{
    m_prompts.clear();
    m_errors.clear();
    // The deletes come first, so rows added by the previous test do not pile up and every test
    // starts with two requirements, two member courses and no note.
    for (const char *sql :
         {"DELETE FROM DISPATCH_COURSE_REQUIREMENTS", "DELETE FROM MEMBER_COURSE",
          "DELETE FROM MEMBER_NOTE",
          "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
          "COURSE_CODE, DISPATCH_LIST) VALUES ('MSC', 'V1', 'AB', 'BST', 'ALL')",
          "INSERT INTO DISPATCH_COURSE_REQUIREMENTS (EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, "
          "COURSE_CODE, DISPATCH_LIST) VALUES ('MSC', 'V1', 'AB', 'SEC', 'CE')",
          "INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED) VALUES (1, "
          "'SEC', '2024-01-10')",
          "INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED) VALUES (1, "
          "'BST', '2015-01-10')"})
        exec(QString::fromLatin1(sql));
}

// Covers two ways to pass: every requirement met, and no requirement at all for the place asked
// about.
void DispCoursesWindowsTest::passesWithoutDialog()
{
    bool shown = false;
    // Should a dialog appear, it is noted and cancelled instead of blocking the test.
    QTimer watch;
    // The watcher has to be running before check() is called, because a dialog would block inside
    // that call.
    connect(&watch, &QTimer::timeout, this, [&shown] {
        if (auto *dialog =
                qobject_cast<TValidateCourseRequirementsDlg *>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->SetModalResult(mrCancel);
        }
    });
    // With an interval of zero the timer fires on each pass of an event loop, a modal dialog's
    // loop included; if no loop runs, it simply does not fire.
    watch.start(0);
    // The date is relative to today, so the course stays inside its five years whenever the test
    // runs. The expired BST row of 2015 remains, which shows that one current completion is
    // enough.
    exec(QStringLiteral("INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED) "
                        "VALUES (1, 'BST', CURRENT_DATE - 30)"));
    QVERIFY(check());
    // Empties the whole table, so the second call, for vessel V2 and rating OS, finds no
    // requirement of any kind.
    exec(QStringLiteral("DELETE FROM DISPATCH_COURSE_REQUIREMENTS"));
    QVERIFY(dispatch::ValidateRequiredCourses(1, QStringLiteral("MSC"), QStringLiteral("V2"),
                                              QStringLiteral("OS"), QStringLiteral("CE"), false,
                                              m_main));
    // Checked at the end so that it covers both calls.
    QVERIFY(!shown);
}

// An empty savedNote means that no note may be stored, and refusals is how often the message
// asking for a note must appear.
void DispCoursesWindowsTest::overrideFlow_data()
{
    QTest::addColumn<QStringList>("notes"); // empty: Cancel on the course dialog
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("savedNote");
    QTest::addColumn<int>("refusals");
    QTest::newRow("cancel") << QStringList() << false << "" << 0;
    QTest::newRow("override with a note")
        << QStringList{"VP Lee approved"} << true << "VP Lee approved" << 0;
    // Blanks alone do not count as a note. The message comes once, the override dialog is shown
    // again, and the second entry cancels it.
    QTest::newRow("blank note refused, then cancelled")
        << QStringList{"   ", "<cancel>"} << false << "" << 1;
    QTest::newRow("empty note refused, then a note")
        << QStringList{"", "Per VP Ortiz"} << true << "Per VP Ortiz" << 1;
    // The close box must act like Cancel: the check fails and nothing is written.
    QTest::newRow("close box") << QStringList{"<close>"} << false << "" << 0;
}

// Everything that will happen is prepared first, namely the messages and the step for the course
// dialog; then check() runs it all inside its modal loops and returns the outcome.
void DispCoursesWindowsTest::overrideFlow()
{
    QFETCH(QStringList, notes);
    QFETCH(bool, passes);
    QFETCH(QString, savedNote);
    QFETCH(int, refusals);
    // One scripted OK for each refusal, because the message appears while check() is still running
    // and nothing could answer it then.
    for (int i = 0; i < refusals; ++i)
        m_prompts.expectMessage(mrOk, ccmsg::SMustEnterNote);
    // The notes are captured by value, so the queued step does not depend on the variable of the
    // test function.
    onModal<TValidateCourseRequirementsDlg>([notes](TValidateCourseRequirementsDlg *dialog) {
        QCOMPARE(dialog->Caption(), ccmsg::SCaption);
        QVERIFY(dialog->OverrideBtn->isVisible());
        // OK belongs to review mode, as reviewModeListsAll() shows; here the only ways out are
        // Cancel, the close box and Override.
        QVERIFY(!dialog->OkBtn->isVisible());
        QVERIFY(!dialog->YesBtn->isVisible());
        QCOMPARE(dialog->HeadingLabel->text(), ccmsg::SMissingHeading);
        // Met and missing requirements both listed; the expired course counts as missing.
        QCOMPARE(dialog->RequirementGrid->rowCount(), 2);
        // BST is missing, so column 1 of its row is red, while column 1 of the other row names
        // SEC, which the member holds.
        QCOMPARE(dialog->RequirementGrid->item(0, 0)->text(), QStringLiteral("BST"));
        QCOMPARE(dialog->RequirementGrid->item(0, 1)->background().color(), QColor(Qt::red));
        QCOMPARE(dialog->RequirementGrid->item(1, 1)->text(), QStringLiteral("SEC"));
        // No entries means that the override dialog is not opened and the course dialog itself is
        // cancelled.
        if (notes.isEmpty()) {
            dialog->CancelBtn->Click();
            return;
        }
        // Queued before the click, because the click does not return until the override dialog has
        // been dealt with.
        answerOverrides(notes);
        dialog->OverrideBtn->Click();
    });
    QCOMPARE(check(), passes);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // The script alone would not show a refusal that failed to come, so the messages that were
    // shown are counted as well.
    QCOMPARE(m_prompts.messageTexts().count(ccmsg::SMustEnterNote), refusals);
    // At most one note, even where a first attempt was refused.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE")),
             savedNote.isEmpty() ? 0 : 1);
    if (!savedNote.isEmpty()) {
        // A separate attachment sees only committed data, so this also proves that the note was
        // committed.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // Joining the columns lets one comparison cover the whole row. A null in any of them makes
        // the joined text null in SQL, so a column left unset fails the test too. The cast limits
        // the test notes to 100 characters.
        const QString row =
            a.queryValue(t, QStringLiteral("SELECT MEMBER_TABLE_ID || '|' || NOTE_TYPE_CODE || "
                                           "'|' || STAFF_CODE || '|' || CAST(NOTE AS "
                                           "VARCHAR(100)) FROM MEMBER_NOTE"))
                .toString();
        // For the first override row this reads 1|DISPATCH OVERRIDE|, then the connected user,
        // then |VP Lee approved.
        QCOMPARE(row, QStringLiteral("1|DISPATCH OVERRIDE|") + m_connection->GetCurrentUserID() +
                          QLatin1Char('|') + savedNote);
    }
}

void DispCoursesWindowsTest::reviewModeListsAll()
{
    // With BST renewed nothing is missing, so the dialog shown below is there because of review
    // mode alone.
    exec(QStringLiteral("INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED) "
                        "VALUES (1, 'BST', CURRENT_DATE - 30)"));
    onModal<TValidateCourseRequirementsDlg>([](TValidateCourseRequirementsDlg *dialog) {
        QVERIFY(dialog->OkBtn->isVisible());
        QVERIFY(!dialog->OverrideBtn->isVisible());
        QVERIFY(!dialog->CancelBtn->isVisible());
        QVERIFY(dialog->HeadingLabel->text().isEmpty());
        QCOMPARE(dialog->RequirementGrid->rowCount(), 2);
        // Leaves only the unmet requirements in the grid, and as both are met it becomes empty.
        dialog->SetShowAllRequirements(false);
        QCOMPARE(dialog->RequirementGrid->rowCount(), 0);
        // The member's courses: the old one past its expiry in tomato, the renewed one not.
        QCOMPARE(dialog->MemberCourseGrid->rowCount(), 3);
        // Three courses are listed: SEC, the BST of 2015 and the renewed BST. Each comparison adds
        // 0 or 1, and the sum must be 1 for the expired row.
        int tomato = 0;
        for (int row = 0; row < 3; ++row)
            tomato +=
                dialog->MemberCourseGrid->item(row, 0)->background().color() == QColor(255, 99, 71);
        QCOMPARE(tomato, 1);
        dialog->OkBtn->Click();
    });
    // Review mode returns false although nothing is missing and OK was pressed, so its result must
    // not be taken as a passed check.
    QVERIFY(!check(true));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_NOTE")), 0);
}

void DispCoursesWindowsTest::addRequirement()
{
    // Add works from the filters only while the grid is empty, so the default requirements have to
    // go first.
    exec(QStringLiteral("DELETE FROM DISPATCH_COURSE_REQUIREMENTS"));
    auto *dialog = TForm::Create<TManageCourseRequirementsDlg>(m_main);
    const QScopedPointer<TManageCourseRequirementsDlg> free(dialog);
    // One entry for each Add that gets as far as choosing a course, in that order; taking from an
    // empty list is not allowed, so a further successful Add needs a further entry.
    QStringList chosen{QStringLiteral("FF"), QStringLiteral("SEC")};
    dialog->ChooseCourse = [&chosen](QString &Course) {
        Course = chosen.takeFirst();
        return true;
    };
    dialog->show();
    QCOMPARE(dialog->RequirementGrid->rowCount(), 0);

    // An empty list without a rating chosen: refused, nothing asked.
    dialog->EmployerCombo->setCurrentIndex(dialog->EmployerCombo->findData(QStringLiteral("MSC")));
    // Set after the employer, because vessels are stored per employer. findData() gives -1 for a
    // code that is not listed, which would leave the box without a choice.
    dialog->VesselCombo->setCurrentIndex(dialog->VesselCombo->findData(QStringLiteral("V2")));
    dialog->AddBtn->click();
    // The refusal is an exception caught by the application's handler. It stays in m_errors for
    // the rest of this test, so the list is not checked for emptiness again below.
    QCOMPARE(m_errors, QStringList{dispatch::course_messages::SAddRequirementNeedsFilters});
    QVERIFY(m_prompts.prompts().isEmpty());

    dialog->RatingCombo->setCurrentIndex(dialog->RatingCombo->findData(QStringLiteral("OS")));
    // The question shows the employer and vessel by their descriptions but the rating by its code.
    // The list is ALL although no step of this test chose one.
    m_prompts.expectMessage(
        mrYes,
        QStringLiteral("Employer: Marine Shipping\nVessel: Cape Baker\nRating: OS\nList: ALL"));
    dialog->AddBtn->click();
    QCOMPARE(dialog->RequirementGrid->rowCount(), 1);
    QCOMPARE(dialog->RequirementGrid->item(0, 4)->text(), QStringLiteral("FF"));

    // With rows listed, Add takes the current row's vessel, rating and list, whatever the
    // filters show.
    dialog->VesselCombo->setCurrentIndex(0);
    // The vessel filter no longer stands on V2, yet the question must name Cape Baker, which can
    // then come only from the listed row.
    m_prompts.expectMessage(mrYes, QStringLiteral("Vessel: Cape Baker\nRating: OS\nList: ALL"));
    dialog->AddBtn->click();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Both the FF and the SEC requirement must have the same employer, vessel, rating and list,
    // which proves that the second Add copied the current row.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DISPATCH_COURSE_REQUIREMENTS WHERE "
                                  "EMPLOYER_CODE = 'MSC' AND VESSEL_CODE = 'V2' AND RATING_CODE = "
                                  "'OS' AND DISPATCH_LIST = 'ALL'")),
             2);
    QCOMPARE(dialog->RequirementGrid->rowCount(), 2);

    // Remove asks first; No keeps the row.
    m_prompts.expectMessage(mrNo, dispatch::course_messages::SDeleteRequirement);
    dialog->RemoveBtn->click();
    QCOMPARE(dialog->RequirementGrid->rowCount(), 2);
}

// Copies the requirements of V1 to V2. V1 has two, both for AB; the also chosen OS has none, so
// two records are added.
void DispCoursesWindowsTest::copyShipThroughQuestion()
{
    auto *dialog = TForm::Create<TManageCourseRequirementsDlg>(m_main);
    const QScopedPointer<TManageCourseRequirementsDlg> free(dialog);
    dialog->show();
    // Queued before the Copy button is clicked, since that click blocks on the popup.
    onModal<TfrmValidatedPopup>([](TfrmValidatedPopup *popup) {
        // The popup only hosts these controls, so they are looked up by object name and not
        // through a member of it.
        auto *employer = popup->findChild<QComboBox *>(QStringLiteral("CopyEmployerCombo"));
        auto *source = popup->findChild<QComboBox *>(QStringLiteral("CopySourceVesselCombo"));
        auto *target = popup->findChild<QComboBox *>(QStringLiteral("CopyTargetVesselCombo"));
        auto *ratings =
            popup->findChild<TzbvDBLookupComboDlg *>(QStringLiteral("CopyRatingLookup"));
        // Stops before a null pointer is used if a control was renamed; onModal() then cancels the
        // popup left open.
        QVERIFY(employer && source && target && ratings);
        employer->setCurrentIndex(employer->findData(QStringLiteral("MSC")));
        source->setCurrentIndex(source->findData(QStringLiteral("V1")));
        target->setCurrentIndex(target->findData(QStringLiteral("V2")));
        ratings->SetText(QStringLiteral("AB,OS"));
        popup->btnOK->Click();
    });
    m_prompts.expectMessage(mrOk, QStringLiteral("2 required course records added to "));
    // No equivalents have been stored when this test runs, so their count is zero, but the message
    // still comes.
    m_prompts.expectMessage(mrOk, QStringLiteral("0 course equivalency records added to "));
    dialog->CopyShipBtn->click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM DISPATCH_COURSE_REQUIREMENTS WHERE "
                                  "VESSEL_CODE = 'V2'")),
             2);
    // The borrowed controls are gone with the question.
    QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("CopyEmployerCombo")));
}

// The clear asks for a typed word, and the comparison is case sensitive: "yes" leaves both rows of
// init() in place, "YES" removes them.
void DispCoursesWindowsTest::importFormClearNeedsYes()
{
    auto *form = TForm::Create<TCourseDataImportForm>(m_main);
    const QScopedPointer<TCourseDataImportForm> free(form);
    m_prompts.expectInput(QStringLiteral("yes"));
    form->ClearMemberCoursesBtn->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE")), 2);
    m_prompts.expectInput(QStringLiteral("YES"));
    // Scripted only for the second click; had the first one cleared anything, its closing message
    // would have been unexpected.
    m_prompts.expectMessage(mrOk, dispatch::course_import_messages::SClearingComplete);
    form->ClearMemberCoursesBtn->click();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE")), 0);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

// Runs a file with one good and one bad line through the form, to show that a bad line is reported
// without stopping the good one.
void DispCoursesWindowsTest::importThroughForm()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("courses.csv"));
    // The second line has 31 June, a date that does not exist, so two records are processed and
    // one is inserted. The file gives the number without dashes while member 1 is stored with
    // them, so the import has to bridge the two forms to find the member.
    ProgramFolder::write(file, QStringLiteral("123456789,Sailor,06/30/2024,FF,PINEY\r\n"
                                              "123456789,Sailor,06/31/2024,BST\r\n"));
    auto *form = TForm::Create<TCourseDataImportForm>(m_main);
    const QScopedPointer<TCourseDataImportForm> free(form);
    m_prompts.expectFile(file);
    m_prompts.expectMessage(mrOk, QStringLiteral("1 records inserted.\r2 records processed."));
    form->ImportMemberCoursesBtn->click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    QVERIFY(m_prompts.messageTexts().last().endsWith(QStringLiteral(": 2")));
    // The label that shows the current line must not display the member's number.
    QVERIFY(!form->LineLabel->text().contains(QLatin1String("123456789")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_COURSE WHERE COURSE_CODE = 'FF' AND "
                                  "LOCATION_CODE = 'PINEY'")),
             1);
}

void DispCoursesWindowsTest::screenshot()
{
    // An unset variable gives an empty string, so an ordinary run skips this test and writes no
    // pictures.
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    // Gives the second page of the dialog a row to show. init() does not delete it again.
    exec(QStringLiteral("INSERT INTO COURSE_EQUIVALENTS (COURSE_EQUIVALENTS_TABLE_ID, "
                        "EMPLOYER_CODE, VESSEL_CODE, RATING_CODE, COURSE_CODE, ALT_COURSE_CODE) "
                        "VALUES (NEXT VALUE FOR COURSE_EQUIVALENTS_TABLE_ID, 'MSC', 'V1', 'AB', "
                        "'BST', 'FF')"));
    auto *dialog = TForm::Create<TManageCourseRequirementsDlg>(m_main);
    const QScopedPointer<TManageCourseRequirementsDlg> free(dialog);
    dialog->show();
    dialog->EmployerCombo->setCurrentIndex(dialog->EmployerCombo->findData(QStringLiteral("MSC")));
    // Pending layout and paint events are handled first, so the picture shows the chosen
    // employer's rows.
    QCoreApplication::processEvents();
    dialog->grab().save(QDir(dir).filePath(QStringLiteral("disp1.png")));
    dialog->PageControl->setCurrentIndex(1);
    QCoreApplication::processEvents();
    dialog->grab().save(QDir(dir).filePath(QStringLiteral("disp1-equivalents.png")));
    // The folder is captured by value. The dialog appears because init() leaves BST expired, and
    // it is cancelled once the picture is taken.
    onModal<TValidateCourseRequirementsDlg>([dir](TValidateCourseRequirementsDlg *check) {
        check->grab().save(QDir(dir).filePath(QStringLiteral("disp1-check.png")));
        check->CancelBtn->Click();
    });
    check();
}

// Creates the QApplication that these widgets need before the test object is run.
QTEST_MAIN(DispCoursesWindowsTest)
#include "tst_disp_courses_windows.moc"
