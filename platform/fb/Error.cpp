/*
 * Turns a failed status vector into an exception and sorts failures by kind. Status::error walks
 * the engine's vector once, collects its codes, and adds the readable text, the SQLSTATE and the
 * SQL code; the predicates then look only at the stored codes and state. An error raised by this
 * layer itself has neither, so each predicate answers false for it.
 */
#include "platform/fb/Error.h"
#include "platform/fb/Internal.h"

#include <ibase.h>

#include <algorithm>

namespace fb {

Error::Error(const QString &message, std::vector<std::intptr_t> gdsCodes, int sqlCode,
             const QString &sqlState, const QString &statementText)
    : Exception(message), m_codes(std::move(gdsCodes)), m_sqlCode(sqlCode), m_sqlState(sqlState),
      m_statementText(statementText)
{
}

Error::Error(const QString &message, const QString &statementText)
    : Exception(message), m_statementText(statementText)
{
}

bool Error::hasGdsCode(std::intptr_t code) const
{
    // The whole list is searched because the engine chains codes: a conflict may arrive as
    // isc_deadlock followed by isc_update_conflict, and comparing only the first would miss the
    // second.
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

bool Error::isUniqueViolation() const
{
    return hasGdsCode(isc_unique_key_violation) || hasGdsCode(isc_no_dup);
}

bool Error::isForeignKeyViolation() const
{
    return hasGdsCode(isc_foreign_key);
}

bool Error::isLockConflict() const
{
    return hasGdsCode(isc_deadlock) || hasGdsCode(isc_update_conflict) ||
           hasGdsCode(isc_lock_conflict) || hasGdsCode(isc_lock_timeout) ||
           m_sqlState == QLatin1String("40001");
}

bool Error::isConnectionLost() const
{
    static constexpr std::intptr_t lostCodes[] = {
        isc_network_error, isc_net_read_err,    isc_net_write_err, isc_lost_db_connection,
        isc_conn_lost,     isc_shutdown,        isc_att_shutdown,  isc_bad_db_handle,
        isc_shutinprog,    isc_net_connect_err,
    };
    for (std::intptr_t code : lostCodes) {
        if (hasGdsCode(code))
            return true;
    }
    // SQLSTATE class 08 covers connection exceptions, so a state such as 08006 counts even when
    // none of the listed codes is present.
    return m_sqlState.startsWith(QLatin1String("08"));
}

namespace detail {

Firebird::IMaster *master()
{
    static Firebird::IMaster *const instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *const instance = master()->getUtilInterface();
    return instance;
}

Error Status::error(const QString &sql) const
{
    const std::intptr_t *vector = m_wrapper.getErrors();
    std::vector<std::intptr_t> codes;
    // An entry is a tag and one value, except isc_arg_cstring, which is a tag, a length and an
    // address. Stepping by two there would take the address for a tag.
    for (const std::intptr_t *p = vector; p && *p != isc_arg_end;) {
        if (*p == isc_arg_cstring) {
            p += 3;
            continue;
        }
        if (*p == isc_arg_gds)
            codes.push_back(p[1]);
        p += 2;
    }

    char text[4096];
    auto *status = const_cast<Firebird::CheckStatusWrapper *>(&m_wrapper);
    const unsigned length = util()->formatStatus(text, sizeof(text) - 1, status);
    QString message =
        QString::fromUtf8(text, std::min<unsigned>(length, sizeof(text) - 1)).trimmed();
    // The engine separates its lines with "\n-"; the leading dashes are noise to a reader.
    message.replace(QLatin1String("\n-"), QLatin1String("\n"));
    if (message.isEmpty())
        message = QStringLiteral("Unknown database error");

    // Five characters of state plus the terminator.
    char state[6] = {};
    fb_sqlstate(state, vector);
    const int sqlCode = int(isc_sqlcode(vector));
    return Error(message, std::move(codes), sqlCode, QString::fromLatin1(state, 5), sql);
}

} // namespace detail
} // namespace fb
