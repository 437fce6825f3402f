/*
 * Cases typed text by first flattening it and then raising selected letters. MakeUpperLower trims
 * the input and either treats it as a prefix or suffix, or lowers it, capitalises the letter after
 * each separator and repairs abbreviations from a fixed list. The order matters, because the
 * replacements are case-sensitive and spelled the way the capitalising pass leaves the text.
 */
#include "controls/core/zbvstrfunc.h"

#include "platform/core/SysUtils.h"

namespace {

QChar asciiUpper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = asciiUpper(c);
    return result;
}

QString asciiLower(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return result;
}

void replaceFirst(QString &text, const QString &from, const QString &to)
{
    const qsizetype at = text.indexOf(from, 0, Qt::CaseSensitive);
    if (at >= 0)
        text.replace(at, from.size(), to);
}

// The added spaces let a pattern such as " Nw " match at either end: "5th st nw" arrives as "5th
// St Nw", is padded, becomes " 5th St NW " and is trimmed again. Pairs run in list order, each on
// the result of the one before.
void replaceFirstInOrder(QString &text,
                         std::initializer_list<std::pair<const char16_t *, const char16_t *>> pairs)
{
    text = u' ' + text + u' ';
    for (const auto &[from, to] : pairs)
        replaceFirst(text, QString::fromUtf16(from), QString::fromUtf16(to));
    text = Trim(text);
}

} // namespace

QString MakeUpperLower(const QString &InputString, int ConvertKind)
{
    // This bit wins over the others: the branch returns before they are looked at.
    if (ConvertKind & ckPrefixSuffix) {
        QString text = asciiUpper(Trim(InputString));
        // The typed period goes first, because the replacements bring their own: "jr." becomes
        // "JR.", then "JR", then "Jr.", where keeping it would give "Jr..".
        replaceFirst(text, QStringLiteral("."), QString());
        replaceFirst(text, QStringLiteral("JR"), QStringLiteral("Jr."));
        replaceFirst(text, QStringLiteral("SR"), QStringLiteral("Sr."));
        replaceFirst(text, QStringLiteral("DR"), QStringLiteral("Dr."));
        replaceFirst(text, QStringLiteral("MR"), QStringLiteral("Mr."));
        return text;
    }

    QString text = asciiLower(Trim(InputString));
    if (text.isEmpty())
        return text;
    text[0] = asciiUpper(text[0]);

    const bool asName = ConvertKind == ckName || (ConvertKind & ckNameAddress);
    const bool asAddress = ConvertKind & (ckAddress | ckNameAddress);
    const bool asGeneral = ConvertKind & ckGeneral;

    // The text is lower case after its first letter, so this matches however the name was typed.
    // "MCDONALD" becomes "McDonald"; in "mc donald" the third character is a space, so the fourth
    // is raised instead.
    if (asName && text.startsWith(QStringLiteral("Mc"))) {
        if (text.size() >= 3 && text[2] != u' ')
            text[2] = asciiUpper(text[2]);
        else if (text.size() > 3)
            text[3] = asciiUpper(text[3]);
    }

    // The first character is already capital; a leading apostrophe must not lift the next one.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'-' || c == u'\'' || c == u'#')
            text[i + 1] = asciiUpper(text[i + 1]);
    }

    if (asAddress) {
        replaceFirstInOrder(
            text, {
                      {u"Po Box", u"PO Box"}, {u"P.o. Box", u"P.O. Box"}, {u" N.w. ", u" N.W. "},
                      {u" N.e. ", u" N.E. "}, {u" S.w. ", u" S.W. "},     {u" S.e. ", u" S.E. "},
                      {u" Nw ", u" NW "},     {u" Ne ", u" NE "},         {u" Sw ", u" SW "},
                      {u" Se ", u" SE "},     {u" Nw. ", u" NW. "},       {u" Ne. ", u" NE. "},
                      {u" Sw. ", u" SW. "},   {u" Se. ", u" SE. "},       {u" Rr ", u" RR "},
                      {u" R.r. ", u" R.R. "}, {u" Rt ", u" RT "},         {u" Rt. ", u" RT. "},
                      {u" Fm ", u" FM "},     {u" Rm ", u" RM "},
                  });
    }
    if (asGeneral) {
        replaceFirstInOrder(text,
                            {{u" Ii ", u" II "}, {u" Iii. ", u" III "}, {u" Llc ", u" LLC "}});
    }
    return text;
}
