#pragma once

// What the main window's information boxes (About, System Information) share: one OK button
// under their facts.

class QBoxLayout;
class QPushButton;
class TForm;

/// Adds a right-aligned row with the box's only button, "OK" (`OKButton`), to `Layout`. It is
/// both the default and the cancel button, so Enter and Escape close the box: modal with mrOk,
/// otherwise a plain close.
QPushButton *AddInfoBoxOkButton(TForm *Box, QBoxLayout *Layout);
