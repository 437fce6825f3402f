/*
 * Drives TzbvImportExportFiler over files in a temporary directory and compares the exact bytes it
 * writes or the rows it reads back. A test gives the filer a file name, a dataset and a format,
 * then calls ExportData or ImportData to carry rows between the file and an in-memory dataset. The
 * static value splitter and the record-reading stream are also tested on their own, the splitter
 * against a slower model on random lines. Tests share nothing but the directory and use different
 * file names, so they can run in any order.
 */
#include "controls/core/zbvImportExportFiler.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace filer_messages;

namespace {

// Opened without text mode, so CR LF comes back as two bytes on each platform. If the file cannot
// be opened the result is empty and the caller's byte comparison fails.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Truncates, because data-driven tests write the same file name once per data row and a longer
// earlier content must not show through.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

/// The next value taken by copying what is left of the line at each step: the plain reading
/// of the rule the filer follows, against which its own walk is compared.
QString copyingNextValue(QString &rest, QChar d, QChar q)
{
    // A blank is any character up to code 32, which includes the tab. With a tab as delimiter the
    // delimiter itself therefore counts as a blank, and several steps below have to allow for
    // that.
    const auto blank = [](QChar c) { return c.unicode() <= 32; };
    const auto trimRight = [&](const QString &s) {
        qsizetype n = s.size();
        while (n > 0 && blank(s.at(n - 1)))
            --n;
        return s.left(n);
    };
    qsizetype b = 0;
    while (b < rest.size() && blank(rest.at(b)))
        ++b;
    const QString trimmed = trimRight(rest.mid(b));
    const qsizetype firstD = rest.indexOf(d);
    // The value counts as quoted if its first character that is not blank is the quote. The second
    // condition covers a tab delimiter at the very start, which the trimming has removed from
    // sight.
    bool quoted = trimmed.startsWith(q) && !rest.startsWith(d);
    const qsizetype openQ = quoted ? rest.indexOf(q) : -1;
    // A delimiter before the quote ends an empty value first. For blank, tab, blank, "a" with a
    // tab delimiter, firstD is 1 and openQ is 3, so the value is empty and the quoted text stays
    // in the rest.
    if (quoted && firstD >= 0 && openQ > firstD)
        quoted = false;
    // Each later quote is tried as the closing one and accepted if just blanks separate it from a
    // delimiter or the end of the line. In "say "x" now",c the quotes around x are followed by
    // text, so they belong to the value.
    for (qsizetype at = quoted ? rest.indexOf(q, openQ + 1) : -1; at >= 0;
         at = rest.indexOf(q, at + 1)) {
        // With a tab delimiter the remainder must not be trimmed, since that would remove the
        // delimiter being looked for. As a result a blank between the quote and the tab keeps the
        // quote from closing.
        const QString after = d == u'\t' ? rest.mid(at + 1) : rest.mid(at + 1).trimmed();
        if (after.isEmpty() || after.startsWith(d)) {
            const QString value = rest.mid(openQ + 1, at - openQ - 1);
            // The search for the delimiter starts after the closing quote, so delimiters inside
            // the value are passed over together with any blanks behind the quote.
            rest = after.isEmpty() ? QString() : rest.mid(rest.indexOf(d, at + 1) + 1);
            return trimRight(value);
        }
    }
    // Reached for unquoted values and for a quote that never closes. Both are cut at the first
    // delimiter with their quotes kept: "a,b without a closing quote gives "a and leaves b.
    const QString value = firstD < 0 ? rest : rest.left(firstD);
    rest = firstD < 0 ? QString() : rest.mid(firstD + 1);
    return trimRight(value);
}

/// A member list: NAME string(10), AMOUNT integer (width 5 by Tag), JOINED date (width 10).
struct Members
{
    TClientDataSet ds;

    // Without the date the set has two columns, which suits the delimited round trips and the
    // fixed-width malformed files.
    explicit Members(bool withDate = true)
    {
        ds.setObjectName(QStringLiteral("Members"));
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
        ds.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
        if (withDate)
            ds.FieldDefs().Add(QStringLiteral("JOINED"), ftDate);
        ds.CreateDataSet();
        // Number and date fields take their width in a fixed file from Tag, while NAME uses its
        // size of 10. A record is thus 10 + 5 + 10 bytes plus CR LF, or 10 + 5 plus CR LF without
        // the date.
        ds.FieldByName(QStringLiteral("AMOUNT"))->SetTag(5);
        if (withDate)
            ds.FieldByName(QStringLiteral("JOINED"))->SetTag(10);
    }
    void add(const QString &name, int amount, TDateTime joined = TDateTime())
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        ds.FieldByName(QStringLiteral("AMOUNT"))->SetAsInteger(amount);
        // A zero date means none was given. Skipping it leaves JOINED unset and also lets add()
        // work on a set that has no such column.
        if (joined.value() != 0)
            ds.FieldByName(QStringLiteral("JOINED"))->SetAsDateTime(joined);
        ds.Post();
    }
    // Walks the dataset from the first row and leaves the cursor at the end, so a test that needs
    // a certain row afterwards has to move to it again.
    QStringList rows()
    {
        QStringList out;
        ds.First();
        while (!ds.Eof()) {
            QStringList values;
            for (TField *f : ds.Fields())
                values << f->AsString();
            out << values.join(u'|');
            ds.Next();
        }
        return out;
    }
};

} // namespace

class FilerTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedRoundTripCountsBytes();
    void delimitedRoundTripWithQuotesAndEmbeddedDelimiters();
    void delimitedExportCleansValues();
    void delimitedExportEncodesValues_data();
    void delimitedExportEncodesValues();
    void variableFormatsFillOneDatasetPerType();
    void nextDelimitedValue_data();
    void nextDelimitedValue();
    void nextDelimitedValueOnRandomLines();
    void dates_data();
    void dates();
    void malformedFile_data();
    void malformedFile();
    void utf8FixedRefusesMultiByteText();
    void utf8HeaderIsEncoded();
    void autoLayoutTakesNamesFromLineAfterSkipped();
    void ignoreLastRecordDeletesAtMostWhatIsThere();
    void readOneRecordLineEnds_data();
    void readOneRecordLineEnds();
    void analyzeFileAdjustsLineEndsAndDelimiter();
    void missingSettings();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void FilerTest::fixedRoundTripCountsBytes()
{
    Members src;
    src.add(QStringLiteral("Zoë Adams"), 42, EncodeDate(2020, 2, 29));
    src.add(QStringLiteral("Bob"), -7, EncodeDate(1999, 12, 31));
    TzbvImportExportFiler out;
    out.SetFileName(path(QStringLiteral("fixed.txt")));
    out.SetDataset(&src.ds);
    // 10 for NAME, 5 for AMOUNT, 10 for JOINED and 2 for CR LF.
    QCOMPARE(out.RecordLength(), 27);
    QCOMPARE(out.FieldHeader(), QStringLiteral("\"NAME\",\"AMOUNT\",\"JOINED\""));
    out.ExportData(QStringLiteral("HDR"), QString());

    // Windows-1252: one byte per character, so "Zoë Adams" fills 9 of its 10 bytes.
    const QByteArray bytes = readAll(out.FileName());
    // Numbers are left-aligned like text: 42 is written as "42" and three blanks to fill its 5
    // bytes, and -7 in the same way.
    QCOMPARE(bytes, QByteArray("HDR\r\n"
                               "Zo\xEB"
                               " Adams 42   02/29/2020\r\n"
                               "Bob       -7   12/31/1999\r\n"));

    Members dst;
    TzbvImportExportFiler in;
    in.SetFileName(out.FileName());
    in.SetDataset(&dst.ds);
    // The pattern is given in lower case here and in upper case in other tests; both have to be
    // understood.
    in.SetDateFormat(QStringLiteral("mm/dd/yyyy"));
    in.SetIgnoreFirstRecord(true);
    in.SetCustomHeaderCharCount(true);
    // The header is "HDR" plus CR LF, 5 bytes, while a record has 27. Its length has to be stated
    // so that the first record is read from the right offset.
    in.SetHeaderCharCount(5);
    in.ImportData();
    QCOMPARE(dst.rows(), src.rows());
}

void FilerTest::delimitedRoundTripWithQuotesAndEmbeddedDelimiters()
{
    Members src(false);
    // The comma inside the name is the default delimiter, so this row survives the round trip only
    // because of the quotes.
    src.add(QStringLiteral("Lee, Ann"), 1);
    src.add(QStringLiteral(" Ed "), 2);
    src.add(QString(), 3);
    TzbvImportExportFiler out;
    out.SetFileName(path(QStringLiteral("delim.csv")));
    out.SetDataset(&src.ds);
    out.SetFileFormat(iefDelimited);
    out.SetSeparator(u'"');
    // The first text is written above the rows and the second below them, each on its own line.
    // The import skips both, otherwise NAME and TOTAL would be read as rows.
    out.ExportData(out.FieldHeader(), QStringLiteral("\"TOTAL\",\"6\""));
    QCOMPARE(readAll(out.FileName()), QByteArray("\"NAME\",\"AMOUNT\"\r\n"
                                                 "\"Lee, Ann\",\"1\"\r\n"
                                                 "\" Ed \",\"2\"\r\n"
                                                 "\"\",\"3\"\r\n"
                                                 "\"TOTAL\",\"6\"\r\n"));

    Members dst(false);
    TzbvImportExportFiler in;
    in.SetFileName(out.FileName());
    in.SetDataset(&dst.ds);
    in.SetFileFormat(iefDelimited);
    in.SetSeparator(u'"');
    in.SetIgnoreFirstRecord(true);
    in.SetIgnoreLastRecord(true);
    in.ImportData();
    // Trailing blanks of a value are dropped on import; leading ones stay.
    QCOMPARE(dst.rows(), (QStringList{QStringLiteral("Lee, Ann|1"), QStringLiteral(" Ed|2"),
                                      QStringLiteral("|3")}));
}

void FilerTest::delimitedExportCleansValues()
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("A"), ftString, 40);
    ds.FieldDefs().Add(QStringLiteral("B"), ftString, 40);
    ds.FieldDefs().Add(QStringLiteral("HIDDEN"), ftString, 5);
    ds.CreateDataSet();
    ds.FieldByName(QStringLiteral("HIDDEN"))->SetVisible(false);
    // Characters that would break the line format are replaced. The quotes around hi become
    // apostrophes because the quote is the separator, and the CR LF, the lone LF and the tab each
    // become two blanks.
    ds.AppendRecord({Variant(QStringLiteral("say \"hi\"")), Variant(QStringLiteral("a\r\nb\nc\td")),
                     Variant(QStringLiteral("x"))});
    TzbvImportExportFiler out;
    out.SetFileName(path(QStringLiteral("clean.txt")));
    out.SetDataset(&ds);
    out.SetFileFormat(iefDelimited);
    out.SetSeparator(u'"');
    // With a tab as delimiter, a tab left inside a value would split it in two on import.
    out.SetDelimiter(u'\t');
    out.ExportData(QString(), QString());
    // The last field is hidden, so the last visible value still gets its delimiter.
    QCOMPARE(readAll(out.FileName()), QByteArray("\"say 'hi'\"\t\"a  b  c  d\"\t\r\n"));
}

// In the mixed text the euro sign becomes byte 200 octal and the accented e 351. The last two
// characters have no place in Windows-1252, and each is written as one question mark.
void FilerTest::delimitedExportEncodesValues_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QChar>("quote");
    QTest::addColumn<QByteArray>("bytes");
    // Euro sign, Latin-1 e acute, a C1 control the code page leaves undefined, a CJK character.
    const QString mixed = QStringLiteral("\u20ACcaf\u00E9 \u0081\u4E2D");
    // Expected bytes in octal escapes: they end after three digits.
    QTest::newRow("1252: Latin-1, euro, unmapped")
        << false << mixed << QChar(u'"') << QByteArray("\"\200caf\351 ??\",\"1\"\r\n");
    // The quote is not ASCII here and must be encoded like the values: one byte, 253 octal, on
    // both sides of each value.
    QTest::newRow("1252: Latin-1 quote") << false << QStringLiteral("Ann") << QChar(u'\u00AB')
                                         << QByteArray("\253Ann\253,\2531\253\r\n");
    // U+2018 lies outside Latin-1, yet Windows-1252 has it as 221 octal. Writing just the low byte
    // of the character would give a wrong quote.
    QTest::newRow("1252: quote from the code page's own range")
        << false << QStringLiteral("Ann") << QChar(u'\u2018')
        << QByteArray("\221Ann\221,\2211\221\r\n");
    // A null QChar as separator means that values are written without quotes.
    QTest::newRow("1252: no quote")
        << false << QStringLiteral("\u00C5s") << QChar() << QByteArray("\305s,1\r\n");
    // Here the quote itself takes two bytes, so the expected line is built as text and encoded as
    // a whole.
    QTest::newRow("UTF-8: multi-byte values and quote")
        << true << mixed << QChar(u'\u00AB')
        << (u'\u00AB' + mixed + QStringLiteral("\u00AB,\u00AB1\u00AB\r\n")).toUtf8();
    QTest::newRow("UTF-8: ASCII") << true << QStringLiteral("Ann") << QChar(u'"')
                                  << QByteArray("\"Ann\",\"1\"\r\n");
}

void FilerTest::delimitedExportEncodesValues()
{
    QFETCH(bool, utf8);
    QFETCH(QString, name);
    QFETCH(QChar, quote);
    QFETCH(QByteArray, bytes);
    Members src(false);
    src.add(name, 1);
    TzbvImportExportFiler out;
    out.SetFileName(path(QStringLiteral("encoded.csv")));
    out.SetDataset(&src.ds);
    out.SetFileFormat(iefDelimited);
    out.SetSeparator(quote);
    out.SetUtf8(utf8);
    out.ExportData(QString(), QString());
    QCOMPARE(readAll(out.FileName()), bytes);
}

void FilerTest::variableFormatsFillOneDatasetPerType()
{
    TClientDataSet heads, lines;
    heads.setObjectName(QStringLiteral("heads"));
    heads.FieldDefs().Add(QStringLiteral("ID"), ftString, 4);
    heads.FieldDefs().Add(QStringLiteral("WHEN"), ftDate);
    lines.FieldDefs().Add(QStringLiteral("ID"), ftString, 4);
    lines.FieldDefs().Add(QStringLiteral("QTY"), ftInteger);
    heads.CreateDataSet();
    lines.CreateDataSet();
    heads.FieldByName(QStringLiteral("WHEN"))->SetTag(8);
    lines.FieldByName(QStringLiteral("QTY"))->SetTag(3);

    TzbvImportExportFiler in;
    in.SetDataset(&heads);
    // Ties the code at the start of a line to the dataset that receives the line.
    in.FormatList()->Add(QStringLiteral("H"), &heads);
    in.FormatList()->Add(QStringLiteral("L"), &lines);
    in.SetFormatTypeFieldLength(1);
    in.SetDateFormat(QStringLiteral("YYYYMMDD"));
    // With no separator the date is cut by the positions in YYYYMMDD, so 20240131 gives 2024, 01
    // and 31.
    in.SetDateSeparator(QChar());
    // The display name joins the code and the object name of the dataset.
    QCOMPARE(in.FormatList()->Items(0)->GetDisplayName(), QStringLiteral("H(heads)"));

    in.SetFileName(path(QStringLiteral("var.txt")));
    in.SetFileFormat(iefVariableFixed);
    // The two L lines hold the quantity as " 12" and "7  ", so a number has to be read with blanks
    // on either side.
    writeAll(in.FileName(), "HA1  20240131\r\nLA1   12\r\nLA1  7  \r\nHB2  20231201\r\n");
    try {
        in.ImportData();
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
    QCOMPARE(heads.RecordCount(), 2);
    QCOMPARE(lines.RecordCount(), 2);
    heads.First();
    QCOMPARE(heads.FieldByName(QStringLiteral("WHEN"))->AsDateTime().value(),
             EncodeDate(2024, 1, 31).value());
    lines.Last();
    QCOMPARE(lines.FieldByName(QStringLiteral("QTY"))->AsInteger(), 7);

    in.SetFileFormat(iefVariableDelimited);
    in.SetSeparator(u'"');
    in.SetDateFormat(QStringLiteral("MM/DD/YYYY"));
    in.SetDateSeparator(u'/');
    // Quoted codes: the code's width covers its quotes, which are dropped before the look-up.
    in.SetFormatTypeFieldLength(3);
    // The empty line has to be passed over and not looked up as a type. The L lines mix quoted and
    // unquoted values, and the comma in "A,2" must not split the ID.
    writeAll(in.FileName(),
             "\"H\",\"A1\",\"01/31/2024\"\r\n\r\n\"L\",A1,12\r\n\"L\",\"A,2\",3\r\n");
    try {
        in.ImportData();
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
    // heads held two rows after the first import and holds one now, so an import replaces the rows
    // of its datasets and does not add to them.
    QCOMPARE(heads.RecordCount(), 1);
    QCOMPARE(lines.RecordCount(), 2);
    lines.Last();
    QCOMPARE(lines.FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("A,2"));
}

void FilerTest::nextDelimitedValue_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rest");
    QTest::newRow("plain") << "a,b"
                           << ","
                           << "a"
                           << "b";
    QTest::newRow("last") << "b"
                          << ","
                          << "b"
                          << "";
    QTest::newRow("empty first") << ",b"
                                 << ","
                                 << ""
                                 << "b";
    QTest::newRow("quoted with delimiter") << "\"a,b\",c"
                                           << ","
                                           << "a,b"
                                           << "c";
    // The quotes around x are followed by text and not by a delimiter, so they stay in the value.
    QTest::newRow("quote inside value") << "\"say \"x\" now\",c"
                                        << ","
                                        << "say \"x\" now"
                                        << "c";
    QTest::newRow("blanks after closing quote") << "\"a\"   ,c"
                                                << ","
                                                << "a"
                                                << "c";
    // The same shape as the row before, but with a tab delimiter: the blank after the quote keeps
    // it from closing, so the quotes remain in the value.
    QTest::newRow("tab keeps blanks") << "\"a\" \tc"
                                      << "\t"
                                      << "\"a\""
                                      << "c";
    QTest::newRow("unclosed quote") << "\"a,b"
                                    << ","
                                    << "\"a"
                                    << "b";
    // Leading blanks of an unquoted value are kept and trailing ones dropped. Before an opening
    // quote the leading blanks are dropped as well, as a later row shows.
    QTest::newRow("leading blanks unquoted") << "  a  ,b"
                                             << ","
                                             << "  a"
                                             << "b";
    QTest::newRow("quote after delimiter") << "a,\"b\""
                                           << ","
                                           << "a"
                                           << "\"b\"";
    // The first of nine quotes opens. Each one after it is followed by another quote except the
    // ninth, which ends the line and closes, leaving the seven between them.
    QTest::newRow("only quotes") << QString(9, u'"') << "," << QString(7, u'"') << "";
    // The last quote closes, because a blank and the delimiter follow it. The blank in front of it
    // is then trimmed from the value.
    QTest::newRow("quotes, the last one closing") << "\"\"x\"\" \" ,c"
                                                  << ","
                                                  << "\"x\"\""
                                                  << "c";
    QTest::newRow("blanks before the opening quote") << "  \"a,b\" ,c"
                                                     << ","
                                                     << "a,b"
                                                     << "c";
    QTest::newRow("blanks then a delimiter, no quote") << " \t \"a\"\tb"
                                                       << "\t"
                                                       << ""
                                                       << " \"a\"\tb";
}

void FilerTest::nextDelimitedValue()
{
    QFETCH(QString, line);
    QFETCH(QString, delimiter);
    QFETCH(QString, value);
    QFETCH(QString, rest);
    QString remaining = line;
    // The call returns the value and cuts it, with its delimiter, from the front of the string
    // passed in. That is why a copy of the line is used.
    QCOMPARE(TzbvImportExportFiler::GetNextDelimitedValue(remaining, delimiter.at(0), u'"'), value);
    QCOMPARE(remaining, rest);
}

void FilerTest::nextDelimitedValueOnRandomLines()
{
    // Lines of quotes, delimiters, blanks and letters, split value by value to their end: the
    // filer's walk gives what copying the rest of the line at each step gives.
    QRandomGenerator random(90210);
    // The comma and the quote each appear twice, which makes them twice as likely as the other
    // characters and so makes quoted and empty values frequent.
    const QString alphabet = QStringLiteral("\",, \t\"a");
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds split at commas and even ones at tabs. The character not used as delimiter
        // then takes part as ordinary text or as a blank.
        const QChar delimiter = round % 2 ? u',' : u'\t';
        QString line;
        // The upper bound is exclusive, so a line has 1 to 23 characters.
        for (int i = 0, n = random.bounded(1, 24); i < n; ++i)
            line += alphabet.at(random.bounded(int(alphabet.size())));
        QString expectedRest = line;
        QString rest = line;
        while (!rest.isEmpty()) {
            const QString value =
                TzbvImportExportFiler::GetNextDelimitedValue(rest, delimiter, u'"');
            QCOMPARE(value, copyingNextValue(expectedRest, delimiter, u'"'));
            // The rest is compared after each value. A difference ends the test at the first wrong
            // step and also stops a walk that no longer moves forward.
            QCOMPARE(rest, expectedRest);
        }
    }
}

void FilerTest::dates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // A two-digit year is put in the 2000s with no sliding window: 85 gives 2085, not 1985.
    QTest::newRow("two-digit year is 20xx") << "MM/DD/YY"
                                            << "/"
                                            << "12/31/85" << QDate(2085, 12, 31);
    // With a separator, the day and month may have one digit although the format shows two.
    QTest::newRow("four-digit year") << "MM/DD/YYYY"
                                     << "/"
                                     << "2/3/1961" << QDate(1961, 2, 3);
    QTest::newRow("empty clears") << "MM/DD/YY"
                                  << "/"
                                  << "  " << QDate();
    QTest::newRow("day first") << "DD.MM.YYYY"
                               << "."
                               << "31.01.2024" << QDate(2024, 1, 31);
    // With an empty format the parts are read as year, day, month, so 2024/31/01 is 31 January.
    QTest::newRow("no format: year, day, month") << ""
                                                 << "/"
                                                 << "2024/31/01" << QDate(2024, 1, 31);
    QTest::newRow("no separator") << "YYYYMMDD"
                                  << ""
                                  << "20240229" << QDate(2024, 2, 29);
    // Cut by position into 07, 04 and 99, and the short year becomes 2099 by the same rule as with
    // a separator.
    QTest::newRow("no separator, short year") << "MMDDYY"
                                              << ""
                                              << "070499" << QDate(2099, 7, 4);
}

void FilerTest::dates()
{
    QFETCH(QString, format);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("D"), ftDate);
    // The second column keeps the line from being blank in the row where the date text is just two
    // blanks.
    ds.FieldDefs().Add(QStringLiteral("N"), ftString, 3);
    ds.CreateDataSet();
    TzbvImportExportFiler in;
    in.SetFileName(path(QStringLiteral("dates.txt")));
    in.SetDataset(&ds);
    in.SetFileFormat(iefDelimited);
    // The semicolon keeps the delimiter apart from the slash and the dot used inside the dates.
    in.SetDelimiter(u';');
    in.SetDateFormat(format);
    in.SetDateSeparator(separator.isEmpty() ? QChar() : separator.at(0));
    writeAll(in.FileName(), (text + QStringLiteral(";x\r\n")).toLatin1());
    in.ImportData();
    QCOMPARE(ds.RecordCount(), 1);
    TField *d = ds.FieldByName(QStringLiteral("D"));
    if (!expected.isValid()) {
        // Blank text has to leave the field null and must not raise the invalid date error.
        QVERIFY(d->IsNull());
    } else {
        int y, m, dd;
        DecodeDate(d->AsDateTime(), y, m, dd);
        QCOMPARE(QDate(y, m, dd), expected);
    }
}

void FilerTest::malformedFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Each file starts with a good record, which must not stay behind after the failure.
    QTest::newRow("fixed: short last record")
        << int(iefFixed) << QByteArray("Ann           1\r\nBob  ")
        << SLineError.arg(2).arg(SShortRecord.arg(15).arg(5));
    // A record takes 15 characters and CR LF, so the second starts at offset 17 and its line end
    // is due at 17 + 15 = 32. The extra blank after Bob puts the digit there instead.
    QTest::newRow("fixed: record length disagrees")
        << int(iefFixed) << QByteArray("Ann           1\r\nBob            2\r\n")
        << SLineError.arg(2).arg(SRecordEndMissing.arg(32));
    // Just the line number is given, since the rest of the message is the text of the failed
    // number conversion.
    QTest::newRow("fixed: bad number")
        << int(iefFixed) << QByteArray("Ann           1\r\nBob          x2\r\n")
        << QStringLiteral("Line 2: ");
    QTest::newRow("delimited: bad number")
        << int(iefDelimited) << QByteArray("Ann,1\r\nBob,12b\r\nCy,3\r\n")
        << QStringLiteral("Line 2: ");
    QTest::newRow("delimited: bad date")
        << int(iefDelimited) << QByteArray("Ann,1,01/02/2020\r\nBob,2,13/45/2020\r\n")
        << SLineError.arg(2).arg(
               SInvalidDate.arg(QStringLiteral("13/45/2020"), QStringLiteral("JOINED")));
    QTest::newRow("variable fixed: unknown type")
        << int(iefVariableFixed) << QByteArray("MAnn           1\r\nXBob           2\r\n")
        << SLineError.arg(2).arg(STypeDatasetNotFound);
    // The expected length is 16: the one-character code, 10 for NAME and 5 for AMOUNT. The line
    // MBob has 4.
    QTest::newRow("variable fixed: short line")
        << int(iefVariableFixed) << QByteArray("MAnn           1\r\nMBob\r\n")
        << SLineError.arg(2).arg(SShortRecord.arg(16).arg(4));
    QTest::newRow("variable delimited: unknown type")
        << int(iefVariableDelimited) << QByteArray("M,Ann,1\r\n\r\nX,Bob,2\r\n")
        << SLineError.arg(3).arg(STypeDatasetNotFound);
    // Rows are taken back last to first, each found from the one taken back before it.
    QTest::newRow("delimited: late failure")
        << int(iefDelimited) << QByteArray("Ann,1\r\n").repeated(2000) + "Bob,12b\r\n"
        << QStringLiteral("Line 2001: ");
}

void FilerTest::malformedFile()
{
    QFETCH(int, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const bool fixed = format == iefFixed || format == iefVariableFixed;
    // The fixed files have no date column and the delimited ones do. Good delimited lines such as
    // Ann,1 end before the date, which is accepted.
    Members dst(!fixed);
    TzbvImportExportFiler in;
    in.SetFileName(path(QStringLiteral("bad.txt")));
    in.SetDataset(&dst.ds);
    in.SetFileFormat(TImportExportFormat(format));
    in.SetDateFormat(QStringLiteral("MM/DD/YYYY"));
    // One set-up serves all four formats: M is the code at the start of the good lines in the
    // variable files.
    in.FormatList()->Add(QStringLiteral("M"), &dst.ds);
    in.SetFormatTypeFieldLength(1);
    writeAll(in.FileName(), content);
    try {
        in.ImportData();
        // QFAIL returns from the test and does not throw, so the catch below cannot swallow it.
        QFAIL("the import should fail");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
    }
    // After a failure the dataset has to be still open, empty and in browse state: the half-filled
    // record is cancelled and the good rows before it are removed.
    QVERIFY(dst.ds.Active());
    QCOMPARE(dst.ds.RecordCount(), 0);
    QCOMPARE(dst.ds.State(), dsBrowse);
}

void FilerTest::utf8FixedRefusesMultiByteText()
{
    Members src(false);
    src.add(QStringLiteral("Zoë"), 1);
    TzbvImportExportFiler out;
    out.SetFileName(path(QStringLiteral("u.txt")));
    out.SetDataset(&src.ds);
    // In UTF-8 the e with diaeresis takes two bytes, so a width counted in characters no longer
    // matches one counted in bytes. A fixed-width export refuses such text and names the field and
    // the value.
    out.SetUtf8(true);
    try {
        out.ExportData(QString(), QString());
        QFAIL("multi-byte text in a fixed field must be refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SMultiByteFixed.arg(QStringLiteral("NAME"), QStringLiteral("Zoë")));
    }

    Members dst(false);
    TzbvImportExportFiler in;
    in.SetFileName(out.FileName());
    in.SetDataset(&dst.ds);
    in.SetUtf8(true);
    writeAll(in.FileName(), QStringLiteral("Zoë        1\r\n").toUtf8());
    QVERIFY_THROWS_EXCEPTION(Exception, in.ImportData());
    QCOMPARE(dst.ds.RecordCount(), 0);
}

void FilerTest::utf8HeaderIsEncoded()
{
    Members src(false);
    src.add(QStringLiteral("Zoë"), 1);
    TzbvImportExportFiler out;
    out.SetFileName(path(QStringLiteral("h.csv")));
    out.SetDataset(&src.ds);
    out.SetFileFormat(iefDelimited);
    out.SetUtf8(true);
    out.ExportData(QStringLiteral("Société"), QStringLiteral("Fin €"));
    const QByteArray bytes = readAll(out.FileName());
    // Checked before decoding, because fromUtf8 puts replacement characters in place of bad bytes
    // without reporting an error.
    QVERIFY(IsValidUtf8(bytes));
    QCOMPARE(QString::fromUtf8(bytes), QStringLiteral("Société\r\nZoë,1\r\nFin €\r\n"));

    out.SetUtf8(false);
    // The same filer writes the file anew in Windows-1252, where the header's accented letters
    // take one byte each. The empty footer adds no line.
    out.ExportData(QStringLiteral("Société"), QString());
    QCOMPARE(readAll(out.FileName()), QByteArray("Soci\xE9t\xE9\r\nZo\xEB,1\r\n"));
}

void FilerTest::autoLayoutTakesNamesFromLineAfterSkipped()
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("CITY"), ftString, 10);
    ds.CreateDataSet();
    TzbvImportExportFiler in;
    in.SetFileName(path(QStringLiteral("auto.csv")));
    in.SetDataset(&ds);
    in.SetFileFormat(iefDelimited);
    in.SetAutoLayout(true);
    in.SetIgnoreFirstRecord(true);
    in.SetIgnoreFirstCount(3);
    writeAll(in.FileName(), "junk\r\nmore junk\r\nZIP,,CITY\r\n12345,x,Springfield\r\n");
    in.ImportData();
    // The dataset had CITY alone; its fields are now laid out as in the file, one for each name on
    // the line.
    QCOMPARE(ds.FieldCount(), 3);
    QCOMPARE(ds.Fields()[0]->FieldName(), QStringLiteral("ZIP"));
    // ZIP was not among the dataset's own fields. This Tag and Origin are what a field added from
    // the file carries.
    QCOMPARE(ds.Fields()[0]->Tag(), 9999);
    QCOMPARE(ds.Fields()[0]->Origin(), QStringLiteral("NONE"));
    // The name between the two commas is empty, and the field gets a made-up name so that the
    // columns behind it keep their positions.
    QCOMPARE(ds.Fields()[1]->FieldName(), QStringLiteral("Temp1"));
    QCOMPARE(ds.Fields()[2]->FieldName(), QStringLiteral("CITY"));
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("ZIP"))->AsString(), QStringLiteral("12345"));
    QCOMPARE(ds.FieldByName(QStringLiteral("CITY"))->AsString(), QStringLiteral("Springfield"));
}

void FilerTest::ignoreLastRecordDeletesAtMostWhatIsThere()
{
    Members dst(false);
    TzbvImportExportFiler in;
    in.SetFileName(path(QStringLiteral("one.csv")));
    in.SetDataset(&dst.ds);
    in.SetFileFormat(iefDelimited);
    in.SetIgnoreLastRecord(true);
    // Asks for two rows to be removed although the file holds one. The import has to stop at the
    // empty dataset and not fail.
    in.SetIgnoreLastCount(2);
    writeAll(in.FileName(), "Ann,1\r\n");
    in.ImportData();
    QCOMPARE(dst.ds.RecordCount(), 0);
}

void FilerTest::readOneRecordLineEnds_data()
{
    QTest::addColumn<bool>("cr");
    QTest::addColumn<bool>("lf");
    QTest::addColumn<QStringList>("records");
    const QByteArray file("a\r\nb\nc\rd");
    QTest::newRow("CR LF") << true << true << QStringList{"a", "b", "c", "d"};
    // A line-end character that is switched off is dropped and not kept as text: with CR alone, b,
    // LF, c reads as "bc".
    QTest::newRow("CR only") << true << false << QStringList{"a", "bc", "d"};
    QTest::newRow("LF only") << false << true << QStringList{"a", "b", "cd"};
    // With neither character ending a record, the whole file is one record with the CR and LF
    // bytes taken out.
    QTest::newRow("neither") << false << false << QStringList{"abcd"};
}

void FilerTest::readOneRecordLineEnds()
{
    QFETCH(bool, cr);
    QFETCH(bool, lf);
    QFETCH(QStringList, records);
    TCodedFileStream s(TextEncoding::Windows1252);
    s.Bytes() = QByteArray("a\r\nb\nc\rd", 8);
    // A zero byte after the first letter has to be dropped as well, since the first record is
    // still expected to be "a".
    s.Bytes().insert(1, '\0');
    QStringList got;
    // Runs to the end of the bytes, so the last record is returned although no line end follows
    // it.
    while (s.Position() < s.Size())
        got << s.ReadOneRecord(cr, lf);
    QCOMPARE(got, records);

    TCodedFileStream c(TextEncoding::Windows1252);
    c.Bytes() = QByteArray("a\nb\rc\r\nd");
    // Here just the pair CR LF ends a record. A lone LF or CR inside it is turned into a semicolon
    // and a blank.
    QCOMPARE(c.ReadOneCRLFRecord(true), QStringLiteral("a; b; c"));
    QCOMPARE(c.ReadOneCRLFRecord(true), QStringLiteral("d"));
}

void FilerTest::analyzeFileAdjustsLineEndsAndDelimiter()
{
    TzbvImportExportFiler f;
    f.SetFileName(path(QStringLiteral("an.txt")));
    // The lines end in CR alone and hold three tabs against one comma, so the tab has to win as
    // delimiter.
    writeAll(f.FileName(), "a\tb\tc,d\rx\ty\r");
    TzbvIEFAnalysis a = f.AnalyzeFile(false);
    QVERIFY(a.FormatOK && !a.FormatChanged && a.CarriageReturn && !a.LineFeed);
    QCOMPARE(a.Delimiter, QChar(u'\t'));
    // Called with false, the analysis reports what it found and leaves the filer's settings alone,
    // so LineFeed is still on.
    QVERIFY(f.LineFeed());
    a = f.AnalyzeFile(true);
    QVERIFY(a.FormatChanged);
    // Called with true, the findings are applied: LineFeed goes off and the delimiter becomes the
    // tab.
    QVERIFY(!f.LineFeed());
    QCOMPARE(f.Delimiter(), QChar(u'\t'));

    writeAll(f.FileName(), "a,b\r\nc,d\r\n");
    a = f.AnalyzeFile(true);
    // The settings still come from the CR file, so a file with CR LF counts as a change and turns
    // LineFeed back on.
    QVERIFY(a.FormatChanged && a.LineFeed);
    QVERIFY(f.LineFeed());
}

// The steps build on each other: each supplies the setting whose absence was just reported, so
// that the next call gets as far as the next check. Their order matters.
void FilerTest::missingSettings()
{
    TzbvImportExportFiler f;
    QVERIFY_THROWS_EXCEPTION(Exception, f.SetRecordLength(3));
    try {
        f.ExportData(QString(), QString());
        QFAIL("no file");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SMustSetFilename);
    }
    f.SetFileName(path(QStringLiteral("m.txt")));
    try {
        f.ImportData();
        QFAIL("no dataset");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SMustSetDataset);
    }
    try {
        // No export is running at this point, so there is no open file for the header to go to.
        f.WriteExportHeader(QStringLiteral("x"));
        QFAIL("no stream");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoExportFile);
    }
    Members m;
    // AMOUNT has its fixed width from Tag alone. A Tag of 0 leaves it without one, and the export
    // has to say so.
    m.ds.FieldByName(QStringLiteral("AMOUNT"))->SetTag(0);
    m.add(QStringLiteral("A"), 1);
    f.SetDataset(&m.ds);
    try {
        f.ExportData(QString(), QString());
        QFAIL("no width");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNeedTagForExport);
    }
    f.SetFileFormat(iefDelimited);
    // A delimited file is read line by line, so an import with CR switched off as a line end is
    // refused with its own message.
    f.SetCarriageReturn(false);
    try {
        f.ImportData();
        QFAIL("no CR");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SDelimitedNeedsCR);
    }
}

QTEST_GUILESS_MAIN(FilerTest)
#include "tst_filer_importexport.moc"
