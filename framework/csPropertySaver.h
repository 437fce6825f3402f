#pragma once

#include "framework/core/MasterPropertySaver.h"
#include "platform/core/Component.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

class TForm;

/// A component told after the property saver restored its listed properties.
class IPropertiesLoaded
{
public:
    virtual ~IPropertiesLoaded();
    virtual void PropertiesLoaded() = 0;
};

/// When a saver loads by itself.
enum class TcsAutoLoad { alNone, alOnCreate, alOnShow, alOnLoaded };
/// When a saver stores by itself.
enum class TcsAutoSave { asNone, asOnDestroy, asOnClose };
/// Where a saver keeps its values.
enum TcsStorage { stRegistry, stIniFile };
/// The registry root of a saver.
enum TcsRootKeyType { THKEY_CURRENT_USER, THKEY_LOCAL_MACHINE };

/// Remembers, per workstation user, chosen published properties of its owner (a form or another
/// component) and of the components the owner holds, and puts them back.
///
/// `Items` lists what to keep, one entry a line: a bare property name (every component that has
/// it), "ComponentName.Property", "ClassName.Property" or "TForm.Property" (the owning form).
/// Values go to the registry key "Software\<AppCompany>\<AppFamily>\<AppName>" (one subkey per
/// section) or to the INI file "<AppName>.ini"; the owner's section is its name, any other
/// component's section is owner name + "\" + component name.
///
/// Automatic loading and storing hooks the owning form's OnCreate, OnShow, OnClose and OnDestroy
/// (whatever handler the form has at the moment the saver is made; create the saver after
/// assigning them). For a component owner that is no form, storing on destroy follows the
/// owner's destruction and alOnLoaded is the only automatic load (call Loaded()).
class TcsPropertySaver : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString AppCompany READ AppCompany WRITE SetAppCompany)
    Q_PROPERTY(QString AppFamily READ AppFamily WRITE SetAppFamily)
    Q_PROPERTY(QString AppName READ AppName WRITE SetAppName)
    Q_PROPERTY(bool AutoExec READ AutoExec WRITE SetAutoExec)
    Q_PROPERTY(bool ExecTwice READ ExecTwice WRITE SetExecTwice)
    Q_PROPERTY(int AutoLoad READ AutoLoadValue WRITE SetAutoLoadValue)
    Q_PROPERTY(int AutoStore READ AutoStoreValue WRITE SetAutoStoreValue)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int PropertySaverType READ PropertySaverTypeValue WRITE SetPropertySaverTypeValue)
    Q_PROPERTY(int RootKey READ RootKeyValue WRITE SetRootKeyValue)
    Q_PROPERTY(int Storage READ StorageValue WRITE SetStorageValue)
    Q_PROPERTY(bool UseWinPath READ UseWinPath WRITE SetUseWinPath)
    Q_PROPERTY(bool DoVisibleObjectsOnly READ DoVisibleObjectsOnly WRITE SetDoVisibleObjectsOnly)

public:
    explicit TcsPropertySaver(QObject *AOwner);
    ~TcsPropertySaver() override;

    QString AppCompany() const { return m_appCompany; }
    void SetAppCompany(const QString &value) { m_appCompany = value; }
    QString AppFamily() const { return m_appFamily; }
    void SetAppFamily(const QString &value) { m_appFamily = value; }
    QString AppName() const { return m_appName; }
    /// With INI storage (or the master switch on), each of " * / : < > ? \ | becomes "_".
    void SetAppName(const QString &value);
    bool AutoExec() const { return m_autoExec; }
    void SetAutoExec(bool value) { m_autoExec = value; }
    bool ExecTwice() const { return m_execTwice; }
    void SetExecTwice(bool value) { m_execTwice = value; }
    TcsAutoLoad AutoLoad() const { return m_autoLoad; }
    void SetAutoLoad(TcsAutoLoad value) { m_autoLoad = value; }
    TcsAutoSave AutoStore() const { return m_autoStore; }
    void SetAutoStore(TcsAutoSave value) { m_autoStore = value; }
    /// Sorted, ignoring case.
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &items);
    TPropertySaverType PropertySaverType() const { return m_saverType; }
    void SetPropertySaverType(TPropertySaverType value) { m_saverType = value; }
    TcsRootKeyType RootKey() const { return m_rootKey; }
    void SetRootKey(TcsRootKeyType value) { m_rootKey = value; }
    TcsStorage Storage() const { return m_storage; }
    /// Re-applies AppName.
    void SetStorage(TcsStorage value);
    /// The INI file goes to the user's configuration folder instead of the program folder.
    bool UseWinPath() const { return m_useWinPath; }
    void SetUseWinPath(bool value) { m_useWinPath = value; }
    bool DoVisibleObjectsOnly() const { return m_doVisibleObjectsOnly; }
    void SetDoVisibleObjectsOnly(bool value) { m_doVisibleObjectsOnly = value; }

    /// The saver's own names, or the master switch's while it is active.
    QString GetAppCompany() const;
    QString GetAppFamily() const;
    QString GetAppName() const;

    /// Opens the storage, restores the owner's tree of properties, clears FSkipHeightWidth,
    /// closes the storage and fires OnLoaded.
    void Load();
    /// Opens the storage, fires OnStore, saves the owner's tree of properties and closes the
    /// storage (an INI file is written then). Raises Exception when the storage cannot be
    /// written.
    void Store();

    /// Restores the listed properties of the named components under `Root` (a part of the owner
    /// made after the owner loaded), as Load did for the others; OnLoaded does not fire.
    void LoadComponentsUnder(QObject *Root);
    /// Whether Load has run: a part made later loads its own properties only then.
    bool HasLoaded() const { return m_loadedOnce; }

    /// Loads at once with alOnLoaded; the owner calls it when it has finished building itself.
    void Loaded() override;

    /// The object whose properties are kept.
    QObject *SavedOwner() const { return m_savedOwner; }

    TNotifyEvent OnLoaded;
    TNotifyEvent OnStore;

    /// When set, Height and Width are left alone by the next Load (the form utility has restored
    /// the form's size itself).
    bool FSkipHeightWidth = false;

    // The enumerations as ordinals, for reading and writing by name.
    int AutoLoadValue() const { return int(m_autoLoad); }
    void SetAutoLoadValue(int value) { m_autoLoad = TcsAutoLoad(value); }
    int AutoStoreValue() const { return int(m_autoStore); }
    void SetAutoStoreValue(int value) { m_autoStore = TcsAutoSave(value); }
    int PropertySaverTypeValue() const { return int(m_saverType); }
    void SetPropertySaverTypeValue(int value) { m_saverType = TPropertySaverType(value); }
    int RootKeyValue() const { return int(m_rootKey); }
    void SetRootKeyValue(int value) { m_rootKey = TcsRootKeyType(value); }
    int StorageValue() const { return int(m_storage); }
    void SetStorageValue(int value) { SetStorage(TcsStorage(value)); }

private:
    enum class MatchKind { None, Bare, ByName, ByClass, ByForm };

    void installHooks();
    std::unique_ptr<framework::PropertyStore> openStorage();
    QList<QObject *> ownedComponents() const;
    /// The listed names a component's properties are matched against, worked out once per
    /// component rather than once per property.
    struct ComponentNames
    {
        QString byName;  ///< the component's name, empty when it has none
        QString byClass; ///< "class." in folded case
        bool isForm = false;
    };
    /// What a class contributes to matching, worked out once per class.
    struct ClassMatch
    {
        QList<int> candidates; ///< published properties some item could name
        QString byClass;       ///< "class." in folded case
        bool isForm = false;
    };
    const ClassMatch &classMatch(const QMetaObject *meta) const;
    MatchKind matchItem(const ComponentNames &names, const QString &folded) const;
    QString sectionName(const QObject *component, MatchKind match) const;
    void storeComponent(framework::PropertyStore &store, QObject *component);
    void loadComponent(framework::PropertyStore &store, QObject *component);
    bool mayChange(const QObject *component) const;
    void runClickHandler(QObject *component) const;

    QString m_appCompany = QStringLiteral("ZBV");
    QString m_appFamily = QStringLiteral("Tallyhall");
    QString m_appName;
    bool m_autoExec = true;
    bool m_execTwice = false;
    TcsAutoLoad m_autoLoad = TcsAutoLoad::alOnShow;
    TcsAutoSave m_autoStore = TcsAutoSave::asOnDestroy;
    QStringList m_items;
    /// The items trimmed and case-folded, by the property each names, with the owners it is named
    /// for ("name.", "class.", "tform.", or "" for every component): a form's saver matches
    /// every property of every control against them when the form shows and closes.
    QHash<QString, QStringList> m_itemOwners;
    /// Per class: most classes have no property any item names, so a form with thousands of
    /// controls settles most of them with one look-up.
    mutable QHash<const QMetaObject *, ClassMatch> m_classMatches;
    TPropertySaverType m_saverType = pstUser;
    TcsRootKeyType m_rootKey = THKEY_CURRENT_USER;
    TcsStorage m_storage = stRegistry;
    bool m_useWinPath = false;
    bool m_doVisibleObjectsOnly = true;

    /// The owner; the saver is its child, so it lives at least as long as the saver, and the hooks
    /// that run while it goes use it before its children go.
    QObject *m_savedOwner = nullptr;
    bool m_hooked = false;
    bool m_createFired = false;
    bool m_showFired = false;
    bool m_destroyFired = false;
    bool m_loadedOnce = false;
};

/// The same saver under the name some forms use.
class TNoSecurityPropertySaver : public TcsPropertySaver
{
    Q_OBJECT

public:
    using TcsPropertySaver::TcsPropertySaver;
};

/// Colour and cursor values as the saver writes them: an identifier such as "clWindow" or
/// "crHourGlass" when one exists, else the number. The readers take either; false for text that
/// is neither.
QString ColorToPropertyText(int color);
bool PropertyTextToColor(const QString &text, int &color);
QString CursorToPropertyText(int cursor);
bool PropertyTextToCursor(const QString &text, int &cursor);
