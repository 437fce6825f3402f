#pragma once

// Copies, moves, renames, deletes and trashes a list of files in one call, asking the user (through
// the prompt service) before a file is replaced or a folder made, as the desktop's own file
// operations do. Nothing runs through a shell: every name goes to the file system as it stands.

#include "platform/core/Component.h"

#include <QString>
#include <QStringList>
#include <functional>

/// Messages of this unit.
namespace shellfileop_messages {
/// "Replace the existing file \"<name>\"?" (Yes replaces, No skips the file, Cancel aborts).
QString ReplaceQuestion(const QString &target);
/// "The folder \"<folder>\" does not exist. Create it?" (No or Cancel aborts).
QString MakeFolderQuestion(const QString &folder);
/// "Cannot <verb> \"<name>\": <reason>".
QString OperationFailed(const QString &verb, const QString &name, const QString &reason);
} // namespace shellfileop_messages

/// The file operation component. Sources are kept sorted and without duplicates; every
/// operation consumes the whole list, whatever happens. Each operation answers true when the user
/// aborted any part of it (a cancelled question) and false otherwise, also when nothing ran;
/// failures of single files are shown as errors and leave the caller to check the file system.
class TShellFileOp : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool FilesOnly READ FilesOnly WRITE SetFilesOnly)
    Q_PROPERTY(bool NoConfirmation READ NoConfirmation WRITE SetNoConfirmation)
    Q_PROPERTY(bool AutoMakeDir READ AutoMakeDir WRITE SetAutoMakeDir)
    Q_PROPERTY(bool RenameOnCollision READ RenameOnCollision WRITE SetRenameOnCollision)
    Q_PROPERTY(bool Animate READ Animate WRITE SetAnimate)
    Q_PROPERTY(QString ProgressTitle READ ProgressTitle WRITE SetProgressTitle)

public:
    enum class Operation { Copy, Move, Delete, Rename };

    explicit TShellFileOp(QObject *AOwner = nullptr);

    void AddTarget(const QString &FileName);
    void AddTargets(const QStringList &FileNames);
    /// The sources of the next operation, sorted.
    QStringList FileList() const { return m_files; }

    /// Copies or moves the listed files into the folder `Destination`.
    bool CopyFiles(const QString &Destination);
    bool MoveFiles(const QString &Destination);
    /// Renames the listed file to the full name `Destination`.
    bool RenameFiles(const QString &Destination);
    /// Removes the listed files for good.
    bool DeleteFiles();
    /// Moves the listed files into the desktop's trash.
    bool RecycleFiles();

    bool FilesOnly() const { return m_filesOnly; }
    void SetFilesOnly(bool v) { m_filesOnly = v; }
    bool NoConfirmation() const { return m_noConfirmation; }
    void SetNoConfirmation(bool v) { m_noConfirmation = v; }
    bool AutoMakeDir() const { return m_autoMakeDir; }
    void SetAutoMakeDir(bool v) { m_autoMakeDir = v; }
    bool RenameOnCollision() const { return m_renameOnCollision; }
    void SetRenameOnCollision(bool v) { m_renameOnCollision = v; }
    bool Animate() const { return m_animate; }
    void SetAnimate(bool v) { m_animate = v; }
    QString ProgressTitle() const { return m_progressTitle; }
    void SetProgressTitle(const QString &v) { m_progressTitle = v; }

    /// Moves one file into the trash; the default is the desktop's trash (QFile::moveToTrash).
    /// Tests install their own so that nothing reaches the user's trash.
    std::function<bool(const QString &FileName)> Trash;
    /// Called once per file handled (the progress of an animated operation); optional.
    std::function<void(int Done, int Total, const QString &FileName)> OnProgress;

private:
    bool execute(Operation op, bool recycle);
    /// One copy or move into the folder; false when the user cancelled.
    bool transfer(Operation op, const QString &source, const QString &folder);
    bool ensureFolder(const QString &folder, bool &made);

    QStringList m_files;
    QString m_destination;
    bool m_filesOnly = false;
    bool m_noConfirmation = false;
    bool m_autoMakeDir = false;
    bool m_renameOnCollision = false;
    bool m_animate = false;
    QString m_progressTitle;
};

/// The name "<base> (n)<ext>" with the smallest n from 2 that is free in the folder.
QString CollisionFreeName(const QString &folder, const QString &fileName);
