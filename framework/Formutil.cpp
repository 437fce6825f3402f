/*
 * Finds, creates and shows forms by class, and keeps their size, position and zoom in the rows of
 * INIForm. ShowForm and ShowFormModally go through CreateOrReadForm to constructForm, which names
 * the form, and then DoCreate, which runs its creation step. SetFormSizeAndPos and
 * SaveFormSizeandPos work on the same row, found by class name, so all instances of a class share
 * one placement; the main form has its own pair of methods. OkToClose posts pending edits before
 * the placement is saved. Other methods build forms from stored component resources or write such
 * resources.
 */
#include "framework/Formutil.h"

#include "controls/DPIUtil.h"
#include "framework/core/Ini.h"
#include "framework/csPropertySaver.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>

// Set back to null by the destructor of the object it points to, so code that may run during
// shutdown has to test it.
TFormUtility *FormUtility = nullptr;
int MinResources = 0;

QString formutil_messages::DuplicateComponentName(const QString &name)
{
    return QStringLiteral("A component named %1 already exists").arg(name);
}

// Joins two lookups by class name, the form class and its registered details. An unknown class
// gives a type that tests false, on which constructForm throws.
TFormType FindFormType(const QString &className)
{
    TFormType type;
    // Assigns only the base part of the type; Info is filled separately below.
    static_cast<TFormClass &>(type) = FindFormClass(className);
    if (type)
        type.Info = framework::FindFormClassInfo(className);
    // A class without registered details still gets its own name there, while the other details
    // keep their defaults.
    if (type && !type.Info.isValid())
        type.Info.className = className;
    return type;
}

namespace {

/// Hourglass for the scope; the cursor goes back to the default also when an error passes.
auto hourglassScope()
{
    Screen->SetCursor(crHourGlass);
    return th::ScopeGuard([] { Screen->SetCursor(crDefault); });
}

QString cell(TStringList &list, int index, const QString &fallback)
{
    return index >= 0 && index < list.Count() ? list.Strings(index) : fallback;
}

// A missing row, a blank cell and text that is not a whole number all give the fallback.
// Surrounding blanks are ignored, so " 120 " reads as 120.
int intCell(TStringList &list, int index, int fallback)
{
    bool ok = false;
    const int value = cell(list, index, QString()).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

/// The window the user sees: an MDI child's sub-window, otherwise the form itself.
QRect frameBounds(TForm *form)
{
    if (QMdiSubWindow *sub = form->SubWindow())
        return sub->geometry();
    return QRect(form->Left(), form->Top(), form->Width(), form->Height());
}

// Counterpart of frameBounds. Both must address the same window, the sub-window for an MDI child,
// or saved bounds would be restored in other coordinates.
void setFrameBounds(TForm *form, const QRect &bounds)
{
    if (QMdiSubWindow *sub = form->SubWindow()) {
        sub->setGeometry(bounds);
        return;
    }
    form->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
}

// Hidden children do not count, and neither does the form asked about.
bool otherMDIChildOpen(TForm *form)
{
    for (TForm *other : Screen->Forms()) {
        if (other != form && other->FormStyle() == fsMDIChild && other->SubWindow() &&
            other->isVisible())
            return true;
    }
    return false;
}

// Asks by property name, so the form's class need not be known here; a form that lacks the
// property counts as false.
bool boolProperty(const QObject *object, const char *name)
{
    const QVariant value = object->property(name);
    return value.isValid() && value.toBool();
}

// Keeps the order of the screen's monitors, because the monitor number PlaceMainForm answers is
// used as an index into this list.
QList<framework::MonitorInfo> monitors()
{
    QList<framework::MonitorInfo> result;
    for (int i = 0; i < Screen->MonitorCount(); ++i) {
        const TMonitor m = Screen->Monitors(i);
        result.append({m.BoundsRect(), m.WorkareaRect(), m.PixelsPerInch(), m.Primary()});
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TFormUtility::TFormUtility(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Form Utility"));
    setObjectName(QStringLiteral("FormUtility"));
    // The first argument is the program itself and is left out.
    if (QCoreApplication::instance())
        CommandLine = QCoreApplication::arguments().mid(1);
}

TFormUtility::~TFormUtility()
{
    if (FormUtility == this)
        FormUtility = nullptr;
}

TForm *TFormUtility::ShowForm(const TFormType &FormType, TWindowState FormState, bool ShowAction,
                              bool MakeVisibleIfNotAlready)
{
    bool newlyCreated = false;
    Q_UNUSED(MakeVisibleIfNotAlready);
    return CreateOrShowForm(FormType, FormState, ShowAction, newlyCreated);
}

// A multiple-instance class gets a new form on each call; another class reuses the open one. The
// search has effects of its own: IsFormOpen brings the form it finds to the front and restores it
// from minimized, even when ShowAction is false.
TForm *TFormUtility::CreateOrShowForm(const TFormType &FormType, TWindowState FormState,
                                      bool ShowAction, bool &NewlyCreated)
{
    Q_UNUSED(FormState);
    NewlyCreated = false;
    const auto hourglass = hourglassScope();
    TForm *result = nullptr;
    const bool multiple = FormType.Info.instances == framework::FormInstances::Multiple;
    if (multiple || !IsFormOpen(FormType, result)) {
        result = CreateOrReadForm(FormType, 0);
        NewlyCreated = true;
    }
    if (ShowAction) {
        // A new instance of a multiple-instance class is not the first one on the screen.
        TForm *shown = multiple ? result : GetForm(FormType);
        if (shown)
            shown->Show();
    }
    return result;
}

TForm *TFormUtility::ShowFormModally(const TFormType &FormType, TWindowState FormState)
{
    Q_UNUSED(FormState);
    const auto hourglass = hourglassScope();
    if (!IsFormOpen(FormType))
        CreateOrReadForm(FormType, 0);
    TForm *form = GetForm(FormType);
    if (!form)
        return nullptr;
    // A form that is already visible is brought to the front but not run modally. One whose
    // DontShowModal property is true is created and left unshown.
    if (form->isVisible())
        form->BringToFront();
    else if (!boolProperty(form, "DontShowModal"))
        form->ShowModal();
    return form;
}

TForm *TFormUtility::CreateOrReadForm(const TFormType &FormType, int WhichFile)
{
    Q_UNUSED(WhichFile);
    if (LowResources())
        throw Exception(formutil_messages::SLowResources);
    TForm *form = CreateDefaultForm(FormType);
    // The first creation of an entry form class adds its row, so later placement calls find one.
    // Other classes get no row here, and an existing row is left alone.
    if (INIForm && FormType.Info.descendsFrom(QStringLiteral("TEntryForm")) &&
        framework::FindFormRow(*INIForm, FormType.ClassName) < 0)
        framework::AppendRegisteredFormRow(*INIForm, FormType.ClassName);
    return form;
}

// Makes and names the form but does not run DoCreate, so that formFromResource can load a stored
// layout in between. Names are compared with those of all forms on the screen, ignoring case.
TForm *TFormUtility::constructForm(const TFormType &FormType)
{
    if (!FormType)
        throw Exception(QStringLiteral("Form class %1 not found").arg(FormType.ClassName));
    const QString baseName = MakeFormName(FormType);
    auto taken = [](const QString &name) {
        for (TForm *open : Screen->Forms()) {
            if (open->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QString name = baseName;
    if (taken(name)) {
        // Only multiple-instance classes may be numbered; a second form of another class is
        // refused.
        if (FormType.Info.instances != framework::FormInstances::Multiple)
            throw Exception(formutil_messages::DuplicateComponentName(name));
        // Takes the first free number from 2 upwards: with Member and Member_3 open, the next form
        // becomes Member_2.
        for (int n = 2; taken(name); ++n)
            name = baseName + QLatin1Char('_') + QString::number(n);
    }
    // The holder keeps the form until release, so an exception from SetName does not leave a
    // half-made form behind.
    th::PendingObject<TForm> form(FormType.factory(Application->MainForm()));
    form->SetName(name);
    return form.release();
}

TForm *TFormUtility::CreateDefaultForm(const TFormType &FormType)
{
    // The form stays in the holder while DoCreate runs, because the create handlers of a form may
    // throw.
    th::PendingObject<TForm> form(constructForm(FormType));
    form->DoCreate();
    return form.release();
}

// Drops the first character whatever it is: TMemberForm becomes MemberForm.
QString TFormUtility::MakeFormName(const TFormType &FormType)
{
    return FormType.ClassName.mid(1);
}

TForm *TFormUtility::GetForm(const TFormType &FormType)
{
    return GetForm(FormType.ClassName);
}

// Gives null for an empty name, and also while no application object exists, when the screen is
// not asked at all.
TForm *TFormUtility::GetForm(const QString &ClassName)
{
    if (ClassName.isEmpty() || !QCoreApplication::instance())
        return nullptr;
    return Screen->FindForm(ClassName);
}

bool TFormUtility::IsFormOpen(const TFormType &FormType)
{
    TForm *found = nullptr;
    return IsFormOpen(FormType, found);
}

// FormVar is overwritten in either case, with null when the answer is false.
bool TFormUtility::IsFormOpen(const TFormType &FormType, TForm *&FormVar)
{
    FormVar = GetForm(FormType);
    if (!FormVar)
        return false;
    FormVar->BringToFront();
    if (FormVar->WindowState() == wsMinimized)
        FormVar->SetWindowState(wsNormal);
    return true;
}

// Unlike IsFormOpen, this does not itself restore a minimized form.
bool TFormUtility::BringThisFormToFront(const TFormType &FormType)
{
    TForm *form = GetForm(FormType);
    if (form)
        form->BringToFront();
    return form != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placement

void TFormUtility::SetFormSizeAndPos(TForm *AForm)
{
    if (!AForm)
        return;
    UpdateDPIVariables();
    const TFormStyle style = AForm->FormStyle();
    const bool mdi = style == fsMDIChild || style == fsMDIForm;
    // One maximized child makes the next MDI window open maximized too, and its saved bounds are
    // then not read.
    if ((AllFormsMaximized() || IsAnyFormMaximized()) && mdi) {
        AForm->SetWindowState(wsMaximized);
        return;
    }
    const int row = INIForm ? framework::FindFormRow(*INIForm, ClassNameOf(AForm)) : -1;
    if (row < 0) {
        // Without a row the form keeps the bounds it has, except on a screen 640 pixels wide,
        // where it is maximized.
        if (Screen->Width() == 640)
            AForm->SetWindowState(wsMaximized);
        return;
    }
    // The saved maximized flag counts only while no other child is visible. Beside open children
    // that are not maximized, the form takes its saved bounds instead.
    if (cell(INIForm->FormMaximizes(), row, QStringLiteral("0")) == QLatin1String("1") &&
        !otherMDIChildOpen(AForm)) {
        AForm->SetWindowState(wsMaximized);
        return;
    }

    framework::RestoreInput input;
    input.packedPosition = intCell(INIForm->FormPositions(), row, 0);
    input.packedSize = intCell(INIForm->FormSizes(), row, 0);
    // A row lacking these cells counts as saved at 96 DPI and 100 percent zoom.
    input.savedDPI = intCell(INIForm->FormPixelsPerInch(), row, 96);
    input.savedZoom = intCell(INIForm->FormTags(), row, 100);
    input.currentDPI = ActualWindowsDPI;
    input.currentZoom = AdditionalZoomPercent;
    input.current = frameBounds(AForm);
    input.nearestWorkAreaLeft = Screen->MonitorFromWindow(AForm->window()).WorkareaRect().x();
    TForm *main = Application->MainForm();
    // An MDI child is placed inside the main form's client area rather than on the screen, so the
    // size of that area is passed along.
    if (style == fsMDIChild && main && main != AForm && main->ClientArea()) {
        input.mdiChild = true;
        input.mdiClientSize = main->ClientArea()->size();
    }
    // With no main form, or when this form is the main one, the primary monitor and its work area
    // stand in.
    const TMonitor mainMonitor =
        main && main != AForm ? Screen->MonitorFromWindow(main) : Screen->PrimaryMonitor();
    input.mainWorkArea = mainMonitor.WorkareaRect();
    input.mainClientSize = main && main != AForm ? QSize(main->ClientWidth(), main->ClientHeight())
                                                 : input.mainWorkArea.size();
    setFrameBounds(AForm, framework::RestoredFormBounds(input, ScaleInteger));
}

void TFormUtility::SaveFormSizeandPos(TForm *AForm)
{
    if (!AForm)
        return;
    UpdateDPIVariables();
    if (!INIForm)
        return;
    framework::SavedFormPlacement placement;
    placement.bounds = frameBounds(AForm);
    // The form's tag holds its zoom percentage; 0 means none was set and is saved as 100.
    placement.zoom = AForm->Tag() == 0 ? 100 : AForm->Tag();
    // The flag covers all MDI children: a form saved while another child is maximized is recorded
    // as maximized too.
    placement.maximized = IsAnyFormMaximized();
    placement.pixelsPerInch = AForm->PixelsPerInch();
    placement.monitorBounds = AForm->Monitor().BoundsRect();
    framework::SaveFormRow(*INIForm, ClassNameOf(AForm), placement);
}

// Loads the saved zoom into the tag, from where SaveFormSizeandPos writes it back. A form without
// a row gets 0, which is later saved as 100.
void TFormUtility::SetFormTag(TForm *AForm)
{
    if (!AForm || !INIForm)
        return;
    const int row = framework::FindFormRow(*INIForm, ClassNameOf(AForm));
    AForm->SetTag(row < 0 ? 0 : intCell(INIForm->FormTags(), row, 0));
}

// Collects the saved row and the monitors, lets PlaceMainForm decide, then applies its answer. The
// main form's bounds come from four plain columns, not from the packed position and size other
// forms use.
void TFormUtility::SetMainFormSizeAndPos(TForm *AForm)
{
    if (!AForm)
        return;
    UpdateDPIVariables();
    // Taken before any scaling, because the calls below need both densities: going from 96 to 144
    // is a ratio of 1.5.
    const int startDPI = AForm->PixelsPerInch();
    framework::MainFormRow row;
    const int index = INIForm ? framework::FindFormRow(*INIForm, ClassNameOf(AForm)) : -1;
    if (index >= 0) {
        row.present = true;
        row.maximized = cell(INIForm->FormMaximizes(), index, QString()) == QLatin1String("1");
        row.top = intCell(INIForm->FormTop(), index, 0);
        row.left = intCell(INIForm->FormLeft(), index, 0);
        row.height = intCell(INIForm->FormHeight(), index, 0);
        row.width = intCell(INIForm->FormWidth(), index, 0);
        row.savedDPI = intCell(INIForm->FormPixelsPerInch(), index, 96);
        row.savedZoom = intCell(INIForm->FormTags(), index, 100);
    }
    const QList<framework::MonitorInfo> screens = monitors();
    const framework::MainFormPlacement placement = framework::PlaceMainForm(
        m_mainFormMode, row, screens, frameBounds(AForm), AdditionalZoomPercent);
    // Scaling comes before the bounds are set, so the placement overrides any size change it
    // causes.
    if (placement.rescaleToMonitor && placement.monitor < screens.size()) {
        const int newDPI = screens.at(placement.monitor).pixelsPerInch;
        if (newDPI != startDPI) {
            ScaleFormAdditional(AForm, newDPI, startDPI, true);
            FixWindowsDPICChange(AForm, newDPI, startDPI);
            SetAllButtonGlyphs(AForm, newDPI, startDPI);
        }
    }
    // The bounds are set in the normal state and maximizing comes last, so restoring the window
    // later returns it to these bounds.
    AForm->SetWindowState(wsNormal);
    setFrameBounds(AForm, placement.bounds);
    if (placement.maximized)
        AForm->SetWindowState(wsMaximized);
}

void TFormUtility::SaveMainFormSizeandPos(TForm *AForm)
{
    if (!AForm || !INIForm)
        return;
    framework::SavedFormPlacement placement;
    // Unlike SaveFormSizeandPos, this records the form's own window state, and below it the
    // current zoom instead of the tag.
    placement.maximized = AForm->WindowState() == wsMaximized;
    placement.zoom = AdditionalZoomPercent;
    placement.pixelsPerInch = AForm->PixelsPerInch();
    placement.bounds = frameBounds(AForm);
    placement.monitorBounds = AForm->Monitor().BoundsRect();
    framework::SaveMainFormRow(*INIForm, ClassNameOf(AForm), placement);
}

bool TFormUtility::AllFormsMaximized()
{
    // The constant is used as a mask here, not as a bit number.
    return (Application->Tag() & AllFormsMaximizedTagBit) != 0;
}

bool TFormUtility::IsAnyFormMaximized()
{
    if (!QCoreApplication::instance())
        return false;
    for (TForm *form : Screen->Forms()) {
        if (form->FormStyle() == fsMDIChild && form->SubWindow() &&
            form->WindowState() == wsMaximized)
            return true;
    }
    return false;
}

// A form that has no row yet counts as not maximized.
bool TFormUtility::UserSavedMaximized(TForm *AForm)
{
    if (!AForm || !INIForm)
        return false;
    const int row = framework::FindFormRow(*INIForm, ClassNameOf(AForm));
    return row >= 0 && cell(INIForm->FormMaximizes(), row, QString()) == QLatin1String("1");
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TFormUtility::OkToClose(TForm *SenderForm)
{
    if (!SenderForm)
        return true;
    // Finds data sources at any depth below the form. When two share a dataset, the second finds
    // it no longer in an edit state and passes over it.
    for (TDataSource *source : SenderForm->findChildren<TDataSource *>()) {
        // The cast gives null for a source without a dataset and for other kinds of dataset, and
        // both are skipped.
        auto *dataSet = dynamic_cast<TCustomClientDataSet *>(source->DataSet());
        if (!dataSet || !dataSet->Active())
            continue;
        if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
            continue;
        try {
            dataSet->CheckBrowseMode();
        } catch (...) {
            // Closing now would drop the edit that could not be written: say why and stay open.
            Application->HandleException(SenderForm, std::current_exception());
            return false;
        }
    }
    // Reached only when no post failed, so a refused close saves no placement. A form without this
    // property has its placement saved.
    if (!boolProperty(SenderForm, "CancelFormSizing"))
        SaveFormSizeandPos(SenderForm);
    return true;
}

void TFormUtility::ClearPropertySaverSettings(TcsPropertySaver *PropertySaver)
{
    if (!PropertySaver)
        return;
    QString program = ExtractFileName(Environment().programFile());
    // The program part of the key ends at the first dot: app.exe gives app.
    const int point = program.indexOf(QLatin1Char('.'));
    if (point >= 0)
        program.truncate(point);
    const QObject *owner = PropertySaver->Owner();
    const QString ownerName = owner ? owner->objectName() : QString();
    // The key runs company, family, program, owner name, so the deletion covers the settings of
    // this one owner and leaves other forms alone.
    const QString key = QStringLiteral("Software\\") + PropertySaver->GetAppCompany() +
                        QLatin1Char('\\') + PropertySaver->GetAppFamily() + QLatin1Char('\\') +
                        program + QLatin1Char('\\') + ownerName;
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.KeyExists(key))
        return;
    if (MessageDlg(formutil_messages::SClearSettingsStart + ownerName + QStringLiteral("\r\n") +
                       formutil_messages::SClearSettingsEnd,
                   mtWarning, mbYesNo) == mrYes)
        registry.DeleteKey(key);
}

bool TFormUtility::LowResources()
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Customised layouts

bool TFormUtility::hasStreamDuesSwitch() const
{
    // The switch must be a whole argument of its own; letter case does not matter.
    for (const QString &parameter : CommandLine) {
        if (parameter.compare(formutil_messages::SStreamDues, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TForm *TFormUtility::formFromResource(const TFormType &FormType, const QByteArray &resource)
{
    th::PendingObject<TForm> form(constructForm(FormType));
    // Read between construction and DoCreate, so the form's create handlers already see the stored
    // properties.
    framework::ReadComponentResource(form.get(), FormType.ClassName, resource);
    form->DoCreate();
    return form.release();
}

// The custom layout needs both the switch and a stored resource; lacking either, this is an
// ordinary ShowForm. The custom path does not look for an open form, so constructForm throws when
// a single-instance form already holds the name.
TForm *TFormUtility::TempCreateCustomForm(const TFormType &FormType, TWindowState FormState,
                                          bool ShowAction)
{
    if (hasStreamDuesSwitch()) {
        if (const auto resource =
                framework::ReadCustomFormResource(FormType.ClassName, DatabaseName)) {
            TForm *form = formFromResource(FormType, *resource);
            if (ShowAction)
                form->Show();
            return form;
        }
    }
    ShowForm(FormType, FormState, ShowAction);
    return GetForm(FormType);
}

// Stores under the class name and DatabaseName, the same pair TempCreateCustomForm reads by.
void TFormUtility::TempSaveCustomForm(TForm *AForm)
{
    if (!AForm)
        return;
    const QString className = ClassNameOf(AForm);
    framework::WriteCustomFormResource(
        className, framework::WriteComponentResource(AForm, className), DatabaseName);
}

// A null field is passed on as empty bytes, whereas WriteFormToBLOB answers false for one.
TForm *TFormUtility::ReadFormFromBLOB(const TFormType &FormType, TField *AField)
{
    return formFromResource(FormType, AField ? AField->AsBytes() : QByteArray());
}

bool TFormUtility::WriteFormToBLOB(TForm *AForm, TField *AField)
{
    if (!AForm || !AField)
        return false;
    // Only the field's value is set; putting the dataset into an edit state and posting it are
    // left to the caller.
    AField->SetAsBytes(framework::WriteComponentResource(AForm, ClassNameOf(AForm)));
    return true;
}

bool TFormUtility::SourceRecordChange(TDataSource *Sender, TField *Field)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Field);
    return false;
}

void TFormUtility::ShowRecordCount(TDataSet *DataSet)
{
    Q_UNUSED(DataSet);
}
