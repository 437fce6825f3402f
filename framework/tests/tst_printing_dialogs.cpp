// The record picker and the date picker, driven as a user would: choosing a row by OK or by a
// double click, Cancel, the review window's Print paths, and a date taken or turned down.

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/GetMeADate.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "framework/core/PrintingRules.h"
#include "framework/core/zbvReportEngine.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small in-memory table with names M1 to M5 and IDs 1 to 5. Grid rows count from 0, so row n
// carries ID n + 1, which is how the tests tell the chosen record.
struct Members
{
    TClientDataSet ds;
    explicit Members(int count = 5)
    {
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        ds.CreateDataSet();
        for (int i = 1; i <= count; ++i)
            ds.AppendRecord({Variant(QStringLiteral("M%1").arg(i)), Variant(i)});
        // Appending leaves the cursor at the end. Starting from the first row means that a later
        // ID can only come from the choice made in the dialog.
        ds.First();
    }
    int id() { return ds.FieldByName(QStringLiteral("ID"))->AsInteger(); }
};

/// Runs `step` on the modal dialog once its loop runs; a dialog the step left open is
/// cancelled, so that a failing step fails the test instead of blocking it.
void printingOnModal(const std::function<void(QWidget *)> &step)
{
    // The call that opens the dialog blocks, so the step must be queued before it. A zero timer
    // fires once the dialog's own event loop is running.
    QTimer::singleShot(0, qApp, [step] {
        // The step may close the dialog, and it may even be deleted before the second timer fires;
        // the guarded pointer then turns null instead of dangling.
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (!dialog)
            qFatal("no modal dialog");
        step(dialog);
        // A failed QCOMPARE inside a step returns only from that lambda, so the closing click
        // after it never happens. This check runs on a later pass of the event loop, when a
        // properly closed dialog is no longer visible.
        QTimer::singleShot(0, qApp, [dialog] {
            if (auto *form = qobject_cast<TForm *>(dialog.data()); form && form->isVisible()) {
                qWarning("the dialog was left open");
                form->SetModalResult(mrCancel);
            }
        });
    });
}

// Looks a control up by object name and type at any depth. A missing one aborts the whole run,
// because returning null would only crash the step later with less to go on.
template <class T> T *printingChild(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

void doubleClickRow(QWidget *dialog, int row)
{
    auto *grid = printingChild<TzbvDBGrid>(dialog, "wwDBGrid1");
    // Item views receive mouse events on their viewport, and visualRect is in viewport
    // coordinates, so the centre of the first cell can be used for the click directly.
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    // The single click makes the row current before the double click chooses it, as a real mouse
    // would.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

/// Records what the Print button asked of the report engine.
class FakeEngine : public IzbvReportEngine
{
public:
    QString folder;
    QStringList calls;
    QString ReportFolder() const override { return folder; }
    void Design(const QString &FileName, const QString &SubtitleLabelName, const QString &Subtitle,
                bool NewReport) override
    {
        // The four values are substituted in one call, so a percent sign inside a path cannot be
        // taken for a placeholder. The last one adds " new" or nothing.
        calls << QStringLiteral("design %1 %2=%3%4")
                     .arg(FileName, SubtitleLabelName, Subtitle,
                          NewReport ? QStringLiteral(" new") : QString());
    }
    void Preview(const QString &FileName, const QString &SubtitleLabelName,
                 const QString &Subtitle) override
    {
        calls << QStringLiteral("preview %1 %2=%3").arg(FileName, SubtitleLabelName, Subtitle);
    }
};

} // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row too. In
// between, message boxes are answered by the scripted prompt service, and modal windows are driven
// by steps queued with printingOnModal.
class PrintingDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pickerOkReturnsTheCurrentRow();
    void pickerDoubleClickChoosesTheRow();
    void pickerCancelChoosesNothing();
    void reviewWindowResultAndPrintEvent();
    void printButtonReports_data();
    void printButtonReports();
    void sysdbaReviewWithReportStaysOpen();
    void dateOkWritesBack();
    void dateCancelLeavesTheField();
    void pickerFormats_data();
    void pickerFormats();

private:
    ScriptedPromptService m_prompts;
    // Declared after the prompt service it refers to, so it is destroyed first and never points to
    // a dead service.
    std::unique_ptr<PromptServiceScope> m_scope;
};

void PrintingDialogsTest::init()
{
    m_prompts.clear();
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void PrintingDialogsTest::cleanup()
{
    // A message box that no test had scripted fails here, with its text in the report.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    m_scope.reset();
    // The engine a test installs is a local of that test, so the registration is dropped before
    // another test can reach it.
    SetReportEngine(nullptr);
}

void PrintingDialogsTest::pickerOkReturnsTheCurrentRow()
{
    Members m;
    printingOnModal([](QWidget *dialog) {
        auto *form = static_cast<TForm *>(dialog);
        QCOMPARE(form->Caption(), QStringLiteral("Pick a member"));
        QCOMPARE(printingChild<TLabel>(dialog, "PromptLabel")->Caption(),
                 QStringLiteral("Which one?"));
        // The height and the width below are the last two arguments of the call, 40 and 600,
        // passed in the opposite order.
        QCOMPARE(printingChild<TLabel>(dialog, "TopLabel")->Height(), 40);
        QCOMPARE(form->Width(), 600);
        // No print action or report was given, so both buttons are hidden. isVisibleTo asks
        // whether the control would show with its dialog and does not depend on the dialog being
        // on screen.
        QVERIFY(!printingChild<TBitBtn>(dialog, "bbPrint")->isVisibleTo(dialog));
        QVERIFY(!printingChild<TBitBtn>(dialog, "bbExport")->isVisibleTo(dialog));
        auto *grid = printingChild<TzbvDBGrid>(dialog, "wwDBGrid1");
        QVERIFY(grid->ReadOnly());
        // Row 3 is the fourth record, hence the ID of 4 expected after the call.
        grid->setCurrentIndex(grid->model()->index(3, 0));
        printingChild<TBitBtn>(dialog, "bbOK")->Click();
    });
    QVERIFY(GetMeADatasetRecord(QStringLiteral("Pick a member"), QStringLiteral("Which one?"),
                                &m.ds, 0, 600, 40));
    // The picker returns only whether a choice was made. The choice itself is the dataset's
    // cursor, which stays on the chosen record.
    QCOMPARE(m.id(), 4);
}

void PrintingDialogsTest::pickerDoubleClickChoosesTheRow()
{
    Members m;
    printingOnModal([](QWidget *dialog) {
        QCOMPARE(printingChild<TLabel>(dialog, "PromptLabel")->Caption(),
                 record_picker_messages::SDefaultPrompt);
        doubleClickRow(dialog, 2);
    });
    // Empty texts select the built-in prompt; the zeros and the -1 leave the sizes to the dialog.
    QVERIFY(GetMeADatasetRecord(QString(), QString(), &m.ds, 0, 0, -1));
    QCOMPARE(m.id(), 3);
}

void PrintingDialogsTest::pickerCancelChoosesNothing()
{
    Members m;
    printingOnModal([](QWidget *dialog) { printingChild<TBitBtn>(dialog, "bbCancel")->Click(); });
    QVERIFY(!GetMeADatasetRecord(QString(), QString(), &m.ds, 0, 0, -1));
}

// The review window shares its controls with the picker but answers differently: OK merely closes
// it and gives false, while a double click on a row gives true and leaves the cursor there.
void PrintingDialogsTest::reviewWindowResultAndPrintEvent()
{
    Members m;
    int printed = 0;
    int before = 0;
    const TNotifyEvent beforePrint = [&](TObject *) { ++before; };
    const TNotifyEvent print = [&](TObject *) { ++printed; };
    printingOnModal([](QWidget *dialog) {
        // A review has nothing to cancel, and an empty prompt hides its label instead of showing
        // the default text.
        QVERIFY(!printingChild<TBitBtn>(dialog, "bbCancel")->isVisibleTo(dialog));
        QVERIFY(!printingChild<TLabel>(dialog, "PromptLabel")->isVisibleTo(dialog));
        printingChild<TBitBtn>(dialog, "bbPrint")->Click();
        printingChild<TBitBtn>(dialog, "bbOK")->Click();
    });
    QVERIFY(!ShowMeADataset(QStringLiteral("Review"), QString(), &m.ds, nullptr, beforePrint, print,
                            QString(), 0, 0));
    QCOMPARE(printed, 1);
    QCOMPARE(before, 0); // the caller's print event replaces the button's own handling

    printingOnModal([](QWidget *dialog) { doubleClickRow(dialog, 4); });
    QVERIFY(ShowMeADataset(QStringLiteral("Review"), QStringLiteral("Look"), &m.ds, nullptr,
                           beforePrint, print, QString(), 0, 0));
    // The double click was on row 4, so the cursor must be on the record with ID 5.
    QCOMPARE(m.id(), 5);
}

// The rows cross the kind of user with the presence of the report file. The engine is told to
// preview for a user and to design for SYSDBA; with no file, a user gets an error and SYSDBA is
// asked whether to create one.
void PrintingDialogsTest::printButtonReports_data()
{
    QTest::addColumn<bool>("sysdba");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    // Holds %1 where the report's path belongs, because the temporary folder is not known until
    // the test itself runs.
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("raises");
    QTest::newRow("user previews")
        << false << true << int(mrNone) << "preview %1 SubTitle=Local 12" << false;
    QTest::newRow("sysdba designs")
        << true << true << int(mrNone) << "design %1 SubTitle=Local 12" << false;
    QTest::newRow("user, missing file") << false << false << int(mrNone) << "" << true;
    QTest::newRow("sysdba creates one")
        << true << false << int(mrYes) << "design %1 SubTitle=Local 12 new" << false;
    QTest::newRow("sysdba declines") << true << false << int(mrNo) << "" << false;
}

void PrintingDialogsTest::printButtonReports()
{
    QFETCH(bool, sysdba);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(QString, call);
    QFETCH(bool, raises);
    QTemporaryDir dir;
    FakeEngine engine;
    // The trailing slash is part of the folder, so that adding the file name gives the same path
    // as dir.filePath.
    engine.folder = dir.path() + u'/';
    SetReportEngine(&engine);
    const QString report = dir.filePath(QStringLiteral("Members.rtm"));
    // An empty file will do, since the engine is a fake and only the file's existence matters.
    if (exists) {
        QFile f(report);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Members m;
    // The form is created but never shown, and its click handler is called directly. It is
    // declared after the dataset, so it is destroyed first and never holds a deleted one.
    std::unique_ptr<TGetMeADatasetRecordDlg> dialog(
        TForm::Create<TGetMeADatasetRecordDlg>(nullptr));
    dialog->MyDataSource->SetDataSet(&m.ds);
    dialog->IsSysDBA = sysdba;
    dialog->TargetReport = QStringLiteral("Members.rtm");
    dialog->ReportSubtitleLabelName = QStringLiteral("SubTitle");
    dialog->ReportSubtitle = QStringLiteral("Local 12");
    int before = 0;
    dialog->OnBeforePrintEvent = [&](TObject *) { ++before; };
    // mrNone marks the rows in which no question may appear. For the others the expected text
    // includes the full path, so the dialog must ask about the right file.
    if (answer != mrNone)
        m_prompts.expectMessage(answer, genutil_printing_messages::NoReportCreateOne(report));
    if (raises) {
        try {
            dialog->bbPrintClick(dialog.get());
            QFAIL("no error raised");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), genutil_printing_messages::SCannotLocateReport + report);
        }
    } else {
        dialog->bbPrintClick(dialog.get());
    }
    // The before-print event fires once in every row, even when the report is missing or SYSDBA
    // declines.
    QCOMPARE(before, 1);
    QCOMPARE(engine.calls, call.isEmpty() ? QStringList() : QStringList{call.arg(report)});
    // Catches the opposite of an unexpected prompt: a scripted question that was never asked.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void PrintingDialogsTest::sysdbaReviewWithReportStaysOpen()
{
    TDatabase database;
    database.SetDatabaseName(MainDatabaseAlias);
    // The check finds the user name in the parameters of the database registered under the main
    // alias and accepts it in lower case. A different alias gives false.
    database.Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("sysdba"));
    QVERIFY(CurrentUserIsSysDBA());
    QVERIFY(!CurrentUserIsSysDBA(QStringLiteral("Other")));

    Members m;
    // No step is queued because this call does not block: for SYSDBA with a report named, the
    // window stays open without being modal and the result is false at once.
    QVERIFY(!ShowMeADataset(QStringLiteral("Review"), QString(), &m.ds, nullptr, nullptr, nullptr,
                            QStringLiteral("Members.rtm"), 0, 0));
    QPointer<TGetMeADatasetRecordDlg> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TGetMeADatasetRecordDlg *>(w); d && d->isVisible())
            open = d;
    QVERIFY(open);
    QVERIFY(!open->Modal());
    QCOMPARE(open->TargetReport, QStringLiteral("Members.rtm"));
    open->Close();
    // Closing also deletes the window, but not immediately, so the macro keeps the event loop
    // turning until the guarded pointer is null. This has to happen while the dataset in m still
    // exists.
    QTRY_VERIFY(!open);

    database.Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("CLERK"));
    QVERIFY(!CurrentUserIsSysDBA());
}

void PrintingDialogsTest::dateOkWritesBack()
{
    TDateTime value = TDateTime::fromDateTime(QDate(2024, 3, 15), QTime(14, 30));
    printingOnModal([](QWidget *dialog) {
        QCOMPARE(static_cast<TForm *>(dialog)->Caption(), QStringLiteral("Enter a Date...."));
        QCOMPARE(printingChild<TLabel>(dialog, "Messagelabel")->Caption(),
                 QStringLiteral("Enter a date:"));
        auto *picker = printingChild<TDateTimePicker>(dialog, "TargetDateEdit");
        QCOMPARE(picker->date(), QDate(2024, 3, 15));
        // The caller's "tt" is the Windows sign for AM/PM and must reach the Qt control as "AP".
        QCOMPARE(picker->displayFormat(), QStringLiteral("MM/dd/yyyy hh:mm AP"));
        // Only the date is replaced. The time of 14:30 that came in with the value survives and is
        // checked after the call.
        picker->SetDate(TDateTime::fromDate(QDate(2025, 1, 2)));
        printingChild<TBitBtn>(dialog, "OKButton")->Click();
    });
    QVERIFY(GetMeAFrigginDate(value, QString(), QString(), QStringLiteral("MM/dd/yyyy hh:mm tt")));
    QCOMPARE(value.toDateTime(), QDateTime(QDate(2025, 1, 2), QTime(14, 30)));

    // A typed two-digit year falls in the hundred years from 1950.
    TDateTime typed = TDateTime::fromDate(QDate(2020, 7, 4));
    printingOnModal([](QWidget *dialog) {
        QCOMPARE(static_cast<TForm *>(dialog)->Caption(), QStringLiteral("Due date"));
        QCOMPARE(printingChild<TLabel>(dialog, "Messagelabel")->Caption(), QStringLiteral("When?"));
        auto *picker = printingChild<TDateTimePicker>(dialog, "TargetDateEdit");
        picker->setFocus();
        // With only the year section selected, the typed digits replace the year and leave 4 July
        // alone.
        picker->setSelectedSection(QDateTimeEdit::YearSection);
        // 49 is the last year of the window from 1950 to 2049, so it must become 2049 and not
        // 1949.
        QTest::keyClicks(picker, QStringLiteral("49"));
        // Moving the focus away makes the picker finish the typed year before OK reads it.
        printingChild<TBitBtn>(dialog, "OKButton")->setFocus();
        printingChild<TBitBtn>(dialog, "OKButton")->Click();
    });
    QVERIFY(
        GetMeAFrigginDate(typed, QStringLiteral("When?"), QStringLiteral("Due date"), QString()));
    QCOMPARE(typed.toDate(), QDate(2049, 7, 4));

    // No date in, no date out.
    TDateTime blank = 0;
    printingOnModal([](QWidget *dialog) {
        // A zero date opens the picker blank and not on today. OK still returns true, but zero is
        // written back.
        QVERIFY(printingChild<TDateTimePicker>(dialog, "TargetDateEdit")->IsBlank());
        printingChild<TBitBtn>(dialog, "OKButton")->Click();
    });
    QVERIFY(GetMeAFrigginDate(blank, QString(), QString(), QString()));
    QCOMPARE(double(blank), 0.0);
}

void PrintingDialogsTest::dateCancelLeavesTheField()
{
    const TDateTime start = TDateTime::fromDate(QDate(2024, 3, 15));
    TDateTime value = start;
    printingOnModal([](QWidget *dialog) {
        // The picker is changed before Cancel, so the test shows that an edited date is dropped
        // and not merely that nothing happened.
        printingChild<TDateTimePicker>(dialog, "TargetDateEdit")
            ->SetDate(TDateTime::fromDate(QDate(2030, 1, 1)));
        printingChild<TBitBtn>(dialog, "CancelButton")->Click();
    });
    QVERIFY(!GetMeAFrigginDate(value, QString(), QString(), QString()));
    QCOMPARE(double(value), double(start));
}

void PrintingDialogsTest::pickerFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("qt");
    QTest::newRow("date") << "MM/dd/yyyy"
                          << "MM/dd/yyyy";
    QTest::newRow("12-hour") << "M/d/yy h:mm tt"
                             << "M/d/yy h:mm AP";
    // A single t asks for the one-letter form, so it becomes A where "tt" becomes AP.
    QTest::newRow("one letter") << "h:mm t"
                                << "h:mm A";
    // The t inside the quotes is literal text and must not be converted.
    QTest::newRow("quoted t stays") << "'at' HH:mm"
                                    << "'at' HH:mm";
}

void PrintingDialogsTest::pickerFormats()
{
    QFETCH(QString, format);
    // QTEST reads the expected value from the column named "qt" itself, so that column needs no
    // fetch of its own.
    QTEST(PickerDisplayFormat(format), "qt");
}

QTEST_MAIN(PrintingDialogsTest)
#include "tst_printing_dialogs.moc"
