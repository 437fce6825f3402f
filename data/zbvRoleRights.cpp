#include "data/zbvRoleRights.h"

#include "data/core/NoBDE.h"
#include "data/core/SecuredNavigator.h"
#include "data/core/rttlutil.h"
#include "data/core/zbvDataSource.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/TagBits.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <QDebug>
#include <QMetaProperty>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

namespace rolerights_messages {
inline const QString SCustomSecurityNeedsEvent = QStringLiteral(
    "Programmer error: Custom security requires OnCustomSetDataControls event procedure.");
inline const QString SErrorInSetDataControls =
    QStringLiteral("An error occurred in SetDataControls. \rThe specific error was: ");
inline const QString SContactAdministrator = QStringLiteral("Please contact your administrator");
inline const QString SContinueOrExit = QStringLiteral("Continue (Yes) or Exit (Cancel)?");
} // namespace rolerights_messages

namespace {

const QString pVisible = QStringLiteral("Visible");
const QString pReadOnly = QStringLiteral("ReadOnly");
const QString pEnabled = QStringLiteral("Enabled");
const QString pTabVisible = QStringLiteral("TabVisible");
const QString pTabEnabled = QStringLiteral("TabEnabled");
const QString pUsePictureMask = QStringLiteral("UsePictureMask");
const QString pAllowInserts = QStringLiteral("AllowInserts");
const QString pAllowUpdates = QStringLiteral("AllowUpdates");
const QString pAllowDeletes = QStringLiteral("AllowDeletes");
const QString pTag = QStringLiteral("Tag");

bool classIs(const QObject *object, const char *name)
{
    return ClassNameOf(object).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Published names first: a widget also has Qt's own lower-case "visible" and "enabled", which
// answer for the whole window (false on a form not shown yet) and must not be read in their place.
int propertyIndexOf(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    const int exact = meta->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool hasProperty(const QObject *object, const QString &name)
{
    return propertyIndexOf(object, name) >= 0;
}

bool readFlag(const QObject *object, const QString &name, bool &value)
{
    const int index = propertyIndexOf(object, name);
    if (index < 0 || !object->metaObject()->property(index).isReadable())
        return false;
    const QVariant v = object->metaObject()->property(index).read(object);
    if (!v.isValid())
        return false;
    value = v.toBool();
    return true;
}

void writeFlag(QObject *object, const QString &name, bool value)
{
    const int index = propertyIndexOf(object, name);
    if (index >= 0)
        object->metaObject()->property(index).write(object, QVariant(value));
}

/// One right on one property: sets the property away from its normal value when a bit is set
/// (recording that bit in the Tag), and puts it back only where the security changed it before.
/// A property several bits drive (a tab sheet's tab: hidden for bit 0 or for its tab bit) is
/// away while any of them is set. A component without the property, or without a Tag to record
/// the change in, is left alone.
void applyRight(QObject *component, const QString &property, int flags,
                std::initializer_list<int> bits)
{
    if (!hasProperty(component, property) || !hasProperty(component, pTag))
        return;
    const bool readOnlyRight = *bits.begin() == spReadOnly;
    const bool normal = !readOnlyRight;
    const auto setBit =
        std::find_if(bits.begin(), bits.end(), [&](int bit) { return BitIsSet(flags, bit); });
    if (setBit != bits.end()) {
        bool value = false;
        if (readFlag(component, property, value) && value == normal) {
            writeFlag(component, property, !normal);
            SetTagBit(component, TagMarkerFor(*setBit));
        }
        bool mask = false;
        if (readOnlyRight && readFlag(component, pUsePictureMask, mask) && mask) {
            writeFlag(component, pUsePictureMask, false);
            SetTagBit(component, ctDroppedPictureMask);
        }
        return;
    }
    if (std::any_of(bits.begin(), bits.end(),
                    [&](int bit) { return TagBitIsSet(component, TagMarkerFor(bit)); }))
        writeFlag(component, property, normal);
    // The mask is put back wherever the security dropped it, also when ReadOnly was already on.
    if (readOnlyRight && TagBitIsSet(component, ctDroppedPictureMask))
        writeFlag(component, pUsePictureMask, true);
}

void applyRight(QObject *component, const QString &property, int flags, int bit)
{
    applyRight(component, property, flags, {bit});
}

/// A property a rights row sets outright (menu items, a dataset's ReadOnly): as applyRight, and
/// back to its normal value whenever the row's bit is clear.
void setRight(QObject *component, const QString &property, int flags, int bit)
{
    applyRight(component, property, flags, bit);
    if (!BitIsSet(flags, bit))
        writeFlag(component, property, bit != spReadOnly);
}

/// Whether the security changed anything on the component (or on a dataset's fields).
bool securityMarked(const QObject *component)
{
    static const int markers = [] {
        int mask = 0;
        for (int bit : {spHidden, spReadOnly, spnoSelect, spnoUpdate, spnoInsert, spnoDelete,
                        spDisabled, spCSTabHidden, spCSTabDisabled})
            SetBit(mask, TagMarkerFor(bit));
        SetBit(mask, ctDroppedPictureMask);
        return mask;
    }();
    int tag = 0;
    if (GetOrdProperty(component, pTag, tag) && (tag & markers))
        return true;
    if (auto *dataSet = qobject_cast<const TDataSet *>(component)) {
        for (TField *field : dataSet->Fields())
            if (field->Tag() & markers)
                return true;
    }
    return false;
}

/// The components a form owns, in creation order: every named descendant and whatever the form
/// holds directly (a data source or navigator made in code may have no name, and still needs
/// securing), but not those of other windows it holds, nor the toolkit's own internal children.
void collectComponents(const QObject *owner, const QObject *root, QList<QPointer<QObject>> &out)
{
    for (QObject *child : owner->children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && w->isWindow() && child != root)
            continue;
        const QString name = child->objectName();
        if ((owner == root || !name.isEmpty()) && !name.startsWith(QLatin1String("qt_")))
            out.append(child);
        collectComponents(child, root, out);
    }
}

QString exceptionMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Any other type has no text of its own.
    }
    return QStringLiteral("Unknown error");
}

void walkMenu(TMenuItem *item, const std::function<void(TMenuItem *)> &visit)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (!child)
            continue;
        visit(child);
        walkMenu(child, visit);
    }
}

} // namespace

TzbvRoleRights::TzbvRoleRights(TDatabase *database, QObject *parent)
    : QObject(parent), m_database(database)
{
}

TzbvRoleRights::~TzbvRoleRights() = default;

QString TzbvRoleRights::databaseName() const
{
    if (!m_database)
        throw Exception(QStringLiteral("No database for the role rights"));
    return m_database->DatabaseName();
}

void TzbvRoleRights::LoadRoles(const QString &role, QString &masterRole)
{
    m_currentRole = role.trimmed();
    m_currentMasterRole.clear();
    m_data.IsAdmin = false;
    LoadRoleRights(databaseName(), m_currentRole, ApplicationTypeString, m_data, masterRole);
    m_currentMasterRole = masterRole;
    // The look-up skips DEFAULT for administrators; a role change must not keep the previous
    // role's answer.
    IsAdminRole();
}

int TzbvRoleRights::GetRoleProps(const QString &objectName, const QString &subObjectName) const
{
    return m_data.GetRoleProps(objectName, subObjectName);
}

bool TzbvRoleRights::IsAdminRole() const
{
    return m_data.AdminTest(m_currentRole);
}

// ---------------------------------------------------------------- securing a form

void TzbvRoleRights::SetDataControls(QObject *form, bool clearAll, bool setDatasetsReadOnly)
{
    if (!form)
        return;
    IsAdminRole();
    const bool administrator = m_currentRole == QLatin1String("ADM") && !InDebug;
    if (SecurityType == stCustom && !administrator) {
        if (OnCustomSetDataControls)
            OnCustomSetDataControls(form, clearAll);
        else
            ShowMessage(rolerights_messages::SCustomSecurityNeedsEvent);
        return;
    }
    if (SecurityType == stCustom || (!administrator && !m_data.Loaded()))
        return;

    QList<QPointer<QObject>> components;
    collectComponents(form, form, components);
    // Restored first wherever an earlier securing changed something, so that nothing of another
    // role stays where this one has no row (the administrator gets the form as designed).
    const bool marked = std::any_of(components.begin(), components.end(),
                                    [](const auto &c) { return c && securityMarked(c); });
    if ((administrator || !clearAll) && marked) {
        if (!securePasses(form, components, true, false))
            return;
    }
    if (administrator)
        return;
    bool readOnly = setDatasetsReadOnly;
    if (GetRoleProps(ClassNameOf(form), QStringLiteral("$FORM")) > 2)
        readOnly = true;
    securePasses(form, components, clearAll, readOnly);
}

bool TzbvRoleRights::securePasses(QObject *form, const QList<QPointer<QObject>> &components,
                                  bool clearAll, bool readOnly)
{
    const QString formClass = ClassNameOf(form);
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = int(components.size()) - 1; i >= 0; --i) {
            QObject *component = components[i];
            if (!component)
                continue;
            try {
                secureComponent(formClass, component, clearAll, readOnly, pass);
            } catch (...) {
                const QString text = rolerights_messages::SErrorInSetDataControls +
                                     exceptionMessage(std::current_exception()) +
                                     QLatin1Char('\r') +
                                     rolerights_messages::SContactAdministrator +
                                     QLatin1Char('\r') + rolerights_messages::SContinueOrExit;
                if (MessageDlg(text, mtError, TMsgDlgButtons(mbYes | mbCancel)) != mrYes) {
                    Application->Terminate();
                    return false;
                }
            }
        }
    }
    return true;
}

void TzbvRoleRights::secureComponent(const QString &formClass, QObject *component, bool clearAll,
                                     bool readOnly, int pass)
{
    if (pass == 1) {
        if (auto *source = qobject_cast<TzbvDataSource *>(component)) {
            dataSourceSecurity(source, clearAll, readOnly);
        } else if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(component)) {
            clientDataSetSecurity(formClass, sql, clearAll);
        } else if (classIs(component, "TzbvDBListView") || classIs(component, "TzbvDBTreeView")) {
            QObject *editObject = nullptr;
            GetObjectProperty(component, QStringLiteral("EditDataset"), editObject);
            if (auto *editDataset = qobject_cast<TDataSet *>(editObject)) {
                TzbvDataSource scratch;
                scratch.SetDataSet(editDataset);
                dataSourceSecurity(&scratch, clearAll, readOnly);
                scratch.SetDataSet(nullptr);
            }
        }
        return;
    }
    if (auto *item = qobject_cast<TMenuItem *>(component))
        menuSecurity(formClass, item, clearAll);
    else if (dynamic_cast<TControlSurface *>(component))
        controlSecurity(formClass, component, clearAll);
}

void TzbvRoleRights::clearComponent(QObject *component)
{
    if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(component)) {
        applyRight(sql, pAllowDeletes, 0, spnoDelete);
        applyRight(sql, pAllowUpdates, 0, spnoUpdate);
        applyRight(sql, pAllowInserts, 0, spnoInsert);
        applyRight(sql, pReadOnly, 0, spReadOnly);
        return;
    }
    if (qobject_cast<TField *>(component) || dynamic_cast<TControlSurface *>(component)) {
        applyControlFlags(component, 0);
        navigatorSecurity(component);
        return;
    }
    applyRight(component, pEnabled, 0, spDisabled);
}

void TzbvRoleRights::clientDataSetSecurity(const QString &formClass, TzbvCustomSQLDataset *dataSet,
                                           bool clearAll)
{
    if (clearAll) {
        clearComponent(dataSet);
        return;
    }
    const int flags = GetRoleProps(formClass, dataSet->objectName());
    if (flags != -1)
        setRight(dataSet, pReadOnly, flags, spReadOnly);
}

void TzbvRoleRights::menuSecurity(const QString &formClass, TMenuItem *item, bool clearAll)
{
    // Tool-bar buttons that follow an item follow these changes too.
    if (clearAll) {
        applyRight(item, pEnabled, 0, spDisabled);
        applyRight(item, pVisible, 0, spHidden);
        return;
    }
    const int flags = GetRoleProps(formClass, item->objectName());
    if (flags == -1)
        return;
    setRight(item, pEnabled, flags, spDisabled);
    setRight(item, pVisible, flags, spHidden);
}

void TzbvRoleRights::applyControlFlags(QObject *control, int flags)
{
    applyRight(control, pReadOnly, flags, spReadOnly);
    // A page's own visibility belongs to its page control here, so a tab sheet is hidden (for
    // bit 0 as for its tab bit) through its tab.
    if (classIs(control, "TcsTabSheet")) {
        applyRight(control, pTabVisible, flags, {spHidden, spCSTabHidden});
        applyRight(control, pEnabled, flags, spDisabled);
        applyRight(control, pTabEnabled, flags, spCSTabDisabled);
    } else if (classIs(control, "TTabSheet")) {
        applyRight(control, pTabVisible, flags, {spHidden, spCSTabHidden});
        applyRight(control, pEnabled, flags, {spDisabled, spCSTabDisabled});
    } else {
        applyRight(control, pVisible, flags, spHidden);
        applyRight(control, pEnabled, flags, spDisabled);
    }
}

void TzbvRoleRights::controlSecurity(const QString &formClass, QObject *control, bool clearAll)
{
    if (clearAll) {
        clearComponent(control);
        return;
    }
    const int flags = GetRoleProps(formClass, control->objectName());
    if (flags != -1)
        applyControlFlags(control, flags);
    navigatorSecurity(control);
}

void TzbvRoleRights::navigatorSecurity(QObject *control)
{
    auto *navigator = dynamic_cast<data::SecuredNavigator *>(control);
    if (!navigator || !navigator->securedDataSource())
        return;
    auto *dataSet = qobject_cast<TzbvCustomSQLDataset *>(navigator->securedDataSource()->DataSet());
    if (!dataSet)
        return;
    using EditButton = data::SecuredNavigator::EditButton;
    const bool canInsert = dataSet->AllowInserts();
    const bool canUpdate = dataSet->AllowUpdates();
    const bool canDelete = dataSet->AllowDeletes();
    // A button goes while its right is missing and comes back only when the security took it.
    auto adjust = [&](EditButton button, bool allowed, int marker) {
        const bool shown = navigator->editButtonShown(button);
        if (!allowed && shown) {
            navigator->setEditButtonShown(button, false);
            SetTagBit(control, marker);
        } else if (allowed && !shown && TagBitIsSet(control, marker)) {
            navigator->setEditButtonShown(button, true);
        }
    };
    adjust(EditButton::Edit, canUpdate, ctSetnoUpdate);
    adjust(EditButton::Insert, canInsert, ctSetnoInsert);
    adjust(EditButton::Delete, canDelete, ctSetnoDelete);
    const bool none = !canInsert && !canUpdate && !canDelete;
    adjust(EditButton::Post, !none, ctRemovedPostCancel);
    adjust(EditButton::Cancel, !none, ctRemovedPostCancel);
}

// ---------------------------------------------------------------- data sources and fields

void TzbvRoleRights::dataSourceSecurity(TDataSource *source, bool clearAll, bool readOnly)
{
    TDataSet *dataSet = source->DataSet();
    if (!dataSet)
        return;
    auto *sql = qobject_cast<TzbvCustomSQLDataset *>(dataSet);

    // A closed SQL dataset is made to exist empty in memory, so that its fields (and the
    // controls linked to them) can be secured without a statement reaching the server.
    struct Saved
    {
        TDataSetNotifyEvent afterOpen, beforeOpen, afterScroll, beforeScroll, afterClose,
            beforeClose;
        QString indexFieldNames, indexName;
        TDataSource *masterSource = nullptr;
        std::vector<TField *> internalCalc;
    } saved;
    bool created = false;
    if (sql && !sql->Active()) {
        saved.afterOpen = std::exchange(sql->AfterOpen, nullptr);
        saved.beforeOpen = std::exchange(sql->BeforeOpen, nullptr);
        saved.afterScroll = std::exchange(sql->AfterScroll, nullptr);
        saved.beforeScroll = std::exchange(sql->BeforeScroll, nullptr);
        saved.afterClose = std::exchange(sql->AfterClose, nullptr);
        saved.beforeClose = std::exchange(sql->BeforeClose, nullptr);
        saved.indexFieldNames = sql->IndexFieldNames();
        saved.indexName = sql->IndexName();
        saved.masterSource = sql->MasterSource();
        created = true;
        try {
            for (TField *field : sql->Fields())
                if (field->FieldKind() == fkInternalCalc) {
                    field->SetFieldKind(fkCalculated);
                    saved.internalCalc.push_back(field);
                }
            if (!saved.indexFieldNames.isEmpty())
                sql->SetIndexFieldNames(QString());
            if (!saved.indexName.isEmpty())
                sql->SetIndexName(QString());
            if (saved.masterSource)
                sql->SetMasterSource(nullptr);
            if (sql->FieldCount() > 0)
                sql->FieldDefs().Clear();
            else
                sql->InitFieldDefs();
            sql->CreateDataSet();
        } catch (...) {
            // Without fields there is nothing to secure on this source beyond its rights.
        }
    }

    auto restore = [&] {
        try {
            sql->Close();
        } catch (...) {
            // The copy in memory holds no rows; the rest is put back regardless.
        }
        for (TField *field : saved.internalCalc)
            field->SetFieldKind(fkInternalCalc);
        try {
            if (!saved.indexName.isEmpty())
                sql->SetIndexName(saved.indexName);
            if (!saved.indexFieldNames.isEmpty())
                sql->SetIndexFieldNames(saved.indexFieldNames);
            if (saved.masterSource)
                sql->SetMasterSource(saved.masterSource);
        } catch (...) {
            // The events are put back regardless; the dataset's next open reports the rest.
            qWarning().noquote() << "Restoring the index or master link of" << sql->objectName()
                                 << "after securing failed:"
                                 << exceptionMessage(std::current_exception());
        }
        sql->AfterOpen = saved.afterOpen;
        sql->BeforeOpen = saved.beforeOpen;
        sql->AfterScroll = saved.afterScroll;
        sql->BeforeScroll = saved.beforeScroll;
        sql->AfterClose = saved.afterClose;
        sql->BeforeClose = saved.beforeClose;
    };

    try {
        if (clearAll) {
            clearComponent(dataSet);
        } else if (sql) {
            TTableList &tables = sql->TableList();
            for (int i = 0; i < tables.Count(); ++i) {
                TTableListItem *item = tables.Items(i);
                if (!item || item->IgnoreTable())
                    continue;
                const int flags = readOnly
                                      ? ReadOnlyDatasetFlags
                                      : GetRoleProps(item->TableName(), QStringLiteral("$MASTER"));
                if (flags != -1) {
                    applyRight(sql, pAllowDeletes, flags, spnoDelete);
                    applyRight(sql, pAllowInserts, flags, spnoInsert);
                    applyRight(sql, pAllowUpdates, flags, spnoUpdate);
                }
            }
        }
        // Copy the links first: securing a field may make a control drop or re-attach its link.
        std::vector<std::pair<TField *, QPointer<QObject>>> links;
        for (TDataLink *link : source->DataLinks())
            if (auto *fieldLink = dynamic_cast<TFieldDataLink *>(link);
                fieldLink && fieldLink->Field())
                links.emplace_back(fieldLink->Field(), QPointer<QObject>(fieldLink->Control()));
        for (auto &[field, control] : links)
            fieldSecurity(field, control, clearAll, readOnly);
    } catch (...) {
        if (!created)
            throw;
        // A source opened only for its securing is put back as it was whatever failed.
        qWarning().noquote() << "Securing the fields of" << sql->objectName()
                             << "failed:" << exceptionMessage(std::current_exception());
    }
    if (created)
        restore();
}

void TzbvRoleRights::fieldSecurity(TField *field, QObject *control, bool clearAll, bool readOnly)
{
    if (auto *client = qobject_cast<TCustomClientDataSet *>(field->DataSet());
        client && client->ProviderName().isEmpty())
        return;
    if (clearAll) {
        clearComponent(field);
        if (control)
            clearComponent(control);
        return;
    }
    auto apply = [&](int flags) {
        for (QObject *target : {static_cast<QObject *>(field), control}) {
            if (!target)
                continue;
            applyRight(target, pReadOnly, flags, spReadOnly);
            applyRight(target, pVisible, flags, spHidden);
        }
    };
    const QString origin = field->Origin();
    const int dot = origin.indexOf(QLatin1Char('.'));
    const QString tablePart = dot < 0 ? origin : origin.left(dot);
    const QString fieldPart = dot < 0 ? origin : origin.mid(dot + 1);

    // A table-wide row of 0 applies too, so that a field changed for an earlier role comes back.
    int flags = GetRoleProps(tablePart, QStringLiteral("$MASTER"));
    if (flags == -1 && readOnly)
        flags = 2;
    if (flags >= 0)
        apply(flags);
    flags = GetRoleProps(tablePart, fieldPart);
    if (flags != -1)
        apply(flags);
    flags = GetRoleProps(origin, QStringLiteral("$FIELD"));
    if (flags != -1)
        apply(flags);
    if (flags == 0) {
        if (auto *sql = qobject_cast<TzbvCustomSQLDataset *>(field->DataSet()))
            writeFlag(sql, pAllowUpdates, true);
    }
}

// ---------------------------------------------------------------- menus

void TzbvRoleRights::ResetMenu(TMainMenu *menu)
{
    if (SecurityType == stCustom) {
        if (OnCustomResetMenu)
            OnCustomResetMenu(menu);
        return;
    }
    if (!menu || !menu->Items())
        return;
    walkMenu(menu->Items(), [](TMenuItem *item) {
        if (!BitIsSet(item->Tag(), ctMenuKeepHidden))
            item->SetVisible(true);
        applyRight(item, pEnabled, 0, spDisabled);
    });
}
