// Prompted query parameters answered through the scripted prompt service with a fixed clock, and
// the dataset helpers over an in-memory dataset: key lists, select fields, IN lists and filters,
// currency fields with a display format, and the retry helpers with their log file.

#include "framework/core/GenutilParams.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Genutil;
using namespace genutil_params_messages;

// Prompts are answered from a script that each test fills beforehand. cleanup then checks the
// script, so a question too many or too few fails the test even where the test itself does not
// count them.
class TestSqlHelpersParams : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void promptsReplaced_data();
    void promptsReplaced();
    void datePromptUsesInstalledDialog();
    void cancelledPromptAbortsWithNothing();
    void answersAreNeverPromptsAgain();
    void promptsAsParameters();

    void keyListsFromSelectField_data();
    void keyListsFromSelectField();
    void keyListErrors();
    void keyListFromBookmarks();
    void setSelectFieldTicksEveryRow();
    void inListAndFilter();
    void badFormatCurrencyFields();

    void tryPostingRetriesThenLogs();
    void tryUpdatingAbortsOnlyWithoutSuccess();
    void logActivityLine();

private:
    void makeRows();

    // Declared before the scope that refers to it, as the prompt service is before its own, so
    // that both outlive their scopes.
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_envScope;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
    std::unique_ptr<TClientDataSet> m_ds;
};

void TestSqlHelpersParams::init()
{
    // The expected dates and log lines below are worked out from this moment, 15 March 2024 at
    // 9:05. The year is a leap year, which the month-end rows rely on.
    m_environment.setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 5, 0)));
    m_envScope = std::make_unique<EnvironmentScope>(m_environment);
    // The service is one object for the whole run, so answers and records from the test before
    // have to be dropped.
    m_prompts.clear();
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    // Removes a handler installed by an earlier test. One of them captures local variables by
    // reference, which no longer exist once that test has returned.
    SetDatePromptHandler({});
}

void TestSqlHelpersParams::cleanup()
{
    // Catches a prompt nobody scripted, and the next line a scripted answer nobody asked for.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    m_ds.reset();
    m_scope.reset();
    m_envScope.reset();
}

// Builds three rows: A and O'C are picked and B is not, so a key list shows both the selection and
// the treatment of an apostrophe.
void TestSqlHelpersParams::makeRows()
{
    m_ds = std::make_unique<TClientDataSet>();
    m_ds->FieldDefs().Add(QStringLiteral("CODE"), ftString, 20);
    m_ds->FieldDefs().Add(QStringLiteral("PICK"), ftBoolean);
    m_ds->CreateDataSet();
    const QList<std::pair<QString, bool>> rows{
        {QStringLiteral("A"), true}, {QStringLiteral("B"), false}, {QStringLiteral("O'C"), true}};
    for (const auto &[code, pick] : rows) {
        m_ds->Append();
        m_ds->FieldByName(QStringLiteral("CODE"))->SetAsString(code);
        m_ds->FieldByName(QStringLiteral("PICK"))->SetAsBoolean(pick);
        m_ds->Post();
    }
    // Leaves the cursor on the last row, so a helper that walks on from the current row without
    // going to the first would miss A and B.
    m_ds->Last();
}

// The answers are what the user types, in order; offered holds the default each prompt has to
// show. Both lists are empty where no prompt may appear.
void TestSqlHelpersParams::promptsReplaced_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain prompt, empty default")
        << "where EMPLOYER_CODE = [Employer]" << QStringList{"ACME"} << QStringList{""}
        << "where EMPLOYER_CODE = 'ACME'";
    QTest::newRow("default offered")
        << "[Local=12]" << QStringList{"12"} << QStringList{"12"} << "'12'";
    QTest::newRow("apostrophe doubled")
        << "NAME = [Name]" << QStringList{"O'Brien"} << QStringList{""} << "NAME = 'O''Brien'";
    // Each of the four apostrophes in the answer is doubled, so the whole answer stays inside one
    // quoted text.
    QTest::newRow("injection stays a value") << "NAME = [Name]" << QStringList{"x' OR '1'='1"}
                                             << QStringList{""} << "NAME = 'x'' OR ''1''=''1'";
    // One scripted answer serves both places, since the second placeholder repeats the last answer
    // without asking.
    QTest::newRow("same as last reuses")
        << "A = [Employer] or B = [Same As Last user parameter]" << QStringList{"ACME"}
        << QStringList{""} << "A = 'ACME' or B = 'ACME'";
    // With no earlier answer to repeat, the placeholder becomes nothing at all, not even a pair of
    // quotes, and still no question is asked for it.
    QTest::newRow("same as last, any case, first")
        << "X = [same as last USER parameter] and Y = [Y]" << QStringList{"1"} << QStringList{""}
        << "X =  and Y = '1'";
    QTest::newRow("date default today") << "[Start=DATE]" << QStringList{"03/15/2024"}
                                        << QStringList{"03/15/2024"} << "'03/15/2024'";
    // Fifteen days back from 15 March is 29 February, and fifteen more is 14 February.
    QTest::newRow("date minus thirty") << "[Start=DATE-30]" << QStringList{"02/14/2024"}
                                       << QStringList{"02/14/2024"} << "'02/14/2024'";
    // One character after DATE is not enough for an offset, which takes a sign and a number, so
    // today is offered.
    QTest::newRow("one character ignored") << "[Start=DATE7]" << QStringList{"03/15/2024"}
                                           << QStringList{"03/15/2024"} << "'03/15/2024'";
    QTest::newRow("date plus seven") << "[Start=date+7]" << QStringList{"03/22/2024"}
                                     << QStringList{"03/22/2024"} << "'03/22/2024'";
    QTest::newRow("month end") << "[Through=MONTH]" << QStringList{"03/31/2024"}
                               << QStringList{"03/31/2024"} << "'03/31/2024'";
    // MONTH stands for the last day of a month and the offset counts months, so one month back
    // from March gives 29 February.
    QTest::newRow("last month end") << "[Through=MONTH-1]" << QStringList{"02/29/2024"}
                                    << QStringList{"02/29/2024"} << "'02/29/2024'";
    // The default is the end of May, two months on. The typed answer replaces it and is rewritten
    // with two-digit month and day, month first.
    QTest::newRow("answer changes date") << "[Through=MONTH+2]" << QStringList{"1/2/2025"}
                                         << QStringList{"05/31/2024"} << "'01/02/2025'";
    QTest::newRow("no closing bracket")
        << "A = [Open" << QStringList{} << QStringList{} << "A = [Open";
    // The first closing bracket comes before the first opening one, so the text is returned as it
    // is, without asking for B.
    QTest::newRow("closing before opening")
        << "A ] = [B]" << QStringList{} << QStringList{} << "A ] = [B]";
    QTest::newRow("two prompts") << "[From=DATE-1] and [To=DATE]"
                                 << QStringList{"03/14/2024", "03/15/2024"}
                                 << QStringList{"03/14/2024", "03/15/2024"}
                                 << "'03/14/2024' and '03/15/2024'";
}

void TestSqlHelpersParams::promptsReplaced()
{
    QFETCH(QString, input);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, offered);
    QFETCH(QString, expected);
    // The script has to be complete before the call, because the prompts are raised and answered
    // inside it.
    for (const QString &a : answers)
        m_prompts.expectInput(a);
    QCOMPARE(ReplaceUserSQLParameters(input), expected);
    QCOMPARE(m_prompts.prompts().size(), offered.size());
    for (int i = 0; i < offered.size(); ++i) {
        QCOMPARE(m_prompts.prompts()[i].caption, SRequiredInformation);
        QCOMPARE(m_prompts.prompts()[i].detail, offered[i]);
    }
}

void TestSqlHelpersParams::datePromptUsesInstalledDialog()
{
    QString askedPrompt;
    TDateTime offered;
    // The handler receives the computed default in date and changes it in place. Returning true
    // accepts the date that is left there.
    SetDatePromptHandler([&](const QString &caption, const QString &prompt, TDateTime &date) {
        askedPrompt = caption + QLatin1Char('|') + prompt;
        offered = date;
        date = EncodeDate(2023, 12, 31);
        return true;
    });
    QCOMPARE(ReplaceUserSQLParameters(QStringLiteral("D <= [Through=MONTH-1]")),
             QStringLiteral("D <= '12/31/2023'"));
    QCOMPARE(askedPrompt, QStringLiteral("Required information|Through"));
    QCOMPARE(offered.toDate(), QDate(2024, 2, 29));
    // With a date dialog installed, a date prompt does not go through the ordinary text prompt.
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestSqlHelpersParams::cancelledPromptAbortsWithNothing()
{
    m_prompts.expectInput(QStringLiteral("ACME"));
    // An empty optional stands for the user pressing Cancel.
    m_prompts.expectInput(std::nullopt);
    try {
        ReplaceUserSQLParameters(QStringLiteral("[Employer] and [Contract] and [Never]"));
        QFAIL("no abort");
    } catch (const EAbort &e) {
        QCOMPARE(e.Message(), SQueryCanceled);
    }
    // Two prompts for three placeholders: cancelling the second ends the run, so [Never] is not
    // asked.
    QCOMPARE(m_prompts.prompts().size(), 2);

    // A date dialog cancels by returning false, and this aborts in the same way as a cancelled
    // text prompt.
    SetDatePromptHandler([](const QString &, const QString &, TDateTime &) { return false; });
    QVERIFY_THROWS_EXCEPTION(EAbort, ReplaceUserSQLParameters(QStringLiteral("[Start=DATE]")));
}

// An inserted answer is not searched for placeholders again. Otherwise [Other] would raise a third
// prompt.
void TestSqlHelpersParams::answersAreNeverPromptsAgain()
{
    m_prompts.expectInput(QStringLiteral("[Other]"));
    m_prompts.expectInput(QStringLiteral("two"));
    QCOMPARE(ReplaceUserSQLParameters(QStringLiteral("[One] [Two]")),
             QStringLiteral("'[Other]' 'two'"));
    QCOMPARE(m_prompts.prompts().size(), 2);
}

void TestSqlHelpersParams::promptsAsParameters()
{
    m_prompts.expectInput(QStringLiteral("O'Brien"));
    m_prompts.expectInput(QStringLiteral("03/01/2024"));
    const TUserSQLParameters p = ReplaceUserSQLParametersWithParams(QStringLiteral(
        "NAME = [Name] or ALIAS = [Same As Last user parameter] and D >= [From=DATE-14]"));
    // The repeated placeholder refers to the first parameter again, so three placeholders need
    // only two parameters.
    QCOMPARE(p.SQL, QStringLiteral(
                        "NAME = :USER_PARAM_1 or ALIAS = :USER_PARAM_1 and D >= :USER_PARAM_2"));
    QCOMPARE(p.Params.size(), size_t(2));
    QCOMPARE(p.Params[0].first, QStringLiteral("USER_PARAM_1"));
    // The value is bound and not written into the SQL, so the apostrophe is not doubled here.
    QCOMPARE(p.Params[0].second.toString(), QStringLiteral("O'Brien"));
    // A date prompt gives a date value instead of its text. Its default was DATE-14, which is 1
    // March.
    QCOMPARE(p.Params[1].second.toDateTime().toDate(), QDate(2024, 3, 1));
    QCOMPARE(m_prompts.prompts()[1].detail, QStringLiteral("03/01/2024"));
}

void TestSqlHelpersParams::keyListsFromSelectField_data()
{
    QTest::addColumn<bool>("noQuotes");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted, comma") << false << ","
                                   << "'A','O''C'";
    QTest::newRow("bare, semicolon") << true << ";"
                                     << "A;O'C";
}

void TestSqlHelpersParams::keyListsFromSelectField()
{
    QFETCH(bool, noQuotes);
    QFETCH(QString, delimiter);
    QFETCH(QString, expected);
    makeRows();
    // The helper takes a single character as delimiter, hence the index into the column's text.
    QCOMPARE(GetListFromDataset(m_ds.get(), QStringLiteral("PICK"), QStringLiteral("CODE"),
                                noQuotes, delimiter[0]),
             expected);
    // The cursor was on the last row before the call and is on the first one after it, so a caller
    // that needs its old position has to save it.
    QCOMPARE(m_ds->RecNo(), 1);
    QVERIFY(!m_ds->ControlsDisabled());
}

void TestSqlHelpersParams::keyListErrors()
{
    makeRows();
    // Returns the text of the error raised, or an empty string if there was none.
    auto message = [&](const QString &select, const QString &key) {
        try {
            GetListFromDataset(m_ds.get(), select, key);
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    QCOMPARE(message(QStringLiteral("PICK"), QStringLiteral("NOPE")),
             QStringLiteral("KeyField \"NOPE\" not found."));
    QCOMPARE(message(QStringLiteral("NOPE"), QStringLiteral("CODE")),
             QStringLiteral("SelectField \"NOPE\" not found."));
    m_ds->Close();
    QCOMPARE(message(QStringLiteral("PICK"), QStringLiteral("CODE")), SListFromDatasetInactive);
    // The controls have to be enabled after failed calls too, or a grid on this dataset would stop
    // updating.
    QVERIFY(!m_ds->ControlsDisabled());
}

void TestSqlHelpersParams::keyListFromBookmarks()
{
    makeRows();
    std::vector<TBookmark> marks;
    m_ds->Last();
    // The marks are taken in reverse row order, and the list has to follow the order of the marks,
    // not that of the dataset.
    marks.push_back(m_ds->GetBookmark());
    m_ds->First();
    marks.push_back(m_ds->GetBookmark());
    QCOMPARE(GetListFromBookmarks(m_ds.get(), marks, QStringLiteral("CODE")),
             QStringLiteral("'O''C','A'"));
    QCOMPARE(GetListFromBookmarks(m_ds.get(), marks, QStringLiteral("CODE"), true),
             QStringLiteral("O'C,A"));
    QCOMPARE(m_ds->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("A"));
    // With no marks the list is empty text, not an empty pair of quotes.
    QCOMPARE(GetListFromBookmarks(m_ds.get(), {}, QStringLiteral("CODE")), QString());
}

void TestSqlHelpersParams::setSelectFieldTicksEveryRow()
{
    makeRows();
    SetSelectField(m_ds.get(), QStringLiteral("PICK"), true);
    // Browse state shows that the edit of the last row was posted and not left open.
    QCOMPARE(m_ds->State(), dsBrowse);
    QCOMPARE(GetListFromDataset(m_ds.get(), QStringLiteral("PICK"), QStringLiteral("CODE"), true),
             QStringLiteral("A,B,O'C"));
    SetSelectField(m_ds.get(), QStringLiteral("PICK"), false);
    QCOMPARE(GetListFromDataset(m_ds.get(), QStringLiteral("PICK"), QStringLiteral("CODE")),
             QString());
    QCOMPARE(m_ds->RecNo(), 1);
    QVERIFY_THROWS_EXCEPTION(Exception, SetSelectField(m_ds.get(), QStringLiteral("NOPE"), true));
    QVERIFY(!m_ds->ControlsDisabled());
}

void TestSqlHelpersParams::inListAndFilter()
{
    QCOMPARE(MakeQuotedList({QStringLiteral("A"), QStringLiteral("O'C")}),
             QStringLiteral("'A','O''C'"));
    // An empty list still gives a pair of brackets, and AddInListToFilter below takes exactly that
    // text as nothing to add.
    QCOMPARE(SqlInListOf({}), QStringLiteral("()"));
    QCOMPARE(SqlInListOf({QStringLiteral("A"), QStringLiteral("O'C")}),
             QStringLiteral("('A','O''C')"));

    makeRows();
    AddInListToFilter(QStringLiteral("()"), QStringLiteral("CODE"), m_ds.get());
    QCOMPARE(m_ds->Filter(), QString());
    AddInListToFilter(QStringLiteral("('A')"), QStringLiteral("CODE"), m_ds.get());
    QCOMPARE(m_ds->Filter(), QStringLiteral("CODE IN  ('A')"));
    // A second list is joined to the existing filter with AND, so it narrows the filter instead of
    // replacing it.
    AddInListToFilter(QStringLiteral("('B')"), QStringLiteral("CODE"), m_ds.get());
    QCOMPARE(m_ds->Filter(), QStringLiteral("CODE IN  ('A') AND CODE IN  ('B')"));
}

// A field is reported only if it is marked as currency and has a display format as well. The
// others cover one condition each or a different field type, and the owner frees them. Each
// reported name is followed by a carriage return.
void TestSqlHelpersParams::badFormatCurrencyFields()
{
    QObject owner;
    auto *formatted = new TBCDField(&owner);
    formatted->setObjectName(QStringLiteral("qryDUES_AMOUNT"));
    formatted->SetCurrency(true);
    formatted->SetDisplayFormat(QStringLiteral("$#,##0.00"));
    auto *plain = new TBCDField(&owner);
    plain->setObjectName(QStringLiteral("qryBALANCE"));
    plain->SetCurrency(true);
    auto *notCurrency = new TBCDField(&owner);
    notCurrency->setObjectName(QStringLiteral("qryRATE"));
    notCurrency->SetDisplayFormat(QStringLiteral("0.00"));
    auto *text = new TStringField(&owner);
    text->setObjectName(QStringLiteral("qryNAME"));
    QCOMPARE(GetBadFormatCurrencyFields(&owner), QStringLiteral("qryDUES_AMOUNT\r"));
}

void TestSqlHelpersParams::tryPostingRetriesThenLogs()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("post.log"));
    makeRows();
    // A row the dataset refuses to post: the code field is required.
    m_ds->FieldByName(QStringLiteral("CODE"))->SetRequired(true);
    m_ds->Edit();
    m_ds->FieldByName(QStringLiteral("CODE"))->Clear();

    // Expects only the beginning of the message, because the specific error that follows is worded
    // by the dataset.
    m_prompts.expectMessage(
        mrRetry, QStringLiteral("Problem updating information in CODES\rSpecific Error: "));
    // The retry fails for the same reason and raises a second question. Cancelling that one ends
    // the loop, writes the log and makes the function return false.
    m_prompts.expectMessage(mrCancel);
    QVERIFY(!TryPostingChanges(m_ds.get(), QStringLiteral("CODES"), QString(),
                               QStringLiteral("clerk"), log, true));
    QCOMPARE(m_prompts.messageTexts().size(), 2);

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(f.readAll());
    QVERIFY2(
        line.startsWith(QStringLiteral("03/15/2024 9:05 AM User clerk,  Posting error: CODES.  ")),
        qPrintable(line));

    // Fixed, it posts at once and asks nothing.
    m_ds->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("Z"));
    // The failed posts left the row in edit state, so the corrected field could be set without a
    // new Edit. No message is scripted, so a question here would fail cleanup.
    QVERIFY(TryPostingChanges(m_ds.get(), QStringLiteral("CODES"), QStringLiteral("Custom"),
                              QStringLiteral("clerk"), log, false));
    QCOMPARE(m_ds->State(), dsBrowse);
}

void TestSqlHelpersParams::tryUpdatingAbortsOnlyWithoutSuccess()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("update.log"));

    // Succeeds on the third silent attempt: no question, no log, no abort.
    int calls = 0;
    TryUpdating([&] { return ++calls == 3; }, QStringLiteral("MEMBER"), QString(),
                QStringLiteral("u"), log);
    QCOMPARE(calls, 3);
    QVERIFY(!QFile::exists(log));

    // Never updates: reported after the fourth attempt, logged, silent abort.
    calls = 0;
    m_prompts.expectMessage(mrOk, QStringLiteral("Problem updating information in MEMBER."));
    // The user has already been told by the message, so the error that leaves the function is the
    // silent EAbort.
    QVERIFY_THROWS_EXCEPTION(EAbort, TryUpdating(
                                         [&] {
                                             ++calls;
                                             return false;
                                         },
                                         QStringLiteral("MEMBER"), QStringLiteral("detail text"),
                                         QStringLiteral("u"), log));
    QCOMPARE(calls, 4);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One line holds the summary with the number of attempts, and a second one holds the detail
    // text passed in.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith(QStringLiteral("Attempts=4 - Problem saving information to MEMBER")));
    QVERIFY(lines[1].endsWith(QStringLiteral("detail text")));
    f.close();

    // Errors: retried once by the user, then succeeds.
    calls = 0;
    m_prompts.expectMessage(mrRetry);
    TryUpdating(
        [&] {
            // The first four attempts fail, after which the user is asked. Choosing Retry leads to
            // the fifth, which succeeds.
            if (++calls < 5)
                throw Exception(QStringLiteral("locked"));
            return true;
        },
        QStringLiteral("MEMBER"), QString(), QStringLiteral("u"), log);
    QCOMPARE(calls, 5);

    // Errors the user gives up on: the error itself reaches the caller.
    calls = 0;
    m_prompts.expectMessage(mrCancel);
    try {
        TryUpdating(
            [&]() -> bool {
                ++calls;
                throw Exception(QStringLiteral("locked"));
            },
            QStringLiteral("MEMBER"), QString(), QStringLiteral("u"), log);
        // EAbort is caught ahead of its base class Exception. In the other order the general
        // handler would take it, and a silent abort would show up only as a wrong message.
        QFAIL("no error");
    } catch (const EAbort &) {
        QFAIL("silent abort");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("locked"));
    }
    QCOMPARE(calls, 4);
}

// A second call adds its line after the first instead of starting the file again. The hour is
// written without a leading zero.
void TestSqlHelpersParams::logActivityLine()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("activity.log"));
    LogActivity(QStringLiteral("clerk"), log, QStringLiteral("first"));
    LogActivity(QStringLiteral("clerk"), log, QStringLiteral("second"));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(f.readAll()),
        QStringLiteral(
            "03/15/2024 9:05 AM User clerk,  first\n03/15/2024 9:05 AM User clerk,  second\n"));

    // The folders do not exist, so the log cannot be opened.
    const QString bad = dir.filePath(QStringLiteral("missing/folder/x.log"));
    m_prompts.expectMessage(mrOk, SProblemWritingDebug + bad + QStringLiteral(".  Error: "));
    // Failing to write the log shows a message but raises no error, so the work being logged can
    // go on.
    LogActivity(QStringLiteral("clerk"), bad, QStringLiteral("lost"));
}

// No QApplication is created, since questions go to the scripted service and no window is opened.
QTEST_GUILESS_MAIN(TestSqlHelpersParams)
#include "tst_sqlhelpers_params.moc"
