/*
 * Walks the text once, one UTF-16 unit at a time, and builds an escaped copy; putting the
 * surrounding quotes on is left to the caller.
 */
#include "platform/core/JsonEscapeString.h"

QString EscapeJsonString(const QString &text)
{
    QString out;
    // Eight spare places cover a few escapes; a longer result makes the string grow by itself.
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '\r') {
            // A Windows line break is one escaped line feed.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
        } else if (c == '\n') {
            out += QLatin1String("\\n");
        } else if (c == '\t') {
            out += QLatin1String("\\t");
        } else if (c < 32) {
            // Other control characters are kept as escapes, so no text is lost.
            out += QLatin1String("\\u") +
                   QString::number(uint(c), 16).rightJustified(4, QLatin1Char('0')).toUpper();
        } else if (c == '"') {
            out += QLatin1String("\\\"");
        } else if (c == '\\') {
            out += QLatin1String("\\\\");
        } else if (c > 127) {
            out += QLatin1String("\\u") +
                   QString::number(uint(c), 16).rightJustified(4, QLatin1Char('0')).toUpper();
        } else {
            out += QChar(c);
        }
    }
    return out;
}
