#pragma once

// Start-up registration of the member list tools.

/// Registers the form classes the main window's menu items open by name: membership cards,
/// applicants to members, the address export and the report-code groups.
void RegisterMemberListForms();
