#pragma once

// The member window's letters, report and report codes without widgets: letters of
// recommendation with their duration and the counts kept on the member row, the report codes a
// tick list changes, the keys that open that list, the member report's file and the address
// label's lines.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace members {

namespace memberletter_messages {
inline const QString SMissingReportFile = QStringLiteral("Missing report file: ");
inline const QString SMemberReport = QStringLiteral("Member Report.rtm");
inline const QString SMemberReportOffshore = QStringLiteral("Member Report Offshore.rtm");
inline const QString SNoReportCodes = QStringLiteral(
    "No report codes have been entered to select from.  Please enter report codes using Main "
    "Menu | Members | Report Codes, or right click on the report codes edit box and select "
    "\"Enter/Edit Lookup Values\".");
inline const QString SReportCodesCaption = QStringLiteral("Edit Report Codes: ");
inline const QString SNoOtherMembership =
    QStringLiteral("Click on \"Add\" button to create new duplicate record");
inline const QString SEditMemberDate = QStringLiteral("Edit Member Date");
inline const QString SEditApplicantDate = QStringLiteral("Edit Applicant Date");
inline const QString SNoteEditor = QStringLiteral("Note Editor");
inline const QString SLetterChanged =
    QStringLiteral("The letter was changed or deleted by another user.  Please refresh.");
} // namespace memberletter_messages

/// The letter types the counts read.
namespace letter_types {
inline const QString Qualified = QStringLiteral("QUALIFIED");
inline const QString NotRecommended = QStringLiteral("NOT RECOMMENDED");
inline const QString NonQualified = QStringLiteral("NON-QUALIFIED");
} // namespace letter_types

// ------------------------------------------------------------------ letters of recommendation

/// The days from start to end, both counted, plus 1 (1 to 10 March gives 11); 0 without an end
/// date (and without a start date, which would otherwise count from 30 December 1899).
int CalculateDuration(const QDate &start, const QDate &end);

/// One letter of recommendation as written.
struct TMemberLetterValues
{
    int ID = 0;
    int MemberTableID = 0;
    QDate LetterDate;
    QDate StartDate;
    QDate EndDate;
    QString LetterType;
    QString Notes;
};

/// The counts the member row keeps of its letters.
struct TLetterCounts
{
    int Qualified = 0;
    int NotRecommended = 0;
    int NonQualified = 0;
    /// REC_LETTER_COUNT: qualified minus not recommended.
    int Net() const { return Qualified - NotRecommended; }
};

int GetQualifiedLetterCount(int memberTableID);
int GetNotRecommendedLetterCount(int memberTableID);
int GetNonQualifiedLetterCount(int memberTableID);
TLetterCounts LetterCounts(int memberTableID);

/// The next key of GEN_MEMBER_LETTER_ID.
int NextMemberLetterID();

/// Writes the letter (insert or update by ID) with its DURATION in one transaction of the update
/// connection; the member row's four counts follow in the same statement (the letter table's
/// trigger recounts them). Raises SLetterChanged when the row to update is gone. Returns the
/// duration written.
int WriteMemberLetter(const TMemberLetterValues &values, bool inserting);
/// Deletes the letter; the member row's counts follow in the same statement.
void DeleteMemberLetter(int letterID, int memberTableID);

/// Called before each letter or report-code write statement; tests inject failures through it.
void SetMemberLetterStatementHook(std::function<void()> hook);

// ------------------------------------------------------------------ report codes

/// One category code after the user ticked.
struct TReportCodeTick
{
    QString Code;
    bool Ticked = false;
    /// The member has a MEMBER_CODE row of the code.
    bool Held = false;
};

/// Deletes the MEMBER_CODE rows of held codes now unticked and inserts rows for codes newly
/// ticked, in one transaction of the update connection. Returns the number of codes changed.
int ApplyReportCodeChanges(int memberTableID, const QVector<TReportCodeTick> &ticks);

/// What a key in the report-code field does.
struct TReportCodeKey
{
    /// The key opens the dialog (and is consumed).
    bool Open = false;
    /// The dialog's first key: null for none.
    QChar FirstKey;
};

/// "." or Backspace open the dialog at the first letter of the current row's code (no position
/// when the row has none); any other key without Alt or Ctrl whose code lies between 48 and
/// 122 opens it with that key. `keyCode` is the key's code (Qt::Key, letters in capitals).
TReportCodeKey ReportCodeKey(int keyCode, bool altOrCtrl, const QString &currentCode);

// ------------------------------------------------------------------ report and label

/// The member report of the division in the standard report folder.
QString MemberReportFileName(const QString &reportFolder, const QString &division);

/// Name, street lines and the city line of the member's address label.
QStringList MemberLabelLines(const QString &firstName, const QString &mi, const QString &lastName,
                             const QString &address1, const QString &address2, const QString &city,
                             const QString &state, const QString &postalCode);

} // namespace members
