#pragma once

// What the flag manager does apart from its window: the list of individual charge flags, the
// split of a flag word into those flags and back, and the list's file.

#include <QString>
#include <QVector>

/// One individual flag: "FlagValue" is integer text ("$" marks hexadecimal), "FlagTypeCode"
/// "SPLIT" marks a flag of the split-charge word (empty for the paid-through word).
struct TFlagEntry
{
    QString FlagValue;
    QString Description;
    QString FlagTypeCode;
    bool operator==(const TFlagEntry &other) const = default;
};

namespace flagmanager {
inline const QString SInvalidInteger = QStringLiteral("Invalid Integer value");
inline const QString SAlreadyIncluded = QStringLiteral("Already included");
inline const QString SIncomplete =
    QStringLiteral("Warning: Translation of Current Flag Value into Component Flags is "
                   "incomplete. \rOne or more component flags may be missing, or the Current "
                   "Flag Value may be invalid.");
inline const QString SSavedToFile = QStringLiteral("Saved to file");
inline const QString SFlagsFileName = QStringLiteral("Flags.cds");
/// The filters the charge property manager passes for its two flag words.
inline const QString SPaidThruFilter =
    QStringLiteral("(FLAGTYPECODE IS NULL) OR (FLAGTYPECODE <> 'SPLIT')");
inline const QString SSplitFilter = QStringLiteral("FLAGTYPECODE = 'SPLIT'");
} // namespace flagmanager

/// The flags the manager offers, named after the flag constants of the charge tables: the bit
/// the engine reads from the split word (2048) carries type "SPLIT".
QVector<TFlagEntry> DefaultFlagList();

/// "FlagValue" text as an integer ("$1000" is 4096). Raises Exception "Invalid Integer value".
int FlagTextToInt(const QString &text);

/// The entries of `list` that pass `filter` (a dataset filter expression over "FLAGVALUE",
/// "DESCRIPTION" and "FLAGTYPECODE"; empty passes all).
QVector<TFlagEntry> FilterFlagList(const QVector<TFlagEntry> &list, const QString &filter);

/// The entries of `list` all of whose bits are set in `value`, in list order.
QVector<TFlagEntry> FlagsOfValue(int value, const QVector<TFlagEntry> &list);

/// The OR of the entries' values.
int OrOfFlags(const QVector<TFlagEntry> &flags);

/// Adds `flag` to `included` unless a flag of the same value is there; false for a duplicate.
bool IncludeFlag(QVector<TFlagEntry> &included, const TFlagEntry &flag);

/// Writes the list as JSON (the three fields per flag) to "Flags.cds" in `folder`; returns the
/// file's path. Raises Exception when the file cannot be written.
QString SaveFlagList(const QVector<TFlagEntry> &list, const QString &folder);
