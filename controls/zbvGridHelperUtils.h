#pragma once

class TCustomClientDataSet;

/// Lets the user order the index fields of `DataSet` in the sort order dialog and makes them
/// its IndexFieldNames (ascending). Raises the silent abort when the user cancels.
void AdjustGridSort(TCustomClientDataSet *DataSet);
