/*
 * Edits a dialog's field filters in a modal form, on working copies. Load fills m_criteria with an
 * entry per listed field and merges the given filters into it; m_order holds indexes into
 * m_criteria, in the order the filters were given or first got a value. Selecting a field runs
 * showField, editing a control runs storeField, and Criteria reads the result back through
 * m_order. Both handlers share m_loading, which stops changes made by code from being stored as
 * input. ShowFilterDialogForm hands the result to the dialog only after OK.
 */
#include "controls/zbvFilterDialogForm.h"

#include "platform/ui/FormGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString matchText(TwwFilterMatchType match)
{
    switch (match) {
    case fdMatchStart:
        return QStringLiteral("starts with");
    case fdMatchAny:
        return QStringLiteral("contains");
    case fdMatchExact:
        return QStringLiteral("equals");
    case fdMatchRange:
        return QStringLiteral("between");
    }
    return QString();
}

// The match type decides which texts count: a range needs at least one bound, and the other types
// ignore the bounds. With FilterValue "A", fdMatchRange and both bounds empty, the entry has no
// value, yet "A" is kept for a switch back.
bool hasValue(const TwwFieldFilter &c)
{
    return c.MatchType == fdMatchRange ? !(c.MinValue.isEmpty() && c.MaxValue.isEmpty())
                                       : !c.FilterValue.isEmpty();
}

// Label Name with NonMatching, fdMatchAny, value ab and CaseSensitive false gives "Name not
// contains ab (any case)".
QString describe(const TwwFieldFilter &c)
{
    QString text = c.DisplayLabel + u' ';
    if (c.NonMatching)
        text += QStringLiteral("not ");
    text += matchText(c.MatchType) + u' ';
    text += c.MatchType == fdMatchRange ? c.MinValue + QStringLiteral(" .. ") + c.MaxValue
                                        : c.FilterValue;
    if (!c.CaseSensitive)
        text += QStringLiteral(" (any case)");
    return text;
}

} // namespace

TzbvFilterDialogForm::TzbvFilterDialogForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("zbvFilterDialogForm"));
    SetCaption(QStringLiteral("Filter"));
    auto make = [this](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lbFields = make(new TListBox(this), "lbFields");
    edValue = make(new TEdit(this), "edValue");
    edMin = make(new TEdit(this), "edMin");
    edMax = make(new TEdit(this), "edMax");
    rgMatch = make(new TRadioGroup(this), "rgMatch");
    rgMatch->SetCaption(QStringLiteral("Match"));
    // In the order of TwwFilterMatchType, so ItemIndex is the match type.
    rgMatch->SetItems({QStringLiteral("Start of field"), QStringLiteral("Anywhere in field"),
                       QStringLiteral("Exact match"), QStringLiteral("Range")});
    cbCaseInsensitive = make(new TCheckBox(this), "cbCaseInsensitive");
    cbCaseInsensitive->SetCaption(QStringLiteral("Case insensitive"));
    cbNonMatching = make(new TCheckBox(this), "cbNonMatching");
    cbNonMatching->SetCaption(QStringLiteral("Non-matching records"));
    lbCriteria = make(new TListBox(this), "lbCriteria");
    btnOK = make(new TButton(this), "btnOK");
    btnOK->SetCaption(QStringLiteral("OK"));
    btnOK->SetModalResult(mrOk);
    btnOK->SetDefault(true);
    btnCancel = make(new TButton(this), "btnCancel");
    btnCancel->SetCaption(QStringLiteral("Cancel"));
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);
    btnClear = make(new TButton(this), "btnClear");
    btnClear->SetCaption(QStringLiteral("Clear"));

    auto *value = new QGridLayout;
    value->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 0);
    value->addWidget(edValue, 0, 1);
    value->addWidget(new QLabel(QStringLiteral("Minimum"), this), 1, 0);
    value->addWidget(edMin, 1, 1);
    value->addWidget(new QLabel(QStringLiteral("Maximum"), this), 2, 0);
    value->addWidget(edMax, 2, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(value);
    right->addWidget(rgMatch);
    right->addWidget(cbCaseInsensitive);
    right->addWidget(cbNonMatching);
    right->addWidget(new QLabel(QStringLiteral("Criteria"), this));
    right->addWidget(lbCriteria);
    auto *top = new QHBoxLayout;
    top->addWidget(lbFields);
    top->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClear);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    connect(lbFields, &QListWidget::currentRowChanged, this, [this] { showField(); });
    for (TEdit *e : {edValue, edMin, edMax})
        connect(e, &QLineEdit::textChanged, this, [this] { storeField(); });
    rgMatch->OnClick = [this](TObject *) { storeField(); };
    connect(cbCaseInsensitive, &QCheckBox::stateChanged, this, [this] { storeField(); });
    connect(cbNonMatching, &QCheckBox::stateChanged, this, [this] { storeField(); });
    // Clear changes only the form's copies, so Cancel still leaves the dialog's filter as it was.
    connect(btnClear, &QPushButton::clicked, this, [this] { ClearCriteria(); });
}

void TzbvFilterDialogForm::Load(TDataSet *DataSet, const std::vector<TwwFieldFilter> &Criteria)
{
    // Clearing and filling the list can move its current row, and showField must not run on
    // half-built criteria.
    m_loading = true;
    m_criteria.clear();
    m_order.clear();
    lbFields->clear();
    if (DataSet) {
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            TField *f = DataSet->Fields()[i];
            if (!f->Visible() || f->FieldKind() != fkData)
                continue;
            TwwFieldFilter c;
            c.FieldName = f->FieldName();
            c.DisplayLabel = f->DisplayLabel();
            // Entry and list row are added together, so row i stands for m_criteria[i]; current
            // relies on this. Entries appended later for unlisted fields lie past the last row and
            // cannot be selected.
            m_criteria.push_back(c);
            lbFields->addItem(c.DisplayLabel);
        }
    }
    for (const TwwFieldFilter &given : Criteria) {
        auto it = std::find_if(m_criteria.begin(), m_criteria.end(), [&](const TwwFieldFilter &c) {
            return c.FieldName.compare(given.FieldName, Qt::CaseInsensitive) == 0;
        });
        if (it == m_criteria.end()) {
            // A stored criterion on a field the list does not show still counts.
            m_criteria.push_back(given);
            // push_back may reallocate the vector, which invalidates the old iterator.
            it = m_criteria.end() - 1;
        } else {
            *it = given;
        }
        m_order.push_back(int(it - m_criteria.begin()));
    }
    m_loading = false;
    lbFields->setCurrentRow(m_criteria.empty() ? -1 : 0);
    showField();
    refreshCriteria();
}

// An index stays in m_order after its value is emptied, so the test here drops it. Values typed in
// row 2 and then row 0 give m_order {2, 0}; emptying row 2 returns only entry 0, and typing there
// again puts entry 2 back in first place.
std::vector<TwwFieldFilter> TzbvFilterDialogForm::Criteria() const
{
    std::vector<TwwFieldFilter> result;
    for (int i : m_order)
        if (hasValue(m_criteria[size_t(i)]))
            result.push_back(m_criteria[size_t(i)]);
    return result;
}

void TzbvFilterDialogForm::ClearCriteria()
{
    // Runs over the whole vector, so filters on unlisted fields go too; match types and flags
    // stay.
    for (TwwFieldFilter &c : m_criteria) {
        c.FilterValue.clear();
        c.MinValue.clear();
        c.MaxValue.clear();
    }
    m_order.clear();
    showField();
    refreshCriteria();
}

// The pointer leads into m_criteria and is valid only until Load rebuilds it; null means that no
// row is selected.
TwwFieldFilter *TzbvFilterDialogForm::current()
{
    const int row = lbFields->currentRow();
    return row >= 0 && row < int(m_criteria.size()) ? &m_criteria[size_t(row)] : nullptr;
}

void TzbvFilterDialogForm::showField()
{
    if (m_loading)
        return;
    // The setters below can fire the controls' change handlers. Unguarded, the first one would
    // make storeField write the previous field's bounds and match type into the newly selected
    // entry.
    m_loading = true;
    const TwwFieldFilter *c = current();
    const TwwFieldFilter blank;
    const TwwFieldFilter &shown = c ? *c : blank;
    // A field without a value yet starts as "start of field, any case".
    const bool fresh =
        c && !hasValue(*c) &&
        std::find(m_order.begin(), m_order.end(), lbFields->currentRow()) == m_order.end();
    edValue->SetText(shown.FilterValue);
    edMin->SetText(shown.MinValue);
    edMax->SetText(shown.MaxValue);
    rgMatch->SetItemIndex(int(shown.MatchType));
    cbCaseInsensitive->SetChecked(fresh || !shown.CaseSensitive);
    cbNonMatching->SetChecked(shown.NonMatching);
    const bool range = shown.MatchType == fdMatchRange;
    edValue->setEnabled(c && !range);
    edMin->setEnabled(c && range);
    edMax->setEnabled(c && range);
    m_loading = false;
}

void TzbvFilterDialogForm::storeField()
{
    if (m_loading)
        return;
    TwwFieldFilter *c = current();
    if (!c)
        return;
    c->FilterValue = edValue->Text();
    c->MinValue = edMin->Text();
    c->MaxValue = edMax->Text();
    if (rgMatch->ItemIndex() >= 0)
        c->MatchType = TwwFilterMatchType(rgMatch->ItemIndex());
    c->CaseSensitive = !cbCaseInsensitive->Checked();
    c->NonMatching = cbNonMatching->Checked();
    const bool range = c->MatchType == fdMatchRange;
    edValue->setEnabled(!range);
    edMin->setEnabled(range);
    edMax->setEnabled(range);
    // This runs on each keystroke, so the search is needed to add a row once; Criteria would
    // otherwise return the filter once per index.
    const int row = lbFields->currentRow();
    if (hasValue(*c) && std::find(m_order.begin(), m_order.end(), row) == m_order.end())
        m_order.push_back(row);
    refreshCriteria();
}

void TzbvFilterDialogForm::refreshCriteria()
{
    lbCriteria->clear();
    for (const TwwFieldFilter &c : Criteria())
        lbCriteria->addItem(describe(c));
}

bool ShowFilterDialogForm(TzbvFilterDialog &Dialog)
{
    TzbvFilterDialogForm *form = TForm::Create<TzbvFilterDialogForm>();
    th::FormGuard owned(form);
    TDataSet *ds = Dialog.DataSource() ? Dialog.DataSource()->DataSet() : nullptr;
    // With no dataset the field list is empty, but the stored filters are still loaded as unlisted
    // entries, and those with a value survive OK unchanged.
    form->Load(ds, Dialog.FieldInfo());
    if (form->ShowModal() != mrOk)
        return false;
    // The criteria must be copied out before freeNow, because the form may not be used after it.
    Dialog.FieldInfo() = form->Criteria();
    owned.freeNow();
    if (Dialog.FieldInfo().empty()) {
        // Nothing left to test: the dialog forgets the stored filter on its way out.
        Dialog.DropFilter();
        return false;
    }
    Dialog.ApplyFilter();
    return true;
}

void UseFilterDialogForm()
{
    TzbvFilterDialog::DefaultShowDialog = ShowFilterDialogForm;
}
