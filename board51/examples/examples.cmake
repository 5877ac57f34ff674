# The board's built-in examples, built from source by SDCC when the board is
# built: no HEX file is kept in the tree.
#
# Interface, for a CMakeLists.txt that includes this file:
#   add_board51_examples(TARGET)
#     creates the STATIC library TARGET (linking radixcore) that implements
#     board51::Examples() of board51/examples.h. Each example's source and
#     the HEX text SDCC made of it are compiled into the library.
#   BOARD51_EXAMPLES_HEX_DIR
#     set by add_board51_examples in the caller's scope: the folder of the
#     built programs, NAME.hex (and the compiler's .map, .lst and .rst files
#     to read when a program misbehaves).
#
# SDCC (sdcc, sdas8051, sdld, packihx) runs on the build machine, in the
# native build and in the WebAssembly build alike: its output is text that
# only ends up inside a C++ source.
#
# Run with -P, this file is a build step of its own:
#   -DSTEP=pack -DPACKIHX=... -DIHX=... -DHEX=...
#     packs the linker's output into the HEX file;
#   -DSTEP=generate -DSOURCE_DIR=... -DHEX_DIR=... -DOUTPUT=...
#     writes the C++ source of the library from the sources and HEX files.

# The examples in the order of their buttons: source file | caption | crystal
# in Hz. The program is built from the source as C unless it ends in .asm.
set(_board51_examples
  "ex1_count.c|例1 秒计数|11059200"
  "ex2_scan.c|例2 动态扫描|11059200"
  "ex3_flow.asm|例3 流水灯|11059200"
  "ex4_keycount.c|例4 按键计数|11059200"
  "ex5_hello.c|例5 串口Hello|11059200"
  "ex6_hello_12mhz.c|例6 12MHz乱码|12000000")

# Splits one line of the table into <prefix>_FILE, _NAME (the file name
# without extension), _CAPTION and _CRYSTAL.
macro(_board51_example_fields entry prefix)
  string(REPLACE "|" ";" _fields "${entry}")
  list(GET _fields 0 ${prefix}_FILE)
  list(GET _fields 1 ${prefix}_CAPTION)
  list(GET _fields 2 ${prefix}_CRYSTAL)
  cmake_path(GET ${prefix}_FILE STEM ${prefix}_NAME)
endmacro()

# A file's bytes as the body of a C++ array of unsigned char, 16 a line.
function(_board51_byte_array file out)
  file(READ "${file}" hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "${file} is empty")
  endif()
  set(sixteen "................................")
  string(REGEX REPLACE "(${sixteen})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "([^\n]+)" "    \\1" hex "${hex}")
  string(REGEX REPLACE "\n$" "" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(STEP STREQUAL "pack")
    execute_process(COMMAND "${PACKIHX}" "${IHX}"
                    OUTPUT_FILE "${HEX}.tmp"
                    ERROR_VARIABLE packihx_messages
                    RESULT_VARIABLE packihx_result)
    if(NOT packihx_result EQUAL 0)
      message(FATAL_ERROR "packihx ${IHX}: ${packihx_messages}")
    endif()
    file(RENAME "${HEX}.tmp" "${HEX}")
  elseif(STEP STREQUAL "generate")
    set(EXAMPLE_ARRAYS "")
    set(EXAMPLE_ENTRIES "")
    foreach(entry IN LISTS _board51_examples)
      _board51_example_fields("${entry}" example)
      _board51_byte_array("${SOURCE_DIR}/${example_FILE}" source_bytes)
      _board51_byte_array("${HEX_DIR}/${example_NAME}.hex" hex_bytes)
      string(APPEND EXAMPLE_ARRAYS
        "// ${example_FILE}\n"
        "constexpr unsigned char k_${example_NAME}_source[] = {\n${source_bytes}\n};\n"
        "constexpr unsigned char k_${example_NAME}_hex[] = {\n${hex_bytes}\n};\n\n")
      string(APPEND EXAMPLE_ENTRIES
        "      {\"${example_CAPTION}\"_gbk, \"${example_FILE}\", EditorText(Bytes(k_${example_NAME}_source)),\n"
        "       std::string(Bytes(k_${example_NAME}_hex)), ${example_CRYSTAL}.0},\n")
    endforeach()
    configure_file("${CMAKE_CURRENT_LIST_DIR}/examples_data.cpp.in" "${OUTPUT}.tmp" @ONLY)
    file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  else()
    message(FATAL_ERROR "examples.cmake: unknown STEP '${STEP}'")
  endif()
  return()
endif()

find_program(SDCC_EXECUTABLE sdcc REQUIRED)
find_program(SDAS8051_EXECUTABLE sdas8051 REQUIRED)
find_program(SDLD_EXECUTABLE sdld REQUIRED)
find_program(PACKIHX_EXECUTABLE packihx REQUIRED)

set(_board51_examples_dir ${CMAKE_CURRENT_LIST_DIR})
set(_board51_examples_script ${CMAKE_CURRENT_LIST_FILE})
# The tree's root, from which "board51/examples.h" is included.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _board51_examples_root)
cmake_path(GET _board51_examples_root PARENT_PATH _board51_examples_root)

function(add_board51_examples target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/examples)
  file(MAKE_DIRECTORY ${dir})
  set(sources "")
  set(hex_files "")
  foreach(entry IN LISTS _board51_examples)
    _board51_example_fields("${entry}" example)
    set(source ${_board51_examples_dir}/${example_FILE})
    set(base ${dir}/${example_NAME})
    cmake_path(GET source EXTENSION LAST_ONLY extension)
    if(extension STREQUAL ".asm")
      # An assembly example places itself (.area CSEG (ABS,CODE), .org 0).
      set(build_commands
        COMMAND ${SDAS8051_EXECUTABLE} -plosgff -o ${base}.rel ${source}
        COMMAND ${SDLD_EXECUTABLE} -n -i -m -w -u -I 128 ${base}.ihx ${base}.rel)
    else()
      # A learner's example compiles without a warning.
      set(build_commands
        COMMAND ${SDCC_EXECUTABLE} -mmcs51 --model-small --iram-size 128 --Werror -o ${base}.ihx ${source})
    endif()
    add_custom_command(
      OUTPUT ${base}.hex
      BYPRODUCTS ${base}.ihx ${base}.map ${base}.rel ${base}.lst ${base}.rst ${base}.sym
                 ${base}.asm ${base}.lk ${base}.mem
      ${build_commands}
      COMMAND ${CMAKE_COMMAND} -DSTEP=pack -DPACKIHX=${PACKIHX_EXECUTABLE} -DIHX=${base}.ihx -DHEX=${base}.hex
              -P ${_board51_examples_script}
      DEPENDS ${source} ${_board51_examples_script}
      WORKING_DIRECTORY ${dir}
      COMMENT "Building board example ${example_FILE}"
      VERBATIM)
    list(APPEND sources ${source})
    list(APPEND hex_files ${base}.hex)
  endforeach()

  set(data ${CMAKE_CURRENT_BINARY_DIR}/examples_data.cpp)
  add_custom_command(
    OUTPUT ${data}
    COMMAND ${CMAKE_COMMAND} -DSTEP=generate -DSOURCE_DIR=${_board51_examples_dir} -DHEX_DIR=${dir}
            -DOUTPUT=${data} -P ${_board51_examples_script}
    DEPENDS ${sources} ${hex_files} ${_board51_examples_script} ${_board51_examples_dir}/examples_data.cpp.in
    COMMENT "Embedding the board examples"
    VERBATIM)

  add_library(${target} STATIC ${data})
  target_include_directories(${target} PUBLIC ${_board51_examples_root})
  target_link_libraries(${target} PUBLIC radixcore)
  set(BOARD51_EXAMPLES_HEX_DIR ${dir} PARENT_SCOPE)
endfunction()
