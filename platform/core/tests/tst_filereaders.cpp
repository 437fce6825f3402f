// The readers every import shares: the strict amount reader against the forms files really hold
// and the texts that must never become an amount, and the text-file decoder against each
// encoding and line break a file may come with, and the files it refuses rather than misread.

#include "platform/core/FileReaders.h"

#include <QTemporaryDir>
#include <QTest>

// The table tests work on text and bytes in memory; readingFiles() alone goes through the disk, to
// check what the file functions add to the decoder.
class FileReadersTest : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void amountFormats_data();
    void amountFormats();
    void decoding_data();
    void decoding();
    void refusals_data();
    void refusals();
    void lines_data();
    void lines();
    void readingFiles();
};

// Expected amounts carry four decimals because amounts() prints with toString(4). The accepted
// rows come first, the refused ones after them; all use the reader's default format.
void FileReadersTest::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("amount"); // null: refused

    QTest::newRow("plain") << "5.00"
                           << "5.0000";
    QTest::newRow("whole") << "41"
                           << "41.0000";
    QTest::newRow("one decimal") << "12.5"
                                 << "12.5000";
    QTest::newRow("no whole digits") << ".50"
                                     << "0.5000";
    QTest::newRow("thousands") << "1,250.00"
                               << "1250.0000";
    QTest::newRow("millions") << "1,250,000"
                              << "1250000.0000";
    QTest::newRow("currency sign") << "$1,250.00"
                                   << "1250.0000";
    QTest::newRow("blanks around") << "  $7.25\t"
                                   << "7.2500";
    QTest::newRow("empty") << ""
                           << "0.0000";
    // Under the default format a blank cell counts as zero, not as an error; the EmptyIsZero
    // switch turns this off in amountFormats_data().
    QTest::newRow("blank") << "   "
                           << "0.0000";
    QTest::newRow("leading minus") << "-5.00"
                                   << "-5.0000";
    QTest::newRow("trailing minus") << "5.00-"
                                    << "-5.0000";
    QTest::newRow("parentheses") << "(5.00)"
                                 << "-5.0000";
    // The currency sign may stand on either side of the minus, and inside or before the
    // parentheses, so the reader cannot insist on one order of the two.
    QTest::newRow("minus before sign") << "-$5.00"
                                       << "-5.0000";
    QTest::newRow("minus after sign") << "$-5.00"
                                      << "-5.0000";
    QTest::newRow("sign inside parentheses") << "($1,250.00)"
                                             << "-1250.0000";
    QTest::newRow("sign before parentheses") << "$(5.00)"
                                             << "-5.0000";
    QTest::newRow("sign, trailing minus") << "$5.00-"
                                          << "-5.0000";
    // The minus is accepted but leaves no trace, as the stored integer has no negative zero.
    QTest::newRow("zero negative") << "-0.00"
                                   << "0.0000";

    // A default-constructed QString is null, which isNull() tells apart from an empty one.
    // Replacing it with "" would turn these rows into expected amounts.
    const QString refused;
    // Simply dropping commas would read this as 1.25 and the next row, "12,50", as 1250. Both must
    // be refused, because a wrong amount would go unnoticed.
    QTest::newRow("decimal comma, point thousands") << "1.250,00" << refused;
    QTest::newRow("decimal comma") << "12,50" << refused;
    QTest::newRow("formula") << "=100+200" << refused;
    // General number parsers take an exponent, so this row fails if the reader hands the text to
    // one without checking its characters first.
    QTest::newRow("exponent") << "1e3" << refused;
    QTest::newRow("date") << "1/2/2024" << refused;
    QTest::newRow("hexadecimal") << "0x10" << refused;
    QTest::newRow("blank inside") << "12 50" << refused;
    // QChar::isDigit() is true for these digits and for the full-width ones below, so the reader
    // has to test for ASCII 0 to 9.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662\u0663") << refused;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12") << refused;
    // An amount finer than the allowed decimals is refused, not rounded away to zero.
    QTest::newRow("sub-cent") << "-0.001" << refused;
    // Surplus zeros do not help here, unlike in Decimal::fromString: "1.500" could also be fifteen
    // hundred written with a point as the thousands separator.
    QTest::newRow("three decimals") << "1.500" << refused;
    QTest::newRow("currency sign alone") << "$" << refused;
    QTest::newRow("minus alone") << "-" << refused;
    QTest::newRow("empty parentheses") << "()" << refused;
    QTest::newRow("N/A") << "N/A" << refused;
    QTest::newRow("letters") << "abc" << refused;
    QTest::newRow("digits and letters") << "12abc" << refused;
    QTest::newRow("two points") << "1.2.3" << refused;
    QTest::newRow("point alone") << "." << refused;
    QTest::newRow("point, no decimals") << "5." << refused;
    QTest::newRow("inner minus") << "5-3" << refused;
    // Two marks of a negative amount do not cancel out or merge; this row and the next are
    // refused.
    QTest::newRow("two minus signs") << "-5.00-" << refused;
    QTest::newRow("minus and parentheses") << "(-5.00)" << refused;
    QTest::newRow("unclosed parenthesis") << "(5.00" << refused;
    // Decimal::fromString accepts a leading plus, so the reader must rule it out itself.
    QTest::newRow("plus sign") << "+5.00" << refused;
    QTest::newRow("two currency signs") << "$$5" << refused;
    QTest::newRow("currency sign after") << "5.00$" << refused;
    QTest::newRow("blank after sign") << "$ 5.00" << refused;
    // Separators must form real groups: one to three digits first, then exactly three in each
    // later group. "1,25.00" breaks the second part of the rule and "1250,000" the first.
    QTest::newRow("short thousands group") << "1,25.00" << refused;
    QTest::newRow("long first group") << "1250,000" << refused;
    QTest::newRow("leading separator") << ",250" << refused;
    QTest::newRow("trailing separator") << "1,250," << refused;
    QTest::newRow("separator in decimals") << "1.250,5" << refused;
    // Well formed but beyond the range of Decimal. The reader has to answer false here; an
    // overflow exception escaping from it would fail the test.
    QTest::newRow("too large") << "99999999999999999999" << refused;
    // The explicit length of 3 carries the text past the NUL. The literal is split because "\05"
    // would be read as one octal escape.
    QTest::newRow("NUL inside") << QString::fromLatin1("1\0"
                                                       "5",
                                                       3)
                                << refused;
}

void FileReadersTest::amounts()
{
    QFETCH(QString, text);
    QFETCH(QString, amount);
    const Decimal untouched = Decimal::fromString(QStringLiteral("123.45"));
    // Starts from a recognizable amount, so a refusal that still writes to the output shows up in
    // the second comparison.
    Decimal value = untouched;
    QCOMPARE(ReadFileAmount(text, value), !amount.isNull());
    QCOMPARE(value.toString(4), amount.isNull() ? untouched.toString(4) : amount);
}

// Each row changes the format and shows its effect on text that the default format treats
// differently, or confirms that ordinary text still passes.
void FileReadersTest::amountFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("negatives");
    QTest::addColumn<bool>("emptyIsZero");
    QTest::addColumn<QString>("amount"); // null: refused

    // With negatives off, every notation for them has to be caught: the minus in front, the minus
    // behind and the parentheses.
    QTest::newRow("no negatives: minus") << "-5.00" << 2 << false << true << QString();
    QTest::newRow("no negatives: trailing") << "5.00-" << 2 << false << true << QString();
    QTest::newRow("no negatives: parentheses") << "(41.00)" << 2 << false << true << QString();
    QTest::newRow("no negatives: positive") << "$41.00" << 2 << false << true << "41.0000";
    QTest::newRow("empty refused") << " " << 2 << true << false << QString();
    QTest::newRow("four decimals") << "0.0125" << 4 << true << true << "0.0125";
    // With no decimals allowed, even ".0" is refused, though its value is whole.
    QTest::newRow("whole units only") << "5.0" << 0 << true << true << QString();
}

void FileReadersTest::amountFormats()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, negatives);
    QFETCH(bool, emptyIsZero);
    QFETCH(QString, amount);
    TAmountFormat format;
    format.Decimals = decimals;
    format.Negatives = negatives;
    format.EmptyIsZero = emptyIsZero;
    Decimal value;
    QCOMPARE(ReadFileAmount(text, format, value), !amount.isNull());
    // Refused rows have no amount to compare, so only the return value is checked for them.
    if (!amount.isNull())
        QCOMPARE(value.toString(4), amount);
}

// A byte order mark settles the encoding. Without one, bytes that are valid UTF-8 are read as
// UTF-8, and other bytes fall back to Windows-1252 when nothing contradicts it.
void FileReadersTest::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");

    const QString koeln = QString::fromUtf8("K\u00F6ln");
    // The mark selects the encoding and is then dropped; the decoded text begins with K.
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBFK\xC3\xB6ln") << int(TextEncoding::Utf8) << koeln;
    QTest::newRow("UTF-8 without mark")
        << QByteArray("K\xC3\xB6ln \xE2\x82\xAC") << int(TextEncoding::Utf8)
        << QString::fromUtf8("K\u00F6ln \u20AC");
    // ASCII bytes mean the same in both encodings, and the answer is fixed as UTF-8.
    QTest::newRow("plain ASCII") << QByteArray("Koeln") << int(TextEncoding::Utf8)
                                 << QStringLiteral("Koeln");
    QTest::newRow("Windows-1252") << QByteArray("K\xF6ln") << int(TextEncoding::Windows1252)
                                  << koeln;
    // The range where Windows-1252 differs from Latin-1 (its undefined bytes are refused below).
    QTest::newRow("Windows-1252 0x80-0x9F")
        << QByteArray("\x80\x82\x8A\x8E\x93\x94\x96\x97\x99\x9F") << int(TextEncoding::Windows1252)
        << QString::fromUtf8("\u20AC\u201A\u0160\u017D\u201C\u201D\u2013\u2014\u2122\u0178");
    // Several lines have accented bytes and none forms a UTF-8 letter, so the file is consistently
    // Windows-1252. The literal is split after \xF1 because the following "e" is a hex digit and
    // would join the escape.
    QTest::newRow("Windows-1252 accents on many lines")
        << QByteArray("Fran\xE7ois\r\nM\xFCller\r\nNu\xF1"
                      "ez \xA9\r\n")
        << int(TextEncoding::Windows1252)
        << QString::fromUtf8("Fran\u00E7ois\r\nM\u00FCller\r\nNu\u00F1ez \u00A9\r\n");
    // With a mark present the encoding is no longer in question, so the bad byte becomes U+FFFD
    // and the file is not refused.
    QTest::newRow("UTF-8 mark, then invalid bytes")
        << QByteArray("\xEF\xBB\xBF"
                      "K\xF6ln")
        << int(TextEncoding::Utf8) << QString::fromUtf8("K\uFFFDln");
    // A lone lead byte with no complete UTF-8 letter elsewhere is read as Windows-1252. The same
    // ending after a real UTF-8 letter is refused in refusals_data().
    QTest::newRow("UTF-8 cut in a character")
        << QByteArray("K\xC3") << int(TextEncoding::Windows1252) << QString::fromUtf8("K\u00C3");
    // The length is given because the bytes contain NULs: 2 for the mark and 4 letters of 2 bytes
    // each make 10.
    QTest::newRow("UTF-16LE with mark")
        << QByteArray("\xFF\xFEK\0\xF6\0l\0n\0", 10) << int(TextEncoding::Utf16LE) << koeln;
    QTest::newRow("UTF-16BE with mark")
        << QByteArray("\xFE\xFF\0K\0\xF6\0l\0n", 10) << int(TextEncoding::Utf16BE) << koeln;
    QTest::newRow("empty") << QByteArray() << int(TextEncoding::Utf8) << QString();
    QTest::newRow("NUL kept") << QByteArray("1\0"
                                            "2",
                                            3)
                              << int(TextEncoding::Utf8)
                              << QString::fromLatin1("1\0"
                                                     "2",
                                                     3);
}

void FileReadersTest::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    QCOMPARE(int(DetectTextFileEncoding(bytes).Encoding), encoding);
    QCOMPARE(DetectTextFileEncoding(bytes).BadLine, 0);
    TTextFileEncoding used;
    // The preset -1 proves that the decoder itself writes the 0; a fresh structure might already
    // hold it.
    used.BadLine = -1;
    QCOMPARE(DecodeTextFile(bytes, &used), text);
    QCOMPARE(int(used.Encoding), encoding);
    QCOMPARE(used.BadLine, 0);
    // Indexed by the numeric value of TextEncoding, so the order of the names must follow the
    // enum.
    const QString names[] = {QStringLiteral("Windows-1252"), QStringLiteral("UTF-8"),
                             QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE")};
    QCOMPARE(filereaders_messages::ReadAs(used),
             QStringLiteral("Read as ") + names[encoding] + QLatin1Char('.'));
}

void FileReadersTest::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line"); // the first line that is not UTF-8

    QByteArray utf8File;
    // Falling back to Windows-1252 over the single bad line would garble the letters on the other
    // 39, so the file is refused and the line named.
    for (int i = 1; i <= 40; ++i)
        utf8File += i == 37 ? QByteArray("123-45-6789,Fran\xE7ois\n")
                            : QByteArray("123-45-6789,M\xC3\xBCller\n");
    QTest::newRow("UTF-8 file, one stray byte on line 37") << utf8File << 37;
    QByteArray lateUtf8;
    for (int i = 1; i <= 40; ++i)
        lateUtf8 += i == 37   ? QByteArray("Fran\xE7ois\r\n")
                    : i == 40 ? QByteArray("Gr\xC3\xB6\xC3\x9F"
                                           "e\r\n")
                              : QByteArray("plain\r\n");
    QTest::newRow("stray byte before the first UTF-8 letter") << lateUtf8 << 37;
    QTest::newRow("lines ended by LF, CR LF and CR")
        << QByteArray("a\nb\r\nc\rd\n\n\xC3\xA9\xE9\n") << 6;
    QTest::newRow("UTF-8 character cut at the end") << QByteArray("K\xC3\xB6ln\nK\xC3") << 2;
    // These bytes would encode U+D800, a surrogate, which well-formed UTF-8 does not allow. The
    // next row spells "/" in two bytes where one is required.
    QTest::newRow("surrogate written as UTF-8") << QByteArray("K\xC3\xB6ln\n\xED\xA0\x80") << 2;
    QTest::newRow("overlong form") << QByteArray("K\xC3\xB6ln\n\xC0\xAF") << 2;
    // Bytes Windows-1252 leaves undefined mark another code page (0x81 is a DOS u-umlaut).
    QTest::newRow("byte Windows-1252 does not define")
        << QByteArray("K\xF6ln\r\nM\x81ller\r\n") << 2;
}

void FileReadersTest::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    // Detection reports the line without throwing; decoding the same bytes throws.
    QCOMPARE(DetectTextFileEncoding(bytes).BadLine, line);
    TTextFileEncoding used;
    try {
        DecodeTextFileLines(bytes, &used);
        QFAIL("a file of no one encoding was decoded");
    } catch (const ETextFileEncoding &e) {
        QCOMPARE(e.Line(), line);
        QCOMPARE(e.Message(), filereaders_messages::UnknownEncoding(line));
        QVERIFY(e.Message().contains(QStringLiteral("line %1 ").arg(line)));
    }
    // The structure must be filled in before the exception leaves the decoder, so that the caller
    // can still read it.
    QCOMPARE(used.BadLine, line);
    // A reader that keeps each line's bytes (the settings files) still gets an encoding.
    QCOMPARE(int(used.Encoding), int(TextEncoding::Windows1252));
}

// A break ends a line and does not start another: "a\nb\n" is two lines, a lone "\n" is one empty
// line, and no bytes at all give no lines.
void FileReadersTest::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR LF, LF and CR mixed")
        << QByteArray("a\r\nb\nc\rd\r\n") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("no final break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // The LF followed by CR LF makes two breaks, so two empty lines stay and later line numbers
    // remain right.
    QTest::newRow("blank lines kept")
        << QByteArray("a\n\n\r\nb\n") << QStringList{"a", "", "", "b"};
    QTest::newRow("break alone") << QByteArray("\n") << QStringList{""};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    // In UTF-16 a break is two bytes wide, so lines have to be split after decoding; cutting at
    // the byte 0x0A would leave its zero half at the start of the next line.
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE"
                                            "a\0\r\0\n\0b\0",
                                            10)
                              << QStringList{"a", "b"};
    QTest::newRow("Windows-1252 line") << QByteArray("M\xFCller,K\xF6ln\r\n")
                                       << QStringList{QString::fromUtf8("M\u00FCller,K\u00F6ln")};
}

void FileReadersTest::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(DecodeTextFileLines(bytes), lines);
}

void FileReadersTest::readingFiles()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("in.csv"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("123-45-6789,K\xF6ln\r\n");
    // Closing flushes the written bytes, which the reader then picks up through the file name.
    file.close();
    // The old entry must be gone afterwards: the reader replaces the list and does not append to
    // it.
    QStringList lines{QStringLiteral("stale")};
    QVERIFY(ReadTextFileLines(name, lines));
    QCOMPARE(lines, QStringList{QString::fromUtf8("123-45-6789,K\u00F6ln")});
    // A missing file is reported by the return value, and the list is emptied so that lines from
    // an earlier read cannot be taken for its content.
    QVERIFY(!ReadTextFileLines(dir.filePath(QStringLiteral("missing.csv")), lines));
    QVERIFY(lines.isEmpty());

    // Truncates, so the second content stands alone: a UTF-8 line followed by a Windows-1252 one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("K\xC3\xB6ln\r\nK\xF6ln\r\n");
    file.close();
    // The file can be opened but not decoded, and this comes out as an exception, which keeps it
    // distinct from the false given for a missing file.
    QVERIFY_THROWS_EXCEPTION(ETextFileEncoding, ReadTextFileLines(name, lines));
}

QTEST_APPLESS_MAIN(FileReadersTest)
#include "tst_filereaders.moc"
