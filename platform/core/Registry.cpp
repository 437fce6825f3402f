#include "platform/core/Registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>

#include <atomic>

namespace {

const char *const InvalidRegTypeMessage = "Invalid data type for '%1'";
/// Written into a key created without values, since settings groups exist only through keys.
const QString KeyMarker = QStringLiteral("__key__");
const QString DefaultValueName = QStringLiteral("(Default)");

QString storageDirectory;

/// What another process wrote to a settings file is read again at the latest this long after
/// the last time this process looked, or when it writes.
constexpr qint64 RereadAfterMs = 1000;

/// The settings of one root, shared by every registry object of a thread. Registry objects are
/// short-lived (one per value read, often), and each settings object made reads its files'
/// state again while each group listed reads every key of the file: a start-up made hundreds.
struct SharedRoot
{
    std::unique_ptr<QSettings> settings;
    /// The subkeys of each group looked at, for resolving names regardless of case.
    QHash<QString, QStringList> childGroups;
    /// Changes not written to the file yet.
    bool unwritten = false;
    QElapsedTimer sinceRead;
    /// The files the settings read (their own and those they fall back on), and their sizes and
    /// times when this thread last read or wrote them.
    QStringList files;
    QString filesSeen;
};

struct SharedRoots
{
    /// The storage directory, organisation and application the settings were made for.
    QString directory;
    QString organisation;
    QString application;
    SharedRoot user;
    SharedRoot machine;
    /// keysGeneration when the lists of subkeys were last known to be current.
    quint64 keysSeen = 0;
};

/// Counts the keys added or removed by any thread: a thread's lists of subkeys made before
/// another thread's change are read again.
std::atomic<quint64> keysGeneration{0};

// One per thread: a settings object is not to be used by two threads at once. The threads'
// settings objects of one file share its contents, so values written in one are read in another.
thread_local SharedRoots sharedRoots;

SharedRoot &sharedRoot(HKEY root)
{
    SharedRoots &roots = sharedRoots;
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    if (roots.directory != storageDirectory || roots.organisation != organisation ||
        roots.application != application) {
        // Settings made for other files write what they hold as they go.
        roots.user = SharedRoot();
        roots.machine = SharedRoot();
        roots.directory = storageDirectory;
        roots.organisation = organisation;
        roots.application = application;
    }
    const quint64 generation = keysGeneration.load(std::memory_order_acquire);
    if (roots.keysSeen != generation) {
        roots.user.childGroups.clear();
        roots.machine.childGroups.clear();
        roots.keysSeen = generation;
    }
    return root == HKEY_LOCAL_MACHINE ? roots.machine : roots.user;
}

/// A file's size and modification time: QSettings reads a file again when either differs.
QString fileSignature(const QStringList &files)
{
    QString signature;
    for (const QString &file : files) {
        const QFileInfo info(file);
        signature += QString::number(info.exists() ? info.size() : -1) + u':' +
                     QString::number(info.lastModified().toMSecsSinceEpoch()) + u';';
    }
    return signature;
}

/// The files `settings` of `root` read, fallbacks included.
QStringList settingsFiles(HKEY root, const QSettings &settings)
{
    QStringList files{settings.fileName()};
    if (!storageDirectory.isEmpty())
        return files;
    const QString organisation = QCoreApplication::organizationName();
    if (root != HKEY_LOCAL_MACHINE)
        files << QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation).fileName()
              << QSettings(QSettings::NativeFormat, QSettings::SystemScope, organisation,
                           QCoreApplication::applicationName())
                     .fileName();
    files << QSettings(QSettings::NativeFormat, QSettings::SystemScope, organisation).fileName();
    return files;
}

/// Writes what is pending and reads what others wrote meanwhile. The lists of subkeys follow
/// this thread's own changes as they are made, so they are read again only when another writer
/// changed a file, not after each of this thread's own writes: listing a group reads every key
/// of the file, and a look-up lists each group of its path.
void syncShared(SharedRoot &shared)
{
    const bool othersWrote = fileSignature(shared.files) != shared.filesSeen;
    shared.settings->sync();
    shared.unwritten = false;
    if (othersWrote)
        shared.childGroups.clear();
    shared.filesSeen = fileSignature(shared.files);
    shared.sinceRead.start();
}

QSettings &settingsOf(HKEY root)
{
    SharedRoot &shared = sharedRoot(root);
    if (!shared.settings) {
        const bool user = root != HKEY_LOCAL_MACHINE;
        if (!storageDirectory.isEmpty()) {
            const QString file = storageDirectory + u'/' +
                                 (user ? QStringLiteral("HKEY_CURRENT_USER.ini")
                                       : QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
            shared.settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        } else {
            shared.settings = std::make_unique<QSettings>(
                QSettings::NativeFormat, user ? QSettings::UserScope : QSettings::SystemScope,
                QCoreApplication::organizationName(), QCoreApplication::applicationName());
        }
        shared.files = settingsFiles(root, *shared.settings);
        shared.filesSeen = fileSignature(shared.files);
        shared.sinceRead.start();
    } else if (shared.sinceRead.hasExpired(RereadAfterMs)) {
        syncShared(shared);
    }
    return *shared.settings;
}

/// Writes what is pending and reads what others wrote meanwhile; a root with nothing pending
/// that was read lately is left alone.
void syncRoot(HKEY root)
{
    SharedRoot &shared = sharedRoot(root);
    if (!shared.settings || (!shared.unwritten && !shared.sinceRead.hasExpired(RereadAfterMs)))
        return;
    syncShared(shared);
}

/// After a change of `root` that may have added or removed keys in a way the lists cannot
/// follow.
void forgetKeys(HKEY root)
{
    SharedRoot &shared = sharedRoot(root);
    shared.unwritten = true;
    shared.childGroups.clear();
    sharedRoots.keysSeen = keysGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
}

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
    syncRoot(m_root);
}

void TRegistry::SetStorageDirectory(const QString &directory)
{
    // What is pending goes to the files it was written for.
    syncRoot(HKEY_CURRENT_USER);
    syncRoot(HKEY_LOCAL_MACHINE);
    storageDirectory = directory;
}

QString TRegistry::StorageDirectory()
{
    return storageDirectory;
}

void TRegistry::SetRootKey(HKEY root)
{
    CloseKey();
    m_root = root;
}

QSettings &TRegistry::settings() const
{
    return settingsOf(m_root);
}

QString TRegistry::groupPath() const
{
    QString path = m_currentPath;
    return path.replace(u'\\', u'/');
}

const QStringList &TRegistry::childGroupsOf(const QString &group) const
{
    QSettings &store = settings();
    QHash<QString, QStringList> &known = sharedRoot(m_root).childGroups;
    const auto found = known.constFind(group);
    if (found != known.constEnd())
        return *found;
    store.beginGroup(group);
    QStringList groups = store.childGroups();
    store.endGroup();
    return *known.insert(group, std::move(groups));
}

void TRegistry::keyCreated(const QString &path)
{
    SharedRoot &shared = sharedRoot(m_root);
    shared.unwritten = true;
    // Other threads read their lists again; this thread's lists are brought up to date here
    // unless another thread changed keys since they were made.
    const quint64 before = keysGeneration.fetch_add(1, std::memory_order_acq_rel);
    if (sharedRoots.keysSeen != before) {
        shared.childGroups.clear();
        return;
    }
    sharedRoots.keysSeen = before + 1;
    // Each group along the path now lists the next one; groups not looked at yet are read later.
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        const auto found = shared.childGroups.find(components.mid(0, i).join(u'/'));
        if (found != shared.childGroups.end() && !found->contains(components.at(i)))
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
    syncRoot(m_root);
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
    forgetKeys(m_root);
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
    // The last value of a key takes the key with it.
    forgetKeys(m_root);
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
        forgetKeys(m_root);
    else
        sharedRoot(m_root).unwritten = true;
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
