# Writes duskveil.1 with help2man from `duskveil --help` and `--version`, with a COMMANDS
# section made of every subcommand's own --help, so the page says what the binary says.
#   -DDUSKVEIL=<binary> -DHELP2MAN=<help2man> -DINCLUDE=<static .h2m> -DOUTPUT=<page>
cmake_minimum_required(VERSION 3.25)
foreach(variable DUSKVEIL HELP2MAN INCLUDE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_man_page.cmake needs -D${variable}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/help_walk.cmake)

# Roff text of one command's help: its usage lines verbatim, with roff's own characters
# escaped; the -h line every command has and the shared options' descriptions are said once,
# in DESCRIPTION, so a command names the shared options it takes in one line.
function(append_command_section command)
  duskveil_help_variable("${command}" variable)
  set(help "${${variable}}")
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "Usage: [^ ]*duskveil" "Usage: duskveil" help "${help}")
  string(REPLACE ";" "\\;" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  set(text "")
  set(shared "")
  set(in_shared FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Shared options")
      set(in_shared TRUE)
      continue()
    endif()
    if(in_shared)
      if(line MATCHES "^  (-[^ ]+)")
        list(APPEND shared ${CMAKE_MATCH_1})
        continue()
      endif()
      set(in_shared FALSE)
      list(JOIN shared ", " named)
      string(APPEND text "Shared options: ${named}\n")
    endif()
    if(line MATCHES "^  -h,--help ")
      continue()
    endif()
    if(line MATCHES "^[.']")
      set(line "\\&${line}")
    endif()
    string(APPEND text "${line}\n")
  endforeach()
  string(REGEX REPLACE "Options:\n\n" "" text "${text}")
  file(APPEND ${commands} ".SS \"${command}\"\n.nf\n${text}.fi\n")
endfunction()

get_filename_component(folder ${OUTPUT} DIRECTORY)
set(commands ${folder}/duskveil-commands.h2m)
file(WRITE ${commands} "")
duskveil_walk_commands()
# One section per command family: the family's own help, then each of its members'.
foreach(command IN LISTS DUSKVEIL_COMMANDS)
  if(command MATCHES "^duskveil ([^ ]+)$")
    string(TOUPPER "${CMAKE_MATCH_1}" family)
    file(APPEND ${commands} "[COMMANDS: ${family}]\n")
  endif()
  append_command_section("${command}")
endforeach()

execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
    --name "night appearance for the map views of iOS apps, on a simulated device"
    --section 1 --include ${INCLUDE} --include ${commands} --output ${OUTPUT} ${DUSKVEIL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not write ${OUTPUT}")
endif()
