/*
 * Shows a list of message lines in one reusable window, where the user can save them as text or
 * keep the window above others. InstallErrorListWindow registers a handler that builds the window
 * for the first non-empty list and passes later lists to the same one, replacing its text. An
 * empty list hides the window, and so does the Close button; the form itself lives until the
 * application is about to quit.
 */
#include "querytool/kqbError.h"

#include "platform/core/SysUtils.h"
#include "querytool/core/kqbUtil.h"

#include <QApplication>
#include <QSaveFile>

// Null until the first non-empty list arrives and again after shutdown, so test it before use.
TfrmKqbError *frmKqbError = nullptr;

TfrmKqbError::TfrmKqbError(QWidget *AOwner) : TKzwScaledForm(AOwner)
{
    setObjectName(QStringLiteral("frmKqbError"));
    SetCaption(QStringLiteral("System Messages"));
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    SetKeyPreview(true);
    SetClientWidth(560);
    SetClientHeight(300);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetBevelOuter(bvNone);
    ButtonPanel->SetWidth(112);
    ButtonPanel->SetAlign(alRight);

    Memo = new TMemo(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->SetReadOnly(true);
    Memo->SetScrollBars(ssBoth);
    Memo->SetAlign(alClient);

    CloseButton = new TButton(ButtonPanel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->SetCaption(QStringLiteral("&Close"));
    CloseButton->SetBounds(12, 8, 88, 25);
    CloseButton->OnClick = [this](TObject *) { Hide(); };

    SaveButton = new TButton(ButtonPanel);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->SetCaption(QStringLiteral("&Save"));
    SaveButton->SetBounds(12, 40, 88, 25);
    SaveButton->OnClick = [this](TObject *) { SaveClick(); };

    StayOnTopCheck = new TCheckBox(ButtonPanel);
    StayOnTopCheck->setObjectName(QStringLiteral("StayOnTopCheck"));
    StayOnTopCheck->SetCaption(QStringLiteral("Stay on top"));
    // Agrees with the fsStayOnTop style set above. OnClick is still unassigned here, so setting
    // the initial state cannot run StayOnTopClick.
    StayOnTopCheck->SetChecked(true);
    StayOnTopCheck->SetBounds(12, 76, 96, 21);
    StayOnTopCheck->OnClick = [this](TObject *) { StayOnTopClick(); };

    SaveDialog = new TSaveDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->SetTitle(QStringLiteral("Save Messages"));
    SaveDialog->SetDefaultExt(QStringLiteral("txt"));
    SaveDialog->SetFileName(QStringLiteral("Messages.txt"));
    SaveDialog->SetFilter(QStringLiteral("Text files (*.txt)|*.txt"));
    SaveDialog->SetOptions(SaveDialog->Options() | ofOverwritePrompt);
}

void TfrmKqbError::ShowLines(const QStringList &lines, const QString &caption)
{
    if (lines.isEmpty()) {
        Hide();
        return;
    }
    SetCaption(caption);
    Memo->SetWordWrap(true);
    Memo->SetLines(lines);
    Show();
}

void TfrmKqbError::SaveClick()
{
    if (!SaveDialog->Execute())
        return;
    const QString fileName = SaveDialog->FileName();
    QString text;
    // Every line gets a CR LF, the last one included: "a" and "b" become the six bytes a, CR, LF,
    // b, CR, LF.
    for (const QString &line : Memo->Lines())
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(fileName);
    // QSaveFile replaces the target only at commit, so a failed open or a short write leaves an
    // existing file as it was. The count is compared in UTF-8 bytes, which can exceed the number
    // of characters.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Error: The %1 file could not be written: %2")
                            .arg(fileName, file.errorString()));
}

void TfrmKqbError::StayOnTopClick()
{
    const bool onTop = StayOnTopCheck->Checked();
    // Must be read before the flags change, because afterwards a window that was open would report
    // itself hidden.
    const bool shown = isVisible();
    SetFormStyle(onTop ? fsStayOnTop : fsNormal);
    // Changing the window flags hides a shown window; the user still wants to see it.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        Show();
}

void InstallErrorListWindow()
{
    SetErrorListHandler([](const QStringList &lines, const QString &caption) {
        // An empty list never creates the window just to hide it.
        if (lines.isEmpty()) {
            if (frmKqbError)
                frmKqbError->ShowLines(lines, caption);
            return;
        }
        if (!frmKqbError) {
            frmKqbError = TForm::Create<TfrmKqbError>(nullptr);
            // Connected only where the form is created, so each form gets one cleanup. Resetting
            // the pointer keeps a later call from reaching the freed form.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
                if (frmKqbError)
                    frmKqbError->Free();
                frmKqbError = nullptr;
            });
        }
        frmKqbError->ShowLines(lines, caption);
    });
}
