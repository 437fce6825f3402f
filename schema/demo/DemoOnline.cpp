// The demo office's district table: congressional, state house and state senate districts for
// the ZIP codes its members live in, so that district look-ups find something; and web-portal
// accounts of a few members, the first with its logins, requests and a dues payment; and the
// endpoint row of the members' dues page, without a portal address.

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

namespace schema::demo {

namespace {

/// The stored form of a password nobody is told (the portal's hash, as OVERRIDE_FLAGS 65536
/// says); staff give the member a new one with Reset Password.
const QString demoPasswordHash = QStringLiteral("5e0c6f1b8d2a94e7c3b1f08a6d47e2b9c5a");

void loadDemoWebAccounts(fb::Attachment &attachment, fb::Transaction &t)
{
    const std::vector<fb::Value> members = attachment.queryColumn(
        t, QStringLiteral("SELECT FIRST 3 MEMBER_TABLE_ID FROM MEMBER WHERE HOME_E_MAIL "
                          "CONTAINING '@' AND MEMBER_STATUS_CODE = 'A' ORDER BY MEMBER_TABLE_ID"));
    int n = 0;
    for (const fb::Value &member : members) {
        // The third account is disabled, with bidding off as well.
        attachment.execute(t,
                           QStringLiteral("INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, "
                                          "OVERRIDE_FLAGS, MEMBER_TABLE_ID) SELECT "
                                          "UPPER(TRIM(HOME_E_MAIL)), ?, ?, MEMBER_TABLE_ID FROM "
                                          "MEMBER WHERE MEMBER_TABLE_ID = ?"),
                           {demoPasswordHash, n == 2 ? 65536 + 1 + 4096 : 65536, member});
        ++n;
    }
    // An office made on a schema older than the web activity tables (as the schema maintenance
    // tests make one) has accounts but no activity to show.
    const bool activityTables =
        attachment
            .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                          "RDB$RELATION_NAME = 'WEB_SESSION_HISTORY'"))
            .toInt() > 0;
    if (members.empty() || !activityTables)
        return;
    const QString user = attachment
                             .queryValue(t,
                                         QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER WHERE "
                                                        "MEMBER_TABLE_ID = ?"),
                                         {members.front()})
                             .toString();
    const QString agent =
        QStringLiteral("Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0");
    // Logins days ago (an empty session id is a failed attempt) and what each session asked.
    const struct
    {
        int daysAgo;
        const char *session;
        std::vector<std::pair<const char *, const char *>> requests;
    } sessions[] = {
        {2,
         "D3MO-S4",
         {{"/announcements", ""},
          {"/ChargeStatus", ""},
          {"/processpayment", "amount=45.00,method=card,zip=97201"}}},
        {21, "", {}},
        {21, "D3MO-S3", {{"/changepassword", ""}, {"/changepassword", "{\"password\":\"*\"}"}}},
        {130,
         "D3MO-S2",
         {{"/wkrstatus", ""}, {"/wkrstatus", "phone=5035550142,city=Portland,zip=97201"}}},
        {430, "D3MO-S1", {{"/booktotals", ""}, {"/jobrequests", ""}}},
    };
    for (const auto &s : sessions) {
        const QString session = QLatin1String(s.session);
        attachment.execute(
            t,
            QStringLiteral("INSERT INTO WEB_SESSION_HISTORY (WEB_USER_NAME, "
                           "LOGIN_TIME, SESSION_ID, USER_AGENT) VALUES (?, "
                           "DATEADD(? DAY TO CURRENT_TIMESTAMP), ?, ?)"),
            {user, -s.daysAgo, session.isEmpty() ? fb::Value() : fb::Value(session), agent});
        int minute = 1;
        for (const auto &[path, info] : s.requests)
            attachment.execute(
                t,
                QStringLiteral("INSERT INTO WEB_REQUEST (SESSION_ID, REQUEST_DATE, PATH_INFO, "
                               "REQUEST_INFO) VALUES (?, DATEADD(? MINUTE TO "
                               "DATEADD(? DAY TO CURRENT_TIMESTAMP)), ?, ?)"),
                {session, minute++ * 3, -s.daysAgo, path, info});
    }
    attachment.execute(t,
                       QStringLiteral("INSERT INTO WEB_PAYMENT_REQUEST (SESSION_ID, "
                                      "REQUEST_SUBMIT_TIME, LOCAL_STATUS_CODE, AN_RESPONSE_CODE, "
                                      "AN_RESPONSE_SUBCODE, AN_RESPONSE_REASON_CODE, "
                                      "AN_RESPONSE_REASON, AN_APPROVAL_CODE, AN_AVS_RESULT_CODE, "
                                      "AN_TRANSACTION_ID) VALUES ('D3MO-S4', DATEADD(10 MINUTE TO "
                                      "DATEADD(-2 DAY TO CURRENT_TIMESTAMP)), 1, '1', '1', '1', "
                                      "'This transaction has been approved.', 'K4T2Q9', 'Y', "
                                      "'60212345678')"));
}

/// Changes portal users made to their records, waiting for the office's review (Tools > Web
/// Site > User Edits): the first member's address and phone from two sessions, the second
/// member's e-mail, and an employer's representative from the employer's own account.
void loadDemoWebChanges(fb::Attachment &attachment, fb::Transaction &t)
{
    const bool table = attachment
                           .queryValue(t, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                                         "RDB$RELATION_NAME = 'WEB_MODIFY'"))
                           .toInt() > 0;
    if (!table)
        return;
    const std::vector<fb::Value> accounts = attachment.queryColumn(
        t, QStringLiteral("SELECT MEMBER_TABLE_ID FROM WEB_USER WHERE MEMBER_TABLE_ID IS NOT NULL "
                          "ORDER BY MEMBER_TABLE_ID"));
    if (accounts.size() < 2)
        return;
    const QString second = attachment
                               .queryValue(t,
                                           QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER "
                                                          "WHERE MEMBER_TABLE_ID = ?"),
                                           {accounts[1]})
                               .toString();
    attachment.execute(t,
                       QStringLiteral("INSERT INTO WEB_SESSION_HISTORY (WEB_USER_NAME, LOGIN_TIME, "
                                      "SESSION_ID) VALUES (?, DATEADD(-1 DAY TO "
                                      "CURRENT_TIMESTAMP), 'D3MO-S5')"),
                       {second});
    const struct
    {
        int account;
        const char *session, *field, *label, *newValue;
    } memberChanges[] = {
        {0, "D3MO-S4", "ADDRESS_1", "Address", "1420 SE Belmont St"},
        {0, "D3MO-S4", "CITY", "City", "Portland"},
        {0, "D3MO-S4", "ZIP", "Zip", "97214"},
        {0, "D3MO-S3", "HOME_PHONE", "Home Phone", "(503) 555-0187"},
        {1, "D3MO-S5", "HOME_E_MAIL", "Email", "new.address@example.org"},
        {1, "D3MO-S5", "HOME_MOBILE_PHONE", "Mobile Phone", "(971) 555-0110"},
    };
    for (const auto &c : memberChanges) {
        const QString field = QLatin1String(c.field);
        // The value the portal showed before the change is the member's current one.
        const QString before =
            attachment
                .queryValue(t,
                            QStringLiteral("SELECT COALESCE(") + field +
                                QStringLiteral(", '') FROM MEMBER WHERE MEMBER_TABLE_ID = ?"),
                            {accounts[size_t(c.account)]})
                .toString();
        attachment.execute(
            t,
            QStringLiteral("INSERT INTO WEB_MODIFY (TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
                           "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, "
                           "POST_STATUS) VALUES ('MEMBER', 'MEMBER_TABLE_ID', ?, ?, ?, ?, ?, ?, "
                           "0)"),
            {fb::Value(accounts[size_t(c.account)].toString()), fb::Value(field),
             fb::Value(QString::fromLatin1(c.label)), fb::Value(before),
             fb::Value(QString::fromLatin1(c.newValue)),
             fb::Value(QString::fromLatin1(c.session))});
    }
    const fb::Value employer = attachment.queryValue(
        t, QStringLiteral("SELECT FIRST 1 EMPLOYER_CODE FROM EMPLOYER ORDER BY EMPLOYER_CODE"));
    if (employer.isNull())
        return;
    attachment.execute(
        t,
        QStringLiteral("INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, "
                       "OVERRIDE_FLAGS, EMPLOYER_CODE) VALUES (?, ?, 65536, ?)"),
        {QStringLiteral("PAYROLL@") + employer.toString().trimmed(), demoPasswordHash, employer});
    attachment.execute(t,
                       QStringLiteral("INSERT INTO WEB_SESSION_HISTORY (WEB_USER_NAME, LOGIN_TIME, "
                                      "SESSION_ID) VALUES (?, DATEADD(-3 DAY TO "
                                      "CURRENT_TIMESTAMP), 'D3MO-E1')"),
                       {QStringLiteral("PAYROLL@") + employer.toString().trimmed()});
    attachment.execute(
        t,
        QStringLiteral("INSERT INTO WEB_MODIFY (TABLE_NAME, KEY_FIELD_NAME, KEY_FIELD_VALUE, "
                       "FIELD_NAME, FIELD_DISPLAY_NAME, BEFORE_VALUE, NEW_VALUE, SESSION_ID, "
                       "POST_STATUS) SELECT 'EMPLOYER', 'EMPLOYER_CODE', EMPLOYER_CODE, "
                       "'UNION_REPRESENTATIVE', 'Union Rep', COALESCE(UNION_REPRESENTATIVE, ''), "
                       "'Dana Whitfield', 'D3MO-E1', 0 FROM EMPLOYER WHERE EMPLOYER_CODE = ?"),
        {employer});
    // The office takes web dues, so the main window shows its Web Site menu.
    attachment.execute(t, QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                         "OPTION_VALUE) VALUES ('WebDuesEnabled', 'True') MATCHING "
                                         "(OPTION_CODE)"));
}

} // namespace

void loadDemoOnline(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
    const std::vector<fb::Value> zips = attachment.queryColumn(
        t, QStringLiteral("SELECT FIRST 12 DISTINCT SUBSTRING(ZIP FROM 1 FOR 5) FROM MEMBER "
                          "WHERE ZIP IS NOT NULL AND CHAR_LENGTH(ZIP) >= 5 ORDER BY 1"));
    int n = 0;
    for (const fb::Value &zip : zips) {
        const QString z = zip.toString();
        const int base = z.right(2).toInt();
        // Lower and upper halves of the plus-four range lie in neighbouring districts.
        const struct
        {
            const char *office;
            QString low, high;
        } rows[] = {
            {"C", QStringLiteral("%1").arg(1 + base % 27, 2, 10, QLatin1Char('0')), QString()},
            {"H", QString::number(100 + base % 50), QString::number(101 + base % 50)},
            {"S", QString::number(40 + n % 8), QString()},
        };
        for (const auto &r : rows) {
            const QString high = r.high.isEmpty() ? r.low : r.high;
            attachment.execute(t,
                               QStringLiteral("INSERT INTO DISTRICT_LOOKUP (OFFICE, ZIP, "
                                              "PLUS4_LOW, PLUS4_HIGH, DISTRICT) VALUES (?, ?, "
                                              "'0000', '4999', ?)"),
                               {QString::fromLatin1(r.office), z, r.low});
            attachment.execute(t,
                               QStringLiteral("INSERT INTO DISTRICT_LOOKUP (OFFICE, ZIP, "
                                              "PLUS4_LOW, PLUS4_HIGH, DISTRICT) VALUES (?, ?, "
                                              "'5000', '9999', ?)"),
                               {QString::fromLatin1(r.office), z, high});
        }
        ++n;
    }
    loadDemoWebAccounts(attachment, t);
    loadDemoWebChanges(attachment, t);
    // The member window's Web Dues page has its endpoint row, but the office has no portal: the
    // row's address and key (encrypted INTERACTION_DATA) are left for the office to store, and
    // the page says that no portal is set up.
    attachment.execute(t, QStringLiteral("INSERT INTO ENDPOINT (SERVICE, PROGRAM, ENVIRONMENT, "
                                         "CONTEXT, ROLE) VALUES ('MEMBER_DUES', 'YVQ DUES', "
                                         "'PROD', 'DEFAULT', 'STAFF')"));
    t.commit();
}

} // namespace schema::demo
