/*
 * Moves the site's mail settings between the OPTIONS table and the shared mail object returned by
 * zbvMailMsg. FormCreate builds the data set and the option items and has to run before anything
 * is loaded or saved. Loading is done once and then skipped while FGotDataFromStore is set; saving
 * clears that flag, so the next load reads the table again. The password is encrypted on its way
 * into the table and decrypted on its way out.
 */
#include "comms/zbvEMail.h"

#include "controls/core/zbvCryptoUtil.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/zbvOptionsNoForm.h"

QPointer<TzbvEmailForm> zbvEmailForm;

namespace {

/// The options of table OPTIONS; remembers a value that could not be stored, so saving the
/// settings can say so instead of losing them quietly.
class TzbvMailOptions : public TzbvNoFormOptions
{
public:
    using TzbvNoFormOptions::TzbvNoFormOptions;
    QStringList Failures;
    // Collects the failure instead of raising at once, so the remaining items are still stored and
    // the user gets one message naming each item that failed.
    void StoreFailed(TzbvNoFormOptionItem &item, const QString &message) override
    {
        Failures << item.objectName() + QStringLiteral(": ") + message;
    }
};

// One row of the table in FormCreate: an option's name, its data type and the value used when the
// database has none.
struct MailOptionItem
{
    const char *name;
    TzbvOptionDataType type;
    QString factoryDefault;
};

} // namespace

TzbvEmailForm::TzbvEmailForm(QWidget *AOwner)
    : TCustYvqEmailForm(AOwner), DatabaseName(MainConnectionDatabaseName)
{
}

TzbvEmailForm::~TzbvEmailForm() = default;

void TzbvEmailForm::FormCreate()
{
    TCustYvqEmailForm::FormCreate();
    MailOptionsSDS = new TzbvSQLDataSet(this);
    MailOptionsSDS->SetName(QStringLiteral("MailOptionsSDS"));
    MailOptionsSDS->SQL().SetText(QStringLiteral("select * from options order by optioncode"));
    MailOptionsSDS->TableList().Add(QStringLiteral("OPTIONS"));

    // SaveAllValuesToStore casts MailOptions back to TzbvMailOptions, so the object assigned here
    // must stay of that class.
    auto *options = new TzbvMailOptions(this);
    MailOptions = options;
    MailOptions->SetName(QStringLiteral("MailOptions"));
    MailOptions->SetOptionGroups({QStringLiteral("Email")});
    MailOptions->SetCodeFieldName(QStringLiteral("OPTIONCODE"));
    MailOptions->SetValueFieldName(QStringLiteral("OPTIONVALUE"));
    MailOptions->SetDateValueFieldName(QStringLiteral("DATE_OPTION_VALUE"));
    MailOptions->SetOverRideFieldName(QStringLiteral("OVERRIDE"));
    MailOptions->SetOptionTable(MailOptionsSDS);
    // A copy taken at creation: settings installed later do not change the factory defaults of a
    // form that already exists.
    const TzbvMailSettings site = MailSettings();
    const MailOptionItem items[] = {
        {"EmailFrom", odtString, site.RelayFrom},
        {"EMailMethod", odtInteger, QStringLiteral("2")},
        {"EMailPassword", odtString, QString()},
        {"EMailPort", odtInteger, QStringLiteral("587")},
        {"EMailServer", odtString, site.RelayHost},
        {"EMailSMTPPortNumber", odtInteger, QStringLiteral("587")},
        {"EMailUseEncryption", odtBoolean, QStringLiteral("True")},
        {"EMailUserName", odtString, site.RelayUser},
    };
    for (const MailOptionItem &declared : items) {
        // The cast is valid because the meta object passed in asks for exactly this item class.
        auto *item = static_cast<TzbvNoFormOptionItem *>(
            MailOptions->CreateaSheep(&TzbvNoFormOptionItem::staticMetaObject, MailOptions,
                                      QString::fromLatin1(declared.name)));
        item->Loading = true;
        item->SetOptionType(otAdminOnly);
        item->SetDataType(declared.type);
        item->SetFactoryDefault(declared.factoryDefault);
        item->SetGroup(QStringLiteral("Email"));
        item->Loading = false;
    }
    // Administrator values only: these settings are the site's, not the workstation's.
    MailOptions->SetAdminSetupMode(true);
}

// Opens the options on first need. DatabaseName is read just before activation, so it must be set
// before the first load or save; a change while the options are active has no effect.
void TzbvEmailForm::openOptions()
{
    if (MailOptions->Active())
        return;
    MailOptionsSDS->SetDatabaseName(DatabaseName);
    MailOptions->SetActive(true);
}

void TzbvEmailForm::GetAllValuesFromStore()
{
    if (FGotDataFromStore)
        return;
    openOptions();
    // Needed even after openOptions, which returns early when the options were already open and
    // may hold older values.
    MailOptions->RefreshOptionsData();
    const auto item = [this](const char *name) {
        return MailOptions->OptionByName(QString::fromLatin1(name));
    };
    TzbvMailMsg *m = zbvMailMsg();
    m->SetFrom(item("EMailFrom")->AsString());
    m->SetMailMethod(item("EMailMethod")->AsInteger());
    m->SetPassword(DecryptStoredPassword(item("EMailPassword")->AsString()));
    m->SetPort(item("EMailPort")->AsInteger());
    m->SetMailHost(item("EMailServer")->AsString());
    m->SetUseEncryption(item("EMailUseEncryption")->AsBoolean());
    m->SetUserName(item("EMailUserName")->AsString());
    // The store has no HELO name of its own.
    m->SetHeloName(item("EMailUserName")->AsString());
    FGotDataFromStore = true;
}

void TzbvEmailForm::SaveAllValuesToStore()
{
    // The form's fields count only while it is shown; a hidden form saves what the mail object
    // already holds.
    if (isVisible())
        SetAllmailValuesFromForm();
    openOptions();
    auto *options = static_cast<TzbvMailOptions *>(MailOptions);
    // Emptied first, so the error raised at the end speaks of this save alone.
    options->Failures.clear();
    const auto item = [this](const char *name) {
        return MailOptions->OptionByName(QString::fromLatin1(name));
    };
    const TzbvMailMsg *m = zbvMailMsg();
    item("EmailFrom")->SetAsString(m->From());
    item("EMailMethod")->SetAsInteger(m->MailMethod());
    // An empty password is stored as an empty string and not encrypted, so "no password" stays
    // recognisable in the table.
    item("EMailPassword")
        ->SetAsString(m->Password().isEmpty() ? QString() : Encrypt(m->Password()));
    item("EMailPort")->SetAsInteger(m->Port());
    item("EMailServer")->SetAsString(m->MailHost());
    item("EMailUseEncryption")->SetAsBoolean(m->UseEncryption());
    item("EMailUserName")->SetAsString(m->UserName());
    // Cleared before the failure check, so even after a partly failed save the next load shows
    // what the table really contains.
    FGotDataFromStore = false;
    if (!options->Failures.isEmpty())
        throw Exception(QStringLiteral("The e-mail settings could not be saved:\n") +
                        options->Failures.join(u'\n'));
}
