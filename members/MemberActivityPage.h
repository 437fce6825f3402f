#pragma once

// The member window's Membership page and the membership activities: a membership field
// changes only through an activity entered here, and the page lists them.

#include "members/Member.h"

/// The Membership page and the membership activities. A page of the member window: it holds the
/// page's controls, datasets and handlers; the window (its parent) builds the controls and keeps
/// the record.
class TMemberActivityPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberActivityPage(TMemberForm *Form);

    void MemberStatusLookupActivity();
    void MemberTypeLookupComboActivity();
    void MemberDivisionLookupComboActivity();
    void EmployerLookupComboActivity();
    void OtherMembershipComboActivity();
    /// Runs the membership activity of `Kind`; true when one was entered.
    bool RunNewActivity(const QString &Kind);
    /// Saves the member and enters a new activity of ActivityType for the field Combo shows;
    /// true when one was saved (the member is read again then).
    bool EnterNewActivity(const QString &ActivityType, TDBLookupComboBox *Combo);
    /// Appends an activity row of the member: a new key, the type and the prior value.
    void InitializeMemberActivityRecord(const QString &ActivityType, const QString &CurrentValue);
    /// Opens the current activity in the activity dialog.
    void bbActivityClick(TObject *Sender);
    /// Pressed: every activity of the member (all divisions, deleted ones too).
    void cbShowAllActivitiesClick(TObject *Sender);
    void buildActivityEntry();
    /// Wires the Membership History page's grid and buttons once the page is built.
    void buildActivityGridControls();
    TDBLookupComboBox *comboForActivity(const QString &Kind) const;

    /// Null until the page first shows (TMemberForm::EnsurePageBuilt).
    TzbvDBGrid *ActivityGrid = nullptr;
    TzbvSQLDataSet *MemberActivitySDS = nullptr;
    TBitBtn *bbActivity = nullptr;
    TBitBtn *cbShowAllActivities = nullptr;

private:
    TMemberForm *const m_form;
};
