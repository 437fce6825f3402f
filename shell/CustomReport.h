#pragma once

// The Custom Reports chooser: which action to take on a custom report, and whether an automatic
// header or a template is to be used.

#include "framework/zbvScaledForm.h"

class QCheckBox;
class QPushButton;

enum TzbvReportChoice { rcPreview, rcPrint, rcEdit, rcNewQuick, rcNewAdvanced };

class TCustomReportDialog : public TScaledForm
{
    Q_OBJECT

public:
    static inline const QString SCaption = QStringLiteral("Custom Reports");
    static constexpr int HelpContextId = 62305;

    explicit TCustomReportDialog(QWidget *AOwner = nullptr);

    TzbvReportChoice ChoiceResult = rcPreview;
    bool AddedAutoHeader = false;
    bool HeaderOnRun = false;
    bool HeaderOnNew = false;

    /// Shows only the check boxes of `choice` (mouse over or focus on its button).
    void ShowOptionsFor(TzbvReportChoice choice);
    /// The action button of a choice.
    QPushButton *ActionButton(TzbvReportChoice choice) const;

    QCheckBox *PreviewHeaderCB = nullptr;
    QCheckBox *PrintHeaderCB = nullptr;
    QCheckBox *EditHeaderCB = nullptr;
    QCheckBox *NewQuickHeaderCB = nullptr;
    QCheckBox *NewAdvancedHeaderCB = nullptr;
    QCheckBox *NewQuickTemplateCB = nullptr;
    QCheckBox *NewAdvancedTemplateCB = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(TzbvReportChoice choice);

    QPushButton *m_buttons[rcNewAdvanced + 1] = {};
};
