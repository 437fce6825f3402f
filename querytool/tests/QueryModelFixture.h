#pragma once

#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"

#include <functional>
#include <memory>
#include <vector>

/// Shared fixtures of the query-model tests.
namespace querytool::testing {

inline void addField(TkqbTable *table, const QString &name, const QString &alias, TFieldType type,
                     int size, int position)
{
    TkqbField *field = table->GetFields(table->CreateField(name, alias, type, size));
    field->SetPosition(position);
}

/// Member (MEMBER_ID, LAST_NAME, FIRST_NAME), Dues (MEMBER_ID, AMOUNT) joined to Member on
/// MEMBER_ID with Member on the left, and Employer with no join, all in database TALLY.
inline std::unique_ptr<TkqbModel> makeModel()
{
    auto model = std::make_unique<TkqbModel>();
    model->SetDatabaseType(kqbInterBase);
    TkqbTable *member = model->GetTables(model->CreateTable("TALLY", "MEMBER", "Member", false));
    addField(member, "MEMBER_ID", "Member Id", ftInteger, 4, 0);
    addField(member, "LAST_NAME", "LAST_NAME", ftString, 30, 1);
    addField(member, "FIRST_NAME", "First Name", ftString, 20, 2);
    member->GetFields(1)->SetFormat("!");
    TkqbTable *dues = model->GetTables(model->CreateTable("TALLY", "DUES", "Dues", false));
    addField(dues, "MEMBER_ID", "Member Id", ftInteger, 4, 0);
    addField(dues, "AMOUNT", "Amount", ftBCD, 18, 1);
    dues->GetFields(1)->SetAlignment(taRightJustify);
    model->CreateTable("TALLY", "EMPLOYER", "Employer", false);
    TkqbJoin *join = model->GetJoins(model->AddJoin("Member", kqbJoinLeft, "Dues", 0, "", false));
    join->AddField("Member Id", kqbJoinEqual, "Member Id");
    return model;
}

/// The query component as a query step sees it: it hands out the data model and keeps the
/// steps read from a file.
class Owner : public QObject, public querytool::QueryOwner
{
public:
    explicit Owner(TkqbModel *model) : m_model(model) {}
    TkqbModel *QueryDataModel() const override { return m_model; }
    void LoadQuery(TkqbQuery *query) override { loaded.emplace_back(query); }

    std::vector<std::unique_ptr<TkqbQuery>> loaded;

private:
    TkqbModel *m_model;
};

/// The message of the EkqbError `action` raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EkqbError &error) {
        return error.Message();
    }
    return QString();
}

} // namespace querytool::testing
