#include "reportwriter/ReportWriterInstall.h"

#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/kzwFontMeasure.h"

#include <memory>

void InstallReportWriter()
{
    RegisterKzwObjectClasses();
    SetTextMeasure(std::make_shared<TkzwFontMeasure>());
}
