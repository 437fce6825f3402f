#pragma once

// A button drawn as its picture alone: no frame, no caption, the glyph strip's first image when
// up. Scaling treats its glyph by its own rule (SetwwIButtonGlyph).

#include "platform/ui/Controls.h"

#include <QPixmap>
#include <QToolButton>

/// A frameless picture button. Its `Tag` follows the image-button convention of the scaling
/// unit: image list type × 1000 + image index; above 10000 the glyph is left alone.
class TImageButton : public TControl<QToolButton>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)

public:
    explicit TImageButton(QWidget *parent = nullptr);

    /// The picture; with NumGlyphs 2 or more a strip whose first image is the normal state and
    /// the second the disabled one.
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    void Click() { click(); }

private:
    void updateIcon();
    int m_numGlyphs = 1;
    QPixmap m_glyph;
};
