#pragma once

// The member's report codes as a tick list: every category code with a Yes/No column, a
// type-ahead search over the codes, and Enter or the space bar to flip the current code.

#include "controls/ScaledLibraryForm.h"
#include "members/core/MemberLetterRules.h"

#include <QVector>

class TBitBtn;
class TClientDataSet;
class TDataSource;
class TTickList;
class TTimer;
class TzbvDBGrid;

namespace reportcode_messages {
inline const QString SCaption = QStringLiteral("Edit Member Report Codes");
} // namespace reportcode_messages

using members::TReportCodeTick;

class TMemberReportCodeDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TMemberReportCodeDlg(QWidget *AOwner = nullptr);

    /// Lists every category code; the member's codes start ticked. Returns the number of codes.
    int LoadCodes(int MemberTableID);
    QVector<TReportCodeTick> Ticks() const;
    void SetPresent(const QString &code, bool present);
    QString CurrentCode() const;

    /// Type-ahead: appends the character and moves to the first code at or after the text; a
    /// space before anything was typed is left to the flip.
    void GridKeyPress(QChar Key);
    /// Enter or space flips the current code's tick; returns true when the key was used.
    bool GridKeyDown(int Key);
    void Timer1Timer(TObject *Sender);

    QString CurrentSearch;
    TTimer *Timer1;
    TzbvDBGrid *CodeGrid;
    TClientDataSet *ReportCodeCDS;
    TDataSource *ReportCodeDS;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;

private:
    TTickList *FList;
};
