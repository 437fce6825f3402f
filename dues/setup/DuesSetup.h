#pragma once

// What the standard charge, division dues and dues structure set-up forms do to the database,
// apart from their widgets: the charge-code checks, the three-table write of one standard charge
// row, the dated division amounts and the division-filtered look-ups of the dues structure.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace dues_setup_messages {
inline const QString SChargeCodeExistsTail = QStringLiteral(
    " already exists.  If you feel this is in error, please call Tallyhall support.");
inline const QString SChargeCodePrefix = QStringLiteral("Charge code ");
inline const QString SChargesExistCannotDelete = QStringLiteral(
    "Charges have already been created using this charge code, so it cannot be deleted.  The "
    "charge code can be changed to something different, or you can request help from Tallyhall "
    "Support.");
inline const QString SDivisionRequired = QStringLiteral("Division is required");
inline const QString SUserSetCalc = QStringLiteral("UserSetCalc");
inline const QString SNewChargeCodeCaption = QStringLiteral("New Charge Code");
inline const QString SNewChargeCodePrompt = QStringLiteral("Please enter a new charge code");
inline const QString SNewChargeDescription = QStringLiteral("Your description here.");
} // namespace dues_setup_messages

/// One row of the standard charge form: a dated formula with its item and charge type.
struct StandardChargeRow
{
    QString CHARGE_CODE;
    int ITEM_NUMBER = 1;
    QDate EFFECTIVE_DATE;
    QString DESCRIPTION;
    QString IO_CODE = QStringLiteral("99");
    QString LOCAL_CODE;
    QString FORMULA_CODE = QStringLiteral("S");
    Decimal CONSTANT_AMOUNT;
    double PERCENTAGE = 0;
    QString USE_MIN = QStringLiteral("F");
    QString USE_MAX = QStringLiteral("F");
    Decimal MIN_AMT;
    Decimal MAX_AMT;
    QString REQUIRED_FIELDS;
    QString ROUNDOFF_METHOD = QStringLiteral("N");
    int ROUNDOFF_DECIMAL_PLACES = 2;
    QString ACTIVE_CHARGE = QStringLiteral("T");
    QString CALC_NAME;
    QString USER_INPUTS_COST = QStringLiteral("F");
    QString CHARGE_GROUP_CODE;
};

/// The values a new standard charge row takes over from the last posted one.
struct StandardChargeDefaults
{
    QString ACTIVE_CHARGE = QStringLiteral("T");
    QString USER_INPUTS_COST = QStringLiteral("F");
    Decimal CONSTANT_AMOUNT;
    QString CHARGE_GROUP_CODE;

    void remember(const StandardChargeRow &Row);
};

/// A new row for `Code` (upper-cased): the fixed starting values and the remembered ones. The
/// local code is the code itself on the standard form and empty on the flat-rate form.
StandardChargeRow NewStandardChargeRow(const QString &Code, const StandardChargeDefaults &Defaults,
                                       const QDate &Today, bool FlatRate = false);

/// True when CHARGE_TYPE, CHARGE_TYPE_ITEM or CHARGE_TYPE_ITEM_FORMULA holds `Code`.
bool ChargeCodeInSetup(const QString &DatabaseName, const QString &Code);
/// Raises "Charge code <code> already exists.  If you feel this is in error, ..." when any of
/// the three set-up tables holds the code; returns the code in upper case otherwise.
QString CheckNewChargeCode(const QString &DatabaseName, const QString &Code);

/// An amount of 0.001 or less makes the row's amount the user's ("UserSetCalc"); a larger one
/// leaves the engine's general method.
void ApplyStandardChargeCalcName(StandardChargeRow &Row);

/// Writes the row to CHARGE_TYPE, CHARGE_TYPE_ITEM and CHARGE_TYPE_ITEM_FORMULA, in that order,
/// in one transaction (joining an open one); the calc name rule is applied first.
void PostStandardCharge(const QString &DatabaseName, StandardChargeRow &Row);

/// True when a CHARGE row uses the code.
bool ChargeCodeUsedByCharges(const QString &DatabaseName, const QString &Code);
/// Deletes exactly one dated formula row; the item and the type stay. Raises "Charges have
/// already been created using this charge code, ..." when charges use the code.
void DeleteStandardChargeFormula(const QString &DatabaseName, const QString &Code, int ItemNumber,
                                 const QDate &EffectiveDate);
/// Removes the items of `Code` that have no formula left, and the charge type when it has no
/// item left, unless charges use the code (then raises as above). Returns whether the type went.
bool DeleteUnusedChargeSetup(const QString &DatabaseName, const QString &Code);

/// "Charge code <code> already exists.  ", for a new code equal to the row's own.
inline QString SameChargeCodeMessage(const QString &Code)
{
    return dues_setup_messages::SChargeCodePrefix + Code + QStringLiteral(" already exists.  ");
}

/// Moves one standard charge row to the code `Row.CHARGE_CODE` (already checked to be new) in
/// one transaction: the row is written under the new code and its dated formula leaves the old
/// one, whose item and charge type go too once they hold nothing more. Charges already made
/// keep the old code.
void ChangeStandardChargeCode(const QString &DatabaseName, StandardChargeRow &Row,
                              const QString &OldCode, const QDate &OldEffectiveDate);

/// One basic local dues amount of a division (CALC_FORMULA, category "QD").
struct DivisionDuesAmount
{
    QString FORMULA_CATEGORY_CODE = QStringLiteral("QD");
    QString FORMULA_LOOKUP_VALUE;
    QDate EFFECTIVE_DATE = QDate(1900, 1, 1);
    QString CALCULATION_TYPE_CODE = QStringLiteral("A");
    Decimal CONSTANT_AMOUNT;
    double MULTIPLIER = 1;
};

/// Writes the amount (insert or update on its key); raises "Division is required" without one.
void PostDivisionDuesAmount(const QString &DatabaseName, const DivisionDuesAmount &Row);
/// The "QD" rows with the division descriptions, by division and date.
QVector<DivisionDuesAmount> ReadDivisionDuesAmounts(const QString &DatabaseName);

/// The look-ups of the dues structure dialog whose entries belong to a division.
enum class DuesStructureLookup { Employer, Position, DuesType, MemberRate };

struct DuesStructureChoice
{
    QString Code;
    QString Caption;
};

/// The entries a dues structure row of `Division` may choose: employers, positions and dues
/// types of that division (with no division, those without one); member rate codes of the
/// division or of "ALL" (of "ALL" alone with no division).
QVector<DuesStructureChoice> DuesStructureChoices(const QString &DatabaseName,
                                                  DuesStructureLookup Lookup,
                                                  const QString &Division);
/// The key of a new DUES_STRUCTURE row, from its generator.
int NextDuesStructureTableId(const QString &DatabaseName);

/// Removes one dated division amount (after its key was changed, or on delete).
void DeleteDivisionDuesAmount(const QString &DatabaseName, const QString &Division,
                              const QDate &EffectiveDate);

/// One DUES_STRUCTURE row.
struct DuesStructureRow
{
    int DUES_STRUCTURE_TABLE_ID = 0;
    QString MEMBER_DIVISION_CODE;
    QString DUES_RATE_CODE;
    QString EMPLOYER_CODE;
    QString WORKING_AS_POSITION;
    QString DUES_TYPE_CODE;
    Decimal DUES_AMOUNT;
};

/// The rows in the dialog's order (dues type, position, employer).
QVector<DuesStructureRow> ReadDuesStructure(const QString &DatabaseName);
void PostDuesStructureRow(const QString &DatabaseName, const DuesStructureRow &Row);
void DeleteDuesStructureRow(const QString &DatabaseName, int DuesStructureTableId);
/// The divisions as (code, description), by description.
QVector<DuesStructureChoice> DivisionChoices(const QString &DatabaseName);
