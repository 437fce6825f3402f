#pragma once

// The readers every import of outside files shares: one decoder for text files and one strict
// reader for amount columns. A value these readers refuse is refused by the import, which
// reports the line with its number and writes nothing for it.

#include "platform/core/Decimal.h"
#include "platform/core/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// ---- Text files ------------------------------------------------------------------------------

/// How a text file's bytes are to be read.
struct TTextFileEncoding
{
    TextEncoding Encoding = TextEncoding::Utf8;
    /// Bytes of the byte-order mark at the start (0 when there is none).
    int ByteOrderMarkSize = 0;
};

/// A byte-order mark decides (UTF-8, UTF-16 LE or BE); without one, bytes that are valid UTF-8
/// are UTF-8 and all others Windows-1252.
TTextFileEncoding DetectTextFileEncoding(const QByteArray &Bytes);
/// The file's text, decoded as DetectTextFileEncoding says, without its byte-order mark.
QString DecodeTextFile(const QByteArray &Bytes);
/// The lines of a text: LF, CR LF and a lone CR end a line; the break after the last line ends
/// it and starts no further line. Nothing else is changed (NUL and control characters stay).
QStringList SplitTextLines(const QString &Text);
/// DecodeTextFile, then SplitTextLines.
QStringList DecodeTextFileLines(const QByteArray &Bytes);
/// Reads a whole text file into its lines; false (and no lines) when it cannot be read.
bool ReadTextFileLines(const QString &FileName, QStringList &Lines);

// ---- Amounts ---------------------------------------------------------------------------------

/// What an amount column of a file may hold.
struct TAmountFormat
{
    /// The most digits after the decimal point (cents: 2).
    int Decimals = 2;
    /// A negative may be written with a leading or trailing minus or in parentheses.
    bool Negatives = true;
    /// An empty (or blank) column reads as 0; otherwise it is refused.
    bool EmptyIsZero = true;
};

/// Reads an amount as files write it: surrounding blanks, an optional currency sign ("$"),
/// ASCII digits with or without thousands separators (commas, every group of three after the
/// first), at most one decimal point followed by at most Format.Decimals digits, and, where the
/// format has negatives, a minus before or after the number or parentheses around it
/// ("-5.00", "$-5.00", "-$5.00", "5.00-", "(5.00)", "($5.00)"). Refuses (false, Amount
/// untouched) anything else: decimal commas, formulas, exponents, dates, hexadecimal, blanks
/// inside the number, digits of other scripts, a sign or currency sign alone, more decimals
/// than the format has, and values beyond the range of Decimal.
bool ReadFileAmount(const QString &Text, const TAmountFormat &Format, Decimal &Amount);
/// The same with cents and negatives, an empty column being 0.
bool ReadFileAmount(const QString &Text, Decimal &Amount);
