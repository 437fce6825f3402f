/*
 * Works on tab-separated column lines as plain strings: it extracts their parts, compares the
 * user's layout with the designed one, and builds the chooser lists, hints and sort fields.
 * ChooserListsFor turns lines into titles and SelectionFromTitles turns titles back into lines.
 * Both take their result from the designed lines, so widths the user changed do not survive that
 * round trip.
 */
#include "controls/core/GridColumnRules.h"

namespace controls {

QString SelectedFieldName(const QString &line)
{
    return line.section(QLatin1Char('\t'), 0, 0);
}

int SelectedWidth(const QString &line)
{
    // A missing or non-numeric width yields 0, as toInt does on failure.
    return line.section(QLatin1Char('\t'), 1, 1).trimmed().toInt();
}

QString SelectedTitle(const QString &line)
{
    return line.section(QLatin1Char('\t'), 2, 2);
}

LayoutVersionAction LayoutVersionActionFor(const QStringList &selected,
                                           const QStringList &originalSelected,
                                           const QString &CurrentGridVersion,
                                           const QString &LastGridVersion,
                                           const QString &ResetGridVersion)
{
    // Joining the lines makes their order count, so merely moving a column already makes the
    // layouts differ.
    if (selected.join(QLatin1Char('\n')) == originalSelected.join(QLatin1Char('\n')))
        return LayoutVersionAction::Nothing;
    // The reset is meant for one pass: with current and reset "3" and last "2" it applies, but
    // once the last version is "3" the same call reaches Accept.
    if (!ResetGridVersion.isEmpty() && ResetGridVersion == CurrentGridVersion &&
        ResetGridVersion != LastGridVersion)
        return LayoutVersionAction::ResetToDesigned;
    if (LastGridVersion == CurrentGridVersion || CurrentGridVersion.isEmpty())
        return LayoutVersionAction::Accept;
    return LayoutVersionAction::KeepAndTell;
}

QString GridChangesHint(const QString &GridChanges)
{
    return GridChanges + QStringLiteral("\n\n") +
           QStringLiteral("To update the column layout and/or clear this message, hold down SHIFT "
                          "and right-click.");
}

QString SortButtonsHint(const QString &hint)
{
    const QString text = QStringLiteral("Click on title buttons to sort. ");
    if (hint.isEmpty())
        return text;
    // An instruction already in the hint is not added again, so the result can be passed back in.
    if (!hint.contains(QLatin1String("Click on title buttons")))
        return text + hint;
    return hint;
}

ChooserLists ChooserListsFor(const QStringList &selected, const QStringList &originalSelected)
{
    ChooserLists lists;
    QStringList selectedNames;
    for (const QString &line : selected) {
        const QString name = SelectedFieldName(line);
        selectedNames.append(name);
        // Lines are matched by field name and the title comes from the designed line. A selected
        // field with no designed line appears in neither list.
        for (const QString &designed : originalSelected)
            if (SelectedFieldName(designed) == name) {
                lists.destination.append(SelectedTitle(designed));
                break;
            }
    }
    for (const QString &designed : originalSelected)
        if (!selectedNames.contains(SelectedFieldName(designed)))
            lists.source.append(SelectedTitle(designed));
    // Only the source list is sorted; the destination keeps the column order of the grid.
    lists.source.sort(Qt::CaseInsensitive);
    return lists;
}

QStringList SelectionFromTitles(const QStringList &titles, const QStringList &originalSelected)
{
    QStringList selection;
    for (const QString &title : titles)
        for (const QString &designed : originalSelected)
            if (SelectedTitle(designed) == title) {
                selection.append(designed);
                break;
            }
    return selection;
}

QString TitleSortIndexFields(const QString &masterFields, const QString &fieldName)
{
    // The master fields lead the index, so rows sort by the clicked field within them: "A" and "B"
    // give "A;B".
    if (!masterFields.isEmpty())
        return masterFields + QLatin1Char(';') + fieldName;
    return fieldName;
}

bool TitleSortableType(TFieldType type)
{
    // Relies on the declaration order of TFieldType: a type inserted between these two becomes
    // sortable.
    return type >= ftString && type <= ftDateTime;
}

QString SortRequiresClientDataSetMessage(const QString &parentName, const QString &gridClass,
                                         const QString &gridName)
{
    return QStringLiteral("Error in ") + parentName + QLatin1Char(':') + gridClass +
           QLatin1Char('.') + gridName +
           QStringLiteral(".Sort property requires a TClientDataset, TzbvSQLDataset, ") +
           QStringLiteral("TzbvBatchSQLDataset. It will not work with a TQuery.");
}

} // namespace controls
