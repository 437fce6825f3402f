#pragma once

// The directory search the program opens.

#include "framework/CustzbvDirectorySearch.h"

class TzbvDirectorySearchForm : public TCustomzbvDirectorySearchForm
{
    Q_OBJECT

public:
    explicit TzbvDirectorySearchForm(QWidget *AOwner = nullptr);
};
