# The real-window test of a file manager's module, one for each file manager (tests/nautilus,
# tests/nemo, tests/caja, tests/thunar, tests/dolphin): the file manager itself in a window under
# Xvfb, loading the built module.
include_guard(GLOBAL)

# orv_file_manager_window_test(manager title module extensions_dir [SCRIPT script] [arg...]):
# <manager>_window_test runs window_test.py of the calling folder (or `script`, named <script's
# stem>_test beside it) with the built `module`, the file manager's `extensions_dir` and any further
# arguments, in Debian's own Python for its GObject bindings; it skips, saying why, where it cannot run.
# A module built with the sanitizers cannot be loaded by the file manager (`title`, as the messages
# name it), so there the test only says so.
function(orv_file_manager_window_test manager title module extensions_dir)
  cmake_parse_arguments(PARSE_ARGV 4 WINDOW "" "SCRIPT" "")
  set(test ${manager}_window_test)
  set(script window_test.py)
  if(WINDOW_SCRIPT)
    set(script ${WINDOW_SCRIPT})
    get_filename_component(stem ${script} NAME_WE)
    set(test ${manager}_${stem})
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    add_test(NAME ${test} COMMAND sh -c
      "echo 'SKIPPED: the real-window test of the ${title} module: ${title} cannot load a module built with the sanitizers'; exit 77")
  else()
    add_test(NAME ${test}
      COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/${script} --module $<TARGET_FILE:${module}>
              --extensions-dir ${extensions_dir} ${WINDOW_UNPARSED_ARGUMENTS} --screenshots ${CMAKE_CURRENT_BINARY_DIR}/pictures)
    set_tests_properties(${test} PROPERTIES TIMEOUT 300)
  endif()
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 LABELS window
    # One file manager in a real window at a time: several at once, beside the rest of the suite, load a
    # small machine past what their waits allow.
    RESOURCE_LOCK file_manager_window)
endfunction()

# orv_file_manager_window_test_not_built(manager title reason): <manager>_window_test where the module is
# not built, skipping with the `reason` that kept it from being built.
function(orv_file_manager_window_test_not_built manager title reason)
  add_test(NAME ${manager}_window_test COMMAND sh -c
    "echo 'SKIPPED: the ${title} module is not built: ${reason}'; exit 77")
  set_tests_properties(${manager}_window_test PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
