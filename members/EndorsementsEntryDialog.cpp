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
    if (!EndorsementCDS->Locate(SCode, Variant(code)))
        return;
    EndorsementCDS->Edit();
    EndorsementCDS->FieldByName(SPresent)->SetAsBoolean(present);
    EndorsementCDS->Post();
}

QString TEndorsementEntryDlg::CurrentCode() const
{
    return EndorsementCDS->IsEmpty() ? QString() : EndorsementCDS->FieldByName(SCode)->AsString();
}

void TEndorsementEntryDlg::GridKeyPress(QChar Key)
{
    if (Key == QLatin1Char('\r') || Key == QLatin1Char('\n'))
        return;
    // Restart the pause: only a pause after the last character starts a new search.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
    CurrentSearch += Key;
    TClientDataSet *rows = EndorsementCDS;
    if (rows->IsEmpty())
        return;
    for (rows->First(); !rows->Eof(); rows->Next())
        if (rows->FieldByName(SCode)->AsString().compare(CurrentSearch, Qt::CaseInsensitive) >= 0)
            return;
    rows->Last();
}

bool TEndorsementEntryDlg::GridKeyDown(int Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return false;
    if (!EndorsementCDS->IsEmpty()) {
        TField *present = EndorsementCDS->FieldByName(SPresent);
        EndorsementCDS->Edit();
        present->SetAsBoolean(!present->AsBoolean());
        EndorsementCDS->Post();
    }
    Timer1->SetEnabled(false);
    CurrentSearch.clear();
    return true;
}

void TEndorsementEntryDlg::Timer1Timer(TObject *)
{
    Timer1->SetEnabled(false);
    CurrentSearch.clear();
}

bool TEndorsementEntryDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EndorsementGrid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (GridKeyDown(key->key()))
            return true;
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            GridKeyPress(text.at(0));
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}
