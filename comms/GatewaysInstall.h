#pragma once

/// Registers the SMS, e-mail and push gateway classes so that stored channel configurations
/// can name them. Called once at start-up; calling again changes nothing.
void InstallCommunicationsGateways();
