#pragma once

// The rules of the automatic-letter list and its template editor, apart from their windows: the
// list's display SQL, which Send commands a template allows, the repair of an AUTO_LETTER table
// from an older program, and the editor's file-name rules and save checks.

#include "framework/core/ReportServices.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace autoletter_messages {
inline const QString SChoiceCaption = QStringLiteral("Automatic Letters");
inline const QString SProblemOpening = QStringLiteral("Problem opening table: ");
inline const QString SCreateFromScratch =
    QStringLiteral(".  Attempt to create table from scratch?");
inline const QString SFieldsMissing =
    QStringLiteral("One or more required fields are missing, attempting to add new fields");
inline const QString SCommunicationsNotAvailable =
    QStringLiteral("The auto letter communications feature is not available: ");
inline const QString SCreateNotes = QStringLiteral("Create Notes?");

inline const QString SEditCaption = QStringLiteral("Edit Communication");
inline const QString SFeatureNotAvailable =
    QStringLiteral("The auto letter feature is not available: ");
inline const QString SCheckOKStart =
    QStringLiteral("To save this record, the following problems must be corrected:");
inline const QString SCodeRequired = QStringLiteral("A Code is required.");
inline const QString SQueryRequired =
    QStringLiteral("A Query File must chosen or a Custom Query must be entered.");
inline const QString SFixBeforeEditing =
    QStringLiteral("Fix these problems before editing the letter.");
inline const QString SFixOrCancel =
    QStringLiteral("Do you want to fix these problems or cancel changes?");
/// %1: the document's full path.
inline const QString SDocumentNotCreated = QStringLiteral("Document File \"%1\" cannot be created");
inline const QString SSourceBlank = QStringLiteral("Source Document File is blank");
inline const QString SQueryRequiredForEditing =
    QStringLiteral("Query File or Custom Query is required for editing the merge document.");
inline const QString SCodeNeeded = QStringLiteral("You must enter a code/name for this item");
inline const QString SNewDocumentCaption = QStringLiteral("Form Letter Document");
inline const QString SNewDocumentPrompt = QStringLiteral("Enter document file name:");
inline const QString SSelectDocument = QStringLiteral("Select document");
inline const QString SWordFilter =
    QStringLiteral("MS Word Documents (*.doc, *.docx)|*.doc*|All Files (*.*)|*.*");
inline const QString SRtfFilter =
    QStringLiteral(" RTF Documents (*.rtf)|*.rtf|All Files (*.*)|*.*");
} // namespace autoletter_messages

namespace autoletters {

/// The merge-type filter of the list, in the order of its radio buttons.
enum MergeTypeFilter { mtfGroup, mtfIndiv, mtfBoth };

/// The parameter that carries the chosen type into the display SQL.
inline const QString TypeCodeParam = QStringLiteral("Auto_Letter_Type_Code");

/// The list's SQL: every template, narrowed to the type (the parameter TypeCodeParam) when
/// `byType`, and to the merge types of `mergeType` unless `hideMergeType`; in code order.
QString LetterDisplaySQL(bool byType, bool hideMergeType, MergeTypeFilter mergeType);

/// The list's display columns after HideReminder (drops the third) and then HideType (drops the
/// second), each where the list has that column.
QStringList TrimDisplayFields(QStringList fields, bool hideReminder, bool hideType);

/// What the merge form found in a template.
struct TemplateFacts
{
    bool HasQuery = false;
    bool HasSource = false;
    bool HasMessage = false;
    bool HasAddressField = false;
};

struct MenuItemState
{
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const MenuItemState &) const = default;
};

/// The Send menu for one template.
struct LetterMenuState
{
    /// "&Edit Source Document", "&Print Merged Documents" and "Pre&view Merged Documents".
    MenuItemState Document;
    MenuItemState EmailMerge;
    MenuItemState EmailMessage;
};

LetterMenuState LetterMenu(const TemplateFacts &facts, bool hideEmail, bool hideEMailMerge,
                           bool hideDocument);

// ---- repair of an older AUTO_LETTER table

struct LetterColumn
{
    const char *Name;
    /// As the schema script declares it.
    const char *Type;
};

/// The columns an older table may lack, in the order they are added.
const std::vector<LetterColumn> &AddedLetterColumns();
/// The columns the list's edit dataset reads; one missing sends the table to the repair.
QStringList ListEditFields();
/// The whole table, as the schema script makes it, for a database that has none.
QString CreateLetterTableSQL();
/// The statements that add the AddedLetterColumns missing from `presentFields` (any case).
QStringList AddMissingColumnsSQL(const QStringList &presentFields);
/// Whether any of `requiredFields` is missing from `presentFields` (any case).
bool LacksFields(const QStringList &requiredFields, const QStringList &presentFields);

// ---- the template editor

/// `folder` with a separator added when it is not empty and does not end with one.
QString QualifyDirectory(const QString &folder);
/// A source name with a folder as it is; a bare name in `documentDirectory` (which ends with its
/// separator).
QString FullSourceFileName(const QString &documentDirectory, const QString &name);
/// A typed document name with ".doc" (word processor) or ".rtf" appended when it has no
/// extension.
QString NewDocumentName(const QString &typed, TMergeMethod method);
/// What SOURCE_FILE stores for a chosen file: the name alone when it lies in `documentDirectory`
/// (compared without regard to case), else the full path.
QString StoredSourceName(const QString &chosenFile, const QString &documentDirectory);
/// The collected problems: the heading, then each after a blank line and "-- ".
QString ProblemMessage(const QStringList &problems);

} // namespace autoletters
