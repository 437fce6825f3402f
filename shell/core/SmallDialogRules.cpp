/*
 * Turns raw system figures and window sizes into the numbers, default flags and strings that small
 * dialogs show. The functions are independent and keep no state, so they can be called in any
 * order, and unknown input falls back to a plain value instead of failing.
 */
#include "shell/core/SmallDialogRules.h"

#include "platform/core/SysUtils.h"

#include <cmath>

namespace shell {

double FormPrintShrinkCoeff(int widthPx, int heightPx, bool landscape)
{
    const int extent = landscape ? heightPx : widthPx;
    // An extent of 770 still gives 1.0, while 1539 gives 1540 / 770 = 2.0: the coefficient grows
    // with the window. The cast keeps the fraction that integer division would lose.
    if (extent > FormPrintFullExtent)
        return double(extent + 1) / FormPrintFullExtent;
    return 1.0;
}

ReportHeaderDefaults ReportHeaderDefaultsFor(bool addedAutoHeader, int addedAutoHeaderType)
{
    ReportHeaderDefaults d;
    d.AddedAutoHeader = addedAutoHeader;
    // A type other than 0 or 1 leaves both run and new unset, and the two are never set together.
    d.HeaderOnRun = addedAutoHeader && addedAutoHeaderType == 0;
    d.HeaderOnNew = addedAutoHeader && addedAutoHeaderType == 1;
    return d;
}

QString ProcessorTypeText(quint32 processorType)
{
    if (processorType == 586)
        return QStringLiteral("Pentium");
    return QString::number(processorType);
}

QString SystemNameText(quint32 platformId, quint32 majorVersion, bool *keepDesigned)
{
    if (keepDesigned)
        *keepDesigned = false;
    switch (platformId) {
    case 0:
        return QStringLiteral("?");
    case 1:
        return QStringLiteral("Windows 95/98");
    case 2:
        switch (majorVersion) {
        case 3:
        case 4:
            return QStringLiteral("Windows NT");
        case 5:
            return QStringLiteral("Windows XP");
        case 6:
            return QStringLiteral("Windows Vista");
        case 7:
            return QStringLiteral("Windows 7");
        default:
            if (keepDesigned)
                *keepDesigned = true;
            return QString();
        }
    default:
        return QStringLiteral("?");
    }
}

QString RamText(quint64 totalBytes)
{
    const double mb = double(totalBytes) / (1024.0 * 1024.0);
    return FormatFloat(QStringLiteral("#,##0"), std::round(mb)) + QStringLiteral(" MB");
}

QString AvailableMemoryText(quint64 availableBytes, quint64 totalBytes)
{
    const quint64 availableKb = availableBytes / 1024;
    const quint64 totalKb = totalBytes / 1024;
    // A total below 1024 bytes becomes 0 KB, and the test then avoids a division by zero and shows
    // 0%.
    const double percent = totalKb ? double(availableKb) * 100.0 / double(totalKb) : 0.0;
    return FormatFloat(QStringLiteral("#,##0"), double(availableKb)) + QStringLiteral(" of ") +
           FormatFloat(QStringLiteral("#,##0"), double(totalKb)) + QStringLiteral(" KB (") +
           FormatFloat(QStringLiteral("0"), percent) + QStringLiteral("%)");
}

QString LoadText(quint32 memoryLoad)
{
    return FormatFloat(QStringLiteral("#,##0"), double(memoryLoad));
}

} // namespace shell
