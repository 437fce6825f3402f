#pragma once

class QHeaderView;

/// Keeps every shown section of `header` at least as wide as its title, now and whenever the
/// view's model changes its columns or titles; a section made wider stays so. Call it once the
/// view has its model.
void FitSectionsToTitles(QHeaderView *header);
