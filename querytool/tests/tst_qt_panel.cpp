/*
 * Drives the query designer's panel, its menu and toolbar, and its dialogs without a user. Most
 * tests build a small data model and a query step, hand both to the widgets, then compare what the
 * widgets show with what the step holds. Prompts are answered from a script, and saving goes to
 * callbacks that note what was called, so the save tests write no query files. Modal dialogs are
 * worked from a timer queued before the call that opens them. Pictures of some windows are stored
 * on request.
 */
#include "QueryModelFixture.h"
#include "controls/core/DpiScaling.h"
#include "platform/core/ScriptedPromptService.h"
#include "querytool/kqbJoin.h"
#include "querytool/kqbMenu.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbSave.h"
#include "querytool/kqbTable.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tst_qt_panel {

using querytool::testing::addField;
using querytool::testing::makeModel;
using querytool::testing::Owner;

// Rendering is checked on every call, but a file is written only when the environment variable
// names a folder. The folder has to exist, since a failed save fails the test.
void savePanelPicture(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(name)));
}

} // namespace tst_qt_panel

using namespace tst_qt_panel;

// The script of prompt answers is shared by the tests, so init() empties it and installs it again
// before each test or data row.
class PanelTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;

private slots:
    void init()
    {
        m_prompts.clear();
        SetPromptService(&m_prompts);
    }
    // The pixels-per-inch source belongs to the class and not to one editor. Left in place, it
    // would go on scaling table positions in the tests that follow.
    void cleanup()
    {
        SetPromptService(nullptr);
        TkqbJoinsEditor::SetStoredPixelsPerInch({});
    }

    /// Two joined tables and three values: boxes cascade, the model's join is drawn, the
    /// values' fields carry check marks, the grid shows the values.
    void panelWithTwoTables()
    {
        // The panel is declared after the model, owner and step, so it is destroyed before the
        // objects it was given pointers to.
        auto model = makeModel();
        TkqbTable *member = model->GetTables(0);
        addField(member, "CITY", "City", ftString, 30, 3);
        addField(member, "STATE", "State", ftString, 2, 4);
        Owner owner(model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbQueryEditor panel;
        panel.resize(760, 460);
        panel.SetQuery(&step, model.get());
        // Both tables ask for position 10,10. The second box is moved 20 pixels right and down to
        // 30,30 so that it does not cover the first.
        TkqbTableForm *people = panel.Joins->AddTable("Member", true, 10, 10, 0, 0);
        TkqbTableForm *dues = panel.Joins->AddTable("Dues", true, 10, 10, 0, 0);
        QVERIFY(people && dues);
        QCOMPARE(people->pos(), QPoint(10, 10));
        QCOMPARE(dues->pos(), QPoint(30, 30));
        QCOMPARE(people->Caption(), QStringLiteral("Member_1"));
        QVERIFY(panel.Joins->IsChanged);
        // Moving the widget alone is not enough for the step; boxMoved() carries the new position
        // into the step's table and the join line.
        dues->move(260, 20);
        panel.Joins->boxMoved(dues);
        QCOMPARE(step.GetTables(1)->Left(), 260);
        QCOMPARE(step.GetJoinCount(), 1);
        const TkqbJoinField *pair = step.GetJoins(0)->GetFields(0);
        // In Qt right() is left plus width minus one, so the line starts at the first pixel beyond
        // the Member box. It ends at the left edge of Dues, 260.
        QCOMPARE(pair->JoinPoints[0].x(), people->geometry().right() + 1);
        QCOMPARE(pair->JoinPoints[3].x(), 260);

        // These values go into the step behind the panel's back, so LoadQuery() is needed before
        // the boxes and the grid can show them.
        step.AddValue("Member_1", "LAST_NAME", "");
        step.AddValue("Member_1", "City", "");
        step.AddValue("Dues_1", "Amount", "");
        panel.LoadQuery();
        // The box is fetched again after the reload instead of using the earlier pointer. The
        // search ignores case: "member_1" finds Member_1.
        TkqbTableForm *reloaded = panel.Joins->GetTableForm("member_1");
        QVERIFY(reloaded);
        // One character per field of the box, with 1 for a field used as a value. LAST_NAME is the
        // second field and City the fourth, hence 01010.
        QCOMPARE(reloaded->lstTable->FieldStatus.left(5), QStringLiteral("01010"));
        // Cell() takes the column first, and value columns count from 1, so column 3 is the third
        // value, Amount. The model's index() further down takes the row first.
        QCOMPARE(panel.Values->Cell(3, kqbGridRowHeader), QStringLiteral("Amount"));
        QVERIFY(panel.Grid->isRowHidden(kqbGridRowIndex));
        // Must be false at this point, or the same check after the Delete key would prove nothing.
        QVERIFY(!panel.IsChanged());

        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        tst_qt_panel::savePanelPicture(&panel, QStringLiteral("query-designer.png"));

        // Insert and Delete on the grid add and remove value columns.
        panel.Grid->setCurrentIndex(panel.Values->index(0, 2));
        // The current cell is in column 2, the City value. Deleting it clears City's mark in the
        // box as well, so 01010 turns into 01000.
        QTest::keyClick(panel.Grid, Qt::Key_Delete);
        QCOMPARE(reloaded->lstTable->FieldStatus.left(5), QStringLiteral("01000"));
        QVERIFY(panel.IsChanged());
    }

    /// What each mode shows: rows are (mode, report) and the items visible or enabled.
    void toolbarModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("shown");
        // Letters: t table/join/value items of Edit, j Join Editor, l View Layout, n
        // navigation, z zoom, d Page Designer, i Insert Table, f Insert Field, c Cut enabled,
        // x Export enabled, p Print Preview item, s status label, b preview buttons.
        QTest::newRow("query") << int(kqbToolbarQuery) << false << "tji";
        // Belonging to a report adds two letters to the plain query's "tji": l for View Layout and
        // p for Print Preview.
        QTest::newRow("query of a report") << int(kqbToolbarQuery) << true << "tjilp";
        QTest::newRow("layout") << int(kqbToolbarLayout) << true << "ldfcp";
        QTest::newRow("code") << int(kqbToolbarCode) << false << "c";
        QTest::newRow("preview of a query") << int(kqbToolbarPreview) << false << "xs";
        // The report's preview adds navigation, zoom, layout, print preview and the preview
        // buttons to the "xs" of a query's preview. Cut is off in both, as c is absent.
        QTest::newRow("preview of a report") << int(kqbToolbarPreview) << true << "lnzxpsb";
    }

    // Reads the state of the menu into a string of letters and compares it with the row's string,
    // so an item that appears too often is caught as well as one that is absent.
    void toolbarModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, report);
        QFETCH(QString, shown);
        QWidget host;
        TkqbQueryEditor panel;
        TkqbMenu menu(&host);
        menu.QueryEditor = &panel;
        // Set before the mode, because SetToolbarMode() works out the visible items from this flag
        // and the panel at the moment it is called.
        menu.IsReport = report;
        menu.SetToolbarMode(TkqbToolbarMode(mode));
        QString got;
        const auto note = [&got](QChar letter, bool on) {
            if (on)
                got += letter;
        };
        // One item stands for its group here: Remove Table speaks for the table, join and value
        // commands, and the first layout item below for the whole Insert Field group.
        note(u't', menu.mnuEditRemoveTable->Visible());
        note(u'j', menu.mnuViewJoinEditor->Visible());
        note(u'i', menu.mnuInsertTable->Visible());
        note(u'l', menu.mnuViewLayout->Visible());
        note(u'n', menu.mnuViewFirst->Visible());
        note(u'z', menu.mnuViewZoomPlus->Visible());
        note(u'd', menu.mnuViewPageDesigner->Visible());
        note(u'f', menu.mnuInsertLayout.first()->Visible());
        note(u'c', menu.mnuEditCut->Enabled());
        note(u'x', menu.mnuFileExport->Enabled());
        note(u'p', menu.mnuFilePreview->Visible());
        // isHidden() is used because the host window is never shown. isVisible() would be false
        // for both widgets in every mode.
        note(u's', !menu.labPage->isHidden());
        note(u'b', !menu.cmdPreview->isHidden());
        // Sorting both strings lets the table list its letters in any order: "ldfcp" is compared
        // as "cdflp".
        std::sort(got.begin(), got.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(got, shown);
        // The toolbar's pages follow the numbers of the modes, so a new mode needs its page at the
        // same index.
        QCOMPARE(menu.nbkToolbar->currentIndex(), mode);
        QCOMPARE(menu.mnuInsert->Enabled(), mode == kqbToolbarQuery || mode == kqbToolbarLayout);
        // Saving disabled disables every save command in every mode.
        panel.EnableSave = false;
        // The mode is applied again because the save commands take up EnableSave only then.
        // FileSave() with saving disabled still reports true, so a caller is not held back by it.
        menu.SetToolbarMode(TkqbToolbarMode(mode));
        QVERIFY(!menu.mnuFileSave->Enabled());
        QVERIFY(!menu.mnuFileSaveAs->Enabled());
        QVERIFY(!menu.cmdSave->isEnabled());
        QVERIFY(panel.FileSave(false, true));
    }

    /// The commands' tags reach the host's events; the preview buttons rename the navigation;
    /// code mode edits the SQL box; a set-up without change raises nothing.
    void menuCommands()
    {
        QWidget host;
        TkqbQueryEditor panel;
        QPlainTextEdit code(QStringLiteral("SELECT 1"));
        TkqbMenu menu(&host);
        menu.QueryEditor = &panel;
        menu.CodeEditor = &code;
        menu.IsReport = true;
        QList<int> viewTags, editTags, insertTags;
        // Menu items have their own Tag(), while other senders such as tool buttons carry it as a
        // Qt property. A sender without that property would give 0 and upset the lists below.
        const auto tagOf = [](QObject *sender) {
            if (auto *menuItem = qobject_cast<TMenuItem *>(sender))
                return menuItem->Tag();
            return sender->property("Tag").toInt();
        };
        menu.OnViewLayout = [&](TObject *sender) { viewTags << tagOf(sender); };
        menu.OnEditLayout = [&](TObject *sender) { editTags << tagOf(sender); };
        menu.OnInsertLayout = [&](TObject *sender) { insertTags << tagOf(sender); };
        // In layout mode the Edit commands go to OnEditLayout with their tags. The same menu items
        // work on the SQL text once code mode is set further down.
        menu.SetToolbarMode(kqbToolbarLayout);
        for (TMenuItem *edit : {menu.mnuEditCut, menu.mnuEditCopy, menu.mnuEditPaste,
                                menu.mnuEditDelete, menu.mnuEditSelect})
            edit->trigger();
        QCOMPARE(editTags, QList<int>({1, 2, 3, 4, 5}));
        for (TMenuItem *insert : std::as_const(menu.mnuInsertLayout))
            insert->trigger();
        // The tags run from 1 to 12 in the order of the list, so the handler can tell the kinds
        // apart; reordering the list without the tags fails here.
        QCOMPARE(insertTags, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        menu.cmdBold->click();
        menu.cmdCenter->click();
        menu.mnuViewPageDesigner->trigger();
        menu.SetToolbarMode(kqbToolbarPreview);
        QCOMPARE(menu.mnuViewFirst->Caption(), QStringLiteral("&First Page"));
        QVERIFY(!menu.cmbZoom->isHidden());
        // Switching the preview to records takes the zoom away and renames the navigation, though
        // the mode stays the same.
        menu.cmdRecords->click();
        QCOMPARE(menu.mnuViewFirst->Caption(), QStringLiteral("&First Record"));
        QVERIFY(menu.cmbZoom->isHidden());
        QVERIFY(!menu.mnuViewZoomPlus->Visible());
        menu.cmdNext->click();
        menu.mnuViewLast->trigger();
        // In click order: Bold 30, Centre 34, Page Designer 8, Records 21, Next 3 and Last 5.
        // Buttons and menu items share the one event, and the changes of mode add no entry of
        // their own.
        QCOMPARE(viewTags, QList<int>({30, 34, 8, 21, 3, 5}));

        menu.SetToolbarMode(kqbToolbarCode);
        // With the cursor at the start and nothing selected, Delete takes the one character after
        // it, so "SELECT 1" loses its S. After Select All the same command empties the box.
        QTextCursor cursor = code.textCursor();
        cursor.setPosition(0);
        code.setTextCursor(cursor);
        menu.mnuEditDelete->trigger();
        QCOMPARE(code.toPlainText(), QStringLiteral("ELECT 1"));
        menu.mnuEditSelect->trigger();
        menu.mnuEditDelete->trigger();
        QVERIFY(code.toPlainText().isEmpty());

        int refreshed = 0;
        menu.OnRefreshLayout = [&](TObject *) { ++refreshed; };
        // The handler's result says whether the page set-up was changed. On false neither the
        // refresh nor the changed mark may follow; on true the layout is refreshed once.
        menu.OnPageSetup = [] { return false; };
        menu.mnuFileSetup->trigger();
        QCOMPARE(refreshed, 0);
        QVERIFY(!panel.IsChanged());
        menu.OnPageSetup = [] { return true; };
        menu.mnuFileSetup->trigger();
        QCOMPARE(refreshed, 1);
        QVERIFY(panel.IsChanged());
    }

    /// The menu and the panel in a window, as the query window will host them.
    void designerWindowPicture()
    {
        auto model = makeModel();
        Owner owner(model.get());
        TkqbQuery step;
        step.fParent = &owner;
        // Here the tables and their places are put in the step before the panel sees it, the way a
        // stored query arrives, instead of being added through the diagram.
        step.AddTable("Member", "", false);
        step.AddTable("Dues", "", false);
        step.GetTables(1)->SetLeft(260);
        step.GetTables(1)->SetTop(20);
        step.GetTables(1)->SetHeight(110);
        step.GetTables(0)->SetHeight(120);
        step.GetTables(0)->SetTop(10);
        step.GetTables(0)->SetLeft(10);
        step.AddValue("Member_1", "LAST_NAME", "");
        step.AddValue("Member_1", "First Name", "");
        // AddValue() returns the index of the new value, which GetValues() takes to reach it and
        // set the sum.
        step.GetValues(step.AddValue("Dues_1", "Amount", ""))->SetShow(kqbShowSum);
        QMainWindow window;
        window.resize(800, 560);
        // The central widget, panel and menu are children of the window and are freed with it. The
        // window is declared after the step and model, so it goes first, while both still exist.
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new TkqbQueryEditor(central);
        auto *menu = new TkqbMenu(central);
        menu->QueryEditor = panel;
        window.setMenuBar(menu->CreateMenuBar(&window));
        layout->addWidget(menu->panToolbar);
        layout->addWidget(panel, 1);
        window.setCentralWidget(central);
        panel->SetQuery(&step, model.get());
        menu->SetToolbarMode(kqbToolbarQuery);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No join is added by hand; the one between Member and Dues comes from the data model.
        QCOMPARE(step.GetJoinCount(), 1);
        tst_qt_panel::savePanelPicture(&window, QStringLiteral("query-designer-window.png"));
    }

    /// The save decisions: saving disabled, the host's handler, the questions, the save-as
    /// dialog, the save method asked after opening, and the standard-folder name fix.
    void saveStates_data()
    {
        QTest::addColumn<QString>("setup"); // flags: D disabled, A save as, C confirm,
                                            // U unchanged, H handler, F form, M ask method,
                                            // X name fix
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("answers"); // message answers: y, n, c; method: f (form),
                                              // o (file), c (cancel) after ":"
        QTest::addColumn<QString>("chosen");  // the save dialog's answer ("-": cancelled)
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("asked"); // the questions, joined by "|"
        QTest::addColumn<QString>("done");  // what the hooks did, joined by "|"
        QTest::addColumn<QString>("finalName");
        const QString file = QStringLiteral("/q/monthly.kqb");
        // Saving disabled and nothing changed both count as success: the result is true with no
        // question and no hook called.
        QTest::newRow("saving disabled") << "D" << file << ""
                                         << "" << true << ""
                                         << "" << file;
        QTest::newRow("nothing changed") << "U" << file << ""
                                         << "" << true << ""
                                         << "" << file;
        // Cancel is the answer that yields false, so the caller can stop what it was about to do.
        // No, in the next row, yields true with nothing saved.
        QTest::newRow("handler, Cancel") << "CH" << file << "c"
                                         << "" << false << "Save changes to /q/monthly.kqb?"
                                         << "" << file;
        // An empty file name appears as "Untitled" in the question, and the name stays empty
        // afterwards.
        QTest::newRow("handler, No") << "CH"
                                     << ""
                                     << "n"
                                     << "" << true << "Save changes to Untitled?"
                                     << ""
                                     << "";
        // The query is copied to its source before the handler runs, so the handler finds the
        // current query there. The name is left alone.
        QTest::newRow("handler, Yes") << "CH" << file << "y"
                                      << "" << true << "Save changes to /q/monthly.kqb?"
                                      << "copy|handler tag 0" << file;
        // Save As reaches the handler as tag 1 where a plain save gives 0. No question comes up
        // because C is not set.
        QTest::newRow("handler, save as") << "AH" << file << ""
                                          << "" << true << ""
                                          << "copy|handler tag 1" << file;
        QTest::newRow("file, no question") << "" << file << ""
                                           << "" << true << ""
                                           << "write /q/monthly.kqb" << file;
        QTest::newRow("file, No") << "C" << file << "n"
                                  << "" << true << "Save changes to /q/monthly.kqb?"
                                  << "" << file;
        // With no name the save dialog opens even for a plain save. Cancelling it gives false,
        // writes nothing and leaves the name empty.
        QTest::newRow("new file, dialog cancelled") << ""
                                                    << ""
                                                    << ""
                                                    << "-" << false << ""
                                                    << ""
                                                    << "";
        QTest::newRow("new file") << ""
                                  << ""
                                  << ""
                                  << "/t/new.kqb" << true << ""
                                  << "write /t/new.kqb"
                                  << "/t/new.kqb";
        // The folder is recognised with backslashes and in capitals. With the name fix the
        // question shows only dues.kzw, and it is asked although C is not set; the save dialog
        // then supplies the new path.
        QTest::newRow("standard report, fixed name")
            << "X"
            << "C:\\Reports\\STANDARD\\dues.kzw"
            << "y"
            << "/t/dues.kzw" << true << "Save changes to dues.kzw?"
            << "write /t/dues.kzw"
            << "/t/dues.kzw";
        // Without the name fix the question keeps the full path, but a report in the Standard
        // folder still goes through the save dialog and is written under the chosen name.
        QTest::newRow("standard report, saved as")
            << "C"
            << "/r/Standard/dues.kzw"
            << "y"
            << "/t/mine.kzw" << true << "Save changes to /r/Standard/dues.kzw?"
            << "write /t/mine.kzw"
            << "/t/mine.kzw";
        // Choosing the form copies the query to its source and clears the file name. Choosing the
        // file, in the next row, writes to the existing name.
        QTest::newRow("method asked: form") << "M" << file << ":f"
                                            << "" << true << "method"
                                            << "copy"
                                            << "";
        QTest::newRow("method asked: file") << "M" << file << ":o"
                                            << "" << true << "method"
                                            << "write /q/monthly.kqb" << file;
        QTest::newRow("method asked: Cancel") << "M" << file << ":c"
                                              << "" << false << "method"
                                              << "" << file;
        // With the form as save method the question speaks of "Form" instead of a file, and Yes
        // only copies.
        QTest::newRow("form, Yes") << "CF"
                                   << ""
                                   << "y"
                                   << "" << true << "Save changes to Form?"
                                   << "copy"
                                   << "";
    }

    // Turns the row's flags into the panel's state, scripts the answers, calls FileSave() once and
    // checks the result, the questions, the hooks in call order and the final name.
    void saveStates()
    {
        QFETCH(QString, setup);
        QFETCH(QString, fileName);
        QFETCH(QString, answers);
        QFETCH(QString, chosen);
        QFETCH(bool, result);
        QFETCH(QString, asked);
        QFETCH(QString, done);
        QFETCH(QString, finalName);
        TkqbQueryEditor panel;
        // Filled by the hooks in the order they are called, so "copy|handler tag 0" also proves
        // that the copy came first.
        QStringList did;
        QStringList questions;
        panel.EnableSave = !setup.contains(u'D');
        panel.FileName = fileName;
        panel.SaveMethod =
            setup.contains(u'F') ? TkqbQueryEditor::kqbSaveForm : TkqbQueryEditor::kqbSaveFile;
        panel.AskSaveMethod = setup.contains(u'M');
        panel.DoStandardReportNameFix = setup.contains(u'X');
        panel.SetIsChanged(!setup.contains(u'U'));
        panel.CopyToSource = [&did] { did << QStringLiteral("copy"); };
        panel.SaveToFile = [&did](const QString &name) {
            did << QStringLiteral("write ") + name;
            return true;
        };
        if (setup.contains(u'H'))
            panel.OnSaveDialog = [&did, &panel] {
                // Only the lowest bit of the tag is looked at; it is 1 for Save As and 0 for a
                // plain save.
                did << QStringLiteral("handler tag %1").arg(panel.Tag & 1);
            };
        // The text is split at the colon: "y" gives one message answer and no method, while ":f"
        // gives no message answer and the form as method.
        const QString method = answers.section(u':', 1);
        panel.AskSaveMethodDialog = [&questions, method](bool &toForm) {
            questions << QStringLiteral("method");
            toForm = method == u"f";
            // The dialog's result only says whether to go on. The choice between form and file
            // travels back through toForm.
            return method == u"c" ? mrCancel : mrYes;
        };
        for (const QChar answer : answers.section(u':', 0, 0))
            m_prompts.expectMessage(answer == u'y' ? mrYes : answer == u'n' ? mrNo : mrCancel);
        // An empty entry means that no save dialog is expected at all. A "-" expects the dialog
        // and answers it with an empty name, which stands for cancelling.
        if (!chosen.isEmpty())
            m_prompts.expectFile(chosen == u"-" ? QString() : chosen);
        QCOMPARE(panel.FileSave(setup.contains(u'A'), setup.contains(u'C')), result);
        // The two kinds of question are collected separately and joined with the messages first.
        // No row has both, so their order among themselves is not tested.
        questions = m_prompts.messageTexts() + questions;
        QCOMPARE(questions.join(u'|'), asked);
        QCOMPARE(did.join(u'|'), done);
        QCOMPARE(panel.FileName, finalName);
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(m_prompts.pendingCount(), 0);
        // In this row the save dialog is the last prompt, after the question. It has to offer the
        // bare file name, without the old folder.
        if (setup == u"X") {
            const ScriptedPromptService::Prompt &dialog = m_prompts.prompts().constLast();
            QCOMPARE(dialog.caption, QStringLiteral("Save As"));
            QCOMPARE(dialog.text, QStringLiteral("dues.kzw"));
        }
    }

    void saveMethodDialog_data()
    {
        QTest::addColumn<QString>("answer"); // form, file, No, Cancel or Escape
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("done");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("finalName");
        // Held as int because the columns are declared as int and Qt Test insists on the exact
        // type; the enum values themselves would not fit.
        const int form = TkqbQueryEditor::kqbSaveForm;
        const int file = TkqbQueryEditor::kqbSaveFile;
        const QString name = QStringLiteral("/q/monthly.kqb");
        // The status is 1 for form, 2 for file, 3 for No and 0 for Cancel or Escape. Saving to the
        // form empties the file name, and the other answers keep it.
        QTest::newRow("form") << "form" << 1 << true << "copy" << form << "";
        QTest::newRow("file") << "file" << 2 << true << "write /q/monthly.kqb" << file << name;
        // No counts as success without saving, Cancel as failure. Neither changes the save method.
        QTest::newRow("No") << "No" << 3 << true << "" << form << name;
        QTest::newRow("Cancel") << "Cancel" << 0 << false << "" << form << name;
        QTest::newRow("Escape") << "Escape" << 0 << false << "" << form << name;
    }

    /// A query opened from a file while the method was the form asks where to save in the
    /// Save Method dialog; the chosen option, No or Cancel decide, and only one picture shows.
    void saveMethodDialog()
    {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(bool, result);
        QFETCH(QString, done);
        QFETCH(int, method);
        QFETCH(QString, finalName);
        TkqbQueryEditor panel;
        QStringList did;
        // Has to be set before FileOpen(): opening a file while the method is the form is what
        // turns on AskSaveMethod.
        panel.SaveMethod = TkqbQueryEditor::kqbSaveForm;
        panel.FileOpenHandler = [&panel] {
            panel.FileName = QStringLiteral("/q/monthly.kqb");
            return true;
        };
        panel.CopyToSource = [&did] { did << QStringLiteral("copy"); };
        panel.SaveToFile = [&did](const QString &fileName) {
            did << QStringLiteral("write ") + fileName;
            return true;
        };
        QVERIFY(panel.FileOpen());
        QVERIFY(panel.AskSaveMethod);
        panel.SetIsChanged(true);
        // No answer gives -1, so the comparison after FileSave() also fails if the dialog code was
        // never reached.
        int seenStatus = -1;
        // Queued first because FileSave() blocks while the dialog is open. The code inside runs in
        // the dialog's event loop, where it is the active modal widget.
        QTimer::singleShot(0, qApp, [&] {
            auto *dialog = qobject_cast<TfrmKqbSave *>(QApplication::activeModalWidget());
            if (!dialog)
                qFatal("no Save Method dialog");
            QCOMPARE(dialog->Caption(), kqbsave_messages::SSaveMethodCaption);
            QCOMPARE(dialog->lblSaveTo->Caption(), kqbsave_messages::SSaveChangesTo);
            QCOMPARE(dialog->optForm->Caption(), kqbsave_messages::SToForm);
            QCOMPARE(dialog->optFile->Caption(), kqbsave_messages::SToFile);
            QCOMPARE(dialog->cmdYes->Caption(), QStringLiteral("&Yes"));
            QCOMPARE(dialog->cmdNo->Caption(), QStringLiteral("&No"));
            QCOMPARE(dialog->cmdCancel->Caption(), QStringLiteral("&Cancel"));
            // The dialog opens with the form chosen, so a plain Yes or Enter saves to the form.
            QVERIFY(dialog->cmdYes->isDefault());
            QVERIFY(dialog->optForm->Checked());
            QCOMPARE(dialog->Status, 1);
            QVERIFY(dialog->imgForm->isVisible() && !dialog->imgFile->isVisible());
            if (answer == u"file") {
                QTest::mouseClick(dialog->optFile, Qt::LeftButton);
                // Picking an option changes the status and the picture at once, before Yes is
                // pressed.
                QCOMPARE(dialog->Status, 2);
                QVERIFY(!dialog->imgForm->isVisible() && dialog->imgFile->isVisible());
                tst_qt_panel::savePanelPicture(dialog, QStringLiteral("save-method.png"));
            }
            // The form needs no click on its option, as it is already chosen when the dialog
            // opens.
            if (answer == u"form" || answer == u"file")
                dialog->cmdYes->click();
            else if (answer == u"No")
                dialog->cmdNo->click();
            else if (answer == u"Cancel")
                dialog->cmdCancel->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            // Read here, while the dialog still exists; the comparison itself waits until
            // FileSave() has returned.
            seenStatus = dialog->Status;
            if (QTest::currentTestFailed())
                dialog->SetModalResult(mrCancel);
        });
        // Called without asking for confirmation, so the Save Method dialog is the only question;
        // the check for unexpected prompts at the end relies on that.
        QCOMPARE(panel.FileSave(false, false), result);
        QCOMPARE(seenStatus, status);
        QCOMPARE(did.join(u'|'), done);
        QCOMPARE(int(panel.SaveMethod), method);
        QCOMPARE(panel.FileName, finalName);
        // An answer with a method stops the asking; No and Cancel ask again next time.
        QCOMPARE(panel.AskSaveMethod, status == 0 || status == 3);
        QCOMPARE(m_prompts.unexpectedCount(), 0);
    }

    /// Stored positions are converted from the pixels per inch of the report read last.
    void positionsFromStoredDensity()
    {
        auto model = makeModel();
        Owner owner(model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbTable *table = step.GetTables(step.AddTable("Member", "", false));
        table->SetLeft(250);
        table->SetTop(120);
        table->SetWidth(225);
        table->SetHeight(150);
        // States that the positions were stored at 120 pixels per inch. At 96 now, they shrink by
        // 96/120, that is 0.8.
        TkqbJoinsEditor::SetStoredPixelsPerInch([] { return 120; });
        // The screen density is a global, fixed at 96 so that the result does not depend on the
        // machine. It is put back before the first check, since a failed check leaves the function
        // at once.
        const int saved = zbvPixelsPerInch;
        zbvPixelsPerInch = 96;
        TkqbJoinsEditor diagram;
        diagram.SetDataModel(model.get());
        diagram.SetSchema(&step);
        zbvPixelsPerInch = saved;
        TkqbTableForm *form = diagram.GetTableForm("Member_1");
        QVERIFY(form);
        // Worked out at 0.8: left 250 gives 200, top 120 gives 96, width 225 gives 180 and height
        // 150 gives 120.
        QCOMPARE(form->geometry(), QRect(200, 96, 180, 120));
        // Converting the positions is not an edit, so opening a stored query must not lead to a
        // question about saving.
        QVERIFY(!diagram.IsChanged);
    }

    /// Add Table lists the model's tables sorted and adds the chosen one with its alias.
    void addTableDialog()
    {
        auto model = makeModel();
        Owner owner(model.get());
        TkqbQuery step;
        step.fParent = &owner;
        TkqbJoinsEditor diagram;
        diagram.SetDataModel(model.get());
        diagram.SetSchema(&step);
        auto *dialog = TForm::Create<TfrmKqbAddTable>(&diagram);
        // The dialog does not touch the query itself. It hands over the chosen name, and the
        // diagram makes the table, its alias and its box.
        dialog->OnAddTable = [&diagram](const QString &name) {
            diagram.AddTable(name, true, 10, 10, 0, 0);
        };
        dialog->FillForQuery(model.get());
        QCOMPARE(dialog->cmbDatabase->Items(), QStringList{"Data Model"});
        QStringList listed;
        for (int i = 0; i < dialog->lstTables->count(); ++i)
            listed << dialog->lstTables->item(i)->text();
        QCOMPARE(listed, QStringList({"Dues", "Employer", "Member"}));
        QVERIFY(dialog->rgpShow->isHidden());
        // Nothing is selected yet, so this call must leave the query without a table.
        dialog->AddSelected();
        QCOMPARE(step.GetTableCount(), 0);
        // Rows count from 0, so row 1 of the sorted list is Employer. The first use of a table
        // gets the suffix 1, hence Employer_1.
        dialog->lstTables->setCurrentRow(1);
        dialog->AddSelected();
        QCOMPARE(step.GetTableCount(), 1);
        QCOMPARE(step.GetTables(0)->TableAlias(), QStringLiteral("Employer_1"));
        QVERIFY(diagram.GetTableForm("Employer_1"));
        dialog->Show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        tst_qt_panel::savePanelPicture(dialog, QStringLiteral("add-table.png"));
        dialog->Free();
    }

    /// An outer join is refused for a model that joins in WHERE, unless it is on Microsoft SQL
    /// Server or Oracle.
    void outerJoinRefusal_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("database");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        // The type is 0 for inner, 1 for left and 2 for right. For InterBase with joins in WHERE
        // both outer types are refused, and the inner join passes.
        QTest::newRow("left, where, InterBase")
            << int(kqbJoinWhere) << int(kqbInterBase) << 1 << false;
        QTest::newRow("right, where, InterBase")
            << int(kqbJoinWhere) << int(kqbInterBase) << 2 << false;
        QTest::newRow("inner, where, InterBase")
            << int(kqbJoinWhere) << int(kqbInterBase) << 0 << true;
        QTest::newRow("left, where, SQL Server") << int(kqbJoinWhere) << int(kqbMSSQL) << 1 << true;
        QTest::newRow("left, where, Oracle") << int(kqbJoinWhere) << int(kqbOracle) << 1 << true;
        // Once the join can be written in FROM, as in this method and the mixed one, the outer
        // join is accepted for InterBase too.
        QTest::newRow("left, from, InterBase")
            << int(kqbJoinFrom) << int(kqbInterBase) << 1 << true;
        QTest::newRow("right, mixed, InterBase")
            << int(kqbJoinMixed) << int(kqbInterBase) << 2 << true;
    }

    void outerJoinRefusal()
    {
        QFETCH(int, method);
        QFETCH(int, database);
        QFETCH(int, type);
        QFETCH(bool, accepted);
        TkqbModel model;
        // The database type brings its own join method: the one under test comes after it.
        model.SetDatabaseType(TkqbDatabase(database));
        model.JoinMethod = TkqbJoinMethod(method);
        auto *dialog = TForm::Create<TfrmKqbJoin>(nullptr);
        // Joins the two aliases on Member Id. The caption checked next shows the left alias in
        // capitals, MEMBER_1.
        dialog->SetUp(&model, "Member_1", "Member Id", 0, "Dues_1", "Member Id", 0, "", false);
        QVERIFY(dialog->lblLeft->Caption().startsWith(
            QStringLiteral("Include all records from MEMBER_1 regardless")));
        dialog->ChooseJoinType(type);
        // The refusal message is scripted only where it is due, and the comparison of the message
        // texts below demands an empty list for an accepted join.
        if (!accepted)
            m_prompts.expectMessage(mrOk);
        QCOMPARE(dialog->CheckOK(), accepted);
        QCOMPARE(m_prompts.messageTexts(),
                 accepted ? QStringList() : QStringList{kqbdiagram::SOuterJoinsNotSupported});
        // The left join that is refused occurs in one row, so the picture is made once.
        if (type == 1 && !accepted) {
            dialog->Show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            tst_qt_panel::savePanelPicture(dialog, QStringLiteral("join-tables.png"));
        }
        // The dialog was created without an owner, so it has to be freed here.
        dialog->Free();
    }

    /// The Edit Fields check, row by row.
    void fieldRows_data()
    {
        QTest::addColumn<QStringList>("rows"); // alias|name|size|type per row
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("firstSize");
        QTest::newRow("blank size becomes 25") << QStringList{"Code|CODE||1"} << ""
                                               << "25";
        // The size is kept as typed, "2x", when it is refused; only a blank size is replaced.
        QTest::newRow("invalid size")
            << QStringList{"Code|CODE|2x|1"} << "Error: The [Code] field contains an invalid size."
            << "2x";
        // Type 1 is a string and needs a size above 0. Type 3, the integer of the next row, may
        // have 0.
        QTest::newRow("string of size 0")
            << QStringList{"Code|CODE|0|1"} << "Error: The [Code] field cannot have a size of 0."
            << "0";
        QTest::newRow("integer of size 0") << QStringList{"Count|CNT|0|3"} << ""
                                           << "0";
        // An alias of a single space counts as blank, and the message counts rows from 1.
        QTest::newRow("blank alias") << QStringList{"Code|CODE|5|1", " |X|5|1"}
                                     << "Error: Row 2 contains a blank field alias."
                                     << "5";
        QTest::newRow("blank name")
            << QStringList{"Code||5|1"} << "Error: Row 1 contains a blank field name."
            << "5";
        // Code and CODE are the same alias here although their field names differ. The message
        // gives the spelling of the first row.
        QTest::newRow("aliases differing in case") << QStringList{"Code|CODE|5|1", "CODE|CODE2|5|1"}
                                                   << "Error: The [Code] field alias is not unique."
                                                   << "5";
    }

    // Splits each row at the bars into alias, name, size and type. Empty parts are kept by the
    // split, so "Code||5|1" still has four and its name is empty.
    void fieldRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        QFETCH(QString, firstSize);
        QList<kqbdiagram::FieldRow> fields;
        for (const QString &row : rows) {
            const QStringList parts = row.split(u'|');
            fields << kqbdiagram::FieldRow{parts.at(0), parts.at(1), parts.at(2),
                                           parts.at(3).toInt()};
        }
        // The check works on the list itself and fills in the default size, so the first row's
        // size is compared after the call.
        QCOMPARE(kqbdiagram::ValidateFieldRows(fields), message);
        QCOMPARE(fields.first().size, firstSize);
    }
};

// Builds the program's main() around this class with its own application object. The moc include
// has to follow because the class is declared in a source file and not in a header.
QTEST_MAIN(PanelTest)
#include "tst_qt_panel.moc"
