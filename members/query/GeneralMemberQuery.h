#pragma once

// "General Member Query": ready-made filters over one wide member query, the result in a grid,
// sorted, exported, opened in the member window, e-mailed or texted in bulk.

#include "controls/ScaledLibraryForm.h"
#include "members/query/core/MemberQueryRules.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QStringList>

#include <functional>

class QTableView;
class TButton;
class TCheckBox;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TLabel;
class TzbvDBLookupComboDlg;

namespace generalmemberquery_messages {
inline const QString SCaption = QStringLiteral("General Member Query");
inline const QString SCountStart = QStringLiteral("Count: 0 records returned");
inline const QString SCount = QStringLiteral("Count: %1 records returned.");
inline const QString SSortStart = QStringLiteral("Sorted by Last Name, First Name");
inline const QString SSortedBy = QStringLiteral("Sorted by: ");
inline const QString SDefaultsQuestion =
    QStringLiteral("Clear all filters except Status and Type?");
inline const QString SNoMembersForEmail = QStringLiteral("No members selected for email");
inline const QString STextCaption = QStringLiteral("Text Message");
inline const QString STextPrompt = QStringLiteral("Enter Message Text");
inline const QString SDefaultSort = QStringLiteral("LAST_NAME_MIXED;FIRST_NAME_MIXED");
} // namespace generalmemberquery_messages

/// One grid column: its title and the result column it shows.
struct TMemberQueryColumn
{
    QString Title;
    QString Field;
};
/// The grid's columns in order.
const QList<TMemberQueryColumn> &MemberQueryColumns();

/// The grid's model over the query result, sorted by a list of fields.
class TMemberQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TMemberQueryModel(QObject *parent = nullptr);
    void SetResult(members::TMemberQueryResult result);
    const members::TMemberQueryResult &Result() const { return m_result; }
    /// Sorts the rows by the fields (ascending, nulls first), in order.
    void SortBy(const QStringList &fields);
    /// The row of the result shown at `row`.
    size_t ResultRow(int row) const { return m_order.at(size_t(row)); }
    QString Text(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    members::TMemberQueryResult m_result;
    std::vector<size_t> m_order;
    std::vector<int> m_columnIndex;
};

class TGeneralMemberQueryForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGeneralMemberQueryForm(QWidget *AOwner = nullptr);

    /// True from creation to the end of the first show: filter changes do not tick boxes.
    bool Initializing = true;

    /// The filters as the controls hold them.
    members::TMemberQueryFilters Filters() const;
    void RefreshClick();
    void DefaultsClick();
    void SortClick();
    void MemberClick();
    void ExportClick();
    void EmailClick();
    void TextClick();
    /// Fills the employer (and with WithVessel the vessel) from the employer-and-vessel pick and
    /// ticks their boxes.
    void PickEmployerVessel(bool WithVessel);
    /// The current sort fields, ";"-separated.
    QString IndexFieldNames() const { return FIndexFieldNames; }
    /// Applies a sort given as grid column titles.
    void ApplySortTitles(const QStringList &titles);

    /// The two-list sort dialog: gets the sorted and the available titles; true on OK with the
    /// chosen ones in order. Tests replace it.
    std::function<bool(const QStringList &available, QStringList &sorted)> ChooseSort;
    /// Today's date; tests replace it.
    std::function<QDate()> Today;

    TCheckBox *StatusCB, *TypeCB, *DivisionCB, *StateCB, *ClassificationCB, *LicenseTypeCB,
        *RatingCB, *EndorsementCB, *PTDCB, *PensionerCB, *ShippingListCB, *ProCB, *BadAddressCB,
        *PermanentCB, *RecentDispatchCB, *EmployerCB, *VesselCB, *LicenseUnexpiredCB,
        *EndorsementUnexpiredCB;
    TzbvDBLookupComboDlg *StatusLookup, *TypeLookup, *DivisionLookup, *StateLookup,
        *ClassificationLookup, *LicenseTypeLookup, *RatingLookup, *EndorsementLookup;
    TEdit *EmployerEdit, *VesselEdit;
    /// The pick buttons beside the employer and the vessel text.
    TButton *EmployerPickButton, *VesselPickButton;
    TComboBox *PTDTypeCombo, *DispatchTypeCombo;
    TDateTimePicker *PTDSpin, *DispatchDatePicker;
    TButton *RefreshButton, *MemberButton, *SortButton, *DefaultsButton, *ExportButton,
        *EmailButton, *TextButton;
    TLabel *CountLabel, *SortLabel;
    QTableView *GeneralMemberGrid;
    TMemberQueryModel *Model;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    void buildControls();
    /// The look-ups in their order on the form.
    QList<TzbvDBLookupComboDlg *> lookups() const;
    void tickOn(TCheckBox *box, const QString &text);
    void dispatchTextsChanged();
    void saveSettings() const;
    void loadSettings();
    QString FIndexFieldNames;
};

/// Makes the query window known to the form registry (the main window opens it by class) and
/// routes the member window's document e-mail to its review and send.
void InstallMemberQueryForms();
