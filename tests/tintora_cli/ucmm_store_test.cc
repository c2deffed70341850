// ArgyllCMS's ucmm store (color.jcnf) without an X server: which records import ucmm takes,
// the stores it reads, and what export ucmm refuses to write over.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.hh"

namespace tintora::test::cli {
namespace {

// The bytes as the store spells an EDID: 0x and two hex digits a byte, in capitals as export
// writes them, or in small letters.
std::string hex_text(const std::string &bytes, bool capitals = true) {
  // Indexing this table with a value from 0 to 15 gives the digit for one half of a byte.
  const char *digits = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text = "0x";
  for (const char c : bytes) {
    // The cast comes first because plain char may be signed: a byte of 0x80 or more would
    // otherwise shift to a negative index. For the byte 0xAC the high half is 10, giving 'A', and
    // the low half below is 12, giving 'C'.
    text += digits[static_cast<unsigned char>(c) >> 4];
    text += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

// A store with the given display records: {"devices": {"display": {RECORDS}}}.
std::string store_text(const std::string &records) {
  // The records go in unescaped and unchecked, so a test can pass broken ones. Several must be
  // joined with commas by the caller, and an empty string gives an empty display object. The three
  // closing braces end display, devices and the store itself.
  return R"({"devices": {"display": {)" + records + "}}}";
}

// Builds store texts around the demo display's EDID and reads back from the user's database what
// an import recorded there. The tests place a store first, run the tool, then compare its messages
// and the files it left.
class UcmmStore : public CliTest {
 protected:
  std::string record(const std::string &number, const std::string &edid,
                     const std::string &profile) const {
    // The result is one member of the display object, not a JSON text by itself, so it has to pass
    // through store_text. Nothing is escaped: a quote or backslash in an argument would break the
    // store.
    return "\"" + number + R"(": {"EDID": ")" + edid + R"(", "ICC_PROFILE": ")" + profile + "\"}";
  }
  std::string demo_record(const std::string &number, const std::string &profile) const {
    return record(number, hex_text(demo_edid()), profile);
  }
  std::string user_store() const { return config_home_ + "/color.jcnf"; }
  std::string system_store() const { return config_dirs_ + "/color.jcnf"; }
  std::string profile_name() const {
    // Looks at the first monitor alone, which is enough while a test registers a single display.
    return json_eval(user_db(), std::string(kDevices) + "['monitor'][0]['profile_name']");
  }
};

TEST_F(UcmmStore, ImportTakesTheRecordsWithAnEdidAndAProfile) {
  const std::string store = scratch("color.jcnf");
  // Records that are not objects, lack a profile or spell no EDID are passed over.
  write_file(store, store_text(R"("1": "text", "2": {"EDID": "0x0g", "ICC_PROFILE": "/bad.icc"},
                                  "3": {"EDID": "0x00ff1"}, "4": {"ICC_PROFILE": "/no-edid.icc"},
                                  )" +
                               demo_record("5", "/p/a.icc")));
  // The accepted record has the key 5, yet the device becomes 0: positions come from the database
  // and not from the store's keys.
  const RunResult imported = run({"import", "ucmm", store});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.out, "device 0: registered, assigned /p/a.icc\n");
  EXPECT_EQ(json_eval(user_db(), "len(" + std::string(kDevices) + "['monitor'])"), "1");
  EXPECT_EQ(profile_name(), "/p/a.icc");

  // A repeated import must leave the database byte for byte the same, so the whole text is
  // compared and not just the profile.
  const std::string before = read_file(user_db());
  const RunResult again = run({"import", "ucmm", store});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "device 0 has the profile /p/a.icc already\n");
  EXPECT_EQ(read_file(user_db()), before);

  // With the same EDID and another profile, the message loses "registered": the device is found
  // again and reassigned, not added a second time.
  write_file(store, store_text(demo_record("5", "/p/b.icc")));
  const RunResult changed = run({"import", "ucmm", store});
  ASSERT_EQ(changed.exit_code, 0) << changed.err;
  EXPECT_EQ(changed.out, "device 0: assigned /p/b.icc\n");
  EXPECT_EQ(profile_name(), "/p/b.icc");
}

// The user's store and the system's are both read; a display both name takes the user's
// profile.
TEST_F(UcmmStore, ImportReadsTheUsersStoreBeforeTheSystems) {
  // The two stores use different keys, 1 and 7, for the same EDID, so the display has to be
  // matched by its EDID for one record to win.
  write_file(system_store(), store_text(demo_record("1", "/system.icc")));
  write_file(user_store(), store_text(demo_record("7", "/user.icc")));
  const RunResult imported = run({"import", "ucmm"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_EQ(imported.out, "device 0: registered, assigned /user.icc\n");
  EXPECT_EQ(profile_name(), "/user.icc");

  // Only the system's store: it is read alone.
  std::filesystem::remove(user_store());
  // The database goes too, so that the second import starts without a device and /user.icc cannot
  // carry over from the first.
  std::filesystem::remove(user_db());
  const RunResult system_only = run({"import", "ucmm"});
  ASSERT_EQ(system_only.exit_code, 0) << system_only.err;
  EXPECT_EQ(profile_name(), "/system.icc");
}

TEST_F(UcmmStore, ImportRefusesStoresItCannotUseAndChangesNothing) {
  const std::string store = scratch("color.jcnf");
  const struct {
    const char *text;  // NULL: no file
    std::string err;
  } cases[] = {
      {nullptr, "tintora: cannot read the ucmm store " + store + "\n"},
      {"[1]", "tintora: " + store + " is not a ucmm store: it is not a JSON object\n"},
      {"", "tintora: the ucmm store names no display by its EDID\n"},
      {" \n\t", "tintora: the ucmm store names no display by its EDID\n"},
      {"{}", "tintora: the ucmm store names no display by its EDID\n"},
      {R"({"devices": {"display": []}})", "tintora: the ucmm store names no display by its EDID\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "missing");
    // Clears the file of the previous case, so that a case without text really meets a missing
    // store. Removing a file that does not exist is no error here.
    std::filesystem::remove(store);
    if (c.text) write_file(store, c.text);
    const RunResult refused = run({"import", "ucmm", store});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, c.err);
    // No case starts with a database, so its mere existence would show that a refused import had
    // written something.
    EXPECT_FALSE(file_exists(user_db()));
  }
  write_file(store, "{\"devices\": ");
  const RunResult broken = run({"import", "ucmm", store});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_TRUE(broken.err.starts_with("tintora: " + store + " is not a ucmm store: ")) << broken.err;
  // Without any store, there is nothing to import either.
  const RunResult none = run({"import", "ucmm"});
  // A store that was named but is missing is an error of its own, as in the first case above;
  // stores looked for in the usual places may be absent and then count as naming no display.
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "tintora: the ucmm store names no display by its EDID\n");
  EXPECT_FALSE(file_exists(user_db()));
}

// A connected display with its profile in the user's ICC folder, for export.
class UcmmExport : public UcmmStore {
 protected:
  // The order matters: add-monitor without a file needs the display connected, and assign needs
  // the device 0 that it registers. A failed ASSERT here keeps the test body from running on a
  // half-made setup.
  void SetUp() override {
    UcmmStore::SetUp();
    connect_display("card0-DP-1", demo_edid());
    ASSERT_EQ(run({"add-monitor"}).exit_code, 0);
    const std::string file = make_profile(scratch("in/td24.icc"), "Test display");
    ASSERT_EQ(run({"assign", "0", "--install", file}).exit_code, 0);
    // Export is expected to write the path of the installed profile, not that of the source under
    // scratch("in").
    profile_ = user_icc_dir() + "/td24.icc";
  }
  std::string profile_;
};

TEST_F(UcmmExport, ExportWritesTheNamedStoreAndTheUsersOne) {
  const std::string store = scratch("named.jcnf");
  const RunResult exported = run({"export", "ucmm", store});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_EQ(exported.out, store + "\t" + profile_ + "\n");
  const Json written = parse_json(read_file(store));
  ASSERT_TRUE(written) << read_file(store);
  // In a store that did not exist before, the first record gets the key 1.
  EXPECT_STREQ(json_string_value(json_at(written.get(), "devices/display/1/ICC_PROFILE")),
               profile_.c_str());
  EXPECT_STREQ(json_string_value(json_at(written.get(), "devices/display/1/EDID")),
               hex_text(demo_edid()).c_str());
  // The record of the display is found again by its EDID (in small letters too) and updated.
  write_file(store, store_text(R"("x": 1, "9": {"EDID": ")" + hex_text(demo_edid(), false) +
                               R"(", "ICC_PROFILE": "/old.icc", "NAME": ":0.0"})"));
  ASSERT_EQ(run({"export", "ucmm", store}).exit_code, 0);
  const Json updated = parse_json(read_file(store));
  EXPECT_STREQ(json_string_value(json_at(updated.get(), "devices/display/9/ICC_PROFILE")),
               profile_.c_str());
  EXPECT_STREQ(json_string_value(json_at(updated.get(), "devices/display/9/NAME")), ":0.0");
  // Two members, "x" and "9", mean that the record was updated in place: a new one would make
  // three. The member that is no object stays as well.
  EXPECT_EQ(json_object_size(json_at(updated.get(), "devices/display")), 2u);

  const RunResult located = run({"export", "ucmm"});
  ASSERT_EQ(located.exit_code, 0) << located.err;
  EXPECT_EQ(located.out, user_store() + "\t" + profile_ + "\n");
  EXPECT_FALSE(file_exists(system_store()));
}

TEST_F(UcmmExport, ExportLeavesAStoreItCannotUseAsItWas) {
  const std::string store = scratch("color.jcnf");
  const struct {
    const char *text;
    // Export is stricter than import here: a display member that is an array merely names no
    // display to import, but export would have to replace it, so it refuses.
    std::string reason;
  } cases[] = {
      {"[1]", "it is not a JSON object"},
      {R"({"devices": []})", "devices/display is not a JSON object"},
      {R"({"devices": {"display": "x"}})", "devices/display is not a JSON object"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    write_file(store, c.text);
    const RunResult refused = run({"export", "ucmm", store});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "tintora: " + store + " is not a ucmm store: " + c.reason +
                               "; nothing was changed\n");
    EXPECT_EQ(read_file(store), c.text);
  }
  // A store that cannot be written: its folder is a file.
  write_file(scratch("file"), "");
  // A path that runs through an ordinary file fails for root too, which a folder without write
  // permission would not.
  const RunResult unwritable = run({"export", "ucmm", scratch("file/color.jcnf")});
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_NE(unwritable.err.find("cannot write the ucmm store " + scratch("file/color.jcnf")),
            std::string::npos)
      << unwritable.err;
}

TEST_F(UcmmExport, ExportNeedsADisplayWithItsProfileAndAPlaceForTheStore) {
  // Without a profile to export, the store is neither made nor rewritten.
  const std::string store = scratch("color.jcnf");
  // Assigning accepts a profile that is in no ICC directory, so the missing file first shows up
  // when export looks for it.
  ASSERT_EQ(run({"assign", "0", "gone.icc"}).exit_code, 0);
  const RunResult missing = run({"export", "ucmm", store});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("DP-1: the profile gone.icc of device 0 is in no ICC directory"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(file_exists(store));
  // Without an EDID in its record and with a foreign member "a", this store would show in the
  // comparison below if export rewrote or reformatted it before failing.
  const std::string kept = R"({"devices": {"display": {"1": {"NAME": ":0.0"}}}, "a": 1})";
  write_file(store, kept);
  EXPECT_EQ(run({"export", "ucmm", store}).exit_code, 1);
  EXPECT_EQ(read_file(store), kept);
  std::filesystem::remove(store);

  // The display stays connected but loses its registration, which gives a different message from a
  // registered display whose profile is missing.
  std::filesystem::remove(user_db());
  const RunResult unregistered = run({"export", "ucmm", store});
  EXPECT_EQ(unregistered.exit_code, 1);
  EXPECT_EQ(unregistered.err, "tintora: no connected display has a registered profile\n");
  EXPECT_FALSE(file_exists(store));

  // Both variables have to go, since either one would give the store a place. No device is
  // registered at this point, so the expected message also shows that the missing place is
  // reported ahead of the missing profile.
  environment_changes_ = {"HOME", "XDG_CONFIG_HOME"};
  const RunResult nowhere = run({"export", "ucmm"});
  EXPECT_EQ(nowhere.exit_code, 1);
  EXPECT_EQ(nowhere.err,
            "tintora: cannot locate the ucmm store: neither XDG_CONFIG_HOME nor HOME is set\n");
}

}  // namespace
}  // namespace tintora::test::cli
