/*
 * Brings member records in from delimited text lines, steered by a layout stored in the database.
 * LoadFlexImportLayout reads and checks the layout, and TFlexImportRun then takes the same lines
 * through two passes. CheckPass only looks members up and gathers rejects and counts, while
 * UpdatePass finds or creates the member of a line and writes its mapped columns inside a
 * savepoint of that line. PrepareMemberQuery must have chosen the look-up condition before a
 * look-up runs, which the constructor sees to. GetMemberRecord leaves the member it found in
 * m_lastFound, and UpdatePass hands that on to ProcessDetailRecords.
 */
#include "imports/core/FlexImport.h"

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
#include <utility>

namespace {

// Upper case matters here: the column tests further down compare with ==, and LoadFlexImportLayout
// upper-cases each target to match.
const QString MemberId = QStringLiteral("MEMBER_ID");
const QString MemberStatusCode = QStringLiteral("MEMBER_STATUS_CODE");
const QString MemberTypeCode = QStringLiteral("MEMBER_TYPE_CODE");

/// Names the import reads from the line itself; they never become member columns.
bool isNameTarget(const QString &target)
{
    static const QSet<QString> names = {QStringLiteral("NAME"), QStringLiteral("LAST_NAME"),
                                        QStringLiteral("FIRST_NAME"), QStringLiteral("MI")};
    // The match is case-sensitive, so callers must pass an upper-cased target.
    return names.contains(target);
}

// Raises instead of handing back a null transaction, so the helpers and methods that build
// statements with it need no check of their own. The caller gets a reference and does not own the
// transaction.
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
    // The category covers tabs, line breaks and DEL as well as NUL. Both passes hand in trimmed
    // text, so whitespace controls at the ends are gone and only those inside the number count.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Gives an empty string both for a target the layout lacks (position -1) and for a line that is
// too short: with three fields, position 2 is the last one and position 3 gives an empty string.
QString fieldAt(const QStringList &fields, int position)
{
    return position >= 0 && position < fields.size() ? fields.at(position) : QString();
}

// Values are bound in the order of the statement's question marks. One fetch settles the answer,
// so the number of matching rows makes no difference.
bool rowExists(TSQLConnection &connection, const QString &sql, const std::vector<fb::Value> &values)
{
    fb::Statement statement(connection.Attachment(), openTransaction(connection), sql);
    statement.setValues(values);
    fb::ResultSet rows = statement.openCursor();
    return rows.fetchNext();
}

} // namespace

// The list lives in a function static, so the returned reference stays valid after the call.
// LoadFlexImportLayout does not check targets against it; it asks the database for MEMBER's
// columns.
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
    // The first detail with the name wins when a target is listed twice. Positions count from 0,
    // and a detail stored without a position yields -1, the same answer as a target that is not in
    // the layout.
    for (const Detail &detail : Details)
        if (detail.TargetFieldName.compare(targetName, Qt::CaseInsensitive) == 0)
            return detail.FieldPosition;
    return -1;
}

// True when the layout maps the member type or status to a position. CheckPass then rejects lines
// of the local's own active members, whose type and status ProcessDetailRecords leaves alone.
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
    // The cursor reads through the scope's transaction, so it is closed before that is committed.
    rows.close();
    scope.commit();
    return names;
}

// Reads the definition, MEMBER's column names and the details inside one scope. Raises when the
// name has no definition, when a target is neither a name part nor a MEMBER column, or when no
// position is given for MEMBER_ID.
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
        // The name as stored, not as passed in, is what the details are read by further down.
        layout.ImportName = rows.asString(0).trimmed();
        layout.SkipLineCount = rows.isNull(1) ? 0 : rows.asInt(1);
        const QString delimiter = rows.asString(2);
        // Only the first character counts, so a stored "; " splits at the semicolon; without a
        // stored delimiter the comma is used.
        layout.Delimiter = delimiter.isEmpty() ? QLatin1Char(',') : delimiter.at(0);
        // Only a capital T switches creation on; null or any other text leaves it off.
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
    statement.setValues({layout.ImportName});
    fb::ResultSet rows = statement.openCursor();
    while (rows.fetchNext()) {
        TFlexImportLayout::Detail detail;
        // A missing position becomes -1. GetPosOf then reports the target as absent, and
        // ProcessDetailRecords fails the line if it gets as far as writing that column.
        detail.FieldPosition = rows.isNull(0) ? -1 : rows.asInt(0);
        detail.TargetFieldName = rows.asString(1).trimmed().toUpper();
        // The target becomes a column name in statement text: only real member columns pass.
        if (!isNameTarget(detail.TargetFieldName) && !columns.contains(detail.TargetFieldName))
            throw Exception(fleximport_messages::SUnknownTarget + detail.TargetFieldName);
        layout.Details.push_back(detail);
    }
    rows.close();
    scope.commit();
    // Both passes rely on this check: they test the id position only against the number of fields
    // and not for being negative.
    if (layout.GetPosOf(MemberId) < 0)
        throw Exception(fleximport_messages::SNoMemberIdColumn);
    return layout;
}

// ------------------------------------------------------------------ the run

TFlexImportRun::TFlexImportRun(TSQLConnection &connection, TFlexImportLayout layout,
                               TFlexImportSite site, members::MemberDuesServices audit)
    : m_connection(connection), m_layout(std::move(layout)), m_site(std::move(site)),
      m_audit(std::move(audit))
{
    // Sets the look-up condition at once, so that lookUp has one even if the caller does not
    // choose another id field.
    PrepareMemberQuery(IDFieldName);
}

QString TFlexImportRun::FormatMemberId(const QString &raw)
{
    // Both passes and the look-up use this one form, so an id accepted by CheckPass is searched
    // for in the same spelling by UpdatePass.
    return Genutil::AddSSNDashes(raw, false, true, false, false, 7);
}

// Chooses how lookUp finds a member: by table id, by card number or, for any other field name, by
// member id. The last of these compares the encrypted column on sites that encrypt the number.
// Calling it again redirects the look-ups that follow.
void TFlexImportRun::PrepareMemberQuery(const QString &idFieldName)
{
    const QString field = idFieldName.toUpper();
    if (field == QStringLiteral("MEMBER_TABLE_ID"))
        m_lookUpWhere = fleximport_sql::SWhereTableId;
    else if (field == QStringLiteral("CARD_NUMBER"))
        m_lookUpWhere = fleximport_sql::SWhereCardNumber;
    else
        m_lookUpWhere =
            m_site.EncryptedSSN ? fleximport_sql::SWhereEncrypted : fleximport_sql::SWhereMemberId;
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

std::optional<TFlexImportRun::Found> TFlexImportRun::lookUp(const QString &id)
{
    QStringList sql = fleximport_sql::SMemberLookUp;
    // The last line of the statement template is its placeholder for the condition, so the
    // template must keep that line last. The list is a copy, and the shared template stays
    // unchanged.
    sql.last() = m_lookUpWhere;
    TransactionScope scope(m_connection);
    fb::Statement statement(m_connection.Attachment(), openTransaction(m_connection),
                            sql.join(QLatin1Char('\n')));
    // The bound value has to fit the condition chosen in PrepareMemberQuery: an integer for the
    // table id, the encrypted number for the encrypted column, otherwise the text itself.
    if (m_lookUpParam == QStringLiteral("MEMBER_TABLE_ID"))
        statement.setValues({id.toInt()});
    else if (m_lookUpWhere == fleximport_sql::SWhereEncrypted)
        statement.setValues({m_site.GovId ? m_site.GovId->Encrypt(id) : QString()});
    else
        statement.setValues({id});
    fb::ResultSet rows = statement.openCursor();
    std::optional<Found> found;
    // Columns are taken by their position in the template's select list, so reordering that list
    // means changing these indexes. Only the first row is used if several match.
    if (rows.fetchNext())
        found = Found{rows.asInt(4), rows.asString(7).trimmed(), rows.asString(8).trimmed()};
    rows.close();
    scope.commit();
    return found;
}

bool TFlexImportRun::GetMemberRecord(const QString &id, const QString &fullName, int &memberTableId,
                                     const QString &mi, const QString &firstName,
                                     const QString &lastName)
{
    // Cleared first, so that a line without a member cannot leave the previous line's member
    // behind for ProcessDetailRecords.
    m_lastFound.reset();
    if (id.trimmed().isEmpty())
        return false;
    // Raised before any look-up, because insertMember uses the service without testing for it.
    if (m_site.EncryptedSSN && !m_site.GovId)
        throw Exception(govid_messages::SNoGovIdService);
    m_lastFound = lookUp(id);
    // A member just created is looked up again rather than assembled from the line, so m_lastFound
    // holds what the database really stored. When nothing is found or made, memberTableId keeps
    // the caller's value.
    if (!m_lastFound && m_layout.AllowNewMember &&
        CreateMember(id, fullName, mi, firstName, lastName))
        m_lastFound = lookUp(id);
    if (!m_lastFound)
        return false;
    memberTableId = m_lastFound->MemberTableId;
    return true;
}

bool TFlexImportRun::CreateMember(const QString &id, const QString &fullName, const QString &mi,
                                  const QString &firstName, const QString &lastName,
                                  int *memberTableId)
{
    // The same test as in CheckPass, so a line that is refused here for want of a usable name was
    // already rejected there.
    if (!canCreate({fullName, lastName, firstName, mi}))
        return false;
    QString last = lastName, first = firstName, middle = mi;
    // The full name is split only when the last name is blank; a last name given in its own field
    // takes precedence, along with the first name and initial beside it.
    if (last.trimmed().isEmpty())
        Genutil::SplitNames(fullName, last, first, middle);
    last = last.trimmed().toUpper();
    first = first.trimmed().toUpper();
    // MI keeps one letter: " lee " is stored as "L".
    middle = middle.trimmed().left(1).toUpper();

    // A member that cannot be written is not made at all; the line then finds no member.
    try {
        return insertMember(id, last, first, middle, memberTableId);
    } catch (const Exception &) {
        return false;
    }
}

bool TFlexImportRun::insertMember(const QString &id, const QString &last, const QString &first,
                                  const QString &middle, int *memberTableId)
{
    // Covers the MEMBER row and its side rows together. If any insert raises, the savepoint is
    // left uncommitted and no half-made member remains.
    SavepointScope unit(m_connection);
    fb::Attachment &attachment = m_connection.Attachment();
    fb::Transaction &transaction = openTransaction(m_connection);
    // A key the generator gives that a row already holds (rows keyed by hand) is skipped.
    int key = 0;
    // Draws a fresh key on each round until one is free: if the generator gives 501 and a row
    // holds it, 502 is tried next.
    do {
        fb::Statement next(attachment, transaction, fleximport_sql::SNextMemberKey);
        fb::ResultSet rows = next.openCursor();
        rows.fetchNext();
        key = int(rows.asInt64(0));
    } while (rowExists(m_connection, fleximport_sql::SMemberKeyTaken, {key}));

    fb::Statement insert(attachment, transaction,
                         QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                        "E_MEMBER_ID, LAST_NAME, FIRST_NAME, MI, "
                                        "MEMBER_STATUS_CODE, CREATED_BY, METAPHONE_LAST_NAME) "
                                        "values (?, ?, ?, ?, ?, ?, 'Z', ?, ?)"));
    // encryptedId stays null on sites that do not encrypt, and the number goes into MEMBER_ID as
    // it is.
    fb::Value plainId = id, encryptedId;
    if (m_site.EncryptedSSN) {
        // Encrypted sites keep only the masked form in the clear.
        plainId = Genutil::ConvertRealMemberIDToLast4(id, false);
        encryptedId = m_site.GovId->Encrypt(id);
    }
    const QString code = members::lastNameMetaphone(last);
    // Eight values for nine columns, since the status is the literal 'Z' in the statement; the
    // order must follow the question marks. Empty name parts are bound as NULL rather than as
    // empty text.
    insert.setValues({key, plainId, encryptedId, last.isEmpty() ? fb::Value() : fb::Value(last),
                      first.isEmpty() ? fb::Value() : fb::Value(first),
                      middle.isEmpty() ? fb::Value() : fb::Value(middle), m_site.UserName,
                      code.isNull() ? fb::Value() : fb::Value(code)});
    insert.execute();
    QStringList sideRows = {fleximport_sql::SInsertMemberOther, fleximport_sql::SInsertMemberUnion};
    // The applicant row is added only when the existence query finds a row, and it goes in ahead
    // of the other two. Each of these statements takes the new key as its only parameter.
    if (rowExists(m_connection, fleximport_sql::SJobApplicantExists, {}))
        sideRows.prepend(fleximport_sql::SInsertJobApplicant);
    for (const QString &sql : sideRows) {
        fb::Statement side(attachment, transaction, sql);
        side.setValues({key});
        side.execute();
    }
    unit.commit();
    // Handed out only after the commit, so the caller does not receive the key of a member that
    // was undone.
    if (memberTableId)
        *memberTableId = key;
    return true;
}

TFlexImportRun::NameFields TFlexImportRun::nameFields(const QStringList &fields) const
{
    // The order is full name, last, first, initial, as canCreate and CreateMember expect. Parts
    // that are not mapped come out empty.
    return {fieldAt(fields, m_layout.GetPosOf(QStringLiteral("NAME"))),
            fieldAt(fields, m_layout.GetPosOf(QStringLiteral("LAST_NAME"))),
            fieldAt(fields, m_layout.GetPosOf(QStringLiteral("FIRST_NAME"))),
            fieldAt(fields, m_layout.GetPosOf(QStringLiteral("MI")))};
}

// A member can be made from a full name with a comma or from a last name of its own. "SMITH, JOHN"
// is enough; "JOHN SMITH" is not, unless the line also fills LAST_NAME.
bool TFlexImportRun::canCreate(const NameFields &names)
{
    return names.Full.contains(QLatin1Char(',')) || !names.Last.trimmed().isEmpty();
}

bool TFlexImportRun::isOwnActive(const Found &member) const
{
    // Both conditions must hold: an active member of another local, or a member of this local with
    // another status, is not shielded.
    return member.LocalCode == m_site.LocalNumber && member.StatusCode == QStringLiteral("A");
}

void TFlexImportRun::SetDefaultValue(int memberTableId, const QStringList &fields,
                                     const QString &column, const QString &defaultValue)
{
    const int position = m_layout.GetPosOf(column);
    // A line too short to reach the column counts as having no value. The field is not trimmed, so
    // blanks alone do count as a value.
    const bool lineHasValue = position >= 0 && !fieldAt(fields, position).isEmpty();
    if (lineHasValue || defaultValue.isEmpty())
        return;
    // `column` is one of the two fixed names, never text from the file.
    fb::Statement update(
        m_connection.Attachment(), openTransaction(m_connection),
        QStringLiteral("update member set %1 = ? where member_table_id = ?").arg(column));
    update.setValues({defaultValue, memberTableId});
    update.execute();
}

// Writes the line's values to the member and returns an empty string, or the reason the line
// failed. Columns ahead of the failing one may already be written by then, so the caller must undo
// its savepoint when a reason comes back.
QString TFlexImportRun::ProcessDetailRecords(const Found &member, const QStringList &fields)
{
    SetDefaultValue(member.MemberTableId, fields, QStringLiteral("EMPLOYER_CODE"),
                    m_layout.DefaultEmployerCode);
    SetDefaultValue(member.MemberTableId, fields, QStringLiteral("LOCAL_CODE"),
                    m_layout.DefaultLocalCode);
    fb::Attachment &attachment = m_connection.Attachment();
    fb::Transaction &transaction = openTransaction(m_connection);
    bool auditStarted = false;
    for (const TFlexImportLayout::Detail &detail : m_layout.Details) {
        const QString &column = detail.TargetFieldName;
        // For the local's own active members the type and status are passed over without an error,
        // and the line's other columns are still written.
        if ((column == MemberTypeCode || column == MemberStatusCode) && isOwnActive(member))
            continue;
        // The number found the member; it is never written back over the stored form.
        if (isNameTarget(column) || column == MemberId)
            continue;
        // Positions count from 0, so on a line of five fields position 4 is the last valid one and
        // position 5 fails the whole line.
        if (detail.FieldPosition < 0 || detail.FieldPosition >= fields.size())
            return fleximport_messages::SInvalidFieldPosition + column;
        const QString value = fields.at(detail.FieldPosition);
        // Reached only for members who are not the local's own active ones, since those were
        // passed over above.
        if (column == MemberStatusCode && value == QStringLiteral("A"))
            return fleximport_messages::SCannotActivate;
        // Columns were checked against MEMBER's columns when the layout was read.
        fb::Statement read(
            attachment, transaction,
            QStringLiteral("select %1 from member where member_table_id = ?").arg(column));
        read.setValues({member.MemberTableId});
        fb::ResultSet rows = read.openCursor();
        // A stored NULL becomes a null QString, which Qt treats as equal to an empty one. An empty
        // field over a NULL column is therefore no change and causes neither an update nor an
        // audit entry.
        const QString old = rows.fetchNext() && !rows.isNull(0) ? rows.asString(0) : QString();
        rows.close();
        if (old == value)
            continue;
        // The audit is opened at the first column that really differs, and once per line, so a
        // line whose mapped columns all match opens none.
        if (!auditStarted && m_audit.PrepareAuditTransaction) {
            m_audit.PrepareAuditTransaction(member.MemberTableId);
            auditStarted = true;
        }
        fb::Statement update(
            attachment, transaction,
            QStringLiteral("update member set %1 = ? where member_table_id = ?").arg(column));
        update.setValues({value, member.MemberTableId});
        update.execute();
        if (m_audit.AuditMeThis)
            m_audit.AuditMeThis(QStringLiteral("MEMBER"), column, true, value, old);
    }
    // The early returns above skip this step; UpdatePass then discards the pending audit through
    // ResetHiddenAudit.
    if (auditStarted && m_audit.FinishAuditTransaction)
        m_audit.FinishAuditTransaction();
    return QString();
}

// Each reject is the original line with the reason added as one more delimited field. If progress
// returns false, the pass stops and the result covers only the lines handled so far.
TFlexCheckResult TFlexImportRun::CheckPass(const QStringList &lines, const TFlexProgress &progress)
{
    namespace msg = fleximport_messages;
    TFlexCheckResult result;
    const QString delimiter(m_layout.Delimiter);
    const int idPos = m_layout.GetPosOf(MemberId);
    for (int i = 0; i < lines.size(); ++i) {
        if (progress && !progress(i + 1, int(lines.size())))
            break;
        const QString &line = lines.at(i);
        // Header lines are put among the rejects but not counted in BadCount, so Rejects can hold
        // more entries than BadCount says.
        if (i < m_layout.SkipLineCount) {
            result.Rejects.append(line + delimiter + msg::SHeaderError);
            continue;
        }
        auto reject = [&](const QString &reason) {
            result.Rejects.append(line + delimiter + reason);
            ++result.BadCount;
        };
        const QStringList fields = split(line);
        if (idPos >= fields.size()) {
            reject(msg::SNoMemberIdValue);
            continue;
        }
        const QString raw = fields.at(idPos).trimmed();
        if (raw.isEmpty()) {
            reject(msg::SBlankMemberId);
            continue;
        }
        const QString id = FormatMemberId(raw);
        if (hasControlCharacters(raw) || !Genutil::IsValidSSN(id)) {
            reject(msg::SNotValidMemberId);
            continue;
        }
        // Members are only made in the update pass, once the user has seen the rejects; here a
        // line that would make one passes.
        const std::optional<Found> member = lookUp(id);
        if (!member) {
            // Counts lines, not distinct people: nothing is inserted in this pass, so the same new
            // id on two lines adds two.
            if (m_layout.AllowNewMember && canCreate(nameFields(fields)))
                ++result.ToCreate;
            else
                reject(msg::SNoMatchingMemberId);
            continue;
        }
        // Rejects the whole line as soon as the layout maps type or status, whatever values the
        // line holds for them.
        if (m_layout.Protected() && isOwnActive(*member))
            reject(msg::SActiveMember);
    }
    return result;
}

// Works through all lines after the header, not just those CheckPass accepted, and so repeats the
// id checks. Lines failing them are passed over without an entry in Errors.
TFlexUpdateResult TFlexImportRun::UpdatePass(const QStringList &lines,
                                             const TFlexProgress &progress)
{
    TFlexUpdateResult result;
    const int idPos = m_layout.GetPosOf(MemberId);
    for (int i = m_layout.SkipLineCount; i < lines.size(); ++i) {
        if (progress && !progress(i + 1, int(lines.size())))
            break;
        const QStringList fields = split(lines.at(i));
        if (idPos >= fields.size())
            continue;
        const QString raw = fields.at(idPos).trimmed();
        const QString id = FormatMemberId(raw);
        if (hasControlCharacters(raw) || !Genutil::IsValidSSN(id))
            continue;
        QString error;
        try {
            // One savepoint per line: a failing line is undone alone, and the lines before it keep
            // their changes.
            SavepointScope unit(m_connection);
            const NameFields names = nameFields(fields);
            // Asked before GetMemberRecord, which may create the member; afterwards a new member
            // could not be told from an old one.
            const bool existed = lookUp(id).has_value();
            int memberTableId = 0;
            // No member was found or made. The savepoint is left uncommitted, and the line is
            // neither counted nor reported.
            if (!GetMemberRecord(id, names.Full, memberTableId, names.MI, names.First, names.Last))
                continue;
            error = ProcessDetailRecords(*m_lastFound, fields);
            if (error.isEmpty() && !existed)
                ++result.Created;
            // With an error text the savepoint goes out of scope uncommitted, taking back the
            // columns already written and a member created for this line.
            if (error.isEmpty()) {
                unit.commit();
                ++result.Processed;
            }
        } catch (const Exception &e) {
            // Engine messages carry the statement, never its values.
            error = e.Message();
        }
        // Both a returned reason and a raised exception arrive here. The audit may have been
        // started and not finished, so it is reset before the next line begins its own.
        if (!error.isEmpty()) {
            if (m_audit.ResetHiddenAudit)
                m_audit.ResetHiddenAudit();
            // The number is the line's place in the file with headers counted: with one header
            // line, the first data line is reported as 2.
            result.Errors.append(fleximport_messages::SLine + QString::number(i + 1) +
                                 QStringLiteral(": ") + error);
        }
    }
    return result;
}

// ------------------------------------------------------------------ files

QString TFlexImportRun::ErrorFileName(const QString &importFile)
{
    const QFileInfo info(importFile);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Only the last suffix is split off, so "dues.may.csv" gives "dues.may_Error.csv" in the same
    // folder.
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral("_Error"));
    QString candidate = base + suffix;
    // Existing files are stepped past: after "dues_Error.csv" come "dues_Error_1.csv", then
    // "dues_Error_2.csv".
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n) + suffix;
    return candidate;
}

// Raises when the reader reports failure, so an empty list means a file without lines and not one
// that could not be read.
QStringList ReadFlexImportFile(const QString &fileName, TTextFileEncoding *used)
{
    QStringList lines;
    if (!ReadTextFileLines(fileName, lines, used))
        throw Exception(fleximport_messages::SFileInUse);
    return lines;
}

QString WriteFlexErrorFile(const QString &importFile, const QStringList &rejects)
{
    const QString path = TFlexImportRun::ErrorFileName(importFile);
    QFile file(path);
    // Text mode turns each '\n' written below into the platform's own line ending.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(fleximport_messages::SFileInUse);
    QTextStream out(&file);
    for (const QString &line : rejects)
        out << line << '\n';
    // The stream buffers its output, so a failed write, such as on a full disk, may show in the
    // file's error state only after this flush.
    out.flush();
    if (file.error() != QFileDevice::NoError)
        throw Exception(fleximport_messages::SFileInUse);
    return path;
}
