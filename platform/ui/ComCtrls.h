#pragma once

#include "platform/core/TDateTime.h"
#include "platform/ui/Controls.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

class TImageList;
class TPopupMenu;
class TTabSheet;
class TMenuItem;

using TTabChangingEvent = std::function<void(TObject *Sender, bool &AllowChange)>;

/// Tabbed pages. OnChanging may refuse a change the user asks for; OnChange follows a change the
/// user made (not one made by setting ActivePage).
class TPageControl : public TControl<QTabWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QWidget *ActivePage READ ActivePageWidget WRITE SetActivePageWidget)
    Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)
    Q_PROPERTY(int PageCount READ PageCount)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)

public:
    explicit TPageControl(QWidget *parent = nullptr);
    ~TPageControl() override;

    /// The pages in their order, hidden tabs included.
    int PageCount() const { return int(m_pages.size()); }
    TTabSheet *Pages(int index) const;
    TTabSheet *ActivePage() const;
    void SetActivePage(TTabSheet *page);
    QWidget *ActivePageWidget() const;
    void SetActivePageWidget(QWidget *page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    bool MultiLine() const { return !usesScrollButtons(); }
    void SetMultiLine(bool multiLine) { setUsesScrollButtons(!multiLine); }
    /// The next or previous visible page after `current`.
    TTabSheet *FindNextPage(TTabSheet *current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage(bool goForward, bool checkTabVisible = true);

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TTabSheet;
    void insertPage(TTabSheet *page);
    void removePage(TTabSheet *page);
    void syncTab(TTabSheet *page);
    QList<QPointer<TTabSheet>> m_pages;
    bool m_changingByCode = false;
};

/// One page of a page control.
class TTabSheet : public TControl<QWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
    Q_PROPERTY(bool TabEnabled READ TabEnabled WRITE SetTabEnabled)
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    /// A page of `pageControl` when one is given.
    explicit TTabSheet(TPageControl *pageControl = nullptr);
    ~TTabSheet() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    TPageControl *PageControl() const { return m_pageControl; }
    void SetPageControl(TPageControl *pageControl);
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool visible);
    bool TabEnabled() const { return m_tabEnabled; }
    void SetTabEnabled(bool enabled);
    int PageIndex() const;
    void SetPageIndex(int index);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    /// The index among visible tabs (-1 when hidden).
    int TabIndex() const;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TPageControl;
    QPointer<TPageControl> m_pageControl;
    QString m_caption;
    bool m_tabVisible = true;
    bool m_tabEnabled = true;
    int m_imageIndex = -1;
};

/// One section of a status bar.
class TStatusPanel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)

public:
    TStatusPanel(QLabel *label, QObject *parent);
    QString Text() const { return m_label->text(); }
    void SetText(const QString &text) { m_label->setText(text); }
    int Width() const { return m_width; }
    void SetWidth(int width);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    QLabel *Label() const { return m_label; }

private:
    QLabel *m_label;
    int m_width = 50;
    int m_alignment = 0;
};

/// The status line at the bottom of a form: either one simple text or panels.
class TStatusBar : public TControl<QStatusBar>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool SimplePanel READ SimplePanel WRITE SetSimplePanel)
    Q_PROPERTY(QString SimpleText READ SimpleText WRITE SetSimpleText)

public:
    explicit TStatusBar(QWidget *parent = nullptr);

    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool simple);
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString &text);
    TStatusPanel *AddPanel(int width = 50, const QString &text = QString());
    int PanelCount() const { return int(m_panels.size()); }
    TStatusPanel *Panels(int index) const;

private:
    QList<TStatusPanel *> m_panels;
    QLabel *m_simple = nullptr;
    QString m_simpleText;
    bool m_simplePanel = false;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

/// A tool bar; its buttons are TToolButtons created on it.
class TToolBar : public TControl<QToolBar>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE SetShowCaptions)
    Q_PROPERTY(bool List READ List WRITE SetList)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(QObject *Images READ ImagesObject WRITE SetImagesObject)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(int ButtonCount READ ButtonCount)

public:
    explicit TToolBar(QWidget *parent = nullptr);

    bool ShowCaptions() const { return m_showCaptions; }
    void SetShowCaptions(bool show);
    /// With captions shown: each caption beside its picture rather than under it.
    bool List() const { return m_list; }
    void SetList(bool list);
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat) { m_flat = flat; }
    TImageList *Images() const;
    void SetImages(TImageList *images);
    QObject *ImagesObject() const { return m_images; }
    void SetImagesObject(QObject *images);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);
    int ButtonHeight() const { return m_buttonHeight; }
    void SetButtonHeight(int height);
    int ButtonCount() const;
    class TToolButton *Buttons(int index) const;

private:
    friend class TToolButton;
    void refreshButtons();
    bool m_showCaptions = false;
    bool m_list = false;
    bool m_flat = true;
    int m_buttonWidth = 23;
    int m_buttonHeight = 22;
    QPointer<QObject> m_images;
};

/// A button on a tool bar.
class TToolButton : public TControl<QToolButton>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Grouped READ Grouped WRITE SetGrouped)
    Q_PROPERTY(QObject *DropdownMenu READ DropdownMenuObject WRITE SetDropdownMenuObject)

public:
    /// Appends itself to `toolBar` when one is given.
    explicit TToolButton(QWidget *toolBar = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int Style() const { return m_style; }
    void SetStyle(int style);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    bool Grouped() const { return m_grouped; }
    void SetGrouped(bool grouped) { m_grouped = grouped; }
    TPopupMenu *DropdownMenu() const;
    void SetDropdownMenu(TPopupMenu *menu);
    QObject *DropdownMenuObject() const { return m_dropdownMenu; }
    void SetDropdownMenuObject(QObject *menu);
    /// Follows a menu item or action: caption, hint, enabled, visible; a click runs it.
    void SetAction(QAction *action);
    void Click() { click(); }
    /// On a tool bar the bar's own action for the button decides whether it shows (the
    /// button's own flag is overruled there); elsewhere the button's flag.
    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

private:
    friend class TToolBar;
    QAction *barAction() const;
    void refresh();
    TToolBar *toolBar() const;
    QString m_caption;
    int m_imageIndex = -1;
    int m_style = tbsButton;
    bool m_grouped = false;
    QPointer<QObject> m_dropdownMenu;
    QPointer<QAction> m_action;
};

/// A node of a tree view.
class TTreeNode : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QString Text() const { return text(0); }
    void SetText(const QString &text) { setText(0, text); }
    /// A value kept with the node (the class library's Data pointer).
    QVariant Data() const { return data(0, Qt::UserRole); }
    void SetData(const QVariant &value) { setData(0, Qt::UserRole, value); }
    int Level() const;
    TTreeNode *Parent() const { return static_cast<TTreeNode *>(parent()); }
    int Count() const { return childCount(); }
    TTreeNode *Item(int index) const { return static_cast<TTreeNode *>(child(index)); }
    int Index() const;
    bool HasChildren() const { return childCount() > 0; }
    bool Expanded() const { return isExpanded(); }
    void SetExpanded(bool expanded) { setExpanded(expanded); }
    bool Selected() const { return isSelected(); }
    void SetSelected(bool selected) { setSelected(selected); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index) { m_selectedIndex = index; }
    TTreeNode *GetFirstChild() const { return Item(0); }
    TTreeNode *GetNextSibling() const;
    TTreeNode *GetPrevSibling() const;

private:
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
};

using TTVChangedEvent = std::function<void(TObject *Sender, TTreeNode *Node)>;
using TTVCompareEvent = std::function<int(TTreeNode *Node1, TTreeNode *Node2)>;

/// A tree of text nodes.
class TTreeView : public TControl<QTreeWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE SetShowLines)
    Q_PROPERTY(bool ShowRoot READ ShowRoot WRITE SetShowRoot)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool RightClickSelect READ RightClickSelect WRITE SetRightClickSelect)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(QObject *Images READ ImagesObject WRITE SetImagesObject)

public:
    explicit TTreeView(QWidget *parent = nullptr);

    /// A new last child of `parent` (a top-level node when `parent` is nullptr).
    TTreeNode *AddChild(TTreeNode *parent, const QString &text);
    TTreeNode *AddChildObject(TTreeNode *parent, const QString &text, const QVariant &data);
    /// A new last sibling of `sibling` (a top-level node when `sibling` is nullptr).
    TTreeNode *Add(TTreeNode *sibling, const QString &text);
    /// Every node, depth first.
    QList<TTreeNode *> AllNodes() const;
    int NodeCount() const { return int(AllNodes().size()); }
    TTreeNode *TopItem() const { return static_cast<TTreeNode *>(topLevelItem(0)); }
    TTreeNode *Selected() const;
    void SetSelected(TTreeNode *node);
    void Delete(TTreeNode *node);
    void ClearNodes() { clear(); }
    void FullExpand() { expandAll(); }
    void FullCollapse() { collapseAll(); }
    /// Sorts the children of every level with `compare` (negative: first before second).
    void CustomSort(const TTVCompareEvent &compare);
    void AlphaSort() { sortItems(0, Qt::AscendingOrder); }
    void BeginUpdate() { setUpdatesEnabled(false); }
    void EndUpdate() { setUpdatesEnabled(true); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool ShowLines() const { return m_showLines; }
    void SetShowLines(bool show);
    bool ShowRoot() const { return rootIsDecorated(); }
    void SetShowRoot(bool show) { setRootIsDecorated(show); }
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool hide) { m_hideSelection = hide; }
    bool RightClickSelect() const { return m_rightClickSelect; }
    void SetRightClickSelect(bool select) { m_rightClickSelect = select; }
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool hot);
    TImageList *Images() const;
    QObject *ImagesObject() const { return m_images; }
    void SetImagesObject(QObject *images);

    TTVChangedEvent OnChange;
    TTVChangedEvent OnExpanded;
    TTVChangedEvent OnCollapsed;
    TTVChangedEvent OnDeletion;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void sortChildren(QTreeWidgetItem *parent, const TTVCompareEvent &compare);
    bool m_readOnly = false;
    bool m_showLines = true;
    bool m_hideSelection = true;
    bool m_rightClickSelect = false;
    bool m_hotTrack = false;
    QPointer<QObject> m_images;
};

/// One row of a list view: Caption and SubItems are its columns.
class TListItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QString Caption() const { return text(0); }
    void SetCaption(const QString &caption) { setText(0, caption); }
    QStringList SubItems() const;
    void SetSubItems(const QStringList &subItems);
    void AddSubItem(const QString &text);
    QVariant Data() const { return data(0, Qt::UserRole); }
    void SetData(const QVariant &value) { setData(0, Qt::UserRole, value); }
    int Index() const;
    bool Selected() const { return isSelected(); }
    void SetSelected(bool selected) { setSelected(selected); }
    bool Checked() const { return checkState(0) == Qt::Checked; }
    void SetChecked(bool checked) { setCheckState(0, checked ? Qt::Checked : Qt::Unchecked); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int StateIndex() const { return m_stateIndex; }
    void SetStateIndex(int index) { m_stateIndex = index; }

private:
    int m_imageIndex = -1;
    int m_stateIndex = -1;
};

using TLVSelectItemEvent = std::function<void(TObject *Sender, TListItem *Item, bool Selected)>;
using TLVDeletedEvent = std::function<void(TObject *Sender, TListItem *Item)>;
using TLVColumnClickEvent = std::function<void(TObject *Sender, int Column)>;
using TLVCompareEvent = std::function<int(TListItem *Item1, TListItem *Item2)>;

/// A list of rows in report style: a caption column and sub-item columns.
class TListView : public TControl<QTreeWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool Checkboxes READ Checkboxes WRITE SetCheckboxes)
    Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
    Q_PROPERTY(int ItemCount READ ItemCount)
    Q_PROPERTY(QObject *SmallImages READ SmallImagesObject WRITE SetSmallImagesObject)

public:
    explicit TListView(QWidget *parent = nullptr);

    /// Adds a column with its caption and width; returns its index.
    int AddColumn(const QString &caption, int width = 50, int alignment = 0);
    int ColumnCount() const { return columnCount(); }
    void ClearColumns();
    void SetColumnWidth(int column, int width) { setColumnWidth(column, width); }

    TListItem *AddItem(const QString &caption = QString());
    TListItem *InsertItem(int index, const QString &caption = QString());
    int ItemCount() const { return topLevelItemCount(); }
    TListItem *Items(int index) const;
    TListItem *Selected() const;
    void SetSelected(TListItem *item);
    TListItem *ItemFocused() const { return static_cast<TListItem *>(currentItem()); }
    void DeleteItem(TListItem *item);
    void ClearItems();
    TListItem *FindCaption(const QString &caption) const;
    void AlphaSort() { sortItems(0, Qt::AscendingOrder); }
    void CustomSort(const TLVCompareEvent &compare);
    void BeginUpdate() { setUpdatesEnabled(false); }
    void EndUpdate() { setUpdatesEnabled(true); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool rowSelect);
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool multi);
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool checkboxes) { m_checkboxes = checkboxes; }
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool gridLines) { m_gridLines = gridLines; }
    TImageList *SmallImages() const;
    QObject *SmallImagesObject() const { return m_smallImages; }
    void SetSmallImagesObject(QObject *images);

    TLVSelectItemEvent OnSelectItem;
    TLVDeletedEvent OnDeletion;
    TLVDeletedEvent OnInsert;
    TLVColumnClickEvent OnColumnClick;

private:
    bool m_readOnly = true;
    bool m_rowSelect = false;
    bool m_checkboxes = false;
    bool m_gridLines = false;
    QPointer<QObject> m_smallImages;
};

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };

/// A date or time picker with a calendar drop-down. With ShowCheckbox, Checked tells whether a
/// value is chosen at all.
///
/// A date picker may be blank: the 0 date (SetDate(0), Clear()) shows no text, and Date() of a
/// blank picker is 0. Emptying the text (Delete or Backspace over the whole text) blanks it; typing
/// a date fills it again. With Epoch set, a year typed with one or two digits falls in the hundred
/// years starting at Epoch (1950: 50 is 1950, 49 is 2049).
class TDateTimePicker : public TControl<QDateTimeEdit>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(double Date READ DateValue WRITE SetDateValue)
    Q_PROPERTY(double Time READ TimeValue WRITE SetTimeValue)
    Q_PROPERTY(double DateTime READ DateTimeValue WRITE SetDateTimeValue)
    Q_PROPERTY(int Kind READ Kind WRITE SetKind)
    Q_PROPERTY(int DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool ShowCheckbox READ ShowCheckbox WRITE SetShowCheckbox)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int Epoch READ Epoch WRITE SetEpoch)

public:
    explicit TDateTimePicker(QWidget *parent = nullptr);

    /// The year meant by a typed year of one or two digits: the one of the hundred years starting
    /// at `epoch` that ends in those digits. Years of three or more digits stay as typed.
    static int ExpandYear(int year, int digits, int epoch);

    /// True while a date picker shows no date.
    bool IsBlank() const;
    /// Blanks a date picker (as SetDate(0)).
    void Clear();
    int Epoch() const { return m_epoch; }
    void SetEpoch(int epoch) { m_epoch = epoch; }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

    TDateTime Date() const;
    void SetDate(TDateTime value);
    TDateTime Time() const;
    void SetTime(TDateTime value);
    TDateTime DateTime() const;
    void SetDateTime(TDateTime value);
    double DateValue() const { return Date(); }
    void SetDateValue(double value) { SetDate(value); }
    double TimeValue() const { return Time(); }
    void SetTimeValue(double value) { SetTime(value); }
    double DateTimeValue() const { return DateTime(); }
    void SetDateTimeValue(double value) { SetDateTime(value); }
    int Kind() const { return m_kind; }
    void SetKind(int kind);
    int DateFormat() const { return m_dateFormat; }
    void SetDateFormat(int format);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool ShowCheckbox() const { return m_showCheckbox; }
    void SetShowCheckbox(bool show) { m_showCheckbox = show; }
    /// The earliest date a user can pick (after 30 Dec 1899 by default).
    void SetMinDate(TDateTime value);
    void SetMaxDate(TDateTime value) { setMaximumDate(value.toDate()); }

    TNotifyEvent OnChange;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyFormat();
    bool blankable() const { return m_kind == dtkDate; }
    /// Qt's special-value text shows the minimum as blank, so the minimum is kept one day before
    /// the earliest date a user can pick and stands for "no date".
    QDate blankDate() const { return minimumDate(); }
    int m_epoch = 0;
    int m_kind = dtkDate;
    int m_dateFormat = dfShort;
    bool m_checked = true;
    bool m_showCheckbox = false;
    bool m_settingByCode = false;
};

/// A progress bar.
class TProgressBar : public TControl<QProgressBar>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Step READ Step WRITE SetStep)

public:
    explicit TProgressBar(QWidget *parent = nullptr);

    int Min() const { return minimum(); }
    void SetMin(int value) { setMinimum(value); }
    int Max() const { return maximum(); }
    void SetMax(int value) { setMaximum(value); }
    int Position() const { return value(); }
    void SetPosition(int value) { setValue(std::clamp(value, minimum(), maximum())); }
    int Step() const { return m_step; }
    void SetStep(int step) { m_step = step; }
    void StepIt() { SetPosition(Position() + m_step); }
    void StepBy(int delta) { SetPosition(Position() + delta); }

private:
    int m_step = 10;
};

/// The short date format of the program ("mm/dd/yyyy") written as a Qt date format.
QString QtDateFormatOf(const QString &formatSettingsFormat);
