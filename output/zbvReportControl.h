#pragma once

// The report manager's list of reports: one tab per report group, each with a list of its
// reports, and a second page control (the dialog control) with one settings page per report.
// Groups and reports are two collections the control owns; a report's list line and its
// settings page follow the report's properties.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TLabel;
class TzbvReportControl;
class TzbvReportGroupItem;

namespace report_control_messages {
inline const QString SNoDialogPages = QStringLiteral("You must have pages in the DialogControl.");
inline const QString SNoSheet = QStringLiteral(" does not contain sheet ");
inline const QString SComponent = QStringLiteral("zbvReportControl component ");
inline const QString SHasNoGroups = QStringLiteral(" has no groups");
inline const QString SDoesNotContainGroup = QStringLiteral(" does not contain Group ");
inline const QString SEnterName = QStringLiteral("Enter an Name for the item");
} // namespace report_control_messages

enum TzbvReportViewStyle { vsDetailed, vsSimple };
enum TzbvReportSortMode { rsmNone, rsmName, rsmDescription, rsmFileName };
/// What changed on a list line (only the selection state is reported).
enum class TzbvItemChange { ctText, ctImage, ctState };

/// One report of the control.
class TzbvReportListItem
{
public:
    explicit TzbvReportListItem(TzbvReportControl *Control) : m_control(Control) {}

    QString Name() const { return m_name; }
    void SetName(const QString &Value);
    QString ReportName() const { return m_reportName; }
    void SetReportName(const QString &Value);
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &Value);
    quint16 Copies() const { return m_copies; }
    void SetCopies(quint16 Value);
    QString ReportGroup() const { return m_reportGroup; }
    /// Binds the report to the group of that name (any case) and stores the group's spelling.
    /// Raises when the control has no groups or the report has no name; an unknown group only
    /// shows an error box and keeps the old group.
    void SetGroup(const QString &Value);
    QString TabSheetName() const { return m_tabSheetName; }
    /// Binds the settings page of that name (any case); no match leaves none.
    void SetTabSheetName(const QString &Value);

    QString ArchiveFileName, TextFileName, PrinterName;
    bool AllowBatch = true;
    bool Enabled = true;
    bool Visible = true;
    bool UseAutoHeader = true;
    bool ForceRBModal = false;
    bool UseMemberDocStorage = false;
    bool DoAttachTimestampToFile = false;

    /// Name, then "-" + description + " (" + group + ")" when grouped.
    QString DisplayName() const;
    TListItem *ListItem() const { return m_listItem; }
    TTabSheet *TabSheet() const { return m_tabSheet; }
    TzbvReportGroupItem *Group() const { return m_group; }

private:
    friend class TzbvReportControl;
    TzbvReportControl *m_control;
    QString m_name, m_reportName, m_fileName, m_reportGroup, m_tabSheetName;
    quint16 m_copies = 1;
    TListItem *m_listItem = nullptr;
    QPointer<TTabSheet> m_tabSheet;
    TzbvReportGroupItem *m_group = nullptr;
};

/// One group (tab) of the control.
class TzbvReportGroupItem
{
public:
    explicit TzbvReportGroupItem(TzbvReportControl *Control) : m_control(Control) {}

    QString Name() const { return m_name; }
    /// Renames the group and its tab sheet.
    void SetName(const QString &Value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value);
    bool Enabled = true;
    bool Visible = true;

    /// The group's tab on the control, "TabSheet" + Name.
    TTabSheet *CreateTabSheet();
    /// The group's list of reports on its tab.
    TListView *CreateListView();
    TTabSheet *TabSheet() const { return m_tabSheet; }
    TListView *ListView() const { return m_listView; }

private:
    TzbvReportControl *m_control;
    QString m_name, m_caption;
    QPointer<TTabSheet> m_tabSheet;
    QPointer<TListView> m_listView;
};

using TzbvItemChangeEvent =
    std::function<void(TObject *Sender, TListItem *Item, TzbvItemChange Change)>;

/// The control: a page control of group tabs.
class TzbvReportControl : public TPageControl
{
    Q_OBJECT

public:
    explicit TzbvReportControl(QWidget *parent = nullptr);
    ~TzbvReportControl() override;

    // ---- the two collections
    int GroupCount() const { return int(m_groups.size()); }
    TzbvReportGroupItem *Groups(int Index) const { return m_groups.at(size_t(Index)).get(); }
    TzbvReportGroupItem *AddGroup();
    void RemoveGroup(TzbvReportGroupItem *Group);
    /// Exact name (case counts); nullptr when none.
    TzbvReportGroupItem *GetGroupByName(const QString &Name) const;
    int ItemCount() const { return int(m_items.size()); }
    TzbvReportListItem *Items(int Index) const { return m_items.at(size_t(Index)).get(); }
    TzbvReportListItem *AddItem();
    /// Removes the report with its list line.
    void RemoveItem(TzbvReportListItem *Item);
    /// Removes only the report's line of its group's list.
    void RemoveLine(TzbvReportListItem *Item);
    /// Exact name (case counts); nullptr when none.
    TzbvReportListItem *GetItemByName(const QString &Name) const;
    /// The report a line (of a group's list or of the selected list) stands for.
    static TzbvReportListItem *ItemOfLine(const QTreeWidgetItem *Line);

    // ---- properties
    TPageControl *DialogControl() const { return m_dialogControl; }
    void SetDialogControl(TPageControl *Control);
    TLabel *DialogLabel() const { return m_dialogLabel; }
    void SetDialogLabel(TLabel *Label) { m_dialogLabel = Label; }
    QString DialogDefaultSheetName() const { return m_defaultSheetName; }
    void SetDialogDefaultSheetName(const QString &Value);
    TListView *SelectedListView() const { return m_selectedListView; }
    void SetSelectedListView(TListView *View) { m_selectedListView = View; }
    bool ShowNameColumn = true;
    bool ShowFileNameColumn = true;
    TzbvReportViewStyle ViewStyle = vsDetailed;
    bool Sorted = false;
    TzbvReportSortMode ReportSortMode = rsmNone;

    // ---- operations
    /// Adds the report's line to its group's list (visible reports only).
    void SetupListItem(TzbvReportListItem *Item);
    /// Copies the enabled selected reports of `Source` into the selected list.
    void AddToSelected(TListView *Source);
    /// Shows the report's settings page (or the default page) and the caption above it.
    void ChangeDialogPage(TzbvReportListItem *Item);
    /// The list of the active tab; nullptr when no tab is active.
    TListView *CurrentListView() const;
    /// The report of the single selected line of a list (nullptr for none or several).
    static TzbvReportListItem *SingleSelected(TListView *View);
    void SetColumnSize(TListView *View, const QString &Caption, int Width);
    /// Widens every column to its caption and text (the name column stays 1 pixel when hidden).
    static void FitColumns(TListView *View, bool HideNameColumn);
    /// Sorts the group's list by the sort mode.
    void SortGroup(TzbvReportGroupItem *Group);

    TzbvItemChangeEvent OnItemChange;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnChangeDialogPage;

private:
    friend class TzbvReportListItem;
    friend class TzbvReportGroupItem;
    void listSelectionChanged(TListView *View);
    void fillLine(TListItem *Line, const TzbvReportListItem *Item) const;
    void fitColumn(TListView *View, const QString &Caption);

    std::vector<std::unique_ptr<TzbvReportGroupItem>> m_groups;
    std::vector<std::unique_ptr<TzbvReportListItem>> m_items;
    QPointer<TPageControl> m_dialogControl;
    QPointer<TLabel> m_dialogLabel;
    QPointer<TTabSheet> m_defaultSheet;
    QString m_defaultSheetName;
    QPointer<TListView> m_selectedListView;
    bool m_destroying = false;
};
