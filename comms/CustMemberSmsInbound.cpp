/*
 * Shows the inbound texts in a grid, each row matched to a member by phone number, and installs
 * the SMS parts at start-up. The first show queues one fetch; its thread reports success or
 * failure through callbacks, and both end in finishFetch, which allows another load. A successful
 * page is cut down to inbound messages, its numbers are looked up together, and the rows go into
 * FRows, which the grid, the message memo and the Chat buttons read by row number. The install
 * function hands out a separate polling service for the main window and the callbacks that create
 * and refresh the member window's SMS tab.
 */
#include "comms/CustMemberSmsInbound.h"

#include "comms/CustMemberSmsTab.h"
#include "comms/core/BandwidthUtils.h"
#include "comms/core/MemberSms.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/CustYvqMemberNew.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"
#include "shell/core/InboundMessages.h"

#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QString TCustMemberSmsInboundForm::DatabaseName;

namespace {

using namespace member_sms_messages;

constexpr int InfoColumnWidth = 190;

// The order is shared by the header titles in the constructor and the value list in
// FillInboundSmsDataSet, so a new column goes into all three at the same place. icCount is the
// number of columns.
enum InboundColumn { icChat, icPhone, icDate, icMember, icCard, icInfo, icMessage, icCount };

/// The stored mobile number as members are matched by it: its last ten characters once "+",
/// "(", ")", "-", blanks and points are taken out. The index IX_MEMBER_MOBILE_TAIL is on this
/// very expression, so the engine finds the members of a page without reading every member.
const QString SMobileTail = QStringLiteral(
    "right(replace(replace(replace(replace(replace(replace(trim(m.home_mobile_phone), '+', ''), "
    "'(', ''), ')', ''), '-', ''), ' ', ''), '.', ''), 10)");
/// Numbers per look-up: a page of the relay's messages.
constexpr int TailsPerLookUp = 200;

/// A message's number made comparable with SMobileTail.
QString phoneTail(const QString &phone)
{
    // Takes out the same characters as SMobileTail, then keeps ten. "+1 (555) 010-2233" becomes
    // "15550102233" and then "5550102233", which also matches a number stored without the leading
    // 1. A number with fewer than ten characters left is kept whole.
    QString stripped;
    stripped.reserve(phone.size());
    for (const QChar c : phone)
        if (!QStringView(u"+()-. ").contains(c))
            stripped.append(c);
    return stripped.right(10);
}

/// The members of each number's tail, all of a page's numbers in one look-up. The numbers are
/// a table joined to the members (each found through the index) rather than an IN list, which
/// the engine would test by working the expression out again for every number.
QHash<QString, QList<member_sms::TPhoneMatch>> MembersWithPhones(const QStringList &phones,
                                                                 const QString &databaseName)
{
    // Several texts from one number need one look-up, so each tail is listed once, in the order
    // first seen. Without phones the list stays empty, no query runs and an empty hash is
    // returned.
    QStringList tails;
    QSet<QString> seen;
    for (const QString &phone : phones) {
        const QString tail = phoneTail(phone);
        if (!seen.contains(tail)) {
            seen.insert(tail);
            tails.append(tail);
        }
    }
    QHash<QString, QList<member_sms::TPhoneMatch>> matches;
    // With 450 different tails this runs three times, for 200, 200 and 50, since mid() stops at
    // the end of the list.
    for (qsizetype first = 0; first < tails.size(); first += TailsPerLookUp) {
        const QStringList batch = tails.mid(first, TailsPerLookUp);
        QStringList rows;
        // One single-row select per number, as rdb$database holds one row. The cast gives the
        // parameter a type, which the engine cannot work out in a select list. As varchar the tail
        // comes back without padding, so it equals the key that phoneTail makes.
        for (qsizetype i = 0; i < batch.size(); ++i)
            rows.append(
                QStringLiteral("select cast(:T%1 as varchar(20)) tail from rdb$database").arg(i));
        TLiteQuery q;
        q.SetDatabaseName(databaseName);
        // The where clause drops members without a mobile number; otherwise a message with an
        // empty number would match every one of them.
        q.SQL().SetText(QStringLiteral("select m.member_table_id, m.first_name, m.last_name, m.mi, "
                                       "m.card_number, v.tail from (") +
                        rows.join(QStringLiteral(" union all ")) +
                        QStringLiteral(") v join member m on ") + SMobileTail +
                        QStringLiteral(" = v.tail where trim(m.home_mobile_phone) <> ''"));
        // Names and values both come from the index in the batch, so T0 is bound to the first tail
        // of this batch, not of the whole list.
        for (qsizetype i = 0; i < batch.size(); ++i)
            q.ParamByName(QStringLiteral("T%1").arg(i)).SetAsString(batch.at(i));
        q.Open();
        // Field 5 is the tail as it was sent, the key under which FillInboundSmsDataSet looks the
        // members up. A number shared by two members gets two entries in its list. The other
        // fields are given by position, so they must stay in the order of TPhoneMatch's members.
        for (; !q.Eof(); q.Next())
            matches[q.Fields()[5]->AsString()].append(
                {q.Fields()[0]->AsInteger(), q.Fields()[1]->AsString(), q.Fields()[2]->AsString(),
                 q.Fields()[3]->AsString(), q.Fields()[4]->AsString()});
        q.Close();
    }
    return matches;
}

} // namespace

TCustMemberSmsInboundForm::TCustMemberSmsInboundForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("CustMemberSmsInboundForm"));
    SetCaption(QStringLiteral("Inbound Text Messages"));
    // Asked when a chat is started, not now, so a change of user is noticed. Without a main
    // database the user is empty.
    CurrentUser = [] { return AppDB ? AppDB->GetCurrentUserID() : QString(); };
    auto *layout = new QVBoxLayout(this);
    RecentLabel = new QLabel(QStringLiteral("Loading..."), this);
    layout->addWidget(RecentLabel);
    InboundGrid = new QTableWidget(0, icCount, this);
    InboundGrid->setObjectName(QStringLiteral("InboundGrid"));
    InboundGrid->setHorizontalHeaderLabels({QStringLiteral("Chat"), QStringLiteral("Cellphone"),
                                            QStringLiteral("Date"), QStringLiteral("Member"),
                                            QStringLiteral("Card #"), QStringLiteral("Info"),
                                            QStringLiteral("Message")});
    InboundGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InboundGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    InboundGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    InboundGrid->verticalHeader()->hide();
    InboundGrid->setWordWrap(true);
    InboundGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(InboundGrid, 3);
    MessageLabel = new QLabel(QStringLiteral("Loading..."), this);
    layout->addWidget(MessageLabel);
    MessageMemo = new QPlainTextEdit(this);
    MessageMemo->setReadOnly(true);
    layout->addWidget(MessageMemo, 1);
    resize(820, 460);
    // The row is -1 when the grid has no current cell, and FRows is emptied before the grid is
    // refilled, so both ends are checked before the message is read.
    connect(InboundGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        MessageMemo->setPlainText(row >= 0 && row < FRows.size() ? FRows[row].Message : QString());
    });
}

TCustMemberSmsInboundForm::~TCustMemberSmsInboundForm()
{
    // Set before the thread is stopped: a result that still arrives finds the flag and fills
    // nothing, nor does an error open a dialog.
    FIsClosing = true;
    if (FInboundThread)
        FInboundThread->Stop();
}

void TCustMemberSmsInboundForm::FormShow()
{
    TForm::FormShow();
    if (FInboundLoaded)
        return;
    // Set when the fetch is queued, not when it succeeds, so hiding and showing the window again
    // does not start another one.
    FInboundLoaded = true;
    // The main window sets DatabaseName right after showing the window: the fetch starts once
    // that is done.
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded(this, [this] { LoadInboundMessages(); }); },
        Qt::QueuedConnection);
}

void TCustMemberSmsInboundForm::FormClose(TCloseAction &Action)
{
    Action = caFree;
}

// Does nothing while the window closes or a fetch is under way. FInboundLoading stays set after
// this returns, until one of the two callbacks has run through finishFetch.
void TCustMemberSmsInboundForm::LoadInboundMessages()
{
    if (FIsClosing || FInboundLoading)
        return;
    // Without an account there is nothing to ask the relay for; the window says why it is empty.
    TTextCredentialSet c;
    c.Found = GetTextCredentials(c.UserName, c.Password, c.NumberFrom, DatabaseName);
    // A stored channel with a blank user name counts as no channel. This return comes before the
    // flag and the wait cursor are set, so there is nothing to undo.
    if (!c.Found || c.UserName.trimmed().isEmpty()) {
        RecentLabel->setText(member_sms_inbound_messages::SNoChannel);
        MessageLabel->setText(QStringLiteral("Message"));
        return;
    }
    FInboundLoading = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RecentLabel->setText(QStringLiteral("Loading..."));
    MessageLabel->setText(QStringLiteral("Loading..."));
    // Override cursors are stacked, so the one set above needs exactly one restore, also when
    // creating or starting the thread throws.
    const auto restore = qScopeGuard([this] {
        QGuiApplication::restoreOverrideCursor();
        RecentLabel->setText(QStringLiteral("Recent Messages"));
        MessageLabel->setText(QStringLiteral("Message"));
    });
    try {
        // The callbacks hold a guarded pointer rather than the bare window, because the window may
        // be gone by the time the relay answers; they then do nothing.
        QPointer<TCustMemberSmsInboundForm> self(this);
        FInboundThread = TRecentInboundMessagesThread::CreateWithCredentials(
            1, 200, c.UserName, c.Password, c.NumberFrom,
            [self](const QList<TSnsMessage> &messages) {
                if (self)
                    RunGuarded(self, [&] { self->OnInboundMessagesSuccess(messages); });
            },
            [self](const QString &message) {
                if (self)
                    RunGuarded(self, [&] { self->OnInboundMessagesError(message); });
            },
            this);
        FInboundThread->start();
    } catch (...) {
        // When the thread could not be created or started, no callback will come to clear the
        // flag, and later loads would be refused.
        FInboundLoading = false;
        throw;
    }
}

// Makes the form ready for another load. It lets go of the pointer but does not delete the thread,
// whose code may still be running the callback that led here.
void TCustMemberSmsInboundForm::finishFetch()
{
    FInboundLoading = false;
    FInboundThread = nullptr;
}

void TCustMemberSmsInboundForm::OnInboundMessagesSuccess(const QList<TSnsMessage> &messages)
{
    // As a guard it runs even when filling the grid throws, for example on a failed member
    // look-up; otherwise the form would count as loading for good.
    const auto done = qScopeGuard([this] { finishFetch(); });
    if (!FIsClosing)
        FillInboundSmsDataSet(messages);
}

void TCustMemberSmsInboundForm::OnInboundMessagesError(const QString &message)
{
    const auto done = qScopeGuard([this] { finishFetch(); });
    if (!FIsClosing)
        MessageDlg(SUnableToLoad + message, mtError, {mbOK});
}

void TCustMemberSmsInboundForm::FillInboundSmsDataSet(const QList<TSnsMessage> &messages)
{
    // Painting is held back until all rows, buttons and sizes are in place; the guard turns it on
    // again on every way out, a throwing look-up included.
    InboundGrid->setUpdatesEnabled(false);
    const auto enable = qScopeGuard([this] { InboundGrid->setUpdatesEnabled(true); });
    FRows.clear();
    // The relay's page can hold messages of other directions as well. Case and surrounding blanks
    // are ignored, so " IN " counts as inbound.
    const auto inbound = [](const TSnsMessage &m) {
        return m.direction.trimmed().compare(QLatin1String("in"), Qt::CaseInsensitive) == 0;
    };
    QStringList phones;
    for (const TSnsMessage &m : messages)
        if (inbound(m))
            phones.append(m.phoneNumberFrom.trimmed());
    // Looked up before the loop, so a page costs one query per batch of numbers instead of one per
    // message.
    const QHash<QString, QList<member_sms::TPhoneMatch>> members =
        MembersWithPhones(phones, DatabaseName);
    for (const TSnsMessage &m : messages) {
        if (!inbound(m))
            continue;
        TInboundRow row;
        row.PhoneNumber = m.phoneNumberFrom.trimmed();
        row.Date = m.requestTime.trimmed();
        row.Message = m.snsMessageText.trimmed();
        row.MessageId = m.id.trimmed();
        // The key is made by the same phoneTail as in the look-up. value() gives an empty list for
        // a number without members and adds nothing to the hash.
        const QList<member_sms::TPhoneMatch> matches = members.value(phoneTail(row.PhoneNumber));
        if (matches.isEmpty()) {
            row.Info = SMemberNotFound.arg(row.PhoneNumber);
        } else if (matches.size() == 1) {
            // A single match fills in the member. The trim removes the blank left at the end when
            // there is no middle initial. With none or several matches MemberTableId stays 0 and
            // Info gives the reason, which is what ChatBtnEditButtonClick relies on to refuse the
            // chat.
            const member_sms::TPhoneMatch &p = matches.first();
            row.MemberTableId = p.MemberTableId;
            row.CardNumber = p.CardNumber;
            row.MemberNames =
                QStringLiteral("%1 %2 %3").arg(p.LastName, p.FirstName, p.MI).trimmed();
        } else {
            row.Info = SMultipleMembers.arg(row.PhoneNumber);
        }
        FRows.append(row);
    }
    InboundGrid->setRowCount(int(FRows.size()));
    for (int r = 0; r < FRows.size(); ++r) {
        const TInboundRow &row = FRows[r];
        auto *chat = new QPushButton(QStringLiteral("Chat"), InboundGrid);
        chat->setToolTip(QStringLiteral("Click here to chat"));
        // The button remembers its row number, not the message, so the grid must keep the order of
        // FRows; sorting the grid would open the chat for the wrong member.
        connect(chat, &QPushButton::clicked, this,
                [this, r] { RunGuarded(this, [&] { ChatBtnEditButtonClick(r); }); });
        InboundGrid->setCellWidget(r, icChat, chat);
        // The empty first value stands for the Chat column, which holds a button, so that
        // values[c] lines up with InboundColumn.
        const QStringList values = {QString(),      row.PhoneNumber, row.Date,   row.MemberNames,
                                    row.CardNumber, row.Info,        row.Message};
        for (int c = icPhone; c < icCount; ++c)
            InboundGrid->setItem(r, c, new QTableWidgetItem(values[c]));
    }
    // The Info text wraps in a column of its own width, so the message stays in view.
    InboundGrid->resizeColumnsToContents();
    InboundGrid->setColumnWidth(icInfo, InfoColumnWidth);
    // Comes after the column widths are settled, since the height of a wrapped text depends on the
    // width of its column.
    InboundGrid->resizeRowsToContents();
    if (!FRows.isEmpty())
        InboundGrid->setCurrentCell(0, icPhone);
}

void TCustMemberSmsInboundForm::ChatBtnEditButtonClick(int row)
{
    if (row < 0 || row >= FRows.size())
        return;
    const TInboundRow &r = FRows[row];
    // 0 means no member or more than one was found, so there is no single member to chat with.
    if (r.MemberTableId == 0) {
        MessageDlg(SNoMemberToChat.arg(r.PhoneNumber), mtWarning, {mbOK});
        return;
    }
    ExecuteChatApplication(r.MemberTableId, r.MemberNames, r.PhoneNumber,
                           CurrentUser ? CurrentUser() : QString(), DatabaseName, QString());
}

// ---------------------------------------------------------------- start-up

namespace {

/// The main window's poll: the relay account of its database and one fetch on a thread.
class TInboundMessageService : public shell::IInboundMessageService
{
public:
    shell::TTextCredentials GetTextCredentials(const QString &databaseName) override
    {
        const TTextCredentialSet c = RequireTextCredentials(databaseName);
        return {c.UserName, c.Password, c.NumberFrom};
    }
    void StartRecentInboundMessages(const shell::TTextCredentials &credentials, int page,
                                    int perPage, shell::TInboundSuccessCallback onSuccess,
                                    shell::TInboundErrorCallback onError) override
    {
        auto *thread = TRecentInboundMessagesThread::CreateWithCredentials(
            page, perPage, credentials.UserName, credentials.Password, credentials.SendingNumber,
            [onSuccess](const QList<TSnsMessage> &messages) {
                // The poll gets the shell's own message type. A request time that is not ISO 8601
                // becomes an invalid date and the message is passed on all the same.
                shell::TInboundMessageList list;
                for (const TSnsMessage &m : messages)
                    list.append({m.id, m.phoneNumberFrom, m.snsMessageText,
                                 QDateTime::fromString(m.requestTime, Qt::ISODateWithMs)});
                if (onSuccess)
                    onSuccess(list);
            },
            [onError](const QString &message) {
                if (onError)
                    onError(message);
            });
        thread->start();
    }
};

bool optionOn(const QString &name)
{
    // An option that does not exist counts as off and is not looked up. The comparison is exact:
    // "true" or "1" is off as well.
    return OptionExists(name) && GlobalOptionByName(name)->AsString() == QStringLiteral("True");
}

} // namespace

void InstallMemberSmsParts()
{
    RegisterFormType<TCustMemberSmsInboundForm>();
    // The shell keeps being able to call the service after this function has returned, so it is
    // static and lives until the program ends.
    static TInboundMessageService service;
    shell::SetInboundMessageService(&service);
    // Starts from the services already set and replaces two of them, so the others survive.
    TMemberFormBaseServices services = MemberFormBaseServices();
    services.CreateSmsTab = [](QWidget *page, const QString &databaseName) -> QWidget * {
        auto *tab = TForm::Create<TCustMemberSmsTabForm>(page);
        // A page of the member window, not a window of its own.
        tab->setWindowFlags(Qt::Widget);
        tab->SetDatabaseName(databaseName);
        // The tab reads this option in FormShow and ShowOptInStatus, so it is set before the tab
        // is handed over to be shown and refreshed.
        tab->SetShowOptInButton(optionOn(QStringLiteral("ShowMemberSmsTabOptInButton")));
        CustMemberSmsTabForm = tab;
        // A newer tab may have taken over the global pointer, and the end of an older one must not
        // clear it. The pointer is just compared here, as the tab is already being destroyed.
        QObject::connect(tab, &QObject::destroyed, [tab] {
            if (CustMemberSmsTabForm == tab)
                CustMemberSmsTabForm = nullptr;
        });
        return tab;
    };
    // The member window hands the tab back as a plain widget. The cast gives null for a widget of
    // another class, and the call then does nothing.
    services.RefreshSmsTab = [](QWidget *tab, int memberTableId, const QString &databaseName) {
        if (auto *form = qobject_cast<TCustMemberSmsTabForm *>(tab))
            form->RefreshNotifications(memberTableId, databaseName);
    };
    SetMemberFormBaseServices(services);
}
