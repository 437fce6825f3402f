// The main window's existing callers of the report wizard on the program as a whole (the demo
// office, every subsystem installed as at start-up): the steward list previews its stored
// report, a class report is restricted to its class by the class's three codes, and the
// automatic processes read a query file's SQL through the entry forms' builder.

#include "app/tests/ProgramTestSupport.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/tests/EntryTestSupport.h"
#include "organisation/StewardMainWindow.h"
#include "output/OutputInstall.h"
#include "output/core/zbvPrinter.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "processes/core/QueryFieldsSQL.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/zorvviewer.h"
#include "shell/MAIN.h"
#include "shell/tests/MainWindowTestSupport.h"
#include "testsupport/TestDatabase.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <memory>

namespace tst_app_reportcallers {

/// A stored report (or a ".kqb" query) over one table: the given values, the first sorted.
void writeReport(const QString &file, TkqbModel *model, const QString &table,
                 const QStringList &fields)
{
    // The temporary folder starts empty, so the file's own folder has to be made before anything
    // can be saved in it.
    QDir().mkpath(QFileInfo(file).path());
    TkzwReport report;
    report.setObjectName(QStringLiteral("Report"));
    report.SetDataModel(model);
    TkqbQuery *step = report.AddQuery(QStringLiteral("Step 1"));
    step->AddTable(table, QString(), false);
    // The alias is read back from the step instead of being assumed, because the values below name
    // their table by it.
    const QString alias = step->GetTables(0)->TableAlias();
    for (int i = 0; i < fields.size(); ++i) {
        // AddValue returns an index, which GetValues turns into the value. The column goes in
        // capitals as the expression and the name as given becomes the alias: "Last_Name" reads
        // LAST_NAME and is shown as Last_Name.
        TkqbQueryValue *value =
            step->GetValues(step->AddValue(alias, fields.at(i).toUpper(), fields.at(i)));
        // Positions count from 1 in list order, so the roster's Member_Table_Id gets 1 and its
        // Class_Code gets 4.
        value->SetPosition(i + 1);
        if (i == 0)
            value->SetSort(kqbSortAscending);
    }
    // The step is built in a report either way; for a query file it is copied into a query of its
    // own and the report is dropped unsaved.
    if (file.endsWith(QStringLiteral(".kqb"))) {
        TkqbBriskQuery query;
        query.setObjectName(QStringLiteral("Query"));
        query.SetDataModel(model);
        query.AddQuery(QStringLiteral("Step 1"))->Assign(step);
        // A failed check returns from this helper only: the test is marked as failed, but the
        // caller goes on to its next line.
        QVERIFY(query.SaveToFile(file));
    } else {
        QVERIFY(report.SaveToFile(file));
    }
}

} // namespace tst_app_reportcallers

using namespace tst_app_reportcallers;

// The tests share one open program, its database and the engine's one wizard, all set up once in
// initTestCase. Each test that shows the wizard hides it again at its end, and rows a test inserts
// are not removed by it, so a new test should use codes of its own.
class AppReportCallersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stewardListPreviews();
    void classReportFilteredToItsClass();
    void processesReadQueryFiles();

private:
    // Asked of the engine at each call and not kept, since there may be no form yet;
    // stewardListPreviews checks for that before using it.
    TZorvViewerForm *wizard() const { return ZorvViewerFormEngine().Form(); }

    programtest::OpenProgram m_program;
    QTemporaryDir m_reports;
};

void AppReportCallersTest::initTestCase()
{
    m_program.open();
    Application->SetMainForm(m_program.form);
    // Reports print on the program's PDF printer: the routing asks nothing.
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_program.settings.path());
    PrinterControl().SetIniDirectory(m_program.settings.path());
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports,
                                          zbv_printer_files::DefaultPdfPrinter);

    // The report folders and the data model file the main window gives the wizard.
    const auto folder = [this](const char *name) {
        // The closing slash matters: file names are appended to these paths directly, as in
        // StandardReportPath + "Active_Stewards.kzw".
        return QDir(m_reports.path()).filePath(QString::fromLatin1(name)) + u'/';
    };
    m_program.form->StandardReportPath = folder("standard");
    m_program.form->CustomReportPath = folder("custom");
    m_program.form->AddedReportPath = folder("added");
    m_program.form->QueryFilePath = folder("queries");
    m_program.form->ReportTemplatePath = folder("templates");
    TkqbDataModel &model = InstalledQorlDataModel()->Model();
    model.ShowError = false;
    for (const char *table : {"MEMBER", "MEMBER_CLASS"})
        QVERIFY2(model.AddTable(MainConnectionDatabaseName, QString::fromLatin1(table), false) >= 0,
                 qPrintable(model.ErrorMessage));
    model.ShowError = true;
    // writeReport makes only the folders of the files it writes, so the template folder needs its
    // own call.
    QDir().mkpath(m_program.form->ReportTemplatePath);
    QVERIFY(model.SaveToFile(m_program.form->ReportTemplatePath + QStringLiteral("DataModel.txt")));
    writeReport(m_program.form->StandardReportPath + QStringLiteral("Active_Stewards.kzw"), &model,
                QStringLiteral("Member"), {"Last_Name", "First_Name"});
    // The three codes must be among the values, because classReportFilteredToItsClass filters on
    // them by these names. The member id comes first so that the rows are sorted by it.
    writeReport(m_program.form->StandardReportPath + QStringLiteral("Class Roster.kzw"), &model,
                QStringLiteral("Member_class"),
                {"Member_Table_Id", "Sequence_Code", "Class_Type_Code", "Class_Code"});
    writeReport(m_program.form->QueryFilePath + QStringLiteral("Members.kqb"), &model,
                QStringLiteral("Member"), {"Last_Name"});
}

void AppReportCallersTest::cleanupTestCase()
{
    // The wizard goes first, while the program it works on is still open.
    ZorvViewerFormEngine().Free();
    // Qt Test runs this method even when initTestCase has failed, so the form may be missing.
    if (m_program.form)
        m_program.form->ZorvViewerForm.reset();
    Application->SetMainForm(nullptr);
    m_program.close();
}

void AppReportCallersTest::stewardListPreviews()
{
    organisation::ShowActiveStewardsReport();
    QVERIFY2(wizard(), qPrintable(m_program.prompts.messageTexts().join(u'|')));
    QVERIFY(wizard()->isVisible());
    QCOMPARE(wizard()->OpenFileName,
             m_program.form->StandardReportPath + QStringLiteral("Active_Stewards.kzw"));
    QCOMPARE(wizard()->TabbedNotebook1->ActivePage(), wizard()->RecordsPage);
    // The stored report sets no filter of its own, so this figure depends on the demo office's
    // data and has to follow it.
    QCOMPARE(wizard()->RecordCount(), 40);
    QCOMPARE(m_program.prompts.unexpectedCount(), 0);
    wizard()->hide();
}

void AppReportCallersTest::classReportFilteredToItsClass()
{
    // Two classes with members of their own; the roster shows only the one asked for.
    TQuery first;
    first.SetDatabaseName(MainConnectionDatabaseName);
    first.SQL().SetText(
        QStringLiteral("select first 3 MEMBER_TABLE_ID from MEMBER order by MEMBER_TABLE_ID"));
    first.Open();
    QList<int> ids;
    for (first.First(); !first.Eof(); first.Next())
        ids << first.Fields()[0]->AsInteger();
    first.Close();
    QCOMPARE(ids.size(), 3);
    const auto run = [this](const QString &sql) { facadetest::run(*m_program.db, sql); };
    // Outer codes go in before the inner ones, so the sequence, type and class exist by the time a
    // row refers to them.
    run(QStringLiteral("insert into SEQUENCE (SEQUENCE_CODE) values ('ZT26')"));
    run(QStringLiteral("insert into CLASS_TYPE (SEQUENCE_CODE, CLASS_TYPE_CODE) values ('ZT26', "
                       "'WELD')"));
    for (const char *klass : {"A", "B"})
        run(QStringLiteral("insert into CLASS (SEQUENCE_CODE, CLASS_TYPE_CODE, CLASS_CODE) values "
                           "('ZT26', 'WELD', '%1')")
                .arg(QLatin1String(klass)));
    // Matched to ids by position: the first member goes to class A, the second and third to B.
    // Sequence and type are the same for all three, so only the class code tells them apart.
    const QStringList classes = {"A", "B", "B"};
    for (int i = 0; i < 3; ++i)
        run(QStringLiteral("insert into MEMBER_CLASS (MEMBER_TABLE_ID, SEQUENCE_CODE, "
                           "CLASS_TYPE_CODE, CLASS_CODE) values (%1, 'ZT26', 'WELD', '%2')")
                .arg(ids.at(i))
                .arg(classes.at(i)));

    // As the class window opens its roster: the engine's one wizard, the report by its full
    // name, the three codes as first-query filters.
    TZorvViewerSetup setup;
    setup.Printer = ReportPrinting().Routing();
    std::shared_ptr<IZorvViewer> viewer = ZorvViewerEngine().InitializeZorvViewerForm(setup);
    QVERIFY(viewer);
    QVERIFY(viewer->OpenZorvaanReport(m_program.form->StandardReportPath +
                                          QStringLiteral("Class Roster.kzw"),
                                      QString(), false, true));
    // The filters are set after the report is opened and before it is displayed, and they use the
    // value names writeReport stored.
    viewer->SetFirstQueryFilter(QStringLiteral("Sequence_Code"), QStringLiteral("ZT26"));
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Type_Code"), QStringLiteral("WELD"));
    viewer->SetFirstQueryFilter(QStringLiteral("Class_Code"), QStringLiteral("B"));
    QVERIFY(viewer->DisplayOrPrintZorvaanReport(true, false, false, false, false));
    TDataSet *rows = wizard()->kzwReport1->ResultDataSet();
    QList<int> shown;
    // The field follows the dataset's current row, so fetching it once is enough for the whole
    // loop.
    TField *member = rows->FieldByName(QStringLiteral("MEMBER_TABLE_ID"));
    for (rows->First(); !rows->Eof(); rows->Next())
        shown << member->AsInteger();
    // The comparison includes the order: ids were read in ascending order and the roster sorts by
    // member id, so B's two members come out as the second and third id.
    QCOMPARE(shown, (QList<int>{ids.at(1), ids.at(2)}));
    wizard()->hide();
}

void AppReportCallersTest::processesReadQueryFiles()
{
    QString sql;
    // The SQL passed in has no LAST_NAME, so finding that column in the result shows that the
    // query file was read.
    QVERIFY(processes::QueryFieldsSQL().GetSQLFromQueryFields(
        QStringLiteral("select 1 from rdb$database"), QStringLiteral("Members.kqb"), sql));
    QVERIFY2(sql.contains(QStringLiteral("LAST_NAME")), qPrintable(sql));
    QCOMPARE(sql, wizard()->GetSQLFromQueryFile(QStringLiteral("Members.kqb"), true));
}

QTEST_MAIN(AppReportCallersTest)
#include "tst_app_reportcallers.moc"
