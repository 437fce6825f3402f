#include "platform/fb/Transaction.h"
#include "platform/fb/Internal.h"

using namespace Firebird;

namespace fb {

namespace detail {

ITransaction *TransactionData::handle() const
{
    if (!tra)
        throw Error(QStringLiteral("The transaction is not active"));
    return tra;
}

void TransactionData::release()
{
    if (!tra)
        return;
    Status status;
    tra->rollback(&status);
    // A rollback that fails (the attachment is gone) leaves the object ours to release.
    if (status.failed())
        tra->release();
    tra = nullptr;
}

} // namespace detail

Transaction::Transaction(Attachment &attachment, const TransactionOptions &options)
    : Transaction(attachment, options, true)
{
}

Transaction::Transaction(Attachment &attachment, const TransactionOptions &options, bool startNow)
    : d(std::make_unique<detail::TransactionData>())
{
    d->attachment = attachment.data();
    d->options = options;
    if (startNow)
        start();
}

Transaction::~Transaction()
{
    d->release();
}

void Transaction::start()
{
    if (d->tra)
        throw Error(QStringLiteral("The transaction is already active"));
    detail::Status status;
    IXpbBuilder *tpb = detail::util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
    status.check();
    const TransactionOptions &o = d->options;
    if (o.isolation == TransactionOptions::Isolation::ReadCommitted) {
        tpb->insertTag(&status, isc_tpb_read_committed);
        tpb->insertTag(&status, isc_tpb_rec_version);
    } else {
        tpb->insertTag(&status, isc_tpb_concurrency);
    }
    tpb->insertTag(&status, o.wait ? isc_tpb_wait : isc_tpb_nowait);
    if (o.wait && o.lockTimeout > 0)
        tpb->insertInt(&status, isc_tpb_lock_timeout, o.lockTimeout);
    tpb->insertTag(&status, o.readOnly ? isc_tpb_read : isc_tpb_write);
    const unsigned length = tpb->getBufferLength(&status);
    const unsigned char *buffer = tpb->getBuffer(&status);
    if (status.failed()) {
        tpb->dispose();
        status.check();
    }
    ITransaction *tra = d->attachment->handle()->startTransaction(&status, length, buffer);
    tpb->dispose();
    d->attachment->check(status);
    d->tra = tra;
}

bool Transaction::isActive() const
{
    return d->tra != nullptr;
}

void Transaction::commit()
{
    detail::Status status;
    d->handle()->commit(&status);
    d->attachment->check(status);
    d->tra = nullptr;
}

void Transaction::commitRetaining()
{
    detail::Status status;
    d->handle()->commitRetaining(&status);
    d->attachment->check(status);
}

void Transaction::rollback()
{
    detail::Status status;
    d->handle()->rollback(&status);
    if (status.failed()) {
        // The transaction is finished for us either way; keep the error.
        d->tra->release();
        d->tra = nullptr;
        d->attachment->raise(status);
    }
    d->tra = nullptr;
}

const TransactionOptions &Transaction::options() const
{
    return d->options;
}

} // namespace fb
