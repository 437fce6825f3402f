#pragma once

// The program's main window as the program creates it. The union-administration and edition
// layers will stand between this class and the generic frame.

#include "shell/CustMAIN.h"

#include <QPointer>

/// The concrete main window: one instance, held in MainForm from its creation on.
class TMainForm : public TCustomMainForm
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *AOwner = nullptr);
    ~TMainForm() override;

protected:
    void FormCreate() override;
};

/// The running main window; nullptr before it is made and after it is freed.
extern QPointer<TMainForm> MainForm;

/// Registers the main window's class with the form utility's registry, so that start-up can make
/// it by name ("TMainForm").
void RegisterMainWindowClasses();
