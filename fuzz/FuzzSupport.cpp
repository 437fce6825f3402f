#include "fuzz/FuzzSupport.h"

#include "platform/core/PromptService.h"
#include "querytool/core/kqbModel.h"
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
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        abort();
    }
}

} // namespace

#define FUZZ_TARGET(name) {#name, &fuzz::name::fuzzOne}

const std::vector<Target> &Targets()
{
    static const std::vector<Target> targets = {
        FUZZ_TARGET(payment_import), FUZZ_TARGET(yearend_import), FUZZ_TARGET(edition_import),
        FUZZ_TARGET(flex_import),    FUZZ_TARGET(course_import),  FUZZ_TARGET(amount),
        FUZZ_TARGET(date),           FUZZ_TARGET(text_decoder),   FUZZ_TARGET(dbase),
        FUZZ_TARGET(district),       FUZZ_TARGET(ini),            FUZZ_TARGET(json_gateway),
        FUZZ_TARGET(json_lists),     FUZZ_TARGET(json_portal),    FUZZ_TARGET(xml_channel),
        FUZZ_TARGET(query_file),     FUZZ_TARGET(data_model),     FUZZ_TARGET(report_file),
        FUZZ_TARGET(report_older),   FUZZ_TARGET(report_archive), FUZZ_TARGET(rtf_merge),
        FUZZ_TARGET(rtf_letter),     FUZZ_TARGET(object_text),    FUZZ_TARGET(online_forms),
    };
    return targets;
}

#undef FUZZ_TARGET

void Init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(Bytes) != Bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
    return path;
}

std::pair<QByteArray, QByteArray> SplitParts(const QByteArray &Bytes, const QByteArray &Marker)
{
    const QByteArray line = '\n' + Marker + '\n';
    qsizetype at = Bytes.startsWith(Marker + '\n') ? 0 : Bytes.indexOf(line);
    if (at < 0)
        return {Bytes, QByteArray()};
    const qsizetype skip = at == 0 && Bytes.startsWith(Marker + '\n') ? Marker.size() + 1
                                                                       : line.size();
    return {Bytes.left(at), Bytes.mid(at + skip)};
}

} // namespace fuzz
