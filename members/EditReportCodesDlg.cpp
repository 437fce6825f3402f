/*
 * Shows the report codes with a tick on each one the member holds, and hands back the ticks beside
 * the loaded state so that a caller can see what changed. The constructor describes the list to a
 * TTickList, which supplies the rows, grid, buttons and timer. LoadCodes fills the rows, key
 * presses and timer events pass straight to the list, and Ticks reads the result. Nothing is
 * written to the database here.
 */
#include "members/EditReportCodesDlg.h"

#include "data/core/NoBDE.h"
#include "framework/TickList.h"
#include "framework/core/GenutilSql.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"

namespace {

const QString SCategoryCode = QStringLiteral("CATEGORY_CODE");
const QString SHeld = QStringLiteral("HELD");

// The member test belongs in the join condition: in a WHERE clause it would drop the codes the
// member lacks. With codes A, B and C and member 7 holding B, the rows are (null, A), (7, B) and
// (null, C).
const QString SReportCodes = QStringLiteral("SELECT mc.Member_table_id, CC.CATEGORY_CODE, "
                                            "CC.DESCRIPTION\n"
                                            "FROM CATEGORY_CODE CC\n"
                                            "left outer join MEMBER_CODE MC\n"
                                            "on Cc.CATEGORY_CODE = MC.CATEGORY_CODE\n"
                                            "and mC.MEMBER_TABLE_ID = :Member_Table_ID\n"
                                            "order by CC.CATEGORY_CODE");

} // namespace

TMemberReportCodeDlg::TMemberReportCodeDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("MemberReportCodeDlg"));
    SetCaption(reportcode_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(380);

    TTickListDesign design;
    design.DataSetName = QStringLiteral("ReportCodeCDS");
    design.SourceName = QStringLiteral("ReportCodeDS");
    design.GridName = QStringLiteral("CodeGrid");
    design.CodeField = SCategoryCode;
    design.CodeLabel = QStringLiteral("Report Code");
    design.TickLabel = QStringLiteral("Yes/No");
    design.HiddenFlags = {SHeld};
    design.SpaceFlips = true;
    FList = new TTickList(this, design, CurrentSearch);
    // These pointers are shortcuts to the list's own objects, not further copies.
    ReportCodeCDS = FList->Rows;
    ReportCodeDS = FList->Source;
    CodeGrid = FList->Grid;
    OKBtn = FList->OKBtn;
    CancelBtn = FList->CancelBtn;
    Timer1 = FList->Timer1;
    Timer1->OnTimer = [this](TObject *Sender) { Timer1Timer(Sender); };
}

int TMemberReportCodeDlg::LoadCodes(int MemberTableID)
{
    TQuery codes(this);
    codes.SetDatabaseName(Genutil::MainDatabaseName);
    codes.SQL().SetText(SReportCodes);
    codes.ParamByName(QStringLiteral("Member_Table_ID")).SetValue(Variant(MemberTableID));
    codes.Open();
    // Cleared only after the query has opened, so a query that raises leaves the earlier rows in
    // place.
    FList->Clear();
    for (codes.First(); !codes.Eof(); codes.Next()) {
        // A null member ID means the outer join found no match, so the code is not held.
        const bool held = !codes.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->IsNull();
        // The state goes in twice: once as the starting tick, which the user can flip, and once as
        // the HELD flag.
        FList->Append(codes.FieldByName(SCategoryCode)->AsString(),
                      codes.FieldByName(TTickList::DescriptionField)->AsString(), held, {held});
    }
    codes.Close();
    return FList->Loaded();
}

QVector<TReportCodeTick> TMemberReportCodeDlg::Ticks() const
{
    QVector<TReportCodeTick> ticks;
    FList->ForEachRow([&ticks](TDataSet *row) {
        // Comparing the two flags shows the change: ticked but not held is a code to add, held but
        // not ticked one to remove.
        ticks.append({row->FieldByName(SCategoryCode)->AsString(),
                      row->FieldByName(TTickList::TickField)->AsBoolean(),
                      row->FieldByName(SHeld)->AsBoolean()});
    });
    return ticks;
}

void TMemberReportCodeDlg::SetPresent(const QString &code, bool present)
{
    FList->SetTicked(code, present);
}

QString TMemberReportCodeDlg::CurrentCode() const
{
    return FList->CurrentCode();
}

void TMemberReportCodeDlg::GridKeyPress(QChar Key)
{
    FList->KeyPress(Key);
}

bool TMemberReportCodeDlg::GridKeyDown(int Key)
{
    return FList->KeyDown(Key);
}

void TMemberReportCodeDlg::Timer1Timer(TObject *)
{
    FList->Pause();
}
