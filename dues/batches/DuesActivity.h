#pragma once

// The dues activity window and its data module: the hooks the batch window (and the forms that
// add members) call to open a batch or a transaction, start or repeat a transaction and add a
// member. This edition enters payments in the payment form, so the hooks do nothing: callers get
// an empty window, no transaction and success.

#include "platform/core/Component.h"
#include "platform/ui/Forms.h"

#include <QPointer>

class TButton;

/// The dues activity data module (one per application, made on first use).
class TDuesActivityDataForm : public TComponent
{
    Q_OBJECT

public:
    /// The key a caller passes to close the current transaction.
    static constexpr int kvCloseTrans = -2;

    explicit TDuesActivityDataForm(QObject *AOwner = nullptr);

    bool RefreshingDetailsFromMemberFormChanges = false;

    /// The new member's key; 0 in this edition (no member made).
    int CreateANewMemberWithMemberEnterForm(bool CreateTransaction, bool NoSSNRequired);
    bool CreateATransaction(int MemberTableID);
    bool SelectNewBatch(bool MoveDefault);
    void InitializeGlobals() {}
    void OpenTransactionDetails() {}
};

/// The dues activity window: "&Repeat", "&New" and "&Save" over the data module's transaction.
class TDuesActivityForm : public TForm
{
    Q_OBJECT

public:
    explicit TDuesActivityForm(QWidget *AOwner = nullptr);
    ~TDuesActivityForm() override;

    TButton *RepeatBtn, *NewBtn, *SaveBtn;

    void InitializeDuesform() {}
    void NewTransButtonClick(TObject *Sender);
    void OpenBatch(int BatchID, bool UpdateDefaultBatchID);
    void OpenTransActionAndDetails(int TransID);
    void SaveButtonClick(TObject *Sender);
    void StartWithNoTrans() {}
};

/// The open dues activity window, or nullptr.
extern QPointer<TDuesActivityForm> DuesActivityForm;
/// Set while the window was last made without being shown; only StartDuesForm reads it.
extern bool DuesIsNotMDI;

/// The application's dues activity data module, made on first use.
TDuesActivityDataForm *DuesActivityData();

/// Shows (ShowIt) or prepares without showing the dues activity window, and answers it.
TDuesActivityForm *StartDuesForm(bool ShowIt);

/// Registers "TDuesActivityForm" with the form utility.
void InstallDuesActivityForm();
