#pragma once

// The machine's printer system is a platform service.
#include "platform/core/PrinterSystem.h"
