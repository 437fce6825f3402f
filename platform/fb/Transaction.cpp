/*
 * Wraps one Firebird transaction around an owning handle, which is set while the transaction runs
 * and empty otherwise. The options become a parameter buffer, start() passes it to the engine and
 * stores the handle it gets back, and commit and rollback give the handle up. Each engine call
 * reports into a fresh Status that the attachment checks and turns into an error, except in
 * release(), which the destructor uses.
 */
#include "platform/fb/Transaction.h"
#include "platform/fb/Internal.h"

using namespace Firebird;

namespace fb {

namespace detail {

ITransaction *TransactionData::handle() const
{
    if (!tra)
        throw Error(QStringLiteral("The transaction is not active"));
    return tra.get();
}

void TransactionData::release()
{
    // The status is filled but not checked, so a rollback the engine refuses is not reported from
    // the destructor.
    Status status;
    tra.finish(status, [](ITransaction *t, CheckStatusWrapper *s) { t->rollback(s); });
    tra.reset();
}

namespace {

void fillTpb(XpbBuilder &tpb, const TransactionOptions &o)
{
    if (o.isolation == TransactionOptions::Isolation::ReadCommitted) {
        tpb.tag(isc_tpb_read_committed);
        tpb.tag(isc_tpb_rec_version);
    } else {
        tpb.tag(isc_tpb_concurrency);
    }
    tpb.tag(o.wait ? isc_tpb_wait : isc_tpb_nowait);
    // A timeout of 0 adds no tag, which leaves a waiting transaction without a limit.
    if (o.wait && o.lockTimeout > 0)
        tpb.integer(isc_tpb_lock_timeout, o.lockTimeout);
    tpb.tag(o.readOnly ? isc_tpb_read : isc_tpb_write);
}

} // namespace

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
    // Storing a second handle would lose the running transaction.
    if (d->tra)
        throw Error(QStringLiteral("The transaction is already active"));
    detail::XpbBuilder tpb(IXpbBuilder::TPB);
    detail::fillTpb(tpb, d->options);
    const unsigned length = tpb.length();
    const unsigned char *buffer = tpb.buffer();
    detail::Status status;
    ITransaction *tra = d->attachment->handle()->startTransaction(&status, length, buffer);
    // Checked before the handle is stored, so a failed start leaves the object inactive.
    d->attachment->check(status);
    d->tra.reset(tra);
}

bool Transaction::isActive() const
{
    return bool(d->tra);
}

void Transaction::commit()
{
    // Called only for its check: it raises when no transaction is active.
    d->handle();
    detail::Status status;
    // A refused commit leaves the transaction active: it can still be rolled back.
    d->tra.finish(status, [](ITransaction *t, CheckStatusWrapper *s) { t->commit(s); });
    d->attachment->check(status);
}

void Transaction::commitRetaining()
{
    detail::Status status;
    d->handle()->commitRetaining(&status);
    d->attachment->check(status);
}

void Transaction::rollback()
{
    d->handle();
    detail::Status status;
    d->tra.finish(status, [](ITransaction *t, CheckStatusWrapper *s) { t->rollback(s); });
    // The transaction is finished for us either way; keep the error.
    d->tra.reset();
    d->attachment->check(status);
}

const TransactionOptions &Transaction::options() const
{
    return d->options;
}

} // namespace fb
