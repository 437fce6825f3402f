/*
 * Tests the path from a chosen export format to the writer that carries it out. ExportTypeOfFormat
 * gets the type from a caption, AcceptExportFileName checks and completes the file name, and
 * RunChosenExport calls one method of its target. RecordingTarget notes each call as a line of
 * text, so a test compares strings instead of opening files. The options and export forms are then
 * driven on screen with the same functions. init installs the scripted prompt service for each
 * test, and an answer must be queued before the call that asks for it.
 */
#include "platform/core/ScriptedPromptService.h"
#include "querytool/core/kqbExport.h"
#include "querytool/frmKqbExport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tst_qt_exportdialog {

/// Records which writer an export reached and with what.
class RecordingTarget : public IkqbExportTarget
{
public:
    // The writers here just note their calls, so there is no model to offer.
    TkqbModel *ExportModel() const override { return nullptr; }
    bool ExportRecords(const QString &fileName, TkqbExportType fileType, bool fieldNames,
                       bool showResult) override
    {
        // Only the last part of the path is kept, so the text does not depend on the temporary
        // folder. The flags print as 1 or 0: "records dues.tab 13 0 1" means type 13, no field
        // names, result shown.
        calls << QStringLiteral("records %1 %2 %3 %4")
                     .arg(QFileInfo(fileName).fileName())
                     .arg(int(fileType))
                     .arg(fieldNames)
                     .arg(showResult);
        return true;
    }
    bool ExportTable(QString &tableName, TkqbExportType tableType, bool showResult) override
    {
        // tableName arrives as a reference that a writer may change; this one leaves it as it is.
        calls
            << QStringLiteral("table %1 %2 %3").arg(tableName).arg(int(tableType)).arg(showResult);
        return true;
    }
    bool ExportReport(const QString &fileName, const QString &password) override
    {
        calls << QStringLiteral("report %1 %2").arg(fileName, password);
        return true;
    }
    QStringList calls;
};

// Grabs the widget on every run, so a widget that cannot be drawn fails even when no picture is
// wanted. The picture is saved only if TH_SCREENSHOT_DIR is set, and that folder must already
// exist. A failed check leaves just this helper, but the test is still marked as failed.
void saveExportPicture(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(QDir(folder).filePath(name)));
}

} // namespace tst_qt_exportdialog

using namespace tst_qt_exportdialog;

class ExportDialogTest : public QObject
{
    Q_OBJECT

    ScriptedPromptService m_prompts;
    QTemporaryDir m_dir;

private slots:
    // In test mode QStandardPaths gives separate locations, so folders derived from it are not the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Clearing drops answers and records left by an earlier test, so a failure in one does not
        // spill into the next.
        m_prompts.clear();
        SetPromptService(&m_prompts);
    }
    void cleanup() { SetPromptService(nullptr); }

    /// A format's extension chooses its type and writer; an unknown one says so.
    void formatTypes_data()
    {
        // "options" is the expected ExportHasOptions result and "run" is the one line
        // RecordingTarget should have noted, with the writer's kind as its first word.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("run");
        QTest::newRow("comma") << "Comma Delimited (*.csv)" << int(kqbExportComma) << true
                               << "records x 3 1 1";
        QTest::newRow("tab") << "Tab Delimited (*.tab)" << int(kqbExportTab) << true
                             << "records x 13 1 1";
        // This caption and the dBase one name the same extension in different case, yet they must
        // give different types, 2 and 5.
        QTest::newRow("clipper") << "Clipper Table (*.dbf)" << int(kqbExportClipper) << false
                                 << "table x 2 1";
        QTest::newRow("dbase") << "dBase Table (*.DBF)" << int(kqbExportDbase) << false
                               << "table x 5 1";
        QTest::newRow("paradox") << "Paradox (*.db)" << int(kqbExportParadox) << false
                                 << "table x 9 1";
        // The archive goes to the report writer, the one that receives the password.
        QTest::newRow("archive") << "Report Archive (*.qxv)" << int(kqbExportZorvan) << true
                                 << "report x secret";
        // SYLK offers no options but still goes to the records writer, with field names switched
        // on by the caller.
        QTest::newRow("sylk") << "Spreadsheet (*.slk)" << int(kqbExportSYLK) << false
                              << "records x 12 1 1";
        QTest::newRow("unknown") << "Lotus (*.wk1)" << int(kqbExportUnknown) << false << "";
    }

    void formatTypes()
    {
        QFETCH(QString, caption);
        QFETCH(int, type);
        QFETCH(bool, options);
        QFETCH(QString, run);
        // An unknown extension is reported by ExportTypeOfFormat itself, so the answer is queued
        // before that call.
        if (type == kqbExportUnknown)
            m_prompts.expectMessage(mrOk);
        QCOMPARE(int(ExportTypeOfFormat(caption)), type);
        QCOMPARE(ExportHasOptions(TkqbExportType(type)), options);
        if (type == kqbExportUnknown) {
            QCOMPARE(m_prompts.messageTexts(),
                     QStringList{"Error: Cannot translate file extension WK1 to a known file "
                                 "format."});
            // With no known type there is nothing to run, so the "run" column of this row stays
            // empty.
            return;
        }
        RecordingTarget target;
        // The call passes the field name choice but nothing about showing a result. The closing 1
        // in the records and table rows is therefore decided by RunChosenExport.
        QVERIFY(RunChosenExport(target, QStringLiteral("x"), TkqbExportType(type), true,
                                QStringLiteral("secret")));
        QCOMPARE(target.calls, QStringList{run});
    }

    /// The OK check of the file name for the comma format.
    void fileNameCheck_data()
    {
        // An empty "message" means the name is accepted, and "accepted" is then the name as the
        // check leaves it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("blank") << "  "
                               << "Error: File name must be assigned."
                               << "";
        QTest::newRow("bare name gets .csv") << "monthly"
                                             << ""
                                             << "monthly.csv";
        QTest::newRow("another extension")
            << "monthly.txt"
            << "Error: The file name does not contain an extension \rconsistent with the "
               "\"Comma Delimited (*.csv)\" format."
            << "";
        // It is enough that the name contains ".csv" somewhere, so nothing is appended to
        // "monthly.csv.bak".
        QTest::newRow(".csv inside the name") << "monthly.csv.bak"
                                              << ""
                                              << "monthly.csv.bak";
        // The extension is matched without regard to case, and the name keeps its capitals.
        QTest::newRow("capitals") << "MONTHLY.CSV"
                                  << ""
                                  << "MONTHLY.CSV";
    }

    void fileNameCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, accepted);
        // A blank name is passed as typed, since adding the folder would make it a valid path. The
        // others get a full path and so stay out of the export folder.
        QString fileName = typed.trimmed().isEmpty() ? typed : m_dir.filePath(typed);
        if (!message.isEmpty())
            m_prompts.expectMessage(mrOk);
        QCOMPARE(AcceptExportFileName(fileName, QStringLiteral("Comma Delimited (*.csv)")),
                 message.isEmpty());
        QCOMPARE(m_prompts.messageTexts(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        if (!accepted.isEmpty()) {
            // The check works on the caller's string: "monthly" comes back as "monthly.csv" in the
            // same folder.
            QCOMPARE(fileName, m_dir.filePath(accepted));
            QVERIFY2(!QFile::exists(fileName), "the trial file is removed");
        }
    }

    /// A bare name lands in the import/export folder; an existing file is replaced only on Yes.
    void folderAndExistingFile()
    {
        // The folder has to exist first, because the check tries the file out in it.
        QVERIFY(QDir().mkpath(ExportFolder()));
        QString bare = QStringLiteral("bare");
        QVERIFY(AcceptExportFileName(bare, QStringLiteral("Comma Delimited (*.csv)")));
        QCOMPARE(bare, QDir(ExportFolder()).filePath(QStringLiteral("bare.csv")));

        // The inner block closes the file before the check looks at it, so no open handle hinders
        // its removal.
        const QString path = m_dir.filePath(QStringLiteral("kept.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        // The check may change its argument, so it gets a copy and path stays as the name to test
        // against.
        QString fileName = path;
        m_prompts.expectMessage(mrNo);
        QVERIFY(!AcceptExportFileName(fileName, QStringLiteral("Comma Delimited (*.csv)")));
        QCOMPARE(m_prompts.messageTexts(),
                 QStringList{"The file KEPT.CSV already exists.\r\rDo you want to replace it?"});
        // Answering No refuses the name and leaves the old file alone.
        QVERIFY(QFile::exists(path));
        m_prompts.clear();
        m_prompts.expectMessage(mrYes);
        QVERIFY(AcceptExportFileName(fileName, QStringLiteral("Comma Delimited (*.csv)")));
        // Answering Yes makes the check itself remove the old file, before any export has written
        // a new one.
        QVERIFY(!QFile::exists(path));
    }

    /// Password and confirmation differing in one letter are refused whichever sorts first;
    /// the same letters in another case pass. A refusal empties both and focuses the first.
    void passwords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "Union1"
                              << "Union1" << true;
        QTest::newRow("other case") << "Union1"
                                    << "uNION1" << true;
        QTest::newRow("one letter lower") << "Union1"
                                          << "Unian1" << false;
        QTest::newRow("one letter higher") << "Unian1"
                                           << "Union1" << false;
    }

    void passwords()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, accepted);
        auto *options = TForm::Create<TfrmKqbOptions>(nullptr);
        options->SetUp(kqbExportZorvan, true, QString());
        options->Show();
        // Key clicks and the later focus check need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(options));
        // The archive type swaps the field names panel for the password panel.
        QVERIFY(options->panNames->isHidden());
        QVERIFY(!options->panPassword->isHidden());
        QTest::keyClicks(options->txtPassword, password);
        QTest::keyClicks(options->txtConfirm, confirmation);
        // Confirms that the typed keys arrived; otherwise two empty fields could pass as matching
        // passwords.
        QCOMPARE(options->txtPassword->text(), password);
        if (!accepted)
            m_prompts.expectMessage(mrOk);
        QCOMPARE(options->CheckOK(), accepted);
        if (!accepted) {
            QCOMPARE(m_prompts.messageTexts(),
                     QStringList{"Error: Password and Confirm Password do not match."});
            QVERIFY(options->txtPassword->Text().isEmpty());
            QVERIFY(options->txtConfirm->Text().isEmpty());
            QCOMPARE(QApplication::focusWidget(), options->txtPassword);
        }
        options->Free();
    }

    /// The dialog lists the delimited formats, browses in lower case, offers options for the
    /// comma format and hands its choice to the writer.
    void dialog()
    {
        RecordingTarget target;
        auto *form = TForm::Create<TfrmKqbExport>(nullptr);
        // SetUp fills the format list and leaves the comma format chosen. The target is declared
        // before the form and outlives it.
        form->SetUp(&target);
        QCOMPARE(form->cmbType->Items(),
                 QStringList({"Comma Delimited (*.csv)", "Tab Delimited (*.tab)"}));
        QCOMPARE(form->cmbType->currentIndex(), 0);
        QCOMPARE(int(form->FileType), int(kqbExportComma));
        QVERIFY(form->cmdOptions->isEnabled());
        QCOMPARE(form->cmdBrowse->Hint(), QStringLiteral("Choose a file name"));

        m_prompts.expectFile(m_dir.filePath(QStringLiteral("Dues Report.CSV")));
        form->BrowseFileName();
        const ScriptedPromptService::Prompt &browse = m_prompts.prompts().constLast();
        QCOMPARE(browse.caption, QStringLiteral("Select File Name"));
        QCOMPARE(browse.text, QStringLiteral("*.csv"));
        // The path picked has capitals, and the dialog puts the whole of it in lower case, folder
        // included.
        QCOMPARE(form->txtFileName->Text(),
                 m_dir.filePath(QStringLiteral("Dues Report.CSV")).toLower());

        form->cmbType->SetItemIndex(1);
        // Called directly after setting the index, so the test does not depend on the combo box
        // sending its change event.
        form->ChooseFormat(1);
        QCOMPARE(int(form->FileType), int(kqbExportTab));
        // Turned off to show two things: the choice reaches the writer as 0, and choosing a format
        // further down turns it on again.
        form->optNames = false;
        form->txtFileName->SetText(m_dir.filePath(QStringLiteral("dues")));
        QVERIFY(form->CheckOK());
        // CheckOK completes the name from the chosen format, so "dues" becomes "dues.tab".
        QCOMPARE(form->FileName(), m_dir.filePath(QStringLiteral("dues.tab")));
        QVERIFY(RunChosenExport(target, form->FileName(), form->FileType, form->optNames,
                                form->optPassword));
        QCOMPARE(target.calls, QStringList{"records dues.tab 13 0 1"});

        form->cmbType->SetItemIndex(0);
        form->ChooseFormat(0);
        QVERIFY2(form->optNames, "choosing a format turns field names back on");
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        tst_qt_exportdialog::saveExportPicture(form, QStringLiteral("export.png"));
        auto *options = TForm::Create<TfrmKqbOptions>(nullptr);
        options->SetUp(kqbExportComma, true, QString());
        QVERIFY(!options->panNames->isHidden());
        QVERIFY(options->panPassword->isHidden());
        options->Show();
        QVERIFY(QTest::qWaitForWindowExposed(options));
        tst_qt_exportdialog::saveExportPicture(options, QStringLiteral("export-options.png"));
        // The same form is set up again for the archive type, so the second picture shows the
        // password panel without another window.
        options->SetUp(kqbExportZorvan, true, QString());
        tst_qt_exportdialog::saveExportPicture(options, QStringLiteral("export-options-password.png"));
        options->Free();
        form->Free();
        QCOMPARE(m_prompts.unexpectedCount(), 0);
    }
};

QTEST_MAIN(ExportDialogTest)
#include "tst_qt_exportdialog.moc"
