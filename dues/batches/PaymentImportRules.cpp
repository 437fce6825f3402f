/*
 * Turns the text lines of a remittance file into ImportLine records and holds the settings that
 * differ between file formats. Bytes become lines in DecodeImportFile, GuessImportFileFormat
 * proposes a format from the widest line, and ParseImportLine splits one line and fills its record
 * by the column layout of the chosen format. A value that cannot be read does not stop the work:
 * the line is flagged Unreadable and the reason is added to its comment. The functions keep no
 * state between calls apart from constant tables built on first use, so lines can be parsed in any
 * order.
 */
#include "dues/batches/PaymentImportRules.h"

#include "framework/core/GenutilGovId.h"
#include "platform/core/FileReaders.h"

#include <QRegularExpression>
#include <algorithm>

namespace dues {

namespace {

const QString SCheckOffBatchType = QStringLiteral("DUES CHECK-OFF");
const QString SCheckOffCode = QStringLiteral("DCKO");

// The check-off formats share one batch type and one set of codes; they differ only in entry text,
// default note, division and minimum column count.
ImportFormatInfo checkOff(const QString &entry, const QString &note, const QString &division,
                          int minimum)
{
    return {entry,         note,          division,           minimum, SCheckOffBatchType,
            SCheckOffCode, SCheckOffCode, QStringLiteral("T")};
}

// Counts raw commas, so a comma inside quotes counts too and an empty line has one column. That is
// enough for guessing a format; SplitImportLine does the real split.
int commaColumns(const QString &line)
{
    return static_cast<int>(line.count(u',')) + 1;
}

// An index past the end gives an empty string, so formats may read optional columns beyond their
// minimum count.
QString column(const QStringList &columns, int index)
{
    return index < columns.size() ? columns.at(index) : QString();
}

// On failure the target is reset, so no half-read amount stays behind, and parsing goes on; one
// line can therefore collect a message for each bad field.
void readAmount(ImportLine &line, const QStringList &columns, int index, const char *field,
                Currency &target)
{
    const QString text = column(columns, index);
    if (!ParseImportAmount(text, target)) {
        target = Currency();
        line.Unreadable = true;
        line.AddComment(import_messages::SInvalidValue.arg(QLatin1String(field), text));
    }
}

// An empty or absent column is not an error: it sets a null date, which also replaces any default
// the caller had put in the target.
void readDate(ImportLine &line, const QStringList &columns, int index, const char *field,
              QDate &target)
{
    const QString text = column(columns, index);
    if (!ParseImportDate(text, target)) {
        target = QDate();
        line.Unreadable = true;
        line.AddComment(import_messages::SInvalidValue.arg(QLatin1String(field), text));
    }
}

// Empty text means 0 without complaint. Text that is no number, or that does not fit an int such
// as 2147483648, flags the line and leaves 0.
void readInteger(ImportLine &line, const QStringList &columns, int index, const char *field,
                 int &target)
{
    const QString text = column(columns, index);
    target = 0;
    if (text.isEmpty())
        return;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok) {
        target = value;
    } else {
        line.Unreadable = true;
        line.AddComment(import_messages::SInvalidValue.arg(QLatin1String(field), text));
    }
}

} // namespace

const std::vector<TImportFileFormat> &ImportListFormats()
{
    // iffGenericAssociates has no entry of its own here; ImportFormat gives it the settings of
    // iffGeneric.
    static const std::vector<TImportFileFormat> formats = {
        iffWeb, iffGovt, iffOffPen, iffGeneric, iffGenericPermit, iffFVOX, iffAssoc};
    return formats;
}

const ImportFormatInfo &ImportFormat(TImportFileFormat Format)
{
    static const ImportFormatInfo none;
    // The minimum of 11 is lower than the highest column read (index 13), which makes the two
    // paid-period dates optional.
    static const ImportFormatInfo web = {QStringLiteral("Web Credit Card Payments"),
                                         QStringLiteral("Web payment"),
                                         QString(),
                                         11,
                                         QStringLiteral("WEB"),
                                         QStringLiteral("O"),
                                         QStringLiteral("E"),
                                         QStringLiteral("F")};
    static const ImportFormatInfo govt = checkOff(
        QStringLiteral("Government"), QStringLiteral("Govt. payment"), QStringLiteral("4"), 5);
    static const ImportFormatInfo offPen =
        checkOff(QStringLiteral("Offshore Pension"), QStringLiteral("Offshore pension"),
                 QStringLiteral("1"), 2);
    static const ImportFormatInfo generic =
        checkOff(QStringLiteral("Generic Payments"), QString(), QString(), 2);
    static const ImportFormatInfo permit =
        checkOff(QStringLiteral("Generic With Permit Fees"), QString(), QString(), 2);
    // The FVOX files have no column test of their own; a line needs its number and dues.
    static const ImportFormatInfo fvox =
        checkOff(QStringLiteral("FVOX Member Payments"), QStringLiteral("FVOX member payment"),
                 QStringLiteral("7"), 2);
    static const ImportFormatInfo assoc =
        checkOff(QStringLiteral("FVOX Assoc Payments"), QStringLiteral("FVOX Associate payment"),
                 QStringLiteral("7"), 2);
    // There is no default label, so a compiler can warn when a new format is added without a case.
    // iffNone and unknown values fall through to the empty entry.
    switch (Format) {
    case iffWeb:
        return web;
    case iffGovt:
        return govt;
    case iffOffPen:
        return offPen;
    case iffGeneric:
    case iffGenericAssociates:
        return generic;
    case iffGenericPermit:
        return permit;
    case iffFVOX:
        return fvox;
    case iffAssoc:
        return assoc;
    case iffNone:
        break;
    }
    return none;
}

bool IsFVOXFormat(TImportFileFormat Format)
{
    return Format == iffFVOX || Format == iffAssoc;
}

QStringList DecodeImportFile(const QByteArray &Bytes)
{
    QStringList lines = DecodeTextFileLines(Bytes);
    // A null character left in a line would become part of a field's text, the ID included.
    for (QString &line : lines)
        line.remove(QChar(0));
    return lines;
}

// Splits at commas, but keeps commas within a quoted column. For example 1, "Smith, J", 5 gives
// the three columns 1 / Smith, J / 5. The result has at least one column, even for an empty line,
// and a trailing comma adds an empty last one. Doubled quotes are not reduced to one.
QStringList SplitImportLine(const QString &Line)
{
    QStringList columns;
    columns.reserve(Line.count(u',') + 1);
    const qsizetype size = Line.size();
    qsizetype pos = 0;
    while (true) {
        qsizetype start = pos;
        while (start < size && Line.at(start).isSpace())
            ++start;
        if (start < size && Line.at(start) == u'"') {
            // A quote closes the column only when a comma follows it directly. The search starts
            // after the opening quote, so "",5 gives an empty column and then 5.
            const qsizetype close = Line.indexOf(QStringLiteral("\","), start + 1);
            if (close >= 0) {
                columns << Line.mid(start + 1, close - start - 1).trimmed();
                pos = close + 2;
                continue;
            }
            // With no closing pair left, the rest of the line is the last column, and its final
            // quote is dropped if there is one.
            QString rest = Line.mid(start + 1).trimmed();
            if (rest.endsWith(u'"'))
                rest.chop(1);
            columns << rest.trimmed();
            break;
        }
        const qsizetype comma = Line.indexOf(u',', pos);
        if (comma < 0) {
            columns << Line.mid(pos).trimmed();
            break;
        }
        columns << Line.mid(pos, comma - pos).trimmed();
        pos = comma + 1;
    }
    return columns;
}

// The widest line decides, so short heading or trailer lines do not matter: 2 columns suggest
// offshore pension, 3 generic, 4 generic with permit, 5 to 9 government, 10 or more web. One
// column or no lines at all gives generic. The FVOX formats are never guessed and have to be
// chosen.
TImportFileFormat GuessImportFileFormat(const QStringList &Lines)
{
    int most = 0;
    for (const QString &line : Lines)
        most = std::max(most, commaColumns(line));
    if (most >= 10)
        return iffWeb;
    if (most >= 5)
        return iffGovt;
    if (most == 3)
        return iffGeneric;
    if (most == 4)
        return iffGenericPermit;
    if (most == 2)
        return iffOffPen;
    return iffGeneric;
}

bool ParseImportAmount(const QString &Text, Currency &Amount)
{
    return ReadFileAmount(Text, Amount);
}

// True with a null Date means the text was empty, so a caller that needs a date must also test
// isValid. When the shape does not match, Date is left untouched.
bool ParseImportDate(const QString &Text, QDate &Date)
{
    const QString text = Text.trimmed();
    if (text.isEmpty()) {
        Date = QDate();
        return true;
    }
    // Four-digit years only: "1/2/25" must not become the year 25.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    if (!shape.match(text).hasMatch())
        return false;
    // The pattern checks only the shape; this conversion refuses impossible days such as
    // 2/30/2024.
    Date = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
    return Date.isValid();
}

void ImportLine::AddComment(const QString &Comment)
{
    if (ImportComment.isEmpty())
        ImportComment = Comment;
    else
        ImportComment += QStringLiteral("; ") + Comment;
}

bool ImportLine::ZeroAmount() const
{
    // Without abs every negative total would count as zero.
    return Total().abs() <= Decimal::fromScaled(9, 3);
}

// Row means the line belongs in the grid, not that it was read well; check Unreadable for that.
// For Skipped and Heading only the line number is set.
ImportLineKind ParseImportLine(const ImportContext &Context, const QString &Text, int LineNumber,
                               ImportLine &Line)
{
    // Clears whatever a reused record still holds from an earlier line.
    Line = ImportLine();
    Line.LineNumber = LineNumber;
    if (QStringView(Text).trimmed().isEmpty())
        return ImportLineKind::Skipped;
    const TImportFileFormat format = Context.Format;
    const ImportFormatInfo &info = ImportFormat(format);
    const bool fvox = IsFVOXFormat(format);
    const QStringList columns = SplitImportLine(Text);
    // Only the FVOX formats know a heading. In the others a heading line is dropped as Skipped if
    // LegitSSNString refuses its key column.
    if (fvox && columns.at(0).compare(QStringLiteral("MEMBER_ID"), Qt::CaseInsensitive) == 0)
        return ImportLineKind::Heading;
    // Web lines carry the transaction number first, so their member key is in the second column.
    // FVOX keys are not checked, so even an empty one gives a row.
    const QString key = column(columns, format == iffWeb ? 1 : 0);
    if (!fvox && !Genutil::LegitSSNString(key))
        return ImportLineKind::Skipped;

    // The full key is kept for lookup, while MemberID is cut to 15 characters and stays empty for
    // FVOX.
    Line.LookupText = key;
    if (!fvox)
        Line.MemberID = key.left(15);
    // A target division given for the whole import wins over the one in the file. The column count
    // is not tested yet, hence the read through column().
    Line.DivisionCode = !Context.TargetDivision.isEmpty() ? Context.TargetDivision
                        : format == iffWeb                ? column(columns, 9).left(35)
                                                          : QString();
    // These defaults come before the length test so that a line that is too short still shows
    // them; the web case below overwrites the dates.
    Line.PaymentNote = Context.Note;
    Line.TransactionDate = Context.ReceivedDate;
    Line.PaidFromDate = Context.WorkPeriodBegin;
    Line.PaidToDate = Context.WorkPeriodEnd;
    // A government line with 3 columns stops here because 5 are required; its names and amounts
    // keep their initial values.
    if (columns.size() < info.MinColumnCount) {
        // Too short to be read whole: shown, named and never posted unreviewed.
        Line.Unreadable = true;
        Line.AddComment(import_messages::STooShort.arg(LineNumber)
                            .arg(columns.size())
                            .arg(info.MinColumnCount));
        return ImportLineKind::Row;
    }
    switch (format) {
    // Indexes count from 0. Initiation (4) comes before dues (5) in the file, the reverse of the
    // generic layouts.
    case iffWeb:
        readInteger(Line, columns, 0, "TRANSACTION_ID", Line.TransactionID);
        readAmount(Line, columns, 5, "DUES_PAYMENT_AMOUNT", Line.DuesAmount);
        readAmount(Line, columns, 4, "INIT_PAYMENT_AMOUNT", Line.InitAmount);
        readDate(Line, columns, 6, "TRANSACTION_DATE", Line.TransactionDate);
        readInteger(Line, columns, 7, "ORDER_ID", Line.OrderID);
        readDate(Line, columns, 12, "Paid_From_Date", Line.PaidFromDate);
        readDate(Line, columns, 13, "Paid_To_Date", Line.PaidToDate);
        Line.FirstName = column(columns, 2).left(35);
        Line.LastName = column(columns, 3).left(50);
        break;
    case iffGovt:
        readAmount(Line, columns, 2, "DUES_PAYMENT_AMOUNT", Line.DuesAmount);
        Line.LastName = column(columns, 1).left(50);
        break;
    case iffOffPen:
        readAmount(Line, columns, 1, "DUES_PAYMENT_AMOUNT", Line.DuesAmount);
        break;
    case iffGenericPermit:
        readAmount(Line, columns, 1, "DUES_PAYMENT_AMOUNT", Line.DuesAmount);
        readAmount(Line, columns, 2, "INIT_PAYMENT_AMOUNT", Line.InitAmount);
        readAmount(Line, columns, 3, "PERMIT_PAYMENT_AMOUNT", Line.PermitAmount);
        break;
    // iffGenericAssociates also lands here. The initiation column may be absent, since the minimum
    // for these formats is 2.
    default: // generic and FVOX
        readAmount(Line, columns, 1, "DUES_PAYMENT_AMOUNT", Line.DuesAmount);
        readAmount(Line, columns, 2, "INIT_PAYMENT_AMOUNT", Line.InitAmount);
        break;
    }
    // An empty date passes readDate, so it is caught here. The Unreadable test keeps a date that
    // was already reported from being reported twice.
    if (format == iffWeb && !Line.Unreadable && !Line.TransactionDate.isValid()) {
        // A web payment without its date received has no batch to go to.
        Line.Unreadable = true;
        Line.AddComment(import_messages::SInvalidValue.arg(QStringLiteral("TRANSACTION_DATE"),
                                                           column(columns, 6)));
    }
    return ImportLineKind::Row;
}

QString NormaliseImportID(const QString &Text)
{
    return Genutil::AddSSNDashes(Text.trimmed(), false, true);
}

// Expects the dashed form: 000-00-1234 becomes %1234, a wildcard followed by the known digits. Any
// ID without the zero prefix gives an empty string, meaning there is no last-four pattern.
QString LastFourPattern(const QString &NormalisedID)
{
    static const QString prefix = QStringLiteral("000-00-");
    if (!NormalisedID.startsWith(prefix))
        return QString();
    return QStringLiteral("%") + NormalisedID.mid(prefix.size());
}

// March 5, 2024 adds 3/5/24 to the fixed name, so lines received on the same day get the same
// batch name.
QString WebBatchName(const QDate &Received)
{
    return import_messages::SWebBatchName + Received.toString(QStringLiteral("M/d/yy"));
}

QString ReadingSummary(int LinesRead, int Rows, int Skipped, int Problems, bool FVOX)
{
    QString text = QStringLiteral("Import Complete.\n%1 records found in file\n%2 records Imported")
                       .arg(LinesRead)
                       .arg(Rows);
    // For FVOX, ParseImportLine skips only blank lines, so the remark about non-standard format
    // would be misleading there.
    if (!FVOX && Skipped > 0)
        text +=
            QStringLiteral("\n%1 records were skipped due to non-standard format\n").arg(Skipped);
    if (Problems > 0)
        text += QStringLiteral("\n\nPlease review the %1 highlighted record(s) with problems.")
                    .arg(Problems);
    return text;
}

QString FinishSummary(int Total, int Imported, int Failed, int Skipped)
{
    QString text = QStringLiteral("Import complete.  \n%1 records processed\n%2 records imported\n")
                       .arg(Total)
                       .arg(Imported);
    if (Failed > 0)
        text += QStringLiteral("%1 records failed to be imported\n").arg(Failed);
    if (Skipped > 0)
        text += QStringLiteral("%1 records were skipped\n").arg(Skipped);
    // The text ends in a question, so it has to be shown where the user can answer yes or no.
    return text + QStringLiteral("\nDo you want to close the import form?");
}

} // namespace dues
