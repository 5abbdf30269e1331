# orvanto_library(NAME DIR <folder> [ONLY <stems>] [EXCLUDE <stems>]
#                 [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library from the .c/.cpp files of <folder>: all of them, only those whose base
# name is in ONLY, or all but those in EXCLUDE. The headers of the same selection are
# published in an include root of the target's own, <build>/include/NAME, under their path
# relative to src/ ("PlaybackCore/Engine/PlaybackEngine.h"): only a target that links NAME
# (directly or through a public dependency) can include them.
function(orvanto_library name)
    cmake_parse_arguments(ARG "" "DIR" "ONLY;EXCLUDE;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB files CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c ${ARG_DIR}/*.h)
    set(sources)
    set(headers)
    foreach(file ${files})
        get_filename_component(stem ${file} NAME_WE)
        if((ARG_ONLY AND NOT stem IN_LIST ARG_ONLY) OR stem IN_LIST ARG_EXCLUDE)
            continue()
        endif()
        if(file MATCHES "\\.h$")
            list(APPEND headers ${file})
        else()
            list(APPEND sources ${file})
        endif()
    endforeach()
    if(NOT sources)
        message(FATAL_ERROR "orvanto_library(${name}): no source file in ${ARG_DIR}")
    endif()
    add_library(${name} STATIC ${sources} ${headers})

    set(root ${CMAKE_BINARY_DIR}/include/${name})
    file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR}/src ${ARG_DIR})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${area})
    foreach(header ${headers})
        get_filename_component(leaf ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${area}/${leaf} SYMBOLIC)
    endforeach()
    target_include_directories(${name} PUBLIC ${root})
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
        message(FATAL_ERROR "orvanto_test(${name}): no test source in ${ARG_DIR}")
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
