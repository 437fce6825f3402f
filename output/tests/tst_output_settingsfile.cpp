// The printer settings file: a round trip keeps fields, order and types; a file that cannot be
// read (cut short, other fields or types, not a table at all) is deleted with the message, once;
// a save stopped before the old file is replaced leaves the old file as it was; the program
// folder's copy serves until the user has one.

#include "output/core/zbvPrinter.h"
#include "output/tests/FakePrinterSystem.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using outputtest::FakePrinterSystem;

namespace {

// Test surroundings built afresh by each test: an empty temporary folder, a fake printer list
// whose default is "Laser", and a prompt service that records messages. The prompt service is
// installed as a pointer to this object, so the destructor takes it out again, along with a save
// hook a test may have left set when it ended early.
struct FileFixture
{
    QTemporaryDir folder;
    FakePrinterSystem system;
    ScriptedPromptService prompts;

    FileFixture()
    {
        SetPromptService(&prompts);
        output::ResetPrinterProcessState({});
        system.add("Laser");
        system.defaultPrinter = "Laser";
    }
    ~FileFixture()
    {
        SetPromptService(nullptr);
        output::SetSettingsSaveHook({});
    }

    // Answers a new printer object on the same folder at each call. A second call therefore shows
    // what reached the file, not what an earlier object still held in memory.
    std::unique_ptr<output::TzbvPrinter> routing()
    {
        auto r = std::make_unique<output::TzbvPrinter>();
        r->SetIniDirectory(folder.path());
        r->SetDirectoryName(folder.path());
        r->PrinterList = MainWindowJobTypes();
        return r;
    }
    QString file() const { return QDir(folder.path()).filePath("ZBVPrint.cds"); }
    // A file that is missing or can't be opened gives the same empty array as an empty file.
    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QByteArray &data) const
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
};

/// A settings file with one record for "Reports" on "Laser".
QByteArray goodFile(FileFixture &fx)
{
    // There is no explicit save here: the result relies on SetPrinterNameForJob writing the file
    // at once, while this object is still alive.
    auto r = fx.routing();
    r->SetPrinterNameForJob("Reports", "Laser");
    return fx.bytes();
}

} // namespace

class OutputSettingsFileTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsFields();
    void unreadableFileDeletedOnce_data();
    void unreadableFileDeletedOnce();
    void saveStoppedBeforeRenameKeepsOldFile();
    void programFolderCopyServes();
    void illegalFolderFallsBack();
};

void OutputSettingsFileTest::roundTripKeepsFields()
{
    FileFixture fx;
    {
        // The block ends this object's life before the next one opens the file, so the checks
        // below see only saved data.
        auto r = fx.routing();
        TClientDataSet *table = r->PrinterCDS();
        table->Append();
        table->FieldByName("JobType")->SetAsString("Checks");
        table->FieldByName("PrinterName")->SetAsString("Laser");
        table->FieldByName("Top")->SetAsFloat(0.25);
        table->FieldByName("Text1")->SetAsString("Courier New");
        table->FieldByName("Font")->SetAsInteger(12);
        table->Post();
        r->SavePrinterFile();
    }
    auto r = fx.routing();
    TClientDataSet *table = r->PrinterCDS();
    // The lists are compared element by element, so a field that moved, vanished or was added
    // fails here, not only a renamed one.
    const QStringList expected{
        "JobType",    "PrinterName",    "Orientation", "PaperSize", "PaperSource", "Copies",
        "DuplexMode", "ResolutionMode", "Top",         "Left",      "Font",        "Text1",
        "Text2",      "Text3",          "Text4",       "Integer1",  "Integer2",    "Integer3",
        "Integer4",   "Float1",         "Float2",      "Float3",    "Float4"};
    QStringList names;
    for (int i = 0; i < table->FieldCount(); ++i)
        names << table->Fields()[i]->FieldName();
    QCOMPARE(names, expected);
    QCOMPARE(table->FieldByName("JobType")->DataType(), ftString);
    QCOMPARE(table->FieldByName("JobType")->Size(), 255);
    QCOMPARE(table->FieldByName("Text1")->Size(), 50);
    QCOMPARE(table->FieldByName("Top")->DataType(), ftFloat);
    QCOMPARE(r->GetFieldValue("Checks", "Top").toDouble(), 0.25);
    QCOMPARE(r->GetFontName("Checks"), QStringLiteral("Courier New"));
    QCOMPARE(r->GetFontSize("Checks"), 12);
    // A field name the table doesn't have raises an exception; it doesn't answer an empty value.
    QVERIFY_THROWS_EXCEPTION(Exception, r->GetFieldValue("Checks", "Colour"));
    QVERIFY(fx.prompts.prompts().isEmpty());
}

void OutputSettingsFileTest::unreadableFileDeletedOnce_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("cut short") << 0;
    QTest::newRow("other field types") << 1;
    QTest::newRow("not a table") << 2;
}

void OutputSettingsFileTest::unreadableFileDeletedOnce()
{
    QFETCH(int, damage);
    FileFixture fx;
    QByteArray data;
    if (damage == 0) {
        data = goodFile(fx);
        // Drops the last third: a file of 900 bytes keeps its first 600, so the header can still
        // look right while the end is gone.
        data.chop(data.size() / 3);
    } else if (damage == 1) {
        TClientDataSet other;
        other.FieldDefs().Add("JobType", ftString, 255);
        // This is a well-formed table file, but PrinterName is an integer where the settings table
        // has a string. It is saved under another name and only its bytes are used.
        other.FieldDefs().Add("PrinterName", ftInteger);
        other.CreateDataSet();
        const QString otherFile = QDir(fx.folder.path()).filePath("other.cds");
        other.SaveToFile(otherFile);
        QFile f(otherFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        data = f.readAll();
    } else {
        data = "[Reports]\r\nPrinter=Laser\r\n";
    }
    // The bytes must be in place before the new object first looks at its table. For the cut file
    // this also overwrites the good file that goodFile left there.
    fx.write(data);
    auto r = fx.routing();
    QCOMPARE(r->GetPrinterNameForJob("Reports"), QString());
    QCOMPARE(r->PrinterCDS()->RecordCount(), 0);
    QVERIFY(!QFile::exists(fx.file()));
    const QStringList messages = fx.prompts.messageTexts();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith("The printer configuration file could not be read.\r"
                                         "The error was: "),
             qPrintable(messages.first()));
    QVERIFY(messages.first().endsWith("\rYou will have to make new printer configurations."));
    // Used again: no second message.
    r->SetPrinterNameForJob("Reports", "Laser");
    QCOMPARE(r->GetPrinterNameForJob("Reports"), QStringLiteral("Laser"));
    QCOMPARE(fx.prompts.messageTexts().size(), 1);
}

void OutputSettingsFileTest::saveStoppedBeforeRenameKeepsOldFile()
{
    FileFixture fx;
    const QByteArray before = goodFile(fx);
    auto r = fx.routing();
    // The hook's exception stands in for a program that dies during the save. It must come out
    // wrapped in the message that names the file.
    output::SetSettingsSaveHook([] { throw Exception("killed"); });
    try {
        r->SetPrinterNameForJob("Checks", "Laser");
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to save printer setup file at ") + fx.file() +
                                  QStringLiteral(".  The error message is: killed"));
    }
    output::SetSettingsSaveHook({});
    QCOMPARE(fx.bytes(), before);
    // The listing proves that no half-written helper file stays beside the settings file after the
    // failure.
    QCOMPARE(QDir(fx.folder.path()).entryList(QDir::Files), QStringList{"ZBVPrint.cds"});
    // A fresh object is needed, since the one whose save failed may still hold the "Checks" entry
    // in memory.
    auto again = fx.routing();
    QCOMPARE(again->GetPrinterNameForJob("Checks"), QString());
    QCOMPARE(again->GetPrinterNameForJob("Reports"), QStringLiteral("Laser"));
}

void OutputSettingsFileTest::programFolderCopyServes()
{
    FileFixture fx;
    const QByteArray shipped = goodFile(fx);
    // With the user's file gone, the copy in the program folder is the only one left to read.
    QVERIFY(QFile::remove(fx.file()));
    QTemporaryDir programFolder;
    QFile copy(QDir(programFolder.path()).filePath("ZBVPrint.cds"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(shipped);
    copy.close();
    SettableEnvironment environment;
    // Only the folder part of this path matters to the test; no such program file is created.
    environment.setProgramFile(QDir(programFolder.path()).filePath("tallyhall"));
    SetEnvironmentService(&environment);
    auto r = fx.routing();
    QCOMPARE(r->GetPrinterNameForJob("Reports"), QStringLiteral("Laser"));
    // The user's own file is written where the user's settings live.
    r->SetPrinterNameForJob("Checks", "Laser");
    SetEnvironmentService(nullptr);
    QVERIFY(QFile::exists(fx.file()));
    // The size is read from disk again, so it would show the "Checks" record if that had been
    // added to the program folder's copy.
    QCOMPARE(copy.size(), shipped.size());
}

void OutputSettingsFileTest::illegalFolderFallsBack()
{
    // Test mode moves Qt's standard writable locations to separate test folders, which keeps the
    // fallback away from the real settings of whoever runs the test.
    QStandardPaths::setTestModeEnabled(true);
    FileFixture fx;
    output::TzbvPrinter r;
    r.PrinterList = MainWindowJobTypes();
    r.SetDirectoryName(QDir(fx.folder.path()).filePath("missing"));
    QVERIFY(r.PrinterCDS()->Active());
    // The folder was given without a final slash, yet the message shows one: the name is completed
    // before it is checked.
    const QString expected = QStringLiteral("Illegal folder name \"") + fx.folder.path() +
                             QStringLiteral("/missing/\" for Print Setup file.");
    QCOMPARE(fx.prompts.messageTexts(), QStringList{expected});
    QVERIFY(!r.SettingsFileName().startsWith(fx.folder.path()));
}

QTEST_GUILESS_MAIN(OutputSettingsFileTest)
#include "tst_output_settingsfile.moc"
