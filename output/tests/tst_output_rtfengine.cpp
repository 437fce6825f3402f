// The letter template engine on RTF text: the worked example, field formats, calculations and
// conditions, loops with headers, footers and totals, values escaped into RTF, the word
// processor's fields converted, and damaged or oversized templates refused with the engine's
// texts.

#include "output/core/RTFReport2.h"
#include "output/core/rtool.h"
#include "output/core/zbvRTFTrans.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "testsupport/DamagedInput.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace rtfreport_messages;

namespace {

/// Members: FIRST_NAME, LAST_NAME, AMOUNT, BIRTH_DATE, ACTIVE, PHONE, NOTES (memo).
std::unique_ptr<TClientDataSet> members()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setObjectName(QStringLiteral("Members"));
    ds->FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 30);
    ds->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 30);
    ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    ds->FieldDefs().Add(QStringLiteral("BIRTH_DATE"), ftDate);
    ds->FieldDefs().Add(QStringLiteral("ACTIVE"), ftBoolean);
    ds->FieldDefs().Add(QStringLiteral("PHONE"), ftString, 10);
    ds->FieldDefs().Add(QStringLiteral("NOTES"), ftMemo);
    ds->CreateDataSet();
    // The amounts 50, 150 and 200 lie on both sides of the limits 100 and 160 used in the loop
    // tests, so conditions change from record to record. The apostrophe in o'brien tests capitals
    // inside a name.
    const struct
    {
        const char *first, *last;
        double amount;
        QDate born;
        bool active;
    } rows[] = {{"ann", "o'brien", 50, QDate(1980, 3, 7), true},
                {"bob", "smith", 150, QDate(1975, 12, 24), false},
                {"cy", "young", 200, QDate(1990, 1, 2), true}};
    for (const auto &row : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("FIRST_NAME"))->SetAsString(QString::fromUtf8(row.first));
        ds->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QString::fromUtf8(row.last));
        ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(row.amount);
        ds->FieldByName(QStringLiteral("BIRTH_DATE"))->SetValue(Variant(row.born));
        ds->FieldByName(QStringLiteral("ACTIVE"))->SetAsBoolean(row.active);
        ds->FieldByName(QStringLiteral("PHONE"))->SetAsString(QStringLiteral("3125550100"));
        ds->Post();
    }
    // After the last Post the cursor stands on the last record added. Merges read from the current
    // record, so the dataset is handed out at its first one.
    ds->First();
    return ds;
}

/// Payments: AMOUNT only.
std::unique_ptr<TClientDataSet> amounts(const QList<double> &values)
{
    // An empty list gives an open dataset without records, which the loop tests use for empty
    // loops.
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    ds->CreateDataSet();
    for (double value : values) {
        ds->Append();
        ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(value);
        ds->Post();
    }
    ds->First();
    return ds;
}

/// The merge of a document whose whole text is `body` (typed backslashes given as "\").
QString mergeBody(TRTFReport2 &engine, QString body)
{
    body.replace(u'\\', QStringLiteral("\\\\"));
    const QString merged = engine.Merge(QStringLiteral("{\\rtf1 ") + body + u'}');
    // Cuts off the wrapper again: the 7 characters of "{\rtf1 " in front and the closing brace at
    // the end, 8 in all.
    return merged.mid(7, merged.size() - 8);
}

// Gives the message of an engine Exception, or an empty string when nothing was thrown. Other
// exception types pass through and fail the test.
QString engineErrorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

} // namespace

class OutputRtfEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    // A _data function fills a table, and QtTest runs the function of the same name once per row.
    // The row names appear in the output when a row fails.
    void tags_data();
    void tags();
    void loops_data();
    void loops();
    void nestedLoopsWithTotals();
    void errors_data();
    void errors();
    void damagedTemplatesFailCleanly();
    void oversizedTemplate();
    void executeWritesAndNamesItsFile();
    void fieldConversion_data();
    void fieldConversion();
    void largeLettersInLinearTime();
    void textRoutines();
};

void OutputRtfEngineTest::workedExample()
{
    auto ds = members();
    TRTFReport2 engine;
    // The place in DS gives the dataset its letter: 0 is A, 1 is B. Merge is called directly here,
    // so the test also sets the matching end flag itself.
    engine.DS[0] = ds.get();
    engine.DS_eof[0] = false;
    // The letter has no loop of its own, so the engine wraps one around the text: each of the
    // three records gives a copy followed by \page, the last one too. The font table and \pard
    // stay outside the loop, and the raw line breaks disappear.
    const QString letter = engine.Merge(QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Dear \\'abFIRST_NAME\\'bb,\\par\r\n}"));
    QCOMPARE(letter, QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Dear ann,\\par "
                                    "\\page Dear bob,\\par \\page Dear cy,\\par \\page }"));
}

void OutputRtfEngineTest::tags_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // The blank before each tag goes with it, as the word processor's converted fields need.
    QTest::newRow("upper") << "[ \\A.FIRST_NAME:upper\\]"
                           << "[ANN]";
    // The letter after the apostrophe is raised as well, giving O'Brien and not O'brien.
    QTest::newRow("mixed") << "[ \\A.LAST_NAME:mixed\\]"
                           << "[O'Brien]";
    // The label format prints the name of the field, not its value, which would be ann.
    QTest::newRow("lower of a label") << "[ \\A.FIRST_NAME:label\\]"
                                      << "[FIRST_NAME]";
    QTest::newRow("date format") << "[ \\A.BIRTH_DATE:mm/dd/yyyy\\]"
                                 << "[03/07/1980]";
    // The first choice stands for true and the second for false; ann is active.
    QTest::newRow("boolean choices") << "[ \\A.ACTIVE:Yes;No\\]"
                                     << "[Yes]";
    QTest::newRow("number format") << "[ \\A.AMOUNT:#,##0.00\\]"
                                   << "[50.00]";
    QTest::newRow("edit mask") << "[ \\A.PHONE:(000) 000-0000\\]"
                               << "[(312) 555-0100]";
    // Fields are numbered from 0, so #1 is LAST_NAME.
    QTest::newRow("field by number") << "[ \\A.#1\\]"
                                     << "[o'brien]";
    // A field the dataset lacks is no error: its name is printed between question marks, unless a
    // replacement is set as in executeWritesAndNamesItsFile.
    QTest::newRow("missing field") << "[ \\A.NO_SUCH_FIELD\\]"
                                   << "[?NO_SUCH_FIELD?]";
    QTest::newRow("unknown dataset") << "[ \\Q.NAME\\]"
                                     << "[unknown dataset]";
    // Grouped from the left: 10-5=5, then 5-2=3. Grouping from the right would give 10-3=7.
    QTest::newRow("10-5-2 from the left") << "[ \\=10-5-2\\]"
                                          << "[3]";
    QTest::newRow("(10-5)-2") << "[ \\=(10-5)-2\\]"
                              << "[3]";
    // The product comes first: 6+4=10. Adding first would give 2*7=14.
    QTest::newRow("2*3+4") << "[ \\=2*3+4\\]"
                           << "[10]";
    // From the left 8/4=2 and 2/2=1; from the right it would be 8/2=4.
    QTest::newRow("8/4/2") << "[ \\=8/4/2\\]"
                           << "[1]";
    QTest::newRow("field in a calculation") << "[ \\=A.AMOUNT*2:0.00\\]"
                                            << "[100.00]";
    // The false term stands last, so an evaluation that stopped after the first two would wrongly
    // print yes. The blank stays here, since a condition does not take it away as a field does.
    QTest::newRow("P and Q and R, R false")
        << "[ \\iif(1=1 and 2=2 and 3=4)\\yes\\elseiif\\no\\endiif\\]"
        << "[ no]";
    QTest::newRow("P or Q or R, R true")
        << "[ \\iif(1=2 or 2=3 or 3=3)\\yes\\elseiif\\no\\endiif\\]"
        << "[ yes]";
    // Text is compared without regard to case: ann equals ANN, "not" makes that false, and y is
    // printed. Dates are written between # signs as year, month, day, and the second condition
    // holds.
    QTest::newRow("not, text and dates")
        << "[ \\iif(not A.FIRST_NAME = \"ANN\")\\x\\elseiif\\y\\endiif\\"
           "\\iif(#20240102# > #20231231#)\\d\\endiif\\]"
        << "[ yd]";
    QTest::newRow("two adjacent tags") << "[ \\A.FIRST_NAME\\\\A.LAST_NAME\\]"
                                       << "[anno'brien]";
    // The tag comes out with its doubled backslashes, which is how RTF writes them as plain text.
    QTest::newRow("asterisk tag stays") << "[\\*keep\\]"
                                        << "[\\\\*keep\\\\]";
    // The definition prints nothing itself, and the blanks before both tags are gone, so just the
    // value is left between the brackets.
    QTest::newRow("defvar and variable") << "[ \\defvar(GREETING, \"Dear friend\")\\ \\GREETING\\]"
                                         << "[Dear friend]";
    // NOTHING has no value and so brings no separator either; otherwise two would stand side by
    // side.
    QTest::newRow("seplist leaves out empties")
        << "[ \\seplist(\", \", A.FIRST_NAME, NOTHING, A.LAST_NAME)\\]"
        << "[ann, o'brien]";
    QTest::newRow("info tag leaves the text") << "[\\info(printer)\\x]"
                                              << "[x]";
}

void OutputRtfEngineTest::tags()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    auto ds = members();
    TRTFReport2 engine;
    engine.DS[0] = ds.get();
    engine.DS_eof[0] = false;
    // The loop prints the bracketed text once for each of the three records. Everything before the
    // first ] belongs to ann; section() drops that bracket, so it is put back before comparing.
    QCOMPARE(mergeBody(engine, QStringLiteral("\\scan(A)\\") + body +
                                   QStringLiteral("\\scanfooter(A)\\\\endscan(A)\\"))
                     .section(QStringLiteral("]"), 0, 0) +
                 u']',
             expected);
}

void OutputRtfEngineTest::loops_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("emptyA");
    QTest::addColumn<QString>("expected");
    // Amounts 50, 150 and 200 against 100 give small, big, big.
    QTest::newRow("iif decides per record")
        << "\\scan(A)\\\\iif(A.AMOUNT > 100)\\big\\elseiif\\small\\endiif\\,\\endscan(A)\\" << false
        << "small,big,big,";
    // The choice falls while the first record is current. Its 50 is not above 100, so small is
    // used for the later records too.
    QTest::newRow("if decides once, at the first record")
        << "\\scan(A)\\\\if(A.AMOUNT > 100)\\big\\elseif\\small\\endif\\,\\endscan(A)\\" << false
        << "small,small,small,";
    // Bob's 150 is skipped and brings no page break of his own; one \page stands between ann and
    // cy, and none follows the last.
    QTest::newRow("newpage between records, skipif")
        << "\\scan(A);newpage;skipif(A.AMOUNT = 150)\\ \\A.FIRST_NAME\\\\endscan(A)\\" << false
        << "ann\\page cy";
    // 50 and 150 pass, and 200 ends the loop before cy is printed.
    QTest::newRow("while stops the loop")
        << "\\scan(A);while(A.AMOUNT < 160)\\ \\A.FIRST_NAME\\;\\endscan(A)\\" << false
        << "ann;bob;";
    // Text before scanentry is the header and text after scanfooter the footer. Both are printed
    // although the body runs zero times.
    QTest::newRow("header and footer over an empty dataset")
        << "\\scan(A)\\head\\scanentry(A)\\ \\A.AMOUNT\\\\scanfooter(A)\\foot\\endscan(A)\\" << true
        << "headfoot";
    // With noifempty the header and footer go as well; the signs outside the loop stay.
    QTest::newRow("noifempty over an empty dataset")
        << "<\\scan(A);noifempty\\head\\scanentry(A)\\x\\scanfooter(A)\\foot\\endscan(A)\\>" << true
        << "<>";
}

void OutputRtfEngineTest::loops()
{
    QFETCH(QString, body);
    QFETCH(bool, emptyA);
    QFETCH(QString, expected);
    auto a = members();
    auto empty = amounts({});
    TRTFReport2 engine;
    engine.DS[0] = emptyA ? empty.get() : a.get();
    // The flag has to agree with the dataset, since these tests set it by hand: an empty dataset
    // is at its end from the start.
    engine.DS_eof[0] = emptyA;
    QString merged;
    // The error is caught and compared first, so a row that is refused fails with the engine's own
    // text and not merely with an empty result.
    const QString error = engineErrorOf([&] { merged = mergeBody(engine, body); });
    QCOMPARE(error, QString());
    QCOMPARE(merged, expected);
}

void OutputRtfEngineTest::nestedLoopsWithTotals()
{
    auto a = members();
    auto b = amounts({10, 20, 30.5});
    TRTFReport2 engine;
    engine.DS[0] = a.get();
    engine.DS[1] = b.get();
    engine.DS_eof[0] = engine.DS_eof[1] = false;
    // B runs in full for each record of A: 10+20+30.5=60.50 with count 3, starting anew each time.
    // The while option stops at cy, so two rounds make the grand sum 121.00, and the grand maximum
    // stays 30.5. The option calc(AMOUNT) is what makes these totals available.
    const QString merged = mergeBody(
        engine, QStringLiteral("\\scan(A);while(A.AMOUNT < 160)\\ \\A.FIRST_NAME\\:"
                               "\\scan(B);calc(AMOUNT)\\ \\B.AMOUNT\\,\\scanfooter(B)\\"
                               "= \\=Sum[B.AMOUNT]:0.00\\ ( \\=Count[B.AMOUNT]\\);\\endscan(B)\\"
                               "\\scanfooter(A)\\total \\=GrandSum[B.AMOUNT]:0.00\\ max "
                               "\\=GrandMax[B.AMOUNT]\\\\endscan(A)\\"));
    QCOMPARE(merged, QStringLiteral("ann:10,20,30.5,=60.50 (3);bob:10,20,30.5,=60.50 (3);"
                                    "total121.00 max30.5"));
}

void OutputRtfEngineTest::errors_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // Each expected text starts with this general part and a carriage return; the detail follows.
    const QString bad = SBadFormat + u'\r';
    QTest::newRow("no endscan") << "\\scan(A)\\x" << bad + "\"endscan(A)\" not found.";
    // A dataset is named by a single letter, so two letters are refused even though both lie
    // within A..Z.
    QTest::newRow("bad dataset") << "\\scan(AB)\\x\\endscan(A)\\"
                                 << bad + "Incorrect dataset \"AB\", (A..Z allowed)";
    QTest::newRow("unknown loop option")
        << "\\scan(A);sideways\\x\\endscan(A)\\" << bad + "Incorrect tag \"sideways\".";
    QTest::newRow("brackets that do not pair")
        << "\\scan(A)\\ \\=(1+2\\\\endscan(A)\\" << bad + "Bracket error in function: \"(1+2\".";
    // The message names the operand that failed, SOMETHING, and not the whole calculation
    // 1+SOMETHING.
    QTest::newRow("operand that does not calculate")
        << "\\scan(A)\\ \\=1+SOMETHING\\\\endscan(A)\\"
        << bad + "Calculation error in function \"SOMETHING\".";
    // An aggregate needs its field listed in a calc option of the loop, and this loop has none.
    QTest::newRow("aggregate of no calculated field")
        << "\\scan(A)\\ \\=Sum[A.NOTHING]\\\\endscan(A)\\"
        << bad + "Calculation error in database field \"Sum[A.NOTHING]\".";
    // A bare text value is neither true nor false, so it is refused and not taken as one of them.
    QTest::newRow("condition that is only a text field")
        << "\\scan(A)\\\\iif(A.FIRST_NAME)\\x\\endiif\\\\endscan(A)\\"
        << bad + "Calculation error in function \"A.FIRST_NAME\".";
    QTest::newRow("no endiif") << "\\scan(A)\\\\iif(1=1)\\x\\endscan(A)\\"
                               << bad + "\"\\\\endiif\\\\\" not found.";
}

void OutputRtfEngineTest::errors()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    auto ds = members();
    TRTFReport2 engine;
    engine.DS[0] = ds.get();
    engine.DS_eof[0] = false;
    // The "no endiif" row writes its tag with backslashes, while the engine's message carries
    // none, so they are removed before comparing.
    expected.remove(u'\\');
    QCOMPARE(engineErrorOf([&] { mergeBody(engine, body); }), expected);
    // A refused merge must leave no calculated fields behind, or they would carry over into the
    // next merge of the same engine.
    QVERIFY(engine.LCalcField.empty());

    QList<TDataSet *> many;
    // The letters A..Z allow 26 datasets, so 27 is the first count that is refused. The same
    // dataset can be repeated because the count alone decides.
    for (int i = 0; i < 27; ++i)
        many << ds.get();
    QCOMPARE(engineErrorOf([&] { engine.Execute(many); }), STooManyDatasets);
}

void OutputRtfEngineTest::damagedTemplatesFailCleanly()
{
    auto ds = members();
    // The template mixes a loop with calc, a converted field, a condition, a calculation inside a
    // group and a total, so that damage can strike many different parts of the engine.
    const QByteArray good =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard \\\\scan(A);calc(AMOUNT)\\\\Dear "
        "\\'abFIRST_NAME\\'bb, \\\\iif(A.AMOUNT > 100)\\\\big\\\\elseiif\\\\small\\\\endiif\\\\ "
        "{\\b \\\\=(A.AMOUNT*2)-1:0.00\\\\}\\par \\\\scanfooter(A)\\\\ \\\\=Sum[A.AMOUNT]\\\\"
        "\\\\endscan(A)\\\\}";
    int failures = 0;
    testsupport::forEachDamagedCopy(good, 20261215, 400, [&](int, const QByteArray &damaged) {
        // A new engine for each copy keeps the leftovers of one damaged merge from affecting the
        // next.
        TRTFReport2 engine;
        engine.DS[0] = ds.get();
        engine.DS_eof[0] = false;
        try {
            // Latin-1 turns each byte into exactly one character, so the damaged bytes reach the
            // engine without being replaced or joined.
            engine.Merge(QString::fromLatin1(damaged));
        } catch (const Exception &error) {
            // A damaged copy may still merge, but when it is refused the user must get a text. Any
            // other exception type would escape this handler.
            QVERIFY(!error.Message().isEmpty());
            ++failures;
        }
    });
    // If no copy at all were refused, the damage would not be reaching the checks and the loop
    // above would prove nothing.
    QVERIFY(failures > 0);

    // Deep nesting is refused, not followed down the stack.
    TRTFReport2 engine;
    engine.DS[0] = ds.get();
    engine.DS_eof[0] = false;
    // The 5000 brackets pair up correctly around a true condition, so it is the depth that is
    // refused and not a bracket error.
    const QString deep = QString(5000, u'(') + QStringLiteral("1=1") + QString(5000, u')');
    QVERIFY(engineErrorOf([&] {
                mergeBody(engine, QStringLiteral("\\scan(A);while") + deep +
                                      QStringLiteral("\\x\\endscan(A)\\"));
            }).startsWith(SBadFormat));
    // The 200 conditions are each closed as well, so again nothing but the nesting is at fault.
    // Just the start of the message is compared, as the detail is not what matters here.
    QString nested;
    for (int i = 0; i < 200; ++i)
        nested += QStringLiteral("\\iif(1=1)\\");
    for (int i = 0; i < 200; ++i)
        nested += QStringLiteral("\\endiif\\");
    QVERIFY(engineErrorOf([&] {
                mergeBody(engine, QStringLiteral("\\scan(A)\\") + nested +
                                      QStringLiteral("\\endscan(A)\\"));
            }).startsWith(SBadFormat));
}

void OutputRtfEngineTest::oversizedTemplate()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.rtf"));
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Twenty pieces of 1 MiB make a template of a little over 20 MiB, beyond what the engine
        // accepts, without building the whole text in memory here.
        const QByteArray line(1024 * 1024, 'x');
        file.write("{\\rtf1 ");
        for (int i = 0; i < 20; ++i)
            file.write(line);
        file.write("}");
    }
    TRTFReport2 engine;
    engine.SetReportFile(big);
    engine.SetOutputFile(dir.filePath(QStringLiteral("out.rtf")));
    engine.SetActionAfter(aaNone);
    QCOMPARE(engineErrorOf([&] { engine.Execute({}); }), STemplateTooLarge.arg(big));
    engine.SetReportFile(dir.filePath(QStringLiteral("missing.rtf")));
    QCOMPARE(engineErrorOf([&] { engine.Execute({}); }),
             SCannotOpenFile.arg(dir.filePath(QStringLiteral("missing.rtf"))));
    // Both refusals come before any output is written, so no half-made letter is left behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.rtf"))));
}

void OutputRtfEngineTest::executeWritesAndNamesItsFile()
{
    QTemporaryDir dir;
    auto ds = members();
    const QString letter = dir.filePath(QStringLiteral("letter.rtf"));
    {
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Plain fields without a loop: Execute converts them and adds the loop itself. CITY is not
        // a field of the test dataset, so it shows the replacement text.
        file.write("{\\rtf1 Dear \\'abFIRST_NAME\\'bb from \\'abCITY\\'bb\\par}");
    }
    QStringList shown;
    // Of the three services the first is supplied; it receives the name of the finished file and
    // here just records it.
    SetRTFReportServices({[&](const QString &file) { shown << file; }, {}, {}});
    TRTFReport2 engine;
    engine.SetReportFile(letter);
    engine.SetOutputFile(dir.filePath(QStringLiteral("out.rtf")));
    engine.SetFieldNotFoundValue(QStringLiteral("(none)"));
    int calls = 0;
    // Guards against a merge that does not end: past 100 progress calls it would be aborted, and
    // the exception would fail the test.
    engine.OnReportProcess = [&](TRTFReport2 *, int, bool &Abort) { Abort = ++calls > 100; };
    engine.Execute({ds.get()});
    // The services are global and the callback refers to the local list, so they are cleared
    // before that list goes out of scope.
    SetRTFReportServices({});
    // The name is asked back from the engine, so the check follows the file it really wrote.
    QCOMPARE(shown, QStringList{engine.OutputFile()});
    QFile out(engine.OutputFile());
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("{\\rtf1 Dear ann from (none)\\par\\page Dear bob from "
                                       "(none)\\par\\page Dear cy from (none)\\par\\page }"));

    // Cancelled through the progress event: the engine's text, no file.
    engine.SetOutputFile(dir.filePath(QStringLiteral("cancelled.rtf")));
    // Aborts at the very first progress call. Execute must then throw and not return as if the
    // letter were done.
    engine.OnReportProcess = [](TRTFReport2 *, int, bool &Abort) { Abort = true; };
    QCOMPARE(engineErrorOf([&] { engine.Execute({ds.get()}); }), SActionAborted);
    QVERIFY(!QFile::exists(engine.OutputFile()));
}

void OutputRtfEngineTest::fieldConversion_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("expected");
    // No loop is present, so one is added with \page before its end. The field becomes a tag with
    // a blank of its own in front, which explains the two blanks after "In".
    QTest::newRow("CITY")
        << "{\\rtf1 In \\'abCITY\\'bb.}"
        << "{\\rtf1 \\\\scan(A)\\\\In  \\\\A.CITY:\\\\.\\page \\\\endscan(A)\\\\}";
    // The capital S still counts as a loop, so the text comes back unchanged and is not wrapped
    // again.
    QTest::newRow("no double wrap, any case") << "{\\rtf1 \\\\Scan(A)\\\\x\\\\endscan(A)\\\\}"
                                              << "{\\rtf1 \\\\Scan(A)\\\\x\\\\endscan(A)\\\\}";
    // The hidden run between \v and \v0 holds the full tag with its date format. That tag is kept,
    // and the visible name BORN is dropped.
    QTest::newRow("visible engine field keeps its format")
        << "{\\rtf1 \\\\scan(A)\\\\\\'ab\\v zbv \\\\A.BORN:mm/dd/yyyy\\\\\\v0 BORN\\'bb}"
        << "{\\rtf1 \\\\scan(A)\\\\ \\\\A.BORN:mm/dd/yyyy\\\\}";
    // The first closing mark must end the first field; reaching for the last one would swallow the
    // word "and" between them.
    QTest::newRow("two fields on one line")
        << "{\\rtf1 \\\\scan(A)\\\\\\'abFIRST\\'bb and \\'abLAST\\'bb}"
        << "{\\rtf1 \\\\scan(A)\\\\ \\\\A.FIRST:\\\\ and  \\\\A.LAST:\\\\}";
    // Each mark is written as a Unicode code followed by its fallback byte, and the pair counts as
    // one mark. The bold group around ZIP leaves its empty braces behind, so the braces of the
    // letter still match.
    QTest::newRow("field split into runs, Unicode form")
        << "{\\rtf1 \\\\scan(A)\\\\\\u171\\'ab{\\b ZIP}\\u187\\'bb}"
        << "{\\rtf1 \\\\scan(A)\\\\ \\\\A.ZIP:\\\\{}}";
}

void OutputRtfEngineTest::fieldConversion()
{
    QFETCH(QString, rtf);
    QFETCH(QString, expected);
    QCOMPARE(zbvPrepareRTFforPrint(rtf), expected);
    // « alone stops the preparation.
    QCOMPARE(engineErrorOf([] {
                 // A closing mark does exist, but 300 characters after CITY. At that distance it
                 // counts as missing, so a stray « cannot take a long stretch of the letter for a
                 // field name.
                 zbvPrepareRTFforPrint(QStringLiteral("{\\rtf1 \\'abCITY") + QString(300, u'x') +
                                       QStringLiteral("\\'bb}"));
             }),
             SNoTrailingGuillemet);
}

void OutputRtfEngineTest::largeLettersInLinearTime()
{
    // Shapes that once cost the square of their size: each field rewritten moved the rest of
    // the letter, and each line break looked back over the same run of backslashes.
    constexpr int count = 100000;
    QElapsedTimer timer;
    timer.start();
    const QString prepared =
        zbvPrepareRTFforPrint(QStringLiteral("{\\rtf1 ") +
                              QStringLiteral("\\'abCITY\\'bb ").repeated(count) + u'}');
    // The blank after each tag is the one from the letter; the blank before it was added by the
    // conversion.
    QCOMPARE(prepared, QStringLiteral("{\\rtf1 \\\\scan(A)\\\\") +
                           QStringLiteral(" \\\\A.CITY:\\\\ ").repeated(count) +
                           QStringLiteral("\\page \\\\endscan(A)\\\\}"));

    auto ds = members();
    // 200001 backslashes are 100000 pairs, each a backslash in the text, plus one that begins
    // \par. The odd count makes the engine tell the two apart at the end of a long run.
    const QString run = QStringLiteral("{\\rtf1 x") + QString(2 * count + 1, u'\\') +
                        QStringLiteral("par");
    TRTFReport2 engine;
    engine.DS[0] = ds.get();
    engine.DS_eof[0] = false;
    const QString once = engine.Merge(run + QStringLiteral("\n}"));
    // The first merge has moved through the records, so the dataset goes back to the start;
    // otherwise the two results could not be compared.
    ds->First();
    // Raw line breaks are not part of an RTF text, so 100000 of them followed by CR LF must give
    // the same letter as a single one.
    QCOMPARE(engine.Merge(run + QString(count, u'\n') + QStringLiteral("\r\n}")), once);
    // The timer has run since before the conversion, so the limit covers both shapes. Work growing
    // with the square of 100000 would mean some ten thousand million steps.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void OutputRtfEngineTest::textRoutines()
{
    // Positions count from 1, and 0 means not found. Without regard to case "Ab" at 2 matches;
    // with exact case the first match is "ab" at 4. From 5 on just one letter is left.
    QCOMPARE(AnsiPosEx(QStringLiteral("ab"), QStringLiteral("xAbab"), 0, false), 2);
    QCOMPARE(AnsiPosEx(QStringLiteral("ab"), QStringLiteral("xAbab"), 1, true), 4);
    QCOMPARE(AnsiPosEx(QStringLiteral("ab"), QStringLiteral("xAbab"), 5, true), 0);
    QCOMPARE(FindStrPart(QStringLiteral("a;b;c;d"), QStringLiteral(";"), 3, true), "c");
    // Parts count from 1 as well. Asking for a third part where there are two gives an empty
    // string and not the last part.
    QCOMPARE(FindStrPart(QStringLiteral("a;b"), QStringLiteral(";"), 3, true), QString());
    QCOMPARE(FindStrPart(QStringLiteral("a;b;c"), QStringLiteral(";"), 2, true), "b");
    // The opening mark is part of the result, the closing mark is not.
    QCOMPARE(
        FindStrFromTo(QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("x<ab>c"), true),
        "<ab");
    QCOMPARE(ClearStr(QStringLiteral("X"), QStringLiteral("axbXc"), false), "abc");
    // Each a is doubled once. The inserted text is not searched again, or the replacing would not
    // come to an end.
    QCOMPARE(
        ReplaceStr(QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aba"), true, true),
        "aabaa");
    // With both later flags set, each marked stretch goes together with its marks. With both
    // cleared, as in the next check, just the first stretch is replaced and its closing mark
    // stays.
    QCOMPARE(ReplaceStrFromTo(QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("#"), true,
                              true, true, QStringLiteral("a<b>c<d>e")),
             "a#c#e");
    QCOMPARE(ReplaceStrFromTo(QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("#"), true,
                              false, false, QStringLiteral("a<b>c<d>e")),
             "a#>c<d>e");
    // An empty path stays empty; adding a separator would turn it into the root folder.
    QCOMPARE(SetEndOfPath(QString()), QString());
    QCOMPARE(SetEndOfPath(QStringLiteral("/tmp")), "/tmp/");
}

// The engine works on text and datasets alone, so the test runs with a core application and needs
// no window system.
QTEST_GUILESS_MAIN(OutputRtfEngineTest)
#include "tst_output_rtfengine.moc"
