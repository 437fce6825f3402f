/*
 * Free functions that set up and inspect a search form handed in by the caller; they keep no state
 * of their own. Edits made here are bound to the form's local search source, and the lookups go
 * through the form's list of search controls. Result fields are built before the query opens, and
 * the focus is stored through the form's property saver.
 */
#include "framework/EntitySearchSupport.h"

#include "data/core/zbvQuery.h"
#include "framework/core/EntitySearchRules.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/csPropertySaver.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace entitysearch {

TDBEdit *AddSearchEdit(TzbvSearchForm *Form, const char *Name, const QString &Caption,
                       const QString &Field, int Top, TLabel **Label)
{
    auto *label = new TLabel(Form->SearchGroupBox);
    label->setObjectName(QLatin1String(Name) + QStringLiteral("Label"));
    label->SetCaption(Caption);
    // The label ends at 122, four pixels before the edit, and starts 3 lower so that its 16 pixels
    // sit about midway in the edit's 23.
    label->SetBounds(12, Top + 3, 110, 16);
    auto *edit = new TDBEdit(Form->SearchGroupBox);
    edit->setObjectName(QLatin1String(Name));
    edit->SetDataSource(Form->LocalSearchDataSource);
    edit->SetDataField(Field);
    edit->SetBounds(126, Top, 200, 23);
    label->setBuddy(edit);
    if (Label)
        *Label = label;
    return edit;
}

QString MemberIDMaskOption()
{
    return GlobalOptionByName(QStringLiteral("MemberIDMask"))->AsString();
}

void ApplyGovIdPresentation(TLabel *Label, TDBEdit *Edit, bool IsCanada)
{
    const TGovIdPresentation shown = GovIdPresentation(IsCanada);
    Label->SetCaption(shown.Label);
    Edit->SetPictureMask(shown.PictureMask);
    Edit->SetHint(shown.Hint);
}

TDBEdit *FirstSearchEdit(TzbvSearchForm *Form)
{
    const QList<QWidget *> controls = Form->SearchControls();
    return controls.isEmpty() ? nullptr : qobject_cast<TDBEdit *>(controls.first());
}

TDBEdit *FirstFilledSearchEdit(TzbvSearchForm *Form)
{
    for (QWidget *control : Form->SearchControls()) {
        auto *edit = qobject_cast<TDBEdit *>(control);
        // isHidden is true only for an edit hidden on its own account, so this also works before
        // the form is shown.
        if (edit && !edit->isHidden() && !edit->Text().isEmpty())
            return edit;
    }
    return nullptr;
}

void DefineResultFields(TzbvSearchForm *Form)
{
    TzbvQuery *query = Form->LocalSearchQuery;
    // Creating the fields a second time would duplicate them, so a query that is open or already
    // has fields is left alone.
    if (query->Active() || query->FieldCount() > 0)
        return;
    query->FieldDefs().Update();
    for (int i = 0; i < query->FieldDefs().Count(); ++i)
        query->FieldDefs()[i].CreateField(query, query);
}

void StoreActiveControl(TzbvSearchForm *Form, QWidget *Control)
{
    if (!Control)
        return;
    Form->SetActiveControl(Control);
    // A hidden form's focus widget only follows an explicit focus request.
    if (Control->isEnabled())
        Control->setFocus(Qt::OtherFocusReason);
    // Stored last, so that the saver sees the new active control.
    Form->PropertySaver1->Store();
}

} // namespace entitysearch
