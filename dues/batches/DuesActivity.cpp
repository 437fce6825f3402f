/*
 * Keeps one dues activity window and one data module for the application, and answers the data
 * module's hooks with fixed results. StartDuesForm reuses, replaces or makes the window, and
 * DuesIsNotMDI carries over to its next call whether the last window was made without being shown.
 * Both objects are held through QPointers, which turn null when the object is deleted, so a later
 * call can make a new one.
 */
#include "dues/batches/DuesActivity.h"

#include "framework/Formutil.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QHBoxLayout>

QPointer<TDuesActivityForm> DuesActivityForm;
bool DuesIsNotMDI = false;

TDuesActivityDataForm::TDuesActivityDataForm(QObject *AOwner) : TComponent(AOwner)
{
    setObjectName(QStringLiteral("DuesActivityDataForm"));
}

int TDuesActivityDataForm::CreateANewMemberWithMemberEnterForm(bool, bool)
{
    return 0;
}

bool TDuesActivityDataForm::CreateATransaction(int)
{
    return true;
}

bool TDuesActivityDataForm::SelectNewBatch(bool)
{
    return true;
}

TDuesActivityForm::TDuesActivityForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("DuesActivityForm"));
    auto *buttons = new QHBoxLayout(this);
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new TButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        buttons->addWidget(b);
        return b;
    };
    RepeatBtn = button("RepeatBtn", QStringLiteral("&Repeat"));
    NewBtn = button("NewBtn", QStringLiteral("&New"));
    SaveBtn = button("SaveBtn", QStringLiteral("&Save"));
    buttons->addStretch();
    NewBtn->OnClick = [this](TObject *Sender) { NewTransButtonClick(Sender); };
    SaveBtn->OnClick = [this](TObject *Sender) { SaveButtonClick(Sender); };
    // The window registers itself here, so StartDuesForm finds it however it was made.
    DuesActivityForm = this;
}

TDuesActivityForm::~TDuesActivityForm() = default;

void TDuesActivityForm::NewTransButtonClick(TObject *) {}
void TDuesActivityForm::OpenBatch(int, bool) {}
void TDuesActivityForm::OpenTransActionAndDetails(int) {}
void TDuesActivityForm::SaveButtonClick(TObject *) {}

TDuesActivityDataForm *DuesActivityData()
{
    static QPointer<TDuesActivityDataForm> module;
    if (!module)
        module = new TDuesActivityDataForm(qApp);
    return module;
}

TDuesActivityForm *StartDuesForm(bool ShowIt)
{
    if (TDuesActivityForm *form = DuesActivityForm) {
        if (ShowIt) {
            if (!DuesIsNotMDI) {
                // A minimized window is not shown again but takes the window state of the active
                // MDI child.
                if (form->WindowState() != wsMinimized)
                    form->Show();
                else if (MainForm && MainForm->ActiveMDIChild())
                    form->SetWindowState(MainForm->ActiveMDIChild()->WindowState());
                return form;
            }
        } else if (!DuesIsNotMDI) {
            form->Close();
            // Deleting the window clears DuesActivityForm, so the code below makes a fresh one.
            delete form;
        }
    }
    DuesIsNotMDI = !ShowIt;
    TForm *made = nullptr;
    if (MainForm)
        made = MainForm->ShowForm(FormTypeOf<TDuesActivityForm>(), wsNormal, ShowIt);
    auto *form = qobject_cast<TDuesActivityForm *>(made);
    // Reached without a main form or when ShowForm gave no dues window: a window that registered
    // itself is preferred to making a second one.
    if (!form)
        form =
            DuesActivityForm ? DuesActivityForm.data() : TForm::Create<TDuesActivityForm>(nullptr);
    if (ShowIt)
        form->Show();
    else
        form->InitializeDuesform();
    return form;
}

void InstallDuesActivityForm()
{
    RegisterFormType<TDuesActivityForm>();
}
