#pragma once

// The session form: the older per-session roster editor of the education office. Its record is
// one row of EDUCATION_SESSION (sequence, class type, session number and code with the room,
// date, times, hours, class size, instructor and notes) and its "Members" page lists the
// session's EDUCATION rows with their attendance code. It is registered for creation by class
// name; no menu or tree level opens it, and whoever does must bind `DetailEditSource` to a
// dataset with the session's fields.

#include "framework/DetailRosterEntry.h"

class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TLabel;
class TzbvSQLDataSet;

class TCustomSessionForm : public TDetailRosterEntryForm
{
    Q_OBJECT

public:
    explicit TCustomSessionForm(QWidget *AOwner = nullptr);

    /// The member chosen in the search fills the new roster row (its name and key, with the
    /// session's key fields) and is written.
    void MemberChosen(TDataSet *Member);

    TDBEdit *SequenceCodeEdit;
    TDBEdit *ClassTypeCodeEdit;
    TDBEdit *SessionNumberEdit;
    TDBEdit *SessionCodeEdit;
    TDBLookupComboBox *LocationCombo;
    TDBEdit *RoomNumberEdit;
    TDBEdit *SessionDateEdit;
    TDBEdit *StartTimeEdit;
    TDBEdit *EndTimeEdit;
    TDBEdit *HoursEdit;
    TDBEdit *ClassSizeEdit;
    TDBLookupComboBox *InstructorCombo;
    TDBMemo *NotesMemo;
    TzbvSQLDataSet *MemberEducationSDS;
    TzbvSQLDataSet *InstructorLookupSDS;
    TzbvSQLDataSet *LocationLookupSDS;

protected:
    void FormCreate(TObject *Sender) override;
    /// Opens the roster once the record source is bound (by whoever opened the form).
    void FormShow(TObject *Sender) override;

private:
    void openRoster();
};

/// The session form of this edition.
class TSessionForm : public TCustomSessionForm
{
    Q_OBJECT

public:
    using TCustomSessionForm::TCustomSessionForm;
};
