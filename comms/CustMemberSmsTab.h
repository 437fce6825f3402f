#pragma once

// The member window's text-message page: the member's mobile number and texting opt-in state,
// opt-in and opt-out requests, one direct text through a dialog, the chat program, the log of
// the member's texts and the relay's message history.

#include "comms/core/uMessageHubRestClient.h"
#include "platform/ui/Forms.h"

#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

/// The direct-text dialog: the message, its counter and Confirm.
class TCustMemberSmsDlgForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustMemberSmsDlgForm(QWidget *AOwner = nullptr);

    void MessageMemoEnter();
    void MessageMemoExit();
    void MessageMemoChange();
    /// The message as typed (the placeholder counts as no message).
    QString MessageText() const;

    QPlainTextEdit *MessageMemo = nullptr;
    QLabel *CounterLabel = nullptr, *NoticeLabel = nullptr;
    QPushButton *ConfirmBtn = nullptr, *CancelBtn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FShowingPlaceholder = true;
};

using TGetCellphoneNumberFunc = std::function<QString(int memberTableId)>;

class TCustMemberSmsTabForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustMemberSmsTabForm(QWidget *AOwner = nullptr);

    int Mtid() const { return FMtid; }
    const QString &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &name) { FDatabaseName = name; }
    TGetCellphoneNumberFunc OnGetCellphoneNumber;
    bool ShowOptInButton() const { return FShowOptInButton; }
    void SetShowOptInButton(bool on) { FShowOptInButton = on; }
    /// The logged-in user written into log rows; by default the main connection's user.
    std::function<QString()> CurrentUser;
    /// Shows the direct-text dialog; true and the text when confirmed. By default the dialog.
    std::function<bool(QString &text)> AskMessage;

    void RefreshNotifications(int memberTableId, const QString &databaseName);
    QString GetCellphoneNumber(int memberTableId);
    /// Shows the opt-in state of `flag` on the status line and the buttons.
    void ShowOptInStatus(const QString &flag);
    void OptInBtnClick();
    void OptOutBtnClick();
    void SendSmsBtnClick();
    void ParleyoBtnClick();
    void RefreshHistBtnClick();
    void PreviousBtnClick();
    void NextBtnClick();
    void CommsPCChange();
    int CurrentPage() const { return FCurrentPage; }
    QString OptInFlag() const { return FOptInFlag; }

    QGroupBox *OptInGroup = nullptr, *SendGroup = nullptr, *FullMessageGroup = nullptr;
    QPushButton *OptInBtn = nullptr, *SendSmsBtn = nullptr, *ParleyoBtn = nullptr,
                *RefreshHistBtn = nullptr, *PreviousBtn = nullptr, *NextBtn = nullptr;
    QLabel *CellphoneLabel = nullptr, *StatusLabel = nullptr, *PageLabel = nullptr;
    QTabWidget *CommsPC = nullptr;
    QTableWidget *LogGrid = nullptr, *HistoryGrid = nullptr;
    QPlainTextEdit *FullMessageMemo = nullptr;

protected:
    void FormShow() override;

private:
    void requestOptIn(bool optIn);
    void loadLog();
    void fillHistory(const QList<TSnsMessage> &messages);
    void logToCommnunicationLogTable(const QString &status, const QString &statusMessage,
                                     const QString &subject, const QString &body,
                                     const QString &phone);
    /// Stores the member's opt-in flag (a new row or the existing one).
    void updateMemberCommunication(int memberTableId, const QString &flag);

    int FMtid = 0;
    int FCurrentPage = 1;
    int FCurrentLimit = 10;
    QString FDatabaseName;
    bool FShowOptInButton = true;
    QString FCellphone;
    QString FOptInFlag;
    bool FOptInMeansOptOut = false;
};

/// The member SMS tab of the member window in use (none while no member window shows one).
extern TCustMemberSmsTabForm *CustMemberSmsTabForm;
