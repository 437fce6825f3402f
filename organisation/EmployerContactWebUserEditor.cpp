#include "organisation/EmployerContactWebUserEditor.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "organisation/core/EmployerWebAccounts.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

using choiceparts::named;
using namespace organisation;
namespace webmsg = employerweb_messages;

namespace employerwebeditor {

const QString webUserSQL =
    QStringLiteral("SELECT\n*\nFROM\nWEB_USER wu\nWHERE\nwu.EMPLOYER_CONTACT_TABLE_ID = "
                   ":EMPLOYER_CONTACT_TABLE_ID");
const QString contactKey = QStringLiteral("EMPLOYER_CONTACT_TABLE_ID");
// Shown in place of a password: what is stored is the hash, and it is never shown.
const QString passwordMask = QStringLiteral("********");

TBitBtn *webButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = named<TBitBtn>(parent, name);
    button->SetCaption(caption);
    button->SetBounds(left, 120, 148, 27);
    return button;
}

} // namespace employerwebeditor

using namespace employerwebeditor;

TCustEmployerContactWebUserEditorForm::TCustEmployerContactWebUserEditorForm(QWidget *parent)
    : TPanel(parent)
{
    setObjectName(QStringLiteral("EmployerContactWebUserEditor"));
    SetBevelOuter(bvNone);
    WebUserSDS = new TzbvSQLDataSet(this);
    WebUserSDS->setObjectName(QStringLiteral("WebUserSDS"));
    WebUserSDS->SQL().SetText(webUserSQL);
    WebUserSDS->TableList().Add(QStringLiteral("WEB_USER"));
    WebUserSource = new TDataSource(this);
    WebUserSource->setObjectName(QStringLiteral("WebUserSource"));
    WebUserSource->SetDataSet(WebUserSDS);

    UserNameLabel = named<TLabel>(this, "UserNameLabel");
    UserNameLabel->SetCaption(QStringLiteral("User Name:"));
    UserNameLabel->SetBounds(8, 12, 90, 18);
    WebuserNameEdit = named<TDBEdit>(this, "WebuserNameEdit");
    WebuserNameEdit->SetBounds(100, 8, 300, 23);
    WebuserNameEdit->SetReadOnly(true);
    WebUserNameDetailLabel = named<TLabel>(this, "WebUserNameDetailLabel");
    WebUserNameDetailLabel->SetBounds(100, 12, 400, 18);
    WebpasswordLabel = named<TLabel>(this, "WebpasswordLabel");
    WebpasswordLabel->SetCaption(QStringLiteral("Password:"));
    WebpasswordLabel->SetBounds(8, 44, 90, 18);
    WebpasswordEdit = named<TLabel>(this, "WebpasswordEdit");
    WebpasswordEdit->SetBounds(100, 44, 300, 18);
    EmployerAdminCBX = named<TCheckBox>(this, "EmployerAdminCBX");
    EmployerAdminCBX->SetCaption(QStringLiteral("Employer Admin"));
    EmployerAdminCBX->SetHint(webmsg::SEmployerAdminHint);
    EmployerAdminCBX->SetBounds(100 + 10, 76, 200, 20);
    WebAccountBtn = webButton(this, "WebAccountBtn", QStringLiteral("Create Web Account"), 8);
    NewPasswordBtn = webButton(this, "NewPasswordBtn", QStringLiteral("New Password"), 164);
    SaveBtn = webButton(this, "SaveBtn", QStringLiteral("Save"), 320);
    RevertBtn = webButton(this, "RevertBtn", QStringLiteral("Revert"), 476);

    auto guarded = [this](void (TCustEmployerContactWebUserEditorForm::*method)()) {
        return [this, method](TObject *) { RunGuarded(this, [&] { (this->*method)(); }); };
    };
    WebAccountBtn->OnClick = guarded(&TCustEmployerContactWebUserEditorForm::WebAccountBtnClick);
    NewPasswordBtn->OnClick = guarded(&TCustEmployerContactWebUserEditorForm::NewPasswordBtnClick);
    SaveBtn->OnClick = guarded(&TCustEmployerContactWebUserEditorForm::SaveBtnClick);
    RevertBtn->OnClick = guarded(&TCustEmployerContactWebUserEditorForm::RevertBtnClick);
    EmployerAdminCBX->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { employerAdminClicked(); });
    };
    WebUserSDS->AfterScroll = [this](TDataSet *) { UpdateControls(); };
    WebUserSDS->AfterOpen = [this](TDataSet *) { UpdateControls(); };
    WebUserSDS->AfterPost = [this](TDataSet *) { UpdateControls(); };
    WebUserSDS->AfterCancel = [this](TDataSet *) { UpdateControls(); };
}

TCustEmployerContactWebUserEditorForm::~TCustEmployerContactWebUserEditorForm()
{
    WebUserSDS->AfterScroll = nullptr;
    WebUserSDS->AfterOpen = nullptr;
    WebUserSDS->AfterPost = nullptr;
    WebUserSDS->AfterCancel = nullptr;
}

void TCustEmployerContactWebUserEditorForm::HookUpDetails(const QString &DatabaseName,
                                                          TDataSource *MasterSource)
{
    m_databaseName = DatabaseName;
    WebUserSDS->SetDatabaseName(DatabaseName);
    EstablishMasterDetail(MasterSource);
    WebuserNameEdit->SetDataSource(WebUserSource);
    WebuserNameEdit->SetDataField(QStringLiteral("WEB_USER_NAME"));
    EmployerAdminCBX->setVisible(ShouldEmployerAdminCBXBeVisible());
}

QString TCustEmployerContactWebUserEditorForm::GetMasterFieldName() const
{
    return contactKey;
}

void TCustEmployerContactWebUserEditorForm::EstablishMasterDetail(TDataSource *MasterSource)
{
    m_master = MasterSource;
    WebUserSDS->SetMasterSource(MasterSource);
    WebUserSDS->SetMasterFields(GetMasterFieldName());
}

TDataSet *TCustEmployerContactWebUserEditorForm::GetMasterDataset() const
{
    if (!m_master)
        throw Exception(webmsg::SNoMasterSource);
    if (!m_master->DataSet()) {
        const QString owner =
            m_master->parent() ? QString::fromLatin1(m_master->parent()->metaObject()->className())
                               : QString();
        throw Exception(webmsg::SNoMasterDataset.arg(owner, m_master->objectName()));
    }
    return m_master->DataSet();
}

int TCustEmployerContactWebUserEditorForm::GetTheBitForCBX(TCheckBox *FlagBox) const
{
    return FlagBox == EmployerAdminCBX ? EmployerAdminBit : 0;
}

void TCustEmployerContactWebUserEditorForm::SetWebUserId()
{
    WebUserSDS->FieldByName(contactKey)->SetAsInteger(WebUserId());
}

QString TCustEmployerContactWebUserEditorForm::ValidWebUserRecord() const
{
    if (WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->AsString().trimmed().isEmpty())
        return QStringLiteral("User name is missing");
    if (WebUserSDS->FieldByName(contactKey)->IsNull())
        return webmsg::SContactIdMissing;
    return QString();
}

bool TCustEmployerContactWebUserEditorForm::ShouldWebAccountBtnBeEnabled() const
{
    return WebUserSDS->Active() && WebUserSDS->IsEmpty() && m_contactFound && isEnabled();
}

int TCustEmployerContactWebUserEditorForm::WebUserId() const
{
    TField *key = GetMasterDataset()->FindField(contactKey);
    return key && !key->IsNull() ? key->AsInteger() : -1;
}

int TCustEmployerContactWebUserEditorForm::WebUserType() const
{
    return EmployerContactWebUserType;
}

void TCustEmployerContactWebUserEditorForm::ShowAlternateUsername()
{
    UserNameLabel->SetCaption(QStringLiteral("User Name:"));
    WebuserNameEdit->setVisible(false);
    QString email = m_contactEmail;
    if (email.isEmpty())
        if (TField *field = GetMasterDataset()->FindField(QStringLiteral("EMAIL")))
            email = field->AsString().trimmed();
    const QString name = WebUserSDS->Active() && !WebUserSDS->IsEmpty()
                             ? WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->AsString()
                             : QString();
    WebUserNameDetailLabel->SetCaption(email.isEmpty() ? webmsg::SUseUserId + name
                                                       : webmsg::SUseEmail + email);
}

int TCustEmployerContactWebUserEditorForm::GetMasterEmployerContactTableId() const
{
    TField *key = WebUserSDS->FindField(contactKey);
    return key && !key->IsNull() ? key->AsInteger() : -1;
}

void TCustEmployerContactWebUserEditorForm::LoadEmployerContact(int Id, const QString &ContactEmail)
{
    m_contactEmail = ContactEmail.trimmed();
    TDataSet *master = GetMasterDataset();
    m_contactFound = Id >= 0 && master->Active() && master->Locate(contactKey, Variant(Id));
    if (m_contactFound && !WebUserSDS->Active())
        WebUserSDS->Open();
    UpdateControls();
}

QString TCustEmployerContactWebUserEditorForm::GetNewWebUserName()
{
    TDatabase *database = Session.FindDatabase(m_databaseName);
    return NewWebUserName(m_contactEmail, MailDomain, [database](const QString &name) {
        if (!database)
            return false;
        fb::Transaction t(database->Attachment());
        return database->Attachment()
                   .queryValue(t,
                               QStringLiteral("SELECT COUNT(*) FROM WEB_USER WHERE "
                                              "UPPER(WEB_USER_NAME) = UPPER(?)"),
                               {name})
                   .toInt() > 0;
    });
}

QString TCustEmployerContactWebUserEditorForm::GetNewWebUserPassword()
{
    return GenerateWebPassword();
}

bool TCustEmployerContactWebUserEditorForm::Editing() const
{
    return WebUserSDS->Active() &&
           (WebUserSDS->State() == dsEdit || WebUserSDS->State() == dsInsert);
}

void TCustEmployerContactWebUserEditorForm::WebAccountBtnClick()
{
    if (!ShouldWebAccountBtnBeEnabled())
        return;
    const QString name = GetNewWebUserName();
    WebUserSDS->Insert();
    WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->SetAsString(name);
    WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"))
        ->SetAsString(StoredWebPassword(GetNewWebUserPassword()));
    WebUserSDS->FieldByName(QStringLiteral("LOGIN_FLAGS"))->SetAsInteger(HashedPasswordLoginFlags);
    WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"))->SetAsInteger(0);
    WebUserSDS->FieldByName(QStringLiteral("EMPLOYER_CODE"))->SetAsString(EmployerCode);
    SetWebUserId();
    SaveBtnClick();
}

void TCustEmployerContactWebUserEditorForm::NewPasswordBtnClick()
{
    if (!WebUserSDS->Active() || WebUserSDS->IsEmpty())
        return;
    if (!Editing())
        WebUserSDS->Edit();
    WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"))
        ->SetAsString(StoredWebPassword(GetNewWebUserPassword()));
    TField *login = WebUserSDS->FieldByName(QStringLiteral("LOGIN_FLAGS"));
    login->SetAsInteger(login->AsInteger() | HashedPasswordLoginFlags);
    UpdateControls();
}

void TCustEmployerContactWebUserEditorForm::SaveBtnClick()
{
    if (!Editing())
        return;
    const QString message = ValidWebUserRecord();
    if (!message.isEmpty())
        throw Exception(message);
    WebUserSDS->Post();
}

void TCustEmployerContactWebUserEditorForm::RevertBtnClick()
{
    if (Editing())
        WebUserSDS->Cancel();
}

void TCustEmployerContactWebUserEditorForm::employerAdminClicked()
{
    if (m_loading || !WebUserSDS->Active() || WebUserSDS->IsEmpty())
        return;
    if (!Editing())
        WebUserSDS->Edit();
    TField *flags = WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"));
    flags->SetAsInteger(WithFlagBit(flags->AsInteger(), GetTheBitForCBX(EmployerAdminCBX),
                                    EmployerAdminCBX->Checked()));
    UpdateControls();
}

void TCustEmployerContactWebUserEditorForm::UpdateControls()
{
    m_loading = true;
    const bool hasAccount = WebUserSDS->Active() && !WebUserSDS->IsEmpty();
    EmployerAdminCBX->SetChecked(
        hasAccount && (WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"))->AsInteger() &
                       EmployerAdminBit));
    m_loading = false;
    EmployerAdminCBX->setEnabled(hasAccount);
    WebpasswordEdit->SetCaption(hasAccount ? passwordMask : QString());
    WebAccountBtn->setEnabled(ShouldWebAccountBtnBeEnabled());
    NewPasswordBtn->setEnabled(hasAccount);
    SaveBtn->setEnabled(Editing());
    RevertBtn->setEnabled(Editing());
    if (m_master && m_master->DataSet())
        ShowAlternateUsername();
}
