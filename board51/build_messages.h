#pragma once
// What SDCC's tools print when a build fails (or warns), read into messages
// for the learner: each on the learner's own line, in the tool's own words,
// with a short explanation in Chinese of the mistakes learners make most.
//
// The tools and what they print:
//   sdcc      main.c:12: error 20: Undefined identifier 'count'
//             main.c:5: syntax error: token -> 'while' ; column 9
//             main.c:3: warning 85: in function f unreferenced function argument : 'a'
//             (a type error goes on with "from type …" and "  to type …")
//   sdcpp     main.c:1:19: fatal error: reg99.h: No such file or directory
//   sdas8051  main.asm:7: Error: <o> .org in REL area or directive / mnemonic error
//             ?ASxxxx-Warning in line 6 of main.asm
//                            large constant 0x12345 truncated to 16 bits
//   sdld      ?ASlink-Warning-Undefined Global '_delay' referenced by module 'main'
//             ?ASlink-Error-Could not get 200 consecutive bytes in internal RAM for area DSEG.
//             ?ASlink-Warning-Byte PCR relocation error (and a table after it)
// Both the native tools and their WebAssembly build in the browser print
// these, so one reader serves both.

#include <string_view>
#include <vector>

#include "board51/build_report.h"
#include "radixcore/bytetext.h"

namespace board51 {

// originalLine maps the lines of the text the tools read to the learner's
// lines (TranslateForSdcc's originalLine); empty: the same lines.
// sourceName, when given, is the file name the tools were given ("main.c"):
// a message naming another file (the assembler's main.asm made from a C
// file, a header) is then tied to no line of the learner's, and its text
// keeps the file and line it names. Without it every file is the learner's.
std::vector<BuildMessage> ParseBuildMessages(std::string_view output, const std::vector<int>& originalLine,
                                             std::string_view sourceName = {});

}  // namespace board51
