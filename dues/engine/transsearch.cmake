# Sources of this group: append to DUES_CORE_SOURCES (widget-free) and DUES_SOURCES (widgets).
# The transaction search, the payment history and transaction detail dialogs, and the install of
# the member window's money dialogs.
list(APPEND DUES_CORE_SOURCES
    engine/TransLookupRules.cpp
)
list(APPEND DUES_SOURCES
    engine/CustSearchTrans.cpp
    engine/SearchTrans.cpp
    engine/HistoryGridFooter.cpp
    engine/PaymentHistory.cpp
    engine/TransHistoryDetails.cpp
    engine/TransactionDialogsInstall.cpp
)
list(APPEND DUES_DEPENDS th_members_core)
