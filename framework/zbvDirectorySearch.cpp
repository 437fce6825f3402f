/*
 * Adds nothing to the base search form but a constructor.
 */
#include "framework/zbvDirectorySearch.h"

TzbvDirectorySearchForm::TzbvDirectorySearchForm(QWidget *AOwner)
    : TCustomzbvDirectorySearchForm(AOwner)
{
}
