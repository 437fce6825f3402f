/*
 * Matches the lines of a payment import file to members and posts the ticked ones as payments.
 * Matching gathers the distinct keys of the lines per division, reads the members for them in
 * blocks or a whole division at a time, and copies the data of a single match into its line. A
 * line stays ticked when it has one member, could be read whole, has an amount and equals no
 * posted payment. Posting then takes the ticked lines in one transaction with a savepoint per
 * line, so a failing line is undone alone. Matching must come first, because posting skips a line
 * without a member key. The prepared look-ups are kept in slots of the store and reused from call
 * to call.
 */
#include "dues/batches/PaymentImportStore.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/engine/StoreFields.h"
#include "framework/core/GenutilGovId.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/TransactionScope.h"

#include <QMap>
#include <algorithm>
#include <limits>
#include <optional>

namespace dues {

namespace {

const QString SImportActivityNote = QStringLiteral("Import");
const QString SStatusActive = QStringLiteral("A");
const QString SStatusProbation = QStringLiteral("P");
const QString STrue = QStringLiteral("T");
const QString SFalse = QStringLiteral("F");

// The look-ups take their switches as the texts "T" and "F", not as booleans.
void setFlag(TLiteQuery &query, const char *name, bool value)
{
    query.ParamByName(QLatin1String(name)).SetAsString(value ? STrue : SFalse);
}

// An invalid date, such as an empty paid-from column, becomes a default TDateTime instead of going
// through the conversion.
TDateTime day(const QDate &date)
{
    return date.isValid() ? TDateTime::fromDate(date) : TDateTime();
}

} // namespace

PaymentImportStore::PaymentImportStore(TDataForm *Module) : m_module(Module) {}

PaymentImportStore::~PaymentImportStore() = default;

// Prepares the statement on first use and keeps it in Slot; later calls just close it, so new
// parameters can be set. Callers of one slot share one cursor: asking for it again ends a reading
// still under way.
TLiteQuery &PaymentImportStore::query(std::unique_ptr<TLiteQuery> &Slot, const QString &Sql)
{
    if (!Slot) {
        Slot = storefields::MainQuery(Sql);
        Slot->Prepare();
    }
    Slot->Close();
    return *Slot;
}

namespace {

// The block statements are built with exactly this many keys, so one prepared statement serves
// full and short blocks alike.
constexpr int KeysPerBlock = ImportKeysPerBlock;

/// The member columns of a look-up, found once per cursor rather than by name per row. The
/// block look-ups have no employer's name.
class MemberColumns
{
public:
    // Build this after the query is opened, as find and findByKey do. A column the query lacks
    // gives a null pointer, which reads as an empty text or 0 further down.
    explicit MemberColumns(const TDataSet &Query)
        : m_key(Query.FindField(QStringLiteral("MATCH_KEY"))),
          m_table(Query.FindField(QStringLiteral("MEMBER_TABLE_ID"))),
          m_status(Query.FindField(QStringLiteral("MEMBER_STATUS_CODE"))),
          m_id(Query.FindField(QStringLiteral("MEMBER_ID"))),
          m_checkOff(Query.FindField(QStringLiteral("DUES_CHECK_OFF"))),
          m_employer(Query.FindField(QStringLiteral("EMPLOYER_CODE"))),
          m_last(Query.FindField(QStringLiteral("LAST_NAME"))),
          m_first(Query.FindField(QStringLiteral("FIRST_NAME"))),
          m_employerName(Query.FindField(QStringLiteral("EMPLOYER_NAME")))
    {
    }
    QString Key() const { return text(m_key); }
    ImportMember Member() const
    {
        ImportMember m;
        // A missing or null key becomes 0, which the duplicate check and Post both treat as no
        // member.
        m.MemberTableID = m_table && !m_table->IsNull() ? m_table->AsInteger() : 0;
        m.StatusCode = text(m_status);
        m.MemberID = text(m_id);
        m.DuesCheckOff = text(m_checkOff);
        m.EmployerCode = text(m_employer);
        m.LastName = text(m_last);
        m.FirstName = text(m_first);
        m.EmployerName = text(m_employerName);
        return m;
    }

private:
    static QString text(const TField *Field)
    {
        return Field ? Field->AsString().trimmed() : QString();
    }
    const TField *m_key, *m_table, *m_status, *m_id, *m_checkOff, *m_employer, *m_last, *m_first,
        *m_employerName;
};

/// ":K0, :K1, ..." for a block statement.
QString keyList(int Count)
{
    // For a count of 3 the result is ":K0, :K1, :K2"; the names must agree with those of keyName,
    // through which the values are set.
    QStringList names;
    for (int i = 0; i < Count; ++i)
        names << QStringLiteral(":K%1").arg(i);
    return names.join(QStringLiteral(", "));
}

/// The engine compares texts as if the shorter were padded with blanks.
QString matchKey(QString Key)
{
    // Hash keys compare exactly, so "AB  " must become "AB" to meet the same key from the file.
    // Leading blanks stay, as they count in the comparison.
    while (Key.endsWith(u' '))
        Key.chop(1);
    return Key;
}

/// "K0" ... of a block's parameters.
const QString &keyName(int Index)
{
    // The list is built on the first call and lives on, so the returned reference stays valid.
    // Index must be below KeysPerBlock.
    static const QStringList names = [] {
        QStringList list;
        for (int i = 0; i < KeysPerBlock; ++i)
            list << QStringLiteral("K%1").arg(i);
        return list;
    }();
    return names.at(Index);
}

} // namespace

// The caller sets the parameters beforehand. The query is closed again at the end, which leaves a
// shared slot ready for its next use.
std::vector<ImportMember> PaymentImportStore::find(TLiteQuery &Query)
{
    std::vector<ImportMember> members;
    Query.Open();
    const MemberColumns columns(Query);
    for (; !Query.Eof(); Query.Next())
        members.push_back(columns.Member());
    Query.Close();
    return members;
}

// Members with the same key gather under one entry; more than one there is what MatchLines later
// reports as an ambiguous match.
QHash<QString, std::vector<ImportMember>> PaymentImportStore::findByKey(TLiteQuery &Query)
{
    QHash<QString, std::vector<ImportMember>> members;
    Query.Open();
    const MemberColumns columns(Query);
    for (; !Query.Eof(); Query.Next())
        members[matchKey(columns.Key())].push_back(columns.Member());
    Query.Close();
    return members;
}

namespace {

/// A statement run straight on the engine, on the main connection and in the transaction its
/// queries read in now: for reads of many rows, without a dataset's cost per row and per open.
class EngineStatement
{
public:
    // Joins the transaction that is current on the main connection, so it sees what the queries
    // around it see. With none current it takes a read transaction and holds on to it for its own
    // lifetime.
    explicit EngineStatement(const QString &Sql)
    {
        TDatabase *database = Session.FindDatabase(MainConnectionDatabaseName);
        if (!database)
            throw Exception(
                QStringLiteral("Database %1 not found").arg(MainConnectionDatabaseName));
        database->CheckConnected();
        fb::Transaction *transaction = database->CurrentTransaction();
        if (!transaction) {
            m_read = database->ReadTransaction();
            transaction = m_read.get();
        }
        try {
            m_statement.emplace(database->Attachment(), *transaction, Sql);
        } catch (const fb::Error &e) {
            TDBXError::Raise(e);
        }
    }
    fb::Statement &operator*() { return *m_statement; }
    fb::Statement *operator->() { return &*m_statement; }

private:
    // Must stay declared before the statement: members are destroyed in reverse order, so the
    // statement goes before the transaction it reads in.
    std::shared_ptr<fb::Transaction> m_read;
    std::optional<fb::Statement> m_statement;
};

} // namespace

// Members must already contain the wanted keys, each with an empty list; rows of other keys are
// passed over. Columns are read by position: key, table ID, status, member ID, check-off, employer
// code. The members' names are not filled here.
void PaymentImportStore::findAll(const QString &Sql, const QString &Division,
                                 QHash<QString, std::vector<ImportMember>> &Members)
{
    EngineStatement statement(Sql);
    try {
        statement->setValue(0, Division);
        // An integer key column is written out as decimal text, since MatchLines builds its FVOX
        // keys the same way: 42 is "42" on both sides.
        const bool numberKey = statement->column(0).type == fb::ColumnType::Integer;
        fb::ResultSet rows = statement->openCursor();
        const auto text = [&rows](int index) { return rows.asString(index).trimmed(); };
        while (rows.fetchNext()) {
            // The key as stored (only trailing blanks dropped, as the engine compares): the
            // rows a key finds here are those its comparison in a block look-up finds.
            const auto found = Members.find(numberKey ? QString::number(rows.asInt(0))
                                                      : matchKey(rows.asString(0)));
            if (found == Members.end())
                continue;
            ImportMember m;
            m.MemberTableID = rows.isNull(1) ? 0 : rows.asInt(1);
            m.StatusCode = text(2);
            m.MemberID = text(3);
            m.DuesCheckOff = text(4);
            m.EmployerCode = text(5);
            // Rows are appended, so a second read of the same division into the same hash would
            // list each member twice and make the match ambiguous.
            found->push_back(std::move(m));
        }
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
}

bool PaymentImportStore::membersAtMost(int Most)
{
    TLiteQuery &q = blockQuery(import_sql::SMembersUpTo);
    // One more than the limit is enough to decide: for a limit of 300 the statement gets 301, and
    // a count of 301 already means no. The caller keeps Most below the largest int so that the
    // addition cannot overflow.
    q.ParamByName(QStringLiteral("MOST")).SetAsInteger(Most + 1);
    q.Open();
    const bool atMost = storefields::Integer(q, "MEMBERS") <= Most;
    q.Close();
    return atMost;
}

TLiteQuery &PaymentImportStore::blockQuery(const QString &Sql)
{
    // The SQL text itself is the key: a new text gets an empty slot, which query then fills and
    // prepares.
    std::unique_ptr<TLiteQuery> &slot = m_blocks[Sql];
    return query(slot, Sql);
}

void PaymentImportStore::findBlocks(const QString &Sql, const QStringList &Keys, bool NumberKeys,
                                    const std::function<void(TLiteQuery &)> &SetOthers,
                                    QHash<QString, std::vector<ImportMember>> &Members)
{
    const QString sql = Sql.arg(keyList(KeysPerBlock));
    for (qsizetype first = 0; first < Keys.size(); first += KeysPerBlock) {
        TLiteQuery &q = blockQuery(sql);
        // A short last block repeats its first key, which finds nothing new.
        for (int i = 0; i < KeysPerBlock; ++i) {
            // With blocks of 3 and the keys A to E, the blocks are A B C and D E D. No parameter
            // keeps a value from the block before.
            const QString &key = Keys.at(first + i < Keys.size() ? first + i : first);
            if (NumberKeys)
                q.ParamByName(keyName(i)).SetAsInteger(key.toInt());
            else
                q.ParamByName(keyName(i)).SetAsString(key);
        }
        SetOthers(q);
        QHash<QString, std::vector<ImportMember>> rows = findByKey(q);
        // The list is replaced, not extended. That loses nothing as long as Keys has no
        // duplicates, because the rows of a key then come from a single block; MatchLines ensures
        // this by listing a key at its first appearance.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (const auto key = Members.find(it.key()); key != Members.end())
                *key = std::move(it.value());
    }
}

void PaymentImportStore::MatchLine(ImportLine &Line, TImportFileFormat Format,
                                   bool GenericAssociates)
{
    MatchLines({&Line}, Format, GenericAssociates);
}

// Works in passes: collect the keys, read the members, then decide line by line. The lines need
// their LookupText, DivisionCode, amounts and date beforehand, and the pointers must stay valid
// throughout the call.
void PaymentImportStore::MatchLines(const std::vector<ImportLine *> &Lines,
                                    TImportFileFormat Format, bool GenericAssociates)
{
    const bool fvoxFormat = IsFVOXFormat(Format);
    // Every look-up of the file reads in one transaction rather than one each.
    const ReadTransactionScope reading(Session.FindDatabase(MainConnectionDatabaseName));
    // A file naming a large share of the members reads its divisions' members whole: a block
    // look-up costs about as much per key as reading three members in a row. A short file
    // keeps to the blocks without counting the members.
    const auto readWhole = [&](qsizetype Keys) {
        // The product is formed in the wider type and capped one below the largest int, because
        // membersAtMost adds one to it.
        return Keys >= ImportWholeReadLeast &&
               membersAtMost(static_cast<int>(std::min<qsizetype>(
                   Keys * ImportWholeReadShare, std::numeric_limits<int>::max() - 1)));
    };
    // Each line's key, and the members the keys find: the file's keys by division (FVOX files
    // have one), each filled once by its look-up; a line points at its key's members. A
    // last-four pattern (rare) is looked up on its own line.
    std::vector<QString> keys(Lines.size());
    // These pointers lead into the hashes below. Inserting into a QHash can move its values, so
    // they are set after the last key is inserted.
    std::vector<std::vector<ImportMember> *> found(Lines.size(), nullptr);
    QMap<QString, QHash<QString, std::vector<ImportMember>>> membersByDivision;
    // A std::map keeps its values in place while others are added, so the pointers taken during
    // the loop over the lines stay good.
    std::map<size_t, std::vector<ImportMember>> lastFourFound;
    std::vector<ImportMember> noMembers;
    if (fvoxFormat) {
        QHash<QString, std::vector<ImportMember>> &members = membersByDivision[QString()];
        QStringList wanted;
        for (size_t i = 0; i < Lines.size(); ++i) {
            // The number is parsed and written out again, so "0042" and "42" share the key "42".
            // Text that is no int is looked up as the largest int, 2147483647, and takes the same
            // path as the other lines.
            bool ok = false;
            int fvox = Lines[i]->LookupText.toInt(&ok);
            if (!ok)
                fvox = std::numeric_limits<int>::max();
            keys[i] = QString::number(fvox);
            // The empty entry marks the key as wanted: both kinds of reading fill existing entries
            // and drop the rest. Lines with the same number share one look-up and one result.
            if (!members.contains(keys[i])) {
                members.insert(keys[i], {});
                wanted << keys[i];
            }
        }
        const QString filter =
            Format == iffAssoc ? import_sql::SFVOXAssociates : import_sql::SFVOXMembers;
        // The FVOX block statement has no parameters besides its keys, unlike the government ID
        // one.
        const auto none = [](TLiteQuery &) {};
        if (readWhole(wanted.size())) {
            findAll(import_sql::SFVOXDivision + filter, ImportFormat(Format).Division, members);
        } else {
            findBlocks(import_sql::SFVOXBatch + filter, wanted, true, none, members);
        }
        for (size_t i = 0; i < Lines.size(); ++i) {
            found[i] = &members[keys[i]];
            if (found[i]->empty())
                Lines[i]->AddComment(import_messages::SNoFVOXMatch.arg(Lines[i]->LookupText));
        }
    } else {
        // The flags come out as T, F, F for the formats other than iffGeneric; for iffGeneric as
        // F, T, F with associates and F, F, T without.
        const bool generic = Format == iffGeneric;
        const auto setTypes = [&](TLiteQuery &q) {
            setFlag(q, "IgnoreType", !generic);
            setFlag(q, "AssociatesOnly", generic && GenericAssociates);
            setFlag(q, "NonAssociatesOnly", generic && !GenericAssociates);
        };
        // Full IDs are looked up a block at a time per division; a last-four pattern (rare)
        // on its own.
        QMap<QString, QStringList> wantedByDivision;
        // The service is fetched at the first full ID, so a file holding nothing but last-four
        // patterns does without it. When it is needed and missing, the whole match stops with an
        // exception.
        IGovIdService *ids = nullptr;
        for (size_t i = 0; i < Lines.size(); ++i) {
            ImportLine &line = *Lines[i];
            const QString id = NormaliseImportID(line.LookupText);
            const QString lastFour = LastFourPattern(id);
            if (!lastFour.isEmpty()) {
                // An ID such as "000-00-1234" is searched as "%1234" within the line's division.
                // Its found entry is set here, which keeps the later loop from treating the line
                // as one without a key.
                TLiteQuery &q = query(m_search, import_sql::SMemberSearch);
                q.ParamByName(QStringLiteral("ThisSSN")).SetAsString(lastFour);
                q.ParamByName(QStringLiteral("ThisDivisionCode")).SetAsString(line.DivisionCode);
                setTypes(q);
                found[i] = &(lastFourFound[i] = find(q));
                continue;
            }
            if (!ids && !(ids = GovIdService()))
                throw Exception(govid_messages::SNoGovIdService);
            // The comparison is between encrypted IDs, so the key is encrypted before it is
            // collected. Trailing blanks go, to agree with the keys read back from the rows.
            keys[i] = matchKey(ids->Encrypt(id));
            // An empty key is not looked up at all; the line is given the empty member list below
            // and the comment for no match.
            if (keys[i].isEmpty())
                continue;
            // Keys are kept apart by division: the same ID in two divisions is looked up twice,
            // and each line sees the members of its own division.
            QHash<QString, std::vector<ImportMember>> &members =
                membersByDivision[line.DivisionCode];
            if (!members.contains(keys[i])) {
                members.insert(keys[i], {});
                wantedByDivision[line.DivisionCode] << keys[i];
            }
        }
        // The choice between blocks and whole divisions is made once on the sum: 40 keys in one
        // division and 10 in another count as 50, and both are then read the same way.
        qsizetype keyCount = 0;
        for (const QStringList &wanted : wantedByDivision)
            keyCount += wanted.size();
        const bool whole = readWhole(keyCount);
        // The type filter of the look-ups, as one text for the whole-division read.
        const QString typeFilter = !generic            ? QString()
                                   : GenericAssociates ? import_sql::SFVOXAssociates
                                                       : import_sql::SFVOXMembers;
        for (auto it = wantedByDivision.cbegin(); it != wantedByDivision.cend(); ++it) {
            const QString division = it.key();
            QHash<QString, std::vector<ImportMember>> &members = membersByDivision[division];
            if (whole) {
                findAll(import_sql::SSecureMemberDivision + typeFilter, division, members);
                continue;
            }
            // Called for each block after its keys are set, as the statement is shared between
            // divisions and still holds the previous division's values.
            const auto setOthers = [&](TLiteQuery &q) {
                q.ParamByName(QStringLiteral("ThisDivisionCode")).SetAsString(division);
                setTypes(q);
            };
            findBlocks(import_sql::SSecureMemberBatch, it.value(), false, setOthers, members);
        }
        // The keys are all inserted by now, so the subscripts find existing entries and the
        // addresses stay valid. Lines with the same key point at the same list.
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (!found[i])
                found[i] = keys[i].isEmpty() ? &noMembers
                                             : &membersByDivision[Lines[i]->DivisionCode][keys[i]];
            if (found[i]->empty())
                Lines[i]->AddComment(import_messages::SNoMatchingSSN);
        }
    }

    // The employers' names, each read once for the file.
    QHash<QString, QString> employerNames;
    // Neither the block look-ups nor the whole read brings the employer's name, so it is filled in
    // here. A list shared by several lines is passed more than once, but the hash spares the
    // repeated queries.
    for (std::vector<ImportMember> *members : found)
        for (ImportMember &member : *members) {
            auto name = employerNames.constFind(member.EmployerCode);
            if (name == employerNames.cend())
                name = employerNames.insert(member.EmployerCode, EmployerName(member.EmployerCode));
            member.EmployerName = *name;
        }

    // Just the lines still ticked after the other rules; an unreadable or zero line is not asked
    // about.
    std::vector<const ImportLine *> guarded;
    for (size_t i = 0; i < Lines.size(); ++i) {
        ImportLine &Line = *Lines[i];
        // None of the candidates is copied into the line, so it gets no member key from this match
        // and is left for a choice by hand.
        if (found[i]->size() > 1) {
            Line.AddComment(import_messages::SAmbiguousMatch.arg(found[i]->size()));
            Line.Import = false;
            continue;
        }
        if (found[i]->empty()) {
            Line.Import = false;
            continue;
        }
        const ImportMember &member = found[i]->front();
        Line.MemberTableID = member.MemberTableID;
        Line.MemberID = member.MemberID.left(15);
        Line.DuesCheckOff = member.DuesCheckOff;
        Line.CurrentEmployerCode = member.EmployerCode;
        Line.CurrentEmployerName = member.EmployerName;
        // A status other than active or probation adds a comment but does not untick the line.
        // FVOX formats are exempt from this.
        if (!fvoxFormat && member.StatusCode != SStatusActive &&
            member.StatusCode != SStatusProbation)
            Line.AddComment(import_messages::SNonActive);
        Line.Import = !Line.Unreadable;
        if (Line.ZeroAmount()) {
            Line.Import = false;
            Line.AddComment(import_messages::SZeroAmount);
        } else if (Line.Import) {
            guarded.push_back(&Line);
        }
    }
    const std::vector<bool> duplicate = duplicates(guarded);
    for (size_t i = 0; i < guarded.size(); ++i) {
        if (!duplicate[i])
            continue;
        // The duplicate check takes its lines as const, but these pointers come from the caller's
        // modifiable lines, so writing through them is allowed.
        auto *line = const_cast<ImportLine *>(guarded[i]);
        line->Import = false;
        line->AddComment(import_messages::SPossibleDuplicate);
    }
}

// A choice by hand ticks the line without repeating the amount and duplicate checks. Post still
// passes over a zero amount, and IsDuplicate can be asked separately.
void PaymentImportStore::ApplyManualMatch(ImportLine &Line, const ImportMember &Member)
{
    Line.MemberTableID = Member.MemberTableID;
    Line.MemberID = Member.MemberID.left(15);
    // The finish's check-off and employer updates start from what the member has.
    Line.DuesCheckOff = Member.DuesCheckOff;
    Line.CurrentEmployerCode = Member.EmployerCode;
    Line.CurrentEmployerName = Member.EmployerName;
    Line.Import = true;
    // Cleared when it is the whole comment; a comment that holds further remarks is left as it is.
    if (Line.ImportComment == import_messages::SNoMatchingSSN)
        Line.ImportComment.clear();
}

// Uses a query of its own, so no reading in a slot is disturbed. An unknown key gives a default
// ImportMember. The cast is needed because find is not const.
ImportMember PaymentImportStore::Member(int MemberTableID) const
{
    auto q = storefields::MainQuery(import_sql::SMemberByKey);
    q->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    const std::vector<ImportMember> found = const_cast<PaymentImportStore *>(this)->find(*q);
    return found.empty() ? ImportMember() : found.front();
}

bool PaymentImportStore::IsDuplicate(const ImportLine &Line)
{
    return duplicates({&Line}).front();
}

// Answers in the order of Lines. The posted payments of all the members are read for one span of
// days and compared in memory. Lines are compared with posted payments, not with each other.
std::vector<bool> PaymentImportStore::duplicates(const std::vector<const ImportLine *> &Lines)
{
    std::vector<bool> result(Lines.size(), false);
    // The members to ask about, and the days their lines were received.
    std::vector<int> members;
    QDate first, last;
    for (const ImportLine *line : Lines) {
        // A line without a member or a valid date stays false and must not widen the span of days.
        if (line->MemberTableID <= 0 || !line->TransactionDate.isValid())
            continue;
        members.push_back(line->MemberTableID);
        if (!first.isValid() || line->TransactionDate < first)
            first = line->TransactionDate;
        if (!last.isValid() || line->TransactionDate > last)
            last = line->TransactionDate;
    }
    // Each member is asked about once, even with several lines in the file, so its payments are
    // not collected twice.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    if (members.empty())
        return result;
    struct Posted
    {
        QDate Received;
        Currency Total, Dues, Init, Permit;
    };
    QHash<int, std::vector<Posted>> posted;
    QStringList marks;
    for (int i = 0; i < KeysPerBlock; ++i)
        marks << QStringLiteral("?");
    EngineStatement q(import_sql::SDuplicateBatch.arg(marks.join(QStringLiteral(", "))));
    // One span covers all lines: received on May 3 and May 10, they give May 3 to May 11, both at
    // midnight, so times during the last day are included. The exact day is compared further down.
    const QDateTime from(first, QTime(0, 0)), to(last.addDays(1), QTime(0, 0));
    try {
        for (size_t start = 0; start < members.size(); start += KeysPerBlock) {
            // Parameters are set by position: the members first, then the two ends of the span. As
            // in findBlocks, a short last block is filled up with its first member.
            for (size_t i = 0; i < KeysPerBlock; ++i)
                q->setValue(int(i), members[start + i < members.size() ? start + i : start]);
            q->setValue(KeysPerBlock, from);
            q->setValue(KeysPerBlock + 1, to);
            fb::ResultSet rows = q->openCursor();
            // Amounts as the data layer reads them: rounded to cents, halves to even.
            const auto money = [&rows](int index) {
                // A null amount counts as zero. Halves go to the even cent: 2.125 becomes 2.12 and
                // 2.135 becomes 2.14.
                return rows.isNull(index) ? Currency() : rows.asDecimal(index).roundedHalfEven(2);
            };
            while (rows.fetchNext())
                if (!rows.isNull(2) && rows.asInt(2) != 0)
                    posted[rows.asInt(0)].push_back(
                        {rows.asDateAndTime(1).first, money(3), money(4), money(5), money(6)});
        }
    } catch (const fb::Error &e) {
        TDBXError::Raise(e);
    }
    // The same rule as one statement per line: that member, received that day, the same total
    // and the same dues, initiation and permit amounts.
    for (size_t i = 0; i < Lines.size(); ++i) {
        const ImportLine &line = *Lines[i];
        if (line.MemberTableID <= 0 || !line.TransactionDate.isValid())
            continue;
        for (const Posted &p : posted.value(line.MemberTableID)) {
            // The total is compared besides the parts: a posted payment of 60 with 50 in dues and
            // nothing else in the parts is no duplicate of a line with 50 in dues.
            if (p.Received == line.TransactionDate && p.Total == line.Total() &&
                p.Dues == line.DuesAmount && p.Init == line.InitAmount &&
                p.Permit == line.PermitAmount) {
                result[i] = true;
                break;
            }
        }
    }
    return result;
}

QString PaymentImportStore::EmployerName(const QString &EmployerCode) const
{
    // A member without an employer costs no query. An unknown code also ends in an empty name.
    if (EmployerCode.trimmed().isEmpty())
        return QString();
    auto q = storefields::MainQuery(import_sql::SEmployerName);
    q->ParamByName(QStringLiteral("EMPLOYER_CODE")).SetAsString(EmployerCode);
    q->Open();
    return q->IsEmpty() ? QString() : storefields::Text(*q, "EMPLOYER_NAME");
}

// A failing line is counted, commented and left behind while the run goes on. An exception outside
// a line's own handling, such as one from the final commit, reaches the caller with no line marked
// as imported.
ImportPostResult PaymentImportStore::Post(std::vector<ImportLine> &Lines,
                                          const ImportPostOptions &Options)
{
    ImportPostResult result;
    const ImportFormatInfo &info = ImportFormat(Options.Format);
    const bool web = Options.Format == iffWeb;
    TSQLConnection &connection = *m_module->DatabaseYvq->GetUpdateDataBase();
    TransactionScope run(connection);
    QMap<QDate, int> webBatches;
    std::vector<size_t> posted;
    const int total = static_cast<int>(Lines.size());
    // Used both for counting the numbers to draw and for choosing the lines, so the two agree: 7
    // postable lines among 10 draw 7 numbers. Testing Imported keeps a second run from posting a
    // line again.
    const auto toPost = [](const ImportLine &line) {
        return line.Import && line.MemberTableID > 0 && !line.ZeroAmount() && !line.Imported;
    };
    // The run's transaction numbers are drawn together, in line order; those of lines that fail
    // go back to the generator at the end. When the generator refuses, each line draws its own
    // and reports the generator's error as its failure.
    QStringList numbers;
    const int toPostCount = static_cast<int>(std::count_if(Lines.begin(), Lines.end(), toPost));
    try {
        numbers = m_module->DrawTransactionNumbers(toPostCount);
    } catch (const Exception &) {
        numbers.clear();
    }
    qsizetype nextNumber = 0;
    QStringList unused;
    // Each batch is locked open once for the run, outside the lines' units, and stays locked
    // to the run's end. A batch that cannot be locked is left to each line's payment, which
    // then fails as it would into a closed batch.
    QHash<int, bool> locked;
    // A refused lock is remembered as false, so later lines of that batch do not try again.
    const auto lockOnce = [&](int batch) {
        auto it = locked.constFind(batch);
        if (it == locked.cend()) {
            bool open = true;
            try {
                m_module->LockBatchOpen(batch);
            } catch (const Exception &) {
                open = false;
            }
            it = locked.insert(batch, open);
        }
        return *it;
    };
    // The chosen batch is locked before the first line. Web batches are not known yet and are
    // locked as their lines come up.
    if (!web && toPostCount > 0 && Options.Batch.BatchTableID != 0)
        lockOnce(Options.Batch.BatchTableID);
    for (size_t i = 0; i < Lines.size(); ++i) {
        ImportLine &line = Lines[i];
        ++result.Total;
        if (Options.Progress)
            Options.Progress(static_cast<int>(i), total);
        if (!toPost(line)) {
            ++result.Skipped;
            continue;
        }
        // Skipped lines have left the loop already and use up no number. The text is empty when
        // the numbers could not be drawn together.
        const QString number = nextNumber < numbers.size() ? numbers.at(nextNumber++) : QString();
        if (Options.LineStarted)
            Options.LineStarted(line.LineNumber);
        try {
            int batch = Options.Batch.BatchTableID;
            if (web) {
                // Web lines are gathered by date: two lines of May 3 and one of May 4 make two
                // batches. A date not seen yet gives 0, which leads to a new batch.
                batch = webBatches.value(line.TransactionDate);
                if (batch == 0) {
                    batch = m_module->MakeMeATransactionBatch(WebBatchName(line.TransactionDate),
                                                              info.TransBatchTypeCode, false,
                                                              day(line.TransactionDate));
                    webBatches.insert(line.TransactionDate, batch);
                }
            }
            const bool batchLocked = batch != 0 && lockOnce(batch);
            // Opened after the batch is made and locked, so undoing this line leaves the batch in
            // place for later lines of the same date.
            SavepointScope unit(connection);
            CompletePaymentRequest r;
            r.BatchTableID = batch;
            r.BatchLocked = batchLocked;
            // The line's unit below undoes the payment with its activities.
            r.InCallersUnit = true;
            r.MemberTableID = line.MemberTableID;
            r.DuesCheckOffValue = info.DuesCheckOff;
            r.PaymentNote = line.PaymentNote;
            r.AdjustmentCode = QStringLiteral("P");
            r.DivisionCode = line.DivisionCode;
            r.ActivityCode = QStringLiteral("X");
            r.EffectiveDate = day(line.TransactionDate);
            r.PaymentTypeCode = info.PaymentTypeCode;
            r.PaymentSourceCode = info.PaymentSourceCode;
            r.DuesPaymentAmount = line.DuesAmount;
            r.InitPaymentAmount = line.InitAmount;
            r.PermitPaymentAmount = line.PermitAmount;
            r.ReceiptPrefix = info.TransBatchTypeCode;
            r.PaidFromDate = day(line.PaidFromDate);
            r.PaidToDate = day(line.PaidToDate);
            // The file's own transaction number is passed if it has one; 0 means none and becomes
            // an empty text.
            r.TransactionNumber =
                line.TransactionID ? QString::number(line.TransactionID) : QString();
            r.DrawnTransactionNumber = number;
            m_module->MakeMeACompletePayment(r);
            // Card payers on the web are not on check-off.
            if (Options.DoCheckoffUpdate && !web)
                m_module->UpdateDuesCheckOff(true, line.DuesCheckOff == STrue, line.DivisionCode,
                                             SImportActivityNote, line.MemberTableID);
            if (Options.DoEmployerUpdate && !Options.BatchEmployerName.isEmpty())
                m_module->UpdateMemberEmployer(Options.Batch.EmployerCode, line.CurrentEmployerCode,
                                               line.CurrentEmployerName, Options.BatchEmployerName,
                                               line.DivisionCode, SImportActivityNote,
                                               line.MemberTableID);
            // The check-off and employer updates belong to the same unit as the payment, so a
            // failure in either undoes the payment too. The line is noted as posted after this
            // commit.
            unit.commit();
            posted.push_back(i);
        } catch (const Exception &e) {
            ++result.Failed;
            const QString failure =
                import_messages::SLineFailed.arg(line.LineNumber).arg(e.Message());
            result.Failures << failure;
            line.AddComment(failure);
            // An empty text was never drawn, so there is nothing to give back.
            if (!number.isEmpty())
                unused << number;
        }
    }
    if (Options.Progress)
        Options.Progress(total, total);
    m_module->DiscardTransactionNumbers(unused);
    // The lines are marked after this commit. Marking them earlier would make a repeated run skip
    // payments that a failed commit had not stored.
    run.commit();
    for (const size_t i : posted)
        Lines[i].Imported = true;
    // Each line ends in one of three counts, so 10 lines with 3 skipped and 1 failed give 6
    // imported.
    result.Imported = static_cast<int>(posted.size());
    return result;
}

} // namespace dues
