/*
 * Implements actions that menus and buttons can share, the edit commands that work on whichever
 * text control has focus, and the list that owns neither but keeps their icons and state current.
 * A triggered action goes through the virtual Execute, so a subclass can supply its own behaviour.
 * The list and its actions point at each other through guarded pointers, and Add and Remove keep
 * the two sides in step. A timer in the list drives Update on its actions.
 */
#include "platform/ui/ActnList.h"

#include "platform/core/Exception.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

TAction::TAction(QObject *AOwner) : QAction(AOwner)
{
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TAction::SetHint(const QString &hint)
{
    m_hint = hint;
    setToolTip(GetShortHint(hint));
    setStatusTip(GetLongHint(hint));
}

void TAction::SetChecked(bool checked)
{
    // QAction ignores setChecked(true) while it is not checkable, so that flag must come first.
    // Unchecking later leaves the action checkable.
    if (checked)
        setCheckable(true);
    setChecked(checked);
}

void TAction::SetImageIndex(int index)
{
    // The index is kept even when no list or images exist yet; Add and SetImagesObject call back
    // here with it to build the icon later.
    m_imageIndex = index;
    TImageList *images = m_actionList ? m_actionList->Images() : nullptr;
    setIcon(images && index >= 0 ? images->GetIcon(index) : QIcon());
}

void TAction::SetActionList(TActionList *list)
{
    if (list == m_actionList)
        return;
    // Remove clears m_actionList, and Add sets it again for the new list.
    if (m_actionList)
        m_actionList->Remove(this);
    if (list)
        list->Add(this);
    else
        m_actionList = nullptr;
}

bool TAction::Execute()
{
    return FireEvent(this, OnExecute, this);
}

bool TAction::Update()
{
    return FireEvent(this, OnUpdate, this);
}

// ---------------------------------------------------------------------------------------------

TEditAction::TEditAction(Kind kind, QObject *AOwner) : TAction(AOwner), m_kind(kind)
{
    // Indexed by Kind, so the order must follow the enum: Undo is 3 and picks "&Undo".
    static const char *captions[] = {"Cu&t", "&Copy", "&Paste", "&Undo", "Select &All", "&Delete"};
    SetCaption(QString::fromLatin1(captions[kind]));
}

bool TEditAction::Execute()
{
    // An assigned OnExecute replaces the built-in behaviour entirely.
    if (OnExecute)
        return TAction::Execute();
    // With no focused widget this is null, each cast below yields null too, and the result is
    // false.
    QWidget *focus = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
        switch (m_kind) {
        case Cut:
            edit->cut();
            break;
        case Copy:
            edit->copy();
            break;
        case Paste:
            edit->paste();
            break;
        case Undo:
            edit->undo();
            break;
        case SelectAll:
            edit->selectAll();
            break;
        case Delete:
            // Without a selection, del() removes the character to the right of the cursor, whereas
            // the two multi-line editors below remove selected text only.
            edit->del();
            break;
        }
        return true;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(focus)) {
        switch (m_kind) {
        case Cut:
            memo->cut();
            break;
        case Copy:
            memo->copy();
            break;
        case Paste:
            memo->paste();
            break;
        case Undo:
            memo->undo();
            break;
        case SelectAll:
            memo->selectAll();
            break;
        case Delete:
            // textCursor() returns a copy, but the copy edits the same document, so it need not be
            // set back.
            memo->textCursor().removeSelectedText();
            break;
        }
        return true;
    }
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own branch.
    if (auto *rich = qobject_cast<QTextEdit *>(focus)) {
        switch (m_kind) {
        case Cut:
            rich->cut();
            break;
        case Copy:
            rich->copy();
            break;
        case Paste:
            rich->paste();
            break;
        case Undo:
            rich->undo();
            break;
        case SelectAll:
            rich->selectAll();
            break;
        case Delete:
            rich->textCursor().removeSelectedText();
            break;
        }
        return true;
    }
    return false;
}

bool TEditAction::Update()
{
    if (OnUpdate)
        return TAction::Update();
    QWidget *focus = QApplication::focusWidget();
    // Only focus counts here, not whether there is a selection or clipboard content.
    setEnabled(qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) ||
               qobject_cast<QTextEdit *>(focus));
    return true;
}

// ---------------------------------------------------------------------------------------------

TActionList::TActionList(QObject *AOwner) : TComponent(AOwner)
{
    // The class library updates actions when the program is idle; a short timer stands in.
    m_idle.setInterval(250);
    // The timer is merely wired here; the first Add starts it.
    connect(&m_idle, &QTimer::timeout, this, [this] { UpdateActions(); });
}

TAction *TActionList::Actions(int index) const
{
    // A destroyed action leaves a null entry in its place, so a valid index can still return null.
    if (index < 0 || index >= m_actions.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_actions.at(index);
}

void TActionList::Add(TAction *action)
{
    if (!action || m_actions.contains(action))
        return;
    // Leaving the old list first keeps an action in one list at a time.
    if (action->m_actionList && action->m_actionList != this)
        action->m_actionList->Remove(action);
    m_actions.append(action);
    action->m_actionList = this;
    if (!m_idle.isActive())
        m_idle.start();
    // Setting the same index again rebuilds the icon from this list's images.
    action->SetImageIndex(action->ImageIndex());
}

void TActionList::Remove(TAction *action)
{
    m_actions.removeAll(action);
    if (action && action->m_actionList == this)
        action->m_actionList = nullptr;
}

TImageList *TActionList::Images() const
{
    // Null if the object is gone or is not a TImageList.
    return qobject_cast<TImageList *>(m_images.data());
}

void TActionList::SetImagesObject(QObject *images)
{
    m_images = images;
    for (const QPointer<TAction> &action : std::as_const(m_actions)) {
        if (action)
            action->SetImageIndex(action->ImageIndex());
    }
}

void TActionList::UpdateActions()
{
    // Loops over a copy, because an OnUpdate handler may add or remove actions; the guarded
    // pointers cover those destroyed on the way.
    const auto actions = m_actions;
    for (const QPointer<TAction> &action : actions) {
        if (action)
            action->Update();
    }
}
