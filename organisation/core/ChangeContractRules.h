#pragma once

// Moving an employer from one contract and variant to another: the wizard's checks, the choice
// lists it offers and the change itself, which creates a new contract or variant when asked for
// and runs FIX_CONTRACT, all in one transaction.

#include <QString>
#include <QStringList>
#include <optional>

namespace fb {
class Attachment;
}

namespace changecontract_messages {
inline const QString SCaption = QStringLiteral("Change Contract Code and Variant Wizard");
inline const QString SExistingContractMissing =
    QStringLiteral("Existing Contract must be specified.");
inline const QString SNewContractMissing = QStringLiteral("New Contract must be specified.");
inline const QString SContractExists =
    QStringLiteral("An existing Contract with this name already exists.");
inline const QString SVariantMissing = QStringLiteral("Different Variant must be specified.");
inline const QString SNewVariantMissing = QStringLiteral("New Variant must be specified.");
inline const QString SVariantExists =
    QStringLiteral("An existing Variant with this name already exists.");
inline const QString SNoChanges = QStringLiteral("No changes were made");
} // namespace changecontract_messages

namespace organisation {

enum class ContractChoice { ChangeToExisting, CreateNew, Keep };
enum class VariantChoice { ChangeToExisting, MakeNew, LeaveBlank };

/// What the user chose in the wizard, with the employer's current pair.
struct ContractChangeRequest
{
    QString EmployerCode;
    QString ExistingContract;
    QString ExistingVariant;
    ContractChoice Contract = ContractChoice::ChangeToExisting;
    /// The contract chosen in the combo, or the typed new one, by `Contract`.
    QString ContractCode;
    /// "Is This Contract Unique for this Contractor": the variant is the employer's code.
    bool UniqueForContractor = true;
    VariantChoice Variant = VariantChoice::ChangeToExisting;
    /// The variant chosen in the combo, or the typed new one, by `Variant`.
    QString VariantCode;
};

struct ContractPair
{
    QString Contract;
    QString Variant;
};

/// The pair the employer moves to.
ContractPair ResolveContractChange(const ContractChangeRequest &request);

/// The contract the variant page works on: the new or chosen one, else the current one.
QString TargetContract(const ContractChangeRequest &request);

/// The contract page's check (the wizard's Next): the message to show, or empty.
QString CheckContractPage(fb::Attachment &db, ContractChoice choice, const QString &code);

/// The variant page's check (the wizard's Finish): the message to show, or empty.
QString CheckVariantPage(fb::Attachment &db, const QString &contract, VariantChoice choice,
                         const QString &code);

/// Contracts the employer does not use yet, by code.
QStringList ContractChoices(fb::Attachment &db, const QString &employerCode);

/// Variant codes of a contract, ordered; without `excluded` when it is given (an empty excluded
/// variant leaves out the blank variant).
QStringList VariantChoices(fb::Attachment &db, const QString &contract,
                           const std::optional<QString> &excluded = std::nullopt);

/// Makes the change in one transaction: inserts a new contract when asked for, refuses with
/// SNoChanges when the pair stays the same, inserts the variant when the contract lacks it
/// (SINGLETON 'T' for a contract unique to the contractor), runs FIX_CONTRACT and commits. On any
/// error nothing is kept and the error is raised. Returns the new pair.
ContractPair ApplyContractChange(fb::Attachment &db, const ContractChangeRequest &request);

} // namespace organisation
