#pragma once

// The demo office's rows of the later subsystems, one loader per group, each run by loadDemoData
// after the members, money and processes are in place (in its own transaction).

#include "schema/DatabaseBuilder.h"

namespace schema::demo {

void loadDemoGrievances(fb::Attachment &attachment, const DemoOptions &options);

} // namespace schema::demo
