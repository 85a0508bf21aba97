# What a device holds and where it comes from. Two kinds of files, each declared by the
# component that builds it:
#
#   duskveil_package_target(TARGET DEVICE_PATH)  a built image of the product, e.g. the injector
#   duskveil_package_file(SOURCE DEVICE_PATH)    a file of the product, e.g. its filter plist
#       These go into the product's .deb (packaging/), which `duskveil device init` installs
#       as the device's dpkg would: the package is the one source of what the product puts on
#       a device.
#   duskveil_device_target(TARGET DEVICE_PATH)   a built image of the simulated device itself,
#   duskveil_device_file(SOURCE DEVICE_PATH)     e.g. its killall or the PlacesKit stand-in
#       These are copied into the device's own tree, which `device init` lays out as it is.
#
# Both end up in one data folder, laid out alike in the build tree and when installed, so a
# `duskveil` binary finds it beside itself at ../lib/duskveil:
#   <data>/device/<device path>   the device's own files
#   <data>/packages/*.deb         the packages `device init` installs
define_property(GLOBAL PROPERTY DUSKVEIL_PACKAGE_FILES
  BRIEF_DOCS "product file|device path pairs" FULL_DOCS "see cmake/DeviceInstall.cmake")
define_property(GLOBAL PROPERTY DUSKVEIL_DEVICE_FILES
  BRIEF_DOCS "device file|device path pairs" FULL_DOCS "see cmake/DeviceInstall.cmake")

# The architecture of the simulated device's dpkg, and so of the product's package. Its binaries
# are this machine's (an x86-64 ELF is no Mach-O for ARM), so the package says so with a name
# of its own that no real device takes: "duskveil-sim-" and the host's Debian architecture
# (amd64, arm64...). A real device's build would say iphoneos-arm (or iphoneos-arm64).
set(host_architecture ${CMAKE_SYSTEM_PROCESSOR})
string(TOLOWER "${host_architecture}" host_architecture)
if(host_architecture MATCHES "^(x86_64|amd64)$")
  set(host_architecture amd64)
elseif(host_architecture MATCHES "^(aarch64|arm64)$")
  set(host_architecture arm64)
elseif(host_architecture MATCHES "^i.86$")
  set(host_architecture i386)
endif()
string(REGEX REPLACE "[^a-z0-9]" "-" host_architecture "${host_architecture}")
set(DUSKVEIL_PACKAGE_ARCHITECTURE duskveil-sim-${host_architecture})

# Where the command line and its private libraries and data go, relative to the prefix.
set(DUSKVEIL_INSTALL_BINDIR bin)
set(DUSKVEIL_INSTALL_PRIVATE_LIBDIR lib/duskveil)
set(DUSKVEIL_DATA_DIR ${CMAKE_BINARY_DIR}/${DUSKVEIL_INSTALL_PRIVATE_LIBDIR})
file(RELATIVE_PATH DUSKVEIL_BINARY_TO_DATA
  /prefix/${DUSKVEIL_INSTALL_BINDIR} /prefix/${DUSKVEIL_INSTALL_PRIVATE_LIBDIR})

function(duskveil_check_device_path device_path)
  if(NOT device_path MATCHES "^/[^.]" OR device_path MATCHES "/\\.\\.?(/|$)")
    message(FATAL_ERROR "not an absolute device path without . or ..: ${device_path}")
  endif()
endfunction()

# Records "built file|device path" under a property; a target's file is built first.
function(duskveil_declare_device_file property source device_path)
  duskveil_check_device_path(${device_path})
  if(TARGET ${source})
    set_property(GLOBAL APPEND PROPERTY ${property} "$<TARGET_FILE:${source}>|${device_path}")
  else()
    get_filename_component(absolute ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY ${property} "${absolute}|${device_path}")
  endif()
endfunction()

# What a recorded "built file|device path" entry is built from: its target, or the file.
function(duskveil_entry_source entry source_var depends_var)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 source)
  set(depends ${source})
  if(source MATCHES "^\\$<TARGET_FILE:(.*)>$")
    set(depends ${CMAKE_MATCH_1})
  endif()
  set(${source_var} ${source} PARENT_SCOPE)
  set(${depends_var} ${depends} PARENT_SCOPE)
endfunction()

function(duskveil_package_target target device_path)
  duskveil_declare_device_file(DUSKVEIL_PACKAGE_FILES ${target} ${device_path})
endfunction()
function(duskveil_package_file source device_path)
  duskveil_declare_device_file(DUSKVEIL_PACKAGE_FILES ${source} ${device_path})
endfunction()
function(duskveil_device_target target device_path)
  duskveil_declare_device_file(DUSKVEIL_DEVICE_FILES ${target} ${device_path})
endfunction()
function(duskveil_device_file source device_path)
  duskveil_declare_device_file(DUSKVEIL_DEVICE_FILES ${source} ${device_path})
endfunction()

# Copies every file the device holds as itself into <data>/device.
function(duskveil_stage_device_files)
  get_property(entries GLOBAL PROPERTY DUSKVEIL_DEVICE_FILES)
  set(outputs)
  foreach(entry IN LISTS entries)
    duskveil_entry_source("${entry}" source depends)
    string(REPLACE "|" ";" pair "${entry}")
    list(GET pair 1 device_path)
    set(output ${DUSKVEIL_DATA_DIR}/device${device_path})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
      DEPENDS ${depends} VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(device_files ALL DEPENDS ${outputs})
endfunction()
