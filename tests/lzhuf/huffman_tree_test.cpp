// The adaptive tree at its extremes: codes deeper than 16 levels.
#include "lzhuf/huffman_tree.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "lzhuf/symbol_code.h"

namespace {

using namespace aqx::lzhuf;

struct Tables {
    Tables() { AllocateWorkingTables(); }
    ~Tables() { FreeWorkingTables(); }
};

struct CountWriteErrors {
    int* count;
    void operator()() const { ++*count; }
};

// Match lengths 3 to 11 counted in a Fibonacci-like progression from 177 and 315: the
// leaves nobody used end up 18 levels down, with the root still below 0x8000.
void GrowADeepTree(HuffmanTree& tree) {
    tree.Start();
    unsigned count = 177;
    unsigned next = 315;
    unsigned total = kSymbols;
    for (int symbol = 256; total + count < 32000; ++symbol) {
        for (unsigned n = 0; n < count; ++n)
            tree.Update(symbol);
        total += count;
        unsigned after = count + next;
        count = next;
        next = after;
    }
}

TEST(HuffmanTreeTest, CodesDeeperThan16BitsAreWrittenWhole) {
    Tables tables;
    HuffmanTree tree(GetWorkingTables());
    GrowADeepTree(tree);
    int deepest = 0;
    int expectedBits = 0;
    for (int symbol = 0; symbol < kSymbols; ++symbol) {
        deepest = std::max(deepest, tree.DepthOf(symbol));
        expectedBits += tree.DepthOf(symbol);
    }
    ASSERT_GT(deepest, 16);

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    int errors = 0;
    BitWriter<CountWriteErrors> writer(stream, CountWriteErrors{&errors});
    for (int symbol = 0; symbol < kSymbols; ++symbol)
        WriteSymbol(writer, tree, symbol);
    writer.Finish();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(std::ftell(stream), (expectedBits + 7) / 8);

    std::rewind(stream);
    BitReader reader(stream);
    for (int symbol = 0; symbol < kSymbols; ++symbol)
        EXPECT_EQ(ReadSymbol(reader, tree), symbol);
    EXPECT_FALSE(reader.PassedEnd());
    std::fclose(stream);
}

TEST(HuffmanTreeTest, TheTreeStaysSortedThroughRebuilds) {
    Tables tables;
    HuffmanTree tree(GetWorkingTables());
    tree.Start();
    // 0x8000 at the root forces a rebuild; several of them halve the counts again and again.
    for (int step = 0; step < 200000; ++step)
        tree.Update(step % 7 == 0 ? 256 + step % 58 : step % 40);
    for (int node = 0; node + 1 < kNodes; ++node)
        ASSERT_LE(tree.FrequencyOf(node), tree.FrequencyOf(node + 1));
    EXPECT_LE(tree.FrequencyOf(kRoot), kRebuildFrequency);
    for (int symbol = 0; symbol < kSymbols; ++symbol) {
        int leaf = tree.LeafOf(symbol);
        EXPECT_EQ(tree.ChildLinkOf(leaf), symbol + kNodes);
    }
}

}  // namespace
