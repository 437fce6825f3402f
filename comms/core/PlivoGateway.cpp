/*
 * Sends one text to a message's recipients through Plivo's REST interface, range by range, and
 * reads and writes the account settings as XML. Send resets the totals and hands sendRanges to the
 * transmission runner, which works through the ranges in turn. An outcome is first written to the
 * recipients and then passed by rangeDone to the OnRecipientsDone listener on the calling thread.
 * addResult gathers the sent count and problem text for the closing summary, while stopAt ends the
 * whole send with an exception. FCaller links the two threads and is set only while Send runs.
 */
#include "comms/core/PlivoGateway.h"

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/JsonUtils.h"
#include "comms/core/JsonValue.h"
#include "comms/core/RestHttpClient.h"
#include "comms/core/Transmission.h"
#include "platform/core/PromptService.h"

#include <QScopeGuard>
#include <QSslSocket>

// The API host is looked up once, here; BaseUrl can still be replaced before a send.
TPlivoGateway::TPlivoGateway()
    : BaseUrl(ServiceBaseAddress(plivo_messages::SUrlVariable, plivo_messages::SDefaultUrl))
{
}

TPlivoGateway::~TPlivoGateway() = default;

// No cleaning happens here: "2025550101" becomes "+12025550101", so the number has to arrive
// without its country code.
QString TPlivoGateway::ConvertDestination(const QString &destination) const
{
    return destination.isEmpty() ? QString() : QStringLiteral("+1") + destination;
}

QString TPlivoGateway::FixProviderKey(const QString &key)
{
    return QString(key).remove(u'"');
}

void TPlivoGateway::SetFromXML(const TCommunicationsXmlDocument &document)
{
    const TPlivoChannelSettings settings = TPlivoChannelSettings::FromXML(document);
    FAuthId = settings.AuthId;
    FAuthKey = settings.AuthKey;
    FPhoneNumber = settings.SourcePhone;
}

QString TPlivoGateway::ToXML() const
{
    // The braces fill the settings by position, so the order here must match the member order of
    // TPlivoChannelSettings.
    return TPlivoChannelSettings{FAuthId, FAuthKey, FPhoneNumber}.ToXML();
}

QString TPlivoGateway::GatewayNotes() const
{
    return QStringLiteral("Plivo is an SMS provider; open an account at www.plivo.com to obtain "
                          "the Authorization Id and Authorization Key this gateway needs.");
}

// Adds the authorization key, in any letter case, to the properties the base class masks.
bool TPlivoGateway::IsMaskedProperty(const QString &propertyName) const
{
    return TCommunicationsGateway::IsMaskedProperty(propertyName) ||
           propertyName.compare(QLatin1String("AuthorizationKey"), Qt::CaseInsensitive) == 0;
}

// The answer's wording decides, in any letter case: a text containing "queued" raises the sent
// count, and any other becomes a problem line. Callers with nothing sent pass 0 for `queued`.
void TPlivoGateway::addResult(const QString &text, int first, int end, int queued)
{
    if (text.toUpper().contains(QLatin1String("QUEUED")))
        FSentCount += queued;
    else
        FProblemText += QStringLiteral("\r\n%1(%2-%3)").arg(text).arg(first).arg(end);
}

void TPlivoGateway::stopAt(TCommunicationsMessage &message, const QList<int> &range,
                           const QList<TCommunicationsRecipient *> &carried, const QString &status,
                           const QString &text)
{
    // The statuses are set before rangeDone so that the listener finds them in place, and the
    // throw comes last because it ends the send.
    for (TCommunicationsRecipient *r : carried) {
        r->SetStatus(status);
        r->SetStatusMessage(text);
    }
    rangeDone(message, range);
    throw ESMSCommunicationsException(
        plivo_messages::SForRecipients.arg(text).arg(range.first() + 1).arg(range.last() + 1));
}

void TPlivoGateway::rangeDone(TCommunicationsMessage &message, const QList<int> &range)
{
    // FCaller is dereferenced here, so with a listener set this may run only during Send.
    if (OnRecipientsDone)
        FCaller->call([&] { OnRecipientsDone(message, range); });
}

void TPlivoGateway::Send(TCommunicationsMessage &message)
{
    message.SetDebugMessage(plivo_messages::SDebugPhrase);
    FProblemText.clear();
    FSentCount = 0;
    // The requests run through the transmission runner, off the window's thread behind its
    // progress dialog; each range's outcome is recorded on this thread before the next range
    // goes out. Cancel lets the request under way finish and sends no further range.
    const TCallerThread caller;
    FCaller = &caller;
    // FCaller points to a local of Send; the guard clears it on an exception as well, so no
    // dangling pointer stays behind.
    const auto forget = qScopeGuard([this] { FCaller = nullptr; });
    TSendCancellation cancellation;
    TTransmission transmission;
    transmission.Caption = FriendlyName();
    transmission.Work = [this, &message, &cancellation](const TProgressProc &progress) {
        sendRanges(message, cancellation, progress);
    };
    transmission.Cancel = [&cancellation] { cancellation.cancel(); };
    RunTransmission(transmission, OnSendProgress);

    // A silent send skips the summary, but SentCount and ProblemText still hold the result.
    if (message.IsSilent())
        return;
    const QString sent = QString::number(FSentCount) + plivo_messages::SSentThrough;
    ShowMessage(FProblemText.isEmpty()
                    ? sent
                    : plivo_messages::SProblems + FProblemText + QStringLiteral("\r\n") + sent);
}

void TPlivoGateway::sendRanges(TCommunicationsMessage &message, TSendCancellation &cancellation,
                               const TProgressProc &progress)
{
    const int count = message.GetRecipientCount();
    // Rounds up: 250 recipients give (250 + 99) / 100 = 3 ranges, starting at 0, 100 and 200, the
    // last ending at 250. With no recipients the loop does not run.
    const int ranges = (count + RangeSize - 1) / RangeSize;
    for (int first = 0; first < count; first += RangeSize) {
        const int end = qMin(first + RangeSize, count);
        if (cancellation.cancelled())
            throw ESMSCommunicationsException(
                plivo_messages::SCancelledBefore.arg(first + 1).arg(count));
        progress(first / RangeSize, ranges,
                 plivo_messages::SSendingRange.arg(first + 1).arg(end).arg(count));
        if (!QSslSocket::supportsSsl())
            throw ESMSCommunicationsException(plivo_messages::SNoTls);
        // Holds the whole range, including recipients left out of the request, so the listener
        // also learns of those marked unsent.
        QList<int> range;
        for (int i = first; i < end; ++i)
            range << i;

        // Recipients that already carry a status (an adapter's verdict) stay out of the send.
        QList<TCommunicationsRecipient *> carried;
        QStringList destinations;
        for (int i = first; i < end; ++i) {
            TCommunicationsRecipient *r = message.GetRecipient(i);
            if (!r->Status().isEmpty())
                continue;
            if (r->SMSPhoneNumber().trimmed().isEmpty()) {
                r->SetStatus(plivo_messages::SUnsent);
                r->SetStatusMessage(plivo_messages::SNoMobileNumber);
                continue;
            }
            // Both lists grow together, so a position in `carried` is the same position in the
            // request's destinations; the returned keys are matched on this.
            carried.append(r);
            destinations.append(ConvertDestination(r->SMSPhoneNumber()));
        }
        // No request goes out for such a range, but it is still reported because recipients may
        // just have been marked unsent.
        if (destinations.isEmpty()) {
            addResult(plivo_messages::SNoRecipients, first, end, 0);
            rangeDone(message, range);
            continue;
        }

        TJSONObject body;
        body.AddPair(QStringLiteral("src"), std::make_unique<TJSONString>(FPhoneNumber));
        // One request addresses several numbers joined by "<", as in "+12025550101<+12025550102".
        body.AddPair(QStringLiteral("dst"), std::make_unique<TJSONString>(destinations.join(u'<')));
        body.AddPair(QStringLiteral("text"),
                     std::make_unique<TJSONString>(message.MessageSubject()));
        TRestHttpClient client;
        client.MimeType = plivo_messages::SContentType;
        SetBasicAuthentication(client, FAuthId, FAuthKey);
        // Document carries the request body out and is read below as the answer.
        client.Document = body.ToJSON().toUtf8();
        // Once the request is out, a lost answer does not mean the texts were not sent: sending
        // the range again could text everyone in it twice, so the send stops instead.
        if (!client.HTTPMethod(QStringLiteral("POST"),
                               BaseUrl + plivo_messages::SMessagePath.arg(FAuthId)))
            stopAt(message, range, carried, comms_status::SUnknown,
                   plivo_messages::SAnswerLost.arg(client.LastError));

        std::unique_ptr<TJSONObject> answer;
        QString unreadable;
        // A parse failure is kept for later, because the HTTP status is judged before an
        // unreadable body.
        try {
            answer = StrToJsonObject(QString::fromUtf8(client.Document), QStringLiteral("Plivo"));
        } catch (const Exception &e) {
            unreadable = e.Message();
        }
        // Tested before the HTTP status, so an answer that names an error marks its own range and
        // the send goes on, even when the status is not 2xx.
        if (const TJSONValue *error =
                answer ? answer->GetValue(QStringLiteral("error")) : nullptr) {
            const QString text = error->Value();
            for (TCommunicationsRecipient *r : carried) {
                r->SetStatus(comms_status::SError);
                r->SetStatusMessage(text);
            }
            addResult(text, first, end, 0);
            rangeDone(message, range);
            continue;
        }
        if (client.ResultCode < 200 || client.ResultCode > 299)
            stopAt(message, range, carried, comms_status::SError,
                   plivo_messages::SHttpFailure.arg(client.ResultCode).arg(client.ResultString));
        if (!answer)
            stopAt(message, range, carried, comms_status::SUnknown,
                   plivo_messages::SAnswerUnreadable.arg(unreadable));

        const TJSONArray *keys = JsonGetArray(answer.get(), QStringLiteral("message_uuid"));
        // Keys are matched by position. With fewer keys than recipients, the rest are marked
        // queued without a key.
        for (int k = 0; k < carried.size(); ++k) {
            if (keys && k < keys->Count())
                carried[k]->SetReturnedKey(FixProviderKey(keys->Items(k)->Value()));
            carried[k]->SetStatus(QStringLiteral("Queued"));
        }
        const TJSONValue *said = answer->GetValue(QStringLiteral("message"));
        // Without a "message" entry, the whole answer as JSON text is what addResult searches for
        // "queued".
        addResult(said ? said->Value() : JsonObjectToStr(answer.get()), first, end,
                  int(carried.size()));
        rangeDone(message, range);
    }
}
