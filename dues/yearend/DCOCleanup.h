#pragma once

// "Dues Check Off - Cleanup": active members on dues check-off who owe dues and have had no
// check-off payment since a cut-off date; "Clear DCO" takes the listed members off check-off.

#include "dues/yearend/YearEndReports.h"
#include "dues/yearend/core/YearEndRules.h"
#include "platform/ui/Forms.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

class TDCOCleanupDlg : public TForm
{
    Q_OBJECT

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

    QTableWidget *DCOCleanupGrid = nullptr;
    QLabel *MemberCountLabel = nullptr;
    QDateEdit *CutoffDatePicker = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *ReportButton = nullptr;
    QPushButton *ClearDCOButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void FormCreate() override;
    void keyPressEvent(QKeyEvent *Event) override;
};
