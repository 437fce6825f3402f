/*
 * Keeps named text values behind one interface, in the registry or in an INI file, and builds the
 * INI file names from the program path and the user ID. The typed reads and writes of the base
 * class go through the virtual ReadString and WriteString, so a back end supplies only text
 * access. Registry writes share one kept writer and its open key, while each registry read uses an
 * object of its own. INI writes change the file in memory until Flush puts them on disk.
 */
#include "framework/core/MasterPropertySaver.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"

#include <QRegularExpression>

TMasterProperties MasterProperties;

namespace framework {

PropertyStore::~PropertyStore() = default;

int PropertyStore::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    bool ok = false;
    // The empty default fails the conversion just as malformed text does, so a missing value,
    // "12abc" and a number too large for int all give defaultValue.
    const int value = ReadString(section, ident, QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void PropertyStore::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool PropertyStore::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    const QString text = ReadString(section, ident, QString()).trimmed();
    if (SameText(text, QStringLiteral("True")))
        return true;
    if (SameText(text, QStringLiteral("False")))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Any number other than zero counts as true, so "2" and "-1" do as well.
    return ok ? value != 0 : defaultValue;
}

void PropertyStore::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList PropertyStore::ReadStrings(const QString &section, const QString &ident,
                                       const QStringList &defaultValue) const
{
    // Tested apart from the text so that a stored empty list comes back empty instead of being
    // replaced by the default.
    if (!ValueExists(section, ident))
        return defaultValue;
    const QString text = ReadString(section, ident, QString());
    if (IsIniFile())
        return DecodeIniStrings(text);
    TStringList list;
    list.SetText(text);
    return list.toQStringList();
}

void PropertyStore::WriteStrings(const QString &section, const QString &ident,
                                 const QStringList &lines)
{
    if (IsIniFile()) {
        // An INI value takes one physical line, so the ends of the entries are written as visible
        // characters.
        WriteString(section, ident, EncodeIniStrings(lines));
        return;
    }
    TStringList list(lines);
    WriteString(section, ident, list.Text());
}

// ---------------------------------------------------------------------------------------------

RegistryPropertyStore::RegistryPropertyStore(HKEY root, const QString &key)
    : m_root(root), m_key(key)
{
}

RegistryPropertyStore::~RegistryPropertyStore() = default; // the writer writes what is left

void RegistryPropertyStore::Flush()
{
    // The writer object is kept, and WriteString opens a key again when it finds the current path
    // empty.
    if (m_writer)
        m_writer->CloseKey();
}

QString RegistryPropertyStore::sectionKey(const QString &section) const
{
    // The leading backslash makes the path start at the root key. Without it the kept writer would
    // look beneath the key it already has open when the section changes.
    QString key = QStringLiteral("\\") + m_key;
    if (!section.isEmpty())
        key += QStringLiteral("\\") + section;
    return key;
}

QString RegistryPropertyStore::ReadString(const QString &section, const QString &ident,
                                          const QString &defaultValue) const
{
    // A failed registry access counts as a missing value, so the caller gets the default and no
    // exception.
    try {
        TRegistry registry;
        registry.SetRootKey(m_root);
        if (!registry.KeyExists(sectionKey(section)) ||
            !registry.OpenKeyReadOnly(sectionKey(section)))
            return defaultValue;
        if (!registry.ValueExists(ident))
            return defaultValue;
        return registry.ReadString(ident);
    } catch (const Exception &) {
        return defaultValue;
    }
}

void RegistryPropertyStore::WriteString(const QString &section, const QString &ident,
                                        const QString &value)
{
    if (!m_writer) {
        m_writer = std::make_unique<TRegistry>();
        m_writer->SetRootKey(m_root);
    }
    // A component's values come one after another: its key stays open between them.
    if (m_writerSection != section || m_writer->CurrentPath().isEmpty()) {
        // On a fresh writer an empty section already equals m_writerSection, so only the empty
        // path leads here in that case.
        if (!m_writer->OpenKey(sectionKey(section), true))
            throw Exception(QStringLiteral("Failed to create key ") + sectionKey(section));
        // Recorded only after the key has opened, so a failed open is not mistaken for the current
        // section and the next write to it tries again.
        m_writerSection = section;
    }
    m_writer->WriteString(ident, value);
}

bool RegistryPropertyStore::ValueExists(const QString &section, const QString &ident) const
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    // Unlike ReadString, this catches nothing: an exception from the registry reaches the caller,
    // ReadStrings included.
    return registry.KeyExists(sectionKey(section)) &&
           registry.OpenKeyReadOnly(sectionKey(section)) && registry.ValueExists(ident);
}

void RegistryPropertyStore::EraseSection(const QString &section)
{
    m_writerSection.clear(); // a later write makes the key again
    TRegistry registry;
    registry.SetRootKey(m_root);
    registry.DeleteKey(sectionKey(section));
    registry.CloseKey();
}

// ---------------------------------------------------------------------------------------------

IniPropertyStore::IniPropertyStore(const QString &fileName)
    : m_file(std::make_unique<TMemIniFile>(fileName))
{
}

IniPropertyStore::~IniPropertyStore() = default;

QString IniPropertyStore::FileName() const
{
    return m_file->FileName();
}

QString IniPropertyStore::ReadString(const QString &section, const QString &ident,
                                     const QString &defaultValue) const
{
    return m_file->ReadString(section, ident, defaultValue);
}

void IniPropertyStore::WriteString(const QString &section, const QString &ident,
                                   const QString &value)
{
    m_file->WriteString(section, ident, value);
}

bool IniPropertyStore::ValueExists(const QString &section, const QString &ident) const
{
    return m_file->ValueExists(section, ident);
}

void IniPropertyStore::EraseSection(const QString &section)
{
    m_file->EraseSection(section);
}

void IniPropertyStore::Flush()
{
    m_file->UpdateFile();
}

// ---------------------------------------------------------------------------------------------

QString EncodeIniStrings(const QStringList &lines)
{
    QString result;
    for (const QString &line : lines) {
        QString escaped = line;
        // Backslashes are doubled before the terminator is added, or the terminator's own
        // backslash would be doubled too. The entries a\b and c become a\\b\nc\n. Since each entry
        // is terminated, a list with one empty entry gives \n and differs from an empty list.
        escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        result += escaped + QStringLiteral("\\n");
    }
    return result;
}

QStringList DecodeIniStrings(const QString &text)
{
    QStringList lines;
    QString current;
    // Scanned from left to right in pairs, because replacing \n throughout the text would misread
    // a doubled backslash followed by n. The text a\\nb\n gives the single line a\nb, with a
    // literal backslash and n.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            current += c;
            continue;
        }
        // A lone backslash at the very end is dropped, and the text gathered before it still
        // counts as the last line.
        if (++i >= text.size())
            break;
        const QChar next = text.at(i);
        if (next == u'\\')
            current += u'\\';
        else if (next == u'n') {
            lines.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QString ProgramName()
{
    const QString name = ExtractFileName(Environment().programFile());
    const QString extension = ExtractFileExt(name);
    // The extension includes its dot, so "tallyhall.exe" keeps 13 - 4 = 9 characters. Only the
    // last extension goes, and a name without one stays whole.
    return name.left(name.size() - extension.size());
}

} // namespace framework

// ---------------------------------------------------------------------------------------------

QString TMasterProperties::userID() const
{
    // Stays empty when no handler is set, which gives file names such as "tallyhall_.ini".
    QString id;
    if (OnGetUserID)
        OnGetUserID(id);
    // The ID becomes part of a file name: it must not lead out of the folder.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]|\\.\\."));
    // Each match becomes one underscore: "a\..b" turns into "a__b", while the single dot in
    // "j.doe" stays. Different IDs can therefore end up with the same file name.
    id.replace(unsafe, QStringLiteral("_"));
    return id;
}

QString TMasterProperties::fileNameOf(TPropertySaverType type, const QString &where)
{
    const QString program = Environment().programFile();
    switch (type) {
    case pstUser: {
        // The handler works on a copy, so NetworkIniFolder serves as its starting value and is
        // left unchanged.
        QString folder = NetworkIniFolder;
        if (OnGetNetworkIniFolder)
            OnGetNetworkIniFolder(folder);
        // This runs even when only the name is asked for, so IniFileName can create the folder or
        // raise for a user file.
        if (!DirectoryExists(folder) && !ForceDirectories(folder))
            throw Exception(QStringLiteral("Unable to find or create directory \"") + folder +
                            QStringLiteral("\""));
        // With folder "S:\ini", program "C:\App\tallyhall.exe" and ID "kim" the result is
        // "S:\ini\tallyhall_kim.ini".
        return IncludeTrailingPathDelimiter(folder) +
               ChangeFileExt(ExtractFileName(program),
                             QStringLiteral("_") + userID() + QStringLiteral(".ini"));
    }
    case pstMachine:
        // The program's folder is kept, so this file lies beside the program and does not depend
        // on the user.
        return ChangeFileExt(program, QStringLiteral("_local.ini"));
    case pstUserMachine:
        return ChangeFileExt(program,
                             QStringLiteral("_local_") + userID() + QStringLiteral(".ini"));
    }
    // Reached only by a value outside the enumeration, since each case above returns or raises.
    // The parameter where names the public method that was called.
    throw Exception(QStringLiteral("Unsupported property saver type \"") +
                    QString::number(int(type)) + QStringLiteral("\" in TMasterProperties.") +
                    where + QStringLiteral("()"));
}

QString TMasterProperties::IniFileName(TPropertySaverType type)
{
    return fileNameOf(type, QStringLiteral("IniFileName"));
}

std::unique_ptr<framework::PropertyStore> TMasterProperties::IniFile(TPropertySaverType type)
{
    // Each call makes a separate store with its own copy of the file in memory. Changes made
    // through one store are seen by another only if they were flushed before the other was made.
    return std::make_unique<framework::IniPropertyStore>(
        fileNameOf(type, QStringLiteral("IniFile")));
}
