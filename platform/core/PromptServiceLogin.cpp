/*
 * Carries a login question from AskLogin through the installed prompt service, whose default
 * answer is the registered form, or a single automatic submission when none is set.
 */
#include "platform/core/PromptServiceLogin.h"

#include "platform/core/PromptService.h"

#include <QDebug>

namespace {

LoginForm &registeredForm()
{
    // Built on first use, so registering a form works even during another source file's static
    // initialisation.
    static LoginForm form;
    return form;
}

} // namespace

bool LoginRequest::submit(const QString &typedUser, const QString &typedPassword,
                          const QString &typedRole)
{
    user = typedUser;
    password = typedPassword;
    role = typedRole;
    return check && check();
}

void SetLoginForm(LoginForm form)
{
    registeredForm() = std::move(form);
}

bool HasLoginForm()
{
    return bool(registeredForm());
}

bool PromptService::login(LoginRequest &request)
{
    return LoginThroughForm(request);
}

bool AskLogin(LoginRequest &request)
{
    return Prompts().login(request);
}

bool LoginThroughForm(LoginRequest &request)
{
    if (const LoginForm &form = registeredForm())
        return form(request);
    if (request.automatic && !request.user.isEmpty() && !request.password.isEmpty()) {
        qInfo().noquote() << "login of" << request.user << "-> submitted";
        // Passing the request's own fields leaves them as they are, so `check` alone decides;
        // without one this returns false.
        return request.submit(request.user, request.password, request.role);
    }
    qInfo().noquote() << "login -> cancelled";
    return false;
}
