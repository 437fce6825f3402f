/*
 * Turns delimited text lines into changes of MEMBER rows, guided by an import definition stored in
 * the database. LoadFlexImportLayout reads and checks the definition, and a TFlexImportRun built
 * from it does the work. CheckPass judges lines without writing; UpdatePass creates and updates
 * members, with a savepoint for each line inside a transaction scope for each chunk. Both passes
 * turn a line's number into a key and find members in batches with lookUpMany. Statements are kept
 * by the connection and need an open transaction, so a TransactionScope comes first. The column
 * list built in the constructor fixes how selected values are read back by index.
 */
#include "imports/core/FlexImportEngine.h"

#include "framework/core/GenutilGovId.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/HarborneUtil.h"
#include "members/core/MemberWrite.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/core/StringList.h"
#include "platform/fb/Statement.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/TransactionScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <map>
#include <utility>

namespace {

const QString MemberId = QStringLiteral("MEMBER_ID");
const QString MemberStatusCode = QStringLiteral("MEMBER_STATUS_CODE");
const QString MemberTypeCode = QStringLiteral("MEMBER_TYPE_CODE");

/// Names the import reads from the line itself; they never become member columns.
bool isNameTarget(const QString &target)
{
    // These targets reach the database through nameFields when a member is created;
    // ProcessDetailRecords skips them, so an import does not rename a member that already exists.
    static const QSet<QString> names = {QStringLiteral("NAME"), QStringLiteral("LAST_NAME"),
                                        QStringLiteral("FIRST_NAME"), QStringLiteral("MI")};
    return names.contains(target);
}

// Throws instead of handing on a null transaction. Code that comes here opens a TransactionScope
// first, and this check stops a caller that did not.
fb::Transaction &openTransaction(TSQLConnection &connection)
{
    fb::Transaction *transaction = connection.CurrentTransaction();
    if (!transaction)
        throw Exception(QStringLiteral("No open transaction"));
    return *transaction;
}

/// NUL and other control characters never belong to an identification number; the engine
/// would meet them only as a longer, different value.
bool hasControlCharacters(const QString &text)
{
    // One such character anywhere in the text is enough; tab and line feed fall in this category
    // too.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// A position of -1, as GetPosOf gives for an unmapped target, and a position past the end of a
// short line both give an empty text, so callers need no bounds check.
QString fieldAt(const QStringList &fields, int position)
{
    return position >= 0 && position < fields.size() ? fields.at(position) : QString();
}

} // namespace

// The loader does not consult this list: it accepts the name targets and whatever SMemberColumns
// returns, so adding a name here does not by itself make it a valid target.
const QStringList &FlexImportTargetNames()
{
    static const QStringList names = {
        QStringLiteral("NAME"),
        QStringLiteral("LAST_NAME"),
        QStringLiteral("FIRST_NAME"),
        QStringLiteral("MI"),
        QStringLiteral("MEMBER_ID"),
        QStringLiteral("MEMBER_STATUS_CODE"),
        QStringLiteral("BIRTHDATE"),
        QStringLiteral("HOME_E_MAIL"),
        QStringLiteral("ADDRESS_1_MIXED"),
        QStringLiteral("ADDRESS_2_MIXED"),
        QStringLiteral("CITY_MIXED"),
        QStringLiteral("STATE"),
        QStringLiteral("ZIP"),
        QStringLiteral("MEMBER_TYPE_CODE"),
        QStringLiteral("HOME_PHONE"),
        QStringLiteral("HOME_MOBILE_PHONE"),
        QStringLiteral("GENDER"),
        QStringLiteral("EMPLOYER_CODE"),
        QStringLiteral("LOCAL_CODE"),
        QStringLiteral("CARD_NUMBER"),
    };
    return names;
}

// ------------------------------------------------------------------ layout

int TFlexImportLayout::GetPosOf(const QString &targetName) const
{
    // The first match wins, so a target mapped twice reports its first position. A result of -1
    // means either that the target is not mapped or that its stored position was NULL, which the
    // loader turns into -1.
    for (const Detail &detail : Details)
        if (detail.TargetFieldName.compare(targetName, Qt::CaseInsensitive) == 0)
            return detail.FieldPosition;
    return -1;
}

// True when the layout gives the type or status code a field position. CheckPass then rejects
// lines whose member is active in the site's own local; without such a mapping those lines pass.
bool TFlexImportLayout::Protected() const
{
    return GetPosOf(MemberTypeCode) >= 0 || GetPosOf(MemberStatusCode) >= 0;
}

QStringList FlexImportNames(TSQLConnection &connection)
{
    TransactionScope scope(connection);
    fb::Statement statement(connection.Attachment(), openTransaction(connection),
                            QStringLiteral("select IMPORT_NAME from IMPORT_SPECIFICATION order "
                                           "by IMPORT_NAME"));
    fb::ResultSet rows = statement.openCursor();
    QStringList names;
    while (rows.fetchNext())
        names.append(rows.asString(0).trimmed());
    // The cursor is closed before the commit, so nothing is still reading when the transaction may
    // end.
    rows.close();
    scope.commit();
    return names;
}

// Reads the header row first, then the real member columns, then the details, because each detail
// is checked against those columns. An unknown import name, an unknown target or a missing member
// number position throws, so a returned layout can be used by the passes without checking these
// again.
TFlexImportLayout LoadFlexImportLayout(TSQLConnection &connection, const QString &name)
{
    TransactionScope scope(connection);
    fb::Attachment &attachment = connection.Attachment();
    fb::Transaction &transaction = openTransaction(connection);
    TFlexImportLayout layout;
    {
        fb::Statement statement(attachment, transaction, fleximport_sql::SLayout);
        statement.setValues({name});
        fb::ResultSet rows = statement.openCursor();
        if (!rows.fetchNext())
            throw Exception(fleximport_messages::SNoDefinition);
        layout.ImportName = rows.asString(0).trimmed();
        layout.SkipLineCount = rows.isNull(1) ? 0 : rows.asInt(1);
        // The delimiter is not trimmed, so a tab or a blank survives as a separator. Only its
        // first character counts: a stored ";;" splits at ";", and an empty value falls back to a
        // comma.
        const QString delimiter = rows.asString(2);
        layout.Delimiter = delimiter.isEmpty() ? QLatin1Char(',') : delimiter.at(0);
        // Any value other than a capital T, NULL or blank included, must be read as no permission
        // to create members.
        layout.AllowNewMember = rows.asString(3).trimmed() == QStringLiteral("T");
        layout.DefaultEmployerCode = rows.asString(4).trimmed();
        layout.DefaultLocalCode = rows.asString(5).trimmed();
    }
    QSet<QString> columns;
    {
        fb::Statement statement(attachment, transaction, fleximport_sql::SMemberColumns);
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext())
            columns.insert(rows.asString(0).trimmed());
    }
    fb::Statement statement(attachment, transaction, fleximport_sql::SDetails);
    // The details are looked up by the name as stored in the header row, not by the text the
    // caller passed in.
    statement.setValues({layout.ImportName});
    fb::ResultSet rows = statement.openCursor();
    while (rows.fetchNext()) {
        TFlexImportLayout::Detail detail;
        detail.FieldPosition = rows.isNull(0) ? -1 : rows.asInt(0);
        // Upper case is needed here because the later comparisons with MemberId, the name targets
        // and the column set are case-sensitive.
        detail.TargetFieldName = rows.asString(1).trimmed().toUpper();
        // The target becomes a column name in statement text: only real member columns pass.
        if (!isNameTarget(detail.TargetFieldName) && !columns.contains(detail.TargetFieldName))
            throw Exception(fleximport_messages::SUnknownTarget + detail.TargetFieldName);
        layout.Details.push_back(detail);
    }
    rows.close();
    scope.commit();
    // A MEMBER_ID detail with a NULL position is refused as well, since its position is -1. Both
    // passes rely on this: they test the position only against the end of the line, never for
    // being negative.
    if (layout.GetPosOf(MemberId) < 0)
        throw Exception(fleximport_messages::SNoMemberIdColumn);
    return layout;
}

// ------------------------------------------------------------------ the run

namespace {

/// Numbers per batched look-up; a short batch repeats its last number, so one statement serves.
/// The engine tests every row it fetches against the whole list, so a long list costs more
/// than it saves.
constexpr int LookUpBatch = 16;
/// The statement `sql` in the connection's open transaction, prepared there on first use and
/// kept by the connection until that transaction ends.
fb::Statement &keptIn(TSQLConnection &connection, const QString &sql)
{
    // The statement text is what identifies a kept statement, so two callers that build the same
    // text share one statement and must not have cursors open on it at the same time.
    TKeptStatement *kept = connection.PreparedStatement(openTransaction(connection), sql, nullptr);
    if (!kept)
        throw Exception(QStringLiteral("No open transaction"));
    return *kept->Statement;
}

/// The engine ignores trailing blanks when it compares text; so does the batch's map.
QString withoutTrailingBlanks(QString text)
{
    // Only the blank itself is removed; a trailing tab stays and makes a different key.
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// A NULL column becomes a null QString, which Qt treats as equal to an empty one. A blank field on
// the line is therefore no change against a NULL column.
QString storedText(const fb::Row &row, int index)
{
    return row.isNull(index) ? QString() : row.asString(index);
}

} // namespace

TFlexImportRun::TFlexImportRun(TSQLConnection &connection, TFlexImportLayout layout,
                               TFlexImportSite site, members::MemberDuesServices audit)
    : m_connection(connection), m_layout(std::move(layout)), m_site(std::move(site)),
      m_audit(std::move(audit))
{
    // Collects the columns whose old values are needed, each once and in layout order. Name
    // targets and the member number are left out because ProcessDetailRecords does not write them.
    // lookUpMany and reread pair this list with result columns by index, so it must not change
    // after a select has been built from it.
    for (const TFlexImportLayout::Detail &detail : m_layout.Details)
        if (!isNameTarget(detail.TargetFieldName) && detail.TargetFieldName != MemberId &&
            !m_columns.contains(detail.TargetFieldName))
            m_columns.append(detail.TargetFieldName);
    // Defaults are compared with the stored value, so a default already there reads nothing.
    if (!m_layout.DefaultEmployerCode.isEmpty() &&
        !m_columns.contains(QStringLiteral("EMPLOYER_CODE")))
        m_columns.append(QStringLiteral("EMPLOYER_CODE"));
    if (!m_layout.DefaultLocalCode.isEmpty() && !m_columns.contains(QStringLiteral("LOCAL_CODE")))
        m_columns.append(QStringLiteral("LOCAL_CODE"));
    // Sets the look-up column before either pass can run, since keyOf, lookUp and lookUpMany
    // depend on it.
    PrepareMemberQuery(IDFieldName);
}

TFlexImportRun::~TFlexImportRun() = default;

// Both passes validate and look up this dashed form rather than the raw field, so a number must
// pass through here before it goes to keyOf.
QString TFlexImportRun::FormatMemberId(const QString &raw)
{
    return Genutil::AddSSNDashes(raw, false, true, false, false, 7);
}

// Chooses the column members are found by, together with the matching where clause for the single
// look-up. A name other than the two tested here falls back to the member number, which on an
// encrypted site means comparing E_MEMBER_ID with the encrypted number.
void TFlexImportRun::PrepareMemberQuery(const QString &idFieldName)
{
    const QString field = idFieldName.toUpper();
    if (field == QStringLiteral("MEMBER_TABLE_ID")) {
        m_lookUpWhere = fleximport_sql::SWhereTableId;
        m_lookUpColumn = QStringLiteral("MEMBER_TABLE_ID");
    } else if (field == QStringLiteral("CARD_NUMBER")) {
        m_lookUpWhere = fleximport_sql::SWhereCardNumber;
        m_lookUpColumn = QStringLiteral("CARD_NUMBER");
    } else {
        m_lookUpWhere =
            m_site.EncryptedSSN ? fleximport_sql::SWhereEncrypted : fleximport_sql::SWhereMemberId;
        m_lookUpColumn =
            m_site.EncryptedSSN ? QStringLiteral("E_MEMBER_ID") : QStringLiteral("MEMBER_ID");
    }
    m_lookUpParam = field;
}

QStringList TFlexImportRun::split(const QString &line) const
{
    TStringList fields;
    ParseStringIntoStringList(line, fields, m_layout.Delimiter, false, false);
    QStringList result;
    for (int i = 0; i < fields.Count(); ++i)
        result.append(fields[i]);
    return result;
}

// Gives the text under which lookUpMany files a member. It must come out the same as the key built
// there from the fetched row, or a member that was found would look missing.
QString TFlexImportRun::keyOf(const QString &id) const
{
    // Going through a number drops differences in spelling: "0042" becomes "42", just as the
    // fetched integer is written. Text that is no number becomes "0".
    if (m_lookUpColumn == QStringLiteral("MEMBER_TABLE_ID"))
        return QString::number(id.toInt());
    if (m_lookUpColumn == QStringLiteral("E_MEMBER_ID"))
        return withoutTrailingBlanks(m_site.GovId ? m_site.GovId->Encrypt(id) : QString());
    return withoutTrailingBlanks(id);
}

// Finds one member with the where clause chosen by PrepareMemberQuery and takes the first row if
// there are several. Unlike lookUpMany it receives the plain number and encrypts it here, not a
// key from keyOf.
std::optional<TFlexImportRun::Found> TFlexImportRun::lookUp(const QString &id)
{
    TransactionScope scope(m_connection);
    QStringList sql = fleximport_sql::SMemberLookUp;
    // The last line of the statement list is a slot for the where clause; this works on a copy, so
    // the shared list stays as it is.
    sql.last() = m_lookUpWhere;
    fb::Statement &statement = keptIn(m_connection, sql.join('\n'));
    if (m_lookUpParam == QStringLiteral("MEMBER_TABLE_ID"))
        statement.setValues({id.toInt()});
    else if (m_lookUpWhere == fleximport_sql::SWhereEncrypted)
        statement.setValues({m_site.GovId ? m_site.GovId->Encrypt(id) : QString()});
    else
        statement.setValues({id});
    fb::ResultSet rows = statement.openCursor();
    std::optional<Found> found;
    if (rows.fetchNext())
        found = Found{rows.asInt(4), rows.asString(7).trimmed(), rows.asString(8).trimmed()};
    rows.close();
    scope.commit();
    return found;
}

// Fetches the members for many keys in batches and returns them by key; keys without a member are
// simply absent. The keys must come from keyOf. With withColumns the row also carries the stored
// values that ProcessDetailRecords compares against. The caller must hold a transaction open,
// because no scope is opened here.
QHash<QString, TFlexImportRun::MemberRow> TFlexImportRun::lookUpMany(const QStringList &keys,
                                                                     bool withColumns)
{
    QHash<QString, MemberRow> found;
    // Repeated keys are dropped while the order of first appearance is kept, so a number that
    // fills many lines takes one place in a batch.
    QStringList distinct;
    {
        QSet<QString> seen;
        for (const QString &key : keys)
            if (!seen.contains(key)) {
                seen.insert(key);
                distinct.append(key);
            }
    }
    if (distinct.isEmpty())
        return found;
    // Four fixed columns come first, with the look-up column at index 3, so the optional columns
    // start at index 4. Changing this list means changing the indexes used in the fetch loop.
    QString sql = QStringLiteral("select M.MEMBER_TABLE_ID, M.MEMBER_STATUS_CODE, M.LOCAL_CODE, "
                                 "M.") +
                  m_lookUpColumn;
    if (withColumns)
        for (const QString &column : m_columns)
            sql += QStringLiteral(", M.") + column;
    QStringList marks;
    for (int i = 0; i < LookUpBatch; ++i)
        marks.append(QStringLiteral("?"));
    sql += QStringLiteral(" from MEMBER M where M.") + m_lookUpColumn + QStringLiteral(" in (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    fb::Statement &statement = keptIn(m_connection, sql);
    const bool byTableId = m_lookUpColumn == QStringLiteral("MEMBER_TABLE_ID");
    // With 20 distinct keys there are two rounds: the first takes keys 0 to 15, the second takes
    // 16 to 19 and then repeats key 19 twelve times to fill its 16 marks.
    for (qsizetype first = 0; first < distinct.size(); first += LookUpBatch) {
        std::vector<fb::Value> values;
        values.reserve(LookUpBatch);
        for (qsizetype i = first; i < first + LookUpBatch; ++i) {
            const QString &key = distinct.at(std::min(i, distinct.size() - 1));
            values.push_back(byTableId ? fb::Value(key.toInt()) : fb::Value(key));
        }
        statement.setValues(values);
        fb::ResultSet rows = statement.openCursor();
        while (rows.fetchNext()) {
            const QString key = byTableId ? QString::number(rows.asInt(3))
                                          : withoutTrailingBlanks(storedText(rows, 3));
            // Two members under one number: the first the engine gives, as a single look-up.
            if (found.contains(key))
                continue;
            MemberRow row;
            row.Member =
                Found{rows.asInt(0), rows.asString(1).trimmed(), rows.asString(2).trimmed()};
            if (withColumns)
                for (qsizetype c = 0; c < m_columns.size(); ++c)
                    row.Old.insert(m_columns.at(c), storedText(rows, int(c) + 4));
            found.insert(key, row);
        }
        // The same statement runs again for the next batch, so its cursor has to be closed first.
        rows.close();
    }
    return found;
}

// Refreshes the status, the local and the old values after a default was written, in the form the
// database gives them back. Two fixed columns come first, so m_columns starts at index 2 here. If
// the row is not found, the values already held stay.
void TFlexImportRun::reread(MemberRow &row)
{
    QString sql = QStringLiteral("select MEMBER_STATUS_CODE, LOCAL_CODE");
    for (const QString &column : m_columns)
        sql += QStringLiteral(", ") + column;
    sql += QStringLiteral(" from MEMBER where MEMBER_TABLE_ID = ?");
    fb::Statement &statement = keptIn(m_connection, sql);
    statement.setValues({row.Member.MemberTableId});
    fb::ResultSet rows = statement.openCursor();
    if (rows.fetchNext()) {
        row.Member.StatusCode = rows.asString(0).trimmed();
        row.Member.LocalCode = rows.asString(1).trimmed();
        for (qsizetype c = 0; c < m_columns.size(); ++c)
            row.Old.insert(m_columns.at(c), storedText(rows, int(c) + 2));
    }
    rows.close();
}

// Finds a member by number and, when the layout allows it, creates one and looks it up again. It
// returns false for a blank number or when no member results, and memberTableId is then left
// untouched.
bool TFlexImportRun::GetMemberRecord(const QString &id, const QString &fullName, int &memberTableId,
                                     const QString &mi, const QString &firstName,
                                     const QString &lastName)
{
    // Cleared before the first exit, so a call that finds nothing does not leave the previous
    // member behind.
    m_lastFound.reset();
    if (id.trimmed().isEmpty())
        return false;
    if (m_site.EncryptedSSN && !m_site.GovId)
        throw Exception(govid_messages::SNoGovIdService);
    m_lastFound = lookUp(id);
    if (!m_lastFound && m_layout.AllowNewMember &&
        CreateMember(id, fullName, mi, firstName, lastName))
        m_lastFound = lookUp(id);
    if (!m_lastFound)
        return false;
    memberTableId = m_lastFound->MemberTableId;
    return true;
}

// Creates a member from whatever names the line offers and returns false when they are not enough.
// An Exception from the insert also becomes false, so the caller learns that there is no member
// but not why.
bool TFlexImportRun::CreateMember(const QString &id, const QString &fullName, const QString &mi,
                                  const QString &firstName, const QString &lastName,
                                  int *memberTableId)
{
    if (!canCreate({fullName, lastName, firstName, mi}))
        return false;
    QString last = lastName, first = firstName, middle = mi;
    // The full name is split only when there is no separate last name; a last name on the line
    // takes precedence.
    if (last.trimmed().isEmpty())
        Genutil::SplitNames(fullName, last, first, middle);
    last = last.trimmed().toUpper();
    first = first.trimmed().toUpper();
    // The middle name is cut to its first character after trimming, so " anne" is stored as "A".
    middle = middle.trimmed().left(1).toUpper();

    // A member that cannot be written is not made at all; the line then finds no member.
    try {
        return insertMember(id, last, first, middle, memberTableId);
    } catch (const Exception &) {
        return false;
    }
}

// Writes the MEMBER row and its side rows as one unit under a savepoint. On an encrypted site
// m_site.GovId must be set: GetMemberRecord and UpdatePass both throw before creating a member
// when it is not. memberTableId may be null, and it is filled only after the unit is committed.
bool TFlexImportRun::insertMember(const QString &id, const QString &last, const QString &first,
                                  const QString &middle, int *memberTableId)
{
    SavepointScope unit(m_connection);
    // A key the generator gives that a row already holds (rows keyed by hand) is skipped.
    int key = 0;
    bool taken = false;
    do {
        fb::ResultSet next = keptIn(m_connection, fleximport_sql::SNextMemberKey).openCursor();
        next.fetchNext();
        key = int(next.asInt64(0));
        // Both statements of this loop are kept and run again when a key is taken, so each cursor
        // is closed within its round.
        next.close();
        fb::Statement &takenQuery = keptIn(m_connection, fleximport_sql::SMemberKeyTaken);
        takenQuery.setValues({key});
        fb::ResultSet rows = takenQuery.openCursor();
        taken = rows.fetchNext();
        rows.close();
    } while (taken);

    fb::Statement &insert =
        keptIn(m_connection, QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                            "E_MEMBER_ID, LAST_NAME, FIRST_NAME, MI, "
                                            "MEMBER_STATUS_CODE, CREATED_BY, METAPHONE_LAST_NAME) "
                                            "values (?, ?, ?, ?, ?, ?, 'Z', ?, ?)"));
    fb::Value plainId = id, encryptedId;
    if (m_site.EncryptedSSN) {
        // Encrypted sites keep only the masked form in the clear.
        plainId = Genutil::ConvertRealMemberIDToLast4(id, false);
        encryptedId = m_site.GovId->Encrypt(id);
    }
    const QString code = members::lastNameMetaphone(last);
    // The values follow the column order of the insert; the status has no mark because 'Z' is
    // fixed in the statement. Empty name parts go in as a default fb::Value rather than as empty
    // text.
    insert.setValues({key, plainId, encryptedId, last.isEmpty() ? fb::Value() : fb::Value(last),
                      first.isEmpty() ? fb::Value() : fb::Value(first),
                      middle.isEmpty() ? fb::Value() : fb::Value(middle), m_site.UserName,
                      code.isNull() ? fb::Value() : fb::Value(code)});
    insert.execute();
    // Asked once per run and then remembered, as the answer decides which side rows each new
    // member gets.
    if (!m_hasJobApplicant) {
        fb::ResultSet rows = keptIn(m_connection, fleximport_sql::SJobApplicantExists).openCursor();
        m_hasJobApplicant = rows.fetchNext();
        rows.close();
    }
    // These statements each take the new key as their single parameter, so they can share one
    // loop. They run after the MEMBER insert, whose key they refer to.
    QStringList sideRows = {fleximport_sql::SInsertMemberOther, fleximport_sql::SInsertMemberUnion};
    if (*m_hasJobApplicant)
        sideRows.prepend(fleximport_sql::SInsertJobApplicant);
    for (qsizetype i = 0; i < sideRows.size(); ++i) {
        fb::Statement &side = keptIn(m_connection, sideRows.at(i));
        side.setValues({key});
        side.execute();
    }
    unit.commit();
    if (memberTableId)
        *memberTableId = key;
    return true;
}

// The order full, last, first, middle matches the NameFields members; CreateMember fills the same
// structure by position, so reordering it would mix up names without a compile error.
TFlexImportRun::NameFields TFlexImportRun::nameFields(const QStringList &fields) const
{
    return {fieldAt(fields, m_layout.GetPosOf(QStringLiteral("NAME"))),
            fieldAt(fields, m_layout.GetPosOf(QStringLiteral("LAST_NAME"))),
            fieldAt(fields, m_layout.GetPosOf(QStringLiteral("FIRST_NAME"))),
            fieldAt(fields, m_layout.GetPosOf(QStringLiteral("MI")))};
}

// A full name counts only when it holds a comma; without one, a separate last name that is not
// blank is required. CheckPass and CreateMember share this test, so the forecast and the creation
// judge names alike.
bool TFlexImportRun::canCreate(const NameFields &names)
{
    return names.Full.contains(QLatin1Char(',')) || !names.Last.trimmed().isEmpty();
}

// Both conditions must hold: a member with status A in another local, or one of this local with
// another status, does not count.
bool TFlexImportRun::isOwnActive(const Found &member) const
{
    return member.LocalCode == m_site.LocalNumber && member.StatusCode == QStringLiteral("A");
}

namespace {

/// The update of `columns` (member columns checked when the layout was read).
fb::Statement &updateStatement(TSQLConnection &connection, const QStringList &columns)
{
    // The separator carries the marks, so STATE and ZIP give "STATE = ?, ZIP = ?". The list must
    // not be empty, and the values must follow in the same order with the table id last.
    return keptIn(connection, QStringLiteral("update member set ") +
                                  columns.join(QStringLiteral(" = ?, ")) +
                                  QStringLiteral(" = ? where member_table_id = ?"));
}

} // namespace

// Writes the configured default when the line offers no value for the column, and returns true if
// it ran an update. The stored value is not consulted, so the update also runs when the default is
// already there.
bool TFlexImportRun::SetDefaultValue(int memberTableId, const QStringList &fields,
                                     const QString &column, const QString &defaultValue)
{
    const int position = m_layout.GetPosOf(column);
    // An unmapped column, an empty field and a line too short to reach the field all count as
    // having no value.
    const bool lineHasValue = position >= 0 && !fieldAt(fields, position).isEmpty();
    if (lineHasValue || defaultValue.isEmpty())
        return false;
    // `column` is one of the two fixed names, never text from the file.
    fb::Statement &update = updateStatement(m_connection, {column});
    update.setValues({defaultValue, memberTableId});
    update.execute();
    return true;
}

// Brings one member up to date with one line: defaults first, then the mapped fields that differ,
// in a single update. It returns an empty text on success and otherwise the reason. Defaults may
// already have been written when a reason is returned, so the caller must run this inside a
// savepoint and commit it only on success. wrote tells whether any update was executed.
QString TFlexImportRun::ProcessDetailRecords(MemberRow &row, const QStringList &fields, bool &wrote)
{
    const Found &member = row.Member;
    wrote = false;
    bool stale = false;
    const std::pair<QString, QString> defaults[] = {
        {QStringLiteral("EMPLOYER_CODE"), m_layout.DefaultEmployerCode},
        {QStringLiteral("LOCAL_CODE"), m_layout.DefaultLocalCode}};
    for (const auto &[column, value] : defaults)
        if (SetDefaultValue(member.MemberTableId, fields, column, value)) {
            wrote = true;
            // The engine's form of the written value is read back only when it changed.
            stale = stale || row.Old.value(column) != value;
        }
    // This must come before the field loop, which compares against row.Old. It also refreshes
    // member, a reference into row, so isOwnActive below judges the status and local as they stand
    // after the defaults.
    if (stale)
        reread(row);

    struct Change
    {
        QString Column, Value, Old;
    };
    // changes keeps one entry per step for the audit, while columns and values hold one entry per
    // column for the update. With STATE stored as "MI" and mapped twice to "OH" and "IN", the
    // audit gets MI to OH and OH to IN, but the update sets STATE once, to "IN".
    std::vector<Change> changes;
    QStringList columns;
    std::vector<fb::Value> values;
    for (const TFlexImportLayout::Detail &detail : m_layout.Details) {
        const QString &column = detail.TargetFieldName;
        // The type and status of an active member of the own local stay as they are; the other
        // fields of the line are still applied.
        if ((column == MemberTypeCode || column == MemberStatusCode) && isOwnActive(member))
            continue;
        // The number found the member; it is never written back over the stored form.
        if (isNameTarget(column) || column == MemberId)
            continue;
        // A short line is an error rather than an empty value; otherwise missing fields would
        // blank out stored data.
        if (detail.FieldPosition < 0 || detail.FieldPosition >= fields.size())
            return fleximport_messages::SInvalidFieldPosition + column;
        const QString value = fields.at(detail.FieldPosition);
        // The test precedes the comparison with the stored value, so a line that says A fails even
        // for a member of another local who already has that status.
        if (column == MemberStatusCode && value == QStringLiteral("A"))
            return fleximport_messages::SCannotActivate;
        // A column named twice sees the first one's value as the stored one.
        const qsizetype earlier = columns.indexOf(column);
        const QString old =
            earlier >= 0 ? values[std::size_t(earlier)].toString() : row.Old.value(column);
        // Nothing is written or audited for a value that already matches. Null and empty texts
        // compare equal in Qt.
        if (old == value)
            continue;
        changes.push_back({column, value, old});
        if (earlier >= 0) {
            values[std::size_t(earlier)] = value;
        } else {
            columns.append(column);
            values.push_back(value);
        }
    }
    if (changes.empty())
        return QString();
    // The auditing hooks are optional. The audit transaction is opened before the update, and
    // entries are added after it, so an update that throws records no change.
    const bool auditStarted = bool(m_audit.PrepareAuditTransaction);
    if (auditStarted)
        m_audit.PrepareAuditTransaction(member.MemberTableId);
    fb::Statement &update = updateStatement(m_connection, columns);
    // The table id fills the last mark, the one in the where clause.
    values.push_back(member.MemberTableId);
    update.setValues(values);
    update.execute();
    wrote = true;
    if (m_audit.AuditMeThis)
        for (const Change &change : changes)
            m_audit.AuditMeThis(QStringLiteral("MEMBER"), change.Column, true, change.Value,
                                change.Old);
    if (auditStarted && m_audit.FinishAuditTransaction)
        m_audit.FinishAuditTransaction();
    return QString();
}

// Goes through the lines without writing members and collects the rejects, each as the original
// line followed by its reason. Cancelling keeps the rejects gathered so far. ToCreate counts
// lines, not distinct numbers, so two lines with the same new number count twice.
TFlexCheckResult TFlexImportRun::CheckPass(const QStringList &lines, const TFlexProgress &progress)
{
    namespace msg = fleximport_messages;
    TFlexCheckResult result;
    const QString delimiter(m_layout.Delimiter);
    const int idPos = m_layout.GetPosOf(MemberId);
    const int count = int(lines.size());
    const int chunk = std::max(1, ChunkLines);
    struct Line
    {
        QStringList Fields;
        QString Reason, Key;
    };
    for (int start = 0; start < count && !result.Cancelled; start += chunk) {
        const int end = std::min(count, start + chunk);
        // The chunk's numbers are looked up together before its lines are judged in order.
        std::vector<Line> parsed(std::size_t(end - start));
        QStringList keys;
        // Header lines are not parsed. With 3 header lines and chunks of 2, the first chunk parses
        // nothing and the second starts at index 3.
        for (int i = std::max(start, m_layout.SkipLineCount); i < end; ++i) {
            Line &line = parsed[std::size_t(i - start)];
            line.Fields = split(lines.at(i));
            if (idPos >= line.Fields.size()) {
                line.Reason = msg::SNoMemberIdValue;
                continue;
            }
            const QString raw = line.Fields.at(idPos).trimmed();
            if (raw.isEmpty()) {
                line.Reason = msg::SBlankMemberId;
                continue;
            }
            const QString id = FormatMemberId(raw);
            if (hasControlCharacters(raw) || !Genutil::IsValidSSN(id)) {
                line.Reason = msg::SNotValidMemberId;
                continue;
            }
            // Only lines without a reason get a key; the second loop tests the reason before it
            // uses the key.
            line.Key = keyOf(id);
            keys.append(line.Key);
        }
        QHash<QString, MemberRow> found;
        // The scope covers just the look-up, so it is not held open while the progress callback
        // runs. A chunk without usable numbers opens none.
        if (!keys.isEmpty()) {
            TransactionScope scope(m_connection);
            found = lookUpMany(keys, false);
            scope.commit();
        }
        for (int i = start; i < end; ++i) {
            if (progress && !progress(i + 1, count)) {
                result.Cancelled = true;
                break;
            }
            const QString &text = lines.at(i);
            if (i < m_layout.SkipLineCount) {
                // Header lines are copied into the rejects but do not raise BadCount, so the list
                // can be longer than the number of bad lines.
                result.Rejects.append(text + delimiter + msg::SHeaderError);
                continue;
            }
            const Line &line = parsed[std::size_t(i - start)];
            auto reject = [&](const QString &reason) {
                result.Rejects.append(text + delimiter + reason);
                ++result.BadCount;
            };
            if (!line.Reason.isEmpty()) {
                reject(line.Reason);
                continue;
            }
            // Members are only made in the update pass, once the user has seen the rejects;
            // here a line that would make one passes.
            const auto member = found.constFind(line.Key);
            if (member == found.cend()) {
                if (m_layout.AllowNewMember && canCreate(nameFields(line.Fields)))
                    ++result.ToCreate;
                else
                    reject(msg::SNoMatchingMemberId);
                continue;
            }
            // A member that was found passes unless the layout touches the type or status of an
            // active member of the own local.
            if (m_layout.Protected() && isOwnActive(member->Member))
                reject(msg::SActiveMember);
        }
    }
    return result;
}

// Applies the lines chunk by chunk. Each line runs under its own savepoint, so a failing line is
// reported and the next one goes on, while the chunk is committed as a whole at its end.
// Exceptions raised outside the work on a single line, such as in the chunk's first look-up, are
// not caught here and end the run.
TFlexUpdateResult TFlexImportRun::UpdatePass(const QStringList &lines,
                                             const TFlexProgress &progress)
{
    TFlexUpdateResult result;
    const int idPos = m_layout.GetPosOf(MemberId);
    const int count = int(lines.size());
    const int chunk = std::max(1, ChunkLines);
    const QString delimiter(m_layout.Delimiter);
    // Whether a line may change the column members are found by: then every later look-up of
    // its chunk is made again.
    const bool writesLookUpColumn = m_columns.contains(m_lookUpColumn);
    QStringList failed;
    // Header lines count as read.
    result.LastLine = std::min(m_layout.SkipLineCount, count);
    struct Line
    {
        QStringList Fields;
        QString Id, Key;
    };
    for (int start = m_layout.SkipLineCount; start < count && !result.Cancelled; start += chunk) {
        const int end = std::min(count, start + chunk);
        std::vector<Line> parsed(std::size_t(end - start));
        QStringList keys;
        for (int i = start; i < end; ++i) {
            Line &line = parsed[std::size_t(i - start)];
            line.Fields = split(lines.at(i));
            // Such a line keeps an empty Id and is passed over later without an error; the reason
            // for it comes from CheckPass.
            if (idPos >= line.Fields.size())
                continue;
            const QString raw = line.Fields.at(idPos).trimmed();
            const QString id = FormatMemberId(raw);
            if (hasControlCharacters(raw) || !Genutil::IsValidSSN(id))
                continue;
            line.Id = id;
            // Without the encryption service no key can be built. The line keeps its Id, so it
            // still reaches the loop below, where the missing service is reported as that line's
            // error.
            if (!m_site.EncryptedSSN || m_site.GovId) {
                line.Key = keyOf(id);
                keys.append(line.Key);
            }
        }
        // The scope must be open before lookUpMany, which needs a transaction, and the savepoints
        // of the lines live inside it.
        TransactionScope chunkScope(m_connection);
        // Known members of the chunk, or known to be missing; a number not here is looked up
        // again (a member this run made or changed).
        QHash<QString, std::optional<MemberRow>> known;
        {
            const QHash<QString, MemberRow> found = lookUpMany(keys, true);
            for (const QString &key : keys) {
                const auto it = found.constFind(key);
                known.insert(key,
                             it == found.cend() ? std::nullopt : std::optional<MemberRow>(*it));
            }
        }
        for (int i = start; i < end; ++i) {
            // Asked before LastLine moves on, so a cancel at index 7 leaves LastLine at 7, the
            // number of lines already dealt with. The break still reaches the commit below, which
            // keeps the finished lines of this chunk.
            if (progress && !progress(i + 1, count)) {
                result.Cancelled = true;
                break;
            }
            result.LastLine = i + 1;
            const Line &line = parsed[std::size_t(i - start)];
            if (line.Id.isEmpty())
                continue;
            QString error;
            try {
                SavepointScope unit(m_connection);
                if (m_site.EncryptedSSN && !m_site.GovId)
                    throw Exception(govid_messages::SNoGovIdService);
                auto it = known.find(line.Key);
                // No entry means the state is unknown and must be read; an entry without a value
                // means the number was looked up and has no member.
                if (it == known.end()) {
                    const QHash<QString, MemberRow> again = lookUpMany({line.Key}, true);
                    const auto one = again.constFind(line.Key);
                    it = known.insert(line.Key, one == again.cend()
                                                    ? std::nullopt
                                                    : std::optional<MemberRow>(*one));
                }
                const bool existed = it->has_value();
                if (!existed) {
                    // When creating is not allowed or does not succeed, the line is passed over
                    // without an entry in Errors.
                    const NameFields names = nameFields(line.Fields);
                    if (!m_layout.AllowNewMember ||
                        !CreateMember(line.Id, names.Full, names.MI, names.First, names.Last))
                        continue;
                    // The entry still says that there is no member, so it is dropped and the row
                    // is read back with the stored values that ProcessDetailRecords needs.
                    known.erase(it);
                    const QHash<QString, MemberRow> made = lookUpMany({line.Key}, true);
                    if (!made.contains(line.Key))
                        continue;
                    it = known.insert(line.Key, made.value(line.Key));
                }
                // The line works on a copy: when it fails, the stored values stand as read.
                MemberRow row = **it;
                bool wrote = false;
                error = ProcessDetailRecords(row, line.Fields, wrote);
                if (error.isEmpty()) {
                    unit.commit();
                    ++result.Processed;
                    if (!existed)
                        ++result.Created;
                    // After a write the cached row no longer matches the database, so a later line
                    // with the same number has to read it again. If the look-up column itself may
                    // have changed, the other entries of the chunk are in doubt too and are
                    // dropped as well.
                    if (wrote && writesLookUpColumn)
                        known.clear();
                    else if (wrote || !existed)
                        known.remove(line.Key);
                }
            } catch (const Exception &e) {
                // Engine messages carry the statement, never its values.
                error = e.Message();
            }
            if (!error.isEmpty()) {
                // Discards what the hooks may have collected for this line, so it does not carry
                // over to the next one.
                if (m_audit.ResetHiddenAudit)
                    m_audit.ResetHiddenAudit();
                result.Errors.append(fleximport_messages::SLine + QString::number(i + 1) +
                                     QStringLiteral(": ") + error);
                // One line of the file per failing line: the engine's message may run over several.
                failed.append(lines.at(i) + delimiter + error.simplified());
            }
        }
        chunkScope.commit();
    }
    // The header lines are put in front only when something failed, so an empty FailedLines means
    // that there is nothing to save.
    if (!failed.isEmpty()) {
        for (int i = 0; i < std::min(m_layout.SkipLineCount, count); ++i)
            result.FailedLines.append(lines.at(i) + delimiter + fleximport_messages::SHeaderError);
        result.FailedLines += failed;
    }
    result.Lines = count;
    return result;
}

// ------------------------------------------------------------------ files

QString TFlexImportRun::ErrorFileName(const QString &importFile)
{
    const QFileInfo info(importFile);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The name stays in the import file's folder and keeps its last suffix: "a.b.csv" gives
    // "a.b_Error.csv". If that exists, "a.b_Error_1.csv" is tried next, then "_2", until a free
    // name is found.
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral("_Error"));
    QString candidate = base + suffix;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n) + suffix;
    return candidate;
}

// A failed read is reported with the same message for whatever reason it failed. used is handed on
// to the reader and may receive the encoding.
QStringList ReadFlexImportFile(const QString &fileName, TTextFileEncoding *used)
{
    QStringList lines;
    if (!ReadTextFileLines(fileName, lines, used))
        throw Exception(fleximport_messages::SFileInUse);
    return lines;
}

// Writes the rejects next to the import file under a name not yet taken and returns that path,
// which the caller can show through FlexImportOutcome.
QString WriteFlexErrorFile(const QString &importFile, const QStringList &rejects)
{
    const QString path = TFlexImportRun::ErrorFileName(importFile);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(fleximport_messages::SFileInUse);
    QTextStream out(&file);
    for (const QString &line : rejects)
        out << line << '\n';
    // The stream buffers its output, so it is flushed before the error state is read; a full disk
    // would otherwise go unnoticed here.
    out.flush();
    if (file.error() != QFileDevice::NoError)
        throw Exception(fleximport_messages::SFileInUse);
    return path;
}

// Builds the closing message: the count of processed lines, the cancel notice if there was one,
// how the file was read, and where failed lines were saved. An empty failedFile leaves out the
// last part, even when there are errors.
QString FlexImportOutcome(const TFlexUpdateResult &result, const QString &readAs,
                          const QString &failedFile)
{
    namespace msg = fleximport_messages;
    QString outcome = QString::number(result.Processed) + msg::SRecordsProcessed;
    if (result.Cancelled)
        outcome += QLatin1Char('\n') + msg::SCancelledAfter.arg(result.LastLine).arg(result.Lines);
    outcome += QLatin1Char('\n') + readAs;
    if (!failedFile.isEmpty())
        outcome += QStringLiteral("\n\n") +
                   msg::SFailedLinesSaved.arg(result.Errors.size()).arg(failedFile);
    return outcome;
}
