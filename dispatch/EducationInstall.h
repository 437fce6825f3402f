#pragma once

/// Registers the education tree, the class form and the sequence and class type editors by
/// class name, so that the menus and the tree open them.
void InstallEducationForms();
