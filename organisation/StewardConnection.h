#pragma once

// The connection the steward, representatives and gift windows write and read their own rows
// through.

namespace fb {
class Attachment;
}

namespace organisation {

/// The attachment of the main database's update connection (the main connection itself when it
/// has none). Raises when the main database is not open.
fb::Attachment &StewardUpdateAttachment();

} // namespace organisation
