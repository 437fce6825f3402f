/*
 * Lets the user tick endorsement codes for a member and gives the result back as plain data. The
 * constructor describes the list to a TTickList, and the public pointers then refer to that list's
 * own dataset, source, grid, buttons and timer. LoadChoices fills the rows from a query, key
 * presses and the timer pass straight to the list, and Ticks reads the rows out again. Saving is
 * left to the caller, as no method here writes to the database.
 */
#include "members/EndorsementsEntryDialog.h"

#include "data/core/NoBDE.h"
#include "framework/TickList.h"
#include "framework/core/GenutilSql.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"

namespace {

const QString SCode = QStringLiteral("ENDORSEMENT_CODE");
const QString SHasRow = QStringLiteral("HAS_ROW");
// Names both the query's column and the hidden flag in the list's rows.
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

    TTickListDesign design;
    design.DataSetName = QStringLiteral("EndorsementCDS");
    design.SourceName = QStringLiteral("EndorsementDS");
    design.GridName = QStringLiteral("EndorsementGrid");
    design.CodeField = SCode;
    design.CodeLabel = QStringLiteral("Endorsement Code");
    design.TickLabel = QStringLiteral("YES/NO");
    // Same order as the {hasRow, deleted} values LoadChoices appends; change both together.
    design.HiddenFlags = {SHasRow, SDeleted};
    design.SpaceFlips = false;
    FList = new TTickList(this, design, CurrentSearch);
    EndorsementCDS = FList->Rows;
    EndorsementDS = FList->Source;
    EndorsementGrid = FList->Grid;
    OKBtn = FList->OKBtn;
    CancelBtn = FList->CancelBtn;
    Timer1 = FList->Timer1;
    Timer1->OnTimer = [this](TObject *Sender) { Timer1Timer(Sender); };
}

int TEndorsementEntryDlg::LoadChoices(int MemberTableID)
{
    TQuery choices(this);
    choices.SetDatabaseName(Genutil::MainDatabaseName);
    choices.SQL().SetText(members::credential_sql::SEndorsementChoices);
    choices.ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetValue(Variant(MemberTableID));
    choices.Open();
    // Emptied first, so that a second load replaces the rows instead of adding to them.
    FList->Clear();
    for (choices.First(); !choices.Eof(); choices.Next()) {
        // The join repeats the code column; the member's half is null without a row.
        const bool hasRow = !choices.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->IsNull();
        const bool deleted = choices.FieldByName(SDeleted)->AsString() == QLatin1String("T");
        // A code without a member row goes in unticked with {false, false}, a held one ticked with
        // {true, false}, and one marked "T" unticked with {true, true}.
        FList->Append(choices.FieldByName(SCode)->AsString(),
                      choices.FieldByName(TTickList::DescriptionField)->AsString(),
                      hasRow && !deleted, {hasRow, deleted});
    }
    choices.Close();
    return FList->Loaded();
}

// Pairs the present tick with the flags as loaded, so the caller can tell a code that needs a new
// row (ticked, no row) from one whose deleted row is wanted again (ticked, deleted).
QVector<members::TEndorsementTick> TEndorsementEntryDlg::Ticks() const
{
    QVector<members::TEndorsementTick> ticks;
    FList->ForEachRow([&ticks](TDataSet *row) {
        ticks.append({row->FieldByName(SCode)->AsString(),
                      row->FieldByName(TTickList::TickField)->AsBoolean(),
                      row->FieldByName(SHasRow)->AsBoolean(),
                      row->FieldByName(SDeleted)->AsBoolean()});
    });
    return ticks;
}

void TEndorsementEntryDlg::SetPresent(const QString &code, bool present)
{
    FList->SetTicked(code, present);
}

QString TEndorsementEntryDlg::CurrentCode() const
{
    return FList->CurrentCode();
}

void TEndorsementEntryDlg::GridKeyPress(QChar Key)
{
    FList->KeyPress(Key);
}

bool TEndorsementEntryDlg::GridKeyDown(int Key)
{
    return FList->KeyDown(Key);
}

void TEndorsementEntryDlg::Timer1Timer(TObject *)
{
    FList->Pause();
}
