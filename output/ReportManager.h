#pragma once

// The edition's layer of the report manager: the class "Standard Reports" opens by name.

#include "output/CustReportManager.h"

/// The edition's report manager.
class TReportManagerForm : public TCustomReportManagerForm
{
    Q_OBJECT
public:
    explicit TReportManagerForm(QWidget *AOwner = nullptr) : TCustomReportManagerForm(AOwner)
    {
        setObjectName(QStringLiteral("ReportManagerForm"));
    }
};
