#pragma once

// The contribution-fund receipt form: one member's contributions or gift receipts, new receipts
// numbered from the fund's sequence, deletes, and a contribution's receipt printed or e-mailed.

#include "dues/setup/PCFUtils.h"
#include "platform/ui/Forms.h"

#include <QVector>
#include <functional>

class QComboBox;
class QLabel;
class TLiteQuery;
class TPcfGiftChooser;
class TzbvNoticeMemo;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

enum TPcfType { ptReceipt, ptGift };

namespace pcf_form_messages {
inline const QString SPcfReceiptFormCaption = QStringLiteral("PCF Receipt Form");
inline const QString SDeleteThis = QStringLiteral("Delete this ");
inline const QString SWasDeleted = QStringLiteral(" was deleted");
inline const QString SContributionWord = QStringLiteral("PCF contribution");
inline const QString SGiftWord = QStringLiteral("gift");
inline const QString SReportsJobType = QStringLiteral("Reports");
} // namespace pcf_form_messages

/// What one contribution receipt is printed or e-mailed with.
struct PcfReceiptPrintJob
{
    int PcfReceiptTableId = 0;
    bool Email = false;
    QString Recipient;
    QString Sender;
    /// The folder of the receipt template (ends with a separator).
    QString ReportFolder;
};

/// Prints the receipt through the report pack: to paper on the "Reports" printer, or as
/// "PcfReceipt.pdf" in a private temporary folder sent through the mail hand-off with the
/// subject "PCF Receipt" (the file is gone afterwards).
void PrintPcfReceipt(const PcfReceiptPrintJob &Job);

class TPcfReceiptForm : public TForm
{
    Q_OBJECT

public:
    explicit TPcfReceiptForm(QWidget *AOwner = nullptr);

    /// Loads the member (when another one), selects the page of the mode and shows the form.
    void ShowForm(int MemberTableID, TPcfType PcfType);

    QString DatabaseName = QStringLiteral("Tallyhall32Q");
    /// The member's fund balance that a gift may use (set by the caller).
    Decimal FPCFBalance;
    bool CloseAfterCompletion = false;
    bool NewButtonSecurityEnabled = true;
    /// Where the receipt template is; the main window's standard report folder when empty.
    QString ReportFolder;
    /// Called after every post, so the member window can refresh its fund figures.
    std::function<void()> OnPosted;

    // The commands, as the buttons run them.
    void NewClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();
    void ReceiptClick();
    /// Puts the current row of the active page in edit state; refused silently while the Edit
    /// button is hidden (the user's rights decide).
    void EditClick();
    /// Brings the member window forward with this form's member.
    void MemberClick();
    /// Prints a quick label for the member.
    void LabelClick();
    /// The gift cell's ellipsis: asks for the gift, size and colour of the gift row being entered
    /// or edited, then checks it; false when cancelled.
    bool GiftClick();
    /// Sets the gift of the gift row being entered or edited, after the balance and inventory
    /// checks; false when the user cancelled it.
    bool ChooseGift(int SizeColorTableId);

    TPcfType PcfType() const { return FPcfType; }
    int MemberTableID() const { return m_memberId; }
    bool Inserting() const { return m_inserting; }
    bool Editing() const { return m_editRow >= 0; }

    QLabel *FullNameLabel = nullptr;
    QLabel *StatusLabel = nullptr;
    QLabel *MemberTypeLabel = nullptr;
    QLabel *DivisionLabel = nullptr;
    QStackedWidget *PageControl = nullptr;
    QWidget *ReceiptsTab = nullptr;
    QWidget *GiftsTab = nullptr;
    QTableWidget *ReceiptGrid = nullptr;
    QTableWidget *GiftGrid = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *ReceiptButton = nullptr;
    QPushButton *MemberButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *LabelButton = nullptr;
    QPushButton *EditButton = nullptr;
    TzbvNoticeMemo *NoticeMemo = nullptr;
    TLiteQuery *MemberBDS = nullptr;
    TLiteQuery *NoteBDS = nullptr;
    TPcfGiftChooser *GiftChooser = nullptr;

protected:
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;

private:
    struct PcfRow
    {
        int key = 0;
        int number = 0;
        QString port;
        Decimal amount;
        QString paymentType;
        QString campaign;
        QString note;
        int giftKey = 0;
    };

    void buildWidgets();
    void loadMember();
    void loadRows();
    void fillCombo(QComboBox *combo, const QString &sql);
    QTableWidget *activeGrid() const;
    QVector<PcfRow> &activeRows();
    int currentKey();
    void updateButtons();
    void beginRowEdit(int Row, const PcfRow &Data);
    int editedRow() const;
    void showGift(int Row, int SizeColorTableId);
    void refreshNoticeMemo();
    void afterCompletion();

    TPcfType FPcfType = ptReceipt;
    int m_memberId = 0;
    QString m_homeEmail;
    QString m_division;
    bool m_inserting = false;
    int m_editRow = -1;
    int m_pendingNumber = 0;
    int m_pendingGift = 0;
    QComboBox *m_portCombo = nullptr;
    QComboBox *m_paymentCombo = nullptr;
    QVector<PcfRow> m_receipts;
    QVector<PcfRow> m_gifts;
};

/// Lets the member window open the form for contributions or gifts.
void InstallPcfReceiptServices();
