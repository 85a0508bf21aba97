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
file(MAKE_DIRECTORY ${STAGING}/DEBIAN)
file(COPY_FILE ${CONTROL} ${STAGING}/DEBIAN/control)
file(STRINGS ${FILES} entries)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 device_path)
  get_filename_component(folder ${STAGING}${device_path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${STAGING}${device_path})
endforeach()

get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_folder})
# Owned by root as on a device, whoever builds it.
execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build ${STAGING} ${OUTPUT}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb could not build ${OUTPUT}")
endif()
