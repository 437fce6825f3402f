#pragma once

// Kept apart from Attachment.h, which nearly every unit includes.

namespace fb {

class Attachment;

/// Asks the engine to stop the call `attachment` is running now; that call then raises fb::Error
/// (the engine's "operation was cancelled"). Meant for another thread than the one running the
/// call, which must not detach meanwhile. False when nothing was running to stop. Never throws.
bool cancelOperation(Attachment &attachment) noexcept;

} // namespace fb
