/*
 * Runs the settings object, the two property stores under it and the master file naming against a
 * temporary folder, so neither real registry values nor a real program path are involved. Qt Test
 * calls init() before and cleanup() after each test function and each data row, which matters
 * because the registry storage directory, the environment and MasterProperties are global state.
 * Most settings tests fill a TINIForm or a raw store, let FormDestroy() write, and then read back
 * through a second TINIForm or a store of their own. The later tests leave TINIForm out and check
 * string list encoding, both stores, and the names and errors of the master ini files directly.
 */
#include "framework/core/Ini.h"
#include "framework/core/MasterPropertySaver.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/SettableEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

/// Workstation settings and the stores beneath them, on a settings folder of the test's own.
class SettingsIniTest : public QObject
{
    Q_OBJECT

private slots:
    // Slots named init and cleanup are recognised by Qt Test by name; renaming either would
    // silently turn it into an ordinary test.
    void init();
    void cleanup();

    // A slot ending in _data supplies the rows for the test of the same name and isn't run as a
    // test itself.
    void registryKeyFromProgramName_data();
    void registryKeyFromProgramName();
    void emptyStoreGivesDefaults();
    void settingsAndPlacementsRoundTrip();
    void countWithoutRowGivesNilRow();
    void storedValuesOfWrongTypeFallBack();
    void resetKeepsOnlyFormsSavedAfterIt();
    void versionCheckIsNotWrittenBack();
    void masterSwitchUsesMachineIniFile();

    void iniStringEncoding_data();
    void iniStringEncoding();
    void stringListsInBothStores();
    void registryStoreKeepsEveryWrite();
    void masterFileNames();
    void masterFileErrors();

private:
    // Opens a new store on the key TINIForm uses for the program name set in init(), so a test can
    // plant or inspect values without going through TINIForm.
    std::unique_ptr<framework::RegistryPropertyStore> settingsStore() const;

    // The three members are declared in order of dependence: the scope refers to the environment,
    // and the environment's program path lies in the folder. Default destruction runs in reverse
    // and so respects this too.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettableEnvironment> m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
};

// Builds a fresh world for each test. The storage directory and the environment are in place
// before a test creates a TINIForm, because its key and its default folders derive from the
// program path. MasterProperties is reset so that settings go to the registry store unless a test
// switches Active on.
void SettingsIniTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    TRegistry::SetStorageDirectory(m_dir->path());
    m_environment = std::make_unique<SettableEnvironment>();
    // Only the path is set here; neither the bin folder nor the program is created, so a test that
    // writes beside the program has to make the folder first.
    m_environment->setProgramFile(m_dir->filePath(QStringLiteral("bin/YvqKrq.exe")));
    m_scope = std::make_unique<EnvironmentScope>(*m_environment);
    MasterProperties = TMasterProperties();
}

// Undoes init() in reverse. The scope must go before the environment it refers to, and the storage
// directory is cleared before the temporary folder is deleted, so the registry code isn't left
// pointing at a removed path.
void SettingsIniTest::cleanup()
{
    // Drops the Active flag, network folder and user ID callback a test may have set; being
    // global, they would otherwise reach the next test.
    MasterProperties = TMasterProperties();
    m_scope.reset();
    m_environment.reset();
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

std::unique_ptr<framework::RegistryPropertyStore> SettingsIniTest::settingsStore() const
{
    // The key is spelled out instead of taken from TINIForm::RegistryKey(), so the tests also
    // notice if the settings move to another key.
    return std::make_unique<framework::RegistryPropertyStore>(
        HKEY_CURRENT_USER, QStringLiteral("Software\\ZBV\\Tallyhall\\YvqKrq"));
}

void SettingsIniTest::registryKeyFromProgramName_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("key");
    QTest::newRow("windows name") << "YvqKrq.exe"
                                  << "Software\\ZBV\\Tallyhall\\YvqKrq";
    QTest::newRow("no extension") << "tallyhall"
                                  << "Software\\ZBV\\Tallyhall\\tallyhall";
    // Cutting starts at the first point and takes exactly four characters, not the extension:
    // "a.b.exe" loses ".b.e", which leaves "a" and "xe", hence "axe".
    QTest::newRow("four characters from the first point") << "a.b.exe"
                                                          << "Software\\ZBV\\Tallyhall\\axe";
}

void SettingsIniTest::registryKeyFromProgramName()
{
    QFETCH(QString, program);
    QFETCH(QString, key);
    // Replaces the program path from init() in the environment already in force; RegistryKey() is
    // static and follows the change without a TINIForm.
    m_environment->setProgramFile(m_dir->filePath(program));
    QCOMPARE(TINIForm::RegistryKey(), key);
}

void SettingsIniTest::emptyStoreGivesDefaults()
{
    TINIForm settings;
    // The application folder keeps its trailing slash, which is why the expected folders below are
    // formed by plain appending.
    const QString appDir = m_dir->filePath(QStringLiteral("bin/"));
    QCOMPARE(settings.AppDir(), appDir);
    // With no stored count the result is -1, which keeps "never saved" apart from the 0 that
    // ResetFormData() leaves.
    QCOMPARE(settings.FormCount(), -1);
    QCOMPARE(settings.FormList().Count(), 0);
    QCOMPARE(settings.FormTop().Count(), 0);
    QCOMPARE(settings.FormSuffix(), QStringLiteral(".ZBV"));
    QCOMPARE(settings.BackUpFormSuffix(), QStringLiteral(".ZB2"));
    QCOMPARE(settings.FormsDir(), appDir + QStringLiteral("Custom"));
    QCOMPARE(settings.DataDir(), appDir + QStringLiteral("Custom"));
    QCOMPARE(settings.CustomReportsDir(), appDir + QStringLiteral("Reports/Custom"));
    QCOMPARE(settings.StandardReportsDir(), appDir + QStringLiteral("Reports/Standard"));
    QCOMPARE(settings.TableDir(), appDir + QStringLiteral("TABLES"));
    QCOMPARE(settings.CrystalReportsDir(),
             QStringLiteral("c:\\Program Files\\Seagate Crystal Reports"));
    QCOMPARE(settings.AlignOn(), false);
    QCOMPARE(settings.XGrid(), 4);
    QCOMPARE(settings.YGrid(), 4);
    QCOMPARE(settings.EnableDues(), true);
    QCOMPARE(settings.EnableGrievance(), true);
    QCOMPARE(settings.SaveDesktop(), false);
    QCOMPARE(settings.NextDummyID(), QStringLiteral("X0000000001"));
    QCOMPARE(settings.PracticeMode(), false);
    QCOMPARE(settings.VersionVerificationEnabled(), true);
    QCOMPARE(settings.MaxBarCodeInterval(), 250);
    QCOMPARE(settings.BarCodeDeviceName(), QStringLiteral("No Device Registered"));
    QCOMPARE(settings.CustomColors().Count(), 16);
    // The list is filled with name and empty value pairs even when nothing is stored. Index 15 is
    // the last of the 16 entries, and P is the sixteenth letter.
    QCOMPARE(settings.CustomColors()[15], QStringLiteral("ColorP="));
    settings.FormDestroy();
}

// Writes settings and form placements with one TINIForm and reads them with another. The inner
// block ends the first object's life before the second loads, so the values compared can only have
// come from the store.
void SettingsIniTest::settingsAndPlacementsRoundTrip()
{
    // Gathers characters that mean something in an ini file, such as the semicolon, quotes, equals
    // sign, brackets and hash, plus non-ASCII letters, since the registry values are themselves
    // kept in an ini file here.
    const QString odd = QStringLiteral("C:\\Data\\Ünïcode; \"quoted\" = 100% [x]#");
    {
        TINIForm settings;
        settings.SetFormsDir(odd);
        settings.SetXGrid(8);
        settings.SetEnableDues(false);
        settings.SetPracticeMode(true);
        settings.SetNextDummyID(QStringLiteral("X0000000042"));
        settings.SetCardScanAction(2);
        // The accessor hands out the object's own list, so changing an entry by name is enough for
        // it to be saved.
        settings.CustomColors().SetValues(QStringLiteral("ColorC"), QStringLiteral("FF00AA"));
        // The form utility registers two forms, one placed and one with an odd class text.
        const QStringList classes = {QStringLiteral("TMemberForm"),
                                     QStringLiteral("TBatch Form=1")};
        // The form lists are parallel: the same index in each describes one form, so every pass
        // adds one entry to each list. The second class name holds a space and an equals sign
        // because class names become part of value names in the store.
        for (const QString &className : classes) {
            settings.FormList().Add(className);
            settings.FormOpenList().Add(QStringLiteral("True"));
            settings.FormPositions().Add(QStringLiteral("1"));
            settings.FormTop().Add(QStringLiteral("10"));
            settings.FormLeft().Add(QStringLiteral("20"));
            settings.FormHeight().Add(QStringLiteral("300"));
            settings.FormWidth().Add(QStringLiteral("400"));
            settings.FormTags().Add(QStringLiteral("125"));
            settings.FormPixelsPerInch().Add(QStringLiteral("144"));
            settings.FormSizes().Add(QStringLiteral("1"));
            settings.FormMaximizes().Add(QStringLiteral("1"));
        }
        // This call writes the settings and lists to the store; changes made through setters and
        // lists are held in the object until then.
        settings.FormDestroy();
    }
    TINIForm again;
    QCOMPARE(again.FormsDir(), odd);
    QCOMPARE(again.XGrid(), 8);
    QCOMPARE(again.EnableDues(), false);
    QCOMPARE(again.PracticeMode(), true);
    QCOMPARE(again.NextDummyID(), QStringLiteral("X0000000042"));
    QCOMPARE(again.CardScanAction(), 2);
    QCOMPARE(again.CustomColors().Values(QStringLiteral("ColorC")), QStringLiteral("FF00AA"));
    QCOMPARE(again.FormCount(), 2);
    QCOMPARE(again.FormList().toQStringList(),
             QStringList({QStringLiteral("TMemberForm"), QStringLiteral("TBatch Form=1")}));
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(again.FormOpenList()[row], QStringLiteral("True"));
        QCOMPARE(again.FormTop()[row], QStringLiteral("10"));
        QCOMPARE(again.FormLeft()[row], QStringLiteral("20"));
        QCOMPARE(again.FormHeight()[row], QStringLiteral("300"));
        QCOMPARE(again.FormWidth()[row], QStringLiteral("400"));
        QCOMPARE(again.FormTags()[row], QStringLiteral("125"));
        QCOMPARE(again.FormPixelsPerInch()[row], QStringLiteral("144"));
        QCOMPARE(again.FormMaximizes()[row], QStringLiteral("1"));
    }
    // The values sit where other tools of the program look for them.
    QCOMPARE(settingsStore()->ReadString(QStringLiteral("FormsData"),
                                         QStringLiteral("TMemberFormHei"), QString()),
             QStringLiteral("300"));
    again.FormDestroy();
}

// Covers a stored count larger than the rows present. Count says 2 but only Form1 exists, so the
// second row is filled with "Nil" and column defaults, which keeps all lists as long as the count.
void SettingsIniTest::countWithoutRowGivesNilRow()
{
    const auto store = settingsStore();
    store->WriteInteger(QStringLiteral("Forms"), QStringLiteral("Count"), 2);
    store->WriteString(QStringLiteral("Forms"), QStringLiteral("Form1"),
                       QStringLiteral("TMemberForm"));
    // Placement values are named by class name plus a column suffix, here "TMemberForm" and "Top",
    // not by row number.
    store->WriteString(QStringLiteral("FormsData"), QStringLiteral("TMemberFormTop"),
                       QStringLiteral("55"));

    // The store above is still open and unflushed, so this also relies on its writes being visible
    // to another reader at once.
    TINIForm settings;
    QCOMPARE(settings.FormCount(), 2);
    QCOMPARE(settings.FormList().toQStringList(),
             QStringList({QStringLiteral("TMemberForm"), QStringLiteral("Nil")}));
    QCOMPARE(settings.FormTop().toQStringList(),
             QStringList({QStringLiteral("55"), QStringLiteral("0")}));
    QCOMPARE(settings.FormOpenList()[1], QStringLiteral("False"));
    QCOMPARE(settings.FormTags()[1], QStringLiteral("100"));
    QCOMPARE(settings.FormPixelsPerInch()[1], QStringLiteral("96"));
    settings.FormDestroy();
}

// Text that can't be read as the wanted type yields the setting's default: "wide" gives the grid
// size 4 and "perhaps" gives true. The text "True" does count as a boolean, and as the default of
// SaveDesktop is false, the result shows it was really read.
void SettingsIniTest::storedValuesOfWrongTypeFallBack()
{
    const auto store = settingsStore();
    store->WriteString(QStringLiteral("Designer"), QStringLiteral("XGridSize"),
                       QStringLiteral("wide"));
    store->WriteString(QStringLiteral("Main"), QStringLiteral("EnableDues"),
                       QStringLiteral("perhaps"));
    store->WriteString(QStringLiteral("Main"), QStringLiteral("SaveDesktop"),
                       QStringLiteral("True"));
    TINIForm settings;
    QCOMPARE(settings.XGrid(), 4);
    QCOMPARE(settings.EnableDues(), true);
    QCOMPARE(settings.SaveDesktop(), true);
    settings.FormDestroy();
}

// After a reset, old rows must not return with the next save. Two forms are saved, the reset
// clears them, and one new form is added, so the store should end with a count of 1 and no trace
// of the old names.
void SettingsIniTest::resetKeepsOnlyFormsSavedAfterIt()
{
    {
        TINIForm settings;
        for (const QString &name : {QStringLiteral("TOldA"), QStringLiteral("TOldB")}) {
            settings.FormList().Add(name);
            // Only the name and top columns are filled; the save has to cope with the other lists
            // being shorter.
            settings.FormTop().Add(QStringLiteral("5"));
        }
        settings.FormDestroy();
    }
    TINIForm settings;
    QCOMPARE(settings.FormCount(), 2);
    settings.ResetFormData();
    QCOMPARE(settings.FormCount(), 0);
    QCOMPARE(settings.FormList().Count(), 0);
    // Checked before the next FormDestroy(), which shows that the reset removes the rows from the
    // store itself and not just from the lists in memory.
    QVERIFY(!settingsStore()->ValueExists(QStringLiteral("Forms"), QStringLiteral("Form1")));
    settings.FormList().Add(QStringLiteral("TNewForm"));
    settings.FormTop().Add(QStringLiteral("7"));
    settings.FormDestroy();

    const auto store = settingsStore();
    QCOMPARE(store->ReadInteger(QStringLiteral("Forms"), QStringLiteral("Count"), -1), 1);
    QCOMPARE(store->ReadString(QStringLiteral("Forms"), QStringLiteral("Form1"), QString()),
             QStringLiteral("TNewForm"));
    // With one row saved, a Form2 still present could only be a leftover from the two old forms.
    QVERIFY(!store->ValueExists(QStringLiteral("Forms"), QStringLiteral("Form2")));
    QVERIFY(!store->ValueExists(QStringLiteral("FormsData"), QStringLiteral("TOldATop")));
    // A row added without all its columns is written with the columns' defaults.
    QCOMPARE(
        store->ReadString(QStringLiteral("FormsData"), QStringLiteral("TNewFormPix"), QString()),
        QStringLiteral("96"));
}

// The version check can be switched off for a running object, but FormDestroy() leaves it out of
// what it saves, so the change doesn't outlast the object.
void SettingsIniTest::versionCheckIsNotWrittenBack()
{
    TINIForm settings;
    settings.SetVersionVerificationEnabled(false);
    settings.FormDestroy();
    QVERIFY(!settingsStore()->ValueExists(QStringLiteral("Main"),
                                          QStringLiteral("VersionVerificationEnabled")));
    // Proves that the save did happen; without it the check above would also pass if nothing at
    // all had been written.
    QVERIFY(settingsStore()->ValueExists(QStringLiteral("Main"), QStringLiteral("EnableDues")));
}

// With MasterProperties.Active set, the same settings go to an ini file beside the program, named
// after the program with "_local" added, and the registry store stays untouched.
void SettingsIniTest::masterSwitchUsesMachineIniFile()
{
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin"))));
    // Set before the TINIForm is created, and left on so that the second object further down reads
    // from the file too.
    MasterProperties.Active = true;
    {
        TINIForm settings;
        settings.SetXGrid(12);
        settings.FormDestroy();
    }
    const QString fileName = m_dir->filePath(QStringLiteral("bin/YvqKrq_local.ini"));
    QVERIFY(QFile::exists(fileName));
    TMemIniFile file(fileName);
    QCOMPARE(file.ReadInteger(QStringLiteral("Designer"), QStringLiteral("XGridSize"), 0), 12);
    QVERIFY(!settingsStore()->ValueExists(QStringLiteral("Designer"), QStringLiteral("XGridSize")));
    // Reading back 12 instead of the default 4 shows that loading follows the switch as well as
    // saving.
    TINIForm again;
    QCOMPARE(again.XGrid(), 12);
    again.FormDestroy();
}

// Each line is ended, not separated, by a backslash and an n, and each backslash in the text is
// doubled. The C++ literals double them once more, so "\\n" here is the two-character mark and
// "\\\\" is one escaped backslash.
void SettingsIniTest::iniStringEncoding_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("two lines") << QStringList{"LAST_NAME\t20\tLast", "CITY\t15\tCity"}
                               << "LAST_NAME\t20\tLast\\nCITY\t15\tCity\\n";
    // A line ending in a backslash and a line starting with the characters \n are the hard cases:
    // without doubling, decoding would take them for line ends.
    QTest::newRow("backslashes") << QStringList{"C:\\Reports\\", "\\n is text"}
                                 << "C:\\\\Reports\\\\\\n\\\\n is text\\n";
    // As every line carries its own end mark, an empty first line survives as a lone mark, while
    // an empty list encodes to an empty string.
    QTest::newRow("empty line kept") << QStringList{"", "x"} << "\\nx\\n";
    QTest::newRow("nothing") << QStringList{} << "";
}

void SettingsIniTest::iniStringEncoding()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, encoded);
    QCOMPARE(framework::EncodeIniStrings(lines), encoded);
    QCOMPARE(framework::DecodeIniStrings(encoded), lines);
}

// The same list is stored differently by each store: the registry store joins lines with CR LF and
// leaves backslashes alone, while the ini store uses the escaped one-line form, since an ini value
// can't span lines. Both must return the original list.
void SettingsIniTest::stringListsInBothStores()
{
    // Decoding: other characters after a backslash are dropped, a last unterminated line counts.
    QCOMPARE(framework::DecodeIniStrings(QStringLiteral("a\\qb\\nlast")),
             QStringList({QStringLiteral("ab"), QStringLiteral("last")}));

    const QStringList lines = {QStringLiteral("FIELD\t10\tTitle"), QStringLiteral("C:\\x")};
    const auto registry = settingsStore();
    registry->WriteStrings(QStringLiteral("Form\\Grid"), QStringLiteral("Selected"), lines);
    QCOMPARE(
        registry->ReadString(QStringLiteral("Form\\Grid"), QStringLiteral("Selected"), QString()),
        QStringLiteral("FIELD\t10\tTitle\r\nC:\\x\r\n"));
    QCOMPARE(registry->ReadStrings(QStringLiteral("Form\\Grid"), QStringLiteral("Selected"), {}),
             lines);

    const QString fileName = m_dir->filePath(QStringLiteral("saver.ini"));
    {
        framework::IniPropertyStore ini(fileName);
        ini.WriteStrings(QStringLiteral("Form\\Grid"), QStringLiteral("Selected"), lines);
        ini.Flush();
    }
    // A new store on the same file, opened after the first was flushed and destroyed, so the list
    // is read from disk.
    framework::IniPropertyStore ini(fileName);
    QCOMPARE(ini.ReadString(QStringLiteral("Form\\Grid"), QStringLiteral("Selected"), QString()),
             QStringLiteral("FIELD\t10\tTitle\\nC:\\\\x\\n"));
    QCOMPARE(ini.ReadStrings(QStringLiteral("Form\\Grid"), QStringLiteral("Selected"), {}), lines);
    // A missing value returns the caller's default list, not an empty one.
    QCOMPARE(ini.ReadStrings(QStringLiteral("Form\\Grid"), QStringLiteral("Missing"),
                             {QStringLiteral("default")}),
             QStringList{QStringLiteral("default")});
}

// Checks writes that hop between sections, with the raw file as witness. Both passes use the same
// value names but different text, so what the first pass left behind can't satisfy the second.
void SettingsIniTest::registryStoreKeepsEveryWrite()
{
    // One store writes many sections, back and forth, and erases one on the way; what it wrote
    // must be in the file once it is gone, flushed or not.
    for (const bool flush : {true, false}) {
        const QString value = flush ? QStringLiteral("flushed") : QStringLiteral("dropped");
        {
            const auto store = settingsStore();
            // Value i goes to section i % 7, so consecutive writes always land in different
            // sections; Value10, for example, goes to Control3.
            for (int i = 0; i < 40; ++i)
                store->WriteString(QStringLiteral("Form\\Control%1").arg(i % 7),
                                   QStringLiteral("Value%1").arg(i), value);
            store->EraseSection(QStringLiteral("Form\\Control3"));
            store->WriteString(QStringLiteral("Form\\Control3"), QStringLiteral("Again"), value);
            // Differs from Form\Control5 only in case and must reach the same section, as registry
            // names ignore case; the read at the end uses yet another spelling.
            store->WriteString(QStringLiteral("form\\control5"), QStringLiteral("Other"), value);
            if (flush)
                store->Flush();
        }
        // The registry root is kept as one ini file in the storage directory. It is read only
        // after the inner block has destroyed the store, which is the moment by which unflushed
        // writes must have arrived.
        QFile file(m_dir->filePath(QStringLiteral("HKEY_CURRENT_USER.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Of the 40 values, 3, 10, 17, 24, 31 and 38 were in Control3 and went with it; "Again"
        // and "Other" came later, which leaves 36 occurrences.
        QCOMPARE(file.readAll().count(value.toUtf8()), 40 - 6 + 2); // Control3 erased
        const auto reader = settingsStore();
        for (int i = 0; i < 40; ++i) {
            const QString section = QStringLiteral("Form\\Control%1").arg(i % 7);
            // The erased section was written again afterwards, so its old values have to stay
            // absent although the section exists.
            const QString expected = i % 7 == 3 ? QString() : value;
            QCOMPARE(reader->ReadString(section, QStringLiteral("Value%1").arg(i), QString()),
                     expected);
        }
        QCOMPARE(reader->ReadString(QStringLiteral("Form\\Control3"), QStringLiteral("Again"), {}),
                 value);
        QCOMPARE(reader->ReadString(QStringLiteral("FORM\\CONTROL5"), QStringLiteral("other"), {}),
                 value);
    }
}

// Each saver type has its own file name: per machine and per user on a machine beside the program,
// per user in the network folder.
void SettingsIniTest::masterFileNames()
{
    const QString network = m_dir->filePath(QStringLiteral("net/share"));
    MasterProperties.NetworkIniFolder = network;
    // The ID contains a parent folder step on purpose. In the expected names "../" no longer
    // appears and only underscores precede "jdoe", so the result stays a plain file name.
    MasterProperties.OnGetUserID = [](QString &id) { id = QStringLiteral("../jdoe"); };
    QCOMPARE(MasterProperties.IniFileName(pstMachine),
             m_dir->filePath(QStringLiteral("bin/YvqKrq_local.ini")));
    QCOMPARE(MasterProperties.IniFileName(pstUserMachine),
             m_dir->filePath(QStringLiteral("bin/YvqKrq_local___jdoe.ini")));
    // The user file's folder is made when missing; the user ID cannot lead out of it.
    QCOMPARE(MasterProperties.IniFileName(pstUser), network + QStringLiteral("/YvqKrq___jdoe.ini"));
    QVERIFY(QDir(network).exists());
}

// Both failures must surface as an Exception with an exact message. QFAIL sits after each call
// because a call that returned normally would otherwise let the test pass.
void SettingsIniTest::masterFileErrors()
{
    QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of the wanted folder is an ordinary file, so creating the folder fails on any
    // platform without depending on permissions.
    MasterProperties.NetworkIniFolder = m_dir->filePath(QStringLiteral("blocker/share"));
    try {
        MasterProperties.IniFileName(pstUser);
        QFAIL("a folder that cannot be made must raise");
    } catch (const Exception &error) {
        QCOMPARE(error.Message(), QStringLiteral("Unable to find or create directory \"") +
                                      MasterProperties.NetworkIniFolder + QStringLiteral("\""));
    }
    try {
        // The cast makes a value outside the named saver types; IniFile() has to reject it and put
        // the number in its message.
        MasterProperties.IniFile(TPropertySaverType(7));
        QFAIL("an unknown type must raise");
    } catch (const Exception &error) {
        QCOMPARE(
            error.Message(),
            QStringLiteral("Unsupported property saver type \"7\" in TMasterProperties.IniFile()"));
    }
}

// Supplies main() with a core application and no GUI, so the tests run without a display. The moc
// include that follows is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(SettingsIniTest)
#include "tst_settings_ini.moc"
