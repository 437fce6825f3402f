#include "members/EndorsementsEntryDialog.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/core/GenutilSql.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

#include <QKeyEvent>

namespace {

const QString SCode = QStringLiteral("ENDORSEMENT_CODE");
const QString SDescription = QStringLiteral("DESCRIPTION");
const QString SPresent = QStringLiteral("Is_Present");
const QString SHasRow = QStringLiteral("HAS_ROW");
const QString SDeleted = QStringLiteral("DELETED");

} // namespace

TEndorsementEntryDlg::TEndorsementEntryDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("EndorsementEntryDlg"));
    SetCaption(endorsemententry_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(380);

    EndorsementCDS = new TClientDataSet(this);
    EndorsementCDS->setObjectName(QStringLiteral("EndorsementCDS"));
    EndorsementCDS->FieldDefs().Add(SCode, ftString, 35);
    EndorsementCDS->FieldDefs().Add(SDescription, ftString, 50);
    EndorsementCDS->FieldDefs().Add(SPresent, ftBoolean, 0);
    EndorsementCDS->FieldDefs().Add(SHasRow, ftBoolean, 0);
    EndorsementCDS->FieldDefs().Add(SDeleted, ftBoolean, 0);
    EndorsementCDS->CreateDataSet();
    EndorsementCDS->SetIndexFieldNames(SCode);
    EndorsementCDS->FieldByName(SCode)->SetDisplayLabel(QStringLiteral("Endorsement Code"));
    EndorsementCDS->FieldByName(SDescription)->SetDisplayLabel(QStringLiteral("Description"));
    EndorsementCDS->FieldByName(SPresent)->SetDisplayLabel(QStringLiteral("YES/NO"));
    EndorsementCDS->FieldByName(SHasRow)->SetVisible(false);
    EndorsementCDS->FieldByName(SDeleted)->SetVisible(false);
    EndorsementDS = new TDataSource(this);
    EndorsementDS->setObjectName(QStringLiteral("EndorsementDS"));
    EndorsementDS->SetDataSet(EndorsementCDS);

    EndorsementGrid = new TzbvDBGrid(this);
    EndorsementGrid->setObjectName(QStringLiteral("EndorsementGrid"));
    EndorsementGrid->SetBounds(8, 8, 404, 324);
    EndorsementGrid->SetDataSource(EndorsementDS);
    EndorsementGrid->SetReadOnly(true);
    EndorsementGrid->installEventFilter(this);

    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    OKBtn->SetBounds(236, 344, 85, 27);
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(327, 344, 85, 27);

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1300);
    Timer1->OnTimer = [this](TObject *Sender) { Timer1Timer(Sender); };
    CurrentSearch.clear();
    FKeys.emplace(EndorsementCDS, SCode, SPresent, Timer1, CurrentSearch, false);
}

int TEndorsementEntryDlg::LoadChoices(int MemberTableID)
{
    TQuery choices(this);
    choices.SetDatabaseName(Genutil::MainDatabaseName);
    choices.SQL().SetText(members::credential_sql::SEndorsementChoices);
    choices.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetValue(Variant(MemberTableID));
    choices.Open();
    EndorsementCDS->EmptyDataSet();
    for (choices.First(); !choices.Eof(); choices.Next()) {
        // The join repeats the code column; the member's half is null without a row.
        const bool hasRow = !choices.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->IsNull();
        const bool deleted = choices.FieldByName(SDeleted)->AsString() == QLatin1String("T");
        EndorsementCDS->Append();
        EndorsementCDS->FieldByName(SCode)->SetAsString(choices.FieldByName(SCode)->AsString());
        EndorsementCDS->FieldByName(SDescription)
            ->SetAsString(choices.FieldByName(SDescription)->AsString());
        EndorsementCDS->FieldByName(SPresent)->SetAsBoolean(hasRow && !deleted);
        EndorsementCDS->FieldByName(SHasRow)->SetAsBoolean(hasRow);
        EndorsementCDS->FieldByName(SDeleted)->SetAsBoolean(deleted);
        EndorsementCDS->Post();
    }
    choices.Close();
    EndorsementCDS->First();
    return EndorsementCDS->RecordCount();
}

QVector<members::TEndorsementTick> TEndorsementEntryDlg::Ticks() const
{
    QVector<members::TEndorsementTick> ticks;
    TClientDataSet *rows = EndorsementCDS;
    const int current = rows->RecNo();
    for (rows->First(); !rows->Eof(); rows->Next())
        ticks.append(
            {rows->FieldByName(SCode)->AsString(), rows->FieldByName(SPresent)->AsBoolean(),
             rows->FieldByName(SHasRow)->AsBoolean(), rows->FieldByName(SDeleted)->AsBoolean()});
    if (current > 0)
        rows->SetRecNo(current);
    return ticks;
}

void TEndorsementEntryDlg::SetPresent(const QString &code, bool present)
{
    FKeys->SetTicked(code, present);
}

QString TEndorsementEntryDlg::CurrentCode() const
{
    return FKeys->CurrentCode();
}

void TEndorsementEntryDlg::GridKeyPress(QChar Key)
{
    FKeys->KeyPress(Key);
}

bool TEndorsementEntryDlg::GridKeyDown(int Key)
{
    return FKeys->KeyDown(Key);
}

void TEndorsementEntryDlg::Timer1Timer(TObject *)
{
    FKeys->Pause();
}

bool TEndorsementEntryDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EndorsementGrid && event->type() == QEvent::KeyPress &&
        FKeys->GridKey(static_cast<QKeyEvent *>(event)))
        return true;
    return TForm::eventFilter(watched, event);
}
