#pragma once

/// Puts the documents panel on every record window that hosts one (member, employer,
/// directory, grievance) and registers the documents windows with the form utility.
void InstallDocumentForms();
