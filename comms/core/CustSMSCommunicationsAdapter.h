#pragma once

#include "comms/core/DBCommunicationsAdapter.h"

/// A typed text message to the members of a dataset, sent as "Bulk Text".
class TCustSMSCommunicationsAdapter : public TDBCommunicationsAdapter
{
public:
    static std::unique_ptr<TCustSMSCommunicationsAdapter>
    CreateWithDataset(TDataSet *recipientDS, const QString &text, const QString &user,
                      const QString &databaseName);

    TCustSMSCommunicationsAdapter(TDataSet *recipientDS, const QString &text, const QString &user,
                                  const QString &databaseName);

    /// Subject = the text, the user, and the recipient query's SQL.
    void SetMessageSubjectAndBody(TCommunicationsMessage &message) override;

private:
    QString FUser;
    QString FTextMessage;
};
