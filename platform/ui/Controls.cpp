/*
 * Holds what the controls share: colour and shift-state conversion, class and component names,
 * hints, guarded event calls, tab order and the layout behind Align. Most functions stand alone
 * and keep no state, reading what they need from the palette, the meta-object or the widget's
 * children. TAlignLayout has a life cycle: updateChild puts a control in or out of its container's
 * layout, creating that through ensure, and Qt later calls setGeometry to place the controls. Both
 * ApplyTabOrder and the layout read the dynamic view of a control, its "TabOrder" and "Align"
 * properties, so those must be readable by these names.
 */
#include "platform/ui/Controls.h"

#include "platform/core/Exception.h"

#include <QApplication>
#include <QMetaClassInfo>
#include <QRegularExpression>
#include <algorithm>

QColor ColorToQColor(TColor color)
{
    // Both become an invalid QColor, which QColorToColor turns back into clDefault, so clNone does
    // not survive a round trip.
    if (color == clDefault || color == clNone)
        return QColor();
    // A top byte of 0xFF marks a system colour whose low byte picks a palette role: 0xFF000005
    // gives Base. Indexes without a case fall back to Window.
    if ((unsigned(color) & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (unsigned(color) & 0xFFu) {
        case 0x00:
            return palette.color(QPalette::Button);
        case 0x01:
            return palette.color(QPalette::Dark);
        case 0x02:
            return palette.color(QPalette::Active, QPalette::Highlight);
        case 0x03:
            return palette.color(QPalette::Inactive, QPalette::Highlight);
        case 0x04:
            return palette.color(QPalette::Window);
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x06:
            return palette.color(QPalette::Shadow);
        case 0x07:
            return palette.color(QPalette::WindowText);
        case 0x08:
            return palette.color(QPalette::Text);
        case 0x09:
            return palette.color(QPalette::HighlightedText);
        case 0x0C:
            return palette.color(QPalette::Dark);
        case 0x0D:
            return palette.color(QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::HighlightedText);
        case 0x0F:
            return palette.color(QPalette::Button);
        case 0x10:
            return palette.color(QPalette::Mid);
        case 0x11:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 0x12:
            return palette.color(QPalette::ButtonText);
        case 0x14:
            return palette.color(QPalette::Light);
        case 0x17:
            return palette.color(QPalette::ToolTipText);
        case 0x18:
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor QColorToColor(const QColor &color)
{
    if (!color.isValid())
        return clDefault;
    // Alpha is dropped, and a system colour comes back as plain RGB that no longer follows the
    // palette.
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState state;
    state.setFlag(ssShift, modifiers & Qt::ShiftModifier);
    state.setFlag(ssAlt, modifiers & Qt::AltModifier);
    state.setFlag(ssCtrl, modifiers & Qt::ControlModifier);
    state.setFlag(ssLeft, buttons & Qt::LeftButton);
    state.setFlag(ssRight, buttons & Qt::RightButton);
    state.setFlag(ssMiddle, buttons & Qt::MiddleButton);
    return state;
}

// Runs work and reports whether it finished. Whatever it throws goes to HandleEventException with
// the sender instead of unwinding into the caller; current_exception has to be taken inside the
// handler, while the exception is still active.
bool RunGuarded(QObject *sender, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (...) {
        HandleEventException(sender, std::current_exception());
        return false;
    }
}

QString ClassNameOf(const QObject *object)
{
    return object ? ClassNameOf(object->metaObject()) : QString();
}

QString ClassNameOf(const QMetaObject *meta)
{
    if (!meta)
        return QString();
    // The search covers ancestors too and gives -1 when nothing is found, which the offset test
    // below also rejects.
    const int info = meta->indexOfClassInfo("ClassName");
    // Only a class's own entry counts: an inherited one names the ancestor.
    if (info >= meta->classInfoOffset())
        return QString::fromLatin1(meta->classInfo(info).value());
    QString name = QString::fromLatin1(meta->className());
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

// Walks from the object's own class up to the root, ignoring case. At each level a class's own
// ClassName entry replaces its C++ name, so such a class is not found under the C++ name.
bool InheritsFromClass(const QObject *object, const QString &className)
{
    if (!object)
        return false;
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        QString name = QString::fromLatin1(meta->className());
        const int info = meta->indexOfClassInfo("ClassName");
        if (info >= meta->classInfoOffset())
            name = QString::fromLatin1(meta->classInfo(info).value());
        const int colons = name.lastIndexOf(QLatin1String("::"));
        if (colons >= 0)
            name = name.mid(colons + 2);
        if (name.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString GetShortHint(const QString &hint)
{
    // The first bar splits the hint: "Save|Save the file" gives "Save" here and "Save the file"
    // from GetLongHint. Without a bar both return the whole text.
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString &hint)
{
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

TControlSurface::~TControlSurface() = default;

// Throws unless the name can be used. An empty name passes, the spelling is checked even without a
// scope, and finding self is no clash, so a component may be given its present name again.
void CheckComponentName(const QObject *self, const QObject *scope, const QString &name)
{
    if (name.isEmpty())
        return;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw Exception(QStringLiteral("''%1'' is not a valid component name").arg(name));
    if (!scope)
        return;
    QObject *found = FindComponentIn(scope, name);
    if (found && found != self)
        throw Exception(QStringLiteral("A component named %1 already exists").arg(name));
}

void ApplyTabOrder(QWidget *container)
{
    if (!container)
        return;
    struct Entry
    {
        QWidget *widget;
        int order;
        int created;
    };
    QList<Entry> entries;
    int created = 0;
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Child windows are left out because each has a tab chain of its own.
        if (!widget || widget->isWindow())
            continue;
        const QVariant order = widget->property("TabOrder");
        if (!order.isValid())
            continue;
        // A negative order becomes INT_MAX and so sorts last.
        entries.append({widget, order.toInt() < 0 ? INT_MAX : order.toInt(), created++});
    }
    // The stable sort keeps controls with equal order in the sequence of children().
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.order < b.order; });
    for (int i = 1; i < entries.size(); ++i)
        QWidget::setTabOrder(entries.at(i - 1).widget, entries.at(i).widget);
}

// ---------------------------------------------------------------------------------------------

TAlignLayout::TAlignLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout()
{
    // The layout owns its items, not the widgets in them; deleting an item leaves its widget
    // alive.
    while (!m_items.isEmpty())
        delete m_items.takeLast();
}

TAlignLayout *TAlignLayout::ensure(QWidget *container)
{
    if (!container)
        return nullptr;
    // A widget can have only one layout, so a container with another kind yields nullptr and its
    // children are not aligned.
    if (QLayout *existing = container->layout())
        return qobject_cast<TAlignLayout *>(existing);
    return new TAlignLayout(container);
}

// The align argument only decides whether the child belongs in the layout. The side is read from
// the "Align" property when setGeometry runs, so the property must hold the new value by then.
void TAlignLayout::updateChild(QWidget *child, TAlign align)
{
    QWidget *container = child ? child->parentWidget() : nullptr;
    if (!container || child->isWindow())
        return;
    TAlignLayout *layout = nullptr;
    if (align == alNone || align == alCustom) {
        layout = qobject_cast<TAlignLayout *>(container->layout());
        if (layout) {
            const QRect keep = child->geometry();
            layout->removeWidget(child);
            child->setGeometry(keep);
        }
        return;
    }
    layout = ensure(container);
    if (!layout)
        return;
    if (layout->indexOf(child) < 0) {
        // The size has to outlast the insertion, since setGeometry takes a control's current
        // height or width as its thickness.
        const QRect keep = child->geometry();
        layout->addWidget(child);
        child->setGeometry(keep);
    }
    // Needed even for a child already present, whose side may have changed.
    layout->invalidate();
}

void TAlignLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int TAlignLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *TAlignLayout::itemAt(int index) const
{
    // Qt walks a layout until it gets nullptr, so an index past the end must be answered this way.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *TAlignLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize TAlignLayout::sizeHint() const
{
    // A zero size keeps the aligned controls from imposing a size on their container.
    return QSize(0, 0);
}

QSize TAlignLayout::minimumSize() const
{
    return QSize(0, 0);
}

void TAlignLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // The rectangle still unclaimed, which each placed control shrinks. From 200x100, a top
    // control 20 high leaves 200x80, then a left one 50 wide leaves 150x80 for the client.
    QRect free = rect;
    auto alignOf = [](QWidget *widget) {
        const QVariant value = widget->property("Align");
        return value.isValid() ? TAlign(value.toInt()) : alNone;
    };
    // The class library aligns top, bottom, left, right and then the client control.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        // Within one side, the control added first lies outermost.
        for (QLayoutItem *item : std::as_const(m_items)) {
            QWidget *widget = item->widget();
            // Hidden controls take no space. isHidden, unlike !isVisible, stays false for controls
            // whose container is merely not shown yet.
            if (!widget || widget->isHidden() || alignOf(widget) != pass)
                continue;
            switch (pass) {
            case alTop: {
                const int h = widget->height();
                widget->setGeometry(free.left(), free.top(), free.width(), h);
                free.setTop(free.top() + h);
                break;
            }
            case alBottom: {
                const int h = widget->height();
                // QRect::bottom() is the last row inside, hence the +1: with rows 0 to 99 and a
                // height of 20, the control starts at 80 and free ends at 79.
                widget->setGeometry(free.left(), free.bottom() - h + 1, free.width(), h);
                free.setBottom(free.bottom() - h);
                break;
            }
            case alLeft: {
                const int w = widget->width();
                widget->setGeometry(free.left(), free.top(), w, free.height());
                free.setLeft(free.left() + w);
                break;
            }
            case alRight: {
                const int w = widget->width();
                widget->setGeometry(free.right() - w + 1, free.top(), w, free.height());
                free.setRight(free.right() - w);
                break;
            }
            default:
                // Nothing is subtracted here, so several client controls get the same rectangle
                // and overlap.
                widget->setGeometry(free);
                break;
            }
        }
    }
}
