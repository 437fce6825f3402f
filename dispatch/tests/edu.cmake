# The education records on a real database: foreign-key rules, class maker codes and counts, code
# checks, the read-only rule, session generation, schedule descriptions and the stored day table.
th_add_test(tst_disp_edu_rules_db SOURCES tst_disp_edu_rules_db.cpp
    LIBS th_dispatch_core th_testsupport LABEL db TIMEOUT 300)
# The education windows: tree nesting, the class maker, the class form's read-only rule, roster
# duplicates and the steward question, closing without a class code, generation from the form.
th_add_test(tst_disp_edu_windows SOURCES tst_disp_edu_windows.cpp
    LIBS th_dispatch th_testsupport LABEL ui TIMEOUT 300)
