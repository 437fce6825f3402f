#pragma once

// "Dues Check Off - Cleanup": active members on dues check-off who owe dues and have had no
// check-off payment since a cut-off date; "Clear DCO" takes the listed members off check-off.

#include "dues/yearend/YearEndReports.h"
#include "dues/yearend/core/YearEndRules.h"
#include "platform/ui/Forms.h"

class QDateEdit;
class TcsPropertySaver;
class QLabel;
class QPushButton;
class QTableWidget;

class TDCOCleanupDlg : public TForm
{
    Q_OBJECT
    Q_PROPERTY(QStringList GridLayout READ GridLayout WRITE SetGridLayout)
    Q_PROPERTY(QString SortField READ SortField WRITE SetSortField)

public:
    explicit TDCOCleanupDlg(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    /// The listed members; rows deleted from the list leave it (and stay on check-off).
    QVector<yearend::TDCOMember> Members;
    TYearEndReportOutput ReportOutput;

    void RefreshClick();
    /// Prints "DCO Cleanup.rtm" for the cut-off date, asking for the printer.
    void ReportClick();
    void ClearDCOClick();
    /// Takes the selected rows off the list (the database keeps them).
    void DeleteSelectedRows();
    /// Sorts the list by the column, then by last name, first name and middle initial (the Name
    /// column by those alone); what a click on the column's title does.
    void SortByColumn(int Column);

    /// The grid's columns in their shown order, "FIELD<tab>width" each; kept per workstation.
    QStringList GridLayout() const;
    /// Puts the listed columns in that order and width; unknown fields are passed over.
    void SetGridLayout(const QStringList &Layout);
    /// The field the list is sorted by (empty: last name, first name, middle initial); kept per
    /// workstation and applied to every refresh.
    QString SortField() const { return m_sortField; }
    void SetSortField(const QString &Field);

    /// Keeps the grid's layout and sort: loaded when the dialog is created, stored on close.
    TcsPropertySaver *csPropertySaver1 = nullptr;

    QTableWidget *DCOCleanupGrid = nullptr;
    QLabel *MemberCountLabel = nullptr;
    QDateEdit *CutoffDatePicker = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *ReportButton = nullptr;
    QPushButton *ClearDCOButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void applySort();
    QString m_sortField;
    bool m_keepWidths = false;
};
