#pragma once

// The report launcher's rules sit below the tools that share them.
#include "framework/core/ReportLauncher.h"
