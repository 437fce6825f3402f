/*
 * Builds the office database in two stages. createDatabase makes an empty database, runs the
 * shipped modifications and then stamps the version; loadDemoData fills it with an invented office
 * drawn from a seed. Most demo rows go through one transaction: code tables, bulk members, the
 * showcase members that overwrite some of them, then money, processes and tasks, which read the
 * finished member rows back. Card ranges and the demo:: groups follow that commit. Separate random
 * generators feed separate groups of columns, so the number and order of draws decide what a seed
 * produces. loadDemoStaff stands apart and registers one user and its roles.
 */
#include "schema/DatabaseBuilder.h"
#include "schema/demo/DemoGroups.h"

#include "platform/core/Decimal.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/SchemaMaintenance.h"
#include "schema/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace schema {

// Runs the scripts in the order schemaScripts() gives them, one transaction per statement. A
// failure stops the run and reaches the caller, but the statements before it are already
// committed, so a half-built schema stays behind and nothing here undoes it.
void runSchemaScripts(fb::Attachment &attachment)
{
    for (const auto &[name, text] : schemaScripts()) {
        for (const QString &statement : splitSqlScript(text)) {
            // Firebird makes new metadata usable after a commit, so a later statement that names a
            // table made by an earlier one needs that earlier one committed first. One transaction
            // round the whole script would break such pairs.
            fb::Transaction transaction(attachment);
            try {
                attachment.executeImmediate(transaction, statement);
                transaction.commit();
            } catch (fb::Error &error) {
                // The script's name and the statement's text are added to the message because the
                // engine's own text does not tell which script was running. The three texts go in
                // through one arg() call, which fills the places in a single pass; chained calls
                // would also replace a "%1" that happened to stand inside the message or the SQL.
                error.SetMessage(
                    QStringLiteral("%1: %2\n%3").arg(name, error.Message(), statement));
                // The plain throw passes on the same exception object, which was caught by
                // reference, so the caller sees the extended message and the error keeps its type.
                throw;
            }
        }
    }
}

// Creates the database and brings it to the current schema. When a modification fails it throws
// with that modification's description and the engine's error text; the database made by then is
// left in place, without the version stamp written at the end.
void createDatabase(fb::Attachment &attachment, const fb::ConnectionParams &params)
{
    attachment.create(params);
    // The same road an older database takes to the current schema: the shipped list goes into
    // the modification table and runs from there.
    ModificationEngine engine(attachment);
    // The table comes first because the next call stores the shipped list in it, and runIncomplete
    // works from what is stored there.
    engine.VerifyIBDBModTable();
    engine.SynchronizeProcedureData(shippedModifications());
    const ModificationEngine::RunResult run = engine.runIncomplete();
    if (run.failed > 0) {
        // Reports the first failed id, even if several failed. The row is looked up again for its
        // description, and if it is not found the message starts with an empty description instead
        // of reading a missing row.
        const std::optional<ModificationRow> failed = engine.row(run.failedIds.first());
        throw fb::Error(QStringLiteral("%1: %2").arg(failed ? failed->description : QString(),
                                                     engine.LastErrorText));
    }
    // The version is written last, after the check for failures, so a database whose modifications
    // stopped half way does not claim the current schema.
    writeDatabaseVersion(attachment, schemaVersion());
}

namespace {

// Names are held in upper case, as LAST_NAME stores them; mixedCase derives the other column. The
// list includes an apostrophe (O'NEIL) and spaces (DE LA CRUZ), so code that handles names meets
// both. Editing a list changes the office that a given seed makes.
const char *const lastNames[] = {
    "SMITH",    "JOHNSON",   "WILLIAMS",   "BROWN",      "JONES",    "GARCIA",   "MILLER",
    "DAVIS",    "RODRIGUEZ", "MARTINEZ",   "HERNANDEZ",  "LOPEZ",    "GONZALEZ", "WILSON",
    "ANDERSON", "THOMAS",    "TAYLOR",     "MOORE",      "JACKSON",  "MARTIN",   "LEE",
    "PEREZ",    "THOMPSON",  "WHITE",      "HARRIS",     "SANCHEZ",  "CLARK",    "RAMIREZ",
    "LEWIS",    "ROBINSON",  "WALKER",     "YOUNG",      "ALLEN",    "KING",     "WRIGHT",
    "SCOTT",    "TORRES",    "NGUYEN",     "HILL",       "FLORES",   "GREEN",    "ADAMS",
    "NELSON",   "BAKER",     "HALL",       "RIVERA",     "CAMPBELL", "MITCHELL", "CARTER",
    "ROBERTS",  "O'NEIL",    "MCALLISTER", "DE LA CRUZ", "KOWALSKI", "OKAFOR",   "HANSEN"};
const char *const firstNames[] = {
    "JAMES",   "MARY",      "ROBERT",  "PATRICIA", "JOHN",    "JENNIFER", "MICHAEL", "LINDA",
    "DAVID",   "ELIZABETH", "WILLIAM", "BARBARA",  "RICHARD", "SUSAN",    "JOSEPH",  "JESSICA",
    "THOMAS",  "SARAH",     "CARLOS",  "KAREN",    "DANIEL",  "LISA",     "MATTHEW", "NANCY",
    "ANTHONY", "BETTY",     "MARK",    "MARGARET", "DONALD",  "SANDRA",   "STEVEN",  "ASHLEY",
    "PAUL",    "KIMBERLY",  "ANDREW",  "EMILY",    "JOSHUA",  "DONNA",    "KENNETH", "MICHELLE"};
// A place for a member to live. The zip and state go into the address, and the port code becomes
// the member's port as well as a PORT_CODE row, which ties the two together.
struct City
{
    const char *name;
    const char *state;
    const char *zip;
    const char *port;
};
// Two port codes occur twice: SEA for Seattle and Tacoma, LAX for San Pedro and Long Beach. When
// loadDemoData adds ports, the earlier city gives the port its description and the later one finds
// the row already there.
const City cities[] = {{"OAKLAND", "CA", "94607", "OAK"},   {"SAN PEDRO", "CA", "90731", "LAX"},
                       {"SEATTLE", "WA", "98101", "SEA"},   {"TACOMA", "WA", "98402", "SEA"},
                       {"PORTLAND", "OR", "97201", "PDX"},  {"HONOLULU", "HI", "96813", "HNL"},
                       {"ANCHORAGE", "AK", "99501", "ANC"}, {"LONG BEACH", "CA", "90802", "LAX"},
                       {"NORFOLK", "VA", "23510", "ORF"},   {"HOUSTON", "TX", "77002", "HOU"}};
const char *const streets[] = {"HARBOR WAY", "MAIN ST",  "PIER AVE", "OCEAN BLVD", "FRONT ST",
                               "BAY ST",     "WATER ST", "DOCK RD",  "ELM ST",     "2ND AVE"};
// loadDemoData tests these codes by their first letters: 'P' marks a pensioner and 'F' gives a
// book number. A new type beginning with either letter would be treated the same way.
const char *const memberTypes[] = {"FULL", "APPLICANT", "PENSIONER"};
// The dues amount is worked out from the letters: 'E' first means exempt, "ED" in second and third
// place means reduced, and the rest pay the full amount. REGULAR and REDUCED differ first at the
// third letter, so one letter would not do.
const char *const duesTypes[] = {"REGULAR", "REDUCED", "EXEMPT"};

/// The demo's transactions are numbered from this + 1 on (their receipts show the number).
constexpr int DemoTransactionNumberBase = 50000;

/// The divisions the member window tells apart: offshore, affiliated group, associate, a further
/// division with licensed members, and non-members.
const char *const OffshoreDivision = "1";
// The division codes are also written out as '1', '3', '7' and '9' in saved queries in
// loadDemoProcessDefinitions. Changing a constant here does not change those texts, and the
// queries would then select the wrong members.
const char *const AffiliatedDivision = "7";
const char *const AssociateDivision = "9";
const char *const InlandDivision = "3";
const char *const NonMemberDivision = "8";

// An employer of the demo office. The code is what members and vessels refer to, the division
// decides which members can be given this employer, and an inactive one is stored but not drawn.
struct Employer
{
    const char *code;
    const char *name;
    const char *division;
    bool inactive;
};
// The associate and non-member divisions have no employer of their own, so drawEmployer would
// return null for them; loadDemoData draws an affiliated employer for associates instead. OLDLINE
// is there to have an inactive employer in the table.
const Employer employers[] = {{"PACTANK", "Pacific Tanker Co", OffshoreDivision, false},
                              {"NORSEALIFT", "Northern Sealift Inc", OffshoreDivision, false},
                              {"GULFMAR", "Gulf Marine Services", OffshoreDivision, false},
                              {"HARBORTUG", "Harbor Tug & Barge", AffiliatedDivision, false},
                              {"BAYFERRY", "Bay Ferry Lines", AffiliatedDivision, false},
                              {"ISLANDBARGE", "Island Barge Co", AffiliatedDivision, false},
                              {"OLDLINE", "Old Line Shipping", AffiliatedDivision, true},
                              {"RIVERTOW", "River Towing LLC", InlandDivision, false},
                              {"LAKEFREIGHT", "Lake Freight Co", InlandDivision, false}};
// A vessel, tied to its employer by the employer's code as text. A code that matches no entry in
// the employer list would still be inserted as a row, but drawVessel would not find it for a
// member.
struct Vessel
{
    const char *employer;
    const char *code;
    const char *description;
    bool inactive;
};
// In the bulk office members are given vessels of affiliated employers only, so PACIFIC STAR,
// whose employer is offshore, is stored but not handed out. BARGE 14 and SS RELIC are the inactive
// cases.
const Vessel vessels[] = {{"PACTANK", "PACIFIC STAR", "Pacific Star", false},
                          {"HARBORTUG", "TUG ALPHA", "Tug Alpha", false},
                          {"HARBORTUG", "TUG BRAVO", "Tug Bravo", false},
                          {"BAYFERRY", "MV SOUND", "MV Sound", false},
                          {"BAYFERRY", "MV CASCADE", "MV Cascade", false},
                          {"ISLANDBARGE", "BARGE 12", "Barge 12", false},
                          {"ISLANDBARGE", "BARGE 14", "Barge 14", true},
                          {"OLDLINE", "SS RELIC", "SS Relic", true}};

/// Member keys of the office's showcase members (see loadDemoShowcase).
const int LateFeeMember = 1;
// Keys 1 and 11 both leave remainder 1 when divided by 10, so loadDemoMoney picks them whatever
// their status. An office with fewer than 11 members has no check-off showcase, since rows above
// the member count are skipped.
const int CheckOffMember = 11;
// The pair is two MEMBER rows for one person. loadDemoShowcase copies the identity from the first
// key to the second, and it tests only the second key against the office's size because that is
// the larger one.
const int PairFirstMember = 8;
const int PairSecondMember = 9;
/// An offshore member with every credential a dispatch checks, registered on the general list.
const int DispatchReadyMember = 10;

/// A division for a member of the bulk office: half offshore, the rest spread over the others.
const char *drawDivision(QRandomGenerator &random)
{
    // One draw decides, through rising limits: 50 percent offshore, 15 affiliated, 15 associate,
    // 12 inland and 8 non-members. A roll of 79 is still associate, while 80 is inland. Since
    // exactly one number is taken, changing the limits leaves the generator in step for what
    // follows.
    const quint32 roll = random.bounded(100);
    return roll < 50   ? OffshoreDivision
           : roll < 65 ? AffiliatedDivision
           : roll < 80 ? AssociateDivision
           : roll < 92 ? InlandDivision
                       : NonMemberDivision;
}

/// An active employer of the division, or null when it has none.
const Employer *drawEmployer(QRandomGenerator &random, const char *division)
{
    // The matching employers are collected first and one is drawn from them, so each has the same
    // chance. The pointers lead into the static list and stay valid after the function returns.
    std::vector<const Employer *> candidates;
    for (const Employer &e : employers) {
        // The codes are C strings, so they are compared by content; comparing the pointers would
        // rely on equal literals sharing an address.
        if (!e.inactive && qstrcmp(e.division, division) == 0)
            candidates.push_back(&e);
    }
    // With no candidate the generator is not touched, which also avoids a draw with an upper limit
    // of zero. The offshore and affiliated divisions have three active employers each, the inland
    // one has two.
    return candidates.empty() ? nullptr : candidates[random.bounded(quint32(candidates.size()))];
}

/// An active vessel of the employer, or null when it has none.
const Vessel *drawVessel(QRandomGenerator &random, const char *employer)
{
    // Works like drawEmployer, by employer code. HARBORTUG offers two vessels, while ISLANDBARGE
    // offers only BARGE 12 because its other one is inactive.
    std::vector<const Vessel *> candidates;
    for (const Vessel &v : vessels) {
        if (!v.inactive && qstrcmp(v.employer, employer) == 0)
            candidates.push_back(&v);
    }
    // An employer without an active vessel gives null and takes no number from the generator; the
    // caller then stores a null vessel code.
    return candidates.empty() ? nullptr : candidates[random.bounded(quint32(candidates.size()))];
}

using demo::mixedCase;
using demo::pick;

/// A member who gets money rows in the demo office.
struct MoneyMember
{
    // The same number serves as MEMBER_TABLE_ID in the transactions and charges written for this
    // member.
    int id;
    QString division;
    // A positive amount, or zero where the member record has none. Debts are written with the sign
    // reversed, and zero selects the branch for members who owe no dues.
    Decimal quarterlyDues;
    // Read from the member row after the showcase has changed it. It only allows payments through
    // the employer's batch; whether a given quarter is paid that way is drawn later.
    bool checkOff;
};

/// The demo office's money: its payment batches (closed ones of earlier months, a check-off
/// batch of one division, and the demo user's open batch), quarterly dues charged as ledger
/// debts, payments and waivers with their payment lines, a voided payment, late fees and open
/// permit items, all following the balance rule so the members' charge status is what their
/// rows give. Rows go into open batches first; the batches close at the end, as closed batches
/// take no new rows. Keys come from the tables' own sequences, moved past the rows at the end.
void loadDemoMoney(fb::Attachment &attachment, fb::Transaction &transaction, quint32 seed)
{
    // Most active members have money rows (all but every fifth), and every tenth member of the
    // other living statuses, so the money pages a visitor opens are rarely empty.
    std::vector<MoneyMember> members;
    {
        // Active member 12 is picked because 12 is no multiple of 5, active member 20 is not, and
        // member 21 is picked in any status except deceased. The order by key matters: the
        // generator below is drawn member by member, so another order would give other rows for
        // the same seed. Of the showcase, members 5 and 10 fall out as multiples of 5.
        fb::Statement pickMembers(
            attachment, transaction,
            QStringLiteral("SELECT MEMBER_TABLE_ID, MEMBER_DIVISION_CODE, DUES_AMOUNT, "
                           "DUES_CHECK_OFF FROM MEMBER WHERE MEMBER_STATUS_CODE <> 'D' AND "
                           "(MOD(MEMBER_TABLE_ID, 10) = 1 OR (MEMBER_STATUS_CODE = 'A' AND "
                           "MOD(MEMBER_TABLE_ID, 5) <> 0)) ORDER BY MEMBER_TABLE_ID"));
        // The cursor and its statement live in this block only, so they are gone before the first
        // insert. The members are copied into the vector for that reason.
        fb::ResultSet rows = pickMembers.openCursor();
        // A null dues amount is read as zero, so such a member is treated as one who owes no dues.
        while (rows.fetchNext())
            members.push_back({rows.asInt(0), rows.asString(1),
                               rows.isNull(2) ? Decimal() : rows.asDecimal(2),
                               rows.asString(3) == QLatin1String("T")});
    }
    // A generator of its own, derived from the seed, so adding or removing a draw for the money
    // does not disturb the members' names, divisions or employers.
    QRandomGenerator money(seed ^ 0x6d6f6e79u);
    // Money follows the machine's clock, while the bulk member records are counted from a fixed
    // day. The same seed therefore gives the same amounts and choices, with dates that move along.
    const QDate today = QDate::currentDate();
    const QDateTime now(today, QTime(9, 0));
    // These hold the last key given out, and each is raised before use, so the first batch is 1
    // and the first deposit number is 1001. The lambdas below change them by reference, and their
    // final values set the sequences at the end. Counting from 1 presumes the tables hold no rows
    // with these keys yet.
    int batchKey = 0, transactionKey = 0, chargeKey = 0, depositNumber = 1000;

    // One statement is used for the four batches. All start with RECONCILED 'F', the closed ones
    // included, because their rows have yet to be added.
    fb::Statement batch(attachment, transaction,
                        QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                                       "BATCH_CODE, BATCH_DATE, BATCH_PERIOD, BATCH_OWNER, "
                                       "RECONCILED, BATCH_TYPE_CODE, DEPOSIT_NUMBER, PORT_CODE, "
                                       "DIVISION_CODE, CREATE_DATE, DEPOSIT_DATE) VALUES (?, ?, ?, "
                                       "?, 'DEMO', 'F', ?, ?, 'HQ', ?, ?, ?)"));
    // Listed among DEMO's batches, so the batch window's "my batches only" shows them.
    fb::Statement batchUser(attachment, transaction,
                            QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH "
                                           "(TRANSACTION_BATCH_TABLE_ID, RDB$USER) VALUES (?, "
                                           "'DEMO')"));
    // Adds a batch together with its row for the DEMO user and returns the new key, which the
    // caller needs for the transactions that go into it.
    auto addBatch = [&](const QString &code, const QDate &day, const char *type,
                        const QString &division) {
        // The batch period is the last day of the batch's month: a batch of 10 February 2025 gets
        // 28 February 2025.
        const QDate periodEnd(day.year(), day.month(), day.daysInMonth());
        // The values follow the column list by position. A braced list is evaluated from left to
        // right, so the key is raised once here and batchKey holds that same key when the user row
        // is written. An empty division is stored as null.
        batch.setValues({++batchKey, code, QDateTime(day, QTime(8, 0)), periodEnd,
                         QString::fromLatin1(type), ++depositNumber,
                         division.isEmpty() ? fb::Value() : fb::Value(division),
                         QDateTime(day, QTime(8, 0)), day});
        batch.execute();
        batchUser.setValues({batchKey});
        batchUser.execute();
        return batchKey;
    };
    const auto batchName = [](const QDate &day) {
        return QStringLiteral("DEMO ") + day.toString(QStringLiteral("M/d/yy"));
    };
    // QDate::addMonths falls back to the last day of a shorter month, so three months before 31
    // May is 28 or 29 February and the result is always a valid date.
    const QDate lastQuarterDay = today.addMonths(-3);
    const QDate lastMonthDay = today.addMonths(-1);
    // The empty braces pass an empty division, so this batch and the other ordinary ones are not
    // bound to a single division.
    const int olderBatch = addBatch(batchName(lastQuarterDay), lastQuarterDay, "PAYMENTS", {});
    const int lastMonthBatch = addBatch(batchName(lastMonthDay), lastMonthDay, "PAYMENTS", {});
    // The one batch with a division. Its code carries month and year, such as "OFFSHORE CHECK-OFF
    // 3/25", and its check amount is known only after all members have been handled.
    const int checkOffBatch = addBatch(
        QStringLiteral("OFFSHORE CHECK-OFF ") + lastMonthDay.toString(QStringLiteral("M/yy")),
        lastMonthDay, "DUES CHECK-OFF", QString::fromLatin1(OffshoreDivision));
    // Dated today and left out of the closing loop at the end, so the demo user has a batch that
    // can still take rows.
    const int openBatch = addBatch(batchName(today), today, "PAYMENTS", {});

    // Holds the head of a payment or waiver. The rows are written as not voided; a void is made
    // later by an update, as a second step after the entry.
    fb::Statement memberTransaction(
        attachment, transaction,
        QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                       "TRANSACTION_BATCH_TABLE_ID, ACTIVITY_CODE, ADJUSTMENT_CODE, "
                       "TRANSACTION_DATE, EFFECTIVE_DATE, TRANSACTION_NUMBER, USER_CODE, "
                       "MEMBER_DIVISION_CODE, DUES_CHECK_OFF, VOIDED) VALUES (?, ?, ?, 'X', ?, ?, "
                       "?, ?, 'DEMO', ?, ?, 'F')"));
    // The credit is fixed at 0 and the payment marked as applied, because the full amount of a
    // demo payment goes to the charge line written right after it.
    fb::Statement payment(
        attachment, transaction,
        QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                       "RECEIPT_NUMBER, PAYMENT_TYPE_CODE, PAYMENT_SOURCE_CODE, CHECK_NUMBER, "
                       "PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, RESTRICTED, PAYMENT_DATE) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, 0, 'T', 'F', ?)"));
    // One statement serves debts, payment lines, waivers and permits. What a row stands for
    // follows from its sign and from which of the transaction and payment keys are filled.
    fb::Statement charge(
        attachment, transaction,
        QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                       "TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE, "
                       "CHARGE_QUANTITY, CHARGE_AMOUNT, CHARGE_DATE, CHARGE_PERIOD, "
                       "PAID_FROM_DATE, PAID_THRU_DATE, APPLIED, CONTROL_FLAG, CHARGE_ORIGIN) "
                       "VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Writes one ledger line. A negative amount is a debt and a positive one settles it, so dues
    // of 45 give -45 when charged and +45 when paid. Without a transaction both keys are null,
    // which is how the plain debts are written.
    auto addCharge = [&](const MoneyMember &m, std::optional<int> trans, bool paid,
                         const char *code, Decimal amount, const QDate &day, const QDate &from,
                         const QDate &thru, int controlFlag, char origin) {
        // The payment key is filled with the transaction's key, since addTransaction gives a
        // payment the same key as its transaction. A waiver passes paid as false and so keeps its
        // transaction but names no payment. The end date goes in twice, as the charge period and
        // as the paid-through date, and an invalid start date becomes null.
        charge.setValues(
            {++chargeKey, m.id, trans ? fb::Value(*trans) : fb::Value(),
             paid && trans ? fb::Value(*trans) : fb::Value(), QString::fromLatin1(code), m.division,
             amount, QDateTime(day, QTime(9, 0)), thru,
             from.isValid() ? fb::Value(from) : fb::Value(), thru, QString(paid ? u'T' : u'F'),
             controlFlag, QString(QChar::fromLatin1(origin))});
        charge.execute();
    };
    // Writes the transaction, adds a payment row for adjustment "P" only, and returns the key. It
    // must run before addCharge for the same payment, because the charge line stores that key.
    auto addTransaction = [&](const MoneyMember &m, int batchId, const char *adjustment,
                              const QDate &day, Decimal amount, const char *type) {
        ++transactionKey;
        // Wrapping the text in a QByteArray makes == compare the contents; two plain char pointers
        // would be compared by address.
        const bool checkOff = QByteArray(type) == "DCKO";
        // The visible number is the base plus the key, so transaction 12 is numbered 50012.
        // Effective date and transaction date are the same day.
        memberTransaction.setValues({transactionKey, m.id, batchId, QString::fromLatin1(adjustment),
                                     QDateTime(day, QTime(10, 0)), day,
                                     QString::number(DemoTransactionNumberBase + transactionKey),
                                     m.division, QString(checkOff ? u'T' : u'F')});
        memberTransaction.execute();
        if (QByteArray(adjustment) == "P") {
            // Transaction and payment share one key; transaction 12 has payment 12 and receipt
            // number 70012. A check-off payment has a source and no check number. Another payment
            // draws a check number from 1000 to 9999, so only those payments take a number from
            // the generator.
            payment.setValues(
                {transactionKey, transactionKey, 70000 + transactionKey, QString::fromLatin1(type),
                 checkOff ? fb::Value(QStringLiteral("DCKO")) : fb::Value(),
                 checkOff ? fb::Value() : fb::Value(QString::number(1000 + money.bounded(9000))),
                 amount, QDateTime(day, QTime(10, 0))});
            payment.execute();
        }
        return transactionKey;
    };

    // The last four quarters, oldest first.
    std::vector<std::pair<QDate, QDate>> quarters;
    // The division drops the remainder and so finds the quarter's first month: August gives ((8 -
    // 1) / 3) * 3 + 1 = 7, which is 1 July.
    const QDate thisQuarter(today.year(), ((today.month() - 1) / 3) * 3 + 1, 1);
    // Counting down from 3 puts the oldest quarter at index 0. In August 2025 the list runs from 1
    // October 2024 to 30 September 2025, and its last entry is the current quarter. The payment
    // loop relies on this order.
    for (int q = 3; q >= 0; --q) {
        const QDate start = thisQuarter.addMonths(-3 * q);
        // The end is one day before the next quarter starts, which gives the right last day
        // without a table of month lengths.
        quarters.push_back({start, start.addMonths(3).addDays(-1)});
    }
    // Sums the payments placed in the check-off batch, so the amount on the employer's check
    // equals the rows in that batch.
    Decimal checkOffTotal;
    int voids = 0;
    for (const MoneyMember &m : members) {
        // The dues are charged for all four quarters first and then some are settled. With dues of
        // 45 and two quarters paid, the lines are four times -45 and two times +45, which leaves a
        // balance of -90, a member behind on dues.
        if (m.quarterlyDues > Decimal()) {
            for (const auto &[start, end] : quarters)
                addCharge(m, std::nullopt, false, "A", -m.quarterlyDues, start, {}, end, 0, 'L');
            // Every member paid the first quarter; most paid the older quarters, some are
            // behind. The check-off member pays at least once through the employer's batch.
            const int paidQuarters = std::max(int(money.bounded(5)), 1);
            // The draw gives 0 to 4 and the minimum lifts 0 to 1, so a single paid quarter is
            // twice as likely as each of 2, 3 and 4. Payments start at the oldest quarter, so the
            // quarters left open are the latest ones.
            for (int q = 0; q < paidQuarters; ++q) {
                const auto &[start, end] = quarters[size_t(q)];
                // Only members on check-off take a draw here. For the check-off showcase member
                // the draw is still made and then overruled, so all payments of that member go
                // through the employer's batch while the generator moves on as for others.
                const bool checkOff = m.checkOff && (money.bounded(2) || m.id == CheckOffMember);
                // Considered for the last paid quarter only: one in three of those payments lands
                // in today's open batch. The draw is skipped for the earlier quarters.
                const bool recent = q == paidQuarters - 1 && money.bounded(3) == 0;
                // Check-off wins over the open batch. Otherwise the first two quarters in the list
                // go to the older batch and the later two to last month's.
                const int batchId = checkOff ? checkOffBatch
                                    : recent ? openBatch
                                             : (q < 2 ? olderBatch : lastMonthBatch);
                // The payment day is taken from the batch, so a transaction carries the same date
                // as the batch it sits in. The check-off batch was made on last month's day and
                // falls under the last case.
                const QDate day = batchId == openBatch    ? today
                                  : batchId == olderBatch ? lastQuarterDay
                                                          : lastMonthDay;
                // The transaction and payment come first because their shared key goes into the
                // charge line that settles the quarter.
                const int t =
                    addTransaction(m, batchId, "P", day, m.quarterlyDues, checkOff ? "DCKO" : "K");
                addCharge(m, t, true, "A", m.quarterlyDues, day, start, end, 0, 'L');
                // Added in the same pass as the row itself; leaving a check-off payment out of the
                // sum would make the check differ from the batch.
                if (checkOff)
                    checkOffTotal += m.quarterlyDues;
            }
        } else {
            // Reached by members whose dues are zero or missing. Half of them get a charge for the
            // current quarter and a waiver against it.
            if (money.bounded(2)) {
                // Exempt dues: the quarter waived.
                const auto &[start, end] = quarters.back();
                // The charge of -60 and the waiver of +60 cancel out, so a waived quarter leaves
                // no debt.
                addCharge(m, std::nullopt, false, "A", -Decimal(60), start, {}, end, 0, 'L');
                // Adjustment "W" writes no payment row. The batch number passed is none of the
                // four made above, so the closing step at the end does not touch this transaction.
                const int t = addTransaction(m, -99, "W", today, Decimal(60), "K");
                addCharge(m, t, false, "A", Decimal(60), today, start, end, 2, 'L');
            }
            // Members who owe no dues still pay: a permit, paid last quarter.
            const QDate expires = lastQuarterDay.addYears(1);
            // Uses the older batch and its day, so the permit is paid in a batch that ends up
            // closed. The permit line covers one year from that day and has no matching debt line.
            const int t = addTransaction(m, olderBatch, "P", lastQuarterDay, Decimal(150), "K");
            addCharge(m, t, true, "4", Decimal(150), lastQuarterDay, lastQuarterDay, expires, 0,
                      'O');
        }
        // The first member always owes one, so the late-fee notice has a member to show on.
        if (money.bounded(8) == 0 || m.id == LateFeeMember)
            addCharge(m, std::nullopt, false, "1", -Decimal(25), lastMonthDay, {}, lastMonthDay, 0,
                      'L');
        // One member in six. The values are bound directly because addCharge would put the
        // member's division into the subcode, which stays null here. The permit starts last
        // quarter and ends 1 to 11 months from now, as the upper limit of bounded(1, 12) is not
        // included.
        if (money.bounded(6) == 0) {
            // A permit charged as an open item, paid for some.
            const QDate expires = today.addMonths(int(money.bounded(1, 12)));
            charge.setValues({++chargeKey, m.id, fb::Value(), fb::Value(), QStringLiteral("4"),
                              fb::Value(), Decimal(150), QDateTime(lastQuarterDay, QTime(9, 0)),
                              expires, lastQuarterDay, expires,
                              QString(money.bounded(2) ? u'T' : u'F'), 0, QStringLiteral("O")});
            charge.execute();
        }
        // At most three voids in the whole office. After the third one the first condition fails
        // and no more numbers are drawn here, so changing the limit also shifts the draws of the
        // members that follow.
        if (voids < 3 && money.bounded(40) == 0) {
            // A payment entered by mistake and voided.
            const auto &[start, end] = quarters.back();
            // Entered as a normal payment first, since "P" is what makes addTransaction write the
            // payment row. The update after it then turns the transaction into a void, leaving
            // payment and charge line in place.
            const int t = addTransaction(m, lastMonthBatch, "P", lastMonthDay, Decimal(10), "K");
            addCharge(m, t, true, "A", Decimal(10), lastMonthDay, start, end, 0, 'L');
            attachment.execute(
                transaction,
                QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', "
                               "ADJUSTMENT_CODE = 'V' WHERE TRANSACTION_TABLE_ID = ?"),
                {t});
            ++voids;
        }
    }

    // Possible only now, when the loop has seen all members. If no payment went by check-off, the
    // amount is zero.
    attachment.execute(transaction,
                       QStringLiteral("UPDATE TRANSACTION_BATCH SET CHECK_AMOUNT = ?, CHECK_NUMBER "
                                      "= 'EFT' WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                       {checkOffTotal, checkOffBatch});
    // Closes three of the four batches, with a reconcile date two days after the batch date, as
    // Firebird counts whole days when a number is added to a date. This has to stay behind the
    // member loop, which adds rows to all of them.
    for (const int closed : {olderBatch, lastMonthBatch, checkOffBatch})
        attachment.execute(transaction,
                           QStringLiteral("UPDATE TRANSACTION_BATCH SET RECONCILED = 'T', "
                                          "RECONCILE_DATE = BATCH_DATE + 2 "
                                          "WHERE TRANSACTION_BATCH_TABLE_ID = ?"),
                           {closed});
    // Keys and numbers go on after the demo's rows: G_T_1 counts the transaction numbers (the
    // number generator's range "T"), which the demo gave from 50001 on.
    for (const auto &[sequence, value] :
         {std::pair{"TRANSACTION_BATCH_TABLE_ID", batchKey},
          std::pair{"TRANSACTION_TABLE_ID", transactionKey},
          std::pair{"CHARGE_TABLE_ID", chargeKey}, std::pair{"DEPOSIT_NUMBER", depositNumber},
          std::pair{"G_T_1", DemoTransactionNumberBase + transactionKey}})
        attachment.executeImmediate(transaction, QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2")
                                                     .arg(QString::fromLatin1(sequence))
                                                     .arg(value));
}

/// The rows the member window shows besides the member record: notes, report codes, licences and
/// endorsements, tax and next-of-kin details. The bulk office gets them for some members; the
/// showcase members get them by hand.
class DemoFormRows
{
public:
    // Builds the five insert statements once, and the add methods then only bind values and
    // execute. The statements belong to the given transaction, so the object is of use only until
    // that transaction ends. The tax and next-of-kin statement is a block with named inputs, which
    // lets one execution fill two tables from a single set of values.
    DemoFormRows(fb::Attachment &attachment, fb::Transaction &transaction)
        : m_note(attachment, transaction,
                 QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, "
                                "NOTE_DATE, NOTE_TYPE_CODE, NOTE, PRIORITY, HOT, STAFF_CODE, "
                                "EXP_DATE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, 'DEMO', ?, "
                                "?)")),
          m_code(attachment, transaction,
                 QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES "
                                "(?, ?)")),
          m_licence(attachment, transaction,
                    QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, "
                                   "RATING_CODE, LICENSE_ID, EXPIRATION_DATE, USER_CODE, "
                                   "DATE_ENTERED, CREATE_DATE) VALUES (?, ?, ?, ?, ?, 'DEMO', ?, "
                                   "?)")),
          m_endorsement(attachment, transaction,
                        QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, "
                                       "ENDORSEMENT_CODE, EXPIRATION_DATE, CREATE_DATE, "
                                       "ENDORSEMENT_DATE, IDENTIFIER, STAFF_CODE, DELETED, "
                                       "DELETED_DATE, DELETED_BY) VALUES (?, ?, ?, ?, ?, ?, "
                                       "'DEMO', ?, ?, ?)")),
          m_taxAndKin(
              attachment, transaction,
              QStringLiteral(
                  "EXECUTE BLOCK (ID INTEGER = ?, W4 DATE = ?, STATUS VARCHAR(35) = ?, "
                  "ALLOW SMALLINT = ?, ST VARCHAR(2) = ?, KIN VARCHAR(100) = ?, "
                  "REL VARCHAR(35) = ?, PHONE VARCHAR(20) = ?) AS BEGIN "
                  "INSERT INTO MEMBER_W4_TAX (MEMBER_TABLE_ID, W4_DATE, FILING_STATUS, "
                  "ALLOWANCES, ADDITIONAL_WITHHOLDING, EXEMPT, STATE_CODE, STATE_FILING_STATUS, "
                  "STATE_ALLOWANCES) VALUES (:ID, :W4, :STATUS, :ALLOW, 0, 'F', :ST, :STATUS, "
                  ":ALLOW); "
                  "INSERT INTO MEMBER_NEXT_OF_KIN (MEMBER_TABLE_ID, KIN_NAME, RELATIONSHIP, "
                  "STATE, COUNTRY, PHONE) VALUES (:ID, :KIN, :REL, :ST, 'USA', :PHONE); END")),
          m_today(QDate::currentDate())
    {
    }

    /// The bulk office's share: a note for every 97th member and for most active members, a
    /// report code for every 31st, and for every 40th offshore member tax and next-of-kin
    /// details, for every 50th a licence.
    void addFor(int member, bool offshore, bool active, QRandomGenerator &random)
    {
        // Independent of status and division, and it draws nothing from the generator. Member 97
        // is the first to get this note.
        if (member % 97 == 0)
            addNote(member, "GENERAL", QStringLiteral("Called the hall about the next meeting."),
                    {}, false);
        // The same "not a multiple of five" rule by which loadDemoMoney picks active members, so a
        // member with dues rows usually has a note to show too.
        if (active && member % 5 != 0) {
            // Chosen by the key, so the office the seed makes draws as before.
            static const std::pair<const char *, const char *> notes[] = {
                {"GENERAL", "Updated phone number at the counter."},
                {"DUES", "Asked for a statement of dues paid this year."},
                {"DISPATCH", "Available for work from next week."},
                {"GENERAL", "Attended the monthly membership meeting."},
                {"DUES", "Pays at the hall in cash; prefers a printed receipt."},
                {"GENERAL", "Asked about the training schedule."}};
            // The key chooses among the six texts. Member 6 gets entry 6 % 6 = 0, the phone number
            // note.
            const auto &[type, text] = notes[size_t(member) % std::size(notes)];
            addNote(member, type, QString::fromLatin1(text), {}, false);
            // A second note for members whose key divides by three, chosen with the key divided by
            // three: member 6 gets entry 2 in addition, the one about being available for work.
            if (member % 3 == 0) {
                const auto &[type2, text2] = notes[size_t(member / 3) % std::size(notes)];
                addNote(member, type2, QString::fromLatin1(text2), {}, false);
            }
        }
        // The category is drawn from the caller's generator, and only for the members that get
        // one, so changing the 31 shifts the later draws of divisions and employers.
        if (member % 31 == 0)
            addCode(member, categories[random.bounded(quint32(std::size(categories)))]);
        // The phone number's last four digits are the key padded with zeros, so member 40 gets
        // (555) 010-0040. The remainder by 10000 keeps them at four digits for larger keys.
        if (offshore && member % 40 == 0)
            addTaxAndKin(
                member, QStringLiteral("Next of kin %1").arg(member), "SPOUSE",
                QStringLiteral("(555) 010-%1").arg(member % 10000, 4, 10, QLatin1Char('0')));
        // An unlimited-type licence rated as one of two ratings that loadDemoCodeTables adds. It
        // ends 30 to 1499 days from today, so it has not expired when the office is made.
        if (offshore && member % 50 == 0)
            addLicence(member, "UNL", random.bounded(2) ? "AB" : "OS",
                       m_today.addDays(int(random.bounded(30, 1500))));
    }

    // Writes one note with the next key. An invalid expiry date means the note does not expire and
    // is stored as null.
    void addNote(int member, const char *type, const QString &text, const QDate &expires, bool hot)
    {
        // Spreads the notes over the past by the number written so far: the first is dated 10 days
        // ago, the 200th 209 days ago, and the 201st starts again at 10. The key is read here
        // before it is raised in the next statement.
        const QDateTime written(m_today.addDays(-int(10 + m_noteKey % 200)), QTime(11, 0));
        // The one flag fills both PRIORITY and HOT, so a note is marked in both ways or in
        // neither.
        m_note.setValues({++m_noteKey, member, written, QString::fromLatin1(type), text,
                          QString(hot ? u'T' : u'F'), QString(hot ? u'T' : u'F'),
                          expires.isValid() ? fb::Value(expires) : fb::Value(), written});
        m_note.execute();
    }

    // The category should be one of those that loadDemoCodeTables puts into CATEGORY_CODE, so the
    // code has a description to show.
    void addCode(int member, const char *category)
    {
        m_code.setValues({member, QString::fromLatin1(category)});
        m_code.execute();
    }

    // The licence number comes from the member key alone: member 1 has MMC0000001 on all licences,
    // and loadDemoDispatchReady writes a mariner reference of the same form.
    void addLicence(int member, const char *type, const char *rating, const QDate &expires)
    {
        const QDateTime entered(m_today.addDays(-90), QTime(9, 30));
        m_licence.setValues({member, QString::fromLatin1(type), QString::fromLatin1(rating),
                             QStringLiteral("MMC%1").arg(member, 7, 10, QLatin1Char('0')), expires,
                             entered, entered});
        m_licence.execute();
    }

    // A deleted endorsement stays in the table with its flag set and the day and user of the
    // deletion, so a window that lists deleted rows has something to show. For one that is not
    // deleted those two columns are null.
    void addEndorsement(int member, const char *code, const QDate &expires, bool deleted)
    {
        const QDateTime entered(m_today.addDays(-120), QTime(9, 30));
        m_endorsement.setValues(
            {member, QString::fromLatin1(code), expires, entered, entered,
             QStringLiteral("E%1").arg(member, 6, 10, QLatin1Char('0')),
             QString(deleted ? u'T' : u'F'),
             deleted ? fb::Value(QDateTime(m_today.addDays(-30), QTime(9, 30))) : fb::Value(),
             deleted ? fb::Value(QStringLiteral("DEMO")) : fb::Value()});
        m_endorsement.execute();
    }

    // One execution writes the tax row and the next-of-kin row, so neither can be stored without
    // the other. The allowances are the key's remainder by four (member 1 has 1, member 40 has 0),
    // and the same state and filing status serve the state columns.
    void addTaxAndKin(int member, const QString &kin, const char *relationship,
                      const QString &phone)
    {
        m_taxAndKin.setValues({member, m_today.addYears(-1), QStringLiteral("MARRIED"),
                               int(member % 4), QStringLiteral("CA"), kin,
                               QString::fromLatin1(relationship), phone});
        m_taxAndKin.execute();
    }

    // The day is read once when the object is made. The showcase functions take it from here, so
    // their rows agree even if midnight passes during the load.
    QDate today() const { return m_today; }

    // These must stay in step with the CATEGORY_CODE rows in loadDemoCodeTables, because addFor
    // draws from this list.
    static constexpr const char *categories[] = {"VOTER", "VOLUNTEER", "NEWSLETTER", "PAC"};

private:
    fb::Statement m_note;
    fb::Statement m_code;
    fb::Statement m_licence;
    fb::Statement m_endorsement;
    fb::Statement m_taxAndKin;
    QDate m_today;
    // The last note key given out. It must be the only source of note keys in this transaction,
    // and it also sets how far back the next note is dated.
    int m_noteKey = 0;
};

/// The code tables the member window reads that every office fills for itself.
void loadDemoCodeTables(fb::Attachment &attachment, fb::Transaction &transaction)
{
    // The employers go in before the vessels, which name them by code, and both before the members
    // that refer to them.
    fb::Statement employer(
        attachment, transaction,
        QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, EMPLOYER_NAME_MIXED, "
                       "DIVISION_CODE, INACTIVE_RECORD, CHECKOFF) VALUES (?, ?, ?, ?, ?, ?)"));
    for (const Employer &e : employers) {
        // The list holds the name in normal spelling. The upper-case column is derived from it, so
        // the two spellings cannot drift apart.
        const QString name = QString::fromLatin1(e.name);
        // Offshore employers are the ones marked for check-off, which matches loadDemoData, where
        // a check-off member is given an offshore employer.
        const bool offshore = qstrcmp(e.division, OffshoreDivision) == 0;
        employer.setValues({QString::fromLatin1(e.code), name.toUpper(), name,
                            QString::fromLatin1(e.division), QString(e.inactive ? u'T' : u'F'),
                            QString(offshore ? u'T' : u'F')});
        employer.execute();
    }
    fb::Statement vessel(
        attachment, transaction,
        QStringLiteral("INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, "
                       "VESSEL_DESCRIPTION, INACTIVE_VESSEL) VALUES (?, ?, ?, ?)"));
    for (const Vessel &v : vessels) {
        vessel.setValues({QString::fromLatin1(v.employer), QString::fromLatin1(v.code),
                          QString::fromLatin1(v.description), QString(v.inactive ? u'T' : u'F')});
        vessel.execute();
    }
    // Fixed rows as plain SQL. Several inserts name no columns and so depend on the column order
    // of their table; a column added to ENDORSEMENT_CODE, LICENSE_STATUS or ACTIVITY_TYPE means
    // changing them here. The codes are used by name elsewhere: ratings such as 'UNL' with 'AB',
    // the endorsements of the dispatch member, and the note types.
    const char *const rows[] = {
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('DCK', 'MASTER', 'Master', 3, "
        "'T', 1)",
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('DCK', 'CHIEF MATE', 'Chief "
        "mate', 2, 'T', 2)",
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('DCK', '2ND MATE', 'Second "
        "mate', 1, 'T', 3)",
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('ENG', 'CHIEF ENG', 'Chief "
        "engineer', 2, 'T', 4)",
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('ENG', '1ST ASST', 'First "
        "assistant engineer', 1, 'F', 5)",
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('UNL', 'AB', 'Able seaman', 2, "
        "'T', 6)",
        "INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION, "
        "DISPATCH_LEVEL, ALWAYS_DISPLAY, WEB_SORT_ORDER) VALUES ('UNL', 'OS', 'Ordinary seaman', "
        "1, 'T', 7)",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('TANKERMAN', 'Tankerman PIC', '1')",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('STCW BST', 'STCW basic safety training', '2')",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('RADAR', 'Radar observer', '3')",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('STCW', 'STCW certificate', '4')",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('STCWMC', 'STCW medical certificate', '5')",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('DRUG-FREE', 'Drug-free program', '6')",
        "INSERT INTO ENDORSEMENT_CODE VALUES ('VSO', 'Vessel security officer', '7')",
        "INSERT INTO LICENSE_STATUS VALUES ('T', 'Licensed')",
        "INSERT INTO LICENSE_STATUS VALUES ('F', 'Not licensed')",
        "INSERT INTO ACTIVITY_TYPE VALUES ('STATUS', 'Status change', 'MEMBERSHIP', NULL, "
        "'STATUS', 'F')",
        "INSERT INTO ACTIVITY_TYPE VALUES ('TYPE', 'Member type change', 'MEMBERSHIP', NULL, "
        "'TYPE', 'F')",
        "INSERT INTO ACTIVITY_TYPE VALUES ('INACTIVE', 'Record made inactive', 'MEMBERSHIP', 'I', "
        "'INACTIVE', 'T')",
        "INSERT INTO ACTIVITY_TYPE VALUES ('CN', 'Member changes', 'AUDIT', NULL, 'CN', 'F')",
        "INSERT INTO NOTE_TYPE_CODE (NOTE_TYPE_CODE, DESCRIPTION) VALUES ('GENERAL', 'General')",
        "INSERT INTO NOTE_TYPE_CODE (NOTE_TYPE_CODE, DESCRIPTION) VALUES ('DUES', 'Dues')",
        "INSERT INTO NOTE_TYPE_CODE (NOTE_TYPE_CODE, DESCRIPTION) VALUES ('DISPATCH', "
        "'Dispatch')",
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('VOTER', "
        "'Registered voter')",
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('VOLUNTEER', "
        "'Volunteer')",
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('NEWSLETTER', "
        "'Newsletter by post')",
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('PAC', "
        "'Political action fund')",
        // The dues the structure sets match what the office charges (see the dues types).
        "INSERT INTO DUES_STRUCTURE (DUES_STRUCTURE_TABLE_ID, DUES_TYPE_CODE, DUES_AMOUNT) "
        "VALUES (1, 'REGULAR', 45)",
        "INSERT INTO DUES_STRUCTURE (DUES_STRUCTURE_TABLE_ID, DUES_TYPE_CODE, DUES_AMOUNT) "
        "VALUES (2, 'REDUCED', 22.5)",
        "INSERT INTO DUES_STRUCTURE (DUES_STRUCTURE_TABLE_ID, DUES_TYPE_CODE, DUES_AMOUNT) "
        "VALUES (3, 'EXEMPT', 0)"};
    for (const char *row : rows)
        attachment.execute(transaction, QString::fromLatin1(row));
    // The three dues rows above were given keys 1 to 3 by hand, so the sequence is moved to the
    // last of them. A fourth row added above needs the 4 here as well.
    attachment.executeImmediate(transaction,
                                QStringLiteral("ALTER SEQUENCE GEN_DUES_STRUCTURE_TABLE_ID "
                                               "RESTART WITH 3"));
}

/// One showcase member: what the member window shows differently for it.
struct Showcase
{
    // The key of a member that the bulk load has already made; the showcase changes rows and adds
    // none to MEMBER.
    int id;
    const char *division;
    const char *status;
    bool checkOff;
    // Null means the member has no employer, and the update then clears one that the bulk load may
    // have drawn. The vessel works the same way.
    const char *employer;
    const char *vessel;
    bool badAddress;
};

/// Members the member window's cases can be shown on, whatever the office's size: an offshore
/// member owing a late fee with notes, report codes, credentials, tax and next-of-kin details and
/// a membership activity (1); an offshore member on check-off who pays through the employer's
/// batch (11); an affiliated member on a
/// vessel (3); a non-member (4); an associate sailing for an affiliated employer (5); an inland
/// member (6); a member whose mail comes back (7); and one person with two memberships (8, 9),
/// sharing the government ID (and its encrypted form when the options can make one).
/// The dispatch showcase: a permit holder with a passport, a merchant mariner reference, a TWIC
/// card and passport on file, an able seaman's licence on file, the endorsements a dispatch
/// checks (all valid for more than a year) and an active registration on the general list.
void loadDemoDispatchReady(fb::Attachment &attachment, fb::Transaction &transaction,
                           const DemoOptions &options, DemoFormRows &rows)
{
    // The member must exist and must have been through the showcase update, which makes it active
    // and offshore. This function adds only what a dispatch looks at.
    const int m = DispatchReadyMember;
    const QDate today = rows.today();
    // The papers on file are small text files when the office has folders, else names only.
    QString folder;
    // Without a folder root the variable stays empty, and that is the sign for onFile to write no
    // file.
    if (!options.folderRoot.isEmpty()) {
        folder = QDir(options.folderRoot).filePath(QStringLiteral("credentials")) + '/';
        // mkpath makes missing parent folders too and succeeds if the folder is already there, so
        // loading into an existing root works. A failure ends the load with an exception, before
        // loadDemoData has committed.
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make the demo folder " + folder.toStdString());
    }
    // Returns the text to store in the database and, when there is a folder, writes the file it
    // names. The folder already ends in a slash, so joining the two gives the full path; without a
    // folder the result is the bare name.
    const auto onFile = [&](const QString &name) {
        if (!folder.isEmpty()) {
            QFile file(folder + name);
            // Opening for writing alone replaces an earlier file of the same name, so a repeated
            // load does not pile up text. Both a failed open and a failed write stop the load.
            if (!file.open(QIODevice::WriteOnly) || file.write("Demo credential on file\n") < 0)
                throw std::runtime_error("cannot write the demo file " + name.toStdString());
        }
        return folder + name;
    };
    // Replaces what the bulk load drew at random: the type could have been PENSIONER and the
    // member could have refused mail. An e-mail address already drawn is kept, and the fixed one
    // fills only a missing address.
    attachment.execute(
        transaction,
        QStringLiteral("UPDATE MEMBER SET MEMBER_TYPE_CODE = 'PERMIT', PENSIONER = 'F', "
                       "MERCHANT_MARINER_REFNO = ?, PASSPORT_NUMBER = ?, "
                       "PASSPORT_EXPIRATION_DATE = ?, TWIC_EXPIRATION_DATE = ?, NO_MAIL = 'F', "
                       "HOME_E_MAIL = COALESCE(HOME_E_MAIL, 'ready.to.sail@example.org') "
                       "WHERE MEMBER_TABLE_ID = ?"),
        {QStringLiteral("MMC%1").arg(m, 7, 10, QLatin1Char('0')), QStringLiteral("X1234567"),
         today.addYears(6), today.addYears(4), m});
    // The MEMBER_UNION row exists already, because the bulk load writes one for each member. An
    // update on a missing row would change nothing and raise no error.
    attachment.execute(transaction,
                       QStringLiteral("UPDATE MEMBER_UNION SET TWIC_DOCUMENT_PATH = ?, "
                                      "PASSPORT_DOCUMENT_PATH = ? WHERE MEMBER_TABLE_ID = ?"),
                       {onFile(QStringLiteral("%1 TWIC card.txt").arg(m)),
                        onFile(QStringLiteral("%1 Passport.txt").arg(m)), m});
    // The licence has to be inserted before the next statement, which adds the document path to
    // that row by member and type.
    rows.addLicence(m, "UNL", "AB", today.addYears(3));
    attachment.execute(transaction,
                       QStringLiteral("UPDATE MEMBER_LICENSE SET DOCUMENT_PATH = ? WHERE "
                                      "MEMBER_TABLE_ID = ? AND LICENSE_TYPE = 'UNL'"),
                       {onFile(QStringLiteral("%1 Licence.txt").arg(m)), m});
    // Each of the four codes is among the endorsement codes that loadDemoCodeTables inserts, so a
    // code changed there has to be changed here too.
    for (const char *code : {"STCW", "STCWMC", "DRUG-FREE", "VSO"})
        rows.addEndorsement(m, code, today.addYears(2), false);
    // The registration began 20 days ago and ends in six months, so it is current on the day the
    // office is made and for some months after.
    attachment.execute(
        transaction,
        QStringLiteral("INSERT INTO JOB_REFERRAL_REGISTRATION (REGISTRATION_TABLE_ID, "
                       "MEMBER_TABLE_ID, BOOK_NAME, REGISTRATION_DATE, REGISTRATION_STATUS_CODE, "
                       "INACTIVE_DATE, PORT_CODE, REGISTERED_BY, ACTIVE_REGISTRATION) VALUES "
                       "(NEXT VALUE FOR GEN_REGISTRATION_TABLE_ID, ?, 'OTB', ?, 'A', ?, 'HQ', "
                       "'DEMO', 'T')"),
        {m, QDateTime(today.addDays(-20), QTime(8, 30)), QDateTime(today.addMonths(6), QTime())});
}

// Turns bulk members into known cases. It updates the chosen rows first, then makes the pair share
// one identity, and then adds notes, codes and credentials to the late-fee member. The dispatch
// member comes last and builds on the row changed here. Parts whose members do not exist in a
// small office are left out.
void loadDemoShowcase(fb::Attachment &attachment, fb::Transaction &transaction,
                      const DemoOptions &options, DemoFormRows &rows)
{
    // The entries are not sorted by key: member 11 stands second. The values repeat what the bulk
    // load would have drawn, so each entry has to be consistent in itself, for example a vessel
    // that belongs to the named employer.
    const Showcase showcase[] = {
        {LateFeeMember, OffshoreDivision, "A", false, nullptr, nullptr, false},
        {CheckOffMember, OffshoreDivision, "A", true, "PACTANK", nullptr, false},
        {3, AffiliatedDivision, "A", false, "HARBORTUG", "TUG ALPHA", false},
        {4, NonMemberDivision, "I", false, nullptr, nullptr, false},
        {5, AssociateDivision, "A", false, "BAYFERRY", "MV SOUND", false},
        {6, InlandDivision, "A", false, "RIVERTOW", nullptr, false},
        {7, OffshoreDivision, "A", false, nullptr, nullptr, true},
        {PairFirstMember, OffshoreDivision, "A", false, nullptr, nullptr, false},
        {PairSecondMember, AffiliatedDivision, "A", false, "BAYFERRY", "MV CASCADE", false},
        {DispatchReadyMember, OffshoreDivision, "A", false, nullptr, nullptr, false}};
    // Sets all the listed columns each time, nulls included, so nothing drawn by chance remains in
    // them. Name, address and member type are not among them and stay as drawn.
    fb::Statement update(
        attachment, transaction,
        QStringLiteral("UPDATE MEMBER SET MEMBER_DIVISION_CODE = ?, MEMBER_STATUS_CODE = ?, "
                       "DUES_CHECK_OFF = ?, EMPLOYER_CODE = ?, VESSEL_CODE = ?, BAD_ADDRESS = ?, "
                       "LICENSE = ?, INACTIVE_RECORD = 'F', DUES_TYPE_CODE = ?, DUES_AMOUNT = ? "
                       "WHERE MEMBER_TABLE_ID = ?"));
    // Entries above the office's size are skipped one by one. Stopping at the first would be
    // wrong, as the list is not in key order: with 10 members, key 11 comes second and the eight
    // entries behind it still apply.
    for (const Showcase &s : showcase) {
        if (s.id > options.members)
            continue;
        const bool nonMember = qstrcmp(s.division, NonMemberDivision) == 0;
        // Follows the rule of the bulk load: the licence mark applies to the affiliated, associate
        // and inland divisions, and is null for offshore members and non-members.
        const bool licensable = !nonMember && qstrcmp(s.division, OffshoreDivision) != 0;
        // A non-member gets the exempt dues type and an amount of 0; the others pay 45, the amount
        // of the REGULAR row in the dues structure. loadDemoMoney reads these values later and
        // charges by them.
        update.setValues({QString::fromLatin1(s.division), QString::fromLatin1(s.status),
                          QString(s.checkOff ? u'T' : u'F'),
                          s.employer ? fb::Value(QString::fromLatin1(s.employer)) : fb::Value(),
                          s.vessel ? fb::Value(QString::fromLatin1(s.vessel)) : fb::Value(),
                          QString(s.badAddress ? u'T' : u'F'),
                          licensable ? fb::Value(QStringLiteral("T")) : fb::Value(),
                          nonMember ? QStringLiteral("EXEMPT") : QStringLiteral("REGULAR"),
                          nonMember ? Decimal(0) : Decimal(45), s.id});
        update.execute();
    }
    if (options.members >= PairSecondMember) {
        // encryptId is optional. If it is set, the encrypted number is stored on the first member
        // before the copy below, so the copy carries it to the second along with the plain one.
        if (options.encryptId) {
            const QString number =
                attachment
                    .queryValue(transaction,
                                QStringLiteral("SELECT MEMBER_ID FROM MEMBER WHERE "
                                               "MEMBER_TABLE_ID = ?"),
                                {PairFirstMember})
                    .toString();
            attachment.execute(transaction,
                               QStringLiteral("UPDATE MEMBER SET E_MEMBER_ID = ? WHERE "
                                              "MEMBER_TABLE_ID = ?"),
                               {options.encryptId(number), PairFirstMember});
        }
        // The source is the one row with the first key and the condition fixes the target to the
        // second key, so exactly one row is changed. The first parameter is the source and the
        // second the target; exchanging them would copy the wrong way. Identity, address and
        // phones are copied, while division, employer and dues stay different, as two memberships
        // of one person should be.
        attachment.execute(
            transaction,
            QStringLiteral(
                "MERGE INTO MEMBER M USING (SELECT * FROM MEMBER WHERE MEMBER_TABLE_ID = ?) S "
                "ON M.MEMBER_TABLE_ID = ? WHEN MATCHED THEN UPDATE SET M.MEMBER_ID = S.MEMBER_ID, "
                "M.E_MEMBER_ID = S.E_MEMBER_ID, M.LAST4 = S.LAST4, M.LAST_NAME = S.LAST_NAME, "
                "M.LAST_NAME_MIXED = S.LAST_NAME_MIXED, M.FIRST_NAME = S.FIRST_NAME, "
                "M.FIRST_NAME_MIXED = S.FIRST_NAME_MIXED, M.MI = S.MI, "
                "M.NAME_SUFFIX = S.NAME_SUFFIX, M.NAME_SUFFIX_MIXED = S.NAME_SUFFIX_MIXED, "
                "M.METAPHONE_LAST_NAME = S.METAPHONE_LAST_NAME, M.BIRTHDATE = S.BIRTHDATE, "
                "M.GENDER = S.GENDER, M.ADDRESS_1 = S.ADDRESS_1, "
                "M.ADDRESS_1_MIXED = S.ADDRESS_1_MIXED, M.CITY = S.CITY, "
                "M.CITY_MIXED = S.CITY_MIXED, M.STATE = S.STATE, M.ZIP = S.ZIP, "
                "M.POSTAL_CODE = S.POSTAL_CODE, M.PLUS_4 = S.PLUS_4, "
                "M.HOME_PHONE = S.HOME_PHONE, M.HOME_MOBILE_PHONE = S.HOME_MOBILE_PHONE, "
                "M.HOME_E_MAIL = S.HOME_E_MAIL, M.HOME_E_MAIL_UPPER = S.HOME_E_MAIL_UPPER"),
            {PairFirstMember, PairSecondMember});
    }
    // With no members there is nobody to hang the following rows on, so the function ends here.
    if (options.members < LateFeeMember)
        return;
    const QDate today = rows.today();
    const int m = LateFeeMember;
    // Three notes for three cases: a plain one, a hot one, and below them one whose expiry date
    // passed 30 days ago.
    rows.addNote(m, "GENERAL", QStringLiteral("Asked for a copy of the contract."), {}, false);
    rows.addNote(m, "DUES", QStringLiteral("Late fee owed: remind at the next visit."), {}, true);
    rows.addNote(m, "DISPATCH", QStringLiteral("Not available until the end of last month."),
                 today.addDays(-30), false);
    rows.addCode(m, "VOTER");
    rows.addCode(m, "VOLUNTEER");
    // The two licences lie on either side of the 120-day limit in the LICENSE reminder's query:
    // the one ending in 400 days is not listed, the one ending in 100 days is.
    rows.addLicence(m, "DCK", "CHIEF MATE", today.addDays(400));
    rows.addLicence(m, "UNL", "AB", today.addDays(100));
    // One valid endorsement and one that ended 10 days ago and is marked as deleted, so both
    // states can be seen on the same member.
    rows.addEndorsement(m, "TANKERMAN", today.addDays(700), false);
    rows.addEndorsement(m, "RADAR", today.addDays(-10), true);
    rows.addTaxAndKin(m, QStringLiteral("Maria Example"), "SPOUSE",
                      QStringLiteral("(555) 010-0001"));
    // Records the change from 'P' to 'A' two years ago, which agrees with the active status that
    // the update above has set.
    attachment.execute(transaction,
                       QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                                      "MEMBER_TABLE_ID, ACTIVITY_DATE, CREATE_DATE, USER_CODE, "
                                      "ACTIVITY_CODE, ACTIVITY_DETAIL, PRIOR_VALUE, NEW_VALUE, "
                                      "FIELD_NAME, DELETED, MEMBER_DIVISION_CODE) VALUES (NEXT "
                                      "VALUE FOR MEMBER_ACTIVITY_TABLE_ID, ?, ?, ?, 'DEMO', "
                                      "'STATUS', 'STATUS CHANGE Active', 'P', 'A', "
                                      "'MEMBER_STATUS_CODE', 'F', ?)"),
                       {m, QDateTime(today.addYears(-2), QTime(9, 0)),
                        QDateTime(today.addYears(-2), QTime(9, 0)),
                        QString::fromLatin1(OffshoreDivision)});
    // The dispatch member's key is 10, so an office of 1 to 9 members gets the late-fee rows but
    // not these.
    if (options.members >= DispatchReadyMember)
        loadDemoDispatchReady(attachment, transaction, options, rows);
}

/// The first day of the month after `day`: the demo's schedules start there, so the start-up scan
/// offers nothing on the day the office is made.
QDate firstOfNextMonth(const QDate &day)
{
    // Going back to the first of the month before adding a month avoids the shortening that
    // addMonths does at a month's end. 31 January gives 1 February, and a first of the month gives
    // the first of the next, not the same day.
    return QDate(day.year(), day.month(), 1).addMonths(1);
}

/// The saved automatic processes of the office, one kind after the other: automatic charges and
/// activities, history processing, checks, address verification, mailing exports and report
/// batches. Each kind has a scheduled definition (remind or offer to run, from the first of next
/// month) and one run by hand; the member queries are plain SQL over the demo's divisions.
void loadDemoProcessDefinitions(fb::Attachment &attachment, fb::Transaction &transaction)
{
    // All scheduled definitions start on the same day, at midnight.
    const QDateTime next(firstOfNextMonth(QDate::currentDate()), QTime(0, 0));
    // A null value. In the definitions below, a row with method 'N' has this as its next date,
    // while the rows with 'A' or 'R' have the scheduled one.
    const fb::Value none;
    // Runs one statement with its values in the given transaction. The list must match the
    // question marks of the SQL text in number and order; the constant parts of each kind are
    // written into the text itself.
    const auto row = [&](const char *sql, std::vector<fb::Value> values) {
        attachment.execute(transaction, QString::fromLatin1(sql), values);
    };
    const auto text = [](const char *s) { return fb::Value(QString::fromLatin1(s)); };

    // Automatic charges. The monthly frequency and the reminder on the first are the same for all
    // three, so only the method and the next date tell a scheduled one from one run by hand.
    const char *const charge =
        "INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, DESCRIPTION, CHARGE_CODE, CHARGE_QUERY, "
        "METHOD, FREQUENCY, REMINDER_DAY, NEXT_CHARGE_DATE) VALUES (?, ?, ?, ?, ?, 'M', 'First', "
        "?)";
    // The query is stored as text and not run here. It names the division by its literal code, and
    // it leaves out records marked as inactive.
    row(charge,
        {text("PERMITS"), text("Associate permit fees"), text("4"),
         text("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME FROM MEMBER "
              "M WHERE M.MEMBER_DIVISION_CODE = '9' AND M.MEMBER_STATUS_CODE = 'A' AND "
              "M.INACTIVE_RECORD = 'F'"),
         text("A"), next});
    row(charge, {text("VACATION"), text("Vacation dues, affiliated group"), text("V"),
                 text("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME, "
                      "M.EMPLOYER_CODE FROM MEMBER M WHERE M.MEMBER_DIVISION_CODE = '7' AND "
                      "M.MEMBER_STATUS_CODE = 'A' AND M.INACTIVE_RECORD = 'F'"),
                 text("R"), next});
    // Takes offshore members whose balance on charge 'A' is below zero. That fits the ledger's
    // signs in loadDemoMoney, where a debt is negative, so members with unpaid quarters are found
    // and those who are even are not.
    row(charge,
        {text("LATEFEE"), text("Late fees, offshore members behind on dues"), text("1"),
         text("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME FROM MEMBER "
              "M JOIN MEMBER_CHARGE_STATUS S ON S.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND "
              "S.CHARGE_CODE = 'A' WHERE M.MEMBER_DIVISION_CODE = '1' AND "
              "M.MEMBER_STATUS_CODE = 'A' AND S.CHARGE_BALANCE < 0"),
         text("N"), none});

    const char *const activity =
        "INSERT INTO AUTO_ACTIVITY (AUTO_ACTIVITY_CODE, ACTIVITY_CODE, DESCRIPTION, "
        "ACTIVITY_QUERY, INCLUDE_PAYMENT, PAYMENT_METHOD, CHARGE_METHOD, CHARGE_CODE, "
        "CHARGE_QUANTITY, METHOD, FREQUENCY, REMINDER_DAY, NEXT_ACTIVITY_DATE) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, 'M', 'First', ?)";
    // Selects active check-off members of the PACTANK employer, which is the employer the showcase
    // gives to member 11. In an office of at least 11 members the query therefore has a result.
    row(activity, {text("PACTANK"), text("X"), text("Pacific Tanker check-off payments"),
                   text("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME FROM "
                        "MEMBER M WHERE M.EMPLOYER_CODE = 'PACTANK' AND M.DUES_CHECK_OFF = 'T' AND "
                        "M.MEMBER_STATUS_CODE = 'A'"),
                   text("T"), text("T"), text("N"), text("A"), none, text("A"), next});
    // loadDemoData already writes deceased members with an inactive record, so this finds those
    // who are marked as deceased later while their record is still active.
    row(activity, {text("INACTIVE"), text("CN-IR"), text("Make deceased members' records inactive"),
                   text("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME FROM "
                        "MEMBER M WHERE M.MEMBER_STATUS_CODE = 'D' AND M.INACTIVE_RECORD = 'F'"),
                   text("F"), text("N"), text("N"), none, none, text("R"), next});
    // The one activity definition with a charge quantity, here 1 of charge '2'. The other two
    // leave the quantity null.
    row(activity, {text("INITIATE"), text("N"), text("Initiation of applicants"),
                   text("SELECT M.MEMBER_TABLE_ID, M.MEMBER_ID, M.LAST_NAME, M.FIRST_NAME FROM "
                        "MEMBER M WHERE M.MEMBER_TYPE_CODE = 'APPLICANT' AND "
                        "M.MEMBER_STATUS_CODE = 'A'"),
                   text("T"), text("C"), text("C"), text("2"), 1, text("N"), none});

    // History processing records the hourly rate the vacation dues are figured from.
    row("INSERT INTO MEMBER_HISTORY_STRUCTURE (FIELD_CODE, CHARGE_CODE, TABLE_NAME, FIELD_NAME, "
        "DESCRIPTION, FIELD_ORDER, CALC_FIELD, INTERACTIVE) VALUES ('RATE', 'V', 'MEMBER_WORK', "
        "'RATE', 'Hourly rate', 1, 'F', 'F')",
        {});
    // Fills the setting only where it is empty, so a value that the schema brought along is kept.
    row("UPDATE CHARGE_TYPE SET DATE_VARIABLE_TYPE = 'M' WHERE CHARGE_CODE = 'V' AND "
        "DATE_VARIABLE_TYPE IS NULL",
        {});
    // The history definitions all belong to charge 'V', the same code as the structure row above,
    // so the recorded rate and the vacation dues fit together.
    const char *const history =
        "INSERT INTO AUTO_MEMBER_HISTORY (AUTO_HISTORY_CODE, DESCRIPTION, CHARGE_CODE, "
        "SELECT_QUERY, FREQUENCY, METHOD, REMINDER_DAY, NEXT_CHARGE_DATE) VALUES (?, ?, 'V', ?, "
        "'M', ?, 'First', ?)";
    // A template for the two queries below. The division is put into the text, since the finished
    // query is itself stored as a value and has no parameters of its own. The rates come from
    // MEMBER_WORK, which the bulk load fills for each member.
    const char *const rateQuery =
        "SELECT M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME, W.RATE FROM MEMBER M JOIN "
        "MEMBER_WORK W ON W.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID WHERE M.MEMBER_DIVISION_CODE = "
        "'%1' AND M.MEMBER_STATUS_CODE = 'A'";
    // The values here use the division constants, unlike the other saved queries of this function,
    // which have the codes written in.
    row(history,
        {text("RATES7"), text("Hourly rates, affiliated group"),
         QString::fromLatin1(rateQuery).arg(QLatin1String(AffiliatedDivision)), text("R"), next});
    row(history,
        {text("RATES3"), text("Hourly rates, inland division"),
         QString::fromLatin1(rateQuery).arg(QLatin1String(InlandDivision)), text("N"), none});

    // Check definitions have two schedules, one for making the checks and one for exporting them,
    // each with its own method and next date.
    const char *const check =
        "INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, DESCRIPTION, CHECKING_ACCOUNT, EXPENSE_ACCOUNT, "
        "CHECK_AMOUNT_TYPE, CHECK_AMOUNT, FIELD_NAME, USE_MEMBER_ADDRESS, CHECK_QUERY, METHOD, "
        "FREQUENCY, REMINDER_DAY, NEXT_CHECK_DATE, METHOD_EXPORT, FREQUENCY_EXPORT, DAY_EXPORT, "
        "NEXT_CHECK_DATE_EXPORT) VALUES (?, ?, '1010', ?, ?, ?, ?, 'T', ?, ?, ?, 'First', ?, ?, "
        "'M', 'First', ?)";
    // A fixed amount: type 'F' goes with 50 and no field name. loadDemoProcessResults writes
    // checks of the same code, amount and selection, so the definition and its past results agree.
    row(check, {text("PENSION"), text("Pensioners' holiday bonus"), text("6150"), text("F"),
                Decimal(50), none,
                text("SELECT M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME FROM MEMBER M WHERE "
                     "M.PENSIONER = 'T' AND M.MEMBER_STATUS_CODE = 'R'"),
                text("R"), text("Y"), next, text("R"), next});
    // Here the amount comes from the query: type 'D' goes with a field name and no amount. The
    // name must equal the column alias in the query, RELIEF_AMOUNT, which delivers 75.00 for each
    // member selected.
    row(check, {text("RELIEF"), text("Strike relief, inland division"), text("6200"), text("D"),
                none, text("RELIEF_AMOUNT"),
                text("SELECT M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME, CAST(75 AS "
                     "NUMERIC(9,2)) AS RELIEF_AMOUNT FROM MEMBER M WHERE "
                     "M.MEMBER_DIVISION_CODE = '3' AND M.MEMBER_STATUS_CODE = 'A'"),
                text("N"), text("M"), none, text("N"), none});

    // Address verification. The six flags after the target type turn the address part and the
    // district part on or off, and the rows below use one part or the other.
    const char *const verify =
        "INSERT INTO AUTO_VERIFY (AUTO_VERIFY_CODE, DESCRIPTION, TARGET_TYPE, VERIFY_ADDRESS, "
        "ADDRESS_OPTION, ZIP_OPTION, STANDARDIZE_OPTION, VERIFY_DISTRICT, CONG_OPTION, "
        "STATE_LEG_OPTION, SELECT_QUERY, METHOD, FREQUENCY, REMINDER_DAY, NEXT_VERIFY_DATE) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'M', 'First', ?)";
    // Picks active members whose mail came back. Showcase member 7 has that mark, so an office of
    // at least seven members has a case.
    row(verify, {text("RETURNED"), text("Returned mail, active members"), text("M"), text("T"),
                 text("T"), text("T"), text("T"), text("F"), text("F"), text("F"),
                 text("SELECT * FROM MEMBER WHERE BAD_ADDRESS = 'T' AND MEMBER_STATUS_CODE = 'A'"),
                 text("R"), next});
    // Selects by report code and uses EXISTS, so a member appears once. The late-fee member is
    // given the VOTER code by hand and is found in any office that has members.
    row(verify, {text("DISTRICTS"), text("Voting districts of registered voters"), text("M"),
                 text("F"), text("F"), text("F"), text("F"), text("T"), text("T"), text("T"),
                 text("SELECT M.* FROM MEMBER M WHERE EXISTS (SELECT 1 FROM MEMBER_CODE C WHERE "
                      "C.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND C.CATEGORY_CODE = 'VOTER')"),
                 text("N"), none});
    // The target type is 'E' and the query reads EMPLOYER, so the two have to be changed together.
    row(verify, {text("EMPLOYERS"), text("Employer addresses"), text("E"), text("T"), text("T"),
                 text("T"), text("F"), text("F"), text("F"), text("F"),
                 text("SELECT * FROM EMPLOYER WHERE INACTIVE_RECORD = 'F'"), text("N"), none});

    const char *const mailing =
        "INSERT INTO AUTO_EXPORT (AUTO_EXPORT_CODE, DESCRIPTION, SOURCE_TYPE, EXPORT_TYPE, "
        "UPDATE_CODE, SELECT_QUERY, METHOD, FREQUENCY, REMINDER_DAY, NEXT_EXPORT_DATE) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, 'First', ?)";
    // Leaves out members who refuse mail or whose address is bad, and takes only those with the
    // NEWSLETTER code. Testing the code with EXISTS keeps a member from being listed twice.
    row(mailing,
        {text("NEWSLETTER"), text("Newsletter by post"), text("A"), text("E"), text("NEWSLETTER"),
         text("SELECT M.* FROM MEMBER M WHERE M.NO_MAIL = 'F' AND M.BAD_ADDRESS = 'F' "
              "AND EXISTS (SELECT 1 FROM MEMBER_CODE C WHERE C.MEMBER_TABLE_ID = "
              "M.MEMBER_TABLE_ID AND C.CATEGORY_CODE = 'NEWSLETTER')"),
         text("R"), text("Q"), next});
    // A mailing list carries names and home addresses only: never the government ID or the
    // birth date.
    row(mailing,
        {text("ACTIVE"), text("Active members, home addresses"), text("M"), text("C"), none,
         text("SELECT MEMBER_TABLE_ID, FIRST_NAME, MI, LAST_NAME, NAME_SUFFIX, "
              "ADDRESS_1, ADDRESS_2, CITY, STATE, ZIP, PLUS_4, CARRIER_ROUTE, "
              "DELIVERY_POINT, BOOK_NUMBER FROM MEMBER WHERE MEMBER_STATUS_CODE = 'A' "
              "AND NO_MAIL = 'F'"),
         text("N"), text("M"), none});
    // Lists employers that are not marked as inactive, so OLDLINE does not appear.
    row(mailing,
        {text("EMPLOYERS"), text("Employers"), text("E"), text("B"), none,
         text("SELECT * FROM EMPLOYER WHERE INACTIVE_RECORD = 'F'"), text("N"), text("M"), none});

    // Report batches name a batch file by its file name only; nothing here checks that the file
    // exists.
    const char *const report =
        "INSERT INTO AUTO_REPORT (AUTO_REPORT_CODE, DESCRIPTION, BATCH_FILE, PAUSE_ON_RUN, METHOD, "
        "FREQUENCY, REMINDER_DAY, NEXT_RUN_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    row(report, {text("MONTHEND"), text("Month-end dues reports"), text("MonthEnd.srb"), text("F"),
                 text("R"), text("M"), text("First"), next});
    // Run by hand, with a pause and no next date; the month-end batch before it is scheduled and
    // does not pause.
    row(report, {text("YEAREND"), text("Year-end statements"), text("YearEnd.srb"), text("T"),
                 text("N"), text("Y"), text("Last"), none});

    // The clerk is reminded of the day-to-day runs; the administrator of every kind.
    for (const char *process : {"A", "C", "R", "X"})
        row("INSERT INTO PROCESS_ROLE (PROCESS_CODE, USER_ROLE) VALUES (?, 'CLERK')",
            {text(process)});
    // Roles do not inherit from one another here, so the administrator's list repeats the clerk's
    // four codes and adds 'H', 'K', 'E' and 'V'.
    for (const char *process : {"A", "H", "C", "K", "E", "R", "X", "V"})
        row("INSERT INTO PROCESS_ROLE (PROCESS_CODE, USER_ROLE) VALUES (?, 'ADM')",
            {text(process)});
}

/// Reminders, notices and tasks: the groups and types the roles may use, and a few tasks on the
/// showcase members and the office.
void loadDemoRemindersAndTasks(fb::Attachment &attachment, fb::Transaction &transaction,
                               const DemoOptions &options)
{
    // Groups come before the types that name them. The queries are stored as text inside SQL
    // literals, so each quote in them is doubled: ''F'' arrives in the table as 'F'. The group
    // tables are filled without column names and depend on their column order.
    const char *const rows[] = {
        "INSERT INTO REMINDER_GROUP VALUES ('DUES', 'Dues follow-up')",
        "INSERT INTO REMINDER_GROUP VALUES ('CREDENTIALS', 'Credentials')",
        "INSERT INTO REMINDER_GROUP VALUES ('OFFICE', 'Office tasks')",
        "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION, "
        "KEY_FIELD, DESCRIPTION_FIELD, FORM_NAME, SEARCH_FIELD, FORM_ACTION, REMINDER_QUERY) "
        "VALUES ('LATEFEE', 'DUES', 'Members owing a late fee', 'MEMBER_NAME', 'MEMBER_ID', "
        "'TMemberForm', 'MEMBER_TABLE_ID', 'SEARCH', 'SELECT FIRST 50 M.MEMBER_TABLE_ID, "
        "M.MEMBER_ID, M.LAST_NAME || '', '' || M.FIRST_NAME AS MEMBER_NAME FROM MEMBER M JOIN "
        "MEMBER_CHARGE_STATUS S ON S.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND S.CHARGE_CODE = ''1'' "
        "WHERE S.CHARGE_BALANCE <> 0 ORDER BY 3')",
        "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION, "
        "KEY_FIELD, DESCRIPTION_FIELD, FORM_NAME, SEARCH_FIELD, FORM_ACTION, REMINDER_QUERY) "
        "VALUES ('LICENSE', 'CREDENTIALS', 'Licenses expiring within four months', "
        "'MEMBER_NAME', 'LICENSE', 'TMemberForm', 'MEMBER_TABLE_ID', 'SEARCH', 'SELECT FIRST 50 "
        "M.MEMBER_TABLE_ID, M.LAST_NAME || '', '' || M.FIRST_NAME AS MEMBER_NAME, "
        "L.LICENSE_TYPE || '' '' || L.RATING_CODE AS LICENSE FROM MEMBER_LICENSE L JOIN MEMBER M "
        "ON M.MEMBER_TABLE_ID = L.MEMBER_TABLE_ID WHERE L.EXPIRATION_DATE BETWEEN CURRENT_DATE "
        "AND CURRENT_DATE + 120 ORDER BY L.EXPIRATION_DATE')",
        "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION, "
        "KEY_FIELD, DESCRIPTION_FIELD, USER_MATCH_FIELD, REMINDER_QUERY) VALUES ('OVERDUE', "
        "'OFFICE', 'Overdue tasks', 'TASK_TITLE', 'STAFF_CODE', 'STAFF_CODE', 'SELECT "
        "TASK_TABLE_ID, TASK_TITLE, STAFF_CODE FROM TASK WHERE COMPLETED = ''F'' AND DUE_DATE < "
        "CURRENT_DATE ORDER BY DUE_DATE')",
        "INSERT INTO NOTICE_GROUP VALUES ('DUES', 'Dues notices')",
        "INSERT INTO NOTICE_GROUP VALUES ('MEMBER', 'Member record notices')",
        "INSERT INTO NOTICE_GROUP VALUES ('DISPATCH', 'Dispatch notices')",
        "INSERT INTO TASK_GROUP VALUES ('M', 'Member tasks')",
        "INSERT INTO TASK_GROUP VALUES ('G', 'Grievance tasks')",
        "INSERT INTO TASK_GROUP VALUES ('D', 'Directory tasks')",
        "INSERT INTO TASK_GROUP VALUES ('X', 'Miscellaneous tasks')",
        "INSERT INTO TASK_TYPE_CODE VALUES ('CALL', 'Phone call')",
        "INSERT INTO TASK_TYPE_CODE VALUES ('LETTER', 'Letter to send')",
        "INSERT INTO TASK_TYPE_CODE VALUES ('FOLLOWUP', 'Follow-up')",
        "INSERT INTO TASK_TYPE_CODE VALUES ('ORDER', 'Order supplies')"};
    for (const char *row : rows)
        attachment.execute(transaction, QString::fromLatin1(row));

    // Both roles see the dues and office groups; only the administrator the credentials group,
    // the dispatch notices and the grievance and directory tasks.
    const auto grant = [&](const char *table, const char *columns, const char *role,
                           std::initializer_list<const char *> codes) {
        // The role comes first and the codes follow, in the order of the columns given. Table and
        // column names cannot be parameters in SQL and are put into the text; here they come from
        // literals in this function.
        std::vector<fb::Value> values{QString::fromLatin1(role)};
        for (const char *code : codes)
            values.emplace_back(QString::fromLatin1(code));
        // Handles one or two codes: a group alone gives (?, ?), a group with a type gives (?, ?,
        // ?). A third code would need another question mark, as the text adds only one.
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO %1 (USER_ROLE, %2) VALUES (?, ?%3)")
                               .arg(QLatin1String(table), QLatin1String(columns),
                                    codes.size() > 1 ? QStringLiteral(", ?") : QString()),
                           values);
    };
    for (const char *role : {"CLERK", "ADM"}) {
        const bool admin = qstrcmp(role, "ADM") == 0;
        for (const auto &[group, type] :
             {std::pair{"DUES", "LATEFEE"}, std::pair{"CREDENTIALS", "LICENSE"},
              std::pair{"OFFICE", "OVERDUE"}}) {
            // Skips both the group and its type for the clerk, so the clerk has no type whose
            // group is missing.
            if (!admin && qstrcmp(group, "CREDENTIALS") == 0)
                continue;
            // The group is granted before the type that belongs to it. The clerk ends with two
            // reminder groups, the administrator with three.
            grant("REMINDER_GROUP_ROLE", "REMINDER_GROUP_CODE", role, {group});
            grant("REMINDER_TYPE_ROLE", "REMINDER_GROUP_CODE, REMINDER_TYPE_CODE", role,
                  {group, type});
        }
        // The clerk gets the dues and member notices, the administrator the dispatch notices as
        // well.
        for (const char *group : {"DUES", "MEMBER", "DISPATCH"}) {
            if (admin || qstrcmp(group, "DISPATCH") != 0)
                grant("NOTICE_GROUP_ROLE", "NOTICE_GROUP_CODE", role, {group});
        }
        for (const char *group : {"M", "G", "D", "X"}) {
            // The codes are single letters, so looking at the first character is enough. A longer
            // code beginning with M or X would be granted to the clerk as well.
            if (admin || *group == 'M' || *group == 'X')
                grant("TASK_GROUP_ROLE", "TASK_GROUP_CODE", role, {group});
        }
    }

    // Tasks keep the small keys; the task window draws large random ones for new tasks.
    struct Task
    {
        // A member key, or 0 for a task that belongs to the office and not to a member. 0 is
        // stored as null.
        int member;
        const char *title;
        const char *type;
        // Null means that nobody has been given the task yet.
        const char *staff;
        // Counted from the day of loading; a negative number is a due date in the past.
        int dueInDays;
        bool completed;
    };
    // Chosen to cover the states of a task. The check-off task was due two days ago and is still
    // open, so the OVERDUE reminder finds it; the contract letter is also past its date but
    // completed, so the reminder leaves it out.
    const Task tasks[] = {
        {LateFeeMember, "Call about the late fee", "CALL", "DEMO", 7, false},
        {LateFeeMember, "Send a copy of the contract", "LETTER", "DEMO", -12, true},
        {7, "Confirm the mailing address", "FOLLOWUP", nullptr, 3, false},
        {CheckOffMember, "Check the check-off deduction with the employer", "FOLLOWUP", "DEMO", -2,
         false},
        {0, "Order membership cards", "ORDER", "DEMO", 14, false},
        {0, "Book the hall for the next meeting", "CALL", nullptr, 21, false}};
    const QDate today = QDate::currentDate();
    fb::Statement task(
        attachment, transaction,
        QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, MEMBER_TABLE_ID, TASK_TITLE, "
                       "TASK_DESCRIPTION, TASK_TYPE_CODE, STAFF_CODE, ISSUING_STAFF_CODE, "
                       "COMPLETED, DUE_DATE, COMPLETED_DATE) VALUES (?, ?, ?, ?, ?, ?, 'DEMO', ?, "
                       "?, ?)"));
    int key = 0;
    // The key is raised only for tasks that are written, so skipped ones leave no gaps. Office
    // tasks have member 0, pass the size test and appear even in an empty office.
    for (const Task &t : tasks) {
        if (t.member > options.members)
            continue;
        const QDateTime due(today.addDays(t.dueInDays), QTime(17, 0));
        // The description is the title with a full stop. A completed task gets a completion time
        // one day before it was due: due 12 days ago, done 13 days ago.
        task.setValues({++key, t.member ? fb::Value(t.member) : fb::Value(),
                        QString::fromLatin1(t.title), QString::fromLatin1(t.title) + u'.',
                        QString::fromLatin1(t.type),
                        t.staff ? fb::Value(QString::fromLatin1(t.staff)) : fb::Value(),
                        QString(t.completed ? u'T' : u'F'), due,
                        t.completed ? fb::Value(due.addDays(-1)) : fb::Value()});
        task.execute();
    }
}

/// Rows the processes leave behind: the holiday bonus checks of the pensioners (last year's
/// exported, this year's waiting for export), two vacation dues batches of open items the
/// "Delete Charges & Batches" window can take back, and letters of recommendation. A fixed few
/// whatever the office's size.
void loadDemoProcessResults(fb::Attachment &attachment, fb::Transaction &transaction,
                            const DemoOptions &options)
{
    // The function must run after loadDemoMoney, because its charges take their keys from the
    // sequence which that function moves past its own rows.
    const QDate today = QDate::currentDate();
    std::vector<int> pensioners;
    // The condition is the same as in the saved PENSION query. A small office may have fewer than
    // five pensioners or none, and then fewer or no checks are written.
    for (const fb::Value &v : attachment.queryColumn(
             transaction, QStringLiteral("SELECT FIRST 5 MEMBER_TABLE_ID FROM MEMBER WHERE "
                                         "PENSIONER = 'T' AND MEMBER_STATUS_CODE = 'R' ORDER BY "
                                         "MEMBER_TABLE_ID")))
        pensioners.push_back(v.toInt());
    // The name and address are copied from the member into the check, so a later change of address
    // does not alter a check already made. The parameters in the select list are cast because
    // Firebird has no column there from which to take their type.
    fb::Statement check(
        attachment, transaction,
        QStringLiteral(
            "INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, "
            "AUTO_CHECK_CODE, CREATION_DATE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, "
            "LAST_NAME, FIRST_NAME, MI, NAME_SUFFIX, ADDRESS_1, CITY, STATE, ZIP, "
            "PLUS_4, MAIL) SELECT CAST(? AS INTEGER), M.MEMBER_TABLE_ID, 'PENSION', CAST(? AS "
            "TIMESTAMP), CAST(? AS TIMESTAMP), 50, CAST(? AS VARCHAR(1)), "
            "M.LAST_NAME, M.FIRST_NAME, M.MI, M.NAME_SUFFIX, M.ADDRESS_1, M.CITY, "
            "M.STATE, M.ZIP, M.PLUS_4, 'T' FROM MEMBER M WHERE M.MEMBER_TABLE_ID = ?"));
    int checkKey = 0;
    // Last year's checks come first. With five pensioners, keys 1 to 5 are the exported ones and 6
    // to 10 are those made three days ago and still to be exported.
    for (const bool exported : {true, false}) {
        const QDate made = exported ? today.addYears(-1) : today.addDays(-3);
        for (const int member : pensioners) {
            check.setValues({++checkKey, QDateTime(made, QTime(10, 0)),
                             QDateTime(made.addDays(2), QTime(0, 0)),
                             QString(exported ? u'T' : u'F'), member});
            check.execute();
        }
    }

    // Up to six active members of the affiliated group with their employers. Both monthly batches
    // use this list, so the same members appear in each.
    std::vector<std::pair<int, QString>> affiliated;
    {
        // Inside this block the name stands for the statement and hides demo::pick. The block also
        // ends the cursor before the inserts begin.
        fb::Statement pick(attachment, transaction,
                           QStringLiteral("SELECT FIRST 6 MEMBER_TABLE_ID, EMPLOYER_CODE FROM "
                                          "MEMBER WHERE MEMBER_DIVISION_CODE = ? AND "
                                          "MEMBER_STATUS_CODE = 'A' ORDER BY MEMBER_TABLE_ID"));
        pick.setValues({QString::fromLatin1(AffiliatedDivision)});
        fb::ResultSet r = pick.openCursor();
        while (r.fetchNext())
            affiliated.emplace_back(r.asInt(0), r.isNull(1) ? QString() : r.asString(1));
    }
    // The key comes from the sequence inside the insert, and RETURNING hands it back, since the
    // charges need it.
    fb::Statement batch(attachment, transaction,
                        QStringLiteral("INSERT INTO CHARGE_BATCH (CHARGE_BATCH_TABLE_ID, "
                                       "BATCH_CODE, BATCH_DATE, BATCH_PERIOD, BATCH_OWNER, "
                                       "RECONCILED) VALUES (NEXT VALUE FOR CHARGE_BATCH_TABLE_ID, "
                                       "?, ?, ?, 'DEMO', 'F') RETURNING CHARGE_BATCH_TABLE_ID"));
    // The amount is fixed at 18 and the rows are not applied, so they stay open items. They carry
    // the batch's key and no transaction, which is what sets them apart from the lines in
    // loadDemoMoney.
    fb::Statement charge(
        attachment, transaction,
        QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                       "CHARGE_BATCH_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE, CHARGE_QUANTITY, "
                       "CHARGE_AMOUNT, CHARGE_DATE, CHARGE_PERIOD, PAID_FROM_DATE, "
                       "PAID_THRU_DATE, APPLIED, CONTROL_FLAG, EMPLOYER_CODE, CHARGE_ORIGIN) "
                       "VALUES (NEXT VALUE FOR CHARGE_TABLE_ID, ?, ?, 'V', ?, 1, 18, ?, ?, ?, "
                       "?, 'F', 0, ?, 'O')"));
    // The two months before this one, older first; each member is charged through the last.
    const QDate thisMonth(today.year(), today.month(), 1);
    for (const int monthsBack : {2, 1}) {
        // Without affiliated members there would be two batches with no charges in them, so none
        // is made.
        if (affiliated.empty())
            break;
        // In March 2025, 2 gives 1 to 31 January with a batch dated 1 February, and 1 gives 1 to
        // 28 February with a batch dated 1 March. The batch is dated the first day after the month
        // it charges.
        const QDate from = thisMonth.addMonths(-monthsBack);
        const QDate thru = from.addMonths(1).addDays(-1);
        const QDateTime made(from.addMonths(1), QTime(8, 30));
        batch.setValues({QStringLiteral("Vacation dues ") + thru.toString(QStringLiteral("M/yyyy")),
                         made, thru});
        batch.execute();
        // Read right after the execution, while the returned row still belongs to this batch; the
        // next execution replaces it.
        const int batchId = batch.outputRow().asInt(0);
        for (const auto &[member, employer] : affiliated) {
            // The division goes in as the subcode, as on the dues lines. An employer that was null
            // in the member row came through as an empty text and is turned back into null here.
            charge.setValues({member, batchId, QString::fromLatin1(AffiliatedDivision), made, thru,
                              from, thru, employer.isEmpty() ? fb::Value() : fb::Value(employer)});
            charge.execute();
        }
    }
    // The day before this month begins, which is also the end of the newer batch. The paid-through
    // row written for each member therefore agrees with the last charge.
    const QDate chargedThru = thisMonth.addDays(-1);
    for (const auto &[member, employer] : affiliated)
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, "
                                          "CHARGE_CODE, CHARGE_THRU_DATE) VALUES (?, 'V', ?)"),
                           {member, QDateTime(chargedThru, QTime(0, 0))});

    // Letters from the vessels the affiliated and associate showcase members sailed on.
    struct Letter
    {
        // Letters refer to members 3 and 5, whose division, employer and vessel loadDemoShowcase
        // has fixed. The notes name vessels that belong to those employers.
        int member;
        int monthsAgo;
        int days;
        const char *type;
        const char *note;
    };
    const Letter letters[] = {{3, 20, 90, "QUALIFIED", "Tug Alpha, deckhand"},
                              {3, 9, 120, "QUALIFIED", "Tug Alpha, relief mate"},
                              {3, 4, 30, "NON-QUALIFIED", "Tug Bravo, short trip"},
                              {5, 6, 60, "NOT RECOMMENDED", "MV Sound: late for watch"},
                              {5, 2, 45, "QUALIFIED", "MV Sound, oiler"}};
    for (const Letter &l : letters) {
        // In an office of three or four members only the letters of member 3 are written.
        if (l.member > options.members)
            continue;
        const QDate start = today.addMonths(-l.monthsAgo);
        // Both the first and the last day count: 30 days from 1 March end on 30 March.
        const QDate end = start.addDays(l.days - 1);
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO MEMBER_LETTER (ID, MEMBER_TABLE_ID, "
                                          "LETTER_DATE, START_DATE, END_DATE, DURATION, "
                                          "LETTER_TYPE, NOTES) VALUES (NEXT VALUE FOR "
                                          "GEN_MEMBER_LETTER_ID, ?, ?, ?, ?, ?, ?, ?)"),
                           {l.member, end.addDays(3), start, end, l.days + 1,
                            QString::fromLatin1(l.type), QString::fromLatin1(l.note)});
    }
}

/// A generated code of the office: membership card numbers, an old range used up and closed and
/// the range in use, which has handed out the demo members' cards. Each range counts with its
/// own generator through a small procedure, named as the generated-code window names them, so
/// the window finds them whole. The engine uses new metadata only after a commit, so each piece
/// of DDL is committed on its own after the office's rows.
void loadDemoCodeRanges(fb::Attachment &attachment, const DemoOptions &options)
{
    // One block of card numbers. The last number assigned says how much is used up and becomes the
    // restart value of the range's own sequence.
    struct Range
    {
        int id;
        int first;
        int last;
        int lastAssigned;
        bool active;
    };
    // The first range is used up, as its last assigned number equals its end. The second agrees
    // with loadDemoData, which gives member i the card 20000 + i: with 500 members the last one is
    // 20500. The member count must stay at or below 479999 for the cards to fit.
    const Range ranges[] = {{1, 1, 19999, 19999, false},
                            {2, 20001, 499999, 20000 + options.members, true}};
    {
        // The descriptions of both ranges are committed together before any of the metadata is
        // made. A failure later on would leave ranges that name a sequence or procedure not yet
        // created.
        fb::Transaction transaction(attachment);
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO GENERATOR_NUM (GENERATOR_CODE, DESCRIPTION, "
                                          "REUSE_DISCARDS, REMINDER_MINIMUM) VALUES ('CARD', "
                                          "'Membership card numbers', 'T', 100)"));
        for (const Range &r : ranges) {
            // The quoted column names are words that also have a meaning in SQL. The range in use
            // has no disable date, the closed one was disabled a year ago. The stored generator
            // and procedure names must match those the loop below creates.
            attachment.execute(
                transaction,
                QStringLiteral("INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, \"FIRST\", "
                               "\"LAST\", \"INTERVAL\", RESTART_AT_BLOCK_END, ACTIVE_RANGE, "
                               "DISABLE_DATE, GENERATOR_NAME, GENERATOR_PROC) VALUES ('CARD', ?, "
                               "?, ?, 1, 'F', ?, ?, ?, ?)"),
                {r.id, r.first, r.last, QString(r.active ? u'T' : u'F'),
                 r.active ? fb::Value() : fb::Value(QDate::currentDate().addYears(-1)),
                 QStringLiteral("CARD_GEN%1").arg(r.id),
                 QStringLiteral("CARD_GEN%1_PROC").arg(r.id)});
        }
        transaction.commit();
    }
    for (const Range &r : ranges) {
        const QString generator = QStringLiteral("CARD_GEN%1").arg(r.id);
        // The order is fixed: the sequence has to exist before it can be restarted, and the
        // procedure refers to it. The single arg() call fills both places of %1 in the procedure's
        // text. SUSPEND lets the procedure be read with a SELECT, which returns one row with the
        // new value.
        for (const QString &ddl :
             {QString(QStringLiteral("CREATE SEQUENCE ") + generator),
              QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2")
                  .arg(generator)
                  .arg(r.lastAssigned),
              QStringLiteral("CREATE PROCEDURE %1_PROC (INC INTEGER) RETURNS (NEXT_VALUE INTEGER) "
                             "AS BEGIN NEXT_VALUE = GEN_ID(%1, :INC); SUSPEND; END")
                  .arg(generator)}) {
            // A transaction for each statement, so the sequence is committed by the time the next
            // statement uses it.
            fb::Transaction transaction(attachment);
            attachment.executeImmediate(transaction, ddl);
            transaction.commit();
        }
    }
}

} // namespace

// Fills a database that already has the schema. Rows up to the financial periods, folders and role
// rights share one transaction, so an exception before its commit leaves none of them committed,
// though folders and files already made on disk remain. It is meant for an empty office, as the
// keys start at 1.
void loadDemoData(fb::Attachment &attachment, const DemoOptions &options)
{
    // The main generator. The same seed gives the same sequence, so a draw that is added, removed
    // or moved in the loop changes everything drawn after it, for that member and for those that
    // follow.
    QRandomGenerator random(options.seed);
    fb::Transaction transaction(attachment);

    // One statement for all members. The values bound in the loop follow this column list by
    // position, so a new column must be put at the same place in both and needs another question
    // mark.
    fb::Statement insert(
        attachment, transaction,
        QStringLiteral(
            "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST4, LAST_NAME, "
            "LAST_NAME_MIXED, FIRST_NAME, FIRST_NAME_MIXED, MI, ADDRESS_1, CITY, "
            "STATE, ZIP, COUNTRY, HOME_PHONE, HOME_MOBILE_PHONE, HOME_E_MAIL, "
            "HOME_E_MAIL_UPPER, BIRTHDATE, GENDER, MEMBER_DIVISION_CODE, "
            "MEMBER_TYPE_CODE, MEMBER_STATUS_CODE, DUES_TYPE_CODE, DUES_AMOUNT, "
            "CREDIT_BALANCE, LOCAL_CODE, PORT_CODE, INACTIVE_RECORD, MEMBER_DATE, "
            "SENIORITY_DATE, CREATE_DATE, CREATE_USER, ADDRESS_1_MIXED, CITY_MIXED, "
            "POSTAL_CODE, PLUS_4, ADDRESS_CHANGE_DATE, BAD_ADDRESS, NO_MAIL, MAG_OPT_OUT, "
            "ALTERNATE_PHONE, BIRTHPLACE, DUES_CHECK_OFF, PENSIONER, PENSION_CODE, "
            "APPLICANT_DATE, CARD_NUMBER, BOOK_NUMBER, KRQ_ID, CREATION_DATE, CREATED_BY, "
            "NAME_SUFFIX, NAME_SUFFIX_MIXED, METAPHONE_LAST_NAME, EMPLOYER_CODE, VESSEL_CODE, "
            "LICENSE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?)"));
    // A block that fills MEMBER_UNION and MEMBER_WORK in one execution. Later steps rely on both
    // rows: the dispatch member's document paths are an update of the first, and the hourly rate
    // queries read the second.
    fb::Statement subRows(
        attachment, transaction,
        QStringLiteral(
            "EXECUTE BLOCK (ID INTEGER = ?, RATE NUMERIC(15,4) = ?, DL VARCHAR(35) = ?, "
            "DLSTATE VARCHAR(2) = ?) AS BEGIN "
            "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID, NON_COMPLIANT, DRIVERS_LICENSE_NO, "
            "DRIVERS_LICENSE_STATE) VALUES (:ID, 'F', :DL, :DLSTATE); "
            "INSERT INTO MEMBER_WORK (MEMBER_TABLE_ID, RATE) VALUES (:ID, :RATE); END"));
    // The columns added to the member record draw from a generator of their own, so the office
    // the first seed makes (names, places, statuses) stays the same.
    QRandomGenerator more(options.seed ^ 0x5eed5eedu);
    // Divisions, employers and vessels draw from a third one, for the same reason.
    QRandomGenerator work(options.seed ^ 0xd1f15eedu);
    // Drawn from the second generator, for about one member in 25.
    const char *const suffixes[] = {"JR", "SR", "III"};
    // The code tables go first, so employers, vessels and categories are there before members
    // refer to them.
    loadDemoCodeTables(attachment, transaction);
    // Shared by the bulk loop and the showcase, so its note keys run on from one to the other
    // without repeating.
    DemoFormRows formRows(attachment, transaction);

    // A fixed day instead of the clock, so the membership dates of the bulk members do not depend
    // on when the office is made. Parts that must look current, such as money, notes and tasks,
    // use the real date.
    const QDate today(2026, 12, 1);
    // The loop counter is the member's key, so the keys run from 1 to the member count without
    // gaps. The showcase constants and the rules by remainder depend on that.
    for (int i = 1; i <= options.members; ++i) {
        const QString last = QString::fromLatin1(pick(random, lastNames));
        const QString first = QString::fromLatin1(pick(random, firstNames));
        const City &city = pick(random, cities);
        random.bounded(7); // kept so the rest of the office draws as before
        // Plausible government IDs in the picture ###-##-####, one per member.
        const QString idDigits = QStringLiteral("%1").arg(
            100000000 + (qint64(i) * 7919) % 800000000, 9, 10, QLatin1Char('0'));
        // Member 1 has the digits 100007919 and gets 100-00-7919. The step 7919 shares no factor
        // with 800000000, so numbers do not repeat below that many members, and the result always
        // has nine digits because it lies between 100000000 and 899999999.
        const QString memberId =
            idDigits.left(3) + u'-' + idDigits.mid(3, 2) + u'-' + idDigits.mid(5);
        // Area code and exchange lie between 200 and 899, and the last part is padded to four
        // digits, so 42 is written as 0042.
        const QString phone = QStringLiteral("(%1) %2-%3")
                                  .arg(200 + random.bounded(700))
                                  .arg(200 + random.bounded(700))
                                  .arg(random.bounded(10000), 4, 10, QLatin1Char('0'));
        // One member in three has no mobile number. For those the three further draws are not
        // made, so the generator stands elsewhere than it would with a number.
        const QString mobile = random.bounded(3) == 0
                                   ? QString()
                                   : QStringLiteral("(%1) %2-%3")
                                         .arg(200 + random.bounded(700))
                                         .arg(200 + random.bounded(700))
                                         .arg(random.bounded(10000), 4, 10, QLatin1Char('0'));
        QString email;
        if (random.bounded(4) != 0) {
            email = QStringLiteral("%1.%2%3@example.org")
                        .arg(first.toLower(), QString(last).remove(u'\'').remove(u' ').toLower())
                        .arg(i);
        }
        // Up to 16424 days after the start, so the birth dates run from January 1955 into December
        // 1999.
        const QDate birth = QDate(1955, 1, 1).addDays(random.bounded(365 * 45));
        // A member joins at the age of 18 to 42.
        const QDate joined = birth.addYears(18 + int(random.bounded(25)));
        // A young member's joining day can lie after the fixed day. It is then replaced by one
        // within the 400 days up to that day, and only this case takes another draw.
        const QDate memberDate = joined > today ? today.addDays(-int(random.bounded(400))) : joined;
        // One roll with rising limits: 70 percent 'A', 8 'P', 10 'I', 4 'S', 5 'R' and 3 'D'. A
        // roll of 87 is 'I', 88 is 'S'.
        const quint32 statusRoll = random.bounded(100);
        const char *status = statusRoll < 70   ? "A"
                             : statusRoll < 78 ? "P"
                             : statusRoll < 88 ? "I"
                             : statusRoll < 92 ? "S"
                             : statusRoll < 97 ? "R"
                                               : "D";
        // Status 'R' always goes with the pensioner type and takes no draw. Members of other
        // statuses can draw that type too, which is why the pension queries test status and type
        // mark together.
        const char *type = status[0] == 'R' ? "PENSIONER" : pick(random, memberTypes);
        const char *duesType = pick(random, duesTypes);
        // The raw value counts ten-thousandths: 225000 is 22.50 and 450000 is 45.00. They equal
        // the REDUCED and REGULAR amounts in DUES_STRUCTURE, and have to be changed along with
        // them.
        const Decimal dues = duesType[0] == 'E'                         ? Decimal(0)
                             : duesType[1] == 'E' && duesType[2] == 'D' ? Decimal::fromRaw(225000)
                                                                        : Decimal::fromRaw(450000);
        // A few members carry a credit balance, in cents.
        const Decimal credit = random.bounded(10) == 0
                                   ? Decimal::fromRaw(qint64(random.bounded(50000)) * 100)
                                   : Decimal(0);

        const QString mi = QString(QChar(u'A' + int(random.bounded(26))));
        // Kept in mixed case; the plain address column gets the upper-case form of the same text.
        const QString address = QStringLiteral("%1 %2")
                                    .arg(100 + random.bounded(9800))
                                    .arg(mixedCase(QString::fromLatin1(pick(random, streets))));
        // The suffix is drawn only after the first draw has decided there is one, and both come
        // from the second generator, so the main one is not moved.
        const QString suffix =
            more.bounded(25) == 0 ? QString::fromLatin1(pick(more, suffixes)) : QString();
        // The sound code comes from an optional function. Without it, or when it gives an empty
        // text, the column is null.
        const QString soundCode = options.soundCode ? options.soundCode(last) : QString();
        // The draws below keep the order they had inside the value list.
        const QChar gender = random.bounded(4) == 0 ? u'F' : u'M';
        random.bounded(3); // the office's former division draw
        // One in three has no extension to the zip code; otherwise it is a number padded to four
        // digits.
        const fb::Value plus4 =
            more.bounded(3) == 0
                ? fb::Value()
                : fb::Value(QStringLiteral("%1").arg(more.bounded(10000), 4, 10, QLatin1Char('0')));
        const QDate addressChanged = memberDate.addDays(int(more.bounded(2000))) < today
                                         ? memberDate.addDays(int(more.bounded(2000)))
                                         : memberDate;
        const bool badAddress = more.bounded(40) == 0;
        const bool noMail = more.bounded(8) == 0;
        const bool magazineOptOut = more.bounded(10) == 0;
        // One in five repeats the home phone as the alternate number, so nothing further is drawn
        // for it.
        const fb::Value alternatePhone = more.bounded(5) == 0 ? fb::Value(phone) : fb::Value();
        const QString birthplace = mixedCase(QString::fromLatin1(pick(more, cities).name));
        // Drawn for all members before the division is known, so the second generator takes the
        // same number of draws whatever the division turns out to be.
        const bool checkOffDrawn = more.bounded(3) == 0;

        // Offshore members may pay through a check-off employer; affiliated and associate members
        // sail for an employer of the affiliated group, inland ones work for an inland employer.
        const char *division = drawDivision(work);
        const bool offshore = qstrcmp(division, OffshoreDivision) == 0;
        // The drawn wish counts for offshore members only; for the others it is dropped.
        const bool checkOff = offshore && checkOffDrawn;
        // Stays null for offshore members not on check-off, for about half of the associates and
        // for non-members. The draw for associates is made only when the division is the associate
        // one, as the condition stops before it otherwise.
        const Employer *employer = nullptr;
        if (checkOff)
            employer = drawEmployer(work, OffshoreDivision);
        else if (qstrcmp(division, AffiliatedDivision) == 0 ||
                 (qstrcmp(division, AssociateDivision) == 0 && work.bounded(2)))
            employer = drawEmployer(work, AffiliatedDivision);
        else if (qstrcmp(division, InlandDivision) == 0)
            employer = drawEmployer(work, InlandDivision);
        // Depends on the employer's division and not the member's, so an associate who sails for
        // an affiliated employer gets a vessel as well.
        const Vessel *vessel = employer && qstrcmp(employer->division, AffiliatedDivision) == 0
                                   ? drawVessel(work, employer->code)
                                   : nullptr;
        // Offshore members and non-members have no licence mark at all, which is stored as null
        // and differs from the 'F' of a member who could be licensed but is not. About one in
        // three of the others is licensed.
        const bool licensable = !offshore && qstrcmp(division, NonMemberDivision) != 0;
        const bool licensed = licensable && work.bounded(3) == 0;

        // The order must be that of the column list above. Several values follow from the key:
        // member 12 has card 20012, the identifier K000012 and, if of type FULL, book number 4012.
        // Empty texts are stored as null, so a missing mobile, e-mail or suffix is not an empty
        // string. Deceased members get an inactive record at once.
        insert.setValues({i,
                          memberId,
                          memberId.right(4),
                          last,
                          mixedCase(last),
                          first,
                          mixedCase(first),
                          mi,
                          address.toUpper(),
                          QString::fromLatin1(city.name),
                          QString::fromLatin1(city.state),
                          QString::fromLatin1(city.zip),
                          QStringLiteral("USA"),
                          phone,
                          mobile.isEmpty() ? fb::Value() : fb::Value(mobile),
                          email.isEmpty() ? fb::Value() : fb::Value(email),
                          email.isEmpty() ? fb::Value() : fb::Value(email.toUpper()),
                          birth,
                          QString(gender),
                          QString::fromLatin1(division),
                          QString::fromLatin1(type),
                          QString::fromLatin1(status),
                          QString::fromLatin1(duesType),
                          dues,
                          credit,
                          QStringLiteral("KRQ"),
                          QString::fromLatin1(city.port),
                          QString(status[0] == 'D' ? u'T' : u'F'),
                          memberDate,
                          memberDate,
                          memberDate,
                          QStringLiteral("DEMO"),
                          address,
                          mixedCase(QString::fromLatin1(city.name)),
                          QString::fromLatin1(city.zip),
                          plus4,
                          addressChanged,
                          QString(badAddress ? u'T' : u'F'),
                          QString(noMail ? u'T' : u'F'),
                          QString(magazineOptOut ? u'T' : u'F'),
                          alternatePhone,
                          birthplace,
                          QString(checkOff ? u'T' : u'F'),
                          QString(type[0] == 'P' ? u'T' : u'F'),
                          type[0] == 'P' ? fb::Value(QStringLiteral("PLAN A")) : fb::Value(),
                          memberDate.addDays(-int(more.bounded(200))),
                          QString::number(20000 + i),
                          type[0] == 'F' ? fb::Value(QString::number(4000 + i)) : fb::Value(),
                          QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')),
                          memberDate,
                          QStringLiteral("DEMO"),
                          suffix.isEmpty() ? fb::Value() : fb::Value(suffix),
                          suffix.isEmpty() ? fb::Value() : fb::Value(mixedCase(suffix)),
                          soundCode.isEmpty() ? fb::Value() : fb::Value(soundCode),
                          employer ? fb::Value(QString::fromLatin1(employer->code)) : fb::Value(),
                          vessel ? fb::Value(QString::fromLatin1(vessel->code)) : fb::Value(),
                          licensable ? fb::Value(QString(licensed ? u'T' : u'F')) : fb::Value()});
        insert.execute();
        // Comes after the insert, since these rows belong to the member just written. It draws
        // from the generator of divisions and employers, so what it takes for one member affects
        // the division of the next.
        formRows.addFor(i, offshore, status[0] == 'A', work);
        // The rate has four decimals: the raw value from 250000 to 549999 is an hourly rate of
        // 25.00 to 54.9999. The state of the driver's licence is that of the home address.
        subRows.setValues(
            {i, Decimal::fromRaw(qint64(250000 + more.bounded(300000))),
             QStringLiteral("D%1").arg(more.bounded(10000000), 7, 10, QLatin1Char('0')),
             QString::fromLatin1(city.state)});
        subRows.execute();
    }
    attachment.execute(transaction,
                       QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                                      "DIVISION_DESCRIPTION, DIVISION_NAME) VALUES (?, 'Inland', "
                                      "'Inland')"),
                       {QString::fromLatin1(InlandDivision)});
    // Links the DEMO user to all five divisions that the members are spread over.
    for (const char *division : {OffshoreDivision, AffiliatedDivision, AssociateDivision,
                                 InlandDivision, NonMemberDivision})
        attachment.execute(transaction,
                           QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, "
                                          "MEMBER_DIVISION_CODE) VALUES ('DEMO', ?)"),
                           {QString::fromLatin1(division)});
    // Needs the finished bulk rows, because it updates them, and must be done before the money is
    // loaded, which reads division, dues and check-off from the members.
    loadDemoShowcase(attachment, transaction, options, formRows);
    // The keys up to the member count were given by hand, so the generator is set to the last of
    // them. Otherwise a new member would be given a key that is already taken.
    attachment.executeImmediate(
        transaction, QStringLiteral("SET GENERATOR MEMBER_TABLE_ID TO %1").arg(options.members));

    // The ports the demo members live at that every office does not start with.
    fb::Statement port(
        attachment, transaction,
        QStringLiteral("MERGE INTO PORT_CODE P USING (SELECT CAST(? AS VARCHAR(35)) AS "
                       "CODE, CAST(? AS VARCHAR(50)) AS NAME, CAST(? AS SMALLINT) AS "
                       "HOURS, CAST(? AS CHAR(1)) AS DST, CAST(? AS VARCHAR(25)) AS "
                       "COAST FROM RDB$DATABASE) N ON P.PORT_CODE = N.CODE WHEN NOT "
                       "MATCHED THEN INSERT (PORT_CODE, PORT_DESCRIPTION, OFFSHORE, "
                       "HOUR_DIFFERENCE, USE_DAYLIGHT_SAVINGS_TIME, COAST) VALUES "
                       "(N.CODE, N.NAME, 'F', N.HOURS, N.DST, N.COAST)"));
    // A port that exists already is left as it is, because the MERGE has no branch for a match.
    // That also covers the cities that share a port: Seattle adds SEA, and Tacoma then changes
    // nothing.
    for (const City &city : cities) {
        // Made a QByteArray so that the comparisons below look at the letters and not at the
        // address of the literal.
        const QByteArray state(city.state);
        // Hours relative to the east coast, where Virginia is 0: Texas is -1, the west coast -3,
        // Alaska -4 and Hawaii -5. A city in a further state would fall under -3 and WEST, so it
        // needs its own case here and below.
        const int hours = state == "HI"   ? -5
                          : state == "AK" ? -4
                          : state == "TX" ? -1
                          : state == "VA" ? 0
                                          : -3;
        // Hawaii is the one state in the list without daylight saving time, so its difference is
        // the only one marked as not following the change.
        port.setValues({QString::fromLatin1(city.port), mixedCase(QString::fromLatin1(city.name)),
                        hours, QString(state == "HI" ? u'F' : u'T'),
                        state == "VA"   ? QStringLiteral("EAST")
                        : state == "TX" ? QStringLiteral("GULF")
                                        : QStringLiteral("WEST")});
        port.execute();
    }
    // The order of these calls matters. The money comes after the showcase, whose members it
    // reads, and before the process results, which take charge keys from the sequence it has
    // moved.
    loadDemoMoney(attachment, transaction, options.seed);
    loadDemoProcessDefinitions(attachment, transaction);
    loadDemoRemindersAndTasks(attachment, transaction, options);
    loadDemoProcessResults(attachment, transaction, options);

    // The office's open financial periods follow the machine's clock (month ends, as period
    // options are kept), so the demo works in the current period: the last three months are open.
    const QDate now = QDate::currentDate();
    // In January 2025 the current period is 31 January, and two months back gives 30 November 2024
    // as the first open one, so November, December and January are open.
    const QDate current(now.year(), now.month(), now.daysInMonth());
    const QDate firstMonth = now.addMonths(-2);
    const QDate first(firstMonth.year(), firstMonth.month(), firstMonth.daysInMonth());
    // Replaces the value of an option that is there already and adds one that is not, so it does
    // not matter which options the schema came with. The folder options below use the same
    // statement.
    fb::Statement option(
        attachment, transaction,
        QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE) "
                       "VALUES (?, ?) MATCHING (OPTION_CODE)"));
    // Option values are text, so the date is written with a fixed pattern, such as 01/31/2025,
    // that does not depend on the machine's regional settings.
    const auto periodText = [](const QDate &d) { return d.toString(QStringLiteral("MM/dd/yyyy")); };
    for (const auto &[code, date] : {std::pair{QStringLiteral("FirstOpenPeriod"), first},
                                     std::pair{QStringLiteral("LastOpenPeriod"), current},
                                     std::pair{QStringLiteral("DefaultPeriod"), current}}) {
        option.setValues({code, periodText(date)});
        option.execute();
    }
    // Without a folder root the folder options are not touched and nothing is made on disk.
    if (!options.folderRoot.isEmpty()) {
        const std::pair<const char *, const char *> folders[] = {
            {"StandardReportDirectory", "reports/standard"},
            {"CustomReportDirectory", "reports/custom"},
            {"AddedReportDirectory", "reports/added"},
            {"ExportFormatDirectory", "export-formats"},
            {"ImportExportDirectory", "import-export"},
            {"LabelDirectory", "labels"},
            {"LabelTemplateDirectory", "label-templates"},
            {"QueryDirectory", "queries"},
            {"ReportDataTemplateDirectory", "report-templates"}};
        for (const auto &[code, folder] : folders) {
            // The folder names are relative to the root, and the stored value is the joined path
            // with a slash at the end.
            const QString path = QDir(options.folderRoot).filePath(QString::fromLatin1(folder));
            // Makes the whole path including parents, and accepts a folder that exists. On failure
            // the exception leaves before the commit, so the office's rows are not kept.
            if (!QDir().mkpath(path))
                throw std::runtime_error("cannot make the demo folder " + path.toStdString());
            option.setValues({QString::fromLatin1(code), path + QLatin1Char('/')});
            option.execute();
        }
    }

    // A clerk does not see the administrator's tools of the main window (FLAGS bit 0 hides).
    fb::Statement right(
        attachment, transaction,
        QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, SUPEROBJECT_NAME, "
                       "OBJECT_NAME, SUBOBJECT_NAME, FLAGS) VALUES (NEXT VALUE FOR "
                       "ZBV_ROLE_DATA_ID, 'CLERK', 'DUES', 'TMAINFORM', ?, 1)"));
    // One row for each menu item, named as in the main form. Only the role 'CLERK' gets them.
    for (const char *item : {"Security1", "DataSurgery1", "FirebirdManager1", "MenuDesigner1"}) {
        right.setValues({QString::fromLatin1(item)});
        right.execute();
    }
    // The edition's form disables or hides these items; the office uses their windows, so the
    // clerk's rows (both bits clear) enable and show them. The administrator's role is not
    // secured and keeps the form as the edition defines it.
    fb::Statement usable(
        attachment, transaction,
        QStringLiteral("INSERT INTO ZBV_ROLE_DATA (ZBV_ROLE_DATA_ID, ROLE_NAME, SUPEROBJECT_NAME, "
                       "OBJECT_NAME, SUBOBJECT_NAME, FLAGS) VALUES (NEXT VALUE FOR "
                       "ZBV_ROLE_DATA_ID, 'CLERK', 'DUES', 'TMAINFORM', ?, 0)"));
    // The same kind of row with FLAGS 0. An item must not stand in both lists, as the role would
    // then have two rows that contradict each other.
    for (const char *item : {"BulkProcessing1",
                             "AutomaticChecks1",
                             "HistoryProcessing1",
                             "ApplyPayments1",
                             "Maintenance1",
                             "Member2",
                             "Committees1",
                             "Officers1",
                             "PoliticalDivisions1",
                             "Education1",
                             "Events1",
                             "Skills1",
                             "EventOrganizing1",
                             "ManageStewards1",
                             "Directory1",
                             "Reminders1",
                             "ToDo1",
                             "Processes1",
                             "ReminderSetup1",
                             "NoticeSetup1"}) {
        usable.setValues({QString::fromLatin1(item)});
        usable.execute();
    }
    // Ends the one large transaction. The statements and formRows above belong to it and are not
    // used again after this point.
    transaction.commit();
    // Placed behind the commit because it opens transactions of its own, and new metadata should
    // not wait on rows still pending here. From here on a failure leaves the members and money in
    // the database.
    loadDemoCodeRanges(attachment, options);
    // The later subsystems' groups (schema/demo/), one line each.
    demo::loadDemoJobs(attachment, options);
    // Like the others in this list, this call gets the attachment and the options but not the
    // transaction, so what it finds of the office is what has been committed.
    demo::loadDemoCourses(attachment, options);
    demo::loadDemoEmployers(attachment, options);
    demo::loadDemoCodeGroups(attachment, options);
    demo::loadDemoEducation(attachment, options);
    demo::loadDemoGrievances(attachment, options);
    demo::loadDemoStewards(attachment, options);
    demo::loadDemoOrganising(attachment, options);
    demo::loadDemoClassResults(attachment, options);
    demo::loadDemoDocuments(attachment, options);
    demo::loadDemoOnline(attachment, options);
    demo::loadDemoImports(attachment, options);
    demo::loadDemoCommunications(attachment, options);
    demo::loadDemoReports(attachment, options);
    demo::loadDemoLetters(attachment, options);
}

namespace {

// Grants take names, not parameters: only plain identifiers reach the statement.
bool isPlainIdentifier(const QString &name)
{
    // Accepts 1 to 63 characters, starting with a letter from A to Z. Lower case does not match,
    // so callers convert the name first, and an empty name, a space or a quote is refused. The
    // pattern is static and compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    return pattern.match(name).hasMatch();
}

} // namespace

// Registers a user as staff and grants the roles. It creates no login: the name is only stored and
// used in the grants. Running it again for the same user updates the name and leaves a port that
// is already set.
void loadDemoStaff(fb::Attachment &attachment, const DemoStaffUser &user)
{
    // The upper-case form is used throughout, for the check, the staff row and the grants, because
    // Firebird folds names without quotes to upper case.
    const QString userName = user.userName.toUpper();
    if (!isPlainIdentifier(userName))
        throw fb::Error(QStringLiteral("Not a plain user name: %1").arg(user.userName));
    // All roles are checked before anything is written, so one bad role name stops the call with
    // no staff row and no grants made.
    for (const QString &role : user.roles) {
        if (!isPlainIdentifier(role.toUpper()))
            throw fb::Error(QStringLiteral("Not a plain role name: %1").arg(role));
    }
    fb::Transaction transaction(attachment);
    fb::Statement insert(
        attachment, transaction,
        QStringLiteral("UPDATE OR INSERT INTO STAFF (STAFF_CODE, STAFF_NAME, USERNAME) "
                       "VALUES (?, ?, ?) MATCHING (STAFF_CODE)"));
    // The user name serves as staff code and login name alike. The match is on the staff code, so
    // a second call finds the same row.
    insert.setValues({userName, user.staffName, userName});
    insert.execute();
    // The demo user works at headquarters, so the program does not ask for a port at start.
    attachment.execute(transaction,
                       QStringLiteral("UPDATE STAFF SET PORT_CODE = 'HQ' WHERE STAFF_CODE = ? AND "
                                      "PORT_CODE IS NULL"),
                       {userName});
    // The staff row is committed before the grants and stays even if a grant fails.
    transaction.commit();
    // One transaction per role: if the second grant fails, the first remains in force and the
    // later ones are not tried.
    for (const QString &role : user.roles) {
        fb::Transaction grant(attachment);
        // The role is converted to upper case again because the check above looked at a converted
        // copy; without it the statement would carry a spelling that was not the one checked.
        attachment.executeImmediate(grant,
                                    QStringLiteral("GRANT %1 TO %2").arg(role.toUpper(), userName));
        grant.commit();
    }
}

} // namespace schema
