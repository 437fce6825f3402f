/*
 * Tells the user which database field, control or object lies behind what is on the screen. The
 * functions that open a dialog take their words from companions ending in Text, which open none.
 * The start is the active form and its active control, though the field help prefers the control a
 * popup recorded in AuditPopupWinControl, and a grid may read the click point from MyPoint. The
 * control's class then decides how its field is found.
 */
#include "framework/GenutilFieldInfo.h"

#include "controls/CSPC.h"
#include "controls/zbvCustomEdit.h"
#include "controls/zbvDBCustomPeriodEdit.h"
#include "controls/zbvDBPhoneEdits.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QCursor>
#include <QRadioButton>

// The pointer becomes null by itself when the control is destroyed, and the field help then falls
// back to the active control.
QPointer<QWidget> AuditPopupWinControl;
QPoint MyPoint(-1, -1);

namespace {

using namespace genutil_fieldinfo;

// The field a control names by its data field in its data source's dataset; nullptr when the
// source, dataset or field is missing.
TField *fieldInfoNamedField(TDataSource *source, const QString &fieldName)
{
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    return dataSet && !fieldName.isEmpty() ? dataSet->FindField(fieldName) : nullptr;
}

// What a field's table is, for the grid messages that name no field.
QString fieldInfoTableLine(const TField *field)
{
    // A null field or an empty table name gives an empty string, so the caller can append the
    // result unconditionally.
    const QString table = field ? FieldInfoTableName(field) : QString();
    return table.isEmpty() ? QString() : QStringLiteral("\r\n\r\nTable: \t") + table;
}

// A grid that selects whole rows has no single chosen cell, so the column is worked out from a
// screen point; other grids simply give their selected field.
QString fieldInfoGridText(TDBGrid *grid)
{
    if (grid->selectionBehavior() != QAbstractItemView::SelectRows) {
        const TField *field = grid->SelectedField();
        return FieldInformationText({field});
    }
    // The stored click wins over the mouse position, because the mouse may have left the cell by
    // the time the help is asked for.
    const QPoint global = MyPoint == QPoint(-1, -1) ? QCursor::pos() : MyPoint;
    // columnAt expects an x within the viewport, hence the mapping, and returns -1 beside the last
    // column. It gives the logical column, which still fits the model after columns have been
    // dragged into another order.
    const int column = grid->columnAt(grid->viewport()->mapFromGlobal(global).x());
    const TField *columnField = column >= 0 ? grid->Model()->fieldAt(column) : nullptr;
    if (!columnField || !grid->DataSource())
        return SNoFieldInGrid + fieldInfoTableLine(grid->SelectedField());
    // The column's field is looked up again by name in the source's dataset; a column the dataset
    // does not know gets the calculated-field message.
    const TField *field = fieldInfoNamedField(grid->DataSource(), columnField->FieldName());
    if (!field)
        return SCalculatedNotInDatabase;
    return FieldInformationText({field});
}

// Picks the way to the field by class. A qobject_cast also accepts derived classes and the first
// match returns, so a class derived from an earlier one never reaches a later branch; keep that in
// mind when adding or moving a test.
QString fieldInfoControlText(QWidget *control)
{
    if (auto *edit = qobject_cast<TzbvCustomEdit *>(control)) {
        TField *field = fieldInfoNamedField(edit->DataSource(), edit->DataField());
        return field ? FieldInformationText({field}) : SCalculatedNotInDatabase;
    }
    // This control and the next two are asked for their field directly, without a lookup by name
    // here.
    if (auto *period = qobject_cast<TzbvDBCustomPeriodEdit *>(control))
        return FieldInformationText({period->Field()});
    if (auto *edit = qobject_cast<TDBEdit *>(control))
        return FieldInformationText({edit->Field()});
    if (auto *combo = qobject_cast<TDBComboBox *>(control))
        return FieldInformationText({combo->Field()});
    if (auto *grid = qobject_cast<TDBGrid *>(control))
        return fieldInfoGridText(grid);
    // A postal edit is bound to two fields, so the text is built from a list of two, in which a
    // missing field stands as nullptr.
    if (auto *postal = qobject_cast<TzbvDBPostalEdit *>(control))
        return FieldInformationText(
            {fieldInfoNamedField(postal->DataSource(), postal->DataFieldPostalCode()),
             fieldInfoNamedField(postal->DataSource(), postal->DataFieldPlusFour())});
    // The controls that look their field up by name each time.
    TDataControlSurface *surface = nullptr;
    // These classes are brought to one common base pointer so that the lookup below is written
    // once.
    if (auto *memo = qobject_cast<TDBMemo *>(control))
        surface = memo;
    else if (auto *lookup = qobject_cast<TDBLookupComboBox *>(control))
        surface = lookup;
    else if (auto *picker = qobject_cast<TDBDateTimePicker *>(control))
        surface = picker;
    else if (auto *check = qobject_cast<TDBCheckBox *>(control))
        surface = check;
    if (surface) {
        TField *field = fieldInfoNamedField(surface->DataSource(), surface->DataField());
        return field ? FieldInformationText({field}) : SCalculatedNotInDatabase;
    }
    return SNotConnected + QStringLiteral("\r\n") + SClickIntoField;
}

// Labels, images, shapes and bevels: the controls that never take the focus.
bool fieldInfoIsGraphicControl(const QWidget *widget)
{
    return qobject_cast<const TLabel *>(widget) || qobject_cast<const TImage *>(widget) ||
           qobject_cast<const TShape *>(widget) || qobject_cast<const TBevel *>(widget);
}

} // namespace

// Finds the control to describe, stopping with a message of its own when there is no active form
// or no control.
QString WhatIsThisFieldText()
{
    TForm *form = Screen->ActiveForm();
    if (!form)
        return SNoFormActive;
    // The popup's control counts only while it sits somewhere inside the active form, so one left
    // over from another form is ignored.
    QWidget *control = AuditPopupWinControl && form->isAncestorOf(AuditPopupWinControl)
                           ? AuditPopupWinControl.data()
                           : form->ActiveControl();
    if (!control)
        return SNoObjectSelected;
    // A radio group's button stands for its group.
    if (qobject_cast<QRadioButton *>(control) && control->parentWidget() &&
        qobject_cast<TRadioGroup *>(control->parentWidget()))
        control = control->parentWidget();
    return fieldInfoControlText(control);
}

void WhatIsThisField(TObject *)
{
    // The text is built before the dialog opens, since a grid may read the mouse position, which
    // changes as the user moves to the button.
    const QString text = WhatIsThisFieldText();
    MessageDlg(text, mtInformation, mbOK);
    // Without this reset, the next call on a row-selecting grid would describe the column of the
    // old click.
    MyPoint = QPoint(-1, -1);
}

QString WhatIsThisObjectText()
{
    // Without an active form the control is null too, so the text still comes out whole, with "NA"
    // for both the control and its parent.
    TForm *form = Screen->ActiveForm();
    QWidget *control = form ? form->ActiveControl() : nullptr;
    QString text = QStringLiteral("Object Name: ") +
                   (form ? QString::fromLatin1(form->metaObject()->className()) : SNoFormActive) +
                   QStringLiteral("\r\n\r\nSubObjectName: ") +
                   (control ? control->objectName() : QStringLiteral("NA"));
    // Stays null when a page control has no active page; the tab line is then still written, with
    // an empty name.
    QWidget *page = nullptr;
    if (auto *pages = qobject_cast<TPageControl *>(control))
        page = pages->ActivePageWidget();
    else if (auto *csPages = qobject_cast<TcsPageControl *>(control))
        page = csPages->ActivePageWidget();
    if (qobject_cast<TPageControl *>(control) || qobject_cast<TcsPageControl *>(control))
        text += QStringLiteral("\r\nTab SubObjectName: ") + (page ? page->objectName() : QString());
    QWidget *parent = control ? control->parentWidget() : nullptr;
    text += QStringLiteral("\r\n\r\nThis object is on top of SubObjectName: ") +
            (parent ? parent->objectName() : QStringLiteral("NA"));
    return text;
}

void WhatIsThisObject(TObject *)
{
    MessageDlg(WhatIsThisObjectText(), mtInformation, mbOK);
}

QString ShowSpecialObjectsText()
{
    TForm *form = Screen->ActiveForm();
    if (!form)
        return QString();
    QString text =
        QStringLiteral("Object Name: ") + QString::fromLatin1(form->metaObject()->className()) +
        QStringLiteral("\r\n\r\nSubObject names for objects that cannot be selected:\r\n\r\n");
    // findChildren searches all levels, so labels inside nested panels are found too. Widgets with
    // no width or height are left out because the user cannot see them.
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        // isVisible() holds only when the widget and every parent up to the form are showing.
        if (!fieldInfoIsGraphicControl(widget) || !widget->isVisible() || widget->width() == 0 ||
            widget->height() == 0)
            continue;
        QString caption;
        // Data-bound text is listed by the value on display, or by its data field name when that
        // is empty, so the line can still be recognised.
        if (auto *dbText = qobject_cast<TDBText *>(widget)) {
            TField *field = dbText->Field();
            caption = field ? field->DisplayText() : QString();
            if (caption.isEmpty())
                caption = dbText->DataField();
        } else if (widget->metaObject()->indexOfProperty("Caption") >= 0) {
            caption = widget->property("Caption").toString();
        } else {
            // The class name stands in for a caption: a TBevel without a Caption property, named
            // Bevel1, is listed as "(TBevel):  Bevel1".
            caption = QLatin1Char('(') + QString::fromLatin1(widget->metaObject()->className()) +
                      QLatin1Char(')');
        }
        text += caption + QStringLiteral(":  ") + widget->objectName() + QStringLiteral("\r\n");
    }
    return text;
}

void ShowSpecialObjects(TObject *)
{
    // Tested here because the text is empty without a form, and the dialog would have nothing to
    // say.
    if (!Screen->ActiveForm()) {
        MessageDlg(SSelectForm, mtError, mbOK);
        return;
    }
    MessageDlg(ShowSpecialObjectsText(), mtInformation, mbOK);
}

QWidget *GetCurrentAlignedControl(TObject *)
{
    TForm *form = Screen->ActiveForm();
    QWidget *widget = form ? form->ActiveControl() : nullptr;
    // Climbs from the active control through its parents and stops at the form, whose own
    // alignment is not considered.
    for (; widget && widget != form; widget = widget->parentWidget()) {
        // A widget without an Align property yields 0 here. The range test below relies on the
        // edge alignments being consecutive from alTop to alRight.
        const int align = widget->property("Align").toInt();
        if (align >= alTop && align <= alRight)
            return widget;
    }
    return nullptr;
}
