#pragma once

// "Inbound Text Messages": the newest texts members sent to the union's number, each matched
// to a member by mobile number, with the chat program a click away for a matched member. An
// office without a text-message channel is told so in the window; nothing is fetched.

#include "comms/core/uMessageHubRestClient.h"
#include "platform/ui/Forms.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TRecentInboundMessagesThread;

namespace member_sms_inbound_messages {
/// Shown above the empty list when the database holds no text-message channel with an account.
inline const QString SNoChannel =
    QStringLiteral("No text-message channel is set up for this office, so there are no inbound "
                   "texts to show.");
} // namespace member_sms_inbound_messages

class TCustMemberSmsInboundForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ GetDatabaseName WRITE SetDatabaseName)

public:
    explicit TCustMemberSmsInboundForm(QWidget *AOwner = nullptr);
    ~TCustMemberSmsInboundForm() override;

    /// The alias credentials are read and members matched on, shared by every window.
    static QString DatabaseName;
    static QString GetDatabaseName() { return DatabaseName; }
    static void SetDatabaseName(const QString &name) { DatabaseName = name; }

    /// One row of the grid.
    struct TInboundRow
    {
        QString PhoneNumber, Date, MemberNames, CardNumber, Info, Message, MessageId;
        int MemberTableId = 0;
    };

    /// Starts the fetch of the newest texts; without a channel (or its account) it only says so
    /// in RecentLabel.
    void LoadInboundMessages();
    void OnInboundMessagesSuccess(const QList<TSnsMessage> &messages);
    void OnInboundMessagesError(const QString &message);
    void FillInboundSmsDataSet(const QList<TSnsMessage> &messages);
    void ChatBtnEditButtonClick(int row);
    const QList<TInboundRow> &Rows() const { return FRows; }
    bool InboundLoading() const { return FInboundLoading; }
    /// The database user handed to the chat program; by default the main connection's user.
    std::function<QString()> CurrentUser;

    QLabel *RecentLabel = nullptr, *MessageLabel = nullptr;
    QTableWidget *InboundGrid = nullptr;
    QPlainTextEdit *MessageMemo = nullptr;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    void finishFetch();

    bool FInboundLoading = false;
    bool FInboundLoaded = false;
    bool FIsClosing = false;
    QPointer<TRecentInboundMessagesThread> FInboundThread;
    QList<TInboundRow> FRows;
};

/// Registers the inbound texts window, the member SMS tab of the member window and the main
/// window's inbound-text service. Called once at start-up.
void InstallMemberSmsParts();
