#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

namespace fb {

/// Writes a backup of the database `params` names into `backupFile` on this machine through
/// the engine's backup service. A plain path is backed up by the engine inside this process
/// (the database may be open here meanwhile); "host:path" goes through that server's service
/// manager and the backup travels back over the connection, so the file is written here, not on
/// the server. The file appears only once the backup is whole. Raises fb::Error when the service
/// refuses or fails, Exception when the file cannot be written.
void backupDatabase(const ConnectionParams &params, const QString &backupFile);

/// Turns forced writes of the database `params` names on or off: with them on, every page a
/// commit changes reaches the disk before the commit returns. Raises fb::Error when refused
/// (only the owner or the administrator may change it).
void setForcedWrites(const ConnectionParams &params, bool on);

} // namespace fb
