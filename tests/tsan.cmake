# The ThreadSanitizer build (preset "tsan"): the core and only the tests that drive the parts
# sharing state between threads (scan flags, MonitorState, the background runtime and its lanes, event
# delivery), all in this process, so the run stays short. See tsan_single_pool.cpp for the
# data-parallel pool.
set(VELMORA_TSAN_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/integration/load_shared_state_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/integration/load_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/integration/hostile_harness.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/dispatch_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/dispatch_workers_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/unit/monitor_state_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tsan_single_pool.cpp)
add_executable(velmora_tsan_tests ${VELMORA_TSAN_TEST_SOURCES})
target_include_directories(velmora_tsan_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velmora_tsan_tests PRIVATE velmora_core GTest::gtest GTest::gtest_main)
gtest_discover_tests(velmora_tsan_tests DISCOVERY_TIMEOUT 120
  PROPERTIES ENVIRONMENT "VELMORA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
