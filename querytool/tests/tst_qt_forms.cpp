/*
 * Drives the query tool's dialogs, grids and controls as a user would and checks what they show,
 * return, copy and save. Qt Test calls init() before and cleanup() after every test, so each
 * starts with an empty scripted prompt service and a freshly installed messages window. Blocking
 * dialogs are handled by queuing a step with onModal() first and then making the call that opens
 * the dialog; the step runs inside that call and closes the dialog. Some tests also hand their
 * window to keepPicture(), which always renders it but writes files only when asked.
 */
#include "framework/core/GenutilFiles.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbError.h"
#include "querytool/kqbUtilUI.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace tst_qt_forms {

/// Runs `step` on the modal dialog once its loop runs.
void onModal(const std::function<void(QWidget *)> &step)
{
    // The zero timer fires only when an event loop runs, which here is the loop of the modal call
    // the test makes next, so onModal() must come before that call. The step is copied into the
    // lambda because onModal() has returned by then. The step has to close the dialog, as the
    // blocked call returns only after that.
    QTimer::singleShot(0, qApp, [step] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        step(dialog);
    });
}

/// Saves a picture of `widget` for a person to look at when TH_SCREENSHOT_DIR names a folder:
/// the window itself, and the screen with the window's frame and title as a window manager
/// draws them (under a display server).
void keepPicture(QWidget *widget, const QString &name)
{
    // The grab comes before the folder is looked up, so the widget's painting is exercised on
    // every run. A failed check returns from this helper only: the test is marked as failed, but
    // its remaining lines still run.
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QVERIFY(picture.save(QDir(folder).filePath(name)));
    if (QGuiApplication::platformName() != u"xcb")
        return;
    // Moving to (40, 40) leaves room for the 10 pixel margin added around the frame below. The
    // wait lets the window manager carry out the move and the window repaint; without it the frame
    // could be read at the old place.
    widget->window()->move(40, 40);
    QTest::qWait(300);
    const QRect frame = widget->window()->frameGeometry().adjusted(-10, -10, 10, 10);
    // Window id 0 means the whole screen, so the picture includes the frame and title that grab()
    // leaves out.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    QVERIFY(screen.save(QDir(folder).filePath(QStringLiteral("screen-") + name)));
}

/// A set-up dialog as the report writer builds them: pages of settings and its gauges.
TKzwScaledForm *pagesAndGaugesForm()
{
    // The caller owns the form and ends it with Free(). The controls are given the form or one of
    // its sheets as parent.
    auto *form = TForm::Create<TKzwScaledForm>(nullptr);
    form->SetCaption(QStringLiteral("Page Setup"));
    form->SetClientWidth(520);
    form->SetClientHeight(330);
    auto *pages = new TkqbPageControl(form);
    pages->setGeometry(8, 8, 504, 270);
    TkqbPageSheet *paper = pages->AddPage(QStringLiteral("&Paper"));
    pages->AddPage(QStringLiteral("&Margins"));
    pages->AddPage(QStringLiteral("&Labels"));
    // Kinds and progress values are paired by index, so both lists must keep the same length.
    const QList<TkqbGaugeKind> kinds{gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle, gkText};
    const QList<int> progress{35, 70, 62, 45, 88};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *gauge = new TkqbGauge(paper);
        gauge->SetGaugeKind(kinds.at(i));
        gauge->SetForeColor(clNavy);
        gauge->SetProgress(progress.at(i));
        // A step of 96 with a width of 84 leaves 12 pixels between gauges. The fifth starts at 12
        // + 4 * 96 = 396 and ends at 480, inside the 504 pixel wide page control.
        gauge->setGeometry(12 + i * 96, 12, 84, kinds.at(i) == gkHorizontalBar ? 24 : 84);
    }
    auto *label = new TLabel(paper);
    label->SetCaption(QStringLiteral("Top margin:"));
    label->move(12, 120);
    auto *spin = new TkqbSpinEdit(paper);
    spin->SetBounds(100, 116, 90, 24);
    spin->SetMinValue(0);
    spin->SetMaxValue(5);
    spin->SetIncrement(0.1);
    spin->SetValue(0.3);
    // The parent is the form and not a sheet, so this gauge stays in view whichever page is
    // active. It starts at y 290, below the page control, which ends at 8 + 270 = 278.
    auto *status = new TkqbGauge(form);
    status->setGeometry(8, 290, 504, 24);
    status->SetShowText(true);
    status->SetForeColor(clGreen);
    status->SetProgress(57);
    // Pages are chosen by their caption, ampersand included. The gauges, label and spin edit all
    // sit on this sheet, so it has to be the active one for them to show.
    pages->SetActivePage(QStringLiteral("&Paper"));
    return form;
}

} // namespace tst_qt_forms

using namespace tst_qt_forms;

// Qt Test runs the private slots as tests, apart from init(), cleanup() and names ending in _data.
// The prompt service is a member, so it outlives each test body and can be queried there for what
// was asked.
class FormsTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;

private slots:
    void init()
    {
        // Answers and recorded prompts left from an earlier test would upset checks such as the
        // count of one prompt in messagesWindowSaves().
        m_prompts.clear();
        SetPromptService(&m_prompts);
        InstallErrorListWindow();
    }

    // Runs after a failed test too, so neither the error list handler nor the prompt service leaks
    // into the next one.
    void cleanup()
    {
        SetErrorListHandler({});
        SetPromptService(nullptr);
    }

    // Qt Test pairs this with inputBox() by name and runs that test once per row. The column names
    // must match the strings given to QFETCH and QTEST; "button" holds the object name of the
    // button to click.
    void inputBox_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("value");
        QTest::newRow("OK takes the text") << "OKButton" << true << "Dues report";
        QTest::newRow("Cancel keeps the value") << "CancelButton" << false << "start";
    }

    void inputBox()
    {
        QFETCH(QString, button);
        onModal([button](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename"));
            auto *edit = dialog->findChild<TEdit *>(QStringLiteral("Edit"));
            QVERIFY(edit);
            QCOMPARE(edit->MaxLength(), 255);
            // The old text has to be selected on opening, so that the typing below replaces
            // "start" instead of being added to it.
            QCOMPARE(edit->SelText(), QStringLiteral("start"));
            QTest::keyClicks(edit, QStringLiteral("Dues report"));
            auto *ok = dialog->findChild<TButton *>(QStringLiteral("OKButton"));
            auto *cancel = dialog->findChild<TButton *>(QStringLiteral("CancelButton"));
            QCOMPARE(ok->Caption(), QStringLiteral("&OK"));
            QCOMPARE(cancel->Caption(), QStringLiteral("&Cancel"));
            // Nothing is cut off: the buttons sit inside the box, below the edit.
            QVERIFY(dialog->rect().contains(cancel->geometry()));
            QVERIFY(ok->y() > edit->y() + edit->height());
            // Ends the modal loop. The new text has been typed in both rows, so the Cancel row
            // shows that an edited text is dropped.
            dialog->findChild<TButton *>(button)->click();
        });
        QString value = QStringLiteral("start");
        // MsgInput() blocks until the queued step has clicked, and may change the value through
        // its argument; the value is therefore compared afterwards.
        QTEST(MsgInput(QStringLiteral("Rename"), QStringLiteral("New name:"), value), "result");
        QTEST(value, "value");
    }

    void messagesWindowShowsAndHides()
    {
        QStringList errors{"Error: Table [ORDERS] does not exist",
                           "Error: Field Alias [Id] already exists"};
        QVERIFY(ShowErrorList(errors, QStringLiteral("System")));
        // Showing the list also empties it, which is why the expected lines are written out again
        // below.
        QVERIFY(errors.isEmpty());
        QVERIFY(frmKqbError);
        QVERIFY(frmKqbError->isVisible());
        QCOMPARE(frmKqbError->Caption(), QStringLiteral("System Messages"));
        QCOMPARE(frmKqbError->Memo->Lines(),
                 (QStringList{"Error: Table [ORDERS] does not exist",
                              "Error: Field Alias [Id] already exists"}));
        QVERIFY(frmKqbError->Memo->ReadOnly());
        QVERIFY(frmKqbError->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        keepPicture(frmKqbError, QStringLiteral("system-messages.png"));

        // Qt hides a widget when its window flags are changed through setWindowFlags(), so the
        // visibility check matters: the window must be on screen after the toggle. The second
        // click puts the flag back.
        frmKqbError->StayOnTopCheck->click();
        QVERIFY(!frmKqbError->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(frmKqbError->isVisible());
        frmKqbError->StayOnTopCheck->click();

        // The window is still open from the first list. An empty list must give false and also
        // hide it.
        QStringList none;
        QVERIFY(!ShowErrorList(none, QStringLiteral("AutoLoad")));
        QVERIFY(!frmKqbError->isVisible());
    }

    void messagesWindowSaves()
    {
        QTemporaryDir folder;
        QStringList errors{"first", "second"};
        ShowErrorList(errors, QStringLiteral("AutoLoad"));
        const QString target = folder.filePath(QStringLiteral("Checked.txt"));
        // The answer is queued before the click, because the save prompt is answered from the
        // script while click() is running.
        m_prompts.expectFile(target);
        frmKqbError->SaveButton->click();
        QCOMPARE(m_prompts.prompts().size(), 1);
        const auto &asked = m_prompts.prompts().first();
        QCOMPARE(asked.caption, QStringLiteral("Save Messages"));
        QVERIFY(asked.text.endsWith(QStringLiteral("Messages.txt")));
        QVERIFY(asked.detail.contains(QStringLiteral("*.txt")));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text mode so the raw bytes are compared: each line ends in CR
        // LF, the last one included.
        QCOMPARE(file.readAll(), QByteArray("first\r\nsecond\r\n"));

        // Cancelled: nothing written.
        m_prompts.expectFile(QString());
        // The first save's file is removed so that a file found after the second click could only
        // come from a new write.
        QVERIFY(QFile::remove(target));
        frmKqbError->SaveButton->click();
        QVERIFY(!QFile::exists(target));
        frmKqbError->CloseButton->click();
        QVERIFY(!frmKqbError->isVisible());
    }

    void propertySheetEditors()
    {
        QWidget window;
        window.resize(400, 300);
        // The grid and the editors share the window as parent. An editor's position is therefore
        // the cell rectangle shifted by the grid's own position, (20, 30).
        auto *grid = new TkqbStringGrid(&window);
        grid->setGeometry(20, 30, 300, 200);
        grid->SetColCount(3);
        grid->SetRowCount(4);
        const QStringList rows[] = {{"Property", "Value", ""},
                                    {"Page", "", "-1"},
                                    {"Paper", "A4", "0"},
                                    {"Copies", "", "0"}};
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col)
                grid->SetCells(col, row, rows[row].at(col));
        }
        auto *combo = new QComboBox(&window);
        combo->addItems({"Letter", "A4", "Legal"});
        combo->hide();
        window.show();
        // Cell rectangles and the visibility checks depend on the window being laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SetEditMode(grid);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::AllEditTriggers);
        const QRect paper = grid->CellRect(1, 2);
        // The combo takes over editing: the grid's own edit triggers go off, and the cell's text
        // "A4" becomes the current item. The combo is made 2 pixels wider than the cell.
        PositionCombo(grid, 1, 2, combo, paper);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(combo->isVisible());
        QCOMPARE(combo->currentText(), QStringLiteral("A4"));
        QCOMPARE(combo->geometry(),
                 QRect(20 + paper.x(), 30 + paper.y(), paper.width() + 2, paper.height()));
        // Row 1 is passed with the rectangle of row 2, and the combo lands on that rectangle, so
        // the rectangle sets the place. This variant sits 2 pixels further right than the cell, 1
        // wider and 1 lower in height. The earlier choice of "A4" must be gone.
        PositionComboSpecial(grid, 1, 1, combo, paper);
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->geometry(),
                 QRect(22 + paper.x(), 30 + paper.y(), paper.width() + 1, paper.height() - 1));

        auto *spin = new TkqbSpinEdit(&window);
        const QRect copies = grid->CellRect(1, 3);
        // The cell starts out empty; positioning the spin edit writes 1 into it and gives the spin
        // edit the same value.
        PositionSpin(grid, 1, 3, spin, copies);
        QCOMPARE(grid->Cells(1, 3), QStringLiteral("1"));
        QCOMPARE(spin->GetValue(), 1.0);
        QCOMPARE(spin->geometry(),
                 QRect(20 + copies.x(), 30 + copies.y(), copies.width(), copies.height()));

        // The grid routines work on the window's grid too.
        grid->SetRow(1);
        // Row 3 moves up to row 1 and the rows between shift down, giving Copies, Page, Paper. The
        // checks above count on the old order, so the move has to follow them.
        MoveRow(grid, 3, 1);
        QCOMPARE(grid->Cells(0, 1), QStringLiteral("Copies"));
        QCOMPARE(grid->Cells(0, 2), QStringLiteral("Page"));
        QCOMPARE(grid->Row(), 1);

        QImage image(100, 20, QImage::Format_RGB32);
        // Declared after the image so that it is destroyed first; a painter needs its device to be
        // alive.
        QPainter painter(&image);
        QVERIFY(DrawProperty(painter, grid, 0, 2, false, image.rect()));
        // Row 3 now holds Paper, with "A4" as its value. Its name is blanked first, and drawing
        // the value cell of that row is then expected to report false.
        grid->SetCells(0, 3, QStringLiteral("  "));
        QVERIFY(!DrawProperty(painter, grid, 1, 3, false, image.rect()));
        UsePropertyDrawing(grid);
        grid->setColumnHidden(2, true);
        keepPicture(&window, QStringLiteral("property-sheet.png"));
    }

    void formWithPagesAndGauges()
    {
        TKzwScaledForm *form = pagesAndGaugesForm();
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const auto gauges = form->findChildren<TkqbGauge *>();
        // Five gauges on the Paper sheet plus the status gauge on the form; findChildren()
        // searches all levels.
        QCOMPARE(gauges.size(), 6);
        for (const TkqbGauge *gauge : gauges)
            QVERIFY(form->rect().contains(gauge->mapTo(form, gauge->rect().bottomRight())));
        // Taken before Free(), which ends the form.
        keepPicture(form, QStringLiteral("pages-and-gauges.png"));
        form->Free();
    }

    /// The grid's rows go to the clipboard as a SYLK sheet: titles, numbers bare, texts
    /// quoted with their semicolons doubled; several selected rows send only those.
    void gridCopiedAsSylk()
    {
        // The records cover the awkward cases: an apostrophe and a semicolon in a text, a negative
        // number, and empty fields. The hidden SSN column holds a value that must not turn up in
        // the copy.
        TClientDataSet rows;
        rows.FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("DUES"), ftInteger, 0);
        rows.FieldDefs().Add(QStringLiteral("SSN"), ftString, 11);
        rows.CreateDataSet();
        rows.FieldByName(QStringLiteral("LAST_NAME"))->SetDisplayLabel(QStringLiteral("Last Name"));
        rows.FieldByName(QStringLiteral("SSN"))->SetVisible(false);
        rows.AppendRecord({Variant(QStringLiteral("O'Brien; Jr")), Variant(12),
                           Variant(QStringLiteral("secret"))});
        rows.AppendRecord({Variant(QStringLiteral("Lind")), Variant(-3), Variant()});
        rows.AppendRecord({Variant(QStringLiteral("Okafor")), Variant(), Variant()});
        TDataSource source;
        source.SetDataSet(&rows);
        TDBGrid grid;
        grid.SetDataSource(&source);
        grid.resize(400, 200);

        CopyGridAsSylk(&grid);
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // Titles take row Y1, so the first record is Y2. An empty field gets no cell line at all,
        // as with DUES in Y4, while the plain text below keeps its tab to hold the column. The
        // title is the display label where one is set.
        QCOMPARE(QString::fromUtf8(copied->data(SylkMimeType)),
                 QStringLiteral("ID;PTallyhall\r\n"
                                "C;Y1;X1;K\"Last Name\"\r\nC;Y1;X2;K\"DUES\"\r\n"
                                "C;Y2;X1;K\"O'Brien;; Jr\"\r\nC;Y2;X2;K12\r\n"
                                "C;Y3;X1;K\"Lind\"\r\nC;Y3;X2;K-3\r\n"
                                "C;Y4;X1;K\"Okafor\"\r\n"
                                "E\r\n"));
        QCOMPARE(copied->text(), QStringLiteral("Last Name\tDUES\r\nO'Brien; Jr\t12\r\n"
                                                "Lind\t-3\r\nOkafor\t\r\n"));

        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Records 0 and 2 are selected, leaving out Lind between them.
        grid.selectionModel()->select(grid.model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid.selectionModel()->select(grid.model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        CopyGridAsSylk(&grid);
        // The clipboard data is fetched anew, since the earlier pointer belongs to contents that
        // the second copy replaced.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->text(),
                 QStringLiteral("Last Name\tDUES\r\nO'Brien; Jr\t12\r\nOkafor\t\r\n"));

        QStringList opened;
        // Stands in for the shell so no program is started. It captures the local list by
        // reference, so it must be reset before the test ends.
        ShellOpenHandler = [&](const QString &file, const QString &verb, const QStringList &) {
            opened << verb + u' ' + file;
            return ShellSuccess;
        };
        const QString sheet = OpenAsSpreadsheet(&grid, false);
        ShellOpenHandler = nullptr;
        QVERIFY(sheet.endsWith(QStringLiteral(".slk")));
        QCOMPARE(opened, QStringList{"open " + sheet});
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        // Rows are numbered as written, not by their place in the grid: Okafor was Y4 in the full
        // copy and is Y3 here.
        QVERIFY2(written.contains(QStringLiteral("C;Y3;X1;K\"Okafor\"")), qPrintable(written));
        QVERIFY(!written.contains(QStringLiteral("Lind")));
        QCOMPARE(grid.selectionMode(), QAbstractItemView::ExtendedSelection);
        // Without several selected rows the whole grid goes, and selecting several is
        // switched off unless the caller allows it.
        grid.clearSelection();
        ShellOpenHandler = [](const QString &, const QString &, const QStringList &) {
            return ShellSuccess;
        };
        const QString whole = OpenAsSpreadsheet(&grid, false);
        ShellOpenHandler = nullptr;
        QFile all(whole);
        QVERIFY(all.open(QIODevice::ReadOnly));
        QVERIFY(all.readAll().contains("Lind"));
        QCOMPARE(grid.selectionMode(), QAbstractItemView::SingleSelection);
    }

    /// MsgBox stands centred over the form the user works in.
    void msgBoxCentredOverActiveForm()
    {
        // The expected points fit halving each size separately with whole numbers. In the second
        // case y is 0 + 10 / 2 - 3 / 2 = 5 - 1 = 4, whereas halving the difference would give 3. A
        // box larger than the area gets a position outside it: -40 + 5 - 15 = -50.
        QCOMPARE(CentreOver(QRect(100, 50, 301, 201), QSize(120, 61)), QPoint(190, 120));
        QCOMPARE(CentreOver(QRect(-40, 0, 10, 10), QSize(31, 3)), QPoint(-50, 4));

        // Replaces the scripted service for this test, because a real message box is needed to
        // have a position on screen.
        WidgetPromptService widgets;
        SetPromptService(&widgets);
        InstallMsgBoxCentring();
        auto *form = TForm::Create<TForm>(nullptr);
        form->setGeometry(200, 150, 500, 400);
        form->Show();
        form->activateWindow();
        // The box is centred over the active form, so the form must be active before MsgBox() is
        // called.
        QVERIFY(QTest::qWaitForWindowActive(form));
        QPoint shown;
        QPoint expected;
        onModal([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            shown = box->pos();
            // The area is the form's inside without its frame, while the box is measured with its
            // frame, matching pos(), which also counts the frame.
            const QRect area(form->mapToGlobal(QPoint(0, 0)), form->size());
            expected = CentreOver(area, box->frameGeometry().size());
            // Falls back to the first button so that the box gets closed even if it has no OK
            // button.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click()
                                         : box->buttons().first()->click();
        });
        const TModalResult result =
            MsgBox(QStringLiteral("Error: Centred"), mtError, TMsgDlgButtons(mbOK));
        // The handler and form are dealt with before the comparisons, because a failed QCOMPARE
        // returns at once and would skip them.
        SetMsgBoxHandler({});
        form->Free();
        QCOMPARE(result, mrOk);
        QCOMPARE(shown, expected);
    }

    /// A form definition's object text makes the tool's controls: sheets adopted by their page
    /// control, a spin edit and a gauge on a sheet.
    void controlsFromFormDefinition()
    {
        // Registered before the text is read, so that the class names in it can be turned into
        // controls.
        RegisterKqbControls();
        const QString text = QStringLiteral("object Pages: TkqbPageControl\r\n"
                                            "  object TkqbPageSheet\r\n"
                                            "    Caption = '&General'\r\n"
                                            "    object Margin: TkqbSpinEdit\r\n"
                                            "      MinValue = 1\r\n"
                                            "      MaxValue = 10\r\n"
                                            "    end\r\n"
                                            "    object Status: TkqbGauge\r\n"
                                            "      Kind = gkPie\r\n"
                                            "      Progress = 40\r\n"
                                            "    end\r\n"
                                            "  end\r\n"
                                            "  object TkqbPageSheet\r\n"
                                            "    Caption = '&Labels'\r\n"
                                            "    PageVisible = False\r\n"
                                            "  end\r\n"
                                            "end\r\n");
        // Owns the page control, and with it the sheets and controls parented below it.
        std::unique_ptr<QObject> made(querytool::ReadObjectText(text));
        auto *pages = qobject_cast<TkqbPageControl *>(made.get());
        QVERIFY(pages);
        QCOMPARE(pages->Sheets().size(), 2);
        // A sheet with PageVisible = False is left out of Pages(), yet it still counts in Sheets()
        // and can be found by its caption.
        QCOMPARE(pages->Pages(), QStringList{QStringLiteral("&General")});
        QVERIFY(pages->PageByCaption(QStringLiteral("&Labels")));
        auto *spin = pages->findChild<TkqbSpinEdit *>(QStringLiteral("Margin"));
        QVERIFY(spin);
        QCOMPARE(spin->MaxValue(), 10.0);
        QCOMPARE(spin->parentWidget(), pages->Sheets().first());
        auto *gauge = pages->findChild<TkqbGauge *>(QStringLiteral("Status"));
        QVERIFY(gauge);
        QCOMPARE(gauge->Kind(), gkPie);
        QCOMPARE(gauge->Progress(), 40);
    }
};

// Supplies main() with an application object, which the widgets and the clipboard need, and runs
// the tests of the class.
QTEST_MAIN(FormsTest)
#include "tst_qt_forms.moc"
