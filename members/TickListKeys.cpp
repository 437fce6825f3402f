/*
 * Handles keyboard search and ticking over a dataset of codes. GridKey is the entry for grid
 * events: it offers the key to KeyDown first, and passes printable text to KeyPress if it was not
 * used. The typed text is held by reference and belongs to the caller, so it must outlive this
 * object; the timer's owner is expected to call Pause when it fires.
 */
#include "members/TickListKeys.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"

#include <QKeyEvent>

TTickListKeys::TTickListKeys(TClientDataSet *Rows, const QString &CodeField,
                             const QString &TickField, TTimer *Timer, QString &Search,
                             bool SpaceFlips)
    : FRows(Rows), FCodeField(CodeField), FTickField(TickField), FTimer(Timer), FSearch(Search),
      FSpaceFlips(SpaceFlips)
{
}

void TTickListKeys::KeyPress(QChar Key)
{
    if (Key == QLatin1Char('\r') || Key == QLatin1Char('\n') ||
        (FSpaceFlips && Key == QLatin1Char(' ') && FSearch.isEmpty()))
        return;
    // Restart the pause: only a pause after the last character starts a new search.
    FTimer->SetEnabled(false);
    FTimer->SetEnabled(true);
    FSearch += Key;
    if (FRows->IsEmpty())
        return;
    // Needs the rows in code order. With AB, AD and B, the text "ac" stops at AD, while "c" passes
    // them all and ends on the last row, B.
    for (FRows->First(); !FRows->Eof(); FRows->Next())
        if (FRows->FieldByName(FCodeField)->AsString().compare(FSearch, Qt::CaseInsensitive) >= 0)
            return;
    FRows->Last();
}

bool TTickListKeys::KeyDown(int Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter && !(FSpaceFlips && Key == Qt::Key_Space))
        return false;
    if (!FRows->IsEmpty()) {
        TField *tick = FRows->FieldByName(FTickField);
        // Flipping posts at once, so the tick does not wait in a pending edit.
        FRows->Edit();
        tick->SetAsBoolean(!tick->AsBoolean());
        FRows->Post();
    }
    Pause();
    return true;
}

void TTickListKeys::Pause()
{
    FTimer->SetEnabled(false);
    FSearch.clear();
}

void TTickListKeys::SetTicked(const QString &Code, bool Ticked)
{
    // An unknown code changes nothing; a known one becomes the current row.
    if (!FRows->Locate(FCodeField, Variant(Code)))
        return;
    FRows->Edit();
    FRows->FieldByName(FTickField)->SetAsBoolean(Ticked);
    FRows->Post();
}

QString TTickListKeys::CurrentCode() const
{
    return FRows->IsEmpty() ? QString() : FRows->FieldByName(FCodeField)->AsString();
}

bool TTickListKeys::GridKey(QKeyEvent *Event)
{
    if (KeyDown(Event->key()))
        return true;
    // Ctrl and Alt combinations are left for the grid's own shortcuts.
    const QString text = Event->text();
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    KeyPress(text.at(0));
    return true;
}
