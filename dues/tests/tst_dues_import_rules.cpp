// The payment import's plain rules: decoding the file, splitting lines, guessing the format,
// converting values and reading a line of each format into a review line.

#include "dues/batches/PaymentImportRules.h"

#include <QTest>

using namespace dues;
using namespace import_messages;

// Checks the import's parsing functions on plain values, with no database or form. A slot ending
// in _data fills a table, and Qt Test then runs the slot of the same name once per row, which
// fetches its columns by name and compares one call's result with the expected value. The line
// test goes further and builds an import context before it reads its text. The summary test has no
// table and runs once. Rows share no state, so a new case can go anywhere in its table.
class DuesImportRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void splitLine_data();
    void splitLine();
    void guessFormat_data();
    void guessFormat();
    void amounts_data();
    void amounts();
    void dates_data();
    void dates();
    void decodeFile_data();
    void decodeFile();
    void lineOfEachFormat_data();
    void lineOfEachFormat();
    void idNormalisation_data();
    void idNormalisation();
    void summaries();
};

void DuesImportRulesTest::splitLine_data()
{
    // The name and type given here must match the QFETCH in the slot, since Qt checks them only
    // when the test runs.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("trimmed") << " a , b ,c " << QStringList{"a", "b", "c"};
    // A trailing comma still opens a column, so "a,b," has three. The minimum column counts of the
    // formats rest on this.
    QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b", ""};
    // Quotes at both ends of a column are removed, and the commas between them no longer split.
    QTest::newRow("quoted with commas")
        << "1,\"Smith, Jr., John\",30" << QStringList{"1", "Smith, Jr., John", "30"};
    QTest::newRow("quoted last") << "1,\"1,250.00\"" << QStringList{"1", "1,250.00"};
    // Without a closing quote the rest of the line becomes the column, and the line is not
    // refused.
    QTest::newRow("quote not closed") << "1,\"abc" << QStringList{"1", "abc"};
    // A quote starts a quoted column only at the column's beginning. Here it follows the a, so it
    // is plain text and the next comma still splits.
    QTest::newRow("inner quotes kept") << "a\"b,c" << QStringList{"a\"b", "c"};
    // An empty line yields one empty column, not an empty list.
    QTest::newRow("empty") << "" << QStringList{""};
}

void DuesImportRulesTest::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, columns);
    QCOMPARE(SplitImportLine(line), columns);
}

void DuesImportRulesTest::guessFormat_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TImportFileFormat>("format");
    QTest::newRow("empty file") << QStringList{} << iffGeneric;
    QTest::newRow("one column") << QStringList{"123456789"} << iffGeneric;
    QTest::newRow("two") << QStringList{"1,2"} << iffOffPen;
    // The widest line decides. Here it is the first line with three columns, in the next row the
    // second line with four, so neither the first nor the last line can be used alone.
    QTest::newRow("three") << QStringList{"1,2,3", "1,2"} << iffGeneric;
    QTest::newRow("four") << QStringList{"1,2", "1,2,3,4"} << iffGenericPermit;
    // Five to nine columns share one format, and ten is where the web format starts.
    QTest::newRow("five") << QStringList{"1,2,3,4,5"} << iffGovt;
    QTest::newRow("nine") << QStringList{"1,2,3,4,5,6,7,8,9"} << iffGovt;
    QTest::newRow("ten") << QStringList{"1,2,3,4,5,6,7,8,9,10"} << iffWeb;
    // Quotes are not considered when counting.
    QTest::newRow("quoted commas") << QStringList{"1,\"a,b\""} << iffGeneric;
}

void DuesImportRulesTest::guessFormat()
{
    QFETCH(QStringList, lines);
    QFETCH(TImportFileFormat, format);
    QCOMPARE(GuessImportFileFormat(lines), format);
}

void DuesImportRulesTest::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("amount");
    QTest::newRow("plain") << "30.00" << true << "30.0000";
    QTest::newRow("empty is zero") << "" << true << "0.0000";
    QTest::newRow("currency sign, thousands") << "$1,250.50" << true << "1250.5000";
    QTest::newRow("negative") << "-5.25" << true << "-5.2500";
    // A comma counts only as a thousands mark. Dropping it blindly would turn 12,50 into 1250, a
    // hundred times too much, so the text is refused.
    QTest::newRow("decimal comma") << "12,50" << false << "";
    QTest::newRow("accounting negative") << "(5.00)" << true << "-5.0000";
    QTest::newRow("trailing minus") << "5.00-" << true << "-5.0000";
    // An amount finer than a cent is refused, not rounded to zero.
    QTest::newRow("sub-cent") << "0.001" << false << "";
    // Empty text means zero, but a sign with no digits after it is an error.
    QTest::newRow("currency sign alone") << "$" << false << "";
    QTest::newRow("letters only") << "abc" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    // A minus is accepted before or after the digits, not between them.
    QTest::newRow("inner minus") << "5-3" << false << "";
    // Twenty digits must come back as a failure, not as a wrapped or shortened number, while the
    // thirteen digits further down still convert.
    QTest::newRow("too large") << "99999999999999999999" << false << "";
    QTest::newRow("leading zeros") << "007" << true << "7.0000";
    QTest::newRow("one decimal") << "25.5" << true << "25.5000";
    // A decimal point needs digits behind it: "25." fails where "25.5" passes.
    QTest::newRow("no decimals after the point") << "25." << false << "";
    QTest::newRow("twelve digits") << "123456789012.34" << true << "123456789012.3400";
    QTest::newRow("thirteen digits") << "1234567890123" << true << "1234567890123.0000";
    QTest::newRow("blanks around") << " 7.10 " << true << "7.1000";
}

void DuesImportRulesTest::amounts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, amount);
    Currency value;
    QCOMPARE(ParseImportAmount(text, value), ok);
    // For refused text the output value is not compared, so callers should go by the return value
    // alone.
    if (ok)
        QCOMPARE(value.toString(4), amount);
}

void DuesImportRulesTest::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("date");
    // The month comes first, so 06/03 is June 3.
    QTest::newRow("mm/dd/yyyy") << "06/03/2025" << true << QDate(2025, 6, 3);
    QTest::newRow("m/d/yyyy") << "6/3/2025" << true << QDate(2025, 6, 3);
    // Empty text succeeds with a null date. Only the return value tells this apart from a failure.
    QTest::newRow("empty clears") << "" << true << QDate();
    // This fails because there is no month 31. A day-first date such as 06/03 cannot be noticed
    // and is read month first.
    QTest::newRow("day first is wrong") << "31/12/2025" << false << QDate();
    QTest::newRow("two-digit year") << "6/3/25" << false << QDate();
    QTest::newRow("iso") << "2025-06-03" << false << QDate();
    // The shape is right but the day does not exist, so the calendar is checked as well as the
    // pattern.
    QTest::newRow("February 30") << "02/30/2025" << false << QDate();
}

void DuesImportRulesTest::dates()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QDate, date);
    QDate value;
    QCOMPARE(ParseImportDate(text, value), ok);
    if (ok)
        QCOMPARE(value, date);
}

void DuesImportRulesTest::decodeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The final line break ends line b and does not add an empty third line.
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CRLF and LF mixed") << QByteArray("a\r\nb\nc\r\n") << QStringList{"a", "b", "c"};
    QTest::newRow("no final break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // The byte order mark must not stay in front of the first column. In the literals a hex escape
    // runs on until a character that is no hex digit, so text starting with a to f could not
    // follow one directly.
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBFM\xC3\xBCller\n") << QStringList{QString::fromUtf8("Müller")};
    // The byte FC cannot occur in UTF-8, so the file is read as Windows-1252. The euro sign and
    // the dash tell this from Latin-1, where 80 and 96 are control characters.
    QTest::newRow("Windows-1252") << QByteArray("M\xFCller \x80\x96\n")
                                  << QStringList{QString::fromUtf8("Müller €–")};
    QTest::newRow("UTF-8 without mark")
        << QByteArray("M\xC3\xBCller\n") << QStringList{QString::fromUtf8("Müller")};
    // The length is given because the constructor would otherwise stop at the NUL: a, NUL, b and
    // the line break make 4 bytes.
    QTest::newRow("NUL bytes dropped") << QByteArray("a\0b\n", 4) << QStringList{"ab"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void DuesImportRulesTest::decodeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(DecodeImportFile(bytes), lines);
}

void DuesImportRulesTest::lineOfEachFormat_data()
{
    QTest::addColumn<TImportFileFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("amounts"); // dues/init/permit
    QTest::addColumn<QString>("names");   // last/first
    QTest::addColumn<QDate>("received");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("comment");

    const int row = int(ImportLineKind::Row);
    const int skipped = int(ImportLineKind::Skipped);
    const int heading = int(ImportLineKind::Heading);
    // Must equal the received date the slot puts into the context. Rows of the formats without a
    // date column expect it back.
    const QDate batchDay(2025, 6, 17);
    // The web line holds first name before last name and initiation before dues, so 10.00,30.00
    // comes out as 30.00/10.00 in dues/init order. The division, 3, is the tenth column.
    QTest::newRow("web") << iffWeb
                         << "77,123-45-6789,Ann,\"Lee, Jr.\",10.00,30.00,06/02/2025,9001,x,3,,,"
                            "05/01/2025,05/31/2025"
                         << row << "123-45-6789"
                         << "3"
                         << "30.00/10.00/0.00"
                         << "Lee, Jr./Ann" << QDate(2025, 6, 2) << false << "";
    // A bad value does not drop the line. It stays a row for review with its other values, a null
    // date and a comment naming the field.
    QTest::newRow("web bad date") << iffWeb
                                  << "77,123-45-6789,Ann,Lee,0,30.00,2025-06-02,9001,x,3,," << row
                                  << "123-45-6789"
                                  << "3"
                                  << "30.00/0.00/0.00"
                                  << "Lee/Ann" << QDate() << true
                                  << "Invalid value for TRANSACTION_DATE : 2025-06-02";
    // Too few columns leave just the ID to look up. The 4 in the text is the line number the slot
    // passes in.
    QTest::newRow("web too short")
        << iffWeb << "77,123-45-6789,Ann,Lee,0,30.00" << row << "123-45-6789"
        << ""
        << "0.00/0.00/0.00"
        << "/" << QDate() << true << "Line 4 has 6 column(s); this format needs 11";
    // The division comes from the format's own entry, not from the file, and the ID is kept as
    // written, without padding.
    QTest::newRow("govt") << iffGovt << "1234567,DOE,45.50,x,y" << row << "1234567"
                          << "4"
                          << "45.50/0.00/0.00"
                          << "DOE/" << batchDay << false << "";
    // The 45.50 could be read, yet the amount stays zero: the column count is checked before any
    // value is taken.
    QTest::newRow("govt short") << iffGovt << "1234567,DOE,45.50" << row << "1234567"
                                << "4"
                                << "0.00/0.00/0.00"
                                << "/" << batchDay << true
                                << "Line 4 has 3 column(s); this format needs 5";
    QTest::newRow("offshore pension") << iffOffPen << "123-45-6789,20" << row << "123-45-6789"
                                      << "1"
                                      << "20.00/0.00/0.00"
                                      << "/" << batchDay << false << "";
    QTest::newRow("generic quoted amount")
        << iffGeneric << "123-45-6789,\"1,200.00\",25" << row << "123-45-6789"
        << "9"
        << "1200.00/25.00/0.00"
        << "/" << batchDay << false << "";
    // The quotes bring 12,50 to the conversion as one value, which then refuses it. Unquoted it
    // would be split into dues 12 and initiation 50.
    QTest::newRow("generic decimal comma")
        << iffGeneric << "123-45-6789,\"12,50\"" << row << "123-45-6789"
        << "9"
        << "0.00/0.00/0.00"
        << "/" << batchDay << true << "Invalid value for DUES_PAYMENT_AMOUNT : 12,50";
    QTest::newRow("generic accounting negative")
        << iffGeneric << "123-45-6789,(5.00)" << row << "123-45-6789"
        << "9"
        << "-5.00/0.00/0.00"
        << "/" << batchDay << false << "";
    // The dues before the bad value are kept, and 1e3 is not taken as 1000.
    QTest::newRow("generic exponent")
        << iffGeneric << "123-45-6789,5,1e3" << row << "123-45-6789"
        << "9"
        << "5.00/0.00/0.00"
        << "/" << batchDay << true << "Invalid value for INIT_PAYMENT_AMOUNT : 1e3";
    QTest::newRow("generic one column")
        << iffGeneric << "123-45-6789" << row << "123-45-6789"
        << "9"
        << "0.00/0.00/0.00"
        << "/" << batchDay << true << "Line 4 has 1 column(s); this format needs 2";
    QTest::newRow("generic permit")
        << iffGenericPermit << "123-45-6789,30,0,15" << row << "123-45-6789"
        << "9"
        << "30.00/0.00/15.00"
        << "/" << batchDay << false << "";
    // A heading line in a generic file is dropped because SSN cannot be an ID; it is not reported
    // as an error.
    QTest::newRow("implausible ID skipped") << iffGeneric << "SSN,DUES,INIT" << skipped << ""
                                            << ""
                                            << "0.00/0.00/0.00"
                                            << "/" << QDate() << false << "";
    QTest::newRow("binary garbage skipped")
        << iffGeneric << QString::fromLatin1("\x01\x02\xff,\x7f") << skipped << ""
        << ""
        << "0.00/0.00/0.00"
        << "/" << QDate() << false << "";
    QTest::newRow("blank skipped") << iffOffPen << "   " << skipped << ""
                                   << ""
                                   << "0.00/0.00/0.00"
                                   << "/" << QDate() << false << "";
    // This format reports its heading as a kind of its own, not as a skipped line.
    QTest::newRow("FVOX heading") << iffFVOX << "member_id,dues,init" << heading << ""
                                  << ""
                                  << "0.00/0.00/0.00"
                                  << "/" << QDate() << false << "";
    QTest::newRow("FVOX") << iffFVOX << "4711,12.5,0" << row << "4711"
                          << "7"
                          << "12.50/0.00/0.00"
                          << "/" << batchDay << false << "";
    QTest::newRow("FVOX too short")
        << iffAssoc << "4711" << row << "4711"
        << "7"
        << "0.00/0.00/0.00"
        << "/" << batchDay << true << "Line 4 has 1 column(s); this format needs 2";
}

void DuesImportRulesTest::lineOfEachFormat()
{
    QFETCH(TImportFileFormat, format);
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, lookup);
    QFETCH(QString, division);
    QFETCH(QString, amounts);
    QFETCH(QString, names);
    QFETCH(QDate, received);
    QFETCH(bool, unreadable);
    QFETCH(QString, comment);

    ImportContext context;
    context.Format = format;
    // The two generic formats take their division from the context, here 9; the others get the one
    // listed for the format.
    context.TargetDivision = format == iffGeneric || format == iffGenericPermit
                                 ? QStringLiteral("9")
                                 : ImportFormat(format).Division;
    // Web lines bring their own date, so the context stays empty. The bad-date row therefore shows
    // that no other date is put in its place.
    if (format != iffWeb) {
        context.ReceivedDate = QDate(2025, 6, 17);
        context.WorkPeriodBegin = QDate(2025, 5, 1);
        context.WorkPeriodEnd = QDate(2025, 5, 31);
    }
    context.Note = QStringLiteral("note");
    ImportLine line;
    QCOMPARE(int(ParseImportLine(context, text, 4, line)), kind);
    // Headings and skipped lines end here, so the remaining columns of those rows are not
    // compared.
    if (kind != int(ImportLineKind::Row))
        return;
    QCOMPARE(line.LineNumber, 4);
    QCOMPARE(line.LookupText, lookup);
    // An unreadable line with no expected division is left unchecked, as for the web line that is
    // too short. The names below follow the same idea.
    if (!(unreadable && division.isEmpty()))
        QCOMPARE(line.DivisionCode, division);
    QCOMPARE(QStringLiteral("%1/%2/%3")
                 .arg(line.DuesAmount.toString(2), line.InitAmount.toString(2),
                      line.PermitAmount.toString(2)),
             amounts);
    if (!unreadable || !names.startsWith(u'/'))
        QCOMPARE(line.LastName + u'/' + line.FirstName, names);
    QCOMPARE(line.TransactionDate, received);
    QCOMPARE(line.Unreadable, unreadable);
    QCOMPARE(line.ImportComment, comment);
    QCOMPARE(line.PaymentNote, QStringLiteral("note"));
    // A line is not marked for import by reading it, even when all its values are good.
    QVERIFY(!line.Import);
}

void DuesImportRulesTest::idNormalisation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("lastFour");
    // Missing leading zeros are added up to nine digits: 1234567 becomes 001234567, then
    // 001-23-4567.
    QTest::newRow("seven digits") << "1234567"
                                  << "001-23-4567"
                                  << "";
    QTest::newRow("nine digits") << "123456789"
                                 << "123-45-6789"
                                 << "";
    // Eight digits despite the dashes, so one zero is added and the dashes are set anew.
    QTest::newRow("dashed lost zero") << "23-45-6789"
                                      << "023-45-6789"
                                      << "";
    // Zeros in the first five places mean that just the last four digits are known. The result is
    // a pattern for a LIKE search; a full ID gives an empty one.
    QTest::newRow("last four") << "000-00-1234"
                               << "000-00-1234"
                               << "%1234";
    QTest::newRow("last four undashed") << "000001234"
                                        << "000-00-1234"
                                        << "%1234";
}

void DuesImportRulesTest::idNormalisation()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QFETCH(QString, lastFour);
    QCOMPARE(NormaliseImportID(text), id);
    QCOMPARE(LastFourPattern(id), lastFour);
}

void DuesImportRulesTest::summaries()
{
    QCOMPARE(ReadingSummary(5, 3, 1, 2, false),
             QStringLiteral("Import Complete.\n5 records found in file\n3 records Imported\n1 "
                            "records were skipped due to non-standard format\n\n\nPlease review "
                            "the 2 highlighted record(s) with problems."));
    // Two skipped lines are passed in, yet the text has no sentence about them, nor one about
    // highlighted records when their count is zero.
    QCOMPARE(ReadingSummary(4, 4, 2, 0, true),
             QStringLiteral("Import Complete.\n4 records found in file\n4 records Imported"));
    // The third count is zero and leaves no sentence. The two blanks after "complete." are part of
    // the expected text.
    QCOMPARE(FinishSummary(3, 2, 0, 1),
             QStringLiteral("Import complete.  \n3 records processed\n2 records imported\n1 "
                            "records were skipped\n\nDo you want to close the import form?"));
    QCOMPARE(WebBatchName(QDate(2025, 6, 2)), QStringLiteral("Web payments 6/2/25"));
}

QTEST_GUILESS_MAIN(DuesImportRulesTest)
#include "tst_dues_import_rules.moc"
