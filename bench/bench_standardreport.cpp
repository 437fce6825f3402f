// A standard report of 10 000 members, a group per division (its header, and a footer with the
// division's member count and dues total) and a grand total, run the way the report manager
// runs a ".rtm" entry: the layout file loaded by the report pack, its data view's statement run
// with its parameter on the report database, printed on the "PDF" device. The floor is a bare
// loop over the same statement through the client wrapper drawing the same texts at the same
// places on the same pages with QPdfWriter, measured in the same run. Both PDFs are read back
// with pdftotext: their texts must be the same, and every division's count and total must be
// the database's.
// Prints the floor's rate beside the program's and exits non-zero when the ratio is above its
// goal, or below 0.8: then the floor does more than the program and is no floor.

#include "bench/BenchDatabase.h"
#include "bench/RatioReporter.h"
#include "platform/core/Decimal.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "reportwriter/kzwReportPack.h"
#include "schema/DatabaseBuilder.h"
#include "framework/core/ReportServices.h"
#include "framework/core/ReportLauncherRules.h"

#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// The band constants and LabelSpec table feed both sides: layoutText writes them into the report
// file, and BarePages draws from them directly. Fixture fills the database, derives the expected
// division totals and writes that file; both benchmarks reach it through g_fixture, so main sets
// the pointer before running them. The bare side reads all rows first, then calls layOut twice,
// once to count pages and once to draw. Each benchmark leaves its last PDF in the fixture's
// folder, where checkPdfs compares them before the times are judged.
constexpr int Members = 10000;
// The fill divides by 78, the sum of 1 to 12, so a change here needs that number changed too.
constexpr int Divisions = 12;
const QString FontName = QStringLiteral("DejaVu Sans");
// Every member is stored with this status, so the report's filter drops no row and the unfiltered
// totals in Fixture remain comparable.
const QString Status = QStringLiteral("A");

// The data view; the bare loop binds the same parameter by position.
const QString ReportSql = QStringLiteral(
    "SELECT M.MEMBER_DIVISION_CODE, D.DIVISION_DESCRIPTION, M.MEMBER_ID, M.LAST_NAME,\n"
    "    M.FIRST_NAME, M.DUES_AMOUNT\n"
    "FROM MEMBER M\n"
    "LEFT JOIN MEMBER_DIVISION_CODE D ON D.MEMBER_DIVISION_CODE = M.MEMBER_DIVISION_CODE\n"
    "WHERE M.MEMBER_STATUS_CODE = %1\n"
    "ORDER BY M.MEMBER_DIVISION_CODE, M.LAST_NAME, M.FIRST_NAME, M.MEMBER_ID");

// The layout in pixels at 96 to the inch: Letter paper, half-inch margins (48 pixels), bands
// stacked from the top margin. Each band ends at its Position.
constexpr int PageHeightPixels = 1056;
constexpr int Margin = 48;
// These are bottom edges in the design, where each band stands once. A height is the difference of
// two neighbours: the detail band is 158 - 140 = 18 pixels.
constexpr int PageHeaderEnd = 112, GroupHeaderEnd = 140, DetailEnd = 158, GroupFooterEnd = 186,
              ReportFooterEnd = 214, PageFooterEnd = 238;
constexpr int PageHeaderHeight = PageHeaderEnd - Margin;
constexpr int GroupHeaderHeight = GroupHeaderEnd - PageHeaderEnd;
constexpr int DetailHeight = DetailEnd - GroupHeaderEnd;
constexpr int GroupFooterHeight = GroupFooterEnd - DetailEnd;
constexpr int ReportFooterHeight = ReportFooterEnd - GroupFooterEnd;
constexpr int PageFooterHeight = PageFooterEnd - ReportFooterEnd;
// 1056 - 48 - 24 = 984. Bands that flow down the page must end above this line.
constexpr int FooterStart = PageHeightPixels - Margin - PageFooterHeight;

/// A label of the layout: its rectangle in the design, its template, its alignment.
struct LabelSpec
{
    // The top is measured from the paper's edge in the design, not from the band, so drawing a
    // band elsewhere means adding an offset to it.
    const char *name;
    int top, left, height, width;
    const char *caption;
    bool bold = false;
    // When both flags are set, right wins over centre, in labelText as well as in BarePages.
    bool right = false;
    bool centre = false;
};

// Band by band: page header, group header, detail, group footer, report footer, page footer.
const LabelSpec Title{"Title", 52, 48, 24, 500, "Members by Division", true};
const LabelSpec HeadId{"HeadId", 88, 48, 18, 110, "Member ID", true};
const LabelSpec HeadName{"HeadName", 88, 170, 18, 300, "Name", true};
const LabelSpec HeadDues{"HeadDues", 88, 560, 18, 120, "Dues", true, true};
// The bare loop does not read captions with fields in them; BarePages builds the same wording by
// hand. A change to such a caption must be repeated there, or the two PDFs no longer match.
const LabelSpec Division{"Division", 118, 48, 18, 600,
                         "Division [MEMBER_DIVISION_CODE] [DIVISION_DESCRIPTION]", true};
const LabelSpec Id{"Id", 141, 48, 16, 110, "[MEMBER_ID]"};
const LabelSpec Name{"Name", 141, 170, 16, 300, "[LAST_NAME], [FIRST_NAME]"};
const LabelSpec Dues{"Dues", 141, 560, 16, 120, "[DUES_AMOUNT]", false, true};
const LabelSpec GroupTotal{"GroupTotal", 164, 170, 18, 510,
                           "Members of [MEMBER_DIVISION_CODE]: @COUNT([MEMBER_ID]), dues "
                           "@SUM([DUES_AMOUNT])",
                           true};
const LabelSpec GrandTotal{"GrandTotal", 192, 170, 18, 510,
                           "All members: @COUNT([MEMBER_ID]), dues @SUM([DUES_AMOUNT])", true};
// The width of 720 is the whole line between the margins: 8.5 inches at 96 is 816, less twice 48.
const LabelSpec PageNo{"PageNo", 218, 48, 16, 720, "Page @PAGENO of @PAGECOUNT", false, false,
                       true};

// Doubles each apostrophe inside the text, so O'Hara is written as 'O''Hara'. The copy is needed
// because replace changes the string it is called on.
QString quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The position is the band's bottom edge. Only the two group bands pass a group field; for the
// others the GroupField line is left out.
QString sectionText(int slot, int position, const QString &groupField = QString())
{
    QString text = QStringLiteral("  object TkqbSection\n    Position = %1\n    SectionIndex = %2\n")
                       .arg(position)
                       .arg(slot);
    if (!groupField.isEmpty())
        text += QStringLiteral("    GroupField = %1\n").arg(quoted(groupField));
    return text + QStringLiteral("    StartPage = False\n    StartNumber = False\n"
                                 "    RepeatGroupHeader = False\n    PrintedOnce = False\n  end\n");
}

QString labelText(const LabelSpec &l)
{
    // The single-value calls fill %1 to %6 in turn. Caption, font and style go in together in the
    // last call, so a percent sign followed by a digit in a caption would not be taken for a
    // marker. Font.Height of -12 corresponds to the 12-pixel fonts in BarePages.
    return QStringLiteral("  object TkqbLabel\n    Name = %1\n    Top = %2\n    Left = %3\n"
                          "    Height = %4\n    Width = %5\n    Alignment = %6\n"
                          "    Caption = %7\n    Color = clWhite\n    Font.Color = clBlack\n"
                          "    Font.Height = -12\n    Font.Name = %8\n    Font.Style = %9\n"
                          "  end\n")
        .arg(quoted(QString::fromLatin1(l.name)))
        .arg(l.top)
        .arg(l.left)
        .arg(l.height)
        .arg(l.width)
        .arg(l.right    ? QStringLiteral("taRightJustify")
             : l.centre ? QStringLiteral("taCenter")
                        : QStringLiteral("taLeftJustify"))
        .arg(quoted(QString::fromUtf8(l.caption)), quoted(FontName),
             l.bold ? QStringLiteral("[fsBold]") : QStringLiteral("[]"));
}

/// The report file as the report writer writes one: the data view, the group's sort in its
/// query step, the bands and the labels.
QString layoutText()
{
    QString sqlLines;
    // The named parameter takes the place where the bare loop puts a question mark. Each line of
    // the statement becomes a quoted string of its own inside the DataViewSQL list.
    for (const QString &line : ReportSql.arg(QStringLiteral(":STATUS")).split(u'\n'))
        sqlLines += QStringLiteral("\n    ") + quoted(line);
    QString text = QStringLiteral(
                       "object TkzwReport\n  Page.PageHeight = 11.0\n  Page.PageWidth = 8.5\n"
                       "  Page.MarginTop = 0.5\n  Page.MarginBottom = 0.5\n"
                       "  Page.MarginLeft = 0.5\n  Page.MarginRight = 0.5\n"
                       "  Version = '4.0 rev E2'\n  PixelsPerInch = 96\n"
                       "  DataViewSQL = (%1)\n  DataViewParams = (\n    'STATUS=string')\n"
                       "  DataViewFormats = (\n    'DUES_AMOUNT=$#,##0.00')\n"
                       "  object TkqbQuery\n    QueryName = 'Step 1'\n    QueryType = kqbSelect\n"
                       "    object TkqbQueryValue\n      ValueAlias = 'MEMBER_DIVISION_CODE'\n"
                       "      Expression = 'MEMBER_DIVISION_CODE'\n"
                       "      Sort = kqbSortAscending\n      DataType = ftString\n"
                       "      Width = 35\n      Position = 0\n    end\n  end\n")
                       .arg(sqlLines);
    // The positions rise in the order the bands stand on the page, and both group bands name the
    // field by which the data view sorts.
    text += sectionText(1, PageHeaderEnd);
    text += sectionText(2, GroupHeaderEnd, QStringLiteral("MEMBER_DIVISION_CODE"));
    text += sectionText(12, DetailEnd);
    text += sectionText(26, GroupFooterEnd, QStringLiteral("MEMBER_DIVISION_CODE"));
    text += sectionText(27, ReportFooterEnd);
    text += sectionText(28, PageFooterEnd);
    for (const LabelSpec *l : {&Title, &HeadId, &HeadName, &HeadDues, &Division, &Id, &Name,
                               &Dues, &GroupTotal, &GrandTotal, &PageNo})
        text += labelText(*l);
    return text + QStringLiteral("end\n");
}

/// "$1,234.56" of an amount in cents, as the layout's format writes it.
QString money(qint64 cents)
{
    // Commas go in from the right, so positions still to be visited do not shift: 123456789 cents
    // gives 1234567, then 1234,567, then 1,234,567, and the result is $1,234,567.89. The amount
    // must not be negative, because the remainder would then be negative and yield characters
    // below '0'.
    QString whole = QString::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    const int rest = int(cents % 100);
    return u'$' + whole + u'.' + QChar(u'0' + rest / 10) + QChar(u'0' + rest % 10);
}

struct Fixture
{
    // First member, so it is destroyed after the others.
    QTemporaryDir folder;
    fb::ConnectionParams params;
    TDatabase *database = nullptr;
    QString layoutFile;
    /// Per division code: "Members of <code>: <count>, dues <total>", from the database.
    QStringList expectedTotals;

    Fixture()
    {
        params.database = folder.filePath(QStringLiteral("standardreport.fdb"));
        {
            // Closed at the end of the scope, before the named connection opens the file.
            fb::Attachment attachment;
            schema::createDatabase(attachment, params);
        }
        database = bench::openNamedDatabase(reportlauncher::ReportDatabaseName.toLatin1().constData(),
                                            params);
        fb::Attachment &a = database->Attachment();
        fb::Transaction fill(a);
        fb::Statement division(a, fill,
                               QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE "
                                              "(MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION) "
                                              "VALUES (?, ?)"));
        for (int d = 1; d <= Divisions; ++d) {
            // The zero-padded number makes text order equal numeric order: DIV02 sorts before
            // DIV10.
            division.setValues({QStringLiteral("DIV%1").arg(d, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Division %1 of the local").arg(d)});
            division.execute();
        }
        // Division d has about d / 78 of the members, so every division's count differs.
        static const char *const firstNames[] = {"MARY", "JOHN", "ANA", "WEI", "OMAR",
                                                 "LINDA", "RAJ", "SOFIA", "KEN", "NOOR"};
        fb::Statement member(a, fill,
                             QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                            "LAST_NAME, FIRST_NAME, MEMBER_DIVISION_CODE, "
                                            "MEMBER_STATUS_CODE, DUES_AMOUNT) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        int id = 0;
        for (int d = 1; d <= Divisions; ++d) {
            // Integer division rounds down, so the last division takes what is left. Division 1
            // gets 10000 / 78 = 128 members and division 11 gets 1410; the first eleven hold 8457,
            // leaving 1543 for the twelfth and exactly 10000 in all.
            const int count = d < Divisions ? Members * d / 78 : Members - id;
            for (int i = 0; i < count; ++i) {
                ++id;
                // Dues run from 1500 to 6499 cents: member 1 pays 1537, or $15.37.
                const qint64 cents = 1500 + (qint64(id) * 37) % 5000;
                // 7919 shares no factor with 100000, so all surnames differ and the report's sort
                // has no ties. They do not rise with the id either: member 1 is SURNAME07919 and
                // member 13 is SURNAME02947, so the rows have to be sorted.
                member.setValues({id, QStringLiteral("M%1").arg(id, 6, 10, QLatin1Char('0')),
                                  QStringLiteral("SURNAME%1").arg((id * 7919) % 100000, 5, 10,
                                                                  QLatin1Char('0')),
                                  QString::fromLatin1(firstNames[id % 10]),
                                  QStringLiteral("DIV%1").arg(d, 2, 10, QLatin1Char('0')), Status,
                                  Decimal::fromScaled(cents, 2)});
                member.execute();
            }
        }
        // Committed before the totals are read in a transaction of their own.
        fill.commit();
        fb::Transaction read(a);
        fb::Statement totals(a, read,
                             QStringLiteral("SELECT MEMBER_DIVISION_CODE, COUNT(*), "
                                            "SUM(DUES_AMOUNT) FROM MEMBER GROUP BY 1 ORDER BY 1"));
        fb::ResultSet rows = totals.openCursor();
        // The wording must equal that of the GroupTotal label, since checkPdfs searches the PDF's
        // text for these strings as they stand.
        while (rows.fetchNext())
            expectedTotals << QStringLiteral("Members of %1: %2, dues %3")
                                  .arg(rows.value(0).toString())
                                  .arg(rows.value(1).toInt64())
                                  .arg(money(rows.value(2).toDecimal().toScaled(2)));
        rows.close();
        read.commit();
        layoutFile = folder.filePath(QStringLiteral("Members by Division.rtm"));
        // The file is closed when the constructor ends, so the layout is complete on disk before a
        // report loads it.
        QFile file(layoutFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(layoutText().toUtf8()) < 0)
            throw std::runtime_error("cannot write the layout");
    }
};

// Borrowed from the unique_ptr in main, which outlives the benchmark runs.
Fixture *g_fixture = nullptr;

// Creating the report, loading its layout and running its statement are all inside the timed loop.
// Each iteration writes to the same file name, so the last one's PDF is what checkPdfs reads.
void BM_StandardReportPdf(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        // As the report manager makes a PDF of a ".rtm" entry.
        const std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
        report->SetTemplateFileName(f.layoutFile);
        report->LoadTemplate();
        report->SetParameter(QStringLiteral("STATUS"), Status);
        report->SetDocumentName(QStringLiteral("Members by Division"));
        report->SetTextFileName(QString());
        report->SetAllowPrintToFile(true);
        report->SetAllowPrintToArchive(true);
        // With the dialog off, the loop can run unattended.
        report->SetShowPrintDialog(false);
        report->SetDeviceType(QStringLiteral("PDF"));
        report->SetTextFileName(name);
        report->Print();
        if (report->RecordCount() != Members)
            state.SkipWithError("the report did not read every member");
    }
}

// One result row ready for drawing: the name is already joined as "last, first", and dues are
// whole cents so that sums stay exact.
struct Row
{
    QString division, description, id, name;
    qint64 cents = 0;
};

/// What the bare loop draws: texts at the layout's places, a band at a time.
class BarePages
{
public:
    BarePages(QPainter &painter, QPdfWriter &writer, int pageCount)
        : m_painter(painter), m_writer(writer), m_pageCount(pageCount)
    {
        // The writer is set to 96 dots to the inch, so a font pixel is a layout pixel.
        m_plain.setPixelSize(12);
        m_bold.setPixelSize(12);
        m_bold.setBold(true);
        m_plain.setHintingPreference(QFont::PreferNoHinting);
        m_bold.setHintingPreference(QFont::PreferNoHinting);
    }

    int pages() const { return m_page; }

    void beginPage()
    {
        // A QPdfWriter already stands on its first page when painting begins, so newPage is called
        // from the second page on; calling it for the first would leave a blank sheet in front.
        if (m_page++ > 0)
            m_writer.newPage();
        m_y = Margin;
        // The header stands where it was designed, so its offset is 0. Afterwards m_y is 48 + 64 =
        // 112, the top of the first flowing band.
        text(Title, 0, QString::fromUtf8(Title.caption));
        text(HeadId, 0, QString::fromUtf8(HeadId.caption));
        text(HeadName, 0, QString::fromUtf8(HeadName.caption));
        text(HeadDues, 0, QString::fromUtf8(HeadDues.caption));
        m_y += PageHeaderHeight;
    }
    void endPage()
    {
        // The offset is fixed at 984 - 214 = 770, wherever the last band ended, which puts the
        // label's top at 218 + 770 = 988.
        text(PageNo, FooterStart - ReportFooterEnd,
             QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pageCount));
    }
    /// False when the band does not fit above the page footer.
    bool fits(int height) const { return m_y + height < FooterStart; }
    void groupHeader(const Row &row)
    {
        // The band's designed top is the end of the band before it, so the difference is how far
        // this copy has moved. Directly under the page header m_y is 112 and the offset 0.
        text(Division, m_y - PageHeaderEnd,
             QStringLiteral("Division ") + row.division + u' ' + row.description);
        m_y += GroupHeaderHeight;
    }
    void detail(const Row &row)
    {
        // One offset serves all three labels, taken before m_y moves on. With m_y at 158, the
        // second row of a first page, it is 18 and the labels start at 159.
        const int delta = m_y - GroupHeaderEnd;
        text(Id, delta, row.id);
        text(Name, delta, row.name);
        text(Dues, delta, money(row.cents));
        m_y += DetailHeight;
    }
    void groupFooter(const QString &division, int count, qint64 cents)
    {
        text(GroupTotal, m_y - DetailEnd,
             QStringLiteral("Members of ") + division + QStringLiteral(": ") +
                 QString::number(count) + QStringLiteral(", dues ") + money(cents));
        m_y += GroupFooterHeight;
    }
    void reportFooter(int count, qint64 cents)
    {
        text(GrandTotal, m_y - GroupFooterEnd,
             QStringLiteral("All members: ") + QString::number(count) +
                 QStringLiteral(", dues ") + money(cents));
        m_y += ReportFooterHeight;
    }

private:
    void text(const LabelSpec &l, int delta, const QString &value)
    {
        QFont &font = l.bold ? m_bold : m_plain;
        // The font is set on the painter only when it changes, since most neighbouring labels
        // share one.
        if (&font != m_font) {
            m_painter.setFont(font);
            m_font = &font;
        }
        // The preview's rectangle on paper: a pixel wider and taller than the label.
        const QRect rect(l.left, l.top + delta, l.width + 1, l.height + 1);
        const int flags = Qt::AlignTop | Qt::TextWordWrap |
                          (l.right    ? Qt::AlignRight
                           : l.centre ? Qt::AlignHCenter
                                      : Qt::AlignLeft);
        m_painter.drawText(rect, flags, l.right ? value + u' ' : value);
    }

    // The painter and writer are borrowed and must outlive this object.
    QPainter &m_painter;
    QPdfWriter &m_writer;
    QFont m_plain{FontName};
    QFont m_bold{FontName};
    // Points at m_plain or m_bold, and is null until the first text, which therefore sets its
    // font.
    QFont *m_font = nullptr;
    int m_pageCount;
    int m_page = 0;
    // Top of the next band on the current page, in layout pixels.
    int m_y = Margin;
};

/// Lays the rows out as the bands break across pages; draws when `pages` is given, and
/// returns the number of pages.
int layOut(const std::vector<Row> &rows, BarePages *pages)
{
    // Counting pages uses the same arithmetic without drawing.
    struct Counter
    {
        int page = 0;
        int y = Margin;
        void beginPage()
        {
            ++page;
            // Same starting place as BarePages::beginPage leaves: 112.
            y = Margin + PageHeaderHeight;
        }
        // Must stay the same test as BarePages::fits, or the counted pages would differ from the
        // drawn ones. It is strict: a band that would end exactly at 984 goes to the next page.
        bool fits(int height) const { return y + height < FooterStart; }
    } counter;
    const auto beginPage = [&] {
        if (pages)
            pages->beginPage();
        else
            counter.beginPage();
    };
    const auto fits = [&](int height) { return pages ? pages->fits(height) : counter.fits(height); };
    // Moves the counter alone. When drawing, the band methods of BarePages advance their own m_y,
    // and moving it here as well would count each band twice.
    const auto advance = [&](int height) {
        if (!pages)
            counter.y += height;
    };
    // Nothing to do while counting, because the page footer takes no room from the flowing bands.
    const auto endPage = [&] {
        if (pages)
            pages->endPage();
    };
    int groupCount = 0, allCount = 0;
    qint64 groupCents = 0, allCents = 0;
    bool footerPending = false;
    beginPage();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // Compares neighbours only, so the rows must arrive sorted by division; a division found
        // in two places would get two headers and two totals.
        const bool newGroup = i == 0 || rows[i - 1].division != row.division;
        if (newGroup) {
            // Only the header's own height is tested, so it may be the last band on a page with
            // its first member on the next.
            if (!fits(GroupHeaderHeight)) {
                endPage();
                beginPage();
            }
            if (pages)
                pages->groupHeader(row);
            advance(GroupHeaderHeight);
            groupCount = 0;
            groupCents = 0;
        }
        // A group that runs on gets no second header, in line with RepeatGroupHeader = False in
        // the layout. A page opened by a group header therefore holds 46 members (140 + 46 * 18 =
        // 968), and a continued page holds 48 (112 + 48 * 18 = 976).
        if (!fits(DetailHeight)) {
            endPage();
            beginPage();
        }
        if (pages)
            pages->detail(row);
        advance(DetailHeight);
        ++groupCount;
        ++allCount;
        groupCents += row.cents;
        allCents += row.cents;
        // The size test comes first, so the look at the next row never goes past the end.
        const bool lastOfGroup = i + 1 == rows.size() || rows[i + 1].division != row.division;
        if (lastOfGroup) {
            footerPending = !fits(GroupFooterHeight);
            if (footerPending) {
                endPage();
                beginPage();
            }
            if (pages)
                pages->groupFooter(row.division, groupCount, groupCents);
            advance(GroupFooterHeight);
        }
    }
    // Also reached with no rows at all, which gives one page with a total of zero members.
    if (!fits(ReportFooterHeight)) {
        endPage();
        beginPage();
    }
    if (pages)
        pages->reportFooter(allCount, allCents);
    advance(ReportFooterHeight);
    // The page still open gets its footer here; the earlier ones got theirs at each break.
    endPage();
    return pages ? pages->pages() : counter.page;
}

void BM_BareStatementPdf(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString name = f.folder.filePath(QStringLiteral("bare.pdf"));
    fb::Attachment &a = f.database->Attachment();
    for (auto _ : state) {
        // All rows are held before drawing starts, because the first page's footer already states
        // the number of pages.
        std::vector<Row> rows;
        rows.reserve(Members);
        {
            fb::Transaction t(a);
            fb::Statement s(a, t, ReportSql.arg(QStringLiteral("?")));
            s.setValues({Status});
            fb::ResultSet cursor = s.openCursor();
            while (cursor.fetchNext()) {
                Row row;
                row.division = cursor.value(0).toString();
                row.description = cursor.value(1).toString();
                row.id = cursor.value(2).toString();
                row.name = cursor.value(3).toString() + QStringLiteral(", ") +
                           cursor.value(4).toString();
                row.cents = cursor.value(5).toDecimal().toScaled(2);
                rows.push_back(std::move(row));
            }
            cursor.close();
            t.commit();
        }
        const int pageCount = layOut(rows, nullptr);
        QPdfWriter writer(name);
        // With 96 dots to the inch and a sheet of 612 by 792 points (8.5 by 11 inches), the
        // painter's area is 816 by 1056, the layout's own pixels.
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
        // The label positions already include the half-inch margin, so the origin must be the
        // corner of the paper.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        BarePages pages(painter, writer, pageCount);
        // Same rows and same arithmetic as the counting pass, so the "of" number agrees with the
        // last page.
        layOut(rows, &pages);
        // Ending the painter finishes the PDF while still inside the timed loop.
        painter.end();
        if (int(rows.size()) != Members)
            state.SkipWithError("the statement did not read every member");
    }
}

BENCHMARK(BM_StandardReportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareStatementPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

QString pdfText(const QString &file)
{
    QProcess tool;
    // The dash sends the text to standard output. A tool that does not start or takes over two
    // minutes yields an empty string, which checkPdfs treats as a failure.
    tool.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!tool.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

/// Both PDFs say the same, and the report's division totals are the database's.
bool checkPdfs(const Fixture &f)
{
    const QString report = pdfText(f.folder.filePath(QStringLiteral("report.pdf")));
    const QString bare = pdfText(f.folder.filePath(QStringLiteral("bare.pdf")));
    // The test for empty text is needed because two failed conversions would compare as equal.
    if (report.isEmpty() || report != bare) {
        std::fprintf(stderr, "the report's PDF and the bare loop's PDF differ (%d and %d "
                             "characters)\n",
                     int(report.size()), int(bare.size()));
        return false;
    }
    for (const QString &total : f.expectedTotals) {
        if (!report.contains(total)) {
            std::fprintf(stderr, "the report lacks \"%s\"\n", qPrintable(total));
            return false;
        }
    }
    // The search is case-sensitive, so neither the title "Members by Division" nor "All members:"
    // is counted. More than twelve hits would mean that a division was totalled twice.
    if (f.expectedTotals.size() != Divisions || report.count(QStringLiteral("Members of ")) !=
                                                    Divisions) {
        std::fprintf(stderr, "the report has not one total per division\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object exists, so that no display is needed.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    // Has to precede the first use of ReportPackEngine in the benchmark.
    InstallKzwReportPack();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Built after the arguments are accepted, so a mistyped option does not cost a fill; declared
    // after the application, so it is destroyed first.
    auto fixture = std::make_unique<Fixture>();
    g_fixture = fixture.get();
    std::printf("%d members in %d divisions\n", Members, Divisions);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double program = reporter.time("BM_StandardReportPdf");
    const double floor = reporter.time("BM_BareStatementPdf");
    if (program <= 0 || floor <= 0)
        return 0; // a filtered run: nothing to compare
    // Checked before judging: a ratio means something only if both sides produced the same text.
    if (!checkPdfs(*fixture))
        return 1;
    reporter.judge("10 000-member standard report by division to PDF through the report pack / bare statement and QPdfWriter", "BM_StandardReportPdf", "BM_BareStatementPdf", 2.0, Members, "members");
    return bench::exitCode();
}
