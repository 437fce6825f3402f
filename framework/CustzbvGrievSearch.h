/*
 * Declares the form that finds grievances by the grievant's ID or name or by grievance number,
 * together with the function that supplies its SELECT.
 */
#pragma once

// The grievance search: grievances with their main grievant.

#include "framework/zbvDBLookupDlg.h"

class TDBEdit;
class TLabel;

/// The SELECT of the grievance search.
QString GrievSearchSQL();

class TCustomzbvGrievSearchForm : public TzbvSearchForm
{
    Q_OBJECT

public:
    explicit TCustomzbvGrievSearchForm(QWidget *AOwner = nullptr);

    TLabel *GrievanceIDLabel;
    TDBEdit *GrievanceIDEdit;
    TDBEdit *LastNameEdit;
    TDBEdit *FirstNameEdit;
    TDBEdit *MIEdit;
    TLabel *InitialGrievLabel;
    TDBEdit *InitialGrievEdit;
    TLabel *FormalGrievLabel;
    TDBEdit *FormalGrievEdit;

    // Refreshed by readGovIdSettings; FormShow must read it before presenting the ID label and
    // edit.
    bool IsCanada = false;

protected:
    QString GetEncryptedSSNValue(const QString &Value) override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readGovIdSettings();
};
