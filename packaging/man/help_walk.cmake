# The command tree of `duskveil`, read from its own help texts: what the man page and the
# README's command table are both made from, so the two say what the binary says.
# Needs DUSKVEIL (the binary).

# The subcommands a help text names under "Subcommands:", in its order.
function(duskveil_listed_subcommands help result)
  set(names)
  string(REGEX MATCH "\n[Ss]ubcommands:\n(.*)" section "${help}")
  string(REPLACE ";" "\\;" section "${CMAKE_MATCH_1}")
  string(REPLACE "\n" ";" lines "${section}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(NOT line MATCHES "^ ")
      break()
    endif()
  endforeach()
  set(${result} ${names} PARENT_SCOPE)
endfunction()

# The variable that holds the help text of a command ("duskveil settings set").
function(duskveil_help_variable command result)
  string(MAKE_C_IDENTIFIER "${command}" name)
  set(${result} DUSKVEIL_HELP_${name} PARENT_SCOPE)
endfunction()

# Sets DUSKVEIL_COMMANDS to every command below `duskveil`, as typed ("duskveil device",
# "duskveil device init", ...), a family before its members, in the order the help lists
# them; DUSKVEIL_LEAVES to those that take no subcommand; and, for each, the variable
# duskveil_help_variable names to its help text. A help that fails stops the script.
function(duskveil_walk_commands)
  set(pending "duskveil")
  set(commands)
  set(leaves)
  while(pending)
    list(POP_FRONT pending command)
    string(REPLACE " " ";" words "${command}")
    list(POP_FRONT words)
    execute_process(COMMAND ${DUSKVEIL} ${words} --help
      OUTPUT_VARIABLE help ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "`${command} --help` failed (${status}): ${errors}")
    endif()
    duskveil_help_variable("${command}" variable)
    set(${variable} "${help}" PARENT_SCOPE)
    duskveil_listed_subcommands("${help}" subcommands)
    set(below)
    foreach(subcommand IN LISTS subcommands)
      list(APPEND below "${command} ${subcommand}")
    endforeach()
    if(NOT command STREQUAL "duskveil")
      list(APPEND commands "${command}")
      if(NOT below)
        list(APPEND leaves "${command}")
      endif()
    endif()
    list(PREPEND pending ${below})
  endwhile()
  set(DUSKVEIL_COMMANDS ${commands} PARENT_SCOPE)
  set(DUSKVEIL_LEAVES ${leaves} PARENT_SCOPE)
endfunction()
