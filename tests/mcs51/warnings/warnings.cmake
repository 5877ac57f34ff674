# Learners' programs with the typical mistakes the teaching warnings name,
# each beside the same program put right, built from source with SDCC at
# build time. They are not held to the reference simulator: a program that
# runs away or loses its stack is not worth comparing step by step.
#
# For each program NAME the build leaves in ${MCS51_WARNING_DIR}:
#   NAME.hex   the program, Intel hex
#   NAME.map   the linker's map, where the test finds the address of the
#              instruction a warning should name (a global label `_bug` in
#              the assembly programs, a function or start-up symbol in C)
#   NAME.rst, NAME.lst  the listings, to read when a warning disagrees
#
# Run with -P, this file packs the linker's output into the hex file.

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DPACKIHX=... -DIHX=... -DHEX=... -P warnings.cmake
  execute_process(COMMAND "${PACKIHX}" "${IHX}"
                  OUTPUT_FILE "${HEX}.tmp"
                  ERROR_VARIABLE packihx_messages
                  RESULT_VARIABLE packihx_result)
  if(NOT packihx_result EQUAL 0)
    message(FATAL_ERROR "packihx ${IHX}: ${packihx_messages}")
  endif()
  file(RENAME "${HEX}.tmp" "${HEX}")
  return()
endif()

find_program(SDCC_EXECUTABLE sdcc REQUIRED)
find_program(SDAS8051_EXECUTABLE sdas8051 REQUIRED)
find_program(SDLD_EXECUTABLE sdld REQUIRED)
find_program(PACKIHX_EXECUTABLE packihx REQUIRED)

set(MCS51_WARNING_DIR ${CMAKE_CURRENT_BINARY_DIR}/warnings)
set(_mcs51_warning_source_dir ${CMAKE_CURRENT_LIST_DIR})
set(_mcs51_warning_script ${CMAKE_CURRENT_LIST_FILE})
set(_mcs51_warning_outputs "")

# add_mcs51_warning_program(NAME SOURCE [IRAM_SIZE 128|256])
# SOURCE is relative to this folder: .asm is assembled and linked on its
# own (it places itself with .area CSEG (ABS,CODE)), anything else is
# compiled as C. IRAM_SIZE is passed to the linker or SDCC; without it a C
# program gets SDCC's own default, 256 bytes, as a learner's build does,
# and an assembly program 128.
function(add_mcs51_warning_program name source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "IRAM_SIZE" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_mcs51_warning_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${_mcs51_warning_source_dir})
  cmake_path(GET source EXTENSION LAST_ONLY extension)
  set(dir ${MCS51_WARNING_DIR})
  set(base ${dir}/${name})
  # SDCC leaves its listings in the folder it runs in.
  file(MAKE_DIRECTORY ${dir})
  if(extension STREQUAL ".asm")
    if(NOT arg_IRAM_SIZE)
      set(arg_IRAM_SIZE 128)
    endif()
    set(build_commands
      COMMAND ${SDAS8051_EXECUTABLE} -plosgff -o ${base}.rel ${source}
      COMMAND ${SDLD_EXECUTABLE} -n -i -m -w -u -I ${arg_IRAM_SIZE} ${base}.ihx ${base}.rel)
  else()
    set(iram_option "")
    if(arg_IRAM_SIZE)
      set(iram_option --iram-size ${arg_IRAM_SIZE})
    endif()
    set(build_commands
      COMMAND ${SDCC_EXECUTABLE} -mmcs51 --model-small ${iram_option} -o ${base}.ihx ${source})
  endif()
  add_custom_command(
    OUTPUT ${base}.hex
    BYPRODUCTS ${base}.ihx ${base}.map ${base}.rel ${base}.lst ${base}.rst ${base}.sym
               ${base}.asm ${base}.lk ${base}.mem
    ${build_commands}
    COMMAND ${CMAKE_COMMAND} -DPACKIHX=${PACKIHX_EXECUTABLE} -DIHX=${base}.ihx -DHEX=${base}.hex
            -P ${_mcs51_warning_script}
    DEPENDS ${source} ${_mcs51_warning_script}
    WORKING_DIRECTORY ${dir}
    COMMENT "Building 8051 program ${name} (teaching warnings)"
    VERBATIM)
  set(_mcs51_warning_outputs ${_mcs51_warning_outputs} ${base}.hex PARENT_SCOPE)
endfunction()

foreach(name context runaway missing_ram ret_in_isr sbuf_busy stack)
  add_mcs51_warning_program(${name}_bug ${name}_bug.asm)
  add_mcs51_warning_program(${name}_ok ${name}_ok.asm)
endforeach()
add_mcs51_warning_program(context_counter_ok context_counter_ok.asm)
# The C learner's program that needs the upper 128 bytes, built as SDCC
# builds it by default; put right, and built for the 8051's 128 bytes; and
# the program put right but built by default, which runs on the 8051.
add_mcs51_warning_program(missing_ram_c_bug missing_ram_c_bug.c)
add_mcs51_warning_program(missing_ram_c_ok missing_ram_c_ok.c IRAM_SIZE 128)
add_mcs51_warning_program(missing_ram_c_ok_iram256 missing_ram_c_ok.c)
add_mcs51_warning_program(stack_c_bug stack_c_bug.c)
add_mcs51_warning_program(main_returns_c main_returns_c.c)

add_custom_target(mcs51_warning_programs ALL DEPENDS ${_mcs51_warning_outputs})
