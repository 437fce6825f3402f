/*
 * Adds a trailing picker button to a data-aware edit and filters the keys that reach it. Both
 * setters go through updateButton, while keyPressEvent tries the picker shortcut first, then
 * swallows editing keys that PreventEdit refuses, and hands the rest to TDBEdit.
 */
#include "controls/zbvCustomEdit.h"

#include "data/core/zbvSQLDataSet.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>

namespace {

QIcon buttonIcon(int style)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (style == cbsDownArrow) {
        const QPointF arrow[] = {{4, 6}, {12, 6}, {8, 11}};
        painter.drawPolygon(arrow, 3);
    } else {
        for (int x : {3, 7, 11})
            painter.drawEllipse(QRectF(x, 10, 2.2, 2.2));
    }
    return QIcon(pixmap);
}

// Cursor movement and copying do not count as edits, so a field that refuses changes can still be
// read and copied.
bool isEditKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
        event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

TzbvCustomEdit::TzbvCustomEdit(QWidget *parent) : TDBEdit(parent)
{
    m_button = addAction(buttonIcon(m_buttonStyle), QLineEdit::TrailingPosition);
    // OnCustomDlg is read at the time of the click, so a handler assigned later is still used.
    connect(m_button, &QAction::triggered, this, [this] { FireEvent(this, OnCustomDlg, this); });
}

void TzbvCustomEdit::SetButtonStyle(int style)
{
    m_buttonStyle = style;
    updateButton();
}

void TzbvCustomEdit::SetShowButton(bool show)
{
    m_showButton = show;
    updateButton();
}

void TzbvCustomEdit::updateButton()
{
    // A custom button keeps whatever icon the form gave it.
    if (m_buttonStyle != cbsCustom)
        m_button->setIcon(buttonIcon(m_buttonStyle));
    m_button->setVisible(m_showButton);
}

bool TzbvCustomEdit::PreventEdit() const
{
    if (isReadOnly() || !isEnabled())
        return true;
    TDataSource *source = DataSource();
    // Without a source, or with another kind of dataset, the cast gives null and nothing is
    // prevented here.
    auto *sqlDataSet = qobject_cast<TzbvSQLDataSet *>(source ? source->DataSet() : nullptr);
    return sqlDataSet && !sqlDataSet->AllowUpdates();
}

void TzbvCustomEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without a handler the key falls through to the base class.
    if (enter && (event->modifiers() & Qt::AltModifier) && OnCustomDlg) {
        FireEvent(this, OnCustomDlg, this);
        event->accept();
        return;
    }
    if (isEditKey(event) && PreventEdit()) {
        event->accept();
        return;
    }
    TDBEdit::keyPressEvent(event);
}
