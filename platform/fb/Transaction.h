#pragma once

#include <memory>

namespace fb {

class Attachment;
namespace detail {
struct TransactionData;
}

/// How a transaction runs.
struct TransactionOptions
{
    enum class Isolation {
        ReadCommitted, ///< read committed, record version: sees committed rows at once
        Snapshot       ///< concurrency: sees the database as of its start
    };
    Isolation isolation = Isolation::ReadCommitted;
    /// Wait for a conflicting transaction to end; false raises a lock conflict at once.
    bool wait = false;
    /// Seconds to wait when `wait` is set (0: wait without limit).
    int lockTimeout = 0;
    bool readOnly = false;
};

/// A transaction guard: started by the constructor (or start()), rolled back by the destructor
/// unless committed or rolled back before. Raises fb::Error on failure. The attachment must
/// outlive the transaction.
class Transaction
{
public:
    explicit Transaction(Attachment &attachment, const TransactionOptions &options = {});
    /// Not started: call start() before use.
    Transaction(Attachment &attachment, const TransactionOptions &options, bool startNow);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    bool isActive() const;
    void commit();
    /// Commits and keeps the transaction (and its cursors) open.
    void commitRetaining();
    void rollback();
    const TransactionOptions &options() const;

    detail::TransactionData *data() const { return d.get(); }

private:
    std::unique_ptr<detail::TransactionData> d;
};

} // namespace fb
