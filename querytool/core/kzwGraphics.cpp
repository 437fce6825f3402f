/*
 * Converts font sizes between points and stored pixel heights, copies and compares drawing
 * attributes, and turns colours into plain RGB. RegisterKzwGraphics gives the object-text layer
 * the names under which enumerations, sets and colours are written, so it has to run before fonts,
 * pens or brushes are streamed by name.
 */
#include "querytool/core/kzwGraphics.h"

#include "controls/core/DpiScaling.h"

TkzwFont::TkzwFont(QObject *parent) : QObject(parent), PixelsPerInch(zbvPixelsPerInch)
{
    SetSize(10);
}

int TkzwFont::Size() const
{
    if (Height >= 0)
        return Height;
    return qRound(-Height * 72.0 / PixelsPerInch);
}

void TkzwFont::SetSize(int points)
{
    // The minus sign marks a character height. At 96 pixels per inch, 10 points give 13.33, stored
    // as -13; Size() turns that into 9.75 and rounds back to 10.
    Height = -qRound(points * double(PixelsPerInch) / 72.0);
}

void TkzwFont::Assign(const TkzwFont &source)
{
    Color = source.Color;
    Name = source.Name;
    Style = source.Style;
    // Height means nothing without its density, so the two are copied together.
    PixelsPerInch = source.PixelsPerInch;
    Height = source.Height;
}

bool TkzwFont::SameAs(const TkzwFont &other) const
{
    // Compares points, not Height, so -13 at 96 and -17 at 120 pixels per inch both count as size
    // 10.
    return Name == other.Name && Color == other.Color && Size() == other.Size() &&
           Style == other.Style;
}

QStringList TkzwFont::AlwaysStored() const
{
    return {QStringLiteral("Color"), QStringLiteral("Height"), QStringLiteral("Name"),
            QStringLiteral("Style")};
}

void TkzwPen::Assign(const TkzwPen &source)
{
    Color = source.Color;
    Mode = source.Mode;
    Style = source.Style;
    Width = source.Width;
}

void TkzwBrush::Assign(const TkzwBrush &source)
{
    Color = source.Color;
    Style = source.Style;
}

quint32 ColorToRGB(TColor color)
{
    if (color < 0) {
        // Negative values are system colours, with the index in the low byte.
        switch (color & 0xFF) {
        case 5:  // window
        case 14: // highlight text
        case 20: // button highlight
            return 0xFFFFFF;
        case 15: // button face
            return 0xF0F0F0;
        case 16: // button shadow
        case 17: // grey text
            return 0xA0A0A0;
        default:
            return 0;
        }
    }
    return quint32(color) & 0xFFFFFF;
}

void RegisterKzwGraphics()
{
    using namespace querytool;
    // Names are matched by position, so keep each list in the enumerators' order.
    ObjectTextEnums::RegisterSet<TFontStyles>({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    ObjectTextEnums::Register<TPenStyle>(
        {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
    ObjectTextEnums::Register<TPenMode>({"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy",
                                         "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
                                         "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
                                         "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
    QList<QPair<QString, qint64>> colors;
    for (const TIdentValue &color : ColorIdents)
        colors.append({QLatin1String(color.name), color.value});
    ObjectTextEnums::RegisterIdents<TColorIdent>(colors);
    ObjectTextEnums::Register<TBrushStyle>({"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                            "bsFDiagonal", "bsBDiagonal", "bsCross",
                                            "bsDiagCross"});
}
