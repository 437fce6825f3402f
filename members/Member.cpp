/*
 * Runs the member window: it finds a member, shows the row with its sub-records, fits the controls
 * to the member's division and governs editing, saving, inserting and deleting. Much of the tabs'
 * logic lives in page objects, which the constructor makes first because the layout and the wiring
 * fill them in and call them. A load starts in GetMainRecord; while it runs, FLoading and
 * FLoadReads let AfterSearch and MainPageControlChange skip details already read for that member.
 * FormCreate reads the options that FormShow later passes to the document manager, so it has to
 * run first.
 */
#include "members/Member.h"

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/HookMouseUniversal.h"
#include "controls/core/PageAssistRules.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "controls/core/zbvPeriods.h"
#include "controls/zbvDBPhoneEdits.h"
#include "controls/zbvNoticeMemo.h"
#include "controls/zbvPageAssistant.h"
#include "data/core/DMLookup.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/EntryViews.h"
#include "framework/GenutilWidgets.h"
#include "framework/core/GenutilNames.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/MemberStyleServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvDBLookupDlg.h"
#include "framework/zbvOptions.h"
#include "members/FieldWords.h"
#include "members/MemberActivityPage.h"
#include "members/MemberCorrectionsPage.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberDispatchPage.h"
#include "members/MemberDocumentsPage.h"
#include "members/MemberExternalPanels.h"
#include "members/MemberLettersPage.h"
#include "members/MemberMediaPart.h"
#include "members/MemberNotesPage.h"
#include "members/MemberPaymentsPage.h"
#include "members/MemberPcfPage.h"
#include "members/MemberProPage.h"
#include "members/MemberWindowServices.h"
#include "members/NewMemberEnter.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberFormRules.h"
#include "members/core/MemberWrite.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QSet>
#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>

using namespace member_messages;
using namespace members;

// Set by FormCreate for a form of exactly this class. The guarded pointer turns null by itself
// when that form is destroyed, so users must test it.
QPointer<TMemberForm> MemberForm;

namespace {

const QString SMemberTableId = QStringLiteral("MEMBER_TABLE_ID");
const QString SPcfEditRole = QStringLiteral("PCF_EDIT");
const QString SSuperAdminRole = QStringLiteral("SUPER_ADMIN");

// Null and closed datasets count as having no record. The order of the tests matters, as emptiness
// is asked only of an open dataset.
bool hasRecord(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

// Gives empty text for a null or closed dataset and for a column the statement lacks, so callers
// cannot tell these from an empty value. Comparisons with a code then simply fail.
QString fieldText(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet && dataSet->Active() ? dataSet->FindField(name) : nullptr;
    return field ? field->AsString() : QString();
}

/// Datasets whose statement comes with a later page stay closed until they have one.
bool hasStatement(TzbvCustomSQLDataset *dataSet)
{
    return dataSet && !dataSet->SQL().Text().trimmed().isEmpty();
}

// Closes and opens again so that the statement runs with the present parameter values. A dataset
// without a statement is left alone.
void reopen(TzbvCustomSQLDataset *dataSet)
{
    if (!hasStatement(dataSet))
        return;
    dataSet->Close();
    dataSet->Open();
}

// An open dataset is not read again here, even when its parameters have changed since; reopen is
// for that.
void openIfClosed(TzbvCustomSQLDataset *dataSet)
{
    if (hasStatement(dataSet) && !dataSet->Active())
        dataSet->Open();
}

/// The dataset's parameter of that name, made when the statement has not been read yet.
TParam &paramOf(TzbvCustomSQLDataset *dataSet, const QString &name)
{
    if (TParam *param = dataSet->Params().FindParam(name))
        return *param;
    return dataSet->Params().CreateParam(ftUnknown, name, ptInput);
}

/// Reads `dataSet` again for the member `key` in place: its fields, and the columns of the grid
/// showing it, stay as they are, on its first row as an open leaves it. False, the dataset
/// untouched, when it is closed, being edited or holds changes not written yet.
bool rereadForMember(TzbvCustomSQLDataset *dataSet, const Variant &key,
                     const QString &paramName = SMemberTableId)
{
    if (!dataSet->Active() || dataSet->State() != dsBrowse || dataSet->ChangeCount() != 0)
        return false;
    // The key goes in before the refresh, which runs the statement with it.
    paramOf(dataSet, paramName).SetValue(key);
    // Its grid, controls and details are told once, of the rows on the first one.
    const th::DisableControlsScope controls(dataSet);
    dataSet->Refresh();
    dataSet->First();
    return true;
}

/// Runs `previous` first, then `next`.
TDataSetNotifyEvent chained(TDataSetNotifyEvent previous, TDataSetNotifyEvent next)
{
    // Both handlers are moved into the closure, and an unset first one is allowed. Chaining
    // repeatedly nests them in the order given: MemberSDS->AfterOpen, chained twice in
    // wireHandlers, completes the field origins first and sets the labels second.
    return [previous = std::move(previous), next = std::move(next)](TDataSet *DataSet) {
        if (previous)
            previous(DataSet);
        next(DataSet);
    };
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The membership combos

TMembershipLookupCombo::TMembershipLookupCombo(QWidget *parent) : TDBLookupComboBox(parent) {}

// The combo does not change the value itself; it asks its owner through OnActivityRequest. With no
// handler set, a request does nothing.
void TMembershipLookupCombo::request()
{
    if (OnActivityRequest)
        RunGuarded(this, [this] { OnActivityRequest(); });
}

// The base is not called, so the list does not drop down. Opening the combo starts the activity
// request instead.
void TMembershipLookupCombo::showPopup()
{
    request();
}

// Lets no key change the value in place. Down alone is swallowed, Alt+Down and F4 make a request,
// a letter is swallowed because it has text, and a key without text, such as Shift alone, reaches
// the base class.
void TMembershipLookupCombo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (event->modifiers() & Qt::AltModifier)
            request();
        event->accept();
        return;
    case Qt::Key_F4:
        request();
        event->accept();
        return;
    default:
        // Typing would pick another item: only navigation keys pass.
        if (!event->text().isEmpty()) {
            event->accept();
            return;
        }
        TDBLookupComboBox::keyPressEvent(event);
    }
}

void TMembershipLookupCombo::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event passes on to the parent widget, so the page can scroll while the
    // combo keeps its value.
    event->ignore();
}

void TMembershipLookupCombo::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Accepted before the request, which may open a window of its own.
    event->accept();
    request();
}

// ---------------------------------------------------------------------------------------------
// Creation

TMemberForm::TMemberForm(QWidget *AOwner) : TCustomYvqMemberFormNew(AOwner)
{
    setObjectName(QStringLiteral("MemberForm"));
    SetCaption(QStringLiteral("Member Information"));
    SetClientWidth(980);
    // Fits the main window's area on a 1280x800 screen, so that the form opened or maximised
    // there lays out to the room without scrolling to its bottom button bar.
    SetClientHeight(660);
    // The pages first: the layout fills in their controls.
    m_pages = {new TMemberPaymentsPage(this),    new TMemberCorrectionsPage(this),
               new TMemberDispatchPage(this),    new TMemberProPage(this),
               new TMemberCredentialsPage(this), new TMemberDocumentsPage(this),
               new TMemberLettersPage(this),     new TMemberNotesPage(this),
               new TMemberActivityPage(this),    new TMemberPcfPage(this)};
    // These steps build on each other. Controls and datasets must exist before wireHandlers
    // dereferences them, and finishControls comes last because it takes a TBitBtn without OnClick
    // for a command that has no window yet.
    buildComponents();
    wireHandlers();
    watchLoadReads();
    memberPage<TMemberNotesPage>()->buildNotesAndAddress();
    memberPage<TMemberPcfPage>()->buildPcfPage();
    memberPage<TMemberDispatchPage>()->buildDispatchPages();
    memberPage<TMemberLettersPage>()->wireLetterHandlers();
    // The pages go last when the window goes, after the controls and datasets whose events
    // call into them.
    for (QObject *page : std::as_const(m_pages)) {
        // Qt deletes children in the order of its child list. Taking a page out and adding it
        // again moves it to the end of that list.
        page->setParent(nullptr);
        page->setParent(this);
    }
    finishControls(this);
}

// Runs for the whole form from the constructor and again for a deferred page once it is built, so
// it must bear repetition: a handler is set only where there is none, and a button only ever
// grows.
void TMemberForm::finishControls(QWidget *Root)
{
    // Every command is wired by now: those with no window of their own yet say so.
    for (TBitBtn *later : Root->findChildren<TBitBtn *>())
        if (!later->OnClick)
            later->OnClick = [this](TObject *Sender) {
                RunGuarded(this, [&] { FeatureNotEnabledClick(Sender); });
            };
    TellFieldLimits(Root);
    // Bar buttons and check boxes get their captions from several places; each is at least as
    // wide as its caption needs.
    for (QAbstractButton *button : Root->findChildren<QAbstractButton *>()) {
        const int align = button->property("Align").toInt();
        const bool barButton = align == alLeft || align == alRight;
        // A button 75 wide whose caption needs 90 becomes 90; one that is 120 wide stays at 120.
        // The height is kept.
        if ((barButton || qobject_cast<QCheckBox *>(button)) && !button->text().isEmpty())
            button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
    }
}

namespace {

/// Builds a page's widgets when the page first shows, then goes.
class PageShowBuilder : public QObject
{
public:
    // The sheet is the parent, so a page that is never shown takes its builder with it when it is
    // destroyed.
    PageShowBuilder(TMemberForm *form, TcsTabSheet *sheet) : QObject(sheet), m_form(form)
    {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            // The filter goes first, so that another show event during the build does not start it
            // again. The object is deleted later because this method is still running on it.
            watched->removeEventFilter(this);
            auto *sheet = static_cast<TcsTabSheet *>(watched);
            RunGuarded(m_form, [&] { m_form->EnsurePageBuilt(sheet); });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMemberForm *m_form;
};

} // namespace

// Keeps the build function under its sheet and sets a watcher for the first show. Code that needs
// the widgets sooner can call EnsurePageBuilt itself; the watcher then finds no entry and does
// nothing.
void TMemberForm::deferPage(TcsTabSheet *Sheet, std::function<void()> Build)
{
    m_pageBuilders.insert(Sheet, std::move(Build));
    new PageShowBuilder(this, Sheet);
}

// A sheet that was never deferred has no entry and so counts as built.
bool TMemberForm::PageBuilt(const TcsTabSheet *Sheet) const
{
    return !m_pageBuilders.contains(Sheet);
}

void TMemberForm::EnsurePageBuilt(TcsTabSheet *Sheet)
{
    const auto found = m_pageBuilders.find(Sheet);
    if (found == m_pageBuilders.end())
        return;
    // The function is moved out and its entry erased before it runs. A nested call for the same
    // sheet then returns at once, and no iterator is used after the build may have changed the
    // map.
    const std::function<void()> build = std::move(found.value());
    m_pageBuilders.erase(found);
    build();
    // Made while the page shows: they show as the page's own children did when it showed.
    if (Sheet->isVisible())
        for (QWidget *child : Sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
    finishControls(Sheet);
    // Late widgets get their saved properties here only if the saver has loaded already. A page
    // built earlier than that is left to the Load call in FormCreate.
    if (csPropertySaver1->HasLoaded())
        csPropertySaver1->LoadComponentsUnder(Sheet);
    if (IsAlreadyScaled())
        EnableAuditFieldHistory(Sheet);
    ControlsAdded(Sheet);
}

TMemberForm::~TMemberForm()
{
    // Datasets and their sources go later, with the form's children; their last events must
    // not call into this part of the form, which is gone by then.
    for (TDataSource *source : findChildren<TDataSource *>()) {
        source->OnStateChange = nullptr;
        source->OnDataChange = nullptr;
    }
    for (TDataSet *dataSet : findChildren<TDataSet *>()) {
        dataSet->OnCalcFields = nullptr;
        dataSet->AfterScroll = nullptr;
    }
    // The hooks set by watchLoadReads write to FLoadReads, which is destroyed before the child
    // datasets are. The list reaches into the page objects, which still exist here because
    // children are deleted after this body.
    for (TzbvCustomSQLDataset *dataSet : loadReadDatasets())
        dataSet->SourceQuery()->BeforeOpen = nullptr;
    // The edits lose their text and focus as the widgets go.
    CountryEdit->OnChange = nullptr;
    FakeDivisionEdit->OnChange = nullptr;
    EmailEdit->OnExit = nullptr;
}

// Runs once, from the constructor. Handlers added with chained keep what was set before them;
// those assigned outright, such as OnCalcFields, OnFilterRecord and OnActivityRequest, replace it.
void TMemberForm::wireHandlers()
{
    hookMemberWrite(this, MemberSDS);
    // A document on file shows as such, not by its path.
    MemberUnionBDS->AfterOpen = chained(MemberUnionBDS->AfterOpen, [](TDataSet *DataSet) {
        bool shown = false;
        for (const char *name : {"PASSPORT_DOCUMENT_PATH", "TWIC_DOCUMENT_PATH"})
            if (TField *path = DataSet->FindField(QLatin1String(name))) {
                // Changes only the text shown: a stored path reads as [On File], an empty one as
                // nothing. The field's value stays the path itself.
                path->OnGetText = [](TField *Sender, QString &Text, bool) {
                    Text = Sender->AsString().isEmpty() ? QString() : QStringLiteral("[On File]");
                };
                shown = true;
            }
        // The edits took their text as the dataset opened, before this: they take it again.
        if (shown)
            DataSet->DataEvent(deDataSetChange);
    });
    // The joined statements' description columns are read, never written.
    for (TzbvCustomSQLDataset *joined : std::initializer_list<TzbvCustomSQLDataset *>{
             MemberSDS, memberPage<TMemberActivityPage>()->MemberActivitySDS})
        joined->AfterOpen = chained(joined->AfterOpen, [](TDataSet *DataSet) {
            // The cast holds because this handler is attached only to the SQL datasets in the list
            // above.
            static_cast<TzbvCustomSQLDataset *>(DataSet)->CompleteFieldOrigins();
        });
    // A refused value names its field as the form labels it; a member has both names.
    MemberSDS->AfterOpen = chained(MemberSDS->AfterOpen, [this](TDataSet *DataSet) {
        // Pairs each label with the control it describes; the field is found through the control's
        // data field, so a column the statement lacks is skipped. It runs after each open, so
        // fields made anew by an open get their labels again.
        const std::pair<TLabel *, TDataControlSurface *> labelled[] = {
            {LastNameLabel, LastNameEdit},
            {FirstNameLabel, FirstNameEdit},
            {MILabel, MIEdit},
            {SuffixLabel, SuffixEdit},
            {SSNLabel, SSNEdit},
            {Label32, BirthDate},
            {Address1Label, Address1Edit},
            {Address2Label, Address2Edit},
            {CityLabel, CityEdit},
            {PostalCodeLabel, PostalCodeEdit},
            {CountryLabel, CountryEdit},
            {HomePhoneLabel, HomePhoneEdit},
            {MobilePhoneLabel, MobilePhoneEdit},
            {AltPhoneLabel, AltPhoneEdit},
            {EmailLabel, EmailEdit},
            {Label18, MarinerRef}};
        for (const auto &[label, control] : labelled)
            if (TField *field = DataSet->FindField(control->DataField()))
                field->SetDisplayLabel(label->Caption());
        // The table view lists every column: words there too, never the column names.
        CaptionFields(*DataSet);
        for (const char *name : {"LAST_NAME_MIXED", "FIRST_NAME_MIXED"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->SetRequired(true);
    });
    MemberSDS->OnCalcFields = [this](TDataSet *DataSet) { memberCalcFields(DataSet); };
    StatusDateBDS->OnCalcFields = [this](TDataSet *DataSet) { statusDateCalcFields(DataSet); };

    // Edits of the member and its sub-records keep the payments window on this member.
    auto guard = [this](TDataSet *DataSet) { editGuard(DataSet); };
    // Only the member dataset is guarded on insert. The loop that follows guards edits, of the
    // member and of the sub-records listed.
    MemberSDS->BeforeInsert = chained(MemberSDS->BeforeInsert, guard);
    for (TDataSet *dataSet : std::initializer_list<TDataSet *>{
             MemberSDS, MemberUnionBDS, memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
             memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS, MemberW4TaxSDS,
             MemberNextOfKinSDS, memberPage<TMemberDispatchPage>()->MemberCourseSDS,
             memberPage<TMemberPcfPage>()->PcfSDS, memberPage<TMemberPcfPage>()->PcfSummarySDS,
             memberPage<TMemberPaymentsPage>()->GetDuesAmountSDs})
        dataSet->BeforeEdit = chained(dataSet->BeforeEdit, guard);

    // Look-up lists offer the rows of the member's division.
    auto divisionRows = [this](TDataSet *DataSet, bool &Accept) {
        // Passes rows marked for all divisions and rows of the member's own. With no member loaded
        // the member's code is empty, so another division's rows stay out.
        const QString code = fieldText(DataSet, QStringLiteral("MEMBER_DIVISION_CODE"));
        Accept =
            code == SAllDivisions || code == memberValue(QStringLiteral("MEMBER_DIVISION_CODE"));
    };
    for (TDataSet *list : std::initializer_list<TDataSet *>{MemberTypeLookupBDS, DuesTypeLookupBDS,
                                                            WorkingPositionLookpupBDS})
        list->OnFilterRecord = divisionRows;
    auto employerRows = [this](TDataSet *DataSet, bool &Accept) {
        // These lists keep the division in DIVISION_CODE, not in MEMBER_DIVISION_CODE as the lists
        // above do, and EmployerRowAccepted decides on the pair.
        Accept = EmployerRowAccepted(fieldText(DataSet, QStringLiteral("DIVISION_CODE")),
                                     memberValue(QStringLiteral("MEMBER_DIVISION_CODE")));
    };
    EmployerLookupBDS->OnFilterRecord = employerRows;
    VesselLookupBDS->OnFilterRecord = employerRows;

    bbEdit->OnClick = GuardedClick(this, &TMemberForm::bbEditClick);
    memberPage<TMemberPaymentsPage>()->wirePaymentHandlers();
    memberPage<TMemberCredentialsPage>()->wireCredentialHandlers();
    memberPage<TMemberDocumentsPage>()->wireDocumentHandlers();

    TMemberActivityPage *activities = memberPage<TMemberActivityPage>();
    // Turns a page method into the callback without arguments that the combos expect. The page is
    // held by plain pointer, which works because the pages are destroyed after the controls.
    auto activity = [activities](void (TMemberActivityPage::*method)()) {
        return [activities, method] { (activities->*method)(); };
    };
    MemberStatusLookup->OnActivityRequest =
        activity(&TMemberActivityPage::MemberStatusLookupActivity);
    MemberTypeLookupCombo->OnActivityRequest =
        activity(&TMemberActivityPage::MemberTypeLookupComboActivity);
    MemberDivisionLookupCombo->OnActivityRequest =
        activity(&TMemberActivityPage::MemberDivisionLookupComboActivity);
    EmployerLookupCombo->OnActivityRequest =
        activity(&TMemberActivityPage::EmployerLookupComboActivity);
    for (TMembershipLookupCombo *other :
         {PositionLookupCombo, PensionStatusLookupCombo, DuesTypeLookupCombo, DuesCheckLookupCombo})
        other->OnActivityRequest = activity(&TMemberActivityPage::OtherMembershipComboActivity);

    // A detail changing state changes what can be saved.
    for (TDataSource *source : findChildren<TDataSource *>())
        if (source != PrimaryDataSource && source->DataSet() != MemberSDS)
            source->OnStateChange = [this](TObject *) { UpdateButtonState(); };
    for (TDataSet *detail : std::initializer_list<TDataSet *>{
             MemberNoteBDS, MemberUnionBDS, MemberNextOfKinSDS,
             memberPage<TMemberCredentialsPage>()->MemberLicenseSDS, MemberW4TaxSDS,
             MemberReportCodeSDS, memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS})
        detail->AfterDelete =
            chained(detail->AfterDelete, [this](TDataSet *) { UpdateButtonState(); });

    // A pick of the search dialog made only to name a transfer target is remembered.
    MainSearchDlg->OnAfterSearchAction = [this](TzbvDBLookupDlg *Dialog, TDataSet *DataSet) {
        if (Dialog->SearchAction() != saDoNothing || !DataSet)
            return;
        // Builds a name such as "DOE, JANE A". The key becomes 0 when the column is missing or its
        // text is not a number.
        FTargetName = fieldText(DataSet, QStringLiteral("LAST_NAME")) + QStringLiteral(", ") +
                      fieldText(DataSet, QStringLiteral("FIRST_NAME")) + QLatin1Char(' ') +
                      fieldText(DataSet, QStringLiteral("MI"));
        FTargetMTID = fieldText(DataSet, SMemberTableId).toInt();
        FTargetDivision = fieldText(DataSet, QStringLiteral("MEMBER_DIVISION_CODE"));
    };
    memberPage<TMemberActivityPage>()->buildActivityEntry();
    memberPage<TMemberCorrectionsPage>()->buildCorrectionMenu();
}

// Resets this form's own state, lets the base create its part, and then reads the options. The
// options end up in fields because FormShow needs them when it configures the document manager.
void TMemberForm::FormCreate(TObject *Sender)
{
    FOneQuarterCutoffDate = AddPeriod(Date(), ptQuarterly, -1, true).toDate();
    FLastTransferredSourceMTID = 0;
    FLastTransferredTargetMTID = 0;
    const bool offshoreUser = MainOffshoreUser();
    bbEdit->SetVisible(!offshoreUser);
    SaveButton->SetVisible(!offshoreUser);
    FCurrentLicenseFilter.clear();
    FLastRegistrationID = -99884;
    MultipleRecordQuery->Close();
    // Prepared once for the life of the window. AfterSearch then only sets the two parameters and
    // opens it for each member, and FormClose unprepares it.
    MultipleRecordQuery->Prepare();
    clearSearchEntries();
    FUserInEdit = false;
    FTranSSelectedLoaded = false;

    TCustomYvqMemberFormNew::FormCreate(Sender);
    SetPrimaryKeyField(QStringLiteral("Member.Member_Table_ID"));
    // Compares the exact class, so a form of a derived class does not take over the global
    // pointer.
    if (metaObject() == &TMemberForm::staticMetaObject)
        MemberForm = this;
    // Translates the hook's button into Qt's. Whatever is neither right nor middle is reported as
    // the left button.
    AMouseHooker = TMouseControlHooker::Create(this, [this](QWidget *Control, TMouseButton Button) {
        HookedMouseEvent(Control, Button == mbRight    ? Qt::RightButton
                                  : Button == mbMiddle ? Qt::MiddleButton
                                                       : Qt::LeftButton);
    });

    csPropertySaver1->Load();
    openIfClosed(MemberNoteBDS);
    openIfClosed(GenderLookupSDS);

    SetHiddenAuditEnabled(true);
    DefaultSearchAction = QStringLiteral("SEARCHANDGO");
    if (NoticeMemo->DatabaseName().isEmpty())
        NoticeMemo->SetDatabaseName(Genutil::MainDatabaseName);
    if (!NoticeMemo->Dataset())
        NoticeMemo->SetDataset(MemberSDS);
    AdjustButtonLayout(Panel1, 25, 5, 10);

    // Asks whether the option exists before fetching it, so a missing one comes back as null. A
    // missing switch then counts as off, and a missing directory leaves its field as it was.
    auto option = [](const char *name) {
        const QString optionName = QLatin1String(name);
        return OptionExists(optionName) ? GlobalOptionByName(optionName) : nullptr;
    };
    FCentralDocuments = option("CentralDocs") && option("CentralDocs")->AsBoolean();
    FScanningEnabled = option("ScanningEnabled") && option("ScanningEnabled")->AsBoolean();
    if (auto *item = option("DocumentSearchDirectory"))
        FDocumentSearchDirectory = item->AsString();
    if (auto *item = option("DocumentStorageDirectory"))
        FDocumentStorageDirectory = item->AsString();

    for (TDBEdit *document : {ScanLicenseEdit, ScanEndorsementEdit, TwicAttachmentEdit,
                              PassportAttachmentEdit, SailingLicenseEdit})
        document->SetHint(QStringLiteral("Click for document options"));
    openIfClosed(memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS);
}

void TMemberForm::FormShow(TObject *Sender)
{
    TCustomYvqMemberFormNew::FormShow(Sender);
    const QString role = MainDatabaseRole().trimmed();
    // The button shows for the PCF_EDIT role, in upper or lower case, and for the system
    // administrator.
    memberPage<TMemberPcfPage>()->PcfEditGiftButton->SetVisible(
        role.compare(SPcfEditRole, Qt::CaseInsensitive) == 0 || MainIsSysdba());
    EnableAuditFieldHistory(NameIDGroup);
    EnableAuditFieldHistory(LicenseEndorsementPanel);
    EnableAuditFieldHistory(this);

    // The entry for all types goes in first, so that index 0, selected below, exists even when the
    // look-up module is absent and no types are added.
    QStringList noteTypes{QStringLiteral("(All)")};
    if (DMLookup)
        if (TzbvCustomSQLDataset *types =
                DMLookup->LookupDataSet(QStringLiteral("NoteTypeLookupSDS"))) {
            if (!types->Active())
                types->Open();
            for (types->First(); !types->Eof(); types->Next())
                noteTypes << fieldText(types, QStringLiteral("NOTE_TYPE_CODE"));
        }
    memberPage<TMemberNotesPage>()->NotesCombo->SetItems(noteTypes);
    memberPage<TMemberNotesPage>()->NotesCombo->SetItemIndex(0);
    if (DMLookup) {
        auto list = [this](TDBLookupComboBox *combo, const char *name, const char *key,
                           const char *display) {
            if (TzbvCustomSQLDataset *ds = DMLookup->LookupDataSet(QLatin1String(name))) {
                // The data module opens its lists on demand; a closed list shows no value. A
                // code table the database lacks leaves its list empty.
                if (!ds->Active()) {
                    try {
                        ds->Open();
                    } catch (const Exception &) {
                    }
                }
                combo->SetListSource(sourceFor(ds));
                combo->SetKeyField(QLatin1String(key));
                combo->SetListField(QLatin1String(display));
            }
        };
        // The state list shows the code it stores. The other one stores ETHNIC_CODE and shows the
        // description.
        list(StateLookupCombo, "StateLookupSDS", "STATE_CODE", "STATE_CODE");
        list(RaceLookupCombo, "EthnicLookupSDS", "ETHNIC_CODE", "DESCRIPTION");
    }

    // The phone options come with the options form, which a window made on its own lacks.
    if (OptionExists(QStringLiteral("AreaCodeMode"))) {
        SetPhoneMaskEditProps(static_cast<TzbvDBPhoneMaskEdit *>(HomePhoneEdit));
        SetPhoneMaskEditProps(static_cast<TzbvDBPhoneMaskEdit *>(MobilePhoneEdit));
    }

    // A failure to set up the document manager does not stop the window from opening: the user
    // gets the reason as a warning, and only the documents tab is disabled.
    try {
        TMemberDocumentsSettings settings;
        settings.SearchDirectory = FDocumentSearchDirectory;
        settings.StorageDirectory = FDocumentStorageDirectory;
        settings.CentralDocuments = FCentralDocuments;
        settings.ScanningEnabled = FScanningEnabled;
        settings.UserField = QStringLiteral("USER_ID");
        settings.DefaultUser = AppDB ? AppDB->GetCurrentUserID() : QString();
        settings.DisplayField = QStringLiteral("ACTION_DATE;Action Date");
        settings.MasterSource = PrimaryDataSource;
        settings.KeyFieldName = QStringLiteral("MEMBER_TABLE_ID");
        DocumentManager->Configure(settings);
        DocumentManager->SetEmailHandler(
            [this](const QStringList &Files, const QStringList &WebLinks) {
                MediaPart()->DocumentManagerEmailDocuments(DocumentManager->objectName(), Files,
                                                           WebLinks);
            });
    } catch (const Exception &E) {
        MessageDlg(E.Message() + QStringLiteral("\n\n") + SDocumentManagerNotAvailable, mtWarning,
                   TMsgDlgButtons(mbOK));
        DocsTab->SetEnabled(false);
    }
    memberPage<TMemberPaymentsPage>()->TransMedicBtn->SetVisible(MainIsSysdba());
    // Resized only when the sizes differ, which spares a layout pass on an ordinary show.
    if (MainPageControl->width() != NotebookPanel->ClientWidth() ||
        MainPageControl->height() != NotebookPanel->ClientHeight())
        MainPageControl->resize(NotebookPanel->ClientWidth(), NotebookPanel->ClientHeight());
    // A form shown again while the user is editing keeps its edit mode; otherwise it starts
    // read-only, subject to the exceptions in SetAllowEditing.
    if (!FUserInEdit)
        SetAllowEditing(false);
    for (TcsTabSheet *sheet : {SharePointTab, FormStackSheet, NotificationsSheet})
        if (sheet) {
            sheet->SetTabVisible(false);
            sheet->SetEnabled(false);
        }
}

void TMemberForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TCustomYvqMemberFormNew::FormClose(Sender, Action);
    memberPage<TMemberLettersPage>()->freeOwnMergeForm();
    delete AMouseHooker.data();
    memberPage<TMemberPaymentsPage>()->MemberTransSDS->Close();
    // Closed before it is unprepared, undoing the Prepare in FormCreate.
    MultipleRecordQuery->Close();
    MultipleRecordQuery->Unprepare();
}

// ---------------------------------------------------------------------------------------------
// Values and calculated fields

QString TMemberForm::memberValue(const QString &FieldName) const
{
    return fieldText(MemberSDS, FieldName);
}

QStringList TMemberForm::SearchEntries() const
{
    // The order is that of InsertFromSearch's parameters: ID, last name, first name, middle
    // initial, suffix, phone. A reader that goes by position depends on it.
    return {FSearchSIN, FSearchLastName, FSearchFirstName, FSearchMI, FSearchSuffix, FSearchPhone};
}

// Called on creation and at the end of each insert, so that the values of one search do not fill
// in the next new member.
void TMemberForm::clearSearchEntries()
{
    FSearchSIN.clear();
    FSearchLastName.clear();
    FSearchFirstName.clear();
    FSearchMI.clear();
    FSearchSuffix.clear();
    FSearchPhone.clear();
}

void TMemberForm::memberCalcFields(TDataSet *DataSet)
{
    // The header's parts in the header's own order, each as the general header routine words it.
    const QStringList chosen = MainHeaderParts();
    // The loop's order decides the header, not the order of the chosen options: with Status and
    // Name chosen, the name still comes first. The separator is added only once there is text
    // before it.
    QString header;
    for (auto [name, type] : {std::pair{"Name", htName},
                              {"ID", htID},
                              {"Book", htBook},
                              {"Status", htStatus},
                              {"Type", htType}}) {
        if (!chosen.contains(QLatin1String(name)))
            continue;
        if (!header.isEmpty())
            header += QStringLiteral(" / ");
        header += Genutil::GetHeaderValue(*DataSet, TzbvHeaderTypes{type});
    }
    if (TField *fullName = DataSet->FindField(QStringLiteral("FullName")))
        fullName->SetAsString(header);
    if (TField *number = DataSet->FindField(QStringLiteral("MemberNumber"))) {
        // Without a key the field stays blank, so that an empty record does not show the caption
        // with no number after it.
        const QString key = fieldText(DataSet, QStringLiteral("MEMBER_TABLE_ID"));
        number->SetAsString(key.isEmpty() ? QString() : SMemberNumberCaption + key);
    }
    if (TField *pension = DataSet->FindField(QStringLiteral("Pension_Calc")))
        pension->SetAsString(fieldText(DataSet, QStringLiteral("PENSIONER")) == QLatin1String("T")
                                 ? QStringLiteral("Pensioner")
                                 : QString());
}

void TMemberForm::statusDateCalcFields(TDataSet *DataSet)
{
    TField *date = DataSet->FindField(QStringLiteral("ACTIVITY_DATE"));
    // A missing column or a null date is passed on as an invalid QDate, so the date is never read
    // from a null field.
    if (TField *text = DataSet->FindField(QStringLiteral("Date_Activity")))
        text->SetAsString(
            members::StatusDateText(date && !date->IsNull() ? date->AsDateTime().toDate() : QDate(),
                                    fieldText(DataSet, QStringLiteral("ACTIVITY_CODE"))));
}

QString TMemberForm::GetFullName()
{
    return MemberFullName(memberValue(QStringLiteral("LAST_NAME")),
                          memberValue(QStringLiteral("FIRST_NAME")),
                          memberValue(QStringLiteral("MI")));
}

bool TMemberForm::IsAllowedToEditWaiver(bool IsWaiver)
{
    // The database role is asked for only when a waiver is concerned; in the other case an empty
    // role is passed.
    return AllowedToEditWaiver(IsWaiver, IsWaiver ? MainDatabaseRole() : QString());
}

void TMemberForm::ValidateMemberStatus()
{
    // Throws for any status but exactly "A". With no member loaded the status is empty, so that is
    // refused too.
    if (memberValue(QStringLiteral("MEMBER_STATUS_CODE")) != QLatin1String("A"))
        throw Exception(SMemberStatusNotActive);
}

void TMemberForm::GetFreshData(TDataSet *MyBDS)
{
    auto *dataSet = qobject_cast<TzbvCustomSQLDataset *>(MyBDS);
    if (!dataSet)
        return;
    // Does nothing when the dataset is already open on this member with fetch on demand. Otherwise
    // it closes, sets the key and reads again. The key goes into the first parameter whatever its
    // name, so the statement must have the member key there.
    const int key = MemberTableID();
    if (dataSet->Active() && dataSet->FetchOnDemand() && dataSet->Params().Count() > 0 &&
        dataSet->Params()[0].Value() == Variant(key))
        return;
    dataSet->Close();
    dataSet->SetFetchOnDemand(true);
    // A statement with no parameters read yet gets one made here, since the line after it indexes
    // the first parameter.
    if (dataSet->Params().Count() == 0)
        dataSet->Params().CreateParam(ftInteger, SMemberTableId, ptInput);
    dataSet->Params()[0].SetValue(Variant(key));
    dataSet->Open();
}

// ---------------------------------------------------------------------------------------------
// Finding and loading a member

void TMemberForm::FindButtonClick(TObject *Sender)
{
    // The dialog may have been left on another action, such as saDoNothing for picking a transfer
    // target. The find button needs a pick that loads the member.
    if (TzbvDBLookupDlg *dialog = DefaultSearchDialog())
        dialog->SetSearchAction(saQuery);
    TCustomYvqMemberFormNew::FindButtonClick(Sender);
    // The page did not change, but its change handler is run again so that the web page is set up
    // for the search just made.
    if (MainPageControl->ActivePage() == WebTabSheet)
        MainPageControlChange(MainPageControl);
}

// ---------------------------------------------------------------------------------------------
// One read per member load: the sub-records that follow the member are read once through that
// link when the member changes; the page activation and the payment page's reloads that come
// after it in the same load would only read the same rows again.

QList<TzbvCustomSQLDataset *> TMemberForm::loadReadDatasets() const
{
    // Both watchLoadReads and the destructor walk this list, so a dataset added here is hooked and
    // unhooked together. It reaches into the pages, which must therefore exist when it is called.
    return {MemberUnionBDS,
            MemberNoteBDS,
            MemberW4TaxSDS,
            MemberNextOfKinSDS,
            MemberReportCodeSDS,
            StatusDateBDS,
            memberPage<TMemberPaymentsPage>()->MemberTransSDS,
            memberPage<TMemberPaymentsPage>()->UnpaidChargeBDS,
            memberPage<TMemberPaymentsPage>()->DuesChargeStatusBDS,
            memberPage<TMemberActivityPage>()->MemberActivitySDS};
}

void TMemberForm::watchLoadReads()
{
    for (TzbvCustomSQLDataset *dataSet : loadReadDatasets()) {
        TDataSet *query = dataSet->SourceQuery();
        // Hooked on the source query, not on the dataset, so a note is made when rows are about to
        // be fetched. It stores the key of that moment; outside a load nothing is noted.
        query->BeforeOpen = chained(query->BeforeOpen, [this, dataSet](TDataSet *) {
            if (FLoading)
                FLoadReads.insert(dataSet, MemberTableID());
        });
    }
}

bool TMemberForm::ReadInThisLoad(const TDataSet *DataSet) const
{
    if (!FLoading || !DataSet || !DataSet->Active())
        return false;
    // The note must carry the current key. Read for 500 and still on 500 gives true; read for 500
    // with the window now on 501 gives false. A key of -1 does not count as read.
    const auto read = FLoadReads.constFind(DataSet);
    return read != FLoadReads.cend() && *read == MemberTableID() && MemberTableID() != -1;
}

// Marks the time during which reads are noted. The notes are cleared at both ends, so none from an
// earlier load can suppress a read. Both guards also work when the base throws, and the rollback
// restores the former value of FLoading, which keeps a nested load correct.
void TMemberForm::GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                                const QString &Target)
{
    const QScopedValueRollback<bool> loading(FLoading, true);
    FLoadReads.clear();
    const auto forget = qScopeGuard([this] { FLoadReads.clear(); });
    TCustomYvqMemberFormNew::GetMainRecord(SearchDialog, FieldName, Target);
}

// Takes the place of the base's page activation during a load. Details not yet read for this
// member are activated; those already read are only switched to fetch on demand. A page unknown to
// the assistant is left alone.
void TMemberForm::activateShownPageInLoad()
{
    TzbvPageListItem *item = MainPageAssistant->Pages().FindPage(MainPageControl->ActivePage());
    if (!item)
        return;
    if (item->ManageDetails()) {
        const TzbvDatasetList &details = item->DetailDatasets();
        // Collected into guarded pointers before the first activation. Should activating one
        // dataset destroy another, its pointer is null and the loop passes over it.
        std::vector<QPointer<TDataSet>> datasets;
        for (int i = 0; i < details.Count(); ++i)
            datasets.emplace_back(details[i]->Dataset());
        for (const QPointer<TDataSet> &dataSet : datasets) {
            if (!dataSet)
                continue;
            if (!ReadInThisLoad(dataSet)) {
                AssistDataset(dataSet, aaActivate);
            } else if (auto *client = qobject_cast<TCustomClientDataSet *>(dataSet.data())) {
                client->SetFetchOnDemand(true);
            }
        }
    }
    // Runs for a page that does not manage its details too, since its drop-downs still need their
    // lists.
    MainPageAssistant->OpenLookupDatasets(item->Page());
}

// Puts the window on the member just found, or on none. The old notices go first, then the base
// does its part, and after that the dues, notices, division layout, notes, payments and letters
// follow from the row MemberSDS now holds. With no member the notice lists are set empty.
void TMemberForm::AfterSearch()
{
    NoticeMemo->SetAdditionalMemoNotices({});
    NoticeMemo->SetAdditionalPopupNotices({});
    // A member's credentials are read again for every member shown: in place while the
    // window shows them (a member, not the non-member division), else closed until then.
    const bool credentialsShown =
        hasRecord(MemberSDS) &&
        memberValue(QStringLiteral("MEMBER_DIVISION_CODE")) != DivisionNonMember;
    // A dataset closed here for a member who has credentials does not stay so:
    // SetControlsForDivision gives it the new key and opens it further down.
    for (TzbvSQLDataSet *credentials : {memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
                                        memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS})
        if (!credentialsShown || !rereadForMember(credentials, Variant(MemberTableID())))
            credentials->Close();
    bbMultipleRecords->SetVisible(false);
    CalcDuesEdit->SetColor(clWindow);

    if (FLoading) {
        // The base activates the shown page; in a load its details are activated here instead,
        // without reading again what the load has read.
        TzbvPageListItem *shown =
            MainPageAssistant->Pages().FindPage(MainPageControl->ActivePage());
        const bool managed = shown && shown->ManageDetails();
        if (managed)
            shown->SetManageDetails(false);
        {
            // The flag returns even if the base throws; otherwise the page would stay unmanaged.
            // The inner block ends before activateShownPageInLoad is called, because that method
            // tests the same flag.
            const auto restore = qScopeGuard([shown, managed] {
                if (managed)
                    shown->SetManageDetails(true);
            });
            TCustomYvqMemberFormNew::AfterSearch();
        }
        if (managed)
            activateShownPageInLoad();
    } else {
        TCustomYvqMemberFormNew::AfterSearch();
    }

    // A newly shown member starts read-only, unless debug mode or an offshore user makes
    // SetAllowEditing turn editing on.
    SetAllowEditing(MainDebugModeOn());
    memberPage<TMemberPaymentsPage>()->GetDuesAmountSDs->Close();
    const bool loaded = hasRecord(MemberSDS);
    QStringList memo, popup;
    if (loaded) {
        memberPage<TMemberPaymentsPage>()->SetupCalcDuesQuery();
        UpdateStatusLabel();
        MultipleRecordQuery->Close();
        MultipleRecordQuery->ParamByName(QStringLiteral("E_MEMBER_ID"))
            .SetValue(Variant(memberValue(QStringLiteral("E_MEMBER_ID"))));
        MultipleRecordQuery->ParamByName(SMemberTableId).SetValue(Variant(MemberTableID()));
        MultipleRecordQuery->Open();
        // One notice for each row returned: two further memberships give two notices and make the
        // button visible. With no rows it stays hidden, as set above.
        for (MultipleRecordQuery->First(); !MultipleRecordQuery->Eof();
             MultipleRecordQuery->Next()) {
            bbMultipleRecords->SetVisible(true);
            memo << AdditionalMembershipNotice(
                fieldText(MultipleRecordQuery, QStringLiteral("DIVISION_DESCRIPTION")));
        }
        MultipleRecordQuery->Close();

        TMemberNoticeInput input;
        input.Status = memberValue(QStringLiteral("MEMBER_STATUS_CODE"));
        input.Division = memberValue(QStringLiteral("MEMBER_DIVISION_CODE"));
        input.DuesCheckOff = memberValue(QStringLiteral("DUES_CHECK_OFF"));
        input.BadAddress = memberValue(QStringLiteral("BAD_ADDRESS"));
        Currency lateFee;
        // The fee is worked out only when the rule says one can apply and the service has been
        // supplied. Otherwise lateFee keeps its initial value and still goes to MemberNotices.
        const MemberDuesServices &dues = GetMemberDuesServices();
        if (LateFeeApplies(input) && dues.GetLateFeeOwed)
            lateFee = dues.GetLateFeeOwed(MemberTableID(), input.Division, input.DuesCheckOff,
                                          input.Status);
        const QStringList notices = MemberNotices(input, lateFee);
        // These go to the memo and the popup alike, while the notices about further memberships
        // gathered above appear in the memo only.
        memo << notices;
        popup << notices;
    }
    NoticeMemo->SetAdditionalMemoNotices(memo);
    NoticeMemo->SetAdditionalPopupNotices(popup);

    SetControlsForDivision();

    openIfClosed(MemberNoteBDS);
    // Built anew at each search because it contains today's date; a window left open overnight
    // would otherwise filter by yesterday.
    MemberNoteBDS->SetFilter(UnexpiredNotesFilter(Date().toDate()));
    MemberNoteBDS->SetFiltered(true);
    if (NoticeMemo->Active())
        NoticeMemo->Refresh();
    else
        NoticeMemo->SetActive(true);
    memberPage<TMemberNotesPage>()->RefreshNotesFilter();

    if (MemberTableID() != FLastFooterMTID)
        FLastFooterMTID = MemberTableID();
    // A load closes the receipts after this and reopens them only while their page is shown.
    if (!FLoading)
        memberPage<TMemberPcfPage>()->UpdatePcfDatasets();
    refreshStatusLookup(memberValue(QStringLiteral("MEMBER_DIVISION_CODE")) == DivisionNonMember);
    memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
    memberPage<TMemberNotesPage>()->UPdateZipPictureMask(false);
    if (memberValue(QStringLiteral("MEMBER_DIVISION_CODE")) == DivisionOffshore)
        openIfClosed(memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS);
    // Read again in place when it can be: reopening would make its fields and its grid anew.
    if (TzbvSQLDataSet *letters = memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS;
        !hasStatement(letters) || !rereadForMember(letters, Variant(MemberTableID()),
                                                   QStringLiteral("member_Table_id")))
        reopen(letters);
    // Repeated from FormShow because applyNonMemberStep, run above through SetControlsForDivision,
    // makes the tabs it does not leave out visible again for a member.
    for (TcsTabSheet *sheet : {SharePointTab, FormStackSheet, NotificationsSheet})
        if (sheet) {
            sheet->SetTabVisible(false);
            sheet->SetEnabled(false);
        }
}

// Chooses between two statements. Going from one ordinary member to the next keeps the open list;
// going from a member to a non-member closes it, swaps the text and opens it again.
void TMemberForm::refreshStatusLookup(bool nonMember)
{
    // The non-member's statement quotes its codes as text, so it reads the same in dialect 3.
    const QString sql = nonMember ? member_sql::SNonMemberStatusLookup : FStatusLookupSQL;
    // The codes do not depend on the member: they are read again only when the list changes,
    // as the other look-ups are.
    if (MemberStatusLookupBDS->Active() &&
        MemberStatusLookupBDS->SQL().Text().trimmed() == sql.trimmed())
        return;
    MemberStatusLookupBDS->Close();
    if (MemberStatusLookupBDS->SQL().Text() != sql)
        MemberStatusLookupBDS->SQL().SetText(sql);
    MemberStatusLookupBDS->Open();
}

void TMemberForm::AfterGetMainRecord()
{
    // Closed here because they still hold the previous member's rows. If their tab is showing, the
    // page change at the end finds PcfSDS closed and reads the new ones.
    memberPage<TMemberPcfPage>()->PcfSDS->Close();
    memberPage<TMemberPcfPage>()->PcfSummarySDS->Close();
    TCustomYvqMemberFormNew::AfterGetMainRecord();
    MainPageControlChange(MainPageControl);
}

void TMemberForm::UpdateStatusLabel() {}

// ---------------------------------------------------------------------------------------------
// Divisions

void TMemberForm::SetControlsForDivision()
{
    const QString division = memberValue(QStringLiteral("MEMBER_DIVISION_CODE"));
    const bool nonMember = division == DivisionNonMember;
    memberPage<TMemberPaymentsPage>()->SetTransFilter();

    applyLookupFilters(division);
    // Showing and hiding the controls relays the form out: only a change of what the layout
    // follows redoes it, not each member of the same division.
    const QString layoutKey =
        QStringList{division, memberValue(QStringLiteral("DUES_CHECK_OFF")),
                    MainOffshoreUser() ? QStringLiteral("T") : QStringLiteral("F"),
                    QString::number(ChargesPanel->ClientWidth()),
                    QString::number(ChargesPanel->ClientHeight()),
                    QString::number(ScaleInteger(100))}
            .join(QChar(0x1f));
    // The key is emptied first and stored only after the layout is done, so an exception halfway
    // makes the next call lay out again. Panel size and scale are part of it because positions are
    // computed from them, and the separator stops neighbouring parts from running together.
    if (layoutKey != FDivisionLayoutKey) {
        FDivisionLayoutKey.clear();
        // For a member this step leaves out the controls that applyMemberLayout sets, so the two
        // belong together and in this order.
        applyNonMemberStep(nonMember);
        SailingDocumentsSheet->SetTabVisible(!nonMember);
        if (!nonMember)
            applyMemberLayout();
        FDivisionLayoutKey = layoutKey;
    }
    // If the new layout hid the tab that was open, the window falls back to the first sheet, so
    // that no hidden page stays active.
    if (TcsTabSheet *active = MainPageControl->ActivePage(); active && !active->TabVisible())
        MainPageControl->SetActivePage(TabSheet1);
    if (!nonMember && hasRecord(MemberSDS)) {
        const Variant key(MemberTableID());
        for (TzbvSQLDataSet *credentials :
             {memberPage<TMemberCredentialsPage>()->MemberLicenseSDS,
              memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS}) {
            TParam &param = paramOf(credentials, SMemberTableId);
            // Datasets that AfterSearch has already read again in place hold this key and are not
            // closed. The others are closed before the parameter changes and then opened for the
            // new member.
            if (param.Value() != key) {
                credentials->Close();
                param.SetValue(key);
            }
            credentials->Open();
        }
    }
}

void TMemberForm::applyLookupFilters(const QString &division)
{
    // A filter text set again as it stands would only filter the same rows once more.
    for (const auto &[dataSet, filter] :
         {std::pair<TDataSet *, QString>{PortCodeLookupBDS, PortFilter(division)},
          {memberPage<TMemberActivityPage>()->MemberActivitySDS, ActivityFilter(division)}}) {
        if (dataSet->Filter() != filter)
            dataSet->SetFilter(filter);
        dataSet->SetFiltered(true);
    }
    // For members of X, X and Y in turn, the second skips the refilter and the third does it. The
    // stored division is emptied while the lists are worked on, so a failure midway makes the next
    // call filter again. Being optional, it also tells an empty division code from no earlier run.
    const bool sameDivision = FLookupFilterDivision && *FLookupFilterDivision == division;
    FLookupFilterDivision.reset();
    for (TDataSet *list : std::initializer_list<TDataSet *>{MemberTypeLookupBDS, DuesTypeLookupBDS,
                                                            WorkingPositionLookpupBDS,
                                                            EmployerLookupBDS, VesselLookupBDS}) {
        // The filters read the member's division: applying them again is enough, the rows
        // themselves need not be read again for every member, and for a member of the division
        // they were last applied for, not even that (a list read again since was filtered
        // then).
        if (!list->Filtered())
            list->SetFiltered(true);
        else if (!sameDivision)
            list->Refilter();
    }
    FLookupFilterDivision = division;
}

// Shows or hides what depends only on whether the person is a member. For a non-member it hides
// almost everything; for a member it shows everything it covers except the controls and tabs in
// the two sets, which are left to applyMemberLayout.
void TMemberForm::applyNonMemberStep(bool nonMember)
{
    // For a member the division's layout that follows sets these itself: showing them here
    // first would show and hide them again, relaying the form out each time.
    const QSet<QWidget *> laidOut =
        nonMember ? QSet<QWidget *>{}
                  : QSet<QWidget *>{dbCheckboxLicensed,
                                    LabelLicense,
                                    dbMagOptOut,
                                    LabelMagOptOut,
                                    ClassificationLabel,
                                    ClassificationCustomEdit,
                                    EmployeeTypeLabel,
                                    KRQEmployeeTypeLookup,
                                    ReturnToWorkDTP,
                                    ReturnToWorkLabel,
                                    EmployerLabel,
                                    EmployerLookupCombo,
                                    VesselLookupCombo,
                                    VesselLabel,
                                    FVOXEdit,
                                    FVOXIDLabel,
                                    PortCodeLookupCombo,
                                    PortLabel,
                                    PositionLookupCombo,
                                    PositionLabel,
                                    FakeDivisionEdit,
                                    OFCDateEdit,
                                    OFCLabel,
                                    LRCountLabel,
                                    LRCountSpinEdit,
                                    LettersOtherLabel,
                                    LettersOtherSpinEdit,
                                    LettersPositiveLabel,
                                    LettersPositiveSpinEdit,
                                    gbLicense};
    const QSet<TcsTabSheet *> laidOutTabs =
        nonMember ? QSet<TcsTabSheet *>{}
                  : QSet<TcsTabSheet *>{DispatchTab, NextOfKinTab, PROTab,
                                        CourseTab,   TableView,    PLANSTab};
    if (!laidOut.contains(gbLicense))
        gbLicense->SetVisible(!nonMember);
    gbCurrentCharges->SetVisible(!nonMember);
    // A non-member keeps only TabSheet1 and PCFTab. A tab left out here keeps its present state
    // until applyMemberLayout sets it.
    for (int i = 0; i < MainPageControl->GetPageCount(); ++i) {
        TcsTabSheet *sheet = MainPageControl->GetPage(i);
        if (!laidOutTabs.contains(sheet))
            sheet->SetTabVisible(!nonMember || sheet == TabSheet1 || sheet == PCFTab);
    }
    const QList<QWidget *> keep{MemberDivisionLookupCombo, MemberStatusLookup, Label34, Label19};
    // Only named direct children are touched, so unnamed helper widgets and separate windows
    // inside the group keep their own state. For a non-member, just the four in the keep list stay
    // visible.
    for (QWidget *child : gbMembership->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->objectName().length() > 0 && !laidOut.contains(child))
            child->setVisible(!nonMember || keep.contains(child));
    for (QWidget *memberOnly : std::initializer_list<QWidget *>{LabelMagOptOut,
                                                                dbMagOptOut,
                                                                OFCDateEdit,
                                                                OFCLabel,
                                                                NoMailLabel,
                                                                cbNoMail,
                                                                dbCheckboxLicensed,
                                                                LRCountSpinEdit,
                                                                LettersPositiveSpinEdit,
                                                                LettersOtherSpinEdit,
                                                                LRCountLabel,
                                                                LettersPositiveLabel,
                                                                LettersOtherLabel,
                                                                MarinerRef,
                                                                BirthDate,
                                                                FVOXEdit,
                                                                SchoolCodeLookupCombo,
                                                                ReturnToWorkDTP,
                                                                PensionDate,
                                                                Label32,
                                                                Label7,
                                                                Label18,
                                                                Label15,
                                                                Label8,
                                                                ReturnToWorkLabel,
                                                                Label65,
                                                                lblBadAddress,
                                                                cbBadAddress,
                                                                cbDuesOptOut,
                                                                cbPensioner,
                                                                Label2})
        if (!laidOut.contains(memberOnly))
            memberOnly->setVisible(!nonMember);
}

void TMemberForm::applyMemberLayout()
{
    // DivisionControls makes the decisions from division, dues check-off and user kind; this
    // method only carries them out. A new rule for a division belongs there, not in the code
    // below.
    const TDivisionControls c =
        DivisionControls(memberValue(QStringLiteral("MEMBER_DIVISION_CODE")),
                         memberValue(QStringLiteral("DUES_CHECK_OFF")), MainOffshoreUser());
    auto show = [](std::initializer_list<QWidget *> controls, bool visible) {
        for (QWidget *control : controls)
            control->setVisible(visible);
    };
    show({dbCheckboxLicensed, LabelLicense}, c.Licensed);
    show({dbMagOptOut, LabelMagOptOut}, true);
    show({ClassificationLabel, ClassificationCustomEdit, EmployeeTypeLabel, KRQEmployeeTypeLookup,
          ReturnToWorkDTP, ReturnToWorkLabel},
         c.OffshoreDetails);
    show({EmployerLabel, EmployerLookupCombo}, c.Employer);
    show({VesselLookupCombo, VesselLabel, FVOXEdit, FVOXIDLabel}, c.Vessel);
    show({PortCodeLookupCombo, PortLabel}, c.Port);
    show({PositionLookupCombo}, c.PositionCombo);
    show({PositionLabel}, c.PositionLabel);
    PositionLabel->SetCaption(c.PositionCaption);
    show({FakeDivisionEdit}, c.WorkingDivision);
    show({OFCDateEdit, OFCLabel, LRCountLabel, LRCountSpinEdit, LettersOtherLabel,
          LettersOtherSpinEdit, LettersPositiveLabel, LettersPositiveSpinEdit},
         c.OfcAndLetters);
    show({LicenseEndorsementPanel, gbLicense}, true);
    for (TcsTabSheet *sheet : {DispatchTab, NextOfKinTab, PROTab, CourseTab})
        sheet->SetTabVisible(c.OffshorePages);
    for (TcsTabSheet *sheet : {TableView, PLANSTab})
        sheet->SetTabVisible(false);

    // The employer takes the position's place as the check-off employer, else the
    // classification's.
    if (c.EmployerAsCheckOff) {
        EmployerLabel->SetCaption(QStringLiteral("Check-off Employer"));
        EmployerLabel->move(PositionLabel->pos());
        // Runs from the left edge of one date field to the right edge of the other. With the first
        // at 100 and the second at 300 and 120 wide, the width is 300 + 120 - 100 = 320.
        const int left = ApplicantDateEdit->Left();
        EmployerLookupCombo->SetBounds(left, PositionLookupCombo->Top(),
                                       MemberDateTimePicker->Left() +
                                           MemberDateTimePicker->Width() - left,
                                       PositionLookupCombo->Height());
    } else {
        EmployerLabel->SetCaption(QStringLiteral("Current Employer"));
        EmployerLabel->move(ClassificationLabel->pos());
        // Ends one scaled gap before the port list: with left edges at 100 and 400 and a gap of 9,
        // the width is 400 - 9 - 100 = 291.
        const int left = ClassificationCustomEdit->Left();
        EmployerLookupCombo->SetBounds(left, ClassificationCustomEdit->Top(),
                                       PortCodeLookupCombo->Left() - ScaleInteger(9) - left,
                                       ClassificationCustomEdit->Height());
    }
    // Comes after both branches above because it narrows the employer list they have just placed.
    // The vessel controls then move into the employee type's place.
    if (c.Vessel) {
        EmployerLookupCombo->SetWidth(DuesCheckLookupCombo->Width());
        VesselLabel->move(EmployeeTypeLabel->pos());
        VesselLookupCombo->SetBounds(KRQEmployeeTypeLookup->Left(), KRQEmployeeTypeLookup->Top(),
                                     KRQEmployeeTypeLookup->Width(),
                                     KRQEmployeeTypeLookup->Height());
    }
    if (c.OfcAndLetters) {
        // Alignment is switched off first, since an aligned group would not keep the bounds set
        // next. With the label at 10, 15 high, and a panel 200 high, the group starts at 31 and is
        // 169 high.
        gbCurrentCharges->SetAlign(alNone);
        gbCurrentCharges->SetBounds(
            0, OFCLabel->Top() + OFCLabel->Height() + 6, ChargesPanel->ClientWidth(),
            ChargesPanel->ClientHeight() - OFCLabel->Top() - OFCLabel->Height() - 6);
    } else {
        gbCurrentCharges->SetAlign(alClient);
    }
}

// ---------------------------------------------------------------------------------------------
// Editing

void TMemberForm::SetAllowEditing(bool Value)
{
    // Debug mode and offshore users have editing on even when the caller passes false. FUserInEdit
    // holds the value after this override, and FormShow relies on it to keep an edit going.
    if (MainDebugModeOn() || MainOffshoreUser())
        Value = true;
    FUserInEdit = Value;
    NameIDGroup->SetEnabled(Value);
    gbLicense->SetEnabled(Value);
    LicenseEndorsementPanel->SetEnabled(Value);
}

void TMemberForm::bbEditClick(TObject *)
{
    SetAllowEditing(true);
}

void TMemberForm::editGuard(TDataSet *)
{
    // Attached to BeforeInsert and BeforeEdit, so it runs before the dataset leaves browse mode.
    MainKeepMemberAndDuesReconciled(this, false, MemberTableID(), true);
}

void TMemberForm::UpdatePaymentDatasets()
{
    memberPage<TMemberPaymentsPage>()->UpdatePaymentDatasets();
}

void TMemberForm::FeatureNotEnabledClick(TObject *)
{
    ShowMessage(framework::memberstyle_messages::SFeatureNotEnabled);
}

// ---------------------------------------------------------------------------------------------
// Saving, new members, deleting

void TMemberForm::AddDatasetsToAuditedList()
{
    TCustomYvqMemberFormNew::AddDatasetsToAuditedList();
    // Tested first so that the member dataset does not appear twice when the base has already
    // listed it.
    if (!AuditedDataSetList->contains(MemberSDS))
        AuditedDataSetList->append(MemberSDS);
}

void TMemberForm::BeforeAllDatasetUpdates()
{
    TCustomYvqMemberFormNew::BeforeAllDatasetUpdates();
    // Address changes are handled here, before the updates are written, so that what this adds can
    // go out with them.
    memberPage<TMemberNotesPage>()->MadeAddressChanges();
}

void TMemberForm::ApplyAllDatasetUpdates()
{
    TCustomYvqMemberFormNew::ApplyAllDatasetUpdates();
    // Reached only when the base has applied the updates without an exception. After a failed save
    // the window therefore stays in edit mode and the documents page is not told of a save.
    memberPage<TMemberDocumentsPage>()->documentSourcesSaved(MemberUnionBDS);
    SetAllowEditing(false);
}

void TMemberForm::SaveButtonClick(TObject *Sender)
{
    TCustomYvqMemberFormNew::SaveButtonClick(Sender);
    UpdateButtonState();
}

// Lets the base start an insert, shows the entry dialog, and then either saves and loads the new
// member or cancels and returns to the one shown before. Whether there was a member, and its key,
// are noted first, because the insert moves MemberSDS off it.
void TMemberForm::InsertButtonClick(TObject *Sender)
{
    const bool hadMember = hasRecord(MemberSDS);
    const int previousKey = hadMember ? MemberTableID() : 0;
    // Runs on each way out, exceptions included, so that the search entries and the inserting flag
    // do not carry over to the next use of the button.
    const auto finish = qScopeGuard([this] {
        clearSearchEntries();
        IsInserting = false;
        UpdateButtonState();
    });
    {
        // The entry writes the union row with the member in its one transaction. Inserting it
        // here would post the blank member first, which writes it.
        TzbvActiveDatasetList &details = MainDatasetAssistant->DetailDatasets();
        QList<std::pair<TzbvActiveDatasetListItem *, TzbvDatasetActions>> held;
        // Takes the insert action away from each detail that has it and remembers the full set. A
        // detail with insert and edit keeps edit for the base call, and the guard then puts both
        // back, even if that call throws.
        for (int i = 0; i < details.Count(); ++i)
            if (details[i]->DatasetActions().Contains(daInsert)) {
                held.append({details[i], details[i]->DatasetActions()});
                TzbvDatasetActions withoutInsert = details[i]->DatasetActions();
                withoutInsert.Exclude(daInsert);
                details[i]->SetDatasetActions(withoutInsert);
            }
        const auto restore = qScopeGuard([&held] {
            for (const auto &[item, actions] : held)
                item->SetDatasetActions(actions);
        });
        TCustomYvqMemberFormNew::InsertButtonClick(Sender);
    }
    auto *entry = TForm::Create<TNewMemberEnterForm>(this);
    // Tested after the modal loop, because the new key is read from the dialog and it must still
    // exist then.
    const th::FormGuard guard(entry);
    // Without a sender the main window's member search started it with its entries.
    if (!Sender)
        entry->FAfterShowEvent = [this](TObject *Entry) {
            memberPage<TMemberNotesPage>()->AfterShowNewMemberEnterEvent(Entry);
        };
    entry->LocalMemberUnionSDS = MemberUnionBDS;
    entry->SetDatasetAssistant(MainDatasetAssistant);
    entry->SetClauserDataSet(MemberSearchBDS);
    TModalResult result = mrCancel;
    {
        // Bound controls stay still while the dialog works on the member dataset. The inner block
        // ends before the outcome is handled, so they are on again when a record is loaded.
        MemberSDS->DisableControls();
        const auto enable = qScopeGuard([this] { MemberSDS->EnableControls(); });
        result = entry->ShowModal();
    }
    // Done for both outcomes and before any record is loaded, so that the load runs the form's own
    // statement.
    entryviews::RestoreOriginalSQL(MemberSDS);
    if (result == mrOk && guard) {
        // Post ends the pending edits, ApplyUpdates writes them, and only then is the new member
        // loaded by its key. Loading first would replace the rows still waiting to be written.
        MainDatasetAssistant->Post();
        MainDatasetAssistant->ApplyUpdates();
        GetMemberRecord(QString::number(entry->FNewMemberTableID));
        SetAllowEditing(true);
        return;
    }
    MainDatasetAssistant->Cancel();
    // After a cancel there are three cases. With no member before, the window is emptied and made
    // inactive; if the dataset is empty or has moved to another key, the former member is loaded
    // again; if it still stands on that member, nothing is read.
    if (!hadMember) {
        GetMemberRecord(QStringLiteral("NONE"));
        SetFormInactive();
    } else if (!hasRecord(MemberSDS) || MemberTableID() != previousKey) {
        GetMemberRecord(QString::number(previousKey));
    }
    SetAllowEditing(false);
}

// Keeps the entries in fields because InsertButtonClick takes only a sender. The null sender tells
// it to attach the handler that runs after the dialog shows, and the fields are cleared when it
// ends.
void TMemberForm::InsertFromSearch(const QString &SSN, const QString &LastName,
                                   const QString &FirstName, const QString &MI,
                                   const QString &Suffix, const QString &Phone)
{
    FSearchSIN = SSN;
    FSearchLastName = LastName;
    FSearchFirstName = FirstName;
    FSearchMI = MI;
    FSearchSuffix = Suffix;
    FSearchPhone = Phone;
    InsertButtonClick(nullptr);
}

// Refuses a member who has payment transactions, before the base starts its deletion. The check
// asks the database the member dataset itself uses; with no record loaded it is skipped and the
// base decides.
void TMemberForm::DeleteButtonClick(TObject *Sender)
{
    if (hasRecord(MemberSDS) && Genutil::RecordExists(member_sql::SPaymentTransactionExists,
                                                      {{SMemberTableId, Variant(MemberTableID())}},
                                                      MemberSDS->DatabaseName()))
        throw Exception(SCannotDeleteWithPayment);
    TCustomYvqMemberFormNew::DeleteButtonClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// Button states, pages, mouse

void TMemberForm::UpdateButtonState()
{
    TCustomYvqMemberFormNew::UpdateButtonState();
    const bool active = FormActive();
    // Set after the base, so these values stand. Entries may be null, hence the test inside the
    // loop.
    for (QWidget *button : std::initializer_list<QWidget *>{
             LabelButton, LetterBtn, TransButton, memberPage<TMemberPaymentsPage>()->bbTrans2,
             VerifyAddressButton, bbPhoto, PhotoButton})
        if (button)
            button->setEnabled(active);
}

void TMemberForm::PrimaryDataSourceStateChange(TObject *Sender)
{
    TCustomYvqMemberFormNew::PrimaryDataSourceStateChange(Sender);
    // A member being inserted counts as a record although the dataset may still be empty.
    const bool record = hasRecord(MemberSDS) || MemberSDS->State() == dsInsert;
    for (QWidget *button : std::initializer_list<QWidget *>{
             LabelButton, LetterBtn, TransButton, memberPage<TMemberPaymentsPage>()->bbTrans2})
        if (button)
            button->setEnabled(record);
    VerifyAddressButton->setEnabled(record && AddressSettings().InteractiveAddressEnabled);
}

void TMemberForm::SetFormInactive()
{
    TCustomYvqMemberFormNew::SetFormInactive();
    // The base leaves no member on show, so the extra notices of the last one are dropped, and an
    // active memo is redrawn without them.
    NoticeMemo->SetAdditionalMemoNotices({});
    NoticeMemo->SetAdditionalPopupNotices({});
    if (NoticeMemo->Active())
        NoticeMemo->Refresh();
}

// During a load the short activation is used, which skips details already read; otherwise the base
// activates the page. Afterwards the documents, web and receipts tabs start their content when
// first needed, so a tab never opened costs nothing.
void TMemberForm::MainPageControlChange(TObject *Sender)
{
    if (FLoading)
        activateShownPageInLoad();
    else
        TCustomYvqMemberFormNew::MainPageControlChange(Sender);
    TcsTabSheet *active = MainPageControl->ActivePage();
    if (active == DocsTab && !DocumentManager->Active()) {
        DocumentManager->SetActive(true);
    } else if (active == WebTabSheet) {
        if (!WebEditorHost->EditorCreated())
            WebEditorHost->ShowEditor(PrimaryDataSource, MemberSDS->DatabaseName());
        // Decided on each visit to the tab, not just when the editor is made, so it follows the
        // role in force at that time.
        WebEditorHost->SetPasswordInClear(
            MainDatabaseRole().trimmed().compare(SSuperAdminRole, Qt::CaseInsensitive) == 0);
    } else if (active == PCFTab && !memberPage<TMemberPcfPage>()->PcfSDS->Active()) {
        memberPage<TMemberPcfPage>()->UpdatePcfDatasets();
    }
}

void TMemberForm::MainPageControlChanging(TObject *Sender, bool &AllowChange)
{
    // An endorsement still being edited is posted before the base is asked about the change. If
    // the post fails, its exception ends the method here and the base is not asked.
    if (memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->State() == dsEdit ||
        memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->State() == dsInsert)
        memberPage<TMemberCredentialsPage>()->MemberEndorsementSDS->Post();
    TCustomYvqMemberFormNew::MainPageControlChanging(Sender, AllowChange);
}

void TMemberForm::HookedMouseEvent(QWidget *Control, Qt::MouseButton Button)
{
    TCustomYvqMemberFormNew::HookedMouseEvent(Control, Button);
}
