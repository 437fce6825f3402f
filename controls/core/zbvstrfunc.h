#pragma once

#include <QString>

/// Conversion kinds of MakeUpperLower. ckName is the absence of the other bits.
inline constexpr int ckName = 0;
inline constexpr int ckAddress = 1;
inline constexpr int ckPrefixSuffix = 2;
inline constexpr int ckNameAddress = 4;
inline constexpr int ckGeneral = 8;

/// Proper casing of typed names, suffixes, addresses and company names: "o'brien-smith" gives
/// "O'Brien-Smith", "123 n.w. 5th st" as an address gives "123 N.W. 5th St". Only the letters
/// a to z change case; each fixed replacement applies to its first occurrence only.
QString MakeUpperLower(const QString &InputString, int ConvertKind);
