#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

/// One running copy per user: the first copy holds a lock file and listens on a local socket;
/// a later copy that may not run beside it sends the hand-over message there and ends.
class TSingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    enum TStartResult {
        srFirstInstance, // no other copy: this one holds the lock and listens
        srHandedOver,    // another copy runs and was told to come to the front; end now
        srAllowed,       // another copy runs, and several copies are allowed
        srUnguarded,     // the lock could not be taken or the socket not opened: run unguarded
    };

    /// `name` is the hand-over message and, with the user id, the socket's and lock file's name.
    /// Tests pass their own socket name and lock file path.
    explicit TSingleInstanceGuard(const QString &name = DefaultName(),
                                  const QString &socketName = QString(),
                                  const QString &lockFilePath = QString(),
                                  QObject *parent = nullptr);
    ~TSingleInstanceGuard() override;

    static QString DefaultName();

    /// Looks for a running copy; see TStartResult. Needs a QCoreApplication for the listening side.
    /// The first copy stops listening and releases the lock when the application's message loop
    /// ends (aboutToQuit), not only when the guard is destroyed.
    TStartResult Start(bool allowMultiple);
    /// Stops listening and releases the lock (also done by the destructor).
    void Stop();

    QString SocketName() const { return m_socketName; }
    QString LockFilePath() const { return m_lockFilePath; }
    bool Listening() const;

    /// Fires in the first copy when a later start hands over to it.
    std::function<void()> OnActivate;

private:
    void acceptConnections();

    QString m_name;
    QString m_socketName;
    QString m_lockFilePath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

/// The user's setting: key "Software\ZBV\Tallyhall\" + the program file's name up to its first
/// "." + "\Options\Startup", value "AllowMultipleApps"; only the text "1" allows several copies.
bool AllowMultipleApps(const QString &programFileName);
