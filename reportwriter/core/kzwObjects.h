#pragma once

#include "platform/core/Component.h"
#include "platform/dataset/Field.h"
#include "querytool/core/ObjectText.h"
#include "querytool/core/kzwGraphics.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class TkzwReport;

// The printable objects and the section slots of a report layout. Ordinals are written into
// report files, so the order of every enumeration here is fixed.

enum TkqbObjectType {
    kqbObjectLabel,
    kqbObjectMemo,
    kqbObjectRichMemo,
    kqbObjectRectangle,
    kqbObjectCircle,
    kqbObjectHorzLine,
    kqbObjectVertLine,
    kqbObjectImage,
    kqbObjectBarcode
};
enum TkqbSectionType { kqbReport, kqbPage, kqbGroup, kqbDetail };
enum TkqbSectionMode { kqbHeader, kqbFooter };

enum TKzwParseToken {
    kzwTokenEmpty,
    kzwTokenString,
    kzwTokenField,
    kzwTokenBeginData,
    kzwTokenEndData,
    kzwTokenDate,
    kzwTokenTime,
    kzwTokenPageNo,
    kzwTokenPageCount,
    kzwTokenSum,
    kzwTokenCount,
    kzwTokenMin,
    kzwTokenMax,
    kzwTokenAverage,
    kzwTokenPercent,
    kzwTokenError,
    kzwTokenFilterLabel,
    kzwTokenFilterMemo,
    kzwTokenFilterLabelUser,
    kzwTokenFilterMemoUser
};

/// One compiled piece of a label's text.
struct TKzwTokenData
{
    TKzwParseToken Token = kzwTokenEmpty;
    /// Input line, 0-based.
    int Index = 0;
    /// First character in that line, 1-based.
    int Start = 0;
    int Count = 0;
    /// Result column of field and total tokens; the error code of an error token.
    int Field = -1;
    bool IsLine = false;
};

/// Base of the printable objects. `Name` is a text of the object's own (any text, may repeat,
/// may be empty), not a component name. Coordinates are pixels from the paper's top-left.
class TkqbObject : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(int Top MEMBER Top)
    Q_PROPERTY(int Left MEMBER Left)
    Q_PROPERTY(int Height MEMBER Height)
    Q_PROPERTY(int Width MEMBER Width)

public:
    explicit TkqbObject(QObject *parent = nullptr);

    QString Name() const { return m_name; }
    virtual void SetName(const QString &name) { m_name = name; }
    /// Copies name and geometry; a source of another class is ignored.
    virtual void Assign(const TkqbObject *source);

    bool NameIsProperty() const override { return true; }
    QStringList AlwaysStored() const override;
    void SetParentComponent(QObject *parent) override;
    /// Appends the object read to its report's object list.
    bool ReadState(QObject *parent) override;

    TkzwReport *Parent = nullptr;
    TkqbObjectType ObjectType = kqbObjectLabel;
    int Tag = 0;
    int Top = 0;
    int Left = 0;
    int Height = 20;
    int Width = 60;
    /// Slot of the section the object belongs to; worked out before each run.
    int SectionIndex = -1;

private:
    QString m_name;
};

class TkqbLabel : public TkqbObject
{
    Q_OBJECT
    Q_PROPERTY(TAlignment Alignment MEMBER Alignment)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(TColorIdent Color READ ColorIdent WRITE SetColorIdent)
    Q_PROPERTY(TkzwFont *Font READ FontObject)

public:
    explicit TkqbLabel(QObject *parent = nullptr);

    TkzwFont *FontObject() const { return Font; }
    TColorIdent ColorIdent() const { return TColorIdent(Color); }
    void SetColorIdent(TColorIdent value) { Color = TColor(value); }
    void SetFont(const TkzwFont &font) { Font->Assign(font); }
    void Assign(const TkqbObject *source) override;
    QStringList AlwaysStored() const override;

    TAlignment Alignment = taLeftJustify;
    QString Caption;
    TColor Color = clWhite;
    TkzwFont *Font;
    /// The compiled text; records are reused, `TokenCount` says how many are valid.
    QList<TKzwTokenData> Tokens;
    quint16 TokenCount = 0;
    /// First output line still to print; -1 none.
    int MemoStart = -1;
};

class TkqbMemo : public TkqbLabel
{
    Q_OBJECT
    Q_PROPERTY(QStringList Memo READ Memo WRITE SetMemo)

public:
    explicit TkqbMemo(QObject *parent = nullptr);

    QStringList Memo() const { return m_memo; }
    void SetMemo(const QStringList &lines) { m_memo = lines; }
    /// The lines joined with nothing between them.
    QString Text() const { return m_memo.join(QString()); }
    void Assign(const TkqbObject *source) override;

private:
    QStringList m_memo{QString()};
};

class TkqbShape : public TkqbObject
{
    Q_OBJECT
    Q_PROPERTY(TkzwPen *Pen READ PenObject)
    Q_PROPERTY(TkzwBrush *Brush READ BrushObject)
    Q_PROPERTY(TkqbObjectType ObjectType MEMBER ObjectType)

public:
    explicit TkqbShape(QObject *parent = nullptr);

    TkzwPen *PenObject() const { return Pen; }
    TkzwBrush *BrushObject() const { return Brush; }
    void Assign(const TkqbObject *source) override;
    QStringList AlwaysStored() const override;

    TkzwPen *Pen;
    TkzwBrush *Brush;
};

/// A bitmap as report files hold it: `Data` is the bitmap file's length (32 bits, little
/// endian) followed by its bytes.
class TkzwBitmap : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QByteArray Data READ Data WRITE SetData)

public:
    using QObject::QObject;

    QByteArray Data() const;
    /// Raises Exception "Bitmap image is not valid" when the length does not match.
    void SetData(const QByteArray &data);

    /// The bitmap file's bytes.
    QByteArray Bytes;
};

/// A picture: the bitmap (a BMP file) is stored in the report file.
class TkqbImage : public TkqbObject
{
    Q_OBJECT
    Q_PROPERTY(TkzwBitmap *Image READ Bitmap)

public:
    explicit TkqbImage(QObject *parent = nullptr);

    TkzwBitmap *Bitmap() const { return m_bitmap; }
    QByteArray Image() const { return m_bitmap->Bytes; }
    void SetImage(const QByteArray &bitmap) { m_bitmap->Bytes = bitmap; }
    QString FileName() const { return m_fileName; }
    /// A name other than the current one and "<none>" loads the bitmap and takes its size;
    /// a failure is shown in an error box and changes nothing.
    void SetFileName(const QString &fileName);
    void Assign(const TkqbObject *source) override;

private:
    TkzwBitmap *m_bitmap;
    QString m_fileName;
};

/// The pixel size of a BMP file's bitmap; an invalid size when the bytes are no bitmap.
QSize BitmapSize(const QByteArray &bitmap);
/// Reads a bitmap file into `bytes` and its size into `size`; on failure returns the message
/// to show ("Bitmap image is not valid" for a file that is no bitmap) and changes neither.
QString LoadBitmapFile(const QString &fileName, QByteArray &bytes, QSize &size);

/// One of the report's 29 section slots.
class TkqbSection : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(int Position MEMBER Position)
    Q_PROPERTY(int SectionIndex MEMBER SectionIndex)
    Q_PROPERTY(QString GroupField MEMBER GroupField)
    Q_PROPERTY(bool StartPage MEMBER StartPage)
    Q_PROPERTY(bool StartNumber MEMBER StartNumber)
    Q_PROPERTY(bool IsPrinted MEMBER IsPrinted)
    Q_PROPERTY(bool RepeatGroupHeader MEMBER RepeatGroupHeader)
    Q_PROPERTY(bool PrintedOnce MEMBER PrintedOnce)

public:
    explicit TkqbSection(QObject *AOwner = nullptr);

    /// Copies the stored settings and IsActive; not the type, mode or slot.
    void Assign(const TkqbSection *source);
    /// Back to an unused slot: position 0, no group field, flags off, printed, inactive.
    void Reset();

    QStringList AlwaysStored() const override;
    void SetParentComponent(QObject *parent) override;
    /// Hands the section read to its report, which puts it into its slot.
    bool ReadState(QObject *parent) override;

    TkzwReport *Parent = nullptr;
    int Position = 0;
    TkqbSectionType SectionType = kqbReport;
    TkqbSectionMode SectionMode = kqbHeader;
    int SectionIndex = -1;
    QString GroupField;
    bool StartPage = false;
    bool StartNumber = false;
    bool IsPrinted = true;
    bool RepeatGroupHeader = false;
    bool PrintedOnce = false;
    bool IsActive = true;

    // Run-time state of the engine.
    int GroupIndex = -1;
    QString GroupValue;
    int RecordNo = -1;
    bool IsStartPending = false;
    bool HasControls = false;
    int Height = 0;
};

/// The refusal of a section that may not be added as asked (a detail footer, a field where none
/// belongs or none where one must be); empty when the request is well formed.
QString SectionRequestError(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField);
/// The slot a new section takes among the 29, or -1 when all of its kind are taken: a group
/// pairs with the other half of its field, and a field has one header and one footer at most.
/// Group fields compare ignoring case, as the engine's check of a layout does.
int FindSectionSlot(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField,
                    const std::function<bool(int slot)> &isActive,
                    const std::function<QString(int slot)> &groupFieldOf);
/// The message for a section that found no free slot.
QString SectionMaximumError(TkqbSectionType type, TkqbSectionMode mode, const QString &groupField);

/// The slot paired with a header or footer (0-27, 1-28, k-(28-k) for groups); -1 for details.
int GetSectionOpposite(int slot);
/// Type and mode a slot has.
TkqbSectionType SectionTypeOfSlot(int slot);
TkqbSectionMode SectionModeOfSlot(int slot);

/// Registers the object and section classes and enumerations for reading (safe to repeat).
void RegisterKzwObjectClasses();
