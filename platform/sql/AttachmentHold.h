#pragma once

// Keeps a database open between connections that follow each other. The engine closes a
// database when its last attachment goes, and opening it again costs several times what an
// attachment to an open database costs; the login's check connections and the main connection
// are made one after the other that way. While a hold is in force, a connection that closes
// hands its attachment to the hold instead of detaching it; the hold keeps the latest one only
// and detaches it when it ends.

#include <memory>

namespace fb {
class Attachment;
}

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
    /// Takes over a live attachment (the one held before is detached then). False, leaving
    /// `attachment` alone, when it holds nothing.
    bool Take(fb::Attachment &attachment);
    bool Holds() const;

private:
    std::unique_ptr<fb::Attachment> m_held;
    TAttachmentHold *m_outer = nullptr;
};
