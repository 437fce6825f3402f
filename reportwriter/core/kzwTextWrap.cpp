/*
 * Estimates text sizes from the font's height alone and breaks lines to a pixel width by those
 * estimates. Wrap bases each break on TextWidth, which like LineHeight starts from pixelHeight.
 * One shared measure serves TextMeasure until SetTextMeasure replaces it.
 */
#include "reportwriter/core/kzwTextWrap.h"

#include "controls/core/DpiScaling.h"

TkzwTextMeasure::~TkzwTextMeasure() = default;

namespace {

std::shared_ptr<TkzwTextMeasure> &installed()
{
    static std::shared_ptr<TkzwTextMeasure> measure = std::make_shared<TkzwTextMeasure>();
    return measure;
}

int pixelHeight(const TkzwFont &font)
{
    return qMax(1, qRound(font.Size() * zbvPixelsPerInch / 72.0));
}

} // namespace

int TkzwTextMeasure::TextWidth(const QString &text, const TkzwFont &font) const
{
    // At a pixel height of 16 each UTF-16 unit counts 8 pixels, so five take 40.
    return int(text.size()) * qMax(1, pixelHeight(font) / 2);
}

int TkzwTextMeasure::LineHeight(const TkzwFont &font) const
{
    return pixelHeight(font) + qMax(1, pixelHeight(font) / 5);
}

QStringList TkzwTextMeasure::Wrap(const QStringList &lines, const TkzwFont &font, int width) const
{
    QStringList result;
    for (const QString &line : lines) {
        if (TextWidth(line, font) <= width) {
            result << line;
            continue;
        }
        QString current;
        for (const QString &word : line.split(u' ')) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            if (TextWidth(candidate, font) <= width || current.isEmpty()) {
                current = candidate;
            } else {
                result << current;
                current = word;
            }
            // A word wider than the line is cut where it no longer fits.
            while (TextWidth(current, font) > width && current.size() > 1) {
                // Taking at least one character, however narrow the width, makes the loop end. At
                // 8 pixels a character and width 40, "abcdefg hi" gives "abcde", then "fg hi".
                int fit = 1;
                while (fit < current.size() && TextWidth(current.left(fit + 1), font) <= width)
                    ++fit;
                result << current.left(fit);
                current = current.mid(fit);
            }
        }
        result << current;
    }
    return result;
}

const TkzwTextMeasure &TextMeasure()
{
    return *installed();
}

void SetTextMeasure(std::shared_ptr<TkzwTextMeasure> measure)
{
    // Null restores the built-in estimate, so TextMeasure has an object to return; references
    // taken earlier do not keep the old one alive.
    installed() = measure ? std::move(measure) : std::make_shared<TkzwTextMeasure>();
}

