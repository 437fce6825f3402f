#pragma once

// The window that asks the user to wait while a long job runs; callers may change its text and
// show and move its gauge.

#include "platform/ui/Forms.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class TPanel;

class TPleaseWaitDlg : public TForm
{
    Q_OBJECT

public:
    static inline const QString SCaption = QStringLiteral("One Moment Please...");
    static inline const QString SDefaultText =
        QStringLiteral("Please wait while your system is being updated.");

    explicit TPleaseWaitDlg(QWidget *AOwner = nullptr);

    TPanel *WaitMessagePanel = nullptr;
    QLabel *WaitMessageLabel = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    void FormShow() override;
};

/// The one please-wait window at a time (nullptr when none is shown).
extern QPointer<TPleaseWaitDlg> PleaseWaitDlg;
