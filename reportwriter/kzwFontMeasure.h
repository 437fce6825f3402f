#pragma once

#include "reportwriter/core/kzwTextWrap.h"

/// Measures and wraps report text with the real fonts, as the preview will draw it.
/// Needs the GUI application (fonts).
class TkzwFontMeasure : public TkzwTextMeasure
{
public:
    QStringList Wrap(const QStringList &lines, const TkzwFont &font, int width) const override;
    int LineHeight(const TkzwFont &font) const override;
    int TextWidth(const QString &text, const TkzwFont &font) const override;
};
