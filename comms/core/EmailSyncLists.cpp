/*
 * Keeps the saved e-mail lists and the lists of an outside service in step, with TEmailProvider
 * doing the talking to the service. ReconcileLists matches saved rows to service lists by
 * identifier, then by name, and creates what is missing on either side. UpdateThisList handles one
 * row: it gathers the members a query chooses into an update dataset, replaces the service list
 * and uploads them. Both work through dataset cursors, so the current row matters between steps.
 */
#include "comms/core/EmailSyncLists.h"

#include "controls/core/zbvRegExUtils.h"
#include "data/core/NoBDE.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace syncmsg = email_sync_messages;

namespace email_sync {

namespace {

const QString SStoreListId = QStringLiteral("update email_sync_lists set email_sync_list_id = "
                                            ":LIST_ID where email_sync_lists_table_id = :ROW_KEY");
// The %1 takes parameter markers, not values: three keys give ":K0,:K1,:K2". UpdateThisList reads
// the columns by position, so their order here has to match its Fields() indexes.
const QString SMembersOfKeys = QStringLiteral(
    "select member_table_id, home_e_mail, last_name_mixed, first_name_mixed from member "
    "where member_table_id in (%1)");

TField *field(TDataSet &ds, const char *name)
{
    return ds.FieldByName(QLatin1String(name));
}

/// The row's position with that exact identifier, -1 when none.
bool locateId(TDataSet &lists, const QString &id)
{
    // On success the cursor stays on the match, and ReconcileLists edits that row directly. The
    // comparison is exact, including case.
    for (lists.First(); !lists.Eof(); lists.Next())
        if (field(lists, "EMAIL_SYNC_LIST_ID")->AsString() == id)
            return true;
    return false;
}

// Finds a row again by its own key, which stays the same while identifiers and names are being
// rewritten. As with locateId, the cursor is left on the match.
bool locateKey(TDataSet &lists, int key)
{
    for (lists.First(); !lists.Eof(); lists.Next())
        if (field(lists, "EMAIL_SYNC_LISTS_TABLE_ID")->AsInteger() == key)
            return true;
    return false;
}

// A copy of one service list, so that matching does not depend on the cursor of the provider
// dataset.
struct ServiceList
{
    QString Id;
    QString Name;
    // Kept as a Variant so that a missing count can be told from a count of 0.
    Variant Count;
};

} // namespace

void CreateProviderListsDataSet(TClientDataSet &cds)
{
    cds.FieldDefs().Add(QStringLiteral("id"), ftString, 50);
    cds.FieldDefs().Add(QStringLiteral("name"), ftString, 35);
    cds.FieldDefs().Add(QStringLiteral("created_date"), ftString, 50);
    cds.FieldDefs().Add(QStringLiteral("modified_date"), ftString, 50);
    cds.FieldDefs().Add(QStringLiteral("contact_count"), ftSmallint);
    cds.CreateDataSet();
    cds.SetIndexFieldNames(QStringLiteral("id"));
}

void CreateProviderContactsDataSet(TClientDataSet &cds)
{
    cds.FieldDefs().Add(QStringLiteral("id"), ftString, 50);
    cds.FieldDefs().Add(QStringLiteral("email_address"), ftString, 50);
    cds.FieldDefs().Add(QStringLiteral("member_table_id"), ftInteger);
    cds.FieldDefs().Add(QStringLiteral("list_id"), ftString, 36);
    cds.FieldDefs().Add(QStringLiteral("last_name"), ftString, 35);
    cds.FieldDefs().Add(QStringLiteral("first_name"), ftString, 35);
    cds.CreateDataSet();
    // Sorting by list first keeps the contacts of one list together, ordered by last and then
    // first name.
    cds.SetIndexFieldNames(QStringLiteral("list_id;last_name;first_name"));
}

void CreateUpdateDataSet(TClientDataSet &cds)
{
    // As wide as MEMBER's columns: a narrower field would cut names short at the service.
    cds.FieldDefs().Add(QStringLiteral("EmailSyncID"), ftString, 35);
    cds.FieldDefs().Add(QStringLiteral("EmailAddress"), ftString, 64);
    cds.FieldDefs().Add(QStringLiteral("LastName"), ftString, 50);
    cds.FieldDefs().Add(QStringLiteral("FirstName"), ftString, 35);
    cds.FieldDefs().Add(QStringLiteral("ListID"), ftString, 100);
    cds.FieldDefs().Add(QStringLiteral("MemberTableID"), ftString, 20);
    cds.CreateDataSet();
}

void ReconcileLists(TEmailProvider &provider, TClientDataSet &providerLists, TDataSet &lists,
                    const std::function<void(const QString &)> &log)
{
    provider.GetContactLists(providerLists);
    QList<ServiceList> service;
    // Names are cut to 35 characters here, so every later comparison and every stored name uses
    // the same shortened form.
    for (providerLists.First(); !providerLists.Eof(); providerLists.Next())
        service.append({field(providerLists, "id")->AsString(),
                        field(providerLists, "name")->AsString().left(35),
                        field(providerLists, "contact_count")->Value()});
    QSet<QString> serviceIds;
    for (const ServiceList &list : service)
        serviceIds.insert(list.Id);
    // FindField answers null for a missing column, which makes COUNT optional; the other columns
    // are required.
    TField *countField = lists.FindField(QStringLiteral("COUNT"));

    for (const ServiceList &list : service) {
        if (locateId(lists, list.Id)) {
            // Posting only on a difference avoids needless writes. This comparison respects case,
            // so "news" is corrected to "News".
            if (field(lists, "EMAIL_SYNC_NAME")->AsString() != list.Name) {
                lists.Edit();
                field(lists, "EMAIL_SYNC_NAME")->SetAsString(list.Name);
                lists.Post();
            }
            continue;
        }
        bool joined = false;
        // A row may be taken over by name only if its identifier is unknown to the service. Say
        // the service has "News" with id 9: a saved "news" with id 5 becomes "News" with id 9 if
        // the service has no 5. If 5 still exists there, the row belongs to that list and is
        // passed over. Once taken over, the row carries a known identifier, so a second list of
        // the same name cannot claim it.
        for (lists.First(); !lists.Eof(); lists.Next()) {
            if (field(lists, "EMAIL_SYNC_NAME")
                        ->AsString()
                        .compare(list.Name, Qt::CaseInsensitive) == 0 &&
                !serviceIds.contains(field(lists, "EMAIL_SYNC_LIST_ID")->AsString())) {
                lists.Edit();
                field(lists, "EMAIL_SYNC_LIST_ID")->SetAsString(list.Id);
                field(lists, "EMAIL_SYNC_NAME")->SetAsString(list.Name);
                lists.Post();
                joined = true;
                break;
            }
        }
        if (joined)
            continue;
        // Neither identifier nor name matched. The count is stored only for such new rows, and a
        // null count is left unset.
        lists.Append();
        field(lists, "EMAIL_SYNC_LIST_ID")->SetAsString(list.Id);
        field(lists, "EMAIL_SYNC_NAME")->SetAsString(list.Name);
        if (countField && !list.Count.isNull())
            countField->SetValue(list.Count);
        lists.Post();
    }

    // Rows the service does not know get a list of their own, in name order.
    QList<QPair<QString, int>> missing;
    // Rows joined or added above now carry known identifiers and are not collected. Keys are
    // gathered before any list is created, because locateKey moves the cursor during the next
    // loop.
    for (lists.First(); !lists.Eof(); lists.Next())
        if (!serviceIds.contains(field(lists, "EMAIL_SYNC_LIST_ID")->AsString()))
            missing.append({field(lists, "EMAIL_SYNC_NAME")->AsString(),
                            field(lists, "EMAIL_SYNC_LISTS_TABLE_ID")->AsInteger()});
    // Pairs compare by name and then by key, so ("News", 7) comes before ("News", 9).
    std::sort(missing.begin(), missing.end());
    for (const auto &[name, key] : missing) {
        if (!locateKey(lists, key))
            continue;
        try {
            const std::unique_ptr<TJSONObject> created = provider.CreateList(name);
            const QString id = JsonGetString(created.get(), QStringLiteral("id"));
            // Checked before Edit, so an answer without an identifier never reaches the row.
            if (id.isEmpty())
                throw EEmailProviderError(syncmsg::SNoListId.arg(name, created->ToJSON()));
            lists.Edit();
            field(lists, "EMAIL_SYNC_LIST_ID")->SetAsString(id);
            lists.Post();
        } catch (const EEmailProviderCancelled &) {
            // The user stopped the refresh: no further list is asked for.
            lists.Cancel();
            // Handlers are tried in order, so this one has to stay ahead of the general one below,
            // which logs and goes on to the next name.
            throw;
        } catch (const Exception &e) {
            // Drops an edit that failed half way, before the next locateKey moves off the row.
            lists.Cancel();
            if (log)
                log(syncmsg::SCouldntCreateList + QStringLiteral(" \"") + name +
                    QStringLiteral("\": ") + e.Message());
        }
    }
}

QString UpdateThisList(TEmailProvider &provider, const TSyncListRow &row, TClientDataSet &updateCds,
                       const TSyncUpdateContext &context)
{
    if (row.QueryFile.trimmed().isEmpty())
        throw Exception(syncmsg::SNoQueryFile);
    // Rows left from an earlier update would otherwise count towards the limit and be uploaded
    // again.
    if (updateCds.Active())
        updateCds.EmptyDataSet();
    // An unset QuerySQL is treated like a file that cannot be loaded, since calling an empty
    // std::function would throw.
    const QString sql = context.QuerySQL ? context.QuerySQL(row.QueryFile) : QString();
    if (sql.trimmed().isEmpty())
        throw Exception(syncmsg::SCannotLoadQuery + row.QueryFile);

    // The members' keys in the query's order.
    QList<int> keys;
    {
        TLiteQuery query;
        query.SetDatabaseName(context.DatabaseName);
        query.SQL().SetText(sql);
        query.Open();
        TField *key = query.FieldByName(QStringLiteral("Member_Table_ID"));
        for (; !query.Eof(); query.Next())
            keys.append(key->AsInteger());
        query.Close();
    }
    // The maximum is the number of keys, not of accepted members; the loop below steps for skipped
    // keys too, so the bar reaches its end.
    if (context.ProgressStart)
        context.ProgressStart(int(keys.size()));

    struct Member
    {
        QString Email, Last, First;
    };
    TUpdateCDSFields fields;
    // The fields are looked up once for all rows: a TField writes to whichever row is current, so
    // the same pointers serve after each Append.
    provider.GetUpdateCDSLists(updateCds, fields);
    TField *syncId = updateCds.FieldByName(QStringLiteral("EmailSyncID"));
    // With 450 keys the chunks hold 200, 200 and 50, as mid() stops at the end of the list. Marker
    // numbers start again at K0 in each chunk.
    for (qsizetype start = 0; start < keys.size(); start += MemberChunk) {
        const QList<int> chunk = keys.mid(start, MemberChunk);
        QStringList marks;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            marks << QStringLiteral(":K%1").arg(i);
        // An "in" query promises no row order, so members are held by key and the loop over the
        // chunk restores the order of the query.
        QHash<int, Member> members;
        TLiteQuery read;
        read.SetDatabaseName(context.DatabaseName);
        read.SQL().SetText(SMembersOfKeys.arg(marks.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            read.ParamByName(QStringLiteral("K%1").arg(i)).SetAsInteger(chunk[i]);
        read.Open();
        for (; !read.Eof(); read.Next())
            members.insert(read.Fields()[0]->AsInteger(),
                           {read.Fields()[1]->AsString().trimmed(), read.Fields()[2]->AsString(),
                            read.Fields()[3]->AsString()});
        read.Close();
        for (const int key : chunk) {
            if (context.ProgressStep)
                context.ProgressStep();
            const auto found = members.constFind(key);
            // Keys without a member row, or whose trimmed address is empty or invalid, are left
            // out without an error.
            if (found == members.constEnd() || found->Email.isEmpty() || !ValidEMail(found->Email))
                continue;
            updateCds.Append();
            // This is the saved row's table key, not the service's identifier; ListID is filled in
            // below, once the new list exists.
            syncId->SetAsString(QString::number(row.RowKey));
            fields.EmailAddress->SetAsString(found->Email);
            fields.LastName->SetAsString(found->Last);
            fields.FirstName->SetAsString(found->First);
            fields.MemberTableID->SetAsString(QString::number(key));
            updateCds.Post();
        }
    }
    // Checked before the service list is touched, so a refusal leaves it as it was.
    if (updateCds.RecordCount() > MaxListContacts)
        throw Exception(syncmsg::SMaxRecords);

    // A blank identifier means there is no service list to delete, so the row goes straight to
    // creation.
    if (!row.ListId.trimmed().isEmpty())
        provider.DeleteList(row.ListId);
    const std::unique_ptr<TJSONObject> created = provider.CreateList(row.Name);
    const QString newId = JsonGetString(created.get(), QStringLiteral("id"));
    if (newId.isEmpty())
        throw EEmailProviderError(syncmsg::SNoListId.arg(row.Name, created->ToJSON()));
    {
        // Stored before the upload, so that if the upload fails the row already names the new list
        // and not the deleted one.
        TLiteQuery store;
        store.SetDatabaseName(context.DatabaseName);
        store.SQL().SetText(SStoreListId);
        store.ParamByName(QStringLiteral("LIST_ID")).SetAsString(newId);
        store.ParamByName(QStringLiteral("ROW_KEY")).SetAsInteger(row.RowKey);
        store.ExecSQL();
    }
    TField *listId = updateCds.FieldByName(QStringLiteral("ListID"));
    for (updateCds.First(); !updateCds.Eof(); updateCds.Next()) {
        updateCds.Edit();
        listId->SetAsString(newId);
        updateCds.Post();
    }
    // When no member was accepted there is nothing to upload; the new list stays empty and its
    // identifier is still returned.
    if (!updateCds.IsEmpty())
        provider.UpdateList(newId, updateCds);
    return newId;
}

} // namespace email_sync
