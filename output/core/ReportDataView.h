#pragma once

// The report data views sit below the report writer that offers them.
#include "framework/core/ReportDataView.h"
