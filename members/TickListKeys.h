#pragma once

// The keys of a code tick list (the report codes, the endorsements): typing searches the codes,
// a pause of the list's timer starts a new search, and Enter (and the space bar where the list
// allows it) flips the current code's tick.

#include <QString>

class QKeyEvent;
class TClientDataSet;
class TTimer;

class TTickListKeys
{
public:
    /// `Rows` holds the codes in `CodeField` (in code order) and their ticks in `TickField`;
    /// `Search` is the dialog's text typed so far, `Timer` its pause.
    TTickListKeys(TClientDataSet *Rows, const QString &CodeField, const QString &TickField,
                  TTimer *Timer, QString &Search, bool SpaceFlips);

    /// Type-ahead: appends the character and moves to the first code at or after the text.
    void KeyPress(QChar Key);
    /// Enter (or space) flips the current code's tick and ends the search; true when used.
    bool KeyDown(int Key);
    /// The pause after typing: the next character starts a new search.
    void Pause();
    void SetTicked(const QString &Code, bool Ticked);
    QString CurrentCode() const;
    /// A key press on the list's grid; true when it was used.
    bool GridKey(QKeyEvent *Event);

private:
    TClientDataSet *FRows;
    QString FCodeField;
    QString FTickField;
    TTimer *FTimer;
    QString &FSearch;
    bool FSpaceFlips;
};
