// The report wizard on an embedded database with report and query files written by the test:
// the folder a report opens from and the audit of each file opened, the empty result's message,
// filters by value name that find O'Brien and Łódź, query files turned into SQL and JSON rows,
// and PDF output through the program's PDF printer into a private folder.

#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/ReportLauncherRules.h"
#include "output/OutputInstall.h"
#include "output/core/zbvPrinter.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqb_BDE.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/zorvviewer.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_wizard_db {

// The model's table and the form's setup must use the same database name, so both take it from
// here.
const QString kWizardDatabase = QStringLiteral("Tallyhall32Q");

/// The "Pages:" count pdfinfo reads from a file; -1 when it cannot.
int pdfPages(const QString &file)
{
    // Needs the pdfinfo program on the path. If it cannot be started or runs longer than 30
    // seconds the wait fails and the result is -1, which no page check accepts.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(30000))
        return -1;
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
        // The six characters of the label are cut off and the padding trimmed before the number is
        // read.
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

QString pdfText(const QString &file)
{
    QProcess text;
    // The final dash sends the text to standard output. The outcome of the wait is not looked at:
    // without the program the text is empty, and the caller's search for names then fails.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace tst_qt_wizard_db

using namespace tst_qt_wizard_db;

// The tests share one database, one data model and one form, built in initTestCase and taken down
// in cleanupTestCase. A test opens a report by name, may add a filter, then displays or prints it
// through the form and checks the rows, the prompts and the files. Anything a test changes on the
// form or the printer control stays for the next one, so each opens its own report first.
class TestQtWizardDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
    std::unique_ptr<TkqbDataModel> m_model;
    // Stands in for the user: a test scripts the messages it expects, and the service counts those
    // that came unasked and those that did not come.
    ScriptedPromptService m_prompts;
    // Copied when the test object is built, before initTestCase changes the date format.
    TFormatSettings m_saved = FormatSettings;
    TZorvViewerForm *m_form = nullptr;
    // Filled by the form's audit callback in the order the files were opened, and emptied before
    // each test.
    QStringList m_audited;

    // Builds a path below the temporary directory; nothing is created on disk by the call.
    QString folder(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    /// A report (or, with a ".kqb" name, a query) over MEMBER: values Last Name and City of
    /// the test's members, ordered by last name; with `layout` a title label and a detail line.
    void writeReport(const QString &file, bool layout = false)
    {
        // The report must live until the end of the function, since the step made below belongs to
        // it and is copied from there for a query file.
        TkzwReport report;
        report.setObjectName(QStringLiteral("Report"));
        report.SetDataModel(m_model.get());
        TkqbQuery *step = report.AddQuery(QStringLiteral("Step 1"));
        step->AddTable(QStringLiteral("Member"), QString(), false);
        TkqbQueryValue *id = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("Id")));
        // The id is hidden but still filters: the range 9101 to 9199 keeps the result to the four
        // members added by this test, whatever else the table holds.
        id->SetShow(kqbHide);
        id->AddFilter(1, kqbFilterBetween, QStringLiteral("9101|9199|"), false);
        TkqbQueryValue *name = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QStringLiteral("Last Name")));
        // Sorting by last name gives the row order that the tests compare. Positions 1 and 2 make
        // the last name the first field, which lastNames relies on.
        name->SetSort(kqbSortAscending);
        name->SetPosition(1);
        step->GetValues(step->AddValue(QStringLiteral("Member_1"), QStringLiteral("CITY"),
                                       QStringLiteral("City")))
            ->SetPosition(2);
        if (layout) {
            report.ClearSections(true);
            report.AddLabel(QStringLiteral("Title"), QStringLiteral("Members"), 20, 40, 20, 300);
        }
        // The folders, including the nested one, do not exist before the first file is written.
        QDir().mkpath(QFileInfo(file).path());
        if (file.endsWith(QStringLiteral(".kqb"))) {
            TkqbBriskQuery query;
            query.setObjectName(QStringLiteral("Query"));
            query.SetDataModel(m_model.get());
            // The query file gets a copy of the same step, so reports and queries select the same
            // rows.
            query.AddQuery(QStringLiteral("Step 1"))->Assign(step);
            // A failing QVERIFY in a helper returns from the helper alone. The failure is
            // recorded, but initTestCase goes on to the next file.
            QVERIFY(query.SaveToFile(file));
        } else {
            QVERIFY(report.SaveToFile(file));
        }
    }

    // Reads the displayed report's rows from the first to the last and leaves the cursor past the
    // end. The record counter follows that movement, so check the counter's starting text before
    // calling this.
    QStringList lastNames()
    {
        QStringList seen;
        TDataSet *rows = m_form->kzwReport1->ResultDataSet();
        for (rows->First(); !rows->Eof(); rows->Next())
            seen << rows->Fields()[0]->AsString();
        return seen;
    }

    /// The printer the routing takes for job type "PDF".
    void routePdfTo(const QString &printer) { PrinterControl().PreferredPDFPrinterName = printer; }

private slots:
    // The order matters. Prompts, registry storage and the registered classes come first, then the
    // database with its rows, then the model, then the files, which need the model, and last the
    // form, which is told where the files are.
    void initTestCase()
    {
        FormatSettings.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        FormatSettings.DateSeparator = u'/';
        SetPromptService(&m_prompts);
        // Registry values are kept in the temporary directory, so the test neither reads nor
        // changes the user's own.
        TRegistry::SetStorageDirectory(m_dir.path());
        TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
        RegisterKzwObjectClasses();
        RegisterKqbDataModel();
        m_db = std::make_unique<testsupport::TestDatabase>();
        // The rows are not in name order, so a missing sort shows up. O'Brien and OBrien differ by
        // the apostrophe alone, and two members share Łódź, so a filter that lost either detail
        // would return the wrong rows.
        const QStringList rows = {
            QStringLiteral("9101, '9101', 'O''Brien', 'Łódź'"),
            QStringLiteral("9102, '9102', 'Smith', 'Boston'"),
            QStringLiteral("9103, '9103', 'Kowalski', 'Łódź'"),
            QStringLiteral("9104, '9104', 'OBrien', 'Cork'"),
        };
        for (const QString &row : rows)
            facadetest::run(*m_db, "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                   "CITY) VALUES (" +
                                       row + ")");
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
        m_model = std::make_unique<TkqbDataModel>();
        m_model->setObjectName(QStringLiteral("QorlDataModel"));
        m_model->SetDatabaseType(kqbInterBase);
        // Error messages are off while the table is added; a negative result is what reports the
        // failure here.
        m_model->ShowError = false;
        QVERIFY(m_model->AddTable(kWizardDatabase, QStringLiteral("MEMBER"), false) >= 0);
        m_model->ShowError = true;

        InstallOutput();
        output::ResetPrinterProcessState({});
        // The printer control's files go to the temporary directory as well.
        PrinterControl().SetDirectoryName(m_dir.path());
        PrinterControl().SetIniDirectory(m_dir.path());

        // Members.kzw exists in two folders to show which one wins. Tax.Stmt has a dot inside its
        // name to test the PDF's file name, and Outside.kzw lies above the report folders so that
        // a name with .. points at a file that really exists.
        writeReport(folder("special/Members.kzw"));
        writeReport(folder("custom/Members.kzw"));
        writeReport(folder("custom/Dues/Monthly.kzw"));
        writeReport(folder("standard/Tax.Stmt.kzw"));
        writeReport(folder("standard/Laid Out.kzw"), true);
        writeReport(folder("queries/Members.kqb"));
        writeReport(folder("Outside.kzw"));

        m_form = TForm::Create<TZorvViewerForm>(nullptr);
        TZorvViewerSetup setup;
        setup.DatabaseName = kWizardDatabase;
        m_form->InitializeZorvViewerForm(setup, m_model.get());
        m_form->UpdateDirectoryVars(folder("standard"), folder("custom"), folder("special"),
                                    folder("queries"), folder("added"));
        // The callback writes to a member of this object, which outlives the form because
        // cleanupTestCase deletes the form.
        m_form->OnAudit = [this](const QString &file) { m_audited << file; };
    }

    void cleanupTestCase()
    {
        // Taken down in reverse order of use: the form holds a pointer to the model, and the
        // connection was made from the database. The global hooks are cleared afterwards, the
        // prompt service among them, as it is a member of this object.
        delete m_form;
        m_model.reset();
        m_connection.reset();
        m_db.reset();
        TkqbBriskQuery::SetQueryRunner({});
        TRegistry::SetStorageDirectory(QString());
        SetPromptService(nullptr);
        FormatSettings = m_saved;
    }

    // Runs before each test and each data row, so the counts a test compares are its own.
    void init()
    {
        m_prompts.clear();
        m_audited.clear();
    }

    /// The special folder wins; a stored name with "\" opens; each file opened is audited; a
    /// missing or escaping name says so unless asked to be quiet.
    void opensFromItsFolder()
    {
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Members.kzw"), QString(), false, false));
        // The custom folder has a file of the same name, so the full path shows which one was
        // taken.
        QCOMPARE(m_form->OpenFileName, folder("special/Members.kzw"));
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Dues\\Monthly.kzw"), QString(), false,
                                          false));
        QCOMPARE(m_audited,
                 (QStringList{folder("special/Members.kzw"), folder("custom/Dues/Monthly.kzw")}));
        QVERIFY(m_form->windowTitle().endsWith(folder("custom/Dues/Monthly.kzw")));

        // The message must repeat the name as it was asked for, with its backslash. The file
        // exists, so the refusal comes from the path leaving the folder.
        m_prompts.expectMessage(mrOk, zorvviewer::SReportFileStart +
                                          QStringLiteral("..\\Outside.kzw") +
                                          zorvviewer::SReportNotFoundEnd);
        QVERIFY(
            !m_form->OpenZorvaanReport(QStringLiteral("..\\Outside.kzw"), QString(), false, false));
        // With the third argument true the same failure stays silent; a message here would be
        // counted as unexpected.
        QVERIFY(!m_form->OpenZorvaanReport(QStringLiteral("Gone.kzw"), QString(), true, false));
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(m_prompts.pendingCount(), 0);
        // The two refused names were not opened and must not add to the audit.
        QCOMPARE(m_audited.size(), 2);
    }

    void emptyResult_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("said") << false;
        QTest::newRow("quiet when asked") << true;
    }

    void emptyResult()
    {
        QFETCH(bool, quiet);
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Members.kzw"), QString(), false, false));
        // No member is called Nobody, so the report runs without error and has no rows.
        SetZorvaanFilter(*m_form->kzwReport1, QStringLiteral("Last Name"), 1, kzwIsEqual,
                         QStringLiteral("Nobody"), QString(), false);
        // In the quiet row nothing is scripted, so a message would raise the unexpected count. In
        // the other row a message that does not come leaves the pending count at 1.
        if (!quiet)
            m_prompts.expectMessage(mrOk, reportlauncher::SNoRecordsMeetCriteria);
        QVERIFY(!m_form->DisplayOrPrintZorvaanReport(true, false, false, quiet, true));
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(m_prompts.pendingCount(), 0);
        QVERIFY(!m_form->isVisible());
    }

    /// Values with an apostrophe and letters beyond Latin-1 reach the statement once quoted.
    void filtersFindTheirRows_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("O'Brien") << "Last Name"
                                 << "O'Brien" << QStringList{"O'Brien"};
        // Two members live in Łódź, and the report's sort puts Kowalski before O'Brien although
        // O'Brien has the lower id.
        QTest::newRow("Łódź") << "City"
                              << "Łódź" << QStringList{"Kowalski", "O'Brien"};
    }

    void filtersFindTheirRows()
    {
        QFETCH(QString, value);
        QFETCH(QString, sought);
        QFETCH(QStringList, expected);
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Members.kzw"), QString(), false, false));
        // The filter is given by the value's name in the report, not the column's, and with the
        // plain text. Quoting is left to the program, so the apostrophe is not doubled here.
        m_form->SetFirstQueryFilter(value, sought);
        QVERIFY(m_form->DisplayOrPrintZorvaanReport(true, false, false, false, true));
        // A report without layout objects shows its rows on the records page, counted.
        QCOMPARE(m_form->TabbedNotebook1->ActivePage(), m_form->RecordsPage);
        QCOMPARE(m_form->RecordsPage->objectName(), QStringLiteral("Grid"));
        // Display starts on the first row, so two matches read 1 of 2 record(s).
        QCOMPARE(m_form->RecordCountLabel->Caption(),
                 QStringLiteral("1 of %1 record(s)").arg(expected.size()));
        QCOMPARE(m_form->PreviewGrid->model()->rowCount(), expected.size());
        // The count follows the cursor.
        QCOMPARE(lastNames(), expected);
        // QString::arg replaces both places marked %1 with the same number, so after the last row
        // the text is 2 of 2 for two matches.
        QCOMPARE(m_form->RecordCountLabel->Caption(),
                 QStringLiteral("%1 of %1 record(s)").arg(expected.size()));
        // The form is shared, so it is hidden again for the tests that follow.
        m_form->hide();
    }

    void laidOutReportPreviewsItsPages()
    {
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Laid Out.kzw"), QString(), false, false));
        // The same call as for a plain report, but the layout objects in this file make the form
        // open its preview page instead of the records page.
        QVERIFY(m_form->DisplayOrPrintZorvaanReport(true, false, false, false, true));
        QCOMPARE(m_form->TabbedNotebook1->ActivePage(), m_form->PreviewPage);
        QVERIFY(m_form->kzwPreview->PageCount() >= 1);
        m_form->hide();
    }

    void queryFilesToSqlAndJson()
    {
        // The name is looked up in the queries folder. The SQL carries the column name LAST_NAME,
        // where the report calls the value Last Name.
        const QString sql = m_form->GetSQLFromQueryFile(QStringLiteral("Members.kqb"), false);
        QVERIFY2(sql.contains(QStringLiteral("LAST_NAME")), qPrintable(sql));
        QVERIFY(m_form->kqbBriskQuery1->DisplayParams);

        QString fromFields;
        // Without any fields to work from the call returns false and does not throw.
        QVERIFY(!m_form->GetSQLFromQueryFields(nullptr, nullptr, fromFields, false));

        const QString json = m_form->GetJSONFromQueryFile(QStringLiteral("Members.kqb"), false);
        // Text that is not valid JSON gives an empty array, so the size check below catches it as
        // well.
        const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
        QCOMPARE(rows.size(), 4);
        QStringList names;
        QStringList cities;
        for (const QJsonValue &row : rows) {
            // The keys are column names, not the names of the query's values. The names and cities
            // are collected side by side, so index 0 of both lists belongs to Kowalski.
            names << row.toObject().value(QStringLiteral("LAST_NAME")).toString();
            cities << row.toObject().value(QStringLiteral("CITY")).toString();
        }
        QCOMPARE(names, (QStringList{"Kowalski", "O'Brien", "OBrien", "Smith"}));
        QCOMPARE(cities, (QStringList{"Łódź", "Łódź", "Cork", "Boston"}));

        // A name that leaves the queries folder throws here, whereas opening a report by such a
        // name returns false. The file named exists, so its absence cannot be the cause.
        QVERIFY_THROWS_EXCEPTION(Exception, m_form->GetSQLFromQueryFile(
                                                QStringLiteral("..\\special\\Members.kzw"), false));
    }

    /// Through job type "PDF" and the program's PDF printer, a file named after the report in
    /// the wizard's private folder; the printer asks nothing.
    void pdfIntoPrivateFolder()
    {
        // The route is set before printing because the printer control keeps the name a previous
        // test may have chosen.
        routePdfTo(LogicalPdfPrinter().Name);
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Tax.Stmt.kzw"), QString(), false, false));
        const QString file = m_form->PrintZorvaanReportToPDF(QString(), true, QString());
        QVERIFY2(!file.isEmpty(), qPrintable(m_prompts.messageTexts().join(u'|')));
        // The report's own extension is replaced and the inner dot kept, so Tax.Stmt.kzw gives
        // Tax.Stmt.pdf and not Tax.pdf.
        QCOMPARE(file, QDir(m_form->PdfFolder()).filePath(QStringLiteral("Tax.Stmt.pdf")));
        // The private folder must not lie below the directory that holds the reports.
        QVERIFY(!file.startsWith(m_dir.path()));
        QCOMPARE(pdfPages(file), 1);
        const QString text = pdfText(file);
        // Two names from different rows show that the data was printed and not just a blank page.
        QVERIFY2(text.contains(QStringLiteral("Kowalski")) && text.contains(QStringLiteral("Cork")),
                 qPrintable(text));
        // Printing must leave this value at 0. It is read from the registry storage that
        // initTestCase placed in the temporary directory.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        QCOMPARE(registry.ReadString(reportlauncher::ByPassSaveAsValue), QStringLiteral("0"));
        QCOMPARE(m_prompts.unexpectedCount(), 0);

        // A laid-out report goes through its preview's pages.
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Laid Out.kzw"), QString(), false, false));
        const QString laidOut = m_form->PrintZorvaanReportToPDF(QString(), true, QString());
        QCOMPARE(QFileInfo(laidOut).fileName(), QStringLiteral("Laid Out.pdf"));
        QVERIFY(pdfPages(laidOut) >= 1);
    }

    /// A queue that never clears ends the wait at its bound, naming the printer.
    void queueWaitBounded()
    {
        routePdfTo(LogicalPdfPrinter().Name);
        int slept = 0;
        const zorvviewer::TQueueWait saved = m_form->QueueWait;
        // The queue is reported as busy on every question, so the time limit is what ends the
        // wait.
        m_form->QueueWait.IsPrinterQueueEmpty = [](const QString &) { return false; };
        // The pauses are added up and not slept, so the full minute of waiting takes no real time.
        m_form->QueueWait.Sleep = [&slept](int ms) { slept += ms; };
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Tax.Stmt.kzw"), QString(), false, false));
        try {
            m_form->PrintZorvaanReportToPDF(QString(), true, QString());
            QFAIL("the wait did not end");
        } catch (const Exception &error) {
            // The wait ends with an exception, and its text must name the printer so the user
            // knows where the job is stuck.
            QVERIFY2(error.Message().contains(LogicalPdfPrinter().Name),
                     qPrintable(error.Message()));
        }
        // The Sleep hook refers to the local variable slept, so the saved hooks must be back
        // before that variable is gone.
        m_form->QueueWait = saved;
        QCOMPARE(slept, 60000);
    }

    /// A "PDF" job whose printer is not installed is refused by the routing, and nothing is
    /// written.
    void refusedRouteReported()
    {
        QVERIFY(m_form->OpenZorvaanReport(QStringLiteral("Tax.Stmt.kzw"), QString(), false, false));
        routePdfTo(QStringLiteral("No Such Printer"));
        // Earlier tests print the same report to this very name, so an old file is removed first.
        // Otherwise the check at the end would find it.
        QFile::remove(QDir(m_form->PdfFolder()).filePath(QStringLiteral("Tax.Stmt.pdf")));
        bool refused = false;
        try {
            // An empty file name and an exception both count as a refusal; an exception must also
            // carry a message.
            refused = m_form->PrintZorvaanReportToPDF(QString(), true, QString()).isEmpty();
        } catch (const Exception &error) {
            refused = true;
            QVERIFY(!error.Message().isEmpty());
        }
        QVERIFY(refused);
        QVERIFY(!QFile::exists(QDir(m_form->PdfFolder()).filePath(QStringLiteral("Tax.Stmt.pdf"))));
        // The printer control is global to the program, so the working printer is put back.
        routePdfTo(LogicalPdfPrinter().Name);
    }
};

// The form is a window, so an application object is needed, and this macro creates it before the
// tests run.
QTEST_MAIN(TestQtWizardDb)
#include "tst_qt_wizard_db.moc"
