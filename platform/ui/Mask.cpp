/*
 * Checks typed characters against a picture mask before they enter the text. A single printable
 * character is handled here; other keys, and typing while no mask is in use or the edit is
 * read-only, go to TEdit. At the end of the text the mask builds the new text itself, elsewhere it
 * only has to find the result completable.
 */
#include "platform/ui/Mask.h"

#include <QApplication>

TMaskEdit::TMaskEdit(QWidget *parent) : TEdit(parent) {}

void TMaskEdit::SetPictureMask(const QString &mask)
{
    if (mask.isEmpty()) {
        m_mask.reset();
        return;
    }
    // The old mask is destroyed first, so if compiling raises, the edit is left with no mask.
    m_mask.emplace(mask);
}

bool TMaskEdit::IsValidText() const
{
    if (!m_mask || !m_usePictureMask || text().isEmpty())
        return true;
    return m_mask->isComplete(text());
}

void TMaskEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (!m_mask || !m_usePictureMask || isReadOnly() || typed.size() != 1 ||
        !typed.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        TEdit::keyPressEvent(event);
        return;
    }
    // OnKeyDown and OnKeyPress run first, as for any edit.
    int key = event->key();
    FireEvent(this, OnKeyDown, this, key, ShiftStateOf(event->modifiers()));
    if (key == 0)
        return;
    QChar ch = typed.at(0);
    FireEvent(this, OnKeyPress, this, ch);
    if (ch.isNull())
        return;

    QString current = text();
    const bool atEnd = !hasSelectedText() && cursorPosition() == current.size();
    if (atEnd) {
        const class PictureMask::AutoFill fill = m_mask->autoFill(current, ch, m_autoFill);
        if (!fill.accepted) {
            QApplication::beep();
            return;
        }
        setText(fill.text);
        setCursorPosition(fill.caret);
        // setText clears the modified flag and does not emit textEdited, so both follow it by
        // hand.
        setModified(true);
        emit textEdited(fill.text);
        return;
    }
    // In the middle of the text: accept the character when the result can still be completed.
    QString candidate = current;
    // Typing replaces a selection: "abcd" with "bc" selected and 'x' typed gives "axd", caret at
    // 2.
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText())
        candidate.remove(start, selectedText().size());
    candidate.insert(start, ch);
    if (!m_mask->isValidPrefix(candidate)) {
        QApplication::beep();
        return;
    }
    setText(m_mask->apply(candidate));
    setCursorPosition(start + 1);
    setModified(true);
    emit textEdited(text());
}
