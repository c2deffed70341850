// Profiles: installing a file into the user's ICC directory, giving it to a device, and
// finding the file a device names along the ICC directories. The profiles are written by the
// project's Little CMS program.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

class Profiles : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    put_user_db(database_text(R"("monitor": [{"model": "M"}], "printer": [{"model": "P"}])"));
    display_ = make_profile(scratch("in/TD24.icc"), "Test display");
    printer_ = make_profile(scratch("in/glossy.icc"), "Test printer", true);
  }
  std::string profile_name(int position) const {
    const char *device[] = {"monitor/[0]", "printer/[0]"};
    const Json db = user_database();
    const char *name =
        json_string_value(json_at(db.get(), std::string("org/zephyrane/tintora/device/") +
                                                device[position] + "/profile_name"));
    return name ? name : "";
  }
  std::string display_, printer_;
};

TEST_F(Profiles, AssignInstallsTheFileAndProfileFindsIt) {
  const RunResult assigned = run({"assign", "0", "--install", display_});
  ASSERT_EQ(assigned.exit_code, 0) << assigned.err;
  EXPECT_EQ(assigned.err.find("warning"), std::string::npos) << assigned.err;
  const std::string installed = user_icc_dir() + "/TD24.icc";
  EXPECT_EQ(read_file(installed), read_file(display_));
  EXPECT_EQ(profile_name(0), "TD24.icc");

  const RunResult found = run({"profile", "0"});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(found.out, installed + "\tTest display\n");
  EXPECT_NE(run({"show", "0"}).out.find("profile file: " + installed + " (Test display)\n"),
            std::string::npos);

  // The same file again is kept; another one of that name only with --force.
  const RunResult same = run({"assign", "0", "--install", display_});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_NE(same.err.find("installed as " + installed + " already"), std::string::npos);
  const std::string other = make_profile(scratch("other/TD24.icc"), "Other display");
  const RunResult refused = run({"assign", "0", "--install", other});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("a different profile is installed as " + installed), std::string::npos)
      << refused.err;
  EXPECT_EQ(read_file(installed), read_file(display_));
  EXPECT_EQ(run({"assign", "0", "--install", other, "--force"}).exit_code, 0);
  EXPECT_EQ(read_file(installed), read_file(other));
  EXPECT_EQ(run({"profile", "0"}).out, installed + "\tOther display\n");

  // Installed under a name of its own.
  EXPECT_EQ(run({"assign", "1", "Shop-Glossy.icc", "--install", printer_}).exit_code, 0);
  EXPECT_EQ(read_file(user_icc_dir() + "/Shop-Glossy.icc"), read_file(printer_));
  EXPECT_EQ(profile_name(1), "Shop-Glossy.icc");
}

TEST_F(Profiles, AFileThatIsNotAProfileIsRefused) {
  write_file(scratch("fake.icc"), std::string(200, 'x'));
  const std::string before = read_file(user_db());
  for (const std::string &file : {scratch("fake.icc"), user_db()}) {
    const RunResult result = run({"assign", "0", "--install", file});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(file + " is not a valid ICC profile ("), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("); nothing was changed"), std::string::npos) << result.err;
  }
  EXPECT_EQ(read_file(user_db()), before);
  EXPECT_FALSE(file_exists(user_icc_dir() + "/fake.icc"));
}

TEST_F(Profiles, AProfileOfAnotherClassIsAssignedWithAWarning) {
  const RunResult printer_for_monitor = run({"assign", "0", "--install", printer_});
  EXPECT_EQ(printer_for_monitor.exit_code, 0);
  EXPECT_NE(printer_for_monitor.err.find("warning: " + printer_ +
                                         " is a profile of class output (printer), but device 0 "
                                         "is a monitor"),
            std::string::npos)
      << printer_for_monitor.err;
  EXPECT_EQ(profile_name(0), "glossy.icc");
  // Assigned by name only, the installed file is checked too.
  const RunResult display_for_printer = run({"assign", "1", "TD24.icc"});
  EXPECT_EQ(display_for_printer.exit_code, 0);
  EXPECT_NE(display_for_printer.err.find("warning: TD24.icc is in no ICC directory yet"),
            std::string::npos)
      << display_for_printer.err;
  ASSERT_EQ(run({"assign", "0", "--install", display_}).exit_code, 0);
  const RunResult checked = run({"assign", "1", "TD24.icc"});
  EXPECT_NE(checked.err.find("is a profile of class display, but device 1 is a printer"),
            std::string::npos)
      << checked.err;
  EXPECT_EQ(profile_name(1), "TD24.icc");
}

// Each class of device expects its own class of profile: a display profile is one of another
// class for a scanner or a camera, a printer's profile is a printer's own.
TEST_F(Profiles, EachDeviceClassExpectsItsOwnProfileClass) {
  put_user_db(database_text(
      R"("scanner": [{"model": "S"}], "camera": [{"model": "C"}], "printer": [{"model": "P"}])"));
  // The library numbers scanners, then printers, then cameras.
  ASSERT_EQ(run({"assign", "1", "--install", printer_}).exit_code, 0);
  const RunResult own = run({"assign", "1", "glossy.icc"});
  EXPECT_EQ(own.exit_code, 0) << own.err;
  EXPECT_EQ(own.err, "");
  ASSERT_EQ(run({"assign", "0", "--install", display_}).exit_code, 0);
  for (const char *device : {"0 is a scanner", "2 is a camera"}) {
    SCOPED_TRACE(device);
    const RunResult other = run({"assign", std::string(1, device[0]), "TD24.icc"});
    EXPECT_EQ(other.exit_code, 0) << other.err;
    EXPECT_EQ(other.err, "tintora: warning: " + user_icc_dir() +
                             "/TD24.icc is a profile of class display, but device " + device +
                             "\n");
  }
}

// --path prints the file alone, for scripts; --json the device, its profile_name, the file and
// what the file says it is.
TEST_F(Profiles, ProfilePrintsOnlyThePathOrAJsonObject) {
  ASSERT_EQ(run({"assign", "1", "--install", printer_}).exit_code, 0);
  const std::string installed = user_icc_dir() + "/glossy.icc";
  const RunResult path = run({"profile", "1", "--path"});
  EXPECT_EQ(path.exit_code, 0) << path.err;
  EXPECT_EQ(path.out, installed + "\n");
  EXPECT_EQ(path.err, "");

  const RunResult json = run({"profile", "1", "--json"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.err, "");
  const Json record = parse_json(json.out);
  ASSERT_TRUE(json_is_object(record.get())) << json.out;
  EXPECT_EQ(json_object_size(record.get()), 6u) << json.out;
  EXPECT_EQ(json_integer_value(json_object_get(record.get(), "position")), 1);
  EXPECT_STREQ(json_string_value(json_object_get(record.get(), "class")), "printer");
  EXPECT_STREQ(json_string_value(json_object_get(record.get(), "profile_name")), "glossy.icc");
  EXPECT_STREQ(json_string_value(json_object_get(record.get(), "path")), installed.c_str());
  EXPECT_STREQ(json_string_value(json_object_get(record.get(), "profile_class")), "prtr");
  EXPECT_STREQ(json_string_value(json_object_get(record.get(), "description")), "Test printer");

  // A file that is not a valid profile: --json still says where it is, and nothing more.
  write_file(user_icc_dir() + "/cut.icc", read_file(display_).substr(0, 200));
  ASSERT_EQ(run({"assign", "0", "cut.icc"}).exit_code, 0);
  const RunResult cut = run({"profile", "0", "--json"});
  EXPECT_EQ(cut.exit_code, 0) << cut.err;
  EXPECT_NE(cut.err.find("warning: the profile " + user_icc_dir() +
                         "/cut.icc of device 0 is not a valid ICC profile: "),
            std::string::npos)
      << cut.err;
  const Json cut_record = parse_json(cut.out);
  EXPECT_STREQ(json_string_value(json_object_get(cut_record.get(), "class")), "monitor");
  EXPECT_STREQ(json_string_value(json_object_get(cut_record.get(), "profile_name")), "cut.icc");
  EXPECT_TRUE(json_is_null(json_object_get(cut_record.get(), "profile_class"))) << cut.out;
  EXPECT_TRUE(json_is_null(json_object_get(cut_record.get(), "description"))) << cut.out;
  const RunResult cut_path = run({"profile", "0", "--path"});
  EXPECT_EQ(cut_path.exit_code, 1);
  EXPECT_EQ(cut_path.out, "");
}

// A description outside ASCII comes out as UTF-8, in two bytes and in three. (Little CMS
// keeps 16 bits of each character in a profile, so none is made here that takes four.)
TEST_F(Profiles, DescriptionsOutsideAsciiComeOutAsUtf8) {
  // The first and the last character of two bytes and of three, and some between.
  const std::wstring wide = {L'A', 0x80, 0xE9, 0x7FF, 0x800, 0x8272, 0xFFFF, L'!'};
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsMLU *text = cmsMLUalloc(nullptr, 1);
  ASSERT_TRUE(profile && text);
  ASSERT_TRUE(cmsMLUsetWide(text, "en", "US", wide.c_str()));
  ASSERT_TRUE(cmsWriteTag(profile, cmsSigProfileDescriptionTag, text));
  std::filesystem::create_directories(user_icc_dir());
  ASSERT_TRUE(cmsSaveProfileToFile(profile, (user_icc_dir() + "/wide.icc").c_str()));
  cmsMLUfree(text);
  cmsCloseProfile(profile);
  ASSERT_EQ(run({"assign", "0", "wide.icc"}).exit_code, 0);
  const RunResult json = run({"profile", "0", "--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const Json record = parse_json(json.out);
  EXPECT_STREQ(json_string_value(json_object_get(record.get(), "description")),
               "A\u0080\u00e9\u07ff\u0800\u8272\uffff!")
      << json.out;
}

TEST_F(Profiles, TheUsersDirectoryComesBeforeTheSystems) {
  ASSERT_EQ(run({"assign", "0", "Shared.icc"}).exit_code, 0);
  const std::string system_copy = make_profile(system_icc_dir() + "/Shared.icc", "System copy");
  EXPECT_EQ(run({"profile", "0"}).out, system_copy + "\tSystem copy\n");
  const std::string user_copy = make_profile(user_icc_dir() + "/Shared.icc", "User copy");
  EXPECT_EQ(run({"profile", "0"}).out, user_copy + "\tUser copy\n");
  // A name with glob characters names only itself.
  make_profile(user_icc_dir() + "/a1.icc", "A1");
  ASSERT_EQ(run({"assign", "0", "a?.icc"}).exit_code, 0);
  EXPECT_EQ(run({"profile", "0"}).exit_code, 1);
}

// Each profile file read for a listing is closed again: with fewer descriptors than files,
// every one is listed with what Little CMS reads of it.
TEST_F(Profiles, ManyProfilesAreListedWithFewDescriptors) {
  constexpr int kFiles = 40;
  std::filesystem::create_directories(user_icc_dir());
  for (int i = 0; i < kFiles; ++i)
    std::filesystem::copy_file(display_, user_icc_dir() + "/p" + std::to_string(i) + ".icc");
  RunSetup few;
  few.open_files = 24;
  const RunResult listed = run_with({"profiles", "--json"}, few);
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(json_eval_text(listed.out, "[r['description'] for r in d] == ['Test display'] * 40"),
            "True")
      << listed.out;
}

TEST_F(Profiles, ProfileFailsWithoutANameOrAFile) {
  for (const char *form : {"", "--path", "--json"}) {
    SCOPED_TRACE(form);
    std::vector<std::string> args{"profile", "0"};
    if (*form) args.push_back(form);
    put_user_db(database_text(R"("monitor": [{"model": "M"}])"));
    const RunResult unnamed = run(args);
    EXPECT_EQ(unnamed.exit_code, 1);
    EXPECT_NE(unnamed.err.find("device 0 names no profile"), std::string::npos) << unnamed.err;
    EXPECT_EQ(unnamed.out, "");
    ASSERT_EQ(run({"assign", "0", "Nowhere.icc"}).exit_code, 0);
    const RunResult missing = run(args);
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("the profile Nowhere.icc of device 0 is in no ICC directory"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out, "");
  }
}

// The stored names that would reach outside the ICC folders, and files that must not be read:
// every command that resolves the name fails without reading what it would name.
TEST_F(Profiles, NamesOutsideTheFoldersAndFilesThatAreNotProfilesAreRefused) {
  // What the names would resolve to if they were taken below the ICC folder.
  make_profile(data_home_ + "/color/x.icc", "Outside");
  make_profile(user_icc_dir() + "/sub/x.icc", "Below");
  std::filesystem::create_symlink("/dev/zero", user_icc_dir() + "/zero.icc");
  write_file(user_icc_dir() + "/huge.icc", "");
  std::filesystem::resize_file(user_icc_dir() + "/huge.icc", std::uintmax_t{1} << 30);  // sparse
  const struct {
    std::string stored;
    std::string reason;
  } cases[] = {
      {"../x.icc", "'../x.icc' is not a profile name"},
      {"sub/x.icc", "'sub/x.icc' is not a profile name"},
      {"..", "'..' is not a profile name"},
      {"/dev/zero", "the profile /dev/zero of device 0 is not a regular file"},
      {"zero.icc", "the profile zero.icc of device 0 is in no ICC directory"},
      {"huge.icc", "is not a valid ICC profile: it is larger than 64 MiB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    put_user_db(
        database_text(R"("monitor": [{"model": "M", "profile_name": ")" + c.stored + R"("}])"));
    for (const char *form : {"", "--path"}) {
      std::vector<std::string> args{"profile", "0"};
      if (*form) args.push_back(form);
      const RunResult profile = run(args);
      EXPECT_EQ(profile.exit_code, 1) << form;
      EXPECT_EQ(profile.out, "") << form;
      EXPECT_NE(profile.err.find(c.reason), std::string::npos) << form << ": " << profile.err;
    }
    if (c.reason.find("not a profile name") == std::string::npos) continue;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"show", "0"}, {"gamut", "0", "--json"}}) {
      const RunResult result = run(args);
      EXPECT_EQ(result.exit_code, 1) << args[0];
      EXPECT_NE(result.err.find(c.reason), std::string::npos) << args[0] << ": " << result.err;
    }
  }
}

TEST_F(Profiles, AssignTakesOnlyFileNamesAndAbsolutePaths) {
  const std::string before = read_file(user_db());
  for (const char *name : {"../x.icc", "sub/x.icc", ".", ".."}) {
    SCOPED_TRACE(name);
    const RunResult result = run({"assign", "0", name});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find(std::string("'") + name + "' is not a profile name"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(read_file(user_db()), before);
  ASSERT_EQ(run({"assign", "0", display_}).exit_code, 0);
  EXPECT_EQ(profile_name(0), display_);
  EXPECT_EQ(run({"profile", "0"}).out, display_ + "\tTest display\n");
}

// Profiles cut short or with a tag table that does not fit open in Little CMS as if they were
// whole; the header's size and the tag table are checked against the file.
TEST_F(Profiles, BrokenProfilesAreRefused) {
  const std::string good = read_file(display_);
  ASSERT_GT(good.size(), 300u);
  const auto with_word = [&good](size_t offset, uint32_t value) {
    std::string bytes = good;
    for (unsigned i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
  };
  const struct {
    const char *what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"cut.icc", good.substr(0, 300),
       "its header gives " + std::to_string(good.size()) + " bytes, but the file has 300"},
      {"untagged.icc", with_word(128, 0), "it has no tags"},
      {"table.icc", with_word(128, 0xFFFFFFFF), "its tag table runs past the end"},
      {"offset.icc", with_word(132 + 4, 0x7FFFFFF0), "tag 1 lies outside the profile"},
      {"size.icc", with_word(132 + 12 + 8, 0xFFFFFFF0), "tag 2 lies outside the profile"},
      {"signature.icc", with_word(36, 0x61637370 ^ 1), "it has no ICC profile signature"},
      {"short.icc", good.substr(0, 131), "it is too short for an ICC profile"},
      {"small.icc", with_word(0, 131), "its header gives a size too small for an ICC profile"},
  };
  const std::string before = read_file(user_db());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = scratch(c.what);
    write_file(file, c.bytes);
    const RunResult install = run({"assign", "0", "--install", file});
    EXPECT_EQ(install.exit_code, 1);
    EXPECT_NE(install.err.find(file + " is not a valid ICC profile (" + c.reason),
              std::string::npos)
        << install.err;
    EXPECT_FALSE(file_exists(user_icc_dir() + "/" + c.what));
    EXPECT_EQ(read_file(user_db()), before);

    write_file(user_icc_dir() + "/" + c.what, c.bytes);
    ASSERT_EQ(run({"assign", "0", c.what}).exit_code, 0);
    const RunResult profile = run({"profile", "0"});
    EXPECT_EQ(profile.exit_code, 1);
    EXPECT_EQ(profile.out, "");
    EXPECT_NE(profile.err.find("is not a valid ICC profile: " + c.reason), std::string::npos)
        << profile.err;
    put_user_db(before);
  }
}

}  // namespace
}  // namespace tintora::test::cli
