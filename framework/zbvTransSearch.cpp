/*
 * Builds the transaction search's SQL and puts it into the form's query on construction, leaving
 * the parameters unset.
 */
#include "framework/zbvTransSearch.h"

#include "data/core/zbvQuery.h"
#include "platform/fb/Attachment.h"

QString TransSearchSQL()
{
    // The base SELECT must alias its table as T and end without a WHERE clause of its own.
    return TransSearchBaseSQL() +
           QStringLiteral("\nWHERE ((:DoSubQuery = 'F') OR\n"
                          "Exists(Select * from USER_TRANSACTION_BATCH U WHERE\n"
                          "((T.Transaction_Batch_Table_ID = U.Transaction_Batch_Table_ID) and\n"
                          "(U.") +
           fb::quoteIdentifier(QStringLiteral("RDB$USER")) + QStringLiteral(" = :CURRENT_USER))))");
}

TzbvTransSearchForm::TzbvTransSearchForm(QWidget *AOwner) : TCustomzbvTransSearchForm(AOwner)
{
    LocalSearchQuery->SQL().SetText(TransSearchSQL());
}
