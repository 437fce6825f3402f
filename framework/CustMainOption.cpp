/*
 * Runs the dialog that edits the program's options, moving values between the option items, their
 * controls and the store behind them. FormCreate prepares the items from the catalogue,
 * InitializeOptions loads them, and the controls are made when the form is first made visible.
 * InitializeOptions ends with a snapshot of what the controls show; OK and the mode switch compare
 * against it in ReadChangedControls, so that untouched controls are not copied into the items.
 * Code that fills the controls must therefore be followed by TakeSnapshot. Closing goes through
 * FormClose, which drops the edits unless OKBtnClick has cleared CancelOnClose.
 */
#include "framework/CustMainOption.h"

#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/MainOptionRules.h"
#include "framework/core/MainOptionServices.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvFileLogger.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>

using namespace mainoption;

namespace {

TMainOptionUserProvider &userProvider()
{
    // Function-local, so the provider exists at its first use, even from static initialisation
    // elsewhere. It starts empty, which CurrentMainOptionUser takes to mean that AppDB decides.
    static TMainOptionUserProvider provider;
    return provider;
}

/// What a control shows, as far as its kind tells: compared before and after the user's edits.
QVariantList controlState(const QWidget *control)
{
    static const char *const names[] = {"text",      "checked",  "value",     "currentIndex",
                                        "plainText", "dateTime", "ItemIndex", "Value"};
    QVariantList state;
    const QMetaObject *meta = control->metaObject();
    // The properties are read in the fixed order of the names, so two states of one control line
    // up: a check box "Print" that gets ticked goes from ("Print", false) to ("Print", true) and
    // differs. A control with none of these properties gives an empty list both times and counts
    // as unchanged.
    for (const char *name : names)
        if (meta->indexOfProperty(name) >= 0)
            state << control->property(name);
    return state;
}

} // namespace

void SetMainOptionUserProvider(TMainOptionUserProvider provider)
{
    userProvider() = std::move(provider);
}

TMainOptionUser CurrentMainOptionUser()
{
    // An installed provider wins over AppDB and is asked afresh at each call; installing an empty
    // one brings AppDB back.
    if (userProvider())
        return userProvider()();
    return MainOptionUserOf(AppDB.data());
}

TMainOptionUser MainOptionUserOf(TzbvDatabase *database)
{
    TMainOptionUser user;
    if (database) {
        user.Administrator = database->IsAdminRole();
        user.UserID = database->GetCurrentUserID();
        user.Role = database->GetCurrentRole();
        user.MasterRole = database->CurrentMasterRole();
    }
    return user;
}

TCustomMainOptionForm::TCustomMainOptionForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    SetCaption(SCaptionPersonal);
    resize(760, 560);

    Options = new TzbvOptions(this);
    Options->setObjectName(QStringLiteral("Options"));
    OptionSDS = new TzbvSQLDataSet(this);
    OptionSDS->setObjectName(QStringLiteral("OptionSDS"));

    BottomPanel = new TPanel(this);
    BottomPanel->SetName(QStringLiteral("BottomPanel"));
    BottomPanel->SetHeight(96);
    BottomPanel->SetAlign(alBottom);
    auto *bottom = new QHBoxLayout(BottomPanel);

    ModeRG = new TRadioGroup(BottomPanel);
    ModeRG->SetName(QStringLiteral("ModeRG"));
    ModeRG->SetCaption(QStringLiteral("Mode"));
    ModeRG->SetItems({SModeSetDefaults, SModeSetUserValues});
    // Index 0 stands for the defaults and 1 for the user's values; setModeSilently and ModeRGClick
    // rely on this order. OnClick is not assigned yet, so this starts no mode change.
    ModeRG->SetItemIndex(1);
    bottom->addWidget(ModeRG);

    ColorCodesGB = new TGroupBox(BottomPanel);
    ColorCodesGB->SetName(QStringLiteral("ColorCodesGB"));
    ColorCodesGB->SetCaption(QStringLiteral("Color Codes:"));
    // Two rows of two: in one row the four samples need more width than the panel leaves them
    // beside the mode group and the buttons, and were cut off.
    auto *legend = new QGridLayout(ColorCodesGB);
    legend->setContentsMargins(6, 2, 6, 4);
    legend->setSpacing(4);
    int legendCell = 0;
    const auto legendLabel = [&](const char *name, const char *caption) {
        auto *label = new TLabel(ColorCodesGB);
        label->SetName(QString::fromLatin1(name));
        label->SetCaption(QString::fromLatin1(caption));
        label->setAutoFillBackground(true);
        label->setMargin(3);
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // The cells fill row by row: the third label has legendCell 2 and goes to row 2 / 2 = 1,
        // column 2 % 2 = 0.
        legend->addWidget(label, legendCell / 2, legendCell % 2);
        ++legendCell;
        return label;
    };
    AdminOnlyLabel = legendLabel("AdminOnlyLabel", "Admin Only");
    AllowOverrideLabel = legendLabel("AllowOverrideLabel", "Allow Override");
    NoOverrideLabel = legendLabel("NoOverrideLabel", "No Override Allowed");
    AnyUserLabel = legendLabel("AnyUserLabel", "Any User");
    bottom->addWidget(ColorCodesGB);
    bottom->addStretch();

    const auto button = [&](const char *name, const char *caption) {
        auto *b = new TButton(BottomPanel);
        b->SetName(QString::fromLatin1(name));
        b->SetCaption(QString::fromLatin1(caption));
        bottom->addWidget(b);
        return b;
    };
    OverrideBtn = button("OverrideBtn", "Override");
    OverrideBtn->SetHint(SOverrideHint);
    // The override applies to the option control that had the focus, so the button keeps it away.
    OverrideBtn->setFocusPolicy(Qt::NoFocus);
    ResetBtn = button("ResetBtn", "Reset");
    ResetBtn->SetHint(SResetHint);
    ResetBtn->setVisible(false);
    OKBtn = button("OKBtn", "OK");
    CancelBtn = button("CancelBtn", "Cancel");
    CancelBtn->SetCancel(true); // Escape leaves the dialog as Cancel does

    PageControl1 = new TPageControl(this);
    PageControl1->SetName(QStringLiteral("PageControl1"));
    PageControl1->SetAlign(alClient);

    // The handlers run through guarded because Qt does not support exceptions that leave an event
    // handler and enter its event loop.
    OKBtn->OnClick = [this](TObject *) { guarded([this] { OKBtnClick(); }); };
    CancelBtn->OnClick = [this](TObject *) { guarded([this] { CancelBtnClick(); }); };
    ResetBtn->OnClick = [this](TObject *) { guarded([this] { ResetBtnClick(); }); };
    OverrideBtn->OnClick = [this](TObject *) { guarded([this] { OverrideBtnClick(); }); };
    ModeRG->OnClick = [this](TObject *) { guarded([this] { ModeRGClick(); }); };

    // Focus may land on an inner part of a compound control, so the walk climbs from the focused
    // widget until it meets one bound to an item, or the form itself. Without a match the last
    // option control stays remembered, which keeps the override aimed at it while the focus is
    // elsewhere.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        for (QWidget *w = now; w && w != this; w = w->parentWidget())
            if (Options->GetItemFromControl(w)) {
                m_lastOptionControl = w;
                updateOverrideButton(w);
                return;
            }
    });
}

TCustomMainOptionForm::~TCustomMainOptionForm()
{
    // Options is a child of this form and dies with it, so a program-wide pointer to it must be
    // cleared first. A pointer to another component is left alone.
    if (MainOptions() == Options)
        SetMainOptions(nullptr);
}

void TCustomMainOptionForm::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        Application->HandleException(this, std::current_exception());
    }
}

QString TCustomMainOptionForm::OptionsRegistryKey()
{
    // The name is cut at its first dot, so "ledger.exe" and "ledger.2.exe" both give "ledger" and
    // share one key.
    const QString program = QFileInfo(Environment().programFile()).fileName().section(u'.', 0, 0);
    return QStringLiteral("Software\\ZBV\\Tallyhall\\") + program + QStringLiteral("\\Options");
}

QString TCustomMainOptionForm::GetUserIniFileName() const
{
    return QDir(Environment().programDirectory()).filePath(QStringLiteral("zbvapp.ini"));
}

QString TCustomMainOptionForm::SetFolderName(const QString &caption)
{
    QString folder;
    if (!SelectDirectory(caption, QDir::homePath(), folder) || folder.isEmpty())
        return QString();
    // Either kind of slash counts as an ending, so a root such as "C:\" does not get a second
    // separator.
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += QDir::separator();
    return folder;
}

QWidget *TCustomMainOptionForm::OptionControl(const QString &name) const
{
    // The qualified call picks the base class's look-up. The cast gives nullptr for an item that
    // cannot carry a control, and a null result passes through it as null.
    auto *item = qobject_cast<TzbvOptionItem *>(Options->TzbvNoFormOptions::OptionByName(name));
    return item ? item->WinControl() : nullptr;
}

TTabSheet *TCustomMainOptionForm::PageByCaption(const QString &caption) const
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (auto *sheet = qobject_cast<TTabSheet *>(PageControl1->widget(i)))
            if (sheet->Caption() == caption)
                return sheet;
    return nullptr;
}

bool TCustomMainOptionForm::DefaultsMode() const
{
    return Options->AdminSetupMode();
}

void TCustomMainOptionForm::FormCreate()
{
    TScaledForm::FormCreate();
    // Abort raises EAbort, so while the style is being reset creation stops before any table or
    // item is set up.
    if (MainOptionHost().ResettingStyle())
        Abort();
    AdministratorFlag = CurrentMainOptionUser().Administrator;
    OptionSDS->SetDatabaseName(DatabaseName);
    OptionSDS->SQL().SetText(QStringLiteral("Select * From Option_Value\nOrder by Option_Code"));
    OptionSDS->TableList().Add(QStringLiteral("OPTION_VALUE"));
    Options->SetOptionTable(OptionSDS);
    options::CreateCatalogueOptions(*Options, &TzbvOptionItem::staticMetaObject);
    // The controls are made when the form is first shown (EnsureOptionControls): the hidden
    // copy the main window loads at start-up is read through its items only.
}

void TCustomMainOptionForm::EnsureOptionControls()
{
    if (m_controlsMade)
        return;
    // Set before the work, so that a nested call, for instance through setVisible, returns at once
    // instead of building the controls twice.
    m_controlsMade = true;
    CreateOptionControls();
    // Options that were loaded earlier, while no controls existed, are shown in the new ones here.
    // If they are not active yet, InitializeOptions activates them later.
    if (Options->Active()) {
        Options->WriteToOptionForm();
        Options->SetControls();
        OptionControlsFilled();
    }
}

void TCustomMainOptionForm::setVisible(bool visible)
{
    // Before the window maps, so that the new controls show with it.
    if (visible)
        EnsureOptionControls();
    TScaledForm::setVisible(visible);
}

void TCustomMainOptionForm::InitializeOptions()
{
    if (MainOptionHost().ResettingStyle())
        Abort();
    SetCaption(SCaptionPersonal);
    const bool debug = DebugLogger && DebugLogger->GlobalDebug;
    Options->DebugMode = debug;

    // The component learns the role before it is activated, and a form left in the defaults mode
    // comes back to the user's own values.
    Options->SetIsAdministrator(AdministratorFlag);
    if (Options->AdminSetupMode())
        Options->SetAdminSetupMode(false);
    // The storage settings are given before SetActive, which loads by them. On later calls the
    // options are already active, and only the controls are brought up to date.
    if (!Options->Active()) {
        Options->SetUserINIFileName(GetUserIniFileName());
        Options->SetStorageType(GetOptionStorageType());
        Options->SetRegistryKey(OptionsRegistryKey());
        Options->SetActive(true);
        // The first load of a workstation copies the old ini file's values into the registry
        // and leaves the component writing to the ini file; loading once more moves it onto
        // the registry, so that values stored from now on are the ones read next time.
        if (Options->StorageType() == stpIniFileToRegistry)
            Options->RefreshOptionsData();
    } else {
        Options->SetControls();
    }
    // Kept from the first run only, so it still tells that file name if the component's own
    // changes later.
    if (InitializedIniFileName.isEmpty())
        InitializedIniFileName = Options->UserINIFileName();
    if (debug) {
        // Encrypted options are masked: the log never holds a secret, not even as cipher text.
        const QString user = CurrentMainOptionUser().UserID;
        for (const QString &line : OptionsDebugDump(*Options))
            DebugLogger->LogMessage(line, user);
    }

    setModeSilently(false);
    updateModeLook();
    ColorCodesGB->setVisible(AdministratorFlag);
    styleLegend();

    // Text that is not a whole number, an empty one included, counts as 100. SaveOtherSettings
    // compares against this figure to notice a changed zoom.
    InitialZoomPercent =
        StrToIntDef(Options->TzbvNoFormOptions::OptionByName(QStringLiteral("ZoomPercent"))
                        ->AsString()
                        .trimmed(),
                    100);
    if (!Initializing)
        FormSized = true;
    OptionsInitialized = true;
    // A subclass may still alter controls in AfterOptionsShown; taking the snapshot afterwards
    // keeps those changes from passing as the user's edits.
    AfterOptionsShown();
    TakeSnapshot();
}

void TCustomMainOptionForm::FormShow()
{
    TScaledForm::FormShow();
    // An abort, as raised while the style is being reset, ends the initialisation without a
    // message; other errors are reported here and go no further.
    try {
        InitializeOptions();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, mbOK);
    }
}

void TCustomMainOptionForm::styleLegend()
{
    // The samples copy the component's own colours and fonts, so a change to those settings
    // reaches the legend at the next InitializeOptions.
    const auto paint = [](TLabel *label, TColor colour, const QFont &font) {
        label->SetColor(colour);
        label->setFont(font);
    };
    paint(AdminOnlyLabel, Options->AdminControlColor, Options->AdminControlFont);
    paint(AllowOverrideLabel, Options->AdminOverRideControlColor,
          Options->AdminOverRideControlFont);
    paint(NoOverrideLabel, Options->AdminNoOverRideControlColor,
          Options->AdminNoOverRideControlFont);
    paint(AnyUserLabel, Options->PersonalControlColor, Options->PersonalControlFont);
}

void TCustomMainOptionForm::setModeSilently(bool defaults)
{
    // ModeRGClick returns at once while this flag is set, so a click event raised by setting the
    // index asks no question and switches nothing.
    m_settingMode = true;
    ModeRG->SetItemIndex(defaults ? 0 : 1);
    m_settingMode = false;
}

void TCustomMainOptionForm::updateModeLook()
{
    // The mode is asked of the component, not of ModeRG, so this must run after the component has
    // switched. ModeChanged comes last and lets a subclass adjust what was set here.
    const bool defaults = DefaultsMode();
    SetCaption(defaults ? SCaptionDefaults : SCaptionPersonal);
    ModeRG->setVisible(AdministratorFlag);
    OverrideBtn->setVisible(AdministratorFlag && defaults);
    ColorCodesGB->setVisible(AdministratorFlag && defaults);
    ModeChanged(defaults);
}

void TCustomMainOptionForm::TakeSnapshot()
{
    // Starting from an empty table drops entries of controls that are no longer bound. Items
    // without a control leave no entry.
    m_snapshot.clear();
    for (TzbvOptionItem *item : Options->FormItems())
        if (QWidget *control = item->WinControl())
            m_snapshot.insert(control, controlState(control));
}

bool TCustomMainOptionForm::ReadChangedControls()
{
    // A control the user left alone is not copied back: its text may differ from the stored
    // one only in form ("03/31/2001" for "3/31/2001", "False" for an empty Boolean), and copying
    // it would write personal values and administrator rows that nobody asked for.
    QList<QPair<TzbvOptionItem *, QWidget *>> untouched;
    // Unchanged items are parted from their controls while the form is read, so there is no
    // control to copy from. A control without an entry in the snapshot counts as changed and stays
    // bound.
    for (TzbvOptionItem *item : Options->FormItems()) {
        QWidget *control = item->WinControl();
        if (control && m_snapshot.contains(control) &&
            m_snapshot.value(control) == controlState(control)) {
            untouched.append({item, control});
            item->SetWinControl(nullptr);
        }
    }
    // Puts the controls back however the read ends, also when it throws; otherwise these items
    // would stay cut off from the form. The guard is declared after the list, so it runs before
    // the list is destroyed.
    const th::ScopeGuard reattach([&untouched] {
        for (const auto &[item, control] : untouched)
            item->SetWinControl(control);
    });
    return Options->ReadFromOptionForm();
}

void TCustomMainOptionForm::SaveOtherSettings()
{
    // Both callers read the controls first, so the check sees the edited values. OK in the message
    // accepts the invalid folders and goes on; Cancel raises EAbort, which the callers catch. With
    // ValidationOn off there is no check.
    if (Options->ValidationOn && !Options->PerformValidations()) {
        const QString text = SFolderOptionsInvalid + QStringLiteral("\r\n\r\n") +
                             Options->GetValidationMessage() + QStringLiteral("\r\n\r\n") +
                             zbvoptions::SCorrectIn + Options->OptionsMenuName;
        if (MessageDlg(text, mtError, mbOKCancel) != mrOk)
            Abort();
    }
    TzbvNoFormOptionItem *zoom =
        Options->TzbvNoFormOptions::OptionByName(QStringLiteral("ZoomPercent"));
    // Compared as numbers: with 100 at the start, "125" sets the mark, while " 100 " or an empty
    // text still reads as 100 and does not.
    if (zoom && StrToIntDef(zoom->AsString().trimmed(), 100) != InitialZoomPercent)
        Options->TzbvNoFormOptions::OptionByName(QStringLiteral("ZoomSetByUser"))
            ->SetAsBoolean(true);
    MainOptionHost().ReadReportFolders();
}

bool TCustomMainOptionForm::PeriodStartup(bool GiveWarnings)
{
    (void)GiveWarnings;
    return true;
}

void TCustomMainOptionForm::closeForm(TModalResult result)
{
    // A modal form ends by its result, which ShowModal hands to its caller; otherwise the form is
    // closed directly.
    if (Modal())
        SetModalResult(result);
    else
        Close();
}

void TCustomMainOptionForm::OKBtnClick()
{
    // Noted first, because AfterOK needs the mode in which OK was pressed and the steps below
    // leave the defaults mode.
    const bool fromDefaults = DefaultsMode();
    try {
        // A value that could not be stored keeps the form open: the component has said which.
        if (!ReadChangedControls())
            return;
        SaveOtherSettings();
        PeriodStartup(true);
    } catch (const EAbort &) {
        return;
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    Options->SetAdminSetupMode(false);
    setModeSilently(false);
    updateModeLook();
    // Tells FormClose that this close keeps the values, so it must be set before closeForm.
    CancelOnClose = false;
    AfterOK(fromDefaults);
    TakeSnapshot();
    closeForm(mrOk);
}

void TCustomMainOptionForm::CancelBtnClick()
{
    // Nothing is undone here: FormClose does it, so closing the window in another way has the same
    // effect as Cancel.
    CancelOnClose = true;
    closeForm(mrCancel);
}

void TCustomMainOptionForm::FormClose(TCloseAction &Action)
{
    TScaledForm::FormClose(Action);
    // Copied, because the member goes back to true before AfterCancel is decided on.
    const bool cancelled = CancelOnClose;
    if (cancelled && Options->Active()) {
        // In the defaults mode, leaving that mode takes the place of a reload. Otherwise the
        // stored values are loaded again over the edits, except when an initialised form is closed
        // while hidden.
        if (Options->AdminSetupMode())
            Options->SetAdminSetupMode(false);
        else if (isVisible() || !OptionsInitialized)
            Options->RefreshOptionsData();
        setModeSilently(false);
        updateModeLook();
        TakeSnapshot();
    }
    // Text that is not a number keeps the MinResources already in force.
    if (TzbvNoFormOptionItem *resources =
            Options->TzbvNoFormOptions::OptionByName(QStringLiteral("MinimumResources")))
        MinResources = StrToIntDef(resources->AsString().trimmed(), MinResources);
    // The form is hidden, not freed, and serves the next show, so its state is put back here: the
    // style flag no longer makes InitializeOptions abort, and the next close counts as a cancel
    // unless OK says otherwise.
    Action = caHide;
    MainOptionHost().SetResettingStyle(false);
    CancelOnClose = true;
    if (cancelled)
        AfterCancel();
}

void TCustomMainOptionForm::ModeRGClick()
{
    if (m_settingMode || !AdministratorFlag)
        return;
    const bool toDefaults = ModeRG->ItemIndex() == 0;
    if (toDefaults == DefaultsMode())
        return;
    if (MessageDlg(SChangeModes, mtConfirmation, mbOKCancel) != mrOk) {
        // The group already shows the new choice when the click arrives, so a refusal must move it
        // back; !toDefaults is the mode still in force.
        setModeSilently(!toDefaults);
        return;
    }
    // On the way to the defaults validation is off, so SaveOtherSettings skips the folder check.
    // The earlier setting is put back on each way out below; a new return needs the same.
    const bool validation = Options->ValidationOn;
    if (toDefaults)
        Options->ValidationOn = false;
    try {
        if (!ReadChangedControls()) {
            Options->ValidationOn = validation;
            setModeSilently(!toDefaults);
            return;
        }
        // The edits belong to the mode being left, so they are read and saved before the component
        // switches.
        SaveOtherSettings();
        Options->SetAdminSetupMode(toDefaults);
        PeriodStartup(false);
    } catch (const EAbort &) {
        Options->ValidationOn = validation;
        // The abort may come before or after the switch, so the group follows what the component
        // reports, not what was asked for.
        setModeSilently(DefaultsMode());
        return;
    } catch (const Exception &e) {
        Options->ValidationOn = validation;
        setModeSilently(DefaultsMode());
        MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    Options->ValidationOn = validation;
    updateModeLook();
    // The controls now stand for the other mode's values; without a new snapshot the difference
    // would look like edits.
    TakeSnapshot();
}

void TCustomMainOptionForm::ResetBtnClick()
{
    if (MessageDlg(SResetAll, mtConfirmation, mbOKCancel) != mrOk)
        return;
    Options->ResetOptionsToDefaults();
    // The controls as they stand after the reset become the new basis for comparison, so later
    // reads pick up only what is edited from here on.
    TakeSnapshot();
}

void TCustomMainOptionForm::updateOverrideButton(QWidget *focused)
{
    TzbvOptionItem *item = Options->GetItemFromControl(focused);
    if (!item)
        return;
    // The texts name what a click will do, not the present state: an item that can be overridden
    // offers the change to admin.
    OverrideBtn->SetCaption(item->CanOverride() ? SChangeToAdmin : SChangeToUser);
    OverrideBtn->SetHint(item->CanOverride() ? SChangeToAdminHint : SChangeToUserHint);
}

void TCustomMainOptionForm::OverrideBtnClick()
{
    // Works on the remembered control, since the focus may have moved on. Without an item nothing
    // changes; otherwise the flag is flipped and the button's texts turn round with it.
    TzbvOptionItem *item = Options->GetItemFromControl(m_lastOptionControl);
    if (!item)
        return;
    item->SetCanOverride(!item->CanOverride());
    updateOverrideButton(m_lastOptionControl);
}
