/*
 * Formats, masks, checks and generates member numbers in their US (dashes) and Canadian (blanks)
 * layouts, and replaces plain numbers in the database with ciphertext and a mask. New mock numbers
 * come from a query or a generator and get their layout from AddSSNDashes; the uniqueness check
 * compares formatted text with MEMBER_ID. The conversion works on the service it is given, while
 * the temporary-table functions use the installed one and throw without it. Members and audit rows
 * are converted in a single transaction that is committed at the very end. The remaining helpers
 * are plain text filters built on the same ASCII digit test.
 */
#include "framework/core/GenutilGovId.h"

#include "data/core/NoBDE.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <algorithm>

using namespace govid_messages;

namespace {

// Borrowed, not owned: nothing here deletes it, so the installer must keep the object alive until
// another pointer or null is set.
IGovIdService *installedService = nullptr;

// The mock number functions return this text in place of a number when they find none, so callers
// must compare with it; an empty check would miss it.
const QString SError = QStringLiteral("Error");

// The first free mock number: the range's start, or one above a mock number in use, that no
// member has. The candidates are formatted in the statement so the look-up uses MEMBER_ID's
// index; one statement per form of the number.
const QString SFirstFreeMockUS = QStringLiteral(
    "SELECT MIN(C.N) FROM (SELECT CAST(999990000 AS BIGINT) AS N FROM RDB$DATABASE UNION ALL "
    "SELECT CAST(REPLACE(M.MEMBER_ID, '-', '') AS BIGINT) + 1 FROM MEMBER M "
    "WHERE M.MEMBER_ID STARTING WITH '999-99-' AND M.MEMBER_ID SIMILAR TO '999[-]99[-][0-9]{4}') C "
    "WHERE C.N <= 999999999 AND NOT EXISTS (SELECT 1 FROM MEMBER X WHERE X.MEMBER_ID = "
    "'999-99-' || LPAD(CAST(MOD(C.N, 10000) AS VARCHAR(4)), 4, '0'))");
// Canadian form of the same search. Candidate 999991234 is formatted as "999 99", then 999991 mod
// 10 = 1, a blank and "234", giving "999 991 234". The upper bound drops the candidate that
// follows 999 999 999.
const QString SFirstFreeMockCanada = QStringLiteral(
    "SELECT MIN(C.N) FROM (SELECT CAST(999990000 AS BIGINT) AS N FROM RDB$DATABASE UNION ALL "
    "SELECT CAST(REPLACE(M.MEMBER_ID, ' ', '') AS BIGINT) + 1 FROM MEMBER M "
    "WHERE M.MEMBER_ID STARTING WITH '999 99' AND M.MEMBER_ID SIMILAR TO '999 99[0-9] [0-9]{3}') C "
    "WHERE C.N <= 999999999 AND NOT EXISTS (SELECT 1 FROM MEMBER X WHERE X.MEMBER_ID = "
    "'999 99' || CAST(MOD(C.N / 1000, 10) AS VARCHAR(1)) || ' ' || "
    "LPAD(CAST(MOD(C.N, 1000) AS VARCHAR(3)), 3, '0'))");
const QString SMemberById = QStringLiteral("select * from member where member_id = :MEMBER_ID");
const QString SDuplicateDetails =
    QStringLiteral("Select First_Name, MI, Last_Name from MEMBER where MEMBER_ID = :MEMBER_ID");

const QString SSelectMembers =
    QStringLiteral("SELECT MEMBER_TABLE_ID, E_MEMBER_ID, MEMBER_ID FROM MEMBER");
// The parameters are bound by position, so their order must match the value list built in
// ConvertMemberIDsToEncrypted.
const QString SUpdateMember =
    QStringLiteral("update member set e_member_id = ?, member_id = ? where member_table_id = ?");
const QString SUpdateMemberLast4 = QStringLiteral(
    "update member set e_member_id = ?, member_id = ?, LAST4 = ? where member_table_id = ?");
// Converted audit rows get another FIELD_NAME, so a second run no longer selects them.
const QString SSelectAudit =
    QStringLiteral("SELECT TRANSACTION_TABLE_ID, OLD_VALUE, NEW_VALUE FROM AUTO_AUDIT "
                   "WHERE TABLE_NAME = 'MEMBER' AND FIELD_NAME = 'MEMBER_ID'");
// The old and new values are matched again so that only a row still holding what was read is
// changed. "is not distinct from" lets null match null, which "=" would not.
const QString SUpdateAudit = QStringLiteral(
    "update auto_audit set field_name = 'E_MEMBER_ID', old_value = ?, new_value = ? "
    "where transaction_table_id = ? and table_name = 'MEMBER' and field_name = 'MEMBER_ID' "
    "and old_value is not distinct from ? and new_value is not distinct from ?");

QString digitsOnly(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (Genutil::IsCharNumeric(c))
            out += c;
    }
    return out;
}

// Filters by character, not by position: with ".-" as the extra set, "1-2.3" passes unchanged. The
// result is therefore not certain to be a number.
QString keepChars(const QString &text, const QString &extra)
{
    QString out;
    for (QChar c : text) {
        if (Genutil::IsCharNumeric(c) || extra.contains(c))
            out += c;
    }
    return out;
}

// The row's plain ID is already converted when its ciphertext decrypts to a number whose masked
// form is what MEMBER_ID holds; encrypting that mask again would lose the number.
bool alreadyConverted(IGovIdService &service, const QString &encrypted, const QString &memberId,
                      const Genutil::TConvertMemberIDsOptions &o)
{
    if (encrypted.isEmpty())
        return false;
    QString plain;
    try {
        plain = service.Decrypt(encrypted);
    } catch (const Exception &) {
        // Text that does not decrypt counts as not converted, so the row goes on to be encrypted.
        return false;
    }
    // Both masks are tried, so a row is recognised whichever setting of UseCanadaLast3 masked it:
    // "123-45-6789" matches "000-00-6789" or "000-000-789". The first mask depends on IsCanada,
    // which must be the same as in the earlier run.
    return memberId == Genutil::ConvertRealMemberIDToLast4(plain, o.IsCanada) ||
           memberId == Genutil::ConvertSINToLast3(plain, u'0');
}

// Decrypts the result again before it is used, because the caller then overwrites the plain number
// with a mask and could not recover it. Empty text stays empty without a call to the service.
QString checkedEncrypt(IGovIdService &service, const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    const QString encrypted = service.Encrypt(plain);
    if (service.Decrypt(encrypted) != plain)
        throw Exception(SDoesNotDecryptBack);
    return encrypted;
}

// Without a callback there is no reporting and no way to cancel; a callback that answers false
// leads to Abort.
void report(const Genutil::TConversionProgress &progress, int position, int max,
            const QString &text)
{
    if (progress && !progress(position, max, text))
        Abort();
}

} // namespace

void SetGovIdService(IGovIdService *Service)
{
    installedService = Service;
}

IGovIdService *GovIdService()
{
    return installedService;
}

namespace Genutil {

// Returns the text with separators, or the original text untouched when it cannot be brought to
// nine characters. "123456789" becomes "123-45-6789", or "123 456 789" for Canada; "12345678"
// becomes "012-34-5678" if FixShortString is set and MinimumLength is at most 8.
QString AddSSNDashes(const QString &Text, bool IsCanada, bool FixShortString,
                     bool KeepCanadianWithBlank, bool StripNonDigits, int MinimumLength)
{
    if (IsCanada) {
        if (KeepCanadianWithBlank && Text.contains(u' '))
            return Text;
    } else if (Text.contains(u'-')) {
        // A formatted number that lost its leading zeros.
        if (Text.size() == 10)
            return u'0' + Text;
        // Two zeros are missing here: "1-23-4567" becomes "001-23-4567".
        if (Text.size() == 9)
            return QStringLiteral("00") + Text;
        // Text with a dash is taken as formatted, so the strip, fix and length arguments have no
        // effect on it.
        return Text;
    }
    QString value = StripNonDigits ? digitsOnly(Text) : Text;
    QString trimmed = Trim(value);
    if (trimmed.size() != 9) {
        // Gives back Text, not the stripped or trimmed copy, so a caller sees its own input when
        // formatting is refused.
        if (trimmed.size() > 9 || !FixShortString || trimmed.size() < MinimumLength)
            return Text;
        trimmed = trimmed.rightJustified(9, u'0');
    }
    const QChar sep = IsCanada ? u' ' : u'-';
    return IsCanada ? trimmed.left(3) + sep + trimmed.mid(3, 3) + sep + trimmed.mid(6)
                    : trimmed.left(3) + sep + trimmed.mid(3, 2) + sep + trimmed.mid(5);
}

// Tests length alone: nine characters and two separators make 11, in either country's layout. The
// characters themselves are not examined.
bool IsValidSSN(const QString &Text)
{
    return !Text.isEmpty() && Trim(Text).size() == 11;
}

// Accepts digits and dashes only, so a Canadian number with blanks fails.
bool LegitSSNString(const QString &Text)
{
    return Text.size() >= 7 && std::all_of(Text.begin(), Text.end(),
                                           [](QChar c) { return IsCharNumeric(c) || c == u'-'; });
}

bool AllNumericString(const QString &Text)
{
    // The empty test is needed because all_of is true for an empty range.
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), IsCharNumeric);
}

bool IsCharNumeric(QChar C)
{
    return C >= u'0' && C <= u'9';
}

// Builds a mask in the normal layout that keeps the last four digits: "123-45-6789" gives
// "000-00-6789", and a short "12" gives "000-00-0012".
QString ConvertRealMemberIDToLast4(const QString &Number, bool IsCanada)
{
    const qsizetype length = Number.size();
    if (!IsCanada) {
        const QString last = length > 3 ? Number.right(4) : Trim(Number).rightJustified(4, u'0');
        return QStringLiteral("000-00-") + last;
    }
    // The last five characters are taken to include the blank of a formatted number: "123 456 789"
    // yields "6 789" and so "000 006 789".
    if (length > 4)
        return QStringLiteral("000 00") + Number.right(5);
    // Short input gets its blank here: "789" becomes "000 000 789" and "6789" becomes "000 006
    // 789".
    QString last = Trim(Number).rightJustified(3, u'0');
    if (last.size() == 3)
        last = QStringLiteral("0 ") + last;
    else if (last.size() == 4)
        // Four characters: the first goes before the blank, as in a formatted number.
        last = last.left(1) + u' ' + last.mid(1);
    return QStringLiteral("000 00") + last;
}

// Uses dashes even for Canadian numbers: "123 456 789" with prefix 0 gives "000-000-789".
// alreadyConverted relies on the same prefix as the conversion.
QString ConvertSINToLast3(const QString &Number, QChar Prefix)
{
    const QString last =
        Number.size() >= 3 ? Number.right(3) : Trim(Number).rightJustified(3, u'0');
    const QString three(3, Prefix);
    return three + u'-' + three + u'-' + last;
}

// Two member types get a fixed word, without a look at the database or for uniqueness. Otherwise
// an option chooses between the generator and the search for the lowest free candidate.
QString GenerateMockSSN(const QString &MemberType, bool IsCanada, const QString &DatabaseName)
{
    if (MemberType.compare(QStringLiteral("A"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("AMEMBER");
    if (MemberType.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NONE");
    // Existence is tested first because the option's pointer is dereferenced straight away.
    if (OptionExists(QStringLiteral("CreateMockSSNByGenerator")) &&
        GlobalOptionByName(QStringLiteral("CreateMockSSNByGenerator"))->AsBoolean())
        return GenerateMockSSNByGenerator(IsCanada, DatabaseName);
    return FirstFreeMockSSN(IsCanada, DatabaseName);
}

QString FirstFreeMockSSN(bool IsCanada, const QString &DatabaseName)
{
    const QString value = GetThisGenericSQLReturnValue(
        IsCanada ? SFirstFreeMockCanada : SFirstFreeMockUS, DatabaseName);
    // MIN over no rows is null, which is how the query says that no candidate is free.
    if (value.isEmpty())
        return SError;
    return AddSSNDashes(value, IsCanada, false);
}

// Draws numbers until one is not in MEMBER. The generator must already stand at nine digits: short
// numbers are not padded here and would come back without separators.
QString GenerateMockSSNByGenerator(bool IsCanada, const QString &DatabaseName)
{
    const QString generator = QStringLiteral("MOCK_SSN");
    for (;;) {
        if (!Genutil::GeneratorExists(generator, DatabaseName))
            return SError;
        const int value = GetNextGeneratedValue(generator, DatabaseName, 1);
        // The end of the range stops the loop and is itself never handed out.
        if (value == 999999999)
            return SError;
        const QString formatted = AddSSNDashes(QString::number(value), IsCanada, false);
        if (!RecordExists(SMemberById, {{QStringLiteral("MEMBER_ID"), Variant(formatted)}},
                          DatabaseName))
            return formatted;
    }
}

// Returns a sentence naming the first member found with this number, as "Last, First MI.", or
// empty text when there is none. IsUniqueSSN reads the empty text as "free".
QString GetDuplicateMemberDetails(const QString &Number, const QString &DatabaseName)
{
    TLiteQuery query;
    query.SetDatabaseName(DatabaseName.isEmpty() ? MainDatabaseName : DatabaseName);
    query.SQL().Add(SDuplicateDetails);
    query.ParamByName(QStringLiteral("MEMBER_ID")).SetAsString(Number);
    query.Open();
    QString text;
    if (!query.Eof()) {
        text = SAlreadyInUse + query.FieldByName(QStringLiteral("Last_Name"))->AsString() +
               QStringLiteral(", ") + query.FieldByName(QStringLiteral("First_Name"))->AsString();
        const QString mi = query.FieldByName(QStringLiteral("MI"))->AsString();
        if (!mi.isEmpty())
            text += u' ' + mi + u'.';
    }
    query.Close();
    return text;
}

bool IsUniqueSSN(const QString &Number, const QString &DatabaseName)
{
    // Separators are required: "123456789" is refused before any look-up, since it could not match
    // a formatted MEMBER_ID.
    if (Number.isEmpty() || Number.size() <= 10) {
        MessageDlg(SNotEnoughCharacters, mtError, mbOK);
        return false;
    }
    const QString details = GetDuplicateMemberDetails(Number, DatabaseName);
    if (details.isEmpty())
        return true;
    MessageDlg(SDuplicateSSN + Number + u'\r' + details + u'\r' + SEnterDifferentValue, mtError,
               mbOK);
    return false;
}

TConversionCounts ConvertMemberIDsToEncrypted(TSQLConnection &Connection, IGovIdService &Service,
                                              const TConvertMemberIDsOptions &Options,
                                              const TConversionProgress &Progress)
{
    Service.CheckInitialized();
    TConversionCounts counts;
    fb::Attachment &attachment = Connection.Attachment();
    fb::Transaction transaction(attachment);

    if (!Options.SkipMembers) {
        struct Row
        {
            int id;
            QString encrypted, memberId;
        };
        // All rows are read and the cursor's scope is closed before the first update, so the loop
        // does not change the table it is reading.
        std::vector<Row> rows;
        {
            fb::Statement select(attachment, transaction, SSelectMembers);
            fb::ResultSet rs = select.openCursor();
            while (rs.fetchNext())
                rows.push_back({rs.asInt(0), rs.asString(1), rs.asString(2)});
        }
        counts.Members = int(rows.size());
        fb::Statement update(attachment, transaction,
                             Options.WriteLast4 ? SUpdateMemberLast4 : SUpdateMember);
        const bool last3 = Options.UseCanadaLast3 && Options.IsCanada;
        for (int i = 0; i < counts.Members; ++i) {
            report(Progress, i, counts.Members, SConvertingSSNs);
            const Row &row = rows[size_t(i)];
            if (alreadyConverted(Service, row.encrypted, row.memberId, Options))
                continue;
            const QString encrypted = checkedEncrypt(Service, row.memberId);
            // Also skips a row whose number and ciphertext are both empty, as empty text encrypts
            // to empty text.
            if (encrypted == row.encrypted)
                continue;
            const QString shown = last3
                                      ? ConvertSINToLast3(row.memberId, u'0')
                                      : ConvertRealMemberIDToLast4(row.memberId, Options.IsCanada);
            std::vector<fb::Value> values{encrypted, shown};
            // LAST4 holds bare digits, "6789" for "123-45-6789"; a number of six characters or
            // fewer stores null. It must be added before the row id, which is the last parameter.
            if (Options.WriteLast4)
                values.push_back(row.memberId.size() > 6
                                     ? fb::Value(digitsOnly(row.memberId).right(4))
                                     : fb::Value());
            values.push_back(row.id);
            update.setValues(values);
            update.execute();
            ++counts.MembersConverted;
        }
        report(Progress, counts.Members, counts.Members, SConvertingSSNs);
        if (!Options.SkipPopupMessages)
            MessageDlg(QStringLiteral("Member SSN Conversion complete.\rTotal records: %1\r"
                                      "Converted count: %2\r\rData conversion of audit data will "
                                      "begin when you press OK")
                           .arg(counts.Members)
                           .arg(counts.MembersConverted),
                       mtInformation, mbOK);
    }

    if (!Options.SkipAuditRecords) {
        struct Row
        {
            int id;
            // Kept as database values, not strings, so that null stays distinct from empty when
            // the update matches the originals.
            fb::Value oldValue, newValue;
        };
        std::vector<Row> rows;
        {
            fb::Statement select(attachment, transaction, SSelectAudit);
            fb::ResultSet rs = select.openCursor();
            while (rs.fetchNext())
                rows.push_back({rs.asInt(0), rs.value(1), rs.value(2)});
        }
        counts.AuditRecords = int(rows.size());
        fb::Statement update(attachment, transaction, SUpdateAudit);
        // Null and blank values pass through unchanged; others are trimmed so that surrounding
        // blanks do not end up in the ciphertext.
        const auto encryptValue = [&](const fb::Value &v) -> fb::Value {
            const QString plain = v.isNull() ? QString() : Trim(v.toString());
            return plain.isEmpty() ? v : fb::Value(checkedEncrypt(Service, plain));
        };
        for (int i = 0; i < counts.AuditRecords; ++i) {
            report(Progress, i, counts.AuditRecords, SConvertingAudit);
            const Row &row = rows[size_t(i)];
            update.setValues({encryptValue(row.oldValue), encryptValue(row.newValue), row.id,
                              row.oldValue, row.newValue});
            // Adds the number of rows the update reports, so a row that no longer matches is not
            // counted.
            counts.AuditConverted += int(update.execute());
        }
        report(Progress, counts.AuditRecords, counts.AuditRecords, SConvertingAudit);
        if (!Options.SkipPopupMessages)
            MessageDlg(QStringLiteral("Audit Data Conversion complete.\rTotal records: %1\r"
                                      "Converted count: %2")
                           .arg(counts.AuditRecords)
                           .arg(counts.AuditConverted),
                       mtInformation, mbOK);
    }
    // An exception in either part skips this commit, so member and audit changes are committed
    // together or not at all.
    transaction.commit();
    return counts;
}

void CreateTempSSNTable(bool Authorized, bool ShowConfirmationMessage, const QString &Noun)
{
    // Checked before the service is even looked up, so an unauthorised call never reaches
    // MakeSSNTable.
    if (!Authorized)
        throw Exception(SNotAuthorized);
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(SNoGovIdService);
    service->MakeSSNTable();
    if (ShowConfirmationMessage)
        ShowMessage(QStringLiteral("Full SSN's are now available for ") + Noun + u'.');
}

void ClearTempSSNTable()
{
    IGovIdService *service = GovIdService();
    if (!service)
        throw Exception(SNoGovIdService);
    service->ClearSSNTable();
}

// Turns every Exception, a missing authorisation included, into one general message and false; the
// actual reason is not shown. On success CreateTempSSNTable shows the confirmation.
bool SetFullSSNsIfAuthorized(bool Authorized, const QString &Noun, bool IsCanada)
{
    const QString ids = IsCanada ? QStringLiteral("SINs") : QStringLiteral("SSNs");
    const QString product =
        IsCanada ? QStringLiteral("Tallyhaul\u00ae") : QStringLiteral("Tallyhall\u00ae");
    try {
        CreateTempSSNTable(Authorized, true, Noun);
        return true;
    } catch (const Exception &) {
        MessageDlg(
            QStringLiteral("There was an error enabling full ") + ids + QStringLiteral(" in ") +
                Noun + QStringLiteral(".\r\n\r\nPlease try restarting ") + product +
                QStringLiteral(".\r\n\r\nIf that does not remedy the issue please reach out to ") +
                product + QStringLiteral(" support."),
            mtError, mbOK);
        return false;
    }
}

// Any position other than "begin" pads at the end: "7" to length 3 with zeros is "007" or "700".
QString PadString(const QString &Text, const QString &Position, int NewLength, QChar PadChar,
                  bool Truncate)
{
    const QString trimmed = Trim(Text);
    const QString pad(std::max<qsizetype>(0, NewLength - trimmed.size()), PadChar);
    QString result = Position.compare(QStringLiteral("begin"), Qt::CaseInsensitive) == 0
                         ? pad + trimmed
                         : trimmed + pad;
    // Cuts from the end whichever side is padded, so "12345" at length 3 becomes "123".
    if (Truncate && trimmed.size() > NewLength)
        result.truncate(NewLength);
    return result;
}

QString StripNonNumericCharacters(const QString &Text)
{
    return digitsOnly(Text);
}

QString StripCurrencyFormattingCharacters(const QString &Text)
{
    // Only an empty input stands for 0: "abc" or "$" hold no number, and must not read as one.
    return Text.isEmpty() ? QStringLiteral("0") : keepChars(Text, QStringLiteral(".-"));
}

// A minus sign is always dropped. Without the decimal point allowed, "12.5" becomes "125".
QString RemoveNonNumericChars(const QString &Text, bool AllowDecimalPoint)
{
    return keepChars(Trim(Text), AllowDecimalPoint ? QStringLiteral(".") : QString());
}

// "-$1,200.00" becomes "-1200.00", or "1200.00" when the sign is removed. Empty input stays empty
// here, unlike in StripCurrencyFormattingCharacters.
QString RemoveNonCurrencyChars(const QString &Text, bool RemoveNegativeSign)
{
    return keepChars(Trim(Text), RemoveNegativeSign ? QStringLiteral(".") : QStringLiteral(".-"));
}

int Occurrences(const QString &SubText, const QString &Text)
{
    // An empty search text would match at the same place forever, as the loop advances by its
    // length.
    if (SubText.isEmpty())
        return 0;
    int count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa" and once in "aaa".
    for (qsizetype at = Text.indexOf(SubText); at >= 0;
         at = Text.indexOf(SubText, at + SubText.size()))
        ++count;
    return count;
}

// Text without letters, such as "123" or empty text, also counts as uppercase.
bool IsUppercase(const QString &Text)
{
    return Text.toUpper() == Text;
}

} // namespace Genutil
