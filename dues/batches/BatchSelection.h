#pragma once

// The batch window's two small dialogs: the selection dialog in which the user chooses which
// batches the window lists (only mine, only open ones, a period, a date range), and the batch
// search behind Find Batch. The selection dialog writes its choices into the options form's
// batch permission record and the user's options when it closes, by OK or by its close box.

#include "dues/batches/BatchWindowRules.h"
#include "framework/zbvScaledForm.h"

class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TQuery;
class TRadioButton;
class TzbvDBGrid;
class TDataSource;

class TCustomBatchSelectionDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomBatchSelectionDlg(QWidget *AOwner = nullptr);

    TCheckBox *cbMyBatchOnly, *cbShowOnlyOpenBatches, *cbShowBatchesInPeriod, *cbRestrictBatchDate;
    /// The period as "MM/dd/yyyy" (the last day of the period).
    TEdit *PeriodSpinner;
    TLabel *FromLabel, *ToLabel;
    TEdit *FromDateEdit, *ToDateEdit;
    TButton *OKBtn;
    TzbvPeriodType PeriodType = ptMonthly;

    /// Sets the controls from the record (the batch window's period step) and keeps the record
    /// to write the choices into when the dialog closes.
    virtual void SetFromRecord(mainoption::TPermissionRecord &Record, const QDate &FirstOpenPeriod,
                               const QDate &LastOpenPeriod);
    void SetControlStates();
    void OKBtnClick();
    /// Writes the choices into the record and the user's options (the close step).
    virtual void StoreChoices();

    virtual bool ValidateSelectedPeriodEntered();
    virtual void SetUserPeriodPreference(mainoption::TPermissionRecord &R);
    virtual bool WeReallyCareAboutBatchDates() { return true; }
    virtual QDate GetFromBatchDateFromUserEdit();
    virtual QDate GetToBatchDateFromUserEdit();
    virtual void SetUserPeriodPermission(mainoption::TPermissionRecord &R);
    virtual bool PeriodSelectionOK();

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    /// The choices as the controls show them.
    virtual dues::TBatchSelectionChoice Choice();
    /// The edition's rule for the period preference.
    virtual bool EditionPeriods() const { return false; }
    QWidget *DateBox;

    mainoption::TPermissionRecord *m_record = nullptr;
};

/// The edition's dialog: three date choices in place of the period and date boxes.
class TBatchSelectionDlg : public TCustomBatchSelectionDlg
{
    Q_OBJECT

public:
    explicit TBatchSelectionDlg(QWidget *AOwner = nullptr);

    TLabel *DateChoiceLabel, *ThruLabel;
    TRadioButton *rbCurrentMonthDates, *rbCustomDates, *rbNoDateRestrictions;

    void SetFromRecord(mainoption::TPermissionRecord &Record, const QDate &FirstOpenPeriod,
                       const QDate &LastOpenPeriod) override;
    void StoreChoices() override;
    bool WeReallyCareAboutBatchDates() override;
    QDate GetFromBatchDateFromUserEdit() override;
    QDate GetToBatchDateFromUserEdit() override;
    void SetUserPeriodPermission(mainoption::TPermissionRecord &R) override;

protected:
    bool EditionPeriods() const override { return true; }
};

/// The edition's batch search: batch name, deposit date on or after, report number (exact) and
/// owner, within the batch window's restrictions; every typed value is a parameter. "OK" (or a
/// double click) takes the current row.
class TzbvBatchSearchForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TzbvBatchSearchForm(QWidget *AOwner = nullptr);

    TEdit *BatchNameEdit, *DepositDateEdit, *ReportNumberEdit, *OwnerEdit;
    TButton *SearchBtn, *OKBtn, *CancelBtn;
    TzbvDBGrid *ResultGrid;
    TDataSource *ResultDS;
    TQuery *SearchQuery;
    /// The window's restrictions; the typed criteria are added to them.
    dues::TBatchSearchCriteria Restrictions;

    void SearchBtnClick();
    /// The chosen batch's key and date (0 when none).
    int ChosenBatchID() const;
    QDate ChosenBatchDate() const;
};
