// A clerk's road through the query tool on the demo office: Reports > Queries > New opens the
// query designer, a query on the members is built, run and saved to a file; Reports > Queries >
// Edit reopens it and its rows print as a report on the program's PDF printer, read back with
// pdftotext against the database. Beside it the report wizard's date-range question and its
// route through the system PDF printer.

#include "app/tests/ProgramTestSupport.h"
#include "app/tests/RoadTestSupport.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "output/core/zbvPrinter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Printers.h"
#include "querytool/Kqbedit.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/kqbMenu.h"
#include "querytool/kqbQBE.h"
#include "querytool/kqbValue.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/zorvviewer.h"
#include "shell/MAIN.h"
#include "framework/core/ReportServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tst_app_queryroad {

/// Runs `drive` on the query designer once it is the modal window; `seen` tells whether it came.
void whenDesignerShows(bool &seen, std::function<void(TfrmKqbQueryDialog *)> drive)
{
    seen = false;
    QTimer::singleShot(0, qApp, [&seen, drive] {
        auto *window = qobject_cast<TfrmKqbQueryDialog *>(QApplication::activeModalWidget());
        if (!window)
            return;
        seen = true;
        drive(window);
        // A failed check must not leave the road waiting on the window.
        if (window->isVisible()) {
            window->QueryEditor->SetIsChanged(false);
            window->close();
        }
    });
}

/// The field names a table box's rows stand for (each shows its caption).
QStringList listRows(const QListWidget *list)
{
    QStringList names;
    for (int r = 0; r < list->count(); ++r)
        names << list->item(r)->data(Qt::UserRole).toString();
    return names;
}

} // namespace tst_app_queryroad

using namespace tst_app_queryroad;

class AppQueryRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void queryBuiltSavedReopenedPrinted();
    void dateRange_data();
    void dateRange();
    void systemPdfPrinterRoute();
    void queryBuilderWantsAFileOfTheQueryFolder();

private:
    TMenuItem *menuItem(const char *name) const
    {
        return m_program.form->findChild<TMenuItem *>(QString::fromLatin1(name));
    }
    TZorvViewerForm *wizard() const { return ZorvViewerFormEngine().Form(); }

    programtest::OpenProgram m_program;
    QTemporaryDir m_files;
};

void AppQueryRoadTest::initTestCase()
{
    m_program.open();
    m_program.showMainWindow();
    // The folder options as a site sets them (the first show has read the office's options).
    const QDir root(m_files.path());
    for (const auto &[option, name] :
         {std::pair{"StandardReportDirectory", "standard"},
          std::pair{"CustomReportDirectory", "custom"}, std::pair{"AddedReportDirectory", "added"},
          std::pair{"QueryDirectory", "queries"},
          std::pair{"ReportDataTemplateDirectory", "templates"}}) {
        QVERIFY(root.mkpath(QString::fromLatin1(name)));
        GlobalOptionByName(QString::fromLatin1(option))
            ->SetAsString(root.filePath(QString::fromLatin1(name)) + u'/');
    }
    m_program.form->RefreshReportDirectoryOptions();
    QCOMPARE(m_program.form->QueryFilePath, root.filePath(QStringLiteral("queries")) + u'/');
    // The office's data model offers its members.
    const QString modelError = m_program.saveMemberDataModel();
    QVERIFY2(modelError.isEmpty(), qPrintable(modelError));
}

void AppQueryRoadTest::cleanupTestCase()
{
    SetPrintDialogHook({});
    ZorvViewerFormEngine().Free();
    AppDB = nullptr;
    MainForm = nullptr;
    m_program.close();
}

void AppQueryRoadTest::queryBuiltSavedReopenedPrinted()
{
    ScriptedPromptService &prompts = m_program.prompts;
    prompts.clear();
    const QString queryFile = m_program.form->QueryFilePath + QStringLiteral("Members by city.kqb");
    const QString members =
        m_program.db->queryRows(QStringLiteral("SELECT COUNT(*) FROM MEMBER")).first().first();
    QVERIFY(members.toInt() > 0);

    // Reports > Queries > New: the designer on an empty query; Member's last name and city by a
    // double-click each, run on the Preview page, saved under a name of the clerk's.
    bool designer = false;
    QString found, caption;
    whenDesignerShows(designer, [&](TfrmKqbQueryDialog *window) {
        caption = window->windowTitle();
        TkqbQueryEditor *panel = window->QueryEditor;
        TkqbTableForm *member =
            panel->Joins->AddTable(QStringLiteral("Member"), true, 10, 10, 0, 0);
        if (!member)
            return;
        for (const char *field : {"LAST_NAME", "CITY"}) {
            member->lstTable->setCurrentRow(int(
                tst_app_queryroad::listRows(member->lstTable).indexOf(QString::fromLatin1(field))));
            panel->Joins->OnDblClickField(member->lstTable);
        }
        window->mnuMain->mnuViewPreview->Click();
        found = window->mnuMain->labPage->text();
        prompts.expectFile(queryFile);
        window->mnuMain->mnuFileSaveAs->Click();
        window->mnuMain->mnuFileClose->Click();
    });
    menuItem("QueryNew1")->Click();
    QVERIFY2(designer, qPrintable(prompts.messageTexts().join(u'|')));
    QCOMPARE(caption, zorvviewer::SQueryBuilderCaption);
    QCOMPARE(found, members + kqbedit_messages::SRecordsFound);
    QVERIFY2(QFile::exists(queryFile), qPrintable(prompts.unexpectedReport()));
    QVERIFY2(prompts.messageTexts().filter(QStringLiteral("not enabled")).isEmpty(),
             qPrintable(prompts.messageTexts().join(u'|')));

    // Reports > Queries > Edit: the saved file chosen, the designer shows it under its name; its
    // rows print on the program's PDF printer.
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("members.pdf"));
    SetPrintDialogHook([](QPrinter *) { return true; });
    Printer()->SetPrinterName(LogicalPdfPrinter().Name);
    QString reopenedCaption;
    int tables = 0;
    prompts.expectFile(queryFile);
    whenDesignerShows(designer, [&](TfrmKqbQueryDialog *window) {
        reopenedCaption = window->windowTitle();
        tables = window->BriskQuery()->GetQueries(0)->GetTableCount();
        window->mnuMain->mnuViewPreview->Click();
        found = window->mnuMain->labPage->text();
        prompts.expectFile(pdf);
        window->mnuMain->mnuFilePrint->Click();
        window->mnuMain->mnuFileClose->Click();
    });
    menuItem("QueryEdit1")->Click();
    QVERIFY2(designer, qPrintable(prompts.messageTexts().join(u'|')));
    QCOMPARE(reopenedCaption, zorvviewer::SQueryBuilderCaption + QStringLiteral(": ") + queryFile);
    QCOMPARE(tables, 1);
    QCOMPARE(found, members + kqbedit_messages::SRecordsFound);
    QVERIFY2(QFile::exists(pdf), qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.unexpectedCount(), 0);

    const QString text = roadtest::pdfText(pdf);
    // The columns are captioned as a clerk reads them, not by the query's headers.
    QVERIFY2(text.contains(QStringLiteral("Last Name")) &&
                 !text.contains(QStringLiteral("Last_name")),
             qPrintable(text));
    for (const QStringList &row : m_program.db->queryRows(
             QStringLiteral("SELECT LAST_NAME, CITY FROM MEMBER WHERE LAST_NAME IS NOT NULL")))
        QVERIFY2(text.contains(row.at(0)), qPrintable(row.at(0) + u'\n' + text));
}

void AppQueryRoadTest::dateRange_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("thru");
    QTest::addColumn<bool>("showTime");
    QTest::addColumn<QDateTime>("shownFrom");
    QTest::addColumn<QDateTime>("shownThru");
    // The program's clock, which the question starts from.
    const QDate today = Date().toDate();
    QTest::newRow("no dates: the last 30 days")
        << 0.0 << 0.0 << false << QDateTime(today.addDays(-30), QTime(0, 0))
        << QDateTime(today, QTime(0, 0));
    const TDateTime from = TDateTime::fromDateTime(QDate(2025, 6, 2), QTime(9, 30));
    const TDateTime thru = TDateTime::fromDateTime(QDate(2025, 6, 30), QTime(17, 0));
    QTest::newRow("dates and times")
        << from.value() << thru.value() << true << from.toDateTime() << thru.toDateTime();
}

void AppQueryRoadTest::dateRange()
{
    QFETCH(double, from);
    QFETCH(double, thru);
    QFETCH(bool, showTime);
    QFETCH(QDateTime, shownFrom);
    QFETCH(QDateTime, shownThru);
    QDateTime seenFrom, seenThru;
    QString title, label;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        label = dialog->findChild<QLabel *>(QStringLiteral("CaptionLabel"))->text();
        auto *fromEdit = dialog->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
        auto *thruEdit = dialog->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker2"));
        seenFrom = fromEdit->dateTime();
        seenThru = thruEdit->dateTime();
        // The clerk moves the end a day on and confirms.
        thruEdit->setDateTime(seenThru.addDays(1));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    TDateTime date1(from), date2(thru);
    QVERIFY(
        TZorvViewerForm::GetMeADateRange(QStringLiteral("Payments made"), date1, date2, showTime));
    QCOMPARE(title, zorvviewer::SDateRangeCaption);
    QCOMPARE(label, QStringLiteral("Payments made"));
    QCOMPARE(seenFrom.date(), shownFrom.date());
    QCOMPARE(seenThru.date(), shownThru.date());
    if (showTime) {
        QCOMPARE(seenFrom.time(), shownFrom.time());
        QCOMPARE(seenThru.time(), shownThru.time());
    }
    QCOMPARE(date1.toDate(), shownFrom.date());
    QCOMPARE(date2.toDate(), shownThru.date().addDays(1));

    // Cancel leaves the dates as they were.
    QTimer::singleShot(0, qApp, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    TDateTime kept1(from), kept2(thru);
    QVERIFY(!TZorvViewerForm::GetMeADateRange(QString(), kept1, kept2, showTime));
    QCOMPARE(kept1.value(), from);
    QCOMPARE(kept2.value(), thru);
}

/// Through the system PDF printer: refused when it is not installed; when it is, the report's
/// rows land in the file asked for.
void AppQueryRoadTest::systemPdfPrinterRoute()
{
    m_program.form->InitializeZorvanForm(false);
    TZorvViewerForm *form = wizard();
    QVERIFY(form);
    const QString query = m_program.form->QueryFilePath + QStringLiteral("Members by city.kqb");
    if (!QFile::exists(query))
        QSKIP("needs the query of the road above");
    QVERIFY(form->OpenZorvaanReport(query, QString(), false, true));
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("system.pdf"));
    try {
        form->PrintZorvaanReportToMicrosoftPDF(pdf, true);
        QFAIL("printed without the system printer");
    } catch (const Exception &error) {
        QCOMPARE(QString::fromUtf8(error.what()), zorvviewer::SMicrosoftPdfNotInstalled);
    }
    // The program's own PDF printer stands in for the system one under that name.
    const TLogicalPdfPrinter saved = LogicalPdfPrinter();
    SetLogicalPdfPrinter({QStringLiteral("Microsoft Print to PDF"), [] { return QString(); }});
    const auto restore = qScopeGuard([saved] {
        SetLogicalPdfPrinter(saved);
        Printer()->SetPrinterName(saved.Name);
    });
    QCOMPARE(form->PrintZorvaanReportToMicrosoftPDF(pdf, true), pdf);
    const QString text = roadtest::pdfText(pdf);
    const QStringList first =
        m_program.db
            ->queryRows(QStringLiteral("SELECT FIRST 1 LAST_NAME FROM MEMBER WHERE "
                                       "LAST_NAME IS NOT NULL ORDER BY MEMBER_TABLE_ID"))
            .first();
    QVERIFY2(text.contains(first.first()), qPrintable(text));
}

/// The query-builder wrapper opens a name of the query folder only when that file is there.
void AppQueryRoadTest::queryBuilderWantsAFileOfTheQueryFolder()
{
    m_program.form->InitializeZorvanForm(false);
    TZorvViewerForm *form = wizard();
    QVERIFY(form);
    m_program.prompts.clear();
    m_program.prompts.expectMessage(mrOk, QStringLiteral("Report file \"Nowhere.kqb\" could not "
                                                         "be found in the system-specified query "
                                                         "directory.  Please verify query file "
                                                         "locations."));
    QVERIFY(!form->OpenzbvQueryBuilder(QStringLiteral("Nowhere.kqb"), false));
    QCOMPARE(m_program.prompts.unexpectedCount(), 0);
    QCOMPARE(m_program.prompts.pendingCount(), 0);
}

QTEST_MAIN(AppQueryRoadTest)
#include "tst_app_queryroad.moc"
