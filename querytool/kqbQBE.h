#pragma once

#include "querytool/core/kqbJoinsGeometry.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbValueGrid.h"

#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;
class QSplitter;
class TfrmKqbField;
class TMenuItem;
class TPopupMenu;
class QTableView;
class TkqbModel;
class TkqbQuery;
class TkqbSchema;
class TkqbJoinsEditor;

/// A table box's field list: "*" first, then the field aliases; rows 1 to 255 can carry the
/// check mark of a field used as a value. Fields are dragged from here onto the values grid or
/// onto a field of another box (a join).
class TkqbTableList : public QListWidget
{
    Q_OBJECT

public:
    explicit TkqbTableList(QWidget *parent = nullptr);
    /// "0" or "1" per field row 1 to 255.
    QString FieldStatus;
    void SetMark(int row, bool on);
    /// Appends a row with room for its mark.
    /// A row for a field alias ("*" for all fields): it shows the alias's caption
    /// (ReadableCaption) and keeps the alias, which FieldAliasAt answers.
    QListWidgetItem *AddRow(const QString &text);
    /// The field alias of a row (the text the row was added with).
    QString FieldAliasAt(int row) const;
    /// The rows made again: "*", then `fields` (the first in bold); the marks stay with their
    /// fields.
    void SetFields(const QStringList &fields);
    /// The fields a drag or a double-click takes: the selected row's field, or every field for
    /// "*".
    QStringList SelectedFields() const;
    QString TableAlias() const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

/// A table of the diagram: a title with the table alias over its field list, moved by its
/// title and sized by its corner.
class TkqbTableForm : public QFrame
{
    Q_OBJECT

public:
    TkqbTableForm(TkqbJoinsEditor *diagram, const QString &alias, QWidget *parent);
    QString Caption() const;
    void SetCaption(const QString &caption);
    /// Height of the title and borders (the diagram's line arithmetic needs it).
    int FrameHeight() const;
    kqbdiagram::TableBox Box() const;

    TkqbTableList *lstTable;
    int TableIndex = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TkqbJoinsEditor *m_diagram;
    QLabel *m_title;
    QWidget *m_grip;
    QPoint m_grab;
    bool m_moving = false;
};

/// The table and join diagram: a box per table of the schema, a line per joined field pair.
class TkqbJoinsEditor : public QScrollArea
{
    Q_OBJECT

public:
    explicit TkqbJoinsEditor(QWidget *parent = nullptr);

    void SetSchema(TkqbSchema *schema);
    TkqbSchema *Schema() const { return m_schema; }
    void SetDataModel(TkqbModel *model) { m_model = model; }
    TkqbModel *DataModel() const { return m_model; }

    /// Opens a box; a new table is created in the schema first and cascades from (10, 10).
    TkqbTableForm *AddTable(const QString &tableName, bool isNew, int left, int top, int height,
                            int width);
    /// A box for every live table at its stored place (converted from the pixels per inch of
    /// the report read last), then the lines.
    void LoadSchema();
    void ClearTables();
    void CalcJoins();
    TkqbTableForm *GetTableForm(const QString &alias) const;
    TkqbTableForm *GetSelectedTableForm() const;
    /// Sets or clears the check mark of a field.
    void UpdateFieldStatus(const QString &tableAlias, const QString &fieldAlias, bool active);
    /// Closes the selected box after asking; false when none is selected or the user says No.
    bool RemoveTable();
    bool RemoveTableForm(TkqbTableForm *form);
    /// Renames the selected box's table: in data-model mode through "Rename Table" (alias,
    /// table name and database), in query mode through an input box for the alias.
    void ShowRenameEditor();
    /// Removes the selected join line after asking.
    bool RemoveJoin();
    /// The join dialog for the selected line; without one, says so when `showMessage`.
    void ShowJoinsEditor(bool showMessage);
    /// The Add Table dialog over the data model's tables.
    void ShowAddTableDialog();
    /// A field of `source` dropped on row `targetRow` of `target`.
    void FieldDropped(TkqbTableList *source, TkqbTableList *target, int targetRow);
    /// The Edit Fields dialog for the selected box's table (data-model mode only).
    void ShowFieldsEditor();
    /// "Choose Table" over the boxes' captions in creation order; the choice, or empty.
    QString ChooseTable();
    /// Shows the box of `tableName` with its "*" row selected; false for a blank name or no box.
    bool FindTableForm(const QString &tableName);
    /// The popup menu at `at` of `sender` (nothing when read-only).
    void ShowPopupMenu(QWidget *sender, const QPoint &at);
    /// Switches the selected box's list between schema order and alphabetical order.
    void SortFieldNames();
    /// Asks the selected table's parameter list (a stored procedure's arguments).
    void SetParameterList();
    /// Data-model mode: the popup offers "Edit &Fields".
    void SetIsDataModel(bool value);
    bool IsDataModel() const { return m_isDataModel; }

    /// The pixels per inch stored positions were written at (the report read last); 0: as is.
    static void SetStoredPixelsPerInch(std::function<int()> source);

    bool IsChanged = false;
    /// No popup menu, no field dragging, Delete ignored.
    bool IsReadOnly = false;
    std::function<void(TkqbTableForm *)> OnDeleteTable;
    std::function<void(TkqbTableList *)> OnDblClickField;
    std::function<void(const QString &, const QString &)> OnRenameTable;
    /// The canvas the boxes lie on (workspace coordinates).
    QWidget *Canvas() const { return m_canvas; }
    QList<TkqbTableForm *> TableForms() const { return m_forms; }

    void boxMoved(TkqbTableForm *form);
    void boxResized(TkqbTableForm *form);

    TPopupMenu *PopupMenu;
    TMenuItem *mnuAddTable, *mnuRemoveTable, *mnuRenameTable, *mnuSep1, *mnuEditJoin,
        *mnuRemoveJoin, *mnuSep2, *mnuEditFields, *mnuSep3, *mnuFindTable, *mnuHelp, *mnuSortFields,
        *mnuParameterList;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adjustWorkspace(int right, int bottom);
    void updatePopupMenu();
    void renameModelTable(TkqbTableForm *form);

    bool m_isDataModel = false;
    QPointer<TkqbSchema> m_schema;
    QPointer<TkqbModel> m_model;
    QWidget *m_canvas;
    QList<TkqbTableForm *> m_forms;
};

/// The query-by-example panel: the diagram above the values grid of one query step.
class TkqbQueryEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TkqbQueryEditor(QWidget *parent = nullptr);

    /// Shows `step` of a query on `model`: the diagram's boxes and the grid's columns.
    void SetQuery(TkqbQuery *step, TkqbModel *model);
    void LoadQuery();
    /// The step shown (nullptr before SetQuery).
    TkqbQuery *Step() const { return m_step; }
    /// The grid into the step; false when a duplicate header was not resolved.
    bool SaveQuery();
    void InsertValue();
    void DeleteValue();
    void ShowAddTableDialog() { Joins->ShowAddTableDialog(); }
    bool RemoveTable() { return Joins->RemoveTable(); }
    bool RemoveJoin() { return Joins->RemoveJoin(); }
    void ShowRenameEditor() { Joins->ShowRenameEditor(); }
    void ShowJoinsEditor(bool showMessage) { Joins->ShowJoinsEditor(showMessage); }
    void SetShowJoins(bool show);
    bool ShowJoins() const;
    bool IsChanged() const;
    void SetIsChanged(bool changed);
    /// The hand-off to the value editor (column, row); nothing opens while unset.
    std::function<void(int, int)> OnShowValueEditor;
    /// The value editor for the current cell, (-1, -1) without one (through
    /// `OnShowValueEditor`).
    void ShowValueEditor();
    /// The grid's popup: "&Insert Value", "&Remove Value", "Edit Properties", "&Help".
    TPopupMenu *GridPopupMenu;
    TMenuItem *mnuInsertValue, *mnuRemoveValue, *mnuEditProperties, *mnuGridSep, *mnuGridHelp;

    // File commands. The query component belongs to the host: the panel decides what to ask
    // and where to save, and the host's hooks read and write the component.
    /// New: with `confirm` the unsaved changes are offered for saving first.
    bool FileNew(bool confirm, bool clear);
    bool FileOpen();
    /// Save (or save as): with saving disabled, true without writing; otherwise the grid into
    /// the step, the questions of the save method and of unsaved changes, and the writing. True
    /// when the host may go on (close).
    bool FileSave(bool saveAs, bool confirm);
    /// The name a save proposes: with the standard-name fix, a file in a folder named STANDARD
    /// (either separator) is proposed by its bare name.
    QString ProposedFileName() const;

    enum TkqbSaveMethod { kqbSaveFile, kqbSaveForm };
    QString FileName;
    TkqbSaveMethod SaveMethod = kqbSaveFile;
    /// Set after opening a file while the method was the form: the next save asks.
    bool AskSaveMethod = false;
    bool DoStandardReportNameFix = false;
    bool IsReport = false;
    /// Bit 0 set while the host's save handler runs for save as.
    int Tag = 0;
    /// The host's hooks: clear the component (new), choose and load a file into it (open),
    /// its own save handler (`OnSaveDialog`; when set it does all saving), copy the working
    /// step into the host's component, write the component to a file, ask the save method
    /// (Yes/No/Cancel; `toForm` receives the choice; the Save Method dialog unless replaced),
    /// retitle the window.
    std::function<bool(bool clear)> FileNewHandler;
    std::function<bool()> FileOpenHandler;
    std::function<void()> OnSaveDialog;
    std::function<void()> CopyToSource;
    std::function<bool(const QString &fileName)> SaveToFile;
    std::function<int(bool &toForm)> AskSaveMethodDialog;
    std::function<void()> OnUpdateCaption;
    /// The data model's default extension ("kqb;kzw" when blank) and folder.
    QString DefaultExtension;
    QString DefaultFolder;
    bool EnableExport = true;
    bool EnablePrint = true;
    bool EnableSave = true;
    /// The show list offers "List" (the host's database can aggregate a list).
    bool CanShowList = false;

    TkqbJoinsEditor *Joins;
    QTableView *Grid;
    TkqbValueGridModel *Values;
    QSplitter *Splitter;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<TkqbQuery> m_step;
    bool m_isChanged = false;
};
