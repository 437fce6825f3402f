// The demo office's push notifications: the phone-app channel (the message hub account; the
// office has not stored its password) handles bulk push notifications, the option that shows
// the push menu items is on, and the first members who installed the app carry their hub
// entity id. The windows of inbound texts and of the e-mail lists are shown so that staff can
// try them; the office has no text-message channel and no account at the list service, which
// those windows say.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "schema/demo/DemoGroups.h"

namespace schema::demo {

void loadDemoCommunications(fb::Attachment &attachment, const DemoOptions &)
{
    fb::Transaction t(attachment);
    // An empty BaseUrl sends to the maker's hub.
    attachment.execute(
        t,
        QStringLiteral(
            "INSERT INTO COMMUNICATION_CHANNEL (COMMUNICATION_CHANNEL_CODE, "
            "COMMUNICATION_CHANNEL_TYPE, COMMUNICATION_CHANNEL_CONFIG) VALUES (?, ?, ?)"),
        {QStringLiteral("PHONE APP"), QStringLiteral("PUSH"),
         QStringLiteral("<TallyhallPushNotification type='PUSH' "
                        "class='TZwqPushNotificationGateway'><UserName><![CDATA[demo-office]]>"
                        "</UserName><Password><![CDATA[]]></Password><MessageSenderId><![CDATA["
                        "Demo Local 101]]></MessageSenderId><BaseUrl><![CDATA[]]></BaseUrl>"
                        "</TallyhallPushNotification>")});
    attachment.executeImmediate(
        t, QStringLiteral("INSERT INTO COMMUNICATION_SOURCE_CHANNEL (COMMUNICATION_CHANNEL_CODE, "
                          "COMMUNICATION_SOURCE) VALUES ('PHONE APP', 'Bulk Push Notification')"));
    // Bulk texts, e-mail and push notifications all go through the communications service.
    for (const char *option : {"UseCommunicationsService", "UseCommunicationsServiceForEmail",
                               "UseCommunicationsServiceForPush"})
        attachment.executeImmediate(
            t, QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE) "
                              "VALUES ('%1', 'True') MATCHING (OPTION_CODE)")
                   .arg(QLatin1String(option)));
    // Tools > Inbound Text Messages (and the main window's poll, which stays quiet without a
    // channel) and Other > Manage External Emails, the office's lists meant for SendGrid.
    for (const auto &[option, value] : {std::pair{"ShowMemberSmsTabInboundTimer", "True"},
                                        std::pair{"EnableExternalEmailMgmt", "True"},
                                        std::pair{"ExternalEmailProvider", "SendGrid"}})
        attachment.execute(t,
                           QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                          "OPTION_VALUE) VALUES (?, ?) MATCHING (OPTION_CODE)"),
                           {QString::fromLatin1(option), QString::fromLatin1(value)});
    attachment.executeImmediate(
        t, QStringLiteral("UPDATE MEMBER SET ENTITY_ID = 'HUB-' || MEMBER_TABLE_ID WHERE "
                          "MEMBER_TABLE_ID <= 4"));
    t.commit();
}

} // namespace schema::demo
