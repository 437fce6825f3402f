/*
 * Acts on live forms and controls: it enables and colours them, lays out buttons, wraps pages in
 * scroll boxes, rescales status bars, places forms and fits pictures, and it turns a grid into
 * export columns. Controls are handled largely through direct child widgets and named properties,
 * so a control lacking a property is passed over. Button layout borrows the TabOrder and Tag of
 * the other children and gives the order back at the end. Photo loading ends in the image fitting,
 * and the grid export takes its columns from GridExportColumns before it checks the dataset.
 */
#include "framework/GenutilWidgets.h"

#include "controls/CSPC.h"
#include "controls/core/DpiScaling.h"
#include "controls/core/GridColumnRules.h"
#include "controls/zbvDBGrid.h"
#include "data/core/rttlutil.h"
#include "framework/GenutilViews.h"
#include "framework/core/GenutilControls.h"
#include "framework/core/GenutilPhoto.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <algorithm>
#include <cmath>

QString genutil_widgets_messages::SetScrollBoxProperty(const QString &sheetName,
                                                       const QString &boxName)
{
    return QStringLiteral("Programmer info: Please set the scroll box property for ") + sheetName +
           QStringLiteral(" to ") + boxName +
           QStringLiteral(" to speed up processing and eliminate this message");
}

namespace {

constexpr int ParkedTabOrder = 999;

// Direct children only, without separate windows such as dialogs. The result is a list of its own,
// so a caller may reparent the widgets while walking it.
QList<QWidget *> childWidgets(QWidget *container)
{
    QList<QWidget *> result;
    if (!container)
        return result;
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow())
            result.append(widget);
    }
    return result;
}

// Reads the widget's own hidden flag. isVisible would also be false for a child whose parent is
// not on screen yet, and the layout would then find no buttons on an unshown form.
bool ownVisible(const QWidget *widget)
{
    return !widget->isHidden();
}

/// A child that keeps its place in the button column.
bool isLaidOutButton(const QWidget *widget)
{
    return ownVisible(widget) && qobject_cast<const TButton *>(widget) != nullptr;
}

int intProperty(const QObject *object, const char *name, int fallback = 0)
{
    const QVariant value = object->property(name);
    return value.isValid() ? value.toInt() : fallback;
}

} // namespace

// With DoReadOnly the Enabled state is left as it was; a control without a ReadOnly property then
// changes only in colour and ShowButton.
void FancyEnabled(QWidget *Control, bool Enabled, bool DoReadOnly, TColor EnabledColor)
{
    if (!Control)
        return;
    if (PropertyAvailable(Control, QStringLiteral("Color")))
        ChangeOrdProperty(Control, QStringLiteral("Color"),
                          int(Enabled ? EnabledColor : clBtnFace));
    if (!DoReadOnly)
        Control->setEnabled(Enabled);
    else if (PropertyAvailable(Control, QStringLiteral("ReadOnly")))
        Control->setProperty("ReadOnly", !Enabled);
    if (PropertyAvailable(Control, QStringLiteral("ShowButton")))
        Control->setProperty("ShowButton", Enabled);
}

// Tag serves as the store for the old order, so a value the child kept there is lost. Each call
// needs one ResetTabOrder after it; a second call in between would overwrite the saved orders with
// the parked ones.
void AdjustTabOrder(QWidget *Container)
{
    for (QWidget *child : childWidgets(Container)) {
        if (isLaidOutButton(child) || !child->property("TabOrder").isValid())
            continue;
        child->setProperty("Tag", intProperty(child, "TabOrder"));
        child->setProperty("TabOrder", ParkedTabOrder);
    }
}

// Picks the children by the same test as AdjustTabOrder, so no button may be shown or hidden
// between the two calls: it would miss its restore, or take its order from a Tag that was never
// filled.
void ResetTabOrder(QWidget *Container)
{
    for (QWidget *child : childWidgets(Container)) {
        if (isLaidOutButton(child) || !child->property("TabOrder").isValid())
            continue;
        child->setProperty("TabOrder", intProperty(child, "Tag"));
        child->setProperty("Tag", 0);
    }
}

void AdjustButtonLayout(QWidget *Container, int ButtonHeight, int InterButtonSpacing, int TopBuffer)
{
    if (!Container)
        return;
    const int height = ScaleIntegerBeforeShow(ButtonHeight);
    const int spacing = ScaleIntegerBeforeShow(InterButtonSpacing);
    const int top = ScaleIntegerBeforeShow(TopBuffer);
    AdjustTabOrder(Container);
    QList<TButton *> buttons;
    for (QWidget *child : childWidgets(Container))
        if (isLaidOutButton(child))
            buttons.append(static_cast<TButton *>(child));
    // With the others parked at the end, a button's place is its rank in tab order.
    QList<TButton *> byTabOrder = buttons;
    // The stable sort keeps child order between buttons with equal tab order.
    std::stable_sort(byTabOrder.begin(), byTabOrder.end(), [](const TButton *a, const TButton *b) {
        return a->TabOrder() < b->TabOrder();
    });
    if (!buttons.isEmpty()) {
        // Taken from the first button in child order, which need not be the one that ends up on
        // top.
        const int left = buttons.first()->Left();
        const int width = buttons.first()->Width();
        // At 96 dots per inch, a height of 25, spacing of 5 and top of 10 put the buttons at 10,
        // 40 and 70.
        for (int place = 0; place < byTabOrder.size(); ++place)
            byTabOrder[place]->SetBounds(left, top + (height + spacing) * place, width, height);
    }
    ResetTabOrder(Container);
}

void MoveFormToMonitor(TForm *Form, int MonitorIndex)
{
    TScreen *screen = ScreenObject();
    if (!Form || MonitorIndex < 0 || MonitorIndex >= screen->MonitorCount())
        return;
    const TWindowState state = Form->WindowState();
    // A maximised or minimised form is restored first, so that the width and height read below are
    // its normal ones; the old state is applied again once the form is on the target monitor.
    if (state != wsNormal)
        Form->SetWindowState(wsNormal);
    const QRect workArea = screen->Monitors(MonitorIndex).WorkareaRect();
    const QPoint at = CentredInWorkArea(workArea, QSize(Form->Width(), Form->Height()));
    Form->SetBounds(at.x(), at.y(), Form->Width(), Form->Height());
    if (state != wsNormal)
        Form->SetWindowState(state);
}

// May be called again with the same box: children already inside are no longer direct children of
// the control, so only those added since are moved.
TScrollBox *PutScrollBoxInControl(QWidget *Control, TScrollBox *ScrollBox)
{
    if (!Control)
        return ScrollBox;
    TScrollBox *box = ScrollBox;
    if (box) {
        box->SetVisible(true);
        box->SetEnabled(true);
    } else {
        box = new TScrollBox(Control);
        if (TForm *form = GetParentForm(Control))
            box->SetOwner(form);
    }
    if (box->parentWidget() != Control)
        box->SetParent(Control);
    box->SetAlign(alClient);
    box->SetBounds(0, 0, Control->contentsRect().width(), Control->contentsRect().height());
    const QList<QWidget *> children = childWidgets(Control);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget *child = *it;
        // The box is itself a child of the control by now and must not be put inside itself.
        if (child == box)
            continue;
        // Visibility and geometry are read before setParent, because Qt hides a reparented widget
        // and moves it to (0, 0). Restoring them keeps each child where it was, relative to the
        // box's client area.
        const bool visible = !child->isHidden();
        const QRect geometry = child->geometry();
        child->setParent(box->Client());
        child->setGeometry(geometry);
        child->setVisible(visible);
    }
    return box;
}

TScrollBox *GetScrollBoxForTabSheet(TcsTabSheet *TabSheet, bool ShowProgrammerMessage)
{
    if (!TabSheet)
        return nullptr;
    if (auto *box = qobject_cast<TScrollBox *>(TabSheet->ScrollBox()))
        return box;
    for (QWidget *child : childWidgets(TabSheet)) {
        if (auto *box = qobject_cast<TScrollBox *>(child)) {
            // Storing the box makes the next call return at the top, so the programmer's message
            // comes once per sheet.
            TabSheet->SetScrollBox(box);
            if (ShowProgrammerMessage)
                ShowMessage(genutil_widgets_messages::SetScrollBoxProperty(TabSheet->objectName(),
                                                                           box->objectName()));
            return box;
        }
    }
    return nullptr;
}

void AddScrollBoxesToPageControlTabs(TcsPageControl *PageControl, bool ShowProgrammerMessage)
{
    if (!PageControl)
        return;
    for (int i = 0; i < PageControl->GetPageCount(); ++i) {
        TcsTabSheet *page = PageControl->GetPage(i);
        // A box that was found goes through PutScrollBoxInControl as well, since the page may
        // still have children lying beside it.
        TScrollBox *box = GetScrollBoxForTabSheet(page, ShowProgrammerMessage);
        if (box)
            PutScrollBoxInControl(page, box);
        else
            page->SetScrollBox(PutScrollBoxInControl(page, nullptr));
    }
}

// Works from the current sizes, so repeating the call with the same two DPI values scales the
// panels a second time.
void ScalefcStatusBar(TStatusBar *StatusBar, int NewDPI, int OldDPI)
{
    if (!StatusBar)
        return;
    for (int i = 0; i < StatusBar->PanelCount(); ++i) {
        TStatusPanel *panel = StatusBar->Panels(i);
        QFont font = panel->Label()->font();
        // Qt reports -1 as the point size of a font set in pixels; such a font is left alone.
        if (font.pointSize() > 0) {
            font.setPointSize(ScaleByDPI(font.pointSize(), NewDPI, OldDPI));
            panel->Label()->setFont(font);
        }
        // Panels here hold pixel widths; a width given in percent would stay as it is.
        panel->SetWidth(ScaledPanelWidth(QString::number(panel->Width()), NewDPI, OldDPI).toInt());
    }
}

TForm *GetMeAForm(const TFormClass &FormClass)
{
    return ScreenObject()->FindForm(FormClass.ClassName);
}

TForm *GetMeAFormWithACaption(const TFormClass &FormClass, const QString &Caption)
{
    // The comparison is case-sensitive, and the first match in the screen's order wins.
    for (TForm *form : ScreenObject()->Forms())
        if (form && ClassNameOf(form) == FormClass.ClassName && form->Caption() == Caption)
            return form;
    return nullptr;
}

// In a 100 x 80 frame, a 50 x 30 picture keeps its size and lands at (25, 25). A 400 x 200 one has
// ratios 0.25 and 0.4, so the width limits it: height 50, top 15. A 200 x 400 one is limited by
// height: width 40, left 30.
QRect FitImageBounds(int MaxWidth, int MaxHeight, int PictureWidth, int PictureHeight)
{
    // Rounded to nearest with halves to even, as the fitting has always rounded.
    const auto round = [](double value) { return int(std::nearbyint(value)); };
    int width = MaxWidth;
    int height = MaxHeight;
    // Without a picture size there is no ratio to divide by, so the whole frame is returned.
    if (PictureWidth <= 0 || PictureHeight <= 0)
        return QRect(0, 0, width, height);
    if (PictureWidth < width && PictureHeight < height) {
        width = PictureWidth;
        height = PictureHeight;
    } else if (double(width) / PictureWidth >= double(height) / PictureHeight) {
        width = round(double(PictureWidth) / PictureHeight * height);
    } else {
        height = round(double(PictureHeight) / PictureWidth * width);
    }
    // The direction that fills the frame still equals its maximum, so its offset is 0.
    const int top = height != MaxHeight ? round((MaxHeight - height) / 2.0) : 0;
    const int left = width != MaxWidth ? round((MaxWidth - width) / 2.0) : 0;
    return QRect(left, top, width, height);
}

void AdjustImageToFitBitmap(int MaxWidth, int MaxHeight, TImage *Image)
{
    if (!Image || MaxWidth <= 0 || MaxHeight <= 0)
        return;
    // Alignment goes first, since an aligned control takes its place from its parent and not from
    // the bounds set below.
    Image->SetAlign(alNone);
    Image->SetStretch(false);
    const QPixmap picture = Image->Picture();
    const QRect bounds = FitImageBounds(MaxWidth, MaxHeight, picture.width(), picture.height());
    Image->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    Image->SetStretch(true);
}

// The path is looked up once and used for both images, while loading is tried for each separately:
// a failure in one shows up in its own label and does not stop the other.
void LoadPhotoFromDocManager(TImage *PhotoImage1, TImage *PhotoImage2, TLabel *ErrorLabel1,
                             TLabel *ErrorLabel2, const IzbvDocumentStore *DocumentManager,
                             int Image1MaxWidth, int Image1MaxHeight, int Image2MaxWidth,
                             int Image2MaxHeight)
{
    const QList<std::pair<TImage *, TLabel *>> pairs{{PhotoImage1, ErrorLabel1},
                                                     {PhotoImage2, ErrorLabel2}};
    // Clears the old pictures before the lookup, so a failed one cannot leave the previous photo
    // showing.
    for (const auto &[image, label] : pairs) {
        if (image)
            image->SetPicture(QPixmap());
        if (label)
            label->SetVisible(true);
    }
    QString error;
    const QString path = GetPhotoPathFromDocManager(DocumentManager, error);
    for (const auto &[image, label] : pairs) {
        if (path.isEmpty()) {
            if (label)
                label->SetCaption(error);
            continue;
        }
        if (label)
            label->SetVisible(false);
        if (!image)
            continue;
        try {
            image->LoadFromFile(path);
        } catch (const std::exception &e) {
            if (label) {
                label->SetCaption(QString::fromUtf8(e.what()));
                label->SetVisible(true);
            }
        }
    }
    // Runs after failures too: an image left without a picture takes up its whole frame.
    AdjustImageToFitBitmap(Image1MaxWidth, Image1MaxHeight, PhotoImage1);
    AdjustImageToFitBitmap(Image2MaxWidth, Image2MaxHeight, PhotoImage2);
}

QVector<TSpreadsheetColumn> GridExportColumns(TDBGrid *Grid)
{
    QVector<TSpreadsheetColumn> columns;
    if (!Grid)
        return columns;
    auto *zbvGrid = qobject_cast<TzbvDBGrid *>(Grid);
    TDataSet *dataSet = Grid->Model()->DataSet();
    if (zbvGrid && !zbvGrid->Selected().isEmpty()) {
        for (const QString &line : zbvGrid->Selected()) {
            const QString name = controls::SelectedFieldName(line);
            QString title = controls::SelectedTitle(line);
            if (title.isEmpty()) {
                // An entry without a title uses the field's display name, or the bare field name
                // when the dataset has no such field.
                TField *field = dataSet ? dataSet->FindField(name) : nullptr;
                title = field ? field->DisplayName() : name;
            }
            columns.append({name, title});
        }
        return columns;
    }
    const QHeaderView *header = Grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Visual order is what the user sees after dragging columns; the model and the hidden
        // flags go by logical index, hence the translation.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        TField *field = Grid->Model()->fieldAt(logical);
        if (!field)
            continue;
        const QString title = zbvGrid ? zbvGrid->ColumnTitle(logical) : field->DisplayName();
        columns.append({field->FieldName(), title.isEmpty() ? field->DisplayName() : title});
    }
    return columns;
}

QString ExportGridDataToMSExcel(TDBGrid *Grid, const QString &FileName, bool DisplayFile)
{
    Q_UNUSED(DisplayFile);
    const QVector<TSpreadsheetColumn> columns = GridExportColumns(Grid);
    // Comes before the dataset check, so a grid that breaks the column limit gets that message
    // even when its dataset is closed.
    CheckSpreadsheetColumnCount(int(columns.size()));
    TDataSet *dataSet = Grid->Model()->DataSet();
    if (!dataSet || !dataSet->Active())
        throw Exception(genutil_widgets_messages::SGridCannotBeExported);
    return ExportColumnsToSpreadsheet(dataSet, columns, FileName, true);
}

// More than a lookup: for a TzbvDBGrid it can change the visibility, order, widths and labels of
// the dataset's fields, which stay that way after the call.
TDataSource *GetDatasourceFromControl(QWidget *Control)
{
    auto *grid = qobject_cast<TDBGrid *>(Control);
    if (!grid || !grid->DataSource() || !grid->DataSource()->DataSet())
        return nullptr;
    if (auto *zbvGrid = qobject_cast<TzbvDBGrid *>(grid)) {
        // A grid without this property reads as false, so its fields are matched.
        if (!zbvGrid->property("UseTFields").toBool())
            Genutil::SetFieldsToMatchGrid(zbvGrid);
    }
    return grid->DataSource();
}
