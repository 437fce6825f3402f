#pragma once

// The edition's three client-file imports as the Financial menu runs them: the questions, the
// file choice, the import itself (shell/core/EditionImportReaders.h) and the closing message.

class QWidget;

/// "Import Year End Vacation Dues": the year (two years back to last year), what to do with the
/// year's existing rows, the file; then the import and its summary.
void ImportYearEndVacationDues(QWidget *Parent);
/// "Import Pension Dues Deduction Amounts": the file; then the import and its summary.
void ImportPensionDuesDeductionAmounts(QWidget *Parent);
/// "Import Pension PCF Amounts": the file and the deposit date; then the import, the
/// "_error.csv" file of the members not found and the summary.
void ImportPensionPCFAmounts(QWidget *Parent);
