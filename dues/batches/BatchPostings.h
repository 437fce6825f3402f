#pragma once

// Word that a batch's transactions changed, for the windows that show the batch: a payment saved
// or deleted in the payment window reaches the batch window, which then lists it without being
// closed and opened again.

#include <functional>

namespace dues {

/// Told the key of a batch whose transactions were written.
using TBatchChangedListener = std::function<void(int BatchTableID)>;

/// Adds a listener; the answer removes it again through RemoveBatchChangedListener.
int AddBatchChangedListener(TBatchChangedListener Listener);
void RemoveBatchChangedListener(int Id);
/// Tells every listener (in the order they were added) after the change was committed. A
/// listener added or removed meanwhile is not called in this round.
void NotifyBatchChanged(int BatchTableID);

} // namespace dues
