// The MIME writer's module: messages written with GMime behind comms::MimeWriterModule. Loaded
// by the first message the program writes (MimeBytes), so that only a program that sends or
// saves mail maps GMime and the libraries it brings. It links Qt and GMime alone (the link
// refuses any symbol left for the program to give).

#include "comms/core/MimeWriterModule.h"

// GLib's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QMimeDatabase>
#include <QObject>

#include <memory>
#include <mutex>

namespace {

// Gives back one GObject reference, which destroys the object only when no one else holds it.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
// Owns exactly one reference. Wrap only pointers that a call returns as new; a pointer borrowed
// from a message or list would be released once too often.
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Header texts, addresses and file names become bytes here, after HeaderSafe. The message body
// does not come this way; textPart converts it unchanged.
QByteArray utf8(const QString &text)
{
    return HeaderSafe(text).toUtf8();
}

/// Appends an address-list text to the message's list of that type. A text the parser cannot
/// read goes in as one bare address, so nothing the caller gave is lost silently.
void addAddresses(GMimeMessage *message, GMimeAddressType type, const QString &text)
{
    const QByteArray value = utf8(text).trimmed();
    if (value.isEmpty())
        return;
    // This list belongs to the message, so it stays a raw pointer and is not released here.
    InternetAddressList *target = g_mime_message_get_addresses(message, type);
    GPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, value.constData()));
    // Appending takes the list's own references to the addresses, so the parsed list can be
    // released on return.
    if (parsed && internet_address_list_length(parsed.get()) > 0)
        internet_address_list_append(target, parsed.get());
    else
        g_mime_message_add_mailbox(message, type, nullptr, value.constData());
}

void addMailbox(GMimeMessage *message, GMimeAddressType type, const QString &name,
                const QString &address)
{
    // A blank address adds no header, even when a name is given.
    const QByteArray addr = utf8(address).trimmed();
    if (addr.isEmpty())
        return;
    GPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, addr.constData()));
    QByteArray bare = addr;
    if (parsed && internet_address_list_length(parsed.get()) > 0) {
        InternetAddress *first = internet_address_list_get_address(parsed.get(), 0);
        if (INTERNET_ADDRESS_IS_MAILBOX(first))
            bare = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first));
    }
    const QByteArray display = utf8(name).trimmed();
    g_mime_message_add_mailbox(message, type, display.isEmpty() ? nullptr : display.constData(),
                               bare.constData());
}

// Returns a new reference that the caller must release once the part has been added to a message
// or multipart.
GMimeObject *textPart(const TMailMessage &m)
{
    const QString type = m.ContentType.isEmpty() ? QStringLiteral("text/plain") : m.ContentType;
    // "text/html; charset=iso-8859-1" gives "html". The parameters are cut because the charset is
    // set to utf-8 below, and a type without a slash leaves this empty and falls back to "plain".
    const QString subtype = type.section(u'/', 1).section(u';', 0, 0).trimmed();
    GMimeTextPart *part = g_mime_text_part_new_with_subtype(
        subtype.isEmpty() ? "plain" : subtype.toUtf8().constData());
    // The body goes in as UTF-8 bytes and is labelled so (the library's own text setter would
    // pick another charset for Latin-1 text).
    const QByteArray bytes = m.Body.toUtf8();
    // The memory stream copies the bytes, which it must, since the part outlives this function's
    // buffer.
    GPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    // DEFAULT says that the stream holds plain, not yet encoded bytes; the transfer encoding is
    // applied when the message is written.
    GPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    // The content has to be in place before the encoding is chosen below, because that choice
    // scans it. The part keeps its own reference, so the local pointers may go.
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    // 7bit, quoted-printable or base64, whichever keeps every line within SMTP's limits.
    g_mime_part_set_content_encoding(
        GMIME_PART(part),
        g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

GMimeObject *attachmentPart(const QString &fileName, const QByteArray &data)
{
    // The type is judged from the name and the bytes together and then split at the slash:
    // "application/pdf" gives "application" and "pdf".
    const QString mime = QMimeDatabase().mimeTypeForFileNameAndData(fileName, data).name();
    const QByteArray type = mime.section(u'/', 0, 0).toUtf8();
    const QByteArray subtype = mime.section(u'/', 1).toUtf8();
    GMimePart *part = g_mime_part_new_with_type(type.constData(), subtype.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part, utf8(fileName).constData());
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
        reinterpret_cast<const char *>(data.constData()), size_t(data.size())));
    GPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    // Base64 whatever the type: the encoded text holds none of the data's own line breaks, so the
    // CRLF conversion in write cannot alter an attachment.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// Reached as a Qt plugin through its interface, so the IID and Q_INTERFACES must match what the
// loader asks for. Q_OBJECT in a .cpp file also needs the .moc include at the end.
class GMimeWriterModule : public QObject, public comms::MimeWriterModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TH_MIME_WRITER_MODULE_IID)
    Q_INTERFACES(comms::MimeWriterModule)

public:
    void initialize() override
    {
        // GMime is set up once per process; threads that arrive together wait until it is done.
        static std::once_flag once;
        std::call_once(once, [] { g_mime_init(); });
    }

    QByteArray write(const TMailMessage &m, const QList<QPair<QString, QByteArray>> &attachments,
                     bool includeBcc) override
    {
        // Called here as well, so write works without an earlier initialize.
        initialize();
        GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
        // Blank addresses add nothing, so a message without a Sender or Reply-To simply lacks
        // those headers.
        addMailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, m.FromName, m.From);
        addMailbox(message.get(), GMIME_ADDRESS_TYPE_SENDER, QString(), m.Sender);
        addMailbox(message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, m.ReplyToName, m.ReplyTo);
        addAddresses(message.get(), GMIME_ADDRESS_TYPE_TO, m.To);
        addAddresses(message.get(), GMIME_ADDRESS_TYPE_CC, m.Cc);
        addAddresses(message.get(), GMIME_ADDRESS_TYPE_BCC, m.Bcc);
        g_mime_message_set_subject(message.get(), utf8(m.Subject).constData(), "utf-8");
        const QDateTime date = m.Date.isValid() ? m.Date : QDateTime::currentDateTime();
        // The moment is kept, but it is written with this machine's local offset, not the zone
        // that m.Date carried.
        GDateTime *gdate = g_date_time_new_from_unix_local(date.toSecsSinceEpoch());
        g_mime_message_set_date(message.get(), gdate);
        // The message holds its own reference to the date, so ours is given back.
        g_date_time_unref(gdate);
        if (!m.ReceiptRecipient.trimmed().isEmpty())
            g_mime_object_set_header(GMIME_OBJECT(message.get()), "Disposition-Notification-To",
                                     utf8(m.ReceiptRecipient).trimmed().constData(), "utf-8");
        for (const auto &[name, value] : m.ExtraHeaders) {
            // A colon ends a header's name, so it is removed: "X-Tag:" becomes "X-Tag". A name
            // with nothing left is skipped.
            const QByteArray headerName = utf8(name).trimmed().replace(':', "");
            // Setting replaces a header of the same name, so the last of several equal names wins,
            // and an extra header can override one set above.
            if (!headerName.isEmpty())
                g_mime_object_set_header(GMIME_OBJECT(message.get()), headerName.constData(),
                                         utf8(value).constData(), "utf-8");
        }

        if (attachments.isEmpty()) {
            g_mime_message_set_mime_part(message.get(), textPart(m));
            // The message took its own reference to the part. The one textPart returned is
            // released through the getter, which only lends the pointer.
            g_object_unref(g_mime_message_get_mime_part(message.get()));
        } else {
            GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
            // With attachments, an empty body gets no part of its own; without attachments the
            // message still carries an empty text part.
            if (!m.Body.isEmpty()) {
                GMimeObject *body = textPart(m);
                g_mime_multipart_add(mixed, body);
                g_object_unref(body);
            }
            for (const auto &[name, data] : attachments) {
                GMimeObject *part = attachmentPart(name, data);
                g_mime_multipart_add(mixed, part);
                g_object_unref(part);
            }
            g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed));
            g_object_unref(mixed);
        }

        // Cloning null copies the library's default options, so the changes below stay with this
        // one message.
        GMimeFormatOptions *options = g_mime_format_options_clone(nullptr);
        // Mail is sent with CRLF line ends, whatever the platform uses.
        g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
        // The header is hidden only in this output; the message object still holds it.
        if (!includeBcc)
            g_mime_format_options_add_hidden_header(options, "Bcc");
        GPtr<GMimeStream> out(g_mime_stream_mem_new());
        g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options, out.get());
        g_mime_format_options_free(options);
        GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
        // The byte array belongs to the stream, so it is copied before the stream is released.
        return QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len));
    }
};

} // namespace

#include "GMimeWriter.moc"
