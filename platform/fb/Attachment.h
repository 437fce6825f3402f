#pragma once

#include "platform/fb/Value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace fb {

class Transaction;
namespace detail {
struct AttachmentData;
}

/// What an attachment needs. `database` is a connection string: a plain path runs the engine
/// inside this process; "host:path" or "host/port:path" reach a server.
struct ConnectionParams
{
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    int dialect = 3;
    QString charset = QStringLiteral("UTF8");
    /// Used only when creating a database.
    int pageSize = 8192;
};

/// One attachment to a database. Owns the client library's attachment and detaches in its
/// destructor (errors there are swallowed). Movable, not copyable. Every failure raises fb::Error.
class Attachment
{
public:
    Attachment();
    ~Attachment();
    Attachment(Attachment &&other) noexcept;
    Attachment &operator=(Attachment &&other) noexcept;
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    /// Attaches to an existing database.
    void attach(const ConnectionParams &params);
    /// Creates the database (dialect, page size and default character set from `params`) and
    /// stays attached to it.
    void create(const ConnectionParams &params);
    void detach();
    /// Drops the attached database and detaches.
    void dropDatabase();

    /// Holds an attachment (it may have been lost since; see isConnected).
    bool isAttached() const;
    /// Asks the engine: false once the attachment is gone (killed, server down). Never throws.
    bool isConnected();
    const ConnectionParams &params() const;
    int dialect() const;

    /// The engine's version text, e.g. "3.0.11".
    QString engineVersion(Transaction &transaction);
    /// The same in a short read-only transaction of its own.
    QString engineVersion();
    /// The engine's id of this attachment (MON$ATTACHMENT_ID).
    std::int64_t attachmentId(Transaction &transaction);

    /// Runs a statement once with the given parameters; returns the rows affected.
    std::int64_t execute(Transaction &transaction, const QString &sql,
                         const std::vector<Value> &params = {});
    /// Runs a statement without parameters or result (DDL, SET GENERATOR ...).
    void executeImmediate(Transaction &transaction, const QString &sql);
    /// The first column of the first row of a query (NULL when there is no row).
    Value queryValue(Transaction &transaction, const QString &sql,
                     const std::vector<Value> &params = {});
    /// The first column of every row.
    std::vector<Value> queryColumn(Transaction &transaction, const QString &sql,
                                   const std::vector<Value> &params = {});

    /// For the rest of this layer.
    const std::shared_ptr<detail::AttachmentData> &data() const { return d; }

private:
    std::shared_ptr<detail::AttachmentData> d;
};

/// An identifier for SQL text: kept as it stands when it is a plain upper-case name, else
/// double-quoted with embedded quotes doubled.
QString quoteIdentifier(const QString &name);

} // namespace fb
