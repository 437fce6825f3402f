/*
 * Builds a tabbed options form from the option catalogue and applies the rules that tie its
 * options to each other and to the running program. Option items hold the values and each control
 * edits one item. Handlers look controls up by option name and mostly skip a control that is
 * absent. CreateOptionControls makes the controls and wires the handlers, AfterOptionsShown
 * records the zoom in force, and AfterOK later compares the new choice with it. PeriodStartup
 * derives the user's period and batch rights from role rows and stores them as option values.
 * SetBatchPermissionVariables reads those values back, so it gives current results only after
 * PeriodStartup has run.
 */
#include "framework/CustYvqMainOption.h"

#include "controls/core/DpiScaling.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/Ini.h"
#include "framework/core/MainOptionServices.h"
#include "framework/core/OptionCatalogue.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QScrollArea>
#include <QSet>
#include <QStyleFactory>
#include <QVBoxLayout>

using namespace mainoption;

namespace {

// MakeOptionControl gives these options a period spin, and applyPeriodType walks the same list to
// set the period type. A name added here gets both treatments.
const char *const PeriodOptions[] = {"FirstOpenPeriod", "LastOpenPeriod", "DefaultPeriod",
                                     "WorkingPeriod"};

// Only folder options listed here are rewritten when the root path is changed. A new folder option
// has to be added by hand to follow the root.
const char *const FolderOptions[] = {
    "StandardReportDirectory", "CustomReportDirectory",    "AddedReportDirectory",
    "LabelDirectory",          "DocumentStorageDirectory", "DocumentSearchDirectory",
    "PhotoStorageDirectory",   "QueryDirectory",           "ReportDataTemplateDirectory",
    "LabelTemplateDirectory",  "ImportExportDirectory",    "ExportFormatDirectory"};

// The match is exact and case-sensitive, so the catalogue's spelling must agree with
// PeriodOptions.
bool isPeriodOption(const QString &name)
{
    for (const char *p : PeriodOptions)
        if (name == QLatin1String(p))
            return true;
    return false;
}

// Derives a tab sheet's object name from its caption: "File Locations" becomes
// "FileLocationsPage". Captions that differ only in spaces would give the same name.
QString pageName(const QString &caption)
{
    QString name = caption;
    name.remove(u' ');
    return name + QStringLiteral("Page");
}

} // namespace

TCustomYvqMainOptionForm::TCustomYvqMainOptionForm(QWidget *AOwner) : TCustomMainOptionForm(AOwner)
{
}

TCustomYvqMainOptionForm::~TCustomYvqMainOptionForm() = default;

// Looks an option item up by name and returns null when the result is not a TzbvOptionItem. Most
// callers use the result unchecked, so the names they pass must exist in the option set. The
// qualified call picks the TzbvNoFormOptions lookup itself, whatever a derived class declares
// under that name.
TzbvOptionItem *TCustomYvqMainOptionForm::item(const char *name) const
{
    return qobject_cast<TzbvOptionItem *>(
        Options->TzbvNoFormOptions::OptionByName(QString::fromLatin1(name)));
}

// Stores a flag as the text "True" or "False". A name without an item is ignored here, unlike in
// the methods that use the result of item() directly.
void TCustomYvqMainOptionForm::setBool(const char *name, bool value)
{
    if (TzbvOptionItem *it = item(name))
        it->SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
}

// The date comes from the environment service and not straight from the system clock, so every
// period rule in this form works from the same source. The time of day is dropped because the
// value is compared with whole dates.
TDateTime TCustomYvqMainOptionForm::Today() const
{
    return TDateTime::fromDateTime(Environment().now()).dateOnly();
}

// Converts the stored text on each call, so a changed option takes effect at once. Text that
// StrToPeriodType rejects with an exception counts as monthly, which lets callers go on without
// handling an error.
TzbvPeriodType TCustomYvqMainOptionForm::PeriodType() const
{
    try {
        return StrToPeriodType(item("PeriodTypeStr")->AsString().trimmed());
    } catch (const std::exception &) {
        return ptMonthly;
    }
}

// Sets the state the later steps depend on: IsFirstTime steers the first AfterOptionsShown, and
// FSuperAdminUser decides both the batch rights and whether the communications group is visible.
// The user is compared once, without regard to case, so a change of user afterwards does not alter
// the flag.
void TCustomYvqMainOptionForm::FormCreate()
{
    TCustomMainOptionForm::FormCreate();
    PermissionRecord.Initialized = false;
    IsFirstTime = true;
    FSuperAdminUser =
        CurrentMainOptionUser().UserID.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0;
    DefaultOnSiteRootPath = QDir::homePath() + QStringLiteral("/Tallyhall/Reports");
    DefaultZBVRootPath = DefaultOnSiteRootPath;
}

// Returns the form layout of the page with this caption, making the page on first request. Because
// the layout is cached by caption, callers can ask repeatedly and keep adding rows to the same
// page. The layout's parent widget is the inner widget of the scroll area, and that is the parent
// new controls need in order to scroll with the page.
QFormLayout *TCustomYvqMainOptionForm::PageLayout(const QString &caption)
{
    if (QFormLayout *layout = m_pageLayouts.value(caption))
        return layout;
    auto *sheet = new TTabSheet(PageControl1);
    sheet->SetName(pageName(caption));
    // While the name set is still empty the sheet's name must not be added. NameOptionControl
    // takes an empty set as the sign that it has to collect all existing names, and one early
    // entry would make it skip that scan. The scan then finds this sheet anyway.
    if (!m_controlNames.isEmpty())
        m_controlNames.insert(sheet->Name().toCaseFolded());
    sheet->SetCaption(caption);
    auto *outer = new QVBoxLayout(sheet);
    auto *scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *layout = new QFormLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    m_pageLayouts.insert(caption, layout);
    return layout;
}

// Gives a control a component name that must be unique in the form without regard to case: after
// "PhotoCB", the name "photocb" raises an exception. The names are held in a set so that each new
// control costs one look-up and not a search through all children.
void TCustomYvqMainOptionForm::NameOptionControl(QObject *control, const QString &name)
{
    CheckComponentName(control, nullptr, name);
    // Runs on the first call only and gathers the names of everything already in the form, pages
    // included. From then on the set is kept up to date by this method and PageLayout.
    if (m_controlNames.isEmpty()) {
        const QList<QObject *> named = findChildren<QObject *>();
        for (const QObject *child : named)
            if (!child->objectName().isEmpty())
                m_controlNames.insert(child->objectName().toCaseFolded());
        // findChildren does not return the form itself, so its own name is added separately to
        // keep a control from taking it.
        m_controlNames.insert(objectName().toCaseFolded());
    }
    const QString folded = name.toCaseFolded();
    if (m_controlNames.contains(folded))
        throw Exception(QStringLiteral("A component named %1 already exists").arg(name));
    // The name is set only after the duplicate test. A rejected control therefore stays unnamed
    // and the set unchanged.
    control->setObjectName(name);
    m_controlNames.insert(folded);
}

// Chooses the control for one option. Names with a special editor are tested first, and only the
// rest are decided by data type, so an integer option such as a mode can appear as a radio group.
// The control gets its parent here, but the caller adds it to the layout and binds it to the item.
QWidget *TCustomYvqMainOptionForm::MakeOptionControl(TzbvOptionItem *option, QWidget *page)
{
    const QString name = option->objectName();
    const QString caption = option->DisplayName().isEmpty() ? name : option->DisplayName();
    QWidget *control = nullptr;
    if (isPeriodOption(name)) {
        auto *spin = new TzbvDBPeriodSpin(page);
        spin->setObjectName(name + QStringLiteral("Spin"));
        control = spin;
    } else if (name == QLatin1String("ZoomMode")) {
        // The group is kept in a member because AfterOptionsShown and AfterOK use its item index
        // directly as the scaling mode. The order of the two captions must therefore match the
        // mode values.
        ScalingRG = new TRadioGroup(page);
        ScalingRG->SetName(QStringLiteral("ScalingRG"));
        ScalingRG->SetCaption(QStringLiteral("Scaling"));
        ScalingRG->SetItems({QStringLiteral("Windows scaling"), QStringLiteral("Additional zoom")});
        control = ScalingRG;
    } else if (name == QLatin1String("TwoDigitYearMode")) {
        auto *group = new TRadioGroup(page);
        group->SetName(QStringLiteral("TwoDigitYearRG"));
        group->SetCaption(QStringLiteral("Two-digit Years"));
        group->SetItems({QStringLiteral("Current century"), QStringLiteral("Pivot year window")});
        // Each click rewrites the explanatory label. The label is created later, in
        // CreateOptionControls, and TwoDigitYearChange returns early while it does not exist.
        group->OnClick = [this](TObject *) { TwoDigitYearChange(); };
        control = group;
    } else if (name == QLatin1String("VisualStyleName")) {
        auto *combo = new TComboBox(page);
        combo->SetName(QStringLiteral("VisualStyleCombo"));
        // The list offers the styles Qt knows on this machine, but a user may also type a name.
        // StyleApplyClick uses the text as it stands and so has to cope with a style that fails to
        // apply.
        combo->setEditable(true);
        combo->SetItems(QStyleFactory::keys());
        control = combo;
    } else {
        switch (option->DataType()) {
        case odtBoolean: {
            auto *check = new TCheckBox(page);
            NameOptionControl(check, name + QStringLiteral("CB"));
            check->SetCaption(caption);
            control = check;
            break;
        }
        case odtInteger: {
            auto *spin = new TSpinEdit(page);
            NameOptionControl(spin, name + QStringLiteral("Spin"));
            // The limits come from a table by option name, so an integer option's permitted range
            // is changed there and not in this form.
            const TzbvOptionRange range = OptionIntegerRange(name);
            spin->SetMinValue(range.min);
            spin->SetMaxValue(range.max);
            control = spin;
            break;
        }
        case odtFloat: {
            auto *spin = new QDoubleSpinBox(page);
            spin->setObjectName(name + QStringLiteral("Spin"));
            spin->setDecimals(4);
            spin->setRange(-1e9, 1e9);
            control = spin;
            break;
        }
        // Any data type without a case of its own is edited as text.
        default: {
            auto *edit = new TEdit(page);
            NameOptionControl(edit, name + QStringLiteral("Edit"));
            // A secret is typed unseen; its value is stored encrypted by the item.
            if (option->Encrypted())
                edit->SetPasswordChar(QStringLiteral("*"));
            control = edit;
            break;
        }
        }
    }
    control->setToolTip(option->ShortDescription());
    return control;
}

// Creates the pages, then one control for each catalogue entry, then the buttons and labels that
// belong to no option, and last the links between options. The links come last because they look
// up controls that must already be made.
void TCustomYvqMainOptionForm::CreateOptionControls()
{
    const QStringList captions = OptionPageCaptions();
    // The edition's page comes last and only when a layer puts options on it.
    for (const QString &caption : captions)
        if (caption != QLatin1String("Dispatch"))
            PageLayout(caption);
    // The first pass takes every page but "Dispatch", the second only that one. An entry on
    // "Dispatch" gives true != false in pass 0 and is skipped, then true != true in pass 1 and is
    // built. An entry on another page gets the reverse. The "Dispatch" page thus appears after all
    // others, and not at all when it has no entries.
    for (int pass = 0; pass < 2; ++pass) {
        for (const TzbvOptionCatalogueEntry &entry : options::OptionCatalogue()) {
            const QString name = QString::fromUtf8(entry.Name);
            const QString page = OptionPageOf(name, QString::fromUtf8(entry.Group));
            if ((page == QLatin1String("Dispatch")) != (pass == 1))
                continue;
            TzbvOptionItem *option = item(entry.Name);
            QFormLayout *layout = PageLayout(page);
            QWidget *control = MakeOptionControl(option, layout->parentWidget());
            if (!control)
                continue;
            // Check boxes and radio groups show their own caption, so they take the whole row. A
            // separate label beside them would repeat the text.
            const bool captioned =
                qobject_cast<TCheckBox *>(control) || qobject_cast<TRadioGroup *>(control);
            const QString label = option->DisplayName().isEmpty() ? name : option->DisplayName();
            if (captioned)
                layout->addRow(control);
            else
                layout->addRow(label, control);
            option->SetWinControl(control);
        }
    }

    // Adds a button as a new row at the end of the named page. PageLayout may be called twice here
    // because the second call returns the cached layout.
    const auto button = [this](const QString &page, const char *name, const char *caption) {
        auto *b = new TButton(PageLayout(page)->parentWidget());
        b->SetName(QString::fromLatin1(name));
        b->SetCaption(QString::fromLatin1(caption));
        PageLayout(page)->addRow(b);
        return b;
    };

    // Application style: size choices that drive the zoom spin, style buttons.
    const QString style = QStringLiteral("Application Style");
    const QStringList sizes = ZoomSizeCaptions();
    for (int i = 0; i < sizes.size(); ++i) {
        auto *radio = new TRadioButton(PageLayout(style)->parentWidget());
        radio->SetName(QStringLiteral("ZoomSize%1RB").arg(i));
        radio->SetCaption(sizes.at(i));
        // The index is captured by value, so each radio button keeps its own choice number after
        // the loop has moved on.
        connect(radio, &QRadioButton::clicked, this, [this, i] { ZoomSizeClick(i); });
        PageLayout(style)->addRow(radio);
        ZoomSizeButtons << radio;
    }
    StyleApplyBtn = button(style, "StyleApplyBtn", "Apply");
    StyleDefaultBtn = button(style, "StyleDefaultBtn", "Default");
    ResetFormSizesBtn = button(style, "ResetFormSizesBtn", "Reset Saved Form Sizes to Default");
    StyleApplyBtn->OnClick = [this](TObject *) { StyleApplyClick(); };
    StyleDefaultBtn->OnClick = [this](TObject *) { StyleDefaultClick(); };
    ResetFormSizesBtn->OnClick = [](TObject *) {
        // The question is asked first, and INIForm is tested only after OK. Without that form,
        // agreeing does nothing.
        if (MessageDlg(SResetFormSizes, mtConfirmation, mbOKCancel) == mrOk && INIForm)
            INIForm->ResetFormData();
    };

    // Left without text here; TwoDigitYearChange fills it in from the mode and the window value.
    TwoDigitYearLabel = new TLabel(PageLayout(QStringLiteral("Data Entry"))->parentWidget());
    TwoDigitYearLabel->SetName(QStringLiteral("TwoDigitYearLabel"));
    PageLayout(QStringLiteral("Data Entry"))->addRow(TwoDigitYearLabel);

    ChangeRootBtn =
        button(QStringLiteral("File Locations"), "ChangeRootBtn", "Change Root of Path");
    ChangeRootBtn->OnClick = [this](TObject *) { ChangeRootOfPathClick(); };
    ModifyFolderBtn =
        button(QStringLiteral("File Locations"), "ModifyFolderBtn", "Modify Folder...");
    ModifyFolderBtn->OnClick = [this](TObject *) { ModifyFolderClick(); };
    ClearLastReportsBtn =
        button(QStringLiteral("File Locations"), "ClearLastReportsBtn", "Clear Last Reports");
    ClearLastReportsBtn->OnClick = [](TObject *) { MainOptionHost().ClearLastReports(); };

    ResetHelpBtn = button(QStringLiteral("Help System"), "ResetHelpBtn", "Reset Help");
    ResetHelpBtn->OnClick = [this](TObject *) { ResetHelpClick(); };

    EmailConfigureBtn = button(QStringLiteral("Identification"), "EmailConfigureBtn", "Configure");
    EmailConfigureBtn->OnClick = [](TObject *) { MainOptionHost().ConfigureEmail(); };
    AutoEmailConfigureBtn =
        button(QStringLiteral("Identification"), "AutoEmailConfigureBtn", "Configure");
    AutoEmailConfigureBtn->OnClick = [this](TObject *) {
        MainOptionHost().ConfigureAutoEmail(DatabaseName);
    };

    CommunicationServicesGB = new TGroupBox(PageLayout(QStringLiteral("Web"))->parentWidget());
    CommunicationServicesGB->SetName(QStringLiteral("CommunicationServicesGB"));
    CommunicationServicesGB->SetCaption(QStringLiteral("Communication Services"));
    auto *communications = new QVBoxLayout(CommunicationServicesGB);
    CommunicationsConfigureBtn = new TButton(CommunicationServicesGB);
    CommunicationsConfigureBtn->SetName(QStringLiteral("CommunicationsConfigureBtn"));
    CommunicationsConfigureBtn->SetCaption(QStringLiteral("Configure"));
    CommunicationsConfigureBtn->OnClick = [this](TObject *) {
        MainOptionHost().ConfigureCommunications(DatabaseName);
    };
    communications->addWidget(CommunicationsConfigureBtn);
    PageLayout(QStringLiteral("Web"))->addRow(CommunicationServicesGB);
    OnlineFormsConfigureBtn =
        button(QStringLiteral("Web"), "OnlineFormsConfigureBtn", "Online Forms");
    OnlineFormsConfigureBtn->OnClick = [](TObject *) { MainOptionHost().ConfigureOnlineForms(); };

    SecureSSNGB = new TGroupBox(PageLayout(QStringLiteral("Identification"))->parentWidget());
    SecureSSNGB->SetName(QStringLiteral("SecureSSNGB"));
    SecureSSNGB->SetCaption(QStringLiteral("Secure SSN"));
    PageLayout(QStringLiteral("Identification"))->addRow(SecureSSNGB);

    // The handler hangs on clicked and not on toggled because it may query the database and show
    // an error. In Qt, clicked comes from the user's action, while setting the state from code
    // emits only toggled.
    if (auto *sound =
            qobject_cast<TCheckBox *>(OptionControl(QStringLiteral("SoundSearchEnabled"))))
        connect(sound, &QCheckBox::clicked, this, [this] { SoundSearchEnabledClick(); });
    // WorkingPeriod is left out because checkPeriodSpins compares only these three. The limits of
    // the working period are set by applyPeriodType and PeriodStartup.
    for (const char *name : {"FirstOpenPeriod", "LastOpenPeriod", "DefaultPeriod"})
        if (auto *edit = qobject_cast<QLineEdit *>(OptionControl(QString::fromLatin1(name))))
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, edit] { checkPeriodSpins(edit); });
    // These are the options whose values applyEnablement reads to restrict others, apart from
    // SoundSearchEnabled, which has its own handler. Each control is either a spin or a check box,
    // so only one of the two casts below succeeds.
    for (const char *name :
         {"HelpType", "USE_NT_AUTHENTICATION", "AddedAutoHeader", "DocumentStorageMode"}) {
        QWidget *control = OptionControl(QString::fromLatin1(name));
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            connect(spin, &QSpinBox::valueChanged, this, [this] { applyEnablement(); });
        if (auto *check = qobject_cast<QCheckBox *>(control))
            connect(check, &QCheckBox::toggled, this, [this] { applyEnablement(); });
    }
}

void TCustomYvqMainOptionForm::OptionControlsFilled()
{
    // The period spins made late take the period type the first load gave the others.
    applyPeriodType();
}

// Brings the period spins to the current period type without losing their dates, then limits the
// default and working periods to the open range. Each spin has its own try block, so one bad date
// does not keep the others from changing.
void TCustomYvqMainOptionForm::applyPeriodType()
{
    const TzbvPeriodType type = PeriodType();
    TDateTime first, last;
    for (const char *name : PeriodOptions) {
        auto *spin = qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QString::fromLatin1(name)));
        if (!spin)
            continue;
        try {
            // The date is read before the type changes, since the spin's text is expressed in the
            // old type, and put back afterwards. A zero date means none is set and is not written
            // back.
            const TDateTime date = spin->GetDate();
            spin->SetPeriodType(type);
            if (date.value() != 0)
                spin->SetDate(date);
        } catch (const std::exception &) {
        }
    }
    try {
        first = item("FirstOpenPeriod")->AsDate();
        last = item("LastOpenPeriod")->AsDate();
        for (const char *name : {"DefaultPeriod", "WorkingPeriod"})
            if (auto *spin =
                    qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QString::fromLatin1(name)))) {
                // Old limits are cleared first, so none remain when the open range is unusable.
                // New ones are set only when both ends are given and in order: an open range from
                // March to January leaves the spins without limits.
                spin->SetMinValue(QString());
                spin->SetMaxValue(QString());
                if (first.value() != 0 && last.value() != 0 && first.value() <= last.value()) {
                    spin->SetMinValue(DateToPeriod(first, type));
                    spin->SetMaxValue(DateToPeriod(last, type));
                }
            }
    } catch (const std::exception &) {
    }
}

// Keeps first <= last and the default between them after one of the three was edited. The date
// just changed gives way. With last in March and the default in April, entering May as first sets
// first back to March, and then the default, now after last, also becomes March.
void TCustomYvqMainOptionForm::checkPeriodSpins(QWidget *changed)
{
    // While options are still being loaded the dates are incomplete and must not be judged. The
    // busy flag stops a second run: a message box takes the focus away, and Qt then emits
    // editingFinished again for the edited field.
    if (!OptionsInitialized || m_periodCheckBusy)
        return;
    auto *first =
        qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QStringLiteral("FirstOpenPeriod")));
    auto *last = qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QStringLiteral("LastOpenPeriod")));
    auto *def = qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QStringLiteral("DefaultPeriod")));
    if (!first || !last || !def)
        return;
    m_periodCheckBusy = true;
    try {
        // Editing the default cannot disturb the order of the other two, so that case goes
        // straight to the range test below.
        if (changed != def && first->GetDate().value() > last->GetDate().value()) {
            MessageDlg(SFirstAfterLast, mtWarning, mbOK);
            if (changed == first)
                first->SetDate(last->GetDate());
            else
                last->SetDate(first->GetDate());
        }
        if (def->GetDate().value() < first->GetDate().value()) {
            MessageDlg(SDefaultBeforeFirst, mtWarning, mbOK);
            def->SetDate(first->GetDate());
        } else if (def->GetDate().value() > last->GetDate().value()) {
            MessageDlg(SDefaultAfterLast, mtWarning, mbOK);
            def->SetDate(last->GetDate());
        }
    } catch (const std::exception &) {
    }
    // Reached after a swallowed exception as well. If the flag stayed set, no later edit would be
    // checked.
    m_periodCheckBusy = false;
}

// Applies the dependencies between options to the enabled state of their controls. It needs the
// base class to have set who may edit what beforehand, and that is why ModeChanged calls the base
// method first. An absent check box counts as unchecked and an absent spin as 0.
void TCustomYvqMainOptionForm::applyEnablement()
{
    const auto checked = [this](const char *name) {
        auto *check = qobject_cast<QCheckBox *>(OptionControl(QString::fromLatin1(name)));
        return check && check->isChecked();
    };
    const auto spinValue = [this](const char *name) {
        auto *spin = qobject_cast<QSpinBox *>(OptionControl(QString::fromLatin1(name)));
        return spin ? spin->value() : 0;
    };
    // These rules only take away: who may edit an option at all is the component's decision.
    const auto restrict = [this](const char *name, bool allowed) {
        if (QWidget *control = OptionControl(QString::fromLatin1(name)); control && !allowed)
            control->setEnabled(false);
    };
    if (QWidget *autoSound = OptionControl(QStringLiteral("SoundSearchAuto")))
        autoSound->setEnabled(autoSound->isEnabled() && checked("SoundSearchEnabled"));
    // With 1 the file name stays as it is, with 2 the web server and version do, and with any
    // other value all three are disabled.
    const int helpType = spinValue("HelpType");
    restrict("HelpFilename", helpType == 1);
    restrict("HelpWebServer", helpType == 2);
    restrict("HelpVersion", helpType == 2);
    const bool defaults = DefaultsMode();
    restrict("AddedAutoHeaderType", defaults && checked("AddedAutoHeader"));
    restrict("DocumentStorageFieldname", defaults && spinValue("DocumentStorageMode") == 1);
    restrict("AllowFBUserManagement", !checked("USE_NT_AUTHENTICATION"));
    if (ChangeRootBtn)
        ChangeRootBtn->setEnabled(defaults);
    if (AutoEmailConfigureBtn)
        AutoEmailConfigureBtn->setEnabled(defaults);
}

void TCustomYvqMainOptionForm::ModeChanged(bool defaultsMode)
{
    TCustomMainOptionForm::ModeChanged(defaultsMode);
    applyEnablement();
}

// Brings the form in line with the values just loaded. The first showing only adjusts the period
// spins, while later ones run the whole period check without its warnings. The zoom values
// recorded here are the "old" side of the comparison in AfterOK, so this must run before the user
// changes anything.
void TCustomYvqMainOptionForm::AfterOptionsShown()
{
    TCustomMainOptionForm::AfterOptionsShown();
    if (IsFirstTime) {
        applyPeriodType();
        IsFirstTime = false;
    } else {
        try {
            PeriodStartup(false);
        } catch (const EAbort &) {
        }
    }
    OldDPIMode = StrToIntDef(item("ZoomMode")->AsString().trimmed(), 0);
    OldZoomValue = StrToIntDef(item("ZoomPercent")->AsString().trimmed(), 100);
    // The radio group has only two entries, so a higher stored mode is reduced to one of them by
    // the zoom: 125 percent gives dmAdditional, 100 percent gives dmWindows.
    if (OldDPIMode > dmAdditional)
        OldDPIMode = OldZoomValue != 100 ? dmAdditional : dmWindows;
    DPIMode = TzbvDPIMode(OldDPIMode);
    AdditionalZoomPercent = OldZoomValue;
    if (ScalingRG)
        ScalingRG->SetItemIndex(OldDPIMode);
    const int choice = ZoomSizeChoice(OldZoomValue);
    if (choice < ZoomSizeButtons.size())
        ZoomSizeButtons.at(choice)->SetChecked(true);
    // Only choice 4 leaves the percentage open to typing; the other choices fix it. The existing
    // state is kept in the condition so that a spin already locked for this user stays locked.
    if (QWidget *zoom = OptionControl(QStringLiteral("ZoomPercent")))
        zoom->setEnabled(zoom->isEnabled() && choice == 4);

    if (CommunicationServicesGB)
        CommunicationServicesGB->setVisible(FSuperAdminUser);
    if (SecureSSNGB)
        SecureSSNGB->setVisible(item("EncryptedSSN")->AsBoolean() &&
                                (AdministratorFlag || item("UserAlwaysWantsFullSSN")->AsBoolean()));
    TwoDigitYearChange();
    applyEnablement();
}

void TCustomYvqMainOptionForm::FormClose(TCloseAction &Action)
{
    TCustomMainOptionForm::FormClose(Action);
    // Every close, OK or not: the values in force decide how forms open from now on.
    if (Application) {
        // The tag is shared with other uses, so only the one bit is set or cleared and the rest is
        // carried over.
        const int tag = Application->Tag();
        Application->SetTag(item("ShowMaximized")->AsBoolean() ? tag | AllFormsMaximizedTagBit
                                                               : tag & ~AllFormsMaximizedTagBit);
    }
}

// Works out the scaling the user chose and hands old and new values to the host. Changes made in
// the defaults mode are skipped, so editing the defaults does not rescale the running program.
void TCustomYvqMainOptionForm::AfterOK(bool fromDefaultsMode)
{
    TCustomMainOptionForm::AfterOK(fromDefaultsMode);
    if (fromDefaultsMode)
        return;
    // A group with nothing selected reports -1, which is raised to 0.
    NewDPIMode = ScalingRG ? std::max(0, ScalingRG->ItemIndex()) : dmWindows;
    auto *zoomSpin = qobject_cast<QSpinBox *>(OptionControl(QStringLiteral("ZoomPercent")));
    NewZoomValue = 100;
    // Additional zoom at 100 percent is the same as none, so it is turned into dmWindows. Choosing
    // additional zoom with 125 gives dmAdditional and 125; with 100 it gives dmWindows and 100.
    if (NewDPIMode == dmAdditional) {
        NewZoomValue = zoomSpin ? zoomSpin->value() : 100;
        if (NewZoomValue == 100)
            NewDPIMode = dmWindows;
    }
    DPIMode = TzbvDPIMode(NewDPIMode);
    AdditionalZoomPercent = NewZoomValue;
    // Brings the stored mode in line with the one worked out above. The fallback of -1 can never
    // equal a chosen mode, so unreadable stored text is replaced too.
    if (StrToIntDef(item("ZoomMode")->AsString().trimmed(), -1) != NewDPIMode)
        item("ZoomMode")->SetAsInteger(NewDPIMode);
    MainOptionHost().ApplyZoom(OldDPIMode, NewDPIMode, OldZoomValue, NewZoomValue,
                               StrToIntDef(item("ImageMode")->AsString().trimmed(), 0));
}

// Reads the role rows for one of two objects: "OPTION" selects its own rows, and any other
// argument selects those of TMAINFORM. The second query ignores case.
QList<TRoleRightRow> TCustomYvqMainOptionForm::ReadRights(const QString &objectName) const
{
    QList<TRoleRightRow> rows;
    try {
        TzbvSQLDataSet ds;
        ds.SetDatabaseName(DatabaseName);
        // The object names are the program's own constants, never input.
        ds.SQL().SetText(
            objectName == QLatin1String("OPTION")
                ? QStringLiteral("Select * From ZBV_Role_Data\nWhere \nObject_Name='OPTION'")
                : QStringLiteral(
                      "Select * From ZBV_Role_Data\nWhere Upper(Object_Name)='TMAINFORM'"));
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << TRoleRightRow{ds.FieldByName(QStringLiteral("ROLE_NAME"))->AsString(),
                                  ds.FieldByName(QStringLiteral("OBJECT_NAME"))->AsString(),
                                  ds.FieldByName(QStringLiteral("SUBOBJECT_NAME"))->AsString(),
                                  ds.FieldByName(QStringLiteral("FLAGS"))->AsInteger()};
        ds.Close();
    } catch (const std::exception &) {
        // A failure partway through would leave some rows read. Rights worked out from part of the
        // rows could be wrong, so the callers get an empty list instead.
        rows.clear();
    }
    return rows;
}

// Stores the user's rights as options, checks the period settings against today, and puts the
// resulting default and working periods into effect. GiveWarnings covers only the list of
// warnings; the two error messages appear regardless. Outside the defaults mode it can leave by
// Abort, so callers must expect an exception as well as the returned value.
bool TCustomYvqMainOptionForm::PeriodStartup(bool GiveWarnings)
{
    TCustomMainOptionForm::PeriodStartup(GiveWarnings);
    const TMainOptionUser user = CurrentMainOptionUser();
    const QList<TRoleRightRow> rows = ReadRights(QStringLiteral("OPTION"));
    const TUserBatchRights rights = UserBatchRights(
        RightsFlags(rows, QStringLiteral("OPTION"), QStringLiteral("$PERIOD"), user.MasterRole,
                    user.Role),
        RightsFlags(rows, QStringLiteral("OPTION"), QStringLiteral("$BATCH"), user.MasterRole,
                    user.Role),
        item("AllowNondefaultPeriod")->AsBoolean(), item("AllowMultiplePeriods")->AsBoolean());
    // Written before the period check, and read back by SetBatchPermissionVariables, which does
    // not consult the role rows itself.
    setBool("UserIsNonDefault", rights.UserIsNonDefault);
    setBool("UserIsMultiple", rights.UserIsMultiple);
    setBool("UserIsClosedBatch", rights.UserIsClosedBatch);
    setBool("UserIsNonOwnedBatch", rights.UserIsNonOwnedBatch);
    setBool("UserIsClosedPeriodBatch", rights.UserIsClosedPeriodBatch);

    TPeriodCheckInput in;
    in.FirstOpen = item("FirstOpenPeriod")->AsDate();
    in.LastOpen = item("LastOpenPeriod")->AsDate();
    in.DefaultPeriod = item("DefaultPeriod")->AsDate();
    in.StoredWorking = item("WorkingPeriod")->AsDate();
    in.PeriodType = PeriodType();
    in.CurrentPeriodIsDefault = item("CurrentPeriodIsDefault")->AsBoolean();
    in.UserIsNonDefault = rights.UserIsNonDefault;
    in.WarnIfNotDefault = item("WarnIfNotDefault")->AsBoolean();
    in.WarnIfPeriodChanged = item("WarnIfPeriodChanged")->AsBoolean();
    in.WarnIfNotCurrent = item("WarnIfNotCurrent")->AsBoolean();
    in.Today = Today();
    const TPeriodCheckResult r = CheckPeriods(in);

    bool result = true;
    if (!r.SettingsCorrect) {
        MessageDlg(SPeriodSettingsWrong, mtError, mbOK);
        // Wrong settings still count as success in the defaults mode, where they can be corrected,
        // and when the host has no dues menu. Only a user outside that mode with a dues menu gets
        // false.
        result = DefaultsMode() || !MainOptionHost().HasDuesMenu();
    }
    // The default that follows today's period is a value in memory; in the defaults mode it
    // would become the administrator's row.
    if (!DefaultsMode() && r.DefaultPeriod.value() != in.DefaultPeriod.dateOnly().value())
        item("DefaultPeriod")->SetStoredValue(FormatOptionDateTime(r.DefaultPeriod));

    // Limits the working period spin to the range this user may choose from. As in
    // applyPeriodType, old limits are removed first so that an empty or reversed range leaves none
    // behind.
    try {
        const TWorkingPeriodRange range = WorkingPeriodRange(rights.UserIsNonDefault, in.FirstOpen,
                                                             in.LastOpen, in.Today, in.PeriodType);
        if (auto *spin =
                qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QStringLiteral("WorkingPeriod")))) {
            spin->SetMinValue(QString());
            spin->SetMaxValue(QString());
            if (range.Min.value() != 0 && range.Max.value() >= range.Min.value()) {
                spin->SetMinValue(DateToPeriod(range.Min, in.PeriodType));
                spin->SetMaxValue(DateToPeriod(range.Max, in.PeriodType));
            }
            if (!range.Enabled)
                spin->setEnabled(false);
        }
    } catch (const Exception &e) {
        MessageDlg(SWorkingPeriodLimitStart + e.Message() + SWorkingPeriodLimitEnd, mtError, mbOK);
        // Without a valid range the dues menu is switched off. In the defaults mode the method
        // then carries on, while elsewhere Abort leaves it before any working period is stored or
        // shown.
        MainOptionHost().DisableDuesMenu();
        if (!DefaultsMode())
            Abort();
    }

    if (GiveWarnings)
        for (const QString &warning : r.Warnings)
            MessageDlg(warning, mtWarning, mbOK);
    // The spin is set along with the item, so the form shows the working period that is now in
    // force.
    if (!DefaultsMode() && r.Working.value() != in.StoredWorking.dateOnly().value()) {
        item("WorkingPeriod")->SetAsString(FormatOptionDateTime(r.Working));
        if (auto *spin =
                qobject_cast<TzbvDBPeriodSpin *>(OptionControl(QStringLiteral("WorkingPeriod"))))
            spin->SetDate(r.Working);
    }
    QString text;
    try {
        // When the date cannot be expressed in the period type the text stays empty, and the host
        // still receives the status part.
        text = DateToPeriod(r.Working, in.PeriodType);
    } catch (const std::exception &) {
    }
    MainOptionHost().ShowWorkingPeriod(text + r.Status);
    return result;
}

// Gathers rights, the user's batch wishes and the working period into one input and keeps the
// answer in PermissionRecord. The answer may also move the stored batch dates.
void TCustomYvqMainOptionForm::SetBatchPermissionVariables()
{
    TBatchPermissionInput in;
    in.SuperAdminUser = FSuperAdminUser;
    in.Rights.UserIsNonDefault = item("UserIsNonDefault")->AsBoolean();
    in.Rights.UserIsMultiple = item("UserIsMultiple")->AsBoolean();
    in.Rights.UserIsClosedBatch = item("UserIsClosedBatch")->AsBoolean();
    in.Rights.UserIsNonOwnedBatch = item("UserIsNonOwnedBatch")->AsBoolean();
    in.Rights.UserIsClosedPeriodBatch = item("UserIsClosedPeriodBatch")->AsBoolean();
    // The rights were copied into the input above, so it keeps what the roles gave and carries the
    // super user as a separate flag. The overrides here reach only code that reads the options
    // afterwards.
    if (FSuperAdminUser) {
        setBool("UserIsNonOwnedBatch", true);
        setBool("UserIsClosedBatch", true);
        setBool("UserIsClosedPeriodBatch", true);
    }
    in.UserWantsOthersBatches = item("UserWantsOthersBatches")->AsBoolean();
    in.UserWantsClosedBatches = item("UserWantsClosedBatches")->AsBoolean();
    in.UserWantsBatchPeriod = item("UserWantsBatchPeriod")->AsString();
    in.UserWantsBatchDates = item("UserWantsBatchDates")->AsString();
    in.UserWantsBatchDateStart = item("UserWantsBatchDateStart")->AsDate();
    in.UserWantsBatchDateEnd = item("UserWantsBatchDateEnd")->AsDate();
    in.WorkingPeriod = item("WorkingPeriod")->AsDate();
    in.PeriodType = PeriodType();
    in.Today = Today();
    TDateTime start, end;
    PermissionRecord = BatchPermissions(in, start, end);
    // A zero date means that the calculation set no limit on that side, so the user's stored date
    // stays.
    if (start.value() != 0)
        item("UserWantsBatchDateStart")->SetAsString(FormatOptionDateTime(start));
    if (end.value() != 0)
        item("UserWantsBatchDateEnd")->SetAsString(FormatOptionDateTime(end));
}

// Clicks each menu item that the user's role rights mark for starting. Without a main menu it
// returns before reading any rights.
void TCustomYvqMainOptionForm::AutoStart()
{
    TMainMenu *menu = MainOptionHost().MainMenu();
    if (!menu || !menu->Items())
        return;
    const TMainOptionUser user = CurrentMainOptionUser();
    const QList<TRoleRightRow> rows = ReadRights(QStringLiteral("TMAINFORM"));
    // Only items some row names can be started; the others need no scan of every row.
    QSet<QString> named;
    // Trimmed and case-folded in the same way as the look-up below, so padding or case in the
    // stored names does not hide an item.
    for (const TRoleRightRow &row : rows)
        named.insert(row.SubObjectName.trimmed().toCaseFolded());
    // A std::function is used because the lambda has to call itself by name to descend into
    // submenus.
    std::function<void(TMenuItem *)> walk = [&](TMenuItem *parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem *mi = parent->Items(i);
            const std::optional<int> flags =
                named.contains(mi->objectName().toCaseFolded())
                    ? RightsFlags(rows, QStringLiteral("TMAINFORM"), mi->objectName(),
                                  user.MasterRole, user.Role)
                    : std::nullopt;
            // Needs a matching rights row as well as bit 10 in its flags. The item is clicked
            // before its own submenu is walked, and an exception thrown by a click ends the whole
            // walk.
            if (flags && FlagBit(*flags, 10))
                mi->Click();
            walk(mi);
        }
    };
    walk(menu->Items());
}

// Sets the automatic shutdown time to 0 for users who are exempt. An administrator needs no role
// rows, so the query is skipped. For others the flags of their own role and of the "DEFAULT" role
// are passed separately, and ShutdownExempt weighs them.
void TCustomYvqMainOptionForm::ShutdownSetup()
{
    const TMainOptionUser user = CurrentMainOptionUser();
    const QList<TRoleRightRow> rows =
        AdministratorFlag ? QList<TRoleRightRow>() : ReadRights(QStringLiteral("OPTION"));
    const bool exempt = ShutdownExempt(
        AdministratorFlag,
        RoleFlags(rows, QStringLiteral("OPTION"), QStringLiteral("$SHUTDOWN"), user.Role),
        RoleFlags(rows, QStringLiteral("OPTION"), QStringLiteral("$SHUTDOWN"),
                  QStringLiteral("DEFAULT")));
    // Outside the defaults mode an administrator-only option keeps this in memory only.
    if (exempt && !DefaultsMode())
        item("AutoShutdownMinutes")->SetAsString(QStringLiteral("0"));
}

// Lets sound search be switched on only when the MEMBER table has the metaphone column, which is
// looked up in Firebird's system table of fields. Switching it off needs no query.
void TCustomYvqMainOptionForm::SoundSearchEnabledClick()
{
    auto *check = qobject_cast<TCheckBox *>(OptionControl(QStringLiteral("SoundSearchEnabled")));
    if (!check)
        return;
    if (check->Checked()) {
        int rows = 0;
        try {
            // The program writes the codes itself; sound search needs only their column.
            rows = Genutil::GetGenericSQLCount(
                QStringLiteral("Select count(*) from RDB$RELATION_FIELDS Where "
                               "RDB$RELATION_NAME='MEMBER' and "
                               "RDB$FIELD_NAME='METAPHONE_LAST_NAME'"),
                DatabaseName);
        } catch (const std::exception &) {
            // A failed query is treated like a missing column, so the box is cleared with the same
            // message.
            rows = 0;
        }
        if (rows != 1) {
            MessageDlg(SSoundSearchMissing, mtError, mbOK);
            check->SetChecked(false);
        }
    }
    // Runs after the box may have been cleared above, so the dependent option follows the final
    // state and not the click.
    if (QWidget *autoSound = OptionControl(QStringLiteral("SoundSearchAuto")))
        autoSound->setEnabled(check->Checked() && check->isEnabled());
}

void TCustomYvqMainOptionForm::TwoDigitYearChange()
{
    auto *group = qobject_cast<TRadioGroup *>(OptionControl(QStringLiteral("TwoDigitYearMode")));
    auto *window = qobject_cast<QSpinBox *>(OptionControl(QStringLiteral("TwoDigitYearWindow")));
    if (!group || !TwoDigitYearLabel)
        return;
    // Index 0 is the current century; any other index, including -1 for no selection, is treated
    // as the pivot window.
    const int mode = group->ItemIndex() == 0 ? 0 : 1;
    TwoDigitYearLabel->SetCaption(
        TwoDigitYearText(mode, window ? window->value() : 90, Today().toDate().year()));
    if (window && mode == 0)
        window->setEnabled(false);
}

// Sets the percentage that belongs to a size button. The current value is passed along because the
// result can depend on it. Only choice 4 opens the spin for typing, and only if this user may
// override the option.
void TCustomYvqMainOptionForm::ZoomSizeClick(int choice)
{
    auto *zoom = qobject_cast<QSpinBox *>(OptionControl(QStringLiteral("ZoomPercent")));
    if (!zoom)
        return;
    zoom->setValue(ZoomOfSizeChoice(choice, zoom->value()));
    zoom->setEnabled(choice == 4 && item("ZoomPercent")->CanOverride());
}

// Asks for a new root and replaces it in every listed folder box. Only the text in the boxes
// changes here; the option items are not written.
void TCustomYvqMainOptionForm::ChangeRootOfPathClick()
{
    if (!DefaultsMode())
        return;
    QString root = DefaultOnSiteRootPath;
    if (!InputQuery(QStringLiteral("Set New Root Path "),
                    QStringLiteral("Enter root path up to \"Reports\""), root))
        return;
    // Separators at the end are removed in both styles, so "D:\Data\Reports\" and
    // "D:\Data\Reports" give the same result.
    while (root.endsWith(u'\\') || root.endsWith(u'/'))
        root.chop(1);
    for (const char *name : FolderOptions)
        if (auto *edit = qobject_cast<TEdit *>(OptionControl(QString::fromLatin1(name))))
            edit->SetText(ReplaceReportRoot(edit->Text(), root));
}

// Acts on the option control last used, which must be an enabled text box bound to a folder
// option. The tests run in that order because the item is looked up only when there is a text box,
// and is null otherwise.
void TCustomYvqMainOptionForm::ModifyFolderClick()
{
    auto *edit = qobject_cast<TEdit *>(LastOptionControl());
    TzbvOptionItem *folderItem = edit ? GetOptions()->GetItemFromControl(edit) : nullptr;
    if (!folderItem || !folderItem->IsFolderOption() || !edit->isEnabled())
        return;
    const QString caption =
        edit->Hint().isEmpty() ? QStringLiteral("Choose file location:") : edit->Hint();
    const QString folder = SetFolderName(caption);
    // An empty result leaves the present folder in place and does not clear it.
    if (!folder.isEmpty())
        edit->SetText(folder);
}

// Registers help with what the controls show now, so edits not yet confirmed with OK are used.
// Missing text boxes count as empty text and a missing type as 1.
void TCustomYvqMainOptionForm::ResetHelpClick()
{
    const auto text = [this](const char *name) {
        auto *edit = qobject_cast<TEdit *>(OptionControl(QString::fromLatin1(name)));
        return edit ? edit->Text() : QString();
    };
    auto *type = qobject_cast<QSpinBox *>(OptionControl(QStringLiteral("HelpType")));
    MainOptionHost().RegisterHelp(type ? type->value() : 1, text("HelpFilename"),
                                  text("HelpVersion"), text("HelpWebServer"));
}

// The item takes its factory value at once, without waiting for OK. The control is then refreshed
// from it, since StyleApplyClick reads the combo box and not the item.
void TCustomYvqMainOptionForm::StyleDefaultClick()
{
    TzbvOptionItem *style = item("VisualStyleName");
    style->SetAsString(style->FactoryDefault());
    style->WriteToControl();
}

// Applies the style in the combo box. Open child windows have to be closed first, so the user is
// asked, and declining leaves everything as it was.
void TCustomYvqMainOptionForm::StyleApplyClick()
{
    try {
        if (MainOptionHost().ChildWindowCount() > 0) {
            if (MessageDlg(SCloseAllForms, mtConfirmation, mbOKCancel) != mrOk)
                return;
            // The changed controls are read and saved before any window is closed. When reading
            // them fails, the method stops with all windows still open.
            if (!ReadChangedControls())
                return;
            SaveOtherSettings();
            // Taken after saving, so the snapshot holds the values just stored.
            TakeSnapshot();
            MainOptionHost().CloseAllChildWindows();
        }
        MainOptionHost().SetResettingStyle(true);
        auto *combo = qobject_cast<TComboBox *>(OptionControl(QStringLiteral("VisualStyleName")));
        MainOptionHost().ApplyVisualStyle(combo ? combo->Text() : QString());
    } catch (const std::exception &) {
        // A style that cannot be applied leaves the program as it was.
    }
}
