/*
 * Manages the web account of the person or firm shown in the surrounding editor: creating it,
 * resetting its password, setting its access flags, logging staff in to the portal, and showing
 * its activity. HookUpDetails reads the options and links the account data set to the owner's.
 * From then on each move to another account runs AccountScrolled, which brings the controls, the
 * activity and the login history in step. Changes go through the account data set, whose events
 * check the row, prepare the password and send the mail. FMode tells a new account's post from
 * others; FNewPassword holds the plain password until its message was shown.
 */
#include "online/WebUserEditor.h"

#include "comms/CustzbvEmail.h"
#include "controls/core/WinsockUtils.h"
#include "controls/core/zbvCryptoUtil.h"
#include "controls/core/zbvRegExUtils.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/core/zbvSecurityBits.h"
#include "data/zbvDatabase.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "online/WebLoginProgress.h"
#include "online/core/WebLoginHelper.h"
#include "online/core/WebRequestTranslator.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "platform/core/ScopeGuards.h"

using choiceparts::named;
using namespace online;
namespace wuemsg = webuser_messages;

namespace webusereditor {

// The parameter has the name of the default master field, through which
// SetMasterDetailRelationship ties the account to its owner.
const QString accountSQL =
    QStringLiteral("SELECT * FROM WEB_USER WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
// Newest login first. A row without a session id is an attempt that failed, which the calculated
// field Successful shows.
const QString loginHistorySQL =
    QStringLiteral("SELECT WEB_USER_NAME, LOGIN_TIME, SESSION_ID FROM WEB_SESSION_HISTORY WHERE "
                   "WEB_USER_NAME = :WebUserName ORDER BY LOGIN_TIME DESC");
const QString requestSQL = QStringLiteral(
    "SELECT * FROM WEB_REQUEST WHERE SESSION_ID = :Session_ID ORDER BY REQUEST_DATE DESC");
// Selects from a stored procedure. It is opened only when status checking is on, see
// WebUpdateStatus.
const QString statusSQL =
    QStringLiteral("SELECT RESULT_CODE, RESULT_REASON FROM WEB_USER_STATUS(:WEB_USER_NAME)");
// The outer join keeps an account in the result even if no member belongs to it; the name columns
// are then null.
const QString inUseSQL = QStringLiteral(
    "SELECT wu.WEB_USER_NAME, m.LAST_NAME, m.FIRST_NAME, m.MI, m.MEMBER_ID FROM WEB_USER wu "
    "LEFT JOIN MEMBER m ON m.MEMBER_TABLE_ID = wu.MEMBER_TABLE_ID WHERE wu.WEB_USER_NAME = "
    ":WEB_USER_NAME");
// Used twice: when a name is proposed for a new account, and before a row with a changed name is
// posted.
const QString nameCheckSQL =
    QStringLiteral("select count(*) from WEB_USER where WEB_USER_NAME = :ThisName");
// Asks Firebird's system table whether the column is there, as SetLocalOption puts it into the
// activity select only in that case.
const QString userAgentColumnSQL =
    QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                   "'WEB_SESSION_HISTORY' AND RDB$FIELD_NAME = 'USER_AGENT'");
const QString optionWebColumnSQL =
    QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                   "'OPTION_WEB' AND RDB$FIELD_NAME = 'OPTION_CODE'");
// In upper case because the look-ups compare it with UPPER of the stored code.
const QString alternateNameCode = QStringLiteral("WEBALLOWALTERNATEUSERNAME");

TzbvSQLDataSet *dataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *ds = new TzbvSQLDataSet(owner);
    ds->setObjectName(QLatin1String(name));
    ds->SQL().SetText(sql);
    return ds;
}

TDataSource *source(QObject *owner, const char *name, TDataSet *ds)
{
    auto *s = new TDataSource(owner);
    s->setObjectName(QLatin1String(name));
    s->SetDataSet(ds);
    return s;
}

TQuery *query(QObject *owner, const char *name, const QString &sql)
{
    auto *q = new TQuery(owner);
    q->setObjectName(QLatin1String(name));
    q->SQL().SetText(sql);
    return q;
}

// Adds a field the server does not supply; an OnCalcFields handler fills it. The object name
// begins with that of the data set, which keeps the two Successful fields apart.
void calcField(TDataSet *ds, const char *name, const QString &label, int size)
{
    auto *field = new TStringField(ds);
    field->setObjectName(ds->objectName() + QLatin1String(name));
    field->SetFieldName(QLatin1String(name));
    field->SetSize(size);
    field->SetDisplayLabel(label);
    field->SetDisplayWidth(24);
    field->SetFieldKind(fkCalculated);
    field->SetDataSet(ds);
}

TBitBtn *button(QWidget *parent, const char *name, const QString &caption, int left, int top,
                int width)
{
    auto *b = named<TBitBtn>(parent, name);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, 27);
    return b;
}

// The boxes start hidden and in the same place. BuildWebUserControlGroupBox later stacks the ones
// that are to be seen.
TCheckBox *flagBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = named<TCheckBox>(parent, name);
    box->SetCaption(caption);
    box->SetBounds(10, 4, 270, 22);
    box->setVisible(false);
    return box;
}

TLabel *label(QWidget *parent, const QString &caption, int left, int top, int width = 130)
{
    auto *l = new TLabel(parent);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 18);
    return l;
}

/// A read-only edit of the activity row under its label.
TDBEdit *detailEdit(QWidget *parent, const char *name, const QString &caption, TDataSource *src,
                    const char *field, int left, int top, int width)
{
    // The edit sits 18 pixels below its label, so a given top of 50 puts the label at 50 and the
    // edit at 68.
    label(parent, caption, left, top, width);
    auto *edit = named<TDBEdit>(parent, name);
    edit->SetBounds(left, top + 18, width, 23);
    edit->SetDataSource(src);
    edit->SetDataField(QLatin1String(field));
    edit->SetReadOnly(true);
    return edit;
}

TDBMemo *detailMemo(QWidget *parent, const char *name, TDataSource *src, const char *field,
                    int left, int top, int width, int height)
{
    auto *memo = named<TDBMemo>(parent, name);
    memo->SetBounds(left, top, width, height);
    memo->SetDataSource(src);
    memo->SetDataField(QLatin1String(field));
    memo->SetReadOnly(true);
    return memo;
}

// Returns the first column of the first row as a number, so the select has to yield a count. Param
// may be null for a select without parameters; value is then ignored.
int fetchCount(const QString &databaseName, const QString &sql, const char *param,
               const QString &value)
{
    TQuery q;
    q.SetDatabaseName(databaseName);
    q.SQL().SetText(sql);
    if (param)
        q.ParamByName(QLatin1String(param)).SetValue(Variant(value));
    q.Open();
    const int n = q.Fields()[0]->AsInteger();
    q.Close();
    return n;
}

/// Paints the activity rows by their type and, while a session is highlighted, by session.
class ActivityRowDelegate : public QStyledItemDelegate
{
public:
    ActivityRowDelegate(TCustWebUserEditorForm *editor, QObject *parent)
        : QStyledItemDelegate(parent), m_editor(editor)
    {
    }

protected:
    // Colours the row being drawn, not the current one. The colour depends on the record type and,
    // in highlight mode, on whether the row belongs to the chosen session.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        TDataSet *ds = m_editor->WebActivitySDS;
        if (!ds->Active())
            return;
        QString type, session;
        // Model rows count from 0, records from 1. Both texts are copied while the data set stands
        // on that record.
        ds->WithRecord(index.row() + 1, [&] {
            type = ds->FieldByName(QStringLiteral("RECORD_TYPE"))->AsString().trimmed();
            session = ds->FieldByName(QStringLiteral("SESSION_ID"))->AsString();
        });
        const int rgb =
            ActivityRowColour(type, session, m_editor->HighlightSessionWebActivityMode(),
                              m_editor->HighlightedSessionId());
        // A negative colour means that the row keeps its usual look.
        if (rgb < 0)
            return;
        // The text is set to black for selected and unselected rows alike, so that it does not
        // take a colour meant for the usual background.
        option->backgroundBrush = QColor(QRgb(0xFF000000u | quint32(rgb)));
        option->palette.setColor(QPalette::Text, Qt::black);
        option->palette.setColor(QPalette::HighlightedText, Qt::black);
    }

private:
    TCustWebUserEditorForm *m_editor;
};

} // namespace webusereditor

using namespace webusereditor;

// ---------------------------------------------------------------------------------------------
// Creation

TCustWebUserEditorForm::TCustWebUserEditorForm(QWidget *AOwner) : TPanel(AOwner)
{
    build();
}

TCustWebUserEditorForm::TCustWebUserEditorForm(QWidget *AOwner, TDataSource *PrimarySource,
                                               TzbvNoFormOptions *Options,
                                               const QString &DatabaseName)
    : TPanel(AOwner)
{
    // The order counts: the database name must be known before SetLocalOption, which asks the
    // database for a column, and the options must be there before HookUpDetails reads them.
    build();
    SetDatabaseName(DatabaseName);
    SetLocalOption(Options);
    HookUpDetails(PrimarySource);
}

// Hands out a reference to the one stored function, so a caller can replace what opens the
// browser. LoginWithHelper calls whatever is stored at that moment.
std::function<bool(const QUrl &Url)> &online::WebBrowserOpener()
{
    static std::function<bool(const QUrl &)> opener = [](const QUrl &Url) {
        return QDesktopServices::openUrl(Url);
    };
    return opener;
}

// The handlers hold a pointer to this panel. The child data sets are deleted by the base class
// after this body, when the members the handlers use are already gone.
TCustWebUserEditorForm::~TCustWebUserEditorForm()
{
    // The datasets go with the panel's children; their last events must not reach it.
    for (TzbvSQLDataSet *ds : {WebUserSDS, WebActivitySDS, WebSessionHistorySDS, WebRequestSDS}) {
        ds->AfterScroll = nullptr;
        ds->AfterOpen = nullptr;
        ds->AfterPost = nullptr;
        ds->AfterCancel = nullptr;
        ds->BeforePost = nullptr;
        ds->OnNewRecord = nullptr;
        ds->OnCalcFields = nullptr;
    }
    WebUserSource->OnDataChange = nullptr;
}

// Makes the data sets, the controls and the handlers, but opens nothing. The data sets come first
// because the controls are tied to their sources.
void TCustWebUserEditorForm::build()
{
    setObjectName(QStringLiteral("WebUserEditorForm"));
    SetBevelOuter(bvNone);
    FWebRequestTranslator = new TWebRequestTranslator(this);

    WebUserSDS = dataSet(this, "WebUserSDS", accountSQL);
    WebUserSDS->TableList().Add(QStringLiteral("WEB_USER"));
    WebUserSource = source(this, "WebUserSource", WebUserSDS);
    WebActivitySDS = dataSet(this, "WebActivitySDS", WebActivitySQL());
    WebActivitySDS->SetPacketRecords(20);
    // These three are filled by ActivityCalcFields. The grid and the session page refer to them by
    // name.
    calcField(WebActivitySDS, "ActionType", QStringLiteral("Action"), 35);
    calcField(WebActivitySDS, "Successful", QStringLiteral("Successful"), 1);
    calcField(WebActivitySDS, "SessionAgeDisplay", QStringLiteral("Session Age"), 35);
    WebActivitySource = source(this, "WebActivitySource", WebActivitySDS);
    WebSessionHistorySDS = dataSet(this, "WebSessionHistorySDS", loginHistorySQL);
    calcField(WebSessionHistorySDS, "Successful", QStringLiteral("Successful"), 1);
    WebSessionHistorySource = source(this, "WebSessionHistorySource", WebSessionHistorySDS);
    WebRequestSDS = dataSet(this, "WebRequestSDS", requestSQL);
    WebRequestSource = source(this, "WebRequestSource", WebRequestSDS);
    WebUserStatusSDS = dataSet(this, "WebUserStatusSDS", statusSQL);
    WebIDInUseQuery = query(this, "WebIDInUseQuery", inUseSQL);
    WebUserNameCheckQuery = query(this, "WebUserNameCheckQuery", nameCheckSQL);

    TopPanel = named<TPanel>(this, "TopPanel");
    TopPanel->SetBevelOuter(bvNone);
    TopPanel->SetAlign(alTop);
    TopPanel->setFixedHeight(92);
    UserNameLabel = named<TLabel>(TopPanel, "UserNameLabel");
    UserNameLabel->SetCaption(QStringLiteral("User Name"));
    UserNameLabel->SetBounds(8, 4, 250, 18);
    WebuserNameEdit = named<TDBEdit>(TopPanel, "WebuserNameEdit");
    WebuserNameEdit->SetBounds(8, 22, 300, 23);
    WebuserNameEdit->SetCharCase(ecUpperCase);
    WebUserNameDetailLabel = named<TLabel>(TopPanel, "WebUserNameDetailLabel");
    // Lies where the name edit is and stays hidden until ShowAlternateUsername swaps the two.
    WebUserNameDetailLabel->SetBounds(8, 25, 300, 18);
    WebUserNameDetailLabel->setVisible(false);
    WebpasswordLabel = named<TLabel>(TopPanel, "WebpasswordLabel");
    WebpasswordLabel->SetCaption(QStringLiteral("Password"));
    WebpasswordLabel->SetBounds(316, 4, 200, 18);
    WebpasswordEdit = named<TDBEdit>(TopPanel, "WebpasswordEdit");
    WebpasswordEdit->SetBounds(316, 22, 200, 23);
    WebpasswordEdit->SetCharCase(ecUpperCase);
    WebpasswordEdit->SetHint(QStringLiteral("Right-Click to Show Password"));
    PasswordPopupMenu = new TPopupMenu(this);
    PasswordPopupMenu->setObjectName(QStringLiteral("PasswordPopupMenu"));
    // Each click turns masking to its opposite; UpdatePasswordEdit then sets both the edit and the
    // menu's tick.
    ShowPassword1 =
        NewItem(this, QStringLiteral("Show Password"), QStringLiteral("ShowPassword1"),
                [this](TObject *) { SetDoNotMaskPasswordEdit(!FDoNotMaskPasswordEdit); });
    PasswordPopupMenu->Items()->Add(ShowPassword1);
    WebpasswordEdit->SetPopupMenu(PasswordPopupMenu);
    WebAccountBtn =
        button(TopPanel, "WebAccountBtn", QStringLiteral("Create Web Account"), 8, 54, 150);
    LoginBitBtn = button(TopPanel, "LoginBitBtn", QStringLiteral("Login"), 164, 54, 80);
    ResetPasswordBtn =
        button(TopPanel, "ResetPasswordBtn", QStringLiteral("Reset Password"), 250, 54, 130);
    SaveButton = button(TopPanel, "SaveButton", QStringLiteral("Save"), 386, 54, 80);
    SaveButton->SetHint(QStringLiteral("Save changes to web user records"));
    RevertButton = button(TopPanel, "RevertButton", QStringLiteral("Cancel"), 472, 54, 80);
    RevertButton->SetHint(QStringLiteral("Cancel unsaved changes to web user records"));
    MemberWebStatusLabel = named<TLabel>(TopPanel, "MemberWebStatusLabel");
    MemberWebStatusLabel->SetCaption(QStringLiteral("Member Web Status"));
    MemberWebStatusLabel->SetBounds(560, 4, 200, 18);
    MemberWebStatusLabel->setVisible(false);
    MemberWebStatusMemo = named<TMemo>(TopPanel, "MemberWebStatusMemo");
    MemberWebStatusMemo->SetBounds(560, 22, 260, 59);
    MemberWebStatusMemo->SetReadOnly(true);
    MemberWebStatusMemo->setVisible(false);

    WebUserControlGroupBox = named<TGroupBox>(this, "WebUserControlGroupBox");
    WebUserControlGroupBox->SetCaption(QStringLiteral("Web User Control"));
    WebUserControlGroupBox->SetAlign(alLeft);
    WebUserControlGroupBox->setFixedWidth(290);
    QWidget *flags = WebUserControlGroupBox;
    WebEnableCBX = flagBox(flags, "WebEnableCBX", QStringLiteral("Disable Web Access"));
    AdminViewCBX = flagBox(flags, "AdminViewCBX", QStringLiteral("Allow Administrative View"));
    ChangePasswordCBX =
        flagBox(flags, "ChangePasswordCBX", QStringLiteral("Change Password on Next Login"));
    OfficeStaffCBX = flagBox(flags, "OfficeStaffCBX", QStringLiteral("Office Staff"));
    BusinessRepCBX = flagBox(flags, "BusinessRepCBX", QStringLiteral("Business Representative"));
    EarlyAccessCBX = flagBox(flags, "EarlyAccessCBX", QStringLiteral("Early Access"));
    TwoFactorAuthCBX =
        flagBox(flags, "TwoFactorAuthCBX", QStringLiteral("2 Factor Authentication"));
    BidDisableCBX = flagBox(flags, "BidDisableCBX", QStringLiteral("Disable Web Bidding"));
    DuesDisableCBX = flagBox(flags, "DuesDisableCBX", QStringLiteral("Disable Dues Payment"));
    // One handler serves the whole group and tells the boxes apart by the sender, from which
    // GetTheBitForCBX finds the flag.
    for (TCheckBox *box : FlagBoxes())
        box->OnClick = [this, box](TObject *) {
            RunGuarded(this, [this, box] { WebEnableCBXClick(box); });
        };

    WebActivityPanel = named<TPanel>(this, "WebActivityPanel");
    WebActivityPanel->SetBevelOuter(bvNone);
    WebActivityPanel->SetAlign(alClient);
    buildActivity(WebActivityPanel);
    // In a narrow window the list gives up width first, so the details beside it stay readable.
    WebActivityPanel->OnResize = [this](TObject *) {
        // The details get 340 pixels before the list grows, within limits of 160 and 440. A panel
        // 900 wide gives the list 440, one 700 wide gives 360, and one 450 wide gives 160.
        const int width = std::clamp(WebActivityPanel->width() - 340, 160, 440);
        if (WebActivityGrid->width() != width)
            WebActivityGrid->setFixedWidth(width);
    };

    WebAccountBtn->OnClick = GuardedClick(this, &TCustWebUserEditorForm::WebAccountBtnClick);
    ResetPasswordBtn->OnClick = GuardedClick(this, &TCustWebUserEditorForm::ResetPasswordBtnClick);
    SaveButton->OnClick = GuardedClick(this, &TCustWebUserEditorForm::SaveButtonClick);
    RevertButton->OnClick = GuardedClick(this, &TCustWebUserEditorForm::RevertButtonClick);
    LoginBitBtn->OnClick = [this](TObject *) { RunGuarded(this, [this] { LoginWithHelper(); }); };
    HighlightSessionBtn->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { SetHighlightSessionWebActivityMode(true); });
    };
    CancelHighlightBtn->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { SetHighlightSessionWebActivityMode(false); });
    };

    // Opening and scrolling lead to the same method, as both may put another account before the
    // controls.
    WebUserSDS->AfterOpen = [this](TDataSet *) { AccountScrolled(); };
    WebUserSDS->AfterScroll = [this](TDataSet *) { AccountScrolled(); };
    WebUserSDS->AfterCancel = [this](TDataSet *) { SetControlsEnabled(); };
    WebUserSDS->AfterPost = [this](TDataSet *) { afterAccountPost(); };
    // Runs inside Post before the row is written; an exception or Abort here stops the write and
    // comes out in runAccountPost.
    WebUserSDS->BeforePost = [this](TDataSet *) { beforeAccountPost(); };
    WebUserSDS->OnNewRecord = [this](TDataSet *) { newAccountRecord(); };
    WebUserSDS->OnConcurrencyError = [this](TzbvSQLDataSet *DataSet, TPostErrorSet,
                                            TStringList &BadFields, TStringList &ServerValues,
                                            TReconcileAction &Action) {
        AccountConcurrencyError(DataSet, BadFields, ServerValues, Action);
    };
    // Reacts when a single field is named as changed, so Save and Cancel become available with the
    // first edit.
    WebUserSource->OnDataChange = [this](TObject *, TField *Field) {
        if (Field && WebUserSDS->Active())
            SetControlsEnabled();
    };
    WebActivitySDS->OnCalcFields = [this](TDataSet *DataSet) { ActivityCalcFields(DataSet); };
    // The columns are set up before the tabs, after each opening, because a new opening may bring
    // other fields.
    WebActivitySDS->AfterOpen = [this](TDataSet *) {
        SetUpActivityColumns();
        SetWebActivityTabs();
    };
    WebActivitySDS->AfterScroll = [this](TDataSet *) { SetWebActivityTabs(); };
    // An attempt without a session id did not get in, so it is marked F.
    WebSessionHistorySDS->OnCalcFields = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("Successful"))
            ->SetAsString(
                DataSet->FieldByName(QStringLiteral("SESSION_ID"))->AsString().trimmed().isEmpty()
                    ? QStringLiteral("F")
                    : QStringLiteral("T"));
    };
    // The requests shown belong to the login the history stands on, so they follow each scroll.
    WebSessionHistorySDS->AfterScroll = [this](TDataSet *) { ReopenRequests(); };
    // Starts with the state for no account. FHookedUp is still false, which skips the button rules
    // that ask for the user type; this class cannot answer that and throws.
    SetControls(false);
}

// Builds the list on the left and the detail pages beside it. The pages read the same source as
// the list, so they follow its current row without further code.
void TCustWebUserEditorForm::buildActivity(QWidget *Parent)
{
    WebActivityGrid = named<TzbvDBGrid>(Parent, "WebActivityGrid");
    WebActivityGrid->SetAlign(alLeft);
    WebActivityGrid->setFixedWidth(440);
    WebActivityGrid->SetReadOnly(true);
    WebActivityGrid->SetDataSource(WebActivitySource);
    WebActivityGrid->SetSelected({QStringLiteral("ACTIVITY_TIMESTAMP\t23\tTimestamp"),
                                  QStringLiteral("ActionType\t24\tAction")});
    WebActivityGrid->setItemDelegate(new ActivityRowDelegate(this, WebActivityGrid));

    // The older lists stay in step with the account; the activity panel lies over them.
    WebSessionHistoryGrid = named<TzbvDBGrid>(Parent, "WebSessionHistoryGrid");
    // This grid and the request grid stay hidden, but their data sets are still opened with the
    // account.
    WebSessionHistoryGrid->SetDataSource(WebSessionHistorySource);
    WebSessionHistoryGrid->SetReadOnly(true);
    WebSessionHistoryGrid->SetSelected({QStringLiteral("LOGIN_TIME\t23\tAttempted Time"),
                                        QStringLiteral("Successful\t10\tSuccessful")});
    WebSessionHistoryGrid->setVisible(false);
    WebRequestGrid = named<TzbvDBGrid>(Parent, "WebRequestGrid");
    WebRequestGrid->SetDataSource(WebRequestSource);
    WebRequestGrid->SetReadOnly(true);
    WebRequestGrid->SetSelected(
        {QStringLiteral("PATH_INFO\t20\tWeb Request"), QStringLiteral("REQUEST_INFO\t255\tData")});
    WebRequestGrid->setVisible(false);

    WebActivityPageControl = named<TPageControl>(Parent, "WebActivityPageControl");
    WebActivityPageControl->SetAlign(alClient);
    RequestTabSheet = new TTabSheet(WebActivityPageControl);
    RequestTabSheet->setObjectName(QStringLiteral("RequestTabSheet"));
    RequestTabSheet->SetCaption(QStringLiteral("Request"));
    SessionTabSheet = new TTabSheet(WebActivityPageControl);
    SessionTabSheet->setObjectName(QStringLiteral("SessionTabSheet"));
    SessionTabSheet->SetCaption(QStringLiteral("Session"));
    PaymentTabSheet = new TTabSheet(WebActivityPageControl);
    PaymentTabSheet->setObjectName(QStringLiteral("PaymentTabSheet"));
    PaymentTabSheet->SetCaption(QStringLiteral("Payment"));

    TDataSource *src = WebActivitySource;
    detailEdit(RequestTabSheet, "RequestDateEdit", QStringLiteral("Request Date"), src,
               "REQUEST_DATE", 8, 6, 200);
    detailEdit(RequestTabSheet, "PathInfoEdit", QStringLiteral("Path Info"), src,
               "REQUEST_PATH_INFO", 8, 50, 300);
    label(RequestTabSheet, QStringLiteral("Request Info"), 8, 94);
    RequestInfoMemo =
        detailMemo(RequestTabSheet, "RequestInfoMemo", src, "REQUEST_INFO", 8, 112, 320, 110);

    detailEdit(SessionTabSheet, "SessionLoginTimeEdit", QStringLiteral("Session Login Time"), src,
               "SESSION_LOGIN_TIME", 8, 6, 180);
    SuccessfulCBX = named<TDBCheckBox>(SessionTabSheet, "SuccessfulCBX");
    SuccessfulCBX->SetCaption(QStringLiteral("Successful"));
    SuccessfulCBX->SetBounds(200, 26, 120, 20);
    SuccessfulCBX->SetDataSource(src);
    SuccessfulCBX->SetDataField(QStringLiteral("Successful"));
    SuccessfulCBX->setEnabled(false);
    SessionAgeEdit = detailEdit(SessionTabSheet, "SessionAgeEdit", QStringLiteral("Session Age"),
                                src, "SessionAgeDisplay", 8, 50, 180);
    label(SessionTabSheet, QStringLiteral("Request Info"), 8, 94);
    // The field name given here is provisional: SetLocalOption sets it again or empties it,
    // depending on whether the database has the column.
    UserAgentMemo =
        detailMemo(SessionTabSheet, "UserAgentMemo", src, "SESSION_USER_AGENT", 8, 112, 320, 70);
    HighlightSessionBtn = button(SessionTabSheet, "HighlightSessionBtn",
                                 QStringLiteral("Highlight Session Web Requests"), 8, 190, 240);
    CancelHighlightBtn = button(SessionTabSheet, "CancelHighlightBtn", QString(), 254, 190, 30);
    CancelHighlightBtn->SetHint(QStringLiteral("Cancel"));
    CancelHighlightBtn->SetKind(bkCancel);
    // The caption is emptied after the kind is set, so that no text brought by the kind crowds a
    // button 30 pixels wide.
    CancelHighlightBtn->SetCaption(QString());
    CancelHighlightBtn->setVisible(false);

    auto *info = named<TGroupBox>(PaymentTabSheet, "PaymentInfoGroup");
    info->SetCaption(QStringLiteral("Info"));
    info->SetBounds(4, 2, 330, 70);
    detailEdit(info, "PaymentSubmitTimeEdit", QStringLiteral("Payment Submit Time"), src,
               "PAYMENT_SUBMIT_TIME", 8, 18, 160);
    detailEdit(info, "PaymentStatusEdit", QStringLiteral("Payment Status"), src,
               "PAYMENT_STATUS_CODE", 176, 18, 140);
    auto *gateway = named<TGroupBox>(PaymentTabSheet, "PaymentGatewayGroup");
    gateway->SetCaption(QStringLiteral("Gateway"));
    gateway->SetBounds(4, 76, 330, 196);
    detailEdit(gateway, "ResponseCodeEdit", QStringLiteral("Response Code"), src,
               "GATEWAY_RESPONSE_CODE", 8, 18, 100);
    detailEdit(gateway, "ResponseSubcodeEdit", QStringLiteral("Response Subcode"), src,
               "GATEWAY_RESPONSE_SUBCODE", 114, 18, 100);
    detailEdit(gateway, "ResponseReasonCodeEdit", QStringLiteral("Reason Code"), src,
               "GATEWAY_RESPONSE_REASON_CODE", 220, 18, 100);
    detailEdit(gateway, "ApprovalCodeEdit", QStringLiteral("Approval Code"), src,
               "GATEWAY_APPROVAL_CODE", 8, 62, 100);
    detailEdit(gateway, "AvsResultCodeEdit", QStringLiteral("AVS Result Code"), src,
               "GATEWAY_AVS_RESULT_CODE", 114, 62, 100);
    detailEdit(gateway, "TransactionIdEdit", QStringLiteral("Transaction ID"), src,
               "GATEWAY_TRANSACTION_ID", 220, 62, 100);
    label(gateway, QStringLiteral("Message"), 8, 106);
    detailMemo(gateway, "GatewayMessageMemo", src, "GATEWAY_MESSAGE", 8, 124, 312, 64);
    SetWebActivityTabs();
}

// The one list used to attach handlers, enable the boxes and refresh their ticks. A new flag box
// must be added here, in GetTheBitForCBX and in the table of BuildWebUserControlGroupBox.
QList<TCheckBox *> TCustWebUserEditorForm::FlagBoxes() const
{
    return {WebEnableCBX,   AdminViewCBX,   ChangePasswordCBX, BidDisableCBX,   DuesDisableCBX,
            OfficeStaffCBX, BusinessRepCBX, EarlyAccessCBX,    TwoFactorAuthCBX};
}

// The name is also kept in FDatabaseName, since the short-lived queries and the login helper take
// it from there.
void TCustWebUserEditorForm::SetDatabaseName(const QString &Name)
{
    FDatabaseName = Name;
    for (TzbvSQLDataSet *ds :
         {WebUserSDS, WebActivitySDS, WebSessionHistorySDS, WebRequestSDS, WebUserStatusSDS})
        ds->SetDatabaseName(Name);
    WebIDInUseQuery->SetDatabaseName(Name);
    WebUserNameCheckQuery->SetDatabaseName(Name);
}

void TCustWebUserEditorForm::SetLocalOption(TzbvNoFormOptions *Options)
{
    // Stored first, because GetWebDuesEnabled below already reads it.
    FLocalOption = Options;
    if (WebActivitySDS->Active())
        WebActivitySDS->Close();
    // Starts from the full text each time. Parts of the select are commented out under a prefix,
    // and a part is switched on by removing its comment marks: pay for the payments, agent for the
    // user agent.
    QString sql = WebActivitySQL();
    if (GetWebDuesEnabled())
        sql = RemovePrefixCommentFromSQL(sql, QStringLiteral("pay"));
    // Without a database name nothing can be asked, and the column counts as absent.
    bool userAgent = false;
    if (!FDatabaseName.isEmpty())
        userAgent = fetchCount(FDatabaseName, userAgentColumnSQL, nullptr, QString()) > 0;
    if (userAgent) {
        sql = RemovePrefixCommentFromSQL(sql, QStringLiteral("agent"));
        UserAgentMemo->SetDataField(QStringLiteral("SESSION_USER_AGENT"));
    } else {
        // The select then lacks the column, so the memo must not go on naming it.
        UserAgentMemo->SetDataField(QString());
    }
    // The data set is left closed; ResetWebActivitySDS opens it once the account is known.
    WebActivitySDS->SQL().SetText(sql);
}

// ---------------------------------------------------------------------------------------------
// Options

QString TCustWebUserEditorForm::LocalOptionText(const QString &Name, bool *Exists) const
{
    // A missing option and a blank one both give empty text. Callers that must tell them apart
    // pass Exists, as HookUpDetails does to choose a default.
    TzbvNoFormOptionItem *item = FLocalOption ? FLocalOption->OptionByName(Name) : nullptr;
    if (Exists)
        *Exists = item != nullptr;
    return item ? item->AsString().trimmed() : QString();
}

bool TCustWebUserEditorForm::LocalOptionOn(const QString &Name) const
{
    // Upper and lower case do not matter, and a missing option counts as off.
    return LocalOptionText(Name).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QString TCustWebUserEditorForm::GlobalOptionText(const QString &Name) const
{
    // Before the program's options are made (a window opened on its own) every list is empty;
    // once they are, an option they lack is the programmer's error and says so.
    if (!MainOptions())
        return QString();
    return GlobalOptionByName(Name)->AsString();
}

// The option holds a list of user types. A control governed by it appears only for accounts whose
// type is in the list.
bool TCustWebUserEditorForm::OptionHasUserType(const QString &OptionName)
{
    return OptionListHasUserType(GlobalOptionText(OptionName), WebUserType());
}

bool TCustWebUserEditorForm::GetWebDuesEnabled() const
{
    return LocalOptionOn(QStringLiteral("WebDuesEnabled"));
}

QString TCustWebUserEditorForm::GetWebUrl() const
{
    // FWebUrl keeps the text as entered in the options; it is put in order at each use.
    return NormaliseWebUrl(FWebUrl);
}

// ---------------------------------------------------------------------------------------------
// The virtual operations

void TCustWebUserEditorForm::WebAccountBtnClick(TObject *)
{
    if (AccountExists()) {
        MessageDlg(wuemsg::SAccountExists, mtInformation, mbOK);
        return;
    }
    // Asked before the insert, so a refusal leaves no half-made row behind.
    if (!VerifyEmail()) {
        MessageDlg(wuemsg::SNotCreated, mtInformation, mbOK);
        return;
    }
    // The insert fires newAccountRecord, which fills in name, password, flags and owner. That is
    // why the name can be read on the next line.
    WebUserSDS->Insert();
    const QString name = WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->AsString();
    // Set before the post, since afterAccountPost runs inside it and announces the password only
    // in this mode.
    FMode = wueNewAccount;
    runAccountPost(name);
}

// Posts the account row and sorts the failures into three kinds: a quiet abort, a name already
// taken, and anything else. UserName serves only to look up who holds the name.
void TCustWebUserEditorForm::runAccountPost(const QString &UserName)
{
    try {
        WebUserSDS->Post();
    } catch (const EAbort &) {
        // An abort gives the row up: the edit is cancelled, mode and password are cleared, and the
        // abort goes on to the caller.
        if (Editing())
            WebUserSDS->Cancel();
        FMode = wueNone;
        FNewPassword.clear();
        throw;
    } catch (const Exception &e) {
        FNewPassword.clear();
        // A taken name is known only by the wording of the database's message, so two phrases are
        // looked for in upper case. Other errors go on unchanged.
        const QString text = e.Message().toUpper();
        if (!text.contains(QLatin1String("VIOLATION OF PRIMARY OR UNIQUE KEY")) &&
            !text.contains(QLatin1String("CONFLICTING ID"))) {
            FMode = wueNone;
            throw;
        }
        FMode = wueNone;
        // For a taken name staff see who has it, and the error ends here.
        ReportWebUserDuplicatesToUser(UserName);
        return;
    }
    SetControlsEnabled();
}

// Runs after each post of the account row. Only a new account gets the mail and the message;
// saving flags or a name merely refreshes the controls.
void TCustWebUserEditorForm::afterAccountPost()
{
    if (FMode == wueNewAccount) {
        TWaitCursor wait;
        QString error;
        // Fetched for the message, which tells staff where the password was sent.
        const QString address = GetWebUserEmail();
        const bool sent = SendPasswordEmail(true, error);
        // FNewPassword must still be filled here, because the mail's body contains it. If the mail
        // fails, the message shows the password so that staff can pass it on.
        if (sent)
            MessageDlg(wuemsg::SPasswordSet + address + wuemsg::SMustSelectNew, mtInformation,
                       mbOK);
        else
            MessageDlg(wuemsg::SPasswordSetTo + FNewPassword + wuemsg::SConfirmationNotSent +
                           error + wuemsg::SMustSelectNew,
                       mtInformation, mbOK);
        // Called while the new row is current, so the receiver can read the account from the data
        // set.
        if (OnAccountCreated)
            OnAccountCreated(WebUserSDS);
        FMode = wueNone;
        // The plain password lives only as long as its message.
        FNewPassword.clear();
    }
    SetControlsEnabled();
}

// Replaces the password of an existing account and mails it. If a row is already being edited, its
// other changes are posted together with the reset.
void TCustWebUserEditorForm::ResetPasswordBtnClick(TObject *)
{
    TWaitCursor wait;
    QCoreApplication::processEvents();
    if (!AccountExists()) {
        MessageDlg(wuemsg::SResetNoAccount, mtInformation, mbOK);
        return;
    }
    if (!Editing())
        WebUserSDS->Edit();
    TField *password = WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"));
    TField *flags = WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"));
    // Kept to see below whether the reset changes anything.
    const QString oldStored = password->AsString();
    // The plain password is kept in the member because beforeAccountPost compares against it.
    // Finding the prepared form of this password in the field, it does not prepare it a second
    // time.
    FNewPassword = GetNewWebUserPassword();
    const QString stored =
        FNewPassword.isEmpty() ? QString() : PreparePassword(FNewPassword, NewPasswordFlags());
    password->SetAsString(stored);
    // The flags must say how the new password is stored, so they change in the same edit as the
    // password.
    flags->SetAsInteger(ResetPasswordFlags(flags->AsInteger(), NewPasswordFlags()));
    // A blank password is never stored. Cancelling also drops other changes open in the row.
    if (stored.isEmpty()) {
        WebUserSDS->Cancel();
        FNewPassword.clear();
        MessageDlg(wuemsg::SResetBlank, mtInformation, mbOK);
        return;
    }
    // Nothing new to write: the edit is dropped and staff are told the password that holds.
    if (stored == oldStored) {
        WebUserSDS->Cancel();
        MessageDlg(wuemsg::SResetUnchanged + FNewPassword, mtInformation, mbOK);
        FNewPassword.clear();
        return;
    }
    // FMode is not set for a reset, so afterAccountPost sends no new-account mail; the reset has
    // its own below.
    WebUserSDS->Post();
    QString error;
    const QString address = GetWebUserEmail();
    if (SendPasswordEmail(false, error))
        MessageDlg(wuemsg::SPasswordReset + address + wuemsg::SMustSelectNew, mtInformation, mbOK);
    else
        MessageDlg(wuemsg::SPasswordResetTo + FNewPassword + wuemsg::SResetNotSent + error +
                       wuemsg::SMustSelectNew,
                   mtInformation, mbOK);
    // Cleared after the message, the last place that needs it.
    FNewPassword.clear();
}

void TCustWebUserEditorForm::SaveButtonClick(TObject *)
{
    if (!Editing())
        return;
    // Read before the post, for the report in case the name is taken.
    const QString name = WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->AsString();
    // A row still being inserted becomes a new account and needs the mail with its password; an
    // edited one does not.
    if (WebUserSDS->State() == dsInsert)
        FMode = wueNewAccount;
    runAccountPost(name);
    SetControlsEnabled();
}

// Drops the open edit or insert and forgets that a new account was under way.
void TCustWebUserEditorForm::RevertButtonClick(TObject *)
{
    if (Editing())
        WebUserSDS->Cancel();
    FMode = wueNone;
    SetControlsEnabled();
}

// Turns a click on a flag box into a changed bit of OVERRIDE_FLAGS. The row is put in edit but not
// posted here.
void TCustWebUserEditorForm::WebEnableCBXClick(TObject *Sender)
{
    // RefreshBoxes sets the ticks from the row; without this test that would count as a click and
    // start an edit.
    if (FProgrammerChangingBoxes || !AccountExists())
        return;
    auto *box = qobject_cast<TCheckBox *>(Sender);
    if (!box)
        return;
    // Zero means the box stands for no flag, so there is nothing to store.
    const int bit = GetTheBitForCBX(box);
    if (bit == 0)
        return;
    const int flags = FlagsValue();
    // If box and row agree already, no edit is begun and the Save button stays as it was.
    const bool set = (flags & bit) == bit;
    if (box->Checked() == set)
        return;
    if (!Editing())
        WebUserSDS->Edit();
    // Other bits are left alone. With flags 5 and bit 2, ticking gives 7; with flags 7 and bit 2,
    // unticking takes away 2 and gives 5.
    TField *field = WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"));
    if (box->Checked())
        field->SetAsInteger(flags | bit);
    else if (flags & bit)
        field->SetAsInteger(flags - (flags & bit));
    // The change is still unsaved, so asking the database again would bring the old status; only
    // the message is built anew.
    WebUpdateStatus(false);
    SetControlsEnabled();
}

void TCustWebUserEditorForm::UpdatePasswordEdit()
{
    WebpasswordEdit->SetPasswordChar(FDoNotMaskPasswordEdit ? QString() : QStringLiteral("*"));
    ShowPassword1->SetChecked(FDoNotMaskPasswordEdit);
}

// Without a name set by the surrounding form, the account is linked by member.
QString TCustWebUserEditorForm::GetMasterFieldName() const
{
    return MasterFieldName.isEmpty() ? QStringLiteral("MEMBER_TABLE_ID") : MasterFieldName;
}

void TCustWebUserEditorForm::EstablishMasterDetail(TDataSource *MasterSource)
{
    // The activity lists are reopened for the account's user name on every scroll of the
    // account (ResetWebActivitySDS), which is what a master link would do for them.
    SetMasterDetailRelationship(WebUserSDS, MasterSource, GetMasterFieldName());
}

// The link is changed while the data set is closed. It opens again only if the master is open;
// with no master or a closed one it stays closed, and HookUpDetails tries once more.
void TCustWebUserEditorForm::SetMasterDetailRelationship(TzbvSQLDataSet *DataSet,
                                                         TDataSource *MasterSource,
                                                         const QString &MasterFields)
{
    DataSet->Close();
    DataSet->SetMasterSource(MasterSource);
    DataSet->SetMasterFields(MasterFields);
    DataSet->SetIndexFieldNames(MasterFields);
    if (MasterSource && MasterSource->DataSet() && MasterSource->DataSet()->Active())
        DataSet->Open();
}

int TCustWebUserEditorForm::GetTheBitForCBX(QObject *FlagBox) const
{
    if (FlagBox == WebEnableCBX)
        return wfDisabled;
    if (FlagBox == AdminViewCBX)
        return wfAdminView;
    if (FlagBox == ChangePasswordCBX)
        return wfChangePassword;
    if (FlagBox == OfficeStaffCBX)
        return wfOfficeStaff;
    if (FlagBox == BusinessRepCBX)
        return wfBusinessRep;
    if (FlagBox == EarlyAccessCBX)
        return wfEarlyAccess;
    if (FlagBox == TwoFactorAuthCBX)
        return wfTwoFactor;
    if (FlagBox == BidDisableCBX)
        return wfBidDisabled;
    if (FlagBox == DuesDisableCBX)
        return wfDuesDisabled;
    // Callers take zero as no flag: a click is ignored and RefreshBoxes leaves the box without a
    // tick.
    return 0;
}

QString TCustWebUserEditorForm::MakePassword(const QString &, const QString &, const QDate &)
{
    // Passwords no longer follow from the owner's data: they are drawn from the system's random
    // source, and the portal asks for a new one at the first login.
    return GenerateWebPassword();
}

int TCustWebUserEditorForm::GetMasterMemberTableId() const
{
    TField *field = OwnerField(QStringLiteral("Member_Table_ID"));
    // Zero stands for an owner without such a field, or for no open owner at all.
    return field ? field->AsInteger() : 0;
}

QString TCustWebUserEditorForm::GetNewWebUserName()
{
    // Where alternate names are allowed, the entity id becomes the name. The field is tested
    // first, because AllowAlternateUsername may have to query the database.
    TField *entity = OwnerField(QStringLiteral("ENTITY_ID"));
    if (entity && !entity->AsString().trimmed().isEmpty() && AllowAlternateUsername())
        return entity->AsString().trimmed();
    // Otherwise the parts are joined without spaces, and missing fields are passed over: ANN, B
    // and LEE give ANNBLEE. GetSafeWebUserName deals with names already taken.
    QString name;
    for (const char *part : {"First_NAME", "MI", "LAST_NAME"})
        if (TField *f = OwnerField(QLatin1String(part)))
            name += f->AsString().trimmed();
    return name;
}

// Passes the owner's name, number and birth date to MakePassword. Missing fields go as empty text
// and a missing or null date as an invalid one.
QString TCustWebUserEditorForm::GetNewWebUserPassword()
{
    TField *last = OwnerField(QStringLiteral("LAST_NAME"));
    TField *id = OwnerField(QStringLiteral("Member_ID"));
    TField *birth = OwnerField(QStringLiteral("BirthDate"));
    return MakePassword(last ? last->AsString() : QString(), id ? id->AsString() : QString(),
                        birth && !birth->IsNull() ? birth->AsDateTime().toDate() : QDate());
}

QString TCustWebUserEditorForm::GetWebUserStatusMsg()
{
    // No message at this level; WebUpdateStatus shows whatever a derived editor returns.
    return QString();
}

bool TCustWebUserEditorForm::GetWebPasswordHidden() const
{
    // A stored password is never shown, whatever its form.
    Q_UNUSED(FWebPasswordHidden);
    return true;
}

void TCustWebUserEditorForm::SetWebPasswordHidden(bool Value)
{
    FWebPasswordHidden = Value;
}

int TCustWebUserEditorForm::NeedsNewLogin() const
{
    // The flag added to each new account, so that its owner must choose another password at the
    // first login.
    return wfChangePassword;
}

void TCustWebUserEditorForm::SetWebUserId()
{
    // Ties a new row to its owner. A derived editor whose accounts belong to something other than
    // a member needs its own version.
    WebUserSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))
        ->SetAsInteger(GetMasterMemberTableId());
}

// Checks the row before it is written. False means there is nothing worth saving, which
// beforeAccountPost turns into a quiet abort; a real mistake throws with a message for staff.
bool TCustWebUserEditorForm::ValidWebUserRecord()
{
    TField *name = WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"));
    TField *password = WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"));
    TField *flags = WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"));
    // Compares the field's present text with the value it had before the edit.
    auto changed = [](TField *f) { return f->OldValue().toString() != f->AsString(); };
    const bool nameChanged = changed(name);
    // An inserted row in which neither name, password nor flags differ from their old values
    // counts as untouched.
    if (WebUserSDS->State() == dsInsert && !nameChanged && !changed(password) && !changed(flags))
        return false;
    if (name->IsNull() || name->AsString().trimmed().isEmpty())
        throw Exception(wuemsg::SNameBlank);
    if (password->IsNull() || password->AsString().isEmpty())
        throw Exception(wuemsg::SPasswordBlank);
    // Looked up only for a changed name, as an unchanged one would find this very row and be
    // reported as taken.
    if (nameChanged) {
        WebUserNameCheckQuery->Close();
        WebUserNameCheckQuery->ParamByName(QStringLiteral("ThisName"))
            .SetValue(Variant(name->AsString()));
        WebUserNameCheckQuery->Open();
        const int taken = WebUserNameCheckQuery->Fields()[0]->AsInteger();
        WebUserNameCheckQuery->Close();
        // Another user can still take the name between this check and the write; runAccountPost
        // handles the key error that follows.
        if (taken > 0)
            throw Exception(wuemsg::SNameExists.arg(name->AsString()));
    }
    return true;
}

// Which flag boxes appear is decided by options that list user types. The methods below follow
// this pattern, some with further conditions, and BuildWebUserControlGroupBox asks them once per
// hook-up.
bool TCustWebUserEditorForm::ShouldWebEnableCBXBeVisible()
{
    return OptionHasUserType(QStringLiteral("WebUserEditorDisableAccess"));
}

bool TCustWebUserEditorForm::ShouldAdminViewCBXBeVisible()
{
    return OptionHasUserType(QStringLiteral("WebUserEditorAdminAccess"));
}

bool TCustWebUserEditorForm::ShouldChangePasswordCBXBeVisible()
{
    return OptionHasUserType(QStringLiteral("WebUserEditorMustChangePassword"));
}

bool TCustWebUserEditorForm::ShouldBidDisableCBXBeVisible()
{
    // Both local options must exist and say TRUE, and the user type must be listed as well.
    bool bidding = false, referral = false;
    const QString b = LocalOptionText(QStringLiteral("EnableWebJobBidding"), &bidding);
    const QString r = LocalOptionText(QStringLiteral("UseWebReferral"), &referral);
    return bidding && referral && b.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 &&
           r.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 &&
           OptionHasUserType(QStringLiteral("WebUserEditorDisableBidding"));
}

bool TCustWebUserEditorForm::ShouldDuesDisableCBXBeVisible()
{
    return LocalOptionOn(QStringLiteral("WebPaymentsAllowed")) &&
           LocalOptionOn(QStringLiteral("WebShowPayDuesOnline")) &&
           OptionHasUserType(QStringLiteral("WebUserEditorDisableDues"));
}

bool TCustWebUserEditorForm::ShouldOfficeStaffCBXBeVisible()
{
    return OptionHasUserType(QStringLiteral("WebUserEditorStaffAccess"));
}

bool TCustWebUserEditorForm::ShouldBusinessRepCBXBeVisible()
{
    return LocalOptionOn(QStringLiteral("WebEnableBusinessRep")) &&
           OptionHasUserType(QStringLiteral("WebUserEditorBusinessRepAccess"));
}

bool TCustWebUserEditorForm::ShouldEarlyAccessCBXBeVisible()
{
    // The content of the option does not matter here; it only has to be filled.
    return !LocalOptionText(QStringLiteral("WebEarlyAccessActions")).isEmpty() &&
           OptionHasUserType(QStringLiteral("WebUserEditorEarlyAccess"));
}

bool TCustWebUserEditorForm::ShouldTwoFactorAuthCBXBeVisible()
{
    // Only the value OptIn, in either case, shows this box. The user type plays no part.
    return GlobalOptionText(QStringLiteral("WebMultiFactorAuthentication"))
               .trimmed()
               .compare(QLatin1String("OptIn"), Qt::CaseInsensitive) == 0;
}

bool TCustWebUserEditorForm::ShouldLoginBitBtnBeVisible()
{
    return OptionHasUserType(QStringLiteral("WebUserEditorLoginButton"));
}

bool TCustWebUserEditorForm::ShouldLoginBitBtnBeEnabled()
{
    return AccountExists();
}

// Whether the button is seen depends on an option, whether it can be pressed on the account.
// SetControls repeats this after each change.
void TCustWebUserEditorForm::SetLoginBitBtnAttributes()
{
    LoginBitBtn->setVisible(ShouldLoginBitBtnBeVisible());
    LoginBitBtn->setEnabled(ShouldLoginBitBtnBeEnabled());
}

void TCustWebUserEditorForm::SetAdminViewCBXAttributes()
{
    AdminViewCBX->setEnabled(ShouldAdminViewCBXBeEnabled());
}

void TCustWebUserEditorForm::SetBusRepCBXAttributes()
{
    BusinessRepCBX->setEnabled(ShouldBusinessRepCBXBeEnabled());
}

bool TCustWebUserEditorForm::ShouldWebAccountBtnBeVisible()
{
    return OptionHasUserType(QStringLiteral("WebUserEditorAccountButton"));
}

bool TCustWebUserEditorForm::ShouldWebAccountBtnBeEnabled()
{
    // The opposite of the login and reset buttons: an account can be created only where there is
    // none.
    return !AccountExists();
}

void TCustWebUserEditorForm::SetWebAccountBtnAttributes()
{
    WebAccountBtn->setVisible(ShouldWebAccountBtnBeVisible());
    WebAccountBtn->setEnabled(ShouldWebAccountBtnBeEnabled());
}

// Tells staff who already has the wanted name. The row is left as it is, so the name can be
// changed.
void TCustWebUserEditorForm::ReportWebUserDuplicatesToUser(const QString &UserName)
{
    WebIDInUseQuery->Close();
    WebIDInUseQuery->ParamByName(QStringLiteral("WEB_USER_NAME")).SetValue(Variant(UserName));
    WebIDInUseQuery->Open();
    QStringList holders;
    for (WebIDInUseQuery->First(); !WebIDInUseQuery->Eof(); WebIDInUseQuery->Next()) {
        auto text = [this](const char *name) {
            return WebIDInUseQuery->FieldByName(QLatin1String(name))->AsString().trimmed();
        };
        // A holder reads like LEE, ANN B(1234): surname, first name, middle initial, and the
        // member number in brackets.
        holders << text("LAST_NAME") + QStringLiteral(", ") + text("FIRST_NAME") +
                       QStringLiteral(" ") + text("MI") + QStringLiteral("(") + text("MEMBER_ID") +
                       QStringLiteral(")");
    }
    WebIDInUseQuery->Close();
    // The name may have been freed again since the failed post, or the query finds no row; a
    // general message is shown then.
    if (holders.isEmpty()) {
        MessageDlg(wuemsg::SSomeoneElse, mtWarning, mbOK);
        return;
    }
    MessageDlg(wuemsg::SInUseBy.arg(UserName) + QStringLiteral("\r\n\r\n") +
                   holders.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
                   wuemsg::SChangeBeforeSaving,
               mtWarning, mbOK);
}

bool TCustWebUserEditorForm::ShouldResetPasswordBtnBeEnabled()
{
    return AccountExists();
}

bool TCustWebUserEditorForm::ShouldResetPasswordBtnBeVisible()
{
    return WebPasswordResetBtnVisible;
}

void TCustWebUserEditorForm::SetResetPasswordBtnAttributes()
{
    ResetPasswordBtn->setVisible(ShouldResetPasswordBtnBeVisible());
    ResetPasswordBtn->setEnabled(ShouldResetPasswordBtnBeEnabled());
}

bool TCustWebUserEditorForm::ShouldBusinessRepCBXBeEnabled()
{
    return true;
}

bool TCustWebUserEditorForm::ShouldAdminViewCBXBeEnabled()
{
    return true;
}

bool TCustWebUserEditorForm::ShouldSaveButtonBeEnabled()
{
    // Saving makes sense only while the row is open for changes.
    return WebUserSDS->Active() && (Editing() || WebUserSDS->State() == dsSetKey);
}

bool TCustWebUserEditorForm::ShouldSaveButtonBeVisible()
{
    // Save and Cancel are shown only in editors that let staff change the user name.
    return AllowWebUsernameOverride();
}

void TCustWebUserEditorForm::SetSaveButtonAttributes()
{
    SaveButton->setVisible(ShouldSaveButtonBeVisible());
    SaveButton->setEnabled(ShouldSaveButtonBeEnabled());
}

bool TCustWebUserEditorForm::ShouldRevertButtonBeEnabled()
{
    // Cancel follows Save, as both need an open edit.
    return ShouldSaveButtonBeEnabled();
}

bool TCustWebUserEditorForm::ShouldRevertButtonBeVisible()
{
    return AllowWebUsernameOverride();
}

void TCustWebUserEditorForm::SetRevertButtonAttributes()
{
    RevertButton->setVisible(ShouldRevertButtonBeVisible());
    RevertButton->setEnabled(ShouldRevertButtonBeEnabled());
}

// Shows either a grey placeholder or the real field. As GetWebPasswordHidden is true in this
// class, the placeholder is used.
void TCustWebUserEditorForm::SetWebPasswordEditAttributes()
{
    if (GetWebPasswordHidden()) {
        WebpasswordEdit->SetCharCase(ecNormal);
        // The edit is cut off from the field before text is put in, so the placeholder cannot end
        // up in the password. The mask is removed so that it can be read.
        WebpasswordEdit->SetDataSource(nullptr);
        WebpasswordEdit->SetReadOnly(true);
        WebpasswordEdit->SetPasswordChar(QString());
        WebpasswordEdit->SetText(AccountExists() ? wuemsg::SHidden : QString());
        WebpasswordEdit->setStyleSheet(QStringLiteral("color: grey; font-style: italic;"));
        return;
    }
    WebpasswordEdit->setStyleSheet(QString());
    WebpasswordEdit->SetDataSource(WebUserSource);
    WebpasswordEdit->SetDataField(QStringLiteral("WEB_USER_PASSWORD"));
    WebpasswordEdit->SetReadOnly(false);
    // A password that ignores case is entered in capitals; the row's own flag decides, not the
    // option for new passwords.
    WebpasswordEdit->SetCharCase((FlagsValue() & wfCaseSensitive) ? ecNormal : ecUpperCase);
}

// Top goes in as the place for this box and comes out as the place for the next one, 30 pixels
// lower.
void TCustWebUserEditorForm::PlaceCheckboxOnWebUserControlBox(QWidget *Control, int &Top, int Left)
{
    Control->move(Left, Top);
    Control->setVisible(true);
    Top += 30;
}

int TCustWebUserEditorForm::NewPasswordFlags() const
{
    // Always hashed: "WebPasswordHashed" off no longer means storing the password in clear.
    return online::NewPasswordFlags(FWebPasswordCaseSensitive);
}

// Returns false and the reason in Error when sending throws an Exception, so that callers can
// still show the password.
bool TCustWebUserEditorForm::DoSendEmail(const QString &To, const QString &From,
                                         const QString &Body, const QString &Subject,
                                         const QString &Bcc, const QString &Cc, QString &Error)
{
    try {
        // The order of arguments differs from this method's: subject comes before body, and Cc
        // before Bcc.
        EmailReportEx(To, From, Subject, Body, Cc, Bcc, QString(), true, true, QString(),
                      QString());
        return true;
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
}

// Takes the first filled address in this order. Owners of different kinds have different columns;
// OwnerField gives null for a missing one, which is skipped.
QString TCustWebUserEditorForm::GetWebUserEmail() const
{
    for (const char *name :
         {"HOME_E_MAIL", "EMAIL_ADDRESS", "EMAIL", "E_MAIL", "REP_E_MAIL", "WORK_E_MAIL"})
        if (TField *f = OwnerField(QLatin1String(name)); f && !f->AsString().trimmed().isEmpty())
            return f->AsString().trimmed();
    return QString();
}

QString TCustWebUserEditorForm::GetPasswordFromAddr()
{
    return QString();
}

QString TCustWebUserEditorForm::GetPasswordCcAddr()
{
    return QString();
}

QString TCustWebUserEditorForm::GetPasswordBccAddr()
{
    return QString();
}

QString TCustWebUserEditorForm::GetPasswordEmailSubject(bool NewAccount)
{
    return NewAccount ? wuemsg::SNewAccountSubject : wuemsg::SResetSubject;
}

QString TCustWebUserEditorForm::GetPasswordEmailBody(bool NewAccount)
{
    // Contains the plain password, so it must be called before FNewPassword is cleared.
    return PasswordEmailBody(NewAccount, WebUserName(), FNewPassword, GetWebUrl());
}

QVariant TCustWebUserEditorForm::WebUserId() const
{
    // An editor for a real kind of owner has to override this and WebUserType; the login uses
    // both, and the option checks need the type.
    throw Exception(wuemsg::SNoWebUserId);
}

QString TCustWebUserEditorForm::WebUserName() const
{
    // Empty text stands for a closed data set.
    return WebUserSDS->Active()
               ? WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->AsString()
               : QString();
}

TWebUserType TCustWebUserEditorForm::WebUserType() const
{
    throw Exception(wuemsg::SNoWebUserType);
}

// Looks in up to three tables and takes the first clear answer. If OPTION_WEB says nothing and
// OPTIONS says False, the result is false and OPTION_VALUE is not read.
bool TCustWebUserEditorForm::GetOptionWebAllowAlternateUserName()
{
    auto lookUp = [this](const QString &sql) {
        TQuery q;
        q.SetDatabaseName(FDatabaseName);
        q.SQL().SetText(sql);
        q.ParamByName(QStringLiteral("CODE")).SetValue(Variant(alternateNameCode));
        q.Open();
        // No row gives empty text, which is neither True nor False and so leads on to the next
        // table.
        const QString value = q.Eof() ? QString() : q.Fields()[0]->AsString();
        q.Close();
        return value;
    };
    // The portal's own table decides when it holds the option either way; the older tables
    // come after it.
    if (fetchCount(FDatabaseName, optionWebColumnSQL, nullptr, QString()) > 0) {
        // Run only after the column was found, because the select would fail on a database without
        // that table.
        const QString web = lookUp(
            QStringLiteral("SELECT OPTION_VALUE FROM OPTION_WEB WHERE UPPER(OPTION_CODE) = :CODE"));
        if (web == QLatin1String("True"))
            return true;
        if (web == QLatin1String("False"))
            return false;
    }
    const QString options =
        lookUp(QStringLiteral("SELECT OPTIONVALUE FROM OPTIONS WHERE UPPER(OPTIONCODE) = :CODE"));
    if (options == QLatin1String("True"))
        return true;
    if (options == QLatin1String("False"))
        return false;
    // The last table: anything but True, a missing row included, means no.
    return lookUp(QStringLiteral(
               "SELECT OPTION_VALUE FROM OPTION_VALUE WHERE UPPER(OPTION_CODE) = :CODE")) ==
           QLatin1String("True");
}

bool TCustWebUserEditorForm::AllowWebUsernameOverride()
{
    // Not allowed at this level. That also hides Save and Cancel and keeps the name edit disabled
    // until an account exists.
    return false;
}

bool TCustWebUserEditorForm::AllowAlternateUsername()
{
    const TWebUserType type = WebUserType();
    // The type is tested first, which spares other accounts the look-ups in the option tables.
    return (type == wutMember || type == wutApprentice) && GetOptionWebAllowAlternateUserName();
}

// Replaces the name edit by a line telling what the person logs in with: the card number if there
// is one, else the home address, else a general hint.
void TCustWebUserEditorForm::ShowAlternateUsername()
{
    UserNameLabel->SetCaption(QStringLiteral("User Name:"));
    WebuserNameEdit->setVisible(false);
    // Detached from the data, so the hidden edit cannot change the name.
    WebuserNameEdit->SetDataSource(nullptr);
    WebuserNameEdit->SetReadOnly(true);
    TField *card = OwnerField(QStringLiteral("CARD_NUMBER"));
    TField *email = OwnerField(QStringLiteral("HOME_E_MAIL"));
    if (card && !card->AsString().trimmed().isEmpty())
        WebUserNameDetailLabel->SetCaption(QStringLiteral("Use card number: ") +
                                           card->AsString().trimmed());
    else if (email && !email->AsString().trimmed().isEmpty())
        WebUserNameDetailLabel->SetCaption(QStringLiteral("Use email: ") +
                                           email->AsString().trimmed());
    else
        WebUserNameDetailLabel->SetCaption(QStringLiteral("Either Card# or Email can be used"));
    WebUserNameDetailLabel->setVisible(true);
}

// Connects the editor to its owner's data and reads the options. The options come first, because
// the buttons, boxes and login depend on them; opening the account comes after that, as it sets
// the controls at once.
void TCustWebUserEditorForm::HookUpDetails(TDataSource *DataSource)
{
    FMainDataSource = DataSource;
    WebuserNameEdit->SetDataSource(WebUserSource);
    WebuserNameEdit->SetDataField(QStringLiteral("WEB_USER_NAME"));
    if (FLocalOption) {
        bool exists = false;
        FWebUrl = LocalOptionText(QStringLiteral("WebUrl"));
        FWebPasswordHashed = LocalOptionOn(QStringLiteral("WebPasswordHashed"));
        FWebPasswordCaseSensitive = LocalOptionOn(QStringLiteral("WebPasswordCaseSensitive"));
        WebTwoPhasePasswordRecovery = LocalOptionOn(QStringLiteral("WebTwoPhasePasswordRecovery"));
        WebPasswordResetBtnVisible = LocalOptionOn(QStringLiteral("WebPasswordResetBtnVisible"));
        const QString interval = LocalOptionText(QStringLiteral("WebAuthCheckInterval"), &exists);
        // The defaults of 3 and, below, 30 hold only if the option is missing. An option that is
        // present but not a number gives 0.
        WebAuthCheckInterval = exists ? interval.toInt() : 3;
        const QString wait = LocalOptionText(QStringLiteral("WebAuthCheckMaxWait"), &exists);
        WebAuthCheckMaxWait = exists ? wait.toInt() : 30;
    }
    if (FStatusChecking) {
        MemberWebStatusLabel->setVisible(true);
        MemberWebStatusMemo->setVisible(true);
    }
    SetupLoginHelper();
    BuildWebUserControlGroupBox();
    // Must be set before the link is made: opening the account calls SetControls, which applies
    // the button rules only once this is true.
    FHookedUp = true;
    EstablishMasterDetail(DataSource);
    // Opens the account if linking did not, provided the owner's data set is open.
    if (!WebUserSDS->Active() && DataSource && DataSource->DataSet() &&
        DataSource->DataSet()->Active())
        WebUserSDS->Open();
    // Also needed when no account was opened, so that the lists of an earlier owner do not stay on
    // the screen.
    ResetWebActivitySDS();
    ReopenLoginHistory();
    SetControlsEnabled();
    // The first connected database of this type treats the panel's controls; the loop ends there.
    for (int i = 0; i < Session.DatabaseCount(); ++i)
        if (auto *database = qobject_cast<TzbvDatabase *>(Session.Databases(i));
            database && database->Connected()) {
            database->SetDataControls(this, false, false);
            break;
        }
}

// Stacks the visible flag boxes and returns the free place below them. With three boxes they stand
// at 22, 52 and 82, and the result is 112.
int TCustWebUserEditorForm::BuildWebUserControlGroupBox()
{
    // Everything is hidden first, so that a second hook-up with other options leaves no box from
    // the first.
    for (QWidget *child :
         WebUserControlGroupBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(false);
    int top = 22;
    const std::pair<TCheckBox *, bool (TCustWebUserEditorForm::*)()> order[] = {
        {WebEnableCBX, &TCustWebUserEditorForm::ShouldWebEnableCBXBeVisible},
        {AdminViewCBX, &TCustWebUserEditorForm::ShouldAdminViewCBXBeVisible},
        {ChangePasswordCBX, &TCustWebUserEditorForm::ShouldChangePasswordCBXBeVisible},
        {BidDisableCBX, &TCustWebUserEditorForm::ShouldBidDisableCBXBeVisible},
        {DuesDisableCBX, &TCustWebUserEditorForm::ShouldDuesDisableCBXBeVisible},
        {OfficeStaffCBX, &TCustWebUserEditorForm::ShouldOfficeStaffCBXBeVisible},
        {BusinessRepCBX, &TCustWebUserEditorForm::ShouldBusinessRepCBXBeVisible},
        {EarlyAccessCBX, &TCustWebUserEditorForm::ShouldEarlyAccessCBXBeVisible},
        {TwoFactorAuthCBX, &TCustWebUserEditorForm::ShouldTwoFactorAuthCBXBeVisible},
    };
    // The table's order is the order on the screen; a hidden box leaves no gap.
    for (const auto &[box, visible] : order)
        if ((this->*visible)())
            PlaceCheckboxOnWebUserControlBox(box, top, 10);
    return top;
}

// ---------------------------------------------------------------------------------------------
// Account creation helpers

void TCustWebUserEditorForm::SetDoNotMaskPasswordEdit(bool Value)
{
    FDoNotMaskPasswordEdit = Value;
    UpdatePasswordEdit();
}

// Null means no owner, a closed data set or no such column. Callers must test for it, as the
// owner's columns differ between editors.
TField *TCustWebUserEditorForm::OwnerField(const QString &Name) const
{
    if (!FMainDataSource || !FMainDataSource->DataSet() || !FMainDataSource->DataSet()->Active())
        return nullptr;
    return FMainDataSource->DataSet()->FindField(Name);
}

// A row still being inserted does not count as an account, so the buttons that need one stay off
// until it is posted.
bool TCustWebUserEditorForm::AccountExists() const
{
    return WebUserSDS->Active() && !WebUserSDS->IsEmpty() && WebUserSDS->State() != dsInsert;
}

bool TCustWebUserEditorForm::Editing() const
{
    return WebUserSDS->Active() &&
           (WebUserSDS->IsEditing());
}

// Zero, meaning no flag set, also stands for a closed or empty data set.
int TCustWebUserEditorForm::FlagsValue() const
{
    if (!WebUserSDS->Active() || WebUserSDS->IsEmpty())
        return 0;
    return WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"))->AsInteger();
}

bool TCustWebUserEditorForm::VerifyEmail()
{
    // A valid address passes without a question. Otherwise staff are warned and may go on with
    // Yes; any other answer stops the creation.
    if (ValidEMail(GetWebUserEmail()))
        return true;
    return MessageDlg(wuemsg::SEmailInvalid1 + QStringLiteral("\r\n") + wuemsg::SEmailInvalid2 +
                          QStringLiteral("\r\n") + wuemsg::SEmailInvalid3,
                      mtWarning, TMsgDlgButtons(mbYes | mbCancel)) == mrYes;
}

// Returns the first candidate no account has yet, trying up to WebUserNameTries of them. If a
// later candidate is used, staff are told which name was taken and which replaces it.
QString TCustWebUserEditorForm::GetSafeWebUserName()
{
    const QString name = GetNewWebUserName();
    for (int i = 0; i < WebUserNameTries; ++i) {
        const QString candidate = WebUserNameCandidate(name, i);
        if (fetchCount(FDatabaseName, nameCheckSQL, "ThisName", candidate) > 0)
            continue;
        if (i > 0)
            MessageDlg(wuemsg::SDefaultNameTaken.arg(name, candidate), mtInformation, mbOK);
        return candidate;
    }
    // This runs while the new row is being filled, so the insert has to be taken back before
    // giving up.
    if (WebUserSDS->Active() && (Editing() || WebUserSDS->State() == dsSetKey))
        WebUserSDS->Cancel();
    MessageDlg(wuemsg::SNoUniqueName, mtError, mbOK);
    // Abort throws, which is why no value is returned here.
    Abort();
}

// Fills a fresh row with a free name, a prepared password, the flags and the owner. The plain
// password stays in FNewPassword for the mail and the message after posting.
void TCustWebUserEditorForm::newAccountRecord()
{
    WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->SetAsString(GetSafeWebUserName());
    FNewPassword = GetNewWebUserPassword();
    WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"))
        ->SetAsString(PreparePassword(FNewPassword, NewPasswordFlags()));
    // The two values are added, which is right only as long as they share no bit.
    WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"))
        ->SetAsInteger(NeedsNewLogin() + NewPasswordFlags());
    SetWebUserId();
    if (AllowWebUsernameOverride() && WebuserNameEdit->hasFocus())
        WebuserNameEdit->selectAll();
}

// The last step before the row is written: it checks the row and sees to it that a newly typed
// password is stored in prepared form with matching flags.
void TCustWebUserEditorForm::beforeAccountPost()
{
    if (!ValidWebUserRecord())
        Abort();
    // A password typed by staff is stored as the portal's hash like a generated one.
    TField *password = WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"));
    const QString typed = password->AsString();
    // Left alone are an unchanged password and one that is the prepared form of FNewPassword. The
    // comparison needs PreparePassword to give the same result for the same input.
    if (typed != password->OldValue().toString() &&
        (FNewPassword.isEmpty() || typed != PreparePassword(FNewPassword, NewPasswordFlags()))) {
        password->SetAsString(PreparePassword(typed, NewPasswordFlags()));
        TField *flags = WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"));
        // The two storage bits are removed and set anew, while the access flags stay as they are.
        flags->SetAsInteger((flags->AsInteger() & ~(wfCaseSensitive | wfHashed)) |
                            NewPasswordFlags());
    }
}

// Returns whether the mail went out. Without an address it returns false with Error empty, so the
// caller's message gives no further reason.
bool TCustWebUserEditorForm::SendPasswordEmail(bool NewAccount, QString &Error)
{
    Error.clear();
    const QString to = GetWebUserEmail();
    if (to.isEmpty())
        return false;
    const QString cc = GetPasswordCcAddr();
    const QString bcc = GetPasswordBccAddr();
    const QString subject = GetPasswordEmailSubject(NewAccount);
    const QString body = GetPasswordEmailBody(NewAccount);
    const QString from = GetPasswordFromAddr();
    return DoSendEmail(to, from, body, subject, bcc, cc, Error);
}

// ---------------------------------------------------------------------------------------------
// Controls

void TCustWebUserEditorForm::SetControlsEnabled()
{
    // While the account data set is closed, the controls keep their last state.
    if (WebUserSDS->Active())
        SetControls(AccountExists());
}

// Sets the state of the controls for an account that exists or does not. Later lines override
// earlier ones: the button rules settle what is seen, and the lines at the end have the last word
// on what is enabled, except for the login button.
void TCustWebUserEditorForm::SetControls(bool Exists)
{
    for (TCheckBox *box : FlagBoxes())
        box->setEnabled(Exists);
    if (FHookedUp) {
        SetWebAccountBtnAttributes();
        SetLoginBitBtnAttributes();
        SetResetPasswordBtnAttributes();
        SetSaveButtonAttributes();
        SetRevertButtonAttributes();
    }
    SetWebPasswordEditAttributes();
    RefreshBoxes();
    SetBusRepCBXAttributes();
    SetAdminViewCBXAttributes();
    // During an insert Exists is false and editing is true: Save and Cancel are on, while Create,
    // Reset and the flag boxes are off.
    const bool editing = Editing() || (WebUserSDS->Active() && WebUserSDS->State() == dsSetKey);
    WebuserNameEdit->setEnabled(Exists || AllowWebUsernameOverride());
    WebpasswordEdit->setEnabled(Exists);
    ResetPasswordBtn->setEnabled(Exists);
    WebAccountBtn->setEnabled(!Exists && !editing);
    SaveButton->setEnabled(editing);
    RevertButton->setEnabled(editing);
    for (QWidget *child :
         WebUserControlGroupBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(Exists);
}

// Called when the row was changed elsewhere since it was read. A changed password wins over this
// edit; otherwise the edit goes ahead, with the flags merged if they differ.
void TCustWebUserEditorForm::AccountConcurrencyError(TzbvSQLDataSet *DataSet,
                                                     TStringList &BadFields,
                                                     TStringList &ServerFieldValues,
                                                     TReconcileAction &Action)
{
    const QString passwordName = QStringLiteral("WEB_USER_PASSWORD");
    const QString flagsName = QStringLiteral("OVERRIDE_FLAGS");
    TField *flags = DataSet->FieldByName(flagsName);
    const bool flagsDiffer = BadFields.IndexOf(flagsName) >= 0;
    if (BadFields.IndexOf(passwordName) >= 0) {
        // The storage bits in the flags belong to the password stored with them, so a password
        // changed elsewhere keeps its flags too. The row then shows what the server holds.
        Action = raSkip;
        DataSet->FieldByName(passwordName)->SetAsString(ServerFieldValues.Values(passwordName));
        if (flagsDiffer)
            flags->SetAsInteger(ServerFieldValues.Values(flagsName).toInt());
        return;
    }
    Action = raCorrect;
    // The merge is given the server's flags, those first read and those now in the row, so it can
    // tell which side changed a bit.
    if (flagsDiffer)
        flags->SetAsInteger(MergeOverrideFlags(ServerFieldValues.Values(flagsName).toInt(),
                                               flags->OldValue().toInt(), flags->AsInteger()));
}

void TCustWebUserEditorForm::RefreshBoxes()
{
    if (!WebUserSDS->Active() || WebUserSDS->IsEmpty())
        return;
    const int flags = FlagsValue();
    // Marks the ticks set below as the program's own, so WebEnableCBXClick does not take them for
    // clicks.
    FProgrammerChangingBoxes = true;
    for (TCheckBox *box : FlagBoxes()) {
        const int bit = GetTheBitForCBX(box);
        // A box is ticked only if the whole of its mask is set, the same test the click handler
        // uses.
        box->SetChecked(bit != 0 && (flags & bit) == bit);
    }
    FProgrammerChangingBoxes = false;
}

// Brings the panel in step with another account. The lists are told the new user name here, since
// they are not linked to the account themselves.
void TCustWebUserEditorForm::AccountScrolled()
{
    SetControlsEnabled();
    ResetWebActivitySDS();
    ReopenLoginHistory();
    WebUpdateStatus(true);
    SetWebActivityTabs();
    UpdatePasswordEdit();
    // Comes last, because it hides the name edit the steps above have just set. Before the hook-up
    // the options are not yet known, so it is skipped.
    if (FHookedUp && AllowAlternateUsername())
        ShowAlternateUsername();
}

void TCustWebUserEditorForm::WebUpdateStatus(bool Requery)
{
    // The status costs a call of the stored procedure, so nothing is asked unless status checking
    // is on.
    if (!FStatusChecking)
        return;
    if (Requery) {
        WebUserStatusSDS->Close();
        // Without an account the status stays closed, and the message is still built anew so that
        // no old text remains.
        if (AccountExists()) {
            WebUserStatusSDS->QueryParams()[0].SetValue(Variant(WebUserName()));
            WebUserStatusSDS->Open();
        }
    }
    MemberWebStatusMemo->Clear();
    MemberWebStatusMemo->SetLines({GetWebUserStatusMsg()});
}

// ---------------------------------------------------------------------------------------------
// Staff login to the portal

void TCustWebUserEditorForm::SetupLoginHelper()
{
    // Each hook-up makes a fresh helper, so no value carries over from the last database. The
    // options adapter is kept, as the helper only gets a pointer to it.
    FLoginHelper = std::make_unique<TWebLoginHelper>();
    if (!FOptionsAdapter)
        FOptionsAdapter = std::make_unique<TGlobalOptionsAdapter>();
    FLoginHelper->SetOptionsAdapter(FOptionsAdapter.get());
    TDatabase *database = Session.FindDatabase(FDatabaseName);
    FLoginHelper->SetDatabase(database);
    // User and role are known only for this kind of database; otherwise the helper keeps its own
    // defaults.
    if (auto *zbv = qobject_cast<TzbvDatabase *>(database)) {
        FLoginHelper->RequestingUser = zbv->CurrentUserID();
        FLoginHelper->RequestingRole = zbv->GetCurrentRole();
    }
    FLoginHelper->UserAgent = QCoreApplication::applicationFilePath();
    // The machine's address is looked up when a login needs it, not on every hook-up.
}

bool TCustWebUserEditorForm::LoginAllowed() const
{
    // The same rights row that hides or disables the button refuses the command itself.
    auto *database = qobject_cast<TzbvDatabase *>(Session.FindDatabase(FDatabaseName));
    if (!database || !database->Connected() || database->IsAdminRole())
        return true;
    // The rights are looked up by the name of this object's class and the button's name, so
    // changing either loses its rights row. A negative result sets no limit.
    const int flags = database->GetRoleProps(ClassNameOf(this), LoginBitBtn->objectName());
    return flags < 0 || (!BitIsSet(flags, spHidden) && !BitIsSet(flags, spDisabled));
}

void TCustWebUserEditorForm::LoginWithHelper()
{
    if (!AccountExists())
        return;
    // Only members need an address here. MainOptions is tested before the option is read, because
    // the options may not exist yet.
    if (WebUserType() == wutMember && GetWebUserEmail().isEmpty() && MainOptions() &&
        GlobalOptionByName(QStringLiteral("WebEmailRequired"))
                ->AsString()
                .trimmed()
                .compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        MessageDlg(wuemsg::SEmailRequired, mtInformation, mbOK);
        return;
    }
    if (!LoginAllowed()) {
        MessageDlg(wuemsg::SLoginNotAllowed, mtError, mbOK);
        return;
    }
    // Refused before a session is written: its id would reach the portal in clear.
    CheckPortalAddress(GetWebUrl());
    // Normally made by HookUpDetails; this covers a call without it.
    if (!FLoginHelper)
        SetupLoginHelper();
    TWaitCursor wait;
    // Looked up once and kept in the helper for later logins.
    if (FLoginHelper->SourceIP.isEmpty())
        FLoginHelper->SourceIP = LocalIP();
    // Open changes are saved first, so that the login works with the row as shown and the refresh
    // at the end loses nothing.
    if (Editing())
        WebUserSDS->Post();
    const QString userName = WebUserName();
    // One unit of work in the helper: the account row, the session and the request rows are
    // written together or not at all.
    const QString sessionId = FLoginHelper->LoginUser(userName, WebUserType(), WebUserId());

    auto *progress = new TWebLoginProgress(nullptr);
    FLoginProgress = progress;
    // The dialog has no owner, so it must be deleted here, also when an error is thrown. Pointer
    // and callback are cleared before that, so nothing can reach the deleted dialog.
    const th::ScopeGuard freeProgress([this, progress] {
        FLoginProgress = nullptr;
        FLoginHelper->OnCheckAuthProgress = nullptr;
        delete progress;
    });
    // Called while waiting for the portal. The new count is shown, then waiting events are handled
    // so that a click on Cancel arrives, and only then is the mark read and handed back.
    FLoginHelper->OnCheckAuthProgress = [this](int Remaining, bool &Cancel) {
        if (!FLoginProgress)
            return;
        FLoginProgress->SetRemaining(Remaining);
        QCoreApplication::processEvents();
        Cancel = FLoginProgress->Cancel();
    };
    progress->show();
    progress->SetRemaining(WebAuthCheckMaxWait);
    progress->SetTotal(WebAuthCheckMaxWait);
    progress->SetWebUserName(userName);
    QString error;
    const bool confirmed = FLoginHelper->CheckAuthenticated(
        GetWebUrl(), sessionId, WebAuthCheckMaxWait, WebAuthCheckInterval, error);
    // Read before the dialog goes; a wait that staff ended themselves is not reported as an error.
    const bool cancelled = progress->Cancel();
    progress->hide();
    // The browser opens only after the portal has confirmed the session.
    if (confirmed)
        online::WebBrowserOpener()(QUrl(PortalLoginUrl(GetWebUrl(), sessionId)));
    else if (!cancelled)
        MessageDlg(error, mtError, mbOK);
    // The login has written to the account row, so it is read again.
    WebUserSDS->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Activity

void TCustWebUserEditorForm::ResetWebActivitySDS()
{
    // A row being inserted has no activity of its own, so its name counts as empty.
    const QString name = AccountExists() ? WebUserName() : QString();
    TParams &params = WebActivitySDS->QueryParams();
    // The activity is read again only if it is closed, the user name differs or the last parameter
    // is not T. The number of parameters is tested before they are read by position; the positions
    // must match the select's.
    const bool needed = !WebActivitySDS->Active() || params.Count() < 4 ||
                        params[0].AsString() != name || params[3].AsString() != QLatin1String("T");
    if (!needed)
        return;
    WebActivitySDS->DisableControls();
    // Switches the controls on again on the early return below and after an error too.
    const th::ScopeGuard enable([this] { WebActivitySDS->EnableControls(); });
    WebActivitySDS->Close();
    // Without a user name the list stays closed and so shows nothing.
    if (name.trimmed().isEmpty())
        return;
    WebActivitySDS->QueryParams()[0].SetValue(Variant(name));
    WebActivitySDS->QueryParams()[3].SetValue(Variant(QStringLiteral("T")));
    WebActivitySDS->Open();
}

void TCustWebUserEditorForm::SetUpActivityColumns()
{
    // Everything is hidden first, then the two columns meant for the list are shown. Calculated
    // fields are not made read-only, as ActivityCalcFields writes to them.
    for (int i = 0; i < WebActivitySDS->FieldCount(); ++i) {
        TField *field = WebActivitySDS->Fields()[i];
        field->SetVisible(false);
        if (field->FieldKind() != fkCalculated)
            field->SetReadOnly(true);
    }
    TField *stamp = WebActivitySDS->FieldByName(QStringLiteral("ACTIVITY_TIMESTAMP"));
    stamp->SetDisplayLabel(QStringLiteral("Activity Date"));
    stamp->SetDisplayWidth(23);
    stamp->SetVisible(true);
    WebActivitySDS->FieldByName(QStringLiteral("ActionType"))->SetVisible(true);
}

void TCustWebUserEditorForm::ActivityCalcFields(TDataSet *DataSet)
{
    // Columns for payments and the user agent may be left out of the select, so a missing field
    // gives empty text and not an error.
    auto text = [DataSet](const char *name) {
        TField *f = DataSet->FindField(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    const QString type = text("RECORD_TYPE").trimmed();
    DataSet->FieldByName(QStringLiteral("ActionType"))
        ->SetAsString(ActivityActionType(type, text("REQUEST_PATH_INFO"), text("REQUEST_INFO"),
                                         *FWebRequestTranslator));
    DataSet->FieldByName(QStringLiteral("Successful"))
        ->SetAsString(text("SESSION_ID").trimmed().isEmpty() ? QStringLiteral("F")
                                                             : QStringLiteral("T"));
    TField *age = DataSet->FindField(QStringLiteral("SESSION_AGE"));
    TField *login = DataSet->FindField(QStringLiteral("SESSION_LOGIN_TIME"));
    // A null or missing age counts as zero days.
    const double days = age && !age->IsNull() ? age->AsFloat() : 0.0;
    const QDateTime loginTime =
        login && !login->IsNull() ? login->AsDateTime().toDateTime() : QDateTime();
    // "Now" is the server's, as the age was worked out from it.
    const QDateTime now = loginTime.isValid()
                              ? loginTime.addMSecs(qint64(std::llround(days * 86400000.0)))
                              : QDateTime();
    DataSet->FieldByName(QStringLiteral("SessionAgeDisplay"))
        ->SetAsString(SessionAgeDisplay(days, loginTime, now));
}

void TCustWebUserEditorForm::SetWebActivityTabs()
{
    // Stays empty when the list is closed or has no row; the pages are then chosen for no type at
    // all.
    QString type;
    if (WebActivitySDS->Active() && !WebActivitySDS->IsEmpty())
        type = WebActivitySDS->FieldByName(QStringLiteral("RECORD_TYPE"))->AsString().trimmed();
    const TActivityPages pages = ActivityPagesFor(type);
    RequestTabSheet->SetTabVisible(pages.Request);
    SessionTabSheet->SetTabVisible(pages.Session);
    PaymentTabSheet->SetTabVisible(pages.Payment);
    // Without an activity row there is no page to show at all.
    WebActivityPageControl->setVisible(pages.Request || pages.Session || pages.Payment);
}

void TCustWebUserEditorForm::SetHighlightSessionWebActivityMode(bool Value)
{
    // Asking for the mode already on does nothing, which spares a needless reading of the list.
    if (Value == FHighlightMode)
        return;
    FHighlightMode = Value;
    if (WebActivitySDS->Active())
        FActivityRecNo = WebActivitySDS->RecNo();
    // The session of the current row is the one highlighted. It is taken before the list is closed
    // below.
    if (Value && WebActivitySDS->Active() && !WebActivitySDS->IsEmpty())
        FHighlightSessionId = WebActivitySDS->FieldByName(QStringLiteral("SESSION_ID"))->AsString();
    HighlightSessionBtn->setEnabled(!Value);
    CancelHighlightBtn->setVisible(Value);
    CancelHighlightBtn->setEnabled(Value);
    if (!WebActivitySDS->Active())
        return;
    WebActivitySDS->Close();
    WebActivitySDS->Open();
    // The list may come back shorter: a saved position of 12 in a list of 10 rows becomes 10.
    if (FActivityRecNo > 0)
        WebActivitySDS->SetRecNo(std::min(FActivityRecNo, WebActivitySDS->RecordCount()));
    // The row colours depend on the mode, which the delegate reads while painting, so the rows
    // have to be drawn again.
    WebActivityGrid->viewport()->update();
}

// Shows the logins of the current account. The requests hang on the history, so they are reopened,
// or closed, on both ways out.
void TCustWebUserEditorForm::ReopenLoginHistory()
{
    WebSessionHistorySDS->Close();
    const QString name = AccountExists() ? WebUserName() : QString();
    if (name.trimmed().isEmpty()) {
        ReopenRequests();
        return;
    }
    WebSessionHistorySDS->QueryParams()[0].SetValue(Variant(name));
    WebSessionHistorySDS->Open();
    ReopenRequests();
}

// Shows the requests of the login the history stands on. They are closed first and stay closed if
// there is no login or it has no user name.
void TCustWebUserEditorForm::ReopenRequests()
{
    WebRequestSDS->Close();
    if (!WebSessionHistorySDS->Active() || WebSessionHistorySDS->IsEmpty() ||
        WebSessionHistorySDS->FieldByName(QStringLiteral("WEB_USER_NAME"))
            ->AsString()
            .trimmed()
            .isEmpty())
        return;
    WebRequestSDS->QueryParams()[0].SetValue(
        Variant(WebSessionHistorySDS->FieldByName(QStringLiteral("SESSION_ID"))->AsString()));
    WebRequestSDS->Open();
}

// ---------------------------------------------------------------------------------------------
// The dues layer and the member editor

QVariant TCustDuesWebUserEditorForm::WebUserId() const
{
    // Accounts in this layer belong to members, so the member's id is the id given to the login.
    return GetMasterMemberTableId();
}

QString TCustDuesWebUserEditorForm::GetNewWebUserName()
{
    return TCustWebUserEditorForm::GetNewWebUserName();
}

QString TCustDuesWebUserEditorForm::GetNewWebUserPassword()
{
    return TCustWebUserEditorForm::GetNewWebUserPassword();
}

void TCustDuesWebUserEditorForm::HookUpDetails(TDataSource *DataSource)
{
    TCustWebUserEditorForm::HookUpDetails(DataSource);
    FStatusChecking = LocalOptionOn(QStringLiteral("WebProcedureQualifiesUsers"));
    SetWebUrl(LocalOptionText(QStringLiteral("WebUrl")));
}

QString TWebUserEditorForm::GetNewWebUserName()
{
    // The home address in capitals serves as the user name.
    TField *email = OwnerField(QStringLiteral("HOME_E_MAIL"));
    const QString address = email ? email->AsString().trimmed() : QString();
    if (!address.isEmpty())
        return address.toUpper();
    // Without an address the name is a random number from 0 to 99999 before the mail domain; 482
    // is used as it is, without leading zeros. GetSafeWebUserName still checks whether it is free.
    return QString::number(QRandomGenerator::system()->bounded(100000)) + QStringLiteral("@") +
           MailDomain.toUpper();
}

QString TWebUserEditorForm::GetNewWebUserPassword()
{
    // Drawn at random without reading the owner's fields.
    return GenerateWebPassword();
}

bool TWebUserEditorForm::ShouldAdminViewCBXBeVisible()
{
    // On top of the option, the Administrator mark must be set before this box is shown.
    return Administrator && TCustDuesWebUserEditorForm::ShouldAdminViewCBXBeVisible();
}
