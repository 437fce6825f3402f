# The flexible member-file import on a real database: rejects, updates with their audit, new
# members, a failing line undone alone, error files, refused layouts.
th_add_test(tst_imp_flex_db SOURCES tst_imp_flex_db.cpp
    LIBS th_imports_core th_data th_testsupport LABEL db TIMEOUT 180)
# The import window: layout list, dropped file, the rejection question and the outcome.
th_add_test(tst_imp_flex_window SOURCES tst_imp_flex_window.cpp
    LIBS th_imports th_testsupport LABEL ui TIMEOUT 180)
# The online-form import's registries, factories, base field handler and answer routines.
th_add_test(tst_imp_handlers SOURCES tst_imp_handlers.cpp
    LIBS th_imports_core LABEL unit TIMEOUT 60)
