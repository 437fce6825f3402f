/*
 * Declares the basic form controls as Qt widgets with component-style names, properties and
 * events. Each class derives from TControl over one Qt widget and exposes its settings as
 * Q_PROPERTYs, so they can be set by name through Qt's property system. Getters read the Qt widget
 * where it holds the value; private members hold what the widget cannot give back, such as a
 * caption with its hot-key mark. Enum-valued settings travel as int and are cast back or compared
 * in the implementation. Events are public members, fired from handlers that the constructors
 * connect to Qt signals, so a setter that changes the widget can fire one too.
 */
#pragma once

#include "platform/core/PromptService.h"
// TAlignment (taLeftJustify, taRightJustify, taCenter) is shared with the fields.
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVariant>

class QAction;
class QButtonGroup;

// Kept as int in the controls. ApplyCharCase() changes text only for the upper and lower values
// and returns it untouched for any other.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
// Names the bars that are always shown; the others still appear when the text needs them.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
// The first two styles allow typing. SetStyle() treats the other three alike, as a list to pick
// from.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

Qt::Alignment QtAlignmentOf(TAlignment alignment);
/// `text` converted to the edit's character case.
QString ApplyCharCase(const QString &text, TEditCharCase charCase);

/// A text label. The caption's single '&' marks a hot key (shown underlined when FocusControl is
/// set, else dropped); "&&" shows one '&'.
class TLabel : public TControl<QLabel>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QWidget *FocusControl READ FocusControl WRITE SetFocusControl)

public:
    explicit TLabel(QWidget *parent = nullptr);

    // Returns the caption as it was set, marks included, which can differ from the text QLabel
    // shows.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool wrap) { setWordWrap(wrap); }
    // The reverse of Qt's flag: a label that does not fill its background lets the parent show
    // through.
    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool transparent) { setAutoFillBackground(!transparent); }
    QWidget *FocusControl() const { return buddy(); }
    void SetFocusControl(QWidget *control);

protected:
    // QLabel has no clicked signal of its own, unlike the button widgets below.
    bool clickOnMouseRelease() const override { return true; }

private:
    // Must run after a change to the caption, the auto-size flag or the buddy, since the shown
    // text and the size depend on them.
    void refresh();
    // The source for the shown text. It must keep its '&' marks, because setting FocusControl
    // later makes them visible again.
    QString m_caption;
    int m_alignment = taLeftJustify;
    bool m_autoSize = true;
};

/// A one-line edit.
class TEdit : public TControl<QLineEdit>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE SetPasswordChar)
    Q_PROPERTY(int CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE SetSelLength)

public:
    explicit TEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    // Converts to the edit's character case first. Like any setText(), it clears the modified
    // flag, and it fires OnChange if the text differs.
    void SetText(const QString &text);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    QString PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(const QString &passwordChar);
    int CharCase() const { return m_charCase; }
    void SetCharCase(int charCase);
    bool Modified() const { return isModified(); }
    void SetModified(bool modified) { setModified(modified); }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }
    int SelStart() const;
    void SetSelStart(int start);
    // Zero when nothing is selected.
    int SelLength() const { return selectedText().size(); }
    void SetSelLength(int length);
    QString SelText() const { return selectedText(); }
    // Replaces the selection, or inserts at the caret when there is none.
    void SetSelText(const QString &text) { insert(text); }
    void SelectAll() { selectAll(); }
    void Clear() { clear(); }

    /// Fires on every change of the text, by the user or by code.
    TNotifyEvent OnChange;

protected:
    // Base is the palette role Qt uses for the background of text entry fields, as opposed to
    // Window for plain surfaces.
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    void focusInEvent(QFocusEvent *event) override;

private:
    // Zero means no limit of its own; the widget then gets QLineEdit's default.
    int m_maxLength = 0;
    int m_charCase = ecNormal;
    bool m_autoSelect = true;
    // At most one character long, cut by the setter.
    QString m_passwordChar;
};

/// A multi-line edit.
class TMemo : public TControl<QPlainTextEdit>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

public:
    explicit TMemo(QWidget *parent = nullptr);

    /// The text with lines joined by CR LF, as the class library gives it.
    QString Text() const;
    // Accepts CR LF, single CR and single LF as line breaks. Text() gives them all back as CR LF,
    // so a text may not read back exactly as it was set.
    void SetText(const QString &text);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void AddLine(const QString &line);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    void SetWordWrap(bool wrap);
    int ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(int scrollBars);
    int MaxLength() const { return m_maxLength; }
    // Only stores the limit; a text that is already longer is cut at its next change. A line break
    // counts as one character here but as two in Text(): "a" and "b" on two lines count 3 against
    // the limit and 4 in Text().
    void SetMaxLength(int length) { m_maxLength = length; }
    // The reverse of Qt's flag. The constructor starts with Tab moving the focus, so this is false
    // until it is set.
    bool WantTabs() const { return !tabChangesFocus(); }
    void SetWantTabs(bool want) { setTabChangesFocus(!want); }
    // The flag belongs to the text document, not to the widget.
    bool Modified() const;
    void SetModified(bool modified);
    void Clear() { clear(); }
    void SelectAll() { selectAll(); }

    // Fires for changes by the user and by code, once the text is within MaxLength.
    TNotifyEvent OnChange;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    int m_scrollBars = ssNone;
    // Zero or less means no limit.
    int m_maxLength = 0;
    bool m_wordWrap = true;
};

/// A push button. A ModalResult other than mrNone closes a modal form with that result; Default
/// reacts to Enter and Cancel to Escape anywhere on its form.
class TButton : public TControl<QPushButton>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    explicit TButton(QWidget *parent = nullptr);

    // The text with its '&' mark, which QPushButton itself turns into a shortcut.
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    bool Default() const { return m_default; }
    void SetDefault(bool isDefault);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool cancel) { m_cancel = cancel; }
    TModalResult ModalResult() const { return m_modalResult; }
    // Used at the next click, when the value goes to the parent form before the action or OnClick
    // runs; mrNone leaves the form alone.
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    /// Follows an action: caption, hint, enabled and visible are the action's, a click runs it.
    QAction *Action() const { return m_action; }
    // The action is not owned. Null detaches the present one and leaves the button looking as it
    // did.
    void SetAction(QAction *action);
    /// Acts as if clicked.
    void Click() { click(); }

private:
    void buttonClicked();

    // Kept beside Qt's own default flag, so that Default() returns what was set here.
    bool m_default = false;
    bool m_cancel = false;
    TModalResult m_modalResult = mrNone;
    // Becomes null by itself when the action is destroyed; the click handler and the update lambda
    // test it before use.
    QPointer<QAction> m_action;
};

/// A check box. OnClick fires whenever Checked changes, also when code changes it.
class TCheckBox : public TControl<QCheckBox>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(int State READ State WRITE SetState)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TCheckBox(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    // A grayed box counts as not checked; State() tells the two apart.
    bool Checked() const { return checkState() == Qt::Checked; }
    // Sets one of the two plain states, so false also clears a grayed box.
    void SetChecked(bool checked) { setCheckState(checked ? Qt::Checked : Qt::Unchecked); }
    int State() const;
    void SetState(int state);
    bool AllowGrayed() const { return isTristate(); }
    // Decides whether the user's clicks pass through the grayed state.
    void SetAllowGrayed(bool allow) { setTristate(allow); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

protected:
    // The one place where ReadOnly takes effect.
    void nextCheckState() override;

private:
    // QCheckBox has no read-only mode, so the flag is kept here. The box stays enabled and does
    // not look disabled.
    bool m_readOnly = false;
};

/// A radio button; the buttons on one parent exclude each other.
class TRadioButton : public TControl<QRadioButton>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)

public:
    explicit TRadioButton(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    bool Checked() const { return isChecked(); }
    // Qt does not uncheck the checked button of an exclusive set, so to clear one button, check
    // another on the same parent.
    void SetChecked(bool checked) { setChecked(checked); }
};

/// A framed group of controls with a caption.
class TGroupBox : public TControl<QGroupBox>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TGroupBox(QWidget *parent = nullptr);

    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }
};

/// A group box of radio buttons, one per line of Items; ItemIndex is the checked one (-1: none).
class TRadioGroup : public TControl<QGroupBox>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)

public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }
    // The lines as given, with their hot-key marks; the buttons show them stripped.
    QStringList Items() const { return m_items; }
    // Builds new buttons and keeps the checked position if the new list still has it.
    void SetItems(const QStringList &items);
    // Read from the button group, which gives -1 when nothing is checked.
    int ItemIndex() const;
    // An index outside the items clears the choice. OnClick fires once per call, even if the index
    // was already set.
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    // Values below 1 become 1.
    void SetColumns(int columns);
    // Null for an index without a button. The pointer is good only until the next SetItems() or
    // SetColumns(), which delete all the buttons.
    QRadioButton *Buttons(int index) const;

    // OnClick (inherited) fires when the checked button changes.

private:
    void rebuild();
    QStringList m_items;
    // Never below 1, because rebuild() divides by it.
    int m_columns = 1;
    // A child of this control, which destroys it. It holds one button per item, with the item's
    // index as its id.
    QButtonGroup *m_group = nullptr;
    // True only while SetItemIndex() changes the buttons, so that one call does not fire OnClick
    // twice.
    bool m_settingIndex = false;
};

/// A combo box. Items can carry an object or a value beside the text. OnChange fires when the
/// user changes the text or the selection (not when code sets ItemIndex).
class TComboBox : public TControl<QComboBox>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(int CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TComboBox(QWidget *parent = nullptr);

    QString Text() const { return currentText(); }
    // Takes any text in an editable box; otherwise it selects the matching item, or none.
    void SetText(const QString &text);
    QStringList Items() const;
    // Keeps the text of an editable box but clears the selection of a pick list, so the caller
    // must select again.
    void SetItems(const QStringList &items);
    int ItemIndex() const { return currentIndex(); }
    // An index out of range counts as -1, no selection.
    void SetItemIndex(int index);
    int Style() const { return m_style; }
    void SetStyle(int style);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int count) { setMaxVisibleItems(count); }
    int CharCase() const { return m_charCase; }
    // Applies to what the user types from now on; the present text and the items stay as they are.
    void SetCharCase(int charCase) { m_charCase = charCase; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);

    /// Adds an item with an object beside it; returns its index.
    int AddItem(const QString &text, QObject *object = nullptr);
    // Null when the item has no object or the index is out of range.
    QObject *Objects(int index) const;
    /// A value kept beside an item (for "display<TAB>value" map lists).
    void SetItemValue(int index, const QVariant &value);
    QVariant ItemValue(int index) const;
    // Compares the whole text without regard to case; -1 if there is no such item.
    int IndexOf(const QString &text) const { return findText(text, Qt::MatchFixedString); }
    void Clear() { clear(); }

    // Fires for typing in an editable box as well as for a choice from the list.
    TNotifyEvent OnChange;
    // Fires only for a choice from the list, after OnChange and before OnClick.
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    // Fires only if the list was really open.
    TNotifyEvent OnCloseUp;

    void showPopup() override;
    void hidePopup() override;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Kept because the widget knows only whether it is editable, which does not tell csDropDown
    // from csSimple.
    int m_style = csDropDown;
    int m_charCase = ecNormal;
    int m_itemHeight = 0;
    // QComboBox does not keep itself sorted, so SetItems() and AddItem() check this flag. An index
    // held by a caller can go stale when an item is added to a sorted box.
    bool m_sorted = false;
    // QComboBox has no read-only mode. The line edit blocks typing, while the key, wheel and popup
    // overrides block changes of the selection, so a new way to change the value must check this
    // flag too.
    bool m_readOnly = false;
};

/// A list of lines to choose from, one or several (MultiSelect).
class TListBox : public TControl<QListWidget>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(int SelCount READ SelCount)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TListBox(QWidget *parent = nullptr);

    QStringList Items() const;
    // Replaces all items, and with them the objects they carried and the selection.
    void SetItems(const QStringList &items);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index);
    // True only for the extended mode that SetMultiSelect() sets, in which Ctrl and Shift extend
    // the selection.
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool multi);
    bool Sorted() const { return isSortingEnabled(); }
    void SetSorted(bool sorted);
    int SelCount() const { return int(selectedItems().size()); }
    // Throws Exception when there is no item at the index, as SetSelected() does; Objects()
    // returns null instead.
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int height);
    // Returns the row where the item ended up, which in a sorted list need not be the last. Rows
    // of later items shift accordingly.
    int AddItem(const QString &text, QObject *object = nullptr);
    QObject *Objects(int index) const;
    int Count() const { return count(); }
    void Clear() { clear(); }

    // OnClick (inherited) fires when the user selects an item.

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    int m_itemHeight = 0;
};
