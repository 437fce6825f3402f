/*
 * Hands out numbers from database ranges and shapes them with a pattern. The numgen functions run
 * their work through inTransaction, which makes a Draw and repeats the whole body when another
 * workstation got in between. A draw checks the code, tries a discarded number if the code reuses
 * them, and otherwise advances the procedure of the first active range; closingTest then decides
 * whether that range stays, closes or restarts. ApplyPattern fills in the number first and the
 * date, where wanted, second.
 */
#include "framework/core/zbvNumberGenerator.h"

#include "platform/core/EnvironmentService.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QRegularExpression>
#include <QThread>
#include <map>
#include <optional>

using namespace numgen_messages;

namespace {

const QString SFindCode =
    QStringLiteral("SELECT REUSE_DISCARDS FROM GENERATOR_NUM WHERE GENERATOR_CODE = ?");
const QString SGetReuse = QStringLiteral("EXECUTE PROCEDURE GET_REUSE(?)");
// Draw::activeRanges reads these columns by index, so both must change together. The sort order
// decides which range is used up first.
const QString SActiveRanges = QStringLiteral(
    "SELECT RANGE_ID, PATTERN, \"FIRST\", \"LAST\", \"INTERVAL\", RESTART_AT_BLOCK_END, "
    "ACTIVE_RANGE, DISABLE_DATE, GENERATOR_NAME, GENERATOR_PROC, RANGE_VERSION "
    "FROM GENERATOR_RANGE WHERE GENERATOR_CODE = ? AND ACTIVE_RANGE = 'T' ORDER BY RANGE_ID");
// Both change the range only in the state the draw read; no row means another workstation got
// there first.
const QString SCloseRange = QStringLiteral(
    "UPDATE GENERATOR_RANGE SET ACTIVE_RANGE = 'F', RANGE_VERSION = RANGE_VERSION + 1 "
    "WHERE GENERATOR_CODE = ? AND RANGE_ID = ? AND ACTIVE_RANGE = 'T' AND RANGE_VERSION = ?");
// Changes nothing but the version and leaves the range active. Of two workstations that read the
// same version, one finds its row and the other does not.
const QString SClaimRestart = QStringLiteral(
    "UPDATE GENERATOR_RANGE SET RANGE_VERSION = RANGE_VERSION + 1 "
    "WHERE GENERATOR_CODE = ? AND RANGE_ID = ? AND ACTIVE_RANGE = 'T' AND RANGE_VERSION = ?");
const QString SInsertDiscard = QStringLiteral("INSERT INTO GENERATOR_REUSE (GENERATOR_CODE, "
                                              "TIME_CANCELLED, CANCELLED_VALUE) VALUES (?, ?, ?)");

/// Draws that lose a race to another workstation start again; this many times at most.
constexpr int MaxAttempts = 200;

// One row as the draw read it. The version goes back into the guarded updates, so it must come
// from the same read as the other values.
struct Range
{
    int rangeId = 0;
    QString pattern;
    // Empty when the column is null; a range without a last number has no end to run past.
    std::optional<qint64> first, last;
    qint64 interval = 1;
    bool restart = false;
    bool active = false;
    QDate disableDate;
    QString generatorName, generatorProc;
    int version = 0;
};

/// Another workstation changed the range since this draw read it: draw again.
struct RaceLost
{
};

// Object names cannot be passed as parameters and are put into the SQL text, so they are limited
// to a letter followed by at most 30 letters, digits, '_' or '$'.
bool isPlainGeneratorName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return identifier.match(name).hasMatch();
}

// Gives the name back unchanged, so that the check can stand right where the SQL text is put
// together.
QString checkedName(const QString &name)
{
    if (!isPlainGeneratorName(name))
        throw Exception(SInvalidRangeObject + name);
    return name;
}

/// The generator's statements, kept prepared by the connection from draw to draw within one
/// transaction (a statement prepared earlier would not fire triggers another attachment has
/// committed since). Each is a dataset of the connection, so it lets go of its statement when
/// the connection runs DDL.
class KeptStatements
{
public:
    explicit KeptStatements(TSQLConnection &connection) : m_connection(connection) {}

    /// The query for `sql` ('?' marks), closed, its parameters set to `values`.
    TSQLQuery &query(const QString &sql, const std::vector<Variant> &values)
    {
        fb::Transaction *current = m_connection.CurrentTransaction();
        TKeptStatement *kept =
            current ? m_connection.KeptStatement(keyPrefix() + sql, *current) : nullptr;
        // Either the connection's entry or the draw's own one. It is held by reference, so a query
        // made below stays there for the next call with the same text.
        std::unique_ptr<TDataSet> &slot = kept ? kept->Query : m_own[sql];
        auto *q = static_cast<TSQLQuery *>(slot.get());
        if (!q) {
            auto made = std::make_unique<TSQLQuery>();
            made->SetSQLConnection(&m_connection);
            made->SQL().SetText(sql);
            // Adds input parameters until there is one for each value; those already present are
            // kept.
            while (made->Params().Count() < int(values.size()))
                made->Params().CreateParam(
                    ftUnknown, QStringLiteral("P%1").arg(made->Params().Count() + 1), ptInput);
            // Taken before the move, which empties `made` but leaves the query object where it is.
            q = made.get();
            slot = std::move(made);
        }
        // The same text gives the same object, so asking for it again ends a read still running on
        // it. Finish one read before the next call with that text.
        q->Close();
        for (int i = 0; i < int(values.size()); ++i)
            q->Params()[i].SetValue(values[size_t(i)]);
        return *q;
    }

private:
    /// Sets the generator's queries apart from statements of the same text kept by others.
    static const QString &keyPrefix()
    {
        static const QString prefix = QStringLiteral("number generator\n");
        return prefix;
    }

    TSQLConnection &m_connection;
    /// Outside a transaction of the connection: the draw's own.
    std::map<QString, std::unique_ptr<TDataSet>> m_own;
};

/// Closes a query when the read is done, also when it fails.
class OpenQuery
{
public:
    // If Open raises, the destructor does not run; query() closes the query before its next use.
    explicit OpenQuery(TSQLQuery &query) : m_query(query) { m_query.Open(); }
    ~OpenQuery() { m_query.Close(); }
    OpenQuery(const OpenQuery &) = delete;
    OpenQuery &operator=(const OpenQuery &) = delete;
    TSQLQuery *operator->() const { return &m_query; }
    TField *field(int i) const { return m_query.Fields()[i]; }

private:
    TSQLQuery &m_query;
};

// The database steps of one attempt. It keeps no range data of its own, so a repeated attempt
// works from ranges it has read afresh.
class Draw
{
public:
    explicit Draw(TSQLConnection &connection) : m_connection(connection), m_kept(connection) {}

    /// Whether the code reuses discards; raises when the code is unknown.
    bool findCode(const QString &code)
    {
        OpenQuery rs(m_kept.query(SFindCode, {code}));
        if (rs->Eof())
            throw Exception(SCodeNotFound.arg(code));
        const QString reuse = rs.field(0)->AsString();
        // The first letter decides: "T" and "true" mean yes, an empty or other text means no.
        return reuse.startsWith(u'T') || reuse.startsWith(u't');
    }

    // Asks GET_REUSE for a discarded number. The answer comes back in an output parameter; a null
    // one, or none at all, means there is nothing to reuse and the caller draws from a range.
    std::optional<QString> reuse(const QString &code)
    {
        TSQLQuery &q = m_kept.query(SGetReuse, {code});
        q.ExecSQL();
        for (int i = 0; i < q.Params().Count(); ++i) {
            // The input parameter is in the same list, so the output is found by its type and not
            // by a fixed index.
            const TParam &p = q.Params()[i];
            if (p.ParamType() != ptOutput)
                continue;
            if (p.IsNull())
                return std::nullopt;
            return p.AsString().trimmed();
        }
        return std::nullopt;
    }

    std::vector<Range> activeRanges(const QString &code)
    {
        OpenQuery rs(m_kept.query(SActiveRanges, {code}));
        std::vector<Range> ranges;
        for (; !rs->Eof(); rs->Next()) {
            Range r;
            r.rangeId = rs.field(0)->AsInteger();
            r.pattern = rs.field(1)->AsString();
            if (!rs.field(2)->IsNull())
                r.first = rs.field(2)->AsLargeInt();
            if (!rs.field(3)->IsNull())
                r.last = rs.field(3)->AsLargeInt();
            r.interval = rs.field(4)->AsLargeInt();
            r.restart = rs.field(5)->AsString() == QStringLiteral("T");
            r.active = rs.field(6)->AsString() == QStringLiteral("T");
            if (!rs.field(7)->IsNull())
                r.disableDate = rs.field(7)->AsDateTime().toDate();
            // Trimmed because checkedName would refuse a name with trailing blanks.
            r.generatorName = rs.field(8)->AsString().trimmed();
            r.generatorProc = rs.field(9)->AsString().trimmed();
            r.version = rs.field(10)->AsInteger();
            ranges.push_back(r);
        }
        return ranges;
    }

    /// The range's procedure advanced by `inc` (0 reads the current value).
    qint64 advance(const Range &range, qint64 inc)
    {
        if (range.generatorProc.isEmpty())
            throw Exception(SProcedureMissing);
        // The procedure name is part of the text, so each procedure has its own kept statement,
        // while the increment is a parameter and can vary.
        OpenQuery rs(m_kept.query(
            QStringLiteral("SELECT * FROM %1(?)").arg(checkedName(range.generatorProc)), {inc}));
        if (rs->Eof())
            throw Exception(SProcedureMissing);
        return rs.field(0)->AsLargeInt();
    }

    // Keep lets the candidate stand, Close means it must not be used and the next range is due,
    // and Restarted means it has been replaced by the range's first number.
    enum class Verdict { Keep, Close, Restarted };

    /// The closing test of the range for candidate `value`; a restart resets the generator and
    /// puts the first value into `value`.
    Verdict closingTest(const QString &code, const Range &range, qint64 &value)
    {
        const QDate today = Environment().now().date();
        // Tested before the limits, so a range also closes on its disable date, that day included,
        // when it has numbers left or no end at all.
        if (range.disableDate.isValid() && today >= range.disableDate)
            return close(code, range);
        if (!range.active || !range.last)
            return Verdict::Keep;
        // An interval below 1 counts down. With last 100 and interval 1, 100 is still good and 101
        // is past the end; with last 1 and interval -1, 0 is past it.
        const bool exhausted = range.interval < 1 ? value < *range.last : value > *range.last;
        if (!exhausted)
            return Verdict::Keep;
        if (!range.restart)
            return close(code, range);
        // The claim must come before the reset. A workstation that loses it raises RaceLost here
        // and draws again, and so does not set back a generator the winner has already started to
        // use.
        guarded(SClaimRestart, code, range);
        // A range without a first number starts again at 0.
        const qint64 first = range.first.value_or(0);
        // Statements kept prepared must not hold the generator's procedure while it is reset.
        m_connection.ReleaseIdleStatements();
        // A transaction is open at this point because inTransaction keeps a TransactionScope
        // around the draw.
        fb::Transaction *transaction = m_connection.CurrentTransaction();
        m_connection.Attachment().executeImmediate(*transaction,
                                                   QStringLiteral("SET GENERATOR %1 TO %2")
                                                       .arg(checkedName(range.generatorName))
                                                       .arg(first));
        // The generator now stands on this number, so GetNext can hand it out without another
        // advance.
        value = first;
        return Verdict::Restarted;
    }

    void discard(const QString &code, const QString &value)
    {
        // The time of cancelling is stored in whole seconds; the milliseconds are cut off.
        const QDateTime now = Environment().now();
        TSQLQuery &q = m_kept.query(
            SInsertDiscard, {code,
                             QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                         now.time().second())),
                             value});
        q.ExecSQL();
    }

private:
    Verdict close(const QString &code, const Range &range)
    {
        // Already closed by another workstation: the range is left all the same.
        try {
            guarded(SCloseRange, code, range);
        } catch (const RaceLost &) {
        }
        return Verdict::Close;
    }

    // Runs an update that must hit exactly one row. No row, or a lock conflict, means the range
    // has changed hands and becomes RaceLost; other database errors go on to the caller.
    void guarded(const QString &sql, const QString &code, const Range &range)
    {
        TSQLQuery &q = m_kept.query(sql, {code, range.rangeId, range.version});
        try {
            if (q.ExecSQL() != 1)
                throw RaceLost();
        } catch (const TDBXError &e) {
            if (e.IsLockConflict())
                throw RaceLost();
            throw;
        }
    }

    TSQLConnection &m_connection;
    KeptStatements m_kept;
};

/// Runs `body` in the connection's open transaction, or in one of its own that is committed;
/// a draw that lost a race runs again (in its own transaction from scratch, in the caller's
/// transaction with a fresh read).
template <class Body> auto inTransaction(TSQLConnection &connection, Body body)
{
    // One counter serves the three kinds of conflict below; the 200th failure in a row is passed
    // on as an error.
    for (int attempt = 1;; ++attempt) {
        try {
            // The kept statements run in the connection's transaction: the caller's, or one
            // of the draw's own.
            TransactionScope transaction(connection);
            // Declared after the scope, so when the body raises, the draw is gone before the scope
            // ends.
            Draw draw(connection);
            auto result = body(draw);
            // Inside the try block, so a conflict at the commit also leads to a new attempt, and
            // no number is returned before the commit has gone through.
            transaction.commit();
            return result;
        } catch (const RaceLost &) {
            if (attempt >= MaxAttempts)
                throw Exception(QStringLiteral("The number generator could not claim a range"));
            QThread::yieldCurrentThread();
        } catch (const TDBXError &e) {
            // Two workstations taking one discard at once.
            if (!e.IsLockConflict() || attempt >= MaxAttempts)
                throw;
            QThread::yieldCurrentThread();
        } catch (const fb::Error &e) {
            // Two workstations resetting one generator at once.
            if (!e.isLockConflict() || attempt >= MaxAttempts)
                throw;
            QThread::yieldCurrentThread();
        }
    }
}

// Returns a reference into the caller's vector, which an erase or a new assignment makes stale.
const Range &firstRange(const std::vector<Range> &ranges, const QString &message,
                        const QString &code)
{
    if (ranges.empty())
        throw Exception(message + code);
    return ranges.front();
}

} // namespace

namespace numgen {

QString GetNext(TSQLConnection &Connection, const QString &GeneratorCode, bool UseDateTime)
{
    return inTransaction(Connection, [&](Draw &draw) {
        if (draw.findCode(GeneratorCode)) {
            // A reused number is returned as it was stored; the pattern is not applied a second
            // time.
            if (const auto reused = draw.reuse(GeneratorCode))
                return *reused;
        }
        std::vector<Range> ranges = draw.activeRanges(GeneratorCode);
        // A copy, because the erase below would shift the vector under a reference.
        Range range = firstRange(ranges, SNoActiveRanges, GeneratorCode);
        qint64 value = draw.advance(range, range.interval);
        // The number is drawn first and judged afterwards. With the generator at 100 and last 100,
        // the draw gives 101: the range closes and the next one supplies the number, or a
        // restarting range turns the value into its first number.
        if (draw.closingTest(GeneratorCode, range, value) == Draw::Verdict::Close) {
            ranges.erase(ranges.begin());
            range = firstRange(ranges, SNoActiveRanges, GeneratorCode);
            value = draw.advance(range, range.interval);
        }
        return ApplyPattern(range.pattern, value, UseDateTime);
    });
}

QStringList GetNextBatch(TSQLConnection &Connection, const QString &GeneratorCode, int BatchCount)
{
    return inTransaction(Connection, [&](Draw &draw) {
        QStringList numbers;
        // Nothing asked for gives an empty list before the code is looked up, so an unknown code
        // does not raise here.
        if (BatchCount <= 0)
            return numbers;
        if (draw.findCode(GeneratorCode)) {
            // One batch takes at most one discarded number; the rest comes from the ranges.
            if (const auto reused = draw.reuse(GeneratorCode))
                numbers << *reused;
        }
        std::vector<Range> ranges = draw.activeRanges(GeneratorCode);
        // Called only for its exception when there is no active range at the start.
        firstRange(ranges, SNoActiveRangesBatch, GeneratorCode);
        // Counts restarts after passes that drew nothing. The second one raises, which keeps a
        // range too small for even one step from looping for ever.
        int idleRestarts = 0;
        while (numbers.size() < BatchCount) {
            if (ranges.empty())
                throw Exception(SNoActiveRangesBatch + GeneratorCode);
            // Valid until the vector is changed at the end of the pass; it must not be used after
            // that.
            const Range &range = ranges.front();
            const qint64 step = range.interval;
            // Reserve exactly the numbers this range can still give: as many successive draws.
            qint64 wanted = BatchCount - numbers.size();
            if (range.last && *range.last != 0 && step != 0) {
                const qint64 current = draw.advance(range, 0);
                // Whole steps left: last 100, current 95 and step 2 leave 2, for 97 and 99.
                // Counting down, last 1, current 4 and step -1 leave 3. A generator already past
                // the end gives a negative figure, which the clamp turns into 0.
                const qint64 room = (*range.last - current) / step;
                wanted = std::clamp<qint64>(room, 0, wanted);
            }
            qint64 next = 0;
            if (wanted > 0) {
                const qint64 end = draw.advance(range, wanted * step);
                // One advance reserves the whole block and returns its last number. From 10 with
                // step 2 and 3 wanted, the end is 16 and the block starts at 16 - 4 = 12, giving
                // 12, 14 and 16.
                qint64 value = end - (wanted - 1) * step;
                for (qint64 i = 0; i < wanted; ++i, value += step) {
                    // Another workstation may have drawn meanwhile: never beyond the block.
                    const bool beyond = range.last && *range.last != 0 &&
                                        (step < 1 ? value < *range.last : value > *range.last);
                    // A number left out here is still missing from the list, so the outer loop
                    // goes on to draw a replacement.
                    if (!beyond)
                        numbers << ApplyPattern(range.pattern, value, false);
                }
                // The number after the block is not drawn, only shown to closingTest, so a range
                // used up by this batch is closed now and not at the next draw.
                next = end + step;
            } else {
                next = draw.advance(range, 0) + step;
            }
            const auto verdict = draw.closingTest(GeneratorCode, range, next);
            if (verdict == Draw::Verdict::Close) {
                ranges.erase(ranges.begin());
            } else if (verdict == Draw::Verdict::Restarted) {
                if (wanted == 0 && ++idleRestarts > 1)
                    throw Exception(SNoActiveRangesBatch + GeneratorCode);
                // The claim raised the version, so the old copy would no longer match in a guarded
                // update.
                ranges = draw.activeRanges(GeneratorCode);
            } else if (wanted == 0) {
                // The range stays but had no room, so another pass would find the same state
                // again.
                throw Exception(SNoActiveRangesBatch + GeneratorCode);
            }
        }
        return numbers;
    });
}

QString GetLast(TSQLConnection &Connection, const QString &GeneratorCode)
{
    return inTransaction(Connection, [&](Draw &draw) {
        // The answer is not needed; the call is there to raise for an unknown code.
        draw.findCode(GeneratorCode);
        const std::vector<Range> ranges = draw.activeRanges(GeneratorCode);
        const Range &range = firstRange(ranges, SNoActiveRanges, GeneratorCode);
        // An increment of 0 reads where the generator stands without using up a number.
        return ApplyPattern(range.pattern, draw.advance(range, 0), false);
    });
}

void Discard(TSQLConnection &Connection, const QString &GeneratorCode, const QStringList &Values)
{
    inTransaction(Connection, [&](Draw &draw) {
        // For a code that does not reuse discards the values are dropped silently.
        if (draw.findCode(GeneratorCode)) {
            for (const QString &value : Values)
                draw.discard(GeneratorCode, value);
        }
        // inTransaction stores the body's result in a variable, so the body has to return
        // something.
        return 0;
    });
}

} // namespace numgen

namespace {

// Numeric format: "0" and "#" digit places, quoted text literal (quotes dropped), anything else
// copied. Digits beyond the places go to the first place; "0" places from the first one onwards
// are always filled.
QString formatNumber(const QString &pattern, qint64 number)
{
    // With `place` set, `c` is '0' or '#' and stands for a digit; otherwise it is copied as it is.
    struct Token
    {
        bool place;
        QChar c;
    };
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Only the same quote character ends the text, so an apostrophe can stand inside double
        // quotes. Without a closing quote the literal runs to the end of the pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            for (qsizetype j = i + 1; j < stop; ++j)
                tokens.push_back({false, pattern[j]});
            i = stop;
        } else {
            tokens.push_back({c == u'0' || c == u'#', c});
        }
    }
    // Places from the first '0' on must be filled: "#0#" has 3 places, 2 of them mandatory.
    int places = 0, mandatory = 0;
    bool seenZero = false;
    for (const Token &t : tokens) {
        if (!t.place)
            continue;
        ++places;
        seenZero = seenZero || t.c == u'0';
        if (seenZero)
            ++mandatory;
    }
    QString digits = QString::number(number < 0 ? -number : number);
    // With '#' places alone, or no places at all, zero shows no digit.
    if (digits == QStringLiteral("0") && mandatory == 0)
        digits.clear();
    digits = digits.rightJustified(mandatory, u'0');
    QString out;
    qsizetype nextDigit = 0;
    int placeIndex = 0;
    // Digits that do not fit go in front of the first place: 12345 in "00-00" has one too many and
    // becomes "123-45".
    const qsizetype extra = std::max<qsizetype>(0, digits.size() - places);
    for (const Token &t : tokens) {
        if (!t.place) {
            out += t.c;
            continue;
        }
        const int fromRight = places - placeIndex; // places left including this one
        if (placeIndex == 0) {
            out += digits.left(extra);
            nextDigit = extra;
        }
        // A place stays empty while fewer digits are left than places: 7 in "###" skips two places
        // and fills the third.
        if (digits.size() - nextDigit >= fromRight)
            out += digits[nextDigit++];
        ++placeIndex;
    }
    // A pattern without places gets the number at its end: "INV" with 5 gives "INV5".
    if (places == 0)
        out += digits;
    // The sign goes before the literal text as well: -5 in "A0" gives "-A5".
    return number < 0 ? u'-' + out : out;
}

QString formatDateTime(const QString &format, const QDateTime &now)
{
    // The names are held here in English, so the system's locale does not change a number.
    static const QStringList months{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    static const QStringList days{QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                                  QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                  QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                  QStringLiteral("Saturday")};
    const QDate d = now.date();
    const QTime t = now.time();
    QString out;
    // True after an hour while only colons and blanks follow; a short "m" then means minutes and
    // not the month.
    bool afterHour = false;
    const auto run = [&](qsizetype i) {
        const QChar c = format[i].toLower();
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n].toLower() == c)
            ++n;
        return n;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const qsizetype n = run(i);
        // In "hh:mm" the colon keeps the flag and "mm" gives minutes; in "hh-mm" the dash clears
        // it and "mm" gives the month.
        if (lower != u'm' && lower != u'h')
            afterHour = afterHour && (lower == u':' || lower == u' ');
        const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (lower == u'y') {
            out += n >= 3 ? QString::number(d.year()) : two(d.year() % 100);
        } else if (lower == u'm') {
            if (afterHour && n <= 2)
                out += n == 2 ? two(t.minute()) : QString::number(t.minute());
            else
                out += n >= 4   ? months[d.month() - 1]
                       : n == 3 ? months[d.month() - 1].left(3)
                       : n == 2 ? two(d.month())
                                : QString::number(d.month());
            // One run of "m" uses up the flag, so a second one in "h:m:m" is the month.
            afterHour = false;
        } else if (lower == u'd') {
            // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, the start
            // of the list.
            out += n >= 4   ? days[d.dayOfWeek() % 7]
                   : n == 3 ? days[d.dayOfWeek() % 7].left(3)
                   : n == 2 ? two(d.day())
                            : QString::number(d.day());
        } else if (lower == u'h') {
            out += n >= 2 ? two(t.hour()) : QString::number(t.hour());
            afterHour = true;
            i += n;
            continue;
        } else if (lower == u'n') {
            out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (lower == u's') {
            out += n >= 2 ? two(t.second()) : QString::number(t.second());
        } else if (lower == u'c') {
            out += d.toString(QStringLiteral("M/d/yyyy"));
            // Exactly at midnight the date stands alone.
            if (t != QTime(0, 0))
                out += u' ' + t.toString(QStringLiteral("h:mm:ss"));
            i += 1;
            continue;
        } else if (lower == u't') {
            out += t.toString(QStringLiteral("h:mm"));
            i += 1;
            continue;
        } else {
            out += c;
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

// Looks at the whole pattern in either case, quoted text included. A plain INV holds an N, which
// the date pass would turn into minutes, so such text has to be quoted when dates are wanted. A
// single Y does not count.
bool hasDateLetters(const QString &pattern)
{
    const QString upper = pattern.toUpper();
    for (const char *letters : {"YYYY", "YY", "M", "D", "C", "T", "H", "N", "S"}) {
        if (upper.contains(QLatin1String(letters)))
            return true;
    }
    return false;
}

} // namespace

QString ApplyPattern(const QString &Pattern, qint64 Number, bool UseDateTime, const QDateTime &Now)
{
    if (Pattern.isEmpty())
        return QString::number(Number);
    if (!UseDateTime || !hasDateLetters(Pattern))
        return formatNumber(Pattern, Number);
    // Literal text must survive both passes: mark each quote with a line feed, which the numeric
    // pass keeps while it drops the quotes, then quote the marked text again for the date pass.
    QString marked;
    // With 7 in the year 2024, 'INV'yy-000 leaves the numeric pass as INV with a line feed on each
    // side and then yy-007. The line feeds become quotes again, and the date pass gives INV24-007.
    for (QChar c : Pattern) {
        if (c == u'"' || c == u'\'')
            marked += u'\n';
        marked += c;
    }
    // The number goes in first; in the other order the zeros of a year such as 2024 would be taken
    // for digit places.
    QString numeric = formatNumber(marked, Number);
    numeric.replace(u'\n', u'\'');
    return formatDateTime(numeric, Now);
}

QString ApplyPattern(const QString &Pattern, qint64 Number, bool UseDateTime)
{
    return ApplyPattern(Pattern, Number, UseDateTime, Environment().now());
}
