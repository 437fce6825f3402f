/*
 * Connects import filers to two kinds of progress display, an embedded panel or a separate dialog.
 * Both adapters forward the filer's calls through a QPointer, so calls that arrive after the
 * display is gone do nothing. UseProgressDialogForFilers registers a factory for the dialog kind,
 * while SetFilerProgressPanel attaches a panel to one filer and detaches it when the panel's
 * adapter dies.
 */
#include "controls/FilerProgress.h"

#include "controls/frmProgress.h"
#include "controls/zbvProgressPanel.h"
#include "platform/ui/Forms.h"

#include <QWidget>

ProgressPanelFilerProgress::ProgressPanelFilerProgress(TzbvProgressPanel *panel)
    : QObject(panel), m_panel(panel)
{
}

void ProgressPanelFilerProgress::SetMax(int value)
{
    if (m_panel)
        m_panel->SetMax(value);
}

void ProgressPanelFilerProgress::SetCaption(const QString &caption)
{
    if (m_panel)
        m_panel->SetCaption(caption);
}

void ProgressPanelFilerProgress::SetComment(const QString &comment)
{
    if (m_panel)
        m_panel->SetComment(comment);
}

void ProgressPanelFilerProgress::SetPosition(int value)
{
    if (m_panel)
        m_panel->SetPosition(value);
}

void ProgressPanelFilerProgress::ProcessMessages()
{
    Application->ProcessMessages();
}

namespace {

// The search begins with the owner itself and climbs its parents; without a widget among them the
// dialog gets no parent window.
QWidget *nearestWindow(QObject *owner)
{
    for (QObject *o = owner; o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window();
    return nullptr;
}

} // namespace

ProgressDialogFilerProgress::ProgressDialogFilerProgress(QObject *owner)
    : m_dialog(TForm::Create<TfrmProgress>(nearestWindow(owner)))
{
}

ProgressDialogFilerProgress::~ProgressDialogFilerProgress()
{
    // The parent window may already have deleted the dialog, in which case the QPointer is null
    // and there is nothing to free.
    if (m_dialog)
        m_dialog->Free();
}

void ProgressDialogFilerProgress::SetMax(int value)
{
    if (m_dialog)
        m_dialog->SetMax(value);
}

void ProgressDialogFilerProgress::SetCaption(const QString &caption)
{
    if (m_dialog)
        m_dialog->SetCaption(caption);
}

void ProgressDialogFilerProgress::SetComment(const QString &comment)
{
    if (m_dialog)
        m_dialog->SetComment(comment);
}

void ProgressDialogFilerProgress::SetPosition(int value)
{
    if (m_dialog)
        m_dialog->SetPosition(value);
}

void ProgressDialogFilerProgress::Show()
{
    if (m_dialog)
        m_dialog->Show();
}

void ProgressDialogFilerProgress::ProcessMessages()
{
    Application->ProcessMessages();
}

void UseProgressDialogForFilers()
{
    SetFilerProgressDialogFactory(
        [](QObject *owner) { return std::make_unique<ProgressDialogFilerProgress>(owner); });
}

void SetFilerProgressPanel(TzbvImportExportFiler *filer, TzbvProgressPanel *panel)
{
    if (!panel) {
        filer->SetProgressPanel(nullptr);
        return;
    }
    // Reusing the panel's existing adapter keeps repeated calls, or several filers on one panel,
    // from piling up child objects.
    auto *adapter =
        panel->findChild<ProgressPanelFilerProgress *>(QString(), Qt::FindDirectChildrenOnly);
    if (!adapter)
        adapter = new ProgressPanelFilerProgress(panel);
    // Converted while the adapter is whole: when destroyed fires, its derived part is gone, so the
    // lambda only compares this address and never uses the object behind it.
    TzbvFilerProgress *progress = adapter;
    filer->SetProgressPanel(progress);
    // The filer holds a plain pointer: a panel freed before the filer must not leave it dangling.
    QObject::connect(adapter, &QObject::destroyed, filer, [filer, progress] {
        // The filer may have been given another panel, or none, since; only a pointer to this
        // adapter is cleared. With the filer as context object, the connection ends if the filer
        // goes first.
        if (filer->ProgressPanel() == progress)
            filer->SetProgressPanel(nullptr);
    });
}
