/*
 * Checks how parameter definitions are read from text, kept in a client dataset and written back,
 * and how date tokens, filter values and look-up queries are handled. ParamStringToStructure reads
 * a definition directly, while ParamStringToCDS and ParamCDSToString take it through a dataset
 * that makeDataSet() has prepared. Results depend on global state, namely the format settings, the
 * clock and the message boxes. ParamsFixture replaces these for as long as it lives, so the tests
 * that need them create it first; commaLists does without it.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "querytool/core/kqbClass.h"

#include <QTest>

namespace tst_qt_sqlparams {

/// A fixed clock on 15 March 2024, US date settings and recorded message boxes.
struct ParamsFixture
{
    // The services are installed as pointers to members of this object, so it must outlive the
    // calls that use them. Fixtures must not overlap either, because the end of one removes the
    // services of the other.
    ParamsFixture()
    {
        FormatSettings.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        FormatSettings.DateSeparator = u'/';
        environment.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        SetEnvironmentService(&environment);
        SetPromptService(&prompts);
    }
    // The body runs before the members are destroyed, so the services are withdrawn while
    // environment and prompts still exist. They are set to null and not back to earlier ones; only
    // the format settings are restored.
    ~ParamsFixture()
    {
        SetPromptService(nullptr);
        SetEnvironmentService(nullptr);
        FormatSettings = saved;
    }
    // This initialiser runs before the constructor body and so copies the settings as they were
    // before the US formats were assigned.
    TFormatSettings saved = FormatSettings;
    SettableEnvironment environment;
    ScriptedPromptService prompts;
};

void makeDataSet(TClientDataSet &cds)
{
    // The fields come first because CreateDataSet builds the in-memory dataset from them.
    DefineParamFields(cds, true);
    cds.CreateDataSet();
}

// The brackets hold the name and {~ opens a look-up. Its parts are a table, two fields and a
// condition, split by commas; ;; introduces the sort order and //M allows several choices.
const char *const kLookupDefinition =
    "[Status] = {~STATUS_TABLE,CODE,DESCRIPTION,ACTIVE = 'T',;;DESCRIPTION} //M";

} // namespace tst_qt_sqlparams

using namespace tst_qt_sqlparams;

class SqlParamsTest : public QObject
{
    Q_OBJECT

private slots:
    void lookupDefinition();
    void read_data();
    void read();
    void roundTrip_data();
    void roundTrip();
    void dateDefaults_data();
    void dateDefaults();
    void commaLists();
    void filterValueChecks_data();
    void filterValueChecks();
    void lookupQuery();
};

void SqlParamsTest::lookupDefinition()
{
    ParamsFixture f;
    // The second argument selects filter mode, in which the name stands in brackets. No switch in
    // the text sets a control type; the L below follows from the {~ form.
    const TzbvParamStructure p = ParamStringToStructure(kLookupDefinition, true);
    QCOMPARE(p.ParamName, "Status");
    QCOMPARE(p.ControlType, "L");
    QCOMPARE(p.TableName, "STATUS_TABLE");
    QCOMPARE(p.Field1, "CODE");
    QCOMPARE(p.Field2, "DESCRIPTION");
    QCOMPARE(p.WhereClause, "ACTIVE = 'T'");
    QCOMPARE(p.OrderByClause, "DESCRIPTION");
    QVERIFY(p.MultipleChoices);
    QVERIFY(!p.ShowAll && !p.HideShowAll);
    QCOMPARE(p.ParamValue, QString());

    // Through the filter dialog's dataset and back, the name keeps its brackets.
    TClientDataSet cds;
    makeDataSet(cds);
    ParamStructureToCDS(p, cds);
    QCOMPARE(cds.RecordCount(), 1);
    // The written form is tighter than the source, without the spaces round the equals sign and
    // before //M, so it is compared with its own literal and not with kLookupDefinition.
    QCOMPARE(ParamCDSToString(cds, true),
             "[Status]={~STATUS_TABLE,CODE,DESCRIPTION,ACTIVE = 'T',;;DESCRIPTION}//M");

    // A parameter line with a date token, worked out on 15 March.
    const TzbvParamStructure start = ParamStringToStructure("Start=@MONTHBEGIN_MINUS_1 \\D", false);
    QCOMPARE(start.ParamName, "Start");
    QCOMPARE(start.ControlType, "D");
    QCOMPARE(start.ParamValue, "02/29/2024");
}

void SqlParamsTest::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filterMode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("flags"); // A show all, H hide show all, M multiple
    QTest::addColumn<QString>("filterValue");
    // Text without a name counts as a bare filter value in filter mode. In parameter mode, as the
    // next row shows, the same text leaves all checked fields empty.
    QTest::newRow("plain value, filter mode") << "123" << true << ""
                                              << ""
                                              << ""
                                              << ""
                                              << "123";
    QTest::newRow("plain value, parameter mode") << "123" << false << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "";
    QTest::newRow("later switch wins") << "[X]=a \\D \\T" << true << "X"
                                       << "a"
                                       << "T"
                                       << ""
                                       << "";
    // Several items offer a choice without picking one, so the value stays empty; a single item,
    // as in the next row, becomes the default.
    QTest::newRow("pick list") << "[X]={A,B,C}" << true << "X"
                               << ""
                               << "P"
                               << ""
                               << "";
    QTest::newRow("one-item list is a default") << "[X]={A}" << true << "X"
                                                << "A"
                                                << "P"
                                                << ""
                                                << "";
    // Without a comma there is no field to look up, so the braces are read as a pick list with one
    // item and the tilde stays in the default value.
    QTest::newRow("look-up without comma") << "[X]={~TABLE}" << true << "X"
                                           << "~TABLE"
                                           << "P"
                                           << ""
                                           << "";
    // A backslash sets the control type and a double slash an option. Both accept lower case, and
    // the type is reported in capitals.
    QTest::newRow("options any case") << "[X] = NY //a//h \\t" << true << "X"
                                      << "NY"
                                      << "T"
                                      << "AH"
                                      << "";
    QTest::newRow("parameter line") << "State=NY\\T//H" << false << "State"
                                    << "NY"
                                    << "T"
                                    << "H"
                                    << "";
    // The name ends at the first closing bracket and the second opening one is dropped, so [My
    // [odd] gives My odd. The remaining text before the equals sign is ignored.
    QTest::newRow("brackets inside the name") << "[My [odd] name]=1" << true << "My odd"
                                              << "1"
                                              << ""
                                              << ""
                                              << "";
    // A backslash with nothing after it leaves the control type empty and does not become part of
    // the value.
    QTest::newRow("empty control type") << "[X]=5 \\" << true << "X"
                                        << "5"
                                        << ""
                                        << ""
                                        << "";
    // A closing bracket ahead of the opening one encloses no name, so the whole text is kept as a
    // filter value.
    QTest::newRow("close before open") << "a]b[c" << true << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "a]b[c";
}

void SqlParamsTest::read()
{
    ParamsFixture f;
    QFETCH(QString, text);
    QFETCH(bool, filterMode);
    const TzbvParamStructure p = ParamStringToStructure(text, filterMode);
    QTEST(p.ParamName, "name");
    QTEST(p.ParamValue, "value");
    QTEST(p.ControlType, "control");
    // The letters are added in the fixed order A, H, M, so the expected column must list them that
    // way whatever their order in the text.
    QString flags;
    if (p.ShowAll)
        flags += u'A';
    if (p.HideShowAll)
        flags += u'H';
    if (p.MultipleChoices)
        flags += u'M';
    QTEST(flags, "flags");
    QTEST(p.FilterValue, "filterValue");
}

void SqlParamsTest::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("look-up") << kLookupDefinition;
    // Commas inside the condition and the sort order must not be taken for separators between
    // parts: A IN (1, 2) belongs to the condition, which runs up to the ;; mark.
    QTest::newRow("look-up with condition commas") << "[S]={~T,F1,F2,A IN (1, 2),;;F2 DESC, F1}//A";
    QTest::newRow("pick list") << "[Colour]={red, green}//H";
    QTest::newRow("typed default") << "[When]=01/31/2024 \\D//A//M";
    // The single backslash makes M a control type here, unlike the //M option in the row above.
    QTest::newRow("period") << "[Month]=03/2024 \\M";
    QTest::newRow("plain value") << "Smith";
}

void SqlParamsTest::roundTrip()
{
    ParamsFixture f;
    QFETCH(QString, text);
    // Through the dataset once, the written form is stable from then on.
    const auto pass = [](const QString &in) {
        // A new dataset for each pass keeps the record of the first pass out of the second.
        TClientDataSet cds;
        makeDataSet(cds);
        ParamStringToCDS(in, cds, true);
        return ParamCDSToString(cds, true);
    };
    const QString once = pass(text);
    // The source text is not the yardstick, because the first pass may drop spaces; only a second
    // pass has to leave the text unchanged.
    QCOMPARE(pass(once), once);
    // A form that had lost its content would be stable too, so the control type and the value are
    // also compared with those read from the source.
    QCOMPARE(ParamStringToStructure(once, true).ControlType,
             ParamStringToStructure(text, true).ControlType);
    QCOMPARE(ParamStringToStructure(once, true).ParamValue,
             ParamStringToStructure(text, true).ParamValue);
}

// Expected dates count from the fixture's 15 March 2024. For @THISPERIOD the control column
// decides which period is meant.
void SqlParamsTest::dateDefaults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("result");
    QTest::newRow("today") << "@TODAY"
                           << "D"
                           << "03/15/2024";
    // A suffix that is not a number counts as 0 and does not make the token invalid, so the result
    // is today.
    QTest::newRow("no number counts 0") << "@TODAY_PLUS_x"
                                        << "D"
                                        << "03/15/2024";
    QTest::newRow("lower case") << "@monthend"
                                << "D"
                                << "03/31/2024";
    // The number is in days and is applied to the resolved date: 31 March plus 5 is 5 April.
    QTest::newRow("days after") << "@MONTHEND_PLUS_5"
                                << "D"
                                << "04/05/2024";
    QTest::newRow("days before") << "@YEARBEGIN_MINUS_1"
                                 << "D"
                                 << "12/31/2023";
    QTest::newRow("quarter") << "@QUARTERBEGIN"
                             << "D"
                             << "01/01/2024";
    // With a period token the number counts periods and not days, and the result is a last day:
    // the quarter of 15 March ends on 31 March, the next one on 30 June.
    QTest::newRow("periods after") << "@THISPERIOD_PLUS_1"
                                   << "Q"
                                   << "06/30/2024";
    // D names no period, and neither does C in the next row, so the token falls back to today.
    QTest::newRow("no period type gives today") << "@THISPERIOD"
                                                << "D"
                                                << "03/15/2024";
    QTest::newRow("count type gives today") << "@THISPERIOD"
                                            << "C"
                                            << "03/15/2024";
    // An unknown token name comes back as typed, in contrast to a bad number after a known one.
    QTest::newRow("unknown token kept") << "@THISMONTH"
                                        << "D"
                                        << "@THISMONTH";
    QTest::newRow("no token") << "abc"
                              << "D"
                              << "abc";
}

void SqlParamsTest::dateDefaults()
{
    ParamsFixture f;
    QFETCH(QString, text);
    QFETCH(QString, control);
    QTEST(ParseDateDefault(text, control), "result");
}

void SqlParamsTest::commaLists()
{
    QStringList list;
    // Blanks round an item are trimmed but inner ones stay, so f g is one item. The quotes protect
    // the comma in d,e and are removed.
    PutIntoStringList("a , b,  c,\"d,e\", f g", list);
    QCOMPARE(list, QStringList({"a", "b", "c", "d,e", "f g"}));
}

void SqlParamsTest::filterValueChecks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("asDefault");
    QTest::addColumn<QString>("message"); // empty: passes
    const QString integer = "The value \"1.5\" cannot be used in an integer field. Use numbers "
                            "like 1, 2, 3, etc.";
    QTest::newRow("tomorrow on a date") << "tomorrow" << int(ftDate) << false << "";
    // Surrounding blanks and a one-digit month are accepted, and 29 February exists in 2024.
    QTest::newRow("typed date") << " 2/29/2024 " << int(ftDateTime) << false << "";
    QTest::newRow("fraction in an integer") << "1.5" << int(ftInteger) << false << integer;
    // The text is the one refused in the row above; the field type alone decides.
    QTest::newRow("fraction in a number") << "1.5" << int(ftBCD) << false << "";
    QTest::newRow("word in a number")
        << "abc" << int(ftFloat) << false
        << "The value \"abc\" cannot be used in a number field. Only digits and a decimal point "
           "are allowed";
    QTest::newRow("bad date") << "13/45/2020" << int(ftDate) << false
                              << "The value \"13/45/2020\" cannot be used in a date field. Use a "
                                 "format like \"mm/dd/yyyy\".";
    // @null and, in the next row, @FIELD('X') pass on integer fields although they are not
    // numbers.
    QTest::newRow("special value") << "@null" << int(ftInteger) << false << "";
    QTest::newRow("field reference") << "@FIELD('X')" << int(ftLargeint) << false << "";
    QTest::newRow("text takes anything") << "x" << int(ftString) << false << "";
    // With asDefault set, the value goes to CheckFilterDefaultValue, which accepts this token for
    // a date field. The next row shows that the same token is refused for an integer field.
    QTest::newRow("date token as default") << "@THISMONTH" << int(ftDate) << true << "";
    QTest::newRow("date token is no number")
        << "@THISMONTH" << int(ftInteger) << true
        << "The value \"@THISMONTH\" cannot be used in an integer field. Use numbers like 1, 2, "
           "3, etc.";
}

void SqlParamsTest::filterValueChecks()
{
    ParamsFixture f;
    QFETCH(QString, value);
    QFETCH(int, type);
    QFETCH(bool, asDefault);
    QFETCH(QString, message);
    const bool ok = asDefault ? CheckFilterDefaultValue(value, TFieldType(type))
                              : CheckFilterValue(value, TFieldType(type));
    // An empty message stands for success, so one column drives both checks: a refusal returns
    // false and shows exactly one box, a pass returns true and shows none.
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(f.prompts.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
}

void SqlParamsTest::lookupQuery()
{
    ParamsFixture f;
    TClientDataSet cds;
    makeDataSet(cds);
    // The second field is left empty and there is no ;; part, so the query sorts by the first
    // field, CODE.
    ParamStringToCDS("[S]={~STATUS,CODE,,ACTIVE = 'T'}", cds, true);
    QCOMPARE(LookupQuerySQL(cds),
             QStringList({"Select * From STATUS", "Where ACTIVE = 'T'", "Order by CODE"}));

    QString openedOn;
    // The function that opens the query is passed in, so no database is needed. Its return without
    // an exception counts as success, and it receives the database name unchanged.
    QVERIFY(CheckLookupQuery([&](const QStringList &, const QString &db) { openedOn = db; },
                             "Tallyhall32Q", cds));
    QCOMPARE(openedOn, "Tallyhall32Q");

    // An exception from the opener does not reach the caller; it becomes a false result and a
    // message with the error text and the SQL, its lines joined by CR LF.
    QVERIFY(!CheckLookupQuery(
        [](const QStringList &, const QString &) { throw Exception("Column unknown ACTIVE"); },
        "Tallyhall32Q", cds));
    // The list covers both calls, so its single entry also shows that the successful one raised no
    // message.
    QCOMPARE(
        f.prompts.messageTexts(),
        QStringList({"The filter lookup query is not configured correctly. \r\n\r\n\tError:\r\n"
                     "Column unknown ACTIVE\r\n\r\n\tSQL:\r\nSelect * From STATUS\r\n"
                     "Where ACTIVE = 'T'\r\nOrder by CODE"}));
}

// No application object is created, so the code tested here has to work without one.
QTEST_APPLESS_MAIN(SqlParamsTest)
#include "tst_qt_sqlparams.moc"
