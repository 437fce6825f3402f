#pragma once

// Private to platform/fb: the only place outside this folder's .cpp files that sees the
// client library's headers.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <firebird/Interface.h>

namespace fb::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();

/// A status object owned for the duration of one call sequence.
class Status
{
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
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
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

struct AttachmentData
{
    ConnectionParams params;
    Firebird::IAttachment *att = nullptr;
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
    void release();
};

struct TransactionData
{
    std::shared_ptr<AttachmentData> attachment;
    TransactionOptions options;
    Firebird::ITransaction *tra = nullptr;
    Firebird::ITransaction *handle() const;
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
    const Column &col(int index) const;
    bool isNull(int index) const
    {
        const Column &c = col(index);
        return *reinterpret_cast<const short *>(buffer + c.nullOffset) != 0;
    }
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
