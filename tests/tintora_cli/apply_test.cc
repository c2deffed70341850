// tintora apply, apply --clear, apply --watch and verify on an X server of the test's own
// (Xvfb, started with -noreset so that the properties stay between the clients). The
// output gets an EDID property by a small xcb helper; ArgyllCMS makes the calibration curves
// (synthcal, iccvcgt) and reads the video card's ramps back (dispwin), so the ramps are
// checked against a reading made independently of the code under test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "cli_fixture.hh"
#include "common/process.hh"
#include "tintora_edid/edid_test_support.hh"

namespace tintora::test::cli {
namespace {

#ifdef TINTORA_X_PROPERTY_PATH
constexpr const char *kOutput = "screen";  // Xvfb's one RandR output

// The rows of an ArgyllCMS .cal file: input level, then red, green and blue, each 0..1.
using CalRows = std::vector<std::array<double, 4>>;

CalRows read_cal(const std::string &text) {
  CalRows rows;
  std::istringstream in(text);
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (line.starts_with("BEGIN_DATA") && !line.starts_with("BEGIN_DATA_FORMAT")) {
      data = true;
    } else if (line.starts_with("END_DATA") && !line.starts_with("END_DATA_FORMAT")) {
      data = false;
    } else if (data) {
      std::array<double, 4> row{};
      std::istringstream values(line);
      values >> row[0] >> row[1] >> row[2] >> row[3];
      if (values) rows.push_back(row);
    }
  }
  return rows;
}

// The greatest difference between the channels of two tables of the same levels.
double greatest_difference(const CalRows &a, const CalRows &b) {
  if (a.size() != b.size() || a.empty()) return INFINITY;
  double most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t channel = 1; channel < 4; ++channel)
      most = std::max(most, std::fabs(a[i][channel] - b[i][channel]));
  return most;
}

CalRows linear_rows(size_t size) {
  CalRows rows;
  for (size_t i = 0; i < size; ++i) {
    const double level = static_cast<double>(i) / static_cast<double>(size - 1);
    rows.push_back({level, level, level, level});
  }
  return rows;
}

// A profile's bytes without its creation time and the profile ID that hashes it, so that two
// profiles made a moment apart of the same data compare equal.
std::string without_creation_time(std::string profile) {
  if (profile.size() >= 100) {
    std::fill(profile.begin() + 24, profile.begin() + 36, '\0');
    std::fill(profile.begin() + 84, profile.begin() + 100, '\0');
  }
  return profile;
}

class XServer : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (*TINTORA_X_MISSING) {
      if (TINTORA_X_REQUIRED) {
        FAIL() << "the X tests need " << TINTORA_X_MISSING;
      }
      GTEST_SKIP() << "the X tests need " << TINTORA_X_MISSING;
    }
    start_server();
    edid_file_ = scratch("display.edid");
    const std::string shared = shared_edid("004073cb9d3e.bin");
    write_file(edid_file_, shared.empty() ? demo_edid() : shared);
  }

  void TearDown() override { stop_server(); }

  std::vector<std::string> environment() const override {
    std::vector<std::string> env = CliTest::environment();
    env.push_back("DISPLAY=" + display_);
    return env;
  }

  // Starts Xvfb on a display number it picks itself (-displayfd), so that tests running in
  // parallel never meet; it ends with the test, or with the test program if that dies.
  void start_server(const std::vector<std::string> &options = {}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string log = scratch("xvfb.log");
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(ready[0]);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      std::vector<std::string> words = {"Xvfb",     "-displayfd", std::to_string(ready[1]),
                                        "-noreset", "-nolisten",  "tcp",
                                        "-screen",  "0",          "1024x768x24"};
      words.insert(words.end(), options.begin(), options.end());
      std::vector<char *> argv;
      for (std::string &word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execvp("Xvfb", argv.data());
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd descriptor{ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&descriptor, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << read_file(log);
    display_ = ":" + number;
  }

  void stop_server() {
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
    server_ = -1;
  }

  // Runs a shell command against the test's X server, in the environment tintora runs in
  // (so ArgyllCMS finds the same XDG directories); its standard output, or none when it fails.
  std::optional<std::string> x(const std::string &command) const {
    ProcessSetup process;
    process.argv = {"/bin/sh", "-c", command};
    process.overrides = environment();
    process.output = scratch("x.out");
    process.error = scratch("x.log");  // the last command's, which x_ok shows
    if (run_process(process) != 0) return std::nullopt;
    return read_file(process.output);
  }

  void x_ok(const std::string &command) const {
    ASSERT_TRUE(x(command)) << command << ": " << read_file(scratch("x.log"));
  }

  std::optional<std::string> root_atom(const std::string &name) const {
    return x(std::string(TINTORA_X_PROPERTY_PATH) + " get root " + name);
  }
  std::optional<std::string> output_profile() const {
    return x(std::string(TINTORA_X_PROPERTY_PATH) + " get " + kOutput + " _ICC_PROFILE");
  }

  // Gives the output its EDID and registers the display with the profile at path.
  void register_display(const std::string &profile) {
    x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
    RunResult added = run({"add-monitor", edid_file_});
    ASSERT_EQ(added.exit_code, 0) << added.err;
    RunResult assigned = run({"assign", "0", "--install", profile, "--force"});
    ASSERT_EQ(assigned.exit_code, 0) << assigned.err;
  }

  // Every file below the run's home and XDG directories (the databases, the ICC folders, a
  // cache), with its contents.
  std::map<std::string, std::string> stored_files() const {
    std::map<std::string, std::string> files;
    for (const std::string &root : {home_, config_home_, config_dirs_, data_home_, data_dirs_}) {
      if (!std::filesystem::exists(root)) continue;
      for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path());
    }
    return files;
  }

  // A display profile with ArgyllCMS's calibration curves made by synthcal from its options;
  // cal_ holds the curves as synthcal wrote them.
  std::string calibrated_profile(const std::string &name, const std::string &curves) {
    const std::string base = scratch(name + "-base.icc");
    const std::string cal = scratch(name);
    const std::string profile = scratch(name + ".icc");
    ProcessSetup v2_profile;
    v2_profile.argv = {TINTORA_V2_PROFILE_PATH, base};
    EXPECT_EQ(run_process(v2_profile), 0);
    x_ok("synthcal " + curves + " " + cal);
    x_ok("iccvcgt -i " + base + " " + cal + ".cal " + profile);
    cal_ = read_cal(read_file(cal + ".cal"));
    return profile;
  }

  // The CRTC's ramps as ArgyllCMS reads them.
  CalRows live_ramps() const {
    const std::string file = scratch("live.cal");
    std::filesystem::remove(file);
    if (!x("dispwin -d1 -s " + file)) return {};
    return read_cal(read_file(file));
  }

  // One step of the 256-entry ramps that Xvfb's CRTC has.
  static constexpr double kStep = 1.0 / 255.0;

  std::string display_;
  pid_t server_ = -1;
  std::string edid_file_;
  CalRows cal_;
};

TEST_F(XServer, ApplySetsTheAtomsThePropertyAndTheRampsArgyllReads) {
  const std::string profile = calibrated_profile("warm", "-p 0.8,1.0,1.25 -s 0.9,1.0,0.95");
  register_display(profile);
  const std::string installed = user_icc_dir() + "/warm.icc";
  for (int round = 0; round < 2; ++round) {  // applying again changes nothing
    const RunResult applied = run({"apply"});
    ASSERT_EQ(applied.exit_code, 0) << applied.err;
    EXPECT_EQ(applied.out, std::string(kOutput) + "\t" + installed + "\tcalibration loaded\n");
    EXPECT_EQ(output_profile(), read_file(profile));
    EXPECT_EQ(root_atom("_ICC_PROFILE"), read_file(profile));
    EXPECT_EQ(root_atom("_ICC_PROFILE_IN_X_VERSION"), "0.4");
    EXPECT_FALSE(root_atom("_ICC_PROFILE_1"));
    EXPECT_FALSE(root_atom("_ICC_PROFILE_0"));
    EXPECT_LE(greatest_difference(live_ramps(), cal_), kStep);
    EXPECT_EQ(run({"verify"}).exit_code, 0);
  }
  const std::string types = x("xprop -root _ICC_PROFILE_IN_X_VERSION _ICC_PROFILE").value_or("");
  EXPECT_NE(types.find("_ICC_PROFILE_IN_X_VERSION(STRING) = \"0.4\""), std::string::npos) << types;
  EXPECT_NE(types.find("_ICC_PROFILE(CARDINAL) = 0, 0,"), std::string::npos) << types;
}

TEST_F(XServer, VerifyTellsAChangedRampAndAgreesWithArgyllsLoading) {
  const std::string profile = calibrated_profile("cool", "-p 1.2,1.0,0.8");
  register_display(profile);
  ASSERT_EQ(run({"apply"}).exit_code, 0);
  ASSERT_EQ(run({"verify"}).exit_code, 0);

  x_ok(std::string("xrandr --output ") + kOutput + " --gamma 0.8:0.8:0.8");
  const RunResult clobbered = run({"verify"});
  EXPECT_EQ(clobbered.exit_code, 1);
  EXPECT_NE(clobbered.out.find("gamma ramps are not the calibration"), std::string::npos)
      << clobbered.out;

  // ArgyllCMS loading the same profile's curves is what apply loads, within a step.
  x_ok("dispwin -d1 " + profile);
  const RunResult reloaded = run({"verify"});
  EXPECT_EQ(reloaded.exit_code, 0) << reloaded.out << reloaded.err;
}

TEST_F(XServer, ClearRemovesTheAtomsAndLoadsLinearRamps) {
  register_display(calibrated_profile("warm", "-p 0.7,0.8,0.9"));
  // Nothing to remove yet: clearing still succeeds.
  const RunResult fresh = run({"apply", "--clear"});
  EXPECT_EQ(fresh.exit_code, 0) << fresh.err;
  ASSERT_EQ(run({"apply"}).exit_code, 0);
  const RunResult cleared = run({"apply", "--clear"});
  ASSERT_EQ(cleared.exit_code, 0) << cleared.err;
  EXPECT_EQ(cleared.out, std::string(kOutput) + "\tcleared\n");
  EXPECT_FALSE(output_profile());
  EXPECT_FALSE(root_atom("_ICC_PROFILE"));
  EXPECT_FALSE(root_atom("_ICC_PROFILE_IN_X_VERSION"));
  EXPECT_LE(greatest_difference(live_ramps(), linear_rows(256)), kStep);
  EXPECT_EQ(run({"verify"}).exit_code, 1);
}

// A profile larger than one request carries is written whole, in parts, and read back whole.
TEST_F(XServer, ALargeProfileReachesThePropertiesWhole) {
  const std::string base = scratch("large-base.icc");
  const std::string profile = scratch("large.icc");
  ProcessSetup v2_profile;
  v2_profile.argv = {TINTORA_V2_PROFILE_PATH, base, "3000000"};
  ASSERT_EQ(run_process(v2_profile), 0);
  x_ok("synthcal -p 0.9,0.9,0.9 " + scratch("large"));
  x_ok("iccvcgt -i " + base + " " + scratch("large.cal") + " " + profile);
  register_display(profile);
  const RunResult applied = run({"apply"});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  const std::string bytes = read_file(profile);
  ASSERT_GT(bytes.size(), 3000000u);
  EXPECT_TRUE(output_profile() == bytes);
  EXPECT_TRUE(root_atom("_ICC_PROFILE") == bytes);
  EXPECT_EQ(run({"verify"}).exit_code, 0);
}

// A profile without calibration curves resets the ramps, so the calibration of the profile
// applied before does not stay.
TEST_F(XServer, AProfileWithoutCalibrationLoadsLinearRamps) {
  register_display(calibrated_profile("warm", "-p 0.7,0.8,0.9"));
  ASSERT_EQ(run({"apply"}).exit_code, 0);
  const std::string plain = make_profile(scratch("plain.icc"), "No calibration");
  ASSERT_EQ(run({"assign", "0", "--install", plain}).exit_code, 0);
  const RunResult applied = run({"apply"});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  EXPECT_NE(applied.out.find("\tno calibration in the profile\n"), std::string::npos)
      << applied.out;
  EXPECT_LE(greatest_difference(live_ramps(), linear_rows(256)), kStep);
  EXPECT_EQ(root_atom("_ICC_PROFILE"), read_file(plain));
}

// The root window's atoms count the heads with the primary first; a second head without
// outputs still counts, and an atom of a head that went is removed.
TEST_F(XServer, RootAtomsFollowTheHeadsAndStaleOnesGo) {
  const std::string profile = calibrated_profile("warm", "-p 0.9,0.9,0.9");
  register_display(profile);
  const std::string bytes = read_file(profile);
  struct Step {
    const char *setup;  // xrandr options
    bool first;         // the output's head is the first: _ICC_PROFILE, else _ICC_PROFILE_1
  };
  const Step steps[] = {
      {"--setmonitor other 100/100x100/100+1024+0 none", false},
      {"--output screen --primary", true},
      {"--output screen --noprimary", false},
      {"--delmonitor other", true},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.setup);
    x_ok(std::string("xrandr ") + step.setup);
    if (std::string_view(step.setup).starts_with("--delmonitor")) {
      EXPECT_EQ(run({"verify"}).exit_code, 1);  // _ICC_PROFILE_1 is stale now
    }
    ASSERT_EQ(run({"apply"}).exit_code, 0);
    EXPECT_EQ(root_atom("_ICC_PROFILE"), step.first ? std::optional(bytes) : std::nullopt);
    EXPECT_EQ(root_atom("_ICC_PROFILE_1"), step.first ? std::nullopt : std::optional(bytes));
    EXPECT_FALSE(root_atom("_ICC_PROFILE_0"));
    EXPECT_EQ(run({"verify"}).exit_code, 0);
  }
}

TEST_F(XServer, DisplaysWithoutAProfileAreSkippedAndMissingOnesFail) {
  // No EDID on the output yet: nothing to do, said under -v.
  const RunResult bare = run({"-v", "apply"});
  EXPECT_EQ(bare.exit_code, 0) << bare.err;
  EXPECT_NE(bare.err.find("screen: the output has no EDID; skipped"), std::string::npos)
      << bare.err;
  x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
  const RunResult unregistered = run({"-v", "apply"});
  EXPECT_EQ(unregistered.exit_code, 0);
  EXPECT_NE(unregistered.err.find("the display is not registered"), std::string::npos);
  EXPECT_EQ(unregistered.out, "");
  EXPECT_FALSE(root_atom("_ICC_PROFILE"));

  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  ASSERT_EQ(run({"assign", "0", "gone.icc"}).exit_code, 0);
  const RunResult missing = run({"apply"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("gone.icc of device 0 is in no ICC directory"), std::string::npos)
      << missing.err;
  EXPECT_EQ(run({"verify"}).exit_code, 1);

  write_file(user_icc_dir() + "/gone.icc", "not a profile, but long enough to be read as one?");
  const RunResult broken = run({"apply"});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.err.find("is not an ICC profile"), std::string::npos) << broken.err;
  EXPECT_FALSE(output_profile());
}

// A registered display without a profile gets, with --edid-profiles, the profile make-profile
// makes of its EDID, for the run only: nothing is written, nothing assigned.
TEST_F(XServer, EdidProfilesPutTheMadeProfileOnADisplayWithoutOne) {
  x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  const RunResult plain = run({"apply"});
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  EXPECT_FALSE(output_profile());
  EXPECT_FALSE(root_atom("_ICC_PROFILE"));

  const RunResult made = run({"make-profile", "--edid", edid_file_, "-o", scratch("made.icc")});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string expected = without_creation_time(read_file(scratch("made.icc")));
  x_ok(std::string("xrandr --output ") + kOutput + " --gamma 0.8:0.8:0.8");
  const std::map<std::string, std::string> before = stored_files();
  const RunResult applied = run({"apply", "--edid-profiles"});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  EXPECT_EQ(applied.out,
            std::string(kOutput) + "\tmade from the EDID\tno calibration in the profile\n");
  EXPECT_EQ(without_creation_time(output_profile().value_or("")), expected);
  EXPECT_EQ(without_creation_time(root_atom("_ICC_PROFILE").value_or("")), expected);
  EXPECT_EQ(root_atom("_ICC_PROFILE_IN_X_VERSION"), "0.4");
  EXPECT_LE(greatest_difference(live_ramps(), linear_rows(256)), kStep);
  EXPECT_TRUE(stored_files() == before) << "apply --edid-profiles wrote a file";

  EXPECT_EQ(run({"verify", "--edid-profiles"}).exit_code, 0);
  const RunResult unasked = run({"verify"});
  EXPECT_EQ(unasked.exit_code, 1);
  EXPECT_NE(unasked.out.find("no profile is registered for it"), std::string::npos) << unasked.out;
  // A compositor reads a file, which the made profile does not have.
  const RunResult printed = run({"apply", "--print", "sway", "--edid-profiles"});
  EXPECT_EQ(printed.exit_code, 2);
  EXPECT_EQ(printed.out, "");
  EXPECT_NE(printed.err.find("make-profile -o FILE"), std::string::npos) << printed.err;
  // A registered profile still comes first.
  const std::string plain_profile = make_profile(scratch("plain.icc"), "Assigned");
  ASSERT_EQ(run({"assign", "0", "--install", plain_profile}).exit_code, 0);
  ASSERT_EQ(run({"apply", "--edid-profiles"}).exit_code, 0);
  EXPECT_EQ(output_profile(), read_file(plain_profile));
}

// An EDID that make-profile refuses leaves its display without a profile, said as a warning;
// the run still succeeds.
TEST_F(XServer, EdidProfilesSkipADisplayWhoseEdidMakesNoProfile) {
  tintora::test::EdidBuilder builder;
  for (size_t offset = 25; offset < 35; ++offset) builder.set(offset, 0);  // no primaries
  const std::vector<unsigned char> bytes = builder.bytes();
  write_file(edid_file_, std::string(bytes.begin(), bytes.end()));
  x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  const RunResult applied = run({"apply", "--edid-profiles"});
  EXPECT_EQ(applied.exit_code, 0) << applied.err;
  EXPECT_EQ(applied.out, "");
  EXPECT_NE(applied.err.find("warning: screen: no profile is made of device 0: its primaries "
                             "make no triangle of positive area; skipped"),
            std::string::npos)
      << applied.err;
  EXPECT_FALSE(output_profile());
  EXPECT_FALSE(root_atom("_ICC_PROFILE"));
  EXPECT_EQ(run({"verify", "--edid-profiles"}).exit_code, 0);
}

// What make-profile warns of (an EDID that declares sRGB beside other primaries) apply says
// under -v; the profile is applied all the same.
TEST_F(XServer, EdidProfilesTellUnderVerboseOfAnEdidThatMisstatesSrgb) {
  tintora::test::EdidBuilder builder;
  builder.set(24, 0x0e);  // sRGB the default colour space
  builder.set(28, 78);    // red y 0.3066 rather than sRGB's 0.33
  const std::vector<unsigned char> bytes = builder.bytes();
  write_file(edid_file_, std::string(bytes.begin(), bytes.end()));
  x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  const char *warning = "warning: screen: the EDID declares sRGB its colour space";
  const RunResult quiet = run({"apply", "--edid-profiles"});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find(warning), std::string::npos) << quiet.err;
  const RunResult verbose = run({"-v", "apply", "--edid-profiles"});
  EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
  EXPECT_NE(verbose.err.find(warning), std::string::npos) << verbose.err;
  EXPECT_TRUE(output_profile());
}

TEST_F(XServer, ASelectionNamesAConnectedDisplay) {
  register_display(calibrated_profile("warm", "-p 0.9,0.9,0.9"));
  EXPECT_EQ(run({"apply", "0"}).exit_code, 0);
  EXPECT_EQ(run({"apply", "--connector", kOutput}).exit_code, 0);
  // A selection that names no connected display fails in every mode, and changes nothing.
  const std::optional<std::string> before = output_profile();
  const std::vector<std::vector<std::string>> modes = {{"apply"}, {"apply", "--clear"}, {"verify"}};
  for (const std::vector<std::string> &mode : modes) {
    SCOPED_TRACE(mode.back());
    std::vector<std::string> by_connector = mode;
    by_connector.insert(by_connector.end(), {"--connector", "HDMI-9"});
    const RunResult other = run(by_connector);
    EXPECT_EQ(other.exit_code, 1);
    EXPECT_EQ(other.err, "tintora: no connected X output is named HDMI-9\n");
    std::vector<std::string> by_device = mode;
    by_device.push_back("3");
    const RunResult past = run(by_device);
    EXPECT_EQ(past.exit_code, 1);
    EXPECT_EQ(past.err, "tintora: device 3 is not a display connected to this X server\n");
    EXPECT_EQ(output_profile(), before);
  }
  EXPECT_EQ(run({"apply", "0", "--connector", kOutput}).exit_code, 2);
  EXPECT_EQ(run({"verify", "--display", ":99999"}).exit_code, 1);
}

// A server without RandR has no outputs to put profiles on: every mode says so and fails.
TEST_F(XServer, AServerWithoutRandrIsRefused) {
  stop_server();
  start_server({"-extension", "RANDR"});
  const std::vector<std::vector<std::string>> modes = {
      {"apply"}, {"apply", "--clear"}, {"apply", "--watch"}, {"verify"}};
  for (const std::vector<std::string> &mode : modes) {
    SCOPED_TRACE(mode.back());
    const RunResult refused = run(mode);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "tintora: the X display " + display_ + " has no RandR 1.2 or later\n");
  }
}

// ArgyllCMS's ucmm store: what dispwin -I records is imported, and what is exported is what
// dispwin -L loads.
TEST_F(XServer, ImportUcmmRegistersWhatDispwinInstalled) {
  const std::string profile = calibrated_profile("warm", "-p 0.8,0.9,1.1");
  x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
  x_ok("dispwin -d1 -I " + profile);
  const RunResult imported = run({"import", "ucmm"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_NE(imported.out.find("device 0: registered, assigned /"), std::string::npos)
      << imported.out;
  const RunResult found = run({"profile", "0"});
  ASSERT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(read_file(found.out.substr(0, found.out.find('\t'))), read_file(profile));
  EXPECT_EQ(run({"import", "ucmm"}).exit_code, 0);  // again: nothing to change
  EXPECT_EQ(json_eval(user_db(), "len(" + std::string(kDevices) + "['monitor'])"), "1");
  x_ok(std::string("xrandr --output ") + kOutput + " --gamma 0.8:0.8:0.8");
  ASSERT_EQ(run({"apply"}).exit_code, 0);
  EXPECT_LE(greatest_difference(live_ramps(), cal_), kStep);
}

TEST_F(XServer, ExportUcmmIsWhatDispwinLoadsAndKeepsOtherRecords) {
  const std::string profile = calibrated_profile("warm", "-p 0.8,0.9,1.1");
  register_display(profile);
  connect_display("card0-DP-1", read_file(edid_file_));
  const std::string store = config_home_ + "/color.jcnf";
  write_file(store, R"({"devices": {"display": {"4": {"NAME": ":0.1", "ICC_PROFILE": "/x.icc"}}},
                        "other": {"a": "b"}})");
  const RunResult exported = run({"export", "ucmm"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out, store + "\t" + user_icc_dir() + "/warm.icc\n");
  const Json written = parse_json(read_file(store));
  ASSERT_TRUE(written) << read_file(store);
  EXPECT_STREQ(json_string_value(json_at(written.get(), "devices/display/4/NAME")), ":0.1");
  EXPECT_STREQ(json_string_value(json_at(written.get(), "other/a")), "b");
  EXPECT_STREQ(json_string_value(json_at(written.get(), "devices/display/5/ICC_PROFILE")),
               (user_icc_dir() + "/warm.icc").c_str());

  x_ok(std::string("xrandr --output ") + kOutput + " --gamma 0.8:0.8:0.8");
  x_ok("dispwin -d1 -L");
  EXPECT_LE(greatest_difference(live_ramps(), cal_), kStep);
  ASSERT_EQ(run({"export", "ucmm"}).exit_code, 0);  // again: the same record, not a new one
  EXPECT_EQ(json_object_size(json_at(parse_json(read_file(store)).get(), "devices/display")), 2u);

  // A store that is not JSON is left as it is, and neither read nor written.
  write_file(store, "{\"devices\": ");
  EXPECT_EQ(run({"export", "ucmm"}).exit_code, 1);
  EXPECT_EQ(run({"import", "ucmm"}).exit_code, 1);
  EXPECT_EQ(read_file(store), "{\"devices\": ");
}

TEST_F(XServer, WatchAppliesAgainAfterARandRChange) {
  const std::string profile = calibrated_profile("warm", "-p 0.9,0.9,0.9");
  register_display(profile);
  const int watcher = start({"apply", "--watch"}, "watch");
  const auto until = [&](const std::function<bool()> &done) {
    for (int i = 0; i < 100 && !done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  EXPECT_TRUE(until([&] { return root_atom("_ICC_PROFILE").has_value(); }));
  // A second head, listed first, makes the output's head the second one.
  x_ok("xrandr --setmonitor other 100/100x100/100+1024+0 none");
  EXPECT_TRUE(until([&] { return root_atom("_ICC_PROFILE_1").has_value(); }));
  EXPECT_TRUE(until([&] { return !root_atom("_ICC_PROFILE").has_value(); }));
  // Changes in quick succession: notices arrive while a burst settles, and each is taken and
  // let go (the sanitizer build's leak check sees one kept).
  x_ok(
      "for i in 1 2 3 4 5 6; do xrandr --setmonitor m$i 10/10x10/10+0+0 none; sleep 0.03; "
      "done; for i in 1 2 3 4 5 6; do xrandr --delmonitor m$i; sleep 0.03; done");
  EXPECT_TRUE(until([&] { return root_atom("_ICC_PROFILE_1").has_value(); }));
  ::kill(watcher, SIGTERM);
  const RunResult ended = wait_for(watcher, "watch");
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
}
// An output without a CRTC (switched off) gets its property, but there are no ramps to load
// or to check; clearing it still succeeds.
TEST_F(XServer, AnOutputThatIsOffGetsItsPropertyButNoRamps) {
  const std::string profile = calibrated_profile("warm", "-p 0.8,0.9,1.1");
  register_display(profile);
  x_ok(std::string("xrandr --fb 1024x768 --output ") + kOutput + " --off");
  const RunResult applied = run({"apply"});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  EXPECT_EQ(applied.out, std::string(kOutput) + "\t" + user_icc_dir() +
                             "/warm.icc\tthe output is off: no gamma ramps to load\n");
  EXPECT_TRUE(output_profile() == read_file(profile));
  // An output that is off shows on no head: no head atom has its profile.
  EXPECT_FALSE(root_atom("_ICC_PROFILE"));
  const RunResult verified = run({"verify"});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;
  const RunResult cleared = run({"apply", "--clear"});
  EXPECT_EQ(cleared.exit_code, 0) << cleared.err;
  EXPECT_EQ(cleared.out, std::string(kOutput) + "\tcleared\n");
  EXPECT_FALSE(output_profile());
}

// verify names each property that is not what apply would set: the output's, the root
// window's head atom and its version atom.
TEST_F(XServer, VerifyTellsPropertiesThatAreNotTheRegisteredProfile) {
  register_display(calibrated_profile("warm", "-p 0.8,0.9,1.1"));
  ASSERT_EQ(run({"apply"}).exit_code, 0);
  const std::string other = make_profile(scratch("other.icc"), "Other");
  ASSERT_EQ(run({"assign", "0", "--install", other}).exit_code, 0);
  const RunResult changed = run({"verify"});
  EXPECT_EQ(changed.exit_code, 1);
  const std::string installed = user_icc_dir() + "/other.icc";
  EXPECT_NE(changed.out.find("screen: the output's _ICC_PROFILE is not " + installed + "\n"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("the root window's _ICC_PROFILE is not the profile of head 0\n"),
            std::string::npos)
      << changed.out;
  // The profile has no calibration: linear ramps are what verify wants now.
  EXPECT_NE(changed.out.find("screen: the gamma ramps are not linear, as " + installed +
                             " has no calibration"),
            std::string::npos)
      << changed.out;

  ASSERT_EQ(run({"apply"}).exit_code, 0);
  EXPECT_EQ(run({"verify"}).exit_code, 0);
  x_ok("xprop -root -f _ICC_PROFILE_IN_X_VERSION 8s -set _ICC_PROFILE_IN_X_VERSION 0.3");
  const RunResult version = run({"verify"});
  EXPECT_EQ(version.exit_code, 1);
  EXPECT_EQ(version.out, "the root window's _ICC_PROFILE_IN_X_VERSION is not \"0.4\"\n");
}

// Under -v apply says why it skips a registered display that names no profile; a profile
// that is there but cannot be read fails the run.
TEST_F(XServer, ApplyTellsOfNoProfileAndOfAnUnreadableOne) {
  x_ok(std::string(TINTORA_X_PROPERTY_PATH) + " edid " + kOutput + " " + edid_file_);
  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  const RunResult none = run({"-v", "apply"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_NE(none.err.find("screen: device 0 names no profile; skipped"), std::string::npos)
      << none.err;
  EXPECT_EQ(none.out, "");

  // Larger than any profile is read (a sparse file: it takes no room).
  std::filesystem::create_directories(user_icc_dir());
  const std::string huge = user_icc_dir() + "/huge.icc";
  write_file(huge, "");
  std::filesystem::resize_file(huge, std::uintmax_t{65} << 20);
  ASSERT_EQ(run({"assign", "0", "huge.icc"}).exit_code, 0);
  const RunResult unreadable = run({"apply"});
  EXPECT_EQ(unreadable.exit_code, 1);
  EXPECT_NE(unreadable.err.find("screen: cannot read the profile " + huge), std::string::npos)
      << unreadable.err;
  EXPECT_FALSE(output_profile());
  EXPECT_EQ(run({"verify"}).exit_code, 1);
}
// Properties of a type or format other than apply's are not what they seem to be: an EDID
// in 32-bit units is no EDID, and an _ICC_PROFILE of another type or format is no profile.
TEST_F(XServer, PropertiesOfAnotherTypeOrFormatAreNotRead) {
  const std::string set = std::string(TINTORA_X_PROPERTY_PATH) + " set " + kOutput + " ";
  x_ok(set + "EDID INTEGER 32 " + edid_file_);
  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  const RunResult wide_edid = run({"-v", "apply"});
  EXPECT_EQ(wide_edid.exit_code, 0) << wide_edid.err;
  EXPECT_NE(wide_edid.err.find("screen: the output has no EDID; skipped"), std::string::npos)
      << wide_edid.err;

  const std::string profile = calibrated_profile("warm", "-p 0.9,0.9,0.9");
  register_display(profile);
  ASSERT_EQ(run({"apply"}).exit_code, 0);
  for (const char *kind : {"INTEGER 8 ", "CARDINAL 32 "}) {
    SCOPED_TRACE(kind);
    x_ok(set + "_ICC_PROFILE " + kind + profile);
    const RunResult verified = run({"verify"});
    EXPECT_EQ(verified.exit_code, 1);
    EXPECT_EQ(verified.out, "screen: the output has no _ICC_PROFILE property\n");
  }
}

// --display names a screen too: apply works on that screen's outputs and root window, and a
// screen the server does not have is refused.
TEST_F(XServer, TheDisplayNamesTheScreenApplyWorksOn) {
  stop_server();
  start_server({"-screen", "1", "800x600x24"});
  const std::string second = display_ + ".1";
  const std::string on_second = "DISPLAY=" + second + " ";
  const std::string profile = calibrated_profile("warm", "-p 0.9,0.9,0.9");
  x_ok(on_second + TINTORA_X_PROPERTY_PATH + " edid " + kOutput + " " + edid_file_);
  ASSERT_EQ(run({"add-monitor", edid_file_}).exit_code, 0);
  ASSERT_EQ(run({"assign", "0", "--install", profile, "--force"}).exit_code, 0);
  const RunResult applied = run({"apply", "--display", second});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  EXPECT_EQ(applied.out,
            std::string(kOutput) + "\t" + user_icc_dir() + "/warm.icc\tcalibration loaded\n");
  EXPECT_TRUE(x(on_second + TINTORA_X_PROPERTY_PATH + " get root _ICC_PROFILE") ==
              read_file(profile));
  EXPECT_FALSE(root_atom("_ICC_PROFILE"));  // the first screen's root window
  EXPECT_EQ(run({"verify", "--display", second}).exit_code, 0);

  const RunResult missing = run({"verify", "--display", display_ + ".7"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "tintora: cannot open the X display " + display_ + ".7\n");
}
// Changes that come one right after the other are taken as one burst: the watch ends up
// with what the last of them left.
TEST_F(XServer, WatchTakesABurstOfChangesWhole) {
  register_display(calibrated_profile("warm", "-p 0.9,0.9,0.9"));
  const int watcher = start({"apply", "--watch"}, "watch");
  const auto until = [&](const std::function<bool()> &done) {
    for (int i = 0; i < 100 && !done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  EXPECT_TRUE(until([&] { return root_atom("_ICC_PROFILE").has_value(); }));
  x_ok(
      "xrandr --setmonitor one 100/100x100/100+1024+0 none && "
      "xrandr --setmonitor two 100/100x100/100+1124+0 none && xrandr --delmonitor one");
  EXPECT_TRUE(until([&] { return run({"verify"}).exit_code == 0; }));
  EXPECT_TRUE(root_atom("_ICC_PROFILE_1").has_value());
  EXPECT_FALSE(root_atom("_ICC_PROFILE_2"));
  ::kill(watcher, SIGTERM);
  const RunResult ended = wait_for(watcher, "watch");
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
}

// With DISPLAY empty, apply says where to turn instead; an empty --display then names no
// server either.
TEST_F(XServer, WithoutADisplayNameApplyFails) {
  const std::string kept = display_;
  display_.clear();  // DISPLAY is set, but to nothing
  const RunResult unset = run({"apply"});
  const RunResult empty = run({"apply", "--display", ""});
  display_ = kept;
  EXPECT_NE(unset.exit_code, 0);
  EXPECT_NE(unset.err.find("DISPLAY is not set: give --display"), std::string::npos) << unset.err;
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err, "tintora: cannot open the X display (DISPLAY is not set)\n");
}
#else
TEST(XServer, Skipped) {
  if (TINTORA_X_REQUIRED) FAIL() << "the X tests need " << TINTORA_X_MISSING;
  GTEST_SKIP() << "the X tests need " << TINTORA_X_MISSING;
}
#endif

}  // namespace
}  // namespace tintora::test::cli
