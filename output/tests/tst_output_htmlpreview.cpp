// The HTML preview runs no script and fetches nothing; the attachment list keeps nine existing
// files in order; the query-file chooser lists query files; the "Letter Choices" dialog keeps
// the Preview and Close Word choices of its last OK and offers "Full SSN" only where whole IDs
// may be shown, emptying their table afterwards. Pictures of the attachment list and of the
// "Letter Choices" dialog go to TH_SCREENSHOT_DIR when it is set.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/SearchTerms.h"
#include "output/CustzbvMergeProcess.h"
#include "output/HTMLPreview.h"
#include "output/OutputInstall.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QListWidget>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

/// Saves a picture of the widget when the environment names a folder for them.
void saveLetterShot(QWidget *Widget, const QString &Name)
{
    const QString folder = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // With the variable unset or empty no picture is taken, and the tests run the same without it.
    if (folder.isEmpty())
        return;
    // A failed save marks the running test as failed but returns only from this helper, so the
    // dialog that called it can still be closed.
    QVERIFY(Widget->grab().save(QDir(folder).filePath(Name)));
}

/// Runs `Action` on the modal dialog once it is shown.
void onLetterModal(const std::function<void(QWidget *)> &Action)
{
    // Has to be called before the code that opens the dialog, because that code does not return
    // until the dialog closes; the timer fires inside the dialog's own event loop. The action is
    // captured by copy, as the caller's function object may be gone by then.
    QTimer::singleShot(0, [Action] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        Action(modal);
    });
}

/// Counts the fills and clears of the table of whole IDs.
class CountingGovIdService : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    // Values pass through unchanged, so only the two counters tell the test what was asked of the
    // service.
    QString Encrypt(const QString &Value) override { return Value; }
    QString Decrypt(const QString &Value) override { return Value; }
    void MakeSSNTable() override { ++made; }
    void ClearSSNTable() override { ++cleared; }
    int made = 0;
    int cleared = 0;
};

} // namespace

class OutputHtmlPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void previewRunsNoScriptAndFetchesNothing();
    void attachmentListKeepsNineExistingFilesInOrder();
    void queryFileChooserListsQueryFiles();
    void letterChoicesDialog();
    void letterChoicesRememberPreviewAndCloseWord();
    void fullSSNButtonWhereWholeIDsMayShow_data();
    void fullSSNButtonWhereWholeIDsMayShow();

private:
    QStringList makeFiles(int Count);

    QTemporaryDir m_dir;
    // Kept apart from the folder of the attachments, so the registry's files never mix with the
    // ones a test lists.
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
};

void OutputHtmlPreviewTest::initTestCase()
{
    // The prompt service is a member and outlives each test. Its script and record are therefore
    // shared, and a test that counts questions from zero clears it first.
    SetPromptService(&m_prompts);
    // The dialog's remembered choices stay in the test's own folder.
    TRegistry::SetStorageDirectory(m_registry.path());
}

void OutputHtmlPreviewTest::cleanupTestCase()
{
    TRegistry::SetStorageDirectory(QString());
    SetPromptService(nullptr);
}

QStringList OutputHtmlPreviewTest::makeFiles(int Count)
{
    QStringList files;
    for (int i = 1; i <= Count; ++i) {
        // Numbers start at 1 and have two digits, so files[0] is attachment-01.pdf and files[8] is
        // attachment-09.pdf.
        const QString name =
            m_dir.filePath(QStringLiteral("attachment-%1.pdf").arg(i, 2, 10, QChar(u'0')));
        QFile file(name);
        // An empty list is returned on failure, which the caller notices by comparing the size.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("x");
        files << name;
    }
    return files;
}

void OutputHtmlPreviewTest::previewRunsNoScriptAndFetchesNothing()
{
    // Plays the remote host on a free local port. It accepts nothing, so a fetch by the preview
    // would stay visible as a pending connection.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString remote =
        QStringLiteral("http://127.0.0.1:%1/track.png").arg(listener.serverPort());
    std::unique_ptr<THTMLPreviewForm> form(TForm::Create<THTMLPreviewForm>(nullptr));
    form->LoadHTML(QStringLiteral("<html><body><p>Meeting tonight</p><script>document.write('"
                                  "SCRIPT RAN')</script><img src=\"%1\"><link rel=stylesheet "
                                  "href=\"%1.css\"></body></html>")
                       .arg(remote));
    form->Show();
    // Gives the page time to attempt its loads; a check straight after Show could pass before
    // anything was tried.
    QTest::qWait(200);
    const QString shown = form->WebBrowser1->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Meeting tonight")), qPrintable(shown));
    // The words occur in the script's source too, so this catches a script shown as text as well
    // as one that ran.
    QVERIFY2(!shown.contains(QStringLiteral("SCRIPT RAN")), qPrintable(shown));
    QVERIFY(!listener.hasPendingConnections());
    // Waits a little longer for a late connection, on top of the time already given.
    QVERIFY(!listener.waitForNewConnection(100));
    // Shows that the image was asked for and turned down. Without this, the silence of the
    // listener could also mean that the page never got as far as its image.
    QVERIFY(form->WebBrowser1->RefusedResources().contains(QUrl(remote)));
    QCOMPARE(form->ClientWidth(), 635);
    QCOMPARE(form->ClientHeight(), 336);

    // Loading an empty text has to replace the earlier page and not leave it standing.
    form->LoadHTML(QString());
    QVERIFY(form->WebBrowser1->toPlainText().isEmpty());
}

void OutputHtmlPreviewTest::attachmentListKeepsNineExistingFilesInOrder()
{
    const QStringList files = makeFiles(12);
    QCOMPARE(files.size(), 12);
    // Twelve files: the first nine are listed and kept.
    QStringList list = files;
    onLetterModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TGetMeOneOrMOreFilesDlg *>(modal);
        QVERIFY(dialog);
        // Row 8 is the ninth row. Only the last 17 characters are compared, the length of the file
        // name, as the temporary folder in front of it differs from run to run.
        QCOMPARE(dialog->AttachStringGrid->item(8, 0)->text().right(17),
                 QStringLiteral("attachment-09.pdf"));
        saveLetterShot(dialog, QStringLiteral("let2-file-list.png"));
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    QVERIFY(ManageListOfFiles(list, QStringLiteral("Attachments")));
    QCOMPARE(list, files.mid(0, 9));

    // A deleted file drops out; Remove empties a row and the rest keep their order; Cancel keeps
    // the list as it was.
    QVERIFY(QFile::remove(files[1]));
    // Five names go in, but the second file no longer exists.
    list = files.mid(0, 5);
    onLetterModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TGetMeOneOrMOreFilesDlg *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Attachments"));
        // The missing file is gone before the grid is filled, so the rows are files 0, 2, 3 and 4
        // and row 1 is files[2]. Removing it leaves files 0, 3 and 4, as compared below.
        dialog->AttachStringGrid->setCurrentCell(1, 0);
        QTest::mouseClick(dialog->RemoveBtn, Qt::LeftButton);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    QVERIFY(ManageListOfFiles(list, QStringLiteral("Attachments")));
    QCOMPARE(list, QStringList({files[0], files[3], files[4]}));

    const QStringList before = list;
    // The Add button asks for its file through the prompt service, so the answer has to be in
    // place before the dialog opens.
    m_prompts.expectFile(files[10]);
    onLetterModal([](QWidget *modal) {
        auto *dialog = qobject_cast<TGetMeOneOrMOreFilesDlg *>(modal);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->AddBtn, Qt::LeftButton);
        // Three files were listed and one was added. The dialog works on its own list of four,
        // which Cancel then throws away.
        QCOMPARE(dialog->Files().size(), 4);
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    QVERIFY(!ManageListOfFiles(list, QStringLiteral("Attachments")));
    QCOMPARE(list, before);
}

void OutputHtmlPreviewTest::queryFileChooserListsQueryFiles()
{
    QTemporaryDir folder;
    for (const char *name : {"Members.kqb", "Dues.kqb", "notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<TSelectQueryFileDlg> dialog(TForm::Create<TSelectQueryFileDlg>(nullptr));
    dialog->SetDirectory(folder.path());
    QCOMPARE(dialog->FileListBox1->count(), 2);
    // Members was created first yet is expected in the second row, after Dues: the list is sorted
    // by name. The text file is not counted among the two.
    dialog->FileListBox1->setCurrentRow(1);
    QCOMPARE(dialog->FileName(), folder.filePath(QStringLiteral("Members.kqb")));
}

void OutputHtmlPreviewTest::letterChoicesDialog()
{
    TestDatabase db(TestDatabase::Where::Embedded, true, 20);
    facadetest::Connected connected(db);
    // Declared last, so the form is destroyed before the connection and the database its queries
    // use.
    std::unique_ptr<TMergeProcessForm> form(TForm::Create<TMergeProcessForm>(nullptr));
    form->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    form->SetupQueries();
    form->SetupAutoLetterList(QStringLiteral("M"), QString());
    onLetterModal([](QWidget *modal) {
        auto *popup = qobject_cast<TForm *>(modal);
        QVERIFY(popup);
        QCOMPARE(popup->windowTitle(), QStringLiteral("Letter Choices"));
        saveLetterShot(popup, QStringLiteral("let2-letter-choices.png"));
        // OK is given without touching a control, so the letter, its type and the preview option
        // checked afterwards are the ones the dialog came up with.
        popup->SetModalResult(mrOk);
    });
    QVERIFY(form->AskIndividualMergeQuestions(true, false, true));
    QCOMPARE(form->AutoLetterCode(), QStringLiteral("DUES REMINDER"));
    QCOMPARE(form->LetterTypeCode(), QStringLiteral("M"));
    QCOMPARE(form->Option(), fmsPreview);
    QVERIFY(form->SaveToCentralDocs);
}

void OutputHtmlPreviewTest::letterChoicesRememberPreviewAndCloseWord()
{
    // A folder of its own keeps choices saved by the other tests out of the first run, which has
    // to see the starting values.
    QTemporaryDir registry;
    TRegistry::SetStorageDirectory(registry.path());
    // Runs even when a check returns early. It was declared after the folder, so the storage is
    // moved away before the folder is deleted.
    const auto restore = qScopeGuard([this] { TRegistry::SetStorageDirectory(m_registry.path()); });
    TestDatabase db(TestDatabase::Where::Embedded, true, 20);
    facadetest::Connected connected(db);
    // One run of the dialog: the boxes as the form came up, then set as given and closed.
    const auto run = [](bool preview, bool closeWord, TModalResult result) {
        // Each run makes a new form, so a choice can reach the next run only through the stored
        // settings.
        std::unique_ptr<TMergeProcessForm> form(TForm::Create<TMergeProcessForm>(nullptr));
        form->setDatabaseName(QStringLiteral("Tallyhall32Q"));
        form->SetupQueries();
        form->SetupAutoLetterList(QStringLiteral("M"), QString());
        // Read before the dialog opens, while the boxes still show what the form was given at the
        // start.
        const std::pair<bool, bool> before{form->PreviewCBX->Checked(),
                                           form->CloseWordCBX->Checked()};
        onLetterModal([&form, preview, closeWord, result](QWidget *modal) {
            form->PreviewCBX->SetChecked(preview);
            form->CloseWordCBX->SetChecked(closeWord);
            qobject_cast<TForm *>(modal)->SetModalResult(result);
        });
        // The answer is not looked at; whether the choices were saved shows in the starting values
        // of the next run.
        form->AskIndividualMergeQuestions(false, false, false);
        return before;
    };
    // With nothing stored, both boxes start checked. The run then stores both as unchecked.
    QCOMPARE(run(false, false, mrOk), std::make_pair(true, true));
    // The next run starts as the last OK left the boxes; a cancelled run changes nothing.
    QCOMPARE(run(true, false, mrCancel), std::make_pair(false, false));
    // Had the cancelled run been saved, this one would start with true and false.
    QCOMPARE(run(true, true, mrOk), std::make_pair(false, false));
    QCOMPARE(run(true, true, mrOk), std::make_pair(true, true));
}

void OutputHtmlPreviewTest::fullSSNButtonWhereWholeIDsMayShow_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("authorized");
    QTest::newRow("enciphered and authorised") << true << true;
    QTest::newRow("not authorised") << true << false;
    QTest::newRow("plain IDs") << false << true;
}

void OutputHtmlPreviewTest::fullSSNButtonWhereWholeIDsMayShow()
{
    QFETCH(bool, encrypted);
    QFETCH(bool, authorized);
    // Both conditions are needed: plain IDs have nothing to reveal even to an authorised user,
    // which is the third row.
    const bool offered = encrypted && authorized;
    TestDatabase db(TestDatabase::Where::Embedded, true, 20);
    facadetest::Connected connected(db);
    CountingGovIdService ids;
    IGovIdService *previous = GovIdService();
    SetGovIdService(&ids);
    SetMainWindowEncryptedSSN(encrypted);
    SetMainWindowFullSSNAuthorized(authorized);
    // Declared after the counting service and before the form, so on leaving the form goes first,
    // then the earlier service comes back, and only then is the counting one destroyed.
    const auto restore = qScopeGuard([previous] {
        SetGovIdService(previous);
        SetMainWindowEncryptedSSN(false);
        SetMainWindowFullSSNAuthorized(false);
    });
    std::unique_ptr<TMergeProcessForm> form(TForm::Create<TMergeProcessForm>(nullptr));
    form->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    // The service is shared by all rows, so leftovers from an earlier row would blur the count of
    // unexpected questions.
    m_prompts.clear();
    if (offered)
        m_prompts.expectMessage(mrOk, QStringLiteral("Full SSN's are now available for letters."));
    bool shown = false;
    onLetterModal([&form, &shown](QWidget *modal) {
        // Asks whether the button would show inside this dialog, which does not depend on what is
        // on the screen at the moment.
        shown = form->FullSSNBtn->isVisibleTo(modal);
        if (shown)
            form->FullSSNBtn->Click();
        qobject_cast<TForm *>(modal)->SetModalResult(mrCancel);
    });
    const QString member =
        db.queryValue(QStringLiteral("SELECT MIN(MEMBER_TABLE_ID) FROM MEMBER")).toString();
    // Runs the whole path from the question to the clean-up. The scripted mrCancel ends it before
    // a letter is made, and the table of whole IDs still has to be emptied.
    form->ChooseAndPrintAutoLetter(QStringLiteral("M"),
                                   QStringLiteral("Member.Member_Table_ID=") + member, nullptr,
                                   false, false);
    QCOMPARE(shown, offered);
    QCOMPARE(ids.made, offered ? 1 : 0);
    // The whole IDs go again when the letter is done, here after a cancelled choice.
    QCOMPARE(ids.cleared, offered ? 1 : 0);
    // In the rows without the button no message was scripted, so a notice shown there would count
    // as unexpected.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(OutputHtmlPreviewTest)
#include "tst_output_htmlpreview.moc"
