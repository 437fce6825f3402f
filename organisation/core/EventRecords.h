#pragma once

// Events, offices and skills without widgets: the event name made from its type and date, the
// one-message rule for a name that is not unique, and the rosters of the three kinds.

#include "organisation/core/CodeGroupRosters.h"

#include <QDate>
#include <QString>

namespace organisation {

namespace event_messages {
inline const QString SEventNameNotUnique =
    QStringLiteral("The Event Name you have chosen is not unique. Please change the name and try "
                   "again.");
inline const QString SEventMemberCaption = QStringLiteral("Select member for this event");
inline const QString SSkillClearQuestion =
    QStringLiteral("This will remove all members from this group, are you sure you want to "
                   "Continue?");
} // namespace event_messages

const RosterTable &MemberEventRoster();
const RosterTable &MemberOfficeRoster();
const RosterTable &MemberSkillRoster();

/// The event name derived from the type box's text and the event date: the first
/// (34 - length of the date text) characters of the type, a blank and the date as "MM/dd/yyyy",
/// so that it fits the 35-character key. Empty (nothing to derive) when `CurrentCode` is not
/// empty, the type text is empty, or the date is not later than 9 April 1900.
QString DeriveEventCode(const QString &TypeText, const QDate &EventDate,
                        const QString &CurrentCode);

/// A write refused for a name that is not unique is reported once: the first refusal shows the
/// message, the next is swallowed silently and re-arms it.
class EventNameRefusals
{
public:
    /// True when this refusal is the one to show the message for.
    bool ShowMessage()
    {
        m_armed = !m_armed;
        return !m_armed;
    }

private:
    bool m_armed = true;
};

} // namespace organisation
