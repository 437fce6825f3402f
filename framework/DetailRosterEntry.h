#pragma once

// The roster entry form: the editor of one code record (committee, event, office, division,
// skill, ...) with a "Members" page listing the members attached to it. Members are added through
// the member look-up, shown in the member form, and e-mailed one by one or all at once.

#include "controls/zbvDBNav.h"
#include "framework/Entry.h"
#include "platform/core/StringList.h"

#include <QPointer>

class TBitBtn;
class TButton;
class TDBText;
class TDataSet;
class TDataSource;
class TField;
class TMenuItem;
class TPanel;
class TParams;
class TPopupMenu;
class TTimer;
class TcsPageControl;
class TcsTabSheet;
class TzbvDBGrid;
class TzbvDBLookupDlg;
class TzbvSQLParser;

/// How SendEmail picks its addresses: the current roster row's, or every row's.
enum TRosterEmailMode { remSingle, remList };

/// The roster form. Descendants bind `DetailEditSource` and `RosterSource`, the top panel's texts
/// and the look-up dialog's data field (MEMBER_TABLE_ID).
class TDetailRosterEntryForm : public TEntryForm
{
    Q_OBJECT
    Q_PROPERTY(bool UseBCCMode READ UseBCCMode WRITE SetUseBCCMode)

public:
    explicit TDetailRosterEntryForm(QWidget *AOwner = nullptr);
    ~TDetailRosterEntryForm() override;

    bool UseBCCMode() const { return FUseBCCMode; }
    void SetUseBCCMode(bool Value) { FUseBCCMode = Value; }

    /// The navigator's insert opens the member look-up instead and is itself cancelled.
    void RosterNavigatorNavBtnClick(QObject *Sender, TzbvNavigateBtn Button);
    /// Member Info is enabled while the roster has rows.
    void RosterSourceDataChange(TObject *Sender, TField *Field);
    /// Opens the member form; the timer then moves it to the current roster member.
    void MemberButtonClick(TObject *Sender);
    void Timer1Timer(TObject *Sender);
    /// Sorts the member search by name (see AdjustRosterSearchOrder).
    void MemberLookupDlgBeforeSearch(QObject *Sender, TDataSet *DataSet, TStringList &SQL,
                                     TParams &Params, bool &RunSQL);
    void RosterPopupMenuPopup(TObject *Sender);
    void ShowMemberInfo1Click(TObject *Sender);
    void Emailthisperson1Click(TObject *Sender);
    void Emailentirelist1Click(TObject *Sender);
    /// E-mails the current row's address (single) or every non-empty address of the roster
    /// (list; the roster ends on its first row) from the option EMailFrom.
    void SendEmail(TObject *Sender, TRosterEmailMode Mode, const QString &FieldName,
                   TDataSource *DataSource);
    /// The error box of one failed recipient.
    void EmailError(const QString &Address, const QString &Message, const QString &Status,
                    const QString &Name);
    void BitBtn1Click(TObject *Sender);
    void BitBtn2Click(TObject *Sender);

    TPanel *TopPanel;
    TDBText *DBText1;
    TDBText *DBText2;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;
    TcsPageControl *PageControl1;
    TcsTabSheet *BasicSheet;
    TcsTabSheet *MemberSheet;
    TzbvDBGrid *RosterGrid;
    TPanel *RosterPanel;
    TzbvDBNavigator *RosterNavigator;
    TButton *MemberButton;
    TDataSource *DetailEditSource;
    TDataSource *RosterSource;
    TzbvDBLookupDlg *MemberLookupDlg;
    TTimer *Timer1;
    TzbvSQLParser *MainSQLClauser;
    TPopupMenu *RosterPopupMenu;
    TMenuItem *ShowMemberInfo1;
    TMenuItem *Emailthisperson1;
    TMenuItem *Emailentirelist1;

    /// The member form opened by Member Info, until the timer has moved it.
    QPointer<TForm> FMemberForm;
    int FMemberTableId = 0;

protected:
    /// The base close, then pending edits of the detail and roster datasets are posted.
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    TDataSet *rosterDataSet() const;
    bool rosterHasRows() const;
    bool rosterHasEmailField() const;

    bool FUseBCCMode = false;
};
