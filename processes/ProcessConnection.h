#pragma once

// The connections the processes' windows write through.

class TDatabase;

namespace processes {

/// The update connection of the main database where there is one, else the main database
/// itself. Raises when the main database is not open.
TDatabase *UpdateConnection();

} // namespace processes
