/*
 * Builds a member search whose query joins MEMBER to MEMBER_COMMITTEE. The base constructor runs
 * first and creates the query, grid and search fields; this one then replaces the SQL and column
 * list and adds a field bound to COMMITTEE_CODE. Searching, row colours and stored settings stay
 * with the base class. The join gives one row per membership, so a member on three committees
 * appears three times unless a committee narrows the search.
 */
#include "members/zbvMemberCommitteeSearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

TzbvMemberCommitteeSearchForm::TzbvMemberCommitteeSearchForm(QWidget *AOwner)
    : TzbvMemberSearchForm(AOwner)
{
    SetCaption(QStringLiteral("Search for Committee Member"));
    // The code column and the card number are compared by the sound-alike and quick searches
    // without being listed.
    LocalSearchQuery->SQL().SetText(
        QStringLiteral("SELECT M.MEMBER_ID, NAME_SUFFIX, M.LAST_NAME, M.FIRST_NAME, M.MI, "
                       "M.CARD_NUMBER, M.MEMBER_TYPE_CODE, M.MEMBER_STATUS_CODE, "
                       "M.MEMBER_TABLE_ID, M.CITY, M.INACTIVE_RECORD, MC.Committee_Code, "
                       "M.EMPLOYER_CODE\nFROM MEMBER M JOIN MEMBER_COMMITTEE MC "
                       "ON(M.MEMBER_TABLE_ID=MC.MEMBER_TABLE_ID)"));
    // Must change together with the SQL: the base list names columns such as HOME_PHONE that this
    // query does not select.
    zbvdbGrid1->SetSelected(
        {QStringLiteral("MEMBER_TABLE_ID\t8\tMember No"), QStringLiteral("MEMBER_ID\t11\tSSN"),
         QStringLiteral("LAST_NAME\t15\tLast"),
         QStringLiteral("NAME_SUFFIX\t5\tSufx"), QStringLiteral("FIRST_NAME\t13\tFirst"),
         QStringLiteral("MI\t4\tINIT"), QStringLiteral("CITY\t14\tCity"),
         QStringLiteral("MEMBER_TYPE_CODE\t8\tMbr Code"),
         QStringLiteral("MEMBER_STATUS_CODE\t6\tStatus"),
         QStringLiteral("COMMITTEE_CODE\t10\tCommittee"),
         QStringLiteral("EMPLOYER_CODE\t10\tEmployer")});
    CommitteeEdit = addSearchEdit("CommitteeLabel", "Committee", "CommitteeEdit", "COMMITTEE_CODE",
                                  8, 244, 100, &CommitteeLabel);
    CommitteeEdit->SetVisible(false);
    CommitteeLabel->SetVisible(false);
}
