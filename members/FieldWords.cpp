#include "members/FieldWords.h"

#include "platform/core/Captions.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"

#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace members {

namespace {

/// Set on an edit while its limit has been told and the text still fills it.
const char *const toldProperty = "thFieldLimitTold";

/// The width of the text column behind `edit`, or 0 when it has none.
int columnWidth(const TDBEdit *edit)
{
    const TField *field = edit->Field();
    if (!field || field->Size() <= 0)
        return 0;
    const TFieldType type = field->DataType();
    if (type != ftString && type != ftFixedChar && type != ftWideString)
        return 0;
    return field->Size();
}

void tellOnce(TDBEdit *edit)
{
    if (edit->property(toldProperty).toBool())
        return;
    edit->setProperty(toldProperty, true);
    ShowMessage(FieldLimitText(FieldCaption(*edit->Field()), columnWidth(edit)));
}

/// Catches the characters the edit refuses at its width, which change nothing and so raise no
/// edit signal.
class RefusedKeyWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *edit = qobject_cast<TDBEdit *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        const int width = edit ? columnWidth(edit) : 0;
        if (width > 0 && !edit->isReadOnly() && !edit->hasSelectedText() &&
            edit->text().size() >= width && !key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QPointer<TDBEdit> alive(edit);
            // Told after the key is handled, so the message does not take the key's place.
            QMetaObject::invokeMethod(
                edit,
                [alive] {
                    if (alive)
                        tellOnce(alive);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

QString ColumnCaption(const QString &FieldName)
{
    // The member's statement has some hundred columns and is opened for every member shown;
    // a name's caption never changes, so each is worked out once per thread.
    thread_local QHash<QString, QString> known;
    const auto found = known.constFind(FieldName);
    if (found != known.cend())
        return found.value();
    const QString caption = ReadableCaption(FieldName.trimmed().toUpper());
    known.insert(FieldName, caption);
    return caption;
}

QString FieldCaption(const TField &Field)
{
    const QString label = Field.DisplayLabel();
    if (!label.isEmpty() && label.compare(Field.FieldName(), Qt::CaseInsensitive) != 0)
        return label;
    return ColumnCaption(Field.FieldName());
}

void CaptionFields(TDataSet &DataSet)
{
    const QLatin1String mixed("_MIXED");
    for (TField *field : DataSet.Fields()) {
        const QString &name = field->FieldName();
        const QString label = field->DisplayLabel();
        if (label.isEmpty() || label.compare(name, Qt::CaseInsensitive) == 0)
            field->SetDisplayLabel(ColumnCaption(name));
        // The mixed-case column hides its plain twin: looked up from the few twins, not by
        // a name made for each of the statement's columns.
        if (name.endsWith(mixed, Qt::CaseInsensitive))
            if (TField *plain = DataSet.FindField(name.first(name.size() - mixed.size())))
                plain->SetVisible(false);
    }
}

QString FieldLimitText(const QString &Caption, int Width)
{
    return QStringLiteral("%1 holds at most %2 characters; the rest was not taken.")
        .arg(Caption)
        .arg(Width);
}

void TellFieldLimits(QWidget *Form)
{
    auto *watcher = new RefusedKeyWatcher(Form);
    for (TDBEdit *edit : Form->findChildren<TDBEdit *>()) {
        edit->installEventFilter(watcher);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int width = columnWidth(edit);
            if (width <= 0)
                return;
            if (text.size() < width)
                edit->setProperty(toldProperty, false);
            else
                tellOnce(edit);
        });
    }
}

} // namespace members
