#pragma once

#include "framework/core/MasterPropertySaver.h"
#include "platform/core/Component.h"
#include "platform/core/StringList.h"

#include <QString>
#include <memory>

/// A plain stored setting: getter named as the property, setter with "Set".
#define TH_INI_SETTING(Type, Name)                                                                 \
public:                                                                                            \
    Type Name() const                                                                              \
    {                                                                                              \
        return m_##Name;                                                                           \
    }                                                                                              \
    void Set##Name(const Type &value)                                                              \
    {                                                                                              \
        m_##Name = value;                                                                          \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type m_##Name{};

/// The workstation settings of the current operating-system user: a few folders, the designer
/// grid, card-scan and bar-code settings, custom colours and the form registry of the form
/// utility. Everything is read from the user's settings under "Software\ZBV\Tallyhall\<program>"
/// when the object is made and written back by FormDestroy at the end of the run (when the
/// master property switch is active, its machine INI file is used instead).
/// The form registry is a set of parallel string lists, one entry per registered form class.
class TINIForm : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FormSuffix READ FormSuffix WRITE SetFormSuffix)
    Q_PROPERTY(QString BackUpFormSuffix READ BackUpFormSuffix WRITE SetBackUpFormSuffix)
    Q_PROPERTY(QString FormsDir READ FormsDir WRITE SetFormsDir)
    Q_PROPERTY(QString DataDir READ DataDir WRITE SetDataDir)
    Q_PROPERTY(QString CrystalReportsDir READ CrystalReportsDir WRITE SetCrystalReportsDir)
    Q_PROPERTY(QString CustomReportsDir READ CustomReportsDir WRITE SetCustomReportsDir)
    Q_PROPERTY(QString StandardReportsDir READ StandardReportsDir WRITE SetStandardReportsDir)
    Q_PROPERTY(QString TableDir READ TableDir WRITE SetTableDir)
    Q_PROPERTY(bool AlignOn READ AlignOn WRITE SetAlignOn)
    Q_PROPERTY(int XGrid READ XGrid WRITE SetXGrid)
    Q_PROPERTY(int YGrid READ YGrid WRITE SetYGrid)
    Q_PROPERTY(bool SaveDesktop READ SaveDesktop WRITE SetSaveDesktop)
    Q_PROPERTY(bool ReadOnlyOn READ ReadOnlyOn WRITE SetReadOnlyOn)
    Q_PROPERTY(bool EnableDues READ EnableDues WRITE SetEnableDues)
    Q_PROPERTY(bool EnableGrievance READ EnableGrievance WRITE SetEnableGrievance)
    Q_PROPERTY(QString NextDummyID READ NextDummyID WRITE SetNextDummyID)
    Q_PROPERTY(int FormCount READ FormCount WRITE SetFormCount)
    Q_PROPERTY(bool PracticeMode READ PracticeMode WRITE SetPracticeMode)
    Q_PROPERTY(bool VersionVerificationEnabled READ VersionVerificationEnabled WRITE
                   SetVersionVerificationEnabled)
    Q_PROPERTY(int CardScanAction READ CardScanAction WRITE SetCardScanAction)
    Q_PROPERTY(int CardScanNotInDBAction READ CardScanNotInDBAction WRITE SetCardScanNotInDBAction)
    Q_PROPERTY(int MaxBarCodeInterval READ MaxBarCodeInterval WRITE SetMaxBarCodeInterval)
    Q_PROPERTY(QString BarCodeDeviceName READ BarCodeDeviceName WRITE SetBarCodeDeviceName)
    Q_PROPERTY(QString AppDir READ AppDir)
    Q_PROPERTY(bool IsCanada READ IsCanada WRITE SetIsCanada)

    TH_INI_SETTING(QString, FormSuffix)
    TH_INI_SETTING(QString, BackUpFormSuffix)
    TH_INI_SETTING(QString, FormsDir)
    TH_INI_SETTING(QString, DataDir)
    TH_INI_SETTING(QString, CrystalReportsDir)
    TH_INI_SETTING(QString, CustomReportsDir)
    TH_INI_SETTING(QString, StandardReportsDir)
    TH_INI_SETTING(QString, TableDir)
    TH_INI_SETTING(bool, AlignOn)
    TH_INI_SETTING(int, XGrid)
    TH_INI_SETTING(int, YGrid)
    TH_INI_SETTING(bool, SaveDesktop)
    TH_INI_SETTING(bool, ReadOnlyOn)
    TH_INI_SETTING(bool, EnableDues)
    TH_INI_SETTING(bool, EnableGrievance)
    TH_INI_SETTING(QString, NextDummyID)
    TH_INI_SETTING(int, FormCount)
    TH_INI_SETTING(bool, PracticeMode)
    TH_INI_SETTING(bool, VersionVerificationEnabled)
    TH_INI_SETTING(int, CardScanAction)
    TH_INI_SETTING(int, CardScanNotInDBAction)
    TH_INI_SETTING(int, MaxBarCodeInterval)
    TH_INI_SETTING(QString, BarCodeDeviceName)
    TH_INI_SETTING(bool, IsCanada)

public:
    /// Reads every setting (FormCreate).
    explicit TINIForm(QObject *AOwner = nullptr);
    /// Writes the settings back when FormDestroy has not run yet; a failure there can only be
    /// reported to the debug output, so the main window calls FormDestroy itself.
    ~TINIForm() override;

    /// The settings key: "Software\ZBV\Tallyhall\" + the program file's name without path and
    /// without the four characters from its first point on.
    static QString RegistryKey();

    /// Reads every value of the store, absent values taking their defaults.
    void FormCreate();
    /// Writes every kept value back (VersionVerificationEnabled is read only). A failure
    /// propagates; the store is released in any case. Runs once.
    void FormDestroy();
    /// Empties the form registry, sets FormCount to 0 and erases the sections "Forms" and
    /// "FormsData" from the store.
    void ResetFormData();

    /// The program folder, with a trailing separator.
    QString AppDir() const { return m_AppDir; }

    // The form registry: parallel lists, one row per form class.
    TStringList &FormList() { return m_FormList; }
    TStringList &FormOpenList() { return m_FormOpenList; }
    TStringList &FormPositions() { return m_FormPositions; }
    TStringList &FormTop() { return m_FormTop; }
    TStringList &FormLeft() { return m_FormLeft; }
    TStringList &FormHeight() { return m_FormHeight; }
    TStringList &FormWidth() { return m_FormWidth; }
    TStringList &FormTags() { return m_FormTags; }
    TStringList &FormPixelsPerInch() { return m_FormPixelsPerInch; }
    TStringList &FormSizes() { return m_FormSizes; }
    TStringList &FormMaximizes() { return m_FormMaximizes; }
    void SetFormTop(const TStringList &list) { m_FormTop = list; }
    void SetFormLeft(const TStringList &list) { m_FormLeft = list; }
    void SetFormHeight(const TStringList &list) { m_FormHeight = list; }
    void SetFormWidth(const TStringList &list) { m_FormWidth = list; }

    /// "ColorA=<value>" ... "ColorP=<value>", as the colour dialog takes them.
    TStringList &CustomColors() { return m_CustomColors; }

    /// Set by the login.
    QString UserName;
    bool SecurityOn = false;

private:
    std::unique_ptr<framework::PropertyStore> openStore() const;
    /// The registry lists with their value-name suffix and default, in column order.
    struct FormColumn
    {
        TStringList TINIForm::*list;
        const char *suffix;
        const char *defaultValue;
    };
    static const FormColumn formColumns[10];

    QString m_AppDir;
    TStringList m_FormList;
    TStringList m_FormOpenList;
    TStringList m_FormPositions;
    TStringList m_FormTop;
    TStringList m_FormLeft;
    TStringList m_FormHeight;
    TStringList m_FormWidth;
    TStringList m_FormTags;
    TStringList m_FormPixelsPerInch;
    TStringList m_FormSizes;
    TStringList m_FormMaximizes;
    TStringList m_CustomColors;
    bool m_written = false;
};

/// The one instance, made by the program block after the main window and before the login.
extern TINIForm *INIForm;
