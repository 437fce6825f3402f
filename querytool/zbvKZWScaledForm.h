#pragma once

#include "controls/ScaledLibraryForm.h"

/// The base of the query tool's and report writer's dialogs: designed at 96 pixels per inch in
/// 9-point "Segoe UI" and scaled to the screen on its first showing only.
class TKzwScaledForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TKzwScaledForm(QWidget *AOwner = nullptr);

    /// True once the first showing has scaled the form.
    bool FormAlreadyScaled() const { return AlreadyScaled(); }
};
