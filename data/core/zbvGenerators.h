#pragma once

// Keys for new rows, made on the client: from an upward or downward generator (skipping values
// already used) or as a random integer not yet in the table.

#include <QString>
#include <functional>

class TDatabase;
class TField;
class TLiteQuery;
class TQuery;

enum TzbvGeneratorType {
    gtNoGenerator,
    gtPositiveGenerator,
    gtNegativeGenerator,
    gtRandomGenerator
};

namespace generator_messages {
inline const QString SBadSearchQuery =
    QStringLiteral("Code error: Bad aSearchQuery params in GuaranteeUniqueKeyValue");
inline const QString SRandomKeyError = QStringLiteral("Random key error in ");
inline const QString SCannotCreateRandomKey =
    QStringLiteral("Cannot create random integer key for ");
inline const QString SNoField = QStringLiteral("No Field");
inline const QString SFieldMustHaveDataset = QStringLiteral("Field must have Dataset");
inline const QString SMustBeInsert = QStringLiteral("Record must be in Insert mode");
inline const QString SInvalidName =
    QStringLiteral("'%1' is not a valid table, field or generator name");
inline const QString SNoConnection = QStringLiteral("No database connection is registered");
} // namespace generator_messages

/// The upward generator is named like the key field, the downward one adds "_GEN"; both upper
/// case. Two tables with a key field of the same name share one generator.
QString GeneratorName(const QString &KeyField, bool Ascending);

bool GeneratorExists(const QString &DatabaseName, const QString &GeneratorName);
bool GeneratorExists(TDatabase *Database, const QString &GeneratorName);
/// Creates the generator when missing (in a transaction of its own, since Firebird uses new
/// metadata only after a commit; a failing CREATE is ignored) and moves it to NewValue, but only
/// forward (up for an upward generator, down for a downward one): a generator never goes back.
void InitGenerator(const QString &DatabaseName, const QString &KeyField, int NewValue,
                   bool Ascending);
/// The generator's next value; a generator that cannot be read is created at 0 and read again.
int ReadGenerator(const QString &DatabaseName, const QString &KeyField, bool Ascending);

bool KeyExists(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
               int KeyValue);
/// A free key at or above Start, where Start is a key the caller drew: Start itself when free,
/// else a key past the run of taken keys, drawn from the upward generator with GEN_ID (never set),
/// so two workstations whose draws fall into one run get different keys.
int FindAscendingID(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
                    int Start);
/// The same downward: a free key at or below Start, drawn from the downward generator.
int FindDescendingID(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
                     int Start);
int GenerateKey(const QString &DatabaseName, const QString &TableName, const QString &KeyField,
                bool Ascending);

/// 0 to 2147483646, from a generator seeded from the system's entropy source.
int GetRandom();
/// Replaces the random source (tests); an empty function restores the seeded generator.
void SetRandomSource(std::function<int()> source);

/// A random key that no row of the table holds, after up to five tries. The search query, when
/// given, must have an integer first parameter.
int GuaranteeUniqueKeyValue(TQuery *SearchQuery, const QString &TableName,
                            const QString &KeyFieldName);
int GuaranteeUniqueKeyValueLite(TLiteQuery *SearchQuery, const QString &TableName,
                                const QString &KeyFieldName);
int GenerateRandomKey(const QString &DatabaseName, const QString &TableName,
                      const QString &KeyField);
int GenerateRandomKey(TDatabase *Database, const QString &TableName, const QString &KeyFieldName);

/// Posts the insert of the field's dataset with a random key in the field, retrying on a key
/// violation (four posts at most); a non-zero value already in the field is tried first.
int PostRandomInteger(TField *RandomField);
