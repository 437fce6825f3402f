/*
 * Checks the page settings held by a TkqbBriskQuery: the values a new query starts with, what
 * SetDefaults puts back, how SetDefaultFont dresses a font, and how the settings pass through
 * object text. The saving tests call SaveToText and look for parts of lines. The reading tests
 * wrap page lines in a small text with queryText, hand it to ReadObjectText and then look at the
 * query's Page.
 */
#include "ReportFixture.h"

#include "querytool/core/ObjectText.h"
#include "reportwriter/core/kzwObjects.h"

#include <QTest>

namespace tst_rw_page {

/// The query file text of a component with one step and the given page lines.
QString queryText(const QString &pageLines)
{
    // The page lines land between the component's header and its nested step, so each has to bring
    // its own two-blank indent and its own \r\n. An empty pageLines still gives a complete text.
    return QStringLiteral("object Members: TkqbBriskQuery\r\n") + pageLines +
           QStringLiteral("  object TkqbQuery\r\n    QueryName = 'Step 1'\r\n  end\r\nend\r\n");
}

bool hasLineWith(const QString &text, const QString &part)
{
    // The match is on part of a line, so "Page.PageSize" alone finds the setting whatever its
    // value, and a part that spans a line break is not found.
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.contains(part))
            return true;
    }
    return false;
}

} // namespace tst_rw_page

using namespace tst_rw_page;

class TestRwPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the classes are registered before a text
    // is read or written.
    void initTestCase() { RegisterKzwObjectClasses(); }

    void newQueryPrintsLetterPortrait()
    {
        TkqbBriskQuery query;
        const TkqbPage &page = *query.Page;
        QCOMPARE(page.PageSize, kqbPageLetter);
        QCOMPARE(page.PageOrientation, kqbPagePortrait);
        QCOMPARE(page.PageWidth, 8.5);
        QCOMPARE(page.PageHeight, 11.0);
        // QCOMPARE takes doubles with a relative tolerance, so 0.3 need not match to the last bit.
        for (double margin : {page.MarginTop, page.MarginBottom, page.MarginLeft, page.MarginRight})
            QCOMPARE(margin, 0.3);
        struct Expected
        {
            TkzwFont *font;
            int size;
            bool bold;
        };
        // Bold goes with size here: the fonts of 18 and 14 are bold, those of 10 are not.
        for (const Expected &each :
             {Expected{page.TitleFont, 18, true}, Expected{page.HeaderFont, 14, true},
              Expected{page.FooterFont, 10, false}, Expected{page.RecordFont, 10, false}}) {
            QCOMPARE(each.font->Name, QStringLiteral("Arial"));
            QCOMPARE(each.font->Size(), each.size);
            QCOMPARE(each.font->Style.testFlag(fsBold), each.bold);
            QCOMPARE(each.font->Color, clBlack);
        }
    }

    void setDefaultsRestoresLetterButKeepsTheShift()
    {
        TkqbBriskQuery query;
        TkqbPage &page = *query.Page;
        // The values checked after SetDefaults are first moved off their defaults, or a
        // SetDefaults that did nothing would pass.
        page.PageSize = kqbPageA4;
        page.PageOrientation = kqbPageLandscape;
        page.PageWidth = 11.69;
        page.PageHeight = 8.27;
        page.TitleCaption = QStringLiteral("Roster");
        page.TitleFont->Style = {};
        page.TitleFont->SetSize(30);
        // The shift survives the reset; one value is positive and one negative, so neither sign is
        // lost.
        page.ChangeTop = 0.2;
        page.ChangeLeft = -0.1;
        page.SetDefaults();
        QCOMPARE(page.PageSize, kqbPageLetter);
        QCOMPARE(page.PageOrientation, kqbPagePortrait);
        QCOMPARE(page.PageWidth, 8.5);
        QCOMPARE(page.PageHeight, 11.0);
        QVERIFY(page.TitleCaption.isEmpty());
        QCOMPARE(page.TitleFont->Size(), 18);
        QVERIFY(page.TitleFont->Style.testFlag(fsBold));
        QCOMPARE(page.ChangeTop, 0.2);
        QCOMPARE(page.ChangeLeft, -0.1);
    }

    void setDefaultFontBoldAboveThirteen_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        // 13 and 14 stand on either side of the limit for bold.
        QTest::newRow("13 plain") << 13 << false;
        QTest::newRow("14 bold") << 14 << true;
    }

    void setDefaultFontBoldAboveThirteen()
    {
        QFETCH(int, size);
        TkzwFont font;
        font.Name = QStringLiteral("Courier");
        font.Color = clRed;
        // Starting from italic shows that the style is replaced and not added to: size 14 must end
        // with bold alone.
        font.Style = fsItalic;
        SetDefaultFont(&font, size);
        QCOMPARE(font.Name, QStringLiteral("Arial"));
        QCOMPARE(font.Color, clBlack);
        QCOMPARE(font.Size(), size);
        // The whole set is compared, so bold with italic left beside it fails at 14. At 13
        // leftover italic would also differ from bold and pass here, hence the separate italic
        // check that follows.
        QTEST(font.Style == TFontStyles(fsBold), "bold");
        QCOMPARE(font.Style.testFlag(fsItalic), false);
        SetDefaultFont(nullptr, size); // nothing to do, nothing raised
    }

    void letterPortraitWritesNoSizeOrOrientation()
    {
        TkqbBriskQuery query;
        query.SetName(QStringLiteral("Members"));
        query.AddQuery(QStringLiteral("Step 1"));
        const QString text = query.SaveToText();
        QVERIFY(!hasLineWith(text, QStringLiteral("Page.PageSize")));
        QVERIFY(!hasLineWith(text, QStringLiteral("Page.PageOrientation")));
        // The width is written even at its default of 8.5, unlike the size and orientation names.
        QVERIFY(hasLineWith(text, QStringLiteral("Page.PageWidth = 8.5")));

        query.Page->PageSize = kqbA10;
        query.Page->PageOrientation = kqbPageLandscape;
        const QString other = query.SaveToText();
        QVERIFY(hasLineWith(other, QStringLiteral("Page.PageSize = kqbA10")));
        QVERIFY(hasLineWith(other, QStringLiteral("Page.PageOrientation = kqbPageLandscape")));
    }

    void pageNamesRead_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<int>("expectedOrientation");
        QTest::newRow("names of today")
            << "kqbUSFanFold"
            << "kqbPageLandscape" << int(kqbUSFanFold) << int(kqbPageLandscape);
        QTest::newRow("A10 portrait") << "kqbA10"
                                      << "kqbPagePortrait" << int(kqbA10) << int(kqbPagePortrait);
        // Texts saved under earlier names still load: kqbPageFanfold becomes kqbUSFanFold and
        // kqbLandscape becomes kqbPageLandscape.
        QTest::newRow("earlier names")
            << "kqbPageFanfold"
            << "kqbLandscape" << int(kqbUSFanFold) << int(kqbPageLandscape);
        QTest::newRow("earlier envelope") << "kqbPageEnvelope10"
                                          << "kqbPortrait" << int(kqbA10) << int(kqbPagePortrait);
    }

    void pageNamesRead()
    {
        QFETCH(QString, size);
        QFETCH(QString, orientation);
        TkqbBriskQuery query;
        querytool::ReadObjectText(queryText(QStringLiteral("  Page.PageSize = %1\r\n"
                                                           "  Page.PageOrientation = %2\r\n"
                                                           "  Page.MarginTop = 0.5\r\n")
                                                .arg(size, orientation)),
                                  &query);
        QTEST(int(query.Page->PageSize), "expectedSize");
        QTEST(int(query.Page->PageOrientation), "expectedOrientation");
        // 0.5 differs from the default 0.3, so the line after the two names was read as well.
        QCOMPARE(query.Page->MarginTop, 0.5);
        // Written again under today's names.
        const QString text = query.SaveToText();
        // A plain search is enough, as the earlier names are not parts of today's:
        // kqbPageLandscape does not contain kqbLandscape.
        QVERIFY(!hasLineWith(text, QStringLiteral("kqbPageFanfold")));
        QVERIFY(!hasLineWith(text, QStringLiteral("kqbPortrait")));
        QVERIFY(!hasLineWith(text, QStringLiteral("kqbLandscape")));
    }

    void unknownPageNameRefused()
    {
        TkqbBriskQuery query;
        // An unknown name has to raise EObjectTextError and not leave the page quietly at letter.
        QVERIFY_THROWS_EXCEPTION(
            querytool::EObjectTextError,
            querytool::ReadObjectText(queryText(QStringLiteral("  Page.PageSize = kqbPageB5\r\n")),
                                      &query));
    }
};

QTEST_MAIN(TestRwPage)
#include "tst_rw_page.moc"
