/*
 * Gives bitmap buttons and speed buttons their picture, caption, modal result and group behaviour
 * on top of Qt's own buttons. Both classes keep the raw glyph strip and its image count and
 * rebuild the icon from the two whenever either is set, so the order of those setters does not
 * matter. A standard kind asks one program-wide provider for its picture and falls back to the
 * widget's style. A click on a speed button settles its group before OnClick is fired.
 */
#include "platform/ui/Buttons.h"

#include <QApplication>
#include <QStyle>

namespace {

// The provider lives in a function-local static, so it exists from the first call on, even if that
// call comes during start-up of other static objects.
std::function<QIcon(int)> &kindIconProvider()
{
    static std::function<QIcon(int)> provider;
    return provider;
}

/// The glyph's size in the widget's pixels (a glyph may be drawn at a higher device-pixel ratio).
QSize glyphImageSize(const QPixmap &glyph, int numGlyphs)
{
    // Works in widget pixels: a 64x32 strip at ratio 2 is 32x16 here, and with two images each one
    // is 16x16.
    const QSize size = glyph.deviceIndependentSize().toSize();
    return QSize(size.width() / std::max(1, numGlyphs), size.height());
}

} // namespace

void SetBitBtnKindIconProvider(std::function<QIcon(int kind)> provider)
{
    kindIconProvider() = std::move(provider);
}

QIcon IconFromGlyph(const QPixmap &glyph, int numGlyphs)
{
    if (glyph.isNull())
        return QIcon();
    if (numGlyphs <= 1)
        return QIcon(glyph);
    // Counted in the pixmap's raw pixels, unlike glyphImageSize. Images after the second are not
    // used.
    const int width = glyph.width() / numGlyphs;
    QIcon icon(glyph.copy(0, 0, width, glyph.height()));
    icon.addPixmap(glyph.copy(width, 0, width, glyph.height()), QIcon::Disabled);
    return icon;
}

TBitBtn::TBitBtn(QWidget *parent) : TButton(parent) {}

void TBitBtn::SetKind(int kind)
{
    m_kind = kind;
    struct KindInfo
    {
        const char *caption;
        TModalResult result;
        QStyle::StandardPixmap pixmap;
    };
    // Indexed directly by kind, so the rows must keep the order of TBitBtnKind.
    static const KindInfo kinds[] = {
        {"", mrNone, QStyle::SP_CustomBase},
        {"OK", mrOk, QStyle::SP_DialogOkButton},
        {"Cancel", mrCancel, QStyle::SP_DialogCancelButton},
        {"&Help", mrNone, QStyle::SP_DialogHelpButton},
        {"&Yes", mrYes, QStyle::SP_DialogYesButton},
        {"&No", mrNo, QStyle::SP_DialogNoButton},
        {"&Close", mrClose, QStyle::SP_DialogCloseButton},
        {"Abort", mrAbort, QStyle::SP_DialogAbortButton},
        {"&Retry", mrRetry, QStyle::SP_DialogRetryButton},
        {"&Ignore", mrIgnore, QStyle::SP_DialogIgnoreButton},
        {"&All", mrAll, QStyle::SP_DialogYesToAllButton},
    };
    if (kind <= bkCustom || kind > bkAll)
        return;
    const KindInfo &info = kinds[kind];
    SetCaption(QString::fromLatin1(info.caption));
    SetModalResult(info.result);
    if (kind == bkOK || kind == bkYes)
        SetDefault(true);
    if (kind == bkCancel || kind == bkNo)
        SetCancel(true);
    // A glyph of the button's own wins over the picture of its kind.
    if (!m_glyph.isNull())
        return;
    QIcon icon = kindIconProvider() ? kindIconProvider()(kind) : QIcon();
    setIcon(icon.isNull() ? style()->standardIcon(info.pixmap) : icon);
}

void TBitBtn::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    updateIcon();
}

void TBitBtn::SetNumGlyphs(int count)
{
    m_numGlyphs = std::max(1, count);
    updateIcon();
}

void TBitBtn::SetLayout(int layout)
{
    m_layout = layout;
    setLayoutDirection(layout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::updateIcon()
{
    const QIcon icon = IconFromGlyph(m_glyph, m_numGlyphs);
    setIcon(icon);
    if (!m_glyph.isNull())
        setIconSize(glyphImageSize(m_glyph, m_numGlyphs));
}

// ---------------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(QWidget *parent) : TControl<QToolButton>(parent)
{
    resize(23, 22);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] { buttonClicked(); });
}

void TSpeedButton::SetCaption(const QString &caption)
{
    setText(caption);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    updateIcon();
}

void TSpeedButton::SetNumGlyphs(int count)
{
    m_numGlyphs = std::max(1, count);
    updateIcon();
}

void TSpeedButton::updateIcon()
{
    setIcon(IconFromGlyph(m_glyph, m_numGlyphs));
    if (!m_glyph.isNull())
        setIconSize(glyphImageSize(m_glyph, m_numGlyphs));
}

void TSpeedButton::SetGroupIndex(int index)
{
    m_groupIndex = index;
    setCheckable(index > 0);
}

// Siblings are released with setChecked, which does not emit clicked, so they fire no OnClick.
// Group 0 means no group, and the call is then ignored.
void TSpeedButton::SetDown(bool down)
{
    if (m_groupIndex == 0)
        return;
    setChecked(down);
    if (down && parentWidget()) {
        for (TSpeedButton *other :
             parentWidget()->findChildren<TSpeedButton *>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->m_groupIndex == m_groupIndex)
                other->setChecked(false);
        }
    }
}

// With AllowAllUp off, clicking the button that is down makes Qt release it, and it is pressed
// again here. OnClick is fired in either case, after the group is settled.
void TSpeedButton::buttonClicked()
{
    if (m_groupIndex > 0) {
        // Qt has already toggled the button; a group keeps one down unless AllowAllUp.
        if (!isChecked() && !m_allowAllUp)
            setChecked(true);
        else
            SetDown(isChecked());
    }
    FireEvent(this, OnClick, this);
}
