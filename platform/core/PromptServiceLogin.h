#pragma once

// The login question of the prompt service: what a login form shows and settles, the form the
// windows register, and the services (the tests' scripted one) that answer logins themselves.

#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

/// A login: what the login form shows and what it settles. The asker fills it; the form shows it
/// and, at each OK, writes the typed fields back and calls `check`, which decides whether the
/// login is accepted and may change the fields the form then shows (the role, the role list).
struct LoginRequest
{
    // The rows the form shows.
    bool showName = true;
    bool showPassword = true;
    bool showRole = true;
    bool showPeriod = false;
    /// OK is pressed at once with the preset user and password (the form still shows).
    bool automatic = false;
    /// With a user name already there, the password takes the focus.
    bool reloadUserName = true;

    // The fields, preset by the asker and written back by the form at each OK.
    QString user;
    QString password;
    QString role;
    /// The role list shown in place of the role box when the user holds several roles.
    bool roleListShown = false;
    QStringList roleList;
    QString roleChoice;
    /// The working period chosen (written back only, when its row shows).
    TDateTime period;

    // What the status line and the progress bar show; `changed` tells the form they changed.
    QString status;
    int progress = 0;
    std::function<void()> changed;

    /// Runs at each OK; true when the login is accepted. May raise (the form stays open).
    std::function<bool()> check;
    /// Called with the form before it shows (tests drive the form from there).
    std::function<void(QObject *form)> shown;

    /// Copies the typed fields in and runs `check`; false without one.
    bool submit(const QString &typedUser, const QString &typedPassword,
                const QString &typedRole = QString());
};

/// The login form the windows register at start-up: shows the request, answers true on an
/// accepted OK and false on Cancel.
using LoginForm = std::function<bool(LoginRequest &request)>;
void SetLoginForm(LoginForm form);
bool HasLoginForm();

/// Asks for a login through the installed prompt service (PromptService::login).
bool AskLogin(LoginRequest &request);
/// The registered login form; without one an automatic login is submitted once with its preset
/// credentials and any other is cancelled, as no one is there to type.
bool LoginThroughForm(LoginRequest &request);
