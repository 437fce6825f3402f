/*
 * Lends open attachments from one connection to the next: Take stores the one a closing connection
 * gives up, and Reuse passes it on to a connection with equal parameters. Take replaces an entry
 * with equal parameters, so m_held has at most one per set. Holds nest through g_currentHold and
 * m_outer and must end in the reverse order of their creation, since each destructor restores the
 * hold its constructor found.
 */
#include "platform/sql/AttachmentHold.h"

#include "platform/fb/Attachment.h"

namespace {
TAttachmentHold *g_currentHold = nullptr;

bool sameParams(const fb::ConnectionParams &a, const fb::ConnectionParams &b)
{
    return a.database == b.database && a.user == b.user && a.password == b.password &&
           a.role == b.role && a.dialect == b.dialect && a.charset == b.charset;
}
} // namespace

TAttachmentHold::TAttachmentHold() : m_outer(g_currentHold)
{
    g_currentHold = this;
}

TAttachmentHold::~TAttachmentHold()
{
    g_currentHold = m_outer;
    // The attachment's own destructor detaches it and swallows what a lost one raises.
    m_held.clear();
}

TAttachmentHold *TAttachmentHold::Current()
{
    return g_currentHold;
}

bool TAttachmentHold::Take(fb::Attachment &attachment)
{
    if (!attachment.isAttached())
        return false;
    // The new one is kept before the old one goes, so the database never has none.
    std::unique_ptr<fb::Attachment> previous;
    for (auto &held : m_held)
        if (sameParams(held->params(), attachment.params())) {
            previous = std::move(held);
            held = std::make_unique<fb::Attachment>(std::move(attachment));
            return true;
        }
    m_held.push_back(std::make_unique<fb::Attachment>(std::move(attachment)));
    return true;
}

bool TAttachmentHold::Reuse(const fb::ConnectionParams &params, fb::Attachment &into)
{
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (!sameParams((*it)->params(), params))
            continue;
        // Taken out of the list before it is tested, so the entry is gone either way: a lost
        // attachment is destroyed with `held` on return.
        std::unique_ptr<fb::Attachment> held = std::move(*it);
        m_held.erase(it);
        if (!held->isConnected())
            return false;
        into = std::move(*held);
        return true;
    }
    return false;
}

bool TAttachmentHold::Holds() const
{
    for (const auto &held : m_held)
        if (held->isAttached())
            return true;
    return false;
}
