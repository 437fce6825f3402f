/*
 * Lets an office worker see a member's texts, change the member's opt-in, send a direct text and
 * start a chat. RefreshNotifications comes first: it sets the member, database and cellphone that
 * the other actions use, then shows the opt-in state and the log. Sending takes its text from the
 * dialog through AskMessage, writes a log entry and reloads the message history. The log comes
 * from the database, while the history is asked for page by page whenever its tab is opened or a
 * page button is clicked. The outside steps, such as asking for the message, the user or the
 * cellphone, are replaceable functions.
 */
#include "comms/CustMemberSmsTab.h"

#include "comms/core/BandwidthUtils.h"
#include "comms/core/MemberSms.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Set when the member window's SMS tab is created and cleared when that same tab is destroyed, so
// it can be null.
TCustMemberSmsTabForm *CustMemberSmsTabForm = nullptr;

namespace {

using namespace member_sms_messages;

// The message's place, counted from 0, in both the titles of LogGrid and the select list of
// loadLog; it moves when either of them changes.
constexpr int LogMessageColumn = 6;
constexpr int LogMessageWidth = 220;

const QString SGreen = QStringLiteral("color: green;");
const QString SRed = QStringLiteral("color: red;");
const QString SGrey = QStringLiteral("color: grey;");

// The titles decide the number of columns, and the last column takes up the spare width, so the
// longest or least predictable text belongs there.
QTableWidget *readOnlyGrid(const QStringList &titles, QWidget *parent)
{
    auto *grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(true);
    return grid;
}

// The row must already exist in the grid. The grid owns the new items and deletes those they
// replace, so a row can be filled again.
void setRow(QTableWidget *grid, int row, const QStringList &values)
{
    for (int c = 0; c < values.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(values[c]));
}

/// An ISO 8601 time in the program's short date and long time format, as it was received
/// (no change to local time); other text unchanged.
QString historyTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return text;
    // Rebuilding the value from its date and time parts drops the offset, so nothing is converted
    // later: a text ending in T14:05:00Z shows 14:05:00 in whatever time zone the PC is set to.
    time = QDateTime(time.date(), time.time());
    return DateTimeToStr(TDateTime::fromDateTime(time));
}

} // namespace

// ---------------------------------------------------------------- dialog

TCustMemberSmsDlgForm::TCustMemberSmsDlgForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("CustMemberSmsDlgForm"));
    SetCaption(QStringLiteral("Send SMS"));
    SetPosition(poMainFormCenter);
    auto *layout = new QVBoxLayout(this);
    // The hint is real text in the memo, not Qt's own placeholder, so every method that reads the
    // memo has to compare with SPlaceholder first.
    MessageMemo = new QPlainTextEdit(SPlaceholder, this);
    MessageMemo->setObjectName(QStringLiteral("MessageMemo"));
    MessageMemo->setStyleSheet(SGrey);
    // Focus changes have no signal on the memo; the filter is how the form learns when to remove
    // the hint and when to put it back.
    MessageMemo->installEventFilter(this);
    layout->addWidget(MessageMemo, 1);
    auto *bottom = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    CounterLabel = new QLabel(this);
    NoticeLabel =
        new QLabel(QStringLiteral("Replies to this message will not be monitored."), this);
    QFont bold = NoticeLabel->font();
    bold.setBold(true);
    NoticeLabel->setFont(bold);
    texts->addWidget(CounterLabel);
    texts->addWidget(NoticeLabel);
    bottom->addLayout(texts, 1);
    ConfirmBtn = new QPushButton(QStringLiteral("Confirm"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    bottom->addWidget(ConfirmBtn);
    bottom->addWidget(CancelBtn);
    layout->addLayout(bottom);
    resize(480, 300);
    connect(MessageMemo, &QPlainTextEdit::textChanged, this, [this] { MessageMemoChange(); });
    // The result is set before the dialog closes, because AskMessage tells a confirmed message
    // from a cancelled one by what ShowModal returns.
    connect(ConfirmBtn, &QPushButton::clicked, this, [this] {
        SetModalResult(mrOk);
        close();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        SetModalResult(mrCancel);
        close();
    });
    // The memo got its first text before textChanged was connected, so the counter is brought up
    // to date by hand once.
    MessageMemoChange();
}

bool TCustMemberSmsDlgForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MessageMemo) {
        if (event->type() == QEvent::FocusIn)
            MessageMemoEnter();
        else if (event->type() == QEvent::FocusOut)
            MessageMemoExit();
    }
    // The event is passed on after the hint has been handled; swallowing it here would keep the
    // memo from getting its cursor.
    return TForm::eventFilter(watched, event);
}

// Clears the memo when it holds nothing but the hint. Text typed earlier stays when the user comes
// back to the memo. Clearing fires textChanged, so MessageMemoChange then disables Confirm until
// something is typed.
void TCustMemberSmsDlgForm::MessageMemoEnter()
{
    if (MessageMemo->toPlainText().trimmed() != SPlaceholder)
        return;
    MessageMemo->clear();
    MessageMemo->setStyleSheet(QString());
}

// A memo left with blanks or line breaks alone counts as empty and gets the grey hint back.
void TCustMemberSmsDlgForm::MessageMemoExit()
{
    if (!MessageMemo->toPlainText().trimmed().isEmpty())
        return;
    MessageMemo->setPlainText(SPlaceholder);
    MessageMemo->setStyleSheet(SGrey);
}

// Runs on every change of the text, including those made by the two focus methods. A blank message
// cannot be confirmed. The counter gets the untrimmed text, the same that MessageText returns, so
// blanks at the ends are counted too; for the hint it stays empty.
void TCustMemberSmsDlgForm::MessageMemoChange()
{
    const QString text = MessageMemo->toPlainText();
    ConfirmBtn->setEnabled(!text.trimmed().isEmpty());
    CounterLabel->setText(text.trimmed() != SPlaceholder ? member_sms::MessageCounterText(text)
                                                         : QString());
}

// The hint is turned into an empty string so that it is not taken for a message. Typed text is
// returned as it stands, with its outer blanks.
QString TCustMemberSmsDlgForm::MessageText() const
{
    const QString text = MessageMemo->toPlainText();
    return text.trimmed() == SPlaceholder ? QString() : text;
}

// ---------------------------------------------------------------- tab

TCustMemberSmsTabForm::TCustMemberSmsTabForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("CustMemberSmsTabForm"));
    SetCaption(QStringLiteral("Member SMS"));
    SetBorderStyle(bsNone);
    CurrentUser = [] { return AppDB ? AppDB->GetCurrentUserID() : QString(); };
    // Gives false and leaves the text alone unless the dialog was confirmed. The dialog has the
    // top-level window as its parent, but the unique_ptr deletes it first, at the end of each
    // call; otherwise the dialogs would pile up until that window closes.
    AskMessage = [this](QString &text) {
        std::unique_ptr<TCustMemberSmsDlgForm> dialog(
            TForm::Create<TCustMemberSmsDlgForm>(window()));
        if (dialog->ShowModal() != mrOk)
            return false;
        text = dialog->MessageText();
        return true;
    };

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    OptInGroup = new QGroupBox(QStringLiteral("Opt-In"), this);
    auto *optIn = new QGridLayout(OptInGroup);
    OptInBtn = new QPushButton(QStringLiteral("Opt-in"), OptInGroup);
    OptInBtn->setObjectName(QStringLiteral("OptInBtn"));
    optIn->addWidget(OptInBtn, 0, 0, 2, 1);
    optIn->addWidget(new QLabel(QStringLiteral("Member Cellphone:"), OptInGroup), 0, 1);
    CellphoneLabel = new QLabel(OptInGroup);
    optIn->addWidget(CellphoneLabel, 0, 2);
    optIn->addWidget(new QLabel(QStringLiteral("Status:"), OptInGroup), 1, 1);
    StatusLabel = new QLabel(OptInGroup);
    StatusLabel->setWordWrap(true);
    optIn->addWidget(StatusLabel, 1, 2);
    optIn->setColumnStretch(2, 1);
    top->addWidget(OptInGroup, 3);
    SendGroup = new QGroupBox(QStringLiteral("Send"), this);
    auto *send = new QHBoxLayout(SendGroup);
    SendSmsBtn = new QPushButton(QStringLiteral("Send Direct SMS"), SendGroup);
    SendSmsBtn->setObjectName(QStringLiteral("SendSmsBtn"));
    ParleyoBtn = new QPushButton(QStringLiteral("Chat"), SendGroup);
    ParleyoBtn->setObjectName(QStringLiteral("ParleyoBtn"));
    send->addWidget(SendSmsBtn);
    send->addWidget(ParleyoBtn);
    top->addWidget(SendGroup, 1);
    layout->addLayout(top);

    CommsPC = new QTabWidget(this);
    CommsPC->setObjectName(QStringLiteral("CommsPC"));
    // These eight titles are in the order of the columns in loadLog's select, which fills the
    // cells by position.
    LogGrid =
        readOnlyGrid({QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Source"),
                      QStringLiteral("Type"), QStringLiteral("Subject"), QStringLiteral("Number"),
                      QStringLiteral("Message"), QStringLiteral("Status Message")},
                     CommsPC);
    CommsPC->addTab(LogGrid, QStringLiteral("Log"));
    auto *history = new QWidget(CommsPC);
    auto *historyLayout = new QVBoxLayout(history);
    // fillHistory gives its values in this order, and the handler at the end of this constructor
    // reads the message from column 4, the last.
    HistoryGrid =
        readOnlyGrid({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Time"),
                      QStringLiteral("Direction"), QStringLiteral("Message")},
                     history);
    historyLayout->addWidget(HistoryGrid, 2);
    FullMessageGroup = new QGroupBox(QStringLiteral("Full Message"), history);
    auto *full = new QVBoxLayout(FullMessageGroup);
    FullMessageMemo = new QPlainTextEdit(FullMessageGroup);
    FullMessageMemo->setReadOnly(true);
    full->addWidget(FullMessageMemo);
    historyLayout->addWidget(FullMessageGroup, 1);
    auto *buttons = new QHBoxLayout;
    RefreshHistBtn = new QPushButton(QStringLiteral("Refresh History"), history);
    PreviousBtn = new QPushButton(QStringLiteral("<<"), history);
    NextBtn = new QPushButton(QStringLiteral(">>"), history);
    PageLabel = new QLabel(SPage.arg(1), history);
    buttons->addWidget(RefreshHistBtn);
    buttons->addWidget(PreviousBtn);
    buttons->addWidget(NextBtn);
    buttons->addWidget(PageLabel);
    buttons->addStretch(1);
    historyLayout->addLayout(buttons);
    CommsPC->addTab(history, QStringLiteral("Message History"));
    layout->addWidget(CommsPC, 1);
    PreviousBtn->setEnabled(false);

    // One button serves both ways. What it does is decided at the click, by the state
    // ShowOptInStatus last showed, so the action agrees with the button's caption.
    connect(OptInBtn, &QPushButton::clicked, this, [this] {
        RunGuarded(this, [&] { FOptInMeansOptOut ? OptOutBtnClick() : OptInBtnClick(); });
    });
    connect(SendSmsBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCustMemberSmsTabForm::SendSmsBtnClick));
    connect(ParleyoBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCustMemberSmsTabForm::ParleyoBtnClick));
    connect(RefreshHistBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCustMemberSmsTabForm::RefreshHistBtnClick));
    connect(PreviousBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TCustMemberSmsTabForm::PreviousBtnClick));
    connect(NextBtn, &QPushButton::clicked, this, GuardedSlot(this, &TCustMemberSmsTabForm::NextBtnClick));
    connect(CommsPC, &QTabWidget::currentChanged, this,
            GuardedSlot(this, &TCustMemberSmsTabForm::CommsPCChange));
    // The grid reports row -1 when it has no current cell, and a row may not have its item yet;
    // both cases empty the memo.
    connect(HistoryGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem *item = row >= 0 ? HistoryGrid->item(row, 4) : nullptr;
        FullMessageMemo->setPlainText(item ? item->text() : QString());
    });
}

void TCustMemberSmsTabForm::FormShow()
{
    TForm::FormShow();
    OptInBtn->setVisible(FShowOptInButton);
    // The chat button appears when either of the two checks finds the chat program.
    ParleyoBtn->setVisible(ParleyoAppExists() || ParleyoAppExistsDev());
    IsBandwidthUtilsLocalHost = false;
    // Each show starts the history over at page 1 with a limit of ten messages;
    // RefreshHistBtnClick passes both values on.
    FCurrentPage = 1;
    FCurrentLimit = 10;
}

// Points the tab at a member. The order matters: the cellphone look-up and loadLog read the two
// fields set first, and the status text may quote the cellphone, so that is read before
// ShowOptInStatus.
void TCustMemberSmsTabForm::RefreshNotifications(int memberTableId, const QString &databaseName)
{
    FMtid = memberTableId;
    FDatabaseName = databaseName;
    GetCellphoneNumber(memberTableId);
    ShowOptInStatus(member_sms::EnsureMemberOptIn(memberTableId, databaseName));
    loadLog();
}

// Uses the replacement function when one is set, otherwise the member's record. Besides returning
// the number it stores it in FCellphone, which the opt-in requests, the chat and the history use,
// so calling it also changes what those work with.
QString TCustMemberSmsTabForm::GetCellphoneNumber(int memberTableId)
{
    FCellphone = OnGetCellphoneNumber ? OnGetCellphoneNumber(memberTableId)
                                      : member_sms::MemberCellphone(memberTableId, FDatabaseName);
    CellphoneLabel->setText(FCellphone);
    return FCellphone;
}

// Starts from the state of a member who has not opted in and changes it for "T": sending is
// allowed and the button turns into Opt-out. "F" gives the refusal text when the opt-in button is
// in use. "F" without that button, and an empty or unknown flag, give the text that names the
// cellphone and the opt-in site.
void TCustMemberSmsTabForm::ShowOptInStatus(const QString &flag)
{
    FOptInFlag = flag;
    FOptInMeansOptOut = false;
    OptInBtn->setText(QStringLiteral("Opt-in"));
    OptInBtn->setStyleSheet(SGreen);
    SendSmsBtn->setEnabled(false);
    if (flag == QLatin1String("T")) {
        SendSmsBtn->setEnabled(true);
        FOptInMeansOptOut = true;
        OptInBtn->setText(QStringLiteral("Opt-out"));
        OptInBtn->setStyleSheet(SRed);
        StatusLabel->setText(SCanReceive);
        StatusLabel->setStyleSheet(SGreen);
    } else if (flag == QLatin1String("F") && FShowOptInButton) {
        StatusLabel->setText(SCannotReceive);
        StatusLabel->setStyleSheet(SRed);
    } else {
        StatusLabel->setText(SNoRecord.arg(FCellphone, member_sms::OptInSiteUrl()));
        StatusLabel->setStyleSheet(SGrey);
    }
}

// Asks the user, then the relay, and stores the flag after that. When the relay call throws, the
// stored flag and the button stay as they were. Opting in, for example, sends the one number, logs
// the relay's answer, stores "T" and leaves the button reading Opt-out.
void TCustMemberSmsTabForm::requestOptIn(bool optIn)
{
    if (MessageDlg(optIn ? SConfirmOptIn : SConfirmOptOut, mtConfirmation, mbYesNo) != mrYes)
        return;
    const QString answer =
        optIn ? BulkOptIn({FCellphone}, FDatabaseName) : BulkOptOut({FCellphone}, FDatabaseName);
    const QString user = CurrentUser ? CurrentUser() : QString();
    logToCommnunicationLogTable(QStringLiteral("STATUS"),
                                (optIn ? SOptInBy : SOptOutBy).arg(user, answer),
                                QStringLiteral("STATUS"), QString(), FCellphone);
    const QString flag = optIn ? QStringLiteral("T") : QStringLiteral("F");
    updateMemberCommunication(FMtid, flag);
    ShowOptInStatus(flag);
}

void TCustMemberSmsTabForm::updateMemberCommunication(int memberTableId, const QString &flag)
{
    member_sms::SetMemberOptIn(memberTableId, flag, FDatabaseName);
}

void TCustMemberSmsTabForm::OptInBtnClick()
{
    requestOptIn(true);
}

void TCustMemberSmsTabForm::OptOutBtnClick()
{
    requestOptIn(false);
}

void TCustMemberSmsTabForm::SendSmsBtnClick()
{
    // ShowOptInStatus already disables the button for such members; the test here also covers a
    // call that does not come from the button.
    if (FOptInFlag != QLatin1String("T")) {
        MessageDlg(SNotOptedIn.arg(member_sms::OptInSiteHost()), mtInformation, {mbOK});
        return;
    }
    // Read again at the moment of sending, so a number changed since the tab was refreshed is the
    // one used, shown and later asked for in the history.
    const QString phone = GetCellphoneNumber(FMtid);
    if (phone.trimmed().isEmpty()) {
        MessageDlg(SNoCellphone, mtWarning, {mbOK});
        return;
    }
    QString text;
    // A cancelled dialog ends the send here, before the relay is called or a log entry is written.
    if (!AskMessage || !AskMessage(text))
        return;
    // When this throws, the lines below are skipped, so no entry with the status SENT is written
    // for a text that failed.
    const QString answer = SendText(phone, text, FDatabaseName);
    const QString user = CurrentUser ? CurrentUser() : QString();
    // The text is out: a log that cannot be written must not read as a failed send.
    try {
        logToCommnunicationLogTable(QStringLiteral("SENT"), SSentBy.arg(user, answer),
                                    QStringLiteral("DIRECT SMS"), text, phone);
    } catch (const Exception &e) {
        MessageDlg(SSentNotLogged.arg(phone, e.Message()), mtWarning, {mbOK});
        // The history comes from the relay, not from the log table, so it is refreshed here too.
        // The return keeps the plain success message from following the warning.
        RefreshHistBtnClick();
        return;
    }
    MessageDlg(SMessageSent, mtConfirmation, {mbOK});
    RefreshHistBtnClick();
}

// Adds one entry for the current member and reloads the log grid, so the new entry shows at once.
// Opt-in changes and direct texts both go through here.
void TCustMemberSmsTabForm::logToCommnunicationLogTable(const QString &status,
                                                        const QString &statusMessage,
                                                        const QString &subject, const QString &body,
                                                        const QString &phone)
{
    member_sms::TDirectSmsLog entry;
    entry.MemberTableId = FMtid;
    entry.Status = status;
    entry.StatusMessage = statusMessage;
    entry.Subject = subject;
    entry.Body = body;
    entry.PhoneNumber = phone;
    entry.UserName = CurrentUser ? CurrentUser() : QString();
    member_sms::LogToCommunicationLogTable(entry, FDatabaseName);
    loadLog();
}

void TCustMemberSmsTabForm::loadLog()
{
    TLiteQuery q;
    q.SetDatabaseName(FDatabaseName);
    // The columns are in the order of the grid's titles. An entry whose body is null shows its
    // subject in the Message column.
    q.SQL().SetText(QStringLiteral(
        "SELECT r.COMMUNICATION_LOG_ID, r.LOG_DATE, r.COMMUNICATION_SOURCE, "
        "r.COMMUNICATION_CHANNEL, r.MESSAGE_SUBJECT, r.COMMUNICATION_ADDRESS, "
        "coalesce(r.message_body, r.message_subject) as message_coalesce, r.STATUS_MESSAGE "
        "FROM COMMUNICATION_LOG r where r.member_table_id = :member_table_id and "
        "r.COMMUNICATION_CHANNEL = 'SMS' order by r.LOG_DATE desc"));
    q.ParamByName(QStringLiteral("member_table_id")).SetAsInteger(FMtid);
    q.Open();
    // Emptied after the query has opened, so a query that fails leaves the earlier rows on the
    // screen.
    LogGrid->setRowCount(0);
    for (int row = 0; !q.Eof(); q.Next(), ++row) {
        LogGrid->insertRow(row);
        QStringList values;
        for (int c = 0; c < 8; ++c)
            values << q.Fields()[c]->AsString();
        setRow(LogGrid, row, values);
    }
    q.Close();
    // Message texts wrap in a column of their own width; the status message takes the rest.
    LogGrid->resizeColumnsToContents();
    // The fixed width replaces the one just worked out from the contents, and the row heights come
    // last because they depend on how the text wraps in it.
    LogGrid->setColumnWidth(LogMessageColumn, LogMessageWidth);
    LogGrid->resizeRowsToContents();
}

void TCustMemberSmsTabForm::ParleyoBtnClick()
{
    TLiteQuery q;
    q.SetDatabaseName(FDatabaseName);
    q.SQL().SetText(QStringLiteral("select first_name, last_name, mi from member where "
                                   "member_table_id = :member_table_id"));
    q.ParamByName(QStringLiteral("member_table_id")).SetAsInteger(FMtid);
    q.Open();
    // A member who is not found gives an empty name and the chat is still started with the id and
    // cellphone. The name is in the order first, last, middle initial; the trim removes the blank
    // left by a missing initial.
    const QString name = q.Eof() ? QString()
                                 : QStringLiteral("%1 %2 %3")
                                       .arg(q.Fields()[0]->AsString(), q.Fields()[1]->AsString(),
                                            q.Fields()[2]->AsString())
                                       .trimmed();
    q.Close();
    ExecuteChatApplication(FMtid, name, FCellphone, CurrentUser ? CurrentUser() : QString(),
                           FDatabaseName, QString());
}

// Loads the current page of the history and waits for it. The page buttons change FCurrentPage
// first and then call this, as do opening the tab and sending a text.
void TCustMemberSmsTabForm::RefreshHistBtnClick()
{
    PageLabel->setText(SPage.arg(FCurrentPage));
    RefreshHistBtn->setText(QStringLiteral("Loading..."));
    // All three start a request, so they are off until this one has finished.
    for (QPushButton *b : {RefreshHistBtn, PreviousBtn, NextBtn})
        b->setEnabled(false);
    CommsPC->setTabText(1, QStringLiteral("Loading..."));
    // The request below holds up the event loop, so the "Loading..." texts are painted now. User
    // input is left out, or a click handled here could start a second request inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Also runs when the request throws, so the buttons come back after a failed load. Previous
    // stays off on page 1, which keeps the page number from falling below 1.
    const auto restore = qScopeGuard([this] {
        RefreshHistBtn->setText(QStringLiteral("Refresh History"));
        RefreshHistBtn->setEnabled(true);
        PreviousBtn->setEnabled(FCurrentPage > 1);
        NextBtn->setEnabled(true);
        CommsPC->setTabText(1, QStringLiteral("Message History"));
    });
    fillHistory(MessageHistory(FCellphone, FCurrentPage, FCurrentLimit, FDatabaseName, true));
}

void TCustMemberSmsTabForm::fillHistory(const QList<TSnsMessage> &messages)
{
    QList<TSnsMessage> sorted = messages;
    // By id, newest first: numeric ids compare as numbers.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TSnsMessage &a, const TSnsMessage &b) {
        // Compared as text, "99" would come before "100"; as numbers, 100 is the newer one and
        // comes first. Ids too large for 64 bits or not numeric are compared as text.
        bool aNumber = false, bNumber = false;
        const qlonglong x = a.id.toLongLong(&aNumber), y = b.id.toLongLong(&bNumber);
        if (aNumber && bNumber)
            return x > y;
        return a.id > b.id;
    });
    // Sets the exact number of rows for this page: surplus rows of a longer page go away, and the
    // cells of the others are replaced below.
    HistoryGrid->setRowCount(int(sorted.size()));
    for (int row = 0; row < sorted.size(); ++row) {
        const TSnsMessage &m = sorted[row];
        setRow(HistoryGrid, row,
               {m.phoneNumberFrom, m.phoneNumberTo, historyTime(m.requestTime), m.direction,
                m.snsMessageText});
    }
    if (!sorted.isEmpty())
        HistoryGrid->setCurrentCell(0, 0);
    else
        FullMessageMemo->clear();
}

void TCustMemberSmsTabForm::PreviousBtnClick()
{
    --FCurrentPage;
    RefreshHistBtnClick();
}

void TCustMemberSmsTabForm::NextBtnClick()
{
    // From page 1 this asks for page 2, and once that is loaded Previous is enabled.
    ++FCurrentPage;
    RefreshHistBtnClick();
}

// Index 1 is Message History, the second tab added; RefreshHistBtnClick uses the same index for
// the tab's caption. The history is loaded each time the tab is opened, so the relay is not asked
// while the user stays on the log.
void TCustMemberSmsTabForm::CommsPCChange()
{
    if (CommsPC->currentIndex() == 1)
        RefreshHistBtnClick();
}
