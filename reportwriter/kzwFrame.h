#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QScrollBar;
class TkqbGauge;

enum TKzwZoom {
    kzwZoom025,
    kzwZoom050,
    kzwZoom075,
    kzwZoom100,
    kzwZoom125,
    kzwZoom150,
    kzwZoom175,
    kzwZoom200
};
enum TKzwFrameStatus { kzwStatusNone, kzwStatusLayout, kzwStatusPreview };

/// The paint box the frame uses for the page and for the frame surface: it hands its painting
/// and mouse presses to whoever set the handlers.
class TKzwPaintBox : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    std::function<void(TKzwPaintBox *sender, QPainter &painter)> OnPaint;
    std::function<void(TKzwPaintBox *sender, QMouseEvent *event)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

/// Shows one page, scaled by a zoom step, in a sunken work area with inch rulers (at 100 %
/// only), two scroll bars and a status line. It sizes the white page and its shadow; what is on
/// the page is painted by the owner through the page paint box. Scrolling moves the page and
/// acts when a scroll ends.
class TkzwFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TkzwFrame(QWidget *parent = nullptr);
    ~TkzwFrame() override;

    /// A layout pixel value (laid out for 96 pixels per inch) on the screen: rounded, halves
    /// to even, as every size of the frame is.
    static int CalcPixels(int value);

    TKzwZoom Zoom() const { return fZoom; }
    virtual void SetZoom(TKzwZoom zoom);
    /// Recomputes the page's pixel sizes and sizes the page and its shadow.
    virtual void ResizePage();
    /// Lays out the bars, the status line and the page for the frame's size and scroll.
    void Resize();
    void UpdateStatus(const QString &message, int x, int y, int percent);
    TKzwFrameStatus StatusMode() const { return fStatusMode; }
    void SetStatusMode(TKzwFrameStatus mode);
    double PageHeight() const { return fPageHeight; }
    double PageWidth() const { return fPageWidth; }
    void SetPageHeight(double inches);
    void SetPageWidth(double inches);
    void RefreshPage();
    void ResetPage();

    int PixelHeight() const { return fPixelHeight; }
    int PixelWidth() const { return fPixelWidth; }
    int ZoomPercent() const { return fZoomPercent; }
    int ZoomHeight() const { return fZoomHeight; }
    int ZoomWidth() const { return fZoomWidth; }

    std::function<void(TkzwFrame *sender)> OnZoomChange;
    /// Paints over the frame surface after the frame's own drawing (the rulers).
    std::function<void(QWidget *sender, QPainter &painter)> OnFramePaint;

    TKzwPaintBox *pntPage;
    TKzwPaintBox *pntFrame;
    QScrollBar *barPageHorz;
    QScrollBar *barPageVert;
    QWidget *panPageRegion;
    QWidget *boxPageShadow;
    QWidget *panStatus;
    TkqbGauge *panGauge;
    QFrame *bevGauge;
    QLabel *labMsg;
    QLabel *labX;
    QLabel *labY;
    QFrame *Page;

protected:
    void resizeEvent(QResizeEvent *event) override;

    double fPageHeight = 11.0;
    double fPageWidth = 8.5;
    int fPixelHeight = 0;
    int fPixelWidth = 0;
    TKzwFrameStatus fStatusMode = kzwStatusNone;
    TKzwZoom fZoom = kzwZoom100;
    int fZoomPercent = 100;
    int fZoomHeight = 0;
    int fZoomWidth = 0;

private:
    void pntFramePaint(TKzwPaintBox *sender, QPainter &painter);
    void drawHorizontalRuler(QPainter &painter);
    void drawVerticalRuler(QPainter &painter);
    void scrolled(bool horizontal);
};
