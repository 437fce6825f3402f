#pragma once

// The version resource of a program file: the four version numbers, the translations and the
// named strings the build put into it. ELF files have no standard resource, so the program
// carries its own block (written at build time, found by its marker) in the layout below; any
// file without such a block simply has no version information.
//
// Block layout (little-endian): the 16-byte marker, a 32-bit length of the root block, then the
// root block: a 16-bit length of the fixed file information and that record (52 bytes), a 16-bit
// count of translations with 16-bit language and code page each, and the strings as pairs of
// 16-bit-length-prefixed UTF-8 texts (key "\StringFileInfo\<translation>\<name>", value), ended
// by an empty key.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace verinfo_messages {
inline const QString SCantLoad = QStringLiteral("Can't load version information");
inline const QString SCantReadFixed = QStringLiteral("Can't read fixed file information");
inline const QString SWrongSize = QStringLiteral("Fixed file information record wrong size");
inline const QString SNoVersionInformation = QStringLiteral("No version information");
inline const QString SVersionFormat = QStringLiteral("Version %1.%2.%3.%4");
} // namespace verinfo_messages

/// The platform's fixed file information record (52 bytes).
struct TVSFixedFileInfo
{
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
    std::uint32_t dwFileDateMS = 0;
    std::uint32_t dwFileDateLS = 0;
};
inline constexpr int FixedFileInfoSize = 52;
inline constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;

/// One translation: language identifier and code page.
struct TTransRec
{
    std::uint16_t Lang = 0;
    std::uint16_t CharSet = 0;
};

/// Size of the file's version resource; 0 when it has none (or cannot be read).
int GetVerInfoSize(const QString &FileName);
/// Loads the resource of `Size` bytes. Raises "Can't load version information".
void GetVerInfo(const QString &FileName, int Size, QByteArray &Buffer);
/// Raises "Can't read fixed file information" when the root block is missing and "Fixed file
/// information record wrong size" when the record is not 52 bytes long.
TVSFixedFileInfo GetFFI(const QByteArray &Buffer);
/// The translations of "\VarFileInfo\Translation".
std::vector<TTransRec> GetTransTable(const QByteArray &Buffer);
/// The string "\StringFileInfo\" + translation + "\" + name; empty when absent.
QString GetVerInfoStr(const QByteArray &Buffer, const QString &Translation, const QString &Name);

/// The version resource of one file, loaded by the constructor.
class TVerInfo
{
public:
    /// Raises the GetFFI messages when the file's resource is damaged.
    explicit TVerInfo(const QString &FileName);

    bool HasVerInfo() const { return fHasVerInfo; }
    const TVSFixedFileInfo &FixedFileInfo() const { return fFixedFileInfo; }
    /// Language then code page as eight hexadecimal digits ("%4.4x%4.4x"). Asking an object
    /// without resource, or for an index outside the list, is a programming error (checked).
    QString GetTranslation(int Index) const;
    int GetTranslationCount() const;
    QString GetString(const QString &Translation, const QString &Name) const;

private:
    bool fHasVerInfo = false;
    QByteArray fVerInfo;
    TVSFixedFileInfo fFixedFileInfo;
    std::vector<TTransRec> fTransTable;
};

/// Whether the file has version information, its four numbers (65535 each without) and the
/// text "Version M.m.r.b" or "No version information".
bool GetVersion(const QString &FileName, int &Major, int &Minor, int &Release, int &Build,
                QString &Text);
/// The file's Build number (65535 without version information).
int GetBuild(const QString &FileName);

namespace admin {

struct VersionNumbers
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

/// A complete block (marker included) in the layout above: what the build writes into the
/// program, and what tests put into files of their own.
QByteArray MakeVersionResource(const VersionNumbers &numbers,
                               const std::vector<TTransRec> &translations,
                               const std::vector<std::pair<QString, QString>> &strings);

/// The program's own block. Referenced from start-up so that the linker keeps it in the
/// program file.
const void *ProgramVersionResource();

} // namespace admin
