#pragma once

// The class form's "Evaluation Setup" page (the class's evaluation types and items, grading
// system and weighting method) and its "&Evaluation" page (raw scores by member and item, the
// double entry, and the scores, grades and ranks the database works out).

#include "dispatch/ClassAttendanceGrid.h"
#include "dispatch/core/ClassEvaluation.h"

#include <QWidget>

#include <memory>
#include <optional>

class TButton;
class TCheckBox;
class TComboBox;
class TDataSource;
class TDBLookupComboBox;
class TLabel;
class TRadioButton;
class TRadioGroup;
class TzbvDBGrid;
class TzbvDBLookupDlg;
class TzbvDBNavigator;
class TzbvSQLDataSet;
class TCustomClassSessionForm;

/// The evaluation set-up page.
class TClassEvaluationSetupPage : public QWidget
{
    Q_OBJECT
public:
    TClassEvaluationSetupPage(TCustomClassSessionForm *Form, QWidget *Parent);
    ~TClassEvaluationSetupPage() override;

    void Enter();
    void Leave();
    /// Shows the weight columns the chosen weighting method uses.
    void SetWeightColumns();
    /// "Default" of the types and of the items; `Types` says which.
    void DefaultClick(bool Types);
    /// The stored letter of the method list's choice.
    QString ChosenWeightingMethod() const;

    TzbvSQLDataSet *EvaluationTypeSDS;
    TzbvSQLDataSet *EvaluationSetupSDS;
    TzbvSQLDataSet *GradingSystemSDS;
    TDataSource *EvaluationTypeSource;
    TDataSource *EvaluationSetupSource;
    TzbvDBGrid *EvaluationTypeGrid;
    TzbvDBNavigator *EvaluationTypeNavigator;
    TButton *TypeDefaultBtn;
    TDBLookupComboBox *GradingSystemCombo;
    TComboBox *WeightingMethodCombo;
    TzbvDBGrid *EvaluationSetupGrid;
    TzbvDBNavigator *EvaluationSetupNavigator;
    TButton *ItemDefaultBtn;

private:
    void itemNewRecord();
    void itemKeyChanged();
    void weightingMethodChosen();

    TCustomClassSessionForm *m_form;
    bool m_copying = false;
};

/// The entry modes of the score list.
enum TEvalEntryMode { eemNormal, eemCheck, eemCompare, eemComplete };
enum TEvaluationMode { emDetail, emSummary };

/// The evaluation page. The entry mode and the error count belong to this form alone.
class TClassEvaluationPage : public QWidget
{
    Q_OBJECT
public:
    TClassEvaluationPage(TCustomClassSessionForm *Form, QWidget *Parent);
    ~TClassEvaluationPage() override;

    static constexpr int ScoreScreenDecPlaces = 0;
    static constexpr int ScoreReportDecPlaces = 0;
    static constexpr int ScoreTotalDecPlaces = 2;
    static constexpr int ScoreSummaryDecPlaces = 1;

    void Enter();
    void Leave();
    /// Empties, switches the value table by the view and reopens the list.
    void ResetEvaluation();
    bool IsOpen() const { return m_pivot != nullptr; }

    TEvaluationMode EvaluationMode = emDetail;
    TEvalEntryMode EntryMode() const { return m_entryMode; }
    int ErrorCount() const { return m_errorCount; }
    /// The list the grid shows (the check copy in Check mode).
    dispatch::education::ClassValuePivot *ShownList() const;
    dispatch::education::ClassValuePivot *Pivot() const { return m_pivot.get(); }
    const std::optional<dispatch::education::EvalCheckTable> &CheckTable() const { return m_check; }
    const QList<dispatch::education::EvaluationItem> &Items() const { return m_items; }
    /// The grid's column of an item or type code.
    int ColumnOf(const QString &Code) const;
    /// The roster results shown beside the scores.
    const QMap<int, dispatch::education::RosterResult> &Results() const { return m_results; }
    bool FinalGradeType() const;
    bool Last6SsnDisplay() const;

    void SetEntryMode(TEvalEntryMode Mode);
    void SaveClick();
    void CancelClick();
    void DefaultClick();
    void CopyClick();
    void ClearDataClick();
    void CalculateClick();
    void RankClick();
    void MarkOkClick();
    void InsertClick();
    void AddMember(int MemberTableId);
    void DeleteClick();
    /// Writes an open check table into the class (errors ignored).
    void SaveCheckCDS();
    void SetEvaluationButtonStates();

    dispatch::education::ClassListView *EvaluationGrid;
    TRadioGroup *EntryModeGroup;
    TLabel *ModeLabel;
    TButton *MarkOkBtn;
    TLabel *ErrorCountLabel;
    TButton *EvalCopyBtn;
    TButton *ClearDataBtn;
    TRadioButton *EvalEnterRightRadio;
    TRadioButton *EvalEnterDownRadio;
    TButton *EvalSaveBtn;
    TButton *EvalCancelBtn;
    TRadioGroup *GradeTypeGroup;
    TButton *CalculateBtn;
    TRadioGroup *ViewGroup;
    TButton *RankBtn;
    TRadioGroup *DisplayGroup;
    TCheckBox *SortByScoreCheck;
    TButton *EvalReportBtn;
    TButton *IndReportBtn;
    TCheckBox *PreviewCheck;
    TButton *EvalDefaultBtn;
    TButton *EvalInsertBtn;
    TButton *EvalDeleteBtn;
    TzbvDBLookupDlg *MemberEvaluationLookupDlg;

private:
    void open();
    void close();
    void showList();
    void applySort();
    void loadResults();
    void createOrLoadCheckCDS();
    void newCheckTable();
    void syncCheckCell(int Row, int PivotColumn);
    void cellChanged(int Row, int PivotColumn);
    void countErrors();
    bool isItemError(int Row, int PivotColumn) const;
    void setGradesComplete(bool Complete);
    QStringList itemCodes() const;

    TCustomClassSessionForm *m_form;
    dispatch::education::ClassListModel *m_model;
    std::unique_ptr<dispatch::education::ClassValuePivot> m_pivot;
    std::unique_ptr<dispatch::education::ClassValuePivot> m_checkList;
    std::optional<dispatch::education::EvalCheckTable> m_check;
    QList<dispatch::education::EvaluationItem> m_items;
    QStringList m_types;
    QMap<int, dispatch::education::RosterResult> m_results;
    TEvalEntryMode m_entryMode = eemNormal;
    int m_errorCount = 0;
    bool m_settingMode = false;
};
