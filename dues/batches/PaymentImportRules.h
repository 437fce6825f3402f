#pragma once

// The plain rules of the payment file import: the formats and their codes, reading the file's
// bytes into lines, splitting a line into columns, guessing the format, and turning one line
// into a review line with its comments. No database, no widgets.

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

/// Texts of the import, byte for byte.
namespace import_messages {
inline const QString SImportPaymentsCaption = QStringLiteral("Import Payments");
inline const QString SNoFormatChosen = QStringLiteral("Import canceled: no format chosen.");
inline const QString SErrorOpening = QStringLiteral("Error opening target file, possibly in use");
inline const QString SInvalidValue = QStringLiteral("Invalid value for %1 : %2");
inline const QString SNoMatchingSSN = QStringLiteral("No matching SSN");
inline const QString SNonActive = QStringLiteral("Member is non-active status");
inline const QString SZeroAmount = QStringLiteral("Zero amount");
inline const QString SNoFVOXMatch = QStringLiteral("No match for FVOX ID %1");
/// More than one member fits the line: money never goes to one of them by chance.
inline const QString SAmbiguousMatch = QStringLiteral("Ambiguous match (%1 members)");
/// A posted, not voided payment of the member has the same amounts and date received.
inline const QString SPossibleDuplicate = QStringLiteral("Possible duplicate");
inline const QString STooShort = QStringLiteral("Line %1 has %2 column(s); this format needs %3");
inline const QString SLineFailed = QStringLiteral("Line %1 was not posted: %2");
inline const QString SBatchQuestion =
    QStringLiteral("The batch %1 will receive the imported payments. Continue?");
inline const QString SNoBatchForImport =
    QStringLiteral("No batch for import could be found.  Please create a new batch for import.");
inline const QString SAlreadyMatched = QStringLiteral(
    "This record is already matched to a member record.  Do you still want to continue?");
inline const QString SNoRecords = QStringLiteral("No records present");
inline const QString SFlagChanged =
    QStringLiteral("This import \"flag\" on this record has been change to true.");
inline const QString SWebBatchName = QStringLiteral("Web payments ");
} // namespace import_messages

namespace dues {

enum TImportFileFormat {
    iffNone,
    iffWeb,
    iffGovt,
    iffOffPen,
    iffGeneric,
    iffGenericPermit,
    iffFVOX,
    iffAssoc,
    iffGenericAssociates
};

/// What a format reads and passes with its payments.
struct ImportFormatInfo
{
    QString ListEntry;
    QString Note;
    /// Fixed division of the lines; empty: the file's column (web) or the receiving batch's.
    QString Division;
    int MinColumnCount = 0;
    QString TransBatchTypeCode, PaymentSourceCode, PaymentTypeCode, DuesCheckOff;
};

/// The formats of the format list, in its order (iffWeb ... iffAssoc).
const std::vector<TImportFileFormat> &ImportListFormats();
const ImportFormatInfo &ImportFormat(TImportFileFormat Format);
bool IsFVOXFormat(TImportFileFormat Format);

/// The file's lines as the shared text-file decoder reads them (byte-order mark, else valid
/// UTF-8, else Windows-1252); NUL characters are dropped.
QStringList DecodeImportFile(const QByteArray &Bytes);
/// The columns of a line: split at commas; a column beginning with a double quote ends at the
/// next `",` and loses its enclosing quotes; a trailing comma gives an empty last column; every
/// column is trimmed.
QStringList SplitImportLine(const QString &Line);
/// The default format from the largest comma count + 1 of any line (0 for no lines).
TImportFileFormat GuessImportFileFormat(const QStringList &Lines);

/// An amount column, read by the strict amount reader of every import: cents, negatives in
/// any of the usual notations, an empty column 0 ("$1,250.00" is 1250, "(5.00)" is -5). False
/// for any other text ("12,50", "1e3", "abc", "0.001").
bool ParseImportAmount(const QString &Text, Currency &Amount);
/// A "mm/dd/yyyy" date whatever the locale (one-digit month and day accepted); empty is a null
/// date and true.
bool ParseImportDate(const QString &Text, QDate &Date);

/// One line of the review grid.
struct ImportLine
{
    int LineNumber = 0;
    int TransactionID = 0;
    QDate TransactionDate;
    QString MemberID, DivisionCode, LastName, FirstName;
    Currency DuesAmount, InitAmount, PermitAmount;
    int OrderID = 0;
    QDate PaidFromDate, PaidToDate;
    QString PaymentNote;
    bool Import = false;
    QString ImportComment;
    int MemberTableID = 0;
    bool Imported = false;
    QString DuesCheckOff, CurrentEmployerCode, CurrentEmployerName;
    /// The line could not be read whole (too short, a value not converted): never ticked by
    /// the match.
    bool Unreadable = false;
    /// The raw member key of the line: the government ID, or the FVOX number's text.
    QString LookupText;

    void AddComment(const QString &Comment);
    Currency Total() const { return DuesAmount + InitAmount + PermitAmount; }
    /// The three amounts add up to 0.009 or less in absolute value.
    bool ZeroAmount() const;
};

/// What the lines take from the receiving batch and the format dialog.
struct ImportContext
{
    TImportFileFormat Format = iffNone;
    QString TargetDivision;
    QDate ReceivedDate, WorkPeriodBegin, WorkPeriodEnd;
    QString Note;
};

enum class ImportLineKind {
    Row,     ///< a grid line
    Heading, ///< an FVOX heading line, passed over
    Skipped  ///< a blank line, or an ID that is not a plausible government ID
};

/// Reads one line of the file (LineNumber counts from 1) into a review line.
ImportLineKind ParseImportLine(const ImportContext &Context, const QString &Text, int LineNumber,
                               ImportLine &Line);

/// The member ID the look-up uses ("1234567" -> "001-23-4567"); the last-four pattern
/// ("%1234") when it begins with "000-00-", else empty.
QString NormaliseImportID(const QString &Text);
QString LastFourPattern(const QString &NormalisedID);

/// "Web payments m/d/yy".
QString WebBatchName(const QDate &Received);

/// The closing text of the reading.
QString ReadingSummary(int LinesRead, int Rows, int Skipped, int Problems, bool FVOX);
/// The closing question of a Finish run.
QString FinishSummary(int Total, int Imported, int Failed, int Skipped);

} // namespace dues

Q_DECLARE_METATYPE(dues::TImportFileFormat)
