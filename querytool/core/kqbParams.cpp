/*
 * Checks a query before its SQL is written and collects the answers to its parameters.
 * ValidateQuery reports structural problems by message; ValidateTables and ValidateFields hand
 * names the data model lacks to an alias remapper and write the replacements into the query.
 * CompileParams gathers bracketed parameters from the filters into fParams, offers them to a
 * prompter as a dataset, and passes the result to takeAnswers, which calls applyShowAll for
 * parameters left open. Deleted items stay in the query's lists, so the checks skip them by flag.
 */
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "querytool/core/kqbClass.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/core/kqbUtil.h"

#include <QMap>

namespace querytool {

namespace {

void showError(const QString &message)
{
    MsgBox(message, mtError, TMsgDlgButtons(mbOK));
}

// The type switch SQL generation adds to a parameter of a value of that type.
QString switchFor(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return QStringLiteral("\\I");
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return QStringLiteral("\\N");
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return QStringLiteral("\\D");
    // Types without a case of their own, strings among them, fall back to this switch.
    default:
        return QStringLiteral("\\T");
    }
}

void AddSwitch(QString &rest, TFieldType type)
{
    const QString typeSwitch = switchFor(type);
    // A switch written in the filter by hand is respected in either letter case. For an integer
    // value "5" becomes "5\I", while "5\i" and "5\T" stay as they are.
    if (!rest.contains(typeSwitch, Qt::CaseInsensitive) &&
        !rest.contains(QStringLiteral("\\T"), Qt::CaseInsensitive))
        rest += typeSwitch;
}

void AddHideShowAll(QString &rest)
{
    // The filter text may already carry the marker, which must not be added twice.
    if (!rest.contains(QStringLiteral("//H"), Qt::CaseInsensitive))
        rest += QStringLiteral("//H");
}

} // namespace

bool SqlGenerator::ValidateQuery()
{
    const TkqbModel *model = DataModel();
    int groups = 0, aggregates = 0;
    bool anyShown = false, anyHiddenGroup = false, anyValue = false;
    for (const TkqbQueryValue *value : Query->fValues) {
        if (value->IsDeleted)
            continue;
        anyValue = true;
        const TkqbShow show = value->Show();
        // A hidden group still groups the statement, so it counts the same as a shown one.
        if (show == kqbShowGroup || show == kqbHideGroup)
            ++groups;
        if (IsAggregateShow(show))
            ++aggregates;
        anyShown = anyShown || show == kqbShow;
        anyHiddenGroup = anyHiddenGroup || show == kqbHideGroup;
    }
    if (!anyValue) {
        showError(SNoValues);
        return false;
    }
    // The two grouping checks only warn: the statement is still written.
    if (groups > 0 && aggregates == 0) {
        showError(SGroupWithoutAggregate);
        // Returning here skips the checks that follow, including those for tables and joins.
        return true;
    }
    // One hidden group with one aggregate passes the check above, but is warned about here when
    // the model sets GroupBySelect.
    if ((groups > 0 || aggregates > 0) && model->GroupBySelect && (anyHiddenGroup || anyShown)) {
        showError(SGroupBySelect);
        return true;
    }
    QList<const TkqbTable *> tables;
    for (const TkqbTable *table : Query->fTables) {
        if (!table->IsDeleted)
            tables << table;
    }
    if (tables.isEmpty()) {
        showError(SNoTables);
        return false;
    }
    // A single table has nothing to be joined to.
    if (tables.size() == 1)
        return true;
    // Asks that every live table stand on either side of at least one live join. It looks at
    // tables one by one and does not follow chains of joins.
    for (const TkqbTable *table : std::as_const(tables)) {
        bool joined = false;
        for (const TkqbJoin *join : Query->fJoins) {
            if (!join->IsDeleted && (SameText(join->GetLeftTableAlias(), table->TableAlias()) ||
                                     SameText(join->GetRightTableAlias(), table->TableAlias()))) {
                joined = true;
                break;
            }
        }
        if (!joined) {
            showError(STableNotJoined(table->TableAlias()));
            return false;
        }
    }
    return true;
}

bool SqlGenerator::ValidateTables()
{
    TkqbModel *model = DataModel();
    fList.clear();
    // A model table the step uses twice is listed twice: each use may take another name.
    for (const TkqbTable *table : Query->fTables) {
        if (table->IsDeleted)
            continue;
        if (!WithoutErrors(*model, [&] { return model->Table(table->TableName()); }))
            fList << table->TableName();
    }
    if (fList.isEmpty())
        return true;
    QList<QStringList> rows;
    // Column 0 carries the old name and column 1 is where the replacement is read from afterwards.
    // The last two columns are used by ValidateFields and stay blank here.
    for (const QString &name : std::as_const(fList))
        rows << QStringList{name, QString(), QString(), QString()};
    IAliasRemapper *remapper = AliasRemapper();
    // Without a remapper, or when it declines, the query keeps its names and the caller gets
    // false. When it accepts, row i must still belong to entry i of fList, as the loop below pairs
    // them by index.
    if (!remapper || !remapper->Execute(model, nullptr, rows))
        return false;
    // Each row re-maps one table: a model table used twice is listed twice, and the second
    // row reaches the second table, the first no longer carrying the old name.
    for (int i = 0; i < fList.size(); ++i) {
        for (TkqbTable *table : Query->fTables) {
            if (table->IsDeleted || !SameText(table->TableName(), fList.at(i)))
                continue;
            table->SetTableName(rows.at(i).value(1));
            // The kept data-model index belonged to the old name.
            if (auto *queryTable = dynamic_cast<TkqbQueryTable *>(table))
                queryTable->fTableIndex = -1;
            break;
        }
    }
    return true;
}

bool SqlGenerator::ValidateFields()
{
    QList<QStringList> rows;
    for (const TkqbQueryValue *value : Query->fValues) {
        // A value without a table alias has no single table to look its expression up in, so it is
        // not checked.
        if (value->IsDeleted || IsBlank(value->TableAlias()))
            continue;
        // The cast of a null pointer gives null, so an unknown alias and a table of another kind
        // both end up without a model table and are passed over.
        auto *table = dynamic_cast<TkqbQueryTable *>(
            WithoutErrors(*Query, [&] { return Query->Table(value->TableAlias()); }));
        TkqbTable *modelTable = table ? table->DataModelTable() : nullptr;
        if (!modelTable)
            continue;
        const TkqbField *field =
            WithoutErrors(*modelTable, [&] { return modelTable->Field(value->Expression()); });
        // The FieldExists callback is optional. When set, it can reject a field that the model
        // itself knows; the null test must come first because the callback receives the field by
        // reference.
        if (!field || (FieldExists && !FieldExists(*modelTable, *field)))
            rows << QStringList{value->TableAlias() + u'.' + value->Expression(), QString(),
                                value->TableAlias(), value->ValueAlias()};
    }
    if (rows.isEmpty())
        return true;
    IAliasRemapper *remapper = AliasRemapper();
    if (!remapper || !remapper->Execute(DataModel(), Query, rows))
        return false;
    for (const QStringList &row : std::as_const(rows)) {
        // The value alias in column 3 leads back to the query's value. A row whose alias is no
        // longer found changes nothing.
        const int index = Query->GetValueAliasIndex(row.value(3));
        if (index >= 0)
            Query->GetValues(index)->SetExpression(row.value(1));
    }
    return true;
}

bool SqlGenerator::CompileParams()
{
    // Results of an earlier run must not mix with this one, above all fShowAllDropped, which holds
    // filter pointers.
    fParams.Clear();
    fShowAllDropped.clear();
    fTypedAnswers.clear();
    // Orders the live values by position, so parameters are gathered in that order and not in list
    // order.
    QMap<int, TkqbQueryValue *> byPosition;
    for (TkqbQueryValue *value : Query->fValues) {
        if (!value->IsDeleted)
            byPosition.insert(value->Position(), value);
    }
    const int liveCount = int(byPosition.size());
    const QList<TkqbQueryValue *> named = Query->fValues.mid(0, liveCount);
    for (int position = 0; position < liveCount; ++position) {
        const TkqbQueryValue *value = byPosition.value(position);
        // A gap in the positions yields a null pointer and is skipped.
        if (!value)
            continue;
        for (const TkqbQueryFilter *filter : value->fFilters) {
            if (filter->IsDeleted)
                continue;
            ParseFilter(filter->Filter());
            for (const QString &piece : std::as_const(cStrings)) {
                // For "[Start]=5" the bracket closes at 6, so the name is Start and the rest "=5"
                // is cut down to "5"; an integer value then makes it "5\I". A plain "[Start]" has
                // no default and gets a blank before its switch.
                const int close = int(piece.indexOf(u']'));
                if (!piece.startsWith(u'[') || close < 0)
                    continue;
                const QString name = piece.mid(1, close - 1);
                QString rest = piece.mid(close + 1);
                const int equal = int(rest.indexOf(u'='));
                rest = equal >= 0 ? rest.mid(equal + 1).trimmed() : rest.trimmed();
                if (rest.isEmpty())
                    rest = QStringLiteral(" ");
                AddSwitch(rest, value->DataType());
                // A parameter whose name occurs in a value's expression, in any letter case, gets
                // the //H marker; one match is enough.
                for (const TkqbQueryValue *other : named) {
                    if (other->Expression().contains(name, Qt::CaseInsensitive)) {
                        AddHideShowAll(rest);
                        break;
                    }
                }
                fParams.SetValues(name, rest);
            }
        }
    }
    // Without parameters neither event fires and nothing is asked.
    if (fParams.Count() == 0)
        return true;
    if (OnBeforeParams)
        OnBeforeParams();
    // Stays true when DisplayParams is off or there is no prompter, so generation goes on with the
    // defaults.
    bool accepted = true;
    if (DisplayParams) {
        TClientDataSet params;
        DefineParamFields(params, false);
        params.CreateDataSet();
        QHash<QString, QString> defaults;
        for (int i = 0; i < fParams.Count(); ++i) {
            const TzbvParamStructure structure = ParamStringToStructure(fParams[i], false);
            fParams.SetStrings(i, structure.ParamResult);
            ParamStructureToCDS(structure, params);
            // Upper-cased name and trimmed value are the forms takeAnswers compares with, so both
            // places must change together.
            defaults.insert(structure.ParamName.toUpper(), structure.ParamValue.trimmed());
        }
        // Without a prompt window the defaults written in the filters are the answers.
        if (IParamPrompter *prompter = ParamPrompter()) {
            prompter->SetQueryFileName(FileName);
            accepted = prompter->Execute(params, DatabaseName);
            if (accepted)
                takeAnswers(params, defaults);
        }
    }
    // Runs after a declined prompt too, so it matches the OnBeforeParams call above.
    if (OnAfterParams)
        OnAfterParams();
    return accepted;
}

void SqlGenerator::takeAnswers(TDataSet &params, const QHash<QString, QString> &defaults)
{
    // The flags sit on the filters and would outlast a run. Left set, one open end now could
    // combine with the other end from an earlier prompt and drop the whole range.
    for (TkqbQueryValue *value : Query->fValues) {
        for (TkqbQueryFilter *filter : value->fFilters)
            filter->fBetweenStartShowAll = filter->fBetweenEndShowAll = false;
    }
    params.First();
    while (!params.Eof()) {
        const QString name = params.FieldByName(QStringLiteral("ParamName"))->AsString();
        const QString answer = params.FieldByName(QStringLiteral("ParamValue"))->AsString();
        if (!params.FieldByName(QStringLiteral("ShowAll"))->AsBoolean()) {
            fParams.SetValues(name, answer.trimmed());
            // Marks an answer as typed when it differs from the filter's default; a default that
            // was just accepted is not recorded.
            if (answer.trimmed() != defaults.value(name.toUpper()))
                fTypedAnswers.insert(name.toUpper());
        } else {
            // An open parameter keeps its present entry in fParams; its effect is on the filters
            // that use it.
            applyShowAll(name);
        }
        params.Next();
    }
}

void SqlGenerator::applyShowAll(const QString &name)
{
    // The brackets are part of the match, so Date does not also hit [DateTo].
    const QString marker = u'[' + name + u']';
    for (TkqbQueryValue *value : Query->fValues) {
        if (value->IsDeleted)
            continue;
        for (TkqbQueryFilter *filter : value->fFilters) {
            if (!IsLive(filter))
                continue;
            const QString text = filter->Filter();
            const TkqbFilterOper oper = filter->Operator();
            if (oper == kqbFilterBetween || oper == kqbFilterNotBetween) {
                // One open end keeps the other as a one-sided condition (BuildFilter); both
                // open drop the range.
                if (text.startsWith(marker, Qt::CaseInsensitive)) {
                    // Each end is reported by its own call, in whichever order the parameters
                    // come. The flag remembers the first, and the call for the second finds it and
                    // drops the filter.
                    filter->fBetweenStartShowAll = true;
                    if (filter->fBetweenEndShowAll)
                        fShowAllDropped.insert(filter);
                    // Leaves this value's filters after the first matching range; the outer loop
                    // still goes on to the other values.
                    break;
                }
                // In "[From]|[To]" the marker for To is found with its bar at 6. Including the bar
                // in the search ties the match to the start of the second part.
                if (text.indexOf(u'|' + marker, 1, Qt::CaseInsensitive) >= 1) {
                    filter->fBetweenEndShowAll = true;
                    if (filter->fBetweenStartShowAll)
                        fShowAllDropped.insert(filter);
                    break;
                }
            } else if (text.startsWith(marker, Qt::CaseInsensitive)) {
                // There is no break here, so further filters of the same value that begin with the
                // parameter are dropped as well.
                fShowAllDropped.insert(filter);
            }
        }
    }
}

} // namespace querytool
