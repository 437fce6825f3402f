#include "output/ReportManager.h"

// The edition adds no behaviour of its own to the report manager yet.
