#pragma once

#include "platform/ui/Forms.h"

/// The base of the library's dialogs: designed at 96 pixels per inch in 9-point "Segoe UI"; on
/// its first show it scales itself by the user's zoom percent and rescales its button glyphs,
/// and it rescales the glyphs again after a move to a monitor of another density.
class TScaledLibraryForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(bool UseSpecialScaling READ UseSpecialScaling WRITE SetUseSpecialScaling)

public:
    explicit TScaledLibraryForm(QWidget *AOwner = nullptr);

    bool AlreadyScaled() const { return fAlreadyScaled; }
    void SetAlreadyScaled(bool Value) { fAlreadyScaled = Value; }
    bool UseSpecialScaling() const { return FUseSpecialScaling; }
    void SetUseSpecialScaling(bool Value) { FUseSpecialScaling = Value; }
    virtual bool SpecialScalingAppliesThisTime() { return false; }

    /// The first-show scaling; later shows do nothing.
    void FormShow(TObject *Sender);
    void FormAfterMonitorDpiChanged(TObject *Sender, int OldDPI, int NewDPI);

protected:
    void FormShow() override { FormShow(this); }

private:
    bool fAlreadyScaled = false;
    bool FUseSpecialScaling = false;
};

/// A one-line text prompt. True when the user pressed OK; Value then holds the edited text
/// (at most 255 characters); otherwise Value is unchanged.
bool ScaledInputQuery(const QString &ACaption, const QString &APrompt, QString &Value,
                      bool ForceUpperCase = false);
