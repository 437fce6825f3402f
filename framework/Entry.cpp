/*
 * Runs the life of an entry form from creation to closing, with virtual steps that descendants
 * extend. FormCreate() applies one-time settings, then runs the creation steps and takes captions
 * from the bound fields. FormShow() applies the role rights once and then scales the form on its
 * first show, before the hints are set up. Controls added later go through ControlsAdded, which
 * repeats that work with the scale ratio kept from the first show. On closing, CloseQuery asks the
 * questions and leaves its result in a flag that FormClose uses up.
 */
#include "framework/Entry.h"

#include "controls/DPIUtil.h"
#include "controls/core/zbvLibUtils.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/GenUtils.h"
#include "framework/core/GenutilParams.h"
#include "framework/csPropertySaver.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <optional>
#include <utility>

namespace {

std::function<bool()> &designerRunningCheck()
{
    // A static inside the function is built on first use, so the check can be installed at any
    // point of program start. While it is empty, the currency test is skipped.
    static std::function<bool()> check;
    return check;
}

/// The dataset field a data-aware control shows, read through its published DataSource and
/// DataField properties; nullptr when either is missing or the dataset has no such field.
TField *boundField(const QObject *control)
{
    if (!control)
        return nullptr;
    // Reading by property name lets any control class that publishes the two properties take part,
    // without a common base class.
    const QVariant fieldName = control->property("DataField");
    const QVariant sourceValue = control->property("DataSource");
    if (!fieldName.isValid() || !sourceValue.isValid())
        return nullptr;
    auto *source = qobject_cast<TDataSource *>(sourceValue.value<QObject *>());
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet)
        return nullptr;
    return dataSet->FindField(fieldName.toString());
}

/// The caption a field gives under the paired-bit rule, or nothing.
std::optional<QString> captionFrom(const QObject *component, TField *field)
{
    if (!field)
        return std::nullopt;
    // The bit on the component asks for the same bit on the field: with both set the caption is
    // given, with only the component's set it is not. A component without the bit accepts any
    // field.
    if (IsTagBitSet(component, EntryPairedCaptionTagBit) &&
        !IsTagBitSet(field, EntryPairedCaptionTagBit))
        return std::nullopt;
    return field->DisplayName();
}

bool isDataCheckBoxClass(const QString &className)
{
    return className.compare(QLatin1String("TwwCheckbox"), Qt::CaseInsensitive) == 0 ||
           className.compare(QLatin1String("TwwDBCheckBox"), Qt::CaseInsensitive) == 0 ||
           className.compare(QLatin1String("TDBCheckBox"), Qt::CaseInsensitive) == 0;
}

/// The first connected main connection of the program, or nullptr.
TzbvDatabase *firstOpenMainDatabase()
{
    for (int i = 0; i < Session.DatabaseCount(); ++i) {
        auto *database = qobject_cast<TzbvDatabase *>(Session.Databases(i));
        if (database && database->Connected())
            return database;
    }
    return nullptr;
}

} // namespace

TEntryForm::TEntryForm(QWidget *AOwner) : TForm(AOwner)
{
    // AfterLoad compares against this default caption, and a form that still bears it does not get
    // its hints switched on.
    SetCaption(entry_messages::SEntryFormCaption);
    SetPosition(poDefault);
    resize(644, 465);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    setFont(font);
    OnAfterMonitorDpiChanged = [this](TObject *Sender, int OldDPI, int NewDPI) {
        FormAfterMonitorDpiChanged(Sender, OldDPI, NewDPI);
    };
}

TEntryForm::~TEntryForm() = default;

void TEntryForm::AfterShow(TObject *) {}

// Descendants return false to refuse a close; CloseQuery or FormClose then keeps the form open.
bool TEntryForm::FormCompleted()
{
    return true;
}

void TEntryForm::GetFormRecord(const QString &, TStrings *) {}

bool TEntryForm::SpecialScalingAppliesThisTime()
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Creation

void TEntryForm::FormCreate()
{
    // The order counts: the descendant's FormCreate step has run before AfterCreate reads the
    // bound fields for the captions.
    Loaded();
    FormCreate(this);
    AfterCreate(this);
    // The first show replaces this tag with the zoom percentage.
    SetTag(96);
}

void TEntryForm::Loaded()
{
    // Both settings are requests for the next form created. Each is cleared once used, so that it
    // does not carry over to later forms.
    if (FormUtility && FormUtility->FSkipHeightWidthProperties) {
        const QList<TcsPropertySaver *> savers = findChildren<TcsPropertySaver *>();
        for (auto it = savers.crbegin(); it != savers.crend(); ++it)
            (*it)->FSkipHeightWidth = true;
        FormUtility->FSkipHeightWidthProperties = false;
    }
    if (FormUtility && FormUtility->FClearFormSettings) {
        for (TcsPropertySaver *saver : findChildren<TcsPropertySaver *>())
            FormUtility->ClearPropertySaverSettings(saver);
        FormUtility->FClearFormSettings = false;
    }
    // The sub-window of an MDI child exists only from its first show on; it is maximised then.
    if (FormStyle() == fsMDIChild && FormUtility &&
        (TFormUtility::AllFormsMaximized() ||
         (!m_cancelFormSizing && TFormUtility::UserSavedMaximized(this))))
        m_maximizeOnShow = true;
    if (isVisible())
        Hide();
    AfterLoad(this);
}

void TEntryForm::FormCreate(TObject *)
{
    // Reset for each form; applyRoleRights passes it on at the first show. A descendant that wants
    // it set must do so after calling this base step.
    m_allDatasetsReadOnly = false;
}

void TEntryForm::AfterCreate(TObject *Sender)
{
    if (!m_cancelAssignCaptions)
        AssignCaptions(Sender);
    // Called at the end of creation, before the form has been shown.
    AfterShow(Sender);
    m_verifyUnposted = true;
}

void TEntryForm::AfterLoad(TObject *)
{
    // Runs from Loaded and again at each FormShow(), so a caption set in between still counts, and
    // overrides must bear repeated calls.
    if (Caption() != entry_messages::SEntryFormCaption)
        SetShowHint(true);
}

// Labels take the display name of the field behind their focus control, data check boxes that of
// their own field. Components without an object name are passed over.
void TEntryForm::AssignCaptions(TObject *)
{
    for (QObject *component : findChildren<QObject *>()) {
        if (component->objectName().isEmpty())
            continue;
        const QString className = ClassNameOf(component);
        if (className.contains(QLatin1String("Label"))) {
            auto *label = qobject_cast<TLabel *>(component);
            if (!label)
                continue;
            // Tested before the focus control is looked at, so a label with this bit keeps its
            // caption and also stays visible when its control is hidden.
            if (IsTagBitSet(label, EntryKeepCaptionTagBit))
                continue;
            QWidget *focus = label->FocusControl();
            if (!focus)
                continue;
            // A label disappears together with its control. The form itself is not shown yet,
            // which isHidden, unlike a visibility test, does not mistake for a hidden control.
            if (focus->isHidden()) {
                label->SetVisible(false);
                continue;
            }
            if (const auto caption = captionFrom(label, boundField(focus)))
                label->SetCaption(*caption);
        } else if (isDataCheckBoxClass(className)) {
            if (IsTagBitSet(component, EntryKeepCaptionTagBit))
                continue;
            if (const auto caption = captionFrom(component, boundField(component)))
                component->setProperty("Caption", *caption);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Showing

void TEntryForm::FormShow()
{
    AfterLoad(this);
    // The rights are applied before the virtual show step. The flag is set only after they
    // succeed, so an exception leaves them to be tried at the next show.
    if (!fAlreadySecured) {
        applyRoleRights();
        fAlreadySecured = true;
    }
    FormShow(this);
}

void TEntryForm::applyRoleRights()
{
    if (TzbvDatabase *database = firstOpenMainDatabase())
        database->SetDataControls(this, false, m_allDatasetsReadOnly);
}

void TEntryForm::FormShow(TObject *)
{
    // A form of fixed size neither restores nor saves its placement. This must be known before the
    // first scaling, which tests the flag.
    if (BorderStyle() != bsSizeable)
        m_cancelFormSizing = true;
    if (m_maximizeOnShow) {
        // Cleared at once, so a user who later restores the window does not find it maximised
        // again at the next show.
        m_maximizeOnShow = false;
        SetWindowState(wsMaximized);
    }
    if (!AlreadyScaled)
        firstShowScaling();
    checkCurrencyFields();
    setupHints();
}

void TEntryForm::firstShowScaling()
{
    UpdateDPIVariables();
    // The ratio of these two is the scale given to the controls at the first show; ControlsAdded
    // uses it for later ones.
    m_shownScaleM = m_shownScaleD = 1;
    TForm *main = Application->MainForm();
    if (main && main != this) {
        const TMonitor mainMonitor = Screen->MonitorFromWindow(main);
        const TMonitor primary = Screen->PrimaryMonitor();
        // Scaling is needed only when the main form is on a secondary monitor of another density:
        // 144 against a primary of 96 gives 144/96, or 1.5.
        if (!mainMonitor.Primary() && mainMonitor.PixelsPerInch() != primary.PixelsPerInch()) {
            ScaleBy(this, mainMonitor.PixelsPerInch(), primary.PixelsPerInch());
            m_shownScaleM = mainMonitor.PixelsPerInch();
            m_shownScaleD = primary.PixelsPerInch();
        }
    }
    SetTag(AdditionalZoomPercent);
    AlreadyScaled = true;
    SetAllButtonGlyphs(this, RoundDiv(qint64(ActualWindowsDPI) * AdditionalZoomPercent, 100), 96);
    // In this mode the zoom joins the ratio: 144/96 with 125 percent becomes 18000/9600, so a
    // width of 80 becomes 150.
    if (DPIMode == dmAdditional) {
        m_shownScaleM *= AdditionalZoomPercent;
        m_shownScaleD *= 100;
    }
    ScaleFormAdditional(this);
    // The saved placement is restored after scaling, so that scaling does not change it again. A
    // maximised form is left as it is.
    if (WindowState() != wsMaximized && !m_cancelFormSizing && FormUtility)
        FormUtility->SetFormSizeAndPos(this);
}

// Call this after placing new controls under Root. Before the first show it does nothing, because
// the show then treats the whole form.
void TEntryForm::ControlsAdded(QWidget *Root)
{
    if (!Root)
        return;
    if (AlreadyScaled) {
        if (m_shownScaleM != m_shownScaleD) {
            // Their fonts follow the form's, scaled already; only their own fonts and their
            // places are scaled, as the first show did for the others.
            const auto scale = [this](int v) {
                return RoundDiv(qint64(v) * m_shownScaleM, m_shownScaleD);
            };
            // Root keeps its own geometry; only the controls below it, at every depth, are scaled.
            // Separate windows are left out.
            for (QWidget *control : Root->findChildren<QWidget *>()) {
                if (control->isWindow())
                    continue;
                // A font set in pixels reports a point size of -1 and is left unchanged.
                if (control->testAttribute(Qt::WA_SetFont) && control->font().pointSize() > 0) {
                    QFont font = control->font();
                    font.setPointSize(int(scale(font.pointSize())));
                    control->setFont(font);
                }
                const QRect g = control->geometry();
                control->setGeometry(int(scale(g.x())), int(scale(g.y())), int(scale(g.width())),
                                     int(scale(g.height())));
            }
        }
        SetAllButtonGlyphs(Root, RoundDiv(qint64(ActualWindowsDPI) * AdditionalZoomPercent, 100),
                           96);
    }
    // The rights walk the whole form: they are keyed by the form's class and restore what an
    // earlier pass changed, so the new controls are secured as the others were.
    if (fAlreadySecured)
        applyRoleRights();
    if (AlreadyScaled)
        setupHints();
}

void TEntryForm::checkCurrencyFields()
{
    const std::function<bool()> &designerRunning = designerRunningCheck();
    // The field test runs only when a check is installed and says yes; a badly formatted field
    // then stops the show with an exception.
    if (!designerRunning || !designerRunning())
        return;
    const QString fields = Genutil::GetBadFormatCurrencyFields(this);
    if (!fields.isEmpty())
        throw Exception(entry_messages::SBadCurrencyFieldsStart + fields +
                        entry_messages::SBadCurrencyFieldsEnd);
}

void TEntryForm::setupHints()
{
    if (!GenUtils)
        return;
    // With the defaults in use, each setting is first resolved by its GetActual function;
    // otherwise the form's own values are passed unchanged.
    if (m_useZBVDefaults)
        GenUtils->SetupControlHints(this, GetActualHintType(m_hintType),
                                    GetActualHintImage(m_hintImage), GetActualDelay(m_delay),
                                    GetActualHideAfter(m_hideAfter));
    else
        GenUtils->SetupControlHints(this, m_hintType, m_hintImage, m_delay, m_hideAfter);
}

void TEntryForm::SetDesignerRunningCheck(std::function<bool()> check)
{
    designerRunningCheck() = std::move(check);
}

void TEntryForm::FormAfterMonitorDpiChanged(TObject *, int OldDPI, int NewDPI)
{
    SetAllButtonGlyphs(this, NewDPI, OldDPI);
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TEntryForm::CloseQuery()
{
    // Cleared first, so that a yes from an earlier close that was not carried through cannot count
    // for this one.
    m_completedForClose = false;
    if (!TForm::CloseQuery())
        return false;
    // Asked before the placement is saved, so a form that refuses keeps everything as it was.
    if (!FormCompleted())
        return false;
    if (FormUtility && !FormUtility->OkToClose(this))
        return false;
    m_completedForClose = true;
    return true;
}

void TEntryForm::FormCloseQuery(TObject *, bool &) {}

void TEntryForm::FormClose(TObject *, TCloseAction &Action)
{
    // Reading the flag also clears it. After a successful CloseQuery the form is not asked twice,
    // while a close that came without one is asked here.
    const bool completed = std::exchange(m_completedForClose, false);
    if (!completed && !FormCompleted()) {
        Action = caNone;
        // The abort also stops the rest of a descendant's FormClose, such as the posting of edits
        // in the roster form.
        throw EAbort();
    }
    if (!m_cancelFormSizing && FormUtility)
        FormUtility->SaveFormSizeandPos(this);
    // Any action but caHide becomes caFree, so a descendant that wants another one must set it
    // after this call.
    if (Action != caHide)
        Action = caFree;
}

void TEntryForm::FormDestroy(TObject *) {}
