# The online-form import's answers as outside input: malformed and mutated compound answers, and
# the locator's whole-word OR.
th_add_test(tst_imp_answers SOURCES tst_imp_answers.cpp
    LIBS th_imports_core LABEL unit TIMEOUT 120)
# Import services, audit and the submission importer on a real database, with a window double.
th_add_test(tst_imp_formstack_db SOURCES tst_imp_formstack_db.cpp
    LIBS th_imports_core th_data th_testsupport LABEL db TIMEOUT 180)
# Two workstations write the import audit at once on a Firebird server.
th_add_test(tst_imp_audit_server SOURCES tst_imp_audit_server.cpp
    LIBS th_imports_core th_data th_testsupport LABEL server TIMEOUT 180)
