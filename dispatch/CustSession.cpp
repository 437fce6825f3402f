/*
 * Builds the form for one class session and keeps the roster of its members. The edits and combos
 * are bound to the session row behind DetailEditSource, and the roster query takes that row's four
 * key fields as its parameters, so the roster follows the current session. The constructor only
 * wires the datasets; FormCreate opens the lookups and, once the session dataset is active, the
 * roster. A member picked in the search dialog reaches MemberChosen, which adds an education row
 * under the session's key.
 */
#include "dispatch/CustSession.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

// The names serve twice, as the roster's master fields and as the list of values MemberChosen
// copies, so they must match the parameters in SMemberEducationSQL and columns of both datasets.
const QString SSessionKeyFields =
    QStringLiteral("SEQUENCE_CODE;CLASS_TYPE_CODE;SESSION_NUMBER;SESSION_CODE");

// The join leaves out an education row whose member doesn't exist. The member's names are selected
// so that the grid can show them and MemberChosen can fill them on a new row.
const QString SMemberEducationSQL = QStringLiteral(
    "SELECT E.* ,\n"
    "M.MEMBER_TABLE_ID,\n"
    "M.FIRST_NAME,\n"
    "M.LAST_NAME\n"
    "FROM EDUCATION E, MEMBER M\n"
    "WHERE E.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID AND E.SEQUENCE_CODE = :SEQUENCE_CODE AND\n"
    "E.CLASS_TYPE_CODE = :CLASS_TYPE_CODE AND E.SESSION_NUMBER = :SESSION_NUMBER AND\n"
    "E.SESSION_CODE = :SESSION_CODE\n"
    "ORDER BY M.LAST_NAME, M.FIRST_NAME");

template <class T> T *sessionControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

/// A caption and its bound edit, in two columns of six rows.
TDBEdit *sessionEdit(QWidget *page, const char *name, TDataSource *source, const char *field,
                     const QString &caption, int column, int row)
{
    // Column 1, row 5 starts at 12 + 330 = 342 and 12 + 150 = 162; its edit begins at 457 and ends
    // at 647. Edits in column 0 end at 317, which leaves a gap of 25 before the next column.
    const int left = 12 + column * 330;
    const int top = 12 + row * 30;
    // The label is named after its edit, as in RoomNumberEditLabel. The temporary byte array lives
    // until the call returns, and the object name is a copy of it.
    auto *label = sessionControl<TLabel>(page, (QByteArray(name) + "Label").constData());
    label->SetCaption(caption);
    label->SetBounds(left, top + 4, 110, 16);
    auto *edit = sessionControl<TDBEdit>(page, name);
    edit->SetDataSource(source);
    edit->SetDataField(QLatin1String(field));
    edit->SetBounds(left + 115, top, 190, 23);
    return edit;
}

// Returned closed; FormCreate opens it.
TzbvSQLDataSet *lookupDataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    sds->SetReadOnly(true);
    return sds;
}

TDBLookupComboBox *lookupCombo(QWidget *page, const char *name, TDataSource *source,
                               TzbvSQLDataSet *list, const char *field, const QString &caption,
                               int column, int row)
{
    // Same arithmetic as in sessionEdit, so that combos and edits line up in one column; change
    // both together.
    const int left = 12 + column * 330;
    const int top = 12 + row * 30;
    auto *label = sessionControl<TLabel>(page, (QByteArray(name) + "Label").constData());
    label->SetCaption(caption);
    label->SetBounds(left, top + 4, 110, 16);
    auto *combo = sessionControl<TDBLookupComboBox>(page, name);
    // Two sources meet here: listSource supplies the rows to pick from, while source is the
    // session row that receives the choice. Key and list field are the same, so the text shown is
    // the value stored, and the field must exist in both datasets.
    auto *listSource = new TDataSource(page);
    listSource->SetDataSet(list);
    combo->SetListSource(listSource);
    combo->SetKeyField(QLatin1String(field));
    combo->SetListField(QLatin1String(field));
    combo->SetDataSource(source);
    combo->SetDataField(QLatin1String(field));
    combo->SetBounds(left + 115, top, 190, 23);
    return combo;
}

} // namespace

TCustomSessionForm::TCustomSessionForm(QWidget *AOwner) : TDetailRosterEntryForm(AOwner)
{
    setObjectName(QStringLiteral("SessionForm"));
    SetCaption(QStringLiteral("Session"));
    resize(720, 470);
    // The top panel: session code, location and instructor.
    DBText1->SetDataField(QStringLiteral("SESSION_CODE"));
    DBText2->SetDataField(QStringLiteral("LOCATION_CODE"));
    auto *instructorText = sessionControl<TDBText>(TopPanel, "InstructorText");
    instructorText->SetDataSource(DetailEditSource);
    instructorText->SetDataField(QStringLiteral("INSTRUCTOR_NAME"));
    instructorText->SetBounds(320, 4, 250, 16);

    // ORDER BY 1 sorts on the first selected column, so the name must stay first for the list to
    // be in order.
    InstructorLookupSDS = lookupDataSet(
        this, "InstructorLookupSDS",
        QStringLiteral("SELECT INSTRUCTOR_NAME, CITY, PHONE FROM INSTRUCTOR ORDER BY 1"));
    LocationLookupSDS = lookupDataSet(
        this, "LocationLookupSDS",
        QStringLiteral("SELECT LOCATION_CODE, DESCRIPTION FROM MEETING_LOCATION ORDER BY 1"));

    QWidget *page = BasicSheet;
    TDataSource *s = DetailEditSource;
    SequenceCodeEdit = sessionEdit(page, "SequenceCodeEdit", s, "SEQUENCE_CODE",
                                   QStringLiteral("Sequence Code"), 0, 0);
    ClassTypeCodeEdit = sessionEdit(page, "ClassTypeCodeEdit", s, "CLASS_TYPE_CODE",
                                    QStringLiteral("Class Type Code"), 0, 1);
    SessionNumberEdit = sessionEdit(page, "SessionNumberEdit", s, "SESSION_NUMBER",
                                    QStringLiteral("Session Number"), 0, 2);
    SessionCodeEdit = sessionEdit(page, "SessionCodeEdit", s, "SESSION_CODE",
                                  QStringLiteral("Session Code"), 0, 3);
    LocationCombo = lookupCombo(page, "LocationCombo", s, LocationLookupSDS, "LOCATION_CODE",
                                QStringLiteral("Location Code"), 0, 4);
    RoomNumberEdit =
        sessionEdit(page, "RoomNumberEdit", s, "ROOM_NUMBER", QStringLiteral("Room Number"), 0, 5);
    SessionDateEdit = sessionEdit(page, "SessionDateEdit", s, "SESSION_DATE",
                                  QStringLiteral("Session Date"), 1, 0);
    StartTimeEdit =
        sessionEdit(page, "StartTimeEdit", s, "START_TIME", QStringLiteral("Start Time"), 1, 1);
    EndTimeEdit = sessionEdit(page, "EndTimeEdit", s, "END_TIME", QStringLiteral("End TIme"), 1, 2);
    HoursEdit = sessionEdit(page, "HoursEdit", s, "HOURS", QStringLiteral("Hours"), 1, 3);
    ClassSizeEdit =
        sessionEdit(page, "ClassSizeEdit", s, "CLASS_SIZE", QStringLiteral("Class Size"), 1, 4);
    InstructorCombo = lookupCombo(page, "InstructorCombo", s, InstructorLookupSDS,
                                  "INSTRUCTOR_NAME", QStringLiteral("Instructor Name"), 1, 5);
    auto *notesLabel = sessionControl<TLabel>(page, "NotesLabel");
    notesLabel->SetCaption(QStringLiteral("Notes"));
    // Row 5 ends at 162 + 23 = 185, so the notes start just below it. The memo runs from 127, the
    // left edge of the first column's edits, to 647, the right edge of the second's.
    notesLabel->SetBounds(12, 196, 110, 16);
    NotesMemo = sessionControl<TDBMemo>(page, "NotesMemo");
    NotesMemo->SetDataSource(s);
    NotesMemo->SetDataField(QStringLiteral("SESSION_NOTES"));
    NotesMemo->SetBounds(127, 192, 520, 110);

    MemberEducationSDS = new TzbvSQLDataSet(this);
    MemberEducationSDS->setObjectName(QStringLiteral("MemberEducationSDS"));
    MemberEducationSDS->SetDatabaseName(framework::MainDatabaseName);
    MemberEducationSDS->SQL().SetText(SMemberEducationSQL);
    MemberEducationSDS->TableList().Add(QStringLiteral("EDUCATION"));
    MemberEducationSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    MemberEducationSDS->SetUpdateOK(false);
    MemberEducationSDS->SetMasterSource(DetailEditSource);
    MemberEducationSDS->SetMasterFields(SSessionKeyFields);
    RosterSource->SetDataSet(MemberEducationSDS);
    // The two names come from MEMBER and ATTENDANCE_CODE through E.*; a column added here must
    // also be selected by the roster query.
    RosterGrid->SetSelected({QStringLiteral("LAST_NAME\t20\tLast Name"),
                             QStringLiteral("FIRST_NAME\t20\tFirst Name"),
                             QStringLiteral("ATTENDANCE_CODE\t6\tAttend")});

    MemberButton->SetVisible(true);
    MemberLookupDlg->SetCaption(QStringLiteral("Search for member to add to this session"));
    MemberLookupDlg->SetDataBaseName(framework::MainDatabaseName);
    MemberLookupDlg->OnAfterSearchAction = [this](TzbvDBLookupDlg *, TDataSet *Member) {
        MemberChosen(Member);
    };
}

void TCustomSessionForm::FormCreate(TObject *Sender)
{
    TDetailRosterEntryForm::FormCreate(Sender);
    for (TzbvSQLDataSet *lookup : {InstructorLookupSDS, LocationLookupSDS})
        if (!lookup->Active())
            lookup->Open();
    openRoster();
}

// Tries again in case the session dataset was still closed at FormCreate; openRoster does nothing
// when the roster is already open.
void TCustomSessionForm::FormShow(TObject *Sender)
{
    TDetailRosterEntryForm::FormShow(Sender);
    openRoster();
}

// Waits for an active session dataset, since the values of the query's four parameters come from
// it.
void TCustomSessionForm::openRoster()
{
    TDataSet *session = DetailEditSource->DataSet();
    if (session && session->Active() && !MemberEducationSDS->Active())
        MemberEducationSDS->Open();
}

// Needs a session row to take the key from: without one, or without a member, the choice is
// ignored.
void TCustomSessionForm::MemberChosen(TDataSet *Member)
{
    TDataSet *session = DetailEditSource->DataSet();
    if (!Member || !session || !session->Active() || session->IsEmpty())
        return;
    if (!MemberEducationSDS->Active())
        MemberEducationSDS->Open();
    // A row already being inserted is filled in and posted, so no second insert is started on top
    // of it.
    if (MemberEducationSDS->State() != dsInsert)
        MemberEducationSDS->Insert();
    for (const QString &key : SSessionKeyFields.split(QLatin1Char(';')))
        MemberEducationSDS->FieldByName(key)->SetValue(session->FieldByName(key)->Value());
    // A column the search result lacks is skipped and its value left unset. The names are set
    // beside the ID so that the new roster row carries them at once.
    for (const char *name : {"MEMBER_TABLE_ID", "LAST_NAME", "FIRST_NAME"}) {
        const QString field = QLatin1String(name);
        if (TField *source = Member->FindField(field))
            MemberEducationSDS->FieldByName(field)->SetValue(source->Value());
    }
    MemberEducationSDS->Post();
}
