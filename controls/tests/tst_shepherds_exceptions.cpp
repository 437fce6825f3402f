// Process exceptions: recording into the controller's dataset, the unexpected-error record,
// the test protocol (continue, single-exception mode, stop), the source record description,
// and the exception dataset surviving a save to file and a load.

#include "controls/core/zbvProcessCreationController.h"
#include "controls/core/zbvProcessException.h"
#include "platform/core/Exception.h"

#include <QtTest>

// Drives exception sheep through Execute, ExecuteWithTest and the controller's TestRecord, then
// checks what landed in the controller's dataset. The recording tests share one path: addException
// makes a configured exception bound to a local controller, a lambda is hung on OnExecute or
// OnTest, the call is made, and rows() copies the dataset into plain structs for comparison.
// Source supplies the name fields from which a controller builds its record description.
// Controllers are local to each test, so neither rows nor numbering carry over from one slot to
// the next. The last slot turns to settings instead: properties set by name, test types as bits,
// and a pointer to a destroyed control.
class TestShepherdsExceptions : public QObject
{
    Q_OBJECT

private slots:
    void executeRecordsNumberedRows();
    void failingExecuteRecordsUnexpectedError();
    void executeWithTest_data();
    void executeWithTest();
    void stopRequestAbortsSilently();
    void testRecordRunsByIndexUntilStopped();
    void recordDescription_data();
    void recordDescription();
    void exceptionDatasetFileRoundTrip();
    void settingsByName();
};

namespace {

/// A source record with the usual name fields.
struct Source
{
    TClientDataSet ds;
    Source()
    {
        // The definitions must be in place before CreateDataSet, which builds the fields from
        // them.
        for (const char *name : {"LAST", "SUFFIX", "FIRST", "MI", "MEMBER_ID"})
            ds.FieldDefs().Add(QLatin1String(name), ftString, 30);
        ds.CreateDataSet();
        // Append leaves the dataset in insert state, so set() can assign values straight away.
        // Nothing posts the record; the tests read the values from the pending one.
        ds.Append();
    }
    TField *field(const char *name) { return ds.FieldByName(QLatin1String(name)); }
    void set(const char *name, const QString &v) { field(name)->SetAsString(v); }
};

// One exception record, copied out of the dataset so that comparisons don't depend on the cursor.
// rows() fills it by position, so the order of the members must match the braces there; swapping
// number and code would still compile.
struct Row
{
    int id, number, code;
    QString type, description, details, record;
};

// Reads the whole dataset from First to Eof and leaves the cursor at the end. Columns are looked
// up by the names the controller is configured with, not by literals, so the same helper also
// reads a dataset that was loaded from a file.
QList<Row> rows(TzbvProcessExceptionController &c)
{
    QList<Row> out;
    TClientDataSet *ds = c.ExceptionDataset();
    ds->First();
    while (!ds->Eof()) {
        auto f = [&](const QString &n) { return ds->FieldByName(n); };
        out.append(
            {f(c.MemberTableIDField())->AsInteger(), f(c.ExceptionNumberField())->AsInteger(),
             f(c.ExceptionCodeField())->AsInteger(), f(c.ExceptionTypeField())->AsString(),
             f(c.ExceptionDescriptionField())->AsString(), f(c.ExceptionDetailsField())->AsString(),
             f(c.ExceptionRecordDescriptionField())->AsString()});
        ds->Next();
    }
    return out;
}

// Creates an exception through the controller, which lists it, with the form as its owner, so
// tests need not delete it. Type and message are derived from the name: "NoAddress" gives "Type
// NoAddress" and "Message NoAddress".
TzbvProcessException *addException(TComponent &form, TzbvProcessExceptionController &c,
                                   const QString &name, int code, int index = 0)
{
    // The unchecked cast is sound only because the meta-object passed in is that of
    // TzbvProcessException.
    auto *e = static_cast<TzbvProcessException *>(
        c.CreateaSheep(&TzbvProcessException::staticMetaObject, &form, name));
    e->SetExceptionCode(code);
    e->SetExceptionType(QStringLiteral("Type ") + name);
    e->SetUserMessage(QStringLiteral("Message ") + name);
    e->SetIndex(index);
    return e;
}

} // namespace

void TestShepherdsExceptions::executeRecordsNumberedRows()
{
    // The form comes before the controller it owns, so the controller is destroyed first and takes
    // itself off the form. In the reverse order the form would try to delete an object on the
    // stack.
    TComponent form;
    TzbvProcessExceptionController c(&form);
    Source src;
    src.set("LAST", QStringLiteral("Smith"));
    c.SetLastNameField(src.field("LAST"));
    auto *e = addException(form, c, QStringLiteral("NoAddress"), 12);
    e->OnExecute = [](QObject *sender, QString &added) {
        // A failing QVERIFY returns from the lambda only; the test function itself carries on,
        // though the failure is still reported.
        QVERIFY(qobject_cast<TzbvProcessException *>(sender));
        added += QStringLiteral(" (checked)");
    };
    // The ID is picked up when Execute runs, so changing it between the two calls gives rows with
    // 41 and 42.
    c.SetMemberTableID(41);
    QVERIFY(e->Execute(QStringLiteral("street empty")));
    c.SetMemberTableID(42);
    QVERIFY(e->Execute(QString()));

    const QList<Row> r = rows(c);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].id, 41);
    QCOMPARE(r[0].number, 1);
    QCOMPARE(r[0].code, 12);
    QCOMPARE(r[0].type, QStringLiteral("Type NoAddress"));
    QCOMPARE(r[0].description, QStringLiteral("Message NoAddress"));
    // The handler gets the details by reference, so its suffix is added to the text passed to
    // Execute before the row is written.
    QCOMPARE(r[0].details, QStringLiteral("street empty (checked)"));
    QCOMPARE(r[0].record, QStringLiteral("Smith"));
    QCOMPARE(r[1].id, 42);
    QCOMPARE(r[1].number, 2);
    QCOMPARE(c.ExceptionNumber(), 2);
    QCOMPARE(c.ExceptionCount(), 2);

    // Numbering starts again after clearing.
    c.ClearExceptions();
    QVERIFY(e->Execute(QString()));
    QCOMPARE(rows(c).size(), 1);
    QCOMPARE(rows(c)[0].number, 1);

    // A sheep without an exception controller cannot record anything.
    TzbvProcessException loose;
    QVERIFY_THROWS_EXCEPTION(Exception, loose.Execute(QString()));
}

// An exception thrown in OnExecute doesn't reach the caller: Execute returns false and a
// substitute row is written. Neither the exception's own code 7 nor the details "ignored" appear
// in it; the code is 999 and the details are the thrown message.
void TestShepherdsExceptions::failingExecuteRecordsUnexpectedError()
{
    TComponent form;
    TzbvProcessExceptionController c(&form);
    auto *e = addException(form, c, QStringLiteral("Broken"), 7);
    e->OnExecute = [](QObject *, QString &) { throw Exception(QStringLiteral("lookup failed")); };
    QVERIFY(!e->Execute(QStringLiteral("ignored")));
    const QList<Row> r = rows(c);
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].code, 999);
    QCOMPARE(r[0].details, QStringLiteral("lookup failed"));
    // Compared letter for letter, so any change to the controller's wording has to be made here as
    // well.
    QCOMPARE(r[0].description,
             QStringLiteral("An unexpected error ocurred during the exception process."));
    QCOMPARE(r[0].type, QStringLiteral("Unexpected error"));
}

// The first four columns steer the OnTest handler, single sets the controller's mode, and result
// and codes are the expected return value and the codes of the recorded rows.
void TestShepherdsExceptions::executeWithTest_data()
{
    QTest::addColumn<bool>("hasTest");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("stopTesting");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("codes");

    QTest::newRow("no test") << false << false << false << false << false << true << QList<int>{};
    QTest::newRow("passes") << true << false << false << false << false << true << QList<int>{};
    QTest::newRow("creates") << true << true << false << false << false << true << QList<int>{5};
    // Same handler outcome as "creates", and the row is still recorded, but single mode turns the
    // result into false so that the caller goes no further.
    QTest::newRow("creates, single mode")
        << true << true << false << false << true << false << QList<int>{5};
    QTest::newRow("single mode, no exception")
        << true << false << false << false << true << true << QList<int>{};
    QTest::newRow("stops testing")
        << true << false << true << false << false << false << QList<int>{};
    // Unlike a failing Execute, which returns false, a failing test returns true here, so the run
    // continues after the 999 row.
    QTest::newRow("test fails: recorded, goes on")
        << true << false << false << true << false << true << QList<int>{999};
}

void TestShepherdsExceptions::executeWithTest()
{
    QFETCH(bool, hasTest);
    QFETCH(bool, create);
    QFETCH(bool, stopTesting);
    QFETCH(bool, throws);
    QFETCH(bool, single);
    QFETCH(bool, result);
    QFETCH(QList<int>, codes);

    TComponent form;
    TzbvProcessExceptionController c(&form);
    c.SetSingleExceptionMode(single);
    auto *e = addException(form, c, QStringLiteral("Checked"), 5);
    if (hasTest) {
        // Captures by value, so the handler holds its own copies of the fetched flags.
        e->OnTest = [=](QObject *, bool &canTest, bool &canProcess, bool &createException,
                        QString &added) {
            // The event starts from a known state.
            QVERIFY(canTest && canProcess && !createException && added.isEmpty());
            // Thrown before any output is assigned, so a recorded row can only come from the
            // failure itself.
            if (throws)
                throw Exception(QStringLiteral("test blew up"));
            createException = create;
            canTest = !stopTesting;
            added = QStringLiteral("added");
        };
    }
    QCOMPARE(e->ExecuteWithTest(), result);
    // Comparing the whole list checks the number of rows too: an empty list means that nothing was
    // recorded.
    QList<int> got;
    for (const Row &r : rows(c))
        got << r.code;
    QCOMPARE(got, codes);
    // Besides selecting the rows that carry the handler's text, the condition keeps index 0 from
    // being read on an empty list.
    if (create)
        QCOMPARE(rows(c)[0].details, QStringLiteral("added"));
}

void TestShepherdsExceptions::stopRequestAbortsSilently()
{
    TComponent form;
    TzbvProcessExceptionController c(&form);
    auto *e = addException(form, c, QStringLiteral("Fatal"), 3);
    e->OnTest = [](QObject *, bool &, bool &canProcess, bool &createException, QString &) {
        canProcess = false;
        createException = true;
    };
    // Clearing canProcess surfaces as EAbort, not as a false result, so a caller of
    // ExecuteWithTest has to expect an exception as well as a return value.
    QVERIFY_THROWS_EXCEPTION(EAbort, e->ExecuteWithTest());
    // The exception is recorded before the process stops.
    QCOMPARE(rows(c).size(), 1);
    QCOMPARE(rows(c)[0].code, 3);
}

void TestShepherdsExceptions::testRecordRunsByIndexUntilStopped()
{
    TComponent form;
    TzbvProcessExceptionController c(&form);
    c.SetSingleExceptionMode(true);
    QStringList ran;
    auto hook = [&](TzbvProcessException *e, bool create) {
        // e and create are captured by value because hook's parameters are gone by the time the
        // handler runs; ran is a local of the test and outlives the call, so a reference is
        // enough.
        e->OnTest = [&ran, e, create](QObject *, bool &, bool &, bool &createException, QString &) {
            ran << e->Name();
            createException = create;
        };
    };
    // Names sort the other way round from the indexes.
    hook(addException(form, c, QStringLiteral("A"), 1, 10), false);
    hook(addException(form, c, QStringLiteral("B"), 2, 2), true);
    hook(addException(form, c, QStringLiteral("C"), 3, 1), false);
    // The order by index is C (1), B (2), A (10). C passes, B creates an exception, and single
    // mode then ends the run with false, so A is never reached.
    QVERIFY(!c.TestRecord());
    QCOMPARE(ran, (QStringList{"C", "B"}));
    QCOMPARE(rows(c).size(), 1);
    QCOMPARE(rows(c)[0].code, 2);
}

void TestShepherdsExceptions::recordDescription_data()
{
    QTest::addColumn<QStringList>("used"); // fields handed to the controller
    QTest::addColumn<QString>("expected");
    const QStringList all{"LAST", "SUFFIX", "FIRST", "MI", "MEMBER_ID"};
    QTest::newRow("all") << all << QStringLiteral("Smith Jr, John Q (12345)");
    QTest::newRow("last only") << QStringList{"LAST"} << QStringLiteral("Smith");
    QTest::newRow("no suffix") << QStringList{"LAST", "FIRST", "MI"}
                               << QStringLiteral("Smith, John Q");
    // The initial is only used after a first name: with FIRST left out, the "Q" in MI is dropped.
    QTest::newRow("no first name: no initial")
        << QStringList{"LAST", "MI", "MEMBER_ID"} << QStringLiteral("Smith (12345)");
    // EMPTY is not a field but a marker that makes the test blank SUFFIX and MI. Both fields are
    // still handed over, so this checks that blank values leave no stray spaces.
    QTest::newRow("empty suffix and initial trimmed")
        << QStringList{"LAST", "SUFFIX", "FIRST", "MI", "EMPTY"} << QStringLiteral("Smith, John");
}

void TestShepherdsExceptions::recordDescription()
{
    QFETCH(QStringList, used);
    QFETCH(QString, expected);
    Source src;
    const bool blank = used.contains(QStringLiteral("EMPTY"));
    src.set("LAST", QStringLiteral("Smith"));
    src.set("SUFFIX", blank ? QString() : QStringLiteral("Jr"));
    src.set("FIRST", QStringLiteral("John"));
    src.set("MI", blank ? QString() : QStringLiteral("Q"));
    src.set("MEMBER_ID", QStringLiteral("12345"));
    TzbvProcessExceptionController c;
    // A field not listed in the row is passed as null, which the controller treats as absent from
    // the description.
    auto pick = [&](const char *n) {
        return used.contains(QLatin1String(n)) ? src.field(n) : nullptr;
    };
    c.SetLastNameField(pick("LAST"));
    c.SetSuffixField(pick("SUFFIX"));
    c.SetFirstNameField(pick("FIRST"));
    c.SetMIField(pick("MI"));
    c.SetMemberIDField(pick("MEMBER_ID"));
    QCOMPARE(c.SourceRecordDescription(), expected);

    // The handler receives the finished description and may rewrite it, so "Smith" becomes
    // "[Smith]".
    c.OnGetSourceRecordDescription = [](QString &d) {
        d = QStringLiteral("[") + d + QStringLiteral("]");
    };
    QCOMPARE(c.SourceRecordDescription(), QStringLiteral("[") + expected + QStringLiteral("]"));
}

void TestShepherdsExceptions::exceptionDatasetFileRoundTrip()
{
    TComponent form;
    TzbvProcessExceptionController c(&form);
    auto *e = addException(form, c, QStringLiteral("Saved"), 21);
    c.SetMemberTableID(9);
    // Long and partly non-ASCII on purpose, to show that the details are neither cut short nor
    // garbled on the way through the file.
    const QString longDetails = QString(600, QLatin1Char('x')) + QStringLiteral(" ünïcode");
    QVERIFY(e->Execute(longDetails));
    QVERIFY(e->Execute(QStringLiteral("second")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("exceptions.cds"));
    c.ExceptionDataset()->SaveToFile(file);

    TzbvProcessExceptionController loaded;
    TClientDataSet ds;
    ds.LoadFromFile(file);
    loaded.SetExceptionDataset(&ds);
    const QList<Row> r = rows(loaded);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].id, 9);
    QCOMPARE(r[0].number, 1);
    QCOMPARE(r[0].code, 21);
    QCOMPARE(r[0].details, longDetails);
    // No name fields were assigned to the controller, so the description is empty.
    QCOMPARE(r[0].record, QString());
    QCOMPARE(r[1].number, 2);
    QCOMPARE(r[1].details, QStringLiteral("second"));

    // Recording carries on into the loaded dataset; the number is the controller's own.
    TzbvProcessException more(&form);
    // Attaches an exception made without CreateaSheep; setting the shepherd is enough for Execute
    // to record into that controller's dataset.
    more.SetShepherd(&loaded);
    more.SetExceptionCode(22);
    QVERIFY(more.Execute(QString()));
    QCOMPARE(rows(loaded).size(), 3);
    QCOMPARE(rows(loaded)[2].code, 22);
}

void TestShepherdsExceptions::settingsByName()
{
    TzbvProcessCreationController guard;
    // Each test type takes the bit at its enumerator's position, and the set is handed over by
    // name as an integer mask.
    QVERIFY(guard.setProperty("StandardTests", (1 << ttFileName) | (1 << ttChargePeriod)));
    QCOMPARE(guard.StandardTests(), (TzbvTestTypes{ttFileName, ttChargePeriod}));
    guard.SetStandardWarnings({ttTransPeriod});
    QCOMPARE(guard.property("StandardWarnings").toInt(), 1 << ttTransPeriod);
    // Bit 4 (value 16) matches no test type, and the conversion throws instead of dropping it.
    QVERIFY_THROWS_EXCEPTION(Exception, TzbvProcessCreationController::BitsToTestTypes(1 << 4));

    TzbvAction action;
    QVERIFY(action.setProperty("ActionType", int(atField)));
    QVERIFY(action.setProperty("ActionPosition", int(apReplace)));
    QCOMPARE(action.ActionType(), atField);
    QCOMPARE(action.ActionPosition(), apReplace);

    TzbvUserQuestion question;
    {
        // Destroyed at the end of the inner block, while the question still refers to it.
        QObject control;
        question.SetWinControl(&control);
        QCOMPARE(question.WinControl(), &control);
    }
    QCOMPARE(question.WinControl(), nullptr); // a destroyed control is forgotten
}

QTEST_GUILESS_MAIN(TestShepherdsExceptions)
#include "tst_shepherds_exceptions.moc"
