#pragma once

// The demo office's rows of the later subsystems, one loader per group, each run by loadDemoData
// after the members, money and processes are in place (in its own transaction).

#include "schema/DatabaseBuilder.h"

namespace schema::demo {

/// Stewards with months owed, division representatives and the gift catalogue with its stock.
void loadDemoStewards(fb::Attachment &attachment, const DemoOptions &options);

} // namespace schema::demo
