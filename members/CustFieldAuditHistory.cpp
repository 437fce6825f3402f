/*
 * Shows who changed a member field, when, and from what to what, and adds the history command to
 * the popup menus of data-bound controls. A request for a control is narrowed step by step: the
 * control gives its dataset field, the field's origin gives table and column, and those pick the
 * query whose rows the dialog shows. ID history takes a separate path, because its stored values
 * are decrypted into a memory dataset first. The dialog is shown only if there are history rows or
 * a creation record; otherwise a message appears. Other windows reach this through the services
 * installed at the end.
 */
#include "members/CustFieldAuditHistory.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/CustYvqMemberNew.h"
#include "members/FieldAuditHistory.h"
#include "members/core/NewMemberRules.h"
#include "members/core/SSNUtils.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QCursor>
#include <QRegularExpression>

// Lets ShowAuditHistoryForThisField swap a name or address column for its _MIXED copy. It is
// consulted only when the caller names a database.
bool UseMixedCaseFields = true;

namespace custfieldaudithistory_sql {

// The arguments are parameter names, not values: MyDupeTableID becomes ":MyDupeTableID" in the
// text, and the value is bound later. This lets the same clause appear in a larger statement under
// names of its own. No ordering is included, so the caller must add it.
QString AutoAuditBody(const QString &MemberParam, const QString &TableParam,
                      const QString &FieldParam)
{
    return QStringLiteral("from Member_Transaction MT, Auto_Audit AA, Activity_Type AC\n"
                          "where AA.Transaction_Table_ID = MT.Transaction_Table_ID\n"
                          "and MT.Activity_code = AC.Activity_Code\n"
                          "and MT.Member_Table_ID = :%1\n"
                          "and AA.Table_Name = :%2\n"
                          "and AA.field_Name = :%3\n")
        .arg(MemberParam, TableParam, FieldParam);
}

// Joins the rows of AUDIT_MAIN with those of Auto_Audit into one list, newest first. The first
// half renames its columns to the names the outer select reads, and the sort stands outside the
// union so that it covers both halves. UNION also merges rows that are equal in every column.
QString CustomAudit()
{
    return QStringLiteral("SELECT  FQ.OLD_VALUE, FQ.NEW_VALUE, FQ.TRANSACTION_DATE, FQ.USER_CODE, "
                          "FQ.Description\n"
                          "FROM (\n"
                          "Select am.OLD_VALUE, am.NEW_VALUE, am.AUDIT_TIME AS TRANSACTION_DATE, "
                          "am.USER_ID AS USER_CODE, am.ACTION_CODE AS Description\n"
                          "FROM AUDIT_MAIN AM\n"
                          "WHERE AM.MEMBER_TABLE_ID = :MyMemberTableID\n"
                          "      and AM.TABLE_NAME = :MyTableName\n"
                          "      and AM.FIELD_NAME = :MyFieldName\n"
                          "UNION\n") +
           SAutoAuditSelect +
           AutoAuditBody(QStringLiteral("MyDupeTableID"), QStringLiteral("MyDupeTableName"),
                         QStringLiteral("MyDupeFieldName")) +
           QStringLiteral(")FQ\nOrder by FQ.Transaction_Date desc");
}

} // namespace custfieldaudithistory_sql

namespace fhmsg = custfieldaudithistory_messages;
namespace fhsql = custfieldaudithistory_sql;

namespace {

const QString SHistoryPaymentDateTable = QStringLiteral("MEMBER_PAYMENT_DATE");
const QString SHistoryPaidThruDate = QStringLiteral("PAID_THRU_DATE");
const QString SHistoryChargeCode = QStringLiteral("CHARGE_CODE");

TQuery *fieldHistoryQuery(QObject *owner, const char *name, const QString &sql)
{
    auto *q = new TQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->SetDatabaseName(Genutil::MainDatabaseName);
    q->SQL().SetText(sql);
    return q;
}

TLabel *fieldHistoryLabel(QWidget *parent, const char *name, const QString &caption, int left,
                          int top, int width)
{
    auto *l = new TLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 18);
    return l;
}

// Finds declared properties only, not dynamic ones. Callers rely on this, since setProperty on an
// undeclared name would merely attach a dynamic property to the control.
bool fieldHistoryHasProperty(const QObject *object, const char *name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

TPopupMenu *fieldHistoryPopupMenu(const QWidget *control)
{
    return PopupMenuFromObject(control->property("PopupMenu").value<QObject *>());
}

/// Names whose history is kept under their mixed-case copy.
bool fieldHistoryMixedCopy(const QString &FieldName)
{
    // Stored in upper case because the argument is upper-cased before the lookup, so "City"
    // matches CITY.
    static const QStringList names{QStringLiteral("LAST_NAME"),   QStringLiteral("FIRST_NAME"),
                                   QStringLiteral("NAME_SUFFIX"), QStringLiteral("ADDRESS_1"),
                                   QStringLiteral("ADDRESS_2"),   QStringLiteral("CITY")};
    return names.contains(FieldName.toUpper());
}

/// Fields whose history also tells when and by whom the member record was made.
bool fieldHistoryShowsCreation(const QString &FieldName)
{
    // The _MIXED names are listed too, because ShowAuditHistoryForThisField may already have
    // swapped the name by the time it asks.
    static const QStringList names{QStringLiteral("MEMBER_ID"), QStringLiteral("LAST_NAME"),
                                   QStringLiteral("FIRST_NAME"), QStringLiteral("LAST_NAME_MIXED"),
                                   QStringLiteral("FIRST_NAME_MIXED")};
    return names.contains(FieldName.toUpper());
}

// A missing option counts as off; the existence test comes first so that the option is fetched
// only when it is there.
bool fieldHistoryExtendedAudit()
{
    const QString option = QStringLiteral("UseExtendedAudit");
    return OptionExists(option) && GlobalOptionByName(option)->AsBoolean();
}

/// A plain ID as the masked form the member windows show.
QString fieldHistoryMaskedID(const QString &PlainID)
{
    // Three groups of three digits, split by a dash or a space, mark a Canadian number:
    // 123-456-789 matches, while 123-45-6789 and an undivided 123456789 do not.
    static const QRegularExpression sin(QStringLiteral("^\\d{3}[- ]\\d{3}[- ]\\d{3}$"));
    const bool canada = sin.match(PlainID).hasMatch();
    // The last-three-digits setting is read only for a Canadian number and only while a main form
    // exists; in other cases false is passed.
    return newmember::MaskedMemberId(PlainID, canada,
                                     canada && MainForm && MainForm->ShowCanadaLast3SIN);
}

/// The shown form of one stored (encrypted) ID value.
QString fieldHistoryShownID(const QString &Stored, bool FullIDAuthorized)
{
    // A blank value means no ID was stored on that side of the change, so it is returned as empty
    // text without going to the decoder.
    if (Stored.trimmed().isEmpty())
        return QString();
    QString plain;
    try {
        plain = SSNHelper.CoderGetSSN(Stored.trimmed());
    } catch (const ESsnHelper &) {
        // A value under another key or damaged: nothing readable to show.
        return QString();
    }
    // The one place where authorization decides the output: without it, the decoded ID leaves this
    // function only in masked form.
    return FullIDAuthorized ? plain : fieldHistoryMaskedID(plain);
}

// Reads a column as text and treats a missing column as empty, so callers need no check of their
// own.
QString fieldHistoryText(TDataSet *DataSet, const char *Name)
{
    TField *field = DataSet->FindField(QString::fromLatin1(Name));
    return field ? field->AsString() : QString();
}

/// The member window a control sits on; nullptr when none.
TCustomYvqMemberFormNew *fieldHistoryMemberWindow(QWidget *Control)
{
    // Starts at the control itself and climbs through its parents, so the nearest enclosing member
    // window wins.
    for (QWidget *w = Control; w; w = w->parentWidget())
        if (auto *form = qobject_cast<TCustomYvqMemberFormNew *>(w))
            return form;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- dialog

TCustFieldAuditHistoryDlg::TCustFieldAuditHistoryDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("CustFieldAuditHistoryDlg"));
    SetCaption(fhmsg::SCaption);
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(720);
    SetClientHeight(360);

    // Created without SQL, because OpenHistory composes the text from AutoAuditSelectList each
    // time it uses this query.
    AutoAuditQuery = fieldHistoryQuery(this, "AutoAuditQuery", QString());
    AutoAuditDetail2Query =
        fieldHistoryQuery(this, "AutoAuditDetail2Query", fhsql::SAutoAuditDetail2);
    CustomAuditQuery = fieldHistoryQuery(this, "CustomAuditQuery", fhsql::CustomAudit());
    AuditFieldQuery = fieldHistoryQuery(this, "AuditFieldQuery", fhsql::SAuditField);
    CreationQuery = fieldHistoryQuery(this, "CreationQuery", fhsql::SCreation);
    EMEMBERIDAuditQuery = fieldHistoryQuery(this, "EMEMBERIDAuditQuery", fhsql::SEMemberIDAudit);
    IDHistoryCDS = new TClientDataSet(this);
    IDHistoryCDS->setObjectName(QStringLiteral("IDHistoryCDS"));
    // These columns carry the field names that GridColumns asks for, so decrypted ID rows can be
    // shown in the same grid as query rows.
    IDHistoryCDS->FieldDefs().Add(QStringLiteral("OLD_VALUE"), ftString, 20);
    IDHistoryCDS->FieldDefs().Add(QStringLiteral("NEW_VALUE"), ftString, 20);
    IDHistoryCDS->FieldDefs().Add(QStringLiteral("TRANSACTION_DATE"), ftDateTime);
    IDHistoryCDS->FieldDefs().Add(QStringLiteral("USER_CODE"), ftString, 35);
    IDHistoryCDS->FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 50);
    // Has no dataset yet; showIn attaches whichever one was opened last.
    AuditSource = new TDataSource(this);
    AuditSource->setObjectName(QStringLiteral("AuditSource"));

    BottomPanel = new TPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetHeight(70);
    BottomPanel->SetAlign(alBottom);
    FieldCaptionLabel = fieldHistoryLabel(BottomPanel, "FieldCaptionLabel",
                                          QStringLiteral("Audit History for Field: "), 8, 8, 150);
    lblFieldName = fieldHistoryLabel(BottomPanel, "lblFieldName", QString(), 160, 8, 250);
    StatusCaptionLabel = fieldHistoryLabel(BottomPanel, "StatusCaptionLabel",
                                           QStringLiteral("Current Audit Status:"), 8, 28, 150);
    lblAuditStatus = fieldHistoryLabel(BottomPanel, "lblAuditStatus", QString(), 160, 28, 80);
    CreatedLabel =
        fieldHistoryLabel(BottomPanel, "CreatedLabel", fhmsg::SRecordCreated, 8, 48, 150);
    // The creation line stays hidden until ShowCreationLine finds a record to describe.
    CreatedLabel->SetVisible(false);
    CreatedByLabel = fieldHistoryLabel(BottomPanel, "CreatedByLabel", QString(), 160, 48, 300);
    CreatedByLabel->SetVisible(false);
    OKButton = new TBitBtn(BottomPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetKind(bkOK);
    OKButton->SetBounds(620, 20, 85, 27);

    AuditGrid = new TzbvDBGrid(this);
    AuditGrid->setObjectName(QStringLiteral("AuditGrid"));
    AuditGrid->SetAlign(alClient);
    AuditGrid->SetReadOnly(true);
    AuditGrid->SetDataSource(AuditSource);
}

QString TCustFieldAuditHistoryDlg::AutoAuditSelectList() const
{
    return fhsql::SAutoAuditSelect;
}

// Each entry is separated by tabs, with the dataset field first and the column heading last. A
// dataset passed to showIn should therefore offer fields under these names.
QStringList TCustFieldAuditHistoryDlg::GridColumns() const
{
    return {
        QStringLiteral("TRANSACTION_DATE\t10\tDate"), QStringLiteral("DESCRIPTION\t19\tActivity"),
        QStringLiteral("OLD_VALUE\t22\tChanged From"), QStringLiteral("NEW_VALUE\t25\tChange To"),
        QStringLiteral("USER_CODE\t15\tChanged By")};
}

// Redirects every query of the dialog away from the main database that fieldHistoryQuery gave it.
// A query added to the class has to be added to this list too, or it would go on reading the main
// database. The functions that show the dialog call this before they open anything.
void TCustFieldAuditHistoryDlg::SetDatabaseName(const QString &DatabaseName)
{
    for (TQuery *q : {AutoAuditQuery, AutoAuditDetail2Query, CustomAuditQuery, AuditFieldQuery,
                      CreationQuery, EMEMBERIDAuditQuery})
        q->SetDatabaseName(DatabaseName);
}

// Fills in and reveals the creation line, and returns whether a creation row was found. Callers
// use the result to show the dialog even when there are no changes to list. An empty creator name
// is replaced by a fixed text, and the date is added only if it is set.
bool TCustFieldAuditHistoryDlg::ShowCreationLine(int MemberTableID)
{
    // Closed before the parameter changes, so that Open runs the query again for this member
    // instead of keeping earlier rows.
    CreationQuery->Close();
    CreationQuery->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    CreationQuery->Open();
    if (CreationQuery->IsEmpty())
        return false;
    QString text = fieldHistoryText(CreationQuery, "CREATED_BY");
    if (text.isEmpty())
        text = fhmsg::SUnknownCreator;
    TField *created = CreationQuery->FieldByName(QStringLiteral("CREATION_DATE"));
    // Day 1 of the date scale is 31 December 1899: an unset date is not shown.
    if (!created->IsNull() && created->AsDateTime().value() > 1)
        text += QLatin1Char(' ') + DateToStr(created->AsDateTime());
    CreatedByLabel->SetCaption(text);
    CreatedLabel->SetVisible(true);
    CreatedByLabel->SetVisible(true);
    return true;
}

// Reads the first column of the result as a number and takes anything above zero as audited. Both
// names are upper-cased before they are bound, so the caller's spelling does not matter.
bool TCustFieldAuditHistoryDlg::FieldIsAudited(const QString &TableName, const QString &FieldName)
{
    AuditFieldQuery->Close();
    AuditFieldQuery->ParamByName(QStringLiteral("MyFieldName")).SetAsString(FieldName.toUpper());
    AuditFieldQuery->ParamByName(QStringLiteral("MyTableName")).SetAsString(TableName.toUpper());
    AuditFieldQuery->Open();
    return AuditFieldQuery->Fields().Fields(0)->AsInteger() > 0;
}

// Picks one of three queries, binds it, opens it and puts it in the grid. A charge code takes
// precedence over everything else; after that comes the extended query, except for the payment
// date table; what remains uses the plain audit query. The returned dataset belongs to the dialog,
// so it must not be used after the dialog is gone.
TDataSet *TCustFieldAuditHistoryDlg::OpenHistory(int MemberTableID, const QString &TableName,
                                                 const QString &FieldName,
                                                 const QString &ChargeCode, bool Extended)
{
    const QString table = TableName.toUpper();
    const QString field = FieldName.toUpper();
    TQuery *query = nullptr;
    if (!ChargeCode.isEmpty()) {
        // This query is bound by member and charge code alone; the table and field arguments play
        // no part here.
        query = AutoAuditDetail2Query;
        query->Close();
        query->ParamByName(QStringLiteral("MyMemberTableID")).SetAsInteger(MemberTableID);
        query->ParamByName(QStringLiteral("MyChargeCode")).SetAsString(ChargeCode);
    } else if (Extended && table != SHistoryPaymentDateTable) {
        query = CustomAuditQuery;
        query->Close();
        // Each half of the union has its own parameter names, so every value is bound twice.
        // Leaving out one of a pair would leave that half of the history without its filter value.
        for (const char *member : {"MyMemberTableID", "MyDupeTableID"})
            query->ParamByName(QLatin1String(member)).SetAsInteger(MemberTableID);
        for (const char *name : {"MyTableName", "MyDupeTableName"})
            query->ParamByName(QLatin1String(name)).SetAsString(table);
        for (const char *name : {"MyFieldName", "MyDupeFieldName"})
            query->ParamByName(QLatin1String(name)).SetAsString(field);
    } else {
        query = AutoAuditQuery;
        query->Close();
        // The text has to be in place before the binding below, since the parameters named there
        // come from this SQL.
        query->SQL().SetText(AutoAuditSelectList() +
                             fhsql::AutoAuditBody(QStringLiteral("MyMemberTableID"),
                                                  QStringLiteral("MyTableName"),
                                                  QStringLiteral("MyFieldName")) +
                             fhsql::SAutoAuditOrder);
        query->ParamByName(QStringLiteral("MyMemberTableID")).SetAsInteger(MemberTableID);
        query->ParamByName(QStringLiteral("MyTableName")).SetAsString(table);
        query->ParamByName(QStringLiteral("MyFieldName")).SetAsString(field);
    }
    query->Open();
    showIn(query);
    return query;
}

// Copies the ID changes into IDHistoryCDS, turning each stored value into the form the user may
// see. The grid is given this copy and never the query, so encrypted text does not reach the
// screen. A value that cannot be decoded shows as empty, but its row, with date and user, is still
// listed.
TDataSet *TCustFieldAuditHistoryDlg::OpenIDHistory(int MemberTableID, bool FullIDAuthorized)
{
    EMEMBERIDAuditQuery->Close();
    EMEMBERIDAuditQuery->ParamByName(QStringLiteral("MTID")).SetAsInteger(MemberTableID);
    EMEMBERIDAuditQuery->Open();
    // Closed before it is created again, so a second call does not run CreateDataSet on an open
    // dataset.
    if (IDHistoryCDS->Active())
        IDHistoryCDS->Close();
    IDHistoryCDS->CreateDataSet();
    for (EMEMBERIDAuditQuery->First(); !EMEMBERIDAuditQuery->Eof(); EMEMBERIDAuditQuery->Next()) {
        IDHistoryCDS->Append();
        // Old and new values are decoded separately, so one unreadable side does not blank out the
        // other.
        IDHistoryCDS->FieldByName(QStringLiteral("OLD_VALUE"))
            ->SetAsString(fieldHistoryShownID(fieldHistoryText(EMEMBERIDAuditQuery, "OLD_VALUE"),
                                              FullIDAuthorized));
        IDHistoryCDS->FieldByName(QStringLiteral("NEW_VALUE"))
            ->SetAsString(fieldHistoryShownID(fieldHistoryText(EMEMBERIDAuditQuery, "NEW_VALUE"),
                                              FullIDAuthorized));
        IDHistoryCDS->FieldByName(QStringLiteral("TRANSACTION_DATE"))
            ->SetValue(
                EMEMBERIDAuditQuery->FieldByName(QStringLiteral("TRANSACTION_DATE"))->Value());
        IDHistoryCDS->FieldByName(QStringLiteral("USER_CODE"))
            ->SetAsString(fieldHistoryText(EMEMBERIDAuditQuery, "USER_CODE"));
        IDHistoryCDS->FieldByName(QStringLiteral("DESCRIPTION"))
            ->SetAsString(fieldHistoryText(EMEMBERIDAuditQuery, "DESCRIPTION"));
        IDHistoryCDS->Post();
    }
    // The stored values stay in the query no longer than needed.
    EMEMBERIDAuditQuery->Close();
    // Appending leaves the cursor on the last row; this returns it to the top before the grid is
    // attached.
    IDHistoryCDS->First();
    showIn(IDHistoryCDS);
    return IDHistoryCDS;
}

// Changes the two labels only. Whether auditing is on is decided by the caller, which for charge
// codes and IDs does not depend on FieldIsAudited alone.
void TCustFieldAuditHistoryDlg::SetStatus(bool AuditOn, const QString &DisplayName)
{
    lblAuditStatus->SetCaption(AuditOn ? fhmsg::SStatusOn : fhmsg::SStatusOff);
    lblFieldName->SetCaption(DisplayName);
}

// Shared last step of OpenHistory and OpenIDHistory. The columns are applied again after each
// change of dataset, so that both kinds of history look the same.
void TCustFieldAuditHistoryDlg::showIn(TDataSet *DataSet)
{
    AuditSource->SetDataSet(DataSet);
    AuditGrid->SetSelected(GridColumns());
}

// ---------------------------------------------------------------- popups

void CustEnableAuditFieldHistory(QWidget *Container, TPopupMenu *PopupMenu, TNotifyEvent OnClick)
{
    if (!Container)
        return;
    // Only direct children are visited, so controls inside a nested panel need a call with that
    // panel as the container.
    for (QWidget *control : Container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A control takes part only if it declares all three properties, which leaves out plain
        // labels, buttons and the like.
        if (!fieldHistoryHasProperty(control, "DataSource") ||
            !fieldHistoryHasProperty(control, "DataField") ||
            !fieldHistoryHasProperty(control, "PopupMenu"))
            continue;
        // A control whose data source is not assigned yet is passed over, so this has to run after
        // the sources are connected.
        if (!control->property("DataSource").value<QObject *>())
            continue;
        TPopupMenu *own = fieldHistoryPopupMenu(control);
        // A control without a menu simply shares the one passed in; one with its own menu keeps it
        // and gets an extra item below.
        if (!own) {
            control->setProperty("PopupMenu", QVariant::fromValue<QObject *>(PopupMenu));
            continue;
        }
        // The item is recognised by its caption. This keeps a second call, or two controls that
        // share a menu, from adding it twice.
        bool present = false;
        for (int i = 0; i < own->Items()->Count() && !present; ++i)
            present = own->Items()->Items(i)->Caption() == fhmsg::SAuditHistory;
        if (present)
            continue;
        // The item is given the same owner as the menu, or the menu itself if that has none.
        TMenuItem *item =
            NewItem(own->Owner() ? own->Owner() : own, fhmsg::SAuditHistory, QString(), OnClick);
        own->Items()->Insert(0, item);
    }
}

// Readies the menu for the control under the mouse: it remembers the position and control, finds
// or assigns a menu, and shows only the items that apply. For a disabled control it also opens the
// menu itself.
void PrepareAuditPopupMenu(QWidget *Control, TPopupMenu *WhatIsThisMenu,
                           TNotifyEvent WhatIsThisClick)
{
    // Both shared values are set before the null test, so a call without a control also replaces
    // the one remembered from an earlier click.
    MyPoint = QCursor::pos();
    AuditPopupWinControl = Control;
    if (!Control)
        return;
    TPopupMenu *menu =
        fieldHistoryHasProperty(Control, "PopupMenu") ? fieldHistoryPopupMenu(Control) : nullptr;
    const bool hasData = fieldHistoryHasProperty(Control, "DataSource");
    const bool canAudit = hasData && fieldHistoryHasProperty(Control, "DataField");
    const bool haveHandler = bool(WhatIsThisClick);
    TMenuItem *auditItem = nullptr;
    TMenuItem *whatItem = nullptr;
    // A menu can serve several controls, so items hidden for the previous one are made visible
    // again before they are judged for this one.
    if (menu) {
        auditItem = menu->Items()->Find(fhmsg::SAuditHistory);
        whatItem = menu->Items()->Find(fhmsg::SWhatIsThisField);
        if (auditItem)
            auditItem->SetVisible(true);
        if (whatItem)
            whatItem->SetVisible(true);
        // Added at the top only if the menu lacks it, the control has a data source and there is a
        // handler to run; on later calls Find returns the item added here.
        if (hasData && !whatItem && haveHandler) {
            whatItem = NewItem(menu->Owner() ? menu->Owner() : menu, fhmsg::SWhatIsThisField,
                               QString(), WhatIsThisClick);
            menu->Items()->Insert(0, whatItem);
        }
    } else if (hasData && WhatIsThisMenu && haveHandler) {
        // The assignment lasts: the next call for this control finds the menu through its own
        // property and takes the branch above.
        Control->setProperty("PopupMenu", QVariant::fromValue<QObject *>(WhatIsThisMenu));
        menu = WhatIsThisMenu;
        auditItem = menu->Items()->Find(fhmsg::SAuditHistory);
        whatItem = menu->Items()->Find(fhmsg::SWhatIsThisField);
    }
    if (!menu)
        return;
    // The history item needs both a data source and a data field, the help item only a data
    // source. A control with DataSource but no DataField thus keeps the help item and loses the
    // history item.
    const auto fit = [&] {
        if (auditItem)
            auditItem->SetVisible(canAudit);
        if (whatItem)
            whatItem->SetVisible(hasData);
    };
    fit();
    // An item counts only if it exists in the menu and fits the control, so a disabled control
    // does not open a menu in which neither of them applies.
    const bool anyApplies = (auditItem && canAudit) || (whatItem && hasData);
    // isEnabled is false when the control or any parent is disabled; Qt then delivers no
    // context-menu event, so the menu is shown here.
    if (anyApplies && !Control->isEnabled()) {
        // Set before the popup opens, so that click handlers can tell which control the menu
        // belongs to.
        menu->SetPopupComponent(Control);
        menu->Popup(MyPoint.x(), MyPoint.y());
    } else if (Control->isEnabled()) {
        fit();
    }
}

// ---------------------------------------------------------------- history

void ShowAuditHistoryForThisWidget(int MemberTableID, QWidget *Control, const QString &DatabaseName)
{
    // A control that is missing, unbound or bound to an unknown field ends the call quietly;
    // errors are raised only once a field object has been found.
    if (!Control)
        return;
    // An absent property reads as a null object, which the cast keeps null, so this works for
    // controls that have no data source at all.
    auto *source = qobject_cast<TDataSource *>(Control->property("DataSource").value<QObject *>());
    const QString fieldName = Control->property("DataField").toString();
    if (!source || fieldName.isEmpty() || !source->DataSet())
        return;
    if (TField *field = source->DataSet()->FindField(fieldName))
        ShowAuditHistoryForThisFieldObject(MemberTableID, field, DatabaseName);
}

// Derives table and column from the field's origin, so a field renamed in its query is still
// traced to the stored column. A null field or a blank origin raises an exception.
void ShowAuditHistoryForThisFieldObject(int MemberTableID, TField *Field,
                                        const QString &DatabaseName)
{
    const QString origin = Field ? Field->Origin().trimmed() : QString();
    if (origin.isEmpty())
        throw Exception(fhmsg::SNoFieldOrigin);
    // Splits at the first dot: "MEMBER.CITY" gives MEMBER and CITY. Without a dot the whole text
    // becomes the table and the column stays empty, which ShowAuditHistoryForThisField rejects
    // with the same exception.
    const qsizetype dot = origin.indexOf(QLatin1Char('.'));
    const QString table = dot < 0 ? origin : origin.left(dot);
    const QString field = dot < 0 ? QString() : origin.mid(dot + 1);
    // Only the paid-thru date of the payment date table gets a charge code, taken from the row the
    // dataset currently stands on. For other fields it stays empty, and OpenHistory then selects
    // by table and column.
    QString chargeCode;
    if (table.compare(SHistoryPaymentDateTable, Qt::CaseInsensitive) == 0 &&
        field.compare(SHistoryPaidThruDate, Qt::CaseInsensitive) == 0 && Field->DataSet())
        if (TField *code = Field->DataSet()->FindField(SHistoryChargeCode))
            chargeCode = code->AsString();
    ShowAuditHistoryForThisField(MemberTableID, table, field, DatabaseName, Field->DisplayLabel(),
                                 chargeCode);
}

// Builds the dialog, runs the creation, audit and history queries, and then shows either the
// dialog or a message. A blank table or field name raises an exception before the dialog is
// created.
void ShowAuditHistoryForThisField(int MemberTableID, const QString &TableName,
                                  const QString &FieldName, const QString &DatabaseName,
                                  const QString &DisplayName, const QString &ChargeCode)
{
    if (TableName.trimmed().isEmpty() || FieldName.trimmed().isEmpty())
        throw Exception(fhmsg::SNoFieldOrigin);
    auto *dialog = TForm::Create<TFieldAuditHistoryDlg>(nullptr);
    const th::FormGuard guard(dialog);
    QString field = FieldName;
    // An empty database name leaves the queries on the main database and the field name unchanged.
    // With a name given, "last_name" becomes LAST_NAME_MIXED if the switch is on; this has to
    // happen before the lookups below, which all use the final name.
    if (!DatabaseName.isEmpty()) {
        if (UseMixedCaseFields && fieldHistoryMixedCopy(field))
            field = field.toUpper() + QStringLiteral("_MIXED");
        dialog->SetDatabaseName(DatabaseName);
    }
    // The creation query runs only for the listed name and ID fields; for others the line stays
    // hidden and the result is false.
    const bool created =
        fieldHistoryShowsCreation(field) && dialog->ShowCreationLine(MemberTableID);
    const bool audited = dialog->FieldIsAudited(TableName, field);
    TDataSet *history = dialog->OpenHistory(MemberTableID, TableName, field, ChargeCode,
                                            fieldHistoryExtendedAudit());
    // A known creation record is enough to open the dialog with an empty grid; the message appears
    // only when neither exists.
    if (history->IsEmpty() && !created) {
        QString text = fhmsg::SNoAuditHistory;
        // With a charge code the hint is left out, because the audit setting looked up for the
        // column does not decide that kind of history.
        if (!audited && ChargeCode.isEmpty())
            text += QStringLiteral("\r\r") + fhmsg::SNotAudited;
        ShowMessage(text);
        return;
    }
    // A charge code counts as audited here as well, in line with the message above.
    dialog->SetStatus(audited || !ChargeCode.isEmpty(), DisplayName);
    dialog->ShowModal();
}

// Counterpart of ShowAuditHistoryForThisField for the member ID. The creation line is always
// looked up, and the status is set to on without asking FieldIsAudited. FullSSNAuthorized is
// passed on unchanged and decides between full and masked values, so the caller must have settled
// the user's rights beforehand.
void ShowAuthorizedSSNHistory(int MemberTableID, bool FullSSNAuthorized,
                              const QString &DatabaseName)
{
    auto *dialog = TForm::Create<TFieldAuditHistoryDlg>(nullptr);
    const th::FormGuard guard(dialog);
    if (!DatabaseName.isEmpty())
        dialog->SetDatabaseName(DatabaseName);
    const bool created = dialog->ShowCreationLine(MemberTableID);
    TDataSet *history = dialog->OpenIDHistory(MemberTableID, FullSSNAuthorized);
    if (history->IsEmpty() && !created) {
        ShowMessage(fhmsg::SNoAuditHistory);
        return;
    }
    dialog->SetStatus(true, fhmsg::SIDFieldLabel);
    dialog->ShowModal();
}

void InstallFieldAuditHistoryServices()
{
    // Works on a copy of the current services and replaces two entries, so that whatever else was
    // installed is kept when the set is written back.
    TMemberFormBaseServices services = MemberFormBaseServices();
    services.ShowAuthorizedIDHistory = &ShowAuthorizedSSNHistory;
    services.ShowFieldHistory = [](QWidget *Control, const QString &DatabaseName) {
        TCustomYvqMemberFormNew *form = fieldHistoryMemberWindow(Control);
        // A control outside a member window has no member to ask for, so -1 is passed in place of
        // an ID.
        ShowAuditHistoryForThisWidget(form ? form->MemberTableID() : -1, Control, DatabaseName);
    };
    SetMemberFormBaseServices(std::move(services));
}
