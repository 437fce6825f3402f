#pragma once

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"

#include <QString>

namespace sqltest {

/// Points a connection at the database `params` describes.
inline void configure(TSQLConnection &connection, const fb::ConnectionParams &params)
{
    connection.SetLoginPrompt(false);
    connection.Params().SetValues(QStringLiteral("Database"), params.database);
    connection.Params().SetValues(QStringLiteral("User_Name"), params.user);
    connection.Params().SetValues(QStringLiteral("Password"), params.password);
    connection.Params().SetValues(QStringLiteral("SQLDialect"), QStringLiteral("3"));
}

/// Runs DDL or a write through a separate attachment and commits (Firebird needs a commit
/// after DDL before the objects can be used).
inline void run(fb::Attachment &attachment, const QString &sql)
{
    fb::Transaction t(attachment);
    attachment.executeImmediate(t, sql);
    t.commit();
}

} // namespace sqltest
