// "Automatic Letters" and "Edit Communication" on an embedded demo database, with the program's
// merge form and a recording preview and printer: the display filters against the demo
// templates, the Send menu per template, the reminder date after printing, the process runner
// pressing "Send", and the editor's New document, save checks and close question.

#include "controls/core/zbvPeriods.h"
#include "controls/zbvDBListView.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "output/AutoLetterChoice.h"
#include "output/CustAutoLetterEdit.h"
#include "output/CustzbvMergeProcess.h"
#include "output/OutputInstall.h"
#include "output/core/AutoLetterTemplates.h"
#include "output/core/RTFReport2.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "processes/ProcessForm.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;
namespace almsg = autoletter_messages;

// One demo database, one document folder and one main window serve the whole run; init gives each
// case a new merge form and empty recordings. Cases open the list with openList, reach the editor
// with newTemplate, and judge the result by the database, by m_shown and m_printed, or by the
// scripted prompts. Changes to the demo rows last from case to case, so a case sets the values it
// relies on.
class AutoLettersDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void displayFilters_data();
    void displayFilters();
    void sendMenuFollowsTheTemplate();
    void printMovesTheReminderOn_data();
    void printMovesTheReminderOn();
    void processRunnerPreviews();
    void newDocumentPerMethod_data();
    void newDocumentPerMethod();
    void checkOK_data();
    void checkOK();
    void closeWithProblems();

private:
    TAutoLetterChoiceForm *openList();
    TCustomAutoLetterEditForm *newTemplate(TAutoLetterChoiceForm *list);
    QStringList listed(TAutoLetterChoiceForm *list) const;

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    // The document folder that the merge form and the editors work in.
    QTemporaryDir m_dir;
    // Made the current directory by the cases that care whether a blank-document template can be
    // found there.
    QTemporaryDir m_work;
    QString m_startDir;
    ScriptedPromptService m_prompts;
    // The contents of the previewed files, not their names, so a case can look for text in the
    // merged letter.
    QStringList m_shown;
    int m_printed = 0;
    // Guarded pointers: a form that was already freed reads as null, and cleanup does not delete
    // it twice.
    QList<QPointer<TForm>> m_forms;
    TForm *m_main = nullptr;
    TzbvNoFormOptions m_options;
};

void AutoLettersDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    // Some cases change the current directory, which belongs to the whole process, so the first
    // one is kept to go back to.
    m_startDir = QDir::currentPath();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 60);
    // A type whose code would break SQL text built from it.
    facadetest::run(*m_db, QStringLiteral("INSERT INTO AUTO_LETTER_TYPE (AUTO_LETTER_TYPE_CODE, "
                                          "DESCRIPTION) VALUES ('O''X', 'Quoted type')"));
    // The doubled quote stores the code O'X. This letter is for individuals only, so it is
    // expected under "both" and "indiv" but not under "group".
    facadetest::run(*m_db, QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, "
                                          "AUTO_LETTER_TYPE_CODE, DESCRIPTION, MERGE_TYPE) VALUES "
                                          "('QUOTED', 'O''X', 'Quoted', 'I')"));
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
    for (const char *name : {"Member Welcome.rtf", "Dues Reminder.rtf"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The merge field is the name between the RTF codes for the opening and closing angle
        // quotes. The words before it are what processRunnerPreviews looks for.
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Welcome to Local 101, "
                   "\\'abFIRST_NAME\\'bb.\\par\r\n}");
    }
    InstallOutput();
    // The office merges with the program's own RTF method, as the demo office does.
    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);
    m_options.OptionByName(QStringLiteral("MergeDocumentFormat"))->SetAsString(QStringLiteral("1"));
    // Starts from the services already installed and replaces two of them, so the others go on
    // working as before.
    TRTFReportServices services = RTFReportServices();
    services.ShowFile = [this](const QString &FileName) {
        QFile file(FileName);
        // Within the lambda a failed check leaves only the lambda: the case is marked failed,
        // nothing is recorded and the caller carries on.
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_shown << QString::fromLatin1(file.readAll());
    };
    // Nothing reaches a printer; the case only learns how often printing was asked for.
    services.PrintFile = [this](TRTFReport2 &, const QString &) { ++m_printed; };
    SetRTFReportServices(services);
    // The lists and editors are children of the program's main window.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 800);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void AutoLettersDbTest::cleanupTestCase()
{
    // Leaves the temporary folder before it is removed, as a current directory cannot be deleted
    // on some systems.
    QDir::setCurrent(m_startDir);
    Application->SetMainForm(nullptr);
    // The lists and editors are its children, so it goes while the database connection is still
    // open.
    delete m_main;
    // The options are a member of this object, so the global pointer must not outlive them.
    SetMainOptions(nullptr);
    // The connection was made from the database and is closed before it.
    m_connected.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void AutoLettersDbTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_shown.clear();
    m_printed = 0;
    // The program's merge form, as the main window makes it.
    auto *merge = TForm::Create<TMergeProcessForm>(nullptr);
    merge->SetMergeMethod(mmRTF);
    // Points the merge at the folder that holds the two letters written in initTestCase.
    merge->SetDocumentdirectory(m_dir.path());
    merge->SetNoteStaffCode(QStringLiteral("CLERK"));
    merge->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    // MergeProcessForm takes over the form; cleanup frees it with reset.
    MergeProcessForm.reset(merge);
}

void AutoLettersDbTest::cleanup()
{
    for (const QPointer<TForm> &form : std::as_const(m_forms)) {
        // A form can be gone before cleanup, and its pointer is then null.
        if (!form)
            continue;
        // A case may leave a new row unsaved, as checkOK does. It is cancelled before its editor
        // is destroyed, so that no half-filled letter stays pending.
        for (auto *edit : form->findChildren<TCustomAutoLetterEditForm *>())
            if (TDataSet *d = edit->DetailEditSource->DataSet(); d && d->Active())
                d->Cancel();
        delete form.data();
    }
    m_forms.clear();
    MergeProcessForm.reset();
    delete FormUtility;
    delete INIForm;
    QDir::setCurrent(m_startDir);
    // The checks come last because a failure returns at once, and the forms and globals must be
    // gone by then for the next case.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Opens the list with the RTF method set before it is shown. The form is noted in m_forms, so
// cleanup deletes it and the caller must not.
TAutoLetterChoiceForm *AutoLettersDbTest::openList()
{
    auto *list = TForm::Create<TAutoLetterChoiceForm>(m_main);
    m_forms << list;
    list->SetMergeDocumentFormat(mmRTF);
    list->Show();
    // Lets the events queued by showing the form run before a case looks at it.
    QCoreApplication::processEvents();
    return list;
}

// The codes are sorted, so the cases do not depend on the order on screen. The expected lists must
// therefore be written in alphabetical order.
QStringList AutoLettersDbTest::listed(TAutoLetterChoiceForm *list) const
{
    QStringList codes;
    for (int i = 0; i < list->DBListViewer->ItemCount(); ++i)
        codes << list->DBListViewer->Items(i)->Caption();
    codes.sort();
    return codes;
}

// Starts a new row in the list and returns its editor, or null when the detail form is of another
// class; callers check this before going on.
TCustomAutoLetterEditForm *AutoLettersDbTest::newTemplate(TAutoLetterChoiceForm *list)
{
    list->DBListViewer->AddNewDetail(nullptr);
    auto *edit = qobject_cast<TCustomAutoLetterEditForm *>(list->DBListViewer->DetailForm());
    if (edit)
        edit->DocumentDirectory = autoletters::QualifyDirectory(m_dir.path());
    return edit;
}

void AutoLettersDbTest::displayFilters_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("mergeType");
    QTest::addColumn<bool>("hideMergeType");
    QTest::addColumn<QStringList>("codes");
    // All seven letters, the quoted one from initTestCase included. DUES REMINDER and WELCOME
    // return in both filtered rows below, as they serve groups and individuals alike.
    QTest::newRow("both") << QString() << int(autoletters::mtfBoth) << false
                          << QStringList{"DUES REMINDER",  "EMPLOYER NOTICE", "GRIEVANCE ACK",
                                         "MEETING NOTICE", "QUOTED",          "STEW",
                                         "WELCOME"};
    QTest::newRow("indiv") << QString() << int(autoletters::mtfIndiv) << false
                           << QStringList{"DUES REMINDER", "EMPLOYER NOTICE", "GRIEVANCE ACK",
                                          "QUOTED", "WELCOME"};
    QTest::newRow("group") << QString() << int(autoletters::mtfGroup) << false
                           << QStringList{"DUES REMINDER", "MEETING NOTICE", "STEW", "WELCOME"};
    // Both conditions apply together: only letters of type M that also suit a group remain.
    QTest::newRow("members, group")
        << "M" << int(autoletters::mtfGroup) << false << QStringList{"DUES REMINDER", "WELCOME"};
    // The code holds a quote, so this row fails if the type is pasted into the SQL text unescaped.
    QTest::newRow("quoted type") << "O'X" << int(autoletters::mtfBoth) << false
                                 << QStringList{"QUOTED"};
    // GRIEVANCE ACK is not in the "group" row above, yet it must be listed here: with the merge
    // type hidden, that filter no longer counts.
    QTest::newRow("merge type hidden")
        << "G" << int(autoletters::mtfGroup) << true << QStringList{"GRIEVANCE ACK"};
}

void AutoLettersDbTest::displayFilters()
{
    QFETCH(QString, type);
    QFETCH(int, mergeType);
    QFETCH(bool, hideMergeType);
    QFETCH(QStringList, codes);
    // Not made through openList, because the switch must be set before the form is shown.
    auto *list = TForm::Create<TAutoLetterChoiceForm>(m_main);
    m_forms << list;
    list->SetHideMergeType(hideMergeType);
    list->Show();
    QCOMPARE(list->MergeTypeGroup->isHidden(), hideMergeType);
    // Nothing is filtered when the list opens, whatever the switch says.
    QCOMPARE(listed(list).size(), 7);
    // As the user sets them: the merge type, then the type look-up and its check box.
    list->MergeTypeGroup->SetItemIndex(mergeType);
    if (!type.isEmpty()) {
        // Moves through the look-up until its key is the wanted type. If none matches it stops on
        // the last entry, which the comparison after the loop catches.
        for (int i = 0; i < list->TypeLookup->count(); ++i) {
            list->TypeLookup->setCurrentIndex(i);
            if (list->TypeLookup->KeyValue().toString() == type)
                break;
        }
        QCOMPARE(list->TypeLookup->KeyValue().toString(), type);
        // Choosing a type is not enough; the check box makes the list use it.
        list->DisplayOneTypeCheck->SetChecked(true);
    }
    QCOMPARE(listed(list), codes);
}

void AutoLettersDbTest::sendMenuFollowsTheTemplate()
{
    TAutoLetterChoiceForm *list = openList();
    // The Send button may be enabled only while a letter is selected, whether or not the list
    // opens with one.
    QVERIFY(!list->LetterTB->isEnabled() || list->DBListViewer->Selected());
    // The bulk e-mail has a message, a query and an address field but no document.
    QVERIFY(list->SetSelection(QStringLiteral("MEETING NOTICE")));
    QVERIFY(list->LetterTB->isEnabled());
    // The items are set as the menu opens, so the handler is called by hand after each new
    // selection.
    list->LetterMenuPopup(list->LetterMenu);
    for (TMenuItem *item : {list->EditSourceDocument1, list->PrintMergedDocuments1,
                            list->PreviewMergedDocuments1, list->EmailMergedDocuments1})
        QVERIFY2(!item->Enabled(), qPrintable(item->Name()));
    QVERIFY(list->EmailMessage1->Enabled());
    // The welcome letter's document is in the document folder; it has no message.
    QVERIFY(list->SetSelection(QStringLiteral("WELCOME")));
    list->LetterMenuPopup(list->LetterMenu);
    for (TMenuItem *item : {list->EditSourceDocument1, list->PrintMergedDocuments1,
                            list->PreviewMergedDocuments1, list->EmailMergedDocuments1})
        QVERIFY2(item->Enabled(), qPrintable(item->Name()));
    QVERIFY(!list->EmailMessage1->Enabled());
    // "Send" on a template without a document previews nothing.
    QVERIFY(list->SetSelection(QStringLiteral("MEETING NOTICE")));
    // The button's default action must respect the missing document too. init emptied m_shown, so
    // any entry would come from this click.
    list->LetterTB->click();
    QVERIFY(m_shown.isEmpty());
}

void AutoLettersDbTest::printMovesTheReminderOn_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QDate>("next");
    // Monthly on the 15th, starting from 10 January, gives 15 February: the next date falls in the
    // following month, not on the 15th of the same one.
    QTest::newRow("reminder") << "R" << QDate(2026, 2, 15);
    QTest::newRow("automatic") << "A" << QDate(2026, 2, 15);
    // Method N has no schedule, so the date stays as it was set.
    QTest::newRow("no reminder") << "N" << QDate(2026, 1, 10);
}

void AutoLettersDbTest::printMovesTheReminderOn()
{
    QFETCH(QString, method);
    QFETCH(QDate, next);
    // Sets every value the date depends on, since the row before has already moved the same
    // letter's date. The list is opened afterwards and so reads the new values.
    facadetest::run(*m_db, QStringLiteral("UPDATE AUTO_LETTER SET METHOD = '%1', FREQUENCY = "
                                          "'M', REMINDER_DAY = '15', NEXT_PRINT_DATE = "
                                          "'2026-01-10', CREATE_NOTE = 'F' WHERE "
                                          "AUTO_LETTER_CODE = 'DUES REMINDER'")
                               .arg(method));
    TAutoLetterChoiceForm *list = openList();
    QVERIFY(list->SetSelection(QStringLiteral("DUES REMINDER")));
    list->LetterMenuPopup(list->LetterMenu);
    QVERIFY(list->PrintMergedDocuments1->Enabled());
    list->PrintMergedDocuments1Click(list->PrintMergedDocuments1);
    // The date counts only if the letter really went to the printer, exactly once.
    QCOMPARE(m_printed, 1);
    // The column holds a time as well; the cast leaves the day to compare.
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT CAST(NEXT_PRINT_DATE AS DATE) FROM "
                                             "AUTO_LETTER WHERE AUTO_LETTER_CODE = 'DUES "
                                             "REMINDER'"))
                 .toDate(),
             next);
    // A preview leaves the schedule alone.
    list->PreviewMergedDocuments1Click(list->PreviewMergedDocuments1);
    // The preview must have run, or the unchanged date below would prove nothing.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT CAST(NEXT_PRINT_DATE AS DATE) FROM "
                                             "AUTO_LETTER WHERE AUTO_LETTER_CODE = 'DUES "
                                             "REMINDER'"))
                 .toDate(),
             next);
}

void AutoLettersDbTest::processRunnerPreviews()
{
    // The runner opens the list unseen, selects the letter and presses "Send".
    RunTargetForm(QStringLiteral("TAutoLetterChoiceForm"), QStringLiteral("WELCOME"),
                  QStringLiteral("LetterTB"));
    // The case never holds the form the runner opened, so what was previewed is its only evidence.
    // The count shows that "Send" acted once.
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.first().contains(QStringLiteral("Welcome to Local 101")));
    // "Send" previews; it must not print when no one is watching.
    QCOMPARE(m_printed, 0);
}

void AutoLettersDbTest::newDocumentPerMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("created");
    // The word processor needs a file to open, so it is made at once from the blank template; with
    // RTF only the name is stored.
    QTest::newRow("word processor") << int(mmWord) << "Member Notice.doc" << true;
    QTest::newRow("rtf") << int(mmRTF) << "Member Notice.rtf" << false;
}

void AutoLettersDbTest::newDocumentPerMethod()
{
    QFETCH(int, method);
    QFETCH(QString, stored);
    QFETCH(bool, created);
    // The blank document's template, where the word processor's merge looks for it.
    QDir::setCurrent(m_work.path());
    QFile blank(m_work.filePath(QStringLiteral("Normal.Dot")));
    QVERIFY(blank.open(QIODevice::WriteOnly));
    blank.write("blank");
    blank.close();

    TAutoLetterChoiceForm *list = openList();
    list->SetMergeDocumentFormat(TMergeMethod(method));
    TCustomAutoLetterEditForm *edit = newTemplate(list);
    QVERIFY(edit);
    // The editor must take its method from the list that opened it.
    QCOMPARE(edit->MergeDocumentFormat(), TMergeMethod(method));
    TDataSet *row = edit->DetailEditSource->DataSet();
    QCOMPARE(row->State(), dsInsert);
    // A new letter starts out for both groups and individuals.
    QCOMPARE(row->FieldByName(QStringLiteral("MERGE_TYPE"))->AsString(), QStringLiteral("B"));
    row->FieldByName(QStringLiteral("AUTO_LETTER_CODE"))->SetAsString(QStringLiteral("NOTICE"));
    // The name is typed without an extension, so the one in the stored name comes from the merge
    // method.
    m_prompts.expectInput(QStringLiteral("Member Notice"));
    try {
        // The row has no query, so editing must be refused. Coming back without an exception is
        // the failure here.
        edit->DocumentButtonClick(edit->NewDocButton);
        QFAIL("edited without a query");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), almsg::SQueryRequiredForEditing);
    }
    // The refusal comes after the document was named, so the name, and for the word processor the
    // file, must already be there.
    QCOMPARE(row->FieldByName(QStringLiteral("SOURCE_FILE"))->AsString(), stored);
    QCOMPARE(QFile::exists(m_dir.filePath(stored)), created);
    // Clears the document folder again; with RTF there is no file and the call does nothing.
    QFile::remove(m_dir.filePath(stored));
}

void AutoLettersDbTest::checkOK_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("hideDocument");
    QTest::addColumn<QStringList>("problems");
    // An empty document name is no problem by itself; only the code and the query are demanded, in
    // this order.
    QTest::newRow("empty") << int(mmRTF) << ""
                           << ""
                           << "" << false
                           << QStringList{almsg::SCodeRequired, almsg::SQueryRequired};
    // With RTF a document that does not exist yet does not stop the save.
    QTest::newRow("complete") << int(mmRTF) << "X"
                              << "SELECT 1 FROM RDB$DATABASE"
                              << "Missing.rtf" << false << QStringList{};
    // The word processor's document would be made during the check. Without a template both the
    // cause and its result are reported. %DIR% stands for the document folder, which is filled in
    // once the editor is open.
    QTest::newRow("word document that cannot be made")
        << int(mmWord) << "X"
        << "SELECT 1 FROM RDB$DATABASE"
        << "Missing.doc" << false
        << QStringList{mergeprocess_messages::STemplateNotFound,
                       almsg::SDocumentNotCreated.arg("%DIR%Missing.doc")};
    // The same values as the row before, but a hidden document page leaves the document unchecked.
    QTest::newRow("document page hidden") << int(mmWord) << "X"
                                          << "SELECT 1 FROM RDB$DATABASE"
                                          << "Missing.doc" << true << QStringList{};
}

void AutoLettersDbTest::checkOK()
{
    QFETCH(int, method);
    QFETCH(QString, code);
    QFETCH(QString, query);
    QFETCH(QString, source);
    QFETCH(bool, hideDocument);
    QFETCH(QStringList, problems);
    // No blank-document template anywhere the merge looks.
    QDir::setCurrent(m_work.path());
    // newDocumentPerMethod leaves its template in this folder, and with it the missing document
    // could be made.
    QFile::remove(m_work.filePath(QStringLiteral("Normal.Dot")));
    TAutoLetterChoiceForm *list = openList();
    list->SetMergeDocumentFormat(TMergeMethod(method));
    list->SetHideDocument(hideDocument);
    TCustomAutoLetterEditForm *edit = newTemplate(list);
    QVERIFY(edit);
    TDataSet *row = edit->DetailEditSource->DataSet();
    row->FieldByName(QStringLiteral("AUTO_LETTER_CODE"))->SetAsString(code);
    row->FieldByName(QStringLiteral("SELECT_QUERY"))->SetAsString(query);
    row->FieldByName(QStringLiteral("SOURCE_FILE"))->SetAsString(source);
    // The row stays unsaved: CheckOK is called directly, and cleanup cancels the insert.
    QCOMPARE(edit->CheckOK(), problems.isEmpty());
    for (QString &problem : problems)
        problem.replace(QStringLiteral("%DIR%"), edit->DocumentDirectory);
    // The messages must match in text and order. A complete letter is compared with the message
    // for an empty list.
    QCOMPARE(edit->MessageStr, autoletters::ProblemMessage(problems));
}

void AutoLettersDbTest::closeWithProblems()
{
    // Counts through the test's own database object, so it sees what was stored and not what the
    // editor still holds.
    const auto letters = [this] {
        return m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM AUTO_LETTER")).toInt();
    };
    const int before = letters();
    TAutoLetterChoiceForm *list = openList();
    // The form frees itself when it closes: watched, not held.
    QPointer<TCustomAutoLetterEditForm> edit = newTemplate(list);
    QVERIFY(edit);
    QVERIFY(edit->isVisible());
    TDataSet *row = edit->DetailEditSource->DataSet();
    // Only the description is filled in, so closing must object to the missing code.
    row->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Half done"));

    // Yes: back to fixing, the new row still pending.
    m_prompts.expectMessage(mrYes, almsg::SFixOrCancel);
    edit->Close();
    QVERIFY(edit->isVisible());
    QCOMPARE(row->State(), dsInsert);
    // The question must name the problem itself, not just offer the choice.
    QVERIFY(m_prompts.messageTexts().last().contains(almsg::SCodeRequired));

    // Cancel: the new row is dropped and the form goes.
    m_prompts.expectMessage(mrCancel, almsg::SFixOrCancel);
    edit->Close();
    // Gives the closing form a chance to free itself. Either outcome is accepted below: already
    // freed, or merely no longer visible.
    QCoreApplication::processEvents();
    QVERIFY(!edit || !edit->isVisible());
    // The data set is read after its editor has closed, so the case relies on it living longer
    // than the editor.
    QVERIFY(row->State() != dsInsert && row->State() != dsEdit);
    // The same count as before shows that the dropped row was not stored.
    QCOMPARE(letters(), before);
}

// The cases show and click real forms, so the full application object is needed.
QTEST_MAIN(AutoLettersDbTest)
#include "tst_output_autoletters_db.moc"
