// Importing 500 online-form submissions through the import window (offscreen), each a new
// member made by the form's handlers with its child rows, one transaction per submission,
// against a bare loop of the same inserts and updates (the member, its four child rows, the
// answers marked applied and their result rows) and the reads the import cannot do without
// (the submission's answers, that they are still open, the form's locator, a key from the
// generator, each child table's row before its default row is made) with prepared statements,
// one transaction per submission, on an attachment of the same database. Prints the time per
// submission of both and import / bare loop; exits 1 when the ratio is above its goal of 3 or
// below 0.8 (then the bare loop does more than the import), or when a submission was left
// undone.

#include "data/tests/FacadeTestSupport.h"
#include "imports/FormStackImport.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "bench/RatioReporter.h"
#include "imports/core/ImportTables.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// TH_BENCH_FORMSTACK_SUBMISSIONS sets a smaller run for a quick look.
const int Submissions = qEnvironmentVariableIsSet("TH_BENCH_FORMSTACK_SUBMISSIONS")
                            ? qEnvironmentVariableIntValue("TH_BENCH_FORMSTACK_SUBMISSIONS")
                            : 500;
constexpr int FormId = 500;
constexpr int FirstSubmission = 100000;

void exec(fb::Attachment &a, const QString &sql, const std::vector<fb::Value> &params = {})
{
    fb::Transaction t(a);
    fb::Statement s(a, t, sql);
    s.setValues(params);
    s.execute();
    t.commit();
}

void makeForm(fb::Attachment &a)
{
    exec(a,
         QStringLiteral("insert into FS_IMPORT_TYPE (IMPORT_TYPE_TABLE_ID, FORMSTACK_FORM_ID, "
                        "FORM_NAME, PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, "
                        "LOCATOR_PARAMS, KEY_GENERATION, ALLOW_INSERT, ALLOW_UPDATE, "
                        "SUBMISSIONS_GRID_FIELDS) values (1, ?, 'Membership', 'MEMBER', "
                        "'MEMBER_TABLE_ID', 'select m.* from MEMBER m where m.LAST_NAME = "
                        "upper(:LAST_NAME)', 'LAST_NAME=member_name.last', 'select "
                        "Gen_id(MEMBER_TABLE_ID, 1) from RDB$DATABASE', 'T', 'F', ?)"),
         {FormId, importtables_sql::SDefaultGridFields});
    exec(a, QStringLiteral("insert into FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
                           "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, "
                           "TARGET_FIELD_NAME, HANDLER_NAME, SORT_ORDER) values (1, 1, "
                           "'member_name', 'MEMBER', 'FIRST_NAME_MIXED,LAST_NAME_MIXED', "
                           "'TFormStackNameHandler', 1)"));
    exec(a,
         QStringLiteral("insert into FS_IMPORT_FIELD_HANDLER (IMPORT_FIELD_HANDLER_TABLE_ID, "
                        "IMPORT_TYPE_TABLE_ID, DATA_ELEMENT_NAME, TARGET_TABLE_NAME, "
                        "TARGET_FIELD_NAME, HANDLER_NAME, SORT_ORDER) values (2, 1, "
                        "'member_phone', 'MEMBER', 'HOME_PHONE', 'TFormStackStringHandler', 2)"));
    // KEY_GENERATION runs when a generator carries the primary table's name.
    exec(a, QStringLiteral("CREATE SEQUENCE MEMBER"));
}

/// Two answers per submission, each applicant a name of their own.
void makeSubmissions(fb::Attachment &a, int first)
{
    fb::Transaction t(a);
    fb::Statement answer(a, t,
                         QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_ID, "
                                        "FORMSTACK_FORM_ID, FORM_NAME, SUBMISSION_TIMESTAMP, "
                                        "FIELD_NAME, FIELD_VALUE) values (?, ?, 'Membership', "
                                        "'2026-02-01 10:00:00', ?, ?)"));
    for (int i = 0; i < Submissions; ++i) {
        answer.setValues({first + i, FormId, QStringLiteral("member_name"),
                          QStringLiteral("first = Pat\nlast = Applicant%1").arg(first + i)});
        answer.execute();
        answer.setValues({first + i, FormId, QStringLiteral("member_phone"),
                          QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0'))});
        answer.execute();
    }
    t.commit();
}

double importPerSubmission(TFormStackImportForm &form)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Submissions; ++i)
        form.ProcessSubmission(FirstSubmission + i);
    return double(timer.nsecsElapsed()) / 1e6 / Submissions;
}

double barePerSubmission(fb::Attachment &a, int first)
{
    QElapsedTimer timer;
    timer.start();
    fb::Transaction prepare(a);
    fb::Statement member(a, prepare,
                         QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, FIRST_NAME_MIXED, "
                                        "LAST_NAME_MIXED, HOME_PHONE) values (?, ?, ?, ?)"));
    const QStringList children = {
        QStringLiteral("insert into MEMBER_OTHER (MEMBER_TABLE_ID) values (?)"),
        QStringLiteral("insert into MEMBER_UNION (MEMBER_TABLE_ID) values (?)"),
        QStringLiteral("insert into JOB_APPLICANT (MEMBER_TABLE_ID, REFERRAL_STATUS_CODE) values "
                       "(?, 'UNEMPLOYED')"),
        QStringLiteral("insert into MEMBER_COMMUNICATION (MEMBER_TABLE_ID, TEXT_OPT_IN) values "
                       "(?, 'F')")};
    std::vector<std::unique_ptr<fb::Statement>> child;
    for (const QString &sql : children)
        child.push_back(std::make_unique<fb::Statement>(a, prepare, sql));
    fb::Statement mark(a, prepare,
                       QStringLiteral("update FORMSTACK_DATA set PROCESSED = 'T', MEMBER_TABLE_ID "
                                      "= ? where FORMSTACK_ID = ?"));
    // What the import must read for a submission beyond its writes: the submission's answers
    // (its input), that they are still open (never applied twice), the form's locator (the
    // applicant may be a member already), a key from the generator, and each child table's row
    // before its default row is made (a trigger may have made one).
    fb::Statement answers(a, prepare,
                          QStringLiteral("select fd.* from FORMSTACK_DATA fd where "
                                         "fd.FORMSTACK_ID = ? order by fd.FIELD_NAME"));
    fb::Statement stillOpen(a, prepare,
                            QStringLiteral("select first 1 fd.FORMSTACK_DATA_TABLE_ID from "
                                           "FORMSTACK_DATA fd where fd.FORMSTACK_ID = ? and "
                                           "coalesce(fd.IGNORE,'F') <> 'T' and "
                                           "coalesce(fd.PROCESSED,'F') <> 'T'"));
    fb::Statement locator(a, prepare,
                          QStringLiteral("select m.* from MEMBER m where m.LAST_NAME = upper(?)"));
    fb::Statement generator(a, prepare,
                            QStringLiteral("select Gen_id(MEMBER_TABLE_ID, 1) from RDB$DATABASE"));
    const QStringList childTables = {QStringLiteral("MEMBER_OTHER"), QStringLiteral("MEMBER_UNION"),
                                     QStringLiteral("JOB_APPLICANT"),
                                     QStringLiteral("MEMBER_COMMUNICATION")};
    std::vector<std::unique_ptr<fb::Statement>> childExists;
    for (const QString &table : childTables)
        childExists.push_back(std::make_unique<fb::Statement>(
            a, prepare, QStringLiteral("SELECT * FROM %1 WHERE MEMBER_TABLE_ID = ?").arg(table)));
    const auto readAll = [](fb::Statement &statement, fb::Transaction &t,
                            const std::vector<fb::Value> &values) {
        statement.setTransaction(t);
        statement.setValues(values);
        fb::ResultSet rows = statement.openCursor();
        int count = 0;
        while (rows.fetchNext())
            ++count;
        rows.close();
        return count;
    };
    fb::Statement result(a, prepare,
                         QStringLiteral("insert into FS_IMPORT_RESULT (FORMSTACK_DATA_TABLE_ID, "
                                        "RESULT_KEY_NAME, RESULT_KEY_VALUE) select "
                                        "FORMSTACK_DATA_TABLE_ID, 'MEMBER.MEMBER_TABLE_ID', ? "
                                        "from FORMSTACK_DATA where FORMSTACK_ID = ?"));
    prepare.commit();
    for (int i = 0; i < Submissions; ++i) {
        fb::Transaction t(a);
        readAll(answers, t, {first + i});
        readAll(stillOpen, t, {first + i});
        readAll(locator, t, {QStringLiteral("Applicant%1").arg(first + i)});
        generator.setTransaction(t);
        fb::ResultSet drawn = generator.openCursor();
        drawn.fetchNext();
        const int key = int(drawn.asInt64(0));
        drawn.close();
        member.setTransaction(t);
        member.setValues({key, QStringLiteral("Pat"), QStringLiteral("Applicant%1").arg(first + i),
                          QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0'))});
        member.execute();
        for (std::size_t c = 0; c < child.size(); ++c) {
            auto &statement = child[c];
            readAll(*childExists[c], t, {key});
            statement->setTransaction(t);
            statement->setValues({key});
            statement->execute();
        }
        result.setTransaction(t);
        result.setValues({QString::number(key), first + i});
        result.execute();
        mark.setTransaction(t);
        mark.setValues({key, first + i});
        mark.execute();
        t.commit();
    }
    return double(timer.nsecsElapsed()) / 1e6 / Submissions;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::TestDatabase db;
    fb::Attachment admin = db.attach();
    facadetest::Connected connected(db);
    AddCommonFieldHandlers();
    makeForm(admin);
    makeSubmissions(admin, FirstSubmission);
    makeSubmissions(admin, FirstSubmission + Submissions);

    auto form = std::make_unique<TFormStackImportForm>();
    form->DoCreate();
    const double imported = importPerSubmission(*form);
    const double bare = barePerSubmission(admin, FirstSubmission + Submissions);
    form.reset();

    fb::Transaction check(admin);
    const qint64 members =
        admin.queryValue(check, QStringLiteral("select count(*) from MEMBER_UNION")).toInt64();
    const qint64 open =
        admin
            .queryValue(check, QStringLiteral("select count(*) from FORMSTACK_DATA "
                                              "where coalesce(PROCESSED,'F') <> 'T'"))
            .toInt64();
    check.commit();
    std::printf("submissions: %d, members with child rows: %lld, answers left open: %lld\n",
                Submissions, static_cast<long long>(members), static_cast<long long>(open));
    std::printf("import: %.3f ms per submission\n", imported);
    std::printf("bare loop: %.3f ms per submission\n", bare);
    std::printf("import / bare loop = %.3f (goal <= 3)\n", imported / bare);
    bench::judgeFloor("import / bare loop", imported / 1e3, bare / 1e3, 1, "submissions", 3);
    return members == 2 * Submissions && open == 0 ? bench::exitCode() : 1;
}
