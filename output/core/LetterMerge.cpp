/*
 * Turns the rows of a merge query into stored notes and address labels, and holds the text helpers
 * that a letter or e-mail merge needs around them. The text functions keep no state and work on
 * their arguments alone. The two writers, CreateNotes and CreateNotesMergeDocuments, share one
 * pattern: open the query if needed, find the key field, remember the current row, start a
 * transaction, walk from the first row to the last, commit. A missing key field is detected before
 * anything is written. Field names are matched in any case, because the queries come from outside
 * and their spelling varies.
 */
#include "output/core/LetterMerge.h"

#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QRegularExpression>

namespace msg = mergeprocess_messages;

namespace lettermerge {

namespace {

const QString SMemberKey = QStringLiteral("Member_Table_ID");
const QString SEmployerKey = QStringLiteral("Employer_Code");

// Used by both writers. The sequence has the same name as the key column it fills, so the
// statement takes no parameter for the key.
const QString SInsertNote = QStringLiteral(
    "INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, NOTE_DATE, NOTE_TYPE_CODE, NOTE, "
    "STAFF_CODE) VALUES (NEXT VALUE FOR NOTE_TABLE_ID, :MEMBER_TABLE_ID, :NOTE_DATE, "
    ":NOTE_TYPE_CODE, :NOTE, :STAFF_CODE)");
// Relation type 1 is a view in Firebird's system tables, so a view of this name does not count.
// COALESCE lets a null flag or type pass as 0.
const QString SLabelTableExists =
    QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                   "'AUTO_BILLING_TEMP_MASTER' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
                   "COALESCE(RDB$RELATION_TYPE, 0) <> 1");
// REPORT_ID holds the connection number, which keeps the label rows of simultaneous connections
// apart. Delete and insert must both use CURRENT_CONNECTION, or old labels would stay behind.
const QString SDeleteLabels =
    QStringLiteral("DELETE FROM AUTO_BILLING_TEMP_MASTER WHERE REPORT_ID = CURRENT_CONNECTION");
const QString SInsertLabel = QStringLiteral(
    "INSERT INTO AUTO_BILLING_TEMP_MASTER (REPORT_ID, MEMBER_TABLE_ID, FULL_NAME, ADDRESS, "
    "SORT_FIELD, EMAIL_ADDRESS) VALUES (CURRENT_CONNECTION, :MEMBER_TABLE_ID, :FULL_NAME, "
    ":ADDRESS, :SORT_FIELD, :EMAIL_ADDRESS)");
const QString SSingleMember =
    QStringLiteral("select * from member where member_table_id = :member_table_id");
const QString SSingleEmployerOffice =
    QStringLiteral("SELECT r.*, b.EMPLOYER_NAME FROM EMPLOYER_OFFICE r \nleft join EMPLOYER b on "
                   "r.EMPLOYER_CODE = b.EMPLOYER_CODE\nwhere r.EMPLOYER_CODE = :EMPLOYER_CODE and "
                   "r.OFFICE_TYPE_CODE in('MAIN OFFICE', 'MAIN')");

// The result is neither prepared nor opened; that is left to the caller, who owns it. It keeps the
// connection's address, so the connection has to outlive it.
std::unique_ptr<TSQLQuery> statement(TSQLConnection &Connection, const QString &SQL)
{
    auto query = std::make_unique<TSQLQuery>();
    query->SetSQLConnection(&Connection);
    query->SQL().SetText(SQL);
    return query;
}

/// An SQL literal of the condition: the text between the quotes with doubled quotes undone; a
/// lone quote inside refuses it.
bool unquote(const QString &Text, QChar Quote, QString &Value)
{
    // The length test matters for a text of one lone quote, which would otherwise count as both
    // its opening and its closing quote.
    if (Text.size() < 2 || Text.front() != Quote || Text.back() != Quote)
        return false;
    const QString inner = Text.mid(1, Text.size() - 2);
    Value.clear();
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // A quote must be followed by a second one; the first is skipped and the second appended,
        // so 'O''Neil' gives O'Neil. When the function returns false, Value may hold part of the
        // text and must not be used.
        if (inner[i] == Quote) {
            if (i + 1 >= inner.size() || inner[i + 1] != Quote)
                return false;
            ++i;
        }
        Value += inner[i];
    }
    return true;
}

// A column missing from the dataset reads as empty text, so label code can ask for it without a
// check.
QString fieldText(TDataSet &DataSet, const QString &Name)
{
    TField *field = FindFieldAnyCase(DataSet, Name);
    return field ? field->AsString() : QString();
}

/// Restores the dataset's row however the walk ends.
class PositionKeeper
{
public:
    explicit PositionKeeper(TDataSet &DataSet) : m_dataSet(DataSet)
    {
        // Without a current row there is nothing to mark; the bookmark then stays empty and the
        // destructor does nothing.
        if (m_dataSet.Active() && !m_dataSet.IsEmpty())
            m_bookmark = m_dataSet.GetBookmark();
    }
    ~PositionKeeper()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the program,
        // even when no other error is under way.
        try {
            if (!m_bookmark.isEmpty() && m_dataSet.Active())
                m_dataSet.GotoBookmark(m_bookmark);
        } catch (...) {
            // The row went away with a failed walk; the dataset stays where it is.
        }
    }
    PositionKeeper(const PositionKeeper &) = delete;
    PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
    TDataSet &m_dataSet;
    TBookmark m_bookmark;
};

QList<QPair<QString, QString>> rowValues(TDataSet &DataSet)
{
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *field = DataSet.Fields()[i];
        values.append({field->FieldName(), field->AsString()});
    }
    return values;
}

} // namespace

RecordCondition ParseRecordCondition(const QString &Condition)
{
    const QString text = Condition.trimmed();
    if (text.isEmpty())
        return {};
    // The column later goes into SQL as plain text, so the pattern admits just two identifiers
    // joined by a dot. The value may be anything at this point; it is checked below and travels as
    // a parameter.
    static const QRegularExpression form(
        QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_$]*\.[A-Za-z_][A-Za-z0-9_$]*)\s*=\s*(.+)$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (match.hasMatch()) {
        const QString value = match.captured(2).trimmed();
        // Eighteen digits always fit a signed 64-bit integer, so toLongLong cannot overflow. A
        // bare number of 19 digits matches neither this nor a quoted form and is refused.
        static const QRegularExpression integer(QStringLiteral(R"(^-?[0-9]{1,18}$)"));
        QString literal;
        if (integer.match(value).hasMatch())
            return {match.captured(1), Variant(value.toLongLong())};
        if (unquote(value, u'\'', literal) || unquote(value, u'"', literal))
            return {match.captured(1), Variant(literal)};
    }
    throw Exception(msg::SConditionRefused.arg(text));
}

QString RecordConditionSQL(const RecordCondition &Condition)
{
    // Column is inserted unchanged, so the condition should come from ParseRecordCondition. An
    // empty condition has to be caught with IsEmpty first, as it would give " = :MERGE_RECORD_KEY"
    // with no column.
    return Condition.Column + QStringLiteral(" = :") + RecordKeyParam;
}

QStringList LetterListSQL(const QString &LetterTable, bool TwoTypes, bool HasMergeType)
{
    // The list has five entries whatever the flags; unused ones are empty strings, so each clause
    // keeps its index. A null Merge_type counts as 'B' and its letter is listed.
    return {QStringLiteral("Select * FROM ") + LetterTable,
            TwoTypes ? QStringLiteral("Where Auto_Letter_Type_Code IN ( :TYPE1, :TYPE2)")
                     : QStringLiteral("Where Auto_Letter_Type_Code = :TYPE1"),
            HasMergeType ? QStringLiteral(" and Coalesce(Merge_type, 'B') in ('I', 'B')")
                         : QString(),
            QString(), QStringLiteral("Order by Auto_Letter_Code")};
}

QString FullFileName(const QString &Folder, const QString &Name)
{
    // An empty name stays empty instead of turning into the bare folder.
    if (Name.isEmpty() || Name.contains(u'/') || Name.contains(u'\\'))
        return Name;
    return WithTrailingSeparator(Folder) + Name;
}

QString WithTrailingSeparator(const QString &Folder)
{
    if (Folder.isEmpty() || Folder.endsWith(u'/') || Folder.endsWith(u'\\'))
        return Folder;
    return Folder + u'/';
}

QString MergeNoteText(bool Email, const QString &Description, const QString &NoteText)
{
    return (Email ? msg::SEmailSent : msg::SLetterSent) + Description + QStringLiteral(". ") +
           NoteText;
}

QString LabelPostalCode(const QString &Zip, const QString &Plus4)
{
    return Plus4.trimmed().isEmpty() ? Zip : Zip + QStringLiteral(" - ") + Plus4;
}

QString LabelAddress(const QString &Address1, const QString &Address2, const QString &City,
                     const QString &State, const QString &Zip, const QString &Plus4)
{
    // Blank parts keep their separators: "1 Elm St" with an empty second line, Dover, DE, 19901
    // and 1234 gives "1 Elm St", two spaces, a line break, then "Dover, DE 19901 - 1234".
    return Address1 + u' ' + Address2 + QStringLiteral(" \r\n") + City + QStringLiteral(", ") +
           State + u' ' + LabelPostalCode(Zip, Plus4);
}

QString TemplateNoteText(const QString &Template,
                         const QList<QPair<QString, QString>> &MemberFields,
                         const QList<QPair<QString, QString>> &MergeFields)
{
    // Upper-casing comes before the replacement, so template words become capitals while inserted
    // values keep their own case. It also lets the case-sensitive replace below find a field
    // written as [first_name].
    QString note = Template.toUpper();
    if (!note.contains(u'['))
        return note;
    // Member fields go first, so when both lists have a name, the member's value wins: its marks
    // are already gone when the merge fields are tried.
    for (const auto *fields : {&MemberFields, &MergeFields})
        for (const auto &[name, value] : *fields)
            note.replace(u'[' + name.toUpper() + u']', value);
    return note;
}

QString RTFToHTML(const QString &PlainText)
{
    QString text = PlainText;
    qsizetype from = 0;
    for (;;) {
        const qsizetype i = text.indexOf(QChar(0xAB), from);
        if (i < 0)
            break;
        const qsizetype j = text.indexOf(QChar(0xBB), i);
        // The search starts at i + 6 to pass over "«zbv \", six characters, so k is the second
        // backslash, the one right before NAME.
        const qsizetype k = text.indexOf(u'\\', i + 6);
        if (j < 0) {
            // A lone « stays as it is.
            from = i + 1;
            continue;
        }
        // No second backslash inside this mark means it is not the long form. Text between the
        // marks that is not a plain identifier is left untouched.
        if (k < 0 || k >= j) {
            // A plain merge field «NAME» of the word processor is a tag of NAME too.
            static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
            const QString inner = text.mid(i + 1, j - i - 1);
            if (name.match(inner).hasMatch())
                text.replace(i, j - i + 1, QStringLiteral("<#") + inner + u'>');
            from = i + 1;
            continue;
        }
        // For "«zbv \A.N:F\N»", i is 0, k is 11 and j is 13. Positions 0, 1 and 13 become "<", "#"
        // and ">", then ten characters from position 2 are removed, leaving "<#N>". The closing
        // mark must be set before the removal, which shifts it.
        text[i] = u'<';
        text[i + 1] = u'#';
        text[j] = u'>';
        text.remove(i + 2, k - i - 1);
        from = i + 1;
    }
    return text;
}

QString ReplaceTags(const QString &Text, const std::function<QString(const QString &)> &Lookup)
{
    static const QRegularExpression tag(QStringLiteral(R"(<#([^<>\s]+)>)"));
    QString out;
    qsizetype last = 0;
    auto it = tag.globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The output is built separately from Text, so a looked-up value that itself contains a
        // tag is not expanded again.
        out += QStringView(Text).mid(last, m.capturedStart() - last);
        out += Lookup(m.captured(1));
        last = m.capturedEnd();
    }
    out += QStringView(Text).mid(last);
    return out;
}

QStringList SplitAddresses(const QString &AddressText)
{
    static const QRegularExpression separators(QStringLiteral("[\\r\\n,;]+"));
    QStringList result;
    for (const QString &piece : AddressText.split(separators, Qt::SkipEmptyParts))
        if (!piece.trimmed().isEmpty())
            result << piece.trimmed();
    return result;
}

bool HasBadAddress(const QString &AddressText, const QStringList &BadAddresses)
{
    const QString text = QString(AddressText).replace(u';', u',');
    if (!text.contains(u','))
        return BadAddresses.contains(text.trimmed(), Qt::CaseInsensitive);
    for (const QString &piece : text.split(u','))
        if (BadAddresses.contains(piece.trimmed(), Qt::CaseInsensitive))
            return true;
    return false;
}

std::unique_ptr<TClientDataSet> CopyCurrentRow(TDataSet &Source)
{
    // Field definitions must be complete before CreateDataSet builds the fields from them. They
    // are added in source order, so index i means the same field on both sides. Source needs a
    // current row; the caller owns the copy.
    auto copy = std::make_unique<TClientDataSet>();
    for (int i = 0; i < Source.FieldCount(); ++i) {
        TField *field = Source.Fields()[i];
        copy->FieldDefs().Add(field->FieldName(), field->DataType(), field->Size());
    }
    copy->CreateDataSet();
    copy->Append();
    for (int i = 0; i < Source.FieldCount(); ++i)
        copy->Fields()[i]->SetValue(Source.Fields()[i]->Value());
    copy->Post();
    copy->First();
    return copy;
}

TField *FindFieldAnyCase(TDataSet &DataSet, const QString &Name)
{
    // The exact lookup goes first; if it fails, the first field in dataset order that differs just
    // in case is taken. The field still belongs to the dataset and must not be deleted.
    if (TField *field = DataSet.FindField(Name))
        return field;
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        if (DataSet.Fields()[i]->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return DataSet.Fields()[i];
    return nullptr;
}

int CreateNotes(TSQLConnection &Connection, TDataSet &MergeQuery, const NoteRun &Run)
{
    if (!MergeQuery.Active())
        MergeQuery.Open();
    TField *key = FindFieldAnyCase(MergeQuery, SMemberKey);
    if (!key)
        throw Exception(msg::SNotesNeedMemberKey.arg(Run.LetterCode));
    // The text does not depend on the row, so it is built once and every note of the run is the
    // same.
    const QString note = MergeNoteText(Run.Email, Run.Description, Run.NoteText);
    const Variant noteType =
        Run.NoteTypeCode.isEmpty() ? Variant::null() : Variant(Run.NoteTypeCode);
    // Declared before the transaction so that it is destroyed after it: the query returns to its
    // old row once the transaction has ended, on success or on an exception.
    PositionKeeper keep(MergeQuery);
    TransactionScope unit(Connection);
    auto insert = statement(Connection, SInsertNote);
    insert->Prepare();
    // Taken once, so all notes of a run carry the same time.
    const Variant now(Now());
    int written = 0;
    for (MergeQuery.First(); !MergeQuery.Eof(); MergeQuery.Next()) {
        insert->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetValue(key->Value());
        insert->ParamByName(QStringLiteral("NOTE_DATE")).SetValue(now);
        insert->ParamByName(QStringLiteral("NOTE_TYPE_CODE")).SetValue(noteType);
        insert->ParamByName(QStringLiteral("NOTE")).SetValue(Variant(note));
        insert->ParamByName(QStringLiteral("STAFF_CODE")).SetValue(Variant(Run.StaffCode));
        insert->ExecSQL();
        ++written;
    }
    // An exception in the loop skips this line, and none of the notes are kept.
    unit.commit();
    return written;
}

bool LabelTableExists(TSQLConnection &Connection)
{
    auto probe = statement(Connection, SLabelTableExists);
    probe->Open();
    return !probe->Eof();
}

bool CreateNotesMergeDocuments(TSQLConnection &Connection, TDataSet &MergeQuery, bool Members,
                               const QString &NoteTemplate, const NoteRun &Run)
{
    // Checked before the merge query is opened, so a database without the label table costs one
    // small lookup and shows no message.
    if (!LabelTableExists(Connection))
        return false;
    if (!MergeQuery.Active())
        MergeQuery.Open();
    TField *key = FindFieldAnyCase(MergeQuery, Members ? SMemberKey : SEmployerKey);
    if (!key) {
        MessageDlg(Members ? msg::SLabelMemberKeyMissing : msg::SLabelEmployerKeyMissing,
                   mtInformation, mbOK);
        return false;
    }
    PositionKeeper keep(MergeQuery);
    TransactionScope unit(Connection);
    // Runs inside the transaction, so if the run fails later, this connection's previous labels
    // are kept.
    statement(Connection, SDeleteLabels)->ExecSQL();
    auto label = statement(Connection, SInsertLabel);
    label->Prepare();
    auto source = statement(Connection, Members ? SSingleMember : SSingleEmployerOffice);
    auto notes = statement(Connection, SInsertNote);
    // Notes hang on a member key, so an employer run writes labels only, whatever the template
    // says.
    const bool writeNotes = Members && !NoteTemplate.trimmed().isEmpty();
    const Variant now(Now());
    for (MergeQuery.First(); !MergeQuery.Eof(); MergeQuery.Next()) {
        // The query is closed and reopened for each merge row so that it runs again with the new
        // key. Employer codes are passed as text, member keys with their own type.
        source->Close();
        source->Params()[0].SetValue(Members ? key->Value() : Variant(key->AsString()));
        source->Open();
        // A key without a matching member or main office yields neither a label nor a note.
        if (source->Eof())
            continue;
        // A row whose address cannot be read gets no label; the run goes on.
        try {
            const auto text = [&](const char *name) {
                return fieldText(*source, QString::fromLatin1(name));
            };
            const QString first = Members ? text("First_Name") : text("Employer_Name");
            const QString last = Members ? text("Last_Name") : QString();
            // For an employer the last name is empty, so the full name ends in a space: "Acme"
            // becomes "Acme ".
            const QString full = first + u' ' + last;
            // In an employer run this column receives the office's own key, not a member's.
            label->ParamByName(QStringLiteral("MEMBER_TABLE_ID"))
                .SetValue(
                    Members ? key->Value()
                            : FindFieldAnyCase(*source, QStringLiteral("Employer_Office_Table_ID"))
                                  ->Value());
            // This and the cuts below limit each text to a fixed length, so a long name or address
            // is shortened instead of losing its label.
            label->ParamByName(QStringLiteral("FULL_NAME")).SetValue(Variant(full.left(100)));
            label->ParamByName(QStringLiteral("ADDRESS"))
                .SetValue(Variant(LabelAddress(text("Address_1"), text("Address_2"), text("City"),
                                               Members ? text("State") : text("State_Prov"),
                                               text("Zip"), text("Plus_4"))
                                      .left(255)));
            // Members sort by last name: Ann Smith is stored as "Smith Ann".
            label->ParamByName(QStringLiteral("SORT_FIELD"))
                .SetValue(Variant((Members ? last + u' ' + first : full).left(100)));
            label->ParamByName(QStringLiteral("EMAIL_ADDRESS"))
                .SetValue(Variant((Members ? text("Home_E_Mail") : text("EMail")).left(64)));
            label->ExecSQL();
        } catch (const EAbort &) {
            // An abort has to end the whole run uncommitted; the handler below would treat it as
            // one more row to skip.
            throw;
        } catch (const Exception &) {
        }
        // Stands outside the try block, so a member whose label failed still gets a note, while a
        // failing note ends the run and undoes its labels too.
        if (writeNotes) {
            notes->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetValue(key->Value());
            notes->ParamByName(QStringLiteral("NOTE_DATE")).SetValue(now);
            notes->ParamByName(QStringLiteral("NOTE_TYPE_CODE"))
                .SetValue(Run.NoteTypeCode.isEmpty() ? Variant::null() : Variant(Run.NoteTypeCode));
            // The member's row is passed first, so its values take precedence over merge query
            // fields of the same name.
            notes->ParamByName(QStringLiteral("NOTE"))
                .SetValue(Variant(
                    TemplateNoteText(NoteTemplate, rowValues(*source), rowValues(MergeQuery))));
            notes->ParamByName(QStringLiteral("STAFF_CODE")).SetValue(Variant(Run.StaffCode));
            notes->ExecSQL();
        }
    }
    source->Close();
    // Reached even when the merge query had no rows; the old labels are then gone and the result
    // is still true.
    unit.commit();
    return true;
}

} // namespace lettermerge
