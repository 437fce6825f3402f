/*
 * Supplies the two kinds of key the inherited audit writer asks for through its virtual methods:
 * one from a query on a generator, one from a stored procedure of the central data module. It also
 * adds four fields to the hidden transaction's dataset, which the base constructor must already
 * have created.
 */
#include "dues/data/yvqAudit.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLWriter.h"
#include "data/core/zbvStoredProc.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "platform/core/ScopeGuards.h"

QPointer<TTallyhallAuditForm> TallyhallAuditForm;

TTallyhallAuditForm::TTallyhallAuditForm(QWidget *AOwner) : TCustTallyhallAuditForm(AOwner)
{
    TransIDQuery = new TLiteQuery(this);
    TransIDQuery->setObjectName(QStringLiteral("TransIDQuery"));
    TransIDQuery->SetDatabaseName(MainConnectionDatabaseName);
    TransIDQuery->SQL().SetText(audit_sql::STransID);

    const auto add = [this](auto *field, const char *name, int size) {
        field->SetFieldName(QLatin1String(name));
        if (size)
            field->SetSize(size);
        field->SetDataSet(swMember_Transaction);
    };
    add(new TStringField(swMember_Transaction), "VOIDED", 1);
    add(new TStringField(swMember_Transaction), "OFFICIAL_RECEIPT", 1);
    add(new TStringField(swMember_Transaction), "COMMENTS", 100);
    add(new TStringField(swMember_Transaction), "DISPLAY_CODE", 35);
}

TTallyhallAuditForm::~TTallyhallAuditForm() = default;

int TTallyhallAuditForm::GetUniqueTransactionTableID()
{
    // Closing first makes the select run again, so each call steps the generator and gets a new
    // key.
    TransIDQuery->Close();
    TransIDQuery->Open();
    const th::ScopeGuard close([this] { TransIDQuery->Close(); });
    return TransIDQuery->FieldByName(QStringLiteral("TRANSACTION_TABLE_ID"))->AsInteger();
}

int TTallyhallAuditForm::GetTransactionBatchTableID()
{
    // The owning data module comes first, then the global one; with neither, the base class picks
    // the key.
    auto *module = qobject_cast<TDataForm *>(parent());
    if (!module)
        module = CentralDataForm();
    if (!module)
        return TCustTallyhallAuditForm::GetTransactionBatchTableID();
    module->spGenTransBatchTableID->ExecProc();
    return module->spGenTransBatchTableID->ParamByName(QStringLiteral("NEXT_VALUE")).AsInteger();
}

void TTallyhallAuditForm::FormDestroy()
{
    TransIDQuery->Close();
    TransIDQuery->Unprepare();
    TCustTallyhallAuditForm::FormDestroy();
}
