#pragma once

// The generic view window: a grid and a navigator over one data source, and a Close button.

#include "platform/ui/Forms.h"

class TBitBtn;
class TDataSource;
class TzbvDBGrid;
class TzbvDBNavigator;

class TDetailViewForm : public TForm
{
    Q_OBJECT

public:
    explicit TDetailViewForm(QWidget *AOwner = nullptr);

    void SetDataSource(TDataSource *source);

    TzbvDBGrid *DetailGrid;
    TzbvDBNavigator *DetailNavigator;
    TBitBtn *CloseBtn;
};
