/*
 * Checks that wrapped text stays within a width, loses no characters and keeps empty lines, for
 * ordinary words, one overlong word and a text that already fits.
 */
#include "reportwriter/kzwFontMeasure.h"

#include <QTest>

class FontMeasureTest : public QObject
{
    Q_OBJECT

private slots:
    void wrapsWithinTheWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << "one two three four five six seven eight nine ten";
        QTest::newRow("one long word") << QString(80, u'W');
        QTest::newRow("short") << "ok";
    }

    void wrapsWithinTheWidth()
    {
        QFETCH(QString, text);
        TkzwFontMeasure measure;
        TkzwFont font;
        font.Style = fsBold;
        const int width = measure.TextWidth("one two three", font);
        const QStringList lines = measure.Wrap({text, QString()}, font, width);
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.last(), QString());
        for (const QString &line : lines)
            QVERIFY2(measure.TextWidth(line, font) <= width, qPrintable(line));
        // Blanks are removed on both sides, so a break may fall between words or inside one, but
        // no letter may be lost or repeated.
        QCOMPARE(QStringList(lines.mid(0, lines.size() - 1)).join(u' ').remove(u' '),
                 QString(text).remove(u' '));
        QVERIFY(measure.LineHeight(font) > 0);
        QVERIFY(measure.LineHeight(font) < 40);
    }
};

// Creates an application object first, so one exists while fonts are measured.
QTEST_MAIN(FontMeasureTest)
#include "tst_rw_fontmeasure.moc"
