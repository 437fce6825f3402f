// The demo office's report catalogue: four tabs of "Standard Reports" listing the dues layouts
// and stored reports the demo set-up copies into the standard report folder, the edition's
// reports on the settings pages that set them up; the clerk's right to the main window's tax
// statements, which the edition hides; and last year's dues, which those statements print.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Statement.h"
#include "schema/demo/DemoGroups.h"

#include <QDate>

namespace schema::demo {

namespace {

/// Last year's dues of the Offshore division's active members who pay dues: the four quarters
/// charged and paid in one payment of December, in a closed batch of that month, as an office
/// that kept its books here last year has them; the main window's tax statements print that
/// year. Each debt has its payment line, so no balance changes.
void loadLastYearDues(fb::Attachment &attachment, fb::Transaction &t)
{
    const int year = QDate::currentDate().year() - 1;
    const QDate paid(year, 12, 15);
    const QDateTime paidAt(paid, QTime(10, 0));
    const auto next = [&](const char *sequence) {
        return attachment
            .queryValue(t, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE")
                               .arg(QLatin1String(sequence)))
            .toInt64();
    };
    const qint64 batch = next("TRANSACTION_BATCH_TABLE_ID");
    attachment.execute(
        t,
        QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                       "BATCH_DATE, BATCH_PERIOD, BATCH_OWNER, RECONCILED, BATCH_TYPE_CODE, "
                       "DEPOSIT_NUMBER, PORT_CODE, CREATE_DATE, DEPOSIT_DATE) VALUES (?, ?, ?, "
                       "?, 'DEMO', 'F', 'PAYMENTS', NEXT VALUE FOR DEPOSIT_NUMBER, 'HQ', ?, ?)"),
        {batch, QStringLiteral("DEMO ") + paid.toString(QStringLiteral("M/d/yy")),
         QDateTime(paid, QTime(8, 0)), QDate(year, 12, 31), QDateTime(paid, QTime(8, 0)), paid});
    fb::Statement transaction(
        attachment, t,
        QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                       "TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE, ADJUSTMENT_CODE, "
                       "TRANSACTION_DATE, EFFECTIVE_DATE, TRANSACTION_NUMBER, USER_CODE, "
                       "MEMBER_DIVISION_CODE, DUES_CHECK_OFF, VOIDED) VALUES (?, ?, ?, 'X', 'P', "
                       "?, ?, NEXT VALUE FOR G_T_1, 'DEMO', '1', 'F', 'F')"));
    fb::Statement payment(
        attachment, t,
        QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                       "RECEIPT_NUMBER, PAYMENT_TYPE_CODE, CHECK_NUMBER, PAYMENT_AMOUNT, "
                       "CREDIT_AMOUNT, APPLIED, RESTRICTED, PAYMENT_DATE) VALUES (?, ?, ?, 'K', "
                       "?, ?, 0, 'T', 'F', ?)"));
    // A debt (no transaction) or the payment line that pays it.
    fb::Statement charge(
        attachment, t,
        QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                       "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE, "
                       "CHARGE_QUANTITY, CHARGE_AMOUNT, CHARGE_DATE, CHARGE_PERIOD, "
                       "PAID_FROM_DATE, PAID_THRU_DATE, APPLIED, CONTROL_FLAG, CHARGE_ORIGIN) "
                       "VALUES (NEXT VALUE FOR CHARGE_TABLE_ID, ?, ?, ?, 'A', '1', 1, ?, ?, ?, "
                       "?, ?, ?, 0, 'L')"));
    std::vector<std::pair<qint64, Decimal>> members;
    {
        fb::Statement pick(attachment, t,
                           QStringLiteral("SELECT MEMBER_TABLE_ID, DUES_AMOUNT FROM MEMBER WHERE "
                                          "MEMBER_DIVISION_CODE = '1' AND MEMBER_STATUS_CODE = "
                                          "'A' AND DUES_AMOUNT > 0 ORDER BY MEMBER_TABLE_ID"));
        fb::ResultSet rows = pick.openCursor();
        while (rows.fetchNext())
            members.emplace_back(rows.asInt(0), rows.asDecimal(1));
    }
    for (const auto &[member, dues] : members) {
        const qint64 key = next("TRANSACTION_TABLE_ID");
        transaction.setValues({key, member, batch, paidAt, paid});
        transaction.execute();
        const Decimal quarterly = dues;
        payment.setValues({key, key, 70000 + key, QString::number(1000 + key % 9000),
                           quarterly * Decimal(4), paidAt});
        payment.execute();
        for (int quarter = 0; quarter < 4; ++quarter) {
            const QDate start(year, 1 + 3 * quarter, 1);
            const QDate end = start.addMonths(3).addDays(-1);
            charge.setValues({member, fb::Value(), fb::Value(), -quarterly,
                              QDateTime(start, QTime(9, 0)), end, fb::Value(), end,
                              QStringLiteral("F")});
            charge.execute();
            charge.setValues({member, key, key, quarterly, paidAt, end, start, end,
                              QStringLiteral("T")});
            charge.execute();
        }
    }
    // Closed batches take no new rows: it closes once its payments are in.
    attachment.execute(t,
                       QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T', "
                                      "RECONCILE_DATE = BATCH_DATE + 2 WHERE "
                                      "TRANSACTION_BATCH_TABLE_ID = ?"),
                       {batch});
}

} // namespace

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
          std::pair{"##Tax##", "Tax Statements"}, std::pair{"##Members##", "Member Reports"}})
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
    // The edition's reports, each set up from its settings page: the financial and initiation
    // status by quarter and division (the page shows its quarter for these two names), the
    // late fees charged since a date, a pilot port's invoice, and the membership counts.
    const struct
    {
        const char *item, *description, *group, *file, *page;
    } edition[] = {
        {"F/S Dues", "Financial status of the division's members", "Dues", "FS STATUS.RTM",
         "FSDuesTab"},
        {"F/S Init", "Initiation status of the division's applicants", "Dues", "FS INIT.RTM",
         "FSDuesTab"},
        {"Late Fee Waivers", "Late fees charged since a date", "Dues", "LATEFEEWAIVERREQUEST.RTM",
         "PicakADate"},
        {"Pilot Invoice", "Dues owed by the pilots of a port", "Dues", "PILOT INVOICE SINGLE.RTM",
         "PortCodeTab"},
        {"Active Member Count", "Active members by division and type", "Members",
         "ACTIVE MEMBER COUNT.RTM", "MemberCountTab"},
        {"Applicant Initiation", "The division's applicants and their initiation fees", "Members",
         "APPLICANT INITIATION.RTM", "FSDuesTab"},
        {"Membership Year End", "Dues charged and paid in a year", "Members",
         "MEMBERSHIP YEAR END.RTM", "PickAYear"}};
    const QString onPage = QString(insert).replace(QStringLiteral("'DefaultSheet'"), QStringLiteral("?"));
    for (const auto &report : edition)
        attachment.execute(t, onPage,
                           {report.item, report.description, report.group, report.file,
                            report.page});
    // The division statement takes its division from the financial reports' settings page.
    attachment.execute(t, QStringLiteral("UPDATE REPORT_LISTING SET TABSHEET_NAME = 'FSDuesTab' "
                                         "WHERE ITEM_NAME = 'Tax Statement'"));
    // The office prints the yearly statements: the clerk's row (both bits clear) shows and
    // enables Reports > Tax Statement, as the demo's other rows do for the office's windows.
    attachment.execute(t, QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, "
                                         "SUPEROBJECT_NAME, OBJECT_NAME, SUBOBJECT_NAME, FLAGS) "
                                         "VALUES (NEXT VALUE FOR ZBV_ROLE_DATA_ID, 'CLERK', "
                                         "'DUES', 'TMAINFORM', 'TaxStatement1', 0)"));
    loadLastYearDues(attachment, t);
    // A voided payment carries when, why and by whom it was voided, which the void list
    // prints.
    attachment.execute(
        t, QStringLiteral("INSERT INTO PAYMENT_OTHER (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                          "DATE_VOID_ADJUST, VOID_ADJUST_COMMENT, VOIDED_BY) SELECT "
                          "P.PAYMENT_TABLE_ID, T.TRANSACTION_TABLE_ID, DATEADD(2 HOUR TO "
                          "T.TRANSACTION_DATE), 'Entered by mistake', 'DEMO' FROM "
                          "MEMBER_TRANSACTION T JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = "
                          "T.TRANSACTION_TABLE_ID WHERE T.VOIDED = 'T' AND NOT EXISTS (SELECT 1 "
                          "FROM PAYMENT_OTHER O WHERE O.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID)"));
    t.commit();
}

} // namespace schema::demo
