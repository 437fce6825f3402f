#pragma once

// The "Email Sync Management" window: the saved e-mail lists with their query files, the members
// each query chooses, and the keeping of the lists at the outside e-mail list service in step
// with them (comms/core/EmailSyncLists.h). A provider without the office's access token is not
// asked: the window says so and shows the saved lists and their members. Each request to the
// service waits off the window's thread behind a progress dialog; its Cancel ends the command,
// which the log notes.

#include "comms/EmailSyncInstall.h"
#include "comms/core/ConstantContactUtils.h"
#include "comms/core/EmailSyncLists.h"
#include "comms/core/SendGridUtils.h"
#include "framework/Entry.h"

#include <functional>
#include <memory>

class QAction;
class TButton;
class TCheckBox;
class TClientDataSet;
class TDataSource;
class TGroupBox;
class TLabel;
class TMemo;
class TPanel;
class TProgressBar;
class TSplitter;
class TzbvDBGrid;
class TzbvSQLDataSet;

enum TEmailSyncProvider { espConstantContact, espSendGrid };

namespace email_sync_window_messages {
/// Shown at the top of the window (and for a command that needs the service) when the chosen
/// provider has no access token: %1 is the provider's name.
inline const QString SNoAccount =
    QStringLiteral("The e-mail list service %1 is not set up: no access token is stored (option "
                   "ExternalEmailAccessToken). Saved lists and their members are shown; nothing "
                   "is sent to the service.");
} // namespace email_sync_window_messages

/// What the window takes from the rest of the program; an empty member keeps the default.
struct TEmailSyncServices
{
    /// An option's stored text; by default the program's options.
    std::function<QString(const QString &name)> ReadOption;
    /// The folder of the query files; by default the main window's.
    std::function<QString()> QueryFolder;
    /// The SQL of a query file with its run-time questions answered (empty when it cannot be
    /// loaded); by default the query tool's builder.
    std::function<QString(const QString &queryFile)> QuerySQL;
    /// The API host the providers talk to; by default their own.
    QString ProviderHost;
};
void SetEmailSyncServices(TEmailSyncServices services);
const TEmailSyncServices &GetEmailSyncServices();

class TCustomEmailSyncForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TCustomEmailSyncForm(QWidget *AOwner = nullptr);
    ~TCustomEmailSyncForm() override;

    void RefreshBtnClick();
    void UpdateOneBtnClick();
    void UpdateAllBtnClick();
    void DeleteListClick();
    void QueryFileBtnClick();
    void ImportStatusBtnClick();
    void EmailWebViewBtnClick();
    void ClearListBtnClick();
    void ClearAllListsBtnClick();
    void MembersGridDblClick();
    /// Shows the query members of the current saved row.
    void DisplayCurrentQueryList();
    void LogToMemo(const QString &text);

    TEmailProvider *Helper = nullptr;
    std::unique_ptr<TSendGridHelper> SendGridHelper;
    std::unique_ptr<TConstantContactHelper> ConstantContactHelper;
    TEmailSyncProvider Provider = espSendGrid;
    /// Whether a provider could be made (else the window closes, or shows the office's own
    /// lists when the provider has no access token).
    bool ProviderReady() const { return Helper != nullptr; }
    /// The provider is named but has no access token: nothing is sent to it.
    bool ServiceNotSetUp() const { return FNoAccount; }
    /// The progress bar's steps during the last update.
    int ProgressSteps = 0;

    TzbvSQLDataSet *ListsSDS = nullptr;
    TDataSource *ListsDS = nullptr;
    TClientDataSet *ProviderListsCDS = nullptr;
    TClientDataSet *ProviderContactsCDS = nullptr;
    TClientDataSet *QueryMembersCDS = nullptr;
    TDataSource *QueryMembersDS = nullptr;
    TClientDataSet *UpdateCDS = nullptr;
    TPanel *TopPanel = nullptr, *BottomPanel = nullptr, *ButtonPanel = nullptr;
    TLabel *HintLbl = nullptr, *LoadingLbl = nullptr, *NotSetUpLbl = nullptr;
    TGroupBox *ListsGB = nullptr, *MembersGB = nullptr;
    TSplitter *Splitter1 = nullptr;
    TzbvDBGrid *ListsGrid = nullptr, *MembersGrid = nullptr;
    TButton *QueryFileBtn = nullptr, *RefreshBtn = nullptr, *UpdateOneBtn = nullptr,
            *UpdateAllBtn = nullptr, *ClearListBtn = nullptr, *ClearAllListsBtn = nullptr,
            *EmailWebViewBtn = nullptr, *ImportStatusBtn = nullptr;
    TCheckBox *LogAllRequestsCB = nullptr;
    TMemo *LogMemo = nullptr;
    TProgressBar *ProgressBar = nullptr;
    QAction *DeleteList1 = nullptr, *ClearLog1 = nullptr;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    QString option(const QString &name) const;
    void chooseProvider();
    /// The saved rows and the current row's members, without the service.
    void loadSavedLists();
    /// True with a provider; else says why a command cannot reach the service.
    bool serviceReady();
    void connectProvider(TEmailProvider &provider);
    void updateList(const email_sync::TSyncListRow &row);
    email_sync::TSyncListRow currentRow() const;
    void setControlsEnabled(bool enabled);
    void listsAfterPost();
    QString queryFolder() const;
    QString querySQL(const QString &queryFile) const;

    bool FPosting = false;
    bool FNoAccount = false;
};

/// The concrete window the menu opens.
class TEmailSyncForm : public TCustomEmailSyncForm
{
    Q_OBJECT
public:
    using TCustomEmailSyncForm::TCustomEmailSyncForm;
};
