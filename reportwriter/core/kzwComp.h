#pragma once

#include "platform/core/Exception.h"
#include "reportwriter/core/kzwLzh.h"

#include <QString>
#include <functional>

class QIODevice;

// Archived reports: the three files of a closed page store compressed into one ".QXV" file and
// expanded back. A password only scrambles the compressed bytes with a four-byte key, as older
// archives do; it keeps out no one who wants in. Archives are outside files: the header's sizes
// are checked against the file and against a limit before anything is written, and on any
// failure the half-written archive or store files are removed.

enum TKZWCOMPMETHOD { KZWCOMPLZH5COMPRESSION = 0 };

inline constexpr quint8 KZWCOMPVERSION1ARCHIVE = 1;
inline constexpr int KZWCOMPMAXFILES = 3;
inline constexpr int kzwCompHeaderSize = 35;
/// The largest file an archive may expand to.
inline constexpr qint64 kzwCompMaxFullSize = qint64(1) << 30;
/// Takes the place of a password whose code units multiply to 0.
inline constexpr quint32 kzwCompZeroPassNumber = 0x5A4B5751u;

/// The 35-byte header at the start of an archive.
struct TKZWCOMPFILEHEADER
{
    quint8 ARCHIVEVERSION = KZWCOMPVERSION1ARCHIVE;
    quint8 COMPRESSIONMODE = KZWCOMPLZH5COMPRESSION;
    quint8 ENCRYPTED = 0;
    quint16 CRC = 0;
    quint32 FILE1COMPRESSEDSIZE = 0;
    quint32 FILE1FULLSIZE = 0;
    quint32 FILE2COMPRESSEDSIZE = 0;
    quint32 FILE2FULLSIZE = 0;
    quint32 FILE3COMPRESSEDSIZE = 0;
    quint32 FILE3FULLSIZE = 0;

    quint32 CompressedSize(int file) const;
    quint32 FullSize(int file) const;
    void SetSizes(int file, quint32 compressed, quint32 full);
};

inline const QString SKzwCompHeaderEnd = QStringLiteral("Unexpected end of archive header!");
inline const QString SKzwCompNotArchive = QStringLiteral("Not a Zorvan archive!");
inline const QString SKzwCompVersion = QStringLiteral("Unsupported archive version!");
inline const QString SKzwCompMethod = QStringLiteral("Unrecognized compression method: ");
inline const QString SKzwCompMethodEnd = QStringLiteral(" in header");
inline const QString SKzwCompEncrypted =
    QStringLiteral("Invalid password -- cannot decrypt report");
inline const QString SKzwCompBadCrc =
    QStringLiteral("Bad CRC during expansion -- report data is invalid");
inline const QString SKzwCompDiskFullWriting =
    QStringLiteral("Disk protected or full during report generation");
inline const QString SKzwCompDiskFullReading =
    QStringLiteral("Disk protected or full during report loading");
inline const QString SKzwCompAborted = QStringLiteral("Operation cancelled");
/// An archive whose sizes do not fit its file or pass the size limit.
inline const QString SKzwCompSizes =
    QStringLiteral("The archive's sizes are damaged or too large!");
inline const QString SKzwCompPasswordCaption = QStringLiteral("Password");
inline const QString SKzwCompPasswordPrompt = QStringLiteral("Enter password to open report");

class EKZWCOMPINVALIDHEADER : public Exception
{
public:
    using Exception::Exception;
};
class EKZWCOMPUNRECOGNIZEDCOMPRESSIONMETHOD : public Exception
{
public:
    using Exception::Exception;
};
class EKZWCOMPENCRYPTED : public Exception
{
public:
    using Exception::Exception;
};
class EKZWCOMPBADCRC : public Exception
{
public:
    using Exception::Exception;
};
class EKZWCOMPINSUFFICIENTDISKSPACE : public Exception
{
public:
    using Exception::Exception;
};
class EKZWCOMPOPERATIONABORTED : public Exception
{
public:
    using Exception::Exception;
};

/// Takes the percent done; setting it to -1 cancels the operation.
using TKZWCOMPSHOWPROGRESSEVENT = std::function<void(int &percent)>;

/// The progress callback of the archive operations (stays until replaced).
void SetArchiveProgress(TKZWCOMPSHOWPROGRESSEVENT callback);
/// Asks the running archive operation to stop at its next chunk.
void AbortArchiveOperation();

/// File n (1 to 3) of the store with id `id` in `folder`.
QString MAKEFILENAME(const QString &folder, int file, const QString &id);
/// 0 for an empty password, else the product of its UTF-16 code units modulo 2^32 (never 0).
quint32 CALCPASSNUMBER(const QString &password);
/// numerator * 100 / denominator, computed so that large sizes cannot overflow.
int CALCPERCENTAGE(qint64 numerator, qint64 denominator);
/// Makes a folder with its missing parents; paths of two characters or fewer are not made.
bool FORCEDIRECTORIES(const QString &folder);
/// Bytes of a file, or -1 when it cannot be opened.
qint64 GETFILESIZE(const QString &fileName);

/// Reads and checks the header at offset 0. Raises EKZWCOMPINVALIDHEADER or
/// EKZWCOMPUNRECOGNIZEDCOMPRESSIONMETHOD.
TKZWCOMPFILEHEADER GETARCHIVEHEADER(QIODevice &archive);
/// Writes the header at offset 0.
void PUTARCHIVEHEADER(QIODevice &archive, const TKZWCOMPFILEHEADER &header);

/// Compresses files 1 to 3 of store `id` in `folder` into `archiveName` (replaced when it
/// exists). Raises on failure, the archive then being deleted.
void COMPRESSREPORT(const QString &archiveName, const QString &folder, const QString &id,
                    quint8 archiveVersion, TKZWCOMPMETHOD method, const QString &password);
/// Expands an archive into files 1 to 3 of store `id` in `folder`. False only when the archive
/// is scrambled and the password prompt is left empty; raises on every other failure, the
/// three files then being deleted.
bool EXPANDREPORT(const QString &archiveName, const QString &folder, const QString &id,
                  quint8 &archiveVersion, const QString &password);
