// The inbound texts window matching a page of 200 messages to their members on 100 000 members
// with mobile numbers (TH_BENCH_SMS_MEMBERS), grid filled, against its floor: the one indexed
// statement that finds the page's members (the page's numbers joined to the members through
// the index on the number's last ten characters), run bare. Also times the single-number look-up
// the window made for every message before, as it ran without the index: a read of every member.
// Prints the page against its floor and against that old look-up made for each message.

#include "bench/BenchDatabase.h"
#include "bench/RatioReporter.h"
#include "comms/CustMemberSmsInbound.h"
#include "comms/core/MemberSms.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int MemberCount = qEnvironmentVariableIsSet("TH_BENCH_SMS_MEMBERS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_SMS_MEMBERS")
                            : 100000;
constexpr int PageSize = 200;
const char *const DatabaseName = "BENCH";

/// The member's number as the relay gives it; every tenth message is from no member.
QString messageNumber(int n)
{
    const int member = int((qint64(n) * 7919) % MemberCount) + 1;
    return n % 10 == 9 ? QStringLiteral("+19990000%1").arg(n, 3, 10, QLatin1Char('0'))
                       : QStringLiteral("+1555%1").arg(member, 7, 10, QLatin1Char('0'));
}

QString tail(const QString &number)
{
    return number.right(10);
}

struct Fixture
{
    QTemporaryDir dir;
    fb::ConnectionParams params;
    TDatabase *database = nullptr;
    QList<TSnsMessage> page;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("sms.fdb"));
        fb::Attachment attachment;
        schema::createDatabase(attachment, params);
        fb::Transaction fill(attachment);
        // Stored as people type them: punctuation, blanks, a country code now and then.
        attachment.executeImmediate(
            fill, QStringLiteral("execute block as declare i integer = 1; begin "
                                 "while (i <= %1) do begin "
                                 "insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                                 "CARD_NUMBER, HOME_MOBILE_PHONE) values (:i, 'M' || :i, 'ANN', "
                                 "'C' || :i, iif(mod(:i, 3) = 0, '+1 ', '') || '(555) ' || "
                                 "substring(lpad(:i, 7, '0') from 1 for 3) || '-' || "
                                 "substring(lpad(:i, 7, '0') from 4)); i = i + 1; end end")
                      .arg(MemberCount));
        fill.commit();
        database = bench::openNamedDatabase(DatabaseName, params);
        TCustMemberSmsInboundForm::DatabaseName = QString::fromLatin1(DatabaseName);
        for (int n = 0; n < PageSize; ++n) {
            TSnsMessage m;
            m.id = QString::number(n);
            m.phoneNumberFrom = messageNumber(n);
            m.direction = QStringLiteral("in");
            m.snsMessageText = QStringLiteral("text ") + m.id;
            page.append(m);
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_InboundPage(benchmark::State &state)
{
    Fixture &f = fixture();
    std::unique_ptr<TCustMemberSmsInboundForm> form(TForm::Create<TCustMemberSmsInboundForm>());
    for (auto _ : state)
        form->FillInboundSmsDataSet(f.page);
    int found = 0;
    for (const auto &row : form->Rows())
        found += row.MemberTableId != 0 ? 1 : 0;
    state.counters["found"] = found;
}

void BM_BareIndexedLookUp(benchmark::State &state)
{
    Fixture &f = fixture();
    fb::Attachment attachment;
    attachment.attach(f.params);
    const QString expression = QStringLiteral(
        "right(replace(replace(replace(replace(replace(replace(trim(m.home_mobile_phone), '+', "
        "''), '(', ''), ')', ''), '-', ''), ' ', ''), '.', ''), 10)");
    QStringList numbers;
    std::vector<fb::Value> tails;
    for (const TSnsMessage &m : f.page) {
        numbers.append(QStringLiteral("select cast(? as varchar(20)) tail from rdb$database"));
        tails.emplace_back(tail(m.phoneNumberFrom));
    }
    fb::Transaction t(attachment);
    fb::Statement select(attachment, t,
                         QStringLiteral("select m.member_table_id, m.first_name, m.last_name, "
                                        "m.mi, m.card_number, v.tail from (") +
                             numbers.join(QStringLiteral(" union all ")) +
                             QStringLiteral(") v join member m on ") + expression +
                             QStringLiteral(" = v.tail where trim(m.home_mobile_phone) <> ''"));
    int found = 0;
    for (auto _ : state) {
        select.setValues(tails);
        fb::ResultSet rows = select.openCursor();
        found = 0;
        while (rows.fetchNext())
            found += rows.asInt(0) != 0 ? 1 : 0;
        rows.close();
    }
    t.commit();
    state.counters["found"] = found;
}

/// One message's look-up as the window made it for every message, without the index: a read of
/// every member. The index is set inactive for it and active again after.
void BM_OldLookUpWithoutIndex(benchmark::State &state)
{
    Fixture &f = fixture();
    fb::Attachment attachment;
    attachment.attach(f.params);
    const auto setIndex = [&attachment](const char *activity) {
        fb::Transaction t(attachment);
        attachment.executeImmediate(
            t, QStringLiteral("alter index IX_MEMBER_MOBILE_TAIL ") + QLatin1String(activity));
        t.commit();
    };
    setIndex("inactive");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            member_sms::MembersWithPhone(f.page.first().phoneNumberFrom,
                                         QString::fromLatin1(DatabaseName))
                .size());
    setIndex("active");
}

BENCHMARK(BM_BareIndexedLookUp)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_InboundPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_OldLookUpWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double page = reporter.time("BM_InboundPage");
    const double floor = reporter.time("BM_BareIndexedLookUp");
    const double old = reporter.time("BM_OldLookUpWithoutIndex") * PageSize;
    std::printf("inbound page of %d messages matched and shown: %.1f ms; floor (its indexed "
                "look-up alone): %.1f ms, %.0f messages/s; page / floor = %.2f (the rest is the "
                "grid; below 0.8 the floor is wrong)\n",
                PageSize, page, floor, floor > 0 ? PageSize * 1000.0 / floor : 0.0,
                floor > 0 ? page / floor : 0.0);
    std::printf("the old look-up, a read of every member for each of the %d messages: %.0f ms; "
                "page / old = %.4f\n",
                PageSize, old, old > 0 ? page / old : 0.0);
    benchmark::Shutdown();
    return page > 0 && floor > 0 && page / floor >= 0.8 ? 0 : 1;
}
