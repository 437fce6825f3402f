/*
 * Scales forms, their child controls, fonts and button pictures to a new DPI or zoom percentage.
 * The ScaleForm functions first call InitializeDPIUtil, which sets the shared mode and zoom
 * variables once and registers readScreen to refresh the DPI values. They then funnel into
 * ScaleBy, which resizes geometry and fonts, and follow it with repairs for controls that keep
 * sizes or fonts in properties of their own. A form's Tag holds its zoom percentage, the base for
 * the next zoom. Glyph functions either stretch the present picture or take one from
 * ImageListArray, depending on ImageMode and the button's tag.
 */
#include "controls/DPIUtil.h"

#include "controls/ImageButton.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVariant>
#include <QWindow>

// Set once, to the first monitor the main form is known to be on, while CurrentMainFormMonitor
// follows the form; AdditionalScalingOKForModal compares the two.
TMonitor OriginalMainFormMonitor;
TMonitor CurrentMainFormMonitor;
QPointer<TForm> LastActiveForm;
TzbvScreenDummy *TheScreenDummy = nullptr;
// Indexed by list type and picture size. An entry can be null, so the glyph functions check it
// before drawing.
QPointer<TImageList> ImageListArray[iltTButtonNetwork2 + 1][is64 + 1];

namespace {

bool hasMonitor(const TMonitor &monitor)
{
    return !monitor.screen.isNull();
}

void readScreen()
{
    if (!QGuiApplication::instance())
        return;
    TForm *active = Screen->ActiveForm();
    TForm *mainForm = Application->MainForm();
    // The active form's monitor decides the DPI, then the main form's, then the screen-wide value.
    if (active && hasMonitor(active->Monitor()))
        ActualWindowsDPI = active->Monitor().PixelsPerInch();
    else if (mainForm && hasMonitor(mainForm->Monitor()))
        ActualWindowsDPI = mainForm->Monitor().PixelsPerInch();
    else
        ActualWindowsDPI = Screen->PixelsPerInch();
    OriginalWindowsDPI = Screen->PixelsPerInch();
    if (mainForm && hasMonitor(mainForm->Monitor())) {
        if (!hasMonitor(OriginalMainFormMonitor))
            OriginalMainFormMonitor = mainForm->Monitor();
        CurrentMainFormMonitor = mainForm->Monitor();
    }
}

int initCount = 0;

/// Every widget below `root`, depth first, parents before their children.
void visitControls(QWidget *root, const std::function<void(QWidget *)> &visit)
{
    for (QObject *child : root->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Child windows are skipped with everything inside them, so a dialog owned by a form is
        // not scaled along with it.
        if (!widget || widget->isWindow())
            continue;
        visit(widget);
        visitControls(widget, visit);
    }
}

// Matching by class name and reading properties lets the walks handle these controls without their
// headers.
bool classIs(const QObject *object, const char *name)
{
    return ClassNameOf(object).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

int scaledPointSize(const QFont &font, int M, int D)
{
    // The 64-bit product cannot overflow, and the floor of 1 keeps a small font valid, as
    // setPointSize needs a size above 0. For 8 points at 150 / 100 the result is 12.
    return std::max(1, RoundDiv(qint64(font.pointSize()) * M, D));
}

/// The title-font repair of the program's data grid, through its published properties.
bool fixDataGridTitleFont(QWidget *control)
{
    if (!classIs(control, "TzbvDBGrid"))
        return false;
    const double ratio = control->property("RecordToTitleFontRatio").toDouble();
    QFont title = control->property("TitleFont").value<QFont>();
    // A font sized in pixels reports a point size of -1 and is left alone. With a ratio of 1.2 a
    // 10 point control font gives a 12 point title.
    if (ratio > 0 && control->font().pointSize() > 0) {
        title.setPointSize(std::max(1, int(RoundHalfEven(control->font().pointSize() * ratio))));
        control->setProperty("TitleFont", title);
    }
    return true;
}

QPixmap listImage(TImageList *list, int index)
{
    QPixmap image(list->Width(), list->Height());
    SetupTransparentBitmap(image);
    QPainter painter(&image);
    list->Draw(&painter, 0, 0, index);
    return image;
}

} // namespace

void TzbvScreenDummy::ZoomActiveFormChange(TObject *)
{
    TForm *active = Screen->ActiveForm();
    if (active != Application->MainForm())
        LastActiveForm = active;
}

void InitializeDPIUtil()
{
    // The body runs at most once, so later calls do not reset the mode and zoom; the application
    // object has to exist by the first call.
    if (initCount++ > 0 || !QGuiApplication::instance())
        return;
    TheScreenDummy = new TzbvScreenDummy(QCoreApplication::instance());
    DPIMode = dmWindows;
    ImageMode = 0;
    AdditionalZoomPercent = 100;
    zbvPixelsPerInch = OriginalWindowsDPI = ActualWindowsDPI = Screen->PixelsPerInch();
    if (TForm *mainForm = Application->MainForm(); mainForm && hasMonitor(mainForm->Monitor()))
        OriginalMainFormMonitor = mainForm->Monitor();
    SetDPIVariablesUpdater(readScreen);
}

qreal ActiveDevicePixelRatio()
{
    if (!QGuiApplication::instance())
        return 1.0;
    if (TForm *active = Screen->ActiveForm(); active && active->Monitor().screen)
        return active->Monitor().screen->devicePixelRatio();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 1.0;
}

bool AdditionalScalingOKForModal()
{
    // While neither monitor is known both pointers are null and compare equal, so the answer is
    // true.
    return OriginalMainFormMonitor.screen == CurrentMainFormMonitor.screen;
}

void SetAppWindowFonts(int, int NewDPI)
{
    InitializeDPIUtil();
    if (DPIMode == dmSaved)
        return;
    const AppWindowFontSizes sizes = AppWindowFontSizesFor(NewDPI);
    QFont menu = Screen->MenuFont();
    menu.setPointSize(sizes.menu);
    Screen->SetMenuFont(menu);
    QFont hint = Screen->HintFont();
    hint.setPointSize(sizes.other);
    Screen->SetHintFont(hint);
    QFont message = QApplication::font("QMessageBox");
    message.setPointSize(sizes.other);
    QApplication::setFont(message, "QMessageBox");
}

void ScaleBy(QWidget *widget, int M, int D)
{
    if (!widget || M == D || D == 0)
        return;
    auto scale = [M, D](int v) { return RoundDiv(qint64(v) * M, D); };
    // The controls are collected before anything changes, so a resize cannot disturb the walk.
    QList<QWidget *> controls;
    visitControls(widget, [&](QWidget *control) { controls.append(control); });
    // Explicit fonts first: a child with its own font does not follow the form's.
    for (QWidget *control : controls)
        if (control->testAttribute(Qt::WA_SetFont) && control->font().pointSize() > 0) {
            QFont font = control->font();
            font.setPointSize(scaledPointSize(font, M, D));
            control->setFont(font);
        }
    // Child geometry is relative to the parent, so each control is scaled once on its own: x 10 at
    // 150 / 100 becomes 15.
    for (QWidget *control : controls) {
        const QRect g = control->geometry();
        control->setGeometry(scale(g.x()), scale(g.y()), scale(g.width()), scale(g.height()));
    }
    // Comes after the children: a child whose own font inherits its size would otherwise read the
    // size already scaled here and scale it twice.
    if (widget->font().pointSize() > 0) {
        QFont font = widget->font();
        font.setPointSize(scaledPointSize(font, M, D));
        widget->setFont(font);
    }
    if (widget->isWindow()) {
        if (auto *form = qobject_cast<TForm *>(widget)) {
            const int width = scale(form->ClientWidth());
            const int height = scale(form->ClientHeight());
            form->SetClientWidth(width);
            form->SetClientHeight(height);
        } else {
            widget->resize(scale(widget->width()), scale(widget->height()));
        }
    } else {
        const QRect g = widget->geometry();
        widget->setGeometry(scale(g.x()), scale(g.y()), scale(g.width()), scale(g.height()));
    }
    // Lays out at once instead of waiting for the next event, so that callers see the new sizes.
    if (widget->layout())
        widget->layout()->activate();
}

void ScaleForm(TForm *aForm)
{
    InitializeDPIUtil();
    if (aForm && DPIMode == dmAdditional)
        ScaleForm(aForm, AdditionalZoomPercent, 100);
}

// Scales by NewDPI / OldDPI in this order: note tool bar heights, scale everything, restore the
// window state, keep the main form on its monitor, then set sizes that live in properties.
void ScaleForm(TForm *aForm, int NewDPI, int OldDPI)
{
    InitializeDPIUtil();
    if (!aForm || NewDPI == OldDPI || OldDPI == 0)
        return;
    // Tool bars get their height from the ratio below, so it starts from the height before the
    // scale-by, which has already moved and sized them with every other child.
    QHash<QWidget *, int> toolBarHeights;
    visitControls(aForm, [&](QWidget *control) {
        if (classIs(control, "TToolBar") || classIs(control, "TToolbar97"))
            toolBarHeights.insert(control, control->height());
    });
    const TWindowState state = aForm->WindowState();
    ScaleBy(aForm, NewDPI, OldDPI);
    aForm->SetWindowState(state);
    if (aForm == Application->MainForm() && hasMonitor(aForm->Monitor())) {
        const TMonitor monitor = aForm->Monitor();
        const controls::WindowBounds b =
            controls::KeepOnMonitor({aForm->Left(), aForm->Top(), aForm->Width(), aForm->Height()},
                                    monitor.Width(), monitor.Height());
        aForm->SetBounds(b.left, b.top, b.width, b.height);
    }
    visitControls(aForm, [&](QWidget *control) {
        if (classIs(control, "TcsPageControl")) {
            const int height = control->property("TabHeight").toInt();
            control->setProperty("TabHeight", ScaleIntegerSpecial(height, NewDPI, OldDPI));
        } else if (toolBarHeights.contains(control)) {
            // A 26 pixel tool bar at 144 / 96 becomes 39, whatever height the scale-by left it
            // with; its width stays as scaled.
            control->resize(control->width(),
                            RoundDiv(qint64(toolBarHeights.value(control)) * NewDPI, OldDPI));
        } else if (classIs(control, "TzbvIndexCombo") || classIs(control, "TzbvSortComboBox")) {
            const int height = control->property("ItemHeight").toInt();
            control->setProperty("ItemHeight", ScaleIntegerSpecial(height, NewDPI, OldDPI));
        }
    });
    for (QObject *child : aForm->findChildren<QObject *>())
        if (TPopupMenu *menu = PopupMenuFromObject(child))
            SetupItems(menu, false);
    aForm->SetTag(AdditionalZoomPercent);
}

// The application font size is folded into the DPI: at 120 pixels per inch, font size 10 and
// default size 8 the target is 150, applied against a base of 96.
void ScaleFormSpecial(TForm *aForm)
{
    InitializeDPIUtil();
    if (aForm && (DPIMode == dmWindows || DPIMode == dmAdditional))
        ScaleForm(aForm,
                  RoundDiv(qint64(zbvPixelsPerInch) * zbvApplicationFontSize, zbvDefaultFontSize),
                  96);
}

void ScaleFormAdditional(TForm *aForm)
{
    InitializeDPIUtil();
    if (!aForm)
        return;
    // A tag of 0 means no percentage is recorded; it becomes 100 in every mode, so a later zoom
    // has a base.
    if (aForm->Tag() == 0)
        aForm->SetTag(100);
    if (DPIMode != dmAdditional)
        return;
    // Scales from 100 whatever the tag says, so the form must not be zoomed yet: at 125 a width of
    // 400 becomes 500, and a second call would make it 625.
    ScaleBy(aForm, AdditionalZoomPercent, 100);
    aForm->SetTag(AdditionalZoomPercent);
    ScaleFormAdditionalFix(aForm, AdditionalZoomPercent, 100);
}

// Leaves the tag alone, so the caller records the new percentage, as ZoomOpenForms does.
void ScaleFormAdditional(TForm *aForm, int NewPercent, int OldPercent, bool ForceScaling)
{
    InitializeDPIUtil();
    if (!aForm)
        return;
    if (ForceScaling || DPIMode == dmAdditional || DPIMode == dmSaved) {
        ScaleBy(aForm, NewPercent, OldPercent);
        // Runs after ScaleBy because the data grid repair derives the title size from the
        // control's font, which must be the new one.
        ScaleFormAdditionalFix(aForm, NewPercent, OldPercent);
    }
}

void ScaleFormAdditionalFix(QWidget *aForm, int NewPercent, int OldPercent)
{
    if (!aForm)
        return;
    visitControls(aForm, [&](QWidget *control) {
        const bool grid = classIs(control, "TwwDBGrid");
        const bool inspector = classIs(control, "TwwDataInspector");
        if (grid || inspector) {
            const char *fontName = grid ? "TitleFont" : "CaptionFont";
            const QVariant parentFont = control->property("ParentFont");
            const QVariant font = control->property(fontName);
            // Title and caption fonts live in properties that ScaleBy does not touch. They are
            // zoomed only when ParentFont is false; a missing property makes the variant invalid
            // and leaves the font alone.
            if (font.isValid() && parentFont.isValid() && !parentFont.toBool()) {
                QFont f = font.value<QFont>();
                f.setPointSize(
                    controls::ZoomedTitleFontSize(f.pointSize(), NewPercent, OldPercent));
                control->setProperty(fontName, f);
            }
            // Ends the work on this control only; the walk still goes on to its children.
            return;
        }
        fixDataGridTitleFont(control);
    });
}

// Corrects title fonts only and leaves geometry alone; the controls' own fonts must already have
// their new size, as the ratio repair reads them.
void FixWindowsDPICChange(QWidget *aForm, int NewDPI, int OldDPI)
{
    if (!aForm || NewDPI == OldDPI || OldDPI == 0)
        return;
    visitControls(aForm, [&](QWidget *control) {
        if (classIs(control, "TwwDBGrid")) {
            const QVariant parentFont = control->property("ParentFont");
            const QVariant font = control->property("TitleFont");
            if (font.isValid() && parentFont.isValid() && !parentFont.toBool()) {
                QFont f = font.value<QFont>();
                f.setPointSize(ScaleIntegerSpecial(f.pointSize(), NewDPI, OldDPI));
                control->setProperty("TitleFont", f);
                control->update();
            }
            return;
        }
        fixDataGridTitleFont(control);
    });
}

void ZoomOpenForms(TzbvDPIMode OldDPIMode, TzbvDPIMode NewDPIMode, int NewPercent)
{
    InitializeDPIUtil();
    for (TForm *form : Screen->Forms()) {
        const QByteArray className = ClassNameOf(form).toLatin1();
        if (controls::IsZoomExemptClass(className.constData()))
            continue;
        if (form->Tag() == 0)
            form->SetTag(100);
        // The tag is taken as the percentage the form is shown at now, so forms at different zooms
        // each get their own step.
        const controls::ZoomStep step =
            controls::ZoomStepFor(OldDPIMode, NewDPIMode, NewPercent, form->Tag());
        if (step.scale) {
            SetAllButtonGlyphs(form, step.newPercent, step.oldPercent);
            // Forced, because the step has already taken both modes into account.
            ScaleFormAdditional(form, step.newPercent, step.oldPercent, true);
        }
        form->SetTag(NewPercent);
    }
}

void ResetOneZoom(int)
{
    // A form at 150 is scaled by 100 / 150, so a width of 300 returns to 200. Without force this
    // works only in dmAdditional and dmSaved.
    if (LastActiveForm)
        ScaleFormAdditional(LastActiveForm, 100, LastActiveForm->Tag(), false);
}

void FixWindowsScaling(TForm *) {}

void SetupItems(TMenu *, bool) {}

void SetAllButtonGlyphs(QWidget *aForm, int NewDPI, int OldDPI)
{
    if (!aForm)
        return;
    // Unlike visitControls, this also reaches buttons inside child windows. The first matching
    // cast wins, so the order of the tests matters for classes that derive from one another.
    for (QObject *object : aForm->findChildren<QObject *>()) {
        if (auto *bitBtn = qobject_cast<TBitBtn *>(object))
            SetBitBtnGlyph(bitBtn, NewDPI, OldDPI);
        else if (auto *speed = qobject_cast<TSpeedButton *>(object))
            SetSpeedButtonGlyph(speed, NewDPI, OldDPI);
        else if (auto *button = qobject_cast<TButton *>(object))
            SetButtonGlyph(button, NewDPI, OldDPI);
        else if (auto *image = qobject_cast<TImageButton *>(object))
            SetwwIButtonGlyph(image, NewDPI, OldDPI);
    }
}

void SetBitBtnGlyph(TBitBtn *Btn, int NewDPI, int OldDPI)
{
    if (!Btn || OldDPI == 0)
        return;
    // A standard kind carries the style's glyph even without a bitmap of its own.
    const bool hasGlyph = Btn->Glyph().width() > 0 || Btn->Kind() != bkCustom;
    switch (controls::BitBtnGlyphAction(hasGlyph, Btn->Tag(), Btn->Kind(), ImageMode)) {
    case controls::GlyphAction::None:
        return;
    case controls::GlyphAction::Stretch: {
        if (Btn->Glyph().width() > 0) {
            QPixmap glyph = Btn->Glyph();
            ResizeBitmap(glyph, RoundDiv(qint64(glyph.width()) * NewDPI, OldDPI),
                         RoundDiv(qint64(glyph.height()) * NewDPI, OldDPI));
            Btn->SetGlyph(glyph);
        }
        const QSize icon = Btn->iconSize();
        Btn->setIconSize(QSize(RoundDiv(qint64(icon.width()) * NewDPI, OldDPI),
                               RoundDiv(qint64(icon.height()) * NewDPI, OldDPI)));
        return;
    }
    case controls::GlyphAction::FromList:
        break;
    }
    const controls::GlyphSource source = controls::BitBtnGlyphSource(Btn->Tag(), Btn->Kind());
    Btn->SetTag(source.newTag);
    Btn->SetGlyph(QPixmap());
    const TzbvImageSize size = GetImageSize(NewDPI);
    if (source.list < 1 || source.list > iltTButtonNetwork2)
        return;
    TImageList *list = ImageListArray[source.list][size];
    if (!list)
        return;
    // The standard list's picture is used whole; for other lists the two states are neighbouring
    // pictures, and two of 24 by 24 merge into a 48 by 24 strip.
    if (source.list == iltTBitBtnStandard) {
        Btn->SetGlyph(list->GetBitmap(source.index));
    } else {
        Btn->SetGlyph(
            MergeBitmaps(listImage(list, source.index), listImage(list, source.index + 1)));
    }
    // The glyph count sets the picture's size: half the two-state strip.
    Btn->SetNumGlyphs(2);
}

void SetSpeedButtonGlyph(TSpeedButton *Button, int NewDPI, int OldDPI)
{
    if (!Button || NewDPI == OldDPI || OldDPI == 0 || Button->Glyph().width() == 0 ||
        ImageMode >= 2)
        return;
    QPixmap glyph = Button->Glyph();
    ResizeBitmap(glyph, RoundDiv(qint64(glyph.width()) * NewDPI, OldDPI),
                 RoundDiv(qint64(glyph.height()) * NewDPI, OldDPI));
    Button->SetGlyph(glyph);
    // The icon is one state of the strip: 32 by 16 with two glyphs becomes 48 by 24 at 150 / 100,
    // and the icon 24 by 24. The lower bound of 1 avoids a division by zero.
    Button->setIconSize(QSize(glyph.width() / std::max(1, Button->NumGlyphs()), glyph.height()));
}

void SetButtonGlyph(QWidget *Button, int NewDPI, int)
{
    if (!Button)
        return;
    auto *images = qobject_cast<TImageList *>(Button->property("Images").value<QObject *>());
    const QVariant index = Button->property("ImageIndex");
    if (images && images->Tag() != 0 && index.isValid() && index.toInt() != -1 &&
        ImageMode == imExtended)
        SetTButtonImageList(NewDPI, Button);
}

void SetwwIButtonGlyph(TImageButton *Button, int NewDPI, int OldDPI)
{
    if (!Button || OldDPI == 0 || Button->Glyph().width() == 0 || Button->Tag() > 10000)
        return;
    if (ImageMode == imLegacy) {
        QPixmap glyph = Button->Glyph();
        ResizeBitmap(glyph, RoundDiv(qint64(glyph.width()) * NewDPI, OldDPI),
                     RoundDiv(qint64(glyph.height()) * NewDPI, OldDPI));
        Button->SetGlyph(glyph);
        return;
    }
    if (ImageMode != imExtended || Button->Tag() <= 0)
        return;
    Button->SetGlyph(QPixmap());
    // The tag packs list and picture: 3012 means list 3, picture 12.
    const int listType = Button->Tag() / 1000;
    if (listType < 1 || listType > iltTButtonNetwork2)
        return;
    TImageList *list = ImageListArray[listType][GetImageSize(NewDPI)];
    if (!list)
        return;
    Button->SetNumGlyphs(1);
    Button->SetGlyph(listImage(list, Button->Tag() % 1000));
}

void SetTButtonImageList(int NewDPI, QWidget *Button)
{
    auto *images = qobject_cast<TImageList *>(Button->property("Images").value<QObject *>());
    if (!images)
        return;
    const int listType = images->Tag();
    const int tag = Button->property("Tag").toInt();
    if (listType < 1 || listType > iltTButtonNetwork2)
        return;
    // A tag of -1 or above 0 keeps the current list; otherwise ButtonImageDPI works out from the
    // tag which DPI picks the picture size.
    if (tag < -1 || (tag == 0 && listType != 0)) {
        TImageList *list =
            ImageListArray[listType][GetImageSize(controls::ButtonImageDPI(tag, NewDPI))];
        Button->setProperty("Images", QVariant::fromValue<QObject *>(list));
    }
}

void SetMenuImageList(int NewDPI, TMenu *Menu)
{
    // Only menus that already have an image list get a new one.
    if (Menu && Menu->Images())
        Menu->SetImages(ImageListArray[iltToolbarNormal][GetImageSize(NewDPI)]);
}

void ResizeBitmap(QPixmap &Bitmap, int NewWidth, int NewHeight)
{
    if (NewWidth <= 0 || NewHeight <= 0 || Bitmap.isNull())
        return;
    QPixmap stretched(NewWidth, NewHeight);
    SetupTransparentBitmap(stretched);
    {
        // The inner block ends the painter before the pixmap is copied to the caller. The picture
        // is stretched to fit, without keeping its proportions.
        QPainter painter(&stretched);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(stretched.rect(), Bitmap);
    }
    Bitmap = stretched;
}

void SetupTransparentBitmap(QPixmap &Bitmap)
{
    // Fuchsia is the transparent colour of glyph bitmaps; a Qt pixmap carries real transparency,
    // and an opaque fuchsia fill would show as a pink box around every picture drawn on it.
    Bitmap.fill(Qt::transparent);
}

// Both pictures start at the top: 16 by 16 beside 24 by 24 gives 40 by 24, with the area under the
// first transparent.
QPixmap MergeBitmaps(const QPixmap &Image1, const QPixmap &Image2)
{
    QPixmap merged(Image1.width() + Image2.width(), std::max(Image1.height(), Image2.height()));
    SetupTransparentBitmap(merged);
    QPainter painter(&merged);
    painter.drawPixmap(0, 0, Image1);
    painter.drawPixmap(Image1.width(), 0, Image2);
    return merged;
}
