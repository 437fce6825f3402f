/*
 * Tests the text format in which data models and query steps are kept. WriteObjectText turns an
 * object and its children into nested "object ... end" blocks and ReadObjectText builds them
 * again, while SaveToFile and LoadFromFile do this for a model on disk and report trouble through
 * prompts. Classes are registered before text that creates them is read. Many checks write both
 * sides out again and compare the texts, which covers all the written properties at once. Broken
 * text must give a message, leave the loading model as it was and not exhaust the stack.
 */
#include "QueryModelFixture.h"

#include "platform/core/ScriptedPromptService.h"
#include "testsupport/DamagedInput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_files {

using namespace querytool::testing;

// A file that cannot be opened gives an empty string, so the comparison in the caller fails
// instead of passing unnoticed.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Truncating matters because the rows of damagedFiles write the same path one after the other, and
// a shorter text must not keep the tail of a longer one. A failed open leaves just this helper,
// with the test marked as failed.
void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

/// The fixture model with what a file must carry through: two databases, a second join
/// with a multi-line condition, texts with quotes, control and non-ASCII characters, a long
/// text, and deleted objects that must not be written.
std::unique_ptr<TkqbModel> richModel()
{
    // Starts from the shared fixture and changes it in ways that are easily lost on the way
    // through a file. CreateTable and AddJoin return an index, so each call is wrapped in
    // GetTables or GetJoins to reach the object.
    auto model = makeModel();
    TkqbTable *branch =
        model->GetTables(model->CreateTable("/srv/branch.fdb", "OFFICE", "Office", true));
    addField(branch, "OFFICE_CODE", "Office Code", ftFixedChar, 4, 0);
    TkqbField *code = branch->GetFields(0);
    code->SetIsKey(true);
    code->SetIsNullable(false);
    code->SetIsReadOnly(true);
    code->SetLookup(QString("Caf\u00e9 'list'"));
    // A negative position is valid for a model table and must survive. The tables of a query step
    // behave differently: there a negative position is read as 0.
    branch->SetLeft(-40);
    branch->SetTop(12);
    branch->SetHeight(200);
    branch->SetSorted(true);
    branch->SetParameterList("(:FROM_DATE, :TO_DATE)");
    TkqbJoin *join =
        model->GetJoins(model->AddJoin("Member", kqbJoinRight, "Office", 7,
                                       "Office.ACTIVE = 'T'\r\nAND Office.REGION <> ''", true));
    join->AddField("Member Id", kqbJoinGE, "Office Code");
    // The text is 104 characters long, 100 letters and "'end", and its apostrophe has to be
    // doubled in the file.
    model->GetTables(0)->GetFields(2)->SetFormat(QString(100, u'x') + "'end");
    // Two ways to delete: a mark on a field, and RemoveTable for a whole table. Neither the field
    // nor the table may appear in the written text.
    model->GetTables(1)->GetFields(1)->IsDeleted = true;
    model->RemoveTable("Employer");
    model->DateQuote = "'";
    return model;
}

// One bit for each name. The test registers the names in this order, so the first name stands for
// 0x1 and the fourth for 0x8; changing one list means changing the other.
enum TSampleStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TSampleStyles, TSampleStyle)

/// A component with the value kinds the query files hold beside the tool's own: sets, string
/// lists and numbers with a fraction.
class TStreamSample : public TComponent, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(TSampleStyles Style MEMBER Style)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(double Margin MEMBER Margin)

public:
    using TComponent::TComponent;
    TSampleStyles Style;
    QStringList Lines;
    // Starts at a value that no test writes, so a read that skipped the property would show up.
    double Margin = 0.3;
};

/// The message of the object-text error `action` raises; empty when it raises none.
QString readErrorOf(const std::function<void()> &action)
{
    // Catches the reader's own error type alone. Anything else passes through and fails the test,
    // so a wrong kind of exception is not taken for a proper refusal.
    try {
        action();
    } catch (const querytool::EObjectTextError &error) {
        return error.Message();
    }
    return QString();
}

/// `levels` "object" blocks, each inside the one before.
QString nestedText(const QString &className, int levels)
{
    return QString("object " + className + "\r\n").repeated(levels) +
           QString("end\r\n").repeated(levels);
}

/// A query component stand-in that files can name: it holds the steps read into it.
class TStepHolder : public QObject, public querytool::QueryOwner
{
    Q_OBJECT

public:
    // Borrowed from the test, which must keep the model alive as long as the holder and its steps.
    TkqbModel *model = nullptr;
    std::vector<std::unique_ptr<TkqbQuery>> steps;
    TkqbModel *QueryDataModel() const override { return model; }
    // Takes over the raw pointer: the step handed in is deleted together with the holder.
    void LoadQuery(TkqbQuery *query) override { steps.emplace_back(query); }
};

} // namespace tst_qt_files

using namespace tst_qt_files;

class FilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writtenText();
    void roundTrip();
    void fileNames_data();
    void fileNames();
    void loadKeepsOwnSettings();
    void presetsNotReappliedWhileReading();
    void damagedFiles_data();
    void damagedFiles();
    void missingFile();
    void queryStepRoundTrip();
    void setsListsAndNumbers();
    void stepsAttachToTheirComponent();
    void nestingIsBounded();
    void damagedTextIsRefused();

private:
    ScriptedPromptService m_prompts;
    QTemporaryDir m_dir;
};

void FilesTest::init()
{
    m_prompts.clear();
    SetPromptService(&m_prompts);
}

void FilesTest::cleanup()
{
    SetPromptService(nullptr);
}

// Pins the written text line by line: the order of the properties, the indent, and which ones are
// left out. Adding, moving or renaming a stored property breaks this test, and that should be a
// deliberate decision, because existing files use these names.
void FilesTest::writtenText()
{
    // Built by hand instead of from the fixture, so the expected text depends on nothing but the
    // lines below.
    TkqbModel model;
    // Choosing the database type also applies its presets, such as the double quote expected for
    // DateQuote.
    model.SetDatabaseType(kqbInterBase);
    model.ModelName = "Office";
    TkqbTable *member = model.GetTables(model.CreateTable("TALLY", "MEMBER", "Member", false));
    addField(member, "MEMBER_ID", "Member Id", ftInteger, 4, 0);
    member->GetFields(0)->SetIsKey(true);
    model.CreateTable("TALLY", "DUES", "Dues", false);
    // The condition shows how text is escaped. Apostrophes are doubled and control characters
    // stand outside the quotes as codes, so A = 'x', CR, LF, B is written as 'A = ''x'''#13#10'B'.
    model.GetJoins(model.AddJoin("Member", kqbJoinInner, "Dues", 0, "A = 'x'\r\nB", false))
        ->AddField("Member Id", kqbJoinEqual, "Member Id");
    const QString expected = QStringLiteral("object TkqbModel\r\n"
                                            "  About.HelpContext = 0\r\n"
                                            "  About.HelpCaption = '&Help'\r\n"
                                            "  About.HelpFile = 'KQBUSER.CHM;KZWUSER.CHM'\r\n"
                                            "  About.ProgramTitle = 'Zorvan'\r\n"
                                            "  About.ProgramVersion = 'Version 4.0'\r\n"
                                            "  Display.FormatCurrency = '$#,#.00'\r\n"
                                            "  Display.FormatDate = 'ddddd'\r\n"
                                            "  Display.FormatDateTime = 'c'\r\n"
                                            "  Display.FormatFloat = '#,#.00'\r\n"
                                            "  Display.FormatTime = 't'\r\n"
                                            "  AutoJoin = True\r\n"
                                            "  AliasAs = False\r\n"
                                            "  AliasByTable = False\r\n"
                                            "  BooleanQuote = kqbQuoteNone\r\n"
                                            "  DatabaseType = kqbInterBase\r\n"
                                            "  DateFormat = 'mm/dd/yyyy'\r\n"
                                            "  DateTimeFormat = 'mm/dd/yyyy hh:nn:ss'\r\n"
                                            "  DateQuote = '\"'\r\n"
                                            "  DefaultExtension = 'kqb;kzw'\r\n"
                                            "  ModelName = 'Office'\r\n"
                                            "  NameQuote = kqbQuoteNone\r\n"
                                            "  StringQuote = kqbQuoteSingle\r\n"
                                            "  GroupBySelect = False\r\n"
                                            "  JoinMethod = kqbJoinFrom\r\n"
                                            "  OrderByAlias = False\r\n"
                                            "  VerifyNames = False\r\n"
                                            "  object TkqbDataModelTable\r\n"
                                            "    TableAlias = 'Member'\r\n"
                                            "    TableName = 'MEMBER'\r\n"
                                            "    DatabaseName = 'TALLY'\r\n"
                                            "    object TkqbDataModelField\r\n"
                                            "      FieldAlias = 'Member Id'\r\n"
                                            "      FieldName = 'MEMBER_ID'\r\n"
                                            "      DataType = ftInteger\r\n"
                                            "      DataSize = 4\r\n"
                                            "      IsKey = True\r\n"
                                            "      Position = 0\r\n"
                                            "    end\r\n"
                                            "  end\r\n"
                                            "  object TkqbDataModelTable\r\n"
                                            "    TableAlias = 'Dues'\r\n"
                                            "    TableName = 'DUES'\r\n"
                                            "    DatabaseName = 'TALLY'\r\n"
                                            "  end\r\n"
                                            "  object TkqbJoin\r\n"
                                            "    LeftTableAlias = 'Member'\r\n"
                                            "    RightTableAlias = 'Dues'\r\n"
                                            "    JoinType = kqbJoinInner\r\n"
                                            "    Sequence = 0\r\n"
                                            "    AddedJoinCondition = 'A = ''x'''#13#10'B'\r\n"
                                            "    NoDefaultJoinCondition = False\r\n"
                                            "    object TkqbJoinField\r\n"
                                            "      LeftFieldAlias = 'Member Id'\r\n"
                                            "      RightFieldAlias = 'Member Id'\r\n"
                                            "      JoinOper = kqbJoinEqual\r\n"
                                            "    end\r\n"
                                            "  end\r\n"
                                            "end\r\n");
    // Given without an extension, so the file is read back under the name with ".kdm" added.
    const QString path = m_dir.filePath("model");
    QVERIFY(model.SaveToFile(path));
    QCOMPARE(readText(path + ".kdm"), expected);
}

void FilesTest::roundTrip()
{
    auto model = richModel();
    const QString path = m_dir.filePath("DataModel.txt");
    QVERIFY(model->SaveToFile(path));
    const QString text = readText(path);
    // The removed table and the field marked as deleted must leave no trace in the file.
    QVERIFY(!text.contains("Employer"));
    QVERIFY(!text.contains("AMOUNT"));
    // A character outside ASCII is written as its code: é is U+00E9, which is 233, so the text is
    // split around #233.
    QVERIFY(text.contains("'Caf'#233' ''list'''"));

    TkqbModel loaded;
    QVERIFY2(loaded.LoadFromFile(path), qPrintable(m_prompts.messageTexts().join('\n')));
    // Equal texts prove that nothing written was lost. They cannot show a property that the writer
    // leaves out on both sides, which is why single values are checked as well.
    QCOMPARE(querytool::WriteObjectText(&loaded), querytool::WriteObjectText(model.get()));
    // The removed Employer table was not written, so Office is the third table of the loaded
    // model.
    QCOMPARE(loaded.GetTables(2)->GetDatabaseName(), "/srv/branch.fdb");
    QCOMPARE(loaded.GetTables(0)->GetDatabaseName(), "TALLY");
    QCOMPARE(loaded.GetTables(2)->Left(), -40);
    QCOMPARE(loaded.GetTables(0)->GetFields(2)->Format(), QString(100, u'x') + "'end");
    QCOMPARE(loaded.GetJoins(1)->AddedJoinCondition(),
             "Office.ACTIVE = 'T'\r\nAND Office.REGION <> ''");
    QCOMPARE(loaded.GetTables(2)->GetFields(0)->Lookup(), QString("Caf\u00e9 'list'"));
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void FilesTest::fileNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    // Three cases: the default extension is added, a given one is kept, and a dot in a folder name
    // does not count as an extension.
    QTest::newRow("no extension") << "model"
                                  << "model.kdm";
    QTest::newRow("own extension") << "model.txt"
                                   << "model.txt";
    QTest::newRow("dot in a folder") << "v1.2/model"
                                     << "v1.2/model.kdm";
}

void FilesTest::fileNames()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    // Creates the folder for the third row, as the test does not expect saving to make it. The
    // call also succeeds if the folder already exists.
    QVERIFY(QDir(m_dir.path()).mkpath("v1.2"));
    auto model = makeModel();
    QVERIFY(model->SaveToFile(m_dir.filePath(given)));
    QVERIFY(QFile::exists(m_dir.filePath(written)));
    // Blank and empty names are refused for saving and loading alike.
    QVERIFY(!model->SaveToFile("  "));
    QVERIFY(!model->LoadFromFile(""));
}

void FilesTest::loadKeepsOwnSettings()
{
    auto source = makeModel();
    // Four settings in the file are given values that the loading model does not have, so each one
    // taken over by mistake would be seen.
    source->About()->ProgramTitle = "Elsewhere";
    source->Display()->FormatDate = "yyyy";
    source->AutoJoin = false;
    source->ModelName = "Theirs";
    const QString path = m_dir.filePath("theirs.kdm");
    QVERIFY(source->SaveToFile(path));

    TkqbModel model;
    model.ModelName = "Mine";
    // This table must disappear. The load replaces the tables instead of adding to them, so the
    // count is 3 and not 4, and the database list holds TALLY without OLD.
    model.CreateTable("OLD", "OLD", "Old", false);
    QVERIFY(model.LoadFromFile(path));
    // Program texts, display formats, AutoJoin and the model name stay those of the loading model,
    // although the file contains them. The quoting and checking settings are taken from the file,
    // as the next test shows.
    QCOMPARE(model.About()->ProgramTitle, "Zorvan");
    QCOMPARE(model.Display()->FormatDate, "ddddd");
    QVERIFY(model.AutoJoin);
    QCOMPARE(model.ModelName, "Mine");
    QCOMPARE(model.GetTableCount(), 3);
    QCOMPARE(model.fDatabases, QStringList{"TALLY"});
}

void FilesTest::presetsNotReappliedWhileReading()
{
    auto source = makeModel();
    // Both values differ from the presets of the database type. If reading the type applied its
    // presets over them, they would be lost.
    source->DateQuote = "#";
    source->VerifyNames = true;
    const QString path = m_dir.filePath("quotes.kdm");
    QVERIFY(source->SaveToFile(path));
    TkqbModel model;
    QVERIFY(model.LoadFromFile(path));
    QCOMPARE(model.DatabaseType(), kqbInterBase);
    QCOMPARE(model.DateQuote, "#");
    QVERIFY(model.VerifyNames);
    // Outside a load the same setter does apply the presets, even though the type does not change:
    // "#" goes back to a double quote and VerifyNames is turned off.
    model.SetDatabaseType(kqbInterBase);
    QCOMPARE(model.DateQuote, "\"");
    QVERIFY(!model.VerifyNames);
}

void FilesTest::damagedFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString head = "object TkqbModel\r\n  AutoJoin = True\r\n";
    QTest::newRow("unknown property") << head + "  Colour = 3\r\nend\r\n"
                                      << "Line 3: Property Colour does not exist in TkqbModel";
    QTest::newRow("unknown value") << head + "  DatabaseType = kqbFirebird\r\nend\r\n"
                                   << "Line 3: Invalid value kqbFirebird for property DatabaseType";
    QTest::newRow("text for a number")
        << head + "  object TkqbDataModelTable\r\n    Left = 'x'\r\n  end\r\nend\r\n"
        << "Line 4: Invalid value x for property Left";
    // The one "end" closes the join, so the model is the object left open. The end of the text has
    // no useful line, and the message names the class instead.
    QTest::newRow("missing end") << head + "  object TkqbJoin\r\n  end\r\n"
                                 << "\"end\" expected for the object of class TkqbModel";
    QTest::newRow("unterminated text") << head + "  ModelName = 'abc\r\nend\r\n"
                                       << "Line 3: Unterminated text";
    QTest::newRow("unknown class") << head + "  object TGrid\r\n  end\r\nend\r\n"
                                   << "Line 3: Class TGrid not found";
    QTest::newRow("refused value")
        << head + "  object TkqbDataModelTable\r\n    TableAlias = 'M'\r\n    TableName = 'M'\r\n"
                  "    DatabaseName = 'D'\r\n    object TkqbDataModelField\r\n"
                  "      FieldAlias = '  '\r\n    end\r\n  end\r\nend\r\n"
        << "Line 8: Error: Field Alias cannot be blank.";
    QTest::newRow("no equals sign") << head + "  ModelName 'x'\r\nend\r\n"
                                    << "Line 3: \"=\" expected after ModelName";
    // The text is readable, but its outermost object is of another class than a model.
    QTest::newRow("not a model") << "object TkqbJoin\r\nend\r\n"
                                 << "does not hold a data model";
    QTest::newRow("empty file") << ""
                                << "Line 1: \"object\" expected";
    // 10 000 levels recursed once each in the reader and overflowed its stack.
    QTest::newRow("nested 10 000 levels")
        << "object TkqbModel\r\n" + nestedText("TkqbJoin", 9999) + "end\r\n"
        << "Line 101: Objects are nested more than 100 levels deep";
}

void FilesTest::damagedFiles()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("damaged.kdm");
    writeText(path, text);
    auto model = makeModel();
    // Taken before the load, because a refused file must leave the model exactly as it was,
    // including errors found after some tables have been read.
    const QString before = querytool::WriteObjectText(model.get());
    m_prompts.expectMessage(mrOk, message);
    QVERIFY(!model->LoadFromFile(path));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The user must see an error box, not a plain notice.
    QCOMPARE(m_prompts.prompts().first().type, mtError);
    QCOMPARE(querytool::WriteObjectText(model.get()), before);
}

void FilesTest::missingFile()
{
    TkqbModel model;
    const QString path = m_dir.filePath("none.kdm");
    m_prompts.expectMessage(mrOk);
    QVERIFY(!model.LoadFromFile(path));
    // The message gives the full path, so the user can see which folder was searched.
    QCOMPARE(m_prompts.messageTexts(), QStringList{"Error: The " + path + " file does not exist"});
}

void FilesTest::queryStepRoundTrip()
{
    auto model = makeModel();
    // The owner gives the step its data model. It is declared first so that it outlives the step,
    // and it is attached before any table or value is added by name.
    Owner owner(model.get());
    TkqbQuery step;
    step.fParent = &owner;
    step.SetQueryName("Step 1");
    step.SetIsDistinct(true);
    step.AddTable("Member", "", false);
    step.AddTable("Dues", "", false);
    // Gives the second table a "Top = 30" line, which is replaced in the written text further
    // down.
    step.GetTables(1)->SetTop(30);
    step.GetJoins(step.AddJoin("Member_1", kqbJoinLeft, "Dues_1", 0, "", false))
        ->AddField("Member Id", kqbJoinEqual, "Member Id");
    step.AddValue("Member_1", "Last_Name", "Name");
    step.AddValue("Dues_1", "Amount", "");
    // Marked as deleted right after it is added. Its caption "Deleted" makes it easy to prove that
    // it was not written.
    step.GetValues(step.AddValue("", "1", "Deleted"))->IsDeleted = true;
    TkqbQueryValue *amount = step.GetValues(1);
    amount->SetShow(kqbHideSum);
    amount->SetSort(kqbSortAscending);
    // The operands of a filter are kept in one text, each followed by a bar: "1|9|" holds the 1
    // and the 9 of a between filter. The custom condition is given without a bar and is written
    // with one at its end.
    amount->AddFilter(1, kqbFilterBetween, "1|9|", false);
    amount->AddFilter(2, kqbFilterCustom, "Dues_1.AMOUNT > 0", true);
    amount->AddFilter(3, kqbFilterEqual, "", false);
    // The third filter is dropped on writing, so the copy must have two.
    amount->GetFilters(2)->IsDeleted = true;

    QString text = querytool::WriteObjectText(&step);
    QVERIFY(!text.contains("Deleted"));
    QVERIFY(text.contains("Show = kqbHideSum"));
    QVERIFY(text.contains("Filter = 'Dues_1.AMOUNT > 0|'"));
    // Puts negative positions in the text, which the step's own setters are not asked for here.
    // Both must be read as 0.
    text.replace("Top = 30", "Left = -40\r\n    Top = -5");
    RegisterKqbClasses();
    // The caller owns the object that is returned. It comes back as a plain QObject, so the cast
    // also checks that the right class was made.
    std::unique_ptr<QObject> read(querytool::ReadObjectText(text));
    auto *copy = qobject_cast<TkqbQuery *>(read.get());
    QVERIFY(copy);
    QCOMPARE(copy->GetTableCount(), 2);
    QCOMPARE(copy->GetTables(1)->Left(), 0);
    QCOMPARE(copy->GetTables(1)->Top(), 0);
    QCOMPARE(copy->GetValueCount(), 2);
    QCOMPARE(copy->GetValues(1)->GetFilterCount(), 2);
    QCOMPARE(copy->GetValues(1)->GetFilters(0)->Filter(), "1|9|");
    QCOMPARE(copy->GetValues(1)->GetFilters(1)->Operator(), kqbFilterCustom);
    QVERIFY(copy->GetValues(1)->GetFilters(1)->TruncateDates());
    QCOMPARE(copy->GetJoins(0)->fFields.size(), 1);
    QVERIFY(copy->IsDistinct());
    // The copy's table now has Top 0 instead of 30, so the original is brought in line before the
    // two texts are compared.
    step.GetTables(1)->SetTop(0);
    QCOMPARE(querytool::WriteObjectText(copy), querytool::WriteObjectText(&step));
}

void FilesTest::setsListsAndNumbers()
{
    querytool::ObjectTextClasses::Register<TStreamSample>();
    // The names are matched to the bits by position. Bold and underline are bits 0x1 and 0x4 and
    // are written as [fsBold, fsUnderline].
    querytool::ObjectTextEnums::RegisterSet<TSampleStyles>(
        {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    TStreamSample sample;
    sample.SetName("Title");
    // The first flag is wrapped because no operators are declared for this flag type: joining two
    // bare enumerators would give an int.
    sample.Style = TSampleStyles(fsBold) | fsUnderline;
    sample.Lines = {"select *", "from x 'y'"};
    sample.Margin = 1.5;
    const QString text = querytool::WriteObjectText(&sample);
    // A list puts each text on its own line, with the closing bracket straight after the last one.
    // The component's name goes in the first line, before the class.
    QCOMPARE(text, "object Title: TStreamSample\r\n"
                   "  Style = [fsBold, fsUnderline]\r\n"
                   "  Lines = (\r\n"
                   "    'select *'\r\n"
                   "    'from x ''y''')\r\n"
                   "  Margin = 1.5\r\n"
                   "end\r\n");
    std::unique_ptr<QObject> read(querytool::ReadObjectText(text));
    auto *copy = qobject_cast<TStreamSample *>(read.get());
    QVERIFY(copy);
    QCOMPARE(copy->Name(), "Title");
    QCOMPARE(copy->Style, sample.Style);
    QCOMPARE(copy->Lines, sample.Lines);
    QCOMPARE(copy->Margin, 1.5);

    // The older writer's spellings: long floats, texts joined with "+", character codes.
    TStreamSample older;
    // Reads into an existing object instead of making one. The two parts joined by "+" form a
    // single entry, with #9 as a tab, so the list is "abc", tab, "d" and then an empty text, which
    // must be kept. The last "end" has no line break after it.
    querytool::ReadObjectText("object TStreamSample\r\n  Margin = 0.250000000000000000\r\n"
                              "  Lines = (\r\n    'ab' +\r\n    'c'#9'd'\r\n    '')\r\n"
                              "  Style = []\r\nend",
                              &older);
    QCOMPARE(older.Margin, 0.25);
    QCOMPARE(older.Lines, (QStringList{"abc\td", ""}));
    QCOMPARE(older.Style, TSampleStyles());
    QCOMPARE(readErrorOf([&] {
                 querytool::ReadObjectText("object TStreamSample\n  Style = [fsWide]\nend", &older);
             }),
             "Line 2: Invalid value fsWide for property Style");
    // The text stops inside the list. The reader must report this rather than return a list with
    // what it has so far.
    QCOMPARE(readErrorOf([&] {
                 querytool::ReadObjectText("object TStreamSample\n  Lines = ('a'", &older);
             }),
             "Line 2: A text is expected in property Lines");
}

void FilesTest::stepsAttachToTheirComponent()
{
    auto model = makeModel();
    TStepHolder holder;
    holder.model = model.get();
    RegisterKqbClasses();
    // The holder is passed as the target, so the outer block fills it instead of creating an
    // object. The inner step is then handed over through LoadQuery.
    querytool::ReadObjectText("object TStepHolder\r\n"
                              "  object TkqbQuery\r\n"
                              "    QueryName = 'Step 1'\r\n"
                              "    QueryType = kqbSelect\r\n"
                              "    object TkqbQueryTable\r\n"
                              "      TableAlias = 'Member_1'\r\n"
                              "      TableName = 'Member'\r\n"
                              "    end\r\n"
                              "    object TkqbQueryFilter\r\n"
                              "      Filter = 'stray'\r\n"
                              "    end\r\n"
                              "  end\r\n"
                              "end\r\n",
                              &holder);
    QCOMPARE(holder.steps.size(), size_t(1));
    TkqbQuery *step = holder.steps.front().get();
    // The text names no model, so the step can have this one only through its holder.
    QCOMPARE(step->DataModel(), model.get());
    // A filter outside a value is read but belongs nowhere.
    QCOMPARE(step->GetValueCount(), 0);
    // The attached step must still be usable: a value added by its field alias gets index 0, as
    // the stray filter has created none.
    QCOMPARE(step->AddValue("Member_1", "First Name", ""), 0);
    QCOMPARE(step->GetValues(0)->Width(), 20);
}

void FilesTest::nestingIsBounded()
{
    querytool::ObjectTextClasses::Register<TStreamSample>();
    // Children of this class free themselves once read, so only the depth matters.
    std::unique_ptr<QObject> read(
        querytool::ReadObjectText(nestedText("TStreamSample", querytool::ObjectTextMaxDepth)));
    QVERIFY(qobject_cast<TStreamSample *>(read.get()));
    QCOMPARE(readErrorOf([] {
                 // The third argument names the source, and the message ends with it. The delete
                 // is there for the case that a result comes back after all.
                 delete querytool::ReadObjectText(nestedText("TStreamSample", 10000), nullptr,
                                                  "deep.kdm");
             }),
             "Line 101: Objects are nested more than 100 levels deep in deep.kdm");
}

void FilesTest::damagedTextIsRefused()
{
    // Damaged copies of a data-model file: each is read or refused with a message naming the
    // line; nothing made is leaked (the sanitizer build checks that).
    RegisterKqbClasses();
    // The model from richModel is a temporary that lives until the end of this statement, long
    // enough to be written out. Nothing later refers to it.
    const QByteArray text = querytool::WriteObjectText(richModel().get()).toUtf8();
    testsupport::forEachDamagedCopy(text, 424242, 400, [](int round, const QByteArray &bytes) {
        try {
            // Bytes that are not valid UTF-8 become replacement characters, so the damage reaches
            // the reader as odd text. A copy that can still be read returns an object the caller
            // has to delete.
            delete querytool::ReadObjectText(QString::fromUtf8(bytes));
        } catch (const Exception &error) {
            // Either outcome is accepted for a damaged copy, but a refusal without a message is
            // not. The round number in the failure text shows which copy to reproduce.
            QVERIFY2(!error.Message().isEmpty(), qPrintable(QString::number(round)));
        }
    });
}

// No application object is created, so code tested here must manage without an event loop or
// widgets.
QTEST_APPLESS_MAIN(FilesTest)
#include "tst_qt_files.moc"
