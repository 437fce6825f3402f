#pragma once

// The printer helper sits below every tool that changes the paper.
#include "framework/core/zbvPrinterHelper.h"
