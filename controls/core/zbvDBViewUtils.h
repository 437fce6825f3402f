#pragma once

// What the data-aware list and tree views decide without a widget: their messages, the node
// texts and typed sort keys of the tree, the walk that fills an edit dataset's key parameters,
// the one-record look-up and the typed delete confirmation.

#include "platform/dataset/Params.h"
#include "platform/dataset/Variant.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TDataSet;
class TField;
class TCustomClientDataSet;
class TzbvSQLDataSet;

namespace dbview_messages {
inline const QString SRecordNotFound = QStringLiteral("Record could not be found.");
inline const QString SDeleteThis = QStringLiteral("This ");
inline const QString SDeleteAnd = QStringLiteral(" and ");
inline const QString SDeleteIncluded =
    QStringLiteral("included records will be deleted. Continue?");
inline const QString SRefreshLevelOutOfBounds = QStringLiteral("Refresh level out of bounds");
inline const QString SStartLevelOutOfBounds = QStringLiteral("Start level out of bounds");
inline const QString SDatasourceNotFound =
    QStringLiteral("Datasource not found in zbvDBTree named ");
inline const QString SDeleteConfirmation = QStringLiteral("Delete Confirmation");
inline const QString SEnterYes = QStringLiteral("Enter YES (uppercase) to confirm:");
inline const QString SConfirmWord = QStringLiteral("YES");
inline const QString SNotTypedCorrectly =
    QStringLiteral("The record was not deleted because the YES confirmation was not typed "
                   "correctly in uppercase.");
inline const QString SStillDelete = QStringLiteral("Do you still want to delete this record?");
/// The format of the form class registry's error for a name nobody registered.
inline const QString SFormClassNotFound = QStringLiteral("Form class %1 not found");
} // namespace dbview_messages

enum TzbvAlphaSortType { astAscending, astDescending };

namespace dbviews {

/// "This <description> and included records will be deleted. Continue?"
QString DeleteQuestion(const QString &description);
/// The retry question after a wrongly typed confirmation word (two lines with an empty line
/// between them).
QString RetryQuestion();

/// The caption of a list column: the field's display label, or, when the field has none of its
/// own (the label is its name) and the name is a column name ("NEXT_ACTIVITY_DATE"), the name
/// in words ("Next Activity Date").
QString ColumnCaption(const QString &displayLabel, const QString &fieldName);

/// The key of a tree node: its text up to the first tab, or the whole text.
QString TreeNodeKey(const QString &nodeText);
/// The text of a tree node: the key, and after a tab the description and the additional text in
/// prefix, middle and suffix, each part only when it has a value.
QString TreeNodeText(const QString &index, const QString &description, const QString &additional,
                     const QString &prefix, const QString &middle, const QString &suffix);

/// The sort key of a node. With a sort field: numbers, dates and times keep their typed value
/// (so 9 sorts before 10 and -5 before 3, whatever the digit count), any other column its
/// text; without one: the node text.
Variant TreeSortKey(const TField *sortField, const QString &nodeText);
/// Orders two sort keys: NULL first, numbers by value, texts ordinally; descending reverses.
int CompareTreeSortKeys(const Variant &a, const Variant &b, TzbvAlphaSortType sortType);
/// A sort key kept on a node and read back (QVariant keeps the kind, Decimal included).
QVariant SortKeyToData(const Variant &key);
Variant SortKeyFromData(const QVariant &data);

/// Fills `params` from the keys of a node path (root first, the node itself last): from the last
/// parameter to the first, each takes the key of the current node, starting at the node and
/// moving to its parent after each parameter until the root, which then fills the rest.
void AssignPathKeys(TParams &params, const TVariantArray &pathKeys);

/// Closes `dataSet`, lets `fill` set its parameters and opens it again; true when it then holds
/// exactly one row.
bool FindOneRecord(TzbvSQLDataSet *dataSet, const std::function<void(TParams &)> &fill);

/// Limits `dataSet` to the rows whose leading index fields equal `keys`.
void LimitToKeys(TCustomClientDataSet *dataSet, const TVariantArray &keys);
/// The values of the first `count` fields of the current row.
TVariantArray LeadingValues(const TDataSet *dataSet, int count);

/// The typed delete confirmation: the OK/Cancel question, then the word "YES" typed exactly,
/// offering a retry after a wrong word. True only when the word was typed. Asks through the
/// prompt service.
bool ConfirmTypedDelete(const QString &description);

} // namespace dbviews
