#pragma once

// Evaluations of a class without widgets: the set-up's defaults from the class type, the score
// list's columns, the double-entry check table kept in CLASS.CHECK_DATA, and the database
// procedures that work out scores, grades and ranks.

#include "dispatch/core/ClassAttendance.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace fb {
class Attachment;
}

namespace dispatch::education {

/// Texts of the evaluation pages, byte for byte.
namespace evaluation_messages {
inline const QString SCopyTypes =
    QStringLiteral("You are about to copy the default evaluation types and settings. Continue?");
inline const QString SCopyItems =
    QStringLiteral("You are about to copy default evaluation items. Continue?");
inline const QString SEraseRecords = QStringLiteral("Erase existing records?");
inline const QString SDeletePrompt =
    QStringLiteral("Enter \"YES\" to delete this evaluation record");
inline const QString SSearchCaption = QStringLiteral("Search for member to add to Evaluation list");
inline const QString SAddFromRoster = QStringLiteral(
    "You are about to add members from the member roster to the evaluation list. Continue?");
inline const QString SNewCheckList = QStringLiteral(
    "You are about to create a new blank list for checking evaluation date. Continue?");
inline const QString SClearData =
    QStringLiteral("You are about to clear out all evaluation data in this grid.Continue?");
inline const QString SUnusableCheckData =
    QStringLiteral("Saved check data is not usable. A blank check table will be created");
inline const QString SEnterCheckFirst = QStringLiteral("Enter check data before correcting");
inline const QString SErrorsPrefix = QStringLiteral("Errors: ");
inline const QString SNormalLabel = QStringLiteral("Enter Evaluation Data");
inline const QString SCheckLabel = QStringLiteral("Enter Check Data");
inline const QString SCompareLabel = QStringLiteral("Compare and Correct Data");
inline const QString SCompleteLabel = QStringLiteral("Completed Grades");
/// "You have n uncorrected check error(s). Continue to mark as complete?"
QString UncorrectedErrors(int Count);
} // namespace evaluation_messages

/// The check value of an accepted cell: the entered value stands.
inline constexpr double AcceptedCheckValue = -99;
/// The check value of a member without a check row.
inline constexpr double NoCheckRow = -1;

/// "##0", then "." and `Decimals` zeros; with `ZeroIsBlank` "f;f;#".
QString MakeFloatFormat(int Decimals, bool ZeroIsBlank);
/// The ID from position length − 6 (at least the first), up to seven characters: "dd-dddd" of
/// "ddd-dd-dddd"; a shorter ID whole.
QString GetLast6SSN(const QString &Text);
/// A value as a display format of MakeFloatFormat shows it ("#" sections show zero blank).
QString FormatFloat(double Value, int Decimals, bool ZeroIsBlank);

/// A new evaluation item's SORT_ORDER: (number of items) × 10 + 10.
inline int NewItemSortOrder(int ItemCount)
{
    return ItemCount * 10 + 10;
}

/// One evaluation item of the class, in the items' order.
struct EvaluationItem
{
    QString Type;
    int Number = 0;
    QString Code;
    QString Description;
    std::optional<double> Weight;
    bool Active = false;
    int SortOrder = 0;
};
/// The class's items ordered by SORT_ORDER, EVALUATION_CODE.
QList<EvaluationItem> ClassEvaluationItems(fb::Attachment &Attachment, const ClassKey &Key);
/// The class's evaluation type codes ordered by code.
QStringList ClassEvaluationTypes(fb::Attachment &Attachment, const ClassKey &Key);
/// The read-only summary: the average raw score of each member per evaluation type over the
/// class's items (the placeholder is no item), in the layout ClassValuePivot::Load expects.
QString EvaluationSummarySelect();

/// Copies the class type's evaluation types into the class in one transaction (erasing the
/// class's first when asked; rows the database refuses are skipped), then the class type's
/// grading system and weighting method: both when erasing, otherwise each only where the
/// class's is blank. Returns the number of types copied.
int CopyEvaluationTypesFromClassType(fb::Attachment &Attachment, const ClassKey &Key,
                                     bool ClearOld);
/// Copies the class type's evaluation items (inactive) into the class in one transaction,
/// erasing the class's first when asked; rows the database refuses are skipped. Returns the
/// number copied.
int CopyEvaluationItemsFromClassType(fb::Attachment &Attachment, const ClassKey &Key,
                                     bool ClearOld);

/// Runs a procedure with its parameters bound: "EXECUTE PROCEDURE NAME (?, ...)".
void ExecProcWithQuery(fb::Attachment &Attachment, const QString &Procedure,
                       const std::vector<fb::Value> &Params);
/// SET_CLASS_SCORES then SET_CLASS_GRADES with "C" or "F", in one transaction.
void CalculateClassGrades(fb::Attachment &Attachment, const ClassKey &Key, bool Final);
/// SET_CLASS_RANK.
void RankClass(fb::Attachment &Attachment, const ClassKey &Key);

/// One member's roster results.
struct RosterResult
{
    std::optional<double> CurrentScore;
    std::optional<double> FinalScore;
    QString CurrentGrade;
    QString FinalGrade;
};
/// The roster's scores and grades by member.
QMap<int, RosterResult> ClassRosterResults(fb::Attachment &Attachment, const ClassKey &Key);

/// The double-entry copy of the score list: per member a check row of item values.
class EvalCheckTable
{
public:
    /// A new table: every member of the list, no check values.
    static EvalCheckTable CreateNew(const ClassValuePivot &Pivot);
    /// Reads stored check data; raises Exception(SUnusableCheckData) when it is not ours.
    static EvalCheckTable Load(const QByteArray &Data);
    QByteArray Save() const;

    bool HasRow(int MemberTableId) const { return m_rows.contains(MemberTableId); }
    /// The check value of a cell: NoCheckRow without a check row, 0 for an empty cell.
    double CheckValue(int MemberTableId, const QString &Code) const;
    std::optional<double> Cell(int MemberTableId, const QString &Code) const;
    /// Keys a check value (empty text clears it); makes the member's check row when missing.
    void SetCell(int MemberTableId, const QString &Code, std::optional<double> Value);
    /// Empties every check value.
    void ClearValues();
    QList<int> Members() const { return m_rows.keys(); }

    /// A cell is in error when its value (empty counts 0) differs from its check value and the
    /// check value is not AcceptedCheckValue.
    bool IsCheckError(int MemberTableId, const QString &Code, const QString &Entered) const;
    /// The entered value stands: the check value becomes AcceptedCheckValue when they differ (a
    /// member without a check row gets one).
    void Accept(int MemberTableId, const QString &Code, const QString &Entered);
    /// Error cells over all rows and the given item columns.
    int CountErrors(const ClassValuePivot &Pivot, const QStringList &Codes) const;

private:
    QMap<int, QMap<QString, double>> m_rows;
};

/// "Errors: n".
QString ErrorCountText(int Count);

/// Reads and writes CLASS.CHECK_DATA (empty data when none is stored).
QByteArray ReadCheckData(fb::Attachment &Attachment, const ClassKey &Key);
void WriteCheckData(fb::Attachment &Attachment, const ClassKey &Key, const QByteArray &Data);

} // namespace dispatch::education
