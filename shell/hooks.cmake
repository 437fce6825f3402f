# Application hooks and timers, and the small dialogs of the main window.
list(APPEND SHELL_CORE_SOURCES
    core/AppExceptionRules.cpp core/AppExceptionRules.h
    core/ShutdownMonitor.cpp core/ShutdownMonitor.h
    core/BarcodeRecognizer.cpp core/BarcodeRecognizer.h
    core/InboundMessages.cpp core/InboundMessages.h
    core/MenuFontRules.cpp core/MenuFontRules.h
)
list(APPEND SHELL_SOURCES
    AppHooks.cpp AppHooks.h
    CustBarcode.cpp CustBarcode.h
)
list(APPEND SHELL_CORE_SOURCES
    core/SmallDialogRules.cpp core/SmallDialogRules.h
)
list(APPEND SHELL_SOURCES
    CustomReport.cpp CustomReport.h
    PleaseWait.cpp PleaseWait.h
    FormPrinter.cpp FormPrinter.h
    InfoBox.cpp InfoBox.h
    SystemInfo.cpp SystemInfo.h
    CustAbout.cpp CustAbout.h
    About.h
)
# The About box shows the version the program was built as.
th_unit_definitions(th_shell "TH_PRODUCT_VERSION=\"${PROJECT_VERSION}\"")
