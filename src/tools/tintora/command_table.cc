// The table of tintora's commands, the one list of them: what the dispatcher runs, what the
// help text lists, and what `tintora --list-commands` gives the completion and the tests.
#include "commands.hh"
#include "internal/i18n.hh"

namespace tintora::cli {
namespace {

constexpr OptionSpec kListOptions[] = {{"--class", true}, {"--json", false}};
constexpr OptionSpec kShowOptions[] = {kEdidOption, kConnectorOption, {"--json", false}};
constexpr OptionSpec kFindOptions[] = {{"--class", true}, {"--json", false}};
constexpr OptionSpec kDeviceOptions[] = {kEdidOption, kConnectorOption};
constexpr OptionSpec kProfileOptions[] = {
    kEdidOption, kConnectorOption, {"--path", false}, {"--json", false}};
constexpr OptionSpec kMonitorsOptions[] = {{"--json", false}};
constexpr OptionSpec kAssignOptions[] = {
    kEdidOption, kConnectorOption, {"--install", true}, {"--force", false}, {"--match", false}};
constexpr OptionSpec kApplyOptions[] = {kConnectorOption,   {"--display", true},
                                        {"--clear", false}, {"--watch", false},
                                        {"--print", true},  {"--edid-profiles", false}};
constexpr OptionSpec kVerifyOptions[] = {
    kConnectorOption, {"--display", true}, {"--edid-profiles", false}};
constexpr OptionSpec kKeyOptions[] = {{"--scope", true}};
constexpr OptionSpec kKeyListOptions[] = {{"--scope", true}, {"--depth", true}};
constexpr OptionSpec kGamutOptions[] = {kEdidOption,        kConnectorOption,  {"-o", true},
                                        {"--output", true}, {"--json", false}, {"--xy", false}};
constexpr OptionSpec kMakeProfileOptions[] = {
    kEdidOption,         kConnectorOption,   {"-o", true},   {"--output", true},
    {"--assign", false}, {"--force", false}, {"--v2", false}};

// TRANSLATORS: the usage lines: translate only the placeholders in capitals (KEY, VALUE),
// never the command and option names.
constexpr Command kKeyVerbs[] = {
    {"get", N_("key get KEY [--scope user|system|all]"), N_("print the value of a key"),
     kKeyOptions, key_get_command},
    {"set", N_("key set KEY VALUE [--scope user|system]"), N_("set a key to a string"), kKeyOptions,
     key_set_command},
    {"delete", N_("key delete KEY [--scope user|system]"), N_("remove a key"), kKeyOptions,
     key_delete_command},
    {"list", N_("key list [KEY] [--depth N] [--scope user|system|all]"),
     N_("list the key paths below a key"), kKeyListOptions, key_list_command},
};

// TRANSLATORS: the usage lines: translate only the placeholders in capitals (FILE), never the
// command and option names.
constexpr Command kImportVerbs[] = {
    {"ucmm",
     N_("import ucmm [FILE]"),
     N_("register the displays of ArgyllCMS's color.jcnf and assign their profiles"),
     {},
     import_ucmm_command},
};
constexpr Command kExportVerbs[] = {
    {"ucmm",
     N_("export ucmm [FILE]"),
     N_("write the connected displays' profiles into ArgyllCMS's color.jcnf"),
     {},
     export_ucmm_command},
};

// TRANSLATORS: the usage lines: translate only the placeholders in capitals (FILE, KEY),
// never the command and option names.
constexpr Command kCommands[] = {
    {"list", N_("list [--class CLASS] [--json]"), N_("list the devices, one line each"),
     kListOptions, list_command},
    {"show", N_("show N|KEY=VALUE|--edid FILE|--connector NAME [--json]"),
     N_("show every member of a device"), kShowOptions, show_command},
    {"find", N_("find KEY=TEXT|KEY:=JSON... [--class CLASS] [--json]"),
     N_("list the devices whose members match all pairs"), kFindOptions, find_command},
    {"set", N_("set N|KEY=VALUE|--edid FILE|--connector NAME KEY=TEXT|KEY:=JSON..."),
     N_("set members of a device (= a string, := a JSON value)"), kDeviceOptions, set_command},
    {"unset", N_("unset N|KEY=VALUE|--edid FILE|--connector NAME KEY..."),
     N_("remove members of a device"), kDeviceOptions, unset_command},
    {"remove", N_("remove N|KEY=VALUE|--edid FILE|--connector NAME"), N_("remove a device"),
     kDeviceOptions, remove_command},
    {"add",
     N_("add CLASS KEY=TEXT|KEY:=JSON..."),
     N_("register a scanner, printer, camera or monitor by hand"),
     {},
     add_command},
    {"monitors", N_("monitors [--json]"), N_("list the connected displays and their devices"),
     kMonitorsOptions, monitors_command},
    {"add-monitor",
     N_("add-monitor [EDID_FILE...]"),
     N_("register displays from their EDID as monitor devices"),
     {},
     add_monitor_command},
    {"profile", N_("profile N|KEY=VALUE|--edid FILE|--connector NAME [--path|--json]"),
     N_("print the path of the profile file a device names"), kProfileOptions, profile_command},
    {"assign",
     N_("assign N|KEY=VALUE|--edid FILE|--connector NAME [PROFILE] [--install FILE [--force]] "
        "[--match]"),
     N_("give a device its profile, installing the file if asked"), kAssignOptions, assign_command},
    {"gamut", N_("gamut N|KEY=VALUE|--edid FILE|--connector NAME [-o FILE] [--xy] [--json]"),
     N_("draw a display's gamut as a chromaticity diagram and print its coverage"), kGamutOptions,
     gamut_command},
    {"make-profile",
     N_("make-profile N|--edid FILE|--connector NAME [-o FILE] [--assign [--force]] [--v2]"),
     N_("make a display profile of a monitor's EDID"), kMakeProfileOptions, make_profile_command},
    {"profiles", N_("profiles [--json]"),
     N_("list the profiles of the ICC folders and the devices they were made for"),
     kMonitorsOptions, profiles_command},
    {"apply",
     N_("apply [N|--connector OUTPUT] [--display DISPLAY] [--edid-profiles] "
        "[--clear|--watch|--print COMPOSITOR]"),
     N_("put the displays' profiles and calibration on the X server, or print a compositor's "
        "settings for them"),
     kApplyOptions, apply_command},
    {"verify", N_("verify [N|--connector OUTPUT] [--display DISPLAY] [--edid-profiles]"),
     N_("tell whether the X server shows what apply puts on it"), kVerifyOptions, verify_command},
    {"import", nullptr, nullptr, {}, nullptr, kImportVerbs},
    {"export", nullptr, nullptr, {}, nullptr, kExportVerbs},
    {"key", nullptr, nullptr, {}, nullptr, kKeyVerbs},
};

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

}  // namespace tintora::cli
