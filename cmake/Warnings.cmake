option(DUSKVEIL_WERROR "Treat compiler warnings as errors" ON)

add_compile_options(-Wall -Wextra)
if(DUSKVEIL_WERROR)
  add_compile_options(-Werror)
endif()
