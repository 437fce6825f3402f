/*
 * Parses a mail from its bytes with GMime and copies what the tests compare into plain Qt values.
 * The parse function fills the address fields, the decoded headers and, through the recursive
 * collect, the leaf parts. Nothing in the result points into GMime's memory, so its objects are
 * released before returning. A second function works on the raw bytes, for checks on the header
 * text as written.
 */
#include "MimeTestSupport.h"

#include "comms/core/MailMessage.h"

#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

namespace mimetest {
namespace {

QString text(const char *value)
{
    // GMime returns a null pointer for a missing value, which becomes a null QString here; that
    // also compares equal to an empty one.
    return value ? QString::fromUtf8(value) : QString();
}

QString addresses(GMimeMessage *m, GMimeAddressType type)
{
    InternetAddressList *list = g_mime_message_get_addresses(m, type);
    if (!list)
        return QString();
    // FALSE asks for readable names instead of RFC 2047 encoded words. The string belongs to the
    // caller and is freed below, whereas the list stays the message's own.
    char *s = internet_address_list_to_string(list, nullptr, FALSE);
    const QString result = text(s);
    g_free(s);
    return result;
}

QString typeOf(GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    return text(g_mime_content_type_get_media_type(type)) + u'/' +
           text(g_mime_content_type_get_media_subtype(type));
}

void collect(GMimeObject *object, QList<Part> &parts)
{
    // Containers are not listed themselves; their children are visited depth first. A mixed part
    // holding an alternative (plain, html) and a PDF gives plain, html, PDF.
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            collect(g_mime_multipart_get_part(multipart, i), parts);
        return;
    }
    // An attached message is neither a multipart nor a part in GMime, so it is left out with its
    // contents.
    if (!GMIME_IS_PART(object))
        return;
    Part p;
    p.contentType = typeOf(object);
    p.charset = text(g_mime_object_get_content_type_parameter(object, "charset"));
    p.fileName = text(g_mime_part_get_filename(GMIME_PART(object)));
    GMimeDataWrapper *wrapper = g_mime_part_get_content(GMIME_PART(object));
    GMimeStream *out = g_mime_stream_mem_new();
    // Writing the wrapper undoes the transfer encoding, so base64 content arrives as its original
    // bytes. A part without content gives an empty array.
    if (wrapper)
        g_mime_data_wrapper_write_to_stream(wrapper, out);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The array belongs to the stream, so it is copied before the stream is released.
    p.content = QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len));
    g_object_unref(out);
    parts << p;
}

} // namespace

Message parse(const QByteArray &Bytes)
{
    InitMimeLibrary();
    Message result;
    GMimeStream *stream =
        g_mime_stream_mem_new_with_buffer(Bytes.constData(), size_t(Bytes.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    // The result still has parsed false, which tells a failed parse from an empty message.
    if (!m)
        return result;
    result.parsed = true;
    result.subject = text(g_mime_message_get_subject(m));
    result.from = addresses(m, GMIME_ADDRESS_TYPE_FROM);
    result.to = addresses(m, GMIME_ADDRESS_TYPE_TO);
    result.cc = addresses(m, GMIME_ADDRESS_TYPE_CC);
    result.bcc = addresses(m, GMIME_ADDRESS_TYPE_BCC);
    result.replyTo = addresses(m, GMIME_ADDRESS_TYPE_REPLY_TO);
    result.sender = addresses(m, GMIME_ADDRESS_TYPE_SENDER);
    GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(m));
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
        GMimeHeader *h = g_mime_header_list_get_header_at(headers, i);
        const QString name = text(g_mime_header_get_name(h)).toLower();
        // The first header of a name wins: of three Received lines the topmost is kept.
        if (!result.headers.contains(name)) {
            char *decoded = g_mime_utils_header_decode_text(nullptr, g_mime_header_get_value(h));
            result.headers.insert(name, text(decoded).trimmed());
            g_free(decoded);
        }
    }
    GMimeObject *top = g_mime_message_get_mime_part(m);
    if (top) {
        result.contentType = typeOf(top);
        collect(top, result.parts);
    }
    g_object_unref(m);
    return result;
}

QStringList rawHeaderLines(const QByteArray &Bytes)
{
    // Without an empty line the whole input counts as headers.
    const int end = Bytes.indexOf("\r\n\r\n");
    QString head = QString::fromUtf8(Bytes.left(end < 0 ? Bytes.size() : end));
    // Folded lines must be joined before the split: "Subject: a", CR LF, " b" becomes "Subject: a
    // b", one line instead of two.
    head.replace(QLatin1String("\r\n "), QLatin1String(" "));
    head.replace(QLatin1String("\r\n\t"), QLatin1String(" "));
    return head.split(QLatin1String("\r\n"));
}

} // namespace mimetest
