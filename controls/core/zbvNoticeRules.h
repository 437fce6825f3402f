#pragma once

// The rules behind the notices memo and the notes helper that need no database and no widget:
// display kinds, the look-up comparisons and their "(should be ...)" texts, pop-up lines, note
// lines, the notes filter text and the statements the role tables are read with.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

/// Messages of the notices memo, byte for byte.
namespace notice_messages {
inline const QString SProblemWithDataset = QStringLiteral("Problem with dataset in ");
inline const QString SNeedFieldDefs = QStringLiteral("Dataset must have field defs");
inline const QString SNoticeFieldNotPresent =
    QStringLiteral("Notice setup error. Notice field not present");
inline const QString SDatasetComponentNotFound =
    QStringLiteral("Notice setup error. Dataset component not found.");
inline const QString SQueryFieldNotCorrect = QStringLiteral("QueryFieldName is not correct");
inline const QString SProblemWithQuery = QStringLiteral("Problem with Query text: ");
inline const QString SNoteFieldsNotAssigned = QStringLiteral("Note fields not assigned");
/// A stored notice query that is not a plain SELECT is refused before it runs.
inline const QString SOnlySelect = QStringLiteral("only a SELECT statement can be a notice query");
/// A table or column name taken from settings or notice rows that is not a plain name.
inline const QString SInvalidName = QStringLiteral("'%1' is not a valid table or column name");
} // namespace notice_messages

/// Messages of the notes helper, byte for byte.
namespace notes_messages {
inline const QString SGridNeedsDataset =
    QStringLiteral("Notes grid must have datasource and dataset");
inline const QString SFilterNeedsCombo =
    QStringLiteral("Filter must have FilterCombo and TypeDataset");
inline const QString SPriorityNeedsBox = QStringLiteral("Priority must have PriorityCheckBox");
inline const QString SHotNeedsBox = QStringLiteral("Hot must have HotCheckBox");
inline const QString SCannotEdit = QStringLiteral("You cannot edit a note created by another user");
inline const QString SCannotDelete =
    QStringLiteral("You cannot delete a note created by another user");
inline const QString SDatabaseNameRequired = QStringLiteral("Databasename required");
inline const QString SSecurityOff = QStringLiteral(". Note type security is off.");
inline const QString SAll = QStringLiteral("(All)");
} // namespace notes_messages

/// Where a notice shows.
enum TzbvDisplayType { dtMemo, dtPopup, dtBoth };

/// B both, P pop-up, anything else (empty too) the memo; only the first letter counts.
TzbvDisplayType DisplayTypeOf(const QString &displayType);

/// Whether a look-up notice applies: `source` against `lookup`, compared ordinally as texts, by
/// "=", "<>", ">", "<", ">=" or "<="; any other comparison never applies.
bool LookupComparisonApplies(const QString &source, const QString &lookup,
                             const QString &comparison);
/// The words for the opposite of a comparison ("<" gives "greater than or equal to"); empty for
/// an unknown comparison.
QString OppositeComparisonText(const QString &comparison);
/// The message of an applying look-up notice: message (should be <opposite> "value").
QString LookupNoticeText(const QString &message, const QString &comparison,
                         const QString &lookupValue);

/// Adds a line to the pop-up lines: empty lines are ignored, and an empty line separates it from
/// the lines already there.
void AddPopupLine(QStringList &popup, const QString &line);
/// A note as the memo shows it: the text, then " (staff)" when asked and the staff code is there.
QString NoteLine(const QString &noteText, const QString &staffCode, bool appendStaff);

/// Where the pop-up box goes: the remembered left (top) edge when it is above 0 and the box still
/// fits on the screen from there, else the default position's.
QPoint PopupPosition(int savedLeft, int savedTop, const QSize &screen, const QSize &box,
                     const QPoint &defaultPosition);
/// Whether `lineCount` lines of a font `fontHeight` pixels high overflow `clientHeight`, with
/// the memo's allowance of 1.4 times the font height per line.
bool NeedsVerticalScrollBar(int clientHeight, int lineCount, int fontHeight);

/// A plain SQL name: a letter, then letters, digits, '_' or '$' (at most 63 characters).
bool IsSqlIdentifier(const QString &name);
/// `name` unchanged when it is a plain SQL name; raises Exception SInvalidName otherwise.
QString CheckedSqlIdentifier(const QString &name);

/// Names of the parameters the role statements take.
inline const QString RoleParamUser = QStringLiteral("USERROLE");
inline const QString RoleParamMaster = QStringLiteral("MASTERROLE");
/// The key parameter of the look-up statement.
inline const QString LookupKeyParam = QStringLiteral("LOOKUPKEY");

/// "Select * from <table>" (the name checked).
QString SelectAllSQL(const QString &table);
/// The rows of a role table for the user's role or master role, ordered by `orderField`; the
/// roles are the parameters USERROLE and MASTERROLE. Raises on names that are not plain.
QString RoleSelectSQL(const QString &table, const QString &roleField, const QString &orderField);
/// "Select <match> from <table> where <key>=:LOOKUPKEY". Raises on names that are not plain.
QString LookupSelectSQL(const QString &matchField, const QString &table, const QString &keyField);

/// Whether `connection` is the program's main connection: its class or an ancestor is named
/// TzbvDatabase. That class lives in a higher layer, so it is recognised by name and its role is
/// read through its published properties (see MainConnectionRoles).
bool IsMainConnection(const QObject *connection);
/// The current role and master role of the main connection; false (and nothing changed) for any
/// other connection.
bool MainConnectionRoles(const QObject *connection, QString &userRole, QString &masterRole);

/// A value in single quotes with inner single quotes doubled, for filter texts.
QString QuotedFilterValue(const QString &value);

/// What the notes filter is made of.
struct TNotesFilterParts
{
    bool Priority = false;
    bool Hot = false;
    /// The chosen note type; empty for "(All)".
    QString TypeCode;
    /// Note-type security is in force: only `RoleTypes` may show.
    bool RoleSecurity = false;
    QStringList RoleTypes;
};

/// The filter text: the priority, hot, type and role parts in that order, joined by " and ";
/// empty when there is nothing to filter on. With role security and no type allowed the filter
/// lets no row through.
QString NotesFilterText(const TNotesFilterParts &parts);
/// The filter part that lets no row through.
inline const QString NoRowsFilter = QStringLiteral("(FALSE)");

/// One item of the note-type combo: "code -- description<TAB>code" with descriptions, else the
/// code alone.
QString NoteTypeComboItem(const QString &code, const QString &description, bool withDescription);
