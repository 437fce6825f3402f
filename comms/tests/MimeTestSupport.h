#pragma once

// Reads a written message back with the MIME library, for the mail tests.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace mimetest {

struct Part
{
    QString contentType; // "text/html"
    QString charset;
    QString fileName;   // decoded
    QByteArray content; // decoded
};

struct Message
{
    bool parsed = false;
    QString contentType; // of the message's top part
    QString subject;
    QString from, to, cc, bcc, replyTo, sender;
    /// Decoded header values by lower-case name (the first of each).
    QHash<QString, QString> headers;
    /// The leaf parts in order (a single-part message has one).
    QList<Part> parts;
};

Message parse(const QByteArray &Bytes);

/// The header block as raw lines (unfolded), to check what was written.
QStringList rawHeaderLines(const QByteArray &Bytes);

} // namespace mimetest
