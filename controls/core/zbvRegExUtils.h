#pragma once

#include <QString>

/// The default telephone format: area code, exchange, line.
extern QString GlobalPhoneFormat;

/// A valid e-mail address: matches the address pattern (in lower case) and has no double quote,
/// comma, blank or "..", at least two characters after its last period, exactly one "@", and no
/// period just before it.
bool ValidEMail(const QString &value);

/// The first North American telephone number in the text, formatted by formatStr (or
/// GlobalPhoneFormat when empty) with three "%s" places: area code, exchange, line. Seven digits
/// take defaultAreaCode. Empty text gives empty text; raises Exception "The phone number must
/// contain 10 digits" when the text holds no number, and the area-code messages for a missing or
/// malformed default. A match of any other digit count gives empty text.
QString ExtractPhone(const QString &value, const QString &defaultAreaCode,
                     const QString &formatStr = QString());

/// Fills each "%s" of `format` with the next argument ("%%" is a percent sign).
QString FormatStrings(const QString &format, const QStringList &arguments);
