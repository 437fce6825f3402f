// A clerk's road through Tools > User Defined Export on the demo office: New Member makes an
// export format of the members' names and addresses and saves it in the export format folder;
// Print prints it on the program's PDF printer (read back with pdftotext against the database),
// Preview shows its pages, Edit reopens it on its layout and New starts an empty one.

#include "app/tests/ProgramTestSupport.h"
#include "app/tests/RoadTestSupport.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "output/OutputInstall.h"
#include "output/core/zbvPrinter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Printers.h"
#include "querytool/QueryToolInstall.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "querytool/kqbCtrls.h"
#include "querytool/kqbMenu.h"
#include "reportwriter/zorvviewer.h"
#include "reportwriter/kzwLayout.h"
#include "reportwriter/kzwReportDialog.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

namespace tst_app_exportroad {

/// Drives the report window once it shows, then closes it without a question.
std::function<void(TfrmKzwReportDialog *)> whenShown(std::function<void(TfrmKzwReportDialog *)> act)
{
    return [act](TfrmKzwReportDialog *window) {
        QTimer::singleShot(0, window, [window, act] {
            act(window);
            window->kqbQueryEditor->SetIsChanged(false);
            window->kzwLayout->IsChanged = false;
            window->SetModalResult(mrCancel);
        });
    };
}

} // namespace tst_app_exportroad

using namespace tst_app_exportroad;

class AppExportRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newMemberSavedPrintedPreviewedEdited();

private:
    TMenuItem *menuItem(const char *name) const
    {
        return m_program.form->findChild<TMenuItem *>(QString::fromLatin1(name));
    }
    TZorvViewerForm *wizard() const { return ZorvViewerFormEngine().Form(); }
    /// Every report window the next command opens is driven by `act`.
    void onReportWindow(std::function<void(TfrmKzwReportDialog *)> act)
    {
        m_program.form->InitializeZorvanForm(false);
        wizard()->ReportDialogHook = [act](TkzwReportDialog *dialog) {
            dialog->OnShowWindow = whenShown(act);
        };
    }

    programtest::OpenProgram m_program;
    QTemporaryDir m_files;
    QString m_formats;
};

void AppExportRoadTest::initTestCase()
{
    m_program.open();
    m_program.showMainWindow();
    const QDir root(m_files.path());
    for (const char *name : {"standard", "formats", "exports", "templates"})
        QVERIFY(root.mkpath(QString::fromLatin1(name)));
    m_formats = root.filePath(QStringLiteral("formats")) + u'/';
    GlobalOptionByName(QStringLiteral("StandardReportDirectory"))
        ->SetAsString(root.filePath(QStringLiteral("standard")) + u'/');
    GlobalOptionByName(QStringLiteral("ExportFormatDirectory"))->SetAsString(m_formats);
    GlobalOptionByName(QStringLiteral("ReportDataTemplateDirectory"))
        ->SetAsString(root.filePath(QStringLiteral("templates")) + u'/');
    GlobalOptionByName(QStringLiteral("ImportExportDirectory"))
        ->SetAsString(root.filePath(QStringLiteral("exports")) + u'/');
    m_program.form->RefreshReportDirectoryOptions();
    // The office's data model offers its members.
    const QString modelError = m_program.saveMemberDataModel();
    QVERIFY2(modelError.isEmpty(), qPrintable(modelError));
    // Reports print on the program's PDF printer: the routing asks nothing.
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_program.settings.path());
    PrinterControl().SetIniDirectory(m_program.settings.path());
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports, LogicalPdfPrinter().Name);
    // The demo office prints everything on one printer, chosen once: the PDF printer.
    PrinterControl().DefaultPrinterName = LogicalPdfPrinter().Name;
}

void AppExportRoadTest::cleanupTestCase()
{
    SetPrintDialogHook({});
    ZorvViewerFormEngine().Free();
    AppDB = nullptr;
    MainForm = nullptr;
    m_program.close();
}

void AppExportRoadTest::newMemberSavedPrintedPreviewedEdited()
{
    ScriptedPromptService &prompts = m_program.prompts;
    prompts.clear();
    const QString format = m_formats + QStringLiteral("Member addresses.kzw");
    const QString members =
        m_program.db->queryRows(QStringLiteral("SELECT COUNT(*) FROM MEMBER")).first().first();

    // New Member: the report window on the member's name and address, saved under a name.
    QString sql, found;
    onReportWindow([&](TfrmKzwReportDialog *window) {
        window->ChangeTab(kzwTabPreview);
        sql = window->memSQL->toPlainText().simplified();
        found = window->PageLabel();
        prompts.expectFile(format);
        window->mnuMain->mnuFileSaveAs->Click();
    });
    menuItem("UserExportNewMember1")->Click();
    QVERIFY2(sql.contains(QStringLiteral("LAST_NAME")) && sql.contains(QStringLiteral("ZIP")),
             qPrintable(sql + u'|' + prompts.messageTexts().join(u'|')));
    QVERIFY2(found.startsWith(members), qPrintable(found));
    QVERIFY2(QFile::exists(format), qPrintable(prompts.unexpectedReport()));

    // Print: the saved format chosen, its rows on the program's PDF printer.
    const QString pdf = QDir(m_files.path()).filePath(QStringLiteral("addresses.pdf"));
    SetPrintDialogHook([](QPrinter *) { return true; });
    Printer()->SetPrinterName(LogicalPdfPrinter().Name);
    prompts.expectFile(format);
    prompts.expectFile(pdf);
    menuItem("UserExportPrint1")->Click();
    QVERIFY2(QFile::exists(pdf), qPrintable(prompts.unexpectedReport() + u'|' +
                                            prompts.messageTexts().join(u'|')));
    const QString text = roadtest::pdfText(pdf);
    const QStringList first =
        m_program.db
            ->queryRows(QStringLiteral("SELECT FIRST 1 LAST_NAME, FIRST_NAME FROM MEMBER WHERE "
                                       "LAST_NAME IS NOT NULL AND FIRST_NAME IS NOT NULL ORDER "
                                       "BY MEMBER_TABLE_ID"))
            .first();
    QVERIFY2(text.contains(first.at(0)) && text.contains(first.at(1)),
             qPrintable(first.join(u',') + u'\n' + text.left(2000)));

    // Preview: the members listed in the report window, counted.
    prompts.expectFile(format);
    menuItem("UserExportPreview1")->Click();
    QVERIFY2(wizard()->isVisible(), qPrintable(prompts.unexpectedReport() + u'|' +
                                              prompts.messageTexts().join(u'|')));
    QCOMPARE(QString::number(wizard()->TotalCount), members);
    QCOMPARE(wizard()->TabbedNotebook1->ActivePage(), wizard()->RecordsPage);
    wizard()->close();

    // Edit: the saved format on its layout; New: an empty format without one.
    QStringList opened;
    onReportWindow([&](TfrmKzwReportDialog *window) {
        opened << QString::number(window->tabMain->GetPageIndex()) + u'|' + window->windowTitle();
    });
    prompts.expectFile(format);
    menuItem("UserExportEdit1")->Click();
    menuItem("UserExportNew1")->Click();
    QCOMPARE(opened.size(), 2);
    QVERIFY2(opened.at(0).endsWith(format), qPrintable(opened.at(0)));
    QVERIFY2(!opened.at(1).contains(format), qPrintable(opened.at(1)));
    QVERIFY2(prompts.messageTexts().filter(QStringLiteral("not enabled")).isEmpty(),
             qPrintable(prompts.messageTexts().join(u'|')));
    QCOMPARE(prompts.unexpectedCount(), 0);
}

QTEST_MAIN(AppExportRoadTest)
#include "tst_app_exportroad.moc"
