// "Standard Reports" of the demo office as a clerk uses it: each layout entry of the catalogue is
// chosen, printed through the report manager's own output run on the real report pack to the
// program's PDF printer, its questions answered as a user would; the PDF is read back with
// pdftotext and must show a figure read from the same database (a member's name, an amount).

#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/CustReportManager.h"
#include "output/OutputInstall.h"
#include "output/ReportManager.h"
#include "output/core/ReportOutput.h"
#include "output/core/zbvPrinter.h"
#include "output/tests/ReportManagerUiSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "reportwriter/zorvviewer.h"
#include "reportwriter/ReportWriterInstall.h"
#include "querytool/core/kqbBriskQuery.h"
#include "reportwriter/kzwReportPack.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
using namespace output;

namespace {

// Runs pdftotext and answers the pages as text. A run that doesn't finish within 30 seconds or
// ends with an error gives a marker text instead, which holds none of the expected figures, so the
// caller's checks fail and print it.
QString reportPdfText(const QString &file)
{
    QProcess p;
    // "-layout" keeps words of one printed line together on one text line, which figures made of
    // several words need; the final "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    // The PDF's fonts draw "ff", "fi" and "fl" as one glyph, which comes back as a ligature.
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Without this, a name or heading with one of these letter pairs, such as "Offshore", would
    // not be found although it is printed.
    for (const auto &[ligature, letters] : {std::pair{u'\uFB00', "ff"}, std::pair{u'\uFB01', "fi"},
                                            std::pair{u'\uFB02', "fl"}})
        text.replace(QChar(ligature), QLatin1String(letters));
    return text;
}

// Writes a database number the way the reports print it: "1234.5" becomes "1,234.50". The English
// locale is fixed so the separators don't follow the machine. An empty value counts as 0 and gives
// "0.00".
QString amount(const QString &value)
{
    return QLocale(QLocale::English).toString(value.toDouble(), 'f', 2);
}

// Uses the program's own date conversion, so a date typed as an answer and the same date looked
// for on the page follow the same format settings.
QString shortDate(const QDate &date)
{
    return DateToStr(TDateTime::fromDate(date));
}

/// The edition's manager with the test's report folders; the desktop opens nothing.
class StandardManager : public TReportManagerForm
{
public:
    StandardManager(QWidget *owner, const ReportFolders &folders, const QString &importExport)
        : TReportManagerForm(owner), m_folders(folders), m_importExport(importExport)
    {
    }
    void OpenOutputFile(const QString &) override {}

protected:
    // Fills the inherited folder fields from the test's values, so the manager works on the
    // layouts copied by initTestCase and not on an installed program's folders.
    void ReadFolders() override
    {
        Folders = m_folders;
        ImportExportDirectory = m_importExport;
    }

private:
    ReportFolders m_folders;
    QString m_importExport;
};

} // namespace

// The database, connection, printer routing and main window are built once in initTestCase and
// shared by all rows. QtTest then calls each _data function, which queries that database for the
// figures to expect, before init runs for the row. A row goes through printEntry, which opens a
// manager, selects the entry, sets its page and prints to a new PDF; cleanup frees the manager and
// checks for unexpected prompts.
class OutputStandardReportsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void entryPrintsDatabaseFigures_data();
    void entryPrintsDatabaseFigures();
    void editionEntryPrintsDatabaseFigures_data();
    void editionEntryPrintsDatabaseFigures();
    void cancelledQuestionPrintsNothing();
    void badDateIsRefused();

private:
    QStringList row(const QString &sql) const;
    StandardManager *openManager();
    void select(const QString &item);
    /// Prints the entry to a new PDF file and answers its text; `settings` ("control=value")
    /// are set on the entry's settings page first.
    QString printEntry(const QString &item, const QStringList &answers,
                       const QStringList &settings = {});
    void applySettings(const QStringList &settings);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_owner and so destroyed before it; the owner never finds a connection that
    // has already gone.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_files;
    ReportFolders m_reportFolders;
    QString m_importExport;
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
    // A guarded pointer, because the manager is a child of the main window: it turns null if the
    // window takes the manager with it, and cleanup can test it.
    QPointer<StandardManager> m_manager;
    // Raised before each use, so the files are printed1.pdf, printed2.pdf and so on. A row can't
    // read the PDF of an earlier row by mistake.
    int m_printed = 0;
};

// Answers only the first row, with padding blanks trimmed so that fixed-width columns match
// printed text. No row gives an empty list, which is why callers check the size before indexing or
// use value(), which answers an empty string past the end.
QStringList OutputStandardReportsDbTest::row(const QString &sql) const
{
    const QList<QStringList> rows = m_db->queryRows(sql, QString());
    QStringList result = rows.isEmpty() ? QStringList() : rows.first();
    for (QString &value : result)
        value = value.trimmed();
    return result;
}

// Order matters here: registry and prompts are redirected first, then the missing rows are added,
// the program connects and installs its services, the printer is routed, the layouts are copied,
// and the main window comes last. The _data functions depend on the rows added here, so a changed
// id, name or amount must be changed there too.
void OutputStandardReportsDbTest::initTestCase()
{
    InstallReportManager();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Registry values go to the temporary folder, so the PDF target that the tests write doesn't
    // land in the user's own settings.
    TRegistry::SetStorageDirectory(m_files.path());
    SetPromptService(&m_prompts);

    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true);
    // What the demo office has not yet produced: a posting batch's error, an automatic
    // activity's error, and checks prepared by an automatic check definition (one exported).
    const QStringList members =
        row(QStringLiteral(
                "SELECT LIST(MEMBER_TABLE_ID) FROM (SELECT FIRST 2 MEMBER_TABLE_ID FROM MEMBER "
                "WHERE MEMBER_ID IS NOT NULL ORDER BY MEMBER_TABLE_ID)"))
            .value(0)
            .split(u',');
    // LIST joins the two ids into one value, for example "12,15", which split turns back into two
    // entries. The inserts below index both, so fewer than two must stop the set-up here.
    QCOMPARE(members.size(), 2);
    // The id 97001 is fixed because the "Batch Errors" row types it as its answer and looks for
    // the batch code on the page.
    run(*m_db, QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                              "BATCH_CODE, BATCH_DATE, BATCH_PERIOD, BATCH_OWNER) VALUES (97001, "
                              "'ERR BATCH', CURRENT_DATE, '2025-06-30', 'DEMO')"));
    run(*m_db, QStringLiteral("INSERT INTO BATCH_ERROR (BATCH_ERROR_TABLE_ID, "
                              "TRANSACTION_BATCH_TABLE_ID, TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                              "ERRORSTRING) VALUES (97001, 97001, 0, %1, 'Paid thru date beyond "
                              "the dues period')")
                   .arg(members.at(0)));
    run(*m_db, QStringLiteral("INSERT INTO AUTO_ACTIVITY (AUTO_ACTIVITY_CODE, DESCRIPTION) "
                              "VALUES ('RENEWAL NOTE', 'Renewal reminders')"));
    // The "Activity Errors" row expects text from both tables: the description from the definition
    // above and the message from this error.
    run(*m_db, QStringLiteral("INSERT INTO AUTO_ACTIVITY_ERROR (AUTO_ACTIVITY_ERROR_ID, "
                              "AUTO_ACTIVITY_CODE, MEMBER_TABLE_ID, ERROR_MESSAGE, ERROR_DATE) "
                              "VALUES (1, 'RENEWAL NOTE', %1, 'No mailing address on file', "
                              "CURRENT_DATE)")
                   .arg(members.at(1)));
    run(*m_db, QStringLiteral("INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, DESCRIPTION) VALUES "
                              "('STRIKE PAY', 'Strike pay')"));
    run(*m_db, QStringLiteral("INSERT INTO AUTO_CHECK (AUTO_CHECK_CODE, DESCRIPTION) VALUES "
                              "('BENEFIT', 'Benefit')"));
    // A template for one check. The first two arg calls fill %1 and %2 with the check and member
    // ids; the last one fills %3 to %6 together with definition code, amount, exported flag and
    // last name.
    const QString check = QStringLiteral(
        "INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, AUTO_CHECK_CODE, "
        "CREATION_DATE, CHECK_DATE, CHECK_AMOUNT, EXPORTED, LAST_NAME, FIRST_NAME) VALUES (%1, "
        "%2, '%3', CURRENT_DATE, CURRENT_DATE, %4, '%5', '%6', 'Pat')");
    // The four checks separate the filters. Ardent and Bellamy make up the open STRIKE PAY checks,
    // 1234.50 + 250.25 = 1484.75. Cobbold has the same definition but is marked exported, and
    // Dunmore is open but belongs to BENEFIT, so it may show only when all definitions are
    // printed.
    run(*m_db, check.arg(97001).arg(members.at(0)).arg("STRIKE PAY", "1234.50", "F", "Ardent"));
    run(*m_db, check.arg(97002).arg(members.at(1)).arg("STRIKE PAY", "250.25", "F", "Bellamy"));
    run(*m_db, check.arg(97003).arg(members.at(1)).arg("STRIKE PAY", "99.00", "T", "Cobbold"));
    run(*m_db, check.arg(97004).arg(members.at(0)).arg("BENEFIT", "77.00", "F", "Dunmore"));

    // A member paid in a posting batch with a dues paid-thru date on file, which batch labels
    // print.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                              "PAID_THRU_DATE) SELECT FIRST 1 T.MEMBER_TABLE_ID, 'D', "
                              "'2025-06-30' FROM MEMBER_TRANSACTION T WHERE "
                              "T.TRANSACTION_BATCH_TABLE_ID IS NOT NULL ORDER BY "
                              "T.TRANSACTION_TABLE_ID"));
    // A pilot station, which the demo office does not have, with two of its pilots.
    run(*m_db, QStringLiteral("INSERT INTO PORT_CODE (PORT_CODE, PORT_DESCRIPTION, "
                              "MEMBER_DIVISION_CODE) VALUES ('21', 'Pilot station 21', '2')"));
    // Both members become active and move to the new station, which gives the "Pilot Invoice" row
    // its count of 2.
    run(*m_db, QStringLiteral("UPDATE MEMBER SET PORT_CODE = '21', MEMBER_STATUS_CODE = 'A' "
                              "WHERE MEMBER_TABLE_ID IN (%1, %2)")
                   .arg(members.at(0), members.at(1)));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // m_connection stays the owner; AppDB only points to the same connection, so it is valid no
    // longer than that.
    AppDB = m_connection.get();

    InstallOutput();
    InstallKzwReportPack();
    // The report writer's stored reports, as the program installs them: their statements run
    // through the query tool and read their tables through its data model.
    InstallReportWriter();
    InstallQueryTool();
    TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
    InstallZorvViewer();
    // The report writer's print dialog is answered as a clerk does: Print, on the printer the
    // office routed.
    SetPrintDialogHook([](QPrinter *) { return true; });
    TkqbDataModel &model = InstalledQorlDataModel()->Model();
    // AddTable answers a negative number when it can't add a table. Stopping here with the model's
    // own message is clearer than a stored report that later prints without data.
    for (const char *table :
         {"TRANSACTION_BATCH", "MEMBER_TRANSACTION", "PAYMENT", "PAYMENT_TYPE", "PAYMENT_OTHER",
          "MEMBER"})
        QVERIFY2(model.AddTable(framework::MainDatabaseName, QString::fromLatin1(table), false) >=
                     0,
                 qPrintable(model.ErrorMessage));
    ResetPrinterProcessState({});
    // Both folders must be set before the printer is routed, because routing a job saves the
    // settings file at once and would otherwise write it elsewhere.
    PrinterControl().SetDirectoryName(m_files.path());
    PrinterControl().SetIniDirectory(m_files.path());
    // The office prints its reports on the program's PDF printer.
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports,
                                          zbv_printer_files::DefaultPdfPrinter);

    // The layouts the program ships, where the demo set-up puts them.
    m_reportFolders = outputtest::makeReportFolders(m_files);
    // The trailing slash is added by hand because filePath answers the folder name without one.
    m_importExport = m_files.filePath(QStringLiteral("export")) + QLatin1Char('/');
    QDir().mkpath(m_importExport);
    // TH_SOURCE_DIR must name the source tree. If it is unset the path shrinks to "/dues/reports",
    // and where no such folder exists the loop below copies nothing and reports nothing.
    const QDir shipped(qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports"));
    // QFile::copy doesn't overwrite, so the target folder must not already hold a layout of the
    // same name.
    for (const QString &file :
         shipped.entryList({QStringLiteral("*.rtm"), QStringLiteral("*.kzw")}, QDir::Files))
        QVERIFY(QFile::copy(shipped.filePath(file), m_reportFolders.Standard + u'/' + file));
    m_main = outputtest::showMainFrame();
}

// Takes things down in the reverse of their use: the print dialog hook, then the main window and
// connection, and the database last, when the program no longer reads from it.
void OutputStandardReportsDbTest::cleanupTestCase()
{
    SetPrintDialogHook({});
    // The shared closing helper expects a fake printer system to dispose of. This test prints on
    // the program's PDF printer and has none, so it passes an empty pointer.
    std::unique_ptr<outputtest::FakePrinterSystem> noPrinters;
    outputtest::closeReportManagerProgram(m_main, noPrinters, m_connection);
    m_db.reset();
}

// Runs before every row. The prompts are cleared so that the questions recorded and the counts
// checked belong to this row alone.
void OutputStandardReportsDbTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
}

void OutputStandardReportsDbTest::cleanup()
{
    // The manager is freed and waiting events are handled while INIForm and FormUtility still
    // exist, since closing the form may still use them.
    if (m_manager)
        m_manager->Free();
    QCoreApplication::processEvents();
    // A row whose figures all matched still fails here if the program showed a prompt that nobody
    // had announced.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    delete FormUtility;
    delete INIForm;
}

// Creates the manager as a child of the main window; m_manager only watches it, and cleanup frees
// it. The events are processed before returning so that the shown form has settled when select
// looks for its entry.
StandardManager *OutputStandardReportsDbTest::openManager()
{
    m_manager = new StandardManager(m_main, m_reportFolders, m_importExport);
    m_manager->DoCreate();
    m_manager->Show();
    QCoreApplication::processEvents();
    return m_manager;
}

// The steps depend on each other: the entry's page must be active first, because CurrentListView
// answers the list of the active page. The old selection is then cleared so that RunSelected finds
// this one entry and no other.
void OutputStandardReportsDbTest::select(const QString &item)
{
    TzbvReportControl *control = m_manager->zbvReportControl1;
    TzbvReportListItem *entry = control->GetItemByName(item);
    QVERIFY2(entry && entry->Group(), qPrintable(item));
    control->SetActivePage(entry->Group()->TabSheet());
    control->CurrentListView()->clearSelection();
    entry->ListItem()->setSelected(true);
}

// Each setting is "control=value", with the control found by object name inside the manager. The
// type of control decides how the value is read: "rgDivision=0" picks the first radio button,
// "RequestedSinceDate=2025-03-01" is read as an ISO date, and "PilotPortLookup=21" is a code.
// Another type of control fails the row instead of being skipped.
void OutputStandardReportsDbTest::applySettings(const QStringList &settings)
{
    for (const QString &setting : settings) {
        const QString name = setting.section(u'=', 0, 0);
        // Takes everything after the first equals sign, so a value may itself contain one.
        const QString value = setting.section(u'=', 1);
        QWidget *control = m_manager->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        if (auto *group = qobject_cast<TRadioGroup *>(control))
            group->SetItemIndex(value.toInt());
        else if (auto *picker = qobject_cast<TDateTimePicker *>(control))
            picker->SetDate(TDateTime::fromDate(QDate::fromString(value, Qt::ISODate)));
        else if (auto *lookup = qobject_cast<TEditionLookup *>(control))
            lookup->SetCode(value);
        else
            QFAIL(qPrintable(name));
    }
}

// The target file and the answers must be ready before RunSelected, which asks its questions
// during the call. Settings come after the selection because they belong to the selected entry's
// page. If no file appears, a marker text is returned that contains none of the expected figures.
QString OutputStandardReportsDbTest::printEntry(const QString &item, const QStringList &answers,
                                                const QStringList &settings)
{
    const QString file = m_files.filePath(QStringLiteral("printed%1.pdf").arg(++m_printed));
    {
        // The block closes the registry key before the manager runs. The values tell the PDF
        // printer which file to write and spare the row a file name question.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("1"));
        registry.WriteString(reportlauncher::OutputFileValue, file);
    }
    for (const QString &answer : answers)
        m_prompts.expectInput(answer);
    StandardManager *manager = openManager();
    select(item);
    applySettings(settings);
    manager->RunSelected(pmPrint);
    return QFile::exists(file) ? reportPdfText(file) : QStringLiteral("<no PDF>");
}

// Each row names an entry, the questions it must ask in order, the answers to them, and texts that
// must or must not be printed. Expected names and amounts are mostly queried here, so the rows
// don't depend on the exact contents of the demo data.
void OutputStandardReportsDbTest::entryPrintsDatabaseFigures_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("figures"); // each must show on the printed pages
    QTest::addColumn<QStringList>("absent");  // none may

    // The questions show the date format in brackets. Building the words from the current setting
    // keeps the comparison right whatever short date format is in force.
    const QString dateWords = QStringLiteral(" (") + FormatSettings.ShortDateFormat + u')';

    // A payment's receipt by its transaction: the member and the amount paid.
    QStringList r = row(QStringLiteral(
        "SELECT FIRST 1 T.TRANSACTION_TABLE_ID, M.LAST_NAME, P.PAYMENT_AMOUNT "
        "FROM MEMBER_TRANSACTION T JOIN MEMBER M ON M.MEMBER_TABLE_ID = T.MEMBER_TABLE_ID "
        "JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
        "WHERE P.PAYMENT_AMOUNT > 0 ORDER BY T.TRANSACTION_TABLE_ID DESC"));
    // An empty result must stop the function here, because r[0] to r[2] below would read past the
    // end of the list.
    QVERIFY2(r.size() == 3, "the demo office has a payment");
    QTest::newRow("Receipt") << QStringLiteral("Receipt") << QStringList{"Transaction ID:"}
                             << QStringList{r[0]} << QStringList{r[1], amount(r[2])}
                             << QStringList();

    // A charge's waiver receipt.
    r = row(QStringLiteral(
        "SELECT FIRST 1 C.CHARGE_TABLE_ID, M.LAST_NAME, C.CHARGE_AMOUNT FROM CHARGE C "
        "JOIN MEMBER M ON M.MEMBER_TABLE_ID = C.MEMBER_TABLE_ID WHERE C.CHARGE_AMOUNT > 0 "
        "ORDER BY C.CHARGE_TABLE_ID"));
    QVERIFY2(r.size() == 3, "the demo office has a charge");
    QTest::newRow("Waiver Receipt")
        << QStringLiteral("Waiver Receipt") << QStringList{"Waiver charge ID:"} << QStringList{r[0]}
        << QStringList{r[1], amount(r[2])} << QStringList();

    // A political fund contribution.
    r = row(QStringLiteral(
        "SELECT FIRST 1 R.PCF_RECEIPT_TABLE_ID, M.LAST_NAME, R.AMOUNT FROM PCF_RECEIPT R "
        "JOIN MEMBER M ON M.MEMBER_TABLE_ID = R.MEMBER_TABLE_ID ORDER BY R.PCF_RECEIPT_TABLE_ID"));
    QVERIFY2(r.size() == 3, "the demo office has a PCF receipt");
    QTest::newRow("PCF Receipt") << QStringLiteral("PCF Receipt") << QStringList{"PCF receipt ID:"}
                                 << QStringList{r[0]} << QStringList{r[1], amount(r[2])}
                                 << QStringList();

    // The labels of a posting batch: a member paid in it with a paid-thru date on file.
    r = row(QStringLiteral(
        "SELECT FIRST 1 B.TRANSACTION_BATCH_TABLE_ID, M.LAST_NAME FROM TRANSACTION_BATCH B "
        "JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID "
        "JOIN MEMBER M ON M.MEMBER_TABLE_ID = T.MEMBER_TABLE_ID "
        "JOIN MEMBER_PAYMENT_DATE MP ON MP.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID "
        "AND MP.CHARGE_CODE = 'D' ORDER BY B.TRANSACTION_BATCH_TABLE_ID, T.TRANSACTION_NUMBER"));
    // The query can only succeed because initTestCase gave a member paid in a batch a paid-thru
    // date with charge code 'D'; the join leaves out everyone else.
    QVERIFY2(r.size() == 2, "the demo office has a posted batch");
    QTest::newRow("Batch Labels") << QStringLiteral("Batch Labels") << QStringList{"Batch ID:"}
                                  << QStringList{r[0]} << QStringList{r[1]} << QStringList();

    // The errors of a posting batch.
    r = row(QStringLiteral("SELECT M.LAST_NAME FROM BATCH_ERROR E JOIN MEMBER M "
                           "ON M.MEMBER_TABLE_ID = E.MEMBER_TABLE_ID WHERE E.BATCH_ERROR_TABLE_ID "
                           "= 97001"));
    // value(0) is safe even when the query finds nothing; the empty figure it gives is then
    // refused by the test function.
    QTest::newRow("Batch Errors") << QStringLiteral("Batch Errors") << QStringList{"Batch ID:"}
                                  << QStringList{"97001"}
                                  << QStringList{r.value(0), "Paid thru date beyond", "ERR BATCH"}
                                  << QStringList();

    // The errors of an automatic activity.
    QTest::newRow("Activity Errors")
        << QStringLiteral("Activity Errors") << QStringList{"Automatic activity code:"}
        << QStringList{"RENEWAL NOTE"} << QStringList{"Renewal reminders", "No mailing address"}
        << QStringList();

    // Prepared checks not yet exported: all definitions, or one.
    r = row(QStringLiteral("SELECT COUNT(*), SUM(CHECK_AMOUNT) FROM MEMBER_CHECK "
                           "WHERE COALESCE(EXPORTED, 'F') <> 'T'"));
    // The empty answer is a real answer, not a missing one: it asks for all definitions. Count and
    // total are queried because the database may hold other open checks; a check with no exported
    // flag counts as open, as COALESCE turns NULL into 'F'.
    QTest::newRow("Prepared Checks, all")
        << QStringLiteral("Prepared Checks")
        << QStringList{"Check definition code (empty for all):"} << QStringList{""}
        << QStringList{"Ardent", "Bellamy", "Dunmore", "Number of Checks: " + r.value(0),
                       amount(r.value(1))}
        << QStringList{"Cobbold"};
    // Here the figures can be fixed, since only the checks added in initTestCase use this
    // definition: two open ones with a total of 1,484.75.
    QTest::newRow("Prepared Checks, one definition")
        << QStringLiteral("Prepared Checks")
        << QStringList{"Check definition code (empty for all):"} << QStringList{"STRIKE PAY"}
        << QStringList{"Ardent", "Bellamy", "Number of Checks: 2", "1,484.75"}
        << QStringList{"Cobbold", "Dunmore"};

    // The check-off clean-up: members whose last check-off payment is before the cut-off.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // Picks the first member by name who is in check-off and has a negative balance. With tomorrow
    // as the cut-off, a payment made today still counts as before it, so a recent payment can't
    // take the member off the list.
    r = row(
        QStringLiteral("SELECT FIRST 1 M.LAST_NAME FROM MEMBER M JOIN MEMBER_CHARGE_STATUS S "
                       "ON S.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND S.CHARGE_CODE = 'A' "
                       "WHERE M.MEMBER_STATUS_CODE = 'A' AND M.DUES_CHECK_OFF = 'T' "
                       "AND M.MEMBER_TYPE_CODE IN ('MEMBER', 'APPLICANT') AND M.DUES_AMOUNT > 0.01 "
                       "AND S.CHARGE_BALANCE < -0.01 ORDER BY M.LAST_NAME, M.FIRST_NAME, M.MI"));
    QVERIFY2(r.size() == 1, "the demo office has a member behind with check-off dues");
    QTest::newRow("DCO Cleanup") << QStringLiteral("DCO Cleanup")
                                 << QStringList{"No DCO payment received since" + dateWords + ":",
                                                "Local union label:"}
                                 << QStringList{shortDate(tomorrow), "Local 4242"}
                                 << (QStringList{"Local 4242", shortDate(tomorrow)} + r)
                                 << QStringList();

    // The year-end balance adjustments the database proposes.
    const QDate yearEnd(QDate::currentDate().year(), 12, 31);
    // The date goes into the statement in ISO form, while the question below is answered with the
    // same day in the program's short format.
    r = row(QStringLiteral(
                "SELECT FIRST 1 M.LAST_NAME, G.ADJUSTMENT_AMOUNT FROM "
                "GET_BALANCE_ADJUSTMENTS('%1', NULL, "
                "NULL) G JOIN MEMBER M ON M.MEMBER_TABLE_ID = G.MEMBER_TABLE_ID "
                "ORDER BY G.MEMBER_DIVISION_CODE, G.EMPLOYER_CODE, M.LAST_NAME, M.FIRST_NAME")
                .arg(yearEnd.toString(Qt::ISODate)));
    QVERIFY2(r.size() == 2, "the demo office has a year-end adjustment");
    // r.mid(0, 1) takes the member's name only; the queried adjustment amount is not looked for on
    // the page.
    QTest::newRow("Balance Adjustment")
        << QStringLiteral("Balance Adjustment") << QStringList{"Year end date" + dateWords + ":"}
        << QStringList{shortDate(yearEnd)}
        << (QStringList{QString::number(yearEnd.year())} + r.mid(0, 1)) << QStringList();

    // A charge batch's adjustments of inactive members.
    r = row(QStringLiteral(
        "SELECT FIRST 1 C.CHARGE_BATCH_TABLE_ID, M.LAST_NAME, B.BATCH_CODE FROM CHARGE C "
        "JOIN CHARGE_BATCH B ON B.CHARGE_BATCH_TABLE_ID = C.CHARGE_BATCH_TABLE_ID "
        "JOIN MEMBER M ON M.MEMBER_TABLE_ID = C.MEMBER_TABLE_ID ORDER BY C.CHARGE_BATCH_TABLE_ID"));
    QVERIFY2(r.size() == 3, "the demo office has a charge batch");
    // The batch id is the answer; r.mid(1) leaves the member's last name and the batch code as the
    // figures.
    QTest::newRow("Inactive Adjustments")
        << QStringLiteral("Inactive Adjustments") << QStringList{"Charge batch ID:"}
        << QStringList{r[0]} << r.mid(1) << QStringList();

    // The short tax statement of one member for last year.
    const int year = QDate::currentDate().year() - 1;
    // The two dates enclose one whole year with the end left out: a run in 2025 has year 2024 and
    // asks for payments from 1 January 2024 and before 1 January 2025. The member's id limits the
    // statement to one person.
    r = row(
        QStringLiteral("SELECT FIRST 1 M.MEMBER_TABLE_ID, M.LAST_NAME FROM MEMBER M JOIN CHARGE C "
                       "ON C.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID ORDER BY M.MEMBER_TABLE_ID"));
    QVERIFY2(r.size() == 2, "the demo office has a member with charges");
    QTest::newRow("Tax Statement (short)")
        << QStringLiteral("Tax Statement (short)")
        << QStringList{"Payments from" + dateWords + ":", "Payments before" + dateWords + ":",
                       "Member No (empty for all members):", "Year shown on the statement:"}
        << QStringList{shortDate(QDate(year, 1, 1)), shortDate(QDate(year + 1, 1, 1)), r.value(0),
                       QString::number(year)}
        << QStringList{r.value(1), QString::number(year)} << QStringList();
}

// The recorded questions must equal the expected list in text, order and number, and no prepared
// answer may be left over. A question that was dropped, added or moved therefore fails even if the
// page is right.
void OutputStandardReportsDbTest::entryPrintsDatabaseFigures()
{
    QFETCH(QString, item);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, absent);
    const QString text = printEntry(item, answers);
    QStringList asked;
    // Only input questions are collected; messages shown during the run are not part of the
    // comparison.
    for (const ScriptedPromptService::Prompt &prompt : m_prompts.prompts())
        if (prompt.kind == ScriptedPromptService::Kind::Input)
            asked << prompt.text;
    QCOMPARE(asked, questions);
    QCOMPARE(m_prompts.pendingCount(), 0);
    for (const QString &figure : figures) {
        // Every text contains the empty string, so an empty figure would pass without proving
        // anything.
        QVERIFY2(!figure.isEmpty(), "the database has the figure");
        QVERIFY2(text.contains(figure), qPrintable(figure + u'\n' + text));
    }
    // Comes after the required figures on purpose: the marker texts for a failed print contain
    // none of the unwanted words either, and would pass this check alone.
    for (const QString &figure : absent)
        QVERIFY2(!text.contains(figure), qPrintable(figure + u'\n' + text));
}

// These entries take their choices from a settings page and not from questions, so a row lists
// control values where the rows above list questions and answers.
void OutputStandardReportsDbTest::editionEntryPrintsDatabaseFigures_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("settings"); // of the entry's settings page
    QTest::addColumn<QStringList>("figures");  // each must show on the printed pages
    QTest::addColumn<QStringList>("absent");   // none may

    const QDate today = QDate::currentDate();
    // Despite its name this is the first day of the current quarter, used as an end that is left
    // out. In August, (8 - 1) / 3 * 3 + 1 is 7 in whole numbers, so it is 1 July and the start is
    // 1 April. In February it is 1 January, and the start falls on 1 October of the year before.
    const QDate quarterEnd(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    const QString quarterStart = quarterEnd.addMonths(-3).toString(Qt::ISODate);
    // A piece of SQL put into the sums below. A statement that uses it must call the charge C and
    // its transaction T; the transaction is joined with LEFT JOIN so that a charge without one
    // still counts.
    const QString paid = QStringLiteral(
        "CHARGE_PAID(C.CHARGE_ORIGIN, C.CHARGE_AMOUNT, C.APPLIED, C.PAYMENT_TABLE_ID, "
        "T.VOIDED, T.ADJUSTMENT_CODE)");
    // The radio button's index and the database code differ: index 0 goes with
    // MEMBER_DIVISION_CODE '1' in the queries.
    const QString offshore = QStringLiteral("rgDivision=0");

    // The Offshore members' dues of the last quarter: how many, the first by name, and what
    // they paid.
    QStringList r = row(
        QStringLiteral(
            "SELECT COUNT(DISTINCT M.MEMBER_TABLE_ID), MIN(M.LAST_NAME), SUM(%1) FROM MEMBER M "
            "JOIN MEMBER_TYPE_CODE TC ON TC.MEMBER_TYPE_CODE = M.MEMBER_TYPE_CODE "
            "JOIN CHARGE C ON C.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND C.CHARGE_CODE = 'A' "
            "AND C.CHARGE_DATE >= '%2' AND C.CHARGE_DATE < '%3' "
            "LEFT JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = C.TRANSACTION_TABLE_ID "
            "WHERE M.MEMBER_DIVISION_CODE = '1' AND TC.TYPE_CATEGORY = 'MEMBER'")
            .arg(paid, quarterStart, quarterEnd.toString(Qt::ISODate)));
    // COUNT answers a row even when nobody matches, so the count itself is checked and not the
    // size of the row.
    QVERIFY2(r.value(0).toInt() > 0, "the demo office's members paid dues last quarter");
    QTest::newRow("F/S Dues") << QStringLiteral("F/S Dues") << QStringList{offshore}
                              << QStringList{"Total: " + r[0] + " members", r[1], amount(r[2]),
                                             "Financial Status Report:"}
                              << QStringList();

    // Grouped by employer code, the same members print under their employers.
    r = row(QStringLiteral(
                "SELECT COUNT(DISTINCT M.MEMBER_TABLE_ID), MIN(COALESCE(M.EMPLOYER_CODE, 'No "
                "employer')) FROM MEMBER M JOIN MEMBER_TYPE_CODE TC ON TC.MEMBER_TYPE_CODE = "
                "M.MEMBER_TYPE_CODE JOIN CHARGE C ON C.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND "
                "C.CHARGE_CODE = 'A' AND C.CHARGE_DATE >= '%1' AND C.CHARGE_DATE < '%2' WHERE "
                "M.MEMBER_DIVISION_CODE = '1' AND TC.TYPE_CATEGORY = 'MEMBER'")
                .arg(quarterStart, quarterEnd.toString(Qt::ISODate)));
    // The member total must stay the same as without grouping by employer, while the heading
    // "Member type:" must be gone, which shows that the grouping was replaced and not added to.
    QTest::newRow("F/S Dues, by employer")
        << QStringLiteral("F/S Dues") << QStringList{offshore, "rgGroupBy=1"}
        << QStringList{"Employer: " + r[1], "Total: " + r[0] + " members"}
        << QStringList{"Member type:"};

    // The Offshore applicants, with and without their initiation fees' period.
    r = row(QStringLiteral(
        "SELECT COUNT(*), MIN(M.LAST_NAME) FROM MEMBER M JOIN MEMBER_TYPE_CODE TC "
        "ON TC.MEMBER_TYPE_CODE = M.MEMBER_TYPE_CODE WHERE M.MEMBER_DIVISION_CODE = '1' "
        "AND TC.TYPE_CATEGORY = 'APPLICANT' AND M.MEMBER_STATUS_CODE IN ('A', 'P')"));
    QVERIFY2(r.value(0).toInt() > 0, "the demo office has applicants");
    // Both applicant entries are checked against the same count and first name; only this one must
    // also carry the status report's heading.
    QTest::newRow("F/S Init") << QStringLiteral("F/S Init") << QStringList{offshore}
                              << QStringList{"Applicants: " + r[0], r[1],
                                             "Initiation Status Report:", "Offshore"}
                              << QStringList();
    QTest::newRow("Applicant Initiation")
        << QStringLiteral("Applicant Initiation") << QStringList{offshore}
        << QStringList{"Applicants: " + r[0], r[1], "Offshore"} << QStringList();

    // Active Offshore members: the count alone, or each member under the count.
    r = row(QStringLiteral("SELECT COUNT(*), MIN(LAST_NAME) FROM MEMBER WHERE "
                           "MEMBER_DIVISION_CODE = '1' AND MEMBER_STATUS_CODE = 'A'"));
    // Printed with a thousands separator but no decimals: 1234 is looked for as "1,234".
    const QString total = QLocale(QLocale::English).toString(r.value(0).toInt());
    // The heading over each division's members of one type shows only with them.
    const QString heading =
        row(QStringLiteral("SELECT FIRST 1 COALESCE(DC.DIVISION_NAME, M.MEMBER_DIVISION_CODE) "
                           "|| ' - ' || M.MEMBER_TYPE_CODE FROM MEMBER M LEFT JOIN "
                           "MEMBER_DIVISION_CODE DC ON DC.MEMBER_DIVISION_CODE = "
                           "M.MEMBER_DIVISION_CODE WHERE M.MEMBER_DIVISION_CODE = '1' AND "
                           "M.MEMBER_STATUS_CODE = 'A' AND M.MEMBER_TYPE_CODE IS NOT NULL"))
            .value(0);
    // The comma after the last name ties the figure to a member's line, where the first name
    // follows. In the summary neither that line nor the group heading may appear.
    QTest::newRow("Active Member Count, summary")
        << QStringLiteral("Active Member Count")
        << QStringList{"rgDivisionPlus=0", "rgReportOutput=0"}
        << QStringList{"Total active members", total}
        << QStringList{r.value(1) + u',', heading};
    // The same two texts that the summary must not show are required here, so the pair proves that
    // the output choice takes effect.
    QTest::newRow("Active Member Count, detail")
        << QStringLiteral("Active Member Count")
        << QStringList{"rgDivisionPlus=0", "rgReportOutput=1"}
        << QStringList{"Total active members", total, r.value(1) + u',', heading}
        << QStringList();

    // The late fees charged in the last 60 days, and one charged before them.
    const QDate since = today.addDays(-60);
    // Late fees are stored as negative amounts and the report prints them as positive, hence the
    // minus sign: -5.00 and -7.50 give 12.50. The comparison is strict, so a fee charged on the
    // chosen day itself is not counted.
    r = row(QStringLiteral("SELECT COUNT(*), SUM(-CHARGE_AMOUNT) FROM CHARGE WHERE "
                           "CHARGE_CODE = '1' AND CHARGE_ORIGIN = 'L' AND CHARGE_AMOUNT < 0 "
                           "AND CHARGE_DATE > '%1'")
                .arg(since.toString(Qt::ISODate)));
    QVERIFY2(r.value(0).toInt() > 0, "the demo office charged late fees");
    QTest::newRow("Late Fee Waivers")
        << QStringLiteral("Late Fee Waivers")
        << QStringList{"RequestedSinceDate=" + since.toString(Qt::ISODate)}
        << QStringList{"Late fees charged: " + r[0] + ", total " + amount(r[1])}
        << QStringList();

    // The pilots of the pilot station.
    r = row(QStringLiteral("SELECT LIST(LAST_NAME, '|') FROM MEMBER WHERE PORT_CODE = '21'"));
    // Both pilots come from the update in initTestCase. Their names arrive as one value joined
    // with '|' and are split, so that each must be found on the invoice.
    QTest::newRow("Pilot Invoice")
        << QStringLiteral("Pilot Invoice") << QStringList{"PilotPortLookup=21"}
        << (QStringList{"Pilot station 21", "Pilots: 2"} + r.value(0).split(u'|'))
        << QStringList();

    // Last year's dues, which the demo office has for its Offshore members.
    const int lastYear = today.year() - 1;
    // The arguments are filled in order: the payment expression, last year and the year after it.
    // The range runs from 1 January to the next 1 January with the end left out, so a charge on 31
    // December is counted at any time of day.
    r = row(QStringLiteral(
                "SELECT COUNT(DISTINCT C.MEMBER_TABLE_ID), SUM(%1) FROM CHARGE C "
                "LEFT JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = C.TRANSACTION_TABLE_ID "
                "WHERE C.CHARGE_CODE = 'A' AND C.CHARGE_DATE >= '%2-01-01' "
                "AND C.CHARGE_DATE < '%3-01-01'")
                .arg(paid)
                .arg(lastYear)
                .arg(lastYear + 1));
    QVERIFY2(r.value(0).toInt() > 0, "the demo office has last year's dues");
    // No settings are given, so this row also checks that the page's defaults choose last year.
    QTest::newRow("Membership Year End")
        << QStringLiteral("Membership Year End") << QStringList()
        << QStringList{"Membership Year End " + QString::number(lastYear),
                       "Total: " + r[0] + " members", amount(r[1])}
        << QStringList();

    // The report writer's stored reports: every batch's payments, with the last batch's count
    // and total, and the voided payments.
    r = row(QStringLiteral(
        "SELECT FIRST 1 B.BATCH_CODE, COUNT(*), SUM(P.PAYMENT_AMOUNT) FROM TRANSACTION_BATCH B "
        "JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_BATCH_TABLE_ID = B.TRANSACTION_BATCH_TABLE_ID "
        "JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
        "GROUP BY B.TRANSACTION_BATCH_TABLE_ID, B.BATCH_CODE "
        "ORDER BY B.TRANSACTION_BATCH_TABLE_ID DESC"));
    // The inner joins leave out batches without payments, so the 'ERR BATCH' row from
    // initTestCase, despite its high id, is not taken for the last batch.
    QVERIFY2(r.size() == 3, "the demo office has posted batches");
    QTest::newRow("Transaction List")
        << QStringLiteral("Transaction List") << QStringList()
        << QStringList{"Batch " + r[0], "Transactions: " + r[1], "Total " + amount(r[2])}
        << QStringList();
    r = row(QStringLiteral(
        "SELECT FIRST 1 M.LAST_NAME, T.TRANSACTION_NUMBER FROM MEMBER_TRANSACTION T "
        "JOIN PAYMENT_OTHER O ON O.TRANSACTION_TABLE_ID = T.TRANSACTION_TABLE_ID "
        "JOIN MEMBER M ON M.MEMBER_TABLE_ID = T.MEMBER_TABLE_ID WHERE T.VOIDED = 'T' "
        "ORDER BY T.TRANSACTION_TABLE_ID"));
    QVERIFY2(r.size() == 2, "the demo office has voided payments");
    // The names and numbers are queried, but the reason "Entered by mistake" is fixed text that
    // the demo data must contain.
    QTest::newRow("Void List") << QStringLiteral("Void List") << QStringList()
                               << QStringList{r[0], r[1], "Entered by mistake"} << QStringList();

    // The division's tax statements of last year, one a page: the first and the last member
    // by name with the dues each paid.
    const QString statement = QStringLiteral(
        "SELECT FIRST 1 FIRST_NAME || ' ' || MI || ' ' || LAST_NAME, TOTAL_DUES_PAID FROM "
        "GET_TAX_STATEMENT_DATA('1', '%1-12-31', NULL) ORDER BY LAST_NAME %2, FIRST_NAME %2, "
        "MEMBER_TABLE_ID %2");
    // An empty %2 sorts upwards, and DESC in the next statement turns round all three sort keys.
    // The two queries thus give the first and the last statement of the same order.
    r = row(statement.arg(lastYear).arg(QString()));
    const QStringList last = row(statement.arg(lastYear).arg(QStringLiteral("DESC")));
    // The two must differ; with a single statement the row couldn't tell whether the report goes
    // on to its last page.
    QVERIFY2(r.size() == 2 && last.size() == 2 && r != last,
             "the demo office has last year's statements");
    // The line break after each name requires the name to end its printed line, so a longer name
    // that starts the same way doesn't match.
    QTest::newRow("Tax Statement")
        << QStringLiteral("Tax Statement") << QStringList{offshore}
        << QStringList{"Tax Statement " + QString::number(lastYear), r[0] + "\n", amount(r[1]),
                       last[0] + "\n", amount(last[1])}
        << QStringList();
}

// No answers are prepared, because these entries must not ask anything. An exception from the run
// is turned into a failure that also lists the messages shown, which often name the cause.
void OutputStandardReportsDbTest::editionEntryPrintsDatabaseFigures()
{
    QFETCH(QString, item);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, absent);
    QString text;
    try {
        text = printEntry(item, {}, settings);
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message() + u'\n' + m_prompts.messageTexts().join(u'\n')));
    }
    QCOMPARE(m_prompts.pendingCount(), 0);
    for (const QString &figure : figures) {
        QVERIFY2(!figure.isEmpty(), "the database has the figure");
        // Only the last 2500 characters of a long report are shown on failure, to keep the test
        // log readable.
        QVERIFY2(text.contains(figure), qPrintable(figure + u'\n' + text.right(2500)));
    }
    for (const QString &figure : absent)
        QVERIFY2(!text.contains(figure), qPrintable(figure + u'\n' + text.right(2500)));
}

// Sets the target file itself instead of using printEntry, because the exception would leave that
// helper before its file check. The empty optional stands for the cancelled question; the run must
// then stop with EAbort and leave no file.
void OutputStandardReportsDbTest::cancelledQuestionPrintsNothing()
{
    const QString file = m_files.filePath(QStringLiteral("cancelled.pdf"));
    TRegistry registry;
    registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
    registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("1"));
    registry.WriteString(reportlauncher::OutputFileValue, file);
    m_prompts.expectInput(std::nullopt);
    openManager();
    select(QStringLiteral("Receipt"));
    QVERIFY_THROWS_EXCEPTION(EAbort, m_manager->RunSelected(pmPrint));
    QVERIFY(!QFile::exists(file));
}

// The text is no date whether the day or the month is read first, so the result doesn't depend on
// the format setting. The entry asks for a date as its first question, which makes this the answer
// that is converted.
void OutputStandardReportsDbTest::badDateIsRefused()
{
    m_prompts.expectInput(QStringLiteral("31/31/2024"));
    openManager();
    select(QStringLiteral("Balance Adjustment"));
    try {
        m_manager->RunSelected(pmPrint);
        // Reached only if the bad date was accepted; QFAIL records the failure and returns without
        // throwing, so the handler below doesn't swallow it.
        QFAIL("the run went on");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("'31/31/2024' is not a valid date"));
    }
}

// A full application object is needed here because the tests show real windows and widgets.
QTEST_MAIN(OutputStandardReportsDbTest)
#include "tst_output_standardreports_db.moc"
