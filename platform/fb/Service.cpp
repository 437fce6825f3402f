#include "platform/fb/Service.h"
#include "platform/fb/Internal.h"

#include <QSaveFile>

using namespace Firebird;

namespace fb {

namespace {

/// The connection string split into the service manager to ask and the database's path as that
/// manager sees it. A path that starts at the root names no server.
std::pair<QString, QString> serviceAndPath(const QString &database)
{
    const QString name = database.trimmed();
    const int colon = name.indexOf(u':');
    if (name.startsWith(u'/') || colon <= 0)
        return {QStringLiteral("service_mgr"), name};
    return {name.left(colon) + QStringLiteral(":service_mgr"), name.mid(colon + 1)};
}

int littleEndian16(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

void backupDatabase(const ConnectionParams &params, const QString &backupFile)
{
    const auto [manager, path] = serviceAndPath(params.database);

    detail::XpbBuilder attachSpb(IXpbBuilder::SPB_ATTACH);
    attachSpb.string(isc_spb_user_name, params.user);
    attachSpb.string(isc_spb_password, params.password);
    // As for attachments: a local file needs no network client.
    if (manager == QLatin1String("service_mgr"))
        attachSpb.string(isc_spb_config, QStringLiteral("Providers=Engine12,Loopback"));
    const unsigned attachLength = attachSpb.length();
    const unsigned char *attachBuffer = attachSpb.buffer();

    QSaveFile out(backupFile);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(backupFile, out.errorString()));

    detail::Status status;
    detail::Ref<IProvider> provider(detail::master()->getDispatcher());
    detail::Ref<IService> service(provider->attachServiceManager(
        &status, manager.toUtf8().constData(), attachLength, attachBuffer));
    status.check();

    // "stdout" makes the service hand the backup back through the query calls below, which
    // works alike for the engine in this process and for a server elsewhere.
    detail::XpbBuilder startSpb(IXpbBuilder::SPB_START);
    startSpb.tag(isc_action_svc_backup);
    startSpb.string(isc_spb_dbname, path);
    startSpb.string(isc_spb_bkp_file, QStringLiteral("stdout"));
    const unsigned startLength = startSpb.length();
    const unsigned char *startBuffer = startSpb.buffer();
    service->start(&status, startLength, startBuffer);
    status.check();

    const unsigned char items[] = {isc_info_svc_to_eof};
    // The answer's length travels in 16 bits.
    std::vector<unsigned char> buffer(32 * 1024);
    bool done = false;
    while (!done) {
        service->query(&status, 0, nullptr, sizeof items, items, unsigned(buffer.size()),
                       buffer.data());
        status.check();
        const unsigned char *p = buffer.data();
        const unsigned char *end = p + buffer.size();
        bool more = false;
        while (p < end && *p != isc_info_end) {
            const unsigned char item = *p++;
            if (item == isc_info_svc_to_eof) {
                if (end - p < 2)
                    throw Error(QStringLiteral("The backup service sent a damaged answer"));
                const int length = littleEndian16(p);
                p += 2;
                if (end - p < length)
                    throw Error(QStringLiteral("The backup service sent a damaged answer"));
                if (length > 0 && out.write(reinterpret_cast<const char *>(p), length) != length)
                    throw Exception(
                        QStringLiteral("Cannot write %1: %2").arg(backupFile, out.errorString()));
                p += length;
                // The service ends the backup with an empty piece.
                more = more || length > 0;
            } else if (item == isc_info_truncated) {
                // Nothing follows in this answer; the rest comes with the next query.
                more = true;
                break;
            } else if (item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
                more = true;
            } else {
                throw Error(QStringLiteral("The backup service sent an unexpected answer"));
            }
        }
        done = !more;
    }
    service.finish(status, [](IService *s, CheckStatusWrapper *st) { s->detach(st); });
    status.check();
    if (out.size() == 0)
        throw Error(QStringLiteral("The backup service wrote nothing"));
    if (!out.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(backupFile, out.errorString()));
}

void setForcedWrites(const ConnectionParams &params, bool on)
{
    // The setting travels in the parameters of an attachment of its own, which then ends.
    detail::XpbBuilder dpb(IXpbBuilder::DPB);
    dpb.string(isc_dpb_user_name, params.user);
    dpb.string(isc_dpb_password, params.password);
    if (params.database.startsWith(QLatin1Char('/')))
        dpb.string(isc_dpb_config, QStringLiteral("Providers=Engine12,Loopback"));
    dpb.integer(isc_dpb_force_write, on ? 1 : 0);
    const unsigned length = dpb.length();
    const unsigned char *buffer = dpb.buffer();
    detail::Status status;
    detail::Ref<IProvider> provider(detail::master()->getDispatcher());
    detail::Ref<IAttachment> attachment(provider->attachDatabase(
        &status, params.database.toUtf8().constData(), length, buffer));
    status.check();
    attachment.finish(status, [](IAttachment *a, CheckStatusWrapper *s) { a->detach(s); });
    status.check();
}

} // namespace fb
