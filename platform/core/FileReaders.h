#pragma once

// The readers every import of outside files shares: one decoder for text files and one strict
// reader for amount columns. A value these readers refuse is refused by the import, which
// reports the line with its number and writes nothing for it.

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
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
    /// 0 when the file can be read in Encoding. Otherwise the file is neither UTF-8 nor
    /// plausibly Windows-1252, and this is the 1-based line of its first byte that is not UTF-8;
    /// Encoding is then Windows-1252, which keeps every byte for a reader that writes them back.
    int BadLine = 0;

    /// The encoding's name as the user is told it: "UTF-8", "Windows-1252", "UTF-16LE" or
    /// "UTF-16BE".
    QString Name() const;
};

/// Raised by the decoders below for a file whose encoding cannot be told (see BadLine).
class ETextFileEncoding : public Exception
{
public:
    explicit ETextFileEncoding(int Line);
    int Line() const { return m_line; }

private:
    int m_line;
};

namespace filereaders_messages {
/// The refusal of a file that is neither UTF-8 nor Windows-1252, naming its first bad line.
QString UnknownEncoding(int Line);
/// "Read as <encoding>." for an import's closing message.
QString ReadAs(const TTextFileEncoding &Encoding);
} // namespace filereaders_messages

/// A byte-order mark decides (UTF-8, UTF-16 LE or BE). Without one, a file that is valid UTF-8
/// is UTF-8. A file that is not is Windows-1252 only when nothing in it reads as UTF-8 beyond
/// ASCII and every byte above ASCII is one Windows-1252 defines; otherwise BadLine names the
/// first line that is not UTF-8: one stray byte in a UTF-8 file must not turn every accented
/// letter of it into two wrong ones.
TTextFileEncoding DetectTextFileEncoding(const QByteArray &Bytes);
/// The file's text, decoded as DetectTextFileEncoding says, without its byte-order mark; the
/// encoding used goes to `Used` when given. Raises ETextFileEncoding for a file it refuses.
QString DecodeTextFile(const QByteArray &Bytes, TTextFileEncoding *Used = nullptr);
/// The lines of a text: LF, CR LF and a lone CR end a line; the break after the last line ends
/// it and starts no further line. Nothing else is changed (NUL and control characters stay).
QStringList SplitTextLines(const QString &Text);
/// DecodeTextFile, then SplitTextLines.
QStringList DecodeTextFileLines(const QByteArray &Bytes, TTextFileEncoding *Used = nullptr);
/// Reads a whole text file into its lines; false (and no lines) when it cannot be read. Raises
/// ETextFileEncoding, as DecodeTextFile, for a file it can read but refuses.
bool ReadTextFileLines(const QString &FileName, QStringList &Lines,
                       TTextFileEncoding *Used = nullptr);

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
