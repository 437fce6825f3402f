#pragma once

/// Puts the documents panel on every record window that hosts one (member, employer,
/// directory, grievance), registers the documents windows with the form utility, and installs
/// the scanner, the photo window and helper, and the member window's SharePoint page.
void InstallDocumentForms();
