#pragma once

// The base of the dialogs (and of the main window) that are not entry forms: the library's
// density and zoom scaling, plus saved size and position through the form utility, the one-shot
// switch for designed heights and widths, the main window as popup parent, hint settings, and a
// way to refuse being shown modally.

#include "controls/ScaledLibraryForm.h"
#include "data/core/zbvDefaults.h"

#include <QPointer>
#include <functional>

/// Applies hint settings to a form's controls (the general utilities' SetupControlHints). The
/// utilities register it at start-up; until then hints are left as designed.
using TSetupControlHintsHandler = std::function<void(
    QWidget *Form, TzbvHintType HintType, int HideAfter, int Delay, TzbvHintImage HintImage)>;
void SetSetupControlHintsHandler(TSetupControlHintsHandler handler);

class TScaledForm : public TScaledLibraryForm
{
    Q_OBJECT
    Q_PROPERTY(bool DontShowModal READ DontShowModal WRITE SetDontShowModal)
    Q_PROPERTY(bool UseZBVDefaults READ UseZBVDefaults WRITE SetUseZBVDefaults)
    Q_PROPERTY(int HintType READ HintTypeValue WRITE SetHintTypeValue)
    Q_PROPERTY(int HintImage READ HintImageValue WRITE SetHintImageValue)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(int HideAfter READ HideAfter WRITE SetHideAfter)
    Q_PROPERTY(bool CancelFormSizing READ CancelFormSizing WRITE SetCancelFormSizing STORED false)

public:
    explicit TScaledForm(QWidget *AOwner = nullptr);

    bool DontShowModal() const { return m_dontShowModal; }
    void SetDontShowModal(bool value) { m_dontShowModal = value; }
    bool UseZBVDefaults() const { return m_useZBVDefaults; }
    void SetUseZBVDefaults(bool value) { m_useZBVDefaults = value; }
    TzbvHintType HintType() const { return m_hintType; }
    void SetHintType(TzbvHintType value) { m_hintType = value; }
    TzbvHintImage HintImage() const { return m_hintImage; }
    void SetHintImage(TzbvHintImage value) { m_hintImage = value; }
    int Delay() const { return m_delay; }
    void SetDelay(int value) { m_delay = value; }
    int HideAfter() const { return m_hideAfter; }
    void SetHideAfter(int value) { m_hideAfter = value; }
    int HintTypeValue() const { return int(m_hintType); }
    void SetHintTypeValue(int value) { m_hintType = TzbvHintType(value); }
    int HintImageValue() const { return int(m_hintImage); }
    void SetHintImageValue(int value) { m_hintImage = TzbvHintImage(value); }

    /// Never restore or save the size (set on show for a border that is not sizeable).
    bool CancelFormSizing() const { return m_cancelFormSizing; }
    void SetCancelFormSizing(bool value) { m_cancelFormSizing = value; }
    /// Restoring is skipped for this instance (the designed-size switch was on when it loaded).
    bool TempCancelFormSizing() const { return m_tempCancelFormSizing; }
    /// The saved size was applied once.
    bool AlreadySized() const { return m_alreadySized; }
    /// The window this one stays above: the application's main window.
    QWidget *PopupParent() const { return m_popupParent; }

    /// mrNone without showing anything when DontShowModal is set; otherwise the modal show.
    TModalResult ShowModal();

    /// The load step: the designed-size switch, maximising an MDI child, the popup parent.
    void Loaded();
    void FormCreate(TObject *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

protected:
    /// Runs the load step, then the create step; overrides call the inherited one first.
    void FormCreate() override;
    void FormShow() override { FormShow(this); }
    void FormClose(TCloseAction &Action) override { FormClose(this, Action); }

private:
    /// Switches the form utility's designed-size switch off after telling every property saver
    /// of this form to leave height and width alone; true when it was on.
    bool takeSkipHeightWidthSwitch();
    void applyPopupParent();

    bool m_dontShowModal = false;
    bool m_useZBVDefaults = true;
    TzbvHintType m_hintType = htDefault;
    TzbvHintImage m_hintImage = hiNone;
    int m_delay = 0;
    int m_hideAfter = 0;
    bool m_cancelFormSizing = false;
    bool m_tempCancelFormSizing = false;
    bool m_alreadySized = false;
    bool m_shownOnce = false;
    bool m_maximizeOnShow = false;
    QPointer<QWidget> m_popupParent;
};
