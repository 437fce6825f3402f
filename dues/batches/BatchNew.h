#pragma once

// The new-batch dialog: name, batch date, period, type, reference and dates, and whether the
// batch becomes the user's default batch. The caller fills it, shows it modally and on OK reads
// it back (see batchops::NewBatchRow for the insert).

#include "controls/ScaledLibraryForm.h"

#include <QString>
#include <QStringList>

class QTableWidget;
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TLabel;
class TSQLConnection;
class TzbvDBPeriodSpin;

/// The base dialog ("Start a New Batch"). OK is enabled exactly while `DataIsOK`.
///
/// Leaving the name or the reference with `ForceUniqueName` on proposes a name no batch of the
/// period carries (name_1, name_2, ...) and says so; closing with OK refuses a name the owner's
/// open batches already carry ("This batch name is already in use. Try again") and keeps the
/// dialog open with the focus on the name. Both checks need `Connection`; without one they are
/// skipped.
class TCustomBatchNewForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TCustomBatchNewForm(QWidget *AOwner = nullptr);

    TLabel *NameLabel;
    TEdit *BatchNameEDT;
    TLabel *DateLabel;
    TDateTimePicker *BatchDateDTP;
    TLabel *PeriodLabel;
    TzbvDBPeriodSpin *PeriodDTP;
    TLabel *TypeLabel;
    TComboBox *TypeLookup;
    TLabel *RefLabel;
    TEdit *RefEdit;
    TLabel *RefDateLabel;
    TDateTimePicker *RefDateDTP;
    TLabel *ChargeDateLabel;
    TDateTimePicker *ChargeDateDTP;
    TCheckBox *cbBatchDefault;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;
    /// The users the batch is shared with ("User ID"), the user to add, and the navigator
    /// (prior, next, insert the chosen user, delete the current row, cancel every change).
    TLabel *SharedUsersLabel;
    QTableWidget *wwDBGrid1;
    TComboBox *UserLookupCombo;
    QWidget *wwDBNavigator1;
    TButton *NavPriorBtn, *NavNextBtn, *NavInsertBtn, *NavDeleteBtn, *NavCancelBtn;

    /// User name of the batch's owner.
    QString BatchOwner;
    /// A new batch rather than an edited one.
    bool NewBatch = true;
    /// The edited batch's name when it was opened.
    QString OriginalBatchName;
    /// The option "ForceUniqueBatchName", as the caller read it.
    bool ForceUniqueName = false;
    /// The connection the name checks read; not owned.
    TSQLConnection *Connection = nullptr;

    /// The data is complete enough for OK.
    virtual bool DataIsOK();
    /// Enables OK by `DataIsOK`.
    virtual void SetOKButton();

    /// The name check run when the name or reference is left (see the class comment).
    void CheckUniqueName();

    /// Lists the users the batch (0: a new one) is shared with and the users that may be
    /// chosen; the owner (`BatchOwner`) is in neither list. Changes stay in the dialog until
    /// `ApplyUserBatch`.
    void OpenUserBatch(TSQLConnection &connection, int BatchTableID);
    /// The users the batch is shared with, as listed now.
    QStringList SharedUsers() const;
    /// Writes the sharing list's changes for the batch (a new batch passes its new key).
    void ApplyUserBatch(TSQLConnection &connection, int BatchTableID);
    /// Drops every change of the sharing list.
    void CancelUserBatch();

protected:
    void FormCloseQuery(bool &CanClose) override;
    /// Hooks every control that changes the data to `SetOKButton`.
    void watch(QWidget *control);

private:
    void buildSharingList();
    void showSharedUsers(const QStringList &Users);

    QStringList m_loadedUsers;
};

/// The edition's dialog: the period and the two extra dates are hidden; a port and a division
/// are required, and the batch's shared-user edit is shown read only.
class TBatchNewForm : public TCustomBatchNewForm
{
    Q_OBJECT

public:
    explicit TBatchNewForm(QWidget *AOwner = nullptr);

    TLabel *PortLabel;
    TComboBox *PortLookupCombo;
    TLabel *DivisionLabel;
    TComboBox *DivisionLookupCombo;
    TEdit *BatchUserEdit;
    TBitBtn *bbEditUsers;

    /// Fills the port and division lists (code, then description) from PORT_CODE and
    /// MEMBER_DIVISION_CODE on `connection`.
    void LoadLookups(TSQLConnection &connection);
    /// The chosen port and division codes (empty when none is chosen).
    QString PortCode() const;
    QString DivisionCode() const;

    bool DataIsOK() override;
};

/// The employer pick ("Select Employer"): one look-up box over the employers (name, code,
/// division), OK and Cancel.
class TSelectEmployerDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TSelectEmployerDlg(QWidget *AOwner = nullptr);

    TLabel *PromptLabel;
    TComboBox *EmployerLookupCombo;
    TBitBtn *OKBtn;
    TBitBtn *CancelBtn;

    /// Fills the box from EMPLOYER (with its division's description), in order of name.
    void OpenEmployers(TSQLConnection &connection);
    /// The chosen employer's code; empty when none is chosen.
    QString ChosenCode() const;
};

/// Lets the user pick an employer, starting at `ThisEmployerCode` when it is not empty. On OK
/// answers true with the chosen code and the employer's name; otherwise false with both left
/// as they were.
bool GetMeAnEmployerCode(QString &ThisEmployerCode, QString &ThisEmployerName,
                         TSQLConnection &Connection);
