/*
 * Builds a dialog that shows fixed instructions above an editable note and hands the typed text
 * back. The constructor creates and lays out the controls, and Note() reads the memo when called,
 * so the caller must ask while the form still exists. The text is returned as typed: an empty note
 * comes back as an empty string.
 */
#include "dispatch/DispatchOverrideDialog.h"

#include "platform/ui/Buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace dispatch_override_dialog {

// The entries are display lines, not whole instructions. Joined with newlines they give five
// lines: the heading, then two instructions that are each split over two entries, so a reworded
// instruction has to be split again by hand.
const QStringList SInstructions{
    QStringLiteral("Override Requirements:"),
    QStringLiteral("1. Contact an Offshore VP for approval and indicate in the note field below "
                   "who "),
    QStringLiteral("you spoke to and details about the override."),
    QStringLiteral("2. If member is missing a required course but has employer equivalent docs, "
                   "you "),
    QStringLiteral("must scan them into the Sailing Documents tab after dispatching.")};

} // namespace dispatch_override_dialog

TDispatchOverrideDialogForm::TDispatchOverrideDialogForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("DispatchOverrideDialogForm"));
    SetCaption(QStringLiteral("Override Note"));
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    auto *layout = new QVBoxLayout(this);

    // Read only and out of the focus chain: it only tells the user what the note must hold.
    InstructionsMemo = new QPlainTextEdit(this);
    InstructionsMemo->setObjectName(QStringLiteral("InstructionsMemo"));
    InstructionsMemo->setReadOnly(true);
    InstructionsMemo->setFocusPolicy(Qt::NoFocus);
    InstructionsMemo->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont bold = InstructionsMemo->font();
    bold.setBold(true);
    InstructionsMemo->setFont(bold);
    InstructionsMemo->setPlainText(dispatch_override_dialog::SInstructions.join(QLatin1Char('\n')));
    // Alignment belongs to a text block, and setPlainText makes one block per line. The cursor
    // therefore selects the whole document, and this has to come after the text is set. Merging
    // changes the alignment and leaves other block settings alone.
    QTextCursor all(InstructionsMemo->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    InstructionsMemo->setFixedHeight(110);
    layout->addWidget(InstructionsMemo);

    NoteLabel = new QLabel(QStringLiteral("Note"), this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    layout->addWidget(NoteLabel);
    NoteMemo = new QPlainTextEdit(this);
    NoteMemo->setObjectName(QStringLiteral("NoteMemo"));
    NoteLabel->setBuddy(NoteMemo);
    // The stretch factor gives the note the spare height when the dialog grows, as the
    // instructions keep their fixed 110 pixels.
    layout->addWidget(NoteMemo, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    buttons->addWidget(OKBtn);
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(560, 330);
    NoteMemo->setFocus();
}

QString TDispatchOverrideDialogForm::Note() const
{
    return NoteMemo->toPlainText();
}
