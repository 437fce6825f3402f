#pragma once

// The "History Processing" window: the saved history processes in a list, and "Create", which
// asks for the period, writes the members' history rows (processes/core/HistoryProcessing.h)
// and advances the definition's next date.

#include "framework/CustListChoiceEntry.h"
#include "processes/core/HistoryProcessing.h"

#include <vector>

class TCheckBox;
class TzbvDBPeriodSpin;
class TzbvSQLDataSet;
class TfrmProgress;

namespace history_choice_messages {
inline const QString SCaption = QStringLiteral("History Processing");
inline const QString SQuestionCaption = QStringLiteral("Create History Records");
inline const QString SPeriodLabel = QStringLiteral("Period to process:");
inline const QString SKeepExisting = QStringLiteral("Keep existing history values for this period");
inline const QString SSkipInteractive =
    QStringLiteral("Skip history fields that are kept interactively");
inline const QString SCreateHint = QStringLiteral("Create a batch of field history records");
} // namespace history_choice_messages

/// The base layer: the list, the Create button and the run.
class TCustomAutoHistoryChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT

public:
    explicit TCustomAutoHistoryChoiceForm(QWidget *AOwner = nullptr);
    ~TCustomAutoHistoryChoiceForm() override;

    /// Runs the selected definition; Cancel at either question ends the run with nothing
    /// written and the next date left as it is.
    void CreateTBClick(TObject *Sender);
    /// Create is enabled only while a definition is selected.
    void UpdateCreateButton();

    TToolButton *CreateTB;
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;

    // The state of the last run.
    QString ChargeCode;
    TzbvPeriodType HistoryPeriodType = ptMonthly;
    TDateTime PeriodDate;
    bool KeepExisting = true;
    bool SkipInteractive = true;
    QString SQLText;
    int MemberCount = 0;
    std::vector<processes::HistoryField> Fields;
    /// The progress texts of the last run, in order.
    QStringList ProgressTexts;

protected:
    void FormCreate(TObject *Sender) override;
    /// The question dialog; false on Cancel.
    virtual bool AskPeriod(TDateTime offered);
    /// The member query of the open definition: its custom text, else its query file's.
    virtual QString MemberQuery();

private:
    TzbvDBPeriodSpin *m_periodEdit = nullptr;
    TCheckBox *m_keepBox = nullptr;
    TCheckBox *m_skipBox = nullptr;
};

/// The concrete window the menu opens.
class TAutoHistoryChoiceForm : public TCustomAutoHistoryChoiceForm
{
    Q_OBJECT
public:
    using TCustomAutoHistoryChoiceForm::TCustomAutoHistoryChoiceForm;
};

/// Registers the history processing windows by class name.
void InstallHistoryProcessingForms();
