/*
 * Drives a label wizard whose stacked pages gather a record source, a selection, a sort order, a
 * layout and print options, and whose last page previews or prints labels or a record list through
 * a report-pack report. The Next and Previous handlers choose the page and check the input, and
 * goTo shows it. In automatic mode a print button turns the choices, or a stored query, into SQL
 * for LabelSDS; in manual mode RunLabel supplies the caller's dataset and enters near the end of
 * the page sequence. FormCreate has to run before RunLabel, because it reads the folders and
 * resets the mode and dataset. The folders, the mode and the custom SQL text are static, so they
 * are shared between instances of the form.
 */
#include "output/CustYvqLabelForm.h"

#include "data/core/NoBDE.h"
#include "framework/core/EntryServices.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace labels;
using namespace labels::label_messages;

// FormCreate fills the three folder paths from the options. Each is either empty or ends in a
// separator, which lets the rest of the code append a bare file name directly.
QString TCustYvqLabelWizardForm::QueryDirectory;
QString TCustYvqLabelWizardForm::LabelTemplateDirectory;
QString TCustYvqLabelWizardForm::StandardReportDirectory;
// Holds the SQL of the stored query read last, written both when printing from a custom query and
// when opening a query for editing.
QString TCustYvqLabelWizardForm::CustomSQLText;
// lmAuto means the records come from the wizard's own query, lmManual that they come from the
// dataset given to RunLabel. The mode also decides how far back Previous goes and whether printing
// closes the form.
TzbvLabelMode TCustYvqLabelWizardForm::LabelMode = lmAuto;

namespace {

// Gives empty text both for an option that does not exist and for one whose reading raises an
// Exception, so a missing setting does not stop the form from opening; the folder concerned is
// then simply unset.
QString labelWizardOption(const QString &name)
{
    try {
        return OptionExists(name) ? GlobalOptionByName(name)->AsString() : QString();
    } catch (const Exception &) {
        return QString();
    }
}

// A missing or unreadable option counts as off, which keeps a settings problem from interrupting
// the building of a query.
bool labelWizardOptionOn(const QString &name)
{
    try {
        return OptionExists(name) && GlobalOptionByName(name)->AsBoolean();
    } catch (const Exception &) {
        return false;
    }
}

QString labelFolderWithSeparator(const QString &folder)
{
    // Empty stays empty, since adding a separator would turn "not set" into the root folder.
    // Otherwise "C:/Labels" becomes "C:/Labels/", while "C:/Labels/" and "C:\Labels\" come back
    // unchanged.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// The parent owns the button and also decides its group: Qt makes radio buttons under one parent
// mutually exclusive by default. Buttons that belong to one choice must therefore be created with
// the same parent.
QRadioButton *labelRadio(QWidget *parent, const char *name, const QString &caption,
                         const QString &hint = QString())
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

QCheckBox *labelCheck(QWidget *parent, const char *name, const QString &caption,
                      const QString &hint = QString())
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    return box;
}

QComboBox *labelLookup(QWidget *parent, const char *name, const QString &hint)
{
    auto *lookup = new QComboBox(parent);
    lookup->setObjectName(QString::fromLatin1(name));
    lookup->setToolTip(hint);
    // The width follows a fixed 18 characters rather than the longest entry, so long descriptions
    // loaded later do not stretch the page.
    lookup->setMinimumContentsLength(18);
    lookup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return lookup;
}

TButton *labelButton(QWidget *parent, const char *name, const QString &caption,
                     const QString &hint = QString())
{
    auto *button = new TButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setToolTip(hint);
    return button;
}

QSpinBox *labelSpin(QWidget *parent, const char *name, const QString &hint = QString())
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The lower bound of 1 matters to the printing code: it subtracts one from the starting label
    // to get the number of skipped positions, which so cannot go below zero.
    spin->setRange(1, 9999);
    spin->setValue(1);
    spin->setSingleStep(1);
    spin->setToolTip(hint);
    return spin;
}

/// The code of a look-up's chosen row (empty for the blank row).
QString labelLookupCode(const QComboBox *lookup)
{
    // Reads the item data and not the visible text, because the text may be a code joined with its
    // description. A null look-up, or one with no current row, also gives an empty code.
    return lookup ? lookup->currentData().toString() : QString();
}

QStringList labelFilesOf(const QString &folder, const QStringList &patterns)
{
    // An unset folder has to be caught here, because QDir treats an empty path as the current
    // directory and would list whatever files happen to be there.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// The cast length is filled in once, when the constant is built, while the two parameters are set
// for each number. A typed number may match the member number of one row and the table key of
// another, so one number can bring back several rows.
const QString SChosenMemberSQL =
    QStringLiteral("select First_Name, Last_Name from Member where Member_ID = CAST(:MEMBER_ID AS "
                   "VARCHAR(%1)) or Member_Table_ID = :MEMBER_TABLE_ID")
        .arg(labels::MaxMemberNumberLength);
const QString SMemberNotFound = QStringLiteral("No member has the number %1.");
const QString SMembersNotFound = QStringLiteral("No members have the numbers %1.");

} // namespace

TCustYvqLabelWizardForm::TCustYvqLabelWizardForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("CustYvqLabelWizardForm"));
    SetCaption(SWizardCaption);
    LabelSDS = std::make_unique<TQuery>();
    LabelSDS->setObjectName(QStringLiteral("LabelSDS"));
    LabelSDS->SetDatabaseName(reportlauncher::ReportDatabaseName);
    LabelSDS->SQL().SetText(QStringLiteral("select * from Member\nwhere Member_Table_ID=-1"));
    // The widgets are created in the constructor because FormCreate, RefreshLists and RunLabel use
    // them without testing for null.
    buildPages();
}

TCustYvqLabelWizardForm::~TCustYvqLabelWizardForm() = default;

// Builds the pages and connects their controls once. The order in which pages are added to the
// stack is not the order the user walks through: the Next and Previous handlers compare page
// pointers, so a new page has to be added to both handlers as well.
void TCustYvqLabelWizardForm::buildPages()
{
    auto *outer = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    outer->addWidget(Pages, 1);

    // Gives each page a QVBoxLayout with the title on top. The static_casts to QVBoxLayout further
    // down depend on this, so changing the layout type here means changing those casts too.
    const auto page = [this](const char *name, const QString &title) {
        auto *w = new QWidget(Pages);
        w->setObjectName(QString::fromLatin1(name));
        w->setWindowTitle(title);
        auto *layout = new QVBoxLayout(w);
        auto *heading = new QLabel(QStringLiteral("<b>%1</b>").arg(title), w);
        layout->addWidget(heading);
        Pages->addWidget(w);
        return w;
    };

    // Label source.
    LabelsFor = page("LabelsFor", QStringLiteral("Label Source"));
    {
        auto *group = new QGroupBox(QStringLiteral("Labels For:"), LabelsFor);
        group->setObjectName(QStringLiteral("LabelsForGroup"));
        group->setToolTip(
            QStringLiteral("Choose source of labels: member table, directory table, or custom "
                           "query"));
        auto *v = new QVBoxLayout(group);
        SourceMember = labelRadio(group, "SourceMember", QStringLiteral("Member"));
        SourceDirectory = labelRadio(group, "SourceDirectory", QStringLiteral("Directory"));
        SourceCustom = labelRadio(group, "SourceCustom", QStringLiteral("Custom Query"));
        SourceMember->setChecked(true);
        v->addWidget(SourceMember);
        v->addWidget(SourceDirectory);
        v->addWidget(SourceCustom);
        LabelsFor->layout()->addWidget(group);
        static_cast<QVBoxLayout *>(LabelsFor->layout())->addStretch(1);
    }

    // Record selection: one panel per source.
    Select = page("Select", QStringLiteral("Record Selection"));
    {
        MemberPanel = new QWidget(Select);
        MemberPanel->setObjectName(QStringLiteral("MemberPanel"));
        auto *h = new QHBoxLayout(MemberPanel);
        h->setContentsMargins(0, 0, 0, 0);
        auto *groups = new QGroupBox(QStringLiteral("Select Group"), MemberPanel);
        groups->setObjectName(QStringLiteral("MemberGroup"));
        groups->setToolTip(QStringLiteral("Choose group of mermbers"));
        auto *g = new QGridLayout(groups);
        GroupAll = labelRadio(groups, "GroupAll", QStringLiteral("&All"),
                              QStringLiteral("All members, no specific group"));
        GroupCategory = labelRadio(groups, "GroupCategory", QStringLiteral("&Category"),
                                   QStringLiteral("Codes for members"));
        GroupSkill = labelRadio(groups, "GroupSkill", QStringLiteral("&Skill"),
                                QStringLiteral("Skill codes on member form"));
        GroupCommittee = labelRadio(groups, "GroupCommittee", QStringLiteral("&Co&mmittee"),
                                    QStringLiteral("Committee on commitee or member form"));
        GroupOffice = labelRadio(groups, "GroupOffice", QStringLiteral("Union &Office"),
                                 QStringLiteral("Office held by member, from Office or member "
                                                "form"));
        GroupAll->setChecked(true);
        CategoryLookup =
            labelLookup(groups, "CategoryLookup", QStringLiteral("Choose one category"));
        SkillLookup = labelLookup(groups, "SkillLookup", QStringLiteral("Choose one skill"));
        CommitteeLookup =
            labelLookup(groups, "CommitteeLookup", QStringLiteral("Choose one committee"));
        OfficeLookup = labelLookup(groups, "OfficeLookup", QString());
        // Pairs each group button with its code look-up; "All" has none because it needs no code.
        // The row counter carries on after the loop, so another pair here moves the chosen-members
        // rows down by itself.
        const std::pair<QRadioButton *, QComboBox *> rows[] = {{GroupAll, nullptr},
                                                               {GroupCategory, CategoryLookup},
                                                               {GroupSkill, SkillLookup},
                                                               {GroupCommittee, CommitteeLookup},
                                                               {GroupOffice, OfficeLookup}};
        int r = 0;
        for (const auto &[radio, lookup] : rows) {
            g->addWidget(radio, r, 0);
            if (lookup)
                g->addWidget(lookup, r, 1);
            ++r;
        }
        // Sits outside the table because its companion is a text field and not a look-up, but it
        // has the same parent as the other group buttons and so stays exclusive with them.
        GroupChosen = labelRadio(groups, "GroupChosen", QStringLiteral("C&hosen Members"),
                                 QStringLiteral("Only the members whose numbers are listed"));
        MemberNumbers = new QLineEdit(groups);
        MemberNumbers->setObjectName(QStringLiteral("MemberNumbers"));
        MemberNumbers->setPlaceholderText(QStringLiteral("Member numbers"));
        MemberNumbers->setToolTip(
            QStringLiteral("Member numbers or IDs, separated by commas or spaces"));
        ChosenMembers = new QLabel(groups);
        ChosenMembers->setObjectName(QStringLiteral("ChosenMembers"));
        ChosenMembers->setWordWrap(true);
        g->addWidget(GroupChosen, r, 0);
        g->addWidget(MemberNumbers, r++, 1);
        g->addWidget(ChosenMembers, r++, 0, 1, 2);
        // Typing numbers chooses the group, as picking a code from a look-up would be expected to.
        connect(MemberNumbers, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (!text.trimmed().isEmpty())
                GroupChosen->setChecked(true);
            // The names shown belong to the numbers checked earlier by CheckChosenMembers, so an
            // edit makes them out of date and they are removed until the next check.
            ChosenMembers->clear();
        });
        g->setRowStretch(r, 1);
        h->addWidget(groups);

        auto *restrict = new QGroupBox(QStringLiteral("Restrict to:"), MemberPanel);
        restrict->setObjectName(QStringLiteral("MemberRestrict"));
        restrict->setToolTip(QStringLiteral("Choose any number of optional restrictions"));
        auto *rg = new QGridLayout(restrict);
        StatusCheck = labelCheck(restrict, "StatusCheck", QStringLiteral("Member Status:"),
                                 QStringLiteral("Restrict to one status code only"));
        TypeCheck = labelCheck(restrict, "TypeCheck", QStringLiteral("Member Type:"),
                               QStringLiteral("Restrict to one type code only"));
        EmployerCheck = labelCheck(restrict, "EmployerCheck", QStringLiteral("Employer:"),
                                   QStringLiteral("Restrict to one employer"));
        StatusLookup = labelLookup(restrict, "StatusLookup", QStringLiteral("Choose one status"));
        TypeLookup = labelLookup(restrict, "TypeLookup", QStringLiteral("Choose one type"));
        EmployerLookup =
            labelLookup(restrict, "EmployerLookup", QStringLiteral("Choose one employer"));
        const std::pair<QCheckBox *, QComboBox *> checks[] = {
            {StatusCheck, StatusLookup}, {TypeCheck, TypeLookup}, {EmployerCheck, EmployerLookup}};
        r = 0;
        for (const auto &[check, lookup] : checks) {
            rg->addWidget(check, r, 0);
            rg->addWidget(lookup, r, 1, 1, 3);
            // Starts disabled to match the unchecked box, and the toggled signal keeps the two in
            // step afterwards. Unchecking does not clear the chosen code; Selection passes on both
            // the check mark and the code.
            lookup->setEnabled(false);
            connect(check, &QCheckBox::toggled, lookup, &QWidget::setEnabled);
            ++r;
        }
        auto *zipLabel = new QLabel(QStringLiteral("Zip Codes:"), restrict);
        zipLabel->setToolTip(QStringLiteral("Choose a range of zip codes only"));
        ZipFrom = new QLineEdit(restrict);
        ZipFrom->setObjectName(QStringLiteral("ZipFrom"));
        // Ten characters leave room for a nine-digit zip code with its hyphen, such as 12345-6789.
        ZipFrom->setMaxLength(10);
        ZipFrom->setToolTip(QStringLiteral("Starting zip code"));
        ZipTo = new QLineEdit(restrict);
        ZipTo->setObjectName(QStringLiteral("ZipTo"));
        ZipTo->setMaxLength(10);
        ZipTo->setToolTip(QStringLiteral("Ending zip code"));
        rg->addWidget(zipLabel, r, 0);
        rg->addWidget(ZipFrom, r, 1);
        rg->addWidget(new QLabel(QStringLiteral("to"), restrict), r, 2);
        rg->addWidget(ZipTo, r, 3);
        ++r;
        ActiveRecords = labelCheck(restrict, "ActiveRecords", QStringLiteral("Active Records"));
        ActiveRecords->setChecked(true);
        rg->addWidget(ActiveRecords, r++, 0, 1, 4);
        rg->setRowStretch(r, 1);

        auto *right = new QVBoxLayout;
        right->addWidget(restrict);
        SkipNoMail = labelCheck(MemberPanel, "SkipNoMail", QStringLiteral("Skip No Mail Records"));
        SkipNoMail->setChecked(true);
        SkipBadAddresses =
            labelCheck(MemberPanel, "SkipBadAddresses", QStringLiteral("Skip Bad Addresses"));
        SkipBadAddresses->setChecked(true);
        right->addWidget(SkipNoMail);
        right->addWidget(SkipBadAddresses);
        AddressType = new QGroupBox(QStringLiteral("Address Type:"), MemberPanel);
        AddressType->setObjectName(QStringLiteral("AddressType"));
        auto *at = new QHBoxLayout(AddressType);
        AddressResidence = labelRadio(AddressType, "AddressResidence", QStringLiteral("Residence"));
        AddressMailing = labelRadio(AddressType, "AddressMailing", QStringLiteral("Mailing"));
        AddressResidence->setChecked(true);
        at->addWidget(AddressResidence);
        at->addWidget(AddressMailing);
        // Hidden with Residence checked, so Selection reports no mailing address unless other code
        // shows this box or changes the choice.
        AddressType->setVisible(false);
        right->addWidget(AddressType);
        right->addStretch(1);
        h->addLayout(right, 1);
        Select->layout()->addWidget(MemberPanel);

        DirectoryPanel = new QWidget(Select);
        DirectoryPanel->setObjectName(QStringLiteral("DirectoryPanel"));
        auto *dh = new QHBoxLayout(DirectoryPanel);
        dh->setContentsMargins(0, 0, 0, 0);
        auto *dgroups = new QGroupBox(QStringLiteral("Select Group"), DirectoryPanel);
        dgroups->setObjectName(QStringLiteral("DirectoryGroup"));
        auto *dg = new QGridLayout(dgroups);
        DirGroupAll = labelRadio(dgroups, "DirGroupAll", QStringLiteral("&All"),
                                 QStringLiteral("All records in directory"));
        DirGroupCategory = labelRadio(dgroups, "DirGroupCategory", QStringLiteral("&Category"),
                                      QStringLiteral("Codes on directory form"));
        DirGroupType = labelRadio(dgroups, "DirGroupType", QStringLiteral("&Type"),
                                  QStringLiteral("Type on directory form"));
        DirGroupAll->setChecked(true);
        DirCategoryLookup =
            labelLookup(dgroups, "DirCategoryLookup", QStringLiteral("Choose one category"));
        DirTypeLookup =
            labelLookup(dgroups, "DirTypeLookup", QStringLiteral("Choose a directory type"));
        dg->addWidget(DirGroupAll, 0, 0);
        dg->addWidget(DirGroupCategory, 1, 0);
        dg->addWidget(DirCategoryLookup, 1, 1);
        dg->addWidget(DirGroupType, 2, 0);
        dg->addWidget(DirTypeLookup, 2, 1);
        dg->setRowStretch(3, 1);
        dh->addWidget(dgroups);
        auto *drestrict = new QGroupBox(QStringLiteral("Restrict to:"), DirectoryPanel);
        drestrict->setObjectName(QStringLiteral("DirectoryRestrict"));
        drestrict->setToolTip(QStringLiteral("Choose any number of optional restrictions"));
        auto *dr = new QHBoxLayout(drestrict);
        auto *dzip = new QLabel(QStringLiteral("Zip Codes:"), drestrict);
        dzip->setToolTip(QStringLiteral("Choose a range of zip codes"));
        DirZipFrom = new QLineEdit(drestrict);
        DirZipFrom->setObjectName(QStringLiteral("DirZipFrom"));
        DirZipFrom->setMaxLength(10);
        DirZipFrom->setToolTip(QStringLiteral("Starting zip"));
        DirZipTo = new QLineEdit(drestrict);
        DirZipTo->setObjectName(QStringLiteral("DirZipTo"));
        DirZipTo->setMaxLength(10);
        DirZipTo->setToolTip(QStringLiteral("Ending zip"));
        dr->addWidget(dzip);
        dr->addWidget(DirZipFrom);
        dr->addWidget(new QLabel(QStringLiteral("to"), drestrict));
        dr->addWidget(DirZipTo);
        auto *dright = new QVBoxLayout;
        dright->addWidget(drestrict);
        dright->addStretch(1);
        dh->addLayout(dright, 1);
        Select->layout()->addWidget(DirectoryPanel);
        // Matches the initial source, Member. SetupLabelsFor swaps the two panels when the user
        // leaves the source page.
        DirectoryPanel->setVisible(false);
    }

    // Stored queries.
    CustomQuery = page("CustomQuery", QStringLiteral("Query Selection"));
    {
        QueryList = new QListWidget(CustomQuery);
        QueryList->setObjectName(QStringLiteral("QueryList"));
        CustomQuery->layout()->addWidget(QueryList);
        auto *buttons = new QHBoxLayout;
        QueryEditButton = labelButton(CustomQuery, "QueryEditButton", QStringLiteral("Edit"));
        QueryEditButton->setEnabled(false);
        QueryNewButton = labelButton(CustomQuery, "QueryNewButton", QStringLiteral("New"));
        QueryNewType = new QComboBox(CustomQuery);
        QueryNewType->setObjectName(QStringLiteral("QueryNewType"));
        // The order of these entries is part of the logic: QueryNewClick takes index 1 as
        // Directory, index 2 as Custom Query and anything else as Member.
        QueryNewType->addItems({QStringLiteral("Member"), QStringLiteral("Directory"),
                                QStringLiteral("Custom Query")});
        buttons->addWidget(QueryEditButton);
        buttons->addStretch(1);
        buttons->addWidget(QueryNewButton);
        buttons->addWidget(QueryNewType);
        static_cast<QVBoxLayout *>(CustomQuery->layout())->addLayout(buttons);
        // Clearing the list in RefreshLists makes the current row -1, which disables Edit again
        // until a row is current. The layout list below works the same way.
        connect(QueryList, &QListWidget::currentRowChanged, this,
                [this](int row) { QueryEditButton->setEnabled(row >= 0); });
        QueryEditButton->OnClick = [this](TObject *) { QueryEditClick(); };
        QueryNewButton->OnClick = [this](TObject *) { QueryNewClick(); };
    }

    // Sort order.
    SortBy = page("SortBy", QStringLiteral("Sort Order"));
    {
        // Both sort groups exist side by side on this page, and showSortGroup leaves one visible
        // just before the page opens. Each keeps its own choice, and SortChoice reads the one that
        // fits the source.
        MemberSort = new QGroupBox(QStringLiteral("Sort By"), SortBy);
        MemberSort->setObjectName(QStringLiteral("MemberSort"));
        MemberSort->setToolTip(QStringLiteral("Choose field for sorting labels"));
        auto *m = new QVBoxLayout(MemberSort);
        SortLastName = labelRadio(MemberSort, "SortLastName", QStringLiteral("Last Name"));
        SortZip = labelRadio(MemberSort, "SortZip", QStringLiteral("Zip Code"));
        SortSSN = labelRadio(MemberSort, "SortSSN", QStringLiteral("Member SSN"));
        SortLastName->setChecked(true);
        m->addWidget(SortLastName);
        m->addWidget(SortZip);
        m->addWidget(SortSSN);
        DirectorySort = new QGroupBox(QStringLiteral("Sort By"), SortBy);
        DirectorySort->setObjectName(QStringLiteral("DirectorySort"));
        auto *d = new QVBoxLayout(DirectorySort);
        DirSortLastName = labelRadio(DirectorySort, "DirSortLastName", QStringLiteral("Last Name"));
        DirSortZip = labelRadio(DirectorySort, "DirSortZip", QStringLiteral("Zip Code"));
        DirSortLastName->setChecked(true);
        d->addWidget(DirSortLastName);
        d->addWidget(DirSortZip);
        SortBy->layout()->addWidget(MemberSort);
        SortBy->layout()->addWidget(DirectorySort);
        static_cast<QVBoxLayout *>(SortBy->layout())->addStretch(1);
    }

    // Label layouts.
    LabelTypeSheet = page("LabelTypeSheet", QStringLiteral("Label Type"));
    {
        LayoutList = new QListWidget(LabelTypeSheet);
        LayoutList->setObjectName(QStringLiteral("LayoutList"));
        LabelTypeSheet->layout()->addWidget(LayoutList);
        auto *buttons = new QHBoxLayout;
        LayoutEditButton = labelButton(LabelTypeSheet, "LayoutEditButton", QStringLiteral("Edit"),
                                       QStringLiteral("Edit this label format file"));
        LayoutEditButton->setEnabled(false);
        LayoutUpdateButton =
            labelButton(LabelTypeSheet, "LayoutUpdateButton", QStringLiteral("Update"),
                        QStringLiteral("Update display of label formats"));
        buttons->addWidget(LayoutEditButton);
        buttons->addStretch(1);
        buttons->addWidget(LayoutUpdateButton);
        static_cast<QVBoxLayout *>(LabelTypeSheet->layout())->addLayout(buttons);
        connect(LayoutList, &QListWidget::currentRowChanged, this,
                [this](int row) { LayoutEditButton->setEnabled(row >= 0); });
        LayoutEditButton->OnClick = [this](TObject *) { LayoutEditClick(); };
        LayoutUpdateButton->OnClick = [this](TObject *) { LayoutUpdateClick(); };
    }

    // Print options.
    PrintOptions = page("PrintOptions", QStringLiteral("Print Options"));
    {
        LayoutHeading = new QLabel(PrintOptions);
        LayoutHeading->setObjectName(QStringLiteral("LayoutHeading"));
        QFont big = LayoutHeading->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.3);
        LayoutHeading->setFont(big);
        PrintOptions->layout()->addWidget(LayoutHeading);
        auto *h = new QHBoxLayout;
        auto *form = new QFormLayout;
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        SetupButton = labelButton(PrintOptions, "SetupButton", QStringLiteral("Set&up"),
                                  QStringLiteral("Choose different printer"));
        auto *setupRow = new QHBoxLayout;
        setupRow->addWidget(SetupButton);
        setupRow->addStretch(1);
        form->addRow(setupRow);
        Copies = labelSpin(PrintOptions, "Copies");
        form->addRow(QStringLiteral("Copies"), Copies);
        UseLabelQuantity =
            labelCheck(PrintOptions, "UseLabelQuantity", QStringLiteral("Use Label Quantity"),
                       QStringLiteral("Check this option to print different "
                                      "numberss of labels for each record."));
        form->addRow(UseLabelQuantity);
        Collated = labelCheck(PrintOptions, "Collated", QStringLiteral("Collated"),
                              QStringLiteral("Check to print multiple copies in order"));
        Collated->setEnabled(false);
        form->addRow(Collated);
        StartAtLabel = labelSpin(PrintOptions, "StartAtLabel",
                                 QStringLiteral("Change to start in the middle of the first page "
                                                "to skip missing labels"));
        form->addRow(QStringLiteral("Start at Label #"), StartAtLabel);
        RepeatCount = labelSpin(PrintOptions, "RepeatCount",
                                QStringLiteral("Set to repeat each label or envelope more than "
                                               "once "));
        auto *repeat = new QHBoxLayout;
        repeat->addWidget(new QLabel(QStringLiteral("Repeat each"), PrintOptions));
        repeat->addWidget(RepeatCount);
        repeat->addWidget(new QLabel(QStringLiteral("time(s)"), PrintOptions));
        repeat->addStretch(1);
        form->addRow(repeat);
        h->addLayout(form);
        h->addStretch(1);
        // Collation has no meaning for a single copy. Disabling the box does not uncheck it, which
        // is why the printing code tests the number of copies as well.
        connect(Copies, &QSpinBox::valueChanged, this,
                [this](int copies) { Collated->setEnabled(copies > 1); });
        // The dialog works on the program's shared printer, so what is chosen there is not limited
        // to this form. The copies and collation are set again from this page when a job is
        // printed.
        SetupButton->OnClick = [](TObject *) {
            QPrintDialog dialog(Printer()->QtPrinter());
            dialog.exec();
        };

        auto *right = new QVBoxLayout;
        PrintFor = new QGroupBox(QStringLiteral("Print Label(s) For:"), PrintOptions);
        PrintFor->setObjectName(QStringLiteral("PrintFor"));
        auto *pf = new QVBoxLayout(PrintFor);
        CurrentRecordOnly =
            labelRadio(PrintFor, "CurrentRecordOnly", QStringLiteral("Current Record Only"));
        SelectedRecords =
            labelRadio(PrintFor, "SelectedRecords", QStringLiteral("Currently Selected Records "));
        SelectedRecords->setChecked(true);
        pf->addWidget(CurrentRecordOnly);
        pf->addWidget(SelectedRecords);
        // Hidden until RunLabel asks for it; "Currently Selected Records" is the default, so a run
        // that hides the choice and is not limited to one record takes them all.
        PrintFor->setVisible(false);
        right->addWidget(PrintFor);
        LabelsGroup = new QGroupBox(QStringLiteral("Labels"), PrintOptions);
        LabelsGroup->setObjectName(QStringLiteral("LabelsGroup"));
        auto *lg = new QHBoxLayout(LabelsGroup);
        LabelsPreview = labelButton(LabelsGroup, "LabelsPreview", QStringLiteral("Pre&view"),
                                    QStringLiteral("Preview labels"));
        LabelsPrint = labelButton(LabelsGroup, "LabelsPrint", QStringLiteral("&Print"),
                                  QStringLiteral("Print labels"));
        lg->addWidget(LabelsPreview);
        lg->addWidget(LabelsPrint);
        right->addWidget(LabelsGroup);
        ListGroup = new QGroupBox(QStringLiteral("List"), PrintOptions);
        ListGroup->setObjectName(QStringLiteral("ListGroup"));
        auto *lig = new QHBoxLayout(ListGroup);
        ListPreview = labelButton(ListGroup, "ListPreview", QStringLiteral("Pre&view"),
                                  QStringLiteral("Preview list of records"));
        ListPrint = labelButton(ListGroup, "ListPrint", QStringLiteral("&Print"),
                                QStringLiteral("Print list of records"));
        lig->addWidget(ListPreview);
        lig->addWidget(ListPrint);
        right->addWidget(ListGroup);
        right->addStretch(1);
        h->addLayout(right);
        static_cast<QVBoxLayout *>(PrintOptions->layout())->addLayout(h);
        static_cast<QVBoxLayout *>(PrintOptions->layout())->addStretch(1);
        // The first argument chooses the record list over labels, the second the preview over the
        // printer.
        LabelsPreview->OnClick = [this](TObject *) { btnPrintPreviewClick(false, true); };
        LabelsPrint->OnClick = [this](TObject *) { btnPrintPreviewClick(false, false); };
        ListPreview->OnClick = [this](TObject *) { btnPrintPreviewClick(true, true); };
        ListPrint->OnClick = [this](TObject *) { btnPrintPreviewClick(true, false); };
    }

    // These buttons belong to the form and not to a page, so they stay in place while the stack
    // changes above them.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    PreviousButton = labelButton(this, "PreviousButton", QStringLiteral("<< Previous"));
    NextButton = labelButton(this, "NextButton", QStringLiteral("Next >>"));
    CancelButton = labelButton(this, "CancelButton", QStringLiteral("Cancel"));
    buttons->addWidget(PreviousButton);
    buttons->addWidget(NextButton);
    buttons->addWidget(CancelButton);
    outer->addLayout(buttons);
    PreviousButton->OnClick = [this](TObject *) { PreviousButtonClick(); };
    NextButton->OnClick = [this](TObject *) { NextButtonClick(); };
    // A modal form is ended through its result, so that the caller of the modal loop sees a
    // cancel; a form shown non-modally has no such caller and is closed directly.
    CancelButton->OnClick = [this](TObject *) {
        if (Modal())
            SetModalResult(mrCancel);
        else
            Close();
    };
    resize(640, 440);
}

void TCustYvqLabelWizardForm::FormCreate()
{
    TForm::FormCreate();
    // The folders must be known before RefreshLists runs, since it lists the files in the template
    // and query folders.
    QueryDirectory = labelFolderWithSeparator(labelWizardOption(QStringLiteral("QueryDirectory")));
    LabelTemplateDirectory =
        labelFolderWithSeparator(labelWizardOption(QStringLiteral("LabelTemplateDirectory")));
    StandardReportDirectory =
        labelFolderWithSeparator(labelWizardOption(QStringLiteral("StandardReportDirectory")));
    RefreshLists();
    // Three builders are kept because each one holds its own requirements. A builder may be null,
    // which is why each is tested before it is set up here and why builderFor refuses to hand out
    // a missing one.
    MemberQueryBuilder = framework::CreateEntryQueryBuilder();
    DirectoryQueryBuilder = framework::CreateEntryQueryBuilder();
    CustomQueryBuilder = framework::CreateEntryQueryBuilder();
    // Binding is skipped altogether when the main window has not registered an initialiser.
    if (const auto &bind = framework::GetEntryMainWindowServices().InitializeQueryBuilder)
        for (auto *builder :
             {MemberQueryBuilder.get(), DirectoryQueryBuilder.get(), CustomQueryBuilder.get()})
            if (builder)
                bind(*builder);
    // A label needs a name and an address: the designer adds them to a member or directory
    // query it opens and asks before one without them is saved.
    if (MemberQueryBuilder)
        MemberQueryBuilder->SetQueryRequirements(
            {QStringLiteral("MEMBER")},
            {QStringLiteral("MEMBER.LAST_NAME"), QStringLiteral("MEMBER.FIRST_NAME"),
             QStringLiteral("MEMBER.ADDRESS_1"), QStringLiteral("MEMBER.ADDRESS_2"),
             QStringLiteral("MEMBER.CITY"), QStringLiteral("MEMBER.STATE"),
             QStringLiteral("MEMBER.ZIP")},
            true, true);
    // The directory requirements list address columns but no name columns, unlike those for
    // members. The custom builder is given no requirements at all.
    if (DirectoryQueryBuilder)
        DirectoryQueryBuilder->SetQueryRequirements(
            {QStringLiteral("DIRECTORY")},
            {QStringLiteral("DIRECTORY.ADDRESS_1"), QStringLiteral("DIRECTORY.ADDRESS_2"),
             QStringLiteral("DIRECTORY.CITY"), QStringLiteral("DIRECTORY.STATE"),
             QStringLiteral("DIRECTORY.ZIP")},
            true, true);
    // The mode is static, so an earlier form that was used through RunLabel may have left it at
    // lmManual; without the reset this wizard would start with the wrong navigation.
    LabelMode = lmAuto;
    // LabelDS refers to the records to print without owning them: LabelSDS belongs to this form,
    // and a dataset set by RunLabel belongs to its caller.
    LabelDS = LabelSDS.get();
    goTo(LabelsFor);
    PreviousButton->setEnabled(false);
}

void TCustYvqLabelWizardForm::RefreshLists()
{
    // The selection is remembered by its text, because clear() destroys the items themselves. If
    // the file has gone in the meantime, no item matches and the list is left without the old
    // selection.
    const QString layout =
        LayoutList->currentItem() ? LayoutList->currentItem()->text() : QString();
    LayoutList->clear();
    LayoutList->addItems(labelFilesOf(LabelTemplateDirectory, {QStringLiteral("*.rtm")}));
    const QList<QListWidgetItem *> again = LayoutList->findItems(layout, Qt::MatchExactly);
    if (!layout.isEmpty() && !again.isEmpty())
        LayoutList->setCurrentItem(again.first());
    const QString query = QueryList->currentItem() ? QueryList->currentItem()->text() : QString();
    QueryList->clear();
    // Both patterns go into one call, so the two kinds of file come out as a single list sorted by
    // name without regard to case.
    QueryList->addItems(
        labelFilesOf(QueryDirectory, {QStringLiteral("*.kzw"), QStringLiteral("*.kqb")}));
    const QList<QListWidgetItem *> queryAgain = QueryList->findItems(query, Qt::MatchExactly);
    if (!query.isEmpty() && !queryAgain.isEmpty())
        QueryList->setCurrentItem(queryAgain.first());
}

// Gives the full path of the chosen layout, or empty text when no row is current. Callers treat
// empty as "nothing chosen" and may then fall back on FileNameSave.
QString TCustYvqLabelWizardForm::SelectedLayout() const
{
    return LayoutList->currentItem() ? LabelTemplateDirectory + LayoutList->currentItem()->text()
                                     : QString();
}

QString TCustYvqLabelWizardForm::SelectedQuery() const
{
    return QueryList->currentItem() ? QueryDirectory + QueryList->currentItem()->text() : QString();
}

void TCustYvqLabelWizardForm::goTo(QWidget *page)
{
    Pages->setCurrentWidget(page);
    // Print Options is the last page, so Next has nowhere to go from it. The state of Previous is
    // left to the callers, because it depends on the mode and not just on the page.
    NextButton->setEnabled(page != PrintOptions);
    if (page == PrintOptions) {
        // A preset layout may not be in the list, so the heading falls back on the path saved by
        // RunLabel. Just the last extension is dropped: "Wide.Two.rtm" is shown as "Wide.Two".
        const QString layout = !SelectedLayout().isEmpty() ? SelectedLayout() : FileNameSave;
        LayoutHeading->setText(QFileInfo(layout).completeBaseName());
    }
}

// Entry point for printing labels from another form's records. An existing template leads straight
// to the print options; otherwise the user starts at the layout list. With AutoMode set, the print
// buttons still replace the given dataset with the wizard's own query.
void TCustYvqLabelWizardForm::RunLabel(TDataSet *DataSet, bool Single, const QString &TemplateName,
                                       bool ShowSingleMultipleChoice, bool AutoMode)
{
    LabelMode = AutoMode ? lmAuto : lmManual;
    (Single ? CurrentRecordOnly : SelectedRecords)->setChecked(true);
    PrintFor->setVisible(ShowSingleMultipleChoice);
    if (LabelMode == lmManual)
        ListGroup->setVisible(false);
    const QFileInfo preset(QDir(LabelTemplateDirectory), TemplateName);
    if (!TemplateName.isEmpty() && preset.isFile()) {
        // Lists the folder again first, so that a template added since the form was created can be
        // found and selected.
        RefreshLists();
        // MatchFixedString ignores case, so a template name spelled with different capitals from
        // the file on disk still selects its row.
        const QList<QListWidgetItem *> items =
            LayoutList->findItems(preset.fileName(), Qt::MatchFixedString);
        if (!items.isEmpty())
            LayoutList->setCurrentItem(items.first());
        // Keeps the path for the case where the list has no matching row. It has to be set before
        // goTo, which may read it for the heading.
        FileNameSave = preset.filePath();
        goTo(PrintOptions);
    } else {
        goTo(LabelTypeSheet);
    }
    m_printerChosen = SelectRoutedPrinter(zbv_printer_jobs::IndividualLabels, false);
    LabelDS = DataSet;
    // The first page shown here is the start for this caller, so there is no going back to the
    // source page. Moving on from the layout list enables Previous again for that one step.
    PreviousButton->setEnabled(false);
}

// Turns the state of the controls into plain data for the query rules, without checking it;
// SetupSelect looks for problems in the result.
labels::LabelSelection TCustYvqLabelWizardForm::Selection() const
{
    LabelSelection s;
    if (SourceDirectory->isChecked())
        s.source = LabelSource::Directory;
    else if (SourceCustom->isChecked())
        s.source = LabelSource::CustomQuery;
    if (s.source == LabelSource::Directory) {
        if (DirGroupCategory->isChecked()) {
            s.directoryGroup = DirectoryGroup::Category;
            s.groupCode = labelLookupCode(DirCategoryLookup);
        } else if (DirGroupType->isChecked()) {
            s.directoryGroup = DirectoryGroup::Type;
            s.groupCode = labelLookupCode(DirTypeLookup);
        }
        s.zipFrom = DirZipFrom->text();
        s.zipTo = DirZipTo->text();
        // Returns early so that the member-only restrictions keep their default values and the
        // settings of the hidden member panel do not reach a directory query.
        return s;
    }
    // "All" is missing from this table on purpose of the loop below: when no listed button is
    // checked, the group and its code simply keep their defaults.
    const std::pair<QRadioButton *, std::pair<MemberGroup, QComboBox *>> groups[] = {
        {GroupCategory, {MemberGroup::Category, CategoryLookup}},
        {GroupSkill, {MemberGroup::Skill, SkillLookup}},
        {GroupCommittee, {MemberGroup::Committee, CommitteeLookup}},
        {GroupOffice, {MemberGroup::UnionOffice, OfficeLookup}}};
    for (const auto &[radio, group] : groups)
        if (radio->isChecked()) {
            s.memberGroup = group.first;
            s.groupCode = labelLookupCode(group.second);
        }
    // Chosen members are described by a list of numbers parsed from the text, so the group code
    // stays at its default.
    if (GroupChosen->isChecked()) {
        s.memberGroup = MemberGroup::Chosen;
        s.memberNumbers = ParseMemberNumbers(MemberNumbers->text());
    }
    s.statusChecked = StatusCheck->isChecked();
    s.statusCode = labelLookupCode(StatusLookup);
    s.typeChecked = TypeCheck->isChecked();
    s.typeCode = labelLookupCode(TypeLookup);
    s.employerChecked = EmployerCheck->isChecked();
    s.employerCode = labelLookupCode(EmployerLookup);
    s.zipFrom = ZipFrom->text();
    s.zipTo = ZipTo->text();
    s.activeRecords = ActiveRecords->isChecked();
    s.skipNoMail = SkipNoMail->isChecked();
    s.skipBadAddresses = SkipBadAddresses->isChecked();
    s.mailingAddress = AddressMailing->isChecked();
    return s;
}

// Last name is the fallback for both sources. A custom query does not pass through here, because
// SetupSDSForPrint uses the stored SQL as it is, with its own order.
labels::LabelSort TCustYvqLabelWizardForm::SortChoice() const
{
    if (SourceDirectory->isChecked())
        return DirSortZip->isChecked() ? LabelSort::Zip : LabelSort::LastName;
    if (SortZip->isChecked())
        return LabelSort::Zip;
    return SortSSN->isChecked() ? LabelSort::MemberSSN : LabelSort::LastName;
}

// Expects the code in the first column and the description in the second. Code "A1" with
// description "Active" is shown as "A1 - Active", and with an empty description as "A1"; the item
// data is "A1" in both cases.
void TCustYvqLabelWizardForm::fillLookup(QComboBox *Lookup, const QString &SQL)
{
    Lookup->clear();
    // The blank first row lets the user choose nothing, which labelLookupCode then reports as an
    // empty code.
    Lookup->addItem(QString(), QString());
    TQuery query;
    query.SetDatabaseName(reportlauncher::ReportDatabaseName);
    query.SQL().SetText(SQL);
    for (query.Open(); !query.Eof(); query.Next()) {
        const QString code = query.Fields()[0]->AsString().trimmed();
        const QString description = query.Fields()[1]->AsString().trimmed();
        Lookup->addItem(description.isEmpty() ? code : code + QStringLiteral(" - ") + description,
                        code);
    }
    query.Close();
}

// Shows the panel of the chosen source and loads its look-ups on the first visit. Later visits
// return early, which keeps the codes already chosen, but also means that codes added to the
// tables meanwhile do not appear in this form.
void TCustYvqLabelWizardForm::SetupLabelsFor()
{
    const bool member = SourceMember->isChecked();
    MemberPanel->setVisible(member);
    DirectoryPanel->setVisible(!member);
    // A reference, so that the assignment at the end marks the right entry: index 0 is for
    // members, index 1 for the directory.
    bool &filled = m_lookupsFilled[member ? 0 : 1];
    if (filled)
        return;
    if (member) {
        fillLookup(CategoryLookup, QStringLiteral("select CATEGORY_CODE, DESCRIPTION from "
                                                  "CATEGORY_CODE order by 1"));
        fillLookup(SkillLookup, QStringLiteral("select SKILL_CODE, DESCRIPTION from SKILL "
                                               "order by 1"));
        fillLookup(CommitteeLookup, QStringLiteral("select COMMITTEE_CODE, DESCRIPTION from "
                                                   "COMMITTEE order by 1"));
        fillLookup(OfficeLookup, QStringLiteral("select OFFICE_CODE, DESCRIPTION from OFFICE "
                                                "order by 1"));
        fillLookup(StatusLookup, QStringLiteral("select MEMBER_STATUS_CODE, DESCRIPTION from "
                                                "MEMBER_STATUS_CODE order by 1"));
        fillLookup(TypeLookup, QStringLiteral("select MEMBER_TYPE_CODE, DESCRIPTION from "
                                              "MEMBER_TYPE_CODE order by 1"));
        fillLookup(EmployerLookup, QStringLiteral("select EMPLOYER_CODE, EMPLOYER_NAME from "
                                                  "EMPLOYER order by 1"));
    } else {
        fillLookup(DirCategoryLookup, QStringLiteral("select CATEGORY_CODE, DESCRIPTION from "
                                                     "CATEGORY_CODE order by 1"));
        fillLookup(DirTypeLookup, QStringLiteral("select DIRECTORY_TYPE_CODE, DESCRIPTION from "
                                                 "DIRECTORY_TYPE_CODE order by 1"));
    }
    // Set after all the look-ups have loaded. If one of the queries raises an exception, the next
    // visit loads them all again, and since fillLookup clears first, no row appears twice.
    filled = true;
}

void TCustYvqLabelWizardForm::AddError(const QString &Item)
{
    // The first problem opens the sentence with SProblemStart and later ones are joined on with
    // SProblemMore. NextButtonClick adds the closing full stop.
    MessageText += (MessageText.isEmpty() ? SProblemStart : SProblemMore) + Item;
}

// Clears the text of the previous attempt before collecting, so that an empty MessageText
// afterwards means the selection has no problems.
void TCustYvqLabelWizardForm::SetupSelect()
{
    MessageText.clear();
    for (const QString &item : SelectionProblemItems(Selection()))
        AddError(item);
}

// Looks up each typed number, shows the names found and raises an exception that lists the numbers
// without a member. The user can compare the names with the intended people before going on.
void TCustYvqLabelWizardForm::CheckChosenMembers()
{
    const QStringList numbers = ParseMemberNumbers(MemberNumbers->text());
    QStringList names;
    QSet<QString> found;
    TQuery query;
    query.SetDatabaseName(reportlauncher::ReportDatabaseName);
    query.SQL().SetText(SChosenMemberSQL);
    for (const QString &number : numbers) {
        // A number longer than the cast length is not sent to the database. As it does not get
        // into the found set, it is still reported as missing below.
        if (number.size() > MaxMemberNumberLength)
            continue;
        // The query is reused for every number with the same SQL; it is closed first so that the
        // new parameter values take effect when it is opened again.
        query.Close();
        query.ParamByName(QStringLiteral("MEMBER_ID")).SetValue(Variant(number));
        query.ParamByName(QStringLiteral("MEMBER_TABLE_ID"))
            .SetValue(Variant(ChosenMemberKey(number)));
        for (query.Open(); !query.Eof(); query.Next()) {
            found.insert(number);
            // All three values are passed to one arg() call, which replaces the markers in a
            // single pass. Chained calls could replace a marker that happens to occur in a name.
            names << QStringLiteral("%1 %2 %3")
                         .arg(number, query.Fields()[0]->AsString().trimmed(),
                              query.Fields()[1]->AsString().trimmed());
        }
    }
    query.Close();
    QStringList missing;
    for (const QString &number : numbers)
        if (!found.contains(number))
            missing << number;
    // Shown before the exception is raised, so the members that were found stay visible while the
    // user corrects the rest.
    ChosenMembers->setText(names.join(QStringLiteral("; ")));
    // One missing number uses the singular text. For 17 and 23 the message reads "No members have
    // the numbers 17, 23."
    if (!missing.isEmpty())
        throw Exception((missing.size() == 1 ? SMemberNotFound : SMembersNotFound)
                            .arg(missing.join(QStringLiteral(", "))));
}

void TCustYvqLabelWizardForm::showSortGroup()
{
    const bool member = SourceMember->isChecked();
    MemberSort->setVisible(member);
    DirectorySort->setVisible(!member);
}

// The checks for a page run before goTo. An exception therefore leaves the user on the same page,
// with the input and the state of Previous unchanged.
void TCustYvqLabelWizardForm::NextButtonClick()
{
    QWidget *page = Pages->currentWidget();
    if (page == LabelsFor) {
        // A stored query brings its own selection and order, so this path skips the record
        // selection and sort pages.
        if (SourceCustom->isChecked()) {
            goTo(CustomQuery);
        } else {
            SetupLabelsFor();
            goTo(Select);
        }
    } else if (page == Select) {
        SetupSelect();
        if (!MessageText.isEmpty())
            throw Exception(MessageText + QLatin1Char('.'));
        // The source is tested as well, because the chosen-members button stays checked on the
        // hidden panel when the user goes back and switches to the directory.
        if (GroupChosen->isChecked() && SourceMember->isChecked())
            CheckChosenMembers();
        showSortGroup();
        goTo(SortBy);
    } else if (page == CustomQuery || page == SortBy) {
        // Preselects the first layout so that Next can work at once. A selection already made is
        // kept, and an empty list leaves the exception on the layout page to tell the user.
        if (LayoutList->count() > 0 && !LayoutList->currentItem())
            LayoutList->setCurrentRow(0);
        goTo(LabelTypeSheet);
    } else if (page == LabelTypeSheet) {
        if (!LayoutList->currentItem())
            throw Exception(SSelectLabelType);
        goTo(PrintOptions);
    }
    PreviousButton->setEnabled(Pages->currentWidget() != LabelsFor);
}

// Walks the same route backwards. From the layout page the source decides between the query list
// and the sort page, mirroring the branch that NextButtonClick took.
void TCustYvqLabelWizardForm::PreviousButtonClick()
{
    QWidget *page = Pages->currentWidget();
    if (page == PrintOptions) {
        goTo(LabelTypeSheet);
        if (LabelMode == lmManual) {
            // Returns before the last line of the method, which would enable Previous again
            // because the layout list is not the source page. In manual mode the layout list is as
            // far back as the user may go.
            PreviousButton->setEnabled(false);
            return;
        }
    } else if (page == LabelTypeSheet) {
        if (LabelMode == lmManual)
            return;
        goTo(SourceCustom->isChecked() ? CustomQuery : SortBy);
    } else if (page == SortBy) {
        goTo(Select);
    } else if (page == CustomQuery || page == Select) {
        goTo(LabelsFor);
    }
    PreviousButton->setEnabled(Pages->currentWidget() != LabelsFor);
}

labels::LabelQueryContext TCustYvqLabelWizardForm::QueryContext()
{
    LabelQueryContext context;
    context.edition = false;
    // Either of the two address options is enough to turn this on; one that is missing or cannot
    // be read counts as off.
    context.addressVerification =
        labelWizardOptionOn(QStringLiteral("InteractiveAddressEnabled")) ||
        labelWizardOptionOn(QStringLiteral("BatchAddressEnabled"));
    // MainForm is tested first, so the form also works when there is no main window; the flag is
    // then false.
    context.badAddressFlagSite = MainForm && MainForm->LocalNumber == BadAddressFlagLocalNumber;
    context.today = QDate::currentDate();
    // Both hooks receive the context's own lists by reference and add to them in place, before the
    // context is handed to BuildLabelQuery.
    SetupSDSSelect(context.extraSelect);
    SetupSDSJoin(context.extraJoins);
    return context;
}

// Adds nothing here, so the query gets no extra select entries; the same goes for the joins below.
void TCustYvqLabelWizardForm::SetupSDSSelect(QStringList &) {}

void TCustYvqLabelWizardForm::SetupSDSJoin(QStringList &) {}

// Builds the statement and sets its parameters but leaves the dataset closed; SetupSDSForPrint
// opens it.
void TCustYvqLabelWizardForm::SetupSDS()
{
    const LabelQuery query = BuildLabelQuery(Selection(), QueryContext(), SortChoice());
    LabelSDS->Close();
    LabelSDS->SQL().SetText(query.text());
    // The parameters are looked up by name in the new statement, so the SQL text has to be set
    // before this loop.
    for (const auto &[name, value] : query.params)
        LabelSDS->ParamByName(name).SetValue(value);
    // Depends on how the SQL is laid out: "Where" counts if it starts a line and is followed by a
    // space, in any case. A "where" in the middle of a line is not noticed.
    HasWhere = query.text().contains(QStringLiteral("\nWhere "), Qt::CaseInsensitive);
}

// Leaves LabelSDS open on the records to print, from the stored query or from the choices on the
// pages. The custom branch raises an exception when no query is selected, before the dataset is
// touched.
void TCustYvqLabelWizardForm::SetupSDSForPrint()
{
    if (SourceCustom->isChecked()) {
        const QString file = SelectedQuery();
        if (file.isEmpty())
            throw Exception(SSelectQuery);
        // The builder has to be given the file before its SQL text is asked for, since the text is
        // that of the file just set.
        CustomQueryBuilder->SetFileName(file);
        CustomSQLText = CustomQueryBuilder->GetSQLText();
        LabelSDS->Close();
        LabelSDS->SQL().SetText(CustomSQLText);
    } else {
        SetupSDS();
    }
    LabelSDS->Open();
}

// Both printing and layout editing get their report here, so a different way of creating it needs
// changing in one place. The shared pointer lets a designer request hold on to the report too.
std::shared_ptr<IReportPackReport> TCustYvqLabelWizardForm::CreateReport()
{
    return ReportPackEngine().CreateReport();
}

// Serves all four print buttons. It prepares the records, loads the template, builds a separate
// set of label rows, and prints with the title, copies and collation changed for this job alone.
void TCustYvqLabelWizardForm::btnPrintPreviewClick(bool List, bool Preview)
{
    // The query is built and opened again on every press, so choices changed since the last print
    // are taken into account. In manual mode the caller's dataset is used as it stands.
    if (LabelMode == lmAuto) {
        SetupSDSForPrint();
        LabelDS = LabelSDS.get();
    }
    QString layout;
    if (List) {
        // The record list has one fixed template in the standard report folder and does not depend
        // on the chosen label layout.
        layout = StandardReportDirectory + SRecordListTemplate;
    } else {
        layout = !SelectedLayout().isEmpty() ? SelectedLayout() : FileNameSave;
        if (layout.isEmpty())
            throw Exception(SNoTypeSelected);
    }
    std::shared_ptr<IReportPackReport> report = CreateReport();
    report->SetTemplateFileName(layout);
    report->LoadTemplate();
    if (List)
        report->CreateAutoHeader(SRecordListHeader, QString(), QString());
    // Can happen in manual mode, when RunLabel was given no dataset; it has to be caught before
    // the pointer is dereferenced below.
    if (!LabelDS)
        throw Exception(SNoTypeSelected);

    // The records, each on as many label positions as the options ask, the first positions of
    // the sheet left empty.
    const bool currentOnly = LabelMode == lmManual && CurrentRecordOnly->isChecked();
    LabelRunOptions options;
    options.startAt = StartAtLabel->value();
    options.repeat = RepeatCount->value();
    options.useQuantity = UseLabelQuantity->isChecked();
    StartAt = options.startAt;
    // The starting label counts from 1, so a start at label 4 leaves 3 positions empty and a start
    // at 1 leaves none.
    SkippedSoFar = StartAt - 1;
    const QList<int> sequence =
        LabelSequence(LabelQuantities(*LabelDS, options.useQuantity, currentOnly), options);
    // The report prints from this separate row set, built from the records, the sequence and the
    // fields that the layout names. It is owned by this method and must stay alive until the
    // report has let go of it.
    std::unique_ptr<TClientDataSet> rows =
        LabelRows(*LabelDS, sequence, LayoutFieldNames(layout), currentOnly);

    report->SetDataSet(rows.get());
    // The job's name is the document's: a PDF of it is offered under that name, not under the
    // name of whatever the printer printed before.
    const QString jobName = List ? SRecordListHeader : QFileInfo(layout).completeBaseName();
    report->SetDocumentName(jobName);
    const QString titleBefore = Printer()->Title();
    // Puts the old title back however the method ends, including by an exception from Print. The
    // title is captured by value because the printer's own title is about to change.
    const auto restoreTitle = qScopeGuard([titleBefore] { Printer()->SetTitle(titleBefore); });
    Printer()->SetTitle(jobName);
    // Preview and printing share the same Print call; the device type decides where the output
    // goes.
    report->SetDeviceType(Preview ? QStringLiteral("Screen") : QStringLiteral("Printer"));
    if (Preview)
        report->SetStandardPreview();
    report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    report->SetShowPrintDialog(true);
    // The copies and their order go with the printer for this job only.
    QPrinter *printer = Printer()->QtPrinter();
    const int copies = printer->copyCount();
    const bool collate = printer->collateCopies();
    // The printer is shared by the whole program. Without this guard, the copies and collation of
    // this job would carry over to whatever is printed next, also when printing fails.
    const auto restore = qScopeGuard([printer, copies, collate] {
        printer->setCopyCount(copies);
        printer->setCollateCopies(collate);
    });
    printer->setCopyCount(Copies->value());
    // The box can still be checked while it is disabled, so the number of copies is tested again:
    // one copy is printed uncollated whatever the box says.
    printer->setCollateCopies(Copies->value() > 1 && Collated->isChecked());
    report->Print();
    // Detaches the rows before the method ends, as they are destroyed with it while the report may
    // be held elsewhere.
    report->SetDataSet(nullptr);
    // A manual run is finished once it has been sent to the printer. After a preview, and in
    // automatic mode, the form stays open so that the user can adjust the options and print again.
    if (LabelMode == lmManual && !Preview) {
        if (Modal())
            SetModalResult(mrOk);
        else
            Close();
    }
}

// Opens the chosen layout in the designer with the wizard's query behind it, so that its fields
// are at hand while editing. For a custom source with no query selected, SetupSDSForPrint raises
// an exception before the designer opens.
void TCustYvqLabelWizardForm::LayoutEditClick()
{
    const QString layout = SelectedLayout();
    if (layout.isEmpty())
        return;
    SetupSDSForPrint();
    std::shared_ptr<IReportPackReport> report = CreateReport();
    report->SetTemplateFileName(layout);
    report->LoadTemplate();
    report->SetDataSet(LabelSDS.get());
    TRBDesignRequest request;
    request.Action = raEdit;
    request.ReportFile = layout;
    // Hands over the report that is already loaded and bound to LabelSDS, so the designer works on
    // that object with its data attached.
    request.UseThisReport = report;
    request.Caption = SDesignerCaption;
    request.DesignerCaption = SDesignerCaption;
    request.DatabaseName = reportlauncher::ReportDatabaseName;
    // Reads the folders again when the method is left, also by an exception, because the designer
    // may have saved layouts under new names.
    const auto reread = qScopeGuard([this] { RefreshLists(); });
    ReportPackEngine().OpenDesigner(request);
}

void TCustYvqLabelWizardForm::LayoutUpdateClick()
{
    RefreshLists();
}

// Picks the builder that carries the requirements for this kind of query. It raises an exception
// instead of returning null, so callers can use the result without a test; the form keeps
// ownership.
framework::IEntryQueryBuilder *TCustYvqLabelWizardForm::builderFor(labels::LabelSource Source)
{
    framework::IEntryQueryBuilder *builder =
        Source == LabelSource::Member      ? MemberQueryBuilder.get()
        : Source == LabelSource::Directory ? DirectoryQueryBuilder.get()
                                           : CustomQueryBuilder.get();
    if (!builder)
        throw Exception(custmain::SFeatureNotEnabled);
    return builder;
}

void TCustYvqLabelWizardForm::QueryNewClick()
{
    const LabelSource source = QueryNewType->currentIndex() == 1   ? LabelSource::Directory
                               : QueryNewType->currentIndex() == 2 ? LabelSource::CustomQuery
                                                                   : LabelSource::Member;
    // An empty name asks for a new query. The result is taken as the path of the saved file, and
    // an empty result leaves the selection to RefreshLists.
    const QString saved = builderFor(source)->Activate(QString());
    RefreshLists();
    if (saved.isEmpty())
        return;
    // The list holds bare file names, so the folder is cut off before searching. This has to
    // follow RefreshLists, since the new file is not in the list before that.
    const QList<QListWidgetItem *> items =
        QueryList->findItems(QFileInfo(saved).fileName(), Qt::MatchFixedString);
    if (!items.isEmpty())
        QueryList->setCurrentItem(items.first());
}

// Reads the SQL through the custom builder just to find out which kind of query it is. A directory
// query, for example, is then opened by the directory builder, so that its required address
// columns apply.
void TCustYvqLabelWizardForm::QueryEditClick()
{
    const QString file = SelectedQuery();
    if (file.isEmpty())
        return;
    // The file's tables say which builder edits it.
    CustomQueryBuilder->SetFileName(file);
    CustomSQLText = CustomQueryBuilder->GetSQLText();
    const LabelSource source = LabelQueryTableSource(CustomSQLText);
    builderFor(source)->Activate(file);
    RefreshLists();
}
