// Record-list printing on the program's printer, written to a PDF and read back with pdfinfo and
// pdftotext: 999 rows of 12 columns over several pages, the column captions on every page, the
// title only on the first, every row once; columns that do not fit are left out on every page.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Printers.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/kqbPrintRecords.h"

#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_recordlist {

/// `rows` rows of `columns` text columns "Col 1", ...; cell (r, c) reads "R<r>C<c>", and the
/// cells of column 5 are blank on even rows.
void fill(TClientDataSet &data, int rows, int columns)
{
    for (int c = 1; c <= columns; ++c)
        data.FieldDefs().Add(QStringLiteral("COL%1").arg(c), ftString, 10);
    data.CreateDataSet();
    for (int c = 1; c <= columns; ++c)
        data.Fields()[c - 1]->SetDisplayLabel(QStringLiteral("Col %1").arg(c));
    for (int r = 1; r <= rows; ++r) {
        TVariantArray values;
        for (int c = 1; c <= columns; ++c)
            values.push_back(
                Variant(c == 5 && r % 2 == 0 ? QString() : QStringLiteral("R%1C%2").arg(r).arg(c)));
        data.AppendRecord(values);
    }
    data.MergeChangeLog();
}

QString listPdfInfo(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    info.waitForFinished(30000);
    return QString::fromUtf8(info.readAllStandardOutput());
}

int listPdfPages(const QString &file)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(listPdfInfo(file));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString listPageText(const QString &file, int page)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace tst_qt_recordlist

using namespace tst_qt_recordlist;

class TestQtRecordList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup() { Printer()->SetOutputFileName(QString()); }

    void thousandRowsOfTwelveColumns()
    {
        TClientDataSet data;
        fill(data, 999, 12);
        TkqbPage page;
        page.SetDefaults();
        // Twelve columns of ten characters need the width of a landscape page.
        page.PageWidth = 11;
        page.PageHeight = 8.5;
        page.PageOrientation = kqbPageLandscape;
        page.TitleCaption = QStringLiteral("Members By Local");
        page.FooterCaption = QStringLiteral("Printed for the office");
        const QString file = m_dir.filePath(QStringLiteral("list.pdf"));
        Printer()->SetOutputFileName(file);
        QVERIFY(PrintRecords(data, page, false));

        const int pages = listPdfPages(file);
        QVERIFY2(listPdfInfo(file).contains(QStringLiteral("792 x 612 pts")),
                 qPrintable(listPdfInfo(file)));
        QVERIFY2(pages > 10, qPrintable(QString::number(pages)));
        const QRegularExpression rowMark(QStringLiteral("\\bR(\\d+)C12\\b"));
        QList<int> seen;
        QList<int> perPage;
        for (int p = 1; p <= pages; ++p) {
            const QString text = listPageText(file, p);
            QCOMPARE(text.contains(QStringLiteral("Members By Local")), p == 1);
            for (const char *caption : {"Col 1 ", "Col 5", "Col 12"})
                QVERIFY2(text.contains(QString::fromLatin1(caption)),
                         qPrintable(QStringLiteral("page %1 lacks %2").arg(p).arg(caption)));
            QVERIFY(text.contains(QStringLiteral("Printed for the office")));
            int onPage = 0;
            for (auto it = rowMark.globalMatch(text); it.hasNext(); ++onPage)
                seen << it.next().captured(1).toInt();
            perPage << onPage;
        }
        // Every row once, in order; full pages alike, the first shorter by its title.
        QCOMPARE(seen.size(), 999);
        for (int r = 0; r < seen.size(); ++r)
            QCOMPARE(seen.at(r), r + 1);
        for (int p = 2; p < pages - 1; ++p)
            QCOMPARE(perPage.at(p), perPage.at(1));
        QVERIFY(perPage.at(0) < perPage.at(1));
        QVERIFY(perPage.last() <= perPage.at(1));
        // Blank cells stay empty.
        QVERIFY(!listPageText(file, 1).contains(QStringLiteral("R2C5")));
    }

    /// Columns past the right margin go, with all after them, from the captions and the rows
    /// alike; the footer sits below the rows.
    void columnsThatDoNotFit()
    {
        TClientDataSet data;
        fill(data, 3, 30);
        TkqbPage page;
        page.SetDefaults();
        QPdfWriter writer(m_dir.filePath(QStringLiteral("wide.pdf")));
        writer.setResolution(300);
        const TRecordListLayout layout = LayoutRecordList(data, page, writer);
        QVERIFY(layout.columnsShown > 0 && layout.columnsShown < 30);
        QCOMPARE(layout.pages.size(), 1);
        const int rightEdge = int(std::lround((page.PageWidth - page.MarginRight) * 300));
        int lowestRow = 0;
        for (const TRecordListItem &item : layout.pages.first()) {
            if (item.font == TRecordListItem::RecordFont ||
                item.font == TRecordListItem::CaptionFont) {
                if (item.text.isEmpty())
                    continue;
                QVERIFY2(item.rect.right() < rightEdge, qPrintable(item.text));
                const int column = item.text.section(u'C', -1).section(u' ', -1).toInt();
                QVERIFY2(column <= layout.columnsShown, qPrintable(item.text));
            }
            if (item.font == TRecordListItem::RecordFont)
                lowestRow = std::max(lowestRow, item.rect.bottom());
        }
        QVERIFY(lowestRow < layout.footerStart);
        QCOMPARE(data.Fields()[1]->Tag() > data.Fields()[0]->Tag(), true);
    }
};

QTEST_MAIN(TestQtRecordList)
#include "tst_qt_recordlist.moc"
