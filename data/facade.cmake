# Sources of this group: append to DATA_CORE_SOURCES (widget-free, in core/) and DATA_SOURCES
# (widgets); extra libraries to DATA_CORE_DEPENDS / DATA_DEPENDS.
list(APPEND DATA_CORE_SOURCES
    core/NoBDE.cpp
    core/zbvQueryFactory.cpp
    core/zbvNoBdeQueryFactory.cpp
    core/zbvDataSource.cpp
    core/zbvStoredProc.cpp
    core/InterfacedSQLDataset.cpp
    core/zbvDefaults.cpp
    core/zbvGenerators.cpp
    core/rttlutil.cpp
)
# The quick server check opens a TCP connection.
list(APPEND DATA_CORE_DEPENDS Qt6::Network th_mask)
