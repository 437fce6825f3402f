#include "shell/MAIN.h"

#include "framework/Formutil.h"

QPointer<TMainForm> MainForm;

TMainForm::TMainForm(QWidget *AOwner) : TCustomMainForm(AOwner)
{
    setObjectName(QStringLiteral("MainForm"));
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    TCustomMainForm::FormCreate();
    MainForm = this;
}

void RegisterMainWindowClasses()
{
    RegisterFormType<TMainForm>();
}
