#pragma once

// Visible document numbers from numeric ranges: for a generator code, the next value of its first
// active range (GENERATOR_RANGE, in RANGE_ID order), formatted by the range's pattern, or a number
// discarded earlier when the code reuses discards. Each range counts with a database generator of
// its own through a selectable procedure (input Inc, output Next_Value), so every workstation
// shares the numbering. A range closes on its disable date or when exhausted, or restarts at its
// first value; both are guarded updates in the draw's transaction, so two workstations never hand
// out one number twice (a draw that loses such a race draws again).
//
// The routines work in the connection's open transaction when there is one, else in their own,
// committed at the end of each routine. The clock is the environment service's.

#include "platform/core/Exception.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TSQLConnection;

/// Messages of the number generator, byte for byte.
namespace numgen_messages {
inline const QString SMustAssignAppDB =
    QStringLiteral("Must assign AppDB vbl in zbvNumberGenerator unit");
inline const QString SCodeNotFound = QStringLiteral("Generator code %1 not found");
inline const QString SNoActiveRanges = QStringLiteral("No Ranges are active for Generator Code ");
inline const QString SNoActiveRangesBatch =
    QStringLiteral("No Ranges are active for Generator_Code ");
inline const QString SProcedureMissing = QStringLiteral("Generator Stored procedure is missing");
/// Raised before a generator or procedure name from GENERATOR_RANGE that is not a plain
/// identifier reaches a statement.
inline const QString SInvalidRangeObject = QStringLiteral("Invalid generator object name: ");
} // namespace numgen_messages

namespace numgen {

/// The next number of the code; with UseDateTime the pattern's date-time letters are filled from
/// today's date.
QString GetNext(TSQLConnection &Connection, const QString &GeneratorCode, bool UseDateTime);
/// BatchCount numbers, in order, formatted without the date pass; a reused discard comes first.
QStringList GetNextBatch(TSQLConnection &Connection, const QString &GeneratorCode, int BatchCount);
/// The current value of the first active range, formatted without the date pass.
QString GetLast(TSQLConnection &Connection, const QString &GeneratorCode);
/// Records discarded numbers when the code reuses discards; nothing otherwise.
void Discard(TSQLConnection &Connection, const QString &GeneratorCode, const QStringList &Values);

} // namespace numgen

/// The number formatted by the pattern: "0" and "#" digit places, quoted text literal, other
/// characters copied; with UseDateTime a second pass fills date-time letters (yy, yyyy, m, mm, d,
/// dd, h, n, s, ...) from `Now` while keeping quoted text literal. An empty pattern gives plain
/// digits.
QString ApplyPattern(const QString &Pattern, qint64 Number, bool UseDateTime, const QDateTime &Now);
/// The same with the environment service's clock.
QString ApplyPattern(const QString &Pattern, qint64 Number, bool UseDateTime);
