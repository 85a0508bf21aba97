# DUSKVEIL_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer;
# DUSKVEIL_SANITIZE=thread with ThreadSanitizer.
set(DUSKVEIL_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")

if(DUSKVEIL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(DUSKVEIL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT DUSKVEIL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DUSKVEIL_SANITIZE must be address or thread, not ${DUSKVEIL_SANITIZE}")
endif()
