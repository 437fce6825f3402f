/*
 * Keeps a tool button's icon and size in step with its glyph strip: both setters store their value
 * and run updateIcon, so they can be called in either order.
 */
#include "controls/ImageButton.h"

#include "platform/ui/Buttons.h"

TImageButton::TImageButton(QWidget *parent) : TControl<QToolButton>(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
}

void TImageButton::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    updateIcon();
}

void TImageButton::SetNumGlyphs(int count)
{
    // At least 1, because updateIcon divides by it.
    m_numGlyphs = std::max(1, count);
    updateIcon();
}

void TImageButton::updateIcon()
{
    setIcon(IconFromGlyph(m_glyph, m_numGlyphs));
    if (!m_glyph.isNull()) {
        // A 32 by 16 strip of two glyphs gives a 16 by 16 button.
        const QSize image(m_glyph.width() / m_numGlyphs, m_glyph.height());
        setIconSize(image);
        resize(image);
    }
}
