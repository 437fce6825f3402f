#pragma once

// The endorsement tick list of the member window: every endorsement code with a Yes/No column,
// a type-ahead search over the codes, and Enter to flip the current code.

#include "members/core/MemberCredentialRules.h"
#include "platform/ui/Forms.h"

#include <QVector>

class TBitBtn;
class TClientDataSet;
class TDataSource;
class TTickList;
class TTimer;
class TzbvDBGrid;

namespace endorsemententry_messages {
inline const QString SCaption = QStringLiteral("Endorsement Entry");
} // namespace endorsemententry_messages

/// The endorsement dialog. The member window loads the codes with the member's ticks, shows it
/// and writes the differences from Ticks() afterwards.
class TEndorsementEntryDlg : public TForm
{
    Q_OBJECT

public:
    explicit TEndorsementEntryDlg(QWidget *AOwner = nullptr);

    /// Fills the list from the endorsement codes joined with the member's rows; a code the
    /// member holds undeleted starts ticked. Returns the number of codes.
    int LoadChoices(int MemberTableID);
    /// The codes with their ticks and the member's rows, in code order.
    QVector<members::TEndorsementTick> Ticks() const;
    /// Ticks or unticks `code` (tests and the grid's check box).
    void SetPresent(const QString &code, bool present);
    QString CurrentCode() const;

    /// Type-ahead: appends the character and moves to the first code at or after the text.
    void GridKeyPress(QChar Key);
    /// Enter flips the current code's tick; returns true when the key was used.
    bool GridKeyDown(int Key);
    /// The pause after typing: the next character starts a new search.
    void Timer1Timer(TObject *Sender);

    /// The text typed so far.
    QString CurrentSearch;
    TTimer *Timer1;
    TzbvDBGrid *EndorsementGrid;
    TClientDataSet *EndorsementCDS;
    TDataSource *EndorsementDS;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;

private:
    TTickList *FList;
};
