/*
 * Builds a dialog of captioned value rows in groups and fills it from a TSysInfoComp. The
 * constructor creates all the widgets with their value labels still empty, FormCreate then scales
 * the finished form, and FormShow writes the figures. Because the filling happens in FormShow, the
 * component is asked again at each showing. The wording of most values comes from the shell:: text
 * functions, so this code mainly decides which figure goes to which label.
 */
#include "shell/SystemInfo.h"

#include "controls/DPIUtil.h"
#include "framework/core/SysInfoComp.h"
#include "shell/InfoBox.h"
#include "shell/core/SmallDialogRules.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

TSystemInfoForm::TSystemInfoForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("SystemInfoForm"));
    SetCaption(SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SysInfoComp1 = new TSysInfoComp(this);
    SysInfoComp1->setObjectName(QStringLiteral("SysInfoComp1"));

    auto *layout = new QVBoxLayout(this);
    // Groups appear from top to bottom in the order of these calls, since each is appended to the
    // form's vertical layout. Each group gets a QFormLayout here, which addRow depends on.
    auto makeGroup = [this, layout](const char *name, const char *caption) {
        auto *group = new QGroupBox(QString::fromUtf8(caption), this);
        group->setObjectName(QLatin1String(name));
        group->setLayout(new QFormLayout);
        layout->addWidget(group);
        return group;
    };
    // The static_cast holds only for groups made by makeGroup; a group with another kind of layout
    // would make it undefined behaviour. The returned label is the value side of the row, empty
    // until FormShow.
    auto addRow = [](QGroupBox *group, const char *caption, const char *name) {
        auto *value = new QLabel(group);
        value->setObjectName(QLatin1String(name));
        static_cast<QFormLayout *>(group->layout())->addRow(QString::fromUtf8(caption), value);
        return value;
    };
    ComputerGroup = makeGroup("ComputerGroup", "Computer");
    ProcessorTypeLabel = addRow(ComputerGroup, "Processor type:", "ProcessorTypeLabel");
    ProcessorRevisionLabel = addRow(ComputerGroup, "Revision:", "ProcessorRevisionLabel");
    ProcessorCountLabel = addRow(ComputerGroup, "Processors:", "ProcessorCountLabel");
    OperatingSystemGroup = makeGroup("OperatingSystemGroup", "Operating System");
    SystemNameLabel = addRow(OperatingSystemGroup, "System name:", "SystemNameLabel");
    VersionLabel = addRow(OperatingSystemGroup, "Version:", "VersionLabel");
    BuildLabel = addRow(OperatingSystemGroup, "Build:", "BuildLabel");
    RevisionLabel = addRow(OperatingSystemGroup, "Revision:", "RevisionLabel");
    MemoryGroup = makeGroup("MemoryGroup", "Memory");
    RamLabel = addRow(MemoryGroup, "RAM:", "RamLabel");
    AvailPhysLabel = addRow(MemoryGroup, "Available Physical:", "AvailPhysLabel");
    AvailVirtualLabel = addRow(MemoryGroup, "Available Virtual:", "AvailVirtualLabel");
    LoadLabel = addRow(MemoryGroup, "Load:", "LoadLabel");
    ResourcesGroup = makeGroup("ResourcesGroup", "Resources");
    // Starts hidden; FormShow decides from the platform id whether it appears.
    ResourcesGroup->setVisible(false);

    OKButton = AddInfoBoxOkButton(this, layout);
}

// Scaling works on the controls that exist, so the rows must already have been built by the
// constructor.
void TSystemInfoForm::FormCreate()
{
    TForm::FormCreate();
    ScaleForm(this);
}

void TSystemInfoForm::FormShow()
{
    TForm::FormShow();
    TSysInfoComp *info = SysInfoComp1;
    ProcessorTypeLabel->setText(shell::ProcessorTypeText(info->siProcessorType()));
    ProcessorRevisionLabel->setText(QString::number(info->siProcessorRevision()));
    ProcessorCountLabel->setText(QString::number(info->siNumberOfProcessors()));

    // The platform table names Windows releases by their version numbers; elsewhere those
    // numbers are the kernel's and mean nothing of the kind, so the system's own name is shown.
    if (QSysInfo::productType() == QLatin1String("windows")) {
        // When SystemNameText sets this flag, its returned name is ignored and the label keeps the
        // text it already has.
        bool keepDesigned = false;
        const QString name =
            shell::SystemNameText(info->osPlatformId(), info->osMajorVersion(), &keepDesigned);
        if (!keepDesigned)
            SystemNameLabel->setText(name);
    } else {
        SystemNameLabel->setText(QSysInfo::prettyProductName());
    }
    // Major and minor are joined as plain numbers: 6 and 1 give "6.1".
    VersionLabel->setText(QString::number(info->osMajorVersion()) + QLatin1Char('.') +
                          QString::number(info->osMinorVersion()));
    BuildLabel->setText(QString::number(info->osBuildNumber()));
    RevisionLabel->setText(info->osCSDVersion());

    RamLabel->setText(shell::RamText(info->msTotalPhys()));
    // The total is passed along with the available amount, for physical and virtual memory alike,
    // so keep each pair from the same kind of memory.
    AvailPhysLabel->setText(shell::AvailableMemoryText(info->msAvailPhys(), info->msTotalPhys()));
    AvailVirtualLabel->setText(
        shell::AvailableMemoryText(info->msAvailVirtual(), info->msTotalVirtual()));
    LoadLabel->setText(shell::LoadText(info->msMemoryLoad()));
    // The free-resources figures exist only on the old consumer platform, never here.
    ResourcesGroup->setVisible(info->osPlatformId() == 1);
}
