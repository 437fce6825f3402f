#pragma once

#include "comms/core/Transmission.h"

/// The runner the program installs: Work runs on a thread of its own while the shared progress
/// dialog, modal to the application, shows its progress and offers Cancel (which calls the
/// transmission's Cancel). The window's thread keeps drawing and answering meanwhile. Progress
/// reaches `onProgress` on the calling thread, in order, before this returns; Work's exception
/// is raised here. Without a QApplication (no widgets) Work runs on the calling thread.
void RunTransmissionWithProgress(TTransmission &transmission, const TProgressProc &onProgress);
