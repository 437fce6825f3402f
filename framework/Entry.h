#pragma once

// The base form of every feature editor: one life cycle for all of them. A form is prepared
// when it loads, the role's rights are applied once before its first show, it is scaled to the
// monitor and the user's zoom and put where the user last left it, its labels take the display
// names of the fields they describe, its hints follow the application's defaults, and its close
// is vetted (pending edits posted, placement saved). Entry forms are created, found and shown
// only through the form utility.

#include "data/core/zbvDefaults.h"
#include "platform/core/StringList.h"
#include "platform/ui/Forms.h"

#include <functional>

/// Messages of this unit, byte for byte.
namespace entry_messages {
/// The caption of the bare base form; a form with any other caption gets hints switched on.
inline const QString SEntryFormCaption = QStringLiteral("EntryForm");
inline const QString SBadCurrencyFieldsStart =
    QStringLiteral("The following currency fields have incompatible properties: \r\n");
inline const QString SBadCurrencyFieldsEnd =
    QStringLiteral("\r\nClear DisplayFormat property (recommended) or set Currency to False.");
} // namespace entry_messages

/// Tag bit of a label or check box that keeps its designed caption.
inline constexpr int EntryKeepCaptionTagBit = 8;
/// Tag bit of a label that takes only the display name of a field with the same bit set.
inline constexpr int EntryPairedCaptionTagBit = 10;

/// The entry form base. Two-phase creation (the form utility's factory, then FormCreate) runs the
/// load step, then FormCreate(Sender) (descendants override it and call the inherited one
/// first), then the caption step. Every show runs the role-rights step once and then
/// FormShow(Sender) (same rule). FormClose(Sender, Action), FormCloseQuery(Sender, CanClose) and
/// FormDestroy(Sender) are the other handlers descendants override.
class TEntryForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(bool VerifyUnposted READ VerifyUnposted WRITE SetVerifyUnposted)
    Q_PROPERTY(bool CancelAssignCaptions READ CancelAssignCaptions WRITE SetCancelAssignCaptions)
    Q_PROPERTY(bool CancelFormSizing READ CancelFormSizing WRITE SetCancelFormSizing)
    Q_PROPERTY(bool UseSpecialScaling READ UseSpecialScaling WRITE SetUseSpecialScaling)
    Q_PROPERTY(bool AllDatasetsReadOnly READ AllDatasetsReadOnly WRITE SetAllDatasetsReadOnly)
    Q_PROPERTY(bool UseZBVDefaults READ UseZBVDefaults WRITE SetUseZBVDefaults)
    Q_PROPERTY(int HintType READ HintTypeValue WRITE SetHintTypeValue)
    Q_PROPERTY(int HintImage READ HintImageValue WRITE SetHintImageValue)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(int HideAfter READ HideAfter WRITE SetHideAfter)

public:
    explicit TEntryForm(QWidget *AOwner = nullptr);
    ~TEntryForm() override;

    bool VerifyUnposted() const { return m_verifyUnposted; }
    void SetVerifyUnposted(bool value) { m_verifyUnposted = value; }
    bool CancelAssignCaptions() const { return m_cancelAssignCaptions; }
    void SetCancelAssignCaptions(bool value) { m_cancelAssignCaptions = value; }
    /// Neither restore nor save the size and position (set on show for a border that is not
    /// sizeable).
    bool CancelFormSizing() const { return m_cancelFormSizing; }
    void SetCancelFormSizing(bool value) { m_cancelFormSizing = value; }
    bool UseSpecialScaling() const { return m_useSpecialScaling; }
    void SetUseSpecialScaling(bool value) { m_useSpecialScaling = value; }
    /// Passed to the role-rights step, which then makes every dataset of the form read-only.
    bool AllDatasetsReadOnly() const { return m_allDatasetsReadOnly; }
    void SetAllDatasetsReadOnly(bool value) { m_allDatasetsReadOnly = value; }
    bool UseZBVDefaults() const { return m_useZBVDefaults; }
    void SetUseZBVDefaults(bool value) { m_useZBVDefaults = value; }
    TzbvHintType HintType() const { return m_hintType; }
    void SetHintType(TzbvHintType value) { m_hintType = value; }
    TzbvHintImage HintImage() const { return m_hintImage; }
    void SetHintImage(TzbvHintImage value) { m_hintImage = value; }
    int HintTypeValue() const { return int(m_hintType); }
    void SetHintTypeValue(int value) { m_hintType = TzbvHintType(value); }
    int HintImageValue() const { return int(m_hintImage); }
    void SetHintImageValue(int value) { m_hintImage = TzbvHintImage(value); }
    int Delay() const { return m_delay; }
    void SetDelay(int value) { m_delay = value; }
    int HideAfter() const { return m_hideAfter; }
    void SetHideAfter(int value) { m_hideAfter = value; }

    /// The role's rights were applied (once, before the first show).
    bool AlreadySecured() const { return fAlreadySecured; }
    /// The first-show scaling ran.
    bool IsAlreadyScaled() const { return AlreadyScaled; }

    /// Hook run once at the end of creation.
    virtual void AfterShow(TObject *Sender);
    /// Asked when the form closes; false keeps it open, silently and without saving anything.
    virtual bool FormCompleted();
    /// Navigation hook: moves the form to the record the action word and the lines
    /// "COLUMN=value" describe. Nothing in the base.
    virtual void GetFormRecord(const QString &Action, TStrings *ValueList);
    virtual bool SpecialScalingAppliesThisTime();

    /// Gives labels and data-aware check boxes the display names of the fields they describe.
    void AssignCaptions(TObject *Sender);
    void AfterCreate(TObject *Sender);
    /// After loading and before every show: hints on unless the caption is the base's own.
    void AfterLoad(TObject *Sender);

    /// The inherited query, then (when it allows) FormCompleted, then the form utility's
    /// OkToClose, which posts pending edits (a failure is reported and keeps the form open) and
    /// saves the placement.
    bool CloseQuery() override;

    /// Whether the development environment's form designer runs (the currency-field check at show
    /// runs only then). Never on an installed program; tests set it.
    static void SetDesignerRunningCheck(std::function<bool()> check);

protected:
    /// The load step: one-shot switches of the form utility and the maximised MDI child.
    void Loaded();
    /// Base create handler: AllDatasetsReadOnly off.
    virtual void FormCreate(TObject *Sender);
    /// Base show handler: fixed borders keep their size, the first-show scaling and placement,
    /// the designer check, the hints.
    virtual void FormShow(TObject *Sender);
    virtual void FormCloseQuery(TObject *Sender, bool &CanClose);
    /// Base close handler: stops the close silently when FormCompleted says so, saves the
    /// placement, and frees the form unless the action is hide.
    virtual void FormClose(TObject *Sender, TCloseAction &Action);
    virtual void FormDestroy(TObject *Sender);
    /// Reloads every button glyph for the new density.
    virtual void FormAfterMonitorDpiChanged(TObject *Sender, int OldDPI, int NewDPI);
    /// Gives controls made under `Root` after the form first showed what the form's controls got
    /// then: the first show's scaling, the button glyphs, the role's rights and the hints.
    void ControlsAdded(QWidget *Root);

private:
    void FormCreate() final;
    void FormShow() final;
    void FormCloseQuery(bool &CanClose) final { FormCloseQuery(this, CanClose); }
    void FormClose(TCloseAction &Action) final { FormClose(this, Action); }
    void FormDestroy() final { FormDestroy(this); }
    void applyRoleRights();
    void firstShowScaling();
    void checkCurrencyFields();
    void setupHints();

    bool m_verifyUnposted = true;
    bool m_cancelAssignCaptions = false;
    bool m_cancelFormSizing = false;
    bool m_useSpecialScaling = false;
    bool m_allDatasetsReadOnly = false;
    bool m_useZBVDefaults = true;
    TzbvHintType m_hintType = htDefault;
    TzbvHintImage m_hintImage = hiNone;
    int m_delay = 0;
    int m_hideAfter = 0;
    bool fAlreadySecured = false;
    bool AlreadyScaled = false;
    /// The factor the first show scaled the controls by, for controls made after it.
    int m_shownScaleM = 1;
    int m_shownScaleD = 1;
    bool m_maximizeOnShow = false;
    /// FormCompleted already answered True for the close in progress.
    bool m_completedForClose = false;
};
