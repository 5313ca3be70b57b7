// The column byte code: exact bytes at every class boundary, the fatal gap, the decoder's extra
// forms, and random round trips.
#include "engine/core/column_code.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using qov::ColIndex;
using qov::IntBuild;

// Returns exactly the bytes written. items receives the number of coded units, which the decoder
// needs because the bytes carry no end mark.
std::vector<std::uint8_t> encode(const std::vector<ColIndex>& positions, std::int32_t& items) {
  std::vector<std::uint8_t> out(qov::code_bytes_bound(positions.size()) + 1);
  const auto n = qov::encode_columns<IntBuild>(positions, out.data(), items);
  out.resize(n);
  return out;
}

// decode_columns is told no capacity, so the buffer is made larger than the s columns expected;
// the returned count then trims it.
std::vector<ColIndex> decode(const std::vector<std::uint8_t>& code, std::int32_t items,
                             std::size_t s) {
  std::vector<ColIndex> out(s + 256);
  out.resize(qov::decode_columns(code.data(), items, out.data()));
  return out;
}

// n positions make n - 1 steps of one, so consecutive(128) is a run of 127.
std::vector<ColIndex> consecutive(ColIndex n) {
  std::vector<ColIndex> v(n);
  for (ColIndex i = 0; i < n; ++i)
    v[i] = i;
  return v;
}

TEST(ColumnCode, WritesTheExpectedBytes) {
  struct Case {
    const char* name;
    std::vector<ColIndex> positions;
    std::vector<std::uint8_t> bytes;
    std::int32_t items;
  };
  // Column 0 is implied, so one term gives no bytes. A byte 0x80 + k is a run of k: {0, 1, 2, 5}
  // gives 0x82, then the gap 3. A run stops at 126, as 0xFF introduces long gaps. 65279 is 0xFEFF
  // and fits two bytes; 65280 is 0xFF00, whose high byte would look like the second 0xFF of the
  // three-byte form, so it takes that form.
  const std::vector<Case> cases = {
      {"run then gap", {0, 1, 2, 5}, {0x82, 0x03}, 2},
      {"one term", {0}, {}, 0},
      {"single step", {0, 1}, {0x01}, 1},
      {"127 consecutive", consecutive(128), {0xFE, 0x01}, 2},
      {"126 consecutive", consecutive(127), {0xFE}, 1},
      {"gap 125", {0, 125}, {0x7D}, 1},
      {"gap 126", {0, 126}, {0xFF, 0x00, 0x7E}, 1},
      {"gap 65279", {0, 65279}, {0xFF, 0xFE, 0xFF}, 1},
      {"gap 65280", {0, 65280}, {0xFF, 0xFF, 0x00, 0xFF, 0x00}, 1},
      {"gap 2^24-1", {0, (1u << 24) - 1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"gap then run", {0, 2, 3, 4}, {0x02, 0x82}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from -1 shows that the encoder sets items even when it writes no bytes.
    std::int32_t items = -1;
    EXPECT_EQ(encode(c.positions, items), c.bytes);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(decode(c.bytes, c.items, c.positions.size()), c.positions);
  }
}

TEST(ColumnCode, GapOf2To24IsFatal) {
  // The gap is counted from column 1, so it is exactly 2^24, one more than three bytes can hold.
  const auto r = olvex::call_direct([] {
    std::int32_t items = 0;
    (void)encode({0, 1, 1 + (1u << 24)}, items);
  });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Very long jump not implemented [MSG2] !\n");
}

TEST(ColumnCode, DecoderAcceptsTheFormsTheEncoderNeverWrites) {
  // 0x7E and 0x7F are gaps; 0x80 and 0x81 runs of 0 and 1 columns.
  const std::vector<std::uint8_t> code = {0x7E, 0x80, 0x7F, 0x81};
  // Traced: 0, then +126 gives 126, the empty run adds nothing, +127 gives 253, and the run of one
  // gives 254.
  EXPECT_EQ(decode(code, 4, 4), (std::vector<ColIndex>{0, 126, 253, 254}));
}

// The decoder's loop taken one byte, one column at a time.
std::vector<ColIndex> plain_decode(const std::vector<std::uint8_t>& code, std::int32_t items) {
  std::vector<ColIndex> out = {0};
  ColIndex cursor = 0;
  std::size_t at = 0;
  for (std::int32_t it = 0; it < items; ++it) {
    const std::uint8_t b = code[at++];
    if (b < 0x80) {
      out.push_back(cursor += b);
    } else if (b != 0xFF) {
      for (unsigned t = 0; t < b - 0x80u; ++t)
        out.push_back(++cursor);
    } else if (code[at] != 0xFF) {
      // The two bytes are high byte first: 0xFF 0x01 0x00 advances by 256.
      out.push_back(cursor += (ColIndex{code[at]} << 8) | code[at + 1]);
      at += 2;
    } else {
      // code[at] is the second 0xFF, so the gap lies in the three bytes after it and four bytes
      // are skipped in all.
      out.push_back(cursor +=
                    (ColIndex{code[at + 1]} << 16) | (ColIndex{code[at + 2]} << 8) | code[at + 3]);
      at += 4;
    }
  }
  return out;
}

TEST(ColumnCode, RunsOfEveryLengthMatchThePlainDecoder) {
  // The run path takes two columns at a step: every length, even and odd, between gaps and
  // back to back.
  for (unsigned r = 0x80; r < 0xFF; ++r) {
    SCOPED_TRACE(r);
    const auto b = static_cast<std::uint8_t>(r);
    const std::vector<std::vector<std::uint8_t>> codes = {
        {0x03, b, 0x05}, {b}, {b, b}, {b, 0xFF, 0x01, 0x00, b}};
    // An item is a unit, not a byte: the gap 0xFF 0x01 0x00 counts once, so the last code has
    // three items in five bytes.
    const std::vector<std::int32_t> items = {3, 1, 2, 3};
    for (std::size_t c = 0; c < codes.size(); ++c)
      EXPECT_EQ(decode(codes[c], items[c], 1024), plain_decode(codes[c], items[c]));
  }
}

TEST(ColumnCode, CompressCodesInTheCurrentZone) {
  qov::make_slot_tables<IntBuild>();
  qov::Mark mark;
  qov::save_gc_state<IntBuild>(mark);
  std::int32_t items = 0;
  std::uint32_t bytes = 0;
  const std::vector<ColIndex> positions = {0, 1, 2, 300, 70000};
  const std::uint8_t* code = qov::compress_lzw<IntBuild>(positions, items, bytes);
  EXPECT_EQ(items, 3);
  // The steps are a run of two (one byte), a gap of 298 (three bytes) and a gap of 69700 (five
  // bytes).
  EXPECT_EQ(bytes, 1u + 3u + 5u);
  EXPECT_EQ(decode(std::vector<std::uint8_t>(code, code + bytes), items, 5), positions);
  // The code lies in the zone that this call rolls back, so it is copied and decoded beforehand.
  qov::restore_gc_state<IntBuild>(mark);
}

TEST(ColumnCode, CompressHasRoomForCodesOfLongGapsOnly) {
  // 20 gaps of five bytes each: 100 bytes, more than four bytes a term.
  qov::make_slot_tables<IntBuild>();
  qov::Mark mark;
  qov::save_gc_state<IntBuild>(mark);
  std::vector<ColIndex> positions = {0};
  // 70000 is above 65279, the largest gap of the three-byte class, so each step costs five bytes.
  for (int t = 0; t < 20; ++t)
    positions.push_back(positions.back() + 70000);
  std::int32_t items = 0;
  std::uint32_t bytes = 0;
  const std::uint8_t* code = qov::compress_lzw<IntBuild>(positions, items, bytes);
  EXPECT_EQ(items, 20);
  EXPECT_EQ(bytes, 100u);
  EXPECT_EQ(decode(std::vector<std::uint8_t>(code, code + bytes), items, positions.size()),
            positions);
  qov::restore_gc_state<IntBuild>(mark);
}

TEST(ColumnCodeProperty, RandomPatternsRoundTrip) {
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  // Gaps drawn around every class boundary, runs of every length.
  const std::vector<ColIndex> edges = {
      1, 2, 124, 125, 126, 127, 65278, 65279, 65280, 65281, (1u << 24) - 2, (1u << 24) - 1};
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<ColIndex> positions = {0};
    const int terms = 1 + static_cast<int>(gen() % 300);
    // A run can carry the list past terms, so the checks below use positions.size() and not terms.
    while (static_cast<int>(positions.size()) < terms) {
      const unsigned kind = gen() % 4;
      if (kind == 0) { // a run
        const unsigned run = 1 + gen() % 260;
        // Once the last position has reached 2^30 a run adds nothing, and only the other kinds
        // still lengthen the list.
        for (unsigned t = 0; t < run && positions.back() < (1u << 30); ++t)
          positions.push_back(positions.back() + 1);
      } else if (kind == 1) {
        positions.push_back(positions.back() + edges[gen() % edges.size()]);
      } else {
        positions.push_back(positions.back() + 1 + gen() % 200);
      }
    }
    std::int32_t items = 0;
    const auto code = encode(positions, items);
    // encode allocates one byte more than the bound, so an encoder that overruns it by one is
    // caught here.
    ASSERT_LE(code.size(), qov::code_bytes_bound(positions.size()));
    ASSERT_EQ(decode(code, items, positions.size()), positions) << "trial " << trial;
  }
}

} // namespace
