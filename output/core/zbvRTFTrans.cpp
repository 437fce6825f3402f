#include "output/core/zbvRTFTrans.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"

#include <array>
#include <utility>

namespace {

const QString kOpen = QStringLiteral("\\'ab");
const QString kClose = QStringLiteral("\\'bb");
// The word processor writes « as "\u171" with "\'ab" as the fallback for older readers.
const QString kUnicodeOpen = QStringLiteral("\\u171");
const QString kHiddenOn = QStringLiteral("\\v zbv");
const QString kHiddenOff = QStringLiteral("\\v0");
const QString kHiddenTag = QStringLiteral("\\v zbv \\\\A.");
const QString kHiddenTagEnd = QStringLiteral("\\\\\\v0 ");
const QString kScanTag = QStringLiteral("\\\\scan(A)\\\\");
const QString kEndScanTag = QStringLiteral("\\\\endscan(A)\\\\");
constexpr qsizetype kFieldReach = 200;

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

/// Length of the control word or symbol at `at` (a backslash), its delimiting blank included.
qsizetype controlLength(QStringView s, qsizetype at, QStringView *word = nullptr)
{
    qsizetype i = at + 1;
    if (i >= s.size())
        return 1;
    if (!isLetter(s[i])) {
        if (s[i] == u'\'' && i + 2 < s.size())
            return 4;
        return 2;
    }
    while (i < s.size() && isLetter(s[i]))
        ++i;
    if (word)
        *word = s.mid(at + 1, i - at - 1);
    if (i < s.size() && s[i] == u'-')
        ++i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i < s.size() && s[i] == u' ')
        ++i;
    return i - at;
}

/// The position after the group that opens at `at`, or -1 when it does not close.
qsizetype skipGroup(QStringView s, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

bool isHeaderGroup(QStringView s, qsizetype at)
{
    if (at + 2 < s.size() && s[at + 1] == u'\\' && s[at + 2] == u'*')
        return true;
    if (at + 1 >= s.size() || s[at + 1] != u'\\')
        return false;
    QStringView word;
    controlLength(s, at + 1, &word);
    static const QStringList header = {
        "fonttbl",  "colortbl",  "stylesheet", "info",    "listtable", "listoverridetable",
        "revtbl",   "rsidtbl",   "generator",  "filetbl", "xmlnstbl",  "latentstyles",
        "pgdsctbl", "themedata", "defchp",     "defpap",  "header",    "headerl",
        "headerr",  "headerf",   "footer",     "footerl", "footerr",   "footerf"};
    for (const QString &name : header)
        if (word.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// Where `What` first stands in `Text` from `From` on, ignoring case; a first character
/// without case is looked for as it is.
qsizetype indexOfAnyCase(QStringView Text, QStringView What, qsizetype From)
{
    if (What.isEmpty() || What[0].isLetter())
        return Text.indexOf(What, From, Qt::CaseInsensitive);
    const QStringView rest = What.mid(1);
    for (qsizetype at = Text.indexOf(What[0], From); at >= 0 && at + What.size() <= Text.size();
         at = Text.indexOf(What[0], at + 1)) {
        if (Text.mid(at + 1, rest.size()).compare(rest, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

/// Whether `what` starts like a tag: an ASCII character without case, then an ASCII one.
bool tagLike(QStringView what)
{
    return what.size() >= 2 && what[0].unicode() < 128 && !isAsciiLetter(what[0].unicode()) &&
           what[1].unicode() < 128;
}

/// Where each of `whats` (all tagLike, all of one first character) first stands in `text`
/// from `from` on, ignoring case after that first character; -1 for one that stands nowhere.
/// The text is read once for all of them: a block of characters at a time with one test
/// that the compiler does many at once, for the first character followed by a second one in
/// either case; only where such a pair stands are they compared in full. A character past
/// ASCII stays a candidate second one, as its case may fold to an ASCII letter.
template <size_t N>
std::array<qsizetype, N> firstOfEach(QStringView text, const std::array<QStringView, N> &whats,
                                     qsizetype from)
{
    std::array<qsizetype, N> found;
    found.fill(-1);
    const char16_t first = whats[0][0].unicode();
    std::array<char16_t, N> lower, upper;
    for (size_t k = 0; k < N; ++k) {
        const char16_t second = whats[k][1].unicode();
        lower[k] = isAsciiLetter(second) ? char16_t(second | 0x20) : second;
        upper[k] = isAsciiLetter(second) ? char16_t(second & ~0x20) : second;
    }
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    size_t missing = N;
    const auto look = [&](qsizetype at) {
        if (chars[at] != first)
            return;
        for (size_t k = 0; k < N; ++k) {
            if (found[k] < 0 && at + whats[k].size() <= size &&
                text.mid(at + 1, whats[k].size() - 1)
                        .compare(whats[k].mid(1), Qt::CaseInsensitive) == 0) {
                found[k] = at;
                --missing;
            }
        }
    };
    constexpr qsizetype block = 32;
    qsizetype at = qMax<qsizetype>(from, 0);
    for (; missing > 0 && at + block < size; at += block) {
        unsigned short candidate = 0;
        for (qsizetype j = 0; j < block; ++j) {
            const char16_t next = chars[at + j + 1];
            // Spelled out per needle, so the compiler keeps each pair of cases in a register.
            const unsigned short second = [&]<size_t... K>(std::index_sequence<K...>) {
                return static_cast<unsigned short>(
                    (next >= 128) | ((next == lower[K]) | ...) | ((next == upper[K]) | ...));
            }(std::make_index_sequence<N>());
            candidate |= static_cast<unsigned short>(chars[at + j] == first) & second;
        }
        if (candidate == 0)
            continue;
        for (qsizetype j = 0; j < block; ++j)
            look(at + j);
    }
    for (; missing > 0 && at + 1 < size; ++at)
        look(at);
    return found;
}

/// Whether `what` stands at `at` in `text`, ignoring case after its first character.
bool standsAt(QStringView text, qsizetype at, QStringView what)
{
    return at >= 0 && at + what.size() <= text.size() && text[at] == what[0] &&
           text.mid(at + 1, what.size() - 1).compare(what.mid(1), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace output {

QString RtfFragmentText(QStringView Fragment)
{
    QString text;
    for (qsizetype i = 0; i < Fragment.size();) {
        const QChar c = Fragment[i];
        if (c == u'\\') {
            if (i + 1 < Fragment.size() &&
                (Fragment[i + 1] == u'\\' || Fragment[i + 1] == u'{' || Fragment[i + 1] == u'}')) {
                text += Fragment[i + 1];
                i += 2;
                continue;
            }
            i += controlLength(Fragment, i);
        } else {
            if (c != u'{' && c != u'}' && c != u'\r' && c != u'\n')
                text += c;
            ++i;
        }
    }
    return text;
}

qsizetype RtfIndexOf(QStringView Text, QStringView What, qsizetype From)
{
    if (!tagLike(What))
        return indexOfAnyCase(Text, What, From);
    return firstOfEach<1>(Text, {What}, From)[0];
}

qsizetype RtfBodyStart(QStringView RTF)
{
    qsizetype i = 0;
    while (i < RTF.size() && RTF[i].isSpace())
        ++i;
    if (!RTF.mid(i).startsWith(u"{\\rtf"))
        return -1;
    ++i;
    while (i < RTF.size()) {
        const QChar c = RTF[i];
        if (c == u'{') {
            if (!isHeaderGroup(RTF, i))
                return i;
            const qsizetype after = skipGroup(RTF, i);
            if (after < 0)
                return -1;
            i = after;
        } else if (c == u'\\') {
            if (i + 1 < RTF.size() && !isLetter(RTF[i + 1]) && RTF[i + 1] != u'*')
                return i; // a control symbol stands for text
            QStringView word;
            const qsizetype length = controlLength(RTF, i, &word);
            if (word == u"u" || word == u"par" || word == u"tab" || word == u"page")
                return i;
            i += length;
        } else if (c == u'}') {
            return i;
        } else if (c == u'\r' || c == u'\n') {
            ++i;
        } else {
            return i;
        }
    }
    return -1;
}

} // namespace output

void TRTFField::SetRTF(const QString &Value)
{
    FRTF = Value;
    ParseMailMergeData();
}

void TRTFField::SetTextCase(const QString &Value)
{
    if (Value == u"mixed" || Value == u"upper" || Value == u"lower")
        FFormatStr = Value;
    else if (Value.isEmpty())
        FFormatStr.clear();
    FTextCase = Value;
}

void TRTFField::ParseMailMergeData(qsizetype From)
{
    FFormatStr.clear();
    FBraces.clear();
    FField = nullptr;
    FCzechStyleFieldFound = false;
    qsizetype start = output::RtfIndexOf(FRTF, kOpen, From);
    FWordStyleFieldFound = start >= 0;
    if (start < 0) {
        FStartPos = 0;
        FFieldLength = 0;
        return;
    }
    const qsizetype close =
        QStringView(FRTF).mid(start, kFieldReach).indexOf(kClose, 0, Qt::CaseInsensitive);
    if (close < 0)
        throw Exception(SNoTrailingGuillemet);
    const qsizetype end = start + close + kClose.size();
    qsizetype nameStart = start + kOpen.size();
    // "\u171\'ab": the Unicode form belongs to the field as well.
    if (start >= kUnicodeOpen.size() &&
        QStringView(FRTF).mid(start - kUnicodeOpen.size(), kUnicodeOpen.size()) == kUnicodeOpen)
        start -= kUnicodeOpen.size();
    else if (start >= kUnicodeOpen.size() + 1 &&
             QStringView(FRTF).mid(start - kUnicodeOpen.size() - 1, kUnicodeOpen.size() + 1) ==
                 QString(kUnicodeOpen + u' '))
        start -= kUnicodeOpen.size() + 1;
    FStartPos = int(start + 1);
    FFieldLength = int(end - start - kClose.size() + 1);
    FAllFieldData = FRTF.mid(start, end - start);
    const QStringView innerText = QStringView(FRTF).mid(nameStart, end - kClose.size() - nameStart);
    FCzechStyleFieldFound = FAllFieldData.contains(kHiddenOn, Qt::CaseInsensitive);
    if (!FCzechStyleFieldFound) {
        FFieldName = output::RtfFragmentText(innerText).trimmed();
        // An escaped brace is text, not a group mark.
        for (qsizetype i = 0; i < innerText.size(); ++i) {
            if (innerText[i] == u'\\') {
                ++i;
                continue;
            }
            if (innerText[i] == u'{' || innerText[i] == u'}')
                FBraces += innerText[i];
        }
    } else {
        const qsizetype hiddenEnd = FAllFieldData.indexOf(kHiddenTagEnd, 0, Qt::CaseInsensitive);
        if (hiddenEnd < 0)
            throw Exception(SNoTrailingHiddenEnd);
        const qsizetype tag = FAllFieldData.indexOf(kHiddenTag, 0, Qt::CaseInsensitive);
        const qsizetype colon = FAllFieldData.indexOf(u':', tag < 0 ? 0 : tag);
        if (tag >= 0 && colon >= 0 && colon < hiddenEnd) {
            const qsizetype nameAt = tag + kHiddenTag.size();
            FFieldName = FAllFieldData.mid(nameAt, colon - nameAt);
            FFormatStr = FAllFieldData.mid(colon + 1, hiddenEnd - colon - 1);
        } else if (tag >= 0) {
            // A field without a format: the name runs to the closing tag.
            const qsizetype nameAt = tag + kHiddenTag.size();
            FFieldName = FAllFieldData.mid(nameAt, hiddenEnd - nameAt);
        }
    }
    if (FDataset)
        FField = FDataset->FieldByName(FFieldName);
}

QString TRTFField::CreateFieldStr(const QString &Name, const QString &Format, bool IncludeVisible)
{
    const QString hidden = kHiddenOn + QStringLiteral(" \\\\A.") + Name + u':' + Format +
                           QStringLiteral("\\\\") + kHiddenOff;
    if (!IncludeVisible)
        return hidden;
    return kOpen + hidden + u' ' + Name + kClose;
}

QString TRTFField::JoinedField(bool DeleteWordStyle) const
{
    const QString field = CreateFieldStr(FFieldName, FFormatStr, !DeleteWordStyle) + FBraces;
    return field.compare(FAllFieldData, Qt::CaseInsensitive) == 0 ? FAllFieldData : field;
}

void TRTFField::JoinMailMergeData(bool DeleteWordStyle)
{
    if (FStartPos <= 0)
        return;
    const QString field = JoinedField(DeleteWordStyle);
    if (field != FAllFieldData)
        FRTF.replace(FStartPos - 1, FAllFieldData.size(), field);
    FFieldEnd = FStartPos - 1 + field.size();
}

QString zbvPrepareRTFforPrint(const QString &RTF)
{
    return zbvPrepareRTFforPrint(QString(RTF));
}

QString zbvPrepareRTFforPrint(QString &&RTF)
{
    // Each step below reads the letter once and writes it at most once into a new text: a
    // letter of many fields is not moved along at every field. One reading first tells
    // which steps have anything to do.
    QString text = std::move(RTF);
    const QString scanA = QStringLiteral("\\SCAN(A)");
    const auto [scan, open, hidden] =
        firstOfEach<3>(text, {QStringView(scanA), QStringView(kOpen), QStringView(kHiddenOn)}, 0);
    bool fields = open >= 0, hiddenText = hidden >= 0;
    // A loop tag with options ("\scan(A);newpage\") is a loop over A as well.
    if (scan < 0) {
        const qsizetype body = output::RtfBodyStart(text);
        const qsizetype last = text.lastIndexOf(u'}');
        qsizetype joint = kScanTag.size() - 1;
        if (body >= 0 && last >= body) {
            text.insert(last, QStringLiteral("\\page ") + kEndScanTag);
            text.insert(body, kScanTag);
            joint += body;
        } else {
            // Not an RTF document: the text itself is the letter.
            text = kScanTag + text + QStringLiteral("\\page ") + kEndScanTag;
        }
        // The loop tag's closing backslash with the letter's text after it may read as a mark.
        fields = fields || standsAt(text, joint, kOpen);
        hiddenText = hiddenText || standsAt(text, joint, kHiddenOn);
    }

    // A rewritten field holds no opening mark, so the search goes on after it.
    TRTFField field;
    if (fields)
        field.SetRTF(text);
    if (field.WordStyleFieldFound()) {
        QString joined;
        joined.reserve(text.size());
        qsizetype from = 0;
        while (field.WordStyleFieldFound()) {
            const qsizetype start = field.StartPos() - 1;
            joined += QStringView(text).mid(from, start - from);
            joined += field.JoinedField(true);
            from = start + field.FieldSpan();
            field.ParseMailMergeData(from);
        }
        joined += QStringView(text).mid(from);
        text = std::move(joined);
        hiddenText = true;
    }

    // Drop the hidden-text switches: what stays of each field is a blank and the tag.
    if (!hiddenText)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype on = output::RtfIndexOf(text, kHiddenOn, from);
        if (on < 0)
            break;
        out += QStringView(text).mid(from, on - from);
        const qsizetype off =
            QStringView(text).mid(on, kFieldReach).indexOf(kHiddenOff, 0, Qt::CaseInsensitive);
        if (off < 0) {
            out += QStringView(text).mid(on, kHiddenOn.size());
            from = on + kHiddenOn.size();
            continue;
        }
        out += QStringView(text).mid(on + kHiddenOn.size(), off - kHiddenOn.size());
        from = on + off + kHiddenOff.size();
    }
    out += QStringView(text).mid(from);
    return out;
}
