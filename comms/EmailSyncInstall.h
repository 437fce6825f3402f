#pragma once

/// Registers the "Email Sync Management" window (TEmailSyncForm) by class name.
void InstallEmailSyncForm();
