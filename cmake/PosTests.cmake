# One way to register a test: tests/<area>/tst_<unit>.cpp becomes the executable
# tst_<unit>, linked with the given library and the test support, run offscreen.
function(pos_add_test source library)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${library} pos_test_support Qt6::Test)
  pos_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=true;LC_ALL=C.UTF-8"
    TIMEOUT 300)
endfunction()
