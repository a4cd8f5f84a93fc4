// The lists of SOLUC record numbers the import keeps per teacher, stored as runs: they must
// give back exactly the numbers added, in order, across the ends of runs. And the flat table
// its lookups go through, against a map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/lookup_indexes.hpp"

namespace thq::importer {
namespace {

TEST(RecordRuns, GiveBackTheNumbersAddedWhetherTheyStandTogetherOrApart) {
    const std::vector<std::vector<std::size_t>> cases = {
        {},
        {0},
        {0, 1, 2, 3},
        {5, 9},
        {3, 7, 8, 9, 20, 21, 40},
        {0, 2, 4, 6},
        {1, 2, 4294967293u, 4294967294u},
    };
    for (const auto& numbers : cases) {
        RecordRuns runs;
        for (std::size_t number : numbers) runs.add(number);
        std::vector<std::size_t> back;
        for (std::size_t number : runs) back.push_back(number);
        EXPECT_EQ(back, numbers) << ::testing::PrintToString(numbers);
    }
}

void findsWhatAMapFinds(TextIndex& index, const std::vector<std::string>& keys) {
    std::map<std::string, std::uint32_t> expected;
    std::uint32_t value = 0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& key : keys) {
            const std::uint32_t given = value++;
            const std::uint32_t kept = index.insert(key, given);
            const auto [at, added] = expected.try_emplace(key, given);
            EXPECT_EQ(kept, at->second) << key;
        }
    }
    EXPECT_EQ(index.size(), expected.size());
    for (const auto& [key, number] : expected) {
        const std::uint32_t* found = index.find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, number) << key;
    }
    for (const std::string absent : {"ABCDE", "  ", "\xD1", "b", "100000", "M1G1"}) {
        EXPECT_EQ(index.find(absent), nullptr) << absent;
    }
}

// Keys as SOLUC and the tables give them: empty, blank, one another's prefixes, beyond ASCII,
// joined pairs; many more than the table starts with, so that it grows several times (or
// with room made for some or all of them first), and each given twice (the first number
// stays). Every key finds its number; none other is found.
TEST(TextIndex, FindsWhatAMapFinds) {
    std::vector<std::string> keys = {"", " ", "A", "AB", "ABC", "ABCD", std::string("\xD1") + "A",
                                     "a"};
    for (int i = 0; i < 50000; ++i) {
        keys.push_back(std::to_string(i));
        keys.push_back(pairKey("M" + std::to_string(i % 97), "G" + std::to_string(i)));
    }
    for (const std::size_t room : {std::size_t{0}, std::size_t{1000}, keys.size()}) {
        SCOPED_TRACE(room);
        TextIndex index;
        index.reserve(room);
        findsWhatAMapFinds(index, keys);
    }
    EXPECT_EQ(TextIndex().find(""), nullptr);
}

}  // namespace
}  // namespace thq::importer
