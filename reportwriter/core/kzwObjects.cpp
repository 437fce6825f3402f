/*
 * Implements the objects drawn on a report (labels, memos, shapes, images) and the sections it is
 * divided into. Each Assign override of an object class calls its base first and then copies its
 * own fields, while ReadState hands a read object to the TkzwReport that is its parent. Sections
 * occupy numbered slots from 0 to 28. SectionRequestError checks a request, FindSectionSlot picks
 * a slot for it, and SectionMaximumError words the refusal when there is none. These functions
 * keep no state of their own; FindSectionSlot asks its callbacks which slots are taken.
 */
#include "reportwriter/core/kzwObjects.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/kqbSchema.h"
#include "querytool/core/kqbUtil.h"
#include "reportwriter/core/kzwReport.h"

#include <QFile>
#include <QtEndian>

// ---- TkqbObject ------------------------------------------------------------------------------

TkqbObject::TkqbObject(QObject *parent) : QObject(parent) {}

void TkqbObject::Assign(const TkqbObject *source)
{
    // Only a source of exactly the same class is copied; null or another class leaves the object
    // as it was. The refusal is silent, so an override must test the source again before it copies
    // its own fields.
    if (!source || source->metaObject() != metaObject())
        return;
    m_name = source->m_name;
    Top = source->Top;
    Left = source->Left;
    Height = source->Height;
    Width = source->Width;
}

// The label and shape overrides append to this list, so a name added here reaches them too.
QStringList TkqbObject::AlwaysStored() const
{
    return {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Height"),
            QStringLiteral("Width")};
}

void TkqbObject::SetParentComponent(QObject *parent)
{
    Parent = qobject_cast<TkzwReport *>(parent);
}

bool TkqbObject::ReadState(QObject *parent)
{
    auto *report = qobject_cast<TkzwReport *>(parent);
    if (!report)
        return false;
    // The lambda holds `report` by reference, so it must run before this function returns.
    AttachReadObject([&] { report->LoadObject(this); });
    return true;
}

// ---- TkqbLabel, TkqbMemo ---------------------------------------------------------------------

TkqbLabel::TkqbLabel(QObject *parent) : TkqbObject(parent), Font(new TkzwFont(this))
{
    ObjectType = kqbObjectLabel;
}

void TkqbLabel::Assign(const TkqbObject *source)
{
    TkqbObject::Assign(source);
    const auto *from = qobject_cast<const TkqbLabel *>(source);
    // The base call may have returned without copying, so the exact-class test is repeated: a
    // plain label given a memo stays unchanged.
    if (!from || from->metaObject() != metaObject())
        return;
    Alignment = from->Alignment;
    Caption = from->Caption;
    Color = from->Color;
    // Copies into this label's own font object. Sharing the pointer would tie two labels to one
    // font that is destroyed with its parent.
    Font->Assign(*from->Font);
}

QStringList TkqbLabel::AlwaysStored() const
{
    return TkqbObject::AlwaysStored() << QStringLiteral("Alignment") << QStringLiteral("Color");
}

TkqbMemo::TkqbMemo(QObject *parent) : TkqbLabel(parent)
{
    ObjectType = kqbObjectMemo;
}

void TkqbMemo::Assign(const TkqbObject *source)
{
    TkqbLabel::Assign(source);
    if (const auto *from = qobject_cast<const TkqbMemo *>(source))
        m_memo = from->m_memo;
}

// ---- TkqbShape -------------------------------------------------------------------------------

TkqbShape::TkqbShape(QObject *parent)
    : TkqbObject(parent), Pen(new TkzwPen(this)), Brush(new TkzwBrush(this))
{
    ObjectType = kqbObjectRectangle;
}

void TkqbShape::Assign(const TkqbObject *source)
{
    TkqbObject::Assign(source);
    const auto *from = qobject_cast<const TkqbShape *>(source);
    if (!from)
        return;
    Pen->Assign(*from->Pen);
    Brush->Assign(*from->Brush);
    // One class serves several kinds of shape, so the kind is data to copy here, unlike in a label
    // or memo, whose constructor sets it.
    ObjectType = from->ObjectType;
}

QStringList TkqbShape::AlwaysStored() const
{
    return TkqbObject::AlwaysStored() << QStringLiteral("ObjectType");
}

// ---- TkqbImage -------------------------------------------------------------------------------

QByteArray TkzwBitmap::Data() const
{
    // An empty bitmap gives no bytes at all, not a zero length. Otherwise a 4-byte little-endian
    // length comes first: 70 bytes of bitmap become 46 00 00 00 and then the 70 bytes, 74 in all.
    if (Bytes.isEmpty())
        return QByteArray();
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(quint32(Bytes.size()), reinterpret_cast<uchar *>(data.data()));
    return data + Bytes;
}

void TkzwBitmap::SetData(const QByteArray &data)
{
    if (data.isEmpty()) {
        Bytes.clear();
        return;
    }
    // The length is read only when its four bytes exist.
    const quint32 size =
        data.size() >= 4 ? qFromLittleEndian<quint32>(data.constData()) : quint32(0);
    // The length must match the rest exactly, so both cut and padded data are refused. The throw
    // comes before Bytes is touched, which keeps the old picture.
    if (data.size() < 4 || size != quint32(data.size() - 4))
        throw Exception(QStringLiteral("Bitmap image is not valid"));
    Bytes = data.mid(4);
}

TkqbImage::TkqbImage(QObject *parent) : TkqbObject(parent), m_bitmap(new TkzwBitmap(this))
{
    ObjectType = kqbObjectImage;
}

QSize BitmapSize(const QByteArray &bitmap)
{
    // BITMAPFILEHEADER (14 bytes), then the info header: its size, then width and height.
    if (bitmap.size() < 26 || !bitmap.startsWith("BM"))
        return {};
    // The last field read below starts at offset 22 and takes 4 bytes, hence the minimum of 26.
    const auto *bytes = reinterpret_cast<const uchar *>(bitmap.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    if (headerSize == 12)
        return QSize(qFromLittleEndian<quint16>(bytes + 18),
                     qFromLittleEndian<quint16>(bytes + 20));
    if (bitmap.size() < 26 || headerSize < 40)
        return {};
    // The height is negative in a bitmap stored top row first, so its sign is dropped. A negative
    // width is kept and makes the QSize invalid, which LoadBitmapFile refuses.
    return QSize(qFromLittleEndian<qint32>(bytes + 18),
                 qAbs(qFromLittleEndian<qint32>(bytes + 22)));
}

// Returns an empty string on success, otherwise the error text. `bytes` and `size` are written
// only after every check has passed.
QString LoadBitmapFile(const QString &fileName, QByteArray &bytes, QSize &size)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray read = file.readAll();
    const QSize readSize = BitmapSize(read);
    if (!readSize.isValid())
        return QStringLiteral("Bitmap image is not valid");
    bytes = read;
    size = readSize;
    return QString();
}

void TkqbImage::SetFileName(const QString &fileName)
{
    // Setting the current name again does not reread the file, even if its content has changed.
    if (fileName == m_fileName || fileName == QStringLiteral("<none>"))
        return;
    QByteArray bytes;
    QSize size;
    const QString error = LoadBitmapFile(fileName, bytes, size);
    if (!error.isEmpty()) {
        MsgBox(error, mtError, TMsgDlgButtons(mbOK));
        return;
    }
    m_bitmap->Bytes = bytes;
    Height = size.height();
    Width = size.width();
    // Stored last, so a name that failed to load is not remembered and can be tried again.
    m_fileName = fileName;
}

void TkqbImage::Assign(const TkqbObject *source)
{
    TkqbObject::Assign(source);
    if (const auto *from = qobject_cast<const TkqbImage *>(source))
        m_bitmap->Bytes = from->m_bitmap->Bytes;
}

// ---- TkqbSection -----------------------------------------------------------------------------

TkqbSection::TkqbSection(QObject *AOwner) : TComponent(AOwner) {}

// Copies the same fields that Reset clears; Parent is in neither, so a section stays with its own
// report.
void TkqbSection::Assign(const TkqbSection *source)
{
    if (!source)
        return;
    Position = source->Position;
    GroupField = source->GroupField;
    StartPage = source->StartPage;
    StartNumber = source->StartNumber;
    IsPrinted = source->IsPrinted;
    IsActive = source->IsActive;
    RepeatGroupHeader = source->RepeatGroupHeader;
    PrintedOnce = source->PrintedOnce;
}

void TkqbSection::Reset()
{
    Position = 0;
    GroupField.clear();
    StartPage = StartNumber = RepeatGroupHeader = PrintedOnce = false;
    IsPrinted = true;
    IsActive = false;
}

QStringList TkqbSection::AlwaysStored() const
{
    return {QStringLiteral("Position"),          QStringLiteral("SectionIndex"),
            QStringLiteral("StartPage"),         QStringLiteral("StartNumber"),
            QStringLiteral("RepeatGroupHeader"), QStringLiteral("PrintedOnce")};
}

void TkqbSection::SetParentComponent(QObject *parent)
{
    Parent = qobject_cast<TkzwReport *>(parent);
}

bool TkqbSection::ReadState(QObject *parent)
{
    auto *report = qobject_cast<TkzwReport *>(parent);
    if (!report)
        return false;
    AttachReadObject([&] { report->LoadSection(this); });
    return true;
}

namespace {

QString sectionTypeWord(TkqbSectionType type)
{
    switch (type) {
    case kqbReport:
        return QStringLiteral("Report");
    case kqbPage:
        return QStringLiteral("Page");
    case kqbGroup:
        return QStringLiteral("Group");
    case kqbDetail:
        return QStringLiteral("Detail");
    }
    return QString();
}

} // namespace

// Returns an empty string when the request is acceptable. It belongs before FindSectionSlot, which
// ignores the mode of a Detail section and does not test for a blank group field.
QString SectionRequestError(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField)
{
    if (type == kqbDetail && mode == kqbFooter)
        return QStringLiteral("Error: Detail sections cannot have footers.");
    if (type != kqbGroup && !IsBlank(groupField))
        return QStringLiteral(
            "Error: The Report, Page and Detail sections do not use the Group Field value.");
    if (type == kqbGroup && IsBlank(groupField))
        return QStringLiteral("Error: Group sections require a Group Field value.");
    return QString();
}

// Returns the slot for a new section, or -1 when there is none. `groupFieldOf` is called only for
// slots that `isActive` has confirmed.
int FindSectionSlot(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField,
                    const std::function<bool(int slot)> &isActive,
                    const std::function<QString(int slot)> &groupFieldOf)
{
    const auto sameField = [&](int slot) {
        return CompareText(groupFieldOf(slot), groupField) == 0;
    };
    switch (type) {
    case kqbReport:
    case kqbPage: {
        const int wanted =
            type == kqbReport ? (mode == kqbHeader ? 0 : 27) : (mode == kqbHeader ? 1 : 28);
        return isActive(wanted) ? -1 : wanted;
    }
    case kqbDetail:
        for (int s = 12; s <= 16; ++s) {
            if (!isActive(s))
                return s;
        }
        return -1;
    case kqbGroup:
        break;
    }
    // First pair with the other half of the same field, then scan for a free pair.
    const bool header = mode == kqbHeader;
    // These bounds cover the opposite half: a new header looks through the footers, a new footer
    // through the headers. With a City header in slot 3, a City footer gets slot 25.
    const int pairFirst = header ? 17 : 2;
    const int pairLast = header ? 26 : 11;
    for (int s = pairFirst; s <= pairLast; ++s) {
        if (isActive(s) && sameField(s)) {
            if (!isActive(GetSectionOpposite(s)))
                return GetSectionOpposite(s);
            break;
        }
    }
    // Headers are tried from 2 up and footers from 26 down, so both kinds go through the pairs in
    // the same order: 2 with 26, then 3 with 25.
    const int step = header ? 1 : -1;
    for (int s = header ? 2 : 26; header ? s <= 11 : s >= 17; s += step) {
        if (isActive(s)) {
            if (sameField(s))
                return -1;
            continue;
        }
        // Both halves must be free, or the new section would be paired with another field's group.
        // If slot 26 holds a lone City footer, a Region header skips slot 2 and takes 3 when 25 is
        // free too.
        if (!isActive(GetSectionOpposite(s)))
            return s;
    }
    return -1;
}

// A City group header gives "Group Headers for the [City] field"; a Detail request gives "Detail
// Sections" whatever its mode.
QString SectionMaximumError(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField)
{
    QString text = QStringLiteral("Error: The maximum number of ") + sectionTypeWord(type) + u' ' +
                   (type == kqbDetail   ? QStringLiteral("Section")
                    : mode == kqbHeader ? QStringLiteral("Header")
                                        : QStringLiteral("Footer")) +
                   u's';
    if (type == kqbGroup)
        text += QStringLiteral(" for the [") + groupField + QStringLiteral("] field");
    return text + QStringLiteral(" already exist. ") + QStringLiteral("\r\r") +
           QStringLiteral("This section was not added.");
}

// The mapping is its own inverse. Group slots add up to 28, so 2 pairs with 26 and 11 with 17;
// Detail slots and numbers out of range give -1.
int GetSectionOpposite(int slot)
{
    if (slot == 0)
        return 27;
    if (slot == 27)
        return 0;
    if (slot == 1)
        return 28;
    if (slot == 28)
        return 1;
    if ((slot >= 2 && slot <= 11) || (slot >= 17 && slot <= 26))
        return 28 - slot;
    return -1;
}

// Whatever the tests do not match counts as a group, so the caller must pass a slot from 0 to 28.
TkqbSectionType SectionTypeOfSlot(int slot)
{
    if (slot == 0 || slot == 27)
        return kqbReport;
    if (slot == 1 || slot == 28)
        return kqbPage;
    if (slot >= 12 && slot <= 16)
        return kqbDetail;
    return kqbGroup;
}

TkqbSectionMode SectionModeOfSlot(int slot)
{
    // Detail slots 12 to 16 fall below the limit and count as headers, in line with the rule that
    // they have no footers.
    return slot >= 17 ? kqbFooter : kqbHeader;
}

void RegisterKzwObjectClasses()
{
    using namespace querytool;
    RegisterKqbBriskQueryClasses();
    ObjectTextEnums::Register<TkqbObjectType>(
        {"kqbObjectLabel", "kqbObjectMemo", "kqbObjectRichMemo", "kqbObjectRectangle",
         "kqbObjectCircle", "kqbObjectHorzLine", "kqbObjectVertLine", "kqbObjectImage",
         "kqbObjectBarcode"});
    // TkqbObject itself is not registered, only the classes built on it, and one entry for
    // TkqbShape covers all its kinds.
    ObjectTextClasses::Register<TkqbLabel>();
    ObjectTextClasses::Register<TkqbMemo>();
    ObjectTextClasses::Register<TkqbShape>();
    ObjectTextClasses::Register<TkqbImage>();
    ObjectTextClasses::Register<TkqbSection>();
    ObjectTextClasses::Register<TkzwReport>();
}
