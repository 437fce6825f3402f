/*
 * Keeps the settings of automatic mail as rows of one code and one text value, and edits them on
 * the inherited mail form with an extra trigger-time field. Loading turns the rows into numbers,
 * flags and text for zbvMailMsg(); saving goes back through the typed Save methods, which all end
 * in saveValue. These methods share EmailOptionsSDS, which FormCreate makes, so FormCreate must
 * have run before any of them is called. FGotDataFromStore is set by loading and cleared by
 * saving, so repeated loads between saves cost no lookups.
 */
#include "comms/CustYvqAutoEmail.h"

#include "controls/core/zbvCryptoUtil.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QFormLayout>

namespace {

const QString autoCodeField = QStringLiteral("OPTION_CODE");
const QString autoValueField = QStringLiteral("OPTION_VALUE");

} // namespace

TCustomYvqAutoEmailForm::TCustomYvqAutoEmailForm(QWidget *AOwner) : TCustzbvEmailForm(AOwner)
{
    SetCaption(QStringLiteral("Set Auto Email Values"));
    TriggerTimeEdit = new TEdit(Serversheet);
    TriggerTimeEdit->SetName(QStringLiteral("TriggerTimeEdit"));
    TriggerTimeEdit->setToolTip(
        QStringLiteral("Enter times (\"3:00 AM\" or 13:00, separate multiple values with a "
                       "comma, put quotes around times with AM/PM)"));
    // Without a form layout on Serversheet no row is added, but the edit still exists as its
    // child, so loading and saving can use it either way.
    if (auto *form = qobject_cast<QFormLayout *>(Serversheet->layout()))
        form->addRow(QStringLiteral("Trigger Time(s):"), TriggerTimeEdit);
}

void TCustomYvqAutoEmailForm::FormCreate()
{
    TCustzbvEmailForm::FormCreate();
    zbvMailMsg()->SetApphandle(1);
    EmailOptionsSDS = new TzbvSQLDataSet(this);
    EmailOptionsSDS->SetName(QStringLiteral("EmailOptionsSDS"));
    EmailOptionsSDS->SQL().SetText(QStringLiteral("Select * from OPtion_Value"));
    EmailOptionsSDS->TableList().Add(QStringLiteral("OPTION_VALUE"));
    EmailOptionsSDS->SetDatabaseName(MainConnectionDatabaseName);
}

void TCustomYvqAutoEmailForm::SetDatabaseName(const QString &Name)
{
    // The dataset stays closed here; openDataset opens it on the new database at the next read or
    // save.
    EmailOptionsSDS->Close();
    EmailOptionsSDS->SetDatabaseName(Name);
}

void TCustomYvqAutoEmailForm::openDataset()
{
    if (!EmailOptionsSDS->Active())
        EmailOptionsSDS->Open();
}

QString TCustomYvqAutoEmailForm::GetStringOption(const QString &Code, const QString &Default)
{
    openDataset();
    // Case is ignored, so a row stored as "AUTOEMAILPORT" answers for "AutoEMailPort". A row that
    // is found wins even when its value is empty; Default is for a missing row.
    if (EmailOptionsSDS->Locate(autoCodeField, Variant(Code), loCaseInsensitive))
        return EmailOptionsSDS->FieldByName(autoValueField)->AsString();
    return Default;
}

int TCustomYvqAutoEmailForm::GetIntegerOption(const QString &Code, int Default)
{
    bool ok = false;
    // The default travels through the lookup as text. A stored " 587 " gives 587, while an empty
    // or non-numeric value fails the conversion and gives Default.
    const int value = GetStringOption(Code, QString::number(Default)).trimmed().toInt(&ok);
    return ok ? value : Default;
}

bool TCustomYvqAutoEmailForm::GetBooleanOption(const QString &Code, bool Default)
{
    // A missing row yields "True" or an empty string, so the one comparison below also covers the
    // default. A row with any other text, such as "1", reads as false even when Default is true.
    const QString text = GetStringOption(Code, Default ? QStringLiteral("True") : QString());
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// Needed matters only when no row has the code: an existing row is updated regardless, so going
// back to the default overwrites the older value.
void TCustomYvqAutoEmailForm::saveValue(const QString &Code, const QString &Value, bool Needed)
{
    openDataset();
    try {
        if (EmailOptionsSDS->Locate(autoCodeField, Variant(Code), loCaseInsensitive)) {
            EmailOptionsSDS->Edit();
            EmailOptionsSDS->FieldByName(autoValueField)->SetAsString(Value);
            EmailOptionsSDS->Post();
        } else if (Needed) {
            EmailOptionsSDS->Insert();
            EmailOptionsSDS->FieldByName(autoCodeField)->SetAsString(Code);
            EmailOptionsSDS->FieldByName(autoValueField)->SetAsString(Value);
            EmailOptionsSDS->FieldByName(QStringLiteral("USER_CAN_OVERRIDE"))
                ->SetAsString(QStringLiteral("F"));
            EmailOptionsSDS->Post();
        }
    } catch (...) {
        // A setting that was not stored must not look saved.
        if (EmailOptionsSDS->IsEditing())
            EmailOptionsSDS->Cancel();
        // Cancel has dropped the half-made edit by now, so the shared dataset is not left in edit
        // state while the error goes on to the caller.
        throw;
    }
}

void TCustomYvqAutoEmailForm::SaveStringOption(const QString &Code, const QString &NewValue,
                                               const QString &Default)
{
    saveValue(Code, NewValue.isEmpty() ? Default : NewValue, NewValue != Default);
}

void TCustomYvqAutoEmailForm::SaveIntegerOption(const QString &Code, int NewValue, int Default)
{
    // With default 25 and no row, 25 writes nothing, 587 inserts "587", and 0 inserts "25" because
    // it differs from the default but is replaced by it.
    saveValue(Code, QString::number(NewValue == 0 ? Default : NewValue), NewValue != Default);
}

void TCustomYvqAutoEmailForm::SaveBooleanOption(const QString &Code, bool NewValue, bool Default)
{
    saveValue(Code, NewValue ? QStringLiteral("True") : QStringLiteral("False"),
              NewValue != Default);
}

void TCustomYvqAutoEmailForm::GetAllValuesFromStore()
{
    if (FGotDataFromStore)
        return;
    openDataset();
    TzbvMailMsg *m = zbvMailMsg();
    m->SetMailMethod(GetIntegerOption(QStringLiteral("AutoEMailMethod"), 4));
    m->SetUserName(GetStringOption(QStringLiteral("AutoEMailUserName"), QString()));
    m->SetPassword(
        DecryptStoredPassword(GetStringOption(QStringLiteral("AutoEMailPassword"), QString())));
    m->SetMailHost(GetStringOption(QStringLiteral("AutoEMailHost"), QString()));
    m->SetHeloName(GetStringOption(QStringLiteral("AutoEMailHeloName"), QString()));
    m->SetFrom(GetStringOption(QStringLiteral("AutoEMailFrom"), QString()));
    m->SetPort(GetIntegerOption(QStringLiteral("AutoEMailPort"), 25));
    m->SetUseEncryption(GetBooleanOption(QStringLiteral("AutoEMailUseEncryption"), false));
    TriggerTimeEdit->SetText(GetStringOption(QStringLiteral("AutoEMailTimes"), QString()));
    FGotDataFromStore = true;
}

void TCustomYvqAutoEmailForm::SaveAllValuesToStore()
{
    // On a visible form the fields hold the newest input and are copied to the message first; a
    // hidden form saves what the message already holds.
    if (isVisible())
        SetAllmailValuesFromForm();
    openDataset();
    const TzbvMailMsg *m = zbvMailMsg();
    SaveStringOption(QStringLiteral("AutoEMailUserName"), m->UserName(), QString());
    SaveStringOption(QStringLiteral("AutoEMailPassword"), Encrypt(m->Password()), QString());
    SaveStringOption(QStringLiteral("AutoEMailHost"), m->MailHost(), QString());
    SaveStringOption(QStringLiteral("AutoEMailHeloName"), m->HeloName(), QString());
    SaveIntegerOption(QStringLiteral("AutoEMailMethod"), m->MailMethod(), 4);
    SaveStringOption(QStringLiteral("AutoEMailFrom"), m->From(), QString());
    SaveStringOption(QStringLiteral("AutoEMailTimes"), TriggerTimeEdit->Text(), QString());
    SaveIntegerOption(QStringLiteral("AutoEMailPort"), m->Port(), 25);
    SaveBooleanOption(QStringLiteral("AutoEMailUseEncryption"), m->UseEncryption(), false);
    // The next GetAllValuesFromStore reads the rows again instead of relying on the values in
    // memory.
    FGotDataFromStore = false;
}
