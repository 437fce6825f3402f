#include "platform/core/Registry.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

const char *const InvalidRegTypeMessage = "Invalid data type for '%1'";
/// Written into a key created without values, since settings groups exist only through keys.
const QString KeyMarker = QStringLiteral("__key__");
const QString DefaultValueName = QStringLiteral("(Default)");

QString storageDirectory;

QStringList pathComponents(const QString &key)
{
    QString path = key;
    path.replace(u'\\', u'/');
    return path.split(u'/', Qt::SkipEmptyParts);
}

QString findIgnoringCase(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QString();
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry()
{
    if (m_settings)
        m_settings->sync();
}

void TRegistry::SetStorageDirectory(const QString &directory)
{
    storageDirectory = directory;
}

QString TRegistry::StorageDirectory()
{
    return storageDirectory;
}

void TRegistry::SetRootKey(HKEY root)
{
    CloseKey();
    if (root != m_root) {
        m_settings.reset();
        keysChanged();
    }
    m_root = root;
}

QSettings &TRegistry::settings() const
{
    if (!m_settings) {
        const bool user = m_root != HKEY_LOCAL_MACHINE;
        if (!storageDirectory.isEmpty()) {
            const QString file = storageDirectory + u'/' +
                                 (user ? QStringLiteral("HKEY_CURRENT_USER.ini")
                                       : QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
            m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        } else {
            m_settings = std::make_unique<QSettings>(
                QSettings::NativeFormat, user ? QSettings::UserScope : QSettings::SystemScope,
                QCoreApplication::organizationName(), QCoreApplication::applicationName());
        }
    }
    return *m_settings;
}

QString TRegistry::groupPath() const
{
    QString path = m_currentPath;
    return path.replace(u'\\', u'/');
}

const QStringList &TRegistry::childGroupsOf(const QString &group) const
{
    const auto found = m_childGroups.constFind(group);
    if (found != m_childGroups.constEnd())
        return *found;
    QSettings &store = settings();
    store.beginGroup(group);
    QStringList groups = store.childGroups();
    store.endGroup();
    return *m_childGroups.insert(group, std::move(groups));
}

void TRegistry::keyCreated(const QString &path)
{
    // Each group along the path now lists the next one; groups not looked at yet are read later.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        const auto found = m_childGroups.find(components.mid(0, i).join(u'/'));
        if (found != m_childGroups.end() && !found->contains(components.at(i)))
            found->append(components.at(i));
    }
}

QString TRegistry::resolveKey(const QString &key, bool *exists) const
{
    QStringList components = pathComponents(key);
    if (!key.startsWith(u'\\') && !key.startsWith(u'/'))
        components = pathComponents(m_currentPath) + components;
    QStringList resolved;
    bool found = true;
    for (const QString &component : components) {
        if (found) {
            const QString existing =
                findIgnoringCase(childGroupsOf(resolved.join(u'/')), component);
            if (existing.isNull())
                found = false;
            else {
                resolved.append(existing);
                continue;
            }
        }
        resolved.append(component);
    }
    if (exists)
        *exists = found;
    return resolved.join(u'/');
}

QString TRegistry::resolveValue(const QString &name, bool *exists) const
{
    const QString stored = name.isEmpty() ? DefaultValueName : name;
    QSettings &store = settings();
    store.beginGroup(groupPath());
    const QString existing = findIgnoringCase(store.childKeys(), stored);
    store.endGroup();
    if (exists)
        *exists = !existing.isNull();
    const QString valueName = existing.isNull() ? stored : existing;
    const QString group = groupPath();
    return group.isEmpty() ? valueName : group + u'/' + valueName;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    bool exists = false;
    const QString path = resolveKey(key, &exists);
    if (!exists) {
        if (!canCreate)
            return false;
        settings().setValue(path + u'/' + KeyMarker, 1);
        keyCreated(path);
    }
    // Moving to another key writes nothing yet: CloseKey or the object's end does, once, rather
    // than rewriting the whole file for every key a caller passes through.
    m_currentPath = path;
    m_currentPath.replace(u'/', u'\\');
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    return OpenKey(key, false);
}

void TRegistry::CloseKey()
{
    // Writing also reads what others wrote meanwhile.
    if (m_settings)
        m_settings->sync();
    keysChanged();
    m_currentPath.clear();
}

bool TRegistry::CreateKey(const QString &key)
{
    bool exists = false;
    const QString path = resolveKey(key, &exists);
    if (!exists) {
        settings().setValue(path + u'/' + KeyMarker, 1);
        keyCreated(path);
    }
    return true;
}

bool TRegistry::KeyExists(const QString &key) const
{
    bool exists = false;
    resolveKey(key, &exists);
    return exists;
}

bool TRegistry::DeleteKey(const QString &key)
{
    bool exists = false;
    const QString path = resolveKey(key, &exists);
    if (!exists || path.isEmpty())
        return false;
    settings().remove(path);
    keysChanged();
    return true;
}

QStringList TRegistry::GetKeyNames() const
{
    return childGroupsOf(groupPath());
}

void TRegistry::GetKeyNames(TStrings &strings) const
{
    strings.Assign(GetKeyNames());
}

bool TRegistry::HasSubKeys() const
{
    return !GetKeyNames().isEmpty();
}

bool TRegistry::ValueExists(const QString &name) const
{
    bool exists = false;
    resolveValue(name, &exists);
    return exists;
}

bool TRegistry::DeleteValue(const QString &name)
{
    bool exists = false;
    const QString path = resolveValue(name, &exists);
    if (!exists)
        return false;
    settings().remove(path);
    keysChanged();
    return true;
}

QStringList TRegistry::GetValueNames() const
{
    QSettings &store = settings();
    store.beginGroup(groupPath());
    QStringList names = store.childKeys();
    store.endGroup();
    names.removeAll(KeyMarker);
    for (QString &name : names) {
        if (name == DefaultValueName)
            name.clear();
    }
    return names;
}

void TRegistry::GetValueNames(TStrings &strings) const
{
    strings.Assign(GetValueNames());
}

void TRegistry::writeValue(const QString &name, const QVariant &value)
{
    settings().setValue(resolveValue(name, nullptr), value);
    // A separator in a value's name makes the settings file hold a group for it.
    if (name.contains(u'/') || name.contains(u'\\'))
        keysChanged();
}

QString TRegistry::ReadString(const QString &name) const
{
    bool exists = false;
    const QString path = resolveValue(name, &exists);
    return exists ? settings().value(path).toString() : QString();
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    writeValue(name, value);
}

int TRegistry::ReadInteger(const QString &name) const
{
    bool exists = false;
    const QString path = resolveValue(name, &exists);
    bool ok = false;
    const int value = exists ? settings().value(path).toInt(&ok) : 0;
    if (!ok)
        throw ERegistryException(QString::fromLatin1(InvalidRegTypeMessage).arg(name));
    return value;
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    writeValue(name, value);
}

bool TRegistry::ReadBool(const QString &name) const
{
    return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

double TRegistry::ReadFloat(const QString &name) const
{
    bool exists = false;
    const QString path = resolveValue(name, &exists);
    bool ok = false;
    const double value = exists ? settings().value(path).toDouble(&ok) : 0.0;
    if (!ok)
        throw ERegistryException(QString::fromLatin1(InvalidRegTypeMessage).arg(name));
    return value;
}

void TRegistry::WriteFloat(const QString &name, double value)
{
    writeValue(name, value);
}

TDateTime TRegistry::ReadDateTime(const QString &name) const
{
    return TDateTime(ReadFloat(name));
}

void TRegistry::WriteDateTime(const QString &name, TDateTime value)
{
    WriteFloat(name, value.value());
}

// ---- TRegIniFile -----------------------------------------------------------------------------

TRegIniFile::TRegIniFile(const QString &fileName, HKEY root) : m_fileName(fileName), m_root(root)
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    registry.CreateKey(u'\\' + m_fileName);
}

QString TRegIniFile::sectionKey(const QString &section) const
{
    return u'\\' + m_fileName + u'\\' + section;
}

QString TRegIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &defaultValue) const
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    if (!registry.OpenKey(sectionKey(section), false) || !registry.ValueExists(ident))
        return defaultValue;
    return registry.ReadString(ident);
}

void TRegIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    registry.OpenKey(sectionKey(section), true);
    registry.WriteString(ident, value);
}

int TRegIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

void TRegIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TRegIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TRegIniFile::ReadSection(const QString &section) const
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    if (!registry.OpenKey(sectionKey(section), false))
        return QStringList();
    return registry.GetValueNames();
}

void TRegIniFile::ReadSection(const QString &section, TStrings &strings) const
{
    strings.Assign(ReadSection(section));
}

QStringList TRegIniFile::ReadSections() const
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    if (!registry.OpenKey(u'\\' + m_fileName, false))
        return QStringList();
    return registry.GetKeyNames();
}

void TRegIniFile::ReadSections(TStrings &strings) const
{
    strings.Assign(ReadSections());
}

void TRegIniFile::EraseSection(const QString &section)
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    registry.DeleteKey(sectionKey(section));
}

void TRegIniFile::DeleteKey(const QString &section, const QString &ident)
{
    TRegistry registry;
    registry.SetRootKey(m_root);
    if (registry.OpenKey(sectionKey(section), false))
        registry.DeleteValue(ident);
}
