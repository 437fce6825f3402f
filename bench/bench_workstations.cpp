// Several workstations on the Firebird server (scripts/firebird-server.sh start): four clients,
// each on its own attachment and thread as four workstations' connections, post payments and run
// member searches at once on the demo office; one client alone does the same first.
//  - a payment is written as the payment window saves a new one: the key and the charge key from
//    their generators, then in one read-committed transaction the clerk's open batch read with a
//    lock, the transaction, its payment and its dues line (whose trigger moves the member's
//    balance), committed;
//  - a search is the member search form's statement for a typed surname within the clerk's
//    divisions, its first page read;
//  - each clerk has a batch of their own and pays for their own stack of members, as offices
//    work; every fifth payment is for one of four members all clerks take payments for, so their
//    balance rows meet writers from several workstations (a refused save is saved again).
// Prints the four clients' throughput as a ratio to four times one client's (goal >= 0.7) and
// checks that no update was lost: every payment is there once, and every member's balance moved by
// exactly what was paid for them.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/DatabaseBuilder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int Clients = 4;
/// Each client's run, in seconds (TH_BENCH_WORKSTATIONS_SECONDS for a quick look).
const int RunSeconds = qEnvironmentVariableIsSet("TH_BENCH_WORKSTATIONS_SECONDS")
                           ? qEnvironmentVariableIntValue("TH_BENCH_WORKSTATIONS_SECONDS")
                           : 10;
/// Payments per search: a clerk at the payment window looks a member up now and then.
constexpr int PaymentsPerSearch = 3;
constexpr int FirstBatch = 9001;
/// The amount of each payment, in cents.
constexpr qint64 PaymentCents = 2500;

const QString SBatchLock =
    QStringLiteral("SELECT RECONCILED FROM TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = ? "
                   "WITH LOCK");
const QString SInsertTransaction = QStringLiteral(
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
    "TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE, TRANSACTION_DATE, EFFECTIVE_DATE, "
    "TRANSACTION_NUMBER, USER_CODE, ADJUSTMENT_CODE, MEMBER_DIVISION_CODE, VOIDED, "
    "DUES_CHECK_OFF) VALUES (?, ?, ?, 'X', CURRENT_TIMESTAMP, CURRENT_DATE, ?, ?, 'P', ?, 'F', "
    "'F')");
const QString SInsertPayment = QStringLiteral(
    "INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, PAYMENT_TYPE_CODE, CHECK_NUMBER, "
    "PAYMENT_NOTE, PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, PAYMENT_DATE) VALUES (?, ?, 'K', ?, "
    "NULL, ?, 0, 'T', CURRENT_DATE)");
const QString SInsertCharge = QStringLiteral(
    "INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, TRANSACTION_TABLE_ID, "
    "PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE, CHARGE_QUANTITY, APPLIED, CHARGE_DATE, "
    "CHARGE_AMOUNT, PAID_FROM_DATE, PAID_THRU_DATE) VALUES (?, ?, ?, ?, 'A', ?, 1, 'T', "
    "CURRENT_DATE, ?, NULL, NULL)");
const QString SSearch = QStringLiteral(
    "Select MEMBER_ID, LAST_NAME, FIRST_NAME, NICKNAME, MI, MEMBER_STATUS_CODE, "
    "MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, MEMBER_TABLE_ID, NAME_SUFFIX, CITY, "
    "INACTIVE_RECORD, HOME_PHONE, HOME_MOBILE_PHONE, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
    "FVOX_MEMBER_ID, HOME_E_MAIL, CARD_NUMBER FROM MEMBER WHERE MEMBER.MEMBER_DIVISION_CODE in "
    "('1', '3', '7', '8', '9') and ( LAST_NAME STARTING WITH ? ) ORDER BY LAST_NAME, FIRST_NAME");
const QString SBalances = QStringLiteral(
    "SELECT MEMBER_TABLE_ID, SUM(CHARGE_BALANCE) FROM MEMBER_CHARGE_STATUS GROUP BY 1");
const char *const Surnames[] = {"SMITH", "JONES", "GARCIA", "NGUYEN", "KING", "HILL", "O'NEIL"};

struct Office
{
    fb::ConnectionParams params;
    int members = 0;
};

/// What one client did.
struct Tally
{
    int payments = 0;
    int searches = 0;
    int conflicts = 0;
    /// Cents paid per member.
    std::map<int, qint64> paid;
};

/// Members every clerk takes payments for now and then (a family paying at several windows).
constexpr int SharedMembers = 4;

/// The member client `client` pays for at `turn`: its own stack of the office, and every fifth
/// payment one of the shared members, whose balance rows the other clients write too.
int memberFor(int client, int turn, int members)
{
    if (turn % 5 == 4)
        return 1 + turn % SharedMembers;
    return SharedMembers + 1 + ((turn * Clients + client) % (members - SharedMembers));
}

qint64 nextValue(fb::Attachment &attachment, const char *generator)
{
    fb::Transaction t(attachment);
    const qint64 value =
        attachment
            .queryValue(t, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE")
                               .arg(QLatin1String(generator)))
            .toInt64();
    t.commit();
    return value;
}

void postPayment(fb::Attachment &attachment, int client, int member, Tally &tally)
{
    const qint64 key = nextValue(attachment, "TRANSACTION_TABLE_ID");
    const qint64 chargeKey = nextValue(attachment, "CHARGE_TABLE_ID");
    fb::TransactionOptions options;
    options.wait = true;
    options.lockTimeout = 10;
    fb::Transaction t(attachment, options);
    attachment.queryValue(t, SBatchLock, {FirstBatch + client});
    const QString division = attachment
                                 .queryValue(t,
                                             QStringLiteral("SELECT MEMBER_DIVISION_CODE FROM "
                                                            "MEMBER WHERE MEMBER_TABLE_ID = ?"),
                                             {member})
                                 .toString();
    const QString number = QStringLiteral("W%1").arg(key);
    attachment.execute(t, SInsertTransaction,
                       {key, member, FirstBatch + client, number,
                        QStringLiteral("CLERK%1").arg(client), division});
    const Decimal amount = Decimal::fromRaw(PaymentCents * 100);
    attachment.execute(t, SInsertPayment, {key, key, number, amount});
    attachment.execute(t, SInsertCharge, {chargeKey, member, key, key, division, -amount});
    t.commit();
    ++tally.payments;
    tally.paid[member] += PaymentCents;
}

void search(fb::Attachment &attachment, int turn)
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction t(attachment, options);
    fb::Statement statement(attachment, t, SSearch);
    statement.setValue(0, fb::Value(QString::fromLatin1(Surnames[turn % std::size(Surnames)])));
    fb::ResultSet rows = statement.openCursor();
    for (int n = 0; n < 20 && rows.fetchNext(); ++n)
        for (int c = 0; c < rows.columnCount(); ++c)
            (void)rows.value(c);
    rows.close();
    t.commit();
}

/// Runs `clients` clients for RunSeconds; answers units (payments and searches) per second.
double run(const Office &office, int clients, std::vector<Tally> &tallies, int &turnBase)
{
    std::vector<std::thread> threads;
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::mutex errorLock;
    QString error;
    tallies.assign(size_t(clients), Tally());
    const int base = turnBase;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            try {
                fb::Attachment attachment;
                attachment.attach(office.params);
                ++ready;
                while (ready < clients)
                    std::this_thread::yield();
                Tally &tally = tallies[size_t(c)];
                for (int turn = base; !stop; ++turn) {
                    if (turn % (PaymentsPerSearch + 1) == PaymentsPerSearch) {
                        search(attachment, turn);
                        ++tally.searches;
                    } else {
                        // A payment that meets another workstation's write of the same balance
                        // is refused whole (an update conflict); the clerk saves it again.
                        const int member = memberFor(c, turn, office.members);
                        for (;;) {
                            try {
                                postPayment(attachment, c, member, tally);
                                break;
                            } catch (const fb::Error &) {
                                ++tally.conflicts;
                                if (stop)
                                    break;
                            }
                        }
                    }
                }
                attachment.detach();
            } catch (const std::exception &e) {
                const std::lock_guard<std::mutex> lock(errorLock);
                error = QString::fromUtf8(e.what());
                stop = true;
            }
        });
    }
    while (ready < clients && !stop)
        std::this_thread::yield();
    QElapsedTimer timer;
    timer.start();
    std::this_thread::sleep_for(std::chrono::seconds(RunSeconds));
    stop = true;
    for (std::thread &t : threads)
        t.join();
    const double seconds = double(timer.elapsed()) / 1000.0;
    if (!error.isEmpty())
        throw fb::Error(error);
    int units = 0;
    for (const Tally &tally : tallies)
        units += tally.payments + tally.searches;
    turnBase += 100000;
    return double(units) / seconds;
}

std::map<int, qint64> balances(const Office &office)
{
    fb::Attachment attachment;
    attachment.attach(office.params);
    fb::Transaction t(attachment);
    fb::Statement statement(attachment, t, SBalances);
    fb::ResultSet rows = statement.openCursor();
    std::map<int, qint64> result;
    while (rows.fetchNext())
        result[rows.asInt(0)] = rows.value(1).toDecimal().raw() / 100;
    rows.close();
    t.commit();
    attachment.detach();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const char *name : {"TH_TEST_SERVER", "TH_TEST_SERVER_USER", "TH_TEST_SERVER_PASSWORD",
                             "TH_TEST_SERVER_DIR"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            // scripts/bench.sh runs every benchmark; this one needs a server of its own.
            std::printf("bench_workstations skipped: %s is not set; start a server first, eval "
                        "\"$(scripts/firebird-server.sh start)\"\n",
                        name);
            return 0;
        }
    }
    Office office;
    office.params.database = qEnvironmentVariable("TH_TEST_SERVER") + u':' +
                             qEnvironmentVariable("TH_TEST_SERVER_DIR") +
                             QStringLiteral("/bench-workstations-%1.fdb")
                                 .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    office.params.user = qEnvironmentVariable("TH_TEST_SERVER_USER");
    office.params.password = qEnvironmentVariable("TH_TEST_SERVER_PASSWORD");
    int status = 0;
    try {
        QElapsedTimer made;
        made.start();
        {
            fb::Attachment attachment;
            schema::createDatabase(attachment, office.params);
            schema::DemoOptions options;
            options.members = 3000;
            schema::loadDemoData(attachment, options);
            fb::Transaction t(attachment);
            for (int c = 0; c < Clients; ++c)
                attachment.execute(
                    t,
                    QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                   "BATCH_CODE, BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, "
                                   "BATCH_DATE, BATCH_PERIOD) VALUES (?, ?, 'PAYMENTS', 'F', ?, "
                                   "CURRENT_TIMESTAMP, CURRENT_DATE)"),
                    {FirstBatch + c, QStringLiteral("WS%1").arg(c),
                     QStringLiteral("CLERK%1").arg(c)});
            office.members = int(
                attachment.queryValue(t, QStringLiteral("SELECT COUNT(*) FROM MEMBER")).toInt64());
            t.commit();
            attachment.detach();
        }
        std::printf("demo office of %d members on the server made in %lld ms; %d s per run\n",
                    office.members, static_cast<long long>(made.elapsed()), RunSeconds);

        const std::map<int, qint64> before = balances(office);
        std::map<int, qint64> paid;
        int payments = 0;
        int turnBase = 0;
        std::vector<Tally> tallies;
        const double one = run(office, 1, tallies, turnBase);
        for (const Tally &tally : tallies) {
            payments += tally.payments;
            for (const auto &[member, cents] : tally.paid)
                paid[member] += cents;
        }
        std::printf("one client: %.1f units per second (%d payments, %d searches)\n", one,
                    tallies[0].payments, tallies[0].searches);
        const double four = run(office, Clients, tallies, turnBase);
        int fourPayments = 0, fourSearches = 0, conflicts = 0;
        for (const Tally &tally : tallies) {
            payments += tally.payments;
            fourPayments += tally.payments;
            fourSearches += tally.searches;
            conflicts += tally.conflicts;
            for (const auto &[member, cents] : tally.paid)
                paid[member] += cents;
        }
        std::printf("four clients: %.1f units per second (%d payments, %d searches, %d saves "
                    "refused by a concurrent write and saved again)\n",
                    four, fourPayments, fourSearches, conflicts);
        std::printf("four clients / four times one client = %.3f (goal >= 0.7)\n",
                    four / (4.0 * one));

        // No lost update: every payment is there once and every balance moved by what was paid.
        fb::Attachment attachment;
        attachment.attach(office.params);
        fb::Transaction t(attachment);
        const qint64 rows =
            attachment
                .queryValue(t,
                            QStringLiteral("SELECT COUNT(*) FROM PAYMENT P JOIN MEMBER_TRANSACTION "
                                           "MT ON MT.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID "
                                           "WHERE MT.TRANSACTION_BATCH_TABLE_ID BETWEEN ? AND ?"),
                            {FirstBatch, FirstBatch + Clients - 1})
                .toInt64();
        t.commit();
        attachment.detach();
        const std::map<int, qint64> after = balances(office);
        int wrong = 0;
        for (const auto &[member, cents] : paid) {
            const auto was = before.find(member);
            const auto now = after.find(member);
            const qint64 moved =
                (now == after.end() ? 0 : now->second) - (was == before.end() ? 0 : was->second);
            // A payment lowers what the member owes.
            if (moved != -cents)
                ++wrong;
        }
        std::printf("payments posted %d, in the database %lld; members paid for %zu, balances "
                    "not moved by exactly what was paid: %d (goal 0)\n",
                    payments, static_cast<long long>(rows), paid.size(), wrong);
        if (rows != payments || wrong != 0)
            status = 1;
        fb::Attachment dropper;
        dropper.attach(office.params);
        dropper.dropDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return status;
}
