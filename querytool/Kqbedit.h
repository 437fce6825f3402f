#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Forms.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/kqbQBE.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QPlainTextEdit;
class TDataSource;
class TDBGrid;
class TkqbBriskQuery;
class TkqbMenu;
class TkqbPageControl;
class TMenuItem;
class TPopupMenu;
class TQuery;

namespace kqbedit_messages {
inline const QString SBriskQueryCaption = QStringLiteral("Brisk Query");
inline const QString SExecutingQuery = QStringLiteral("Executing query...");
inline const QString SRecordsFound = QStringLiteral(" records found");
inline const QString SQueryCancelled = QStringLiteral("Query cancelled");
} // namespace kqbedit_messages

namespace querytool {

/// What a statement run on a worker gave: its rows (null when it did not run), their count and
/// whether the user cancelled it.
struct WorkerRunResult
{
    std::unique_ptr<TQuery> rows;
    int count = -1;
    bool cancelled = false;
};

/// Opens `sql`, a SELECT on `databaseName`, on a connection of its own on a worker thread while a
/// progress dialog captioned `caption` with Cancel keeps the window turning; Cancel stops the
/// engine's statement. `readAll` reads every row on the worker instead of counting on the server.
/// A statement over the full government IDs the user made available, rows only the program's own
/// attachment sees, is read there on this thread instead. Errors are shown in a message box
/// (rows null).
WorkerRunResult RunOnWorker(const QString &databaseName, const QString &sql,
                            const QString &caption, bool readAll = false);

} // namespace querytool

/// The query window: the designer on the "&Query" page, the statement on "&SQL" and the result
/// on "&Preview". What is typed on the SQL page runs only through the query component's runner
/// (prepared, a SELECT only, in a read-only transaction).
class TfrmKqbQueryDialog : public TForm
{
    Q_OBJECT

public:
    explicit TfrmKqbQueryDialog(QWidget *AOwner = nullptr);
    ~TfrmKqbQueryDialog() override;

    /// The working query the designer edits and the window runs (not owned).
    void SetBriskQuery(TkqbBriskQuery *query);
    TkqbBriskQuery *BriskQuery() const { return m_query; }
    /// Selects page `index` (0 Query, 1 SQL, 2 Preview) and does the page-change work.
    void ChangePage(int index);
    /// `WindowCaption`, and ": " with the designer's file name when it has one.
    void UpdateCaption();
    /// "Save as csv" / "Save as html" into `fileName` (the grid's current rows, or the selected
    /// ones while selection for export is on).
    bool SaveGridAs(const QString &fileName, bool html);

    TkqbMenu *mnuMain;
    TkqbPageControl *pgcMain;
    TkqbQueryEditor *QueryEditor;
    QPlainTextEdit *memSQL;
    TDBGrid *grdPreview;
    TDataSource *srcPreview;
    TPopupMenu *mnuExport;
    TMenuItem *mnuCopySpreadsheet, *mnuOpenSpreadsheet, *mnuSaveCsv, *mnuSaveHtml, *mnuOpenSylk,
        *mnuAllowSelection;
    int NewTabIndex = 0;
    int OldTabIndex = 0;
    QString WindowCaption = kqbedit_messages::SBriskQueryCaption;

protected:
    void FormCloseQuery(bool &CanClose) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Runs the SQL page's statement for the preview on a worker thread behind a progress
    /// dialog with Cancel, and hands the open result to the query. -1 when it failed (after a
    /// message) or was cancelled (cancelled set), else the number of rows.
    int runPreview(bool &cancelled);
    void exportSelection(const std::function<void(bool selectedOnly)> &write);
    void saveGridDialog(bool html);
    QPointer<TkqbBriskQuery> m_query;
    bool m_valueEditorHidden = false;
};

/// Opens the query window modally on a working copy of `BriskQuery`: the caller's query changes
/// only when the user saves with the form method or through a save handler.
class TkqbQueryDialog : public TComponent
{
    Q_OBJECT

public:
    using TComponent::TComponent;

    QPointer<TkqbBriskQuery> BriskQuery;
    bool EditSQL = true;
    bool EnableExport = true;
    bool EnablePrint = true;
    bool EnableSave = true;
    QString WindowCaption = kqbedit_messages::SBriskQueryCaption;
    TWindowState WindowState = wsNormal;
    TNotifyEvent OnBeforeExecute;
    TNotifyEvent OnAfterExecute;
    QString FileName;
    TkqbQueryEditor::TkqbSaveMethod SaveMethod = TkqbQueryEditor::kqbSaveFile;
    bool EnableOpenNew = false;
    bool EnableSaveAs = false;
    bool IsChanged = false;
    QStringList fErrorList;
    /// The query component's save handler: with one, every save of the window goes through it
    /// (after the working copy is assigned back). `saveAs` is the designer's tag bit 0;
    /// `fileName` is the designer's file name, which the handler may change.
    std::function<void(bool saveAs, QString &fileName)> OnSaveDialog;
    /// Called with the window once it is set up, before it runs (tests drive it from here).
    std::function<void(TfrmKqbQueryDialog *)> OnShowWindow;

    /// False when a check fails (the messages shown together), else true once the window closed.
    bool Execute(const QString &sFileName);
};

/// Installs the query window as the query builder's designer and as the report wizard's.
void InstallQueryDialog();
