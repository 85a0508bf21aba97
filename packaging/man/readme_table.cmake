# Writes the README's table of commands, in Markdown, from the commands' own help texts (the
# ones the man page is made of): one row per command that takes no subcommand, with its
# operands and own options as its usage names them, the shared options it takes besides
# --log (which every command takes) and the first line of its help.
#   -DDUSKVEIL=<binary> -DOUTPUT=<table.md>
cmake_minimum_required(VERSION 3.25)
foreach(variable DUSKVEIL OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "readme_table.cmake needs -D${variable}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/help_walk.cmake)

# Text as Markdown shows it literally, inside a table's cell.
function(markdown_cell text result)
  string(REPLACE "\\" "\\\\" text "${text}")
  foreach(character "|" "*" "_" "`" "[" "]")
    string(REPLACE "${character}" "\\${character}" text "${text}")
  endforeach()
  string(REPLACE "<" "&lt;" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Text inside a code span of a table's cell: only the column bar needs its backslash.
function(markdown_code text result)
  string(REPLACE "|" "\\|" text "${text}")
  set(${result} "`${text}`" PARENT_SCOPE)
endfunction()

# One option line of a help ("  -n,--last N   Only the newest N events") as the usage would
# name it: "[--last N]", or without brackets when the option is required. Nothing for -h.
function(option_usage line result)
  set(${result} "" PARENT_SCOPE)
  if(NOT line MATCHES "^  (-[^ ]+)(.*)$" OR CMAKE_MATCH_1 STREQUAL "-h,--help")
    return()
  endif()
  set(names "${CMAKE_MATCH_1}")
  set(rest "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "^.*," "" name "${names}")
  # The value's name: the word after the option when it is in capitals ("N", "TEXT:{a,b}"),
  # without the validator CLI11 writes after a colon.
  if(rest MATCHES "^ ([A-Z][A-Z_]*)(:[^ ]*)?( |$)")
    string(APPEND name " ${CMAKE_MATCH_1}")
  endif()
  # REQUIRED stands before the description, which starts past CLI11's column of names.
  string(SUBSTRING "${line}" 0 32 names_column)
  if(names_column MATCHES " REQUIRED( |$)")
    set(${result} "${name}" PARENT_SCOPE)
  else()
    set(${result} "[${name}]" PARENT_SCOPE)
  endif()
endfunction()

# The row of one command: `duskveil log [--follow] ...` | `--root`, `--json` | What it does.
function(command_row command result)
  duskveil_help_variable("${command}" variable)
  string(REPLACE ";" "\\;" help "${${variable}}")
  string(REPLACE "\n" ";" lines "${help}")
  list(GET lines 0 description)
  set(usage "")
  set(own "")
  set(shared "")
  set(section "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Usage: (.*)$")
      string(REPLACE " [OPTIONS]" "" usage "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([A-Z][A-Za-z ]*)( \\(.*\\))?:$")
      set(section "${CMAKE_MATCH_1}")
    elseif(section STREQUAL "Options")
      option_usage("${line}" named)
      if(named)
        list(APPEND own "${named}")
      endif()
    elseif(section STREQUAL "Shared options" AND line MATCHES "^  (-[^ ]+)")
      if(NOT CMAKE_MATCH_1 STREQUAL "--log")
        markdown_code("${CMAKE_MATCH_1}" code)
        list(APPEND shared "${code}")
      endif()
    endif()
  endforeach()
  if(usage STREQUAL "")
    message(FATAL_ERROR "the help of `${command}` has no usage line")
  endif()
  list(JOIN own " " own_text)
  string(STRIP "${usage} ${own_text}" typed)
  markdown_code("${typed}" typed_cell)
  list(JOIN shared ", " shared_cell)
  markdown_cell("${description}" description_cell)
  set(${result} "| ${typed_cell} | ${shared_cell} | ${description_cell} |" PARENT_SCOPE)
endfunction()

duskveil_walk_commands()
set(table "| Command | Shared options | What it does |\n|---|---|---|\n")
foreach(command IN LISTS DUSKVEIL_LEAVES)
  command_row("${command}" row)
  string(APPEND table "${row}\n")
endforeach()
file(WRITE ${OUTPUT} "${table}")
