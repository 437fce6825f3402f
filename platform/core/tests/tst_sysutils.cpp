/*
 * Tests free functions for formatting and parsing numbers, converting text encodings, taking file
 * names apart and handling strings. Most tests are driven by tables: a _data function lists inputs
 * with expected results, and QFETCH and QTEST pick up the columns by name in the test that goes
 * with it. The rows pin down edge cases such as rounding, overflow, blanks and characters a code
 * page lacks. The tests share no state, and the one for the file system works in its own temporary
 * directory.
 */
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

#include <QTemporaryDir>
#include <QTest>

class SysUtilsTest : public QObject
{
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void formatDecimal_data();
    void formatDecimal();
    void floatToStr_data();
    void floatToStr();
    void windows1252HighRange();
    void windows1252Unmappable();
    void utf8();
    void appendEncodedText_data();
    void appendEncodedText();
    void strToInt_data();
    void strToInt();
    void strToFloat_data();
    void strToFloat();
    void fileNames_data();
    void fileNames();
    void fileSystem();
    void strings();
};

void SysUtilsTest::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("two places") << "0.00" << 3.14159 << "3.14";
    QTest::newRow("pads decimals") << "0.00" << 2.5 << "2.50";
    // The double nearest to 1.005 lies slightly below it, so rounding its exact binary value would
    // give 1.00. The expected 1.01 requires rounding by the decimal digits. The same holds for
    // -2.675 in the next row.
    QTest::newRow("half away from zero") << "0.00" << 1.005 << "1.01";
    QTest::newRow("negative half away") << "0.00" << -2.675 << "-2.68";
    QTest::newRow("thousands") << "#,##0.00" << 1234567.891 << "1,234,567.89";
    QTest::newRow("thousands small") << "#,##0.00" << 0.5 << "0.50";
    QTest::newRow("thousands negative") << "#,##0.00" << -1234.5 << "-1,234.50";
    // The part after the semicolon is used for negative numbers. It supplies its own marking, here
    // the brackets, so no minus sign is added.
    QTest::newRow("negative section") << "#,##0.00;(#,##0.00)" << -1234.5 << "(1,234.50)";
    QTest::newRow("negative section unused") << "#,##0.00;(#,##0.00)" << 1234.5 << "1,234.50";
    QTest::newRow("zero section") << "0.00;(0.00);'nil'" << 0.0 << "nil";
    // The section is chosen after rounding: 0.001 becomes 0.00 at two places and so counts as
    // zero. The quoted text is output without its quotes.
    QTest::newRow("rounds to zero uses zero section") << "0.00;(0.00);'nil'" << 0.001 << "nil";
    QTest::newRow("negative rounding to zero has no sign") << "0.00" << -0.001 << "0.00";
    // Also decided after rounding: -0.001 becomes zero and, with no third section, takes the first
    // one and not the brackets.
    QTest::newRow("negative rounding to zero uses positive section")
        << "#,##0.00;(#,##0.00)" << -0.001 << "0.00";
    QTest::newRow("optional decimals") << "0.###" << 2.5 << "2.5";
    QTest::newRow("optional decimals whole") << "0.###" << 2.0 << "2";
    // At three places 2.00049 rounds to 2.000. Zeros at # places are dropped, and the decimal
    // point goes with them.
    QTest::newRow("optional decimals rounded") << "0.###" << 2.00049 << "2";
    QTest::newRow("optional decimals round up") << "0.###" << 1.23456 << "1.235";
    QTest::newRow("no decimals") << "0" << 2.5 << "3";
    // A # shows no digit for a leading zero, so zero on its own gives empty text.
    QTest::newRow("hash only") << "#" << 0.0 << "";
    QTest::newRow("leading zeros") << "000" << 7.0 << "007";
    // Too few places before the decimal point do not cut digits off; the 0 places just set a
    // minimum width.
    QTest::newRow("more digits than places") << "00" << 12345.0 << "12345";
    QTest::newRow("prefix and suffix") << "$#,##0.00 'USD'" << 1500.0 << "$1,500.00 USD";
    // The percent sign is plain text here and does not multiply by 100: 12.34 is merely rounded to
    // 12.3.
    QTest::newRow("percent literal") << "0.0%" << 12.34 << "12.3%";
    QTest::newRow("fraction only") << ".00" << 0.5 << ".50";
    QTest::newRow("counts") << "#,##0" << 1204.0 << "1,204";
    QTest::newRow("large") << "#,##0" << 1e15 << "1,000,000,000,000,000";
    QTest::newRow("empty format") << "" << 0.1 << "0.1";
}

void SysUtilsTest::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QTEST(FormatFloat(format, value), "text");
}

void SysUtilsTest::formatDecimal_data()
{
    QTest::addColumn<QString>("format");
    // The value is given as text and converted by Decimal::fromString, so no double comes in
    // between to disturb the digits.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("money") << "#,##0.00"
                           << "1234567.895"
                           << "1,234,567.90";
    QTest::newRow("negative section") << "#,##0.00;(#,##0.00)"
                                      << "-0.5"
                                      << "(0.50)";
    QTest::newRow("all places") << "0.0000"
                                << "-0.0001"
                                << "-0.0001";
    QTest::newRow("optional") << "0.###"
                              << "12.5"
                              << "12.5";
    // The digits are those of the lowest signed 64-bit integer, -9223372036854775808, with four
    // decimal places. Its positive counterpart does not fit the same type, so formatting by simply
    // negating a 64-bit number would overflow on this row.
    QTest::newRow("extremes") << "#,##0.0000"
                              << "-922337203685477.5808"
                              << "-922,337,203,685,477.5808";
}

void SysUtilsTest::formatDecimal()
{
    QFETCH(QString, format);
    QFETCH(QString, value);
    QTEST(FormatFloat(format, Decimal::fromString(value)), "text");
}

void SysUtilsTest::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("whole") << 42.0 << "42";
    QTest::newRow("negative") << -1.5 << "-1.5";
    // Output stops at fifteen significant digits. This is also what lets 0.1 appear as 0.1 and not
    // with the tail of its binary value.
    QTest::newRow("fifteen digits") << 1.0 / 3 << "0.333333333333333";
    // Very large and very small values switch to an exponent, written without a plus sign or
    // leading zeros.
    QTest::newRow("large") << 1e20 << "1E20";
    QTest::newRow("small") << 0.00001 << "1E-5";
}

void SysUtilsTest::floatToStr()
{
    QFETCH(double, value);
    QTEST(FloatToStr(value), "text");
}

void SysUtilsTest::windows1252HighRange()
{
    // One character for each byte from 80 to 9F. The replacement character U+FFFD stands at the
    // five bytes that have no meaning in Windows-1252: 81, 8D, 8F, 90 and 9D.
    const QString expected =
        QString::fromUtf8("€\uFFFD‚ƒ„…†‡ˆ‰Š‹Œ\uFFFDŽ\uFFFD\uFFFD‘’“”•–—˜™š›œ\uFFFDžŸ");
    QByteArray bytes;
    for (int b = 0x80; b < 0xA0; ++b)
        bytes.append(char(b));
    const QString decoded = DecodeText(bytes, TextEncoding::Windows1252);
    QCOMPARE(decoded, expected);

    // Every defined byte comes back as itself; the undefined five cannot.
    QByteArray encoded = EncodeText(decoded, TextEncoding::Windows1252);
    QCOMPARE(encoded.size(), bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        // The undefined bytes were all decoded to U+FFFD, so which byte it was is lost. That
        // character is not in the code page, and encoding gives a question mark.
        const bool undefined = QByteArray("\x81\x8D\x8F\x90\x9D").contains(bytes.at(i));
        QCOMPARE(encoded.at(i), undefined ? '?' : bytes.at(i));
    }

    // The other 224 byte values, zero included, must survive decoding and encoding unchanged. The
    // range left out was checked above.
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80 || b >= 0xA0)
            all.append(char(b));
    }
    QCOMPARE(EncodeText(DecodeText(all, TextEncoding::Windows1252), TextEncoding::Windows1252),
             all);
    QCOMPARE(DecodeText("caf\xE9", TextEncoding::Windows1252), QString::fromUtf8("café"));
}

void SysUtilsTest::windows1252Unmappable()
{
    // The last of the three foreign characters takes two QChars, a surrogate pair, yet must give
    // one question mark, not two. The first, an A with a macron, is not replaced by a plain A.
    QCOMPARE(EncodeText(QString::fromUtf8("a\u0100b\u4E2Dc\U0001F600d"), TextEncoding::Windows1252),
             QByteArray("a?b?c?d"));
    // C1 control characters are not in the code page either.
    QCOMPARE(EncodeText(QString(QChar(0x85)), TextEncoding::Windows1252), QByteArray("?"));
}

void SysUtilsTest::utf8()
{
    const QString text = QString::fromUtf8("Grüße €");
    QCOMPARE(DecodeText(EncodeText(text, TextEncoding::Utf8), TextEncoding::Utf8), text);
    QVERIFY(IsValidUtf8(text.toUtf8()));
    QVERIFY(IsValidUtf8("plain ascii"));
    // In UTF-8 the byte E9 opens a sequence of three bytes, and here nothing follows it. The next
    // line has the same problem with C3, which needs one more byte.
    QVERIFY(!IsValidUtf8("caf\xE9"));
    QVERIFY(!IsValidUtf8("\xC3"));
}

void SysUtilsTest::appendEncodedText_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    // Shortens the casts below; the encoding is stored as an int and turned back into the enum in
    // the test.
    const auto e = [](TextEncoding t) { return int(t); };
    const QString latin = QString::fromUtf8("caf\u00E9 \u00FF");
    QTest::newRow("1252 ascii") << e(TextEncoding::Windows1252) << QStringLiteral("plain")
                                << QByteArray("plain");
    QTest::newRow("1252 latin-1") << e(TextEncoding::Windows1252) << latin
                                  << QByteArray("caf\xE9 \xFF");
    // The euro sign has the byte 80, while the control character U+0085 has none and becomes a
    // question mark. The expected literal is split because \x80b would be read as one longer hex
    // escape.
    QTest::newRow("1252 euro and C1")
        << e(TextEncoding::Windows1252) << QString::fromUtf8("a\u20ACb\u0085c")
        << QByteArray("a\x80" "b?c");
    QTest::newRow("1252 pair") << e(TextEncoding::Windows1252)
                               << QString::fromUtf8("\u00E9\U0001F600") << QByteArray("\xE9?");
    QTest::newRow("1252 empty") << e(TextEncoding::Windows1252) << QString() << QByteArray();
    QTest::newRow("utf-8 ascii") << e(TextEncoding::Utf8) << QStringLiteral("plain")
                                 << QByteArray("plain");
    // Latin-1 is one byte in the code page but two in UTF-8.
    QTest::newRow("utf-8 latin-1") << e(TextEncoding::Utf8) << latin << latin.toUtf8();
    // The length is passed because the bytes contain zeros. Without it QByteArray would stop at
    // the first zero and hold just "a", or nothing at all in the big-endian row. The expected
    // bytes also show that no byte order mark is added.
    QTest::newRow("utf-16le") << e(TextEncoding::Utf16LE) << QStringLiteral("ab")
                              << QByteArray("a\0b\0", 4);
    QTest::newRow("utf-16be") << e(TextEncoding::Utf16BE) << QString::fromUtf8("\u00E9")
                              << QByteArray("\0\xE9", 2);
}

void SysUtilsTest::appendEncodedText()
{
    QFETCH(int, encoding);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const auto enc = TextEncoding(encoding);
    QCOMPARE(EncodeText(text, enc), expected);
    // Appending keeps what is there and adds the same bytes.
    QByteArray bytes("head");
    // Starting from a non-empty array shows that the function appends and does not overwrite. The
    // result must match what EncodeText gave for the same text.
    AppendEncodedText(bytes, text, enc);
    QCOMPARE(bytes, QByteArray("head") + expected);
}

void SysUtilsTest::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("negative") << "-17" << true << -17;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("leading blanks") << "  8" << true << 8;
    // Hexadecimal is accepted with a dollar sign or with 0x: $1F is 31.
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("0x hex") << "0x10" << true << 16;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    // Written as a long long and cast, because 2147483648 without its sign does not fit an int.
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    // One above the largest int is refused instead of wrapping round to a negative number. In rows
    // marked as not valid the value column is not used.
    QTest::newRow("too large") << "2147483648" << false << 0;
    // Blanks are accepted before the number but not after it. StrToFloat takes them on both sides,
    // as the row " -0.5 " shows.
    QTest::newRow("trailing blank") << "8 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
}

void SysUtilsTest::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
        QCOMPARE(StrToInt(text), value);
        // The default must be ignored when the text is valid; -99 is no expected value in the
        // table, so the two cannot be confused.
        QCOMPARE(StrToIntDef(text, -99), value);
    } else {
        QCOMPARE(StrToIntDef(text, -99), -99);
        try {
            StrToInt(text);
            QFAIL("no exception");
        } catch (const EConvertError &e) {
            // The message quotes the input exactly as given, so a trailing blank or an empty text
            // appears between the quotes.
            QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }
    // This number does not fit 32 bits, so IntToStr has to accept a wider type.
    QCOMPARE(IntToStr(-1234567890123LL), QStringLiteral("-1234567890123"));
}

void SysUtilsTest::strToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "3.25" << true << 3.25;
    QTest::newRow("blanks") << " -0.5 " << true << -0.5;
    QTest::newRow("exponent") << "1.5E3" << true << 1500.0;
    QTest::newRow("leading point") << ".25" << true << 0.25;
    // Digit grouping is output only: what FormatFloat writes with thousands separators is not
    // accepted back here.
    QTest::newRow("thousands refused") << "1,234.5" << false << 0.0;
    // Words for infinity are refused even though many number parsers accept them.
    QTest::newRow("inf refused") << "inf" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void SysUtilsTest::strToFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    if (valid) {
        QCOMPARE(StrToFloat(text), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToFloat(text));
        QCOMPARE(StrToFloatDef(text, 9.5), 9.5);
    }
}

void SysUtilsTest::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("changed");

    // The path keeps its trailing delimiter and the directory drops it. The extension includes its
    // dot, which is why the test passes ".bak" with one.
    QTest::newRow("full") << "data/alias/db.ini"
                          << "data/alias/"
                          << "data/alias"
                          << "db.ini"
                          << ".ini"
                          << "data/alias/db.bak";
    QTest::newRow("no folder") << "report.txt"
                               << ""
                               << ""
                               << "report.txt"
                               << ".txt"
                               << "report.bak";
    // With no extension to replace, the new one is appended.
    QTest::newRow("no extension") << "dir/README"
                                  << "dir/"
                                  << "dir"
                                  << "README"
                                  << ""
                                  << "dir/README.bak";
    // A dot counts as the start of an extension only after the last delimiter. Otherwise changing
    // the extension here would cut the folder name to "v1".
    QTest::newRow("dot in folder") << "v1.2/file"
                                   << "v1.2/"
                                   << "v1.2"
                                   << "file"
                                   << ""
                                   << "v1.2/file.bak";
    // Backslashes count as delimiters too, on whatever platform the test runs, and are kept as
    // they are in the result.
    QTest::newRow("windows style") << "C:\\Data\\db.fdb"
                                   << "C:\\Data\\"
                                   << "C:\\Data"
                                   << "db.fdb"
                                   << ".fdb"
                                   << "C:\\Data\\db.bak";
    // Just the part from the last dot on is the extension, so .tar stays.
    QTest::newRow("two extensions") << "a.tar.gz"
                                    << ""
                                    << ""
                                    << "a.tar.gz"
                                    << ".gz"
                                    << "a.tar.bak";
}

void SysUtilsTest::fileNames()
{
    QFETCH(QString, name);
    QTEST(ExtractFilePath(name), "path");
    QTEST(ExtractFileDir(name), "dir");
    QTEST(ExtractFileName(name), "file");
    QTEST(ExtractFileExt(name), "ext");
    QTEST(ChangeFileExt(name, QStringLiteral(".bak")), "changed");
}

void SysUtilsTest::fileSystem()
{
    QCOMPARE(IncludeTrailingPathDelimiter(QStringLiteral("a/b")), QStringLiteral("a/b/"));
    QCOMPARE(IncludeTrailingPathDelimiter(QStringLiteral("a/b/")), QStringLiteral("a/b/"));
    QCOMPARE(ExcludeTrailingPathDelimiter(QStringLiteral("a/b/")), QStringLiteral("a/b"));
    // The root is the exception: removing its delimiter would leave an empty path, so it is kept.
    QCOMPARE(ExcludeTrailingPathDelimiter(QStringLiteral("/")), QStringLiteral("/"));

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString deep = temp.filePath(QStringLiteral("x/y/z"));
    QVERIFY(!DirectoryExists(deep));
    // None of x, x/y and x/y/z exists yet; one call creates all three levels.
    QVERIFY(ForceDirectories(deep));
    QVERIFY(DirectoryExists(deep));
    // A directory does not count as a file, although the path exists.
    QVERIFY(!FileExists(deep));
    const QString file = IncludeTrailingPathDelimiter(deep) + QStringLiteral("f.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Closed before the delete, because Windows refuses to remove a file that is still open.
    f.close();
    QVERIFY(FileExists(file));
    QVERIFY(DeleteFile(file));
    QVERIFY(!FileExists(file));
}

void SysUtilsTest::strings()
{
    QCOMPARE(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // Upper case can be longer than the original, since ß becomes SS. Code must not assume that
    // the length stays the same.
    QCOMPARE(AnsiUpperCase(QString::fromUtf8("straße é")), QString::fromUtf8("STRASSE É"));
    QCOMPARE(Trim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    QCOMPARE(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    QCOMPARE(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
    // Positions count from 1, so 0 is free to mean not found. Searching for an empty string gives
    // 0 as well.
    QCOMPARE(Pos(QStringLiteral("c"), QStringLiteral("abcabc")), 3);
    QCOMPARE(Pos(QStringLiteral("x"), QStringLiteral("abc")), 0);
    QCOMPARE(Pos(QString(), QStringLiteral("abc")), 0);
    // The start also counts from 1: two and a length of three give "bcd". A length beyond the end
    // is cut short, a start of 0 acts like 1, and a start past the end gives an empty string.
    QCOMPARE(Copy(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    QCOMPARE(Copy(QStringLiteral("abcdef"), 5, 100), QStringLiteral("ef"));
    QCOMPARE(Copy(QStringLiteral("abcdef"), 0, 2), QStringLiteral("ab"));
    QCOMPARE(Copy(QStringLiteral("abcdef"), 7, 1), QString());
    const QString text = QStringLiteral("a-A-a");
    // Without flags, the first match alone is replaced and case matters, so the later letters
    // stay.
    QCOMPARE(StringReplace(text, QStringLiteral("a"), QStringLiteral("x")),
             QStringLiteral("x-A-a"));
    QCOMPARE(StringReplace(text, QStringLiteral("a"), QStringLiteral("x"), rfReplaceAll),
             QStringLiteral("x-A-x"));
    // Ignoring case, the first match for "A" is the small "a" at the front. It is replaced alone,
    // because rfReplaceAll is not given.
    QCOMPARE(StringReplace(text, QStringLiteral("A"), QStringLiteral("x"), rfIgnoreCase),
             QStringLiteral("x-A-a"));
    QCOMPARE(
        StringReplace(text, QStringLiteral("A"), QStringLiteral("x"), rfReplaceAll | rfIgnoreCase),
        QStringLiteral("x-x-x"));
    QVERIFY(SameText(QStringLiteral("Tallyhall"), QStringLiteral("TALLYHALL")));
    QVERIFY(!SameText(QStringLiteral("a"), QStringLiteral("b")));
    // By character code "B" comes before "a", so this holds only if case is ignored in ordering as
    // well as in equality.
    QVERIFY(CompareText(QStringLiteral("apple"), QStringLiteral("BANANA")) < 0);
    QCOMPARE(CompareText(QStringLiteral("x"), QStringLiteral("X")), 0);
}

QTEST_APPLESS_MAIN(SysUtilsTest)
#include "tst_sysutils.moc"
