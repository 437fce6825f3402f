/*
 * Adds a dues-letter switch to the inherited options form and makes one form the program's source
 * of options. CreateMainOptionForm names the form, sets its database and hands it to
 * LoadMainOptionForm, which reads the options, publishes the form and schedules its permission
 * record. The switch appears only when CreateOptionControls runs, so the overrides that use it
 * test its pointer first. m_storedDuesLetter carries the value read there to AfterOK as the old
 * value.
 */
#include "framework/MainOption.h"

#include "framework/core/MainOptionRules.h"
#include "framework/core/OptionUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/StdCtrls.h"

#include <QFormLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace mainoption;

TMainOptionForm *MainOptionForm = nullptr;

TMainOptionForm::TMainOptionForm(QWidget *AOwner) : TKrqMainOptionForm(AOwner) {}

TMainOptionForm::~TMainOptionForm()
{
    // Destroying a form that is not the published one leaves the global alone.
    if (MainOptionForm == this)
        MainOptionForm = nullptr;
}

void TMainOptionForm::CreateOptionControls()
{
    TKrqMainOptionForm::CreateOptionControls();
    QFormLayout *web = PageLayout(QStringLiteral("Web"));
    DuesLetterGB = new TGroupBox(web->parentWidget());
    DuesLetterGB->SetName(QStringLiteral("DuesLetterGB"));
    DuesLetterGB->SetCaption(QStringLiteral("Dues Letter Visibility on Web Site"));
    auto *layout = new QVBoxLayout(DuesLetterGB);
    DuesLetterCB = new TCheckBox(DuesLetterGB);
    DuesLetterCB->SetName(QStringLiteral("DuesLetterCB"));
    layout->addWidget(DuesLetterCB);
    web->addRow(DuesLetterGB);
    // A failed read must not keep the form from opening; the value just stays empty.
    try {
        m_storedDuesLetter = ReadWebDuesLetter(DatabaseName);
    } catch (const std::exception &) {
        m_storedDuesLetter.clear();
    }
    // Only the exact text "False" clears the box, so "True" and an empty value both tick it.
    DuesLetterCB->SetChecked(m_storedDuesLetter != QLatin1String("False"));
    // The signal is connected only after this, so the first caption is set by hand.
    showDuesLetterCaption();
    connect(DuesLetterCB, &QCheckBox::toggled, this, [this] { showDuesLetterCaption(); });
}

void TMainOptionForm::showDuesLetterCaption()
{
    DuesLetterCB->SetCaption(DuesLetterCB->Checked() ? SDuesLetterVisible : SDuesLetterHidden);
}

void TMainOptionForm::ModeChanged(bool defaultsMode)
{
    TKrqMainOptionForm::ModeChanged(defaultsMode);
    if (DuesLetterGB) {
        DuesLetterGB->setEnabled(defaultsMode);
        DuesLetterCB->setEnabled(defaultsMode);
    }
}

void TMainOptionForm::AfterOK(bool fromDefaultsMode)
{
    TKrqMainOptionForm::AfterOK(fromDefaultsMode);
    if (!DuesLetterCB)
        return;
    // The stored value moves on only when the write reports true; after an exception the next OK
    // still passes the old one. An abort stays silent.
    try {
        if (WriteWebDuesLetter(DatabaseName, m_storedDuesLetter, DuesLetterCB->Checked()))
            m_storedDuesLetter =
                DuesLetterCB->Checked() ? QStringLiteral("True") : QStringLiteral("False");
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        // The options are stored; only the web site's switch failed, and the user is told so.
        MessageDlg(e.Message(), mtError, mbOK);
    }
}

void TMainOptionForm::SetBatchPermissionVariables()
{
    TKrqMainOptionForm::SetBatchPermissionVariables();
    TBatchPermissionInput none;
    none.Today = Today();
    none.TodaysMonthRange = true;
    TDateTime start, end;
    const TPermissionRecord todays = BatchPermissions(none, start, end);
    // Without a date restriction, the range worked out from an input holding just today's date and
    // the month flag replaces the inherited dates; with one, those stay.
    if (!PermissionRecord.BatchDateRestriction) {
        PermissionRecord.FromBatchDate = todays.FromBatchDate;
        PermissionRecord.TobatchDate = todays.TobatchDate;
    }
    PermissionRecord.UserPeriodPermission = prAny;
    PermissionRecord.UserPeriodPreference = prAny;
}

void LoadMainOptionForm(TMainOptionForm *form)
{
    {
        // The flag is reset even when loading raises, and in that case the form is not published.
        const th::ValueRollback<bool> initializing(form->Initializing, true);
        form->InitializeOptions();
    }
    SetMainOptions(form->GetOptions());
    MainOptionForm = form;
    // The permission record is computed once the program has settled, as the first show does.
    QTimer::singleShot(1000, form, [form] {
        if (!form->PermissionRecord.Initialized)
            form->SetBatchPermissionVariables();
    });
}

TMainOptionForm *CreateMainOptionForm(QWidget *owner, const QString &databaseName)
{
    // Until release() the pending object owns the form, so a raise while creating or loading frees
    // it.
    th::PendingObject<TMainOptionForm> form(new TMainOptionForm(owner));
    form->setObjectName(QStringLiteral("MainOptionForm"));
    form->DatabaseName = databaseName;
    form->DoCreate();
    LoadMainOptionForm(form.get());
    return form.release();
}
