#include "comms/DirectDelivery.h"

const char *const SNoMailServerFound = "No mail server found in DNS search.";
const char *const SMailServerDnsFailed = "Could not find mail server address through DNS.";
const char *const SNoRecipientsSpecified = "No recipient(s) specified";

void DeliverUnthreaded(const TDirectDelivery &D)
{
    Q_UNUSED(D);
}

bool ActualMailWithInternalSMTP(const TDirectDelivery &D, const QString &SingleRecipient)
{
    Q_UNUSED(D);
    Q_UNUSED(SingleRecipient);
    return false;
}

TEmailThread::TEmailThread(const TDirectDelivery &D, QObject *Owner) : m_delivery(D)
{
    init(Owner);
}

TEmailThread::TEmailThread(const TDirectDelivery &D, const QByteArray &Message, QObject *Owner)
    : m_delivery(D), m_message(Message), m_oneMessage(true)
{
    init(Owner);
}

TEmailThread::~TEmailThread() = default;

QString TEmailThread::ErrorMessage() const
{
    return m_errorMessage;
}
bool TEmailThread::WaitForAll(int)
{
    return true;
}
void TEmailThread::run() {}
void TEmailThread::init(QObject *Owner)
{
    m_owner = Owner;
    m_hadOwner = Owner != nullptr;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}
void TEmailThread::deliver() {}
void TEmailThread::SendErrorMessageToWorld(const QString &) {}

QString GetMyInternetDNS()
{
    return {};
}
