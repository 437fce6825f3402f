#include "output/core/zbvRTFTrans.h"

#include "platform/core/Exception.h"
#include "platform/dataset/DataSet.h"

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
    // The exact search for a first character without case is much faster than a search
    // without case; most backslashes of a letter open a control word, not the tag, and one
    // character compared without case turns them away before the rest is compared.
    if (What.isEmpty() || What[0].isLetter())
        return Text.indexOf(What, From, Qt::CaseInsensitive);
    const QStringView rest = What.mid(1);
    const QChar second = rest.isEmpty() ? QChar() : rest[0];
    const bool quickSecond = !rest.isEmpty() && !second.isSurrogate();
    const QChar secondFolded = second.toCaseFolded();
    for (qsizetype at = Text.indexOf(What[0], From); at >= 0 && at + What.size() <= Text.size();
         at = Text.indexOf(What[0], at + 1)) {
        const QChar next = Text[at + 1 < Text.size() ? at + 1 : at];
        if (quickSecond && !next.isSurrogate() && next != second &&
            next.toCaseFolded() != secondFolded)
            continue;
        if (Text.mid(at + 1, rest.size()).compare(rest, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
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

void TRTFField::JoinMailMergeData(bool DeleteWordStyle)
{
    if (FStartPos <= 0)
        return;
    const QString field = CreateFieldStr(FFieldName, FFormatStr, !DeleteWordStyle) + FBraces;
    FFieldEnd = FStartPos - 1 + FAllFieldData.size();
    if (field.compare(FAllFieldData, Qt::CaseInsensitive) != 0) {
        FRTF.replace(FStartPos - 1, FAllFieldData.size(), field);
        FFieldEnd = FStartPos - 1 + field.size();
    }
}

QString zbvPrepareRTFforPrint(const QString &RTF)
{
    QString text = RTF;
    // A loop tag with options ("\scan(A);newpage\") is a loop over A as well.
    if (output::RtfIndexOf(text, u"\\SCAN(A)") < 0) {
        const qsizetype body = output::RtfBodyStart(text);
        const qsizetype last = text.lastIndexOf(u'}');
        if (body >= 0 && last >= body) {
            text.insert(last, QStringLiteral("\\page ") + kEndScanTag);
            text.insert(body, kScanTag);
        } else {
            // Not an RTF document: the text itself is the letter.
            text = kScanTag + text + QStringLiteral("\\page ") + kEndScanTag;
        }
    }

    // A rewritten field holds no opening mark, so the search goes on after it.
    TRTFField field;
    field.SetRTF(text);
    while (field.WordStyleFieldFound()) {
        field.SaveFieldInfo(true);
        field.ParseMailMergeData(field.FieldEnd());
    }
    text = field.RTF();

    // Drop the hidden-text switches: what stays of each field is a blank and the tag.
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
