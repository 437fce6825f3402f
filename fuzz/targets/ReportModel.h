/*
 * Builds one model on the first call and hands that same object to every later caller, so a change
 * made through the reference is still there for the next input. The tables are added before the
 * join that links two of them.
 */
#pragma once

// The small data model report files are read against: members (as the program's own reports
// name the members' tables), dues and employers.

#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQuery.h"

namespace fuzz {

inline TkqbModel &ReportModel()
{
    // Never deleted, so reports may keep pointing at it until the process ends.
    static TkqbModel *model = [] {
        auto *made = new TkqbModel;
        made->SetDatabaseType(kqbInterBase);
        const auto add = [made](const char *name, const char *alias,
                                std::initializer_list<std::pair<const char *, TFieldType>> fields) {
            TkqbTable *table = made->GetTables(made->CreateTable("TALLY", name, alias, false));
            int position = 0;
            for (const auto &[field, type] : fields) {
                // Positions follow the order of the list, from 0; every field gets 20, whatever
                // its type.
                table->GetFields(table->CreateField(field, field, type, 20))
                    ->SetPosition(position++);
            }
        };
        add("DUES", "Dues", {{"MEMBER_ID", ftInteger}, {"AMOUNT", ftBCD}});
        add("EMPLOYER", "Employer", {{"EMPLOYER_CODE", ftString}, {"NAME", ftString}});
        add("MEMBER", "MEMBER",
            {{"MEMBER_TABLE_ID", ftInteger}, {"MEMBER_ID", ftString}, {"LAST_NAME", ftString},
             {"FIRST_NAME", ftString}, {"MI", ftString}});
        add("MEMBER_UNION", "MEMBER_UNION",
            {{"MEMBER_TABLE_ID", ftInteger}, {"PRIOR_LOCAL_CODE", ftString},
             {"PRIOR_LOCAL_PAID_THRU_DATE", ftDate}});
        // The join names its tables by alias, hence "Dues" and not "DUES".
        made->GetJoins(made->AddJoin("MEMBER", kqbJoinLeft, "Dues", 0, "", false))
            ->AddField("MEMBER_ID", kqbJoinEqual, "MEMBER_ID");
        return made;
    }();
    return *model;
}

} // namespace fuzz
