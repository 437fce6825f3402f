/*
 * Works out which notices apply to the current record and collects them into a memo list and a
 * popup list. Activate prepares names, rules, role datasets and an in-memory copy of the record's
 * structure, and must run before Rebuild can evaluate rules. Rebuild copies the current row, runs
 * the permitted rules through EvaluateNotice, then adds notes and additional lines. The rule
 * methods read their settings from the row on which FNoticeDataset stands, and return empty text
 * when the rule does not apply.
 */
#include "controls/core/zbvNoticeEngine.h"

#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Exception.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace {

// Only an empty name is filled, so names set before activation win and repeated activations leave
// them alone.
void fillDefault(QString &name, const char *value)
{
    if (name.isEmpty())
        name = QString::fromLatin1(value);
}

/// The parameter of the notice group in the statement that reads the rules.
const QString GroupParam = QStringLiteral("NOTICEGROUP");

} // namespace

void TzbvNoticeNames::FillDefaults(bool useNotes)
{
    fillDefault(TableName, "Notice_Type");
    fillDefault(NoticeGroupFieldName, "NOTICE_GROUP_CODE");
    fillDefault(NoticeCodeFieldName, "NOTICE_CODE");
    fillDefault(NoticeTypeFieldName, "NOTICE_TYPE");
    fillDefault(DisplayTypeFieldName, "DISPLAY_TYPE");
    fillDefault(MessageFieldName, "MESSAGE_TEXT");
    fillDefault(FilterFieldName, "FILTER_EXPRESSION");
    fillDefault(SourceKeyFieldName, "SOURCE_KEY_FIELD");
    fillDefault(SourceMatchFieldName, "SOURCE_MATCH_FIELD");
    fillDefault(LookupTableFieldName, "LOOKUP_TABLE_NAME");
    fillDefault(LookupKeyFieldName, "LOOKUP_KEY_FIELD");
    fillDefault(LookupMatchFieldName, "LOOKUP_MATCH_FIELD");
    fillDefault(ComparisonTypeFieldName, "COMPARISON_TYPE");
    fillDefault(DatasetFieldName, "DATASET_NAME");
    fillDefault(QueryFieldName, "SELECT_QUERY");
    fillDefault(NoticeRoleTableName, "NOTICE_GROUP_ROLE");
    fillDefault(UserRoleFieldName, "USER_ROLE");
    if (useNotes) {
        fillDefault(PriorityNoteFieldName, "PRIORITY");
        fillDefault(HotNoteFieldName, "HOT");
        fillDefault(NoteTextFieldName, "NOTE");
        fillDefault(NoteRoleTableName, "NOTE_TYPE_ROLE");
        fillDefault(NoteTypeFieldName, "NOTE_TYPE_CODE");
    }
}

// Lets the database engine classify the statement instead of parsing its text. A null database
// raises before anything is prepared.
bool IsSelectStatement(TDatabase *database, const QString &sql)
{
    if (!database)
        throw Exception(QStringLiteral("No database"));
    database->CheckConnected();
    const QString text = NeedsQuoteFix(sql) ? ApplyQuoteFix(sql) : sql;
    std::unique_ptr<fb::Transaction> transaction = database->StartImplicitTransaction(true);
    bool select = false;
    {
        // The inner block destroys the statement before its transaction is rolled back. Only the
        // type is read; nothing here executes it.
        fb::Statement statement(database->Attachment(), *transaction, text);
        select = statement.type() == fb::StatementType::Select;
    }
    transaction->rollback();
    return select;
}

TzbvNoticeEngine::TzbvNoticeEngine() = default;
TzbvNoticeEngine::~TzbvNoticeEngine() = default;

TDataSet *TzbvNoticeEngine::NoticeRoleDataset() const
{
    return FNoticeRoleDataset.get();
}
TDataSet *TzbvNoticeEngine::NoteRoleDataset() const
{
    return FNoteRoleDataset.get();
}

// The order matters: names are filled before they go into SQL, the rules are opened before their
// columns are checked, and the role datasets need the filled table names. An exception leaves the
// earlier steps done.
void TzbvNoticeEngine::Activate()
{
    Names.FillDefaults(UseNotes);
    if (UseNotices) {
        if (!Dataset)
            throw Exception(notice_messages::SProblemWithDataset + OwnerName + QLatin1Char('.'));
        if (!Dataset->Active())
            Dataset->Open();
        if (Dataset->FieldDefs().Count() == 0)
            throw Exception(notice_messages::SNeedFieldDefs);
        FExpressionDataset = std::make_unique<TClientDataSet>();
        for (int i = 0; i < Dataset->FieldDefs().Count(); ++i) {
            TFieldDef &def = FExpressionDataset->FieldDefs().AddFieldDef();
            def = Dataset->FieldDefs()[i];
            // The copy only holds the record for the filter: nothing in it is enforced.
            def.Required = false;
            def.Attributes &= ~TFieldAttributes(faReadonly | faRequired);
        }
        FExpressionDataset->CreateDataSet();
        RefreshTypeDataSet();
        checkNoticeFields();
        FNoticeRoleDataset.reset();
        if (UseNoticeSecurity && !Names.NoticeRoleTableName.isEmpty())
            setupRoleDataset(FNoticeRoleDataset, Names.NoticeRoleTableName,
                             Names.NoticeGroupFieldName);
    }
    FNoteRoleDataset.reset();
    if (UseNotes && UseNoteSecurity && !Names.NoteRoleTableName.isEmpty())
        setupRoleDataset(FNoteRoleDataset, Names.NoteRoleTableName, Names.NoteTypeFieldName);
}

// Closing the rule dataset keeps Rebuild from evaluating rules until it is opened again. The role
// datasets and the expression copy are kept.
void TzbvNoticeEngine::Deactivate()
{
    if (FNoticeDataset)
        FNoticeDataset->Close();
    FNoticeList.clear();
    FPopupList.clear();
}

// Reloads the rules for the current NoticeGroup but leaves the notice lists alone, so Rebuild has
// to follow. The dataset object is reused, and closed first so that its statement can be replaced.
void TzbvNoticeEngine::RefreshTypeDataSet()
{
    if (!FNoticeDataset)
        FNoticeDataset = std::make_unique<TzbvSQLDataSet>();
    FNoticeDataset->Close();
    FNoticeDataset->SetDatabaseName(DatabaseName);
    FNoticeDataset->SetPacketRecords(-1);
    // A column name cannot be bound as a parameter, so it goes through CheckedSqlIdentifier, while
    // the group value is bound.
    FNoticeDataset->SQL().SetText(SelectAllSQL(Names.TableName) + QStringLiteral(" Where ") +
                                  CheckedSqlIdentifier(Names.NoticeGroupFieldName) +
                                  QStringLiteral(" = :") + GroupParam);
    FNoticeDataset->QueryParams().ParamByName(GroupParam).SetAsString(NoticeGroup);
    FNoticeDataset->Open();
}

// Makes a wrong column name fail on activation; noticeText would later read it as empty text.
void TzbvNoticeEngine::checkNoticeFields()
{
    // Every configured column must be there; the dataset layer names a missing one.
    for (const QString *name :
         {&Names.NoticeCodeFieldName, &Names.NoticeTypeFieldName, &Names.DisplayTypeFieldName,
          &Names.MessageFieldName, &Names.FilterFieldName, &Names.SourceKeyFieldName,
          &Names.SourceMatchFieldName, &Names.LookupTableFieldName, &Names.LookupKeyFieldName,
          &Names.LookupMatchFieldName, &Names.ComparisonTypeFieldName, &Names.NoticeGroupFieldName,
          &Names.DatasetFieldName, &Names.QueryFieldName})
        FNoticeDataset->FieldByName(*name);
}

// A UserRole that is already set is kept, and the connection is not asked.
void TzbvNoticeEngine::takeRolesFromConnection(TDatabase *database)
{
    // The main connection knows the user's role.
    if (UserRole.isEmpty())
        MainConnectionRoles(database, UserRole, MasterRole);
}

// Loads the role rows for the user's two roles. The roles are looked up first because they become
// the parameters, and the index is on the same column that applies searches.
void TzbvNoticeEngine::setupRoleDataset(std::unique_ptr<TzbvSQLDataSet> &target,
                                        const QString &table, const QString &orderField)
{
    takeRolesFromConnection(Session.FindDatabase(DatabaseName));
    target = std::make_unique<TzbvSQLDataSet>();
    target->SetDatabaseName(DatabaseName);
    target->SetPacketRecords(-1);
    target->SQL().SetText(RoleSelectSQL(table, Names.UserRoleFieldName, orderField));
    target->QueryParams().ParamByName(RoleParamUser).SetAsString(UserRole);
    target->QueryParams().ParamByName(RoleParamMaster).SetAsString(MasterRole);
    target->Open();
    target->SetIndexFieldNames(orderField);
}

// Without an open role dataset nothing is permitted. Locate also moves that dataset's cursor.
bool TzbvNoticeEngine::applies(TDataSet *roleDataset, const QString &field,
                               const QString &code) const
{
    if (!roleDataset || !roleDataset->Active())
        return false;
    return roleDataset->Locate(field, Variant(code));
}

QString TzbvNoticeEngine::noticeText(const QString &fieldName) const
{
    TField *field = FNoticeDataset->FindField(fieldName);
    return field ? field->AsString() : QString();
}

// Leaves a single record in the copy, which the expression rules rely on. The filter goes off
// first so that a previous rule cannot hide the new row. Fields are matched by name.
void TzbvNoticeEngine::copyCurrentRow()
{
    TClientDataSet &copy = *FExpressionDataset;
    copy.SetFiltered(false);
    copy.EmptyDataSet();
    copy.Insert();
    for (int i = 0; i < copy.FieldCount(); ++i) {
        TField *target = copy.Fields()[i];
        if (TField *source = Dataset ? Dataset->FindField(target->FieldName()) : nullptr)
            target->SetValue(source->Value());
    }
    copy.Post();
}

// Clears both lists first, so repeated calls do not pile up lines. The row is copied once, as all
// expression rules test the same record. Lines come out as rule notices, then notes, then
// additional ones.
void TzbvNoticeEngine::Rebuild()
{
    FNoticeList.clear();
    FPopupList.clear();
    if (UseNotices && FNoticeDataset && FNoticeDataset->Active() && FExpressionDataset) {
        TField *title = FNoticeDataset->FindField(QStringLiteral("Notice_Title"));
        copyCurrentRow();
        for (FNoticeDataset->First(); !FNoticeDataset->Eof(); FNoticeDataset->Next()) {
            if (UseNoticeSecurity && !applies(FNoticeRoleDataset.get(), Names.NoticeGroupFieldName,
                                              noticeText(Names.NoticeGroupFieldName)))
                continue;
            const QString message = EvaluateNotice();
            if (message.isEmpty())
                continue;
            const TzbvDisplayType display = DisplayTypeOf(noticeText(Names.DisplayTypeFieldName));
            if (display == dtMemo || display == dtBoth)
                FNoticeList.append(message);
            // With dtBoth the message lands in both lists, and PreventAllNoticePopups holds back
            // only the popup; the memo line stays.
            if ((display == dtPopup || display == dtBoth) && !PreventAllNoticePopups)
                addPopup(message, false, title);
        }
    }
    if (UseNotes && NotesDataset && NotesDataset->Active())
        addNotes();
    // Additional lines bypass rules, roles and the prevent flags. Their null title also means
    // OnBeforeAddPopup is not asked.
    FNoticeList.append(AdditionalMemoNotices);
    for (const QString &line : AdditionalPopupNotices)
        addPopup(line, false, nullptr);
}

// Walks the notes with controls disabled so that bound views do not follow the cursor, then
// returns to the bookmarked row if it is still valid. A std::exception caught on the way is
// reported as SNoteFieldsNotAssigned, whatever raised it, after the controls are enabled again.
void TzbvNoticeEngine::addNotes()
{
    TDataSet &notes = *NotesDataset;
    TField *title = notes.FindField(QStringLiteral("Note_Code"));
    const TBookmark position = notes.GetBookmark();
    notes.DisableControls();
    try {
        TField *priority = notes.FieldByName(Names.PriorityNoteFieldName);
        TField *hot = notes.FieldByName(Names.HotNoteFieldName);
        TField *text = notes.FieldByName(Names.NoteTextFieldName);
        // Null unless note security is on, so it may be used only under that same condition.
        TField *type = UseNoteSecurity ? notes.FieldByName(Names.NoteTypeFieldName) : nullptr;
        TField *staff = notes.FindField(QStringLiteral("Staff_Code"));
        for (notes.First(); !notes.Eof(); notes.Next()) {
            if (UseNoteSecurity) {
                QString code = type->AsString();
                // A note without a type is looked up as a single space, so a role row with that
                // code can permit it.
                if (code.isEmpty())
                    code = QStringLiteral(" ");
                if (!applies(FNoteRoleDataset.get(), Names.NoteTypeFieldName, code))
                    continue;
            }
            const QString noteText = text->AsString();
            const QString line =
                NoteLine(noteText, staff ? staff->AsString() : QString(), AppendStaffToNote);
            // The two flags are independent and only an exact "T" counts: priority T with hot F
            // reaches the memo list alone, F with T the popups alone.
            if (priority->AsString() == QLatin1String("T") && !noteText.isEmpty())
                FNoticeList.append(line);
            if (hot->AsString() == QLatin1String("T") && !PreventAllNotePopups)
                addPopup(line, true, title);
        }
        if (!position.isEmpty() && notes.BookmarkValid(position))
            notes.GotoBookmark(position);
    } catch (const std::exception &) {
        notes.EnableControls();
        throw Exception(notice_messages::SNoteFieldsNotAssigned);
    }
    notes.EnableControls();
}

// OnBeforeAddPopup can veto a line but is asked only when there is a title to pass. doPopup starts
// true, so a handler that leaves it alone lets the line through.
void TzbvNoticeEngine::addPopup(const QString &line, bool isNote, TField *titleField)
{
    if (line.isEmpty())
        return;
    if (OnBeforeAddPopup && titleField && !titleField->AsString().isEmpty()) {
        bool doPopup = true;
        OnBeforeAddPopup(titleField->AsString(), isNote, doPopup);
        if (!doPopup)
            return;
    }
    AddPopupLine(FPopupList, line);
}

// Only the first letter counts, in either case: "lookup" becomes "L" and runs the look-up rule. An
// empty or unknown type gives empty text, which Rebuild skips.
QString TzbvNoticeEngine::EvaluateNotice()
{
    const QString kind = noticeText(Names.NoticeTypeFieldName).left(1).toUpper();
    if (kind == QLatin1String("C"))
        return evaluateDatasetNotice();
    if (kind == QLatin1String("E"))
        return evaluateExpressionNotice();
    if (kind == QLatin1String("L"))
        return evaluateLookupNotice();
    if (kind == QLatin1String("Q"))
        return evaluateQueryNotice();
    return QString();
}

// Applies when the named dataset has at least one row. A missing ComponentScope or a name that
// does not lead to a dataset raises instead of skipping the rule. The dataset is left open.
QString TzbvNoticeEngine::evaluateDatasetNotice()
{
    TField *nameField = FNoticeDataset->FindField(Names.DatasetFieldName);
    if (!nameField)
        throw Exception(notice_messages::SNoticeFieldNotPresent);
    QObject *component =
        ComponentScope ? FindComponentIn(ComponentScope, nameField->AsString()) : nullptr;
    auto *dataSet = qobject_cast<TDataSet *>(component);
    if (!dataSet)
        throw Exception(notice_messages::SDatasetComponentNotFound);
    if (auto *client = qobject_cast<TCustomClientDataSet *>(dataSet))
        client->SetFetchOnDemand(true);
    dataSet->Open();
    return dataSet->IsEmpty() ? QString() : noticeText(Names.MessageFieldName);
}

// Lets the dataset filter judge the expression by counting the rows it leaves. With the filter
// AMOUNT > 100 and a row holding 150, one row passes and the message is returned; with 50 the
// count is 0 and the rule does not apply.
QString TzbvNoticeEngine::evaluateExpressionNotice()
{
    TClientDataSet &copy = *FExpressionDataset;
    int passed = 0;
    try {
        copy.SetFilter(noticeText(Names.FilterFieldName));
        copy.SetFiltered(true);
        for (copy.First(); !copy.Eof(); copy.Next())
            ++passed;
    } catch (const std::exception &) {
        // A rule that cannot be evaluated does not apply.
        passed = 0;
    }
    // The copy stays open with its row for the next rule; only the filter goes.
    try {
        // The count is already settled, so a failure to drop the filter must not end the rebuild.
        copy.SetFiltered(false);
    } catch (const std::exception &) {
    }
    return passed == 1 ? noticeText(Names.MessageFieldName) : QString();
}

// Applies only if the look-up finds exactly one row. Two matches give no notice, even if both
// values would satisfy the comparison.
QString TzbvNoticeEngine::evaluateLookupNotice()
{
    try {
        const QString comparison = noticeText(Names.ComparisonTypeFieldName);
        TLiteQuery query;
        query.SetDatabaseName(DatabaseName);
        query.SQL().SetText(LookupSelectSQL(noticeText(Names.LookupMatchFieldName),
                                            noticeText(Names.LookupTableFieldName),
                                            noticeText(Names.LookupKeyFieldName)));
        // The record's value is a parameter: no value can change the statement.
        query.ParamByName(LookupKeyParam)
            .SetValue(Dataset->FieldByName(noticeText(Names.SourceKeyFieldName))->Value());
        query.Open();
        if (query.Eof())
            return QString();
        // Read before Next, which moves off the row that holds it.
        const QString lookupValue = query.Fields()[0]->AsString();
        query.Next();
        if (!query.Eof())
            return QString();
        const QString sourceValue =
            Dataset->FieldByName(noticeText(Names.SourceMatchFieldName))->AsString();
        if (!LookupComparisonApplies(sourceValue, lookupValue, comparison))
            return QString();
        return LookupNoticeText(noticeText(Names.MessageFieldName), comparison, lookupValue);
    } catch (const std::exception &) {
        // A look-up that fails does not apply.
        return QString();
    }
}

// Unlike a failed look-up, a failed query stops the rebuild: the error is raised again with
// SProblemWithQuery in front. That includes SOnlySelect, as it is thrown inside the try.
QString TzbvNoticeEngine::evaluateQueryNotice()
{
    TField *queryField = FNoticeDataset->FindField(Names.QueryFieldName);
    if (!queryField)
        throw Exception(notice_messages::SQueryFieldNotCorrect);
    const QString sql = queryField->AsString();
    int count = 0;
    try {
        // A stored statement runs only when the engine says it reads and nothing else.
        if (!IsSelectStatement(Session.FindDatabase(DatabaseName), sql))
            throw Exception(notice_messages::SOnlySelect);
        TzbvSQLDataSet query;
        query.SetDatabaseName(DatabaseName);
        query.SetPacketRecords(1);
        query.SQL().SetText(sql);
        query.Open();
        count = query.GetSQLRecordCount();
    } catch (const Exception &e) {
        // Caught ahead of std::exception so that the text comes from Message() and not from
        // what().
        throw Exception(notice_messages::SProblemWithQuery + e.Message());
    } catch (const std::exception &e) {
        throw Exception(notice_messages::SProblemWithQuery + QString::fromUtf8(e.what()));
    }
    return count > 0 ? noticeText(Names.MessageFieldName) : QString();
}
