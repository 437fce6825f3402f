/*
 * Declares a form whose controls are public pointers, null only until the constructor assigns
 * them. FormShow uses them without null checks, so a label added here must also be created in the
 * constructor. The pointers do not own their widgets: groups are children of the form and value
 * labels are children of their groups.
 */
#pragma once

// The System Information window: processor, operating system and memory of this computer.

#include "platform/ui/Forms.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TSysInfoComp;

class TSystemInfoForm : public TForm
{
    Q_OBJECT

public:
    static inline const QString SCaption = QStringLiteral("System Information");

    explicit TSystemInfoForm(QWidget *AOwner = nullptr);

    // Created with the form as its owner; source of the figures FormShow displays.
    TSysInfoComp *SysInfoComp1 = nullptr;
    QGroupBox *ComputerGroup = nullptr;
    QGroupBox *OperatingSystemGroup = nullptr;
    QGroupBox *MemoryGroup = nullptr;
    QGroupBox *ResourcesGroup = nullptr;
    QLabel *ProcessorTypeLabel = nullptr;
    QLabel *ProcessorRevisionLabel = nullptr;
    QLabel *ProcessorCountLabel = nullptr;
    QLabel *SystemNameLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *BuildLabel = nullptr;
    // Takes osCSDVersion as text, whereas ProcessorRevisionLabel takes a number.
    QLabel *RevisionLabel = nullptr;
    QLabel *RamLabel = nullptr;
    QLabel *AvailPhysLabel = nullptr;
    QLabel *AvailVirtualLabel = nullptr;
    QLabel *LoadLabel = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
};
