# The page and label setup dialogs, and the label stock file the build writes beside the
# program from its text table.
list(APPEND REPORTWRITER_SOURCES
    frmKqbSetup.cpp
)
add_executable(MakeLabelStock labelstock/MakeLabelStock.cpp core/kqbLabelFormat.cpp)
target_include_directories(MakeLabelStock PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(MakeLabelStock PRIVATE Qt6::Core)
set_target_properties(MakeLabelStock PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
set(TH_LABEL_STOCK ${CMAKE_BINARY_DIR}/app/KzwLabel.zlq)
add_custom_command(OUTPUT ${TH_LABEL_STOCK}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/app
    COMMAND MakeLabelStock ${CMAKE_CURRENT_SOURCE_DIR}/labelstock/KzwLabel.txt ${TH_LABEL_STOCK}
    DEPENDS MakeLabelStock ${CMAKE_CURRENT_SOURCE_DIR}/labelstock/KzwLabel.txt
    COMMENT "Writing the label stock KzwLabel.zlq")
add_custom_target(th_label_stock ALL DEPENDS ${TH_LABEL_STOCK})
