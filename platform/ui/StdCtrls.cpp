/*
 * Puts a property-and-event interface over Qt's standard widgets: setters keep the state Qt has no
 * place for, then push the result into the widget. Constructors connect Qt signals to FireEvent
 * calls, which is how user actions, and for several controls changes made by code, arrive as
 * OnChange or OnClick. Labels, push buttons, check boxes and radio buttons also get a TextFitter,
 * an event filter that runs a fitting function again on resize, font change and show. Where Qt
 * would emit signals in the middle of a rebuild or an index change, a flag or a signal blocker
 * holds them back, and the method reports once or not at all.
 */
#include "platform/ui/StdCtrls.h"

#include "platform/core/Exception.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>

// Text is centred vertically whatever the horizontal alignment; a value other than taRightJustify
// or taCenter counts as left.
Qt::Alignment QtAlignmentOf(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString ApplyCharCase(const QString &text, TEditCharCase charCase)
{
    switch (charCase) {
    case ecUpperCase:
        return text.toUpper();
    case ecLowerCase:
        return text.toLower();
    default:
        return text;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

/// Sizes an auto-sized label to its text in its own font, whatever width it was placed with: a
/// designed width is only right for the font it was designed with. The label stays anchored at
/// the side its text is aligned to. A label aligned to the left or right edge of a row grows to
/// its text's width and the row makes room; other aligned and word-wrapped labels take the size
/// they get.
void FitLabelToText(TLabel *label)
{
    if (!label->AutoSize() || label->WordWrap())
        return;
    if (label->AlignValue() == alLeft || label->AlignValue() == alRight) {
        const int width = label->sizeHint().width();
        if (label->width() < width) {
            label->resize(width, label->height());
            if (QWidget *row = label->parentWidget(); row && row->layout())
                row->layout()->invalidate();
        }
        return;
    }
    // Other alignments leave the size to the layout; changing it here would work against the
    // layout's own placement.
    if (label->AlignValue() != alNone)
        return;
    const QSize hint = label->sizeHint();
    const QRect r = label->geometry();
    // Stops the recursion when the caller is refresh(): setGeometry() below raises a resize event,
    // TextFitter calls this function again, and the second pass finds the size already right.
    if (hint == r.size())
        return;
    // The left edge moves so that the anchored side stays put. With x 100, width 80 and a hint of
    // 50, right-justified text starts at 130 and still ends at 180; centred text starts at 115.
    int left = r.x();
    if (label->Alignment() == taRightJustify)
        left = r.x() + r.width() - hint.width();
    else if (label->Alignment() == taCenter)
        left = r.x() + (r.width() - hint.width()) / 2;
    label->setGeometry(left, r.y(), hint.width(), hint.height());
}

/// A check box or radio button at least as wide as its box and text: designed widths leave
/// room for a narrower indicator than the style draws. It only grows, rightwards.
void FitButtonToText(QAbstractButton *button)
{
    // Align is read by name because QAbstractButton has no AlignValue(). An aligned button gets
    // its width from the layout and is left alone.
    if (button->property("Align").toInt() != alNone)
        return;
    const int needed = button->sizeHint().width();
    if (button->width() < needed)
        button->resize(needed, button->height());
}

/// A push button in a row of buttons aligned to the left or right edge as wide as its text and
/// icon: the row makes room for it, so growing covers no neighbour. Buttons placed by hand keep
/// the width they were given.
void FitAlignedPushButtonToText(QPushButton *button)
{
    const int align = button->property("Align").toInt();
    if (align != alLeft && align != alRight)
        return;
    const QFontMetrics fm(button->font());
    // The hot-key mark is not drawn as a character, so it is stripped before measuring. A text 60
    // wide with an icon 16 wide needs 60 + 12 + 16 + 4 = 92 pixels.
    int content = fm.horizontalAdvance(StripHotkey(button->text())) + 12;
    if (!button->icon().isNull())
        content += button->iconSize().width() + 4;
    // The smaller of the two widths wins, so a style with a generous size hint does not widen the
    // button beyond its content.
    const int needed = std::min(button->sizeHint().width(), content);
    if (button->width() >= needed)
        return;
    button->resize(needed, button->height());
    // The row was laid out with the narrower width.
    if (QWidget *row = button->parentWidget(); row && row->layout())
        row->layout()->invalidate();
}

/// Keeps a control fitted to its text when code or a layout resizes it or its font changes.
class TextFitter : public QObject
{
public:
    // The fitter is a child of its control and is destroyed with it, so callers create it with new
    // and keep no pointer. The fit function is a plain pointer, which means the lambdas passed in
    // must not capture anything.
    TextFitter(QWidget *control, void (*fit)(QWidget *))
        : QObject(control), m_control(control), m_fit(fit)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A fit resizes the control, which sends another resize event through this filter;
        // m_fitting keeps that event from starting a nested fit.
        if (watched == m_control && !m_fitting &&
            (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
             event->type() == QEvent::Show)) {
            m_fitting = true;
            m_fit(m_control);
            m_fitting = false;
        }
        // Returning false lets the control handle the event itself as well.
        return false;
    }

private:
    QWidget *m_control;
    void (*m_fit)(QWidget *);
    bool m_fitting = false;
};

} // namespace

TLabel::TLabel(QWidget *parent) : TControl<QLabel>(parent)
{
    // Plain text keeps QLabel from interpreting a caption that looks like markup; it is shown as
    // written.
    setTextFormat(Qt::PlainText);
    setAlignment(QtAlignmentOf(taLeftJustify));
    new TextFitter(this, [](QWidget *w) { FitLabelToText(static_cast<TLabel *>(w)); });
}

void TLabel::SetCaption(const QString &caption)
{
    m_caption = caption;
    refresh();
}

// Derives the shown text from m_caption and the buddy, then fits the size to it. The caption
// setter, SetAutoSize() and SetFocusControl() all end here, since each changes one of those
// inputs.
void TLabel::refresh()
{
    // QLabel shows mnemonics only with a buddy; without one the marks must not show.
    setText(buddy() ? m_caption : StripHotkey(m_caption));
    FitLabelToText(this);
}

void TLabel::SetAlignment(int alignment)
{
    m_alignment = alignment;
    setAlignment(QtAlignmentOf(TAlignment(alignment)));
}

void TLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    refresh();
}

void TLabel::SetFocusControl(QWidget *control)
{
    setBuddy(control);
    // Setting or removing the buddy decides whether the '&' mark is passed on to QLabel or
    // stripped, so the text has to be built again.
    refresh();
}

// ---------------------------------------------------------------------------------------------

TEdit::TEdit(QWidget *parent) : TControl<QLineEdit>(parent)
{
    resize(121, sizeHint().height());
    connect(this, &QLineEdit::textChanged, this, [this] { FireEvent(this, OnChange, this); });
    // textEdited comes only from user edits, not from setText(), so converting the text inside
    // this handler does not call it again.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_charCase == ecNormal)
            return;
        const QString converted = ApplyCharCase(text, TEditCharCase(m_charCase));
        if (converted != text) {
            // setText() moves the caret to the end and clears the modified flag, so both are put
            // back. Typing b between A and C gives AbC, which becomes ABC with the caret still at
            // 2.
            const int caret = cursorPosition();
            setText(converted);
            setCursorPosition(caret);
            setModified(true);
        }
    });
}

void TEdit::SetText(const QString &text)
{
    setText(ApplyCharCase(text, TEditCharCase(m_charCase)));
}

void TEdit::SetMaxLength(int length)
{
    m_maxLength = length;
    // QLineEdit has no "unlimited" setting, so zero or less becomes 32767, its default limit.
    // m_maxLength keeps the value as given, and MaxLength() returns that.
    setMaxLength(length > 0 ? length : 32767);
}

void TEdit::SetPasswordChar(const QString &passwordChar)
{
    // Only the first character is kept. It serves to switch masking on; the mark drawn for each
    // character is the style's own.
    m_passwordChar = passwordChar.left(1);
    setEchoMode(m_passwordChar.isEmpty() || m_passwordChar == QStringLiteral("\0")
                    ? QLineEdit::Normal
                    : QLineEdit::Password);
}

void TEdit::SetCharCase(int charCase)
{
    m_charCase = charCase;
    // Text already in the edit is converted at once. Going back to ecNormal leaves it as it is,
    // because the original case is not kept.
    if (charCase != ecNormal)
        setText(ApplyCharCase(text(), TEditCharCase(charCase)));
}

int TEdit::SelStart() const
{
    // QLineEdit gives -1 as the selection start when nothing is selected, so the caret position
    // stands in for it.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

// Moving the caret drops any selection, so set the start first and the length after it: start 3
// and then length 4 selects the characters at 3 to 6.
void TEdit::SetSelStart(int start)
{
    setCursorPosition(start);
}

void TEdit::SetSelLength(int length)
{
    // With a selection present, its start is kept and only the length is replaced.
    setSelection(SelStart(), length);
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    TControl<QLineEdit>::focusInEvent(event);
    if (m_autoSelect &&
        (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        selectAll();
}

// ---------------------------------------------------------------------------------------------

TMemo::TMemo(QWidget *parent) : TControl<QPlainTextEdit>(parent)
{
    resize(185, 89);
    setTabChangesFocus(true);
    SetScrollBars(ssNone);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The limit is applied after the change, by selecting from the end back to m_maxLength and
        // deleting that tail. With a limit of 5 and 8 characters, positions 5 to 8 go.
        if (m_maxLength > 0 && toPlainText().size() > m_maxLength) {
            QTextCursor cursor = textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.setPosition(m_maxLength, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            // Deleting the tail has already raised textChanged again, and that nested call fired
            // OnChange with the shortened text. Returning here avoids a second event for the same
            // edit.
            return;
        }
        FireEvent(this, OnChange, this);
    });
}

QString TMemo::Text() const
{
    return Lines().join(QStringLiteral("\r\n"));
}

void TMemo::SetText(const QString &text)
{
    QString plain = text;
    // The CR LF pairs must be replaced before single CRs. In the other order "a\r\nb" would become
    // "a\n\nb", with a blank line added.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(plain);
}

QStringList TMemo::Lines() const
{
    const QString plain = toPlainText();
    // Splitting an empty string gives one empty line, so the empty memo is handled apart and has
    // no lines.
    if (plain.isEmpty())
        return QStringList();
    return plain.split(QLatin1Char('\n'));
}

void TMemo::SetLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

void TMemo::AddLine(const QString &line)
{
    // On an empty memo the line becomes the first one; no blank line is left above it.
    appendPlainText(line);
}

void TMemo::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// A bar that is not asked for is shown as needed, not hidden, so with ssNone a text that overflows
// can still be scrolled.
void TMemo::SetScrollBars(int scrollBars)
{
    m_scrollBars = scrollBars;
    const bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
    const bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

bool TMemo::Modified() const
{
    return document()->isModified();
}

void TMemo::SetModified(bool modified)
{
    document()->setModified(modified);
}

// ---------------------------------------------------------------------------------------------

TButton::TButton(QWidget *parent) : TControl<QPushButton>(parent)
{
    resize(75, std::max(25, sizeHint().height()));
    new TextFitter(this,
                   [](QWidget *w) { FitAlignedPushButtonToText(static_cast<QPushButton *>(w)); });
    // In a dialog Qt lets an auto-default button take over Enter when it has the focus. Turning
    // that off leaves the choice to SetDefault().
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { buttonClicked(); });
}

void TButton::SetDefault(bool isDefault)
{
    m_default = isDefault;
    setDefault(isDefault);
}

void TButton::buttonClicked()
{
    // The form's ModalResult is set first, so that OnClick can still put it back.
    if (m_modalResult != mrNone) {
        if (TForm *form = GetParentForm(this))
            form->SetModalResult(m_modalResult);
    }
    // An action takes the place of OnClick, which does not fire while one is set. If the action
    // has been destroyed, m_action is null and clicks go to OnClick again.
    if (m_action) {
        m_action->trigger();
        return;
    }
    FireEvent(this, OnClick, this);
}

void TButton::SetAction(QAction *action)
{
    // The old action must stop driving this button. Disconnecting first also keeps a repeated call
    // with the same action from connecting it twice.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    // Assigned before follow() runs, because the lambda reads the member and not the parameter.
    // Passing null only detaches: the button keeps the caption, hint and state it last copied.
    m_action = action;
    if (!action)
        return;
    auto follow = [this] {
        if (!m_action)
            return;
        setText(m_action->text());
        setEnabled(m_action->isEnabled());
        setVisible(m_action->isVisible());
        setToolTip(m_action->toolTip());
    };
    follow();
    // Each change of the action copies all four values again, so a caption set directly on the
    // button lasts only until then.
    connect(action, &QAction::changed, this, follow);
}

// ---------------------------------------------------------------------------------------------

TCheckBox::TCheckBox(QWidget *parent) : TControl<QCheckBox>(parent)
{
    resize(97, 17 + 4);
    new TextFitter(this, [](QWidget *w) { FitButtonToText(static_cast<QAbstractButton *>(w)); });
    connect(this, &QCheckBox::stateChanged, this, [this] { FireEvent(this, OnClick, this); });
}

int TCheckBox::State() const
{
    switch (checkState()) {
    case Qt::Checked:
        return cbChecked;
    case Qt::PartiallyChecked:
        return cbGrayed;
    default:
        return cbUnchecked;
    }
}

// A value other than cbChecked or cbGrayed unchecks the box. If the state really changes,
// stateChanged fires OnClick.
void TCheckBox::SetState(int state)
{
    setCheckState(state == cbChecked  ? Qt::Checked
                  : state == cbGrayed ? Qt::PartiallyChecked
                                      : Qt::Unchecked);
}

void TCheckBox::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

// Qt calls this when the box is clicked, to move on to the next state. Skipping it blocks the user
// but not SetState() or SetChecked(), which set the state directly.
void TCheckBox::nextCheckState()
{
    if (!m_readOnly)
        QCheckBox::nextCheckState();
}

// ---------------------------------------------------------------------------------------------

TRadioButton::TRadioButton(QWidget *parent) : TControl<QRadioButton>(parent)
{
    resize(113, 17 + 4);
    new TextFitter(this, [](QWidget *w) { FitButtonToText(static_cast<QAbstractButton *>(w)); });
    // Switching from one button to another toggles both; testing for checked makes only the newly
    // chosen one fire OnClick.
    connect(this, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            FireEvent(this, OnClick, this);
    });
}

TGroupBox::TGroupBox(QWidget *parent) : TControl<QGroupBox>(parent)
{
    resize(185, 105);
}

// ---------------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget *parent) : TControl<QGroupBox>(parent)
{
    resize(185, 105);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // A change of choice toggles the old button off and the new one on, and only the second
    // counts. Changes made by SetItemIndex() are skipped here because that method fires OnClick
    // itself.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked && !m_settingIndex)
            FireEvent(this, OnClick, this);
    });
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
}

void TRadioGroup::SetItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void TRadioGroup::SetColumns(int columns)
{
    m_columns = std::max(1, columns);
    rebuild();
}

// Replaces all radio buttons after a change of items or columns. The checked index has to be read
// before the old buttons are deleted, since it is known only from them.
void TRadioGroup::rebuild()
{
    const int selected = ItemIndex();
    for (QAbstractButton *button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    // The cast relies on the grid that the constructor installed, so the group must keep that
    // layout.
    auto *grid = static_cast<QGridLayout *>(layout());
    // Rounds up and fills column by column. Five items in two columns give (5 + 2 - 1) / 2 = 3
    // rows: items 0 to 2 in the first column, 3 and 4 in the second.
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *button = new QRadioButton(StripHotkey(m_items.at(i)), this);
        // The item index is the button's id, which lets checkedId() and button() work with
        // ItemIndex directly.
        m_group->addButton(button, i);
        grid->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    // The choice is kept by position, not by text, and is dropped if the new list is too short.
    // Restoring it goes through SetItemIndex(), so OnClick fires.
    if (selected >= 0 && selected < m_items.size())
        SetItemIndex(selected);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    m_settingIndex = true;
    if (index < 0 || index >= m_items.size()) {
        // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted for
        // the moment it takes to clear it.
        m_group->setExclusive(false);
        if (QAbstractButton *checked = m_group->checkedButton())
            checked->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_group->button(index)->setChecked(true);
    }
    m_settingIndex = false;
    // The class library reports code changes of ItemIndex as clicks too.
    FireEvent(this, OnClick, this);
}

QRadioButton *TRadioGroup::Buttons(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

// ---------------------------------------------------------------------------------------------

TComboBox::TComboBox(QWidget *parent) : TControl<QComboBox>(parent)
{
    resize(145, sizeHint().height());
    // Without this, pressing Enter in an editable combo would add the typed text to the items.
    setInsertPolicy(QComboBox::NoInsert);
    // A new QComboBox is not editable, so the default style has to be applied here and not just
    // stored in m_style.
    SetStyle(csDropDown);
    // activated comes only from a choice by the user, so setting the index in code fires none of
    // these three events.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] {
        FireEvent(this, OnChange, this);
        FireEvent(this, OnSelect, this);
        FireEvent(this, OnClick, this);
    });
}

void TComboBox::SetStyle(int style)
{
    m_style = style;
    const bool editable = style == csDropDown || style == csSimple;
    // Returning early keeps the present line edit and its connection; connecting it again would
    // fire OnChange twice for each keystroke.
    if (editable == isEditable())
        return;
    setEditable(editable);
    if (editable) {
        // setEditable(true) creates a new line edit, so the connection and the read-only state
        // must be set up each time. The case is converted before OnChange fires, so the handler
        // reads the final text.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_charCase != ecNormal) {
                const QString converted = ApplyCharCase(text, TEditCharCase(m_charCase));
                if (converted != text) {
                    const int caret = lineEdit()->cursorPosition();
                    lineEdit()->setText(converted);
                    lineEdit()->setCursorPosition(caret);
                }
            }
            FireEvent(this, OnChange, this);
        });
        lineEdit()->setReadOnly(m_readOnly);
    }
}

void TComboBox::SetText(const QString &text)
{
    if (isEditable()) {
        setEditText(text);
        return;
    }
    // A list without an edit can show only its own items. The match ignores case, and a text that
    // is not found selects nothing.
    setCurrentIndex(findText(text, Qt::MatchFixedString));
}

QStringList TComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

void TComboBox::SetItems(const QStringList &items)
{
    const QString current = currentText();
    // Clearing and filling change the current index several times; the blocker keeps those steps
    // from being signalled.
    const QSignalBlocker blocker(this);
    // The objects and values kept beside the old items go with them.
    clear();
    QStringList sorted = items;
    if (m_sorted)
        sorted.sort(Qt::CaseInsensitive);
    addItems(sorted);
    // Filling an empty combo makes its first item current. An editable box therefore gets its
    // earlier text back, and a pick list is left with nothing selected.
    if (isEditable())
        setEditText(current);
    else
        setCurrentIndex(-1);
}

void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= count())
        index = -1;
    setCurrentIndex(index);
    // In an editable box, no item also means an empty edit, so typed text is cleared too.
    if (index < 0 && isEditable())
        setEditText(QString());
}

void TComboBox::SetSorted(bool sorted)
{
    m_sorted = sorted;
    // Sorting moves whole items, with their objects and values. Turning sorting off leaves the
    // present order.
    if (sorted)
        model()->sort(0);
}

void TComboBox::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (isEditable())
        lineEdit()->setReadOnly(readOnly);
}

void TComboBox::SetItemHeight(int height)
{
    m_itemHeight = height;
}

int TComboBox::AddItem(const QString &text, QObject *object)
{
    addItem(text, object ? QVariant::fromValue(object) : QVariant());
    if (m_sorted) {
        model()->sort(0);
        // Sorting may have moved the new item away from the end, so its index is looked up by
        // text.
        return findText(text, Qt::MatchFixedString);
    }
    return count() - 1;
}

QObject *TComboBox::Objects(int index) const
{
    return itemData(index).value<QObject *>();
}

void TComboBox::SetItemValue(int index, const QVariant &value)
{
    // Values use the role after Qt::UserRole, which holds the object from AddItem(), so one item
    // can carry both.
    setItemData(index, value, Qt::UserRole + 1);
}

QVariant TComboBox::ItemValue(int index) const
{
    return itemData(index, Qt::UserRole + 1);
}

void TComboBox::keyPressEvent(QKeyEvent *event)
{
    // A read-only box keeps its value: no stepping through the items, no typing.
    if (m_readOnly && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab &&
        event->key() != Qt::Key_Escape && event->key() != Qt::Key_Return &&
        event->key() != Qt::Key_Enter) {
        int key = event->key();
        // The usual key handling is bypassed here, so OnKeyDown is fired by hand. The key is not
        // read again afterwards, so a handler that changes it has no further effect.
        FireEvent(this, OnKeyDown, this, key, ShiftStateOf(event->modifiers()));
        event->accept();
        return;
    }
    TControl<QComboBox>::keyPressEvent(event);
}

void TComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_readOnly) {
        // An ignored wheel event goes on to the parent, so a surrounding scroll area can still
        // scroll.
        event->ignore();
        return;
    }
    TControl<QComboBox>::wheelEvent(event);
}

void TComboBox::showPopup()
{
    // Fired before the list opens, so items that the handler fills in are already there when it
    // shows.
    FireEvent(this, OnDropDown, this);
    if (!m_readOnly)
        QComboBox::showPopup();
}

void TComboBox::hidePopup()
{
    // Qt also calls this when the combo is hidden, as when its window is taken down: only a list
    // that was open closes up.
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        FireEvent(this, OnCloseUp, this);
}

// ---------------------------------------------------------------------------------------------

TListBox::TListBox(QWidget *parent) : TControl<QListWidget>(parent)
{
    resize(121, 97);
    connect(this, &QListWidget::itemClicked, this, [this] { FireEvent(this, OnClick, this); });
}

QStringList TListBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(item(i)->text());
    return items;
}

void TListBox::SetItems(const QStringList &items)
{
    clear();
    addItems(items);
}

void TListBox::SetItemIndex(int index)
{
    // An index out of range clears the current row instead of failing, unlike Selected() and
    // SetSelected(), which throw.
    if (index < -1 || index >= count())
        index = -1;
    setCurrentRow(index);
}

void TListBox::SetMultiSelect(bool multi)
{
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                           : QAbstractItemView::SingleSelection);
}

void TListBox::SetSorted(bool sorted)
{
    // Once enabled, the widget also puts items added later in order; turning it off leaves them
    // where they are.
    setSortingEnabled(sorted);
    if (sorted)
        sortItems();
}

bool TListBox::Selected(int index) const
{
    QListWidgetItem *it = item(index);
    if (!it)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return it->isSelected();
}

void TListBox::SetSelected(int index, bool selected)
{
    QListWidgetItem *it = item(index);
    if (!it)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    it->setSelected(selected);
}

void TListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(-1, height > 0 ? height : -1));
}

int TListBox::AddItem(const QString &text, QObject *object)
{
    auto *it = new QListWidgetItem(text);
    if (object)
        it->setData(Qt::UserRole, QVariant::fromValue(object));
    addItem(it);
    // The row is asked for after adding, because a sorted list may place the item anywhere. The
    // list now owns the item, but of the object it holds only a pointer.
    return row(it);
}

QObject *TListBox::Objects(int index) const
{
    QListWidgetItem *it = item(index);
    // An index out of range and an item without an object both give null.
    return it ? it->data(Qt::UserRole).value<QObject *>() : nullptr;
}
