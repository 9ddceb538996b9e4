# Read by cpack before it packs. Without dpkg-shlibdeps it would leave the
# linked libraries out of Depends silently, and the package could install
# without what it needs to run.
find_program(TALLYWREN_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TALLYWREN_FILE file)
if(NOT TALLYWREN_DPKG_SHLIBDEPS OR NOT TALLYWREN_FILE)
  message(FATAL_ERROR "making the .deb needs dpkg-shlibdeps and file: sudo apt-get install dpkg-dev file")
endif()
