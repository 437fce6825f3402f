/*
 * Exercises TIniFile and TMemIniFile on real files in a temporary directory, comparing the
 * resulting bytes as well as the values read back. init() lays down a fresh AliasFile before each
 * test, and tests that need other content overwrite it before they open the ini object. TIniFile
 * is expected to change the file with each write, TMemIniFile only on UpdateFile(). The byte
 * comparisons pin down that an edit leaves encoding, line breaks, comments, spelling and order of
 * the other lines alone.
 */
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The sample mixes what an edit could damage: blanks around one '=', a comment between two keys, a
// blank line between sections and a quoted value. Database occurs in both sections, so a look-up
// that ignored the section would return the wrong text.
const QByteArray AliasFile = "; connection aliases\r\n"
                             "[Main]\r\n"
                             "Database = server:/data/main.fdb\r\n"
                             "Dialect=1\r\n"
                             "; the last key\r\n"
                             "Unicode=False\r\n"
                             "\r\n"
                             "[Archive]\r\n"
                             "Database=\"quoted value\"\r\n";

// Gives an empty array when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The file is opened without QIODevice::Text, so line breaks reach the
// disk exactly as given. A failed QVERIFY returns from this helper only; the calling test is
// marked failed but goes on.
void writeAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class IniFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and before every data row, so no test sees the
    // edits of another.
    void init();
    void reading();
    void typedValues_data();
    void typedValues();
    void editKeepsCommentsAndOrder();
    void sectionsAndKeys();
    void encodingKept_data();
    void encodingKept();
    void rewriteChangesNoOtherByte_data();
    void rewriteChangesNoOtherByte();
    void memIniWritesOnlyOnUpdate();
    void newFile();
    void sectionLookupsFollowEdits();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName;
};

void IniFileTest::init()
{
    // Assigning the new directory destroys the previous one, which removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("alias.ini"));
    writeAll(m_fileName, AliasFile);
}

void IniFileTest::reading()
{
    TIniFile ini(m_fileName);
    // Section and key are found whatever their case, and the blanks around '=' belong to neither
    // key nor value.
    QCOMPARE(ini.ReadString(QStringLiteral("main"), QStringLiteral("DATABASE"), QString()),
             QStringLiteral("server:/data/main.fdb"));
    // Quotes are part of the value and are not stripped.
    QCOMPARE(ini.ReadString(QStringLiteral("ARCHIVE"), QStringLiteral("database"), QString()),
             QStringLiteral("\"quoted value\""));
    QCOMPARE(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Missing"), QStringLiteral("d")),
             QStringLiteral("d"));
    // A missing section gives the default just as a missing key does.
    QCOMPARE(
        ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Dialect"), QStringLiteral("d")),
        QStringLiteral("d"));
    // Comment lines are not keys even when they hold '='.
    QCOMPARE(ini.ReadSection(QStringLiteral("Main")),
             (QStringList{"Database", "Dialect", "Unicode"}));
    QCOMPARE(ini.ReadSections(), (QStringList{"Main", "Archive"}));
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("MAIN")),
             (QStringList{"Database=server:/data/main.fdb", "Dialect=1", "Unicode=False"}));
    TStringList names;
    ini.ReadSection(QStringLiteral("Archive"), names);
    QCOMPARE(names.toQStringList(), QStringList{"Database"});
}

// The test reads with the defaults -5, true and -5.0, so -5 in a number column means that the text
// could not be converted. For booleans the default is true, so only the rows expecting false prove
// that the text was understood.
void IniFileTest::typedValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<double>("floating");
    QTest::newRow("one") << "1" << 1 << true << 1.0;
    QTest::newRow("zero") << "0" << 0 << false << 0.0;
    QTest::newRow("True") << "True" << -5 << true << -5.0;
    QTest::newRow("false lower") << "false" << -5 << false << -5.0;
    // 0x1F is 1 * 16 + 15 = 31 as an integer, but is not accepted as a floating-point number.
    QTest::newRow("hex") << "0x1F" << 31 << true << -5.0;
    // A fraction is not rounded or cut to an integer: the default comes back instead.
    QTest::newRow("float") << "2.5" << -5 << true << 2.5;
    QTest::newRow("rubbish") << "yes please" << -5 << true << -5.0;
    QTest::newRow("empty") << "" << -5 << true << -5.0;
}

void IniFileTest::typedValues()
{
    QFETCH(QString, stored);
    // Braces are needed: with parentheses this line would declare a function instead of an object.
    TMemIniFile ini{QString()};
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), stored);
    QTEST(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), -5), "integer");
    QTEST(ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), true), "boolean");
    QTEST(ini.ReadFloat(QStringLiteral("s"), QStringLiteral("k"), -5.0), "floating");
}

void IniFileTest::editKeepsCommentsAndOrder()
{
    {
        TIniFile ini(m_fileName);
        // The line is found in spite of the different case and keeps its stored spelling:
        // Dialect=1 becomes Dialect=3, not dialect=3.
        ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("dialect"), QStringLiteral("3"));
        // A new key goes behind the section's last key and before the blank line that separates
        // the sections. Once Unicode is deleted below, Trace=1 therefore stands right under the
        // comment.
        ini.WriteBool(QStringLiteral("main"), QStringLiteral("Trace"), true);
        ini.WriteInteger(QStringLiteral("Archive"), QStringLiteral("Port"), 3050);
        // An unknown section is created at the end of the file, set off by a blank line and with
        // the file's own CRLF breaks.
        ini.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("v"));
        ini.DeleteKey(QStringLiteral("main"), QStringLiteral("UNICODE"));
    }
    // TIniFile writes at once; existing spellings, comments and blank lines stay.
    QCOMPARE(readAll(m_fileName), QByteArray("; connection aliases\r\n"
                                             "[Main]\r\n"
                                             "Database = server:/data/main.fdb\r\n"
                                             "Dialect=3\r\n"
                                             "; the last key\r\n"
                                             "Trace=1\r\n"
                                             "\r\n"
                                             "[Archive]\r\n"
                                             "Database=\"quoted value\"\r\n"
                                             "Port=3050\r\n"
                                             "\r\n"
                                             "[New]\r\n"
                                             "Key=v\r\n"));
    // A second object has to load the file, so these values come from the disk and not from the
    // first object's memory.
    TIniFile again(m_fileName);
    QVERIFY(again.ReadBool(QStringLiteral("Main"), QStringLiteral("trace"), false));
    QCOMPARE(again.ReadInteger(QStringLiteral("archive"), QStringLiteral("port"), 0), 3050);
}

void IniFileTest::sectionsAndKeys()
{
    TIniFile ini(m_fileName);
    QVERIFY(ini.SectionExists(QStringLiteral("archive")));
    QVERIFY(!ini.SectionExists(QStringLiteral("archives")));
    QVERIFY(ini.ValueExists(QStringLiteral("MAIN"), QStringLiteral("unicode")));
    QVERIFY(!ini.ValueExists(QStringLiteral("Main"), QStringLiteral("the last key")));
    // Erasing takes the header, the keys, the comment among them and the trailing blank line, up
    // to the next header. The comment above [Main] stays because it stands before the section.
    ini.EraseSection(QStringLiteral("MAIN"));
    QVERIFY(!ini.SectionExists(QStringLiteral("Main")));
    QCOMPARE(readAll(m_fileName),
             QByteArray("; connection aliases\r\n[Archive]\r\nDatabase=\"quoted value\"\r\n"));
    // A key before the first section belongs to no section.
    TMemIniFile loose{QString()};
    loose.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    QVERIFY(!loose.ValueExists(QStringLiteral("B"), QStringLiteral("x")));
}

// The euro sign tells the encodings apart: it is the single byte 80 in Windows-1252 and E2 82 AC
// in UTF-8. In the first row the lone E9 before a line break is not valid UTF-8, which is what
// marks that file as Windows-1252.
void IniFileTest::encodingKept_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("windows-1252") << QByteArray("[S]\nName=Caf\xE9\n")
                                  << QByteArray("[S]\nName=Caf\xE9\nNew=\x80\n");
    QTest::newRow("utf-8") << QByteArray("[S]\nName=Caf\xC3\xA9\n")
                           << QByteArray("[S]\nName=Caf\xC3\xA9\nNew=\xE2\x82\xAC\n");
    QTest::newRow("utf-8 with mark")
        << QByteArray("\xEF\xBB\xBF[S]\nName=Caf\xC3\xA9\n")
        << QByteArray("\xEF\xBB\xBF[S]\nName=Caf\xC3\xA9\nNew=\xE2\x82\xAC\n");
}

void IniFileTest::encodingKept()
{
    QFETCH(QByteArray, original);
    writeAll(m_fileName, original);
    TIniFile ini(m_fileName);
    // Reading comes first, to show that the same word is decoded from all three byte forms before
    // anything is written.
    QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("Name"), QString()),
             QString::fromUtf8("Café"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("New"), QString::fromUtf8("€"));
    QTEST(readAll(m_fileName), "written");
}

// In the first row CRLF, LF and a lone CR stand side by side, so each line has to keep its own
// break; rewriting them in one style would fail.
void IniFileTest::rewriteChangesNoOtherByte_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QByteArray>("written");

    // Each file gets Key=Köln in section S: only the Key line may differ afterwards.
    QTest::newRow("mixed line breaks")
        << QByteArray("[S]\r\nA=1\nKey=old\rB=2\r\n\n[T]\rC=3")
        << QByteArray("[S]\r\nA=1\nKey=K\xC3\xB6ln\rB=2\r\n\n[T]\rC=3");
    // Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D. They still have to survive the
    // round trip, while the new ö is written as F6.
    QTest::newRow("Windows-1252 with undefined bytes")
        << QByteArray("; \x81\x8D\x8F\x90\x9D\x80\r\n[S]\r\nKey=old\r\nName=Caf\xE9\x9D\r\n")
        << QByteArray("; \x81\x8D\x8F\x90\x9D\x80\r\n[S]\r\nKey=K\xF6ln\r\nName=Caf\xE9\x9D\r\n");
    // C3 28 is a broken sequence and FF never occurs in UTF-8. Plain decoding would turn them into
    // replacement characters and lose the bytes. The mark still decides the encoding, so ö is
    // written as C3 B6.
    QTest::newRow("invalid UTF-8 after a mark")
        << QByteArray("\xEF\xBB\xBF[S]\nBad=\xC3\x28\xFF\nKey=old\n")
        << QByteArray("\xEF\xBB\xBF[S]\nBad=\xC3\x28\xFF\nKey=K\xC3\xB6ln\n");
    // The old last line must first get a break, taken from the file's CRLF style. The new last
    // line again ends without one.
    QTest::newRow("new key after a last line without break")
        << QByteArray("[S]\r\nA=1") << QByteArray("[S]\r\nA=1\r\nKey=K\xC3\xB6ln");
    // The blank line already at the end serves as separator, so no second one is added before [S].
    QTest::newRow("new section, blanks and comments kept")
        << QByteArray("  ; note  \n[T]\nA = 1 \n\n")
        << QByteArray("  ; note  \n[T]\nA = 1 \n\n[S]\nKey=K\xC3\xB6ln\n");
    // Builds the mark FF FE and then each unit with its low byte first: U+20AC becomes AC 20.
    // Appending single chars keeps the zero bytes, at which a plain C string would end.
    const auto utf16 = [](const QString &text) {
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    };
    QTest::newRow("UTF-16LE with mark")
        << utf16(QString::fromUtf8("[S]\r\nKey=old\r\nName=\u20AC\n"))
        << utf16(QString::fromUtf8("[S]\r\nKey=K\u00F6ln\r\nName=\u20AC\n"));
}

void IniFileTest::rewriteChangesNoOtherByte()
{
    QFETCH(QByteArray, original);
    writeAll(m_fileName, original);
    TIniFile ini(m_fileName);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Key"), QString::fromUtf8("K\u00F6ln"));
    QTEST(readAll(m_fileName), "written");
    // A new object reads the value back, so the bytes are also shown to be readable again.
    QCOMPARE(TIniFile(m_fileName).ReadString(QStringLiteral("s"), QStringLiteral("key"), QString()),
             QString::fromUtf8("K\u00F6ln"));
}

void IniFileTest::memIniWritesOnlyOnUpdate()
{
    TMemIniFile ini(m_fileName);
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Dialect"), QStringLiteral("3"));
    // The file is still untouched here, although the read below already sees the new value from
    // memory.
    QCOMPARE(readAll(m_fileName), AliasFile);
    QCOMPARE(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Dialect"), QString()),
             QStringLiteral("3"));
    ini.UpdateFile();
    QVERIFY(readAll(m_fileName).contains("Dialect=3\r\n"));
}

void IniFileTest::newFile()
{
    const QString name = m_dir->filePath(QStringLiteral("new.ini"));
    {
        TIniFile ini(name);
        // Opening a file that doesn't exist is no error: it has no sections, and the first write
        // creates it.
        QVERIFY(ini.ReadSections().isEmpty());
        ini.WriteFloat(QStringLiteral("One"), QStringLiteral("Ratio"), 0.25);
        ini.WriteString(QStringLiteral("Two"), QStringLiteral("Text"), QStringLiteral("a = b"));
    }
    // A new file gets LF breaks and no blank line before its first section. The line Text=a = b is
    // split at its first '=', so the value keeps the second one.
    QCOMPARE(readAll(name), QByteArray("[One]\nRatio=0.25\n\n[Two]\nText=a = b\n"));
    TIniFile ini(name);
    QCOMPARE(ini.ReadString(QStringLiteral("two"), QStringLiteral("text"), QString()),
             QStringLiteral("a = b"));

    // The parent folders don't exist. Construction must still succeed; the error is raised by the
    // write.
    TIniFile unwritable(m_dir->filePath(QStringLiteral("missing/folder/x.ini")));
    QVERIFY_THROWS_EXCEPTION(
        Exception,
        unwritable.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
}

void IniFileTest::sectionLookupsFollowEdits()
{
    // Sections are found through an index of the lines: every edit that moves lines must be
    // seen by the next look-up, and a name given twice finds its first section.
    writeAll(m_fileName, "[Dup]\nk=first\n[\xC3\x89lan]\nk=accent\n[dup]\nk=second\nx=2\n");
    TMemIniFile ini(m_fileName);
    // The default "-" makes a section or key that was not found differ from any value stored in
    // the file.
    const auto k = [&ini](const QString &section) {
        return ini.ReadString(section, QStringLiteral("k"), QStringLiteral("-"));
    };
    QCOMPARE(k(QStringLiteral("DUP")), QStringLiteral("first"));
    // Case is ignored beyond ASCII too: é finds the É of the file.
    QCOMPARE(k(QStringLiteral("\u00e9LAN")), QStringLiteral("accent"));
    // Sections of the same name are not merged. The key x stands only in the second one, so the
    // look-up must miss it.
    QCOMPARE(ini.ReadString(QStringLiteral("dup"), QStringLiteral("x"), QString()), QString());
    ini.WriteString(QStringLiteral("Dup"), QStringLiteral("y"), QStringLiteral("1"));
    QCOMPARE(k(QStringLiteral("\u00c9lan")), QStringLiteral("accent"));
    ini.DeleteKey(QStringLiteral("Dup"), QStringLiteral("k"));
    ini.DeleteKey(QStringLiteral("Dup"), QStringLiteral("y"));
    QCOMPARE(k(QStringLiteral("\u00c9lan")), QStringLiteral("accent"));
    // Only the first of the two sections goes. The second then becomes the one that the name
    // finds, with its k and x.
    ini.EraseSection(QStringLiteral("dUP"));
    QCOMPARE(k(QStringLiteral("Dup")), QStringLiteral("second"));
    QCOMPARE(ini.ReadString(QStringLiteral("Dup"), QStringLiteral("x"), QString()),
             QStringLiteral("2"));
    ini.WriteString(QStringLiteral("Late"), QStringLiteral("k"), QStringLiteral("new"));
    QCOMPARE(k(QStringLiteral("LATE")), QStringLiteral("new"));
    // The surviving sections keep file order and their stored spelling, with the new one last.
    QCOMPARE(ini.ReadSections(), (QStringList{"\u00c9lan", "dup", "Late"}));
}

QTEST_APPLESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
