/*
 * Turns a TMailMessage into MIME text: the attachment files are read here, the formatting is left
 * to the MIME writer module. Both public functions reach that module through mimeWriter().
 */
#include "comms/core/MailMessage.h"

#include "comms/core/MimeWriterModule.h"
#include "platform/core/Exception.h"
#include "platform/modules/ProgramModule.h"

#include <QFile>
#include <QFileInfo>

namespace {

comms::MimeWriterModule &mimeWriter()
{
    return th::ProgramModule<comms::MimeWriterModule>(comms::MimeWriterModuleName,
                                                      mail_message_messages::SMimeNotLoaded);
}

QByteArray readAttachment(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return file.readAll();
}

} // namespace

void InitMimeLibrary()
{
    mimeWriter().initialize();
}

QByteArray MimeBytes(const TMailMessage &m, bool includeBcc)
{
    // Attachments are read first, so a missing file fails before anything is built.
    QList<QPair<QString, QByteArray>> attachments;
    for (const QString &path : m.AttachmentFiles)
        attachments.append({QFileInfo(path).fileName(), readAttachment(path)});
    // Appended after the files because the writer keeps the order of the list: two files and one
    // stream give three parts after the body, the stream last.
    attachments += m.StreamAttachments;
    return mimeWriter().write(m, attachments, includeBcc);
}
