#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Forms.h"
#include "querytool/kqbQBE.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/frmKzwDesign.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QPlainTextEdit;
class QStackedWidget;
class TDataSet;
class TDataSource;
class TDBGrid;
class TKzwLayout;
class TMenuItem;
class TPopupMenu;
class TkqbMenu;
class TkqbPageControl;
class TkzwPreview;

enum TkzwWindowStyle { kzwStyleNormal, kzwStyleModal, kzwStyleChild };
/// The report window's tabs in their order, and the tab it opens on: the print variants open
/// "&Preview" and print, the record variants open "&Preview" too.
enum TkzwWindowTab {
    kzwTabQuery,
    kzwTabLayout,
    kzwTabCode,
    kzwTabPreview,
    kzwTabPreviewPrint,
    kzwTabRecord,
    kzwTabRecordPrint
};

namespace kzwreportdialog {
inline const QString SReportWizard = QStringLiteral("Report Wizard");
inline const QString SExecutingReport = QStringLiteral("Executing report...");
inline const QString SReady = QStringLiteral("Ready");
} // namespace kzwreportdialog

/// "Report Wizard": one stored report designed and run on four pages: the query designer
/// ("&Query"), the layout surface ("&Layout"), the SELECT text ("&SQL", what runs) and the result
/// as rows or pages ("&Preview"). It works on the report it is given (the dialog's copy).
class TfrmKzwReportDialog : public TForm
{
    Q_OBJECT

public:
    explicit TfrmKzwReportDialog(QWidget *AOwner = nullptr);
    ~TfrmKzwReportDialog() override;

    /// The working report: the query designer, the surface and the preview go over it.
    void SetReport(TkzwReport *report);
    TkzwReport *Report() const { return m_report; }
    /// Selects a tab and does the tab-change work (leaving the old tab, rebuilding the SQL,
    /// running the report on "&Preview").
    void ChangeTab(TkzwWindowTab tab);
    /// Applies the start tab once per opening (and prints for the print tabs).
    void ProcessTabs();
    /// After a page setup: page size, label mode, margin shift; the report runs again on
    /// "&Preview".
    void RefreshLayout();
    /// The report's page and label setup; on OK the layout is refreshed.
    void ReportSetup();
    void UpdateCaption();
    /// "Save as csv" / "Save as html" into `fileName`, then "File F was saved.".
    bool SaveGridAs(const QString &fileName, bool html);
    /// Shows the design window on that page.
    void SetDesigner(TfrmKzwDesign::TPage page);
    /// Hides the design window until the "&Layout" tab shows again.
    void HideDesigner();
    void CloseDesigner();
    TfrmKzwDesign *Designer() const { return m_designer; }
    /// Keys of the "&Layout" tab: true when the surface took it.
    bool LayoutKey(int key, Qt::KeyboardModifiers modifiers);
    /// Places the design window's chosen result columns at a point of the page, with its
    /// caption and calculation choices.
    void DropFieldsAt(const QPoint &at);
    /// The page label's text ("Ready", "Page n of m", "n records found").
    QString PageLabel() const;
    bool PageView() const;

    TkqbMenu *mnuMain;
    TkqbPageControl *tabMain;
    TkqbQueryEditor *kqbQueryEditor;
    TKzwLayout *kzwLayout = nullptr;
    QPlainTextEdit *memSQL;
    QStackedWidget *nbkPreview;
    TDBGrid *PreviewGrid;
    TkzwPreview *kzwPreview;
    TDataSource *DataSource1;
    TPopupMenu *ExportPopupMenu;
    TMenuItem *mnuCopySpreadsheet, *mnuOpenSpreadsheet, *mnuSaveCsv, *mnuSaveHtml, *mnuOpenSylk,
        *mnuAllowSelection;
    int NewTabIndex = 0;
    int OldTabIndex = 0;
    TkzwWindowTab WindowTab = kzwTabQuery;
    bool WindowTabbed = false;
    QString WindowCaption = kzwreportdialog::SReportWizard;
    TNotifyEvent WindowClosed, WindowActivate, WindowDeactivate, WindowMinimize;

protected:
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The commands of the "&Layout" and "&Preview" tabs.
    void showLayoutTab();
    void firstPageOrRow();
    void nextPageOrRow();
    void priorPageOrRow();
    void lastPageOrRow();
    void zoomIn();
    void zoomOut();
    void zoomChosen();
    void showPageDesigner();
    void showPages();
    void showRows();
    void applyToolbarFont();
    void alignLeft();
    void alignCenter();
    void alignRight();
    void cancelCommand();
    void cutObjects();
    void copyObjects();
    void pasteObjects();
    void deleteObjects();
    void selectAllObjects();
    void insertField();

private:
    void buildExportMenu();
    /// The commands as actions, and which of the menu's items and buttons triggers which.
    void buildCommands();
    QAction *command(const char *name, void (TfrmKzwReportDialog::*slot)());
    void bindCommand(const QObject *source, QAction *action);
    /// The command a menu item or button of the menu stands for (nullptr: none).
    QAction *commandOf(const QObject *source) const;
    void moveTo(bool (TkzwPreview::*page)(), void (TDataSet::*row)());
    void exportSelection(const std::function<void(bool selectedOnly)> &write);
    void saveGridDialog(bool html);
    void showPagePosition();
    void fontChanged(QWidget *control);
    bool runReport();

    QPointer<TkzwReport> m_report;
    QPointer<TfrmKzwDesign> m_designer;
    QHash<const QObject *, QAction *> m_commands;
    bool m_designerHidden = false;
    bool m_valueEditorHidden = false;
};

/// Opens the report window over a copy of `Report` (or over a report file): the caller's report
/// changes only when the user saves.
class TkzwReportDialog : public TComponent
{
    Q_OBJECT

public:
    explicit TkzwReportDialog(QObject *AOwner = nullptr);
    ~TkzwReportDialog() override;

    /// False when a check fails (the messages shown together) or the window could not open;
    /// true once the window is open (modal: once it closed).
    bool Execute(const QString &sFileName);
    /// Minimised and maximised forget the saved bounds.
    void SetWindowState(TWindowState state);
    TWindowState WindowState() const { return fWindowState; }
    bool IsActive() const { return fIsActive; }
    bool IsChanged() const { return fIsChanged; }
    QString FileName() const { return fFileName; }
    TfrmKzwReportDialog *Form() const { return fForm; }
    TkzwReport *EditReport() const { return fEditReport.get(); }

    QPointer<TkzwReport> Report;
    bool EditSQL = true;
    bool EnableExport = true;
    bool EnablePrint = true;
    bool EnableSave = true;
    bool ShowQuery = true;
    bool ShowLayout = true;
    bool ShowCode = true;
    bool ShowPreview = true;
    QString WindowCaption = kzwreportdialog::SReportWizard;
    TkzwWindowStyle WindowStyle = kzwStyleModal;
    int WindowTop = -1;
    int WindowLeft = -1;
    int WindowWidth = 740;
    int WindowHeight = 480;
    TkzwWindowTab WindowTab = kzwTabQuery;
    QPointer<QWidget> ParentForm;
    TkqbQueryEditor::TkqbSaveMethod SaveMethod = TkqbQueryEditor::kqbSaveFile;
    TNotifyEvent OnBeforeExecute, OnAfterExecute, OnWindowActivate, OnWindowDeactivate,
        OnWindowMinimize;
    /// Called with the window once it is set up, before it shows (tests drive it from here).
    std::function<void(TfrmKzwReportDialog *)> OnShowWindow;
    QStringList fList;

private:
    void windowClosed();

    bool fIsChanged = false;
    bool fIsActive = false;
    QPointer<TfrmKzwReportDialog> fForm;
    std::unique_ptr<TkzwReport> fEditReport;
    QString fFileName;
    TWindowState fWindowState = wsNormal;
    /// The closed window's last bounds, caption and state.
    QRect fLastBounds;
    QString fLastCaption;
    TWindowState fLastState = wsNormal;
};

/// Registers the report window's form class and has the query tool's report commands open it.
void InstallReportDialog();
