/*
 * Writes a member's licences and endorsements and prepares the document list and e-mail that go
 * with them. Each write function opens a TransactionScope, sends its statements through run and
 * commits as its last database step, so an exception on the way skips the commit. Two process-wide
 * callbacks, one run before each statement and one that creates mails, are held in function-local
 * statics and replaced through their setters. The document and mail helpers work on values alone.
 */
#include "members/core/MemberCredentialRules.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/MemberStyleServices.h"
#include "members/core/MemberWrite.h"
#include "platform/core/Exception.h"
#include "platform/sql/TransactionScope.h"

namespace members {

using Genutil::TSQLParamValues;

namespace {

// The function-local static is built on first use, so a hook can be installed at any point of
// start-up. Assigning an empty function switches it off again.
std::function<void()> &statementHook()
{
    static std::function<void()> hook;
    return hook;
}

// Optional text is stored as NULL when empty, so the table does not mix NULL and empty strings for
// a missing value written here.
Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

Variant dateOrNull(const QDate &date)
{
    return date.isValid() ? Variant(date) : Variant::null();
}

int run(const QString &sql, const TSQLParamValues &params)
{
    // The hook runs before the statement, so when it throws, this statement is never sent and the
    // caller's scope is left without a commit.
    if (statementHook())
        statementHook()();
    return Genutil::RunThisGenericSQLStatement(sql, params);
}

} // namespace

void SetCredentialStatementHook(std::function<void()> hook)
{
    statementHook() = std::move(hook);
}

void WriteMemberLicense(const TMemberLicenseValues &values, bool inserting)
{
    TransactionScope unit(MemberUpdateDatabase());
    // Both statements name the same nine parameters, which lets one list serve them. In the
    // update, MEMBER_TABLE_ID and LICENSE_TYPE select the row and are not changed themselves.
    run(inserting ? credential_sql::SInsertLicense : credential_sql::SUpdateLicense,
        TSQLParamValues{{QStringLiteral("MEMBER_TABLE_ID"), Variant(values.MemberTableID)},
                        {QStringLiteral("LICENSE_TYPE"), Variant(values.LicenseType)},
                        {QStringLiteral("RATING_CODE"), textOrNull(values.RatingCode)},
                        {QStringLiteral("LICENSE_ID"), textOrNull(values.LicenseID)},
                        {QStringLiteral("EXPIRATION_DATE"), dateOrNull(values.ExpirationDate)},
                        {QStringLiteral("USER_CODE"), textOrNull(values.UserCode)},
                        {QStringLiteral("DOCUMENT_PATH"), textOrNull(values.DocumentPath)},
                        {QStringLiteral("LICENSE_DETAILS"), textOrNull(values.LicenseDetails)},
                        {QStringLiteral("DATE_ENTERED"), Variant(values.DateEntered)}});
    unit.commit();
}

int DeleteMemberLicense(int memberTableID, const QString &licenseType)
{
    TransactionScope unit(MemberUpdateDatabase());
    const int deleted =
        run(credential_sql::SDeleteLicense,
            TSQLParamValues{{QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableID)},
                            {QStringLiteral("LICENSE_TYPE"), Variant(licenseType)}});
    unit.commit();
    return deleted;
}

// The order of the tests counts: the first takes every ticked code without a row, so the second
// can rely on a row being there. A ticked code with a live row, or an unticked one with no row or
// a deleted one, needs no write.
TEndorsementAction EndorsementAction(const TEndorsementTick &tick)
{
    if (tick.Ticked && !tick.HasRow)
        return TEndorsementAction::Insert;
    if (tick.Ticked && tick.Deleted)
        return TEndorsementAction::Undelete;
    if (!tick.Ticked && tick.HasRow && !tick.Deleted)
        return TEndorsementAction::MarkDeleted;
    return TEndorsementAction::None;
}

int ApplyEndorsementChanges(int memberTableID, const QVector<TEndorsementTick> &ticks,
                            const QString &user, const QDateTime &now)
{
    // One scope spans the whole loop: if the third change fails, the first two are not committed
    // either.
    TransactionScope unit(MemberUpdateDatabase());
    int changed = 0;
    for (const TEndorsementTick &tick : ticks) {
        const TEndorsementAction action = EndorsementAction(tick);
        if (action == TEndorsementAction::None)
            continue;
        TSQLParamValues params{{QStringLiteral("MEMBER_TABLE_ID"), Variant(memberTableID)},
                               {QStringLiteral("ENDORSEMENT_CODE"), Variant(tick.Code)}};
        // Each branch adds just the parameters its statement names. Undeleting does not touch
        // DELETED_DATE and DELETED_BY, so a restored row keeps the stamps of its last removal and
        // DELETED tells its state.
        if (action == TEndorsementAction::MarkDeleted) {
            params.emplace_back(QStringLiteral("DELETED_DATE"), Variant(now));
            params.emplace_back(QStringLiteral("DELETED_BY"), Variant(user));
            run(credential_sql::SMarkEndorsementDeleted, params);
        } else {
            params.emplace_back(QStringLiteral("STAFF_CODE"), Variant(user));
            params.emplace_back(QStringLiteral("ENDORSEMENT_DATE"), Variant(now));
            run(action == TEndorsementAction::Insert ? credential_sql::SInsertEndorsement
                                                     : credential_sql::SUndeleteEndorsement,
                params);
        }
        // Counts codes acted on, not the row counts that run returns; codes that needed nothing
        // were skipped above.
        ++changed;
    }
    unit.commit();
    return changed;
}

void AddLicenseDocument(QVector<TLicenseDocument> &list, const QString &document,
                        const QDate &expiration, const QString &path)
{
    if (path.isEmpty())
        return;
    // Dates of ten days or less from 30 December 1899 are placeholders, not expiries.
    const bool placeholder = !expiration.isValid() || QDate(1899, 12, 30).daysTo(expiration) <= 10;
    // A placeholder date clears the expiry but keeps the entry: 9 January 1900 is day 10 and
    // becomes a null date, 10 January 1900 is day 11 and stays. Include starts false.
    list.append({document, placeholder ? QDate() : expiration, path, false});
}

QString DocumentPathText(const QString &path)
{
    return path.isEmpty() ? QString() : credential_messages::SOnFile;
}

} // namespace members

namespace members {

namespace {
std::function<void(const TCredentialMail &)> &mailCreation()
{
    static std::function<void(const TCredentialMail &)> create;
    return create;
}
} // namespace

void SetCredentialMailCreation(std::function<void(const TCredentialMail &)> create)
{
    mailCreation() = std::move(create);
}

void CreateCredentialMail(const TCredentialMail &mail)
{
    // Calling an empty std::function would raise std::bad_function_call; this check gives the user
    // a readable message instead.
    if (!mailCreation())
        throw Exception(framework::memberstyle_messages::SFeatureNotEnabled);
    mailCreation()(mail);
}

TCredentialMail SailingDocumentsMail(const QString &first, const QString &last,
                                     const QString &rating, const QString &vessel,
                                     const QString &user, const QStringList &attachments)
{
    TCredentialMail mail;
    // The text is joined piece by piece, not filled through numbered markers, so a percent sign in
    // a name or vessel stays as it is.
    mail.Subject = QStringLiteral("Sailing Documents for ") + first + QLatin1Char(' ') + last;
    mail.Body = QStringLiteral("Please see the attached paperwork for ") + first +
                QLatin1Char(' ') + last + QStringLiteral(", who has taken the ") + rating +
                QStringLiteral(" on the ") + vessel + QStringLiteral(".\r\n\r\nBest,\r\n\r\n") +
                user;
    mail.Attachments = attachments;
    return mail;
}

} // namespace members
