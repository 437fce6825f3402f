/*
 * Tests the controls that a design page is made of: where their selection handles lie and how they
 * are painted, how label height and background behave, what Assign takes over from a report
 * object, and what an image keeps when a file cannot be read. sourceOf and controlOf build a
 * filled object and a fresh control from the same kind words, and valuesOf flattens a control to
 * one line, so the assign table can state each result as text. The tests share no state; each
 * builds its own controls or design surface.
 */
#include "DesignFixture.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QTemporaryDir>

namespace tst_rw_designcontrols {

using namespace reportwriter::testing;

// Writes the far edges as left + width and top + height, because QRect::right() and bottom() are
// one less. A 4 x 4 rectangle at 56,0 becomes "56,0-60,4".
QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2-%3,%4")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height());
}

/// A report object of each kind, with display values unlike every control's defaults.
std::unique_ptr<TkqbObject> sourceOf(const QString &kind)
{
    if (kind == "label" || kind == "memo") {
        // A memo gets its lines first and is then held as its base TkqbLabel, so the settings
        // below the branch apply to both kinds.
        std::unique_ptr<TkqbLabel> label;
        if (kind == "memo") {
            auto memo = std::make_unique<TkqbMemo>();
            memo->SetMemo({"one", "two"});
            label = std::move(memo);
        } else {
            label = std::make_unique<TkqbLabel>();
        }
        label->Alignment = taCenter;
        label->Color = clYellow;
        label->Font->Name = "Courier New";
        label->Caption = "caption";
        return label;
    }
    if (kind == "shape") {
        auto shape = std::make_unique<TkqbShape>();
        shape->Pen->Width = 3;
        shape->Brush->Color = clRed;
        return shape;
    }
    // Any other word gives an image. Its 3 x 2 picture is stored as a BMP of 24 bits a pixel: 54
    // bytes of headers and two rows of 9 bytes padded to 12, so 78 bytes in all, the number
    // assignMatrix expects.
    auto image = std::make_unique<TkqbImage>();
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    image->SetImage(bytes);
    return image;
}

std::unique_ptr<TKzwControl> controlOf(const QString &kind)
{
    if (kind == "label")
        return std::make_unique<TKzwLabel>();
    if (kind == "memo")
        return std::make_unique<TKzwMemo>();
    if (kind == "shape")
        return std::make_unique<TKzwShape>();
    return std::make_unique<TKzwImage>();
}

/// The display values a control holds, as one line.
QString valuesOf(const TKzwControl &control)
{
    // An unnamed control gives an empty first field, so the expected texts begin with the bar
    // before the width.
    QString text = control.ObjectName() + u'|' + QString::number(control.width());
    // These tests are not exclusive: a memo passes this one and the next, so its line holds the
    // four label fields and then its own lines joined by slashes.
    if (const auto *label = qobject_cast<const TKzwCustomLabel *>(&control))
        text += QStringLiteral("|%1|%2|%3|%4")
                    .arg(int(label->Alignment()))
                    .arg(label->Color)
                    .arg(label->Font->Name, label->Caption);
    if (const auto *memo = qobject_cast<const TKzwMemo *>(&control))
        text += u'|' + memo->Memo().join(u'/');
    if (const auto *shape = qobject_cast<const TKzwShape *>(&control))
        text += QStringLiteral("|%1|%2").arg(shape->Pen->Width).arg(shape->Brush->Color);
    if (const auto *image = qobject_cast<const TKzwImage *>(&control))
        text += u'|' + QString::number(image->Bitmap().size());
    return text;
}

} // namespace tst_rw_designcontrols

using namespace tst_rw_designcontrols;

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once for each row.
class DesignControlsTest : public QObject
{
    Q_OBJECT

private slots:
    // Handles are 4 x 4, listed as the corners top left, top right, bottom left, bottom right,
    // then the middles top, bottom, left, right. A middle starts at (side - 4) / 2: for 60 x 20
    // that is 28 across and 8 down.
    void handleRects_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("rects");
        QTest::newRow("not selected") << QSize(60, 20) << int(kzwSelectedNone) << QStringList();
        QTest::newRow("single: corners and edge middles")
            << QSize(60, 20) << int(kzwSelectedSingle)
            << QStringList{"0,0-4,4",   "56,0-60,4",   "0,16-4,20", "56,16-60,20",
                           "28,0-32,4", "28,16-32,20", "0,8-4,12",  "56,8-60,12"};
        QTest::newRow("single 10 x 10: the middles overlap the corners")
            << QSize(10, 10) << int(kzwSelectedSingle)
            << QStringList{"0,0-4,4", "6,0-10,4", "0,6-4,10", "6,6-10,10",
                           "3,0-7,4", "3,6-7,10", "0,3-4,7",  "6,3-10,7"};
        // (61 - 4) / 2 is 28.5 and (21 - 4) / 2 is 8.5, which become 28 and 8, while the far
        // corners follow the full size to 57 and 17.
        QTest::newRow("odd size: middles rounded toward zero")
            << QSize(61, 21) << int(kzwSelectedSingle)
            << QStringList{"0,0-4,4",   "57,0-61,4",   "0,17-4,21", "57,17-61,21",
                           "28,0-32,4", "28,17-32,21", "0,8-4,12",  "57,8-61,12"};
        QTest::newRow("multiple: grey corners only")
            << QSize(10, 10) << int(kzwSelectedMultiple)
            << QStringList{"0,0-4,4", "6,0-10,4", "0,6-4,10", "6,6-10,10"};
    }

    void handleRects()
    {
        QFETCH(QSize, size);
        QFETCH(int, mode);
        QFETCH(QStringList, rects);
        QStringList actual;
        for (const QRect &rect : TKzwControl::HandleRects(size, TKzwSelectedMode(mode)))
            actual << rectText(rect);
        QCOMPARE(actual, rects);
    }

    void handlesAreDrawnBlackOrGrey()
    {
        TKzwShape shape;
        shape.resize(40, 30);
        shape.SetSelected(kzwSelectedSingle);
        // At 40 wide the top middle handle spans x 18 to 21, so the probe at 20,1 falls in it and
        // the one at 1,1 in the top left corner.
        QImage single = shape.grab().toImage();
        QCOMPARE(QColor(single.pixel(1, 1)), QColor(Qt::black));
        QCOMPARE(QColor(single.pixel(20, 1)), QColor(Qt::black));
        shape.SetSelected(kzwSelectedMultiple);
        QImage multiple = shape.grab().toImage();
        QCOMPARE(QColor(multiple.pixel(1, 1)), QColor(Qt::gray));
        // No edge-middle mark in a multiple selection: the rectangle's own outline is there.
        QVERIFY(QColor(multiple.pixel(20, 3)) != QColor(Qt::gray));
    }

    void labelGrowsToItsLineMemoDoesNot()
    {
        DesignSurface design;
        // The last two arguments are height and width in that order, so both objects start 5 high
        // and 100 wide.
        design.surface.PlaceLabel("Low", "Low label", 10, 10, 5, 100);
        design.surface.PlaceMemo("LowMemo", nullptr, 10, 100, 5, 100);
        design.surface.Page->grab();
        const TKzwControl *label = design.control("Low");
        const auto *memo = design.control("LowMemo");
        QFont font("Arial");
        // 10 points at 96 dots an inch are 13.33 pixels, rounded to 13.
        font.setPixelSize(qRound(10 * 96 / 72.0));
        const int lineHeight = QFontMetrics(font).height();
        QCOMPARE(label->height(), int(std::nearbyint(1.2 * lineHeight)));
        QCOMPARE(memo->height(), 5);
        // A label tall enough keeps its height.
        design.surface.PlaceLabel("Tall", "Tall label", 10, 200, 40, 100);
        design.surface.Page->grab();
        QCOMPARE(design.control("Tall")->height(), 40);
    }

    void whiteLabelIsClearColouredIsFilled()
    {
        DesignSurface design;
        // An object takes the default background when it is placed, so black is set for the
        // rectangle and white again before the labels.
        design.surface.DefaultBackground = clBlack;
        design.surface.PlaceRectangle("Behind", 0, 0, 80, 200);
        design.surface.DefaultBackground = clWhite;
        design.surface.PlaceLabel("White", QString(), 20, 20, 20, 60);
        design.surface.PlaceLabel("Coloured", QString(), 100, 20, 20, 60);
        // Placing leaves objects selected, and EditBackground works on the selection, so it is
        // cleared first to colour one label alone.
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        design.surface.SelectObject("Coloured");
        QVERIFY(design.surface.EditBackground(clYellow));
        design.surface.ScanControls(nullptr, kzwScanSelectNone);
        const QImage page = design.surface.Page->grab().toImage();
        // Probes inside the labels, away from text and outline: the black rectangle shows
        // through the white label and is covered by the yellow one.
        QCOMPARE(QColor(page.pixel(45, 35)), QColor(Qt::black));
        QCOMPARE(QColor(page.pixel(125, 35)), QColor(Qt::yellow));
    }

    // Each text is the width and then the fields valuesOf adds. 60 is the control's own width;
    // 65535 is yellow, 255 red and 16777215 white, since a TColor keeps red in the lowest byte.
    // Where the kinds do not match, the row lists the control's defaults.
    void assignMatrix_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("values");
        // Names, captions and geometry are never copied.
        QTest::newRow("label from label") << "label"
                                          << "label"
                                          << "|60|2|65535|Courier New|";
        QTest::newRow("label from memo") << "label"
                                         << "memo"
                                         << "|60|2|65535|Courier New|";
        QTest::newRow("label from shape") << "label"
                                          << "shape"
                                          << "|60|0|16777215|Arial|";
        QTest::newRow("memo from memo") << "memo"
                                        << "memo"
                                        << "|60|2|65535|Courier New||one/two";
        QTest::newRow("memo from image") << "memo"
                                         << "image"
                                         << "|60|0|16777215|Arial||";
        QTest::newRow("shape from shape") << "shape"
                                          << "shape"
                                          << "|60|3|255";
        QTest::newRow("shape from label") << "shape"
                                          << "label"
                                          << "|60|1|16777215";
        QTest::newRow("image from image") << "image"
                                          << "image"
                                          << "|60|78";
        QTest::newRow("image from shape") << "image"
                                          << "shape"
                                          << "|60|0";
    }

    void assignMatrix()
    {
        QFETCH(QString, control);
        QFETCH(QString, source);
        QFETCH(QString, values);
        auto target = controlOf(control);
        auto from = sourceOf(source);
        // Name and width differ from the control's, so copying either would show in the compared
        // text.
        from->SetName("Source");
        from->Width = 300;
        target->Assign(from.get());
        QCOMPARE(valuesOf(*target), values);
    }

    void unreadableImageChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("no such file") << QByteArray() << false;
        QTest::newRow("not a bitmap") << QByteArray("GIF89a not a bitmap at all") << true;
        // The length is given because the bytes contain zeros, where a plain string constructor
        // would stop. Six bytes end inside the 14-byte BMP file header.
        QTest::newRow("bitmap header cut short") << QByteArray("BM\x10\0\0\0", 6) << true;
    }

    void unreadableImageChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        ScriptedPrompts prompts;
        QTemporaryDir folder;
        const QString good = folder.filePath("good.bmp");
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(good, "BMP"));
        TKzwImage image;
        // A readable file goes first, so there is a name, size and bitmap that the failed load
        // could spoil.
        image.SetFileName(good);
        QCOMPARE(image.size(), QSize(7, 5));
        const QByteArray before = image.Bitmap();

        const QString bad = folder.filePath("bad.bmp");
        if (exists) {
            // The file is flushed and closed when this block ends, before SetFileName reads it.
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        image.SetFileName(bad);
        QCOMPARE(prompts.service.messageTexts().size(), 1);
        if (exists)
            QCOMPARE(prompts.service.messageTexts().first(), QString("Bitmap image is not valid"));
        QCOMPARE(image.FileName(), good);
        QCOMPARE(image.size(), QSize(7, 5));
        QCOMPARE(image.Bitmap(), before);
    }
};

// Makes a main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DesignControlsTest)
#include "tst_rw_designcontrols.moc"
