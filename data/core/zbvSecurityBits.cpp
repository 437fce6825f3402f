/*
 * Turns role rights kept in database rows into integer bit flags that can be looked up per object
 * and sub-object. LoadRoleRights fills three sets, the role's own rows, its master role's and
 * those of DEFAULT, and reports the master role it settled on. GetRoleProps then searches them
 * from most to least specific, and the bit helpers test the flags it returns. AdminTest sets the
 * IsAdmin flag that GetRoleProps reads, and loading leaves that flag alone, so it belongs after
 * LoadRoleRights and before the lookups.
 */
#include "data/core/zbvSecurityBits.h"

#include "data/core/NoBDE.h"
#include "data/core/rttlutil.h"
#include "platform/fb/Error.h"

#include <QRegularExpression>
#include <memory>

// The cast to unsigned keeps bit 31 usable: -1 has every bit from 0 to 31 set, so a flags value of
// -1 answers true for each of them. A position outside that range answers false, since such a
// shift would be undefined.
bool BitIsSet(int value, int bit)
{
    if (bit < 0 || bit > 31)
        return false;
    return (quint32(value) >> bit) & 1u;
}

void SetBit(int &value, int bit)
{
    if (bit < 0 || bit > 31)
        return;
    // Setting bit 31 of 0 gives -2147483648, which BitIsSet still reads correctly.
    value = int(quint32(value) | (1u << bit));
}

bool TagBitIsSet(const QObject *component, int bit)
{
    int tag = 0;
    // A component whose Tag cannot be read counts as not having the bit.
    return GetOrdProperty(component, QStringLiteral("Tag"), tag) && BitIsSet(tag, bit);
}

int TagMarkerFor(int bit)
{
    // Only bits 0 to 7 are shifted: bit 3 gives ComponentTagOffset + 3, while bit 12 stays 12.
    return bit < 8 ? ComponentTagOffset + bit : bit;
}

bool IsValidRoleName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

// ---------------------------------------------------------------- rights sets

void TzbvRightsSet::Clear()
{
    m_rows.clear();
    m_active = false;
}

QString TzbvRightsSet::key(const QString &objectName, const QString &subObjectName)
{
    // A unit separator cannot occur in a component or table name, so the pair stays distinct.
    return objectName.trimmed().toUpper() + QChar(0x1f) + subObjectName.trimmed().toUpper();
}

void TzbvRightsSet::Add(const QString &objectName, const QString &subObjectName, int flags)
{
    const QString k = key(objectName, subObjectName);
    // The first row for a key wins; a later duplicate neither replaces its flags nor merges with
    // them.
    if (!m_rows.contains(k))
        m_rows.insert(k, flags);
}

bool TzbvRightsSet::Find(const QString &objectName, const QString &subObjectName, int &flags) const
{
    const auto it = m_rows.constFind(key(objectName, subObjectName));
    if (it == m_rows.constEnd())
        return false;
    flags = it.value();
    return true;
}

// The first set with a row decides alone, and flags are not combined: with 5 in Own and 7 in
// Master the result is 5. Explicit rows apply to an administrator too, who skips only Default.
// With no row anywhere the result is -1, all bits set.
int TzbvRoleRightsData::GetRoleProps(const QString &objectName, const QString &subObjectName) const
{
    int flags = -1;
    if (HasSubRoleTable && Own.Count() > 0 && Own.Find(objectName, subObjectName, flags))
        return flags;
    if (Master.Find(objectName, subObjectName, flags))
        return flags;
    if (IsAdmin)
        return -1;
    if (Default.Find(objectName, subObjectName, flags))
        return flags;
    return -1;
}

bool TzbvRoleRightsData::Loaded() const
{
    // Active means loaded, even with no rows, so a role without rights still counts as loaded.
    return Master.Active() && Default.Active() && (!HasSubRoleTable || Own.Active());
}

bool TzbvRoleRightsData::AdminTest(const QString &role)
{
    IsAdmin = role == QLatin1String("ADM");
    // Until the sets are loaded only the role name can decide, so the answer may change after
    // loading.
    if (!Loaded() || IsAdmin)
        return IsAdmin;
    int flags = 0;
    const QString option = QStringLiteral("OPTION");
    const QString adminOption = QStringLiteral("$ADMINOPTION");
    // The row's presence is enough; its flags are ignored. Default is not consulted, as a match
    // there would apply to every role.
    IsAdmin = Master.Find(option, adminOption, flags) ||
              (HasSubRoleTable && Own.Find(option, adminOption, flags));
    return IsAdmin;
}

// ---------------------------------------------------------------- loading

const fb::Error *engineError(const std::exception_ptr &error)
{
    // Rethrowing is how the stored exception's type is recovered. The result may be null and is
    // valid only as long as the exception object.
    try {
        std::rethrow_exception(error);
    } catch (const EDBEngineError &e) {
        return e.EngineError();
    } catch (const TDBXError &e) {
        return e.EngineError();
    } catch (const fb::Error &e) {
        return &e;
    } catch (...) {
        // Not a database error: there is no engine error to give.
    }
    return nullptr;
}

bool isTableUnknown(const std::exception_ptr &error)
{
    // The pointer refers into the exception object, which `error` keeps alive.
    const fb::Error *e = engineError(error);
    return e && e->hasGdsCode(std::intptr_t(isc_dsql_relation_err_code));
}

namespace {

std::unique_ptr<TLiteQuery> query(const QString &databaseName, const QString &sql)
{
    auto q = std::make_unique<TLiteQuery>();
    q->SetDatabaseName(databaseName);
    q->SQL().SetText(sql);
    return q;
}

int countOf(const QString &databaseName, const QString &sql, const QString &relation = QString())
{
    auto q = query(databaseName, sql);
    if (!relation.isEmpty())
        q->ParamByName(QStringLiteral("REL")).SetAsString(relation);
    q->Open();
    return q->Fields()[0]->AsInteger();
}

/// Reads the rows of `role` into `set` (the set is loaded, maybe empty, afterwards).
void loadRole(const QString &databaseName, const QString &role, const QString &appFilter,
              TzbvRightsSet &set)
{
    // An invalid role name leaves the set empty but active. If a query throws, SetActive is not
    // reached and the set stays unloaded.
    set.Clear();
    if (IsValidRoleName(role)) {
        QString sql = rolerights_sql::SRoleData;
        if (!appFilter.isEmpty())
            sql += rolerights_sql::SAppFilter;
        auto q = query(databaseName, sql);
        q->ParamByName(QStringLiteral("ROLE_NAME")).SetAsString(role);
        // The parameter exists only when the filter clause was appended above.
        if (!appFilter.isEmpty())
            q->ParamByName(QStringLiteral("SUPEROBJECT_NAME")).SetAsString(appFilter);
        q->Open();
        TField *object = q->FieldByName(QStringLiteral("OBJECT_NAME"));
        TField *subObject = q->FieldByName(QStringLiteral("SUBOBJECT_NAME"));
        TField *flags = q->FieldByName(QStringLiteral("FLAGS"));
        for (q->First(); !q->Eof(); q->Next())
            set.Add(object->AsString(), subObject->AsString(), flags->AsInteger());
    }
    set.SetActive(true);
}

} // namespace

void LoadRoleRights(const QString &databaseName, const QString &role,
                    const QString &applicationType, TzbvRoleRightsData &data, QString &masterRole)
{
    // Clearing all three first means a failure part-way leaves Loaded() false instead of mixing
    // old and new rights.
    data.Own.Clear();
    data.Master.Clear();
    data.Default.Clear();
    data.HasSubRoleTable = false;
    masterRole = role;

    // The application filter only where the database keeps rights per application.
    QString appFilter = applicationType;
    // The second count runs only when the first has found the relation.
    if (!appFilter.isEmpty() &&
        (countOf(databaseName, rolerights_sql::SHasRelation, QStringLiteral("ZBV_APP_ROLE")) == 0 ||
         countOf(databaseName, rolerights_sql::SHasSuperObject) == 0))
        appFilter.clear();

    const bool validRole = IsValidRoleName(role);
    {
        auto q = query(databaseName, rolerights_sql::SSubRole);
        // The query is opened even for an invalid role, because its success is what shows that the
        // table exists.
        q->ParamByName(QStringLiteral("ROLE_NAME")).SetAsString(validRole ? role : QString());
        try {
            q->Open();
            data.HasSubRoleTable = true;
        } catch (...) {
            // Only a database without the table counts as one without sub-roles; a lost
            // connection or any other failure must not silently widen the rights.
            if (!isTableUnknown(std::current_exception()))
                throw;
        }
        if (data.HasSubRoleTable) {
            q->First();
            // With the table present but no row for the role, masterRole becomes empty and Master
            // loads as an empty set. Without the table, masterRole remains the role itself.
            masterRole = (validRole && !q->Eof())
                             ? q->FieldByName(QStringLiteral("ROLE_NAME"))->AsString().trimmed()
                             : QString();
        }
    }
    if (data.HasSubRoleTable)
        loadRole(databaseName, role, appFilter, data.Own);
    loadRole(databaseName, masterRole, appFilter, data.Master);
    loadRole(databaseName, QStringLiteral("DEFAULT"), appFilter, data.Default);
}
