/*
 * Tests registry classes that keep their keys in ini files under a storage directory instead of in
 * a system registry. The storage directory is set through a static call and shared by all registry
 * objects, so init points it at a fresh temporary directory before a test and cleanup moves it
 * away again. Within a test, values are written through one object and then read back through the
 * same object, a second one, or one on another thread. Several tests look a key up before it
 * changes, so that a remembered earlier answer would show up as a failure.
 */
#include "platform/core/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class RegistryTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, finding both by these exact
    // names among the private slots. Under another name they would run as tests of their own.
    void init();
    void cleanup();
    void roundTrip();
    void keysIgnoreCase();
    void openWithoutCreate();
    void typedReadErrors();
    void deleteKeysAndValues();
    void ownChangesSeenAtOnce();
    void rootsAreSeparate();
    void regIniFile();
    void objectsSeeEachOthersChanges();
    void storageDirectoriesKeptApart();
    void keysMadeOnAnotherThreadSeen();
    void writingReadsWhatOthersWrote();

private:
    // Held by pointer so that init can put a new directory in place for each test. Destroying a
    // QTemporaryDir removes the directory with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void RegistryTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Reached only with a usable directory, because a failed QVERIFY returns from init at once.
    TRegistry::SetStorageDirectory(m_dir->path());
}

void RegistryTest::cleanup()
{
    // The switch comes first, while the old directory still exists: values written before a switch
    // belong in the old directory's file, as storageDirectoriesKeptApart checks. reset then
    // deletes the directory.
    TRegistry::SetStorageDirectory(QString());
    m_dir.reset();
}

void RegistryTest::roundTrip()
{
    const TDateTime when = TDateTime::fromDateTime(QDate(2024, 3, 5), QTime(6, 0));
    {
        // The writing object lives in its own block, so it is closed and destroyed before a second
        // object reads the values back.
        TRegistry reg;
        QCOMPARE(reg.RootKey(), HKEY_CURRENT_USER);
        // The leading backslash makes the path start at the root key. CurrentPath reports the same
        // path without it.
        QVERIFY(
            reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Main\\SavedUserName"), true));
        QCOMPARE(reg.CurrentPath(),
                 QStringLiteral("Software\\ZBV\\Tallyhall\\Main\\SavedUserName"));
        reg.WriteString(QStringLiteral("SavedUserName"), QStringLiteral("jdoe"));
        reg.WriteInteger(QStringLiteral("Count"), -42);
        reg.WriteBool(QStringLiteral("Flag"), true);
        reg.WriteDateTime(QStringLiteral("When"), when);
        // An empty name stands for the key's default value. It is listed by GetValueNames as an
        // empty string, next to the named values.
        reg.WriteString(QString(), QStringLiteral("default"));
        reg.CloseKey();
    }
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("HKEY_CURRENT_USER.ini"))));
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("Software\\ZBV\\Tallyhall\\Main\\SavedUserName"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("SavedUserName")), QStringLiteral("jdoe"));
    QCOMPARE(reg.ReadInteger(QStringLiteral("Count")), -42);
    QVERIFY(reg.ReadBool(QStringLiteral("Flag")));
    QCOMPARE(reg.ReadDateTime(QStringLiteral("When")).value(), when.value());
    QCOMPARE(reg.ReadString(QString()), QStringLiteral("default"));
    // Sorted first, so the test does not depend on the order in which the names are returned.
    QStringList names = reg.GetValueNames();
    names.sort();
    QCOMPARE(names, (QStringList{"", "Count", "Flag", "SavedUserName", "When"}));
    // A missing string reads as empty without an exception, unlike the missing values in
    // typedReadErrors.
    QCOMPARE(reg.ReadString(QStringLiteral("Missing")), QString());
}

void RegistryTest::keysIgnoreCase()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Options"), true));
    reg.WriteBool(QStringLiteral("AllowMultipleApps"), true);
    // With create set to false, this succeeds only if the differently spelled path is matched to
    // the key made above. The leading backslash also makes it start at the root again although a
    // key is already open.
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\zbv\\TALLYHALL\\options"), false));
    // The stored spelling wins over the one asked for.
    QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\ZBV\\Tallyhall\\Options"));
    QVERIFY(reg.ValueExists(QStringLiteral("allowmultipleapps")));
    QVERIFY(reg.ReadBool(QStringLiteral("ALLOWMULTIPLEAPPS")));
    reg.WriteBool(QStringLiteral("allowMultipleApps"), false);
    // Writing as allowMultipleApps changed the existing value rather than adding a second one, and
    // the name keeps the spelling of its first write.
    QCOMPARE(reg.GetValueNames(), QStringList{"AllowMultipleApps"});
    QVERIFY(!reg.ReadBool(QStringLiteral("AllowMultipleApps")));
    // Relative keys open below the open one.
    QVERIFY(reg.OpenKey(QStringLiteral("Startup"), true));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\ZBV\\Tallyhall\\Options\\Startup"));
    QVERIFY(reg.KeyExists(QStringLiteral("\\software\\zbv\\tallyhall\\OPTIONS\\startup")));
}

void RegistryTest::openWithoutCreate()
{
    TRegistry reg;
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\ZBV\\Nothing")));
    QVERIFY(!reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Nothing"), false));
    // The failed open has left no current key behind; none was open before it.
    QCOMPARE(reg.CurrentPath(), QString());
    // A created key exists even before it holds a value.
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Empty"), true));
    reg.CloseKey();
    TRegistry other;
    QVERIFY(other.KeyExists(QStringLiteral("\\Software\\ZBV\\Empty")));
    QVERIFY(other.OpenKey(QStringLiteral("\\Software\\ZBV\\Empty"), false));
    QVERIFY(other.GetValueNames().isEmpty());
    // Software was not created by a call of its own. It exists because a key was made below it,
    // and it lists just its direct child ZBV, not the deeper Empty.
    QVERIFY(other.OpenKey(QStringLiteral("\\Software"), false));
    QVERIFY(other.HasSubKeys());
    QCOMPARE(other.GetKeyNames(), QStringList{"ZBV"});
}

void RegistryTest::typedReadErrors()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Types"), true));
    reg.WriteString(QStringLiteral("Text"), QStringLiteral("abc"));
    reg.WriteString(QStringLiteral("Number"), QStringLiteral("12"));
    // A value written as a string can be read as an integer if its text is a number, here "12"
    // giving 12.
    QCOMPARE(reg.ReadInteger(QStringLiteral("Number")), 12);
    // Written out as try and catch because the message is compared too: it must name the value
    // that failed to convert. QFAIL ends the test if the read returns normally.
    try {
        reg.ReadInteger(QStringLiteral("Text"));
        QFAIL("no exception");
    } catch (const ERegistryException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Invalid data type for 'Text'"));
    }
    // For these types a missing value raises, since there is no default argument to fall back on.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadBool(QStringLiteral("Missing")));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.ReadDateTime(QStringLiteral("Missing")));
}

void RegistryTest::deleteKeysAndValues()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Grid\\Layout"), true));
    reg.WriteInteger(QStringLiteral("Width"), 100);
    reg.WriteInteger(QStringLiteral("Height"), 50);
    // The first call finds Width under another spelling and returns true. The second returns false
    // because nothing is left to delete.
    QVERIFY(reg.DeleteValue(QStringLiteral("WIDTH")));
    QVERIFY(!reg.DeleteValue(QStringLiteral("Width")));
    QCOMPARE(reg.GetValueNames(), QStringList{"Height"});
    reg.CloseKey();
    // Deleting Grid takes its subkey Layout, and the Height value in it, along. A second delete of
    // Grid then reports false.
    QVERIFY(reg.DeleteKey(QStringLiteral("\\software\\zbv\\grid")));
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\ZBV\\Grid\\Layout")));
    QVERIFY(!reg.DeleteKey(QStringLiteral("\\Software\\ZBV\\Grid")));
}

void RegistryTest::ownChangesSeenAtOnce()
{
    // One object looks keys up, changes them, and looks again: each answer follows its changes.
    TRegistry reg;
    // This lookup must come before CreateKey: if the object remembered the key as absent, the open
    // two lines down would fail.
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\ZBV\\Late")));
    QVERIFY(reg.CreateKey(QStringLiteral("\\Software\\ZBV\\Late")));
    QVERIFY(reg.OpenKey(QStringLiteral("\\software\\zbv\\LATE"), false));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("Software\\ZBV\\Late"));
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Late\\Inner"), true));
    // Goes back up to Late, since the relative names in the following calls are resolved below the
    // open key.
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Late"), false));
    QCOMPARE(reg.GetKeyNames(), QStringList{"Inner"});
    // A relative name in another spelling: it resolves to Late\Inner, which the next two checks no
    // longer find.
    QVERIFY(reg.DeleteKey(QStringLiteral("INNER")));
    QVERIFY(reg.GetKeyNames().isEmpty());
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\ZBV\\Late\\Inner")));
    // A separator in a value's name makes a key of its first part.
    reg.WriteString(QStringLiteral("Sub/Value"), QStringLiteral("x"));
    QCOMPARE(reg.GetKeyNames(), QStringList{"Sub"});
    QVERIFY(reg.KeyExists(QStringLiteral("\\software\\zbv\\late\\SUB")));
    // Written to the file, its changes are still seen as made, under any spelling.
    reg.CloseKey();
    QVERIFY(reg.KeyExists(QStringLiteral("\\SOFTWARE\\ZBV\\LATE\\sub")));
    QVERIFY(!reg.KeyExists(QStringLiteral("\\Software\\ZBV\\Late\\Inner")));
    // The lower-case path must lead into the existing Sub instead of making a second key beside
    // it. The object created afterwards confirms this by finding deeper under Sub.
    QVERIFY(reg.OpenKey(QStringLiteral("\\software\\zbv\\late\\sub\\deeper"), true));
    reg.CloseKey();
    TRegistry other;
    QVERIFY(other.OpenKey(QStringLiteral("\\Software\\ZBV\\Late\\Sub"), false));
    QCOMPARE(other.GetKeyNames(), QStringList{"deeper"});
}

void RegistryTest::rootsAreSeparate()
{
    TRegistry user;
    QVERIFY(user.OpenKey(QStringLiteral("\\Software\\ZBV\\Shared"), true));
    user.WriteString(QStringLiteral("Where"), QStringLiteral("user"));
    TRegistry machine;
    // A new registry starts at HKEY_CURRENT_USER, as roundTrip checks, so the other root has to be
    // chosen before any key is looked up.
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    QVERIFY(!machine.KeyExists(QStringLiteral("\\Software\\ZBV\\Shared")));
    QVERIFY(machine.OpenKey(QStringLiteral("\\Software\\ZBV\\Shared"), true));
    machine.WriteString(QStringLiteral("Where"), QStringLiteral("machine"));
    // Both objects still have the same path open at this point, and each reads the value of its
    // own root.
    QCOMPARE(user.ReadString(QStringLiteral("Where")), QStringLiteral("user"));
    QCOMPARE(machine.ReadString(QStringLiteral("Where")), QStringLiteral("machine"));
}

void RegistryTest::regIniFile()
{
    {
        // The constructor's path is the base below which sections are kept. The block ends this
        // object before another reads the same base.
        TRegIniFile ini(QStringLiteral("Software\\ZBV\\Tallyhall\\Tools"));
        ini.WriteString(QStringLiteral("Editor"), QStringLiteral("Font"), QStringLiteral("Mono"));
        ini.WriteInteger(QStringLiteral("Editor"), QStringLiteral("Size"), 11);
        ini.WriteBool(QStringLiteral("Grid"), QStringLiteral("Lines"), true);
    }
    TRegIniFile ini(QStringLiteral("Software\\ZBV\\Tallyhall\\Tools"));
    QCOMPARE(ini.ReadString(QStringLiteral("editor"), QStringLiteral("FONT"), QString()),
             QStringLiteral("Mono"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("Size"), 0), 11);
    // Font holds "Mono", which is not a number, so the caller's default of -1 comes back.
    // TRegistry::ReadInteger throws in the same situation.
    QCOMPARE(ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("Font"), -1), -1);
    QVERIFY(ini.ReadBool(QStringLiteral("Grid"), QStringLiteral("Lines"), false));
    QVERIFY(!ini.ReadBool(QStringLiteral("Nowhere"), QStringLiteral("Lines"), false));
    QStringList sections = ini.ReadSections();
    sections.sort();
    QCOMPARE(sections, (QStringList{"Editor", "Grid"}));
    QStringList keys = ini.ReadSection(QStringLiteral("Editor"));
    keys.sort();
    QCOMPARE(keys, (QStringList{"Font", "Size"}));
    // With a section and a name, DeleteKey removes one value and leaves the section, here still
    // holding Font. EraseSection then removes the section with what remains in it.
    ini.DeleteKey(QStringLiteral("Editor"), QStringLiteral("Size"));
    QCOMPARE(ini.ReadSection(QStringLiteral("Editor")), QStringList{"Font"});
    ini.EraseSection(QStringLiteral("Editor"));
    QCOMPARE(ini.ReadSections(), QStringList{"Grid"});
}

void RegistryTest::objectsSeeEachOthersChanges()
{
    // The reader has looked before each change, the writer makes it; the reader, and a registry
    // made after, each see every change at once.
    TRegistry reader;
    QVERIFY(reader.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall"), true));
    QVERIFY(reader.GetKeyNames().isEmpty());
    QVERIFY(!reader.KeyExists(QStringLiteral("Forms")));
    {
        TRegistry writer;
        QVERIFY(writer.OpenKey(QStringLiteral("\\software\\zbv\\TALLYHALL\\Forms\\Main"), true));
        writer.WriteString(QStringLiteral("Left"), QStringLiteral("10"));
        // The writer is still open here, so its new key is visible to others before CloseKey or
        // its destruction.
        QCOMPARE(reader.GetKeyNames(), QStringList{"Forms"});
        // Opened relative to Tallyhall, so from here on the reader watches the same key the writer
        // is changing.
        QVERIFY(reader.OpenKey(QStringLiteral("forms\\main"), false));
        QCOMPARE(reader.ReadString(QStringLiteral("LEFT")), QStringLiteral("10"));
        writer.WriteString(QStringLiteral("Left"), QStringLiteral("20"));
        QCOMPARE(reader.ReadString(QStringLiteral("Left")), QStringLiteral("20"));
        QVERIFY(writer.DeleteValue(QStringLiteral("Left")));
        QVERIFY(!reader.ValueExists(QStringLiteral("Left")));
    }
    {
        // Deletes the parent of the key that the reader still has open. The check after it
        // therefore uses an absolute path, which does not depend on the reader's current key.
        TRegistry remover;
        QVERIFY(remover.DeleteKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Forms")));
    }
    QVERIFY(!reader.KeyExists(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Forms\\Main")));
    reader.CloseKey();
    TRegistry later;
    QVERIFY(later.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall"), false));
    QVERIFY(later.GetKeyNames().isEmpty());
}

void RegistryTest::storageDirectoriesKeptApart()
{
    // Each directory keeps its own values; what was written before a switch is in its file.
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Where"), true));
        reg.WriteString(QStringLiteral("Name"), QStringLiteral("first"));
        // The switch happens while reg is still open and has not been closed, so the file check
        // that follows shows that the switch itself is enough to get the value written. Nothing
        // here creates the directory "second" beforehand.
        TRegistry::SetStorageDirectory(m_dir->filePath(QStringLiteral("second")));
        QVERIFY(QFile(m_dir->filePath(QStringLiteral("HKEY_CURRENT_USER.ini")))
                    .open(QIODevice::ReadOnly));
        TRegistry other;
        QVERIFY(!other.KeyExists(QStringLiteral("\\Software\\ZBV\\Where")));
        QVERIFY(other.OpenKey(QStringLiteral("\\Software\\ZBV\\Where"), true));
        other.WriteString(QStringLiteral("Name"), QStringLiteral("second"));
    }
    // Both objects of the block are gone by now. Going back must bring up "first", although the
    // same path and name were written as "second" in between.
    TRegistry::SetStorageDirectory(m_dir->path());
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Where"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("Name")), QStringLiteral("first"));
    QCOMPARE(reg.GetKeyNames(), QStringList());
}

void RegistryTest::keysMadeOnAnotherThreadSeen()
{
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV"), true));
    // Makes reg look at the child keys once before the worker adds one, so an outdated list would
    // be noticed below.
    QVERIFY(reg.GetKeyNames().isEmpty());
    // Set on the worker and read here only after wait has returned, so the two threads do not
    // access it at the same time.
    bool written = false;
    std::unique_ptr<QThread> worker(QThread::create([&written] {
        // Created and destroyed on the worker thread, so its life has ended by the time the thread
        // finishes.
        TRegistry there;
        written = there.OpenKey(QStringLiteral("\\Software\\ZBV\\Worker"), true);
        there.WriteInteger(QStringLiteral("Count"), 3);
    }));
    worker->start();
    // Gives up after ten seconds instead of hanging the test run.
    QVERIFY(worker->wait(10000));
    QVERIFY(written);
    QCOMPARE(reg.GetKeyNames(), QStringList{"Worker"});
    QVERIFY(reg.OpenKey(QStringLiteral("worker"), false));
    QCOMPARE(reg.ReadInteger(QStringLiteral("count")), 3);
}

void RegistryTest::writingReadsWhatOthersWrote()
{
    // Another program changes the file; a registry that writes reads that change with its own.
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Shared"), true));
        reg.WriteString(QStringLiteral("Mine"), QStringLiteral("1"));
    }
    QFile file(m_dir->filePath(QStringLiteral("HKEY_CURRENT_USER.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first part of a path is the ini section, and the rest, joined by backslashes, is the
    // entry name. A __key__ entry marks a key as present: Elsewhere has no other entry and is
    // still found at the end. Theirs and Elsewhere are the additions the registry has not written
    // itself.
    file.write("[Software]\nZBV\\Shared\\__key__=1\nZBV\\Shared\\Mine=1\n"
               "ZBV\\Shared\\Theirs=2\nZBV\\Elsewhere\\__key__=1\n");
    file.close();
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Shared"), false));
    // Overwrites one value, after which the file must hold both sides: Mine as 3 from this object,
    // Theirs as 2 and the key Elsewhere from the outside change.
    reg.WriteString(QStringLiteral("Mine"), QStringLiteral("3"));
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Shared"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("Theirs")), QStringLiteral("2"));
    QCOMPARE(reg.ReadString(QStringLiteral("Mine")), QStringLiteral("3"));
    QVERIFY(reg.KeyExists(QStringLiteral("\\Software\\ZBV\\Elsewhere")));
}

// Generates a main function without an application object. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_APPLESS_MAIN(RegistryTest)
#include "tst_registry.moc"
