/*
 * Shows the about texts of a data model in a fixed-size dialog. The constructor lays out empty
 * labels, LoadFrom fills them from the model, and the installed callback runs both before it shows
 * the form modally. The model's pointer is kept for the Help button, so the model must stay alive
 * while the form is open.
 */
#include "querytool/kqbAbout.h"

#include "platform/ui/FormGuard.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbUtil.h"

TfrmKqbAbout::TfrmKqbAbout(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbAbout"));
    SetCaption(QStringLiteral("About"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(400);
    SetClientHeight(330);
    // Makes a word-wrapped label of fixed size: long texts wrap inside the given rectangle instead
    // of widening the label.
    const auto label = [this](QWidget *parent, const QString &name, const QRect &at) {
        auto *made = new TLabel(parent);
        made->setObjectName(name);
        made->SetAutoSize(false);
        made->setWordWrap(true);
        made->setGeometry(at);
        return made;
    };
    TitleLabel = label(this, QStringLiteral("TitleLabel"), QRect(12, 10, 376, 28));
    QFont title = TitleLabel->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    TitleLabel->setFont(title);
    VersionLabel = label(this, QStringLiteral("VersionLabel"), QRect(12, 40, 376, 20));
    CopyrightLabel = label(this, QStringLiteral("CopyrightLabel"), QRect(12, 64, 376, 24));
    CopyrightLabel->setAlignment(Qt::AlignCenter);
    CopyrightLabel->setFrameShape(QFrame::Panel);
    CommentsPanel = new TGroupBox(this);
    CommentsPanel->SetCaption(QStringLiteral("Comments"));
    CommentsPanel->setGeometry(12, 96, 376, 86);
    // The rectangle is relative to the group box, not the form: (8, 20) in a box at (12, 96) is
    // (20, 116) on the form.
    CommentsLabel = label(CommentsPanel, QStringLiteral("CommentsLabel"), QRect(8, 20, 360, 60));
    LegalPanel = new TGroupBox(this);
    LegalPanel->SetCaption(QStringLiteral("Legal Notice"));
    LegalPanel->setGeometry(12, 188, 376, 96);
    LegalLabel = label(LegalPanel, QStringLiteral("LegalLabel"), QRect(8, 20, 360, 70));
    CloseButton = new TButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->SetCaption(QStringLiteral("&Close"));
    CloseButton->SetDefault(true);
    CloseButton->SetModalResult(mrOk);
    CloseButton->SetBounds(212, 294, 84, 25);
    HelpButton = new TButton(this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->SetBounds(304, 294, 84, 25);
    HelpButton->OnClick = [this](TObject *) {
        // Before LoadFrom, or after it was given null, there is no model and the button does
        // nothing.
        if (DataModel)
            DataModel->ShowHelp(kqbHelpQuery, DataModel->About()->HelpContext);
    };
}

void TfrmKqbAbout::LoadFrom(TkqbModel *model)
{
    // Stored before the null test, so that loading null also drops an earlier model; the texts
    // already shown stay.
    DataModel = model;
    if (!model)
        return;
    const TkqbAbout *about = model->About();
    SetCaption(QStringLiteral(" About ") + about->ProgramTitle);
    TitleLabel->SetCaption(about->ProgramTitle);
    VersionLabel->SetCaption(about->ProgramVersion);
    CopyrightLabel->SetCaption(about->Copyright);
    CommentsLabel->SetCaption(about->Comments);
    LegalLabel->SetCaption(about->LegalNotice);
    HelpButton->SetCaption(about->HelpCaption);
    HelpButton->setVisible(!IsBlank(about->HelpCaption));
}

void InstallAboutWindow()
{
    // The form is created anew for each call and guarded for the length of the modal loop; the
    // modal result is not used.
    SetAboutWindow([](TkqbModel *model) {
        auto *form = TForm::Create<TfrmKqbAbout>(nullptr);
        const th::FormGuard guard(form);
        form->LoadFrom(model);
        form->ShowModal();
    });
}
