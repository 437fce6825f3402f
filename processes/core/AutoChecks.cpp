/*
 * Turns the rows of a stored member query into check records, keeps them in MEMBER_CHECK and
 * writes them to a tab-separated file for an accounting package. ReadAutoCheck supplies the
 * definition; AutoCheckBatch::Prepare runs its query and gathers the checks in Cache, where they
 * stay in memory until Post inserts them in one transaction. CheckFormState follows these steps: 1
 * after Prepare, 2 after Post, 0 after Reset. AddCheck stores a single check without the cache.
 * Later, SelectChecks reads stored checks with their accounts, CheckExport::Export writes the file
 * and then marks them exported, and ApplyCheckChanges updates or deletes rows unchanged since they
 * were read.
 */
#include "processes/core/AutoChecks.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "processes/core/QueryFieldsSQL.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <set>
#include <tuple>

namespace autocheck_messages {
QString ConfirmCreate(int count)
{
    return QStringLiteral("You are about to create ") + QString::number(count) +
           QStringLiteral(" check records. Continue?");
}

QString ConfirmAdditional(int count)
{
    return QStringLiteral("Prepared check transactions have not been posted.\r\n\r\n Prepare ") +
           QString::number(count) + QStringLiteral(" additional checks?");
}

QString SkippedMembers(int count)
{
    return QString::number(count) +
           QStringLiteral(" member(s) already have a prepared check in this batch and were not "
                          "given a second one.");
}

QString ConfirmPost(int count)
{
    return QStringLiteral("You are about to post ") + QString::number(count) +
           QStringLiteral(" check records. Continue?");
}

// The numbers follow the default locale, so with US English 1200 of 3500 reads "Write Check Record
// 1,200 of 3,500."
QString WriteProgress(int done, int count)
{
    const QLocale locale;
    return QStringLiteral("Write Check Record ") + locale.toString(done) + QStringLiteral(" of ") +
           locale.toString(count) + QStringLiteral(".");
}
} // namespace autocheck_messages

namespace processes {

namespace {

// fillFromMember reads these columns by position: 0 to 3 are the name, 4 to 9 the address. A
// column added in the middle shifts every index after it.
const QString acMemberLookupSQL = QStringLiteral(
    "SELECT LAST_NAME, FIRST_NAME, MI, NAME_SUFFIX, ADDRESS_1, ADDRESS_2, CITY, STATE, ZIP, "
    "PLUS_4 FROM MEMBER WHERE MEMBER_TABLE_ID = ?");
// The twenty columns stand in the order in which acInsertValues returns its values; change both
// together.
const QString acInsertSQL = QStringLiteral(
    "INSERT INTO MEMBER_CHECK (CHECK_TABLE_ID, MEMBER_TABLE_ID, AUTO_CHECK_CODE, CREATION_DATE, "
    "CHECK_DATE, CHECK_AMOUNT, EXPORTED, TRANSACTION_TABLE_ID, LAST_NAME, FIRST_NAME, MI, "
    "NAME_SUFFIX, ADDRESS_1, ADDRESS_2, CITY, STATE, ZIP, PLUS_4, MAIL, NOTES) VALUES (?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The selection joins the definition, so a check without a code is never exported.
const QString acSelectSQL = QStringLiteral(
    "SELECT C.CHECK_TABLE_ID, C.MEMBER_TABLE_ID, C.AUTO_CHECK_CODE, C.CREATION_DATE, "
    "C.CHECK_DATE, C.CHECK_AMOUNT, C.EXPORTED, C.TRANSACTION_TABLE_ID, C.LAST_NAME, "
    "C.FIRST_NAME, C.MI, C.NAME_SUFFIX, C.ADDRESS_1, C.ADDRESS_2, C.CITY, C.STATE, C.ZIP, "
    "C.PLUS_4, C.MAIL, C.NOTES, A.CHECKING_ACCOUNT, A.EXPENSE_ACCOUNT FROM MEMBER_CHECK C "
    "JOIN AUTO_CHECK A ON A.AUTO_CHECK_CODE = C.AUTO_CHECK_CODE "
    "WHERE C.CHECK_DATE >= ? AND C.CHECK_DATE < ? "
    "AND (? = 'T' OR C.EXPORTED IS NULL OR C.EXPORTED IN ('F', '')) "
    "AND (? = 'F' OR C.AUTO_CHECK_CODE = ?) "
    "ORDER BY C.LAST_NAME, C.FIRST_NAME, C.MI, C.CHECK_TABLE_ID");
const QString acMarkSQL =
    QStringLiteral("UPDATE MEMBER_CHECK SET EXPORTED = 'T' WHERE CHECK_TABLE_ID = ?");

// Guarded by the values read, so a row changed or exported elsewhere meanwhile is not overwritten.
const QString acGuard =
    QStringLiteral(" WHERE CHECK_TABLE_ID = ? AND CHECK_AMOUNT IS NOT DISTINCT FROM ? "
                   "AND COALESCE(NOTES, '') = ? AND COALESCE(EXPORTED, '') = ?");
// The two new values are bound first, then the four guard values: key, old amount, old notes, old
// exported flag.
const QString acUpdateSQL =
    QStringLiteral("UPDATE MEMBER_CHECK SET CHECK_AMOUNT = ?, NOTES = ?") + acGuard;
// Takes the four guard values alone, so a delete also fails to match once the row's amount, notes
// or exported flag has changed.
const QString acDeleteSQL = QStringLiteral("DELETE FROM MEMBER_CHECK") + acGuard;

const QByteArray acCRLF = QByteArrayLiteral("\r\n");
const QString acExistsSQL = QStringLiteral("SELECT 1 FROM MEMBER_CHECK WHERE CHECK_TABLE_ID = ?");

// Empty text is stored as NULL. The export selection and the update guard accept NULL and '' alike
// for EXPORTED, and the guard does so for NOTES too.
fb::Value checkTextOrNull(const QString &s)
{
    return s.isEmpty() ? fb::Value() : fb::Value(s);
}

// A negative index means the column is not in the result. That case and NULL both give an empty
// string, so callers can ask for optional columns without testing first.
QString acText(const fb::Row &row, int index)
{
    return index < 0 || row.isNull(index) ? QString() : fb::trimTrailingBlanks(row.asString(index));
}

QString acColumn(const fb::Row &row, const QString &name)
{
    return acText(row, row.indexOf(name));
}

// Removes the blank left behind when a name part is joined to an empty one: "Smith" + " " + ""
// becomes "Smith". Leading blanks stay.
QString acRightTrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// A TAB, CR or LF inside a value would break the file's lines and columns.
QString acClean(const QString &s, int width = -1)
{
    // The cut comes before the replacement, and each control character becomes exactly one blank,
    // so the width still holds: "a\r\nb" becomes "a", two blanks, "b". A negative width means no
    // cut.
    QString out = width >= 0 ? s.left(width) : s;
    for (QChar &c : out) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

// 5 March 2024 gives "03/05/24". An invalid date gives an empty field, which keeps the later
// columns in their places.
QString checkDateText(const QDate &d)
{
    // Month first whatever the user's own date format: the accounting package expects it.
    return d.isValid() ? d.toString(QStringLiteral("MM/dd/yy")) : QString();
}

// A missing amount gives an empty field rather than a zero. With negate, 125.50 becomes "-125.5".
QString acAmount(const std::optional<Decimal> &amount, bool negate)
{
    if (!amount)
        return QString();
    // The shortest form with '.' and no trailing zeros, independent of the locale.
    return (negate ? -*amount : *amount).toString();
}

// Joins the fields with tabs, so each value must already be free of tabs and line breaks; acClean
// sees to that for the free text. The line is encoded as Windows-1252 and ends in CR LF.
QByteArray acLine(const QStringList &fields)
{
    return EncodeText(fields.join(QLatin1Char('\t')), TextEncoding::Windows1252) + acCRLF;
}

// The order must match the column list of acInsertSQL. Invalid dates, a missing amount and empty
// text fields become NULL; the check date is stored as the start of its day, which is what the
// date range in acSelectSQL compares against.
std::vector<fb::Value> acInsertValues(int key, const MemberCheck &c)
{
    return {key,
            c.MemberTableID,
            c.AutoCheckCode,
            c.CreationDate.isValid() ? fb::Value(c.CreationDate) : fb::Value(),
            c.CheckDate.isValid() ? fb::Value(c.CheckDate.startOfDay()) : fb::Value(),
            c.CheckAmount ? fb::Value(*c.CheckAmount) : fb::Value(),
            checkTextOrNull(c.Exported),
            c.TransactionTableID,
            checkTextOrNull(c.LastName),
            checkTextOrNull(c.FirstName),
            checkTextOrNull(c.MI),
            checkTextOrNull(c.NameSuffix),
            checkTextOrNull(c.Address1),
            checkTextOrNull(c.Address2),
            checkTextOrNull(c.City),
            checkTextOrNull(c.State),
            checkTextOrNull(c.Zip),
            checkTextOrNull(c.Plus4),
            checkTextOrNull(c.Mail),
            checkTextOrNull(c.Notes)};
}

// Reads columns 0 to 19 of acSelectSQL by position; the two account columns that follow, 20 and
// 21, are left to SelectChecks. A NULL amount stays unset, so it remains distinct from zero, while
// NULL ids become 0.
MemberCheck acReadCheck(const fb::Row &r)
{
    MemberCheck c;
    c.CheckTableID = r.asInt(0);
    c.MemberTableID = r.isNull(1) ? 0 : r.asInt(1);
    c.AutoCheckCode = acText(r, 2);
    c.CreationDate = r.isNull(3) ? QDateTime() : r.asDateTime(3);
    c.CheckDate = r.isNull(4) ? QDate() : r.asDateTime(4).date();
    if (!r.isNull(5))
        c.CheckAmount = r.asDecimal(5);
    c.Exported = acText(r, 6);
    c.TransactionTableID = r.isNull(7) ? 0 : r.asInt(7);
    c.LastName = acText(r, 8);
    c.FirstName = acText(r, 9);
    c.MI = acText(r, 10);
    c.NameSuffix = acText(r, 11);
    c.Address1 = acText(r, 12);
    c.Address2 = acText(r, 13);
    c.City = acText(r, 14);
    c.State = acText(r, 15);
    c.Zip = acText(r, 16);
    c.Plus4 = acText(r, 17);
    c.Mail = acText(r, 18);
    c.Notes = acText(r, 19);
    return c;
}

} // namespace

// Raises SNotFound with the code when there is no such row. A NULL amount becomes a default
// Decimal, and only the value "T" switches on the member's own address.
AutoCheckDefinition ReadAutoCheck(fb::Attachment &db, const QString &code)
{
    fb::Transaction t(db);
    fb::Statement s(db, t,
                    QStringLiteral("SELECT AUTO_CHECK_CODE, DESCRIPTION, CHECKING_ACCOUNT, "
                                   "EXPENSE_ACCOUNT, CHECK_AMOUNT_TYPE, CHECK_AMOUNT, FIELD_NAME, "
                                   "USE_MEMBER_ADDRESS, CHECK_QUERY, QUERY_FILE FROM AUTO_CHECK "
                                   "WHERE AUTO_CHECK_CODE = ?"));
    s.setValues({code});
    fb::ResultSet r = s.openCursor();
    if (!r.fetchNext())
        throw Exception(autocheck_messages::SNotFound + code);
    AutoCheckDefinition d;
    d.Code = acText(r, 0);
    d.Description = acText(r, 1);
    d.CheckingAccount = acText(r, 2);
    d.ExpenseAccount = acText(r, 3);
    d.CheckAmountType = acText(r, 4);
    d.CheckAmount = r.isNull(5) ? Decimal() : r.asDecimal(5);
    d.FieldName = acText(r, 6);
    d.UseMemberAddress = acText(r, 7) == QLatin1String("T");
    d.CheckQuery = acText(r, 8);
    d.QueryFile = acText(r, 9);
    return d;
}

AutoCheckBatch::AutoCheckBatch(fb::Attachment &db, AutoCheckDefinition definition)
    : m_db(db), m_def(std::move(definition))
{
}

// ChangeQuerySQL, when set, has the last word on the text. GetRecordCount and Prepare both take
// their SQL from here, so the rows counted and the rows fetched go through the same change.
QString AutoCheckBatch::QuerySQL() const
{
    QString sql;
    QueryFieldsSQL().GetSQLFromQueryFields(m_def.CheckQuery, m_def.QueryFile, sql);
    return ChangeQuerySQL ? ChangeQuerySQL(sql) : sql;
}

// Counts by fetching every row, which works for whatever select the definition holds without
// rewriting it. Blank SQL counts as 0. Rows are counted, not distinct members.
int AutoCheckBatch::GetRecordCount()
{
    const QString sql = QuerySQL();
    if (sql.trimmed().isEmpty())
        return 0;
    fb::Transaction t(m_db);
    fb::Statement s(m_db, t, sql);
    fb::ResultSet r = s.openCursor();
    int count = 0;
    while (r.fetchNext())
        ++count;
    return count;
}

// Copies the name from MEMBER, and the address too when the definition says so; otherwise the
// address already in the check is kept. If the member is not found, the check is left as it was.
void AutoCheckBatch::fillFromMember(fb::Transaction &t, MemberCheck &check)
{
    fb::Statement s(m_db, t, acMemberLookupSQL);
    s.setValues({check.MemberTableID});
    fb::ResultSet r = s.openCursor();
    if (!r.fetchNext())
        return;
    check.LastName = acText(r, 0);
    check.FirstName = acText(r, 1);
    check.MI = acText(r, 2);
    check.NameSuffix = acText(r, 3);
    if (m_def.UseMemberAddress) {
        check.Address1 = acText(r, 4);
        check.Address2 = acText(r, 5);
        check.City = acText(r, 6);
        check.State = acText(r, 7);
        check.Zip = acText(r, 8);
        check.Plus4 = acText(r, 9);
    }
}

int AutoCheckBatch::Prepare(const QDateTime &batchDate, const QDate &checkDate)
{
    namespace msg = autocheck_messages;
    // Either a query or a query file is enough; only when both are blank is there nothing to run.
    if (m_def.CheckQuery.trimmed().isEmpty() && m_def.QueryFile.trimmed().isEmpty())
        throw Exception(msg::SNoQuery);
    const int count = GetRecordCount();
    // State 1 means an earlier Prepare has not been posted or reset, so the question speaks of
    // additional checks.
    const QString question =
        CheckFormState == 1 ? msg::ConfirmAdditional(count) : msg::ConfirmCreate(count);
    if (MessageDlg(question, mtConfirmation, mbOKCancel) != mrOk)
        return 0;

    // Starts with the members already in Cache, so a second Prepare before posting adds only
    // members who have no check yet.
    std::set<int> prepared;
    for (const MemberCheck &c : Cache)
        prepared.insert(c.MemberTableID);

    fb::Transaction t(m_db);
    fb::Statement s(m_db, t, QuerySQL());
    fb::ResultSet r = s.openCursor();
    int idColumn = -1;
    // The column is looked up by alias, ignoring case, and before any row is read, so a query
    // without it fails before Cache is touched.
    for (int i = 0; i < s.columnCount(); ++i) {
        if (s.column(i).alias.compare(QLatin1String("MEMBER_TABLE_ID"), Qt::CaseInsensitive) == 0)
            idColumn = i;
    }
    if (idColumn < 0)
        throw Exception(msg::SNeedsMemberTableID);

    const QString type = m_def.CheckAmountType.left(1);
    int added = 0;
    int skipped = 0;
    while (r.fetchNext()) {
        MemberCheck c;
        c.MemberTableID = r.isNull(idColumn) ? 0 : r.asInt(idColumn);
        // insert reports false when the member is already in the set, which catches both members
        // from an earlier Prepare and repeats within this query. With ids 7, 9, 7 and an empty
        // cache, two checks are added and one is skipped.
        if (!prepared.insert(c.MemberTableID).second) {
            ++skipped;
            continue;
        }
        c.AutoCheckCode = m_def.Code;
        c.CreationDate = batchDate;
        c.CheckDate = checkDate;
        // Type "D" takes the amount from the query column named by FieldName, and a NULL there
        // leaves the amount unset. Type "F" gives every check the definition's fixed amount. Any
        // other type leaves it unset.
        if (type == QLatin1String("D")) {
            const int amountColumn = r.indexOf(m_def.FieldName);
            if (amountColumn < 0)
                throw Exception(dataset_messages::SFieldNotFound.arg(m_def.FieldName));
            if (!r.isNull(amountColumn))
                c.CheckAmount = r.value(amountColumn).toDecimal();
        } else if (type == QLatin1String("F")) {
            c.CheckAmount = m_def.CheckAmount;
        }
        c.Exported = QStringLiteral("F");
        // MAIL and TRANSACTION_TABLE_ID are optional in the query; without them the check keeps
        // its default values.
        if (r.indexOf(QStringLiteral("MAIL")) >= 0)
            c.Mail = acColumn(r, QStringLiteral("MAIL"));
        if (const int i = r.indexOf(QStringLiteral("TRANSACTION_TABLE_ID")); i >= 0)
            c.TransactionTableID = r.isNull(i) ? 0 : r.asInt(i);
        // Here the address comes from the query's own columns, and one that is absent gives empty
        // text. fillFromMember then leaves these fields alone, because it tests the same flag.
        if (!m_def.UseMemberAddress) {
            c.Address1 = acColumn(r, QStringLiteral("ADDRESS_1"));
            c.Address2 = acColumn(r, QStringLiteral("ADDRESS_2"));
            c.City = acColumn(r, QStringLiteral("CITY"));
            c.State = acColumn(r, QStringLiteral("STATE"));
            c.Zip = acColumn(r, QStringLiteral("ZIP"));
            c.Plus4 = acColumn(r, QStringLiteral("PLUS_4"));
        }
        fillFromMember(t, c);
        Cache.push_back(std::move(c));
        ++added;
    }
    // Sorts the whole cache, earlier checks included, by last name, first name and middle initial.
    // The sort is stable, so checks with equal names keep the order in which they were added.
    std::stable_sort(Cache.begin(), Cache.end(), [](const MemberCheck &a, const MemberCheck &b) {
        return std::tie(a.LastName, a.FirstName, a.MI) < std::tie(b.LastName, b.FirstName, b.MI);
    });
    if (skipped > 0)
        MessageDlg(msg::SkippedMembers(skipped), mtWarning, mbOK);
    ShowMessage(msg::SCreated);
    CheckFormState = 1;
    return added;
}

namespace {
// Check keys are random unused integers, as the check tables have always numbered them.
int acNewCheckKey(fb::Statement &exists)
{
    for (;;) {
        const int key = int(QRandomGenerator::global()->bounded(1, 2147483647));
        exists.setValues({key});
        fb::ResultSet r = exists.openCursor();
        if (!r.fetchNext())
            return key;
    }
}
} // namespace

// Stores one check at once, in its own transaction, and returns its key. The definition is built
// here from the trimmed code alone and not read from AUTO_CHECK; it serves to make fillFromMember
// copy the member's address along with the name.
int AddCheck(fb::Attachment &db, int member, const QString &code, const QDate &checkDate)
{
    if (code.trimmed().isEmpty())
        throw Exception(autocheck_messages::SNeedsCode);
    AutoCheckDefinition def;
    def.Code = code.trimmed();
    def.UseMemberAddress = true;
    AutoCheckBatch batch(db, def);
    MemberCheck c;
    c.MemberTableID = member;
    c.AutoCheckCode = def.Code;
    c.CheckDate = checkDate;
    fb::Transaction t(db);
    batch.fillFromMember(t, c);
    fb::Statement exists(db, t, acExistsSQL);
    const int key = acNewCheckKey(exists);
    fb::Statement insert(db, t, acInsertSQL);
    insert.setValues(acInsertValues(key, c));
    insert.execute();
    t.commit();
    return key;
}

bool AutoCheckBatch::Post()
{
    namespace msg = autocheck_messages;
    if (MessageDlg(msg::ConfirmPost(int(Cache.size())), mtConfirmation, mbOKCancel) != mrOk)
        return false;
    try {
        // The transaction lives inside the try block, so it is already gone when the handler shows
        // its message. The single commit after the last insert means the checks are stored
        // together or not at all.
        fb::Transaction t(m_db);
        fb::Statement exists(m_db, t, acExistsSQL);
        fb::Statement insert(m_db, t, acInsertSQL);
        for (const MemberCheck &c : Cache) {
            insert.setValues(acInsertValues(acNewCheckKey(exists), c));
            insert.execute();
        }
        t.commit();
    } catch (...) {
        MessageDlg(msg::SNotPosted, mtError, mbOK);
        throw;
    }
    // Reached only after the commit. A refused question or a failed insert leaves Cache and
    // CheckFormState as they were, so the batch can be posted again.
    Cache.clear();
    ShowMessage(msg::SPosted);
    CheckFormState = 2;
    return true;
}

void AutoCheckBatch::Reset()
{
    Cache.clear();
    CheckFormState = 0;
}

// Last name "Smith", suffix "Jr" and first name "Ann" without an initial give "Smith Jr, Ann". The
// result is cut to 41 characters.
QString CheckPayeeName(const MemberCheck &c)
{
    return acClean(acRightTrim(c.LastName + QLatin1Char(' ') + c.NameSuffix) +
                       QStringLiteral(", ") + acRightTrim(c.FirstName + QLatin1Char(' ') + c.MI),
                   41);
}

// Returns exactly four lines, to fill ADDR1 to ADDR4 of the export header; a shorter list would
// move the memo into an address column.
QStringList CheckAddressBlock(const MemberCheck &c)
{
    const QString addr1 = acRightTrim(c.FirstName + QLatin1Char(' ') + c.MI) + QLatin1Char(' ') +
                          acRightTrim(c.LastName + QLatin1Char(' ') + c.NameSuffix);
    // The hyphen stays even without a plus-four, as the accounting package has always read it.
    const QString cityLine =
        c.City + QLatin1Char(' ') + c.State + QLatin1Char(' ') + c.Zip + QLatin1Char('-') + c.Plus4;
    QStringList block{addr1};
    // Without a first address line the others move up and an empty line closes the block: name,
    // Address2, city line, "". With one, an empty Address2 keeps its place between the street and
    // the city line.
    if (!c.Address1.isEmpty())
        block << c.Address1 << c.Address2 << cityLine;
    else
        block << c.Address2 << cityLine << QString();
    for (QString &line : block)
        line = acClean(line, 50);
    return block;
}

// Names the columns for the lines built by CheckExportLines: twelve for TRNS and five for SPL. The
// two functions must keep the same order.
QByteArray CheckExportHeader()
{
    return acLine({QStringLiteral("!TRNS"), QStringLiteral("TRNSTYPE"), QStringLiteral("DATE"),
                   QStringLiteral("ACCNT"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"),
                   QStringLiteral("TOPRINT"), QStringLiteral("ADDR1"), QStringLiteral("ADDR2"),
                   QStringLiteral("ADDR3"), QStringLiteral("ADDR4"), QStringLiteral("MEMO")}) +
           acLine({QStringLiteral("!SPL"), QStringLiteral("TRNSTYPE"), QStringLiteral("DATE"),
                   QStringLiteral("ACCNT"), QStringLiteral("AMOUNT")});
}

// One check becomes three lines: TRNS with the checking account and the negated amount, SPL with
// the expense account and the same amount positive, then ENDTRNS. A check of 80 gives -80 and 80,
// which balance to zero.
QByteArray CheckExportLines(const ExportCheck &e)
{
    const MemberCheck &c = e.Check;
    const QString date = checkDateText(c.CheckDate);
    QStringList trns{
        QStringLiteral("TRNS"),     QStringLiteral("CHECK"), date,
        acClean(e.CheckingAccount), CheckPayeeName(c),       acAmount(c.CheckAmount, true),
        QStringLiteral("Y")};
    trns << CheckAddressBlock(c) << acClean(c.Notes, 100);
    const QStringList spl{QStringLiteral("SPL"), QStringLiteral("CHECK"), date,
                          acClean(e.ExpenseAccount), acAmount(c.CheckAmount, false)};
    return acLine(trns) + acLine(spl) + acLine({QStringLiteral("ENDTRNS")});
}

// Binds five values: start, exclusive end, the include-exported flag, the one-type flag and the
// code. For 3 May to 3 May the range runs from 3 May 00:00 up to, but not including, 4 May 00:00.
// When OneType is off the code is still bound but has no effect.
std::vector<ExportCheck> SelectChecks(fb::Attachment &db, fb::Transaction &t,
                                      const CheckExportSelection &sel)
{
    fb::Statement s(db, t, acSelectSQL);
    // The end date covers its whole day.
    s.setValues({sel.Start.startOfDay(), sel.End.addDays(1).startOfDay(),
                 QString(sel.IncludeExported ? QStringLiteral("T") : QStringLiteral("F")),
                 QString(sel.OneType ? QStringLiteral("T") : QStringLiteral("F")), sel.Code});
    fb::ResultSet r = s.openCursor();
    std::vector<ExportCheck> out;
    while (r.fetchNext())
        out.push_back({acReadCheck(r), acText(r, 20), acText(r, 21)});
    return out;
}

// Returns the keys of the checks whose guarded statement did not affect exactly one row. Such a
// conflict does not stop the rest: the other changes are still committed together.
std::vector<int> ApplyCheckChanges(fb::Attachment &db, const std::vector<CheckChange> &changes)
{
    std::vector<int> conflicts;
    if (changes.empty())
        return conflicts;
    fb::Transaction t(db);
    for (const CheckChange &c : changes) {
        const MemberCheck &o = c.Original;
        std::vector<fb::Value> values;
        // An update needs the new amount and notes ahead of the guard values; a delete has no such
        // parameters, so its list holds the guard values alone.
        if (!c.Deleted)
            values = {c.Amount ? fb::Value(*c.Amount) : fb::Value(), checkTextOrNull(c.Notes)};
        values.insert(values.end(),
                      {o.CheckTableID, o.CheckAmount ? fb::Value(*o.CheckAmount) : fb::Value(),
                       o.Notes, o.Exported});
        if (db.execute(t, c.Deleted ? acDeleteSQL : acUpdateSQL, values) != 1)
            conflicts.push_back(o.CheckTableID);
    }
    t.commit();
    return conflicts;
}

CheckExport::CheckExport(fb::Attachment &db) : m_db(db) {}

int CheckExport::Export(const CheckExportSelection &selection, const QString &path)
{
    Flushes = 0;
    // One snapshot: the checks written are the checks read, and only they are marked.
    fb::TransactionOptions options;
    options.isolation = fb::TransactionOptions::Isolation::Snapshot;
    fb::Transaction t(m_db, options);
    const std::vector<ExportCheck> checks = SelectChecks(m_db, t, selection);
    // Returns before the file is opened, so an empty selection neither creates a file nor
    // truncates an existing one.
    if (checks.empty())
        return 0;
    const int total = int(checks.size());

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(
            QStringLiteral("Cannot create the file %1: %2").arg(path, file.errorString()));
    // Writes and flushes the buffer, then empties it for the next group. A short write or failed
    // flush raises here, before any check has been marked.
    const auto flush = [&](QByteArray &buffer) {
        if (file.write(buffer) != buffer.size() || !file.flush())
            throw Exception(
                QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
        buffer.clear();
        ++Flushes;
    };
    if (ShowProgress)
        ShowProgress(QStringLiteral("Write File Headers"), 0);
    QByteArray buffer = CheckExportHeader();
    flush(buffer);
    int done = 0;
    for (const ExportCheck &check : checks) {
        buffer += CheckExportLines(check);
        ++done;
        // FlushInterval must not be zero, as it is the divisor. With an interval of 50 and 120
        // checks, the file is flushed after the header, after 50, after 100 and once more for the
        // last 20, so Flushes ends at 4.
        if (done % FlushInterval == 0)
            flush(buffer);
        if (ShowProgress)
            ShowProgress(autocheck_messages::WriteProgress(done, total), done);
    }
    if (!buffer.isEmpty())
        flush(buffer);
    // The file is complete and closed before the first check is marked. Marking earlier could
    // leave checks flagged as exported that never reached the file.
    file.close();

    if (BeforeMark)
        BeforeMark();
    if (ShowProgress)
        ShowProgress(QStringLiteral("Mark Checks as Printed"), total);
    fb::Statement mark(m_db, t, acMarkSQL);
    // Marks by key exactly the checks that were written, still within the snapshot they were read
    // in. The marks take effect together at the commit.
    for (const ExportCheck &check : checks) {
        mark.setValues({check.Check.CheckTableID});
        mark.execute();
    }
    t.commit();
    return total;
}

} // namespace processes
