/*
 * Checks how objects get onto a design surface and how they are changed, copied and stored
 * afterwards: by tool, by direct call, by dropped fields, by paste and from image files. Small
 * helpers make the outcome comparable: labels lists the controls, savedText gives the stored
 * report, and runs tells whether a report makes pages. Each test uses its own surface, whose
 * scripted prompts record messages and supply answers. A long random sequence mixes these edits
 * and at intervals saves, reloads and runs the result, and the last test builds a full sample
 * layout and looks at its picture.
 */
#include "DesignFixture.h"

#include <QClipboard>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace tst_rw_designplace {

using namespace reportwriter::testing;
using reportwriter::MemoryRows;

TKzwLabel *labelOf(const DesignSurface &design, const QString &name)
{
    return qobject_cast<TKzwLabel *>(design.control(name));
}

/// "name|caption|left,top|bold" of every design control in stacking order.
QStringList labels(const DesignSurface &design)
{
    QStringList list;
    for (const TKzwControl *control : design.surface.DesignControls()) {
        const auto *label = qobject_cast<const TKzwLabel *>(control);
        list << QStringLiteral("%1|%2|%3,%4|%5")
                    .arg(control->ObjectName(), label ? label->Caption : QString())
                    .arg(control->x())
                    .arg(control->y())
                    .arg(label && label->Font->Style.testFlag(fsBold) ? "bold" : "plain");
    }
    return list;
}

// Returns the name it was given, so a call can stand where the path is needed. The picture is 12 x
// 8, the size imageFiles expects of the placed control.
QString writeBitmap(const QString &fileName, QColor colour)
{
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(fileName, "BMP");
    return fileName;
}

/// The report's text after the surface saved it.
QString savedText(TKzwLayout &surface, TkzwReport &report)
{
    // Carries the surface's state into its report first; without it the text would miss the edits.
    // The report passed in must be the one the surface is working on.
    surface.SaveReport();
    return report.SaveToText();
}

/// Runs the report over member rows; true when it made pages.
bool runs(TkzwReport &report)
{
    MemoryPreview preview;
    // The three columns answer to Status, Name and Dues, which the random test adds to its report
    // as 0, 1 and 2.
    MemoryRows rows = memberRows({{"A", "Ann", 10}, {"A", "Bob", 20}, {"B", "Cy", 5}});
    report.SetPreview(&preview);
    report.SetDataQuery(&rows);
    const bool ran = report.Execute(QString());
    // The preview and the rows are locals that the report was given by pointer, so they are
    // detached before they go out of scope.
    report.SetPreview(nullptr);
    report.SetDataQuery(nullptr);
    return ran && !preview.Pages().isEmpty();
}

} // namespace tst_rw_designplace

using namespace tst_rw_designplace;

class DesignPlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void toolPlacesAtThePressAndNamesSilently()
    {
        DesignSurface design;
        design.surface.ResetLayout(true);
        design.surface.PlaceTool = kzwToolDate;
        click(design.page(), {50, 300});
        QCOMPARE(design.surface.PlaceTool, kzwToolNone);
        design.surface.PlaceTool = kzwToolDate;
        click(design.page(), {50, 330}, Qt::ShiftModifier);
        // Shift keeps the tool for another placement.
        QCOMPARE(design.surface.PlaceTool, kzwToolDate);
        // No tool is set here; the one kept by the Shift click is used.
        click(design.page(), {250, 330});
        // The first date object is called Date and the later ones get a number, without the
        // message that PlaceLabel gives for a name in use.
        QCOMPARE(labels(design), (QStringList{"Date|@Date|50,300|plain", "Date1|@Date|50,330|plain",
                                              "Date2|@Date|250,330|plain"}));
        QCOMPARE(design.control("Date1")->size(), QSize(130, 18));
        QVERIFY(design.prompts.service.messageTexts().isEmpty());
        QVERIFY(design.surface.ShowCheckNameError);
        // Each placement leaves only the new object selected.
        QCOMPARE(design.selection().last(), QString("Date2:s"));
        QCOMPARE(design.surface.SelectedCount(), 1);
    }

    // Most tools in the table number their first object, as in Label1, while the page count, like
    // the date, starts without a number. The size belongs to the tool, as PlaceObject takes just a
    // position.
    void toolSizes_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("label") << int(kzwToolLabel) << "Label1" << int(kzwLayoutLabel)
                               << QSize(130, 18);
        QTest::newRow("memo") << int(kzwToolMemo) << "Memo1" << int(kzwLayoutMemo)
                              << QSize(200, 100);
        QTest::newRow("page count")
            << int(kzwToolPageCount) << "PageCount" << int(kzwLayoutLabel) << QSize(130, 18);
        QTest::newRow("rectangle")
            << int(kzwToolRectangle) << "Rectangle1" << int(kzwLayoutRectangle) << QSize(180, 80);
        QTest::newRow("circle") << int(kzwToolCircle) << "Circle1" << int(kzwLayoutCircle)
                                << QSize(80, 80);
        QTest::newRow("horizontal line") << int(kzwToolHorzLine) << "Horizontal Line1"
                                         << int(kzwLayoutHorzLine) << QSize(300, 14);
        QTest::newRow("vertical line")
            << int(kzwToolVertLine) << "Vertical Line1" << int(kzwLayoutVertLine) << QSize(14, 300);
    }

    void toolSizes()
    {
        QFETCH(int, tool);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QSize, size);
        DesignSurface design;
        QCOMPARE(design.surface.PlaceObject(TKzwPlaceTool(tool), 10, 20), name);
        QCOMPARE(design.control(name)->ObjectType(), TKzwLayoutObject(kind));
        QCOMPARE(design.control(name)->geometry(), QRect(QPoint(10, 20), size));
        QCOMPARE(design.surface.PlaceObject(kzwToolBarcode, 10, 20), QString());
    }

    void nameClashIsReportedThenRenamed()
    {
        DesignSurface design;
        QCOMPARE(design.surface.PlaceLabel("Total", "@Sum([Dues])", 10, 10, 20, 100),
                 QString("Total"));
        QVERIFY(design.prompts.service.messageTexts().isEmpty());
        // The second Total is still placed, under the first free numbered name, and the name
        // returned is the one it really has.
        QCOMPARE(design.surface.PlaceLabel("Total", "@Count([Dues])", 10, 40, 20, 100),
                 QString("Total1"));
        // Names compare ignoring case, the generated one too.
        QCOMPARE(design.surface.PlaceLabel("TOTAL", "@Max([Dues])", 10, 70, 20, 100),
                 QString("TOTAL2"));
        design.surface.InsertDate();
        design.surface.InsertDate();
        // One message for each clash, with the name asked for. TOTAL1, which is passed over
        // because Total1 exists, adds none, and neither does the first date.
        QCOMPARE(design.prompts.service.messageTexts(),
                 (QStringList{"Error: The object name [Total] is already in use.",
                              "Error: The object name [TOTAL] is already in use.",
                              "Error: The object name [Date] is already in use."}));
        QVERIFY(design.control("Date1"));
        QCOMPARE(design.control("Date1")->pos(), QPoint(40, 40));
        // Renaming to a free name works; renaming to one in use returns false and leaves the old
        // name.
        QVERIFY(design.surface.EditName("Date1", "Printed"));
        QVERIFY(!design.surface.EditName("Printed", "TOTAL"));
        QVERIFY(design.control("Printed"));
    }

    void droppedFields_data()
    {
        QTest::addColumn<bool>("autoCaption");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QStringList>("placed");
        // Each field takes two rows, the caption above the field, and every object starts 20 below
        // the last: 300, 320, 340, 360. The function is put around the bracketed field, so @Sum
        // gives @Sum([CITY]).
        QTest::newRow("captions and Sum")
            << true << "@Sum"
            << QStringList{"CITY Caption|City|100,300|bold", "CITY|@Sum([CITY])|100,320|plain",
                           "STATE Caption|State|100,340|bold", "STATE|@Sum([STATE])|100,360|plain"};
        // Without a function the field stands alone in brackets, and without captions the second
        // field moves up to 320.
        QTest::newRow("plain fields")
            << false << ""
            << QStringList{"CITY|[CITY]|100,300|plain", "STATE|[STATE]|100,320|plain"};
    }

    void droppedFields()
    {
        QFETCH(bool, autoCaption);
        QFETCH(QString, function);
        QFETCH(QStringList, placed);
        DesignSurface design;
        // A tool is chosen beforehand to show that a drop places its fields and no memo, and
        // clears the tool.
        design.surface.PlaceTool = kzwToolMemo;
        TKzwFieldDrop drop;
        drop.Fields = {"CITY", "STATE"};
        drop.AutoCaption = autoCaption;
        drop.Function = function;
        design.surface.DropFields(drop, 100, 300);
        QCOMPARE(labels(design), placed);
        QCOMPARE(design.surface.PlaceTool, kzwToolNone);
        // All objects of one drop end up selected, captions included: 4 in the first row of the
        // table and 2 in the second.
        QCOMPARE(design.surface.SelectedCount(), placed.size());
        QVERIFY(design.prompts.service.messageTexts().isEmpty());
    }

    /// A long field is read whole in the design, under a caption a clerk reads.
    void droppedFieldShowsWhole()
    {
        DesignSurface design;
        TKzwFieldDrop drop;
        drop.Fields = {"Transaction_number_of_the_batch"};
        drop.AutoCaption = true;
        design.surface.DropFields(drop, 100, 300);
        const TKzwControl *caption = design.control("Transaction_number_of_the_batch Caption");
        const TKzwControl *field = design.control("Transaction_number_of_the_batch");
        QVERIFY(caption && field);
        QCOMPARE(qobject_cast<const TKzwLabel *>(caption)->Caption,
                 QString("Transaction Number Of The Batch"));
        // Measured with the control's own font, because captions are bold and bold text runs to a
        // different width than plain text.
        QVERIFY(caption->width() >=
                caption->fontMetrics().horizontalAdvance("Transaction Number Of The Batch"));
        QCOMPARE(qobject_cast<const TKzwLabel *>(field)->Caption,
                 QString("[Transaction_number_of_the_batch]"));
        QVERIFY(field->width() >=
                field->fontMetrics().horizontalAdvance("[Transaction_number_of_the_batch]"));
    }

    void copyAndPasteUseTheSurfacesOwnClipboard()
    {
        DesignSurface design;
        // Text put on the system clipboard here and compared further down shows that copy and
        // paste leave it alone.
        QApplication::clipboard()->setText("the user's own text");
        design.surface.InsertLabel();
        design.surface.PlaceLabel(QString(), "second", 100, 60, 20, 80);
        labelOf(design, "Label2")->Font->Style = fsItalic;
        // Unlike a click with a tool, these calls add to the selection, so both labels are marked
        // as part of several. The second label had no name given and became Label2.
        QCOMPARE(design.selection(), (QStringList{"Label1:m", "Label2:m"}));
        QVERIFY(design.surface.CopyObjects());
        QVERIFY(design.surface.PasteObjects());
        QCOMPARE(design.selection(), (QStringList{"Label1:-", "Label2:-", "Label3:m", "Label4:m"}));
        QCOMPARE(design.control("Label3")->pos(), QPoint(44, 44));
        // A copy lands 4 pixels to the right of and below its original: 100,60 gives 104,64.
        QCOMPARE(design.control("Label4")->pos(), QPoint(104, 64));
        QCOMPARE(labelOf(design, "Label4")->Caption, QString("second"));
        QVERIFY(labelOf(design, "Label4")->Font->Style.testFlag(fsItalic));
        // The copies are independent of the originals, and pasting again lands on the same spot.
        labelOf(design, "Label1")->Caption = "changed";
        // The clipboard holds copies made by CopyObjects, so the new caption of Label1 does not
        // reach Label5, and the place is reckoned from the copy again, not from the last paste.
        QVERIFY(design.surface.PasteObjects());
        QCOMPARE(design.control("Label5")->pos(), QPoint(44, 44));
        QCOMPARE(labelOf(design, "Label5")->Caption, QString("Label"));
        QCOMPARE(QApplication::clipboard()->text(), QString("the user's own text"));

        // Cut takes the selection away; nothing selected copies nothing.
        QVERIFY(design.surface.CutObjects());
        // Two originals and two pastes of two make 6; cutting the selected last pair leaves 4.
        QCOMPARE(design.surface.GetControlCount(), 4);
        QCOMPARE(design.surface.ClipboardCount(), 2);
        QVERIFY(!design.surface.CopyObjects());
        QCOMPARE(design.surface.ClipboardCount(), 2);
    }

    // The after text lists brush colour, pen colour and left for the box, and background, font
    // colour, left and caption for the label. 65535 is yellow, 255 red and 16777215 white. The
    // result is true when at least one selected object takes the value, so a caption edit succeeds
    // on both together but not on the box alone.
    void editsOfTheSelection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("after");
        const QStringList both{"Box", "Text"};
        QTest::newRow("background of a mixed selection")
            << both << int(kzwValueBackground) << QVariant(int(clYellow)) << true
            << "Box:65535:0:0 Text:65535:0:0:Text";
        QTest::newRow("caption of a rectangle")
            << QStringList{"Box"} << int(kzwValueCaption) << QVariant("new") << false
            << "Box:16777215:0:0 Text:16777215:0:0:Text";
        QTest::newRow("caption of both") << both << int(kzwValueCaption) << QVariant("new") << true
                                         << "Box:16777215:0:0 Text:16777215:0:0:new";
        QTest::newRow("foreground") << both << int(kzwValueForeground) << QVariant(int(clRed))
                                    << true << "Box:16777215:255:0 Text:16777215:255:0:Text";
        QTest::newRow("alignment of a rectangle")
            << QStringList{"Box"} << int(kzwValueAlignment) << QVariant(int(taCenter)) << false
            << "Box:16777215:0:0 Text:16777215:0:0:Text";
        QTest::newRow("name is not edited here")
            << both << int(kzwValueName) << QVariant("x") << false
            << "Box:16777215:0:0 Text:16777215:0:0:Text";
        QTest::newRow("left of both") << both << int(kzwValueLeft) << QVariant(7) << true
                                      << "Box:16777215:0:7 Text:16777215:0:7:Text";
    }

    void editsOfTheSelection()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(bool, result);
        QFETCH(QString, after);
        DesignSurface design;
        design.surface.PlaceRectangle("Box", 0, 0, 50, 50);
        design.surface.PlaceLabel("Text", "Text", 0, 60, 20, 50);
        // Placing has selected both objects, so the selection is built afresh from the row.
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        for (const QString &name : selected)
            design.surface.SelectObject(name);
        design.surface.IsChanged = false;
        QCOMPARE(design.surface.EditObject(TKzwValueType(type), value), result);
        auto *box = qobject_cast<TKzwShape *>(design.control("Box"));
        auto *text = labelOf(design, "Text");
        QCOMPARE(QStringLiteral("Box:%1:%2:%3 Text:%4:%5:%6:%7")
                     .arg(box->Brush->Color)
                     .arg(box->Pen->Color)
                     .arg(box->x())
                     .arg(text->Color)
                     .arg(text->Font->Color)
                     .arg(text->x())
                     .arg(text->Caption),
                 after);
        // The changed mark does not follow the result: a caption edit on the box returns false and
        // still sets it. Of the types in the table, just the name leaves it off.
        QCOMPARE(design.surface.IsChanged, type != int(kzwValueName));
    }

    void editFontAndDefaultFont()
    {
        DesignSurface design;
        design.surface.PlaceRectangle("Box", 0, 0, 50, 50);
        // The rectangle is still selected from placing, which is enough for a true result; a call
        // with nothing selected gives false below.
        QVERIFY(design.surface.EditFont("Courier New", 12, fsBold, TColor(-1)));
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        QVERIFY(!design.surface.EditFont("Courier New", 12, fsBold, clRed));
        QVERIFY(design.surface.EditDefaultFont("Courier New", 14, fsItalic, clRed));
        design.surface.PlaceLabel("Text", "Text", 0, 60, 20, 50);
        TKzwLabel *text = labelOf(design, "Text");
        QCOMPARE(text->Font->Name, QString("Courier New"));
        QCOMPARE(text->Font->Size(), 14);
        // The default foreground, not the default font's colour, colours new labels.
        QCOMPARE(text->Font->Color, clBlack);
        // A colour of -1 leaves the font's colour alone, so black stays while the size drops to 9.
        QVERIFY(design.surface.EditFont("Arial", 9, {}, TColor(-1)));
        QCOMPARE(text->Font->Size(), 9);
        QCOMPARE(text->Font->Color, clBlack);
        QVERIFY(design.surface.EditCaptionByName("TEXT", "by name"));
        QCOMPARE(text->Caption, QString("by name"));
        QVERIFY(!design.surface.EditCaptionByName("Box", "no caption"));
    }

    void imageFiles()
    {
        DesignSurface design;
        QTemporaryDir folder;
        // The fallback looks in the current folder, so the process is moved into the temporary one
        // and put back at the end.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        writeBitmap(folder.filePath("logo.bmp"), Qt::red);
        // A folder that no longer exists: the file of that name in the current folder is used.
        QCOMPARE(design.surface.PlaceImage(QString(), "/gone/away/logo.bmp", 5, 5, 100, 100),
                 QString("Image1"));
        auto *image = qobject_cast<TKzwImage *>(design.control("Image1"));
        QCOMPARE(image->FileName(), QString("logo.bmp"));
        // The control takes the picture's 12 x 8 over the 100 x 100 asked for.
        QCOMPARE(image->size(), QSize(12, 8));
        // With no file in either place nothing is placed: the name comes back empty and the
        // message gives the full path asked for.
        QCOMPARE(design.surface.PlaceImage(QString(), "/gone/away/other.bmp", 5, 5, 100, 100),
                 QString());
        QCOMPARE(design.prompts.service.messageTexts(),
                 QStringList{"Error: Cannot find /gone/away/other.bmp."});
        // The dialog offers bitmaps; cancelling places nothing.
        design.prompts.service.expectFile(QString());
        design.surface.InsertImage();
        QCOMPARE(design.surface.GetControlCount(), 1);
        QCOMPARE(design.prompts.service.prompts().last().caption, QString("Select Image"));
        // A stored report's picture comes with it; its file is never read again.
        design.surface.SaveReport();
        // Removed between saving and loading, so the picture can come from the report alone.
        QVERIFY(QFile::remove(folder.filePath("logo.bmp")));
        design.surface.LoadReport();
        // Looked up again, because the pointer taken before LoadReport may belong to a control
        // that loading has replaced.
        image = qobject_cast<TKzwImage *>(design.control("Image1"));
        QVERIFY(image->FileName().isEmpty());
        QCOMPARE(image->Bitmap(), design.report->ImageByName("Image1")->Image());
        QVERIFY(!image->Bitmap().isEmpty());
        QVERIFY(QDir::setCurrent(previous));
    }

    // Draws one edit per step and checks the selection count after each. Every 500 steps the
    // layout must also survive saving, loading into a fresh report, passing through a second
    // surface and running.
    void randomEditSequencesKeepALayoutThatRoundTripsAndRuns()
    {
        DesignSurface design;
        addValue(*design.report, "Status", kqbSortAscending, 0);
        addValue(*design.report, "Name", kqbSortNone, 1);
        addValue(*design.report, "Dues", kqbSortNone, 2);
        design.surface.ResetLayout(true);
        QTemporaryDir folder;
        const QString bitmap = writeBitmap(folder.filePath("pic.bmp"), Qt::darkGreen);
        TKzwLayout second;
        // A fixed seed repeats the same draws on every run, so the step named by a failure can be
        // reached again.
        QRandomGenerator random(20261215);
        // Gives 0 to bound - 1, so the bound must be at least 1; callers guard against an empty
        // list and zero sizes.
        const auto pick = [&](int bound) { return int(random.bounded(bound)); };
        const auto somePoint = [&](int width, int height) {
            return QPoint(pick(width), pick(height));
        };
        const Qt::Key arrows[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
        const TKzwPlaceTool tools[] = {kzwToolLabel,      kzwToolMemo,      kzwToolDate,
                                       kzwToolPageNumber, kzwToolRectangle, kzwToolCircle,
                                       kzwToolHorzLine,   kzwToolVertLine};
        constexpr int steps = 3000;
        int checks = 0;
        for (int step = 1; step <= steps; ++step) {
            const QList<TKzwControl *> controls = design.surface.DesignControls();
            TKzwControl *some = controls.isEmpty() ? nullptr : controls.at(pick(controls.size()));
            const Qt::KeyboardModifiers shift = pick(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
            // Numbers 11 and up fall to default, which deletes. That is 1 chance in 12 normally
            // and 3 in 14 beyond 40 controls, which holds the number of controls down.
            switch (pick(controls.size() > 40 ? 14 : 12)) {
            case 0:
                if (some)
                    click(some, {1, 1}, shift);
                break;
            case 1:
                drag(design.page(), somePoint(800, 1000), {somePoint(800, 1000)}, shift);
                break;
            case 2:
                design.surface.SetGrid(TKzwLayoutGrid(pick(4)));
                // The press lies inside the control and the release between -100 and 99 from its
                // corner on each axis.
                if (some)
                    drag(some, {pick(qMax(1, some->width())), pick(qMax(1, some->height()))},
                         {somePoint(200, 200) - QPoint(100, 100)}, shift);
                break;
            case 3:
                if (TKzwControl *active = design.surface.GetActiveControl();
                    active && design.surface.SelectedCount() == 1) {
                    // Each axis picks near edge, middle or far edge: 0, 65 or 130 for a width of
                    // 130. The centre is among the nine points and is no handle.
                    const QPoint handle(pick(3) * active->width() / 2,
                                        pick(3) * active->height() / 2);
                    hover(active, handle);
                    drag(active, handle, {handle + somePoint(80, 80) - QPoint(40, 40)});
                    // Leaves the control so that no sizing action is carried into the next step.
                    hover(active, {-50, -50});
                }
                break;
            case 4:
                QTest::keyClick(&design.surface, arrows[pick(4)],
                                pick(2) ? Qt::ControlModifier : Qt::ShiftModifier);
                break;
            case 5:
                design.surface.PlaceTool = tools[pick(8)];
                click(design.page(), somePoint(700, 1000), shift);
                // Needed because a Shift click keeps the tool, which would turn a later click on
                // the page into a placement.
                design.surface.PlaceTool = kzwToolNone;
                break;
            case 6:
                if (pick(10) == 0)
                    design.surface.PlaceImage(QString(), bitmap, pick(600), pick(900), 10, 10);
                else
                    design.surface.InsertMemo();
                break;
            case 7:
                design.surface.CopyObjects();
                break;
            case 8:
                design.surface.PasteObjects();
                break;
            case 9:
                // Picks the page header's or the detail band's divider and moves it by -30 to 29
                // pixels.
                if (TKzwSection *divider = design.divider(pick(2) ? 1 : 12))
                    drag(divider, {3, 0}, {{3, pick(60) - 30}});
                break;
            case 10:
                design.surface.EditBackground(pick(2) ? clWhite : clSilver);
                design.surface.EditCaption(QStringLiteral("Caption %1").arg(step));
                break;
            default:
                // The answer is queued just when the key will ask. With nothing selected there is
                // no question, and the unused answer would fail the pending check at the end.
                if (design.surface.SelectedCount() > 0)
                    design.prompts.service.expectMessage(mrYes, "Delete selected objects?");
                QTest::keyClick(&design.surface, Qt::Key_Delete);
                break;
            }
            // The count of the selection always matches the marks on the controls.
            int marked = 0;
            for (const TKzwControl *each : design.surface.DesignControls())
                marked += each->Selected() != kzwSelectedNone ? 1 : 0;
            QCOMPARE(design.surface.SelectedCount(), marked);
            if (step % 500 != 0)
                continue;
            ++checks;
            const QString text = savedText(design.surface, *design.report);
            auto reloaded = emptyReport();
            // The saved text has CRLF line ends. The report is read from these lines, and no file
            // named random.kzw is written here.
            reloaded->FileItems = text.split(QStringLiteral("\r\n"));
            QVERIFY(reloaded->OpenFileItems("random.kzw"));
            QCOMPARE(reloaded->SaveToText(), text);
            // The comparison above covers the report's own reading and writing; this one covers a
            // surface that loads the report and saves it back.
            second.SetReport(reloaded.get());
            QCOMPARE(savedText(second, *reloaded), text);
            // Detached before reloaded is destroyed at the end of this step, as second lives on.
            second.SetReport(nullptr);
            QVERIFY2(runs(*reloaded), qPrintable(QStringLiteral("step %1").arg(step)));
        }
        // 3000 / 500 gives 6, which proves that the full checks really ran.
        QCOMPARE(checks, steps / 500);
        QVERIFY2(design.prompts.service.pendingCount() == 0,
                 qPrintable(design.prompts.service.unexpectedReport()));
    }

    void surfaceWithSectionsAndObjects()
    {
        DesignSurface design;
        design.report->Page->MarginLeft = 0.5;
        design.surface.resize(1100, 760);
        design.surface.ResetLayout(true);
        // The tops used below allow for these bands: a group header 50 high after the page
        // header's end at 250 takes the field dropped at 256, and the detail objects start at 306.
        design.surface.AddSection(kzwGroup, kzwHeader, 50, "CITY");
        design.surface.AddSection(kzwGroup, kzwFooter, 40, "CITY");
        design.surface.PlaceLabel("Title", "Members by City", 60, 60, 30, 400);
        // Works on the title alone, the one object selected so far; the selection is then cleared
        // so that later steps do not touch it.
        design.surface.EditFont("Arial", 16, fsBold, clNavy);
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        design.surface.PlaceObject(kzwToolDate, 560, 60);
        design.surface.PlaceLine("Rule", 60, 130, 6, 660);
        TKzwFieldDrop heading;
        heading.Fields = {"CITY"};
        heading.AutoCaption = true;
        design.surface.DropFields(heading, 60, 256);
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        design.surface.PlaceLabel("Name", "[LAST_NAME], [FIRST_NAME]", 80, 310, 18, 260);
        design.surface.PlaceLabel("Status", "[STATUS]", 360, 310, 18, 120);
        design.surface.PlaceLabel("Dues", "[DUES]", 500, 310, 18, 100);
        design.surface.PlaceRectangle("Box", 70, 306, 26, 550);
        design.surface.PlaceLabel("CityTotal", "@Sum([DUES])", 500, 420, 18, 100);
        design.surface.PlaceLabel("Count", "@Count([LAST_NAME]) members", 60, 460, 18, 300);
        design.surface.PlaceObject(kzwToolPageNumber, 560, 580);
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        design.surface.SelectObject("Name");
        design.surface.PlaceGuide(kzwGuideVerticle, 80);
        design.surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&design.surface));
        const QImage shot = design.surface.grab().toImage();
        // The report header's divider, blue across the page.
        const QPoint divider = design.page()->mapTo(&design.surface, QPoint(300, 150));
        QCOMPARE(QColor(shot.pixel(divider)), QColor(Qt::blue));
        // A rubber band being dragged over the detail band.
        press(design.page(), {60, 296});
        // The button is still down here, so the picture taken next shows the band.
        QTest::mouseMove(design.page(), {640, 350});
        const QImage band = design.surface.grab().toImage();
        release(design.page(), {640, 350});
        // The band from 60,296 to 640,350 holds Name, Status, Dues and Box whole. The city field
        // starts above it at 276, and the totals lie below, from 420 on.
        QCOMPARE(design.surface.SelectedCount(), 4);
        // Pictures are written just when TH_DESIGN_SHOTS names a folder; the checks above do not
        // depend on it.
        if (const QString folder = qEnvironmentVariable("TH_DESIGN_SHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(shot.save(folder + QStringLiteral("/layout-surface.png")));
            QVERIFY(band.save(folder + QStringLiteral("/layout-rubber-band.png")));
        }
    }
};

QTEST_MAIN(DesignPlaceTest)
#include "tst_rw_designplace.moc"
