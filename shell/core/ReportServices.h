#pragma once

// The report engines' interfaces sit below the tools that fill them in.
#include "framework/core/ReportServices.h"
