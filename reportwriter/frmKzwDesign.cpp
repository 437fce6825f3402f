/*
 * Builds and runs the floating property window of the report designer, with one page for the
 * report's sections, one for placing objects and fields, and one for the values of the selected
 * object. The three build functions make the widgets once; LoadSections, LoadNames and
 * SetSelectedObject then refill them from the layout. Both grids keep a number in a hidden third
 * column, a section slot or a value kind, and clicks and typing are resolved through it. Edits go
 * back through the layout's Edit functions, while label and memo text is held in a text box until
 * WriteBackText passes it on. Two flags steer that text: m_loading marks changes made by the code
 * itself, and m_textModified marks text typed but not yet passed on.
 */
#include "reportwriter/frmKzwDesign.h"

#include "controls/core/DpiScaling.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/kqbUtilUI.h"
#include "reportwriter/frmKzwSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One entry of the colour list. The table is searched both ways: by position when an entry is
// picked in the combo, and by value when a colour needs its name.
struct desNamedColor
{
    const char *Name;
    TColor Color;
};

// The colours the list offers, as the platform's BGR values.
const desNamedColor desKColors[] = {
    {"White", 0xFFFFFF},  {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000},
    {"Olive", 0x008080},  {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},
    {"Gray", 0x808080},   {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF}, {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},
};

// Indexed by the numeric pen style, in valueOf and through the combo's index, so the order has to
// follow TPenStyle from solid to psDashDotDot.
const char *const desKLineStyles[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"};

// Reduces the object type to the class that decides which properties are listed. Both memo types
// share one class, and rectangles, circles and lines fall through to the shape class.
TKzwPropertyClass desClassOf(const TKzwControl *control)
{
    switch (control->ObjectType()) {
    case kzwLayoutLabel:
        return kzwClassLabel;
    case kzwLayoutMemo:
    case kzwLayoutRichMemo:
        return kzwClassMemo;
    case kzwLayoutImage:
        return kzwClassImage;
    case kzwLayoutBarcode:
        return kzwClassBarcode;
    default:
        return kzwClassShape;
    }
}

// The kinds typed as whole numbers. writeRow uses the answer to make a cell editable and
// AcceptsKey uses it to refuse other characters, so a new numeric kind must be added here for
// both.
bool desIsNumberKind(int kind)
{
    return kind == kzwValueTop || kind == kzwValueLeft || kind == kzwValueHeight ||
           kind == kzwValueWidth || kind == kzwValueLineWidth;
}

// Red sits in the lowest byte of a TColor and blue in the third, the reverse of the usual RGB
// notation. Maroon, 0x000080, gives red 128, green 0, blue 0; the top byte is ignored.
QColor desToQColor(TColor color)
{
    const auto value = quint32(color);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The inverse of desToQColor: red 255 alone gives 0x0000FF, the table's "Red". The alpha part of
// the QColor is dropped.
TColor desFromQColor(const QColor &color)
{
    return TColor(quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16);
}

/// Draws the designer's grids as the tool's property sheets do and makes the typing editor of
/// a value cell: digits only for the numbers, each change applied at once.
class desValueDelegate : public QStyledItemDelegate
{
public:
    // The grid becomes the delegate's parent and so deletes it; setItemDelegate itself takes no
    // ownership.
    desValueDelegate(TfrmKzwDesign *window, TkqbStringGrid *grid)
        : QStyledItemDelegate(grid), m_window(window), m_grid(grid)
    {
    }

    // DrawProperty gets the first chance at each cell, and only when it answers false does the
    // standard painting run.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (!DrawProperty(*painter, m_grid, index.column(), index.row(), selected, option.rect))
            QStyledItemDelegate::paint(painter, option, index);
    }

    // The row and its kind are fixed when the editor opens. textEdited reports the user's typing
    // only, so filling the editor with the cell's present text does not count as an edit.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        const int row = index.row();
        const auto kind = TKzwValueType(m_window->RowKind(row));
        // The filter is a child of the line edit and is destroyed with it.
        edit->installEventFilter(new KeyFilter(kind, edit));
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [this, row](const QString &text) { m_window->ValueChanged(row, text); });
        return edit;
    }

private:
    // Swallows unwanted key presses before the line edit sees them, by answering true from
    // eventFilter.
    class KeyFilter : public QObject
    {
    public:
        KeyFilter(TKzwValueType kind, QObject *parent) : QObject(parent), m_kind(kind) {}

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            // Keys without text, such as the arrows, give an empty string and pass; just a single
            // character is put to AcceptsKey.
            const QString text = static_cast<QKeyEvent *>(event)->text();
            return text.size() == 1 && !TfrmKzwDesign::AcceptsKey(m_kind, text.at(0));
        }

    private:
        TKzwValueType m_kind;
    };

    TfrmKzwDesign *m_window;
    TkqbStringGrid *m_grid;
};

// Makes a "..." button that starts hidden; the focus handlers place it on a cell and show it.
QToolButton *desSmallButton(QWidget *parent, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->hide();
    return button;
}

} // namespace

TfrmKzwDesign::TfrmKzwDesign(TKzwLayout *layout, QWidget *AOwner)
    : TKzwScaledForm(AOwner), m_layout(layout)
{
    setObjectName(QStringLiteral("frmKzwDesign"));
    SetCaption(QStringLiteral("Page Designer"));
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetKeyPreview(true);
    // Qt holds back the resize event of a window that is not yet visible, so resizeEvent does not
    // run here, before the editors it hides exist.
    resize(271, 356);
    // The position is the Category number used in fProperty. SetSelectedObject also reads the list
    // at object class + 2, so the titles from "Label" on must keep the order of the classes.
    fCategory = {QString(),
                 QStringLiteral("General"),
                 QStringLiteral("Color"),
                 QStringLiteral("Dimensions"),
                 QStringLiteral("Label"),
                 QStringLiteral("Memo"),
                 QStringLiteral("Shape"),
                 QStringLiteral("Image"),
                 QStringLiteral("Barcode")};
    const TKzwPropertyClasses unique{kzwClassUnique}, common{kzwClassCommon};
    // Each entry holds the shown name, the title number, the value kind and the classes that have
    // the property. Rows appear in this order within a pass of SetSelectedObject. The title number
    // counts in the unique and common passes only, which is why several class properties can carry
    // 0.
    fProperty = {
        {QStringLiteral("Name"), 1, kzwValueName, unique},
        {QStringLiteral("Type"), 1, kzwValueType, unique},
        {QStringLiteral("Top"), 3, kzwValueTop, common},
        {QStringLiteral("Left"), 3, kzwValueLeft, common},
        {QStringLiteral("Height"), 3, kzwValueHeight, common},
        {QStringLiteral("Width"), 3, kzwValueWidth, common},
        {QStringLiteral("Background"),
         0,
         kzwValueBackground,
         {kzwClassLabel, kzwClassMemo, kzwClassShape, kzwClassBarcode}},
        {QStringLiteral("Foreground"),
         0,
         kzwValueForeground,
         {kzwClassLabel, kzwClassMemo, kzwClassShape, kzwClassBarcode}},
        {QStringLiteral("Alignment"),
         0,
         kzwValueAlignment,
         {kzwClassLabel, kzwClassMemo, kzwClassBarcode}},
        {QStringLiteral("Caption"), 0, kzwValueCaption, {kzwClassLabel, kzwClassBarcode}},
        {QStringLiteral("Font"), 0, kzwValueFont, {kzwClassLabel, kzwClassMemo, kzwClassBarcode}},
        {QStringLiteral("Memo"), 0, kzwValueMemo, {kzwClassMemo}},
        {QStringLiteral("File Name"), 7, kzwValueFileName, {kzwClassImage}},
        {QStringLiteral("Line Style"), 6, kzwValueLineStyle, {kzwClassShape}},
        {QStringLiteral("Line Width"), 6, kzwValueLineWidth, {kzwClassShape}},
        {QStringLiteral("Style"), 8, kzwValueBarcodeStyle, {kzwClassBarcode}},
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    outer->addWidget(pgcMain);
    // The pages are added in the order of their tab numbers, on which the help contexts and
    // ShowPage depend.
    buildArrange();
    buildPlace();
    buildCustomize();
    // Connected after the pages are built, because adding the first tab already emits
    // currentChanged, and hideEditors would then use editor pointers that are not yet set.
    connect(pgcMain, &QTabWidget::currentChanged, this, [this] { hideEditors(); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    QAction *stayOnTop = popup->addAction(QStringLiteral("&Stay on top"));
    stayOnTop->setCheckable(true);
    stayOnTop->setChecked(true);
    connect(stayOnTop, &QAction::toggled, this, [this](bool on) {
        // Changing a window flag hides the window in Qt, so it has to be shown again.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    connect(popup->addAction(QStringLiteral("&Hide")), &QAction::triggered, this, &QWidget::hide);
    popup->addSeparator();
    connect(popup->addAction(QStringLiteral("&Report Setup")), &QAction::triggered, this, [this] {
        if (m_layout->OnReportSetup)
            m_layout->OnReportSetup(m_layout);
    });
    connect(popup->addAction(QStringLiteral("Default &Font")), &QAction::triggered, this, [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(
            &ok, QFont(m_layout->DefaultFont->Name, m_layout->DefaultFont->Size()), this);
        if (ok) {
            // Bold, italic and underline are carried over; a QFont has no colour, so the present
            // one is passed back unchanged.
            TFontStyles style;
            style.setFlag(fsBold, chosen.bold());
            style.setFlag(fsItalic, chosen.italic());
            style.setFlag(fsUnderline, chosen.underline());
            m_layout->EditDefaultFont(chosen.family(), chosen.pointSize(), style,
                                      m_layout->DefaultFont->Color);
        }
    });
    popup->addSeparator();
    connect(popup->addAction(QStringLiteral("H&elp")), &QAction::triggered, this, [this] {
        // One help context per tab, in tab order. qBound turns the index -1 of an empty tab widget
        // into 0.
        static const int contexts[] = {49, 48, 50};
        m_layout->RequestHelp(contexts[qBound(0, pgcMain->currentIndex(), 2)]);
    });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) { popup->popup(mapToGlobal(at)); });
}

TfrmKzwDesign::~TfrmKzwDesign() = default;

// Gathers what a drag from the Place page should create: the selected fields in list order, not in
// the order they were clicked, with the caption choice, the function and the layout's default
// font.
TKzwFieldDrop TfrmKzwDesign::ChosenFields() const
{
    TKzwFieldDrop drop;
    for (int row = 0; row < lstFields->count(); ++row) {
        if (lstFields->item(row)->isSelected())
            drop.Fields << lstFields->item(row)->text();
    }
    drop.AutoCaption = chkCaption->isChecked();
    // Parallel to the entries of cmbCalculate: index 2, "Count", gives "@Count", while "None" and
    // an index of -1 both give the empty string.
    static const char *const functions[] = {"", "@Sum", "@Count", "@Min", "@Max", "@Avg"};
    drop.Function = QString::fromLatin1(functions[qBound(0, cmbCalculate->currentIndex(), 5)]);
    drop.FontName = m_layout->DefaultFont->Name;
    drop.FontSize = m_layout->DefaultFont->Size();
    drop.FontColor = m_layout->DefaultFont->Color;
    return drop;
}

void TfrmKzwDesign::buildArrange()
{
    auto *page = new QWidget(pgcMain);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    grdSections = new TkqbStringGrid(page);
    grdSections->setObjectName(QStringLiteral("grdSections"));
    grdSections->SetColCount(3);
    grdSections->SetRowCount(30);
    // Holds the section's slot number, written by LoadSections and read by SectionSlotOfRow.
    // Hiding the column keeps its cells readable.
    grdSections->setColumnHidden(2, true);
    grdSections->verticalHeader()->setDefaultSectionSize(19);
    grdSections->setColumnWidth(0, 34);
    grdSections->horizontalHeader()->setStretchLastSection(false);
    grdSections->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdSections->setItemDelegate(new desValueDelegate(this, grdSections));
    layout->addWidget(grdSections, 1);
    // A child of the viewport, so that the rectangle of a cell can be used as the button's
    // position without conversion.
    cmdSections = desSmallButton(grdSections->viewport(), QStringLiteral("..."));
    cmdSections->setObjectName(QStringLiteral("cmdSections"));
    // The slot is looked up at the click, so a reload of the grid cannot leave the button with an
    // old one; EditSection ignores the -1 of an empty row.
    connect(cmdSections, &QToolButton::clicked, this,
            [this] { EditSection(SectionSlotOfRow(grdSections->currentRow())); });
    connect(grdSections, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // Focus on the abbreviation column moves on to the description. That emits the signal
        // again for column 1, so sectionCellFocused runs twice, with the same result.
        if (col == 0 && row >= 0)
            grdSections->setCurrentCell(row, 1);
        sectionCellFocused(row);
    });
    auto *buttons = new QHBoxLayout;
    cmdAdd = new QPushButton(QStringLiteral("&Add"), page);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), page);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(cmdAdd, &QPushButton::clicked, this, [this] { AddSections(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        const int slot = SectionSlotOfRow(grdSections->currentRow());
        // An empty row gives -1 and is skipped; the list is rebuilt only when the layout reports
        // the section as deleted.
        if (slot >= 0 && m_layout->DeleteSection(slot, true))
            LoadSections();
    });
    pgcMain->addTab(page, QStringLiteral("&Arrange"));
}

void TfrmKzwDesign::buildPlace()
{
    auto *page = new QWidget(pgcMain);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *tools = new QVBoxLayout;
    tools->setSpacing(1);
    // The first entry starts as the checked button and the last one is hidden further down, so new
    // tools belong between them.
    static const struct
    {
        const char *Hint;
        const char *Glyph;
        TKzwPlaceTool Tool;
    } kTools[] = {
        {"Pointer", "\u2196", kzwToolNone},
        {"Label", "A", kzwToolLabel},
        {"Memo", "\u2261", kzwToolMemo},
        {"Rectangle", "\u25AD", kzwToolRectangle},
        {"Circle", "\u25CB", kzwToolCircle},
        {"Horizontal Line", "\u2500", kzwToolHorzLine},
        {"Vertical Line", "\u2502", kzwToolVertLine},
        {"Image", "\u25A3", kzwToolImage},
        {"Date", "D", kzwToolDate},
        {"Time", "T", kzwToolTime},
        {"Page Number", "#", kzwToolPageNumber},
        {"Page Count", "\u03A3", kzwToolPageCount},
        {"Bar Code", "\u2551", kzwToolBarcode},
    };
    auto *toolColumn = new QWidget(page);
    toolColumn->setLayout(tools);
    for (const auto &tool : kTools) {
        auto *button = new QToolButton(toolColumn);
        button->setText(QString::fromUtf8(tool.Glyph));
        button->setToolTip(QString::fromLatin1(tool.Hint));
        button->setCheckable(true);
        // Auto-exclusive buttons form a group through their common parent, which is why they get
        // the widget toolColumn of their own.
        button->setAutoExclusive(true);
        button->setAutoRaise(true);
        button->setFixedSize(24, 22);
        // Keeps the tool with its button, for the click handler to read back.
        button->setProperty("tool", int(tool.Tool));
        tools->addWidget(button);
        ToolButtons << button;
        connect(button, &QToolButton::clicked, this, [this, button] {
            const auto armed = TKzwPlaceTool(button->property("tool").toInt());
            // The pointer stands for no tool, so it leaves no sender; PlaceSender and the layout's
            // PlaceTool must change together.
            PlaceSender = armed == kzwToolNone ? nullptr : button;
            m_layout->PlaceTool = armed;
        });
    }
    // setChecked does not emit clicked, so the layout's PlaceTool is left as it is here.
    ToolButtons.first()->setChecked(true);
    // The bar code button exists in ToolButtons but is not offered.
    ToolButtons.last()->hide();
    tools->addStretch();
    layout->addWidget(toolColumn);
    auto *right = new QVBoxLayout;
    lstFields = new QListWidget(page);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    lstFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFields->setDragEnabled(true);
    // Fields can be dragged out of the list, but nothing can be dropped on it or reordered.
    lstFields->setDragDropMode(QAbstractItemView::DragOnly);
    right->addWidget(lstFields, 1);
    chkCaption = new QCheckBox(QStringLiteral("Automatically caption fields"), page);
    chkCaption->setChecked(true);
    chkCaption->setToolTip(QStringLiteral("Place a label and field object"));
    right->addWidget(chkCaption);
    auto *calcRow = new QHBoxLayout;
    calcRow->addWidget(new QLabel(QStringLiteral("&Calculate Field"), page));
    cmbCalculate = new QComboBox(page);
    // The order must match the function names in ChosenFields, which takes them by index.
    cmbCalculate->addItems({QStringLiteral("None"), QStringLiteral("Sum"), QStringLiteral("Count"),
                            QStringLiteral("Minimum"), QStringLiteral("Maximum"),
                            QStringLiteral("Average")});
    cmbCalculate->setToolTip(QStringLiteral("Place field in a function"));
    cmbCalculate->setCurrentIndex(0);
    calcRow->addWidget(cmbCalculate, 1);
    right->addLayout(calcRow);
    layout->addLayout(right, 1);
    pgcMain->addTab(page, QStringLiteral("&Place"));
}

// Builds the Customize page: the name list, a stack of value grid and text box, and the lower tab
// bar that switches between the two. The in-cell editors are made once, hidden, and shared by all
// rows.
void TfrmKzwDesign::buildCustomize()
{
    auto *page = new QWidget(pgcMain);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    cmbNames = new QComboBox(page);
    cmbNames->setObjectName(QStringLiteral("cmbNames"));
    layout->addWidget(cmbNames);
    // activated comes from the user's choice only. LoadNames and SetSelectedObject set the index
    // in code and so do not start a new selection.
    connect(cmbNames, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const QString name = cmbNames->itemText(index);
        m_layout->ScanControls(this, kzwScanSelectNone);
        m_layout->SelectObject(name);
    });
    nbkCustomize = new QStackedWidget(page);
    grdValues = new TkqbStringGrid(nbkCustomize);
    grdValues->setObjectName(QStringLiteral("grdValues"));
    grdValues->SetColCount(3);
    // Rows beyond this number are not written by SetSelectedObject. The longest list is a bar
    // code's, with 16 rows: 3 general, 5 for dimensions, 3 for colour and 5 of its own, titles
    // included.
    grdValues->SetRowCount(20);
    // Holds the value kind of the row, or -1 for a title or an empty row; RowKind reads it.
    grdValues->setColumnHidden(2, true);
    grdValues->verticalHeader()->setDefaultSectionSize(19);
    grdValues->setColumnWidth(0, ScaleInteger(100));
    grdValues->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdValues->setItemDelegate(new desValueDelegate(this, grdValues));
    nbkCustomize->addWidget(grdValues);
    memCaption = new QPlainTextEdit(nbkCustomize);
    memCaption->setObjectName(QStringLiteral("memCaption"));
    nbkCustomize->addWidget(memCaption);
    layout->addWidget(nbkCustomize, 1);
    tabCustomize = new QTabBar(page);
    tabCustomize->setShape(QTabBar::RoundedSouth);
    tabCustomize->addTab(QStringLiteral("Properties"));
    layout->addWidget(tabCustomize);
    // Connected after the first tab is added, so that tab does not trigger it. Tab 1 shows the
    // text box; going back to tab 0 first passes the typed text to the layout.
    connect(tabCustomize, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 1) {
            hideEditors();
            nbkCustomize->setCurrentWidget(memCaption);
        } else {
            WriteBackText();
            nbkCustomize->setCurrentWidget(grdValues);
        }
    });
    connect(memCaption, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by the code also raises textChanged; without this test, merely selecting an
        // object would count as typing.
        if (!m_loading)
            m_textModified = true;
    });
    connect(grdValues, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // Moves the focus from the name to the value. The nested signal has already handled column
        // 1, so the outer call must stop here, or it would hide the editor again.
        if (col == 0 && row >= 0) {
            grdValues->setCurrentCell(row, 1);
            return;
        }
        valueCellFocused(row, col);
    });

    // The boxes are children of the viewport, so they share the coordinates of the cells they
    // cover.
    const auto combo = [this](const QStringList &items) {
        auto *box = new QComboBox(grdValues->viewport());
        box->addItems(items);
        box->hide();
        return box;
    };
    cmbAlign = combo({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    QStringList colors;
    for (const desNamedColor &color : desKColors)
        colors << QString::fromLatin1(color.Name);
    // Comes after the 16 named colours and so has index 16, the first one outside desKColors;
    // colorChosen recognises it by that.
    colors << QStringLiteral("Custom");
    cmbColor = combo(colors);
    QStringList styles;
    for (const char *style : desKLineStyles)
        styles << QString::fromLatin1(style);
    cmbShapeStyle = combo(styles);
    cmbBarcodeStyle =
        combo({QStringLiteral("ENC 1"), QStringLiteral("ENC 2"), QStringLiteral("ENC 3"),
               QStringLiteral("ENC 4"), QStringLiteral("ENC 5"), QStringLiteral("ENC 6")});
    cmbColor->setObjectName(QStringLiteral("cmbColor"));
    cmbAlign->setObjectName(QStringLiteral("cmbAlign"));
    cmbShapeStyle->setObjectName(QStringLiteral("cmbShapeStyle"));
    connect(cmbAlign, &QComboBox::activated, this, [this](int index) {
        grdValues->SetCells(1, grdValues->currentRow(), cmbAlign->itemText(index));
        // Same order as the entries of cmbAlign: index 1, "Right", gives taRightJustify.
        static const TAlignment alignments[] = {taLeftJustify, taRightJustify, taCenter};
        m_layout->EditAlignment(alignments[qBound(0, index, 2)]);
    });
    connect(cmbColor, &QComboBox::activated, this, [this](int index) { colorChosen(index); });
    connect(cmbShapeStyle, &QComboBox::activated, this, [this](int index) {
        grdValues->SetCells(1, grdValues->currentRow(), cmbShapeStyle->itemText(index));
        // The combo was filled from desKLineStyles, so its index is the pen style itself.
        m_layout->EditLineStyle(TPenStyle(index));
    });
    connect(cmbBarcodeStyle, &QComboBox::activated, this, [this](int index) {
        grdValues->SetCells(1, grdValues->currentRow(), cmbBarcodeStyle->itemText(index));
    });
    cmdName = desSmallButton(grdValues->viewport(), QStringLiteral("..."));
    cmdFont = desSmallButton(grdValues->viewport(), QStringLiteral("..."));
    cmdFile = desSmallButton(grdValues->viewport(), QStringLiteral("..."));
    connect(cmdName, &QToolButton::clicked, this, [this] { RenameObject(); });
    connect(cmdFont, &QToolButton::clicked, this, [this] { chooseFont(); });
    connect(cmdFile, &QToolButton::clicked, this, [this] { chooseFile(); });
    pgcMain->addTab(page, QStringLiteral("&Customize"));
}

void TfrmKzwDesign::FormShow()
{
    LoadSections();
    LoadNames();
    if (pgcMain->currentIndex() == pageArrange)
        grdSections->setFocus();
}

void TfrmKzwDesign::FormClose(TCloseAction &Action)
{
    // Text still in the box is passed on before the window goes.
    WriteBackText();
    // The exchange sets the flag and returns its former value, so OnClosed runs once at most, even
    // if closing is asked for again or from within OnClosed.
    if (!std::exchange(IsClosing, true) && OnClosed)
        OnClosed();
    Action = caFree;
}

void TfrmKzwDesign::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        static const int contexts[] = {49, 48, 50};
        m_layout->RequestHelp(contexts[qBound(0, pgcMain->currentIndex(), 2)]);
        return;
    }
    TKzwScaledForm::keyPressEvent(event);
}

void TfrmKzwDesign::resizeEvent(QResizeEvent *event)
{
    TKzwScaledForm::resizeEvent(event);
    // The editors sit at fixed positions over their cells, and a new size can move those cells
    // away from under them.
    hideEditors();
}

void TfrmKzwDesign::changeEvent(QEvent *event)
{
    TKzwScaledForm::changeEvent(event);
    // Goes on only when a visible window loses activation. chooseFont and chooseFile hide the
    // window before their dialogs open, so those do not count as leaving it.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible())
        return;
    // Leaving the window ends an edit and keeps the caption typed so far.
    if (QWidget *editor = grdValues->focusWidget(); editor && editor != grdValues)
        grdValues->setFocus();
    WriteBackText();
    // The report window and this window's own dialogs keep it; any other window closes it.
    const QWidget *active = QApplication::activeWindow();
    // No active window means that another application has the focus, and the window stays.
    // inherits compares the class name as text, so renaming the report window's class would break
    // the test without a compile error.
    if (!active || active->inherits("TfrmKzwReportDialog"))
        return;
    // Follows the parents of the active window: a dialog opened with this window as parent, like
    // the colour dialog, leads back here and keeps it open.
    for (const QWidget *owner = active; owner; owner = owner->parentWidget()) {
        if (owner == this)
            return;
    }
    close();
}

void TfrmKzwDesign::ShowPage(int page)
{
    // A page number above pageCustomize ends up on Customize. For pageCaption the text tab is
    // chosen as well, but it exists only while a label or memo is selected.
    pgcMain->setCurrentIndex(qBound(0, page, int(pageCustomize)));
    if (page == pageCaption && tabCustomize->count() > 1)
        tabCustomize->setCurrentIndex(1);
}

// ---- Sections --------------------------------------------------------------------------------

void TfrmKzwDesign::LoadSections()
{
    // Empties all three columns first, so rows left over from a longer list lose their slot
    // numbers too and are no longer taken for sections.
    for (int row = 0; row < grdSections->RowCount(); ++row) {
        for (int col = 0; col < 3; ++col)
            grdSections->SetCells(col, row, QString());
    }
    // Leading spaces show the nesting. A header raises the indent after its own row and a footer
    // lowers it before its own row, so two header and footer pairs around a detail give 0, 2, 4, 2
    // and 0 spaces. The slots must therefore run from outer headers through details to outer
    // footers.
    int indent = 0;
    int row = 0;
    for (int slot = 0; slot < TKzwLayout::SectionSlots; ++slot) {
        const TKzwSectionRecord &record = m_layout->Sections[std::size_t(slot)];
        const bool detail = record.TypeCode == kzwDetail;
        // A negative number means the slot has no partner and is checked before it is used as an
        // index.
        const int opposite = GetSectionOpposite(slot);
        const bool oppositeActive =
            opposite >= 0 && m_layout->Sections[std::size_t(opposite)].Section;
        if (!record.Section) {
            // An unused half of a pair keeps the other half's contents indented.
            if (!detail && record.ModeCode == kzwHeader && oppositeActive)
                indent += 2;
            else if (!detail && record.ModeCode == kzwFooter && oppositeActive)
                indent -= 2;
            continue;
        }
        if (record.ModeCode == kzwFooter && !detail)
            indent -= 2;
        // qMax keeps a negative indent from being used as the length of the string.
        QString desc = QString(qMax(0, indent), u' ') + m_layout->GetSectionDesc(slot);
        if (!record.PrintSection)
            desc += QStringLiteral(" (suppressed)");
        grdSections->SetCells(0, row, u' ' + m_layout->GetSectionAbbrev(slot));
        grdSections->SetCells(1, row, desc);
        // Unused slots are skipped, so the row number and the slot number differ; later edits need
        // the slot.
        grdSections->SetCells(2, row, QString::number(slot));
        ++row;
        if (record.ModeCode == kzwHeader && !detail)
            indent += 2;
        // Once the grid is full the remaining slots are not listed.
        if (row >= grdSections->RowCount())
            break;
    }
    // The current row may now hold another section or none, so the button is placed or hidden
    // again.
    sectionCellFocused(grdSections->currentRow());
}

// Answers -1 for no row and for a row without a section, since an empty cell does not convert to a
// number.
int TfrmKzwDesign::SectionSlotOfRow(int row) const
{
    if (row < 0)
        return -1;
    bool ok = false;
    const int slot = grdSections->Cells(2, row).toInt(&ok);
    return ok ? slot : -1;
}

void TfrmKzwDesign::sectionCellFocused(int row)
{
    if (SectionSlotOfRow(row) < 0) {
        cmdSections->hide();
        return;
    }
    const QRect cell = grdSections->visualRect(grdSections->model()->index(row, 1));
    // A square as wide as the cell is high, flush with its right edge. QRect's right is the last
    // pixel inside, hence the + 1: with right 233 and height 19 the button starts at 215 and ends
    // at 233.
    cmdSections->setGeometry(cell.right() - cell.height() + 1, cell.top(), cell.height(),
                             cell.height());
    cmdSections->show();
}

void TfrmKzwDesign::AddSections()
{
    // The dialog is made at first use and kept, so its field list is cleared and filled anew each
    // time.
    if (!frmKzwAddSection)
        frmKzwAddSection = new TfrmKzwAddSection(m_layout, this);
    frmKzwAddSection->srcList->clear();
    QStringList fields;
    m_layout->LoadFields(71, fields);
    frmKzwAddSection->srcList->addItems(fields);
    frmKzwAddSection->ShowModal();
    // Reloaded whatever way the dialog ended, as its result is not looked at.
    LoadSections();
}

void TfrmKzwDesign::EditSection(int slot)
{
    if (slot < 0)
        return;
    if (!frmKzwEditSection)
        frmKzwEditSection = new TfrmKzwEditSection(this);
    frmKzwEditSection->LoadSection(m_layout, slot);
    // The layout is changed by ApplySection only after OK; any other result leaves both section
    // and list alone.
    if (frmKzwEditSection->ShowModal() != mrOk)
        return;
    frmKzwEditSection->ApplySection(m_layout, slot);
    LoadSections();
}

// ---- Properties ------------------------------------------------------------------------------

void TfrmKzwDesign::LoadNames()
{
    QStringList names;
    for (const TKzwControl *control : m_layout->DesignControls())
        names << control->ObjectName();
    names.sort(Qt::CaseInsensitive);
    cmbNames->clear();
    cmbNames->addItems(names);
    // A name is shown for exactly one selected object; with none or several the box stays without
    // a choice.
    cmbNames->setCurrentIndex(fSelectedObject && fSelectedCount == 1
                                  ? cmbNames->findText(fSelectedObject->ObjectName())
                                  : -1);
}

// SetSelectedObject reads this count to decide which properties to list, so a new count has to be
// set before the object.
void TfrmKzwDesign::SetSelectedCount(int value)
{
    if (value == fSelectedCount)
        return;
    fSelectedCount = value;
    hideEditors();
}

// Covers the editors of the value grid only; the section grid's button is handled by
// sectionCellFocused. All seven must exist, so it may not run before buildCustomize.
void TfrmKzwDesign::hideEditors()
{
    for (QWidget *editor :
         {static_cast<QWidget *>(cmbAlign), static_cast<QWidget *>(cmbColor),
          static_cast<QWidget *>(cmbShapeStyle), static_cast<QWidget *>(cmbBarcodeStyle),
          static_cast<QWidget *>(cmdName), static_cast<QWidget *>(cmdFont),
          static_cast<QWidget *>(cmdFile)})
        editor->hide();
}

// Fills one grid row including its hidden kind; -1 marks titles and empty rows.
void TfrmKzwDesign::writeRow(int row, const QString &name, const QString &value, int kind)
{
    grdValues->SetCells(0, row, name);
    grdValues->SetCells(1, row, value);
    grdValues->SetCells(2, row, QString::number(kind));
    if (QTableWidgetItem *cell = grdValues->item(row, 1)) {
        // Only numbers and the caption of a bar code are typed in the cell. A label's caption has
        // the text tab, and other values are set through a combo or button. The flag is also
        // removed again, since rows are reused for other properties.
        const bool typed =
            desIsNumberKind(kind) || (kind == kzwValueCaption && fSelectedObject &&
                                      fSelectedObject->ObjectType() == kzwLayoutBarcode);
        cell->setFlags(typed ? cell->flags() | Qt::ItemIsEditable
                             : cell->flags() & ~Qt::ItemIsEditable);
    }
}

// Needs an exact match with the table: 0x000080 is "Maroon", but 0x000081 is already "Custom".
QString TfrmKzwDesign::ColorName(TColor color)
{
    for (const desNamedColor &named : desKColors) {
        if (named.Color == color)
            return QString::fromLatin1(named.Name);
    }
    return QStringLiteral("Custom");
}

// Gives a property as the text shown in the grid. The casts yield null for an object of another
// type, and such a property then comes out as an empty string.
QString TfrmKzwDesign::valueOf(TKzwControl *control, TKzwValueType kind) const
{
    auto *label = qobject_cast<TKzwCustomLabel *>(control);
    auto *shape = qobject_cast<TKzwShape *>(control);
    switch (kind) {
    case kzwValueName:
        return control->ObjectName();
    case kzwValueType: {
        // Indexed by the object type, so the names must stand in the order of that enumeration.
        static const char *const types[] = {"Label",         "Memo",   "Rich Text",
                                            "Rectangle",     "Circle", "Horizontal Line",
                                            "Vertical Line", "Image",  "Barcode"};
        return QString::fromLatin1(types[control->ObjectType()]);
    }
    case kzwValueTop:
        return QString::number(control->y());
    case kzwValueLeft:
        return QString::number(control->x());
    case kzwValueHeight:
        return QString::number(control->height());
    case kzwValueWidth:
        return QString::number(control->width());
    case kzwValueBackground:
        // A shape has no colour of its own kind here: its brush counts as background and its pen
        // as foreground.
        return label ? ColorName(label->Color) : shape ? ColorName(shape->Brush->Color) : QString();
    case kzwValueForeground:
        return label   ? ColorName(label->Font->Color)
               : shape ? ColorName(shape->Pen->Color)
                       : QString();
    case kzwValueAlignment:
        if (!label)
            return QString();
        return label->Alignment() == taRightJustify ? QStringLiteral("Right")
               : label->Alignment() == taCenter     ? QStringLiteral("Center")
                                                    : QStringLiteral("Left");
    case kzwValueCaption:
        return label ? label->Caption : QString();
    case kzwValueFont:
        return label ? label->Font->Name : QString();
    case kzwValueFileName:
        if (auto *image = qobject_cast<TKzwImage *>(control))
            return image->FileName();
        return QString();
    case kzwValueLineWidth:
        return shape ? QString::number(shape->Pen->Width) : QString();
    case kzwValueLineStyle:
        // Styles beyond psDashDotDot have no entry in the table; the test keeps the index inside
        // it.
        if (shape && shape->Pen->Style <= psDashDotDot)
            return QString::fromLatin1(desKLineStyles[shape->Pen->Style]);
        return QString();
    case kzwValueBarcodeStyle:
        return QStringLiteral("(Barcode)");
    case kzwValueMemo:
        break;
    }
    return QString();
}

void TfrmKzwDesign::setSecondTab(const QString &text)
{
    // An empty text removes the second tab and returns to the grid. Otherwise the tab is renamed
    // in place, so going from a label to a memo leaves the text page open.
    if (text.isEmpty()) {
        while (tabCustomize->count() > 1)
            tabCustomize->removeTab(1);
        tabCustomize->setCurrentIndex(0);
        nbkCustomize->setCurrentWidget(grdValues);
        return;
    }
    if (tabCustomize->count() > 1)
        tabCustomize->setTabText(1, text);
    else
        tabCustomize->addTab(text);
}

// Rebuilds the Customize page for one object, or empties it for null. With several objects
// selected, `value` supplies the values shown. Typed text that has not been passed on is dropped
// here, so WriteBackText has to run before if it is to be kept.
void TfrmKzwDesign::SetSelectedObject(TKzwControl *value)
{
    // Stays set until the last change of the text box, so that clearing and filling it does not
    // mark the text as typed.
    m_loading = true;
    fSelectedObject = value;
    for (int row = 0; row < grdValues->RowCount(); ++row)
        writeRow(row, QString(), QString(), -1);
    memCaption->clear();
    // Must be reset before setSecondTab: removing the open text tab raises currentChanged, whose
    // handler calls WriteBackText, and that would write the cleared text into the newly selected
    // object.
    m_textModified = false;
    hideEditors();
    SetReadMode(grdValues);
    const bool isLabel = value && value->ObjectType() == kzwLayoutLabel;
    const bool isMemo =
        value && (value->ObjectType() == kzwLayoutMemo || value->ObjectType() == kzwLayoutRichMemo);
    setSecondTab(isLabel ? QStringLiteral("Caption") : isMemo ? QStringLiteral("Memo") : QString());
    if (!value) {
        cmbNames->setCurrentIndex(-1);
        m_loading = false;
        return;
    }
    const TKzwPropertyClass objectClass = desClassOf(value);
    // The passes over the property list: 1 for name and type, 2 for dimensions, 3 for what belongs
    // to the object's class. Pass 1 is added for a single object only, as a name cannot be shared.
    QList<int> cycles{2, 3};
    if (fSelectedCount <= 1) {
        cycles.prepend(1);
    } else {
        for (const TKzwControl *control : m_layout->DesignControls()) {
            // One selected object of another class is enough to leave just the dimensions and to
            // take the text tab away. Memo and rich memo count as the same class.
            if (control->Selected() != kzwSelectedNone && desClassOf(control) != objectClass) {
                cycles = {2};
                setSecondTab(QString());
                break;
            }
        }
    }
    int row = 0;
    QString lastTitle;
    for (int cycle : std::as_const(cycles)) {
        for (const TPropertyType &property : std::as_const(fProperty)) {
            const TKzwPropertyClass wanted = cycle == 1   ? kzwClassUnique
                                             : cycle == 2 ? kzwClassCommon
                                                          : objectClass;
            if (!property.Group.contains(wanted))
                continue;
            // A label's caption and a memo's text are edited on the second tab; the caption of a
            // bar code stays in the grid.
            if ((property.Index == kzwValueCaption && isLabel) || property.Index == kzwValueMemo)
                continue;
            QString title = fCategory[std::size_t(property.Category)];
            if (cycle == 3) {
                // In the class pass the title comes from the class, except that both colours are
                // put under "Color".
                title = fCategory[std::size_t(objectClass + 2)];
                if (property.Index == kzwValueBackground || property.Index == kzwValueForeground)
                    title = fCategory[2];
            }
            // A title row is written when the title changes. For a single label that gives General
            // in row 0, Dimensions in row 3, Color in row 8 and Label in row 11, with Font last in
            // row 13.
            if (title != lastTitle && row < grdValues->RowCount()) {
                writeRow(row++, u' ' + title, QString(), -1);
                lastTitle = title;
            }
            if (row < grdValues->RowCount())
                writeRow(row++, QStringLiteral("   ") + property.Name,
                         valueOf(value, property.Index), property.Index);
        }
    }
    if (auto *label = qobject_cast<TKzwCustomLabel *>(value)) {
        QFont font(label->Font->Name, label->Font->Size());
        // The box takes over name and size of the object's font, not its bold, italic or colour.
        memCaption->setFont(font);
        if (auto *memo = qobject_cast<TKzwMemo *>(value)) {
            // Zero lifts any limit on the number of lines.
            memCaption->setMaximumBlockCount(0);
            memCaption->setPlainText(memo->GetText());
        } else {
            memCaption->setPlainText(label->Caption);
        }
    }
    cmbNames->setCurrentIndex(fSelectedCount <= 1 ? cmbNames->findText(value->ObjectName()) : -1);
    m_textModified = false;
    m_loading = false;
}

// The stored -1 of a title and a cell that is no number give the same answer, so callers need a
// single test.
int TfrmKzwDesign::RowKind(int row) const
{
    bool ok = false;
    const int kind = grdValues->Cells(2, row).toInt(&ok);
    return ok ? kind : -1;
}

// Answers -1 when the property is not listed, as with the name while several objects are selected.
int TfrmKzwDesign::RowOf(TKzwValueType kind) const
{
    for (int row = 0; row < grdValues->RowCount(); ++row) {
        if (RowKind(row) == kind)
            return row;
    }
    return -1;
}

// The minus sign is refused along with letters, so no negative number can be typed; backspace has
// to be let through because it arrives as a character.
bool TfrmKzwDesign::AcceptsKey(TKzwValueType kind, QChar key)
{
    if (!desIsNumberKind(kind))
        return true;
    return key.isDigit() || key == u'\b';
}

// Runs at every keystroke: typing 120 applies 1, then 12, then 120 to the layout.
void TfrmKzwDesign::ValueChanged(int row, const QString &text)
{
    const int kind = RowKind(row);
    grdValues->SetCells(1, row, text);
    // An emptied cell changes nothing in the layout, so the object keeps its last value while a
    // new one is being typed. A row without a name is not a property.
    if (IsBlank(grdValues->Cells(0, row)) || IsBlank(text))
        return;
    bool ok = false;
    // Text that is no number or too large for an int leaves ok false, and the edit is skipped.
    const int number = text.toInt(&ok);
    switch (kind) {
    case kzwValueTop:
        if (ok)
            m_layout->EditTop(number);
        break;
    case kzwValueLeft:
        if (ok)
            m_layout->EditLeft(number);
        break;
    case kzwValueHeight:
        if (ok)
            m_layout->EditHeight(number);
        break;
    case kzwValueWidth:
        if (ok)
            m_layout->EditWidth(number);
        break;
    case kzwValueLineWidth:
        if (ok)
            m_layout->EditLineWidth(number);
        break;
    case kzwValueCaption:
        m_layout->EditCaption(text);
        // Copies the caption into the text box without marking it as typed; otherwise
        // WriteBackText would apply it a second time.
        m_loading = true;
        memCaption->setPlainText(text);
        m_loading = false;
        break;
    default:
        break;
    }
}

// Brings up the editor that fits the value in the focused cell, after putting away the former one.
// Title and empty rows have kind -1 and get none.
void TfrmKzwDesign::valueCellFocused(int row, int col)
{
    hideEditors();
    SetReadMode(grdValues);
    if (row < 0 || col != 1)
        return;
    const int kind = RowKind(row);
    const QRect cell = grdValues->CellRect(1, row);
    // Same square at the right edge of the cell as in sectionCellFocused.
    const auto atRightEnd = [&](QToolButton *button) {
        button->setGeometry(cell.right() - cell.height() + 1, cell.top(), cell.height(),
                            cell.height());
        button->show();
    };
    switch (kind) {
    case kzwValueName:
        atRightEnd(cmdName);
        break;
    case kzwValueTop:
    case kzwValueLeft:
    case kzwValueHeight:
    case kzwValueWidth:
    case kzwValueLineWidth:
    case kzwValueCaption:
        SetEditMode(grdValues);
        break;
    case kzwValueBackground:
    case kzwValueForeground:
        PositionCombo(grdValues, 1, row, cmbColor, cell);
        break;
    case kzwValueAlignment:
        PositionCombo(grdValues, 1, row, cmbAlign, cell);
        break;
    case kzwValueFont:
        atRightEnd(cmdFont);
        break;
    case kzwValueFileName:
        atRightEnd(cmdFile);
        break;
    case kzwValueLineStyle:
        PositionCombo(grdValues, 1, row, cmbShapeStyle, cell);
        break;
    case kzwValueBarcodeStyle:
        PositionCombo(grdValues, 1, row, cmbBarcodeStyle, cell);
        break;
    default:
        break;
    }
}

void TfrmKzwDesign::colorChosen(int index)
{
    const int row = grdValues->currentRow();
    const bool background = RowKind(row) == kzwValueBackground;
    TColor color = clBlack;
    // Indexes 0 to 15 are the named colours; "Custom", at 16, opens the colour dialog.
    if (index >= 0 && index < int(std::size(desKColors))) {
        color = desKColors[index].Color;
    } else {
        // "Custom": the dialog starts at the object's colour.
        TColor start = clBlack;
        if (auto *label = qobject_cast<TKzwLabel *>(fSelectedObject.data()))
            start = background ? label->Color : label->Font->Color;
        else if (auto *shape = qobject_cast<TKzwShape *>(fSelectedObject.data()))
            start = background ? shape->Brush->Color : shape->Pen->Color;
        const QColor chosen = QColorDialog::getColor(desToQColor(start), this);
        // An invalid colour means the dialog was cancelled; layout and cell keep what they had.
        if (!chosen.isValid())
            return;
        color = desFromQColor(chosen);
    }
    if (background)
        m_layout->EditBackground(color);
    else
        m_layout->EditForeground(color);
    // The name is looked up from the colour, not taken from the choice: pure red picked in the
    // dialog becomes 0x0000FF, and both cell and box then show "Red".
    const QString name = ColorName(color);
    grdValues->SetCells(1, row, name);
    cmbColor->setCurrentIndex(cmbColor->findText(name));
}

void TfrmKzwDesign::RenameObject()
{
    if (!fSelectedObject)
        return;
    const QString oldName = fSelectedObject->ObjectName();
    QString name = oldName;
    // `name` starts as the present name and receives the entry; cancelling leaves the object as it
    // is.
    if (MsgInput(QStringLiteral("Change Name"), QStringLiteral("Change object name to:"), name))
        ApplyName(name);
}

// Separate from the input box, so a name can be applied without a dialog. False means the object
// kept its old name.
bool TfrmKzwDesign::ApplyName(const QString &name)
{
    if (!fSelectedObject)
        return false;
    // A change of letter case only is the same name: no check.
    if (CompareText(name, fSelectedObject->ObjectName()) != 0) {
        if (IsBlank(name)) {
            MsgBox(QStringLiteral("Error: Blank object names are not allowed."), mtError,
                   TMsgDlgButtons(mbOK));
            return false;
        }
        if (!m_layout->CheckName(name, true))
            return false;
    }
    fSelectedObject->SetObjectName(name);
    // The list is sorted, so the new name may belong in another place; it is rebuilt and the name
    // selected again.
    LoadNames();
    cmbNames->setCurrentIndex(cmbNames->findText(name));
    const int row = RowOf(kzwValueName);
    if (row >= 0)
        grdValues->SetCells(1, row, name);
    return true;
}

void TfrmKzwDesign::chooseFont()
{
    auto *label = qobject_cast<TKzwCustomLabel *>(fSelectedObject.data());
    if (!label)
        return;
    // While hidden, the window is exempt from the closing done in changeEvent. The font dialog
    // therefore gets the parent window as its owner, and each way out after this point must reach
    // show().
    hide();
    QFont start(label->Font->Name, label->Font->Size());
    start.setBold(label->Font->Style.testFlag(fsBold));
    start.setItalic(label->Font->Style.testFlag(fsItalic));
    start.setUnderline(label->Font->Style.testFlag(fsUnderline));
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, parentWidget());
    if (ok) {
        TFontStyles style;
        style.setFlag(fsBold, chosen.bold());
        style.setFlag(fsItalic, chosen.italic());
        style.setFlag(fsUnderline, chosen.underline());
        // The dialog does not offer a colour, so the label's own is passed along.
        m_layout->EditFont(chosen.family(), chosen.pointSize(), style, label->Font->Color);
        // Refreshes the font's name in the grid and the font of the text box.
        SetSelectedObject(fSelectedObject);
    }
    show();
}

void TfrmKzwDesign::chooseFile()
{
    auto *image = qobject_cast<TKzwImage *>(fSelectedObject.data());
    if (!image)
        return;
    hide();
    const QString name =
        Prompts().chooseOpenFile(QStringLiteral("Select Image"), QString(),
                                 QStringLiteral("Bitmap Images (*.BMP);;All Files (*.*)"));
    if (!name.isEmpty()) {
        // If SetFileName throws, the report is not marked as changed and the grid is not
        // refreshed; the message is shown and the window still comes back.
        try {
            image->SetFileName(name);
            m_layout->ModifyReport();
            SetSelectedObject(image);
        } catch (const std::exception &error) {
            MsgBox(QStringLiteral("Error: ") + QString::fromUtf8(error.what()), mtError,
                   TMsgDlgButtons(mbOK));
        }
    }
    show();
}

// Passes the text box's content to the layout, if the user has changed it. Called on leaving the
// text tab, when the window loses activation and when it closes, so repeated calls must cost
// nothing.
void TfrmKzwDesign::WriteBackText()
{
    if (!m_textModified || !fSelectedObject)
        return;
    // Cleared before the edit, so that a call made while the layout handles the change finds
    // nothing left to do.
    m_textModified = false;
    if (fSelectedObject->ObjectType() == kzwLayoutLabel)
        m_layout->EditCaption(memCaption->toPlainText());
    else
        m_layout->EditMemo(QStringList{memCaption->toPlainText()});
}
