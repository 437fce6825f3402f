#pragma once

// Masks, hints, typing rules and text layouts of the phone and postal edits, apart from the
// widgets.

#include <QChar>
#include <QString>

enum TzbvAreaCodeMode { amManualRequired, amAutoDefault, amOptionalDefault, amNone };
enum TzbvPostalCodeMode { pmUSA, pmCanada, pmUSACanada };
enum TzbvPlusFourMode { pfRequired, pfNone, pfOptional };

namespace phone_rules {

/// "[x*<n>[#]]": an optional "x" and up to n digits.
QString ExtensionMask(int digits);

// ---- The phone mask edit -----------------------------------------------------------------------

/// "###-####" for amNone, else "{1 (,(}###) ###-####"; the extension part when extLength > 0.
QString PhoneMaskOf(TzbvAreaCodeMode mode, int extLength);
/// The hint of the mask edit; with `useExtension` the extension sentence follows directly.
QString PhoneMaskHint(TzbvAreaCodeMode mode, const QString &defaultAreaCode, bool useExtension,
                      int extLength);

/// What a typed key does to the mask edit.
struct PhoneKey
{
    enum Kind {
        Standard, ///< the mask's own handling
        Replace,  ///< the text becomes `text`, caret at `caret`, key consumed
        Drop      ///< the key is consumed and nothing changes
    };
    Kind kind = Standard;
    QString text;
    int caret = 0;
    /// After the standard handling: a caret at 7 moves to 8 and one at 6 to 7.
    bool correctCaret = false;
};

/// `empty`: the text is empty or wholly selected; `holdsNothing`: the text is empty.
PhoneKey PhoneKeyPress(TzbvAreaCodeMode mode, const QString &defaultAreaCode, bool empty,
                       bool holdsNothing, QChar key);
/// The caret after the standard handling when correctCaret is set.
int CorrectedCaret(int caret);

// ---- The composite phone edit (area code, prefix, body and extension fields) -------------------

struct PhoneParts
{
    QString areaCode;
    QString prefix;
    QString body;
    QString extension;
};

/// "###-###-####" and the insert mask of the mode (empty for amNone); with an extension part of
/// `extDigits` digits (0: any number) when `useExtension`.
QString PhoneEditMask(bool useExtension, int extDigits);
QString PhoneInsertMask(TzbvAreaCodeMode mode, bool useExtension, int extDigits);
/// The hint after the base hint.
QString PhoneEditHint(const QString &baseHint, TzbvAreaCodeMode mode, bool editMaskActive,
                      const QString &defaultAreaCode, bool useExtension, const QString &extDigits);
/// The parts joined: area, "-" prefix, "-" body, "x" extension, each only when not empty.
QString ComposePhone(const PhoneParts &parts, bool useExtension);
/// The parts by position: area 1-3, prefix 5-7, body 9-12, extension from 14.
PhoneParts SplitPhone(const QString &text);
/// "(aaa) ppp-bbbb" when the parts have 3, 3 and 4 characters (else empty), " x" + extension.
QString PhoneDisplay(const PhoneParts &parts, bool useExtension);
/// The text on leaving while the insert mask is active: the default code ("000" when none)
/// put in front of a seven-digit number, "(###) ###-####" turned into "###-###-####".
QString CompleteOnExit(TzbvAreaCodeMode mode, const QString &defaultAreaCode, const QString &text);

// ---- The postal edit ---------------------------------------------------------------------------

QString PostalMaskOf(TzbvPostalCodeMode mode, TzbvPlusFourMode plusFour);
/// The postal code and plus four of a text.
void SplitPostal(const QString &text, TzbvPostalCodeMode mode, QString &postalCode,
                 QString &plusFour);
/// The text of the stored parts.
QString PostalText(const QString &postalCode, const QString &plusFour,
                   TzbvPlusFourMode plusFourMode);

} // namespace phone_rules
