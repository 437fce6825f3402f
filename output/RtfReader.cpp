/*
 * Turns the bytes of an RTF letter into a QTextDocument in a single pass, then paints that
 * document on a printer or in a preview. The reader keeps a stack of brace groups whose top
 * decides the character format and whether incoming text becomes body text, a table entry, picture
 * data or nothing. Body text gathers in a pending string and is written with the current format
 * before that format changes, so a flush has to precede a format change. Table cells are collected
 * apart and written at the end of their row. Printing and previewing share one page painter, which
 * lays the document out again for its device.
 */
#include "output/RtfReader.h"

#include "framework/core/PrinterRouting.h"
#include "output/core/RTFReport2.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Printers.h"
#include "framework/core/ReportServices.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace output {

namespace {

struct CharState
{
    int font = 0;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0;
    int uc = 1;
};

// Paragraph settings in twips, 20 to the point, so \li720 gives a left margin of 36 points. The
// reader holds one such state outside the group stack: a closing brace leaves it as it is, and
// \pard resets it.
struct ParState
{
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
    QList<int> tabs;                                           // twips
    bool inTable = false;
};

// Where the text of a group goes. A nested group inherits the value, so whatever lies inside a
// skipped or picture group is treated the same way until the outer brace closes.
enum class Dest { Text, Skip, FontTable, ColorTable, Picture, FieldInstruction };

struct Group
{
    CharState chars;
    Dest dest = Dest::Text;
};

constexpr double kTwipsPerPoint = 20.0;

class Reader
{
public:
    Reader(const QByteArray &rtf, const QString &base) : m_rtf(rtf), m_base(base) {}

    // Walks the bytes once with i as the read position. Text that does not start with "{\rtf"
    // after leading white space is refused with an exception, as is nesting that reaches MaxDepth.
    // The document belongs to the caller on return; m_document and the cursors merely point into
    // it.
    std::unique_ptr<QTextDocument> read()
    {
        auto document = std::make_unique<QTextDocument>();
        document->setDocumentMargin(0);
        m_document = document.get();
        // One edit block for the whole letter: outside one the cursor lays its paragraph out
        // again at every insertion, and a paragraph of many format runs costs their square.
        // Nobody undoes a letter read for printing.
        m_document->setUndoRedoEnabled(false);
        QTextCursor edit(m_document);
        edit.beginEditBlock();
        m_cursor = QTextCursor(m_document);
        qsizetype i = 0;
        while (i < m_rtf.size() && std::isspace(uchar(m_rtf[i])))
            ++i;
        if (!m_rtf.mid(i).startsWith("{\\rtf"))
            throw Exception(QStringLiteral("The letter is not an RTF document."));
        // A base group lies below the letter's own outer group, so top() is valid before the first
        // brace and still valid after the last matching one.
        m_groups.push_back(Group());
        applyParagraph();
        for (; i < m_rtf.size(); ++i) {
            const char c = m_rtf[i];
            if (c == '{') {
                if (int(m_groups.size()) >= TRtfReader::MaxDepth)
                    throw Exception(QStringLiteral("The letter's groups are nested too deep."));
                // An inner group keeps its outer group's destination and formatting.
                m_groups.push_back(m_groups.back());
                m_fontName.clear();
            } else if (c == '}') {
                endGroup();
                // The base group goes only when there is one closing brace too many; reading stops
                // there, since top() would have nothing to return.
                if (m_groups.empty())
                    break;
            } else if (c == '\\') {
                i = control(i);
            } else if (c == '\r' || c == '\n') {
                // Line ends in the source are mere layout; paragraphs come from \par.
                continue;
            } else {
                text(QChar(uchar(c)) == u'\t' ? QString(u'\t') : QString::fromLatin1(&c, 1));
            }
        }
        // After a surplus brace the stack is empty, but endGroup() has already flushed, so this
        // call returns before charFormat() looks at the stack.
        flushText();
        // The page break that closes the last letter opens no page of its own.
        if (m_cursor.block().length() <= 1 && m_blockHasBreak) {
            QTextBlockFormat format = m_cursor.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            m_cursor.setBlockFormat(format);
        }
        edit.endEditBlock();
        return document;
    }

private:
    Group &top() { return m_groups.back(); }

    // Closes the top group: what its destination gathered is put to use while the group is still
    // on the stack. The flush must come before the pop, or the last text of "{\b word}" would take
    // the outer group's format instead of bold.
    void endGroup()
    {
        flushText();
        const Dest dest = top().dest;
        // A group nested in a picture inherits its destination, so its closing brace must not
        // insert the picture while the outer group is still gathering data.
        if (dest == Dest::Picture &&
            (m_groups.size() < 2 || m_groups[m_groups.size() - 2].dest != Dest::Picture))
            insertPicture();
        // Font entries sit in groups of their own: "{\f1 Arial;}" stores "Arial" under 1, without
        // the semicolon. The name is cleared afterwards so that the brace closing the whole table
        // stores nothing more.
        if (dest == Dest::FontTable && !m_fontName.isEmpty()) {
            QString name = m_fontName.trimmed();
            if (name.endsWith(u';'))
                name.chop(1);
            m_fonts[m_fontNumber] = name.trimmed();
            m_fontName.clear();
        }
        if (dest == Dest::FieldInstruction) {
            const QString instruction = m_instruction.simplified();
            if (instruction.startsWith(QStringLiteral("INCLUDEPICTURE"), Qt::CaseInsensitive))
                includePicture(instruction);
            m_instruction.clear();
        }
        m_groups.pop_back();
    }

    // Reads the control that starts at the backslash at position at and returns the position of
    // the last byte it used, because the loop in read() steps on by one. For "\fs24 A" that is the
    // space, so the A is read next as text.
    qsizetype control(qsizetype at)
    {
        qsizetype i = at + 1;
        if (i >= m_rtf.size())
            return i;
        const char c = m_rtf[i];
        if (!std::isalpha(uchar(c))) {
            switch (c) {
            case '\\':
            case '{':
            case '}':
                text(QString(QChar(uchar(c))));
                return i;
            case '~':
                text(QString(QChar(0xA0)));
                return i;
            case '_':
                text(QStringLiteral("-"));
                return i;
            // An optional hyphen is dropped: it marks a place where a word may be broken and is no
            // character of the text.
            case '-':
                return i;
            // The star says that the next control word opens a destination a reader may ignore.
            // The flag waits for controlWord(), which clears it whatever the word is.
            case '*':
                if (top().dest == Dest::Text)
                    m_starPending = true;
                return i;
            // Two hex digits give one byte. A letter that ends inside them ends the reading;
            // digits that are not hex are passed over without adding text.
            case '\'': {
                if (i + 2 >= m_rtf.size())
                    return m_rtf.size();
                bool ok = false;
                const int code = m_rtf.mid(i + 1, 2).toInt(&ok, 16);
                if (ok)
                    byte(char(code));
                return i + 2;
            }
            default:
                return i;
            }
        }
        const qsizetype wordStart = i;
        while (i < m_rtf.size() && std::isalpha(uchar(m_rtf[i])) && i - wordStart < 32)
            ++i;
        const QByteArray word = m_rtf.mid(wordStart, i - wordStart);
        bool hasParam = false;
        int param = 0;
        const qsizetype paramStart = i;
        // The sign and digits together take at most 10 characters. A number too large for int, or
        // a minus sign alone, leaves hasParam false and param 0, so the word then acts as if it
        // had no number.
        if (i < m_rtf.size() && (m_rtf[i] == '-' || std::isdigit(uchar(m_rtf[i])))) {
            ++i;
            while (i < m_rtf.size() && std::isdigit(uchar(m_rtf[i])) && i - paramStart < 10)
                ++i;
            param = m_rtf.mid(paramStart, i - paramStart).toInt(&hasParam);
        }
        // One space after a control word belongs to the word; a second one is text.
        if (i < m_rtf.size() && m_rtf[i] == ' ')
            ++i;
        controlWord(word, hasParam, param);
        return i - 1;
    }

    // Acts on one control word according to the group's destination. Picture, font table, colour
    // table and field instruction read their own few words and return, so formatting words inside
    // them cannot change the letter's text. Unknown words without a star are ignored, while the
    // text after them is kept.
    void controlWord(const QByteArray &word, bool hasParam, int param)
    {
        Group &g = top();
        const bool star = m_starPending;
        m_starPending = false;
        if (g.dest == Dest::Skip)
            return;
        if (g.dest == Dest::Picture) {
            if (word == "pngblip" || word == "jpegblip")
                m_pictureKnown = true;
            else if (word == "picwgoal")
                m_pictureWidth = param;
            else if (word == "pichgoal")
                m_pictureHeight = param;
            else if (word == "picscalex")
                m_pictureScaleX = param;
            else if (word == "picscaley")
                m_pictureScaleY = param;
            else if (word == "bin")
                g.dest = Dest::Skip;
            return;
        }
        if (g.dest == Dest::FontTable) {
            if (word == "f") {
                m_fontNumber = param;
                m_fontName.clear();
            }
            return;
        }
        if (g.dest == Dest::ColorTable) {
            if (word == "red")
                m_red = param;
            else if (word == "green")
                m_green = param;
            else if (word == "blue")
                m_blue = param;
            return;
        }
        if (g.dest == Dest::FieldInstruction)
            return;
        // Destinations.
        if (word == "fonttbl") {
            g.dest = Dest::FontTable;
            return;
        }
        if (word == "colortbl") {
            g.dest = Dest::ColorTable;
            m_colors.clear();
            return;
        }
        if (word == "pict") {
            flushText();
            g.dest = Dest::Picture;
            m_pictureHex.clear();
            m_pictureKnown = false;
            m_pictureWidth = m_pictureHeight = 0;
            m_pictureScaleX = m_pictureScaleY = 100;
            return;
        }
        if (word == "fldinst") {
            flushText();
            g.dest = Dest::FieldInstruction;
            m_instruction.clear();
            return;
        }
        // These must return before the star is tested: "{\*\shppict" carries a star, yet the
        // picture inside it is wanted.
        if (word == "fldrslt" || word == "field" || word == "shppict")
            return;
        static const QByteArrayList skipped = {"stylesheet",
                                               "info",
                                               "header",
                                               "headerl",
                                               "headerr",
                                               "headerf",
                                               "footer",
                                               "footerl",
                                               "footerr",
                                               "footerf",
                                               "footnote",
                                               "listtable",
                                               "listoverridetable",
                                               "revtbl",
                                               "rsidtbl",
                                               "generator",
                                               "xmlnstbl",
                                               "nonshppict",
                                               "object",
                                               "themedata",
                                               "colorschememapping",
                                               "latentstyles",
                                               "datastore",
                                               "pgdsctbl",
                                               "filetbl",
                                               "annotation",
                                               "atnid",
                                               "atnauthor",
                                               "bkmkstart",
                                               "bkmkend",
                                               "txe",
                                               "xe",
                                               "tc",
                                               "pnseclvl",
                                               "listtext",
                                               "pntext",
                                               "defchp",
                                               "defpap",
                                               "mmathPr",
                                               "fontemb",
                                               "fontfile"};
        // The destination is changed on the group itself, so skipping ends by itself when the
        // closing brace pops it.
        if (star || skipped.contains(word)) {
            flushText();
            g.dest = Dest::Skip;
            return;
        }
        CharState &ch = g.chars;
        // A switch without a number or with a nonzero one turns on, and 0 turns off: \b and \b1
        // give bold, \b0 ends it.
        const bool on = !hasParam || param != 0;
        if (word == "par") {
            newParagraph();
        } else if (word == "line") {
            text(QString(QChar(0x2028)));
        } else if (word == "tab") {
            text(QStringLiteral("\t"));
        } else if (word == "page") {
            // The flag has to be set before newParagraph(), whose applyParagraph() puts the break
            // on the new block.
            flushText();
            m_pageBreakPending = true;
            newParagraph();
        } else if (word == "pard") {
            flushText();
            m_par = ParState();
            applyParagraph();
        } else if (word == "plain") {
            flushText();
            const int uc = ch.uc;
            ch = CharState();
            ch.uc = uc;
        } else if (word == "b") {
            flushText();
            ch.bold = on;
        } else if (word == "i") {
            flushText();
            ch.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw") {
            flushText();
            ch.underline = on;
        } else if (word == "ulnone") {
            flushText();
            ch.underline = false;
        } else if (word == "strike") {
            flushText();
            ch.strike = on;
        } else if (word == "fs") {
            flushText();
            // The bounds keep the size between 1 and 1638 points, so a zero or negative number
            // cannot reach the font.
            ch.halfPoints = qBound(2, hasParam ? param : 24, 3276);
        } else if (word == "f") {
            flushText();
            ch.font = param;
        } else if (word == "cf") {
            flushText();
            ch.color = param;
        } else if (word == "uc") {
            ch.uc = qBound(0, param, 10);
        } else if (word == "u") {
            text(QString(QChar(char16_t(quint16(qint16(param))))));
            m_skipFallback = ch.uc;
        } else if (word == "ql") {
            setAlign(Qt::AlignLeft);
        } else if (word == "qr") {
            setAlign(Qt::AlignRight);
        } else if (word == "qc") {
            setAlign(Qt::AlignHCenter);
        } else if (word == "qj") {
            setAlign(Qt::AlignJustify);
        } else if (word == "li") {
            m_par.left = param;
            applyParagraph();
        } else if (word == "ri") {
            m_par.right = param;
            applyParagraph();
        } else if (word == "fi") {
            m_par.first = param;
            applyParagraph();
        } else if (word == "sb") {
            m_par.before = param;
            applyParagraph();
        } else if (word == "sa") {
            m_par.after = param;
            applyParagraph();
        } else if (word == "tx") {
            // At most 64 tab stops are kept for a paragraph; \pard empties the list.
            if (m_par.tabs.size() < 64)
                m_par.tabs << param;
            applyParagraph();
        } else if (word == "intbl") {
            m_par.inTable = true;
        } else if (word == "trowd") {
            // Cells left over from an unfinished row are dropped, so they cannot slip into the
            // next one.
            flushText();
            m_cellsThisRow.clear();
            m_cellText.clear();
        } else if (word == "cell") {
            flushText();
            m_cellsThisRow << m_cellText;
            m_cellText.clear();
        } else if (word == "row") {
            flushText();
            appendRow();
        } else if (word == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (word == "endash") {
            text(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            text(QString(QChar(0x2022)));
        } else if (word == "lquote") {
            text(QString(QChar(0x2018)));
        } else if (word == "rquote") {
            text(QString(QChar(0x2019)));
        } else if (word == "ldblquote") {
            text(QString(QChar(0x201C)));
        } else if (word == "rdblquote") {
            text(QString(QChar(0x201D)));
        }
    }

    void setAlign(Qt::Alignment align)
    {
        m_par.align = align;
        applyParagraph();
    }

    void byte(char c)
    {
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        // Letters are written in the Western code page; \u carries everything else.
        const QString decoded = DecodeText(QByteArray(1, c), TextEncoding::Windows1252);
        addText(decoded);
    }

    void text(const QString &t)
    {
        if (m_skipFallback > 0 && t.size() == 1 && t[0].unicode() < 128 &&
            top().dest == Dest::Text) {
            --m_skipFallback;
            return;
        }
        addText(t);
    }

    // Sends text to the store of the current destination. Nothing reaches the document here:
    // m_pending waits for flushText(), m_cellText for \cell and \row.
    void addText(const QString &t)
    {
        switch (top().dest) {
        case Dest::Text:
            if (m_par.inTable)
                m_cellText += t;
            else
                m_pending += t;
            break;
        case Dest::FontTable:
            m_fontName += t;
            break;
        // A semicolon ends a colour. In "\colortbl;\red255\green0\blue0;" the first one stores
        // black as entry 0 and the second stores red as entry 1, which is what \cf1 then picks.
        case Dest::ColorTable:
            for (const QChar c : t)
                if (c == u';') {
                    m_colors << QColor(m_red, m_green, m_blue);
                    m_red = m_green = m_blue = 0;
                }
            break;
        case Dest::Picture:
            // Spaces and other characters between the hex digits are left out. Codes from 128 up
            // are replaced by 0 for the test, because isxdigit is undefined for values outside the
            // range of unsigned char.
            for (const QChar c : t)
                if (std::isxdigit(c.unicode() < 128 ? c.unicode() : 0))
                    m_pictureHex += char(c.unicode());
            break;
        case Dest::FieldInstruction:
            // The length is capped so that a damaged field cannot grow without limit.
            if (m_instruction.size() < 4096)
                m_instruction += t;
            break;
        case Dest::Skip:
            break;
        }
    }

    QTextCharFormat charFormat() const
    {
        const CharState &ch = m_groups.back().chars;
        QTextCharFormat format;
        const QString family = m_fonts.value(ch.font);
        if (!family.isEmpty())
            format.setFontFamilies({family});
        format.setFontPointSize(ch.halfPoints / 2.0);
        format.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(ch.italic);
        format.setFontUnderline(ch.underline);
        format.setFontStrikeOut(ch.strike);
        // Index 0 means the automatic colour, and an index beyond the table has no colour; both
        // keep the document's default.
        if (ch.color > 0 && ch.color < m_colors.size())
            format.setForeground(m_colors[ch.color]);
        return format;
    }

    // Writes the pending text with the top group's format. Opening a brace needs no flush, because
    // the inner group starts with the same format; a word that changes the format has to call this
    // first.
    void flushText()
    {
        if (m_pending.isEmpty())
            return;
        // Characters past the first plane (emoji) take a font that has them: the font
        // fallback does not reach them.
        const QTextCharFormat format = charFormat();
        QTextCharFormat symbols = format;
        symbols.setFontFamilies({QStringLiteral("Symbola")});
        qsizetype from = 0;
        // With one emoji between a and b, the pair is found at 1: "a" is written, then the pair in
        // the symbol font, and from becomes 3, so the call after the loop writes "b". A lone
        // surrogate half stays in the ordinary run.
        for (qsizetype i = 0; i + 1 < m_pending.size(); ++i) {
            if (!m_pending[i].isHighSurrogate() || !m_pending[i + 1].isLowSurrogate())
                continue;
            m_cursor.insertText(m_pending.mid(from, i - from), format);
            m_cursor.insertText(m_pending.mid(i, 2), symbols);
            from = ++i + 1;
        }
        m_cursor.insertText(m_pending.mid(from), format);
        m_pending.clear();
    }

    // Puts the whole paragraph state on the cursor's current block. The settings may arrive one
    // word at a time, so the block's format is built anew at every call rather than patched.
    void applyParagraph()
    {
        QTextBlockFormat format;
        format.setAlignment(m_par.align);
        format.setLeftMargin(m_par.left / kTwipsPerPoint);
        format.setRightMargin(m_par.right / kTwipsPerPoint);
        format.setTextIndent(m_par.first / kTwipsPerPoint);
        format.setTopMargin(m_par.before / kTwipsPerPoint);
        format.setBottomMargin(m_par.after / kTwipsPerPoint);
        QList<QTextOption::Tab> tabs;
        for (int tab : m_par.tabs)
            tabs << QTextOption::Tab(tab / kTwipsPerPoint, QTextOption::LeftTab);
        format.setTabPositions(tabs);
        // Paragraph settings that follow a page break keep the break.
        if (m_pageBreakPending)
            m_blockHasBreak = true;
        format.setPageBreakPolicy(m_blockHasBreak ? QTextFormat::PageBreak_AlwaysBefore
                                                  : QTextFormat::PageBreak_Auto);
        m_cursor.setBlockFormat(format);
    }

    // Starts a block that carries the current paragraph settings on. While a table row is being
    // read no block is inserted, since the row enters the document as a whole at \row. The pending
    // break is cleared last, after applyParagraph() has moved it to the block.
    void newParagraph()
    {
        flushText();
        if (m_par.inTable)
            return;
        m_cursor.insertBlock();
        m_blockHasBreak = false;
        applyParagraph();
        m_pageBreakPending = false;
    }

    void appendRow()
    {
        const QStringList cells = m_cellsThisRow;
        m_cellsThisRow.clear();
        m_par.inTable = false;
        if (cells.isEmpty())
            return;
        // At most 63 cells of a row are used; the rest are left out.
        const int columns = int(qMin<qsizetype>(cells.size(), 63));
        // A change in the number of cells starts a new table, because a QTextTable has the same
        // columns in every row.
        if (!m_table || m_table->columns() != columns) {
            QTextTableFormat format;
            format.setBorder(0.5);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            m_table = m_cursor.insertTable(1, columns, format);
        } else {
            m_table->appendRows(1);
        }
        const int row = m_table->rows() - 1;
        // Cells were gathered as plain text, so each is written in the one character format in
        // force at \row.
        for (int c = 0; c < columns; ++c) {
            QTextCursor cell = m_table->cellAt(row, c).firstCursorPosition();
            cell.insertText(cells[c], charFormat());
        }
        // The cursor must leave the table's last cell, or the text after the row would land inside
        // it. The block it reaches is another one, so the break flag starts afresh.
        m_cursor = m_table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_blockHasBreak = false;
        applyParagraph();
    }

    void insertImage(const QImage &image, double widthPoints, double heightPoints)
    {
        if (image.isNull())
            return;
        // The running number gives each picture its own resource name; a shared name would make
        // earlier pictures show the later image.
        const QString name = QStringLiteral("rtfpicture%1").arg(++m_pictures);
        m_document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        // Without both sizes the format sets none, and the picture appears in its own size.
        if (widthPoints > 0 && heightPoints > 0) {
            format.setWidth(widthPoints);
            format.setHeight(heightPoints);
        }
        // Text read before the picture has to be written first to stay in front of it.
        flushText();
        m_cursor.insertImage(format);
    }

    // Decodes the gathered hex data. Data not announced as PNG or JPEG is passed over, and data
    // that does not decode gives a null image, which insertImage() ignores.
    void insertPicture()
    {
        if (!m_pictureKnown || m_pictureHex.isEmpty())
            return;
        const QImage image = QImage::fromData(QByteArray::fromHex(m_pictureHex));
        m_pictureHex.clear();
        // The goal size is in twips and the scale in percent: 2880 twips at 50 percent are 1440
        // twips, or 72 points.
        const double width = m_pictureWidth * m_pictureScaleX / 100.0 / kTwipsPerPoint;
        const double height = m_pictureHeight * m_pictureScaleY / 100.0 / kTwipsPerPoint;
        m_groups.back().dest = Dest::Text;
        insertImage(image, width, height);
        m_groups.back().dest = Dest::Picture;
    }

    // Inserts the picture file named between the first two double quotes of a field instruction.
    // An instruction without both quotes inserts nothing.
    void includePicture(const QString &instruction)
    {
        const qsizetype open = instruction.indexOf(u'"');
        const qsizetype close = open < 0 ? -1 : instruction.indexOf(u'"', open + 1);
        if (close < 0)
            return;
        QString path = instruction.mid(open + 1, close - open - 1);
        // Field text doubles its backslashes, on top of the RTF escaping that control() has
        // already undone: four in the source arrive here as two and become one.
        path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        if (QFileInfo(path).isRelative() && !m_base.isEmpty())
            path = m_base + u'/' + path;
        // Only a regular file is opened: a pipe would wait for a writer, a device never ends.
        if (!QFileInfo(path).isFile())
            return;
        QImage image(path);
        const Dest dest = top().dest;
        top().dest = Dest::Text;
        // Pixels are taken as 96 to the inch and points are 72 to the inch, hence 0.75: an image
        // 400 pixels wide takes 300 points.
        insertImage(image, image.width() * 0.75, image.height() * 0.75);
        top().dest = dest;
    }

    QByteArray m_rtf;
    QString m_base;
    QTextDocument *m_document = nullptr;
    QTextCursor m_cursor;
    std::vector<Group> m_groups;
    ParState m_par;
    QString m_pending;
    QHash<int, QString> m_fonts;
    int m_fontNumber = 0;
    QString m_fontName;
    QList<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    QByteArray m_pictureHex;
    bool m_pictureKnown = false;
    int m_pictureWidth = 0, m_pictureHeight = 0, m_pictureScaleX = 100, m_pictureScaleY = 100;
    int m_pictures = 0;
    QString m_instruction;
    QStringList m_cellsThisRow;
    QString m_cellText;
    QTextTable *m_table = nullptr;
    bool m_pageBreakPending = false;
    bool m_blockHasBreak = false;
    bool m_starPending = false;
    int m_skipFallback = 0;
};

} // namespace

// BaseFolder is where relative picture paths start; when it is empty they are resolved against the
// process's current folder. The shift by 20 turns bytes into megabytes for the message.
std::unique_ptr<QTextDocument> TRtfReader::Read(const QByteArray &Rtf, const QString &BaseFolder)
{
    if (Rtf.size() > MaxSize)
        throw Exception(QStringLiteral("The letter is larger than %1 MB.").arg(MaxSize >> 20));
    return Reader(Rtf, BaseFolder).read();
}

std::unique_ptr<QTextDocument> TRtfReader::ReadFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(rtfreport_messages::SCannotOpenFile.arg(FileName));
    // Tested before readAll(), so an oversized file is refused without being loaded into memory.
    if (file.size() > MaxSize)
        throw Exception(QStringLiteral("The letter is larger than %1 MB.").arg(MaxSize >> 20));
    return Read(file.readAll(), QFileInfo(FileName).absolutePath());
}

namespace {

/// Lays the document out on the printer's page and paints it, page after page; `newPage` moves
/// the device to the next sheet.
void paintDocumentPages(QTextDocument &Document, QPrinter *Device, QPainter *Painter,
                        const std::function<void()> &NewPage)
{
    const QRectF page = Device->pageRect(QPrinter::DevicePixel);
    // Device pixels per point. At 600 dpi this is 8.33, so a page 4800 pixels wide is laid out as
    // 576 points.
    const double scale = Device->logicalDpiX() / 72.0;
    // The document is laid out in points; the page is scaled onto the printer's pixels.
    Document.setPageSize(QSizeF(page.width() / scale, page.height() / scale));
    // The count depends on the page size set just above, so the order matters.
    const int pages = Document.pageCount();
    const QSizeF size = Document.pageSize();
    for (int i = 0; i < pages; ++i) {
        // The device is already on its first sheet; moving on before each later page leaves no
        // blank sheet at either end.
        if (i > 0)
            NewPage();
        Painter->save();
        Painter->scale(scale, scale);
        // The document is one tall strip of pages: shifting it up by i page heights brings page i
        // to the top of the sheet, and the clip keeps its neighbours off. Saving and restoring the
        // painter stops scale and shift from adding up over the pages.
        Painter->translate(0, -i * size.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, i * size.height(), size.width(), size.height());
        Painter->setClipRect(context.clip);
        Document.documentLayout()->draw(Painter, context);
        Painter->restore();
    }
}

} // namespace

// Prints the document as one job. When painting fails the job is aborted, not ended, and the
// exception goes on to the caller.
void PrintTextDocument(QTextDocument &Document, TPrinter &Printer, const QString &Title)
{
    Printer.SetTitle(Title);
    Printer.BeginDoc();
    try {
        paintDocumentPages(Document, Printer.QtPrinter(), Printer.Canvas(),
                           [&Printer] { Printer.NewPage(); });
    } catch (...) {
        Printer.Abort();
        throw;
    }
    Printer.EndDoc();
}

// Opens the letter in a preview window that deletes itself on closing, so the returned pointer
// must not be used after that. An unreadable letter throws before a window is made.
QPrintPreviewDialog *PreviewRtfLetter(const QString &FileName)
{
    std::shared_ptr<QTextDocument> document = TRtfReader::ReadFile(FileName);
    // A preview asked for from a modal window belongs to it, or that window would block it.
    auto *preview = new QPrintPreviewDialog(QApplication::activeModalWidget());
    preview->setObjectName(QStringLiteral("LetterPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(QFileInfo(FileName).completeBaseName());
    // The preview asks for painting whenever it needs its pages, for instance after a change of
    // paper, long after this function has returned. The shared pointer in the lambda keeps the
    // document alive until then.
    QObject::connect(
        preview, &QPrintPreviewDialog::paintRequested, preview, [document](QPrinter *printer) {
            QPainter painter(printer);
            paintDocumentPages(*document, printer, &painter, [printer] { printer->newPage(); });
        });
    ShowPrintPreview(preview);
    return preview;
}

// Prints a letter file on the named printer, or on the one chosen by routing when the name is
// empty. The letter is read first, so a bad file fails before any printer is selected.
void PrintRtfLetter(const QString &FileName, const QString &PrinterName)
{
    std::unique_ptr<QTextDocument> document = TRtfReader::ReadFile(FileName);
    if (!PrinterName.isEmpty()) {
        try {
            Printer()->SetPrinterName(PrinterName);
        } catch (const Exception &) {
            throw Exception(rtfreport_messages::EngineError(6, PrinterName));
        }
    } else if (!SelectRoutedPrinter(zbv_printer_jobs::FormLetters, false)) {
        // Without a routed printer nothing is printed and no exception is raised.
        return;
    }
    PrintTextDocument(*document, *Printer(), QFileInfo(FileName).completeBaseName());
}

} // namespace output
