#pragma once

#include "platform/core/Colors.h"
#include "querytool/core/ObjectText.h"

#include <QFlags>
#include <QObject>
#include <QString>

// The drawing attributes a report stores with its objects: font, pen and brush, streamed as
// nested values ("Font.Name = 'Arial'"). Widget-free; the preview turns them into Qt's own.

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

/// What colour properties are streamed as: a colour's name ("clWhite") where it has one,
/// else its number.
enum TColorIdent : int {};

/// A font: `Height` is the class library's stored form (negative: the character height in
/// pixels at `PixelsPerInch`), `Size` the points it stands for.
class TkzwFont : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(TColorIdent Color READ ColorIdent WRITE SetColorIdent)
    Q_PROPERTY(int Height MEMBER Height)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(TFontStyles Style MEMBER Style)

public:
    /// Arial 10 at the screen's density.
    explicit TkzwFont(QObject *parent = nullptr);
    TColorIdent ColorIdent() const { return TColorIdent(Color); }
    void SetColorIdent(TColorIdent value) { Color = TColor(value); }

    int Size() const;
    void SetSize(int points);
    void Assign(const TkzwFont &source);
    bool SameAs(const TkzwFont &other) const;
    QStringList AlwaysStored() const override;
    bool NameIsProperty() const override { return true; }

    TColor Color = clBlack;
    int Height = -13;
    QString Name = QStringLiteral("Arial");
    TFontStyles Style;
    /// The density `Height` is measured in: the screen's.
    int PixelsPerInch = 96;
};

class TkzwPen : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(TColorIdent Color READ ColorIdent WRITE SetColorIdent)
    Q_PROPERTY(TPenMode Mode MEMBER Mode)
    Q_PROPERTY(TPenStyle Style MEMBER Style)
    Q_PROPERTY(int Width MEMBER Width)

public:
    using QObject::QObject;
    void Assign(const TkzwPen &source);
    TColorIdent ColorIdent() const { return TColorIdent(Color); }
    void SetColorIdent(TColorIdent value) { Color = TColor(value); }

    TColor Color = clBlack;
    TPenMode Mode = pmCopy;
    TPenStyle Style = psSolid;
    int Width = 1;
};

class TkzwBrush : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(TColorIdent Color READ ColorIdent WRITE SetColorIdent)
    Q_PROPERTY(TBrushStyle Style MEMBER Style)

public:
    using QObject::QObject;
    void Assign(const TkzwBrush &source);
    TColorIdent ColorIdent() const { return TColorIdent(Color); }
    void SetColorIdent(TColorIdent value) { Color = TColor(value); }

    TColor Color = clWhite;
    TBrushStyle Style = bsClear;
};

/// The RGB value of a colour (red in the low byte); system colours map to their usual values.
quint32 ColorToRGB(TColor color);

/// Registers the drawing enumerations and sets with the object-text layer (safe to repeat).
void RegisterKzwGraphics();
