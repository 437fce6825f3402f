#pragma once

/// Installs the online services at start-up: the address and district service client in the
/// corrector's routine slots, and the address corrector behind the framework's corrector
/// factory, so that the member and directory windows, new-member entry and the automatic
/// verification runs verify through it.
void InstallOnlineServices();
