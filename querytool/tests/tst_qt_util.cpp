/*
 * Tests the query tool's helper routines one by one: captions, number and text checks, grid edits,
 * file paths, report file corrections, help file lookup, spreadsheet export and string resources.
 * The grid tests share a pattern: gridOf builds a grid from "a|b" texts, a routine edits it, and
 * rowsOf reads it back so whole grids can be compared. Other tests replace prompts, the
 * environment or the shell with scripted ones, so they run without a user. FormatSettings and
 * ShellOpenHandler are global, so the tests that set them reset them for the slots that follow.
 */
#include "framework/core/GenutilFiles.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/core/Captions.h"
#include "querytool/core/kqbUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_util {

/// A grid whose rows are given as "a|b|c" texts; the current cell is (0, 0).
TkqbStringCells gridOf(const QStringList &rows)
{
    // The first row sets the width for the whole grid. An empty list gives no columns, since
    // first() must not be called on it.
    const int cols = rows.isEmpty() ? 0 : int(rows.first().split(u'|').size());
    TkqbStringCells grid(cols, int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList cells = rows.at(row).split(u'|');
        for (int col = 0; col < cells.size(); ++col)
            grid.SetCells(col, row, cells.at(col));
    }
    return grid;
}

QStringList rowsOf(const IkqbStringGrid &grid)
{
    QStringList rows;
    for (int row = 0; row < grid.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.ColCount(); ++col)
            cells << grid.Cells(col, row);
        rows << cells.join(u'|');
    }
    return rows;
}

/// Puts the program's number settings back after a test changes them.
struct FormatSettingsRestore
{
    // Copied on construction, so declare this object before changing a setting. The destructor
    // also runs when a failed check returns early from the test.
    TFormatSettings saved = FormatSettings;
    ~FormatSettingsRestore() { FormatSettings = saved; }
};

// Row 0 is a header; the second cell in each row shows that a move carries the whole row, not only
// its first cell.
const QStringList sixRows{"H|h1", "r1|a", "r2|b", "r3|c", "r4|d", "r5|e"};

} // namespace tst_qt_util

using namespace tst_qt_util;

class UtilTest : public QObject
{
    Q_OBJECT

private slots:
    // The caption shown for a database name: the program's own captions, the words of a raw
    // table, field or header name, and text a person wrote left alone.
    void caption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const char *shown) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(shown);
        };
        // Tables under the data model's aliases.
        row("Applied_payment_undo", "Applied Payment Undo");
        row("Member", "Member");
        row("Member_1", "Member 1");
        row("JOB_REFERRAL_REGISTRATION", "Job Referral Registration");
        // Fields as the database names them, and headers the tool made of them.
        row("MEMBER_TABLE_ID", "Member No");
        // The member's record number has a caption of its own, Member No; here the ending
        // _TABLE_ID becomes Record ID.
        row("EMPLOYER_TABLE_ID", "Employer Record ID");
        row("Member_table_id", "Member No");
        // The _MIXED ending is dropped, while plain LAST_NAME below is marked as upper case, so
        // the two columns stay distinct on screen.
        row("LAST_NAME_MIXED", "Last Name");
        row("Last_name_mixed", "Last Name");
        row("LAST_NAME", "Last Name (upper case)");
        row("Last_name", "Last Name");
        row("HOME_E_MAIL_UPPER", "Home E-mail (upper case)");
        row("MEMBER_ID", "SSN");
        row("Member_id", "SSN");
        row("MI", "MI");
        row("CITY", "City");
        row("ZIP", "ZIP");
        row("EMPLOYER_CODE", "Employer Code");
        row("Employer_code_2", "Employer Code 2");
        row("TRANSACTION_NUMBER", "Transaction Number");
        // A caption of its own, not the word and number that Employer_code_2 gives.
        row("PLUS_4", "ZIP+4");
        row("DUES_AMOUNT", "Dues Amount");
        // What a person wrote, and what is not a plain name, stays as it is.
        row("Last Name", "Last Name");
        row("Surname", "Surname");
        // No underscore and mixed capitals: read as a person's wording, so it is not split into
        // Dues Paid.
        row("DuesPaid", "DuesPaid");
        row("Amount (USD)", "Amount (USD)");
        row("", "");
        row("1099_TOTAL", "1099_TOTAL");
    }

    void caption()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ReadableCaption(name), shown);
    }

    void pointInRect_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("inside");
        // The rectangle (10, 20) to (30, 40).
        QTest::newRow("top left corner") << 10 << 20 << true;
        // Points on the edges count as inside, so all four corners do; one unit further out, as in
        // the rows below, does not.
        QTest::newRow("top right corner") << 30 << 20 << true;
        QTest::newRow("bottom left corner") << 10 << 40 << true;
        QTest::newRow("bottom right corner") << 30 << 40 << true;
        QTest::newRow("inside") << 20 << 30 << true;
        QTest::newRow("left of it") << 9 << 30 << false;
        QTest::newRow("right of it") << 31 << 30 << false;
        QTest::newRow("above it") << 20 << 19 << false;
        QTest::newRow("below it") << 20 << 41 << false;
    }

    void pointInRect()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QTEST(PointInRect(x, y, 10, 20, 30, 40), "inside");
    }

    void checkFloatDecimal_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("point typed, comma locale") << ","
                                                   << "12.5"
                                                   << "12,5";
        QTest::newRow("comma typed, point locale") << "."
                                                   << "1,5"
                                                   << "1.5";
        // Empty or blank text turns into 0 rather than staying empty.
        QTest::newRow("empty") << "."
                               << ""
                               << "0";
        QTest::newRow("blanks") << ","
                                << "   "
                                << "0";
        QTest::newRow("already the locale's") << ","
                                              << "1,5"
                                              << "1,5";
        // No point is present, so the first comma becomes one and the second is left: 1,234,5
        // gives 1.234,5.
        QTest::newRow("only the first replaced") << "."
                                                 << "1,234,5"
                                                 << "1.234,5";
        QTest::newRow("locale separator present") << "."
                                                  << "1,234.5"
                                                  << "1,234.5";
        QTest::newRow("whole number") << ","
                                      << "42"
                                      << "42";
    }

    void checkFloatDecimal()
    {
        QFETCH(QString, separator);
        FormatSettingsRestore restore;
        // CheckFloatDecimal takes the separator from this global, so it must be set before the
        // call; at(0) relies on every row giving one character.
        FormatSettings.DecimalSeparator = separator.at(0);
        QFETCH(QString, text);
        QTEST(CheckFloatDecimal(text), "expected");
    }

    void textRoutines()
    {
        QVERIFY(IsBlank(QString()));
        QVERIFY(IsBlank(QStringLiteral("   ")));
        QVERIFY(!IsBlank(QStringLiteral("\t")));
        QCOMPARE(RepeatChar(u'-', 3), QStringLiteral("---"));
        QCOMPARE(RepeatChar(u'-', -1), QString());
        QCOMPARE(GetMin(-2, 3), -2);
        QCOMPARE(GetMax(-2, 3), 3);
        // These are the Windows DrawText flags DT_LEFT 0, DT_RIGHT 2 and DT_CENTER 1.
        QCOMPARE(AlignmentToWinDT(taLeftJustify), 0);
        QCOMPARE(AlignmentToWinDT(taRightJustify), 2);
        QCOMPARE(AlignmentToWinDT(taCenter), 1);
    }

    void moveRow_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("rows");
        // Row 2 is lifted out, rows 3 to 5 move up by one, and r2 lands at index 5.
        QTest::newRow("2 down to 5")
            << 2 << 5 << QStringList{"H|h1", "r1|a", "r3|c", "r4|d", "r5|e", "r2|b"};
        QTest::newRow("5 up to 2")
            << 5 << 2 << QStringList{"H|h1", "r1|a", "r5|e", "r2|b", "r3|c", "r4|d"};
        QTest::newRow("neighbours down")
            << 1 << 2 << QStringList{"H|h1", "r2|b", "r1|a", "r3|c", "r4|d", "r5|e"};
        QTest::newRow("neighbours up")
            << 2 << 1 << QStringList{"H|h1", "r2|b", "r1|a", "r3|c", "r4|d", "r5|e"};
        QTest::newRow("same row") << 3 << 3 << sixRows;
    }

    void moveRow()
    {
        QFETCH(int, source);
        QFETCH(int, target);
        TkqbStringCells grid = gridOf(sixRows);
        // A real move takes the current row to the target; a same-row call leaves it at this 1.
        grid.SetRow(1);
        MoveRow(&grid, source, target);
        QTEST(rowsOf(grid), "rows");
        QCOMPARE(grid.Row(), source == target ? 1 : target);
        MoveRow(nullptr, source, target);
    }

    void insertAndDeleteRowsAndColumns()
    {
        TkqbStringCells grid = gridOf({"H|h1|h2", "a|1|x", "b|2|y"});
        grid.SetRow(2);
        InsertRow(&grid, false);
        // The new row sits at the current row; column 0 keeps the text of the row above.
        QCOMPARE(rowsOf(grid), (QStringList{"H|h1|h2", "a|1|x", "a||", "b|2|y"}));
        QCOMPARE(grid.Row(), 2);

        grid.SetRow(1);
        // With true the row goes in below the current one: from row 1 it lands at 2 and becomes
        // current.
        InsertRow(&grid, true);
        QCOMPARE(rowsOf(grid), (QStringList{"H|h1|h2", "a|1|x", "a||", "a||", "b|2|y"}));
        QCOMPARE(grid.Row(), 2);

        // Takes no index: it removes the current row, here row 2, the one just inserted.
        DeleteRow(&grid);
        QCOMPARE(rowsOf(grid), (QStringList{"H|h1|h2", "a|1|x", "a||", "b|2|y"}));

        DeleteCol(&grid, 1);
        QCOMPARE(rowsOf(grid), (QStringList{"H|h2", "a|x", "a|", "b|y"}));
        // The first call moved h2 from column 2 to 1, so the same index removes it now.
        DeleteCol(&grid, 1);
        QCOMPARE(rowsOf(grid), (QStringList{"H", "a", "a", "b"}));

        InsertCol(&grid, 0, true);
        QCOMPARE(rowsOf(grid), (QStringList{"|H", "|a", "|a", "|b"}));
        QCOMPARE(grid.Col(), 0);

        // Blanks cells from column 1, row 2 onward; the rows stay, and the first two keep their
        // text.
        ClearGrid(&grid, 1, 2);
        QCOMPARE(rowsOf(grid), (QStringList{"|H", "|a", "|", "|"}));
        // The typed null pointer checks that these five routines return quietly without a grid.
        for (IkqbStringGrid *none : {static_cast<IkqbStringGrid *>(nullptr)}) {
            InsertRow(none, true);
            InsertCol(none, 0, true);
            DeleteRow(none);
            DeleteCol(none, 0);
            ClearGrid(none, 0, 0);
        }
    }

    void isFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isPath");
        QTest::addColumn<QString>("checked");
        // An absolute path gains a closing separator, in its own style, even when its last part
        // looks like a file name.
        QTest::newRow("drive") << "C:\\Data\\Union.fdb" << true << "C:\\Data\\Union.fdb\\";
        QTest::newRow("drive folder") << "D:\\Reports\\" << true << "D:\\Reports\\";
        QTest::newRow("network") << "\\\\server\\share\\db" << true << "\\\\server\\share\\db\\";
        QTest::newRow("POSIX") << "/srv/union/data" << true << "/srv/union/data/";
        QTest::newRow("POSIX folder") << "/srv/" << true << "/srv/";
        // Relative paths and aliases do not count as paths, so no separator is added.
        QTest::newRow("relative") << "data\\union.fdb" << false << "data\\union.fdb";
        QTest::newRow("relative POSIX") << "data/union.fdb" << false << "data/union.fdb";
        QTest::newRow("alias") << "Tallyhall32q" << false << "Tallyhall32q";
        QTest::newRow("empty") << "" << false << "";
    }

    void isFilePath()
    {
        QFETCH(QString, path);
        QTEST(IsFilePath(path), "isPath");
        QTEST(CheckFilePath(path), "checked");
    }

    void correctFileItems()
    {
        QStringList lines{"object Roster: TkzwReport",
                          "  DataModel = QorlDataModel",
                          "  Page.MarginTop = 1",
                          "  Page.MarginLeft = 0.5",
                          "  Page.PageWidth = 8.5",
                          "  Labels.LabelWidth = 3",
                          "  Labels.NumberAcross = 3",
                          "  TitleFont.Charset = DEFAULT_CHARSET",
                          "  DisplayParams = True",
                          "  object TkqbQuery",
                          "    Page.MarginTop = 2",
                          "  end",
                          "end"};
        // The list is edited in place. Whole measurements gain a decimal, so 1 becomes 1.0, while
        // the count NumberAcross stays 3; the DataModel, Charset and DisplayParams lines go. The
        // nested TkqbQuery keeps Page.MarginTop = 2 as it is, so the change to measurements does
        // not reach into that inner object.
        CorrectFileItems(lines);
        QCOMPARE(lines,
                 (QStringList{"object Roster: TkzwReport", "  Page.MarginTop = 1.0",
                              "  Page.MarginLeft = 0.5", "  Page.PageWidth = 8.5",
                              "  Labels.LabelWidth = 3.0", "  Labels.NumberAcross = 3",
                              "  object TkqbQuery", "    Page.MarginTop = 2", "  end", "end"}));
    }

    void helpFilesThroughTheSettingsFile()
    {
        QTemporaryDir program;
        SettableEnvironment environment;
        // Makes the temporary folder the program's folder, which is where the settings file is
        // looked for.
        environment.setProgramFile(program.filePath(QStringLiteral("tallyhall")));
        EnvironmentScope scope(environment);
        // No settings file: the name as given.
        QCOMPARE(FindHelpFile(QStringLiteral("KZWUSER.CHM")), QStringLiteral("KZWUSER.CHM"));

        QFile ini(program.filePath(QStringLiteral("ZORVAN.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\r\nLANGUAGE=EN\r\n");
        ini.close();
        QCOMPARE(FindInitFile(QStringLiteral("ZORVAN.INI")), ini.fileName());
        QCOMPARE(FindHelpFile(QStringLiteral("KZWUSER.CHM")), QStringLiteral("KZWUSER.CHM"));

        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Section and key are found in lower case too; before, the section was written [Settings].
        ini.write("[settings]\r\nhelp=/srv/union/help\r\n");
        ini.close();
        // The given folder is dropped, backslashes included, and the bare file name is joined to
        // the help folder.
        QCOMPARE(FindHelpFile(QStringLiteral("C:\\Zorvan\\KZWUSER.CHM")),
                 QStringLiteral("/srv/union/help/KZWUSER.CHM"));
        QCOMPARE(FindHelpFile(QStringLiteral("KzwLabel.zlq")),
                 QStringLiteral("/srv/union/help/KzwLabel.zlq"));
    }

    void spreadsheetOfTheVisibleFields()
    {
        ScriptedPromptService prompts;
        PromptServiceScope promptScope(prompts);
        QStringList opened;
        // Takes the place of the shell, so no program starts; it notes verb and file and reports
        // success.
        ShellOpenHandler = [&](const QString &file, const QString &verb, const QStringList &) {
            opened << verb + u' ' + file;
            return ShellSuccess;
        };
        TClientDataSet rows;
        rows.FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("SSN"), ftString, 11);
        rows.CreateDataSet();
        rows.FieldByName(QStringLiteral("SSN"))->SetVisible(false);
        rows.AppendRecord({Variant(QStringLiteral("Okafor")), Variant(QStringLiteral("x"))});
        rows.AppendRecord({Variant(QStringLiteral("Lind")), Variant(QStringLiteral("y"))});
        rows.First();
        // Moves to the second row, Lind, so that the check at the end can tell whether the export
        // left the position as it was.
        rows.Next();
        const QString first = OpenAsSpreadsheet(&rows);
        const QString second = OpenAsSpreadsheet(&rows);
        // The handler refers to the local list opened, so it must be gone before a failed check
        // below can return early.
        ShellOpenHandler = nullptr;
        QVERIFY(first.endsWith(QStringLiteral(".xlsx")));
        QVERIFY(QFileInfo(first).size() > 0);
        QVERIFY(first != second);
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
        QVERIFY(QFileInfo(first).absolutePath() != QDir::tempPath());
        QCOMPARE(opened, (QStringList{"open " + first, "open " + second}));
        // The user's place in the rows is kept.
        QCOMPARE(rows.FieldByName(QStringLiteral("LAST_NAME"))->AsString(), QStringLiteral("Lind"));
        QCOMPARE(OpenAsSpreadsheet(nullptr), QString());
        QCOMPARE(prompts.prompts().size(), 0);
    }

    void sylkSheet()
    {
        const QString sheet =
            SylkText({QStringLiteral("Name"), QStringLiteral("Amount")},
                     {{{QStringLiteral("a;b\r\nc"), false}, {QStringLiteral("12.50"), true}},
                      {{QStringLiteral("x"), false}, {QStringLiteral("1 OR 1"), true}},
                      {{QString(), false}, {QStringLiteral("-7"), true}}});
        // A semicolon in a cell is doubled because it separates fields in SYLK, and CR and LF each
        // become a blank. A cell flagged as a number goes out bare only if it reads as one: 12.50
        // does, 1 OR 1 is quoted. The empty cell writes no record, so row 4 has only X2.
        QCOMPARE(sheet, QStringLiteral("ID;PTallyhall\r\n"
                                       "C;Y1;X1;K\"Name\"\r\nC;Y1;X2;K\"Amount\"\r\n"
                                       "C;Y2;X1;K\"a;;b  c\"\r\nC;Y2;X2;K12.50\r\n"
                                       "C;Y3;X1;K\"x\"\r\nC;Y3;X2;K\"1 OR 1\"\r\n"
                                       "C;Y4;X2;K-7\r\n"
                                       "E\r\n"));
    }

    void stringResources()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        QStringList list;
        QString text;
        // Index 0 loads the whole resource into the list.
        LoadZorvanResource(QStringLiteral("TKQBKEYWORDS"), 0, &list, text);
        QCOMPARE(list.size(), 364);
        LoadZorvanResource(QStringLiteral("TKZWOBJECTS"), 0, &list, text);
        // The list is added to, not replaced: 364 strings from before plus 23 new ones.
        QCOMPARE(list.size(), 364 + 23);
        QCOMPARE(list.last(), QStringLiteral("MEMO"));
        LoadZorvanResource(QStringLiteral("TKZWPROPERTIES"), 102, nullptr, text);
        QCOMPARE(text, QStringLiteral("DataModel"));
        LoadZorvanResource(QStringLiteral("TKZWPROPERTIES"), 1, nullptr, text);
        QCOMPARE(text, QStringLiteral("Across"));
        QCOMPARE(prompts.prompts().size(), 0);

        // The expected message must be lined up before the call that shows it.
        prompts.expectMessage(mrOk);
        // TKZWOBJECTS holds 23 strings, so 24 is one past the end: a message appears and text,
        // still Across from above, is emptied.
        LoadZorvanResource(QStringLiteral("TKZWOBJECTS"), 24, nullptr, text);
        QVERIFY(text.isEmpty());
        QCOMPARE(prompts.messageTexts(),
                 QStringList{"Error: String [24] does not exist in resource [TKZWOBJECTS]"});
        try {
            LoadZorvanResource(QStringLiteral("TKQBWORDS"), 1, nullptr, text);
            QFAIL("an unknown resource was served");
        } catch (const EkqbError &error) {
            QCOMPARE(error.Message(),
                     QStringLiteral("Error: Cannot find string resource [TKQBWORDS]"));
        }
    }
};

QTEST_APPLESS_MAIN(UtilTest)
#include "tst_qt_util.moc"
