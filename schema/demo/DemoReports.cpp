// The demo office's report catalogue: three tabs of "Standard Reports" listing the dues layouts
// and stored reports the demo set-up copies into the standard report folder; and the clerk's
// right to the main window's tax statements, which the edition hides.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

namespace schema::demo {

void loadDemoReports(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
    const QString insert = QStringLiteral(
        "INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, "
        "TABSHEET_NAME, COPIES, ENABLED, VISIBLE, USE_AUTO_HEADER, ALLOW_BATCH) VALUES (?, ?, ?, "
        "?, 'DefaultSheet', 1, 'T', 'T', 'F', 'T')");
    // Group rows: the item name carries the group's name, REPORT_GROUP its tab caption.
    for (const auto &[item, caption] :
         {std::pair{"##Dues##", "Dues"}, std::pair{"##Receipts##", "Receipts and Checks"},
          std::pair{"##Tax##", "Tax Statements"}})
        attachment.execute(t,
                           QStringLiteral("INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_GROUP) "
                                          "VALUES (?, ?)"),
                           {item, caption});
    const struct
    {
        const char *item, *description, *group, *file;
    } reports[] = {
        {"Transaction List", "Payments and charges of a batch", "Dues", "TransactionList.kzw"},
        {"Void List", "Voided transactions", "Dues", "TransactionVoidList.kzw"},
        {"Balance Adjustment", "Balance adjustments", "Dues", "Balance Adjustment.rtm"},
        {"Inactive Adjustments", "Balance adjustments of inactive members", "Dues",
         "Inactive Balance Adjustments.rtm"},
        {"Batch Errors", "Errors of a posting batch", "Dues", "BatchError.rtm"},
        {"DCO Cleanup", "Deduction clean-up", "Dues", "DCO Cleanup.rtm"},
        {"Activity Errors", "Errors of the automatic activities", "Dues", "AutoActivityError.rtm"},
        {"Receipt", "Payment receipt", "Receipts", "KrqReceipt.rtm"},
        {"Waiver Receipt", "Waiver receipt", "Receipts", "KrqWaiverReceipt.rtm"},
        {"PCF Receipt", "Political fund receipt", "Receipts", "PcfReceipt.rtm"},
        {"Prepared Checks", "Prepared checks", "Receipts", "PreparedChecks.rtm"},
        {"Batch Labels", "Labels of a batch", "Receipts", "BatchLabels.rtm"},
        {"Tax Statement", "Yearly dues tax statement", "Tax", "Tax Statement3.rtm"},
        {"Tax Statement (short)", "Yearly dues tax statement, short form", "Tax",
         "TaxStatement.rtm"}};
    for (const auto &report : reports)
        attachment.execute(t, insert, {report.item, report.description, report.group, report.file});
    // The division statement takes its division from the financial reports' settings page.
    attachment.execute(t, QStringLiteral("UPDATE REPORT_LISTING SET TABSHEET_NAME = 'FSDuesTab' "
                                         "WHERE ITEM_NAME = 'Tax Statement'"));
    // The office prints the yearly statements: the clerk's row (both bits clear) shows and
    // enables Reports > Tax Statement, as the demo's other rows do for the office's windows.
    attachment.execute(t, QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                                         "SUPEROBJECT_NAME, OBJECT_NAME, SUBOBJECT_NAME, FLAGS) "
                                         "VALUES (NEXT VALUE FOR ZBV_ROLE_DATA_ID, 'CLERK', "
                                         "'DUES', 'TMAINFORM', 'TaxStatement1', 0)"));
    t.commit();
}

} // namespace schema::demo
