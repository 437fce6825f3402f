/*
 * Shows a modal window in which a user designs a query, reads or edits its SQL and previews the
 * rows. TkqbQueryDialog::Execute checks the caller's query, hands the window a working copy and
 * connects the editor's file actions to that copy; CopyToSource carries the design back. Inside
 * the window, ChangePage drives everything: leaving the designer rebuilds the SQL, and entering
 * the preview runs the text of the SQL page through runPreview. RunOnWorker does the reading on a
 * separate thread behind a progress dialog with Cancel, or on the calling thread when the SQL
 * names MEMBER_GOV_ID.
 */
#include "querytool/Kqbedit.h"

#include "controls/core/zbvNoticeEngine.h"
#include "controls/frmProgress.h"
#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbPreviewRun.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/zbvQueryBuilder.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbMenu.h"
#include "querytool/kqbPrintRecords.h"
#include "querytool/kqbUtilUI.h"
#include "querytool/kqbValue.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

using namespace kqbedit_messages;

namespace {

// The values are page indexes and must match the order of the AddPage calls in the constructor.
enum { pageQuery = 0, pageSQL = 1, pagePreview = 2 };

} // namespace

// Builds the three pages, the menu and the export popup with no query attached. SetBriskQuery
// supplies it later, which is why the handlers here test m_query first.
TfrmKqbQueryDialog::TfrmKqbQueryDialog(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbQueryDialog"));
    SetCaption(SBriskQueryCaption);
    SetKeyPreview(true);
    resize(980, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pgcMain = new TkqbPageControl(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    TkqbPageSheet *query = pgcMain->AddPage(QStringLiteral("&Query"));
    TkqbPageSheet *sql = pgcMain->AddPage(QStringLiteral("&SQL"));
    TkqbPageSheet *preview = pgcMain->AddPage(QStringLiteral("&Preview"));

    QueryEditor = new TkqbQueryEditor(query);
    QueryEditor->setObjectName(QStringLiteral("QueryEditor"));
    auto *queryLayout = new QVBoxLayout(query);
    queryLayout->setContentsMargins(0, 0, 0, 0);
    queryLayout->addWidget(QueryEditor);

    memSQL = new QPlainTextEdit(sql);
    memSQL->setObjectName(QStringLiteral("memSQL"));
    QFont courier(QStringLiteral("Courier New"), 10);
    courier.setStyleHint(QFont::Monospace);
    memSQL->setFont(courier);
    memSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *sqlLayout = new QVBoxLayout(sql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(memSQL);

    srcPreview = new TDataSource(this);
    // Shows nothing until ChangePage gives srcPreview a dataset. Cells can't be edited, and one
    // row at a time can be selected until mnuAllowSelection changes that.
    grdPreview = new TDBGrid(preview);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->SetDataSource(srcPreview);
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont title = grdPreview->horizontalHeader()->font();
    title.setBold(true);
    grdPreview->horizontalHeader()->setFont(title);
    grdPreview->horizontalHeader()->setStyleSheet(QStringLiteral("color: navy"));
    ShowCaptionTitles(grdPreview);
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(grdPreview);

    mnuMain = new TkqbMenu(this);
    mnuMain->QueryEditor = QueryEditor;
    mnuMain->CodeEditor = memSQL;
    layout->setMenuBar(mnuMain->CreateMenuBar(this));
    layout->addWidget(mnuMain->panToolbar);
    layout->addWidget(pgcMain, 1);
    mnuMain->SetToolbarMode(kqbToolbarQuery);
    // These handlers only choose the page; ChangePage does the rest. Execute and View Report both
    // lead to the preview, so either one runs the SQL.
    mnuMain->OnFileNew = [this](TObject *) { ChangePage(pageQuery); };
    mnuMain->OnFileOpen = [this](TObject *) { ChangePage(pageQuery); };
    mnuMain->OnExecute = [this](TObject *) { ChangePage(pagePreview); };
    mnuMain->OnViewQuery = [this](TObject *) { ChangePage(pageQuery); };
    mnuMain->OnViewCode = [this](TObject *) { ChangePage(pageSQL); };
    mnuMain->OnViewReport = [this](TObject *) { ChangePage(pagePreview); };
    mnuMain->mnuFileClose->OnClick = [this](TObject *) { close(); };
    mnuMain->OnHelp = [this](int, int topic) {
        if (m_query && m_query->DataModel())
            m_query->DataModel()->ShowHelp(kqbHelpQuery, topic);
    };
    mnuMain->OnExport = [this] {
        if (m_query)
            m_query->ShowExportDialog();
    };
    // A query has no layout: its result rows print as a record list.
    mnuMain->OnPrint = [this] {
        // Without a query, or with a result that is missing, closed or empty, the command does
        // nothing.
        TDataSet *rows = m_query ? m_query->ResultDataSet() : nullptr;
        if (rows && rows->Active() && !rows->IsEmpty())
            PrintRecords(*m_query, 1, 999, true);
    };
    QueryEditor->OnUpdateCaption = [this] { UpdateCaption(); };
    AttachValueEditor(QueryEditor);
    // A tab the user clicked is shown first; the page-change work follows.
    pgcMain->OnClick = [this](TObject *) { ChangePage(pgcMain->GetPageIndex()); };

    mnuExport = new TPopupMenu(this);
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    // Creates an item, connects its action and appends it to mnuExport, so the order of the calls
    // below is the order in the menu.
    const auto item = [this](const QString &caption, const char *name,
                             std::function<void()> action) {
        TMenuItem *made = NewItem(this, caption, QLatin1String(name));
        made->OnClick = [action](TObject *) { action(); };
        mnuExport->Items()->Add(made);
        return made;
    };
    mnuCopySpreadsheet =
        item(QStringLiteral("Copy to clipboard as spreadsheet"), "mnuCopySpreadsheet",
             [this] { exportSelection([this](bool) { CopyGridAsSylk(grdPreview); }); });
    mnuOpenSpreadsheet = item(QStringLiteral("Open as spreadsheet"), "mnuOpenSpreadsheet", [this] {
        exportSelection([this](bool) { OpenAsSpreadsheet(grdPreview, false); });
    });
    mnuSaveCsv =
        item(QStringLiteral("Save as csv"), "mnuSaveCsv", [this] { saveGridDialog(false); });
    mnuSaveHtml =
        item(QStringLiteral("Save as html"), "mnuSaveHtml", [this] { saveGridDialog(true); });
    mnuOpenSylk = item(QStringLiteral("Open as Spreadsheet (SLYK format)"), "mnuOpenSylk", [this] {
        exportSelection(
            [this](bool) { OpenAsSpreadsheet(grdPreview, mnuAllowSelection->Checked()); });
    });
    mnuAllowSelection =
        item(QStringLiteral("Allow selection of records for export"), "mnuAllowSelection", [this] {
            // The new state is the opposite of the check mark, so a first click on an unchecked
            // item allows several rows. Switching it off also clears the selection, or rows picked
            // earlier would stay marked in single selection mode.
            const bool on = !mnuAllowSelection->Checked();
            mnuAllowSelection->SetChecked(on);
            grdPreview->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
            if (!on)
                grdPreview->clearSelection();
        });
    mnuAllowSelection->SetHint(
        QStringLiteral("If checked, use Ctrl Click and Shift Click to Select Records"));
    grdPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt reports the position of a scroll area's context menu relative to its viewport. Mapping it
    // from the grid itself would shift the popup by the size of the headers.
    connect(grdPreview, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QPoint global = grdPreview->viewport()->mapToGlobal(at);
        mnuExport->Popup(global.x(), global.y());
    });
    // Sets the page directly and not through ChangePage, as there is no query to build or run yet.
    pgcMain->SetPageIndex(pageQuery);
}

TfrmKqbQueryDialog::~TfrmKqbQueryDialog() = default;

// Keeps the pointer without taking ownership, so the query must stay alive while the window uses
// it. Passing null detaches the query and leaves the editor as it was.
void TfrmKqbQueryDialog::SetBriskQuery(TkqbBriskQuery *query)
{
    m_query = query;
    if (!query)
        return;
    // The editor works on the first step only. A query without steps gets one here, so the editor
    // has a step to show.
    TkqbQuery *step = query->GetQueries(0);
    if (!step)
        step = query->AddQuery(QStringLiteral("Step 1"));
    QueryEditor->SetQuery(step, query->DataModel());
    if (query->DataModel()) {
        QueryEditor->DefaultExtension = query->DataModel()->DefaultExtension;
        QueryEditor->DefaultFolder = query->DataModel()->DefaultFolder;
    }
}

// Without a file name the caption is WindowCaption alone; otherwise the name follows after a
// colon, as in "Caption: name".
void TfrmKqbQueryDialog::UpdateCaption()
{
    const QString file = QueryEditor->FileName;
    SetCaption(IsBlank(file) ? WindowCaption : WindowCaption + QStringLiteral(": ") + file);
}

// Tab clicks and menu commands meet here. The page is switched first; then the old result is
// dropped, the SQL is rebuilt if the designer was left, and the statement runs if the preview was
// entered.
void TfrmKqbQueryDialog::ChangePage(int index)
{
    // The page left behind is taken from OldTabIndex and not from the control, which has already
    // moved on when the user clicked a tab.
    const int oldIndex = OldTabIndex;
    NewTabIndex = index;
    pgcMain->SetPageIndex(index);
    // The value editor belongs to the designer's page.
    if (auto *editor = findChild<TfrmKqbValueEditor *>()) {
        // m_valueEditorHidden records that the editor was hidden here. Only then is it shown again
        // on return to the designer, so an editor that was not open stays closed; std::exchange
        // resets the flag in the same step.
        if (index != pageQuery && editor->isVisible()) {
            editor->hide();
            m_valueEditorHidden = true;
        } else if (index == pageQuery && std::exchange(m_valueEditorHidden, false)) {
            editor->show();
        }
    }
    mnuMain->SetToolbarMode(index == pageQuery ? kqbToolbarQuery
                            : index == pageSQL ? kqbToolbarCode
                                               : kqbToolbarPreview);
    OldTabIndex = index;
    if (!m_query)
        return;
    // The grid lets go of the result before it is closed. This happens on each page change, so
    // coming back to the preview runs the statement again and never shows old rows.
    srcPreview->SetDataSet(nullptr);
    if (TDataSet *result = m_query->ResultDataSet())
        result->Close();
    // Lets the new page and toolbar paint before the SQL is built and run.
    QApplication::processEvents();
    // SQL is generated only on the way out of the designer. Going from the SQL page to the preview
    // keeps what the user typed there, while a visit to the designer replaces it on the next way
    // out.
    if (oldIndex == pageQuery && index != pageQuery) {
        // Cleared before saving and building, so a failure leaves an empty SQL page and not the
        // text of an earlier design. The return that follows also keeps the preview from running.
        memSQL->clear();
        if (!QueryEditor->SaveQuery() || !TkqbBriskQuery::BuildSQL(*m_query))
            return;
        memSQL->setPlainText(m_query->fSQL.join(u'\n'));
    }
    if (index == pagePreview && !memSQL->toPlainText().trimmed().isEmpty()) {
        // What the SQL page shows is what runs, edited or not.
        m_query->UserSQL = true;
        m_query->fSQL = memSQL->toPlainText().split(u'\n');
        mnuMain->labPage->setText(SExecutingQuery);
        bool cancelled = false;
        const int count = runPreview(cancelled);
        // UserSQL is set only for the time of the run, so the query does not stay marked as having
        // SQL typed by hand.
        m_query->UserSQL = false;
        TDataSet *result = m_query->ResultDataSet();
        // A negative count means there is nothing to show, and the grid stays detached. The label
        // then reads 0 records, since max(-1, 0) is 0, unless the run was cancelled.
        srcPreview->SetDataSet(count >= 0 ? result : nullptr);
        mnuMain->labPage->setText(cancelled ? SQueryCancelled
                                            : QString::number(std::max(count, 0)) + SRecordsFound);
    }
}

namespace {

/// The full government IDs a user made available live in a table whose rows only the program's
/// own attachment sees: a statement that reads them cannot run on a connection of its own.
bool readsAttachmentRows(const QString &sql)
{
    // A plain text search that ignores case. The name inside a comment or a string literal counts
    // too, and such a statement is then also read on the calling thread.
    return sql.contains(QLatin1String("MEMBER_GOV_ID"), Qt::CaseInsensitive);
}

} // namespace

// Runs one statement and reports failures to the user itself, so callers check rows and cancelled
// and need not catch the errors shown here. The rows are handed over only when the run ended
// without an error and without a cancel.
querytool::WorkerRunResult querytool::RunOnWorker(const QString &databaseName, const QString &sql,
                                                  const QString &caption, bool readAll)
{
    WorkerRunResult outcome;
    std::unique_ptr<querytool::PreviewRun> run;
    try {
        // Serves only to turn the database name into its TDatabase; no statement is run through
        // it.
        TQuery probe;
        probe.SetDatabaseName(databaseName);
        TDatabase *database = probe.Database();
        if (!database)
            throw EkqbError(QStringLiteral("Error: The %1 database is not known").arg(databaseName));
        database->CheckConnected();
        // The statement only ever reads, and not while this workstation's changes are open.
        if (database->CurrentTransaction())
            throw EkqbError(
                QStringLiteral("Error: A query cannot run while changes are being saved"));
        // This path has no progress dialog and no Cancel: the calling thread waits until Open()
        // returns.
        if (readsAttachmentRows(sql)) {
            // Read here, on the program's own attachment, with the same check the worker makes.
            if (!IsSelectStatement(database, sql))
                throw EkqbError(kqbpreview_messages::SOnlySelect);
            auto rows = std::make_unique<TQuery>();
            rows->SetDatabaseName(databaseName);
            rows->SQL().SetText(sql);
            rows->SetLegacyRecordCount(readAll);
            rows->Open();
            outcome.count = rows->RecordCount();
            outcome.rows = std::move(rows);
            return outcome;
        }
        run = std::make_unique<querytool::PreviewRun>(*database, sql);
    } catch (const std::exception &error) {
        // Errors thrown above, including the refusals raised in this function, end up here as a
        // message box and an outcome without rows.
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        return outcome;
    }
    run->setReadAll(readAll);
    // The statement runs on a thread of its own, on a connection of its own, while this
    // thread keeps painting and answers the dialog's Cancel. The dialog is modal to the
    // application, so the window cannot change under the run nor start another.
    auto *dialog = TForm::Create<TfrmProgress>();
    // Frees the dialog however the function is left. As it is declared after run, it goes first,
    // and the Cancel handler can't outlive the run it refers to.
    th::FormGuard<TfrmProgress> guard(dialog);
    dialog->SetCaption(caption);
    dialog->SetComment(SExecutingQuery);
    dialog->SetMax(0);
    dialog->SetCanCancel(true);
    // Only asks the run to stop. The dialog stays up until the thread has really ended.
    dialog->OnCancel = [&run](TObject *) { run->cancel(); };
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->Show();
    // Carries an exception from the worker to this thread. It needs no lock because it is read
    // only after wait().
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&run, &failure] {
        // An exception that left the thread's function would end the program, so it is caught here
        // whatever its type.
        try {
            run->run();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    run->handTo(worker.get());
    QEventLoop loop;
    // Connected before the thread starts. A statement that finished before the connection was made
    // would leave loop.exec() waiting forever.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // A cancel that reached the engine between two statements of the run stopped nothing:
    // it is sent again until the run has ended.
    QTimer resend;
    resend.setInterval(100);
    // The timer belongs to this thread, so it fires only while the loop below is running. Until
    // Cancel is pressed, each tick does nothing.
    QObject::connect(&resend, &QTimer::timeout, &loop, [&run] {
        if (run->cancelled())
            run->cancel();
    });
    worker->start();
    resend.start();
    loop.exec();
    // finished is emitted just before the thread ends, so leaving the loop is not enough. The wait
    // makes sure the worker is done with run and failure, and that the QThread is not destroyed
    // while it is still running.
    worker->wait();
    resend.stop();
    // The dialog is modal to the application, so it is removed before a message box may have to
    // appear.
    guard.freeNow();
    // Tested before failure, so an error caused by the cancel itself is not shown. A cancel that
    // came too late to stop anything still discards the rows.
    if (run->cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (failure) {
        // Rethrown only to get at the message text; an exception_ptr can't be read directly.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        }
        return outcome;
    }
    outcome.rows = run->takeResult();
    outcome.count = run->recordCount();
    return outcome;
}

// Returns the number of records, or -1 when there is nothing to show: the components are not
// valid, the run failed or was cancelled, or the result has no columns. The cancelled argument
// tells a cancel apart from the other cases.
int TfrmKqbQueryDialog::runPreview(bool &cancelled)
{
    cancelled = false;
    if (!m_query->ValidateComponents())
        return -1;
    querytool::WorkerRunResult run = querytool::RunOnWorker(
        m_query->DatabaseName, m_query->fSQL.join(QStringLiteral("\r\n")), WindowCaption);
    cancelled = run.cancelled;
    if (!run.rows || run.rows->FieldCount() == 0)
        return -1;
    // The columns are formatted while run.rows still owns the dataset; the next line moves it into
    // the query and leaves run.rows empty.
    m_query->FormatResultColumns(*run.rows);
    m_query->AdoptResult(std::move(run.rows));
    m_query->ResultDataSet()->First();
    return run.count;
}

void TfrmKqbQueryDialog::exportSelection(const std::function<void(bool selectedOnly)> &write)
{
    WithGridSelection(grdPreview, mnuAllowSelection->Checked(), write);
}

// Takes a ready file name and asks nothing, so a grid can be saved without the file chooser that
// saveGridDialog puts in front.
bool TfrmKqbQueryDialog::SaveGridAs(const QString &fileName, bool html)
{
    return SaveGridRows(grdPreview, mnuAllowSelection->Checked(), fileName, html);
}

void TfrmKqbQueryDialog::saveGridDialog(bool html)
{
    const QString name = ChooseGridFileName(html);
    // An empty name means no file was chosen. The message appears only after SaveGridAs has
    // reported success.
    if (!name.isEmpty() && SaveGridAs(name, html))
        ShowMessage(QStringLiteral("File ") + name + QStringLiteral(" was saved."));
}

// The editor's FileSave decides whether the window may close. The value editor is called only once
// closing is certain, so a refused close leaves it as it is.
void TfrmKqbQueryDialog::FormCloseQuery(bool &CanClose)
{
    CanClose = QueryEditor->FileSave(false, true);
    if (CanClose && QueryEditor->OnShowValueEditor)
        QueryEditor->OnShowValueEditor(-2, -2);
}

void TfrmKqbQueryDialog::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    // This event also comes when the window is maximized or restored, hence the test for
    // minimized.
    if (event->type() == QEvent::WindowStateChange && isMinimized() &&
        QueryEditor->OnShowValueEditor)
        QueryEditor->OnShowValueEditor(-2, -2);
}

void TfrmKqbQueryDialog::keyPressEvent(QKeyEvent *event)
{
    // F1 ends here and does not reach the base class. Without a query or a data model there is no
    // help to show, and the key is handled like any other.
    if (event->key() == Qt::Key_F1 && m_query && m_query->DataModel()) {
        m_query->DataModel()->ShowHelp(kqbHelpQuery, 69);
        return;
    }
    TForm::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

bool TkqbQueryDialog::Execute(const QString &sFileName)
{
    // Both checks add to the list before it is shown, so a missing query and a missing file are
    // reported together.
    fErrorList.clear();
    if (!BriskQuery)
        fErrorList << QStringLiteral("Error 1: The BriskQuery property of ") + objectName() +
                          QStringLiteral(" has not been assigned");
    if (!IsBlank(sFileName) && !QFileInfo::exists(sFileName))
        fErrorList << QStringLiteral("Error 2: File ") + sFileName +
                          QStringLiteral(" does not exist");
    if (!fErrorList.isEmpty()) {
        ShowErrorList(fErrorList, QStringLiteral("TkqbQueryDialog"));
        return false;
    }
    if (!BriskQuery->ValidateComponents())
        return false;
    // The generator is used only for its checks on the first step; no SQL is built. A query
    // without steps skips them, and SetBriskQuery adds the step later.
    if (TkqbQuery *step = BriskQuery->GetQueries(0)) {
        querytool::SqlGenerator checks;
        checks.Query = step;
        checks.Model = BriskQuery->DataModel();
        if (!checks.ValidateTables() || !checks.ValidateFields())
            return false;
    }
    // Called after the checks and before the copy is made, so changes the handler makes to
    // BriskQuery reach the window.
    if (OnBeforeExecute)
        OnBeforeExecute(this);
    std::unique_ptr<TfrmKqbQueryDialog> window(TForm::Create<TfrmKqbQueryDialog>(nullptr));
    // The window edits this local copy. What the user changes is lost at the end of the method
    // unless CopyToSource has been called.
    TkqbBriskQuery working;
    working.setObjectName(BriskQuery->objectName());
    working.SetDataModel(BriskQuery->DataModel());
    working.DatabaseName = BriskQuery->DatabaseName;
    working.DisplayParams = BriskQuery->DisplayParams;
    QString fileName = sFileName;
    // With no file name the design is copied from BriskQuery. With one it is loaded from the file,
    // and BriskQuery contributes only its object name, data model, database name and
    // DisplayParams.
    if (IsBlank(fileName)) {
        working.Assign(BriskQuery);
        working.FileName = BriskQuery->FileName;
        fileName = BriskQuery->FileName;
    } else {
        working.LoadFromFile(fileName);
    }
    window->WindowCaption = WindowCaption;
    window->SetWindowState(WindowState);
    // Blocks typing only. ChangePage can still put generated SQL into the read-only editor.
    window->memSQL->setReadOnly(!EditSQL);
    TkqbQueryEditor *panel = window->QueryEditor;
    panel->EnableExport = EnableExport;
    panel->EnablePrint = EnablePrint;
    panel->EnableSave = EnableSave;
    panel->FileName = fileName;
    panel->SaveMethod = SaveMethod;
    window->UpdateCaption();
    window->SetBriskQuery(&working);
    TkqbBriskQuery *source = BriskQuery;
    panel->FileNewHandler = [&working](bool) { return working.FileNew(); };
    // Returns false when no file was chosen or it could not be loaded. The editor's file name
    // changes only after a successful load.
    panel->FileOpenHandler = [&working, panel] {
        const QString chosen =
            Prompts().chooseOpenFile(QStringLiteral("Open"), panel->DefaultFolder,
                                     QStringLiteral("Query (*.kqb);;All Files (*.*)"));
        if (chosen.isEmpty() || !working.LoadFromFile(chosen))
            return false;
        panel->FileName = chosen;
        return true;
    };
    panel->CopyToSource = [source, &working] {
        if (!source)
            return;
        source->Assign(&working);
        // The file name is copied on its own after Assign, just as when the working copy was made.
        source->FileName = working.FileName;
    };
    // A failed save leaves the old name in place. After a successful one, the name is stored in
    // the form QueryFileName gives it.
    panel->SaveToFile = [&working](const QString &name) {
        if (!working.SaveToFile(name))
            return false;
        working.FileName = TkqbBriskQuery::QueryFileName(name, false);
        return true;
    };
    // Connected only if the caller has a handler of its own. The handler may change the name it is
    // passed, and the result goes to the editor, the working copy and the caller's query, so all
    // three agree.
    if (OnSaveDialog) {
        panel->OnSaveDialog = [this, panel, source, &working] {
            QString name = panel->FileName;
            OnSaveDialog((panel->Tag & 1) != 0, name);
            panel->FileName = name;
            working.FileName = name;
            if (source)
                source->FileName = name;
        };
    }
    panel->LoadQuery();
    // Comes after LoadQuery, so that filling the editor does not count as a change by the user.
    panel->SetIsChanged(false);
    window->mnuMain->mnuFileOpen->SetEnabled(EnableOpenNew);
    window->mnuMain->mnuFileNew->SetEnabled(EnableOpenNew);
    window->mnuMain->mnuFileSaveAs->SetVisible(true);
    // From here on OnAfterExecute runs however the method ends, even by an exception; the early
    // returns above don't trigger it. On a normal return FileName and IsChanged are already set,
    // and the window still exists.
    auto afterExecute = qScopeGuard([this] {
        if (OnAfterExecute)
            OnAfterExecute(this);
    });
    if (OnShowWindow)
        OnShowWindow(window.get());
    window->ShowModal();
    // Read after the window has closed, so it holds the name from the last open or save in the
    // editor.
    FileName = panel->FileName;
    IsChanged = true;
    return true;
}

// Registers the function that opens this dialog whenever the program asks for a query designer. It
// must have run before the first such request.
void InstallQueryDialog()
{
    // Each request gets a new dialog filled from the run's settings. The empty name passed to
    // Execute means that run.Query itself is edited, through a copy, and the resulting file name
    // is handed back in run.FileName.
    SetQueryDesigner([](TzbvDesignerRun &run) {
        TkqbQueryDialog dialog;
        dialog.setObjectName(QStringLiteral("QueryDialog"));
        dialog.BriskQuery = run.Query;
        dialog.WindowCaption = run.Caption;
        dialog.EnableOpenNew = run.EnableOpenNew;
        dialog.EnableSaveAs = run.EnableSaveAs;
        dialog.OnSaveDialog = run.OnSaveDialog;
        const bool result = dialog.Execute(QString());
        run.FileName = dialog.FileName;
        return result;
    });
    RegisterFormClass<TfrmKqbQueryDialog>();
}
