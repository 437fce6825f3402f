#pragma once

#include "platform/core/FileReaders.h" // SplitTextLines: one rule for line breaks
#include "querytool/core/kzwGraphics.h"

#include <QStringList>
#include <memory>

/// Breaks report text into lines for an object's width and tells a font's line height. The
/// default measures with a fixed average character width (half the font's height) so that
/// runs are the same on every machine; the preview side installs one that asks the real font.
class TkzwTextMeasure
{
public:
    virtual ~TkzwTextMeasure();
    /// `lines` word-wrapped to `width` pixels (a word longer than the width is cut).
    virtual QStringList Wrap(const QStringList &lines, const TkzwFont &font, int width) const;
    /// The height of one line of text ("Tg") in pixels at the screen's density.
    virtual int LineHeight(const TkzwFont &font) const;
    /// The width of `text` in pixels.
    virtual int TextWidth(const QString &text, const TkzwFont &font) const;
};

/// The measure in use; never null.
const TkzwTextMeasure &TextMeasure();
/// Installs a measure (nullptr puts the default back).
void SetTextMeasure(std::shared_ptr<TkzwTextMeasure> measure);

