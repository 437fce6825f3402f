#pragma once

// The client library's own attachment, with none of the program's layers, for the floors the
// benchmarks measure against: the embedded database at a path, as SYSDBA in UTF8, dialect 3.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDate>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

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

    /// A read-committed transaction (read-only when asked) that does not wait on locks, as the
    /// program's connections start theirs; the caller commits it.
    Firebird::ITransaction *start(bool readOnly = false)
    {
        const unsigned char write[] = {isc_tpb_version3, isc_tpb_read_committed,
                                       isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_write};
        const unsigned char read[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                      isc_tpb_nowait, isc_tpb_read};
        Firebird::ITransaction *t = readOnly ? att->startTransaction(&status, sizeof(read), read)
                                             : att->startTransaction(&status, sizeof(write), write);
        check(status);
        return t;
    }
    void commit(Firebird::ITransaction *t)
    {
        t->commit(&status);
        check(status);
    }
    /// Runs a statement without parameters or rows (SAVEPOINT, RELEASE ...) unprepared.
    void run(Firebird::ITransaction *t, const char *sql)
    {
        att->execute(&status, t, 0, sql, 3, nullptr, nullptr, nullptr, nullptr);
        check(status);
    }
};

/// Lets the engine leave written pages to the system's cache instead of writing each one through
/// to the disk at commit (forced writes off). A benchmark's database is a throwaway file: with
/// forced writes every commit waits for the disk, and on a shared machine that wait swings from
/// one run to the next by more than the program's whole share of the work, for the floor and
/// the program alike. Call it while nothing else is attached.
inline void writeThroughCache(const QString &database)
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IStatus *st = master->getStatus();
    Firebird::CheckStatusWrapper status{st};
    Firebird::IProvider *provider = master->getDispatcher();
    Firebird::IXpbBuilder *dpb =
        master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertInt(&status, isc_dpb_force_write, 0);
    Firebird::IAttachment *att =
        provider->attachDatabase(&status, database.toUtf8().constData(),
                                 dpb->getBufferLength(&status), dpb->getBuffer(&status));
    dpb->dispose();
    const bool failed = (status.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
    if (att)
        att->detach(&status);
    provider->release();
    st->dispose();
    if (failed)
        throw std::runtime_error("cannot turn forced writes off");
}

/// A statement prepared once on a bare attachment, its parameters and rows in message buffers
/// of the engine's own layout: setting a parameter writes its bytes, fetching a row leaves it
/// in the buffer unconverted. The floors' unit of work.
class BareStatement
{
public:
    BareStatement(BareAttachment &bare, Firebird::ITransaction *t, const char *sql) : m_bare(bare)
    {
        m_stmt = bare.att->prepare(&bare.status, t, 0, sql, 3,
                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        check(bare.status);
        m_inMeta = m_stmt->getInputMetadata(&bare.status);
        m_outMeta = m_stmt->getOutputMetadata(&bare.status);
        check(bare.status);
        m_in.assign(m_inMeta->getMessageLength(&bare.status) / 8 + 1, 0);
        m_out.assign(m_outMeta->getMessageLength(&bare.status) / 8 + 1, 0);
    }
    ~BareStatement()
    {
        m_inMeta->release();
        m_outMeta->release();
        m_stmt->free(&m_bare.status);
    }
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    /// An integer parameter (smallint, integer, bigint or a numeric's unscaled digits).
    void setInt(unsigned index, std::int64_t value)
    {
        unsigned char *p = param(index);
        switch (m_inMeta->getType(&m_bare.status, index) & ~1u) {
        case SQL_SHORT:
            *reinterpret_cast<std::int16_t *>(p) = std::int16_t(value);
            break;
        case SQL_LONG:
            *reinterpret_cast<std::int32_t *>(p) = std::int32_t(value);
            break;
        default:
            *reinterpret_cast<std::int64_t *>(p) = value;
            break;
        }
    }
    /// A numeric parameter from its hundredths (the money columns are numeric(18,2)).
    void setCents(unsigned index, std::int64_t cents)
    {
        std::int64_t value = cents;
        for (int scale = m_inMeta->getScale(&m_bare.status, index); scale < -2; ++scale)
            value *= 10;
        setInt(index, value);
    }
    /// A text parameter in the connection's character set (UTF-8).
    void setText(unsigned index, const QByteArray &text)
    {
        unsigned char *p = param(index);
        const unsigned length = m_inMeta->getLength(&m_bare.status, index);
        if ((m_inMeta->getType(&m_bare.status, index) & ~1u) == SQL_TEXT) {
            std::memset(p, ' ', length);
            std::memcpy(p, text.constData(), std::min<size_t>(length, size_t(text.size())));
            return;
        }
        const auto size = std::uint16_t(std::min<size_t>(length, size_t(text.size())));
        std::memcpy(p, &size, sizeof size);
        std::memcpy(p + sizeof size, text.constData(), size);
    }
    /// A date or timestamp parameter (midnight).
    void setDate(unsigned index, QDate date)
    {
        unsigned char *p = param(index);
        const ISC_DATE day = m_bare.util->encodeDate(unsigned(date.year()), unsigned(date.month()),
                                                     unsigned(date.day()));
        if ((m_inMeta->getType(&m_bare.status, index) & ~1u) == SQL_TYPE_DATE) {
            std::memcpy(p, &day, sizeof day);
        } else {
            const ISC_TIMESTAMP stamp{day, 0};
            std::memcpy(p, &stamp, sizeof stamp);
        }
    }
    /// A text blob parameter: the blob is written in `t` first, as the program's layer does.
    void setBlobText(unsigned index, Firebird::ITransaction *t, const QByteArray &text)
    {
        ISC_QUAD id{};
        Firebird::IBlob *blob = m_bare.att->createBlob(&m_bare.status, t, &id, 0, nullptr);
        check(m_bare.status);
        blob->putSegment(&m_bare.status, unsigned(text.size()), text.constData());
        blob->close(&m_bare.status);
        check(m_bare.status);
        std::memcpy(param(index), &id, sizeof id);
    }
    void setNull(unsigned index)
    {
        *reinterpret_cast<short *>(in() + m_inMeta->getNullOffset(&m_bare.status, index)) = -1;
    }

    /// Runs it once; a RETURNING row lands in the output buffer.
    void execute(Firebird::ITransaction *t)
    {
        m_stmt->execute(&m_bare.status, t, m_inMeta, in(), m_outMeta, out());
        check(m_bare.status);
    }
    /// The rows the last run changed, as the engine counts them.
    std::uint64_t affected()
    {
        const std::uint64_t n = m_stmt->getAffectedRecords(&m_bare.status);
        check(m_bare.status);
        return n;
    }
    /// Opens its cursor and fetches every row into the output buffer; returns the rows.
    int fetchAll(Firebird::ITransaction *t)
    {
        Firebird::IResultSet *cursor =
            m_stmt->openCursor(&m_bare.status, t, m_inMeta, in(), m_outMeta, 0);
        check(m_bare.status);
        int rows = 0;
        while (cursor->fetchNext(&m_bare.status, out()) == Firebird::IStatus::RESULT_OK)
            ++rows;
        check(m_bare.status);
        cursor->close(&m_bare.status);
        check(m_bare.status);
        return rows;
    }
    /// The bytes of an output column of the last row fetched.
    const unsigned char *column(unsigned index)
    {
        return out() + m_outMeta->getOffset(&m_bare.status, index);
    }
    bool isNull(unsigned index)
    {
        return *reinterpret_cast<const short *>(out() +
                                                m_outMeta->getNullOffset(&m_bare.status, index));
    }
    /// An integer output column of the last row fetched (integer or bigint, unscaled).
    std::int64_t intAt(unsigned index)
    {
        const unsigned char *p = column(index);
        switch (m_outMeta->getType(&m_bare.status, index) & ~1u) {
        case SQL_SHORT:
            return *reinterpret_cast<const std::int16_t *>(p);
        case SQL_LONG:
            return *reinterpret_cast<const std::int32_t *>(p);
        default:
            return *reinterpret_cast<const std::int64_t *>(p);
        }
    }
    /// A text output column of the last row fetched (char or varchar), its bytes as stored.
    QByteArray textAt(unsigned index)
    {
        if (isNull(index))
            return {};
        const unsigned char *p = column(index);
        if ((m_outMeta->getType(&m_bare.status, index) & ~1u) == SQL_VARYING) {
            std::uint16_t size = 0;
            std::memcpy(&size, p, sizeof size);
            return QByteArray(reinterpret_cast<const char *>(p + sizeof size), size);
        }
        return QByteArray(reinterpret_cast<const char *>(p),
                          m_outMeta->getLength(&m_bare.status, index));
    }
    /// The output column of that alias; raises when there is none.
    unsigned columnOf(const char *alias)
    {
        const unsigned count = m_outMeta->getCount(&m_bare.status);
        for (unsigned i = 0; i < count; ++i)
            if (std::strcmp(m_outMeta->getAlias(&m_bare.status, i), alias) == 0)
                return i;
        throw std::runtime_error(std::string("no column ") + alias);
    }
    /// Copies an output column's bytes into a parameter of the same type (a value read back
    /// written again, as the undo log does).
    void copyTo(BareStatement &target, unsigned from, unsigned to)
    {
        if (isNull(from)) {
            target.setNull(to);
            return;
        }
        const unsigned length = std::min(m_outMeta->getLength(&m_bare.status, from),
                                         target.m_inMeta->getLength(&m_bare.status, to));
        std::memcpy(target.param(to), column(from), length);
    }
    Firebird::IMessageMetadata *outputMetadata() const { return m_outMeta; }

private:
    unsigned char *in() { return reinterpret_cast<unsigned char *>(m_in.data()); }
    unsigned char *out() { return reinterpret_cast<unsigned char *>(m_out.data()); }
    /// The parameter's bytes, its null flag cleared.
    unsigned char *param(unsigned index)
    {
        *reinterpret_cast<short *>(in() + m_inMeta->getNullOffset(&m_bare.status, index)) = 0;
        return in() + m_inMeta->getOffset(&m_bare.status, index);
    }

    BareAttachment &m_bare;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<std::int64_t> m_in;
    std::vector<std::int64_t> m_out;
};

} // namespace bench
