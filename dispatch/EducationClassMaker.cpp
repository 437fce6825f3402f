/*
 * Lets the user choose a sequence, tick class types and create a class for them in one step.
 * Choosing a sequence fills the list; the Create button reads the list back as rows and passes
 * them, with a suffix and an optional period date, to edu::CreateClasses. Combo positions and
 * m_sequenceCodes run in parallel, so loadSequences rebuilds both together. After a creation the
 * choice and the list are emptied, and the next batch starts with a sequence again.
 */
#include "dispatch/EducationClassMaker.h"

#include "controls/core/zbvDBPeriodUtils.h"
#include "controls/zbvDBPeriodSpin.h"
#include "dispatch/EducationTree.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace edu = dispatch::education;
namespace edumsg = dispatch::education::messages;

namespace {

template <class T> T *makerControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

TCustomEducationClassMakerForm::TCustomEducationClassMakerForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("EducationClassMakerForm"));
    SetCaption(edumsg::SMakerCaption);
    SetPosition(poMainFormCenter);
    resize(420, 400);

    PeriodLabel = makerControl<TLabel>(this, "PeriodLabel");
    PeriodLabel->SetCaption(QStringLiteral("Class Period:"));
    PeriodLabel->SetBounds(12, 14, 90, 16);
    PeriodEdit = makerControl<TzbvDBPeriodSpin>(this, "PeriodEdit");
    PeriodEdit->SetPeriodType(ptYearly);
    PeriodEdit->SetBounds(110, 10, 110, 23);
    SequenceLabel = makerControl<TLabel>(this, "SequenceLabel");
    SequenceLabel->SetCaption(QStringLiteral("Sequence:"));
    SequenceLabel->SetBounds(12, 46, 90, 16);
    SequenceCombo = makerControl<TComboBox>(this, "SequenceCombo");
    SequenceCombo->SetBounds(110, 42, 290, 23);

    ClassListGrid = makerControl<QTreeWidget>(this, "ClassListGrid");
    ClassListGrid->setRootIsDecorated(false);
    ClassListGrid->setHeaderLabels({QStringLiteral("Class Type"), QStringLiteral("Create")});
    ClassListGrid->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ClassListGrid->setGeometry(12, 76, 388, 270);

    CreateBtn = makerControl<TBitBtn>(this, "CreateBtn");
    CreateBtn->SetCaption(QStringLiteral("Create"));
    CreateBtn->SetDefault(true);
    // Create stays disabled until a sequence is chosen; SequenceComboChange enables it and
    // CreateBtnClick disables it again.
    CreateBtn->SetEnabled(false);
    CreateBtn->SetBounds(130, 358, 85, 27);
    CancelBtn = makerControl<TBitBtn>(this, "CancelBtn");
    CancelBtn->SetCaption(QStringLiteral("Cancel"));
    CancelBtn->SetBounds(222, 358, 85, 27);
    CloseBtn = makerControl<TBitBtn>(this, "CloseBtn");
    CloseBtn->SetCaption(QStringLiteral("&Close"));
    CloseBtn->SetBounds(314, 358, 85, 27);

    SequenceCombo->OnChange = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { SequenceComboChange(Sender); });
    };
    // The choices are read again whenever the list drops down, so it is not limited to the
    // sequences known when the dialog was shown.
    SequenceCombo->OnDropDown = [this](TObject *) {
        RunGuarded(this, [this] { loadSequences(); });
    };
    CreateBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { CreateBtnClick(Sender); });
    };
    CancelBtn->OnClick = [this](TObject *) { SetModalResult(mrCancel); };
    // Create leaves the dialog open, so this button ends the work. The education tree refreshes
    // only after mrOk, which is why Close does not answer like Cancel.
    CloseBtn->OnClick = [this](TObject *) { SetModalResult(mrOk); };
}

TCustomEducationClassMakerForm::~TCustomEducationClassMakerForm() = default;

QString TCustomEducationClassMakerForm::MakeClassCode(const QString &ClassType,
                                                      const QString &Suffix)
{
    return edu::MakeClassCode(ClassType, Suffix);
}

void TCustomEducationClassMakerForm::FormShow()
{
    loadSequences();
}

// Keeps the selection by code, not by position, since rows may have moved. The current code has to
// be read before m_sequenceCodes is cleared; if it is missing from the new list, indexOf gives -1
// and nothing is selected.
void TCustomEducationClassMakerForm::loadSequences()
{
    const QString current = chosenSequence();
    const QList<QPair<QString, QString>> choices = edu::SequenceChoices(edu::EducationAttachment());
    QStringList items;
    m_sequenceCodes.clear();
    for (const auto &choice : choices) {
        m_sequenceCodes.append(choice.first);
        // A code "A" with the description "Deck" is shown as "A - Deck"; without a description it
        // is just "A". The shown text is never parsed back, as the code comes from
        // m_sequenceCodes.
        items.append(choice.second.isEmpty()
                         ? choice.first
                         : choice.first + QStringLiteral(" - ") + choice.second);
    }
    // With signals blocked the refill is not taken for a choice by the user, which would rebuild
    // the class list and lose its ticks.
    const QSignalBlocker quiet(SequenceCombo);
    SequenceCombo->SetItems(items);
    SequenceCombo->SetItemIndex(int(m_sequenceCodes.indexOf(current)));
}

// An empty string means that nothing is chosen; the combo's index is then -1 and must not reach
// at().
QString TCustomEducationClassMakerForm::chosenSequence() const
{
    const int index = SequenceCombo->ItemIndex();
    return index >= 0 && index < m_sequenceCodes.size() ? m_sequenceCodes.at(index) : QString();
}

void TCustomEducationClassMakerForm::SequenceComboChange(TObject *)
{
    ClassListGrid->clear();
    const QString sequence = chosenSequence();
    if (sequence.isEmpty()) {
        CreateBtn->SetEnabled(false);
        return;
    }
    for (const edu::ClassMakerRow &row :
         edu::ClassMakerRows(edu::EducationAttachment(), sequence)) {
        // The sequence travels hidden in the user data of column 0, so ClassListRows can rebuild a
        // complete row from the item alone. Column 1 has no text, only the tick.
        auto *item = new QTreeWidgetItem(ClassListGrid, {row.ClassType, QString()});
        item->setData(0, Qt::UserRole, row.Sequence);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(1, Qt::Unchecked);
    }
    CreateBtn->SetEnabled(true);
}

// Returns unticked rows too, with the tick as the last member; whoever receives the rows has to
// look at it.
QList<edu::ClassMakerRow> TCustomEducationClassMakerForm::ClassListRows() const
{
    QList<edu::ClassMakerRow> rows;
    for (int i = 0; i < ClassListGrid->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ClassListGrid->topLevelItem(i);
        rows.append({item->data(0, Qt::UserRole).toString(), item->text(0),
                     item->checkState(1) == Qt::Checked});
    }
    return rows;
}

// The class type must match exactly, including case. Rows that match are all set, and an unknown
// type changes nothing.
void TCustomEducationClassMakerForm::SetCreate(const QString &ClassType, bool Create)
{
    for (int i = 0; i < ClassListGrid->topLevelItemCount(); ++i)
        if (ClassListGrid->topLevelItem(i)->text(0) == ClassType)
            ClassListGrid->topLevelItem(i)->setCheckState(1, Create ? Qt::Checked : Qt::Unchecked);
}

void TCustomEducationClassMakerForm::CreateBtnClick(TObject *)
{
    const QString periodText = PeriodEdit->GetValue().trimmed();
    // An empty period stays without a value instead of becoming an invalid date. The suffix is
    // then built from the empty text and today's date.
    std::optional<QDate> period;
    if (!periodText.isEmpty())
        period = PeriodEdit->GetDate().toDate();
    const QString suffix = edu::ClassMakerSuffix(periodText, QDate::currentDate());
    // The code comes through the form, so that an edition can name its classes its own way.
    const edu::ClassMakerResult result = edu::CreateClasses(
        edu::EducationAttachment(), ClassListRows(), suffix, period,
        [this](const QString &type, const QString &tail) { return MakeClassCode(type, tail); });
    // If CreateClasses throws, neither the report nor the clearing below is reached, so the
    // sequence and its ticks remain for another try.
    ShowMessage(edu::ClassMakerReport(result));
    // The combo's signals are blocked while the choice is removed, so the list and the button are
    // reset here directly.
    const QSignalBlocker quiet(SequenceCombo);
    SequenceCombo->SetItemIndex(-1);
    ClassListGrid->clear();
    CreateBtn->SetEnabled(false);
}

TEducationClassMakerForm::TEducationClassMakerForm(QWidget *AOwner)
    : TCustomEducationClassMakerForm(AOwner)
{
}
