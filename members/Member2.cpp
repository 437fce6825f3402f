/*
 * Gives the inherited member form its own name, caption and size.
 */
#include "members/Member2.h"

TMemberForm2::TMemberForm2(QWidget *AOwner) : TMemberForm(AOwner)
{
    setObjectName(QStringLiteral("MemberForm2"));
    SetCaption(QStringLiteral("Member Form 2"));
    SetClientWidth(760);
    SetClientHeight(520);
}
