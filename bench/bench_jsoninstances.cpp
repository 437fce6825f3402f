// The JSON record set writing every record of a client dataset (100 000 rows of 10 columns:
// integers, texts, money, a date, a float) as one JSON array text (JsonInstances), against a
// hand-written loop over the same dataset that writes the same text, measured in the same run.

#include "bench/RatioReporter.h"
#include "comms/core/BaseJsonDataSet.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

// The judge call in main repeats this count in its title and as the number 100000, so change all
// three together or the reported rate no longer fits the rows written.
constexpr int RowCount = 100000;

struct Fixture
{
    TClientDataSet rows;
    // Text of the hand loop, kept so that the JSON benchmark can compare its own result with it;
    // empty until one of the two benchmarks fills it.
    QString expected;

    Fixture()
    {
        rows.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        rows.FieldDefs().Add(QStringLiteral("MEMBER_ID"), ftString, 12);
        rows.FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("STREET"), ftString, 40);
        rows.FieldDefs().Add(QStringLiteral("CITY"), ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("BALANCE"), ftBCD);
        rows.FieldDefs().Add(QStringLiteral("JOINED"), ftDate);
        rows.FieldDefs().Add(QStringLiteral("HOURS"), ftFloat);
        rows.FieldDefs().Add(QStringLiteral("LOCAL_NO"), ftSmallint);
        rows.CreateDataSet();
        // The values reach the writers' special cases: a quote inside LAST_NAME needs escaping,
        // STREET has a blank at each end to trim, and HOURS is null in every tenth row. Row 3
        // holds 375 at scale 2, that is 3.75, and 3 / 8.0 = 0.375 hours.
        for (int i = 0; i < RowCount; ++i)
            rows.AppendRecord({Variant(i), Variant(QString::number(100000 + i)),
                               Variant(QStringLiteral("O\"Name %1").arg(i)),
                               Variant(QStringLiteral("Pat")),
                               Variant(QStringLiteral(" %1 Union Street ").arg(i % 977)),
                               Variant(QStringLiteral("Springfield")),
                               Variant(Decimal::fromScaled(qint64(i) * 125, 2)),
                               Variant(EncodeDate(1950 + i % 70, 1 + i % 12, 1 + i % 28)),
                               i % 10 == 0 ? Variant::null() : Variant(i / 8.0), Variant(i % 500)});
    }
};

// Built on the first call and shared from then on, so both benchmarks walk the same dataset and
// its cursor.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Drops every code unit up to 32 at both ends, control characters included, but keeps a no-break
// space (160), which QString::trimmed would remove. A text of blanks alone moves begin up to end
// and comes back empty.
QString trimmed(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

/// The same text by hand: no hooks, field kinds worked out once.
QString handWritten(TDataSet &ds)
{
    struct Column
    {
        TField *field;
        QString name;
        int kind; // 0 integer, 1 decimal, 2 float, 3 text
    };
    std::vector<Column> columns;
    for (TField *f : ds.Fields()) {
        const TFieldType t = f->DataType();
        // Types not named here, the strings and the date among them, fall to kind 3 and are
        // written as quoted text.
        const int kind = (t == ftInteger || t == ftSmallint) ? 0
                         : t == ftBCD                        ? 1
                         : t == ftFloat                      ? 2
                                                             : 3;
        // The prefix is joined once per column, quotes and colon included, so the row loop appends
        // it whole.
        columns.push_back({f, QLatin1Char('"') + f->FieldName() + QLatin1String("\": "), kind});
    }
    QString out = QStringLiteral("[ ");
    bool firstRecord = true;
    // First() rewinds the cursor that the previous pass left at the end; without it a second
    // iteration would write no records.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (!firstRecord)
            out += QLatin1String(" , ");
        firstRecord = false;
        out += QLatin1String("{ ");
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column &col = columns[c];
            if (c > 0)
                out += QLatin1String(", ");
            out += col.name;
            const Variant &v = col.field->Value();
            // Null is tested before the kind, so a null text becomes null and not an empty pair of
            // quotes.
            if (v.isNull()) {
                out += QLatin1String("null");
                continue;
            }
            switch (col.kind) {
            case 0:
                out += QString::number(v.toInt());
                break;
            case 1:
                out += v.toDecimal().toString();
                break;
            case 2:
                // Writes the fewest digits that read back to the same double: 0.375 stays 0.375
                // and 1.0 becomes 1.
                out += QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
                break;
            default:
                out += QLatin1Char('"');
                // Trimming comes before escaping, so control characters at the ends vanish instead
                // of turning into escape sequences.
                out += EscapeJsonString(trimmed(col.field->AsString()));
                out += QLatin1Char('"');
                break;
            }
        }
        out += QLatin1String(" }");
    }
    return out + QLatin1String(" ]");
}

void BM_HandLoop(benchmark::State &state)
{
    Fixture &fx = fixture();
    for (auto _ : state) {
        fx.expected = handWritten(fx.rows);
        benchmark::DoNotOptimize(fx.expected.data());
    }
}

void BM_JsonInstances(benchmark::State &state)
{
    Fixture &fx = fixture();
    // Made outside the loop, so its construction is not timed.
    TBaseJsonDataSet json(&fx.rows, QStringLiteral("Member"));
    QString text;
    for (auto _ : state) {
        text = json.JsonInstances();
        benchmark::DoNotOptimize(text.data());
    }
    // A filter can leave the hand loop out; the expected text is then made here, after the timed
    // loop.
    if (fx.expected.isEmpty())
        fx.expected = handWritten(fx.rows);
    // Only the last iteration's text is compared, which keeps the comparison out of the measured
    // time.
    if (text != fx.expected)
        state.SkipWithError("different text");
}

// Benchmarks run in the order they are registered, so the hand loop normally fills the expected
// text first.
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JsonInstances)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Builds the rows now, so that the first benchmark doesn't pay for it.
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.judge("JsonInstances 100000 rows x 10 columns (floor: a hand loop writing the same "
                   "text)",
                   "BM_JsonInstances", "BM_HandLoop", 3, 100000, "rows");
    benchmark::Shutdown();
    return bench::exitCode();
}
