// The automatic header the report wizard adds to its open report: labels placed from the page's
// margins and width in pixels of a 96-DPI screen, scaled with the screen (96 and 144 DPI), the
// empty second heading line left out, and nothing added to a record list.

#include "controls/DPIUtil.h"
#include "output/CustReportManager.h"
#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/zorvviewer.h"

#include <QtTest>

class OutputKzwHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void headerAtScreenDensity_data();
    void headerAtScreenDensity();
    void recordListAndNoViewerGetNone();

private:
    ScriptedPromptService m_prompts;
};

void OutputKzwHeaderTest::initTestCase()
{
    SetPromptService(&m_prompts);
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    DPIMode = dmWindows;
}

void OutputKzwHeaderTest::cleanupTestCase()
{
    ActualWindowsDPI = 96;
    SetPromptService(nullptr);
}

void OutputKzwHeaderTest::headerAtScreenDensity_data()
{
    QTest::addColumn<int>("dpi");
    // name: left, top, width, height; page: left, width; line 1 top; date: width, height
    QTest::addColumn<QList<int>>("expected");
    // 0.3-inch margins on 8.5-inch paper: T = L = R = 31, P = 816.
    QTest::newRow("96 dpi") << 96 << QList<int>{127, 31, 558, 24, 589, 196, 55, 96, 48};
    QTest::newRow("144 dpi") << 144 << QList<int>{190, 46, 838, 36, 884, 294, 82, 144, 72};
}

void OutputKzwHeaderTest::headerAtScreenDensity()
{
    QFETCH(int, dpi);
    QFETCH(QList<int>, expected);
    ActualWindowsDPI = dpi;
    TZorvViewerForm viewer;
    TkzwReport *report = viewer.kzwReport1;
    report->ClearSections(true);
    report->AddLabel(QStringLiteral("Title"), QStringLiteral("Members"), 20, 200, 20, 300);
    viewer.OpenFileName = QStringLiteral("/reports/Dues Roster.kzw");
    CreateKZWAutoHeader(&viewer);

    QHash<QString, TkqbLabel *> labels;
    for (int i = 0; i < report->ObjectCount(); ++i)
        if (auto *label = qobject_cast<TkqbLabel *>(report->GetObjects(i)))
            labels.insert(label->Name(), label);
    // No options: the heading lines are empty, so only line 1 of them is made.
    QCOMPARE(QSet<QString>(labels.keyBegin(), labels.keyEnd()),
             QSet<QString>({"Title", "DateTimeInfo", "ReportName", "Line1", "PageInfo"}));
    const TkqbLabel *name = labels[QStringLiteral("ReportName")];
    QCOMPARE(name->Caption, QStringLiteral("Dues Roster.kzw"));
    QCOMPARE((QList<int>{name->Left, name->Top, name->Width, name->Height}), expected.mid(0, 4));
    QCOMPARE(name->Alignment, taCenter);
    QCOMPARE(name->Font->Size(), 12);
    QVERIFY(name->Font->Style.testFlag(fsBold));
    QCOMPARE(name->Font->Name, QStringLiteral("Arial"));
    const TkqbLabel *page = labels[QStringLiteral("PageInfo")];
    QCOMPARE(page->Caption, QStringLiteral("Page @PageNo of @PageCount"));
    QCOMPARE(page->Left, expected[4]);
    QCOMPARE(page->Width, expected[5]);
    QCOMPARE(page->Alignment, taRightJustify);
    QCOMPARE(labels[QStringLiteral("Line1")]->Top, expected[6]);
    QVERIFY(labels[QStringLiteral("Line1")]->Font->Style.testFlag(fsBold));
    const TkqbLabel *date = labels[QStringLiteral("DateTimeInfo")];
    QCOMPARE(date->Caption, QStringLiteral("@date\r\n@time"));
    QCOMPARE(date->Left, expected[1]); // equal margins: L = T
    QCOMPARE(date->Width, expected[7]);
    QCOMPARE(date->Height, expected[8]);
    QCOMPARE(date->Font->Style, TFontStyles());
}

void OutputKzwHeaderTest::recordListAndNoViewerGetNone()
{
    ActualWindowsDPI = 96;
    TZorvViewerForm viewer;
    viewer.kzwReport1->ClearObjects();
    CreateKZWAutoHeader(&viewer);
    QCOMPARE(viewer.kzwReport1->ObjectCount(), 0);
    CreateKZWAutoHeader(nullptr);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

QTEST_MAIN(OutputKzwHeaderTest)
#include "tst_output_kzwheader.moc"
