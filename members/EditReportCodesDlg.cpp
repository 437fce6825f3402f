#include "members/EditReportCodesDlg.h"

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

const QString SCategoryCode = QStringLiteral("CATEGORY_CODE");
const QString SCategoryDescription = QStringLiteral("DESCRIPTION");
const QString SIsPresent = QStringLiteral("Is_Present");
const QString SHeld = QStringLiteral("HELD");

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

    ReportCodeCDS = new TClientDataSet(this);
    ReportCodeCDS->setObjectName(QStringLiteral("ReportCodeCDS"));
    ReportCodeCDS->FieldDefs().Add(SCategoryCode, ftString, 35);
    ReportCodeCDS->FieldDefs().Add(SCategoryDescription, ftString, 50);
    ReportCodeCDS->FieldDefs().Add(SIsPresent, ftBoolean, 0);
    ReportCodeCDS->FieldDefs().Add(SHeld, ftBoolean, 0);
    ReportCodeCDS->CreateDataSet();
    ReportCodeCDS->SetIndexFieldNames(SCategoryCode);
    ReportCodeCDS->FieldByName(SCategoryCode)->SetDisplayLabel(QStringLiteral("Report Code"));
    ReportCodeCDS->FieldByName(SCategoryDescription)
        ->SetDisplayLabel(QStringLiteral("Description"));
    ReportCodeCDS->FieldByName(SIsPresent)->SetDisplayLabel(QStringLiteral("Yes/No"));
    ReportCodeCDS->FieldByName(SHeld)->SetVisible(false);
    ReportCodeDS = new TDataSource(this);
    ReportCodeDS->setObjectName(QStringLiteral("ReportCodeDS"));
    ReportCodeDS->SetDataSet(ReportCodeCDS);

    CodeGrid = new TzbvDBGrid(this);
    CodeGrid->setObjectName(QStringLiteral("CodeGrid"));
    CodeGrid->SetBounds(8, 8, 404, 324);
    CodeGrid->SetDataSource(ReportCodeDS);
    CodeGrid->SetReadOnly(true);
    CodeGrid->installEventFilter(this);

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
    FKeys.emplace(ReportCodeCDS, SCategoryCode, SIsPresent, Timer1, CurrentSearch, true);
}

int TMemberReportCodeDlg::LoadCodes(int MemberTableID)
{
    TQuery codes(this);
    codes.SetDatabaseName(Genutil::MainDatabaseName);
    codes.SQL().SetText(SReportCodes);
    codes.ParamByName(QStringLiteral("Member_Table_ID")).SetValue(Variant(MemberTableID));
    codes.Open();
    ReportCodeCDS->EmptyDataSet();
    for (codes.First(); !codes.Eof(); codes.Next()) {
        const bool held = !codes.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->IsNull();
        ReportCodeCDS->Append();
        ReportCodeCDS->FieldByName(SCategoryCode)
            ->SetAsString(codes.FieldByName(SCategoryCode)->AsString());
        ReportCodeCDS->FieldByName(SCategoryDescription)
            ->SetAsString(codes.FieldByName(SCategoryDescription)->AsString());
        ReportCodeCDS->FieldByName(SIsPresent)->SetAsBoolean(held);
        ReportCodeCDS->FieldByName(SHeld)->SetAsBoolean(held);
        ReportCodeCDS->Post();
    }
    codes.Close();
    ReportCodeCDS->First();
    return ReportCodeCDS->RecordCount();
}

QVector<TReportCodeTick> TMemberReportCodeDlg::Ticks() const
{
    QVector<TReportCodeTick> ticks;
    TClientDataSet *rows = ReportCodeCDS;
    const int current = rows->RecNo();
    for (rows->First(); !rows->Eof(); rows->Next())
        ticks.append({rows->FieldByName(SCategoryCode)->AsString(),
                      rows->FieldByName(SIsPresent)->AsBoolean(),
                      rows->FieldByName(SHeld)->AsBoolean()});
    if (current > 0)
        rows->SetRecNo(current);
    return ticks;
}

void TMemberReportCodeDlg::SetPresent(const QString &code, bool present)
{
    FKeys->SetTicked(code, present);
}

QString TMemberReportCodeDlg::CurrentCode() const
{
    return FKeys->CurrentCode();
}

void TMemberReportCodeDlg::GridKeyPress(QChar Key)
{
    FKeys->KeyPress(Key);
}

bool TMemberReportCodeDlg::GridKeyDown(int Key)
{
    return FKeys->KeyDown(Key);
}

void TMemberReportCodeDlg::Timer1Timer(TObject *)
{
    FKeys->Pause();
}

bool TMemberReportCodeDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CodeGrid && event->type() == QEvent::KeyPress &&
        FKeys->GridKey(static_cast<QKeyEvent *>(event)))
        return true;
    return TScaledLibraryForm::eventFilter(watched, event);
}
