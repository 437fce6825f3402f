#pragma once

// A code tick list on a dialog: every code of a code table with its description and a Yes/No
// column in a read-only grid, OK and Cancel, type-ahead search over the codes (a pause of the
// dialog's timer starts a new search), and Enter (and the space bar where the list allows it) to
// flip the current code's tick. The dialogs keep their own base form and component names; the
// list builds the components under those names and answers the keys.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;
class TBitBtn;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TForm;
class TTimer;
class TzbvDBGrid;

/// The names and labels of one dialog's tick list.
struct TTickListDesign
{
    QString DataSetName;
    QString SourceName;
    QString GridName;
    /// The code column and its title.
    QString CodeField;
    QString CodeLabel;
    /// The tick column's title.
    QString TickLabel;
    /// Boolean columns kept with each row for the caller and not shown.
    QStringList HiddenFlags;
    /// The space bar flips the tick as Enter does (until something was typed).
    bool SpaceFlips = false;
};

/// The tick list of a dialog. Built in the dialog's constructor; the dialog owns every component
/// (the list included, as its child).
class TTickList : public QObject
{
    Q_OBJECT

public:
    /// The description column and the tick column, in every tick list.
    static const QString DescriptionField;
    static const QString TickField;

    /// Builds the dataset, its source, the grid, OKBtn, CancelBtn and Timer1 (1300 ms, off) on
    /// `Dialog`. `Search` is the dialog's text typed so far; it must outlive the list.
    TTickList(TForm *Dialog, const TTickListDesign &Design, QString &Search);

    /// Empties the list.
    void Clear();
    /// Appends a code; `Flags` are the values of the design's hidden columns, in their order.
    void Append(const QString &Code, const QString &Description, bool Ticked,
                const QList<bool> &Flags = {});
    /// Back on the first code; returns the number of codes.
    int Loaded();
    /// Calls `Visit` on each row in code order and puts the current row back.
    void ForEachRow(const std::function<void(TDataSet *Row)> &Visit) const;

    void SetTicked(const QString &Code, bool Ticked);
    /// The current code; empty for an empty list.
    QString CurrentCode() const;

    /// Type-ahead: appends the character and moves to the first code at or after the text; Enter
    /// (and a leading space where it flips) is left to KeyDown.
    void KeyPress(QChar Key);
    /// Enter (or space) flips the current code's tick and ends the search; true when used.
    bool KeyDown(int Key);
    /// The pause after typing: the next character starts a new search.
    void Pause();

    TClientDataSet *Rows;
    TDataSource *Source;
    TzbvDBGrid *Grid;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;
    TTimer *Timer1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// A key press on the grid; true when it was used.
    bool gridKey(QKeyEvent *Event);

    TTickListDesign FDesign;
    QString &FSearch;
};
