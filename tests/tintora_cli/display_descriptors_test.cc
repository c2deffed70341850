// A display scan closes each EDID file it reads: with as few descriptors as a tight
// `ulimit -n 24` leaves, forty connected displays are all still listed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

constexpr int kDisplays = 40;

// Lowers the descriptor limit of this process, and so of the runs it starts, for its lifetime.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    ok_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0;
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok_ = ok_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() {
    if (ok_) ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorLimit(const DescriptorLimit &) = delete;
  DescriptorLimit &operator=(const DescriptorLimit &) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

class DisplayDescriptors : public CliTest {};

TEST_F(DisplayDescriptors, FortyDisplaysAreListedWithTwentyFourDescriptors) {
  for (int i = 1; i <= kDisplays; ++i)
    connect_display("card0-DP-" + std::to_string(i), demo_edid());
  RunResult result;
  {
    const DescriptorLimit limit(24);
    ASSERT_TRUE(limit.ok());
    result = run({"monitors", "--json"});
  }
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Json list = parse_json(result.out);
  ASSERT_TRUE(list && json_is_array(list.get())) << result.out;
  EXPECT_EQ(json_array_size(list.get()), static_cast<size_t>(kDisplays)) << result.err;
}

}  // namespace
}  // namespace tintora::test::cli
