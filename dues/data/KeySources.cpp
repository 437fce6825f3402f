/*
 * Turns the generator names used by the dues code into the one sequence name per key, by
 * normalising the text, checking it and looking it up in a fixed alias table.
 */
#include "dues/data/KeySources.h"

#include "data/core/zbvGenerators.h"
#include "platform/core/Exception.h"

#include <QHash>
#include <QRegularExpression>

namespace dues {

QString CanonicalGeneratorName(const QString &GeneratorName)
{
    // Checked after trimming and upper-casing, so " gen_charge_table_id " passes, while a name
    // with a space, quote or semicolon inside is refused.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    // Keys must be upper case to be found. One lookup is enough because no target is itself a key;
    // keep it so when adding a pair.
    static const QHash<QString, QString> aliases{
        {QStringLiteral("GEN_CHARGE_TABLE_ID"), QStringLiteral("CHARGE_TABLE_ID")},
        {QStringLiteral("GEN_CHARGE_BATCH_TABLE_ID"), QStringLiteral("CHARGE_BATCH_TABLE_ID")},
        {QStringLiteral("GEN_MEMBER_ACTIVITY_TABLE_ID"),
         QStringLiteral("MEMBER_ACTIVITY_TABLE_ID")},
        {QStringLiteral("GEN_TRANSACTION_TABLE_ID"), QStringLiteral("TRANSACTION_TABLE_ID")},
        {QStringLiteral("GEN_TRANSACTION_BATCH_TABLE_ID"),
         QStringLiteral("TRANSACTION_BATCH_TABLE_ID")},
        {QStringLiteral("PAYMENT_TABLE_ID"), QStringLiteral("TRANSACTION_TABLE_ID")},
        {QStringLiteral("PAYMENT_TABLE_ID_GEN"), QStringLiteral("TRANSACTION_TABLE_ID_GEN")},
    };
    const QString upper = GeneratorName.trimmed().toUpper();
    if (!plain.match(upper).hasMatch())
        throw Exception(generator_messages::SInvalidName.arg(GeneratorName));
    return aliases.value(upper, upper);
}

} // namespace dues
