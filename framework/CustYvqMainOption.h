#pragma once

// The union-administration pages of the options form: one control per declared option on the
// page of its kind, the financial period check at start-up, the batch permissions, auto-start
// and auto-shutdown by role rights, zoom and style, two-digit years, sound search and help.

#include "framework/CustMainOption.h"
#include "framework/core/MainOptionRules.h"

#include <QHash>
#include <QSet>

class QFormLayout;
class TCheckBox;
class TRadioButton;
class TSpinEdit;
class TzbvDBPeriodSpin;

class TCustomYvqMainOptionForm : public TCustomMainOptionForm
{
    Q_OBJECT

public:
    explicit TCustomYvqMainOptionForm(QWidget *AOwner = nullptr);
    ~TCustomYvqMainOptionForm() override;

    /// Read by the batch forms.
    mainoption::TPermissionRecord PermissionRecord;
    bool IsFirstTime = true;
    bool FSuperAdminUser = false;
    int OldDPIMode = 0;
    int NewDPIMode = 0;
    int OldZoomValue = 100;
    int NewZoomValue = 100;
    QString DefaultOnSiteRootPath;
    QString DefaultZBVRootPath;

    bool PeriodStartup(bool GiveWarnings) override;
    virtual void SetBatchPermissionVariables();
    /// Clicks the main menu's items whose rights row has bit 10.
    void AutoStart();
    /// Clears AutoShutdownMinutes (in memory) for users exempt from auto-shutdown.
    void ShutdownSetup();

    // ---- handlers
    void SoundSearchEnabledClick();
    void TwoDigitYearChange();
    void ZoomSizeClick(int choice);
    void ChangeRootOfPathClick();
    /// Puts a chosen folder into the folder edit that last had the focus.
    void ModifyFolderClick();
    void ResetHelpClick();
    void StyleDefaultClick();
    void StyleApplyClick();

protected:
    void FormCreate() override;
    void CreateOptionControls() override;
    void OptionControlsFilled() override;
    void AfterOptionsShown() override;
    void AfterOK(bool fromDefaultsMode) override;
    void ModeChanged(bool defaultsMode) override;
    /// Also sets or clears the application's all-forms-maximised bit from ShowMaximized.
    void FormClose(TCloseAction &Action) override;

    /// Makes the control that edits `item` on `page`; nullptr for an option without one.
    virtual QWidget *MakeOptionControl(TzbvOptionItem *item, QWidget *page);
    /// The page of that caption, made on first use, and the layout its controls go in.
    QFormLayout *PageLayout(const QString &caption);
    /// Names a control made for an option, refusing a name the form already holds as SetName
    /// does, without searching the whole form for each of the hundreds of controls.
    void NameOptionControl(QObject *control, const QString &name);
    /// The rights rows of ZBV_ROLE_DATA whose object matches (upper case); empty on an error.
    QList<mainoption::TRoleRightRow> ReadRights(const QString &objectName) const;
    TzbvPeriodType PeriodType() const;
    TDateTime Today() const;

    TRadioGroup *ScalingRG = nullptr;
    QList<TRadioButton *> ZoomSizeButtons;
    TLabel *TwoDigitYearLabel = nullptr;
    TButton *ChangeRootBtn = nullptr;
    TButton *ModifyFolderBtn = nullptr;
    TButton *ResetHelpBtn = nullptr;
    TButton *StyleApplyBtn = nullptr;
    TButton *StyleDefaultBtn = nullptr;
    TButton *ResetFormSizesBtn = nullptr;
    TButton *ClearLastReportsBtn = nullptr;
    TButton *EmailConfigureBtn = nullptr;
    TButton *AutoEmailConfigureBtn = nullptr;
    TButton *CommunicationsConfigureBtn = nullptr;
    TButton *OnlineFormsConfigureBtn = nullptr;
    TGroupBox *CommunicationServicesGB = nullptr;
    TGroupBox *SecureSSNGB = nullptr;

private:
    TzbvOptionItem *item(const char *name) const;
    void setBool(const char *name, bool value);
    void checkPeriodSpins(QWidget *changed);
    void applyPeriodType();
    void applyEnablement();

    QHash<QString, QFormLayout *> m_pageLayouts;
    QSet<QString> m_controlNames; // folded; filled from the form on first use
    bool m_periodCheckBusy = false;
};
