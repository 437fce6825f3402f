#pragma once

// The report writer's designer on a report-pack report (".rtm"): the layout surface with its
// Page Designer, and a data tree of what the report may read: the report's own statement (or
// the rows its caller gives), and the program's ready-made data sets with their pipelines.

#include "framework/core/ReportServices.h"
#include "platform/ui/Forms.h"
#include "reportwriter/frmKzwDesign.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TKzwLayout;

namespace reportpack {

class TkzwPackReport;

namespace designer_messages {
inline const QString SReportDataView = QStringLiteral("Report Data View");
inline const QString SGivenRows = QStringLiteral("Report Rows");
} // namespace designer_messages

/// "Design Report": one report-pack report on the report writer's layout surface. The window
/// edits the report it is given; the close query asks to save a changed report.
class TfrmKzwPackDesigner : public TForm
{
    Q_OBJECT

public:
    explicit TfrmKzwPackDesigner(QWidget *AOwner = nullptr);
    ~TfrmKzwPackDesigner() override;

    /// The report (kept alive by the window) and its design request: caption, file, callbacks,
    /// the database the data tree reads.
    void SetReport(std::shared_ptr<IReportPackReport> report, const TRBDesignRequest &request);
    TkzwPackReport *PackReport() const;
    QString FileName() const { return m_fileName; }

    /// Shows (0 arrange, 1 place, 2 customise) or closes (-2) the Page Designer; its field list
    /// holds the columns of the data the report reads.
    void SetDesigner(int mode);
    TfrmKzwDesign *Designer() const { return m_designer; }
    /// Places the Page Designer's chosen fields at a point of the page.
    void DropFieldsAt(const QPoint &at);
    /// The tree entry of the data the report reads now; empty for none.
    QString currentData() const;
    /// The columns of the data the report reads now.
    QStringList Fields() const { return m_fields; }
    /// Makes the data of a tree entry the report's: SReportDataView (the report's statement) or
    /// a ready-made data set's description. False (after the failure is shown) when its columns
    /// cannot be read.
    bool UseData(const QString &name);
    /// Writes the surface into the report and saves it to its file (Save As without one).
    bool Save();
    /// Asks for a file, saves the report there and tells the request's SavedAs.
    bool SaveAs();
    /// The report on the screen (its statement's parameters unset).
    void Preview();

    QTreeWidget *tvData;
    TKzwLayout *kzwLayout;
    QAction *actSave, *actSaveAs, *actPreview, *actPageDesigner, *actUseData, *actClose;

protected:
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadTree();
    void loadBranch(QTreeWidgetItem *item);
    /// The columns of a tree entry; raises the data side's failures.
    QStringList fieldsOf(const QString &name) const;
    void refreshFieldList();
    void showFailure(const std::exception &error) const;
    QString databaseName() const;
    void writeBack();

    std::shared_ptr<IReportPackReport> m_report;
    TRBDesignRequest m_request;
    QString m_fileName;
    QStringList m_fields;
    /// The report's own statement while another data is chosen, to come back to.
    QStringList m_ownSQL, m_ownParams;
    QPointer<TfrmKzwDesign> m_designer;
};

} // namespace reportpack
