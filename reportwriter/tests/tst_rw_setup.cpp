/*
 * Drives a report's setup dialog and the label stock chooser, and compares what their controls
 * show with what is stored in the report. Before each test a new report with at least one query is
 * made; open() then ties a dialog to it and loads the values, the test works the controls, and
 * SaveValues writes them back. Questions go to a scripted prompt service, so an expected answer
 * has to be queued before the action that asks for it. The stock file test writes its own file and
 * reads it through the chooser.
 */
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "querytool/core/kqbQuery.h"
#include "reportwriter/core/kqbLabelFormat.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/frmKqbSetup.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a label record in which only the type, name, top, height and number down vary; fields not
// set here keep their defaults. The left margin of 0.1875 has four decimals on purpose useful to
// the rounding checks below.
TkqbLabelFormat stock(quint8 type, const QString &name, float top, float height, quint8 down)
{
    TkqbLabelFormat f;
    f.LabelType = type;
    f.LabelDesc = name;
    f.PageTop = top;
    f.PageLeft = 0.1875f;
    f.LabelHeight = height;
    f.LabelWidth = 2.625f;
    f.GutterAcross = 0.125f;
    f.NumberAcross = 3;
    f.NumberDown = down;
    return f;
}

// Gives an empty string both for an empty cell and for one without an item, so a failed comparison
// reports a difference instead of crashing on a null item.
QString cell(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// The prompt service is the first member and so is destroyed last, after the report and the dialog
// that may use it.
class SetupTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;
    // The dialog holds a plain pointer to this report, so the report must outlive it; the order of
    // the two members and of the resets in cleanup both see to that.
    std::unique_ptr<TkzwReport> m_report;
    std::unique_ptr<TfrmKqbSetup> m_setup;

    // Makes a new dialog over the same report, dropping an earlier one. A second call within a
    // test therefore starts from the values saved by the first. The report has to be set before
    // LoadValues reads from it.
    void open()
    {
        m_setup = std::make_unique<TfrmKqbSetup>();
        m_setup->BriskQuery = m_report.get();
        m_setup->LoadValues();
    }

    // Plays a user's choice in both boxes. Setting an index from code does not emit activated, so
    // the signal is sent by hand; for the orientation only when it really changes.
    void choosePaper(int size, int orientation)
    {
        m_setup->cmbPageSize->setCurrentIndex(size);
        emit m_setup->cmbPageSize->activated(size);
        if (m_setup->cmbOrientation->currentIndex() != orientation) {
            m_setup->cmbOrientation->setCurrentIndex(orientation);
            emit m_setup->cmbOrientation->activated(orientation);
        }
    }

private slots:
    void init()
    {
        SetPromptService(&m_prompts);
        m_prompts.clear();
        m_report = std::make_unique<TkzwReport>();
        // A query is added only if the new report has none.
        if (!m_report->GetQueries(0))
            m_report->AddQuery("Query1");
    }
    // The dialog goes before the report it points to, and the prompt service is withdrawn when
    // both are gone.
    void cleanup()
    {
        m_setup.reset();
        m_report.reset();
        SetPromptService(nullptr);
    }

    void paperSizesAndOrientation()
    {
        open();
        choosePaper(kqbPageLetter, kqbPagePortrait);
        QCOMPARE(m_setup->spnHeight->value(), 11.0);
        QCOMPARE(m_setup->spnWidth->value(), 8.5);
        QVERIFY(!m_setup->spnHeight->isEnabled());
        // Turning the page swaps the two sides, 11 x 8.5 becoming 8.5 x 11, and turning it back
        // must give the first values again.
        choosePaper(kqbPageLetter, kqbPageLandscape);
        QCOMPARE(m_setup->spnHeight->value(), 8.5);
        QCOMPARE(m_setup->spnWidth->value(), 11.0);
        choosePaper(kqbPageLetter, kqbPagePortrait);
        QCOMPARE(m_setup->spnHeight->value(), 11.0);
        // Custom keeps what is there and may be typed.
        choosePaper(kqbPageCustom, kqbPagePortrait);
        QCOMPARE(m_setup->spnHeight->value(), 11.0);
        QCOMPARE(m_setup->spnWidth->value(), 8.5);
        QVERIFY(m_setup->spnHeight->isEnabled() && m_setup->spnWidth->isEnabled());
        choosePaper(kqbA10, kqbPagePortrait);
        // The sides agree with the name in the list: 9 1/2 is 9.5 high and 4 1/8 is 4.125 wide.
        QCOMPARE(m_setup->spnHeight->value(), 9.5);
        QCOMPARE(m_setup->spnWidth->value(), 4.125);
        QCOMPARE(m_setup->cmbPageSize->itemText(kqbA10), QString("US Envelope #10 4 1/8 x 9 1/2"));
    }

    // ChangeTop and ChangeLeft hold how far a margin moved from its loaded value. Saving untouched
    // values must give 0, or the layout would shift without a change by the user.
    void marginChangesMoveTheLayout()
    {
        m_report->Page->MarginTop = 0.5;
        m_report->Page->MarginLeft = 0.3;
        open();
        m_setup->SaveValues();
        QCOMPARE(m_report->Page->ChangeTop, 0.0);
        QCOMPARE(m_report->Page->ChangeLeft, 0.0);
        open();
        m_setup->spnTop->setValue(0.7);
        m_setup->SaveValues();
        // The new margin less the old one, 0.7 - 0.5; binary fractions do not give exactly 0.2,
        // hence the comparison with a tolerance.
        QVERIFY(qFuzzyCompare(m_report->Page->ChangeTop, 0.2));
        QCOMPARE(m_report->Page->ChangeLeft, 0.0);
        QVERIFY(qFuzzyCompare(m_report->Page->MarginTop, 0.7));
    }

    void labelStockSetsTheLabelPage()
    {
        open();
        m_setup->optLabel->click();
        // Takes the place of the chooser dialog: it fills the row and returns true as if a label
        // had been picked.
        m_setup->ChooseLabel = [](QStringList &row, int &category) {
            row = {"5160", "0", "0.5", "0.1875", "1", "2.625", "0.125", "0", "3", "10"};
            category = 0;
            return true;
        };
        m_setup->cmdLabelFormat->click();
        QCOMPARE(m_setup->cmbPageSize->currentIndex(), int(kqbPageLetter));
        // The name and the category are not shown in the grid, so grid row n holds entry n + 2 of
        // the chosen row; row 2 is entry 4, the height of 1.
        QCOMPARE(cell(m_setup->grdLabels, 2, 1), QString("1"));
        QVERIFY(m_setup->CopyLabels());
        QCOMPARE(m_setup->spnTop->value(), 0.5);
        // The margins leave room for a single label: 11 - 0.5 - 1 = 9.5 at the bottom and 8.5 -
        // 0.1875 - 2.625 = 5.6875 at the right, which the box shows as 5.69.
        QCOMPARE(m_setup->spnBottom->value(), 9.5);
        QCOMPARE(m_setup->spnRight->value(), 5.69);
        // Answering No to the conversion keeps the dialog open and the report as it was.
        m_prompts.expectMessage(mrNo, "Convert this report to a label format?");
        m_setup->cmdOK->click();
        QCOMPARE(m_setup->ModalResult(), mrNone);
        QVERIFY(!m_report->Labels->Active);
        m_prompts.expectMessage(mrYes, "Note: This will delete all existing sections and objects.");
        m_setup->cmdOK->click();
        QCOMPARE(m_setup->ModalResult(), mrOk);
        // Accepting the dialog is followed by this call, which carries the label values into the
        // report.
        m_setup->SaveValues();
        QVERIFY(m_report->Labels->Active);
        QCOMPARE(m_report->Labels->NumberDown, 10);
        QCOMPARE(m_report->Labels->LabelWidth, 2.625);
    }

    void badLabelValueKeepsTheTab()
    {
        open();
        m_setup->optLabel->click();
        m_setup->tabMain->setCurrentWidget(m_setup->tabLabels);
        // Fills the eight rows with a valid number first, so that the one spoiled afterwards is
        // the only cause for an error.
        for (int row = 0; row < 8; ++row)
            m_setup->grdLabels->item(row, 1)->setText("1");
        // A number of labels must be whole, so 2.5 is refused, although it would do for a measure.
        m_setup->grdLabels->item(6, 1)->setText("2.5");
        m_prompts.expectMessage(mrOk, "Number Across error: ");
        m_setup->tabMain->setCurrentWidget(m_setup->tabPage);
        // The check runs on leaving the tab and brings the user back to it. Once the value is
        // right, the same move goes through without a message.
        QCOMPARE(m_setup->tabMain->currentWidget(), m_setup->tabLabels);
        m_setup->grdLabels->item(6, 1)->setText("2");
        m_setup->tabMain->setCurrentWidget(m_setup->tabPage);
        QCOMPARE(m_setup->tabMain->currentWidget(), m_setup->tabPage);
        QCOMPARE(m_prompts.unexpectedCount(), 0);
    }

    void standardReportResetsTheLabels()
    {
        m_report->Labels->Active = true;
        m_report->Labels->NumberAcross = 3;
        m_report->Page->PageSize = kqbPageA4;
        open();
        QCOMPARE(cell(m_setup->grdLabels, 6, 1), QString("3"));
        // Going back to a standard report also replaces the paper and the margins: the A4 page
        // loaded above becomes Letter, and the left margin 0.3.
        m_setup->optStandard->click();
        QCOMPARE(m_setup->cmbPageSize->currentIndex(), int(kqbPageLetter));
        QCOMPARE(m_setup->spnLeft->value(), 0.3);
        QVERIFY(!m_setup->grdLabels->isEnabled());
        m_prompts.expectMessage(mrYes, "Convert this report to a standard format?");
        m_setup->cmdOK->click();
        m_setup->SaveValues();
        QVERIFY(!m_report->Labels->Active);
        QCOMPARE(m_report->Labels->NumberAcross, 0);
    }

    void labelStockFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("KzwLabel.zlq");
        // The record of type 2 lies between the two of type 0, so the chooser has to read past a
        // label of another category to find the second one.
        QByteArray bytes = EncodeLabelFormat(stock(0, "5160 Address", 0.5f, 1, 10)) +
                           EncodeLabelFormat(stock(2, "L7160 A4", 0.6f, 1.5f, 7)) +
                           EncodeLabelFormat(stock(0, "5161 Address", 0.5f, 1, 10));
        QCOMPARE(bytes.size(), 3 * kqbLabelRecordSize);
        QCOMPARE(bytes.at(1), char(12)); // the length byte of the name
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        TfrmKzwLabel chooser;
        chooser.LabelFile = name;
        chooser.LoadCategory();
        QCOMPARE(chooser.grdLabels->rowCount(), 2);
        QCOMPARE(cell(chooser.grdLabels, 1, 0), QString("5161 Address"));
        // The row carries the name and the type, then the measures and counts as text. Measures
        // are rounded to three decimals, so 0.1875 appears as 0.188.
        QCOMPARE(chooser.CurrentRow(), (QStringList{"5160 Address", "0", "0.5", "0.188", "1",
                                                    "2.625", "0.125", "0", "3", "10"}));
        chooser.cmbCategory->setCurrentIndex(2);
        chooser.LoadCategory();
        QCOMPARE(chooser.grdLabels->rowCount(), 1);
        QCOMPARE(cell(chooser.grdLabels, 0, 3), QString("0.188"));
        // A category without labels shows one empty row.
        chooser.cmbCategory->setCurrentIndex(4);
        chooser.LoadCategory();
        QCOMPARE(chooser.grdLabels->rowCount(), 1);
        QCOMPARE(chooser.CurrentRow().value(0), QString());
        // A missing file leaves the rows as they were.
        chooser.LabelFile = dir.filePath("none.zlq");
        m_prompts.expectMessage(mrOk, "label format file");
        chooser.LoadCategory();
        QCOMPARE(chooser.grdLabels->rowCount(), 1);
        // The expected prompt was matched by a part of its text; here the whole message is
        // checked, including the path that was tried.
        QCOMPARE(m_prompts.prompts().last().text,
                 "Error: Cannot find the " + dir.filePath("none.zlq") + " label format file");
    }

    // Saves pictures of both tabs and of the chooser when the variable names a folder, and is
    // skipped otherwise.
    void screenshot()
    {
        const QString folder = qEnvironmentVariable("TH_RW_SHOTS");
        if (folder.isEmpty())
            QSKIP("TH_RW_SHOTS is not set");
        m_report->Page->TitleCaption = "Active Stewards";
        open();
        m_setup->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_setup.get()));
        m_setup->grab().save(folder + "/setup-page.png");
        m_setup->tabMain->setCurrentWidget(m_setup->tabLabels);
        m_setup->grab().save(folder + "/setup-labels.png");
        TfrmKzwLabel chooser;
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        chooser.grab().save(folder + "/setup-chooser.png");
    }
};

QTEST_MAIN(SetupTest)
#include "tst_rw_setup.moc"
