# krag_tests(LIBS lib... [PREFIX text]): every *_test.cpp of the calling
# directory becomes one test program linked with the given libraries, the
# shared test support and GoogleTest; its cases are registered with CTest
# one by one, their names led by the prefix when one is given. A program
# that links the engine takes the engine part of the test support; any
# other takes the base part alone.
include(GoogleTest)

function(krag_tests)
    cmake_parse_arguments(KT "" "PREFIX" "LIBS" ${ARGN})
    if(krag_core IN_LIST KT_LIBS)
        set(support krag_test_engine)
    else()
        set(support krag_test_main)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(src ${sources})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE ${KT_LIBS} ${support}
                              GTest::gtest GTest::gmock)
        # The cases are listed when ctest starts; a sanitized program on a
        # loaded machine can take longer than the default five seconds.
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 120
            TEST_PREFIX "${KT_PREFIX}"
            PROPERTIES ENVIRONMENT "KRAG_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endforeach()
endfunction()
