/*
 * Loads report files of the 2.x and 3.x text formats into a TkzwReport that already exists.
 * OpenReport looks at the first two lines held in the report's FileItems and hands over to
 * Reader2x, which walks bracketed blocks in a fixed order, or to Reader3x, which gathers BEGIN/END
 * blocks and applies each at its END. Both readers fill the first query step, the page, the
 * labels, the sections and the objects through shared helpers. Order matters in both: pixel
 * density and top margin have to be known before sections and objects are placed. A failure is
 * thrown as LoadError, shown by the opening function and answered with false, and what was added
 * to the report before it stays there.
 */
#include "reportwriter/core/kzwOlderFiles.h"

#include "controls/core/DpiScaling.h"
#include "platform/core/Colors.h"
#include "platform/core/FileReaders.h"
#include "platform/core/PromptService.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"
#include "reportwriter/core/kzwReport.h"

#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace kzwolder {

// Property numbers the blocks read.
enum Property {
    // Each number is the position of the property's word in TKZWPROPERTIES, since propertyIndex
    // returns that position. Renumbering here without moving the word there makes a block look up
    // another property's value.
    pAlignment = 3,
    pFontBold = 4,
    pColor = 6,
    pDistinct = 13,
    pFileVersion = 15,
    pFormat = 18,
    pHeight = 20,
    pFontItalic = 22,
    pLeft = 23,
    pName = 26,
    pPixelsPerInch = 28,
    pShow = 32,
    pFontSize = 33,
    pSort = 34,
    pFontStrikeOut = 35,
    pCaption = 37,
    pTop = 38,
    pType = 39,
    pFontUnderline = 40,
    pWidth = 42,
    pPaperType = 43,
    pPaperHeight = 44,
    pPaperWidth = 45,
    pPaperOrientation = 46,
    pMarginTop = 47,
    pMarginBottom = 48,
    pMarginRight = 49,
    pMarginLeft = 50,
    pLabelsActive = 51,
    pLabelsAcross = 52,
    pLabelsDown = 53,
    pLabelsGapHorz = 54,
    pLabelsGapVert = 55,
    pLabelsHeight = 56,
    pLabelsWidth = 57,
    pFieldAlias = 58,
    pTableAlias = 59,
    pFieldExpr = 60,
    pDataType = 67,
    // First of five consecutive numbers: filter k of a value, counted from 0, is looked up as this
    // number plus k, so 68 to 72 are taken.
    pFilterValues1 = 68,
    pLeftTable = 74,
    pLeftField = 75,
    pJoinOperator = 76,
    pRightTable = 77,
    pRightField = 78,
    pJoinType = 79,
    pField = 81,
    pSection = 82,
    pMode = 83,
    pNewPage = 85,
    pNewPageNo = 86,
    pFontName = 88,
    pFontColor = 89,
    pBrushColor = 90,
    pBrushStyle = 91,
    pPenColor = 92,
    pPenMode = 93,
    pPenStyle = 94,
    pPenWidth = 95,
    pFileName = 96,
    pProductRevision = 97,
    pTableName = 98,
    pPrintSection = 99,
    pMemo = 100,
    // Also the boundary Block::boolean uses: a missing word numbered up to this one counts as
    // true, a missing word above it as false.
    pDataModel = 101,
    pSorted = 103,
    pHasParams = 104,
    pParameterList = 105,
    pRepeatGroupHeader = 108
};

// Positions of the block words in TKZWOBJECTS, as wordIndex returns them; both have to change
// together.
enum Object {
    oImage = 8,
    oJoin = 9,
    oLabel = 10,
    oLine = 11,
    oPage = 12,
    oFilter = 13,
    oReport = 14,
    oSection = 15,
    oShape = 16,
    oTitle = 7,
    oTable = 18,
    oSubTitle = 19,
    oFooter = 20,
    oRecord = 21,
    oMemo = 22
};

// A failure of the file; the message is shown and the load answers false.
struct LoadError
{
    QString message;
};

// Ends the load from any depth of the readers. Declared noreturn, so callers may go on as if the
// checked condition held.
[[noreturn]] void fail(const QString &message)
{
    throw LoadError{message};
}

// Takes the whole trimmed text as one number; empty text, trailing letters, infinity and NaN end
// the load, and the message quotes the text untrimmed.
double readInches(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        fail(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    // The value passes through single precision, so 0.1 comes back as about 0.1000000015. Compare
    // such sizes with a tolerance, not for equality.
    return double(float(value));
}

// Lenient where readInches is strict: the whole trimmed text has to be an integer, otherwise the
// fallback is returned. "12" gives 12, while "3.5", "12px" and an empty text give the fallback.
int readInteger(const QString &text, int fallback = 0)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Tries the names of ColorIdents first, ignoring case, then a number: hexadecimal after a dollar
// sign, else decimal. "$FF" and "255" both give 255. Empty text is neither and ends the load, so
// callers test that the property is present before they call.
TColor readColor(const QString &text)
{
    const QString name = text.trimmed();
    for (const TIdentValue &ident : ColorIdents)
        if (name.compare(QLatin1String(ident.name), Qt::CaseInsensitive) == 0)
            return ident.value;
    bool ok = false;
    const qlonglong value =
        name.startsWith(u'$') ? name.mid(1).toLongLong(&ok, 16) : name.toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("'%1' is not a valid color value").arg(text));
    return TColor(value);
}

// Maps the number a 3.x file stores, which does not follow the enumeration's own values. Codes
// without a case, including the 0 that a missing property yields, mean a plainly shown value.
TkqbShow showOf3x(int code)
{
    switch (code) {
    case 1:
        return kqbShowGroup;
    case 2:
        return kqbHide;
    case 3:
        return kqbShowSum;
    case 4:
        return kqbShowCount;
    case 5:
        return kqbShowAverage;
    case 6:
        return kqbShowMin;
    case 7:
        return kqbShowMax;
    case 15:
        return kqbShowList;
    default:
        return kqbShow;
    }
}

// The 2.x counterpart of showOf3x, keyed by word. The match is exact in case and spacing, and an
// unknown word means a plainly shown value.
TkqbShow showOf2x(const QString &text)
{
    static const QMap<QString, TkqbShow> shows{{"Average", kqbShowAverage}, {"Count", kqbShowCount},
                                               {"Sum", kqbShowSum},         {"Hide", kqbHide},
                                               {"Group", kqbShowGroup},     {"Min", kqbShowMin},
                                               {"Max", kqbShowMax},         {"List", kqbShowList}};
    return shows.value(text, kqbShow);
}

// Expects the bare three-character word; values() cuts off a group suffix first, because a longer
// text matches nothing here and would lose the sorting.
TkqbSort sortOf2x(const QString &text)
{
    if (text == u"A-Z" || text == u"1-9")
        return kqbSortAscending;
    if (text == u"Z-A" || text == u"9-1")
        return kqbSortDescending;
    return kqbSortNone;
}

TAlignment alignmentOf2x(const QString &text)
{
    if (text == u"Right")
        return taRightJustify;
    if (text == u"Center")
        return taCenter;
    return taLeftJustify;
}

// The old formats hold a single query, so tables, joins and values are all put into step 0. It is
// created at first need, which lets a reader call this from whichever block comes first.
TkqbQuery &firstStep(TkzwReport &report)
{
    if (!report.GetQueries(0))
        report.AddQuery(QStringLiteral("Query1"));
    return *report.GetQueries(0);
}

// The table a location or stored name stands for: the data model's alias for a table of that
// name, else the name without ".DB" and anything up to "DBO.".
QString tableNameOf(TkzwReport &report, const QString &name)
{
    if (TkqbModel *model = report.DataModel()) {
        // A null answer from the model is no failure: the name is then derived from the text
        // below.
        if (TkqbTable *table = WithoutErrors(*model, [&] { return model->TableByName(name); }))
            return table->TableAlias();
    }
    QString table = name;
    // The extension goes first, then the owner prefix: "dbo.Orders.db" becomes "dbo.Orders" and
    // then "Orders". The search ignores case and does not need the extension to end there, so
    // "orders.dbf" becomes "orders" too.
    const int db = table.indexOf(QStringLiteral(".DB"), 0, Qt::CaseInsensitive);
    if (db >= 0)
        table.truncate(db);
    const int dbo = table.indexOf(QStringLiteral("DBO."), 0, Qt::CaseInsensitive);
    if (dbo >= 0)
        table = table.mid(dbo + 4);
    return table;
}

// Adds a table to the first step; its box at the given geometry.
TkqbTable *addTable(TkzwReport &report, const QString &name, const QString &alias)
{
    // The callers set the box on the table returned. The result is never null, because a table
    // that cannot be fetched back ends the load.
    TkqbQuery &step = firstStep(report);
    const int index = step.AddTable(name, alias, false);
    TkqbTable *table = step.GetTables(index);
    if (!table)
        fail(QStringLiteral("Error: the table %1 could not be added").arg(name));
    return table;
}

// Keeps one join per table pair. When GetJoinIndex finds the pair, the field pair is added to that
// join and the type passed in is ignored, so the first line for a pair decides the type. Two lines
// linking A.x to B.x and A.y to B.y thus give one join with two field pairs.
void addJoin(TkzwReport &report, const QString &leftTable, const QString &leftField, int oper,
             const QString &rightTable, const QString &rightField, int type)
{
    TkqbQuery &step = firstStep(report);
    int index = WithoutErrors(step, [&] { return step.GetJoinIndex(leftTable, rightTable); });
    if (index < 0) {
        // 1 is a left join, 2 a right join and the rest inner. joins() translates its words into
        // these numbers, while 3.x files store them directly.
        const TkqbJoinType joinType = type == 1   ? kqbJoinLeft
                                      : type == 2 ? kqbJoinRight
                                                  : kqbJoinInner;
        index = step.AddJoin(leftTable, joinType, rightTable, 0, QString(), false);
    }
    // The operator is clamped to the enumeration before the cast, so an out-of-range number in a
    // file becomes the nearest valid operator.
    if (TkqbJoin *join = step.GetJoins(index))
        join->AddField(leftField, TkqbJoinOper(qBound(0, oper, int(kqbJoinNotEqual))), rightField);
}

// Reads a font text of 2.x settings: caption|size|name|style, or size\name\style in 1.0 files.
void readFont2x(const QString &text, bool version10, QString *caption, TkzwFont &font)
{
    // "Sales|14|Arial|BOLD" sets the caption to Sales and the font to 14 point bold Arial; the 1.0
    // form "14\Arial\BOLD" starts at the size and leaves the caption alone.
    const QStringList fields = text.split(version10 ? u'\\' : u'|');
    int at = 0;
    if (!version10) {
        // The body font passes no caption pointer, but its text still has the leading field, so
        // the index moves on either way.
        if (caption)
            *caption = fields.value(0);
        at = 1;
    }
    const QString size = fields.value(at).trimmed();
    const QString name = fields.value(at + 1).trimmed();
    const QString style = fields.value(at + 2).trimmed().toUpper();
    // Missing fields get fixed defaults, size 10 and Arial, rather than keeping what the font had.
    // A size that is no integer also becomes 10.
    font.SetSize(size.isEmpty() ? 10 : readInteger(size, 10));
    font.Name = name.isEmpty() ? QStringLiteral("Arial") : name;
    // Cleared first, so a style that is not recognised ends as plain text and not as the font's
    // earlier style.
    font.Style = {};
    if (style == u"2" || style == u"BOLD")
        font.Style = fsBold;
    else if (style == u"3" || style == u"ITALICS")
        font.Style = fsItalic;
    else if (style == u"4" || style == u"BOLD ITALICS")
        font.Style = TFontStyles(fsBold | fsItalic);
}

// ---- 2.x -------------------------------------------------------------------------------------

struct Reader2x
{
    // Works on the report it is given and does not own it. The caller fills `lines` before read(),
    // and `at` is the one cursor the header checks and until() move forward.
    explicit Reader2x(TkzwReport &r) : report(r) {}

    TkzwReport &report;
    QStringList lines;
    int at = 0;
    QString version;
    // A file without a PixelsPerInch setting is taken to be in the report's own density, so its
    // pixels stay as they are.
    int density = zbvPixelsPerInch;
    bool firstSection = true;

    bool atEnd() const { return at >= lines.size(); }

    // Valid only once settings() has run, since a PixelsPerInch line changes the density. Text
    // that is no integer counts as 0.
    int pixels(const QString &text) const { return RescalePixels(readInteger(text), density); }

    // Lines until `marker` (the marker is consumed).
    QStringList until(const QString &marker)
    {
        // A missing marker is no error: the rest of the file is returned and the cursor stands at
        // the end, so the blocks asked for afterwards come out empty. The marker has to match the
        // whole line exactly.
        QStringList out;
        while (!atEnd()) {
            const QString line = lines.at(at++);
            if (line == marker)
                return out;
            out << line;
        }
        return out;
    }

    void settings(const QStringList &block)
    {
        TkqbPage &page = *report.Page;
        TkqbLabels &labels = *report.Labels;
        // In 1.0 files the font settings have other keys and another layout. Each key is accepted
        // only in its own version, so a Title line of a 1.0 file is not parsed as a font text.
        const bool v10 = version == u"1.0";
        for (const QString &line : block) {
            const int eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq);
            // Split at the first equals sign, so a title caption may contain more of them. Unknown
            // keys are skipped, and settings a file lacks leave the page and labels as they were.
            const QString value = line.mid(eq + 1);
            if (key == u"PixelsPerInch") {
                // Text that is no integer falls back to the report's density, but an explicit zero
                // or negative number ends the load, because pixel values are divided by it later.
                density = readInteger(value, zbvPixelsPerInch);
                if (density <= 0)
                    fail(QStringLiteral("'%1' is not a valid pixel density").arg(value));
            } else if (key == u"Distinct")
                firstStep(report).SetIsDistinct(value == u"Y");
            else if ((key == u"Title" && !v10) || (key == u"FontTitle" && v10))
                readFont2x(value, v10, &page.TitleCaption, *page.TitleFont);
            else if ((key == u"SubTitle" && !v10) || (key == u"FontSubTitle" && v10))
                readFont2x(value, v10, &page.HeaderCaption, *page.HeaderFont);
            else if ((key == u"Footer" && !v10) || (key == u"FontFooter" && v10))
                readFont2x(value, v10, &page.FooterCaption, *page.FooterFont);
            else if ((key == u"BodyFont" && !v10) || (key == u"FontBody" && v10))
                readFont2x(value, v10, nullptr, *page.RecordFont);
            else if (key == u"PageType")
                page.PageSize = TkqbPageSize(qBound(0, readInteger(value), int(kqbA10)));
            else if (key == u"PageHeight")
                page.PageHeight = readInches(value);
            else if (key == u"PageWidth")
                page.PageWidth = readInches(value);
            else if (key == u"PageOrient")
                page.PageOrientation = value == u"P" ? kqbPagePortrait
                                       : value == u"L"
                                           ? kqbPageLandscape
                                           : TkqbPageOrientation(readInteger(value) ? 1 : 0);
            else if (key == u"PageTop")
                page.MarginTop = readInches(value);
            else if (key == u"PageBottom")
                page.MarginBottom = readInches(value);
            else if (key == u"PageLeft")
                page.MarginLeft = readInches(value);
            else if (key == u"PageRight")
                page.MarginRight = readInches(value);
            else if (key == u"LabelsActive")
                labels.Active = readInteger(value) != 0;
            else if (key == u"LabelsAcross")
                labels.NumberAcross = readInteger(value);
            else if (key == u"LabelsDown")
                labels.NumberDown = readInteger(value);
            else if (key == u"LabelsGapHorz")
                labels.GutterAcross = readInches(value);
            else if (key == u"LabelsGapVert")
                labels.GutterDown = readInches(value);
            else if (key == u"LabelsHeight")
                labels.LabelHeight = readInches(value);
            else if (key == u"LabelsWidth")
                labels.LabelWidth = readInches(value);
        }
    }

    void tables(const QStringList &block)
    {
        for (QString line : block) {
            if (line.trimmed().isEmpty())
                continue;
            if (version < u"2.5")
                line += u'~';
            const QStringList f = line.split(u'~');
            // A location is either an alias form, ":DATA:orders.db", or a path,
            // "C:\data\orders.db"; both give "orders.db", which tableNameOf then shortens. Without
            // a slash the last index is -1, so the text is taken from position 0, whole.
            const QString location = f.value(0);
            QString name;
            if (location.startsWith(u':') && location.indexOf(u':', 1) > 0)
                name = location.mid(location.indexOf(u':', 1) + 1);
            else
                name = location.mid(location.lastIndexOf(QRegularExpression("[/\\\\]")) + 1);
            TkqbTable *table = addTable(report, tableNameOf(report, name), f.value(1));
            // Versions are compared as text. Lines of files up to 2.1 are not read for a box, and
            // the table keeps the one it was added with. The order in the line is top, left,
            // height, width.
            if (version > u"2.1") {
                table->SetTop(readInteger(f.value(2)));
                table->SetLeft(readInteger(f.value(3)));
                table->SetHeight(readInteger(f.value(4)));
                table->SetWidth(readInteger(f.value(5)));
            }
        }
    }

    void values(const QStringList &block)
    {
        TkqbQuery &step = firstStep(report);
        for (const QString &line : block) {
            if (line.trimmed().isEmpty())
                continue;
            QStringList f = line.split(u'~');
            // A description in the data type's place pushes the fields after it along.
            if (f.value(12).size() > 2)
                f.removeAt(12);
            // Sorting and grouping share a field: "A-Z Group" has to be cut to "A-Z" before
            // sortOf2x can match it. The grouping itself comes from the show word in field 3.
            QString sort = f.value(4);
            if (sort.contains(QStringLiteral("Group")))
                sort = sort.left(3);
            // A value the step refuses, for instance by raising Exception, turns into -1 and is
            // skipped, so one bad expression does not cost the rest of the report. Tables must
            // already be in the step, as the value names its table's alias.
            const int index = WithoutErrors(step, [&] {
                try {
                    return step.AddValue(f.value(1), f.value(2), f.value(0));
                } catch (const Exception &) {
                    return -1;
                }
            });
            TkqbQueryValue *value = index >= 0 ? step.GetValues(index) : nullptr;
            if (!value)
                continue;
            value->SetShow(showOf2x(f.value(3)));
            value->SetSort(sortOf2x(sort));
            value->SetFormat(f.value(21).trimmed());
            value->SetDataType(TFieldType(readInteger(f.value(12))));
            value->SetWidth(readInteger(f.value(13)));
            value->SetAlignment(alignmentOf2x(f.value(19)));
            // Fields 14 to 18 hold the five filters, each with bars inside, which the split at
            // tildes leaves intact. Filter positions count from 1, hence k + 1.
            for (int k = 0; k < 5; ++k)
                ConvertFilter(*value, k + 1, f.value(14 + k));
        }
    }

    void joins(const QStringList &block)
    {
        for (const QString &line : block) {
            if (line.trimmed().isEmpty())
                continue;
            // "C.Id~Equals~O.CustId~PU" links C.Id to O.CustId with operator 0 as a left join.
            // Names are split at the first dot, so later dots stay in the field name. "UP" gives a
            // right join, and other words an inner one.
            const QStringList f = line.split(u'~');
            const QString left = f.value(0);
            const QString right = f.value(2);
            const int oper = f.value(1) == u"Equals" ? 0 : readInteger(f.value(1));
            const QString type = f.value(3);
            addJoin(report, left.section(u'.', 0, 0), left.section(u'.', 1), oper,
                    right.section(u'.', 0, 0), right.section(u'.', 1),
                    type == u"PU"   ? 1
                    : type == u"UP" ? 2
                                    : 0);
        }
    }

    bool sections(const QStringList &block)
    {
        for (const QString &line : block) {
            if (line.trimmed().isEmpty())
                continue;
            const QStringList f = line.split(u'|');
            // Fields are numbered from 1.
            const auto field = [&](int n) { return f.value(n - 1); };
            // A zero, empty or non-numeric second field marks an unused section. It is passed over
            // before the first-section flag is touched, so the margin below goes to the first
            // section in use.
            if (readInteger(field(2)) == 0)
                continue;
            TkqbSectionType type;
            TkqbSectionMode mode;
            if (!TranslateSectionType(readInteger(field(5)), type, mode))
                fail(QStringLiteral("Error: the section code %1 is not known").arg(field(5)));
            // Object positions count from the top of the paper, so the first section has to cover
            // the top margin as well. The margin is in inches and is converted at the report's
            // density, not the file's; a margin of 0.5 adds half of zbvPixelsPerInch.
            int height = pixels(field(4));
            if (firstSection)
                height += int(std::lround(report.Page->MarginTop * zbvPixelsPerInch));
            firstSection = false;
            const int slot = report.AddSection(type, mode, height, field(3));
            // A section that finds no slot ends the whole load here, whereas the 3.x reader drops
            // that section and goes on.
            if (slot < 0)
                return false;
            TkqbSection *section = report.GetSections(slot);
            section->StartPage = readInteger(field(8)) != 0;
            section->StartNumber = readInteger(field(9)) != 0;
            section->RepeatGroupHeader = readInteger(field(10)) != 0;
        }
        return true;
    }

    void layout(const QStringList &block)
    {
        for (const QString &line : block) {
            // The first field chooses the object and the next five are its name, left, top, height
            // and width; the meaning of field 7 onward depends on the kind. Blank lines and
            // unknown kinds match no branch and add nothing.
            const QStringList f = line.split(u'|');
            const auto field = [&](int n) { return f.value(n - 1); };
            const QString kind = field(1);
            const QString name = field(2);
            const int left = pixels(field(3));
            const int top = pixels(field(4));
            const int height = pixels(field(5));
            const int width = pixels(field(6));
            if (kind == u"0" || kind == u"1") {
                TkqbLabel *label = qobject_cast<TkqbLabel *>(
                    report.GetObjects(report.AddLabel(name, name, left, top, height, width)));
                // The label was added with its name as caption. A line that has a seventh field
                // replaces it, even with an empty text; a shorter line keeps the name.
                if (f.size() > 6)
                    label->Caption = field(7);
                label->Alignment = TAlignment(qBound(0, readInteger(field(8)), 2));
                if (f.size() > 8)
                    label->Color = TColor(readInteger(field(9), clWhite));
                // An empty font name or size keeps the new label's own, while an empty font colour
                // is read as 0.
                if (!field(10).isEmpty())
                    label->Font->Name = field(10);
                label->Font->Color = TColor(readInteger(field(11)));
                if (!field(12).isEmpty())
                    label->Font->SetSize(readInteger(field(12), 10));
                TFontStyles style;
                // The order matches fields 13 to 16, one flag each: "1" in field 15 underlines.
                // Reordering the array changes the look of loaded labels.
                const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
                for (int k = 0; k < 4; ++k)
                    if (field(13 + k) == u"1")
                        style |= styles[k];
                label->Font->Style = style;
            } else if (kind == u"3" || kind == u"4") {
                const int index = kind == u"3" ? report.AddRectangle(name, left, top, height, width)
                                               : report.AddCircle(name, left, top, height, width);
                auto *shape = qobject_cast<TkqbShape *>(report.GetObjects(index));
                // Brush settings come first and push the pen to fields 9 to 12. The style and mode
                // numbers are clamped before the casts, so a damaged file cannot produce values
                // outside those ranges.
                shape->Brush->Color = TColor(readInteger(field(7), clWhite));
                shape->Brush->Style = TBrushStyle(qBound(0, readInteger(field(8)), 7));
                shape->Pen->Color = TColor(readInteger(field(9)));
                shape->Pen->Mode = TPenMode(qBound(0, readInteger(field(10), 4), 15));
                shape->Pen->Style = TPenStyle(qBound(0, readInteger(field(11)), 6));
                shape->Pen->Width = qMax(0, readInteger(field(12), 1));
            } else if (kind == u"5" || kind == u"6") {
                // Both line kinds end in the same call and the kind is not passed on, so the box
                // alone tells AddLine what to draw. A line has no brush, so its pen settings start
                // at field 7 rather than 9.
                auto *shape = qobject_cast<TkqbShape *>(
                    report.GetObjects(report.AddLine(name, left, top, height, width)));
                shape->Pen->Color = TColor(readInteger(field(7)));
                shape->Pen->Mode = TPenMode(qBound(0, readInteger(field(8), 4), 15));
                shape->Pen->Style = TPenStyle(qBound(0, readInteger(field(9)), 6));
                shape->Pen->Width = qMax(0, readInteger(field(10), 1));
            } else if (kind == u"7") {
                report.AddImage(name, field(7), left, top, height, width);
            }
        }
    }

    bool read()
    {
        // An empty file gives an empty first line here and is turned away with the same message as
        // a foreign one.
        if (lines.value(0) != u"[ZORVAN REPORT WIZARD]") {
            MessageDlg(SKzwOldNotReport, mtInformation, TMsgDlgButtons(mbOK));
            return false;
        }
        at = 1;
        const QString versionLine = lines.value(at++);
        version = versionLine.mid(versionLine.indexOf(u'=') + 1);
        // The comparison is by text, so "3.1" passes and "3.2" does not. A line without an equals
        // sign is refused as well, because it names no version.
        if (versionLine.indexOf(u'=') < 0 || version > u"3.1") {
            ShowMessage(QStringLiteral("ERROR: This is a version ") + version +
                        QStringLiteral(" report file format.") +
                        QStringLiteral("  You need this version or later of Zorvan Report "
                                       "Wizard to open this file."));
            return false;
        }
        ++at; // the writing program's version
        if (lines.value(at++) != u"[SETTINGS]") {
            MessageDlg(SKzwOldSettings, mtInformation, TMsgDlgButtons(mbOK));
            return false;
        }
        // The blocks are cut out one after another by the marker that starts the next, so their
        // order in the file is fixed. It also satisfies the dependencies: settings give density
        // and margin, and tables precede the values and joins that name them.
        settings(until(QStringLiteral("[TABLES]")));
        tables(until(QStringLiteral("[FILTERS]")));
        values(until(QStringLiteral("[LINKS]")));
        joins(until(QStringLiteral("[SECTIONS]")));
        if (!sections(until(QStringLiteral("[LAYOUT]"))))
            return false;
        // The marker is a lone null character, which ordinary text lines do not equal, so the
        // layout runs to the end of the file.
        layout(until(QString(QChar(0))));
        return true;
    }
};

// ---- 3.x -------------------------------------------------------------------------------------

struct Block
{
    // An index into TKZWOBJECTS, compared with the Object numbers. It is set at BEGIN and must be
    // matched by the word at END.
    int object = -1;
    QMap<int, QString> values;
    QStringList lines; // Caption or Memo lines

    // Tells a missing property from an empty one, which text() and number() cannot: they give an
    // empty string and 0 for both. Use it where a missing word should leave a setting unchanged.
    std::optional<QString> value(int property) const
    {
        const auto it = values.constFind(property);
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    }
    QString text(int property) const { return values.value(property); }
    int number(int property) const { return readInteger(values.value(property)); }
    // Missing booleans are true, as older writers always wrote them; the words they lacked
    // (numbers above 101) are false when missing.
    bool boolean(int property) const
    {
        // A block without its bold word (4) is therefore bold, and a table without its sorted word
        // (103) is unsorted. Where missing has to mean no, callers test value() first. A word that
        // is present but no integer is false.
        const auto v = value(property);
        if (!v)
            return property <= pDataModel;
        return readInteger(*v) != 0;
    }
};

struct Reader3x
{
    explicit Reader3x(TkzwReport &r) : report(r) {}

    TkzwReport &report;
    // Zero means not known yet; the report block sets it when it ends, and pixels() refuses to
    // convert before that.
    int density = 0;
    double version = 0;
    QString revision;
    bool modelAliases = false;
    bool firstSection = true;

    int pixels(const Block &block, int property) const
    {
        const auto v = block.value(property);
        // Tested before the density, so a block without the property gives 0 and does not fail
        // even when the density is unknown.
        if (!v)
            return 0;
        if (density <= 0)
            fail(QStringLiteral("Error: the report's pixel density is not known"));
        return RescalePixels(readInteger(*v), density);
    }

    double inches(const Block &block, int property) const
    {
        const auto v = block.value(property);
        return v ? readInches(*v) : 0.0;
    }

    void font(const Block &block, TkzwFont &f) const
    {
        if (block.value(pFontName))
            f.Name = block.text(pFontName);
        if (block.value(pFontSize))
            f.SetSize(block.number(pFontSize));
        if (block.value(pFontColor))
            f.Color = readColor(block.text(pFontColor));
        // Name, size and colour keep their values when missing, but the style is rebuilt from
        // nothing. As missing booleans of these numbers are true, a block lacking the four style
        // words gets all four styles.
        TFontStyles style;
        if (block.boolean(pFontBold))
            style |= fsBold;
        if (block.boolean(pFontItalic))
            style |= fsItalic;
        if (block.boolean(pFontUnderline))
            style |= fsUnderline;
        if (block.boolean(pFontStrikeOut))
            style |= fsStrikeOut;
        f.Style = style;
    }

    // Settings that are missing stay as the new object has them. Numbers present are clamped to
    // the same limits the 2.x reader uses.
    void pen(const Block &block, TkzwPen &p) const
    {
        if (block.value(pPenColor))
            p.Color = readColor(block.text(pPenColor));
        if (block.value(pPenMode))
            p.Mode = TPenMode(qBound(0, block.number(pPenMode), 15));
        if (block.value(pPenStyle))
            p.Style = TPenStyle(qBound(0, block.number(pPenStyle), 6));
        if (block.value(pPenWidth))
            p.Width = qMax(0, block.number(pPenWidth));
    }

    // False when the file's version is refused.
    bool apply(const Block &b)
    {
        TkqbPage &page = *report.Page;
        switch (b.object) {
        case oReport: {
            firstStep(report).SetIsDistinct(b.boolean(pDistinct));
            density = b.value(pPixelsPerInch) ? b.number(pPixelsPerInch) : 0;
            // Accepts a decimal comma, so "3,5" reads as 3.5. Text that is no number gives 0,
            // which passes the check below.
            QString text = b.text(pFileVersion).trimmed();
            text.replace(u',', u'.');
            version = text.toDouble();
            revision = b.text(pProductRevision).trimmed();
            // The small tolerance keeps 3.5 itself from being refused through rounding. False
            // stops read() at once.
            if (version > 3.5 + 1e-9) {
                ShowMessage(QStringLiteral("Error: Cannot open a version ") +
                            QString::number(version, 'f', 2) +
                            QStringLiteral(" report file format."));
                return false;
            }
            // With this set, stored table names are already the model's aliases and are used
            // unchanged. The presence test is needed because boolean() alone answers true for a
            // missing word of this number.
            modelAliases = std::abs(version - 3.5) < 1e-9 && revision >= u"M" &&
                           b.value(pDataModel) && b.boolean(pDataModel);
            break;
        }
        case oPage: {
            if (b.value(pPaperType))
                page.PageSize = TkqbPageSize(qBound(0, b.number(pPaperType), int(kqbA10)));
            if (b.value(pPaperHeight))
                page.PageHeight = inches(b, pPaperHeight);
            if (b.value(pPaperWidth))
                page.PageWidth = inches(b, pPaperWidth);
            if (b.value(pPaperOrientation))
                page.PageOrientation =
                    b.number(pPaperOrientation) ? kqbPageLandscape : kqbPagePortrait;
            // The first section's height takes this margin in, so the page block has to end before
            // the first section block does.
            if (b.value(pMarginTop))
                page.MarginTop = inches(b, pMarginTop);
            if (b.value(pMarginBottom))
                page.MarginBottom = inches(b, pMarginBottom);
            // Older writers stored the left and right margins under each other's word.
            if (b.value(pMarginRight))
                page.MarginLeft = inches(b, pMarginRight);
            if (b.value(pMarginLeft))
                page.MarginRight = inches(b, pMarginLeft);
            TkqbLabels &labels = *report.Labels;
            // Tested for presence, since boolean() would switch labels on when the word is
            // missing. The counts and sizes below have no such test and become 0 when missing.
            if (b.value(pLabelsActive))
                labels.Active = b.boolean(pLabelsActive);
            labels.NumberAcross = b.number(pLabelsAcross);
            labels.NumberDown = b.number(pLabelsDown);
            labels.GutterAcross = inches(b, pLabelsGapHorz);
            labels.GutterDown = inches(b, pLabelsGapVert);
            labels.LabelHeight = inches(b, pLabelsHeight);
            labels.LabelWidth = inches(b, pLabelsWidth);
            break;
        }
        case oTitle:
            // The caption is replaced even when the block has none, which leaves it empty; the
            // font settings keep what is missing except for the style.
            page.TitleCaption = b.text(pCaption);
            font(b, *page.TitleFont);
            break;
        case oSubTitle:
            page.HeaderCaption = b.text(pCaption);
            font(b, *page.HeaderFont);
            break;
        case oFooter:
            page.FooterCaption = b.text(pCaption);
            font(b, *page.FooterFont);
            break;
        case oRecord:
            font(b, *page.RecordFont);
            break;
        case oTable: {
            QString name = b.text(pTableName);
            // Names that are not aliases are looked up through the model, so a report without one
            // ends the load here, although tableNameOf itself could manage without.
            if (!modelAliases) {
                if (!report.DataModel())
                    fail(QStringLiteral("Error: the report has no data model for its tables"));
                name = tableNameOf(report, name);
            }
            TkqbTable *table = addTable(report, name, b.text(pTableAlias));
            table->SetTop(pixels(b, pTop));
            table->SetLeft(pixels(b, pLeft));
            table->SetHeight(pixels(b, pHeight));
            table->SetWidth(pixels(b, pWidth));
            table->SetSorted(b.boolean(pSorted));
            table->SetHasParams(b.boolean(pHasParams));
            table->SetParameterList(b.text(pParameterList));
            break;
        }
        case oJoin:
            addJoin(report, b.text(pLeftTable), b.text(pLeftField), b.number(pJoinOperator),
                    b.text(pRightTable), b.text(pRightField), b.number(pJoinType));
            break;
        case oFilter: {
            TkqbQuery &step = firstStep(report);
            // As in the 2.x reader, a value that cannot be added is skipped and the remaining
            // blocks are still read.
            const int index = WithoutErrors(step, [&] {
                try {
                    return step.AddValue(b.text(pTableAlias), b.text(pFieldExpr),
                                         b.text(pFieldAlias));
                } catch (const Exception &) {
                    return -1;
                }
            });
            TkqbQueryValue *value = index >= 0 ? step.GetValues(index) : nullptr;
            if (!value)
                break;
            value->SetShow(showOf3x(b.number(pShow)));
            value->SetSort(TkqbSort(qBound(0, b.number(pSort), 2)));
            value->SetFormat(b.text(pFormat).trimmed());
            // Numbers from 14 on move up by one: 13 stays 13, 14 becomes 15, so no stored type
            // turns into 14. The 2.x reader casts its numbers without this shift.
            int dataType = b.number(pDataType);
            if (dataType >= 14)
                ++dataType;
            value->SetDataType(TFieldType(dataType));
            value->SetWidth(b.number(pWidth));
            value->SetAlignment(TAlignment(qBound(0, b.number(pAlignment), 2)));
            for (int k = 0; k < 5; ++k)
                ConvertFilter(*value, k + 1, b.text(pFilterValues1 + k));
            break;
        }
        case oSection: {
            TkqbSectionType type;
            TkqbSectionMode mode;
            // 3.5 files of revisions up to "F", an empty revision included, store the section as
            // one combined code; the others store type and mode apart. An unknown code drops the
            // section, where the 2.x reader ends the load.
            if (std::abs(version - 3.5) < 1e-9 && revision <= u"F") {
                if (!TranslateSectionType(b.number(pSection), type, mode))
                    break;
            } else {
                type = TkqbSectionType(qBound(0, b.number(pType), int(kqbDetail)));
                mode = TkqbSectionMode(qBound(0, b.number(pMode), int(kqbFooter)));
            }
            int height = pixels(b, pHeight);
            if (firstSection)
                height += int(std::lround(page.MarginTop * zbvPixelsPerInch));
            // Cleared before the section is added, so a first section that is then refused still
            // uses up the margin and the next one does not get it.
            firstSection = false;
            const int slot = WithoutErrors(
                report, [&] { return report.AddSection(type, mode, height, b.text(pField)); });
            if (slot < 0)
                break;
            TkqbSection *section = report.GetSections(slot);
            // Missing means off for these two flags, which boolean() alone would answer with true.
            // The printed flag below relies on that true, and the repeat flag's number lies above
            // the boundary, so it is false when missing.
            section->StartPage = b.value(pNewPage) && b.boolean(pNewPage);
            section->StartNumber = b.value(pNewPageNo) && b.boolean(pNewPageNo);
            section->IsPrinted = b.boolean(pPrintSection);
            section->RepeatGroupHeader = b.boolean(pRepeatGroupHeader);
            break;
        }
        case oLabel:
        case oMemo: {
            // Tests for at least one caption or memo line, not for text: an empty caption line is
            // enough. A block without one ends the load.
            if (b.lines.isEmpty())
                fail(QStringLiteral("Error: a label of the report has no caption"));
            const int left = pixels(b, pLeft), top = pixels(b, pTop);
            const int height = pixels(b, pHeight), width = pixels(b, pWidth);
            // A label takes its collected lines as one caption with line breaks between them, a
            // memo keeps them as a list. Both results are labels by class, so the settings below
            // serve the two.
            const int index =
                b.object == oLabel
                    ? report.AddLabel(b.text(pName), b.lines.join(QStringLiteral("\r\n")), left,
                                      top, height, width)
                    : report.AddMemo(b.text(pName), b.lines, left, top, height, width);
            auto *label = qobject_cast<TkqbLabel *>(report.GetObjects(index));
            label->Alignment = TAlignment(qBound(0, b.number(pAlignment), 2));
            if (b.value(pColor))
                label->Color = readColor(b.text(pColor));
            font(b, *label->Font);
            break;
        }
        case oLine: {
            const int index = report.AddLine(b.text(pName), pixels(b, pLeft), pixels(b, pTop),
                                             pixels(b, pHeight), pixels(b, pWidth));
            pen(b, *qobject_cast<TkqbShape *>(report.GetObjects(index))->Pen);
            break;
        }
        case oShape: {
            const int l = pixels(b, pLeft), t = pixels(b, pTop);
            const int h = pixels(b, pHeight), w = pixels(b, pWidth);
            // Type 4 is a circle; other numbers, and a missing type with its 0, give a rectangle.
            const int index = b.number(pType) == 4 ? report.AddCircle(b.text(pName), l, t, h, w)
                                                   : report.AddRectangle(b.text(pName), l, t, h, w);
            auto *shape = qobject_cast<TkqbShape *>(report.GetObjects(index));
            if (b.value(pBrushColor))
                shape->Brush->Color = readColor(b.text(pBrushColor));
            if (b.value(pBrushStyle))
                shape->Brush->Style = TBrushStyle(qBound(0, b.number(pBrushStyle), 7));
            pen(b, *shape->Pen);
            break;
        }
        case oImage:
            report.AddImage(b.text(pName), b.text(pFileName), pixels(b, pLeft), pixels(b, pTop),
                            pixels(b, pHeight), pixels(b, pWidth));
            break;
        default:
            break;
        }
        return true;
    }

    // The match is exact in case. The position found is what the Object numbers stand for; -1
    // makes read() refuse the file at BEGIN.
    static int wordIndex(const QString &word)
    {
        for (int i = 0; i < int(TKZWOBJECTS.size()); ++i)
            if (word == QLatin1String(TKZWOBJECTS[size_t(i)]))
                return i;
        return -1;
    }

    static int propertyIndex(const QString &word)
    {
        // Ruled out first, so a line with no keyword cannot match an empty entry of the table.
        if (word.isEmpty())
            return -1;
        for (int i = 0; i < int(TKZWPROPERTIES.size()); ++i)
            if (word == QLatin1String(TKZWPROPERTIES[size_t(i)]))
                return i;
        return -1;
    }

    bool read(const QStringList &lines)
    {
        QList<Block> open;
        for (int i = 1; i < lines.size(); ++i) {
            const QString line = lines.at(i);
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QStringLiteral("BEGIN "))) {
                const int object = wordIndex(trimmed.mid(6).trimmed());
                if (object < 0)
                    fail(QStringLiteral("Error: unknown block ") + trimmed.mid(6));
                open.append(Block{object, {}, {}});
                continue;
            }
            if (trimmed.startsWith(QStringLiteral("END "))) {
                const int object = wordIndex(trimmed.mid(4).trimmed());
                // An END has to close the innermost block, so crossed or surplus ENDs end the
                // load.
                if (open.isEmpty() || open.last().object != object)
                    fail(QStringLiteral("Error: unexpected ") + trimmed);
                // Blocks take effect at their END, an inner one before the one around it. The
                // report block must therefore have ended before blocks with pixel sizes do, or
                // their density is unknown.
                const Block block = open.takeLast();
                if (!apply(block))
                    return false;
                continue;
            }
            const int eq = line.indexOf(u'=');
            if (eq < 0 || open.isEmpty())
                continue;
            // Skips a fixed indent of two characters and drops one space before the equals sign: "
            // Top = 40" gives the keyword "Top" and the value "40".
            QString keyword = line.mid(2, eq - 2);
            if (keyword.endsWith(u' '))
                keyword.chop(1);
            QString value = line.mid(eq + 1);
            // One space belongs to the format; further ones are part of the value, so a caption
            // keeps its own leading spaces.
            if (value.startsWith(u' '))
                value.remove(0, 1);
            const int property = propertyIndex(keyword);
            if (property < 0)
                continue;
            Block &block = open.last();
            // These words repeat, one per text line, and would overwrite each other in the map. In
            // title, subtitle and footer blocks the caption is an ordinary single value.
            if ((block.object == oLabel && property == pCaption) ||
                (block.object == oMemo && property == pMemo)) {
                block.lines << value;
                continue;
            }
            // Past the limit new words are dropped, while a word already held may still be
            // replaced, so the last occurrence wins. Collected text lines do not count.
            if (!block.values.contains(property) && block.values.size() >= kzwFile3xMaxProperties)
                continue;
            block.values.insert(property, value);
        }
        return true;
    }
};

} // namespace kzwolder

using namespace kzwolder;

// Multiplies before dividing, in 64 bits so that the product does not overflow, and drops the
// fraction. Were zbvPixelsPerInch 96, 100 pixels of a 120 density file would become 80, and 101
// also 80. A density of zero or less leaves the value as it is.
int RescalePixels(int value, int fileDensity)
{
    if (fileDensity <= 0 || fileDensity == zbvPixelsPerInch)
        return value;
    return int(qint64(zbvPixelsPerInch) * value / fileDensity);
}

bool TranslateSectionType(int code, TkqbSectionType &type, TkqbSectionMode &mode)
{
    // The position is the code: 4 is a group footer and 5 the report footer. The order belongs to
    // the file formats and cannot follow a change of the enumerations.
    static const std::pair<TkqbSectionType, TkqbSectionMode> codes[] = {
        {kqbReport, kqbHeader}, {kqbPage, kqbHeader},  {kqbGroup, kqbHeader},
        {kqbDetail, kqbHeader}, {kqbGroup, kqbFooter}, {kqbReport, kqbFooter},
        {kqbPage, kqbFooter}};
    // The outputs are left unset on false, so callers must not use them then.
    if (code < 0 || code > 6)
        return false;
    type = codes[code].first;
    mode = codes[code].second;
    return true;
}

void ConvertFilter(TkqbQueryValue &value, int position, const QString &text)
{
    // Blank text means no filter at this position, and nothing is added.
    if (text.trimmed().isEmpty())
        return;
    const QStringList fields = text.split(u'|');
    const int oper = readInteger(fields.value(1));
    QString values;
    // Field 0 is not used, field 1 is the operator, and up to five values follow. Blank values are
    // left out and each kept one is closed by a bar: "x|2|A||B" gives operator 2 and the values
    // "A|B|".
    for (int k = 2; k < 7 && k < fields.size(); ++k)
        if (!fields.at(k).trimmed().isEmpty())
            values += fields.at(k) + u'|';
    value.AddFilter(position, TkqbFilterOper(qBound(0, oper, int(kqbFilterNotDistinctFrom))),
                    values, false);
}

bool OpenFile2x(TkzwReport &report, const QString &fileName)
{
    // The file is read again from disk, and the lines already in FileItems serve when that does
    // not succeed. Unlike OpenFile3x, this leaves FileItems filled.
    Reader2x reader(report);
    try {
        // A file of no one encoding is refused here like any other unreadable one.
        if (!ReadTextFileLines(fileName, reader.lines))
            reader.lines = report.FileItems;
        return reader.read();
    } catch (const LoadError &e) {
        MsgBox(e.message, mtError, TMsgDlgButtons(mbOK));
    } catch (const Exception &e) {
        MsgBox(e.Message(), mtError, TMsgDlgButtons(mbOK));
    }
    return false;
}

bool OpenFile3x(TkzwReport &report)
{
    Reader3x reader(report);
    // Needs FileItems to hold the file's lines already, as the name of the file is not passed in.
    const QStringList lines = report.FileItems;
    bool result = false;
    try {
        result = reader.read(lines);
    } catch (const LoadError &e) {
        MsgBox(e.message, mtError, TMsgDlgButtons(mbOK));
    } catch (const Exception &e) {
        MsgBox(e.Message(), mtError, TMsgDlgButtons(mbOK));
    }
    // Reached after success and after either caught failure, so the raw lines are released in both
    // cases.
    report.FileItems.clear();
    return result;
}

bool OpenReport(TkzwReport &report, const QString &fileName)
{
    // FileItems must be filled before the call; an empty list gives an empty text here and goes to
    // the 2.x reader.
    const QString first = report.FileItems.value(0);
    if (first != u"ZORVAN REPORT WIZARD" && first != u"<ZORVAN REPORT WIZARD>")
        return OpenFile2x(report, fileName);
    // Compared untrimmed, so the second line has to be exactly this text for the 3.x reader.
    // Whatever is not recognised goes to the 2.x reader, whose own header check tells the user
    // when the file is no report.
    if (report.FileItems.value(1) == u"BEGIN REPORT")
        return OpenFile3x(report);
    return OpenFile2x(report, fileName);
}
