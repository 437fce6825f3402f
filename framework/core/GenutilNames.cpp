/*
 * Turns the fields of a member record into display texts (name, ID, book, status, address) and
 * also takes apart or checks names, zip codes and state codes that arrive as plain strings. Nearly
 * all record texts are read through GetFieldValue, which tolerates a missing column, so the same
 * routines serve queries with different column lists. The Get routines return their text, while
 * the Calc routines store it in a field of the same dataset and do nothing when that field is
 * absent. The one-line addresses are the exception and need all their columns. No result is kept
 * between calls, so the routines can be called in any order.
 */
#include "framework/core/GenutilNames.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QRegularExpression>

#include <algorithm>

namespace Genutil {

namespace {

const QString CR = QStringLiteral("\r");
const QString FieldSep = QStringLiteral(" / ");

// The text is already built when this runs, so callers with costlier texts test for the target
// field themselves first.
void setIfPresent(TDataSet &Dataset, const QString &FieldName, const QString &Text)
{
    if (TField *field = Dataset.FindField(FieldName))
        field->SetAsString(Text);
}

// Full name + " (" + ID + "/" + book + ")" with the parts that are present.
QString nameWithIdAndBook(const QString &name, const QString &id, const QString &book)
{
    // Trimming keeps an ID made only of padding blanks from counting as present. ID "123  " with
    // book "77" gives " (123/77)" after the name, and book "77" alone gives " (77)".
    const QString trimmedId = TrimRight(id);
    if (trimmedId.isEmpty() && book.isEmpty())
        return name;
    QString text = name + QStringLiteral(" (") + trimmedId;
    if (!trimmedId.isEmpty() && !book.isEmpty())
        text += u'/';
    return text + book + u')';
}

// The field is dereferenced without a test, so the column must be in the dataset, unlike with
// GetFieldValue.
QString strict(const TDataSet &Dataset, const QString &FieldName)
{
    return Dataset.FieldByName(FieldName)->AsString();
}

// Only the second address line and the plus-4 are optional; the commas and the two blanks before
// the zip are written even around empty parts. Example: "12 Main St Apt 4, Akron, OH  44301-1234".
QString oneLineAddress(const QString &a1, const QString &a2, const QString &city,
                       const QString &state, const QString &zip, const QString &plus4)
{
    QString text = a1;
    if (!a2.isEmpty())
        text += u' ' + a2;
    text += QStringLiteral(", ") + city + QStringLiteral(", ") + state + QStringLiteral("  ") + zip;
    if (!plus4.isEmpty())
        text += u'-' + plus4;
    return text;
}

// The separator follows each non-empty street line, so an empty Address_2 leaves no gap. The city
// line is always added, and a record without any address still yields a comma and three blanks.
QString blockAddress(const TDataSet &Dataset, const QString &separator)
{
    QString text;
    for (const char *line : {"Address_1", "Address_2"}) {
        const QString value = GetFieldValue(Dataset, QString::fromLatin1(line));
        if (!value.isEmpty())
            text += value + separator;
    }
    text += GetFieldValue(Dataset, QStringLiteral("City")) + QStringLiteral(", ") +
            GetFieldValue(Dataset, QStringLiteral("State")) + QStringLiteral("  ") +
            GetFieldValue(Dataset, QStringLiteral("Zip"));
    const QString plus4 = GetFieldValue(Dataset, QStringLiteral("Plus_4"));
    if (!plus4.isEmpty())
        text += u'-' + plus4;
    return text;
}

// Plain A to Z only; accented and lowercase letters fail, which makes the postal code test
// case-sensitive.
bool isCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(const QString &text, int length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), isDigit);
}

// Accepts "K1A0B1" and "K1A 0B1". In the seven-character form the halves must both be three long,
// so the blank can only stand in the middle. The size tests come first in the final condition
// because they guard the indexing after them.
bool isCanadianPostalCode(const QString &zip)
{
    QString first, second;
    if (zip.size() == 6) {
        first = zip.left(3);
        second = zip.mid(3);
    } else if (zip.size() == 7) {
        const qsizetype blank = zip.indexOf(u' ');
        if (blank < 0)
            return false;
        first = zip.left(blank);
        second = zip.mid(blank + 1);
    } else {
        return false;
    }
    return first.size() == 3 && second.size() == 3 && isCapital(first[0]) && isDigit(first[1]) &&
           isCapital(first[2]) && isDigit(second[0]) && isCapital(second[1]) && isDigit(second[2]);
}

// Removes the first occurrence of `word` that stands alone between blanks or the ends.
void removeWholeWord(QString &text, const QString &word)
{
    // The word is escaped so that the period of "Sr." matches only a period. The lookahead leaves
    // the following blank in place and the captured leading blank is put back, so neighbouring
    // words never run together.
    const QRegularExpression pattern(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word) +
                                     QStringLiteral("(?=\\s|$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), match.captured(1));
}

} // namespace

// A missing column and an empty one give the same empty text; callers cannot tell them apart.
QString GetFieldValue(const TDataSet &Dataset, const QString &FieldName)
{
    const TField *field = Dataset.FindField(FieldName);
    return field ? field->AsString() : QString();
}

// Gives "Doe Jr, John Q". The inner trim drops the blank left by an empty suffix, and also empties
// the text when there is no last name or suffix, so that no lone comma appears. MI is read under
// its plain name even with MixedCase.
QString GetFullName(const TDataSet &Dataset, bool MixedCase)
{
    const QString suffix = MixedCase ? QStringLiteral("_Mixed") : QString();
    QString text = TrimRight(GetFieldValue(Dataset, QStringLiteral("Last_Name") + suffix) + u' ' +
                             GetFieldValue(Dataset, QStringLiteral("Name_Suffix") + suffix));
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    return TrimRight(text + GetFieldValue(Dataset, QStringLiteral("First_Name") + suffix) + u' ' +
                     GetFieldValue(Dataset, QStringLiteral("MI")));
}

void CalcFullMemberName(TDataSet &Dataset)
{
    setIfPresent(Dataset, QStringLiteral("FullName"), GetFullName(Dataset, false));
}

void CalcFullMemberNameandID(TDataSet &Dataset)
{
    if (!Dataset.FindField(QStringLiteral("FullNameAndID")))
        return;
    QString text = GetFullName(Dataset, false);
    const QString id = GetID(Dataset);
    if (!id.isEmpty())
        text += QStringLiteral(" (") + id + u')';
    setIfPresent(Dataset, QStringLiteral("FullNameAndID"), text);
}

void CalcFullMemberNameandBook(TDataSet &Dataset)
{
    if (!Dataset.FindField(QStringLiteral("FullNameAndBook")))
        return;
    QString text = GetFullName(Dataset, false);
    const QString book = GetFieldValue(Dataset, QStringLiteral("BOOK_NUMBER"));
    if (!book.isEmpty())
        text += QStringLiteral(" (") + book + u')';
    setIfPresent(Dataset, QStringLiteral("FullNameAndBook"), text);
}

void CalcFullMemberNameandIDandBook(TDataSet &Dataset)
{
    if (!Dataset.FindField(QStringLiteral("FullNameAndIDandBook")))
        return;
    setIfPresent(Dataset, QStringLiteral("FullNameAndIDandBook"),
                 nameWithIdAndBook(GetFullName(Dataset, false), GetID(Dataset),
                                   GetFieldValue(Dataset, QStringLiteral("BOOK_NUMBER"))));
}

// The empty name leaves the blank before the parenthesis in place, so the stored text is "
// (123/77)".
void CalcMemberIDAndBook(TDataSet &Dataset)
{
    if (!Dataset.FindField(QStringLiteral("IDandBook")))
        return;
    setIfPresent(Dataset, QStringLiteral("IDandBook"),
                 nameWithIdAndBook(QString(), GetID(Dataset),
                                   GetFieldValue(Dataset, QStringLiteral("BOOK_NUMBER"))));
}

QString GetID(const TDataSet &Dataset)
{
    return GetFieldValue(Dataset, QStringLiteral("MEMBER_ID"));
}

// Falls back to the card number when the book number is empty or absent. The Calc routines read
// BOOK_NUMBER directly and do not have this fallback.
QString GetBook(const TDataSet &Dataset)
{
    const QString book = GetFieldValue(Dataset, QStringLiteral("Book_Number"));
    return book.isEmpty() ? GetFieldValue(Dataset, QStringLiteral("Card_Number")) : book;
}

// Uses " / " between the parts, as in "(123 / 77)", where the Calc fields use a bare slash.
QString GetIDAndBook(const TDataSet &Dataset)
{
    const QString id = TrimRight(GetID(Dataset));
    const QString book = GetBook(Dataset);
    if (id.isEmpty() && book.isEmpty())
        return QString();
    QString text = u'(' + id;
    if (!id.isEmpty() && !book.isEmpty())
        text += FieldSep;
    return text + book + u')';
}

QString GetFullNameandID(const TDataSet &Dataset)
{
    return TrimRight(GetFullName(Dataset, false) + u' ' + GetID(Dataset));
}

QString GetFullNameandBook(const TDataSet &Dataset)
{
    return TrimRight(GetFullName(Dataset, false) + u' ' + GetBook(Dataset));
}

QString GetFullNameAndIDandBook(const TDataSet &Dataset)
{
    return TrimRight(GetFullName(Dataset, false) + u' ' + GetIDAndBook(Dataset));
}

// The description wins over the status code; a substatus is appended to whichever was found, as in
// "Active / X".
QString GetStatus(const TDataSet &Dataset)
{
    QString text = GetFieldValue(Dataset, QStringLiteral("DESCRIPTION"));
    if (text.isEmpty())
        text = GetFieldValue(Dataset, QStringLiteral("MEMBER_STATUS_CODE"));
    const QString substatus = GetFieldValue(Dataset, QStringLiteral("MEMBER_SUBSTATUS_CODE"));
    if (!substatus.isEmpty())
        text += FieldSep + substatus;
    return text;
}

QString GetType(const TDataSet &Dataset)
{
    return GetFieldValue(Dataset, QStringLiteral("MEMBER_TYPE_CODE"));
}

// The order of the parts is fixed by the calls below, not by the set. Parts are passed as
// functions so that fields of unselected types are not read.
QString GetHeaderValue(const TDataSet &Dataset, const TzbvHeaderTypes &HeaderTypes)
{
    QString text;
    const auto add = [&](TzbvHeaderType type, const auto &part) {
        if (!HeaderTypes.contains(type))
            return;
        // The test looks at the text so far, not at the new part: an empty first part gets no
        // separator, but an empty ID between name and book gives "Doe, John /  / 77".
        if (!text.isEmpty())
            text += FieldSep;
        text += part();
    };
    add(htName, [&] { return GetFullName(Dataset, false); });
    add(htID, [&] { return GetID(Dataset); });
    add(htBook, [&] { return GetBook(Dataset); });
    add(htStatus, [&] { return GetStatus(Dataset); });
    add(htType, [&] { return GetType(Dataset); });
    return text;
}

void CalcHeaderField(const TDataSet &Dataset, const TzbvHeaderTypes &HeaderTypes, TField *Field)
{
    if (Field)
        Field->SetAsString(GetHeaderValue(Dataset, HeaderTypes));
}

void CalcFullMemberAddress(TDataSet &Dataset)
{
    if (Dataset.FindField(QStringLiteral("FullAddress")))
        setIfPresent(Dataset, QStringLiteral("FullAddress"), blockAddress(Dataset, CR));
}

// Writes the same FullAddress field as CalcFullMemberAddress, but on one line with " / " instead
// of carriage returns; the later call wins.
void CalcFullMemberAddressField(TDataSet &Dataset)
{
    if (Dataset.FindField(QStringLiteral("FullAddress")))
        setIfPresent(Dataset, QStringLiteral("FullAddress"), blockAddress(Dataset, FieldSep));
}

QString GetFullAddressStr(const TDataSet &Dataset)
{
    return oneLineAddress(
        strict(Dataset, QStringLiteral("Address_1")), strict(Dataset, QStringLiteral("Address_2")),
        strict(Dataset, QStringLiteral("City")), strict(Dataset, QStringLiteral("State")),
        strict(Dataset, QStringLiteral("Zip")), strict(Dataset, QStringLiteral("Plus_4")));
}

QString GetFullMailingAddressStr(const TDataSet &Dataset)
{
    return oneLineAddress(strict(Dataset, QStringLiteral("Mailing_Address_1")),
                          strict(Dataset, QStringLiteral("Mailing_Address_2")),
                          strict(Dataset, QStringLiteral("Mailing_City")),
                          strict(Dataset, QStringLiteral("Mailing_State")),
                          strict(Dataset, QStringLiteral("Mailing_Zip")),
                          strict(Dataset, QStringLiteral("Mailing_Plus_4")));
}

// "Doe Jr, John Q" gives "Doe", "John" and "Q". Without a comma the last name stays empty and the
// whole text is treated as first names. FullName is read again after LastName is assigned, so the
// two must not be the same string.
void SplitNames(const QString &FullName, QString &LastName, QString &FirstName, QString &MI)
{
    const qsizetype comma = FullName.indexOf(u',');
    LastName = comma < 0 ? QString() : Trim(FullName.left(comma));
    FirstName = comma < 0 ? Trim(FullName) : Trim(FullName.mid(comma + 1));
    // In "Doe, Jr., John" the first comma leaves "Jr., John" as the first name; the suffix must go
    // before the blank is searched, or "Jr.," would be taken as the first name.
    for (const QString &suffix : {QStringLiteral("Jr., "), QStringLiteral("Sr., ")}) {
        const qsizetype at = FirstName.indexOf(suffix);
        if (at >= 0)
            FirstName.remove(at, suffix.size());
    }
    MI.clear();
    const qsizetype blank = FirstName.indexOf(u' ');
    if (blank >= 0) {
        // Skips a second blank, then takes one character as the initial: "Mary Ann" becomes "Mary"
        // and "A". This must precede the cut of FirstName, which drops everything after the first
        // blank.
        qsizetype at = blank + 1;
        if (at < FirstName.size() && FirstName[at] == u' ')
            ++at;
        if (at < FirstName.size())
            MI = FirstName[at];
        FirstName = FirstName.left(blank);
    }
    // Only a suffix that stands as a word of its own goes: "Srinivasan" and "Giis" stay whole.
    for (const char *suffix : {"Sr.", "Jr.", "Sr", "Jr", "sr", "III", "II", "IV"})
        removeWholeWord(LastName, QString::fromLatin1(suffix));
    // Removing a suffix leaves its leading blank behind ("Doe Jr" becomes "Doe "), so the trim has
    // to come after the loop.
    LastName = Trim(LastName);
    FirstName = Trim(FirstName);
    MI = Trim(MI);
}

// A dash inside ZipCode overrides Plus4: "44301-1234" with "9999" stays "44301-1234". An
// unrecognised zip returns empty, while a plus-4 that is not four digits is merely dropped.
QString FormatZipCode(const QString &ZipCode, const QString &Plus4)
{
    QString zip = Trim(ZipCode);
    QString plus4 = Trim(Plus4);
    const qsizetype dash = zip.indexOf(u'-');
    if (dash >= 0) {
        plus4 = zip.mid(dash + 1);
        zip = zip.left(dash);
    }
    zip = Trim(zip);
    plus4 = Trim(plus4);
    if (!allDigits(zip, 5) && !isCanadianPostalCode(zip))
        return QString();
    return allDigits(plus4, 4) ? zip + u'-' + plus4 : zip;
}

// Exact, case-sensitive match on the two-letter code; "on" or " ON" answers false.
bool AreTheyInCanada(const QString &StateOption)
{
    static const QStringList provinces{
        QStringLiteral("AB"), QStringLiteral("BC"), QStringLiteral("MB"), QStringLiteral("NB"),
        QStringLiteral("NL"), QStringLiteral("NS"), QStringLiteral("NT"), QStringLiteral("NU"),
        QStringLiteral("ON"), QStringLiteral("PE"), QStringLiteral("QC"), QStringLiteral("SK"),
        QStringLiteral("YT")};
    return provinces.contains(StateOption);
}

bool AreTheyInCanada()
{
    return AreTheyInCanada(GlobalOptionByName(QStringLiteral("State"))->AsString());
}

QString GetCountryCode(const QString &StateCode, const QString &DatabaseName)
{
    const QString code = GetThisGenericSQLReturnValue(
        QStringLiteral("select S.COUNTRY_CODE FROM STATE S\nWHERE S.STATE_CODE = :STATE_CODE"),
        {{QStringLiteral("STATE_CODE"), Variant(StateCode)}}, DatabaseName,
        QStringLiteral("UNKNOWN"));
    return code;
}

// With WordSize 3, "Main Street Office" becomes "Mai. Str. Off. ", including the trailing blank. A
// text without blanks is cut to SingleWordSize and gets no period.
QString AbbreviateString(const QString &Text, int WordSize, int SingleWordSize)
{
    if (!Text.contains(u' '))
        return Text.left(SingleWordSize);
    // The slice may run into the next word, so it is cut at its first blank: "St Paul" with size 4
    // gives "St", not "St P".
    const auto word = [&](qsizetype from) {
        QString w = Text.mid(from, WordSize);
        const qsizetype blank = w.indexOf(u' ');
        return blank < 0 ? w : w.left(blank);
    };
    QString text = word(0) + QStringLiteral(". ");
    // The bound stops before the last character, so a single trailing blank does not start an
    // empty word.
    for (qsizetype i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] == u' ')
            text += word(i + 1) + QStringLiteral(". ");
    }
    return text;
}

} // namespace Genutil
