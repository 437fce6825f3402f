#pragma once

#include "platform/dataset/FieldType.h"

#include <QString>
#include <QStringList>

// The decisions of the data grid that need no widget: selected-field lines, layout versions,
// the column chooser's lists and the title-click sort order.
namespace controls {

/// A selected-field line: field name, tab, display width, tab, column title, and further
/// tab-separated settings.
QString SelectedFieldName(const QString &line);
int SelectedWidth(const QString &line);
QString SelectedTitle(const QString &line);

enum class LayoutVersionAction {
    Nothing,         ///< the user's layout is the designed one
    ResetToDesigned, ///< the designed layout replaces the user's; LastGridVersion := current
    Accept,          ///< the user's layout stays; LastGridVersion := current
    KeepAndTell,     ///< the user's layout stays and the hint tells what changed
};
LayoutVersionAction LayoutVersionActionFor(const QStringList &selected,
                                           const QStringList &originalSelected,
                                           const QString &CurrentGridVersion,
                                           const QString &LastGridVersion,
                                           const QString &ResetGridVersion);

/// The hint that tells the user about a newer designed layout.
QString GridChangesHint(const QString &GridChanges);
/// The grid's hint with the title-sort instruction in front (once).
QString SortButtonsHint(const QString &hint);

/// The column chooser's two lists: the titles of the selected columns in order (as designed)
/// and the titles of designed columns not selected.
struct ChooserLists
{
    QStringList destination;
    QStringList source;
};
ChooserLists ChooserListsFor(const QStringList &selected, const QStringList &originalSelected);
/// The selection the chooser's destination titles stand for: the first designed line with each
/// title, whole.
QStringList SelectionFromTitles(const QStringList &titles, const QStringList &originalSelected);

/// The index fields a title click on `fieldName` sorts by.
QString TitleSortIndexFields(const QString &masterFields, const QString &fieldName);
/// Field types a title click sorts by (string up to date-time).
bool TitleSortableType(TFieldType type);

/// The message shown when the grid's dataset is not a client dataset.
QString SortRequiresClientDataSetMessage(const QString &parentName, const QString &gridClass,
                                         const QString &gridName);

} // namespace controls
