// The test programs' main on Windows. The tests run under wine, whose teardown of a finished
// process now and then crashes after every test has passed and said so (about one program in
// a thousand, in programs whose tests touch nothing in common); the crash then counts as the
// test's failure. Once the results are written out, the program ends with them at once,
// without the teardown. On Linux the programs end normally, destructors and leak checks
// included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(result);
}
