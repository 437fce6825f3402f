#pragma once

#include <QString>

/// Escapes text for use inside a JSON string literal that is built as text: a double quote and
/// a backslash get a backslash, every line break (CR LF, a lone CR or a lone LF) becomes one
/// "\n", a tab "\t", other control characters and characters above 127 become "\u" and four
/// upper-case hexadecimal digits (two escapes outside the basic plane), and the rest stays as it
/// is.
QString EscapeJsonString(const QString &text);
