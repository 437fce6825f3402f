/*
 * Connects the communications service to the rest of the program through callbacks. The factory
 * given to the main window makes the service and notes it in one shared guarded pointer. The
 * member query's two callbacks read that pointer: one reports whether a service runs, the other
 * turns a bulk text request into an in-memory recipient table, has an SMS adapter build the
 * message from it and passes it to the service.
 */
#include "comms/CommunicationsInstall.h"

#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/CommunicationsService.h"
#include "comms/core/CustSMSCommunicationsAdapter.h"
#include "members/query/core/MemberQueryServices.h"
#include "platform/dataset/ClientDataSet.h"
#include "shell/CustMAIN.h"

#include <QPointer>

namespace {

// A QPointer turns null by itself when the service is destroyed, so callers test it instead of
// being told.
QPointer<TCommunicationsService> &runningService()
{
    static QPointer<TCommunicationsService> service;
    return service;
}

void registerBulkSources()
{
    using namespace comms_sources;
    const std::pair<QString, TCommunicationsChannelType> bulk[] = {
        {SBulkText, cctSMS}, {SBulkEmail, cctEmail}, {SBulkPushNotification, cctPushNotification}};
    for (const auto &[name, type] : bulk)
        if (!IsCommunicationSourceRegistered(name))
            RegisterCommunicationSource(name, {type});
}

/// The member query's text: its members and numbers become the recipients of a bulk text.
void notifyBulkText(const members::TBulkTextRequest &request)
{
    TCommunicationsService *service = runningService();
    if (!service)
        throw ECommunicationsException(comms_service_messages::SServiceMustBeEnabled);
    TClientDataSet recipients;
    recipients.FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger);
    recipients.FieldDefs().Add(QStringLiteral("HOME_MOBILE_PHONE"), ftString, 20);
    recipients.CreateDataSet();
    // The phones decide the number of records. With three phones and two member ids, the third
    // record gets a null id and keeps its number.
    for (qsizetype i = 0; i < request.Phones.size(); ++i)
        recipients.AppendRecord(
            {i < request.MemberTableIds.size() ? Variant(request.MemberTableIds[i]) : Variant(),
             Variant(request.Phones[i])});
    auto adapter = TCustSMSCommunicationsAdapter::CreateWithDataset(
        &recipients, request.Text, request.UserName, request.DatabaseAlias);
    adapter->SetDestinationFieldname(QStringLiteral("HOME_MOBILE_PHONE"));
    const std::unique_ptr<TCommunicationsMessage> message = adapter->GetMessage();
    message->SetQuerySQL(request.QuerySql);
    service->Notify(*message, adapter->GetCommunicationSource());
}

} // namespace

TCommunicationsService *RunningCommunicationsService()
{
    return runningService();
}

void InstallCommunicationsServices()
{
    registerBulkSources();
    SetCommunicationsServiceFactory([](const QString &databaseName, QObject *owner) -> QObject * {
        auto *service = new TCommunicationsService(std::make_unique<TzbvDBLogger>(databaseName),
                                                   databaseName, owner);
        runningService() = service;
        return service;
    });
    // Read, changed and set back, so the other callbacks already in the structure are kept.
    members::MemberQueryServices memberQuery = members::GetMemberQueryServices();
    memberQuery.CommunicationsServiceRunning = [] { return !runningService().isNull(); };
    memberQuery.NotifyBulkText = notifyBulkText;
    members::SetMemberQueryServices(memberQuery);
}
