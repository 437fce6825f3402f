// A grid's rows out of the program: the columns the grid shows go to a workbook (read back from
// the written package), the column limits, the delimited table export, and the data source
// behind a control.

#include "controls/zbvDBGrid.h"
#include "framework/GenUtils.h"
#include "framework/GenutilWidgets.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString gridUnzipEntry(const QString &archive, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    if (!unzip.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

/// Members with a code, a name and dues, shown in a grid of their own.
struct MemberGrid
{
    TForm form;
    TClientDataSet ds;
    TDataSource source;
    TzbvDBGrid *grid;

    MemberGrid()
    {
        ds.FieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
        ds.FieldDefs().Add(QStringLiteral("DUES"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("SECRET"), ftString, 10);
        ds.CreateDataSet();
        const QList<QVariantList> rows{{"A1", "Smith, Jr.", 120, "x"},
                                       {"B2", "O'Hara & Sons", 75, "y"},
                                       {"C3", "Zed", 0, "z"}};
        for (const QVariantList &row : rows)
            ds.AppendRecord({Variant(row[0].toString()), Variant(row[1].toString()),
                             Variant(row[2].toInt()), Variant(row[3].toString())});
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Member name"));
        source.SetDataSet(&ds);
        grid = new TzbvDBGrid(&form);
        grid->SetDataSource(&source);
        ds.First();
        ds.Next(); // a position to keep
    }
};

} // namespace

class TestUtilitiesGridExport : public QObject
{
    Q_OBJECT

private slots:
    void selectedColumnsToWorkbook();
    void visibleColumnsWithoutSelection();
    void columnLimits();
    void exportTable();
    void exportTableRefusesAControlWithoutData();
    void dataSourceBehindControls();
};

void TestUtilitiesGridExport::selectedColumnsToWorkbook()
{
    MemberGrid m;
    m.grid->SetSelected({QStringLiteral("NAME\t30\tFull name"), QStringLiteral("DUES\t8\t"),
                         QStringLiteral("CODE\t5\tCode")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("members.xlsx"));
    QCOMPARE(ExportGridDataToMSExcel(m.grid, file, true), file);
    QCOMPARE(m.ds.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("B2"));

    const QString strings = gridUnzipEntry(file, QStringLiteral("xl/sharedStrings.xml"));
    const QString sheet = gridUnzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY2(!sheet.isEmpty(), "the workbook could not be read back");
    // Headings in the grid's order, the untitled column under its field's label.
    const qsizetype full = strings.indexOf(QStringLiteral("Full name"));
    const qsizetype dues = strings.indexOf(QStringLiteral("<t>DUES</t>"));
    const qsizetype code = strings.indexOf(QStringLiteral("<t>Code</t>"));
    QVERIFY(full >= 0 && dues > full && code > dues);
    QVERIFY(strings.contains(QStringLiteral("Smith, Jr.")));
    QVERIFY(strings.contains(QStringLiteral("O&apos;Hara &amp; Sons")) ||
            strings.contains(QStringLiteral("O'Hara &amp; Sons")));
    QVERIFY(!strings.contains(QStringLiteral("SECRET")));
    // Dues are numbers in the second column; four rows in all.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B2\"")));
    QVERIFY(sheet.contains(QStringLiteral("<v>120</v>")));
    QVERIFY(sheet.contains(QStringLiteral("<row r=\"4\"")));
    QVERIFY(!sheet.contains(QStringLiteral("<row r=\"5\"")));
    QVERIFY(!sheet.contains(QStringLiteral("<c r=\"D")));
}

void TestUtilitiesGridExport::visibleColumnsWithoutSelection()
{
    MemberGrid m;
    m.ds.FieldByName(QStringLiteral("SECRET"))->SetVisible(false);
    m.grid->SetSelected({});
    const QVector<TSpreadsheetColumn> columns = GridExportColumns(m.grid);
    QStringList names;
    for (const TSpreadsheetColumn &c : columns)
        names << c.FieldName + QLatin1Char('=') + c.Title;
    QCOMPARE(names, (QStringList{QStringLiteral("CODE=CODE"), QStringLiteral("NAME=Member name"),
                                 QStringLiteral("DUES=DUES")}));
}

void TestUtilitiesGridExport::columnLimits()
{
    TForm form;
    TClientDataSet ds;
    for (int i = 0; i < 79; ++i)
        ds.FieldDefs().Add(QStringLiteral("F%1").arg(i), ftInteger);
    ds.CreateDataSet();
    TDataSource source;
    source.SetDataSet(&ds);
    auto *grid = new TzbvDBGrid(&form);
    grid->SetDataSource(&source);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.xlsx"));
    try {
        ExportGridDataToMSExcel(grid, file);
        QFAIL("79 columns were accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Export to excel feature only supports a maximum of 78 columns"));
    }
    QVERIFY(!QFile::exists(file));

    ds.FieldByName(QStringLiteral("F78"))->SetVisible(false);
    grid->SetSelected({});
    QCOMPARE(ExportGridDataToMSExcel(grid, file), file);

    for (TField *field : ds.Fields())
        field->SetVisible(false);
    grid->SetSelected({});
    try {
        ExportGridDataToMSExcel(grid, file);
        QFAIL("no column was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Export to excel feature requires a minimum of 1 column"));
    }
}

void TestUtilitiesGridExport::exportTable()
{
    TGenUtils utils;
    MemberGrid m;
    m.grid->SetSelected({QStringLiteral("NAME\t30\tFull name"), QStringLiteral("CODE\t5\tCode")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("members.csv"));
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectFile(file);
    prompts.expectMessage(mrOk, QStringLiteral("Export file \"") + file +
                                    QStringLiteral("\" was created successfully."));

    QCOMPARE(utils.ExportTable(m.grid, dir.path()), file);
    QVERIFY2(prompts.unexpectedCount() == 0 && prompts.pendingCount() == 0,
             qPrintable(prompts.unexpectedReport()));
    QCOMPARE(utils.TableExportSaveDialog->InitialDir(), dir.path());

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The grid's columns in its order, headed by their titles.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("\"Full name\",\"Code\""));
    QVERIFY(lines.at(1).contains(QStringLiteral("Smith, Jr.")));
    QVERIFY(lines.at(1).contains(QStringLiteral("A1")));
    QVERIFY(!lines.join(QString()).contains(QStringLiteral("120")));

    // Cancelling the save dialog writes nothing and tells nothing.
    prompts.expectFile(QString());
    QCOMPARE(utils.ExportTable(m.grid, dir.path()), QString());
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void TestUtilitiesGridExport::exportTableRefusesAControlWithoutData()
{
    TGenUtils utils;
    TForm form;
    auto *edit = new TEdit(&form);
    auto *grid = new TzbvDBGrid(&form);
    for (QWidget *control : QList<QWidget *>{edit, grid}) {
        try {
            utils.ExportTable(control, QString());
            QFAIL("a control without data was exported");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("This grid cannot be exported."));
        }
    }
}

void TestUtilitiesGridExport::dataSourceBehindControls()
{
    MemberGrid m;
    m.grid->SetSelected({QStringLiteral("NAME\t30\tFull name"), QStringLiteral("CODE\t5\tCode")});
    QCOMPARE(GetDatasourceFromControl(m.grid), &m.source);
    // The dataset's fields now follow the grid.
    QVERIFY(!m.ds.FieldByName(QStringLiteral("DUES"))->Visible());
    QVERIFY(m.ds.FieldByName(QStringLiteral("NAME"))->Visible());

    auto *plain = new TDBGrid(&m.form);
    QCOMPARE(GetDatasourceFromControl(plain), nullptr);
    plain->SetDataSource(&m.source);
    QCOMPARE(GetDatasourceFromControl(plain), &m.source);
    TDataSource empty;
    plain->SetDataSource(&empty);
    QCOMPARE(GetDatasourceFromControl(plain), nullptr);
    QCOMPARE(GetDatasourceFromControl(nullptr), nullptr);
}

QTEST_MAIN(TestUtilitiesGridExport)
#include "tst_utilities_gridexport.moc"
