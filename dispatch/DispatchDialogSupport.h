#pragma once

// What the registration, dispatch and port relief dialogs share: combo boxes of code and display
// text read from a query, date edits that can be empty, values moved between a row copy and the
// controls, and the sort popup of the employer and vessel combos, remembered per user.

#include "members/core/DispatchServices.h"

#include "platform/core/PromptService.h"
#include "platform/ui/FormGuard.h"

#include <QHash>
#include <QString>
#include <QVariant>

class QAction;
class QDateTimeEdit;
class QFormLayout;
class QWidget;
class TButton;
class TComboBox;
class TLabel;

namespace dispatch {

/// Fills a combo with one item per row: the display column shown, the code column kept beside
/// it. An empty first item is added when `AllowEmpty`.
void FillCodeCombo(TComboBox *Combo, const QList<members::TDispatchRow> &Rows,
                   const QString &DisplayColumn, const QString &CodeColumn, bool AllowEmpty);
/// The code of the chosen item (empty for none).
QString ComboCode(const TComboBox *Combo);
/// Chooses the item of a code (none when the code is not listed).
void SetComboCode(TComboBox *Combo, const QString &Code);

/// A date (or date and time) edit that shows nothing for an empty value.
QDateTimeEdit *NewDateEdit(QWidget *Parent, const QString &Name, bool WithTime);
void SetDateValue(QDateTimeEdit *Edit, const QVariant &Value);
/// The edit's value, null when it shows nothing.
QVariant DateValue(const QDateTimeEdit *Edit);

/// A row value as text (empty for null).
QString RowText(const members::TDispatchRow &Row, const QString &Column);
/// Text for a row: null when empty.
QVariant TextOrNull(const QString &Text);

/// "Sort By Code" and "Sort By Description" on a combo's context menu: checkable, one ticked,
/// remembered per user under `Key`. `Changed` runs after a click with the new choice.
struct TSortPopup
{
    QAction *ByCode = nullptr;
    QAction *ByDescription = nullptr;
    bool byCode() const;
};
TSortPopup AddSortPopup(QWidget *Combo, const QString &Key, bool DefaultByCode,
                        const std::function<void(bool ByCode)> &Changed);

/// A button of a dialog that closes it with `Result` (mrNone: stays open).
TButton *NewDialogButton(QWidget *Parent, const char *Name, const QString &Caption,
                         TModalResult Result);
/// The label with the member's name in bold.
TLabel *NewNameLabel(QWidget *Parent);
/// Lays a dialog out: the top widgets, the form rows, then a row of buttons (`Left` before a
/// stretch, `Right` after it).
void LayOutDialog(QWidget *Dialog, const QList<QWidget *> &Top, QFormLayout *Form,
                  const QList<QWidget *> &Left, const QList<QWidget *> &Right);
/// The registration statuses: "Active" A, "Dispatched" D, "Inactive" I, "Not Fit For Duty" N.
void FillRegistrationStatuses(TComboBox *Combo);

/// The active employers of division '1', code or name first; the names are kept beside the
/// codes. Answers each employer's COMPANY_REQUEST_REQUIRED.
QHash<QString, QString> LoadEmployerCombo(TComboBox *Combo, bool SortByCode);
/// The active vessels of an employer (a parameter), code or description first.
void LoadVesselCombo(TComboBox *Combo, const QString &EmployerCode, bool SortByCode);
/// The name kept beside the chosen code (null for none).
QVariant ComboName(const TComboBox *Combo);

/// Shows a dialog over a copy of the member window's row for one use: loads the request, shows
/// it modally and, on OK, stores the controls into the row. `BeforeShow` runs after the load.
template <class Dialog, class Request>
bool RunRowDialog(Request &request, const std::function<void(Dialog *)> &BeforeShow = {})
{
    auto *dialog = TForm::Create<Dialog>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->Load(request);
    if (BeforeShow)
        BeforeShow(dialog);
    if (dialog->ShowModal() != mrOk)
        return false;
    if (request.Row)
        dialog->Store(*request.Row);
    return true;
}

} // namespace dispatch
