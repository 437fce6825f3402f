/*
 * Lets the user fill in one sailing-document row through controls bound to a dataset that belongs
 * to the member window's credentials page. The constructor builds the queries closed; OpenChoices
 * gives them the member and opens them, so it has to run before the combos have anything to offer.
 * From then on a change in the row comes back through SailingDS to SetControls, which decides what
 * is enabled. The dialog itself posts nothing: AddButtonClick checks the row and closes with mrOk,
 * and the expiry date stays in its picker until ExpiryDate is read.
 */
#include "members/SailingDocumentEntryDialog.h"
#include "members/MemberCredentialsPage.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilSql.h"
#include "members/Member.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using namespace sailingdocentry_messages;

namespace {

const QString SSailingCode = QStringLiteral("SAILING_DOC_CODE");
const QString SSailingCourseName = QStringLiteral("COURSE_NAME");
const QString SSailingDocumentPath = QStringLiteral("DOCUMENT_PATH");

// The types the member does not hold yet; a course can be added once per course.
const QString STypeChoices = QStringLiteral(
    "Select *  from  SAILING_DOC_CODE SDC where not exists(select * from sailing_documents sd "
    "where sd.SAILING_DOC_CODE = sdc.SAILING_DOC_CODE and (sd.MEMBER_TABLE_ID = :MEMBER_TABLE_ID "
    "and sd.SAILING_DOC_CODE <> 'COURSE')) order by SDC.SAILING_DOC_CODE");
// A course counts as held when one of the member's rows has the course's code in sailing_doc_code;
// COURSE_NAME is not looked at.
const QString SCourseChoices = QStringLiteral(
    "select * from course_code cc where not exists(select * from sailing_documents sd where "
    "sd.member_table_id = :mtid and sd.sailing_doc_code = cc.course_code) order by "
    "cc.course_code asc");

TLabel *fieldCaption(QWidget *parent, const QString &text, int top)
{
    auto *label = new TLabel(parent);
    label->SetCaption(text);
    label->SetBounds(12, top + 3, 130, 17);
    return label;
}

} // namespace

// The row's dataset is fetched in the initializer list, so AMemberForm must not be null and its
// credentials page must already have SailingDocumentsSDS. The dialog borrows that dataset and does
// not own it.
TSailingDocumentEntryDlg::TSailingDocumentEntryDlg(TMemberForm *AMemberForm, QWidget *AOwner)
    : TScaledForm(AOwner), FMemberForm(AMemberForm),
      SailingDocuments(AMemberForm->memberPage<TMemberCredentialsPage>()->SailingDocumentsSDS)
{
    setObjectName(QStringLiteral("SailingDocumentEntryDlg"));
    SetCaption(sailingdocentry_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(430);
    SetClientHeight(170);

    auto source = [this](const char *name, TDataSet *dataSet) {
        auto *ds = new TDataSource(this);
        ds->setObjectName(QLatin1String(name));
        ds->SetDataSet(dataSet);
        return ds;
    };
    // Sets the SQL text but does not open the query, since the member parameter is not known until
    // OpenChoices.
    auto query = [this](const char *name, const QString &sql) {
        auto *q = new TQuery(this);
        q->setObjectName(QLatin1String(name));
        q->SetDatabaseName(Genutil::MainDatabaseName);
        q->SQL().SetText(sql);
        return q;
    };
    TypeQuery = query("TypeQuery", STypeChoices);
    CourseQuery = query("CourseQuery", SCourseChoices);
    SailingDS = source("SailingDS", SailingDocuments);
    TypeDS = source("TypeDS", TypeQuery);
    CourseDS = source("CourseDS", CourseQuery);

    // Binds a combo to two places: the picked list row's `key` value is stored in `field` of the
    // document row. The course combo thus writes a COURSE_CODE into COURSE_NAME. It reads
    // SailingDS, so the sources must be created before it is called.
    auto lookup = [this](const char *name, const QString &field, TDataSource *list,
                         const QString &key, int top) {
        auto *combo = new TDBLookupComboBox(this);
        combo->setObjectName(QLatin1String(name));
        combo->SetDataSource(SailingDS);
        combo->SetDataField(field);
        combo->SetListSource(list);
        combo->SetKeyField(key);
        combo->SetListField(key);
        combo->SetBounds(146, top, 272, 23);
        return combo;
    };
    fieldCaption(this, QStringLiteral("Sailing Document Type"), 10);
    SailingDocTypeCombo = lookup("SailingDocTypeCombo", SSailingCode, TypeDS, SSailingCode, 10);
    fieldCaption(this, QStringLiteral("Course Name"), 40);
    CourseNameCombo =
        lookup("CourseNameCombo", SSailingCourseName, CourseDS, QStringLiteral("COURSE_CODE"), 40);

    fieldCaption(this, QStringLiteral("Attachment"), 70);
    AttachmentEdit = new TDBEdit(this);
    AttachmentEdit->setObjectName(QStringLiteral("AttachmentEdit"));
    AttachmentEdit->SetDataSource(SailingDS);
    AttachmentEdit->SetDataField(SSailingDocumentPath);
    AttachmentEdit->SetBounds(146, 70, 246, 23);
    AttachmentButton = new TButton(this);
    AttachmentButton->setObjectName(QStringLiteral("AttachmentButton"));
    AttachmentButton->SetCaption(QStringLiteral("..."));
    AttachmentButton->SetBounds(394, 70, 24, 23);
    AttachmentButton->SetHint(QStringLiteral("Click the button to the right for document options"));
    AttachmentButton->OnClick = [this](TObject *Sender) { AttachmentButtonClick(Sender); };

    fieldCaption(this, QStringLiteral("Expires"), 100);
    ExpiresPicker = new TDateTimePicker(this);
    ExpiresPicker->setObjectName(QStringLiteral("ExpiresPicker"));
    ExpiresPicker->SetBounds(146, 100, 120, 23);
    // Proposes a year from today; addMonths falls back to the month's last day, so 29 February
    // 2024 gives 28 February 2025.
    ExpiresPicker->SetDate(TDateTime::fromDate(Date().toDate().addMonths(12)));

    AddButton = new TButton(this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    AddButton->SetCaption(QStringLiteral("Add Document"));
    AddButton->SetBounds(236, 136, 100, 27);
    // This button gets no modal result of its own, so that the handler can refuse and keep the
    // dialog open.
    AddButton->OnClick = [this](TObject *Sender) { AddButtonClick(Sender); };
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetBounds(342, 136, 76, 27);

    // Any change of type, course or attachment sets the controls again.
    SailingDS->OnDataChange = [this](TObject *, TField *) { SetControls(); };
}

// Both queries are closed before their parameter changes, so a repeat call lists the choices of
// the new member. A result of 0 means no type is left to offer; COURSE itself stays listed even
// when the member has course rows, because the SQL exempts it.
int TSailingDocumentEntryDlg::OpenChoices(int MemberTableID)
{
    TypeQuery->Close();
    TypeQuery->ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetValue(Variant(MemberTableID));
    TypeQuery->Open();
    CourseQuery->Close();
    CourseQuery->ParamByName(QStringLiteral("mtid")).SetValue(Variant(MemberTableID));
    CourseQuery->Open();
    AttachmentButton->SetHint(QStringLiteral("Click for document options"));
    SetControls();
    return TypeQuery->RecordCount();
}

void TSailingDocumentEntryDlg::TypeKeyPress(QChar Key)
{
    if (TypeQuery->IsEmpty())
        return;
    QString found;
    // Relies on the query's order by code. With codes A1, COURSE and M2, the key "d" stops at M2;
    // the key "z" finds no stop, so `found` keeps the last code, M2.
    for (TypeQuery->First(); !TypeQuery->Eof(); TypeQuery->Next()) {
        found = TypeQuery->FieldByName(SSailingCode)->AsString();
        if (found.compare(QString(Key), Qt::CaseInsensitive) >= 0)
            break;
    }
    // A field can be written only in edit or insert state; a row already being inserted or edited
    // is left in that state.
    if (SailingDocuments->State() != dsEdit && SailingDocuments->State() != dsInsert)
        SailingDocuments->Edit();
    SailingDocuments->FieldByName(SSailingCode)->SetAsString(found);
}

// A field the dataset lacks reads as empty text, the same as a blank one, so the callers need no
// null test.
QString TSailingDocumentEntryDlg::rowText(const char *name) const
{
    TField *field = SailingDocuments->FindField(QLatin1String(name));
    return field ? field->AsString() : QString();
}

void TSailingDocumentEntryDlg::SetControls()
{
    // Clearing the course below changes the row, which calls this method again through
    // OnDataChange; the flag stops that inner call.
    if (m_settingControls || !SailingDocuments->Active())
        return;
    m_settingControls = true;
    const QString type = rowText("SAILING_DOC_CODE");
    const bool course = type == SCourse;
    // A course name left over from an earlier COURSE choice must not stay on a row of another
    // type.
    if (!course && !rowText("COURSE_NAME").isEmpty())
        SailingDocuments->FieldByName(SSailingCourseName)->Clear();
    CourseNameCombo->SetEnabled(course);
    // With COURSE and no course picked, only the course combo is enabled. Picking a course opens
    // the attachment, and a path then enables the Add button. Other types need no course.
    const bool attachable = course ? !rowText("COURSE_NAME").isEmpty() : !type.isEmpty();
    AttachmentEdit->SetEnabled(attachable);
    AttachmentButton->SetEnabled(attachable);
    AddButton->SetEnabled(attachable && !rowText("DOCUMENT_PATH").isEmpty());
    m_settingControls = false;
}

void TSailingDocumentEntryDlg::AddButtonClick(TObject *)
{
    // Tested again here, whatever the button's state, because the row may be incomplete when the
    // handler is called directly. The exception leaves the modal result unset.
    if (rowText("SAILING_DOC_CODE").isEmpty() || rowText("DOCUMENT_PATH").isEmpty())
        throw Exception(STypeAndFileNeeded);
    SetModalResult(mrOk);
}

void TSailingDocumentEntryDlg::AttachmentButtonClick(TObject *)
{
    if (rowText("SAILING_DOC_CODE") == SCourse) {
        // A null key means nothing is picked in the combo, and the row's course is then left as it
        // is.
        const Variant chosen = CourseNameCombo->KeyValue();
        if (!chosen.isNull())
            SailingDocuments->FieldByName(SSailingCourseName)->SetAsString(chosen.toString());
    }
    // The menu is null until someone outside the dialog sets it; the button then shows nothing.
    if (DocumentOptionsPopup) {
        const QPoint below =
            AttachmentEdit->mapToGlobal(QPoint(AttachmentEdit->width(), AttachmentEdit->height()));
        DocumentOptionsPopup->Popup(below.x(), below.y());
    }
}

// Gives the row's type code, so a course comes back as "COURSE" and not as the course's own code.
// It reads the live row, so call it while that row is still current.
QString TSailingDocumentEntryDlg::ChosenCode() const
{
    return rowText("SAILING_DOC_CODE");
}

// Comes from the picker and not from the row: the caller has to store it.
QDate TSailingDocumentEntryDlg::ExpiryDate() const
{
    return ExpiresPicker->Date().toDate();
}
