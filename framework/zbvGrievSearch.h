#pragma once

// The grievance search the program opens: searched by the grievance code, the initial and
// formal codes hidden.

#include "framework/CustzbvGrievSearch.h"

class TzbvGrievSearchForm : public TCustomzbvGrievSearchForm
{
    Q_OBJECT

public:
    explicit TzbvGrievSearchForm(QWidget *AOwner = nullptr);

    TLabel *GrievCodeLabel;
    TDBEdit *GrievCodeEdit;
};
