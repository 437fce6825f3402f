#pragma once

// The client-file imports of the edition's Financial menu: year-end vacation dues, pension dues
// deduction amounts and contribution-fund (PCF) receipts. Each reads comma-separated lines whose
// first field is a member's government ID in any punctuation, finds the member by the encrypted
// ID and writes one row per line. Failures of single lines are collected and shown at the end;
// each import is one transaction, so removed and new rows are kept together or not at all.

#include "framework/core/GenutilSql.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

/// Messages of the imports, byte for byte.
namespace editionimports_messages {
inline const QString SErrorOpeningFile =
    QStringLiteral("Error opening target file, possibly in use");
inline const QString SImportYearCaption = QStringLiteral("Import Year");
inline const QString SImportYearPrompt = QStringLiteral("Select Year for import:");
inline const QString SRecordsAlreadyExist = QStringLiteral(" records already exist for tax year ");
inline const QString SDeleteExisting = QStringLiteral(".  Delete these existing records?");
inline const QString SSelectVacationFile =
    QStringLiteral("Select vacation dues file to be imported");
inline const QString SVacationFilter =
    QStringLiteral("CSV Files (*.csv)|*.csv|TXT Files (*.txt)|*.txt|All Files (*.*)|*.*");
inline const QString SPensionFilter = QStringLiteral("CSV|*.CSV|TXT|*.TXT|ALL FILES|*.*");
inline const QString SDefaultExt = QStringLiteral("CSV");
inline const QString SDepositDatePrompt = QStringLiteral("Enter date for deposit");
inline const QString SDepositDateCaption = QStringLiteral("PCF Deposit Date");
inline const QString SCannotFindOffshoreMember =
    QStringLiteral("Cannot find offshore member matching SSN: ");
inline const QString SInvalidCurrencyAmount = QStringLiteral("Invalid currency amount (");
inline const QString SListedFor = QStringLiteral(") listed for ");
inline const QString SProblemUpdatingAmount = QStringLiteral("Problem updating amount for ");
inline const QString SErrorText = QStringLiteral(".  Error: ");
inline const QString SCannotFindMember = QStringLiteral("Cannot find member matching SSN: ");
inline const QString SProblemInsertingPCF = QStringLiteral("Problem inserting PCF record for ");
inline const QString SImportComplete = QStringLiteral("Import complete.\r\r");
inline const QString SRecordsImported = QStringLiteral(" records imported.");
inline const QString SRecordsUpdated = QStringLiteral(" records updated.");
inline const QString SPCFRecordsInserted = QStringLiteral(" PCF records inserted.");
inline const QString SErrorsRecorded = QStringLiteral("The following errors were recorded: ");
inline const QString SErrorsSaved =
    QStringLiteral("The following errors were recorded and saved in the file ");
/// The error file of the PCF import could not be written (followed by its name).
inline const QString SCannotWriteErrorFile = QStringLiteral("Cannot write the error file ");
/// Starts every error line: the number of the file's line it is about.
inline const QString SLine = QStringLiteral("Line %1: ");
} // namespace editionimports_messages

/// Statement texts of the imports; every value is a parameter.
namespace editionimports_sql {
inline const QString SCountVacationDues =
    QStringLiteral("select count(*) from MEMBER_VACATION_DUES_PAYMENT where extract(YEAR from "
                   "DUES_YEAR) = :DUES_YEAR");
inline const QString SDeleteVacationDues =
    QStringLiteral("DELETE FROM MEMBER_VACATION_DUES_PAYMENT WHERE DUES_YEAR BETWEEN :FIRST_DAY "
                   "AND :LAST_DAY");
inline const QString SInsertVacationDues = QStringLiteral(
    "INSERT INTO MEMBER_VACATION_DUES_PAYMENT (MEMBER_TABLE_ID,VACATION_DUES_AMOUNT, DUES_YEAR) "
    "VALUES (:MEMBER_TABLE_ID, :VACATION_DUES_AMOUNT, :DUES_YEAR)");
inline const QString SUpdateDuesAmount = QStringLiteral(
    "UPDATE MEMBER SET DUES_AMOUNT = :DUES_AMOUNT WHERE MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
/// The member by encrypted ID and division, for the vacation and pension imports.
inline const QString SMemberBySSN =
    QStringLiteral("Select Member_Table_ID from MEMBER where (E_MEMBER_ID = :SSN ) and "
                   "(Member_Division_Code = :DivisionCode )");
/// The same for the PCF import, whose lines name the division.
inline const QString SMemberBySSNForPCF =
    QStringLiteral("Select Member_Table_ID from MEMBER where (E_MEMBER_ID = :SSN ) and "
                   "(MEMBER_DIVISION_CODE = :DIVISION)");
inline const QString SInsertPCFReceipt =
    QStringLiteral("INSERT INTO PCF_RECEIPT (MEMBER_TABLE_ID, AMOUNT, RECEIPT_DATE, NOTE) VALUES "
                   "(:MEMBER_TABLE_ID, :AMOUNT, :RECEIPT_DATE, 'IMPORT')");
} // namespace editionimports_sql

namespace edition_imports {

/// The division of the members the vacation and pension files list.
inline const QString OffshoreDivisionCode = QStringLiteral("1");

/// What an import did: the rows written, the error line of each line that failed (starting
/// with the line's number), and for the PCF import the raw lines of the members not found (for the
/// "_error.csv" file).
struct TImportResult
{
    int Count = 0;
    QStringList Errors;
    QStringList UnmatchedLines;
};

/// Called between two lines, so the program stays responsive during a long import.
using TBetweenLines = std::function<void()>;

/// The lines of a text file (CRLF, LF or CR endings), decoded by the shared text-file reader
/// (byte-order mark, else valid UTF-8, else Windows-1252). Raises "Error opening target file,
/// possibly in use" when it cannot be opened.
QStringList ReadImportFile(const QString &FileName);

/// The government ID reduced to its digits and dashed as a US number (7 or 8 digits padded
/// with leading zeros; other lengths stay bare digits).
QString DashedGovId(const QString &RawId);

/// The amount by the strict amount reader of every import ("$1,234.50" gives 1234.50, "(12.00)"
/// and "12.00-" give -12, an empty text 0); false for any other text ("1e3", "1.250,00", "abc",
/// "$", "0.001"), which the imports report with the line's number.
bool ParseImportAmount(const QString &Text, Decimal &Amount);

/// The member key for a dashed ID and a division, through the installed government-ID service;
/// -1 when no member matches. Raises when no service is installed.
int FindMemberByGovId(const QString &DashedId, const QString &DivisionCode, const QString &Sql,
                      const QString &DatabaseName = Genutil::MainDatabaseName);

/// Rows of MEMBER_VACATION_DUES_PAYMENT in the year.
int CountVacationDues(int Year, const QString &DatabaseName = Genutil::MainDatabaseName);

/// Year-end vacation dues: per line (ID, amount, ...) one row dated 31 December of `Year` when
/// the amount is above 0. With `ReplaceExisting` the year's rows are removed first. One
/// transaction: an error outside the per-line handling (the file, the ID service, the database
/// connection) raises and leaves the table as it was.
TImportResult ImportVacationDuesLines(const QStringList &Lines, int Year, bool ReplaceExisting,
                                      const QString &DatabaseName = Genutil::MainDatabaseName,
                                      const TBetweenLines &BetweenLines = {});

/// Pension dues deduction amounts: per line (ID, amount, ...) the member's DUES_AMOUNT, zero
/// included. One transaction, as above.
TImportResult ImportPensionAmountLines(const QStringList &Lines,
                                       const QString &DatabaseName = Genutil::MainDatabaseName,
                                       const TBetweenLines &BetweenLines = {});

/// Contribution-fund receipts: per line (ID, name, amount, division, ...) one PCF_RECEIPT row on
/// the deposit date with the note "IMPORT". An ID that is not 11 characters once dashed is not
/// looked up. One transaction, as above.
TImportResult ImportPCFReceiptLines(const QStringList &Lines, const QDate &DepositDate,
                                    const QString &DatabaseName = Genutil::MainDatabaseName,
                                    const TBetweenLines &BetweenLines = {});

/// The closing messages: "Import complete." with the count and, after errors, the error lines.
QString VacationDuesSummary(const TImportResult &Result);
QString PensionAmountSummary(const TImportResult &Result);
QString PCFReceiptSummary(const TImportResult &Result, const QString &ErrorFileName);

/// The unmatched lines, one per line, into the error file (replaced). Raises
/// SCannotWriteErrorFile + the name when it cannot be written.
void WriteImportErrorFile(const QString &FileName, const QStringList &Lines);

} // namespace edition_imports
