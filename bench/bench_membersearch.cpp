// Member search on the demo office with 1 000 000 members, as a clerk runs it in the member
// search form (made and shown under the offscreen platform, nothing painted): the user's
// authorised divisions are loaded, so every search keeps to them;
//  - name: a surname typed in lower case, Search pressed, then the first page of the result
//    grid read as the grid reads it to show it (every column it shows, through its model);
//  - sound: the same with "by Sound" checked and a name spelt unlike any member's; the form shows
//    the page at once and has the server count the result beside it, on a connection of its own:
//    the time per search is what the user waits for the page, and the time until the count is
//    shown ("Records found: N") is printed beside it;
//  - baselines: the indexed SELECT of the same columns with the values bound ("... where
//    LAST_NAME starting with ? and MEMBER_DIVISION_CODE in (...) order by LAST_NAME, FIRST_NAME",
//    the sound-alike code in place of the name, walked in order on the index of the code and the
//    names), run bare on its own read-only transaction and reading the same rows (the first page),
//    prepared for each search; for information, the surname query also kept prepared from one
//    search to the next.
// Each case checks that the form lists the same members in the same order as its baseline, and
// the sound search's count that the form shows against every row the bare query reads.
// Prints each search as a ratio to its baseline measured in the same run, and each case's 95th
// percentile time per search (goal for the form's surname and sound-alike searches: under 5 ms
// on an idle machine).
// The office is made once per schema and generator (bench/BenchLargeOffice.h) and copied per run;
// TH_BENCH_MEMBERSEARCH_MEMBERS sets another size for a quick look (a profiler run).

#include "bench/BenchDatabase.h"
#include "bench/BenchLargeOffice.h"
#include "bench/PerCallTimes.h"
#include "bench/RatioReporter.h"
#include "controls/DPIUtil.h"
#include "controls/core/DpiScaling.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvQuery.h"
#include "framework/SearchFormReg.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/zbvMetaphone.h"
#include "members/core/DivisionAuth.h"
#include "members/core/MemberWrite.h"
#include "members/zbvSearchMember.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int MemberCount = qEnvironmentVariableIsSet("TH_BENCH_MEMBERSEARCH_MEMBERS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_MEMBERSEARCH_MEMBERS")
                            : 1000000;
/// The rows a result grid shows at once.
constexpr int PageRows = 20;
/// The clerk whose divisions limit the searches: three of the office's five.
const QString Clerk = QStringLiteral("BENCHCLERK");
const char *const ClerkDivisions[] = {"1", "3", "7"};
/// Typed as a clerk types it; the form searches it case-insensitively.
const QString TypedName = QStringLiteral("smithson");
/// Spelt unlike any member's name, it finds the SMITHs by sound.
const QString TypedSound = QStringLiteral("smythe");
const QString BenchFormClass = QStringLiteral("TBenchMemberSearchForm");

const QString Columns = QStringLiteral(
    "Select MEMBER_ID, LAST_NAME, FIRST_NAME, NICKNAME, MI, MEMBER_STATUS_CODE, "
    "MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, MEMBER_TABLE_ID, NAME_SUFFIX, CITY, "
    "INACTIVE_RECORD, HOME_PHONE, HOME_MOBILE_PHONE, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
    "FVOX_MEMBER_ID, HOME_E_MAIL, CARD_NUMBER FROM MEMBER");
const QString BareName =
    Columns + QStringLiteral(" where LAST_NAME starting with ? and MEMBER_DIVISION_CODE in (?, ?, "
                             "?) order by LAST_NAME, FIRST_NAME");
/// As the form runs it: ordered by the code, then the names, which the index on those three
/// columns gives in order; the row bound (beyond any search) has the engine walk that index
/// instead of sorting all the code's members.
const QString BareSound =
    Columns + QStringLiteral(" where METAPHONE_LAST_NAME = ? and MEMBER_DIVISION_CODE in (?, ?, "
                             "?) order by METAPHONE_LAST_NAME, LAST_NAME, FIRST_NAME "
                             "rows 2147483647");

/// The member search form with sound-alike search switched on, as the office's options do.
class TBenchMemberSearchForm : public TzbvMemberSearchForm
{
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    TMemberSearchOptions SearchOptions() const override
    {
        TMemberSearchOptions options;
        options.SoundSearchEnabled = true;
        options.MemberIDMask = QStringLiteral("###-##-####");
        return options;
    }
};

class SilentPrompts : public NonInteractivePromptService
{
};

struct Fixture
{
    QTemporaryDir dir;
    QTemporaryDir registry;
    SilentPrompts prompts;
    fb::ConnectionParams params;
    qint64 generateMs = 0;

    Fixture()
    {
        params.database = dir.filePath(QStringLiteral("office.fdb"));
        bench::copyLargeDemoOffice(MemberCount, members::lastNameMetaphone, params.database,
                                   &generateMs);
        fb::Attachment attachment;
        attachment.attach(params);
        fb::Transaction t(attachment);
        for (const char *division : ClerkDivisions)
            attachment.execute(
                t,
                QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) "
                               "VALUES (?, ?)"),
                {Clerk, QString::fromLatin1(division)});
        t.commit();
        // The program's connection must not share the file with this attachment.
        attachment.detach();

        TRegistry::SetStorageDirectory(registry.path());
        SetPromptService(&prompts);
        InitializeDPIUtil();
        SetDPIVariablesUpdater({});
        DPIMode = dmWindows;
        ActualWindowsDPI = 96;
        AdditionalZoomPercent = 100;
        RegisterSearchFormClass<TBenchMemberSearchForm>(BenchFormClass);
        TDatabase *database = bench::openNamedDatabase("Tallyhall32Q", params);
        AuthorizedDivisions.LoadAuthorizedDivisions(*database, Clerk);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

/// The form a clerk's member look-up opens, shown and ready for typing.
struct OpenForm
{
    TzbvDBLookupDlg dlg;
    TzbvMemberSearchForm *form = nullptr;

    OpenForm()
    {
        dlg.SetSearchFormClassName(BenchFormClass);
        dlg.SetSearchAction(saDoNothing);
        form = static_cast<TzbvMemberSearchForm *>(dlg.PrepareSearchForm());
        dlg.SetDataSet(form->LocalSearchQuery);
        form->show();
    }
};

/// Reads the first `rows` rows of the result grid as the grid shows them (every column's
/// text through its model, the cursor left where the search put it); returns the keys.
std::vector<int> readPage(TzbvMemberSearchForm *form, int rows)
{
    TDataSet *ds = form->LocalSearchQuery;
    QAbstractItemModel *model = form->zbvdbGrid1->model();
    TField *key = ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"));
    std::vector<int> keys;
    const int columns = model->columnCount();
    for (int row = 0; row < rows; ++row) {
        // As a view asks for the rows it has room for.
        while (row >= model->rowCount() && model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        if (row >= model->rowCount())
            break;
        for (int c = 0; c < columns; ++c) {
            const QVariant text = model->data(model->index(row, c));
            benchmark::DoNotOptimize(&text);
        }
        ds->WithRecord(row + 1, [&] { keys.push_back(key->AsInteger()); });
    }
    return keys;
}

/// Binds the value and the clerk's divisions, reads `rows` rows (all when negative) with every
/// column and commits; returns the keys.
std::vector<int> readBare(fb::Transaction &t, fb::Statement &statement, const QString &value,
                          int rows)
{
    statement.setValue(0, fb::Value(value));
    for (int i = 0; i < int(std::size(ClerkDivisions)); ++i)
        statement.setValue(i + 1, fb::Value(QString::fromLatin1(ClerkDivisions[i])));
    fb::ResultSet cursor = statement.openCursor();
    const int columns = cursor.columnCount();
    const int keyColumn = cursor.indexOf(QStringLiteral("MEMBER_TABLE_ID"));
    std::vector<int> keys;
    while ((rows < 0 || int(keys.size()) < rows) && cursor.fetchNext()) {
        for (int c = 0; c < columns; ++c) {
            fb::Value v = cursor.value(c);
            benchmark::DoNotOptimize(v);
        }
        keys.push_back(cursor.asInt(keyColumn));
    }
    cursor.close();
    t.commit();
    return keys;
}

fb::TransactionOptions readOnly()
{
    fb::TransactionOptions options;
    options.readOnly = true;
    return options;
}

/// The bare statement: prepared for this search on its own read-only transaction, then read.
std::vector<int> bareRun(fb::Attachment &attachment, const QString &sql, const QString &value,
                         int rows)
{
    fb::Transaction t(attachment, readOnly());
    fb::Statement statement(attachment, t, sql);
    return readBare(t, statement, value, rows);
}

/// The same with the statement prepared once: only the transaction, the execution and the
/// reading remain per search.
std::vector<int> bareRunPrepared(fb::Attachment &attachment, fb::Statement &statement,
                                 const QString &value, int rows)
{
    fb::Transaction t(attachment, readOnly());
    statement.setTransaction(t);
    return readBare(t, statement, value, rows);
}

/// Keys of the first page each way, checked once per case.
std::map<std::string, std::vector<int>> &firstPages()
{
    static std::map<std::string, std::vector<int>> pages;
    return pages;
}

/// The sound search's full count as the form showed it and as the bare query read it.
struct Counts
{
    QString formMessage;
    int bareRows = -1;
};

Counts &counts()
{
    static Counts instance;
    return instance;
}

void BM_BareNameSearch(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    const QString value = TypedName.toUpper();
    bench::PerCallTimes times(state, "BM_BareNameSearch");
    std::vector<int> keys;
    for (auto _ : state) {
        times.start();
        keys = bareRun(attachment, BareName, value, PageRows);
        times.stop();
    }
    firstPages()["name bare"] = keys;
}

void BM_BarePreparedNameSearch(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    const QString value = TypedName.toUpper();
    fb::Transaction preparing(attachment, readOnly());
    fb::Statement statement(attachment, preparing, BareName);
    preparing.commit();
    bench::PerCallTimes times(state, "BM_BarePreparedNameSearch");
    std::vector<int> keys;
    for (auto _ : state) {
        times.start();
        keys = bareRunPrepared(attachment, statement, value, PageRows);
        times.stop();
    }
    firstPages()["name prepared"] = keys;
}

void BM_BareSoundSearch(benchmark::State &state)
{
    fb::Attachment attachment;
    attachment.attach(fixture().params);
    const QString code = Metaphone(TypedSound);
    bench::PerCallTimes times(state, "BM_BareSoundSearch");
    std::vector<int> keys;
    for (auto _ : state) {
        times.start();
        keys = bareRun(attachment, BareSound, code, PageRows);
        times.stop();
    }
    firstPages()["sound bare"] = keys;
    counts().bareRows = int(bareRun(attachment, BareSound, code, -1).size());
}

void formSearch(benchmark::State &state, const char *name, const QString &typed, bool bySound)
{
    fixture();
    OpenForm open;
    TzbvMemberSearchForm *form = open.form;
    form->SoundSearchCBX->SetChecked(bySound);
    bench::PerCallTimes times(state, name);
    // Declared after `times`, so that the case's own p95 counter is the page's.
    bench::PerCallTimes countTimes(state, (std::string(name) + " until the count").c_str());
    std::vector<int> keys;
    for (auto _ : state) {
        times.start();
        countTimes.start();
        form->LastnameEdit->SetText(typed);
        form->SearchBtnClick(form->SearchBtn);
        keys = readPage(form, PageRows);
        times.stop();
        if (!form->ResultsShown()) {
            state.SkipWithError("the form listed nothing");
            break;
        }
        if (form->CountPending()) {
            // The user reads the page meanwhile: not part of the time per search.
            state.PauseTiming();
            form->WaitForCount();
            countTimes.stop();
            state.ResumeTiming();
        }
    }
    firstPages()[std::string(bySound ? "sound" : "name") + " form"] = keys;
    if (bySound)
        counts().formMessage = form->MessageText();
    form->hide();
}

void BM_NameSearch(benchmark::State &state)
{
    formSearch(state, "BM_NameSearch", TypedName, false);
}

void BM_SoundSearch(benchmark::State &state)
{
    formSearch(state, "BM_SoundSearch", TypedSound, true);
}

BENCHMARK(BM_BareNameSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BarePreparedNameSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSoundSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SoundSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A missing demo office is reported, not left to end the program uncaught.
    const Fixture *fixtureOrNull = nullptr;
    try {
        fixtureOrNull = &fixture();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_membersearch: cannot set up the demo office: %s\n", e.what());
        return 1;
    }
    const Fixture &office = *fixtureOrNull;
    std::printf("demo office of %d members %s; the clerk's divisions: %s\n", MemberCount,
                office.generateMs > 0
                    ? qPrintable(QStringLiteral("made in %1 ms").arg(office.generateMs))
                    : "as made before",
                qPrintable(AuthorizedDivisions.DivisionCodeList().join(QStringLiteral(", "))));
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int status = 0;
    auto &pages = firstPages();
    if (pages.count("name prepared") && pages.count("name form") &&
        pages["name prepared"] != pages["name form"]) {
        std::printf("name search: the form's first page is NOT the prepared bare query's\n");
        status = 1;
    }
    for (const char *kind : {"name", "sound"}) {
        const auto form = pages.find(std::string(kind) + " form");
        const auto bare = pages.find(std::string(kind) + " bare");
        if (form == pages.end() || bare == pages.end())
            continue;
        const bool same = form->second == bare->second && !form->second.empty();
        std::printf("%s search: the form's first page %s the bare query's (%zu rows)\n", kind,
                    same ? "is" : "is NOT", form->second.size());
        if (!same)
            status = 1;
    }
    if (!counts().formMessage.isEmpty() && counts().bareRows >= 0) {
        const QString expected =
            search_messages::SSoundSearchInUse + u' ' + QString::number(counts().bareRows);
        const bool same = counts().formMessage == expected;
        std::printf("sound search: the form's count %s the bare query's rows (\"%s\")\n",
                    same ? "is" : "is NOT", qPrintable(counts().formMessage));
        if (!same)
            status = 1;
    }
    reporter.printRatio("surname search through the member search form / bare indexed query",
                        "BM_NameSearch", "BM_BareNameSearch", 1.5);
    reporter.printRatio("sound-alike search through the member search form / bare indexed query",
                        "BM_SoundSearch", "BM_BareSoundSearch", 1.5);
    // Beside the goal's figures: the form keeps its statement prepared from one search to the
    // next (searches of one kind share one text), so against a bare query kept prepared too
    // only the execution, the reading and the form's own work are compared.
    if (const double m = reporter.time("BM_NameSearch"),
        b = reporter.time("BM_BarePreparedNameSearch");
        m > 0 && b > 0)
        std::printf("surname search through the member search form / bare query kept prepared = "
                    "%.3f (for information, no goal)\n",
                    m / b);
    for (const auto &[name, p95] : bench::percentiles())
        std::printf(name.find(" until the count") == std::string::npos
                        ? "%s p95 = %.2f ms (goal < 5 on an idle machine)\n"
                        : "%s p95 = %.2f ms (shown after the page, for information)\n",
                    name.c_str(), p95);
    benchmark::Shutdown();
    UnregisterSearchFormClass(BenchFormClass);
    SetPromptService(nullptr);
    return status;
}
