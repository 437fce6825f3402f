#include "comms/SmtpClient.h"

#include <QSslSocket>

TSmtpClient::TSmtpClient() = default;
TSmtpClient::~TSmtpClient() = default;

bool TSmtpClient::Login()
{
    return false;
}
bool TSmtpClient::Connect()
{
    return false;
}
bool TSmtpClient::MailFrom(const QString &, qint64)
{
    return false;
}
bool TSmtpClient::MailTo(const QString &)
{
    return false;
}
bool TSmtpClient::MailData(const QByteArray &)
{
    return false;
}
void TSmtpClient::Logout() {}
bool TSmtpClient::IsConnected() const
{
    return false;
}
QByteArray TSmtpClient::PrepareData(const QByteArray &Message)
{
    return Message;
}
