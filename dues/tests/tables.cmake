# Tests of the financial tables, their procedures and triggers.
