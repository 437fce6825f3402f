/*
 * Stores version information as a marked block of bytes and reads it back out of a file.
 * writeBlock lays out marker, length, fixed numbers, translations and strings, at compile time for
 * the program's own block and at run time for MakeVersionResource. To read, locateBlock searches
 * the file for the marker, GetVerInfo loads what follows the length, and GetFFI, GetTransTable and
 * GetVerInfoStr each walk that buffer from its start. TVerInfo runs these steps in order and keeps
 * the buffer for later string lookups. Writer and readers share one layout, so a change on one
 * side needs its match on the other.
 */
#include "admin/core/VerInfo.h"

#include "platform/core/Check.h"
#include "platform/core/Exception.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <string>
#include <string_view>

#ifndef TH_VERSION_MAJOR
// The four defaults apply when the build defines no version. A definition should be a plain
// decimal number, since its value goes into the block and its spelling into ProgramVersionText.
#define TH_VERSION_MAJOR 0
#endif
#ifndef TH_VERSION_MINOR
#define TH_VERSION_MINOR 0
#endif
#ifndef TH_VERSION_RELEASE
#define TH_VERSION_RELEASE 0
#endif
#ifndef TH_VERSION_BUILD
#define TH_VERSION_BUILD 0
#endif

static_assert(std::endian::native == std::endian::little, "the version block is little-endian");

namespace {

namespace msg = verinfo_messages;

// The marker's first byte is kept apart from the rest so that the search text itself never
// stands in the program as a second, false block.
constexpr unsigned char MarkerLead = 0x89;
constexpr std::string_view MarkerTail = "TH-VERSIONINFO\x1a";
constexpr int MarkerSize = 1 + int(MarkerTail.size());
static_assert(MarkerSize == 16);

constexpr std::string_view StringKeyPrefix = "\\StringFileInfo\\";

// Holds views only, so the characters must stay alive until writeBlock has returned.
struct StringEntry
{
    std::string_view key;
    std::string_view value;
};

/// Bytes written in order; constexpr so that the program's block is a constant of the file.
template <std::size_t N> struct FixedSink
{
    std::array<unsigned char, N> bytes{};
    std::size_t size = 0;
    // Makes no bounds test of its own. During constant evaluation a write past N is a compile
    // error, so a block too large for N stops the build.
    constexpr void put(unsigned char b) { bytes[size++] = b; }
    constexpr void patch(std::size_t at, unsigned char b) { bytes[at] = b; }
};

// Offers the same put, patch and size as FixedSink, which is all that writeBlock asks of a sink.
struct GrowingSink
{
    std::string bytes;
    std::size_t size = 0;
    void put(unsigned char b)
    {
        bytes.push_back(char(b));
        ++size;
    }
    void patch(std::size_t at, unsigned char b) { bytes[at] = char(b); }
};

// Writes the low byte first and drops what lies above 16 bits: 0x04E4 goes out as E4 04.
template <class Sink> constexpr void put16(Sink &out, unsigned v)
{
    out.put(static_cast<unsigned char>(v & 0xff));
    out.put(static_cast<unsigned char>((v >> 8) & 0xff));
}

template <class Sink> constexpr void put32(Sink &out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The length counts bytes, not characters, and has two bytes to itself, so a text may be at most
// 65535 bytes long.
template <class Sink> constexpr void putText(Sink &out, std::string_view text)
{
    put16(out, unsigned(text.size()));
    for (char c : text)
        out.put(static_cast<unsigned char>(c));
}

template <class Sink>
constexpr void writeBlock(Sink &out, const admin::VersionNumbers &v, const TTransRec *translations,
                          std::size_t translationCount, const StringEntry *strings,
                          std::size_t stringCount)
{
    out.put(MarkerLead);
    for (char c : MarkerTail)
        out.put(static_cast<unsigned char>(c));
    const std::size_t lengthAt = out.size;
    // Holds the place of the length, which is known only once the rest has been written.
    put32(out, 0);
    // The length counts from here and so covers neither the marker nor itself.
    const std::size_t rootStart = out.size;
    put16(out, FixedFileInfoSize);
    const std::uint32_t ms = (std::uint32_t(v.major) << 16) | (std::uint32_t(v.minor) & 0xffff);
    const std::uint32_t ls = (std::uint32_t(v.release) << 16) | (std::uint32_t(v.build) & 0xffff);
    // The order must match the fields array in GetFFI. The 13 words make 52 bytes.
    for (std::uint32_t word :
         {FixedFileInfoSignature, std::uint32_t(0x00010000), ms, ls, ms, ls, std::uint32_t(0x3f),
          std::uint32_t(0), std::uint32_t(0), std::uint32_t(1), std::uint32_t(0), std::uint32_t(0),
          std::uint32_t(0)})
        put32(out, word);
    put16(out, unsigned(translationCount));
    for (std::size_t i = 0; i < translationCount; ++i) {
        put16(out, translations[i].Lang);
        put16(out, translations[i].CharSet);
    }
    for (std::size_t i = 0; i < stringCount; ++i) {
        putText(out, strings[i].key);
        putText(out, strings[i].value);
    }
    // A zero length reads as an empty key, at which GetVerInfoStr stops. An entry with an empty
    // key would therefore hide those after it.
    put16(out, 0);
    const auto length = std::uint32_t(out.size - rootStart);
    for (int i = 0; i < 4; ++i)
        out.patch(lengthAt + std::size_t(i),
                  static_cast<unsigned char>((length >> (8 * i)) & 0xff));
}

#define TH_STR2(x) #x
// Two steps are needed so that the argument is expanded before it is quoted;
// TH_STR2(TH_VERSION_MAJOR) alone would give the macro's name instead of its number.
#define TH_STR(x) TH_STR2(x)
constexpr std::string_view ProgramVersionText = TH_STR(TH_VERSION_MAJOR) "." TH_STR(
    TH_VERSION_MINOR) "." TH_STR(TH_VERSION_RELEASE) "." TH_STR(TH_VERSION_BUILD);

constexpr auto buildProgramBlock()
{
    // GetTranslation prints this pair as "040904e4", the middle part of the keys below. The two
    // must change together, or a lookup with the table's own translation finds nothing.
    constexpr TTransRec translations[] = {{0x0409, 0x04E4}};
    const StringEntry strings[] = {
        {"\\StringFileInfo\\040904e4\\CompanyName", "ZBV"},
        {"\\StringFileInfo\\040904e4\\FileDescription", "Tallyhall"},
        {"\\StringFileInfo\\040904e4\\FileVersion", ProgramVersionText},
        {"\\StringFileInfo\\040904e4\\ProductName", "Tallyhall"},
        {"\\StringFileInfo\\040904e4\\ProductVersion", ProgramVersionText},
    };
    FixedSink<512> out;
    writeBlock(out,
               admin::VersionNumbers{TH_VERSION_MAJOR, TH_VERSION_MINOR, TH_VERSION_RELEASE,
                                     TH_VERSION_BUILD},
               translations, 1, strings, std::size(strings));
    return out;
}

// Being constexpr, the finished bytes, marker included, stand in the program's file, where
// locateBlock can find them. The attribute has the compiler emit them even if nothing refers to
// them.
[[gnu::used]] constexpr auto ProgramBlock = buildProgramBlock();

/// Where the root block of the file's resource starts and how long it is; {-1, 0} when none.
std::pair<qint64, qint64> locateBlock(const QString &fileName)
{
    QFile file(fileName);
    // Marker and length take 20 bytes, so a shorter file cannot hold a block.
    if (!file.open(QIODevice::ReadOnly) || file.size() < MarkerSize + 4)
        return {-1, 0};
    const uchar *data = file.map(0, file.size());
    if (!data)
        return {-1, 0};
    std::string needle(1, char(MarkerLead));
    needle.append(MarkerTail);
    const char *begin = reinterpret_cast<const char *>(data);
    const char *end = begin + file.size();
    // Only the first hit counts. Without one the search returns end, the distance is 0, and the
    // next test reports no block.
    const char *hit =
        std::search(begin, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    if (end - hit < MarkerSize + 4)
        return {-1, 0};
    const auto *lengthBytes = reinterpret_cast<const unsigned char *>(hit + MarkerSize);
    // Widened before shifting, so a top byte of 0x80 or more cannot make the length negative.
    const qint64 length = qint64(lengthBytes[0]) | qint64(lengthBytes[1]) << 8 |
                          qint64(lengthBytes[2]) << 16 | qint64(lengthBytes[3]) << 24;
    // For a marker at offset 1000 the length stands at 1016 and the root block starts at 1020.
    const qint64 start = (hit - begin) + MarkerSize + 4;
    if (length <= 0 || start + length > file.size())
        return {-1, 0};
    return {start, length};
}

/// Reads the root block's parts in order; every read checks the bounds.
class Reader
{
public:
    // Only a reference is kept, so the buffer must outlive the reader.
    explicit Reader(const QByteArray &buffer) : m_buffer(buffer) {}
    bool has(qsizetype bytes) const { return m_at + bytes <= m_buffer.size(); }
    // Moves on without a test, as u32 and skip do; the caller asks has first.
    unsigned u16()
    {
        const auto *p = reinterpret_cast<const unsigned char *>(m_buffer.constData()) + m_at;
        m_at += 2;
        return unsigned(p[0]) | unsigned(p[1]) << 8;
    }
    std::uint32_t u32()
    {
        // Read in a statement of its own, because the operands of | have no fixed order of
        // evaluation and the low half comes first in the buffer.
        const std::uint32_t low = u16();
        return low | std::uint32_t(u16()) << 16;
    }
    void skip(qsizetype bytes) { m_at += bytes; }
    /// A length-prefixed text; false when the buffer ends inside it.
    bool text(QByteArray &out)
    {
        // A false return may leave the position past the length, so callers stop reading there.
        if (!has(2))
            return false;
        const unsigned size = u16();
        if (!has(size))
            return false;
        out = m_buffer.mid(m_at, size);
        m_at += size;
        return true;
    }

private:
    const QByteArray &m_buffer;
    qsizetype m_at = 0;
};

/// Positions the reader after the fixed information; false when the root block is damaged.
bool skipFixed(Reader &reader)
{
    if (!reader.has(2))
        return false;
    // Goes by the stored size, whatever it is; only GetFFI insists on the exact one.
    const unsigned size = reader.u16();
    if (!reader.has(size))
        return false;
    reader.skip(size);
    return true;
}

bool skipTranslations(Reader &reader)
{
    if (!reader.has(2))
        return false;
    const unsigned count = reader.u16();
    // A translation is two 16-bit numbers, 4 bytes. All must be present, or the start of the
    // strings is unknown.
    if (!reader.has(qsizetype(count) * 4))
        return false;
    reader.skip(qsizetype(count) * 4);
    return true;
}

} // namespace

int GetVerInfoSize(const QString &FileName)
{
    return int(locateBlock(FileName).second);
}

// Locates the block afresh, so Size is tested against the file as it is now. A Size below the
// block's length loads just its beginning.
void GetVerInfo(const QString &FileName, int Size, QByteArray &Buffer)
{
    const auto [start, length] = locateBlock(FileName);
    QFile file(FileName);
    if (start < 0 || Size <= 0 || Size > length || !file.open(QIODevice::ReadOnly) ||
        !file.seek(start))
        throw Exception(msg::SCantLoad);
    Buffer = file.read(Size);
    if (Buffer.size() != Size)
        throw Exception(msg::SCantLoad);
}

TVSFixedFileInfo GetFFI(const QByteArray &Buffer)
{
    Reader reader(Buffer);
    if (!reader.has(2))
        throw Exception(msg::SCantReadFixed);
    const unsigned size = reader.u16();
    if (size == 0 || !reader.has(size))
        throw Exception(msg::SCantReadFixed);
    if (size != unsigned(FixedFileInfoSize))
        throw Exception(msg::SWrongSize);
    TVSFixedFileInfo info;
    std::uint32_t *fields[] = {
        &info.dwSignature,     &info.dwStrucVersion,     &info.dwFileVersionMS,
        &info.dwFileVersionLS, &info.dwProductVersionMS, &info.dwProductVersionLS,
        &info.dwFileFlagsMask, &info.dwFileFlags,        &info.dwFileOS,
        &info.dwFileType,      &info.dwFileSubtype,      &info.dwFileDateMS,
        &info.dwFileDateLS};
    for (std::uint32_t *field : fields)
        *field = reader.u32();
    if (info.dwSignature != FixedFileInfoSignature)
        throw Exception(msg::SCantReadFixed);
    return info;
}

// Raises nothing: a damaged fixed part gives an empty table, and a buffer that ends early gives
// the records complete up to there.
std::vector<TTransRec> GetTransTable(const QByteArray &Buffer)
{
    std::vector<TTransRec> table;
    Reader reader(Buffer);
    if (!skipFixed(reader) || !reader.has(2))
        return table;
    const unsigned count = reader.u16();
    for (unsigned i = 0; i < count && reader.has(4); ++i) {
        TTransRec rec;
        rec.Lang = std::uint16_t(reader.u16());
        rec.CharSet = std::uint16_t(reader.u16());
        table.push_back(rec);
    }
    return table;
}

// For "040904e4" and "FileVersion" the wanted key is "\StringFileInfo\040904e4\FileVersion" in
// lower case. The first match wins; an unknown name and a damaged buffer both give an empty text.
QString GetVerInfoStr(const QByteArray &Buffer, const QString &Translation, const QString &Name)
{
    const QByteArray wanted =
        (QString::fromLatin1(StringKeyPrefix.data(), qsizetype(StringKeyPrefix.size())) +
         Translation + QLatin1Char('\\') + Name)
            .toUtf8()
            .toLower();
    Reader reader(Buffer);
    if (!skipFixed(reader) || !skipTranslations(reader))
        return {};
    QByteArray key, value;
    while (reader.text(key) && !key.isEmpty() && reader.text(value)) {
        // Keys are looked up as the platform does: letter case does not matter.
        if (key.toLower() == wanted)
            return QString::fromUtf8(value);
    }
    return {};
}

// A file without a block is no error and leaves fHasVerInfo false. A block that is found but has
// unreadable fixed information raises in GetFFI.
TVerInfo::TVerInfo(const QString &FileName)
{
    const int size = GetVerInfoSize(FileName);
    fHasVerInfo = size > 0;
    if (!fHasVerInfo)
        return;
    GetVerInfo(FileName, size, fVerInfo);
    fFixedFileInfo = GetFFI(fVerInfo);
    fTransTable = GetTransTable(fVerInfo);
}

QString TVerInfo::GetTranslation(int Index) const
{
    if (!TH_CHECK(fHasVerInfo && Index >= 0 && Index < GetTranslationCount()))
        return {};
    const TTransRec &rec = fTransTable[std::size_t(Index)];
    // Zero padding keeps each half at four digits: 0x0409 and 0x04E4 give "040904e4", the form
    // that GetString expects.
    return QStringLiteral("%1%2")
        .arg(rec.Lang, 4, 16, QLatin1Char('0'))
        .arg(rec.CharSet, 4, 16, QLatin1Char('0'));
}

int TVerInfo::GetTranslationCount() const
{
    return int(fTransTable.size());
}

QString TVerInfo::GetString(const QString &Translation, const QString &Name) const
{
    if (!TH_CHECK(fHasVerInfo))
        return {};
    return GetVerInfoStr(fVerInfo, Translation, Name);
}

bool GetVersion(const QString &FileName, int &Major, int &Minor, int &Release, int &Build,
                QString &Text)
{
    const TVerInfo info(FileName);
    if (!info.HasVerInfo()) {
        // 65535 in all four numbers goes with the false return and marks a file without a block.
        Major = Minor = Release = Build = 0xffff;
        Text = msg::SNoVersionInformation;
        return false;
    }
    const TVSFixedFileInfo &ffi = info.FixedFileInfo();
    Major = int(ffi.dwFileVersionMS >> 16);
    Minor = int(ffi.dwFileVersionMS & 0xffff);
    Release = int(ffi.dwFileVersionLS >> 16);
    Build = int(ffi.dwFileVersionLS & 0xffff);
    Text = msg::SVersionFormat.arg(Major).arg(Minor).arg(Release).arg(Build);
    return true;
}

// Ignores the return value, so a file without version information shows as build 65535.
int GetBuild(const QString &FileName)
{
    int major = 0, minor = 0, release = 0, build = 0;
    QString text;
    GetVersion(FileName, major, minor, release, build, text);
    return build;
}

namespace admin {

// Keys must be complete, such as "\StringFileInfo\040904e4\FileVersion", because GetVerInfoStr
// compares whole keys. The result begins with the marker, so locateBlock can find it inside a
// file.
QByteArray MakeVersionResource(const VersionNumbers &numbers,
                               const std::vector<TTransRec> &translations,
                               const std::vector<std::pair<QString, QString>> &strings)
{
    std::vector<std::string> texts;
    texts.reserve(strings.size() * 2);
    for (const auto &[key, value] : strings) {
        texts.push_back(key.toStdString());
        texts.push_back(value.toStdString());
    }
    // The views are taken only once texts is complete; a vector that still grew could move its
    // strings and leave the views dangling.
    std::vector<StringEntry> entries;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        entries.push_back({texts[i], texts[i + 1]});
    GrowingSink out;
    writeBlock(out, numbers, translations.data(), translations.size(), entries.data(),
               entries.size());
    return QByteArray(out.bytes.data(), qsizetype(out.bytes.size()));
}

const void *ProgramVersionResource()
{
    // Points at the marker; the root block begins 20 bytes further on. The storage is static, so
    // the caller must not free it.
    return ProgramBlock.bytes.data();
}

} // namespace admin
