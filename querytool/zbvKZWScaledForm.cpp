/*
 * Gives derived dialogs the button-face background and turns their hints on.
 */
#include "querytool/zbvKZWScaledForm.h"

TKzwScaledForm::TKzwScaledForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    SetColor(clBtnFace);
    SetShowHint(true);
}
