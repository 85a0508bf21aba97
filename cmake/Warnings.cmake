option(DUSKVEIL_WERROR "Treat compiler warnings as errors" ON)

# -Wshadow: a name that hides another (a local over a member, an inner over an outer) is how a
# write lands in the wrong variable.
add_compile_options(-Wall -Wextra -Wshadow)
if(DUSKVEIL_WERROR)
  add_compile_options(-Werror)
endif()
