/*
 * Lets the user list, add, edit, remove and copy the courses required for an employer's vessel and
 * rating, together with their course equivalents. Each filter combo carries a code as item data;
 * Filter() gathers the codes, and RefreshLists loads both lists with them and shows them row for
 * row in the two grids. The buttons act on the list whose tab is in front, find their row through
 * currentRow(), write through the dispatch functions and end in RefreshLists. Filling a combo
 * fires its change signal, so FLoading is set during fills and makes RefreshLists return at once.
 * A small second form supplies the course and is reached through the replaceable ChooseCourse
 * callback.
 */
#include "dispatch/ManageCourseRequirements.h"

#include "controls/core/LookupSelectRules.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvDBLookupComboDlg.h"
#include "data/core/NoBDE.h"
#include "dispatch/CourseRequirementCheck.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace managecourse_dcm = dispatch::course_messages;

namespace manage_course_requirements {

// The two sort choices live under this key: FormCreate reads them to set the ticks of the combo
// menus, and setSortByCode writes them at each change. The choice between all and common ratings
// is not stored here; it stays in FAllRatings.
const QString SManageSettingsKey =
    QStringLiteral("\\Software\\ZBV\\Tallyhall\\ManageCourseRequirements");
// These names also tell setSortByCode which combo is meant: it compares with the employer name and
// takes anything else for the vessel combo, so a third sort option needs a branch of its own
// there.
const QString SEmployerSortByCode = QStringLiteral("EmployerSortByCode");
const QString SVesselSortByCode = QStringLiteral("VesselSortByCode");

// The look-ups; the display text puts first what the list is sorted on.
const QString SEmployersByCode = QStringLiteral(
    "SELECT EMPLOYER_CODE, EMPLOYER_CODE || ' - ' || COALESCE(EMPLOYER_NAME, ''), EMPLOYER_NAME "
    "FROM EMPLOYER "
    "WHERE COALESCE(INACTIVE_RECORD, 'F') = 'F' AND DIVISION_CODE = '1' ORDER BY EMPLOYER_CODE");
// COALESCE is needed because joining a NULL with || gives NULL in SQL, so an employer without a
// name would lose its code from the text as well. A NULL in INACTIVE_RECORD counts as 'F', which
// keeps such an employer in the list. The code as second sort key fixes the order of employers
// with equal names.
const QString SEmployersByName = QStringLiteral(
    "SELECT EMPLOYER_CODE, COALESCE(EMPLOYER_NAME, '') || ' - ' || EMPLOYER_CODE, EMPLOYER_NAME "
    "FROM EMPLOYER "
    "WHERE COALESCE(INACTIVE_RECORD, 'F') = 'F' AND DIVISION_CODE = '1' ORDER BY EMPLOYER_NAME, "
    "EMPLOYER_CODE");
// The parameter is the employer code, bound by loadVessels. Columns must stay in the order code,
// shown text, plain name, because fillCombo reads them by position.
const QString SVesselsByCode = QStringLiteral(
    "SELECT VESSEL_CODE, VESSEL_CODE || ' - ' || COALESCE(VESSEL_DESCRIPTION, ''), "
    "VESSEL_DESCRIPTION FROM "
    "EMPLOYER_VESSEL WHERE EMPLOYER_CODE = ? AND COALESCE(INACTIVE_VESSEL, 'F') = 'F' ORDER BY "
    "VESSEL_CODE");
const QString SVesselsByDescription = QStringLiteral(
    "SELECT VESSEL_CODE, COALESCE(VESSEL_DESCRIPTION, '') || ' - ' || VESSEL_CODE, "
    "VESSEL_DESCRIPTION FROM "
    "EMPLOYER_VESSEL WHERE EMPLOYER_CODE = ? AND COALESCE(INACTIVE_VESSEL, 'F') = 'F' ORDER BY "
    "VESSEL_DESCRIPTION, VESSEL_CODE");
// The code is selected three times because fillCombo reads three columns and a rating has no
// separate text here. DISTINCT folds a code that stands on several rows into one entry. A rating
// whose ALWAYS_DISPLAY is NULL is left out, as the comparison with 'T' is then not true.
const QString SCommonRatings = QStringLiteral(
    "SELECT DISTINCT RATING_CODE, RATING_CODE, RATING_CODE FROM OFFSHORE_RATINGS WHERE "
    "ALWAYS_DISPLAY = 'T' "
    "ORDER BY 1");
const QString SAllRatings = QStringLiteral(
    "SELECT DISTINCT RATING_CODE, RATING_CODE, RATING_CODE FROM OFFSHORE_RATINGS ORDER BY 1");
const QString SLists =
    QStringLiteral("SELECT BOOK_NAME, BOOK_NAME, BOOK_NAME FROM BOOK_NAME ORDER BY 1");
const QString SCourses =
    QStringLiteral("SELECT COURSE_CODE, COURSE_CODE, COURSE_CODE FROM COURSE_CODE ORDER BY 1");
// Feeds the grid of the course chooser, not a combo, hence two columns. The description is trimmed
// in the query because Load trims only the code.
const QString SCourseRows = QStringLiteral(
    "SELECT COURSE_CODE, TRIM(COURSE_DESCRIPTION) FROM COURSE_CODE ORDER BY COURSE_CODE");

// Marks the one column of each grid whose value the Edit button replaces.
const QColor Cream(255, 251, 240);

/// The item role of an entry's plain name (employer name, vessel description).
constexpr int PlainNameRole = Qt::UserRole + 1;

/// Fills a combo with an empty first entry and (code, text shown, plain name) rows.
void fillCombo(QComboBox *combo, fb::Attachment &attachment, const QString &sql,
               const std::vector<fb::Value> &params = {})
{
    // Read before clear(), which would lose it. The selection is carried over by code and not by
    // index, since a new sort order moves the entries. On a combo not yet filled this is an empty
    // string, which later finds the empty first entry.
    const QString current = combo->currentData().toString();
    combo->clear();
    // Entry 0 stands for "no choice": its data is empty, so Filter() hands on an empty code for
    // it. Callers rely on it being at index 0 when they reset a combo.
    combo->addItem(QString(), QString());
    // The look-up only reads, so its transaction is read-only. The locals are destroyed in reverse
    // order, so the cursor and the statement go before the transaction they run in.
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction transaction(attachment, options);
    fb::Statement query(attachment, transaction, sql);
    query.setValues(params);
    fb::ResultSet r = query.openCursor();
    while (r.fetchNext()) {
        // The shown text is column 1 and the code column 0. Codes are trimmed here so that they
        // compare equal to the codes findData is given, without padding blanks.
        combo->addItem(r.asString(1).trimmed(), r.asString(0).trimmed());
        combo->setItemData(combo->count() - 1, r.asString(2).trimmed(), PlainNameRole);
    }
    // A code missing from the new list gives -1 and falls back to the empty entry. For example, a
    // rating found at index 7 is chosen again at 7, while one that is gone ends at 0.
    const int keep = combo->findData(current);
    combo->setCurrentIndex(keep < 0 ? 0 : keep);
}

// Serves the filters and the Copy Ship question alike. The size policy goes by a minimum length
// instead of the contents, so a long employer or vessel name does not stretch the form. The caller
// places the combo.
QComboBox *filterCombo(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMinimumWidth(200);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// Single selection of whole rows lets currentRow() stand for the record. Sorting by header click
// is not switched on and must stay off: currentRow() of the form uses the grid's row number as an
// index into the loaded list, and sorted rows would point at other records.
QTableWidget *requirementGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    grid->setToolTip(managecourse_messages::SEditHint);
    grid->setStyleSheet(
        QStringLiteral("QTableWidget::item:selected { background: yellow; color: black; }"));
    return grid;
}

// Buttons appear from left to right in the order of the calls, as each is appended to the row.
QPushButton *commandButton(QWidget *parent, QBoxLayout *row, const char *name,
                           const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    row->addWidget(button);
    return button;
}

// The action is added to the widget itself because the Qt::ActionsContextMenu policy builds the
// context menu from the widget's own actions. Checkable actions toggle themselves when clicked, so
// the handlers set the ticks of a pair explicitly.
QAction *popupItem(QWidget *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    owner->addAction(action);
    return action;
}

// Yields false when the key cannot be opened or the value was never written, so a first run sorts
// by name or description. The tests run in this order so that ReadBool is reached only for an
// existing value.
bool readSortByCode(const QString &value)
{
    TRegistry registry;
    return registry.OpenKeyReadOnly(SManageSettingsKey) && registry.ValueExists(value) &&
           registry.ReadBool(value);
}

/// The ticked keys of a multi-select look-up; each travels as a parameter.
QStringList tickedCodes(const TzbvDBLookupComboDlg *lookup)
{
    // Splits the look-up's comma-separated text, trims each part and drops blanks and repeats,
    // keeping the first order: "AB, OS,,AB" gives AB and OS. An empty list means that nothing was
    // ticked.
    QStringList codes;
    for (const QString &code : lookup->Text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!code.trimmed().isEmpty() && !codes.contains(code.trimmed()))
            codes << code.trimmed();
    return codes;
}

} // namespace manage_course_requirements

// ------------------------------------------------------------------------- course chooser

TCourseChooserDlg::TCourseChooserDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("CourseChooserDlg"));
    SetCaption(managecourse_messages::SChooserCaption);
    SetPosition(poOwnerFormCenter);
    auto *layout = new QVBoxLayout(this);
    CourseGrid = manage_course_requirements::requirementGrid(
        this, "CourseGrid", {QStringLiteral("Course Code"), QStringLiteral("Description")});
    // The shared grid helper sets the edit hint of the main form, which does not fit here, where a
    // double click chooses a course.
    CourseGrid->setToolTip(QString());
    layout->addWidget(CourseGrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    buttons->addWidget(OKBtn);
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // A double click goes through the OK button, so it closes the dialog in the same way as a
    // click on OK.
    connect(CourseGrid, &QTableWidget::cellDoubleClicked, this, [this] { OKBtn->Click(); });
    resize(460, 420);
}

// Fills the grid and puts the selection on CurrentCourse. May be called again, since old rows are
// removed first. It has to run before ShowModal, as the form does not load itself.
void TCourseChooserDlg::Load(const QString &DatabaseName, const QString &CurrentCourse)
{
    fb::Attachment &attachment = dispatch::CourseAttachment(DatabaseName);
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction transaction(attachment, options);
    fb::Statement query(attachment, transaction, manage_course_requirements::SCourseRows);
    fb::ResultSet r = query.openCursor();
    CourseGrid->setRowCount(0);
    while (r.fetchNext()) {
        const int row = CourseGrid->rowCount();
        CourseGrid->insertRow(row);
        CourseGrid->setItem(row, 0, new QTableWidgetItem(r.asString(0).trimmed()));
        CourseGrid->setItem(row, 1, new QTableWidgetItem(r.asString(1)));
        // Row 0 is selected at first so that there is a choice even when CurrentCourse is empty or
        // no longer listed; a later match moves the selection. With courses A, B, C and current
        // course B, row 0 is chosen, then row 1, and C leaves it there.
        if (r.asString(0).trimmed() == CurrentCourse || row == 0) {
            CourseGrid->selectRow(row);
            CourseGrid->scrollToItem(CourseGrid->item(row, 0));
        }
    }
}

// Empty when no row is current, as with an empty course table. ChooseCourse treats that like a
// cancel, so no blank course code reaches the database from it.
QString TCourseChooserDlg::ChosenCourse() const
{
    const int row = CourseGrid->currentRow();
    return row < 0 ? QString() : CourseGrid->item(row, 0)->text();
}

// ------------------------------------------------------------------------- requirements

TManageCourseRequirementsDlg::TManageCourseRequirementsDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    // Builds the controls and connections only; data arrives in FormCreate. The combos are thus
    // already connected when they are first filled, which is why that fill runs under FLoading.
    setObjectName(QStringLiteral("ManageCourseRequirementsDlg"));
    SetCaption(managecourse_messages::SCaption);
    SetPosition(poScreenCenter);
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QGridLayout;
    // Takes the combo pointer by reference so that the member itself is set. Each logical column
    // uses two layout columns, label and combo: column 1 puts the label in 2 and the combo in 3.
    // The label is returned because the course label has to be hidden later.
    auto addFilter = [this, filters](QComboBox *&combo, const char *name, const QString &caption,
                                     int row, int column) {
        combo = manage_course_requirements::filterCombo(this, name);
        auto *label = new QLabel(caption, this);
        label->setBuddy(combo);
        filters->addWidget(label, row, column * 2);
        filters->addWidget(combo, row, column * 2 + 1);
        return label;
    };
    addFilter(EmployerCombo, "EmployerCombo", QStringLiteral("Employer"), 0, 0);
    addFilter(VesselCombo, "VesselCombo", QStringLiteral("Vessel"), 1, 0);
    addFilter(RatingCombo, "RatingCombo", QStringLiteral("Rating"), 0, 1);
    addFilter(ListCombo, "ListCombo", QStringLiteral("List"), 1, 1);
    CourseLabel = addFilter(CourseCombo, "CourseCombo", QStringLiteral("Course"), 2, 1);
    CourseLabel->setObjectName(QStringLiteral("CourseLabel"));
    layout->addLayout(filters);

    for (QComboBox *combo : {EmployerCombo, VesselCombo})
        combo->setContextMenuPolicy(Qt::ActionsContextMenu);
    RatingCombo->setContextMenuPolicy(Qt::ActionsContextMenu);
    EmployerSortByCode = manage_course_requirements::popupItem(EmployerCombo, "EmployerSortByCode",
                                                               QStringLiteral("Sort By Code"));
    EmployerSortByDescription = manage_course_requirements::popupItem(
        EmployerCombo, "EmployerSortByDescription", QStringLiteral("Sort By Description"));
    VesselSortByCode = manage_course_requirements::popupItem(VesselCombo, "VesselSortByCode",
                                                             QStringLiteral("Sort By Code"));
    VesselSortByDescription = manage_course_requirements::popupItem(
        VesselCombo, "VesselSortByDescription", QStringLiteral("Sort By Description"));
    ShowAllRatings = manage_course_requirements::popupItem(RatingCombo, "ShowAllRatings",
                                                           QStringLiteral("Show all ratings"));
    ShowCommonRatings = manage_course_requirements::popupItem(
        RatingCombo, "ShowCommonRatings", QStringLiteral("Show only commonly used ratings"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The column order is tied to the list of texts in fillGrid, which fills by position and
    // colours column 4 here and column 5 in the equivalents grid. A new or moved column must be
    // changed in both places.
    RequirementGrid = manage_course_requirements::requirementGrid(
        this, "RequirementGrid",
        {QStringLiteral("Employer"), QStringLiteral("Vessel"), QStringLiteral("Rating"),
         QStringLiteral("Dispatch List"), QStringLiteral("Course")});
    EquivalentGrid = manage_course_requirements::requirementGrid(
        this, "EquivalentGrid",
        {QStringLiteral("Employer"), QStringLiteral("Vessel"), QStringLiteral("Rating"),
         QStringLiteral("Dispatch List"), QStringLiteral("Course"), QStringLiteral("Alternative")});
    PageControl->addTab(RequirementGrid, QStringLiteral("Required Courses"));
    PageControl->addTab(EquivalentGrid, QStringLiteral("Course Equivalents"));
    layout->addWidget(PageControl, 1);

    auto *buttons = new QHBoxLayout;
    AddBtn =
        manage_course_requirements::commandButton(this, buttons, "AddBtn", QStringLiteral("Add"));
    RemoveBtn = manage_course_requirements::commandButton(this, buttons, "RemoveBtn",
                                                          QStringLiteral("Remove"));
    EditBtn =
        manage_course_requirements::commandButton(this, buttons, "EditBtn", QStringLiteral("Edit"));
    CopyShipBtn = manage_course_requirements::commandButton(this, buttons, "CopyShipBtn",
                                                            QStringLiteral("Copy Ship"));
    buttons->addStretch();
    CloseBtn = new TBitBtn(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->SetKind(bkClose);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    // Course goes in as the code to preselect and comes back as the choice. It is left untouched
    // when false is returned, on cancel or with no course chosen. Being a member, the callback can
    // be replaced by another source of the answer; the button handlers also check that it is set.
    ChooseCourse = [this](QString &Course) {
        auto *chooser = TForm::Create<TCourseChooserDlg>(this);
        th::FormGuard guard(chooser);
        chooser->Load(DatabaseName, Course);
        if (chooser->ShowModal() != mrOk || chooser->ChosenCourse().isEmpty())
            return false;
        Course = chooser->ChosenCourse();
        return true;
    };

    connect(AddBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::AddBtnClick));
    connect(RemoveBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::RemoveBtnClick));
    connect(EditBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::EditBtnClick));
    connect(CopyShipBtn, &QPushButton::clicked, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::CopyShipBtnClick));
    connect(RequirementGrid, &QTableWidget::cellDoubleClicked, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::EditBtnClick));
    connect(EquivalentGrid, &QTableWidget::cellDoubleClicked, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::EditBtnClick));
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    // The employer has its own handler because the vessel list depends on it; the other filters
    // only need the grids reloaded.
    connect(EmployerCombo, &QComboBox::currentIndexChanged, this,
            GuardedSlot(this, &TManageCourseRequirementsDlg::employerChanged));
    for (QComboBox *combo : {VesselCombo, RatingCombo, ListCombo, CourseCombo})
        connect(combo, &QComboBox::currentIndexChanged, this,
                GuardedSlot(this, &TManageCourseRequirementsDlg::RefreshLists));
    connect(EmployerSortByCode, &QAction::triggered, this,
            [this] { setSortByCode(manage_course_requirements::SEmployerSortByCode, true); });
    connect(EmployerSortByDescription, &QAction::triggered, this,
            [this] { setSortByCode(manage_course_requirements::SEmployerSortByCode, false); });
    connect(VesselSortByCode, &QAction::triggered, this,
            [this] { setSortByCode(manage_course_requirements::SVesselSortByCode, true); });
    connect(VesselSortByDescription, &QAction::triggered, this,
            [this] { setSortByCode(manage_course_requirements::SVesselSortByCode, false); });
    // The handler ignores the tick the click has just toggled: it sets FAllRatings, and
    // loadRatings derives both ticks from it. Clicking the entry already ticked therefore leaves
    // it ticked.
    connect(ShowAllRatings, &QAction::triggered, this, [this] {
        FAllRatings = true;
        RunGuarded(this, [this] { loadRatings(); });
    });
    connect(ShowCommonRatings, &QAction::triggered, this, [this] {
        FAllRatings = false;
        RunGuarded(this, [this] { loadRatings(); });
    });
    resize(820, 560);
}

// The ticks must be set before the combos are filled, since loadEmployers and loadVessels read the
// sort order from them and not from the registry.
void TManageCourseRequirementsDlg::FormCreate()
{
    TScaledForm::FormCreate();
    // Each fill fires change signals. Without the flag every one of them would query both lists
    // again while some filters are still empty.
    const QScopedValueRollback<bool> loading(FLoading, true);
    fb::Attachment &attachment = dispatch::CourseAttachment(DatabaseName);
    EmployerSortByCode->setChecked(manage_course_requirements::readSortByCode(
        manage_course_requirements::SEmployerSortByCode));
    EmployerSortByDescription->setChecked(!EmployerSortByCode->isChecked());
    VesselSortByCode->setChecked(
        manage_course_requirements::readSortByCode(manage_course_requirements::SVesselSortByCode));
    VesselSortByDescription->setChecked(!VesselSortByCode->isChecked());
    loadEmployers(EmployerCombo);
    loadVessels(VesselCombo, QString());
    loadRatings();
    manage_course_requirements::fillCombo(ListCombo, attachment,
                                          manage_course_requirements::SLists);
    manage_course_requirements::fillCombo(CourseCombo, attachment,
                                          manage_course_requirements::SCourses);
    // Called by hand because the tabs were added before currentChanged was connected, so the
    // course filter has not been hidden yet for the first page.
    pageChanged();
    // Cleared by hand because the rollback acts only at the end of the method, and RefreshLists
    // would return without loading anything while the flag is set.
    FLoading = false;
    RefreshLists();
}

// Takes the combo as an argument so that the Copy Ship question lists employers in the same order
// as the filter.
void TManageCourseRequirementsDlg::loadEmployers(QComboBox *combo) const
{
    manage_course_requirements::fillCombo(combo, dispatch::CourseAttachment(DatabaseName),
                                          EmployerSortByCode->isChecked()
                                              ? manage_course_requirements::SEmployersByCode
                                              : manage_course_requirements::SEmployersByName);
}

// The employer code is bound as the query's only parameter, so the list has to be loaded again
// whenever the employer changes.
void TManageCourseRequirementsDlg::loadVessels(QComboBox *combo, const QString &employer) const
{
    manage_course_requirements::fillCombo(combo, dispatch::CourseAttachment(DatabaseName),
                                          VesselSortByCode->isChecked()
                                              ? manage_course_requirements::SVesselsByCode
                                              : manage_course_requirements::SVesselsByDescription,
                                          {employer});
}

// Sets both ticks from FAllRatings, so the menu shows exactly one as chosen whichever way the
// method was reached. The rollback restores the earlier value of FLoading instead of false, so the
// call nested in FormCreate does not end the loading state too soon.
void TManageCourseRequirementsDlg::loadRatings()
{
    ShowAllRatings->setChecked(FAllRatings);
    ShowCommonRatings->setChecked(!FAllRatings);
    const QScopedValueRollback<bool> loading(FLoading, true);
    manage_course_requirements::fillCombo(RatingCombo, dispatch::CourseAttachment(DatabaseName),
                                          FAllRatings ? manage_course_requirements::SAllRatings
                                                      : manage_course_requirements::SCommonRatings);
}

// Stores the choice, then sets the ticks, then reloads the combo; the reload must come last
// because it reads the ticks. If the registry key cannot be opened, the new order still applies to
// this open dialog but is not remembered.
void TManageCourseRequirementsDlg::setSortByCode(const QString &value, bool byCode)
{
    TRegistry registry;
    if (registry.OpenKey(manage_course_requirements::SManageSettingsKey, true))
        registry.WriteBool(value, byCode);
    const bool employer = value == manage_course_requirements::SEmployerSortByCode;
    (employer ? EmployerSortByCode : VesselSortByCode)->setChecked(byCode);
    (employer ? EmployerSortByDescription : VesselSortByDescription)->setChecked(!byCode);
    RunGuarded(this, [this, employer] {
        const QScopedValueRollback<bool> loading(FLoading, true);
        if (employer)
            loadEmployers(EmployerCombo);
        else
            loadVessels(VesselCombo, EmployerCombo->currentData().toString());
    });
}

// FLoading does not stop this method itself, only the RefreshLists at its end, so the vessels are
// reloaded even when the employer combo is being filled.
void TManageCourseRequirementsDlg::employerChanged()
{
    {
        // The inner block ends the loading state before RefreshLists is called. Inside it,
        // refilling and resetting the vessel combo fire several signals, which would otherwise
        // each reload the lists.
        const QScopedValueRollback<bool> loading(FLoading, true);
        loadVessels(VesselCombo, EmployerCombo->currentData().toString());
        // fillCombo keeps a selection by code, so a vessel of the new employer with the same code
        // as the old choice would stay selected. The reset makes a change of employer start with
        // no vessel chosen.
        VesselCombo->setCurrentIndex(0);
    }
    RefreshLists();
}

// The course filter is offered only for equivalents. Hiding the combo does not clear it, so its
// choice is there again when the user returns to that page.
void TManageCourseRequirementsDlg::pageChanged()
{
    const bool equivalents = EquivalentsPageShown();
    CourseLabel->setVisible(equivalents);
    CourseCombo->setVisible(equivalents);
}

// Compares widgets instead of tab numbers, so the answer stays right if the tabs are reordered.
// The handlers use it to choose between the two lists.
bool TManageCourseRequirementsDlg::EquivalentsPageShown() const
{
    return PageControl->currentWidget() == EquivalentGrid;
}

dispatch::TCourseFilter TManageCourseRequirementsDlg::Filter() const
{
    dispatch::TCourseFilter filter;
    filter.EmployerCode = EmployerCombo->currentData().toString();
    filter.VesselCode = VesselCombo->currentData().toString();
    filter.RatingCode = RatingCombo->currentData().toString();
    filter.DispatchList = ListCombo->currentData().toString();
    filter.CourseCode = CourseCombo->currentData().toString();
    return filter;
}

// Loads both lists whichever page is shown, so that switching tabs needs no query. It replaces
// FRequirements and FEquivalents, so pointers from currentRow() must not be used after it.
void TManageCourseRequirementsDlg::RefreshLists()
{
    if (FLoading)
        return;
    fb::Attachment &attachment = dispatch::CourseAttachment(DatabaseName);
    const dispatch::TCourseFilter filter = Filter();
    FRequirements = dispatch::LoadCourseRequirements(attachment, filter);
    FEquivalents = dispatch::LoadCourseEquivalents(attachment, filter);
    fillGrid(RequirementGrid, FRequirements, false);
    EquivalentGrid->setUpdatesEnabled(false);
    fillGrid(EquivalentGrid, FEquivalents, true);
    EquivalentGrid->setUpdatesEnabled(true);
}

// Adds one grid row per record in the order of the list, which keeps grid row n equal to list
// index n, as currentRow() requires.
void TManageCourseRequirementsDlg::fillGrid(QTableWidget *grid,
                                            const dispatch::TCourseRequirementRows &rows,
                                            bool equivalents)
{
    // Taken before the rows are cleared, since clearing them loses it; -1 for no current row
    // becomes 0.
    const int current = std::max(0, grid->currentRow());
    grid->setRowCount(0);
    for (const dispatch::TCourseRequirementRow &r : rows) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        // A missing name or description is replaced by its code so that the cell is not blank.
        // There are six texts; the requirements grid has five columns and leaves out the
        // alternative course.
        const QStringList texts{r.EmployerName.isEmpty() ? r.EmployerCode : r.EmployerName,
                                r.VesselDescription.isEmpty() ? r.VesselCode : r.VesselDescription,
                                r.RatingCode,
                                r.DispatchList,
                                r.CourseCode,
                                r.AltCourseCode};
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setItem(row, c, new QTableWidgetItem(texts[c]));
        // The column Edit changes.
        grid->item(row, equivalents ? 5 : 4)->setBackground(manage_course_requirements::Cream);
    }
    // Keeps the user near the old place. After removing the last of 5 rows, the old index 4 is
    // limited to 3, the new last row. An empty list selects nothing.
    if (grid->rowCount() > 0)
        grid->selectRow(std::min(current, grid->rowCount() - 1));
}

// Gives the record behind the selected row of the page in front, or nullptr when its list is
// empty. The pointer leads into the member list and is good only until the next RefreshLists.
const dispatch::TCourseRequirementRow *TManageCourseRequirementsDlg::currentRow() const
{
    const bool equivalents = EquivalentsPageShown();
    const dispatch::TCourseRequirementRows &rows = equivalents ? FEquivalents : FRequirements;
    if (rows.empty())
        return nullptr;
    const int row = (equivalents ? EquivalentGrid : RequirementGrid)->currentRow();
    // With no current row the grid reports -1, which is limited to 0, so the buttons then act on
    // the first record.
    return &rows[size_t(std::clamp(row, 0, int(rows.size()) - 1))];
}

// Takes employer, vessel, rating and dispatch list from the current record; the filters count only
// when the list is empty. The question comes before the course is chosen, and nothing is written
// unless both steps are confirmed.
void TManageCourseRequirementsDlg::AddBtnClick()
{
    const bool equivalents = EquivalentsPageShown();
    dispatch::TCourseRequirementRow row;
    if (const dispatch::TCourseRequirementRow *current = currentRow()) {
        // Works on a copy, so the loaded record is not altered. An equivalent keeps the course it
        // belongs to and only its alternative is emptied; a requirement loses its course as well,
        // since that is what will be chosen.
        row = *current;
        row.AltCourseCode.clear();
        if (!equivalents)
            row.CourseCode.clear();
    } else {
        // An empty list offers no record to copy, so the filters must name employer, vessel and
        // rating, and for an equivalent the course too. The dispatch list may stay empty.
        const dispatch::TCourseFilter filter = Filter();
        if (filter.EmployerCode.isEmpty() || filter.VesselCode.isEmpty() ||
            filter.RatingCode.isEmpty() || (equivalents && filter.CourseCode.isEmpty()))
            throw Exception(equivalents ? managecourse_dcm::SAddEquivalentNeedsFilters
                                        : managecourse_dcm::SAddRequirementNeedsFilters);
        row.EmployerCode = filter.EmployerCode;
        // The plain name is used because the combo's visible text also holds the code, in an order
        // that depends on the sort.
        row.EmployerName =
            EmployerCombo->currentData(manage_course_requirements::PlainNameRole).toString();
        row.VesselCode = filter.VesselCode;
        row.VesselDescription =
            VesselCombo->currentData(manage_course_requirements::PlainNameRole).toString();
        row.RatingCode = filter.RatingCode;
        row.DispatchList = filter.DispatchList;
        row.CourseCode = equivalents ? filter.CourseCode : QString();
    }
    const QString question =
        equivalents
            ? managecourse_dcm::AddEquivalentQuestion(row.EmployerName, row.VesselDescription,
                                                      row.RatingCode, row.DispatchList,
                                                      row.CourseCode)
            : managecourse_dcm::AddRequirementQuestion(row.EmployerName, row.VesselDescription,
                                                       row.RatingCode, row.DispatchList);
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    QString course;
    if (!ChooseCourse || !ChooseCourse(course))
        return;
    fb::Attachment &attachment = dispatch::CourseAttachment(DatabaseName);
    if (equivalents) {
        row.AltCourseCode = course;
        dispatch::AddCourseEquivalent(attachment, row);
    } else {
        row.CourseCode = course;
        dispatch::AddCourseRequirement(attachment, row);
    }
    RefreshLists();
}

// An equivalent is removed by its Id, a requirement by the whole record. The record is used before
// RefreshLists replaces the list it points into.
void TManageCourseRequirementsDlg::RemoveBtnClick()
{
    const dispatch::TCourseRequirementRow *current = currentRow();
    if (!current)
        throw Exception(managecourse_dcm::SNothingToRemove);
    const bool equivalents = EquivalentsPageShown();
    if (MessageDlg(equivalents ? managecourse_dcm::SDeleteEquivalent
                               : managecourse_dcm::SDeleteRequirement,
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    fb::Attachment &attachment = dispatch::CourseAttachment(DatabaseName);
    if (equivalents)
        dispatch::RemoveCourseEquivalent(attachment, current->Id);
    else
        dispatch::RemoveCourseRequirement(attachment, *current);
    RefreshLists();
}

void TManageCourseRequirementsDlg::EditBtnClick()
{
    const dispatch::TCourseRequirementRow *current = currentRow();
    if (!current)
        throw Exception(managecourse_dcm::SNothingToEdit);
    const bool equivalents = EquivalentsPageShown();
    // A copy, so the chooser can preselect the present course and return another while the record
    // keeps the old one, which ChangeRequirementCourse receives along with the new course.
    QString course = equivalents ? current->AltCourseCode : current->CourseCode;
    if (!ChooseCourse || !ChooseCourse(course))
        return;
    fb::Attachment &attachment = dispatch::CourseAttachment(DatabaseName);
    if (equivalents)
        dispatch::ChangeEquivalentCourse(attachment, current->Id, course);
    else
        dispatch::ChangeRequirementCourse(attachment, *current, course);
    RefreshLists();
}

// Asks for employer, source vessel, target vessel and ratings in a popup that borrows controls
// made here, then copies and reports the two counts. The question starts from the employer and
// vessel of the filters; the target starts empty.
void TManageCourseRequirementsDlg::CopyShipBtnClick()
{
    auto *employer = manage_course_requirements::filterCombo(this, "CopyEmployerCombo");
    auto *source = manage_course_requirements::filterCombo(this, "CopySourceVesselCombo");
    auto *target = manage_course_requirements::filterCombo(this, "CopyTargetVesselCombo");
    auto *ratings = new TzbvDBLookupComboDlg(this);
    ratings->setObjectName(QStringLiteral("CopyRatingLookup"));
    ratings->SetDatabaseName(DatabaseName);
    ratings->SetTableName(QStringLiteral("OFFSHORE_RATINGS"));
    ratings->SetKeyFieldName(QStringLiteral("RATING_CODE"));
    ratings->SetDescriptionFieldName(QStringLiteral("RATING_DESCRIPTION"));
    ratings->SetCaption(QStringLiteral("Rating"));
    ratings->Selected().Add(LookupSelectFieldName + QStringLiteral("\t7\tInclude"));
    ratings->Selected().Add(QStringLiteral("RATING_CODE\t12\tCode"));
    ratings->Selected().Add(QStringLiteral("RATING_DESCRIPTION\t30\tDescription"));
    // The borrowed controls go back to this form when the question closes; they are not kept.
    const auto dropControls = qScopeGuard([=] {
        delete employer;
        delete source;
        delete target;
        delete ratings;
    });
    loadEmployers(employer);
    // findData gives -1 for a code not in the list; max turns that into the empty entry at 0.
    employer->setCurrentIndex(std::max(0, employer->findData(EmployerCombo->currentData())));
    auto refillVessels = [this, employer, source, target] {
        RunGuarded(this, [this, employer, source, target] {
            loadVessels(source, employer->currentData().toString());
            loadVessels(target, employer->currentData().toString());
        });
    };
    // Called once by hand because the signal is connected only further down, after the starting
    // values are set. The source vessel must be selected after this call, as the list has no
    // entries before it.
    refillVessels();
    source->setCurrentIndex(std::max(0, source->findData(VesselCombo->currentData())));
    connect(employer, &QComboBox::currentIndexChanged, this, refillVessels);

    dispatch::TCopyShipRequest request;
    {
        auto *popup = TForm::Create<TfrmValidatedPopup>(this);
        th::FormGuard guard(popup);
        popup->SetCaption(QStringLiteral("Copy Ship"));
        popup->AddQuestion(QStringLiteral("Employer:"), employer);
        popup->AddQuestion(QStringLiteral("Source Vessel:"), source);
        popup->AddQuestion(QStringLiteral("Target Vessel:"), target);
        popup->AddQuestion(QStringLiteral("Rating:"), ratings);
        if (popup->ShowModal() != mrOk)
            return;
        // The answers are copied into the request inside this block, because the controls are
        // deleted on leaving the method. The texts are kept beside the codes for the messages
        // after the copy.
        request.EmployerCode = employer->currentData().toString();
        request.SourceVesselCode = source->currentData().toString();
        request.TargetVesselCode = target->currentData().toString();
        request.RatingCodes = manage_course_requirements::tickedCodes(ratings);
        request.EmployerText = employer->currentText();
        request.SourceVesselText = source->currentText();
        request.TargetVesselText = target->currentText();
    }
    const dispatch::TCopyShipResult result =
        dispatch::CopyShip(dispatch::CourseAttachment(DatabaseName), request);
    ShowMessage(managecourse_dcm::RequirementsCopied(result.Requirements, request.EmployerText,
                                                     request.TargetVesselText));
    ShowMessage(managecourse_dcm::EquivalentsCopied(result.Equivalents, request.EmployerText,
                                                    request.TargetVesselText));
    // The new records may match the present filters, so both lists are read again.
    RefreshLists();
}
