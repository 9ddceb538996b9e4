# Read by cpack before it packs. Without dpkg-shlibdeps it would leave the
# linked libraries out of Depends silently, and the package could install
# without what it needs to run.
find_program(TALLYWREN_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TALLYWREN_FILE file)
if(NOT TALLYWREN_DPKG_SHLIBDEPS OR NOT TALLYWREN_FILE)
  message(FATAL_ERROR "making the .deb needs dpkg-shlibdeps and file: sudo apt-get install dpkg-dev file")
endif()

# Every time in the package (its files, its archives) is the last commit's,
# so two builds of the same commit give the same bytes. A time already set
# in SOURCE_DATE_EPOCH wins; outside a git checkout, the packing time stays.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_TALLYWREN_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(git_status EQUAL 0 AND last_commit_time)
    set(ENV{SOURCE_DATE_EPOCH} "${last_commit_time}")
  endif()
endif()
