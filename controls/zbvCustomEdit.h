#pragma once

// A data-aware edit with an ellipsis button that opens a picker.

#include "platform/ui/DBCtrls.h"

class QAction;

enum TwwComboButtonStyle { cbsEllipsis, cbsDownArrow, cbsCustom };

/// The button click and Alt+Enter run one handler (OnButtonClick). Editing is refused when the
/// bound dataset is an SQL dataset that does not allow updates, whatever ReadOnly says.
class TzbvCustomEdit : public TDBEdit
{
    Q_OBJECT
    Q_PROPERTY(int ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(bool ShowButton READ ShowButton WRITE SetShowButton)

public:
    explicit TzbvCustomEdit(QWidget *parent = nullptr);

    int ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(int style);
    bool ShowButton() const { return m_showButton; }
    void SetShowButton(bool show);
    QAction *Button() const { return m_button; }

    const TNotifyEvent &OnButtonClick() const { return OnCustomDlg; }
    /// Sets the custom-dialog handler and the button's click handler to `handler`.
    void SetOnButtonClick(const TNotifyEvent &handler) { OnCustomDlg = handler; }
    TNotifyEvent OnCustomDlg;

    /// True when the edit must not change its field.
    virtual bool PreventEdit() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateButton();

    QAction *m_button;
    int m_buttonStyle = cbsEllipsis;
    bool m_showButton = true;
};
