# 8051 programs the core is checked against, built from source with SDCC
# at build time (no hex file is kept in the tree).
#
# For each program NAME the build leaves in ${MCS51_PROGRAM_DIR}:
#   NAME.hex   the program, Intel hex
#   NAME.done  the address of its final `sjmp $` loop (label `_done`), as
#              one line of text such as 0x01a3
#   NAME.map, NAME.rst, NAME.lst  the linker's map and listings, to read
#              when a run disagrees
# and these variables say which programs there are:
#   MCS51_PROGRAMS       every program's NAME
#   MCS51_PROGRAMS_8052  those written for the 8052 (timer 2, upper RAM)
# ${MCS51_PROGRAM_DIR}/programs.inc has one line per program,
#   MCS51_PROGRAM(NAME, IS_8052)
# for a C++ test to #include with its own definition of the macro.
#
# Run with -P, this file is the step that ends each build: it packs the
# linker's hex and takes the end loop's address from the map.

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DPACKIHX=... -DIHX=... -DHEX=... -DMAP=... -DDONE=... -P programs.cmake
  execute_process(COMMAND "${PACKIHX}" "${IHX}"
                  OUTPUT_FILE "${HEX}.tmp"
                  ERROR_VARIABLE packihx_messages
                  RESULT_VARIABLE packihx_result)
  if(NOT packihx_result EQUAL 0)
    message(FATAL_ERROR "packihx ${IHX}: ${packihx_messages}")
  endif()
  file(RENAME "${HEX}.tmp" "${HEX}")

  # Both linkers' wide maps list a code symbol as `C:   0000ADDR  name ...`.
  file(STRINGS "${MAP}" done_lines REGEX "^C:[ \t]+[0-9A-Fa-f]+[ \t]+_done([ \t]|$)")
  list(LENGTH done_lines done_count)
  if(NOT done_count EQUAL 1)
    message(FATAL_ERROR "${MAP}: expected one global _done, found ${done_count}")
  endif()
  string(REGEX MATCH "^C:[ \t]+([0-9A-Fa-f]+)" unused "${done_lines}")
  math(EXPR done_address "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
  file(WRITE "${DONE}" "${done_address}\n")
  return()
endif()

find_program(SDCC_EXECUTABLE sdcc REQUIRED)
find_program(SDAS8051_EXECUTABLE sdas8051 REQUIRED)
find_program(SDLD_EXECUTABLE sdld REQUIRED)
find_program(PACKIHX_EXECUTABLE packihx REQUIRED)

set(MCS51_PROGRAM_DIR ${CMAKE_CURRENT_BINARY_DIR}/programs)
set(MCS51_PROGRAMS "")
set(MCS51_PROGRAMS_8052 "")
set(_mcs51_programs_source_dir ${CMAKE_CURRENT_LIST_DIR})
set(_mcs51_programs_script ${CMAKE_CURRENT_LIST_FILE})
set(_mcs51_programs_hex_files "")
set(_mcs51_programs_inc "")

# add_mcs51_program(NAME SOURCE [ASM] [MODEL8052])
# SOURCE is relative to this folder; a .asm source is assembled and linked
# on its own (it must place itself, e.g. .area CSEG (ABS,CODE) .org 0),
# anything else is compiled as C. ASM forces the assembler whatever the
# extension. MODEL8052 gives the program the 8052's 256 bytes of internal
# RAM; the others are held to the 8051's 128.
function(add_mcs51_program name source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "ASM;MODEL8052" "" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_mcs51_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(name IN_LIST MCS51_PROGRAMS)
    message(FATAL_ERROR "add_mcs51_program(${name}): defined twice")
  endif()
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${_mcs51_programs_source_dir})
  cmake_path(GET source EXTENSION LAST_ONLY extension)
  if(extension STREQUAL ".asm")
    set(arg_ASM TRUE)
  endif()

  set(dir ${MCS51_PROGRAM_DIR})
  set(base ${dir}/${name})
  if(arg_MODEL8052)
    set(iram_size 256)
  else()
    set(iram_size 128)
  endif()

  if(arg_ASM)
    set(build_commands
      COMMAND ${SDAS8051_EXECUTABLE} -plosgff -o ${base}.rel ${source}
      COMMAND ${SDLD_EXECUTABLE} -n -i -m -w -u -I ${iram_size} ${base}.ihx ${base}.rel)
  else()
    set(build_commands
      COMMAND ${SDCC_EXECUTABLE} -mmcs51 --model-small --iram-size ${iram_size}
              -o ${base}.ihx ${source})
  endif()

  add_custom_command(
    OUTPUT ${base}.hex ${base}.done
    BYPRODUCTS ${base}.ihx ${base}.map ${base}.rel ${base}.lst ${base}.rst ${base}.sym
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${build_commands}
    COMMAND ${CMAKE_COMMAND} -DPACKIHX=${PACKIHX_EXECUTABLE} -DIHX=${base}.ihx
            -DHEX=${base}.hex -DMAP=${base}.map -DDONE=${base}.done
            -P ${_mcs51_programs_script}
    DEPENDS ${source} ${_mcs51_programs_script}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Building 8051 program ${name}"
    VERBATIM)

  set(MCS51_PROGRAMS ${MCS51_PROGRAMS} ${name} PARENT_SCOPE)
  if(arg_MODEL8052)
    set(MCS51_PROGRAMS_8052 ${MCS51_PROGRAMS_8052} ${name} PARENT_SCOPE)
    set(is_8052 1)
  else()
    set(is_8052 0)
  endif()
  set(_mcs51_programs_hex_files ${_mcs51_programs_hex_files} ${base}.hex ${base}.done PARENT_SCOPE)
  set(_mcs51_programs_inc "${_mcs51_programs_inc}MCS51_PROGRAM(${name}, ${is_8052})\n" PARENT_SCOPE)
endfunction()

add_mcs51_program(arith arith.asm)
add_mcs51_program(bits bits.asm)
add_mcs51_program(bcd bcd.c)
add_mcs51_program(timer0_mode0 timer0_mode0.c)
add_mcs51_program(timer0_mode1 timer0_mode1.c)
add_mcs51_program(timer1_mode2 timer1_mode2.c)
add_mcs51_program(timer0_mode3 timer0_mode3.c)
add_mcs51_program(timer_irq timer_irq.c)
add_mcs51_program(serial_tx serial_tx.c)
add_mcs51_program(serial_tx_smod serial_tx_smod.c)
add_mcs51_program(serial_mode2 serial_mode2.asm)
add_mcs51_program(serial_mode0 serial_mode0.asm)
add_mcs51_program(serial_rx serial_rx.c)
add_mcs51_program(serial_irq serial_irq.c)
add_mcs51_program(int_priority int_priority.c)
add_mcs51_program(ext_int ext_int.asm)
add_mcs51_program(idle idle.asm)
add_mcs51_program(timer2 timer2.c MODEL8052)
add_mcs51_program(upper_ram upper_ram.asm MODEL8052)

file(GENERATE OUTPUT ${MCS51_PROGRAM_DIR}/programs.inc CONTENT "${_mcs51_programs_inc}")

add_custom_target(mcs51_programs ALL DEPENDS ${_mcs51_programs_hex_files})
