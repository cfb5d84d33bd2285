# The painting of the window's frames: the very pixels Qt's own drawing gives, with frames
# copied instead of drawn again, and writes that change nothing left out. Included at the end
# of the top level, where the suite's helpers are defined.
find_package(Qt6 REQUIRED COMPONENTS Test)
kt7604_test(ui_paint_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/paint_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/twin_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/copied_text_boxes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/copied_frames_style_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_painting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_box_writes_test.cpp
  LIBS kt_test_qt_widgets_main kt_ui kt_test_qt_support Qt6::Test)
