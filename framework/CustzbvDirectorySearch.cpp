/*
 * Sets up a search over the Directory table: the constructor gives the inherited query its SQL,
 * adds four search edits tied to columns of that table and lays out the result grid. Closing the
 * form and hiding it both end by storing the active control, with the first search edit passed
 * along, after the base class has done its own work.
 */
#include "framework/CustzbvDirectorySearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "framework/EntitySearchSupport.h"
#include "framework/csPropertySaver.h"
#include "platform/ui/DBCtrls.h"

#include <QHideEvent>

TCustomzbvDirectorySearchForm::TCustomzbvDirectorySearchForm(QWidget *AOwner)
    : TzbvSearchForm(AOwner)
{
    using entitysearch::AddSearchEdit;
    setObjectName(QStringLiteral("zbvDirectorySearchForm"));
    LocalSearchQuery->SQL().SetText(QStringLiteral("Select * from Directory"));
    // The last argument rises by 28 from one edit to the next: 16, 44, 72, 100.
    ListingCodeEdit = AddSearchEdit(this, "ListingCodeEdit", QStringLiteral("Listing Code"),
                                    QStringLiteral("LISTING_CODE"), 16);
    LastNameEdit = AddSearchEdit(this, "LastNameEdit", QStringLiteral("Last Name"),
                                 QStringLiteral("LAST_NAME"), 44);
    FirstNameEdit = AddSearchEdit(this, "FirstNameEdit", QStringLiteral("First Name"),
                                  QStringLiteral("FIRST_NAME"), 72);
    OrganizationEdit = AddSearchEdit(this, "OrganizationEdit", QStringLiteral("Organization"),
                                     QStringLiteral("ORGANIZATION"), 100);
    // Each entry is column, width and heading separated by tabs, so LISTING_CODE gets width 10
    // under "Code".
    zbvdbGrid1->SetSelected(
        {QStringLiteral("LISTING_CODE\t10\tCode"), QStringLiteral("LAST_NAME\t15\tLast Name"),
         QStringLiteral("FIRST_NAME\t12\tFirst Name"),
         QStringLiteral("ORGANIZATION\t20\tOrganization"),
         QStringLiteral("LISTING_TYPE_CODE\t6\tType"), QStringLiteral("MI\t2\tMI"),
         QStringLiteral("ADDRESS_1\t20\tAddress1"), QStringLiteral("ADDRESS_2\t20\tAddress2"),
         QStringLiteral("CITY\t15\tCity"), QStringLiteral("STATE\t2\tState"),
         QStringLiteral("ZIP\t10\tZip"), QStringLiteral("PLUS_4\t4\tPlus4"),
         QStringLiteral("COUNTRY\t10\tCountry")});
    // The path starts with the object name set above, so the two must change together.
    PropertySaver1->SetItems({QStringLiteral("zbvDirectorySearchForm.ActiveControl")});
}

void TCustomzbvDirectorySearchForm::FormClose(TCloseAction &Action)
{
    TzbvSearchForm::FormClose(Action);
    entitysearch::StoreActiveControl(this, entitysearch::FirstSearchEdit(this));
}

void TCustomzbvDirectorySearchForm::hideEvent(QHideEvent *event)
{
    TzbvSearchForm::hideEvent(event);
    // Qt marks hides that come from the window system, such as minimising, as spontaneous; those
    // store nothing.
    if (!event->spontaneous())
        entitysearch::StoreActiveControl(this, entitysearch::FirstSearchEdit(this));
}
