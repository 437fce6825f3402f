/*
 * Database work for PCF receipts and the gifts given with them: numbering, inserting and updating
 * receipts, and checking whether a gift may be given. Each function opens its own short-lived
 * query on the named database, and nothing is remembered between calls. Gift stock is not stored
 * as a running count but worked out from the last inventory and the receipts after it, so
 * inserting a receipt with a gift lowers the stock by itself. ConfirmPcfGift only asks and
 * reserves nothing; writing the receipt is a separate call.
 */
#include "dues/setup/PCFUtils.h"

#include "data/core/NoBDE.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/TDateTime.h"

#include <memory>

namespace {

// The query is returned unopened, so the caller can set its parameters first; it is destroyed with
// the caller's pointer.
std::unique_ptr<TQuery> pcfQuery(const QString &databaseName, const QString &sql)
{
    auto query = std::make_unique<TQuery>();
    query->SetDatabaseName(databaseName);
    query->SQL().Add(sql);
    return query;
}

// Each call uses up a value, and Firebird does not give it back on rollback, so gaps are normal.
// RDB$DATABASE has exactly one row, hence no check for an empty result.
int pcfNextSequenceValue(const QString &databaseName, const QString &sql)
{
    auto q = pcfQuery(databaseName, sql);
    q->Open();
    return q->Fields()[0]->AsInteger();
}

bool pcfReceiptNumberTaken(const QString &databaseName, int number)
{
    auto q = pcfQuery(databaseName, QStringLiteral("select first 1 1 from PCF_RECEIPT where "
                                                   "RECEIPT_NUMBER = :RECEIPT_NUMBER"));
    q->ParamByName(QStringLiteral("RECEIPT_NUMBER")).SetAsInteger(number);
    q->Open();
    return !q->IsEmpty();
}

} // namespace

// Takes the counted quantity and subtracts gifts on receipts dated after the inventory. With 10
// counted and two later receipts, one with quantity 2 and one with null, which counts as 1, the
// result is 7. It can go below zero if more was given than counted.
int GetInventoryCount(const QString &DatabaseName, int SizeColorTableId)
{
    auto q = pcfQuery(
        DatabaseName,
        QStringLiteral(
            "select coalesce(c.INVENTORY_QUANTITY, 0) - (select coalesce(sum(coalesce("
            "r.GIFT_QUANTITY, 1)), 0) from PCF_RECEIPT r where (r.PCF_GIFT_SIZE_COLOR_TABLE_ID = "
            "c.PCF_GIFT_SIZE_COLOR_TABLE_ID) and (coalesce(r.RECEIPT_DATE, :NO_DATE) > "
            "c.INVENTORY_DATE)) from PCF_GIFT_SIZE_COLOR c where c.PCF_GIFT_SIZE_COLOR_TABLE_ID = "
            ":KEY"));
    // Stands in for a missing receipt date. It lies before any realistic inventory date, so
    // undated receipts are not subtracted.
    q->ParamByName(QStringLiteral("NO_DATE"))
        .SetAsDateTime(TDateTime::fromDate(QDate(1899, 12, 31)));
    q->ParamByName(QStringLiteral("KEY")).SetAsInteger(SizeColorTableId);
    q->Open();
    // An unknown key counts as nothing left.
    return q->IsEmpty() ? 0 : q->Fields()[0]->AsInteger();
}

// A sequence value can already be in use, since InsertPcfReceipt also accepts a number chosen by
// the caller. If 501 is taken and 502 is free, 502 is returned and 501 is skipped.
int NextPcfReceiptNumber(const QString &DatabaseName)
{
    const QString next = QStringLiteral("select next value for RECEIPT_NUMBER from RDB$DATABASE");
    int number = pcfNextSequenceValue(DatabaseName, next);
    // Taking the next value rather than walking up on our own keeps a taken number from being
    // handed to two workstations at once.
    while (pcfReceiptNumberTaken(DatabaseName, number))
        number = pcfNextSequenceValue(DatabaseName, next);
    return number;
}

// An empty result means the gift may be given. A balance equal to the minimum is enough, and the
// balance is judged first, so its message wins when stock has run out too.
QString PcfGiftCheckReason(const Decimal &MinimumAmount, const Decimal &Balance, int Left)
{
    if (MinimumAmount > Balance)
        return pcf_messages::SNotEnoughBalance;
    if (Left < 1)
        return pcf_messages::SNoInventoryLeft;
    return {};
}

int InsertPcfReceipt(const QString &DatabaseName, const PcfContribution &Row, int *ReceiptNumber)
{
    // The key is fetched before the insert so that it can be returned without reading the row
    // back.
    const int key = pcfNextSequenceValue(
        DatabaseName,
        QStringLiteral("select next value for PCF_RECEIPT_TABLE_ID from RDB$DATABASE"));
    // A positive number from the caller is used as it is, without a look-up; zero or less asks for
    // the next free one.
    const int number =
        Row.RECEIPT_NUMBER > 0 ? Row.RECEIPT_NUMBER : NextPcfReceiptNumber(DatabaseName);
    auto q = pcfQuery(DatabaseName,
                      QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, "
                                     "MEMBER_TABLE_ID, RECEIPT_NUMBER, RECEIPT_DATE, PORT_CODE, "
                                     "AMOUNT, PAYMENT_TYPE_CODE, CAMPAIGN_CODE, NOTE, "
                                     "PCF_GIFT_SIZE_COLOR_TABLE_ID, GIFT_QUANTITY) values (:KEY, "
                                     ":MEMBER, :NUMBER, :RECEIPT_DATE, :PORT, :AMOUNT, :PAYMENT, "
                                     ":CAMPAIGN, :NOTE, :GIFT, :QUANTITY)"));
    q->ParamByName(QStringLiteral("KEY")).SetAsInteger(key);
    q->ParamByName(QStringLiteral("MEMBER")).SetAsInteger(Row.MEMBER_TABLE_ID);
    q->ParamByName(QStringLiteral("NUMBER")).SetAsInteger(number);
    q->ParamByName(QStringLiteral("RECEIPT_DATE")).SetAsDateTime(Now());
    q->ParamByName(QStringLiteral("PORT")).SetAsString(Row.PORT_CODE);
    q->ParamByName(QStringLiteral("AMOUNT")).SetAsCurrency(Row.AMOUNT);
    q->ParamByName(QStringLiteral("PAYMENT")).SetAsString(Row.PAYMENT_TYPE_CODE);
    q->ParamByName(QStringLiteral("CAMPAIGN")).SetAsString(Row.CAMPAIGN_CODE);
    q->ParamByName(QStringLiteral("NOTE")).SetAsString(Row.NOTE);
    TParam &gift = q->ParamByName(QStringLiteral("GIFT"));
    gift.SetAsInteger(Row.PCF_GIFT_SIZE_COLOR_TABLE_ID);
    // Zero means no gift and is stored as null, so the receipt is not counted against any gift's
    // stock.
    if (Row.PCF_GIFT_SIZE_COLOR_TABLE_ID == 0)
        gift.Clear();
    q->ParamByName(QStringLiteral("QUANTITY")).SetAsInteger(Row.GIFT_QUANTITY);
    q->ExecSQL();
    // Set after the insert, so the caller's variable stays unchanged if the statement raises.
    if (ReceiptNumber)
        *ReceiptNumber = number;
    return key;
}

// Runs one of two updates. With a gift key, only the port and the gift change; without one, the
// port and the payment fields change and the stored gift stays. Receipt number, date and gift
// quantity are kept either way.
void UpdatePcfReceipt(const QString &DatabaseName, int PcfReceiptTableId,
                      const PcfContribution &Row)
{
    const bool gift = Row.PCF_GIFT_SIZE_COLOR_TABLE_ID != 0;
    auto q = pcfQuery(DatabaseName,
                      gift ? QStringLiteral("update PCF_RECEIPT set PORT_CODE = :PORT, "
                                            "PCF_GIFT_SIZE_COLOR_TABLE_ID = :GIFT where "
                                            "PCF_RECEIPT_TABLE_ID = :KEY")
                           : QStringLiteral("update PCF_RECEIPT set PORT_CODE = :PORT, AMOUNT = "
                                            ":AMOUNT, PAYMENT_TYPE_CODE = :PAYMENT, CAMPAIGN_CODE "
                                            "= :CAMPAIGN, NOTE = :NOTE where "
                                            "PCF_RECEIPT_TABLE_ID = :KEY"));
    q->ParamByName(QStringLiteral("KEY")).SetAsInteger(PcfReceiptTableId);
    q->ParamByName(QStringLiteral("PORT")).SetAsString(Row.PORT_CODE);
    // The two statements have different parameters, so only those named in the chosen one are
    // bound.
    if (gift) {
        q->ParamByName(QStringLiteral("GIFT")).SetAsInteger(Row.PCF_GIFT_SIZE_COLOR_TABLE_ID);
    } else {
        q->ParamByName(QStringLiteral("AMOUNT")).SetAsCurrency(Row.AMOUNT);
        q->ParamByName(QStringLiteral("PAYMENT")).SetAsString(Row.PAYMENT_TYPE_CODE);
        q->ParamByName(QStringLiteral("CAMPAIGN")).SetAsString(Row.CAMPAIGN_CODE);
        q->ParamByName(QStringLiteral("NOTE")).SetAsString(Row.NOTE);
    }
    // Another workstation may have deleted the receipt meanwhile.
    if (q->ExecSQL() == 0)
        throw Exception(pcf_messages::SReceiptGone);
}

// Returns true when the gift may go ahead, either because nothing speaks against it or because the
// user overrides the warning. A missing gift row raises instead of asking.
bool ConfirmPcfGift(const QString &DatabaseName, int SizeColorTableId, const Decimal &Balance)
{
    auto q = pcfQuery(DatabaseName, QStringLiteral("select MINIMUM_AMOUNT from PCF_GIFT_SIZE_COLOR "
                                                   "where PCF_GIFT_SIZE_COLOR_TABLE_ID = :KEY"));
    q->ParamByName(QStringLiteral("KEY")).SetAsInteger(SizeColorTableId);
    q->Open();
    if (q->IsEmpty())
        throw Exception(pcf_messages::SGiftNotFound);
    const Decimal minimum = q->Fields()[0]->AsCurrency();
    q->Close();
    // Counted now, not taken from a list that may never have been dropped down.
    const QString reason =
        PcfGiftCheckReason(minimum, Balance, GetInventoryCount(DatabaseName, SizeColorTableId));
    if (reason.isEmpty())
        return true;
    // The question is whether to cancel, so No means carry on and gives true; any other answer
    // gives false.
    return MessageDlg(reason + pcf_messages::SDoYouWantToCancel, mtWarning,
                      TMsgDlgButtons(mbNo | mbCancel)) == mrNo;
}
