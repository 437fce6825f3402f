/*
 * Provides a utility form whose components serve dialogs, table exports, contract checks and
 * balloon hints, and which forwards many small helpers to free functions of the same name. The
 * first instance publishes itself through a global pointer and withdraws it on destruction. Hint
 * setup attaches one shared hint object to a form's controls as an event filter; that object then
 * times, formats and shows the tooltip. The number dialog has one common runner with two callers
 * that encode "All" and cancelling differently. The install function at the end hands the number
 * dialog, the tray notification and the hint setup to code that reaches them through hooks.
 */
#include "framework/GenUtils.h"

#include "controls/GetMeANumberDlg.h"
#include "controls/Prtgrid.h"
#include "controls/core/zbvImportExportFiler.h"
#include "controls/core/zbvLibUtils.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvCustomEdit.h"
#include "data/core/NoBDE.h"
#include "data/core/rttlutil.h"
#include "framework/core/GenutilContract.h"
#include "framework/core/GenutilControls.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/HarborneUtil.h"
#include "framework/zbvScaledForm.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <climits>
#include <cmath>

// Claimed by the first instance and reset by that instance's destructor, so code that may run
// before or after its lifetime has to test it for null.
TGenUtils *GenUtils = nullptr;

QString genutils_messages::ExportFileCreated(const QString &fileName)
{
    return QStringLiteral("Export file \"") + fileName +
           QStringLiteral("\" was created successfully.");
}

namespace {

// Dynamic property on a control that holds the hint object serving it. It is both the attached
// mark and the test by which a hint object decides whether an event concerns it.
const char CustomHintProperty[] = "CustomHint";

/// The widgets of the form that are its controls (they carry a Hint), nested forms left out.
QList<QWidget *> controlsOf(TForm *form)
{
    QList<QWidget *> controls;
    // The search is recursive, so it also reaches widgets inside embedded forms. Comparing the
    // parent form drops those, and isWindow drops child widgets that are windows of their own.
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (widget->isWindow() || GetParentForm(widget) != form)
            continue;
        // The meta-object lists only declared properties, inherited ones included, so a "Hint" set
        // merely as a dynamic property does not qualify a widget.
        if (widget->metaObject()->indexOfProperty("Hint") >= 0)
            controls.append(widget);
    }
    return controls;
}

/// The number dialog with its choices; answers the modal result, the spin value and whether
/// "All" was left selected.
TModalResult runNumberDialog(const QString &formCaption, const QString &labelCaption,
                             const QString &subsetCaption, bool showAllRadio, bool showSubsetRadio,
                             bool showAllButton, double value, double minValue, double maxValue,
                             double &chosen, bool &allSelected)
{
    auto *dialog = TForm::Create<TGetMeANumberDlg>(nullptr);
    const th::FormGuard guard(dialog);
    GetMeANumberDlg = dialog;
    // Declared after the form guard and therefore run before it: the global dialog pointer is
    // cleared first, and nobody can reach the dialog through it while the guard disposes of it.
    const th::ScopeGuard forget([] { GetMeANumberDlg = nullptr; });
    TModalResult result = mrCancel;
    // An empty caption means that the dialog keeps the text it was designed with; the same holds
    // for the label and the subset choice.
    if (!formCaption.isEmpty())
        dialog->SetCaption(formCaption);
    if (!labelCaption.isEmpty())
        dialog->Messagelabel->SetCaption(labelCaption);
    if (!subsetCaption.isEmpty())
        dialog->SubsetRadio->SetCaption(subsetCaption);
    dialog->AllRadio->SetVisible(showAllRadio);
    dialog->SubsetRadio->SetVisible(showSubsetRadio);
    // "All" is preselected even when its radio button is hidden. A caller that hides the choice
    // must therefore ignore allSelected, which can come back true without the user having seen the
    // option.
    dialog->AllRadio->SetChecked(true);
    dialog->AllButton->SetVisible(showAllButton);
    // Decimals and range come before the value, because a Qt spin box rounds and clamps a value by
    // the settings in force when it is set. Setting the value first could cut it to the old
    // limits.
    dialog->TargetSpin->setDecimals(0);
    dialog->TargetSpin->setRange(minValue, maxValue);
    dialog->TargetSpin->setValue(value);
    dialog->TargetSpin->selectAll();
    result = dialog->ShowModal();
    // The dialog may have been destroyed during its modal loop. In that case chosen and
    // allSelected keep what the caller put in them.
    if (guard) {
        chosen = dialog->TargetSpin->value();
        allSelected = dialog->AllRadio->Checked();
    }
    return result;
}

// Value is both the default and the answer, and it is rewritten whatever the result, even after a
// cancel. Callers have to check the modal result before using it.
TModalResult numberDialogForExports(const QString &FormCaption, const QString &LabelCaption,
                                    bool AllButtonVisible, bool ShowAllChoice, int &Value)
{
    double chosen = Value;
    bool all = false;
    // The lower limit follows a negative default: with Value -5 the range starts at -5, since a
    // start of 0 would clamp the default. With Value 20 it starts at 0.
    const TModalResult result =
        runNumberDialog(FormCaption, LabelCaption, QString(), ShowAllChoice, ShowAllChoice,
                        AllButtonVisible, Value, std::min(0, Value), INT_MAX, chosen, all);
    // -1 stands for "All", but only if that choice was offered. With ShowAllChoice false and 12
    // entered the answer is 12, although the hidden "All" button may still be checked.
    Value = ShowAllChoice && all ? -1 : int(std::trunc(chosen));
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TBalloonHint::TBalloonHint(QObject *AOwner) : TComponent(AOwner)
{
    m_showTimer.setSingleShot(true);
    // The pointer's position is checked again when the timer fires, so a control it has left in
    // the meantime shows no hint.
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        if (m_pending && m_pending->underMouse())
            ShowHintFor(m_pending, QCursor::pos());
    });
}

// Attaching twice to the same hint object changes nothing. Attaching a control that belongs to
// another one overwrites the property; the other's filter stays installed, but it ignores the
// control because the property no longer names it.
void TBalloonHint::Attach(QWidget *control)
{
    if (!control || IsAttached(control))
        return;
    control->setProperty(CustomHintProperty, QVariant::fromValue<QObject *>(this));
    control->installEventFilter(this);
}

void TBalloonHint::Detach(QWidget *control)
{
    if (!control)
        return;
    control->removeEventFilter(this);
    // Cleared only if it names this object, so detaching here does not take the control away from
    // another hint object that has claimed it since.
    if (control->property(CustomHintProperty).value<QObject *>() == this)
        control->setProperty(CustomHintProperty, QVariant());
    // Without this a hint already waiting for the delay would still appear on the detached
    // control.
    if (m_pending == control)
        m_showTimer.stop();
}

bool TBalloonHint::IsAttached(const QWidget *control) const
{
    return control && control->property(CustomHintProperty).value<QObject *>() == this;
}

// Splits a hint of the form "title|description". "Save|Stores the record" gives the title "Save"
// over its description; "Save" alone is a description without title, and so is "|Save". Parts
// after a second bar are dropped.
QString TBalloonHint::HintText(const QString &hint) const
{
    // Splitting an empty string still yields one empty part, so reading the first part below is
    // valid for an empty hint too.
    const QStringList parts = hint.split(QLatin1Char('|'));
    const QString title = parts.size() > 1 ? parts.at(0) : QString();
    const QString description = parts.size() > 1 ? parts.at(1) : parts.at(0);
    if (title.isEmpty())
        return description;
    // The balloon text is rich text, so both parts are escaped; otherwise a "<" in a hint would be
    // taken as markup.
    if (m_style == bhsBalloon)
        return QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b><br>") +
               description.toHtmlEscaped();
    return title + QLatin1Char('\n') + description;
}

void TBalloonHint::ShowHintFor(QWidget *control, const QPoint &globalPos)
{
    if (!control)
        return;
    const QString text = HintText(control->property("Hint").toString());
    if (text.isEmpty())
        return;
    // With -1 Qt derives the display time from the length of the text; this applies when the hide
    // time is zero or negative.
    QToolTip::showText(globalPos, text, control, QRect(), m_hideAfter > 0 ? m_hideAfter : -1);
}

// Returning true swallows the event, which happens only for Qt's own tooltip request. The mouse
// events are merely observed and still reach the control.
bool TBalloonHint::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (!control || !IsAttached(control))
        return TComponent::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ToolTip:
        // The shared hint decides when it shows.
        return true;
    case QEvent::Enter:
        // Entering another control replaces the pending one and restarts the timer, so the delay
        // counts from the latest control entered.
        m_pending = control;
        m_showTimer.start(std::max(0, m_delay));
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        m_showTimer.stop();
        QToolTip::hideText();
        break;
    default:
        break;
    }
    return TComponent::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TGenUtils::TGenUtils(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("GenUtils"));
    SetCaption(genutils_messages::SCaption);
    // A later instance does not displace the first one.
    if (!GenUtils)
        GenUtils = this;

    HintImageList = new TImageList(this);
    HintImageList->setObjectName(QStringLiteral("HintImageList"));
    BalloonHint = new TBalloonHint(this);
    BalloonHint->setObjectName(QStringLiteral("BalloonHint"));
    BalloonHint->SetImages(HintImageList);
    BalloonHint->SetHideAfter(1500);

    // The edit and the check box are kept hidden here and lent to the popup of GetTextFileName.
    // The check box is not reset between calls, so its last state is offered again.
    TextFileEdit = new TzbvCustomEdit(this);
    TextFileEdit->setObjectName(QStringLiteral("TextFileEdit"));
    TextFileEdit->SetVisible(false);
    TextFileEdit->SetOnButtonClick([this](TObject *Sender) { TextFileEditButtonClick(Sender); });
    DisplayCB = new TCheckBox(this);
    DisplayCB->setObjectName(QStringLiteral("DisplayCB"));
    DisplayCB->SetCaption(QStringLiteral("Display"));
    DisplayCB->SetVisible(false);

    TextSaveDialog = new TSaveDialog(this);
    TextSaveDialog->setObjectName(QStringLiteral("TextSaveDialog"));
    TextSaveDialog->SetTitle(genutils_messages::SChooseTextFile);
    TextSaveDialog->SetFilter(genutils_messages::STextFilter);
    TextSaveDialog->SetFilterIndex(2);
    TextSaveDialog->SetDefaultExt(QStringLiteral("csv"));
    TableExportSaveDialog = new TSaveDialog(this);
    TableExportSaveDialog->setObjectName(QStringLiteral("TableExportSaveDialog"));
    TableExportSaveDialog->SetTitle(genutils_messages::SSaveTableCaption);
    TableExportSaveDialog->SetFilter(genutils_messages::STableFilter);
    TableExportSaveDialog->SetDefaultExt(QStringLiteral("csv"));
    // The flags are added to the dialog's existing options rather than replacing them.
    TableExportSaveDialog->SetOptions(TableExportSaveDialog->Options() | ofOverwritePrompt |
                                      ofPathMustExist);

    PrintGrid1 = new TPrintGrid(this);
    PrintGrid1->setObjectName(QStringLiteral("PrintGrid1"));
    PrintGrid1->SetLeftMargin(30);
    PrintGrid1->SetTopMargin(40);
    PrintGrid1->SetRightMargin(30);
    PrintGrid1->SetBottomMargin(40);
    QFont gridFont(QStringLiteral("Segoe UI"));
    gridFont.setPointSize(10);
    PrintGrid1->SetTitleFont(gridFont);
    PrintGrid1->SetHeaderFont(gridFont);
    PrintGrid1->SetLinesFont(gridFont);
    PrintGrid1->SetHeaderAlignment(taCenter);
    PrintGrid1->SetBorder(true);
    PrintGrid1->SetColLines(true);
    PrintGrid1->SetPageNumberLabel(QStringLiteral("Page: "));
    PrintGrid1->SetPageNumberPos(pnTopRight);
    PrintGrid1->SetDatePos(pnTopLeft);

    GridIEF = new TzbvImportExportFiler(this);
    GridIEF->setObjectName(QStringLiteral("GridIEF"));
    GridIEF->SetFileFormat(iefDelimited);
    GridIEF->SetSeparator(QLatin1Char('"'));
    GridIEF->SetAutoLayout(false);
    GridIEF->SetAutoFormat(false);
    GridIEF->SetIgnoreFirstRecord(false);
    GridIEF->SetIgnoreLastRecord(false);
    GridIEF->SetUtf8(false);

    auto makeQuery = [this](const char *name) {
        auto *query = new TQuery(this);
        query->setObjectName(QString::fromLatin1(name));
        query->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        return query;
    };
    // The contract query receives its SQL once, here, and is then passed to each contract check.
    // The two queries after it get only a name and a database at this point.
    ValidContractQuery = makeQuery("ValidContractQuery");
    for (const QString &line : ValidContractSQL)
        ValidContractQuery->SQL().Add(line);
    MockSSNQuery = makeQuery("MockSSNQuery");
    CheckCountryQuery = makeQuery("CheckCountryQuery");
}

TGenUtils::~TGenUtils()
{
    // Only the published instance withdraws the pointer; destroying another one leaves it valid.
    if (GenUtils == this)
        GenUtils = nullptr;
}

// Closing destroys the form instead of hiding it. For the published instance the destructor then
// resets GenUtils.
void TGenUtils::FormClose(TCloseAction &Action)
{
    Action = caFree;
}

bool TGenUtils::PropertyAvailable(const QObject *Component, const QString &PropertyName) const
{
    // The leading :: is essential in these forwarding methods: without it the name would resolve
    // to the method itself and the call would recurse endlessly.
    return ::PropertyAvailable(Component, PropertyName);
}

bool TGenUtils::ChangeStringProperty(QObject *Component, const QString &PropertyName,
                                     const QString &Value) const
{
    return ::ChangeStringProperty(Component, PropertyName, Value);
}

bool TGenUtils::ChangeOrdProperty(QObject *Component, const QString &PropertyName, int Value) const
{
    return ::ChangeOrdProperty(Component, PropertyName, Value);
}

bool TGenUtils::GetStringProperty(const QObject *Component, const QString &PropertyName,
                                  QString &Value) const
{
    return ::GetStringProperty(Component, PropertyName, Value);
}

bool TGenUtils::GetOrdProperty(const QObject *Component, const QString &PropertyName,
                               int &Value) const
{
    return ::GetOrdProperty(Component, PropertyName, Value);
}

void TGenUtils::SetTagBit(QObject *Component, int BitNumber) const
{
    ::SetTagBit(Component, BitNumber);
}

void TGenUtils::ClearTagBit(QObject *Component, int BitNumber) const
{
    ::ClearTagBit(Component, BitNumber);
}

bool TGenUtils::IsTagBitSet(const QObject *Component, int BitNumber) const
{
    return ::IsTagBitSet(Component, BitNumber);
}

int TGenUtils::GetBitValue(int BitNumber) const
{
    return ::GetBitValue(BitNumber);
}

// Whatever has a "Tag" property counts as a component. ClassType is reset first, so it is null
// whenever the answer is false.
bool TGenUtils::GetComponentClass(const QObject *Component, const QMetaObject *&ClassType) const
{
    ClassType = nullptr;
    if (!::PropertyAvailable(Component, QStringLiteral("Tag")))
        return false;
    ClassType = Component->metaObject();
    return true;
}

// The same test with "Left", the property that tells a placed control from a component without a
// position.
bool TGenUtils::GetControlClass(const QObject *Control, const QMetaObject *&ClassType) const
{
    ClassType = nullptr;
    if (!::PropertyAvailable(Control, QStringLiteral("Left")))
        return false;
    ClassType = Control->metaObject();
    return true;
}

void TGenUtils::ConformProperties(const QObject *Master, QObject *Slave,
                                  const QString &PropertyName) const
{
    ::ConformProperties(Master, Slave, PropertyName);
}

// Style, delay and hide time live in the one shared hint object. Each call therefore also changes
// them for controls of other forms attached earlier; the last call wins.
void TGenUtils::SetupControlHints(TForm *Form, TzbvHintType HintType, TzbvHintImage HintImage,
                                  int Delay, int HideAfter)
{
    if (!Form)
        return;
    BalloonHint->SetStyle(HintType == htBalloon ? bhsBalloon : bhsStandard);
    BalloonHint->SetDelay(HintShowDelay(Delay));
    BalloonHint->SetHideAfter(HideAfter);
    for (QWidget *control : controlsOf(Form)) {
        // The default type hands the controls back to Qt's own tooltips. Their Hint texts stay as
        // they are, including any styling from an earlier call.
        if (HintType == htDefault) {
            BalloonHint->Detach(control);
            continue;
        }
        BalloonHint->Attach(control);
        const QString hint = control->property("Hint").toString();
        // The styled text is written back into the control's Hint, where ShowHintFor reads it
        // later. Unchanged texts are not written again.
        const QString styled = StyledHintText(hint, HintType, HintImage);
        if (styled != hint)
            control->setProperty("Hint", styled);
    }
}

QString TGenUtils::GetHintImageStr(TzbvHintImage HintImage) const
{
    return ::GetHintImageStr(HintImage);
}

void TGenUtils::FancyEnabled(QWidget *Control, bool Enabled, bool DoReadOnly,
                             TColor EnabledColor) const
{
    ::FancyEnabled(Control, Enabled, DoReadOnly, EnabledColor);
}

TForm *TGenUtils::GetMeAForm(const TFormClass &FormClass) const
{
    return ::GetMeAForm(FormClass);
}

TForm *TGenUtils::GetMeAFormWithACaption(const TFormClass &FormClass, const QString &Caption) const
{
    return ::GetMeAFormWithACaption(FormClass, Caption);
}

bool TGenUtils::IsValidContract(const QString &DatabaseName, const QString &EmployerCode,
                                const QString &ContractCode, bool ShowThisMessage,
                                bool SkipBondStuff)
{
    return ::IsValidContract(DatabaseName, EmployerCode, ContractCode, ShowThisMessage,
                             SkipBondStuff, ValidContractQuery);
}

// Cancelling raises EAbort instead of returning an empty name, and DisplayFile then keeps the
// caller's value.
QString TGenUtils::GetTextFileName(const QString &DefaultFileName, bool &DisplayFile)
{
    TextFileEdit->setText(DefaultFileName);
    auto *popup = TForm::Create<TfrmValidatedPopup>(nullptr);
    th::FormGuard guard(popup);
    popup->SetCaption(genutils_messages::STextFileCaption);
    popup->AddQuestion(genutils_messages::STextFileQuestion, TextFileEdit);
    popup->AddCheckBox(DisplayCB);
    const TModalResult result = popup->ShowModal();
    // This has to precede both the throw and the reads below, so that the two borrowed controls
    // are back with this form before either happens.
    guard.freeNow(); // gives the edit and the check box back, keeping what was entered
    if (result != mrOk)
        throw EAbort();
    DisplayFile = DisplayCB->Checked();
    return TextFileEdit->text();
}

void TGenUtils::TextFileEditButtonClick(TObject *Sender)
{
    Q_UNUSED(Sender);
    const QString current = TextFileEdit->text();
    TextSaveDialog->SetFileName(current);
    // A relative name is resolved against the working directory, so "out.csv" opens the dialog
    // there. With an empty edit the dialog keeps its previous folder.
    if (!current.isEmpty())
        TextSaveDialog->SetInitialDir(QFileInfo(current).absolutePath());
    if (TextSaveDialog->Execute())
        TextFileEdit->setText(TextSaveDialog->FileName());
}

// Any result other than OK is answered with -999, so a range that includes -999 would make a real
// entry indistinguishable from a cancel. Whether "All" was selected is not reported.
int TGenUtils::GetMeANumber(const QString &FormCaption, const QString &LabelCaption,
                            const QString &SubsetRadioCaption, bool ShowAllRadio,
                            bool ShowSubsetRadio, bool ShowAllButton, int DefaultValue,
                            int MaxValue, int MinValue)
{
    double chosen = DefaultValue;
    bool all = false;
    // The runner takes the minimum before the maximum, the reverse of this method's parameters;
    // all of them are numbers, so the compiler would not notice a swap.
    const TModalResult result = runNumberDialog(FormCaption, LabelCaption, SubsetRadioCaption,
                                                ShowAllRadio, ShowSubsetRadio, ShowAllButton,
                                                DefaultValue, MinValue, MaxValue, chosen, all);
    return result == mrOk ? int(std::trunc(chosen)) : -999;
}

QDate TGenUtils::GetLastWorkingDayOfMonth(const QDate &Date) const
{
    return ::GetLastWorkingDayOfMonth(Date);
}

QString TGenUtils::GrabTempPath() const
{
    return GetWindowsTempPath();
}

QString TGenUtils::GetWindowsSpecialFolders(int FolderID) const
{
    return ::GetWindowsSpecialFolders(FolderID);
}

QString TGenUtils::GetUserApplicationFolder() const
{
    return ::GetUserApplicationFolder();
}

QString TGenUtils::GetUserMydocumentsFolder() const
{
    return ::GetUserMydocumentsFolder();
}

QString TGenUtils::GetFileVersion(const QString &FileName, int &Major, int &Minor, int &Release,
                                  int &Build) const
{
    return GetMeAFileVersion(FileName, Major, Minor, Release, Build);
}

int TGenUtils::HexStrToInt(const QString &HexText) const
{
    return ::HexStrToInt(HexText);
}

bool TGenUtils::OpenOrPrintFile(const QString &FileName, const QString &Verb,
                                const QString &Parameters) const
{
    return ::OpenOrPrintFile(FileName, Verb, Parameters);
}

// Returns the chosen file name, or an empty string when the save dialog is cancelled. A control
// without a dataset raises an exception before any dialog appears.
QString TGenUtils::ExportTable(QWidget *Control, const QString &InitialDir)
{
    TableExportSaveDialog->SetInitialDir(InitialDir);
    TDataSource *source = GetDatasourceFromControl(Control);
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    // Assigned before the null check, so a failed call also drops the dataset of an earlier
    // export.
    GridIEF->SetDataset(dataSet);
    if (!dataSet)
        throw Exception(genutil_widgets_messages::SGridCannotBeExported);
    if (!TableExportSaveDialog->Execute())
        return QString();
    const QString fileName = TableExportSaveDialog->FileName();
    GridIEF->SetFileName(fileName);
    {
        // The inner block ends before the success message, so the bound controls are live again
        // while it is open. They are also released when the export throws.
        const th::DisableControlsScope controls(dataSet);
        GridIEF->ExportData(GridIEF->FieldHeader(), QString());
    }
    ShowMessage(genutils_messages::ExportFileCreated(fileName));
    return fileName;
}

// ---------------------------------------------------------------------------------------------

void ShowTrayNotification(const QString &Name, const QString &Title, const QString &Message,
                          const QString &AppID)
{
    Q_UNUSED(AppID);
    // A tray icon needs a full QApplication. With only a core application, no application at all
    // or no system tray, the notification is silently skipped.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // In milliseconds, used both for the message and for the life of its icon, so a change keeps
    // the two in step.
    constexpr int shownFor = 10000;
    // The application is the parent, so an icon whose timer has not fired by the end of the
    // program is still deleted.
    auto *icon = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
    icon->setToolTip(Name);
    // Qt ignores showMessage on an icon that is not visible, so the icon has to be shown first.
    icon->show();
    icon->showMessage(Title, Message, QSystemTrayIcon::Information, shownFor);
    // The message outlives the call; the icon goes once it has been shown.
    QTimer::singleShot(shownFor, icon, &QObject::deleteLater);
}

// Fills the hooks through which other code reaches this unit. It may run before the utility object
// exists, because the hint handler looks at GenUtils on each call and does nothing while it is
// null.
void InstallGenUtilsServices()
{
    GetMeANumberDialog = numberDialogForExports;
    NotificationPresenter = ShowTrayNotification;
    // Scaled forms set up their hints through the utility object once it exists.
    SetSetupControlHintsHandler([](QWidget *form, TzbvHintType hintType, int hideAfter, int delay,
                                   TzbvHintImage hintImage) {
        // The handler receives the hide time before the delay, while SetupControlHints takes them
        // the other way round. Both are plain integers, so the order here must be kept with care.
        if (auto *f = qobject_cast<TForm *>(form); f && GenUtils)
            GenUtils->SetupControlHints(f, hintType, hintImage, delay, hideAfter);
    });
}
