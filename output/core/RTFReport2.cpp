/*
 * Fills an RTF letter with data from up to 26 datasets, lettered A to Z. Execute works on files
 * and Merge on strings; both end in mergeJoined, which lifts out info tags, settles the \\if(
 * blocks once and starts ProcBlock. ProcBlock sends loops to ProcScan, \\iif( blocks to decideIf
 * and the stretches between to ProcRTF, whose tags reach ProcTagStr, Calc and the field readers.
 * They share DS and DS_eof, the figures in LCalcField and the tag index. Tags can move datasets
 * and set variables, so text must be handled in the letter's order.
 */
#include "output/core/RTFReport2.h"

#include "controls/core/zbvstrfunc.h"
#include "output/core/zbvRTFTrans.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace rtfreport_messages;

namespace {

// One set for the whole process, built at the first call, so it is ready even for code that runs
// before main.
TRTFReportServices &services()
{
    static TRTFReportServices instance;
    return instance;
}

// Stored forms of the typed tags: a backslash on the page is two in the file.
const QString kTagMark = QStringLiteral("\\\\");
// Searches for these ignore case. The name follows the mark at once, so \\if is not found inside
// \\iif: after the mark the second letter differs.
const QString kScan = QStringLiteral("\\\\scan");
const QString kIif = QStringLiteral("\\\\iif");
const QString kIf = QStringLiteral("\\\\if");
const QString kInfo = QStringLiteral("\\\\info(");
const QString kInfoEnd = QStringLiteral(")\\\\");
// A longer stretch between two marks is taken as text by ProcRTF; ProcScan also cuts the text
// quoted in its error to this length.
constexpr qsizetype kMaxTagLength = 250;
// More than the tags that wrap a letter in a loop over A take.
constexpr qsizetype kWrapRoom = 64;

// Being noreturn, it may stand as the last statement of a function that returns a value, as in
// GetVal and ProcCond.
[[noreturn]] void engineError(int number, const QString &text)
{
    throw Exception(EngineError(number, text));
}

/// The first "(" and the ")" that closes it: before, inside and after. Error 0 when the round
/// brackets of the text do not pair.
void SepBracket(const QString &text, QString &before, QString &inside, QString &after)
{
    // Brackets inside double quotes do not count. "(1+2)*(3)" gives an empty `before`, "1+2"
    // inside and "*(3)" after. The scan runs on past the first pair, so a bracket left open later
    // in the text is an error too.
    int depth = 0;
    qsizetype open = -1, close = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'(') {
            if (depth++ == 0 && open < 0)
                open = i;
        } else if (c == u')') {
            // Testing at once refuses ")(", whose depth would be back at 0 by the end.
            if (--depth < 0)
                engineError(0, text);
            if (depth == 0 && close < 0)
                close = i;
        }
    }
    if (depth != 0 || open < 0)
        engineError(0, text);
    before = text.left(open);
    inside = text.mid(open + 1, close - open - 1);
    after = text.mid(close + 1);
}

/// Splits at `sep` where it stands outside brackets and double quotes.
QStringList splitTopLevel(const QString &text, QChar sep)
{
    // "scan(A);while(A.X=\";\")" gives two parts, as the second semicolon stands in quotes. There
    // is at least one part, even for an empty text, so a caller may read the first without a test.
    QStringList parts;
    int depth = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        else if (!quoted && depth == 0 && c == sep) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

/// The first occurrence of `word` outside double quotes, ignoring case.
qsizetype indexOutsideQuotes(const QString &text, const QString &word, qsizetype from = 0)
{
    // Quotes are counted from the start of the text even when `from` is larger, since a search
    // that began in the middle could not tell whether it stands inside a quoted string.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (!quoted && i >= from &&
                 QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Used for the texts quoted in error messages, where the doubled marks of the file would only
// disturb.
QString withoutBackslashes(QStringView text)
{
    QString out = text.toString();
    out.remove(u'\\');
    return out;
}

/// Where the paragraph mark stands that opens the text from `at` after blanks only; -1 when
/// there is none.
qsizetype openingPar(QStringView text, qsizetype at, qsizetype end)
{
    qsizetype i = at;
    while (i < end && text[i] == u' ')
        ++i;
    // The five characters include the closing blank, so \pard does not match.
    if (end - i >= 5 && text.mid(i, 5).compare(u"\\par ", Qt::CaseInsensitive) == 0)
        return i;
    return -1;
}

/// The text from `at` to `end` without the paragraph mark that opens it after blanks only
/// (RemovePar). The blanks are the letter's own and stay; only then is the text copied, into
/// `store`, and otherwise seen where it stands.
QStringView withoutOpeningPar(QStringView text, qsizetype at, qsizetype end, QString &store)
{
    // The result may point into `store` or into `text`; both must stay alive and unchanged for as
    // long as the view is used.
    const qsizetype mark = openingPar(text, at, end);
    if (mark < 0)
        return text.mid(at, end - at);
    if (mark == at)
        return text.mid(mark + 5, end - mark - 5);
    QString out = text.mid(at, mark - at).toString();
    out += text.mid(mark + 5, end - mark - 5);
    store = std::move(out);
    return store;
}

/// Whether the text ends with a control word (with or without its number). The letters count
/// as one when an odd run of backslashes stands before them: two backslashes are a typed one,
/// the end of a tag as well, so a tag or typed backslash followed by \par ends with a control
/// word, while a typed "\par" is text. Control words are short, so the look back is too.
bool endsWithControlWord(QStringView text)
{
    // "\fs24" steps back over the digits 24 and the letters fs to one backslash, so it counts.
    // "\\par" meets two and does not; "\\\par" meets three and does.
    constexpr qsizetype maxDigits = 10, maxLetters = 32;
    qsizetype j = text.size();
    while (j > 0 && text.size() - j < maxDigits && text[j - 1].isDigit())
        --j;
    if (j > 0 && text[j - 1] == u'-')
        --j;
    const qsizetype lettersEnd = j;
    while (j > 0 && lettersEnd - j < maxLetters &&
           ((text[j - 1] >= u'a' && text[j - 1] <= u'z') ||
            (text[j - 1] >= u'A' && text[j - 1] <= u'Z')))
        --j;
    if (j == lettersEnd)
        return false;
    qsizetype backslashes = 0;
    while (j - backslashes > 0 && text[j - backslashes - 1] == u'\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

/// `text` without its line breaks, which are no part of it; a control word that ended a line
/// keeps a blank as its end. The lines move up where they stand.
QString joinLines(QString text)
{
    // data() gives this string a buffer of its own, so writing in place cannot reach another
    // string that shared it. `written` never passes `read`, so the part still to be searched is
    // unchanged.
    char16_t *chars = reinterpret_cast<char16_t *>(text.data());
    const QStringView all(chars, text.size());
    const qsizetype size = text.size();
    // The next line feed is kept until passed, so a text of returns alone is read once.
    qsizetype feed = -1;
    // Gives the nearer of the next line feed and the next return, or `size` when neither is left.
    // The search for a return stops at the known line feed, as a later one could not be nearer.
    const auto nextBreak = [&](qsizetype from) {
        if (feed < from) {
            feed = all.indexOf(u'\n', from);
            if (feed < 0)
                feed = size;
        }
        const qsizetype ret = all.mid(from, feed - from).indexOf(u'\r');
        return ret < 0 ? feed : from + ret;
    };
    qsizetype written = 0, read = 0;
    // Break after break adds nothing: the text they follow was looked at already.
    qsizetype looked = -1;
    while (read < size) {
        const qsizetype at = nextBreak(read);
        // The two ranges may overlap once a break has been dropped, hence memmove. Until then the
        // text already stands where it belongs.
        if (written != read)
            std::memmove(chars + written, chars + read, size_t(at - read) * sizeof(char16_t));
        written += at - read;
        if (at == size)
            break;
        read = at + 1;
        // For "\b", return, line feed, "x" the return puts a blank behind \b; the line feed then
        // finds nothing new written and is dropped, giving "\b x" with one blank.
        if (written == looked)
            continue;
        // A blank takes at most the place of the break just read.
        if (endsWithControlWord(QStringView(chars, written)))
            chars[written++] = u' ';
        looked = written;
    }
    text.truncate(written);
    return text;
}

bool isTextField(TFieldType type)
{
    return type == ftString || type == ftWideString || type == ftFixedChar ||
           type == ftFixedWideChar || type == ftGuid;
}

// Calc treats the values of these types as numbers, so dates can be compared and have days added.
bool isDateField(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

bool isPictureField(const TField *field)
{
    return field->DataType() == ftGraphic || field->DataType() == ftTypedBinary;
}

// Blobs count as text here. The types are apart from those of isPictureField, so the order of the
// two tests in GetDBValue does not matter.
bool isMemoField(const TField *field)
{
    const TFieldType type = field->DataType();
    return type == ftMemo || type == ftFmtMemo || type == ftWideMemo || type == ftBlob ||
           type == ftOraBlob || type == ftOraClob;
}

/// The class library's edit-mask formatting of a value stored without the mask's literals.
QString FormatMaskText(const QString &mask, const QString &value)
{
    // Mask "(000) 000" with value "12345" gives "(123) 45 ": each placeholder takes the next
    // character of the value, or a blank once it has run out, and the other characters are copied.
    // A semicolon ends the mask.
    QString out;
    qsizetype v = 0;
    int caseMode = 0; // 1 upper, -1 lower
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar m = mask[i];
        if (m == u';')
            break;
        if (m == u'\\' && i + 1 < mask.size()) {
            out += mask[++i];
            continue;
        }
        if (m == u'>') {
            caseMode = 1;
            continue;
        }
        if (m == u'<') {
            // "<>" goes back to leaving letters as they are; its second character is skipped, or
            // it would switch to upper case.
            caseMode = (i + 1 < mask.size() && mask[i + 1] == u'>') ? 0 : -1;
            if (caseMode == 0)
                ++i;
            continue;
        }
        // The kind of placeholder is not checked against the character it takes: the mask only
        // lays out the value.
        if (QStringLiteral("09#LlAaCc").contains(m)) {
            QChar c = v < value.size() ? value[v++] : QChar(u' ');
            if (caseMode > 0)
                c = c.toUpper();
            else if (caseMode < 0)
                c = c.toLower();
            out += c;
            continue;
        }
        out += m == u'_' ? QChar(u' ') : m;
    }
    return out;
}

/// A number written so that it reads back the same.
QString numberText(double value)
{
    // 17 significant digits are enough for a double. The result may hold a minus or an exponent,
    // such as "-2" or "1e+20", and Calc's search for operators allows for both when it puts the
    // text back into an expression.
    return QString::number(value, 'g', 17);
}

bool readNumber(QString text, double &value)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    // A decimal comma is read as a point, so "1,5" is 1.5. A text with both, such as "1,234.5",
    // gets two points and is refused.
    text.replace(u',', u'.');
    bool ok = false;
    value = text.toDouble(&ok);
    // Texts that convert to infinity or to no number are refused, so they are not taken for
    // operands.
    return ok && std::isfinite(value);
}

} // namespace

// Replaces the whole set at once for all reports; a function left empty in `Services` is empty
// afterwards too.
void SetRTFReportServices(const TRTFReportServices &Services)
{
    services() = Services;
}

const TRTFReportServices &RTFReportServices()
{
    return services();
}

// `Number` is the place in this list, and callers pass it as a plain digit, so the order must
// stay: 0 brackets, 1 calc field, 2 dataset, 3 not found, 4 calculation, 5 tag, 6 printer. Numbers
// outside that range are clamped.
QString rtfreport_messages::EngineError(int Number, const QString &Text)
{
    static const QString texts[] = {SBracketError, SCalcFieldError, SIncorrectDataset, SNotFound,
                                    SCalcError,    SIncorrectTag,   SPrinterNotFound};
    return SBadFormat + u'\r' + texts[qBound(0, Number, 6)].arg(withoutBackslashes(Text));
}

namespace output {

QString RtfEscape(const QString &Text)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\r') {
            // Return and line feed together are one line end and give one \par; each alone gives
            // one as well.
            if (i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\par ");
        } else if (u == u'\n') {
            out += QStringLiteral("\\par ");
        } else if (u > 127) {
            // RTF's \u takes a signed 16-bit number; characters past the first plane go as
            // their two surrogates, as QString already holds them.
            out += QStringLiteral("\\u") + QString::number(qint16(u)) + u'?';
        } else {
            out += c;
        }
    }
    return out;
}

QString RtfUnescape(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // Two characters must follow the apostrophe. If they are no hexadecimal number, the text
        // is copied unchanged; a code of 0 leaves nothing.
        if (Text[i] == u'\\' && i + 3 < Text.size() + 0 && Text[i + 1] == u'\'') {
            bool ok = false;
            const int code = Text.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                if (code != 0)
                    out += QChar(char16_t(code));
                i += 3;
                continue;
            }
        }
        if (Text[i] == u'\\' && i + 2 < Text.size() && Text[i + 1] == u'u' &&
            (Text[i + 2].isDigit() || Text[i + 2] == u'-')) {
            qsizetype j = i + 2;
            if (Text[j] == u'-')
                ++j;
            while (j < Text.size() && Text[j].isDigit())
                ++j;
            const int code = Text.mid(i + 2, j - i - 2).toInt();
            out += QChar(char16_t(quint16(qint16(code))));
            // The blank that ends the number and the question mark that stands in for the
            // character in older readers belong to the escape and go with it.
            if (j < Text.size() && Text[j] == u' ')
                ++j;
            if (j < Text.size() && Text[j] == u'?')
                ++j;
            i = j - 1;
            continue;
        }
        out += Text[i];
    }
    return out;
}

} // namespace output

TRTFReport2::TRTFReport2(QObject *AOwner) : TComponent(AOwner) {}

TRTFReport2::~TRTFReport2() = default;

// Lets waiting events and the handler run first and tests Aborted last, so a stop set by either
// works at this call. The exception leaves the merge from whatever depth it has reached. Since
// events run here, code outside the merge can act between two blocks.
void TRTFReport2::checkAbort()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (OnReportProcess)
        OnReportProcess(this, RecNbr, Aborted);
    if (Aborted)
        throw Exception(SActionAborted);
}

// Letters count from 0 regardless of case: "c" gives 2. Other characters give -1, which callers
// must test before using it as an index.
int TRTFReport2::datasetIndex(QChar Letter) const
{
    const QChar upper = Letter.toUpper();
    if (upper < u'A' || upper > u'Z')
        return -1;
    return upper.unicode() - u'A';
}

// The limit is tested after the text has gone in, so `Out` may pass it by one piece before the
// exception. Code that appends directly must come here soon after, as ProcRTF does.
void TRTFReport2::appendChecked(QString &Out, QStringView Text)
{
    Out += Text;
    if (Out.size() > MaxOutputSize)
        throw Exception(SOutputTooLarge.arg(MaxOutputSize / (1024 * 1024)));
}

// Notes the place of each pair of backslashes, in rising order, which the binary search in findTag
// needs. Pairs may overlap: three in a row give two places. FTagText is only a view, so it must be
// emptied or renewed before the text changes or goes.
void TRTFReport2::indexTagMarks(QStringView Text)
{
    FTagMarks.clear();
    FTagText = Text;
    const char16_t *chars = Text.utf16();
    const qsizetype last = Text.size() - 1;
    qsizetype i = 0;
    // Most of a letter is text and control words; a block of characters is turned away with
    // one test of its backslashes, which the compiler does many at a time.
    constexpr qsizetype block = 32;
    // The last test of a block reads one character beyond it, so the block must end at or before
    // `last`.
    for (; i + block <= last; i += block) {
        unsigned short pair = 0;
        for (qsizetype j = 0; j < block; ++j)
            pair |= static_cast<unsigned short>(chars[i + j] == u'\\') &
                    static_cast<unsigned short>(chars[i + j + 1] == u'\\');
        if (pair == 0)
            continue;
        for (qsizetype j = 0; j < block; ++j)
            if (chars[i + j] == u'\\' && chars[i + j + 1] == u'\\')
                FTagMarks.push_back(i + j);
    }
    // The remainder that fills no block, or a whole text shorter than one.
    for (; i < last; ++i)
        if (chars[i] == u'\\' && chars[i + 1] == u'\\')
            FTagMarks.push_back(i);
}

// Works for a part of the indexed text as well as for the whole, and returns places relative to
// `Text`. Texts copied elsewhere, such as a loop body that lost its paragraph mark, are outside
// the index and are searched plainly, with the same meaning.
qsizetype TRTFReport2::findTag(QStringView Text, QStringView What, qsizetype From) const
{
    const bool indexed = What.size() >= kTagMark.size() && What.startsWith(kTagMark) &&
                         !FTagText.isEmpty() && !Text.isEmpty() &&
                         std::less_equal<>()(FTagText.data(), Text.data()) &&
                         std::less_equal<>()(Text.data() + Text.size(),
                                             FTagText.data() + FTagText.size());
    if (!indexed)
        return output::RtfIndexOf(Text, What, From);
    // If the part starts at 100 and a mark stands at 130 of the whole text, the answer is 30.
    // `last` is the latest start at which `What` still fits inside the part.
    const qsizetype offset = Text.data() - FTagText.data();
    const qsizetype last = offset + Text.size() - What.size();
    const QStringView rest = What.mid(kTagMark.size());
    for (auto it = std::lower_bound(FTagMarks.begin(), FTagMarks.end(), offset + qMax<qsizetype>(From, 0));
         it != FTagMarks.end() && *it <= last; ++it) {
        if (rest.isEmpty() ||
            FTagText.mid(*it + kTagMark.size(), rest.size()).compare(rest, Qt::CaseInsensitive) == 0)
            return *it - offset;
    }
    return -1;
}

// The place in the list gives the letter: the first dataset is A. A null entry is allowed and
// leaves its letter without a dataset.
void TRTFReport2::Execute(const QList<TDataSet *> &DataSets)
{
    // Clears what an earlier run left, so letters beyond the new list are not answered from old
    // datasets.
    DS.fill(nullptr);
    DS_eof.fill(true);
    if (DataSets.size() > 26)
        throw Exception(STooManyDatasets);
    for (int i = 0; i < DataSets.size(); ++i) {
        DS[size_t(i)] = DataSets[i];
        // Set for a dataset that has no record to read. Field tags then print nothing, while
        // calculations take 0.
        DS_eof[size_t(i)] = !DataSets[i] || !DataSets[i]->Active() || DataSets[i]->IsEmpty();
    }
    Aborted = false;
    RecNbr = 1;
    ExtendedInfo.clear();
    PrinterName.clear();
    checkAbort();

    QFile in(FReportFile);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(SCannotOpenFile.arg(FReportFile));
    if (in.size() > MaxTemplateSize)
        throw Exception(STemplateTooLarge.arg(FReportFile));
    // One byte more than allowed is asked for, so a file that grew after its size was read, or did
    // not tell its size, is still caught.
    const QByteArray bytes = in.read(MaxTemplateSize + 1);
    if (bytes.size() > MaxTemplateSize)
        throw Exception(STemplateTooLarge.arg(FReportFile));
    in.close();

    // Room for the loop the letter is wrapped in, so that goes in without a new copy.
    QString text;
    text.reserve(bytes.size() + kWrapRoom);
    // Each byte becomes the character of the same number, and toLatin1 turns it back below, so
    // bytes past 127 in the letter survive.
    text.append(QLatin1StringView(bytes));
    // The merge is complete before the output file is opened and truncated, so an error in a tag
    // leaves an existing file as it was.
    const QString output = mergeJoined(joinLines(std::move(text)));

    QFile out(FOutputFile);
    if (FOutputFile.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(SErrorSaving.arg(FOutputFile));
    // One character a byte, a piece at a time: no second copy of the whole letter.
    constexpr qsizetype piece = 64 * 1024;
    for (qsizetype at = 0; at < output.size(); at += piece) {
        if (out.write(QStringView(output).mid(at, piece).toLatin1()) < 0)
            throw Exception(SErrorSaving.arg(FOutputFile));
    }
    // Writes are buffered, so a full disk may show only here.
    if (!out.flush())
        throw Exception(SErrorSaving.arg(FOutputFile));
    // The file is closed before it is shown or printed, so whoever opens it finds the whole
    // letter.
    out.close();

    if (FActionAfter == aaShow && services().ShowFile)
        services().ShowFile(FOutputFile);
    else if (FActionAfter == aaPrint && services().PrintFile)
        services().PrintFile(*this, FOutputFile);
}

// Leaves DS, DS_eof, RecNbr and Aborted as they stand, unlike Execute: an Aborted that is still
// true ends the merge at its first block.
QString TRTFReport2::Merge(const QString &Template)
{
    QString text;
    text.reserve(Template.size() + kWrapRoom);
    text.append(Template);
    return mergeJoined(joinLines(std::move(text)));
}

QString TRTFReport2::mergeJoined(QString text)
{
    FOutputSize = 0;
    // Runs on return and on an exception alike. The index views the local text, which is gone
    // afterwards, and the figures of one letter must not run on into the next.
    struct DropCalc
    {
        TRTFReport2 *report;
        ~DropCalc()
        {
            report->LCalcField.clear();
            report->FTagText = QStringView();
            report->FTagMarks.clear();
        }
    } dropCalc{this};

    text = zbvPrepareRTFforPrint(std::move(text));

    // 0 means the letter keeps its own character sets.
    if (FDefaultCharset != 0)
        text.replace(QStringLiteral("fcharset0"),
                     QStringLiteral("fcharset") + QString::number(FDefaultCharset),
                     Qt::CaseInsensitive);

    // The tags are found through one index of where the text holds a typed backslash, made
    // again whenever the text is replaced: the searches then cost the tags, not the text.
    indexTagMarks(text);

    // Info tags leave the text and go to ExtendedInfo.
    if (findTag(text, kInfo, 0) >= 0) {
        QString kept;
        kept.reserve(text.size());
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = findTag(text, kInfo, from);
            if (at < 0)
                break;
            // The end begins with a bracket, not with a mark, so the index cannot find it.
            const qsizetype end = output::RtfIndexOf(text, kInfoEnd, at + kInfo.size());
            if (end < 0)
                break;
            kept += QStringView(text).mid(from, at - from);
            ExtendedInfo << text.mid(at + kInfo.size(), end - at - kInfo.size());
            from = end + kInfoEnd.size();
        }
        kept += QStringView(text).mid(from);
        // The view is emptied before the assignment frees the text it points to.
        FTagText = QStringView();
        text = std::move(kept);
        indexTagMarks(text);
    }
    // Called even when there were no info tags, and before a condition is decided or a loop run,
    // so the handler can still prepare what those will read.
    if (OnReadInfo)
        OnReadInfo(this);
    // These conditions are decided once, with the datasets where they stand before the first loop.
    // Conditions that depend on the current record use \\iif(, which is decided in each pass.
    if (findTag(text, kIf + u'(', 0) >= 0) {
        QString decided;
        decided.reserve(text.size());
        ProcIf(text, false, 0, decided);
        FTagText = QStringView();
        text = std::move(decided);
        indexTagMarks(text);
    }
    QString result;
    result.reserve(text.size());
    ProcBlock(text, 0, result);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // A stop set while the last events ran must also count, as no further block would notice it.
    if (Aborted)
        throw Exception(SActionAborted);
    return result;
}

void TRTFReport2::ProcBlock(QStringView Text, int Depth, QString &Out)
{
    // A loop uses two levels, from ProcBlock to ProcScan and back, and a condition one. The limit
    // keeps a deeply nested letter from using up the stack.
    if (Depth > MaxNesting)
        throw Exception(SBadFormat + u'\r' + SNestedTooDeep.arg(MaxNesting));
    qsizetype pos = 0;
    // Where the next loop and condition start, found again only once passed: a search to the
    // end of the text at every block would make many conditions cost their square.
    qsizetype scan = findTag(Text, kScan, 0);
    qsizetype iif = findTag(Text, kIif, 0);
    while (pos < Text.size()) {
        checkAbort();
        if (scan >= 0 && scan < pos)
            scan = findTag(Text, kScan, pos);
        if (iif >= 0 && iif < pos)
            iif = findTag(Text, kIif, pos);
        // The nearer of the two is taken first and takes in all it encloses: a condition around a
        // loop is decided before the loop is seen, and a condition inside a loop is left for the
        // passes. With neither left, the rest is plain text.
        if (iif < 0 || (scan >= 0 && scan < iif)) {
            const qsizetype end = scan < 0 ? Text.size() : scan;
            ProcRTF(Text.mid(pos, end - pos), Out);
            if (scan < 0)
                break;
            pos = ProcScan(Text, scan, Out, Depth + 1);
        } else {
            // The text before the block goes first, as its tags may move the dataset or set the
            // variable the condition reads.
            ProcRTF(Text.mid(pos, iif - pos), Out);
            qsizetype end = 0;
            // `chosen` is a view into the same text, so the index serves the inner searches too.
            const QStringView chosen = decideIf(Text, iif, true, end, Depth + 1);
            ProcBlock(chosen, Depth + 1, Out);
            pos = end;
        }
    }
}

// Runs one loop whose start tag stands at `At` and returns the place behind its end tag, where the
// caller goes on. The order of output is the entry text once, the body for each record, then the
// footer once.
qsizetype TRTFReport2::ProcScan(QStringView Text, qsizetype At, QString &Out, int Depth)
{
    if (Depth > MaxNesting)
        throw Exception(SBadFormat + u'\r' + SNestedTooDeep.arg(MaxNesting));
    const qsizetype tagEnd = findTag(Text, kTagMark, At + kTagMark.size());
    if (tagEnd < 0)
        engineError(5, Text.mid(At, qMin<qsizetype>(kMaxTagLength, Text.size() - At)).toString());
    const QString tag = output::RtfUnescape(
        Text.mid(At + kTagMark.size(), tagEnd - At - kTagMark.size()).toString());
    // "scan(A);while(A.X>0);newpage" gives the loop and its two options, which may come in any
    // order. An empty part, as after a closing semicolon, is an error.
    const QStringList parts = splitTopLevel(tag, u';');

    ScanInfo info;
    QString before, inside, after;
    SepBracket(parts[0], before, inside, after);
    inside = inside.trimmed();
    if (inside.size() != 1 || datasetIndex(inside[0]) < 0)
        engineError(2, inside);
    // The upper-case letter is used for the end, entry and footer tags; findTag ignores case, so
    // they may be typed either way.
    info.DS = inside[0].toUpper();
    info.DSindex = datasetIndex(info.DS);
    QString calcDefinitions;
    bool hasCalc = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        QString keyword = part, argument;
        if (part.contains(u'(')) {
            QString rest;
            SepBracket(part, keyword, argument, rest);
            // Nothing may follow the argument's closing bracket, so a missing semicolon between
            // options is reported.
            if (!rest.trimmed().isEmpty())
                engineError(5, part);
            keyword = keyword.trimmed();
        }
        const QString key = keyword.toLower();
        if (key == u"while")
            info.WhileCond = argument;
        else if (key == u"skipif")
            info.SkipCond = argument;
        else if (key == u"newpage")
            info.NewPage = true;
        else if (key == u"newcol")
            info.NewCol = true;
        else if (key == u"noifempty")
            info.NoIfEmpty = true;
        else if (key == u"nofirst")
            info.NoFirst = true;
        else if (key == u"calc") {
            hasCalc = true;
            calcDefinitions = argument;
        } else
            engineError(5, part);
    }
    const qsizetype bodyStart = tagEnd + kTagMark.size();
    const QString endTag = kTagMark + QStringLiteral("endscan(") + info.DS + u')' + kTagMark;
    // The first end tag with this letter closes the loop, so loops inside one another need
    // different letters.
    const qsizetype bodyEnd = findTag(Text, endTag, bodyStart);
    if (bodyEnd < 0)
        engineError(3, QStringLiteral("endscan(") + info.DS + u')');
    // The paragraph mark after the end tag goes; the blanks before it follow the loop's output.
    const qsizetype afterEnd = bodyEnd + endTag.size();
    const qsizetype endPar = openingPar(Text, afterEnd, Text.size());
    const QStringView trailingBlanks =
        endPar < 0 ? QStringView() : Text.mid(afterEnd, endPar - afterEnd);
    const qsizetype next = endPar < 0 ? afterEnd : endPar + 5;

    TDataSet *ds = DS[size_t(info.DSindex)];
    if (!ds)
        engineError(2, QString(info.DS));
    if (hasCalc)
        InitCalcField(info.DSindex, calcDefinitions);
    // A reference, so the field readers see the change at once while the body is being worked out.
    bool &eof = DS_eof[size_t(info.DSindex)];
    // With nofirst the loop begins at the current record, with the flag as the last loop or move
    // left it.
    if (!info.NoFirst && ds->Active()) {
        ds->First();
        eof = ds->Eof();
    }
    // Entry and footer are left out as well. Without this option an empty dataset still prints
    // both.
    if (info.NoIfEmpty && (eof || !ds->Active())) {
        appendChecked(Out, trailingBlanks);
        return next;
    }

    // Three stores, as `body` may already point into the first when the next view is cut from it;
    // writing into a store that is still being viewed would spoil the text.
    QString bodyStore, entryStore, footerStore;
    QStringView body = withoutOpeningPar(Text, bodyStart, bodyEnd, bodyStore);
    const QString entryTag = kTagMark + QStringLiteral("scanentry(") + info.DS + u')' + kTagMark;
    const QString footerTag = kTagMark + QStringLiteral("scanfooter(") + info.DS + u')' + kTagMark;
    const qsizetype entry = findTag(body, entryTag, 0);
    // The entry text is handled after First, so its tags can print fields of the first record.
    if (entry >= 0) {
        ProcBlock(body.left(entry), Depth + 1, Out);
        body = withoutOpeningPar(body, entry + entryTag.size(), body.size(), entryStore);
    }
    QStringView footer;
    const qsizetype footerAt = findTag(body, footerTag, 0);
    if (footerAt >= 0) {
        footer = withoutOpeningPar(body, footerAt + footerTag.size(), body.size(), footerStore);
        body = body.left(footerAt);
    }
    // newpage wins when both options are given.
    const QString separator = info.NewPage  ? QStringLiteral("\\page ")
                              : info.NewCol ? QStringLiteral("\\column ")
                                            : QString();
    // Only the group's figures start again; Init stays set, so the grand figures go on over
    // repeated loops.
    for (auto &calc : LCalcField)
        if (calc->DSindex == info.DSindex)
            calc->GroupInit = false;
    bool first = true;
    // The while condition is tested on each record before it is printed and ends the loop at the
    // first false. Active is asked again each time, since a handler may have closed the dataset.
    while (ds->Active() && !eof &&
           (info.WhileCond.isEmpty() || ProcCond(info.WhileCond, Depth + 1))) {
        // A skipped record gets no separator, does not enter the figures and is not counted in
        // RecNbr.
        if (info.SkipCond.isEmpty() || !ProcCond(info.SkipCond, Depth + 1)) {
            if (!first)
                appendChecked(Out, separator);
            first = false;
            // Before the body, so a sum printed there includes the current record: values 10 and
            // 20 print 10 and then 30.
            ProcCalcField(info.DSindex);
            ProcBlock(body, Depth + 1, Out);
            ++RecNbr;
        }
        // Moves on from where the dataset now stands, which a next tag in the body may have
        // changed: one such tag makes each pass use two records.
        ds->Next();
        eof = ds->Eof();
    }
    // Also when the while condition ended the loop before the last record. In the footer, field
    // tags of this dataset therefore print nothing, while its sums and counts can be read.
    eof = true;
    ProcBlock(footer, Depth + 1, Out);
    appendChecked(Out, trailingBlanks);
    return next;
}

// Finds the block whose start tag stands at `At`, sets `End` behind its end tag and returns the
// branch that applies as a view, not yet worked out. Conditions in the other branch are never
// decided, so a mistake there raises no error.
QStringView TRTFReport2::decideIf(QStringView Text, qsizetype At, bool PerPass, qsizetype &End,
                                  int Depth)
{
    const QString start = PerPass ? kIif : kIf;
    const QString startBracket = start + u'(';
    const QString elseTag =
        kTagMark + (PerPass ? QStringLiteral("elseiif") : QStringLiteral("elseif")) + kTagMark;
    const QString endTag =
        kTagMark + (PerPass ? QStringLiteral("endiif") : QStringLiteral("endif")) + kTagMark;
    const qsizetype tagEnd = findTag(Text, kTagMark, At + kTagMark.size());
    if (tagEnd < 0)
        engineError(3, endTag);
    const QString tag = output::RtfUnescape(
        Text.mid(At + kTagMark.size(), tagEnd - At - kTagMark.size()).toString());
    qsizetype pos = tagEnd + kTagMark.size();
    const qsizetype bodyStart = pos;
    int level = 0;
    qsizetype elseAt = -1;
    for (;;) {
        const qsizetype e = findTag(Text, endTag, pos);
        if (e < 0)
            engineError(3, endTag);
        // Only tags that start before that end tag count: the searches stay inside the block.
        const QStringView upToEnd = Text.left(e + endTag.size());
        const qsizetype s = findTag(upToEnd, startBracket, pos);
        const qsizetype el = findTag(upToEnd, elseTag, pos);
        if (el >= 0 && el < e && (s < 0 || el < s)) {
            // An else at a higher level belongs to an inner block. Of several at this level the
            // first counts.
            if (level == 0 && elseAt < 0)
                elseAt = el;
            pos = el + elseTag.size();
        } else if (s >= 0 && s < e) {
            ++level;
            pos = s + start.size();
        } else {
            if (level == 0) {
                // Set before the condition is worked out; the condition itself waits until the end
                // tag is known, so an unclosed block is reported first.
                End = e + endTag.size();
                QString before, condition, after;
                SepBracket(tag, before, condition, after);
                const bool yes = ProcCond(condition, Depth + 1);
                if (yes)
                    return Text.mid(bodyStart, (elseAt < 0 ? e : elseAt) - bodyStart);
                // Without an else part a false condition leaves an empty view, which prints
                // nothing.
                if (elseAt < 0)
                    return QStringView();
                return Text.mid(elseAt + elseTag.size(), e - elseAt - elseTag.size());
            }
            --level;
            pos = e + endTag.size();
        }
    }
}

// Copies the text with each block replaced by its chosen branch. The branch goes through the same
// method again, so blocks inside it are settled too; loops and other tags are copied unread.
void TRTFReport2::ProcIf(QStringView Text, bool PerPass, int Depth, QString &Out)
{
    if (Depth > MaxNesting)
        throw Exception(SBadFormat + u'\r' + SNestedTooDeep.arg(MaxNesting));
    const QString start = (PerPass ? kIif : kIf) + u'(';
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = findTag(Text, start, pos);
        if (at < 0)
            break;
        appendChecked(Out, Text.mid(pos, at - pos));
        qsizetype end = 0;
        const QStringView chosen = decideIf(Text, at, PerPass, end, Depth + 1);
        ProcIf(chosen, PerPass, Depth + 1, Out);
        pos = end;
    }
    appendChecked(Out, Text.mid(pos));
}

void TRTFReport2::ProcRTF(QStringView Text, QString &Out)
{
    // `flushed` is the end of what has been written and `pos` the place to search from. They part
    // when a pair of marks turns out to be no tag: its text stays unwritten until the next tag or
    // the end.
    qsizetype flushed = 0;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype s = findTag(Text, kTagMark, pos);
        if (s < 0)
            break;
        const qsizetype e = findTag(Text, kTagMark, s + kTagMark.size());
        if (e < 0)
            break;
        const QStringView raw = Text.mid(s + kTagMark.size(), e - s - kTagMark.size());
        // An empty pair, a long stretch or one opening with these signs is ordinary text.
        if (raw.isEmpty() || raw.size() > kMaxTagLength || raw.startsWith(u'#') ||
            raw.startsWith(u'*') || raw.startsWith(u'@')) {
            // Goes past the first mark only, as the second may open a real tag.
            pos = s + kTagMark.size();
            continue;
        }
        QString tag = raw.toString();
        QString bracket;
        // An editor may open or close a group in the middle of a tag. The lone brace is taken out
        // to read the name and put back behind the value: "A.NAME}" prints the name and then "}",
        // so groups stay paired.
        const bool open = tag.count(u'{') == 1, close = tag.count(u'}') == 1;
        if (open != close) {
            bracket = open ? QStringLiteral("{") : QStringLiteral("}");
            tag.remove(bracket[0]);
        }
        TagValue value;
        if (!ProcTagStr(tag, value)) {
            pos = s + kTagMark.size();
            continue;
        }
        const qsizetype cut = s > flushed ? s - 1 : s;
        Out += Text.mid(flushed, cut - flushed);
        // Only pictures and RTF memos come ready made; other values are escaped, so braces or
        // backslashes in the data cannot act as RTF.
        Out += value.IsRTF ? value.Text : output::RtfEscape(value.Text);
        // Goes through the size test even when `bracket` is empty, which covers the two pieces
        // added just before it.
        appendChecked(Out, bracket);
        flushed = pos = e + kTagMark.size();
    }
    appendChecked(Out, Text.mid(flushed));
}

// Tries the commands first, then "=" for a calculation, then a field and at last a variable. It
// returns false only for a text of one character or none, which then stays in the letter; a name
// that nobody knows gives an empty value and vanishes.
bool TRTFReport2::ProcTagStr(const QString &TagText, TagValue &Result)
{
    Result = TagValue();
    if (TagText.size() <= 1)
        return false;
    const QString text = output::RtfUnescape(TagText).trimmed();
    const QString lower = text.toLower();
    for (const char *move : {"next", "prev", "first", "last"}) {
        if (lower.startsWith(QLatin1String(move)) && text.contains(u'(')) {
            // `Result` stays empty, so the tag leaves nothing behind. The same holds for resetcalc
            // and defvar.
            moveDataset(text);
            return true;
        }
    }
    if (lower == u"listallfields") {
        Result.Text = ProcListAllFields();
        return true;
    }
    if (lower.startsWith(u"seplist") && text.contains(u'(')) {
        QString before, inside, after;
        SepBracket(text, before, inside, after);
        Result.Text = ProcSepList(inside);
        return true;
    }
    if (lower == u"resetcalc") {
        // Drops the grand figures with the rest; asking for one of them is an error until a loop
        // defines it again.
        LCalcField.clear();
        return true;
    }
    if (lower.startsWith(u"picture") && text.contains(u'(')) {
        QString before, inside, after;
        SepBracket(text, before, inside, after);
        Result.Text = ProcPictureTag(inside);
        Result.IsRTF = true;
        return true;
    }
    if (lower.startsWith(u"defvar") && text.contains(u'(')) {
        QString before, inside, after;
        SepBracket(text, before, inside, after);
        ProcDefVar(inside);
        return true;
    }
    const qsizetype colon = text.indexOf(u':');
    const QString tag = colon < 0 ? text : text.left(colon);
    QString format;
    if (colon >= 0) {
        // The format lies between the first and the second colon: "A.NAME:upper:x" has the format
        // "upper".
        const qsizetype second = text.indexOf(u':', colon + 1);
        format = second < 0 ? text.mid(colon + 1) : text.mid(colon + 1, second - colon - 1);
    }
    if (tag.startsWith(u'=')) {
        Result.Text = GetCalcValue(tag.mid(1), format);
        return true;
    }
    // The dataset letter must be a capital here: "a.NAME" is looked up as a variable.
    if (tag.size() >= 2 && tag[0] >= u'A' && tag[0] <= u'Z' && tag[1] == u'.') {
        Result = GetDBValue(tag[0].unicode() - u'A', tag.mid(2), format);
        return true;
    }
    bool found = false;
    Result.Text = GetVarUserValue(tag, found);
    return true;
}

// Reports trouble as text in the letter and not as an exception, so one wrong field does not stop
// the merge. GetVal is the stricter reader: there a missing field is an error.
TRTFReport2::TagValue TRTFReport2::GetDBValue(int DSindex, const QString &FieldName,
                                              const QString &Format)
{
    TagValue result;
    TDataSet *ds = DSindex >= 0 && DSindex < 26 ? DS[size_t(DSindex)] : nullptr;
    if (!ds) {
        result.Text = QStringLiteral("unknown dataset");
        return result;
    }
    if (!ds->Active()) {
        result.Text = QStringLiteral("closed dataset");
        return result;
    }
    if (DS_eof[size_t(DSindex)])
        return result;
    try {
        TField *field = nullptr;
        // "#0" is the first field, which reaches fields without knowing their names. A number out
        // of range ends like an unknown name.
        if (FieldName.startsWith(u'#')) {
            bool ok = false;
            const int number = FieldName.mid(1).toInt(&ok);
            if (!ok || number < 0 || number >= ds->FieldCount())
                throw Exception(FieldName);
            field = ds->Fields()[number];
        } else {
            field = ds->FindField(FieldName);
        }
        if (!field)
            throw Exception(FieldName);
        const QString lowerFormat = Format.toLower();
        // Before the test for null, as the label does not depend on the value.
        if (lowerFormat == u"label") {
            result.Text = field->DisplayLabel();
            return result;
        }
        if (field->IsNull())
            return result;
        const TFieldType type = field->DataType();
        if (isTextField(type)) {
            const QString value = field->AsString();
            if (lowerFormat == u"mixed")
                result.Text = MakeUpperLower(value, ckNameAddress);
            else if (lowerFormat == u"lower")
                result.Text = value.toLower();
            else if (lowerFormat == u"upper")
                result.Text = value.toUpper();
            else if (!Format.isEmpty())
                result.Text = FormatMaskText(Format + QStringLiteral(";0;"), value);
            else
                result.Text = value;
        } else if (IsNumericType(type)) {
            // The format in the tag goes before the one set at the field.
            const QString format = Format.isEmpty() ? field->DisplayFormat() : Format;
            if (type == ftBCD || type == ftFMTBcd || type == ftCurrency)
                result.Text = FormatFloat(format, field->AsCurrency());
            else
                result.Text = FormatFloat(format, field->AsFloat());
        } else if (type == ftBoolean) {
            // Of "yes;no" the first is printed for true and the second for false. Without a
            // semicolon the field's own text is used.
            QString choices = Format;
            if (choices.isEmpty())
                if (auto *boolean = qobject_cast<TBooleanField *>(field))
                    choices = boolean->DisplayValues();
            const qsizetype semicolon = choices.indexOf(u';');
            if (semicolon < 0)
                result.Text = field->Text();
            else
                result.Text =
                    field->AsBoolean() ? choices.left(semicolon) : choices.mid(semicolon + 1);
        } else if (isDateField(type)) {
            const QString format = Format.isEmpty() ? field->DisplayFormat() : Format;
            const TDateTime value = field->AsDateTime();
            if (!format.isEmpty())
                result.Text = FormatDateTime(format, value);
            else if (type == ftDate)
                result.Text = DateToStr(value);
            else if (type == ftTime)
                result.Text = TimeToStr(value);
            else
                result.Text = DateTimeToStr(value);
        } else if (isPictureField(field)) {
            // Set in both cases, so the service must deliver finished RTF.
            result.IsRTF = true;
            if (services().PictureField)
                result.Text = services().PictureField(*this, field, Format, DSindex);
            else
                result.Text = SBadPictureFormat;
        } else if (isMemoField(field)) {
            QString memo = field->AsString();
            // Zero characters at the end of a blob are no part of its text.
            while (memo.endsWith(QChar(0)))
                memo.chop(1);
            // A format in the tag decides alone; the report's default counts only without one.
            // Under mfAutoDetect a memo is RTF when it holds "\par ".
            const bool rtf =
                lowerFormat == u"rtf" || lowerFormat == u"rtfline" ||
                (Format.isEmpty() &&
                 (FDefaultMemoFormat == mfRTF || FDefaultMemoFormat == mfRTFLine ||
                  (FDefaultMemoFormat == mfAutoDetect && memo.contains(QStringLiteral("\\par ")))));
            if (rtf) {
                memo.remove(QStringLiteral("\r\n"));
                // \viewkind belongs to the head of a document, while the memo lands in the middle
                // of one.
                for (int digit = 0; digit <= 9; ++digit)
                    memo.remove(QStringLiteral("\\viewkind") + QString::number(digit));
                if (lowerFormat == u"rtfline" ||
                    (Format.isEmpty() && FDefaultMemoFormat == mfRTFLine)) {
                    // Takes out the last paragraph mark so the text goes on in the same line:
                    // "abc\par }" becomes "abc}".
                    const qsizetype last = memo.lastIndexOf(QStringLiteral("\\par "));
                    if (last >= 0)
                        memo.remove(last, 5);
                }
                // RTF memos pass as RTF; only characters past 127 need their escape.
                QString escaped;
                for (const QChar c : memo)
                    escaped += c.unicode() > 127 ? QStringLiteral("\\u") +
                                                       QString::number(qint16(c.unicode())) + u'?'
                                                 : QString(c);
                result.Text = escaped;
                result.IsRTF = true;
            } else {
                result.Text = memo;
            }
        } else {
            result.Text = field->Text();
        }
    } catch (const Exception &) {
        result = TagValue();
        result.Text = FFieldNotFoundValue.isEmpty() ? u'?' + FieldName + u'?' : FFieldNotFoundValue;
    }
    return result;
}

// Stored variables go before the OnUserCalc handler. `Found` tells a variable with an empty value
// from one that nobody knows, which GetVal needs.
QString TRTFReport2::GetVarUserValue(const QString &Name, bool &Found)
{
    Found = false;
    // With the equals sign in the prefix, the name "AB" does not match the entry "ABC=1".
    const QString prefix = Name + u'=';
    for (const QString &entry : FVariables) {
        if (entry.startsWith(prefix, Qt::CaseInsensitive)) {
            Found = true;
            return entry.mid(prefix.size());
        }
    }
    if (OnUserCalc) {
        // The handler gets the name in the same string in which it leaves the value; the string
        // counts only if `replace` was set.
        QString value = Name;
        bool replace = false;
        OnUserCalc(this, value, replace);
        if (replace) {
            Found = true;
            return value;
        }
    }
    return QString();
}

void TRTFReport2::ProcDefVar(const QString &Bracket)
{
    // Only the first comma separates, so a value may hold commas: (X,"a,b") sets X to a,b.
    const qsizetype comma = Bracket.indexOf(u',');
    const QString name = (comma < 0 ? Bracket : Bracket.left(comma)).trimmed();
    if (name.isEmpty())
        return;
    QString value = comma < 0 ? QString() : Bracket.mid(comma + 1);
    const QString trimmed = value.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"')) {
        value = trimmed;
        value.remove(u'"');
    } else {
        TagValue evaluated;
        // An unquoted value is worked out like a tag, so "=A.QTY*2" stores the result and not the
        // expression. The two blanks lift a one-letter name over the length test in ProcTagStr,
        // which trims them again.
        ProcTagStr(QStringLiteral("  ") + trimmed, evaluated);
        value = evaluated.Text;
    }
    const QString prefix = name + u'=';
    // The old entry goes first, whatever its case, because GetVarUserValue takes the first match
    // and would keep finding the old value.
    FVariables.erase(std::remove_if(FVariables.begin(), FVariables.end(),
                                    [&](const QString &entry) {
                                        return entry.startsWith(prefix, Qt::CaseInsensitive);
                                    }),
                     FVariables.end());
    FVariables << prefix + value;
}

QString TRTFReport2::ProcSepList(const QString &Bracket)
{
    // The separator is the first quoted text, wherever it stands. It is cut out before the list is
    // split, so it may hold commas itself.
    const qsizetype open = Bracket.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : Bracket.indexOf(u'"', open + 1);
    if (close < 0)
        engineError(5, QStringLiteral("seplist(") + Bracket + u')');
    const QString separator = Bracket.mid(open + 1, close - open - 1);
    const QString rest = Bracket.left(open) + Bracket.mid(close + 1);
    const QStringList parts = rest.split(u',');
    QStringList values;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (part.isEmpty()) {
            // If the separator came first, the rest begins with a comma and the first part is
            // empty, so it is passed over. A later empty part, as left by a separator at the end,
            // closes the list.
            if (i == 0)
                continue;
            break;
        }
        TagValue value;
        ProcTagStr(QStringLiteral("  ") + part, value);
        // Empty values are left out, so no two separators meet: "Smith", "" and "Paris" with ", "
        // give "Smith, Paris".
        if (!value.Text.isEmpty())
            values << value.Text;
    }
    return values.join(separator);
}

QString TRTFReport2::ProcListAllFields() const
{
    QString out;
    for (int i = 0; i < 26; ++i) {
        TDataSet *ds = DS[size_t(i)];
        if (!ds)
            continue;
        // Gives, for example, "A; (customers); NAME; CITY; ". Letters without a dataset are passed
        // over.
        out += QChar(u'A' + i) + QStringLiteral("; (") + ds->objectName() + QStringLiteral("); ");
        for (int f = 0; f < ds->FieldCount(); ++f)
            out += ds->Fields()[f]->FieldName() + QStringLiteral("; ");
    }
    return out;
}

QString TRTFReport2::ProcPictureTag(const QString &Bracket)
{
    bool found = false;
    // The bracket holds the name of a variable, whose value is the path. An unknown or empty one
    // prints nothing.
    QString path = GetVarUserValue(Bracket.trimmed(), found);
    if (path.isEmpty())
        return QString();
    // Only a regular file is a picture: a pipe or a device would hold up whoever reads the
    // letter. A relative path is read from the letter's folder.
    QFileInfo file(path);
    // Serves the test alone; the letter keeps the path as it was given. A file that does not exist
    // passes too, since the letter holds a link and not the picture.
    if (file.isRelative() && !FOutputFile.isEmpty())
        file.setFile(QFileInfo(FOutputFile).absolutePath() + u'/' + path);
    if (file.exists() && !file.isFile())
        return SBadPictureFormat;
    // The field's own syntax doubles each backslash, and RTF doubles it again.
    path.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QStringLiteral("{\\field{\\*\\fldinst { INCLUDEPICTURE \"") + output::RtfEscape(path) +
           QStringLiteral("\" \\\\* MERGEFORMAT \\\\d }}{\\fldrslt {}}}");
}

void TRTFReport2::moveDataset(const QString &Text)
{
    QString before, inside, after;
    SepBracket(Text, before, inside, after);
    inside = inside.trimmed();
    const int index = inside.size() == 1 ? datasetIndex(inside[0]) : -1;
    if (index < 0)
        engineError(2, inside);
    TDataSet *ds = DS[size_t(index)];
    // A dataset that is missing or closed is passed over in silence, while a bracket without a
    // single letter is an error.
    if (!ds || !ds->Active())
        return;
    const QString move = before.trimmed().toLower();
    if (move == u"next")
        ds->Next();
    else if (move == u"prev")
        ds->Prior();
    else if (move == u"first")
        ds->First();
    else if (move == u"last")
        ds->Last();
    // Only next can run past the records. After the other moves a dataset that is not empty stands
    // on a record, so its fields must print whatever Eof() says.
    DS_eof[size_t(index)] = ds->IsEmpty() || (move == u"next" && ds->Eof());
}

void TRTFReport2::InitCalcField(int DSindex, const QString &Definitions)
{
    const QChar letter(u'A' + DSindex);
    for (QString definition : Definitions.split(u',')) {
        // Upper case, because GetVal takes only a capital as dataset letter and GetCalcFieldValue
        // looks names up in capitals.
        definition = definition.trimmed().toUpper();
        if (definition.isEmpty())
            continue;
        // In a loop over A, "price" becomes "A.PRICE", which is both name and expression.
        // "TOTAL=A.QTY*A.PRICE" has the name TOTAL.
        if (!definition.contains(u'.') && !definition.contains(u'='))
            definition = letter + u'.' + definition;
        QString name = definition, expression = definition;
        const qsizetype equals = definition.indexOf(u'=');
        if (equals >= 0) {
            name = definition.left(equals).trimmed();
            expression = definition.mid(equals + 1).trimmed();
        }
        TCalcField *existing = nullptr;
        for (auto &calc : LCalcField)
            if (calc->DSindex == DSindex && calc->Name == name)
                existing = calc.get();
        if (existing) {
            // An inner loop comes here again for each record of the outer one. The group's figures
            // start over while the grand figures and Init are kept, so grandsum runs over all
            // groups.
            existing->Expression = expression;
            existing->Max = existing->Min = existing->Sum = 0;
            existing->Count = 0;
            existing->GroupInit = false;
            continue;
        }
        auto calc = std::make_unique<TCalcField>();
        calc->DSindex = DSindex;
        calc->Name = name;
        calc->Expression = expression;
        LCalcField.push_back(std::move(calc));
    }
}

// Called once for each record that is printed. A null field counts as 0, so it enters the count
// and the average too.
void TRTFReport2::ProcCalcField(int DSindex)
{
    for (auto &calc : LCalcField) {
        if (calc->DSindex != DSindex)
            continue;
        double value = 0;
        try {
            value = Calc(calc->Expression, 0);
        } catch (const Exception &) {
            // The error names the whole expression of the calc field, not just the operand that
            // failed.
            engineError(1, calc->Expression);
        }
        if (!calc->Init) {
            calc->Init = true;
            // The first value starts the figures and is not compared with 0: for -5 and -2 the
            // maximum must be -2.
            calc->GrandMax = calc->GrandMin = calc->GrandSum = value;
            calc->GrandCount = 1;
        } else {
            calc->GrandMax = qMax(calc->GrandMax, value);
            calc->GrandMin = qMin(calc->GrandMin, value);
            calc->GrandSum += value;
            ++calc->GrandCount;
        }
        // A flag apart from Init, as a group begins anew with each run of the loop and the grand
        // figures do not.
        if (!calc->GroupInit) {
            // The first value of a pass over the dataset starts the group's figures.
            calc->GroupInit = true;
            calc->Max = calc->Min = calc->Sum = value;
            calc->Count = 1;
        } else {
            calc->Max = qMax(calc->Max, value);
            calc->Min = qMin(calc->Min, value);
            calc->Sum += value;
            ++calc->Count;
        }
    }
}

double TRTFReport2::GetCalcFieldValue(const QString &Kind, const QString &Name)
{
    const QString name = Name.trimmed().toUpper();
    const TCalcField *found = nullptr;
    // The name must be the stored one, letter included: "sum[a.price]" finds A.PRICE. If two
    // datasets define the same name, the one defined last is taken.
    for (auto &calc : LCalcField)
        if (calc->Name == name)
            found = calc.get();
    if (!found)
        engineError(1, Kind + u'[' + Name + u']');
    const QString kind = Kind.toLower();
    if (kind == u"sum")
        return found->Sum;
    if (kind == u"max")
        return found->Max;
    if (kind == u"min")
        return found->Min;
    if (kind == u"count")
        return found->Count;
    // Before the first record the count is 0, and so is the average.
    if (kind == u"avg")
        return found->Count == 0 ? 0 : found->Sum / found->Count;
    if (kind == u"grandsum")
        return found->GrandSum;
    if (kind == u"grandmax")
        return found->GrandMax;
    if (kind == u"grandmin")
        return found->GrandMin;
    if (kind == u"grandcount")
        return found->GrandCount;
    if (kind == u"grandavg")
        return found->GrandCount == 0 ? 0 : found->GrandSum / found->GrandCount;
    engineError(1, Kind + u'[' + Name + u']');
}

double TRTFReport2::Calc(QStringView Expression, int Depth)
{
    // The depth also grows with each operator of a chain, as its left part is worked out one level
    // down, so the limit bounds long sums as well as brackets.
    if (Depth > MaxNesting)
        engineError(0, Expression.toString());
    QString text = Expression.trimmed().toString();
    // Brackets first: each pair is worked out and stands as its number.
    while (text.contains(u'(')) {
        QString before, inside, after;
        SepBracket(text, before, inside, after);
        // "2*(3-5)" becomes "2*-2", where the minus after the operator is read as a sign, giving
        // -4.
        text = before + numberText(Calc(inside, Depth + 1)) + after;
    }
    if (text.contains(u')'))
        engineError(0, text);
    text = text.trimmed();
    // An empty expression is 0.
    if (text.isEmpty())
        return 0;
    auto isOperator = [](QChar c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; };
    // Operators of one rank group from the left: the last one splits the expression.
    auto findSplit = [&](QChar a, QChar b) -> qsizetype {
        // Stops before the first character, where a plus or minus can only be a sign. For "10-4-3"
        // the last minus splits into "10-4" and 3, which gives 3; splitting at the first would
        // give 9.
        for (qsizetype i = text.size() - 1; i > 0; --i) {
            if (text[i] != a && text[i] != b)
                continue;
            qsizetype j = i - 1;
            while (j >= 0 && text[j] == u' ')
                --j;
            if (j < 0 || isOperator(text[j]))
                continue; // a sign, not an operator
            // In "1e-07" the minus belongs to the number. Only the search for plus and minus can
            // meet this.
            if ((text[j] == u'E' || text[j] == u'e') && j > 0 && text[j - 1].isDigit() &&
                (a == u'+'))
                continue; // the exponent of a number
            return i;
        }
        return -1;
    };
    // Plus and minus are looked for first because they bind least: "1+2*3" splits into 1 and
    // "2*3".
    qsizetype at = findSplit(u'+', u'-');
    if (at < 0)
        at = findSplit(u'*', u'/');
    if (at < 0)
        return GetVal(text);
    const double left = Calc(QStringView(text).left(at), Depth + 1);
    const double right = Calc(QStringView(text).mid(at + 1), Depth + 1);
    switch (text[at].unicode()) {
    case u'+':
        return left + right;
    case u'-':
        return left - right;
    case u'*':
        return left * right;
    default:
        if (right == 0)
            engineError(4, text);
        return left / right;
    }
}

// Reads one operand without operators: a number, a sign before another operand, a field, a figure
// of a calc field or a variable, in that order. What fits none of them is an error.
double TRTFReport2::GetVal(const QString &Operand)
{
    const QString text = Operand.trimmed();
    double number = 0;
    if (readNumber(text, number))
        return number;
    if (text.startsWith(u'-') && text.size() > 1)
        return -GetVal(text.mid(1));
    if (text.size() >= 2 && text[0] >= u'A' && text[0] <= u'Z' && text[1] == u'.') {
        TDataSet *ds = DS[size_t(text[0].unicode() - u'A')];
        TField *field = ds && ds->Active() ? ds->FindField(text.mid(2)) : nullptr;
        // A missing field or closed dataset is an error, while a null value or a dataset past its
        // end counts as 0.
        if (!field)
            engineError(4, text);
        if (DS_eof[size_t(text[0].unicode() - u'A')] || field->IsNull())
            return 0;
        const TFieldType type = field->DataType();
        if (type == ftBoolean)
            return field->AsBoolean() ? 1 : 0;
        if (IsNumericType(type))
            return type == ftBCD || type == ftFMTBcd || type == ftCurrency
                       ? field->AsCurrency().toDouble()
                       : field->AsFloat();
        if (isDateField(type))
            return field->AsDateTime();
        // Text fields serve as operands when their content reads as a number.
        if (readNumber(field->AsString(), number))
            return number;
        engineError(4, text);
    }
    // "sum[A.PRICE]" asks for the kind sum of A.PRICE. Calc has split at operators before this
    // point, also inside square brackets, so a figure over an expression needs a name of its own,
    // as in TOTAL=A.QTY*A.PRICE.
    const qsizetype open = text.indexOf(u'[');
    if (open > 0 && text.endsWith(u']') && text.size() - open - 2 > 1)
        return GetCalcFieldValue(text.left(open), text.mid(open + 1, text.size() - open - 2));
    bool found = false;
    const QString variable = GetVarUserValue(text, found);
    // A variable that holds no number ends in the error below, as an unknown one does.
    if (found && readNumber(variable, number))
        return number;
    engineError(4, text);
}

QString TRTFReport2::GetCalcValue(const QString &Expression, const QString &Format)
{
    const double value = Calc(Expression, 0);
    // A format between number signs prints the result as a date: "=A.DUE+30:#dd.mm.yyyy#" gives
    // the day 30 days later.
    if (Format.size() >= 2 && Format.startsWith(u'#') && Format.endsWith(u'#'))
        return FormatDateTime(Format.mid(1, Format.size() - 2), value);
    return FormatFloat(Format, value);
}

// Takes the text by value because the brackets in it are replaced one by one. What stands in a
// bracket must be a condition itself, not a sum.
bool TRTFReport2::ProcCond(QString Condition, int Depth)
{
    if (Depth > MaxNesting)
        engineError(0, Condition);
    // Each bracket is decided on its own and stands as "TRUE" or "FALSE".
    while (Condition.contains(u'(')) {
        QString before, inside, after;
        SepBracket(Condition, before, inside, after);
        Condition = before +
                    (ProcCond(inside, Depth + 1) ? QStringLiteral("\"TRUE\"")
                                                 : QStringLiteral("\"FALSE\"")) +
                    after;
    }
    const QString text = Condition.trimmed();
    // "not" applies to all that follows: "not a and b" is the opposite of "a and b". "(not a) and
    // b" limits it, since the bracket is decided first.
    if (text.startsWith(QStringLiteral("not "), Qt::CaseInsensitive))
        return !ProcCond(text.mid(4), Depth + 1);
    // Every part of an "and" or "or" chain counts; the first decisive one ends it.
    for (const QString &word : {QStringLiteral(" and "), QStringLiteral(" or ")}) {
        // "and" is cut first, so "a or b and c" is read as "a or b" together with c; brackets give
        // another grouping. Words inside quotes do not split.
        const qsizetype first = indexOutsideQuotes(text, word);
        if (first < 0)
            continue;
        const bool isAnd = word == u" and ";
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = indexOutsideQuotes(text, word, from);
            const QString part = at < 0 ? text.mid(from) : text.mid(from, at - from);
            const bool value = ProcCond(part, Depth + 1);
            // Parts behind the decisive one are not worked out, so an error in them is not raised.
            if (isAnd && !value)
                return false;
            if (!isAnd && value)
                return true;
            if (at < 0)
                return isAnd;
            from = at + word.size();
        }
    }
    // The signs of two characters come first; otherwise "A.X>=3" would be cut at "=" and leave
    // "A.X>" on the left.
    for (const QString &op :
         {QStringLiteral("=="), QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>"),
          QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")}) {
        const qsizetype at = indexOutsideQuotes(text, op);
        if (at < 0)
            continue;
        struct Side
        {
            bool isNumber = false;
            double number = 0;
            QString text;
        };
        // Reads one side: a quoted text, a date between number signs, an expression, or at last a
        // field taken as text.
        auto value = [&](const QString &raw) {
            Side side;
            const QString s = raw.trimmed();
            if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) {
                side.text = output::RtfUnescape(s.mid(1, s.size() - 2));
                return side;
            }
            if (s.size() >= 2 && s.startsWith(u'#') && s.endsWith(u'#')) {
                const QString digits = s.mid(1, s.size() - 2);
                bool allDigits = !digits.isEmpty();
                for (const QChar c : digits)
                    allDigits = allDigits && c.isDigit();
                // Year, month and day, with hours, minutes and seconds if there are 14 digits:
                // #20240131# is 31 January 2024. It becomes a number because Calc gives date
                // fields as numbers too.
                if (allDigits && (digits.size() == 8 || digits.size() == 14)) {
                    const QDate date(digits.left(4).toInt(), digits.mid(4, 2).toInt(),
                                     digits.mid(6, 2).toInt());
                    const QTime time = digits.size() == 14 ? QTime(digits.mid(8, 2).toInt(),
                                                                   digits.mid(10, 2).toInt(),
                                                                   digits.mid(12, 2).toInt())
                                                           : QTime(0, 0);
                    if (!date.isValid() || !time.isValid())
                        engineError(4, s);
                    side.isNumber = true;
                    side.number = TDateTime::fromDateTime(date, time);
                    return side;
                }
            }
            // Calc throws for a text field whose content is no number; that is no error here, as
            // the field is then read as text below.
            try {
                side.number = Calc(s, Depth + 1);
                side.isNumber = true;
                return side;
            } catch (const Exception &) {
            }
            if (s.size() >= 2 && s[0] >= u'A' && s[0] <= u'Z' && s[1] == u'.') {
                side.text = GetDBValue(s[0].unicode() - u'A', s.mid(2), QString()).Text;
                return side;
            }
            engineError(4, s);
        };
        const Side left = value(text.left(at));
        const Side right = value(text.mid(at + op.size()));
        int compare = 0;
        // Two numbers compare by value. If one side is text, the other is written as text and the
        // order is that of the letters, ignoring case.
        if (left.isNumber && right.isNumber) {
            compare = left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
        } else {
            const QString l = left.isNumber ? numberText(left.number) : left.text;
            const QString r = right.isNumber ? numberText(right.number) : right.text;
            // "==" minds the case of texts and "=" does not; between numbers they are the same.
            if (op == u"==")
                return l == r;
            compare = l.compare(r, Qt::CaseInsensitive);
        }
        if (op == u"==" || op == u"=")
            return compare == 0;
        if (op == u">=")
            return compare >= 0;
        if (op == u"<=")
            return compare <= 0;
        if (op == u"<>")
            return compare != 0;
        if (op == u">")
            return compare > 0;
        return compare < 0;
    }
    // These are the words put in for brackets above, quoted so that they are not taken for names.
    if (text.compare(u"\"FALSE\"", Qt::CaseInsensitive) == 0)
        return false;
    if (text.compare(u"\"TRUE\"", Qt::CaseInsensitive) == 0)
        return true;
    if (text.size() >= 2 && text[0] >= u'A' && text[0] <= u'Z' && text[1] == u'.') {
        const int index = text[0].unicode() - u'A';
        TDataSet *ds = DS[size_t(index)];
        // "A.0" asks whether A has nothing to print: true when the dataset is missing, closed or
        // empty. It must come before the field lookup, where a missing dataset is an error.
        if (text == QString(text[0]) + QStringLiteral(".0"))
            return !ds || !ds->Active() || ds->IsEmpty();
        TField *field = ds && ds->Active() ? ds->FindField(text.mid(2)) : nullptr;
        if (!field)
            engineError(4, text);
        // Null and a dataset past its end are false, so "not A.X" is true for them.
        if (DS_eof[size_t(index)] || field->IsNull())
            return false;
        // A text that reads as no truth value is the author's error, told in the engine's terms.
        try {
            return field->AsBoolean();
        } catch (const Exception &) {
            engineError(4, text);
        }
    }
    engineError(4, text);
}
