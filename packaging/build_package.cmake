# Puts the product's files at their device paths in a fresh staging folder, beside
# DEBIAN/control, and builds the .deb from it with Debian's dpkg-deb.
#   -DFILES=<file of "built path|device path" lines> -DCONTROL=<control file>
#   -DSTAGING=<folder> -DOUTPUT=<.deb> -DDPKG_DEB=<dpkg-deb>
foreach(variable FILES CONTROL STAGING OUTPUT DPKG_DEB)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "build_package.cmake needs -D${variable}=...")
  endif()
endforeach()

# A file dropped from the product must not linger in the package from an earlier build.
file(REMOVE_RECURSE ${STAGING})
file(STRINGS ${FILES} entries)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 device_path)
  get_filename_component(folder ${STAGING}${device_path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${STAGING}${device_path})
endforeach()

# Installed-Size, in KiB, as dpkg-gencontrol counts it: each file rounded up to a whole KiB,
# and one for each folder (the top one included).
file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE ${STAGING} ${STAGING}/*)
set(kibibytes 1)
foreach(path IN LISTS staged)
  if(path MATCHES "^DEBIAN(/|$)")
    continue()
  elseif(IS_DIRECTORY ${STAGING}/${path})
    math(EXPR kibibytes "${kibibytes} + 1")
  else()
    file(SIZE ${STAGING}/${path} bytes)
    math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
  endif()
endforeach()
file(MAKE_DIRECTORY ${STAGING}/DEBIAN)
file(READ ${CONTROL} control)
string(REGEX REPLACE "(\nArchitecture: [^\n]*\n)" "\\1Installed-Size: ${kibibytes}\n" control
  "${control}")
file(WRITE ${STAGING}/DEBIAN/control "${control}")

get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_folder})
# The folder holds the one package `device init` installs: one of an earlier name (another
# version or architecture) goes.
file(GLOB earlier ${output_folder}/*.deb)
if(earlier)
  file(REMOVE ${earlier})
endif()
# Owned by root as on a device, whoever builds it.
execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${STAGING} ${OUTPUT}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb could not build ${OUTPUT}")
endif()
