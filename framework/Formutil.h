#pragma once

// The one service through which forms are created, found, shown and placed: form classes by
// name, one open instance brought forward instead of a second, saved placement per form class in
// the workstation settings, the main window's placement, and customised layouts in CUSTOM_FORM.

#include "framework/core/CustomForm.h"
#include "framework/core/FormPlacement.h"
#include "framework/core/FormRegistry.h"
#include "platform/ui/Forms.h"

#include <QString>
#include <QStringList>

class TcsPropertySaver;
class TDataSet;
class TDataSource;
class TField;

using framework::TMainFormMode;
using enum framework::TMainFormMode;

/// Messages of this unit, byte for byte.
namespace formutil_messages {
inline const QString SLowResources =
    QStringLiteral("System memory and/or resources are too low to open this form. Close other "
                   "applications and try again.");
inline const QString SClearSettingsStart =
    QStringLiteral("You are about to clear the settings and return to the default settings for ");
inline const QString SClearSettingsEnd =
    QStringLiteral("Please make sure you have made a backup of the registry before doing this!");
/// The command-line switch that loads the customised dues calculation layout.
inline const QString SStreamDues = QStringLiteral("StreamDues");
/// The class library's error for a second component of one name.
QString DuplicateComponentName(const QString &name);
} // namespace formutil_messages

/// A form class as the form utility takes it: name and factory (the platform's form class) plus
/// what the class registry knows of it (ancestry, how many instances may be open).
struct TFormType : TFormClass
{
    framework::FormClassInfo Info;
};

/// The form class of T, with the instance rule it was registered with (single by default).
template <class T> TFormType FormTypeOf()
{
    TFormType type;
    static_cast<TFormClass &>(type) = FormClass<T>();
    type.Info = framework::FindFormClassInfo(type.ClassName);
    if (!type.Info.isValid())
        type.Info =
            framework::FormClassInfoOf(&T::staticMetaObject, framework::FormInstances::Single);
    return type;
}

/// Registers T by class name, so that it can be opened by name and found by FindFormType.
template <class T>
void RegisterFormType(framework::FormInstances instances = framework::FormInstances::Single)
{
    RegisterFormClass<T>();
    framework::RegisterFormClassInfo(framework::FormClassInfoOf(&T::staticMetaObject, instances));
}

/// A registered form class by class name (exact); an empty one when none is registered.
TFormType FindFormType(const QString &className);

/// The percentage of free system resources below which forms are refused (0: never).
extern int MinResources;

/// Bit 15 of the application object's Tag: every MDI child opens maximised.
inline constexpr int AllFormsMaximizedTagBit = 0x8000;

/// The form utility: an invisible form, created by the program block after the login. The
/// operations that need neither the workstation settings' form registry nor the one-shot
/// switches are static and work before the instance exists.
class TFormUtility : public TForm
{
    Q_OBJECT
    Q_PROPERTY(int MainFormMode READ MainFormModeValue WRITE SetMainFormModeValue)

public:
    explicit TFormUtility(QWidget *AOwner = nullptr);
    ~TFormUtility() override;

    TMainFormMode MainFormMode() const { return m_mainFormMode; }
    void SetMainFormMode(TMainFormMode mode) { m_mainFormMode = mode; }
    int MainFormModeValue() const { return int(m_mainFormMode); }
    void SetMainFormModeValue(int value) { m_mainFormMode = TMainFormMode(value); }

    /// One-shot switch: the next scaled or entry form that loads keeps its designed size.
    bool FSkipHeightWidthProperties = false;
    /// One-shot switch: the next entry form that loads clears its property savers' settings.
    bool FClearFormSettings = false;
    /// The program's command-line parameters (without the program itself), read at creation.
    QStringList CommandLine;
    /// The database of CUSTOM_FORM.
    QString DatabaseName = framework::MainDatabaseName;

    /// The open instance of the class (brought forward, restored from minimised) or a new one;
    /// shown when ShowAction is set. A class registered for multiple instances always gets a new
    /// one. FormState and MakeVisibleIfNotAlready are accepted and not used. Errors propagate
    /// after the cursor is reset.
    static TForm *ShowForm(const TFormType &FormType, TWindowState FormState = wsNormal,
                           bool ShowAction = true, bool MakeVisibleIfNotAlready = true);
    /// As ShowForm; NewlyCreated tells whether a new instance was made.
    static TForm *CreateOrShowForm(const TFormType &FormType, TWindowState FormState,
                                   bool ShowAction, bool &NewlyCreated);
    /// Creates the form when none is open and shows it modally, or brings a visible one to the
    /// front. A form whose DontShowModal property is set is not shown.
    static TForm *ShowFormModally(const TFormType &FormType, TWindowState FormState = wsNormal);
    /// Always creates a new instance (the memory guard first); an entry form class not yet in the
    /// form registry gets its row. WhichFile is not used.
    static TForm *CreateOrReadForm(const TFormType &FormType, int WhichFile = 0);
    /// Constructs the form with the main window as owner, names it MakeFormName and runs its
    /// creation step. A single-instance class with an open instance raises the duplicate name
    /// error; further instances of a multiple-instance class are named with "_2", "_3", ...
    static TForm *CreateDefaultForm(const TFormType &FormType);
    /// The class name without its first character ("TMemberForm" gives "MemberForm").
    static QString MakeFormName(const TFormType &FormType);

    /// The first form on the screen of that class name, or nullptr.
    static TForm *GetForm(const TFormType &FormType);
    static TForm *GetForm(const QString &ClassName);
    /// Whether a form of the class is open; it is brought to the front and restored from
    /// minimised.
    static bool IsFormOpen(const TFormType &FormType);
    static bool IsFormOpen(const TFormType &FormType, TForm *&FormVar);
    static bool BringThisFormToFront(const TFormType &FormType);

    /// Restores the saved size and position of the form's class (called on its first show).
    virtual void SetFormSizeAndPos(TForm *AForm);
    /// Saves the form's size, position, zoom, density and maximised state in its class's row.
    void SaveFormSizeandPos(TForm *AForm);
    /// The form's Tag becomes its row's zoom (0 without a row).
    void SetFormTag(TForm *AForm);
    void SetMainFormSizeAndPos(TForm *AForm);
    void SaveMainFormSizeandPos(TForm *AForm);

    /// Bit 15 of the application object's Tag.
    static bool AllFormsMaximized();
    /// Whether an MDI child is maximised.
    static bool IsAnyFormMaximized();
    /// Whether the user last closed the form's class maximised.
    static bool UserSavedMaximized(TForm *AForm);

    /// Posts pending edits of the form's open client datasets and, unless the form's
    /// CancelFormSizing property is set, saves its placement. A posting error is handed to the
    /// application's exception hook and the close is refused (false), so the edit is not lost.
    bool OkToClose(TForm *SenderForm);
    /// Asks (warning, Yes/No) and deletes the settings key of the saver's form; nothing when the
    /// key does not exist.
    void ClearPropertySaverSettings(TcsPropertySaver *PropertySaver);

    /// False: the free-resources guard applies only to a platform this program does not run on.
    static bool LowResources();

    /// With the "StreamDues" switch and one CUSTOM_FORM row, the form built from that layout;
    /// otherwise ShowForm's form.
    TForm *TempCreateCustomForm(const TFormType &FormType, TWindowState FormState, bool ShowAction);
    /// Stores the form's layout in CUSTOM_FORM (on every close of the calling forms).
    void TempSaveCustomForm(TForm *AForm);
    /// A new instance (main window as owner) filled from the layout in the field.
    TForm *ReadFormFromBLOB(const TFormType &FormType, TField *AField);
    /// Writes the form's layout into the field; true.
    bool WriteFormToBLOB(TForm *AForm, TField *AField);

    bool SourceRecordChange(TDataSource *Sender, TField *Field);
    void ShowRecordCount(TDataSet *DataSet);

    template <class T> static T *ShowForm(bool ShowAction = true)
    {
        return static_cast<T *>(ShowForm(FormTypeOf<T>(), wsNormal, ShowAction));
    }
    template <class T> static T *GetForm() { return static_cast<T *>(GetForm(FormTypeOf<T>())); }

private:
    bool hasStreamDuesSwitch() const;
    static TForm *constructForm(const TFormType &FormType);
    TForm *formFromResource(const TFormType &FormType, const QByteArray &resource);

    TMainFormMode m_mainFormMode = mfmSavedOneMonitor;
};

/// The one instance; nullptr before the program block makes it.
extern TFormUtility *FormUtility;
