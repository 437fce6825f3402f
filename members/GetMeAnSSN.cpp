/*
 * Takes a new SSN or SIN from the user and checks it before the dialog may close.
 * GetMeAValidMemberID creates the dialog, calls Setup, which must come before showing because it
 * sets the country, the database and the duplicate rule the checks read, and then runs it modally.
 * While the user types, SSNEditChange adds separators to a bare number. On OK, CheckOK tests
 * length, picture and duplicates in turn, and the accepted text goes back to the caller.
 */
#include "members/GetMeAnSSN.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilGovId.h"
#include "members/core/SSNUtils.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QFont>
#include <QVBoxLayout>

using namespace getmeanssn_messages;

TGetMeAnSSNDlg::TGetMeAnSSNDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeAnSSNDlg"));
    SetCaption(QStringLiteral("Enter / Edit SSN/SIN"));
    // An empty set takes the buttons off the title bar, leaving OK and Cancel as the visible ways
    // out.
    SetBorderIcons(TBorderIcons());
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(15);
    setFont(bold);
    auto *layout = new QVBoxLayout(this);
    Messagelabel = new TLabel(this);
    Messagelabel->setObjectName(QStringLiteral("Messagelabel"));
    SSNEdit = new TMaskEdit(this);
    SSNEdit->setObjectName(QStringLiteral("SSNEdit"));
    OKButton = new TBitBtn(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetKind(bkOK);
    CancelButton = new TBitBtn(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetKind(bkCancel);
    layout->addWidget(Messagelabel);
    layout->addWidget(SSNEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    SetActiveControl(SSNEdit);
    SSNEdit->OnChange = [this](TObject *) { SSNEditChange(); };
    // Puts the cursor behind the starting text, so that typing continues "000-00-" instead of
    // going in front of it.
    SSNEdit->OnEnter = [this](TObject *) {
        SSNEdit->setCursorPosition(int(SSNEdit->Text().size()));
    };
    // OK closes only after its checks pass.
    OKButton->SetModalResult(mrNone);
    OKButton->OnClick = [this](TObject *) {
        if (CheckOK())
            SetModalResult(mrOk);
    };
}

void TGetMeAnSSNDlg::Setup(const QString &ThisMemberID, bool AllowDuplicatesOption,
                           bool UseEncryptedSSN, bool CanadaLast3, const QString &MemberIDMask,
                           bool IsCanada, const QString &TargetDatabaseName)
{
    // Set before the edit's text is touched, because SSNEditChange reads it when the text changes.
    Canada = IsCanada;
    PassedThePictureTest = false;
    fEncryptedSSN = UseEncryptedSSN;
    m_databaseName = TargetDatabaseName;
    AllowDupMemberID = AllowDuplicatesOption;
    SSNEdit->SetText(QString());
    // The old number is not shown in the edit; it is kept for the comparison after OK.
    OriginalMemberID = ThisMemberID;
    QString start;
    // Where duplicates are allowed, zeros stand in for the optional digits and the user completes
    // the text to the 11 characters CheckOK asks for: "000-00-" (7) plus 4 digits, or "000-000-"
    // (8) plus 3. "000 00" (6) needs 5 more, four digits with a space after the first, as in "000
    // 001 234". Otherwise the edit starts empty.
    if (AllowDupMemberID) {
        if (!Canada) {
            Messagelabel->SetCaption(
                QStringLiteral("Enter SSN (all but the last 4 digits are optional):"));
            start = QStringLiteral("000-00-");
        } else if (CanadaLast3) {
            Messagelabel->SetCaption(
                QStringLiteral("Enter SIN (all but the last 3 digits are optional):"));
            start = QStringLiteral("000-000-");
        } else {
            Messagelabel->SetCaption(
                QStringLiteral("Enter SIN (all but the last 4 digits are optional):"));
            start = QStringLiteral("000 00");
        }
    } else {
        Messagelabel->SetCaption(Canada ? QStringLiteral("Enter a valid Social Insurance Number")
                                        : QStringLiteral("Enter a valid Social Security Number"));
    }
    if (!MemberIDMask.isEmpty()) {
        SSNEdit->SetPictureMask(MemberIDMask);
        // The text is checked on OK; typing stays free so a partial number can be corrected.
        SSNEdit->SetUsePictureMask(false);
    }
    SSNEdit->SetText(start);
}

void TGetMeAnSSNDlg::SSNEditChange()
{
    // Acts when the text reaches nine characters without a separator, such as 123456789 typed or
    // pasted. The result is written back only if it differs, so the change this write causes
    // cannot repeat itself endlessly.
    const QString text = SSNEdit->Text();
    const QChar separator = Canada ? u' ' : u'-';
    if (text.size() == 9 && !text.contains(separator)) {
        const QString dashed = Genutil::AddSSNDashes(text, Canada, false);
        if (dashed != text) {
            SSNEdit->SetText(dashed);
            SSNEdit->setCursorPosition(int(dashed.size()));
        }
    }
}

// Looks for a member row with this number and returns the name from the first match.
QString TGetMeAnSSNDlg::DuplicateOwner(const QString &Text)
{
    TLiteQuery query;
    query.SetDatabaseName(m_databaseName);
    // The number is encoded and compared with the stored encoded column, which works as long as
    // equal numbers encode to equal values. The other branch compares the text as typed,
    // separators included.
    if (fEncryptedSSN) {
        query.SQL().Add(getmeanssn_sql::SByEncryptedId);
        query.ParamByName(QStringLiteral("E_MEMBER_ID")).SetAsString(SSNHelper.CoderSetSSN(Text));
    } else {
        query.SQL().Add(getmeanssn_sql::SByMemberId);
        query.ParamByName(QStringLiteral("MEMBER_ID")).SetAsString(Text);
    }
    query.Open();
    QString owner;
    // The comma and spaces are added even when the name fields are blank, so an empty result means
    // that no row was found.
    if (!query.Eof())
        owner = query.FieldByName(QStringLiteral("Last_name"))->AsString() + QStringLiteral(", ") +
                query.FieldByName(QStringLiteral("First_Name"))->AsString() + u' ' +
                query.FieldByName(QStringLiteral("MI"))->AsString();
    query.Close();
    return owner;
}

// Runs the checks on the text first and queries the database last. Each refusal shows its own
// message and leaves the dialog open.
bool TGetMeAnSSNDlg::CheckOK()
{
    const QString text = SSNEdit->Text();
    if (Trim(text).isEmpty()) {
        MessageDlg(SRequired, mtError, mbOK);
        return false;
    }
    // Both full forms have 11 characters: 123-45-6789 and 123 456 789. Longer text goes on to the
    // picture check.
    if (text.size() < 11) {
        SSNEdit->setFocus();
        SSNEdit->selectAll();
        MessageDlg(Canada ? SInvalidSIN : SInvalidSSN, mtError, mbOK);
        return false;
    }
    PassedThePictureTest = SSNEdit->IsValidText();
    // A picture mismatch is a question, not a refusal: on Yes the number goes on to the duplicate
    // check, with PassedThePictureTest still false.
    if (!PassedThePictureTest &&
        MessageDlg(Canada ? SPictureSIN : SPictureSSN, mtConfirmation, mbYesNo) != mrYes)
        return false;
    const QString owner = DuplicateOwner(text);
    if (owner.isEmpty())
        return true;
    // A number already in use is refused outright here; where duplicates are allowed, the user
    // decides below.
    if (!AllowDupMemberID) {
        MessageDlg(SInUse + owner + SInUseEnd, mtError, mbOK);
        return false;
    }
    return MessageDlg(SNotUnique, mtWarning, mbYesNo) == mrYes;
}

bool GetMeAValidMemberID(QString &ThisMemberID, bool AllowDuplicatesOption, bool UseEncryptedSSN,
                         bool CanadaLast3, const QString &MemberIDMask, bool IsCanada,
                         const QString &TargetDatabaseName)
{
    // Owned here, so the dialog is freed on each way out, including the throw below.
    std::unique_ptr<TGetMeAnSSNDlg> dialog(TForm::Create<TGetMeAnSSNDlg>(nullptr));
    dialog->Setup(ThisMemberID, AllowDuplicatesOption, UseEncryptedSSN, CanadaLast3, MemberIDMask,
                  IsCanada, TargetDatabaseName);
    if (dialog->ShowModal() != mrOk)
        return false;
    const QString text = dialog->SSNEdit->Text();
    // Thrown after the dialog has closed and before ThisMemberID is assigned. Callers must expect
    // this exception as well as a false result.
    if (text == dialog->OriginalMemberID)
        throw Exception(SNoChange);
    ThisMemberID = text;
    return true;
}
