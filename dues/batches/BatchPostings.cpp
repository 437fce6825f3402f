/*
 * Keeps callbacks in a function-local static map, built on first use, and calls them with a
 * batch's key, lowest id first.
 */
#include "dues/batches/BatchPostings.h"

#include <map>
#include <vector>

namespace dues {

namespace {

std::map<int, TBatchChangedListener> &batchChangedListeners()
{
    static std::map<int, TBatchChangedListener> all;
    return all;
}

int nextBatchChangedListenerId = 0;

} // namespace

int AddBatchChangedListener(TBatchChangedListener Listener)
{
    // Ids only rise, so the map's key order is also the order of adding.
    const int id = ++nextBatchChangedListenerId;
    batchChangedListeners().emplace(id, std::move(Listener));
    return id;
}

void RemoveBatchChangedListener(int Id)
{
    batchChangedListeners().erase(Id);
}

void NotifyBatchChanged(int BatchTableID)
{
    // A listener may close its window (and remove itself) while it is told.
    std::vector<int> ids;
    for (const auto &entry : batchChangedListeners())
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = batchChangedListeners().find(id);
        if (it == batchChangedListeners().end())
            continue;
        // The copy keeps the function object alive if the listener erases its own map entry during
        // the call.
        const TBatchChangedListener listener = it->second;
        if (listener)
            listener(BatchTableID);
    }
}

} // namespace dues
