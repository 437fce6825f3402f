// Channel configurations (XML): the document, then the settings of every channel kind read
// from it.

#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsGateway.h"
#include "fuzz/FuzzSupport.h"

int fuzz::xml_channel::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    TCommunicationsXmlDocument document;
    try {
        document = CreateXmlDocument(Utf8(Data, Size));
    } catch (const Exception &) {
        return 0;
    }
    const auto each = [&document](auto read) {
        try {
            read(document);
        } catch (const Exception &) {
        }
    };
    each(TPlivoChannelSettings::FromXML);
    each(TZbvSmsChannelSettings::FromXML);
    each(TExchangeChannelSettings::FromXML);
    each(TSmtpChannelSettings::FromXML);
    each(TPushChannelSettings::FromXML);
    return 0;
}
