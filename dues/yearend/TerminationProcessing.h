#pragma once

// "Termination Processing": suspended members with their balances and an effective date each;
// "Terminate Members" terminates every dated member in one transaction.

#include "dues/yearend/core/YearEndRules.h"
#include "platform/ui/Forms.h"

class QDateEdit;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TTerminationProcessingForm : public TForm
{
    Q_OBJECT

public:
    explicit TTerminationProcessingForm(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    /// The rows of the list with what the window holds (effective date, processed).
    QVector<yearend::TSuspendedMember> Members;

    void RefreshClick();
    /// Every row gets the picker's date when it shows one, else suspension plus 12 months.
    void ApplyDefaultEffectiveDateClick();
    /// Every selected row gets the picker's date ("No date selected!" without one).
    void ApplyEffectiveDateClick();
    void TerminateMembersClick();
    /// The terminated members of the last run, for the spreadsheet.
    QVector<yearend::TSuspendedMember> Terminated;

    QTableWidget *SuspendedMembersGrid = nullptr;
    QLabel *CountLabel = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *TerminateButton = nullptr;
    QCheckBox *UseEffectiveDateBox = nullptr;
    QDateEdit *EffectiveDatePicker = nullptr;
    QPushButton *ApplyDefEffDateButton = nullptr;
    QPushButton *ApplyEffectiveDateButton = nullptr;
    QProgressBar *ProgressBar = nullptr;

protected:
    void FormShow() override;

private:
    void showMembers();
    std::optional<QDate> pickerDate() const;
};
