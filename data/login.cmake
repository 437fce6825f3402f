# Sources of this group: append to DATA_CORE_SOURCES (widget-free, in core/) and DATA_SOURCES
# (widgets); extra libraries to DATA_CORE_DEPENDS / DATA_DEPENDS.
list(APPEND DATA_CORE_SOURCES
    core/NTPasswordUtils.cpp core/NTPasswordUtils.h
    core/zbvNetAPI.cpp core/zbvNetAPI.h
    core/zbvLoginSettings.cpp core/zbvLoginSettings.h
    core/zbvUserNameSQL.cpp core/zbvUserNameSQL.h
    core/zbvLoginSteps.cpp core/zbvLoginSteps.h
)
list(APPEND DATA_CORE_DEPENDS pam)
list(APPEND DATA_SOURCES
    zbvDatabase.cpp zbvDatabase.h
)
