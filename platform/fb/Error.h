#pragma once

#include "platform/core/Exception.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace fb {

/// A failure reported by the engine or the client library: every status vector with an error
/// becomes one of these. Carries the engine's codes and the statement text (never the values of
/// its parameters), and says whether the attachment can still be used.
class Error : public Exception
{
public:
    Error(const QString &message, std::vector<std::intptr_t> gdsCodes, int sqlCode,
          const QString &sqlState, const QString &statementText);
    /// An error raised by this layer itself (bad parameter, misuse), not by the engine.
    explicit Error(const QString &message, const QString &statementText = {});

    /// The first isc_ code of the status vector (0 for errors of this layer).
    std::intptr_t gdsCode() const { return m_codes.empty() ? 0 : m_codes.front(); }
    /// Every isc_ code of the status vector, in order.
    const std::vector<std::intptr_t> &gdsCodes() const { return m_codes; }
    bool hasGdsCode(std::intptr_t code) const;
    int sqlCode() const { return m_sqlCode; }
    /// Five characters, e.g. "23000"; empty for errors of this layer.
    const QString &sqlState() const { return m_sqlState; }
    /// The statement being prepared or run, if any.
    const QString &statementText() const { return m_statementText; }

    /// A primary or unique key already holds the value.
    bool isUniqueViolation() const;
    /// A foreign key has no master row, or a master row still has details.
    bool isForeignKeyViolation() const;
    /// Another transaction holds or changed the row (lock conflict, update conflict, deadlock).
    bool isLockConflict() const;
    /// The attachment is gone (network failure, shutdown, attachment deleted); it can no longer
    /// be used, only released.
    bool isConnectionLost() const;
    bool connectionUsable() const { return !isConnectionLost(); }

private:
    std::vector<std::intptr_t> m_codes;
    int m_sqlCode = 0;
    QString m_sqlState;
    QString m_statementText;
};

} // namespace fb
