#pragma once

// The edition's layer of the options form: its "Dispatch" page with the office type and office
// title look-ups.

#include "framework/CustYvqMainOption.h"

class TComboBox;

class TKrqMainOptionForm : public TCustomYvqMainOptionForm
{
    Q_OBJECT

public:
    explicit TKrqMainOptionForm(QWidget *AOwner = nullptr);
    ~TKrqMainOptionForm() override;

protected:
    void CreateOptionControls() override;
    QWidget *MakeOptionControl(TzbvOptionItem *item, QWidget *page) override;

    TComboBox *OfficeTypeCombo = nullptr;
    TComboBox *OfficeTitleCombo = nullptr;

private:
    void fillCodes(TComboBox *combo, const QString &sql, const QString &codeField);
};
