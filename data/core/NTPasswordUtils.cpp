/*
 * Checks a user name and password through PAM and reports the outcome as a yes or no with a reason
 * text. SSPLogonUser settles the domain, then asks the installed authenticator, or DefaultPam when
 * none is installed. DefaultPam builds a PamAuthenticator for the configured service, and PAM
 * calls back into converse for the answers. The installed authenticator and the last error are
 * globals, so LastLogonError speaks of the latest SSPLogonUser call in the whole program.
 */
#include "data/core/NTPasswordUtils.h"

#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvNetAPI.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <security/pam_appl.h>

DirectoryAuthenticator::~DirectoryAuthenticator() = default;

namespace {

struct Conversation
{
    QByteArray user;
    QByteArray password;
};

// PAM asks through this: the user name for a visible prompt, the password for a hidden one;
// messages get empty answers (no one is there to read them).
int converse(int count, const struct pam_message **messages, struct pam_response **responses,
             void *data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    auto *conversation = static_cast<Conversation *>(data);
    // PAM releases the array and its strings with free(), so they come from calloc and strdup; the
    // zeroed entries leave unanswered messages with a null resp.
    auto *reply = static_cast<pam_response *>(calloc(size_t(count), sizeof(pam_response)));
    if (!reply)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char *answer = nullptr;
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answer = conversation->password.constData();
            break;
        case PAM_PROMPT_ECHO_ON:
            answer = conversation->user.constData();
            break;
        default:
            break;
        }
        if (answer) {
            reply[i].resp = strdup(answer);
            if (!reply[i].resp) {
                // PAM takes no replies when an error is returned, so the copies made so far are
                // wiped and freed here; entry i holds nothing yet.
                for (int j = 0; j < i; ++j) {
                    if (reply[j].resp) {
                        explicit_bzero(reply[j].resp, strlen(reply[j].resp));
                        free(reply[j].resp);
                    }
                }
                free(reply);
                return PAM_BUF_ERR;
            }
        }
    }
    *responses = reply;
    return PAM_SUCCESS;
}

class DefaultPam : public PamAuthenticator
{
public:
    DefaultPam() : PamAuthenticator(QString()) {}
    bool authenticate(const QString &domain, const QString &user, const QString &password) override
    {
        // The service is a site setting, read at each check so a change needs no restart.
        PamAuthenticator pam(TLoginSettings::Load().DirectoryService);
        return pam.authenticate(domain, user, password);
    }
};

DirectoryAuthenticator *g_authenticator = nullptr;
QString g_lastError;

} // namespace

PamAuthenticator::PamAuthenticator(QString service, QString confDir)
    : m_service(std::move(service)), m_confDir(std::move(confDir))
{
}

// The domain is not passed on to PAM; the service's own configuration decides which directory is
// asked.
bool PamAuthenticator::authenticate(const QString &, const QString &user, const QString &password)
{
    // Without a service or a user name PAM is not started. An empty password does go on to PAM.
    if (m_service.isEmpty() || user.isEmpty())
        return false;
    Conversation conversation{user.toUtf8(), password.toUtf8()};
    const pam_conv conv{&converse, &conversation};
    pam_handle_t *handle = nullptr;
    const QByteArray service = m_service.toUtf8();
    const QByteArray confDir = m_confDir.toUtf8();
    int rc = m_confDir.isEmpty()
                 ? pam_start(service.constData(), conversation.user.constData(), &conv, &handle)
                 : pam_start_confdir(service.constData(), conversation.user.constData(), &conv,
                                     confDir.constData(), &handle);
    if (rc == PAM_SUCCESS)
        rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // A disabled or expired account is refused, as the network logon refuses it.
    if (rc == PAM_SUCCESS)
        rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // pam_end takes the last result and has to run after a refusal too; handle is null when
    // pam_start gave none.
    if (handle)
        pam_end(handle, rc);
    explicit_bzero(conversation.password.data(), size_t(conversation.password.size()));
    return rc == PAM_SUCCESS;
}

QString DirectoryAuthenticationService()
{
    return TLoginSettings::Load().DirectoryService;
}

void SetDirectoryAuthenticator(DirectoryAuthenticator *authenticator)
{
    g_authenticator = authenticator;
}

DirectoryAuthenticator &CurrentDirectoryAuthenticator()
{
    // Built at the first call and kept, so the returned reference stays valid; an installed
    // authenticator takes precedence and must outlive its use here.
    static DefaultPam pam;
    return g_authenticator ? *g_authenticator : static_cast<DirectoryAuthenticator &>(pam);
}

bool SSPLogonUser(const QString &Domain, const QString &UserName, const QString &Password)
{
    // Cleared first, so the text of an earlier refusal does not outlast a success.
    g_lastError.clear();
    try {
        const QString domain = Domain.isEmpty() ? GetDomainName() : Domain;
        if (domain.isEmpty()) {
            g_lastError = ntpassword_messages::SNoDomain;
            return false;
        }
        if (CurrentDirectoryAuthenticator().authenticate(domain, UserName, Password))
            return true;
        g_lastError = QStringLiteral("The directory refused the user name or password.");
    } catch (const std::exception &e) {
        g_lastError = QString::fromLocal8Bit(e.what());
    } catch (...) {
        g_lastError = QStringLiteral("The directory check failed.");
    }
    return false;
}

QString LastLogonError()
{
    return g_lastError;
}
