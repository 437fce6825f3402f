#pragma once

#include "platform/ui/StdCtrls.h"

#include <QToolButton>
#include <functional>

enum TBitBtnKind {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

/// A push button with a glyph. A Kind other than bkCustom gives the standard caption, glyph and
/// modal result of that kind.
class TBitBtn : public TButton
{
    Q_OBJECT
    Q_PROPERTY(int Kind READ Kind WRITE SetKind)
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Layout READ Layout WRITE SetLayout)

public:
    explicit TBitBtn(QWidget *parent = nullptr);

    int Kind() const { return m_kind; }
    void SetKind(int kind);
    /// The glyph; with NumGlyphs 2 or more it is a strip whose first image is the normal state
    /// and second the disabled one.
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    int Layout() const { return m_layout; }
    void SetLayout(int layout);

private:
    void updateIcon();
    int m_kind = bkCustom;
    int m_numGlyphs = 1;
    int m_layout = blGlyphLeft;
    QPixmap m_glyph;
};

/// A flat tool-like button; buttons with the same GroupIndex above 0 on one parent act as a
/// group where one is Down.
class TSpeedButton : public TControl<QToolButton>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)

public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow) { m_allowAllUp = allow; }
    void Click() { click(); }

private:
    void buttonClicked();
    void updateIcon();
    int m_numGlyphs = 1;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    QPixmap m_glyph;
};

/// The icon of a glyph strip of `numGlyphs` images (normal, disabled, ...).
QIcon IconFromGlyph(const QPixmap &glyph, int numGlyphs);

/// Where a bitmap button of a standard kind takes its picture from (the program's picture table
/// installs one); without a provider, or when it gives none, the style's standard picture.
void SetBitBtnKindIconProvider(std::function<QIcon(int kind)> provider);
