#pragma once

// The frame of the options form: the options component made from the option catalogue, the
// pages, the mode switch between the user's values and the system defaults (administrators
// only), OK that stores, Cancel that puts every value back, Reset, the override button and the
// colour legend.

#include "framework/zbvOptions.h"
#include "framework/zbvScaledForm.h"

#include <QHash>
#include <QPointer>
#include <QVariantList>
#include <functional>

class TButton;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TRadioGroup;
class TTabSheet;
class TzbvSQLDataSet;

/// Who is using the options form.
class TzbvDatabase;

struct TMainOptionUser
{
    bool Administrator = false;
    QString UserID;
    QString Role;
    QString MasterRole;
};
/// Where the form learns its user; by default the main connection (AppDB).
using TMainOptionUserProvider = std::function<TMainOptionUser()>;
void SetMainOptionUserProvider(TMainOptionUserProvider provider);
TMainOptionUser CurrentMainOptionUser();
/// The user a main connection serves (an ordinary user without a connection).
TMainOptionUser MainOptionUserOf(TzbvDatabase *database);

class TCustomMainOptionForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomMainOptionForm(QWidget *AOwner = nullptr);
    ~TCustomMainOptionForm() override;

    /// The database of OPTION_VALUE and of the form's look-ups (set before creation ends).
    QString DatabaseName = QStringLiteral("Tallyhall32Q");

    TzbvOptions *GetOptions() const { return Options; }
    /// The options component's OptionByName.
    TzbvOptionItem *OptionByName(const QString &name) { return Options->OptionByName(name); }
    /// The control that edits the option, or nullptr.
    QWidget *OptionControl(const QString &name) const;
    TPageControl *Pages() const { return PageControl1; }
    /// The page of that caption, or nullptr.
    TTabSheet *PageByCaption(const QString &caption) const;

    bool AdministratorFlag = false;
    bool OptionsInitialized = false;
    /// Set by the main window while it runs the first show invisibly.
    bool Initializing = false;
    QString InitializedIniFileName;
    int InitialZoomPercent = 100;
    bool FormSized = false;
    bool StartupInAdminMode = false;
    /// A close that is not an OK discards the edits.
    bool CancelOnClose = true;
    bool CancellingModeChange = false;

    /// Loads the options for use without showing the form: storage settings, activation and
    /// the checks of the show (what the first show does).
    void InitializeOptions();

    /// The period check; the frame answers true.
    virtual bool PeriodStartup(bool GiveWarnings);

    QString GetUserIniFileName() const;
    /// A folder chosen with the folder dialog (caption `caption`), with a trailing separator;
    /// the empty text when cancelled.
    virtual QString SetFolderName(const QString &caption);
    /// The option control that last had the focus (the Override and Modify buttons act on it).
    QWidget *LastOptionControl() const { return m_lastOptionControl.data(); }
    TzbvStorageType GetOptionStorageType() const { return stpIniFileToRegistry; }
    bool GetIsAdministrator() const { return AdministratorFlag; }
    bool GetAdminSetupMode() const { return false; }
    /// The registry key of personal values: "Software\ZBV\Tallyhall\" + program name +
    /// "\Options".
    static QString OptionsRegistryKey();

    // ---- handlers (public so that the commands can be driven as the buttons drive them)
    void OKBtnClick();
    void CancelBtnClick();
    void ResetBtnClick();
    void OverrideBtnClick();
    void ModeRGClick();
    /// Folder validation, ZoomSetByUser, report folders; raises EAbort when the user cancels.
    virtual void SaveOtherSettings();
    /// Whether the form shows the system defaults.
    bool DefaultsMode() const;

    /// Makes the pages' controls and shows the values in them, once. The program reads its
    /// options through the items alone, so the controls wait for the form's first show.
    void EnsureOptionControls();
    bool OptionControlsMade() const { return m_controlsMade; }
    void setVisible(bool visible) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

    /// Builds the pages' controls and binds them to the items; the frame builds nothing.
    virtual void CreateOptionControls() {}
    /// Runs once the controls made late show the loaded values.
    virtual void OptionControlsFilled() {}
    /// Runs at the end of every show and of InitializeOptions.
    virtual void AfterOptionsShown() {}
    /// Runs after OK stored the values and left the defaults mode; `fromDefaultsMode` tells the
    /// mode the user pressed OK in.
    virtual void AfterOK(bool fromDefaultsMode) { (void)fromDefaultsMode; }
    /// Runs after a close that was not an OK.
    virtual void AfterCancel() {}
    /// Enablement that follows the mode.
    virtual void ModeChanged(bool defaultsMode) { (void)defaultsMode; }

    /// Copies into the items the controls the user changed since the values were last shown,
    /// and fills the validation list. False when values could not be stored (reported).
    bool ReadChangedControls();
    /// Remembers what every bound control shows now.
    void TakeSnapshot();
    void setModeSilently(bool defaults);
    void updateModeLook();

    TzbvOptions *Options = nullptr;
    TzbvSQLDataSet *OptionSDS = nullptr;
    TPageControl *PageControl1 = nullptr;
    TPanel *BottomPanel = nullptr;
    TRadioGroup *ModeRG = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
    TButton *ResetBtn = nullptr;
    TButton *OverrideBtn = nullptr;
    TGroupBox *ColorCodesGB = nullptr;
    TLabel *AdminOnlyLabel = nullptr;
    TLabel *AllowOverrideLabel = nullptr;
    TLabel *NoOverrideLabel = nullptr;
    TLabel *AnyUserLabel = nullptr;

private:
    void styleLegend();
    /// Runs `handler`, handing any exception to the application's exception hook.
    void guarded(const std::function<void()> &handler);
    void closeForm(TModalResult result);
    void updateOverrideButton(QWidget *focused);

    bool m_settingMode = false;
    bool m_controlsMade = false;
    QHash<QWidget *, QVariantList> m_snapshot;
    QPointer<QWidget> m_lastOptionControl;
};
