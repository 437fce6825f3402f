/*
 * Holds an INI file as a list of lines, so that comments, blank lines, order and encoding survive
 * an edit. The constructor cuts the bytes into lines; reads find a section through a cached index
 * and then scan its lines for the key. Writes replace, insert or erase lines, call linesMoved
 * because the index stores line positions, and finish with modified(). In TMemIniFile that does
 * nothing and changes wait for UpdateFile; in TIniFile it saves at once.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"

#include <QFile>
#include <QSaveFile>

namespace {

const char *const CreateIniFileErrorMessage = "Cannot create file \"%1\". %2";

/// The section a "[name]" line opens, or a null string for other lines.
QString sectionOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return QString();
    // Text after the bracket is ignored and a missing bracket is tolerated: "[Main] x" and "[Main"
    // both open Main.
    const qsizetype close = trimmed.indexOf(u']');
    const QString name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
    // Null means "not a header" to the callers, so the unnamed section "[]" must return text that
    // is empty but not null.
    return name.isNull() ? QStringLiteral("") : name;
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

/// Splits a "key=value" line; false for comments, blanks and lines without '='.
bool keyValueOf(const QString &line, QString &key, QString &value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith(u'['))
        return false;
    // Only the first '=' separates: "path=a=b" gives the key "path" and the value "a=b".
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return false;
    key = line.left(equals).trimmed();
    value = line.mid(equals + 1).trimmed();
    // A line such as "=5" has no key and does not count as an entry.
    return !key.isEmpty();
}

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName) : m_fileName(fileName)
{
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A file that cannot be opened leaves the object empty and raises nothing; a later UpdateFile
    // can then create it.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // BadLine is not consulted here: a file of mixed encoding is held as Windows-1252 instead of
    // being refused, and its untouched lines are written back from their original bytes.
    const TTextFileEncoding detected = DetectTextFileEncoding(bytes);
    m_encoding = detected.Encoding;
    m_byteOrderMark = bytes.left(detected.ByteOrderMarkSize);
    const QByteArray body = bytes.mid(detected.ByteOrderMarkSize);

    // Lines are cut in the file's code units, so each keeps the very bytes it came from.
    const bool utf16 = m_encoding == TextEncoding::Utf16LE || m_encoding == TextEncoding::Utf16BE;
    // Comparing single bytes would cut UTF-16 text in the wrong place: U+010A is stored
    // little-endian as 0A 01, and its first byte looks like a line feed.
    const qsizetype unit = utf16 ? 2 : 1;
    const auto codeAt = [&](qsizetype at) -> unsigned {
        const auto byte = [&](qsizetype i) {
            return unsigned(static_cast<unsigned char>(body[i]));
        };
        if (!utf16)
            return byte(at);
        return m_encoding == TextEncoding::Utf16LE ? byte(at) | byte(at + 1) << 8
                                                   : byte(at) << 8 | byte(at + 1);
    };
    const auto addLine = [&](qsizetype from, qsizetype to, const QString &lineBreak) {
        const QByteArray original = body.mid(from, to - from);
        m_lines.push_back({DecodeText(original, m_encoding), lineBreak, original, false});
    };
    bool breakSeen = false;
    qsizetype start = 0;
    qsizetype at = 0;
    // A whole unit must remain before codeAt may read it. In a UTF-16 body of 7 bytes the loop
    // looks at offsets 0, 2 and 4; the odd byte stays in the last line added below.
    while (at + unit <= body.size()) {
        const unsigned code = codeAt(at);
        if (code != '\n' && code != '\r') {
            at += unit;
            continue;
        }
        qsizetype next = at + unit;
        QString lineBreak = code == '\n' ? QStringLiteral("\n") : QStringLiteral("\r");
        // CR LF is one break. In the single-byte text "a=1\r\nb=2" the CR is at 3, so the first
        // line is bytes 0 to 2 and the next starts at 5.
        if (code == '\r' && next + unit <= body.size() && codeAt(next) == '\n') {
            next += unit;
            lineBreak = QStringLiteral("\r\n");
        }
        addLine(start, at, lineBreak);
        // The first break in the file becomes the one given to inserted lines.
        if (!breakSeen) {
            m_lineBreak = lineBreak;
            breakSeen = true;
        }
        start = at = next;
    }
    // Text after the last break is a line with an empty break, which insertLine relies on to
    // recognise a file without a final break.
    if (start < body.size())
        addLine(start, body.size(), QString());
}

TMemIniFile::~TMemIniFile() = default;

const TMemIniFile::SectionIndex &TMemIniFile::sectionIndex() const
{
    // The index is rebuilt only when a lookup finds it out of date, so a run of reads scans for
    // headers once.
    if (m_sections.built)
        return m_sections;
    m_sections.headers.clear();
    m_sections.firstByName.clear();
    for (int i = 0; i < lineCount(); ++i) {
        const QString name = sectionOf(lineText(i));
        if (name.isNull())
            continue;
        // Case folding is the comparison QString::compare makes ignoring case. A name given
        // twice finds its first section.
        const QString key = name.toCaseFolded();
        // The map stores a position in the headers list, not a line, so that findSection can step
        // to the following header.
        if (!m_sections.firstByName.contains(key))
            m_sections.firstByName.insert(key, qsizetype(m_sections.headers.size()));
        m_sections.headers.push_back(i);
    }
    m_sections.built = true;
    return m_sections;
}

TMemIniFile::Range TMemIniFile::findSection(const QString &section) const
{
    const SectionIndex &index = sectionIndex();
    Range range;
    range.end = lineCount();
    const auto found = index.firstByName.constFind(section.toCaseFolded());
    if (found == index.firstByName.cend())
        return range;
    const auto at = std::size_t(*found);
    range.header = index.headers[at];
    if (at + 1 < index.headers.size())
        range.end = index.headers[at + 1];
    return range;
}

// Returns the first match, so a key given twice in a section is read, changed and deleted at its
// first place. This must accept the same lines as keyValueOf, because callers split the line found
// here without checking the result.
int TMemIniFile::findKey(const Range &range, const QString &ident) const
{
    if (range.header < 0)
        return -1;
    // The key of each line is looked at in place: the rule of keyValueOf without its copies.
    const QStringView wanted(ident);
    for (int i = range.header + 1; i < range.end; ++i) {
        const QStringView line(lineText(i));
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#') ||
            trimmed.startsWith(u'['))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        if (!key.isEmpty() && key.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &defaultValue) const
{
    const int line = findKey(findSection(section), ident);
    if (line < 0)
        return defaultValue;
    QString key;
    QString value;
    keyValueOf(lineText(line), key, value);
    return value;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    // WriteBool stores 1 or 0, which match neither word and go on to ReadInteger, where any number
    // but 0 is true.
    const QString text = ReadString(section, ident, QString());
    if (SameText(text, QStringLiteral("True")))
        return true;
    if (SameText(text, QStringLiteral("False")))
        return false;
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident,
                              double defaultValue) const
{
    return StrToFloatDef(ReadString(section, ident, QString()), defaultValue);
}

TDateTime TMemIniFile::ReadDateTime(const QString &section, const QString &ident,
                                    TDateTime defaultValue) const
{
    TDateTime value;
    return TryStrToDateTime(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

// Changes the key where it stands, else adds it to its section, else adds the section at the end
// of the file.
void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    const Range range = findSection(section);
    const int line = findKey(range, ident);
    if (line >= 0) {
        QString key;
        QString old;
        keyValueOf(lineText(line), key, old);
        // The key keeps the spelling it has in the file, but blanks around '=' go: writing 7 to
        // "width" turns "Width = 5" into "Width=7".
        replaceLine(line, key + u'=' + value);
    } else if (range.header >= 0) {
        // The new key goes after the last existing one, so blank lines and comments that close the
        // section stay below it. With the header at 4, keys at 5 and 6 and a blank at 7, it is
        // inserted at 7. A section without keys takes it right under the header.
        int insertAt = range.header + 1;
        QString key;
        QString old;
        for (int i = range.header + 1; i < range.end; ++i) {
            if (keyValueOf(lineText(i), key, old))
                insertAt = i + 1;
        }
        insertLine(insertAt, ident + u'=' + value);
    } else {
        // A blank line sets the new section apart unless the file is empty or already ends with
        // one.
        if (lineCount() > 0 && !lineText(lineCount() - 1).trimmed().isEmpty())
            insertLine(lineCount(), QString());
        insertLine(lineCount(), u'[' + section + u']');
        insertLine(lineCount(), ident + u'=' + value);
    }
    modified();
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TMemIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList names;
    const Range range = findSection(section);
    if (range.header < 0)
        return names;
    QString key;
    QString value;
    for (int i = range.header + 1; i < range.end; ++i) {
        if (keyValueOf(lineText(i), key, value))
            names.append(key);
    }
    return names;
}

void TMemIniFile::ReadSection(const QString &section, TStrings &strings) const
{
    strings.Assign(ReadSection(section));
}

// Goes through the lines and not the index, so a section name given twice is listed twice,
// although lookups reach only the first.
QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        const QString name = sectionOf(line.text);
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

void TMemIniFile::ReadSections(TStrings &strings) const
{
    strings.Assign(ReadSections());
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) const
{
    QStringList lines;
    const Range range = findSection(section);
    if (range.header < 0)
        return lines;
    QString key;
    QString value;
    for (int i = range.header + 1; i < range.end; ++i) {
        if (keyValueOf(lineText(i), key, value))
            lines.append(key + u'=' + value);
    }
    return lines;
}

void TMemIniFile::ReadSectionValues(const QString &section, TStrings &strings) const
{
    strings.Assign(ReadSectionValues(section));
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return findSection(section).header >= 0;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return findKey(findSection(section), ident) >= 0;
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    const int line = findKey(findSection(section), ident);
    if (line < 0)
        return;
    m_lines.erase(m_lines.begin() + line);
    linesMoved();
    modified();
}

void TMemIniFile::EraseSection(const QString &section)
{
    const Range range = findSection(section);
    if (range.header < 0)
        return;
    // Comments and blank lines up to the next header go with the section; a second section of the
    // same name stays and is found from then on.
    m_lines.erase(m_lines.begin() + range.header, m_lines.begin() + range.end);
    linesMoved();
    modified();
}

void TMemIniFile::insertLine(int index, const QString &text)
{
    // There are no original bytes for a new line, so it is marked changed and UpdateFile encodes
    // its text.
    Line line{text, m_lineBreak, QByteArray(), true};
    // A new last line takes over the missing break at the end of the file.
    if (index == lineCount() && index > 0 && m_lines.back().lineBreak.isEmpty()) {
        // The older line need not be marked changed, as UpdateFile writes breaks apart from the
        // line's bytes. Adding "b=2" to "a=1" without a final break gives "a=1", a break and
        // "b=2", again without one at the end.
        m_lines.back().lineBreak = m_lineBreak;
        line.lineBreak.clear();
    }
    m_lines.insert(m_lines.begin() + index, line);
    linesMoved();
}

void TMemIniFile::replaceLine(int index, const QString &text)
{
    Line &line = m_lines[size_t(index)];
    line.text = text;
    line.changed = true;
    linesMoved();
}

QString TMemIniFile::Text() const
{
    QString text;
    for (const Line &line : m_lines)
        text += line.text + line.lineBreak;
    return text;
}

// Rebuilds the whole file: the byte-order mark first, then each line and its break. An object
// without a file name has nowhere to save and returns.
void TMemIniFile::UpdateFile()
{
    if (m_fileName.isEmpty())
        return;
    QByteArray bytes = m_byteOrderMark;
    for (const Line &line : m_lines) {
        // Untouched lines go back byte for byte, which also preserves bytes that decoding and
        // encoding again might alter.
        bytes += line.changed ? EncodeText(line.text, m_encoding) : line.original;
        bytes += EncodeText(line.lineBreak, m_encoding);
    }
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a failed
    // write leaves the old contents in place.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(
            QString::fromLatin1(CreateIniFileErrorMessage).arg(m_fileName, file.errorString()));
}

void TMemIniFile::modified() {}

// Each single write or deletion saves the whole file and can raise UpdateFile's Exception; the
// lines in memory have changed by then and stay changed.
void TIniFile::modified()
{
    UpdateFile();
}
