#include "controls/core/SingleInstanceGuard.h"

#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Writing to the first copy's socket finishes at once; this bounds a stuck peer only.
constexpr int HandOverWaitMs = 2000;

QString userSuffix()
{
    return QStringLiteral("-%1").arg(uint(getuid()));
}

QString safeFileName(const QString &name)
{
    QString result = name;
    for (QChar &c : result)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_'))
            c = u'_';
    return result;
}

} // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const QString &name, const QString &socketName,
                                           const QString &lockFilePath, QObject *parent)
    : QObject(parent), m_name(name)
{
    m_socketName = socketName.isEmpty() ? safeFileName(name) + userSuffix() : socketName;
    if (lockFilePath.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        m_lockFilePath =
            folder + u'/' + safeFileName(name) + userSuffix() + QStringLiteral(".lock");
    } else {
        m_lockFilePath = lockFilePath;
    }
}

TSingleInstanceGuard::~TSingleInstanceGuard()
{
    Stop();
}

QString TSingleInstanceGuard::DefaultName()
{
    return QStringLiteral("Yvq on the Moon");
}

bool TSingleInstanceGuard::Listening() const
{
    return m_server && m_server->isListening();
}

TSingleInstanceGuard::TStartResult TSingleInstanceGuard::Start(bool allowMultiple)
{
    Stop();
    auto lock = std::make_unique<QLockFile>(m_lockFilePath);
    // A lock left by a copy that crashed is recognised by its dead process id, not by age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return srUnguarded;
        if (allowMultiple)
            return srAllowed;
        QLocalSocket socket;
        socket.connectToServer(m_socketName, QIODevice::WriteOnly);
        if (socket.waitForConnected(HandOverWaitMs)) {
            socket.write(m_name.toUtf8() + '\n');
            socket.waitForBytesWritten(HandOverWaitMs);
            socket.disconnectFromServer();
        }
        return srHandedOver;
    }

    m_lock = std::move(lock);
    // Holding the lock means any socket of that name is left over from a crashed copy.
    QLocalServer::removeServer(m_socketName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstanceGuard::acceptConnections);
    if (!m_server->listen(m_socketName)) {
        delete m_server;
        m_server = nullptr;
        return srUnguarded;
    }
    // The name is free again as soon as the message loop ends: a copy that takes its time to
    // shut down (or never gets there) must not take the next start's hand-over without a window.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &TSingleInstanceGuard::Stop,
                Qt::UniqueConnection);
    return srFirstInstance;
}

void TSingleInstanceGuard::Stop()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

void TSingleInstanceGuard::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (line == m_name.toUtf8() && OnActivate)
                    OnActivate();
            }
        });
        if (socket->canReadLine())
            emit socket->readyRead();
    }
}

bool AllowMultipleApps(const QString &programFileName)
{
    QString program = ExtractFileName(programFileName);
    const qsizetype dot = program.indexOf(u'.');
    if (dot >= 0)
        program.truncate(dot);
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(QStringLiteral("\\Software\\ZBV\\Tallyhall\\") + program +
                             QStringLiteral("\\Options\\Startup")))
        return false;
    return reg.ReadString(QStringLiteral("AllowMultipleApps")) == QStringLiteral("1");
}
