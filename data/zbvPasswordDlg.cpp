/*
 * Builds the login form in code and leaves the login decisions to m_steps, which checks
 * credentials over CheckDatabase through m_check. Pressing OK copies the edit texts into m_steps,
 * runs OkPressed and copies the outcome back; the dialog closes with mrOk only if the steps
 * accepted. While they work, the steps report through OnChanged, which showState turns into status
 * text and progress. The login options held in m_steps decide which rows show, and applyPanels has
 * to run after they change.
 */
#include "data/zbvPasswordDlg.h"

#include "controls/DPIUtil.h"
#include "controls/core/DpiScaling.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QKeyEvent>

namespace {

constexpr int PanelHeight = 35;
constexpr int StatusHeight = 48;
constexpr int ProgressHeight = 17;

// The height counts for alTop and alBottom panels; the alClient and alRight callers pass 0 because
// their alignment stretches them.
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

// The left edge of 88 clears the label from makeLabel, which ends at 12 + 70 = 82.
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

    CheckDatabase = new TDatabase(this);
    CheckDatabase->setObjectName(QStringLiteral("CheckDatabase"));
    // This dialog collects the credentials itself, so the check connection must not raise a login
    // prompt of its own.
    CheckDatabase->SetLoginPrompt(false);
    CheckDatabase->SetKeepConnection(false);
    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Stays off until FormShow starts it for an automatic login.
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
    // Same bounds as RoleEdit: the list takes the edit's place once the steps offer roles to
    // choose from.
    RoleComboBox->SetBounds(88, 5, 190, 25);
    RoleComboBox->SetVisible(false);
    PeriodPanel = makePanel(FieldsPanel, "PeriodPanel", alTop, PanelHeight);
    PeriodLabel = makeLabel(PeriodPanel, "PeriodLabel", "Period:");
    LoginPeriodSpin = new TzbvDBPeriodSpin(PeriodPanel);
    LoginPeriodSpin->setObjectName(QStringLiteral("LoginPeriodSpin"));
    LoginPeriodSpin->SetBounds(88, 5, 120, 25);

    // The event filter sees a key before the edit handles it, so m_capsLock is already up to date
    // when the resulting OnChange reaches EditChange.
    for (TEdit *edit : {UserEdit, PasswordEdit, RoleEdit}) {
        edit->OnChange = [this](TObject *Sender) { EditChange(Sender); };
        edit->installEventFilter(this);
    }

    m_check = std::make_unique<TzbvCheckConnection>(CheckDatabase);
    m_steps = std::make_unique<TzbvLoginSteps>(*m_check, ApplicationTitle());
    // Hooked up only now because showState uses StatusLabel and ProgressBar1, which must exist by
    // then.
    m_steps->OnChanged = [this] { showState(); };
    applyPanels();
}

TzbvPasswordDlg::~TzbvPasswordDlg()
{
    // The steps refer to the check connection: they go first.
    m_steps.reset();
    m_check.reset();
}

// AutoLogin is switched off here, so a caller who wants it must set it after this has run.
void TzbvPasswordDlg::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    SetCaption(ApplicationTitle() + QStringLiteral(" Login"));
    m_steps->AutoLogin = false;
}

// The pointer is kept without ownership, and LoginHost is asked once, at this call.
void TzbvPasswordDlg::SetMainDataBase(TzbvDatabase *database)
{
    m_mainDataBase = database;
    m_steps->MainDataBase = database ? database->LoginHost() : nullptr;
}

void TzbvPasswordDlg::AddParams(TStringList &params)
{
    m_steps->AddParams(params);
}

void TzbvPasswordDlg::SetStatusLabel(const QString &text)
{
    m_steps->SetStatusLabel(text);
}

// Uses repaint, which paints at once, because OkPressed may report progress while the event loop
// is not running; a queued update would show only afterwards.
void TzbvPasswordDlg::showState()
{
    StatusLabel->SetText(m_steps->Status());
    ProgressBar1->SetPosition(m_steps->Progress());
    StatusLabel->repaint();
    ProgressBar1->repaint();
}

void TzbvPasswordDlg::applyPanels()
{
    const TLoginOptions options = m_steps->NewLoginOptions;
    NamePanel->SetVisible(options.testFlag(loName));
    PasswordPanel->SetVisible(options.testFlag(loPassword));
    RolePanel->SetVisible(options.testFlag(loRole));
    PeriodPanel->SetVisible(options.testFlag(loPeriod));
    // Unscaled, the fixed part is 10 + 17 + 48 + 10 = 85, and each row adds 35. Name and password
    // give 155; a single row gives 120 and is raised to the minimum of 17 + 48 + 82 = 147, since
    // the lower button ends at 45 + 27 = 72.
    int height = ScaleInteger(10) + ProgressBar1->Height() + StatusHeight + ScaleInteger(10);
    // Counted from the options: before the first show no panel reports itself visible.
    const std::pair<TPanel *, TLoginOption> panels[] = {{NamePanel, loName},
                                                        {PasswordPanel, loPassword},
                                                        {RolePanel, loRole},
                                                        {PeriodPanel, loPeriod}};
    for (const auto &[panel, option] : panels)
        if (options.testFlag(option))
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
    // A name already in the edit wins over the saved one. This comes before the focus choice
    // below, which depends on whether the edit is filled.
    if (UserEdit->Text().isEmpty())
        UserEdit->SetText(LoadSavedUserName());
    if (const std::optional<int> mode = LoadSavedImageMode())
        ImageMode = quint8(*mode);
    // Hides a role list left from an earlier showing, so the next OK starts with RoleListVisible
    // false.
    RoleComboBox->SetVisible(false);
    UserEdit->setFocus();
    SetActiveControl(UserEdit);
    m_steps->SetProgress(0);
    if (m_steps->AutoLogin) {
        // The login goes through the timer rather than a direct click, so the form can finish
        // showing first.
        Timer1->SetEnabled(true);
    } else if (m_steps->ReloadUserName && !UserEdit->Text().isEmpty()) {
        PasswordEdit->setFocus();
        SetActiveControl(PasswordEdit);
    }
    // SetNewLoginOptions only stores the options, so changes made since construction take effect
    // here.
    applyPanels();
    TScaledLibraryForm::FormShow();
}

void TzbvPasswordDlg::FormClose(TCloseAction &Action)
{
    // Runs however the dialog is closed, so the check connection does not outlive the login.
    m_check->Disconnect();
    TScaledLibraryForm::FormClose(Action);
}

void TzbvPasswordDlg::Timer1Timer(TObject *)
{
    // Stopped before the click, otherwise a login that runs an event loop for over 100 ms could be
    // started again.
    Timer1->SetEnabled(false);
    BitBtn1->Click();
}

void TzbvPasswordDlg::EditChange(TObject *)
{
    // Typing replaces whatever status the last attempt left. The text goes straight to the
    // control, so the next showState overwrites it.
    StatusLabel->SetText(m_capsLock ? login_messages::SCapsLock : QString());
}

bool TzbvPasswordDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Qt cannot read the Caps Lock light; a letter whose case disagrees with Shift tells.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && text.at(0).isLetter() &&
            text.at(0).toUpper() != text.at(0).toLower()) {
            const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
            // "A" without Shift or "a" with Shift means Caps Lock is on; "A" with Shift means off.
            // Digits, and letters without case, leave the last answer standing.
            m_capsLock = text.at(0).isUpper() != shift;
        }
    }
    return TScaledLibraryForm::eventFilter(watched, event);
}

void TzbvPasswordDlg::BitBtn1Click(TObject *)
{
    // Cleared first so that a refused or failed login keeps the dialog open; mrOk is set only at
    // the end.
    SetModalResult(mrNone);
    TzbvLoginSteps &steps = *m_steps;
    steps.UserText = UserEdit->Text();
    steps.PasswordText = PasswordEdit->Text();
    steps.RoleText = RoleEdit->Text();
    steps.RoleListVisible = RoleComboBox->Visible();
    steps.RoleListChoice = RoleComboBox->Text();
    // The steps' outcome reaches the controls also when they fail (a status, a role list).
    th::ScopeGuard apply([this, &steps] {
        RoleEdit->SetText(steps.RoleText);
        if (steps.RoleListVisible) {
            RoleComboBox->SetItems(steps.RoleListItems);
            // Looked up by text after the items are set, because the sorted box may order them
            // differently from RoleListItems.
            RoleComboBox->SetItemIndex(RoleComboBox->IndexOf(steps.RoleListChoice));
            RoleComboBox->SetVisible(true);
            RoleComboBox->setFocus();
        } else {
            RoleComboBox->SetVisible(false);
        }
        // After a refusal the name and password stay as typed, ready for correction.
        if (steps.Accepted) {
            UserEdit->SetText(steps.UserText);
            PasswordEdit->SetText(steps.PasswordText);
        }
    });
    steps.OkPressed();
    // Run explicitly so the controls are current before the modal result is set. If OkPressed
    // throws, the guard does this on the way out and mrOk is never reached.
    apply.runNow();
    if (steps.Accepted)
        SetModalResult(mrOk);
}
