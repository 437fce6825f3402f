/*
 * Builds the tab pages that link codes to roles, one panel per level, and writes each change to
 * the database at once. A panel works in one of two modes: with a code grid, where the link grid
 * shows the roles of the selected code, or without one, where the link grid lists rows across
 * codes and a picker supplies the code for a new link. Setup fills a panel and ends by announcing
 * the current code through OnCurrentCodeChanged. In a nested tab that call sets up the second
 * level with the first level's code as its parent.
 */
#include "shell/security/SecurityCodeTabs.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridTitles.h"
#include "shell/core/FrameCommandRules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace security;

namespace {

// Marks the checkbox cells of a link grid, so that flagChanged can tell them from the text cells.
constexpr int codeTabLinkRole = Qt::UserRole;
// Kept on the code cell of a link row: the parent code has no column of its own but is part of the
// link passed on when the row is deleted or its flag changes.
constexpr int codeTabParentRole = Qt::UserRole + 1;

// Gives an empty string when there is no current row (-1) or the cell holds no item, so callers
// need no check of their own.
QString codeTabText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = row >= 0 ? grid->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

} // namespace

QTableWidget *SecurityGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops typing into cells only; the checkboxes of a link grid still react, as they depend
    // on the item flags.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    FitSectionsToTitles(grid->horizontalHeader());
    return grid;
}

// Level is a reference, so the description passed in must outlive the panel. The database comes as
// a function that is called for each access. The grids stay empty until Setup runs.
TCodeRoleLevelPanel::TCodeRoleLevelPanel(const CodeRoleLevel &level,
                                         std::function<fb::Attachment &()> database,
                                         QWidget *parent)
    : QWidget(parent), Level(level), m_database(std::move(database))
{
    const QString stem = QLatin1String(level.name);
    setObjectName(stem + QStringLiteral("Panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Box = new QGroupBox(QLatin1String(level.caption), this);
    outer->addWidget(Box);
    auto *layout = new QHBoxLayout(Box);
    CodeGrid = SecurityGrid(Box, stem + QStringLiteral("CodeGrid"),
                            {QStringLiteral("Code"), QStringLiteral("Description")});
    QStringList linkHeaders{QStringLiteral("Code"), QStringLiteral("Role")};
    if (level.flagColumn)
        linkHeaders << QStringLiteral("Available");
    LinkGrid = SecurityGrid(Box, stem + QStringLiteral("LinkGrid"), linkHeaders);
    auto *left = new QVBoxLayout;
    left->addWidget(CodeGrid, 1);
    // Created for every level, so that Setup can set its visibility without a null check. Where
    // codes cannot be added it is left out of the layout and stays hidden.
    NewCodeButton = new QPushButton(QStringLiteral("New Code"), Box);
    NewCodeButton->setObjectName(stem + QStringLiteral("NewCodeBtn"));
    NewCodeButton->setVisible(false);
    if (level.newCodes)
        left->addWidget(NewCodeButton, 0, Qt::AlignLeft);
    layout->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(LinkGrid, 1);
    auto *pickers = new QHBoxLayout;
    CodePicker = new QComboBox(Box);
    CodePicker->setObjectName(stem + QStringLiteral("CodePicker"));
    // A level without a code table also accepts a typed code.
    CodePicker->setEditable(!level.codeTable);
    CodePicker->setMinimumWidth(120);
    RolePicker = new QComboBox(Box);
    RolePicker->setObjectName(stem + QStringLiteral("RolePicker"));
    RolePicker->setMinimumWidth(120);
    AddButton = new QPushButton(QStringLiteral("Add"), Box);
    AddButton->setObjectName(stem + QStringLiteral("AddBtn"));
    DeleteButton = new QPushButton(QStringLiteral("Delete"), Box);
    DeleteButton->setObjectName(stem + QStringLiteral("DeleteBtn"));
    pickers->addWidget(CodePicker);
    pickers->addWidget(RolePicker);
    pickers->addWidget(AddButton);
    pickers->addWidget(DeleteButton);
    pickers->addStretch();
    right->addLayout(pickers);
    layout->addLayout(right, 1);

    connect(CodeGrid, &QTableWidget::itemSelectionChanged, this, [this] {
        RunGuarded(this, [this] {
            reloadLinks();
            if (OnCurrentCodeChanged)
                OnCurrentCodeChanged();
        });
    });
    // Without a code grid the current code is that of the selected link row, so moving between
    // link rows can change it. With a code grid it cannot, and listeners are left alone.
    connect(LinkGrid, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!hasCodeGrid() && OnCurrentCodeChanged)
            RunGuarded(this, [this] { OnCurrentCodeChanged(); });
    });
    connect(LinkGrid, &QTableWidget::cellChanged, this,
            [this](int row, int column) { RunGuarded(this, [&] { flagChanged(row, column); }); });
    connect(NewCodeButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { NewCode(); }); });
    connect(AddButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { AddLink(); }); });
    connect(DeleteButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DeleteLink(); }); });
}

// Decides where the current code comes from, which widgets are visible and how the links are
// filtered. The answer depends on m_oneRole, so Setup assigns that first.
bool TCodeRoleLevelPanel::hasCodeGrid() const
{
    return Level.codeTable && m_oneRole.isEmpty();
}

void TCodeRoleLevelPanel::Setup(const QString &oneRole, const QStringList &roles,
                                const QString &parent)
{
    m_oneRole = oneRole;
    m_roles = roles;
    m_parent = parent;
    {
        // Clearing and refilling the code grid would otherwise reload the links for passing
        // selections. They are loaded once, after the final row is selected.
        const QSignalBlocker blockCodes(CodeGrid);
        // The three earlier choices are read before the widgets are cleared, which would lose
        // them.
        const QString keepCode = codeTabText(CodeGrid, CodeGrid->currentRow(), 0);
        const QString keepRole = RolePicker->currentText();
        const QString keepPick = CodePicker->currentText();
        RolePicker->clear();
        RolePicker->addItems(roles);
        RolePicker->setCurrentIndex(std::max(0, RolePicker->findText(keepRole)));

        // A level below another has no codes while no parent is chosen: the query is skipped and
        // the lists end up empty.
        const bool parentMissing = Level.parentColumn && parent.isEmpty();
        const std::vector<CodeEntry> codes =
            parentMissing ? std::vector<CodeEntry>{} : ListCodes(m_database(), Level, parent);
        CodePicker->clear();
        for (const CodeEntry &code : codes)
            CodePicker->addItem(code.code);
        // An editable picker keeps its text even if the code is not listed; a fixed one falls back
        // to its first entry when findText returns -1.
        if (CodePicker->isEditable())
            CodePicker->setEditText(keepPick);
        else
            CodePicker->setCurrentIndex(std::max(0, CodePicker->findText(keepPick)));

        CodeGrid->setVisible(hasCodeGrid());
        CodeGrid->setRowCount(0);
        if (hasCodeGrid()) {
            CodeGrid->setRowCount(int(codes.size()));
            // Starts on the first row and moves to the earlier code if it is still there: with A,
            // B, C and B kept, row 1 is selected; with B gone, row 0. An empty list gives -1 and
            // selects nothing.
            int select = codes.empty() ? -1 : 0;
            for (int i = 0; i < int(codes.size()); ++i) {
                CodeGrid->setItem(i, 0, new QTableWidgetItem(codes[size_t(i)].code));
                CodeGrid->setItem(i, 1, new QTableWidgetItem(codes[size_t(i)].description));
                if (codes[size_t(i)].code == keepCode)
                    select = i;
            }
            if (select >= 0)
                CodeGrid->selectRow(select);
        }
    }
    CodePicker->setVisible(!hasCodeGrid());
    NewCodeButton->setVisible(Level.newCodes && hasCodeGrid());
    RolePicker->setVisible(m_oneRole.isEmpty());
    // With a code grid the link rows belong to the selected code, so the column would only repeat
    // it. It is hidden, not removed, because DeleteLink and flagChanged still read the code from
    // it.
    LinkGrid->setColumnHidden(0, hasCodeGrid());
    reloadLinks();
    // The code grid's signals were blocked during the refill, so listeners are told here, also
    // when no code is current.
    if (OnCurrentCodeChanged)
        OnCurrentCodeChanged();
}

QString TCodeRoleLevelPanel::CurrentCode() const
{
    if (hasCodeGrid())
        return codeTabText(CodeGrid, CodeGrid->currentRow(), 0);
    return codeTabText(LinkGrid, LinkGrid->currentRow(), 0);
}

void TCodeRoleLevelPanel::reloadLinks()
{
    // While this is set, flagChanged ignores the checkboxes filled in below, which would otherwise
    // be written back as if the user had changed them. The rollback resets it on the early returns
    // too.
    const QScopedValueRollback filling(m_filling, true);
    const QSignalBlocker blockLinks(LinkGrid);
    LinkGrid->setRowCount(0);
    CodeRoleFilter filter;
    if (hasCodeGrid()) {
        filter.code = CurrentCode();
        // No selected code means no links; the grid was emptied above and stays so.
        if (filter.code.isEmpty())
            return;
    } else {
        filter.allCodes = true;
    }
    filter.role = m_oneRole;
    // Processes show only the chosen role's rows; the code lists show "DEFAULT"'s as well.
    filter.withDefault = Level.codeTable != nullptr;
    filter.parent = m_parent;
    if (Level.parentColumn && m_parent.isEmpty())
        return;
    const std::vector<CodeRoleLink> links = ListLinks(m_database(), Level, filter);
    LinkGrid->setRowCount(int(links.size()));
    for (int i = 0; i < int(links.size()); ++i) {
        const CodeRoleLink &link = links[size_t(i)];
        auto *code = new QTableWidgetItem(link.code);
        code->setData(codeTabParentRole, link.parent);
        LinkGrid->setItem(i, 0, code);
        LinkGrid->setItem(i, 1, new QTableWidgetItem(link.role));
        if (Level.flagColumn) {
            auto *flag = new QTableWidgetItem;
            flag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            flag->setCheckState(link.flag ? Qt::Checked : Qt::Unchecked);
            flag->setData(codeTabLinkRole, true);
            LinkGrid->setItem(i, 2, flag);
        }
    }
    // Signals are still blocked, so this selection is not announced. Setup and the code grid's
    // handler call OnCurrentCodeChanged themselves after the reload.
    if (!links.empty())
        LinkGrid->selectRow(0);
}

void TCodeRoleLevelPanel::AddLink()
{
    CodeRoleLink link;
    // Only a typed code is trimmed. A listed one is taken unchanged: it can be a single space, the
    // form NewCode looks for after a blank entry, and trimming would make it empty and have it
    // refused below.
    if (hasCodeGrid())
        link.code = CurrentCode();
    else
        link.code = CodePicker->isEditable() ? CodePicker->currentText().trimmed()
                                             : CodePicker->currentText();
    link.role = m_oneRole.isEmpty() ? RolePicker->currentText() : m_oneRole;
    link.parent = m_parent;
    if (link.code.isEmpty() || link.role.isEmpty() || (Level.parentColumn && link.parent.isEmpty()))
        throw Exception(msg::SChooseCodeAndRole);
    AddLinks(m_database(), Level, {link});
    reloadLinks();
    // reloadLinks has put the selection on the first row; this moves it to the new link. The
    // parent is not compared, since the rows were already requested for m_parent.
    for (int row = 0; row < LinkGrid->rowCount(); ++row)
        if (codeTabText(LinkGrid, row, 0) == link.code &&
            codeTabText(LinkGrid, row, 1) == link.role)
            LinkGrid->selectRow(row);
}

void TCodeRoleLevelPanel::NewCode()
{
    QString code;
    QString description;
    const QString caption = QLatin1String(Level.caption);
    // Cancelling either prompt adds nothing.
    if (!InputQuery(caption, QStringLiteral("Code:"), code) ||
        !InputQuery(caption, QStringLiteral("Description:"), description))
        return;
    AddCode(m_database(), Level, code, description);
    Setup(m_oneRole, m_roles, m_parent);
    // The new row is looked up by the trimmed code, or by a single space for a blank entry: " N1 "
    // is searched as "N1". If no row matches, the selection Setup restored stays.
    const QString stored = code.trimmed().isEmpty() ? QStringLiteral(" ") : code.trimmed();
    for (int row = 0; row < CodeGrid->rowCount(); ++row)
        if (codeTabText(CodeGrid, row, 0) == stored)
            CodeGrid->selectRow(row);
}

void TCodeRoleLevelPanel::DeleteLink()
{
    const int row = LinkGrid->currentRow();
    if (row < 0 || !LinkGrid->item(row, 0))
        return;
    if (MessageDlg(framecmd::SConfirmDeletion, mtConfirmation, mbOKCancel) != mrOk)
        return;
    // The link is built from the row itself, including the parent stored on its code cell, so it
    // names exactly what the user confirmed.
    const CodeRoleLink link{codeTabText(LinkGrid, row, 0), codeTabText(LinkGrid, row, 1),
                            LinkGrid->item(row, 0)->data(codeTabParentRole).toString()};
    DeleteLinks(m_database(), Level, {link});
    reloadLinks();
}

void TCodeRoleLevelPanel::flagChanged(int row, int column)
{
    QTableWidgetItem *item = LinkGrid->item(row, column);
    // cellChanged also reports text cells and rows being filled; only a checkbox changed outside a
    // reload goes on to the database.
    if (m_filling || !item || !item->data(codeTabLinkRole).toBool())
        return;
    const CodeRoleLink link{codeTabText(LinkGrid, row, 0), codeTabText(LinkGrid, row, 1),
                            LinkGrid->item(row, 0)->data(codeTabParentRole).toString()};
    SetLinkFlag(m_database(), Level, link, item->checkState() == Qt::Checked);
}

// Tab and each panel's Level refer into the given tab, which must therefore outlive the page.
TCodeRoleTabPage::TCodeRoleTabPage(const CodeRoleTab &tab,
                                   std::function<fb::Attachment &()> database, QWidget *parent)
    : QWidget(parent), Tab(tab)
{
    auto *layout = new QVBoxLayout(this);
    for (const CodeRoleLevel &level : tab.levels) {
        auto *panel = new TCodeRoleLevelPanel(level, database, this);
        layout->addWidget(panel, 1);
        Levels.push_back(panel);
    }
    // Whenever the first level announces its current code, the second is set up again with that
    // code as parent, so a new selection above refreshes both lists below.
    if (tab.nested && Levels.size() == 2) {
        Levels[0]->OnCurrentCodeChanged = [this] {
            Levels[1]->Setup(m_oneRole, m_roles, Levels[0]->CurrentCode());
        };
    }
}

void TCodeRoleTabPage::Setup(const QString &oneRole, const QStringList &roles)
{
    // Both fields are assigned before the first level is set up, because in a nested tab that call
    // already reaches the second level through the callback, which reads them. The tab must have
    // at least one level.
    m_oneRole = oneRole;
    m_roles = roles;
    Levels[0]->Setup(oneRole, roles);
    // A nested second level has been set up by the callback; doing it here again would pass an
    // empty parent and clear it.
    if (!Tab.nested)
        for (size_t i = 1; i < Levels.size(); ++i)
            Levels[i]->Setup(oneRole, roles);
}
