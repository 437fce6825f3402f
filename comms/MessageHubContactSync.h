#pragma once

// The message hub contact sync window: the hub's contacts a page at a time beside the members
// they are tied to, matching by hand, and the write-back of every matched contact.

#include "comms/core/ContactSyncRules.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TMessageHubContactSyncForm : public TForm
{
    Q_OBJECT

public:
    explicit TMessageHubContactSyncForm(QWidget *AOwner = nullptr);
    ~TMessageHubContactSyncForm() override;

    /// The database the account and members are read from.
    QString DatabaseName;
    /// The chosen member's key, 0 when none was chosen; by default the member search.
    std::function<int()> ChooseMember;
    /// Whether the user is the database administrator; by default read from the connection.
    std::function<bool()> IsAdministrator;

    void Login();
    void ListPage(int page);
    /// The Search button of a row.
    void SearchMember(int row);
    void SyncContacts();

    const QList<TSyncContactRow> &Rows() const { return FRows; }
    int CurrentPage() const { return FCurrentPage; }

    QPushButton *btnLogin = nullptr, *btnList = nullptr, *btnPrior = nullptr, *btnNext = nullptr,
                *btnSync = nullptr;
    QComboBox *cbListOptions = nullptr;
    QLabel *lblPage = nullptr;
    QTableWidget *grdContacts = nullptr, *grdDevices = nullptr;
    QPlainTextEdit *mmLog = nullptr;
    QProgressBar *pbGauge = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void log(const QString &line);
    void showRows();
    void showDevices(int row);
    void readGrid();

    TPushAccount FAccount;
    std::unique_ptr<TMessageHubRestClient> FMsgHubClient;
    int FCurrentPage = 1;
    QList<TSyncContactRow> FRows;
};

void InstallMessageHubContactSyncForm();
