/*
 * Keeps chosen properties of an owner, and of the named components under it, as text in a store
 * and puts them back later. SetItems turns the item list into a look-up from property name to the
 * components it applies to; classMatch and matchItem use it to pick the properties that count.
 * Store and Load walk the same components and build section names the same way, so a value is read
 * where it was written. kindOf chooses the text form, textOf produces it and loadComponent parses
 * it. Hooks on the owner's events start these runs.
 */
#include "framework/csPropertySaver.h"

#include "platform/core/Colors.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QMetaProperty>
#include <QStandardPaths>
#include <QWidget>
#include <utility>

IPropertiesLoaded::~IPropertiesLoaded() = default;

namespace {

using NamedValue = TIdentValue;

const NamedValue cursorNames[] = {
    {"crDefault", crDefault},   {"crNone", crNone},       {"crArrow", crArrow},
    {"crCross", crCross},       {"crIBeam", crIBeam},     {"crSizeAll", crSizeAll},
    {"crSizeNESW", crSizeNESW}, {"crSizeNS", crSizeNS},   {"crSizeNWSE", crSizeNWSE},
    {"crSizeWE", crSizeWE},     {"crUpArrow", crUpArrow}, {"crHourGlass", crHourGlass},
    {"crDrag", crDrag},         {"crNoDrop", crNoDrop},   {"crHSplit", crHSplit},
    {"crVSplit", crVSplit},     {"crSQLWait", crSQLWait}, {"crNo", crNo},
    {"crAppStart", crAppStart}, {"crHelp", crHelp},       {"crHandPoint", crHandPoint},
};

template <std::size_t N> QString valueToText(const NamedValue (&table)[N], int value)
{
    // The first entry with the value wins, so if two names share a number, the earlier one in the
    // table is the one written.
    for (const NamedValue &entry : table)
        if (entry.value == value)
            return QLatin1String(entry.name);
    return QString::number(value);
}

template <std::size_t N>
bool textToValue(const NamedValue (&table)[N], const QString &text, int &value)
{
    // Names are tried before numbers. A value saved as a plain number, because the table had no
    // name for it, is still read back by the TryStrToInt below. Callers must go by the returned
    // bool before using value.
    for (const NamedValue &entry : table)
        if (SameText(text, QLatin1String(entry.name))) {
            value = entry.value;
            return true;
        }
    return TryStrToInt(text, value);
}

/// How a property's value is kept as text.
enum class ValueKind {
    Color,
    Cursor,
    Integer,
    Char,
    Bool,
    Enumeration,
    Float,
    Text,
    Strings,
    Control,
    Other
};

ValueKind kindOf(const QMetaProperty &property)
{
    // Must come before the switch: an enumeration has a meta type of its own rather than
    // QMetaType::Int, so it would otherwise fall through to Other and lose its value.
    if (property.isEnumType())
        return ValueKind::Enumeration;
    const QMetaType type = property.metaType();
    const QString name = QString::fromLatin1(property.name());
    switch (type.id()) {
    case QMetaType::Bool:
        return ValueKind::Bool;
    case QMetaType::Int:
        // Colours and cursors are plain ints to Qt, so only the property's name tells them apart.
        // "Color" and "BackgroundColor" both count as colours, while an int called "ColorIndex"
        // stays an ordinary integer because the test looks at the end of the name.
        if (name.endsWith(QLatin1String("Color"), Qt::CaseInsensitive))
            return ValueKind::Color;
        if (name.endsWith(QLatin1String("Cursor"), Qt::CaseInsensitive))
            return ValueKind::Cursor;
        return ValueKind::Integer;
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ValueKind::Integer;
    case QMetaType::QChar:
        return ValueKind::Char;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Float;
    case QMetaType::QString:
        return ValueKind::Text;
    case QMetaType::QStringList:
        return ValueKind::Strings;
    default:
        break;
    }
    // Only pointers to widgets can be kept, by object name. A pointer to another kind of QObject,
    // or one whose class has no meta-object available, ends up as Other.
    if (type.flags() & QMetaType::PointerToQObject) {
        const QMetaObject *target = type.metaObject();
        if (target && target->inherits(&QWidget::staticMetaObject))
            return ValueKind::Control;
    }
    return ValueKind::Other;
}

QString textOf(const QObject *component, const QMetaProperty &property, ValueKind kind)
{
    const QVariant value = property.read(component);
    switch (kind) {
    case ValueKind::Color:
        return ColorToPropertyText(value.toInt());
    case ValueKind::Cursor:
        return CursorToPropertyText(value.toInt());
    case ValueKind::Integer:
    // Enumerations are kept as ordinals, so renumbering an enumeration changes the meaning of
    // values already stored.
    case ValueKind::Enumeration:
        return QString::number(value.toLongLong());
    case ValueKind::Char:
        return QString(value.toChar());
    case ValueKind::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ValueKind::Float:
        return FloatToStr(value.toDouble());
    case ValueKind::Text:
        return value.toString();
    case ValueKind::Strings:
        return value.toStringList().join(u'\n');
    case ValueKind::Control: {
        // A reference to another control is kept as that control's object name; loadComponent
        // looks the name up again. A null pointer gives empty text, which loading passes over.
        const QObject *control = value.value<QObject *>();
        return control ? control->objectName() : QString();
    }
    case ValueKind::Other:
        break;
    }
    return QString();
}

bool ownFlag(const QObject *component, const char *name, bool fallback)
{
    // QObject::property returns an invalid QVariant when the object has no property of that name.
    // This separates "no such flag", which takes the fallback, from a flag that is false.
    const QVariant value = component->property(name);
    return value.isValid() ? value.toBool() : fallback;
}

// One entry of a class's property list. The folded name has the same form as the keys of
// m_itemOwners, so it can be looked up there directly; the unfolded name is the one used as the
// key in the store.
struct PublishedProperty
{
    QMetaProperty property;
    QString name;
    QString folded; // the name as items are matched
};

/// The properties of a class by which values are kept. Qt's own spelling of a property the
/// control also publishes under the class library's name ("checked" beside "Checked") is left
/// out, so that a value is read and set once. Worked out once per class: forms ask for every
/// control's list each time they show and close.
const QList<PublishedProperty> &publishedProperties(const QMetaObject *meta)
{
    static QHash<const QMetaObject *, QList<PublishedProperty>> cache;
    const auto found = cache.constFind(meta);
    if (found != cache.constEnd())
        return *found;

    // The counting has to finish before anything is left out, since the twin of a property may
    // come later in the meta-object. With "checked" and "Checked" the count for "checked" is 2 and
    // the lower-case one is dropped; "windowTitle" with no twin has a count of 1 and stays.
    QHash<QString, int> spellings; // folded name -> how many properties carry it
    QList<PublishedProperty> all;
    all.reserve(meta->propertyCount());
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        PublishedProperty published{property, name, name.toCaseFolded()};
        ++spellings[published.folded];
        all.append(std::move(published));
    }
    QList<PublishedProperty> result;
    result.reserve(all.size());
    for (PublishedProperty &published : all) {
        const bool shadowed = !published.name.isEmpty() && published.name.at(0).isLower() &&
                              spellings.value(published.folded) > 1;
        if (!shadowed)
            result.append(std::move(published));
    }
    // The returned reference points into the static hash, and inserting a further class may move
    // its entries.
    return *cache.insert(meta, std::move(result));
}

const QString sHeight = QStringLiteral("Height");
const QString sWidth = QStringLiteral("Width");

} // namespace

QString ColorToPropertyText(int color)
{
    return valueToText(ColorIdents, color);
}

bool PropertyTextToColor(const QString &text, int &color)
{
    return textToValue(ColorIdents, text, color);
}

QString CursorToPropertyText(int cursor)
{
    return valueToText(cursorNames, cursor);
}

bool PropertyTextToCursor(const QString &text, int &cursor)
{
    return textToValue(cursorNames, text, cursor);
}

// ---------------------------------------------------------------------------------------------

TcsPropertySaver::TcsPropertySaver(QObject *AOwner)
    : TComponent(AOwner), m_appName(framework::ProgramName()), m_savedOwner(AOwner)
{
    // Has to run after m_savedOwner is set, because installHooks does nothing without an owner. It
    // takes over the handlers the form has at this moment.
    installHooks();
}

TcsPropertySaver::~TcsPropertySaver() = default;

void TcsPropertySaver::SetAppName(const QString &value)
{
    QString name = value;
    // These characters cannot all appear in a file name, so "A/B:C" becomes "A_B_C". For the
    // registry the name is left alone, and a backslash in it makes a further key level. The
    // replacement is lasting: going back to registry storage does not bring the old characters
    // back.
    if (m_storage == stIniFile || MasterProperties.Active) {
        for (const QChar c : QStringLiteral("\"*/:<>?\\|"))
            name.replace(c, u'_');
    }
    m_appName = name;
}

void TcsPropertySaver::SetStorage(TcsStorage value)
{
    // Set before the name is applied again, because SetAppName reads m_storage to decide whether
    // characters must be replaced.
    m_storage = value;
    SetAppName(m_appName);
}

void TcsPropertySaver::SetItems(const QStringList &items)
{
    m_items = items;
    std::sort(m_items.begin(), m_items.end(),
              [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    // Both tables derive from the items. m_classMatches holds answers worked out from the previous
    // m_itemOwners, so it has to be emptied along with it, or classes already seen would go on
    // matching the old list.
    m_itemOwners.clear();
    m_classMatches.clear();
    for (const QString &item : std::as_const(m_items)) {
        const QString key = item.trimmed().toCaseFolded();
        // Property names have no dot: what follows the last one is the property an item names.
        const qsizetype dot = key.lastIndexOf(u'.');
        // The dot stays with the owner part. "Edit1.Text" folds to "edit1.text" and is filed under
        // "text" with the owner "edit1."; a bare "Text" has no dot, so lastIndexOf gives -1 and it
        // is filed under "text" with an empty owner, meaning any component. Items that differ only
        // in case or outer spaces add one owner, not two.
        QStringList &owners = m_itemOwners[key.mid(dot + 1)];
        if (!owners.contains(key.left(dot + 1)))
            owners.append(key.left(dot + 1));
    }
}

QString TcsPropertySaver::GetAppCompany() const
{
    return MasterProperties.Active ? MasterProperties.AppCompany : m_appCompany;
}

QString TcsPropertySaver::GetAppFamily() const
{
    return MasterProperties.Active ? MasterProperties.AppFamily : m_appFamily;
}

QString TcsPropertySaver::GetAppName() const
{
    return MasterProperties.Active ? MasterProperties.AppName : m_appName;
}

void TcsPropertySaver::installHooks()
{
    // A second call would wrap the hooks in themselves, so it is turned away.
    if (m_hooked || !m_savedOwner)
        return;
    m_hooked = true;

    // Each hook keeps the form's previous handler and passes every call on to it. The hooks stay
    // in place for the form's life and do their own part only once where that is the rule; once
    // the saver is gone they only pass calls on. Locals are taken first because a handler may
    // replace the very hook that is running.
    const QPointer<TcsPropertySaver> self(this);
    auto *form = qobject_cast<TForm *>(m_savedOwner);
    if (!form) {
        connect(m_savedOwner, &QObject::destroyed, this, [this] {
            if (!m_destroyFired && m_autoStore == TcsAutoSave::asOnDestroy) {
                m_destroyFired = true;
                try {
                    Store();
                } catch (const std::exception &) {
                    // The owner is going: there is nobody left to tell.
                }
            }
        });
        return;
    }

    form->OnCreate = [self, previous = form->OnCreate](TObject *Sender) {
        const QPointer<TcsPropertySaver> saver = self;
        const TNotifyEvent before = previous;
        // The flag is raised before the previous handler runs, so a nested call of the event does
        // not load a second time. It is raised whatever AutoLoad says: choosing alOnCreate after
        // the event has fired once no longer has an effect.
        const bool mine = saver && !saver->m_createFired;
        if (mine)
            saver->m_createFired = true;
        if (before)
            before(Sender);
        // Loading follows the previous handler, so restored values win over what that handler
        // sets. The saver is tested again because the handler may have deleted it.
        if (mine && saver && saver->m_autoLoad == TcsAutoLoad::alOnCreate)
            saver->Load();
    };
    form->OnShow = [self, previous = form->OnShow](TObject *Sender) {
        const QPointer<TcsPropertySaver> saver = self;
        const TNotifyEvent before = previous;
        // Only the first show loads. A form that is hidden and shown again keeps the values the
        // user has given it since.
        const bool mine = saver && !saver->m_showFired;
        if (mine)
            saver->m_showFired = true;
        if (before)
            before(Sender);
        if (mine && saver && saver->m_autoLoad == TcsAutoLoad::alOnShow)
            saver->Load();
    };
    form->OnClose = [self, previous = form->OnClose, form](TObject *Sender, TCloseAction &Action) {
        const QPointer<TcsPropertySaver> saver = self;
        const TCloseEvent before = previous;
        // Unlike the other hooks this one has no once-only flag, so each close stores again. It
        // stores before the previous handler has decided on the Action, hence also when that
        // handler then keeps the form open.
        if (saver && saver->m_autoStore == TcsAutoSave::asOnClose) {
            saver->Store();
            if (before) {
                // The previous handler decides from the platform's default action.
                if (form->FormStyle() == fsMDIChild)
                    Action = (form->BorderIcons() & biMinimize) ? caMinimize : caNone;
                else
                    Action = caHide;
            }
        }
        if (before)
            before(Sender, Action);
    };
    form->OnDestroy = [self, previous = form->OnDestroy](TObject *Sender) {
        const QPointer<TcsPropertySaver> saver = self;
        const TNotifyEvent before = previous;
        // Storing comes before the previous handler, which may free or change components whose
        // values are to be kept. The flag limits it to one run.
        if (saver && !saver->m_destroyFired) {
            saver->m_destroyFired = true;
            if (saver->m_autoStore == TcsAutoSave::asOnDestroy)
                saver->Store();
        }
        if (before)
            before(Sender);
    };
}

void TcsPropertySaver::Loaded()
{
    // The base class goes first. There is no once-only flag here, so with alOnLoaded each call
    // loads again.
    TComponent::Loaded();
    if (m_autoLoad == TcsAutoLoad::alOnLoaded)
        Load();
}

std::unique_ptr<framework::PropertyStore> TcsPropertySaver::openStorage()
{
    const QString program = framework::ProgramName();
    // Blank names are filled in on the members themselves, so AppName reports the program's name
    // from then on. "General" is treated like a blank name, except in the program named
    // "Referral", where it is kept. Going through SetAppName applies the character replacement to
    // the program's name as well.
    if (Trim(m_appName).isEmpty() ||
        (m_appName == QLatin1String("General") && !SameText(program, QStringLiteral("Referral"))))
        SetAppName(program);
    if (Trim(m_appFamily).isEmpty())
        m_appFamily = QStringLiteral("Product Family");
    if (Trim(m_appCompany).isEmpty())
        m_appCompany = QStringLiteral("Company Name");

    // While the master switch is active it supplies the store, and this saver's own Storage,
    // RootKey and UseWinPath are not consulted; only the saver type is passed on.
    if (MasterProperties.Active)
        return MasterProperties.IniFile(m_saverType);
    if (m_storage == stIniFile) {
        const QString folder =
            m_useWinPath ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         : Environment().programDirectory();
        return std::make_unique<framework::IniPropertyStore>(IncludeTrailingPathDelimiter(folder) +
                                                             m_appName + QStringLiteral(".ini"));
    }
    return std::make_unique<framework::RegistryPropertyStore>(
        m_rootKey == THKEY_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
        QStringLiteral("Software\\") + m_appCompany + u'\\' + m_appFamily + u'\\' + m_appName);
}

QList<QObject *> TcsPropertySaver::ownedComponents() const
{
    QList<QObject *> result;
    if (!m_savedOwner)
        return result;
    // A form owns every named control on it, whatever panel holds it.
    const QList<QObject *> all = m_savedOwner->findChildren<QObject *>();
    for (QObject *object : all) {
        // Sections are built from object names, so an unnamed component has nowhere to keep its
        // values. The "qt_" prefix marks children Qt makes for its own use, and savers do not save
        // themselves. The owner is not in this list; Load and Store handle it separately.
        const QString name = object->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            qobject_cast<TcsPropertySaver *>(object))
            continue;
        result.append(object);
    }
    return result;
}

const TcsPropertySaver::ClassMatch &TcsPropertySaver::classMatch(const QMetaObject *meta) const
{
    const auto found = m_classMatches.constFind(meta);
    if (found != m_classMatches.constEnd())
        return *found;
    ClassMatch match;
    const QList<PublishedProperty> &published = publishedProperties(meta);
    // Only the property name is tested here, not the owner part. With the single item
    // "Edit1.Text", any class with a Text property gets a candidate, and matchItem later rejects
    // the components not called Edit1. The numbers kept are positions in the publishedProperties
    // list of the same class.
    for (int i = 0; i < published.size(); ++i)
        if (m_itemOwners.contains(published.at(i).folded))
            match.candidates.append(i);
    match.byClass = (ClassNameOf(meta) + u'.').toCaseFolded();
    match.isForm = meta->inherits(&TForm::staticMetaObject);
    return *m_classMatches.insert(meta, std::move(match));
}

TcsPropertySaver::MatchKind TcsPropertySaver::matchItem(const ComponentNames &names,
                                                        const QString &folded) const
{
    const auto found = m_itemOwners.constFind(folded);
    if (found == m_itemOwners.constEnd())
        return MatchKind::None;
    // The order of the tests below matters when several items fit, because sectionName depends on
    // the kind returned. A form listed both by name and by class counts as ByName and so keeps its
    // object name as the section.
    const QStringList &owners = *found;
    if (owners.contains(QString()))
        return MatchKind::Bare;
    // Names are compared without folding them first: most components have one, and only a
    // few of them are named by an item.
    const auto isName = [&names](const QString &owner) {
        // The owner carries a trailing dot, hence the extra 1: "edit1." has 6 characters against 5
        // for "Edit1". Comparing the sizes first rejects most other names cheaply.
        return owner.size() == names.byName.size() + 1 && owner.endsWith(u'.') &&
               QStringView(owner).chopped(1).compare(names.byName, Qt::CaseInsensitive) == 0;
    };
    if (!names.byName.isEmpty() && std::any_of(owners.cbegin(), owners.cend(), isName))
        return MatchKind::ByName;
    if (owners.contains(names.byClass))
        return MatchKind::ByClass;
    if (names.isForm && owners.contains(QStringLiteral("tform.")))
        return MatchKind::ByForm;
    return MatchKind::None;
}

QString TcsPropertySaver::sectionName(const QObject *component, MatchKind match) const
{
    const bool isForm = qobject_cast<const TForm *>(component) != nullptr;
    // A form matched by its class is filed under the class name, so forms of one class share their
    // values whatever each is called. Other components are filed under their object name. With an
    // owner "MainForm", a component "Edit1" gets the section "MainForm\Edit1". The owner must not
    // be null here; the public methods check that first.
    const QString own =
        (match == MatchKind::ByClass && isForm) ? ClassNameOf(component) : component->objectName();
    if (component == m_savedOwner)
        return own;
    QString ownerName = m_savedOwner->objectName();
    if (ownerName.isEmpty())
        ownerName = ClassNameOf(m_savedOwner);
    return ownerName + u'\\' + own;
}

void TcsPropertySaver::storeComponent(framework::PropertyStore &store, QObject *component)
{
    if (m_itemOwners.isEmpty())
        return;
    const ClassMatch known = classMatch(component->metaObject());
    if (known.candidates.isEmpty())
        return;
    const QList<PublishedProperty> &all = publishedProperties(component->metaObject());
    const ComponentNames names{component->objectName(), known.byClass, known.isForm};
    for (const int index : known.candidates) {
        const PublishedProperty &published = all.at(index);
        const QMetaProperty &property = published.property;
        const QString &name = published.name;
        const MatchKind match = matchItem(names, published.folded);
        if (match == MatchKind::None)
            continue;
        const ValueKind kind = kindOf(property);
        const QString section = sectionName(component, match);
        // String lists have their own calls in the store and bypass textOf; loadComponent must
        // make the same distinction to find them. A property of kind Other is written as empty
        // text, which loading ignores.
        if (kind == ValueKind::Strings)
            store.WriteStrings(section, name, property.read(component).toStringList());
        else
            store.WriteString(section, name, textOf(component, property, kind));
    }
}

bool TcsPropertySaver::mayChange(const QObject *component) const
{
    if (!m_doVisibleObjectsOnly || !component->isWidgetType())
        return true;
    const auto *widget = static_cast<const QWidget *>(component);
    // A window passes whatever its flags say, so a form that loads before it is shown still gets
    // its values.
    if (widget->isWindow() || InheritsFromClass(component, QStringLiteral("TzbvNoticeMemo")))
        return true;
    // The control's own flags, as the class library's controls have them.
    const bool enabled =
        ownFlag(component, "Enabled", !widget->testAttribute(Qt::WA_ForceDisabled));
    const bool visible = ownFlag(component, "Visible", !widget->isHidden());
    return enabled && visible;
}

void TcsPropertySaver::loadComponent(framework::PropertyStore &store, QObject *component)
{
    if (m_itemOwners.isEmpty())
        return;
    const ClassMatch known = classMatch(component->metaObject());
    if (known.candidates.isEmpty()) {
        // A component with nothing to restore is still told, so a listener can rely on the call as
        // long as the saver has any items. The interface is unrelated to QObject, which is why it
        // takes a dynamic_cast.
        if (auto *listener = dynamic_cast<IPropertiesLoaded *>(component))
            listener->PropertiesLoaded();
        return;
    }
    const QList<PublishedProperty> &all = publishedProperties(component->metaObject());
    const ComponentNames names{component->objectName(), known.byClass, known.isForm};
    for (const int index : known.candidates) {
        const PublishedProperty &published = all.at(index);
        const QMetaProperty &property = published.property;
        const QString &name = published.name;
        const MatchKind match = matchItem(names, published.folded);
        if (match == MatchKind::None)
            continue;
        // Skips the rest of the loop body too, so no click handler runs on account of a skipped
        // size.
        if (FSkipHeightWidth && (SameText(name, sHeight) || SameText(name, sWidth)))
            continue;
        const ValueKind kind = kindOf(property);
        const QString section = sectionName(component, match);

        if (kind == ValueKind::Strings) {
            const QStringList current = property.read(component).toStringList();
            const QStringList lines = store.ReadStrings(section, name, current);
            // An empty list leaves the property as it is. mayChange is asked again for each
            // property, so a Visible or Enabled just restored as FALSE holds back the properties
            // that come after it on the same control.
            if (!lines.isEmpty() && mayChange(component))
                property.write(component, lines);
        } else {
            // The present value is handed over as the default, in the same text form the store
            // uses. Empty text, whether stored or the default, changes nothing.
            const QString text = store.ReadString(section, name, textOf(component, property, kind));
            if (!text.isEmpty() && property.isWritable() && mayChange(component)) {
                switch (kind) {
                case ValueKind::Color:
                case ValueKind::Cursor: {
                    int value = 0;
                    const bool ok = kind == ValueKind::Color ? PropertyTextToColor(text, value)
                                                             : PropertyTextToCursor(text, value);
                    if (ok)
                        property.write(component, value);
                    break;
                }
                case ValueKind::Integer:
                case ValueKind::Enumeration: {
                    int value = 0;
                    if (TryStrToInt(text, value))
                        property.write(component, value);
                    break;
                }
                case ValueKind::Char:
                    // Taking the first character is allowed because empty text was ruled out
                    // above.
                    property.write(component, QVariant::fromValue(text.at(0)));
                    break;
                case ValueKind::Bool:
                    // Only the exact words count: "true" in other cases is not applied.
                    if (text == QLatin1String("TRUE"))
                        property.write(component, true);
                    else if (text == QLatin1String("FALSE"))
                        property.write(component, false);
                    break;
                case ValueKind::Float: {
                    double value = 0;
                    if (TryStrToFloat(text, value))
                        property.write(component, value);
                    break;
                }
                case ValueKind::Text:
                    property.write(component, text);
                    break;
                case ValueKind::Control: {
                    // The name is looked up among the owner's components, and the component found
                    // must be of the property's own class or derived from it. A name that no
                    // longer exists, or now belongs to another kind of component, leaves the
                    // property alone.
                    QObject *target = FindComponentIn(m_savedOwner, text);
                    const QMetaObject *wanted = property.metaType().metaObject();
                    if (target && wanted && target->metaObject()->inherits(wanted)) {
                        try {
                            property.write(component,
                                           QVariant::fromValue(qobject_cast<QWidget *>(target)));
                        } catch (const Exception &error) {
                            // Restoring a property that moves the focus can fail on a disabled
                            // control, and that one case is passed over. It is recognised by the
                            // wording of the message, so a change to that text would let the
                            // exception through and end the load.
                            if (!error.Message().contains(QLatin1String("Cannot focus a disabled")))
                                throw;
                        }
                    }
                    break;
                }
                case ValueKind::Strings:
                case ValueKind::Other:
                    break;
                }
            }
        }
        // Runs for each property an item matched, even when the store held nothing for it. A check
        // box with two listed properties has its handler called twice, or four times with
        // ExecTwice.
        if (m_autoExec)
            runClickHandler(component);
    }
    if (auto *listener = dynamic_cast<IPropertiesLoaded *>(component))
        listener->PropertiesLoaded();
}

void TcsPropertySaver::runClickHandler(QObject *component) const
{
    TNotifyEvent handler;
    // An action's event is OnExecute, the others use OnClick. For a component of another type the
    // handler stays empty and nothing runs.
    if (auto *action = qobject_cast<TAction *>(component))
        handler = action->OnExecute;
    else if (auto *item = qobject_cast<TMenuItem *>(component))
        handler = item->OnClick;
    else if (auto *button = qobject_cast<TToolButton *>(component))
        handler = button->OnClick;
    else if (auto *speed = qobject_cast<TSpeedButton *>(component))
        handler = speed->OnClick;
    else if (auto *check = qobject_cast<TCheckBox *>(component))
        handler = check->OnClick;
    else if (auto *radio = qobject_cast<TRadioButton *>(component))
        handler = radio->OnClick;
    if (!handler)
        return;
    // With ExecTwice the second run takes place even if the first one threw, since the exception
    // is caught inside the loop.
    for (int run = 0; run < (m_execTwice ? 2 : 1); ++run) {
        try {
            handler(component);
        } catch (...) {
            // A restored setting must not stop the form from opening.
        }
    }
}

void TcsPropertySaver::Load()
{
    if (!m_savedOwner)
        return;
    {
        // The inner block releases the store before OnLoaded fires, so a handler may call Load or
        // Store without a second store being open at the same time.
        const std::unique_ptr<framework::PropertyStore> store = openStorage();
        const QList<QObject *> components = ownedComponents();
        for (QObject *component : components)
            loadComponent(*store, component);
        // The owner comes last, after its components, so its own properties are set when theirs
        // are already in place. Store goes the other way round.
        loadComponent(*store, m_savedOwner);
        // The flag holds for one load only. LoadComponentsUnder heeds it too but does not clear
        // it.
        FSkipHeightWidth = false;
    }
    // Set before the event, so a handler of OnLoaded already sees HasLoaded as true.
    m_loadedOnce = true;
    if (OnLoaded)
        OnLoaded(this);
}

void TcsPropertySaver::LoadComponentsUnder(QObject *Root)
{
    if (!m_savedOwner || !Root || m_itemOwners.isEmpty())
        return;
    const std::unique_ptr<framework::PropertyStore> store = openStorage();
    // Root itself is included, as findChildren returns only what is below it. The name tests match
    // those of ownedComponents, and sections are still built from the saver's owner, not from
    // Root, so the values Store wrote are found.
    QList<QObject *> components{Root};
    components += Root->findChildren<QObject *>();
    for (QObject *component : std::as_const(components)) {
        const QString name = component->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
            !qobject_cast<TcsPropertySaver *>(component))
            loadComponent(*store, component);
    }
}

void TcsPropertySaver::Store()
{
    if (!m_savedOwner)
        return;
    const std::unique_ptr<framework::PropertyStore> store = openStorage();
    // Fires before any property is read, which lets a handler bring the properties up to date and
    // have those values saved.
    if (OnStore)
        OnStore(this);
    storeComponent(*store, m_savedOwner);
    const QList<QObject *> components = ownedComponents();
    for (QObject *component : components)
        storeComponent(*store, component);
    // Comes last, when the values of the owner and its components have been handed to the store.
    store->Flush();
}
