#pragma once

class TCommunicationsService;

/// Registers the bulk communication sources ("Bulk Text", "Bulk Email", "Bulk Push
/// Notification") when nothing has yet, lets the main window make the communications service
/// (with the database logger on its main connection) when its options ask for it, and hands the
/// member query's bulk texts to that service. Called once at start-up.
void InstallCommunicationsServices();

/// The service the main window made, or nullptr while none runs.
TCommunicationsService *RunningCommunicationsService();
