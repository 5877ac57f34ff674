#include "mcs51/hex.h"

#include "radixcore/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using mcs51::ReadIntelHex;

// SDCC 4.2 on `#include <8051.h>` / `void main(void){P1=0x55;while(1);}`,
// packed by packihx, with the CRLF line ends of a Windows install. The
// records come out of address order.
const std::string kSdccBlink =
    ":03000000020006F5\r\n"
    ":03005F0002000399\r\n"
    ":0300030002006296\r\n"
    ":0500620075905580FEC1\r\n"
    ":06003500E478FFF6D8FD9F\r\n"
    ":100013007900E94400601B7A0090006B780175A0B9\r\n"
    ":1000230000E493F2A308B8000205A0D9F4DAF2754C\r\n"
    ":02003300A0FF2C\r\n"
    ":10003B007800E84400600A790175A000E4F309D860\r\n"
    ":10004B00FC7800E84400600C7900900001E4F0A318\r\n"
    ":04005B00D8FCD9FAFA\r\n"
    ":0D000600758107120067E5826003020003A8\r\n"
    ":04006700758200227C\r\n"
    ":00000001FF\r\n";
// The same program as SDCC's makebin lays it out: a reset vector jumping to
// 0x0006, and at 0x0062 MOV P1,#55h and SJMP $.
const char kSdccBlinkImage[] =
    "020006020062758107120067E58260030200037900E94400601B7A0090006B780175A000E493F2A308B8000205A0D9F4DA"
    "F275A0FFE478FFF6D8FD7800E84400600A790175A000E4F309D8FC7800E84400600C7900900001E4F0A3D8FCD9FA0200"
    "0375905580FE75820022";

// A data record at address, with its checksum.
std::string DataRecord(unsigned address, const std::vector<std::uint8_t>& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string record = ":";
  unsigned sum = 0;
  const auto put = [&](unsigned byte) {
    record += {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
    sum += byte;
  };
  put(static_cast<unsigned>(data.size()));
  put(address >> 8);
  put(address & 0xFF);
  put(0x00);
  for (std::uint8_t b : data) put(b);
  put((0x100 - (sum & 0xFF)) & 0xFF);
  return record + "\r\n";
}

std::uint8_t PatternAt(unsigned address) { return static_cast<std::uint8_t>(address * 7 + (address >> 8)); }

// Every address of the code space written with PatternAt, sixteen bytes a
// record, then blank lines up to size bytes, then the end record.
std::string Full64K(std::size_t size) {
  std::string file;
  for (unsigned address = 0; address < mcs51::kCodeSpace; address += 16) {
    std::vector<std::uint8_t> data;
    for (unsigned i = 0; i < 16; ++i) data.push_back(PatternAt(address + i));
    file += DataRecord(address, data);
  }
  const std::string end = ":00000001FF\r\n";
  if (file.size() + end.size() < size) file.append(size - file.size() - end.size(), '\n');
  return file + end;
}

std::string FullImageHex() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned address = 0; address < mcs51::kCodeSpace; ++address) {
    hex += {kDigits[PatternAt(address) >> 4], kDigits[PatternAt(address) & 0xF]};
  }
  return hex;
}

struct Span {
  unsigned address;
  std::string hex;  // the bytes from address on, two digits each
};

TEST(IntelHex, LoadsWhatToolchainsAndEditorsWrite) {
  struct Row {
    const char* name;
    std::string file;
    std::vector<Span> image;  // every byte written; the rest must read 0xFF
    std::size_t warnings = 0;
  };
  const Row rows[] = {
      {"sdcc_packihx_with_crlf", kSdccBlink, {{0x0000, kSdccBlinkImage}}},
      {"lower_case_lf_and_no_final_line_end", ":03004200ccddee24\n:00000001ff", {{0x0042, "CCDDEE"}}},
      {"extended_linear_address_zero",
       ":020000040000FA\r\n:0300300075905573\r\n:00000001FF\r\n",
       {{0x0030, "759055"}}},
      // Segments 0x0800 and 0x0F00 start at 0x8000 and 0xF000; segment 0
      // brings addresses back to the bottom.
      {"extended_segment_offsets_inside_64k",
       ":020000020800F4\n:02001000AABB89\n:020000020F00ED\n:020FFE001234AB\n:020000020000FC\n:0100050005F5\n"
       ":00000001FF\n",
       {{0x8010, "AABB"}, {0xFFFE, "1234"}, {0x0005, "05"}}},
      {"records_out_of_address_order",
       ":03010000010203F6\n:020000001011DD\n:0100800080FF\n:00000001FF\n",
       {{0x0100, "010203"}, {0x0000, "1011"}, {0x0080, "80"}}},
      {"record_ending_exactly_at_ffff", ":04FFFC00DEADBEEFC9\n:00000001FF\n", {{0xFFFC, "DEADBEEF"}}},
      {"start_addresses_stepped_over",
       ":0400000300000030C9\n:0400000500000030C7\n:0300300075905573\n:00000001FF\n",
       {{0x0030, "759055"}}},
      {"overlap_keeps_the_later_record",
       ":0400400001020304B2\n:03004200CCDDEE24\n:00000001FF\n",
       {{0x0040, "0102CCDDEE"}},
       1},
      {"blank_lines_trailing_blanks_and_junk_after_the_end",
       "\n  \r\n:0300300075905573  \t\r\n\n:00000001FF \r\nnot a record\0\x01\xFF"s,
       {{0x0030, "759055"}}},
      {"only_an_end_record", ":00000001FF\r\n", {}},
      {"byte_order_mark_and_cr_line_ends", "\xEF\xBB\xBF:0300300075905573\r:00000001FF\r", {{0x0030, "759055"}}},
      // DOS copies end a text with Ctrl-Z, here right after a last line
      // that has no line end.
      {"ctrl_z_after_the_end_record", ":0300300075905573\r\n:00000001FF\x1A", {{0x0030, "759055"}}},
      {"full_64k_padded_to_exactly_1_mb", Full64K(mcs51::kMaxHexFileBytes), {{0x0000, FullImageHex()}}},
  };
  ASSERT_EQ(Full64K(mcs51::kMaxHexFileBytes).size(), mcs51::kMaxHexFileBytes);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const mcs51::HexLoad load = ReadIntelHex(row.file);
    ASSERT_TRUE(load.ok) << Utf8FromGbk(load.message);
    ASSERT_NE(load.image, nullptr);
    EXPECT_EQ(load.message, "");
    EXPECT_EQ(load.line, 0);
    EXPECT_EQ(load.warnings.size(), row.warnings);

    std::vector<int> expected(mcs51::kCodeSpace, -1);
    std::size_t count = 0, end = 0;
    for (const Span& span : row.image) {
      for (std::size_t i = 0; i < span.hex.size() / 2; ++i) {
        expected[span.address + i] = std::stoi(span.hex.substr(2 * i, 2), nullptr, 16);
        ++count;
        end = std::max(end, span.address + i + 1);
      }
    }
    const mcs51::CodeImage& image = *load.image;
    EXPECT_EQ(image.byte_count, count);
    EXPECT_EQ(image.end_address, end);
    int wrong = 0;
    for (std::size_t address = 0; address < mcs51::kCodeSpace && wrong < 5; ++address) {
      const int want = expected[address] < 0 ? 0xFF : expected[address];
      if (image.bytes[address] != want || image.written[address] != (expected[address] >= 0)) {
        ADD_FAILURE() << "at " << std::hex << address << ": " << int{image.bytes[address]} << " written "
                      << image.written[address] << ", want " << want;
        ++wrong;
      }
    }
  }
}

std::string Warning(int later, int earlier, const char* address) {
  return "第 " + std::to_string(later) + " 行重写了第 " + std::to_string(earlier) + " 行写过的字节（自地址 " + address +
         " 起），以第 " + std::to_string(later) + " 行为准";
}

// A file with records over one another still loads, the later bytes
// winning, but says which lines clash and where.
TEST(IntelHex, WarnsOfEachPairOfOverlappingRecords) {
  const std::string end = ":00000001FF\r\n";
  std::string fifteen_at_zero;
  for (std::uint8_t i = 0; i < 15; ++i) fifteen_at_zero += DataRecord(0x0000, {i});
  std::vector<std::string> capped;
  for (int line = 2; line <= 11; ++line) capped.push_back(Warning(line, line - 1, "0x0000"));
  capped.push_back("另有 4 处重叠未一一列出");

  struct Row {
    const char* name;
    std::string file;
    std::vector<std::string> warnings;  // as UTF-8
  };
  const Row rows[] = {
      {"two_records", ":0400400001020304B2\n:03004200CCDDEE24\n" + end, {Warning(2, 1, "0x0042")}},
      {"records_side_by_side", DataRecord(0x0040, {1, 2, 3, 4}) + DataRecord(0x0044, {5, 6}) + end, {}},
      {"the_same_record_twice", DataRecord(0x0100, {1, 2}) + DataRecord(0x0100, {1, 2}) + end,
       {Warning(2, 1, "0x0100")}},
      // The third line writes over the first on both sides of the second.
      {"one_record_over_two",
       DataRecord(0x0040, {1, 2, 3, 4, 5, 6, 7, 8}) + DataRecord(0x0042, {9, 9}) +
           DataRecord(0x0041, {7, 7, 7, 7, 7, 7, 7, 7}) + end,
       {Warning(2, 1, "0x0042"), Warning(3, 1, "0x0041"), Warning(3, 2, "0x0042")}},
      // Lines count blank ones and address records; addresses are where
      // the bytes land.
      {"lines_and_addresses_as_the_file_has_them",
       "\r\n:020000020100FB\r\n" + DataRecord(0x0000, {1}) + ":020000020000FC\r\n\r\n" + DataRecord(0x1000, {2}) + end,
       {Warning(6, 3, "0x1000")}},
      {"ten_told_and_the_rest_counted", fifteen_at_zero + end, capped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const mcs51::HexLoad load = ReadIntelHex(row.file);
    ASSERT_TRUE(load.ok) << Utf8FromGbk(load.message);
    std::vector<std::string> warnings;
    for (const ByteText& warning : load.warnings) warnings.push_back(Utf8FromGbk(warning));
    EXPECT_EQ(warnings, row.warnings);
  }
}

// The most overlaps a file can hold: a megabyte of one-byte records, all
// at one address.
TEST(IntelHex, AMegabyteOfOverlapsIsCounted) {
  const std::string record = DataRecord(0x1234, {0x5A});
  const std::string end = ":00000001FF\r\n";
  const std::size_t records = (mcs51::kMaxHexFileBytes - end.size()) / record.size();
  std::string file;
  for (std::size_t i = 0; i < records; ++i) file += record;
  const mcs51::HexLoad load = ReadIntelHex(file + end);
  ASSERT_TRUE(load.ok) << Utf8FromGbk(load.message);
  EXPECT_EQ(load.image->byte_count, 1u);
  ASSERT_EQ(load.warnings.size(), mcs51::kMaxHexWarnings + 1);
  EXPECT_EQ(Utf8FromGbk(load.warnings.front()), Warning(2, 1, "0x1234"));
  EXPECT_EQ(Utf8FromGbk(load.warnings.back()),
            "另有 " + std::to_string(records - 1 - mcs51::kMaxHexWarnings) + " 处重叠未一一列出");
}

TEST(IntelHex, RefusesFaultyFilesNamingLineAndFault) {
  struct Row {
    const char* name;
    std::string file;
    int line;
    std::string names;  // in the message, as UTF-8
  };
  const Row rows[] = {
      {"bad_checksum_counts_blank_lines",
       "\r\n:0300300075905573\r\n:0100050005F6\r\n:00000001FF\r\n",
       3,
       "第 3 行：校验和错误（记录中为 F6，应为 F5）"},
      {"non_hex_letter", ":03003000759G5573\n:00000001FF\n", 1, "第 1 行：含有非十六进制字符“G”"},
      // Half of a two-byte character, or a space, shows by its value.
      {"full_width_digit", ":030030007590"s + "５"_gbk + "573\n:00000001FF\n", 1, "第 1 行：含有非十六进制字节 0xA3"},
      {"space_inside_record", ":03 00300075905573\n:00000001FF\n", 1, "第 1 行：含有非十六进制字节 0x20"},
      {"shorter_than_an_empty_record", ":00000001F\n", 1, "第 1 行：记录太短（至少应有 11 个字符，只有 10 个）"},
      {"shorter_than_its_length_byte",
       ":1000300075905573\n:00000001FF\n",
       1,
       "第 1 行：记录太短（应有 43 个字符，只有 17 个）"},
      {"longer_than_its_length_byte",
       ":0300300075905573\n:0100300075905573\n:00000001FF\n",
       2,
       "第 2 行：长度字节与记录不符（应有 13 个字符，实有 17 个）"},
      {"no_colon", ":0300300075905573\n0100050005F5\n:00000001FF\n", 2, "第 2 行：不以“:”开头"},
      {"blank_before_colon", " :00000001FF\n", 1, "第 1 行：不以“:”开头"},
      {"linear_address_past_64k", ":020000040001F9\n:0100000012ED\n:00000001FF\n", 2, "第 2 行：地址超出 64 KB"},
      {"segment_address_past_64k", ":020000021000EC\n:0100000012ED\n:00000001FF\n", 2, "第 2 行：地址超出 64 KB"},
      {"data_running_over_ffff", ":04FFFE0001020304F5\n:00000001FF\n", 1, "第 1 行：地址超出 64 KB"},
      {"unknown_record_type", ":00000006FA\n:00000001FF\n", 1, "第 1 行：未知的记录类型 06"},
      {"linear_address_of_one_byte", ":0100000400FB\n:00000001FF\n", 1, "第 1 行：类型 04 记录应有 2 个数据字节"},
      {"segment_address_of_three_bytes",
       ":03000002010203F5\n:00000001FF\n",
       1,
       "第 1 行：类型 02 记录应有 2 个数据字节"},
      {"no_end_record", ":0300300075905573\r\n", 0, "缺少结束记录（类型 01）"},
      {"empty", "", 0, "文件为空"},
      {"only_blanks", " \r\n\t\n\n", 0, "文件为空"},
      {"program_image", "\x02\x00\x06\x02\x00\x62\x75\x81"s, 0, "文件不是 Intel HEX 文本（含有二进制数据）"},
      {"nul_inside_a_record", ":03003000\0\x90\x55\x73\n:00000001FF\n"s, 0, "文件不是 Intel HEX 文本（含有二进制数据）"},
      // Binary bytes past the line that failed are not why it failed.
      {"fault_before_binary_bytes", ":0100050005F6\n\x00\x01"s, 1, "第 1 行：校验和错误"},
      {"one_byte_over_1_mb", Full64K(mcs51::kMaxHexFileBytes + 1), 0, "文件超过 1 MB"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const mcs51::HexLoad load = ReadIntelHex(row.file);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.image, nullptr) << "a refused file loads nothing";
    EXPECT_EQ(load.line, row.line);
    const std::string message = Utf8FromGbk(load.message);
    EXPECT_NE(message.find(row.names), std::string::npos) << message;
    // Whatever the file held, the message is clean GBK text.
    EXPECT_EQ(GbkFromUtf8(message), load.message);
    EXPECT_EQ(message.find('?'), std::string::npos) << message;
  }
}

}  // namespace
