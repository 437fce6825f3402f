/*
 * Finds the connection that the process windows use and reads code lists through it. CodeItems
 * calls UpdateConnection, so it raises in the same way when the main database cannot be found.
 */
#include "processes/ProcessConnection.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/CustomForm.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/FormParts.h"

namespace processes {

TDatabase *UpdateConnection()
{
    TDatabase *db = Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + framework::MainDatabaseName);
    if (auto *main = qobject_cast<TzbvDatabase *>(db); main && main->GetUpdateDataBase())
        return main->GetUpdateDataBase();
    return db;
}

QStringList CodeItems(const QString &sql, bool codeFirst)
{
    fb::Attachment &db = UpdateConnection()->Attachment();
    fb::TransactionOptions o;
    // The list is only read, so the transaction is opened read-only.
    o.readOnly = true;
    fb::Transaction t(db, o);
    fb::Statement q(db, t, sql);
    fb::ResultSet r = q.openCursor();
    QStringList items;
    while (r.fetchNext()) {
        const QString code = r.asString(0).trimmed();
        const QString description = r.asString(1).trimmed();
        // The tab separates the shown text from the stored code: code A1 with description Active
        // gives "Active   A1", a tab and A1, or "A1   Active" first when codeFirst is set.
        items << (codeFirst ? code + QStringLiteral("   ") + description
                            : description + QStringLiteral("   ") + code) +
                     QLatin1Char('\t') + code;
    }
    return items;
}

} // namespace processes
