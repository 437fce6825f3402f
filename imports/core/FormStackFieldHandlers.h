#pragma once

// The common field handlers of the online-form import: each turns one answer into column values
// of the target record (texts, codes, dates, names, addresses, identification numbers, key-value
// choices, yes/no flags, phone numbers) or into rows of its side tables (skills, job conditions,
// hot notes), and the parent-child base from which handlers with child rows derive.

#include "imports/core/BaseFieldHandler.h"

#include <QString>
#include <memory>

class IGovIdService;
class TClientDataSet;

/// Messages of the common handlers, byte for byte.
namespace fieldhandlers_messages {
/// %1 the handler's class, %2 the answer.
inline const QString SInvalidDate =
    QStringLiteral("Error in %1.DoProcessFieldValue: \"%2\" is not a valid date");
inline const QString SUnknownCondition = QStringLiteral(" is not a known JOB_CONDITION. ");
/// %1 the dataset a handler needs but the import does not supply.
inline const QString SNoDataset = QStringLiteral("The import has no %1 dataset.");
} // namespace fieldhandlers_messages

/// Statement texts of the common handlers.
namespace fieldhandlers_sql {
inline const QString SEthnicCode =
    QStringLiteral("SELECT ETHNIC_CODE FROM ETHNIC_CODE WHERE UPPER(DESCRIPTION) = :DESCRIPTION");
inline const QString SJobSkill = QStringLiteral(
    "SELECT JOB_SKILL_CODE FROM JOB_SKILL WHERE UPPER(JOB_SKILL_DESCRIPTION) = :DESCRIPTION");
inline const QString SApplicantSkill = QStringLiteral(
    "SELECT * FROM APPLICANT_SKILL WHERE MEMBER_TABLE_ID = :mtid and JOB_SKILL_CODE = :code");
inline const QString SJobCondition =
    QStringLiteral("SELECT JOB_CONDITION_CODE FROM JOB_CONDITION WHERE "
                   "UPPER(JOB_CONDITION_DESCRIPTION) = :DESCRIPTION");
inline const QString SApplicantCondition =
    QStringLiteral("SELECT * FROM APPLICANT_CONDITION ac where ac.MEMBER_TABLE_ID = :mtid and "
                   "ac.JOB_CONDITION_CODE = :code");
} // namespace fieldhandlers_sql

/// Settings the handlers read through the import services' options.
namespace fieldhandlers_options {
/// The local type the deprecated identification-number handler sets the coder up with.
inline const QString SCoderLocalType = QStringLiteral("FormStackSSNCoderLocalType");
inline const QString SCoderLocalTypeDefault = QStringLiteral("QORL");
} // namespace fieldhandlers_options

/// A key for a new row of `tableName`, drawn through GenerateKey on the import's database.
int ImportKey(IImportServices &services, const QString &tableName, const QString &keyField);

class TFormStackStringHandler : public TBaseFieldHandler
{
};

/// "0" in front while the code has 3 characters or fewer ("7" becomes "0007").
class TFormStackLocalCodeHandler : public TFormStackStringHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override;
    virtual bool AllowUpdate() { return false; }
};

class TFormStackCardNumberHandler : public TFormStackStringHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override;
    virtual bool AllowUpdate() { return false; }
};

class TFormStackMemberTypeHandler : public TFormStackStringHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override;
    virtual bool AllowUpdate() { return false; }
};

/// Blank: null; otherwise a date in the session's short date format. Raises SInvalidDate.
class TFormStackDateHandler : public TBaseFieldHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override;
};

/// Name parts into FIRST_NAME_MIXED, MI, LAST_NAME_MIXED, NAME_SUFFIX_MIXED: new records only.
class TFormStackNameHandler : public TBaseFieldHandler
{
public:
    void ProcessFieldValue(const QString &value) override;
    virtual bool AllowUpdate() { return false; }
};

/// Address parts into ADDRESS_1_MIXED, ADDRESS_2_MIXED, CITY_MIXED, STATE, ZIP, always.
class TFormStackAddressHandler : public TBaseFieldHandler
{
public:
    void ProcessFieldValue(const QString &value) override;
};

/// The answer and the ETHNIC_CODE its description names: new records only.
class TFormStackRaceEthnicityHandler : public TBaseFieldHandler
{
public:
    void ProcessFieldValue(const QString &value) override;
    virtual bool AllowUpdate() { return false; }
};

/// The identification number (stored encrypted in the answer) into MEMBER_ID, E_MEMBER_ID and
/// SAFE_MEMBER_ID as the site keeps its numbers: new records only. No number is logged.
class TFormStackSSNHandler : public TBaseFieldHandler
{
public:
    void ProcessFieldValue(const QString &value) override;
    virtual bool AllowUpdate() { return false; }

protected:
    /// The coder that reads and writes the numbers (the installed government-ID service).
    virtual IGovIdService *Coder();
    /// Writes the columns from the number's 9 digits.
    virtual void StoreNumber(const QString &clear, const QString &last4);
    bool MayChange();
};

/// As TFormStackSSNHandler, but sets the coder up itself first, and a plain site gets
/// MEMBER_ID only.
class TFormStackDeprecatedSSNHandler : public TFormStackSSNHandler
{
protected:
    IGovIdService *Coder() override;
    void StoreNumber(const QString &clear, const QString &last4) override;
};

/// Only the last four digits are kept.
class TFormStackLast4SSNHandler : public TFormStackSSNHandler
{
protected:
    void StoreNumber(const QString &clear, const QString &last4) override;
};

/// OPTIONS "answer=stored,..." (split at commas only): the stored value of the answer, compared
/// without regard to case; the first entry of an answer named twice wins. None or blank: null.
class TFormStackKeyValueHandler : public TBaseFieldHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override;
};

class TFormStackMFGenderHandler : public TFormStackKeyValueHandler
{
public:
    void Create(const QString &fieldName, int tableId, IAuditServicesPtr auditServices,
                IImportServicesPtr importServices, const QString &options,
                const QString &destinationFieldName, const QString &tableName) override;
};

/// "YES" in any case: true (a "T"/"F" text column gets "T"), anything else false.
class TFormStackTFHandler : public TBaseFieldHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override;
};

/// The answer, then "F" for no, n, false, f (any case) or empty, "T" otherwise.
class TFormStackMemberCustomBoolHandler : public TBaseFieldHandler
{
public:
    void ProcessFieldValue(const QString &value) override;
};

/// A hot MEMBER_NOTE reading OPTIONS when the answer is yes, y, true or t (any case).
class TFormStackTFHotNoteHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;
};

/// One APPLICANT_SKILL row per line naming a known skill the member does not have yet; lines
/// naming none are ignored.
class TFormStackApplicantSkillHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override;
    void ProcessFieldValue(const QString &value) override;
};

/// One APPLICANT_CONDITION row per line naming a known condition the member does not have yet;
/// each unknown line is reported in the message. True when a line named a known condition.
class TFormStackApplicantConditionHandler : public TBaseFieldHandler
{
public:
    bool ProcessField(QString &msg) override;
    /// `value` is a JOB_CONDITION_CODE.
    void ProcessFieldValue(const QString &value) override;
};

/// A handler row with child rows (FS_IMPORT_CHILD_FIELD_HNDLR). It runs whether or not the
/// submission answers its own element; by default it does nothing of its own.
class TFormStackParentChildFieldHandlers : public TBaseFieldHandler
{
public:
    TFormStackParentChildFieldHandlers();
    ~TFormStackParentChildFieldHandlers() override;

    /// Also opens the handler row's child rows.
    void Create(const QString &fieldName, int tableId, IAuditServicesPtr auditServices,
                IImportServicesPtr importServices, const QString &options,
                const QString &destinationFieldName, const QString &tableName) override;
    bool IsParentChildHandler() const override { return true; }
    bool ProcessField(QString &msg) override;

    bool UseBaseProcessField() const { return FUseBaseProcessField; }
    void SetUseBaseProcessField(bool value) { FUseBaseProcessField = value; }
    TDataSet *ChildHandlers() const;

protected:
    std::unique_ptr<TClientDataSet> FChildHandlers;
    bool FUseBaseProcessField = false;
};

/// The digits as "206-555-0199" (of 11 digits the first is dropped), into every column of
/// TARGET_FIELD_NAME and the column each child row names.
class TFormStackPhoneHandler : public TFormStackParentChildFieldHandlers
{
public:
    void Create(const QString &fieldName, int tableId, IAuditServicesPtr auditServices,
                IImportServicesPtr importServices, const QString &options,
                const QString &destinationFieldName, const QString &tableName) override;
    Variant DoProcessFieldValue(const QString &value) override;
    void ProcessFieldValue(const QString &value) override;
};

/// Adds every common handler class to KnownFieldHandlers under its class name (the key-value
/// base is not offered).
void AddCommonFieldHandlers();
