/*
 * Gives every fuzz target the same process-wide set-up and turns the raw input buffer into Qt
 * bytes, text or a file on disk. Init installs the prompt service, the class registrations and the
 * older-report reader, so it has to run before a reader that relies on them. WriteInput gets its
 * folder from WorkFolder, which creates it on the first call. Trouble with the folder or file ends
 * the process through qFatal, so it cannot pass for a reader refusing its input.
 */
#include "fuzz/FuzzSupport.h"

#include "platform/core/PromptService.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwOlderFiles.h"
#include "reportwriter/core/kzwReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace fuzz {

namespace {

/// Answers as the non-interactive service does, but says nothing: a refusal box per input
/// would drown the fuzzer's own output.
class SilentPrompts : public PromptService
{
public:
    TModalResult messageDlg(const QString &, const QString &, TMsgDlgType, TMsgDlgButtons buttons,
                            TMsgDlgBtn defaultButton) override
    {
        return ModalResultOf(DefaultButtonOf(buttons, defaultButton));
    }
    bool inputQuery(const QString &, const QString &, QString &, bool) override { return false; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QStringList chooseOpenFiles(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseDirectory(const QString &, const QString &) override { return {}; }
};

void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The text is printed before aborting, so the reason given to qFatal is still seen.
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        abort();
    }
}

} // namespace

void Init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Static because the service is handed over by address and must outlive this call.
    static SilentPrompts prompts;
    SetPromptService(&prompts);
    RegisterKqbClasses();
    RegisterKzwObjectClasses();
    // As the program installs it: report files of the older formats are converted on opening.
    TkzwReport::SetOlderFileReader(OpenReport);
}

void SilenceQtMessages()
{
    qInstallMessageHandler(dropMessage);
}

QByteArray Bytes(const uint8_t *Data, size_t Size)
{
    return QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size));
}

QString Utf8(const uint8_t *Data, size_t Size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
}

QString Latin1(const uint8_t *Data, size_t Size)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(Data), qsizetype(Size));
}

QString WorkFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder) {
        // Qt replaces the X's with random characters, so fuzzers running in parallel do not share
        // a folder.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/th-fuzz-XXXXXX"));
        if (!folder->isValid())
            qFatal("fuzz: no temporary folder");
    }
    return folder->path();
}

QString WriteInput(const QString &Name, const QByteArray &Bytes)
{
    const QString path = WorkFolder() + QLatin1Char('/') + Name;
    QFile file(path);
    // A short write is fatal too: a target must not read a truncated input.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(Bytes) != Bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
    return path;
}

std::pair<QByteArray, QByteArray> SplitParts(const QByteArray &Bytes, const QByteArray &Marker)
{
    // With "AB\n--memo--\nCD" the match is at 2 and is 10 bytes long, so the parts are "AB" and
    // "CD".
    const QByteArray line = '\n' + Marker + '\n';
    qsizetype at = Bytes.startsWith(Marker + '\n') ? 0 : Bytes.indexOf(line);
    if (at < 0)
        return {Bytes, QByteArray()};
    // Position 0 can also mean an input that begins with a line break and then the marker, hence
    // the second test.
    const qsizetype skip = at == 0 && Bytes.startsWith(Marker + '\n') ? Marker.size() + 1
                                                                       : line.size();
    return {Bytes.left(at), Bytes.mid(at + skip)};
}

} // namespace fuzz
