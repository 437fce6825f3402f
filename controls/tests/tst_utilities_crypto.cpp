/*
 * Tests text encryption, hashing and password preparation through round trips, known SHA-256
 * digests and hashes put together again from the settings. Encrypt gives a different result on
 * each call, so its output is decrypted and compared with the plain text instead of with a stored
 * cipher. The functions share process-wide crypto settings that supply the pass phrase and the
 * fixed texts. One test replaces them through a registry kept in a temporary directory, and
 * cleanup restores the defaults so that the other tests do not depend on their order.
 */
#include "controls/core/zbvCryptoUtil.h"
#include "platform/core/Registry.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class CryptoTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void roundTripAndRandomFirstBlock_data();
    void roundTripAndRandomFirstBlock();
    void decryptIgnoresWrappingAndBlanks();
    void charactersOutsideTheCodePageAreLost();
    void badCiphertextRaises_data();
    void badCiphertextRaises();
    void safeDecryptOfEmpty();
    void keyedVariant();
    void sha256Vectors_data();
    void sha256Vectors();
    void fixedTextHashes();
    void preparePassword();
    void settingsChangeTheKey();
};

// Qt Test calls this after each test and each data row, also when a failed check has ended the
// test early. Without it, replaced settings and the temporary registry directory would reach the
// next test.
void CryptoTest::cleanup()
{
    SetCryptoSettings(TzbvCryptoSettings::Defaults());
    TRegistry::SetStorageDirectory(QString());
}

void CryptoTest::roundTripAndRandomFirstBlock_data()
{
    QTest::addColumn<QString>("plain");
    // Even an empty text must give a cipher, because the pattern in the test asks for at least one
    // base64 character.
    QTest::newRow("empty") << "";
    QTest::newRow("short") << "s3cret";
    QTest::newRow("one block") << "12345678";
    QTest::newRow("long") << QString(300, u'x');
    // The umlaut, the sharp s and the euro sign all exist in Windows-1252, so they survive the
    // trip.
    QTest::newRow("code page") << QStringLiteral("Gr\u00fc\u00dfe \u20ac5");
}

void CryptoTest::roundTripAndRandomFirstBlock()
{
    QFETCH(QString, plain);
    const QString first = Encrypt(plain);
    const QString second = Encrypt(plain);
    // Equal texts must not give equal ciphers, or a reader of the stored values could tell which
    // of them match.
    QVERIFY(first != second);
    QCOMPARE(Decrypt(first), plain);
    QCOMPARE(Decrypt(second), plain);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$")).match(first).hasMatch());
}

void CryptoTest::decryptIgnoresWrappingAndBlanks()
{
    const QString cipher = Encrypt(QStringLiteral("mail account password"));
    QString wrapped;
    // Pieces of ten characters break inside the four-character groups of base64, so Decrypt has to
    // remove blanks and line ends before it decodes.
    for (qsizetype i = 0; i < cipher.size(); i += 10)
        wrapped += cipher.mid(i, 10) + QStringLiteral(" \r\n");
    QCOMPARE(Decrypt(wrapped), QStringLiteral("mail account password"));
}

void CryptoTest::charactersOutsideTheCodePageAreLost()
{
    // The Cyrillic letter has no place in the code page and turns into a question mark. The loss
    // is silent: neither call raises an exception.
    QCOMPARE(Decrypt(Encrypt(QStringLiteral("\u0416x"))), QStringLiteral("?x"));
}

void CryptoTest::badCiphertextRaises_data()
{
    QTest::addColumn<QString>("cipher");
    QTest::newRow("not base64") << "@@@@";
    QTest::newRow("too short") << QString::fromLatin1(QByteArray(8, 'a').toBase64());
    // 20 bytes are a multiple of neither 8 nor 16.
    QTest::newRow("not whole blocks") << QString::fromLatin1(QByteArray(20, 'a').toBase64());
    // 24 base64 characters decode to 18 bytes, so the cut falls inside a block.
    QTest::newRow("truncated") << Encrypt(QStringLiteral("abcdefghijkl")).left(24);
}

void CryptoTest::badCiphertextRaises()
{
    QFETCH(QString, cipher);
    try {
        Decrypt(cipher);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Invalid file format"));
    }
}

// SafeDecrypt returns an empty text for an empty cipher, where Decrypt raises an exception. For
// other input the two agree in this test, so a value that may never have been set belongs to
// SafeDecrypt.
void CryptoTest::safeDecryptOfEmpty()
{
    QCOMPARE(SafeDecrypt(QString()), QString());
    QCOMPARE(SafeDecrypt(Encrypt(QStringLiteral("x"))), QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(Exception, Decrypt(QString()));
}

void CryptoTest::keyedVariant()
{
    // Eleven characters are padded to one block of 16 bytes, which the length check below relies
    // on: 16 + 16 = 32.
    const QString id = QStringLiteral("123-45-6789");
    const QString a = EncryptEX(id, QStringLiteral("site key"));
    QVERIFY(a != EncryptEX(id, QStringLiteral("site key")));
    QCOMPARE(DecryptEX(a, QStringLiteral("site key")), id);
    // 16 bytes of random block + one padded block of AES.
    QCOMPARE(QByteArray::fromBase64(a.toLatin1()).size(), 32);
    // A wrong key may end in an exception or in some other text. Both count as refused; only
    // getting the id back would be a failure.
    bool refused = false;
    try {
        refused = DecryptEX(a, QStringLiteral("other key")) != id;
    } catch (const Exception &) {
        refused = true;
    }
    QVERIFY(refused);
    // Unlike Decrypt, nothing is stripped first.
    QVERIFY_THROWS_EXCEPTION(Exception,
                             DecryptEX(a.left(10) + u' ' + a.mid(10), QStringLiteral("site key")));
}

void CryptoTest::sha256Vectors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << ""
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << "abc"
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // The text has 56 bytes. With the marker byte and the 8-byte length that SHA-256 appends it
    // comes to 65, one more than a block of 64, so a second block is needed.
    QTest::newRow("two blocks")
        << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
        << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    // Hashed as Windows-1252 bytes, not UTF-8.
    QTest::newRow("code page")
        << QStringLiteral("Gr\u00fc\u00dfe")
        << "ffe1279f72b07bb67a4f98840ec659bfef3610810a3c54faced3a14c45b1cdf7";
}

void CryptoTest::sha256Vectors()
{
    QFETCH(QString, source);
    QFETCH(QString, digest);
    QCOMPARE(GetStringHashSHA256(source), digest);
}

void CryptoTest::fixedTextHashes()
{
    const TzbvCryptoSettings s = CryptoSettings();
    // Changing one of these texts changes the hashes built from it, so stored hashes would no
    // longer match. The lengths catch a lost character but not an exchanged one.
    QCOMPARE(s.SeedText1.size(), 16);
    QCOMPARE(s.SeedText2.size(), 16);
    QCOMPARE(s.LocalText1.size(), 32);
    QCOMPARE(s.LocalText2.size(), 30);
    QCOMPARE(s.HashText1.size(), 32);
    QCOMPARE(s.HashText2.size(), 31);

    QCOMPARE(FullHash(QStringLiteral("pw")),
             GetStringHashSHA256(s.HashText1 + QStringLiteral("pw") + s.HashText2));
    // The password hash is a cut from the 64 digits of the full hash: 35 characters from index 16,
    // that is 16 to 50.
    QCOMPARE(VavPasswordHash(QStringLiteral("pw")), FullHash(QStringLiteral("pw")).mid(16, 35));
    QCOMPARE(GetSeedResult(QStringLiteral("42"), QStringLiteral("seed")),
             GetStringHashSHA256(QStringLiteral("42") + s.SeedText1 + QStringLiteral("seed") +
                                 s.SeedText2));
    // The number comes before the text and the text is put in upper case, so ssn and 1234 are
    // hashed as 1234SSN between the two local texts.
    QCOMPARE(GetLocalCode(QStringLiteral("ssn"), 1234),
             GetStringHashSHA256(s.LocalText1 + QStringLiteral("1234SSN") + s.LocalText2));
    // The length is given because the zero byte at the start would otherwise end the string. Each
    // byte becomes two lower-case digits, with a leading zero where needed.
    QCOMPARE(DigestToStr(QByteArray("\x00\xab\x10", 3)), QStringLiteral("00ab10"));
}

void CryptoTest::preparePassword()
{
    // Without flags the password is put in upper case. 0x8000 keeps its case, 0x10000 hashes it,
    // and 0x18000 is both together: the hash of the password as typed.
    QCOMPARE(PreparePassword(QStringLiteral("Secret"), 0), QStringLiteral("SECRET"));
    QCOMPARE(PreparePassword(QStringLiteral("Secret"), 0x8000), QStringLiteral("Secret"));
    QCOMPARE(PreparePassword(QStringLiteral("Secret"), 0x10000),
             VavPasswordHash(QStringLiteral("SECRET")));
    const QString hashed = PreparePassword(QStringLiteral("Secret"), 0x18000);
    QCOMPARE(hashed, VavPasswordHash(QStringLiteral("Secret")));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{35}$")).match(hashed).hasMatch());
    try {
        // An unsupported flag is refused, not ignored, and the message gives its value in decimal.
        PreparePassword(QStringLiteral("x"), 1);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("Unsupported flags parameter in PreparePassword(): flags = 1"));
    }
}

void CryptoTest::settingsChangeTheKey()
{
    // Both values are made under the default settings, to be compared after the change.
    const QString cipher = Encrypt(QStringLiteral("gateway key"));
    const QString hash = FullHash(QStringLiteral("x"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // From here on the registry lives in the temporary directory, so the test does not write to
    // the user's own settings.
    TRegistry::SetStorageDirectory(dir.path());
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\ZBV\\Tallyhall\\Crypto"), true));
        reg.WriteString(QStringLiteral("PassPhrase"), QStringLiteral("another phrase"));
        reg.WriteString(QStringLiteral("HashText2"), QStringLiteral("another text"));
        reg.CloseKey();
    }
    // Loading also puts the settings into effect: the hash below changes without a call to
    // SetCryptoSettings. Values not written above, such as SeedText1, keep their defaults.
    const TzbvCryptoSettings loaded = LoadCryptoSettings();
    QCOMPARE(loaded.PassPhrase, QStringLiteral("another phrase"));
    QCOMPARE(loaded.SeedText1, TzbvCryptoSettings::Defaults().SeedText1);
    QVERIFY(FullHash(QStringLiteral("x")) != hash);
    bool refused = false;
    try {
        refused = Decrypt(cipher) != QStringLiteral("gateway key");
    } catch (const Exception &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(Decrypt(Encrypt(QStringLiteral("gateway key"))), QStringLiteral("gateway key"));

    // With the old pass phrase back, the old cipher can be read again. Changing the phrase
    // therefore cuts off whatever was encrypted before.
    SetCryptoSettings(TzbvCryptoSettings::Defaults());
    QCOMPARE(Decrypt(cipher), QStringLiteral("gateway key"));
}

QTEST_GUILESS_MAIN(CryptoTest)
#include "tst_utilities_crypto.moc"
