/*
 * Folds one member's rows into another's inside a single transaction. MergeMembers runs a Merger,
 * which moves the random-key tables in bulk, then the detail tables row by row, then writes notes
 * and finally deletes or deactivates the source. Rows that cannot move, and the counts of those
 * that did, gather in one result, and the note text is built from it, so the notes must follow the
 * tables. The free functions supply the table lists and filter them against the catalogue; a
 * caller does that before filling the request.
 */
#include "members/core/MemberMergeRules.h"

#include "data/core/zbvGenerators.h"
#include "data/core/zbvSecurityBits.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <memory>
#include <vector>

namespace members {

namespace mergemsg = membermerge_messages;
namespace mergesql = membermerge_sql;

namespace {

const QString SMemberTableID = QStringLiteral("MEMBER_TABLE_ID");
// Looked up in the catalogue by newNoteKey, whose NEXT VALUE statement spells the same name out
// again; the two must stay equal.
const QString SNoteGenerator = QStringLiteral("NOTE_TABLE_ID");

using Params = std::vector<std::pair<QString, Variant>>;

// Returns the query prepared but not run, so the caller chooses between Open and ExecSQL. The text
// is set before the values because parameters are found by their names in it.
std::unique_ptr<TSQLQuery> statement(TSQLConnection &Connection, const QString &SQL,
                                     const Params &Values)
{
    auto query = std::make_unique<TSQLQuery>();
    query->SetSQLConnection(&Connection);
    query->SQL().SetText(SQL);
    for (const auto &[name, value] : Values)
        query->ParamByName(name).SetValue(value);
    return query;
}

// The number returned is the affected row count, which moveAllRows reports as rows moved.
int execute(TSQLConnection &Connection, const QString &SQL, const Params &Values)
{
    return statement(Connection, SQL, Values)->ExecSQL();
}

/// A listed table name in SQL text. The lists spell names as the catalogue keeps unquoted
/// names, in any case, so they are compared and written in capitals.
QString tableIdentifier(const QString &Table)
{
    // Quoted names are case-sensitive in the engine, so Member_Skill must become MEMBER_SKILL
    // before it is quoted or the table would not be found.
    return fb::quoteIdentifier(Table.toUpper());
}

/// The first column of every row.
QList<Variant> firstColumn(TSQLConnection &Connection, const QString &SQL, const Params &Values)
{
    // An empty list means no rows, so callers test isEmpty before front unless the statement must
    // give a row. Further columns are ignored: SWebUsers selects three, and only the account name
    // is read.
    auto query = statement(Connection, SQL, Values);
    QList<Variant> values;
    for (query->Open(); !query->Eof(); query->Next())
        values << query->Fields().Fields(0)->Value();
    return values;
}

/// True when the exception is the engine refusing a row's move because the destination already
/// holds a row with the same key; such a row is removed instead. Any other failure (a lock held
/// by another workstation, a lost connection) ends the merge.
bool isDuplicateKey()
{
    // Reads the exception being handled, so it gives a meaningful answer only inside a catch
    // block. The connection must also still be usable, because the caller goes on to roll back a
    // savepoint and delete the row over it.
    const fb::Error *error = engineError(std::current_exception());
    return error && error->isUniqueViolation() && error->connectionUsable();
}

// Carries one merge from start to end. The request and hooks are held by reference and must
// outlive the object; the result and the position accumulate, so an object serves for one run
// only.
class Merger
{
public:
    Merger(TSQLConnection &Connection, const TMemberMergeRequest &Request,
           const TMemberMergeHooks &Hooks)
        : m_c(Connection), m_r(Request), m_h(Hooks)
    {
    }

    TMemberMergeResult run()
    {
        // Opened before the first change, so that leaving by an exception at any later point, a
        // cancel included, undoes all the work.
        TransactionScope unit(m_c);
        for (const QString &table : m_r.RandomKeyDetailTableList) {
            step(mergemsg::SMergingTable + table);
            processTable(table, [&] { moveAll(table); });
        }
        for (const QString &table : m_r.DetailTableList) {
            step(mergemsg::SMergingTable + table);
            // The comparison is case-sensitive, so the list must spell the name WEB_USER for the
            // accounts to be handled specially. This branch does not go through processTable, so
            // the two table hooks are not called for it.
            if (table == mergesql::SWebUserTable)
                mergeWebAccounts();
            else
                processTable(table, [&] { moveRows(table); });
        }
        step(mergemsg::SCreatingNotes);
        // Must come after the tables: the text names the rows removed there, and a note put on the
        // source before MEMBER_NOTE is processed would move to the destination with the rest.
        writeNotes();
        step(QString());
        // Runs before the commit and while the source member still exists, so an exception thrown
        // here cancels the whole merge.
        if (m_h.DoAdditionalProcessing)
            m_h.DoAdditionalProcessing();
        step(QString());
        // Last, since rows still tied to the member could be lost or block the delete. Both
        // statements take the same single parameter, which is why sourceKey serves either.
        execute(m_c, m_r.DeleteSource ? mergesql::SDeleteMember : mergesql::SInactivate,
                sourceKey());
        unit.commit();
        return m_result;
    }

private:
    Params sourceKey() const
    {
        return {{QStringLiteral("Member_Table_ID"), Variant(m_r.SourceMemberTableID)}};
    }

    // Reports the position before counting it, so the first call passes 0. With 2 random-key and 3
    // detail tables the tables take 0 to 4, the notes 5, the additional step 6 and the source 7.
    // Without a Progress hook the merge cannot be cancelled, but the count still advances.
    void step(const QString &Caption)
    {
        if (m_h.Progress && !m_h.Progress(m_position, Caption))
            Abort();
        ++m_position;
    }

    // If the work throws, the after hook is skipped and the exception goes on to end the merge.
    template <class F> void processTable(const QString &Table, F &&Work)
    {
        if (m_h.BeforeProcessTable)
            m_h.BeforeProcessTable(Table);
        Work();
        if (m_h.AfterProcessTable)
            m_h.AfterProcessTable(Table);
    }

    // One statement for all rows, without a savepoint: a single row that is refused fails the
    // whole update and ends the merge. That is why tables whose key may clash belong in the detail
    // list.
    int moveAllRows(const QString &Table)
    {
        return execute(m_c,
                       QStringLiteral("UPDATE ") + tableIdentifier(Table) +
                           QStringLiteral(" SET MEMBER_TABLE_ID = :DEST WHERE MEMBER_TABLE_ID = "
                                          ":SRC"),
                       {{QStringLiteral("DEST"), Variant(m_r.DestinationMemberTableID)},
                        {QStringLiteral("SRC"), Variant(m_r.SourceMemberTableID)}});
    }

    // A table listed twice gets two entries in Moved, the second normally with 0, since no source
    // rows are left.
    void moveAll(const QString &Table)
    {
        m_result.Moved.append(qMakePair(Table, moveAllRows(Table)));
    }

    /// Moves the source's rows one by one, identified by the table's primary key; a row whose
    /// key the destination already holds is removed and remembered for the note. A table without a
    /// primary key has no row that a key could stop, so it moves as a whole.
    void moveRows(const QString &Table)
    {
        const QStringList keys = m_c.GetPrimaryKeyColumns(Table.toUpper());
        if (keys.isEmpty()) {
            moveAll(Table);
            return;
        }
        // Each key column gets a numbered parameter: keys A and B give A = :K0 AND B = :K1, with
        // the names quoted. Numbering avoids building parameter names from column names.
        const QString table = tableIdentifier(Table);
        QString where;
        for (int i = 0; i < keys.size(); ++i)
            where += (i ? QStringLiteral(" AND ") : QString()) + fb::quoteIdentifier(keys[i]) +
                     QStringLiteral(" = :K") + QString::number(i);
        QStringList columns;
        for (const QString &key : keys)
            columns << fb::quoteIdentifier(key);
        // The columns are selected in the order of the key list, so value i of a row belongs to
        // parameter Ki.
        auto select = statement(m_c,
                                QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM ") + table +
                                    QStringLiteral(" WHERE MEMBER_TABLE_ID = :SRC"),
                                {{QStringLiteral("SRC"), Variant(m_r.SourceMemberTableID)}});
        // All keys are read and the query closed before anything is changed, because the updates
        // alter the very column this query filters on.
        std::vector<std::vector<Variant>> rows;
        for (select->Open(); !select->Eof(); select->Next()) {
            std::vector<Variant> row;
            for (int i = 0; i < keys.size(); ++i)
                row.push_back(select->Fields().Fields(i)->Value());
            rows.push_back(std::move(row));
        }
        select->Close();

        // When MEMBER_TABLE_ID is itself part of the key, the WHERE clause needs the old value and
        // SET the new one; DEST and the K parameters keep them apart.
        const QString update = QStringLiteral("UPDATE ") + table +
                               QStringLiteral(" SET MEMBER_TABLE_ID = :DEST WHERE ") + where;
        const QString remove =
            QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where;
        int moved = 0;
        for (const std::vector<Variant> &row : rows) {
            Params rowKey;
            for (size_t i = 0; i < row.size(); ++i)
                rowKey.emplace_back(QStringLiteral("K") + QString::number(i), row[i]);
            if (moveRow(update, rowKey)) {
                ++moved;
                continue;
            }
            // The refused update was rolled back, so the row still has its old key and the same
            // values find it.
            execute(m_c, remove, rowKey);
            m_result.Removed.append(TMergeRemovedRow{Table, keyText(keys, row)});
        }
        // Counts only rows that moved. Of 5 source rows with 2 clashes, Moved records 3 and
        // Removed gains 2 entries.
        m_result.Moved.append(qMakePair(Table, moved));
    }

    // Returns false only for a duplicate key; other failures propagate. RowKey is taken by value
    // because DEST is added to it, while the caller reuses its own copy for the DELETE, which has
    // no such parameter.
    bool moveRow(const QString &Update, Params RowKey)
    {
        // A savepoint for each row lets one refused update be undone without losing the rows moved
        // before it.
        SavepointScope row(m_c);
        RowKey.emplace_back(QStringLiteral("DEST"), Variant(m_r.DestinationMemberTableID));
        try {
            execute(m_c, Update, RowKey);
        } catch (const Exception &) {
            if (!isDuplicateKey())
                throw;
            row.rollback();
            return false;
        }
        row.commit();
        return true;
    }

    // Leaves out MEMBER_TABLE_ID, which would only repeat the source's number. Keys
    // MEMBER_TABLE_ID and CODE with values 12 and 7 give "CODE=7"; a key of MEMBER_TABLE_ID alone
    // gives an empty text, and the note then shows just the table name.
    static QString keyText(const QStringList &Keys, const std::vector<Variant> &Row)
    {
        QStringList parts;
        for (int i = 0; i < Keys.size(); ++i)
            if (Keys[i].compare(SMemberTableID, Qt::CaseInsensitive) != 0)
                parts << Keys[i] + u'=' + Row[size_t(i)].toString();
        return parts.join(QStringLiteral(", "));
    }

    // Looks at the accounts of both members together, so that the destination ends with one. A
    // single account is assigned to the destination and counted as 1 even if it was already there;
    // with none, 0 is recorded.
    void mergeWebAccounts()
    {
        QStringList accounts;
        for (const Variant &name :
             firstColumn(m_c, mergesql::SWebUsers,
                         {{QStringLiteral("DMTID"), Variant(m_r.DestinationMemberTableID)},
                          {QStringLiteral("SMTID"), Variant(m_r.SourceMemberTableID)}}))
            accounts << name.toString();
        int moved = 0;
        if (accounts.size() == 1) {
            giveToDestination(accounts.front());
            moved = 1;
        } else if (accounts.size() > 1) {
            moved = keepLatestAccount(accounts);
        }
        m_result.Moved.append(qMakePair(mergesql::SWebUserTable, moved));
    }

    // Also records the account as kept, so callers use it only for the account that finally stays.
    void giveToDestination(const QString &Account)
    {
        execute(m_c, mergesql::SMoveWebUser,
                {{QStringLiteral("MTID"), Variant(m_r.DestinationMemberTableID)},
                 {QStringLiteral("CORRECT_WEB_USER_NAME"), Variant(Account)}});
        m_result.KeptWebUser = Account;
    }

    /// The account used last stays and goes to the destination; the others are deleted and
    /// their session history goes to the kept one. Without any session nothing changes.
    int keepLatestAccount(const QStringList &Accounts)
    {
        // Without session history there is no way to rank the accounts, so none is touched.
        if (!IsMergeTable(m_c, mergesql::SSessionTable))
            return 0;
        QString kept;
        TDateTime latest(0.0);
        QStringList discarded;
        // One pass keeps the best account so far and discards the one it replaces. With logins A
        // on day 10, B on day 30 and C never, A is kept first, B then displaces it, and C is
        // discarded: B stays, A and C go. The comparison is strict, so on equal times the account
        // listed first stays.
        for (const QString &account : Accounts) {
            auto session = statement(m_c, mergesql::SLatestSession,
                                     {{QStringLiteral("web_user_name"), Variant(account)}});
            session->Open();
            TField *login =
                session->Eof() ? nullptr : session->FieldByName(QStringLiteral("LOGIN_TIME"));
            if (login && !login->IsNull() && login->AsDateTime() > latest) {
                if (!kept.isEmpty())
                    discarded << kept;
                kept = account;
                latest = login->AsDateTime();
            } else {
                discarded << account;
            }
        }
        // No account had a usable login time. Returning before the deletions matters, because by
        // now every account is in the discarded list.
        if (kept.isEmpty())
            return 0;
        for (const QString &account : discarded) {
            execute(m_c, mergesql::SDeleteWebUser,
                    {{QStringLiteral("WEB_USER_NAME"), Variant(account)}});
            execute(m_c, mergesql::SMoveSessions,
                    {{QStringLiteral("Correct_Web_User"), Variant(kept)},
                     {QStringLiteral("Incorrect_Web_User"), Variant(account)}});
        }
        giveToDestination(kept);
        m_result.DiscardedWebUsers = discarded;
        // One account was assigned, however many were discarded; those are reported separately.
        return 1;
    }

    void writeNotes()
    {
        // The text is stored in the result even when neither note is inserted, so the caller can
        // still show it.
        m_result.Note =
            MergeNoteText(m_r.SourceMemberID, m_r.DestinationMemberID, m_result.Removed);
        // A deleted source gets no note whatever DoNoteOnSource says, since the note would belong
        // to a member about to go.
        if (m_r.DoNoteOnSource && !m_r.DeleteSource)
            insertNote(m_r.SourceMemberTableID, QStringLiteral("T"));
        if (m_r.DoNoteOnDestination)
            insertNote(m_r.DestinationMemberTableID, QStringLiteral("F"));
    }

    // Prefers the database's generator and falls back to random keys when the catalogue does not
    // list it.
    int newNoteKey()
    {
        // RDB$DATABASE holds exactly one row, so the NEXT VALUE query gives one value and front is
        // valid.
        if (!firstColumn(m_c,
                         QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                                        ":NAME"),
                         {{QStringLiteral("NAME"), Variant(SNoteGenerator)}})
                 .isEmpty())
            return firstColumn(m_c,
                               QStringLiteral("SELECT NEXT VALUE FOR NOTE_TABLE_ID FROM "
                                              "RDB$DATABASE"),
                               {})
                .front()
                .toInt();
        int key = 0;
        // Draws again until no note has the key. The second note of a merge also sees the first
        // one's key, as both are in the same transaction.
        do {
            key = GetRandom();
        } while (!firstColumn(m_c,
                              QStringLiteral("SELECT 1 FROM MEMBER_NOTE WHERE NOTE_TABLE_ID = "
                                             ":KEY"),
                              {{QStringLiteral("KEY"), Variant(key)}})
                      .isEmpty());
        return key;
    }

    void insertNote(int MemberTableID, const QString &Hot)
    {
        execute(m_c, mergesql::SInsertNote,
                {{QStringLiteral("NOTE_TABLE_ID"), Variant(newNoteKey())},
                 {SMemberTableID, Variant(MemberTableID)},
                 {QStringLiteral("NOTE_DATE"), Variant(m_r.Now)},
                 {QStringLiteral("NOTE_TYPE_CODE"), Variant(m_r.NoteTypeCode)},
                 {QStringLiteral("NOTE"), Variant(m_result.Note)},
                 {QStringLiteral("PRIORITY"), Variant(QStringLiteral("T"))},
                 {QStringLiteral("HOT"), Variant(Hot)},
                 {QStringLiteral("STAFF_CODE"), Variant(m_r.StaffCode)}});
    }

    TSQLConnection &m_c;
    const TMemberMergeRequest &m_r;
    const TMemberMergeHooks &m_h;
    // Filled while the merge runs and returned only after the commit; when the merge fails the
    // caller gets the exception and no partial result.
    TMemberMergeResult m_result;
    int m_position = 0;
};

QStringList tableList(std::initializer_list<const char *> Names)
{
    QStringList list;
    for (const char *name : Names)
        list << QString::fromLatin1(name);
    return list;
}

} // namespace

// Counts catalogue entries that are not views. The name is capitalised here, so callers may pass
// any case.
bool IsMergeTable(TSQLConnection &Connection, const QString &TableName)
{
    const QList<Variant> count =
        firstColumn(Connection, mergesql::STableExists,
                    {{QStringLiteral("TableName"), Variant(TableName.toUpper())}});
    return !count.isEmpty() && count.front().toInt() > 0;
}

// Built once, on the first call, and shared afterwards. Member_Office is listed twice; its second
// pass finds no source rows and moves 0. WEB_USER must keep its capitals, because Merger::run
// compares it exactly.
const QStringList &BaseDetailTables()
{
    static const QStringList tables = tableList({"Member_Skill",
                                                 "Member_Committee",
                                                 "Member_Event",
                                                 "Member_Office",
                                                 "Member_Code",
                                                 "Member_Division",
                                                 "Member_Office",
                                                 "Qualified_Books",
                                                 "Applicant_Skill",
                                                 "Applicant_Condition",
                                                 "Member_Union",
                                                 "Member_Other",
                                                 "Job_Applicant",
                                                 "Member_Payment_Date",
                                                 "Student",
                                                 "Member_Class",
                                                 "Member_Evaluation",
                                                 "APPLICANT_AVAILABILITY",
                                                 "AUTO_ACTIVITY_ERROR",
                                                 "AUTO_AUDIT_DETAIL",
                                                 "CERT_LETTER",
                                                 "EMPLOYER_EXCLUSION",
                                                 "LAST_ACTIVITY_VALUE",
                                                 "MEMBER_BINARY",
                                                 "MEMBER_CLASS_EVALUATION",
                                                 "MEMBER_HISTORY",
                                                 "MEMBER_MEETING",
                                                 "MEMBER_PHONE",
                                                 "MEMBER_WORK",
                                                 "PREVENT_REG_BOOK",
                                                 "REGISTRATION_METHOD",
                                                 "REQUEST_APPLICANT",
                                                 "SCHEDULED_STATUS_CHANGE",
                                                 "STEWARD",
                                                 "WEB_USER"});
    return tables;
}

const QStringList &EditionDetailTables()
{
    // After the listed ones, this program's own member tables with natural keys: endorsements,
    // sailing documents, tax and next-of-kin rows, class attendance, event attendance and
    // grievance participation would otherwise go with the deleted source.
    static const QStringList tables =
        tableList({"Applicant_Status_Changes", "Member_Classification", "Member_License",
                   "MEMBER_ENDORSEMENT", "SAILING_DOCUMENTS", "MEMBER_W4_TAX", "MEMBER_NEXT_OF_KIN",
                   "EMAIL_VALIDATION", "MEMBER_SESSION", "MEMBER_EVENT_ATTENDANCE", "GRIEVANT"});
    return tables;
}

// Task and TASK name the same table once capitalised, so the later entry finds nothing left to
// move.
const QStringList &BaseRandomKeyTables()
{
    static const QStringList tables = tableList({"Member_Transaction",
                                                 "Charge",
                                                 "Charge_Item",
                                                 "Task",
                                                 "Document",
                                                 "Job_Referral_Registration",
                                                 "Applicant_note",
                                                 "Employment_History",
                                                 "Registration_Activity",
                                                 "Registration_Penalty",
                                                 "Member_Note",
                                                 "Apprentice_Applicant",
                                                 "Apprentice_Application",
                                                 "APPLICANT_NOTE_EVENT",
                                                 "APPLICANT_STATUS_CHANGES",
                                                 "CONTACT",
                                                 "EMPLOYER_CONTACT",
                                                 "JOB_REQUEST",
                                                 "MEMBER_CHECK",
                                                 "MEMBER_RELATION",
                                                 "OFFER_HISTORY",
                                                 "TASK",
                                                 "FORMSTACK_DATA"});
    return tables;
}

// APPLICANT_AVAILABILITY is also in the base detail list. When a request has it in both, the bulk
// update comes first and the row-by-row pass finds no source rows.
const QStringList &EditionRandomKeyTables()
{
    static const QStringList tables = tableList(
        {"Member_Activity", "Member_Qualification", "Member_ZCARD", "Working_Fee", "APPR_HOURS",
         "MEMBER_TICKET", "MEMBER_TRADE", "MEMBER_TRAINING", "APPR_NOTE", "APPR_TRANSACTION",
         "APPLICANT_AVAILABILITY",
         // This program's own member tables with their own keys: courses, PRO rows,
         // letters, contribution-fund and vacation-dues money, audit and
         // payment-applier history, which would otherwise stay behind the deleted
         // source.
         "MEMBER_COURSE", "PRO_REGISTRATION", "PRO_ASSIGNMENTS", "MEMBER_LETTER", "PCF_RECEIPT",
         "MEMBER_VACATION_DUES_PAYMENT", "AUDIT_MAIN", "APPLIED_PAYMENT_UNDO", "BATCH_ERROR"});
    return tables;
}

// Asks the catalogue up to twice for each entry and keeps the entry's own spelling, which later
// appears in captions, hooks and the note.
QStringList ExistingTables(TSQLConnection &Connection, const QStringList &Tables)
{
    QStringList existing;
    for (const QString &table : Tables) {
        if (!IsMergeTable(Connection, table))
            continue;
        const QList<Variant> keyed =
            firstColumn(Connection, mergesql::SHasMemberKey,
                        {{QStringLiteral("TableName"), Variant(table.toUpper())}});
        if (!keyed.isEmpty() && keyed.front().toInt() > 0)
            existing << table;
    }
    return existing;
}

// Opens no transaction scope of its own; to be undone together with a merge, it has to run within
// it, from DoAdditionalProcessing on the same connection.
void DeleteChargeStatus(TSQLConnection &Connection, int SourceMemberTableID)
{
    if (IsMergeTable(Connection, QStringLiteral("MEMBER_CHARGE_STATUS")))
        execute(Connection, mergesql::SDeleteChargeStatus,
                {{QStringLiteral("Member_Table_ID"), Variant(SourceMemberTableID)}});
}

// The three extra steps are the notes, the additional processing and the source's removal,
// matching the step calls in Merger::run. A step added there must be added here. Lists of 4 and 6
// tables give 13.
int MergeProgressMax(const TMemberMergeRequest &Request)
{
    return int(Request.RandomKeyDetailTableList.size() + Request.DetailTableList.size()) + 3;
}

// With IDs 100 and 200 and nothing removed, the note is "Duplicate record for 100 was merged into
// corrected record 200." Two removed rows add, for example, "Member_Skill (CODE=7); Student."
// after the introductory words, which bring their own leading space.
QString MergeNoteText(const QString &SourceMemberID, const QString &DestinationMemberID,
                      const QList<TMergeRemovedRow> &Removed)
{
    QString note = mergemsg::SNoteStart + SourceMemberID + mergemsg::SNoteMiddle +
                   DestinationMemberID + QStringLiteral(".");
    if (Removed.isEmpty())
        return note;
    QStringList rows;
    for (const TMergeRemovedRow &row : Removed)
        rows << (row.Key.isEmpty() ? row.Table : row.Table + QStringLiteral(" (") + row.Key + u')');
    return note + mergemsg::SRemovedRows + u' ' + rows.join(QStringLiteral("; ")) + u'.';
}

// Source and destination must be different members, since the source is deleted or deactivated at
// the end.
TMemberMergeResult MergeMembers(TSQLConnection &Connection, const TMemberMergeRequest &Request,
                                const TMemberMergeHooks &Hooks)
{
    return Merger(Connection, Request, Hooks).run();
}

} // namespace members
