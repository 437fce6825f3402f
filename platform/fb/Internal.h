#pragma once

// Private to platform/fb: the only place outside this folder's .cpp files that sees the
// client library's headers.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <firebird/Interface.h>

#include <utility>

namespace fb::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();

/// Owns one reference to a reference-counted interface of the client library (provider,
/// attachment, transaction, statement, cursor, blob, message metadata and its builder) and
/// releases it in its destructor. Movable, not copyable.
///
/// The calls that end an object (detach, commit, rollback, free, close, cancel) let go of the
/// interface themselves when they succeed and leave it to the caller when they fail: finish()
/// runs such a call and keeps the reference only when the call failed.
template <class T> class Ref
{
public:
    Ref() = default;
    /// Takes over a reference the client library handed out.
    explicit Ref(T *adopted) noexcept : m_ptr(adopted) {}
    ~Ref() { reset(); }
    Ref(Ref &&other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    Ref &operator=(Ref &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_ptr = std::exchange(other.m_ptr, nullptr);
        }
        return *this;
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    /// A further reference to an interface someone else holds.
    static Ref share(T *held)
    {
        if (held)
            held->addRef();
        return Ref(held);
    }

    T *get() const noexcept { return m_ptr; }
    T *operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    /// Releases the reference held (if any) and holds `adopted` instead.
    void reset(T *adopted = nullptr) noexcept
    {
        if (m_ptr)
            m_ptr->release();
        m_ptr = adopted;
    }

    /// Runs `end(interface, status)`, a call that ends the object. On success the interface is
    /// gone and this owner is empty; on failure it still holds the reference.
    template <class Status, class End> void finish(Status &status, End end)
    {
        if (!m_ptr)
            return;
        end(m_ptr, &status);
        if (!status.failed())
            m_ptr = nullptr;
    }

private:
    T *m_ptr = nullptr;
};

/// Owns a disposable object of the client library (status vector, parameter-block builder) and
/// disposes it in its destructor. Not copyable.
template <class T> class Disposable
{
public:
    explicit Disposable(T *adopted) noexcept : m_ptr(adopted) {}
    ~Disposable()
    {
        if (m_ptr)
            m_ptr->dispose();
    }
    Disposable(const Disposable &) = delete;
    Disposable &operator=(const Disposable &) = delete;

    T *get() const noexcept { return m_ptr; }
    T *operator->() const noexcept { return m_ptr; }

private:
    T *m_ptr;
};

/// A status object owned for the duration of one call sequence.
class Status
{
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status.get()) {}
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void clear() { m_wrapper.init(); }
    /// Builds the exception for the current error.
    Error error(const QString &sql = {}) const;
    /// Raises fb::Error if the last call failed.
    void check(const QString &sql = {}) const
    {
        if (failed())
            throw error(sql);
    }

private:
    Disposable<Firebird::IStatus> m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

/// Builds a parameter block (attachment or transaction); raises fb::Error on failure.
class XpbBuilder
{
public:
    explicit XpbBuilder(unsigned kind);
    /// Inserts a string item; an empty value is left out.
    void string(unsigned char tag, const QString &value);
    void integer(unsigned char tag, int value);
    void tag(unsigned char tag);
    unsigned length();
    const unsigned char *buffer();

private:
    Disposable<Firebird::IXpbBuilder> m_builder;
};

struct AttachmentData
{
    ConnectionParams params;
    Ref<Firebird::IAttachment> att;
    /// Set when an error said the attachment is gone.
    bool lost = false;

    ~AttachmentData();
    Firebird::IAttachment *handle() const;
    /// Raises the status's error and remembers a lost connection.
    [[noreturn]] void raise(const Status &status, const QString &sql = {});
    void check(const Status &status, const QString &sql = {})
    {
        if (status.failed())
            raise(status, sql);
    }
    /// Detaches; a detach that fails (lost connection) only lets go of the interface.
    void release();
};

struct TransactionData
{
    std::shared_ptr<AttachmentData> attachment;
    TransactionOptions options;
    Ref<Firebird::ITransaction> tra;
    Firebird::ITransaction *handle() const;
    /// Rolls back; a rollback that fails (lost connection) only lets go of the interface.
    void release();
};

/// Decodes one message buffer laid out by the engine's metadata.
struct RowData
{
    struct Column
    {
        unsigned sqlType;
        int scale;
        int subType;
        unsigned charset;
        unsigned offset;
        unsigned nullOffset;
        unsigned length;
        int charLength;
    };
    std::vector<ColumnInfo> info;
    std::vector<Column> columns;
    std::vector<std::int64_t> storage;
    unsigned char *buffer = nullptr;
    std::shared_ptr<AttachmentData> attachment;
    TransactionData *transaction = nullptr;
    bool trimChar = false;
    bool hasRow = false;
    QString sql;

    /// Lays out the buffer for `meta`.
    void setup(Firebird::IMessageMetadata *meta);
    /// Lays out the buffer as `other` is laid out (a cursor of a statement described once).
    void setupLike(const RowData &other);
    /// The column at `index` of the current row; raises for a bad index or when no row is
    /// there. Inline: it guards every value read.
    const Column &col(int index) const
    {
        if (index < 0 || index >= int(columns.size()) || !hasRow) [[unlikely]]
            noColumn(index);
        return columns[std::size_t(index)];
    }
    [[noreturn]] void noColumn(int index) const;
    bool isNull(const Column &c) const
    {
        return *reinterpret_cast<const short *>(buffer + c.nullOffset) != 0;
    }
    bool isNull(int index) const { return isNull(col(index)); }
    Value value(int index) const;
    QString text(const Column &c) const;
    QByteArray readBlob(const ISC_QUAD &id) const;
};

/// Describes `meta` as ColumnInfo records.
std::vector<ColumnInfo> describe(Firebird::IMessageMetadata *meta);
QDate decodeDate(ISC_DATE date);
QTime decodeTime(ISC_TIME time);
ISC_DATE encodeDate(QDate date);
ISC_TIME encodeTime(QTime time);

} // namespace fb::detail
