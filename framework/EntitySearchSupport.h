#pragma once

// What the entity search forms share: labelled search edits in the search group, the
// government-ID presentation of the ID edit, the member-ID mask option, and the remembered focus
// (the first search edit is made active and stored, so that the next show starts there).

#include <QString>

class QWidget;
class TDBEdit;
class TLabel;
class TzbvSearchForm;

namespace entitysearch {

/// A search edit bound to `Field` of the form's history, with its label, at `Top` in the form's
/// search group. The label is returned through `Label` when asked for.
TDBEdit *AddSearchEdit(TzbvSearchForm *Form, const char *Name, const QString &Caption,
                       const QString &Field, int Top, TLabel **Label = nullptr);

/// The value of the option "MemberIDMask".
QString MemberIDMaskOption();

/// The ID label and edit of a transaction or grievance search after the Canada test.
void ApplyGovIdPresentation(TLabel *Label, TDBEdit *Edit, bool IsCanada);

/// The first of the form's search controls, when it is a data edit; else nullptr.
TDBEdit *FirstSearchEdit(TzbvSearchForm *Form);
/// The first visible search data edit with text, or nullptr.
TDBEdit *FirstFilledSearchEdit(TzbvSearchForm *Form);
/// Gives the result query fields of its own from the statement's description (prepared, not
/// run), as a designed form has them: the search then names each term's table in a joined query
/// before the query first opens. Nothing when the query is open or has its fields.
void DefineResultFields(TzbvSearchForm *Form);

/// Makes `Control` the form's active control and stores the form's property saver (nothing
/// without a control).
void StoreActiveControl(TzbvSearchForm *Form, QWidget *Control);

} // namespace entitysearch
