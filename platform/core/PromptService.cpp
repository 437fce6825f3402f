/*
 * Routes the program's questions and messages to whichever prompt service is installed, or to a
 * built-in one that answers without a user. The free functions at the end settle the caption and
 * default button and then call Prompts(), which looks the service up on each call, so a newly
 * installed service gets the next question. Buttons are turned into modal results in one place,
 * and the application title is kept here as shared state for the captions.
 */
#include "platform/core/PromptService.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Null means none is installed, and Prompts() then falls back to the non-interactive service.
PromptService *installedPrompts = nullptr;
QString applicationTitle;
// Kept apart from the text so that a title deliberately set to empty stays empty instead of giving
// way to the Qt application name.
bool applicationTitleSet = false;

NonInteractivePromptService &nonInteractive()
{
    // Created on first use, so a prompt raised while other static objects are still being set up
    // finds it ready.
    static NonInteractivePromptService instance;
    return instance;
}

} // namespace

PromptService::~PromptService() = default;

PromptService &Prompts()
{
    return installedPrompts ? *installedPrompts : nonInteractive();
}

void SetPromptService(PromptService *service)
{
    installedPrompts = service;
}

TModalResult ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrHelp;
    case mbClose:
        return mrClose;
    }
    // Reached for TMsgDlgBtn(0), which DefaultButtonOf returns for an empty set, and for a value
    // that combines several buttons.
    return mrNone;
}

TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    // Zero is the default argument of MessageDlg and means no preference, so it goes on to the
    // search below.
    if (int(defaultButton) != 0 && buttons.testFlag(defaultButton))
        return defaultButton;
    // This order beats the bit order: Abort, Retry, Ignore gives mbRetry (0x20) although mbAbort
    // (0x10) is lower.
    for (TMsgDlgBtn preferred : {mbOK, mbYes, mbRetry}) {
        if (buttons.testFlag(preferred))
            return preferred;
    }
    // Tries single bits upwards, so No with Cancel (0x2 and 0x8) gives mbNo. A button added above
    // mbClose would need a higher end here.
    for (int bit = 1; bit <= int(mbClose); bit <<= 1) {
        if (buttons.testFlag(TMsgDlgBtn(bit)))
            return TMsgDlgBtn(bit);
    }
    return TMsgDlgBtn(0);
}

QString MessageDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return ApplicationTitle();
}

QString ApplicationTitle()
{
    return applicationTitleSet ? applicationTitle : QCoreApplication::applicationName();
}

void SetApplicationTitle(const QString &title)
{
    applicationTitle = title;
    applicationTitleSet = true;
}

TModalResult NonInteractivePromptService::messageDlg(const QString &caption, const QString &text,
                                                     TMsgDlgType, TMsgDlgButtons buttons,
                                                     TMsgDlgBtn defaultButton)
{
    // The default is worked out again because this method can be called without going through
    // MessageDlg; a button already settled there comes back unchanged.
    const TModalResult result = ModalResultOf(DefaultButtonOf(buttons, defaultButton));
    qInfo().noquote() << caption << ":" << text << "-> answered" << result;
    return result;
}

bool NonInteractivePromptService::inputQuery(const QString &caption, const QString &prompt,
                                             QString &, bool)
{
    qInfo().noquote() << caption << ":" << prompt << "-> cancelled";
    // The caller's value is left as it was.
    return false;
}

QString NonInteractivePromptService::chooseOpenFile(const QString &caption, const QString &,
                                                    const QString &)
{
    qInfo().noquote() << caption << "-> cancelled";
    return QString();
}

QStringList NonInteractivePromptService::chooseOpenFiles(const QString &caption, const QString &,
                                                         const QString &)
{
    qInfo().noquote() << caption << "-> cancelled";
    return QStringList();
}

QString NonInteractivePromptService::chooseSaveFile(const QString &caption, const QString &,
                                                    const QString &)
{
    qInfo().noquote() << caption << "-> cancelled";
    return QString();
}

QString NonInteractivePromptService::chooseDirectory(const QString &caption, const QString &)
{
    qInfo().noquote() << caption << "-> cancelled";
    return QString();
}

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton)
{
    // The service receives a default that is among the buttons, or zero when there are none.
    return Prompts().messageDlg(MessageDlgCaption(type), text, type, buttons,
                                DefaultButtonOf(buttons, defaultButton));
}

void ShowMessage(const QString &text)
{
    Prompts().messageDlg(ApplicationTitle(), text, mtCustom, mbOK, mbOK);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    return Prompts().inputQuery(caption, prompt, value, false);
}

bool ConfirmByTyping(const QString &caption, const QString &prompt, const QString &word)
{
    QString typed;
    if (!Prompts().inputQuery(caption, prompt, typed, false))
        return false;
    // Nothing is trimmed or case-folded: for "YES", both "yes" and "YES " fail.
    return typed == word;
}
