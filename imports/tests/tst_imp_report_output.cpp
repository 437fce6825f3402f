// The online-form report output: compound answers in the orders a form asks for, mapped
// values, PARAMS_JSON that cannot be read, a PDF form filled with a signature on page 1 and
// read back by two independent readers, the identification number only in clear for those
// allowed, and a bounded mutation run over the configuration and the answers.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/SearchTerms.h"
#include "imports/OnlineFormsReportHelper.h"
#include "imports/core/ImportContracts.h"
#include "imports/tests/PdfFormFixture.h"
#include "platform/fb/Statement.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using testsupport::TestDatabase;

namespace tst_imp_report_output {

// The submission all answers are stored under. helper() passes the same number on, and
// pdfFormFilledAndSigned writes it out again in the file name 55_signature.png, so a change here
// has to be made there as well.
const int ReportSubmission = 55;

// Options kept in a map that a test can edit between two calls on the same helper. init() puts the
// map back before the next test.
class ReportOptions : public IOptionsAdapter
{
public:
    QMap<QString, QVariant> values;
    // An option set to an empty string still counts as present. savePathNeedsTheStorageFolder
    // relies on this to try an empty folder and a removed one as two cases.
    bool HasOption(const QString &name) const override { return values.contains(name); }
    QVariant Value(const QString &name) const override { return values.value(name); }
    QVariant ValueDef(const QString &name, const QVariant &d) const override
    {
        return values.contains(name) ? values.value(name) : d;
    }
};

// Codes a number by reversing its text, so the stored form differs from the clear one but stays
// predictable: 123-45-6789 is stored as 9876-54-321.
class ReportCoder : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    QString Encrypt(const QString &value) override
    {
        QString reversed(value);
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    }
    // Reversing twice gives the first text back, so one operation serves both directions.
    QString Decrypt(const QString &value) override { return Encrypt(value); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

// Each entry pairs a PDF field with an answer stored by initTestCase. Active is listed twice so
// that the later value, ACT, has to win, and the Veteran map has no entry for the stored answer
// No. Veteran comes straight after Status, so a value carried over from the field before would
// show. The mutation test also starts from this text.
const char *const ReportFormParams = R"({
  "fields": [
    {"fieldName": "Name", "onlineFormsFieldName": "member_name", "onlineFormsFieldType": "name",
     "order": "lastFirst"},
    {"fieldName": "Address", "onlineFormsFieldName": "member_address",
     "onlineFormsFieldType": "address", "order": "fullAddress"},
    {"fieldName": "Status", "onlineFormsFieldName": "member_status",
     "onlineFormsFieldType": "mapValue", "mapValues": [
        {"onlineFormsValue": "Retired", "pdfFieldValue": "R"},
        {"onlineFormsValue": "Active", "pdfFieldValue": "A"},
        {"onlineFormsValue": "Active", "pdfFieldValue": "ACT"}]},
    {"fieldName": "Veteran", "onlineFormsFieldName": "member_veteran",
     "onlineFormsFieldType": "mapValue", "mapValues": [
        {"onlineFormsValue": "Yes", "pdfFieldValue": "X"}]},
    {"fieldName": "Union", "onlineFormsFieldName": "member_union",
     "onlineFormsFieldType": "setIfExists", "fieldValue": "Member of a union"},
    {"fieldName": "Id", "onlineFormsFieldName": "member_ssn", "onlineFormsFieldType": "ssn"}
  ],
  "signatures": [{"onlineFormsFieldName": "signature", "x": 72, "y": 600}]
})";

} // namespace tst_imp_report_output

using namespace tst_imp_report_output;

// The database, the connections and the temporary folder are set up once and shared by the tests,
// while init() resets the options, the clock, the list of opened files and the permission. Files
// written to the folder stay there until the run ends.
class TestImpReportOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void formatSubValues_data();
    void formatSubValues();
    void mapValueTakesTheLastExactMatch();
    void unreadableParamsJson_data();
    void unreadableParamsJson();
    // Has to stay ahead of pdfFormFilledAndSigned: Qt Test runs slots in the order they are
    // declared, and this one expects a storage folder without files, while the other leaves a
    // saved form in it.
    void missingSignaturesIsRefused();
    void pdfFormFilledAndSigned();
    void numberInClearOnlyWhenAllowed();
    void savePathNeedsTheStorageFolder();
    void mutatedConfigurationAndAnswers();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    TOnlineFormsReportHelper helper(const QString &params);

    std::unique_ptr<TestDatabase> m_db;
    fb::Attachment m_admin;
    std::unique_ptr<facadetest::Connected> m_c;
    // Helpers get the address of this object, so an option changed after a helper was made still
    // affects that helper.
    ReportOptions m_options;
    QTemporaryDir m_folder;
    ReportCoder m_coder;
    // One entry for each call of the shell handler, as the verb, a space and the file.
    QStringList m_opened;
};

void TestImpReportOutput::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_c = std::make_unique<facadetest::Connected>(*m_db);
    SetGovIdService(&m_coder);
    // Records the request instead of starting a viewer, and reports success so that the caller
    // carries on as if the file had been opened.
    ShellOpenHandler = [this](const QString &file, const QString &verb, const QStringList &) {
        m_opened.append(verb + QLatin1Char(' ') + file);
        return ShellSuccess;
    };
    // Creates storage on the way to storage/Formstack. Saved forms go into the first, signature
    // images are read from the second.
    QDir(m_folder.path()).mkpath(QStringLiteral("storage/Formstack"));
    QDir(m_folder.path()).mkpath(QStringLiteral("templates"));
    // The answer for member_union is empty on purpose: its row exists, and for setIfExists that is
    // enough for the form to receive the fixed text. The identification number is stored coded, as
    // GetDecryptedSSN expects to find it.
    const QList<std::pair<QString, QString>> answers = {
        {"member_name", "first = Ann\nlast = Lee"},
        {"member_address", "address = 1 Main St\naddress2 = Apt 2\ncity = Springfield\nstate = "
                           "IL\nzip = 62701"},
        {"member_status", "Active"},
        {"member_veteran", "No"},
        {"member_union", ""},
        {"member_ssn", m_coder.Encrypt(QStringLiteral("123-45-6789"))},
    };
    // exec() commits each row, which makes the answers visible to the separate connection the
    // helpers read through.
    for (const auto &[name, value] : answers)
        exec(QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_ID, FORMSTACK_FORM_ID, "
                            "FORM_NAME, FIELD_NAME, FIELD_VALUE) values (?, 1, 'Form', ?, ?)"),
             {ReportSubmission, name, value});
}

void TestImpReportOutput::cleanupTestCase()
{
    // The handler captures this object and the service is one of its members, so both global hooks
    // are cleared before the object goes away.
    ShellOpenHandler = {};
    SetGovIdService(nullptr);
    SetMainWindowFullSSNAuthorized(false);
    // The two connections are let go before the database they belong to.
    m_c.reset();
    m_admin.detach();
    m_db.reset();
}

void TestImpReportOutput::init()
{
    // Assigning the whole map also brings back an option that the previous test removed or
    // emptied.
    m_options.values = {{"DocumentStorageDirectory", m_folder.filePath("storage")},
                        {"ReportDataTemplateDirectory", m_folder.filePath("templates")}};
    m_opened.clear();
    // The permission is global and numberInClearOnlyWhenAllowed turns it on. Without this reset, a
    // later test would get the full number where it expects 000-00-6789.
    SetMainWindowFullSSNAuthorized(false);
    // The saved file's name starts with this time: 2 March 2026, 08:15:30 becomes 20260302081530.
    m_c->folder.environment.setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 15, 30)));
}

// Runs one statement in a transaction of its own. The values fill the question marks in order, and
// an exception from the statement skips the commit.
void TestImpReportOutput::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    fb::Statement s(m_admin, t, sql);
    s.setValues(params);
    s.execute();
    t.commit();
}

// The helper keeps using m_options and the shared connection, so it must not outlive them. The
// source file is a bare name: the template is looked up in the templates folder, and the same name
// ends the saved file's name.
TOnlineFormsReportHelper TestImpReportOutput::helper(const QString &params)
{
    TOnlineFormsReportHelper h(m_c->database.get(), &m_options);
    h.SetFormstackID(ReportSubmission);
    h.SetSourceFile(QStringLiteral("Form.pdf"));
    h.SetParamsJSON(params);
    h.SetMTID(1);
    h.SetReportName(QStringLiteral("Membership form"));
    return h;
}

void TestImpReportOutput::formatSubValues_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("expected");
    const QString annLee = QStringLiteral("first = Ann\nlast = Lee");
    const QString full = QStringLiteral("first = Ann\ninitial = Q\nlast = Lee");
    // With no initial, the result must not keep a gap for it: "Lee, Ann" has no trailing space,
    // and "Ann Lee" below has a single one.
    QTest::newRow("lastFirst, no initial") << annLee << "lastFirst"
                                           << "Lee, Ann";
    QTest::newRow("firstLast, no initial") << annLee << "firstLast"
                                           << "Ann Lee";
    QTest::newRow("lastFirst") << full << "lastFirst"
                               << "Lee, Ann Q";
    QTest::newRow("firstLast") << full << "firstLast"
                               << "Ann Q Lee";
    QTest::newRow("lastOnly") << full << "lastOnly"
                              << "Lee";
    const QString address = QStringLiteral(
        "address = 1 Main St\naddress2 = Apt 2\ncity = Springfield\nstate = IL\nzip = 62701");
    QTest::newRow("fullAddress") << address << "fullAddress"
                                 << "1 Main St Apt 2, Springfield, IL 62701";
    // Leaving out address2 must drop its separating space too, so the comma follows "St" directly.
    QTest::newRow("fullAddress without a second line")
        << "address = 1 Main St\ncity = Springfield\nstate = IL\nzip = 62701"
        << "fullAddress"
        << "1 Main St, Springfield, IL 62701";
    QTest::newRow("addressOnly") << address << "addressOnly"
                                 << "1 Main St";
    QTest::newRow("address2Only") << address << "address2Only"
                                  << "Apt 2";
    QTest::newRow("cityOnly") << address << "cityOnly"
                              << "Springfield";
    QTest::newRow("stateOnly") << address << "stateOnly"
                               << "IL";
    QTest::newRow("zipOnly") << address << "zipOnly"
                             << "62701";
    // Differs from zipOnly only in its capital letter, so order names are matched by case. The "!"
    // tells formatSubValues that an exception is expected.
    QTest::newRow("unknown order") << address << "ZipOnly"
                                   << "!";
}

void TestImpReportOutput::formatSubValues()
{
    QFETCH(QString, answer);
    QFETCH(QString, order);
    QFETCH(QString, expected);
    try {
        // If no exception comes in a row marked "!", this comparison fails, because the returned
        // text is not "!".
        QCOMPARE(TOnlineFormsReportHelper::FormatSubValues(answer, order), expected);
    } catch (const EOnlineFormsException &e) {
        // Reached only after an exception, so it fails for a row that expected ordinary text.
        QCOMPARE(QStringLiteral("!"), expected);
        QCOMPARE(e.Message(), onlineformsreport_messages::SInvalidOrder);
    }
}

void TestImpReportOutput::mapValueTakesTheLastExactMatch()
{
    const QJsonArray map = QJsonDocument::fromJson(R"([
        {"onlineFormsValue": "Active", "pdfFieldValue": "A"},
        {"onlineFormsValue": "active", "pdfFieldValue": "lower"},
        {"onlineFormsValue": "Active", "pdfFieldValue": "ACT"}])")
                               .array();
    // Two entries match exactly, the first and the third, and the third wins: ACT, not A. The
    // lower-case entry between them is passed over.
    QCOMPARE(TOnlineFormsReportHelper::GetMapValue(QStringLiteral("Active"), map),
             QStringLiteral("ACT"));
    // ACTIVE equals neither spelling in the map, so nothing is found. Qt treats null and empty
    // strings as equal, so this does not tell which of them came back.
    QCOMPARE(TOnlineFormsReportHelper::GetMapValue(QStringLiteral("ACTIVE"), map), QString());
    QCOMPARE(TOnlineFormsReportHelper::GetMapValue(QStringLiteral("Active"), QJsonArray()),
             QString());
}

void TestImpReportOutput::unreadableParamsJson_data()
{
    QTest::addColumn<QString>("params");
    QTest::newRow("empty") << "";
    // Valid JSON, but without the list of fields. It must be refused with the same message as text
    // that cannot be parsed.
    QTest::newRow("no fields at all") << "{\"signatures\":[]}";
    QTest::newRow("not JSON") << "fields: name";
    QTest::newRow("cut short") << "{\"fields\":[{\"fieldName\":\"Name\"";
    // Valid JSON that even contains the word "fields", but as an element of an array and not as a
    // key of an object.
    QTest::newRow("an array outside") << "[\"fields\"]";
    QTest::newRow("fields is an object") << "{\"fields\":{\"fieldName\":\"Name\"}}";
    QTest::newRow("fields is text") << "{\"fields\":\"Name\"}";
    QTest::newRow("an element is a number") << "{\"fields\":[1]}";
    // Apart from its length this is valid JSON with an empty field list, since the padding is only
    // blanks. It is 13 characters longer than OnlineFormsMaxParamsJson: 11 before the padding and
    // 2 after it.
    QTest::newRow("too long") << "{\"fields\":[" + QString(OnlineFormsMaxParamsJson, ' ') + "]}";
}

void TestImpReportOutput::unreadableParamsJson()
{
    QFETCH(QString, params);
    TOnlineFormsReportHelper h = helper(params);
    try {
        h.LoadFieldDictionary();
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test as well.
        QFAIL("unreadable PARAMS_JSON was accepted");
    } catch (const EOnlineFormsException &e) {
        QCOMPARE(e.Message(), onlineformsreport_messages::SInvalidJson);
    }
}

void TestImpReportOutput::missingSignaturesIsRefused()
{
    // The template has to exist, so that the refusal comes from the parameters and not from a
    // missing file.
    pdffixture::MakeForm(m_folder.filePath("templates/Form.pdf"), {"Name"});
    QJsonObject params = QJsonDocument::fromJson(ReportFormParams).object();
    params.remove(QStringLiteral("signatures"));
    TOnlineFormsReportHelper h = helper(QString::fromUtf8(QJsonDocument(params).toJson()));
    try {
        h.PrintPDFReport(true);
        QFAIL("a form without signatures was printed");
    } catch (const EOnlineFormsException &e) {
        QCOMPARE(e.Message(), onlineformsreport_messages::SInvalidJson);
    }
    // The refusal must come before any output: nothing opened and no half-finished form left in
    // storage.
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(QDir(m_folder.filePath("storage")).entryList(QDir::Files), QStringList());
}

void TestImpReportOutput::pdfFormFilledAndSigned()
{
    pdffixture::MakeForm(m_folder.filePath("templates/Form.pdf"),
                         {"Name", "Address", "Status", "Veteran", "Union", "Id", "Unmapped"});
    QImage signature(300, 100, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the background must be filled before the line is
    // drawn.
    signature.fill(Qt::transparent);
    // Draws a sawtooth: x % 20 runs from 0 to 19, so y runs from 40 to 59 and stays inside the 100
    // rows.
    for (int x = 20; x < 280; ++x)
        signature.setPixel(x, 50 + (x % 20) - 10, qRgb(0, 0, 120));
    // The name is made of the submission number and the signature's onlineFormsFieldName from
    // ReportFormParams.
    QVERIFY(signature.save(m_folder.filePath("storage/Formstack/55_signature.png")));
    // The Veteran field's answer maps to nothing: it stays empty after a field that has a value.
    TOnlineFormsReportHelper h = helper(QString::fromUtf8(ReportFormParams));
    h.PrintPDFReport(true);
    const QString saved = m_folder.filePath("storage/20260302081530_Form.pdf");
    QCOMPARE(h.SavedFile(), saved);
    QCOMPARE(m_opened, QStringList{"open " + saved});

    const QMap<QString, QString> values = pdffixture::FieldValues(saved);
    QCOMPARE(values.value("Name"), QStringLiteral("Lee, Ann"));
    QCOMPARE(values.value("Address"), QStringLiteral("1 Main St Apt 2, Springfield, IL 62701"));
    QCOMPARE(values.value("Status"), QStringLiteral("ACT"));
    QCOMPARE(values.value("Veteran"), QString());
    QCOMPARE(values.value("Union"), QStringLiteral("Member of a union"));
    QCOMPARE(values.value("Id"), QStringLiteral("000-00-6789"));
    QCOMPARE(values.value("Unmapped"), QString());
    QCOMPARE(pdffixture::ImagesPerPage(saved), QList<int>{1});
    // For a person to look at: the filled form in the folder TH_SCREENSHOT_DIR names.
    const QString shots = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // QFile::copy does not overwrite, so a filled-form.pdf from an earlier run stays as it is.
    if (!shots.isEmpty())
        QFile::copy(saved, QDir(shots).filePath(QStringLiteral("filled-form.pdf")));

    // An independent reader sees the filled form and the signature on page 1.
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), saved});
    // Also false when the program could not be started, so pdfimages, and pdftotext below, must be
    // installed for this test to pass.
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3); // two header lines and the one image
    // Runs of blanks between the columns are reduced to one, which makes the split positions match
    // the columns.
    const QStringList image = lines.at(2).simplified().split(' ');
    QCOMPARE(image.at(0), QStringLiteral("1"));   // page
    QCOMPARE(image.at(3), QStringLiteral("120")); // 40 % of 300 pixels
    QCOMPARE(image.at(4), QStringLiteral("40"));  // 40 % of 100 pixels
    QProcess text;
    // The dash sends the text to standard output instead of a file.
    text.start(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(shown.contains(QStringLiteral("Lee, Ann")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Member of a union")), qPrintable(shown));
}

void TestImpReportOutput::numberInClearOnlyWhenAllowed()
{
    TOnlineFormsReportHelper h = helper(QString::fromUtf8(ReportFormParams));
    // The answer is stored as member_ssn, so the capitals show that the name is matched without
    // regard to case. Without permission only the last four digits are real.
    QCOMPARE(h.GetDecryptedSSN(QStringLiteral("MEMBER_SSN")), QStringLiteral("000-00-6789"));
    // The same helper is used on both sides of this call, so the permission has to be looked up
    // each time a number is asked for.
    SetMainWindowFullSSNAuthorized(true);
    QCOMPARE(h.GetDecryptedSSN(QStringLiteral("member_ssn")), QStringLiteral("123-45-6789"));
    QCOMPARE(h.GetDecryptedSSN(QStringLiteral("no_such_answer")), QString());
}

void TestImpReportOutput::savePathNeedsTheStorageFolder()
{
    TOnlineFormsReportHelper h = helper(QString());
    QCOMPARE(h.GetSavePath(), m_folder.filePath("storage") + "/");
    // First the option is present but empty, then it is missing altogether. Both must raise, and
    // the second case also checks the message.
    m_options.values.insert(QStringLiteral("DocumentStorageDirectory"), QString());
    QVERIFY_THROWS_EXCEPTION(EOnlineFormsException, h.GetSavePath());
    m_options.values.remove(QStringLiteral("DocumentStorageDirectory"));
    try {
        h.GetSavePath();
        QFAIL("no storage folder, yet a path");
    } catch (const EOnlineFormsException &e) {
        QCOMPARE(e.Message(), onlineformsreport_messages::SNoStorageOption);
    }
    // A signature answer named like a path stays inside the storage folder.
    m_options.values.insert(QStringLiteral("DocumentStorageDirectory"), m_folder.filePath("s"));
    QVERIFY_THROWS_EXCEPTION(EOnlineFormsException, h.SignaturePath(QStringLiteral("../../x")));
}

// Checks no results: damaged input may give any value or an EOnlineFormsException, but any other
// exception fails the test.
void TestImpReportOutput::mutatedConfigurationAndAnswers()
{
    // Fixed seed: the same mutations in every run, few enough to stay quick.
    QRandomGenerator random(20260302);
    const QByteArray base(ReportFormParams);
    const QList<QByteArray> tokens = {"{",  "}",    "[",     "]",           ",",       ":",
                                      "\"", "null", "1e999", "\"order\":7", "\\u0000", "true"};
    const QStringList orders = {"lastFirst", "firstLast", "fullAddress", "zipOnly", "", "x"};
    for (int round = 0; round < 300; ++round) {
        QByteArray mutated = base;
        // The upper bound is exclusive, so each round makes one to five edits.
        for (int edit = random.bounded(1, 6); edit > 0; --edit) {
            // The position may be one past the last byte. An insertion then appends, a removal
            // does nothing, and an overwrite needs the size check below.
            const int at = random.bounded(mutated.size() + 1);
            switch (random.bounded(3)) {
            case 0:
                mutated.remove(at, random.bounded(1, 8));
                break;
            case 1:
                mutated.insert(at, tokens.at(random.bounded(tokens.size())));
                break;
            default:
                if (at < mutated.size())
                    mutated[at] = char(random.bounded(1, 256));
            }
        }
        // Random bytes can break the UTF-8. fromUtf8 puts replacement characters in their place,
        // so the helper still receives a valid string.
        TOnlineFormsReportHelper h = helper(QString::fromUtf8(mutated));
        try {
            h.LoadFieldDictionary();
            // Reached only when the mutated text still loads, so these rounds also try damaged
            // entries one by one.
            for (const QString &fieldJson : h.FieldDictionary)
                h.GetFieldValueFromJSON(fieldJson);
        } catch (const EOnlineFormsException &) {
        }
        QByteArray answer = "first = Ann\ninitial = Q\nlast = Lee\naddress=1\n";
        // One to three stray characters, never a zero byte, can split a line, a name or an equals
        // sign of the answer. The order is drawn separately and may be one that does not exist.
        for (int edit = random.bounded(1, 4); edit > 0; --edit)
            answer.insert(random.bounded(answer.size() + 1), char(random.bounded(1, 256)));
        try {
            TOnlineFormsReportHelper::FormatSubValues(QString::fromUtf8(answer),
                                                      orders.at(random.bounded(orders.size())));
        } catch (const EOnlineFormsException &) {
        }
    }
}

QTEST_MAIN(TestImpReportOutput)
#include "tst_imp_report_output.moc"
