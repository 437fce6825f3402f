/*
 * Decides, without any widget, what the registration and date review dialogs may accept. Dates
 * arrive as QVariant and DateSerial reduces them to a number, so null, invalid and too-early dates
 * all fail one comparison. CheckRegistration returns its first finding for the caller to act on,
 * while CheckReviewDates throws the message itself.
 */
#include "dispatch/core/RegistrationRules.h"

#include "platform/core/Exception.h"

#include <QDateTime>

namespace dispatch {

namespace rmsg = registration_messages;

double DateSerial(const QVariant &Value)
{
    if (Value.isNull())
        return 0;
    const QDateTime dateTime = Value.toDateTime();
    return dateTime.isValid() ? double(TDateTime::fromDateTime(dateTime)) : 0;
}

QVariant RegistrationExpiryDate(const QVariant &RegistrationDate, const QString &BookName,
                                int ExpireMonths, const QVariant &Current)
{
    if (DateSerial(RegistrationDate) <= 1 || BookName.isEmpty() || ExpireMonths <= 0)
        return Current;
    // With 1 month, 31 January becomes the last day of February.
    return IncMonth(TDateTime::fromDateTime(RegistrationDate.toDateTime()), ExpireMonths)
        .toDateTime();
}

bool RegisteredEmployerVisible(const QString &BookName)
{
    return BookName == CompanyEmployeeList;
}

TRegistrationCheck CheckRegistration(const QVariant &LastDischargeDate, const QString &BookName,
                                     const QString &RegisteredEmployerText,
                                     const QString &StatusCode,
                                     const QString &MostRecentRegistrationBook)
{
    if (DateSerial(LastDischargeDate) < 1)
        return TRegistrationCheck::LastDischargeMissing;
    if (RegisteredEmployerVisible(BookName) && RegisteredEmployerText.isEmpty() &&
        StatusCode == QLatin1String("A"))
        return TRegistrationCheck::RegisteredEmployerMissing;
    // Tested last because it is only a question: a missing date or employer is reported before the
    // user is asked anything.
    if (BookName == OtherShippingList && MostRecentRegistrationBook == CompanyEmployeeList)
        return TRegistrationCheck::AskWaitingPeriod;
    return TRegistrationCheck::Ok;
}

void CheckReviewDates(const QVariant &ActualStartDate, const QVariant &ActualDischargeDate)
{
    const double start = DateSerial(ActualStartDate);
    const double discharge = DateSerial(ActualDischargeDate);
    // DateSerial gives 0 for null or invalid values, so they stop here too and the comparison
    // below sees two real dates. Equal serials pass it.
    if (start < 10000 || discharge < 10000)
        throw Exception(rmsg::SInvalidActualDates);
    if (discharge < start)
        throw Exception(rmsg::SActualStartAfterDischarge);
}

QString EmployerDisplayLine(bool SortByCode)
{
    // Both orders share the alias DISPLAY_NAME, so the reader of the column need not know which
    // was chosen.
    return SortByCode ? QStringLiteral("EMPLOYER_CODE ||  ' - ' || EMPLOYER_NAME as DISPLAY_NAME")
                      : QStringLiteral("EMPLOYER_NAME ||  ' - ' || EMPLOYER_CODE as DISPLAY_NAME");
}

QString VesselDisplayLine(bool SortByCode)
{
    return SortByCode
               ? QStringLiteral("VESSEL_CODE ||  ' - ' || VESSEL_DESCRIPTION as DISPLAY_NAME")
               : QStringLiteral("VESSEL_DESCRIPTION ||  ' - ' || VESSEL_CODE as DISPLAY_NAME");
}

} // namespace dispatch
