#pragma once

// The keystroke recogniser of bar-code scanners, apart from widgets and clocks. A scanner types a
// code as "~", "|", the code's characters and "^", quickly; a person typing the same characters is
// too slow to be taken for one. Times are milliseconds of any steady clock.

#include <QString>
#include <QtGlobal>

enum TScannerStatus { isOff, isWait, isFill };

namespace shell {

class TBarcodeRecognizer
{
public:
    /// The greatest gap between "~" and "|" of a scan (exclusive).
    static constexpr qint64 StartGapMs = 50;
    /// The greatest gap between characters of the code (inclusive).
    static constexpr qint64 CharGapMs = 200;
    /// An Enter this soon after a completed scan belongs to the scanner (5e-6 days).
    static constexpr qint64 EnterAfterScanMs = 432;

    struct Result
    {
        /// The character does not reach the focused control.
        bool swallow = false;
        /// A code was completed by this character.
        bool scanned = false;
        QString code;
    };

    TScannerStatus ScannerStatus = isOff;
    QString FBarCodeString;
    /// When the previous character came (ms); a very old time before the first.
    qint64 FLastCharTime = -1000000;
    /// When the last code was completed (ms).
    qint64 LastScanTime = -1000000;

    /// One typed character `ch` at `nowMs`.
    Result ProcessChar(QChar ch, qint64 nowMs);
    void Reset();
};

} // namespace shell
