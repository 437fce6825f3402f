#include "processes/core/LongTermSick.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QRandomGenerator>

namespace long_term_sick_messages {

QString ConfirmTransfer(TDateTime effective)
{
    return QStringLiteral("Remove this member from this list, and add a new \"SI\" activity "
                          "effective ") +
           effective.toDate().toString(QStringLiteral("MM/yyyy")) + QLatin1Char('?');
}

} // namespace long_term_sick_messages

namespace processes::activity {

bool IsLongTermSick(const QString &duesTypeCode, const QVariant &sickMonthsPaid)
{
    bool ok = false;
    const double months = sickMonthsPaid.toDouble(&ok);
    return duesTypeCode.trimmed() == QLatin1String("SS") && ok && months > 5;
}

TDateTime LongTermSickEffectiveDate(TDateTime duesTypeEffective)
{
    return TDateTime::fromDate(duesTypeEffective.toDate().addMonths(6));
}

int TransferToLongTermSick(fb::Attachment &db, int member, TDateTime effective,
                           const QString &userCode, TDateTime today)
{
    fb::Transaction t(db);
    int key = 0;
    do {
        key = int(QRandomGenerator::global()->bounded(1, 2147483647));
    } while (db.queryValue(t,
                           QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                          "TRANSACTION_TABLE_ID = ?"),
                           {key})
                 .toInt() > 0);
    db.execute(t,
               QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                              "MEMBER_TABLE_ID, ACTIVITY_CODE, COMMENTS, USER_CODE, "
                              "EFFECTIVE_DATE, TRANSACTION_DATE) VALUES (?, ?, 'SI', "
                              "'Transferred from SS', ?, ?, ?)"),
               {key, member, userCode, effective.toDate(), today.toDate()});
    t.commit();
    return key;
}

} // namespace processes::activity
