#pragma once

// Draws the class reports' runs (dispatch/core/ClassReportLayout) on any paint device.

#include "dispatch/core/ClassReportLayout.h"

#include <functional>

class QPainter;

/// Paints each run: its header, then one detail line per row, starting a new sheet (NewSheet)
/// before every run after the first and whenever the lines reach `PageHeight` (inches), where
/// the header repeats. `Dpi` is the device's resolution.
void PaintReportRuns(QPainter &Painter, double Dpi, double PageHeight,
                     const QList<dispatch::education::ReportPage> &Pages,
                     const dispatch::education::ReportRows &Rows,
                     const std::function<void()> &NewSheet);
