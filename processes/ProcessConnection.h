#pragma once

// The connection the automatic processes write through.

class TDatabase;

namespace processes {
/// The update connection of the main database where there is one, else the main database;
/// raises when the main database is not open.
TDatabase *UpdateConnection();
} // namespace processes
