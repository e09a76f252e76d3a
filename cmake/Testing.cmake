include(GoogleTest)

# Every GPU test runs on Mesa's lavapipe, with a runtime folder and shader cache of its own.
set(KR_LAVAPIPE_ICD /usr/share/vulkan/icd.d/lvp_icd.x86_64.json)
set(KR_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${KR_TEST_RUNTIME_DIR}/xdg ${KR_TEST_RUNTIME_DIR}/mesa-cache)
file(CHMOD ${KR_TEST_RUNTIME_DIR}/xdg DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(KR_VULKAN_TEST_ENV
    "VK_DRIVER_FILES=${KR_LAVAPIPE_ICD}"
    "VK_ICD_FILENAMES=${KR_LAVAPIPE_ICD}"
    "XDG_RUNTIME_DIR=${KR_TEST_RUNTIME_DIR}/xdg"
    "MESA_SHADER_CACHE_DIR=${KR_TEST_RUNTIME_DIR}/mesa-cache")

# A build instrumented with AddressSanitizer (KR_SANITIZE, or flags given at
# configure time) reads the leak suppressions for system libraries; an
# undefined behaviour report carries its stack and fails the test as an
# address report does.
# Such a build runs its programs many times slower (unoptimised code beside
# every check), so its test time limits grow by KR_TEST_TIME_SCALE; the
# whole-program runs' hang limit grows alike (tests/core/program_run.h).
set(KR_SANITIZER_TEST_ENV "")
set(KR_TEST_TIME_SCALE 1)
if(KR_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    set(KR_TEST_TIME_SCALE 10)
    list(APPEND KR_SANITIZER_TEST_ENV
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# The demo game packed at build time (see testdata/).
set(KR_GAME_DIR ${CMAKE_BINARY_DIR}/game)

# kr_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENV ...] [VULKAN] [SERIAL] [RUN] [ONE_ENTRY <entry>])
# One GoogleTest program; every test case becomes its own ctest entry (Suite.Case).
# RUN marks a whole-program test, one that starts a built program as a process:
# its entries carry the label run, which `ctest -LE run` leaves out.
# SERIAL runs its entries while no other test runs: for cases that read back
# what the shared X display shows, which another test's window may cover.
# With ONE_ENTRY the whole program is the one ctest entry <entry>: for cases
# that share a fixture too costly to build once per case.
function(kr_add_test name)
    cmake_parse_arguments(T "VULKAN;SERIAL;RUN" "ONE_ENTRY" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        KR_TEST_GAME_DIR="${KR_GAME_DIR}"
        KR_TEST_BIN_DIR="${KR_BIN_DIR}"
        KR_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(TARGET kr_game)
        add_dependencies(${name} kr_game)
    endif()
    set(env ${T_ENV} ${KR_SANITIZER_TEST_ENV})
    set(labels ${T_LABELS})
    if(T_VULKAN)
        list(APPEND env ${KR_VULKAN_TEST_ENV})
        list(APPEND labels vulkan)
    endif()
    if(T_RUN)
        list(APPEND labels run)
    endif()
    math(EXPR timeout "300 * ${KR_TEST_TIME_SCALE}")
    set(props TIMEOUT ${timeout})
    if(T_VULKAN)
        # lavapipe spreads every dispatch over all cores, so a GPU test takes
        # two of ctest's parallel slots; whole-window cell ticks on the CPU
        # can take minutes, hence the longer limit.
        math(EXPR timeout "1200 * ${KR_TEST_TIME_SCALE}")
        set(props TIMEOUT ${timeout} PROCESSORS 2)
    endif()
    if(T_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    # The list-valued properties (environment, labels) are set apart: in a
    # property list passed on whole they would be flattened.
    if(T_ONE_ENTRY)
        add_test(NAME ${T_ONE_ENTRY} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
        set_tests_properties(${T_ONE_ENTRY} PROPERTIES ${props})
        if(env)
            set_tests_properties(${T_ONE_ENTRY} PROPERTIES ENVIRONMENT "${env}")
        endif()
        if(labels)
            set_tests_properties(${T_ONE_ENTRY} PROPERTIES LABELS "${labels}")
        endif()
        return()
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        # Listing a program's cases takes seconds on a loaded machine or in a
        # sanitized build; the limit only catches a program that hangs.
        DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ${props})
    if(env OR labels)
        # The discovery script flattens them too, so they are set by a script
        # of our own that runs after it, on the test names it found.
        set(list_props "")
        if(env)
            string(APPEND list_props " ENVIRONMENT \"${env}\"")
        endif()
        if(labels)
            string(APPEND list_props " LABELS \"${labels}\"")
        endif()
        set(list_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_list_properties.cmake)
        file(WRITE ${list_script} "set_tests_properties(\${${name}_TESTS} PROPERTIES${list_props})\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${list_script})
    endif()
endfunction()

# kr_add_test_kernels(<target> <name>...): compiles kernels/<name>.comp of the
# current test folder into ${CMAKE_CURRENT_BINARY_DIR}/kernels/<name>.spv,
# built by the custom target given.
function(kr_add_test_kernels target)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/kernels)
    file(MAKE_DIRECTORY ${dir})
    set(outputs "")
    foreach(name IN LISTS ARGN)
        kr_compile_kernel(${CMAKE_CURRENT_SOURCE_DIR}/kernels/${name}.comp ${dir}/${name}.spv)
        list(APPEND outputs ${dir}/${name}.spv)
    endforeach()
    add_custom_target(${target} DEPENDS ${outputs})
endfunction()
