#pragma once

// Small pieces the housekeeping forms build their controls from.

#include "framework/ChoiceFormParts.h"
#include "platform/ui/StdCtrls.h"

#include <QStringList>

class TDataSource;

namespace processes {

/// A data-aware control on `parent` bound to `field`, with its caption in a label above it.
template <class T>
T *LabelledControl(QWidget *parent, const char *name, TDataSource *source, const char *field,
                   const QString &caption, int left, int top, int width)
{
    auto *control = choiceparts::named<T>(parent, name);
    control->SetDataSource(source);
    control->SetDataField(QLatin1String(field));
    control->SetBounds(left, top + 18, width, 23);
    auto *label = choiceparts::named<TLabel>(parent, (QByteArray(name) + "Label").constData());
    label->SetCaption(caption);
    label->SetBounds(left, top, width, 16);
    label->SetFocusControl(control);
    return control;
}

/// Map-list items "shown<TAB>code" of a query returning code and description, read through the
/// update connection; the shown text is "description   code", or "code   description" when
/// `codeFirst`.
QStringList CodeItems(const QString &sql, bool codeFirst);

} // namespace processes
