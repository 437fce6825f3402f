# Tests of the central data module.
