#pragma once

// The member window's "SharePoint" page: the documents a SharePoint library holds for the
// record on screen, with sign-in, refresh, open and download. Requests run off the window's
// thread behind a progress dialog with Cancel; their results are shown on the window's thread.
// Errors show in the status label; nothing raises to the caller.

#include "platform/ui/ExtCtrls.h"

#include <QVector>

class TButton;
class TClientDataSet;
class TDataSource;
class TLabel;
class TzbvDBGrid;
struct TSharePointDocument;

namespace sharepoint_panel_messages {
inline const QString SNotConnected = QStringLiteral("Not connected to SharePoint.");
inline const QString SConnected = QStringLiteral("Connected to SharePoint.");
inline const QString SConnectedAs = QStringLiteral("Connected to SharePoint as ");
inline const QString SDownloading = QStringLiteral("Downloading %1 of %2: %3");
inline const QString SDownloadedAll = QStringLiteral("Downloaded %1 documents to %2");
inline const QString SDownloadedSome =
    QStringLiteral("Downloaded %1 of %2 documents to %3. First failure - %4");
inline const QString SDownloadedTo = QStringLiteral("Downloaded to ");
inline const QString SFolderMissing =
    QStringLiteral(" (your default SharePoint folder \"%1\" was not found)");
inline const QString SChooseFolder =
    QStringLiteral("Choose a folder for the %1 selected documents");
/// The progress dialog while SharePoint is asked, off the window's thread.
inline const QString SProgressCaption = QStringLiteral("SharePoint");
inline const QString SCancelled = QStringLiteral("Cancelled.");
/// A download finished before its Cancel was seen: the file is there.
inline const QString SCancelledAfterDownload = QStringLiteral("Cancelled; already downloaded to ");
inline const QString SDownloadCancelled =
    QStringLiteral("Cancelled: downloaded %1 of %2 documents to %3");
} // namespace sharepoint_panel_messages

class TzbvSharePointManager : public TPanel
{
    Q_OBJECT

public:
    explicit TzbvSharePointManager(QWidget *AOwner = nullptr);

    TzbvDBGrid *DocumentGrid() const { return FGrid; }
    TClientDataSet *DocumentsDataSet() const { return FDocumentsCDS; }
    bool IsAuthenticated() const;
    TLabel *StatusLabel() const { return FStatusLabel; }

    void LoadDocuments(const QString &AMatchValue);
    void LoginClick();
    void RefreshClick();
    void OpenClick();
    void DownloadClick();
    /// The folder where Open puts a document: the user's cache folder + "TallyhallSharePoint" +
    /// the item's identifier as one safe path segment.
    static QString OpenFolder(const QString &ItemID);

    TPanel *FTopPanel;
    TButton *FRefreshBtn;
    TButton *FLoginBtn;
    TButton *FOpenBtn;
    TButton *FDownloadBtn;

private:
    void UpdateStatus();
    void FillGrid(const QVector<TSharePointDocument> &Documents);
    void EmptyGrid();

    TLabel *FStatusLabel;
    TzbvDBGrid *FGrid;
    TDataSource *FDataSource;
    TClientDataSet *FDocumentsCDS;
    QString FLastMatchValue;
};

struct TSharePointSettings;
namespace documents {
/// Makes (once) the panel on the member window's SharePoint page, writes the settings and
/// loads the documents of the match value.
void LoadMemberSharePointDocuments(QWidget *Page, const TSharePointSettings &Settings,
                                   const QString &MatchValue);
} // namespace documents
