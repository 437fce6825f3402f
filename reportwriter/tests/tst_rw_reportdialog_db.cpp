// The report window on an embedded demo database: the component's checks, its window bounds,
// the tabs' work (edited SQL runs, a return through Query rebuilds it), layout edits kept in the
// working copy, the page setup switching to labels, the grid's csv and what closing reports.

#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Menus.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbMenu.h"
#include "querytool/kqbUtilUI.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwLayout.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwReportDialog.h"
#include "reportwriter/zorvviewer.h"
#include "testsupport/TestDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace tst_rw_reportdialog_db {

// The data model, the reports and the wizard's setup are all given this one name, so a change here
// moves them together.
const QString kDemoDatabase = QStringLiteral("Tallyhall32Q");

/// Runs `act` once the modal window is up, then closes it.
std::function<void(TfrmKzwReportDialog *)>
whenReportShown(std::function<void(TfrmKzwReportDialog *)> act)
{
    // The zero timer lets the show handler return first, so `act` runs from the window's own event
    // loop. The window is the timer's context object: if it is destroyed early, the call is
    // dropped. `act` is copied into both lambdas, but what the callers capture by reference must
    // live until Execute returns.
    return [act](TfrmKzwReportDialog *window) {
        QTimer::singleShot(0, window, [window, act] {
            // A failed QCOMPARE or QVERIFY inside `act` returns from `act` alone. The lines below
            // still run and close the window, so a failure cannot leave the test stuck in the
            // modal loop.
            act(window);
            // Nothing to save: closing does not ask.
            window->kqbQueryEditor->SetIsChanged(false);
            window->kzwLayout->IsChanged = false;
            window->SetModalResult(mrCancel);
        });
    };
}

// The QVERIFY here returns from this helper alone: a picture that cannot be written marks the test
// as failed, while the calling code carries on. The folder is not created, so it has to exist.
void saveReportPicture(QWidget *widget, const QString &name)
{
    // Pictures are opt-in: an unset variable reads as an empty string and nothing is grabbed.
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(widget->grab().save(QDir(folder).filePath(name)));
}

} // namespace tst_rw_reportdialog_db

using namespace tst_rw_reportdialog_db;

// Qt Test runs the private slots in the order they are declared, with initTestCase first,
// cleanupTestCase last and init before each test or data row. The database, connection and data
// model are built once and shared, while the tests make their own reports and dialogs. A test
// hands its steps to OnShowWindow and then calls Execute, which blocks until the window closes;
// checks written after Execute therefore see the finished state.
class ReportDialogDbTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from a reference to *m_db, so the database has to be created before it and destroyed
    // after it.
    std::unique_ptr<facadetest::Connected> m_connection;
    std::unique_ptr<TkqbDataModel> m_model;
    // Installed by address as the global prompt service; it records message texts for the tests to
    // compare.
    ScriptedPromptService m_prompts;
    // Holds the csv and the saved report; the folder is removed together with the test object.
    QTemporaryDir m_dir;

    /// A report of the members' last names, sorted; with `heading` a label in its page header.
    std::unique_ptr<TkzwReport> lastNames(bool heading)
    {
        // The caller owns the returned report; the dialogs are handed just its raw pointer. The
        // report in turn points at the shared m_model, which must outlive it.
        auto report = std::make_unique<TkzwReport>();
        report->setObjectName(QStringLiteral("Members"));
        report->SetDataModel(m_model.get());
        report->DatabaseName = kDemoDatabase;
        TkqbQuery *step = report->AddQuery(QStringLiteral("Step 1"));
        // Added as Member, the table is then addressed as Member_1 by the value below.
        step->AddTable(QStringLiteral("Member"), QString(), false);
        // AddValue's result is what GetValues uses to look up the new value.
        TkqbQueryValue *name = step->GetValues(
            step->AddValue(QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QString()));
        name->SetSort(kqbSortAscending);
        // The sections are set up before the heading is added, because its top is worked out from
        // the position of section 0.
        report->ClearSections(true);
        if (heading) {
            const int top = report->GetSections(0)->Position + 10;
            report->AddLabel(QStringLiteral("Title"), QStringLiteral("Members"), 20, top, 20, 200);
        }
        return report;
    }

private slots:
    void initTestCase()
    {
        // Prompt service and query runner go in before the model's first use, so that no later
        // step runs without them.
        SetPromptService(&m_prompts);
        TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
        RegisterKzwObjectClasses();
        RegisterKqbDataModel();
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true);
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
        m_model = std::make_unique<TkqbDataModel>();
        m_model->setObjectName(QStringLiteral("QorlDataModel"));
        // Type and error mode are set before AddTable. With ShowError off, the reason for a
        // failure is read from ErrorMessage, which QVERIFY2 prints; a negative result means the
        // table was not added.
        m_model->SetDatabaseType(kqbInterBase);
        m_model->ShowError = false;
        QVERIFY2(m_model->AddTable(kDemoDatabase, QStringLiteral("MEMBER"), false) >= 0,
                 qPrintable(m_model->ErrorMessage));
    }

    void cleanupTestCase()
    {
        // Torn down in the reverse of the setup order: model, connection, database. The runner and
        // the prompt service are still installed at this point and are unset last.
        m_model.reset();
        m_connection.reset();
        m_db.reset();
        TkqbBriskQuery::SetQueryRunner({});
        // The global pointer refers to a member of this object, so it must be cleared before the
        // object goes away.
        SetPromptService(nullptr);
    }

    // Messages left by one test would otherwise turn up in the next one's messageTexts.
    void init() { m_prompts.clear(); }

    void checksAreListedTogether()
    {
        TkzwReportDialog dialog;
        dialog.setObjectName(QStringLiteral("Dialog1"));
        // With no report assigned and all four tabs off, one Execute has two errors to tell.
        dialog.ShowQuery = dialog.ShowLayout = dialog.ShowCode = dialog.ShowPreview = false;
        QStringList shown;
        QString subject;
        // Each call overwrites `shown`. Errors sent one at a time would leave just the last in it,
        // so the comparison below also proves that both arrive in a single call.
        SetErrorListHandler([&](const QStringList &list, const QString &caption) {
            shown = list;
            subject = caption;
        });
        // The result is kept and checked last, so that a wrong list is reported with its text
        // first.
        const bool ran = dialog.Execute(QString());
        QCOMPARE(shown,
                 (QStringList{"Error 1: The Report property of Dialog1 has not been assigned",
                              "Error: At least one of the tabs (Query, Layout, SQL, "
                              "Preview) must be visible"}));
        QCOMPARE(subject, QString("TkzwReportDialog Messages"));
        QVERIFY(!ran);

        auto report = lastNames(false);
        dialog.Report = report.get();
        // A report and one visible tab settle both earlier errors, which leaves the missing file
        // as the sole entry expected in the new list.
        dialog.ShowPreview = true;
        const QString missing = m_dir.filePath(QStringLiteral("missing.kzw"));
        QVERIFY(!dialog.Execute(missing));
        // The handler captures locals by reference, so it is removed before they go out of scope.
        SetErrorListHandler(nullptr);
        QCOMPARE(shown, QStringList{"Error: File " + missing + " does not exist"});
        QVERIFY(!dialog.IsActive());
    }

    void windowStateAndBounds_data()
    {
        // The state travels as an int and is cast back in the test. `top` is the expected value
        // for both top and left, and its sign also selects the expected width.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("top");
        QTest::newRow("normal keeps") << int(wsNormal) << 5;
        QTest::newRow("maximised clears") << int(wsMaximized) << -1;
        QTest::newRow("minimised clears") << int(wsMinimized) << -1;
    }

    void windowStateAndBounds()
    {
        QFETCH(int, state);
        QFETCH(int, top);
        TkzwReportDialog dialog;
        QCOMPARE(dialog.WindowWidth, 740);
        QCOMPARE(dialog.WindowHeight, 480);
        // Both start at 5, a value that differs from -1, so clearing them is visible.
        dialog.WindowTop = dialog.WindowLeft = 5;
        dialog.SetWindowState(TWindowState(state));
        QCOMPARE(dialog.WindowTop, top);
        QCOMPARE(dialog.WindowLeft, top);
        // A row expecting -1 for the position expects -1 for the width too; the normal row keeps 5
        // and the default 740.
        QCOMPARE(dialog.WindowWidth, top < 0 ? -1 : 740);
        QCOMPARE(dialog.WindowState(), TWindowState(state));
    }

    void editedSqlRunsAndQueryRebuildsIt()
    {
        auto report = lastNames(false);
        TkzwReportDialog dialog;
        dialog.Report = report.get();
        // Counts the callback, which must come exactly once for one Execute.
        int after = 0;
        dialog.OnAfterExecute = [&](TObject *) { ++after; };
        const QString csv = m_dir.filePath(QStringLiteral("names.csv"));
        dialog.OnShowWindow = whenReportShown([&](TfrmKzwReportDialog *window) {
            QCOMPARE(window->windowTitle(), QString("Report Wizard"));
            saveReportPicture(window, QStringLiteral("report-window-query.png"));
            window->ChangeTab(kzwTabPreview);
            // Going straight from Query to Preview has to build the SQL; the text is kept to
            // compare with later.
            const QString built = window->memSQL->toPlainText();
            QVERIFY(built.contains(QStringLiteral("LAST_NAME")));
            // Without the heading label the preview is a grid of records, not pages.
            QVERIFY(!window->PageView());
            // The exact number is not fixed, just that it is not zero, so the test does not depend
            // on how many members the demo data has.
            const QString all = window->PageLabel();
            QVERIFY2(all.endsWith(" records found") && all != "0 records found", qPrintable(all));
            saveReportPicture(window, QStringLiteral("report-window-grid.png"));

            window->ChangeTab(kzwTabCode);
            QCOMPARE(window->memSQL->toPlainText(), built);
            saveReportPicture(window, QStringLiteral("report-window-sql.png"));
            // FIRST 2 caps the result at two rows, which gives the label and the csv a known
            // count.
            window->memSQL->setPlainText(
                QStringLiteral("SELECT FIRST 2 LAST_NAME FROM MEMBER ORDER BY LAST_NAME"));
            window->ChangeTab(kzwTabPreview);
            QCOMPARE(window->PageLabel(), QString("2 records found"));
            // Preview has run the edited text and not replaced it with the built query.
            QVERIFY(window->memSQL->toPlainText().startsWith("SELECT FIRST 2"));

            // Drops earlier messages so that the list below holds the save message alone.
            m_prompts.clear();
            QVERIFY(window->SaveGridAs(csv, false));
            QCOMPARE(m_prompts.messageTexts(), QStringList{"File " + csv + " was saved."});

            // Passing through Query discards the edit: the next Preview shows the built SQL and
            // the full record count again.
            window->ChangeTab(kzwTabQuery);
            window->ChangeTab(kzwTabPreview);
            QCOMPARE(window->memSQL->toPlainText(), built);
            QCOMPARE(window->PageLabel(), all);
        });
        // True is expected even though the helper closes the window with mrCancel, so the result
        // does not say that the user accepted.
        QVERIFY(dialog.Execute(QString()));
        QFile written(csv);
        // Opened without the Text flag, so CRLF pairs are not translated. Two records and one
        // heading line give 3.
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().count("\r\n"), 3);
        QCOMPARE(after, 1);
        QVERIFY(dialog.IsChanged());
        QVERIFY(!dialog.IsActive());
        QVERIFY(!dialog.EditReport());
    }

    void layoutEditsStayInTheCopy()
    {
        auto report = lastNames(true);
        TkzwReportDialog dialog;
        dialog.Report = report.get();
        dialog.WindowTab = kzwTabLayout;
        dialog.OnShowWindow = whenReportShown([&](TfrmKzwReportDialog *window) {
            window->ProcessTabs();
            TKzwLayout *layout = window->kzwLayout;
            QCOMPARE(window->tabMain->GetPageIndex(), int(kzwTabLayout));
            // LayoutKey moves the selected object, so the selection has to come first.
            QVERIFY(layout->SelectObject(QStringLiteral("Title")));
            const int top = layout->ControlByName(QStringLiteral("Title"))->y();
            // A plain arrow key is not handled and returns false. Ctrl+Up is handled and moves the
            // label by one: from y = 40 it would go to 39.
            QVERIFY(!window->LayoutKey(Qt::Key_Up, Qt::NoModifier));
            QVERIFY(window->LayoutKey(Qt::Key_Up, Qt::ControlModifier));
            QCOMPARE(layout->ControlByName(QStringLiteral("Title"))->y(), top - 1);
            // Moving a layout object also marks the query editor as changed.
            QVERIFY(window->kqbQueryEditor->IsChanged());
            QVERIFY(layout->EditCaptionByName(QStringLiteral("Title"), QStringLiteral("Roster")));
            window->SetDesigner(TfrmKzwDesign::pagePlace);
            QVERIFY(window->Designer());
            QVERIFY(window->Designer()->isVisible());
            // The report has one value, LAST_NAME, so one field is offered.
            QCOMPARE(window->Designer()->lstFields->count(), 1);
            // The list shows the value's header: the caption and the field's name.
            const QString header = window->Designer()->lstFields->item(0)->text();
            window->Designer()->lstFields->item(0)->setSelected(true);
            // Entry 2 is the count, which is why the dropped field reads @Count([Last_name])
            // further down.
            window->Designer()->cmbCalculate->setCurrentIndex(2);
            const int detailTop = layout->GetSectionTop(12);
            // One drop creates two controls, named "Last_name Caption" and "Last_name", with the
            // field 20 below its caption.
            window->DropFieldsAt(QPoint(300, detailTop + 10));
            const auto *caption =
                qobject_cast<TKzwCustomLabel *>(layout->ControlByName(header + " Caption"));
            const auto *field = qobject_cast<TKzwCustomLabel *>(layout->ControlByName(header));
            QVERIFY(caption && field);
            // The caption reads as words; the field keeps the header it binds to.
            QCOMPARE(header, QString("Last_name"));
            QCOMPARE(caption->Caption, QString("Last Name"));
            QCOMPARE(field->Caption, "@Count([" + header + "])");
            QCOMPARE(field->y(), caption->y() + 20);
            QVERIFY(window->Designer()->cmbNames->findText(header) >= 0);
            // The drop may have left its controls selected; clearing the selection makes Title the
            // one object shown on the customise page.
            layout->ScanControls(nullptr, kzwScanSelectNone);
            QVERIFY(layout->SelectObject(QStringLiteral("Title")));
            window->SetDesigner(TfrmKzwDesign::pageCustomize);
            // This is the object's name, not its text, as the caption already reads Roster.
            QCOMPARE(window->Designer()->grdValues->Cells(1, 1), QString("Title"));
            saveReportPicture(window, QStringLiteral("report-window-layout.png"));

            // Leaving Layout hides the designer without destroying it, and returning shows the
            // window again. The switch also carries the layout's edits into the working copy,
            // which the checks below read.
            window->ChangeTab(kzwTabPreview);
            QVERIFY(window->Designer() && window->Designer()->isHidden());
            QVERIFY(window->PageView());
            QVERIFY2(window->PageLabel().startsWith("Page 1 of "), qPrintable(window->PageLabel()));
            const auto *title = qobject_cast<TkqbLabel *>(window->Report()->GetObjects(0));
            QCOMPARE(title->Caption, QString("Roster"));
            // The heading plus the dropped caption and field: 1 + 2 = 3.
            QCOMPARE(window->Report()->ObjectCount(), 3);
            QCOMPARE(title->Top, top - 1);
            saveReportPicture(window, QStringLiteral("report-window-preview.png"));
            window->ChangeTab(kzwTabLayout);
            QVERIFY(window->Designer() && window->Designer()->isVisible());
        });
        QVERIFY(dialog.Execute(QString()));
        // The caller's report changes only on a save.
        QCOMPARE(qobject_cast<TkqbLabel *>(report->GetObjects(0))->Caption, QString("Members"));
    }

    void labelSheetsClearTheLayout()
    {
        auto report = lastNames(true);
        TkzwReportDialog dialog;
        dialog.Report = report.get();
        dialog.OnShowWindow = whenReportShown([&](TfrmKzwReportDialog *window) {
            QVERIFY(window->kzwLayout->GetSectionCount() > 0);
            QCOMPARE(window->kzwLayout->GetControlCount(), 1);
            // These settings go to the window's working copy; the layout is asked to follow them
            // by RefreshLayout.
            window->Report()->Labels->Active = true;
            window->Report()->Page->ChangeTop = 0;
            window->RefreshLayout();
            // A label sheet is one band without dividers.
            for (const TKzwSectionRecord &record : window->kzwLayout->Sections)
                QVERIFY(!record.Section);
            // The heading is gone from the layout (1 before, 0 now) and from the working copy's
            // objects as well.
            QCOMPARE(window->kzwLayout->GetControlCount(), 0);
            QVERIFY(window->kzwLayout->LabelsActive());
            QCOMPARE(window->Report()->ObjectCount(), 0);
        });
        QVERIFY(dialog.Execute(QString()));
    }

    /// The report wizard's commands open the report window: a new report of given values, an
    /// edited file on its Layout tab, and a new report without the Layout tab.
    void wizardCommandsOpenTheWindow()
    {
        // Created without an owner, so the unique_ptr is what deletes the form.
        std::unique_ptr<TZorvViewerForm> wizard(TForm::Create<TZorvViewerForm>(nullptr));
        wizard->OnAudit = nullptr;
        TZorvViewerSetup setup;
        setup.DatabaseName = kDemoDatabase;
        wizard->InitializeZorvViewerForm(setup, m_model.get());
        QStringList seen;
        // The hook receives the dialog before its window opens, which is where OnShowWindow can
        // still be set.
        wizard->ReportDialogHook = [&](TkzwReportDialog *dialog) {
            dialog->OnShowWindow = whenReportShown([&](TfrmKzwReportDialog *window) {
                window->ChangeTab(kzwTabCode);
                // One entry holds the previous tab index, the tab names and the SQL, parted by
                // bars. simplified() folds the SQL's line breaks into single spaces.
                seen << QString::number(window->OldTabIndex) + u'|' +
                            window->tabMain->Pages().join(u',') + u'|' +
                            window->memSQL->toPlainText().simplified();
            });
        };
        QCOMPARE(wizard->NewReportWithValues("Member", "Member", {"LAST_NAME", "CITY"}), QString());
        // Exactly one window must have opened; this also guards the last() calls below against an
        // empty list.
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.last().contains("LAST_NAME") && seen.last().contains("CITY"),
                 qPrintable(seen.last()));

        auto report = lastNames(true);
        const QString file = m_dir.filePath(QStringLiteral("Roster.kzw"));
        QVERIFY(report->SaveToFile(file));
        QStringList tabs;
        // Replaces the first hook, so the next two windows just note their page index and title.
        wizard->ReportDialogHook = [&](TkzwReportDialog *dialog) {
            dialog->OnShowWindow = whenReportShown([&](TfrmKzwReportDialog *window) {
                tabs << QString::number(window->tabMain->GetPageIndex()) + u'|' +
                            window->windowTitle();
            });
        };
        QCOMPARE(wizard->OpenCustomKZWReport("EDIT", true, file), file);
        // Without the Layout page the window opens on page 0, where the edited file opened on page
        // 1.
        wizard->SetLayoutPageVisible(false);
        wizard->OpenCustomKZWReport("NEW", true, QString());
        wizard->SetLayoutPageVisible(true);
        QCOMPARE(tabs, (QStringList{"1|Report Wizard: " + file, "0|Report Wizard"}));
        // The wizard's own report holds no objects afterwards, although the edited file contained
        // the heading.
        QCOMPARE(wizard->kzwReport1->ObjectCount(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ReportDialogDbTest)
#include "tst_rw_reportdialog_db.moc"
