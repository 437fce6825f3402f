/*
 * Connects the report core to its surroundings by registering object classes and handing over a
 * text measurer, an older-file reader and a busy-cursor callback.
 */
#include "reportwriter/ReportWriterInstall.h"

#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwOlderFiles.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/frmKqbSetup.h"
#include "reportwriter/kzwFontMeasure.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/kzwReportDialog.h"

#include <QGuiApplication>
#include <memory>

void InstallReportWriter()
{
    RegisterKzwObjectClasses();
    SetTextMeasure(std::make_shared<TkzwFontMeasure>());
    TkzwReport::SetOlderFileReader(OpenReport);
    InstallKqbSetup();
    InstallReportDialog();
    InstallKzwReportPack();
    // Qt stacks override cursors, so each true call needs a matching false one.
    TkzwReport::SetBusyCursor([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}
