#pragma once

// The rules of the charge set-up windows apart from their widgets: IO codes of new charges,
// charges that cannot be deleted, item numbers, writing a charge with its first item, and the
// letter-case repair of stored calc names.

#include "framework/core/CustomForm.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDatabase;

namespace chargesetup {
inline const QString SIOCodeRequired =
    QStringLiteral("An IO code is required. It must be a number greater than 25");
inline const QString SIOCodeNotNumber =
    QStringLiteral("IO codes for new charges must be numbers greater than 25");
inline const QString SIOCodeTooSmall =
    QStringLiteral("IO codes for new charges must be greater than 25");
inline const QString SChargeGone =
    QStringLiteral("Charge %1 is no longer on file; another user may have deleted it.");
inline const QString SIOChargeDelete = QStringLiteral("This is an IO charge and cannot be deleted");

/// The charge and its first item as the simple charge pages edit them.
struct ChargeRow
{
    QString ChargeCode;
    QString Description;
    QString ActiveCharge = QStringLiteral("T");
    QString DateVariableType = QStringLiteral("N");
    QString CalcName;
    QString DateVariableCalcName;
    QString IOCode;
    QString LocalCode;
};
} // namespace chargesetup

/// Raises the IO-code message for a new charge whose code is empty, not an integer, or 25 or
/// less.
void CheckNewChargeIOCode(const QString &ioCode);

/// True for the IO charges 1, 3, 5, 7, 9 and 11, which cannot be deleted or edited on the
/// constant page.
bool IsIOCharge(const QString &ioCode);

/// Raises "This is an IO charge and cannot be deleted" for an IO charge.
void CheckChargeDeletable(const QString &ioCode);

/// The item number a new item of the charge gets: its number of items plus 1.
int NextChargeItemNumber(const QString &chargeCode,
                         const QString &databaseName = framework::MainDatabaseName);

/// Writes a new charge and its item 1 in one transaction on `database` (joining one the caller
/// holds). With `checkIOCode` the IO code is checked first.
void InsertChargeWithFirstItem(const chargesetup::ChargeRow &row, TDatabase *database,
                               bool checkIOCode = true);

/// Deletes a charge (its items go with it) unless it is an IO charge.
void DeleteCharge(const QString &chargeCode, TDatabase *database);

/// The two flag words of a charge type the property manager edits.
enum class TChargeFlagWord { PaidThru, Split };

/// The charge type's flag word (null reads as 0).
int ChargeTypeFlags(const QString &chargeCode, TChargeFlagWord word,
                    const QString &databaseName = framework::MainDatabaseName);
/// Stores the charge type's flag word.
void SetChargeTypeFlags(const QString &chargeCode, TChargeFlagWord word, int value,
                        TDatabase *database);

/// Rewrites every stored CALC_NAME of CHARGE_TYPE_ITEM that matches one of `calcNames` only when
/// letter case is ignored to that name as written; names that match none are left alone.
/// Returns how many distinct names were rewritten.
int RepairCalcNameCase(const QStringList &calcNames, TDatabase *database);

/// A stored row as column name → value (a null column holds an invalid value).
using ChargeSetupRecord = QMap<QString, QVariant>;

/// The CHARGE_TYPE columns the charge type editor edits, key first.
const QStringList &ChargeTypeEditColumns();
/// The CHARGE_TYPE_ITEM columns the charge item editor edits, key first.
const QStringList &ChargeItemEditColumns();

/// The charge type's row; empty when there is none.
ChargeSetupRecord ReadChargeType(const QString &chargeCode,
                                 const QString &databaseName = framework::MainDatabaseName);
/// The item's row; empty when there is none.
ChargeSetupRecord ReadChargeItem(const QString &chargeCode, int itemNumber,
                                 const QString &databaseName = framework::MainDatabaseName);
/// Writes the charge type (inserted or updated on CHARGE_CODE) in one transaction.
void WriteChargeType(const ChargeSetupRecord &record, TDatabase *database);
/// Writes the item (inserted or updated on CHARGE_CODE and ITEM_NUMBER) in one transaction.
void WriteChargeItem(const ChargeSetupRecord &record, TDatabase *database);

/// Writes an edited row of the simple charge pages (the charge and its item 1, found by the
/// charge code) in one transaction. The IO code of an existing charge is not checked.
void UpdateChargeWithFirstItem(const chargesetup::ChargeRow &row, TDatabase *database);
