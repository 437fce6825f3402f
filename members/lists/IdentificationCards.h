#pragma once

// Membership cards, the card list and card labels for the listed members, and the members who
// joined after a cut-off date added as a group.

#include "members/lists/KrqMemberSelection.h"
#include "platform/core/TDateTime.h"

class TQuery;

class TIdentificationCardsDlg : public TKrqMemberSelectionDlg
{
    Q_OBJECT

public:
    explicit TIdentificationCardsDlg(QWidget *AOwner = nullptr);

    /// Option "StandardReportDirectory", read at creation.
    QString StandardReportDirectory;
    TQuery *RecentlyEnrolledQuery = nullptr;
    TButton *AddGroupButton = nullptr, *ReportButton = nullptr, *CardsButton = nullptr,
            *ApplicationButton = nullptr;

    /// Prints one of the card reports for every listed member.
    void PrintCardReport(const QString &ReportFile);
    void AddGroupButtonClick(TObject *Sender);
    /// The members made members after `CutOff`, after the question; only those not listed yet
    /// are added.
    void AddRecentlyEnrolled(TDateTime CutOff);
};
