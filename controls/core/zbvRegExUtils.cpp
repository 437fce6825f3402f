/*
 * Checks e-mail addresses and extracts telephone numbers with two PCRE2 patterns, each compiled on
 * first use and then shared. Both public checks go through firstMatch, which searches a UTF-8 copy
 * of the text, and then apply plain string rules to the outcome. ExtractPhone reduces its match to
 * digits, splits them into area code, exchange and line, and lets FormatStrings lay them out.
 */
#include "controls/core/zbvRegExUtils.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

// Must come before the include: pcre2.h uses it to map the generic names to the 8-bit library,
// which is why subjects are UTF-8 and offsets count bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QStringList>
#include <memory>

QString GlobalPhoneFormat = QStringLiteral("(%s) %s-%s");

namespace {

// Both patterns are kept exactly as the rules were agreed, odd ranges included.
constexpr char EMailPattern[] =
    R"PAT((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9]))\.){3}(?:(2(5[0-5]|[0-4][0-9])|1[0-9][0-9]|[1-9]?[0-9])|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))PAT";
// Stops the build when an edit changes the pattern's length; the 1 taken off is the terminating
// null. An edit that keeps the length passes, and a deliberate change needs a new number here.
static_assert(sizeof(EMailPattern) - 1 == 446);

// The first alternative takes ten digits with any run of leading 1s, the second seven digits
// without an area code. The longer form comes first, so it wins where both could start.
constexpr char PhonePattern[] =
    R"PAT(((1*)(\s*)(-*)(\(*\[*\s*)([2-9]\s*\d\s*\d)(\s*\)*\-*\]*\.*_*)(\s*)(\d{3})(\s*)(\s*|\-*|\.*|_*)(\s*)(\d{4}))|(([2-9]\d{2})(\s*)(\s*|-*|\.*|_*)(\s*)(\d{4})))PAT";
static_assert(sizeof(PhonePattern) - 1 == 154);

struct CodeDeleter
{
    // Two overloads let one deleter serve both kinds of PCRE2 handle.
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

Code compile(const char *pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                            &error, &offset, nullptr));
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw Exception(QStringLiteral("Invalid pattern at %1: %2")
                            .arg(offset)
                            .arg(QString::fromUtf8(reinterpret_cast<const char *>(message))));
    }
    return code;
}

const pcre2_code *emailCode()
{
    // A function-local static is initialised once, even with several threads. If compile throws,
    // it stays uninitialised and the next call tries again.
    static const Code code = compile(EMailPattern);
    return code.get();
}

const pcre2_code *phoneCode()
{
    static const Code code = compile(PhonePattern);
    return code.get();
}

/// The first match of the pattern in the text; false when none.
bool firstMatch(const pcre2_code *code, const QString &text, QString *matched = nullptr)
{
    const QByteArray subject = text.toUtf8();
    std::unique_ptr<pcre2_match_data, CodeDeleter> data(
        pcre2_match_data_create_from_pattern(code, nullptr));
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                               size_t(subject.size()), 0, 0, data.get(), nullptr);
    // Negative codes cover no match as well as matching errors, such as a subject that exceeds a
    // match limit; both count as no match.
    if (rc < 0)
        return false;
    if (matched) {
        // The offsets are byte positions in the UTF-8 copy, so the match is cut from subject and
        // not from text, where non-ASCII characters would shift them.
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
        *matched =
            QString::fromUtf8(subject.constData() + ovector[0], qsizetype(ovector[1] - ovector[0]));
    }
    return true;
}

} // namespace

QString FormatStrings(const QString &format, const QStringList &arguments)
{
    QString result;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u's') {
                // A place without an argument becomes empty, and surplus arguments are ignored.
                // Inserted text is not scanned again, so a percent sign inside an argument stays
                // as it is.
                result += next < arguments.size() ? arguments[next] : QString();
                ++next;
                ++i;
                continue;
            }
            if (format[i + 1] == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        // Reached by ordinary characters, a percent sign at the very end, and one followed by
        // anything but s or a second percent sign.
        result += format[i];
    }
    return result;
}

bool ValidEMail(const QString &value)
{
    // The pattern lists only lower-case letters.
    const QString text = value.toLower();
    if (!firstMatch(emailCode(), text))
        return false;
    // The pattern is not anchored and may match just part of the text, whereas these checks look
    // at all of it. They also refuse the quoted local parts that the pattern accepts.
    if (text.contains(u'"') || text.contains(u',') || text.contains(QStringLiteral("..")) ||
        text.contains(u' '))
        return false;
    const qsizetype lastPeriod = text.lastIndexOf(u'.');
    if (lastPeriod < 0 || text.size() - lastPeriod - 1 < 2)
        return false;
    if (text.count(u'@') != 1)
        return false;
    const qsizetype at = text.indexOf(u'@');
    return !(at > 0 && text[at - 1] == u'.');
}

QString ExtractPhone(const QString &value, const QString &defaultAreaCode, const QString &formatStr)
{
    QString matched;
    if (!firstMatch(phoneCode(), value, &matched)) {
        if (!value.isEmpty())
            throw Exception(QStringLiteral("The phone number must contain 10 digits"));
        return QString();
    }
    // Digits come from the matched part only, so other numbers in the text do not affect the
    // count.
    QString digits;
    for (QChar c : matched)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // "1-212-555-0143" gives 12125550143, which becomes 2125550143 and then "(212) 555-0143" in
    // the default format.
    if (digits.size() == 11 && digits.startsWith(u'1'))
        digits.remove(0, 1);

    const QString format = formatStr.isEmpty() ? GlobalPhoneFormat : formatStr;
    if (digits.size() == 10)
        return FormatStrings(format, {digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 4)});
    if (digits.size() == 7) {
        const QString area = Trim(defaultAreaCode);
        if (area.isEmpty())
            throw Exception(QStringLiteral("The phone number must include an area code"));
        // Digits only: a sign or a hexadecimal prefix is no area code.
        bool allDigits = true;
        // Checked before the length, so "21a4" gets the integer message and "21" the 3 digits one.
        for (QChar c : area)
            allDigits = allDigits && c >= u'0' && c <= u'9';
        if (!allDigits)
            throw Exception(QStringLiteral("The default area code must be a 3 digit integer"));
        if (area.size() != 3)
            throw Exception(QStringLiteral("The default area code must contain 3 digits"));
        return FormatStrings(format, {area, digits.mid(0, 3), digits.mid(3, 4)});
    }
    // Reached when more than one leading 1 was matched: "11-212-555-0143" has 12 digits and fits
    // neither case.
    return QString();
}
