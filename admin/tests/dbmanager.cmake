# The version resource: files with and without one, the program's own, damaged blocks.
th_add_test(tst_admin_verinfo SOURCES tst_admin_verinfo.cpp
    LIBS th_admin_core th_testsupport LABEL unit TIMEOUT 60)
th_unit_definitions(th_tests_admin
    "TH_PROJECT_VERSION=\"${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}\"")
# The manager's tool rules: gfix switches by engine version, backup names and folders,
# connection strings, the refusal message for other connections.
th_add_test(tst_admin_fbmanager_rules SOURCES tst_admin_fbmanager_rules.cpp
    LIBS th_admin_core th_testsupport LABEL unit TIMEOUT 60)
# gbak and gfix on a real embedded database: backup and restore round trip, a failing tool,
# the connected-users check.
th_add_test(tst_admin_fbmanager_tools SOURCES tst_admin_fbmanager_tools.cpp
    LIBS th_admin_core th_testsupport LABEL db TIMEOUT 180)
# The monitoring reads and actions: sessions and external connections, log-off, statements.
th_add_test(tst_admin_monitor SOURCES tst_admin_monitor.cpp
    LIBS th_admin_core th_testsupport LABEL db TIMEOUT 120)
# The connected-users window: what each mode shows, log-off after a typed YES, statements.
th_add_test(tst_admin_monitor_window SOURCES tst_admin_monitor_window.cpp
    LIBS th_admin th_testsupport LABEL ui TIMEOUT 120)
# The Firebird manager window: the connection closed and reopened, groups by user, backup,
# shut down and online, failures shown as failures, no restore over the live database.
th_add_test(tst_admin_fbmanager_window SOURCES tst_admin_fbmanager_window.cpp
    LIBS th_admin th_testsupport LABEL ui TIMEOUT 180)
# Against the Firebird server: connected users over the network, log-off, backup and restore
# through the service manager with the login in the tools' environment.
th_add_test(tst_admin_dbadmin_server SOURCES tst_admin_dbadmin_server.cpp
    LIBS th_admin_core th_testsupport LABEL server TIMEOUT 300)
# The schema maintenance window: a database at the required version, "Update Now!" recording the
# version invariantly, an older database with the demo office brought to a new database's schema,
# the backup offered first (made, refused, failing) and the stop at a failing modification.
th_add_test(tst_admin_dbmaint_window SOURCES tst_admin_dbmaint_window.cpp
    LIBS th_admin th_testsupport LABEL ui TIMEOUT 300)
# The migration service client against a local HTTPS server with a test-made certificate: no
# context without code, group or key; steps stored once, under their ids, run only when
# confirmed; a too-new migration skipped; an untrusted certificate refused.
th_add_test(tst_admin_webdbmaint SOURCES tst_admin_webdbmaint.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_admin_core th_testsupport LABEL db TIMEOUT 120)
# The server monitor service client against a local HTTP server: backslashes as "%5C", the
# answer's format and errors, the client identifier, refusals without a request, the status.
th_add_test(tst_admin_servermonitor SOURCES tst_admin_servermonitor.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_admin_core th_testsupport OpenSSL::Crypto LABEL unit TIMEOUT 60)
# The manager with the monitor service (a local HTTP server): buttons by status, a refused
# shut-down that sends nothing, leaving a shut-down database, sending the backup home.
th_add_test(tst_admin_fbmanager_monitor SOURCES tst_admin_fbmanager_monitor.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_admin th_testsupport LABEL ui TIMEOUT 120)
# The self-update in temporary folders: signed packages from a local HTTPS server (good,
# tampered, wrongly signed, unsigned, escaping entries, a failure part-way), backup names, the
# folder update's comparison, the running program's backup and restart, the dialog.
th_add_test(tst_admin_selfupdate SOURCES tst_admin_selfupdate.cpp
    ${CMAKE_SOURCE_DIR}/controls/tests/HttpTestServer.cpp
    LIBS th_admin th_testsupport OpenSSL::Crypto PkgConfig::LIBZIP LABEL ui TIMEOUT 120)
