/*
 * Turns a picked item into a newly ordered query: Qt's activated signal leads to Change, which may
 * ask first, and then to Sort, which drives the search component. Qt sends that signal only for
 * user picks, so selecting the first item in AfterInit starts no query.
 */
#include "controls/zbvSortCombo.h"

#include "controls/core/zbvSearchCommon.h"
#include "platform/core/PromptService.h"

using namespace sortcombo_messages;

TzbvSortComboBox::TzbvSortComboBox(QWidget *parent)
    : TzbvIndexCombo(parent), fzbvSQLSearchComponent(new TzbvSQLSearchComponent(this))
{
    // Connected after the base class's own handler, so OnChange has run when Change does.
    connect(this, QOverload<int>::of(&QComboBox::activated), this,
            [this] { RunGuarded(this, [this] { Change(); }); });
}

TzbvSortComboBox::~TzbvSortComboBox() = default;

bool TzbvSortComboBox::Sort(const QString &FieldName)
{
    TDataSet *dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!dataSet)
        return false;
    fzbvSQLSearchComponent->SetDataSet(dataSet);
    // Values left in the shared search component must not carry over into a plain sort.
    fzbvSQLSearchComponent->FieldValuesList().Clear();
    fzbvSQLSearchComponent->SetOrderByFieldName(FieldName);
    return fzbvSQLSearchComponent->ApplySQLSearch();
}

bool TzbvSortComboBox::ClearSort()
{
    return Sort(QStringLiteral("DEFAULT"));
}

void TzbvSortComboBox::AfterInit()
{
    insertItem(0, SDefaultItem);
    setCurrentIndex(0);
}

void TzbvSortComboBox::Change()
{
    const QString text = currentText();
    if (text.isEmpty())
        return;
    // Answering No returns before Sort, so the dataset keeps its present order.
    if (!SelectedFast() && text != SDefaultItem && FWarnIfSlow &&
        MessageDlg(SSlowWarning, mtWarning, mbYesNo) == mrNo)
        return;
    Sort(text);
}
