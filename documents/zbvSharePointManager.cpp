/*
 * Shows the SharePoint documents that match one value in a grid, and opens or downloads them. The
 * page loader copies the connection settings into the shared TSharePointConfig, finds or creates
 * the panel and calls LoadDocuments, which fills an in-memory dataset behind the grid. The click
 * handlers read item ids and file names back from that dataset, make sure there is a login, and
 * pass the transfer to RunRequests. The status label reports the outcome. The last match value is
 * remembered so that a login or a refresh can repeat the query.
 */
#include "documents/zbvSharePointManager.h"

#include "controls/zbvDBGrid.h"
#include "documents/SharePointRequests.h"
#include "documents/core/SharePointAuthSession.h"
#include "documents/core/SharePointGraphClient.h"
#include "framework/core/GenutilFiles.h"
#include "members/CustYvqMemberNew.h"
#include "platform/core/PromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <atomic>

using namespace sharepoint;
using namespace sharepoint_panel_messages;

namespace {

TButton *sharePointButton(TPanel *panel, const char *name, const QString &caption, int left,
                          int width)
{
    auto *button = new TButton(panel);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetBounds(left, 4, width, 25);
    return button;
}

} // namespace

TzbvSharePointManager::TzbvSharePointManager(QWidget *AOwner) : TPanel(AOwner)
{
    setObjectName(QStringLiteral("zbvSharePointManager"));
    SetBevelOuter(bvNone);
    SetCaption(QString());
    // The field definitions must be complete before CreateDataSet, and the fields can be looked up
    // by name only after it.
    FDocumentsCDS = new TClientDataSet(this);
    FDocumentsCDS->setObjectName(QStringLiteral("SharePointDocumentsCDS"));
    FDocumentsCDS->FieldDefs().Add(QStringLiteral("FILE_NAME"), ftString, 255);
    FDocumentsCDS->FieldDefs().Add(QStringLiteral("FILE_DATE"), ftDateTime, 0);
    FDocumentsCDS->FieldDefs().Add(QStringLiteral("DOCUMENT_TYPE"), ftString, 100);
    FDocumentsCDS->FieldDefs().Add(QStringLiteral("WEB_URL"), ftString, 1024);
    FDocumentsCDS->FieldDefs().Add(QStringLiteral("ITEM_ID"), ftString, 100);
    FDocumentsCDS->CreateDataSet();
    const struct
    {
        const char *field;
        const char *title;
        int width;
    } columns[] = {{"FILE_NAME", "File Name", 45},
                   {"FILE_DATE", "Date", 22},
                   {"DOCUMENT_TYPE", "Type", 15},
                   {"WEB_URL", "", 0},
                   {"ITEM_ID", "", 0}};
    for (const auto &column : columns) {
        TField *field = FDocumentsCDS->FieldByName(QLatin1String(column.field));
        field->SetDisplayLabel(QLatin1String(column.title));
        field->SetDisplayWidth(column.width);
        // A width of zero hides a column. WEB_URL and ITEM_ID are kept in the dataset for the
        // code, since opening and downloading need the id, but the user does not see them.
        field->SetVisible(column.width > 0);
    }
    FDocumentsCDS->FieldByName(QStringLiteral("FILE_DATE"))
        ->SetDisplayFormat(QStringLiteral("mm/dd/yyyy hh:nn:ss AM/PM"));
    FDataSource = new TDataSource(this);
    FDataSource->SetDataSet(FDocumentsCDS);

    FTopPanel = new TPanel(this);
    FTopPanel->setObjectName(QStringLiteral("SharePointTopPanel"));
    FTopPanel->SetBevelOuter(bvNone);
    FTopPanel->SetCaption(QString());
    FTopPanel->setFixedHeight(34);
    FRefreshBtn =
        sharePointButton(FTopPanel, "SharePointRefreshBtn", QStringLiteral("Refresh"), 4, 90);
    FLoginBtn = sharePointButton(FTopPanel, "SharePointLoginBtn",
                                 QStringLiteral("Log in to SharePoint"), 102, 140);
    FOpenBtn = sharePointButton(FTopPanel, "SharePointOpenBtn", QStringLiteral("Open"), 250, 90);
    FDownloadBtn =
        sharePointButton(FTopPanel, "SharePointDownloadBtn", QStringLiteral("Download"), 348, 90);
    FStatusLabel = new TLabel(FTopPanel);
    FStatusLabel->setObjectName(QStringLiteral("SharePointStatusLabel"));
    FStatusLabel->SetCaption(SNotConnected);
    FStatusLabel->SetBounds(450, 10, 600, 17);

    FGrid = new TzbvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("SharePointGrid"));
    FGrid->SetDataSource(FDataSource);
    FGrid->SetReadOnly(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Display widths in characters; the date column fits a whole date and time.
    const QFontMetrics metrics = FGrid->fontMetrics();
    // Turns character counts into pixels: with an average character 7 pixels wide, the 45
    // characters of the file name column become 315. The numbers 0 to 2 below rely on the visible
    // columns coming first in the table above.
    const int unit = metrics.averageCharWidth();
    FGrid->setColumnWidth(0, columns[0].width * unit);
    FGrid->setColumnWidth(
        1, qMax(columns[1].width * unit,
                metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 AM")) + 3 * unit));
    FGrid->setColumnWidth(2, columns[2].width * unit);
    // Opening works on the dataset's current record, so the double-clicked index itself is not
    // passed on.
    connect(FGrid, &QAbstractItemView::doubleClicked, this,
            [this] { RunGuarded(this, [this] { OpenClick(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTopPanel);
    // The stretch factor gives the grid all the height that the fixed top panel leaves.
    layout->addWidget(FGrid, 1);

    FRefreshBtn->OnClick = [this](TObject *) { RefreshClick(); };
    FLoginBtn->OnClick = [this](TObject *) { LoginClick(); };
    FOpenBtn->OnClick = [this](TObject *) { OpenClick(); };
    FDownloadBtn->OnClick = [this](TObject *) { DownloadClick(); };
}

bool TzbvSharePointManager::IsAuthenticated() const
{
    return TSharePointAuthSession::IsTokenValid();
}

void TzbvSharePointManager::UpdateStatus()
{
    // The token is tested first, so a display name left from an expired session is not shown as
    // connected.
    if (!TSharePointAuthSession::IsTokenValid())
        FStatusLabel->SetCaption(SNotConnected);
    else if (TSharePointAuthSession::AccountDisplayName().isEmpty())
        FStatusLabel->SetCaption(SConnected);
    else
        FStatusLabel->SetCaption(SConnectedAs + TSharePointAuthSession::AccountDisplayName());
}

void TzbvSharePointManager::EmptyGrid()
{
    FillGrid({});
}

void TzbvSharePointManager::FillGrid(const TSharePointDocumentArray &Documents)
{
    FGrid->clearSelection();
    FGrid->viewport()->update();
    // Keeps the grid from following each appended row; EnableControls at the end lets it catch up
    // once. An empty list passes through the same steps and leaves an empty grid.
    FDocumentsCDS->DisableControls();
    FDocumentsCDS->EmptyDataSet();
    for (const TSharePointDocument &document : Documents) {
        FDocumentsCDS->Append();
        FDocumentsCDS->FieldByName(QStringLiteral("FILE_NAME"))->SetAsString(document.FileName);
        // A document without a valid date leaves the field unset instead of storing a made-up
        // date.
        if (document.FileDate.isValid())
            FDocumentsCDS->FieldByName(QStringLiteral("FILE_DATE"))
                ->SetAsDateTime(TDateTime::fromDateTime(document.FileDate));
        FDocumentsCDS->FieldByName(QStringLiteral("DOCUMENT_TYPE"))
            ->SetAsString(document.DocumentType);
        FDocumentsCDS->FieldByName(QStringLiteral("WEB_URL"))->SetAsString(document.WebUrl);
        FDocumentsCDS->FieldByName(QStringLiteral("ITEM_ID"))->SetAsString(document.ItemID);
        FDocumentsCDS->Post();
    }
    // Appending leaves the last row current, so go back to the top, where Open would take its
    // document from.
    FDocumentsCDS->First();
    FDocumentsCDS->EnableControls();
}

void TzbvSharePointManager::LoadDocuments(const QString &AMatchValue)
{
    // Stored before any early return, so Refresh and a later login repeat the latest request even
    // when it failed or was cancelled. An empty value is stored too, and a login then loads
    // nothing.
    FLastMatchValue = AMatchValue;
    UpdateStatus();
    if (AMatchValue.isEmpty()) {
        EmptyGrid();
        return;
    }
    QString error;
    TSharePointDocumentArray documents;
    // The work writes to local variables by reference, so RunRequests must not return while it
    // still runs. A false answer is treated as a cancel, whatever the request has delivered.
    const bool awaited = RunRequests(
        SProgressCaption, [&](const std::atomic<bool> &, const std::function<void(int)> &) {
            documents = TSharePointGraphClient::GetDocuments(AMatchValue, error);
        });
    if (!awaited) {
        // The rows on screen may be another record's: none is better than those.
        FStatusLabel->SetCaption(SCancelled);
        EmptyGrid();
        return;
    }
    // On failure the grid is emptied as well, so an error message never stands above rows from an
    // earlier query.
    if (!error.isEmpty()) {
        FStatusLabel->SetCaption(error);
        EmptyGrid();
        return;
    }
    FillGrid(documents);
    UpdateStatus();
}

void TzbvSharePointManager::LoginClick()
{
    TSharePointAuthSession::ForceInteractiveLogin(this);
    UpdateStatus();
    // The query is repeated only when the login gave a valid token and a value has been asked for
    // before.
    if (!FLastMatchValue.isEmpty() && TSharePointAuthSession::IsTokenValid())
        LoadDocuments(FLastMatchValue);
}

void TzbvSharePointManager::RefreshClick()
{
    LoadDocuments(FLastMatchValue);
}

// Each item id gets a folder of its own under the user's cache, so two documents with the same
// file name do not overwrite each other. Both the id here and the file name in OpenClick go
// through SafeLocalName before they become part of a path.
QString TzbvSharePointManager::OpenFolder(const QString &ItemID)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache).filePath(QStringLiteral("TallyhallSharePoint/") + SafeLocalName(ItemID));
}

void TzbvSharePointManager::OpenClick()
{
    // Only the current record is opened, even when several rows are selected; without a record, an
    // id or a name nothing happens.
    if (!FDocumentsCDS->Active() || FDocumentsCDS->IsEmpty())
        return;
    const QString itemID = FDocumentsCDS->FieldByName(QStringLiteral("ITEM_ID"))->AsString();
    const QString fileName = FDocumentsCDS->FieldByName(QStringLiteral("FILE_NAME"))->AsString();
    if (itemID.isEmpty() || fileName.isEmpty())
        return;
    if (!TSharePointAuthSession::EnsureAuthenticated(this)) {
        UpdateStatus();
        return;
    }
    const QString folder = OpenFolder(itemID);
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(SafeLocalName(fileName));
    // An earlier copy is removed so that the current document is fetched. If the copy cannot be
    // removed, the download is skipped and that copy is opened.
    if (!QFileInfo::exists(target) || QFile::remove(target)) {
        QString error;
        bool done = false;
        const bool awaited = RunRequests(
            SProgressCaption, [&](const std::atomic<bool> &, const std::function<void(int)> &) {
                done = TSharePointGraphClient::DownloadDocument(itemID, target, error);
            });
        if (!awaited) {
            FStatusLabel->SetCaption(SCancelled);
            return;
        }
        // Return before opening: after a failed or cancelled download the target may be absent or
        // incomplete.
        if (!done) {
            FStatusLabel->SetCaption(error);
            return;
        }
    }
    OpenOrPrintFile(target, QStringLiteral("open"), QString());
}

void TzbvSharePointManager::DownloadClick()
{
    // The two lists run in parallel: names.at(i) belongs to ids.at(i). Rows without an id are left
    // out of both.
    QStringList ids, names;
    const auto take = [&] {
        const QString id = FDocumentsCDS->FieldByName(QStringLiteral("ITEM_ID"))->AsString();
        if (!id.isEmpty()) {
            ids << id;
            names << FDocumentsCDS->FieldByName(QStringLiteral("FILE_NAME"))->AsString();
        }
    };
    if (!FDocumentsCDS->Active() || FDocumentsCDS->IsEmpty())
        return;
    const QModelIndexList rows =
        FGrid->selectionModel() ? FGrid->selectionModel()->selectedRows() : QModelIndexList();
    // With no selected rows the current record is taken, so a single document needs no explicit
    // selection.
    if (rows.isEmpty()) {
        take();
    } else {
        // The fields can be read only from the current record, so each selected row is made
        // current in turn. The bookmark brings the user's record back afterwards.
        const TBookmark at = FDocumentsCDS->GetBookmark();
        for (const QModelIndex &row : rows)
            if (FGrid->Model()->setCurrentRow(row.row()))
                take();
        if (!at.isEmpty())
            FDocumentsCDS->GotoBookmark(at);
        // Walking the rows moved the grid's current row, which took the selection with it.
        FGrid->clearSelection();
        for (const QModelIndex &row : rows)
            FGrid->selectionModel()->select(row, QItemSelectionModel::Select |
                                                     QItemSelectionModel::Rows);
    }
    if (ids.isEmpty())
        return;
    if (!TSharePointAuthSession::EnsureAuthenticated(this)) {
        UpdateStatus();
        return;
    }
    QString folder, note;
    if (TSharePointConfig::DefaultDownloadFolderProvider)
        folder = TSharePointConfig::DefaultDownloadFolderProvider();
    if (!folder.isEmpty() && !QDir(folder).exists()) {
        // A configured folder that does not exist is treated like none, so the user is asked
        // below. The note is kept and added to the final message.
        note = SFolderMissing.arg(folder);
        folder.clear();
    }
    if (ids.size() > 1) {
        // One folder serves the whole batch, so it is asked for once; cancelling the choice ends
        // the command before anything is downloaded.
        if (folder.isEmpty())
            folder = Prompts().chooseDirectory(SChooseFolder.arg(ids.size()), QString());
        if (folder.isEmpty())
            return;
        int done = 0;
        QString firstFailure;
        const bool awaited = RunRequests(
            SProgressCaption,
            [&](const std::atomic<bool> &cancelled, const std::function<void(int)> &step) {
                // The cancel flag is read between files, so this loop starts no further file after
                // a cancel. Files already finished stay, and done counts them for the message.
                for (int i = 0; i < ids.size() && !cancelled; ++i) {
                    step(i);
                    // The target is chosen just before its own download, when the earlier files of
                    // the batch are already written, so that equal names within one batch are
                    // taken into account.
                    const QString target = UniqueTargetPath(folder, SafeLocalName(names.at(i)));
                    QString error;
                    if (TSharePointGraphClient::DownloadDocument(ids.at(i), target, error))
                        ++done;
                    else if (firstFailure.isEmpty())
                        firstFailure = names.at(i) + QStringLiteral(": ") + error;
                }
            },
            int(ids.size()),
            [this, &ids, &names](int i) {
                // The index counts from zero while the text counts from one: the first of three
                // files shows as 1 of 3.
                FStatusLabel->SetCaption(SDownloading.arg(i + 1).arg(ids.size()).arg(names.at(i)));
            });
        if (!awaited) {
            FStatusLabel->SetCaption(SDownloadCancelled.arg(done).arg(ids.size()).arg(folder));
            return;
        }
        // The folder and the failure text go into one arg call, which fills both places in a
        // single pass, so a "%1" inside the folder name is not mistaken for a place marker.
        FStatusLabel->SetCaption(
            (done == ids.size()
                 ? SDownloadedAll.arg(done).arg(folder)
                 : SDownloadedSome.arg(done).arg(ids.size()).arg(folder, firstFailure)) +
            note);
        return;
    }
    QString target;
    // A usable default folder saves without asking; otherwise the user names the file, and an
    // empty answer means the dialog was cancelled.
    if (!folder.isEmpty())
        target = UniqueTargetPath(folder, SafeLocalName(names.first()));
    else
        target = Prompts().chooseSaveFile(QString(), SafeLocalName(names.first()),
                                          QStringLiteral("All files (*)"));
    if (target.isEmpty())
        return;
    QString error;
    bool done = false;
    const bool awaited = RunRequests(
        SProgressCaption, [&](const std::atomic<bool> &, const std::function<void(int)> &) {
            done = TSharePointGraphClient::DownloadDocument(ids.first(), target, error);
        });
    // A cancel can come when the file is already complete, so done is checked here too and the
    // message then names the saved file.
    if (!awaited)
        FStatusLabel->SetCaption(done ? SCancelledAfterDownload + target : SCancelled);
    else
        FStatusLabel->SetCaption(done ? SDownloadedTo + target + note : error);
}

namespace documents {

// Shows the documents for MatchValue on the given page. The settings are shared by the whole
// program, so they are written on each call, before the panel sends its query, and the latest
// call's values hold for every panel.
void LoadMemberSharePointDocuments(QWidget *Page, const TSharePointSettings &Settings,
                                   const QString &MatchValue)
{
    if (!Page)
        return;
    TSharePointConfig::SiteURL = Settings.SiteURL;
    TSharePointConfig::TenantID = Settings.TenantID;
    TSharePointConfig::ClientID = Settings.ClientID;
    TSharePointConfig::RedirectURI = Settings.RedirectURI;
    TSharePointConfig::Scope = Settings.Scope;
    TSharePointConfig::LibraryName = Settings.LibraryName;
    TSharePointConfig::FilterFieldName = Settings.FilterFieldName;
    const QString downloads = Settings.DownloadDirectory;
    // The folder is captured by value, because the provider is called at download time, long after
    // the Settings reference may have ended.
    TSharePointConfig::DefaultDownloadFolderProvider = [downloads] { return downloads; };
    auto *panel = Page->findChild<TzbvSharePointManager *>();
    // The panel is created on the first call for a page and reused later, which keeps its grid and
    // status label. The page must come without a layout, since a widget accepts only one.
    if (!panel) {
        panel = new TzbvSharePointManager(Page);
        auto *layout = new QVBoxLayout(Page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }
    panel->LoadDocuments(MatchValue);
}

} // namespace documents
