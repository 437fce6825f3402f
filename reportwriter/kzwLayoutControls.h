#pragma once

#include "platform/core/Colors.h"
#include "platform/dataset/Field.h"
#include "querytool/core/kzwGraphics.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class TkqbObject;

// The controls of the layout designer: one light child widget of the page per report object,
// the band dividers and the alignment guides. They draw themselves and hold their values; the
// design surface (TKzwLayout) places, moves and sizes them and writes them back into the report.
// Positions are pixels on the page, in the report's object coordinates.

/// The same numbering as TkqbObjectType.
enum TKzwLayoutObject {
    kzwLayoutLabel,
    kzwLayoutMemo,
    kzwLayoutRichMemo,
    kzwLayoutRectangle,
    kzwLayoutCircle,
    kzwLayoutHorzLine,
    kzwLayoutVertLine,
    kzwLayoutImage,
    kzwLayoutBarcode
};
enum TKzwSelectedMode { kzwSelectedNone, kzwSelectedSingle, kzwSelectedMultiple };
enum TKzwGuideMode { kzwGuideHorizontal, kzwGuideVerticle };

/// A design control: a report object on the page. `ObjectName` is the report object's name.
class TKzwControl : public QWidget
{
    Q_OBJECT

public:
    explicit TKzwControl(QWidget *parent = nullptr);

    QString ObjectName() const { return fObjectName; }
    void SetObjectName(const QString &name) { fObjectName = name; }
    TKzwLayoutObject ObjectType() const { return fObjectType; }
    void SetObjectType(TKzwLayoutObject type) { fObjectType = type; }
    TKzwSelectedMode Selected() const { return fSelected; }
    /// Stores the mode and repaints when it differs.
    void SetSelected(TKzwSelectedMode mode);

    /// Copies the display values of the matching report object (see the subclasses); any
    /// other source changes nothing. Names, captions and geometry are not copied.
    virtual void Assign(const TkqbObject *source);

    /// The selection marks of a control of `size` in `mode`: four corner squares, and for the
    /// single selection four edge-middle squares as well; none when not selected.
    static QList<QRect> HandleRects(const QSize &size, TKzwSelectedMode mode);

    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void Paint(QPainter &painter);
    /// The selection marks; with `boundary` the control's extent is outlined first.
    void PaintHandles(QPainter &painter, bool boundary);

    QString fObjectName;
    TKzwLayoutObject fObjectType = kzwLayoutLabel;
    TKzwSelectedMode fSelected = kzwSelectedNone;
};

class TKzwCustomLabel : public TKzwControl
{
    Q_OBJECT

public:
    explicit TKzwCustomLabel(QWidget *parent = nullptr);

    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment alignment);
    /// From a TkqbLabel (memos included): alignment, font and background colour.
    void Assign(const TkqbObject *source) override;

    QString Caption;
    /// The background; white is drawn clear.
    TColor Color = clWhite;
    TkzwFont *Font;

protected:
    /// The control's font on the screen, its size scaled as the label's own drawing does.
    QFont screenFont() const;

    TAlignment fAlignment = taLeftJustify;
};

class TKzwLabel : public TKzwCustomLabel
{
    Q_OBJECT

public:
    using TKzwCustomLabel::TKzwCustomLabel;

protected:
    /// A label lower than a line of its font grows to 1.2 lines; a white one is not filled.
    void Paint(QPainter &painter) override;
};

class TKzwMemo : public TKzwCustomLabel
{
    Q_OBJECT

public:
    explicit TKzwMemo(QWidget *parent = nullptr);

    QStringList Memo() const { return fMemo; }
    void SetMemo(const QStringList &lines);
    /// The entries joined with nothing between them.
    QString GetText() const { return fMemo.join(QString()); }
    /// As the label, and the lines from a TkqbMemo.
    void Assign(const TkqbObject *source) override;

protected:
    void Paint(QPainter &painter) override;

    QStringList fMemo{QString()};
};

class TKzwShape : public TKzwControl
{
    Q_OBJECT

public:
    explicit TKzwShape(QWidget *parent = nullptr);

    /// Pen and brush from a TkqbShape.
    void Assign(const TkqbObject *source) override;

    TkzwPen *Pen;
    TkzwBrush *Brush;

protected:
    void Paint(QPainter &painter) override;
};

class TKzwImage : public TKzwControl
{
    Q_OBJECT

public:
    explicit TKzwImage(QWidget *parent = nullptr);

    QString FileName() const { return fFileName; }
    /// Loads the bitmap file and takes its size and name; a file that cannot be read as a
    /// bitmap is shown in an error box and changes nothing. The current name does nothing.
    void SetFileName(const QString &fileName);
    /// The bitmap file's bytes (empty: no picture).
    QByteArray Bitmap() const { return fBitmap; }
    void SetBitmap(const QByteArray &bitmap);
    /// The bitmap of a TkqbImage (not its file name).
    void Assign(const TkqbObject *source) override;

protected:
    void Paint(QPainter &painter) override;

    QString fFileName;
    QByteArray fBitmap;
    QImage fPicture;
};

/// The divider at the bottom of a section's band: a blue line one pixel high across the page.
class TKzwSection : public QWidget
{
    Q_OBJECT

public:
    explicit TKzwSection(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// An alignment guide: an aqua line across (horizontal) or down (vertical) the page.
class TKzwGuide : public QWidget
{
    Q_OBJECT

public:
    explicit TKzwGuide(QWidget *parent = nullptr);

    TKzwGuideMode Mode = kzwGuideHorizontal;

protected:
    void paintEvent(QPaintEvent *event) override;
};
