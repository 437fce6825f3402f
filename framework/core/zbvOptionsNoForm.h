#pragma once

// Options: named, typed values declared once as items and read everywhere by name. A value
// comes from the item's factory default, overridden by the administrator's row of OPTION_VALUE
// (shared by all workstations), overridden where the option's type allows by the user's
// personal value in the workstation's settings.

#include "controls/core/zbvSheep.h"
#include "platform/core/Decimal.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"

#include <QPointer>
#include <functional>
#include <memory>

#include "platform/dataset/DataSet.h"
class TzbvNoFormOptions;

enum TzbvOptionType { otPersonalOverrideOK, otZBVOnly, otAdminOnly, otAdminCanAllowOverride };
enum TzbvOptionDataType {
    odtString,
    odtInteger,
    odtFloat,
    odtBoolean,
    odtDate,
    odtTime,
    odtDateTime
};
enum TzbvStorageType { stpIniFile, stpRegistry, stpIniFileToRegistry };
enum TzbvOptionItemReadOnly { roDisabled, roInvisible };
enum TzbvOptionShareType { ostShared, ostWebOnly, ostDesktopOnly };

class TzbvNoFormOptionItem;
using TzbvOptionModifiedEvent =
    std::function<void(TzbvNoFormOptionItem *Sender, const QString &NewValue)>;

/// How option texts read as Booleans: a first character T, Y, t or y is true, anything else
/// (the empty text too) false.
bool OptionTextIsTrue(const QString &text);
/// Reads an option date: "mm/dd/yyyy", then the Canadian English conventions ("yyyy-mm-dd"),
/// then "mm-dd-yyyy", each optionally followed by a time. The empty text is 0 (no date).
/// Returns false with the last error text when none fits.
bool ParseOptionDate(const QString &text, TDateTime &value, QString *error = nullptr);
/// "mm/dd/yyyy", followed by " h:nn:ss ampm" when `value` has a time of day.
QString FormatOptionDateTime(TDateTime value);
/// "h:nn:ss ampm".
QString FormatOptionTime(TDateTime value);

/// Heads the report of stored values that could not be read and were replaced.
inline const QString SUnreadableValuesRepaired =
    QStringLiteral("These stored option values could not be read and have been corrected:");
/// Heads the list of values refused when the options form is saved.
inline const QString SOptionValuesInvalid =
    QStringLiteral("These values cannot be saved, so nothing has been saved. Please correct them:");

/// The whole numbers an integer option takes (both ends included).
struct TzbvOptionRange
{
    int min = 0;
    int max = 0;
};
/// The range of the integer option `name`: a percent, port, year window or minute count keeps to
/// its natural range; a batch number or version to any count; every other integer option (counts,
/// limits, modes) to 0..1000000.
TzbvOptionRange OptionIntegerRange(const QString &name);

/// Why `text` cannot be a value of `item` (its data type, and for integers its range), as the
/// end of a sentence for the user ("is not a time of day ..."); empty when it can. The empty
/// text is always accepted: it stands for no value.
QString OptionValueProblem(const TzbvNoFormOptionItem &item, const QString &text);
/// "<display name or name>: "<text>" <problem>", one line of a validation message.
QString OptionValueProblemLine(const TzbvNoFormOptionItem &item, const QString &text,
                               const QString &problem);

/// One option. Its name is the component name; its owner lists it (see TzbvNoFormOptions).
class TzbvNoFormOptionItem : public TzbvCustomSheepComponent
{
    Q_OBJECT
    Q_PROPERTY(int DataType READ dataTypeProperty WRITE setDataTypeProperty)
    Q_PROPERTY(int OptionType READ optionTypeProperty WRITE setOptionTypeProperty)
    Q_PROPERTY(QString FactoryDefault READ FactoryDefault WRITE SetFactoryDefault)
    Q_PROPERTY(QString Group READ Group WRITE SetGroup)
    Q_PROPERTY(QStringList PickList READ PickList WRITE SetPickList)
    Q_PROPERTY(int WhenReadOnly READ whenReadOnlyProperty WRITE setWhenReadOnlyProperty)
    Q_PROPERTY(bool Audit READ Audit WRITE SetAudit)
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName)
    Q_PROPERTY(QString ShortDescription READ ShortDescription WRITE SetShortDescription)
    Q_PROPERTY(QStringList LongDescription READ LongDescription WRITE SetLongDescription)
    Q_PROPERTY(bool Encrypted READ Encrypted WRITE SetEncrypted)
    Q_PROPERTY(int ShareType READ shareTypeProperty WRITE setShareTypeProperty)
    Q_PROPERTY(QString Parent READ Parent WRITE SetParent)

public:
    Q_INVOKABLE explicit TzbvNoFormOptionItem(QObject *AOwner = nullptr);
    ~TzbvNoFormOptionItem() override;

    /// The owning options component (the shepherd), or nullptr for a free item.
    TzbvNoFormOptions *Options() const;

    TzbvOptionDataType DataType() const { return FDataType; }
    void SetDataType(TzbvOptionDataType v) { FDataType = v; }
    TzbvOptionType OptionType() const { return FOptionType; }
    void SetOptionType(TzbvOptionType v) { FOptionType = v; }
    const QString &FactoryDefault() const { return FFactoryDefault; }
    void SetFactoryDefault(const QString &v) { FFactoryDefault = v; }
    const QString &Group() const { return FGroup; }
    /// A non-empty group must be one of the owner's OptionGroups (kept in the list's spelling).
    /// Raises Exception otherwise. While `Loading` is set the group is taken as written.
    void SetGroup(const QString &v);
    const QStringList &PickList() const { return FPickList; }
    void SetPickList(const QStringList &v) { FPickList = v; }
    TzbvOptionItemReadOnly WhenReadOnly() const { return FWhenReadOnly; }
    void SetWhenReadOnly(TzbvOptionItemReadOnly v) { FWhenReadOnly = v; }
    bool Audit() const { return FAudit; }
    void SetAudit(bool v) { FAudit = v; }
    const QString &DisplayName() const { return FDisplayName; }
    void SetDisplayName(const QString &v) { FDisplayName = v; }
    const QString &ShortDescription() const { return FShortDescription; }
    void SetShortDescription(const QString &v) { FShortDescription = v; }
    const QStringList &LongDescription() const { return FLongDescription; }
    void SetLongDescription(const QStringList &v) { FLongDescription = v; }
    bool Encrypted() const { return FEncrypted; }
    void SetEncrypted(bool v) { FEncrypted = v; }
    TzbvOptionShareType ShareType() const { return FShareType; }
    void SetShareType(TzbvOptionShareType v) { FShareType = v; }
    const QString &Parent() const { return FParent; }
    /// Accepted when empty, or naming another item of the same owner without a cycle through
    /// the parents; anything else clears the parent.
    void SetParent(const QString &v);

    TzbvOptionModifiedEvent OnModified;
    /// Set while the item is being declared: the group is then taken as written.
    bool Loading = false;

    // ---- typed views of the value
    virtual QString AsString() const;
    /// Sets the value, stores it (a failed store is swallowed; the value in memory stays) and
    /// then fires OnModified.
    virtual void SetAsString(const QString &value);
    /// The stored value, without any override handler.
    QString AsStringNoOverride() const { return FValue; }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    /// The value as an integer; the factory default when the value is not one; raises
    /// EConvertError when neither is.
    int AsInteger() const;
    void SetAsInteger(int value);
    /// Raises EConvertError when the value is not a number.
    double AsFloat() const;
    void SetAsFloat(double value);
    Decimal AsCurrency() const;
    void SetAsCurrency(Decimal value);
    virtual TDateTime AsDate() const;
    virtual void SetAsDate(TDateTime value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    TDateTime AsTime() const;
    void SetAsTime(TDateTime value);

    /// Whether the user may keep a personal value.
    bool CanOverride() const { return FCanOverride; }
    /// Sets the flag and records it as USER_CAN_OVERRIDE of the option's administrator row
    /// (inserting the row when there is none).
    void SetCanOverride(bool value);
    const QString &CurrentDefault() const { return FCurrentDefault; }
    /// Re-reads the option's administrator row of the open table: the current default and the
    /// value in force become its value, or the factory default without a row.
    void RefreshCurrentDefault();
    /// Copies the declaration (not the value) from `source`.
    void Assign(const TzbvNoFormOptionItem &source);

protected:
    /// A date text that cannot be read: the base item raises `message`; the form item shows it
    /// and carries on.
    virtual void dateProblem(const QString &message) const;
    /// Parses `text` for a read; on failure reports through dateProblem and answers 0.
    TDateTime readDate(const QString &text, const QString &messageStart) const;

private:
    friend class TzbvNoFormOptions;
    void store(const QString &value);
    void writeAdminRow(const QString &value);
    /// Replaces an unreadable value in force; the line for the report, or empty.
    QString repairUnreadableValue();
    void writePersonal(const QString &value);
    void setValueSilently(const QString &value) { FValue = value; }
    void setCurrentDefault(const QString &value) { FCurrentDefault = value; }
    QString dateWriteMessage(const QString &value, const QString &error) const;

    int dataTypeProperty() const { return FDataType; }
    void setDataTypeProperty(int v) { FDataType = TzbvOptionDataType(v); }
    int optionTypeProperty() const { return FOptionType; }
    void setOptionTypeProperty(int v) { FOptionType = TzbvOptionType(v); }
    int whenReadOnlyProperty() const { return FWhenReadOnly; }
    void setWhenReadOnlyProperty(int v) { FWhenReadOnly = TzbvOptionItemReadOnly(v); }
    int shareTypeProperty() const { return FShareType; }
    void setShareTypeProperty(int v) { FShareType = TzbvOptionShareType(v); }

    TzbvOptionDataType FDataType = odtString;
    TzbvOptionType FOptionType = otPersonalOverrideOK;
    QString FFactoryDefault;
    QString FGroup;
    QStringList FPickList;
    TzbvOptionItemReadOnly FWhenReadOnly = roDisabled;
    bool FAudit = true;
    QString FDisplayName;
    QString FShortDescription;
    QStringList FLongDescription;
    bool FEncrypted = false;
    TzbvOptionShareType FShareType = ostShared;
    QString FParent;
    bool FCanOverride = false;
    QString FCurrentDefault;
    QString FValue;
    TDateTime FDateValue;
};

/// A store of personal values with sections and typed values: the registry key (sections are
/// subkeys) or the ini file.
class TzbvPersonalOptionStore
{
public:
    virtual ~TzbvPersonalOptionStore();
    virtual bool ValueExists(const QString &section, const QString &ident) = 0;
    virtual QString ReadString(const QString &section, const QString &ident,
                               const QString &def) = 0;
    virtual int ReadInteger(const QString &section, const QString &ident, int def) = 0;
    virtual bool ReadBool(const QString &section, const QString &ident, bool def) = 0;
    virtual double ReadFloat(const QString &section, const QString &ident, double def) = 0;
    /// A stored date; raises when the stored value is not one.
    virtual TDateTime ReadDateTime(const QString &section, const QString &ident) = 0;
    virtual void WriteString(const QString &section, const QString &ident, const QString &v) = 0;
    virtual void WriteInteger(const QString &section, const QString &ident, int v) = 0;
    virtual void WriteBool(const QString &section, const QString &ident, bool v) = 0;
    virtual void WriteFloat(const QString &section, const QString &ident, double v) = 0;
    virtual void WriteDateTime(const QString &section, const QString &ident, TDateTime v) = 0;
    virtual void DeleteKey(const QString &section, const QString &ident) = 0;
};

using TzbvOptionDebugEvent = std::function<void(const QString &text)>;

/// The owner of the option items: finds them by name ignoring case, loads their values from the
/// administrator table and the personal store, and stores changed values.
class TzbvNoFormOptions : public TzbvCustomComponentShepherd
{
    Q_OBJECT
    Q_PROPERTY(QStringList OptionGroups READ OptionGroups WRITE SetOptionGroups)
    Q_PROPERTY(int StorageType READ storageTypeProperty WRITE setStorageTypeProperty)
    Q_PROPERTY(QString UserINIFileName READ UserINIFileName WRITE SetUserINIFileName)
    Q_PROPERTY(QString RegistryKey READ RegistryKey WRITE SetRegistryKey)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString CodeFieldName READ CodeFieldName WRITE SetCodeFieldName)
    Q_PROPERTY(QString ValueFieldName READ ValueFieldName WRITE SetValueFieldName)
    Q_PROPERTY(QString DateValueFieldName READ DateValueFieldName WRITE SetDateValueFieldName)
    Q_PROPERTY(QString OverRideFieldName READ OverRideFieldName WRITE SetOverRideFieldName)
    Q_PROPERTY(bool AdminSetupMode READ AdminSetupMode WRITE SetAdminSetupMode)
    Q_PROPERTY(bool EditMode READ EditMode WRITE SetEditMode)
    Q_PROPERTY(bool IsAdministrator READ IsAdministrator WRITE SetIsAdministrator)
    Q_PROPERTY(bool HasDateValueField READ HasDateValueField)

public:
    static constexpr const char *OptionsTableNilMessage = "Options table is nil.";
    static constexpr const char *OpenErrorPrefix = "Error opening Options table. ";

    Q_INVOKABLE explicit TzbvNoFormOptions(QObject *AOwner = nullptr);
    ~TzbvNoFormOptions() override;

    QString GetSheepName() const override;
    TComponentClass GetSheepClass() const override;

    /// The item of that name (ignoring case), or nullptr.
    TzbvNoFormOptionItem *OptionByName(const QString &name) const;
    /// The items in name order.
    QList<TzbvNoFormOptionItem *> Items() const;

    const QStringList &OptionGroups() const { return FOptionGroups; }
    /// Also adds the group of every item that the list lacks.
    void SetOptionGroups(const QStringList &groups);
    virtual TzbvStorageType StorageType() const { return FStorageType; }
    void SetStorageType(TzbvStorageType v) { FStorageType = v; }
    virtual QString UserINIFileName() const { return FUserINIFileName; }
    void SetUserINIFileName(const QString &v) { FUserINIFileName = v; }
    const QString &RegistryKey() const { return FRegistryKey; }
    void SetRegistryKey(const QString &v) { FRegistryKey = v; }
    bool Active() const { return FActive; }
    /// True opens the table and loads every value (raising with OpenErrorPrefix before the
    /// error); false closes it.
    void SetActive(bool value);
    TDataSet *OptionTable() const { return FOptionTable; }
    void SetOptionTable(TDataSet *table) { FOptionTable = table; }
    const QString &CodeFieldName() const { return FCodeFieldName; }
    void SetCodeFieldName(const QString &v) { FCodeFieldName = v; }
    const QString &ValueFieldName() const { return FValueFieldName; }
    void SetValueFieldName(const QString &v) { FValueFieldName = v; }
    const QString &DateValueFieldName() const { return FDateValueFieldName; }
    void SetDateValueFieldName(const QString &v) { FDateValueFieldName = v; }
    const QString &OverRideFieldName() const { return FOverRideFieldName; }
    void SetOverRideFieldName(const QString &v) { FOverRideFieldName = v; }
    bool AdminSetupMode() const { return FAdminSetupMode; }
    /// Reloads every value when active.
    void SetAdminSetupMode(bool value);
    bool EditMode() const { return FEditMode; }
    void SetEditMode(bool v) { FEditMode = v; }
    bool IsAdministrator() const { return FIsAdministrator; }
    void SetIsAdministrator(bool v) { FIsAdministrator = v; }
    bool HasDateValueField() const { return FHasDateValueField; }
    /// The locale settings used in date messages.
    const TFormatSettings &FormatSettingsCopy() const { return FFormatSettings; }

    TzbvOptionDebugEvent OnDebug;

    /// Current defaults, then the values in force (administrator mode: the defaults; otherwise
    /// the personal values).
    virtual void RefreshOptionsData();
    virtual void ResetOptionsToDefaults();
    /// Called after every change of an administrator row whose item audits; nothing here.
    virtual void AuditOptionChange(const QString &optionName, const QString &oldValue,
                                   const QString &newValue, TDateTime changeTime);

    /// Told when storing `item`'s value failed (the value in memory stays); nothing here.
    virtual void StoreFailed(TzbvNoFormOptionItem &item, const QString &message);
    /// Whether a personal store is configured.
    bool HasPersonalStore() const;
    /// Opens the personal store; raises "Illegal registry key "..."" or "Illegal or missing ini
    /// filename "..."".
    std::unique_ptr<TzbvPersonalOptionStore> OpenPersonalStore() const;

    /// Finds `name`'s administrator row in the open table (ignoring case).
    bool LocateOptionRow(const QString &name) const;
    /// The row's override flag reads "T".
    bool RowAllowsOverride() const;

protected:
    /// Shows every value in its control; nothing here (the options form does it).
    virtual void ShowValues() {}

private:
    void setCurrentDefaults();
    void readPersonalValues();
    /// A date or time value in force that cannot be read is replaced, where it is stored, by
    /// the current default (else the factory default, else nothing) and reported once.
    void repairUnreadableValues();
    QString readPersonalValue(TzbvPersonalOptionStore &store, TzbvNoFormOptionItem &item,
                              bool copyDue);

    int storageTypeProperty() const { return FStorageType; }
    void setStorageTypeProperty(int v) { FStorageType = TzbvStorageType(v); }

    QStringList FOptionGroups;
    TzbvStorageType FStorageType = stpRegistry;
    QString FUserINIFileName;
    QString FRegistryKey;
    bool FActive = false;
    QPointer<TDataSet> FOptionTable;
    QString FCodeFieldName = QStringLiteral("OPTION_CODE");
    QString FValueFieldName = QStringLiteral("OPTION_VALUE");
    QString FDateValueFieldName = QStringLiteral("DATE_OPTION_VALUE");
    QString FOverRideFieldName = QStringLiteral("USER_CAN_OVERRIDE");
    bool FAdminSetupMode = false;
    bool FEditMode = false;
    bool FIsAdministrator = false;
    bool FHasDateValueField = false;
    TFormatSettings FFormatSettings;
};
