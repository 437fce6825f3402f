#pragma once

#include <QPoint>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>

class TkqbSchema;

// The table and join diagram's arithmetic: where new table boxes go, how high they open,
// where a field row's join line meets its box, which line a click hits, and the join a field
// dropped on another table's field makes. Pure functions over plain values and the schema.
namespace kqbdiagram {

/// Width and height limit of a table box at 96 pixels per inch.
inline constexpr int kDefaultWidth = 180;
inline constexpr int kMaxHeight = 250;

/// Where the table with index `index` opens when it is added at (10, 10): eight boxes step 20
/// pixels right and down, the ninth starts a run 340 pixels right of the first.
QPoint CascadePosition(int index);
/// 16 pixels per field and 46 for the title and the "*" row, at most 250.
int NewTableHeight(int fieldCount);
/// A stored position or size taken from `storedPpi` to `currentPpi` (rounded); unchanged while
/// `storedPpi` is not known (0).
int ConvertPixels(int value, int storedPpi, int currentPpi);

/// A table box as the diagram lays it out: its frame in workspace coordinates and its field
/// list ("*" first), the list's visible height and first visible row.
struct TableBox
{
    QRect frame;
    QStringList rows;
    int listHeight = 0;
    int topRow = 0;
};

/// The y at which a join line meets the row of `fieldAlias` in `box`. `frameHeight` is the
/// height of the box's title and borders, `rowHeight` a list row's. A box rolled up to its
/// title bar gives the middle of the title; a row scrolled away gives the list's edge; false
/// when the box has no such field.
bool FieldRowY(const TableBox &box, int frameHeight, int rowHeight, const QString &fieldAlias,
               int &y);

/// The four points of a join line from the right edge of the left box (its row at `yLeft`) to
/// the left edge of the right box (`yRight`), with 10-pixel stubs at both ends.
std::array<QPoint, 4> JoinLinePoints(const QRect &leftBox, int yLeft, const QRect &rightBox,
                                     int yRight);
/// A click on the line: within 1 pixel of a stub, or within the middle segment's bounding box
/// and at most 3 pixels from it.
bool HitsJoinLine(const std::array<QPoint, 4> &points, const QPoint &point);

/// Every live pair of every join between two boxed tables gets its line; pairs whose field a
/// box lacks get none. Every selection is dropped.
void CalcJoins(TkqbSchema &schema,
               const std::function<const TableBox *(const QString &alias)> &boxOf, int frameHeight,
               int rowHeight);
/// Selects the first pair whose line `point` hits, after dropping the selection; (join, pair)
/// or (-1, -1).
QPoint SelectJoinAt(TkqbSchema &schema, const QPoint &point);
/// A field of one table dropped on a field of another: the join between the two (made inner
/// with the source on the left when missing) gets the pair, oriented by the join; false when
/// nothing was added ("*" or a blank field, the same table, or the pair exists either way).
bool DropFieldOnField(TkqbSchema &schema, const QString &sourceAlias, const QString &sourceField,
                      const QString &targetAlias, const QString &targetField);

} // namespace kqbdiagram

class TkqbModel;

namespace kqbdiagram {

/// The join dialog's OK: an outer join is refused for a model that writes joins in the WHERE
/// clause, unless its database is Microsoft SQL Server or Oracle.
bool JoinTypeAllowed(const TkqbModel &model, int joinType);
inline const QString SOuterJoinsNotSupported =
    QStringLiteral("Error: Left and right outer joins are not supported for this database.");

/// One row of the Edit Fields grid.
struct FieldRow
{
    QString alias;
    QString name;
    QString size;
    int type = 1;
};
/// The Edit Fields dialog's check, row by row from the top: a blank size becomes "25"; the
/// first fault's message, or empty when every row passes.
QString ValidateFieldRows(QList<FieldRow> &rows);

} // namespace kqbdiagram
