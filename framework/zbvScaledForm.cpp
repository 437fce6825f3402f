/*
 * Ties a form's creation, showing and closing to the shared form utility. Creation consumes the
 * one-shot designed-size switch and decides whether an MDI child is to be maximised; the first
 * show acts on both results, restoring the saved size and position unless that is cancelled, and
 * closing saves them. Hint settings go through one handler shared by the forms, if it has been
 * registered.
 */
#include "framework/zbvScaledForm.h"

#include "controls/DPIUtil.h"
#include "framework/Formutil.h"
#include "framework/csPropertySaver.h"

#include <QWindow>

namespace {

TSetupControlHintsHandler &hintsHandler()
{
    static TSetupControlHintsHandler handler;
    return handler;
}

} // namespace

void SetSetupControlHintsHandler(TSetupControlHintsHandler handler)
{
    hintsHandler() = std::move(handler);
}

TScaledForm::TScaledForm(QWidget *AOwner) : TScaledLibraryForm(AOwner) {}

TModalResult TScaledForm::ShowModal()
{
    if (m_dontShowModal)
        return mrNone;
    return TScaledLibraryForm::ShowModal();
}

bool TScaledForm::takeSkipHeightWidthSwitch()
{
    if (!FormUtility || !FormUtility->FSkipHeightWidthProperties)
        return false;
    const QObjectList components = ComponentsOf(this);
    for (auto it = components.crbegin(); it != components.crend(); ++it) {
        if (auto *saver = qobject_cast<TcsPropertySaver *>(*it))
            saver->FSkipHeightWidth = true;
    }
    // Cleared so that the switch serves one form only. The second call, from FormCreate(TObject
    // *), normally finds it off, which is why only Loaded keeps the result.
    FormUtility->FSkipHeightWidthProperties = false;
    return true;
}

void TScaledForm::applyPopupParent()
{
    m_popupParent = Application->MainForm();
    if (m_popupParent == this)
        m_popupParent = nullptr;
    // Both native windows must exist before they can be linked, so FormShow repeats this call.
    if (m_popupParent && windowHandle() && m_popupParent->windowHandle())
        windowHandle()->setTransientParent(m_popupParent->windowHandle());
}

void TScaledForm::Loaded()
{
    m_tempCancelFormSizing = takeSkipHeightWidthSwitch();
    if (FormStyle() == fsMDIChild && FormUtility &&
        (TFormUtility::AllFormsMaximized() ||
         (!m_cancelFormSizing && TFormUtility::UserSavedMaximized(this)))) {
        // The sub-window exists only from the first show on; it is maximised then.
        m_maximizeOnShow = true;
        if (isVisible())
            Hide();
    }
    applyPopupParent();
}

void TScaledForm::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    Loaded();
    FormCreate(this);
}

void TScaledForm::FormCreate(TObject *)
{
    takeSkipHeightWidthSwitch();
    applyPopupParent();
    m_useZBVDefaults = true;
    m_hintType = htDefault;
    m_hintImage = hiNone;
}

void TScaledForm::FormShow(TObject *)
{
    UpdateDPIVariables();
    // Set before the sizing test below, this flag stops both the restore here and the save in
    // FormClose.
    if (BorderStyle() != bsSizeable)
        m_cancelFormSizing = true;
    TScaledLibraryForm::FormShow(this);
    applyPopupParent();
    if (m_maximizeOnShow) {
        m_maximizeOnShow = false;
        SetWindowState(wsMaximized);
    }
    const bool firstShow = !m_shownOnce;
    m_shownOnce = true;
    // A form hidden and shown again is not resized here, as m_shownOnce is already true.
    if (firstShow && !m_cancelFormSizing && !m_tempCancelFormSizing) {
        m_alreadySized = true;
        if (FormUtility)
            FormUtility->SetFormSizeAndPos(this);
    }
    if (const TSetupControlHintsHandler &handler = hintsHandler()) {
        if (m_useZBVDefaults)
            handler(this, GetActualHintType(m_hintType), GetActualHideAfter(m_hideAfter),
                    GetActualDelay(m_delay), GetActualHintImage(m_hintImage));
        else
            handler(this, m_hintType, m_hideAfter, m_delay, m_hintImage);
    }
    TScaledLibraryForm::FormShow(this);
}

void TScaledForm::FormClose(TObject *, TCloseAction &)
{
    // m_tempCancelFormSizing is not consulted, so a form whose restore was skipped for this
    // instance still saves its size.
    if (!m_cancelFormSizing && FormUtility)
        FormUtility->SaveFormSizeandPos(this);
}
