/*
 * Logs a portal user in by writing to the portal's database, then polls the portal over HTTP until
 * it accepts the new session. Each login opens a LoginUnit, checks that the account may log in,
 * writes the user, history and request rows under one fresh session id, and commits last, so an
 * exception on the way leaves nothing committed. CheckAuthenticated then repeats CheckSid with
 * that id, and PortalLoginUrl builds the browser address. Database and, where options are read,
 * OptionsAdapter must be assigned first; the polling works through the replaceable HttpGet and
 * Clock members.
 */
#include "online/core/WebLoginHelper.h"

#include "comms/core/JsonUtils.h"
#include "comms/core/RestHttpClient.h"
#include "controls/core/zbvHttpSend.h"
#include "data/core/NoBDE.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <memory>

namespace loginmsg = weblogin_messages;

namespace {

const QString statusProcedureSQL = QStringLiteral("select * from WEB_USER_STATUS(:WEB_USER_NAME)");
// Gives a code of 'T' or 'F' and a reason, the column order QualifyUser reads by position. Bit 1
// of OVERRIDE_FLAGS marks a disabled account: flags 5 give 'F', flags 4 or null give 'T'.
const QString accountStatusSQL = QStringLiteral(
    "SELECT CASE WHEN BIN_AND(COALESCE(OVERRIDE_FLAGS, 0), 1) = 0 THEN 'T' ELSE 'F' END AS "
    "RESULT_CODE, CASE WHEN BIN_AND(COALESCE(OVERRIDE_FLAGS, 0), 1) <> 0 THEN "
    "'Your web account has been disabled' ELSE '' END AS RESULT_REASON FROM WEB_USER WHERE "
    "WEB_USER_NAME = :WEB_USER_NAME");
// The inner join gives no row when the user's employer code matches no EMPLOYER, and QualifyUser
// refuses an empty result with a blank reason.
const QString employerStatusSQL = QStringLiteral(
    "SELECT CASE WHEN COALESCE(NULLIF(TRIM(e.INACTIVE_RECORD), ''), 'F') = 'F' AND "
    "BIN_AND(COALESCE(wu.OVERRIDE_FLAGS, 0), 1) = 0 THEN 'T' ELSE 'F' END AS RESULT_CODE, "
    "CASE WHEN COALESCE(e.INACTIVE_RECORD, 'F') <> 'F' THEN "
    "'Your employer record is no longer active' WHEN BIN_AND(COALESCE(wu.OVERRIDE_FLAGS, 0), 1) "
    "<> 0 THEN 'Your web account has been disabled' ELSE '' END AS RESULT_REASON FROM WEB_USER "
    "wu JOIN EMPLOYER e ON e.EMPLOYER_CODE = wu.EMPLOYER_CODE WHERE wu.WEB_USER_NAME = "
    ":WEB_USER_NAME");
// The mask -5 has every bit set but the one worth 4, so only that flag is cleared: 7 becomes 3,
// and null becomes 0. The disabling bit 1 survives a login.
const QString sessionUserUpdateSQL =
    QStringLiteral("UPDATE WEB_USER SET OVERRIDE_FLAGS = BIN_AND(COALESCE(OVERRIDE_FLAGS, 0), -5), "
                   "CURRENT_SESSION_ID = :SESSION_ID, LAST_WEB_REQUEST = CURRENT_TIMESTAMP WHERE "
                   "WEB_USER_NAME = :WEB_USER_NAME");
// Shared by the three login paths, so a change of its parameters must be carried through
// EstablishSession, LoginUser(int) and LoginEmployerContact.
const QString sessionHistorySQL = QStringLiteral(
    "INSERT INTO WEB_SESSION_HISTORY (WEB_SESSION_TABLE_ID, WEB_USER_NAME, LOGIN_TIME, "
    "SESSION_ID, SOURCE_IP, FLAGS, USER_AGENT) VALUES (:WEB_SESSION_TABLE_ID, :WEB_USER_NAME, "
    "CURRENT_TIMESTAMP, :SESSION_ID, :SOURCE_IP, :FLAGS, :USER_AGENT)");
// Holds no user name column; SESSION_ID is what links a request row to the history row of the same
// login.
const QString sessionRequestSQL = QStringLiteral(
    "INSERT INTO WEB_REQUEST (WEB_REQUEST_TABLE_ID, SESSION_ID, REQUEST_DATE, PATH_INFO, "
    "REQUEST_INFO) VALUES (:WEB_REQUEST_TABLE_ID, :SESSION_ID, CURRENT_TIMESTAMP, :PATH_INFO, "
    ":REQUEST_INFO)");
const QString userTypeSQL =
    QStringLiteral("SELECT MEMBER_TABLE_ID, EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE FROM "
                   "WEB_USER WHERE WEB_USER_NAME = :WEB_USER_NAME");
// The inner select turns the member's id into an account name. A member without an account passes
// null to the procedure.
const QString memberStatusSQL =
    QStringLiteral("select * from WEB_USER_STATUS((select wu.WEB_USER_NAME from WEB_USER wu where "
                   "wu.MEMBER_TABLE_ID = :ID))");
const QString memberAccountSQL =
    QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER wu WHERE wu.MEMBER_TABLE_ID = :ID");
// Unlike sessionUserUpdateSQL this also sets LOGIN_FLAGS to 1, and its caller runs it whatever
// WebMultiSessionEnabled says.
const QString memberUpdateSQL = QStringLiteral(
    "UPDATE WEB_USER SET OVERRIDE_FLAGS = BIN_AND(COALESCE(OVERRIDE_FLAGS, 0), -5), "
    "CURRENT_SESSION_ID = :SESSION_ID, LAST_WEB_REQUEST = CURRENT_TIMESTAMP, LOGIN_FLAGS = 1 "
    "WHERE WEB_USER_NAME = :WEB_USER_NAME");
const QString contactStatusSQL =
    QStringLiteral("select * from WEB_USER_STATUS((select wu.WEB_USER_NAME from WEB_USER wu where "
                   "wu.EMPLOYER_CONTACT_TABLE_ID = :ID))");
// Selects by contact id rather than by name, so it could touch several accounts;
// LoginEmployerContact checks the affected row count for that reason.
const QString contactUpdateSQL = QStringLiteral(
    "UPDATE WEB_USER wu SET wu.OVERRIDE_FLAGS = BIN_AND(COALESCE(wu.OVERRIDE_FLAGS, 0), -5), "
    "wu.CURRENT_SESSION_ID = :SESSION_ID, wu.LAST_WEB_REQUEST = CURRENT_TIMESTAMP, "
    "wu.LOGIN_FLAGS = 1 WHERE wu.EMPLOYER_CONTACT_TABLE_ID = :ID");
const QString contactNameSQL =
    QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER WHERE EMPLOYER_CONTACT_TABLE_ID = :ID");
// Firebird's monitoring table gives the client address as the server sees it for the current
// connection.
const QString remoteAddressSQL = QStringLiteral(
    "SELECT MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
// GEN_ID steps the generator by 1 and returns the new value. Generators stand outside
// transactions, so a login that is rolled back leaves a gap in the keys and never a reused one.
const QString sessionGeneratorSQL =
    QStringLiteral("SELECT GEN_ID(WEB_SESSION_HISTORY_NO_GEN, 1) FROM RDB$DATABASE");
const QString requestGeneratorSQL =
    QStringLiteral("SELECT GEN_ID(WEB_REQUEST_NO_GEN, 1) FROM RDB$DATABASE");

// Binds the query to the database by name, not by pointer. Database must not be null; callers pass
// the result of TWebLoginHelper::Database(), which raises instead of returning null.
std::unique_ptr<TQuery> makeQuery(TDatabase *Database, const QString &Sql)
{
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(Database->DatabaseName());
    q->SQL().SetText(Sql);
    return q;
}

/// The unit of work of one login: its own transaction, or a savepoint in the caller's, so that a
/// failure at any statement leaves none of the login's rows behind.
class LoginUnit
{
public:
    explicit LoginUnit(TDatabase &Database) : m_transaction(Database), m_savepoint(Database) {}
    void commit()
    {
        // The savepoint lies inside the transaction, so it has to be released before the
        // transaction ends.
        m_savepoint.commit();
        m_transaction.commit();
    }

private:
    // Declaration order matters: members are built in this order and destroyed in reverse, so the
    // savepoint opens after the transaction and goes away before it.
    TransactionScope m_transaction;
    SavepointScope m_savepoint;
};

// Takes the next key from a generator query. Database errors are rethrown with the generator
// prefix, so the text says which step of the login failed.
int generatorValue(TDatabase *Database, const QString &Sql)
{
    int value = 0;
    try {
        auto q = makeQuery(Database, Sql);
        q->Open();
        value = q->Fields()[0]->AsInteger();
        q->Close();
    } catch (const Exception &e) {
        throw Exception(loginmsg::SGeneratorFailed + e.Message());
    }
    // Zero counts as no value. The test stands outside the try block, otherwise its own exception
    // would be caught there and get the prefix twice.
    if (value == 0)
        throw Exception(loginmsg::SGeneratorFailed + loginmsg::SNoGeneratorValue);
    return value;
}

// Tells whether a key column really names something: a missing field, null, blanks and "0" all
// count as empty, while "17" counts as a value.
bool hasValue(TField *field)
{
    if (!field || field->IsNull())
        return false;
    const QString text = field->AsString().trimmed();
    return !text.isEmpty() && text != QLatin1String("0");
}

} // namespace

// Uses a new client for each call, so no connection state passes from one poll to the next. The
// status is handed on unjudged; CheckSid decides what it means.
TWebHttpAnswer DefaultWebHttpGet(const QString &Url)
{
    TRestHttpClient client;
    client.MimeType = QStringLiteral("application/json");
    client.KeepAliveTimeout = 0;
    client.Timeout = 30000;
    TWebHttpAnswer answer;
    answer.Completed = client.HTTPMethod(QStringLiteral("GET"), Url);
    answer.Status = client.ResultCode;
    answer.Body = client.Document;
    return answer;
}

TWebLoginClock DefaultWebLoginClock()
{
    TWebLoginClock clock;
    // A steady clock does not jump when the system time is changed, so such a change can neither
    // end the polling early nor prolong it. Only differences between readings have a meaning.
    clock.NowMs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    // Runs a nested event loop, so windows repaint and a cancel button can respond during the
    // wait. Other handlers can run here too, so the helper must stay alive until the pause
    // returns.
    clock.Pause = [](int Ms) {
        QEventLoop loop;
        QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    return clock;
}

QString GetNewSessionID()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        throw Exception(loginmsg::SSessionIdFailed);
    // Id128 writes the UUID without braces or hyphens, which gives exactly 32 hexadecimal digits;
    // the length check below holds that format.
    const QString id = uuid.toString(QUuid::Id128).toUpper();
    if (id.size() != 32)
        throw Exception(loginmsg::SSessionIdInvalid);
    return id;
}

// Adds no separator, so BaseUrl must end in "/". The three values are filled in by one arg call,
// so a percent sequence inside BaseUrl, such as %20, is not taken for a placeholder.
QString CheckAuthenticatedUrl(const QString &BaseUrl, const QString &SessionId)
{
    return QStringLiteral("%1%2?SID=%3&MUON")
        .arg(BaseUrl, QStringLiteral("api_checkauthenticated"), SessionId);
}

// Tests the address with a dummy id of "0", so the real session id is not needed for the check and
// cannot show up in the message. An empty refusal text means the address is acceptable.
void CheckPortalAddress(const QString &BaseUrl)
{
    if (!InsecureSecretRefusal(QUrl(CheckAuthenticatedUrl(BaseUrl, QStringLiteral("0"))), false)
             .isEmpty())
        throw EWebLoginException(http_messages::SInsecureSecret.arg(BaseUrl));
}

// The check comes first, so no address holding the session id is built for a refused base. BaseUrl
// is joined outside the arg call, which leaves its percent sequences alone.
QString PortalLoginUrl(const QString &BaseUrl, const QString &SessionId)
{
    CheckPortalAddress(BaseUrl);
    return BaseUrl + QStringLiteral("?SID=%1&MUON").arg(SessionId);
}

// ---------------------------------------------------------------------------------------------

TDatabase *TWebLoginHelper::Database() const
{
    // The helper keeps a plain pointer and does not delete it, so the database must outlive the
    // helper's use of it.
    if (!FDatabase)
        throw EWebLoginException(loginmsg::SNoDatabase);
    return FDatabase;
}

IOptionsAdapter *TWebLoginHelper::OptionsAdapter() const
{
    if (!FOptionsAdapter)
        throw EWebLoginException(loginmsg::SNoOptionsAdapter);
    return FOptionsAdapter;
}

// Accepts a real boolean or the text "true" in any case with blanks around it. Other values count
// as off, so "1", "T" and "yes" do not switch an option on.
bool TWebLoginHelper::optionOn(const QString &Name) const
{
    const QVariant value = OptionsAdapter()->ValueDef(Name, false);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString().trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QString TWebLoginHelper::staffText() const
{
    return QStringLiteral(" by staff user: ") + RequestingUser + QStringLiteral(" role: ") +
           RequestingRole + QLatin1Char('.');
}

// The type is tested first, so the options adapter is needed here only for members.
bool TWebLoginHelper::ProcedureQualifiesUser(TWebUserType Type) const
{
    return Type == wutMember && optionOn(QStringLiteral("WebProcedureQualifiesUsers"));
}

// Employers and employer contacts use WebEmployerUrl when it is set and not blank; otherwise, and
// for the other types, WebUrl applies. The value is only trimmed, so it must be configured with
// the closing "/" that CheckAuthenticatedUrl relies on.
QString TWebLoginHelper::GetUrl(TWebUserType Type) const
{
    QString url;
    IOptionsAdapter *options = OptionsAdapter();
    if ((Type == wutEmployer || Type == wutEmployerContact) &&
        options->HasOption(QStringLiteral("WebEmployerUrl")))
        url = options->Value(QStringLiteral("WebEmployerUrl")).toString().trimmed();
    if (url.isEmpty() && options->HasOption(QStringLiteral("WebUrl")))
        url = options->Value(QStringLiteral("WebUrl")).toString().trimmed();
    if (url.isEmpty())
        throw EWebLoginException(
            loginmsg::SNoUrl.arg(QStringLiteral("wut") + online::WebUserTypeToStr(Type)));
    return url;
}

// QualifyUser depends on a common shape here: one WEB_USER_NAME parameter, the 'T' code in the
// first column and the reason in the second. A query for a new type must keep to it.
QString TWebLoginHelper::SQLTemplate(TWebUserType Type) const
{
    switch (Type) {
    case wutMember:
        return ProcedureQualifiesUser(Type) ? statusProcedureSQL : accountStatusSQL;
    case wutEmployer:
        return employerStatusSQL;
    case wutEmployerContact:
        return accountStatusSQL;
    default:
        throw EWebLoginException(
            loginmsg::SNoSql.arg(QStringLiteral("wut") + online::WebUserTypeToStr(Type)));
    }
}

void TWebLoginHelper::QualifyUser(const QString &UserName, TWebUserType Type)
{
    auto q = makeQuery(Database(), SQLTemplate(Type));
    // Checked before the parameter is set, so a query without it gives the helper's own message.
    if (!q->Params().FindParam(QStringLiteral("WEB_USER_NAME")))
        throw EWebLoginException(loginmsg::SNoParameter);
    q->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(UserName);
    q->Open();
    if (q->FieldCount() < 2)
        throw EWebLoginException(loginmsg::SFewColumns);
    // No row means refusal: an unknown user name ends in "Login not permitted: " with nothing
    // after it. Code and reason are copied out before the query is closed.
    const bool allowed =
        !q->IsEmpty() && q->Fields()[0]->AsString().trimmed() == QLatin1String("T");
    const QString reason = q->IsEmpty() ? QString() : q->Fields()[1]->AsString().trimmed();
    q->Close();
    if (!allowed)
        throw EWebLoginException(loginmsg::SNotPermitted.arg(reason));
}

// Opens no unit of work itself; LoginUser wraps it in one. A direct caller must do the same, or a
// failing later statement could leave the earlier rows behind.
QString TWebLoginHelper::EstablishSession(const QString &UserName)
{
    const QString sessionId = GetNewSessionID();
    TDatabase *db = Database();
    // With multiple sessions enabled the WEB_USER row stays as it is, and the session is recorded
    // only in the history and request rows.
    if (!optionOn(QStringLiteral("WebMultiSessionEnabled"))) {
        auto update = makeQuery(db, sessionUserUpdateSQL);
        update->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
        update->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(UserName);
        update->ExecSQL();
    }
    auto history = makeQuery(db, sessionHistorySQL);
    history->ParamByName(QStringLiteral("WEB_SESSION_TABLE_ID"))
        .SetAsInteger(generatorValue(db, sessionGeneratorSQL));
    history->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(UserName);
    history->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
    history->ParamByName(QStringLiteral("SOURCE_IP")).SetAsString(SourceIP);
    history->ParamByName(QStringLiteral("FLAGS")).SetAsInteger(0);
    history->ParamByName(QStringLiteral("USER_AGENT")).SetAsString(UserAgent);
    history->ExecSQL();
    auto request = makeQuery(db, sessionRequestSQL);
    request->ParamByName(QStringLiteral("WEB_REQUEST_TABLE_ID"))
        .SetAsInteger(generatorValue(db, requestGeneratorSQL));
    request->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
    request->ParamByName(QStringLiteral("PATH_INFO")).SetAsString(QStringLiteral("/loginhelper"));
    // At most 255 characters are kept. The cut falls at the end, so a very long user name shortens
    // the staff user and role.
    request->ParamByName(QStringLiteral("REQUEST_INFO"))
        .SetAsString(
            (QStringLiteral("Tallyhall Login by user ") + UserName + staffText()).left(255));
    request->ExecSQL();
    return sessionId;
}

// The unit opens before the check, so qualification and writes share one transaction. A refusal or
// failed statement throws past the commit. The key is ignored, because the user name alone selects
// the row.
QString TWebLoginHelper::LoginUser(const QString &UserName, TWebUserType Type, const QVariant &)
{
    LoginUnit unit(*Database());
    QualifyUser(UserName, Type);
    const QString sessionId = EstablishSession(UserName);
    unit.commit();
    return sessionId;
}

// Finds the type from the first filled key column. Type and Key are changed only on success; an
// unknown user or a row with no key raises SNoType.
void TWebLoginHelper::UserNameToUserType(const QString &UserName, TWebUserType &Type, QVariant &Key)
{
    auto q = makeQuery(Database(), userTypeSQL);
    q->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(UserName);
    q->Open();
    // The order decides between types: a row with both EMPLOYER_CONTACT_TABLE_ID 12 and
    // EMPLOYER_CODE 40 is a contact with key 12, because the contact column is tried before the
    // employer code.
    const struct
    {
        const char *column;
        TWebUserType type;
    } kinds[] = {{"MEMBER_TABLE_ID", wutMember},
                 {"EMPLOYER_CONTACT_TABLE_ID", wutEmployerContact},
                 {"EMPLOYER_CODE", wutEmployer}};
    for (const auto &kind : kinds) {
        TField *field = q->IsEmpty() ? nullptr : q->FindField(QLatin1String(kind.column));
        if (hasValue(field)) {
            Type = kind.type;
            // A code that is not a whole number converts to 0 here, while Type is still set from
            // the column.
            Key = field->AsString().trimmed().toInt();
            q->Close();
            return;
        }
    }
    q->Close();
    throw EWebLoginException(loginmsg::SNoType);
}

QString TWebLoginHelper::LoginUser(const QString &UserName)
{
    // Only a starting value: UserNameToUserType either replaces it or raises. The lookup runs
    // before the unit of work opens.
    TWebUserType type = wutMember;
    QVariant key;
    UserNameToUserType(UserName, type, key);
    return LoginUser(UserName, type, key);
}

QString TWebLoginHelper::LoginUser(const QString &UserName, const QString &)
{
    return LoginUser(UserName);
}

// Does not go through QualifyUser or EstablishSession and reads no options, so it works without an
// adapter; changes to the common steps must be repeated here. Failures after the status check gain
// a step text and then "Login: ".
QString TWebLoginHelper::LoginUser(int MemberTableId)
{
    TDatabase *db = Database();
    LoginUnit unit(*db);
    {
        auto status = makeQuery(db, memberStatusSQL);
        status->ParamByName(QStringLiteral("ID")).SetAsInteger(MemberTableId);
        status->Open();
        const int rows = status->RecordCount();
        const QString code = rows ? status->Fields()[0]->AsString().trimmed() : QString();
        const QString reason = rows ? status->Fields()[1]->AsString().trimmed() : QString();
        status->Close();
        // Anything but exactly one row with code 'T' is a refusal. If the procedure gave no
        // reason, a fixed explanation takes its place.
        if (rows != 1 || code != QLatin1String("T"))
            throw Exception(reason.isEmpty() ? loginmsg::SMemberNoReason
                                             : loginmsg::SMemberNotAllowed + reason);
    }
    QString sessionId;
    try {
        sessionId = GetNewSessionID();
        QString userName;
        try {
            auto account = makeQuery(db, memberAccountSQL);
            account->ParamByName(QStringLiteral("ID")).SetAsInteger(MemberTableId);
            account->Open();
            // The update goes by user name, so the id must lead to exactly one account; none or
            // several stop the login.
            if (account->RecordCount() != 1)
                throw Exception(loginmsg::SNoWebUserForId);
            userName = account->Fields()[0]->AsString();
            account->Close();
            auto update = makeQuery(db, memberUpdateSQL);
            update->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
            update->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(userName);
            update->ExecSQL();
        } catch (const Exception &e) {
            throw Exception(loginmsg::SUpdateFailed + e.Message());
        }
        // Taken outside the insert's try block, so a generator failure reads "Login: Failed to
        // generate a session table ID. ..." without also claiming that the insert failed.
        const int sessionKey = generatorValue(db, sessionGeneratorSQL);
        try {
            auto history = makeQuery(db, sessionHistorySQL);
            history->ParamByName(QStringLiteral("WEB_SESSION_TABLE_ID")).SetAsInteger(sessionKey);
            history->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(userName);
            history->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
            history->ParamByName(QStringLiteral("SOURCE_IP")).SetAsString(SourceIP);
            history->ParamByName(QStringLiteral("FLAGS")).SetAsInteger(0);
            history->ParamByName(QStringLiteral("USER_AGENT")).SetAsString(UserAgent);
            history->ExecSQL();
        } catch (const Exception &e) {
            throw Exception(loginmsg::SSessionInsertFailed + e.Message());
        }
        const int requestKey = generatorValue(db, requestGeneratorSQL);
        try {
            auto request = makeQuery(db, sessionRequestSQL);
            request->ParamByName(QStringLiteral("WEB_REQUEST_TABLE_ID")).SetAsInteger(requestKey);
            request->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
            request->ParamByName(QStringLiteral("PATH_INFO"))
                .SetAsString(QStringLiteral("/desktoplogin"));
            // Names the staff user and role but not the member's account, which is found through
            // the history row with the same SESSION_ID.
            request->ParamByName(QStringLiteral("REQUEST_INFO"))
                .SetAsString((QStringLiteral("Tallyhall Desktop login by user: ") + RequestingUser +
                              QStringLiteral(" role: ") + RequestingRole + QLatin1Char('.'))
                                 .left(255));
            request->ExecSQL();
        } catch (const Exception &e) {
            throw Exception(loginmsg::SRequestInsertFailed + e.Message());
        }
    } catch (const Exception &e) {
        throw Exception(loginmsg::SLoginPrefix + e.Message());
    }
    // Stands after the try block, so an error in the commit itself keeps its own text without the
    // "Login: " prefix.
    unit.commit();
    return sessionId;
}

// Follows the member login's order, with its own messages and no prefixes added to database
// errors. It updates the account whatever WebMultiSessionEnabled says, and takes the source
// address from the database connection instead of SourceIP.
QString TWebLoginHelper::LoginEmployerContact(int EmployerContactTableId)
{
    TDatabase *db = Database();
    LoginUnit unit(*db);
    {
        auto status = makeQuery(db, contactStatusSQL);
        status->ParamByName(QStringLiteral("ID")).SetAsInteger(EmployerContactTableId);
        status->Open();
        // The column count is checked before both columns are read by position.
        if (status->FieldCount() < 2)
            throw Exception(loginmsg::SContactNoStatus);
        const QString code = status->IsEmpty() ? QString() : status->Fields()[0]->AsString();
        const QString reason = status->IsEmpty() ? QString() : status->Fields()[1]->AsString();
        status->Close();
        if (code.trimmed() != QLatin1String("T"))
            throw Exception(loginmsg::SContactNotAllowed + reason.trimmed());
    }
    const QString sessionId = GetNewSessionID();
    auto update = makeQuery(db, contactUpdateSQL);
    update->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
    update->ParamByName(QStringLiteral("ID")).SetAsInteger(EmployerContactTableId);
    update->ExecSQL();
    // Zero rows means the contact has no account, two or more that the id is ambiguous. Passing
    // this check also ensures that the name query below finds its row.
    if (update->RowsAffected() != 1)
        throw Exception(loginmsg::SContactNotUpdated);
    auto name = makeQuery(db, contactNameSQL);
    name->ParamByName(QStringLiteral("ID")).SetAsInteger(EmployerContactTableId);
    name->Open();
    const QString userName = name->Fields()[0]->AsString();
    name->Close();
    auto address = makeQuery(db, remoteAddressSQL);
    address->Open();
    const QString sourceIp = address->Fields()[0]->AsString();
    address->Close();
    auto history = makeQuery(db, sessionHistorySQL);
    history->ParamByName(QStringLiteral("WEB_SESSION_TABLE_ID"))
        .SetAsInteger(generatorValue(db, sessionGeneratorSQL));
    history->ParamByName(QStringLiteral("WEB_USER_NAME")).SetAsString(userName);
    history->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
    history->ParamByName(QStringLiteral("SOURCE_IP")).SetAsString(sourceIp);
    history->ParamByName(QStringLiteral("FLAGS")).SetAsInteger(0);
    history->ParamByName(QStringLiteral("USER_AGENT")).SetAsString(UserAgent);
    history->ExecSQL();
    if (history->RowsAffected() != 1)
        throw Exception(loginmsg::SContactNoHistory);
    // The audit of who logged in as the contact, as for every staff login.
    auto request = makeQuery(db, sessionRequestSQL);
    request->ParamByName(QStringLiteral("WEB_REQUEST_TABLE_ID"))
        .SetAsInteger(generatorValue(db, requestGeneratorSQL));
    request->ParamByName(QStringLiteral("SESSION_ID")).SetAsString(sessionId);
    request->ParamByName(QStringLiteral("PATH_INFO")).SetAsString(QStringLiteral("/desktoplogin"));
    request->ParamByName(QStringLiteral("REQUEST_INFO"))
        .SetAsString((QStringLiteral("Tallyhall Desktop login by user ") + userName + staffText())
                         .left(255));
    request->ExecSQL();
    unit.commit();
    return sessionId;
}

// ---------------------------------------------------------------------------------------------
// Asking the portal

bool TWebLoginHelper::CheckSid(const QString &Url, const QString &SessionId, QString &Error)
{
    Error.clear();
    CheckPortalAddress(Url);
    const TWebHttpAnswer answer = HttpGet(CheckAuthenticatedUrl(Url, SessionId));
    // Error stays empty here, which lets a caller tell a failed exchange from a refusal, where
    // Error holds the portal's message.
    if (!answer.Completed)
        return false;
    if (answer.Status != 200)
        throw Exception(loginmsg::SUnexpectedCode.arg(answer.Status));
    const std::unique_ptr<TJSONObject> reply =
        StrToJsonObject(QString::fromUtf8(answer.Body), QStringLiteral("Error in CheckSid()"));
    if (JsonGetBoolean(reply.get(), QStringLiteral("result")).toBool())
        return true;
    Error = JsonGetString(reply.get(), QStringLiteral("message"));
    return false;
}

// Both kinds of false from CheckSid lead to another try, while its exceptions end the polling at
// once.
bool TWebLoginHelper::CheckAuthenticated(const QString &Url, const QString &SessionId,
                                         int MaxSeconds, int IntervalSeconds, QString &Error)
{
    CheckPortalAddress(Url);
    bool cancel = false;
    const qint64 start = Clock.NowMs();
    for (;;) {
        // Tested only before a question, never during the wait. With MaxSeconds 10,
        // IntervalSeconds 3 and instant replies, it asks at 0, 3, 6 and 9 seconds and gives up at
        // 12. MaxSeconds 0 times out without asking. The widening to qint64 keeps large limits
        // from overflowing in milliseconds.
        if (Clock.NowMs() >= start + qint64(MaxSeconds) * 1000) {
            // A refusal text of the portal gives way: polling went on until the time was up.
            Error = loginmsg::STimeout;
            return false;
        }
        // Taken before the question, so the question's own time counts against the interval.
        const qint64 next = Clock.NowMs() + qint64(IntervalSeconds) * 1000;
        if (CheckSid(Url, SessionId, Error)) {
            Error.clear();
            return true;
        }
        // Waits in short steps so that progress and cancelling stay responsive. If the question
        // took longer than the interval, or the interval is 0, the loop is skipped and the
        // callback is not called in that round.
        while (Clock.NowMs() < next) {
            // Elapsed time is cut to whole seconds: after 2900 ms of 10 seconds, 8 remain. The
            // value can go below zero when the last wait runs past the limit, so a callback must
            // cope with that.
            const int remaining = MaxSeconds - int((Clock.NowMs() - start) / 1000);
            if (OnCheckAuthProgress)
                OnCheckAuthProgress(remaining, cancel);
            if (cancel) {
                Error = loginmsg::SCancelled;
                return false;
            }
            Clock.Pause(100);
        }
    }
}
