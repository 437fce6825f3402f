// The parts of a report run without the window, on an embedded database: output file names
// (time stamps, the import/export folder, descriptions, member-document names), the check of a
// typed name, the audit row written beside a change still pending on the same connection, the
// links of per-member PDF files, the automatic header of a layout report, a layout's query
// written as text files and read back with a CSV parser, a layout's pages kept as an archive
// and read back, and the field lists a layout's statement takes.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilExport.h"
#include "output/core/ReportOutput.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"
#include "framework/core/ReportServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;
using namespace output;
namespace rrm = output::report_run_messages;

namespace {

// Writes a small file that starts with the PDF signature. Without a time the file keeps its moment
// of writing, which the ten-minute rule in memberDocumentLinks depends on. A failed QVERIFY here
// marks the test as failed but returns only from this helper, so the calling test runs on.
void touch(const QString &path, const QDateTime &time = QDateTime())
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.flush(); // written before the time is set, or the close would renew it
    if (time.isValid())
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

// The slots share one embedded database, one temporary folder and one scripted prompt service. Qt
// Test runs them in the order declared and calls a _data slot before its test. Tables and files
// outlive the slot that made them, so a test that counts rows empties its table first.
class OutputReportRunDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void timestamps_data();
    void timestamps();
    void finalNames_data();
    void finalNames();
    void memberDocumentNames();
    void archiveKinds();
    void okCheck_data();
    void okCheck();
    void auditBesidePendingChange();
    void memberDocumentLinks();
    void autoHeader_data();
    void autoHeader();
    void layoutTextFileReadsBack_data();
    void layoutTextFileReadsBack();
    void layoutArchive();
    void fieldLists_data();
    void fieldLists();

private:
    // Returns the first column of the first row, trimmed. No row gives an empty string, the same
    // as a blank value, so use it where a row is certain or where a missing row would fail the
    // comparison anyway.
    QString value(const QString &sql) const;

    // Must outlive m_connected, which is built from it. The declaration order and the resets in
    // cleanupTestCase both keep to that.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    // Shared by all tests and removed with the test object. Each test uses its own subfolder or
    // file names, so a new file must not fit a pattern or a name that another test checks.
    QTemporaryDir m_dir;
    // Registered by address in initTestCase, so it has to be unregistered before this object goes
    // away.
    ScriptedPromptService m_prompts;
    // The three lowest member keys in ascending order. layoutTextFileReadsBack relies on that
    // order when it compares the first and last records.
    QList<int> m_members;
};

QString OutputReportRunDbTest::value(const QString &sql) const
{
    const QList<QStringList> rows = m_db->queryRows(sql, QStringLiteral("<null>"));
    return rows.isEmpty() ? QString() : rows.first().first().trimmed();
}

void OutputReportRunDbTest::initTestCase()
{
    // Installed before anything else, so that a prompt raised during the set-up also reaches the
    // script.
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 20);
    for (const QStringList &row :
         m_db->queryRows(QStringLiteral("SELECT FIRST 3 MEMBER_TABLE_ID FROM MEMBER ORDER BY 1")))
        m_members << row.first().toInt();
    // A failure in initTestCase makes Qt Test skip every test, so later code may index m_members 0
    // to 2 without a check.
    QCOMPARE(m_members.size(), 3);
    // The surname holds both a comma and double quotes, the characters a CSV writer has to escape.
    // layoutTextFileReadsBack expects it back unchanged.
    facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET LAST_NAME = 'Smith, \"Jr\"', "
                                          "FIRST_NAME = 'Ann' WHERE MEMBER_TABLE_ID = %1")
                               .arg(m_members[0]));
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
    InstallKzwReportPack();
}

void OutputReportRunDbTest::cleanupTestCase()
{
    // Released before the database it was built on.
    m_connected.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void OutputReportRunDbTest::init()
{
    // Qt Test calls init before each data row too, so an expected prompt left over from a failed
    // row cannot answer a question in the next one.
    m_prompts.clear();
}

void OutputReportRunDbTest::timestamps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // The stamp is month, day, year, hour, minute and am or pm, without leading zeros: 15:07 on 12
    // March 2024 becomes 3_12_2024_3_7_pm, placed before the extension.
    QTest::newRow("afternoon") << "C:\\Out\\Dues.csv" << QDateTime(QDate(2024, 3, 12), QTime(15, 7))
                               << "C:\\Out\\Dues_3_12_2024_3_7_pm.csv";
    QTest::newRow("morning") << "/out/Dues.pdf" << QDateTime(QDate(2025, 7, 1), QTime(9, 5))
                             << "/out/Dues_7_1_2025_9_5_am.pdf";
    // Only the last dot starts the extension, so "a.b" stays whole. Hour 0 is written as 12 with
    // am.
    QTest::newRow("midnight is 12 am")
        << "a.b.txt" << QDateTime(QDate(2025, 1, 2), QTime(0, 30)) << "a.b_1_2_2025_12_30_am.txt";
    // The dot belongs to the folder, not to the file. With no extension the stamp goes at the very
    // end, and hour 12 stays 12 with pm.
    QTest::newRow("noon is 12 pm") << "/dot.d/plain" << QDateTime(QDate(2025, 1, 2), QTime(12, 0))
                                   << "/dot.d/plain_1_2_2025_12_0_pm";
}

void OutputReportRunDbTest::timestamps()
{
    QFETCH(QString, path);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(AddTimestampToFilePath(path, now), expected);
}

void OutputReportRunDbTest::finalNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The import/export folder that bare names and names in missing folders end up in. Both
    // folders are made here because the data slot runs before the first row, while "gone" is
    // deliberately not made.
    const QString ie = m_dir.path() + QStringLiteral("/ie/");
    const QString other = m_dir.path() + QStringLiteral("/other/");
    QDir().mkpath(ie);
    QDir().mkpath(other);
    QTest::newRow("bare name") << "Dues.csv" << ie + "Dues.csv";
    QTest::newRow("existing folder kept") << other + "Dues.csv" << other + "Dues.csv";
    QTest::newRow("missing folder") << m_dir.path() + "/gone/Dues.csv" << ie + "Dues.csv";
    // The description rows check both functions in a chain: FileNameOfDescription runs while the
    // table is built and its result is then resolved by GetFinalFileName. Whatever path signs a
    // description holds, the file must land directly in the ie folder.
    QTest::newRow("climbing description") << FileNameOfDescription("../x") + ".csv" << ie + "x.csv";
    QTest::newRow("slashed description") << FileNameOfDescription("a/b") + ".csv" << ie + "ab.csv";
    QTest::newRow("drive description") << FileNameOfDescription("C:") + ".csv" << ie + "C.csv";
    // Backslashes and the colon go as well, on any platform, but the blank stays: the result is
    // "Dues March".
    QTest::newRow("backslashed description")
        << FileNameOfDescription("..\\..\\Dues: March") + ".csv" << ie + "Dues March.csv";
}

void OutputReportRunDbTest::finalNames()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The folder is passed without its closing slash while the expected paths have one, so the
    // function has to supply the separator.
    const QString final = GetFinalFileName(name, m_dir.path() + QStringLiteral("/ie"));
    QCOMPARE(final, expected);
    QCOMPARE(QFileInfo(final).absolutePath(), QFileInfo(expected).absolutePath());
}

void OutputReportRunDbTest::memberDocumentNames()
{
    const QString batch = QStringLiteral("20240312150700123");
    const QDate today(2024, 3, 12);
    // A bare name goes into the folder given, followed by the month, the year and the batch ID.
    // The folder already ends in a slash here, and it must not be doubled.
    QCOMPARE(MemberDocumentFileName(QStringLiteral("Dues Notice.pdf"), QStringLiteral("/docs/"),
                                    batch, today),
             QStringLiteral("/docs/Dues Notice_Mar_2024_20240312150700123.pdf"));
    // A name with its own folder ignores the default one, .txt turns into .pdf, and an empty batch
    // ID leaves no trailing underscore.
    QCOMPARE(MemberDocumentFileName(QStringLiteral("/out/Dues Notice.txt"), QStringLiteral("/docs"),
                                    QString(), today),
             QStringLiteral("/out/Dues Notice_Mar_2024.pdf"));
    QCOMPARE(MemberDocumentFileName(QString(), QStringLiteral("/docs"), batch, today), QString());
    // The star goes directly after the batch ID, so the pattern finds the files of this batch that
    // carry a member suffix, such as "..._20240312150700123_42.pdf".
    QCOMPARE(MemberDocumentPattern(QStringLiteral("/docs/Dues Notice_Mar_2024_") + batch +
                                       QStringLiteral(".pdf"),
                                   batch),
             QStringLiteral("/docs/Dues Notice_Mar_2024_") + batch + QStringLiteral("*.pdf"));
    // The 45 letters are cut to 37. With the 13 characters of " Mar 12, 2024" the description
    // comes to exactly 50.
    QCOMPARE(DefaultMemberDocumentDescription(
                 QStringLiteral("/out/") + QString(45, u'x') + QStringLiteral(".pdf"), today),
             QString(37, u'x') + QStringLiteral(" Mar 12, 2024"));
    // The member key is the number after the last underscore: 42 here, not the 1 or the 2024
    // before it. Text that is no number, or a name without an underscore, gives -1.
    QCOMPARE(MemberIdOfDocumentFile(QStringLiteral("Dues_Mar_2024_1_42.pdf")), 42);
    QCOMPARE(MemberIdOfDocumentFile(QStringLiteral("Dues_abc.pdf")), -1);
    QCOMPARE(MemberIdOfDocumentFile(QStringLiteral("Dues.pdf")), -1);
}

void OutputReportRunDbTest::archiveKinds()
{
    // The extension is matched without regard to case, and the archive extension comes back in
    // capitals with its dot.
    QCOMPARE(ArchiveExtensionOf(QStringLiteral("Roster.kzw")), QStringLiteral(".QXV"));
    QCOMPARE(ArchiveExtensionOf(QStringLiteral("c:\\r\\Dues.RTM")), QStringLiteral(".RAF"));
    // Files that already are archives are refused just like unknown types and names without an
    // extension. QFAIL is reached only when no exception came, and it reports the name at fault.
    for (const char *name : {"Old.qxv", "Old.raf", "Notes.txt", "NoExtension"}) {
        try {
            ArchiveExtensionOf(QLatin1String(name));
            QFAIL(name);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), rrm::SCannotArchiveReport);
        }
    }
}

void OutputReportRunDbTest::okCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("initialDir");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("answer"); // to the overwrite question; mrNone: none asked
    QTest::addColumn<int>("outcome");
    // The typed name as the check leaves it. okCheck does not compare it in rows that stay open
    // without an overwrite question, so those rows may leave it empty.
    QTest::addColumn<QString>("name");
    const QString dir = m_dir.path() + QStringLiteral("/check");
    QDir().mkpath(dir);
    // The one file that exists beforehand. Only rows that resolve to it may raise the overwrite
    // question.
    touch(dir + QStringLiteral("/taken.csv"));
    const int accept = int(OutputNameCheck::Accept), keep = int(OutputNameCheck::KeepOpen),
              cancel = int(OutputNameCheck::Cancel);
    QTest::newRow("no extension") << "Dues" << dir << "csv" << mrNone << accept
                                  << dir + "/Dues.csv";
    QTest::newRow("pdf extension")
        << "Dues" << dir << "pdf" << mrNone << accept << dir + "/Dues.pdf";
    // With no default folder set, the name is accepted as typed and stays relative.
    QTest::newRow("no folder, none set")
        << "Dues.txt" << QString() << "csv" << mrNone << accept << "Dues.txt";
    QTest::newRow("missing default folder") << "Dues.csv" << dir + "/gone"
                                            << "csv" << mrNone << keep << "Dues.csv";
    // A name with its own folder does not need the default one, so a missing default folder is no
    // obstacle here, unlike in the row before.
    QTest::newRow("own folder, default missing") << dir + "/own.csv" << dir + "/gone"
                                                 << "csv" << mrNone << accept << dir + "/own.csv";
    // The extension has to be added before the look for an existing file: "taken" alone does not
    // exist, "taken.csv" does.
    QTest::newRow("overwrite yes")
        << "taken" << dir << "csv" << mrYes << accept << dir + "/taken.csv";
    // Answering No leaves the dialog open, yet the name has already been completed with the
    // folder.
    QTest::newRow("overwrite no") << "taken.csv" << dir << "csv" << mrNo << keep
                                  << dir + "/taken.csv";
    QTest::newRow("blank") << "  " << dir << "csv" << mrNone << keep << QString();
    QTest::newRow("folder alone") << dir + "/" << dir << "csv" << mrNone << keep << QString();
    QTest::newRow("overwrite cancel")
        << "taken.csv" << dir << "csv" << mrCancel << cancel << dir + "/taken.csv";
}

void OutputReportRunDbTest::okCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, initialDir);
    QFETCH(QString, extension);
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(QString, name);
    // Picks the one prompt the row should raise. An answer means the overwrite question. Otherwise
    // a row that stays open is about a missing name if the text is blank or ends in a slash, and
    // about the default folder if not. Accepted rows without an answer expect no prompt at all.
    if (answer != mrNone)
        m_prompts.expectMessage(answer, QStringLiteral("already exists. Overwrite?"));
    else if (outcome == int(OutputNameCheck::KeepOpen) &&
             (typed.trimmed().isEmpty() || typed.endsWith(u'/')))
        m_prompts.expectMessage(mrOk, QStringLiteral("Error: File name must be assigned."));
    else if (outcome == int(OutputNameCheck::KeepOpen))
        m_prompts.expectMessage(mrOk, QStringLiteral("The default export directory: ") +
                                          initialDir + QStringLiteral(" is not valid."));
    // A copy, because the check writes the completed name back into its argument: "Dues" becomes
    // the full path of Dues.csv.
    QString typedName = typed;
    QCOMPARE(int(CheckOutputFileName(typedName, extension, initialDir)), outcome);
    if (outcome != int(OutputNameCheck::KeepOpen) || answer != mrNone)
        QCOMPARE(typedName, name);
    // Both counts matter: the first shows that the expected prompt really came, the second that no
    // other one did.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

// Shows that an audit row is committed on its own while another transaction on the same connection
// stays open, neither committed nor rolled back by the audit.
void OutputReportRunDbTest::auditBesidePendingChange()
{
    facadetest::run(*m_db, QStringLiteral("DELETE FROM AUDIT_MAIN"));
    // Read ahead of the update, to be compared with what other connections see while the change is
    // pending.
    const QString before = value(QStringLiteral("SELECT FIRST_NAME FROM MEMBER WHERE "
                                                "MEMBER_TABLE_ID = %1")
                                     .arg(m_members[1]));
    fb::Attachment main = m_db->attach();
    fb::Transaction pending(main);
    main.execute(pending,
                 QStringLiteral("UPDATE MEMBER SET FIRST_NAME = 'Pending' WHERE "
                                "MEMBER_TABLE_ID = ?"),
                 {fb::Value(m_members[1])});
    const QString name = QStringLiteral("/reports/standard/Dues Roster.rtm");
    // Receives the attachment but not the pending transaction, so the audit row has to be written
    // in a transaction of its own.
    WriteReportAudit(main, QStringLiteral("CLERK"), PrintModeWord(pmCreateTextFile), name);
    WriteReportAudit(main, QStringLiteral("CLERK"), PrintModeWord(pmCreateEMail), name);

    // The rows are there for everyone; the pending change is still only the main connection's.
    QCOMPARE(
        m_db->queryRows(QStringLiteral(
            "SELECT USER_ID, TABLE_NAME, ACTION_CODE, DESCRIPTION, "
            "TRIM(IIF(AUDIT_MAIN_TABLE_ID > 0, 'key', 'no key')), TRIM(IIF(ABS(DATEDIFF(MINUTE "
            "FROM AUDIT_TIME TO CURRENT_TIMESTAMP)) < 60, 'now', 'not now')) FROM AUDIT_MAIN "
            "ORDER BY AUDIT_MAIN_TABLE_ID")),
        QList<QStringList>({{"CLERK", "REPORT", "Text File", name, "key", "now"},
                            {"CLERK", "REPORT", "email", name, "key", "now"}}));
    QCOMPARE(value(QStringLiteral("SELECT FIRST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = %1")
                       .arg(m_members[1])),
             before);
    // Had the audit committed or ended the caller's transaction, this would fail. The rollback
    // then leaves the member as it was for the tests that follow.
    QVERIFY(pending.isActive());
    pending.rollback();

    // Indexed by the print mode itself, so the order must follow the enumeration. A mode inserted
    // before pmCreateRBInternalEmails needs its word at the same position here.
    const QStringList words{"Print", "Preview", "Archive", "Text File", "Spreadsheet",
                            "Excel", "email",   "edit",    "PDF",       ""};
    for (int mode = pmPrint; mode <= pmCreateRBInternalEmails; ++mode)
        QCOMPARE(PrintModeWord(TzbvPrintMode(mode)), words[mode]);
}

void OutputReportRunDbTest::memberDocumentLinks()
{
    facadetest::run(*m_db, QStringLiteral("DELETE FROM DOCUMENT"));
    const QString folder = m_dir.path() + QStringLiteral("/docs/");
    QDir().mkpath(folder);
    const QString batch = QStringLiteral("20240312150700123");
    const QString prefix = folder + QStringLiteral("Dues Notice_Mar_2024_") + batch;
    // Two days old, far outside the ten-minute limit. The batch files are linked in spite of their
    // age because the batch ID identifies them, while the same age shuts a file out in the second
    // half of the test.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    for (int member : m_members)
        touch(prefix + QStringLiteral("_%1.pdf").arg(member), old);
    // This file and the next fit the batch pattern but name no usable member: the first suffix is
    // no number, the second is zero.
    touch(prefix + QStringLiteral("_abc.pdf"));
    touch(prefix + QStringLiteral("_0.pdf"));
    // Ends in a real member key but lies outside the batch pattern, so it must not be linked.
    touch(folder + QStringLiteral("Other_%1.pdf").arg(m_members[0]));
    QDir().mkpath(prefix + QStringLiteral("_99.pdf")); // a folder, not a file
    // A name of 70 characters: too wide for DOCUMENT.FILE_NAME.
    const QString tail = QStringLiteral("_%1.pdf").arg(m_members[2]);
    // Fills the name up to exactly 70 characters. The file part of the prefix has 38, so with a
    // one-digit member key the tail "_7.pdf" takes 6, the extra underscore 1, and 25 are left for
    // the filler. The tail still names a real member, which leaves the width as the only obstacle.
    const int filler = 70 - int(QFileInfo(prefix).fileName().size()) - 1 - int(tail.size());
    const QString longName = prefix + QStringLiteral("_") + QString(filler, u'x') + tail;
    touch(longName);
    QCOMPARE(QFileInfo(longName).fileName().size(), 70);

    // One member's file was linked before with the same description.
    fb::Attachment a = m_db->attach();
    // This link carries an earlier date than the batch run below. The run must still recognise it
    // and count it as existing instead of adding a second row.
    QCOMPARE(LinkMemberDocument(
                 a, m_members[1], prefix + QStringLiteral("_%1.pdf").arg(m_members[1]),
                 QStringLiteral("March notices"), QStringLiteral("CLERK"), QDate(2024, 3, 1)),
             DocumentLink::Created);

    const QString pattern = MemberDocumentPattern(prefix + QStringLiteral(".pdf"), batch);
    const DocumentLinkSummary summary =
        LinkMemberDocuments(a, pattern, QStringLiteral("March notices"), batch,
                            QStringLiteral("CLERK"), QDateTime(QDate(2024, 3, 12), QTime(15, 8)));
    // The two created are the files of the first and third members; the second member's file was
    // linked above.
    QCOMPARE(summary.Created, 2);
    QCOMPARE(summary.Existing, 1);
    QCOMPARE(summary.Failed, 1);
    QCOMPARE(summary.TooLong, QStringList{QFileInfo(longName).fileName()});
    // One row from the single link and two from the batch. Neither the repeated file nor the long
    // name added one.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT")), QStringLiteral("3"));
    // The path is stored with its closing slash and apart from the file name, and the document
    // date comes from the time passed in, not from the two-day-old file.
    QCOMPARE(
        m_db->queryRows(
            QStringLiteral("SELECT MEMBER_TABLE_ID, FILE_NAME, DOCUMENT_PATH, DOCUMENT_TYPE_CODE, "
                           "DESCRIPTION, USER_ID, CAST(DOCUMENT_DATE AS DATE) FROM DOCUMENT WHERE "
                           "MEMBER_TABLE_ID = %1")
                .arg(m_members[0])),
        QList<QStringList>(
            {{QString::number(m_members[0]),
              QFileInfo(prefix).fileName() + QStringLiteral("_%1.pdf").arg(m_members[0]), folder,
              "LETTER", "March notices", "CLERK", "2024-03-12"}}));
    const QString message = summary.Message();
    QVERIFY(message.startsWith(rrm::SLinksCreated.arg(2)));
    QVERIFY(message.contains(QStringLiteral("Warning: 1documents failed to be linked.")));
    QVERIFY(message.contains(QFileInfo(longName).fileName()));

    // Without a batch ID only files written in the last ten minutes count.
    facadetest::run(*m_db, QStringLiteral("DELETE FROM DOCUMENT"));
    // Written just now and therefore linked, while the next file fits the same pattern but is two
    // days old. The only row left must belong to the third member.
    touch(folder + QStringLiteral("Fresh_%1.pdf").arg(m_members[2]));
    touch(folder + QStringLiteral("Fresh_%1.pdf").arg(m_members[1]), old);
    const DocumentLinkSummary recent =
        LinkMemberDocuments(a, folder + QStringLiteral("Fresh*.pdf"), QStringLiteral("Fresh"),
                            QString(), QStringLiteral("CLERK"), QDateTime::currentDateTime());
    QCOMPARE(recent.Created, 1);
    QCOMPARE(value(QStringLiteral("SELECT MEMBER_TABLE_ID FROM DOCUMENT")),
             QString::number(m_members[2]));
}

void OutputReportRunDbTest::autoHeader_data()
{
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QString>("line3");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("all lines, a user")
        << "Local 12"
        << "Main St"
        << "Springfield"
        << "ANN"
        << QStringList{"Date", "Time", "User", "ReportName", "Line1", "Line2", "Line3", "PageInfo"};
    // An empty second line gets no element, and neither does an empty user. The third line is
    // still placed.
    QTest::newRow("empty line 2") << "Local 12"
                                  << ""
                                  << "Springfield"
                                  << "" << QStringList{"Date",  "Time",  "ReportName",
                                                       "Line1", "Line3", "PageInfo"};
    // Line1 is the exception: it gets its element even when its text is empty.
    QTest::newRow("empty line 1 still placed")
        << ""
        << ""
        << ""
        << "" << QStringList{"Date", "Time", "ReportName", "Line1", "PageInfo"};
}

void OutputReportRunDbTest::autoHeader()
{
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(QString, line3);
    QFETCH(QString, user);
    QFETCH(QStringList, names);
    reportpack::AutoHeaderText text{QStringLiteral("Dues Roster (Roster)"), line1, line2, line3,
                                    user};
    // Letter paper with half-inch side margins.
    const QList<reportpack::AutoHeaderElement> elements =
        reportpack::AutoHeaderElements(text, 8.5, 0.5, 0.5);
    // Keeps the order in which the elements were made, which the hash below would lose.
    QStringList seen;
    QHash<QString, reportpack::AutoHeaderElement> byName;
    for (const reportpack::AutoHeaderElement &e : elements) {
        seen << e.name;
        byName.insert(e.name, e);
        QCOMPARE(e.height, 0.25);
    }
    QCOMPARE(seen, names);
    // The reference is used up before the next lookup, because operator[] on a QHash inserts a
    // missing key and may move the entries. An absent element would come back with default values
    // and fail the comparisons.
    const auto &name = byName[QStringLiteral("ReportName")];
    // Positions count from the left margin. The paper leaves 8.5 - 0.5 - 0.5 = 7.5 inches, and a
    // title 5.5 wide that starts at 1.0 has 1.0 left on both sides.
    QCOMPARE(name.left, 1.0);
    QCOMPARE(name.width, 5.5);
    QCOMPARE(name.pointSize, 12);
    QVERIFY(name.bold);
    QCOMPARE(name.align, reportpack::AutoHeaderElement::Centre);
    QCOMPARE(byName[QStringLiteral("PageInfo")].left, 5.25);
    QCOMPARE(byName[QStringLiteral("PageInfo")].width, 2.0);
    QCOMPARE(byName[QStringLiteral("PageInfo")].align, reportpack::AutoHeaderElement::Right);
    QCOMPARE(byName[QStringLiteral("Line1")].top, 0.25);
    QCOMPARE(byName[QStringLiteral("Line1")].text, line1);
    QVERIFY(byName[QStringLiteral("Line1")].bold);
    // Asks with contains first, since operator[] would insert a default element. Line3 stays at
    // 0.75 even when Line2 is missing: rows are 0.25 high and an empty one does not pull the next
    // one up.
    if (byName.contains(QStringLiteral("Line3"))) {
        QCOMPARE(byName[QStringLiteral("Line3")].top, 0.75);
        QVERIFY(!byName[QStringLiteral("Line3")].bold);
    }
    if (byName.contains(QStringLiteral("User")))
        QCOMPARE(byName[QStringLiteral("User")].text, QStringLiteral("User: ") + user);
    QCOMPARE(byName[QStringLiteral("Time")].top, 0.25);
}

void OutputReportRunDbTest::layoutTextFileReadsBack_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("comma") << "Comma" << QChar(u',');
    QTest::newRow("tab") << "Tab" << QChar(u'\t');
}

void OutputReportRunDbTest::layoutTextFileReadsBack()
{
    QFETCH(QString, type);
    QFETCH(QChar, separator);
    // Written anew for each data row under the same name; only the text file's name differs by
    // type.
    const QString layout = m_dir.filePath(QStringLiteral("DuesRoster.rtm"));
    {
        // Selects exactly the three known members in key order, so the records can be compared by
        // position. The cast gives the amount a fixed decimal type.
        reportpack::testing::writePackReport(
            layout,
            QStringLiteral("SELECT M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME, CAST(12.5 AS "
                           "DECIMAL(12,2)) AS DUES FROM MEMBER M WHERE M.MEMBER_TABLE_ID IN (%1, "
                           "%2, %3) ORDER BY 1")
                .arg(m_members[0])
                .arg(m_members[1])
                .arg(m_members[2]),
            {}, {QStringLiteral("[LAST_NAME]")}, true);
    }
    auto report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(layout);
    report->LoadTemplate();
    const QString out = m_dir.filePath(QStringLiteral("roster-%1.txt").arg(type));
    report->SetDeviceType(QStringLiteral("TextFile"));
    report->SetTextFileType(type);
    report->SetTextFileName(out);
    report->Print();
    QCOMPARE(report->RecordCount(), 3);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QVector<QStringList> records = ParseCsvRecords(QString::fromUtf8(f.readAll()), separator);
    // Three members and the heading record. A surname split at its comma or a stray quote would
    // shift the fields checked below.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[0], QStringList({"MEMBER_TABLE_ID", "LAST_NAME", "FIRST_NAME", "DUES"}));
    QCOMPARE(records[1][0], QString::number(m_members[0]));
    QCOMPARE(records[1][1], QStringLiteral("Smith, \"Jr\""));
    QCOMPARE(records[1][2], QStringLiteral("Ann"));
    // Compared as a number, so 12.5 and 12.50 both pass.
    QCOMPARE(records[1][3].toDouble(), 12.5);
    QCOMPARE(records[3][0], QString::number(m_members[2]));
}

void OutputReportRunDbTest::layoutArchive()
{
    const QString layout = m_dir.filePath(QStringLiteral("Archive.rtm"));
    {
        // The layout has no query, only a fixed text, which is why the record count after printing
        // is -1 and not 0.
        reportpack::testing::writePackReport(layout, QString(), {},
                                             {QStringLiteral("Archived page")});
    }
    auto report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(layout);
    report->LoadTemplate();
    report->CreateAutoHeader(QStringLiteral("Archive test"), QStringLiteral("Local 12"),
                             QStringLiteral("ANN"));
    // The engine's interface does not show the layout's objects, so the header is counted on the
    // concrete report. Each matching name adds 1, since the bool converts to int.
    const auto *packReport = dynamic_cast<reportpack::TkzwPackReport *>(report.get());
    QVERIFY(packReport);
    int headerTexts = 0;
    for (int i = 0; i < packReport->Report()->ObjectCount(); ++i)
        headerTexts += packReport->Report()->GetObjects(i)->Name().startsWith(u"AutoHeader");
    QCOMPARE(headerTexts, 6);

    // The report writer's archive under the name given, which its preview opens again.
    const QString archive = m_dir.filePath(QStringLiteral("kept.raf"));
    report->SetDeviceType(QStringLiteral("ArchiveFile"));
    report->SetTextFileName(archive);
    report->Print();
    QCOMPARE(report->RecordCount(), -1);
    // Shows that no PDF was written beside the archive. It has to come before the later part of
    // the test, which prints to this very name.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("kept.pdf"))));
    {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) != "%PDF-");
    }
    {
        // Scoped, so that the preview is gone before the report prints again.
        TkzwPreview preview;
        QVERIFY(preview.OpenReport(archive, QString()));
        QCOMPARE(preview.PageCount(), 1);
        QVERIFY(preview.TempStore());
    }
    // An archive named as a PDF is a PDF.
    report->SetTextFileName(m_dir.filePath(QStringLiteral("kept.pdf")));
    report->Print();
    QFile pdf(m_dir.filePath(QStringLiteral("kept.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // A device the report pack does not have is refused, not ignored.
    report->SetDeviceType(QStringLiteral("Fax"));
    QVERIFY_THROWS_EXCEPTION(Exception, report->Print());
    // An archive that is not there or is no archive is refused by the archive reader.
    for (const QString &file : {m_dir.filePath(QStringLiteral("missing.raf")), layout})
        QVERIFY_THROWS_EXCEPTION(
            Exception, ReportPackEngine().PrintArchive(file, QStringLiteral("Printer"), 1));
}

void OutputReportRunDbTest::fieldLists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected"); // empty: refused
    const int sort = int(FieldListKind::Sort), group = int(FieldListKind::Group),
              select = int(FieldListKind::Select);
    // Holds a parameter, line breaks and a closing comment, all of which must survive the exchange
    // of the ORDER BY keys.
    const QString roster = QStringLiteral("SELECT M.LAST_NAME, M.FIRST_NAME FROM MEMBER M\n"
                                          "WHERE M.MEMBER_STATUS_CODE = :STATUS\n"
                                          "ORDER BY M.LAST_NAME -- by name\n");
    // Names are put into capitals, and an entry without a point is skipped without an error.
    QTest::newRow("sort replaces the keys")
        << sort << roster << QStringList{"m.first_name", "no dot", "M.MEMBER_ID"}
        << QStringLiteral("SELECT M.LAST_NAME, M.FIRST_NAME FROM MEMBER M\n"
                          "WHERE M.MEMBER_STATUS_CODE = :STATUS\n"
                          "ORDER BY M.FIRST_NAME, M.MEMBER_ID -- by name\n");
    // The only entry has no point and is skipped. With no key left the whole ORDER BY goes, but
    // the comment after it stays.
    QTest::newRow("sort without keys left goes")
        << sort << roster << QStringList{"LAST_NAME"}
        << QStringLiteral("SELECT M.LAST_NAME, M.FIRST_NAME FROM MEMBER M\n"
                          "WHERE M.MEMBER_STATUS_CODE = :STATUS\n -- by name\n");
    // ROWS has to follow ORDER BY in Firebird, so the new clause goes in before it and not at the
    // end.
    QTest::newRow("sort added before ROWS")
        << sort << QStringLiteral("SELECT D.CODE FROM DIVISION D ROWS 5") << QStringList{"D.CODE"}
        << QStringLiteral("SELECT D.CODE FROM DIVISION D\nORDER BY D.CODE ROWS 5");
    // The field name is the first 99 characters after the point.
    QTest::newRow("field name cut at 99")
        << sort << QStringLiteral("SELECT D.CODE FROM DIVISION D")
        << QStringList{"D.CODE" + QString(95, u' ') + "; DELETE FROM MEMBER"}
        << QStringLiteral("SELECT D.CODE FROM DIVISION D\nORDER BY D.CODE");
    QTest::newRow("group added after WHERE")
        << group
        << QStringLiteral("SELECT M.DIVISION, COUNT(*) FROM MEMBER M WHERE M.S = 'A' ORDER BY 1")
        << QStringList{"M.DIVISION"}
        << QStringLiteral("SELECT M.DIVISION, COUNT(*) FROM MEMBER M WHERE M.S = 'A'\nGROUP BY "
                          "M.DIVISION ORDER BY 1");
    // A table without an alias is addressed by its own name, in any case. Only the keys change;
    // HAVING stays in place.
    QTest::newRow("group replaced, table name without alias")
        << group
        << QStringLiteral(
               "SELECT MEMBER.A, COUNT(*) FROM MEMBER GROUP BY MEMBER.B HAVING COUNT(*) > 1")
        << QStringList{"Member.A"}
        << QStringLiteral(
               "SELECT MEMBER.A, COUNT(*) FROM MEMBER GROUP BY MEMBER.A HAVING COUNT(*) > 1");
    // FIRST 5 is no part of the field list and is kept. The joined table's alias counts as well as
    // the first one's.
    QTest::newRow("select list")
        << select
        << QStringLiteral("SELECT FIRST 5 M.* FROM MEMBER M JOIN EMPLOYER E ON E.CODE = M.CODE")
        << QStringList{"M.LAST_NAME", "e.name"}
        << QStringLiteral("SELECT FIRST 5 M.LAST_NAME, E.NAME FROM MEMBER M JOIN EMPLOYER E ON "
                          "E.CODE = M.CODE");
    // Unlike a sort, a select list cannot simply disappear, so with no usable entry it becomes a
    // star.
    QTest::newRow("select list left empty")
        << select << QStringLiteral("SELECT M.A FROM MEMBER M") << QStringList{"A"}
        << QStringLiteral("SELECT * FROM MEMBER M");
    // Only plain names of the statement's tables reach its text.
    const QString plain = QStringLiteral("SELECT M.A FROM MEMBER M");
    QTest::newRow("unknown alias") << sort << plain << QStringList{"X.A"} << QString();
    // Once a table has an alias, Firebird no longer accepts the table's own name as a qualifier.
    QTest::newRow("table name hidden by its alias")
        << sort << plain << QStringList{"MEMBER.A"} << QString();
    // A blank inside the name is refused, in contrast to the trailing blanks that are trimmed in
    // the row cut at 99.
    QTest::newRow("blank in the name") << sort << plain << QStringList{"M.LAST NAME"} << QString();
    QTest::newRow("quoted name") << group << plain << QStringList{"M.\"a\""} << QString();
    // Too short for the cut at 99 to remove anything, so the entry must be refused as a whole.
    QTest::newRow("statement after the name")
        << select << plain << QStringList{"M.A FROM MEMBER; DELETE"} << QString();
    QTest::newRow("longer than a name")
        << sort << plain << QStringList{"M." + QString(32, u'A')} << QString();
}

void OutputReportRunDbTest::fieldLists()
{
    QFETCH(int, kind);
    QFETCH(QString, sql);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    const auto apply = [&] { return ApplyFieldList(sql, FieldListKind(kind), entries); };
    // An empty expected text marks a refusal, so a row cannot use it for an empty result.
    if (!expected.isEmpty()) {
        QCOMPARE(apply(), expected);
        return;
    }
    try {
        apply();
        QFAIL("the entry reached the statement");
    } catch (const Exception &e) {
        // The message names the kind of list and the entry refused. Rows that expect a refusal
        // hold a single entry, so the first one is the one reported.
        const QString word = kind == int(FieldListKind::Sort)    ? QStringLiteral("sort")
                             : kind == int(FieldListKind::Group) ? QStringLiteral("group")
                                                                 : QStringLiteral("select");
        QCOMPARE(e.Message(), rrm::SBadFieldListEntry.arg(word, entries.first()));
    }
}

// Supplies main and the application object. The moc file is included after it because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(OutputReportRunDbTest)
#include "tst_output_reportrun_db.moc"
