/*
 * Turns a query's tables, joins and values into the lines of a SELECT statement that suits the
 * data model's database. BuildQuery validates, then BuildSelect writes the clauses in SQL order
 * and stops at the first one that fails. The writers compose a line in fLine and append it to
 * fSQL, so text left in fLine passes from one method to the next and the call order matters.
 * Lookup helpers replace the aliases of the query with database names before these are written.
 * With joins in FROM, a recursive walk starts at one table and adds one new table per join.
 */
#include "querytool/core/kqbSqlGen.h"

#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"

#include <algorithm>

namespace querytool {

IParamPrompter::~IParamPrompter() = default;
IAliasRemapper::~IAliasRemapper() = default;

namespace {

// Returns a reference to the pointer, so the setter can assign through the call. It stays null
// until a prompter is installed, and nothing here deletes the object, so whoever installs it must
// keep it alive.
IParamPrompter *&installedPrompter()
{
    static IParamPrompter *prompter = nullptr;
    return prompter;
}

IAliasRemapper *&installedRemapper()
{
    static IAliasRemapper *remapper = nullptr;
    return remapper;
}

// These databases get no nested parentheses around joins. BuildFrom92 and WriteJoin must both ask
// this, or the opening and closing parentheses would not match.
bool noFromParentheses(TkqbDatabase database)
{
    return database == kqbApollo || database == kqbDBISAM || database == kqbXQuery;
}

QString blanks(qsizetype count)
{
    return QString(count, u' ');
}

} // namespace

// Relies on the order of the enum: a constant inserted between a Sum and an Average member counts
// as an aggregate too. The result decides whether a closing parenthesis is written after the
// column.
bool IsAggregateShow(TkqbShow show)
{
    return (show >= kqbShowSum && show <= kqbShowAverage) ||
           (show >= kqbHideSum && show <= kqbHideAverage) || show == kqbShowList;
}

void SetParamPrompter(IParamPrompter *prompter)
{
    installedPrompter() = prompter;
}

IParamPrompter *ParamPrompter()
{
    return installedPrompter();
}

void SetAliasRemapper(IAliasRemapper *remapper)
{
    installedRemapper() = remapper;
}

IAliasRemapper *AliasRemapper()
{
    return installedRemapper();
}

QString STableNotJoined(const QString &alias)
{
    return QStringLiteral("Error: The [") + alias + QStringLiteral("] table is not joined");
}

QString SJoinLoop(const QString &leftAlias, const QString &rightAlias)
{
    return QStringLiteral("Error: The joins form a loop; the join of [") + leftAlias +
           QStringLiteral("] and [") + rightAlias +
           QStringLiteral("] joins two tables that are already joined");
}

QString SEmptyCustomFilter(const QString &alias)
{
    return QStringLiteral("Error: The custom filter of [") + alias + QStringLiteral("] is empty");
}

QString SBetweenNeedsTwoValues(const QString &alias)
{
    return QStringLiteral("Error: The BETWEEN filter of [") + alias +
           QStringLiteral("] needs two values");
}

SqlGenerator::SqlGenerator() = default;
SqlGenerator::~SqlGenerator() = default;

// A model set directly wins over the one of the query. The result is null when neither is set, and
// the methods below use it without a test.
TkqbModel *SqlGenerator::DataModel() const
{
    if (Model)
        return Model;
    return Query ? Query->DataModel() : nullptr;
}

// The kqbToken constants serve as indexes, so the keyword list must keep the same order as those
// constants.
QString SqlGenerator::keyword(int position) const
{
    return KQB_Keywords().at(position);
}

// Appends a copy and leaves fLine as it is, so the caller has to set or clear fLine before
// composing the next line.
void SqlGenerator::addLine()
{
    fSQL << fLine;
}

bool SqlGenerator::BuildQuery()
{
    // The checks run before fSQL is cleared, so a query that fails here leaves the previous
    // statement in place. After a failure in CompileParams or a cancel, that statement is already
    // gone.
    if (!ValidateQuery() || !ValidateTables() || !ValidateFields())
        return false;
    fSQL.clear();
    if (!CompileParams())
        return false;
    bool cancel = false;
    if (OnBeforeQuery)
        OnBeforeQuery(cancel);
    if (cancel)
        return false;
    ProcessMessages();
    // Holds its own blanks and is appended directly between a name and its alias, so it has to be
    // set before BuildSelect runs.
    fAsAlias = DataModel()->AliasAs ? QStringLiteral(" AS ") : QStringLiteral(" ");
    // Every query type is written as its SELECT statement.
    const bool result = BuildSelect();
    // Has to come before OnAfterQuery, so that the handler finds the lines without marks. Both
    // steps also run when BuildSelect has failed.
    removePromptMarks();
    if (OnAfterQuery)
        OnAfterQuery();
    return result;
}

// ---- Names and expressions ----------------------------------------------------------------------

void SqlGenerator::removePromptMarks()
{
    for (QString &line : fSQL) {
        line.remove(kPromptOpen);
        line.remove(kPromptClose);
    }
}

// Rewrites an expression token by token, replacing field aliases with database field names. A word
// that names a query table makes the next word a field of that table: with a field Total stored as
// OrderTotal, Orders.Total becomes Orders.OrderTotal. tableAlias returns the first table found,
// unquoted, or stays empty when there is none. Square brackets are dropped, or become prompt marks
// when markPrompts is set.
QString SqlGenerator::ParseExpr(const QString &expression, QString &tableAlias, bool markPrompts)
{
    tableAlias.clear();
    if (IsBlank(expression))
        return QString();
    const TkqbModel *model = DataModel();
    // Line breaks of a typed expression separate words as blanks do.
    const QStringList lines{QString(expression)
                                .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                .replace(u'\n', u' ')
                                .replace(u'\r', u' ')};
    // Tokens are turned back into text with the help of lines, so that list must stay unchanged
    // until the loop ends.
    Tokenize(lines, cTokens);
    QString result;
    TkqbTable *table = nullptr;
    for (const TkqbToken &token : std::as_const(cTokens)) {
        if (!token.IsValue()) {
            if (token.Token == kqbTokenLeftBracket) {
                if (markPrompts)
                    result += kPromptOpen;
            } else if (token.Token == kqbTokenRightBracket) {
                if (markPrompts)
                    result += kPromptClose;
            } else {
                result += TokenText(token, lines);
            }
            continue;
        }
        const QString text = TokenText(token, lines);
        if (!table) {
            // Most words of an expression need not be table aliases, so the lookup goes through
            // WithoutErrors and a null result just means an ordinary word.
            table = WithoutErrors(*Query, [&] { return Query->Table(text); });
            if (table) {
                result += model->VerifyNames ? CheckName(text, model->NameQuote) : text;
                if (tableAlias.isEmpty())
                    tableAlias = text;
            } else {
                result += text;
            }
            continue;
        }
        // Only a TkqbQueryTable leads to a model table with field definitions. For another kind of
        // table the field stays null and the word is kept as typed.
        auto *queryTable = dynamic_cast<TkqbQueryTable *>(table);
        TkqbTable *modelTable = queryTable ? queryTable->DataModelTable() : nullptr;
        const TkqbField *field =
            modelTable ? WithoutErrors(*modelTable, [&] { return modelTable->Field(text); })
                       : nullptr;
        // A word that is no field alias (a database column name, a typing slip) is kept as
        // typed, so the rest of the expression is never lost.
        if (field)
            result += model->VerifyNames ? CheckName(field->FieldName(), model->NameQuote)
                                         : field->FieldName();
        else
            result += text;
        // The table applies to one following word only; the word after that is again tried as a
        // table alias.
        table = nullptr;
    }
    ClearTokens(cTokens);
    // An expression in parentheses is returned exactly as typed, without replaced names or marks.
    // The loop is still needed for it, because it has filled tableAlias.
    if (expression.startsWith(u'('))
        return expression;
    return result;
}

const TkqbField *SqlGenerator::FindField(const QString &tableAlias, const QString &fieldAlias)
{
    auto *table = dynamic_cast<TkqbQueryTable *>(Query->Table(tableAlias));
    TkqbTable *modelTable = table ? table->DataModelTable() : nullptr;
    return modelTable ? modelTable->Field(fieldAlias) : nullptr;
}

// Accepts 1 to 63 characters: ASCII letters, underscores and, after the first character, digits
// and dollar signs. Order_2 passes, while 2Order, Order Items and names with accented letters do
// not.
bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t ch = name.at(i).unicode();
        const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
        const bool digit = ch >= u'0' && ch <= u'9';
        if (!(letter || ch == u'_' || (i > 0 && (digit || ch == u'$'))))
            return false;
    }
    return true;
}

void RequirePlainIdentifier(const QString &name)
{
    if (!IsPlainIdentifier(name))
        throw EkqbError(QStringLiteral("Error: [%1] is not a valid table or field name").arg(name));
}

// Both arguments are input and output: they come in as aliases and leave as the text to write,
// quoted if the model verifies names. An unknown field returns false and leaves them unchanged,
// whereas a name that is not a plain identifier throws EkqbError.
bool SqlGenerator::LookupFieldName(QString &tableAlias, QString &fieldAlias)
{
    const TkqbModel *model = DataModel();
    const TkqbField *field = FindField(tableAlias, fieldAlias);
    if (!field)
        return false;
    fieldAlias = field->FieldName();
    // The check has to precede CheckName, since quote characters would not pass as part of a plain
    // identifier.
    RequirePlainIdentifier(tableAlias);
    RequirePlainIdentifier(fieldAlias);
    if (model->VerifyNames) {
        tableAlias = CheckName(tableAlias, model->NameQuote);
        fieldAlias = CheckName(fieldAlias, model->NameQuote);
    }
    return true;
}

// tableName comes in as the key for the model's Table lookup and leaves as the database prefix
// plus the real table name. As with fields, an unknown table returns false and a name that is not
// plain throws.
bool SqlGenerator::LookupTableName(QString &tableAlias, QString &tableName)
{
    TkqbModel *model = DataModel();
    const TkqbTable *modelTable = model->Table(tableName);
    if (!modelTable)
        return false;
    RequirePlainIdentifier(tableAlias);
    RequirePlainIdentifier(modelTable->TableName());
    tableName = model->LookupDatabaseName(modelTable->GetDatabaseName()) + modelTable->TableName();
    if (model->VerifyNames) {
        tableAlias = CheckName(tableAlias, model->NameQuote);
        tableName = CheckTableName(tableName, model->DatabaseType(), model->NameQuote);
    }
    return true;
}

// ---- Select list --------------------------------------------------------------------------------

namespace {

// Gives SELECT, GROUP BY and ORDER BY the same column order. Deleted values are left out, and the
// stable sort keeps values with equal positions in the order in which the query holds them.
QList<TkqbQueryValue *> liveValuesByPosition(const TkqbQuery *query)
{
    QList<TkqbQueryValue *> values;
    for (TkqbQueryValue *value : query->fValues) {
        if (!value->IsDeleted)
            values << value;
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const TkqbQueryValue *a, const TkqbQueryValue *b) {
                         return a->Position() < b->Position();
                     });
    return values;
}

} // namespace

bool SqlGenerator::BuildSelect()
{
    const TkqbModel *model = DataModel();
    fLine = fIndent2 + keyword(kqbTokenSelect) + u' ';
    Query->ListValues(fList);
    QList<TkqbQueryValue *> shown;
    for (TkqbQueryValue *value : liveValuesByPosition(Query)) {
        // Hidden values are left out of the select list, though they can still take part in
        // grouping and sorting. The test relies on the shown kinds coming before kqbHide in the
        // enum, with kqbShowList named separately.
        if (value->Show() < kqbHide || value->Show() == kqbShowList)
            shown << value;
    }
    if (Query->IsDistinct()) {
        fLine += keyword(kqbTokenDistinct);
        addLine();
        // DISTINCT ends its own line, so the first column starts on an indented new one. Without
        // DISTINCT the first column follows SELECT on the same line.
        fLine = fIndent9;
    }
    for (int i = 0; i < shown.size(); ++i) {
        TkqbQueryValue *value = shown.at(i);
        if (fLine.isEmpty())
            fLine = fIndent9;
        fLine += GetShowSQL(value->Show(), false);
        bool withAlias = false;
        QString tableAlias;
        if (IsBlank(value->TableAlias())) {
            QString text = ParseExpr(value->Expression(), tableAlias, true);
            // When parsing changed nothing but letter case, the spelling typed by the user is
            // kept.
            if (SameText(text, value->Expression()))
                text = value->Expression();
            fLine += text;
            // A computed column has no name of its own in the database, so it is always marked for
            // an alias. A plain field needs one only if its alias differs from the database name
            // or an aggregate wraps it.
            withAlias = true;
        } else {
            tableAlias = value->TableAlias();
            QString fieldName = value->Expression();
            if (!LookupFieldName(tableAlias, fieldName))
                return false;
            fLine += tableAlias + u'.' + fieldName;
            // Compared with the name as the database has it, before any quoting.
            withAlias = value->ValueAlias() !=
                            FindField(value->TableAlias(), value->Expression())->FieldName() ||
                        IsAggregateShow(value->Show());
        }
        // kqbShowList also counts as an aggregate, so it has to be tested first to get its longer
        // closing text instead of a single parenthesis.
        if (value->Show() == kqbShowList)
            fLine += QStringLiteral(", ', ') as varchar(8000)) List_of_") + value->Expression();
        else if (IsAggregateShow(value->Show()))
            fLine += u')';
        if (withAlias && model->DatabaseType() != kqbInterBase) {
            fLine += fAsAlias;
            if (model->AliasByTable && !tableAlias.isEmpty())
                fLine += tableAlias + u'.';
            fLine += model->VerifyNames ? CheckName(value->ValueAlias(), model->NameQuote)
                                        : value->ValueAlias();
        }
        if (i < shown.size() - 1)
            fLine += fComma;
        addLine();
        fLine.clear();
    }
    if (!BuildFrom())
        return false;
    // Emptied once ahead of both filter passes, so that entries from an earlier build do not
    // remain.
    fFilterDisplayList.clear();
    fFilterDisplayUserList.clear();
    return BuildFilter(kqbFilterWhere) && BuildGroupBy() && BuildFilter(kqbFilterHaving) &&
           BuildOrderBy();
}

// ---- FROM ---------------------------------------------------------------------------------------

bool SqlGenerator::BuildFrom()
{
    if (DataModel()->JoinMethod == kqbJoinWhere)
        return BuildFrom89();
    return BuildFrom92();
}

// Lists the tables separated by commas and writes no join conditions. BuildFrom92 also uses it
// when the query has no live joins.
bool SqlGenerator::BuildFrom89()
{
    fLine = fIndent4 + keyword(kqbTokenFrom) + u' ';
    QList<TkqbTable *> tables;
    for (TkqbTable *table : Query->fTables) {
        if (!table->IsDeleted)
            tables << table;
    }
    for (int i = 0; i < tables.size(); ++i) {
        const TkqbTable *table = tables.at(i);
        QString alias = table->TableAlias();
        QString name = table->TableName();
        if (!LookupTableName(alias, name))
            return false;
        fLine += name + table->ParameterList();
        // By now name is the resolved form, perhaps with prefix and quotes, while TableAlias() is
        // still unquoted. The alias is therefore omitted only if both are spelled exactly alike:
        // Customers stands alone, but dbo.Customers is followed by its alias Customers.
        if (table->TableAlias() != name)
            fLine += fAsAlias + alias;
        if (i < tables.size() - 1)
            fLine += fComma;
        addLine();
        fLine = fIndent9;
    }
    return true;
}

// Writes the joins inside FROM. It counts how often each table stands on the left or right of a
// live join, picks a starting table from these counts, writes one join that touches it and lets
// CompareJoin attach the joins connected to that one.
bool SqlGenerator::BuildFrom92()
{
    QList<TkqbQueryTable *> tables;
    for (TkqbTable *table : Query->fTables) {
        if (auto *queryTable = dynamic_cast<TkqbQueryTable *>(table)) {
            // The counters are stored in the tables themselves, so those of an earlier build must
            // be reset before counting, as must IsProcessed on the joins.
            queryTable->JoinTotal = queryTable->LeftJoinTotal = queryTable->RightJoinTotal = 0;
            if (!table->IsDeleted)
                tables << queryTable;
        }
    }
    const auto find = [&](const QString &alias) -> TkqbQueryTable * {
        for (TkqbQueryTable *table : std::as_const(tables)) {
            if (SameText(table->TableAlias(), alias))
                return table;
        }
        return nullptr;
    };
    int joins = 0;
    for (TkqbJoin *join : Query->fJoins) {
        if (join->IsDeleted)
            continue;
        if (TkqbQueryTable *left = find(join->GetLeftTableAlias())) {
            ++left->JoinTotal;
            ++left->LeftJoinTotal;
        }
        if (TkqbQueryTable *right = find(join->GetRightTableAlias())) {
            ++right->JoinTotal;
            ++right->RightJoinTotal;
        }
        join->IsProcessed = false;
        ++joins;
    }
    if (joins == 0)
        return BuildFrom89();

    fLine = fIndent4 + keyword(kqbTokenFrom) + u' ';
    // Each join except the last is wrapped in parentheses. Three joins open with two, giving ((A
    // join B) join C) join D, and WriteJoin closes one after each of the first two joins.
    if (joins > 1 && !noFromParentheses(DataModel()->DatabaseType()))
        fLine += QString(joins - 1, u'(');
    fPendingClosings = joins - 1;

    // Prefers a table that stands only on the left of its joins, then one that stands only on the
    // right. If each joined table is on both sides, as in the ring A-B, B-C, C-A, there is no
    // start and the build stops with a message.
    const auto first = [&]() -> TkqbQueryTable * {
        for (TkqbQueryTable *table : std::as_const(tables))
            if (table->LeftJoinTotal > 0 && table->RightJoinTotal == 0)
                return table;
        for (TkqbQueryTable *table : std::as_const(tables))
            if (table->RightJoinTotal > 0 && table->LeftJoinTotal == 0)
                return table;
        for (TkqbQueryTable *table : std::as_const(tables))
            if (table->JoinTotal == 1)
                return table;
        return nullptr;
    }();
    if (!first) {
        ShowMessage(SNoFirstTable);
        return false;
    }
    for (TkqbJoin *join : Query->fJoins) {
        if (join->IsDeleted)
            continue;
        if (SameText(join->GetLeftTableAlias(), first->TableAlias()) ||
            SameText(join->GetRightTableAlias(), first->TableAlias())) {
            // Must be emptied before the first WriteJoin, because CompareJoin takes a table in
            // this list as already present in FROM.
            fWrittenTables.clear();
            return WriteJoin(join, kqbSideBoth, false) && CompareJoin(join);
        }
    }
    return false;
}

// Appends the table to whatever fLine already holds, either the FROM text or the join keyword, and
// then ends the line.
bool SqlGenerator::WriteTable(const QString &alias)
{
    const TkqbTable *table = WithoutErrors(*Query, [&] { return Query->Table(alias); });
    if (!table)
        return false;
    QString tableAlias = table->TableAlias();
    QString name = table->TableName();
    const bool found = LookupTableName(tableAlias, name);
    fLine += name + table->ParameterList();
    // Unlike BuildFrom89, this comparison ignores case, so an alias that differs from the name
    // only in case is not written.
    if (!SameText(name, table->TableAlias()))
        fLine += fAsAlias + tableAlias;
    addLine();
    // Stored in upper case because CompareJoin searches with an upper-case alias; the two must
    // stay alike for the loop check to work.
    fWrittenTables << table->TableAlias().toUpper();
    return found;
}

// Writes one join with its conditions. side tells which of its tables are new to the FROM clause:
// both for the first join, one for each later join. Returns false when a table or field cannot be
// resolved.
bool SqlGenerator::WriteJoin(TkqbJoin *join, TkqbJoinSide side, bool doSwitch)
{
    const TkqbModel *model = DataModel();
    join->IsProcessed = true;
    TkqbJoinType type = join->JoinType();
    // When the left table is the new one, it is written after the join keyword and the two sides
    // trade places. With B already written, C LEFT JOIN B must become B RIGHT JOIN C to keep all
    // rows of C.
    if (doSwitch && type == kqbJoinLeft)
        type = kqbJoinRight;
    else if (doSwitch && type == kqbJoinRight)
        type = kqbJoinLeft;
    const QString joinText = GetJoinType(type);
    // For the first join fLine already holds FROM and the opening parentheses from BuildFrom92, so
    // it must not be overwritten here.
    if (side != kqbSideBoth)
        fLine = fIndent9 + joinText;
    if (side == kqbSideBoth || side == kqbSideLeft) {
        if (!WriteTable(join->GetLeftTableAlias()))
            return false;
        fLine = fIndent9 + joinText;
    }
    if (side == kqbSideBoth || side == kqbSideRight) {
        if (!WriteTable(join->GetRightTableAlias()))
            return false;
    }
    // ON gets one blank more than AND below, so that the conditions after both keywords start in
    // the same column.
    fLine = blanks(joinText.size() + 6) + keyword(kqbTokenOn) + u' ';
    if (join->NoDefaultJoinCondition()) {
        addLine();
    } else {
        for (const TkqbJoinField *pair : join->fFields) {
            if (pair->IsDeleted)
                continue;
            QString leftAlias = join->GetLeftTableAlias();
            QString leftField = pair->GetLeftFieldAlias();
            QString rightAlias = join->GetRightTableAlias();
            QString rightField = pair->GetRightFieldAlias();
            if (!LookupFieldName(leftAlias, leftField) || !LookupFieldName(rightAlias, rightField))
                return false;
            fLine += leftAlias + u'.' + leftField + GetJoinOper(pair->JoinOper()) + rightAlias +
                     u'.' + rightField;
            addLine();
            fLine = blanks(joinText.size() + 5) + keyword(kqbTokenAnd) + u' ';
        }
    }
    if (!join->AddedJoinCondition().isEmpty()) {
        const QString indent = blanks(joinText.size() + 6);
        QString condition = join->AddedJoinCondition();
        // The whole condition is stored as one entry of fSQL, so its inner line breaks need the
        // indent as well.
        condition.replace(u'\n', u'\n' + indent);
        fSQL << indent + condition;
    }
    if (fPendingClosings > 0) {
        // The parenthesis goes onto the line already stored, after the join's last condition. The
        // counter goes down for databases without parentheses too.
        if (!noFromParentheses(model->DatabaseType()))
            fSQL.last() += u')';
        --fPendingClosings;
    }
    return true;
}

// Looks for unwritten joins that share a table with the given join, writes each one and then
// follows it recursively before trying the next. The recursion ends because WriteJoin marks a join
// as processed before this method is called for it.
bool SqlGenerator::CompareJoin(TkqbJoin *join)
{
    for (TkqbJoin *next : Query->fJoins) {
        if (next->IsDeleted || next == join || next->IsProcessed)
            continue;
        TkqbJoinSide side = kqbSideNone;
        // The table that next shares with join is already written, so side names the opposite one,
        // which is new. A second join between the same two tables also gets here and is then
        // rejected as a loop.
        if (SameText(next->GetLeftTableAlias(), join->GetLeftTableAlias()) ||
            SameText(next->GetLeftTableAlias(), join->GetRightTableAlias()))
            side = kqbSideRight;
        else if (SameText(next->GetRightTableAlias(), join->GetRightTableAlias()) ||
                 SameText(next->GetRightTableAlias(), join->GetLeftTableAlias()))
            side = kqbSideLeft;
        else
            continue;
        // A join whose new table is already in the FROM clause closes a loop of joins;
        // writing the table again would give the statement one alias twice.
        const QString newTable =
            side == kqbSideRight ? next->GetRightTableAlias() : next->GetLeftTableAlias();
        if (fWrittenTables.contains(newTable.toUpper())) {
            ShowMessage(SJoinLoop(next->GetLeftTableAlias(), next->GetRightTableAlias()));
            return false;
        }
        if (!WriteJoin(next, side, side == kqbSideLeft) || !CompareJoin(next))
            return false;
    }
    return true;
}

// Writes the joins as conditions in one parenthesized group that begins with WHERE, or with OR
// when start is false. Each field pair takes a line, and the result is the number of pairs
// written; at zero, nothing has been added to fSQL.
int SqlGenerator::BuildJoins89(bool start)
{
    const TkqbModel *model = DataModel();
    fLine = start ? fIndent3 + keyword(kqbTokenWhere) : fIndent6 + keyword(kqbTokenOr);
    fLine += QStringLiteral(" (");
    int count = 0;
    for (const TkqbJoin *join : Query->fJoins) {
        if (join->IsDeleted)
            continue;
        for (const TkqbJoinField *pair : join->fFields) {
            if (pair->IsDeleted)
                continue;
            QString leftAlias = join->GetLeftTableAlias();
            QString leftField = pair->GetLeftFieldAlias();
            if (!LookupFieldName(leftAlias, leftField))
                return count;
            fLine += leftAlias + u'.' + leftField;
            const TkqbDatabase database = model->DatabaseType();
            // SQL Server's old outer join operators take the place of the pair's own operator: a
            // left join gives A.Id *= B.Id.
            if (database == kqbMSSQL && join->JoinType() == kqbJoinLeft) {
                fLine += QStringLiteral(" *= ");
            } else if (database == kqbMSSQL && join->JoinType() == kqbJoinRight) {
                fLine += QStringLiteral(" =* ");
            } else {
                // Oracle puts (+) on the side that may lack rows. A right join therefore marks the
                // left column, before the operator, and a left join marks the right column further
                // down, as in A.Id = B.Id (+).
                if (database == kqbOracle && join->JoinType() == kqbJoinRight)
                    fLine += QStringLiteral(" (+) ");
                fLine += GetJoinOper(pair->JoinOper());
            }
            QString rightAlias = join->GetRightTableAlias();
            QString rightField = pair->GetRightFieldAlias();
            if (!LookupFieldName(rightAlias, rightField))
                return count;
            fLine += rightAlias + u'.' + rightField;
            if (database == kqbOracle && join->JoinType() == kqbJoinLeft)
                fLine += QStringLiteral(" (+) ");
            addLine();
            fLine = fIndent5 + keyword(kqbTokenAnd) + u' ';
            ++count;
        }
    }
    if (count > 0)
        fSQL.last() += u')';
    return count;
}

// ---- GROUP BY and ORDER BY ---------------------------------------------------------------------

QString SqlGenerator::AliasPrefix(TkqbQueryValue *value)
{
    const TkqbModel *model = DataModel();
    if (!model->AliasByTable)
        return QString();
    QString tableAlias = value->TableAlias();
    if (IsBlank(tableAlias))
        ParseExpr(value->Expression(), tableAlias);
    if (tableAlias.isEmpty())
        return QString();
    return (model->VerifyNames ? CheckName(tableAlias, model->NameQuote) : tableAlias) + u'.';
}

// Gives the column text for clauses that do not use the value alias. A value without a table is
// parsed as an expression and always succeeds, while a field that cannot be found returns false
// and leaves column unchanged.
bool SqlGenerator::ValueColumn(TkqbQueryValue *value, QString &column)
{
    if (IsBlank(value->TableAlias())) {
        QString tableAlias;
        column = ParseExpr(value->Expression(), tableAlias);
        return true;
    }
    QString tableAlias = value->TableAlias();
    QString fieldName = value->Expression();
    if (!LookupFieldName(tableAlias, fieldName))
        return false;
    column = tableAlias + u'.' + fieldName;
    return true;
}

bool SqlGenerator::BuildGroupBy()
{
    const TkqbModel *model = DataModel();
    // This text reaches fSQL only together with the first group, so a query without groups gets no
    // GROUP BY line. BuildOrderBy works the same way.
    fLine = QStringLiteral("GROUP BY ");
    QList<TkqbQueryValue *> groups;
    for (TkqbQueryValue *value : liveValuesByPosition(Query)) {
        if (value->Show() == kqbShowGroup || value->Show() == kqbHideGroup)
            groups << value;
    }
    const TkqbDatabase database = model->DatabaseType();
    // For dBase, FlashFiler and Paradox the column itself is written, even if the model asks for
    // aliases.
    const bool byAlias = model->OrderByAlias && database != kqbDbase && database != kqbFlashFiler &&
                         database != kqbParadox;
    for (int i = 0; i < groups.size(); ++i) {
        TkqbQueryValue *value = groups.at(i);
        if (byAlias) {
            fLine += AliasPrefix(value) + (model->VerifyNames
                                               ? CheckName(value->ValueAlias(), model->NameQuote)
                                               : value->ValueAlias());
        } else {
            QString column;
            if (!ValueColumn(value, column))
                return false;
            fLine += column;
        }
        if (i < groups.size() - 1)
            fLine += fComma;
        addLine();
        fLine = fIndent9;
    }
    return true;
}

// Wraps the text of an aggregate value for sorting. The closing text has to match what GetShowSQL
// opens, which is why kqbShowList is handled before the general test that also covers it.
QString SqlGenerator::CheckAddAggregateToSort(TkqbShow show, const QString &text) const
{
    if (show == kqbShowList)
        return GetShowSQL(show, true) + text + QStringLiteral(", ', ') as varchar(8000))");
    if (IsAggregateShow(show))
        return GetShowSQL(show, true) + text + u')';
    return text;
}

bool SqlGenerator::BuildOrderBy()
{
    const TkqbModel *model = DataModel();
    fLine = QStringLiteral("ORDER BY ");
    QList<TkqbQueryValue *> sorted;
    for (TkqbQueryValue *value : liveValuesByPosition(Query)) {
        if (value->Sort() == kqbSortAscending || value->Sort() == kqbSortDescending)
            sorted << value;
    }
    for (int i = 0; i < sorted.size(); ++i) {
        TkqbQueryValue *value = sorted.at(i);
        QString text;
        // A hidden value is missing from the select list, so there is no alias to sort by and its
        // column is written instead.
        if (model->OrderByAlias && value->Show() < kqbHide) {
            text = AliasPrefix(value) + (model->VerifyNames
                                             ? CheckName(value->ValueAlias(), model->NameQuote)
                                             : value->ValueAlias());
        } else if (!ValueColumn(value, text)) {
            return false;
        }
        fLine += CheckAddAggregateToSort(value->Show(), text);
        fLine += u' ' + keyword(value->Sort() == kqbSortAscending ? kqbTokenAsc : kqbTokenDesc);
        if (i < sorted.size() - 1)
            fLine += fComma;
        addLine();
        fLine = fIndent9;
    }
    return true;
}

} // namespace querytool
