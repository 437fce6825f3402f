#pragma once

#include "controls/core/zbvImportExportFiler.h"
#include "controls/frmProgress.h"
#include "controls/zbvProgressPanel.h"

#include <QObject>
#include <QPointer>

/// Shows a filer's import progress on a progress panel the form embeds. Owned by the panel (a
/// child object), so it lives exactly as long as the panel does.
class ProgressPanelFilerProgress : public QObject, public TzbvFilerProgress
{
    Q_OBJECT

public:
    explicit ProgressPanelFilerProgress(TzbvProgressPanel *panel);

    TzbvProgressPanel *Panel() const { return m_panel; }

    void SetMax(int value) override;
    void SetCaption(const QString &caption) override;
    void SetComment(const QString &comment) override;
    void SetPosition(int value) override;
    void ProcessMessages() override;

private:
    QPointer<TzbvProgressPanel> m_panel;
};

/// Shows a filer's import progress in the shared progress dialog, which it creates and frees.
class ProgressDialogFilerProgress : public TzbvFilerProgress
{
public:
    /// The dialog sits over the window of the nearest widget among `owner` and its parents.
    explicit ProgressDialogFilerProgress(QObject *owner);
    ~ProgressDialogFilerProgress() override;
    ProgressDialogFilerProgress(const ProgressDialogFilerProgress &) = delete;
    ProgressDialogFilerProgress &operator=(const ProgressDialogFilerProgress &) = delete;

    TfrmProgress *Dialog() const { return m_dialog; }

    void SetMax(int value) override;
    void SetCaption(const QString &caption) override;
    void SetComment(const QString &comment) override;
    void SetPosition(int value) override;
    void Show() override;
    void ProcessMessages() override;

private:
    QPointer<TfrmProgress> m_dialog;
};

/// Makes every filer import without a ProgressPanel show the shared progress dialog. The
/// program calls it once at start-up.
void UseProgressDialogForFilers();

/// Lets `filer` show its progress on `panel` (nullptr: no panel), through the panel's one adapter.
void SetFilerProgressPanel(TzbvImportExportFiler *filer, TzbvProgressPanel *panel);
