#pragma once

// The process runner window: never shown, it lives for one scan (at start-up or from
// "Processes..."), reminds of or offers each due definition and runs one by selecting it on its
// kind's list form and starting the form's run.

#include "platform/ui/Forms.h"
#include "processes/core/ProcessRunner.h"

class TCustomListChoiceEntryForm;

/// What a kind's list form offers the runner: the run of one definition by its code, the same
/// as its run button.
class IProcessListForm
{
public:
    virtual ~IProcessListForm();
    virtual void run(const QString &code) = 0;
};

/// The runner. The main window makes one per scan, sets NotifyIfNothing for the menu command
/// and calls ScanProcesses; the form frees itself at the end of the scan.
class TProcessForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(bool NotifyIfNothing READ NotifyIfNothing WRITE SetNotifyIfNothing)

public:
    explicit TProcessForm(QWidget *AOwner = nullptr);

    bool NotifyIfNothing() const { return FNotifyIfNothing; }
    void SetNotifyIfNothing(bool Value) { FNotifyIfNothing = Value; }
    bool HasProcesses = false;

    /// The scan; errors of a run end it and reach the application's error display.
    Q_INVOKABLE void ScanProcesses();
    /// The scan without the error guard (tests and callers that handle errors themselves).
    void ScanProcessesUnguarded();

    /// Today and the role, for tests; the clock and the database's role when unset.
    std::function<TDateTime()> Today;
    QString CurrentRole;

private:
    bool FNotifyIfNothing = false;
};

/// Opens or finds a list form of `formClass`, selects the definition `key` ("Record missing"),
/// finds the component `buttonName` ignoring case ("Target Button is missing.") and runs it: the
/// form's run(key) where it offers one, else a click. A silent abort of the run is swallowed. A
/// form made here is freed afterwards; an open one stays open with the definition selected.
void RunTargetForm(const QString &formClass, const QString &key, const QString &buttonName);

/// Registers the runner window by class name.
void InstallProcessRunner();
