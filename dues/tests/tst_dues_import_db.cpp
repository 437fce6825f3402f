// The payment file import and the batch date change on a real embedded database: a fixture
// file per format read into the review grid and posted, the associates filter, an ambiguous
// last-four match, the duplicate guard on re-import, a failure in one line, malformed files,
// and the pay period set on a batch's dues payments in one transaction.

#include "dues/tests/ImportTestSupport.h"
#include "dues/tests/TxSearchTestSupport.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/batches/BatchDateChange.h"
#include "dues/batches/PaymentFileImport.h"
#include "framework/core/GenutilGovId.h"
#include "platform/core/FileReaders.h"
#include "platform/core/ScopeGuards.h"

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <map>
#include <tuple>

using namespace dues;
using namespace import_messages;

// Drives the payment import from a file on disk to posted rows, and then the batch date change,
// against one shared database. In the import tests read() scripts the prompts, writes the file and
// fills the dialog's lines, and finish() posts them; the tests then compare Lines(), LastPost and
// row counts. Failures are injected through BeforeServiceStatement, with LineStarted telling which
// line is being posted. Rows of one test stay for the next unless it deletes them, so counts are
// often taken before and after, and new data needs IDs and amounts that do not collide with posted
// ones.
class DuesImportDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void formatsImportAndPostOnce_data();
    void formatsImportAndPostOnce();
    void webLinesOneBatchPerDateWithoutCheckOff();
    void associatesFilter_data();
    void associatesFilter();
    void ambiguousLastFourIsNotPosted();
    void reimportFlagsEveryLineAndPostsNothing();
    void fileLongerThanALookUpBlock();
    void wholeDivisionReadMatchesAsTheBlocks_data();
    void wholeDivisionReadMatchesAsTheBlocks();
    void matchedLinesCarryTheirEmployersName();
    void failingLineLeavesNoRowAndOthersWhole();
    void fileTakesItsTransactionNumbersInLineOrder();
    void batchStaysLockedOpenThroughTheRun();
    void manualMatchTakesTheMembersValues();
    void malformedFiles_data();
    void malformedFiles();
    void refusedAmountsAreReportedAndNotPosted();
    void batchDatesUpdateOncePerPayment();
    void batchDatesFailureChangesNothing();
    void batchDatesDialog();
    void formatDialog();
    void screenshot();

private:
    int addMember(const QString &id, const QString &division, const QString &type = QString(),
                  int fvox = 0, const QString &status = QStringLiteral("A"),
                  const QString &checkOff = QStringLiteral("F"),
                  const QString &last = QStringLiteral("DOE"));
    int addCheckOffBatch(const QString &code, const QString &division);
    QString writeFile(const QByteArray &bytes);
    /// Prepares and reads an import of the file into the batch (0: web, no batch).
    std::unique_ptr<TImportPaymentDlg> read(const QByteArray &file, TImportFileFormat format,
                                            int batch);
    void finish(TImportPaymentDlg &dialog, bool employer = true, bool checkOff = true);
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    int paymentsOf(int member);

    txtest::Fixture m_fx;
    // Registered by address as the global ID service, so it has to outlive that registration;
    // cleanupTestCase withdraws it.
    importtest::PlainGovIds m_ids;
    // The folder and the files written into it are removed when the test object is destroyed.
    QTemporaryDir m_files;
    int m_nextFile = 0;
    // Last member key given out. It only rises, which lets wholeDivisionReadMatchesAsTheBlocks
    // delete its own members by a lower bound.
    int m_nextMember = 3000;
    int m_nextBatch = 700;
    // Open check-off batches of divisions 1, 4 and 7, shared by many tests. A test that closes its
    // batch must make one of its own.
    int m_batch1 = 0, m_batch4 = 0, m_batch7 = 0;
};

// Writes a member straight into the table and returns its key. An empty type and an FVOX number of
// 0 are stored as NULL, and the employer is left NULL, so a test that needs one sets it
// afterwards.
int DuesImportDbTest::addMember(const QString &id, const QString &division, const QString &type,
                                int fvox, const QString &status, const QString &checkOff,
                                const QString &last)
{
    const int key = ++m_nextMember;
    // The encrypted ID comes from the same m_ids object that is registered as the ID service, so a
    // stored value and one computed during a look-up agree.
    m_fx.exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                             "LAST_NAME, FIRST_NAME, LAST_NAME_MIXED, FIRST_NAME_MIXED, "
                             "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, "
                             "FVOX_MEMBER_ID, DUES_CHECK_OFF, EMPLOYER_CODE) VALUES (?, ?, ?, ?, "
                             "'ANN', ?, 'Ann', ?, ?, ?, ?, ?, NULL)"),
              {key, id, m_ids.Encrypt(id), last, last, division, status,
               type.isEmpty() ? fb::Value() : fb::Value(type), fvox ? fb::Value(fvox) : fb::Value(),
               checkOff});
    return key;
}

// Makes an open batch for employer E1 with the work period of May 2025. Payments posted to it are
// expected to take that period, beginning 2025-05-01.
int DuesImportDbTest::addCheckOffBatch(const QString &code, const QString &division)
{
    const int key = ++m_nextBatch;
    // The key also serves as deposit number, which keeps the number different from batch to batch.
    m_fx.exec(
        QStringLiteral("INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE, "
                       "BATCH_TYPE_CODE, RECONCILED, BATCH_OWNER, BATCH_DATE, BATCH_PERIOD, "
                       "DIVISION_CODE, EMPLOYER_CODE, WORK_PERIOD_BEGIN, WORK_PERIOD_END, "
                       "PAYMENT_RECEIVED_DATE, CHECK_AMOUNT, DEPOSIT_NUMBER) VALUES (?, ?, "
                       "'DUES CHECK-OFF', 'F', 'BOB', '2025-06-18', '2025-06-30', ?, 'E1', "
                       "'2025-05-01', '2025-05-31', '2025-06-17', 0, ?)"),
        {key, code, division, key});
    // Links the batch to user BOB, who is also its owner.
    m_fx.exec(QStringLiteral("INSERT INTO USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, "
                             "RDB$USER) VALUES (?, 'BOB')"),
              {key});
    return key;
}

// Returns the path of a new file, or an empty string if it cannot be opened.
QString DuesImportDbTest::writeFile(const QByteArray &bytes)
{
    const QString path = m_files.filePath(QStringLiteral("file%1.csv").arg(++m_nextFile));
    QFile out(path);
    // Opened without text translation, so line ends, a byte order mark and invalid encodings reach
    // the reader exactly as the test wrote them.
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    // The file is closed when out goes out of scope, so the bytes are written before the caller
    // uses the path.
    out.write(bytes);
    return path;
}

// Returns the dialog with its lines read and nothing posted, or null when PrepareForImport
// refuses. Callers must check for null before using it.
std::unique_ptr<TImportPaymentDlg> DuesImportDbTest::read(const QByteArray &file,
                                                          TImportFileFormat format, int batch)
{
    auto dialog = std::make_unique<TImportPaymentDlg>(m_fx.module);
    // The hooks answer in place of the source and format dialogs, so the import runs without a
    // user.
    dialog->ChooseTextSource = [] { return true; };
    dialog->ChooseFormat = [format](TImportFileFormat, QString &Note) {
        Note = QStringLiteral("Imported");
        return format;
    };
    // PrepareForImport takes its batch from the current record of a dataset, so the list is opened
    // here and moved to the wanted batch.
    TQuery list;
    list.SetDatabaseName(MainConnectionDatabaseName);
    list.SQL().SetText(
        QStringLiteral("SELECT * FROM TRANSACTION_BATCH ORDER BY TRANSACTION_BATCH_TABLE_ID"));
    list.Open();
    // For a web import batch is 0, which no batch made here has, so the loop runs to the end and
    // leaves the list at Eof.
    while (!list.Eof() &&
           list.FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger() != batch)
        list.Next();
    // The prompts have to be scripted before the call that raises them: first the file choice,
    // then the confirmation, which is expected only when there is a batch.
    m_fx.prompts.expectFile(writeFile(file));
    if (batch)
        m_fx.prompts.expectMessage(mrYes, QStringLiteral("will receive the imported payments"));
    if (!dialog->PrepareForImport(&list))
        return nullptr;
    // Scripted after the preparation has succeeded, so a refused import leaves no unanswered
    // message behind.
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("Import Complete."));
    dialog->DoTheImport();
    return dialog;
}

// Posts the ticked lines, with the two flags choosing whether the members' employer and check-off
// are updated. It can be called again on the same dialog: lines already posted are skipped, and
// LastPost then describes the new run.
void DuesImportDbTest::finish(TImportPaymentDlg &dialog, bool employer, bool checkOff)
{
    dialog.ChooseFinishOptions = [employer, checkOff](bool &UpdateEmployer, bool &UpdateCheckoff) {
        UpdateEmployer = employer;
        UpdateCheckoff = checkOff;
        return true;
    };
    // Answering No keeps the form open, so the caller can still read its lines and post again.
    m_fx.prompts.expectMessage(mrNo, QStringLiteral("Do you want to close the import form?"));
    dialog.bbFinishClick();
}

// Reads a single number, a row count or a generator's value. The value arrives as text, and text
// that is not a whole number would come out as 0.
int DuesImportDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    return m_fx.value(sql, params).toInt();
}

// Counts transactions that have a payment row, voided ones included. A transaction left without
// its payment is not seen here, so failingLineLeavesNoRowAndOthersWhole counts that table
// separately.
int DuesImportDbTest::paymentsOf(int member)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION MT JOIN PAYMENT P ON "
                                "P.TRANSACTION_TABLE_ID = MT.TRANSACTION_TABLE_ID WHERE "
                                "MT.MEMBER_TABLE_ID = ?"),
                 {member});
}

void DuesImportDbTest::initTestCase()
{
    m_fx.setUp();
    // Comes before the first addMember and the first import, so stored and looked-up IDs go
    // through the same service.
    SetGovIdService(&m_ids);
    m_fx.module->SetupHiddenAudit();
    // E1 is the employer that addCheckOffBatch writes into its batches.
    m_fx.exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                             "VALUES ('E1', 'ACME SHIPPING', '1')"));
    m_batch1 = addCheckOffBatch(QStringLiteral("DCO ONE"), QStringLiteral("1"));
    m_batch4 = addCheckOffBatch(QStringLiteral("DCO GOVT"), QStringLiteral("4"));
    m_batch7 = addCheckOffBatch(QStringLiteral("DCO FVOX"), QStringLiteral("7"));
}

void DuesImportDbTest::cleanupTestCase()
{
    // The service object is a member of this test, so the global pointer is cleared before the
    // object goes away.
    SetGovIdService(nullptr);
    m_fx.tearDown();
}

void DuesImportDbTest::init()
{
    m_fx.prompts.clear();
    // A test that ended early may have left its hook in place, and that hook refers to local
    // variables which no longer exist.
    m_fx.module->BeforeServiceStatement = nullptr;
}

// ------------------------------------------------------------------------------ each format

void DuesImportDbTest::formatsImportAndPostOnce_data()
{
    QTest::addColumn<TImportFileFormat>("format");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("batch");
    QTest::addColumn<QStringList>("comments"); // per grid line, in order
    QTest::addColumn<int>("posted");

    // Qt calls this function once for the whole table, whereas the test body runs per row. Adding
    // the members there would repeat their IDs and make the matches ambiguous.
    addMember(QStringLiteral("001-23-4567"), QStringLiteral("4")); // govt, 7-digit ID
    addMember(QStringLiteral("201-00-0001"), QStringLiteral("4"));
    addMember(QStringLiteral("301-00-0001"), QStringLiteral("1"));
    addMember(QStringLiteral("401-00-0001"), QStringLiteral("1"));
    addMember(QStringLiteral("401-00-0002"), QStringLiteral("1"));
    addMember(QStringLiteral("501-00-0001"), QStringLiteral("1"));
    addMember(QStringLiteral("601-00-0001"), QStringLiteral("7"), QStringLiteral("REGULAR"), 601);
    addMember(QStringLiteral("701-00-0001"), QStringLiteral("7"), QStringLiteral("ASSOCIATE"), 701);
    addMember(QStringLiteral("801-00-0001"), QStringLiteral("1"), QString(), 0,
              QStringLiteral("I"));

    // Three lines are shown but two are posted: the last ID belongs to nobody and stays in the
    // grid with its comment.
    QTest::newRow("government") << iffGovt
                                << QByteArray("1234567,DOE,45.50,x,y\n"
                                              "201-00-0001,ROE,12.00,x,y\n"
                                              "999-99-9999,NOBODY,5,x,y\n")
                                << m_batch4 << QStringList{"", "", SNoMatchingSSN} << 2;
    // The inactive member is pointed out in the comment, yet the line is still posted, hence 2.
    QTest::newRow("offshore pension")
        << iffOffPen << QByteArray("301-00-0001,20\r\n801-00-0001,7\r\n") << m_batch1
        << QStringList{"", SNonActive} << 2;
    // The quotes keep the thousands comma inside the amount, so the line has three columns and not
    // four. The zero line matches its member but is not posted.
    QTest::newRow("generic quoted, zero") << iffGeneric
                                          << QByteArray("401-00-0001,\"1,200.00\",25\n"
                                                        "401-00-0002,0,0\n")
                                          << m_batch1 << QStringList{"", SZeroAmount} << 1;
    QTest::newRow("generic with permit") << iffGenericPermit << QByteArray("501-00-0001,30,0,15\n")
                                         << m_batch1 << QStringList{""} << 1;
    // Three lines in the file give two in the grid, because the heading is passed over. Number 701
    // exists but belongs to an associate, which this format does not match.
    QTest::newRow("FVOX member with heading")
        << iffFVOX << QByteArray("Member_ID,DUES,INIT\n601,10,0\n701,10,0\n") << m_batch7
        << QStringList{"", SNoFVOXMatch.arg(701)} << 1;
    // The mirror case: here the associate matches and the regular member 601 is reported as not
    // found.
    QTest::newRow("FVOX associate") << iffAssoc << QByteArray("701,11,0\n601,11,0\n") << m_batch7
                                    << QStringList{"", SNoFVOXMatch.arg(601)} << 1;
}

void DuesImportDbTest::formatsImportAndPostOnce()
{
    QFETCH(TImportFileFormat, format);
    QFETCH(QByteArray, file);
    QFETCH(int, batch);
    QFETCH(QStringList, comments);
    QFETCH(int, posted);

    const auto dialog = read(file, format, batch);
    QVERIFY(dialog);
    QStringList seen;
    for (const ImportLine &line : dialog->Lines())
        seen << line.ImportComment;
    // The whole lists are compared, so a missing or extra line fails as well as a wrong comment.
    QCOMPARE(seen, comments);
    const QString inBatch = QStringLiteral(
        "SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE TRANSACTION_BATCH_TABLE_ID = ?");
    // Several data rows post into the same batch, so the test measures the increase and not the
    // total.
    const int before = count(inBatch, {batch});
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, posted);
    QCOMPARE(dialog->LastPost.Failed, 0);
    QCOMPARE(count(inBatch, {batch}) - before, posted);
    QVERIFY(dialog->SomethingImported);

    // Every posted line is a complete payment of the batch's kind with its pay period.
    for (const ImportLine &line : dialog->Lines()) {
        if (!line.Imported)
            continue;
        // Joins five values into one text so that a single comparison covers them. The first
        // government line, for instance, gives DCKO/DCKO/45.50/T/2025-05-01.
        const QString row = m_fx.value(
            QStringLiteral("SELECT P.PAYMENT_TYPE_CODE || '/' || P.PAYMENT_SOURCE_CODE || '/' || "
                           "P.PAYMENT_AMOUNT || '/' || MT.DUES_CHECK_OFF || '/' || "
                           "CAST(P.PAY_PERIOD_BEGIN AS DATE) FROM MEMBER_TRANSACTION MT JOIN "
                           "PAYMENT P ON P.TRANSACTION_TABLE_ID = MT.TRANSACTION_TABLE_ID WHERE "
                           "MT.MEMBER_TABLE_ID = ? AND MT.TRANSACTION_BATCH_TABLE_ID = ?"),
            {line.MemberTableID, batch});
        QCOMPARE(row, QStringLiteral("DCKO/DCKO/%1/T/2025-05-01").arg(line.Total().toString(2)));
    }
    // The file says 1234567, the stored ID without its two leading zeros; the line must end up
    // with the member's full ID.
    if (format == iffGovt)
        QCOMPARE(dialog->Lines().front().MemberID, QStringLiteral("001-23-4567"));

    // Finish again: nothing more.
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 0);
    // Lines posted by the first run and lines that were not ticked both count as skipped, so the
    // number equals the whole list.
    QCOMPARE(dialog->LastPost.Skipped, int(dialog->Lines().size()));
    QCOMPARE(count(inBatch, {batch}) - before, posted);
}

void DuesImportDbTest::webLinesOneBatchPerDateWithoutCheckOff()
{
    const int a = addMember(QStringLiteral("901-00-0001"), QStringLiteral("1"));
    const int b = addMember(QStringLiteral("901-00-0002"), QStringLiteral("1"));
    const int c = addMember(QStringLiteral("901-00-0003"), QStringLiteral("1"));
    // Neither the dates nor the members are in order, and one member pays twice, so sorting by
    // date and grouping into batches can both be seen.
    const QByteArray file =
        "11,901-00-0002,Bo,Lee,0,30.00,06/03/2025,5001,x,1,,,05/01/2025,05/31/2025\n"
        "12,901-00-0001,Al,Ray,10.00,30.00,06/02/2025,5002,x,1,,,05/01/2025,05/31/2025\n"
        "13,901-00-0003,Cy,Kay,0,30.00,06/04/2025,5003,x,1,,,05/01/2025,05/31/2025\n"
        "14,901-00-0001,Al,Ray,0,15.00,06/03/2025,5004,x,1,,,06/01/2025,06/30/2025\n";
    // Web files come without a batch; posting makes the batches itself.
    const auto dialog = read(file, iffWeb, 0);
    QVERIFY(dialog);
    QCOMPARE(int(dialog->Lines().size()), 4);
    // Kept in order of the date received.
    QCOMPARE(dialog->Lines().front().TransactionDate, QDate(2025, 6, 2));
    // Both update options are on by default, so the missing activities checked at the end are due
    // to the kind of import and not to the options.
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 4);
    // Four lines on three dates must give three open web batches, one for each date.
    for (const QString &name :
         {QStringLiteral("Web payments 6/2/25"), QStringLiteral("Web payments 6/3/25"),
          QStringLiteral("Web payments 6/4/25")}) {
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH WHERE BATCH_CODE = ? "
                                      "AND BATCH_TYPE_CODE = 'WEB' AND RECONCILED = 'F'"),
                       {name}),
                 1);
    }
    // June 3 has two lines, numbers 11 and 14 of the file, and both belong in the one batch.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION MT JOIN "
                                  "TRANSACTION_BATCH B ON B.TRANSACTION_BATCH_TABLE_ID = "
                                  "MT.TRANSACTION_BATCH_TABLE_ID WHERE B.BATCH_CODE = 'Web "
                                  "payments 6/3/25'")),
             2);
    // Member c has a single payment, so the query returns one row. E/O/F stands where a check-off
    // import gives DCKO/DCKO/T.
    QCOMPARE(m_fx.value(QStringLiteral("SELECT P.PAYMENT_TYPE_CODE || '/' || P.PAYMENT_SOURCE_CODE "
                                       "|| '/' || MT.DUES_CHECK_OFF FROM MEMBER_TRANSACTION MT "
                                       "JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = "
                                       "MT.TRANSACTION_TABLE_ID WHERE MT.MEMBER_TABLE_ID = ?"),
                        {c}),
             QStringLiteral("E/O/F"));
    // Card payers are not put on check-off.
    for (const int member : {a, b, c})
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID = ?"),
                  {member}),
            0);
}

// The same two-line file is read under three formats, and the lists say which of the lines finds
// its member.
void DuesImportDbTest::associatesFilter_data()
{
    QTest::addColumn<TImportFileFormat>("format");
    QTest::addColumn<QStringList>("matched"); // ID of each grid line once matched, else ""
    QTest::newRow("generic, associates only")
        << iffGenericAssociates << QStringList{"A01-00-0001", ""};
    QTest::newRow("generic, others only") << iffGeneric << QStringList{"", "A01-00-0002"};
    QTest::newRow("permit ignores the type")
        << iffGenericPermit << QStringList{"A01-00-0001", "A01-00-0002"};
}

void DuesImportDbTest::associatesFilter()
{
    QFETCH(TImportFileFormat, format);
    QFETCH(QStringList, matched);
    // The body runs once per data row. Without this flag the second row would add the same IDs
    // again and the matches would become ambiguous.
    static bool made = false;
    if (!made) {
        made = true;
        addMember(QStringLiteral("111-00-0001"), QStringLiteral("1"), QStringLiteral("ASSOCIATE"));
        addMember(QStringLiteral("111-00-0002"), QStringLiteral("1"), QStringLiteral("REGULAR"));
        // The same IDs in another division never match a division 1 batch.
        addMember(QStringLiteral("111-00-0001"), QStringLiteral("4"), QStringLiteral("ASSOCIATE"));
    }
    // The file is read but not posted, so the next data row does not meet its payments as
    // duplicates.
    const auto dialog = read("111-00-0001,9\n111-00-0002,9\n", format, m_batch1);
    QVERIFY(dialog);
    QCOMPARE(dialog->GenericAssociates, format == iffGenericAssociates);
    QStringList seen;
    // A line without a member has key 0 and is listed as empty, whatever ID the file gave.
    for (const ImportLine &line : dialog->Lines())
        seen << (line.MemberTableID ? line.MemberID : QString());
    // The table writes A01 where the members' IDs begin with 111, so the prefix is changed before
    // comparing.
    for (QString &id : matched)
        id.replace(QStringLiteral("A01"), QStringLiteral("111"));
    QCOMPARE(seen, matched);
}

// ---------------------------------------------------------------------------- sound behaviour

void DuesImportDbTest::ambiguousLastFourIsNotPosted()
{
    // The first two members share the last four digits 4321, while 5555 belongs to one member of
    // the division.
    const int x = addMember(QStringLiteral("121-00-4321"), QStringLiteral("1"));
    const int y = addMember(QStringLiteral("131-00-4321"), QStringLiteral("1"));
    const int z = addMember(QStringLiteral("141-00-5555"), QStringLiteral("1"));
    // IDs starting with 000-00 carry just the last four digits. The first line therefore has two
    // candidates and the second has one.
    const auto dialog = read("000-00-4321,30\n000-00-5555,30\n", iffGeneric, m_batch1);
    QVERIFY(dialog);
    const ImportLine &ambiguous = dialog->Lines().at(0);
    // The comment states the number of candidates, and the line gets neither a member nor a tick,
    // so it cannot be posted to one of them by chance.
    QCOMPARE(ambiguous.ImportComment, SAmbiguousMatch.arg(2));
    QCOMPARE(ambiguous.MemberTableID, 0);
    QVERIFY(!ambiguous.Import);
    QCOMPARE(dialog->Lines().at(1).MemberTableID, z);
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 1);
    // The sum is zero only if neither of the two candidates received the payment.
    QCOMPARE(paymentsOf(x) + paymentsOf(y), 0);
    QCOMPARE(paymentsOf(z), 1);
}

void DuesImportDbTest::reimportFlagsEveryLineAndPostsNothing()
{
    addMember(QStringLiteral("151-00-0001"), QStringLiteral("1"));
    addMember(QStringLiteral("151-00-0002"), QStringLiteral("1"));
    addMember(QStringLiteral("151-00-0003"), QStringLiteral("1"));
    const QByteArray file = "151-00-0001,30,0\n151-00-0002,31,5\n151-00-0003,32,0\n";
    const auto first = read(file, iffGeneric, m_batch1);
    QVERIFY(first);
    finish(*first);
    QCOMPARE(first->LastPost.Imported, 3);
    // Taken after the first posting and compared after the second, so a payment added for
    // whichever member would show.
    const int payments = count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT"));

    // A new dialog reads the same bytes again, so the duplicates can be recognised only from what
    // the first run left in the database.
    const auto again = read(file, iffGeneric, m_batch1);
    QVERIFY(again);
    for (const ImportLine &line : again->Lines()) {
        QCOMPARE(line.ImportComment, SPossibleDuplicate);
        QVERIFY(!line.Import);
    }
    finish(*again);
    QCOMPARE(again->LastPost.Imported, 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT")), payments);

    // A voided payment no longer counts as posted.
    m_fx.exec(QStringLiteral("UPDATE MEMBER_TRANSACTION SET VOIDED = 'T', ADJUSTMENT_CODE = 'V' "
                             "WHERE MEMBER_TABLE_ID = ?"),
              {first->Lines().at(0).MemberTableID});
    const auto third = read(file, iffGeneric, m_batch1);
    QVERIFY(third);
    QVERIFY(third->Lines().at(0).Import);
    QVERIFY(!third->Lines().at(1).Import);
}

void DuesImportDbTest::fileLongerThanALookUpBlock()
{
    // Members are looked up a block of lines at a time: lines on either side of a block's edge,
    // an ID named twice, an unknown one and a posted payment in a later block all come out as
    // line-by-line look-ups would give them.
    std::vector<int> members;
    QByteArray firstFile, secondFile;
    // Members 0 to 59 go into the second file; the first file posts 40 for members 30 to 59
    // beforehand.
    for (int i = 0; i < 60; ++i) {
        const QByteArray id =
            QStringLiteral("612-00-%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
        members.push_back(addMember(QString::fromLatin1(id), QStringLiteral("1")));
        if (i >= 30)
            firstFile += id + ",40,0\n";
        // Member 45 pays another amount this time: not the payment already posted.
        secondFile += id + (i == 45 ? ",41,0\n" : ",40,0\n");
    }
    secondFile += "612-00-0007,40,0\n612-99-0000,40,0\n";
    const auto first = read(firstFile, iffGeneric, m_batch1);
    QVERIFY(first);
    finish(*first);
    QCOMPARE(first->LastPost.Imported, 30);

    const auto second = read(secondFile, iffGeneric, m_batch1);
    QVERIFY(second);
    const std::vector<ImportLine> &lines = second->Lines();
    QCOMPARE(int(lines.size()), 62);
    for (int i = 0; i < 60; ++i) {
        const ImportLine &line = lines.at(size_t(i));
        QCOMPARE(line.MemberTableID, members.at(size_t(i)));
        // True for 30 to 44 and 46 to 59, the lines whose member and amount agree with a posted
        // payment.
        const bool posted = i >= 30 && i != 45;
        QCOMPARE(line.Import, !posted);
        QCOMPARE(line.ImportComment, posted ? SPossibleDuplicate : QString());
    }
    QCOMPARE(lines.at(60).MemberTableID, members.at(7));
    // Member 7 has nothing posted, and being named twice within one file does not untick the
    // second line.
    QVERIFY(lines.at(60).Import);
    QCOMPARE(lines.at(61).MemberTableID, 0);
    QCOMPARE(lines.at(61).ImportComment, SNoMatchingSSN);
}

void DuesImportDbTest::wholeDivisionReadMatchesAsTheBlocks_data()
{
    QTest::addColumn<TImportFileFormat>("format");
    QTest::newRow("generic, others only") << iffGeneric;
    QTest::newRow("generic, associates only") << iffGenericAssociates;
    QTest::newRow("permit ignores the type") << iffGenericPermit;
    QTest::newRow("FVOX members") << iffFVOX;
    QTest::newRow("FVOX associates") << iffAssoc;
}

// Reads one file twice, first with a small member table and then with a large one, and requires
// equal lines. Afterwards it checks the first result against known answers, since two equal
// results could both be wrong.
void DuesImportDbTest::wholeDivisionReadMatchesAsTheBlocks()
{
    // A file naming a large share of the member table reads its division's members whole; the
    // same file against a table three times its size looks its keys up in blocks. Both give
    // each line the same member and comments: a key named twice, a member named by its full
    // ID, by its seven digits and by its last four, two members sharing a key, a key stored
    // with trailing blanks, the key in another division only, an unknown key, the type filter.
    QFETCH(TImportFileFormat, format);
    // FVOX files find members of division 7 by number, the others find members of division 1 by
    // ID. The rest of the test follows from this choice.
    const bool fvox = IsFVOXFormat(format);
    const bool associates = format == iffGenericAssociates || format == iffAssoc;
    const bool anyType = format == iffGenericPermit;
    const QString division = fvox ? QStringLiteral("7") : QStringLiteral("1");
    // The key the next addMember will give. Members from here upwards belong to this data row.
    const int firstMember = m_nextMember + 1;
    // Runs on an early return too. Without the deletion the filler rows would remain, and the next
    // data row would start with a table too large for the whole read.
    const auto cleanUp = qScopeGuard([&] {
        m_fx.exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID >= ?"), {firstMember});
    });
    // Member i: every fifth an associate, every seventh other one without a type. The odd
    // cases below take the type the file's format looks for.
    const auto typeOf = [](int i) {
        // The test for five comes first, so 35 is an associate and 7 and 14 have no type.
        return i % 5 == 0   ? QStringLiteral("ASSOCIATE")
               : i % 7 == 0 ? QString()
                            : QStringLiteral("REGULAR");
    };
    const QString fitting = associates ? QStringLiteral("ASSOCIATE") : QStringLiteral("REGULAR");
    const auto id = [](int i) {
        return QStringLiteral("815-00-%1").arg(i, 4, 10, QLatin1Char('0'));
    };
    // The index goes into both the ID and the FVOX number. Member 3 is 815-00-0003 and 81503, so
    // the cases can be described once for both kinds of file.
    const auto member = [&](int i, const QString &type, const QString &inDivision) {
        return addMember(id(i), inDivision, type, 81500 + i);
    };
    QByteArray file;
    const auto line = [&](int i) {
        file += (fvox ? QByteArray::number(81500 + i) : id(i).toLatin1()) + ",40,0\n";
    };
    std::map<int, int> keyOf;
    for (int i = 0; i < 110; ++i) {
        keyOf[i] = member(i, typeOf(i), division);
        line(i);
    }
    line(3); // named twice
    member(211, fitting, division);
    member(211, fitting, division);
    line(211);
    member(212, fitting, QStringLiteral("4"));
    line(212);
    line(299); // nobody
    const int blanks = member(213, fitting, division);
    m_fx.exec(QStringLiteral("UPDATE MEMBER SET E_MEMBER_ID = E_MEMBER_ID || '   ' WHERE "
                             "MEMBER_TABLE_ID = ?"),
              {blanks});
    line(213);
    int seven = 0;
    if (fvox) {
        file += "x12,40,0\n";
    } else {
        seven = addMember(QStringLiteral("008-15-7705"), division, fitting);
        file += "8157705,40,0\n008-15-7705,41,0\n000-00-0097,42,0\n";
    }
    // The 110 numbered members, the keys 211, 212, 299 and 213, and one for what follows. The
    // repeated 3 adds none. Keep this in step with the lines above.
    const int keys = 115;
    // Guards the test's own premise: with a larger table both reads would go by blocks, and the
    // comparison would set one method against itself.
    QVERIFY2(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER")) <= ImportWholeReadShare * keys,
             "the member table is too large for a whole read");
    const int batch = fvox ? m_batch7 : m_batch1;
    // Nothing is posted between the two reads, so differences can come only from the way the
    // members are looked up.
    const auto whole = read(file, format, batch);
    QVERIFY(whole);

    // Members of another division swell the table beyond the whole read's share.
    {
        // One prepared statement in one transaction keeps the many inserts quick.
        fb::Transaction t(m_fx.admin);
        fb::Statement add(m_fx.admin, t,
                          QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                         "MEMBER_DIVISION_CODE, MEMBER_STATUS_CODE) VALUES (?, "
                                         "?, '9', 'A')"));
        // The table already holds members, so adding share times keys more takes it over the limit
        // whatever its size was. The fillers are in division 9 and have no encrypted ID or FVOX
        // number.
        for (int i = 0; i < ImportWholeReadShare * keys; ++i) {
            // Keys come from the same counter, so the guard's lower bound covers the filler rows
            // as well.
            add.setValues({++m_nextMember, QStringLiteral("9%1").arg(i)});
            add.execute();
        }
        // The second read sees the fillers only once they are committed.
        t.commit();
    }
    const auto blocks = read(file, format, batch);
    QVERIFY(blocks);

    const std::vector<ImportLine> &a = whole->Lines();
    const std::vector<ImportLine> &b = blocks->Lines();
    QCOMPARE(a.size(), b.size());
    // Collects the values a look-up fills in, so a failed comparison shows the whole line and not
    // just the first difference.
    const auto seen = [](const ImportLine &l) {
        return QStringList{QString::number(l.LineNumber),
                           QString::number(l.MemberTableID),
                           l.MemberID,
                           l.Import ? QStringLiteral("T") : QStringLiteral("F"),
                           l.ImportComment,
                           l.DuesCheckOff,
                           l.CurrentEmployerCode,
                           l.CurrentEmployerName};
    };
    for (size_t i = 0; i < a.size(); ++i)
        QCOMPARE(seen(a[i]), seen(b[i]));

    // And what both give is right.
    const auto fits = [&](int i) { return anyType || (i % 5 == 0) == associates; };
    for (int i = 0; i < 110; ++i)
        QCOMPARE(a[size_t(i)].MemberTableID, fits(i) ? keyOf[i] : 0);
    QCOMPARE(a[110].MemberTableID, fits(3) ? keyOf[3] : 0);
    QCOMPARE(a[111].ImportComment, SAmbiguousMatch.arg(2));
    // Index 212 has the FVOX number 81500 + 212 = 81712; 299 gives 81799 below.
    QCOMPARE(a[112].ImportComment, fvox ? SNoFVOXMatch.arg(81712) : SNoMatchingSSN);
    QCOMPARE(a[113].ImportComment, fvox ? SNoFVOXMatch.arg(81799) : SNoMatchingSSN);
    // The blanks appended to the stored key must not keep the member from being found.
    QCOMPARE(a[114].MemberTableID, blanks);
    if (fvox) {
        QCOMPARE(a[115].ImportComment, SNoFVOXMatch.arg(QStringLiteral("x12")));
    } else {
        QCOMPARE(a[115].MemberTableID, seven);
        QCOMPARE(a[116].MemberTableID, seven);
        // The last four digits 0097 lead to member 97 only where its type, regular, is accepted.
        QCOMPARE(a[117].MemberTableID, fits(97) ? keyOf[97] : 0);
    }
}

void DuesImportDbTest::matchedLinesCarryTheirEmployersName()
{
    // Each matched line carries its member's employer and that employer's name, as the
    // employer activity of the finish states it; codes shared by several lines, a code with
    // no employer row and no employer at all, in both kinds of look-up (government ID, FVOX).
    m_fx.exec(QStringLiteral("INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                             "VALUES ('E2', 'BAY FREIGHT', '1')"));
    // An employer code to store on the member and the name expected on the line; a null code
    // stands for no employer.
    struct Case
    {
        const char *employer, *name;
    };
    // E2 comes twice and not in a row, so a name fetched once must reach both lines. GONE has no
    // employer row, and its line keeps the code with an empty name.
    const Case cases[] = {{"E2", "BAY FREIGHT"},
                          {"E1", "ACME SHIPPING"},
                          {"E2", "BAY FREIGHT"},
                          {"GONE", ""},
                          {nullptr, ""}};
    const auto setEmployer = [this](int member, const char *code) {
        m_fx.exec(QStringLiteral("UPDATE MEMBER SET EMPLOYER_CODE = ? WHERE MEMBER_TABLE_ID = ?"),
                  {code ? fb::Value(QString::fromLatin1(code)) : fb::Value(), member});
    };
    QByteArray idFile, fvoxFile;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString id = QStringLiteral("713-00-%1").arg(i, 4, 10, QLatin1Char('0'));
        // Case i goes to one member of division 1 and one of division 7. Both employers belong to
        // division 1, so the FVOX lines also show that the name does not depend on the member's
        // division.
        setEmployer(addMember(id, QStringLiteral("1")), cases[i].employer);
        setEmployer(addMember(QStringLiteral("714-00-%1").arg(i, 4, 10, QLatin1Char('0')),
                              QStringLiteral("7"), QString(), 71300 + i),
                    cases[i].employer);
        idFile += id.toLatin1() + ",40,0\n";
        fvoxFile += QByteArray::number(71300 + i) + ",40,0\n";
    }
    for (const auto &[format, file, batch] :
         {std::tuple{iffGeneric, idFile, m_batch1}, std::tuple{iffFVOX, fvoxFile, m_batch7}}) {
        const auto dialog = read(file, format, batch);
        QVERIFY(dialog);
        const std::vector<ImportLine> &lines = dialog->Lines();
        QCOMPARE(int(lines.size()), int(std::size(cases)));
        for (size_t i = 0; i < lines.size(); ++i) {
            QVERIFY(lines[i].MemberTableID > 0);
            // fromLatin1 turns the null code into a null string, which compares equal to an empty
            // one.
            QCOMPARE(lines[i].CurrentEmployerCode, QString::fromLatin1(cases[i].employer));
            QCOMPARE(lines[i].CurrentEmployerName, QString::fromLatin1(cases[i].name));
        }
    }
}

void DuesImportDbTest::failingLineLeavesNoRowAndOthersWhole()
{
    QList<int> members;
    QByteArray file;
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("161-00-000%1").arg(i);
        members << addMember(id, QStringLiteral("1"), QString(), 0, QStringLiteral("A"),
                             QStringLiteral("F"));
        file += id.toLatin1() + ",40,0\n";
    }
    const auto dialog = read(file, iffGeneric, m_batch1);
    QVERIFY(dialog);
    int line = 0, statements = 0;
    // Called as a line begins. Restarting the count there ties the injected failure to a statement
    // within the line and not within the run.
    dialog->LineStarted = [&](int LineNumber) {
        line = LineNumber;
        statements = 0;
    };
    // The third line fails after its transaction row is written.
    m_fx.module->BeforeServiceStatement = [&] {
        if (line == 3 && ++statements == 3)
            throw txtest::InjectedFailure();
    };
    finish(*dialog);
    // Taken off before the second finish, which would otherwise hit the same failure, and before
    // the captured locals go out of scope.
    m_fx.module->BeforeServiceStatement = nullptr;
    QCOMPARE(dialog->LastPost.Imported, 4);
    QCOMPARE(dialog->LastPost.Failed, 1);
    QVERIFY(dialog->LastPost.Failures.at(0).startsWith(QStringLiteral("Line 3 was not posted")));
    for (int i = 0; i < 5; ++i) {
        const int member = members.at(i);
        const int expected = i == 2 ? 0 : 1;
        QCOMPARE(paymentsOf(member), expected);
        // Counted without the join to PAYMENT, so a transaction row left behind by the failed line
        // would show up here.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION WHERE "
                                      "MEMBER_TABLE_ID = ?"),
                       {member}),
                 expected);
        // A posted line writes one charge for its single amount, and the failed line must leave
        // none.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = ?"),
                       {member}),
                 expected);
        // The check-off and employer activities belong to the line's unit.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY WHERE "
                                      "MEMBER_TABLE_ID = ?"),
                       {member}) > 0,
                 expected == 1);
    }
    QVERIFY(!dialog->Lines().at(2).Imported);
    // The failed line can be posted by another Finish.
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 1);
    QCOMPARE(paymentsOf(members.at(2)), 1);
}

void DuesImportDbTest::fileTakesItsTransactionNumbersInLineOrder()
{
    // Numbers given back are kept for reuse.
    m_fx.exec(QStringLiteral("UPDATE GENERATOR_NUM SET REUSE_DISCARDS = 'T' WHERE "
                             "GENERATOR_CODE = 'T'"));
    // Puts the setting back on an early return too, so that later tests run with the setting they
    // expect.
    const th::ScopeGuard restore([this] {
        m_fx.exec(QStringLiteral("UPDATE GENERATOR_NUM SET REUSE_DISCARDS = 'F' WHERE "
                                 "GENERATOR_CODE = 'T'"));
    });
    // An increment of 0 reads the generator without taking a number.
    const int before = count(QStringLiteral("SELECT GEN_ID(G_T_1, 0) FROM RDB$DATABASE"));
    QList<int> members;
    QByteArray file;
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("162-00-000%1").arg(i);
        members << addMember(id, QStringLiteral("1"));
        file += id.toLatin1() + ",40,0\n";
    }
    const auto dialog = read(file, iffGeneric, m_batch1);
    QVERIFY(dialog);
    int line = 0, statements = 0;
    dialog->LineStarted = [&](int LineNumber) {
        line = LineNumber;
        statements = 0;
    };
    // The third line fails after its transaction row is written.
    m_fx.module->BeforeServiceStatement = [&] {
        if (line == 3 && ++statements == 3)
            throw txtest::InjectedFailure();
    };
    finish(*dialog);
    m_fx.module->BeforeServiceStatement = nullptr;
    QCOMPARE(dialog->LastPost.Imported, 4);
    const auto numberOf = [&](int member) {
        return count(QStringLiteral("SELECT CAST(TRANSACTION_NUMBER AS INTEGER) FROM "
                                    "MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = ?"),
                     {member});
    };
    // One number per line of the file, in line order; the failed line's number is unused.
    for (const int i : {0, 1, 3, 4})
        QCOMPARE(numberOf(members.at(i)), before + i + 1);
    // The generator moved by five although four lines were posted, so the failed line's number was
    // really taken.
    QCOMPARE(count(QStringLiteral("SELECT GEN_ID(G_T_1, 0) FROM RDB$DATABASE")), before + 5);
    // ... and given back: the line posted later takes it, and no number is missing.
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 1);
    // With 100 as the start this is 103. The generator's next number, 106, would mean the returned
    // one had been passed over.
    QCOMPARE(numberOf(members.at(2)), before + 3);
    // The returned number has left the reuse table, so it cannot be handed out a second time.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM GENERATOR_REUSE WHERE GENERATOR_CODE = "
                                  "'T'")),
             0);
}

void DuesImportDbTest::batchStaysLockedOpenThroughTheRun()
{
    // Closed at the end of the test, so it must not be one of the shared batches.
    const int batch = addCheckOffBatch(QStringLiteral("DCO HELD"), QStringLiteral("1"));
    QList<int> members;
    QByteArray file;
    for (int i = 1; i <= 3; ++i) {
        const QString id = QStringLiteral("163-00-000%1").arg(i);
        members << addMember(id, QStringLiteral("1"));
        file += id.toLatin1() + ",40,0\n";
    }
    const auto dialog = read(file, iffGeneric, batch);
    QVERIFY(dialog);
    const QString close = QStringLiteral(
        "UPDATE TRANSACTION_BATCH SET RECONCILED = 'T' WHERE TRANSACTION_BATCH_TABLE_ID = ?");
    // The first line fails after its first rows are written, and their writes are undone; as
    // the second starts another workstation tries to close the batch, which the run holds.
    int line = 0, statements = 0;
    bool closedMeanwhile = false;
    dialog->LineStarted = [&](int LineNumber) {
        line = LineNumber;
        statements = 0;
        if (LineNumber != 2)
            return;
        // A refused update arrives as an exception and leaves the flag false; only an update that
        // went through sets it.
        try {
            m_fx.exec(close, {batch});
            closedMeanwhile = true;
        } catch (const Exception &) {
            // Locked: as it should be.
        }
    };
    m_fx.module->BeforeServiceStatement = [&] {
        if (line == 1 && ++statements == 3)
            throw txtest::InjectedFailure();
    };
    finish(*dialog);
    m_fx.module->BeforeServiceStatement = nullptr;
    // This hook refers to locals of the test and would try to close the batch again, so it is
    // removed before the second run.
    dialog->LineStarted = nullptr;
    QVERIFY(!closedMeanwhile);
    QCOMPARE(dialog->LastPost.Imported, 2);
    QCOMPARE(dialog->LastPost.Failed, 1);

    // Closed once the run is over, the batch takes no more: the failed line fails again.
    m_fx.exec(close, {batch});
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 0);
    QCOMPARE(dialog->LastPost.Failed, 1);
    // The failure text is the line's number followed by the reason the payment was refused.
    QCOMPARE(dialog->LastPost.Failures.at(0),
             import_messages::SLineFailed.arg(1).arg(payment_messages::SBatchClosed.arg(batch)));
    QCOMPARE(paymentsOf(members.at(0)), 0);
}

void DuesImportDbTest::manualMatchTakesTheMembersValues()
{
    // The member is already on check-off and gets employer E1 below, the same as the batch, so
    // posting has nothing to change on the member.
    const int member = addMember(QStringLiteral("171-00-0001"), QStringLiteral("1"), QString(), 0,
                                 QStringLiteral("A"), QStringLiteral("T"));
    m_fx.exec(QStringLiteral("UPDATE MEMBER SET EMPLOYER_CODE = 'E1' WHERE MEMBER_TABLE_ID = ?"),
              {member});
    // The file's ID differs from the member's in its last digit, so the line starts without a
    // match.
    const auto dialog = read("171-00-0009,30,0\n", iffGeneric, m_batch1);
    QVERIFY(dialog);
    QCOMPARE(dialog->Lines().at(0).ImportComment, SNoMatchingSSN);
    // Stands in for the user's choice in the member search.
    dialog->PickMember = [member](const ImportLine &) { return member; };
    m_fx.prompts.expectMessage(mrYes, QStringLiteral("You have selected to match Tallyhall : DOE"));
    m_fx.prompts.expectMessage(mrOk, SFlagChanged);
    dialog->MatchCurrentLine();
    // Matching by hand must replace the ID from the file with the member's own and fill in
    // check-off and employer. It also ticks the line and clears its comment, which finish depends
    // on.
    const ImportLine &line = dialog->Lines().at(0);
    QCOMPARE(line.MemberTableID, member);
    QCOMPARE(line.MemberID, QStringLiteral("171-00-0001"));
    QCOMPARE(line.DuesCheckOff, QStringLiteral("T"));
    QCOMPARE(line.CurrentEmployerCode, QStringLiteral("E1"));
    QVERIFY(line.Import);
    QVERIFY(line.ImportComment.isEmpty());
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 1);
    // Already on check-off with the batch's employer: no activity is recorded.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_ACTIVITY WHERE MEMBER_TABLE_ID = ?"),
                   {member}),
             0);
}

void DuesImportDbTest::malformedFiles_data()
{
    QTest::addColumn<TImportFileFormat>("format");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("posted");
    QTest::addColumn<QString>("comment"); // of the first grid line with one

    // Both IDs exist in division 1, so lines for that division are refused for their content and
    // not for want of a member.
    addMember(QStringLiteral("181-00-0001"), QStringLiteral("1"));
    addMember(QStringLiteral("181-00-0002"), QStringLiteral("1"));
    QByteArray garbage;
    // 37 is odd, so 256 steps in a row give each byte value once; the 4096 bytes repeat that cycle
    // 16 times and are the same in each run.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 37 + 11) % 256);
    // -1 rows: the file is refused before any line is read.
    QTest::newRow("binary garbage") << iffGeneric << garbage << -1 << 0 << QString();
    // The expected text is just the start of the comment, because the refused value itself is two
    // million digits long.
    QTest::newRow("2 MB single line")
        << iffGeneric << QByteArray("181-00-0001,") + QByteArray(2 * 1024 * 1024, '9') << 1 << 0
        << QStringLiteral("Invalid value for DUES_PAYMENT_AMOUNT : 9");
    // The file ends with an empty line after the second member, and that must not become a third
    // row.
    QTest::newRow("mixed line ends")
        << iffOffPen << QByteArray("181-00-0001,5\r\n181-00-0002,6\n\r\n") << 2 << 2 << QString();
    // The literal is split after the mark because the digits of the ID would otherwise be read as
    // part of the hex escape. The member is in division 1 and this batch in division 4, so the
    // line matches nobody; the point is the name.
    QTest::newRow("BOM and UTF-8 name") << iffGovt
                                        << QByteArray("\xEF\xBB\xBF"
                                                      "181-00-0001,M\xC3\x9CLLER,5,x,y\n")
                                        << 1 << 0 << SNoMatchingSSN;
    // The single byte DC is not valid UTF-8 in this place, so the reader has to fall back to
    // Windows-1252 to get the same name as in the case above.
    QTest::newRow("Windows-1252 name")
        << iffGovt << QByteArray("181-00-0001,M\xDCLLER,5,x,y\n") << 1 << 0 << SNoMatchingSSN;
    // Quoted, 12,50 is one column, and it is refused instead of being read as 1250. The exponent
    // on the second line is refused too.
    QTest::newRow("decimal comma and exponent")
        << iffGeneric << QByteArray("181-00-0001,\"12,50\"\n181-00-0002,1e3\n") << 2 << 0
        << QStringLiteral("Invalid value for DUES_PAYMENT_AMOUNT : 12,50");
    // 13 cannot be a month, so the date is refused and not read with day and month exchanged.
    QTest::newRow("bad web date") << iffWeb
                                  << QByteArray("1,181-00-0001,A,B,0,30,13/45/2025,7,x,1,,\n") << 1
                                  << 0
                                  << QStringLiteral(
                                         "Invalid value for TRANSACTION_DATE : 13/45/2025");
    // The second line ends after the ID. It is reported with its line number while the complete
    // line before it is still posted.
    QTest::newRow("truncated lines")
        << iffGenericPermit << QByteArray("181-00-0001,7,0,1\n181-00-0002\n") << 2 << 1
        << QStringLiteral("Line 2 has 1 column(s); this format needs 2");
}

void DuesImportDbTest::malformedFiles()
{
    QFETCH(TImportFileFormat, format);
    QFETCH(QByteArray, file);
    QFETCH(int, rows);
    QFETCH(int, posted);
    QFETCH(QString, comment);

    // Amounts of these files differ from every other test's, so no duplicate guard interferes.
    const int batch = format == iffGovt ? m_batch4 : format == iffWeb ? 0 : m_batch1;
    // The exception leaves read(), so there is no dialog to inspect; what can be checked is that
    // no payment was written.
    if (rows < 0) {
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT"));
        QVERIFY_THROWS_EXCEPTION(ETextFileEncoding, read(file, format, batch));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT")), before);
        return;
    }
    const auto dialog = read(file, format, batch);
    QVERIFY(dialog);
    if (rows >= 0)
        QCOMPARE(int(dialog->Lines().size()), rows);
    QString first;
    // Keeps the first comment that is not empty, so a good line ahead of the bad one does not hide
    // it.
    for (const ImportLine &line : dialog->Lines()) {
        if (first.isEmpty())
            first = line.ImportComment;
        // A line that was not read whole is never ticked.
        QVERIFY(!line.Unreadable || !line.Import);
    }
    // Compares the beginning only, since a comment may repeat a very long value from the file.
    QVERIFY2(first.startsWith(comment), qPrintable(first));
    const int payments = count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT"));
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, posted);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT")) - payments, posted);
    // Both encodings of the name must come out as the same text.
    if (format == iffGovt)
        QCOMPARE(dialog->Lines().at(0).LastName, QString::fromUtf8("MÜLLER"));
}

void DuesImportDbTest::refusedAmountsAreReportedAndNotPosted()
{
    // Every amount column goes through the strict reader: a line with any text that is no
    // amount is shown with its number and text, never ticked, and posts nothing.
    const QStringList amounts = {
        QStringLiteral("$1,250.00"), QStringLiteral("=100+200"), QStringLiteral("1/2/2024"),
        QStringLiteral("0x10"),      QStringLiteral("12 50"),    QString::fromUtf8("\u0661\u0662"),
        QStringLiteral("$"),         QStringLiteral("N/A"),      QStringLiteral("0.001"),
        QStringLiteral("1.250,00"),  QStringLiteral("2,075.5")};
    QByteArray file;
    QList<int> members;
    for (int i = 0; i < amounts.size(); ++i) {
        // Numbered from 1, so the last digits of the ID equal the line number.
        const QString id = QStringLiteral("191-00-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        members << addMember(id, QStringLiteral("1"));
        // The initiation column holds the text, so the dues column alone would post.
        file += (id + QStringLiteral(",3,\"") + amounts.at(i) + QStringLiteral("\"\r\n")).toUtf8();
    }
    const auto dialog = read(file, iffGeneric, m_batch1);
    QVERIFY(dialog);
    QCOMPARE(int(dialog->Lines().size()), int(amounts.size()));
    // Only $1,250.00 and 2,075.5 are amounts: a leading dollar sign, thousands commas and a single
    // decimal are accepted. The neighbouring 1.250,00, with the separators exchanged, is not.
    const auto good = [](int i) { return i == 0 || i == 10; };
    for (int i = 0; i < amounts.size(); ++i) {
        const ImportLine &line = dialog->Lines().at(i);
        QCOMPARE(line.LineNumber, i + 1);
        QCOMPARE(line.Unreadable, !good(i));
        QCOMPARE(line.Import, good(i));
        if (!good(i))
            QCOMPARE(line.ImportComment,
                     QStringLiteral("Invalid value for INIT_PAYMENT_AMOUNT : ") + amounts.at(i));
    }
    // The accepted texts must also give the right value, not merely be let through.
    QCOMPARE(dialog->Lines().at(0).InitAmount.toString(2), QStringLiteral("1250.00"));
    QCOMPARE(dialog->Lines().at(10).InitAmount.toString(2), QStringLiteral("2075.50"));
    finish(*dialog);
    QCOMPARE(dialog->LastPost.Imported, 2);
    for (int i = 0; i < members.size(); ++i)
        QCOMPARE(paymentsOf(members.at(i)), good(i) ? 1 : 0);
}

// ------------------------------------------------------------------------------- batch dates

namespace {

// Screenshots go to the folder TH_SCREENSHOT_DIR names, when it is set.
void saveShot(QWidget &widget, const QString &name)
{
    // Without the variable nothing is written, so ordinary runs leave no files behind.
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Creates missing parent folders as well, and does no harm when the folder exists.
    QDir().mkpath(dir);
    QVERIFY(widget.grab().save(QDir(dir).filePath(name)));
}

// Adds a payment for the member with the given number of dues charges and returns its key. With 0
// it gets one charge of another code, so the payment has a charge but no dues. The caller's charge
// counter is raised for each row, and the tests start it at 90000, 91000 and 92000 so that keys do
// not meet.
int addDuesPayment(txtest::Fixture &fx, int member, int batch, int duesLines, int &nextCharge)
{
    const int payment = fx.addPayment(member, batch, QStringLiteral("N%1").arg(member), 0);
    // The time of 10:30 makes an untouched period easy to tell from one written by the date
    // change, which has midnight.
    fx.exec(QStringLiteral("UPDATE PAYMENT SET PAY_PERIOD_BEGIN = '2025-01-01 10:30:00', "
                           "PAY_PERIOD_END = '2025-01-31 10:30:00' WHERE PAYMENT_TABLE_ID = ?"),
            {payment});
    // At least one charge is written, even when no dues are asked for.
    for (int i = 0; i < std::max(duesLines, 1); ++i)
        fx.exec(QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                               "CHARGE_AMOUNT, TRANSACTION_TABLE_ID, PAYMENT_TABLE_ID, APPLIED) "
                               "VALUES (?, ?, ?, 25, ?, ?, 'T')"),
                {++nextCharge, member, duesLines ? QStringLiteral("A") : QStringLiteral("2"),
                 payment, payment});
    return payment;
}

} // namespace

void DuesImportDbTest::batchDatesUpdateOncePerPayment()
{
    int nextCharge = 90000;
    const int batch = m_fx.addBatch(QStringLiteral("DATES"));
    const int two = addDuesPayment(
        m_fx, addMember(QStringLiteral("191-00-0001"), QStringLiteral("1")), batch, 2, nextCharge);
    const int one = addDuesPayment(
        m_fx, addMember(QStringLiteral("191-00-0002"), QStringLiteral("1")), batch, 1, nextCharge);
    const int none = addDuesPayment(
        m_fx, addMember(QStringLiteral("191-00-0003"), QStringLiteral("1")), batch, 0, nextCharge);
    TSQLConnection &connection = *m_fx.module->DatabaseYvq->GetUpdateDataBase();
    const std::vector<BatchDuesRow> rows = LoadBatchDues(connection, batch);
    // One row for each dues charge: two of the first payment, one of the second, none of the
    // third.
    QCOMPARE(int(rows.size()), 3);
    // The first payment's two rows shrink to one key, and the order of the rows is kept.
    QCOMPARE(BatchDuesPayments(rows), (std::vector<int>{two, one}));
    // The result counts payments, so it is 2 although there are three dues rows.
    QCOMPARE(UpdateBatchPayPeriod(connection, BatchDuesPayments(rows), QDate(2025, 3, 1),
                                  QDate(2025, 3, 31)),
             2);
    const QString period = QStringLiteral(
        "SELECT PAY_PERIOD_BEGIN || ' ' || PAY_PERIOD_END FROM PAYMENT WHERE PAYMENT_TABLE_ID = ?");
    QCOMPARE(m_fx.value(period, {two}),
             QStringLiteral("2025-03-01 00:00:00.0000 2025-03-31 00:00:00.0000"));
    QCOMPARE(m_fx.value(period, {one}), m_fx.value(period, {two}));
    // The payment without dues keeps its old dates, time included.
    QCOMPARE(m_fx.value(period, {none}),
             QStringLiteral("2025-01-01 10:30:00.0000 2025-01-31 10:30:00.0000"));
}

void DuesImportDbTest::batchDatesFailureChangesNothing()
{
    int nextCharge = 91000;
    const int batch = m_fx.addBatch(QStringLiteral("DATES2"));
    for (int i = 1; i <= 3; ++i)
        addDuesPayment(m_fx, addMember(QStringLiteral("192-00-000%1").arg(i), QStringLiteral("1")),
                       batch, 1, nextCharge);
    TSQLConnection &connection = *m_fx.module->DatabaseYvq->GetUpdateDataBase();
    const std::vector<int> payments = BatchDuesPayments(LoadBatchDues(connection, batch));
    int statements = 0;
    // The callback throws on its third call, when the update is already under way, so the earlier
    // changes have to be undone.
    QVERIFY_THROWS_EXCEPTION(
        txtest::InjectedFailure,
        UpdateBatchPayPeriod(connection, payments, QDate(2025, 3, 1), QDate(2025, 3, 31), 1, [&] {
            if (++statements == 3)
                throw txtest::InjectedFailure();
        }));
    // All three payments must still have the old start with its 10:30, so not even the first one
    // may keep a new date.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PAYMENT P JOIN MEMBER_TRANSACTION MT ON "
                                  "MT.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID WHERE "
                                  "MT.TRANSACTION_BATCH_TABLE_ID = ? AND P.PAY_PERIOD_BEGIN = "
                                  "'2025-01-01 10:30:00'"),
                   {batch}),
             3);
}

void DuesImportDbTest::batchDatesDialog()
{
    int nextCharge = 92000;
    TSQLConnection &connection = *m_fx.module->DatabaseYvq->GetUpdateDataBase();
    const int empty = m_fx.addBatch(QStringLiteral("NO DUES"));
    {
        TfrmChangeBatchDates dialog(connection);
        // A batch without dues is refused as soon as it is set, before the dialog is shown.
        QVERIFY_THROWS_EXCEPTION(Exception, dialog.SetBatchID(empty));
    }
    const int batch = m_fx.addBatch(QStringLiteral("DATES3"));
    const int payment = addDuesPayment(
        m_fx, addMember(QStringLiteral("193-00-0001"), QStringLiteral("1")), batch, 2, nextCharge);
    TfrmChangeBatchDates dialog(connection);
    dialog.SetBatchID(batch);
    // The picker starts from the period stored on the batch's payments and drops the time.
    QCOMPARE(dialog.PaidFromPicker->date(), QDate(2025, 1, 1));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    saveShot(dialog, QStringLiteral("batch_dates.png"));
    // Nothing has been changed yet, so there is nothing to update; changing one of the dates is
    // enough to enable the button.
    QVERIFY(!dialog.btnUpdate->isEnabled());
    dialog.PaidThruPicker->setDate(QDate(2025, 2, 28));
    QVERIFY(dialog.btnUpdate->isEnabled());
    // Cancel at the question writes nothing.
    m_fx.prompts.expectMessage(mrCancel, QStringLiteral("Please confirm that you want to change "
                                                        "all transactions in batch %1.")
                                             .arg(batch));
    dialog.actUpdateExecute();
    // The stored end is still January 31 after the cancelled question.
    QVERIFY(
        m_fx.value(QStringLiteral("SELECT PAY_PERIOD_END FROM PAYMENT WHERE PAYMENT_TABLE_ID = ?"),
                   {payment})
            .startsWith(QStringLiteral("2025-01-31")));
    // Only the end date was changed, so the start in the message is the one loaded from the
    // payment.
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("The new Pay Period start date will be "
                                                    "01/01/2025 and the new Pay Period end date "
                                                    "will be 02/28/2025"));
    // The batch has one payment with two dues charges, and the message speaks of 2. It is not the
    // number of payments that UpdateBatchPayPeriod returns.
    m_fx.prompts.expectMessage(mrOk, QStringLiteral("2 Transaction(s) successfully updated."));
    dialog.actUpdateExecute();
    QCOMPARE(
        m_fx.value(QStringLiteral("SELECT PAY_PERIOD_END FROM PAYMENT WHERE PAYMENT_TABLE_ID = ?"),
                   {payment}),
        QStringLiteral("2025-02-28 00:00:00"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void DuesImportDbTest::formatDialog()
{
    TImportFileFormatDlg dialog(iffGeneric);
    // Generic payments for associates have no entry of their own; the check box turns the generic
    // entry into that format.
    QCOMPARE(dialog.FormatList->count(), 7);
    QCOMPARE(dialog.FormatList->currentItem()->text(), QStringLiteral("Generic Payments"));
    QVERIFY(!dialog.cbAssociatesOnly->isHidden());
    QVERIFY(dialog.NoteEdit->text().isEmpty());
    dialog.cbAssociatesOnly->setChecked(true);
    QCOMPARE(dialog.Chosen(), iffGenericAssociates);
    // Rows count from 0, so this is the sixth entry.
    dialog.FormatList->setCurrentRow(5);
    QCOMPARE(dialog.Chosen(), iffFVOX);
    // Choosing this format fills in a note, while the generic format started with an empty one.
    QCOMPARE(dialog.NoteEdit->text(), QStringLiteral("FVOX member payment"));
    // The box is still ticked but hidden, and the tick did not turn FVOX into another format.
    QVERIFY(dialog.cbAssociatesOnly->isHidden());
    TImportFileFormatDlg web(iffWeb);
    QCOMPARE(web.Chosen(), iffWeb);
    QCOMPARE(web.NoteEdit->text(), QStringLiteral("Web payment"));
    QVERIFY(web.cbAssociatesOnly->isHidden());
}

void DuesImportDbTest::screenshot()
{
    addMember(QStringLiteral("194-00-0001"), QStringLiteral("1"), QString(), 0, QStringLiteral("A"),
              QStringLiteral("F"), QStringLiteral("BAKER"));
    addMember(QStringLiteral("194-00-0002"), QStringLiteral("1"), QString(), 0, QStringLiteral("I"),
              QStringLiteral("F"), QStringLiteral("CLARK"));
    // The six lines show the grid's different states in one picture: a match, an inactive member,
    // an unknown ID, a zero amount, an unreadable amount and a line that is too short.
    const auto dialog = read("194-00-0001,42.00,10\n194-00-0002,42.00,0\n194-00-0003,42.00,0\n"
                             "194-00-0001,0,0\n194-00-0004,\"12,50\",0\n194-00-0005\n",
                             iffGeneric, m_batch1);
    QVERIFY(dialog);
    // Checks the grid's model for consistency when attached and on later changes, and reports a
    // violation as a test failure.
    QAbstractItemModelTester tester(dialog->ImportGrid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    saveShot(*dialog, QStringLiteral("import_review.png"));
    dialog->hide();
}

QTEST_MAIN(DuesImportDbTest)
#include "tst_dues_import_db.moc"
