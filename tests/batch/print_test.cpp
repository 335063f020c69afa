// The hard copy of a network read back from its file: the same as the copy
// of the model it was written from, so a setting the file drops, or one
// the model's comparison misses, shows here as text.
#include "batch/print.h"

#include <gtest/gtest.h>

#include <string>

#include "model/model.h"
#include "store/network_file.h"
#include "store/round_trips.h"

namespace {

using namespace vespad;

TEST(Print, ANetworkReadBackFromItsFilePrintsAsItWasWritten) {
  for (const test::RoundTrip& c : test::round_trips()) {
    SCOPED_TRACE(c.name);
    Model back;
    std::string error;
    ASSERT_TRUE(store::parse_network(store::format_network(c.model), "net.toml", back, error))
        << error;
    EXPECT_EQ(print_text(back, "net.toml", "data"), print_text(c.model, "net.toml", "data"));
  }
}

}  // namespace
