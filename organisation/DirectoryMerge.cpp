/*
 * Builds the dialog in which the user picks two directory entries and starts the merge of one into
 * the other. A pick, made by search or through SetSource and SetDestination, stores a key and
 * shows a summary, then updateMergeButton decides whether the merge can start. A key of 0 stands
 * for a side not yet picked. MergeButtonClick asks for confirmation and hands both keys to
 * MergeDirectoryEntries, which does the database work.
 */
#include "organisation/DirectoryMerge.h"

#include "framework/ChoiceFormParts.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/CodeGroupRoster.h"
#include "organisation/core/DirectoryRecords.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QScopeGuard>

using choiceparts::named;
using namespace organisation;
namespace dmsg = organisation::directory_messages;

namespace {

const QString SMergeExplanation = QStringLiteral(
    "The Source Record (Incorrect) will be merged into the Destination Record (Correct). The "
    "destination keeps its name and address; all history, notes and details of the source move "
    "to the destination, and the source record is deleted.");

// A result without the column gives an empty string, just as a blank value does, so a missing
// address column does not stop the summary.
QString mergeFieldText(TDataSet *DataSet, const char *Name)
{
    TField *field = DataSet->FindField(QLatin1String(Name));
    return field ? field->AsString().trimmed() : QString();
}

// Top places the label and the memo follows 18 lower: 86 puts it at 104 and 156 at 174, the same
// heights the constructor gives the two search buttons.
TMemo *mergeSummaryBox(QWidget *Parent, const char *Name, const QString &Caption, int Top)
{
    auto *label = named<TLabel>(Parent, (QByteArray(Name) + "Label").constData());
    label->SetCaption(Caption);
    label->SetBounds(8, Top, 300, 16);
    auto *memo = named<TMemo>(Parent, Name);
    memo->SetReadOnly(true);
    memo->SetBounds(8, Top + 18, 330, 44);
    memo->SetText(dmsg::SNotSelected);
    return memo;
}

} // namespace

TCustDirectoryMergeForm::TCustDirectoryMergeForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("DirectoryMergeForm"));
    SetCaption(dmsg::SMergeCaption);
    resize(450, 300);
    ExplanationMemo = named<TMemo>(this, "ExplanationMemo");
    ExplanationMemo->SetReadOnly(true);
    ExplanationMemo->SetText(SMergeExplanation);
    ExplanationMemo->SetBounds(8, 8, 434, 70);
    SourceMemo =
        mergeSummaryBox(this, "SourceMemo", QStringLiteral("Source Record (Incorrect):"), 86);
    DestinationMemo = mergeSummaryBox(this, "DestinationMemo",
                                      QStringLiteral("Destination Record (Correct):"), 156);
    SourceSearchButton = named<TButton>(this, "SourceSearchButton");
    SourceSearchButton->SetCaption(QStringLiteral("Search..."));
    SourceSearchButton->SetBounds(346, 104, 90, 25);
    DestinationSearchButton = named<TButton>(this, "DestinationSearchButton");
    DestinationSearchButton->SetCaption(QStringLiteral("Search..."));
    DestinationSearchButton->SetBounds(346, 174, 90, 25);
    MergeButton = named<TButton>(this, "MergeButton");
    MergeButton->SetCaption(QStringLiteral("Merge"));
    MergeButton->SetBounds(250, 260, 90, 25);
    MergeButton->SetEnabled(false);
    CancelButton = named<TButton>(this, "CancelButton");
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetBounds(346, 260, 90, 25);
    DirectoryLookupDlg = new TzbvDBLookupDlg(this);
    DirectoryLookupDlg->setObjectName(QStringLiteral("DirectoryLookupDlg"));
    DirectoryLookupDlg->SetSearchFormClassName(QStringLiteral("TzbvDirectorySearchForm"));
    DirectoryLookupDlg->SetSearchAction(saDoNothing);
    DirectoryLookupDlg->SetDefaultMatchType(dmtBeginning);
    DirectoryLookupDlg->SetCaption(dmsg::SSearchCaption);
    DirectoryLookupDlg->SetDataBaseName(framework::MainDatabaseName);

    SourceSearchButton->OnClick = [this](TObject *) { ChooseSource(); };
    DestinationSearchButton->OnClick = [this](TObject *) { ChooseDestination(); };
    MergeButton->OnClick = [this](TObject *Sender) { MergeButtonClick(Sender); };
}

// Key refers to the member of the side being picked; OtherKey is a copy of the opposite one, used
// for comparison. Key and Summary change only after a completed search, so a cancelled one leaves
// the earlier pick in place.
bool TCustDirectoryMergeForm::choose(int &Key, TMemo *Summary, int OtherKey)
{
    int chosen = 0;
    QString summary;
    DirectoryLookupDlg->OnAfterRecordSelection = [&](TzbvDBLookupDlg *, TDataSet *Result) {
        chosen = Result->FieldByName(QStringLiteral("DIRECTORY_TABLE_ID"))->AsInteger();
        summary = DirectoryMergeSummary(
            mergeFieldText(Result, "ORGANIZATION"), mergeFieldText(Result, "ADDRESS_1"),
            mergeFieldText(Result, "ADDRESS_2"), mergeFieldText(Result, "CITY"),
            mergeFieldText(Result, "STATE"));
    };
    // The handler captures this call's local variables by reference. It has to be removed on every
    // way out, or a later selection could write to variables that no longer exist.
    const auto forget =
        qScopeGuard([this] { DirectoryLookupDlg->OnAfterRecordSelection = nullptr; });
    if (!DirectoryLookupDlg->Execute() || chosen == 0)
        return false;
    Key = chosen;
    Summary->SetText(summary);
    // The same entry on both sides is reported but still stored: with 12 as source and 12 as
    // destination the message appears and Merge stays disabled until one side changes.
    if (chosen == OtherKey)
        ShowMessage(dmsg::SSameRecord);
    updateMergeButton();
    return true;
}

bool TCustDirectoryMergeForm::ChooseSource()
{
    return choose(m_source, SourceMemo, m_destination);
}

bool TCustDirectoryMergeForm::ChooseDestination()
{
    return choose(m_destination, DestinationMemo, m_source);
}

// Takes the side without a search, so key and summary have to come from the same entry; neither is
// checked against the database here.
void TCustDirectoryMergeForm::SetSource(int Key, const QString &Summary)
{
    m_source = Key;
    SourceMemo->SetText(Summary);
    if (Key == m_destination)
        ShowMessage(dmsg::SSameRecord);
    updateMergeButton();
}

void TCustDirectoryMergeForm::SetDestination(int Key, const QString &Summary)
{
    m_destination = Key;
    DestinationMemo->SetText(Summary);
    if (Key == m_source)
        ShowMessage(dmsg::SSameRecord);
    updateMergeButton();
}

void TCustDirectoryMergeForm::updateMergeButton()
{
    // Keys 0 and 12, or 12 and 12, disable the button; 12 and 15 enable it.
    MergeButton->SetEnabled(m_source != 0 && m_destination != 0 && m_source != m_destination);
}

void TCustDirectoryMergeForm::MergeButtonClick(TObject *)
{
    // The dialog closes whether or not the merge was confirmed.
    const auto close = qScopeGuard([this] { SetModalResult(mrOk); });
    // An answer other than Yes returns before the merge is called. The modal result is mrOk even
    // then, so it does not tell a caller that a merge took place.
    if (MessageDlg(dmsg::SConfirmMerge, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
        return;
    // The order matters: the first key is the entry that goes away, the second the one that stays.
    MergeDirectoryEntries(CodeGroupConnection(), m_source, m_destination);
}
