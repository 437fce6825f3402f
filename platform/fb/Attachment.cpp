/*
 * Opens, checks and ends connections to a Firebird database and runs short queries over them. An
 * Attachment keeps its engine handle, connection parameters and lost flag in a shared
 * AttachmentData, reachable through data(). Both attach and create release an earlier connection,
 * pack the parameters into a block with XpbBuilder, and store the new handle only after the status
 * check. Errors that go through raise mark a dead connection as lost, and isConnected and
 * cancelOperation consult that flag before asking the engine.
 */
#include "platform/fb/Attachment.h"
#include "platform/fb/Cancel.h"
#include "platform/fb/Internal.h"

#include <QRegularExpression>
#include <ibase.h>

using namespace Firebird;

namespace fb {

namespace detail {

AttachmentData::~AttachmentData()
{
    release();
}

// Throws instead of returning null, so callers can use the result directly.
IAttachment *AttachmentData::handle() const
{
    if (!att)
        throw Error(QStringLiteral("Not attached to a database"));
    return att.get();
}

// Notes a lost connection before throwing, so that isConnected answers false afterwards without a
// ping. Other errors leave the flag alone.
void AttachmentData::raise(const Status &status, const QString &sql)
{
    Error error = status.error(sql);
    if (error.isConnectionLost())
        lost = true;
    throw error;
}

// Runs from destructors and noexcept moves, so the status of the detach is not turned into an
// exception.
void AttachmentData::release()
{
    Status status;
    att.finish(status, [](IAttachment *a, CheckStatusWrapper *s) { a->detach(s); });
    att.reset();
}

namespace {

// Checks the status before the pointer reaches m_builder, so a failure leaves no half-built
// XpbBuilder. The null buffer with length 0 starts an empty block.
IXpbBuilder *newXpbBuilder(unsigned kind)
{
    Status status;
    IXpbBuilder *builder = util()->getXpbBuilder(&status, kind, nullptr, 0);
    status.check();
    return builder;
}

} // namespace

XpbBuilder::XpbBuilder(unsigned kind) : m_builder(newXpbBuilder(kind)) {}

void XpbBuilder::string(unsigned char tag, const QString &value)
{
    // An empty value leaves its tag out of the block altogether, so fillDpb can pass an unset role
    // or password without a test of its own.
    if (value.isEmpty())
        return;
    Status status;
    m_builder->insertString(&status, tag, value.toUtf8().constData());
    status.check();
}

void XpbBuilder::integer(unsigned char tag, int value)
{
    Status status;
    m_builder->insertInt(&status, tag, value);
    status.check();
}

void XpbBuilder::tag(unsigned char tag)
{
    Status status;
    m_builder->insertTag(&status, tag);
    status.check();
}

unsigned XpbBuilder::length()
{
    Status status;
    const unsigned length = m_builder->getBufferLength(&status);
    status.check();
    return length;
}

// The pointer refers to memory of the builder: fetch it after the last insert and use it only
// while the builder lives.
const unsigned char *XpbBuilder::buffer()
{
    Status status;
    const unsigned char *buffer = m_builder->getBuffer(&status);
    status.check();
    return buffer;
}

} // namespace detail

namespace {

using detail::XpbBuilder;

/// The client library's entry point to databases, for one call.
detail::Ref<IProvider> dispatcher()
{
    // Callers use the returned Ref as a temporary, which lives until the end of the full
    // expression and so spans the attach or create call.
    return detail::Ref<IProvider>(detail::master()->getDispatcher());
}

void fillDpb(XpbBuilder &dpb, const ConnectionParams &params)
{
    dpb.string(isc_dpb_user_name, params.user);
    dpb.string(isc_dpb_password, params.password);
    dpb.string(isc_dpb_sql_role_name, params.role);
    dpb.string(isc_dpb_lc_ctype, params.charset);
    dpb.integer(isc_dpb_sql_dialect, params.dialect);
    // A file path names no server, so the network client can only refuse it, yet it first
    // works out a password exchange: a few milliseconds on every embedded attachment. The
    // local server stays the fallback when the file is held by one.
    if (params.database.startsWith(QLatin1Char('/')))
        dpb.string(isc_dpb_config, QStringLiteral("Providers=Engine12,Loopback"));
}

} // namespace

Attachment::Attachment() : d(std::make_shared<detail::AttachmentData>()) {}

Attachment::~Attachment()
{
    // Copies of the shared pointer from data() may outlive this object, so the connection is ended
    // here and not left to the last owner.
    if (d)
        d->release();
}

Attachment::Attachment(Attachment &&other) noexcept : d(std::move(other.d))
{
    // The other methods use d without a null check, so the source gets fresh data and becomes an
    // ordinary unattached object.
    other.d = std::make_shared<detail::AttachmentData>();
}

Attachment &Attachment::operator=(Attachment &&other) noexcept
{
    // Without this test a self-move would end its own connection.
    if (this != &other) {
        d->release();
        d = std::move(other.d);
        other.d = std::make_shared<detail::AttachmentData>();
    }
    return *this;
}

void Attachment::attach(const ConnectionParams &params)
{
    // The earlier connection is gone even if the new one fails. In that case the object stays
    // unattached and params() still returns the earlier values, since they are replaced only after
    // the check.
    detach();
    XpbBuilder dpb(IXpbBuilder::DPB);
    fillDpb(dpb, params);
    const unsigned length = dpb.length();
    const unsigned char *buffer = dpb.buffer();
    detail::Status status;
    IAttachment *att =
        dispatcher()->attachDatabase(&status, params.database.toUtf8().constData(), length, buffer);
    status.check();
    d->params = params;
    d->att.reset(att);
    d->lost = false;
}

void Attachment::create(const ConnectionParams &params)
{
    detach();
    XpbBuilder dpb(IXpbBuilder::DPB);
    fillDpb(dpb, params);
    dpb.integer(isc_dpb_page_size, params.pageSize);
    // Sets the default character set of the new database; the one added in fillDpb applies to this
    // connection.
    dpb.string(isc_dpb_set_db_charset, params.charset);
    const unsigned length = dpb.length();
    const unsigned char *buffer = dpb.buffer();
    detail::Status status;
    IAttachment *att =
        dispatcher()->createDatabase(&status, params.database.toUtf8().constData(), length, buffer);
    status.check();
    d->params = params;
    d->att.reset(att);
    d->lost = false;
}

void Attachment::detach()
{
    d->release();
}

void Attachment::dropDatabase()
{
    detail::Status status;
    // Called only for its exception when nothing is attached.
    d->handle();
    d->att.finish(status, [](IAttachment *a, CheckStatusWrapper *s) { a->dropDatabase(s); });
    d->check(status);
}

bool Attachment::isAttached() const
{
    return bool(d->att);
}

bool Attachment::isConnected()
{
    if (!d->att || d->lost)
        return false;
    detail::Status status;
    d->att->ping(&status);
    if (status.failed()) {
        // A failed ping sticks: later calls return false without asking the engine, until attach
        // or create clears the flag.
        d->lost = true;
        return false;
    }
    return true;
}

const ConnectionParams &Attachment::params() const
{
    return d->params;
}

int Attachment::dialect() const
{
    return d->params.dialect;
}

QString Attachment::engineVersion(Transaction &transaction)
{
    return queryValue(transaction, QStringLiteral("select rdb$get_context('SYSTEM', "
                                                  "'ENGINE_VERSION') from rdb$database"))
        .toString();
}

QString Attachment::engineVersion()
{
    TransactionOptions options;
    options.readOnly = true;
    Transaction transaction(*this, options);
    return engineVersion(transaction);
}

std::int64_t Attachment::attachmentId(Transaction &transaction)
{
    return queryValue(transaction, QStringLiteral("select current_connection from rdb$database"))
        .toInt64();
}

std::int64_t Attachment::execute(Transaction &transaction, const QString &sql,
                                 const std::vector<Value> &params)
{
    Statement statement(*this, transaction, sql);
    statement.setValues(params);
    return statement.execute();
}

void Attachment::executeImmediate(Transaction &transaction, const QString &sql)
{
    detail::Status status;
    // Length 0 tells the engine that the SQL text is null-terminated. The four null pointers mean
    // no input or output message, so parameters cannot be passed this way.
    d->handle()->execute(&status, transaction.data()->handle(), 0, sql.toUtf8().constData(),
                         unsigned(d->params.dialect), nullptr, nullptr, nullptr, nullptr);
    d->check(status, sql);
}

Value Attachment::queryValue(Transaction &transaction, const QString &sql,
                             const std::vector<Value> &params)
{
    Statement statement(*this, transaction, sql);
    statement.setValues(params);
    ResultSet rows = statement.openCursor();
    // Fetches at most one row. A NULL in the first column and a query without rows look the same
    // to the caller.
    return rows.fetchNext() ? rows.value(0) : Value();
}

std::vector<Value> Attachment::queryColumn(Transaction &transaction, const QString &sql,
                                           const std::vector<Value> &params)
{
    Statement statement(*this, transaction, sql);
    statement.setValues(params);
    ResultSet rows = statement.openCursor();
    std::vector<Value> values;
    while (rows.fetchNext())
        values.push_back(rows.value(0));
    return values;
}

QString quoteIdentifier(const QString &name)
{
    // Unquoted names are folded to upper case by the engine, so Note must become "Note" to keep
    // its spelling, while NOTE_ID passes unchanged. An embedded quote is doubled: a"b becomes
    // "a""b".
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool cancelOperation(Attachment &attachment) noexcept
{
    try {
        const std::shared_ptr<detail::AttachmentData> &d = attachment.data();
        if (!d || !d->att || d->lost)
            return false;
        detail::Status status;
        d->att->cancelOperation(&status, fb_cancel_raise);
        // True means that the engine accepted the request, not that the running statement has
        // already ended. A failure here does not set the lost flag.
        return !status.failed();
    } catch (...) {
        return false;
    }
}

} // namespace fb
