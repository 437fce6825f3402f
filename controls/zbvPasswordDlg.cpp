/*
 * Builds the login form in code and carries one login request through it. SetRequest copies the
 * request into the controls. An OK press copies the controls back, runs the request's check and
 * then shows what the check left in the request. Only an accepted check sets mrOk, which ends the
 * modal run and makes RunLoginForm return true, so a refused login leaves the form open for
 * another try. While attached, the request holds a callback into the form, so SetRequest must
 * detach the old request before it takes a new one.
 */
#include "controls/zbvPasswordDlg.h"

#include "controls/DPIUtil.h"
#include "controls/core/DpiScaling.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvLoginSteps.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QKeyEvent>
#include <QTimer>

namespace {

// Room for a 25 high edit placed 5 from the top, with 5 left below it.
constexpr int PanelHeight = 35;
constexpr int StatusHeight = 48;
constexpr int ProgressHeight = 17;

// Callers with alClient or alRight pass a height of 0, because the alignment then decides it.
TPanel *makePanel(QWidget *parent, const char *name, TAlign align, int height)
{
    auto *panel = new TPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->SetBevelOuter(bvNone);
    panel->SetHeight(height);
    panel->SetAlign(align);
    return panel;
}

TLabel *makeLabel(QWidget *parent, const char *name, const char *caption)
{
    auto *label = new TLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetCaption(QString::fromLatin1(caption));
    label->SetBounds(12, 9, 70, 17);
    return label;
}

// The edit starts at 88, 6 to the right of the label, which ends at 12 + 70 = 82. It ends at 278,
// inside the 288 that remain of the client width of 392 beside the button column of 104.
TEdit *makeEdit(QWidget *parent, const char *name, const char *hint)
{
    auto *edit = new TEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(QString::fromLatin1(hint));
    edit->SetBounds(88, 5, 190, 25);
    return edit;
}

} // namespace

TzbvPasswordDlg::TzbvPasswordDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("zbvPasswordDlg"));
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poScreenCenter);
    SetHelpContext(10130);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    setFont(font);
    SetClientWidth(392);

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Stays off until FormShow meets an automatic request, so a manual login is never pressed by
    // the timer.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(100);
    Timer1->SetOnTimer([this](TObject *Sender) { Timer1Timer(Sender); });

    Panel2 = makePanel(this, "Panel2", alBottom, ProgressHeight + StatusHeight);
    ProgressBar1 = new TProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->SetHeight(ProgressHeight);
    ProgressBar1->SetAlign(alTop);
    ProgressBar1->setTextVisible(false);
    StatusLabel = new TMemo(Panel2);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->SetReadOnly(true);
    StatusLabel->SetScrollBars(ssVertical);
    StatusLabel->SetTabStop(false);
    StatusLabel->SetAlign(alClient);

    MainPanel = makePanel(this, "MainPanel", alClient, 0);
    ButtonPanel = makePanel(MainPanel, "ButtonPanel", alRight, 0);
    ButtonPanel->SetWidth(104);
    BitBtn1 = new TBitBtn(ButtonPanel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->SetKind(bkOK);
    BitBtn1->SetDefault(true);
    BitBtn1->SetBounds(8, 10, 88, 27);
    BitBtn1->OnClick = [this](TObject *Sender) { BitBtn1Click(Sender); };
    Cancelbitbtn = new TBitBtn(ButtonPanel);
    Cancelbitbtn->setObjectName(QStringLiteral("Cancelbitbtn"));
    Cancelbitbtn->SetKind(bkCancel);
    Cancelbitbtn->SetCancel(true);
    Cancelbitbtn->SetBounds(8, 45, 88, 27);

    // The field rows stack in a panel of their own, so the buttons keep the full height beside
    // them (top-aligned rows would otherwise take the whole width first).
    FieldsPanel = makePanel(MainPanel, "FieldsPanel", alClient, 0);
    NamePanel = makePanel(FieldsPanel, "NamePanel", alTop, PanelHeight);
    NameLabel = makeLabel(NamePanel, "NameLabel", "Name:");
    UserEdit = makeEdit(NamePanel, "UserEdit", "Enter User Name");
    PasswordPanel = makePanel(FieldsPanel, "PasswordPanel", alTop, PanelHeight);
    PasswordLabel = makeLabel(PasswordPanel, "PasswordLabel", "Password:");
    PasswordEdit = makeEdit(PasswordPanel, "PasswordEdit", "Enter Password");
    PasswordEdit->SetPasswordChar(QStringLiteral("*"));
    RolePanel = makePanel(FieldsPanel, "RolePanel", alTop, PanelHeight);
    RoleLabel = makeLabel(RolePanel, "RoleLabel", "Role:");
    RoleEdit = makeEdit(RolePanel, "RoleEdit", "");
    RoleEdit->SetCharCase(ecUpperCase);
    RoleComboBox = new TComboBox(RolePanel);
    RoleComboBox->setObjectName(QStringLiteral("RoleComboBox"));
    RoleComboBox->SetStyle(csDropDownList);
    RoleComboBox->SetSorted(true);
    // Same bounds as RoleEdit and created after it, so the list covers the edit once BitBtn1Click
    // makes it visible.
    RoleComboBox->SetBounds(88, 5, 190, 25);
    RoleComboBox->SetVisible(false);
    PeriodPanel = makePanel(FieldsPanel, "PeriodPanel", alTop, PanelHeight);
    PeriodLabel = makeLabel(PeriodPanel, "PeriodLabel", "Period:");
    LoginPeriodSpin = new TzbvDBPeriodSpin(PeriodPanel);
    LoginPeriodSpin->setObjectName(QStringLiteral("LoginPeriodSpin"));
    LoginPeriodSpin->SetBounds(88, 5, 120, 25);

    for (TEdit *edit : {UserEdit, PasswordEdit, RoleEdit}) {
        edit->OnChange = [this](TObject *Sender) { EditChange(Sender); };
        // The filter watches the keys typed into these edits for the Caps Lock hint.
        edit->installEventFilter(this);
    }

    m_ownRequest.showRole = false;
    // Comes last because it writes into the edits and sizes the form from the rows, which must all
    // exist by then.
    SetRequest(&m_ownRequest);
}

TzbvPasswordDlg::~TzbvPasswordDlg()
{
    // The request outlives the form: it must not call back into it.
    m_request->changed = nullptr;
}

void TzbvPasswordDlg::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    SetCaption(ApplicationTitle() + QStringLiteral(" Login"));
}

void TzbvPasswordDlg::SetRequest(LoginRequest *request)
{
    // The request left behind must no longer reach this form. Passing the current request again is
    // fine, as the callback is set anew below.
    m_request->changed = nullptr;
    // A null request falls back to the form's own, so m_request can be used everywhere without a
    // check.
    m_request = request ? request : &m_ownRequest;
    m_request->changed = [this] { showState(); };
    UserEdit->SetText(m_request->user);
    PasswordEdit->SetText(m_request->password);
    RoleEdit->SetText(m_request->role);
    RoleComboBox->SetText(m_request->roleChoice);
    applyPanels();
}

// Writes into the request currently attached, so call it after SetRequest; a later SetRequest
// brings that request's own flags.
void TzbvPasswordDlg::SetNewLoginOptions(TLoginOptions options)
{
    m_request->showName = options.testFlag(loName);
    m_request->showPassword = options.testFlag(loPassword);
    m_request->showRole = options.testFlag(loRole);
    m_request->showPeriod = options.testFlag(loPeriod);
    applyPanels();
}

void TzbvPasswordDlg::showState()
{
    StatusLabel->SetText(m_request->status);
    ProgressBar1->SetPosition(m_request->progress);
    // repaint() draws at once. A status reported while the check still keeps the event loop
    // waiting would otherwise show only after it had ended.
    StatusLabel->repaint();
    ProgressBar1->repaint();
}

void TzbvPasswordDlg::applyPanels()
{
    const LoginRequest &r = *m_request;
    NamePanel->SetVisible(r.showName);
    PasswordPanel->SetVisible(r.showPassword);
    RolePanel->SetVisible(r.showRole);
    PeriodPanel->SetVisible(r.showPeriod);
    // Unscaled, the fixed part is 10 + 17 + 48 + 10 = 85. Name and password add 70, giving 155,
    // which exceeds the minimum of 17 + 48 + 82 = 147 below. With a single row the sum is 120 and
    // the minimum applies. The 82 is the lower edge of the Cancel button, 45 + 27 = 72, plus a
    // margin of 10.
    int height = ScaleInteger(10) + ProgressBar1->Height() + StatusHeight + ScaleInteger(10);
    // Counted from the request: before the first show no panel reports itself visible.
    const std::pair<TPanel *, bool> panels[] = {{NamePanel, r.showName},
                                                {PasswordPanel, r.showPassword},
                                                {RolePanel, r.showRole},
                                                {PeriodPanel, r.showPeriod}};
    for (const auto &[panel, shown] : panels)
        if (shown)
            height += panel->Height();
    // The buttons need their own room when few panels show.
    SetClientHeight(std::max(height, ProgressHeight + StatusHeight + 82));
}

void TzbvPasswordDlg::FormShow()
{
    QFont f = font();
    if (zbvApplicationFontSize > 0)
        f.setPointSize(zbvApplicationFontSize);
    setFont(f);
    // A name supplied by the request wins; the saved one only fills an empty edit.
    if (UserEdit->Text().isEmpty())
        UserEdit->SetText(LoadSavedUserName());
    if (const std::optional<int> mode = LoadSavedImageMode())
        ImageMode = quint8(*mode);
    // Each show starts with the plain role edit; the list appears only when a check asks for it.
    RoleComboBox->SetVisible(false);
    UserEdit->setFocus();
    SetActiveControl(UserEdit);
    m_request->progress = 0;
    showState();
    if (m_request->automatic) {
        // An automatic login presses OK as soon as the show has been handled: the timer only
        // marks the press as pending (and presses should the queued call not run).
        Timer1->SetEnabled(true);
        // Whichever comes first, this call or the timer, disables Timer1, so the other finds
        // nothing to press. With the form as context, Qt drops the call if the form is destroyed
        // before it runs.
        QTimer::singleShot(0, this, [this] {
            if (Timer1->Enabled())
                Timer1Timer(Timer1);
        });
    } else if (m_request->reloadUserName && !UserEdit->Text().isEmpty()) {
        PasswordEdit->setFocus();
        SetActiveControl(PasswordEdit);
    }
    applyPanels();
    TScaledLibraryForm::FormShow();
}

void TzbvPasswordDlg::Timer1Timer(TObject *)
{
    // Disabled before the click, since a check that processes events could otherwise let the next
    // 100 ms tick press OK again. This also limits an automatic login to one press per show; after
    // a refusal the user takes over.
    Timer1->SetEnabled(false);
    BitBtn1->Click();
}

// Typing replaces the last status with the Caps Lock hint or clears it. The event filter sees the
// key before the edit does, so m_capsLock already reflects the letter that caused the change.
void TzbvPasswordDlg::EditChange(TObject *)
{
    StatusLabel->SetText(m_capsLock ? login_messages::SCapsLock : QString());
}

bool TzbvPasswordDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Qt cannot read the Caps Lock light; a letter whose case disagrees with Shift tells.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Digits, control keys and letters without case say nothing about Caps Lock, so the last
        // reading stands.
        if (text.size() == 1 && text.at(0).isLetter() &&
            text.at(0).toUpper() != text.at(0).toLower()) {
            const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
            // "A" without Shift or "a" with Shift means the lock is on; "A" with Shift or "a"
            // without it means it is off.
            m_capsLock = text.at(0).isUpper() != shift;
        }
    }
    return TScaledLibraryForm::eventFilter(watched, event);
}

void TzbvPasswordDlg::BitBtn1Click(TObject *)
{
    // Cleared first so that a refused or throwing check does not close the form.
    SetModalResult(mrNone);
    LoginRequest &r = *m_request;
    r.user = UserEdit->Text();
    r.password = PasswordEdit->Text();
    r.role = RoleEdit->Text();
    // Tells the check whether the list was on offer. The check may change this flag, and the
    // update below follows its new value.
    r.roleListShown = RoleComboBox->Visible();
    r.roleChoice = RoleComboBox->Text();
    // With the period row hidden, the request keeps the period it came with.
    if (r.showPeriod)
        r.period = LoginPeriodSpin->GetDate();
    // Reset before the check, so that an exception leaves the press unaccepted and the guard
    // leaves name and password alone.
    m_accepted = false;
    // The check's outcome reaches the controls also when it fails (a status, a role list).
    th::ScopeGuard apply([this, &r] {
        RoleEdit->SetText(r.role);
        if (r.roleListShown) {
            // The items go in before the index is set, because IndexOf has to search the new list.
            RoleComboBox->SetItems(r.roleList);
            RoleComboBox->SetItemIndex(RoleComboBox->IndexOf(r.roleChoice));
            RoleComboBox->SetVisible(true);
            RoleComboBox->setFocus();
        } else {
            RoleComboBox->SetVisible(false);
        }
        // After a refusal the typed name and password stay as they are; only an accepted check may
        // replace them.
        if (m_accepted) {
            UserEdit->SetText(r.user);
            PasswordEdit->SetText(r.password);
        }
    });
    // A request without a check accepts every OK press.
    m_accepted = !r.check || r.check();
    // Updates the controls before the modal result is set. When the check throws, this line is
    // skipped and the guard does the same work on the way out.
    apply.runNow();
    if (m_accepted)
        SetModalResult(mrOk);
}

bool RunLoginForm(LoginRequest &request)
{
    auto *dialog = TForm::Create<TzbvPasswordDlg>(nullptr);
    const th::FormGuard guard(dialog);
    // The request is attached before the hook runs, so the hook meets a form already filled from
    // it and can still change it before the modal run.
    dialog->SetRequest(&request);
    if (request.shown)
        request.shown(dialog);
    if (TForm *mainForm = Application->MainForm())
        dialog->setParent(mainForm, dialog->windowFlags());
    return dialog->ShowModal() == mrOk;
}

void InstallLoginForm()
{
    SetLoginForm(&RunLoginForm);
}
