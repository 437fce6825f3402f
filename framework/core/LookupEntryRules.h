#pragma once

// The code-table editor's rules apart from its window: which table a tree node names, how a
// column's title is made from its name, which fields index a table, the per-user grid layout
// in the registry, and the editor's messages.

#include "platform/dataset/FieldType.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lookupentry {

inline const QString SCaption = QStringLiteral("Edit Lookup Tables");
inline const QString SCaptionEditing = QStringLiteral("Edit Lookup Tables -- ");
inline const QString SCannotSort = QStringLiteral("Cannot sort on this field.");
inline const QString SSearchIn = QStringLiteral("Search in ");
inline const QString SDetailTable = QStringLiteral("Detail Table: ");
/// The domains whose columns show as check boxes ("T" ticked, "F" not).
inline const QString PseudoLogDomain = QStringLiteral("PSEUDO_LOG");
inline const QString LogicalDomain = QStringLiteral("LOGICAL");
inline const QString TimeDomain = QStringLiteral("TIME_DOMAIN");
inline const QString CheckBoxValues = QStringLiteral("T;F");
inline const QString DomainSQL1 =
    QStringLiteral("Select RDB$Field_Source from RDB$RELATION_FIELDS");
inline const QString DomainSQL2 = QStringLiteral("Where RDB$Field_Name = :FieldName");
inline const QString DomainSQL3 = QStringLiteral("and  RDB$RELATION_NAME = :TableName");

/// "The table: "X" is not available." followed at once by the error's message.
QString TableNotAvailable(const QString &table, const QString &error);

/// The table a node names: the text between the first "(" and the first ")", else the whole
/// text.
QString NodeTableName(const QString &nodeText);
/// The caption shown for a node: the text before "(" (trimmed), else the whole text.
QString NodeCaption(const QString &nodeText);

/// "MEMBER_STATUS_CODE" becomes "Member Status Code".
QString DisplayName(const QString &label);

/// Whether a field of this type may be part of the table's index.
bool IndexableType(TFieldType type);
/// The index of a table: its first field, then ";" and its second field, each only when its
/// type is indexable.
QString IndexFieldNames(const std::vector<std::pair<QString, TFieldType>> &fields);

/// Whether `table` is a plain identifier that one of `allowed` names (ignoring case); only such
/// a table reaches a statement.
bool TableAllowed(const QString &table, const QStringList &allowed);

/// Registry key of a table's grid layout for the program file `programFile`.
QString GridLayoutKey(const QString &programFile, const QString &table);

/// One column of a saved layout.
struct TColumnLayout
{
    QString FieldName;
    int Width = 0;
    QString Label;
};
QStringList LayoutLines(const std::vector<TColumnLayout> &columns);
std::vector<TColumnLayout> ParseLayoutLines(const QStringList &lines);

/// The current user's saved layout of `table`: its columns and its index (both empty when none).
void LoadGridLayout(const QString &programFile, const QString &table,
                    std::vector<TColumnLayout> &columns, QString &indexFieldNames);
void SaveGridLayout(const QString &programFile, const QString &table,
                    const std::vector<TColumnLayout> &columns, const QString &indexFieldNames);

} // namespace lookupentry
