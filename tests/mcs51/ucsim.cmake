# The driver of the reference simulator s51, for the tests that hold the
# processor to it, and the driver's own tests.
add_library(mcs51_ucsim STATIC ${CMAKE_CURRENT_LIST_DIR}/ucsim.cpp)
target_include_directories(mcs51_ucsim PUBLIC ${PROJECT_SOURCE_DIR})
# GCC 12 with the sanitizers warns of an uninitialised std::function inside
# <regex>'s own automaton, which the driver parses s51's replies with.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(mcs51_ucsim PRIVATE -Wno-maybe-uninitialized)
endif()

add_executable(ucsim_driver_tests ${CMAKE_CURRENT_LIST_DIR}/ucsim_driver_test.cpp)
target_link_libraries(ucsim_driver_tests PRIVATE mcs51_ucsim GTest::gtest_main)
gtest_discover_tests(ucsim_driver_tests)
