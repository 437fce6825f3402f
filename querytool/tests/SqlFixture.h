#pragma once

#include "QueryModelFixture.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbSqlGen.h"

#include <memory>

/// Shared fixtures of the SQL generation tests.
namespace querytool::testing {

/// People (ID, LAST_NAME, STATE, STATUS, FIRST_NAME as "First Name"), Payments (PERSON_ID,
/// AMOUNT float, PAID_ON date, TYPE_ID) and Types (TYPE_ID, DESCRIPTION); the model joins
/// People.ID = Payments.PERSON_ID.
inline std::unique_ptr<TkqbModel> makePeopleModel(TkqbDatabase database)
{
    auto model = std::make_unique<TkqbModel>();
    model->SetDatabaseType(database);
    TkqbTable *people = model->GetTables(model->CreateTable("TALLY", "PEOPLE", "People", false));
    addField(people, "ID", "ID", ftInteger, 4, 0);
    addField(people, "LAST_NAME", "LAST_NAME", ftString, 30, 1);
    addField(people, "STATE", "STATE", ftString, 2, 2);
    addField(people, "STATUS", "STATUS", ftString, 1, 3);
    addField(people, "FIRST_NAME", "First Name", ftString, 20, 4);
    TkqbTable *payments =
        model->GetTables(model->CreateTable("TALLY", "PAYMENTS", "Payments", false));
    addField(payments, "PERSON_ID", "PERSON_ID", ftInteger, 4, 0);
    addField(payments, "AMOUNT", "AMOUNT", ftFloat, 8, 1);
    addField(payments, "PAID_ON", "PAID_ON", ftDate, 4, 2);
    addField(payments, "TYPE_ID", "TYPE_ID", ftInteger, 4, 3);
    TkqbTable *types = model->GetTables(model->CreateTable("TALLY", "TYPES", "Types", false));
    addField(types, "TYPE_ID", "TYPE_ID", ftInteger, 4, 0);
    addField(types, "DESCRIPTION", "DESCRIPTION", ftString, 40, 1);
    model->GetJoins(model->AddJoin("People", kqbJoinInner, "Payments", 0, "", false))
        ->AddField("ID", kqbJoinEqual, "PERSON_ID");
    return model;
}

/// A query step over the people model with a generator bound to it, on a fixed clock
/// (15 Jan 2024) and US date settings, with every message box recorded.
class SqlFixture
{
public:
    explicit SqlFixture(TkqbDatabase database = kqbInterBase)
        : savedSettings(FormatSettings), model(makePeopleModel(database)), owner(model.get())
    {
        FormatSettings.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
        FormatSettings.DateSeparator = u'/';
        SetEnvironmentService(&environment);
        SetPromptService(&prompts);
        step.fParent = &owner;
        gen.Query = &step;
    }
    ~SqlFixture()
    {
        SetPromptService(nullptr);
        SetEnvironmentService(nullptr);
        FormatSettings = savedSettings;
    }
    SqlFixture(const SqlFixture &) = delete;
    SqlFixture &operator=(const SqlFixture &) = delete;

    /// Adds the data-model table with that alias; the step names it <alias>_1.
    QString table(const QString &alias)
    {
        return step.GetTables(step.AddTable(alias, QString(), false))->TableAlias();
    }
    /// A join between two step tables on one field pair.
    TkqbJoin *join(const QString &left, TkqbJoinType type, const QString &right,
                   const QString &leftField, const QString &rightField)
    {
        TkqbJoin *result = step.GetJoins(step.AddJoin(left, type, right, 0, QString(), false));
        result->AddField(leftField, kqbJoinEqual, rightField);
        return result;
    }
    TkqbQueryValue *value(const QString &tableAlias, const QString &expression,
                          const QString &header, TkqbShow show = kqbShow,
                          TkqbSort sort = kqbSortNone)
    {
        TkqbQueryValue *result = step.GetValues(step.AddValue(tableAlias, expression, header));
        result->SetShow(show);
        result->SetSort(sort);
        return result;
    }
    /// The generated statement, lines joined by line feeds.
    QString sql() const { return gen.fSQL.join(u'\n'); }

    TFormatSettings savedSettings;
    SettableEnvironment environment;
    ScriptedPromptService prompts;
    std::unique_ptr<TkqbModel> model;
    Owner owner;
    TkqbQuery step;
    SqlGenerator gen;
};

/// Statement lines as one text, joined by line feeds.
inline QString lines(const QStringList &list)
{
    return list.join(u'\n');
}

/// Builds the step of the worked example: People_1 joined to Payments_1, Last_name grouped and
/// sorted, State grouped, Total summed, Status hidden, with the filters of two criteria rows.
inline void buildWorkedExample(SqlFixture &f)
{
    const QString people = f.table("People");
    const QString payments = f.table("Payments");
    f.step.AutoJoinTables("Payments", payments);
    f.value(people, "LAST_NAME", "Last_name", kqbShowGroup, kqbSortAscending)
        ->AddFilter(1, kqbFilterStartingWith, "S|", false);
    f.value(people, "STATE", "State", kqbShowGroup)->AddFilter(1, kqbFilterEqual, "NY|NJ|", false);
    f.value(payments, "AMOUNT", "Total", kqbShowSum)->AddFilter(1, kqbFilterGT, "100|", false);
    f.value(people, "STATUS", "Status", kqbHide)->AddFilter(2, kqbFilterEqual, "@NULL|", false);
}

} // namespace querytool::testing
