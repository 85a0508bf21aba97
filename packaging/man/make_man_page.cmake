# Writes duskveil.1 with help2man from `duskveil --help` and `--version`, with a COMMANDS
# section made of every subcommand's own --help, so the page says what the binary says.
#   -DDUSKVEIL=<binary> -DHELP2MAN=<help2man> -DINCLUDE=<static .h2m> -DOUTPUT=<page>
foreach(variable DUSKVEIL HELP2MAN INCLUDE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_man_page.cmake needs -D${variable}=...")
  endif()
endforeach()

# Lists the subcommands that `duskveil WORDS... --help` names under "Subcommands:".
function(subcommands_of words result)
  execute_process(COMMAND ${DUSKVEIL} ${words} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  set(names)
  if(status EQUAL 0)
    string(REGEX MATCH "\n[Ss]ubcommands:\n(.*)" section "${help}")
    string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
        list(APPEND names ${CMAKE_MATCH_1})
      elseif(NOT line MATCHES "^ ")
        break()
      endif()
    endforeach()
  endif()
  set(${result} ${names} PARENT_SCOPE)
endfunction()

# Roff text of one command's help: its usage lines verbatim, with roff's own characters escaped.
function(append_command_section words)
  execute_process(COMMAND ${DUSKVEIL} ${words} --help OUTPUT_VARIABLE help)
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "\n${help}")
  string(REGEX REPLACE "Usage: [^ ]*duskveil" "Usage: duskveil" help "${help}")
  list(JOIN words " " title)
  file(APPEND ${commands} ".SS \"duskveil ${title}\"\n.nf${help}\n.fi\n")
endfunction()

get_filename_component(folder ${OUTPUT} DIRECTORY)
set(commands ${folder}/duskveil-commands.h2m)
file(WRITE ${commands} "[COMMANDS]\n")
subcommands_of("" top)
foreach(command IN LISTS top)
  append_command_section(${command})
  subcommands_of(${command} nested)
  foreach(sub IN LISTS nested)
    append_command_section("${command};${sub}")
  endforeach()
endforeach()

execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
    --name "night appearance for the map views of iOS apps, on a simulated device"
    --section 1 --include ${INCLUDE} --include ${commands} --output ${OUTPUT} ${DUSKVEIL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man could not write ${OUTPUT}")
endif()
