// The edition's client-file imports on an embedded database, driven through their menu flows
// with scripted answers: vacation dues (the existing-rows question, zero amounts, bad amounts),
// pension amounts (zero written), PCF receipts (incomplete IDs never looked up, the error file),
// one transaction per import; and the division restriction of the member search's SELECT.

#include "controls/GetMeANumberDlg.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/GetMeADate.h"
#include "framework/core/GenutilGovId.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "shell/EditionImports.h"
#include "shell/core/EditionImportReaders.h"
#include "shell/core/MemberSearchHooks.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace editionimports_messages;
using namespace edition_imports;
using facadetest::Connected;

namespace {

/// Encrypts by a visible prefix, counts the IDs it is asked for and fails on one chosen ID.
class FakeGovIdService : public IGovIdService
{
public:
    // The plain IDs in the order they were passed in, from which the tests can prove that an ID
    // was or was not looked up.
    QStringList encrypted;
    // The plain ID for which Encrypt throws. While it is empty, nothing fails.
    QString failOn;

    void CheckInitialized() const override {}
    QString Encrypt(const QString &Value) override
    {
        // The check for an empty setting keeps an empty ID from failing by accident. An ID that
        // fails is not added to the list, as the exception leaves before that.
        if (!failOn.isEmpty() && Value == failOn)
            throw Exception(QStringLiteral("ID service failed"));
        encrypted << Value;
        return QStringLiteral("ENC:") + Value;
    }
    // Drops the four characters of the prefix that Encrypt puts in front.
    QString Decrypt(const QString &Value) override { return Value.mid(4); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

/// Runs `step` on the next modal dialog once its event loop runs.
void onModal(const std::function<void(QWidget *)> &step)
{
    // The timer fires only when an event loop runs, which here is the loop of the dialog itself.
    // The helper therefore has to be called before the code that opens the dialog, and the step is
    // copied because the caller's object may be gone by then.
    QTimer::singleShot(0, qApp, [step] {
        QWidget *dialog = QApplication::activeModalWidget();
        // A failed check leaves only the lambda, not the test, but it keeps the step from working
        // on a null pointer.
        QVERIFY(dialog);
        step(dialog);
    });
}

/// The summary texts the tests expect, built from the message constants.
QString summary(int count, const QString &tail, const QStringList &errors,
                const QString &heading = SErrorsRecorded)
{
    // The heading and the list are added only when there are errors. A clean import ends right
    // after the tail text.
    QString text = SImportComplete + QString::number(count) + tail;
    if (!errors.isEmpty())
        text += QStringLiteral("\r\r") + heading + QStringLiteral("\r") +
                errors.join(QStringLiteral("\r"));
    return text;
}

} // namespace

class TestImportsEdition : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on the database above, so it is declared after it and has to be released before it.
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    // Installed as a global service by pointer, so it must live until cleanupTestCase has cleared
    // that pointer.
    FakeGovIdService m_ids;
    // Replaced before each test, so files from one test cannot be seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes UTF-8 with CR LF line ends, including one after the last line, and returns the full
    // path for use as the scripted file choice.
    QString writeFile(const QString &name, const QStringList &lines)
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        // Ends the whole run on failure: the function returns a string, so the Qt check macros,
        // which use a plain return, cannot be used here.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        return path;
    }

    /// "key:amount:date" of every row the statement returns, in its order.
    QStringList rows(const QString &sql)
    {
        TLiteQuery q;
        q.SetDatabaseName(Genutil::MainDatabaseName);
        q.SQL().Add(sql);
        q.Open();
        QStringList result;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields()[i]->AsString();
            result << values.join(u':');
        }
        return result;
    }

    // The rows come by year, then member, then amount, which makes the expected lists stable. Only
    // the year is taken from the date, so a row reads like "1:100:2023".
    QStringList vacationRows()
    {
        return rows(QStringLiteral("select MEMBER_TABLE_ID, VACATION_DUES_AMOUNT, "
                                   "extract(year from DUES_YEAR) from MEMBER_VACATION_DUES_PAYMENT "
                                   "order by DUES_YEAR, MEMBER_TABLE_ID, VACATION_DUES_AMOUNT"));
    }

    void exec(const QString &sql) { Genutil::RunThisGenericSQLStatement(sql); }

    // Called after a flow has ended. It fails both when a prompt appeared that was not scripted
    // and when a scripted one never came.
    void verifyPrompts()
    {
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
        QCOMPARE(m_prompts.pendingCount(), 0);
    }

    /// Answers the year prompt with `year` after checking its range and start value.
    void answerYear(int year)
    {
        // The dialog is reached through its global pointer, so the widget handed in is not used.
        // The checks on the range come before the value is set, because setting it would hide a
        // wrong start value.
        onModal([year](QWidget *) {
            QVERIFY(GetMeANumberDlg);
            QCOMPARE(GetMeANumberDlg->Messagelabel->Caption(), SImportYearPrompt);
            QCOMPARE(GetMeANumberDlg->TargetSpin->minimum(), 2022.0);
            QCOMPARE(GetMeANumberDlg->TargetSpin->maximum(), 2023.0);
            QCOMPARE(GetMeANumberDlg->TargetSpin->value(), 2023.0);
            GetMeANumberDlg->TargetSpin->setValue(year);
            GetMeANumberDlg->OKButton->Click();
        });
    }

    /// Two rows of 2023 and one of 2022 already there.
    void existingVacationRows()
    {
        // The values are given by position: member, amount and the last day of the dues year.
        exec(QStringLiteral(
            "INSERT INTO MEMBER_VACATION_DUES_PAYMENT VALUES (1, 10, '2023-12-31')"));
        exec(QStringLiteral(
            "INSERT INTO MEMBER_VACATION_DUES_PAYMENT VALUES (2, 20, '2023-12-31')"));
        exec(QStringLiteral(
            "INSERT INTO MEMBER_VACATION_DUES_PAYMENT VALUES (1, 30, '2022-12-31')"));
    }

private slots:
    // Runs once. The stored IDs carry the prefix that the fake ID service adds, so encrypting an
    // ID from a file gives exactly the text a lookup has to find.
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        SetGovIdService(&m_ids);
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<Connected>(*m_db);
        // Members 1 and 2 of the offshore division, 3 of division 7 with the ID of 1's
        // neighbour; member 2's ID has a leading zero that files drop.
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, E_MEMBER_ID, "
                            "MEMBER_DIVISION_CODE, LAST_NAME) VALUES (1, 'ENC:123-45-6789', '1', "
                            "'ANN')"));
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, E_MEMBER_ID, "
                            "MEMBER_DIVISION_CODE, LAST_NAME) VALUES (2, 'ENC:012-34-5678', '1', "
                            "'BOB')"));
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, E_MEMBER_ID, "
                            "MEMBER_DIVISION_CODE, LAST_NAME) VALUES (3, 'ENC:222-33-4444', '7', "
                            "'CAL')"));
    }

    // The connection goes before the database it uses. The two global pointers are cleared last,
    // since they point to members of this object.
    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
        SetGovIdService(nullptr);
        SetPromptService(nullptr);
    }

    // Runs before each test function and each data row, so every one of them starts with empty
    // payment tables, no queued prompts and no recorded IDs.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prompts.clear();
        m_ids.encrypted.clear();
        m_ids.failOn.clear();
        exec(QStringLiteral("DELETE FROM MEMBER_VACATION_DUES_PAYMENT"));
        exec(QStringLiteral("DELETE FROM PCF_RECEIPT"));
        // The 99 is a marker: a member who still shows it after an import was not written to.
        exec(QStringLiteral("UPDATE MEMBER SET DUES_AMOUNT = 99"));
    }

    // Each row gives a statement, the allowed codes, the rewritten text and the number of rows it
    // returns. Members 1 and 2 are in division 1 and member 3 is in division 7, so both codes
    // together allow all three.
    void divisionRestriction_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("found");
        const QStringList codes{"1", "7"};
        QTest::newRow("no where") << "select * from MEMBER" << codes
                                  << "SELECT * FROM MEMBER WHERE MEMBER.MEMBER_DIVISION_CODE in "
                                     "('1', '7')"
                                  << 3;
        // The old condition has to be put in parentheses because AND binds tighter than OR.
        // Without them, the part after OR would let in members of any division. The ORDER BY must
        // stay outside.
        QTest::newRow("where, or, order by")
            << "select * from MEMBER where LAST_NAME = 'A' or MEMBER_TABLE_ID > 0 order by 1"
            << codes
            << "SELECT * FROM MEMBER WHERE MEMBER.MEMBER_DIVISION_CODE in ('1', '7') and ( "
               "LAST_NAME = 'A' or MEMBER_TABLE_ID > 0 ) ORDER BY 1"
            << 3;
        // The WHERE inside the parentheses belongs to the subquery and must be left alone. The
        // subquery returns only the value 1, so one member and thus one group is found.
        QTest::newRow("group by, subquery")
            << "select LAST_NAME, count(*) from MEMBER where MEMBER_TABLE_ID in (select 1 from "
               "RDB$DATABASE where 1 = 1) group by LAST_NAME"
            << codes
            << "SELECT LAST_NAME, count(*) FROM MEMBER WHERE MEMBER.MEMBER_DIVISION_CODE in ('1', "
               "'7') and ( MEMBER_TABLE_ID in (select 1 from RDB$DATABASE where 1 = 1) ) GROUP BY "
               "LAST_NAME"
            << 1;
        // Neither the WHERE in the column alias nor the one in the quoted text starts a clause, so
        // a plain text search would cut the statement in the wrong place.
        QTest::newRow("where in a literal and a column name")
            << "select LAST_NAME as WHERE_NAME from MEMBER where LAST_NAME <> 'a where b'" << codes
            << "SELECT LAST_NAME as WHERE_NAME FROM MEMBER WHERE MEMBER.MEMBER_DIVISION_CODE in "
               "('1', '7') and ( LAST_NAME <> 'a where b' )"
            << 3;
        // The closing parenthesis must go on a new line, or the comment would swallow it. The
        // comparison cannot show this, as it folds line breaks into blanks, but running the
        // statement does. The quote in O'X is doubled, and only code 1 matches, which gives two
        // members.
        QTest::newRow("line comment, quote in a code")
            << "select * from MEMBER where MEMBER_TABLE_ID > 0 -- any\n"
            << QStringList{"O'X", "1"}
            << "SELECT * FROM MEMBER WHERE MEMBER.MEMBER_DIVISION_CODE in ('O''X', '1') and ( "
               "MEMBER_TABLE_ID > 0 -- any )"
            << 2;
        // With no codes allowed, the condition is never true. Leaving the restriction out instead
        // would show every member.
        QTest::newRow("no codes") << "select * from MEMBER" << QStringList()
                                  << "SELECT * FROM MEMBER WHERE 1 = 0" << 0;
    }

    void divisionRestriction()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, codes);
        QFETCH(QString, expected);
        const QString restricted = AddDivisionRestriction(sql, codes);
        // Runs of white space are folded into one blank first, so the layout of the rewritten
        // statement is free.
        QCOMPARE(restricted.simplified(), expected);
        // The statement runs, and only members of the divisions come back.
        QTEST(int(rows(restricted).size()), "found");
    }

    // The second SELECT has no condition of its own, so restricting only the first would still
    // return members of all divisions. The function has to throw instead of rewriting such a
    // statement.
    void divisionRestrictionRefusesUnion()
    {
        QVERIFY_THROWS_EXCEPTION(
            Exception, AddDivisionRestriction(QStringLiteral("select LAST_NAME from MEMBER where "
                                                             "MEMBER_TABLE_ID = 1 union select "
                                                             "LAST_NAME from MEMBER"),
                                              {QStringLiteral("1")}));
    }

    // Each row tests an ID and an amount that are independent of each other. The amount column is
    // left empty where the text has to be refused.
    void idsAndAmounts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("dashed");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("amount");
        QTest::newRow("blanks, dollars, commas") << " 123 45 6789"
                                                 << "123-45-6789"
                                                 << "$1,234.50" << true << "1234.5";
        // Seven digits are filled up with zeros on the left to nine, 001234567, and then split
        // into 3, 2 and 4. This restores leading zeros that a spreadsheet has dropped.
        QTest::newRow("seven digits padded, negative") << "1234567"
                                                       << "001-23-4567"
                                                       << "-12" << true << "-12";
        // Ten digits cannot be an ID of nine, so they lose their dashes and are not split again.
        // An empty amount is valid and means 0.
        QTest::newRow("ten digits stay bare, empty amount") << "123-456-7890"
                                                            << "1234567890"
                                                            << "" << true << "0";
        QTest::newRow("two points") << "123456789"
                                    << "123-45-6789"
                                    << "1.2.3" << false << "";
        // A minus behind the number counts like one in front of it, and the next row does the same
        // for parentheses.
        QTest::newRow("trailing minus") << "123456789"
                                        << "123-45-6789"
                                        << "5-" << true << "-5";
        QTest::newRow("parentheses") << "123456789"
                                     << "123-45-6789"
                                     << "(12.00)" << true << "-12";
        QTest::newRow("blank is empty") << "123456789"
                                        << "123-45-6789"
                                        << " " << true << "0";
        // Each text serves as the row name and as the amount. Exponents, a decimal comma and a
        // third decimal place are refused rather than rounded or read as another number.
        for (const char *text : {"$", "N/A", "abc", "1e3", "1.250,00", "0.001"})
            QTest::newRow(text) << "123456789"
                                << "123-45-6789" << text << false << "";
    }

    void idsAndAmounts()
    {
        QFETCH(QString, id);
        QFETCH(QString, amountText);
        QFETCH(bool, valid);
        QTEST(DashedGovId(id), "dashed");
        Decimal amount;
        // The parser reports through its return value, and the amount is looked at only after it
        // has accepted the text.
        QCOMPARE(ParseImportAmount(amountText, amount), valid);
        if (valid)
            QTEST(amount.toString(), "amount");
    }

    // The expected rows follow the order of vacationRows. The 2022 row appears in every list,
    // since no answer may touch another year.
    void vacationDues_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("expected");
        const QStringList added{"1:100:2023", "2:1250.5:2023"};
        QTest::newRow("No keeps and adds")
            << int(mrNo)
            << QStringList{"1:30:2022", "1:10:2023", "1:100:2023", "2:20:2023", "2:1250.5:2023"};
        QTest::newRow("Yes replaces the year")
            << int(mrYes) << QStringList{"1:30:2022", "1:100:2023", "2:1250.5:2023"};
        QTest::newRow("Cancel changes nothing")
            << int(mrCancel) << QStringList{"1:30:2022", "1:10:2023", "2:20:2023"};
    }

    void vacationDues()
    {
        QFETCH(int, answer);
        // Gives 2023 two rows, which is the number the question has to name.
        existingVacationRows();
        const QString file =
            writeFile(QStringLiteral("vacation.csv"),
                      {"123-45-6789,$100.00,ignored", "12345678,\"1,250.50\"", "999-99-9999,5",
                       "123456789,0", "123-45-6789,1.2.3", "short"});
        // Everything has to be scripted before the import is called, because the call returns only
        // after the last prompt.
        answerYear(2023);
        m_prompts.expectMessage(answer, QStringLiteral("2") + SRecordsAlreadyExist +
                                            QStringLiteral("2023") + SDeleteExisting);
        // After Cancel neither a file choice nor a summary is scripted, so verifyPrompts would
        // catch an import that went on.
        if (answer != mrCancel) {
            m_prompts.expectFile(file);
            // The zero line is neither written nor reported.
            m_prompts.expectMessage(mrOk,
                                    summary(2, SRecordsImported,
                                            {"Line 3: " + SCannotFindOffshoreMember + "999-99-9999",
                                             "Line 5: " + SInvalidCurrencyAmount + "1.2.3" +
                                                 SListedFor + "123-45-6789"}));
        }
        ImportYearEndVacationDues(nullptr);
        verifyPrompts();
        QTEST(vacationRows(), "expected");
    }

    void vacationDuesWithoutRowsAsksNothing()
    {
        // The table is empty at this point, so no question about existing rows is scripted and one
        // that appeared would fail the test.
        const QString file = writeFile(QStringLiteral("v.txt"), {"123-45-6789,7.25"});
        answerYear(2022);
        m_prompts.expectFile(file);
        m_prompts.expectMessage(mrOk, summary(1, SRecordsImported, {}));
        ImportYearEndVacationDues(nullptr);
        verifyPrompts();
        QCOMPARE(vacationRows(), QStringList{"1:7.25:2022"});
    }

    // Tells two kinds of failure apart: a refused row costs only its own line, while an exception
    // outside the handling of a line undoes the whole import.
    void vacationDuesFailures()
    {
        existingVacationRows();
        // A row the database refuses is that line's error only.
        facadetest::run(*m_db, QStringLiteral("CREATE TRIGGER REFUSE_666 FOR "
                                              "MEMBER_VACATION_DUES_PAYMENT BEFORE INSERT AS BEGIN "
                                              "IF (NEW.VACATION_DUES_AMOUNT = 666) THEN "
                                              "NEW.MEMBER_TABLE_ID = NULL; END"));
        // Removes the trigger even if a check below leaves the test early, so that it cannot
        // affect later tests.
        const auto dropTrigger = qScopeGuard(
            [this] { facadetest::run(*m_db, QStringLiteral("DROP TRIGGER REFUSE_666")); });
        const QStringList lines{"123-45-6789,666", "012-34-5678,4"};
        // The last argument asks for the year's rows to be replaced. The two old rows of 2023 are
        // gone and the row of 2022 stays, although the first new line was refused.
        TImportResult result = ImportVacationDuesLines(lines, 2023, true);
        QCOMPARE(result.Count, 1);
        QCOMPARE(result.Errors.size(), 1);
        QVERIFY(result.Errors[0].startsWith("Line 1: " + SProblemUpdatingAmount + "123-45-6789" +
                                            SErrorText));
        QCOMPARE(vacationRows(), QStringList({"1:30:2022", "2:4:2023"}));

        // A failure outside the lines' handling, after the year's rows were removed, leaves
        // the table as it was.
        m_ids.failOn = QStringLiteral("222-33-4444");
        QVERIFY_THROWS_EXCEPTION(
            Exception, ImportVacationDuesLines({"123-45-6789,5", "222334444,6"}, 2023, true));
        QCOMPARE(vacationRows(), QStringList({"1:30:2022", "2:4:2023"}));
        QVERIFY(!m_c->database->InTransaction());
    }

    // Unlike vacation dues, an amount of zero is written: member 1 goes from 99 to 0. The unknown
    // ID is reported just as it stands in the file, the short line is skipped, and member 3 keeps
    // the marker.
    void pensionAmounts()
    {
        const QString file = writeFile(QStringLiteral("pension.csv"),
                                       {"123-45-6789,0", "12345678,$45.5", "999999999,3", "x"});
        m_prompts.expectFile(file);
        m_prompts.expectMessage(
            mrOk, summary(2, SRecordsUpdated,
                          {"Line 3: " + SCannotFindOffshoreMember + QStringLiteral("999999999")}));
        ImportPensionDuesDeductionAmounts(nullptr);
        verifyPrompts();
        QCOMPARE(rows(QStringLiteral("select MEMBER_TABLE_ID, DUES_AMOUNT from MEMBER order by 1")),
                 QStringList({"1:0", "2:45.5", "3:99"}));
    }

    void pcfReceipts()
    {
        const QStringList lines{"123-45-6789,Ann,$25.00,1", "1234567890,Bob,10,1",
                                "222-33-4444,Cal,5,7",      "222-33-4444,Cal,5,1",
                                "123-45-6789,Ann,1.2.3,1",  "a,b,c"};
        const QString file = writeFile(QStringLiteral("pcf.csv"), lines);
        // The error file goes beside the imported one, with _error added before the extension.
        const QString errorFile = m_dir->filePath(QStringLiteral("pcf_error.csv"));
        QFile::remove(errorFile);
        m_prompts.expectFile(file);
        // Checks the proposed date first and then picks another, so the stored rows prove that the
        // chosen date is used and not the default.
        onModal([](QWidget *dialog) {
            auto *date = dialog->findChild<TDateTimePicker *>(QStringLiteral("TargetDateEdit"));
            QVERIFY(date);
            QCOMPARE(date->DateTime().toDate(), QDate(2024, 1, 15));
            date->SetDate(TDateTime::fromDate(QDate(2024, 2, 29)));
            dialog->findChild<TBitBtn *>(QStringLiteral("OKButton"))->Click();
        });
        m_prompts.expectMessage(mrOk, SImportComplete + QStringLiteral("2") + SPCFRecordsInserted +
                                          QStringLiteral("\r\r") + SErrorsSaved + errorFile +
                                          QStringLiteral(". \rLine 2: ") + SCannotFindMember +
                                          "1234567890 (Bob)\rLine 4: " + SCannotFindMember +
                                          "222-33-4444 (Cal)\rLine 5: " + SInvalidCurrencyAmount +
                                          "1.2.3" + SListedFor + "123-45-6789 (Ann)");
        ImportPensionPCFAmounts(nullptr);
        verifyPrompts();
        // The comparison is done in SQL, so the check covers the time part, which must be
        // midnight, without depending on how dates are formatted.
        QCOMPARE(rows(QStringLiteral("select MEMBER_TABLE_ID, AMOUNT, iif(RECEIPT_DATE = "
                                     "timestamp '2024-02-29 00:00', 'deposit', 'other'), NOTE "
                                     "from PCF_RECEIPT order by MEMBER_TABLE_ID")),
                 QStringList({"1:25:deposit:IMPORT", "3:5:deposit:IMPORT"}));
        // The ten-digit ID was never looked up.
        QVERIFY(!m_ids.encrypted.contains(QStringLiteral("1234567890")));
        QCOMPARE(m_ids.encrypted.size(), 4);
        QCOMPARE(ReadImportFile(errorFile), QStringList({lines[1], lines[3]}));
    }

    /// A line whose amount is no amount the file may hold is reported with its number and
    /// text, and writes nothing; the other lines stand.
    void refusedAmountsWriteNothing_data()
    {
        QTest::addColumn<QString>("text");
        // The list includes a formula, a date, a hexadecimal number, digits of another script and
        // a third decimal place. The last entry is quoted because its comma would otherwise split
        // it into two columns.
        for (const QString &text :
             {QStringLiteral("=100+200"), QStringLiteral("1e3"), QStringLiteral("1/2/2024"),
              QStringLiteral("0x10"), QStringLiteral("12 50"), QString::fromUtf8("\u0661\u0662"),
              QStringLiteral("$"), QStringLiteral("N/A"), QStringLiteral("abc"),
              QStringLiteral("-0.001"), QStringLiteral("\"1.250,00\"")})
            QTest::newRow(qPrintable(text)) << text;
    }

    // Sends the same text through all three importers, each time behind a good line, so a refusal
    // has to cost exactly one line in each of them.
    void refusedAmountsWriteNothing()
    {
        QFETCH(QString, text);
        // The error shows the field after the file format has been read, so the quotes around the
        // last text are gone.
        const QString shown = text.startsWith(u'"') ? text.mid(1, text.size() - 2) : text;
        const QString refused = QStringLiteral("Line 2: ") + SInvalidCurrencyAmount + shown +
                                SListedFor + QStringLiteral("012-34-5678");

        // The last argument keeps existing rows of the year. There are none, so the good line is
        // the only row afterwards.
        TImportResult vacation =
            ImportVacationDuesLines({"123-45-6789,7", "012-34-5678," + text}, 2023, false);
        QCOMPARE(vacation.Count, 1);
        QCOMPARE(vacation.Errors, QStringList{refused});
        QCOMPARE(vacationRows(), QStringList{"1:7:2023"});

        TImportResult pension = ImportPensionAmountLines({"123-45-6789,8", "012-34-5678," + text});
        QCOMPARE(pension.Count, 1);
        QCOMPARE(pension.Errors, QStringList{refused});
        // Member 2 still has the marker 99, so the refused amount was not written as 0 either.
        QCOMPARE(rows(QStringLiteral("select MEMBER_TABLE_ID, DUES_AMOUNT from MEMBER order by 1")),
                 QStringList({"1:8", "2:99", "3:99"}));

        TImportResult pcf = ImportPCFReceiptLines(
            {"123-45-6789,Ann,9,1", "012-34-5678,Bob," + text + ",1"}, QDate(2024, 1, 2));
        QCOMPARE(pcf.Count, 1);
        // This importer adds the name from the second column to the message.
        QCOMPARE(pcf.Errors, QStringList{refused + QStringLiteral(" (Bob)")});
        // A bad amount does not make a line unmatched, so it is not meant for the error file.
        QVERIFY(pcf.UnmatchedLines.isEmpty());
        QCOMPARE(rows(QStringLiteral("select MEMBER_TABLE_ID, AMOUNT from PCF_RECEIPT")),
                 QStringList{"1:9"});
    }

    /// The files are read by the shared decoder: a Windows-1252 name is the name, not a
    /// replacement character.
    void windows1252File()
    {
        const QString path = m_dir->filePath(QStringLiteral("pcf-ansi.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The name is written as raw bytes. A single F6 is not valid UTF-8, so the reader has to
        // recognise the older encoding.
        f.write("123-45-6789,Ann,4,1\r\n999-99-9999,K\xF6ln,5,1\r\n");
        // Closing flushes the bytes to disk before the file is read back.
        f.close();
        const QStringList lines = ReadImportFile(path);
        // The line end after the last line must not produce an empty third line.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], QString::fromUtf8("999-99-9999,K\u00F6ln,5,1"));
        // The second ID belongs to no member, which brings the decoded name into the error text
        // where it can be checked.
        const TImportResult result = ImportPCFReceiptLines(lines, QDate(2024, 1, 2));
        QCOMPARE(result.Errors, QStringList{QStringLiteral("Line 2: ") + SCannotFindMember +
                                            QString::fromUtf8("999-99-9999 (K\u00F6ln)")});
    }

    // The chosen file does not exist. The import has to throw without showing a summary, and
    // reading the file directly gives the text of the error.
    void unreadableFile()
    {
        m_prompts.expectFile(m_dir->filePath(QStringLiteral("missing.csv")));
        QVERIFY_THROWS_EXCEPTION(Exception, ImportPensionDuesDeductionAmounts(nullptr));
        verifyPrompts();
        try {
            ReadImportFile(m_dir->filePath(QStringLiteral("missing.csv")));
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), SErrorOpeningFile);
        }
    }
};

// Starts a full QApplication, which the modal dialogs of the import flows need.
QTEST_MAIN(TestImportsEdition)
#include "tst_imports_edition.moc"
