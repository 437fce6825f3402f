// The program's own stored reports on the demo office: each ".kzw" file shipped with the program
// loads in the report writer and runs its query; the batch window's journal and void list, a
// class roster and the active stewards print to PDF through the report writer, and the text of
// each PDF is the golden text of that report.

#include "app/tests/ProgramTestSupport.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/batches/BatchReportEngines.h"
#include "dues/batches/BatchReports.h"
#include "framework/Formutil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "organisation/EmployerForm.h"
#include "organisation/StewardMainWindow.h"
#include "output/OutputInstall.h"
#include "output/ReportManager.h"
#include "output/core/zbvPrinter.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/zorvviewer.h"
#include "shell/MAIN.h"
#include "framework/core/ReportServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace tst_app_programreports {

// TH_SOURCE_DIR must name the root of the source tree: the stored reports are copied from folders
// below it, and the golden texts are read from and written to app/tests/golden below it.
QString sourceDir()
{
    return qEnvironmentVariable("TH_SOURCE_DIR");
}

/// The folders of the source tree that hold the program's stored reports.
const QStringList &reportFolders()
{
    // Relative to sourceDir(). initTestCase copies the ".kzw" files of these folders into one flat
    // folder, so a file name may occur in only one of them.
    static const QStringList folders = {
        QStringLiteral("dues/reports"), QStringLiteral("dispatch/reports"),
        QStringLiteral("organisation/reports"), QStringLiteral("processes/reports")};
    return folders;
}

/// The text of a PDF as pdftotext gives it.
QString pdfText(const QString &file)
{
    // The "-" sends the text to standard output, so no text file is left beside the PDF.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // A program that can't be started, a run of over 60 seconds and a non-zero exit code all end
    // here. The failure is answered as text, so it turns up in the caller's comparison instead of
    // passing for an empty report.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The name is the golden's file name without ".txt" and may hold spaces: "Class Roster" gives
// app/tests/golden/Class Roster.txt.
QString goldenFile(const QString &name)
{
    return sourceDir() + QStringLiteral("/app/tests/golden/") + name + QStringLiteral(".txt");
}

/// Goldens are rewritten (and the test then fails, to be looked at) with TH_UPDATE_GOLDENS=1.
void compareGolden(const QString &name, const QString &text)
{
    // QVERIFY, QCOMPARE and QFAIL return only from the function they stand in. A failed comparison
    // is recorded, but the calling test would run on, so callers make this their last step.
    QFile golden(goldenFile(name));
    if (qEnvironmentVariableIntValue("TH_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(golden).path());
        QVERIFY(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(text.toUtf8());
        QFAIL(qPrintable(QStringLiteral("golden %1 rewritten").arg(name)));
    }
    // A golden that doesn't exist yet fails here with its path as the message; it is created by a
    // run with TH_UPDATE_GOLDENS=1.
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    QCOMPARE(text, QString::fromUtf8(golden.readAll()));
}

} // namespace tst_app_programreports

using namespace tst_app_programreports;

// One opened program, one wizard and one temporary report folder serve the whole class.
// initTestCase sets the paths, saves the data model, copies the stored reports and writes the
// fixture rows; the tests then show a report in the wizard, and most pass it through
// printShownReport, which prints it, hides the wizard and answers the text for compareGolden. Qt
// Test runs the slots in the order they are declared, and later tests see what earlier ones left
// behind, so each must leave the wizard hidden.
class AppProgramReportsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyReportRuns_data();
    void everyReportRuns();
    void journalPrints();
    void voidListPrints();
    void classRosterPrints();
    void activeStewardsPrint();
    void employerReportListsItsMembers();
    void catalogueEntryPrintsToPdf();
    void screenshot();

private:
    // Asks the engine anew at each call and may answer null, which is why printShownReport and the
    // tests that look for a shown report check the pointer before isVisible().
    TZorvViewerForm *wizard() const { return ZorvViewerFormEngine().Form(); }
    /// Prints the report the wizard shows to a PDF and answers the PDF's text.
    QString printShownReport(const QString &name);
    // Writes the batch, voids, class and students that the goldens and the figures in the tests
    // are built on; a changed value here changes the printed texts too.
    void addFixtures();

    // Key of the fixture's batch. The payments' own keys, 98011 to 98014, are written out in
    // addFixtures and don't follow from this value.
    int m_batch = 9801;
    // The three lowest member keys of the demo office. Fixture rows name a member by position in
    // this list, 0 to 2, not by key.
    QList<int> m_members;

    programtest::OpenProgram m_program;
    // Holds the report folders and the printed PDFs; QTemporaryDir removes them when the test
    // object is destroyed.
    QTemporaryDir m_reports;
};

// Sets up in order: program and main form, printer routing, folders, data model, copied reports,
// fixture rows. If a check fails here, Qt Test skips all the test functions, so they may take each
// of these for granted.
void AppProgramReportsTest::initTestCase()
{
    m_program.open();
    Application->SetMainForm(m_program.form);
    // The printer state is reset before the directories and the printer for the Reports job are
    // set, so these settings are the ones in force when the tests print.
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_program.settings.path());
    PrinterControl().SetIniDirectory(m_program.settings.path());
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports,
                                          zbv_printer_files::DefaultPdfPrinter);
    PrinterControl().PreferredPDFPrinterName = LogicalPdfPrinter().Name;

    // The closing slash is part of the value, because file names are appended to these paths
    // directly: "standard/" and "Class Roster.kzw" join to a valid path only with it.
    const auto folder = [this](const char *name) {
        return QDir(m_reports.path()).filePath(QString::fromLatin1(name)) + u'/';
    };
    m_program.form->StandardReportPath = folder("standard");
    m_program.form->CustomReportPath = folder("custom");
    m_program.form->AddedReportPath = folder("added");
    m_program.form->QueryFilePath = folder("queries");
    m_program.form->ReportTemplatePath = folder("templates");
    TkqbDataModel &model = InstalledQorlDataModel()->Model();
    // While the tables are added, a failure is read from AddTable's negative result and carried
    // into the test's message by ErrorMessage. ShowError goes back to true once the loop is
    // through.
    model.ShowError = false;
    for (const char *table : {"TRANSACTION_BATCH", "MEMBER_TRANSACTION", "PAYMENT", "PAYMENT_TYPE",
                              "PAYMENT_OTHER", "MEMBER", "MEMBER_UNION", "MEMBER_CLASS", "CLASS",
                              "STEWARD", "EMPLOYER", "EMPLOYMENT_HISTORY"})
        QVERIFY2(model.AddTable(MainConnectionDatabaseName, QString::fromLatin1(table), false) >= 0,
                 qPrintable(model.ErrorMessage));
    model.ShowError = true;
    // The folder is made first, since only its path has been assigned so far.
    QDir().mkpath(m_program.form->ReportTemplatePath);
    QVERIFY(model.SaveToFile(m_program.form->ReportTemplatePath + QStringLiteral("DataModel.txt")));
    QDir().mkpath(m_program.form->StandardReportPath);
    for (const QString &sub : reportFolders()) {
        const QDir dir(sourceDir() + u'/' + sub);
        // QFile::copy neither creates the target folder nor overwrites a file. The standard folder
        // is therefore made above, and a report name found in two source folders fails the check.
        for (const QString &file : dir.entryList({QStringLiteral("*.kzw")}, QDir::Files))
            QVERIFY(QFile::copy(dir.filePath(file), m_program.form->StandardReportPath + file));
    }
    addFixtures();
    dues::InstallBatchReports();
}

void AppProgramReportsTest::addFixtures()
{
    // Ordering by key makes the choice of members repeatable, so the same names reach the goldens
    // on each run.
    TQuery first;
    first.SetDatabaseName(MainConnectionDatabaseName);
    first.SQL().SetText(
        QStringLiteral("select first 3 MEMBER_TABLE_ID from MEMBER order by MEMBER_TABLE_ID"));
    first.Open();
    for (first.First(); !first.Eof(); first.Next())
        m_members << first.Fields()[0]->AsInteger();
    first.Close();
    // A failure returns from addFixtures alone, but it still counts against initTestCase, so no
    // test runs with fewer than three members.
    QCOMPARE(m_members.size(), 3);
    const auto run = [this](const QString &sql) { facadetest::run(*m_program.db, sql); };

    // A batch of four payments, one of them voided, and a void of another day outside it.
    run(QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                       "RECONCILED, BATCH_OWNER, BATCH_DATE, BATCH_PERIOD, DEPOSIT_NUMBER, "
                       "CHECK_AMOUNT) VALUES (%1, 'JOURNAL JUNE', 'F', 'DEMO', "
                       "'2025-06-02 09:00', '2025-06-30', 4711, 1280.50)")
            .arg(m_batch));
    // The amounts add up to 1000.00 + 315.75 - 35.25 + 315.75 = 1596.25, the total journalPrints
    // looks for. Without the voided J-002 they come to 1280.50, the batch's CHECK_AMOUNT, so the
    // printed check and total differ and can't be mistaken for each other.
    const struct
    {
        int id, member;
        const char *number, *date, *amount, *type, *note;
        bool voided;
    } payments[] = {{98011, 0, "J-001", "2025-06-02 09:15", "1000.00", "K", "June dues", false},
                    {98012, 1, "J-002", "2025-06-02 10:40", "315.75", "K", "", true},
                    {98013, 2, "J-003", "2025-06-03 14:05", "-35.25", "DCKO", "Refund", false},
                    {98014, 1, "J-004", "2025-06-04 08:30", "315.75", "K", "Again", false}};
    for (const auto &p : payments) {
        run(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, "
                           "TRANSACTION_BATCH_TABLE_ID, TRANSACTION_NUMBER, TRANSACTION_DATE, "
                           "ADJUSTMENT_CODE, VOIDED, STATUS) VALUES (%1, %2, %3, '%4', '%5', 'P', "
                           "'%6', 0)")
                .arg(p.id)
                .arg(m_members.at(p.member))
                .arg(m_batch)
                .arg(QLatin1String(p.number), QLatin1String(p.date),
                     QLatin1String(p.voided ? "T" : "F")));
        // Payment and transaction share one key, since %1 fills both places; the PAYMENT_OTHER
        // rows below can thus name the same number twice. The receipt number is the key less
        // 90000, so 98011 gets receipt 8011.
        run(QStringLiteral("INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                           "PAYMENT_TYPE_CODE, PAYMENT_AMOUNT, CREDIT_AMOUNT, APPLIED, "
                           "RECEIPT_NUMBER, PAYMENT_NOTE) VALUES (%1, %1, '%2', %3, 0, 'T', %4, "
                           "'%5')")
                .arg(p.id)
                .arg(QLatin1String(p.type), QLatin1String(p.amount))
                .arg(p.id - 90000)
                .arg(QLatin1String(p.note)));
    }
    // Voids: the batch's, late on the last day asked for; one of the day after, not asked for.
    run(QStringLiteral("INSERT INTO PAYMENT_OTHER (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                       "DATE_VOID_ADJUST, VOID_ADJUST_COMMENT, VOIDED_BY) VALUES (98012, 98012, "
                       "'2025-06-18 23:10', 'Entered twice', 'DEMO')"));
    // J-003 was inserted as not voided and becomes a void here, so that the row dated 19 June
    // differs from the other void in its date and not in its flag.
    run(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T' WHERE TRANSACTION_TABLE_ID = "
                       "98013"));
    run(QStringLiteral("INSERT INTO PAYMENT_OTHER (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, "
                       "DATE_VOID_ADJUST, VOID_ADJUST_COMMENT, VOIDED_BY) VALUES (98013, 98013, "
                       "'2025-06-19 08:00', 'Not this one', 'DEMO')"));

    // A class of three students with their scores and grades.
    run(QStringLiteral("INSERT INTO SEQUENCE (SEQUENCE_CODE) VALUES ('ZT26')"));
    run(QStringLiteral("INSERT INTO CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) VALUES ('ZT26', "
                       "'WELD')"));
    // Two classes that differ only in their code, so that a roster of class B has something to
    // leave out.
    for (const char *klass : {"A", "B"})
        run(QStringLiteral("INSERT INTO CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE, "
                           "INSTRUCTOR_NAME, START_DATE, END_DATE) VALUES ('ZT26', 'WELD', '%1', "
                           "'Pat Welder', '2025-03-03', '2025-05-30')")
                .arg(QLatin1String(klass)));
    // Class B gets two of the three students. Their current and final figures differ, 90 against
    // 93.5 and 55 against 61, which lets the roster's golden tell one column from the other.
    const struct
    {
        int member;
        const char *klass, *current, *final, *currentGrade, *finalGrade;
    } students[] = {{0, "A", "71.5", "88.25", "C", "B"},
                    {1, "B", "90", "93.5", "A", "A"},
                    {2, "B", "55", "61", "F", "D"}};
    for (const auto &st : students)
        run(QStringLiteral("INSERT INTO MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                           "CLASS_TYPE_CODE, CLASS_CODE, CURRENT_SCORE, FINAL_SCORE, "
                           "CURRENT_GRADE, FINAL_GRADE) VALUES (%1, 'ZT26', 'WELD', '%2', %3, %4, "
                           "'%5', '%6')")
                .arg(m_members.at(st.member))
                .arg(QLatin1String(st.klass), QLatin1String(st.current), QLatin1String(st.final),
                     QLatin1String(st.currentGrade), QLatin1String(st.finalGrade)));
}

// Needs a report already on show in the wizard. Failures come back as text with the program's
// messages joined to it, so the caller's golden comparison fails and shows the reason. Each call
// needs a name of its own: a PDF left by an earlier call under the same name would satisfy the
// check that the file exists.
QString AppProgramReportsTest::printShownReport(const QString &name)
{
    if (!wizard() || !wizard()->isVisible())
        return QStringLiteral("no report shown: ") + m_program.prompts.messageTexts().join(u'|');
    const QString file = QDir(m_reports.path()).filePath(name + QStringLiteral(".pdf"));
    const QString printed =
        m_program.form->ZorvViewerForm->PrintZorvaanReportToPDF(file, false, QString());
    // Hidden before the result is checked, so that on failure too the next test's isVisible()
    // check speaks for its own report and not for this one.
    wizard()->hide();
    // Success takes both: the print call must answer the very path asked for, and the file must be
    // there.
    if (printed != file || !QFile::exists(file))
        return QStringLiteral("no PDF: ") + m_program.prompts.messageTexts().join(u'|');
    return pdfText(file);
}

// The wizard goes first, then the main form's own hold on it, then the application's pointer to
// the main form, and the program is closed last. Qt Test also runs this slot after a failed
// initTestCase, hence the check for a form.
void AppProgramReportsTest::cleanupTestCase()
{
    ZorvViewerFormEngine().Free();
    if (m_program.form)
        m_program.form->ZorvViewerForm.reset();
    Application->SetMainForm(nullptr);
    m_program.close();
}

void AppProgramReportsTest::everyReportRuns_data()
{
    QTest::addColumn<QString>("file");
    // The list is kept by hand. A new ".kzw" file in the source folders is copied by initTestCase
    // but is run only once its name is added here.
    for (const char *name :
         {"TransactionList.kzw", "TransactionVoidList.kzw", "Class Roster.kzw", "Class Grades.kzw",
          "Active_Stewards.kzw", "Active Member Employees.kzw", "ReimburseOtherLodge.kzw",
          "AllSickMembers.kzw", "LongTermSick.kzw", "AssignmentLetter.kzw"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void AppProgramReportsTest::everyReportRuns()
{
    QFETCH(QString, file);
    QVERIFY(m_program.form->InitializeZorvanReport(file, false, false, QStringLiteral("Reports")));
    // Validated before it is run, so that a report with a faulty definition fails with the entries
    // of fList in the message.
    QVERIFY2(wizard()->kzwReport1->ValidateReport(),
             qPrintable(file + u':' + wizard()->kzwReport1->fList.join(u'|')));
    QVERIFY(m_program.form->DisplayOrPrintKZWReport(true, false, false, true, false));
    // The prompts are not cleared between the rows, so a message left by an earlier report or by
    // the start-up also fails this check.
    QVERIFY2(m_program.prompts.messageTexts().isEmpty(),
             qPrintable(m_program.prompts.messageTexts().join(u'|')));
    wizard()->hide();
}

void AppProgramReportsTest::journalPrints()
{
    dues::GetBatchReportServices().RunBatchReport(dues::STransactionListReport, m_batch);
    const QString text = printShownReport(QStringLiteral("journal"));
    // The figures the batch's layout template printed for this batch, in its order: the check,
    // each payment (the voided ones too), the count and the total.
    qsizetype at = 0;
    // Each search starts where the last find ended, so the figures must stand in this order. The
    // second "315.75" has to be a second occurrence: with the search starting at 0 each time,
    // J-002's amount would also answer for J-004's.
    for (const char *figure : {"Check 1,280.50", "1,000.00", "315.75", "-35.25", "315.75",
                               "Transactions: 4", "Total 1,596.25"}) {
        at = text.indexOf(QLatin1String(figure), at);
        QVERIFY2(at >= 0, figure);
        at += qsizetype(qstrlen(figure));
    }
    compareGolden(QStringLiteral("TransactionList"), text);
}

void AppProgramReportsTest::voidListPrints()
{
    // The range ends on 18 June, the day of the void made at 23:10, which belongs in the list only
    // if the last day counts to its end. The void of 19 June at 08:00 lies just outside.
    dues::GetBatchReportServices().RunVoidReport(dues::STransactionVoidListReport,
                                                 QDate(2025, 6, 1), QDate(2025, 6, 18),
                                                 QStringLiteral("From 06/01/2025 thru 06/18/2025"));
    compareGolden(QStringLiteral("TransactionVoidList"), printShownReport(QStringLiteral("voids")));
}

// Takes the way through the viewer interface instead of the main form's calls. Filters and label
// changes are put on the opened report before it is displayed, and printShownReport then prints
// what the wizard shows.
void AppProgramReportsTest::classRosterPrints()
{
    TZorvViewerSetup setup;
    setup.Printer = ReportPrinting().Routing();
    std::shared_ptr<IZorvViewer> viewer = ZorvViewerEngine().InitializeZorvViewerForm(setup);
    QVERIFY(viewer);
    QVERIFY(viewer->OpenZorvaanReport(m_program.form->StandardReportPath +
                                          QStringLiteral("Class Roster.kzw"),
                                      QString(), false, true));
    // The three filters together name one class, ZT26 / WELD / B, which leaves two of the
    // fixture's three students.
    viewer->SetFirstQueryFilter(QStringLiteral("Sequence_Code"), QStringLiteral("ZT26"));
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Type_Code"), QStringLiteral("WELD"));
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Code"), QStringLiteral("B"));
    // The final columns are given the current fields. For the class B students that means 90 and
    // 55 where the stored report would have 93.5 and 61, so the golden shows whether the change
    // took hold.
    viewer->EditReportLabel(QStringLiteral("Final_Score"), QStringLiteral("[Current_Score]"));
    viewer->EditReportLabel(QStringLiteral("Final_Grade"), QStringLiteral("[Current_Grade]"));
    QVERIFY(viewer->DisplayOrPrintZorvaanReport(true, false, false, false, false));
    compareGolden(QStringLiteral("Class Roster"), printShownReport(QStringLiteral("roster")));
}

void AppProgramReportsTest::activeStewardsPrint()
{
    organisation::ShowActiveStewardsReport();
    QString text = printShownReport(QStringLiteral("stewards"));
    // The demo office dates its stewards from the day it was made.
    text.replace(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d\\d\\d\\d")),
                 QStringLiteral("mm/dd/yyyy"));
    // The golden holds the literal "mm/dd/yyyy" wherever a date was printed. It pins the place and
    // form of the dates, not their values.
    compareGolden(QStringLiteral("Active_Stewards"), text);
}

// Picks the employer with the most active members, the lower code winning a tie, opens the
// employer form on it and runs its report. The expected number of rows is counted from the
// database beforehand.
void AppProgramReportsTest::employerReportListsItsMembers()
{
    const QString code =
        m_program.db
            ->queryValue(QStringLiteral("SELECT FIRST 1 EMPLOYER_CODE FROM MEMBER WHERE "
                                        "MEMBER_STATUS_CODE = 'A' AND EMPLOYER_CODE > '' GROUP BY "
                                        "EMPLOYER_CODE ORDER BY COUNT(*) DESC, EMPLOYER_CODE"))
            .toString();
    const int members = m_program.db
                            ->queryValue(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE "
                                                        "EMPLOYER_CODE = '%1' AND "
                                                        "MEMBER_STATUS_CODE = 'A'")
                                             .arg(code))
                            .toInt();
    const int active = m_program.db
                           ->queryValue(QStringLiteral(
                               "SELECT COUNT(*) FROM MEMBER WHERE MEMBER_STATUS_CODE = 'A'"))
                           .toInt();
    // The employer must have some of the active members but not all of them; otherwise a report
    // that ignored the employer would give the same count and pass.
    QVERIFY(members > 0 && members < active);
    auto *form = TFormUtility::ShowForm<TAdvancedEmployerForm>();
    // A failed check returns from the test at once, so the form is deleted by a scope guard and
    // not at the end.
    const auto closeForm = qScopeGuard([form] { delete form; });
    form->GetEmpRecord(code);
    form->ReportClick();
    QVERIFY2(wizard() && wizard()->isVisible(),
             qPrintable(m_program.prompts.messageTexts().join(u'|')));
    QCOMPARE(wizard()->RecordCount(), members);
    TDataSet *rows = wizard()->kzwReport1->ResultDataSet();
    TField *employer = rows->FieldByName(QStringLiteral("Employer_Code"));
    // The count alone could match by chance, so each row's employer is compared as well.
    for (rows->First(); !rows->Eof(); rows->Next())
        QCOMPARE(employer->AsString(), code);
    wizard()->hide();
}

/// "Standard Reports" as a clerk uses it: the batch journal's catalogue entry, chosen on its tab
/// and sent to a PDF with the PDF button, prints the transactions of the database.
void AppProgramReportsTest::catalogueEntryPrintsToPdf()
{
    // The program's main connection and main window, as start-up assigns them.
    AppDB = m_program.connection.get();
    // Both globals are needed only in this test and are cleared by the guard below on every way
    // out, failed checks included.
    MainForm = m_program.form;
    const auto unassign = qScopeGuard([] {
        AppDB = nullptr;
        MainForm = nullptr;
    });
    m_program.form->Show();
    // The folder options as a site sets them (the first show has read the office's options).
    const QDir root(m_reports.path());
    // The same folder names as in initTestCase, so that after the refresh the standard path still
    // leads to the copied ".kzw" files, which this test and the screenshots open.
    for (const auto &[option, name] :
         {std::pair{"StandardReportDirectory", "standard"},
          std::pair{"CustomReportDirectory", "custom"}, std::pair{"AddedReportDirectory", "added"},
          std::pair{"ImportExportDirectory", "exports"}}) {
        QVERIFY(root.mkpath(QString::fromLatin1(name)));
        GlobalOptionByName(QString::fromLatin1(option))
            ->SetAsString(root.filePath(QString::fromLatin1(name)) + u'/');
    }
    m_program.form->RefreshReportDirectoryOptions();
    // The office has routed its PDF job to the program's PDF printer.
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::PDF,
                                          zbv_printer_files::DefaultPdfPrinter);
    m_program.form->StandardReports1->Click();
    QApplication::processEvents();
    TReportManagerForm *manager = nullptr;
    // The menu click gives back no pointer to the window it opened, so the report manager is
    // looked up among the open forms by its type.
    for (TForm *form : Screen->Forms())
        if (auto *found = dynamic_cast<TReportManagerForm *>(form))
            manager = found;
    QVERIFY2(manager, qPrintable(m_program.prompts.messageTexts().join(u'|')));
    // Guards run in reverse order, so the manager is deleted while AppDB and MainForm are still
    // assigned.
    const auto closeManager = qScopeGuard([manager] { delete manager; });

    TzbvReportControl *control = manager->zbvReportControl1;
    TzbvReportListItem *entry = control->GetItemByName(QStringLiteral("Transaction List"));
    // Gathered only for the failure message: if the entry is missing or has no group, the names
    // the catalogue does hold are shown.
    QStringList names;
    for (int i = 0; i < control->ItemCount(); ++i)
        names << control->Items(i)->Name();
    QVERIFY2(entry && entry->Group(), qPrintable(names.join(u'|')));
    // The entry's own page has to be active first, because CurrentListView is asked for right
    // after. Clearing that list's selection leaves this entry as the only one chosen on the page.
    control->SetActivePage(entry->Group()->TabSheet());
    control->CurrentListView()->clearSelection();
    entry->ListItem()->setSelected(true);

    const QString file = QDir(m_reports.path()).filePath(QStringLiteral("catalogue.pdf"));
    // The file-name prompt is answered as the user would; the answer stops looking once the
    // run is over, whether or not the prompt came.
    auto state = std::make_shared<int>(0); // 0 waiting, 1 answered, 2 run over
    // Shared pointers, because each timer holds its own copy of the closure and one may still be
    // waiting when the test returns. It then finds state 2 and leaves before touching `answer`,
    // which it holds only by reference.
    auto others = std::make_shared<QStringList>();
    std::function<void()> answer;
    answer = [state, others, file, &answer] {
        if (*state == 2)
            return;
        QWidget *popup = QApplication::activeModalWidget();
        auto *edit = popup ? popup->findChild<TEdit *>(QStringLiteral("PDFFileEdit")) : nullptr;
        if (popup && !edit) {
            // A job the office has not yet set up asks for its printer once: the user takes
            // the one offered. Any other window that waits is a fault of this road.
            auto *job = popup->findChild<QComboBox *>(QStringLiteral("JobTypeCombo"));
            auto *printer = popup->findChild<QComboBox *>(QStringLiteral("PrinterCombo"));
            if (job && printer && printer->currentText() == zbv_printer_files::DefaultPdfPrinter) {
                *others << QStringLiteral("set up ") + job->currentText();
                popup->findChild<QAbstractButton *>(QStringLiteral("OKBtn"))->click();
            } else {
                *others << popup->metaObject()->className() + QStringLiteral(" ") +
                               popup->windowTitle();
                // Closing the window lets the run go on instead of waiting on it; its class name
                // and title are already in `others` and fail the test further down.
                popup->close();
            }
        }
        // Looks again in 10 ms as long as the file-name prompt hasn't come, also after another
        // window has been dealt with. Once the prompt is answered, no further look is planned.
        if (!edit || *state == 1) {
            QTimer::singleShot(10, answer);
            return;
        }
        *state = 1;
        edit->SetText(file);
        popup->findChild<TCheckBox *>(QStringLiteral("DisplayCheck"))->setChecked(false);
        popup->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
    };
    // The first look has to be planned before the click below, since the prompt must be answered
    // while that click is still being handled.
    QTimer::singleShot(10, answer);
    manager->PDFButton->click();
    const bool asked = *state == 1;
    *state = 2;
    // Gives events still queued a chance to run now that the state is 2.
    QApplication::processEvents();
    QVERIFY2(asked, qPrintable(m_program.prompts.messageTexts().join(u'|') + others->join(u'|')));
    // The pattern matches entries that don't begin with "set up ", so the filter keeps the
    // unexpected windows alone; printers set up on the way are allowed.
    QVERIFY2(others->filter(QRegularExpression(QStringLiteral("^(?!set up )"))).isEmpty(),
             qPrintable(others->join(u'|')));
    QVERIFY2(QFile::exists(file), qPrintable(m_program.prompts.messageTexts().join(u'|') +
                                             others->join(u'|') + manager->OutputFileName));

    // The figures of the fixture's batch, read from the database the report ran on.
    const QString text = pdfText(file);
    const QList<QStringList> batch = m_program.db->queryRows(
        QStringLiteral("SELECT BATCH_CODE, CAST(CHECK_AMOUNT AS NUMERIC(18,2)) FROM "
                       "TRANSACTION_BATCH WHERE TRANSACTION_BATCH_TABLE_ID = %1")
            .arg(m_batch));
    // Also guards the calls to first() below, which need a row.
    QCOMPARE(batch.size(), 1);
    QVERIFY2(text.contains(QStringLiteral("Batch ") + batch.first().at(0)), qPrintable(text));
    // The cast gives two decimals and the English locale adds the thousands comma whatever the
    // machine's own locale: 1280.50 is looked for as "Check 1,280.50".
    QVERIFY2(
        text.contains(QStringLiteral("Check ") +
                      QLocale(QLocale::English).toString(batch.first().at(1).toDouble(), 'f', 2)),
        qPrintable(text));
    // Asks only that each of the batch's transaction numbers occurs, voided ones included; order
    // and amounts are journalPrints' concern.
    for (const QStringList &row : m_program.db->queryRows(
             QStringLiteral("SELECT TRANSACTION_NUMBER FROM MEMBER_TRANSACTION WHERE "
                            "TRANSACTION_BATCH_TABLE_ID = %1")
                 .arg(m_batch)))
        QVERIFY2(text.contains(row.first()), qPrintable(row.first()));
    QVERIFY2(m_program.prompts.messageTexts().filter(QStringLiteral("Unknown Job Type")).isEmpty(),
             qPrintable(m_program.prompts.messageTexts().join(u'|')));
}

/// The wizard's preview of the journal and of a class roster, as pictures to look at.
void AppProgramReportsTest::screenshot()
{
    const QString folder = qEnvironmentVariable("TH_SHOT_DIR");
    // Without a folder to write to, the test is skipped and not failed, so ordinary runs need no
    // setting for it.
    if (folder.isEmpty())
        QSKIP("TH_SHOT_DIR not set");
    // A failed check inside the lambda returns from the lambda only: the failure is recorded and
    // the next picture is still tried. Hiding the wizard at the end makes the next visibility
    // check depend on the next report.
    const auto shoot = [&](const QString &name) {
        QVERIFY(wizard() && wizard()->isVisible());
        wizard()->resize(1280, 800);
        // Lets the new size be laid out before the window is grabbed.
        QApplication::processEvents();
        QVERIFY(wizard()->grab().save(QDir(folder).filePath(name)));
        wizard()->hide();
    };
    dues::GetBatchReportServices().RunBatchReport(dues::STransactionListReport, m_batch);
    shoot(QStringLiteral("journal.png"));
    QVERIFY(m_program.form->InitializeUserZorvanReport(
        m_program.form->StandardReportPath + QStringLiteral("Class Roster.kzw"), QString()));
    m_program.form->ZorvViewerForm->SetFirstQueryFilter(QStringLiteral("Class_Code"),
                                                        QStringLiteral("B"));
    QVERIFY(m_program.form->DisplayOrPrintKZWReport(true, false, false, false, false));
    shoot(QStringLiteral("roster.png"));
}

QTEST_MAIN(AppProgramReportsTest)
#include "tst_app_programreports.moc"
