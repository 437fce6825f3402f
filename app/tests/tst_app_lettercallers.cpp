// The letter commands of the member, grievance and employer windows and the steward list's Merge
// Letter, on the demo office with the program's parts installed: each previews a demo letter
// merged for its record.

#include "ProgramTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/Member.h"
#include "members/MemberLettersPage.h"
#include "organisation/EmployerForm.h"
#include "organisation/Griev.h"
#include "organisation/StewardMainWindow.h"
#include "output/CustzbvMergeProcess.h"
#include "output/OutputInstall.h"
#include "output/core/RTFReport2.h"
#include "output/core/zbvPrinter.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/zorvviewer.h"

#include <QScopeGuard>
#include <QtTest>

// Runs letter commands through the real windows of one opened program and replaces only the two
// points where a person would act. The choice dialog is answered by a hook that picks the letter
// named in m_chosen, and a merged file that would be shown is read into m_shown instead. A window
// test therefore names its letter first, opens its form on a record, runs the command and then
// checks the captured text. The hooks and the altered letter table are set up once and shared by
// the tests, while captures, prompts and the merge form are reset around each one.
class AppLetterCallersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void memberLetter();
    void grievanceLetter();
    void employerLetter_data();
    void employerLetter();
    void stewardLetter();

private:
    QString firstValue(const QString &SQL);

    programtest::OpenProgram m_program;
    // Holds letter.rtf, whose full path is stored in the letter table, so the folder has to last
    // as long as the tests merge.
    QTemporaryDir m_letters;
    // One entry per merged file shown, emptied by init(), so its size counts the previews of the
    // current test alone.
    QStringList m_shown;
    // Read when the dialog hook runs, so it must be set before the command is called.
    QString m_chosen;
    // The letter codes listed by the latest choice dialog; the hook refills it, init() leaves it
    // alone.
    QStringList m_offered;
};

QString AppLetterCallersTest::firstValue(const QString &SQL)
{
    return m_program.db->queryValue(SQL).toString();
}

void AppLetterCallersTest::initTestCase()
{
    m_program.open();
    Application->SetMainForm(m_program.form);
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_program.settings.path());
    PrinterControl().SetIniDirectory(m_program.settings.path());
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::FormLetters,
                                          zbv_printer_files::DefaultPdfPrinter);
    // The demo letters' documents, named by full path as an office with its own folder would.
    const QByteArray letter = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Dear "
                              "\\'abFIRST_NAME\\'bb \\'abLAST_NAME\\'bb \\'abGRIEVANCE_CODE\\'bb"
                              "\\'abEMPLOYER_NAME\\'bb,\\par\r\n}";
    // One document serves every letter, so it carries name, grievance and employer fields
    // together. The escapes \'ab and \'bb are the RTF forms of the « and » that enclose a field
    // name.
    QFile file(m_letters.filePath(QStringLiteral("letter.rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(letter);
    file.close();
    fb::Attachment a = m_program.db->attach();
    fb::Transaction t(a);
    // Without a WHERE clause this points every existing letter at the one document. The row
    // inserted next comes too late for it and so gets the path itself.
    a.execute(t, QStringLiteral("UPDATE AUTO_LETTER SET SOURCE_FILE = ?"), {file.fileName()});
    // A letter to an employer's contact, offered beside the employer letters.
    a.execute(t,
              QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, AUTO_LETTER_TYPE_CODE, "
                             "DESCRIPTION, SOURCE_FILE, SELECT_QUERY, MERGE_TYPE) VALUES "
                             "('CONTACT NOTE', 'EC', 'Note to a contact', ?, 'SELECT "
                             "EMPLOYER.EMPLOYER_CODE, EMPLOYER.EMPLOYER_NAME FROM EMPLOYER "
                             "EMPLOYER', 'B')"),
              {file.fileName()});
    // Other transactions see the new paths and the added letter only after this commit.
    t.commit();
    // The office merges by the RTF method, as the demo office's option says.
    QVERIFY(OptionExists(QStringLiteral("MergeDocumentFormat")));
    GlobalOptionByName(QStringLiteral("MergeDocumentFormat"))->SetAsString(QStringLiteral("1"));
    // Starts from a copy of the current services, so that only ShowFile is replaced and the rest
    // keep working.
    TRTFReportServices services = RTFReportServices();
    services.ShowFile = [this](const QString &FileName) {
        QFile merged(FileName);
        // A failed check here leaves only the lambda; m_shown then stays short and the test's own
        // size check fails as well.
        QVERIFY(merged.open(QIODevice::ReadOnly));
        m_shown << QString::fromLatin1(merged.readAll());
    };
    SetRTFReportServices(services);
    TCustomzbvMergeProcessForm::ChoiceDialog = [this](TCustomzbvMergeProcessForm &Form, bool, bool,
                                                      bool) {
        m_offered.clear();
        for (int i = 0; i < Form.LetterLookup->count(); ++i)
            m_offered << Form.LetterLookup->ItemValue(i).toString();
        for (int i = 0; i < Form.LetterLookup->count(); ++i)
            if (Form.LetterLookup->ItemValue(i).toString() == m_chosen)
                Form.LetterLookup->SetItemIndex(i);
        Form.MergeGroup->SetItemIndex(0);
        Form.PreviewCBX->SetChecked(true);
        // Setting the index proves nothing when the code was not listed, so the selected item is
        // compared again: with "WELCOME" chosen but not offered, the old selection stays and the
        // answer is false.
        return Form.LetterLookup->ItemValue(Form.LetterLookup->ItemIndex()).toString() == m_chosen;
    };
}

void AppLetterCallersTest::cleanupTestCase()
{
    // The hook captures this test object, so it is dropped before the object goes.
    TCustomzbvMergeProcessForm::ChoiceDialog = {};
    MergeProcessForm.reset();
    // The merge form's set-up made the report wizard: it goes before the windows do.
    ZorvViewerFormEngine().Free();
    // Qt Test calls this function even after a failed initTestCase(), when there may be no main
    // window.
    if (m_program.form)
        m_program.form->ZorvViewerForm.reset();
    Application->SetMainForm(nullptr);
    m_program.close();
}

void AppLetterCallersTest::init()
{
    m_shown.clear();
    m_program.prompts.clear();
}

void AppLetterCallersTest::cleanup()
{
    // Runs after a failed test too, so no merge form carries its state into the next one.
    MergeProcessForm.reset();
}

void AppLetterCallersTest::memberLetter()
{
    const QString id = firstValue(QStringLiteral("SELECT MIN(MEMBER_TABLE_ID) FROM MEMBER"));
    // Built in the order of the letter's first two fields, so a member Ann Lee must appear as
    // "Dear Ann Lee".
    const QString name =
        firstValue(QStringLiteral("SELECT FIRST_NAME_MIXED || ' ' || LAST_NAME_MIXED FROM MEMBER "
                                  "WHERE "
                                  "MEMBER_TABLE_ID = %1")
                       .arg(id));
    m_chosen = QStringLiteral("WELCOME");
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    // A failing QVERIFY returns at once; the guard still deletes the window.
    const auto closeForm = qScopeGuard([form] { delete form; });
    form->GetMemberRecord(id);
    form->memberPage<TMemberLettersPage>()->LetterBtnClick(nullptr);
    QVERIFY2(m_shown.size() == 1, qPrintable(m_program.prompts.messageTexts().join(u'|')));
    QVERIFY2(m_shown.first().contains(QStringLiteral("Dear ") + name), qPrintable(m_shown.first()));
}

void AppLetterCallersTest::grievanceLetter()
{
    // The join skips grievances whose main grievant has no member record.
    const QString id = firstValue(
        QStringLiteral("SELECT MIN(GRIEVANCE_TABLE_ID) FROM GRIEVANCE G JOIN MEMBER M ON "
                       "M.MEMBER_TABLE_ID = G.MAIN_GRIEVANT_MEMBER_TABLE_ID"));
    QVERIFY(!id.isEmpty());
    const QString code = firstValue(
        QStringLiteral("SELECT GRIEVANCE_CODE FROM GRIEVANCE WHERE GRIEVANCE_TABLE_ID = %1")
            .arg(id));
    m_chosen = QStringLiteral("GRIEVANCE ACK");
    auto *form = TFormUtility::ShowForm<TGrievanceForm>();
    const auto closeForm = qScopeGuard([form] { delete form; });
    form->GetGrievanceRecord(id);
    form->LetterButtonClick(nullptr);
    QVERIFY2(m_shown.size() == 1, qPrintable(m_program.prompts.messageTexts().join(u'|')));
    QVERIFY2(m_shown.first().contains(code), qPrintable(m_shown.first()));
}

void AppLetterCallersTest::employerLetter_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("merged");
    QTest::newRow("employer letter") << "EMPLOYER NOTICE" << true;
    // A contact letter is offered here but merged elsewhere.
    QTest::newRow("contact letter") << "CONTACT NOTE" << false;
}

void AppLetterCallersTest::employerLetter()
{
    QFETCH(QString, letter);
    QFETCH(bool, merged);
    const QString code = firstValue(QStringLiteral("SELECT MIN(EMPLOYER_CODE) FROM EMPLOYER"));
    const QString name = firstValue(
        QStringLiteral("SELECT EMPLOYER_NAME FROM EMPLOYER WHERE EMPLOYER_CODE = '%1'").arg(code));
    m_chosen = letter;
    auto *form = TFormUtility::ShowForm<TAdvancedEmployerForm>();
    const auto closeForm = qScopeGuard([form] { delete form; });
    form->GetEmpRecord(code);
    try {
        form->LetterClick();
    } catch (const Exception &e) {
        // Adds the unexpected prompts to the exception's message, which alone may not tell what
        // the window asked.
        QFAIL(qPrintable(e.Message() + u'|' + m_program.prompts.unexpectedReport()));
    }
    // The hook records the list before it answers, so this holds for both rows, including the one
    // that merges nothing.
    QVERIFY2(m_offered.contains(QStringLiteral("EMPLOYER NOTICE")) &&
                 m_offered.contains(QStringLiteral("CONTACT NOTE")) &&
                 !m_offered.contains(QStringLiteral("WELCOME")),
             qPrintable(m_offered.join(u'|')));
    QVERIFY2(m_shown.size() == (merged ? 1 : 0),
             qPrintable(m_program.prompts.messageTexts().join(u'|')));
    if (merged)
        QVERIFY2(m_shown.first().contains(name), qPrintable(m_shown.first()));
}

void AppLetterCallersTest::stewardLetter()
{
    const QString id = firstValue(QStringLiteral("SELECT MIN(MEMBER_TABLE_ID) FROM STEWARD WHERE "
                                                 "ACTIVE_STEWARD = 'T'"));
    // The id itself is not used further; it shows that an active steward exists for the merge to
    // find.
    QVERIFY(!id.isEmpty());
    organisation::MergeStewardLetter(
        QStringLiteral("SELECT * FROM GET_ACTIVE_STEWARDS (:AS_OF) ORDER BY LAST_NAME, "
                       "FIRST_NAME, MIDDLE_INIT"),
        QDate::currentDate());
    QVERIFY2(m_shown.size() == 1, qPrintable(m_program.prompts.messageTexts().join(u'|')));
    QVERIFY2(m_shown.first().contains(QStringLiteral("Dear ")), qPrintable(m_shown.first()));
    // Must be checked here, since cleanup() resets the form and would hide one left behind.
    QVERIFY(!MergeProcessForm);
}

QTEST_MAIN(AppLetterCallersTest)
#include "tst_app_lettercallers.moc"
