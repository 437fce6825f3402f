# The process runner on a real database: the schedule rule, due-ness, the role filter, Ignore,
# Cancel and the run of a definition on its list form.
th_add_test(tst_processes_runner_db SOURCES tst_processes_runner_db.cpp
    LIBS th_processes th_testsupport LABEL db TIMEOUT 180)
# Automatic charges on a real database: the charge methods, restriction, typed amount, query
# checks, failures, the guarded charge-through move, the lock, random runs and the list form.
th_add_test(tst_processes_autocharge_db SOURCES tst_processes_autocharge_db.cpp
    LIBS th_processes th_testsupport LABEL db TIMEOUT 300)
# Automatic activities on a real database: payment amounts, prepared batches, the creation and
# the money invariants after a run.
th_add_test(tst_processes_activity_db SOURCES tst_processes_activity_db.cpp
    LIBS th_processes th_dues th_reportwriter th_testsupport LABEL db TIMEOUT 300)
# Two workstations on a Firebird server: the same automatic charge run at once charges each
# member once; an activity being created elsewhere is refused.
th_add_test(tst_processes_autocharge_server SOURCES tst_processes_autocharge_server.cpp
    LIBS th_processes_core th_testsupport LABEL server TIMEOUT 300)
