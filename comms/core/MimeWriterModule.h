#pragma once

// What the MIME writer's module offers. The module (tallyhall-mime.so, built beside the program)
// links GMime, which brings GLib's object and I/O libraries and the GnuPG ones: loaded by the
// first message written (th::ProgramModule), not mapped at every start. Header only, with no
// symbol of ours: the module links Qt and GMime alone.

#include "comms/core/MailMessage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtPlugin>

namespace comms {

/// The module's root object implements this. Safe to call from any thread.
class MimeWriterModule
{
public:
    virtual ~MimeWriterModule() = default;
    /// Sets the MIME library up; any number of times.
    virtual void initialize() = 0;
    /// The message as MimeBytes describes it, with `attachments` (file name, content) after the
    /// body in this order.
    virtual QByteArray write(const TMailMessage &message,
                             const QList<QPair<QString, QByteArray>> &attachments,
                             bool includeBcc) = 0;
};

/// The module's name for th::ProgramModule.
inline const QString MimeWriterModuleName = QStringLiteral("mime");

} // namespace comms

#define TH_MIME_WRITER_MODULE_IID "org.tallyhall.MimeWriterModule/1"
Q_DECLARE_INTERFACE(comms::MimeWriterModule, TH_MIME_WRITER_MODULE_IID)
