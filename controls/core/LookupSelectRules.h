#pragma once

// Widget-free half of the multi-select lookup combo: the routines over any dataset with a
// Boolean select column (lists, counts, ticking from a list or another dataset, writing the
// ticks back), the built lookup table and the remembered dialog layout.
//
// The WHERE condition built from the ticked keys is SQL text; its list is checked to be a list
// of literals before it is returned, so a key value can never change the statement.

#include "platform/core/Component.h"
#include "platform/dataset/DataSet.h"

#include <QRect>
#include <QString>
#include <QStringList>

class TStringList;

/// Messages raised by this unit, byte for byte.
namespace zbvlookup_messages {
inline const QString SNoLookupTable = QStringLiteral(
    "Programmer Error: You must have a lookup table or  a DatabaseName/TableName/KeyFieldName.");
inline const QString SLookupNotCreated =
    QStringLiteral("Programmer Error: Lookup table not created. ");
inline const QString SListNeedsActive =
    QStringLiteral("GetListFromDataset requires an active dataset.");
inline const QString SCountNeedsActive =
    QStringLiteral("GetCountFromDataset requires an active dataset.");
inline const QString SSetFromListNeedsActive =
    QStringLiteral("SetDatasetFromList requires an active dataset.");
inline const QString SNotFoundInSource = QStringLiteral(" not found in Source Dataset");
inline const QString SNotFoundInLookup = QStringLiteral(" not found in Lookup Dataset");
inline const QString SNotFoundInLookupNoBlank = QStringLiteral("not found in Lookup Dataset");
} // namespace zbvlookup_messages

enum TzbvLookupDisplayMode { ldmKey, ldmDescription };
/// What is put in front of a condition: nothing, " and " or " or ".
enum TzbvConditionPrefix { cpNone, cpAnd, cpOr };
using TzbvZorvArray = QStringList;

/// The name of the select column of lookup tables the component builds.
inline const QString LookupSelectFieldName = QStringLiteral("Include");
/// The name of the lookup table the component builds.
inline const QString DefaultLookupName = QStringLiteral("DefaultLookupBDS");

/// "MEMBER_TYPE_CODE" -> "Member Type Code".
QString MakeNiceName(const QString &Text);

/// The key texts of the ticked rows joined by `Delimiter`. With `NoSQLQuotes` off (and a
/// non-numeric key) each value is an SQL string constant; with it on a value is wrapped in
/// `QuoteChar` when given, else in double quotes when it holds the delimiter. Ends on the first
/// row. Raises on an inactive dataset or a missing field.
QString GetListFromDataset(TDataSet *DataSet, const QString &SelectField, const QString &KeyField,
                           const QString &QuoteChar, const QString &Delimiter, bool NoSQLQuotes);
/// The key texts of the ticked rows in row order, as SQL string constants when `UseQuotes`.
TzbvZorvArray GetArrayFromDataset(TDataSet *DataSet, const QString &SelectField,
                                  const QString &KeyField, bool UseQuotes);
int GetCountFromDataset(TDataSet *DataSet, const QString &SelectField);
/// Sets the select field of every row to `Value`; ends on the first row.
void SetSelectField(TDataSet *DataSet, const QString &SelectField, bool Value);
/// Ticks exactly the rows whose key is an item of the comma-separated `Text`.
void SetDatasetFromList(const QString &Text, TDataSet *DataSet, const QString &SelectField,
                        const QString &KeyField);
/// Ticks exactly the lookup rows whose key occurs in the source's key field.
void SetupLookupTableFromDataset(TDataSet *Source, TDataSet *LookupTable,
                                 const QString &SourceKeyFieldName,
                                 const QString &LookupKeyFieldName,
                                 const QString &SelectField = LookupSelectFieldName);
/// Inserts into `Source` a row for each ticked lookup key it lacks (with the description when
/// both description fields exist) and deletes the source rows of unticked keys.
void UpdateDatasetFromLookupTable(TDataSet *LookupTable, TDataSet *Source,
                                  const QString &LookupKeyFieldName,
                                  const QString &LookupDescFieldName,
                                  const QString &SourceDescFieldName,
                                  const QString &SourceKeyFieldName,
                                  const QString &SelectField = LookupSelectFieldName);

/// "(<column> in (<list>))" of the ticked keys with the prefix in front; empty when nothing is
/// ticked. `KeyColumn` must be an identifier ("ALIAS.COLUMN" allowed); the list is checked to be
/// a list of literals. Both raise Exception otherwise.
QString GetWhereCondition(TDataSet *DataSet, const QString &SelectField, const QString &KeyField,
                          const QString &KeyColumn, TzbvConditionPrefix Prefix);
QString GetInParameter(TDataSet *DataSet, const QString &SelectField, const QString &KeyField);
QString GetReportBuilderList(TDataSet *DataSet, const QString &SelectField,
                             const QString &KeyField);
QString GetZorvanFilterString(TDataSet *DataSet, const QString &SelectField,
                              const QString &KeyField);
TzbvZorvArray GetZorvanFilterArray(TDataSet *DataSet, const QString &SelectField,
                                   const QString &KeyField);

/// Builds the in-memory lookup table "DefaultLookupBDS" owned by `Owner` (a previous one of
/// that name is freed) from the code table, with a Boolean "Include" column, and fills
/// `Selected` with selected-field lines when it is empty. Returns nullptr when database, table,
/// key and description are all empty. Raises SNoLookupTable or SLookupNotCreated + the cause.
TDataSet *GenericSetupLookupTable(const QString &DatabaseName, const QString &TableName,
                                  const QString &KeyFieldName, const QString &LookupFilter,
                                  QObject *Owner, TStringList &Selected,
                                  TzbvLookupDisplayMode DisplayMode,
                                  const QString &DescriptionFieldName);

// ---- Remembered dialog layout, under LookupGridLayout\<key> of the current user.

/// The registry key of a layout key.
QString LookupGridLayoutPath(const QString &GridLayoutKey);
/// The integer value, or `Default` when the key or value is missing or not a number.
int RegReadInt(const QString &Key, const QString &Name, int Default);
/// Writes width, height, left, top and the pixels per inch; registry errors are ignored.
void SaveLookupDialogBounds(const QString &GridLayoutKey, const QRect &Bounds, int ScreenPPI);
/// The bounds to apply to a dialog at `Current`: the remembered size scaled to `ScreenPPI` (only
/// when at least 150 x 120), the remembered position when the saved rectangle lies on one of
/// `Monitors`, then kept inside the work area of the nearest of `WorkAreas`. `Current` when
/// nothing usable is remembered.
QRect LookupDialogBounds(const QString &GridLayoutKey, const QRect &Current, int ScreenPPI,
                         const QList<QRect> &Monitors, const QList<QRect> &WorkAreas);
/// Column width in characters of a column `Pixels` wide, or 0 when out of 1..500.
int LookupColumnChars(int Pixels, int CharWidth);
/// Writes the widths (field name -> characters) that lie from 1 to 500.
void SaveLookupColumnWidths(const QString &GridLayoutKey, const QList<QPair<QString, int>> &Widths);
/// Replaces the width of each "field\twidth\t..." line by the remembered one.
void ApplyLookupColumnWidths(const QString &GridLayoutKey, TStringList &Selected);
