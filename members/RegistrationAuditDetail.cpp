/*
 * Shows the REGISTRATION_AUDIT rows of one registration in a read-only grid. The constructor links
 * query, data source and grid but leaves the query closed, because its REGISTRATION_TABLE_ID
 * parameter has no value yet. OpenFor supplies the id and opens the query, so it must run before
 * the grid has rows to show.
 */
#include "members/RegistrationAuditDetail.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

TRegistrationAuditDetailDlg::TRegistrationAuditDetailDlg(QWidget *AOwner)
    : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("RegistrationAuditDetailDlg"));
    SetCaption(registrationauditdetail_messages::SCaption);
    SetPosition(poMainFormCenter);
    SetClientWidth(760);
    SetClientHeight(360);
    AuditSDS = new TzbvSQLDataSet(this);
    AuditSDS->setObjectName(QStringLiteral("AuditSDS"));
    AuditSDS->SetDatabaseName(Genutil::MainDatabaseName);
    AuditSDS->SQL().SetText(registrationauditdetail_sql::SAudit);
    AuditSDS->TableList().Add(QStringLiteral("REGISTRATION_AUDIT"))->SetIgnoreTable(true);
    AuditSDS->SetReadOnly(true);
    AuditDS = new TDataSource(this);
    AuditDS->setObjectName(QStringLiteral("AuditDS"));
    AuditDS->SetDataSet(AuditSDS);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetHeight(44);
    ButtonPanel->SetAlign(alBottom);
    CloseButton = new TBitBtn(ButtonPanel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->SetKind(bkClose);
    CloseButton->SetBounds(660, 8, 90, 27);
    AuditGrid = new TzbvDBGrid(this);
    AuditGrid->setObjectName(QStringLiteral("AuditGrid"));
    AuditGrid->SetAlign(alClient);
    AuditGrid->SetReadOnly(true);
    AuditGrid->SetDataSource(AuditDS);
    // Each entry is a field, a width and a heading split by tabs: CHANGE_DATE is 18 wide under
    // "Date". The query selects *, so a field named here must be a column of the table.
    AuditGrid->SetSelected(
        {QStringLiteral("CHANGE_DATE\t18\tDate"), QStringLiteral("DESCRIPTION\t24\tAction"),
         QStringLiteral("COMMENT\t18\tComment"), QStringLiteral("CHANGED_BY\t10\tStaff"),
         QStringLiteral("FIELD_NAME\t14\tField Changed"),
         QStringLiteral("PRIOR_VALUE\t14\tPrevious Value"),
         QStringLiteral("NEW_VALUE\t14\tNew Value")});
}

void TRegistrationAuditDetailDlg::OpenFor(int RegistrationTableID)
{
    // Closed first so that a second call runs the query again with the new id.
    AuditSDS->Close();
    AuditSDS->QueryParams()
        .ParamByName(QStringLiteral("REGISTRATION_TABLE_ID"))
        .SetAsInteger(RegistrationTableID);
    AuditSDS->Open();
}
