# orvanto_library(NAME DIR <folder> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library from every .c/.cpp file in <folder>. Headers are included as
# "<Layer>/<Area>/Header.h" relative to src/, so a layer's include path is src/.
function(orvanto_library name)
    cmake_parse_arguments(ARG "" "DIR" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
    if(NOT sources)
        # Nothing written here yet: a header-only placeholder keeps dependants linking.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Environment every test runs with: private XDG folders, headless audio, the fixtures.
set(ORVANTO_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(ORVANTO_FIXTURES_DIR ${CMAKE_BINARY_DIR}/fixtures)
set(ORVANTO_TEST_ENV
    "XDG_CONFIG_HOME=${ORVANTO_TEST_HOME}/config"
    "XDG_DATA_HOME=${ORVANTO_TEST_HOME}/data"
    "XDG_CACHE_HOME=${ORVANTO_TEST_HOME}/cache"
    "XDG_RUNTIME_DIR=${ORVANTO_TEST_HOME}/runtime"
    "SDL_AUDIODRIVER=dummy"
    "QT_QPA_PLATFORM=offscreen"
    "ORVANTO_FIXTURES=${ORVANTO_FIXTURES_DIR}"
    "ORVANTO_BIN=${CMAKE_BINARY_DIR}/bin"
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# orvanto_test(NAME DIR <folder> LIBS ...) — one GoogleTest program from every .cpp in
# <folder>; each test case becomes a CTest test that needs the generated media fixtures.
function(orvanto_test name)
    cmake_parse_arguments(ARG "" "DIR;TIMEOUT" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # gtest_discover_tests flattens list-valued PROPERTIES (only the first ENVIRONMENT entry
    # would survive), so the environment is applied by running each test through `cmake -E env`.
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${ORVANTO_TEST_ENV}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30
        PROPERTIES
            FIXTURES_REQUIRED media_fixtures
            TIMEOUT ${ARG_TIMEOUT})
endfunction()
