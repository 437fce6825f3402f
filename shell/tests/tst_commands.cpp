// The main window's frame, edit and record commands: the rules behind the Records and Edit
// menus and the splitters, the text-import answers, and the commands on real (offscreen)
// windows: Change Role and Close All with child windows, the outside-program start, the Records
// menu over a window that is no entry form, refreshing a batch dataset with a pending change,
// copying from a grid cell, putting splitters back, and the county look-ups on an embedded
// database.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/zbvOptions.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "shell/FrameCommands.h"
#include "shell/MAIN.h"
#include "shell/core/FrameCommandRules.h"
#include "shell/tests/MainWindowTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

using namespace facadetest;

namespace {
// Filled by TPlainChildForm::FormClose, so it holds captions in the order in which the windows
// closed. The dialog below reads its size while it is being shown, which lets changeRole() prove
// that the children went first. It lives at file level and outlasts a test, so init() empties it.
QStringList closedChildren;
int roleDialogShown = 0;
// The value -1 means that no role dialog was shown in this test. Zero means something else: the
// dialog was shown and no child window had been closed before it.
int childrenClosedBeforeRoleDialog = -1;
// Records whether RoleChangeDlg pointed at the dialog while the dialog was being shown. A check
// after the command could not tell, because the pointer is expected to be null again by then.
bool roleDialogHeldWhileOpen = false;
} // namespace

/// A child window that frees itself when closed and notes its caption.
class TPlainChildForm : public TForm
{
    Q_OBJECT
public:
    explicit TPlainChildForm(QWidget *AOwner = nullptr) : TForm(AOwner)
    {
        // The tests depend on the MDI child style: these are the windows that MDIChildCount()
        // counts and that Change Role and Close All are expected to close.
        SetFormStyle(fsMDIChild);
    }

protected:
    void FormClose(TCloseAction &Action) override
    {
        // The caption is noted during the close itself, while the form still exists. The list
        // therefore stays usable after the window has been freed.
        closedChildren << Caption();
        // The form is freed once the close is through, and that may happen by a deferred delete.
        // This is why the tests flush the posted events before they count the remaining children.
        Action = caFree;
    }
};

namespace {
/// Stands in for the role-change dialog: notes what it saw and closes at once. File-local, so
/// that it does not clash with the program's dialog of the same class name.
class TRoleChangeDlg : public TForm
{
    Q_OBJECT
public:
    explicit TRoleChangeDlg(QWidget *AOwner = nullptr) : TForm(AOwner) {}

protected:
    void FormShow() override
    {
        // All three notes are taken at show time, the moment at which the order of the role change
        // matters: children closed first, pointer set, then the dialog on screen.
        ++roleDialogShown;
        childrenClosedBeforeRoleDialog = int(closedChildren.size());
        roleDialogHeldWhileOpen = RoleChangeDlg == this;
        // The zero timer fires when the event loop next runs, after the showing has finished, and
        // not in the middle of FormShow(). Without it nobody would answer the dialog and the test
        // would wait in it.
        QTimer::singleShot(0, this, [this] { SetModalResult(mrOk); });
    }
};
} // namespace

// The rule tests call the framecmd functions with plain values and need no window, while the
// command tests make a main form and call its handlers. A slot ending in _data supplies the rows
// for the slot of the same name without the ending. The database lasts for the whole run, so the
// tests that fill PERSON empty it first. Options, scripted prompts and the file-level records
// start anew for each test and each row.
class CommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void delimiterIsTheAnswersFirstCharacter_data();
    void delimiterIsTheAnswersFirstCharacter();
    void connectionInfoNamesTheConnection_data();
    void connectionInfoNamesTheConnection();
    void importTableMustBeAnIdentifier_data();
    void importTableMustBeAnIdentifier();
    void executeFileErrors_data();
    void executeFileErrors();
    void recordsMenuMatrix_data();
    void recordsMenuMatrix();
    void editCommandMatrix_data();
    void editCommandMatrix();
    void splitterEdge_data();
    void splitterEdge();

    void importTextFileUsesFirstCharacterOfAnswer();
    void importTextFileRefusesValuesThatDoNotFit();
    void changeRole_data();
    void changeRole();
    void closeAllClosesLastCreatedFirst();
    void executeFileActivatesOpenWindow();
    void recordsMenuOverNonEntryForm();
    void batchDatasetWithPendingChangeRefusesRefresh();
    void copyAndPasteInGridCell();
    void restoreSplitters_data();
    void restoreSplitters();
    void restoreSplittersReopensCollapsedPane();
    void countyFromZipBindsFirstFiveDigits();
    void countyLookupFailureLatches();

private:
    // The caller does not own the result. cleanup() deletes the form through MainForm, also when a
    // check has ended the test early.
    TMainForm *makeMainForm();
    TPlainChildForm *openChild(const QString &caption);

    // Declared before the connection, so that the connection is destroyed first if
    // cleanupTestCase() has not already done it. countyLookupFailureLatches() drops and remakes
    // the connection alone while this database stays.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<Connected> m_connection;
    std::unique_ptr<QTemporaryDir> m_settings;
    // Handed to mainwindowtest::setUp() before each test and to tearDown() after it.
    std::unique_ptr<TzbvOptions> m_options;
    // Answers the program's questions from a prepared list and records what was asked. A test
    // lists its expected prompts before it runs the command, and cleanup() fails the test if an
    // unlisted one came up.
    ScriptedPromptService m_prompts;
};

void CommandsTest::initTestCase()
{
    RegisterMainWindowClasses();
    // Multiple, because closeAllClosesLastCreatedFirst() keeps three windows of this class open at
    // the same time.
    RegisterFormType<TPlainChildForm>(framework::FormInstances::Multiple);
    // With the file-local class registered, the Change Role command opens this dialog, which
    // closes itself. changeRole() relies on that.
    RegisterFormType<TRoleChangeDlg>();
    // Installed before any window exists, so a question from the program gets a scripted answer
    // and does not wait for a user.
    SetPromptService(&m_prompts);
    m_db = std::make_unique<testsupport::TestDatabase>();
    run(*m_db, QStringLiteral("create table PERSON (ID integer not null primary key, NAME "
                              "varchar(40))"));
    run(*m_db, QStringLiteral("create table CITY_STATE_ZIP (ZIP varchar(10), COUNTY_NAME "
                              "varchar(40))"));
    run(*m_db, QStringLiteral("insert into CITY_STATE_ZIP values ('12345', 'ALBANY')"));
    run(*m_db, QStringLiteral("create table COUNTY_FIPS (STATE varchar(2), COUNTY_FIPS "
                              "varchar(3), COUNTY_NAME varchar(40))"));
    // County code 001 occurs in two states, so a look-up by code alone could not tell Albany from
    // Atlantic. The names are in mixed case here, while the look-up test expects ATLANTIC, so the
    // capitals must come from the look-up.
    run(*m_db, QStringLiteral("insert into COUNTY_FIPS values ('NY', '001', 'Albany')"));
    run(*m_db, QStringLiteral("insert into COUNTY_FIPS values ('NJ', '001', 'Atlantic')"));
    m_connection = std::make_unique<Connected>(*m_db);
}

void CommandsTest::cleanupTestCase()
{
    // The connection uses the database and therefore has to go first.
    m_connection.reset();
    m_db.reset();
    // The prompt service is a member of this object. The program's pointer to it is cleared while
    // the object still exists.
    SetPromptService(nullptr);
}

void CommandsTest::init()
{
    // A new directory for each test, so that settings written by one test cannot reach the next.
    m_settings = std::make_unique<QTemporaryDir>();
    mainwindowtest::setUp(m_settings->path(), m_options);
    GlobalOptionByName(QStringLiteral("SaveMainSize"))->SetAsString(QStringLiteral("True"));
    m_prompts.clear();
    // These records are file-level variables that the window classes above write to. Without the
    // reset a test would see the closed windows and dialogs of the one before it.
    closedChildren.clear();
    roleDialogShown = 0;
    childrenClosedBeforeRoleDialog = -1;
    roleDialogHeldWhileOpen = false;
}

void CommandsTest::cleanup()
{
    // The rule tests make no main form, so the pointer can be null here.
    if (MainForm)
        delete MainForm.data();
    mainwindowtest::closeOpenForms();
    // Checked after the windows are gone, so that a question raised while they were being closed
    // counts as well.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    mainwindowtest::tearDown(m_options);
    // The registry's storage directory is cleared before the temporary directory is deleted in the
    // next step.
    TRegistry::SetStorageDirectory(QString());
    m_settings.reset();
}

TMainForm *CommandsTest::makeMainForm()
{
    auto *form = new TMainForm();
    // The parameters go in before DoCreate(), so that the create step can already see them.
    form->SetParams({QStringLiteral("tallyhall")});
    form->DoCreate();
    // The form is made the application's main form before it is shown and before a test opens
    // child windows, which need a main form to belong to.
    Application->SetMainForm(form);
    form->show();
    return form;
}

TPlainChildForm *CommandsTest::openChild(const QString &caption)
{
    // The window gets no owner. It frees itself when it is closed, and one still open at the end
    // of a test is left to closeOpenForms() in cleanup(). Every test that calls this makes the
    // main form first.
    auto *child = new TPlainChildForm();
    child->SetCaption(caption);
    child->DoCreate();
    child->Show();
    return child;
}

// ---------------------------------------------------------------------------------------------
// Rules

void CommandsTest::delimiterIsTheAnswersFirstCharacter_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("delimiter");
    // Only the first character counts: the answer "|;" gives "|" and the semicolon is dropped
    // without an error. importTextFileUsesFirstCharacterOfAnswer() follows the same answer through
    // a whole import.
    QTest::newRow("two characters") << "|;"
                                    << "|";
    QTest::newRow("comma") << ","
                           << ",";
    QTest::newRow("empty") << ""
                           << "";
}

void CommandsTest::delimiterIsTheAnswersFirstCharacter()
{
    QFETCH(QString, answer);
    QFETCH(QString, delimiter);
    // An empty expected delimiter marks the row in which the call must throw. The message is
    // compared too, so that some other exception does not pass for the refusal.
    if (delimiter.isEmpty()) {
        try {
            framecmd::DelimiterFromAnswer(answer);
            QFAIL("an empty answer was taken");
        } catch (const Exception &E) {
            QCOMPARE(E.Message(), framecmd::SNoDelimiter);
        }
        return;
    }
    QCOMPARE(QString(framecmd::DelimiterFromAnswer(answer)), delimiter);
}

void CommandsTest::connectionInfoNamesTheConnection_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alias") << "YvqKrq"
                           << "YvqKrq : /srv/union.fdb\r\nFirebird Server Version: 3.0.11";
    // A database given on the command line replaces the alias: the connection's name shows.
    QTest::newRow("command line") << ""
                                  << "Tallyhall32Q : /srv/union.fdb\r\nFirebird Server Version: "
                                     "3.0.11";
}

void CommandsTest::connectionInfoNamesTheConnection()
{
    QFETCH(QString, alias);
    // Both rows pass the same name, path and version, so the alias alone decides the first word:
    // "YvqKrq" is shown when it is given, and an empty alias gives way to "Tallyhall32Q".
    QTEST(framecmd::ConnectionInfoMessage(alias, QStringLiteral("Tallyhall32Q"),
                                          QStringLiteral("/srv/union.fdb"),
                                          QStringLiteral("3.0.11")),
          "expected");
}

void CommandsTest::importTableMustBeAnIdentifier_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    // The folder and the extension are dropped and the rest is put in capitals, so
    // member_phone.csv becomes MEMBER_PHONE. The rows below with a null table name are the ones
    // that must be refused. SQL cannot take a table name as a bound parameter, so the name has to
    // be checked before it becomes part of a statement.
    QTest::newRow("plain") << "/data/import/member_phone.csv"
                           << "MEMBER_PHONE";
    QTest::newRow("statement in the name") << "/data/x;drop table MEMBER.csv" << QString();
    // The base name "2024 dues" breaks the rules for a plain identifier twice, by its leading
    // digit and by its space.
    QTest::newRow("leading digit") << "/data/2024 dues.txt" << QString();
    QTest::newRow("quote") << "/data/MEMBER'.csv" << QString();
}

void CommandsTest::importTableMustBeAnIdentifier()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    // A null table name in the row means that an exception is expected. Its type is checked but
    // not its text.
    if (table.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Exception, framecmd::ImportTableName(file));
        return;
    }
    QCOMPARE(framecmd::ImportTableName(file), table);
}

void CommandsTest::executeFileErrors_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    const QString missing = QStringLiteral("The file run.sh could not be run because it did not "
                                           "exist or the path did not exist.");
    const QString failed = QStringLiteral("The file run.sh could not be run.");
    // Codes 2 and 3 share one message, and 0, 5 and 31 share the general one. Code 8 differs in
    // naming the program and not the file, which is why the test passes two different names,
    // Runner and run.sh.
    QTest::newRow("file not found") << 2 << missing;
    QTest::newRow("path not found") << 3 << missing;
    QTest::newRow("no memory") << 8
                               << "The program Runner could not be run because there was not "
                                  "enough available memory.";
    QTest::newRow("out of resources") << 0 << failed;
    QTest::newRow("access denied") << 5 << failed;
    QTest::newRow("no association") << 31 << failed;
    // As with ShellExecute on Windows, a result above 32 means that the program was started, so 33
    // yields no error.
    QTest::newRow("started") << 33 << QString();
}

void CommandsTest::executeFileErrors()
{
    QFETCH(int, result);
    QFETCH(QString, message);
    const auto error =
        framecmd::ExecuteFileError(result, QStringLiteral("Runner"), QStringLiteral("run.sh"));
    // No error and an empty text compare equal here, which lets the "started" row state its result
    // as a null string.
    QCOMPARE(error.value_or(QString()), message);
}

void CommandsTest::recordsMenuMatrix_data()
{
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("insertOn");
    QTest::addColumn<bool>("updateOn");
    // move, insert, delete, save/cancel
    QTest::addColumn<QString>("enabled");
    // The letters stand for move, insert, delete and save or cancel, in that order, with a dash
    // for a disabled command. Without navigation all four are off, although inserts and updates
    // are allowed in this row.
    QTest::newRow("no data source") << false << false << false << true << true << "----";
    QTest::newRow("browsing") << true << false << false << true << true << "MID-";
    QTest::newRow("editing") << true << true << false << true << true << "MIDS";
    // Read only outweighs the rest: edit mode is on and both inserts and updates are allowed, yet
    // only moving remains.
    QTest::newRow("read only") << true << true << true << true << true << "M---";
    QTest::newRow("no inserts") << true << false << false << false << true << "M-D-";
    // Save and cancel need edit mode and allowed updates together. Compared with the "editing" row
    // only updateOn differs, and only the S is lost; insert and delete stay.
    QTest::newRow("no updates") << true << true << false << true << false << "MID-";
}

void CommandsTest::recordsMenuMatrix()
{
    QFETCH(bool, navigation);
    QFETCH(bool, editMode);
    QFETCH(bool, readOnly);
    QFETCH(bool, insertOn);
    QFETCH(bool, updateOn);
    QFETCH(QString, enabled);
    framecmd::RecordSourceFacts facts;
    facts.navigation = navigation;
    facts.editMode = editMode;
    facts.readOnly = readOnly;
    facts.insertOn = insertOn;
    facts.updateOn = updateOn;
    // The table name is set in every row, also where there is no navigation. The caption check
    // below can then show that the name is left out in that case and not merely missing from the
    // input.
    facts.tableName = QStringLiteral("MEMBER");
    const framecmd::RecordsMenuState state = framecmd::RecordsMenuFor(facts);
    const QString actual = QString(state.move ? 'M' : '-') + (state.insert ? 'I' : '-') +
                           (state.remove ? 'D' : '-') + (state.saveOrCancel ? 'S' : '-');
    QCOMPARE(actual, enabled);
    // Refreshing the table depends on navigation alone, so it stays available in the read-only row
    // where insert, delete and save are off.
    QCOMPARE(state.refreshTable, navigation);
    QCOMPARE(state.insertCaption,
             navigation ? QStringLiteral("Insert MEMBER") : QStringLiteral("Insert "));
}

void CommandsTest::editCommandMatrix_data()
{
    QTest::addColumn<bool>("activeChild");
    QTest::addColumn<bool>("hasSelection");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("clipboardText");
    // copy, cut, paste
    QTest::addColumn<QString>("enabled");
    // Everything but the active child window is in favour of the commands here, so the missing
    // window alone turns all three off.
    QTest::newRow("no child window") << false << true << true << true << "---";
    QTest::newRow("selection in an edit") << true << true << true << false << "CX-";
    // Copy needs only the selection, while cut and paste would change the text. Neither is offered
    // in a read-only control, even with text on the clipboard.
    QTest::newRow("selection, read only") << true << true << false << true << "C--";
    // Paste does not need a selection: an editable control and text on the clipboard are enough.
    QTest::newRow("no selection, clipboard text") << true << false << true << true << "--V";
    QTest::newRow("no selection, empty clipboard") << true << false << true << false << "---";
    QTest::newRow("everything") << true << true << true << true << "CXV";
}

void CommandsTest::editCommandMatrix()
{
    QFETCH(bool, activeChild);
    QFETCH(bool, hasSelection);
    QFETCH(bool, editable);
    QFETCH(bool, clipboardText);
    QFETCH(QString, enabled);
    framecmd::EditTargetFacts facts;
    facts.activeChild = activeChild;
    // The focused control goes with the active child window, so a row describes either both or
    // neither.
    facts.focusedControl = activeChild;
    facts.hasSelection = hasSelection;
    facts.editable = editable;
    facts.clipboardHasText = clipboardText;
    const framecmd::EditEnabling state = framecmd::EditEnablingFor(facts);
    QCOMPARE(QString(state.copy ? 'C' : '-') + (state.cut ? 'X' : '-') + (state.paste ? 'V' : '-'),
             enabled);
}

void CommandsTest::splitterEdge_data()
{
    using framecmd::Edge;
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("expected");
    // The four numbers count the panels aligned to each edge. A splitter keeps its own edge when
    // there is a panel on it, whatever the opposite edge holds: with one top and one bottom panel,
    // Top stays Top.
    QTest::newRow("top beside top panels") << int(Edge::Top) << 1 << 1 << 0 << 0 << int(Edge::Top);
    QTest::newRow("top, only bottom panels")
        << int(Edge::Top) << 0 << 1 << 0 << 0 << int(Edge::Bottom);
    // With no panels at all a top splitter keeps its edge. A left splitter in the same position
    // moves to the right, as the row "left, none on the left" shows, so the two directions do not
    // follow the same rule.
    QTest::newRow("top, nothing aligned") << int(Edge::Top) << 0 << 0 << 0 << 0 << int(Edge::Top);
    // The two top panels and the empty bottom edge send the splitter to Top, beside the panels it
    // can resize. restoreSplitters() checks the same case on a real window.
    QTest::newRow("bottom, only top panels")
        << int(Edge::Bottom) << 2 << 0 << 0 << 0 << int(Edge::Top);
    QTest::newRow("left beside left panels")
        << int(Edge::Left) << 0 << 0 << 1 << 0 << int(Edge::Left);
    QTest::newRow("left, none on the left")
        << int(Edge::Left) << 0 << 0 << 0 << 0 << int(Edge::Right);
    QTest::newRow("right, none on the right")
        << int(Edge::Right) << 0 << 0 << 1 << 0 << int(Edge::Left);
}

void CommandsTest::splitterEdge()
{
    QFETCH(int, own);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, expected);
    // The counts in braces stand in the order top, bottom, left, right, as the columns do. Edges
    // travel as int, which QTest can store and print without the enum being registered as a
    // metatype.
    QCOMPARE(int(framecmd::RestoredSplitterEdge(framecmd::Edge(own), {top, bottom, left, right})),
             expected);
}

// ---------------------------------------------------------------------------------------------
// Commands on windows

void CommandsTest::importTextFileUsesFirstCharacterOfAnswer()
{
    // The table is shared with other tests and ID is its primary key, so a leftover row with ID 7
    // would make the import fail.
    run(*m_db, QStringLiteral("delete from PERSON"));
    TMainForm *form = makeMainForm();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("person.csv"));
    // The name holds a semicolon, the second character of the answer given below. It reaches the
    // table whole only if "|" alone separates the columns.
    ProgramFolder::write(file, QStringLiteral("ID|NAME\n7|Bea;Lee\n"));
    // The prompts are listed in the order in which the command raises them: the delimiter, the
    // file, then two messages about the finished import.
    m_prompts.expectInput(QStringLiteral("|;"));
    m_prompts.expectFile(file);
    m_prompts.expectMessage(mrOk, QStringLiteral("successfully imported"));
    m_prompts.expectMessage(mrOk, framecmd::SImportComplete);

    form->ImportTextFiles1Click(form->ImportTextFiles1);

    // The first recorded prompt is the question for the delimiter, and its detail shows that a
    // comma is offered as the answer. The second is the file dialog.
    QCOMPARE(m_prompts.prompts().at(0).caption, framecmd::SDelimiterCaption);
    QCOMPARE(m_prompts.prompts().at(0).text, framecmd::SDelimiterPrompt);
    QCOMPARE(m_prompts.prompts().at(0).detail, QStringLiteral(","));
    QCOMPARE(m_prompts.prompts().at(1).caption, framecmd::SImportDialogTitle);
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(Genutil::GetThisGenericSQLReturnValue(
                 QStringLiteral("select NAME from PERSON where ID = 7")),
             QStringLiteral("Bea;Lee"));

    // An empty answer stops before any file is asked for.
    m_prompts.expectInput(QString());
    QVERIFY_THROWS_EXCEPTION(Exception, form->ImportTextFiles1Click(form->ImportTextFiles1));
    // The first import made four prompts: one input, one file and two messages. The fifth is the
    // new question for the delimiter, so no file dialog followed the empty answer.
    QCOMPARE(m_prompts.prompts().size(), 5);
}

// A 60-character key in a 35-character column and "X" in a T/F column were cut and stored, and
// the import reported no failure. Each such line fails now, reported with its number.
void CommandsTest::importTextFileRefusesValuesThatDoNotFit()
{
    TMainForm *form = makeMainForm();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("port_code.csv"));
    const QString longKey(60, u'K');
    // One good row among three bad ones: a key that is too long, an X in the T/F column and a text
    // where a number belongs. The Seattle row between them shows that the import goes on after a
    // failure.
    ProgramFolder::write(file,
                         QStringLiteral("PORT_CODE,PORT_DESCRIPTION,OFFSHORE,HOUR_DIFFERENCE\n"
                                        "%1,Long key,F,0\n"
                                        "LB,Long Beach,X,0\n"
                                        "QSEA,Seattle,T,0\n"
                                        "QSF,San Francisco,F,abc\n")
                             .arg(longKey));
    m_prompts.expectInput(QStringLiteral(","));
    m_prompts.expectFile(file);
    // The counts must add up to the four data rows, 3 failed and 1 stored. The message is answered
    // with No, and the click then ends in EAbort.
    m_prompts.expectMessage(mrNo, QStringLiteral("3 records failed to be imported.\r1 records "
                                                 "were successfully imported"));

    QVERIFY_THROWS_EXCEPTION(EAbort, form->ImportTextFiles1Click(form->ImportTextFiles1));

    // list() joins the matching rows into one string, so "QSEAT", made of QSEA and T, means that
    // exactly one of them was stored. The search for keys starting with KKK would also find the
    // long key if it had been cut to fit the column.
    QCOMPARE(Genutil::GetThisGenericSQLReturnValue(
                 QStringLiteral("select list(PORT_CODE || OFFSHORE) from PORT_CODE where "
                                "PORT_CODE in ('LB', 'QSEA', 'QSF') or PORT_CODE starting 'KKK'")),
             QStringLiteral("QSEAT"));
    // Refused rows are written beside the imported file, under its name with "_error" added. Each
    // consists of the original row followed by the reason.
    QFile errors(dir.filePath(QStringLiteral("port_code_error.csv")));
    QVERIFY(errors.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(errors.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(longKey + QStringLiteral(",Long key,F,0,'Line 2: PORT_CODE")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("LB,Long Beach,X,0,'Line 3: OFFSHORE")),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("QSF,San Francisco,F,abc,'Line 5: ")),
             qPrintable(lines[2]));
}

void CommandsTest::changeRole_data()
{
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("childrenLeft");
    QTest::addColumn<int>("dialogShown");
    // mrNone in the answer column means that no question is expected, because there is nothing to
    // close.
    QTest::newRow("no child windows") << 0 << int(mrNone) << 0 << 1;
    QTest::newRow("children, Yes") << 2 << int(mrYes) << 0 << 1;
    // Cancel stops the whole command: both windows stay open and the role dialog does not appear.
    QTest::newRow("children, Cancel") << 2 << int(mrCancel) << 2 << 0;
}

void CommandsTest::changeRole()
{
    QFETCH(int, children);
    QFETCH(int, answer);
    QFETCH(int, childrenLeft);
    QFETCH(int, dialogShown);
    TMainForm *form = makeMainForm();
    for (int i = 0; i < children; ++i)
        openChild(QStringLiteral("Child %1").arg(i + 1));
    // A prompt is scripted only when a question is due. Should the command ask without any child
    // windows, the count of prompts below and the check in cleanup() would both show it.
    if (answer != mrNone)
        m_prompts.expectMessage(TModalResult(answer), framecmd::SCloseFormsBeforeRoleChange);

    form->ChangeRole1Click(form->ChangeRole1);
    QCoreApplication::sendPostedEvents();
    // Deferred deletes have to be asked for by type. Outside an event loop the plain call above
    // leaves them in the queue, and closed windows could still be counted as children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(m_prompts.prompts().size(), answer == mrNone ? 0 : 1);
    QCOMPARE(form->MDIChildCount(), childrenLeft);
    QCOMPARE(roleDialogShown, dialogShown);
    if (dialogShown) {
        // The dialog came after the children had gone, and was held while it was open.
        QCOMPARE(childrenClosedBeforeRoleDialog, children);
        QVERIFY(roleDialogHeldWhileOpen);
        QVERIFY(!RoleChangeDlg);
    }
}

void CommandsTest::closeAllClosesLastCreatedFirst()
{
    TMainForm *form = makeMainForm();
    openChild(QStringLiteral("first"));
    openChild(QStringLiteral("second"));
    TPlainChildForm *third = openChild(QStringLiteral("third"));
    // Which window is active plays no part in the order.
    form->ClientArea()->setActiveSubWindow(form->ClientArea()->subWindowList().first());
    Q_UNUSED(third);

    form->CloseAll1Click(form->CloseAll1);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // FormClose() fills this list, so it shows the order of closing and not that of the later
    // deletion. No prompt is scripted either, so Close All has to do its work without asking.
    QCOMPARE(closedChildren, (QStringList{"third", "second", "first"}));
    QCOMPARE(form->MDIChildCount(), 0);
}

void CommandsTest::executeFileActivatesOpenWindow()
{
    TMainForm *form = makeMainForm();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("calculator.txt"));
    ProgramFolder::write(file, QStringLiteral("x"));
    QStringList started;
    // The handler is a program-wide hook. Replacing it with one that notes the file name keeps the
    // test from starting a real program, and the old one is kept to be put back at the end.
    const TShellOpenHandler previous = ShellOpenHandler;
    ShellOpenHandler = [&](const QString &name, const QString &, const QStringList &) {
        started << name;
        return ShellSuccess;
    };
    QWidget other;
    other.setWindowTitle(QStringLiteral("Dues Calculator"));
    other.show();
    // Minimised first, so that the later check can tell that the command brought the window back
    // and did not merely leave it as it was.
    other.showMinimized();

    // A window with the wanted title is already open. The command shows it and returns 0, and the
    // handler is not called.
    QCOMPARE(form->ExecuteFile(QStringLiteral("Dues Calculator"), file, true, 1, dir.path(), {}),
             0);
    QVERIFY(started.isEmpty());
    QVERIFY(!other.isMinimized());

    // No window has this title, so the file goes to the handler and the handler's own result is
    // returned.
    QCOMPARE(form->ExecuteFile(QStringLiteral("Other Program"), file, true, 1, dir.path(), {}),
             ShellSuccess);
    QCOMPARE(started, QStringList{file});

    m_prompts.expectMessage(mrOk, QStringLiteral("could not be run because it did not exist"));
    QCOMPARE(form->ExecuteFile(QString(), dir.filePath(QStringLiteral("missing.exe")), false, 1,
                               dir.path(), {}),
             framecmd::SeFileNotFound);
    // Still the one start from the call before: a file that does not exist is reported to the user
    // without the handler being called.
    QCOMPARE(started.size(), 1);
    // The replacement refers to the local list `started`, so it must not stay installed after this
    // function.
    ShellOpenHandler = previous;
}

void CommandsTest::recordsMenuOverNonEntryForm()
{
    TMainForm *form = makeMainForm();
    TPlainChildForm *designer = openChild(QStringLiteral("Report Designer"));
    TClientDataSet data(designer);
    data.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    data.CreateDataSet();
    data.AppendRecord({Variant(QStringLiteral("Smith"))});
    TDataSource source(designer);
    source.SetDataSet(&data);
    auto *grid = new TDBGrid(designer);
    grid->SetDataSource(&source);
    // The grid shows a dataset with a record and is the active control, so data is at hand. The
    // commands must still be off, because the window around it is no entry form.
    designer->SetActiveControl(grid);

    form->Records1Click(form->Records1);

    QVERIFY(!form->NavigationOn);
    QVERIFY(!form->SourceVar);
    for (TMenuItem *item : {form->Next1, form->Previous1, form->First1, form->Last1, form->Insert1,
                            form->Delete1, form->Save1, form->Cancelchanges1, form->RefreshTable1})
        QVERIFY2(!item->Enabled(), qPrintable(item->objectName()));
    // Without a table the captions end after the blank that would otherwise come before its name.
    QCOMPARE(form->Next1->Caption(), QStringLiteral("Next "));
    QCOMPARE(form->Previous1->Caption(), QStringLiteral("Previous "));
    QCOMPARE(form->First1->Caption(), QStringLiteral("First "));
    QCOMPARE(form->Last1->Caption(), QStringLiteral("Last "));
    QCOMPARE(form->Insert1->Caption(), QStringLiteral("Insert "));
    QCOMPARE(form->Delete1->Caption(), QStringLiteral("Delete "));
    // Refreshing the form does not depend on a record source, so it is the one command here that
    // stays enabled.
    QVERIFY(form->RefreshForm1->Enabled());
    // The grid shows `source` and `data`, which are local and end with this function, while the
    // window that owns the grid lives on until cleanup(). The grid therefore has to go first.
    delete grid;
}

void CommandsTest::batchDatasetWithPendingChangeRefusesRefresh()
{
    run(*m_db, QStringLiteral("delete from PERSON"));
    run(*m_db, QStringLiteral("insert into PERSON values (1, 'Ann')"));
    TMainForm *form = makeMainForm();
    TzbvBatchSQLDataset ds;
    ds.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    ds.SQL().SetText(QStringLiteral("select ID, NAME from PERSON"));
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Mine"));
    ds.Post();
    // Post() in a batch dataset keeps the change in the dataset and does not write it to the
    // table. ChangeCount() counts such pending changes, and they are what the refresh must not
    // throw away.
    QCOMPARE(ds.ChangeCount(), 1);

    m_prompts.expectMessage(mrOk, framecmd::SCancelOrSaveBeforeRefresh);
    form->RefreshDataset(&ds, true);
    QCOMPARE(m_prompts.messageTexts(), QStringList{framecmd::SCancelOrSaveBeforeRefresh});
    QCOMPARE(ds.ChangeCount(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Mine"));

    // Without ShowExceptions the refusal is silent; once the change is gone the refresh runs.
    form->RefreshDataset(&ds, false);
    ds.CancelUpdates();
    // The row is changed behind the dataset's back, so "Theirs" can appear in it only if the
    // refresh really reads the table again.
    run(*m_db, QStringLiteral("update PERSON set NAME = 'Theirs' where ID = 1"));
    form->RefreshDataset(&ds, true);
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Theirs"));
    // The one message is from the first call. Neither the silent refusal nor the successful
    // refresh has added another.
    QCOMPARE(m_prompts.messageTexts().size(), 1);
}

void CommandsTest::copyAndPasteInGridCell()
{
    TMainForm *form = makeMainForm();
    TPlainChildForm *child = openChild(QStringLiteral("Names"));
    TClientDataSet data(child);
    data.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    data.CreateDataSet();
    data.AppendRecord({Variant(QStringLiteral("Smith"))});
    data.First();
    TDataSource source(child);
    source.SetDataSet(&data);
    auto *grid = new TDBGrid(child);
    grid->SetDataSource(&source);
    grid->resize(300, 200);
    grid->show();
    // Copying takes the text of the current cell, so one has to be chosen first.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    child->SetActiveControl(grid);
    // A known other text is put on the clipboard, so that a copy that does nothing cannot pass on
    // leftovers.
    QApplication::clipboard()->setText(QStringLiteral("before"));

    form->EditCopy1Execute(form->EditCopy1);

    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Smith"));
    QLineEdit *editor = nullptr;
    // The copy command leaves the cell's editor open. The grid may hold hidden line edits as well,
    // so the visible one is picked.
    for (QLineEdit *edit : grid->findChildren<QLineEdit *>()) {
        if (!edit->isHidden())
            editor = edit;
    }
    QVERIFY2(editor, "the cell editor is open");

    // Paste replaces the cell editor's whole text.
    QApplication::clipboard()->setText(QStringLiteral("Jones"));
    // Paste works on the active control. With the grid still active it would not be aimed at the
    // editor that was found.
    child->SetActiveControl(editor);
    form->EditPaste1Execute(form->EditPaste1);
    QCOMPARE(editor->text(), QStringLiteral("Jones"));
    delete grid;
}

void CommandsTest::restoreSplitters_data()
{
    QTest::addColumn<int>("splitterAlign");
    QTest::newRow("top splitter above its panel") << int(alTop);
    // The splitter starts at the edge opposite to the only aligned panel. RestoredSplitterEdge()
    // answers Top for this case, so both rows must end in the same arrangement.
    QTest::newRow("bottom splitter with only a top panel") << int(alBottom);
}

void CommandsTest::restoreSplitters()
{
    QFETCH(int, splitterAlign);
    TMainForm *form = makeMainForm();
    TPlainChildForm *child = openChild(QStringLiteral("Panels"));
    child->resize(400, 300);
    // Made first, the splitter sits at the very top, away from the panel it resizes.
    auto *splitter = new TSplitter(child);
    splitter->SetHeight(5);
    splitter->SetAlignValue(splitterAlign);
    auto *topPanel = new TPanel(child);
    topPanel->SetHeight(60);
    topPanel->SetAlign(alTop);
    auto *clientPanel = new TPanel(child);
    clientPanel->SetAlign(alClient);
    // The layout is applied at once, so that the command starts from real positions and not from a
    // layout that is still waiting.
    child->layout()->activate();

    form->RestoreSplitters1Click(form);

    QCOMPARE(splitter->property("Align").toInt(), int(alTop));
    QCOMPARE(topPanel->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A panel 60 high that
    // starts at 0 has its bottom at 59, and the splitter follows at 60 without a gap.
    QCOMPARE(splitter->geometry().top(), topPanel->geometry().bottom() + 1);
    QCOMPARE(clientPanel->geometry().top(), splitter->geometry().bottom() + 1);
}

void CommandsTest::restoreSplittersReopensCollapsedPane()
{
    TMainForm *form = makeMainForm();
    TPlainChildForm *child = openChild(QStringLiteral("Panes"));
    auto *splitter = new QSplitter(Qt::Vertical, child);
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    splitter->resize(200, 300);
    splitter->show();
    splitter->setSizes({0, 300});
    // Makes sure that the pane is really collapsed before the command runs. Otherwise the last
    // check would pass even if the command did nothing.
    QCOMPARE(splitter->sizes().first(), 0);

    form->RestoreSplitters1Click(form);

    QVERIFY(splitter->sizes().first() > 0);
}

void CommandsTest::countyFromZipBindsFirstFiveDigits()
{
    TMainForm *form = makeMainForm();
    QString county;

    // Both spellings of the long code are cut to 12345, the only code in the table. Neither
    // "123456789" nor "12345-6789" would match it as a whole.
    form->GetCountyFromZip(QStringLiteral("123456789"), county);
    QCOMPARE(county, QStringLiteral("ALBANY"));
    form->GetCountyFromZip(QStringLiteral("12345-6789"), county);
    QCOMPARE(county, QStringLiteral("ALBANY"));
    // A quote in the code is a value like any other: no county, and no failed look-up.
    form->GetCountyFromZip(QStringLiteral("1'345"), county);
    QCOMPARE(county, QString());
    QVERIFY(!form->CountyLookupFailed);
    form->GetCountyFromZip(QString(), county);
    QCOMPARE(county, QString());

    // The state decides between the two rows with code 001. The variable is used again below, so
    // the unknown code 002 must also clear the ATLANTIC left from this call.
    form->GetCountyFromLookupTable(QStringLiteral("001"), QStringLiteral("NJ"), county);
    QCOMPARE(county, QStringLiteral("ATLANTIC"));
    form->GetCountyFromLookupTable(QStringLiteral("002"), QStringLiteral("NJ"), county);
    QCOMPARE(county, QString());
}

void CommandsTest::countyLookupFailureLatches()
{
    TMainForm *form = makeMainForm();
    // Without the main connection both look-ups fail.
    m_connection.reset();
    // A value is put in beforehand to show that a failed look-up clears the result and does not
    // leave the old one standing.
    QString county = QStringLiteral("stale");
    form->GetCountyFromZip(QStringLiteral("12345"), county);
    QCOMPARE(county, QString());
    QVERIFY(form->CountyLookupFailed);
    // The two look-ups keep separate flags, so this one still has to fail by itself before its
    // flag is set.
    form->GetCountyFromLookupTable(QStringLiteral("001"), QStringLiteral("NY"), county);
    QVERIFY(form->CountyFipsLookupFailed);

    // Back in reach, they are not tried again.
    m_connection = std::make_unique<Connected>(*m_db);
    // The county is in the table and the connection is back, yet the result is empty: the flag set
    // by the earlier failure stops the look-up.
    form->GetCountyFromZip(QStringLiteral("12345"), county);
    QCOMPARE(county, QString());
    form->GetCountyFromLookupTable(QStringLiteral("001"), QStringLiteral("NY"), county);
    QCOMPARE(county, QString());
    // With the flag cleared by hand the same call succeeds, which proves that the flag and not the
    // connection held it back.
    form->CountyLookupFailed = false;
    form->GetCountyFromZip(QStringLiteral("12345"), county);
    QCOMPARE(county, QStringLiteral("ALBANY"));
}

// Makes a full QApplication, which the windows and the clipboard need. The include below brings in
// the meta-object code for the Q_OBJECT classes defined in this source file.
QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
