/*
 * Adapts the general web account editor to employer contacts, with the contact list as master and
 * the WEB_USER rows as detail, joined by EMPLOYER_CONTACT_TABLE_ID. HookUpDetails has to bind the
 * list first, since GetMasterDataset raises without it. LoadEmployerContact then moves the list to
 * one contact, and the e-mail and found flag it stores feed the user name, the displayed login and
 * the account button. A key of -1 stands for no contact throughout.
 */
#include "organisation/EmployerContactWebUserEditor.h"

#include "controls/zbvDBGrid.h"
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

// The parameter has the same name as contactKey, which EstablishMasterDetail sets as the master
// field, so a rename has to cover both.
const QString webUserSQL =
    QStringLiteral("SELECT\n*\nFROM\nWEB_USER wu\nWHERE\nwu.EMPLOYER_CONTACT_TABLE_ID = "
                   ":EMPLOYER_CONTACT_TABLE_ID");
const QString contactKey = QStringLiteral("EMPLOYER_CONTACT_TABLE_ID");

} // namespace employerwebeditor

using namespace employerwebeditor;

TCustEmployerContactWebUserEditorForm::TCustEmployerContactWebUserEditorForm(QWidget *parent)
    : TCustWebUserEditorForm(parent)
{
    setObjectName(QStringLiteral("EmployerContactWebUserEditor"));
    // While the base constructor runs, virtual calls do not reach the overrides of this class, so
    // the contact query and key are put in place here.
    WebUserSDS->SQL().SetText(webUserSQL);
    MasterFieldName = contactKey;
    // The employer form's Web page is narrower than the member window's, and contacts have
    // fewer flags.
    WebUserControlGroupBox->setFixedWidth(180);
    WebActivityGrid->setFixedWidth(330);
    EmployerAdminCBX = named<TCheckBox>(WebUserControlGroupBox, "EmployerAdminCBX");
    EmployerAdminCBX->SetCaption(QStringLiteral("Employer Admin"));
    EmployerAdminCBX->SetHint(webmsg::SEmployerAdminHint);
    EmployerAdminCBX->SetBounds(10, 22, 165, 22);
    EmployerAdminCBX->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { WebEnableCBXClick(EmployerAdminCBX); });
    };
}

void TCustEmployerContactWebUserEditorForm::HookUpDetails(const QString &DatabaseName,
                                                          TDataSource *MasterSource)
{
    SetDatabaseName(DatabaseName);
    HookUpDetails(MasterSource);
}

// The base class binds first and the employer portal's address is set afterwards, so that it
// prevails. A blank option leaves the base class's address as it is.
void TCustEmployerContactWebUserEditorForm::HookUpDetails(TDataSource *DataSource)
{
    TCustWebUserEditorForm::HookUpDetails(DataSource);
    const QString url = LocalOptionText(QStringLiteral("WebEmployerUrl"));
    if (!url.trimmed().isEmpty())
        SetWebUrl(url);
}

void TCustEmployerContactWebUserEditorForm::SaveBtnClick()
{
    SaveButtonClick(SaveButton);
}

void TCustEmployerContactWebUserEditorForm::RevertBtnClick()
{
    RevertButtonClick(RevertButton);
}

QString TCustEmployerContactWebUserEditorForm::GetMasterFieldName() const
{
    return contactKey;
}

void TCustEmployerContactWebUserEditorForm::EstablishMasterDetail(TDataSource *MasterSource)
{
    // The account list is reopened for the chosen contact by LoadEmployerContact.
    WebUserSDS->Close();
    WebUserSDS->SetMasterSource(MasterSource);
    WebUserSDS->SetMasterFields(GetMasterFieldName());
}

// Does not return null: a missing source and a source without a dataset raise separate messages,
// the second naming the source and its parent's class to help find the unbound form.
TDataSet *TCustEmployerContactWebUserEditorForm::GetMasterDataset() const
{
    TDataSource *master = MainDataSource();
    if (!master)
        throw Exception(webmsg::SNoMasterSource);
    if (!master->DataSet()) {
        const QString owner = master->parent()
                                  ? QString::fromLatin1(master->parent()->metaObject()->className())
                                  : QString();
        throw Exception(webmsg::SNoMasterDataset.arg(owner, master->objectName()));
    }
    return master->DataSet();
}

int TCustEmployerContactWebUserEditorForm::GetTheBitForCBX(QObject *FlagBox) const
{
    return FlagBox == EmployerAdminCBX ? EmployerAdminBit
                                       : TCustWebUserEditorForm::GetTheBitForCBX(FlagBox);
}

// EmployerCode is copied as it stands at this moment, so the owning form has to set it before an
// account is written.
void TCustEmployerContactWebUserEditorForm::SetWebUserId()
{
    WebUserSDS->FieldByName(contactKey)->SetAsInteger(WebUserId().toInt());
    WebUserSDS->FieldByName(QStringLiteral("EMPLOYER_CODE"))->SetAsString(EmployerCode);
}

// The two outcomes differ: a record refused by the base class returns false, while a missing
// contact link raises an exception with its own message.
bool TCustEmployerContactWebUserEditorForm::ValidWebUserRecord()
{
    if (!TCustWebUserEditorForm::ValidWebUserRecord())
        return false;
    if (WebUserSDS->FieldByName(contactKey)->IsNull())
        throw Exception(webmsg::SContactIdMissing);
    return true;
}

// m_contactFound starts false, so the button stays disabled until LoadEmployerContact has located
// a contact.
bool TCustEmployerContactWebUserEditorForm::ShouldWebAccountBtnBeEnabled()
{
    return TCustWebUserEditorForm::ShouldWebAccountBtnBeEnabled() && m_contactFound;
}

// Reads the contact list's current row, so the result follows the list's position. A missing or
// null key gives -1.
QVariant TCustEmployerContactWebUserEditorForm::WebUserId() const
{
    TField *key = GetMasterDataset()->FindField(contactKey);
    return key && !key->IsNull() ? key->AsInteger() : -1;
}

bool TCustEmployerContactWebUserEditorForm::AllowAlternateUsername()
{
    return GetOptionWebAllowAlternateUserName();
}

// Replaces the editable user name with a plain text. The e-mail kept by LoadEmployerContact comes
// first, then the EMAIL field of the list's current row; if both are empty, the text shows the
// user name instead. The edit is also unbound from its data source, not just hidden.
void TCustEmployerContactWebUserEditorForm::ShowAlternateUsername()
{
    UserNameLabel->SetCaption(QStringLiteral("User Name:"));
    WebuserNameEdit->setVisible(false);
    WebuserNameEdit->SetDataSource(nullptr);
    QString email = m_contactEmail;
    if (email.isEmpty())
        if (TField *field = GetMasterDataset()->FindField(QStringLiteral("EMAIL")))
            email = field->AsString().trimmed();
    WebUserNameDetailLabel->SetCaption(email.isEmpty() ? webmsg::SUseUserId + WebUserName()
                                                       : webmsg::SUseEmail + email);
    WebUserNameDetailLabel->setVisible(true);
}

int TCustEmployerContactWebUserEditorForm::BuildWebUserControlGroupBox()
{
    // The base class lays out its own flags first; the returned top is where the admin box
    // continues.
    int top = TCustWebUserEditorForm::BuildWebUserControlGroupBox();
    if (ShouldEmployerAdminCBXBeVisible())
        PlaceCheckboxOnWebUserControlBox(EmployerAdminCBX, top, 10);
    return top;
}

QString TCustEmployerContactWebUserEditorForm::GetWebUserEmail() const
{
    return m_contactEmail;
}

// Unlike WebUserId, this reads the key from the account row, not from the contact list.
int TCustEmployerContactWebUserEditorForm::GetMasterEmployerContactTableId() const
{
    TField *key = WebUserSDS->FindField(contactKey);
    return key && !key->IsNull() ? key->AsInteger() : -1;
}

void TCustEmployerContactWebUserEditorForm::LoadEmployerContact(int Id, const QString &ContactEmail)
{
    m_contactEmail = ContactEmail.trimmed();
    TDataSet *master = GetMasterDataset();
    // The tests run in this order so that a negative Id, such as -1, skips the search and a closed
    // list is not searched. The result is stored before SetControlsEnabled, because the account
    // button depends on it.
    m_contactFound = Id >= 0 && master->Active() && master->Locate(contactKey, Variant(Id));
    if (m_contactFound && !WebUserSDS->Active())
        WebUserSDS->Open();
    SetControlsEnabled();
}

QString TEmployerContactWebUserEditorForm::GetNewWebUserName()
{
    TDatabase *database = Session.FindDatabase(DatabaseName());
    // The callback tells whether a name is taken, ignoring case: with "jsmith" stored, "JSmith"
    // counts 1 and gives true. Without a database it answers false, so the name is then not
    // compared with existing accounts.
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

QString TEmployerContactWebUserEditorForm::GetNewWebUserPassword()
{
    return online::GenerateWebPassword();
}
