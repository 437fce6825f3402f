/*
 * Turns a name into a phonetic code by running an ordered rule table over its letters.
 * MetaphonePas reduces the name to a word of capital letters, tests the rules at the word's
 * positions through applies and collects each output with its position. The pieces are then sorted
 * by position and joined. The order of the table rows, the skipping within a group and the way the
 * sort swaps all shape the code, so changing one of them can change the result.
 */
#include "framework/core/zbvMetaphone.h"

#include <QList>
#include <iterator>

namespace {

// FromStr is the text to find, ToStr the code it yields (may be empty), RuleType the test made in
// applies, and Args the neighbouring letters that test needs.
struct Rule
{
    const char *FromStr;
    const char *ToStr;
    int RuleType;
    const char *Args;
};

// Consecutive rules with the same letters form a group: the first one that applies anywhere in
// the word wins for the whole word.
const Rule rules[] = {
    {"AE", "E", 0, ""},  {"GN", "N", 0, ""},   {"KN", "N", 0, ""},  {"PN", "N", 0, ""},
    {"WR", "R", 0, ""},  {"PS", "S", 0, ""},   {"WH", "W", 0, ""},  {"B", "B", 6, "M"},
    {"B", "B", 11, ""},  {"C", "X", 5, "CA"},  {"C", "X", 2, "H"},  {"C", "S", 2, "I"},
    {"C", "S", 2, "E"},  {"C", "S", 2, "Y"},   {"C", "", 5, "SE"},  {"C", "", 5, "SI"},
    {"C", "K", 11, ""},  {"D", "J", 2, "GE"},  {"D", "J", 2, "GY"}, {"D", "J", 2, "GI"},
    {"D", "T", 11, ""},  {"F", "F", 11, ""},   {"G", "G", 2, "G"},  {"G", "", 1, "G"},
    {"G", "", 10, "N"},  {"G", "", 10, "NED"}, {"G", "", 5, "DE"},  {"G", "J", 2, "I"},
    {"G", "J", 2, "E"},  {"G", "J", 2, "Y"},   {"G", "K", 11, ""},  {"H", "", 1, "C"},
    {"H", "", 1, "S"},   {"H", "", 1, "P"},    {"H", "", 1, "T"},   {"H", "", 1, "G"},
    {"H", "", 11, ""},   {"J", "J", 11, ""},   {"K", "", 1, "C"},   {"K", "K", 11, ""},
    {"L", "L", 11, ""},  {"M", "M", 11, ""},   {"N", "N", 11, ""},  {"P", "F", 2, "H"},
    {"P", "P", 11, ""},  {"Q", "K", 11, ""},   {"R", "R", 11, ""},  {"S", "X", 2, "H"},
    {"S", "X", 5, "SO"}, {"S", "X", 5, "SA"},  {"S", "S", 11, ""},  {"T", "X", 2, "IA"},
    {"T", "X", 2, "IO"}, {"T", "", 2, "CH"},   {"T", "0", 2, "H"},  {"T", "T", 11, ""},
    {"V", "F", 11, ""},  {"W", "W", 4, ""},    {"W", "", 11, ""},   {"X", "S", 0, ""},
    {"X", "KS", 11, ""}, {"Y", "Y", 4, ""},    {"Y", "", 11, ""},   {"Z", "S", 11, ""},
};

// Letters from a 1-based position: a start below 1 counts as 1, a count past the end is cut.
QString copy(const QString &s, int start, int count)
{
    if (start < 1)
        start = 1;
    if (start > s.size() || count <= 0)
        return QString();
    return s.mid(start - 1, count);
}

bool isVowel(QChar c)
{
    return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U';
}

// 1-based letter, or nothing past either end.
QChar at(const QString &s, int k)
{
    return k >= 1 && k <= s.size() ? s.at(k - 1) : QChar();
}

bool applies(const Rule &rule, const QString &s, int k)
{
    const QString from = QLatin1String(rule.FromStr);
    const QString args = QLatin1String(rule.Args);
    const int n = int(s.size());
    // Letters left after position k: in SIGN the G at 3 has r = 1.
    const int r = n - k;
    const int m = int(args.size());
    if (from.size() > r + 1 || s.mid(k - 1, from.size()) != from)
        return false;
    switch (rule.RuleType) {
    case 0:
        return k == 1;
    case 1:
        return k - 1 >= m && copy(s, k - m - 1, m) == args;
    case 2:
        return r >= m && copy(s, k + 1, m) == args;
    case 4:
        return k >= 2 && isVowel(at(s, k + 1));
    // Needs the two given letters on either side: in EDGE the G at 3 stands between D and E, so
    // the "DE" row gives it no code.
    case 5:
        return k >= 2 && r >= 1 && m == 2 && at(s, k - 1) == args.at(0) &&
               at(s, k + 1) == args.at(1);
    case 6:
        return k < n && m <= k - 1 && copy(s, k - m - 1, m) == args;
    // The arguments must be the whole rest of the word, as N is after the G in SIGN.
    case 10:
        return r == m && copy(s, k + 1, m) == args;
    case 11:
        return true;
    default:
        return false;
    }
}

// A piece with empty text still matters, because its position can mark the first letter as
// handled.
struct Piece
{
    QString text;
    int position;
};

} // namespace

QString MetaphonePas(const QString &Name)
{
    QString letters;
    for (const QChar c : Name.toUpper())
        if (c >= u'A' && c <= u'Z')
            letters += c;
    // Runs of one letter shrink to a single one, except G: BETTY becomes BETY, while MAGGIE keeps
    // both, which the G rows look at.
    QString word;
    for (int i = 0; i < letters.size(); ++i)
        if (i == 0 || letters.at(i) != letters.at(i - 1) || letters.at(i) == u'G')
            word += letters.at(i);

    QList<Piece> pieces;
    const int ruleCount = int(std::size(rules));
    for (int i = 0; i < ruleCount;) {
        const Rule &rule = rules[i];
        bool applied = false;
        for (int k = 1; k <= word.size(); ++k) {
            if (applies(rule, word, k)) {
                pieces.append({QLatin1String(rule.ToStr), k});
                applied = true;
            }
        }
        ++i;
        // In THAT the row for T before H fits at letter 1, so the remaining T row is skipped and
        // the final T yields nothing.
        if (applied)
            while (i < ruleCount && qstrcmp(rules[i].FromStr, rule.FromStr) == 0)
                ++i;
    }

    // The stored codes were ordered by this selection sort (not a stable one): keep it.
    for (int i = 0; i < pieces.size(); ++i) {
        // -1 means that piece i is still the smallest. Equal positions do occur: KNOX gets a piece
        // at letter 1 from both the KN and the K row.
        int smallest = -1;
        for (int j = i + 1; j < pieces.size(); ++j) {
            const int best = smallest < 0 ? pieces[i].position : pieces[smallest].position;
            if (pieces[j].position < best)
                smallest = j;
        }
        if (smallest >= 0)
            pieces.swapItemsAt(i, smallest);
    }

    QString code;
    bool atStart = false;
    for (const Piece &piece : pieces) {
        code += piece.text;
        atStart = atStart || piece.position == 1;
    }
    // A first letter that no rule touched is kept: ANNA gives "AN". In HANNAH the H rule fits with
    // an empty code, so the result is "N".
    if (!atStart && !word.isEmpty())
        code.prepend(word.at(0));
    return code;
}

QString Metaphone(const QString &Name)
{
    return MetaphonePas(Name);
}
