# Tests of this group.
