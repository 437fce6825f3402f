#pragma once

// What the member window needs of the documents subsystem's scanner and of the desktop: a scan
// into a file, and opening a stored document with the program the desktop associates with it.
// The documents subsystem installs the scanner at start-up; until then scanning says "Feature
// not enabled".

#include <QString>

#include <functional>

namespace members {

/// One scan of a credential document.
struct TScanRequest
{
    /// The database the scan dialog records against.
    QString DatabaseName;
    bool AllowColor = true;
    bool Silent = false;
};

struct ScannerServices
{
    /// Runs the scan dialog; the path of the scanned file, empty when nothing was scanned.
    /// The caller moves the file into storage.
    std::function<QString(const TScanRequest &Request)> Scan;
    /// Opens a stored document with the desktop's program for it (the member window's default
    /// when empty).
    std::function<void(const QString &Path)> OpenDocument;
};

/// Installs the services (empty slots: the defaults).
void SetScannerServices(ScannerServices Services);
const ScannerServices &GetScannerServices();
/// Runs the installed scanner; raises "Feature not enabled" without one.
QString ScanDocument(const TScanRequest &Request);

} // namespace members
