#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

struct LoginRequest;

/// The class library's message-dialog kinds, buttons and modal results (same ordinal values).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

inline constexpr TMsgDlgButtons mbYesNo = TMsgDlgButtons(mbYes | mbNo);
inline constexpr TMsgDlgButtons mbYesNoCancel = TMsgDlgButtons(mbYes | mbNo | mbCancel);
inline constexpr TMsgDlgButtons mbOKCancel = TMsgDlgButtons(mbOK | mbCancel);
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = TMsgDlgButtons(mbAbort | mbRetry | mbIgnore);

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrTryAgain = 10;
inline constexpr TModalResult mrContinue = 11;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

/// The one way non-widget and widget code alike asks the user something or tells them something.
/// The program installs a dialog-based implementation (platform/ui); tests install
/// ScriptedPromptService and say the answers in advance, so no test ever blocks on a dialog.
class PromptService
{
public:
    virtual ~PromptService();

    /// A message box. Returns the modal result of the button chosen (mrYes, mrOk, ...).
    virtual TModalResult messageDlg(const QString &caption, const QString &text, TMsgDlgType type,
                                    TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) = 0;
    /// A one-line text question. Returns false when cancelled; `value` holds the start text and
    /// receives the answer. `password` hides the typed characters.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value,
                            bool password = false) = 0;
    /// File and folder choice. An empty result means cancelled. `filter` uses Qt's
    /// "Text files (*.txt);;All files (*)" form.
    virtual QString chooseOpenFile(const QString &caption, const QString &directory,
                                   const QString &filter) = 0;
    virtual QStringList chooseOpenFiles(const QString &caption, const QString &directory,
                                        const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &fileName,
                                   const QString &filter) = 0;
    virtual QString chooseDirectory(const QString &caption, const QString &directory) = 0;
    /// A login (platform/core/PromptServiceLogin.h). True when accepted. By default the registered
    /// login form asks; a service that answers logins itself (the tests' scripted one) overrides it.
    virtual bool login(LoginRequest &request);
};

/// The installed service. Before anything is installed a service is in place that answers every
/// question with its default button / cancel and writes the text to the debug output, so code
/// that runs without a user never blocks.
PromptService &Prompts();
/// Installs `service` (not owned; nullptr restores the non-interactive default).
void SetPromptService(PromptService *service);

/// The modal result a button gives (mbYes -> mrYes, mbOK -> mrOk, ...); mrNone for no button.
TModalResult ModalResultOf(TMsgDlgBtn button);
/// The button a message box focuses: `defaultButton` when it is one of `buttons`, otherwise the
/// first of OK, Yes, Retry, then the lowest button present, as the class library picks.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
/// "Warning", "Error", "Information", "Confirm"; the application title for mtCustom.
QString MessageDlgCaption(TMsgDlgType type);

/// The title message boxes carry (the class library's Application.Title). Until set it is the
/// Qt application name.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

/// The service in place when no other is installed: message boxes answer their default button,
/// input queries and file choices are cancelled, and every text goes to the debug output.
class NonInteractivePromptService : public PromptService
{
public:
    TModalResult messageDlg(const QString &caption, const QString &text, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value,
                    bool password = false) override;
    QString chooseOpenFile(const QString &caption, const QString &directory,
                           const QString &filter) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &directory,
                                const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &fileName,
                           const QString &filter) override;
    QString chooseDirectory(const QString &caption, const QString &directory) override;
};

/// The class library's message routines, routed through Prompts(). MessageDlg's caption is
/// MessageDlgCaption(type); ShowMessage and InputQuery-style questions carry the application
/// title unless given a caption.
TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton = TMsgDlgBtn(0));
void ShowMessage(const QString &text);
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
/// Asks the user to type `word` ("YES") exactly; true only for an exact, case-sensitive match.
bool ConfirmByTyping(const QString &caption, const QString &prompt, const QString &word);
