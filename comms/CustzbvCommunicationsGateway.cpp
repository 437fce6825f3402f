/*
 * Builds and runs the screen on which communication channels are added, changed, deleted and tried
 * out. LoadChannels reads the stored channels into the list and into FGateways, where the same
 * index means the same channel; SelectChannel then fills the editors from one of them. Apply
 * gathers the editors into a configuration, stores it with the assigned jobs, reloads everything
 * and selects the channel again by its code. Changes are also applied when the focus leaves
 * certain areas, which is why FFilling and FApplying mark the times when signals come from the
 * code and not from the user.
 */
#include "comms/CustzbvCommunicationsGateway.h"

#include "comms/CommunicationsInstall.h"
#include "comms/core/ChannelStore.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/CommunicationsService.h"
#include "comms/core/EmailCommunicationsMessage.h"
#include "framework/Formutil.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString SIntro = QStringLiteral(
    "This screen lets you configure communications channels. Each channel consists of a gateway "
    "provider along with its necessary confguration information. \n"
    "Gateway providers are the different kinds of communication that this software knows how to "
    "work with - examples would be GMail, Exchange, and text \n"
    "messaging providers. \n"
    "\n"
    "To create a communication channel, click the Add Channel button, choose type of gateway and "
    "which provider you are using, then add any required \n"
    "configuration settings (login, password, etc.)\n"
    "\n"
    "To edit an existing communication channel, just click it in the Existing Channels list.");

// These values double as button ids in FTypeGroup; -1, the group's answer when nothing is checked,
// stands for no type throughout the form.
constexpr int TypeEmail = 0;
constexpr int TypeSMS = 1;
constexpr int TextSettingWidth = 2048;

// An unknown type such as -1 gives an empty list, which leaves the provider box empty.
QList<TGatewayClass> gatewaysOfType(int type)
{
    return type == TypeSMS     ? RegisteredSMSGateways()
           : type == TypeEmail ? RegisteredEmailGateways()
                               : QList<TGatewayClass>();
}

bool emailOptionOn()
{
    const QString name = QStringLiteral("UseCommunicationsServiceForEmail");
    // The existence test comes first, so a missing option counts as off. The comparison is exact:
    // "true" in lower case is also off.
    return OptionExists(name) && GlobalOptionByName(name)->AsString() == QStringLiteral("True");
}

} // namespace

// EmailAllowed holds a function, not a result. It is asked again whenever the editors are enabled,
// so a changed option takes effect at the next selection.
TCustZbvCommunicationsGateway::TCustZbvCommunicationsGateway(QWidget *AOwner)
    : TScaledLibraryForm(AOwner), EmailAllowed(emailOptionOn)
{
    setObjectName(QStringLiteral("ZbvCommunicationsGateway"));
    SetCaption(QStringLiteral("Communications Channel Configuration"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QPlainTextEdit(SIntro, this);
    intro->setReadOnly(true);
    intro->setFixedHeight(130);
    layout->addWidget(intro);

    auto *middle = new QHBoxLayout;
    auto *channels = new QVBoxLayout;
    channels->addWidget(new QLabel(QStringLiteral("Existing Channels"), this));
    lbChannels = new QListWidget(this);
    lbChannels->setObjectName(QStringLiteral("lbChannels"));
    lbChannels->setToolTip(QStringLiteral("These are the communications channels that are "
                                          "currently available for sending emails/reports/etc."));
    channels->addWidget(lbChannels);
    btnAdd = new QPushButton(QStringLiteral("Add Channel"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete Channel"), this);
    btnDelete->setEnabled(false);
    channels->addWidget(btnAdd);
    channels->addWidget(btnDelete);
    middle->addLayout(channels, 1);

    auto *group = new QGroupBox(QStringLiteral("Channel Configuration"), this);
    auto *form = new QVBoxLayout(group);
    form->addWidget(new QLabel(QStringLiteral("Description"), group));
    edDescription = new QLineEdit(group);
    // The description is also the code under which the channel is stored and found again.
    edDescription->setMaxLength(50);
    form->addWidget(edDescription);
    auto *typeBox = new QGroupBox(QStringLiteral("Type of Gateway"), group);
    auto *typeLayout = new QHBoxLayout(typeBox);
    rbEmail = new QRadioButton(QStringLiteral("Email (SMTP)"), typeBox);
    rbSMS = new QRadioButton(QStringLiteral("Text (SMS)"), typeBox);
    typeLayout->addWidget(rbEmail);
    typeLayout->addWidget(rbSMS);
    FTypeGroup = new QButtonGroup(this);
    FTypeGroup->addButton(rbEmail, TypeEmail);
    FTypeGroup->addButton(rbSMS, TypeSMS);
    form->addWidget(typeBox);
    form->addWidget(new QLabel(QStringLiteral("Gateway Provider"), group));
    cbProvider = new QComboBox(group);
    cbProvider->setPlaceholderText(channel_form_messages::SChooseType);
    form->addWidget(cbProvider);
    mmNotes = new QPlainTextEdit(group);
    mmNotes->setReadOnly(true);
    mmNotes->setFixedHeight(44);
    form->addWidget(mmNotes);
    form->addWidget(new QLabel(QStringLiteral("Channel Settings"), group));
    grdSettings = new QTableWidget(0, 2, group);
    grdSettings->horizontalHeader()->setStretchLastSection(true);
    grdSettings->horizontalHeader()->hide();
    grdSettings->verticalHeader()->hide();
    grdSettings->setColumnWidth(0, 160);
    // Room for the settings of every provider (up to four rows) without scrolling.
    grdSettings->setMinimumHeight(4 * grdSettings->verticalHeader()->defaultSectionSize() +
                                  2 * grdSettings->frameWidth());
    form->addWidget(grdSettings, 3);
    auto *jobsCaption = new QHBoxLayout;
    jobsCaption->addWidget(new QLabel(QStringLiteral("Jobs for selected channel:"), group));
    jobsCaption->addWidget(new QLabel(QStringLiteral("(Click to Select/Unselect)"), group));
    jobsCaption->addStretch(1);
    form->addLayout(jobsCaption);
    tvJobs = new QTreeWidget(group);
    tvJobs->setHeaderHidden(true);
    tvJobs->setRootIsDecorated(false);
    tvJobs->setMinimumHeight(50);
    form->addWidget(tvJobs, 1);
    btnApply = new QPushButton(QStringLiteral("Apply"), group);
    form->addWidget(btnApply);
    middle->addWidget(group, 2);
    layout->addLayout(middle, 1);

    auto *test = new QGroupBox(QStringLiteral("Test Message"), this);
    auto *testLayout = new QHBoxLayout(test);
    testLayout->addWidget(new QLabel(QStringLiteral("Send To:"), test));
    edSendTo = new QLineEdit(test);
    testLayout->addWidget(edSendTo, 1);
    btnSendTest = new QPushButton(QStringLiteral("Send Test"), test);
    testLayout->addWidget(btnSendTest);
    layout->addWidget(test);
    btnDone = new QPushButton(QStringLiteral("Done"), this);
    layout->addWidget(btnDone, 0, Qt::AlignRight);
    resize(1000, 720);

    // Clearing and refilling the list moves the current row too; FFilling keeps those moves from
    // loading a channel halfway through.
    connect(lbChannels, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FFilling)
            SelectChannel(row);
    });
    // idClicked comes from clicks and not from setChecked, so SetGatewayType can set the buttons
    // without calling itself.
    connect(FTypeGroup, &QButtonGroup::idClicked, this, [this](int id) { SetGatewayType(id); });
    // textActivated likewise reports a user's choice only, so setCurrentText inside ChooseProvider
    // does not start it again.
    connect(cbProvider, &QComboBox::textActivated, this,
            [this](const QString &name) { ChooseProvider(name); });
    connect(edDescription, &QLineEdit::textChanged, this, [this] { updateApply(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddChannel(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteChannel(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(btnSendTest, &QPushButton::clicked, this, [this] { SendTest(); });
    // Apply runs before closing. If it throws, the lines after it are skipped and the window stays
    // open with the input.
    connect(btnDone, &QPushButton::clicked, this, [this] {
        Apply();
        SetModalResult(mrOk);
        close();
    });
    connect(tvJobs, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ToggleJob(item->text(0)); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { FocusMoved(old, now); });
}

namespace {

bool within(const QWidget *widget, const QWidget *area)
{
    // A null widget is within nothing, so focus that goes to another application counts as having
    // left the area.
    return widget && (widget == area || area->isAncestorOf(widget));
}

} // namespace

// Decides whether a focus change should store the edits. Leaving the channel list, the job tree or
// the settings grid does, and so does entering the grid, for example from the description. Moving
// between two cells of the grid does neither, as both widgets are within it.
void TCustZbvCommunicationsGateway::FocusMoved(QWidget *old, QWidget *now)
{
    if (FApplying || !isVisible())
        return;
    bool leaving = false;
    for (const QWidget *area : {static_cast<QWidget *>(lbChannels), static_cast<QWidget *>(tvJobs),
                                static_cast<QWidget *>(grdSettings)})
        leaving |= within(old, area) && !within(now, area);
    const bool enteringGrid = within(now, grdSettings) && !within(old, grdSettings);
    if (!leaving && !enteringGrid)
        return;
    // Applying rebuilds the list and the grid, which may hold the widget taking the focus: the
    // work waits until the focus change is over.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<TCustZbvCommunicationsGateway>(this)] {
            if (self)
                RunGuarded(self, [&] { self->ApplyPendingChanges(); });
        },
        Qt::QueuedConnection);
}

// Compares the editors with the stored state of the selected channel. The Apply button's enabled
// state serves as the test for complete input, so an unfinished channel is not reported as
// pending.
bool TCustZbvCommunicationsGateway::HasPendingChanges() const
{
    if (!btnApply->isEnabled() || cbProvider->currentIndex() < 0)
        return false;
    const TCommunicationsGateway *gateway = selectedGateway();
    // With no list row selected the editors hold a new channel, which differs from the store by
    // definition.
    if (!gateway)
        return true;
    QStringList assigned;
    for (int i = 0; i < tvJobs->topLevelItemCount(); ++i)
        if (tvJobs->topLevelItem(i)->data(0, Qt::UserRole).toInt() == jsAssigned)
            assigned << tvJobs->topLevelItem(i)->text(0);
    // Both lists are copied and sorted so that the order of jobs does not count: "B, A" in the
    // tree equals "A, B" in FHandledSources.
    QStringList handled = FHandledSources;
    assigned.sort(Qt::CaseInsensitive);
    handled.sort(Qt::CaseInsensitive);
    // currentItem cannot be null here, because selectedGateway found a gateway for the current
    // row.
    return edDescription->text() != lbChannels->currentItem()->text() ||
           cbProvider->currentText() != gateway->FriendlyName() ||
           !SameChannelConfiguration(gatewayFromGrid()->ToXML(), gateway->ToXML()) ||
           assigned.join('\n').compare(handled.join('\n'), Qt::CaseInsensitive) != 0;
}

void TCustZbvCommunicationsGateway::ApplyPendingChanges()
{
    if (FApplying || !HasPendingChanges())
        return;
    // The grid's cell widgets are made again: the focus goes back to the row it was on.
    int focusRow = -1;
    // The row is found before Apply, since afterwards the old cell widgets are gone and the focus
    // can no longer be matched to a row.
    for (int i = 0; i < grdSettings->rowCount(); ++i)
        if (within(QApplication::focusWidget(), grdSettings->cellWidget(i, 1)))
            focusRow = i;
    // Rebuilding the widgets moves the focus as well. While FApplying is set, FocusMoved ignores
    // that; the guard resets it even if Apply throws, otherwise automatic applying would stay off.
    FApplying = true;
    const th::ScopeGuard done([this] { FApplying = false; });
    Apply();
    // The reload may give fewer rows, or none if the channel was not found again, so the row is
    // checked anew.
    if (focusRow >= 0 && focusRow < grdSettings->rowCount())
        if (QWidget *cell = grdSettings->cellWidget(focusRow, 1))
            cell->setFocus();
}

TCustZbvCommunicationsGateway::~TCustZbvCommunicationsGateway() = default;

// The channels are read again each time the form is shown, which drops the earlier selection.
void TCustZbvCommunicationsGateway::FormShow()
{
    TScaledLibraryForm::FormShow();
    LoadChannels();
}

// Fills the list and FGateways in one loop, one entry each per row, and ends with nothing selected
// and the editors disabled. Pointers from selectedGateway are invalid after this call.
void TCustZbvCommunicationsGateway::LoadChannels()
{
    FFilling = true;
    lbChannels->clear();
    FGateways.clear();
    for (const TChannelRow &row : LoadCommunicationChannels(FDatabaseName)) {
        FGateways.push_back(CreateGateway(row.Config));
        lbChannels->addItem(row.Code);
    }
    lbChannels->setCurrentRow(-1);
    FFilling = false;
    enableEditors(false);
    btnSendTest->setEnabled(false);
}

// Null means that no row is current, as while a new channel is being entered. The form keeps
// ownership of the gateway.
TCommunicationsGateway *TCustZbvCommunicationsGateway::selectedGateway() const
{
    const int row = lbChannels->currentRow();
    return row >= 0 && row < int(FGateways.size()) ? FGateways[size_t(row)].get() : nullptr;
}

int TCustZbvCommunicationsGateway::gatewayType() const
{
    return FTypeGroup->checkedId();
}

// Fills the editors in a fixed order: the type first, as it fills the provider box, then the
// provider, then the two source lists that fillJobs reads. FFilling stays set throughout, so
// SetGatewayType does not pick a provider or build the jobs from the previous channel's sources.
void TCustZbvCommunicationsGateway::SelectChannel(int row)
{
    if (row < 0 || row >= int(FGateways.size()))
        return;
    FFilling = true;
    // Needed when the call comes from code, such as after Apply; FFilling stops the row change
    // from calling this method again.
    lbChannels->setCurrentRow(row);
    const TCommunicationsGateway &gateway = *FGateways[size_t(row)];
    const QString code = lbChannels->item(row)->text();
    edDescription->setText(code);
    const int type = gateway.ChannelType() == cctSMS     ? TypeSMS
                     : gateway.ChannelType() == cctEmail ? TypeEmail
                                                         : -1;
    SetGatewayType(type);
    // A name that is not in the box leaves the index at -1, and updateApply then keeps Apply
    // disabled.
    cbProvider->setCurrentText(gateway.FriendlyName());
    FHandledSources = ChannelSources(FDatabaseName, code, true);
    FUsedSources = ChannelSources(FDatabaseName, code, false);
    showGatewaySettings(gateway);
    fillJobs();
    // Comes after the fields are filled, because it ends in updateApply, which judges their
    // contents.
    enableEditors(true);
    btnSendTest->setEnabled(true);
    btnDelete->setEnabled(true);
    FFilling = false;
}

// Sets the buttons, refills the provider box for the type and empties the settings. -1 leaves no
// type and no provider.
void TCustZbvCommunicationsGateway::SetGatewayType(int type)
{
    // An exclusive group does not let its checked button be unchecked, so -1 could not clear the
    // choice; exclusivity is lifted while the buttons are set.
    FTypeGroup->setExclusive(false);
    rbEmail->setChecked(type == TypeEmail);
    rbSMS->setChecked(type == TypeSMS);
    FTypeGroup->setExclusive(true);
    cbProvider->clear();
    for (const TGatewayClass &c : gatewaysOfType(type))
        cbProvider->addItem(c.FriendlyName);
    // Leaves the provider open even if the box made its first item current while being filled.
    cbProvider->setCurrentIndex(-1);
    grdSettings->setRowCount(0);
    if (!FFilling) {
        // A sole provider is chosen at once. With several, the notes are cleared, as they belong
        // to the provider shown before.
        if (cbProvider->count() == 1)
            ChooseProvider(cbProvider->itemText(0));
        else
            mmNotes->clear();
        fillJobs();
    }
    updateApply();
}

void TCustZbvCommunicationsGateway::ChooseProvider(const QString &friendlyName)
{
    if (FFilling)
        return;
    cbProvider->setCurrentText(friendlyName);
    // The gateway from FindGateway is a temporary that lives until this statement ends, so
    // showGatewaySettings must not keep a reference to it. The grid then shows that gateway's own
    // settings, not what was typed before.
    showGatewaySettings(*FindGateway(friendlyName));
    updateApply();
}

// Builds one row per setting: the caption in column 0 and an editor chosen by the value's type in
// column 1. gatewayFromGrid reads the rows back by the kind of editor, so a new kind must be added
// in both places.
void TCustZbvCommunicationsGateway::showGatewaySettings(const TCommunicationsGateway &gateway)
{
    mmNotes->setPlainText(gateway.GatewayNotes());
    const QList<TGatewaySetting> settings = GatewaySettings(gateway);
    grdSettings->setRowCount(int(settings.size()));
    for (int i = 0; i < settings.size(); ++i) {
        const TGatewaySetting &s = settings[i];
        auto *caption = new QTableWidgetItem(s.Name);
        // Leaving out the editable flag keeps the name fixed; it is the key by which the value is
        // handed back.
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setData(Qt::UserRole, int(s.Type));
        grdSettings->setItem(i, 0, caption);
        if (s.Type == QMetaType::Int) {
            auto *spin = new QSpinBox(grdSettings);
            // The spin box limits what it is given to this range, so a stored -1 would appear as
            // 0.
            spin->setRange(0, 999999);
            spin->setValue(s.Value.toInt());
            grdSettings->setCellWidget(i, 1, spin);
        } else if (s.Type == QMetaType::Bool) {
            auto *check = new QCheckBox(
                s.Value.toBool() ? QStringLiteral("True") : QStringLiteral("False"), grdSettings);
            check->setChecked(s.Value.toBool());
            // The check box itself is the context object, so the connection ends when the grid
            // replaces its widgets.
            connect(check, &QCheckBox::toggled, check, [check](bool on) {
                check->setText(on ? QStringLiteral("True") : QStringLiteral("False"));
            });
            grdSettings->setCellWidget(i, 1, check);
        } else {
            auto *edit = new QLineEdit(s.Value.toString(), grdSettings);
            edit->setMaxLength(TextSettingWidth);
            // Secrets are edited but never shown in clear.
            if (s.Masked)
                edit->setEchoMode(QLineEdit::Password);
            grdSettings->setCellWidget(i, 1, edit);
        }
    }
}

// Starts from a fresh gateway of the chosen provider and lays the grid's values over it, leaving
// the entry in FGateways untouched for comparison. A provider must be chosen; both callers test
// the index first.
std::unique_ptr<TCommunicationsGateway> TCustZbvCommunicationsGateway::gatewayFromGrid() const
{
    std::unique_ptr<TCommunicationsGateway> gateway = FindGateway(cbProvider->currentText());
    QList<TGatewaySetting> settings;
    for (int i = 0; i < grdSettings->rowCount(); ++i) {
        TGatewaySetting s;
        s.Name = grdSettings->item(i, 0)->text();
        QWidget *cell = grdSettings->cellWidget(i, 1);
        if (auto *spin = qobject_cast<QSpinBox *>(cell))
            s.Value = spin->value();
        else if (auto *check = qobject_cast<QCheckBox *>(cell))
            s.Value = check->isChecked();
        else if (auto *edit = qobject_cast<QLineEdit *>(cell))
            s.Value = edit->text();
        settings.append(s);
    }
    SetGatewaySettings(*gateway, settings);
    return gateway;
}

// Lists the sources that accept the current channel type, with their state from FHandledSources
// and FUsedSources. Marks that were toggled but not applied are lost, because the tree is built
// again from those lists.
void TCustZbvCommunicationsGateway::fillJobs()
{
    tvJobs->clear();
    const int type = gatewayType();
    if (type < 0)
        return;
    const TCommunicationsChannelType channelType = type == TypeSMS ? cctSMS : cctEmail;
    for (const TCommunicationSource &s : RegisteredCommunicators()) {
        if (!s.GetAllowChannelType(channelType))
            continue;
        auto *item = new QTreeWidgetItem(tvJobs, {s.SourceName()});
        // FHandledSources is tested first, so a source found in both lists counts as assigned to
        // this channel and can be toggled.
        const TJobState state =
            FHandledSources.contains(s.SourceName(), Qt::CaseInsensitive) ? jsAssigned
            : FUsedSources.contains(s.SourceName(), Qt::CaseInsensitive)  ? jsElsewhere
                                                                          : jsNotAssigned;
        item->setData(0, Qt::UserRole, int(state));
        item->setIcon(0, style()->standardIcon(state == jsAssigned    ? QStyle::SP_DialogApplyButton
                                               : state == jsElsewhere ? QStyle::SP_MessageBoxWarning
                                                                      : QStyle::SP_DialogNoButton));
    }
}

// Reads the state shown in the tree, including toggles not yet applied. A source that is not
// listed answers jsNotAssigned.
TCustZbvCommunicationsGateway::TJobState
TCustZbvCommunicationsGateway::JobState(const QString &source) const
{
    for (int i = 0; i < tvJobs->topLevelItemCount(); ++i)
        if (tvJobs->topLevelItem(i)->text(0) == source)
            return TJobState(tvJobs->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return jsNotAssigned;
}

// Changes the mark in the tree only; Apply later collects the assigned items and stores them.
void TCustZbvCommunicationsGateway::ToggleJob(const QString &source)
{
    for (int i = 0; i < tvJobs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvJobs->topLevelItem(i);
        if (item->text(0) != source)
            continue;
        const auto state = TJobState(item->data(0, Qt::UserRole).toInt());
        // A job held elsewhere cannot be taken over from here: the user gets a message and the
        // mark stays.
        if (state == jsElsewhere) {
            ShowMessage(channel_form_messages::SHandledElsewhere);
            return;
        }
        const TJobState next = state == jsAssigned ? jsNotAssigned : jsAssigned;
        item->setData(0, Qt::UserRole, int(next));
        item->setIcon(0, style()->standardIcon(next == jsAssigned ? QStyle::SP_DialogApplyButton
                                                                  : QStyle::SP_DialogNoButton));
        return;
    }
}

// Turning the editors off also empties the job tree and the grid, so no settings remain visible
// without a channel. Turning them on leaves the contents alone and works out Apply from them.
void TCustZbvCommunicationsGateway::enableEditors(bool on)
{
    tvJobs->setEnabled(on);
    edDescription->setEnabled(on);
    // This blocks choosing e-mail, not showing it: an existing e-mail channel still has its button
    // checked by SetGatewayType.
    rbEmail->setEnabled(on && EmailAllowed && EmailAllowed());
    rbSMS->setEnabled(on);
    cbProvider->setEnabled(on);
    if (on) {
        updateApply();
    } else {
        tvJobs->clear();
        grdSettings->setRowCount(0);
        btnApply->setEnabled(false);
    }
}

void TCustZbvCommunicationsGateway::updateApply()
{
    // The description's enabled state stands for the whole editor, so setting texts while the
    // editors are off cannot enable Apply.
    btnApply->setEnabled(edDescription->isEnabled() && !edDescription->text().isEmpty() &&
                         gatewayType() >= 0 && cbProvider->currentIndex() >= 0);
}

// Prepares the editors for a new channel. Nothing is stored until Apply, and until then no row is
// current, which is how the other methods recognise it.
void TCustZbvCommunicationsGateway::AddChannel()
{
    FFilling = true;
    lbChannels->setCurrentRow(-1);
    FFilling = false;
    tvJobs->clear();
    cbProvider->clear();
    SetGatewayType(-1);
    grdSettings->setRowCount(0);
    mmNotes->clear();
    // Without this the new channel would show the jobs of the channel selected before as its own
    // once a type is chosen.
    FHandledSources.clear();
    FUsedSources.clear();
    enableEditors(true);
    edDescription->setText(channel_form_messages::SNewGateway);
    btnSendTest->setEnabled(false);
    // Must follow enableEditors, which enables the tree. Jobs can be assigned once the channel has
    // been stored and selected again.
    tvJobs->setEnabled(false);
    // For a new channel Delete means giving up the entry; see the branch for no row in
    // DeleteChannel.
    btnDelete->setEnabled(true);
}

// Everything is read from the editors before LoadChannels, which clears the list, the tree and the
// grid.
void TCustZbvCommunicationsGateway::Apply()
{
    if (cbProvider->currentIndex() < 0 || cbProvider->currentText().isEmpty())
        return;
    const QString configuration = gatewayFromGrid()->ToXML();
    const int row = lbChannels->currentRow();
    // The old code comes from the list and the new one from the editor. Renaming "Main" to
    // "Backup" passes both names; a new channel passes an empty old code.
    const QString oldCode = row >= 0 ? lbChannels->item(row)->text() : QString();
    const QString code = edDescription->text();
    QStringList sources;
    for (int i = 0; i < tvJobs->topLevelItemCount(); ++i)
        if (tvJobs->topLevelItem(i)->data(0, Qt::UserRole).toInt() == jsAssigned)
            sources << tvJobs->topLevelItem(i)->text(0);
    ApplyCommunicationChannel(FDatabaseName, oldCode, code,
                              gatewayType() == TypeSMS ? QStringLiteral("SMS")
                                                       : QStringLiteral("Email"),
                              configuration, sources);
    LoadChannels();
    // The service has its own channels to renew, but may not be running; then there is nothing to
    // refresh.
    if (TCommunicationsService *service = RunningCommunicationsService())
        service->RefreshChannels();
    // Selects by code and not by the earlier row, since a new or renamed channel may stand
    // elsewhere after the reload.
    const QList<QListWidgetItem *> found = lbChannels->findItems(code, Qt::MatchExactly);
    if (!found.isEmpty())
        SelectChannel(lbChannels->row(found.first()));
    btnDelete->setEnabled(lbChannels->currentRow() >= 0);
}

void TCustZbvCommunicationsGateway::DeleteChannel()
{
    const int row = lbChannels->currentRow();
    // No row means a new channel is being given up, or nothing is selected: the first stored
    // channel is shown, or the editors are turned off if there is none. Nothing is deleted.
    if (row < 0) {
        if (lbChannels->count() > 0)
            SelectChannel(0);
        else
            enableEditors(false);
        return;
    }
    if (MessageDlg(QStringLiteral("Do you really want to delete the ") + edDescription->text() +
                       QStringLiteral(" Gateway?"),
                   mtWarning, mbOKCancel) == mrCancel)
        return;
    // The code comes from the list, because the description may hold a new name that has not been
    // stored yet.
    DeleteCommunicationChannel(FDatabaseName, lbChannels->item(row)->text());
    if (TCommunicationsService *service = RunningCommunicationsService())
        service->RefreshChannels();
    LoadChannels();
    // Moves to the channel above: after deleting row 2 row 1 is selected, after row 0 the new row
    // 0. An empty list stays as LoadChannels left it, with the editors off.
    if (lbChannels->count() > 0)
        SelectChannel(qMax(0, row - 1));
}

void TCustZbvCommunicationsGateway::SendTest()
{
    // This gateway was made from the stored configuration, so values in the grid that have not
    // been applied take no part in the test.
    TCommunicationsGateway *gateway = selectedGateway();
    if (!gateway)
        return;
    std::unique_ptr<TCommunicationsMessage> message;
    // The type decides both the message class and whether the one input field is taken as an
    // address or a phone number.
    if (gatewayType() == TypeEmail) {
        message = std::make_unique<TEmailCommunicationsMessage>();
        message->AddRecipient(
            TCommunicationsRecipient::createWithEmail(QString(), edSendTo->text(), rtUnspecified));
    } else {
        message = std::make_unique<TSMSCommunicationsMessage>();
        message->AddRecipient(TCommunicationsRecipient::createWithPhoneNumber(
            QString(), edSendTo->text(), rtUnspecified));
    }
    message->SetMessageSubject(QStringLiteral("Test Message"));
    message->SetMessageBody(QStringLiteral("This is a test message."));
    gateway->SetCommunicationSource(QStringLiteral("TEST"));
    // Straight to the gateway: a test writes no batch and no log rows.
    gateway->Send(*message);
}

// Makes the form type known to the form registry; no form is created here.
void InstallCommunicationsChannelForm()
{
    RegisterFormType<TCustZbvCommunicationsGateway>();
}
