/*
 * Computes the diagram's box positions and join lines, finds the line under a click, turns a field
 * drop into a join pair, and ends with two dialog checks. CalcJoins stores four points in a pair
 * through FieldRowY and JoinLinePoints; SelectJoinAt later tests those stored points through
 * HitsJoinLine, so the lines must be calculated again after boxes move or scroll. Four default
 * points are the shared mark for a pair without a line. Deleted joins and pairs stay in their
 * lists: loops skip them by flag, while indexes still count them.
 */
#include "querytool/core/kqbJoinsGeometry.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/kqbSchema.h"

#include <QLineF>
#include <cmath>

namespace kqbdiagram {

QPoint CascadePosition(int index)
{
    // Index 8 gives run 1: x = 160 + 180 + 10 = 350 and y = 160 - 160 + 10 = 10. The 160 takes
    // back eight downward steps, so a new run starts at the top while x keeps growing.
    const int run = index / 8;
    return {20 * index + 180 * run + 10, 20 * index - 160 * run + 10};
}

int NewTableHeight(int fieldCount)
{
    // Twelve fields give 238; thirteen would give 254 and are held at 250.
    return qMin(16 * fieldCount + 46, kMaxHeight);
}

int ConvertPixels(int value, int storedPpi, int currentPpi)
{
    // This test also keeps a zero or negative divisor out of the division below. A value of 100
    // stored at 96 becomes 150 at 144.
    if (storedPpi <= 0 || storedPpi == currentPpi)
        return value;
    return int(std::lround(double(value) * currentPpi / storedPpi));
}

bool FieldRowY(const TableBox &box, int frameHeight, int rowHeight, const QString &fieldAlias,
               int &y)
{
    const int top = box.frame.top();
    // A frame no taller than its title part shows no list, so the title's middle serves whatever
    // the field is: the alias is not looked up, and the result is true even if the box lacks it.
    if (frameHeight >= box.frame.height()) {
        y = top + frameHeight / 2;
        return true;
    }
    int row = -1;
    for (int i = 0; i < box.rows.size(); ++i) {
        if (SameText(box.rows.at(i), fieldAlias)) {
            row = i;
            break;
        }
    }
    if (row < 0)
        return false;
    // Negative when the row is scrolled off above the list; the clamp below then starts it at the
    // list's top.
    const int d = row - box.topRow;
    int off = qMax(d, 0) * rowHeight;
    // With rows of 16 and a list height of 80, d = 2 gives 32 + 4 = 36, a quarter of the way into
    // the row. For d = 5 the 80 is past the limit of 76, so the line ends at 78, just inside the
    // bottom edge.
    if (off < box.listHeight - rowHeight / 4)
        off += rowHeight / 4;
    else
        off = box.listHeight - 2;
    // A row scrolled off above adds just a third of the title height, so its line meets the title
    // area and not the first visible row.
    y = top + off + (d >= 0 ? frameHeight : frameHeight / 3);
    return true;
}

std::array<QPoint, 4> JoinLinePoints(const QRect &leftBox, int yLeft, const QRect &rightBox,
                                     int yRight)
{
    // One past QRect::right(), which is left + width - 1.
    const int xLeft = leftBox.left() + leftBox.width();
    const int xRight = rightBox.left();
    // The stubs point outward from their boxes, so when the gap is under 20 pixels or the boxes
    // overlap, the middle segment runs back from right to left.
    return {QPoint(xLeft, yLeft), QPoint(xLeft + 10, yLeft), QPoint(xRight - 10, yRight),
            QPoint(xRight, yRight)};
}

namespace {

bool onStub(const QPoint &a, const QPoint &b, const QPoint &point)
{
    return point.x() >= qMin(a.x(), b.x()) && point.x() <= qMax(a.x(), b.x()) &&
           qAbs(point.y() - a.y()) <= 1;
}

} // namespace

bool HitsJoinLine(const std::array<QPoint, 4> &points, const QPoint &point)
{
    if (onStub(points[0], points[1], point) || onStub(points[2], points[3], point))
        return true;
    const QPoint &p2 = points[1];
    const QPoint &p3 = points[2];
    // The distance below is measured to an endless line, so this rectangle limits hits to the
    // segment's own extent. It is normalized because the segment can run leftward or upward.
    const QRect bounds = QRect(p2, p3).normalized();
    if (!bounds.adjusted(0, 0, 1, 1).contains(point))
        return false;
    double distance;
    // A vertical segment has no slope; dividing by the zero x difference has to be avoided.
    if (p2.x() == p3.x()) {
        distance = qAbs(point.x() - p2.x());
    } else {
        const double m = double(p3.y() - p2.y()) / double(p3.x() - p2.x());
        // From (0, 0) to (40, 30) the slope is 0.75. The point (20, 18) gives |15 - 18| / 1.25 =
        // 2.4, a hit; (20, 19) gives 3.2, a miss.
        distance = std::abs(m * (point.x() - p2.x()) - (point.y() - p2.y())) / std::sqrt(m * m + 1);
    }
    return distance <= 3;
}

void CalcJoins(TkqbSchema &schema,
               const std::function<const TableBox *(const QString &alias)> &boxOf, int frameHeight,
               int rowHeight)
{
    for (TkqbJoin *join : schema.fJoins) {
        if (join->IsDeleted)
            continue;
        const TableBox *first = boxOf(join->GetLeftTableAlias());
        const TableBox *second = boxOf(join->GetRightTableAlias());
        if (!first || !second)
            continue;
        // The box further left draws the line's left end; on a tie the join's left table.
        const bool swapped = second->frame.left() < first->frame.left();
        const TableBox *left = swapped ? second : first;
        const TableBox *right = swapped ? first : second;
        for (TkqbJoinField *pair : join->fFields) {
            if (pair->IsDeleted)
                continue;
            pair->IsSelected = false;
            // The fields must change sides together with the boxes, or a field would be looked up
            // in the other table's rows.
            const QString leftField =
                swapped ? pair->GetRightFieldAlias() : pair->GetLeftFieldAlias();
            const QString rightField =
                swapped ? pair->GetLeftFieldAlias() : pair->GetRightFieldAlias();
            int yLeft = 0;
            int yRight = 0;
            if (!FieldRowY(*left, frameHeight, rowHeight, leftField, yLeft) ||
                !FieldRowY(*right, frameHeight, rowHeight, rightField, yRight)) {
                pair->JoinPoints = {};
                continue;
            }
            pair->JoinPoints = JoinLinePoints(left->frame, yLeft, right->frame, yRight);
        }
    }
}

QPoint SelectJoinAt(TkqbSchema &schema, const QPoint &point)
{
    schema.GetSelectedJoin(true);
    for (int j = 0; j < schema.fJoins.size(); ++j) {
        TkqbJoin *join = schema.fJoins.at(j);
        if (join->IsDeleted)
            continue;
        for (int f = 0; f < join->fFields.size(); ++f) {
            TkqbJoinField *pair = join->fFields.at(f);
            // Default points would otherwise count as a line at the origin, and a click at (0, 0)
            // would select a pair that has none.
            if (pair->IsDeleted || pair->JoinPoints == std::array<QPoint, 4>{})
                continue;
            if (HitsJoinLine(pair->JoinPoints, point)) {
                pair->IsSelected = true;
                // Where lines cross, the first pair in list order wins. Both numbers index the
                // full lists, deleted entries included.
                return {j, f};
            }
        }
    }
    return {-1, -1};
}

bool DropFieldOnField(TkqbSchema &schema, const QString &sourceAlias, const QString &sourceField,
                      const QString &targetAlias, const QString &targetField)
{
    if (SameText(sourceAlias, targetAlias) || sourceField.trimmed().isEmpty() ||
        targetField.trimmed().isEmpty() || sourceField == u"*" || targetField == u"*")
        return false;
    int index =
        WithoutErrors(schema, [&] { return schema.GetJoinIndex(sourceAlias, targetAlias); });
    if (index < 0)
        index = schema.AddJoin(sourceAlias, kqbJoinInner, targetAlias, 0, QString(), false);
    TkqbJoin *join = schema.GetJoins(index);
    if (!join)
        return false;
    // The join may already exist with the target on its left. For a join A to B, dropping B.y on
    // A.x makes x the left field and y the right one.
    const bool sourceLeft = SameText(join->GetLeftTableAlias(), sourceAlias);
    const QString leftField = sourceLeft ? sourceField : targetField;
    const QString rightField = sourceLeft ? targetField : sourceField;
    // Not finding the pair is the normal case here, so the join's error display is off for the
    // lookup and then put back as it was.
    const bool showError = join->ShowError;
    join->ShowError = false;
    const int existing = join->GetFieldIndex(leftField, rightField);
    join->ShowError = showError;
    if (existing >= 0)
        return false;
    join->AddField(leftField, kqbJoinEqual, rightField);
    return true;
}

} // namespace kqbdiagram

#include "querytool/core/kqbDataModelClasses.h"

namespace kqbdiagram {

bool JoinTypeAllowed(const TkqbModel &model, int joinType)
{
    if (joinType != kqbJoinLeft && joinType != kqbJoinRight)
        return true;
    return model.JoinMethod != kqbJoinWhere || model.DatabaseType() == kqbMSSQL ||
           model.DatabaseType() == kqbOracle;
}

QString ValidateFieldRows(QList<FieldRow> &rows)
{
    // Changes and checks go in one pass: a "25" filled in stays in the caller's rows even if a
    // later check fails.
    for (int i = 0; i < rows.size(); ++i) {
        FieldRow &row = rows[i];
        const QString number = QString::number(i + 1);
        if (row.size.trimmed().isEmpty())
            row.size = QStringLiteral("25");
        bool whole = false;
        const int size = row.size.trimmed().toInt(&whole);
        if (!whole)
            return QStringLiteral("Error: The [") + row.alias +
                   QStringLiteral("] field contains an invalid size.");
        if (row.type == 1 && size == 0)
            return QStringLiteral("Error: The [") + row.alias +
                   QStringLiteral("] field cannot have a size of 0.");
        if (row.alias.trimmed().isEmpty())
            return QStringLiteral("Error: Row ") + number +
                   QStringLiteral(" contains a blank field alias.");
        if (row.name.trimmed().isEmpty())
            return QStringLiteral("Error: Row ") + number +
                   QStringLiteral(" contains a blank field name.");
        // Compares with the rows below as well as above, so a duplicate is reported at its first
        // occurrence, before the rows after it are checked at all.
        for (int j = 0; j < rows.size(); ++j) {
            if (j != i && SameText(rows.at(j).alias, row.alias))
                return QStringLiteral("Error: The [") + row.alias +
                       QStringLiteral("] field alias is not unique.");
        }
    }
    return QString();
}

} // namespace kqbdiagram
