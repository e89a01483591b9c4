# krag_tests(LIBS lib... [PREFIX text]): every *_test.cpp of the calling
# directory becomes one test program linked with the given libraries, the
# shared test support and GoogleTest; its cases are registered with CTest
# one by one, their names led by the prefix when one is given.
include(GoogleTest)

function(krag_tests)
    cmake_parse_arguments(KT "" "PREFIX" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(src ${sources})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE ${KT_LIBS} krag_test_support
                              GTest::gtest GTest::gmock)
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            DISCOVERY_MODE PRE_TEST
            TEST_PREFIX "${KT_PREFIX}"
            PROPERTIES ENVIRONMENT "KRAG_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endforeach()
endfunction()
