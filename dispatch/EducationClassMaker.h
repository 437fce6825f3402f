#pragma once

// The class maker: for the ticked class types of one sequence it creates the classes of a period
// (or of today) in one go.

#include "dispatch/core/EducationRules.h"
#include "platform/ui/Forms.h"

#include <QList>

class QTreeWidget;
class TBitBtn;
class TComboBox;
class TLabel;
class TzbvDBPeriodSpin;

/// The "Create Classes" dialog. Closing with "&Close" answers OK, with Cancel answers Cancel.
class TCustomEducationClassMakerForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustomEducationClassMakerForm(QWidget *AOwner = nullptr);
    ~TCustomEducationClassMakerForm() override;

    /// The class code for a class type and suffix.
    virtual QString MakeClassCode(const QString &ClassType, const QString &Suffix);

    /// Fills the list with the class types of the chosen sequence, unticked.
    void SequenceComboChange(TObject *Sender);
    /// Creates the ticked classes (one transaction), reports the count, clears the choice.
    void CreateBtnClick(TObject *Sender);

    /// The list's rows with their ticks as shown.
    QList<dispatch::education::ClassMakerRow> ClassListRows() const;
    /// Ticks or unticks the row of a class type.
    void SetCreate(const QString &ClassType, bool Create);

    TLabel *PeriodLabel;
    TzbvDBPeriodSpin *PeriodEdit;
    TLabel *SequenceLabel;
    TComboBox *SequenceCombo;
    QTreeWidget *ClassListGrid;
    TBitBtn *CreateBtn;
    TBitBtn *CancelBtn;
    TBitBtn *CloseBtn;

protected:
    void FormShow() override;

private:
    void loadSequences();
    QString chosenSequence() const;

    QStringList m_sequenceCodes;
};

/// The class maker of this edition.
class TEducationClassMakerForm : public TCustomEducationClassMakerForm
{
    Q_OBJECT

public:
    explicit TEducationClassMakerForm(QWidget *AOwner = nullptr);
};
