// The tests' main: the product's name set as the programs set it, so that log lines, drive C:
// and menu entries are named as the installer names them.
#include <gtest/gtest.h>

#include "platform/core/product.h"

int main(int argc, char** argv) {
    aqx::SetProductName("aqx");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
