#pragma once

// Which database sequence numbers a key. Each table key has one sequence, named like its key
// column, that its key procedure and the client's key generator both read; the other generator
// names the dues code uses for the same keys lead here, so no two series hand out one key.

#include <QString>

namespace dues {

/// The sequence behind a generator name, upper case: "Gen_Charge_Table_Id" gives
/// "CHARGE_TABLE_ID", "PAYMENT_TABLE_ID_GEN" gives "TRANSACTION_TABLE_ID_GEN" (a payment takes its
/// transaction's key); any other valid name comes back upper-cased. Throws for a name that is
/// not a plain identifier, so the result can stand in SQL text.
QString CanonicalGeneratorName(const QString &GeneratorName);

} // namespace dues
