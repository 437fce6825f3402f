#pragma once

// A demo office of a million members for the benchmarks: the small office as loadDemoData makes
// it, and further members added in bulk. Tests never use it.

#include "schema/DatabaseBuilder.h"

namespace schema::demo {

/// Adds members `options.members` + 1 .. `totalMembers` to a database that loadDemoData filled
/// with `options`: names drawn from about 20 000 surnames (their sound-alike codes through
/// `options.soundCode`), the small office's divisions, statuses and places. One transaction;
/// the MEMBER indexes no constraint owns are switched off during the load and rebuilt after it.
/// Raises fb::Error.
void addBulkMembers(fb::Attachment &attachment, const DemoOptions &options, int totalMembers);

} // namespace schema::demo
