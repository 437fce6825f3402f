#pragma once

// Keeps a database open between connections that follow each other. The engine closes a
// database when its last attachment goes, and opening it again costs several times what an
// attachment to an open database costs; the login's check connections and the main connection
// are made one after the other that way. While a hold is in force, a connection that closes
// hands its attachment to the hold instead of detaching it, and a connection that opens with the
// same parameters (database, user, password, role, dialect, character set) takes a held one over
// instead of attaching again: the login's technical check and the main connection sign in alike,
// so the main connection goes on with the check's attachment. The hold keeps the latest one of
// each set of parameters and detaches what is left when it ends.

#include <memory>
#include <vector>

namespace fb {
class Attachment;
struct ConnectionParams;
} // namespace fb

class TAttachmentHold
{
public:
    TAttachmentHold();
    /// Detaches what it holds; the hold that was in force before it is in force again.
    ~TAttachmentHold();
    TAttachmentHold(const TAttachmentHold &) = delete;
    TAttachmentHold &operator=(const TAttachmentHold &) = delete;

    /// The hold in force, or nullptr.
    static TAttachmentHold *Current();
    /// Takes over a live attachment (one held before with the same parameters is detached
    /// then). False, leaving `attachment` alone, when it holds nothing.
    bool Take(fb::Attachment &attachment);
    /// Moves a held attachment made with `params` that is still connected into `into`; false,
    /// leaving `into` alone, when there is none. A held one found lost is detached.
    bool Reuse(const fb::ConnectionParams &params, fb::Attachment &into);
    bool Holds() const;

private:
    std::vector<std::unique_ptr<fb::Attachment>> m_held;
    TAttachmentHold *m_outer = nullptr;
};
