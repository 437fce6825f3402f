/*
 * Gives a person a second MEMBER row under another division or type. AddDuplicateMemberRecord
 * opens the two code lists, shows the dialog and, only after OK, hands the choices to
 * WriteDuplicateMembership, which picks an unused key and writes the rows and the activity in one
 * transaction. The drop-downs are bound to a single record in memory, and ChosenDivision and
 * ChosenType read that record. Cancelling, an empty division list and a failed write all leave by
 * exception, so a returned number stands for a committed membership.
 */
#include "members/MakeMeADuplicateMember.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "members/core/MemberActivityServices.h"
#include "members/core/NewMemberRules.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Binds one drop-down twice: to the choice record, where the picked code is stored, and to the
// list it picks from. The same column name serves as data field and key field, so the choice
// record must name its columns as the code tables do.
TDBLookupComboBox *dupLookup(QWidget *parent, TDataSource *record, const char *name,
                             const char *field, TQuery *list, const char *listField, int top)
{
    auto *source = new TDataSource(parent);
    source->SetDataSet(list);
    auto *combo = new TDBLookupComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->SetBounds(130, top, 250, 23);
    combo->SetDataSource(record);
    combo->SetDataField(QString::fromLatin1(field));
    combo->SetListSource(source);
    combo->SetKeyField(QString::fromLatin1(field));
    combo->SetListField(QString::fromLatin1(listField));
    return combo;
}

// Takes the same top as the control beside it and sits 3 lower to line up with its text: a top of
// 16 puts the label at 19.
TLabel *dupLabel(QWidget *parent, const char *name, const QString &caption, int top)
{
    auto *l = new TLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->SetCaption(caption);
    l->SetBounds(16, top + 3, 110, 20);
    return l;
}

TQuery *dupQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *q = new TQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->SetDatabaseName(Genutil::MainDatabaseName);
    q->SQL().SetText(sql);
    return q;
}

} // namespace

TMakeMeADuplicateMemberDlg::TMakeMeADuplicateMemberDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("MakeMeADuplicateMemberDlg"));
    SetCaption(makemeaduplicatemember_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(400);
    SetClientHeight(170);
    DivisionSDS = dupQuery(this, "DivisionSDS", makemeaduplicatemember_sql::SDivisions);
    MemberTypeSDS = dupQuery(this, "MemberTypeSDS", makemeaduplicatemember_sql::STypes);
    // The choices live in a one-row record so the drop-downs can be data-bound.
    ChoiceCDS = new TClientDataSet(this);
    ChoiceCDS->setObjectName(QStringLiteral("ChoiceCDS"));
    ChoiceCDS->FieldDefs().Add(QStringLiteral("MEMBER_DIVISION_CODE"), ftString, 35);
    ChoiceCDS->FieldDefs().Add(QStringLiteral("MEMBER_TYPE_CODE"), ftString, 35);
    ChoiceCDS->CreateDataSet();
    // Starts the one row the drop-downs write into. It is not posted in this code; the Chosen
    // methods read the fields of the row still being inserted.
    ChoiceCDS->Insert();
    ChoiceDS = new TDataSource(this);
    ChoiceDS->SetDataSet(ChoiceCDS);

    DivisionLabel = dupLabel(this, "DivisionLabel", QStringLiteral("Division"), 16);
    DivisionCombo = dupLookup(this, ChoiceDS, "DivisionCombo", "MEMBER_DIVISION_CODE", DivisionSDS,
                              "DIVISION_NAME", 16);
    MemberTypeLabel = dupLabel(this, "MemberTypeLabel", QStringLiteral("Member Type"), 48);
    MemberTypeCombo = dupLookup(this, ChoiceDS, "MemberTypeCombo", "MEMBER_TYPE_CODE",
                                MemberTypeSDS, "DESCRIPTION", 48);
    EffectiveDateLabel = dupLabel(this, "EffectiveDateLabel", QStringLiteral("Effective Date"), 80);
    EffectiveDatePicker = new TDateTimePicker(this);
    EffectiveDatePicker->setObjectName(QStringLiteral("EffectiveDatePicker"));
    EffectiveDatePicker->SetBounds(130, 80, 130, 23);
    EffectiveDatePicker->SetDateTime(Date());

    OKBitBtn = new TBitBtn(this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    OKBitBtn->SetKind(bkOK);
    OKBitBtn->SetBounds(200, 128, 85, 27);
    // Set after the kind, so that the button itself carries no modal result and OKBitBtnClick
    // alone decides whether the dialog closes.
    OKBitBtn->SetModalResult(mrNone);
    OKBitBtn->OnClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    CancelBitBtn = new TBitBtn(this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CancelBitBtn->SetKind(bkCancel);
    CancelBitBtn->SetBounds(295, 128, 85, 27);
}

QString TMakeMeADuplicateMemberDlg::ChosenDivision() const
{
    return ChoiceCDS->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->AsString().trimmed();
}

QString TMakeMeADuplicateMemberDlg::ChosenType() const
{
    return ChoiceCDS->FieldByName(QStringLiteral("MEMBER_TYPE_CODE"))->AsString().trimmed();
}

QString TMakeMeADuplicateMemberDlg::ChosenTypeText() const
{
    return MemberTypeCombo->Text();
}

void TMakeMeADuplicateMemberDlg::OKBitBtnClick(TObject *)
{
    // Cleared first so that a refusal keeps the dialog open: a failed check throws before mrOk is
    // reached. The checks for missing values also put the focus on the field to fill in.
    SetModalResult(mrNone);
    if (ChosenDivision().isEmpty()) {
        DivisionCombo->setFocus();
        throw Exception(makemeaduplicatemember_messages::SDivisionRequired);
    }
    if (ChosenType().isEmpty()) {
        MemberTypeCombo->setFocus();
        throw Exception(makemeaduplicatemember_messages::STypeRequired);
    }
    // A date whose numeric value is below 10 counts as missing too: 0 is refused like a blank
    // picker, 10 passes.
    if (EffectiveDatePicker->IsBlank() || EffectiveDatePicker->DateTime().value() < 10) {
        EffectiveDatePicker->setFocus();
        throw Exception(makemeaduplicatemember_messages::SEffectiveDateRequired);
    }
    // Only a match in both parts is refused. For a member in division X with type Y, X with Z and
    // W with Y both pass. Both sides are trimmed so that padding does not make equal codes differ.
    if (ChosenDivision() == CurrentDivision.trimmed() && ChosenType() == CurrentType.trimmed())
        throw Exception(makemeaduplicatemember_messages::SSameMembership);
    SetModalResult(mrOk);
}

int WriteDuplicateMembership(int MemberTableID, const QString &Division, const QString &MemberType,
                             const QString &MemberTypeText, TDateTime EffectiveDate)
{
    using Genutil::TSQLParamValues;
    int key = 0;
    // Draws again while a MEMBER row already has the key: a count of 1 repeats the loop, a count
    // of 0 ends it.
    do {
        key = GetRandom();
    } while (Genutil::GetGenericSQLCount(makemeaduplicatemember_sql::SKeyUsed,
                                         TSQLParamValues{{QStringLiteral("MTID"), Variant(key)}}) !=
             0);
    TDatabase *database = Session.FindDatabase(Genutil::MainDatabaseName);
    if (!database)
        throw Exception(sqldataset_messages::SNoDataBaseFor + Genutil::MainDatabaseName);
    // With no separate update connection the transaction runs on the main connection itself.
    TDatabase *update = ConnectionServices().GetUpdateDataBase(database);
    TransactionScope unit(update ? *update : *database);
    const TSQLParamValues newKey{{QStringLiteral("NEW_MTID"), Variant(key)}};
    // The member row goes first, copied from the existing row under the new key; the union and
    // work rows and the activity then carry that key. A failure in one of them leaves the routine
    // before the commit below.
    Genutil::RunThisGenericSQLStatement(
        makemeaduplicatemember_sql::SInsertMembership,
        TSQLParamValues{{QStringLiteral("NEW_MTID"), Variant(key)},
                        {QStringLiteral("MDC"), Variant(Division)},
                        {QStringLiteral("MTC"), Variant(MemberType)},
                        {QStringLiteral("MSC"), Variant(QStringLiteral("A"))},
                        {QStringLiteral("EXISTING_MTID"), Variant(MemberTableID)}});
    Genutil::RunThisGenericSQLStatement(makemeaduplicatemember_sql::SInsertUnion, newKey);
    Genutil::RunThisGenericSQLStatement(makemeaduplicatemember_sql::SInsertWork, newKey);
    // The activity text uses the description, not the code: a type shown as Regular is recorded as
    // "FROM BLANK TO Regular".
    members::CreateActivity(
        QStringLiteral("MEMBER TYPE"), QStringLiteral("FROM BLANK TO ") + MemberTypeText, QString(),
        MemberType, Division, QStringLiteral("MEMBER_TYPE_CODE"), QStringLiteral("NEW RECORD"), key,
        newmember::WithTimeWhenNone(EffectiveDate, Now()));
    unit.commit();
    return key;
}

int AddDuplicateMemberRecord(TDataSet *MemberDataset, const QString &, int MemberTableID)
{
    auto *dialog = TForm::Create<TMakeMeADuplicateMemberDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->DivisionSDS->Open();
    // Checked before the dialog is shown, since without a division there is nothing to choose.
    if (dialog->DivisionSDS->IsEmpty())
        throw Exception(makemeaduplicatemember_messages::SNoOtherDivisions);
    dialog->MemberTypeSDS->Open();
    // Without a dataset both current values stay empty. The OK check has refused empty choices by
    // the time it compares, so it then finds no match and accepts whatever was picked.
    if (MemberDataset) {
        dialog->CurrentDivision =
            MemberDataset->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->AsString();
        dialog->CurrentType =
            MemberDataset->FieldByName(QStringLiteral("MEMBER_TYPE_CODE"))->AsString();
    }
    // The guard is tested after the modal loop because the choices are read from the dialog next,
    // which must still exist.
    if (dialog->ShowModal() != mrOk || !guard)
        throw EAbort();
    return WriteDuplicateMembership(MemberTableID, dialog->ChosenDivision(), dialog->ChosenType(),
                                    dialog->ChosenTypeText(),
                                    dialog->EffectiveDatePicker->DateTime());
}
