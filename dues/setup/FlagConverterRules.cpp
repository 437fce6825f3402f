/*
 * Holds the flag manager's logic without any window: flags are entries whose value is integer
 * text, and words are plain integers. FlagTextToInt is the one place where that text is read, so
 * splitting a word, combining flags and checking user input follow the same format and raise the
 * same error. The functions keep no state; lists come in as arguments, and only IncludeFlag
 * changes one. FilterFlagList narrows a list before it is split, which separates the flags of the
 * two words.
 */
#include "dues/setup/FlagConverterRules.h"

#include "dues/data/Flags.h"
#include "platform/core/Exception.h"
#include "platform/dataset/FilterExpression.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Values below 16 are written in decimal and larger ones as "$" and hexadecimal: 8 gives "8", 16
// gives "$10". Both forms can be read back by FlagTextToInt.
TFlagEntry flagEntryOf(int bit, const QString &description, const QString &type = QString())
{
    const QString text =
        bit < 16 ? QString::number(bit) : QLatin1Char('$') + QString::number(bit, 16).toUpper();
    return {text, description, type};
}

} // namespace

QVector<TFlagEntry> DefaultFlagList()
{
    return {
        flagEntryOf(flDiscontinuous, QStringLiteral("Discontinuous")),
        flagEntryOf(flNoDuplicateMonths, QStringLiteral("No Duplicate Periods")),
        flagEntryOf(flNoPastHolesFilled, QStringLiteral("No Past Holes Filled")),
        flagEntryOf(flUserChangesUnitCost, QStringLiteral("User can change Unit Cost")),
        flagEntryOf(flDeleteZeroCharge, QStringLiteral("Delete Zero Charge")),
        flagEntryOf(flMustBePaid, QStringLiteral("Must Be Paid")),
        flagEntryOf(flAllowChargeItemEdits, QStringLiteral("Allow Edits to Charge Items")),
        flagEntryOf(flWorkingFeeCalculationBit, QStringLiteral("Working Fee Calculation")),
        flagEntryOf(flAllowPartial, QStringLiteral("Allow Partial Payment of Charge")),
        flagEntryOf(flCantPayOff, QStringLiteral("Cant Pay Off")),
        flagEntryOf(flCantEdit, QStringLiteral("Cant Edit")),
        flagEntryOf(flCantUnPay, QStringLiteral("Cant Unpay")),
        flagEntryOf(flCantDelete, QStringLiteral("Cant Delete")),
        flagEntryOf(flCantEditQuantity, QStringLiteral("Cant Edit Quantity")),
        flagEntryOf(flZeroQuanNotAllowed, QStringLiteral("Zero Quantity Not Allowed")),
        flagEntryOf(flPriorityPayment, QStringLiteral("Priority Payment")),
        flagEntryOf(flAllowMultiple, QStringLiteral("Allow Multiple"), QStringLiteral("SPLIT")),
    };
}

// "10" is 10 and "$10" is 16; blanks around the text are ignored. Empty text, stray characters and
// numbers beyond the int range, such as "$80000000", all raise.
int FlagTextToInt(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.startsWith(QLatin1Char('$')) ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (!ok)
        throw Exception(flagmanager::SInvalidInteger);
    return value;
}

QVector<TFlagEntry> FilterFlagList(const QVector<TFlagEntry> &list, const QString &filter)
{
    if (filter.trimmed().isEmpty())
        return list;
    const FilterExpression expression(filter, 0);
    QVector<TFlagEntry> passed;
    for (const TFlagEntry &entry : list) {
        const auto value = [&entry](const QString &name) -> QVariant {
            const QString field = name.toUpper();
            // Empty text is given to the expression as null, so that IS NULL in the paid-through
            // filter matches flags without a type code.
            const auto orNull = [](const QString &s) { return s.isEmpty() ? QVariant() : s; };
            if (field == QLatin1String("FLAGVALUE"))
                return entry.FlagValue;
            if (field == QLatin1String("DESCRIPTION"))
                return orNull(entry.Description);
            if (field == QLatin1String("FLAGTYPECODE"))
                return orNull(entry.FlagTypeCode);
            // The name is reported as the filter spells it, although the comparison ignores case.
            throw Exception(QStringLiteral("Field '%1' not found").arg(name));
        };
        if (expression.matches(value))
            passed.append(entry);
    }
    return passed;
}

// Each entry is tested by itself, so entries with shared bits can all be returned. An entry whose
// text is not an integer raises.
QVector<TFlagEntry> FlagsOfValue(int value, const QVector<TFlagEntry> &list)
{
    QVector<TFlagEntry> flags;
    for (const TFlagEntry &entry : list)
        if (IsFlagSet(value, FlagTextToInt(entry.FlagValue)))
            flags.append(entry);
    return flags;
}

// Combined with OR because a sum would count shared bits twice: 1 and 3 give 3, not 4. An empty
// list gives 0.
int OrOfFlags(const QVector<TFlagEntry> &flags)
{
    int value = 0;
    for (const TFlagEntry &entry : flags)
        value |= FlagTextToInt(entry.FlagValue);
    return value;
}

bool IncludeFlag(QVector<TFlagEntry> &included, const TFlagEntry &flag)
{
    // Compares the text as written, not the number, so "$10" and "16" count as different flags.
    for (const TFlagEntry &entry : included)
        if (entry.FlagValue == flag.FlagValue)
            return false;
    included.append(flag);
    return true;
}

QString SaveFlagList(const QVector<TFlagEntry> &list, const QString &folder)
{
    QJsonArray rows;
    for (const TFlagEntry &entry : list) {
        QJsonObject row;
        row.insert(QStringLiteral("FlagValue"), entry.FlagValue);
        row.insert(QStringLiteral("Description"), entry.Description);
        // An empty type code is written as JSON null, in line with how FilterFlagList treats it.
        row.insert(QStringLiteral("FlagTypeCode"), entry.FlagTypeCode.isEmpty()
                                                       ? QJsonValue(QJsonValue::Null)
                                                       : QJsonValue(entry.FlagTypeCode));
        rows.append(row);
    }
    const QString path = QDir(folder).filePath(flagmanager::SFlagsFileName);
    QFile file(path);
    // Truncate replaces an earlier file. If opening fails, the write is not attempted, and the
    // file's error text goes into the exception in both cases.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(rows).toJson()) < 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return path;
}
