/*
 * Adapts the general field history dialog by overriding two hooks: the select list of its audit
 * statement and the columns of its grid.
 */
#include "members/FieldAuditHistory.h"

TFieldAuditHistoryDlg::TFieldAuditHistoryDlg(QWidget *AOwner) : TCustFieldAuditHistoryDlg(AOwner)
{
    setObjectName(QStringLiteral("FieldAuditHistoryDlg"));
}

QString TFieldAuditHistoryDlg::AutoAuditSelectList() const
{
    return custfieldaudithistory_sql::SAutoAuditSelectComments;
}

QStringList TFieldAuditHistoryDlg::GridColumns() const
{
    // Each entry holds field, width and heading, separated by tabs. COMMENTS relies on the select
    // list above to supply that field.
    return {
        QStringLiteral("TRANSACTION_DATE\t10\tDate"), QStringLiteral("USER_CODE\t15\tChanged By"),
        QStringLiteral("DESCRIPTION\t19\tActivity"),  QStringLiteral("OLD_VALUE\t22\tChanged From"),
        QStringLiteral("NEW_VALUE\t25\tChange To"),   QStringLiteral("COMMENTS\t25\tComments")};
}
