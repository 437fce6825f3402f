// Grid export through real grids: each format written and read back, the options dialog driven
// as a user would, only the selected rows of a multi-select grid, errors, and the clipboard.

#include "controls/zbvDBGrid.h"
#include "framework/ExportDlg.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Each name tests a different kind of escaping: a comma for delimited text, a quote and angle
// brackets for CSV and markup, and letters outside ASCII for the encoding. "Last" makes the final
// row easy to recognise.
const QStringList PrintedNames{QStringLiteral("Smith, Jr."), QStringLiteral("O\"Hara <b>"),
                               QStringLiteral("Åsa Öberg"), QStringLiteral("plain"),
                               QStringLiteral("Last")};

/// A form with a grid over five members (NAME, AMOUNT, and a hidden SECRET).
struct GridForm
{
    TForm form;
    TClientDataSet ds;
    TDataSource source;
    // Owned by the form through the Qt parent. The form is declared first, so it is destroyed
    // after the dataset and the source, and takes the grid with it.
    TzbvDBGrid *grid;
    GridForm()
    {
        form.SetCaption(QStringLiteral("Members"));
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
        ds.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
        ds.FieldDefs().Add(QStringLiteral("SECRET"), ftString, 10);
        ds.CreateDataSet();
        // The amounts run from 100 to 500, so a number identifies its row: 300 is the third
        // member.
        for (int i = 0; i < PrintedNames.size(); ++i)
            ds.AppendRecord({Variant(PrintedNames[i]), Variant((i + 1) * 100),
                             Variant(QStringLiteral("hush"))});
        // Hidden fields must not be exported. Every record holds "hush" here, so finding that word
        // in a file shows a leak.
        ds.FieldByName(QStringLiteral("SECRET"))->SetVisible(false);
        // Gives one column a heading that differs from its field name. AMOUNT has no label and is
        // exported under its own name.
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Member name"));
        ds.First();
        source.SetDataSet(&ds);
        grid = new TzbvDBGrid(&form);
        grid->SetDataSource(&source);
    }
    /// Makes the grid multi-select with the given rows selected.
    void selectRows(const QList<int> &rows)
    {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::MultiSelection);
        // Only the first cell is named; the Rows flag extends the selection to the whole row.
        // Select adds to what is already selected, so the rows build up.
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

QString readPrinted(const QString &name)
{
    QFile f(name);
    // An unreadable file gives a marker text instead of an empty string, so a failed comparison
    // shows the real cause.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                       : QStringLiteral("<unreadable>");
}

QString unzipPrinted(const QString &archive, const QString &entry)
{
    QProcess unzip;
    // Needs the unzip command on the machine running the tests; -p writes the entry to standard
    // output. If it cannot start or takes over 30 seconds, the result is empty and the calling
    // comparison fails.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    if (!unzip.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

/// The text cells of a workbook's first sheet, in order, read from the shared strings.
QStringList workbookStrings(const QString &file)
{
    // A workbook keeps its text in a table of shared strings. The amounts are stored as numbers in
    // the sheet itself and therefore do not appear in this list.
    QXmlStreamReader reader(unzipPrinted(file, QStringLiteral("xl/sharedStrings.xml")));
    QStringList strings;
    while (!reader.atEnd()) {
        reader.readNext();
        // readElementText also moves the reader past the closing tag, so the loop goes on with the
        // next string.
        if (reader.isStartElement() && reader.name() == QLatin1String("t"))
            strings << reader.readElementText();
    }
    return strings;
}

/// Runs `step` on the modal dialog once its loop runs.
void onPrintModal(const std::function<void(QWidget *)> &step)
{
    // Must be called before the code that opens the dialog, since that call blocks until the
    // dialog closes. The zero timer fires inside the dialog's own loop.
    QTimer::singleShot(0, qApp, [step] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            qFatal("no modal dialog");
        step(dialog);
    });
}

// Finds a control by object name and type. A wrong name stops the run at once with that name in
// the message.
template <class T> T *child(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

// Every test gets its own temporary folder, registry store, scripted prompts and log of shell
// requests from init. A test then exports through ExportGrid or CopyGrid and checks the file or
// clipboard, the log and the state of the dataset.
class PrintingExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachFormatWithoutDialog_data();
    void eachFormatWithoutDialog();
    void workbookWithoutFileNameGoesToDefaultFolder();
    void dialogAddsTheChosenExtensionAndRemembersFormat();
    void dialogCancelWritesNothing();
    void onlySelectedRowsOfMultiSelectGrid();
    void errorIsShownAndNothingOpened();
    void copyToClipboard();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
    // One entry per request to open or print a file, as the verb, a space and the path.
    QStringList m_shell;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void PrintingExportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The dialog remembers its last format in the registry. A store inside the test's own folder
    // keeps that memory from reaching another test or the user's real settings.
    TRegistry::SetStorageDirectory(m_dir->filePath(QStringLiteral("registry")));
    m_prompts.clear();
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    m_shell.clear();
    // Takes the place of the real shell call, so no viewer or printer starts. Reporting success
    // lets the export carry on as if the file had been opened.
    ShellOpenHandler = [this](const QString &file, const QString &verb, const QStringList &) {
        m_shell << verb + u' ' + file;
        return ShellSuccess;
    };
}

void PrintingExportTest::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The handler captures this object, so it is removed as soon as the test is over.
    ShellOpenHandler = nullptr;
    m_scope.reset();
    // The registry store lies inside the temporary folder, so it is switched back before the
    // folder is deleted.
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

void PrintingExportTest::eachFormatWithoutDialog_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("name");
    QTest::newRow("comma") << int(etText) << ","
                           << "out.csv";
    QTest::newRow("tab") << int(etText) << "\t"
                         << "out.txt";
    // For text, the delimiter decides the layout: an empty one means columns of fixed width. The
    // other formats leave it empty because they have no use for it.
    QTest::newRow("fixed") << int(etText) << ""
                           << "fixed.txt";
    QTest::newRow("html") << int(etHTML) << ""
                          << "out.htm";
    QTest::newRow("xml") << int(etXML) << ""
                         << "out.xml";
    QTest::newRow("workbook") << int(etExcel) << ""
                              << "out.xlsx";
}

void PrintingExportTest::eachFormatWithoutDialog()
{
    QFETCH(int, type);
    QFETCH(QString, delimiter);
    QFETCH(QString, name);
    GridForm g;
    // The export has to walk through all the records, so the cursor is put on the third one first
    // to see whether it is brought back.
    g.ds.SetRecNo(3);
    const QString file =
        ExportGrid(g.grid, false, type, QString(), true, true, path(name), delimiter);
    QCOMPARE(file, path(name));
    // Both flags are on, and the order counts: the file is opened first and then printed.
    QCOMPARE(m_shell,
             (QStringList{QStringLiteral("open ") + file, QStringLiteral("print ") + file}));
    QCOMPARE(g.ds.RecNo(), 3);
    QVERIFY(!g.ds.ControlsDisabled());

    // A workbook is a zip archive and cannot be searched as text, so the hidden field is covered
    // there by the exact comparison of its strings further down.
    const QString text = type == etExcel ? QString() : readPrinted(file);
    QVERIFY(!text.contains(QStringLiteral("hush")));
    if (type == etText && !delimiter.isEmpty()) {
        const QVector<QStringList> records = ParseCsvRecords(text, delimiter.at(0));
        // One heading record and five members.
        QCOMPARE(records.size(), 6);
        QCOMPARE(records[0],
                 (QStringList{QStringLiteral("Member name"), QStringLiteral("AMOUNT")}));
        for (int i = 0; i < PrintedNames.size(); ++i)
            QCOMPARE(records[i + 1],
                     (QStringList{PrintedNames[i], QString::number((i + 1) * 100)}));
    } else if (type == etText) {
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0], QStringLiteral("Member name AMOUNT"));
        // "Member name" makes the first column 11 characters wide. The name shown has 9, so 2
        // spaces fill it up, 1 separates the columns and 3 push 300 to the right edge of the
        // 6-wide AMOUNT: 2 + 1 + 3 = 6. Widths count characters, not UTF-8 bytes.
        QCOMPARE(lines[3], QStringLiteral("Åsa Öberg") + QString(6, u' ') + QStringLiteral("300"));
    } else if (type == etHTML) {
        QVERIFY(text.contains(QStringLiteral("<title>Members</title>")));
        QVERIFY(text.contains(QStringLiteral("<td>O&quot;Hara &lt;b&gt;</td>")));
        QVERIFY(text.contains(QStringLiteral("<td>Åsa Öberg</td>")));
        // Only the five amount cells carry this tag; neither the names nor the headings are
        // right-aligned this way.
        QCOMPARE(text.count(QStringLiteral("<td align=\"right\">")), 5);
    } else if (type == etXML) {
        QXmlStreamReader reader(text);
        QStringList values;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("Value") &&
                reader.attributes().value(QStringLiteral("Name")) == QLatin1String("NAME"))
                values << reader.readElementText();
        }
        // The loop also ends on malformed XML, so without this check a broken file could only show
        // up as missing values.
        QVERIFY(!reader.hasError());
        QCOMPARE(values, PrintedNames);
    } else {
        const QStringList strings = workbookStrings(file);
        QCOMPARE(strings, (QStringList{QStringLiteral("Member name"), QStringLiteral("AMOUNT")} +
                           PrintedNames));
        // The last amount must be stored as a number in the sheet, not as text.
        QVERIFY(unzipPrinted(file, QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains(QStringLiteral("<v>500</v>")));
    }
}

void PrintingExportTest::workbookWithoutFileNameGoesToDefaultFolder()
{
    GridForm g;
    const QString folder = path(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    // With no dialog and no file name, the export makes up a name of its own in the given folder
    // and returns the full path.
    const QString file =
        ExportGrid(g.grid, false, etExcel, folder, false, false, QString(), QString());
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(QFileInfo(file).suffix(), QStringLiteral("xlsx"));
    QCOMPARE(workbookStrings(file).size(), 2 + PrintedNames.size());
    QVERIFY(m_shell.isEmpty());
    // Text exports without a name get their own extension too.
    const QString csv =
        ExportGrid(g.grid, false, etText, folder, false, false, QString(), QStringLiteral(","));
    // For text the extension follows the delimiter: a comma gives csv.
    QCOMPARE(QFileInfo(csv).suffix(), QStringLiteral("csv"));
    QCOMPARE(ParseCsvRecords(readPrinted(csv)).size(), 6);
}

void PrintingExportTest::dialogAddsTheChosenExtensionAndRemembersFormat()
{
    GridForm g;
    const QString typed = path(QStringLiteral("members"));
    onPrintModal([typed](QWidget *dialog) {
        // Nothing has been remembered in the fresh registry yet, so the dialog starts on the
        // caller's type.
        QCOMPARE(child<TRadioGroup>(dialog, "FormatRG")->ItemIndex(), int(efiExcel));
        QVERIFY(child<TEdit>(dialog, "FileNameEdit")->isVisibleTo(dialog));
        child<TRadioGroup>(dialog, "FormatRG")->SetItemIndex(efiComma);
        child<TEdit>(dialog, "FileNameEdit")->SetText(typed);
        // The caller asks for the file to be displayed, but the user's choice in the dialog wins,
        // which is why the shell log stays empty.
        child<TCheckBox>(dialog, "DisplayCB")->SetChecked(false);
        child<TBitBtn>(dialog, "BitBtn1")->Click();
    });
    const QString file =
        ExportGrid(g.grid, true, etExcel, QString(), false, true, QString(), QString());
    // The typed name has no extension, so the one for the chosen format is added, not the one for
    // the caller's Excel type.
    QCOMPARE(file, typed + QStringLiteral(".csv"));
    QCOMPARE(ParseCsvRecords(readPrinted(file)).size(), 6);
    QVERIFY(m_shell.isEmpty());

    // The next dialog starts on the remembered format, whatever the caller's type.
    int type = etExcel;
    QString delimiter;
    bool doPrint = false;
    bool doDisplay = false;
    QString fileName;
    onPrintModal([](QWidget *dialog) {
        QCOMPARE(child<TRadioGroup>(dialog, "FormatRG")->ItemIndex(), int(efiComma));
        // A copy to the clipboard creates no file, so the file name and the display option are
        // hidden in this mode.
        QVERIFY(!child<TEdit>(dialog, "FileNameEdit")->isVisibleTo(dialog));
        QVERIFY(!child<TCheckBox>(dialog, "DisplayCB")->isVisibleTo(dialog));
        child<TRadioGroup>(dialog, "FormatRG")->SetItemIndex(efiTab);
        child<TBitBtn>(dialog, "BitBtn1")->Click();
    });
    QVERIFY(ShowDialog(edmClipboard, type, delimiter, QString(), doPrint, doDisplay, fileName));
    // The dialog turns one choice into two results: tab-separated becomes the text type plus a tab
    // as the delimiter.
    QCOMPARE(type, int(etText));
    QCOMPARE(delimiter, QStringLiteral("\t"));
    QVERIFY(fileName.isEmpty());
}

void PrintingExportTest::dialogCancelWritesNothing()
{
    GridForm g;
    const QString target = path(QStringLiteral("never.csv"));
    onPrintModal([](QWidget *dialog) { child<TBitBtn>(dialog, "BitBtn2")->Click(); });
    // An empty result is how the caller learns of the cancel. Both flags are on, so a file opened
    // by mistake would show in the log.
    QVERIFY(ExportGrid(g.grid, true, etText, QString(), true, true, target, QStringLiteral(","))
                .isEmpty());
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(m_shell.isEmpty());

    // An empty name on OK becomes a new file in the default folder with the format's extension.
    onPrintModal([](QWidget *dialog) {
        // The caller's type is text. The xml extension expected below shows that the dialog's
        // choice decides both the format and the generated name.
        child<TRadioGroup>(dialog, "FormatRG")->SetItemIndex(efiXML);
        child<TBitBtn>(dialog, "BitBtn1")->Click();
    });
    const QString file =
        ExportGrid(g.grid, true, etText, m_dir->path(), false, false, QString(), QString());
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
    QCOMPARE(QFileInfo(file).suffix(), QStringLiteral("xml"));
    QVERIFY(readPrinted(file).contains(QStringLiteral("<Value Name=\"NAME\">Last</Value>")));
}

void PrintingExportTest::onlySelectedRowsOfMultiSelectGrid()
{
    GridForm g;
    // Selected out of order on purpose: the rows must be written in grid order, 0, 2, 4.
    g.selectRows({4, 0, 2});
    const QString csv = ExportGrid(g.grid, false, etText, QString(), false, false,
                                   path(QStringLiteral("three.csv")), QStringLiteral(","));
    const QVector<QStringList> records = ParseCsvRecords(readPrinted(csv));
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[1][0], PrintedNames[0]);
    QCOMPARE(records[2][0], PrintedNames[2]);
    QCOMPARE(records[3][0], PrintedNames[4]);
    QCOMPARE(SelectedGridRows(g.grid), (QList<int>{0, 2, 4}));

    const QString xlsx = ExportGrid(g.grid, false, etExcel, QString(), false, false,
                                    path(QStringLiteral("three.xlsx")), QString());
    QCOMPARE(workbookStrings(xlsx),
             (QStringList{QStringLiteral("Member name"), QStringLiteral("AMOUNT"), PrintedNames[0],
                          PrintedNames[2], PrintedNames[4]}));

    // A multi-select grid without a selection exports every row.
    g.grid->clearSelection();
    const QString all = ExportGrid(g.grid, false, etText, QString(), false, false,
                                   path(QStringLiteral("all.csv")), QStringLiteral(","));
    // Six records again, so an empty selection means the whole grid and not an empty file.
    QCOMPARE(ParseCsvRecords(readPrinted(all)).size(), 6);
}

void PrintingExportTest::errorIsShownAndNothingOpened()
{
    GridForm g;
    m_prompts.expectMessage(mrOk, export_dlg_messages::SErrorCreatingExport);
    // The folder does not exist and the export does not create it, so writing the file fails.
    const QString target = path(QStringLiteral("missing/folder/out.csv"));
    QVERIFY(ExportGrid(g.grid, false, etText, QString(), true, true, target, QStringLiteral(","))
                .isEmpty());
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    QVERIFY(m_prompts.messageTexts()[0].startsWith(QStringLiteral("Error creating export: ")));
    QVERIFY(m_shell.isEmpty());
    // The dataset's controls are switched back on after a failure as well; otherwise the grid
    // would stay frozen.
    QVERIFY(!g.ds.ControlsDisabled());

    // A grid on a closed dataset cannot be exported and takes the same error path, with a message
    // of its own.
    g.ds.Close();
    m_prompts.expectMessage(mrOk,
                            QStringLiteral("Error creating export: This grid cannot be exported."));
    QVERIFY(ExportGrid(g.grid, false, etHTML, QString(), false, false,
                       path(QStringLiteral("x.htm")), QString())
                .isEmpty());
    // With no grid at all the export gives up silently. No message is scripted here, so one that
    // appeared would fail in cleanup.
    QVERIFY(
        ExportGrid(nullptr, false, etHTML, QString(), true, true, QString(), QString()).isEmpty());
}

void PrintingExportTest::copyToClipboard()
{
    GridForm g;
    // For the clipboard the Excel type means tab-separated text, so the result can be read back
    // with the CSV parser.
    QVERIFY(CopyGrid(g.grid, false, etExcel, QString()));
    const QVector<QStringList> records =
        ParseCsvRecords(QGuiApplication::clipboard()->text(), u'\t');
    QCOMPARE(records.size(), 6);
    // Record 0 is the heading, so record 2 is the second member, whose quote must survive the
    // round trip.
    QCOMPARE(records[2], (QStringList{PrintedNames[1], QStringLiteral("200")}));

    QVERIFY(CopyGrid(g.grid, false, etHTML, QString()));
    // The clipboard owns this object and replaces it with each copy, so it is fetched only after
    // the copy it is meant to check.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->hasHtml());
    QVERIFY(data->html().contains(QStringLiteral("<td>plain</td>")));

    onPrintModal([](QWidget *dialog) { child<TBitBtn>(dialog, "BitBtn2")->Click(); });
    // Cancelling the format dialog makes the copy return false.
    QVERIFY(!CopyGrid(g.grid, true, etText, QStringLiteral(",")));
}

// The grids and the clipboard need a running application object, which this macro creates before
// it runs the tests.
QTEST_MAIN(PrintingExportTest)
#include "tst_printing_export.moc"
