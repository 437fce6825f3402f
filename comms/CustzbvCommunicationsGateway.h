#pragma once

// The communications channel configuration dialog: channels, each channel's gateway provider and
// settings, the sources ("jobs") each channel handles, and a test message.

#include "controls/ScaledLibraryForm.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCommunicationsGateway;

namespace channel_form_messages {
inline const QString SHandledElsewhere = QStringLiteral(
    "This job is handled by another channel. Only one channel can be the default for each job.");
inline const QString SChooseType = QStringLiteral("Please select a \"Type of Gateway\"");
inline const QString SNewGateway = QStringLiteral("-- New Gateway --");
} // namespace channel_form_messages

class TCustZbvCommunicationsGateway : public TScaledLibraryForm
{
    Q_OBJECT

public:
    enum TJobState { jsNotAssigned, jsAssigned, jsElsewhere };

    explicit TCustZbvCommunicationsGateway(QWidget *AOwner = nullptr);
    ~TCustZbvCommunicationsGateway() override;

    Q_INVOKABLE void SetDatabaseName(const QString &name) { FDatabaseName = name; }
    /// Whether e-mail channels may be made here (the option UseCommunicationsServiceForEmail).
    std::function<bool()> EmailAllowed;

    // The dialog's actions, as its buttons and clicks run them.
    void LoadChannels();
    void SelectChannel(int row);
    void SetGatewayType(int type);
    void ChooseProvider(const QString &friendlyName);
    void AddChannel();
    void Apply();
    void DeleteChannel();
    void SendTest();
    /// A click on a job: toggles it for this channel, or refuses one held by another channel.
    void ToggleJob(const QString &source);
    TJobState JobState(const QString &source) const;
    /// The focus moved from `old` to `now`: leaving the channel list, the jobs tree or the
    /// settings grid, or entering the grid, applies what was changed (once the move is over).
    void FocusMoved(QWidget *old, QWidget *now);
    /// Whether the editors hold a channel that differs from what is stored.
    bool HasPendingChanges() const;
    /// Apply, when something is to be applied; the settings row that had the focus keeps it.
    void ApplyPendingChanges();

    QListWidget *lbChannels = nullptr;
    QLineEdit *edDescription = nullptr;
    QRadioButton *rbEmail = nullptr;
    QRadioButton *rbSMS = nullptr;
    QComboBox *cbProvider = nullptr;
    QPlainTextEdit *mmNotes = nullptr;
    QTableWidget *grdSettings = nullptr;
    QTreeWidget *tvJobs = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr, *btnApply = nullptr,
                *btnSendTest = nullptr, *btnDone = nullptr;
    QLineEdit *edSendTo = nullptr;

protected:
    void FormShow() override;

private:
    void showGatewaySettings(const TCommunicationsGateway &gateway);
    void fillJobs();
    void enableEditors(bool on);
    void updateApply();
    int gatewayType() const;
    TCommunicationsGateway *selectedGateway() const;
    std::unique_ptr<TCommunicationsGateway> gatewayFromGrid() const;

    QString FDatabaseName;
    QStringList FHandledSources, FUsedSources;
    bool FFilling = false;
    bool FApplying = false;
    QButtonGroup *FTypeGroup = nullptr;
    std::vector<std::unique_ptr<TCommunicationsGateway>> FGateways;
};

/// Registers the dialog so the options form's "Configure" opens it.
void InstallCommunicationsChannelForm();
