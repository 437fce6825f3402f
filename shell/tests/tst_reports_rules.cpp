// The report launcher's rules without widgets: report types by extension, the last-report list
// (de-duplication by file and action, push-out of the oldest), export file names, the record
// check in debug mode, the report pack's device per action, SQL line edits, and the site's
// stored procedures added to the data model.

#include "platform/core/Exception.h"
#include "platform/core/SettableEnvironment.h"
#include "framework/core/ReportLauncherRules.h"

#include <QtTest>

using namespace reportlauncher;

// Calls the launcher's free functions directly and compares their results, with no window or
// application object. A slot whose name ends in _data fills a table, and the slot with the same
// name minus that ending runs once per row of it. The remaining slots build their own input. The
// class has no fields, so nothing passes from one slot to another and each can be run alone.
class ReportRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void reportTypeByExtension_data();
    void reportTypeByExtension();
    void lastReportStack();
    void lastReportStackPushesOldestOut();
    void exportFileName_data();
    void exportFileName();
    void debugModeRecordCheck_data();
    void debugModeRecordCheck();
    void reportPackOutput_data();
    void reportPackOutput();
    void sqlLineEdit();
    void customProceduresContinueAfterAnError();
    void cacheFileExpandsEnvironment();
};

void ReportRulesTest::reportTypeByExtension_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    // The enum values travel through the table as int, so both sides of the later comparison are
    // cast to int and no metatype has to be declared for the enum.
    QTest::newRow("kzw") << "/r/dues.kzw" << int(rtZorvan);
    QTest::newRow("KZW in capitals") << "/r/DUES.KZW" << int(rtZorvan);
    QTest::newRow("rtm") << "/r/card.Rtm" << int(rtReportBuilder);
    QTest::newRow("raf") << "/r/saved.raf" << int(rtReportBuilderArchive);
    QTest::newRow("kqb") << "/r/members.kqb" << int(rtZorvanBriskQuery);
    QTest::newRow("other") << "/r/notes.txt" << int(rtUnknown);
    // The folder carries the known extension but the file name has none. A search for ".kzw"
    // anywhere in the path would wrongly give rtZorvan here.
    QTest::newRow("kzw only in the folder") << "/r.kzw/notes" << int(rtUnknown);
    QTest::newRow("none") << "" << int(rtUnknown);
}

void ReportRulesTest::reportTypeByExtension()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QCOMPARE(int(GetReportType(file)), type);
}

void ReportRulesTest::lastReportStack()
{
    // The entries exist as soon as the list is constructed: items[1] is read below after a single
    // add and has an empty caption.
    LastReportList items;
    QVERIFY(AddToLastReportStack(items, QStringLiteral("/r/a.kzw"), raPreview, true));
    // Same file and same action, so nothing is added and the result is false. The different last
    // argument does not make it a new entry, and items[0] keeps the RadioItem it got from the
    // first call.
    QVERIFY(!AddToLastReportStack(items, QStringLiteral("/r/a.kzw"), raPreview, false));
    QCOMPARE(items[1].Caption, QString());
    QVERIFY(items[0].RadioItem);

    // Another action on the same file is another entry; the older one moves down whole.
    QVERIFY(AddToLastReportStack(items, QStringLiteral("/r/a.kzw"), raPrint, false));
    QCOMPARE(items[0].Caption, QStringLiteral("/r/a.kzw"));
    QCOMPARE(items[0].Action, raPrint);
    QCOMPARE(items[0].Hint, QStringLiteral("Print this report"));
    // The last argument of the add ends up as RadioItem of the new entry: false for this one,
    // while the older entry keeps its true after moving to items[1].
    QVERIFY(!items[0].RadioItem);
    QVERIFY(items[0].Visible);
    QCOMPARE(items[1].Action, raPreview);
    QCOMPARE(items[1].Hint, QStringLiteral("Preview this report"));
    QVERIFY(items[1].RadioItem);

    // A caption the menu gave an accelerator still counts as the same file, and is not moved.
    items[1].Caption = QStringLiteral("&/r/a.kzw");
    QVERIFY(!AddToLastReportStack(items, QStringLiteral("/r/a.kzw"), raPreview, false));
    QCOMPARE(items[1].Caption, QStringLiteral("&/r/a.kzw"));
    // Each ampersand goes, the doubled pair included: "a&&b" becomes "ab" and not "a&b".
    QCOMPARE(StripAccelerators(QStringLiteral("&/r/a&&b.kzw")), QStringLiteral("/r/ab.kzw"));
}

void ReportRulesTest::lastReportStackPushesOldestOut()
{
    LastReportList items;
    // New entries go in at the top, so after six adds index k holds report 6 - k: index 0 has
    // 6.kzw, index 4 has 2.kzw, and 1.kzw has dropped off the end.
    for (int i = 1; i <= 6; ++i)
        AddToLastReportStack(items, QStringLiteral("/r/%1.kzw").arg(i), raPreview, false);
    QCOMPARE(items[0].Caption, QStringLiteral("/r/6.kzw"));
    QCOMPARE(items[4].Caption, QStringLiteral("/r/2.kzw"));
    for (const LastReportEntry &item : items)
        QVERIFY(item.Caption != QStringLiteral("/r/1.kzw"));
    // The oldest is gone for good: adding it again makes a new top entry.
    QVERIFY(AddToLastReportStack(items, QStringLiteral("/r/1.kzw"), raPreview, false));
}

void ReportRulesTest::exportFileName_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    QTest::newRow("simple") << "/fmt/dues.kzw"
                            << "csv"
                            << "/exp/dues.csv";
    // The name is cut at its first dot, not its last: "dues.2024.kzw" keeps "dues" and becomes
    // "dues.tab", not "dues.2024.tab".
    QTest::newRow("first dot") << "/fmt/dues.2024.kzw"
                               << "tab"
                               << "/exp/dues.tab";
    QTest::newRow("no dot") << "/fmt/dues"
                            << "dbf"
                            << "/exp/dues.dbf";
    // Only dots in the file name count. Cutting the whole path at its first dot would leave "/fm"
    // and lose the name.
    QTest::newRow("dot in folder") << "/fm.t/dues"
                                   << "txt"
                                   << "/exp/dues.txt";
}

void ReportRulesTest::exportFileName()
{
    QFETCH(QString, report);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    // The folder is passed with its closing slash and the extension without a dot. The function
    // supplies the dot and drops the report's own folder.
    QCOMPARE(ExportFileName(QStringLiteral("/exp/"), report, extension), expected);
}

void ReportRulesTest::debugModeRecordCheck_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("expected");
    const QStringList plain{QStringLiteral("tallyhall")};
    const QStringList user{QStringLiteral("tallyhall"), QStringLiteral("UserReports")};
    // With debug off the caller's value passes through unchanged. The next row pairs false with
    // UserReports to show that the parameter has no say then.
    QTest::newRow("debug off keeps true") << true << false << plain << true;
    QTest::newRow("debug off keeps false") << false << false << user << false;
    // With debug on the caller's value is ignored and the parameters decide: true without
    // UserReports gives false, and in the next row false with UserReports gives true.
    QTest::newRow("debug on never checks") << true << true << plain << false;
    QTest::newRow("debug on with UserReports") << false << true << user << true;
}

void ReportRulesTest::debugModeRecordCheck()
{
    QFETCH(bool, check);
    QFETCH(bool, debug);
    QFETCH(QStringList, params);
    QFETCH(bool, expected);
    QCOMPARE(EffectiveCheckForRecords(check, debug, params), expected);
}

void ReportRulesTest::reportPackOutput_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("sysdba");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QString>("textType");
    QTest::newRow("print") << int(raPrint) << false << "Printer" << false << "";
    // SYSDBA changes the device for printing only: a print goes to the screen, whereas the fixed
    // export below, also run as SYSDBA, still goes to its text file.
    QTest::newRow("print by SYSDBA previews") << int(raPrint) << true << "Screen" << false << "";
    QTest::newRow("preview") << int(raPreview) << false << "Screen" << false << "";
    QTest::newRow("comma") << int(raExportComma) << false << "TextFile" << true << "Comma";
    QTest::newRow("fixed") << int(raExportFixed) << true << "TextFile" << true << "Fixed";
    // An archive has its own device and leaves both the print-to-file flag and the text type
    // unset, unlike the two text exports.
    QTest::newRow("archive") << int(raExportArchive) << false << "ArchiveFile" << false << "";
}

void ReportRulesTest::reportPackOutput()
{
    QFETCH(int, action);
    QFETCH(bool, sysdba);
    QFETCH(QString, device);
    QFETCH(bool, toFile);
    QFETCH(QString, textType);
    const ReportPackOutput out = ReportPackOutputFor(TzbvReportAction(action), sysdba);
    QCOMPARE(out.device, device);
    QCOMPARE(out.allowPrintToFile, toFile);
    QCOMPARE(out.textFileType, textType);
}

void ReportRulesTest::sqlLineEdit()
{
    QStringList lines{QStringLiteral("select *"), QStringLiteral("from MEMBER")};
    EditSQLLine(lines, 1, QStringLiteral("from EMPLOYER"));
    QCOMPARE(lines.at(1), QStringLiteral("from EMPLOYER"));
    // The list has two lines, so 0 and 1 are valid; -1 and 2 are the nearest indexes outside on
    // either side.
    for (int bad : {-1, 2}) {
        try {
            EditSQLLine(lines, bad, QStringLiteral("x"));
            QFAIL("a line outside the SQL was edited");
        } catch (const Exception &E) {
            QCOMPARE(E.Message(), SSQLEditError);
        }
    }
}

void ReportRulesTest::customProceduresContinueAfterAnError()
{
    // The failing procedure stands first on purpose of the check: DUES_PROC can only arrive in the
    // added list if the loop goes on after the exception.
    const QList<CustomProcedureRow> rows = {
        {QStringLiteral("BROKEN_PROC"), true, QStringLiteral("F")},
        {QStringLiteral("DUES_PROC"), true, QStringLiteral("F")},
        {QStringLiteral("UNREVIEWED_A"), false, QString()},
        {QStringLiteral("UNREVIEWED_B"), false, QString()},
    };
    QStringList added, messages;
    const int counted = AddCustomProcedures(
        rows,
        [&](const QString &name) {
            // Throws before the name is appended, so a failed procedure never shows up in the
            // added list.
            if (name == QLatin1String("BROKEN_PROC"))
                throw Exception(QStringLiteral("no such procedure"));
            added << name;
        },
        [&](const QString &message) { messages << message; });
    QCOMPARE(counted, 2);
    QCOMPARE(added, QStringList{QStringLiteral("DUES_PROC")});
    // Messages are compared in order: the failure with the exception's text comes first, then the
    // general notice, which appears once although two rows have false as their second value.
    QCOMPARE(messages,
             (QStringList{QStringLiteral("Could not add procedure BROKEN_PROC to the quick report "
                                         "data model. Error message: no such procedure"),
                          SCustomTablesMayBeMissing}));
}

void ReportRulesTest::cacheFileExpandsEnvironment()
{
    SettableEnvironment environment;
    // Declared after the environment it refers to, so it is destroyed first and never outlives it.
    EnvironmentScope scope(environment);
    environment.setVariable(QStringLiteral("AppData"), QStringLiteral("/home/u/AppData/Roaming"));
    // AppData ends in Roaming but the expected file lies under Local beside it, so the result must
    // be a resolved path and not just the variable's value with text appended.
    QCOMPARE(ExpandEnvironmentPath(AdvancedReportCacheFile),
             QStringLiteral("/home/u/AppData/Local/Rbuilder/RBuilder.ini"));
}

QTEST_APPLESS_MAIN(ReportRulesTest)
#include "tst_reports_rules.moc"
