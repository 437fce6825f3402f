#pragma once

// The options component placed on an options form: each option item is tied to the control that
// edits it; values are copied between items and controls, controls are coloured and locked for
// who may change the option, folder options are checked, and changes can be audited.

#include "framework/core/MasterPropertySaver.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/zbvOptionsRules.h"
#include "platform/core/Colors.h"

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class TzbvOptions;
class TzbvOptionItem;

/// Maps a folder option's value (the main window maps report and document folders through it).
using TzbvOverrideDirectoryEvent = std::function<void(TzbvOptionItem *Item, QString &Value)>;
/// May answer any option's value in place of the stored one by setting `Overridden`.
using TzbvGenericOverrideEvent =
    std::function<void(TzbvOptionItem *Item, QString &Value, bool &Overridden)>;

/// An option item of an options form.
///
/// An `Encrypted` option keeps cipher text (the crypto utilities' Encrypt) as its value, in the
/// administrator table and in the personal store alike: SetAsString takes the plain text and
/// encrypts it, AsString answers the cipher text, PlainText the decrypted text. Its control shows
/// the plain text.
class TzbvOptionItem : public TzbvNoFormOptionItem
{
    Q_OBJECT
    Q_PROPERTY(int ValidationType READ validationTypeProperty WRITE setValidationTypeProperty)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)

public:
    Q_INVOKABLE explicit TzbvOptionItem(QObject *AOwner = nullptr);
    ~TzbvOptionItem() override;

    /// The owning options component, or nullptr.
    TzbvOptions *FormOptions() const;

    /// The control that shows and edits the option (forgotten when it is destroyed). A plain
    /// combo box without items takes the item's PickList.
    QWidget *WinControl() const { return FWinControl; }
    void SetWinControl(QWidget *control);

    TzbvOptionValidationType ValidationType() const { return FValidationType; }
    void SetValidationType(TzbvOptionValidationType v) { FValidationType = v; }
    bool IsFolderOption() const
    {
        return FValidationType == ovtFolder || FValidationType == ovtFolderAllowBlank;
    }
    const QString &Description() const { return FDescription; }
    void SetDescription(const QString &v) { FDescription = v; }
    TzbvOptionValidationFailureType ValidationFailureType() const { return FValidationFailureType; }
    void SetValidationFailureType(TzbvOptionValidationFailureType v) { FValidationFailureType = v; }
    bool FailedValidation() const { return FFailedValidation; }
    void SetFailedValidation(bool v) { FFailedValidation = v; }

    /// The owner's OnGenericOverrideOption answers first when it says so; a folder option's
    /// stored value then passes through OnOverideDirectoryOption. AsStringNoOverride skips both.
    QString AsString() const override;
    /// An encrypted option stores the cipher text of `value` (the empty text stays empty).
    void SetAsString(const QString &value) override;
    /// Sets the value exactly as given (an encrypted option's cipher text as it is).
    void SetStoredValue(const QString &value) { TzbvNoFormOptionItem::SetAsString(value); }
    /// The decrypted value of an encrypted option (a value that is no cipher text, as an old
    /// plain one, as it is); other options' AsStringNoOverride.
    QString PlainText() const;

    /// A date text that cannot be read shows its message and answers today's date, as the
    /// message says, instead of raising.
    TDateTime AsDate() const override;
    /// Writes the locale's date-time text.
    void SetAsDate(TDateTime value) override;

    /// Records the override permission and restyles the control.
    void SetCanOverride(bool value);

    /// Control -> item (stores the value). Returns false when the control is of no known kind.
    bool ReadFromControl();
    /// Item -> control.
    void WriteToControl();
    /// The validation line (see OptionValueProblemLine) when the control, an edit or spin edit,
    /// holds a text that is no value of this option; empty otherwise.
    QString ControlValueProblem() const;
    /// Locks and colours the control for the owner's mode (see zbvoptions::LookFor).
    void StyleControl();

protected:
    void dateProblem(const QString &message) const override;

private:
    int validationTypeProperty() const { return FValidationType; }
    void setValidationTypeProperty(int v) { FValidationType = TzbvOptionValidationType(v); }
    QString controlText(bool &known) const;

    QPointer<QWidget> FWinControl;
    TzbvOptionValidationType FValidationType = ovtNone;
    QString FDescription;
    TzbvOptionValidationFailureType FValidationFailureType = vftPathNotFound;
    bool FFailedValidation = false;
    mutable bool m_dateProblem = false;
};

/// The options component of an options form (the main one is named `Options`).
class TzbvOptions : public TzbvNoFormOptions
{
    Q_OBJECT
    Q_PROPERTY(int AdminControlColor MEMBER AdminControlColor)
    Q_PROPERTY(int AdminOverRideControlColor MEMBER AdminOverRideControlColor)
    Q_PROPERTY(int AdminNoOverRideControlColor MEMBER AdminNoOverRideControlColor)
    Q_PROPERTY(int PersonalControlColor MEMBER PersonalControlColor)
    Q_PROPERTY(QFont AdminControlFont MEMBER AdminControlFont)
    Q_PROPERTY(QFont AdminOverRideControlFont MEMBER AdminOverRideControlFont)
    Q_PROPERTY(QFont AdminNoOverRideControlFont MEMBER AdminNoOverRideControlFont)
    Q_PROPERTY(QFont PersonalControlFont MEMBER PersonalControlFont)
    Q_PROPERTY(bool DisableControlColors MEMBER DisableControlColors)
    Q_PROPERTY(bool ValidationOn MEMBER ValidationOn)
    Q_PROPERTY(int ValidationTimeout MEMBER ValidationTimeout)
    Q_PROPERTY(QString OptionsMenuName MEMBER OptionsMenuName)

public:
    Q_INVOKABLE explicit TzbvOptions(QObject *AOwner = nullptr);
    ~TzbvOptions() override;

    TComponentClass GetSheepClass() const override;

    TColor AdminControlColor = clRed;
    TColor AdminOverRideControlColor = clLime;
    TColor AdminNoOverRideControlColor = clYellow;
    TColor PersonalControlColor = clWindow;
    QFont AdminControlFont;
    QFont AdminOverRideControlFont;
    QFont AdminNoOverRideControlFont;
    QFont PersonalControlFont;
    bool DisableControlColors = false;
    bool ValidationOn = true;
    /// Kept for the form definitions; the checks do not consult it.
    int ValidationTimeout = 1000;
    QString OptionsMenuName = QStringLiteral("Tools | Options.");
    /// Shows "bad directory option: ..." for a failed folder check.
    bool DebugMode = false;
    /// Which file of the master property store the personal values use while it is active.
    TPropertySaverType PropertySaverType = pstUser;

    TzbvOverrideDirectoryEvent OnOverideDirectoryOption;
    TzbvGenericOverrideEvent OnGenericOverrideOption;

    /// The audit dataset (fields AUDIT_TIME, USER_ID, OPTION_NAME, OLD_VALUE, NEW_VALUE); none by
    /// default, so changes leave no audit rows.
    TDataSet *OptionAuditTable() const { return FOptionAuditTable; }
    void SetOptionAuditTable(TDataSet *table) { FOptionAuditTable = table; }
    /// Who the audit rows name; by default the current user of the audit dataset's database.
    std::function<QString()> OnGetAuditUser;

    /// The master property store's INI file while it is active, else the own settings.
    TzbvStorageType StorageType() const override;
    QString UserINIFileName() const override;

    /// The item (nullptr when none or not a form item). A folder or file option not on the
    /// validation list is checked first (messages only).
    TzbvOptionItem *OptionByName(const QString &name);
    TzbvOptionItem *GetItemFromControl(const QObject *control) const;
    QList<TzbvOptionItem *> FormItems() const;

    /// Copies every control the user may write into its item (which stores it) and fills the
    /// validation list. Returns false, after reporting them, when values could not be stored;
    /// when a control holds no value of its option's kind, reports every such control and
    /// stores nothing.
    bool ReadFromOptionForm();
    /// Copies every item's value into its control.
    void WriteToOptionForm();
    /// Reloads the values (base switch), then styles every control.
    void SetAdminSetupMode(bool value);
    void SetControls();

    void ClearValidationList() { FValidationList.clear(); }
    void AddToValidationList(const QString &name);
    const QStringList &ValidationList() const { return FValidationList; }
    /// True when every listed option passed; GetValidationMessage lists the failures.
    bool PerformValidations();
    QString GetValidationMessage() const { return FValidationMessage; }
    const QStringList &GoodHosts() const { return FGoodHosts; }
    const QStringList &BadHosts() const { return FBadHosts; }

    void ValidateFolder(TzbvOptionItem *option, const QString &path, bool allowBlank);
    /// Raises EAbort when the user chose to correct the file and the owner form is active.
    void ValidateFile(TzbvOptionItem *option, const QString &path, bool allowBlank);
    void SmartCheck(TzbvOptionItem *option, const QString &path, bool fileMode);

    /// Appends the audit row (values of encrypted options masked).
    void AuditOptionChange(const QString &optionName, const QString &oldValue,
                           const QString &newValue, TDateTime changeTime) override;

    /// The names and errors of the stores that failed since the last ReadFromOptionForm.
    const QStringList &StoreFailures() const { return FStoreFailures; }

    /// Collected while the form is read; otherwise reported at once through the prompt service.
    void StoreFailed(TzbvNoFormOptionItem &item, const QString &message) override;

protected:
    void ShowValues() override;

private:
    bool userMayWrite(const TzbvOptionItem &item) const;
    QString auditUser() const;

    QPointer<TDataSet> FOptionAuditTable;
    QStringList FValidationList;
    QStringList FGoodHosts;
    QStringList FBadHosts;
    QString FValidationMessage;
    QStringList FStoreFailures;
    bool m_collectingFailures = false;
};

class TzbvDBPeriodSpin;
class TzbvDBPhoneMaskEdit;
class TzbvDBPostalEdit;

/// Sets a period spinner up from the period options: after the working period has been checked
/// against the first open period, its minimum is FirstOpenPeriod and its maximum LastOpenPeriod
/// (as periods of the spinner's kind), its date the working period when `SetActualValue`; it is
/// enabled only when AllowMultiplePeriods and UserIsMultiple are both on.
void SetupPeriodSpinner(TzbvDBPeriodSpin *PeriodSpinner, bool SetActualValue);
/// Area-code mode, default area code and dialing of a phone edit from their options.
void SetPhoneMaskEditProps(TzbvDBPhoneMaskEdit *PhoneEdit);
/// Postal-code and plus-four modes of a postal edit from their options.
void SetPostalEditProps(TzbvDBPostalEdit *PostalEdit);
