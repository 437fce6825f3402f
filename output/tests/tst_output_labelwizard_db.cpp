// The mailing-label wizard on an embedded demo office: the record query as a table of choices
// run on marked members and directory entries (groups, restrictions, ZIP ranges, the no-mail
// and bad-address rules, a hostile ZIP), the rules of its pages, the labels a recording report
// pack receives (skipped positions, repeats, label quantities, the current record, the list
// with its header), manual mode closing after printing, and labels printed to PDF through the
// program's PDF printer and read back with pdftotext.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/EntryServices.h"
#include "output/LabelForm.h"
#include "output/OutputInstall.h"
#include "output/QtPrinterSystem.h"
#include "output/core/LabelWizardRules.h"
#include "output/core/zbvPrinter.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwPackDesigner.h"
#include "reportwriter/kzwReportPack.h"
#include "shell/core/MainWindowRules.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using testsupport::TestDatabase;
using namespace labels;
namespace lm = labels::label_messages;

namespace {

// One row of recordQuery: what to ask for, and which marked people must or must not come back. The
// letters are keys of m_ids. Other people in the demo office are not judged, except when the
// result must be empty.
struct LabelCase
{
    LabelSelection selection;
    LabelQueryContext context;
    LabelSort sort = LabelSort::LastName;
    QStringList included, excluded;
    bool expectEmpty = false;
};

/// What the recording report pack was asked to print.
struct PrintedReport
{
    QString templateFile, headerName, device;
    /// LAST_NAME of each printed row ("" for an empty label position).
    QStringList names;
    int copies = 0;
    bool printed = false;
};

// Takes the place of a real report: what the wizard hands over is written into a PrintedReport
// that the engine owns, and nothing is laid out or printed.
class RecordingLabelReport : public reportpack::TkzwPackReport
{
public:
    explicit RecordingLabelReport(PrintedReport &out) : m_out(out) {}
    void CreateAutoHeader(const QString &ReportName, const QString &, const QString &) override
    {
        // Only the report name is kept; the other two heading texts are dropped.
        m_out.headerName = ReportName;
    }
    // Keeps the pointer and reads nothing yet, so the rows have to stay alive until Print has
    // walked them.
    void SetDataSet(TDataSet *Rows) override { m_rows = Rows; }
    void Print() override
    {
        m_out.templateFile = TemplateFileName();
        m_out.device = DeviceType();
        // Has to be read during the print, because the wizard puts the printer's own number of
        // copies back afterwards, as recordListWithHeader checks.
        m_out.copies = Printer()->QtPrinter()->copyCount();
        m_out.names.clear();
        // Walks from the first row to the end, so the order of the names is the order of the
        // labels. This moves the cursor of the dataset that was passed in.
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next())
            m_out.names << m_rows->FieldByName(QStringLiteral("LAST_NAME"))->AsString().trimmed();
        m_out.printed = true;
    }

private:
    PrintedReport &m_out;
    TDataSet *m_rows = nullptr;
};

class RecordingPackEngine : public reportpack::TkzwReportPackEngine
{
public:
    PrintedReport last;
    std::shared_ptr<IReportPackReport> CreateReport() override
    {
        // Each new report wipes the record of the one before, so a test sees only the latest. The
        // object is assigned in place, which keeps the address the report refers to.
        last = PrintedReport();
        return std::make_shared<RecordingLabelReport>(last);
    }
};

void labelPdfSettings(const QString &file)
{
    TRegistry registry;
    // The second argument creates the key when it does not exist yet, as in a fresh storage
    // folder.
    registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
    // With 1 the PDF printer writes to the named file without asking. chosenMembersLabelsToPdf
    // sets it to 0 afterwards to get the question.
    registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("1"));
    registry.WriteString(reportlauncher::OutputFileValue, file);
}

QString labelPdfText(const QString &file)
{
    QProcess process;
    // The layout option keeps the labels of a row side by side in the text, and the dash sends the
    // text to standard output instead of a file.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // A tool that does not start or finish within 30 seconds gives an empty text, which fails the
    // page counts of the callers.
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void labelChoose(QComboBox *lookup, const QString &code)
{
    // Looks for the code stored with the entry and not for the text shown, so descriptions in the
    // list do not matter.
    const int index = lookup->findData(code);
    // A missing code marks the test as failed, but only this helper returns; the test itself goes
    // on with the old choice.
    QVERIFY2(index >= 0, qPrintable(code));
    lookup->setCurrentIndex(index);
}

QString labelThrown(const std::function<void()> &work)
{
    // Turns a raised Exception into its text so that it can be compared like any value. An empty
    // result means that nothing was raised; other exception types pass through.
    try {
        work();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// Needed so that QTest can carry this type in a data column.
Q_DECLARE_METATYPE(LabelCase)
Q_DECLARE_METATYPE(labels::LabelSelection)

class OutputLabelWizardDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void recordQuery_data();
    void recordQuery();
    void selectionProblems_data();
    void selectionProblems();
    void pageRules();
    void labelPositions_data();
    void labelPositions();
    void recordListWithHeader();
    void manualModeClosesAfterPrinting();
    void previewUsableOverModalWizard();
    void memberLabelsToPdf();
    void chosenMembersLabelsToPdf();
    void memberLayoutOnDirectoryQuery();
    void queryBuildersRequireNameAndAddress();

private:
    TLabelWizardForm *newWizard();
    std::unique_ptr<TClientDataSet> callerRows(const QList<Variant> &quantities);
    QList<int> run(const LabelQuery &query, const QString &key);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    // The engine that init() puts in place before each test. Tests that need real layouts, a
    // designer or a PDF switch to m_layouts themselves.
    RecordingPackEngine m_recorder;
    reportpack::TkzwReportPackEngine m_layouts;
    // Record numbers by letter: A to F are marked members, P to R directory entries.
    QMap<QString, int> m_ids;
    QString m_employer;
    // Owned here. newWizard() and cleanup() delete it, so a test must not delete the wizard it was
    // given.
    TLabelWizardForm *m_form = nullptr;
};

void OutputLabelWizardDbTest::initTestCase()
{
    InstallKzwReportPack();
    SetPromptService(&m_prompts);
    // Comes before the wizard or the printer settings are touched, so whatever they store stays in
    // the temporary folder.
    TRegistry::SetStorageDirectory(m_dir.path());
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 40);
    // The six lowest record numbers become A to F. chosenMembersLabelsToPdf takes only numbers
    // above F's, so its changes leave these six alone.
    const QList<QStringList> first = m_db->queryRows(
        QStringLiteral("SELECT FIRST 6 MEMBER_TABLE_ID FROM MEMBER ORDER BY MEMBER_TABLE_ID"));
    QCOMPARE(first.size(), 6);
    const QStringList letters = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i)
        m_ids.insert(letters[i], first[i].first().toInt());
    m_employer =
        m_db->queryRows(QStringLiteral("SELECT FIRST 1 EMPLOYER_CODE FROM EMPLOYER ORDER BY 1"))
            .value(0)
            .value(0)
            .trimmed();
    QVERIFY(!m_employer.isEmpty());
    const auto sql = [this](const QString &text) { facadetest::run(*m_db, text); };
    // Six marked members: one fault each, ZIPs 11111, 22222, ... in order A to F.
    for (int i = 0; i < 6; ++i) {
        const int id = m_ids[letters[i]];
        // All six first get the same harmless values, so that what is set further down is the only
        // difference. The digit grows with i: A has 11111, B 22222, and E 55555.
        sql(QStringLiteral("UPDATE MEMBER SET LAST_NAME = 'Lbl%1', FIRST_NAME = 'Member', "
                           "MEMBER_ID = 'LBL%1', "
                           "ZIP = '%2', NO_MAIL = 'F', BAD_ADDRESS = 'F', INACTIVE_RECORD = 'F', "
                           "MEMBER_STATUS_CODE = 'A', ADDRESS_STATUS_CODE = NULL, "
                           "EMPLOYER_CODE = NULL WHERE MEMBER_TABLE_ID = %3")
                .arg(letters[i], QString(5, QChar(u'1' + i)), QString::number(id)));
        // Inserts the second record or updates the one already there, so every marked member has
        // one whatever the demo data held.
        sql(QStringLiteral("UPDATE OR INSERT INTO MEMBER_OTHER (MEMBER_TABLE_ID, BAD_ADDRESS) "
                           "VALUES (%1, 'F') MATCHING (MEMBER_TABLE_ID)")
                .arg(id));
    }
    const auto id = [this](const char *letter) { return QString::number(m_ids[letter]); };
    // A's no-mail flag is null and not 'F', to show that an unset flag does not stop a label.
    // Status 31 makes A's address a verified one.
    sql(QStringLiteral("UPDATE MEMBER SET NO_MAIL = NULL, ADDRESS_STATUS_CODE = '31' WHERE "
                       "MEMBER_TABLE_ID = %1")
            .arg(id("A")));
    sql(QStringLiteral("UPDATE MEMBER SET NO_MAIL = 'T' WHERE MEMBER_TABLE_ID = %1").arg(id("B")));
    // C contradicts itself on purpose: flagged as bad, yet with status 31. It therefore prints
    // under one address rule and not under the other.
    sql(QStringLiteral("UPDATE MEMBER SET BAD_ADDRESS = 'T', ADDRESS_STATUS_CODE = '31' WHERE "
                       "MEMBER_TABLE_ID = %1")
            .arg(id("C")));
    sql(QStringLiteral("UPDATE MEMBER SET INACTIVE_RECORD = 'T' WHERE MEMBER_TABLE_ID = %1")
            .arg(id("D")));
    // E is bad only in the second record, while its flag in MEMBER is 'F' and its address status
    // is null. It tells apart the rules that read different places.
    sql(QStringLiteral("UPDATE MEMBER_OTHER SET BAD_ADDRESS = 'T' WHERE MEMBER_TABLE_ID = %1")
            .arg(id("E")));
    sql(QStringLiteral("UPDATE MEMBER SET MEMBER_STATUS_CODE = 'I', EMPLOYER_CODE = '%1' WHERE "
                       "MEMBER_TABLE_ID = %2")
            .arg(m_employer, id("F")));
    sql(QStringLiteral("INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('LBLCAT', "
                       "'Label test')"));
    sql(QStringLiteral("INSERT INTO SKILL (SKILL_CODE) VALUES ('LBLSKILL')"));
    sql(QStringLiteral("INSERT INTO COMMITTEE (COMMITTEE_CODE) VALUES ('LBLCOM')"));
    sql(QStringLiteral("INSERT INTO OFFICE (OFFICE_CODE) VALUES ('LBLOFF')"));
    sql(QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (%1, "
                       "'LBLCAT')")
            .arg(id("A")));
    sql(QStringLiteral("INSERT INTO MEMBER_SKILL (SKILL_CODE, MEMBER_TABLE_ID) VALUES "
                       "('LBLSKILL', %1)")
            .arg(id("E")));
    sql(QStringLiteral("INSERT INTO MEMBER_COMMITTEE (COMMITTEE_CODE, MEMBER_TABLE_ID) VALUES "
                       "('LBLCOM', %1)")
            .arg(id("E")));
    sql(QStringLiteral("INSERT INTO MEMBER_OFFICE (OFFICE_CODE, MEMBER_TABLE_ID, END_DATE) VALUES "
                       "('LBLOFF', %1, NULL)")
            .arg(id("E")));
    // F held the same office as E, but the term ended 30 days ago; E's has no end date.
    sql(QStringLiteral("INSERT INTO MEMBER_OFFICE (OFFICE_CODE, MEMBER_TABLE_ID, END_DATE) VALUES "
                       "('LBLOFF', %1, CURRENT_DATE - 30)")
            .arg(id("F")));
    // Three directory entries: P and Q in the category, R of the type.
    sql(QStringLiteral("INSERT INTO DIRECTORY_TYPE_CODE (DIRECTORY_TYPE_CODE, DESCRIPTION) VALUES "
                       "('LBLTYPE', 'Label test')"));
    // NONE is a marker of this table only: the insert below turns it into an SQL NULL, and any
    // other type into a quoted text.
    const struct
    {
        const char *letter;
        int id;
        const char *zip;
        const char *type;
    } entries[] = {{"P", 990001, "10010", "NONE"},
                   {"Q", 990002, "80080", "NONE"},
                   {"R", 990003, "10020", "LBLTYPE"}};
    for (const auto &e : entries) {
        m_ids.insert(QString::fromLatin1(e.letter), e.id);
        sql(QStringLiteral("INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, FIRST_NAME, LAST_NAME, "
                           "ORGANIZATION, ADDRESS_1, CITY, STATE, ZIP, DIRECTORY_TYPE_CODE) VALUES "
                           "(%1, 'Entry', 'Dir%2', 'Harbour Office', '1 Pier Rd', 'Portsmouth', "
                           "'NH', '%3', %4)")
                .arg(QString::number(e.id), QString::fromLatin1(e.letter),
                     QString::fromLatin1(e.zip),
                     qstrcmp(e.type, "NONE") == 0
                         ? QStringLiteral("NULL")
                         : QStringLiteral("'%1'").arg(QString::fromLatin1(e.type))));
    }
    // P and Q share the category but lie far apart by ZIP, while R has only the type. Each
    // directory rule can so be told from the others.
    sql(QStringLiteral("INSERT INTO DIRECTORY_CODE (CATEGORY_CODE, DIRECTORY_TABLE_ID) VALUES "
                       "('LBLCAT', 990001)"));
    sql(QStringLiteral("INSERT INTO DIRECTORY_CODE (CATEGORY_CODE, DIRECTORY_TABLE_ID) VALUES "
                       "('LBLCAT', 990002)"));
    m_connected = std::make_unique<facadetest::Connected>(*m_db);

    // The office's folders: the layouts of the source tree.
    const QString source =
        qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/output/reports/");
    QDir().mkpath(m_dir.filePath(QStringLiteral("labels")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("standard")));
    // Gets no layout files, so pageRules can also use it as a layout folder with nothing in it.
    QDir().mkpath(m_dir.filePath(QStringLiteral("queries")));
    // Depends on TH_SOURCE_DIR. When the layout cannot be copied, this function fails and Qt Test
    // runs none of the tests that follow.
    QVERIFY(QFile::copy(source + QStringLiteral("MemberLabels3x10.rtm"),
                        m_dir.filePath(QStringLiteral("labels/MemberLabels3x10.rtm"))));
    QVERIFY(QFile::copy(source + QStringLiteral("LabelRecordList.rtm"),
                        m_dir.filePath(QStringLiteral("standard/LabelRecordList.rtm"))));

    InstallOutput();
    output::ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_dir.path());
    PrinterControl().SetIniDirectory(m_dir.path());
    // Labels go to the program's PDF printer, which writes the file its settings name.
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::IndividualLabels,
                                          QStringLiteral("TallyhallPDF"));
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::BatchLabels,
                                          QStringLiteral("TallyhallPDF"));
}

void OutputLabelWizardDbTest::cleanupTestCase()
{
    SetReportPackEngine(nullptr);
    // The connection was made from the database object, so it goes first.
    m_connected.reset();
    m_db.reset();
    TRegistry::SetStorageDirectory(QString());
    SetPromptService(nullptr);
}

void OutputLabelWizardDbTest::init()
{
    m_prompts.clear();
    // Set again before each test, because several of them leave the real layout engine in place.
    SetReportPackEngine(&m_recorder);
}

void OutputLabelWizardDbTest::cleanup()
{
    // Also reached after a check has ended a test early, so no wizard is left among the top-level
    // windows for the next test to find.
    delete m_form;
    m_form = nullptr;
}

TLabelWizardForm *OutputLabelWizardDbTest::newWizard()
{
    // Any wizard from an earlier call is destroyed here, so a test must not use the older pointer
    // once it has asked for a new one.
    delete m_form;
    m_form = TForm::Create<TLabelWizardForm>(nullptr);
    // The folders belong to the class and not to one form. Setting them on each call also undoes
    // the change pageRules makes to the layout folder.
    TCustYvqLabelWizardForm::LabelTemplateDirectory = m_dir.filePath(QStringLiteral("labels/"));
    TCustYvqLabelWizardForm::StandardReportDirectory = m_dir.filePath(QStringLiteral("standard/"));
    TCustYvqLabelWizardForm::QueryDirectory = m_dir.filePath(QStringLiteral("queries/"));
    // The form already exists when the folders change, so its lists have to be read again.
    m_form->RefreshLists();
    return m_form;
}

QList<int> OutputLabelWizardDbTest::run(const LabelQuery &query, const QString &key)
{
    TQuery q;
    q.SetDatabaseName(reportlauncher::ReportDatabaseName);
    q.SQL().SetText(query.text());
    // Each value is bound by its name, so the text run here is exactly the one the builder made.
    for (const auto &[name, value] : query.params)
        q.ParamByName(name).SetValue(value);
    QList<int> ids;
    // Gathers the key of each row in the order the query gives them; no row at all gives an empty
    // list.
    for (q.Open(); !q.Eof(); q.Next())
        ids << q.FieldByName(key)->AsInteger();
    return ids;
}

void OutputLabelWizardDbTest::recordQuery_data()
{
    QTest::addColumn<LabelCase>("c");
    const auto member = [] {
        LabelCase entry;
        // Gives the builder its date. Of the rules tried here only the term of a union office has
        // to do with dates.
        entry.context.today = QDate::currentDate();
        return entry;
    };
    LabelCase c = member();
    c.included = {"A"};
    // Each of the three fails by one default rule: B by the no-mail flag, C by the bad address and
    // D by being inactive.
    c.excluded = {"B", "C", "D"};
    QTest::newRow("defaults: a null no-mail flag prints; no mail, bad, inactive do not") << c;
    c = member();
    c.selection.skipNoMail = false;
    c.selection.skipBadAddresses = false;
    c.selection.activeRecords = false;
    c.sort = LabelSort::Zip;
    c.included = {"A", "B", "C", "D", "E", "F"};
    QTest::newRow("nothing skipped, sorted by ZIP") << c;
    c = member();
    // B is the no-mail member, so that rule has to be off for B's ZIP 22222 to show that the range
    // up to 25000 lets it through. E and F, with 55555 and 66666, lie above it.
    c.selection.skipNoMail = false;
    c.selection.zipTo = "25000";
    c.sort = LabelSort::MemberSSN;
    c.included = {"A", "B"};
    c.excluded = {"E", "F"};
    QTest::newRow("only the ZIP to: from 00000") << c;
    c = member();
    // E has 55555 and F 66666, both above the limit; A with 11111 is below it.
    c.selection.zipFrom = "45000";
    c.included = {"E", "F"};
    c.excluded = {"A"};
    QTest::newRow("only the ZIP from: up to 99999") << c;
    c = member();
    // Pasted into the statement, this text would make the condition true for everyone. As a value
    // it is only a ZIP that nobody has, so no row may come back.
    c.selection.zipFrom = "1' OR '1'='1";
    c.selection.zipTo = "1' OR '1'='1";
    c.expectEmpty = true;
    QTest::newRow("a hostile ZIP is a value, not SQL") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Category;
    c.selection.groupCode = "LBLCAT";
    c.included = {"A"};
    c.excluded = {"E"};
    QTest::newRow("category") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Skill;
    c.selection.groupCode = "LBLSKILL";
    c.included = {"E"};
    c.excluded = {"A"};
    QTest::newRow("skill") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Committee;
    c.selection.groupCode = "LBLCOM";
    c.included = {"E"};
    c.excluded = {"A"};
    QTest::newRow("committee") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::UnionOffice;
    c.selection.groupCode = "LBLOFF";
    c.included = {"E"};
    c.excluded = {"A", "F"};
    QTest::newRow("union office: an ended term does not print") << c;
    c = member();
    c.selection.statusChecked = true;
    c.selection.statusCode = "I";
    c.selection.employerChecked = true;
    c.selection.employerCode = m_employer;
    c.included = {"F"};
    c.excluded = {"A", "E"};
    QTest::newRow("status and employer") << c;
    c = member();
    c.selection.statusChecked = true;
    c.selection.statusCode = "";
    c.included = {"A"};
    QTest::newRow("a checked restriction without a code restricts nothing") << c;
    c = member();
    // The status now decides: C passes with 31 in spite of its bad flag, and E fails because its
    // status is null.
    c.context.addressVerification = true;
    c.included = {"A", "C"};
    c.excluded = {"E"};
    QTest::newRow("verified addresses: status 31, the flag ignored") << c;
    c = member();
    c.context.addressVerification = true;
    // The opposite of the row before, with verification still on: C is stopped by its flag in
    // MEMBER, and E passes, as its own flag is set only in the second record.
    c.context.badAddressFlagSite = true;
    c.included = {"A", "E"};
    c.excluded = {"C"};
    QTest::newRow("the flag office tests the flag despite verification") << c;
    c = member();
    // The flag is now read from MEMBER_OTHER, where C's is 'F' and E's is 'T'. B and D stay out by
    // the no-mail and inactive rules as before.
    c.context.edition = false;
    c.included = {"A", "C"};
    c.excluded = {"E", "B", "D"};
    QTest::newRow("product statement: the flag of the member's other record") << c;
    c = member();
    c.context.edition = false;
    c.selection.mailingAddress = true;
    c.selection.skipBadAddresses = false;
    c.included = {"A"};
    QTest::newRow("product statement, mailing address") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Chosen;
    c.selection.memberNumbers = {"LBLA", "LBLE"};
    c.included = {"A", "E"};
    c.excluded = {"B", "C", "D", "F"};
    QTest::newRow("chosen members: only the numbers listed") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Chosen;
    // A is named by record number and E by member ID, in one list. The entries 0 and -3 match no
    // one and must not upset the rest.
    c.selection.memberNumbers = {QString::number(m_ids["A"]), "LBLE", "0", "-3"};
    c.included = {"A", "E"};
    c.excluded = {"B", "C", "D", "F"};
    QTest::newRow("chosen members: by record number or ID") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Chosen;
    c.selection.memberNumbers = {"LBLA", "LBLB", "LBLD"};
    c.included = {"A"};
    c.excluded = {"B", "D", "E"};
    QTest::newRow("chosen members: the skip rules still apply") << c;
    c = member();
    // The number list stays empty. This must choose nobody, since dropping the condition would
    // print labels for the whole office.
    c.selection.memberGroup = MemberGroup::Chosen;
    c.expectEmpty = true;
    QTest::newRow("chosen members: none listed chooses no one") << c;
    c = member();
    c.selection.memberGroup = MemberGroup::Chosen;
    // The first entry would close the list and add a true condition if it were pasted in. The
    // second, sixty nines, fits no integer key and may not make the query fail.
    c.selection.memberNumbers = {"LBLA') or (1=1", QString(60, QChar(u'9'))};
    c.expectEmpty = true;
    QTest::newRow("chosen members: a hostile or overlong number is a value") << c;

    const auto directory = [] {
        LabelCase entry;
        entry.selection.source = LabelSource::Directory;
        return entry;
    };
    c = directory();
    c.selection.directoryGroup = DirectoryGroup::Category;
    c.selection.groupCode = "LBLCAT";
    // Both conditions have to hold together: P (10010) has the category and the range, Q (80080)
    // has only the category, and R (10020) only the range.
    c.selection.zipTo = "20000";
    c.included = {"P"};
    c.excluded = {"Q", "R"};
    QTest::newRow("directory category and ZIP range: one WHERE") << c;
    c = directory();
    c.selection.directoryGroup = DirectoryGroup::Type;
    c.selection.groupCode = "LBLTYPE";
    c.sort = LabelSort::Zip;
    c.included = {"R"};
    c.excluded = {"P", "Q"};
    QTest::newRow("directory type") << c;
    c = directory();
    c.selection.zipFrom = "50000";
    c.included = {"Q"};
    c.excluded = {"P", "R"};
    QTest::newRow("directory ZIP only") << c;
}

void OutputLabelWizardDbTest::recordQuery()
{
    QFETCH(LabelCase, c);
    const LabelQuery query = BuildLabelQuery(c.selection, c.context, c.sort);
    const QString text = query.text();
    // Values travel as parameters: none of the chosen codes or ZIPs is in the text.
    for (const auto &[name, value] : query.params) {
        const QString v = value.toString();
        // Codes of one or two characters, such as the status I, turn up in the SQL by chance, so
        // only longer values are looked for.
        if (v.size() > 2)
            QVERIFY2(!text.contains(v), qPrintable(name + QStringLiteral(" in ") + text));
    }
    // A group and a ZIP range both add conditions; a second WHERE would mean that they were not
    // joined into one clause.
    QVERIFY2(text.count(QStringLiteral("Where"), Qt::CaseInsensitive) <= 1, qPrintable(text));
    const bool directory = c.selection.source == LabelSource::Directory;
    const QList<int> ids = run(query, directory ? QStringLiteral("DIRECTORY_TABLE_ID")
                                                : QStringLiteral("MEMBER_TABLE_ID"));
    // Here the whole result has to be empty, including the demo members that have no letter.
    if (c.expectEmpty)
        QVERIFY2(ids.isEmpty(), qPrintable(text));
    // Only presence is checked, not order. The sort of a row therefore just has to give a
    // statement that runs.
    for (const QString &letter : c.included)
        QVERIFY2(ids.contains(m_ids[letter]), qPrintable(letter + QStringLiteral(" missing")));
    for (const QString &letter : c.excluded)
        QVERIFY2(!ids.contains(m_ids[letter]), qPrintable(letter + QStringLiteral(" printed")));
}

void OutputLabelWizardDbTest::selectionProblems_data()
{
    QTest::addColumn<LabelSelection>("selection");
    QTest::addColumn<QString>("message");
    LabelSelection s;
    QTest::newRow("all members") << s << QString();
    s.memberGroup = MemberGroup::Committee;
    QTest::newRow("committee without a code")
        << s << QStringLiteral("Before proceeding, you must select a commitee");
    // The committee without a code is still set from the row before, so three choices are missing.
    // The message names the group first and then the restrictions, joined by "and".
    s.statusChecked = true;
    s.employerChecked = true;
    QTest::newRow("group and two restrictions")
        << s
        << QStringLiteral("Before proceeding, you must select a commitee and a member status and "
                          "a company/employer");
    s = LabelSelection();
    s.memberGroup = MemberGroup::UnionOffice;
    // The group has its code, so the checked member type is the only thing missing.
    s.groupCode = "X";
    s.typeChecked = true;
    QTest::newRow("type only") << s
                               << QStringLiteral(
                                      "Before proceeding, you must select a member type");
    s = LabelSelection();
    s.source = LabelSource::Directory;
    s.directoryGroup = DirectoryGroup::Type;
    // The status box is checked without a code, but it belongs to members and must not appear in
    // the message for a directory.
    s.statusChecked = true;
    QTest::newRow("directory type; member restrictions do not count")
        << s << QStringLiteral("Before proceeding, you must select a type");
}

void OutputLabelWizardDbTest::selectionProblems()
{
    QFETCH(LabelSelection, selection);
    QFETCH(QString, message);
    QCOMPARE(SelectionProblems(selection), message);
}

void OutputLabelWizardDbTest::pageRules()
{
    TLabelWizardForm *w = newWizard();
    QCOMPARE(w->Pages->currentWidget(), w->LabelsFor);
    QVERIFY(!w->PreviousButton->isEnabled());
    w->NextButtonClick();
    QCOMPARE(w->Pages->currentWidget(), w->Select);
    // The wizard is never shown in this test, so the panels are asked whether they would be
    // visible within it.
    QVERIFY(w->MemberPanel->isVisibleTo(w) && !w->DirectoryPanel->isVisibleTo(w));
    // The look-ups hold the office's codes.
    QVERIFY(w->CategoryLookup->findData(QStringLiteral("LBLCAT")) >= 0);
    w->GroupCategory->setChecked(true);
    w->StatusCheck->setChecked(true);
    // The sentence of SelectionProblems is raised as an exception, here with a full stop added.
    // The page must not change when that happens.
    QCOMPARE(labelThrown([w] { w->NextButtonClick(); }),
             QStringLiteral("Before proceeding, you must select a category and a member status."));
    QCOMPARE(w->Pages->currentWidget(), w->Select);
    labelChoose(w->CategoryLookup, QStringLiteral("LBLCAT"));
    // Lifts the second complaint, while the code chosen just before lifts the first. Now the page
    // can be left.
    w->StatusCheck->setChecked(false);
    w->NextButtonClick();
    QCOMPARE(w->Pages->currentWidget(), w->SortBy);
    QVERIFY(w->MemberSort->isVisibleTo(w) && !w->DirectorySort->isVisibleTo(w));
    w->NextButtonClick();
    // The first layout is chosen for the user.
    QCOMPARE(w->Pages->currentWidget(), w->LabelTypeSheet);
    QCOMPARE(w->LayoutList->currentItem()->text(), QStringLiteral("MemberLabels3x10.rtm"));
    w->NextButtonClick();
    QCOMPARE(w->Pages->currentWidget(), w->PrintOptions);
    QVERIFY(!w->NextButton->isEnabled());
    QCOMPARE(w->LayoutHeading->text(), QStringLiteral("MemberLabels3x10"));
    // Collating means something only with more than one copy, so the box is off at one and comes
    // on at two.
    QVERIFY(!w->Collated->isEnabled());
    w->Copies->setValue(2);
    QVERIFY(w->Collated->isEnabled());
    w->PreviousButtonClick();
    QCOMPARE(w->Pages->currentWidget(), w->LabelTypeSheet);
    w->PreviousButtonClick();
    QCOMPARE(w->Pages->currentWidget(), w->SortBy);

    // A layout folder without layouts stops at the layout page.
    TCustYvqLabelWizardForm::LabelTemplateDirectory = m_dir.filePath(QStringLiteral("queries/"));
    // The new folder has no layouts, and the list shows that only once it is read again.
    w->RefreshLists();
    // This click still succeeds and moves from the sort page to the layout page; the next one is
    // refused there.
    w->NextButtonClick();
    QCOMPARE(labelThrown([w] { w->NextButtonClick(); }), lm::SSelectLabelType);

    // Stored queries: the list comes before the layouts; printing needs a chosen query.
    TLabelWizardForm *custom = newWizard();
    custom->SourceCustom->setChecked(true);
    custom->NextButtonClick();
    QCOMPARE(custom->Pages->currentWidget(), custom->CustomQuery);
    QVERIFY(!custom->QueryEditButton->isEnabled());
    // The two clicks lead from the query list to the layouts and on to the print options. No sort
    // page comes between, and the missing query is not noticed until printing.
    custom->NextButtonClick();
    custom->NextButtonClick();
    QCOMPARE(labelThrown([custom] { custom->btnPrintPreviewClick(false, false); }),
             lm::SSelectQuery);
    custom->PreviousButtonClick();
    QCOMPARE(custom->Pages->currentWidget(), custom->LabelTypeSheet);
    // Going back from the layouts has to return to the query list and not to the sort page that
    // the other sources use.
    custom->PreviousButtonClick();
    QCOMPARE(custom->Pages->currentWidget(), custom->CustomQuery);

    // "Edit" opens the report writer's designer on the layout, over the labels' rows.
    SetReportPackEngine(&m_layouts);
    // Deletes the wizard of the stored queries, so custom may not be used from here on.
    TLabelWizardForm *edit = newWizard();
    edit->LayoutList->setCurrentRow(0);
    QString caption;
    QStringList fields;
    reportpack::TkzwReportPackEngine::OnDesignerShown =
        [&](reportpack::TfrmKzwPackDesigner *window) {
            // The work is put off until the designer's event loop runs. The locals can be captured
            // by reference, because LayoutEditClick returns only after the designer has closed.
            QTimer::singleShot(0, window, [&, window] {
                caption = window->windowTitle();
                fields = window->Fields();
                window->SetModalResult(mrCancel);
            });
        };
    QCOMPARE(labelThrown([edit] { edit->LayoutEditClick(); }), QString());
    // The hook is shared by all designers and refers to local variables of this test, so it has to
    // be emptied before they are gone.
    reportpack::TkzwReportPackEngine::OnDesignerShown = nullptr;
    QCOMPARE(caption, QStringLiteral("Edit Label Template"));
    QVERIFY(fields.contains(QStringLiteral("LAST_NAME")));
}

std::unique_ptr<TClientDataSet>
OutputLabelWizardDbTest::callerRows(const QList<Variant> &quantities)
{
    auto rows = std::make_unique<TClientDataSet>();
    rows->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 20);
    rows->FieldDefs().Add(QStringLiteral("FIRST_NAME"), ftString, 20);
    // With no quantities given the column itself is missing, and not just empty; the tests of
    // manual mode and of the preview use such rows.
    if (!quantities.isEmpty())
        rows->FieldDefs().Add(QStringLiteral("LITERATURE_QUANTITY"), ftInteger);
    rows->CreateDataSet();
    const QStringList names = {"Ames", "Baker", "Cole"};
    for (int i = 0; i < names.size(); ++i) {
        TVariantArray values{Variant(names[i]), Variant(QStringLiteral("Pat"))};
        if (!quantities.isEmpty())
            values.push_back(quantities.value(i));
        // Appending leaves the cursor at the new record, so each caller goes to the record it
        // wants before handing the rows over.
        rows->AppendRecord(values);
    }
    return rows;
}

void OutputLabelWizardDbTest::labelPositions_data()
{
    QTest::addColumn<int>("startAt");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("useQuantity");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("every record once")
        << 1 << 1 << false << false << QStringList{"Ames", "Baker", "Cole"};
    // Starting at position 3 puts two empty rows ahead of the first name, for labels already used
    // on the sheet.
    QTest::newRow("start at 3: two empty positions")
        << 3 << 1 << false << false << QStringList{"", "", "Ames", "Baker", "Cole"};
    // Baker is the current record, and the repeat count applies to it alone.
    QTest::newRow("the current record three times")
        << 1 << 3 << false << true << QStringList{"Baker", "Baker", "Baker"};
    QTest::newRow("start at 3 with the current record")
        << 3 << 1 << false << true << QStringList{"", "", "Baker"};
    // The quantities are 2, null and 0: Ames prints twice, Baker once because null counts as one,
    // and Cole not at all.
    QTest::newRow("label quantity: 2, none (1), 0")
        << 1 << 1 << true << false << QStringList{"Ames", "Ames", "Baker"};
    // The repeat count of 4 has no effect once quantities are used. Start position 2 still adds
    // its one empty row.
    QTest::newRow("label quantity decides over the repeat count")
        << 2 << 4 << true << false << QStringList{"", "Ames", "Ames", "Baker"};
    // Repeats of a record stay next to each other; the list is not run through twice.
    QTest::newRow("repeat each record twice")
        << 1 << 2 << false << false
        << QStringList{"Ames", "Ames", "Baker", "Baker", "Cole", "Cole"};
}

void OutputLabelWizardDbTest::labelPositions()
{
    QFETCH(int, startAt);
    QFETCH(int, repeat);
    QFETCH(bool, useQuantity);
    QFETCH(bool, single);
    QFETCH(QStringList, expected);
    // The quantities are there in every row of the test, so the rows with the box unchecked also
    // show that they are then ignored.
    auto rows = callerRows({Variant(2), Variant::null(), Variant(0)});
    rows->First();
    rows->Next(); // Baker is the caller's current record
    TLabelWizardForm *w = newWizard();
    // Rows from a caller leave nothing to choose, so the wizard opens on its last page and the way
    // back is closed.
    w->RunLabel(rows.get(), single, QStringLiteral("MemberLabels3x10.rtm"), true, false);
    QVERIFY(w->PrinterChosen());
    QCOMPARE(w->Pages->currentWidget(), w->PrintOptions);
    QVERIFY(!w->PreviousButton->isEnabled());
    QVERIFY(!w->ListGroup->isVisibleTo(w));
    QVERIFY(w->PrintFor->isVisibleTo(w));
    w->StartAtLabel->setValue(startAt);
    w->RepeatCount->setValue(repeat);
    w->UseLabelQuantity->setChecked(useQuantity);
    // The first argument asks for the record list in place of the labels, the second for a
    // preview. A preview reaches the report as device "Screen", a print as "Printer".
    w->btnPrintPreviewClick(false, true);
    QVERIFY(m_recorder.last.printed);
    // The recorder walks the rows of the print from end to end, and the caller's cursor is still
    // expected on Baker below. The wizard must therefore not print through the caller's own
    // cursor.
    QCOMPARE(m_recorder.last.names, expected);
    QCOMPARE(m_recorder.last.device, QStringLiteral("Screen"));
    QCOMPARE(QFileInfo(m_recorder.last.templateFile).fileName(),
             QStringLiteral("MemberLabels3x10.rtm"));
    // The caller's dataset stays on its record.
    QCOMPARE(rows->FieldByName(QStringLiteral("LAST_NAME"))->AsString(), QStringLiteral("Baker"));
}

void OutputLabelWizardDbTest::recordListWithHeader()
{
    TLabelWizardForm *w = newWizard();
    w->NextButtonClick();
    // Only A carries this category among the members, which is why a single name is expected in
    // the list.
    labelChoose(w->CategoryLookup, QStringLiteral("LBLCAT"));
    w->GroupCategory->setChecked(true);
    w->NextButtonClick();
    w->NextButtonClick();
    w->NextButtonClick();
    w->Copies->setValue(3);
    // Taken before the print so that the printer can be compared with its own earlier state and
    // not with a fixed number.
    const int copiesBefore = Printer()->QtPrinter()->copyCount();
    w->btnPrintPreviewClick(true, false);
    QCOMPARE(m_recorder.last.templateFile,
             m_dir.filePath(QStringLiteral("standard/LabelRecordList.rtm")));
    QCOMPARE(m_recorder.last.headerName, QStringLiteral("Label Record List"));
    QCOMPARE(m_recorder.last.device, QStringLiteral("Printer"));
    QCOMPARE(m_recorder.last.names, QStringList{QStringLiteral("LblA")});
    // The copies are this job's: the printer keeps its own afterwards.
    QCOMPARE(m_recorder.last.copies, 3);
    QCOMPARE(Printer()->QtPrinter()->copyCount(), copiesBefore);
    // Automatic mode stays open after printing.
    QVERIFY(!w->isHidden() || !w->Modal());
}

void OutputLabelWizardDbTest::manualModeClosesAfterPrinting()
{
    auto rows = callerRows({});
    rows->First();
    std::unique_ptr<ILabelWizard> wizard = LettersLabelsEngine().CreateLabelWizard();
    TLabelWizardForm *form = nullptr;
    // The interface gives no access to the form, so it is looked up among the open windows. This
    // finds the right one because cleanup() has deleted the wizards of earlier tests.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<TLabelWizardForm *>(widget))
            form = candidate;
    QVERIFY(form);
    // The office's folders, as the options would give them.
    TCustYvqLabelWizardForm::LabelTemplateDirectory = m_dir.filePath(QStringLiteral("labels/"));
    form->RefreshLists();
    // The interface takes its arguments in another order than the form's own RunLabel: here the
    // layout name comes last, and the first flag asks for the current record only.
    wizard->RunLabel(rows.get(), true, false, true, QStringLiteral("MemberLabels3x10.rtm"));
    // A preview leaves the wizard open; printing closes it (else the test closes it, failing).
    bool openAfterPreview = false;
    // ShowModal does not return until the wizard closes, so both clicks are made from a timer that
    // runs inside it.
    QTimer::singleShot(0, form, [form, &openAfterPreview] {
        form->LabelsPreview->click();
        // A result of mrNone means that the dialog has not been told to close. It is read before
        // the print button changes it.
        openAfterPreview = form->ModalResult() == mrNone;
        form->LabelsPrint->click();
        if (form->ModalResult() == mrNone)
            form->SetModalResult(mrCancel);
    });
    wizard->ShowModal();
    // An error inside a click would show up as a message, so its text is put into the report of
    // the failed check.
    QVERIFY2(m_prompts.messageTexts().isEmpty(), qPrintable(m_prompts.messageTexts().join('|')));
    QVERIFY(openAfterPreview);
    QCOMPARE(form->ModalResult(), mrOk);
    // The recorder keeps only the latest report, so this is the print and no longer the preview
    // made before it.
    QCOMPARE(m_recorder.last.device, QStringLiteral("Printer"));
    QCOMPARE(m_recorder.last.names, QStringList{QStringLiteral("Ames")});
}

void OutputLabelWizardDbTest::previewUsableOverModalWizard()
{
    // The recording engine opens no window, so the real one is needed to get a preview at all.
    SetReportPackEngine(&m_layouts);
    auto rows = callerRows({});
    rows->First();
    TLabelWizardForm *w = newWizard();
    w->RunLabel(rows.get(), false, QStringLiteral("MemberLabels3x10.rtm"), false, false);
    // Stays null when no preview is found, and the comparison at the end then fails.
    QWidget *previewParent = nullptr;
    QTimer::singleShot(0, w, [w, &previewParent] {
        w->LabelsPreview->click();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("ReportPackPreview")) {
                previewParent = widget->parentWidget();
                // The preview is closed before the wizard it belongs to. This works only if the
                // click on Preview returns while its window is still open.
                widget->close();
            }
        // Outside the search, so the wizard closes and the test ends even when no preview came up.
        w->SetModalResult(mrCancel);
    });
    w->ShowModal();
    // The preview belongs to the modal wizard, so the wizard does not block it.
    QCOMPARE(previewParent, static_cast<QWidget *>(w));
}

void OutputLabelWizardDbTest::memberLabelsToPdf()
{
    SetReportPackEngine(&m_layouts);
    const QString file = m_dir.filePath(QStringLiteral("members.pdf"));
    labelPdfSettings(file);
    QVERIFY(SelectRoutedPrinter(zbv_printer_jobs::BatchLabels, true));
    TLabelWizardForm *w = newWizard();
    w->NextButtonClick();
    // With both skip rules off, only inactive members are left out. That matches the condition of
    // the COUNT query below, so the number of pages can be worked out from it.
    w->SkipNoMail->setChecked(false);
    w->SkipBadAddresses->setChecked(false);
    w->NextButtonClick();
    w->NextButtonClick();
    w->NextButtonClick();
    // The two positions left empty are the 2 in the page count below.
    w->StartAtLabel->setValue(3);
    w->btnPrintPreviewClick(false, false);
    const int members =
        m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE INACTIVE_RECORD = 'F'"))
            .toInt();
    const QString raw = labelPdfText(file);
    QVERIFY2(!raw.isEmpty(), "pdftotext read nothing");
    // Thirty labels a sheet, the first two positions empty.
    const int pages = (members + 2 + 29) / 30;
    // pdftotext ends each page with a form feed. Adding 29 before dividing rounds up: 39 members
    // and 2 empty positions give 70 / 30 = 2 sheets, and 28 members fill exactly one, 59 / 30 = 1.
    QCOMPARE(int(raw.count(QLatin1Char('\f'))), pages);
    // Done only after the pages are counted, as simplified() turns the form feeds into plain
    // spaces too.
    const QString text = raw.simplified();
    QVERIFY2(text.contains(QStringLiteral("LblA")), qPrintable(text.left(600)));
    QVERIFY(text.contains(QStringLiteral("LblB")));
    QVERIFY(!text.contains(QStringLiteral("LblD"))); // inactive
}

// A clerk types the numbers of the ten members she chose: exactly their labels print, and the
// PDF is offered under the label job's name, not the previous job's.
void OutputLabelWizardDbTest::chosenMembersLabelsToPdf()
{
    SetReportPackEngine(&m_layouts);
    // Taken from above F's number, so the six marked members keep the names and flags that other
    // tests look for.
    const QList<QStringList> rows = m_db->queryRows(
        QStringLiteral("SELECT FIRST 12 MEMBER_TABLE_ID FROM MEMBER WHERE MEMBER_TABLE_ID > %1 "
                       "AND INACTIVE_RECORD = 'F' ORDER BY MEMBER_TABLE_ID")
            .arg(m_ids["F"]));
    QCOMPARE(rows.size(), 12);
    QStringList numbers;
    for (int i = 0; i < rows.size(); ++i) {
        // Twelve marked members; the last two are not chosen.
        facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET MEMBER_ID = 'PICK%1', "
                                              "LAST_NAME = 'Pick%1' WHERE MEMBER_TABLE_ID = %2")
                                   .arg(i + 1, 2, 10, QChar(u'0'))
                                   .arg(rows[i].first()));
        // The last two get matching names but are not typed in, so a print that took too many
        // members would show Pick11 or Pick12.
        if (i < 10)
            numbers << QStringLiteral("PICK%1").arg(i + 1, 2, 10, QChar(u'0'));
    }
    const QString file = m_dir.filePath(QStringLiteral("chosen.pdf"));
    labelPdfSettings(file);
    {
        // Overrides the 1 that labelPdfSettings has just written, so that the printer asks for a
        // file and the suggested name can be checked. The block ends the registry object before
        // anything is printed.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("0"));
    }
    QVERIFY(SelectRoutedPrinter(zbv_printer_jobs::BatchLabels, true));
    Printer()->SetTitle(QStringLiteral("MergeData")); // the letter printed before

    TLabelWizardForm *w = newWizard();
    // Keys are typed into one of its fields below, so the wizard is put on the screen first.
    w->show();
    w->NextButtonClick();
    w->SkipNoMail->setChecked(false);
    w->SkipBadAddresses->setChecked(false);
    // A number no member has stops the page and is named.
    QTest::keyClicks(w->MemberNumbers, numbers.mid(0, 2).join(u',') + QStringLiteral(", NOSUCH"));
    // Typing numbers is enough to choose this group; the test never clicks the button for it.
    QVERIFY(w->GroupChosen->isChecked());
    QCOMPARE(labelThrown([w] { w->NextButtonClick(); }),
             QStringLiteral("No member has the number NOSUCH."));
    QCOMPARE(w->Pages->currentWidget(), w->Select);
    w->MemberNumbers->clear();
    // Mixes the separators, comma with blank and blank alone, and repeats the first number at the
    // end. The member named twice must still get one label.
    QTest::keyClicks(w->MemberNumbers, numbers.join(QStringLiteral(", ")) + u' ' + numbers[0]);
    w->NextButtonClick();
    QCOMPARE(w->Pages->currentWidget(), w->SortBy);
    // The page shows whom the numbers found.
    QVERIFY2(w->ChosenMembers->text().contains(QStringLiteral("PICK10 ")) &&
                 w->ChosenMembers->text().contains(QStringLiteral(" Pick10")),
             qPrintable(w->ChosenMembers->text()));
    w->NextButtonClick();
    w->NextButtonClick();
    // Scripted ahead of the click, because the question for the file comes while the click is
    // still being handled.
    m_prompts.expectFile(file);
    w->LabelsPrint->click();
    QCOMPARE(m_prompts.unexpectedCount(), 0);
    const auto &asked = m_prompts.prompts();
    QVERIFY(!asked.isEmpty());
    // The suggestion comes from the layout's name. Had the old printer title been used, it would
    // say MergeData.
    QCOMPARE(QFileInfo(asked.last().text).fileName(), QStringLiteral("MemberLabels3x10.pdf"));
    // The printer's title is the caller's again.
    QCOMPARE(Printer()->Title(), QStringLiteral("MergeData"));

    const QString raw = labelPdfText(file);
    QVERIFY2(!raw.isEmpty(), "pdftotext read nothing");
    // Ten labels from the first position fit on one sheet of thirty.
    QCOMPARE(int(raw.count(QLatin1Char('\f'))), 1);
    QStringList printed;
    // Matches the last names only: the member IDs are written in capitals, and the expression
    // tells the two apart.
    static const QRegularExpression pick(QStringLiteral("Pick\\d\\d"));
    for (auto it = pick.globalMatch(raw); it.hasNext();)
        printed << it.next().captured();
    // The text is read line by line across the columns of the sheet, so its order says little.
    // With two-digit numbers, sorting by text gives the order of the typed list.
    printed.sort();
    QStringList expected;
    for (const QString &number : numbers)
        expected << QStringLiteral("Pick") + number.right(2);
    // Whole lists are compared, so a second label for Pick01 fails the test just as a missing or
    // an extra member does.
    QCOMPARE(printed, expected);
}

void OutputLabelWizardDbTest::memberLayoutOnDirectoryQuery()
{
    SetReportPackEngine(&m_layouts);
    const QString file = m_dir.filePath(QStringLiteral("directory.pdf"));
    labelPdfSettings(file);
    QVERIFY(SelectRoutedPrinter(zbv_printer_jobs::BatchLabels, true));
    TLabelWizardForm *w = newWizard();
    w->SourceDirectory->setChecked(true);
    w->NextButtonClick();
    QVERIFY(w->DirectoryPanel->isVisibleTo(w) && !w->MemberPanel->isVisibleTo(w));
    w->DirGroupCategory->setChecked(true);
    labelChoose(w->DirCategoryLookup, QStringLiteral("LBLCAT"));
    w->NextButtonClick();
    QVERIFY(w->DirectorySort->isVisibleTo(w));
    // P has ZIP 10010 and Q 80080, so the order checked at the end comes from this choice.
    w->DirSortZip->setChecked(true);
    w->NextButtonClick();
    w->NextButtonClick();
    // The member layout names NAME_SUFFIX and POSTAL_CODE, which directory entries lack.
    w->btnPrintPreviewClick(false, false);
    const QString raw = labelPdfText(file);
    // One page shows that the print went through although the layout names fields these rows do
    // not have.
    QCOMPARE(int(raw.count(QLatin1Char('\f'))), 1);
    const QString text = raw.simplified();
    QVERIFY2(text.contains(QStringLiteral("Entry DirP")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Portsmouth NH 10010")));
    QVERIFY(text.contains(QStringLiteral("Entry DirQ")));
    // R was never put in the category, so a label for it would mean that the group was ignored.
    QVERIFY(!text.contains(QStringLiteral("DirR")));
    QVERIFY(text.indexOf(QStringLiteral("DirP")) < text.indexOf(QStringLiteral("DirQ")));
}

namespace {

/// A query builder that only records what the wizard asks of it.
class RequirementsBuilder : public framework::IEntryQueryBuilder
{
public:
    // The list belongs to the test; the builder keeps only its address and appends to it.
    explicit RequirementsBuilder(QList<QStringList> *Log) : m_log(Log) {}
    QString QueryFolder() const override { return {}; }
    bool UsePathInFilename() const override { return true; }
    void SetUsePathInFilename(bool) override {}
    QString FileName() const override { return {}; }
    void SetFileName(const QString &) override {}
    QString GetSQLText() override { return {}; }
    QString Activate(const QString &) override { return {}; }
    void SetQueryRequirements(const QStringList &Tables, const QStringList &Fields, bool AutoSetup,
                              bool AutoValidate) override
    {
        // Flattens one call into a single list: the tables, then the fields, then the two switches
        // as "1" or "0". A test can so compare a call with one list.
        m_log->append(QStringList(Tables)
                      << Fields << QString::number(AutoSetup) << QString::number(AutoValidate));
    }

private:
    QList<QStringList> *m_log;
};

} // namespace

// The member and directory builders carry the name and address a label prints; a custom query
// is taken as it is.
void OutputLabelWizardDbTest::queryBuildersRequireNameAndAddress()
{
    QList<QStringList> asked;
    framework::SetEntryQueryBuilderFactory(
        [&asked] { return std::make_unique<RequirementsBuilder>(&asked); });
    // The factory refers to a local list, so it is taken out on every way out of the test.
    const auto restore = qScopeGuard([] { framework::SetEntryQueryBuilderFactory(nullptr); });
    // Builders are asked for while the wizard is being made, so the factory has to be in place
    // before this call.
    newWizard();
    // The member and directory builders state what they need, one call each; the builder for
    // custom queries states nothing.
    QCOMPARE(asked.size(), 2);
    // Members must bring a last and a first name, which the directory list below leaves out. Both
    // end in two ones, for automatic set-up and checking.
    QCOMPARE(asked[0], (QStringList{"MEMBER", "MEMBER.LAST_NAME", "MEMBER.FIRST_NAME",
                                    "MEMBER.ADDRESS_1", "MEMBER.ADDRESS_2", "MEMBER.CITY",
                                    "MEMBER.STATE", "MEMBER.ZIP", "1", "1"}));
    QCOMPARE(asked[1],
             (QStringList{"DIRECTORY", "DIRECTORY.ADDRESS_1", "DIRECTORY.ADDRESS_2",
                          "DIRECTORY.CITY", "DIRECTORY.STATE", "DIRECTORY.ZIP", "1", "1"}));
}

QTEST_MAIN(OutputLabelWizardDbTest)
#include "tst_output_labelwizard_db.moc"
