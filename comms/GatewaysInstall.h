#pragma once

/// Registers the SMS, e-mail and push gateway classes so that stored channel configurations
/// can name them, and installs the runner that keeps long transmissions off the window's thread
/// with progress and Cancel, and the windows and services of the texts (channel dialog, contact
/// sync, member SMS tab, inbound texts and the main window's inbound poll). Called once at
/// start-up; calling again changes nothing.
void InstallCommunicationsGateways();
