/*
 * Follows scanner input with a three-state machine, one timed character per call. Opening
 * characters lead from isOff through isWait to isFill, where the code is collected until "^" or a
 * slow gap ends it.
 */
#include "shell/core/BarcodeRecognizer.h"

namespace shell {

TBarcodeRecognizer::Result TBarcodeRecognizer::ProcessChar(QChar ch, qint64 nowMs)
{
    Result result;
    // Must be computed before FLastCharTime is overwritten, or every gap would be 0.
    const qint64 gap = nowMs - FLastCharTime;
    FLastCharTime = nowMs;

    switch (ScannerStatus) {
    case isOff:
        if (ch == QLatin1Char('~')) {
            ScannerStatus = isWait;
            result.swallow = true;
        } else if ((ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) &&
                   nowMs - LastScanTime < EnterAfterScanMs) {
            // Scanners end a code with Enter; it must not reach the control.
            result.swallow = true;
        }
        break;
    case isWait:
        if (ch != QLatin1Char('|')) {
            ScannerStatus = isOff;
        } else if (gap < StartGapMs) {
            ScannerStatus = isFill;
            FBarCodeString.clear();
            result.swallow = true;
        }
        break;
    case isFill:
        // Measured from the previous character, not the start: 200 ms continues the code, 201 ends
        // it.
        if (gap <= CharGapMs) {
            result.swallow = true;
            if (ch == QLatin1Char('^')) {
                ScannerStatus = isOff;
                // Opens the Enter window: after a scan at 1000, Enter is swallowed at 1431 but not
                // at 1432.
                LastScanTime = nowMs;
                result.scanned = true;
                result.code = FBarCodeString;
            } else {
                FBarCodeString += ch;
            }
        } else {
            // Too slow for a scanner: a person is typing.
            ScannerStatus = isOff;
            FBarCodeString.clear();
        }
        break;
    }
    return result;
}

// Leaves LastScanTime alone, so an Enter soon after a scan is still swallowed.
void TBarcodeRecognizer::Reset()
{
    ScannerStatus = isOff;
    FBarCodeString.clear();
}

} // namespace shell
