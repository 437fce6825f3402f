#pragma once

#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;

/// The two registry roots the program uses.
enum HKEY : unsigned {
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
};

/// A registry value of the wrong type or missing where a typed read needs it.
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

/// The class library's registry on QSettings. HKEY_CURRENT_USER is the user-scope settings and
/// HKEY_LOCAL_MACHINE the system-scope settings of the organisation and application the program
/// set on QCoreApplication; a key path "Software\ZBV\Tallyhall\X" is the settings group
/// "Software/ZBV/Tallyhall/X". Key and value names match ignoring case, as in the registry.
/// The default value of a key (empty name) is stored under "(Default)".
/// Tests point both roots at INI files in a folder of their own with SetStorageDirectory.
class TRegistry
{
public:
    TRegistry();
    virtual ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    /// Makes every registry object created afterwards keep HKEY_CURRENT_USER in
    /// `<directory>/HKEY_CURRENT_USER.ini` and HKEY_LOCAL_MACHINE in
    /// `<directory>/HKEY_LOCAL_MACHINE.ini`; an empty directory goes back to QSettings' own places.
    static void SetStorageDirectory(const QString &directory);
    static QString StorageDirectory();

    HKEY RootKey() const { return m_root; }
    /// Closes the open key and switches root.
    void SetRootKey(HKEY root);
    /// The open key's path from the root, with '\' separators; empty when none is open.
    QString CurrentPath() const { return m_currentPath; }

    /// Opens `key` (relative to the open key unless it starts with '\'). Creates it, parents
    /// included, when `canCreate`; otherwise false when it does not exist.
    /// Pending changes stay pending until CloseKey or the object's destruction.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    /// Writes pending changes and closes the open key.
    void CloseKey();
    bool CreateKey(const QString &key);
    bool KeyExists(const QString &key) const;
    /// Removes the key with its values and subkeys; false when it did not exist.
    bool DeleteKey(const QString &key);
    bool HasSubKeys() const;
    QStringList GetKeyNames() const;
    void GetKeyNames(TStrings &strings) const;

    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const;
    void GetValueNames(TStrings &strings) const;

    /// Empty when the value does not exist.
    QString ReadString(const QString &name) const;
    void WriteString(const QString &name, const QString &value);
    /// Raises ERegistryException "Invalid data type for '<name>'" when the value is missing or
    /// not a number.
    int ReadInteger(const QString &name) const;
    void WriteInteger(const QString &name, int value);
    /// A number other than 0 is true; raises as ReadInteger does.
    bool ReadBool(const QString &name) const;
    void WriteBool(const QString &name, bool value);
    /// Stored as the day count; raises as ReadInteger does.
    TDateTime ReadDateTime(const QString &name) const;
    void WriteDateTime(const QString &name, TDateTime value);
    double ReadFloat(const QString &name) const;
    void WriteFloat(const QString &name, double value);

private:
    QSettings &settings() const;
    /// The settings group of `key` (absolute or relative to the open key) with existing groups'
    /// spelling, and whether all of it exists.
    /// The subkeys of `group`, read once and shared by the thread's registry objects.
    const QStringList &childGroupsOf(const QString &group) const;
    void keyCreated(const QString &path);
    void writeValue(const QString &name, const QVariant &value);
    QString resolveKey(const QString &key, bool *exists) const;
    /// The stored name of a value of the open key matching `name` ignoring case; the new name
    /// when none matches.
    QString resolveValue(const QString &name, bool *exists) const;
    QString groupPath() const;

    HKEY m_root = HKEY_CURRENT_USER;
    QString m_currentPath;
};

/// The class library's registry INI file: the key given as file name holds one subkey per
/// section and the section's values; HKEY_CURRENT_USER unless another root is given.
class TRegIniFile
{
public:
    explicit TRegIniFile(const QString &fileName, HKEY root = HKEY_CURRENT_USER);

    QString FileName() const { return m_fileName; }
    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    void WriteBool(const QString &section, const QString &ident, bool value);
    QStringList ReadSection(const QString &section) const;
    void ReadSection(const QString &section, TStrings &strings) const;
    QStringList ReadSections() const;
    void ReadSections(TStrings &strings) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);

private:
    QString sectionKey(const QString &section) const;

    QString m_fileName;
    HKEY m_root;
};
