# DUSKVEIL_FUZZ=ON (with clang) builds everything with coverage for libFuzzer plus
# AddressSanitizer and UndefinedBehaviorSanitizer, and adds the fuzz targets of fuzz/.
option(DUSKVEIL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(DUSKVEIL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DUSKVEIL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
