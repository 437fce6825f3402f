/*
 * Takes e-mail address texts apart: a list into entries, an entry into its bare address, an
 * address into its domain. Splitting and extraction both feed their text to a MailAddressScanner
 * one character at a time from the start, since its state decides whether a comma, semicolon or
 * bracket counts or is merely part of a name or comment. A scanner therefore serves a single text.
 */
#include "comms/core/MailAddress.h"

namespace {
// Scans an address text the way RFC 5322 groups it: quoted strings (with backslash escapes),
// angle-bracket addresses and parenthesised comments are never split.
struct MailAddressScanner
{
    bool inQuotes = false;
    bool escaped = false;
    int angleDepth = 0;
    int commentDepth = 0;

    /// True when `c` stands outside quotes, brackets and comments (and is not escaped).
    bool step(QChar c)
    {
        if (escaped) {
            escaped = false;
            return false;
        }
        // A backslash escapes just inside quotes and comments; elsewhere it is an ordinary
        // character.
        if (c == u'\\' && (inQuotes || commentDepth > 0)) {
            escaped = true;
            return false;
        }
        // A doubled quote closes and at once reopens the quoted part, so a comma after it stays
        // protected.
        if (inQuotes) {
            if (c == u'"')
                inQuotes = false;
            return false;
        }
        if (commentDepth > 0) {
            if (c == u'(')
                ++commentDepth;
            else if (c == u')')
                --commentDepth;
            return false;
        }
        if (c == u'"') {
            inQuotes = true;
            return false;
        }
        if (c == u'(') {
            ++commentDepth;
            return false;
        }
        if (c == u'<') {
            ++angleDepth;
            return false;
        }
        if (c == u'>' && angleDepth > 0) {
            --angleDepth;
            return false;
        }
        return angleDepth == 0;
    }
};

// Strips the outer quotes and halves doubled ones: "J ""Jo"" <a@b>" becomes J "Jo" <a@b>. Text not
// quoted at both ends comes back unchanged.
QString unquoteAddressEntry(const QString &text)
{
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner.trimmed();
}
} // namespace

namespace comms {
QString GetEmailAddr(const QString &Entry)
{
    const QString text = Entry.trimmed();
    MailAddressScanner scanner;
    int open = -1;
    int pairOpen = -1;
    int pairClose = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const int depthBefore = scanner.angleDepth;
        // The state is taken before step() because step() already counts the bracket itself.
        const bool outside = !scanner.inQuotes && scanner.commentDepth == 0 && !scanner.escaped;
        scanner.step(c);
        // A later bracket pair overwrites an earlier one, so "<a@b> <c@d>" gives c@d.
        if (c == u'<' && outside && depthBefore == 0)
            open = i;
        else if (c == u'>' && open >= 0 && depthBefore == 1 && scanner.angleDepth == 0) {
            pairOpen = open;
            pairClose = i;
            open = -1;
        }
    }
    if (pairOpen >= 0)
        return text.mid(pairOpen + 1, pairClose - pairOpen - 1).trimmed();
    // A whole entry quoted as a comma-text item ("Name <a@b>") holds the bracketed form inside.
    const QString inner = unquoteAddressEntry(text);
    // The recursion ends because each round removes at least the two quotes.
    if (inner != text)
        return GetEmailAddr(inner);
    return text;
}

// Splits at commas and semicolons and drops blank entries: "Doe, J" <a@x>; b@y gives two entries,
// the first with its quotes and brackets kept.
QStringList SplitAddressList(const QString &Text)
{
    QStringList entries;
    MailAddressScanner scanner;
    QString current;
    const auto flush = [&] {
        const QString entry = current.trimmed();
        if (!entry.isEmpty())
            entries << entry;
        current.clear();
    };
    for (const QChar c : Text) {
        if (scanner.step(c) && (c == u',' || c == u';')) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return entries;
}

// Gives at most 100 characters after the first @; without an @ the whole text comes back, not an
// empty one.
QString DomainOfAddress(const QString &Address)
{
    const int at = Address.indexOf(u'@');
    if (at < 0)
        return Address;
    return Address.mid(at + 1, 100);
}
} // namespace comms
