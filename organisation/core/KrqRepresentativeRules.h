#pragma once

// The representatives of the member divisions and the jurisdictions they are assigned to: which
// list of jurisdictions a division shows, the names the grids show, and the writes of the dialog.

#include <QString>
#include <vector>

namespace fb {
class Attachment;
}

namespace organisation {

namespace representative_messages {
inline const QString SNoRepresentatives =
    QStringLiteral("No representatives avialable for this division");
inline const QString SNotAssigned = QStringLiteral("Not Assigned");
inline const QString SAlreadyRepresentative =
    QStringLiteral("This member is already a representative.");
inline const QString SDivisionWideCode = QStringLiteral("NONE");
} // namespace representative_messages

/// The kinds of jurisdiction list a division shows.
enum class JurisdictionKind { None, States, Employers, DivisionWide };

/// What a division's jurisdiction list is: its kind and the division code its query takes (the
/// employers of division "2" are those of division "4").
struct JurisdictionList
{
    JurisdictionKind Kind = JurisdictionKind::None;
    QString Parameter;
};
JurisdictionList JurisdictionListFor(const QString &DivisionCode);

/// The name parts of a member row as the grids read them.
struct RepresentativeName
{
    int MemberTableId = 0;
    QString LastNameMixed;
    QString FirstNameMixed;
    QString Mi;
    QString Nickname;
};
/// The nickname when it has more than blanks, else the first name.
QString RepresentativeFirstName(const RepresentativeName &Name);
/// "First MI Last" (or "First Last" without a middle initial); "Not Assigned" for member 0.
QString RepresentativeCalcName(const RepresentativeName &Name);
/// "Last, First MI"; "Not Assigned" for member 0.
QString JurisdictionCalcAssigned(const RepresentativeName &Name);

/// One jurisdiction of a division's list: its code (the state, the employer's code, the
/// jurisdiction code of a division-wide row), what the list shows for it, and the representative
/// assigned (member 0: none).
struct JurisdictionRow
{
    QString Code;
    QString Description;
    RepresentativeName Representative;
};

/// The representative tables written through one attachment, each call in one transaction.
class RepresentativeStore
{
public:
    explicit RepresentativeStore(fb::Attachment &Attachment) : m_db(Attachment) {}

    /// A new representative of the division for the member; raises when the member already is
    /// one.
    void AddRepresentative(int MemberTableId, const QString &DivisionCode);
    /// The representative row of OldMember now stands for NewMember (its other columns kept).
    void ChangeRepresentativeMember(int OldMemberTableId, int NewMemberTableId);
    /// Assigns the representative to the jurisdiction of the division's list (a state, an
    /// employer's code, or the division-wide row), inserting the row when it is missing.
    void Assign(const QString &DivisionCode, JurisdictionKind Kind, const QString &Code,
                int MemberTableId);
    bool IsRepresentative(int MemberTableId);
    /// The jurisdiction list of the division: the states where active, pending or retired
    /// members of division "1" live, the active employers of the list's division, or the
    /// division's own rows. Assignments are matched within the division. One query.
    std::vector<JurisdictionRow> Jurisdictions(const QString &DivisionCode);

private:
    fb::Attachment &m_db;
};

} // namespace organisation
