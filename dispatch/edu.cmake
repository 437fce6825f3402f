list(APPEND DISPATCH_SOURCES EducationTree.cpp EducationClassMaker.cpp ClassSession.cpp ClassType.cpp
    CustSession.cpp EducationInstall.cpp)
