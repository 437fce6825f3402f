/*
 * Runs the SQL generator held by SqlFixture through validation, parameter collection, prompting
 * and the repair of missing names, and compares the messages, parameter lines and statement text
 * that come out. The two scripted classes stand in for the dialogs: they install themselves on
 * construction and uninstall on destruction, so a test declares them as locals that outlive its
 * generator calls. A test first adds tables, joins, values and filters to the fixture, sets the
 * scripted reactions, and then calls the generator. Expected dates hold as long as the fixture's
 * current day lies in January 2024.
 */
#include "SqlFixture.h"
#include "platform/dataset/DataSet.h"

#include <QMap>
#include <QTest>

namespace tst_qt_sqlchecks {

using querytool::testing::lines;
using querytool::testing::SqlFixture;

/// The prompt window as a script: answers by parameter name, and what it was shown.
class ScriptedPrompter : public querytool::IParamPrompter
{
public:
    // Filled by brace lists: {"", true} opens the parameter to all values, while {"NJ"} leaves
    // showAll false.
    struct Answer
    {
        QString value;
        bool showAll = false;
    };

    ScriptedPrompter() { querytool::SetParamPrompter(this); }
    // Clears the hook again, so the next test does not call into a destroyed object.
    ~ScriptedPrompter() override { querytool::SetParamPrompter(nullptr); }

    // Walks the parameter rows once, logging each and overwriting those that have a scripted
    // answer. The generator gets the answers through the changed rows and learns of a cancel
    // through the result.
    bool Execute(TDataSet &params, const QString &) override
    {
        // Starts at the first row wherever the caller left the cursor.
        params.First();
        while (!params.Eof()) {
            const QString name = params.FieldByName("ParamName")->AsString();
            // Logged before the answer is written, so the entry shows the default: with answer NJ
            // and default NY it still reads "State=NY T".
            shown << name + u'=' + params.FieldByName("ParamValue")->AsString() + u' ' +
                         params.FieldByName("ControlType")->AsString();
            // A parameter without a scripted answer keeps its row untouched, so its default
            // stands.
            if (answers.contains(name)) {
                // The data set takes field values in edit mode, and Post stores them before the
                // cursor moves on.
                params.Edit();
                params.FieldByName("ParamValue")->SetAsString(answers[name].value);
                params.FieldByName("ShowAll")->SetAsBoolean(answers[name].showAll);
                params.Post();
            }
            // Runs for answered and unanswered rows alike; placed inside the condition, a row
            // without an answer would loop forever.
            params.Next();
        }
        // Answers are already written at this point even when accept is false, so the result alone
        // tells a cancel.
        return accept;
    }

    // Keyed by the name inside the brackets of a filter, such as State for [State]=NY. Names that
    // are not asked for do no harm.
    QMap<QString, Answer> answers;
    QStringList shown;
    bool accept = true;
};

/// The synchronisation dialog as a script: fills column 1 of each row in turn.
class ScriptedRemapper : public querytool::IAliasRemapper
{
public:
    ScriptedRemapper() { querytool::SetAliasRemapper(this); }
    ~ScriptedRemapper() override { querytool::SetAliasRemapper(nullptr); }

    // Called for tables with a null step and for fields with a step. Rows are changed in place and
    // need at least two columns, since column 1 takes the new name.
    bool Execute(TkqbModel *, TkqbQuery *step, QList<QStringList> &rows) override
    {
        // Copied before the loop, so the tests see column 1 as the generator passed it, still
        // blank.
        seen = rows;
        forFields = step != nullptr;
        // Stops at the shorter list, so surplus rows keep their column 1 and surplus names are
        // ignored.
        for (int i = 0; i < rows.size() && i < newNames.size(); ++i)
            rows[i][1] = newNames.at(i);
        return accept;
    }

    // Matched by row position and not by old name, which lets two rows with the same old name
    // receive different new ones.
    QStringList newNames;
    QList<QStringList> seen;
    // Like seen, this reflects the latest call, because every Execute overwrites it.
    bool forFields = false;
    bool accept = true;
};

/// Steps for the check table, by number.
void buildCheckStep(SqlFixture &f, int scenario)
{
    // Added ahead of the switch for all scenarios; the one without tables has to remove it again.
    const QString people = f.table("People");
    switch (scenario) {
    case 0: // only value deleted
        // The value stays in the step but is marked deleted, so a plain count of values would be 1
        // while none is live.
        f.value(people, "LAST_NAME", "Name")->IsDeleted = true;
        break;
    case 1: // group without aggregate
        f.value(people, "LAST_NAME", "Name", kqbShowGroup);
        break;
    case 2: // group next to a plainly shown value where the dialect groups the select list
        f.model->GroupBySelect = true;
        f.value(people, "LAST_NAME", "Name", kqbShowGroup);
        f.value(people, "STATE", "State");
        f.value(people, "ID", "Count", kqbShowCount);
        break;
    case 3: { // three tables, two joined
        const QString payments = f.table("Payments");
        // Its alias is not kept because no join uses it. The expected message names it as Types_1.
        f.table("Types");
        f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
        f.value(people, "LAST_NAME", "Name");
        break;
    }
    case 4: { // four tables joined as two pairs
        const QString payments = f.table("Payments");
        const QString types = f.table("Types");
        // A second use of the same table gets a name of its own, which the join below needs to
        // tell it from the first.
        const QString people2 = f.table("People");
        f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
        // Nothing links this pair to the first one, yet the check is expected to pass: it asks
        // that a table take part in a join, not that all tables form one chain.
        f.join(types, kqbJoinInner, people2, "TYPE_ID", "ID");
        f.value(people, "LAST_NAME", "Name");
        break;
    }
    case 5: // no table
        f.value(people, "LAST_NAME", "Name");
        f.step.RemoveTable(people);
        // A constant that belongs to no table, added after the removal so that the step still has
        // a value and the complaint is about tables.
        f.value("", "1", "One");
        break;
    }
}

} // namespace tst_qt_sqlchecks

using namespace tst_qt_sqlchecks;

// Qt Test runs the private slots as tests and calls a slot once per row of its _data partner.
// Every test builds its own fixture, so no state passes from one to the next.
class SqlChecksTest : public QObject
{
    Q_OBJECT

private slots:
    void validateQuery_data();
    void validateQuery();
    void parameterLines_data();
    void parameterLines();
    void eventsWithoutPrompt();
    void promptAnswers();
    void showAllOnRanges_data();
    void showAllOnRanges();
    void cancelledPrompt();
    void multipleChoiceAnswer_data();
    void multipleChoiceAnswer();
    void typedAnswersStayValues();
    void repairTableAndFieldNames();
    void vanishedTableUsedTwice();
};

void SqlChecksTest::validateQuery_data()
{
    // Outcome and message are separate columns because they vary independently: both grouping rows
    // report a message and still pass.
    QTest::addColumn<int>("scenario");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("message");
    QTest::newRow("no live value") << 0 << false << querytool::SNoValues;
    QTest::newRow("group without aggregate") << 1 << true << querytool::SGroupWithoutAggregate;
    QTest::newRow("grouped select list") << 2 << true << querytool::SGroupBySelect;
    QTest::newRow("a table not joined") << 3 << false << "Error: The [Types_1] table is not joined";
    QTest::newRow("two joined pairs") << 4 << true << "";
    QTest::newRow("no table") << 5 << false << querytool::SNoTables;
}

void SqlChecksTest::validateQuery()
{
    QFETCH(int, scenario);
    QFETCH(QString, message);
    SqlFixture f;
    buildCheckStep(f, scenario);
    // QTEST fetches the "passes" column itself, so there is no QFETCH for it.
    QTEST(f.gen.ValidateQuery(), "passes");
    // An empty message column means that nothing was shown; otherwise exactly one message is
    // expected.
    QCOMPARE(f.prompts.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The first prompt exists here, since the comparison above has already matched one message.
    // The type is mtError even for rows that pass.
    if (!message.isEmpty())
        QCOMPARE(f.prompts.prompts().first().type, mtError);
}

void SqlChecksTest::parameterLines_data()
{
    // A filter reads [name]=default with optional switches, ended by a bar. The expected line is
    // name=default plus a kind switch taken from the field: "[State] = NY|" on a text field
    // becomes "State=NY\T//H", with the spaces around the equals sign gone.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("line");
    QTest::newRow("text, named by the field's own expression") << "STATE"
                                                               << "[State] = NY|"
                                                               << "State=NY\\T//H";
    // Without a default the line keeps a blank between the equals sign and the switch.
    QTest::newRow("integer, no default") << "ID"
                                         << "[Key]|"
                                         << "Key= \\I";
    // The filter's own \T wins over the kind the numeric field would give, and no second switch is
    // added.
    QTest::newRow("number, own text switch kept") << "AMOUNT"
                                                  << "[Min]=5 \\T|"
                                                  << "Min=5 \\T";
    // The token is stored as written; working out the date is left to a later stage.
    QTest::newRow("date") << "PAID_ON"
                          << "[From]=@TODAY|"
                          << "From=@TODAY\\D";
    // Here //H comes from the carrier value, whose expression mentions [Cut], and not from the
    // name of the filtered field.
    QTest::newRow("named in an expression") << "STATUS"
                                            << "[Cut]=A|"
                                            << "Cut=A\\T//H";
}

void SqlChecksTest::parameterLines()
{
    QFETCH(QString, field);
    QFETCH(QString, filter);
    SqlFixture f;
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
    // These two columns belong to Payments, the others to People.
    const bool onPayments = field == u"AMOUNT" || field == u"PAID_ON";
    f.value(onPayments ? payments : people, field, "V")
        ->AddFilter(1, kqbFilterEqual, filter, false);
    f.value("", "'[Cut]'", "Carrier");
    // Lets CompileParams finish without a prompt, as this test installs no prompter.
    f.gen.DisplayParams = false;
    QVERIFY(f.gen.CompileParams());
    QFETCH(QString, line);
    QCOMPARE(f.gen.fParams.toQStringList(), QStringList{line});
}

void SqlChecksTest::eventsWithoutPrompt()
{
    SqlFixture f;
    // Installed although prompting is off, so that the empty log below proves it was not called.
    ScriptedPrompter prompter;
    f.gen.DisplayParams = false;
    QStringList fired;
    f.gen.OnBeforeParams = [&] { fired << "before"; };
    f.gen.OnAfterParams = [&] { fired << "after"; };
    const QString people = f.table("People");
    f.value(people, "STATE", "State")->AddFilter(1, kqbFilterEqual, "[State]=NY|", false);
    QVERIFY(f.gen.BuildQuery());
    // Both events are expected in this order even though no prompt comes between them.
    QCOMPARE(fired, QStringList({"before", "after"}));
    QVERIFY(prompter.shown.isEmpty());
    QCOMPARE(f.gen.fSQL.last(), "   WHERE (((People_1.STATE = 'NY')))");
}

void SqlChecksTest::promptAnswers()
{
    SqlFixture f;
    ScriptedPrompter prompter;
    // The padding is deliberate: the stored answer and the statement must both hold NJ without
    // blanks.
    prompter.answers["State"] = {"  NJ  "};
    prompter.answers["Since"] = {"02/01/2024"};
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
    f.value(people, "STATE", "State")->AddFilter(1, kqbFilterEqual, "[State]=NY|", false);
    f.value(payments, "PAID_ON", "Paid")
        ->AddFilter(1, kqbFilterGE, "[Since]=@MONTHBEGIN \\D|", false);
    QVERIFY(f.gen.BuildQuery());
    // The prompt is shown each default worked out and its kind of input.
    QCOMPARE(prompter.shown, QStringList({"State=NY T", "Since=01/01/2024 D"}));
    QCOMPARE(f.gen.ParamAnswer("State"), "NJ");
    // Both typed answers replace the defaults: NJ instead of NY, and 02/01/2024 instead of the
    // 01/01/2024 that was shown.
    QCOMPARE(f.gen.fSQL.mid(f.gen.fSQL.size() - 2),
             QStringList({"   WHERE (((People_1.STATE = 'NJ')",
                          "     AND (Payments_1.PAID_ON >= \"02/01/2024\")))"}));
}

void SqlChecksTest::showAllOnRanges_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("where"); // empty: the condition is dropped
    QTest::addColumn<int>("oper");
    QTest::newRow("both bounds") << "[Low]|[High]|" << int(ftInteger) << ""
                                 << int(kqbFilterBetween);
    // One open end keeps the other end only: no made-up bound hides values past it.
    QTest::newRow("lower bound of a number")
        << "[Low]|10|" << int(ftInteger) << "   WHERE (((People_1.ID <= 10)))"
        << int(kqbFilterBetween);
    QTest::newRow("upper bound of a text")
        << "A|[Low]|" << int(ftString) << "   WHERE (((People_1.LAST_NAME >= 'A')))"
        << int(kqbFilterBetween);
    QTest::newRow("lower bound of a text")
        << "[Low]|M|" << int(ftString) << "   WHERE (((People_1.LAST_NAME <= 'M')))"
        << int(kqbFilterBetween);
    // NOT BETWEEN low AND 10 means below low or above 10. With low left open just the second half
    // remains, hence > 10 where the plain range gives <= 10.
    QTest::newRow("not between, open start")
        << "[Low]|10|" << int(ftInteger) << "   WHERE (((People_1.ID > 10)))"
        << int(kqbFilterNotBetween);
    QTest::newRow("not between, open end")
        << "A|[Low]|" << int(ftString) << "   WHERE (((People_1.LAST_NAME < 'A')))"
        << int(kqbFilterNotBetween);
}

void SqlChecksTest::showAllOnRanges()
{
    QFETCH(QString, filter);
    QFETCH(int, type);
    QFETCH(QString, where);
    QFETCH(int, oper);
    SqlFixture f;
    ScriptedPrompter prompter;
    // Both names are scripted for all rows, although High occurs in the first one alone.
    prompter.answers["Low"] = {"", true};
    prompter.answers["High"] = {"", true};
    const QString people = f.table("People");
    // The type column serves to pick a field of that type; it is not passed to the generator.
    TkqbQueryValue *value = f.value(people, type == ftInteger ? "ID" : "LAST_NAME", "V");
    value->AddFilter(1, TkqbFilterOper(oper), filter, false);
    QVERIFY(f.gen.BuildQuery());
    // With the condition dropped no WHERE is written, so the FROM line of the single table comes
    // last.
    QCOMPARE(f.gen.fSQL.last(), where.isEmpty() ? QString("    FROM PEOPLE People_1") : where);
    // The step keeps its filter: saving the query after the run loses nothing.
    QVERIFY(!value->GetFilters(0)->IsDeleted);
    QCOMPARE(value->GetFilters(0)->Filter(), filter);
}

void SqlChecksTest::cancelledPrompt()
{
    SqlFixture f;
    ScriptedPrompter prompter;
    // The prompter still runs and logs, but reports a cancel.
    prompter.accept = false;
    QStringList fired;
    f.gen.OnAfterParams = [&] { fired << "after params"; };
    f.gen.OnBeforeQuery = [&](bool &) { fired << "before query"; };
    f.value(f.table("People"), "STATE", "State")->AddFilter(1, kqbFilterEqual, "[State]|", false);
    QVERIFY(!f.gen.BuildQuery());
    // The event after the parameters fires on a cancel too, while the query event is not reached.
    QCOMPARE(fired, QStringList{"after params"});
    QVERIFY(f.gen.fSQL.isEmpty());
}

void SqlChecksTest::multipleChoiceAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("where"); // empty: refused
    // The answer is a finished list: quoted texts or numbers parted by commas, placed between the
    // parentheses of NOT IN.
    QTest::newRow("texts") << "'NY', 'NJ'"
                           << "   WHERE (((People_1.STATE NOT IN ('NY', 'NJ'))))";
    // Accepted on a text field as well, so the check concerns the form of the list and not the
    // type of the field.
    QTest::newRow("numbers") << "1, 2"
                             << "   WHERE (((People_1.STATE NOT IN (1, 2))))";
    QTest::newRow("quote doubled") << "'O''B'"
                                   << "   WHERE (((People_1.STATE NOT IN ('O''B'))))";
    // The parenthesis would end the list early and leave OR (1=1 as a condition outside it.
    QTest::newRow("condition after a text") << "'NY') OR (1=1"
                                            << "";
    // The first text runs up to the second apostrophe and reads "NY, "; the NJ behind it then
    // follows without a comma.
    QTest::newRow("unclosed text") << "'NY, 'NJ"
                                   << "";
    // Without quotes the word would reach the engine as a column name.
    QTest::newRow("bare word") << "NY"
                               << "";
    QTest::newRow("empty item") << "1,,2"
                                << "";
    QTest::newRow("blank") << ""
                           << "";
}

void SqlChecksTest::multipleChoiceAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, where);
    SqlFixture f;
    ScriptedPrompter prompter;
    prompter.answers["States"] = {answer};
    const QString people = f.table("People");
    // The braces list the choices offered and //M marks a multiple choice. Answers are not held to
    // the choices: 1, 2 and 'O''B' are outside the braces and still accepted.
    f.value(people, "STATE", "State")
        ->AddFilter(1, kqbFilterNotEqual, "[States]={NY,NJ,CA}//M|", false);
    if (where.isEmpty()) {
        // A refused list raises an exception out of BuildQuery, unlike a cancelled prompt, which
        // makes it return false.
        QVERIFY_THROWS_EXCEPTION(EkqbError, f.gen.BuildQuery());
        return;
    }
    QVERIFY(f.gen.BuildQuery());
    QCOMPARE(f.gen.fSQL.last(), where);
    // The condition is in the statement but adds no line to the readable filter description.
    QVERIFY(f.gen.fFilterDisplayList.isEmpty());
}

void SqlChecksTest::typedAnswersStayValues()
{
    SqlFixture f;
    ScriptedPrompter prompter;
    // Written like the token that passes SQL through, but as a typed answer it must stay plain
    // text.
    prompter.answers["State"] = {"@LITERAL('1=1) OR (1=1')"};
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    f.join(people, kqbJoinInner, payments, "ID", "PERSON_ID");
    f.value(people, "STATE", "State")->AddFilter(1, kqbFilterEqual, "[State]=NY|", false);
    // A default written by the query's author may still name SQL of its own.
    f.value(payments, "PAID_ON", "Paid")
        ->AddFilter(1, kqbFilterGE, "[When]=@LITERAL('CURRENT_DATE')|", false);
    QVERIFY(f.gen.BuildQuery());
    // The answer ends up inside one quoted text with its apostrophes doubled, whereas the
    // unanswered default is unpacked to CURRENT_DATE without quotes.
    QCOMPARE(f.gen.fSQL.mid(f.gen.fSQL.size() - 2),
             QStringList({"   WHERE (((People_1.STATE = '@LITERAL(''1=1) OR (1=1'')')",
                          "     AND (Payments_1.PAID_ON >= CURRENT_DATE)))"}));
}

void SqlChecksTest::repairTableAndFieldNames()
{
    SqlFixture f;
    ScriptedRemapper remapper;
    const QString people = f.table("People");
    TkqbQueryValue *name = f.value(people, "LAST_NAME", "Name");
    // Breaks the field name as well, so two repairs are due: the table first, then the field.
    name->SetExpression("SURNAME");
    auto *table = dynamic_cast<TkqbQueryTable *>(f.step.GetTables(0));
    table->SetTableName("Persons");
    // The name and the index are both spoiled, so the table counts as missing from the model.
    table->fTableIndex = -1;

    remapper.accept = false;
    QVERIFY(!f.gen.BuildQuery());
    // The log holds the latest call, so a table row here shows that the cancel ended the build
    // before fields were asked about.
    QCOMPARE(remapper.seen, QList<QStringList>({{"Persons", "", "", ""}}));

    remapper.accept = true;
    remapper.newNames = {"People"};
    // Called on its own so that the scripted name can be swapped before the field repair; both
    // repairs read newNames from position 0.
    QVERIFY(f.gen.ValidateTables());
    QCOMPARE(table->TableName(), "People");

    remapper.newNames = {"LAST_NAME"};
    QVERIFY(f.gen.BuildQuery());
    QVERIFY(remapper.forFields);
    // A field row holds the qualified old expression, the blank for the new name, the table alias
    // and the caption of the value.
    QCOMPARE(remapper.seen, QList<QStringList>({{"People_1.SURNAME", "", "People_1", "Name"}}));
    QCOMPARE(name->Expression(), "LAST_NAME");
    QCOMPARE(f.gen.fSQL.first(), "  SELECT People_1.LAST_NAME");
}

void SqlChecksTest::vanishedTableUsedTwice()
{
    SqlFixture f;
    ScriptedRemapper remapper;
    f.table("People");
    f.table("People");
    for (int i = 0; i < 2; ++i) {
        auto *table = dynamic_cast<TkqbQueryTable *>(f.step.GetTables(i));
        table->SetTableName("Persons");
        table->fTableIndex = -1;
    }
    // The same lost name is mapped to two different tables, which works if the rows are applied by
    // position.
    remapper.newNames = {"People", "Payments"};
    QVERIFY(f.gen.ValidateTables());
    QCOMPARE(remapper.seen, QList<QStringList>({{"Persons", "", "", ""}, {"Persons", "", "", ""}}));
    // Each row re-maps one of the two tables.
    QCOMPARE(f.step.GetTables(0)->TableName(), "People");
    QCOMPARE(f.step.GetTables(1)->TableName(), "Payments");
}

// Creates no application object, as these tests need neither windows nor an event loop.
QTEST_APPLESS_MAIN(SqlChecksTest)
#include "tst_qt_sqlchecks.moc"
