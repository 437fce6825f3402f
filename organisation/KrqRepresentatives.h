#pragma once

// "Krq Representatives and Jurisdictions": the representatives of a member division and the
// jurisdictions (states, employers or the division as a whole) each is assigned to
// (organisation/core/KrqRepresentativeRules.h holds the rules and the writes).

#include "platform/ui/Forms.h"

#include <QStringList>
#include <functional>

class TButton;
class TComboBox;
class TDBComboBox;
class TDataSet;
class TDataSource;
class TMenuItem;
class TPopupMenu;
class TzbvDBGrid;
class TzbvClientDataSet;
class TzbvDBNavigator;
class TzbvSQLDataSet;

class TKrqRepresentativesDlg : public TForm
{
    Q_OBJECT

public:
    explicit TKrqRepresentativesDlg(QWidget *AOwner = nullptr);
    ~TKrqRepresentativesDlg() override;

    /// The division chosen in the division box.
    QString DivisionCode() const;
    /// Chooses a division by code and loads its representatives and jurisdictions.
    void SelectDivision(const QString &Code);
    /// Reloads the representatives of the chosen division.
    void LoadRepresentatives();
    /// Rebuilds the jurisdiction list of the chosen division.
    void LoadJurisdictions();
    /// Assigns the highlighted representative to the current jurisdiction.
    void AssignBtnClick(TObject *Sender);
    /// The Name cell's button: a new member for the current representative, or a new
    /// representative when the division has none.
    void NameButtonClick();
    /// Adds a representative through the member search (a pending grid insert is cancelled
    /// first); nothing when the search is cancelled.
    void InsertRepresentative();
    bool HasRepresentatives() const;

    /// The member search (tests set it): the chosen member's key, 0 when cancelled.
    std::function<int()> ChooseMember;

    TComboBox *DivisionCombo;
    TzbvSQLDataSet *KrqRepresentativeSDS;
    TDataSource *KrqRepresentativeDS;
    TzbvDBGrid *RepresentativeGrid;
    TzbvDBNavigator *RepresentativeNavigator;
    TDBComboBox *PositionCombo;
    TzbvClientDataSet *JurisdictionCDS;
    TDataSource *JurisdictionDS;
    TzbvDBGrid *JurisdictionGrid;
    TzbvDBNavigator *JurisdictionNavigator;
    TButton *AssignBtn;
    TButton *CloseBtn;
    TPopupMenu *JurisdictionPopupMenu;
    TMenuItem *AssignHighlitedRepresentative1;

protected:
    void FormShow() override;

private:
    int chooseMember();
    void updateAssign();
    QStringList m_divisionCodes;
    bool m_loading = false;
};
