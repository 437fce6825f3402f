#pragma once

#include "reportwriter/core/kzwPageStore.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>

// The page store of a report run on disk: a page file of 18-byte records (record 0 the global
// record, record n page n), an item file of 24-byte records and a binary file of texts and
// images, plus a scratch file for one image at a time. Records are written field by field,
// little-endian, so the files read the same on every machine and inside archives.

enum TKzwTempMode { kzwTempOptional, kzwTempRequired };

inline constexpr int kzwPageRecordSize = 18;
inline constexpr int kzwItemRecordSize = 24;
/// Texts and images pass through the store in pieces of this size.
inline constexpr int kzwBufferSize = 8192;
/// Writes are gathered up to this size before they reach a file.
inline constexpr int kzwGatherSize = 65536;
/// A page's items and texts are read in one piece up to this size.
inline constexpr qint64 kzwPageReadLimit = 4 << 20;

using TKzwPageBytes = std::array<char, kzwPageRecordSize>;
using TKzwItemBytes = std::array<char, kzwItemRecordSize>;

/// The stored form of a page record (global or page, by `PageType`) and back.
TKzwPageBytes EncodePageRecord(const TKzwPageRecord &record);
TKzwPageRecord DecodePageRecord(const TKzwPageBytes &bytes);
/// The stored form of an item record (its fields by `ItemType`) and back.
TKzwItemBytes EncodeItemRecord(const TKzwItemRecord &item);
TKzwItemRecord DecodeItemRecord(const TKzwItemBytes &bytes);

/// The four file names of a store with that id ("~qxv1fff.tmp", ...).
struct TKzwFileNames
{
    QString FilePath;
    QString PageFileName;
    QString ItemFileName;
    QString BinaryFileName;
    QString TempBmpFilename;
};

/// One run's page store. Its files are created exclusively in a folder of its own (mode 0700)
/// unless a folder is required, never through a link, and removed by EndTemp. Reading checks
/// every record and offset against the files' sizes, so a damaged or hostile store (from an
/// archive) is refused, not followed. Each failure is passed to the error handler and the
/// operation answers false.
class TKzwTempStore
{
public:
    /// Receives the message of each failure (by default nothing is shown).
    using ErrorHandler = std::function<void(const QString &message)>;

    TKzwTempStore();
    ~TKzwTempStore();
    TKzwTempStore(const TKzwTempStore &) = delete;
    TKzwTempStore &operator=(const TKzwTempStore &) = delete;

    void SetErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }

    /// Ends any store, then creates empty files with an all-zero global record. With no folder
    /// (or `kzwTempOptional` and a TEMP folder) the files go in a new private folder under the
    /// temporary folder; otherwise in `folder`, made (one level, mode 0700) when missing.
    bool BeginTemp(const QString &folder, TKzwTempMode mode);
    bool IsOpen() const { return m_open; }
    bool Exists() const { return m_exists; }
    const TKzwFileNames &Names() const { return m_names; }

    // Writing.
    bool BeginPage(TKzwPageRecord &page);
    bool SaveItem(const TKzwItemRecord &item);
    /// Appends a text; `length` is what the item stores (bytes when UTF-8, else characters).
    bool SaveString(const QString &text, qint32 &offset, qint32 &length);
    /// Appends an image's bytes (a complete picture file) through the scratch file.
    bool SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length);
    bool EndPage(const TKzwPageRecord &page);
    bool SaveGlobalData(const TKzwPageRecord &global);
    qint32 ItemCount() const { return m_itemCount; }

    /// Closes the files; names stay. False when there is no store.
    bool CloseTemp();
    /// Reopens the files for reading and writing and checks the global record against them.
    bool OpenTemp();

    // Reading.
    bool ReadGlobalData(TKzwPageRecord &global);
    /// Reads page n (1 to PageCount) and positions the item reader at its first item.
    bool ReadPageData(int pageNumber, TKzwPageRecord &page);
    /// The next item of the page read last; false past its last item.
    bool ReadItem(TKzwItemRecord &item);
    /// Empty (after reporting) when the text lies outside the binary file.
    QString ReadString(qint32 offset, qint32 length);
    /// Copies an image into the scratch file and returns its full name; empty on failure.
    QString ReadImage(qint32 offset, qint32 length);
    /// The image's bytes, read as ReadImage copies them.
    QByteArray ReadImageBytes(qint32 offset, qint32 length);

    /// Closes and deletes the files (and the private folder); true when there was a store.
    bool EndTemp();

    /// Options of the global record read by OpenTemp.
    quint8 Options() const { return m_readOptions; }
    /// Bytes read from the files since the store began (the cost of drawing a page).
    qint64 BytesRead() const { return m_bytesRead; }

private:
    struct Files;
    bool fail(const QString &message);
    QString fullName(const QString &name) const;
    bool chooseFolder(const QString &folder, TKzwTempMode mode);
    bool chooseId();
    bool readAt(int file, qint64 offset, char *data, qint64 size);
    bool writeAt(int file, qint64 offset, const char *data, qint64 size);
    qint64 fileSize(int file) const;
    /// Writes what was gathered for the file.
    bool flush(int file);
    bool flushAll();
    void forgetBuffers();
    /// Reads [offset, offset + size) of the file into its window; false (reported unless
    /// `quiet`) when it cannot.
    bool loadWindow(int file, qint64 offset, qint64 size, bool quiet);
    /// The texts of the page read last, in one read when they lie close together.
    void loadPageTexts();

    static constexpr int kFileCount = 3;
    /// A stretch of a file held in memory.
    struct Span
    {
        qint64 at = 0;
        QByteArray bytes;
    };
    // Appends gather in memory and reach the file in one write; a page's item records and its
    // texts are read in one piece each. A record or text a time would cost a system call each.
    std::array<Span, kFileCount> m_pending;
    std::array<Span, kFileCount> m_window;
    /// The files' sizes, written or not.
    std::array<qint64, kFileCount> m_sizes{};
    bool m_pageTextsLoaded = false;

    ErrorHandler m_onError;
    TKzwFileNames m_names;
    std::unique_ptr<Files> m_files;
    std::unique_ptr<std::array<char, kzwBufferSize>> m_buffer;
    QString m_privateFolder;
    bool m_exists = false;
    bool m_open = false;
    quint8 m_writeOptions = kzwOptionUtf8;
    quint8 m_readOptions = 0;
    qint32 m_pageCount = 0;
    qint32 m_itemCount = 0;
    qint64 m_itemPosition = 0;
    qint64 m_itemEnd = 0;
    qint64 m_bytesRead = 0;
};
