/*
 * Measures and wraps report text by turning each report font into a Qt font sized in pixels, then
 * asking Qt's font metrics or text layout.
 */
#include "reportwriter/kzwFontMeasure.h"

#include "controls/core/DpiScaling.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>

namespace {

QFont qtFont(const TkzwFont &font)
{
    QFont result(font.Name);
    // Points become pixels at 72 points to the inch: at 96 pixels per inch, 10 points give 13.33,
    // rounded to 13. Qt needs a pixel size above zero, hence the minimum of 1.
    result.setPixelSize(qMax(1, qRound(font.Size() * zbvPixelsPerInch / 72.0)));
    result.setBold(font.Style.testFlag(fsBold));
    result.setItalic(font.Style.testFlag(fsItalic));
    result.setUnderline(font.Style.testFlag(fsUnderline));
    result.setStrikeOut(font.Style.testFlag(fsStrikeOut));
    return result;
}

} // namespace

int TkzwFontMeasure::TextWidth(const QString &text, const TkzwFont &font) const
{
    return QFontMetrics(qtFont(font)).horizontalAdvance(text);
}

int TkzwFontMeasure::LineHeight(const TkzwFont &font) const
{
    return QFontMetrics(qtFont(font)).boundingRect(QStringLiteral("Tg")).height();
}

QStringList TkzwFontMeasure::Wrap(const QStringList &lines, const TkzwFont &font, int width) const
{
    const QFont qfont = qtFont(font);
    QStringList result;
    for (const QString &line : lines) {
        // A blank input line stays as one blank output line.
        if (line.isEmpty()) {
            result << line;
            continue;
        }
        QTextLayout layout(line, qfont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine textLine = layout.createLine(); textLine.isValid();
             textLine = layout.createLine()) {
            // The width must be set before the line's text range is read, since it decides where
            // the line ends.
            textLine.setLineWidth(qMax(1, width));
            // Spaces at a break belong to neither line.
            result << line.mid(textLine.textStart(), textLine.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return result;
}
