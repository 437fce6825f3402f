#include "platform/sql/AttachmentHold.h"

#include "platform/fb/Attachment.h"

namespace {
TAttachmentHold *g_currentHold = nullptr;
} // namespace

TAttachmentHold::TAttachmentHold() : m_outer(g_currentHold)
{
    g_currentHold = this;
}

TAttachmentHold::~TAttachmentHold()
{
    g_currentHold = m_outer;
    // The attachment's own destructor detaches it and swallows what a lost one raises.
    m_held.reset();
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
    auto previous = std::move(m_held);
    m_held = std::make_unique<fb::Attachment>(std::move(attachment));
    previous.reset();
    return true;
}

bool TAttachmentHold::Holds() const
{
    return m_held && m_held->isAttached();
}
