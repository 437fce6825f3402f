/*
 * Account and activity-history rules for the web portal, as free functions that keep no state.
 * Account flags are bit masks, so a reset or a merge changes single bits and leaves the others as
 * they were. For the history, WebActivitySQL yields rows marked REQUEST, SESSION or PURCHASE, and
 * the last three functions choose a row's text, pages and colour from that mark.
 * RemovePrefixCommentFromSQL has to run on the query text before it is executed if payment rows
 * are wanted.
 */
#include "online/core/WebUserAccounts.h"

#include "online/core/WebRequestTranslator.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace online {

QString WebUserTypeToStr(TWebUserType Type)
{
    switch (Type) {
    case wutMember:
        return QStringLiteral("Member");
    case wutEmployer:
        return QStringLiteral("Employer");
    case wutEmployerContact:
        return QStringLiteral("EmployerContact");
    case wutInstructor:
        return QStringLiteral("Instructor");
    case wutStaff:
        return QStringLiteral("Staff");
    case wutApprentice:
        return QStringLiteral("Apprentice");
    }
    return QString();
}

bool OptionListHasUserType(const QString &List, TWebUserType Type)
{
    QString text = List.toLower();
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    // Whole entries are compared, so "EmployerContact" in a list does not name wutEmployer.
    // "Staff; Employer Contact" becomes "staff,employercontact" and names two types.
    return text.split(QLatin1Char(',')).contains(WebUserTypeToStr(Type).toLower());
}

QString NormaliseWebUrl(const QString &Url)
{
    if (Url.isEmpty())
        return Url;
    QString text = Url;
    // Both slash kinds are folded into one first, so a single endsWith test covers either ending:
    // "host\web" and "host/web/" both come out as "host/web/".
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!text.endsWith(QLatin1Char('\\')))
        text += QLatin1Char('\\');
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

QString GenerateWebPassword()
{
    // No letters or digits that read alike (0/O, 1/l/I): the password is typed from an e-mail.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    // system() draws from the operating system's generator, not from a seeded sequence. bounded()
    // excludes its upper limit, so the index stays inside the alphabet.
    QRandomGenerator *source = QRandomGenerator::system();
    QString password;
    for (int i = 0; i < GeneratedWebPasswordLength; ++i)
        password += alphabet.at(int(source->bounded(quint32(alphabet.size()))));
    return password;
}

int NewPasswordFlags(bool CaseSensitive)
{
    return wfHashed | (CaseSensitive ? wfCaseSensitive : 0);
}

int ResetPasswordFlags(int OldFlags, int NewFlags)
{
    // The old storage bits are cleared before the new ones are added; otherwise an old
    // case-sensitive bit would survive. Old flags 32832 (64 + 32768) with NewFlags 65536 give
    // 65604: 64 kept, 32768 gone, 65536 and wfChangePassword (4) added.
    return (OldFlags & ~(wfCaseSensitive | wfHashed)) | NewFlags | wfChangePassword;
}

int MergeOverrideFlags(int Current, int Old, int Mine)
{
    // A bit this user left alone keeps its value in Current. With Old 5, Mine 6 and Current 69,
    // set is 2 and cleared is 1, giving 70: the 64 added elsewhere stays.
    const int set = Mine & ~Old;
    const int cleared = Old & ~Mine;
    return (Current & ~cleared) | set;
}

QString WebUserNameCandidate(const QString &Name, int Try)
{
    return Try == 0 ? Name : Name + QStringLiteral("_") + QString::number(Try);
}

QString PasswordEmailBody(bool NewAccount, const QString &UserName, const QString &Password,
                          const QString &WebUrl)
{
    namespace wumsg = webuser_messages;
    // One arg call fills %1 and %2 in a single pass; with two chained calls a "%2" inside the user
    // name would be replaced by the password.
    if (!NewAccount)
        return wumsg::SResetBody.arg(UserName, Password);
    QString body = wumsg::SNewAccountBody.arg(UserName, Password);
    if (!WebUrl.isEmpty())
        body += QStringLiteral("\r\n") + WebUrl;
    return body;
}

// UNION ALL matches columns by position, so a column added to one branch needs a counterpart at
// the same place in the others, the commented payment branch included. BeforeDate is the lower
// bound of the range and AfterDate the upper; ShowAll 'T' lets rows of any date through.
// SESSION_AGE is a timestamp difference, which Firebird gives in days, as SessionAgeDisplay
// expects.
QString WebActivitySQL()
{
    // RECORD_TYPE is cast to eight characters in every branch, so "PURCHASE" keeps its last
    // letter. The payment branch takes part only where web dues are on.
    return QStringLiteral(
        "SELECT * FROM (\n"
        "SELECT h.WEB_USER_NAME, CAST('REQUEST' AS VARCHAR(8)) AS RECORD_TYPE,\n"
        "  r.REQUEST_DATE AS ACTIVITY_TIMESTAMP, r.WEB_REQUEST_TABLE_ID AS REQUEST_TABLE_ID,\n"
        "  r.REQUEST_DATE, r.PATH_INFO AS REQUEST_PATH_INFO, r.REQUEST_INFO,\n"
        "  h.LOGIN_TIME AS SESSION_LOGIN_TIME, h.SESSION_ID, h.USER_AGENT AS SESSION_USER_AGENT,\n"
        "  CAST(CURRENT_TIMESTAMP - h.LOGIN_TIME AS DOUBLE PRECISION) AS SESSION_AGE,\n"
        "  0 AS PAYMENT_REQUEST_TABLE_ID,\n"
        "  CAST('1899-12-31 00:00:00.000' AS TIMESTAMP) AS PAYMENT_SUBMIT_TIME,\n"
        "  0 AS PAYMENT_STATUS_CODE,\n"
        "  CAST(NULL AS VARCHAR(35)) AS GATEWAY_RESPONSE_CODE,\n"
        "  CAST(NULL AS VARCHAR(35)) AS GATEWAY_RESPONSE_SUBCODE,\n"
        "  CAST(NULL AS VARCHAR(35)) AS GATEWAY_RESPONSE_REASON_CODE,\n"
        "  CAST(NULL AS VARCHAR(255)) AS GATEWAY_MESSAGE,\n"
        "  CAST(NULL AS VARCHAR(35)) AS GATEWAY_APPROVAL_CODE,\n"
        "  CAST(NULL AS VARCHAR(35)) AS GATEWAY_AVS_RESULT_CODE,\n"
        "  CAST(NULL AS VARCHAR(35)) AS GATEWAY_TRANSACTION_ID,\n"
        "  CAST(NULL AS VARCHAR(2048)) AS GATEWAY_REQUEST_STRING,\n"
        "  CAST(NULL AS VARCHAR(2048)) AS GATEWAY_RESPONSE_STRING\n"
        "FROM WEB_SESSION_HISTORY h\n"
        "JOIN WEB_REQUEST r ON r.SESSION_ID = h.SESSION_ID\n"
        "WHERE COALESCE(h.SESSION_ID, '') <> ''\n"
        "UNION ALL\n"
        "SELECT h.WEB_USER_NAME, CAST('SESSION' AS VARCHAR(8)), h.LOGIN_TIME, NULL, NULL, NULL,\n"
        "  NULL, h.LOGIN_TIME, h.SESSION_ID, h.USER_AGENT,\n"
        "  CAST(CURRENT_TIMESTAMP - h.LOGIN_TIME AS DOUBLE PRECISION), 0,\n"
        "  CAST('1899-12-31 00:00:00.000' AS TIMESTAMP), 0, NULL, NULL, NULL, NULL, NULL, NULL,\n"
        "  NULL, NULL, NULL\n"
        "FROM WEB_SESSION_HISTORY h\n"
        "--payUNION ALL\n"
        "--paySELECT h.WEB_USER_NAME, CAST('PURCHASE' AS VARCHAR(8)), p.REQUEST_SUBMIT_TIME,\n"
        "--pay  r.WEB_REQUEST_TABLE_ID, r.REQUEST_DATE, r.PATH_INFO, r.REQUEST_INFO,\n"
        "--pay  h.LOGIN_TIME, h.SESSION_ID, h.USER_AGENT,\n"
        "--pay  CAST(CURRENT_TIMESTAMP - h.LOGIN_TIME AS DOUBLE PRECISION),\n"
        "--pay  p.WEB_PAYMENT_REQUEST_TABLE_ID, p.REQUEST_SUBMIT_TIME, p.LOCAL_STATUS_CODE,\n"
        "--pay  p.AN_RESPONSE_CODE, p.AN_RESPONSE_SUBCODE, p.AN_RESPONSE_REASON_CODE,\n"
        "--pay  COALESCE(p.ERROR_MESSAGE, p.AN_RESPONSE_REASON), p.AN_APPROVAL_CODE,\n"
        "--pay  p.AN_AVS_RESULT_CODE, p.AN_TRANSACTION_ID,\n"
        "--pay  CAST(SUBSTRING(p.REQUEST_STRING FROM 1 FOR 2048) AS VARCHAR(2048)),\n"
        "--pay  CAST(SUBSTRING(p.RESPONSE_STRING FROM 1 FOR 2048) AS VARCHAR(2048))\n"
        "--payFROM WEB_PAYMENT_REQUEST p\n"
        "--payJOIN WEB_SESSION_HISTORY h ON h.SESSION_ID = p.SESSION_ID\n"
        "--payLEFT JOIN WEB_REQUEST r ON r.SESSION_ID = p.SESSION_ID\n"
        "--payWHERE r.PATH_INFO = '/processpayment'\n"
        ") a\n"
        "WHERE a.WEB_USER_NAME = :WEB_USER_NAME\n"
        "AND (a.ACTIVITY_TIMESTAMP BETWEEN :BeforeDate AND :AfterDate OR :ShowAll = 'T')\n"
        "ORDER BY a.ACTIVITY_TIMESTAMP DESC");
}

QString RemovePrefixCommentFromSQL(const QString &Sql, const QString &Prefix)
{
    const QString prefix =
        Prefix.startsWith(QLatin1String("--")) ? Prefix : QStringLiteral("--") + Prefix;
    QStringList lines = Sql.split(QLatin1Char('\n'));
    // The prefix counts only at the very start of a line and in the same case. "pay" becomes
    // "--pay", and "--payUNION ALL" becomes "UNION ALL"; ordinary "--" comments stay.
    for (QString &line : lines)
        if (line.startsWith(prefix))
            line.remove(prefix, Qt::CaseInsensitive);
    return lines.join(QLatin1Char('\n'));
}

QString SessionAgeDisplay(double AgeDays, const QDateTime &LoginTime, const QDateTime &Now)
{
    // nearbyint rounds halves to the even number in the default rounding mode, so 0.5 gives
    // "Unknown" and 90.5 gives "90 days".
    const qint64 days = qint64(std::nearbyint(AgeDays));
    if (days <= 0)
        return QStringLiteral("Unknown");
    if (days <= 90)
        return QString::number(days) + QStringLiteral(" days");
    if (days > 365)
        return QString::number(qint64(std::nearbyint(double(days) / 365.0))) +
               QStringLiteral(" years");
    // Whole calendar months from the login to now.
    const QDate from = LoginTime.date(), to = Now.date();
    // The month difference is one too high until the login's day and time of day are reached: 15
    // January to 14 May gives 4, reduced to 3.
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    if (to.day() < from.day() || (to.day() == from.day() && Now.time() < LoginTime.time()))
        --months;
    return QString::number(std::max(months, 0)) + QStringLiteral(" months");
}

QString ActivityActionType(const QString &RecordType, const QString &PathInfo,
                           const QString &RequestInfo, const TWebRequestTranslator &Translator)
{
    namespace wumsg = webuser_messages;
    if (RecordType == QLatin1String("SESSION"))
        return wumsg::SNewSessionLogin;
    if (RecordType == QLatin1String("PURCHASE"))
        return wumsg::SPurchaseAttempt;
    // The empty method makes the translator judge by RequestInfo, since the query has no method
    // column.
    if (RecordType == QLatin1String("REQUEST"))
        return Translator.GetUserText(PathInfo, QString(), RequestInfo);
    return QStringLiteral("???");
}

// The flags stand in the order Request, Session, Payment; an unknown record type shows no page.
TActivityPages ActivityPagesFor(const QString &RecordType)
{
    if (RecordType == QLatin1String("SESSION"))
        return {false, true, false};
    if (RecordType == QLatin1String("REQUEST"))
        return {true, true, false};
    if (RecordType == QLatin1String("PURCHASE"))
        return {true, true, true};
    return {};
}

int ActivityRowColour(const QString &RecordType, const QString &SessionId, bool Highlighting,
                      const QString &HighlightedSession)
{
    // Without highlighting only the record type counts, and REQUEST rows keep the grid's colours.
    // With it the session is tested first, so rows of other sessions turn grey whatever their
    // type.
    if (!Highlighting) {
        if (RecordType == QLatin1String("PURCHASE"))
            return 0xE7FFE7;
        if (RecordType == QLatin1String("SESSION"))
            return 0xE0F0FF;
        return -1;
    }
    if (SessionId != HighlightedSession)
        return 0xAAAAAA;
    if (RecordType == QLatin1String("REQUEST"))
        return 0xFFFF00;
    if (RecordType == QLatin1String("PURCHASE"))
        return 0x00FF00;
    if (RecordType == QLatin1String("SESSION"))
        return 0x00FFFF;
    return 0xAAAAAA;
}

} // namespace online
