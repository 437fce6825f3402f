/*
 * Turns the wizard's choices and typed text into captions, codes, column names, page steps and
 * message lengths. The functions keep no state between calls, so results depend on the arguments
 * alone; a refused template name is reported by throwing. Two paths run through the text-message
 * part: CleanTyping relies on ReplaceCommonNonGsm7Chars, while TextInfoFor relies on
 * GetSmsMessageInfo, which prices the text with GsmSeptetCost. Neither path calls the other, so
 * text measured without being cleaned first may count as Unicode because of a single curly quote.
 * Most of the remaining functions choose their result by wizard type, recipient type or both.
 */
#include "output/core/LetterChoiceWizardRules.h"

#include "data/core/zbvSQLClause.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

namespace letterwizmsg = letterwizard_messages;

// ---- text-message segments -------------------------------------------------------------------

int GsmSeptetCost(char16_t Unit)
{
    // The listed codes are the exceptions; the two ASCII ranges after the switch cover the rest.
    // An unlisted code costs 0, which GetSmsMessageInfo takes as the signal to switch the whole
    // message to Unicode, so a missing entry here would raise the bill for that character.
    switch (Unit) {
    case 10:
    case 13:
    case 95:
    case 161:
    case 163:
    case 164:
    case 165:
    case 167:
    case 191:
    case 196:
    case 197:
    case 198:
    case 199:
    case 201:
    case 209:
    case 214:
    case 216:
    case 220:
    case 223:
    case 224:
    case 228:
    case 229:
    case 230:
    case 232:
    case 233:
    case 236:
    case 241:
    case 242:
    case 246:
    case 248:
    case 249:
    case 252:
    case 915:
    case 916:
    case 920:
    case 923:
    case 926:
    case 928:
    case 931:
    case 934:
    case 936:
    case 937:
        return 1;
    // These are sent as an escape plus a second septet, hence 2: "[a]" costs 2 + 1 + 2 = 5.
    case 12:
    case 91:
    case 92:
    case 93:
    case 94:
    case 123:
    case 124:
    case 125:
    case 126:
    case 8364:
        return 2;
    default:
        break;
    }
    // The ranges stop at 90 and resume at 97 because codes 91 to 94 cost 2, 95 is listed above,
    // and 96, the backtick, is not in the alphabet and falls through to 0.
    if ((Unit >= 32 && Unit <= 90) || (Unit >= 97 && Unit <= 122))
        return 1;
    return 0;
}

QString ReplaceCommonNonGsm7Chars(const QString &Text)
{
    // No replacement contains a character that is itself replaced, so the order of the pairs does
    // not matter. Each character is replaced without regard to its neighbours, which lets
    // CleanTyping clean a part of the text and get the same result as in the whole. The ellipsis
    // is the one entry that changes the length, from 1 to 3.
    static const std::pair<char16_t, const char *> replacements[] = {
        {u'\u2018', "'"}, {u'\u2019', "'"}, {u'\u201C', "\""}, {u'\u201D', "\""},
        {u'\u2013', "-"}, {u'\u2014', "-"}, {u'\u00A0', " "},  {u'\u2026', "..."}};
    QString result = Text;
    for (const auto &[from, to] : replacements)
        result.replace(QChar(from), QLatin1String(to));
    return result;
}

TSmsMessageInfo GetSmsMessageInfo(const QString &Text)
{
    QString text = Text;
    // A CR LF line break is counted as one character instead of two, in both encodings.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    TSmsMessageInfo info;
    qint32 septets = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        const int cost = GsmSeptetCost(unit);
        // One character outside the alphabet settles the encoding for the entire message, so the
        // scan stops and the septets added so far are not used.
        if (cost == 0) {
            info.Encoding = seUnicode;
            // A high surrogate takes the unit after it along, so that an emoji is shown whole and
            // not as half a pair.
            const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size();
            info.FirstNonGsmText = text.mid(i, pair ? 2 : 1);
            break;
        }
        septets += cost;
    }
    if (info.Encoding == seGSM7) {
        info.BillableChars = septets;
        info.SingleLimit = 160;
        info.MultiLimit = 153;
    } else {
        // UTF-16 units are counted, not visible characters, so an emoji outside the basic plane
        // counts as 2.
        info.BillableChars = qint32(text.size());
        info.SingleLimit = 70;
        info.MultiLimit = 67;
    }
    // Past the single limit, every segment has the smaller capacity, and the division rounds up.
    // 160 septets are 1 segment, but 161 give (161 + 152) / 153 = 2. In Unicode, 71 units give (71
    // + 66) / 67 = 2. An empty text has 0 segments.
    if (info.BillableChars == 0)
        info.SegmentCount = 0;
    else if (info.BillableChars <= info.SingleLimit)
        info.SegmentCount = 1;
    else
        info.SegmentCount = (info.BillableChars + info.MultiLimit - 1) / info.MultiLimit;
    // With 0 or 1 segments the room is measured against the single limit, so an empty 7-bit text
    // has 160 left. With 161 septets it is 2 * 153 - 161 = 145.
    info.CharsRemaining = info.SegmentCount < 2
                              ? info.SingleLimit - info.BillableChars
                              : info.SegmentCount * info.MultiLimit - info.BillableChars;
    return info;
}

namespace letterwizard {

WizardTexts TextsFor(TWizardType Type)
{
    switch (Type) {
    case wtMerge:
        return {letterwizmsg::SCaptionMerge,
                QStringLiteral("Create Merge"),
                QStringLiteral("Create a new Merge Document Template"),
                QStringLiteral("Use an existing Merge Document Template"),
                QStringLiteral("Delete an existing Merge Document template"),
                QStringLiteral("merges?")};
    case wtEmail:
        return {letterwizmsg::SCaptionEmail,
                QStringLiteral("Send Email"),
                QStringLiteral("Create a new E-Mail Template"),
                QStringLiteral("Use an existing E-Mail Template"),
                QStringLiteral("Delete an existing E-Mail template"),
                QStringLiteral("e-mailings?")};
    case wtSMS:
        return {letterwizmsg::SCaptionSMS,
                QStringLiteral("Send Text"),
                QStringLiteral("Create a new Texting Template"),
                QStringLiteral("Use an existing Texting Template"),
                QStringLiteral("Delete an existing Texting template"),
                QStringLiteral("Texting broadcasts?")};
    case wtPushNotification:
        break;
    }
    // Push notifications get their texts here, after the switch, so that a value outside the
    // enumeration also returns a complete set.
    return {letterwizmsg::SCaptionPush,
            QStringLiteral("Send Push"),
            QStringLiteral("Create a new Push Notification Template"),
            QStringLiteral("Use an existing Push Notification Template"),
            QStringLiteral("Delete an existing Push Notification template"),
            QStringLiteral("Push Notifications?")};
}

QString GetLetterTypeCode(TWizardType Type)
{
    switch (Type) {
    case wtMerge:
        return QStringLiteral("M");
    case wtEmail:
        return QStringLiteral("EM");
    case wtSMS:
        return QStringLiteral("SMS");
    case wtPushNotification:
        return QStringLiteral("PUSH_NOTIFICATION");
    }
    return QString();
}

TWizardType WizardTypeOfLetterType(const QString &TypeCode)
{
    if (TypeCode == QLatin1String("EM"))
        return wtEmail;
    if (TypeCode == QLatin1String("SMS"))
        return wtSMS;
    if (TypeCode == QLatin1String("PUSH_NOTIFICATION"))
        return wtPushNotification;
    // The comparisons are exact, case included, so "M", an empty code and "em" all end up as a
    // merge.
    return wtMerge;
}

QString GetRecipientTypeCode(TRecipientType Type)
{
    if (Type == rtMember)
        return QStringLiteral("M");
    if (Type == rtEmployer)
        return QStringLiteral("E");
    return QString();
}

TRecipientType GetRecipientType(const QString &Code)
{
    if (Code == QLatin1String("M"))
        return rtMember;
    if (Code == QLatin1String("E"))
        return rtEmployer;
    return rtUnspecified;
}

QString GetCommunicationsFieldName(TWizardType Type, TRecipientType Recipient)
{
    if (Recipient == rtMember) {
        if (Type == wtSMS)
            return QStringLiteral("home_mobile_phone");
        if (Type == wtPushNotification)
            return QStringLiteral("entity_id");
        // Merges share the e-mail column with e-mailings; the employer branch does the same.
        return QStringLiteral("home_e_mail");
    }
    if (Recipient == rtEmployer) {
        if (Type == wtSMS)
            return QStringLiteral("EmployerOffice.Phone");
        if (Type == wtPushNotification)
            return QStringLiteral("employer.employer_code");
        return QStringLiteral("EMAIL_ADDRESS");
    }
    return QStringLiteral("EMAIL");
}

// The first list holds the tables, the second the fields. A text message to employers is the one
// case that needs two tables, because the phone comes from the office and not from the employer.
QueryRequirements QueryRequirementsFor(TRecipientType Recipient, TWizardType Type)
{
    if (Recipient == rtMember) {
        switch (Type) {
        case wtMerge:
            return {{QStringLiteral("Member")}, {QStringLiteral("Member.HOME_E_MAIL")}};
        case wtEmail:
            return {{QStringLiteral("Member")}, {QStringLiteral("Member.home_e_mail")}};
        case wtSMS:
            return {{QStringLiteral("Member")}, {QStringLiteral("Member.home_mobile_phone")}};
        case wtPushNotification:
            return {{QStringLiteral("Member")}, {QStringLiteral("Member.entity_id")}};
        }
    }
    if (Recipient == rtEmployer) {
        switch (Type) {
        case wtMerge:
        case wtEmail:
            return {{QStringLiteral("Employer")}, {QStringLiteral("Employer.EMAIL_ADDRESS")}};
        case wtSMS:
            return {{QStringLiteral("Employer"), QStringLiteral("Employer_Office")},
                    {QStringLiteral("EmployerOffice.Phone")}};
        case wtPushNotification:
            return {{QStringLiteral("Employer")}, {QStringLiteral("employer.employer_code")}};
        }
    }
    return {};
}

WizardPage NextPage(WizardPage Current, bool Forward, TWizardType Type)
{
    int page = int(Current) + (Forward ? 1 : -1);
    // The Opt-In page is stepped over in the direction of travel: for an e-mail, forward from
    // IntroPage (0) gives 1 and then 2, RecipientPage, and back from 2 gives 1 and then 0.
    if (page == int(OptInPage) && Type != wtSMS)
        page += Forward ? 1 : -1;
    if (page < int(IntroPage) || page > int(SavePage))
        return Current;
    return WizardPage(page);
}

QString WorkCode(const QString &User)
{
    // Both values are inserted in one pass, so a percent sign followed by a digit in the user name
    // is not taken for a placeholder.
    return QStringLiteral("%1_%2").arg(QStringLiteral("TEMP"), User);
}

QString CheckSaveName(const QString &Typed, const QString &WorkCode)
{
    const QString name = Typed.trimmed();
    if (name.isEmpty())
        throw Exception(letterwizmsg::SNameRequired);
    // Compared after trimming, so the work code typed with blanks around it is refused too.
    // Storing a template under that name would collide with the user's work row.
    if (name == WorkCode)
        throw Exception(letterwizmsg::SNameNotAllowed.arg(WorkCode));
    return name;
}

QString NewTemplateDescription(const QString &WorkDescription, const QString &Name)
{
    // Trimming only decides whether the description is blank; a description that is kept is
    // returned with its own spaces.
    return WorkDescription.trimmed().isEmpty() ? Name : WorkDescription;
}

QString SettingsSavedText(bool FilesAttached)
{
    return FilesAttached ? letterwizmsg::SSettingsSaved + letterwizmsg::SAttachmentsNotSaved
                         : letterwizmsg::SSettingsSaved;
}

QString OptInTimestamp(const QDateTime &When)
{
    // Fixed separators and markers: the stamp is read back the same on every machine.
    TFormatSettings settings;
    settings.DateSeparator = u'/';
    settings.TimeSeparator = u':';
    // In this format "nn" is the minutes, as "mm" is the month, and "am/pm" switches "h" to the
    // 12-hour clock without a leading zero: 14:07:09 becomes "2:07:09 pm".
    return FormatDateTime(QStringLiteral("mm/dd/yyyy h:nn:ss am/pm"), TDateTime::fromDateTime(When),
                          settings);
}

bool ColumnListContains(const QStringList &SQLLines, const QString &FieldName)
{
    TzbvSQLParser parser;
    parser.SetSQL(SQLLines.join(u'\n'));
    parser.Parse();
    const TSQLClause &columns = parser.ColumnList();
    // This is a substring test on each entry, so a table prefix or an alias does not hide the
    // field, but a longer column name that contains FieldName matches as well.
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.Strings(i).contains(FieldName, Qt::CaseInsensitive))
            return true;
    return false;
}

QString NoRecordsQuestion(TWizardType Type)
{
    return Type == wtEmail ? letterwizmsg::SNoEmailAddresses : letterwizmsg::SNoPhoneNumbers;
}

TextInfoLine TextInfoFor(const QString &Message)
{
    const TSmsMessageInfo info = GetSmsMessageInfo(Message);
    TextInfoLine line;
    // The limit shown is the single-message one even when the text needs several segments: 200
    // plain characters read "200 of 160", and the segment count is added below.
    if (info.Encoding == seUnicode)
        line.Text = QStringLiteral("Characters: %1 of %2  (Unicode - \"%3\" is not a standard "
                                   "text character)")
                        .arg(info.BillableChars)
                        .arg(info.SingleLimit)
                        .arg(info.FirstNonGsmText);
    else
        line.Text =
            QStringLiteral("Characters: %1 of %2").arg(info.BillableChars).arg(info.SingleLimit);
    // The warning starts at 14 segments, for 7-bit text at 13 * 153 + 1 = 1990 septets. The Alarm
    // style below tests for 14 directly, so both numbers have to change together.
    constexpr int maxSegments = 13;
    if (info.SegmentCount > maxSegments)
        line.Text += QStringLiteral("  *** WARNING: over %1 segments - every recipient is billed "
                                    "for %2 separate texts, and some carriers may refuse to "
                                    "deliver a message this long ***")
                         .arg(maxSegments)
                         .arg(info.SegmentCount);
    else if (info.SegmentCount > 1)
        line.Text += QStringLiteral("  -  %1 texts per recipient, %2 characters left in the "
                                    "current segment")
                         .arg(info.SegmentCount)
                         .arg(info.CharsRemaining);
    if (info.SegmentCount >= 14)
        line.Style = TextInfoLine::Alarm;
    else if (info.SegmentCount > 1 || info.Encoding == seUnicode)
        line.Style = TextInfoLine::Notice;
    return line;
}

CleanedTyping CleanTyping(const QString &Original, int Caret)
{
    CleanedTyping result{ReplaceCommonNonGsm7Chars(Original), Caret, false};
    if (result.Text == Original)
        return result;
    result.Changed = true;
    // The caret is brought into 0 to the text length before it is used to cut the text. When
    // nothing was replaced, the function has already returned the caret as it came.
    const int before = int(qBound(qsizetype(0), qsizetype(Caret), Original.size()));
    const QString head = Original.left(before);
    // The caret moves by as much as the text before it grew. With an ellipsis between "a" and "b"
    // and the caret at 2, the head grows from 2 to 4 characters, so the caret becomes 4, still
    // just before "b".
    result.Caret = before + int(ReplaceCommonNonGsm7Chars(head).size() - head.size());
    return result;
}

QString NoteVariablesText(const QStringList &MemberColumns)
{
    QStringList lines{letterwizmsg::SNoteVariablesIntro, letterwizmsg::SNoteVariablesQuery,
                      QStringLiteral("-------------")};
    // The columns keep the order they are passed in. Trimming keeps padding out of the brackets,
    // since the user copies the placeholder as shown.
    for (const QString &column : MemberColumns)
        lines << QStringLiteral("[%1]").arg(column.trimmed());
    return lines.join(QLatin1String("\r\n"));
}

QString DocumentNameWithExtension(const QString &Typed)
{
    const QString name = Typed.trimmed();
    // Only a dot after the last slash or backslash counts, so "forms.v2/letter" still gets ".doc".
    // Without a separator the position is -1 and the search starts at 0. A name ending in a dot
    // counts as having an extension, and a blank name becomes just ".doc".
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (name.indexOf(u'.', slash + 1) < 0)
        return name + QStringLiteral(".doc");
    return name;
}

} // namespace letterwizard
