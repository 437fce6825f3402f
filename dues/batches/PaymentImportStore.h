#pragma once

// What the payment import reads and writes: the member match of a review line, the duplicate
// guard, and the posting of the ticked lines through the central data module's complete
// payment, each line whole or not at all.

#include "dues/batches/PaymentImportRules.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDataForm;
class TLiteQuery;

/// Statement texts of the import.
namespace import_sql {
inline const QString SMemberFields = QStringLiteral(
    "M.MEMBER_TABLE_ID, M.MEMBER_STATUS_CODE, M.MEMBER_ID, M.DUES_CHECK_OFF, "
    "M.EMPLOYER_CODE, E.EMPLOYER_NAME, M.LAST_NAME, M.FIRST_NAME FROM MEMBER M LEFT JOIN "
    "EMPLOYER E ON E.EMPLOYER_CODE = M.EMPLOYER_CODE ");
inline const QString SMemberColumns = QStringLiteral("SELECT ") + SMemberFields;
inline const QString SMemberTypeCondition = QStringLiteral(
    " AND ((:IgnoreType = 'T') OR (:AssociatesOnly = 'T' AND M.MEMBER_TYPE_CODE CONTAINING "
    "'ASSOCIATE') OR (:NonAssociatesOnly = 'T' AND COALESCE(M.MEMBER_TYPE_CODE, '') NOT "
    "CONTAINING 'ASSOCIATE'))");
inline const QString SMemberSearch =
    SMemberColumns +
    QStringLiteral("WHERE (M.MEMBER_ID LIKE :ThisSSN) and (M.MEMBER_DIVISION_CODE = "
                   ":ThisDivisionCode)") +
    SMemberTypeCondition;
/// The members' columns of the block look-ups: those the match gives its lines. The
/// employer's name is not joined per row: a file names few employers, whose names are read
/// once each.
inline const QString SMemberBlockFields =
    QStringLiteral("M.MEMBER_TABLE_ID, M.MEMBER_STATUS_CODE, M.MEMBER_ID, M.DUES_CHECK_OFF, "
                   "M.EMPLOYER_CODE FROM MEMBER M ");
/// The secure search for several encrypted IDs at once (%1: the IN list); MATCH_KEY says
/// which ID a row answers. The division is compared as an expression so that the engine reads
/// the IDs' index alone: with the division's index too it reads every member of the division
/// for each block.
inline const QString SSecureMemberBatch =
    QStringLiteral("SELECT M.E_MEMBER_ID AS MATCH_KEY, ") + SMemberBlockFields +
    QStringLiteral("WHERE (M.E_MEMBER_ID IN (%1))  and (M.MEMBER_DIVISION_CODE || '' = "
                   ":ThisDivisionCode)") +
    SMemberTypeCondition;
inline const QString SFVOXBatch =
    QStringLiteral("SELECT M.FVOX_MEMBER_ID AS MATCH_KEY, ") + SMemberBlockFields +
    QStringLiteral("WHERE M.FVOX_MEMBER_ID IN (%1) AND (M.MEMBER_DIVISION_CODE || '' = '7')");
/// The members of a whole division (? its code) with their encrypted IDs, for a file that
/// names a large share of the members: one read costs less than looking each of them up. The
/// member type filter follows (SFVOXAssociates, SFVOXMembers), or none.
inline const QString SSecureMemberDivision =
    QStringLiteral("SELECT M.E_MEMBER_ID AS MATCH_KEY, ") + SMemberBlockFields +
    QStringLiteral("WHERE (M.MEMBER_DIVISION_CODE = ?) AND (M.E_MEMBER_ID IS NOT NULL)");
inline const QString SFVOXDivision =
    QStringLiteral("SELECT M.FVOX_MEMBER_ID AS MATCH_KEY, ") + SMemberBlockFields +
    QStringLiteral("WHERE (M.MEMBER_DIVISION_CODE = ?) AND (M.FVOX_MEMBER_ID IS NOT NULL)");
/// How many members there are, counted up to :MOST (never more rows read than that).
inline const QString SMembersUpTo = QStringLiteral(
    "SELECT COUNT(*) AS MEMBERS FROM (SELECT FIRST (:MOST) M.MEMBER_TABLE_ID FROM MEMBER M)");
inline const QString SFVOXAssociates =
    QStringLiteral(" AND (M.MEMBER_TYPE_CODE containing 'ASSOCIATE')");
inline const QString SFVOXMembers =
    QStringLiteral(" AND (COALESCE(M.MEMBER_TYPE_CODE, '') not containing 'ASSOCIATE')");
/// The posted payments, not voided, of several members (%1: the IN list) received within a
/// range of days (the first day, the day after the last), with the amounts the duplicate guard
/// compares; run straight on the engine, so its parameters are positional. The outer join
/// keeps the members' transactions (their index) leading, whatever the engine's statistics say.
inline const QString SDuplicateBatch = QStringLiteral(
    "SELECT MT.MEMBER_TABLE_ID, MT.EFFECTIVE_DATE, P.PAYMENT_TABLE_ID, P.PAYMENT_AMOUNT, "
    "COALESCE((SELECT "
    "SUM(C.CHARGE_AMOUNT) FROM CHARGE C WHERE C.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID AND "
    "C.CHARGE_CODE = 'A'), 0) AS DUES, COALESCE((SELECT SUM(C.CHARGE_AMOUNT) FROM CHARGE C "
    "WHERE C.PAYMENT_TABLE_ID = P.PAYMENT_TABLE_ID AND C.CHARGE_CODE = '2'), 0) AS INIT, "
    "COALESCE((SELECT SUM(C.CHARGE_AMOUNT) FROM CHARGE C WHERE C.PAYMENT_TABLE_ID = "
    "P.PAYMENT_TABLE_ID AND C.CHARGE_CODE = '4'), 0) AS PERMIT FROM MEMBER_TRANSACTION MT LEFT "
    "JOIN PAYMENT P ON P.TRANSACTION_TABLE_ID = MT.TRANSACTION_TABLE_ID WHERE MT.MEMBER_TABLE_ID "
    "IN "
    "(%1) AND COALESCE(MT.VOIDED, 'F') <> 'T' AND MT.EFFECTIVE_DATE >= ? AND "
    "MT.EFFECTIVE_DATE < ?");
inline const QString SEmployerName =
    QStringLiteral("Select EMPLOYER_NAME FROM EMPLOYER WHERE EMPLOYER_CODE = :EMPLOYER_CODE");
inline const QString SMemberByKey =
    SMemberColumns + QStringLiteral("WHERE M.MEMBER_TABLE_ID = :MTID");
} // namespace import_sql

namespace dues {

/// A file of at least ImportWholeReadLeast keys that names one member in ImportWholeReadShare
/// of the member table or more reads its divisions' members whole; others look their keys up
/// a block at a time.
constexpr int ImportWholeReadShare = 3;
constexpr int ImportWholeReadLeast = 100;
/// Keys per block statement. The engine tests every row it reads against the whole list, so
/// a long list costs more than the statements it saves; 25 encrypted IDs also keep the
/// statement's message well under the engine's 64 kB.
constexpr int ImportKeysPerBlock = 25;

/// The member a line is matched to.
struct ImportMember
{
    int MemberTableID = 0;
    QString StatusCode, MemberID, DuesCheckOff, EmployerCode, EmployerName, LastName, FirstName;
};

/// The receiving batch, as the batch window's current record holds it.
struct ImportReceivingBatch
{
    int BatchTableID = 0;
    QString BatchCode, DivisionCode, EmployerCode;
    QDate WorkPeriodBegin, WorkPeriodEnd, PaymentReceivedDate;
};

/// The finish options and what a Finish run needs besides the lines.
struct ImportPostOptions
{
    TImportFileFormat Format = iffNone;
    ImportReceivingBatch Batch;
    bool DoEmployerUpdate = true;
    bool DoCheckoffUpdate = true;
    QString BatchEmployerName;
    /// Called as each line's unit starts (tests fail a given line's statements through the
    /// data module's statement hook).
    std::function<void(int LineNumber)> LineStarted;
    /// Called after each line with the number of lines walked so far.
    std::function<void(int Done, int Total)> Progress;
};

struct ImportPostResult
{
    int Total = 0, Imported = 0, Failed = 0, Skipped = 0;
    /// "Line n was not posted: ..." for each failed line.
    QStringList Failures;
};

class PaymentImportStore
{
public:
    explicit PaymentImportStore(TDataForm *Module);
    ~PaymentImportStore();

    /// Matches the line (by its format, division and the associates filter) and flags it:
    /// ticked when exactly one member fits and it has an amount and no duplicate, else a comment.
    void MatchLine(ImportLine &Line, TImportFileFormat Format, bool GenericAssociates);
    /// MatchLine for every line, with the look-ups of the file made a block of lines at a time
    /// (the lines are read, not posted, so none can change another's match).
    void MatchLines(const std::vector<ImportLine *> &Lines, TImportFileFormat Format,
                    bool GenericAssociates);
    /// A manual match: the member's ID, check-off and employer go to the line, which is ticked
    /// (a plain "No matching SSN" comment is cleared).
    static void ApplyManualMatch(ImportLine &Line, const ImportMember &Member);
    /// The member by key; MemberTableID 0 when not found.
    ImportMember Member(int MemberTableID) const;
    /// A posted payment like the line's exists.
    bool IsDuplicate(const ImportLine &Line);
    QString EmployerName(const QString &EmployerCode) const;

    /// Posts the ticked, matched, not yet posted lines with an amount. Each line is one unit
    /// (complete payment, check-off and employer activities); a failing line is rolled back,
    /// commented and counted, and the run goes on. Web lines go into one new batch per date
    /// received. Lines are marked Imported only once the run is committed.
    ImportPostResult Post(std::vector<ImportLine> &Lines, const ImportPostOptions &Options);

private:
    std::vector<ImportMember> find(TLiteQuery &Query);
    /// The rows of a block look-up by their MATCH_KEY.
    QHash<QString, std::vector<ImportMember>> findByKey(TLiteQuery &Query);
    TLiteQuery &query(std::unique_ptr<TLiteQuery> &Slot, const QString &Sql);
    /// Gives each of `Keys` in `Members` (the file's keys) the members it finds, a block of keys
    /// per statement.
    void findBlocks(const QString &Sql, const QStringList &Keys, bool NumberKeys,
                    const std::function<void(TLiteQuery &)> &SetOthers,
                    QHash<QString, std::vector<ImportMember>> &Members);
    /// Adds to `Members` (the file's keys) the members of the division that the
    /// whole-division statement finds for them, read straight from the engine's rows; rows of
    /// other keys are passed over. For a file that names a large share of the members.
    static void findAll(const QString &Sql, const QString &Division,
                        QHash<QString, std::vector<ImportMember>> &Members);
    /// Whether the member table has at most `Most` members.
    bool membersAtMost(int Most);
    /// The prepared block statement of this text.
    TLiteQuery &blockQuery(const QString &Sql);
    /// Which of the lines have a posted payment like theirs.
    std::vector<bool> duplicates(const std::vector<const ImportLine *> &Lines);

    TDataForm *m_module;
    std::unique_ptr<TLiteQuery> m_search;
    std::map<QString, std::unique_ptr<TLiteQuery>> m_blocks;
};

} // namespace dues
