/*
 * Checks and carries out an employer's move to another contract and variant. The page checks and
 * choice lists only read, each in a short read-only transaction of its own, while
 * ApplyContractChange does its writing in a single transaction that ends with FIX_CONTRACT.
 * TargetContract and ResolveContractChange turn the wizard's choices into the new pair without
 * touching the database. A blank variant is an empty string in memory and NULL in the tables, so
 * it is translated wherever the two meet.
 */
#include "organisation/core/ChangeContractRules.h"

#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace organisation {

namespace ccrules_msg = changecontract_messages;

namespace changecontractrules {

const QString contractExistsSQL =
    QStringLiteral("SELECT COUNT(*) FROM CONTRACT WHERE CONTRACT_CODE = ?");
const QString variantExistsSQL = QStringLiteral(
    "SELECT COUNT(*) FROM CONTRACT_VARIANT WHERE CONTRACT_CODE = ? AND VARIANT_CODE = ?");
const QString blankVariantExistsSQL = QStringLiteral(
    "SELECT COUNT(*) FROM CONTRACT_VARIANT WHERE CONTRACT_CODE = ? AND VARIANT_CODE IS NULL");

fb::TransactionOptions readOnly()
{
    fb::TransactionOptions o;
    o.readOnly = true;
    return o;
}

// Values are trimmed, so padding around a stored code does not reach the choice lists.
QStringList textColumn(fb::Attachment &db, const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(db, readOnly());
    QStringList result;
    for (const fb::Value &v : db.queryColumn(t, sql, params))
        result << v.toString().trimmed();
    return result;
}

bool variantExists(fb::Attachment &db, fb::Transaction &t, const QString &contract,
                   const QString &variant)
{
    // In SQL a comparison with NULL by "=" is never true, so the blank variant needs the IS NULL
    // query.
    if (variant.isEmpty())
        return db.queryValue(t, blankVariantExistsSQL, {contract}).toInt() > 0;
    return db.queryValue(t, variantExistsSQL, {contract, variant}).toInt() > 0;
}

} // namespace changecontractrules

using namespace changecontractrules;

QString TargetContract(const ContractChangeRequest &request)
{
    return request.Contract == ContractChoice::Keep ? request.ExistingContract
                                                    : request.ContractCode;
}

// UniqueForContractor outranks the variant choice: for employer "E1" the variant is "E1" even when
// LeaveBlank is set. Otherwise LeaveBlank yields an empty variant and VariantCode is ignored.
ContractPair ResolveContractChange(const ContractChangeRequest &request)
{
    ContractPair pair;
    pair.Contract = TargetContract(request);
    if (request.UniqueForContractor)
        pair.Variant = request.EmployerCode;
    else if (request.Variant != VariantChoice::LeaveBlank)
        pair.Variant = request.VariantCode;
    return pair;
}

// Keep passes without a query, ChangeToExisting only needs a code, and CreateNew also needs one
// that is not in CONTRACT yet.
QString CheckContractPage(fb::Attachment &db, ContractChoice choice, const QString &code)
{
    if (choice == ContractChoice::ChangeToExisting && code.trimmed().isEmpty())
        return ccrules_msg::SExistingContractMissing;
    if (choice != ContractChoice::CreateNew)
        return QString();
    if (code.trimmed().isEmpty())
        return ccrules_msg::SNewContractMissing;
    fb::Transaction t(db, readOnly());
    if (db.queryValue(t, contractExistsSQL, {code}).toInt() > 0)
        return ccrules_msg::SContractExists;
    return QString();
}

// The new code must be unused within the given contract only; another contract may have the same
// variant code.
QString CheckVariantPage(fb::Attachment &db, const QString &contract, VariantChoice choice,
                         const QString &code)
{
    if (choice == VariantChoice::ChangeToExisting && code.trimmed().isEmpty())
        return ccrules_msg::SVariantMissing;
    if (choice != VariantChoice::MakeNew)
        return QString();
    if (code.trimmed().isEmpty())
        return ccrules_msg::SNewVariantMissing;
    fb::Transaction t(db, readOnly());
    if (variantExists(db, t, contract, code))
        return ccrules_msg::SVariantExists;
    return QString();
}

QStringList ContractChoices(fb::Attachment &db, const QString &employerCode)
{
    // The join keeps contracts without a match for this employer, and the WHERE picks exactly
    // those. The employer test has to stay in the ON clause: moved to the WHERE, it would drop the
    // unmatched rows and leave the list empty.
    return textColumn(db,
                      QStringLiteral("SELECT C.CONTRACT_CODE FROM CONTRACT C "
                                     "LEFT JOIN EMPLOYER_CONTRACT E ON E.CONTRACT_CODE = "
                                     "C.CONTRACT_CODE AND E.EMPLOYER_CODE = ? "
                                     "WHERE E.CONTRACT_CODE IS NULL ORDER BY C.CONTRACT_CODE"),
                      {employerCode});
}

QStringList VariantChoices(fb::Attachment &db, const QString &contract,
                           const std::optional<QString> &excluded)
{
    QString sql =
        QStringLiteral("SELECT VARIANT_CODE FROM CONTRACT_VARIANT WHERE CONTRACT_CODE = ?");
    std::vector<fb::Value> params{contract};
    if (excluded && excluded->isEmpty()) {
        sql += QStringLiteral(" AND VARIANT_CODE IS NOT NULL");
    } else if (excluded) {
        // IS DISTINCT FROM keeps the blank variant in the list; "<>" would give NULL for it and
        // drop the row.
        sql += QStringLiteral(" AND VARIANT_CODE IS DISTINCT FROM ?");
        params.push_back(*excluded);
    }
    sql += QStringLiteral(" ORDER BY VARIANT_CODE");
    return textColumn(db, sql, params);
}

ContractPair ApplyContractChange(fb::Attachment &db, const ContractChangeRequest &request)
{
    fb::Transaction t(db);
    if (request.Contract == ContractChoice::CreateNew)
        db.execute(t, QStringLiteral("INSERT INTO CONTRACT (CONTRACT_CODE) VALUES (?)"),
                   {request.ContractCode});
    const ContractPair pair = ResolveContractChange(request);
    // Raised before the commit, so a contract inserted above is not kept either.
    if (pair.Contract == request.ExistingContract && pair.Variant == request.ExistingVariant)
        throw Exception(ccrules_msg::SNoChanges);
    // A variant that already exists is used as it is, and its SINGLETON flag is not changed here.
    if (!variantExists(db, t, pair.Contract, pair.Variant)) {
        // Sequence values are not given back on rollback, so a failed change can leave a gap in
        // the keys.
        const int key =
            db.queryValue(t, QStringLiteral("SELECT NEXT VALUE FOR CONTRACT_VARIANT_TABLE_ID "
                                            "FROM RDB$DATABASE"))
                .toInt();
        db.execute(t,
                   QStringLiteral("INSERT INTO CONTRACT_VARIANT (CONTRACT_VARIANT_TABLE_ID, "
                                  "CONTRACT_CODE, VARIANT_CODE, SINGLETON) VALUES (?, ?, ?, ?)"),
                   {key, pair.Contract,
                    pair.Variant.isEmpty() ? fb::Value() : fb::Value(pair.Variant),
                    QString::fromLatin1(request.UniqueForContractor ? "T" : "F")});
    }
    // The procedure gets the employer, the old pair and the new pair, with blank variants as NULL,
    // the form in which they are stored.
    db.execute(
        t, QStringLiteral("EXECUTE PROCEDURE FIX_CONTRACT(?, ?, ?, ?, ?)"),
        {request.EmployerCode, request.ExistingContract,
         request.ExistingVariant.isEmpty() ? fb::Value() : fb::Value(request.ExistingVariant),
         pair.Contract, pair.Variant.isEmpty() ? fb::Value() : fb::Value(pair.Variant)});
    t.commit();
    return pair;
}

} // namespace organisation
