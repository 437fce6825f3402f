/*
 * Packs the three files of a report store into one archive and unpacks them again. Both directions
 * work in chunks: the LZH coder does the compression, the compressed side is XORed with the
 * password's key, and the uncompressed side feeds a CRC that is summed over the three files. The
 * header is written twice, first to hold its place and then with the real sizes and CRC. Progress
 * and the abort flag are shared by the module and tested after each chunk read. A failed write
 * travels as WriteFailure until the outer function turns it into the disk-full exception.
 */
#include "reportwriter/core/kzwComp.h"

#include "platform/core/PromptService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>
#include <QtEndian>
#include <array>
#include <optional>

namespace kzwcomp {

constexpr char kMagic[6] = {'Q', 0, 'X', 0, 'V', 0};

// Module-wide, as the preview expects: one archive operation at a time on the main thread.
TKZWCOMPSHOWPROGRESSEVENT FONSHOWPROGRESS;
bool FABORTOPERATION = false;
// These two drive the percentage. They count uncompressed bytes while packing and compressed bytes
// while unpacking, the side that is read in each case.
qint64 bytesToRead = 0;
qint64 bytesRead = 0;

// A write that failed; the operation turns it into its own "disk full" message.
struct WriteFailure
{
};

void write(QIODevice &out, const char *data, qint64 size)
{
    // A short write counts as a failure just as an error does.
    if (size > 0 && out.write(data, size) != size)
        throw WriteFailure();
}

// The progress after each chunk read; the callback or the abort flag may stop the operation.
void chunkRead(qint64 size)
{
    bytesRead += size;
    int percent = 0;
    // Without a callback percent stays 0, and only the abort flag can stop the run. The callback
    // receives percent by reference, which is how its -1 gets back here.
    if (FONSHOWPROGRESS) {
        percent = CALCPERCENTAGE(bytesRead, bytesToRead);
        FONSHOWPROGRESS(percent);
    }
    if (FABORTOPERATION || percent == -1)
        throw EKZWCOMPOPERATIONABORTED(SKzwCompAborted);
    QThread::yieldCurrentThread();
}

// XORs the pass number's bytes, least significant first, onto a file's compressed bytes.
class Scrambler
{
public:
    explicit Scrambler(quint32 passNumber) : m_pass(passNumber) {}
    void apply(char *data, qint64 size)
    {
        // Key 0 stands for no password and leaves the bytes as they are.
        if (!m_pass)
            return;
        // m_index runs on from call to call, so the key stays aligned however the data is cut into
        // chunks. XOR undoes itself, so the same code scrambles and restores. Key 0x04030201 gives
        // the byte sequence 01 02 03 04 01 and so on.
        for (qint64 i = 0; i < size; ++i, ++m_index)
            data[i] = char(quint8(data[i]) ^ quint8(m_pass >> (8 * (m_index & 3))));
    }

private:
    quint32 m_pass;
    quint64 m_index = 0;
};

// One file into the archive; answers the compressed size and adds to `crc`.
quint32 compressFile(QIODevice &archive, QIODevice &source, qint64 fullSize, quint32 passNumber,
                     const TKzwCrc16 &table, quint16 &crc)
{
    // A new scrambler for each file starts the key at its first byte again; expandFile has to do
    // the same.
    Scrambler scrambler(passNumber);
    std::vector<char> scratch;
    TLzhEncoder encoder([&](const char *data, qint64 size) {
        // The encoder hands out const data, so the scrambling is done on a copy.
        scratch.assign(data, data + size);
        scrambler.apply(scratch.data(), size);
        QThread::yieldCurrentThread();
        write(archive, scratch.data(), size);
    });
    std::array<char, kzwLzhDictionarySize> chunk;
    qint64 left = fullSize;
    quint16 fileCrc = 0;
    // Reads exactly the size the caller measured. A file that has become shorter since then makes
    // the read return 0 and raises; an empty file skips the loop.
    while (left > 0) {
        const qint64 got = source.read(chunk.data(), std::min<qint64>(left, kzwLzhDictionarySize));
        if (got <= 0)
            throw Exception(source.errorString());
        left -= got;
        fileCrc = table.Update(fileCrc, chunk.data(), got);
        chunkRead(got);
        encoder.Write(chunk.data(), got);
    }
    // Finish has to come before BytesOut and before the next file, so that the encoder's remaining
    // output is written and counted.
    encoder.Finish();
    // The sum wraps at 16 bits: 0xFFF0 plus 0x0020 gives 0x0010. expandFile adds up in the same
    // way, so the totals can be compared.
    crc = quint16(crc + fileCrc);
    const qint64 compressed = encoder.BytesOut();
    if (compressed > 0xFFFFFFFFLL)
        throw Exception(SKzwCompSizes);
    return quint32(compressed);
}

// One file out of the archive: exactly its compressed bytes in, exactly its full size out.
void expandFile(QIODevice &archive, QIODevice &target, quint32 compressedSize, quint32 fullSize,
                quint32 passNumber, const TKzwCrc16 &table, quint16 &crc)
{
    Scrambler scrambler(passNumber);
    qint64 left = compressedSize;
    quint16 fileCrc = 0;
    TLzhDecoder::Decode(
        [&](char *data, qint64 max) -> qint64 {
            // Answering 0 once this file's share is used up keeps the decoder out of the next
            // file's bytes. A read error also reaches the decoder as the end of its input.
            if (left <= 0)
                return 0;
            const qint64 got = archive.read(data, std::min(max, left));
            if (got <= 0)
                return 0;
            left -= got;
            scrambler.apply(data, got);
            chunkRead(got);
            return got;
        },
        fullSize,
        [&](const char *data, qint64 size) {
            fileCrc = table.Update(fileCrc, data, size);
            QThread::yieldCurrentThread();
            write(target, data, size);
        });
    crc = quint16(crc + fileCrc);
    // Skip whatever the decoder did not need, so the next file starts where the header says.
    if (left > 0 && !archive.seek(archive.pos() + left))
        throw EKZWCOMPINVALIDHEADER(SKzwCompSizes);
}

} // namespace kzwcomp
using namespace kzwcomp;

quint32 TKZWCOMPFILEHEADER::CompressedSize(int file) const
{
    // Files are numbered 1 to 3. Any number other than 1 or 2 falls through to file 3, here and in
    // the two methods below.
    return file == 1 ? FILE1COMPRESSEDSIZE : file == 2 ? FILE2COMPRESSEDSIZE : FILE3COMPRESSEDSIZE;
}

quint32 TKZWCOMPFILEHEADER::FullSize(int file) const
{
    return file == 1 ? FILE1FULLSIZE : file == 2 ? FILE2FULLSIZE : FILE3FULLSIZE;
}

void TKZWCOMPFILEHEADER::SetSizes(int file, quint32 compressed, quint32 full)
{
    (file == 1   ? FILE1COMPRESSEDSIZE
     : file == 2 ? FILE2COMPRESSEDSIZE
                 : FILE3COMPRESSEDSIZE) = compressed;
    (file == 1 ? FILE1FULLSIZE : file == 2 ? FILE2FULLSIZE : FILE3FULLSIZE) = full;
}

void SetArchiveProgress(TKZWCOMPSHOWPROGRESSEVENT callback)
{
    FONSHOWPROGRESS = std::move(callback);
}

void AbortArchiveOperation()
{
    // Only sets the flag, on which chunkRead acts. Each operation clears it when it starts, so a
    // request made earlier has no effect.
    FABORTOPERATION = true;
}

QString MAKEFILENAME(const QString &folder, int file, const QString &id)
{
    // Folder "tmp", file 2 and id "7" give "tmp/~qxv27.tmp"; an empty folder gives a name relative
    // to the current directory.
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QStringLiteral("~qxv") + QString::number(file) + id + QStringLiteral(".tmp");
}

quint32 CALCPASSNUMBER(const QString &password)
{
    if (password.isEmpty())
        return 0;
    // "AB" gives 65 * 66 = 4290. The product can wrap to 0: thirty-two letters B, each 66 = 2 *
    // 33, contain the factor 2^32. As 0 means no password, the replacement value is returned in
    // that case.
    quint32 product = 1;
    for (const QChar c : password)
        product *= quint32(c.unicode());
    return product ? product : kzwCompZeroPassNumber;
}

int CALCPERCENTAGE(qint64 numerator, qint64 denominator)
{
    // A store without any bytes reports 0 percent and avoids a division by zero.
    if (denominator <= 0)
        return 0;
    // Small sizes are multiplied first, since 50 / 100 would already be 0. Larger ones divide the
    // denominator first: 125000 of 250000 is 125000 / 2500 = 50.
    if (denominator <= 100000)
        return int(numerator * 100 / denominator);
    return int(numerator / (denominator / 100));
}

bool FORCEDIRECTORIES(const QString &folder)
{
    if (folder.size() <= 2)
        return false;
    return QDir().mkpath(folder);
}

qint64 GETFILESIZE(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

TKZWCOMPFILEHEADER GETARCHIVEHEADER(QIODevice &archive)
{
    if (!archive.seek(0))
        throw EKZWCOMPINVALIDHEADER(SKzwCompHeaderEnd);
    const QByteArray bytes = archive.read(kzwCompHeaderSize);
    if (bytes.size() < kzwCompHeaderSize)
        throw EKZWCOMPINVALIDHEADER(SKzwCompHeaderEnd);
    if (!bytes.startsWith(QByteArray(kMagic, 6)))
        throw EKZWCOMPINVALIDHEADER(SKzwCompNotArchive);
    // The CRC starts at the odd offset 9, so fields are picked out one by one instead of
    // overlaying a struct. The pairs of sizes start at 11, 19 and 27.
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    TKZWCOMPFILEHEADER header;
    header.ARCHIVEVERSION = b[6];
    header.COMPRESSIONMODE = b[7];
    header.ENCRYPTED = b[8];
    header.CRC = qFromLittleEndian<quint16>(b + 9);
    for (int file = 1; file <= KZWCOMPMAXFILES; ++file)
        header.SetSizes(file, qFromLittleEndian<quint32>(b + 11 + 8 * (file - 1)),
                        qFromLittleEndian<quint32>(b + 15 + 8 * (file - 1)));
    if (header.ARCHIVEVERSION != KZWCOMPVERSION1ARCHIVE)
        throw EKZWCOMPINVALIDHEADER(SKzwCompVersion);
    if (header.COMPRESSIONMODE != KZWCOMPLZH5COMPRESSION)
        throw EKZWCOMPUNRECOGNIZEDCOMPRESSIONMETHOD(SKzwCompMethod + QLatin1Char('"') +
                                                    QString::number(header.COMPRESSIONMODE) +
                                                    QLatin1Char('"') + SKzwCompMethodEnd);
    // The archive now stands at offset 35, where the first file's compressed bytes begin;
    // EXPANDREPORT reads on from there.
    return header;
}

void PUTARCHIVEHEADER(QIODevice &archive, const TKZWCOMPFILEHEADER &header)
{
    std::array<uchar, kzwCompHeaderSize> b{};
    std::copy(kMagic, kMagic + 6, b.begin());
    b[6] = header.ARCHIVEVERSION;
    b[7] = header.COMPRESSIONMODE;
    b[8] = header.ENCRYPTED;
    qToLittleEndian<quint16>(header.CRC, b.data() + 9);
    for (int file = 1; file <= KZWCOMPMAXFILES; ++file) {
        qToLittleEndian<quint32>(header.CompressedSize(file), b.data() + 11 + 8 * (file - 1));
        qToLittleEndian<quint32>(header.FullSize(file), b.data() + 15 + 8 * (file - 1));
    }
    // Seeking to 0 lets the second call replace the first header in place. After the first call
    // the position is 35, ready for the compressed data.
    if (!archive.seek(0))
        throw WriteFailure();
    write(archive, reinterpret_cast<const char *>(b.data()), kzwCompHeaderSize);
}

void COMPRESSREPORT(const QString &archiveName, const QString &folder, const QString &id,
                    quint8 archiveVersion, TKZWCOMPMETHOD method, const QString &password)
{
    const TKzwCrc16 table;
    FABORTOPERATION = false;
    // NewOnly below refuses an existing file, so the old archive has to go first. If it cannot be
    // removed, the open fails and is reported as a protected or full disk.
    QFile::remove(archiveName);
    QFile archive(archiveName);
    try {
        if (!archive.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw WriteFailure();
        const quint32 passNumber = CALCPASSNUMBER(password);
        TKZWCOMPFILEHEADER header;
        header.ARCHIVEVERSION = archiveVersion;
        header.COMPRESSIONMODE = quint8(method);
        header.ENCRYPTED = passNumber != 0;
        // Reserves the 35 bytes. Sizes and CRC are still 0 and are filled in by the second call,
        // once they are known.
        PUTARCHIVEHEADER(archive, header);

        bytesToRead = 0;
        bytesRead = 0;
        // A file that cannot be opened counts as 0 here; the loop below raises for it.
        for (int file = 1; file <= KZWCOMPMAXFILES; ++file)
            bytesToRead += qMax<qint64>(0, GETFILESIZE(MAKEFILENAME(folder, file, id)));
        quint16 crc = 0;
        for (int file = 1; file <= KZWCOMPMAXFILES; ++file) {
            QFile source(MAKEFILENAME(folder, file, id));
            if (!source.open(QIODevice::ReadOnly))
                throw Exception(source.fileName() + QStringLiteral(": ") + source.errorString());
            const qint64 fullSize = source.size();
            // The limit is the one used for expansion, so a file too large to be expanded again is
            // not archived.
            if (fullSize > kzwCompMaxFullSize)
                throw Exception(SKzwCompSizes);
            const quint32 compressed =
                compressFile(archive, source, fullSize, passNumber, table, crc);
            header.SetSizes(file, compressed, quint32(fullSize));
        }
        header.CRC = crc;
        PUTARCHIVEHEADER(archive, header);
        // Writes are buffered, so a full disk may show only at the flush or the close. Both are
        // tested before the archive counts as finished.
        if (!archive.flush())
            throw WriteFailure();
        archive.close();
        if (archive.error() != QFileDevice::NoError)
            throw WriteFailure();
    } catch (const WriteFailure &) {
        archive.close();
        QFile::remove(archiveName);
        throw EKZWCOMPINSUFFICIENTDISKSPACE(SKzwCompDiskFullWriting);
    } catch (...) {
        // Aborts and read errors arrive here and go on unchanged. The archive is closed first
        // because some systems do not delete an open file.
        archive.close();
        QFile::remove(archiveName);
        throw;
    }
}

bool EXPANDREPORT(const QString &archiveName, const QString &folder, const QString &id,
                  quint8 &archiveVersion, const QString &password)
{
    const TKzwCrc16 table;
    FABORTOPERATION = false;
    QFile archive(archiveName);
    if (!archive.open(QIODevice::ReadOnly))
        throw Exception(archiveName + QStringLiteral(": ") + archive.errorString());
    // Removes all three names, whichever file failed. The target being written is local to the
    // loop, so unwinding has closed it before a handler calls this.
    const auto removeTargets = [&] {
        for (int file = 1; file <= KZWCOMPMAXFILES; ++file)
            QFile::remove(MAKEFILENAME(folder, file, id));
    };
    quint32 passNumber = 0;
    try {
        const TKZWCOMPFILEHEADER header = GETARCHIVEHEADER(archive);

        // Refuse sizes the file cannot hold or the disk cannot take before writing anything.
        qint64 compressedTotal = 0;
        qint64 fullTotal = 0;
        for (int file = 1; file <= KZWCOMPMAXFILES; ++file) {
            if (header.FullSize(file) > kzwCompMaxFullSize)
                throw EKZWCOMPINVALIDHEADER(SKzwCompSizes);
            // The totals are 64-bit because three 32-bit sizes together can exceed 32 bits.
            compressedTotal += header.CompressedSize(file);
            fullTotal += header.FullSize(file);
        }
        if (kzwCompHeaderSize + compressedTotal > archive.size())
            throw EKZWCOMPINVALIDHEADER(SKzwCompSizes);

        if (header.ENCRYPTED) {
            QString answer = password;
            // The prompt appears only if the caller gave no password. An empty answer leaves
            // before any target file has been touched.
            if (answer.isEmpty()) {
                Prompts().inputQuery(SKzwCompPasswordCaption, SKzwCompPasswordPrompt, answer, true);
                if (answer.isEmpty())
                    return false;
            }
            passNumber = CALCPASSNUMBER(answer.toUpper());
        }
        archiveVersion = header.ARCHIVEVERSION;

        const QString targetFolder = folder.isEmpty() ? QStringLiteral(".") : folder;
        const QStorageInfo storage(targetFolder);
        // Where the storage cannot be determined this test is skipped, and a full disk shows up
        // later as a WriteFailure.
        if (storage.isValid() && storage.bytesAvailable() >= 0 &&
            fullTotal > storage.bytesAvailable())
            throw EKZWCOMPINSUFFICIENTDISKSPACE(SKzwCompDiskFullReading);

        bytesToRead = compressedTotal;
        bytesRead = 0;
        quint16 crc = 0;
        for (int file = 1; file <= KZWCOMPMAXFILES; ++file) {
            const QString name = MAKEFILENAME(folder, file, id);
            if (header.COMPRESSIONMODE != KZWCOMPLZH5COMPRESSION)
                throw EKZWCOMPUNRECOGNIZEDCOMPRESSIONMETHOD(SKzwCompMethod);
            // NewOnly below needs the name to be free. An existing file proves that its folder
            // exists, so the folder is made only in the other case.
            if (QFileInfo::exists(name))
                QFile::remove(name);
            else if (!folder.isEmpty())
                FORCEDIRECTORIES(folder);
            QFile target(name);
            if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw WriteFailure();
            try {
                expandFile(archive, target, header.CompressedSize(file), header.FullSize(file),
                           passNumber, table, crc);
            } catch (const ELZHBADDECODETABLE &) {
                // With a key in use, bytes that do not decode point to a wrong password. Without
                // one the archive itself is damaged, and the decoder's exception goes on.
                if (passNumber)
                    throw EKZWCOMPENCRYPTED(SKzwCompEncrypted);
                throw;
            }
            if (!target.flush())
                throw WriteFailure();
        }
        // The header holds one sum for all three files, so the test has to wait for the last. It
        // also catches a wrong password whose output happened to decode.
        if (crc != header.CRC)
            throw EKZWCOMPBADCRC(SKzwCompBadCrc);
        return true;
    } catch (const WriteFailure &) {
        archive.close();
        removeTargets();
        throw EKZWCOMPINSUFFICIENTDISKSPACE(SKzwCompDiskFullReading);
    } catch (...) {
        archive.close();
        removeTargets();
        throw;
    }
}
