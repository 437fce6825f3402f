#pragma once

// The client library's own attachment, with none of the program's layers, for the floors the
// benchmarks measure against: the embedded database at a path, as SYSDBA in UTF8, dialect 3.

#include <firebird/Interface.h>

#include <QString>

#include <stdexcept>

namespace bench {

/// Raises when the last call through `status` failed.
inline void check(Firebird::CheckStatusWrapper &status)
{
    if (status.getState() & Firebird::IStatus::STATE_ERRORS)
        throw std::runtime_error("Firebird call failed");
}

/// Attached on construction, detached when it goes.
struct BareAttachment
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IUtil *util = master->getUtilInterface();
    Firebird::IStatus *st = master->getStatus();
    Firebird::CheckStatusWrapper status{st};
    Firebird::IProvider *provider = master->getDispatcher();
    Firebird::IAttachment *att = nullptr;

    explicit BareAttachment(const QString &database)
    {
        Firebird::IXpbBuilder *dpb =
            util->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        att = provider->attachDatabase(&status, database.toUtf8().constData(),
                                       dpb->getBufferLength(&status), dpb->getBuffer(&status));
        dpb->dispose();
        check(status);
    }
    ~BareAttachment()
    {
        if (att)
            att->detach(&status);
        provider->release();
        st->dispose();
    }
    BareAttachment(const BareAttachment &) = delete;
    BareAttachment &operator=(const BareAttachment &) = delete;
};

} // namespace bench
