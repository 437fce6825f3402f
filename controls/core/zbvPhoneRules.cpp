/*
 * Builds the masks, hints and texts of the phone and postal edits in plain functions that keep no
 * state between calls. The area code mode picks mask and hint, and PhoneKeyPress decides what a
 * typed key does, with CorrectedCaret applied afterwards when its result asks for that. In the
 * composite edit, CompleteOnExit brings default-code entries into the ten-digit layout that
 * SplitPhone cuts by position. The postal functions pick a mask, split a text and join it again.
 */
#include "controls/core/zbvPhoneRules.h"

namespace phone_rules {

QString ExtensionMask(int digits)
{
    return QStringLiteral("[x*") + (digits > 0 ? QString::number(digits) : QString()) +
           QStringLiteral("[#]]");
}

// An extLength of 0 means no extension here, while PhoneEditMask relies on its flag and takes 0 as
// any number of digits.
QString PhoneMaskOf(TzbvAreaCodeMode mode, int extLength)
{
    QString mask =
        mode == amNone ? QStringLiteral("###-####") : QStringLiteral("{1 (,(}###) ###-####");
    if (extLength > 0)
        mask += ExtensionMask(extLength);
    return mask;
}

QString PhoneMaskHint(TzbvAreaCodeMode mode, const QString &defaultAreaCode, bool useExtension,
                      int extLength)
{
    QString hint;
    switch (mode) {
    case amManualRequired:
        hint = QStringLiteral("Enter 10 digits (###) ###-####. ") +
               QStringLiteral("Area code is required, parentheses and spaces are not required. "
                              "Initial 1 is optional.");
        break;
    case amAutoDefault:
        hint = QStringLiteral("Enter 7 digits ###-####, dashes optional. ") +
               QStringLiteral("(Area code ") + defaultAreaCode +
               QStringLiteral(" will be entered automatically). ");
        break;
    case amOptionalDefault:
        hint = QStringLiteral("Enter either 7 digits ###-#### ") + QStringLiteral("(area code ") +
               defaultAreaCode + QStringLiteral(" will be automatic), or ") +
               QStringLiteral("use ") +
               QStringLiteral("\"(\" or spacebar to start manual area code entry. ");
        break;
    case amNone:
        hint = QStringLiteral("Enter 7 digits ###-####. Area code not allowed. ");
        break;
    }
    if (useExtension)
        hint += QStringLiteral("For extension, enter x and up to ") + QString::number(extLength) +
                QStringLiteral(" digits.");
    return hint;
}

namespace {
// North American area codes and exchanges begin with 2 to 9, so a leading 0 or 1 does not trigger
// the automatic text.
bool isDigit2to9(QChar key)
{
    return key >= u'2' && key <= u'9';
}

PhoneKey replace(const QString &text, int caret)
{
    PhoneKey result;
    result.kind = PhoneKey::Replace;
    result.text = text;
    result.caret = caret;
    return result;
}
} // namespace

PhoneKey PhoneKeyPress(TzbvAreaCodeMode mode, const QString &defaultAreaCode, bool empty,
                       bool holdsNothing, QChar key)
{
    // With the code 555 this is "(555) ", six characters. The carets 6 and 7 below count on a
    // three-character code.
    const QString area = u'(' + defaultAreaCode + QStringLiteral(") ");
    PhoneKey result;
    switch (mode) {
    case amManualRequired:
        if (empty && isDigit2to9(key))
            return replace(QStringLiteral("(") + key, 2);
        return result;
    case amAutoDefault:
        // Wholly selected text counts as empty here, so a digit typed over it starts a new number.
        if (!empty) {
            result.correctCaret = true;
            return result;
        }
        if (isDigit2to9(key))
            return replace(area + key, 7);
        if (key == u' ')
            return replace(area, 6);
        // At the start of an entry any key but 2 to 9 and space is consumed, so "(" cannot begin a
        // manual area code in this mode.
        result.kind = PhoneKey::Drop;
        return result;
    case amOptionalDefault:
        // This tests holdsNothing, not empty: over selected text, and for "(" or space, the mask
        // handles the key itself.
        if (holdsNothing && isDigit2to9(key))
            return replace(area + key, 7);
        result.correctCaret = true;
        return result;
    case amNone:
        break;
    }
    return result;
}

int CorrectedCaret(int caret)
{
    if (caret == 7)
        return 8;
    if (caret == 6)
        return 7;
    return caret;
}

QString PhoneEditMask(bool useExtension, int extDigits)
{
    QString mask = QStringLiteral("###-###-####");
    if (useExtension)
        mask += ExtensionMask(extDigits);
    return mask;
}

QString PhoneInsertMask(TzbvAreaCodeMode mode, bool useExtension, int extDigits)
{
    QString mask;
    switch (mode) {
    case amManualRequired:
        mask = QStringLiteral("###-###-####");
        break;
    case amAutoDefault:
        mask = QStringLiteral("###-####");
        break;
    case amOptionalDefault:
        mask = QStringLiteral("[(###) ]###-####");
        break;
    case amNone:
        // Returning here skips the extension as well, so the mask stays empty even with
        // useExtension.
        return QString();
    }
    if (useExtension)
        mask += ExtensionMask(extDigits);
    return mask;
}

QString PhoneEditHint(const QString &baseHint, TzbvAreaCodeMode mode, bool editMaskActive,
                      const QString &defaultAreaCode, bool useExtension, const QString &extDigits)
{
    QString hint = baseHint;
    if (!hint.isEmpty() && !hint.endsWith(u'.'))
        hint += QStringLiteral(". ");
    // The active edit mask wins over the mode, as it takes all ten digits. Without it, amNone adds
    // no sentence about the number.
    if (editMaskActive || mode == amManualRequired)
        hint += QStringLiteral("Enter 10 digits ###-###-####, dashes optional. ");
    else if (mode == amAutoDefault)
        hint += QStringLiteral("Enter 7 digits ###-####, dashes optional. ") +
                QStringLiteral("(Area code ") + defaultAreaCode +
                QStringLiteral(" will be entered automatically). ");
    else if (mode == amOptionalDefault)
        hint += QStringLiteral("Enter either 7 digits ###-#### ") + QStringLiteral("(area code ") +
                defaultAreaCode + QStringLiteral(" will be automatic), or ") +
                QStringLiteral("use ( to start manual area code entry. ");
    if (useExtension)
        hint += QStringLiteral("For extension, enter x and up to ") + extDigits +
                QStringLiteral(" digits.");
    return hint;
}

QString ComposePhone(const PhoneParts &parts, bool useExtension)
{
    QString text = parts.areaCode;
    if (!parts.prefix.isEmpty())
        text += u'-' + parts.prefix;
    if (!parts.body.isEmpty())
        text += u'-' + parts.body;
    if (useExtension && !parts.extension.isEmpty())
        text += u'x' + parts.extension;
    return text;
}

// In "555-123-4567x89" the parts start at 0, 4, 8 and 13. The separators are skipped without being
// checked, and a text that ends early leaves the later parts empty.
PhoneParts SplitPhone(const QString &text)
{
    PhoneParts parts;
    parts.areaCode = text.mid(0, 3);
    parts.prefix = text.mid(4, 3);
    parts.body = text.mid(8, 4);
    parts.extension = text.mid(13);
    return parts;
}

QString PhoneDisplay(const PhoneParts &parts, bool useExtension)
{
    // The lengths are compared, not whether the characters are digits. An incomplete number gives
    // an empty text rather than a partial one.
    if (parts.areaCode.size() != 3 || parts.prefix.size() != 3 || parts.body.size() != 4)
        return QString();
    QString display =
        u'(' + parts.areaCode + QStringLiteral(") ") + parts.prefix + u'-' + parts.body;
    if (useExtension && !parts.extension.isEmpty())
        display += QStringLiteral(" x") + parts.extension;
    return display;
}

QString CompleteOnExit(TzbvAreaCodeMode mode, const QString &defaultAreaCode, const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString code = defaultAreaCode.isEmpty() ? QStringLiteral("000") : defaultAreaCode;
    if (mode == amAutoDefault)
        return code + u'-' + text;
    if (mode == amOptionalDefault) {
        if (!text.startsWith(u'('))
            return code + u'-' + text;
        // "(555) 123-4567x8" becomes "555-123-4567x8": the code sits at 1 to 3, and everything
        // from 6 on is kept, extension included.
        return text.mid(1, 3) + u'-' + text.mid(6);
    }
    return text;
}

QString PostalMaskOf(TzbvPostalCodeMode mode, TzbvPlusFourMode plusFour)
{
    // Rows follow the order of TzbvPostalCodeMode and columns that of TzbvPlusFourMode, so a
    // reordered enum needs a reordered table. For example, pmUSA with pfNone gives "#####".
    static const char *const masks[3][3] = {
        {"#####-####", "#####", "{#####[-####]}"},
        {"&#& #&#", "&#& #&#", "&#& #&#"},
        {"{&#& #&#,#####-####}", "{&#& #&#,#####}", "{&#& #&#,{#####[-####]}}"},
    };
    return QLatin1String(masks[mode][plusFour]);
}

void SplitPostal(const QString &text, TzbvPostalCodeMode mode, QString &postalCode,
                 QString &plusFour)
{
    // With both countries allowed, a leading digit marks a US code, since Canadian codes start
    // with a letter.
    if (mode == pmUSA || (mode == pmUSACanada && !text.isEmpty() && text.at(0).isDigit()))
        postalCode = text.left(5);
    else
        postalCode = text;
    // "12345-6789" gives "6789". The dash just tells that a second part exists; the cut is made at
    // position 6.
    plusFour = text.contains(u'-') ? text.mid(6, 11) : QString();
}

QString PostalText(const QString &postalCode, const QString &plusFour,
                   TzbvPlusFourMode plusFourMode)
{
    QString text = postalCode;
    // A single space counts as no plus four, so it does not leave a dangling dash.
    if ((plusFourMode == pfRequired || plusFourMode == pfOptional) && !plusFour.isEmpty() &&
        plusFour != QLatin1String(" "))
        text += u'-' + plusFour;
    return text;
}

} // namespace phone_rules
