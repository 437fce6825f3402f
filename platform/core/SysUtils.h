#pragma once

#include "platform/core/Decimal.h"
#include "platform/core/TDateTime.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QStringView>

// ---- Text encodings --------------------------------------------------------------------------

/// The encodings the program's files come in. Windows-1252 is the old "ANSI" code page; UTF-16
/// files (either byte order) are known by their byte-order mark.
enum class TextEncoding { Windows1252, Utf8, Utf16LE, Utf16BE };

/// Bytes to text. Windows-1252 maps its five undefined bytes (0x81 0x8D 0x8F 0x90 0x9D) to
/// U+FFFD; UTF-8 and UTF-16 map invalid sequences to U+FFFD. A byte-order mark is not removed.
QString DecodeText(const QByteArray &bytes, TextEncoding encoding);
/// Text to bytes. Characters Windows-1252 cannot hold become '?'.
QByteArray EncodeText(const QString &text, TextEncoding encoding);
/// Appends `text` to `bytes` as EncodeText writes it, without a temporary array for the usual
/// one-byte-a-character text.
void AppendEncodedText(QByteArray &bytes, QStringView text, TextEncoding encoding);
/// True when `bytes` is well-formed UTF-8 (plain ASCII is).
bool IsValidUtf8(const QByteArray &bytes);
inline constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// ---- Format settings -------------------------------------------------------------------------

/// The class library's locale-dependent settings, fixed to the program's own: the program sets
/// ShortDateFormat at start-up; the rest stay US English.
struct TFormatSettings
{
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QString CurrencyString = QStringLiteral("$");
    QStringList ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList LongMonthNames = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    /// Sunday first, as DayOfWeek counts.
    QStringList ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
    /// Two-digit years fall within this many years before the current year and the rest of the
    /// century after it.
    int TwoDigitYearCenturyWindow = 50;
};

/// The program's settings (one global, as in the class library).
extern TFormatSettings FormatSettings;

// ---- Dates -----------------------------------------------------------------------------------

/// The class library's date formatting: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes
/// right after h/hh), yy yyyy, h hh, n nn, s ss, z zzz, am/pm a/p ampm (12-hour clock), c, t tt,
/// '/' and ':' as the settings' separators, text in '...' or "..." as it stands. An empty
/// format means "c".
QString FormatDateTime(const QString &format, TDateTime value,
                       const TFormatSettings &settings = FormatSettings);
/// ShortDateFormat.
QString DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings);
/// LongTimeFormat.
QString TimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings);
/// ShortDateFormat, then LongTimeFormat when the time is not midnight.
QString DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings);

/// Reads a date in the order of ShortDateFormat's day, month and year ("1/5/2024" or
/// "01/05/24"); the year may be left out (current year) or have one or two digits (the century
/// window applies). Raises EConvertError "'<text>' is not a valid date".
TDateTime StrToDate(const QString &text, const TFormatSettings &settings = FormatSettings);
bool TryStrToDate(const QString &text, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings);
/// "h:nn[:ss[.zzz]]" with an optional AM/PM. Raises "'<text>' is not a valid time".
TDateTime StrToTime(const QString &text, const TFormatSettings &settings = FormatSettings);
bool TryStrToTime(const QString &text, TDateTime &value,
                  const TFormatSettings &settings = FormatSettings);
/// A date, a time, or a date followed by a time. Raises "'<text>' is not a valid date and time".
TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings = FormatSettings);
bool TryStrToDateTime(const QString &text, TDateTime &value,
                      const TFormatSettings &settings = FormatSettings);

// ---- Numbers ---------------------------------------------------------------------------------

/// The class library's number formats: '0' digit or zero, '#' digit if any, '.' decimal point,
/// ',' anywhere before it groups thousands, text in quotes and other characters as they stand;
/// up to three sections "positive;negative;zero" (the negative section shows no minus sign).
/// Halves round away from zero on the value's decimal digits (15 significant digits for a
/// double, as the class library reads them). An empty format gives FloatToStr.
QString FormatFloat(const QString &format, double value,
                    const TFormatSettings &settings = FormatSettings);
QString FormatFloat(const QString &format, Decimal value,
                    const TFormatSettings &settings = FormatSettings);
/// Same as FormatFloat for a Decimal (the class library's FormatCurr).
QString FormatCurr(const QString &format, Decimal value,
                   const TFormatSettings &settings = FormatSettings);
/// Up to 15 significant digits, no trailing zeros, exponent form ("1E20") beyond that.
QString FloatToStr(double value, const TFormatSettings &settings = FormatSettings);
QString CurrToStr(Decimal value);
QString IntToStr(qint64 value);
/// Decimal, or hexadecimal with '$' or "0x". Leading blanks allowed. Raises EConvertError
/// "'<text>' is not a valid integer value".
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
bool TryStrToInt(const QString &text, int &value);
/// A number with the settings' decimal separator and an optional exponent; surrounding blanks
/// allowed. Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString &text, const TFormatSettings &settings = FormatSettings);
double StrToFloatDef(const QString &text, double defaultValue,
                     const TFormatSettings &settings = FormatSettings);
bool TryStrToFloat(const QString &text, double &value,
                   const TFormatSettings &settings = FormatSettings);

// ---- File names ------------------------------------------------------------------------------

/// '/' here. The Extract* routines also accept '\' as a separator, so Windows-style names
/// stored in old settings still split where expected.
inline constexpr QChar PathDelim = u'/';
QString IncludeTrailingPathDelimiter(const QString &path);
QString ExcludeTrailingPathDelimiter(const QString &path);
/// The folder part with its trailing separator ("a/b/" for "a/b/c.txt").
QString ExtractFilePath(const QString &fileName);
/// The folder part without the trailing separator.
QString ExtractFileDir(const QString &fileName);
QString ExtractFileName(const QString &fileName);
/// The extension with its dot (".txt"); empty when none.
QString ExtractFileExt(const QString &fileName);
/// Replaces (or adds, or with "" removes) the extension; `extension` includes the dot.
QString ChangeFileExt(const QString &fileName, const QString &extension);
bool FileExists(const QString &fileName);
bool DirectoryExists(const QString &directory);
/// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const QString &directory);
bool DeleteFile(const QString &fileName);

// ---- Strings ---------------------------------------------------------------------------------

/// 'it''s' style: the text in single quotes with its single quotes doubled.
QString QuotedStr(const QString &text);
QString AnsiQuotedStr(const QString &text, QChar quote);
QString AnsiUpperCase(const QString &text);
QString AnsiLowerCase(const QString &text);
/// Removes leading and trailing characters up to and including the blank (controls too).
QString Trim(const QString &text);
QString TrimLeft(const QString &text);
QString TrimRight(const QString &text);
/// 1-based position of `substring` in `text`; 0 when absent.
int Pos(const QString &substring, const QString &text);
/// `count` characters from the 1-based `index`, clipped to the text.
QString Copy(const QString &text, int index, int count);

enum TReplaceFlag { rfReplaceAll = 0x1, rfIgnoreCase = 0x2 };
Q_DECLARE_FLAGS(TReplaceFlags, TReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TReplaceFlags)
QString StringReplace(const QString &text, const QString &oldPattern, const QString &newPattern,
                      TReplaceFlags flags = TReplaceFlags());
bool SameText(const QString &a, const QString &b);
/// Negative, zero or positive, ignoring case.
int CompareText(const QString &a, const QString &b);
