#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The records of a report run's page store and what the engine needs of the preview that keeps
// them. The records carry the fields of the stored format; their byte layout belongs to the
// store's files.

enum TKzwPageType { kzwPageGlobal, kzwPagePage };
enum TKzwItemType {
    kzwItemLabel,
    kzwItemFont,
    kzwItemShape,
    kzwItemImage,
    kzwItemAngle,
    kzwItemBarcode,
    kzwItemBarcodeFont
};

struct TKzwPageRecord
{
    TKzwPageType PageType = kzwPagePage;
    // Global record.
    quint8 PaperType = 0;
    quint8 PaperOrientation = 0;
    float PaperHeight = 0;
    float PaperWidth = 0;
    qint32 PageCount = 0;
    qint16 PixelsPerInch = 0;
    quint8 Options = 0;
    // Page record.
    qint32 PageNumber = 0;
    qint32 FirstObject = 0;
    qint32 NumberOfObjects = 0;
};

/// One drawing item; which fields count depends on `ItemType`. Rectangles are left, top,
/// right, bottom in pixels from the paper's top-left.
struct TKzwItemRecord
{
    TKzwItemType ItemType = kzwItemLabel;
    qint16 Top = 0;
    qint16 Left = 0;
    qint16 Right = 0;
    qint16 Bottom = 0;
    // Label.
    quint8 Alignment = 0;
    quint32 BackgroundColor = 0;
    quint8 LineWrap = 0;
    qint32 LabelStart = 0;
    qint32 LabelLength = 0;
    // Font.
    quint32 FontColor = 0;
    qint16 FontSize = 0;
    quint8 FontStyle = 0;
    qint32 FontStart = 0;
    qint32 FontLength = 0;
    // Shape.
    QChar ShapeType;
    quint32 BrushColor = 0;
    quint8 BrushStyle = 0;
    quint32 PenColor = 0;
    quint8 PenMode = 0;
    quint8 PenStyle = 0;
    qint16 PenWidth = 0;
    // Image.
    qint32 ImageStart = 0;
    qint32 ImageLength = 0;
};

inline constexpr quint8 kzwLineWrapWords = 16;
inline constexpr quint8 kzwLineWrapSingle = 32;
/// Bit of the global record's `Options`: texts are UTF-8 and their lengths count bytes. Stores
/// without it hold one byte per character (Latin-1).
inline constexpr quint8 kzwOptionUtf8 = 0x01;

/// What the engine calls on the preview that receives a run: the temporary page store and the
/// status of the frame. The preview component implements it; MemoryPreview keeps everything
/// in memory.
class TkzwPreviewBase
{
public:
    virtual ~TkzwPreviewBase();

    /// Expires when the preview goes, so that reports holding it let go of it.
    std::weak_ptr<void> Lifetime() const { return m_lifetime; }

    virtual void ClearCanvas() {}
    virtual void RefreshPage() {}
    /// Marks the preview as receiving a run (true) or done.
    virtual void SetPrinting(bool printing) = 0;
    /// Starts an empty temporary store.
    virtual void BeginTempStore() = 0;
    virtual void BeginPage(const TKzwPageRecord &page) = 0;
    virtual void EndPage(const TKzwPageRecord &page) = 0;
    virtual void SaveItem(const TKzwItemRecord &item) = 0;
    /// Appends a text to the store's binary data; returns its offset and sets the length the
    /// item records (bytes of UTF-8 in a file store).
    virtual qint32 SaveString(const QString &text, qint32 &length) = 0;
    /// Appends an image's bytes; returns start and length.
    virtual void SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length) = 0;
    virtual void SaveGlobal(const TKzwPageRecord &global) = 0;
    /// Closes the store and opens it again for reading (writing may go on).
    virtual void ReopenStore() = 0;
    /// 0 none, 1 preview.
    virtual void SetStatusMode(int) {}
    virtual void SetStatus(const QString &, int) {}

    /// Prints pages (all when first and last are 0); with `pdfFileName` writes a PDF instead.
    virtual bool PrintPages(bool showDialog, int firstPage, int lastPage,
                            const QString &pdfFileName);
    /// Writes the archived report file.
    virtual bool ExportArchive(const QString &fileName, const QString &password);

private:
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

/// A preview that keeps the store in memory, with a text dump of the positioned items.
class MemoryPreview : public TkzwPreviewBase
{
public:
    struct Page
    {
        TKzwPageRecord record;
        QList<TKzwItemRecord> items;
    };

    void SetPrinting(bool printing) override { m_printing = printing; }
    void BeginTempStore() override;
    void BeginPage(const TKzwPageRecord &page) override;
    void EndPage(const TKzwPageRecord &page) override;
    void SaveItem(const TKzwItemRecord &item) override;
    qint32 SaveString(const QString &text, qint32 &length) override;
    void SaveImage(const QByteArray &bitmap, qint32 &start, qint32 &length) override;
    void SaveGlobal(const TKzwPageRecord &global) override { m_global = global; }
    void ReopenStore() override { ++m_reopenCount; }
    void SetStatus(const QString &text, int) override { m_statuses << text; }

    const QList<Page> &Pages() const { return m_pages; }
    const TKzwPageRecord &Global() const { return m_global; }
    bool IsPrinting() const { return m_printing; }
    int ReopenCount() const { return m_reopenCount; }
    const QStringList &Statuses() const { return m_statuses; }
    /// The text an item's start and length point to.
    QString StringAt(qint32 start, qint32 length) const { return m_strings.mid(start, length); }

    /// One line per item of page `page` (1-based): "text <left>,<top>,<right>,<bottom> 'text'",
    /// "font <name> <size> [b][i][u][s] <rgb>", "shape <R|C|H|V|L> <left>,<top>,<right>,
    /// <bottom>", "image <left>,<top>,<right>,<bottom> <bytes>".
    QStringList Dump(int page) const;
    /// The label texts of a page in item order.
    QStringList Texts(int page) const;

private:
    QList<Page> m_pages;
    TKzwPageRecord m_global;
    QString m_strings;
    QByteArray m_images;
    QStringList m_statuses;
    bool m_printing = false;
    int m_reopenCount = 0;
    int m_itemCount = 0;
};
