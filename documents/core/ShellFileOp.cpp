/*
 * Carries out copies, moves, renames, deletions and trashing over a collected list of names,
 * asking and reporting through MessageDlg. Each public operation stores its destination, if it has
 * one, and calls execute, which takes the list over and works through it. Copies and moves first
 * settle the folder in ensureFolder, then pass the sources one by one to transfer, which decides
 * about collisions and leaves the writing to copyReplacing. A failed file is shown and the batch
 * goes on; a cancelled question or a declined folder ends it and yields true.
 */
#include "documents/core/ShellFileOp.h"

#include "platform/core/PromptService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shellfileop_messages {

QString ReplaceQuestion(const QString &target)
{
    return QStringLiteral("Replace the existing file \"%1\"?").arg(target);
}

QString MakeFolderQuestion(const QString &folder)
{
    return QStringLiteral("The folder \"%1\" does not exist. Create it?").arg(folder);
}

// The three-argument arg() fills the places in one pass, so a name that itself contains "%3" is
// shown as it stands.
QString OperationFailed(const QString &verb, const QString &name, const QString &reason)
{
    return QStringLiteral("Cannot %1 \"%2\": %3").arg(verb, name, reason);
}

} // namespace shellfileop_messages

namespace msg = shellfileop_messages;

namespace {

void showFailure(const QString &verb, const QString &name, const QString &reason)
{
    MessageDlg(msg::OperationFailed(verb, name, reason), mtError, TMsgDlgButtons(mbOK));
}

// Trashing runs as Delete too, so its failures also read "delete".
QString verbOf(TShellFileOp::Operation op)
{
    switch (op) {
    case TShellFileOp::Operation::Copy:
        return QStringLiteral("copy");
    case TShellFileOp::Operation::Move:
        return QStringLiteral("move");
    case TShellFileOp::Operation::Rename:
        return QStringLiteral("rename");
    case TShellFileOp::Operation::Delete:
        break;
    }
    return QStringLiteral("delete");
}

/// Copies through a temporary name beside the target, so that a failed copy never leaves a
/// half-written file under the real name, and an existing target goes only once the copy is whole.
bool copyReplacing(const QString &source, const QString &target, QString &error)
{
    const QString temporary = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a leftover from an interrupted copy has to go first.
    QFile::remove(temporary);
    QFile in(source);
    if (!in.copy(temporary)) {
        error = in.errorString();
        return false;
    }
    // QFile::rename does not overwrite either, so the target must be gone before the temporary
    // file can take its name. If it cannot be removed, only the temporary copy is dropped.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temporary);
        error = QStringLiteral("the existing file cannot be replaced");
        return false;
    }
    QFile out(temporary);
    if (!out.rename(target)) {
        error = out.errorString();
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

QString CollisionFreeName(const QString &folder, const QString &fileName)
{
    // Only the last suffix counts as the extension: "report.final.pdf" becomes "report.final
    // (2).pdf", or "report.final (3).pdf" when that is taken.
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir dir(folder);
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

TShellFileOp::TShellFileOp(QObject *AOwner) : TComponent(AOwner)
{
    Trash = [](const QString &FileName) { return QFile::moveToTrash(FileName); };
}

void TShellFileOp::AddTarget(const QString &FileName)
{
    // The binary search needs a sorted list, and inserting at the found position keeps it sorted.
    // Names compare as exact text, so two spellings of one path are two entries.
    const auto at = std::lower_bound(m_files.begin(), m_files.end(), FileName);
    if (at == m_files.end() || *at != FileName)
        m_files.insert(at, FileName);
}

void TShellFileOp::AddTargets(const QStringList &FileNames)
{
    for (const QString &name : FileNames)
        AddTarget(name);
}

bool TShellFileOp::CopyFiles(const QString &Destination)
{
    m_destination = Destination;
    return execute(Operation::Copy, false);
}

bool TShellFileOp::MoveFiles(const QString &Destination)
{
    m_destination = Destination;
    return execute(Operation::Move, false);
}

bool TShellFileOp::RenameFiles(const QString &Destination)
{
    m_destination = Destination;
    return execute(Operation::Rename, false);
}

bool TShellFileOp::DeleteFiles()
{
    return execute(Operation::Delete, false);
}

bool TShellFileOp::RecycleFiles()
{
    return execute(Operation::Delete, true);
}

// The result and `made` answer different questions: false means the user declined, while true with
// `made` false means the folder could not be created and the error has already been shown.
bool TShellFileOp::ensureFolder(const QString &folder, bool &made)
{
    made = QFileInfo(folder).isDir();
    if (made)
        return true;
    if (!m_autoMakeDir && !m_noConfirmation &&
        MessageDlg(msg::MakeFolderQuestion(folder), mtConfirmation, mbYesNoCancel) != mrYes)
        return false;
    made = QDir().mkpath(folder);
    if (!made)
        showFailure(QStringLiteral("create"), folder, QStringLiteral("access denied"));
    return true;
}

bool TShellFileOp::transfer(Operation op, const QString &source, const QString &folder)
{
    const QFileInfo info(source);
    if (!info.exists() || (m_filesOnly && info.isDir())) {
        if (!info.exists())
            showFailure(verbOf(op), source, QStringLiteral("the file does not exist"));
        return true;
    }
    QString name = info.fileName();
    QString target = QDir(folder).filePath(name);
    // Without this exit, moving a file into its own folder could end with the removal of its only
    // copy.
    if (QFileInfo(target).absoluteFilePath() == info.absoluteFilePath())
        return true;
    if (QFileInfo::exists(target)) {
        // Renaming takes precedence over asking; with neither a rename nor a confirmation wanted,
        // the target is replaced without a question.
        if (m_renameOnCollision) {
            target = QDir(folder).filePath(CollisionFreeName(folder, name));
        } else if (!m_noConfirmation) {
            const TModalResult answer =
                MessageDlg(msg::ReplaceQuestion(target), mtConfirmation, mbYesNoCancel);
            if (answer == mrCancel)
                return false;
            if (answer != mrYes)
                return true;
        }
    }
    QString error;
    bool done = copyReplacing(source, target, error);
    // A move is a copy followed by removing the source, so a failed removal leaves the file in
    // both places.
    if (done && op == Operation::Move && !QFile::remove(source)) {
        error = QStringLiteral("the source cannot be removed");
        done = false;
    }
    if (!done)
        showFailure(verbOf(op), source, error);
    return true;
}

bool TShellFileOp::execute(Operation op, bool recycle)
{
    // Emptying the member list before anything can return keeps sources from leaking into the next
    // operation, and names added from a progress callback wait for that next one.
    const QStringList files = std::exchange(m_files, {});
    if (files.isEmpty())
        return false;
    bool aborted = false;
    int done = 0;
    const auto progress = [&](const QString &name) {
        if (OnProgress)
            OnProgress(++done, int(files.size()), name);
    };
    switch (op) {
    case Operation::Copy:
    case Operation::Move: {
        bool made = false;
        if (!ensureFolder(m_destination, made))
            return true;
        if (!made)
            return false;
        for (const QString &source : files) {
            if (!transfer(op, source, m_destination)) {
                aborted = true;
                break;
            }
            progress(source);
        }
        break;
    }
    case Operation::Rename: {
        // One source becomes the new full name; a rename never replaces a file.
        const QString &source = files.front();
        if (QFileInfo::exists(m_destination))
            showFailure(verbOf(op), source, QStringLiteral("the new name is taken"));
        else if (!QFile::rename(source, m_destination))
            showFailure(verbOf(op), source, QStringLiteral("access denied"));
        progress(source);
        break;
    }
    case Operation::Delete:
        for (const QString &source : files) {
            if (m_filesOnly && QFileInfo(source).isDir())
                continue;
            const bool removed = recycle ? (Trash && Trash(source)) : QFile::remove(source);
            // A source that is already gone counts as deleted; only one still present is reported.
            if (!removed && QFileInfo::exists(source))
                showFailure(verbOf(op), source, QStringLiteral("access denied"));
            progress(source);
        }
        break;
    }
    return aborted;
}
