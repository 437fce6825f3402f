// The texting opt-in refresh on 100 000 members with mobile numbers, the relay stood in for by
// a local HTTP server that answers every number (200 requests of 500 numbers, each after its
// own login): the refresh's statements and relay requests against a bare loop that runs the
// same member SELECT and one prepared "update or insert" per member in one transaction, with
// the answers already in memory.
// Prints the refresh as a ratio to its baseline measured in the same run.

#include "bench/BenchDatabase.h"
#include "bench/RatioReporter.h"
#include "comms/core/BandwidthUtils.h"
#include "comms/core/ChannelConfiguration.h"
#include "controls/tests/HttpTestServer.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Read once at start-up, before main. A set variable that isn't a number reads as 0, which leaves
// the member table empty.
const int MemberCount = qEnvironmentVariableIsSet("TH_BENCH_OPTIN_MEMBERS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_OPTIN_MEMBERS")
                            : 100000;
const char *const DatabaseName = "BENCH";
const QString SMembers = QStringLiteral("select MEMBER_TABLE_ID, HOME_MOBILE_PHONE from MEMBER");
// Matching on the member's key lets every iteration run the same text: it inserts a member's row
// if there is none and updates it otherwise, so repeats never pile up rows.
const QString SUpdate =
    QStringLiteral("update or insert into MEMBER_COMMUNICATION (MEMBER_TABLE_ID, TEXT_OPT_IN) "
                   "values (?, ?) matching (MEMBER_TABLE_ID)");

// Told apart by path alone: the login path gets a fixed token and user, and any other path is
// taken as a question about the numbers in the body's "emailPhones" array.
TestResponse relay(const TestRequest &request)
{
    TestResponse r;
    if (request.path == "/Authentication/Login") {
        r.body =
            R"({"token":"t","user":{"webUserName":"u","clientName":"c","union":"","local":""}})";
        return r;
    }
    // Every number answers "T"; the answer is written as text, so the stand-in costs little.
    const QJsonArray numbers = QJsonDocument::fromJson(request.body)
                                   .object()
                                   .value(QStringLiteral("emailPhones"))
                                   .toArray();
    QByteArray answer = "[";
    for (const QJsonValue &n : numbers) {
        // Longer than the opening bracket means an entry is already there, so the comma goes
        // between entries only. A body without numbers yields "[]".
        if (answer.size() > 1)
            answer += ',';
        // "5550000042" is answered as "+15550000042", the form that the bare loop's table of
        // answers uses for its keys too.
        answer += R"({"phoneEmail":"+1)" + n.toString().toLatin1() + R"(","optInSms":"T"})";
    }
    r.body = answer + ']';
    return r;
}

// Member order matters: the scope is declared after the environment it refers to, so it is
// destroyed first, and the server is already constructed when the constructor body asks for its
// URL.
struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    SettableEnvironment environment;
    std::unique_ptr<EnvironmentScope> scope;
    HttpTestServer server{relay};
    TDatabase *database = nullptr;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("optin.fdb"));
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        fb::Transaction fill(attachment);
        // The server runs the whole loop as one statement, sparing a round trip per member. Member
        // 42 becomes last name M42 with phone 5550000042; the seven padded digits keep the numbers
        // distinct up to 9,999,999 members.
        attachment.executeImmediate(
            fill, QStringLiteral("execute block as declare i integer = 1; begin "
                                 "while (i <= %1) do begin "
                                 "insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                 "HOME_MOBILE_PHONE) values (:i, 'M' || :i, '555' || "
                                 "lpad(:i, 7, '0')); i = i + 1; end end")
                      .arg(MemberCount));
        attachment.execute(
            fill, QStringLiteral("insert into COMMUNICATION_CHANNEL values ('T', 'SMS', ?)"),
            {TZbvSmsChannelSettings{"u", "p", "+15550000000"}.ToXML()});
        // Committed before the named database is opened, so that its connection can see the
        // members and the channel.
        fill.commit();
        // The URL is known only once the server exists, hence set here at run time and before the
        // refresh first runs.
        environment.setVariable(QStringLiteral("TALLYHALL_SMS_RELAY_URL"), server.url(QString()));
        scope = std::make_unique<EnvironmentScope>(environment);
        database = bench::openNamedDatabase(DatabaseName, params);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_OptInRefresh(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        UpdateAllTextingOptInStatuses(QStringLiteral("u"), QStringLiteral("p"), SMembers,
                                      QStringLiteral("HOME_MOBILE_PHONE"),
                                      QString::fromLatin1(DatabaseName));
    state.SetItemsProcessed(state.iterations() * MemberCount);
}

void BM_BareLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    QHash<QString, bool> answers;
    // Filled outside the timed loop. For i = 42 the number is padded to 0000042, giving the key
    // +15550000042, which is "+1" and the phone stored for that member.
    for (int i = 1; i <= MemberCount; ++i)
        answers.insert(QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0')), true);
    fb::Attachment attachment;
    attachment.attach(f.params);
    for (auto _ : state) {
        fb::Transaction t(attachment);
        // All members are read into memory first; the inner block ends the cursor and its
        // statement before the first update runs.
        std::vector<std::pair<fb::Value, QString>> members;
        {
            fb::Statement select(attachment, t, SMembers);
            fb::ResultSet rows = select.openCursor();
            while (rows.fetchNext())
                members.emplace_back(rows.value(0), rows.asString(1));
        }
        // Prepared once per iteration, as it belongs to that iteration's transaction, then
        // executed once per member with new values.
        fb::Statement update(attachment, t, SUpdate);
        for (const auto &[id, phone] : members) {
            // A number without an answer counts as "F". Here the table covers every member made,
            // so each one is written as "T".
            const auto found = answers.constFind(QStringLiteral("+1") + phone);
            update.setValues({id, found != answers.constEnd() && *found ? QStringLiteral("T")
                                                                        : QStringLiteral("F")});
            update.execute();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * MemberCount);
}

/// The relay's share: the member numbers read and asked about, nothing written.
void BM_RelayOnly(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetAllTextingOptInStatuses(QStringLiteral("u"),
                                                            QStringLiteral("p"),
                                                            QStringLiteral("HOME_MOBILE_PHONE"),
                                                            QString::fromLatin1(DatabaseName))
                                     .size());
}
// Each case runs exactly three times, in the order registered, instead of repeating until a
// minimum time is reached.
BENCHMARK(BM_RelayOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OptInRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Built here so that creating the database and filling in the members stays out of the first
    // case's time.
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge("opt-in refresh of the members (relay stubbed; floor: a bare loop of its "
                   "statements)",
                   "BM_OptInRefresh", "BM_BareLoop", 2, 0, "");
    reporter.printRatio("of which the stubbed relay's requests alone / bare loop", "BM_RelayOnly",
                        "BM_BareLoop", 1);
    benchmark::Shutdown();
    return bench::exitCode();
}
