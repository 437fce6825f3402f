// The automatic-letter rules apart from the windows: the list's display SQL per filter, the
// display columns the Hide switches leave, the Send menu per template and switch, the repair
// statements for an older table, and the editor's document names.

#include "output/core/AutoLetterTemplates.h"

#include <QtTest>

using namespace autoletters;

// Calls the rule functions directly, with no window or database. Qt Test pairs a function with the
// one named after it plus _data and runs it once per row, so a new rule case usually needs just
// another row. The object keeps no state between rows.
class AutoLetterRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void displaySql_data();
    void displaySql();
    void displayColumns_data();
    void displayColumns();
    void letterMenu_data();
    void letterMenu();
    void repairStatements();
    void documentNames_data();
    void documentNames();
    void storedNames();
};

void AutoLetterRulesTest::displaySql_data()
{
    QTest::addColumn<bool>("byType");
    QTest::addColumn<bool>("hideMergeType");
    // The filter travels as an int and is turned back into its enum in displaySql.
    QTest::addColumn<int>("mergeType");
    QTest::addColumn<QString>("sql");
    const QString head = QStringLiteral("Select * from Auto_Letter\n");
    const QString tail = QStringLiteral("Order by Auto_Letter_Code");
    // With no type and both merge types wanted there is no condition, so no Where line appears.
    QTest::newRow("both") << false << false << int(mtfBoth) << head + tail;
    // A letter marked B suits both uses, so the group filter and the individual filter each let it
    // through.
    QTest::newRow("group") << false << false << int(mtfGroup)
                           << head + "Where Merge_Type in ('G', 'B')\n" + tail;
    QTest::newRow("indiv") << false << false << int(mtfIndiv)
                           << head + "Where Merge_Type in ('I', 'B')\n" + tail;
    // The first condition brings the Where and the second joins with "and". The type is a
    // parameter and not pasted text, so a quote within a type code cannot break the statement.
    QTest::newRow("type and indiv")
        << true << false << int(mtfIndiv)
        << head + "Where Auto_Letter_Type_Code = :Auto_Letter_Type_Code\n" +
               "and Merge_Type in ('I', 'B')\n" + tail;
    // A hidden merge type switches its condition off, even though the group filter is still passed
    // in.
    QTest::newRow("merge type hidden") << true << true << int(mtfGroup)
                                       << head +
                                              "Where Auto_Letter_Type_Code = "
                                              ":Auto_Letter_Type_Code\n" +
                                              tail;
}

void AutoLetterRulesTest::displaySql()
{
    QFETCH(bool, byType);
    QFETCH(bool, hideMergeType);
    QFETCH(int, mergeType);
    QFETCH(QString, sql);
    // The whole text is compared, line breaks included, so a change in layout fails here too.
    QCOMPARE(LetterDisplaySQL(byType, hideMergeType, MergeTypeFilter(mergeType)), sql);
}

void AutoLetterRulesTest::displayColumns_data()
{
    QTest::addColumn<bool>("hideReminder");
    QTest::addColumn<bool>("hideType");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("none") << false << false
                          << QStringList{"Description", "Auto_Letter_Type_Code", "Merge_Type",
                                         "Next_Print_Date"};
    // The first switch takes out Merge_Type, while Next_Print_Date stays in all four rows.
    QTest::newRow("reminder") << true << false
                              << QStringList{"Description", "Auto_Letter_Type_Code",
                                             "Next_Print_Date"};
    QTest::newRow("type") << false << true
                          << QStringList{"Description", "Merge_Type", "Next_Print_Date"};
    QTest::newRow("both") << true << true << QStringList{"Description", "Next_Print_Date"};
}

void AutoLetterRulesTest::displayColumns()
{
    QFETCH(bool, hideReminder);
    QFETCH(bool, hideType);
    QFETCH(QStringList, columns);
    const QStringList all{"Description", "Auto_Letter_Type_Code", "Merge_Type", "Next_Print_Date"};
    // The columns that remain must keep their order, since lists are equal only position by
    // position.
    QCOMPARE(TrimDisplayFields(all, hideReminder, hideType), columns);
    // A short list loses nothing it does not have.
    QCOMPARE(TrimDisplayFields({"Description"}, hideReminder, hideType),
             QStringList{"Description"});
}

void AutoLetterRulesTest::letterMenu_data()
{
    // Facts: query, source, message, address. Hides: e-mail, e-mail merge, document. Expected:
    // "vVeE" per group, upper case = on (visible, enabled) for document, e-mail merge, message.
    QTest::addColumn<QString>("facts");
    // The letters stand for E, M and D in that order; another character, here a dash, leaves the
    // switch off.
    QTest::addColumn<QString>("hides");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("emailMerge");
    QTest::addColumn<QString>("message");
    QTest::newRow("everything") << "QSMA"
                                << "---"
                                << "VE"
                                << "VE"
                                << "VE";
    // Without a source document the document and the e-mail merge are greyed but still shown. The
    // plain message does not use the document and stays available.
    QTest::newRow("no source, message kept") << "Q-MA"
                                             << "---"
                                             << "Ve"
                                             << "Ve"
                                             << "VE";
    // The query supplies the people to write to, so without it none of the three can be used.
    QTest::newRow("no query") << "-SMA"
                              << "---"
                              << "Ve"
                              << "Ve"
                              << "Ve";
    // Printing needs no address, so only the two e-mail groups are disabled.
    QTest::newRow("no address") << "QSM-"
                                << "---"
                                << "VE"
                                << "Ve"
                                << "Ve";
    // The message text matters to the plain e-mail alone; a merged document can still be mailed.
    QTest::newRow("no message") << "QS-A"
                                << "---"
                                << "VE"
                                << "VE"
                                << "Ve";
    // Hiding and enabling are separate answers: both e-mail groups vanish, yet their facts are
    // complete and they stay enabled.
    QTest::newRow("e-mail hidden") << "QSMA"
                                   << "E--"
                                   << "VE"
                                   << "vE"
                                   << "vE";
    QTest::newRow("e-mail merge hidden") << "QSMA"
                                         << "-M-"
                                         << "VE"
                                         << "vE"
                                         << "VE";
    // Hiding the document takes the e-mail merge with it, because that sends the document. The
    // plain message remains.
    QTest::newRow("document hidden") << "QSMA"
                                     << "--D"
                                     << "vE"
                                     << "vE"
                                     << "VE";
}

void AutoLetterRulesTest::letterMenu()
{
    QFETCH(QString, facts);
    QFETCH(QString, hides);
    QFETCH(QString, document);
    QFETCH(QString, emailMerge);
    QFETCH(QString, message);
    // The characters are read by position, so a row needs four facts and three hides; a shorter
    // text would be read past its end.
    const TemplateFacts f{facts[0] == u'Q', facts[1] == u'S', facts[2] == u'M', facts[3] == u'A'};
    const LetterMenuState state =
        LetterMenu(f, hides[0] == u'E', hides[1] == u'M', hides[2] == u'D');
    // Turns a state into the two-letter code of the table, so {visible, not enabled} reads "Ve".
    const auto code = [](const MenuItemState &item) {
        return QString(item.Visible ? u'V' : u'v') + QString(item.Enabled ? u'E' : u'e');
    };
    QCOMPARE(code(state.Document), document);
    QCOMPARE(code(state.EmailMerge), emailMerge);
    QCOMPARE(code(state.EmailMessage), message);
}

// The columns passed in also lack DESCRIPTION and SELECT_QUERY, yet no statement is expected for
// them: the repair adds a limited set of columns and does not rebuild the whole table.
void AutoLetterRulesTest::repairStatements()
{
    // Only the missing columns, in their order, with the schema script's types; names match in
    // any case.
    QCOMPARE(AddMissingColumnsSQL({"auto_letter_code", "Email_As_Attachment", "CREATE_NOTE",
                                   "METHOD", "FREQUENCY", "REMINDER_DAY", "NEXT_PRINT_DATE"}),
             (QStringList{"Alter Table Auto_Letter Add MESSAGE_TEXT BLOB SUB_TYPE TEXT",
                          "Alter Table Auto_Letter Add MERGE_TYPE CHAR(1)",
                          "Alter Table Auto_Letter Add RECIPIENTS CHAR(1)"}));
    // One present column is not enough: a single absent field makes the answer true.
    QVERIFY(LacksFields(ListEditFields(), {"AUTO_LETTER_CODE"}));
    // RECIPIENTS belongs to the wizard: the list alone does not miss it.
    QStringList withoutRecipients = ListEditFields();
    // The list is compared with itself, so nothing may be missing. The next check shows that
    // RECIPIENTS was not in it to begin with.
    QVERIFY(!LacksFields(ListEditFields(), withoutRecipients));
    QVERIFY(!withoutRecipients.contains(QStringLiteral("RECIPIENTS")));
}

void AutoLetterRulesTest::documentNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("stored");
    // A bare name gets the extension of the merge method, .doc for the word processor and .rtf for
    // RTF.
    QTest::newRow("word, bare") << "Welcome" << int(mmWord) << "Welcome.doc";
    QTest::newRow("rtf, bare") << "Welcome" << int(mmRTF) << "Welcome.rtf";
    // An extension that was typed wins over the method, even one that neither method would give.
    QTest::newRow("own extension kept") << "Welcome.odt" << int(mmRTF) << "Welcome.odt";
    // Only the last part of the path is searched for an extension. The dot in v1.2 would otherwise
    // pass for one, and the name would stay without .doc.
    QTest::newRow("dotted folder, bare name")
        << "v1.2/Welcome" << int(mmWord) << "v1.2/Welcome.doc";
}

void AutoLetterRulesTest::documentNames()
{
    QFETCH(QString, typed);
    QFETCH(int, method);
    QFETCH(QString, stored);
    QCOMPARE(NewDocumentName(typed, TMergeMethod(method)), stored);
}

void AutoLetterRulesTest::storedNames()
{
    // A document within the document folder is stored by its bare name. The folder is compared
    // without regard to case, so Letters matches letters.
    QCOMPARE(StoredSourceName(QStringLiteral("/srv/Letters/Dues.rtf"), "/srv/letters/"),
             QStringLiteral("Dues.rtf"));
    // A document from elsewhere keeps its full path, as its name alone would be looked for in the
    // wrong folder.
    QCOMPARE(StoredSourceName(QStringLiteral("/srv/other/Dues.rtf"), "/srv/letters/"),
             QStringLiteral("/srv/other/Dues.rtf"));
    // The heading and the problems are parted by an empty line with CR LF line ends, and a problem
    // starts with two dashes.
    QCOMPARE(ProblemMessage({"A Code is required."}),
             QStringLiteral("To save this record, the following problems must be "
                            "corrected:\r\n\r\n-- A Code is required."));
}

// No widget is used, so the test runs without a display.
QTEST_GUILESS_MAIN(AutoLetterRulesTest)
#include "tst_output_autoletter_rules.moc"
