/*
 * Keeps the output of a report run in three temporary files: page records of 18 bytes, item
 * records of 24 bytes, and a binary file of texts and pictures that items refer to by byte offset
 * and length. A writer calls BeginTemp, then for each page BeginPage, the texts and pictures
 * before the items that carry their offsets, and EndPage, and finally SaveGlobalData. A reader
 * calls ReadPageData, which sets the item range that ReadItem then walks. Writes gather in one
 * pending span per file and reads may be served from one window per file, so both paths flush or
 * drop these to agree with the disk.
 */
#include "reportwriter/core/kzwTempStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDamaged = QStringLiteral("Error: The report's page store is damaged.");
const QString kNoStore = QStringLiteral("Error: There is no report page store.");
const QString kNoFreeName = QStringLiteral("Error: No free name for a report page store in ");

// Fields are placed by offset and width; a field that would not fit its record fails to compile.
template <int Offset, class T, std::size_t N> void put(std::array<char, N> &bytes, T value)
{
    // Byte 0 holds the record type, so fields start at 1. In an 18-byte page record a qint32 at
    // offset 11 ends at 15 and passes, while one at 15 would end at 19 and not compile.
    static_assert(Offset >= 1 && Offset + sizeof(T) <= N, "field outside its record");
    // The byte order is fixed, so it does not depend on the host. The destination may be
    // unaligned, as it is for the fields at odd offsets.
    qToLittleEndian(value, bytes.data() + Offset);
}

// Mirrors put: a field has to be read with the same offset and type it was written with, since the
// record carries no description of itself.
template <int Offset, class T, std::size_t N> T get(const std::array<char, N> &bytes)
{
    static_assert(Offset >= 1 && Offset + sizeof(T) <= N, "field outside its record");
    return qFromLittleEndian<T>(bytes.data() + Offset);
}

// The offset is a run-time argument here, so no compile-time check covers it: the caller must keep
// offset + 4 within the record. The float travels as its 32-bit pattern, which lets it share the
// integer byte order.
template <std::size_t N> void putFloat(std::array<char, N> &bytes, int offset, float value)
{
    quint32 bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    qToLittleEndian(bits, bytes.data() + offset);
}

template <std::size_t N> float getFloat(const std::array<char, N> &bytes, int offset)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes.data() + offset);
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The last field of each layout ends inside its record.
static_assert(17 + 1 == kzwPageRecordSize, "global record: Options is the last byte");
// The shape is the longest layout and fills all 24 bytes. Labels end at byte 23, images at 17 and
// fonts at 16, and the rest of those records stays zero.
static_assert(22 + 2 == kzwItemRecordSize, "shape item: PenWidth ends the record");

// Reads errno at the moment of the call, so call it before close, unlink or anything else that may
// change it.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A failed lstat of whatever cause counts as a free name. The exclusive create in BeginTemp still
// refuses the name if something is there.
bool lexists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

// Two layouts share the 18 bytes and PageType selects one. An ordinary page uses bytes 0 to 12,
// and the zero-initialised array leaves the others at 0.
TKzwPageBytes EncodePageRecord(const TKzwPageRecord &record)
{
    TKzwPageBytes bytes{};
    bytes[0] = char(record.PageType);
    if (record.PageType == kzwPageGlobal) {
        bytes[1] = char(record.PaperType);
        bytes[2] = char(record.PaperOrientation);
        putFloat(bytes, 3, record.PaperHeight);
        putFloat(bytes, 7, record.PaperWidth);
        put<11, qint32>(bytes, record.PageCount);
        put<15, qint16>(bytes, record.PixelsPerInch);
        put<17, quint8>(bytes, record.Options);
    } else {
        put<1, qint32>(bytes, record.PageNumber);
        put<5, qint32>(bytes, record.FirstObject);
        put<9, qint32>(bytes, record.NumberOfObjects);
    }
    return bytes;
}

// A first byte other than the global mark decodes as an ordinary page and reports nothing. That is
// why ReadGlobalData and ReadPageData test the raw byte themselves.
TKzwPageRecord DecodePageRecord(const TKzwPageBytes &bytes)
{
    TKzwPageRecord record;
    record.PageType = quint8(bytes[0]) == kzwPageGlobal ? kzwPageGlobal : kzwPagePage;
    if (record.PageType == kzwPageGlobal) {
        record.PaperType = quint8(bytes[1]);
        record.PaperOrientation = quint8(bytes[2]);
        record.PaperHeight = getFloat(bytes, 3);
        record.PaperWidth = getFloat(bytes, 7);
        record.PageCount = get<11, qint32>(bytes);
        record.PixelsPerInch = get<15, qint16>(bytes);
        record.Options = get<17, quint8>(bytes);
    } else {
        record.PageNumber = get<1, qint32>(bytes);
        record.FirstObject = get<5, qint32>(bytes);
        record.NumberOfObjects = get<9, qint32>(bytes);
    }
    return record;
}

// The item type selects the layout. Where there is a rectangle it takes bytes 1 to 8 as four
// 16-bit values in the order Top, Left, Right, Bottom, so a stored coordinate lies between -32768
// and 32767.
TKzwItemBytes EncodeItemRecord(const TKzwItemRecord &item)
{
    TKzwItemBytes bytes{};
    bytes[0] = char(item.ItemType);
    const auto rectangle = [&] {
        put<1, qint16>(bytes, item.Top);
        put<3, qint16>(bytes, item.Left);
        put<5, qint16>(bytes, item.Right);
        put<7, qint16>(bytes, item.Bottom);
    };
    switch (item.ItemType) {
    case kzwItemLabel:
        rectangle();
        put<9, quint8>(bytes, item.Alignment);
        put<10, quint32>(bytes, item.BackgroundColor);
        put<14, quint8>(bytes, item.LineWrap);
        put<15, qint32>(bytes, item.LabelStart);
        put<19, qint32>(bytes, item.LabelLength);
        break;
    case kzwItemFont:
    case kzwItemBarcodeFont:
        // Fonts have no rectangle, so their fields begin straight after the type byte. FontStart
        // and FontLength point into the binary file, like those of a label.
        put<1, quint32>(bytes, item.FontColor);
        put<5, qint16>(bytes, item.FontSize);
        put<7, quint8>(bytes, item.FontStyle);
        put<8, qint32>(bytes, item.FontStart);
        put<12, qint32>(bytes, item.FontLength);
        break;
    case kzwItemShape:
        rectangle();
        put<9, quint16>(bytes, item.ShapeType.unicode());
        put<11, quint32>(bytes, item.BrushColor);
        put<15, quint8>(bytes, item.BrushStyle);
        put<16, quint32>(bytes, item.PenColor);
        put<20, quint8>(bytes, item.PenMode);
        put<21, quint8>(bytes, item.PenStyle);
        put<22, qint16>(bytes, item.PenWidth);
        break;
    case kzwItemImage:
        rectangle();
        put<9, qint32>(bytes, item.ImageStart);
        put<13, qint32>(bytes, item.ImageLength);
        break;
    default:
        // Angle and barcode items have no writer; only their rectangle is kept.
        rectangle();
        break;
    }
    return bytes;
}

TKzwItemRecord DecodeItemRecord(const TKzwItemBytes &bytes)
{
    TKzwItemRecord item;
    const quint8 type = quint8(bytes[0]);
    // A type byte above the last known one becomes an angle item, which lands in the default
    // branch, so only its rectangle is read.
    item.ItemType = type <= kzwItemBarcodeFont ? TKzwItemType(type) : kzwItemAngle;
    const auto rectangle = [&] {
        item.Top = get<1, qint16>(bytes);
        item.Left = get<3, qint16>(bytes);
        item.Right = get<5, qint16>(bytes);
        item.Bottom = get<7, qint16>(bytes);
    };
    switch (item.ItemType) {
    case kzwItemLabel:
        rectangle();
        item.Alignment = get<9, quint8>(bytes);
        item.BackgroundColor = get<10, quint32>(bytes);
        item.LineWrap = get<14, quint8>(bytes);
        item.LabelStart = get<15, qint32>(bytes);
        item.LabelLength = get<19, qint32>(bytes);
        break;
    case kzwItemFont:
    case kzwItemBarcodeFont:
        item.FontColor = get<1, quint32>(bytes);
        item.FontSize = get<5, qint16>(bytes);
        item.FontStyle = get<7, quint8>(bytes);
        item.FontStart = get<8, qint32>(bytes);
        item.FontLength = get<12, qint32>(bytes);
        break;
    case kzwItemShape:
        rectangle();
        item.ShapeType = QChar(get<9, quint16>(bytes));
        item.BrushColor = get<11, quint32>(bytes);
        item.BrushStyle = get<15, quint8>(bytes);
        item.PenColor = get<16, quint32>(bytes);
        item.PenMode = get<20, quint8>(bytes);
        item.PenStyle = get<21, quint8>(bytes);
        item.PenWidth = get<22, qint16>(bytes);
        break;
    case kzwItemImage:
        rectangle();
        item.ImageStart = get<9, qint32>(bytes);
        item.ImageLength = get<13, qint32>(bytes);
        break;
    default:
        rectangle();
        break;
    }
    return item;
}

// Owns the three descriptors, with -1 for one that is not open. The enum values index fd and also
// the store's sizes, pending spans and windows, so their order has to match the name arrays in
// BeginTemp and OpenTemp.
struct TKzwTempStore::Files
{
    enum { Page, Item, Binary, Count };
    int fd[Count] = {-1, -1, -1};

    void close()
    {
        for (int &handle : fd) {
            if (handle >= 0)
                ::close(handle);
            // Resetting the handle lets close run again, as it does when the destructor follows
            // EndTemp, without closing a number the process may have reused.
            handle = -1;
        }
    }
    ~Files() { close(); }
};

TKzwTempStore::TKzwTempStore() : m_files(std::make_unique<Files>()) {}

// The files live no longer than the store: EndTemp deletes them, and does nothing harmful if
// BeginTemp was never called.
TKzwTempStore::~TKzwTempStore()
{
    EndTemp();
}

// Returns false so that callers can report and leave in one statement. Without a handler the
// message is dropped and only the false remains.
bool TKzwTempStore::fail(const QString &message)
{
    if (m_onError)
        m_onError(message);
    return false;
}

// Plain joining works because chooseFolder leaves FilePath ending in a slash.
QString TKzwTempStore::fullName(const QString &name) const
{
    return m_names.FilePath + name;
}

// Uses the given folder only in the kzwTempRequired mode; otherwise it makes a new one.
// m_privateFolder is filled only in the second case, which tells EndTemp whether the folder itself
// is to be removed.
bool TKzwTempStore::chooseFolder(const QString &folder, TKzwTempMode mode)
{
    m_privateFolder.clear();
    if (!folder.isEmpty() && mode == kzwTempRequired) {
        QString path = folder;
        // A relative folder is taken from the program's directory, not from the current directory,
        // which can change while the program runs.
        if (QFileInfo(path).isRelative())
            path = QCoreApplication::applicationDirPath() + u'/' + path;
        const QByteArray name = QFile::encodeName(path);
        // An existing folder is accepted as it is. mkdir creates just the last level, so a missing
        // parent ends in the error.
        if (!QFileInfo(path).isDir() && ::mkdir(name.constData(), 0700) != 0)
            return fail(QStringLiteral("Error: Cannot create the folder ") + path +
                        QStringLiteral(": ") + errnoText());
        m_names.FilePath = path.endsWith(u'/') ? path : path + u'/';
        return true;
    }
    // A folder of the store's own: nobody else can plant or read files in it.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tallyhall-XXXXXX"));
    // mkdtemp writes the chosen name over the X characters in this buffer, which is why the buffer
    // must be writable and is decoded only afterwards.
    if (!::mkdtemp(pattern.data()))
        return fail(QStringLiteral("Error: Cannot create a temporary folder: ") + errnoText());
    m_privateFolder = QFile::decodeName(pattern);
    m_names.FilePath = m_privateFolder + u'/';
    return true;
}

// Tries 4096 numbers from fff down to 000 until the four names built from one number are all free.
// m_names changes only on success, so a failed search leaves the folder path for the caller's
// message.
bool TKzwTempStore::chooseId()
{
    for (int id = 0xfff; id >= 0; --id) {
        // Padded to three hexadecimal digits: 4095 gives fff and 10 gives 00a.
        const QString hex = QStringLiteral("%1").arg(id, 3, 16, QChar(u'0'));
        TKzwFileNames names = m_names;
        names.PageFileName = QStringLiteral("~qxv1") + hex + QStringLiteral(".tmp");
        names.ItemFileName = QStringLiteral("~qxv2") + hex + QStringLiteral(".tmp");
        names.BinaryFileName = QStringLiteral("~qxv3") + hex + QStringLiteral(".tmp");
        names.TempBmpFilename = QStringLiteral("~qxv4") + hex + QStringLiteral(".bmp");
        // A link counts as taken, dangling or not.
        if (lexists(names.FilePath + names.PageFileName) ||
            lexists(names.FilePath + names.ItemFileName) ||
            lexists(names.FilePath + names.BinaryFileName) ||
            lexists(names.FilePath + names.TempBmpFilename))
            continue;
        m_names = names;
        return true;
    }
    return false;
}

bool TKzwTempStore::BeginTemp(const QString &folder, TKzwTempMode mode)
{
    // A store that is still there is deleted first, so a second BeginTemp discards the earlier
    // run.
    EndTemp();
    m_names = TKzwFileNames();
    if (!chooseFolder(folder, mode))
        return false;
    if (!chooseId()) {
        // Copied first because EndTemp clears m_names, and the message needs the path.
        const QString path = m_names.FilePath;
        EndTemp();
        return fail(kNoFreeName + path);
    }
    m_buffer = std::make_unique<std::array<char, kzwBufferSize>>();
    const QString names[Files::Count] = {m_names.PageFileName, m_names.ItemFileName,
                                         m_names.BinaryFileName};
    for (int file = 0; file < Files::Count; ++file) {
        const QByteArray path = QFile::encodeName(fullName(names[file]));
        // O_EXCL makes the create fail if the name was taken after chooseId looked, so an existing
        // file is not opened or overwritten. The mode gives access to the owner alone.
        m_files->fd[file] =
            ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_files->fd[file] < 0) {
            // Built before the clean-up below, which can change errno and resets the names.
            const QString message = QStringLiteral("Error: Cannot create ") +
                                    fullName(names[file]) + QStringLiteral(": ") + errnoText();
            m_files->close();
            // Only the files this store made are removed.
            for (int made = 0; made < file; ++made)
                ::unlink(QFile::encodeName(fullName(names[made])).constData());
            const QString privateFolder = m_privateFolder;
            if (!privateFolder.isEmpty())
                ::rmdir(QFile::encodeName(privateFolder).constData());
            m_privateFolder.clear();
            m_names = TKzwFileNames();
            m_buffer.reset();
            return fail(message);
        }
    }
    // m_exists says the files are on disk, m_open that their descriptors can be used. CloseTemp
    // clears only the second, which is what lets OpenTemp reopen the same files.
    m_exists = true;
    m_open = true;
    m_writeOptions = kzwOptionUtf8;
    m_readOptions = kzwOptionUtf8;
    m_pageCount = 0;
    m_itemCount = 0;
    m_itemPosition = m_itemEnd = 0;
    m_bytesRead = 0;
    forgetBuffers();
    m_sizes.fill(0);
    // Record 0 is taken by the global data from the start, so page n sits at n * 18 and the first
    // page at byte 18. SaveGlobalData overwrites this record later.
    TKzwPageRecord global;
    global.PageType = kzwPageGlobal;
    const TKzwPageBytes bytes = EncodePageRecord(global);
    return writeAt(Files::Page, 0, bytes.data(), kzwPageRecordSize);
}

// The size includes gathered bytes that are not on disk yet, so an append finds the right offset
// without a flush. It is -1 while the file is closed.
qint64 TKzwTempStore::fileSize(int file) const
{
    return m_files->fd[file] < 0 ? -1 : m_sizes[size_t(file)];
}

// Writes the gathered bytes at their offset and empties the span, on failure too, so a later flush
// does not retry them.
bool TKzwTempStore::flush(int file)
{
    Span &pending = m_pending[size_t(file)];
    if (pending.bytes.isEmpty())
        return true;
    qint64 done = 0;
    const qint64 size = pending.bytes.size();
    while (done < size) {
        const ssize_t put = ::pwrite(m_files->fd[file], pending.bytes.constData() + done,
                                     size_t(size - done), off_t(pending.at + done));
        if (put < 0 && errno == EINTR)
            continue;
        // pwrite may take only part of the bytes, hence the loop. A result of 0 is treated as a
        // failure, since repeating it might not end.
        if (put <= 0) {
            pending.bytes.resize(0);
            return fail(QStringLiteral("Error: ") + errnoText());
        }
        done += put;
    }
    pending.bytes.resize(0);
    return true;
}

bool TKzwTempStore::flushAll()
{
    bool flushed = true;
    for (int file = 0; file < kFileCount; ++file)
        flushed = flush(file) && flushed;
    return flushed;
}

// Pending bytes are dropped here, not written. CloseTemp and OpenTemp therefore flush before
// calling it; EndTemp need not, as it deletes the files.
void TKzwTempStore::forgetBuffers()
{
    for (int file = 0; file < kFileCount; ++file) {
        m_pending[size_t(file)] = Span();
        m_window[size_t(file)] = Span();
    }
    m_pageTextsLoaded = false;
}

// Reads one stretch of a file into its window, replacing what was there. With quiet set, a failed
// read gives no message and returns true with an empty window, and later reads then go to the file
// through readAt. A failed flush is still reported.
bool TKzwTempStore::loadWindow(int file, qint64 offset, qint64 size, bool quiet)
{
    Span &window = m_window[size_t(file)];
    window.bytes.resize(0);
    if (!flush(file))
        return false;
    window.bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_files->fd[file], window.bytes.data() + done,
                                    size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 is the end of the file: the stretch reaches past what is stored, which is
        // reported as damage, not as a system error.
        if (got <= 0) {
            window.bytes.resize(0);
            return quiet || fail(got < 0 ? QStringLiteral("Error: ") + errnoText() : kDamaged);
        }
        done += got;
    }
    window.at = offset;
    m_bytesRead += size;
    return true;
}

bool TKzwTempStore::readAt(int file, qint64 offset, char *data, qint64 size)
{
    if (!m_open)
        return fail(kNoStore);
    // The window serves a read only if it holds the whole range. A window at 240 with 48 bytes
    // covers items 10 and 11, so 24 bytes at 264 come from memory and 24 at 288 do not. It cannot
    // be stale, because writeAt empties it and loadWindow flushes first.
    const Span &window = m_window[size_t(file)];
    if (offset >= window.at && offset + size <= window.at + window.bytes.size()) {
        std::memcpy(data, window.bytes.constData() + (offset - window.at), size_t(size));
        return true;
    }
    // Gathered bytes are not visible to pread until they are written.
    if (!flush(file))
        return false;
    qint64 done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(m_files->fd[file], data + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail(got < 0 ? QStringLiteral("Error: ") + errnoText() : kDamaged);
        done += got;
    }
    m_bytesRead += size;
    return true;
}

// True means the bytes were accepted, not that they are on disk: a disk error may show only at a
// later flush, at the latest in CloseTemp.
bool TKzwTempStore::writeAt(int file, qint64 offset, const char *data, qint64 size)
{
    if (!m_open)
        return fail(kNoStore);
    // The write may overlap the window, so the window is given up. For the binary file the flag is
    // cleared too, letting the next short read load the page's texts again.
    m_window[size_t(file)].bytes.resize(0);
    if (file == Files::Binary)
        m_pageTextsLoaded = false;
    Span &pending = m_pending[size_t(file)];
    // Only what continues the gathered bytes joins them; anything else writes them first, so
    // the file sees the writes in their order.
    if (!pending.bytes.isEmpty() && offset != pending.at + pending.bytes.size() && !flush(file))
        return false;
    if (pending.bytes.isEmpty())
        pending.at = offset;
    pending.bytes.append(data, size);
    // Rewriting an earlier record must not shrink the size: with 54 bytes stored, a write of 18 at
    // offset 0 leaves 54.
    m_sizes[size_t(file)] = qMax(m_sizes[size_t(file)], offset + size);
    return pending.bytes.size() < kzwGatherSize || flush(file);
}

// Appends a record for the page and notes in it where its items begin, so a page's items are one
// unbroken run. EndPage finds the record by PageNumber, so pages have to be numbered from 1 in the
// order they are begun.
bool TKzwTempStore::BeginPage(TKzwPageRecord &page)
{
    page.PageType = kzwPagePage;
    page.FirstObject = m_itemCount;
    const qint64 end = fileSize(Files::Page);
    if (end < 0)
        return fail(kNoStore);
    const TKzwPageBytes bytes = EncodePageRecord(page);
    // Rounds down to a whole record, so a size of 40 would put the new one at 36.
    if (!writeAt(Files::Page, end - end % kzwPageRecordSize, bytes.data(), kzwPageRecordSize))
        return false;
    ++m_pageCount;
    return true;
}

bool TKzwTempStore::SaveItem(const TKzwItemRecord &item)
{
    const TKzwItemBytes bytes = EncodeItemRecord(item);
    // The position comes from the count, which moves only after an accepted write, so a refused
    // item leaves no gap. The 64-bit product keeps large counts from overflowing.
    if (!writeAt(Files::Item, qint64(m_itemCount) * kzwItemRecordSize, bytes.data(),
                 kzwItemRecordSize))
        return false;
    ++m_itemCount;
    return true;
}

// Appends the text to the binary file. The length counts bytes, not characters: an accented letter
// such as é takes two in UTF-8 and one otherwise. An empty text succeeds with length 0 and writes
// nothing.
bool TKzwTempStore::SaveString(const QString &text, qint32 &offset, qint32 &length)
{
    QByteArray bytes;
    if (m_writeOptions & kzwOptionUtf8) {
        bytes = text.toUtf8();
    } else {
        // One byte per character: its low eight bits.
        bytes.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = char(text.at(i).unicode() & 0xff);
    }
    const qint64 end = fileSize(Files::Binary);
    // Items store offsets and lengths in 32 bits, so the binary file must stay within 2147483647
    // bytes.
    if (end < 0 || end + bytes.size() > std::numeric_limits<qint32>::max())
        return fail(kNoStore);
    offset = qint32(end);
    length = qint32(bytes.size());
    // Long texts go through the buffer in pieces.
    for (qsizetype done = 0; done < bytes.size(); done += kzwBufferSize) {
        const qsizetype piece = qMin<qsizetype>(kzwBufferSize, bytes.size() - done);
        std::memcpy(m_buffer->data(), bytes.constData() + done, size_t(piece));
        if (!writeAt(Files::Binary, end + done, m_buffer->data(), piece))
            return false;
    }
    return true;
}

bool TKzwTempStore::SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length)
{
    const qint64 end = fileSize(Files::Binary);
    if (end < 0 || end + bitmap.size() > std::numeric_limits<qint32>::max())
        return fail(kNoStore);
    for (qsizetype done = 0; done < bitmap.size(); done += kzwBufferSize) {
        const qsizetype piece = qMin<qsizetype>(kzwBufferSize, bitmap.size() - done);
        std::memcpy(m_buffer->data(), bitmap.constData() + done, size_t(piece));
        if (!writeAt(Files::Binary, end + done, m_buffer->data(), piece))
            return false;
    }
    // Set only once every piece was accepted, so after a failed write the caller's values are
    // unchanged. SaveString sets its own before writing.
    start = qint32(end);
    length = qint32(bitmap.size());
    return true;
}

// Writes the page record again over the one from BeginPage, now that the number of its items can
// be known.
bool TKzwTempStore::EndPage(const TKzwPageRecord &page)
{
    const qint64 records = fileSize(Files::Page) / kzwPageRecordSize;
    // Record 0 is not a page, so three records allow pages 1 and 2. A closed store has size -1,
    // which divides to 0 records and so fails here too.
    if (page.PageNumber < 1 || page.PageNumber >= records)
        return fail(kDamaged);
    TKzwPageRecord stored = page;
    stored.PageType = kzwPagePage;
    const TKzwPageBytes bytes = EncodePageRecord(stored);
    return writeAt(Files::Page, qint64(page.PageNumber) * kzwPageRecordSize, bytes.data(),
                   kzwPageRecordSize);
}

// OpenTemp takes the page count and the text encoding from this record. BeginTemp sets writing to
// UTF-8, so Options must carry kzwOptionUtf8, or ReadString will read those texts as Latin-1 after
// reopening.
bool TKzwTempStore::SaveGlobalData(const TKzwPageRecord &global)
{
    TKzwPageRecord stored = global;
    stored.PageType = kzwPageGlobal;
    const TKzwPageBytes bytes = EncodePageRecord(stored);
    return writeAt(Files::Page, 0, bytes.data(), kzwPageRecordSize);
}

// Writes what is gathered and closes the descriptors but keeps files and names, so OpenTemp can
// follow. Closing twice is harmless and gives true the second time.
bool TKzwTempStore::CloseTemp()
{
    if (!m_exists)
        return false;
    const bool flushed = !m_open || flushAll();
    forgetBuffers();
    m_files->close();
    m_open = false;
    return flushed;
}

bool TKzwTempStore::OpenTemp()
{
    if (!m_exists)
        return fail(kNoStore);
    // The sizes are taken from the disk again below, so gathered bytes have to be there first.
    if (m_open)
        flushAll();
    forgetBuffers();
    m_files->close();
    m_open = false;
    const QString names[Files::Count] = {m_names.PageFileName, m_names.ItemFileName,
                                         m_names.BinaryFileName};
    for (int file = 0; file < Files::Count; ++file) {
        const QByteArray path = QFile::encodeName(fullName(names[file]));
        // Without O_CREAT a file that has vanished is an error and is not replaced by an empty
        // one.
        m_files->fd[file] = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_files->fd[file] < 0) {
            const QString message = QStringLiteral("Error: Cannot open ") + fullName(names[file]) +
                                    QStringLiteral(": ") + errnoText();
            m_files->close();
            return fail(message);
        }
    }
    for (int file = 0; file < Files::Count; ++file) {
        struct stat info;
        m_sizes[size_t(file)] = ::fstat(m_files->fd[file], &info) == 0 ? qint64(info.st_size) : -1;
    }
    // Has to be set before ReadGlobalData, because readAt refuses a store that is not open.
    m_open = true;
    m_itemPosition = m_itemEnd = 0;
    // The global record's page count and the item count must fit the files as they are.
    const qint64 pageBytes = fileSize(Files::Page);
    const qint64 itemBytes = fileSize(Files::Item);
    TKzwPageRecord global;
    if (pageBytes < kzwPageRecordSize || !ReadGlobalData(global))
        return fail(kDamaged);
    // The page count may run ahead of the records while a run is written: each page is
    // checked against the file when it is read.
    if (global.PageCount < 0 || pageBytes % kzwPageRecordSize != 0 ||
        itemBytes % kzwItemRecordSize != 0 || itemBytes / kzwItemRecordSize > INT32_MAX)
        return fail(kDamaged);
    m_pageCount = global.PageCount;
    // The check above bounds the quotient, so the cast loses nothing: 240 bytes give 10 items.
    m_itemCount = qint32(itemBytes / kzwItemRecordSize);
    m_readOptions = global.Options;
    // Texts added later (none are, but an opened archive must stay one encoding) match.
    m_writeOptions = global.Options & kzwOptionUtf8;
    return true;
}

bool TKzwTempStore::ReadGlobalData(TKzwPageRecord &global)
{
    TKzwPageBytes bytes{};
    if (!readAt(Files::Page, 0, bytes.data(), kzwPageRecordSize))
        return false;
    if (quint8(bytes[0]) != kzwPageGlobal)
        return fail(kDamaged);
    global = DecodePageRecord(bytes);
    return true;
}

// Call this before ReadItem. The item range is emptied first, so after a failure ReadItem returns
// nothing instead of going on with the previous page.
bool TKzwTempStore::ReadPageData(int pageNumber, TKzwPageRecord &page)
{
    m_itemPosition = m_itemEnd = 0;
    if (pageNumber < 1 || pageNumber > m_pageCount ||
        qint64(pageNumber + 1) * kzwPageRecordSize > fileSize(Files::Page))
        return fail(kDamaged);
    TKzwPageBytes bytes{};
    if (!readAt(Files::Page, qint64(pageNumber) * kzwPageRecordSize, bytes.data(),
                kzwPageRecordSize))
        return false;
    if (quint8(bytes[0]) != kzwPagePage)
        return fail(kDamaged);
    const TKzwPageRecord read = DecodePageRecord(bytes);
    // The items named by the record must all exist. The sum is made in 64 bits because two large
    // 32-bit values could overflow.
    if (read.FirstObject < 0 || read.NumberOfObjects < 0 ||
        qint64(read.FirstObject) + read.NumberOfObjects > m_itemCount)
        return fail(kDamaged);
    page = read;
    m_itemPosition = read.FirstObject;
    m_itemEnd = qint64(read.FirstObject) + read.NumberOfObjects;
    // The text window still belongs to the page read before. It is reloaded when a text is first
    // asked for, so a page whose texts are not read costs nothing.
    m_pageTextsLoaded = false;
    // A page far larger than any report makes is read record by record.
    const qint64 itemBytes = qint64(read.NumberOfObjects) * kzwItemRecordSize;
    // The result is ignored because the window only saves reads: without it, ReadItem gets each
    // record from the file.
    if (itemBytes > 0 && itemBytes <= kzwPageReadLimit)
        loadWindow(Files::Item, qint64(read.FirstObject) * kzwItemRecordSize, itemBytes, true);
    return true;
}

// Loads in one read the stretch of the binary file that spans the page's texts. With texts at 100
// to 120 and 300 to 340 the window runs from 100 to 340. The flag is set first, so a page that
// cannot be loaded is not tried again at every text.
void TKzwTempStore::loadPageTexts()
{
    m_pageTextsLoaded = true;
    const Span &items = m_window[Files::Item];
    // These starting values make the range empty, so a page without texts, or without an item
    // window, fails the test high > low and loads nothing.
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = -1;
    for (qsizetype at = 0; at + kzwItemRecordSize <= items.bytes.size(); at += kzwItemRecordSize) {
        TKzwItemBytes bytes;
        std::memcpy(bytes.data(), items.bytes.constData() + at, kzwItemRecordSize);
        const TKzwItemRecord item = DecodeItemRecord(bytes);
        qint64 start = -1, length = 0;
        if (item.ItemType == kzwItemLabel) {
            start = item.LabelStart;
            length = item.LabelLength;
        } else if (item.ItemType == kzwItemFont || item.ItemType == kzwItemBarcodeFont) {
            start = item.FontStart;
            length = item.FontLength;
        }
        if (start < 0 || length <= 0)
            continue;
        low = qMin(low, start);
        high = qMax(high, start + length);
    }
    // Cut to the file's end, so one wrong length does not make the whole read fail. Whatever lies
    // between the texts, pictures included, counts towards the limit.
    high = qMin(high, fileSize(Files::Binary));
    if (high > low && high - low <= kzwPageReadLimit)
        loadWindow(Files::Binary, low, high - low, true);
}

// Gives the next item of the page chosen by ReadPageData. False means either the end of the page
// or a failed read; only the failure reaches the error handler.
bool TKzwTempStore::ReadItem(TKzwItemRecord &item)
{
    if (m_itemPosition >= m_itemEnd)
        return false;
    TKzwItemBytes bytes{};
    if (!readAt(Files::Item, m_itemPosition * kzwItemRecordSize, bytes.data(), kzwItemRecordSize))
        return false;
    ++m_itemPosition;
    item = DecodeItemRecord(bytes);
    return true;
}

// Serves texts and pictures alike. A failure gives an empty array, which looks the same as a
// stored length of 0, so a caller that must tell them apart compares the size with the length it
// asked for.
QByteArray TKzwTempStore::ReadImageBytes(qint32 offset, qint32 length)
{
    if (!m_open) {
        fail(kNoStore);
        return QByteArray();
    }
    if (offset < 0 || length < 0 || qint64(offset) + length > fileSize(Files::Binary)) {
        fail(kDamaged);
        return QByteArray();
    }
    // Only a request that fits the buffer sets off the loading of the page's texts; a larger one,
    // as a picture often is, goes straight to the file.
    if (!m_pageTextsLoaded && length <= kzwBufferSize)
        loadPageTexts();
    QByteArray bytes;
    bytes.reserve(length);
    for (qint64 done = 0; done < length; done += kzwBufferSize) {
        const qint64 piece = qMin<qint64>(kzwBufferSize, length - done);
        if (!readAt(Files::Binary, offset + done, m_buffer->data(), piece))
            return QByteArray();
        bytes.append(m_buffer->data(), piece);
    }
    return bytes;
}

QString TKzwTempStore::ReadString(qint32 offset, qint32 length)
{
    const QByteArray bytes = ReadImageBytes(offset, length);
    // Reads with the encoding named by the global record at OpenTemp, or UTF-8 after BeginTemp.
    return (m_readOptions & kzwOptionUtf8) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// Copies the picture into the store's one bitmap file and returns its path, or an empty string on
// failure. The next call overwrites that file, so use the picture before asking for another;
// EndTemp deletes it.
QString TKzwTempStore::ReadImage(qint32 offset, qint32 length)
{
    const QByteArray bytes = ReadImageBytes(offset, length);
    if (bytes.size() != length)
        return QString();
    const QString name = fullName(m_names.TempBmpFilename);
    // O_TRUNC removes the previous picture, so a shorter one does not keep its tail.
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(QStringLiteral("Error: Cannot create ") + name + QStringLiteral(": ") + errnoText());
        return QString();
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += put;
    }
    ::close(fd);
    if (done != bytes.size()) {
        fail(QStringLiteral("Error: Cannot write ") + name);
        return QString();
    }
    return name;
}

// Deletes the store and returns whether there was one. The order matters: rmdir works only on an
// empty folder, so the files go first, and the names are cleared last because the paths are built
// from them.
bool TKzwTempStore::EndTemp()
{
    const bool existed = m_exists;
    m_files->close();
    // Names may be chosen without files having been made, as when BeginTemp fails, so files are
    // removed only if the store created them.
    if (existed) {
        for (const QString &name : {m_names.PageFileName, m_names.ItemFileName,
                                    m_names.BinaryFileName, m_names.TempBmpFilename})
            ::unlink(QFile::encodeName(fullName(name)).constData());
    }
    if (!m_privateFolder.isEmpty())
        ::rmdir(QFile::encodeName(m_privateFolder).constData());
    m_privateFolder.clear();
    m_names = TKzwFileNames();
    m_buffer.reset();
    forgetBuffers();
    m_exists = m_open = false;
    m_pageCount = m_itemCount = 0;
    m_itemPosition = m_itemEnd = 0;
    return existed;
}
