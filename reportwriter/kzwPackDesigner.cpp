/*
 * Runs the design window for a pack report: a data tree on the left, the page (kzwLayout) on the
 * right and a separate tool window made on demand. SetReport has to come first, since the data,
 * saving and preview methods work on the report it stores. Edits on the page stay in kzwLayout
 * until writeBack moves them into the report, which Save, SaveAs, Preview and the close query do
 * before anything else. The choice of data takes another path: UseData writes it straight into the
 * report and refreshes m_fields, the column list shared by the page and the tool window. A data
 * view's own SQL is parked in m_ownSQL and m_ownParams while a ready-made set is in use.
 */
#include "reportwriter/kzwPackDesigner.h"

#include "controls/core/DpiScaling.h"
#include "data/core/NoBDE.h"
#include "framework/core/ReportDataView.h"
#include "framework/core/ReportLauncherRules.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/frmKzwDesign.h"
#include "reportwriter/kzwLayout.h"
#include "reportwriter/kzwReportPack.h"

#include <QAction>
#include <QDropEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reportpack {

using namespace designer_messages;

namespace {

/// Tree entries: a data the report may read (top level), a pipeline of a ready-made set, a
/// column.
enum { DataItem = QTreeWidgetItem::UserType, PipelineItem, FieldItem };

// Unscaled; UseData passes it through ScaleInteger when it adds the group header.
constexpr int GroupHeaderHeight = 48;

/// The master column a ready-made set's detail links to: the first parameter of its detail
/// statement, as the master names it.
QString linkColumn(const output::TemplateDataSet &set, const QStringList &masterFields)
{
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_$]*)"));
    // For a detail statement with "where OrderNo = :orderno" the capture is "orderno", and a
    // master column "ORDERNO" is returned in that spelling. Later parameters are not looked at.
    const QRegularExpressionMatch match = parameter.match(set.DetailSQL);
    if (!match.hasMatch())
        return QString();
    for (const QString &field : masterFields)
        if (field.compare(match.captured(1), Qt::CaseInsensitive) == 0)
            return field;
    // An empty result tells UseData to add no group.
    return QString();
}

} // namespace

TfrmKzwPackDesigner::TfrmKzwPackDesigner(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("frmKzwPackDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(ScaleInteger(1057), ScaleInteger(670));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbDesign"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto action = [this, toolbar](const QString &caption, const char *name) {
        QAction *made = toolbar->addAction(caption);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    actSave = action(QStringLiteral("&Save"), "actSave");
    actSaveAs = action(QStringLiteral("Save &As..."), "actSaveAs");
    toolbar->addSeparator();
    actPageDesigner = action(QStringLiteral("Page &Designer"), "actPageDesigner");
    actUseData = action(QStringLiteral("&Use Data"), "actUseData");
    actPreview = action(QStringLiteral("Pre&view"), "actPreview");
    toolbar->addSeparator();
    actClose = action(QStringLiteral("&Close"), "actClose");
    actSave->setShortcut(QKeySequence::Save);
    layout->addWidget(toolbar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    tvData = new QTreeWidget(splitter);
    tvData->setObjectName(QStringLiteral("tvData"));
    tvData->setHeaderLabel(QStringLiteral("Data"));
    kzwLayout = new TKzwLayout(splitter);
    kzwLayout->setObjectName(QStringLiteral("kzwLayout"));
    kzwLayout->SetGrid(kzwGridNone);
    splitter->addWidget(tvData);
    splitter->addWidget(kzwLayout);
    // Index 1 is kzwLayout, so the page takes the extra width when the window grows. This depends
    // on the order of the two addWidget calls above.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ScaleInteger(220), ScaleInteger(830)});
    layout->addWidget(splitter, 1);

    connect(actSave, &QAction::triggered, this, [this] { Save(); });
    connect(actSaveAs, &QAction::triggered, this, [this] { SaveAs(); });
    connect(actPageDesigner, &QAction::triggered, this, [this] { SetDesigner(1); });
    connect(actPreview, &QAction::triggered, this, [this] { Preview(); });
    connect(actClose, &QAction::triggered, this, [this] { close(); });
    connect(actUseData, &QAction::triggered, this, [this] {
        QTreeWidgetItem *item = tvData->currentItem();
        // Climbs to the top-level entry, so the action also works with a pipeline or a column
        // selected and uses the data it belongs to.
        while (item && item->parent())
            item = item->parent();
        if (item)
            UseData(item->text(0));
    });
    connect(tvData, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { loadBranch(item); });
    connect(tvData, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Pipelines and columns are ignored here; a double click on them must not switch the
        // report's data.
        if (item->type() == DataItem)
            UseData(item->text(0));
    });

    kzwLayout->OnModifyReport = [this](TKzwLayout *) {
        if (m_report)
            m_report->SetModified(true);
    };
    // The page asks for columns when it needs them, so it gets the current m_fields without being
    // told of a change.
    kzwLayout->OnRequestFields = [this](int, QStringList &list) { list = m_fields; };
    kzwLayout->OnShowDesigner = [this](int page) { SetDesigner(page); };
    kzwLayout->OnSelectionChange = [this](int count, TKzwControl *control) {
        // The selection can change while no tool window is open; SetDesigner passes the current
        // selection on when it shows one.
        if (!m_designer)
            return;
        // A placement disarms the tool: the Pointer is down again.
        if (kzwLayout->PlaceTool == kzwToolNone && m_designer->PlaceSender) {
            m_designer->PlaceSender = nullptr;
            m_designer->ToolButtons.first()->setChecked(true);
        }
        m_designer->SetSelectedCount(count);
        m_designer->SetSelectedObject(control);
        m_designer->LoadNames();
    };
    // The page accepts drops, but this window handles them, in eventFilter.
    kzwLayout->pntPage->setAcceptDrops(true);
    kzwLayout->pntPage->installEventFilter(this);
}

TfrmKzwPackDesigner::~TfrmKzwPackDesigner()
{
    // The tool window was built on kzwLayout, so it goes first, while kzwLayout still exists.
    // Child widgets are only destroyed after this body, and deleting null does nothing.
    delete m_designer.data();
}

TkzwPackReport *TfrmKzwPackDesigner::PackReport() const
{
    // Null when there is no report, or when it is of another kind.
    return dynamic_cast<TkzwPackReport *>(m_report.get());
}

QString TfrmKzwPackDesigner::currentData() const
{
    const TkzwPackReport *pack = PackReport();
    const TkzwReport *layout = pack ? pack->Report() : nullptr;
    if (!layout)
        return QString();
    // The order decides when several sources are present: a ready-made set wins over the report's
    // own SQL, and that over the rows handed in. UseData relies on this and clears
    // DataViewTemplate to bring the others back into effect.
    return !layout->DataViewTemplate.isEmpty() ? layout->DataViewTemplate
           : !layout->DataViewSQL.isEmpty()    ? SReportDataView
           : pack->DataSet()                   ? SGivenRows
                                               : QString();
}

QString TfrmKzwPackDesigner::databaseName() const
{
    return m_request.DatabaseName.isEmpty() ? reportlauncher::ReportDatabaseName
                                            : m_request.DatabaseName;
}

void TfrmKzwPackDesigner::SetReport(std::shared_ptr<IReportPackReport> report,
                                    const TRBDesignRequest &request)
{
    m_report = std::move(report);
    m_request = request;
    // Only an edit has a file to write back to. For other actions the name stays empty, which
    // makes the first Save ask for one.
    m_fileName = request.Action == raEdit ? request.ReportFile : QString();
    SetCaption(!request.Caption.isEmpty()
                   ? request.Caption
                   : reportlauncher::DesignReportCaption +
                         (m_fileName.isEmpty() ? reportlauncher::UntitledReport : m_fileName));
    TkzwPackReport *pack = PackReport();
    TkzwReport *layout = pack ? pack->Report() : nullptr;
    if (!layout)
        throw Exception(messages::SNoTemplate);
    kzwLayout->SetReport(layout);
    // With the flag down, writeBack leaves the report alone until the page is changed.
    kzwLayout->IsChanged = false;
    loadTree();
    const QString current = currentData();
    if (current.isEmpty())
        return;
    // Columns that cannot be read are reported, but the report stays open for design.
    try {
        m_fields = fieldsOf(current);
    } catch (const std::exception &error) {
        showFailure(error);
    }
}

void TfrmKzwPackDesigner::loadTree()
{
    // Deletes every entry, so no item pointer may be kept across a call, and branches opened
    // before have to be filled again.
    tvData->clear();
    const TkzwPackReport *pack = PackReport();
    const TkzwReport *layout = pack->Report();
    const auto add = [this](const QString &text) {
        auto *item = new QTreeWidgetItem(tvData, QStringList{text}, DataItem);
        // Shows the expand arrow on an entry without children. The columns are then read by
        // loadBranch at the first opening, not for every set at once.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return item;
    };
    // Parked SQL counts too, so the report's own data view stays on offer while a ready-made set
    // is in use.
    if (!layout->DataViewSQL.isEmpty() || !m_ownSQL.isEmpty())
        add(SReportDataView);
    if (pack->DataSet())
        add(SGivenRows);
    for (const QString &name : output::TemplateDataSetNames())
        add(name);
    // The data the report reads stands out.
    const QString current = currentData();
    for (int i = 0; i < tvData->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvData->topLevelItem(i);
        QFont font = item->font(0);
        font.setBold(item->text(0) == current);
        item->setFont(0, font);
    }
}

void TfrmKzwPackDesigner::loadBranch(QTreeWidgetItem *item)
{
    // A filled branch is not read again. After a failed read the branch is still empty, because
    // the columns are fetched before any child is made, so opening it again retries.
    if (item->type() != DataItem || item->childCount() > 0)
        return;
    const QString name = item->text(0);
    try {
        const output::TemplateDataSet *set = output::FindTemplateDataSet(name);
        // Data without a detail gets a flat list of columns. Otherwise the master's columns sit
        // under its pipeline, followed by the detail as a nested pipeline.
        if (!set || set->DetailName.isEmpty()) {
            for (const QString &field : fieldsOf(name))
                new QTreeWidgetItem(item, QStringList{field}, FieldItem);
            return;
        }
        const output::TemplateDataFields fields =
            output::TemplateDataSetFields(databaseName(), name);
        auto *master = new QTreeWidgetItem(item, QStringList{set->MasterName}, PipelineItem);
        for (const QString &field : fields.Master)
            new QTreeWidgetItem(master, QStringList{field}, FieldItem);
        auto *detail = new QTreeWidgetItem(master, QStringList{set->DetailName}, PipelineItem);
        for (const QString &field : fields.Detail)
            new QTreeWidgetItem(detail, QStringList{field}, FieldItem);
    } catch (const std::exception &error) {
        showFailure(error);
    }
}

QStringList TfrmKzwPackDesigner::fieldsOf(const QString &name) const
{
    const TkzwPackReport *pack = PackReport();
    QStringList fields;
    if (name == SGivenRows) {
        if (TDataSet *rows = pack->DataSet())
            for (const TField *field : rows->Fields())
                fields << field->FieldName();
        return fields;
    }
    if (name == SReportDataView) {
        // The report's SQL comes first and the parked SQL second, so the columns can be listed
        // whichever data is in use.
        const QStringList sql =
            pack->Report()->DataViewSQL.isEmpty() ? m_ownSQL : pack->Report()->DataViewSQL;
        if (sql.isEmpty())
            return fields;
        // The statement's parameters stay unset: they only restrict rows.
        output::TdaBDEDataSet statement;
        statement.SetDatabase(output::TdaBDESession::GetDefaultDatabase(databaseName()));
        return statement.GetFieldNamesForSQL(sql.join(u'\n'));
    }
    const output::TemplateDataFields joined = output::TemplateDataSetFields(databaseName(), name);
    // The master's columns come first, and nothing here removes a name that occurs in both lists.
    return joined.Master + joined.Detail;
}

bool TfrmKzwPackDesigner::UseData(const QString &name)
{
    QStringList fields;
    try {
        // Read into a local first: if this fails, m_fields, the report and the tree remain as they
        // were.
        fields = fieldsOf(name);
    } catch (const std::exception &error) {
        showFailure(error);
        return false;
    }
    m_fields = fields;
    refreshFieldList();
    // Choosing the data already in use refreshes the columns but does not mark the report as
    // modified.
    if (name == currentData())
        return true;
    TkzwReport *layout = PackReport()->Report();
    if (name == SReportDataView || name == SGivenRows) {
        // Parked SQL returns only into an empty place, so SQL already in the report is not
        // overwritten. The parameters travel with their statement.
        if (layout->DataViewSQL.isEmpty() && !m_ownSQL.isEmpty()) {
            layout->DataViewSQL = std::exchange(m_ownSQL, {});
            layout->DataViewParams = std::exchange(m_ownParams, {});
        }
        layout->DataViewTemplate.clear();
    } else {
        // Parks the report's SQL and leaves it empty there. When one ready-made set replaces
        // another, DataViewSQL is already empty, and the test keeps the parked statement from
        // being overwritten with nothing.
        if (!layout->DataViewSQL.isEmpty()) {
            m_ownSQL = std::exchange(layout->DataViewSQL, {});
            m_ownParams = std::exchange(layout->DataViewParams, {});
        }
        layout->DataViewTemplate = name;
        // A master with its details prints as a group per master row over the joined rows.
        const output::TemplateDataSet *set = output::FindTemplateDataSet(name);
        // In the joined list the master's columns stand in front, so a link name found on both
        // sides is taken from the master.
        const QString link =
            set && !set->DetailSQL.isEmpty() ? linkColumn(*set, fields) : QString();
        // The index is negative when no group header on this column exists. Without the test,
        // choosing the same set again later would add a second one.
        if (!link.isEmpty() && kzwLayout->GetSectionIndex(kzwGroup, kzwHeader, link) < 0)
            kzwLayout->AddSection(kzwGroup, kzwHeader, ScaleInteger(GroupHeaderHeight), link);
    }
    // The data was written directly into the report and not through writeBack, so the change is
    // flagged here.
    m_report->SetModified(true);
    loadTree();
    return true;
}

void TfrmKzwPackDesigner::refreshFieldList()
{
    // Nothing is lost without a tool window: m_fields is kept, and SetDesigner fills the list when
    // it opens one.
    if (!m_designer)
        return;
    m_designer->lstFields->clear();
    m_designer->lstFields->addItems(m_fields);
}

void TfrmKzwPackDesigner::SetDesigner(int mode)
{
    // -2 closes the tool window; other values are the page to show.
    if (mode == -2) {
        if (m_designer) {
            // Set before close(), so that the window can already see it while it handles the
            // closing.
            m_designer->IsClosing = true;
            m_designer->close();
        }
        return;
    }
    if (!m_designer) {
        m_designer = new TfrmKzwDesign(kzwLayout, this);
        // Closing deletes the window. A new one is built here whenever m_designer is null.
        m_designer->setAttribute(Qt::WA_DeleteOnClose);
        m_designer->move(mapToGlobal(QPoint(width() - m_designer->width() - 24, 80)));
    }
    m_designer->show();
    m_designer->ShowPage(mode);
    m_designer->SetSelectedCount(kzwLayout->SelectedCount());
    // Without a selection null is passed, so the tool window does not go on showing an earlier
    // control.
    m_designer->SetSelectedObject(kzwLayout->SelectedCount() > 0 ? kzwLayout->GetActiveControl()
                                                                 : nullptr);
    refreshFieldList();
}

void TfrmKzwPackDesigner::DropFieldsAt(const QPoint &at)
{
    if (!m_designer)
        return;
    const TKzwFieldDrop drop = m_designer->ChosenFields();
    if (drop.Fields.isEmpty())
        return;
    kzwLayout->DropFields(drop, at.x(), at.y());
    // The drop may have put new controls on the page, so the names are read again.
    m_designer->LoadNames();
}

void TfrmKzwPackDesigner::writeBack()
{
    if (!kzwLayout->IsChanged)
        return;
    // The flag is lowered only after SaveReport returns. If that throws, the edits still count as
    // unsaved and the next call tries again.
    kzwLayout->SaveReport();
    kzwLayout->IsChanged = false;
    m_report->SetModified(true);
}

bool TfrmKzwPackDesigner::Save()
{
    writeBack();
    if (m_fileName.isEmpty())
        return SaveAs();
    try {
        m_report->SaveToFile(m_fileName);
    } catch (const std::exception &error) {
        showFailure(error);
        return false;
    }
    return true;
}

bool TfrmKzwPackDesigner::SaveAs()
{
    // Does nothing when the call comes from Save, which has already lowered the flag.
    writeBack();
    const QString file = Prompts().chooseSaveFile(QStringLiteral("Save Report As"), m_fileName,
                                                  QStringLiteral("Reports (*.rtm);;All files (*)"));
    // An empty name means the dialog was cancelled; the caller sees this as not saved.
    if (file.isEmpty())
        return false;
    try {
        m_report->SaveToFile(file);
    } catch (const std::exception &error) {
        showFailure(error);
        return false;
    }
    // The new name is taken only once the file is written. After a failure, Save still goes to the
    // earlier file.
    m_fileName = file;
    SetCaption(reportlauncher::DesignReportCaption + file);
    if (m_request.SavedAs)
        m_request.SavedAs(file);
    return true;
}

void TfrmKzwPackDesigner::Preview()
{
    writeBack();
    // The preview borrows the report's device setting. It is put back below after a reported
    // failure too, so a preview does not alter what is saved later.
    const QString device = m_report->DeviceType();
    m_report->SetDeviceType(QStringLiteral("Screen"));
    try {
        m_report->Print();
    } catch (const std::exception &error) {
        showFailure(error);
    }
    m_report->SetDeviceType(device);
}

void TfrmKzwPackDesigner::showFailure(const std::exception &error) const
{
    // The program's own Exception carries its text as a QString; for other exceptions what() is
    // read as UTF-8.
    const auto *own = dynamic_cast<const Exception *>(&error);
    MessageDlg(own ? own->Message() : QString::fromUtf8(error.what()), mtError,
               TMsgDlgButtons(mbOK));
}

void TfrmKzwPackDesigner::FormCloseQuery(bool &CanClose)
{
    if (!m_report)
        return;
    // The page's edits must reach the report first, or the close query would judge it without
    // them.
    writeBack();
    try {
        CanClose = DesignerCloseQuery(
            *m_report, m_fileName, true,
            [this] {
                return Prompts().chooseSaveFile(QStringLiteral("Save Report As"), QString(),
                                                QStringLiteral("Reports (*.rtm);;All files (*)"));
            },
            m_request.SavedAs);
    } catch (const std::exception &error) {
        showFailure(error);
        // After a failure the window stays open, so the edits are not lost with it.
        CanClose = false;
    }
}

void TfrmKzwPackDesigner::FormClose(TCloseAction &Action)
{
    // The tool window works on kzwLayout and is closed before this form is freed.
    SetDesigner(-2);
    Action = caFree;
}

bool TfrmKzwPackDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The test for m_designer also guards the lambda below, which reads its field list.
    if (watched == kzwLayout->pntPage && m_designer) {
        const auto fromFields = [this](const QDropEvent *drop) {
            // Only drags that start in the tool window's field list are taken; others go on to the
            // base class.
            return drop->source() == m_designer->lstFields;
        };
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
            // both.
            auto *drag = static_cast<QDropEvent *>(event);
            if (fromFields(drag)) {
                // An enter event that is not accepted would keep Qt from delivering the moves and
                // the drop.
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (fromFields(drop)) {
                drop->acceptProposedAction();
                // The position is relative to pntPage, the watched widget, and is handed to
                // DropFields unchanged.
                DropFieldsAt(drop->position().toPoint());
                return true;
            }
        }
    }
    return TForm::eventFilter(watched, event);
}

} // namespace reportpack
