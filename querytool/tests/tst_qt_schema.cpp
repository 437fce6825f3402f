/*
 * Checks the schema classes through small models and query steps: how aliases are made unique, how
 * tables, joins, fields and values are removed or renamed, what an assignment copies, and which
 * message or return value a failed call gives. Most tests build a fresh model or step, change it,
 * then read it back through lookups and lists. A step finds its model through fParent, so tests
 * that need the model's fields or joins set that pointer first. Functions ending in _data supply
 * the rows for the test of the same name. Handlers for messages, help and prompts are installed
 * for a test and taken out again before it returns.
 */
#include "QueryModelFixture.h"

#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"
#include "querytool/core/kqbUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

namespace tst_qt_schema {

using namespace querytool::testing;

// Returns by value what ListTables writes to its out-parameter, so a comparison fits on one line.
// The list starts empty, so this helper cannot show whether old entries are cleared.
QStringList listTables(const TkqbSchema &schema)
{
    QStringList list;
    schema.ListTables(list);
    return list;
}

QStringList listValues(const TkqbQuery &step)
{
    QStringList list;
    step.ListValues(list);
    return list;
}

/// A bound model whose database holds the given tables; tables named FAIL* cannot be added.
class LoadingModel : public TkqbModel
{
public:
    // The names handed to AutoLoad as the content of the database, in the order in which they are
    // to be loaded.
    QStringList tables;

    // Ignores the database name, the second string and both flags, so a test sees exactly the
    // names it set; leaving out excluded tables is up to AutoLoad.
    void GetTableNames(const QString &, const QString &, bool, bool, QStringList &list) override
    {
        list = tables;
    }
    // A refusal is reported by -1 with the reason in ErrorMessage, without raising anything. The
    // text has no "Error: " in front, while the list shown by AutoLoad does. For the other names
    // the empty alias makes CreateTable derive one, such as Member from MEMBER.
    int AddTable(const QString &databaseName, const QString &tableName, bool hasParams) override
    {
        if (tableName.startsWith("FAIL")) {
            ErrorMessage = tableName + " has no columns";
            return -1;
        }
        return CreateTable(databaseName, tableName, "", hasParams);
    }
};

/// Collects what the messages window would show.
struct ErrorListRecorder
{
    QStringList lines;
    QString caption;
    ErrorListRecorder()
    {
        // The handler holds a pointer to this recorder, so the recorder must stay where it was
        // built while the handler is installed. A second list replaces the first instead of being
        // added to it.
        SetErrorListHandler([this](const QStringList &shown, const QString &title) {
            lines = shown;
            caption = title;
        });
    }
    // Without this the installed handler would keep a pointer to a destroyed recorder, also when a
    // failed check leaves the test early.
    ~ErrorListRecorder() { SetErrorListHandler(nullptr); }
};

} // namespace tst_qt_schema

using namespace tst_qt_schema;

// Qt Test runs the private slots as tests, and a slot ending in _data first, to fill the table for
// its partner. The class has no fields, so tests pass nothing to one another through it.
class SchemaTest : public QObject
{
    Q_OBJECT

private slots:
    void properCase_data();
    void properCase();
    void uniqueTableAlias_data();
    void uniqueTableAlias();
    void uniqueAliasFollowsTheTables();
    void removeTableHidesItAndItsJoins();
    void lookupErrors();
    void renameTable();
    void removeLastJoinFieldRemovesJoin();
    void blankNames();
    void selectedJoin();
    void listFieldsByPosition();
    void assignCompactsAndSkipsQueryFields();

    void modelCreateTable();
    void renameField();
    void presets_data();
    void presets();
    void modelAssignKeepsOwnSettings();
    void autoLoad_data();
    void autoLoad();
    void helpFiles_data();
    void helpFiles();
    void exportChecks_data();
    void exportChecks();

    void filterText();
    void addFilterReusesSlots();
    void addTableAliases();
    void addValue();
    void removeAndRenameTableCarryValues();
    void autoJoin_data();
    void autoJoin();
    void queryTableWithoutModel();
    void assignStep();
};

// Text in a single case is lowered and its first character raised; text that already mixes cases
// is kept, as MemberDues shows. Only the first character counts: member_dues keeps its small d
// after the underscore, and 2ND_SHIFT ends with no capital at all because a digit stands first.
void SchemaTest::properCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alias");
    QTest::newRow("upper") << "MEMBER"
                           << "Member";
    QTest::newRow("lower") << "member_dues"
                           << "Member_dues";
    QTest::newRow("mixed") << "MemberDues"
                           << "MemberDues";
    QTest::newRow("digits") << "1999"
                            << "1999";
    QTest::newRow("digit first") << "2ND_SHIFT"
                                 << "2nd_shift";
    QTest::newRow("empty") << ""
                           << "";
}

void SchemaTest::properCase()
{
    QFETCH(QString, text);
    QFETCH(QString, alias);
    QCOMPARE(ProperCaseAlias(text), alias);
}

// The rows give the aliases already in use, the name to derive from, which of the two search
// functions to call and the alias expected. The plain search tries the bare name before any
// number, while the query variant starts at _1.
void SchemaTest::uniqueTableAlias_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("query");
    QTest::addColumn<QString>("alias");
    QTest::newRow("extension cut") << QStringList() << "MEMBERS.DBF" << false << "Members";
    QTest::newRow("taken") << QStringList{"Members"} << "MEMBERS.DBF" << false << "Members_1";
    // Aliases are compared without regard to case: members_1 blocks Members_1, so the search goes
    // on to Members_2.
    QTest::newRow("taken twice") << QStringList{"Members", "members_1"} << "MEMBERS" << false
                                 << "Members_2";
    // Here the part before the dot goes, whereas MEMBERS.DBF loses the part after it.
    QTest::newRow("owner prefix") << QStringList() << "SYSDBA.MEMBER_DUES" << false
                                  << "Member_dues";
    // DB counts as a file extension, so the alias is Data; read as owner and table, the same text
    // would give Db.
    QTest::newRow("data file in a folder") << QStringList() << "DATA.DB" << false << "Data";
    // Nothing is taken, yet the query variant still adds a number, so a step's first table gets
    // Members_1.
    QTest::newRow("query variant on empty schema")
        << QStringList() << "MEMBERS" << true << "Members_1";
    // With 1 and 3 in use the lowest free number, 2, is given, not one above the highest.
    QTest::newRow("first gap") << QStringList{"Members_1", "MEMBERS_3"} << "MEMBERS" << true
                               << "Members_2";
    // None of these occupies number 1: a leading zero, a plus sign, trailing letters, a missing
    // underscore and another stem all differ from the text Members_1 that the search would write.
    QTest::newRow("not written as a suffix")
        << QStringList{"Members_01", "Members_+1", "Members_1x", "Members1", "Member_1"}
        << "MEMBERS" << true << "Members_1";
    // Number 7 is larger than the count of three tables and must neither upset the search nor push
    // the result up; 1 is taken, so 2 is the first free number.
    QTest::newRow("suffix past the table count")
        << QStringList{"Members", "Members_1", "Members_7"} << "MEMBERS" << false << "Members_2";
}

void SchemaTest::uniqueTableAlias()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(bool, query);
    QFETCH(QString, alias);
    TkqbModel model;
    // The tables are all named T, so a clash can come only from the alias and not from the table
    // name.
    for (const QString &taken : existing)
        model.CreateTable("DB", "T", taken, false);
    // A search has to find out whether an alias exists without raising an error for a missing one;
    // the check after this one makes sure ShowError is on when the search is over.
    QCOMPARE(query ? model.GetUniqueQueryTableAlias(name) : model.GetUniqueTableAlias(name), alias);
    QVERIFY(model.ShowError);
}

void SchemaTest::uniqueAliasFollowsTheTables()
{
    // The search keeps what it learnt of the tables between calls; every way an alias leaves
    // or joins the step must reach it.
    TkqbQuery step;
    // Asks for the next alias without adding a table, so repeated calls give the same answer until
    // the step changes.
    const auto next = [&] { return step.GetUniqueQueryTableAlias("MEMBERS"); };
    // The empty alias lets the step number the tables itself, giving Members_1 to Members_200 at
    // indexes 0 to 199.
    for (int i = 0; i < 200; ++i)
        step.AddTable("MEMBERS", "", false);
    for (int i : {0, 1, 99, 199})
        QCOMPARE(step.GetTables(i)->TableAlias(), QStringLiteral("Members_%1").arg(i + 1));
    QCOMPARE(next(), "Members_201");

    // Removing a table in the middle frees its number, and the search must go back to 7 instead of
    // carrying on at 201.
    QVERIFY(step.RemoveTable("members_7"));
    QCOMPARE(next(), "Members_7");
    // Index 2 holds Members_3. Now 3 and 7 are both free and the lower one is offered; the table
    // added next takes it, leaving only 7.
    QVERIFY(step.RenameTable(2, "Third"));
    QCOMPARE(next(), "Members_3");
    QCOMPARE(step.GetTables(step.AddTable("MEMBERS", "", false))->TableAlias(), "Members_3");
    // An alias given by the caller, in another case, fills the gap at 7. Numbers 1 to 200 are then
    // all in use again.
    step.AddTable("DUES", "MEMBERS_7", false);
    QCOMPARE(next(), "Members_201");

    // This alias changes on the table itself and not through the step's RenameTable, and the
    // search must still notice that number 1 became free, and below that it was taken again in odd
    // case.
    step.GetTables(0)->SetTableAlias("Elsewhere");
    QCOMPARE(next(), "Members_1");
    step.GetTables(0)->SetTableAlias("mEmBeRs_1");
    QCOMPARE(next(), "Members_201");
    // The bare name is separate from the numbered ones: it is still free here. Once a table takes
    // it, the plain search also has to pass 1 to 200 and gives Members_201.
    QCOMPARE(step.GetUniqueTableAlias("MEMBERS"), "Members");
    step.AddTable("MEMBERS", "members", false);
    QCOMPARE(step.GetUniqueTableAlias("MEMBERS"), "Members_201");

    step.ClearTables();
    QCOMPARE(next(), "Members_1");
    // This table has its alias before it joins the step, so LoadTable is the only moment at which
    // the search can learn of it.
    auto *read = new TkqbQueryTable;
    read->SetTableName("MEMBERS");
    read->SetTableAlias("Members_1");
    step.LoadTable(read);
    QCOMPARE(next(), "Members_2");

    // The source holds Members_1 to Members_3. Assign replaces the tables of the step, and the
    // search must follow the new set and offer 4.
    TkqbQuery source;
    for (int i = 0; i < 3; ++i)
        source.AddTable("MEMBERS", "", false);
    step.Assign(&source);
    QCOMPARE(next(), "Members_4");
}

// A removed table is hidden and keeps its slot: the count stays at 3 while the list shows two
// names, so the indexes of other tables do not shift. Its join can no longer be found either.
void SchemaTest::removeTableHidesItAndItsJoins()
{
    auto model = makeModel();
    QVERIFY(model->RemoveTable("dues"));
    QCOMPARE(model->GetTableCount(), 3);
    QCOMPARE(listTables(*model), (QStringList{"Member", "Employer"}));
    QCOMPARE(errorOf([&] { model->GetTableAliasIndex("Dues"); }),
             "Error: Table Alias [Dues] does not exist");
    // With ShowError off a failed lookup answers with -1 or false instead of raising, which also
    // lets the second removal of the same table be checked by its result.
    model->ShowError = false;
    QCOMPARE(model->GetJoinIndex("Member", "Dues"), -1);
    QVERIFY(!model->RemoveTable("Dues"));
    QCOMPARE(model->StreamChildren().size(), 2);
}

void SchemaTest::lookupErrors()
{
    auto model = makeModel();
    // The join has Member on its left, but it is found with the aliases in either order.
    QCOMPARE(model->GetJoinIndex("Dues", "Member"), 0);
    QCOMPARE(errorOf([&] { model->GetJoinIndex("Dues", "Employer"); }),
             "Error: Join between [Dues] and [Employer] does not exist");
    // The model has three tables, so 3 is the first index past the end; the join check below takes
    // the other end with -1.
    QCOMPARE(errorOf([&] { model->GetTables(3); }), "Error: Table Index [3] does not exist");
    QCOMPARE(errorOf([&] { model->GetJoins(-1); }), "Error: Join Index [-1] does not exist");
    QCOMPARE(errorOf([&] { model->GetTableNameIndex("MEMBERS"); }),
             "Error: Table Name [MEMBERS] does not exist");
    QCOMPARE(model->TableByName("member")->TableAlias(), "Member");
    TkqbJoin *join = model->GetJoins(0);
    QCOMPARE(join->GetFieldIndex("member id", "Member Id"), 0);
    QCOMPARE(errorOf([&] { join->GetFieldIndex("Member Id", "Amount"); }),
             "Error: Join fields between [Member Id] and [Amount] does not exist");
    QCOMPARE(errorOf([&] { join->GetFields(1); }), "Error: Join Field Index [1] does not exist");
    QCOMPARE(errorOf([&] { model->GetTables(0)->GetFields(7); }),
             "Error: Field Index [7] does not exist");
    QCOMPARE(errorOf([&] { model->GetTables(0)->FieldByName("AGE"); }),
             "Error: Field Name [AGE] does not exist");
    // From here on the same kinds of failure come back as a null pointer or -1, so callers that
    // turn ShowError off must test the result.
    model->ShowError = false;
    QCOMPARE(model->Table("Nobody"), nullptr);
    QCOMPARE(model->AddJoin("Member", kqbJoinInner, "Nobody", 0, "", false), -1);
}

void SchemaTest::renameTable()
{
    auto model = makeModel();
    // A table may take its own alias in another case; the check for duplicates must not count the
    // table being renamed.
    QVERIFY(model->RenameTable(0, "MEMBER"));
    QCOMPARE(model->GetTables(0)->TableAlias(), "MEMBER");
    QCOMPARE(errorOf([&] { model->RenameTable(0, "dues"); }),
             "Error: Table Alias [dues] already exists");
    QCOMPARE(model->GetTables(0)->TableAlias(), "MEMBER");
    // Joins refer to tables by alias, so a rename has to reach them, on the left side here and on
    // the right side for Payments below. Otherwise the join would name a table that no lookup
    // finds.
    QCOMPARE(model->GetJoins(0)->GetLeftTableAlias(), "MEMBER");
    QVERIFY(model->RenameTable(1, "Payments"));
    QCOMPARE(model->GetJoins(0)->GetRightTableAlias(), "Payments");
    QCOMPARE(model->GetJoins(0)->GetLeftTableAlias(), "MEMBER");
    QCOMPARE(errorOf([&] { model->RenameTable(1, ""); }), "Error: Table Alias cannot be blank.");
    QCOMPARE(model->GetTables(1)->TableAlias(), "Payments");
}

void SchemaTest::removeLastJoinFieldRemovesJoin()
{
    auto model = makeModel();
    TkqbJoin *join = model->GetJoins(0);
    // A second pair is needed to tell the two cases apart: removing one of two leaves the join
    // alive, removing the last one deletes the join too.
    join->AddField("Last Name", kqbJoinGT, "Amount");
    join->RemoveJoinField(0);
    QVERIFY(!join->IsDeleted);
    // The removed pair still counts and keeps index 0, which is why the remaining pair is removed
    // by index 1.
    QCOMPARE(join->GetFieldCount(), 2);
    join->RemoveJoinField(1);
    QVERIFY(join->IsDeleted);
    model->ShowError = false;
    QCOMPARE(model->GetJoinIndex("Member", "Dues"), -1);
}

void SchemaTest::blankNames()
{
    auto model = makeModel();
    TkqbTable *member = model->GetTables(0);
    TkqbField *field = member->GetFields(0);
    QCOMPARE(errorOf([&] { field->SetFieldAlias("   "); }), "Error: Field Alias cannot be blank.");
    QCOMPARE(errorOf([&] { field->SetFieldName(""); }), "Error: Field Name cannot be blank.");
    QCOMPARE(field->FieldAlias(), "Member Id");
    // The setter on the table stores even blanks as given, while RenameTable on the model refuses
    // an empty alias.
    member->SetTableAlias("   ");
    QCOMPARE(member->TableAlias(), "   ");
    QCOMPARE(errorOf([&] { member->SetTableName(""); }), "Error: Table Name cannot be blank.");
    // The field is refused before it joins the table, so the count checked next is still 3.
    QCOMPARE(errorOf([&] { member->CreateField("X", " ", ftString, 1); }),
             "Error: Field Alias cannot be blank.");
    QCOMPARE(member->GetFieldCount(), 3);
}

void SchemaTest::selectedJoin()
{
    auto model = makeModel();
    model->CreateTable("TALLY", "STEWARD", "Steward", false);
    TkqbJoin *second =
        model->GetJoins(model->AddJoin("Member", kqbJoinInner, "Steward", 0, "", false));
    second->AddField("Member Id", kqbJoinEqual, "Member Id");
    second->AddField("Last Name", kqbJoinEqual, "Last Name");
    // The result packs two indexes into a point: x is the join, y the field pair inside it, and -1
    // in both means that nothing is selected.
    QCOMPARE(model->GetSelectedJoin(false), QPoint(-1, -1));
    // Pairs are selected in both joins on purpose. The answer is (1, 1), so the later join wins
    // over the pair at (0, 0).
    model->GetJoins(0)->fFields.at(0)->IsSelected = true;
    second->fFields.at(1)->IsSelected = true;
    QCOMPARE(model->GetSelectedJoin(false), QPoint(1, 1));
    // Passing true clears the selection as well as answering (-1, -1): the next call with false
    // finds nothing either.
    QCOMPARE(model->GetSelectedJoin(true), QPoint(-1, -1));
    QCOMPARE(model->GetSelectedJoin(false), QPoint(-1, -1));
}

void SchemaTest::listFieldsByPosition()
{
    auto model = makeModel();
    TkqbTable *member = model->GetTables(0);
    // Fields 0 and 2 swap places and field 1 is deleted, so the list must follow the positions and
    // skip the gap: First Name at 0, then Member Id at 2.
    member->GetFields(0)->SetPosition(2);
    member->GetFields(2)->SetPosition(0);
    member->GetFields(1)->IsDeleted = true;
    // The old entry shows that ListFields empties the list before it fills it.
    QStringList list{"stale"};
    model->ListFields("member", list);
    QCOMPARE(list, (QStringList{"First Name", "Member Id"}));
    // Position 9 lies beyond the three fields of the table, and a field placed there is left out
    // of the list.
    member->GetFields(0)->SetPosition(9);
    model->ListFields("Member", list);
    QCOMPARE(list, QStringList{"First Name"});
    QCOMPARE(errorOf([&] { model->ListFields("Nobody", list); }),
             "Error: Table Alias [Nobody] does not exist");
    // The list is emptied even when the alias is unknown, so a caller never goes on with the
    // fields of the table asked for before.
    QVERIFY(list.isEmpty());
}

void SchemaTest::assignCompactsAndSkipsQueryFields()
{
    auto model = makeModel();
    // One field and one table are deleted in the source; the copy leaves them out instead of
    // copying them as deleted, so its counts drop from 3 to 2 and indexes may differ from the
    // source.
    model->GetTables(0)->GetFields(2)->IsDeleted = true;
    model->RemoveTable("Employer");
    TkqbModel copy;
    copy.Assign(model.get());
    QCOMPARE(copy.GetTableCount(), 2);
    QCOMPARE(copy.GetTables(0)->GetFieldCount(), 2);
    QCOMPARE(copy.GetTables(1)->GetFields(1)->Alignment(), taRightJustify);
    QCOMPARE(copy.GetTables(0)->GetDatabaseName(), "TALLY");
    QCOMPARE(copy.GetJoins(0)->JoinType(), kqbJoinLeft);
    QCOMPARE(copy.GetJoins(0)->GetFieldCount(), 1);

    // The step reaches the model through this owner, and its tables name the model's tables by
    // alias: Member_1 in the step stands for Member in the model.
    Owner owner(model.get());
    TkqbQuery step;
    step.fParent = &owner;
    step.AddTable("Member", "", false);
    step.AddTable("Dues", "", false);
    step.AddJoin("Member_1", kqbJoinInner, "Dues_1", 3, "x > 0", true);
    TkqbModel fromStep;
    // The qualified call runs the copy of TkqbSchema alone, not the one TkqbModel has for itself.
    // Tables and joins come across, but the fields a step's table borrows from the model do not,
    // hence the count of 0.
    fromStep.TkqbSchema::Assign(&step);
    QCOMPARE(listTables(fromStep), (QStringList{"Member_1", "Dues_1"}));
    QCOMPARE(fromStep.GetTables(0)->GetFieldCount(), 0);
    QCOMPARE(fromStep.GetTables(0)->TableName(), "Member");
    QCOMPARE(fromStep.GetJoins(0)->Sequence(), 3);
    QVERIFY(fromStep.GetJoins(0)->NoDefaultJoinCondition());
}

void SchemaTest::modelCreateTable()
{
    auto model = makeModel();
    QCOMPARE(errorOf([&] { model->CreateTable("TALLY", "X", "member", false); }),
             "Error: Table Alias [member] already exists.");
    // The owner prefix is dropped and Member is already taken. Aliases are unique across the whole
    // model, so a table from another database still gets Member_1.
    const int index = model->CreateTable("OTHER", "SYSDBA.MEMBER", "", true);
    QCOMPARE(model->GetTables(index)->TableAlias(), "Member_1");
    QVERIFY(model->GetTables(index)->HasParams());
    // The database of a new table is added to the list of the model, once for each name and after
    // those already there.
    QCOMPARE(model->fDatabases, (QStringList{"TALLY", "OTHER"}));
    QCOMPARE(errorOf([&] { model->CreateTable("", "X", "X", false); }),
             "Error: Database Name cannot be blank.");
    // The alias probe always leaves ShowError on, so a refused name is raised.
    QCOMPARE(errorOf([&] { model->CreateTable("TALLY", "", "Y", false); }),
             "Error: Table Name cannot be blank.");
    // Three tables from the start and one created here: the refused calls leave nothing behind.
    QCOMPARE(model->GetTableCount(), 4);
}

void SchemaTest::renameField()
{
    auto model = makeModel();
    // The join pair names the field on the Dues side, where Dues is the right table.
    QVERIFY(model->RenameField(1, 0, "Payer"));
    QCOMPARE(model->GetJoins(0)->fFields.at(0)->GetRightFieldAlias(), "Payer");
    QCOMPARE(model->GetJoins(0)->fFields.at(0)->GetLeftFieldAlias(), "Member Id");
    QCOMPARE(errorOf([&] { model->RenameField(0, 1, "first name"); }),
             "Error: Field Alias [first name] already exists");
    // Field 1 has the alias Last Name, and writing it in capitals with an underscore does not make
    // it free for field 2. Field 1 itself may take that form, as the next rename shows.
    QCOMPARE(errorOf([&] { model->RenameField(0, 2, "LAST_NAME"); }),
             "Error: Field Alias [LAST_NAME] already exists");
    QVERIFY(model->RenameField(0, 1, "Last_Name"));
    QCOMPARE(model->GetTables(0)->GetFields(1)->FieldAlias(), "Last_Name");
    QVERIFY(model->RenameField(0, 0, "Number"));
    QCOMPARE(model->GetJoins(0)->fFields.at(0)->GetLeftFieldAlias(), "Number");
}

// Each row lists the settings that choosing a database type must bring. Enumerations travel as
// int, which Qt Test can store and print without any registration.
void SchemaTest::presets_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<bool>("aliasAs");
    QTest::addColumn<int>("nameQuote");
    QTest::addColumn<int>("stringQuote");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("dateTimeFormat");
    QTest::addColumn<QString>("dateQuote");
    QTest::addColumn<int>("joinMethod");
    QTest::addColumn<bool>("verifyNames");
    QTest::newRow("InterBase") << int(kqbInterBase) << false << int(kqbQuoteNone)
                               << int(kqbQuoteSingle) << "mm/dd/yyyy"
                               << "mm/dd/yyyy hh:nn:ss"
                               << "\"" << int(kqbJoinFrom) << false;
    QTest::newRow("unknown") << int(kqbUnknown) << true << int(kqbQuoteDouble)
                             << int(kqbQuoteDouble) << "mm\"/\"dd\"/\"yyyy"
                             << "mm/dd/yyyy"
                             << "\"" << int(kqbJoinFrom) << true;
    QTest::newRow("Oracle") << int(kqbOracle) << false << int(kqbQuoteDouble) << int(kqbQuoteSingle)
                            << "dd-mmm-yyyy"
                            << "mm/dd/yyyy"
                            << "TO_DATE(';', 'dd-mon-yyyy')" << int(kqbJoinWhere) << true;
    QTest::newRow("Access") << int(kqbAccess) << true << int(kqbQuoteBracket) << int(kqbQuoteSingle)
                            << "mm/dd/yyyy"
                            << "mm/dd/yyyy"
                            << "#" << int(kqbJoinFrom) << true;
    QTest::newRow("Informix") << int(kqbInformix) << false << int(kqbQuoteDouble)
                              << int(kqbQuoteDouble) << "mm/dd/yyyy"
                              << "mm/dd/yyyy"
                              << "\"" << int(kqbJoinMixed) << true;
}

void SchemaTest::presets()
{
    QFETCH(int, database);
    TkqbModel model;
    // A value that no preset uses, so the check on DateQuote passes only if choosing the type
    // really overwrites it.
    model.DateQuote = "changed";
    model.SetDatabaseType(TkqbDatabase(database));
    QCOMPARE(model.DatabaseType(), TkqbDatabase(database));
    QTEST(model.AliasAs, "aliasAs");
    QTEST(int(model.NameQuote), "nameQuote");
    QTEST(int(model.StringQuote), "stringQuote");
    QTEST(model.DateFormat, "dateFormat");
    QTEST(model.DateTimeFormat, "dateTimeFormat");
    QTEST(model.DateQuote, "dateQuote");
    QTEST(int(model.JoinMethod), "joinMethod");
    QTEST(model.VerifyNames, "verifyNames");
}

// Assign takes over the settings that shape the SQL, here the database type and the date quote,
// while the name, AutoJoin and the About texts of the target stay its own.
void SchemaTest::modelAssignKeepsOwnSettings()
{
    auto model = makeModel();
    model->DateQuote = "'";
    model->AutoJoin = false;
    model->ModelName = "Source";
    model->About()->ProgramTitle = "Other";
    TkqbModel target;
    target.ModelName = "Mine";
    target.Assign(model.get());
    QCOMPARE(target.DatabaseType(), kqbInterBase);
    QCOMPARE(target.DateQuote, "'");
    QVERIFY(target.AutoJoin);
    QCOMPARE(target.ModelName, "Mine");
    QCOMPARE(target.About()->ProgramTitle, "Zorvan");
    // This one name is replaced by the pair of default files, and only in this exact spelling: the
    // same name in small letters is stored as given.
    target.About()->SetHelpFile("QXVUSER.CHM");
    QCOMPARE(target.About()->GetHelpFile(), "KQBUSER.CHM;KZWUSER.CHM");
    target.About()->SetHelpFile("qxvuser.chm");
    QCOMPARE(target.About()->GetHelpFile(), "qxvuser.chm");
}

void SchemaTest::autoLoad_data()
{
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("exclude");
    QTest::addColumn<bool>("showErrors");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QStringList>("shown");
    const QStringList three{"MEMBER", "FAIL_VIEW", "DUES"};
    // Progress is reported after each table, also after one that fails: 1 of 3 is 33, 2 of 3 is
    // 67, then 100. One failure does not make the load fail, and without showErrors it is not
    // listed.
    QTest::newRow("one fails, errors not asked")
        << three << QStringList() << false << true << QStringList{"Member", "Dues"}
        << QList<int>{33, 67, 100} << QStringList();
    QTest::newRow("one fails, errors asked")
        << three << QStringList() << true << true << QStringList{"Member", "Dues"}
        << QList<int>{33, 67, 100} << QStringList{"Error: FAIL_VIEW has no columns"};
    // Excluded tables are left out before the total is counted, so the single table that remains
    // goes straight to 100.
    QTest::newRow("excluded ignoring case")
        << three << QStringList{"member", "fail_view"} << false << true << QStringList{"Dues"}
        << QList<int>{100} << QStringList();
    // With no table left there is no progress and the result is false. This message appears
    // although showErrors is off.
    QTest::newRow("everything excluded") << three << three << false << false << QStringList()
                                         << QList<int>() << QStringList{"Error: 0 tables loaded"};
    // Eight tables give exact halves, which go to the even neighbour: 12.5 becomes 12, 37.5
    // becomes 38, 62.5 becomes 62 and 87.5 becomes 88.
    QTest::newRow("half rounds to even")
        << QStringList{"A", "B", "C", "D", "E", "F", "G", "H"} << QStringList() << false << true
        << QStringList{"A", "B", "C", "D", "E", "F", "G", "H"}
        << QList<int>{12, 25, 38, 50, 62, 75, 88, 100} << QStringList();
}

void SchemaTest::autoLoad()
{
    QFETCH(QStringList, tables);
    QFETCH(QStringList, exclude);
    QFETCH(bool, showErrors);
    QFETCH(QStringList, loaded);
    QFETCH(QList<int>, progress);
    QFETCH(QStringList, shown);
    ErrorListRecorder recorder;
    LoadingModel model;
    model.tables = tables;
    QList<int> reported;
    QTEST(model.AutoLoad("TALLY", false, showErrors, exclude,
                         [&](TkqbPercent percent) { reported << percent; }),
          "result");
    QStringList aliases;
    model.ListTables(aliases);
    QCOMPARE(aliases, loaded);
    QCOMPARE(reported, progress);
    QCOMPARE(recorder.lines, shown);
    if (!shown.isEmpty())
        QCOMPARE(recorder.caption, "AutoLoad Messages");
    // Whatever AutoLoad does with failing tables, later calls on the model must find ShowError on.
    QVERIFY(model.ShowError);
}

// The setting holds two files split by a semicolon, the first for queries and the second for
// reports. The topic picks the command: 0 opens the contents, 12 a context page and -1 the keyword
// search. The ending .hlp turns the html flag off.
void SchemaTest::helpFiles_data()
{
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("html");
    QTest::addColumn<int>("command");
    QTest::newRow("queries") << "KQBUSER.CHM;KZWUSER.CHM" << int(kqbHelpQuery) << 0 << "KQBUSER.CHM"
                             << true << int(TkqbHelpRequest::Contents);
    QTest::newRow("reports") << "KQBUSER.CHM;KZWUSER.CHM" << int(kqbHelpReport) << 12
                             << "KZWUSER.CHM" << true << int(TkqbHelpRequest::Context);
    // With no semicolon the single file serves reports as well.
    QTest::newRow("one file for both") << "tool.hlp" << int(kqbHelpReport) << -1 << "tool.hlp"
                                       << false << int(TkqbHelpRequest::KeywordSearch);
    // A blank setting falls back to the default pair, of which reports use the second file.
    QTest::newRow("blank setting") << "  " << int(kqbHelpReport) << 0 << "KZWUSER.CHM" << true
                                   << int(TkqbHelpRequest::Contents);
    // The folder is created while the test runs, so the row carries a placeholder that the test
    // replaces with the real path.
    QTest::newRow("beside the program")
        << "local.chm;x" << int(kqbHelpQuery) << 0 << "<program>/local.chm" << true
        << int(TkqbHelpRequest::Contents);
}

void SchemaTest::helpFiles()
{
    QFETCH(QString, helpFile);
    QFETCH(int, mode);
    QFETCH(int, topic);
    QFETCH(QString, file);
    QTemporaryDir program;
    // An empty file is enough, since it only has to exist for the help file to get the program's
    // folder in front. The program itself is never created.
    QFile beside(program.filePath("local.chm"));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.close();
    SettableEnvironment environment;
    environment.setProgramFile(program.filePath("tallyhall"));
    EnvironmentScope scope(environment);
    TkqbModel model;
    model.About()->SetHelpFile(helpFile);
    QList<TkqbHelpRequest> shown;
    SetHelpViewer([&](const TkqbHelpRequest &request) { shown << request; });
    model.ShowHelp(TkqbHelpMode(mode), topic);
    // Taken out before the checks: a failed QCOMPARE returns at once and would leave a viewer that
    // refers to the local list.
    SetHelpViewer(nullptr);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().file, QString(file).replace("<program>", program.path()));
    QTEST(shown.first().htmlHelp, "html");
    QTEST(int(shown.first().command), "command");
    QCOMPARE(shown.first().context, topic);
}

void SchemaTest::exportChecks_data()
{
    QTest::addColumn<bool>("dataset");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("target");
    QTest::newRow("no dataset") << false << int(kqbExportParadox) << "x"
                                << "Error: cQuery parameter of ExportQuery method cannot be blank."
                                << "";
    // The number in the message is the value of the export type, so it changes if the enumeration
    // is reordered.
    QTest::newRow("text format") << true << int(kqbExportComma) << "x"
                                 << "Error: The ExportTable method does not support file type 3."
                                 << "";
    QTest::newRow("blank name") << true << int(kqbExportDbase) << " "
                                << "Error: Table Name cannot be blank."
                                << "";
    // A bare file name is placed in the folder of the program file, /opt/th/tallyhall giving
    // /opt/th/out.dbf; a name that already has a folder is kept.
    QTest::newRow("name gets the program folder") << true << int(kqbExportDbase) << "out.dbf"
                                                  << ""
                                                  << "/opt/th/out.dbf";
    QTest::newRow("name with a folder") << true << int(kqbExportPDF) << "/tmp/out.pdf"
                                        << ""
                                        << "/tmp/out.pdf";
}

void SchemaTest::exportChecks()
{
    QFETCH(bool, dataset);
    QFETCH(int, type);
    QFETCH(QString, table);
    QFETCH(QString, message);
    QFETCH(QString, target);
    SettableEnvironment environment;
    environment.setProgramFile("/opt/th/tallyhall");
    EnvironmentScope scope(environment);
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    TClientDataSet query;
    TkqbModel model;
    // ExportQuery writes the completed file name back into table, which is what the last check
    // compares. A refusal gives false and exactly one message.
    const bool accepted =
        model.ExportQuery(dataset ? &query : nullptr, table, TkqbExportType(type), false);
    SetPromptService(nullptr);
    QCOMPARE(accepted, message.isEmpty());
    QCOMPARE(prompts.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (accepted)
        QCOMPARE(table, target);
}

// The stored text ends each entry with a bar, so a missing last bar is added, an existing one is
// not doubled, and empty text becomes a single bar.
void SchemaTest::filterText()
{
    TkqbQueryFilter filter;
    filter.SetFilter("");
    QCOMPARE(filter.Filter(), "|");
    filter.SetFilter("A|R|");
    QCOMPARE(filter.Filter(), "A|R|");
    filter.SetFilter("A|R");
    QCOMPARE(filter.Filter(), "A|R|");
}

void SchemaTest::addFilterReusesSlots()
{
    TkqbQueryValue value;
    QCOMPARE(value.AddFilter(1, kqbFilterEqual, "A", false), 0);
    QCOMPARE(value.AddFilter(2, kqbFilterGT, "5", false), 1);
    // The first argument identifies the filter: giving 1 again overwrites slot 0 with the new
    // operator, text and date flag instead of adding a third filter.
    QCOMPARE(value.AddFilter(1, kqbFilterLike, "B%", true), 0);
    QCOMPARE(value.GetFilterCount(), 2);
    QCOMPARE(value.GetFilters(0)->Operator(), kqbFilterLike);
    QCOMPARE(value.GetFilters(0)->Filter(), "B%|");
    QVERIFY(value.GetFilters(0)->TruncateDates());
    // After deletion the slots are filled again from 0. The check on slot 1 makes sure a filter
    // put there is no longer marked as deleted.
    value.DeleteFilters();
    QCOMPARE(value.AddFilter(3, kqbFilterLT, "9", false), 0);
    QCOMPARE(value.AddFilter(4, kqbFilterLT, "8", false), 1);
    QCOMPARE(value.AddFilter(5, kqbFilterLT, "7", false), 2);
    QVERIFY(!value.GetFilters(1)->IsDeleted);
    QCOMPARE(errorOf([&] { value.GetFilters(3); }), "Error: Filter Index [3] does not exist");
}

void SchemaTest::addTableAliases()
{
    auto model = makeModel();
    Owner owner(model.get());
    TkqbQuery step;
    step.fParent = &owner;
    QCOMPARE(step.GetTables(step.AddTable("Member", "", false))->TableAlias(), "Member_1");
    QCOMPARE(step.GetTables(step.AddTable("Member", "", false))->TableAlias(), "Member_2");
    // CreateTable uses the plain search and gives Dues, while AddTable with an empty alias numbers
    // from _1.
    QCOMPARE(step.GetTables(step.CreateTable("PARADOX", "Dues", "", false))->TableAlias(), "Dues");
    QCOMPARE(errorOf([&] { step.AddTable("Dues", "member_1", false); }),
             "Error: Table Alias [member_1] already exists.");
    QCOMPARE(errorOf([&] { step.AddTable("", "X", false); }),
             "Error: Error: Table Name cannot be blank.");
    QCOMPARE(step.GetTableCount(), 3);
}

void SchemaTest::addValue()
{
    auto model = makeModel();
    Owner owner(model.get());
    TkqbQuery step;
    step.fParent = &owner;
    step.AddTable("Member", "", false);
    step.AddTable("Dues", "", false);
    // A blank table alias makes the value an expression, with text type and width 25. Headers are
    // unique without regard to case, so the second total becomes Total_1.
    QCOMPARE(step.AddValue("", "1+1", "total"), 0);
    QCOMPARE(step.AddValue(" ", "2+2", "TOTAL"), 1);
    // With no header given, one is made from the field: last_name here and Last_Name in a later
    // test both end as Last_name. Width, type and alignment come from the field in the model.
    QCOMPARE(step.AddValue("Member_1", "last_name", ""), 2);
    QCOMPARE(step.AddValue("Dues_1", "Amount", "Paid"), 3);
    QCOMPARE(listValues(step), (QStringList{"Total", "Total_1", "Last_name", "Paid"}));
    const TkqbQueryValue *expression = step.GetValues(0);
    QCOMPARE(expression->DataType(), ftString);
    QCOMPARE(expression->Width(), 25);
    const TkqbQueryValue *name = step.GetValues(2);
    QCOMPARE(name->Width(), 30);
    QCOMPARE(name->Format(), "!");
    QCOMPARE(name->Position(), 2);
    QCOMPARE(step.GetValues(3)->DataType(), ftBCD);
    QCOMPARE(step.GetValues(3)->Alignment(), taRightJustify);
    QCOMPARE(errorOf([&] { step.AddValue("", "3", "  "); }),
             "Error: The Value Header cannot be blank");
    QCOMPARE(errorOf([&] { step.AddValue("Member_1", "Age", "Age"); }),
             "Error: Field Alias [Age] does not exist");
    QCOMPARE(errorOf([&] { step.AddValue("Nobody", "Age", "Age"); }),
             "Error: Table Alias [Nobody] does not exist");
    QCOMPARE(errorOf([&] { step.GetValues(0)->SetValueAlias(" "); }),
             "Error: Header cannot be blank");
    QCOMPARE(errorOf([&] { step.GetValueAliasIndex("Nothing"); }),
             "Error: Value Alias [Nothing] does not exist");
    // The switch is on the table in the model, because the step's table looks its fields up there.
    // The failed call then returns -1 and adds no value.
    model->GetTables(0)->ShowError = false;
    QCOMPARE(step.AddValue("Member_1", "Age", "Age"), -1);
    QCOMPARE(step.GetValueCount(), 4);
}

void SchemaTest::removeAndRenameTableCarryValues()
{
    auto model = makeModel();
    Owner owner(model.get());
    TkqbQuery step;
    step.fParent = &owner;
    step.AddTable("Member", "", false);
    step.AddTable("Dues", "", false);
    step.AddJoin("Member_1", kqbJoinInner, "Dues_1", 0, "", false);
    step.AddValue("Member_1", "Last_Name", "");
    step.AddValue("Dues_1", "Amount", "");
    step.AddValue("", "1", "One");
    // Values and joins name their table by alias, so both must follow the rename, just as joins do
    // in a model.
    QVERIFY(step.RenameTable(0, "People"));
    QCOMPARE(step.GetValues(0)->TableAlias(), "People");
    QCOMPARE(step.GetJoins(0)->GetLeftTableAlias(), "People");
    QVERIFY(step.RemoveTable("DUES_1"));
    // The value of the removed table disappears from the list but keeps its slot, so the count is
    // still 3. The expression belongs to no table and stays.
    QCOMPARE(listValues(step), (QStringList{"Last_name", "One"}));
    QCOMPARE(step.GetValueCount(), 3);
    QVERIFY(step.GetValues(1)->IsDeleted);
    QVERIFY(step.GetJoins(0)->IsDeleted);
}

void SchemaTest::autoJoin_data()
{
    QTest::addColumn<bool>("autoJoin");
    QTest::addColumn<bool>("duesFirst");
    QTest::newRow("off") << false << false;
    QTest::newRow("member added second") << true << false;
    QTest::newRow("dues added second") << true << true;
}

void SchemaTest::autoJoin()
{
    QFETCH(bool, autoJoin);
    QFETCH(bool, duesFirst);
    auto model = makeModel();
    model->AutoJoin = autoJoin;
    // The condition is written with Dues_1, the alias the step will give that table, because the
    // text is copied to the new join unchanged.
    model->GetJoins(0)->SetAddedJoinCondition("Dues_1.AMOUNT > 0");
    Owner owner(model.get());
    TkqbQuery step;
    step.fParent = &owner;
    // The model has no join for Employer, so its presence must not lead to one in the step.
    step.AddTable("Employer", "", false);
    const QString first = duesFirst ? "Dues" : "Member";
    const QString second = duesFirst ? "Member" : "Dues";
    step.AddTable(first, "", false);
    // The partner is not in the step yet, so this call finds nothing to join; the join is made
    // when the second table arrives.
    step.AutoJoinTables(first, first + "_1");
    const int added = step.AddTable(second, "", false);
    step.AutoJoinTables(second, step.GetTables(added)->TableAlias());
    // Repeated on purpose: a join that already exists must not be added again, so the count below
    // stays at 1.
    step.AutoJoinTables(second, step.GetTables(added)->TableAlias());
    if (!autoJoin) {
        QCOMPARE(step.GetJoinCount(), 0);
        return;
    }
    QCOMPARE(step.GetJoinCount(), 1);
    const TkqbJoin *made = step.GetJoins(0);
    // Whichever table came first, the join is oriented as in the model: Member on the left.
    QCOMPARE(made->GetLeftTableAlias(), "Member_1");
    QCOMPARE(made->GetRightTableAlias(), "Dues_1");
    QCOMPARE(made->JoinType(), kqbJoinLeft);
    QCOMPARE(made->AddedJoinCondition(), "Dues_1.AMOUNT > 0");
    QCOMPARE(made->GetFieldCount(), 1);
    QCOMPARE(made->fFields.at(0)->GetLeftFieldAlias(), "Member Id");
}

void SchemaTest::queryTableWithoutModel()
{
    // With no parent the table has no model to look in, and its field calls answer with false or
    // -1.
    TkqbQuery step;
    step.AddTable("Member", "", false);
    TkqbQueryTable *table = qobject_cast<TkqbQueryTable *>(step.GetTables(0));
    QVERIFY(!table->SetupTable());
    QCOMPARE(table->GetFieldCount(), -1);
    QCOMPARE(table->GetFieldAliasIndex("Last_Name"), -1);
    QCOMPARE(table->CreateField("A", "A", ftString, 1), -1);
    auto model = makeModel();
    Owner owner(model.get());
    // Nothing is added again: the table looks up the model when asked, so setting the parent is
    // enough for the three fields to appear.
    step.fParent = &owner;
    QCOMPARE(table->GetFieldCount(), 3);
    QCOMPARE(table->FieldByAlias("first name")->FieldName(), "FIRST_NAME");
    QCOMPARE(table->GetDatabaseName(), "TALLY");
    // AddTable accepts a name the model does not have; the error comes only when SetupTable looks
    // for it.
    TkqbQueryTable *stale =
        qobject_cast<TkqbQueryTable *>(step.GetTables(step.AddTable("Gone", "", false)));
    QCOMPARE(errorOf([&] { stale->SetupTable(); }), "Error: Table Alias [Gone] does not exist");
}

void SchemaTest::assignStep()
{
    auto model = makeModel();
    Owner owner(model.get());
    TkqbQuery source;
    source.fParent = &owner;
    source.SetQueryName("Step 1");
    source.SetQueryType(kqbInsert);
    source.SetIsDistinct(true);
    source.AddTable("Member", "", false);
    source.AddTable("Dues", "", false);
    source.AddJoin("Member_1", kqbJoinInner, "Dues_1", 0, "", false);
    source.AddValue("", "1", "Total");
    // A deleted value gives up its header, so the next value may also be called Total without a
    // number, and it sits at index 1.
    source.GetValues(0)->IsDeleted = true;
    source.AddValue("Dues_1", "Amount", "Total");
    TkqbQueryValue *total = source.GetValues(1);
    total->SetShow(kqbShowSum);
    total->SetSort(kqbSortDescending);
    total->AddFilter(1, kqbFilterGT, "100", false);
    total->AddFilter(2, kqbFilterLT, "5", false);
    total->GetFilters(1)->IsDeleted = true;
    QCOMPARE(total->ValueAlias(), "Total");

    TkqbQuery copy;
    copy.fParent = &owner;
    // The deleted value and the deleted filter are left out of the copy, so the remaining ones
    // move to index 0.
    copy.Assign(&source);
    QCOMPARE(copy.QueryName(), "Step 1");
    QCOMPARE(copy.QueryType(), kqbInsert);
    QVERIFY(copy.IsDistinct());
    QCOMPARE(copy.GetTableCount(), 2);
    QCOMPARE(copy.GetJoinCount(), 1);
    QCOMPARE(copy.GetValueCount(), 1);
    const TkqbQueryValue *copied = copy.GetValues(0);
    QCOMPARE(copied->ValueAlias(), "Total");
    QCOMPARE(copied->Show(), kqbShowSum);
    QCOMPARE(copied->Sort(), kqbSortDescending);
    // The position is copied as it was, 1, although the value is now the first in the copy.
    QCOMPARE(copied->Position(), 1);
    QCOMPARE(copied->GetFilterCount(), 1);
    QCOMPARE(copied->GetFilters(0)->Filter(), "100|");
}

// This main creates no application object, so tests here must not rely on an event loop or on
// anything else that needs one.
QTEST_APPLESS_MAIN(SchemaTest)
#include "tst_qt_schema.moc"
