/*
 * Chooses the attachment for steward updates: the main database's update database if it has one,
 * otherwise its own.
 */
#include "organisation/StewardConnection.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/CustomForm.h"
#include "platform/core/Exception.h"

namespace organisation {

fb::Attachment &StewardUpdateAttachment()
{
    TDatabase *db = Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + framework::MainDatabaseName);
    // The cast gives null for any other database class, which then uses its own attachment.
    if (auto *main = qobject_cast<TzbvDatabase *>(db); main && main->GetUpdateDataBase())
        return main->GetUpdateDataBase()->Attachment();
    return db->Attachment();
}

} // namespace organisation
