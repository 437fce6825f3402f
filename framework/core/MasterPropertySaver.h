#pragma once

#include "platform/core/Registry.h"

#include <QString>
#include <functional>
#include <memory>

class TMemIniFile;

/// Which INI file the master switch gives a property saver.
enum TPropertySaverType { pstUser, pstMachine, pstUserMachine };

namespace framework {

/// Named text values in sections, kept either in the registry beneath one key (a section is a
/// subkey; a '\' in a section name nests keys) or in an INI file. Workstation settings and
/// property savers read and write through it so that both stores behave alike.
class PropertyStore
{
public:
    virtual ~PropertyStore();

    /// The stored value, or `defaultValue` when the section or the value is missing or the store
    /// cannot be read.
    virtual QString ReadString(const QString &section, const QString &ident,
                               const QString &defaultValue) const = 0;
    /// Creates the section when missing. Raises Exception when the store cannot be written.
    virtual void WriteString(const QString &section, const QString &ident,
                             const QString &value) = 0;
    virtual bool ValueExists(const QString &section, const QString &ident) const = 0;
    /// Removes the section with its values (and, in the registry, its subkeys).
    virtual void EraseSection(const QString &section) = 0;
    /// Writes pending changes (INI files); raises Exception when that fails.
    virtual void Flush() {}
    virtual bool IsIniFile() const = 0;

    /// A decimal number; the default when missing or not a number.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    /// "1"/"0" or "True"/"False" in any case; the default otherwise.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    /// Writes "1" or "0", as the registry INI file of the class library does.
    void WriteBool(const QString &section, const QString &ident, bool value);

    /// A list of lines kept as one value: with line breaks in the registry, encoded in an INI
    /// file (EncodeIniStrings). A missing value gives `defaultValue`.
    QStringList ReadStrings(const QString &section, const QString &ident,
                            const QStringList &defaultValue) const;
    void WriteStrings(const QString &section, const QString &ident, const QStringList &lines);
};

/// The registry beneath `key` (a path such as "Software\ZBV\Tallyhall\tallyhall") of `root`.
class RegistryPropertyStore : public PropertyStore
{
public:
    RegistryPropertyStore(HKEY root, const QString &key);
    ~RegistryPropertyStore() override;

    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue) const override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    bool ValueExists(const QString &section, const QString &ident) const override;
    void EraseSection(const QString &section) override;
    bool IsIniFile() const override { return false; }
    /// Writes what was stored since the last flush.
    void Flush() override;

    QString Key() const { return m_key; }

private:
    QString sectionKey(const QString &section) const;

    HKEY m_root;
    QString m_key;
    /// Kept for the store's life: a form stores hundreds of values on closing, and writing the
    /// file after each of them made closing grow with the square of their number.
    std::unique_ptr<TRegistry> m_writer;
    QString m_writerSection;
};

/// An INI file, read when the store is made and written by Flush.
class IniPropertyStore : public PropertyStore
{
public:
    explicit IniPropertyStore(const QString &fileName);
    ~IniPropertyStore() override;

    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue) const override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    bool ValueExists(const QString &section, const QString &ident) const override;
    void EraseSection(const QString &section) override;
    void Flush() override;
    bool IsIniFile() const override { return true; }

    QString FileName() const;

private:
    std::unique_ptr<TMemIniFile> m_file;
};

/// One line per list entry, each backslash doubled and followed by the two characters "\n".
QString EncodeIniStrings(const QStringList &lines);
/// The inverse of EncodeIniStrings: "\\" is one backslash, "\n" ends a line, any other character
/// after a backslash is dropped, and a last line without its "\n" counts when it is not empty.
QStringList DecodeIniStrings(const QString &text);

/// The program file's name without folder and extension ("tallyhall", "YvqKrq").
QString ProgramName();

} // namespace framework

/// The process-wide switch that, when active, sends every property saver (and the workstation
/// settings) to per-user INI files. Nothing in the program activates it.
class TMasterProperties
{
public:
    using TGetTextEvent = std::function<void(QString &value)>;

    QString AppCompany = QStringLiteral("ZBV");
    QString AppFamily = QStringLiteral("Tallyhall");
    QString AppName;
    bool Active = false;
    /// The shared folder of the user files; OnGetNetworkIniFolder may supply it.
    QString NetworkIniFolder;
    TGetTextEvent OnGetNetworkIniFolder;
    /// Supplies the current user's ID for the file names.
    TGetTextEvent OnGetUserID;

    /// The file of a saver type. The user file is network folder + program file name with its
    /// extension replaced by "_" + user ID + ".ini" (the folder is created when missing: raises
    /// "Unable to find or create directory \"<folder>\"" when it cannot be); the machine file is
    /// the program's full path with "_local.ini" in place of its extension, the user-on-machine
    /// file "_local_" + user ID + ".ini". Characters that could leave the folder are replaced in
    /// the user ID. An unknown type raises "Unsupported property saver type \"<n>\" in
    /// TMasterProperties.IniFileName()".
    QString IniFileName(TPropertySaverType type);
    /// The store of IniFileName (the message ends " in TMasterProperties.IniFile()").
    std::unique_ptr<framework::PropertyStore> IniFile(TPropertySaverType type);

private:
    QString fileNameOf(TPropertySaverType type, const QString &where);
    QString userID() const;
};

/// The one instance.
extern TMasterProperties MasterProperties;
