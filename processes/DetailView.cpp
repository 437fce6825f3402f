/*
 * Builds a window for looking at rows without editing them: a grid fills the space above a bottom
 * panel that holds the navigator and the close button. The constructor binds no data, so
 * SetDataSource has to be called before anything can show.
 */
#include "processes/DetailView.h"

#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

TDetailViewForm::TDetailViewForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("DetailViewForm"));
    SetCaption(QStringLiteral("View Details"));
    auto *bottom = new TPanel(this);
    bottom->setObjectName(QStringLiteral("ButtonPanel"));
    bottom->SetAlign(alBottom);
    bottom->SetHeight(40);
    bottom->SetBevelOuter(bvNone);
    DetailNavigator = new TzbvDBNavigator(bottom);
    DetailNavigator->setObjectName(QStringLiteral("DetailNavigator"));
    DetailNavigator->SetBounds(8, 8, 200, 25);
    CloseBtn = new TBitBtn(bottom);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->SetKind(bkClose);
    CloseBtn->SetBounds(220, 6, 90, 28);
    DetailGrid = new TzbvDBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->SetReadOnly(true);
    DetailGrid->setProperty("UseTFields", true);
    DetailGrid->SetAlign(alClient);
}

void TDetailViewForm::SetDataSource(TDataSource *source)
{
    // Both controls take the same source, so a move made with the navigator is a move of the
    // grid's current row.
    DetailGrid->SetDataSource(source);
    DetailNavigator->SetDataSource(source);
}
