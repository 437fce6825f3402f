#pragma once

#include <QString>

/// The sound-alike code of a name: a short phonetic key, so that a search for one spelling finds
/// names that sound alike. Codes already stored in the database were made by this exact rule
/// table, quirks included; a code that differs from the stored one finds nothing.
QString Metaphone(const QString &Name);
/// The same code under the rule table's own name.
QString MetaphonePas(const QString &Name);
