#pragma once

// What the framework needs of the report engine, which the reports subsystem installs at
// start-up. Without an engine, report files can be neither designed nor previewed.

#include <QString>

/// The report engine's services used by the record picker's Print button.
class IzbvReportEngine
{
public:
    virtual ~IzbvReportEngine();

    /// The standard report folder, with a trailing separator.
    virtual QString ReportFolder() const = 0;
    /// Opens the report file in the designer on the main window's report; a new blank report of
    /// that name when `NewReport`. The component named `SubtitleLabelName` gets `Subtitle`.
    virtual void Design(const QString &FileName, const QString &SubtitleLabelName,
                        const QString &Subtitle, bool NewReport) = 0;
    /// Loads the report file, sets the subtitle component and previews it.
    virtual void Preview(const QString &FileName, const QString &SubtitleLabelName,
                         const QString &Subtitle) = 0;
};

/// The installed engine (not owned), or nullptr.
IzbvReportEngine *ReportEngine();
/// Installs the engine (nullptr removes it); returns the previous one.
IzbvReportEngine *SetReportEngine(IzbvReportEngine *engine);
