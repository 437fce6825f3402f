#pragma once

// What the code-group windows share (committees, report codes and the later kinds): datasets on
// the main database, the editor's binding to its list window's record, the two insert protocols
// of a roster, Clear List and roster labels.

#include "organisation/core/CodeGroupRosters.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TDataSet;
class TDataSource;
class TDBLookupComboBox;
class TDatabase;
class TzbvDBLookupDlg;
class TzbvSQLDataSet;
class TzbvDBGrid;

namespace organisation {

/// The connection the code-group windows write through: the update connection of the main
/// database where there is one, else the main database. Raises when it is not open.
TDatabase &CodeGroupConnection();

/// A dataset on the main database with the statement and, when `Table` is given, the table it
/// writes. With a master source it follows the master's record through `MasterFields`.
TzbvSQLDataSet *NewCodeGroupDataSet(QObject *Owner, const char *Name, const QString &SQL,
                                    const QString &Table = QString(), TDataSource *Master = nullptr,
                                    const QString &MasterFields = QString());

/// Makes `Detail` show the edit dataset of the open list window of class `ListClass` (the
/// window that opened the editor); leaves it alone when that window is not open.
void BindToListWindow(TDataSource *Detail, QWidget *Editor, const QString &ListClass);

/// A look-up drop-down on `Parent` bound to `Field` of `Source`, listing the look-up module's
/// dataset `LookupName` (code and description).
TDBLookupComboBox *NewCodeLookupCombo(QWidget *Parent, const char *Name, TDataSource *Source,
                                      const QString &Field, const QString &LookupName,
                                      const QString &KeyField);

/// Insert protocol A: inserting a roster row runs the member look-up modally. A cancelled
/// look-up cancels the row; a chosen member's `CopyFields` are copied into the row, then
/// `AfterCopy` runs, and the row stays in insert state for the user to complete.
void InstallMemberInsertA(TDataSet *Roster, TzbvDBLookupDlg *Lookup, const QStringList &CopyFields,
                          std::function<void(TDataSet *Roster)> AfterCopy = {});

/// Insert protocol B: inserting a roster row instead runs the member look-up again and again
/// until the user cancels it; each chosen member is written to `Roster` of the current group
/// at once (a member already listed gives "The member selected has already been added to the
/// list."), and the roster is read again. The plain insert is abandoned silently.
void InstallMemberInsertB(TDataSet *RosterDataSet, TzbvDBLookupDlg *Lookup,
                          const RosterTable &Roster, std::function<Variant()> GroupKey);

/// Clear List: "Nothing to clear!" for an empty roster; otherwise `Question` (Yes/No, No the
/// default) and, on Yes, every row of the group removed at once, the dataset read again and the
/// count reported.
void ClearRosterList(TDataSet *RosterDataSet, const RosterTable &Roster, const Variant &GroupKey,
                     const QString &Question, bool Directory);

/// Prints labels over `DataSet` with the label template named by option `TemplateOption`.
void PrintRosterLabels(TDataSet *DataSet, const QString &TemplateOption, bool Single,
                       bool ShowChoice);

/// Code and description pairs for a drop-down.
using CodeList = QList<QPair<QString, QString>>;

/// The first two columns (code, description) of every row of `SQL`, with `Param` bound to the
/// statement's parameter :P when given.
CodeList QueryCodes(const QString &SQL, const Variant &Param = Variant());

/// Editing a cell of `FieldName` in `Grid` offers the codes `Codes` returns (read when the
/// drop-down opens; an empty first item clears the cell). Other columns edit as before.
void AddGridCodePicker(TzbvDBGrid *Grid, const QString &FieldName, std::function<CodeList()> Codes);

/// Reads a dataset again, keeping it closed when it was.
void RefreshDataSet(TDataSet *DataSet);

} // namespace organisation
