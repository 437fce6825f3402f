/*
 * Builds two modal dialogs on one shared template: the base constructor creates and wires the
 * widgets, then each form's constructor sets texts and fixed positions and fills the grid. The
 * model is held by reference, so choices go straight into it, and the grid is rebuilt from its
 * rows after a change of action or check box. Edits in the grid go back through cellEdited, which
 * relies on the row-to-field list stored by the last fill. Two asker objects run the forms for the
 * data layer and turn OK or Cancel into true or false.
 */
#include "data/ConcurrencyErrorForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

namespace updateerror {

// The model must outlive the dialog, since only a reference is kept. The grid stays empty here:
// the derived constructors call DisplayFieldValues once the geometry is set.
template <class Model>
UpdateErrorDialog<Model>::UpdateErrorDialog(Model &model, QWidget *parent,
                                            QString (*caption)(TReconcileAction))
    : QDialog(parent), m_model(model)
{
    setWindowTitle(model.Caption.isEmpty() ? QStringLiteral("Update Error") : model.Caption);
    Label1 = new QLabel(QStringLiteral("Update Type:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    UpdateType = new QLabel(this);
    UpdateType->setObjectName(QStringLiteral("UpdateType"));
    QFont bold = UpdateType->font();
    bold.setBold(true);
    UpdateType->setFont(bold);
    Label3 = new QLabel(QStringLiteral("Error Message:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    IconImage = new QLabel(this);
    IconImage->setObjectName(QStringLiteral("IconImage"));
    IconImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(34, 34));
    ErrorMsg = new QPlainTextEdit(this);
    ErrorMsg->setObjectName(QStringLiteral("ErrorMsg"));
    ErrorMsg->setReadOnly(true);
    // Without focus the message box is passed over by Tab, so the keyboard goes to the grid, the
    // choices and the buttons.
    ErrorMsg->setFocusPolicy(Qt::NoFocus);
    ErrorMsg->setBackgroundRole(QPalette::Button);
    UpdateData = new QTableWidget(this);
    UpdateData->setObjectName(QStringLiteral("UpdateData"));
    UpdateData->verticalHeader()->hide();
    ActionGroup = new QGroupBox(QStringLiteral(" Reconcile Action "), this);
    ActionGroup->setObjectName(QStringLiteral("ActionGroup"));
    auto *radios = new QVBoxLayout(ActionGroup);
    for (size_t i = 0; i < model.Actions.size(); ++i) {
        auto *b = new QRadioButton(caption(model.Actions[i]), ActionGroup);
        // ItemIndex is a position in Actions, not an action value; an index outside the list, such
        // as -1, leaves no button checked.
        b->setChecked(int(i) == model.ItemIndex);
        radios->addWidget(b);
        ActionButtons.push_back(b);
        // Moving the choice emits toggled twice, off for the old button and on for the new one.
        // Acting on the second alone fills the grid once per choice. The index is captured by
        // value because the loop variable is gone by then.
        QObject::connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            m_model.ItemIndex = int(i);
            DisplayFieldValues();
        });
    }
    ConflictsOnly = new QCheckBox(concurrency_messages::SConflictsOnly, this);
    ConflictsOnly->setObjectName(QStringLiteral("ConflictsOnly"));
    ConflictsOnly->setEnabled(model.ConflictsOnlyEnabled);
    ConflictsOnly->setChecked(model.ConflictsOnlyChecked);
    ChangedOnly = new QCheckBox(concurrency_messages::SChangedOnly, this);
    ChangedOnly->setObjectName(QStringLiteral("ChangedOnly"));
    ChangedOnly->setEnabled(model.ChangedOnlyEnabled);
    ChangedOnly->setChecked(model.ChangedOnlyChecked);
    // Both boxes took their state from the model before being connected, so building the dialog
    // triggers no early fill.
    QObject::connect(ConflictsOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_model.ConflictsOnlyChecked = on;
        DisplayFieldValues();
    });
    QObject::connect(ChangedOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_model.ChangedOnlyChecked = on;
        DisplayFieldValues();
    });
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged also fires for changes made by the program, which is why cellEdited checks
    // m_filling first.
    QObject::connect(UpdateData, &QTableWidget::itemChanged, this,
                     [this](QTableWidgetItem *item) { cellEdited(item); });
    // Row height follows the font: 15 pixels of text give rows of 22.
    UpdateData->verticalHeader()->setDefaultSectionSize(QFontMetrics(UpdateData->font()).height() +
                                                        7);
}

// Rows also fills m_rowFields, with an entry for each grid row: the index of the field shown
// there, or a negative number for a row that takes no edits. The list must match the grid row for
// row, as cellEdited uses it to find the field.
template <class Model> void UpdateErrorDialog<Model>::DisplayFieldValues()
{
    // Held up until the last cell is in place, so the new items are not written to the model as if
    // the user had typed them.
    m_filling = true;
    const auto rows = m_model.Rows(&m_rowFields);
    UpdateData->clear();
    // The columns must exist before the labels are set, and clear() has just removed the old
    // labels along with the items.
    UpdateData->setColumnCount(int(m_model.Columns.size()));
    UpdateData->setHorizontalHeaderLabels(m_model.Columns);
    UpdateData->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[size_t(r)].size()); ++c) {
            auto *item = new QTableWidgetItem(rows[size_t(r)][c]);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (m_rowFields[size_t(r)] >= 0 && m_model.CellEditable(c))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            UpdateData->setItem(r, c, item);
        }
    const int columns = UpdateData->columnCount();
    // The first column keeps its width and the others share the rest. With a viewport of 500, a
    // first column of 100 and five columns, each gets 400 / 4 - 1 = 99. Below 40 the minimum wins
    // and the grid scrolls sideways. A single column is skipped, which also avoids dividing by
    // zero.
    if (columns > 1) {
        const int first = UpdateData->columnWidth(0);
        const int w = (UpdateData->viewport()->width() - first) / (columns - 1) - 1;
        for (int c = 1; c < columns; ++c)
            UpdateData->setColumnWidth(c, std::max(w, 40));
    }
    m_filling = false;
}

template <class Model> void UpdateErrorDialog<Model>::cellEdited(QTableWidgetItem *item)
{
    if (m_filling || !item || item->row() >= int(m_rowFields.size()))
        return;
    if (!m_model.CellEditable(item->column()))
        return;
    // The model wants the field index, not the grid row; the two differ when the model leaves
    // fields out or adds rows of its own.
    m_model.SetEditText(m_rowFields[size_t(item->row())], item->text());
}

// The member bodies are in this .cpp, so other units can link only the instances named here; a
// further model type needs its own line.
template class UpdateErrorDialog<TConcurrencyErrorModel>;
template class UpdateErrorDialog<TReconcileErrorModel>;

} // namespace updateerror

TConcurrencyErrorForm::TConcurrencyErrorForm(TConcurrencyErrorModel &model, QWidget *parent)
    : UpdateErrorDialog(model, parent, &ConcurrencyActionCaption)
{
    setObjectName(QStringLiteral("ConcurrencyErrorForm"));
    setFixedSize(527, 311);
    Label1->move(57, 13);
    UpdateType->setText(QStringLiteral("Modified"));
    // The value starts 6 pixels after the caption, whatever the font: a caption 70 wide puts it at
    // 57 + 70 + 6 = 133.
    UpdateType->move(57 + Label1->sizeHint().width() + 6, 13);
    Label3->hide();
    ErrorMsg->hide();
    IconImage->setGeometry(12, 12, 34, 34);
    UpdateData->setGeometry(9, 140, 504, 131);
    ActionGroup->setGeometry(410, 10, 102, 113);
    ConflictsOnly->move(11, 282);
    ChangedOnly->move(185, 282);
    OKBtn->move(350, 281);
    CancelBtn->move(438, 281);
    // Comes after setGeometry because the column widths are worked out from the grid's viewport.
    DisplayFieldValues();
}

// The update type and message are copied from the model once, here; later changes to them in the
// model do not show.
TzbvDefaultReconcileErrorForm::TzbvDefaultReconcileErrorForm(TReconcileErrorModel &model,
                                                             QWidget *parent)
    : UpdateErrorDialog(model, parent, &ReconcileActionCaption)
{
    setObjectName(QStringLiteral("zbvDefaultReconcileErrorForm"));
    setFixedSize(527, 333);
    Label1->move(49, 5);
    UpdateType->setText(model.UpdateType);
    UpdateType->move(49 + Label1->sizeHint().width() + 6, 5);
    Label3->move(17, 41);
    IconImage->setGeometry(4, 4, 34, 34);
    ErrorMsg->setGeometry(16, 56, 257, 81);
    ErrorMsg->setPlainText(model.ErrorMsg);
    UpdateData->setGeometry(9, 148, 504, 131);
    ActionGroup->setGeometry(280, 24, 232, 113);
    ConflictsOnly->move(11, 282);
    ChangedOnly->move(11, 306);
    OKBtn->move(360, 304);
    CancelBtn->move(445, 304);
    DisplayFieldValues();
}

namespace {

class DialogConcurrencyAsker : public IConcurrencyErrorAsker
{
public:
    bool Ask(TConcurrencyErrorModel &model) override
    {
        // With no active window the parent is null and the dialog stands alone.
        TConcurrencyErrorForm form(model, QApplication::activeWindow());
        // Cancel gives false but undoes nothing: choices and edits made in the dialog are already
        // in the model.
        return form.exec() == QDialog::Accepted;
    }
};

class DialogReconcileAsker : public IReconcileErrorAsker
{
public:
    bool Ask(TReconcileErrorModel &model) override
    {
        TzbvDefaultReconcileErrorForm form(model, QApplication::activeWindow());
        return form.exec() == QDialog::Accepted;
    }
};

// The askers have static lifetime because InstallUpdateErrorDialogs hands out their addresses.
// They hold no state and create widgets only when asked.
DialogConcurrencyAsker g_concurrencyAsker;
DialogReconcileAsker g_reconcileAsker;

} // namespace

void InstallUpdateErrorDialogs()
{
    SetConcurrencyErrorAsker(&g_concurrencyAsker);
    SetReconcileErrorAsker(&g_reconcileAsker);
}
