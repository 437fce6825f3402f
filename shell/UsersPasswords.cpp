/*
 * Carries out the user commands of the main window: adding a user, changing one's own or another
 * user's password, and refreshing permissions. The password commands share one path: build the
 * edits, let usersPwAsk show them and validate on OK, then do the work and show the returned
 * message. Adding a user, changing another's password and refreshing permissions go through
 * usersPwRunAdmin, which opens a separate attachment; changing one's own password calls
 * ChangeOwnPassword with the main connection's parameters instead. Either way the main
 * connection's identity is taken before the work and compared after it.
 */
#include "shell/UsersPasswords.h"

#include "controls/frmValidatedPopup.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"
#include "shell/core/SecurityAdmin.h"

#include <QComboBox>
#include <exception>
#include <memory>

using namespace security;

namespace {

/// A masked or plain edit for the question dialog, owned by `holder`.
TEdit *usersPwEdit(QWidget *holder, bool masked)
{
    // The caller's holder must outlive each use of the edit, including reads after the dialog has
    // closed.
    auto *edit = new TEdit(holder);
    if (masked)
        edit->SetPasswordChar(QStringLiteral("*"));
    return edit;
}

/// Shows the question dialog with the rows; OK runs `validate` (an error keeps it open).
bool usersPwAsk(const QString &caption, const QList<QPair<QString, QWidget *>> &rows,
                const std::function<QString()> &validate)
{
    auto *popup = TForm::Create<TfrmValidatedPopup>(Application->MainForm());
    th::FormGuard guard(popup);
    popup->SetCaption(caption);
    for (const auto &[label, control] : rows)
        popup->AddQuestion(label, control);
    // The handler keeps a plain pointer to the popup and a copy of validate, whose lambdas capture
    // the caller's locals by reference. That holds because ShowModal blocks here, so the caller's
    // frame is still alive whenever OK is clicked.
    popup->btnOK->OnClick = [popup, validate](TObject *) {
        const QString error = validate();
        if (!error.isEmpty()) {
            // Clearing the modal result cancels the closing that OK would cause, so the user can
            // correct the input and press OK again. An empty error string leaves the result alone
            // and the dialog ends with mrOk.
            popup->SetModalResult(mrNone);
            MessageDlg(error, mtError, mbOK);
        }
    };
    return popup->ShowModal() == mrOk;
}

// Gives 0 when the main form is of another class or absent, and also when the text is not a whole
// number, because toInt returns 0 on failure. For example " 12 " gives 12 and "12a" gives 0.
int usersPwLocalNumber()
{
    auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm());
    return main ? main->LocalNumber.trimmed().toInt() : 0;
}

/// Runs `command` on an administrative attachment and checks the main connection after it.
/// Returns the message to show; raises the command's failure after the check.
QString usersPwRunAdmin(const std::function<QString(fb::Attachment &)> &command)
{
    if (!AppDB || !AppDB->Connected())
        throw Exception(msg::SReLogin);
    // Must be taken before the administrative attachment is opened, as it is the reference for the
    // later comparison.
    const ServerIdentity before = IdentityOf(AppDB->Attachment());
    QString result;
    std::exception_ptr failure;
    try {
        // Lives only inside the try block, so the attachment object is destroyed, after success or
        // failure, before the main connection is checked.
        fb::Attachment admin = OpenAdminAttachment(AppDB->Attachment().params(),
                                                   SiteAdminLoginSources(AppDB->GetCurrentUserID(),
                                                                         AppDB->CurrentPassword(),
                                                                         usersPwLocalNumber()));
        result = command(admin);
    } catch (...) {
        // Held back rather than passed on at once, so that the identity check runs even when
        // opening the attachment or the command fails. If the check itself throws, that exception
        // is the one the caller sees.
        failure = std::current_exception();
    }
    CheckIdentityUnchanged(*AppDB, before);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

void usersPwAddUser()
{
    QWidget holder;
    TEdit *user = usersPwEdit(&holder, false);
    TEdit *password = usersPwEdit(&holder, true);
    if (!usersPwAsk(msg::SAddUserCaption,
                    {{msg::SEnterUserName, user}, {msg::SEnterPassword, password}},
                    [&] { return ValidateNewUser(user->text(), password->text()); }))
        return;
    // Copied out once the dialog has been accepted; the command lambda then works on these strings
    // and not on the widgets.
    const QString name = user->text();
    const QString secret = password->text();
    ShowMessage(
        usersPwRunAdmin([&](fb::Attachment &admin) { return AddUser(admin, name, secret); }));
}

void usersPwChangeOwn()
{
    QWidget holder;
    TEdit *old = usersPwEdit(&holder, true);
    TEdit *fresh = usersPwEdit(&holder, true);
    TEdit *confirm = usersPwEdit(&holder, true);
    // Read before the dialog because the caption names the user; with no AppDB the caption simply
    // ends without a name.
    const QString user = AppDB ? AppDB->GetCurrentUserID() : QString();
    if (!usersPwAsk(msg::SChangePasswordFor + user,
                    {{msg::SEnterOldPassword, old},
                     {msg::SEnterNewPassword, fresh},
                     {msg::SConfirmNewPassword, confirm}},
                    [&] { return ValidateNewPassword(fresh->text(), confirm->text()); }))
        return;
    // Tested after the dialog, since the connection may have gone while the user was typing; the
    // dereferences below rely on it.
    if (!AppDB || !AppDB->Connected())
        throw Exception(msg::SReLogin);
    const ServerIdentity before = IdentityOf(AppDB->Attachment());
    const QString result =
        ChangeOwnPassword(AppDB->Attachment().params(), user, old->text(), fresh->text());
    CheckIdentityUnchanged(*AppDB, before);
    ShowMessage(result);
}

void usersPwChangeOther()
{
    QWidget holder;
    auto *users = new TComboBox(&holder);
    users->SetStyle(csDropDownList);
    // Without a connection the list stays empty and the dialog still opens; usersPwRunAdmin then
    // raises the re-login message once OK is accepted.
    if (AppDB && AppDB->Connected())
        users->SetItems(PickableUsers(AppDB->Attachment(), TLoginSettings::Load().CheckUser));
    TEdit *fresh = usersPwEdit(&holder, true);
    TEdit *confirm = usersPwEdit(&holder, true);
    if (!usersPwAsk(msg::SChangePasswordForUser,
                    {{msg::SEnterUserName, users},
                     {msg::SEnterNewPassword, fresh},
                     {msg::SConfirmNewPassword, confirm}},
                    [&] { return ValidateNewPassword(fresh->text(), confirm->text()); }))
        return;
    const QString user = users->Text();
    const QString secret = fresh->text();
    ShowMessage(usersPwRunAdmin(
        [&](fb::Attachment &admin) { return ChangePasswordForUser(admin, user, secret); }));
}

} // namespace

// Names are compared exactly, including case, and a name that matches none of the three does
// nothing. Renaming one of these menu items therefore requires the same change here.
void RunUserCommand(const QString &itemName)
{
    if (itemName == QLatin1String("AddUser1"))
        usersPwAddUser();
    else if (itemName == QLatin1String("ChangeFBPassword1"))
        usersPwChangeOwn();
    else if (itemName == QLatin1String("ChangePasswordForUser1"))
        usersPwChangeOther();
}

// Nothing happens unless the warning is answered with OK. The open child windows are told to close
// before the refresh starts, and the closing message is reached only if usersPwRunAdmin did not
// throw.
void CloneRights()
{
    if (MessageDlg(msg::SRefreshWarning, mtWarning, mbOKCancel) != mrOk)
        return;
    if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm()))
        for (TForm *child : main->MDIChildren())
            child->Close();
    // The empty string satisfies the command's signature; the result is discarded and a fixed
    // message is shown instead.
    usersPwRunAdmin([](fb::Attachment &admin) {
        RefreshPermissions(admin);
        return QString();
    });
    ShowMessage(msg::SPermissionsRefreshed);
}
