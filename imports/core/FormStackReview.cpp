/*
 * Turns the answer rows of one submission into a container, then looks up, creates or updates a
 * member from it. PrepareMemberData has to run first, because the import methods take names, birth
 * date and identification numbers from the container and do not read the answers again. The
 * duplicate methods share one query, and its result lets a caller choose between CreateMember and
 * UpdateMember. Both writers finish by setting the member's id on the submission's rows.
 */
#include "imports/core/FormStackReview.h"

#include "framework/core/GenutilGovId.h"
#include "imports/core/ConfigurationSql.h"
#include "imports/core/FlexImportEngine.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"

#include <utility>

using namespace formstackreview_messages;
using namespace formstackreview_sql;

namespace {

struct LinePart
{
    const char *prefix;
    QString TCustFormStackDataContainer::*target;
};

/// Each line's first matching prefix decides the part; its value is the line without the first
/// occurrence of the prefix (case-sensitive, not trimmed).
void splitLines(TCustFormStackDataContainer &data, const QString &text,
                std::initializer_list<LinePart> parts)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const LinePart &part : parts) {
            const QString prefix = QString::fromLatin1(part.prefix);
            const qsizetype at = line.indexOf(prefix);
            if (at < 0)
                continue;
            // part.target is resolved before the .* operator applies. The removal works on a copy
            // because line is const: "city = Troy" stores "Troy", and text in front of the label
            // would stay in the value.
            data.*part.target = QString(line).remove(at, prefix.size());
            break;
        }
    }
}

/// The row of the answer named exactly `name`, or false.
bool locateAnswer(TDataSet *answers, const QString &name)
{
    // The scan restarts at the first row, so answers may be asked for in any order, and of two
    // rows with the same name the first wins. On a match the cursor stays on that row, which the
    // callers rely on to read its value columns.
    for (answers->First(); !answers->Eof(); answers->Next())
        if (answers->FieldByName(QStringLiteral("FIELD_NAME"))->AsString() == name)
            return true;
    return false;
}

QString requiredAnswer(TDataSet *answers, const QString &name)
{
    // Only a missing row raises the exception; a row that exists with a blank value passes.
    if (!locateAnswer(answers, name))
        throw Exception(SCannotLocate + name + SInFormstackData);
    return answers->FieldByName(QStringLiteral("FIELD_VALUE"))->AsString();
}

QString optionalAnswer(TDataSet *answers, const QString &name)
{
    return locateAnswer(answers, name)
               ? answers->FieldByName(QStringLiteral("FIELD_VALUE"))->AsString()
               : QString();
}

Variant reviewTextOrNull(const QString &value)
{
    return value.isEmpty() ? Variant::null() : Variant(value);
}

// Gives an empty string for a missing column and for a null one, so a stored null equals a blank
// answer in UpdateMember and causes no change. Trimming removes padding that would otherwise make
// equal texts differ.
QString reviewStoredText(TDataSet *row, const QString &column)
{
    TField *field = row->FindField(column);
    return field && !field->IsNull() ? field->AsString().trimmed() : QString();
}

/// AUTO_AUDIT keeps 256 characters of a value.
QString reviewAuditText(const QString &value)
{
    return value.left(256);
}

} // namespace

void TCustFormStackDataContainer::ProcessName(const QString &fullName)
{
    using C = TCustFormStackDataContainer;
    splitLines(*this, fullName,
               {{"first = ", &C::FirstName},
                {"last = ", &C::LastName},
                {"prefix = ", &C::Prefix},
                {"suffix = ", &C::Suffix},
                {"initial = ", &C::MidInitial}});
}

void TCustFormStackDataContainer::ProcessAddress(const QString &fullAddress)
{
    using C = TCustFormStackDataContainer;
    splitLines(*this, fullAddress,
               {{"address = ", &C::Address},
                {"address2 = ", &C::Address2},
                {"city = ", &C::City},
                {"state = ", &C::State},
                {"zip = ", &C::Zip}});
}

QString FormStackGenderCode(const QString &answer)
{
    if (answer.compare(QLatin1String("MALE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("M");
    if (answer.compare(QLatin1String("FEMALE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("F");
    return answer;
}

void PrepareMemberData(TDataSet *answers, TCustFormStackDataContainer &data,
                       const TFormStackReviewSite &site)
{
    data.FullName = requiredAnswer(answers, QStringLiteral("member_name"));
    data.ProcessName(data.FullName);
    // The text value is ignored. The call checks that the answer exists and moves the cursor to
    // its row, so FIELD_DATE_VALUE below belongs to the birth date. Another lookup in between
    // would make it the date of a different row.
    requiredAnswer(answers, QStringLiteral("member_date_of_birth"));
    TField *date = answers->FieldByName(QStringLiteral("FIELD_DATE_VALUE"));
    // A null date becomes an invalid QDateTime, which the duplicate query and both writers treat
    // as no birth date.
    data.DOB = date->IsNull() ? QDateTime() : date->AsDateTime().toDateTime();
    data.EncryptedSSN = requiredAnswer(answers, QStringLiteral("member_social_security_number"));
    data.FullAddress = requiredAnswer(answers, QStringLiteral("member_address"));
    data.ProcessAddress(data.FullAddress);
    data.Email = requiredAnswer(answers, QStringLiteral("member_email"));
    data.Gender = FormStackGenderCode(requiredAnswer(answers, QStringLiteral("member_gender")));
    data.Ethnicity = optionalAnswer(answers, QStringLiteral("member_race"));
    data.Phone = optionalAnswer(answers, QStringLiteral("member_phone"));
    if (!site.GovId)
        throw Exception(govid_messages::SNoGovIdService);
    data.PlainSSN = Genutil::AddSSNDashes(site.GovId->Decrypt(data.EncryptedSSN), false, true);
    // Takes four characters from position 7, counted from zero, and so depends on the dashes added
    // above: "123-45-6789" gives "6789", and PublicSSN becomes "000-00-6789".
    data.PublicSSN = QStringLiteral("000-00-") + data.PlainSSN.mid(7, 4);
}

TFormStackReviewImport::TFormStackReviewImport(TSQLConnection &connection,
                                               TFormStackReviewSite site)
    : m_connection(connection), m_site(std::move(site))
{
}

namespace {

// Finds members with the same identification number and at least two equal values among last name,
// first name and birth date. The same number with only the last name in common gives no row.
std::unique_ptr<TClientDataSet> duplicates(TSQLConnection &connection,
                                           const TFormStackReviewSite &site,
                                           const TCustFormStackDataContainer &data)
{
    // Names are upper-cased because the writers store them that way. A missing birth date is bound
    // as null, which equals nothing in SQL, so then both names have to match.
    importsql::NamedValues values = {
        {QStringLiteral("LAST_NAME"), Variant(data.LastName.toUpper())},
        {QStringLiteral("FIRST_NAME"), Variant(data.FirstName.toUpper())},
        {QStringLiteral("BIRTHDATE"),
         data.DOB.isValid() ? Variant(data.DOB.date()) : Variant::null()}};
    // The parameter name and the query text are picked by the same flag and have to agree. In
    // encrypted mode the submitted ciphertext is compared directly with E_MEMBER_ID, without
    // decrypting stored numbers.
    if (site.EncryptedSSN)
        values.push_back({QStringLiteral("E_MEMBER_ID"), Variant(data.EncryptedSSN)});
    else
        values.push_back({QStringLiteral("MEMBER_ID"), Variant(data.PlainSSN)});
    return importsql::Select(connection,
                             site.EncryptedSSN ? SDuplicatesEncrypted : SDuplicatesPlain, values);
}

} // namespace

bool TFormStackReviewImport::IsDuplicatemember(const TCustFormStackDataContainer &data)
{
    return !duplicates(m_connection, m_site, data)->IsEmpty();
}

int TFormStackReviewImport::GetDuplicateMemberTableID(const TCustFormStackDataContainer &data)
{
    std::unique_ptr<TClientDataSet> rows = duplicates(m_connection, m_site, data);
    if (rows->IsEmpty())
        return -999;
    // The query has no order by, so with several matches the database decides which row comes
    // first.
    rows->First();
    return rows->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
}

QString
TFormStackReviewImport::GetDuplicateMemberInfoString(const TCustFormStackDataContainer &data)
{
    std::unique_ptr<TClientDataSet> rows = duplicates(m_connection, m_site, data);
    if (rows->IsEmpty())
        return QString();
    rows->First();
    TDataSet *m = rows.get();
    return QStringLiteral("Social: ") + reviewStoredText(m, QStringLiteral("MEMBER_ID")) +
           QStringLiteral("\r\nCard Number: ") +
           reviewStoredText(m, QStringLiteral("CARD_NUMBER")) + QStringLiteral("\r\nFirst Name: ") +
           reviewStoredText(m, QStringLiteral("FIRST_NAME")) +
           QStringLiteral("\r\nMiddle Initial: ") + reviewStoredText(m, QStringLiteral("MI")) +
           QStringLiteral("\r\nLast Name: ") + reviewStoredText(m, QStringLiteral("LAST_NAME")) +
           QStringLiteral("\r\nBirthday: ") + reviewStoredText(m, QStringLiteral("BIRTHDATE"));
}

// Runs inside the caller's transaction and opens none itself. The statement changes all rows of
// the submission, and the id it sets removes them from the submissions query, which asks for rows
// where member_table_id is null.
void TFormStackReviewImport::linkSubmission(int mtid, int formstackId)
{
    importsql::Execute(m_connection, SLinkSubmission,
                       {{QStringLiteral("mtid"), Variant(mtid)},
                        {QStringLiteral("formstack_id"), Variant(formstackId)}});
}

int TFormStackReviewImport::CreateMember(const TCustFormStackDataContainer &data, int formstackId)
{
    // Leaving by an exception before the commit drops the work, so a failure in the later update
    // or link also undoes the member that run.CreateMember made.
    TransactionScope unit(m_connection);
    TFlexImportLayout layout;
    layout.AllowNewMember = true;
    TFlexImportSite site;
    site.LocalNumber = m_site.LocalNumber;
    site.EncryptedSSN = m_site.EncryptedSSN;
    site.GovId = m_site.GovId;
    site.UserName = m_site.UserName;
    TFlexImportRun run(m_connection, std::move(layout), site, members::MemberDuesServices{});
    int mtid = 0;
    if (!run.CreateMember(data.PlainSSN, data.LastName + QStringLiteral(", ") + data.FirstName,
                          data.MidInitial, data.FirstName, data.LastName, &mtid))
        throw Exception(SNotCreated);

    // The columns the flexible import leaves to its file; names are upper-cased as the
    // application's own columns are.
    QStringList columns = {QStringLiteral("FIRST_NAME"),  QStringLiteral("LAST_NAME"),
                           QStringLiteral("NAME_PREFIX"), QStringLiteral("NAME_SUFFIX"),
                           QStringLiteral("MI"),          QStringLiteral("BIRTHDATE"),
                           QStringLiteral("E_MEMBER_ID"), QStringLiteral("MEMBER_ID"),
                           QStringLiteral("HOME_E_MAIL"), QStringLiteral("GENDER"),
                           QStringLiteral("ETHNIC_CODE"), QStringLiteral("ADDRESS_1"),
                           QStringLiteral("CITY"),        QStringLiteral("STATE"),
                           QStringLiteral("ZIP"),         QStringLiteral("MEMBER_STATUS_CODE")};
    // Each name in columns needs an entry of the same name here, since the statement is built as
    // NAME = :NAME. The entry mtid is bound in the where clause and must stay out of columns. In
    // encrypted mode MEMBER_ID receives the masked PublicSSN, and the full number is kept in
    // E_MEMBER_ID as ciphertext.
    importsql::NamedValues values = {
        {QStringLiteral("FIRST_NAME"), reviewTextOrNull(data.FirstName.toUpper())},
        {QStringLiteral("LAST_NAME"), reviewTextOrNull(data.LastName.toUpper())},
        {QStringLiteral("NAME_PREFIX"), reviewTextOrNull(data.Prefix.toUpper())},
        {QStringLiteral("NAME_SUFFIX"), reviewTextOrNull(data.Suffix.toUpper())},
        {QStringLiteral("MI"), reviewTextOrNull(data.MidInitial.toUpper())},
        {QStringLiteral("BIRTHDATE"), data.DOB.isValid() ? Variant(data.DOB) : Variant::null()},
        {QStringLiteral("E_MEMBER_ID"), reviewTextOrNull(data.EncryptedSSN)},
        {QStringLiteral("MEMBER_ID"),
         Variant(m_site.EncryptedSSN ? data.PublicSSN : data.PlainSSN)},
        {QStringLiteral("HOME_E_MAIL"), reviewTextOrNull(data.Email)},
        {QStringLiteral("GENDER"), reviewTextOrNull(data.Gender)},
        {QStringLiteral("ETHNIC_CODE"), reviewTextOrNull(data.Ethnicity)},
        {QStringLiteral("ADDRESS_1"), reviewTextOrNull(data.Address)},
        {QStringLiteral("CITY"), reviewTextOrNull(data.City)},
        {QStringLiteral("STATE"), reviewTextOrNull(data.State)},
        {QStringLiteral("ZIP"), reviewTextOrNull(data.Zip)},
        {QStringLiteral("MEMBER_STATUS_CODE"), Variant(QStringLiteral("Z"))},
        {QStringLiteral("mtid"), Variant(mtid)}};
    // Blank answers leave these columns as they are.
    if (!data.Address2.isEmpty()) {
        columns.append(QStringLiteral("ADDRESS_2"));
        values.push_back({QStringLiteral("ADDRESS_2"), Variant(data.Address2)});
    }
    if (!data.Phone.isEmpty()) {
        columns.append(QStringLiteral("HOME_PHONE"));
        values.push_back({QStringLiteral("HOME_PHONE"), Variant(data.Phone)});
    }
    QStringList sets;
    for (const QString &column : columns)
        sets.append(column + QStringLiteral(" = :") + column);
    importsql::Execute(m_connection,
                       QStringLiteral("update MEMBER set ") + sets.join(QStringLiteral(", ")) +
                           QStringLiteral(" where MEMBER_TABLE_ID = :mtid"),
                       values);
    linkSubmission(mtid, formstackId);
    unit.commit();
    return mtid;
}

void TFormStackReviewImport::UpdateMember(const TCustFormStackDataContainer &data,
                                          int memberTableId, int formstackId)
{
    TransactionScope unit(m_connection);
    // The row is read before anything is written, so the stored values below are the old ones the
    // audit needs.
    std::unique_ptr<TClientDataSet> member =
        importsql::Select(m_connection, SExistingMember,
                          {{QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableId)}});
    if (member->IsEmpty())
        throw Exception(SNotCreated);
    member->First();
    TDataSet *m = member.get();

    // How a stored value is tested against the answer. UpperAnswer upper-cases the answer alone,
    // so stored "SMITH" equals "Smith" but stored "Smith" counts as a change. BothUpper ignores
    // case on both sides, and Exact compares as is.
    enum class Compare { UpperAnswer, BothUpper, Exact };
    struct Column
    {
        const char *name;
        QString answer;
        Compare compare;
        bool storeUpper;
        const char *mixed;
    };
    // Identification numbers are not in this table, so an update leaves them alone. HOME_E_MAIL is
    // compared without regard to case but stored as typed, so a change of case alone is not
    // written.
    const std::vector<Column> columns = {
        {"FIRST_NAME", data.FirstName, Compare::UpperAnswer, true, "FIRST_NAME_MIXED"},
        {"LAST_NAME", data.LastName, Compare::UpperAnswer, true, "LAST_NAME_MIXED"},
        {"NAME_PREFIX", data.Prefix, Compare::UpperAnswer, true, nullptr},
        {"MI", data.MidInitial, Compare::UpperAnswer, true, nullptr},
        {"HOME_E_MAIL", data.Email, Compare::BothUpper, false, nullptr},
        {"GENDER", data.Gender, Compare::Exact, false, nullptr},
        {"ETHNIC_CODE", data.Ethnicity, Compare::Exact, false, nullptr},
        {"ADDRESS_1", data.Address, Compare::UpperAnswer, true, "ADDRESS_1_MIXED"},
        {"ADDRESS_2", data.Address2, Compare::UpperAnswer, true, "ADDRESS_2_MIXED"},
        {"CITY", data.City, Compare::UpperAnswer, true, "CITY_MIXED"},
        {"STATE", data.State, Compare::BothUpper, true, nullptr},
        {"ZIP", data.Zip, Compare::Exact, false, nullptr},
        {"HOME_PHONE", data.Phone, Compare::Exact, false, nullptr},
    };
    QStringList sets;
    importsql::NamedValues values = {{QStringLiteral("mtid"), Variant(memberTableId)}};
    auto store = [&](const QString &column, const Variant &value) {
        sets.append(column + QStringLiteral(" = :") + column);
        values.push_back({column, value});
    };
    for (const Column &c : columns) {
        const QString column = QString::fromLatin1(c.name);
        const QString stored = reviewStoredText(m, column);
        // A blank answer to a filled column counts as a difference and sets the column to null,
        // whereas CreateMember skips a blank ADDRESS_2 or HOME_PHONE.
        const bool differ = c.compare == Compare::UpperAnswer ? stored != c.answer.toUpper()
                            : c.compare == Compare::BothUpper
                                ? stored.toUpper() != c.answer.toUpper()
                                : stored != c.answer;
        if (!differ)
            continue;
        const QString newValue = c.storeUpper ? c.answer.toUpper() : c.answer;
        AddAuditRecord(memberTableId, column, newValue, stored);
        // A second entry keeps the answer as typed: for "Smith" the first entry carries "SMITH"
        // and this one "Smith".
        if (c.mixed)
            AddAuditRecord(memberTableId, QString::fromLatin1(c.mixed), c.answer, stored);
        store(column, reviewTextOrNull(newValue));
    }
    // Dates compare as dates; the audit keeps the new one as date-time text.
    TField *born = m->FieldByName(QStringLiteral("BIRTHDATE"));
    // An absent date is an invalid QDate on both sides, and two invalid dates are equal, so null
    // against no answer is no change. A time part in either value is ignored.
    const QDate storedBirth = born->IsNull() ? QDate() : born->AsDateTime().toDate();
    const QDate newBirth = data.DOB.isValid() ? data.DOB.date() : QDate();
    if (storedBirth != newBirth) {
        AddAuditRecord(memberTableId, QStringLiteral("BIRTHDATE"),
                       data.DOB.isValid() ? data.DOB.toString(QStringLiteral("M/d/yyyy h:mm:ss AP"))
                                          : QString(),
                       reviewStoredText(m, QStringLiteral("BIRTHDATE")));
        store(QStringLiteral("BIRTHDATE"),
              data.DOB.isValid() ? Variant(data.DOB) : Variant::null());
    }
    // With no differences the set list would be empty, which is not valid SQL, so the statement is
    // skipped. The submission is linked all the same.
    if (!sets.isEmpty())
        importsql::Execute(m_connection,
                           QStringLiteral("update MEMBER set ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" where MEMBER_TABLE_ID = :mtid"),
                           values);
    linkSubmission(memberTableId, formstackId);
    unit.commit();
}

// Writes a pair of rows per call: a MEMBER_TRANSACTION row first, then an AUTO_AUDIT row that
// carries its generated key. It relies on the caller's transaction, so that a rollback removes the
// audit together with the change.
void TFormStackReviewImport::AddAuditRecord(int mtid, const QString &fieldName,
                                            const QString &after, const QString &before)
{
    // An unset Today falls back to the system date. A valid date with a null QTime is taken as
    // midnight, so the rows carry no time of day.
    const QDateTime today(m_site.Today.isValid() ? m_site.Today : QDate::currentDate(), QTime());
    const Variant key = importsql::ExecuteReturning(
        m_connection,
        QStringLiteral(
            "insert into MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, MEMBER_TABLE_ID, ACTIVITY_CODE, "
            "TRANSACTION_BATCH_TABLE_ID, TRANSACTION_DATE, EFFECTIVE_DATE, CREATE_DATE, "
            "LAST_EDIT_DATE, USER_CODE, LAST_EDIT_USER) values (gen_id(TRANSACTION_TABLE_ID, 1), "
            ":mtid, 'CN', -1000, :today, :today, :today, :today, 'FORMSTACK', 'FORMSTACK') "
            "returning TRANSACTION_TABLE_ID"),
        {{QStringLiteral("mtid"), Variant(mtid)}, {QStringLiteral("today"), Variant(today)}});
    // Blank values become null. A 300-character address is audited by its first 256 characters,
    // while the member column is given the full text.
    importsql::Execute(m_connection,
                       QStringLiteral("insert into AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, "
                                      "FIELD_NAME, OLD_VALUE, NEW_VALUE) values (:key, 'MEMBER', "
                                      ":field, :old, :new)"),
                       {{QStringLiteral("key"), key},
                        {QStringLiteral("field"), Variant(fieldName)},
                        {QStringLiteral("old"), reviewTextOrNull(reviewAuditText(before))},
                        {QStringLiteral("new"), reviewTextOrNull(reviewAuditText(after))}});
}

void TFormStackReviewImport::DeleteSubmission(int formstackId)
{
    TransactionScope unit(m_connection);
    // Removes the rows by submission id whether or not they are linked to a member; the member
    // itself is not touched.
    importsql::Execute(m_connection, SDeleteAnswers,
                       {{QStringLiteral("formstack_id"), Variant(formstackId)}});
    unit.commit();
}
