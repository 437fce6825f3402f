// The year-end windows on an embedded database, driven as a user would: the quarterly charges
// with only two division boxes ticked, the balance adjustment window's division and employer
// choices, the year-end import window, the tax summary that leaves a PDF of the year's totals
// for the member window to e-mail, the tax statements window, and the windows' reports printed
// to PDF through the report pack. Screenshots of the windows go to the folder TH_SCREENSHOT_DIR
// names, when it is set.

#include "controls/core/zbvLibUtils.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "dues/tests/ReportTestSupport.h"
#include "dues/tests/YearEndTestSupport.h"
#include "dues/yearend/BalanceAdjustment.h"
#include "dues/yearend/BatchChargesForm.h"
#include "dues/yearend/DCOCleanup.h"
#include "dues/yearend/ImportYearEndAdjustments.h"
#include "dues/yearend/TaxForm.h"
#include "dues/yearend/TaxSummary.h"
#include "dues/yearend/TerminationProcessing.h"
#include "dues/yearend/YearEndInstall.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilGovId.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/core/MemberMoneyServices.h"
#include "members/core/MemberPaymentRules.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using facadetest::Connected;
using namespace yearend_messages;

namespace {

// The window stays on screen after this returns, with or without a picture, so later checks and
// clicks in a case work on a shown widget.
void shoot(QWidget *widget, const QString &name)
{
    // Shown whether or not a picture is kept: the cases go on with the window on screen.
    widget->show();
    // Handles the pending show, layout and paint events first, so the picture below is of the
    // laid-out window.
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Creates missing parent folders too, so the environment variable may name a folder that does
    // not exist yet.
    QDir().mkpath(dir);
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

using duesreporttest::pdfText;

// TH_SOURCE_DIR must point at the source tree. If it is unset, the result is "/dues/reports" at
// the file system root, and the templates are looked for there.
QString reportFolder()
{
    return qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports");
}

/// Sends a window's report to a PDF file of the folder.
TYearEndReportOutput pdfOutput(const QTemporaryDir &folder, const QString &name)
{
    // The order is template folder, output device, target file. The QTemporaryDir deletes its
    // folder when it goes out of scope, so the caller must keep it alive until the PDF has been
    // read back.
    return {reportFolder(), QStringLiteral("PDF"), folder.filePath(name)};
}

/// Whether the text shows each of the texts; names the first missing one.
/// The rows of the grid whose first cell starts with the prefix, in grid order.
QStringList namesStartingWith(const QTableWidget *grid, const QString &prefix)
{
    QStringList names;
    // Each row needs an item in column 0, because item() returns null for a cell that was never
    // filled.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text().startsWith(prefix))
            names << grid->item(row, 0)->text();
    return names;
}

// Stops at the first missing text. A failing QVERIFY around this call reports just a false value,
// so the warning below prints the whole extracted text to make the failure understandable. An
// empty list gives true.
bool shows(const QString &text, const QStringList &expected)
{
    for (const QString &e : expected)
        if (!text.contains(e)) {
            qWarning().noquote() << e << "not in:\n" << text;
            return false;
        }
    return true;
}

} // namespace

// The cases share one database and Qt Test runs them in the order they are declared, so rows
// written by one are still there for the next. Member 5 is suspended and terminated in one case
// and made inactive in a later one, for example. New cases should use member keys, years or name
// prefixes of their own, or be checked against the counts that later cases expect.
class DuesYearEndUiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on *m_db, so it must be released before the database is.
    std::unique_ptr<Connected> m_c;
    // A case queues the prompts it expects, with their answers, before the click that raises them;
    // verifyPrompts() then compares the queue with what was really shown.
    ScriptedPromptService m_prompts;
    yearendtest::FakeGovIdService m_ids;

    void exec(const QString &sql) { Genutil::RunThisGenericSQLStatement(sql); }
    int count(const QString &sql) { return Genutil::GetGenericSQLCount(sql); }

    // Called after a click to check both directions: no prompt appeared that was not queued, and
    // no queued prompt failed to appear. A failing check returns from this helper alone. The case
    // is marked as failed, but its next lines still run.
    void verifyPrompts()
    {
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
        QCOMPARE(m_prompts.pendingCount(), 0);
    }

private slots:
    void initTestCase()
    {
        // The prompt service, report pack, ID service and forms are installed before the first
        // case creates a window, so the windows find them in place.
        SetPromptService(&m_prompts);
        InstallKzwReportPack();
        SetGovIdService(&m_ids);
        InstallYearEndForms();
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<Connected>(*m_db);
        // Updates the division if the new database already has it and inserts it otherwise, so the
        // name is certain to be 'Inland', which the quarterly result text is compared with.
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                            "DIVISION_DESCRIPTION, DIVISION_NAME) VALUES ('4', 'Inland', "
                            "'Inland') MATCHING (MEMBER_DIVISION_CODE)"));
        // One employer in division 9 and one in division 1 make the employer list's length depend
        // on the division chosen: balanceAdjustmentSelection() expects 3 entries for "ALL" and 2
        // for division 9.
        exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                            "VALUES ('E9', 'Ninth Co', '9')"));
        exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                            "VALUES ('E1', 'First Co', '1')"));
        int key = 0;
        // Keys follow the list order: member 1 is in division 1, 2 in 4, 3 in 7, and 4 and 5 in 9.
        // The key is also part of the last name, as in "Doe4", since one arg() call fills both
        // places of %1. Later cases rely on this mapping.
        for (const char *division : {"1", "4", "7", "9", "9"})
            exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                                "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT, "
                                "EMPLOYER_CODE) VALUES (%1, 'Doe%1', 'Jo', '%2', 'A', 25, 'E9')")
                     .arg(++key)
                     .arg(QString::fromLatin1(division)));
    }

    void cleanupTestCase()
    {
        // The reverse of the set-up order: the connection goes before its database. The two
        // services are then unset because they are members of this object and would otherwise be
        // left as dangling pointers.
        m_c.reset();
        m_db.reset();
        SetGovIdService(nullptr);
        SetPromptService(nullptr);
    }

    // Runs before each case, so expectations left over from a failed case do not answer or fail
    // the prompts of the next.
    void init() { m_prompts.clear(); }

    /// Only the boxes of divisions 4 and 7 ticked: two calls, two result lines.
    void quarterlyChargesForTickedDivisions()
    {
        std::unique_ptr<TBatchChargesForm> form(TForm::Create<TBatchChargesForm>());
        QCOMPARE(form->DivisionBoxes.size(), 8);
        for (QCheckBox *box : form->DivisionBoxes)
            box->setChecked(false);
        // With no division ticked, proceeding is refused by an exception. The handler is called
        // directly, because an exception thrown during a simulated click would have to pass
        // through Qt's event handling, which does not support that.
        QVERIFY_THROWS_EXCEPTION(Exception, form->ProceedClick());
        // The boxes are found by object name, which ends in the division code, so this does not
        // depend on their order in DivisionBoxes.
        form->findChild<QCheckBox *>(QStringLiteral("DivisionBox4"))->setChecked(true);
        form->findChild<QCheckBox *>(QStringLiteral("DivisionBox7"))->setChecked(true);
        form->QuarterlyYearSpin->setValue(2025);
        form->QuarterlySpinEdit->setValue(2);
        // A quarter is identified by its last day: year 2025 and quarter 2 give 30 June 2025.
        QCOMPARE(form->QuarterDate(), QDate(2025, 6, 30));
        // Both prompts must be queued before the click, in the order they appear: the question
        // first, then the closing message.
        m_prompts.expectMessage(mrYes, SProceedQuarterly);
        m_prompts.expectMessage(mrOk, SChargeProcessingComplete);
        QTest::mouseClick(form->ProceedButton, Qt::LeftButton);
        verifyPrompts();
        // One line per ticked division, in code order. Division 4 has just member 2 and division 7
        // just member 3, hence a count of 1 on each line.
        QCOMPARE(form->ResultDescriptionString,
                 QStringLiteral("1 Charges created for Inland\n1 Charges created for Affiliated "
                                "Group\n"));
        // Members 2 and 3 were charged; members 1, 4 and 5 belong to divisions whose boxes were
        // not ticked. Member 3's charge stays in the database and counts again in
        // inactiveAdjustmentReports().
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QUARTERLY_DUES_CHARGE")), 2);
        shoot(form.get(), QStringLiteral("yearend-batch-charges"));
    }

    /// "ALL" asks for every division (null); a division is passed by its code, and the
    /// employer list follows the division chosen.
    void balanceAdjustmentSelection()
    {
        std::unique_ptr<TBalanceAdjustmentForm> form(TForm::Create<TBalanceAdjustmentForm>());
        QCOMPARE(form->DivisionLookupCombo->itemText(0), QStringLiteral("ALL"));
        form->DivisionLookupCombo->setCurrentIndex(0);
        // "ALL" leaves the division code empty instead of passing the text on as a code.
        QVERIFY(!form->Selection().DivisionCode);
        QCOMPARE(form->EmployerLookupCombo->count(), 3);
        // The index is looked up by the name shown, and the next check proves that the selection
        // carries the code '9' and not that name.
        const int associate = form->DivisionLookupCombo->findText(QStringLiteral("Associate"));
        form->DivisionLookupCombo->setCurrentIndex(associate);
        QCOMPARE(form->Selection().DivisionCode.value_or(QString()), QStringLiteral("9"));
        QCOMPARE(form->EmployerLookupCombo->count(), 2);
        // The first entry of the employer list stands for no particular employer, so real
        // employers start at index 1.
        QVERIFY(!form->Selection().EmployerCode);
        form->EmployerLookupCombo->setCurrentIndex(1);
        QCOMPARE(form->Selection().EmployerCode.value_or(QString()), QStringLiteral("E9"));

        // Member 4 belongs to division 9 and employer E9, so the row matches the selection made
        // above. The date lies in 2024, the year set below.
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_DATE) VALUES (NEXT VALUE FOR CHARGE_TABLE_ID, "
                            "4, 'A', -75, '2024-05-01')"));
        form->YearSpinEdit->setValue(2024);
        QTest::mouseClick(form->RefreshButton, Qt::LeftButton);
        QCOMPARE(form->BalanceAdjustmentGrid->rowCount(), 1);
        // The proposal has the opposite sign of the balance: a balance of -75 needs an adjustment
        // of +75.
        QCOMPARE(form->BalanceAdjustmentGrid->item(0, 9)->text(), QStringLiteral("$75.00"));
        shoot(form.get(), QStringLiteral("yearend-balance-adjustment"));
        // The report shows the year's proposals of every division.
        QTemporaryDir folder;
        // Sends the report to a file, so the click below produces a PDF that can be read back as
        // text.
        form->ReportOutput = pdfOutput(folder, QStringLiteral("balance.pdf"));
        QTest::mouseClick(form->ReportButton, Qt::LeftButton);
        verifyPrompts();
        QVERIFY(shows(pdfText(form->ReportOutput.File),
                      {QStringLiteral("Year End Balance Adjustments 2024"),
                       QStringLiteral("Year ending 12/31/2024"), QStringLiteral("Adjustments: 1"),
                       QStringLiteral("Doe4, Jo"), QStringLiteral("$75.00")}));
        // The question names the division and employer still selected from above, so a change to
        // that selection also changes this expected text.
        m_prompts.expectMessage(mrYes,
                                QStringLiteral("Create balance adjustments for the year 2024 for "
                                               "Associate Division, Employer: Ninth Co?"));
        m_prompts.expectMessage(mrOk, SBalanceAdjustmentsComplete);
        QTest::mouseClick(form->AdjustButton, Qt::LeftButton);
        verifyPrompts();
        // The new charge of 75 offsets the -75, so member 4 has nothing left to adjust and the
        // grid comes back empty.
        QCOMPARE(form->BalanceAdjustmentGrid->rowCount(), 0);
    }

    /// The import window reads the file into its pane and logs the run; its batch can be
    /// shown and deleted in "Select Batch".
    void importWindowRunsTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("adjust.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first line is well formed; the second has two fields instead of three and must be
        // logged as an error without stopping the run. The Windows line ends check that the pane
        // shows plain lines, without a trailing empty one.
        f.write("9999,100.00,30\r\n77,5\r\n");
        // Closing writes the buffered bytes to disk before the window reads the file.
        f.close();
        // Ties the first field of the file's good line to member 2, who is in division 4, the
        // division chosen in the window below.
        exec(QStringLiteral("UPDATE MEMBER SET FVOX_MEMBER_ID = 9999 WHERE MEMBER_TABLE_ID = 2"));
        std::unique_ptr<TFormImportYearEndAdjustments> form(
            TForm::Create<TFormImportYearEndAdjustments>());
        // Stands in for the user's choice in the file dialog that the next click opens.
        m_prompts.expectFile(file);
        QTest::mouseClick(form->FileButton, Qt::LeftButton);
        QCOMPARE(form->memoCSV->toPlainText(), QStringLiteral("9999,100.00,30\n77,5"));
        form->cbxDivisionCode->setCurrentIndex(
            form->cbxDivisionCode->findData(QStringLiteral("4")));
        form->edNote->setText(QStringLiteral("Year end 2024"));
        form->SpinYear->setValue(2024);
        m_prompts.expectMessage(mrOk, QStringLiteral("Make sure your Selections are CORRECT"));
        // One of the two lines in the file is applied; the bad one is left out of the count.
        m_prompts.expectMessage(mrOk, QStringLiteral("Records Updated : 1"));
        QTest::mouseClick(form->ImportButton, Qt::LeftButton);
        verifyPrompts();
        QVERIFY(form->memoAudit->toPlainText().contains(QStringLiteral("Error Line 2:1 : 77,5")));
        // toInt() gives 0 for an empty or non-numeric label, so the check for a positive number
        // also proves that a batch number was shown.
        const int batch = form->BatchNumberLabel->text().toInt();
        QVERIFY(batch > 0);
        shoot(form.get(), QStringLiteral("yearend-import"));

        std::unique_ptr<TfmSelectBatch> select(TForm::Create<TfmSelectBatch>());
        select->BatchNumberEdit->setValue(batch);
        QTest::mouseClick(select->DisplayBatchButton, Qt::LeftButton);
        QCOMPARE(select->BatchGrid->rowCount(), 1);
        QCOMPARE(select->CountTotalLabel->text(), QStringLiteral("1"));
        // The file holds 100.00, but the batch total is -100.00: the import stores the amount with
        // its sign reversed.
        QCOMPARE(select->AmountTotalLabel->text(), QStringLiteral("-100.00"));
        // Deleting is possible now that a batch with a record is on display.
        QVERIFY(select->DeleteBatchButton->isEnabled());
        shoot(select.get(), QStringLiteral("yearend-select-batch"));
        m_prompts.expectMessage(mrOk, QStringLiteral("Click OK to Delete Batch "));
        m_prompts.expectMessage(mrOk, SBatchDeleted);
        QTest::mouseClick(select->DeleteBatchButton, Qt::LeftButton);
        verifyPrompts();
        QCOMPARE(select->RecordsDeletedLabel->text(), QStringLiteral("1"));
    }

    /// The termination window dates each row by default a year after the suspension and
    /// terminates the dated rows.
    void terminationWindow()
    {
        exec(
            QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'S' WHERE MEMBER_TABLE_ID = 5"));
        // This activity row supplies the suspension date. The default termination date checked
        // below is worked out from it: 15 March 2024 plus one year is 03/15/2025.
        exec(QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                            "MEMBER_TABLE_ID, ACTIVITY_DATE, ACTIVITY_CODE, FIELD_NAME, "
                            "NEW_VALUE) VALUES (NEXT VALUE FOR MEMBER_ACTIVITY_TABLE_ID, 5, "
                            "'2024-03-15', 'MEMBER STATUS', 'NOTE', 'S')"));
        std::unique_ptr<TTerminationProcessingForm> form(
            TForm::Create<TTerminationProcessingForm>());
        form->show(); // the list loads when the window is first shown
        QApplication::processEvents();
        QCOMPARE(form->Members.size(), 1);
        QCOMPARE(form->CountLabel->text(), QStringLiteral("Count: 1"));
        // The defaults have to be applied before "Terminate", which works on rows that have a
        // date.
        QTest::mouseClick(form->ApplyDefEffDateButton, Qt::LeftButton);
        QCOMPARE(form->SuspendedMembersGrid->item(0, 9)->text(), QStringLiteral("03/15/2025"));
        shoot(form.get(), QStringLiteral("yearend-termination"));
        // The spreadsheet offer is answered with No, so the case ends without opening one.
        m_prompts.expectMessage(mrNo, SOpenSpreadsheet);
        QTest::mouseClick(form->TerminateButton, Qt::LeftButton);
        verifyPrompts();
        QCOMPARE(form->Terminated.size(), 1);
        // Reads the status back from the table, to show that the change from 'S' to 'Z' was stored
        // and not just listed in the window.
        QCOMPARE(Genutil::GetThisGenericSQLReturnValue(
                     QStringLiteral("SELECT MEMBER_STATUS_CODE FROM MEMBER WHERE "
                                    "MEMBER_TABLE_ID = 5")),
                 QStringLiteral("Z"));
    }

    /// A row deleted from the clean-up list keeps its member on check-off; the others are
    /// taken off.
    void dcoCleanupKeepsDeletedRows()
    {
        // The members below refer to this member type. The statement can be repeated, so the
        // sorting case runs it again without a duplicate key.
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, "
                            "DESCRIPTION, MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Member', "
                            "'ALL') MATCHING (MEMBER_TYPE_CODE)"));
        // Two members on check-off who each owe 25, listed by name as Dco6 and Dco7. One row is
        // deleted and the other kept, so both outcomes can be told apart at the end.
        for (int key : {6, 7}) {
            exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                                "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT, "
                                "DUES_CHECK_OFF, MEMBER_TYPE_CODE) VALUES (%1, 'Dco%1', 'Al', "
                                "'1', 'A', 25, 'T', 'MEMBER')")
                     .arg(key));
            exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_DATE) VALUES (NEXT VALUE FOR "
                                "CHARGE_TABLE_ID, %1, 'A', -25, '2024-01-01')")
                     .arg(key));
        }
        std::unique_ptr<TDCOCleanupDlg> dialog(TForm::Create<TDCOCleanupDlg>());
        // The cut-off starts at 90 days before today, so the expected report text further down is
        // built from the picker and not from a fixed date.
        QCOMPARE(dialog->CutoffDatePicker->date(), QDate::currentDate().addDays(-90));
        QCOMPARE(dialog->DCOCleanupGrid->rowCount(), 2);
        QCOMPARE(dialog->MemberCountLabel->text(), QStringLiteral("2"));
        QCOMPARE(dialog->DCOCleanupGrid->item(0, 7)->checkState(), Qt::Checked);
        shoot(dialog.get(), QStringLiteral("yearend-dco-cleanup"));
        dialog->DCOCleanupGrid->selectRow(0);
        // The key press is meant for the grid, so it gets the focus first. The selected first row
        // is Dco6, and that member must still be on check-off at the end.
        dialog->DCOCleanupGrid->setFocus();
        QTest::keyClick(dialog->DCOCleanupGrid, Qt::Key_Delete);
        QCOMPARE(dialog->DCOCleanupGrid->rowCount(), 1);
        // The report lists the members of the cut-off, whatever the grid still shows.
        QTemporaryDir folder;
        dialog->ReportOutput = pdfOutput(folder, QStringLiteral("dco.pdf"));
        QTest::mouseClick(dialog->ReportButton, Qt::LeftButton);
        verifyPrompts();
        // The grid is down to one row, yet the report must still count 2 members and name Dco6.
        QVERIFY(shows(pdfText(dialog->ReportOutput.File),
                      {QStringLiteral("No DCO payment received since ") +
                           dialog->CutoffDatePicker->date().toString(QStringLiteral("MM/dd/yyyy")),
                       QStringLiteral("Members: 2"), QStringLiteral("Dco6, Al"),
                       QStringLiteral("Dco7, Al"), QStringLiteral("-$25.00"),
                       QStringLiteral("01/01/2011")}));
        m_prompts.expectMessage(mrYes, SClearDCOQuestion);
        m_prompts.expectMessage(mrOk, SClearDCODone);
        QTest::mouseClick(dialog->ClearDCOButton, Qt::LeftButton);
        verifyPrompts();
        // Joins the flags in key order into one string: 'T' for member 6, whose row was deleted
        // from the list, and 'F' for member 7, who was taken off. The inner ORDER BY fixes which
        // letter belongs to whom.
        QCOMPARE(Genutil::GetThisGenericSQLReturnValue(QStringLiteral(
                     "SELECT LIST(DUES_CHECK_OFF, '') FROM (SELECT DUES_CHECK_OFF FROM MEMBER "
                     "WHERE MEMBER_TABLE_ID IN (6, 7) ORDER BY MEMBER_TABLE_ID)")),
                 QStringLiteral("TF"));
    }

    /// A click on a column title sorts by its values, then by name; the members follow their
    /// rows, so deleting a row after sorting keeps the right member on check-off; the layout
    /// and the sort come back in the next dialog.
    void dcoCleanupSortsAndKeepsLayout()
    {
        QTemporaryDir registry;
        // Saved window settings go to a folder of this case's own, so it starts without a stored
        // layout and leaves none behind. The guard below is declared after the folder and before
        // the dialog, so on leaving, the dialog goes first, then the storage is switched back,
        // then the folder is deleted.
        TRegistry::SetStorageDirectory(registry.path());
        const auto restore = qScopeGuard([] { TRegistry::SetStorageDirectory(QString()); });
        exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, "
                            "DESCRIPTION, MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Member', "
                            "'ALL') MATCHING (MEMBER_TYPE_CODE)"));
        // Owed: Sorta 10, Sortb 30, Sortc 20, Sortd 20. As text "-$10.00" would come first.
        const QList<std::pair<const char *, int>> owing{
            {"Sortb", 30}, {"Sorta", 10}, {"Sortd", 20}, {"Sortc", 20}};
        // Raised before each use, so Sortb is 41, Sorta 42, Sortd 43 and Sortc 44. Neither key
        // order nor insertion order matches the order by name or by amount, so a list that was not
        // sorted cannot pass.
        int key = 40;
        for (const auto &[name, owed] : owing) {
            ++key;
            exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                                "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, DUES_AMOUNT, "
                                "DUES_CHECK_OFF, MEMBER_TYPE_CODE) VALUES (%1, '%2', 'Al', "
                                "'1', 'A', 25, 'T', 'MEMBER')")
                     .arg(key)
                     .arg(QLatin1String(name)));
            // Money owed is a negative charge: Sortb's 30 is stored as -30.
            exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_DATE) VALUES (NEXT VALUE FOR "
                                "CHARGE_TABLE_ID, %1, 'A', %2, '2024-01-01')")
                     .arg(key)
                     .arg(-owed));
        }
        // Members left on check-off by the previous case, such as Dco6, can be in the list too.
        // Comparing just the names with this prefix keeps them out of the expected orders.
        const QString prefix = QStringLiteral("Sort");
        // Clicks the middle of the title, away from the edges that resize a column. The column is
        // a logical index and its position is asked from the header each time, so this still works
        // after columns have been moved. The click goes to the viewport, the part of the header
        // that receives mouse events.
        const auto clickTitle = [](QTableWidget *grid, int column) {
            QHeaderView *header = grid->horizontalHeader();
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
        };
        std::unique_ptr<TDCOCleanupDlg> dialog(TForm::Create<TDCOCleanupDlg>());
        // The header needs its real positions and sizes before a title can be clicked.
        dialog->show();
        QTableWidget *grid = dialog->DCOCleanupGrid;
        QCOMPARE(namesStartingWith(grid, prefix),
                 (QStringList{"Sorta, Al", "Sortb, Al", "Sortc, Al", "Sortd, Al"}));
        clickTitle(grid, 5); // Dues Owed
        QCOMPARE(dialog->SortField(), QStringLiteral("CHARGE_BALANCE"));
        // Ascending by value: -30, -20, -20, -10. Sortc and Sortd are equal, so their names
        // decide.
        QCOMPARE(namesStartingWith(grid, prefix),
                 (QStringList{"Sortb, Al", "Sortc, Al", "Sortd, Al", "Sorta, Al"}));
        QCOMPARE(dialog->Members.size(), grid->rowCount());
        // Members and grid rows must stay parallel, since row n of the grid stands for Members[n].
        // Column 0 keeps the member key in its user role, which lets the pairing be checked after
        // the sort.
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(dialog->Members[row].MemberTableID,
                     grid->item(row, 0)->data(Qt::UserRole).toInt());
        const int rowsBefore = grid->rowCount();
        grid->selectRow(grid->findItems(QStringLiteral("Sortb, Al"), Qt::MatchExactly)[0]->row());
        dialog->DeleteSelectedRows();
        QCOMPARE(grid->rowCount(), rowsBefore - 1);
        // Key 41 is Sortb, the row just deleted. If the sort had moved the rows without the
        // members, a different member would have been removed here.
        for (const yearend::TDCOMember &member : dialog->Members)
            QVERIFY(member.MemberTableID != 41);
        QCOMPARE(dialog->Members.size(), grid->rowCount());

        QHeaderView *header = grid->horizontalHeader();
        // moveSection() takes visual positions, so logical column 3 is translated first.
        // resizeSection() below takes the logical index directly.
        header->moveSection(header->visualIndex(3), 0); // SSN first
        header->resizeSection(2, 177);                  // Employer
        const QStringList layout = dialog->GridLayout();
        // Layout entries follow the order on screen and begin with the field name, followed by a
        // tab, so the column just moved must come first.
        QCOMPARE(layout.first().section(QLatin1Char('\t'), 0, 0), QStringLiteral("MEMBER_ID"));
        // Close() has to store the layout: reset() below creates the new dialog before it destroys
        // the old one, so saving in the destructor would come too late.
        dialog->Close();
        dialog.reset(TForm::Create<TDCOCleanupDlg>());
        dialog->show();
        QCOMPARE(dialog->GridLayout(), layout);
        QCOMPARE(dialog->DCOCleanupGrid->horizontalHeader()->sectionSize(2), 177);
        QCOMPARE(dialog->SortField(), QStringLiteral("CHARGE_BALANCE"));
        QCOMPARE(dialog->DCOCleanupGrid->horizontalHeader()->sortIndicatorSection(), 5);
        // Sortb is back, because deleting a row changes the dialog's list and not the member. The
        // stored sort is applied as soon as the list loads, without a click.
        QCOMPARE(namesStartingWith(dialog->DCOCleanupGrid, prefix),
                 (QStringList{"Sortb, Al", "Sortc, Al", "Sortd, Al", "Sorta, Al"}));
        // Column 0 is no longer the leftmost one after the move above, but its logical index is
        // unchanged.
        clickTitle(dialog->DCOCleanupGrid, 0); // Name: last, first, middle initial alone
        QCOMPARE(namesStartingWith(dialog->DCOCleanupGrid, prefix),
                 (QStringList{"Sorta, Al", "Sortb, Al", "Sortc, Al", "Sortd, Al"}));
    }

    /// Both adjustment windows carry the member controls hidden; the inactive window also the
    /// year-end selection.
    void balanceAdjustmentHiddenControls()
    {
        std::unique_ptr<TBalanceAdjustmentForm> yearEnd(TForm::Create<TBalanceAdjustmentForm>());
        std::unique_ptr<TInactiveBalanceAdjustmentForm> inactive(
            TForm::Create<TInactiveBalanceAdjustmentForm>());
        // Both windows must be on screen first. isVisible() is false for each child of a window
        // that is not shown, so without this the hidden checks below would pass whatever the
        // controls' own state.
        yearEnd->show();
        inactive->show();
        for (const TAdjustmentHiddenControls *hidden : {&yearEnd->Hidden, &inactive->Hidden}) {
            QCOMPARE(hidden->AddButton->text(), QStringLiteral("&Add"));
            QCOMPARE(hidden->DeleteButton->text(), QStringLiteral("&Delete"));
            QCOMPARE(hidden->SearchButton->text(), QStringLiteral("&Search"));
            QCOMPARE(hidden->ClearButton->text(), QStringLiteral("&Clear"));
            QCOMPARE(hidden->NoMatchLabel->text(),
                     QStringLiteral("No matching member with this SIN"));
            QCOMPARE(hidden->NonZeroCheckBox->text(),
                     QStringLiteral("Show only non-zero adjustments"));
            // The controls have different types, so the list names QWidget * explicitly; type
            // deduction from the braces would fail.
            for (QWidget *control : std::initializer_list<QWidget *>{
                     hidden->SSNEdit, hidden->AddButton, hidden->DeleteButton, hidden->SearchButton,
                     hidden->ClearButton, hidden->NoMatchLabel, hidden->NonZeroCheckBox})
                QVERIFY(!control->isVisible());
        }
        // The counterpart to the check below: the year is offered in the year-end window and
        // hidden in the inactive one.
        QVERIFY(yearEnd->YearSpinEdit->isVisible());
        for (QWidget *control :
             std::initializer_list<QWidget *>{inactive->YearSpinEdit, inactive->DivisionLookupCombo,
                                              inactive->EmployerLookupCombo})
            QVERIFY(!control->isVisible());
    }

    /// The member window's tax summary writes the member's statement of the year as a PDF in
    /// the temporary folder and answers true, so the member window e-mails it.
    void taxSummaryLeavesTheStatementForEmail()
    {
        // A complete ID is stored so that the last check can show the statement does not print it
        // in full.
        exec(QStringLiteral("UPDATE MEMBER SET MEMBER_ID = '123-45-6789', ADDRESS_1 = '1 Main "
                            "St' WHERE MEMBER_TABLE_ID = 1"));
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_DATE, PAYMENT_TABLE_ID) VALUES (NEXT VALUE FOR "
                            "CHARGE_TABLE_ID, 1, 'A', 123.45, '2024-04-01', 1)"));
        // A payment from the year before. Its 99.00 must not turn up in the 2024 statement.
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_DATE, PAYMENT_TABLE_ID) VALUES (NEXT VALUE FOR "
                            "CHARGE_TABLE_ID, 1, 'A', 99, '2023-04-01', 2)"));
        const QString file = members::TaxStatementFile(GetWindowsTempPath(), 1);
        // Removes a statement left by an earlier run, so the text read below can only come from
        // this one.
        QFile::remove(file);
        bool handed = false;
        // GetTaxSummary() opens the dialog modally and does not return until it is closed, so the
        // user's part is queued beforehand. The timer fires inside the dialog's own event loop,
        // where the dialog is the active modal widget.
        QTimer::singleShot(0, qApp, [] {
            auto *dialog = qobject_cast<TKrqTaxSummaryDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Tax Summary"));
            // The dialog was opened for one member, so the choice of whom to include is not
            // offered. The next case checks the opposite for a whole division.
            QVERIFY(dialog->IncludeGroup->isHidden());
            QCOMPARE(dialog->NameLabel->text(), QStringLiteral("Doe1, Jo"));
            dialog->ReportFolder = qEnvironmentVariable("TH_SOURCE_DIR") + "/dues/reports";
            dialog->YearSpinEdit->setValue(2024);
            shoot(dialog, QStringLiteral("yearend-tax-summary"));
            // Must be ticked before the button is clicked: it makes the dialog write the statement
            // to the file and the call answer true.
            dialog->EmailCheckBox->setChecked(true);
            QTest::mouseClick(dialog->StatementButton, Qt::LeftButton);
        });
        handed = members::GetMemberMoneyServices().GetTaxSummary(
            1, QStringLiteral("1"), QStringLiteral("Doe1, Jo"), QStringLiteral("jo@example.org"));
        verifyPrompts();
        QVERIFY(handed);
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QStringLiteral("Tax Statement 2024")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("123.45")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("99.00")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("123-45")), "the full ID is printed");
        QFile::remove(file);
    }

    /// Opened for a whole division, a member chosen in "Select Member" makes the statement that
    /// member's, of the member's own division.
    void taxSummarySelectMemberSetsMemberAndDivision()
    {
        exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                            "CHARGE_AMOUNT, CHARGE_DATE, PAYMENT_TABLE_ID) VALUES (NEXT VALUE FOR "
                            "CHARGE_TABLE_ID, 2, 'A', 77.7, '2021-05-01', 3)"));
        std::unique_ptr<TKrqTaxSummaryDlg> dialog(TForm::Create<TKrqTaxSummaryDlg>());
        // A member key of -1 means that no member is chosen, so the statement is for division 1 as
        // a whole.
        dialog->SetTarget(-1, QStringLiteral("1"), QString(), QString());
        QVERIFY(!dialog->IncludeGroup->isHidden());
        QCOMPARE(dialog->SelectMemberButton->text(), QStringLiteral("Select Member"));
        QCOMPARE(dialog->MemberSearchDlg->Caption(), QStringLiteral("Select Member"));
        // Plays the part of the search window's result: an open query standing on the chosen
        // member's record. It must stay open until the handler has read its fields, and is closed
        // after the call.
        TQuery chosen;
        chosen.SetDatabaseName(framework::MainDatabaseName);
        chosen.SQL().SetText(QStringLiteral("SELECT * FROM MEMBER WHERE MEMBER_TABLE_ID = 2"));
        chosen.Open();
        // Checks that a handler is attached before the next line calls it.
        QVERIFY(dialog->MemberSearchDlg->OnAfterRecordSelection);
        dialog->MemberSearchDlg->OnAfterRecordSelection(dialog->MemberSearchDlg, &chosen);
        chosen.Close();
        QCOMPARE(dialog->fMemberTableID, 2);
        // The dialog was opened for division 1; choosing member 2 must replace that with the
        // member's own division, 4.
        QCOMPARE(dialog->fMemberDivisionCode, QStringLiteral("4"));
        QCOMPARE(dialog->NameLabel->text(), QStringLiteral("Jo Doe2"));

        const QString file = members::TaxStatementFile(GetWindowsTempPath(), 2);
        QFile::remove(file);
        dialog->ReportFolder = qEnvironmentVariable("TH_SOURCE_DIR") + "/dues/reports";
        // A year of its own, so the other statements' totals stay as they are.
        dialog->YearSpinEdit->setValue(2021);
        dialog->EmailCheckBox->setChecked(true);
        QTest::mouseClick(dialog->StatementButton, Qt::LeftButton);
        verifyPrompts();
        // The dialog is used without its modal loop here, so this flag is read directly where the
        // previous case looked at the call's answer.
        QVERIFY(dialog->EmailTaxStatement);
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QStringLiteral("Doe2")), qPrintable(text));
        // The stored 77.7 is printed with two decimals.
        QVERIFY2(text.contains(QStringLiteral("77.70")), qPrintable(text));
        QFile::remove(file);
    }

    /// The inactive window's report shows what is proposed; each "Adjust" writes a fresh charge
    /// batch and shows only the charges written into it.
    void inactiveAdjustmentReports()
    {
        // Makes a member inactive and gives them a negative charge, the two things the inactive
        // window looks for. The amount is passed as text and goes into the SQL unchanged.
        const auto inactiveOwing = [this](int key, const char *amount) {
            exec(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'I' WHERE "
                                "MEMBER_TABLE_ID = %1")
                     .arg(key));
            exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_DATE) VALUES (NEXT VALUE FOR "
                                "CHARGE_TABLE_ID, %1, 'A', %2, '2024-03-01')")
                     .arg(key)
                     .arg(QLatin1String(amount)));
        };
        // Member 5 was terminated in an earlier case; this status replaces that one. The -40 leads
        // to the proposed $40.00 checked below.
        inactiveOwing(5, "-40");
        std::unique_ptr<TInactiveBalanceAdjustmentForm> form(
            TForm::Create<TInactiveBalanceAdjustmentForm>());
        QTemporaryDir folder;
        form->ReportOutput = pdfOutput(folder, QStringLiteral("proposed.pdf"));
        QTest::mouseClick(form->ReportButton, Qt::LeftButton);
        verifyPrompts();
        QVERIFY(
            shows(pdfText(form->ReportOutput.File),
                  {QStringLiteral("Inactive Balance Adjustments"), QStringLiteral("Adjustments: 1"),
                   QStringLiteral("Doe5, Jo"), QStringLiteral("$40.00")}));

        QStringList created, amounts;
        // Two rounds on the same window. Member 5 was adjusted in the first and is settled, and
        // member 3 becomes inactive only in the second, so each round finds exactly one row.
        for (int key : {5, 3}) {
            if (key == 3)
                inactiveOwing(3, "-12.5");
            QTest::mouseClick(form->RefreshButton, Qt::LeftButton);
            QCOMPARE(form->InactiveBalanceAdjustmentGrid->rowCount(), 1);
            // Read before "Adjust", while the proposal is still in the grid. Member 3 also has a
            // quarterly charge from the first case, so the amount for the second report is taken
            // from the grid and not assumed to be $12.50.
            amounts << form->InactiveBalanceAdjustmentGrid->item(0, 10)->text();
            // Each round gets its own file, so the second report cannot be confused with the
            // first.
            form->ReportOutput.File = folder.filePath(QStringLiteral("created%1.pdf").arg(key));
            m_prompts.expectMessage(mrYes,
                                    QStringLiteral("Create balance adjustments for 1 members?"));
            m_prompts.expectMessage(mrOk, SInactiveComplete);
            QTest::mouseClick(form->AdjustButton, Qt::LeftButton);
            verifyPrompts();
            created << pdfText(form->ReportOutput.File);
        }
        QCOMPARE(amounts.first(), QStringLiteral("$40.00"));
        QVERIFY(shows(created[0],
                      {QStringLiteral("Charges: 1"), QStringLiteral("Doe5, Jo"), amounts[0]}));
        QVERIFY(shows(created[1],
                      {QStringLiteral("Charges: 1"), QStringLiteral("Doe3, Jo"), amounts[1]}));
        // Member 5 was charged in the first batch. Finding that name here would mean that the
        // second report reached beyond its own batch.
        QVERIFY(!created[1].contains(QStringLiteral("Doe5")));
    }

    /// "Preview" for one member (chosen by the search) or every member with an amount paid and
    /// an address: one page per member, the year's transactions only; a cancelled search prints
    /// nothing.
    void taxStatementsWindow()
    {
        exec(QStringLiteral("UPDATE MEMBER SET MEMBER_ID = '222-33-4444', ADDRESS_1 = '2 Oak "
                            "Ave', CITY = 'Springfield' WHERE MEMBER_TABLE_ID = 2"));
        exec(QStringLiteral("UPDATE MEMBER SET ADDRESS_1 = '1 Main St' WHERE MEMBER_TABLE_ID = 1"));
        // Member 4 has an amount in 2024 but no address, and so must be left out when statements
        // are made for all members.
        exec(QStringLiteral("UPDATE MEMBER SET ADDRESS_1 = NULL WHERE MEMBER_TABLE_ID = 4"));
        // The dates probe the edges of the year for member 2: 1 January 2024 and 31 December 2024
        // count, 1 January 2025 does not. The statement's total is therefore 10 + 50 = 60, without
        // the 7.
        for (const char *row :
             {"1, 'A', 5, '2024-02-01'", "2, 'A', 10, '2024-01-01'", "2, 'A', 7, '2025-01-01'",
              "2, '2', 50, '2024-12-31'", "4, 'A', 30, '2024-06-01'"})
            exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, "
                                "CHARGE_CODE, CHARGE_AMOUNT, CHARGE_DATE) VALUES (NEXT VALUE FOR "
                                "CHARGE_TABLE_ID, %1)")
                     .arg(QLatin1String(row)));
        std::unique_ptr<TTaxForm> form(TForm::Create<TTaxForm>());
        QCOMPARE(form->windowTitle(), QStringLiteral("Tax Statements"));
        // The year proposed is that of the day 365 days ago: on 10 March 2025 it is 2024.
        QCOMPARE(form->YearEdit->value(), QDate::currentDate().addDays(-365).year());
        QVERIFY(form->SingleMemberRadio->isChecked());
        shoot(form.get(), QStringLiteral("yearend-tax-statements"));
        form->YearEdit->setValue(2024);
        QTemporaryDir folder;

        // The year's bounds go to the report as the transaction dates.
        {
            // Records the calls made to the report engine instead of printing, so "Screen" can be
            // used without opening a preview.
            duesreporttest::FakeLayoutEngine engine;
            SetReportPackEngine(&engine);
            // Puts the real report pack back at the end of this block. It is declared after the
            // engine and so runs before the engine is destroyed, which leaves no pointer to a dead
            // object.
            const auto restore = qScopeGuard([] { InstallKzwReportPack(); });
            form->ReportOutput = {reportFolder(), QStringLiteral("Screen"), QString()};
            // Replaces the search window with a fixed answer, member 2, so no dialog waits for
            // input.
            form->LookupMember = [] { return std::optional<int>(2); };
            QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
            // The upper date is the first day of the next year and is itself excluded, as the
            // charge of 7 on 2025-01-01 shows further down. The log also fixes the order: load the
            // template, set its values, then print.
            QCOMPARE(
                engine.report->log,
                (QStringList{"load " + reportFolder() + "/TaxStatement.rtm",
                             "TRANSACTION_DATE_FROM=2024-01-01", "TRANSACTION_DATE_TO=2025-01-01",
                             "MEMBER_TABLE_ID=2", "YearLabel=2024", "print Screen"}));
        }

        form->ReportOutput = pdfOutput(folder, QStringLiteral("single.pdf"));
        QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
        verifyPrompts();
        QCOMPARE(form->TargetMemberTableID, 2);
        const QString single = pdfText(form->ReportOutput.File);
        QVERIFY(shows(single,
                      {QStringLiteral("Tax Statement 2024"), QStringLiteral("Doe2"),
                       QStringLiteral("2 Oak Ave"), QStringLiteral("xxx-xx-4444"),
                       QStringLiteral("10.00"), QStringLiteral("50.00"), QStringLiteral("60.00")}));
        // The match is on part of a number, so test amounts such as 17.00 or 27.00 for this member
        // would fail it too.
        QVERIFY2(!single.contains(QStringLiteral("7.00")), "next year's charge counted");
        QVERIFY(!single.contains(QStringLiteral("222-33")));

        form->ReportOutput.File = folder.filePath(QStringLiteral("cancelled.pdf"));
        // An empty result is what a cancelled search returns. The file name set above is new, so
        // finding no such file proves that nothing was printed.
        form->LookupMember = [] { return std::optional<int>(); };
        QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
        QVERIFY(!QFile::exists(form->ReportOutput.File));

        // Every member with an amount and an address, one page each; no search.
        form->AllMembersRadio->setChecked(true);
        // If the search did run, the warning would say so and the empty result would act as a
        // cancelled search, making the checks on the PDF below fail.
        form->LookupMember = [] {
            qWarning("the member search ran for all members");
            return std::optional<int>();
        };
        form->ReportOutput.File = folder.filePath(QStringLiteral("all.pdf"));
        QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
        verifyPrompts();
        const QString all = pdfText(form->ReportOutput.File);
        // Members 1 and 2 have both an address and an amount in 2024; member 4 has the amount
        // alone.
        QCOMPARE(all.count(QStringLiteral("Tax Statement 2024")), 2);
        // The extracted text has a form feed for each page, so two of them mean one page per
        // statement.
        QCOMPARE(all.count(QLatin1Char('\f')), 2);
        QVERIFY(
            shows(all, {QStringLiteral("Doe1"), QStringLiteral("Doe2"), QStringLiteral("60.00")}));
        QVERIFY2(!all.contains(QStringLiteral("Doe4")), "a member without an address");
        QVERIFY(all.indexOf(QStringLiteral("Doe1")) < all.indexOf(QStringLiteral("Doe2")));
    }

    /// A statement template that cannot select by transaction date asks for an updated one.
    void taxStatementsOldTemplate()
    {
        QTemporaryDir folder;
        // Writes a template that accepts a member key but has no parameters for the transaction
        // dates.
        reportpack::testing::writePackReport(
            folder.filePath(taxform_messages::STaxStatementTemplate), QString(),
            {QStringLiteral("MEMBER_TABLE_ID=integer")}, {QStringLiteral("x")});
        std::unique_ptr<TTaxForm> form(TForm::Create<TTaxForm>());
        form->ReportOutput = {folder.path(), QStringLiteral("PDF"), folder.filePath("x.pdf")};
        // Records whether the search ran: the template has to be rejected before the user is asked
        // to pick a member.
        bool searched = false;
        form->LookupMember = [&searched] {
            searched = true;
            return std::optional<int>(1);
        };
        // The message ends with the folder the template was loaded from, so the user can see where
        // the updated one belongs.
        m_prompts.expectMessage(mrOk, taxform_messages::SUpdateReport + folder.path());
        QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
        verifyPrompts();
        QVERIFY(!searched);
        QVERIFY(!QFile::exists(form->ReportOutput.File));
    }
};

// Provides main() with a QApplication, which the widgets need. The generated .moc file is included
// after it because a Q_OBJECT class defined in a .cpp file needs its meta-object code in the same
// source.
QTEST_MAIN(DuesYearEndUiTest)
#include "tst_dues_yearend_ui.moc"
