#pragma once

// The arithmetic and texts of the main window's small dialogs, apart from widgets.

#include <QString>
#include <QtGlobal>

namespace shell {

/// The window extent (in pixels) that prints at full size on a page.
inline constexpr int FormPrintFullExtent = 770;

/// How much a captured window is shrunk to fit the page: 1, or (extent + 1) / 770 when the
/// extent exceeds 770. The extent is the width, or the height for landscape.
double FormPrintShrinkCoeff(int widthPx, int heightPx, bool landscape);

/// The header check boxes' start values of the Custom Reports dialog.
struct ReportHeaderDefaults
{
    bool AddedAutoHeader = false;
    bool HeaderOnRun = false;
    bool HeaderOnNew = false;
};
ReportHeaderDefaults ReportHeaderDefaultsFor(bool addedAutoHeader, int addedAutoHeaderType);

/// System Information texts.
/// "Pentium" for 586, else the number.
QString ProcessorTypeText(quint32 processorType);
/// The system name for the platform id and major version; empty when the label keeps its
/// designed text.
QString SystemNameText(quint32 platformId, quint32 majorVersion, bool *keepDesigned = nullptr);
/// Total physical memory in MB, rounded: "#,##0" + " MB".
QString RamText(quint64 totalBytes);
/// available KB + " of " + total KB + " KB (" + percent + "%)".
QString AvailableMemoryText(quint64 availableBytes, quint64 totalBytes);
/// "#,##0".
QString LoadText(quint32 memoryLoad);

} // namespace shell
