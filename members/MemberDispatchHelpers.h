#pragma once

// Small pieces shared by the member window's Dispatch and PRO pages: the state of their
// datasets and the button bars under their grids.

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

namespace members {

/// The dataset is open for an edit or an insert.
inline bool dispatchEditing(TDataSet *dataSet)
{
    return dataSet && dataSet->IsEditing();
}

inline bool dispatchHasRows(TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

/// The integer key of the current row, 0 when there is none.
inline int dispatchKeyOf(TDataSet *dataSet, const QString &keyField)
{
    if (!dispatchHasRows(dataSet))
        return 0;
    TField *field = dataSet->FindField(keyField);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

/// A command button of a page's bar, left-aligned after the ones made before it.
inline TBitBtn *dispatchButton(QWidget *bar, const char *name, const QString &caption,
                               int width = 88)
{
    auto *button = new TBitBtn(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->SetAlign(alLeft);
    button->SetWidth(width);
    return button;
}

/// The bar of command buttons at the bottom of `group`.
inline TPanel *dispatchBar(QWidget *group, const char *name)
{
    auto *bar = new TPanel(group);
    bar->setObjectName(QString::fromLatin1(name));
    bar->SetAlign(alBottom);
    bar->SetHeight(31);
    bar->SetBevelOuter(bvNone);
    return bar;
}

} // namespace members
