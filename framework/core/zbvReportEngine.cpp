/*
 * Keeps one program-wide engine pointer, null until set; SetReportEngine hands back the old
 * pointer, so a caller can restore it later.
 */
#include "framework/core/zbvReportEngine.h"

#include "framework/core/PrinterRouting.h"

IzbvReportEngine::~IzbvReportEngine() = default;
TzbvPrinter::~TzbvPrinter() = default;

namespace {
IzbvReportEngine *installedEngine = nullptr;
}

IzbvReportEngine *ReportEngine()
{
    return installedEngine;
}

IzbvReportEngine *SetReportEngine(IzbvReportEngine *engine)
{
    IzbvReportEngine *previous = installedEngine;
    installedEngine = engine;
    return previous;
}
