// The commands that put the registered profiles on the displays: apply (with --clear and
// --watch) and verify on an X server.
#include <cstdlib>

#include "commands.hh"
#include "internal/format_text.hh"
#include "internal/i18n.hh"
#ifdef TINTORA_WITH_X
#include "x11/apply_x.hh"
#endif

namespace tintora::cli {
namespace {

#ifdef TINTORA_WITH_X
x11::Selection selection_of(const Arguments &arguments, size_t operand_limit) {
  arguments.expect_operands(0, operand_limit);
  x11::Selection selection;
  if (!arguments.operands().empty()) {
    selection.device = read_count(arguments.operands()[0]);
    if (!selection.device)
      throw UsageError{format_text(_("'%s' is not a device number"),
                                   std::string(arguments.operands()[0]).c_str())};
  }
  if (const auto output = arguments.value("--connector")) {
    if (selection.device) throw UsageError{_("name the display by N or by --connector, not both")};
    selection.output = std::string(*output);
  }
  if (const auto display = arguments.value("--display")) {
    static std::string name;
    name = std::string(*display);
    selection.display = name.c_str();
  }
  return selection;
}
#else
int without_x() {
  return fail(_("this tintora was built without X support"));
}
#endif

}  // namespace

int apply_command(Run &run, const Arguments &arguments) {
  if (arguments.has("--clear") && arguments.has("--watch"))
    throw UsageError{_("--clear and --watch exclude each other")};
#ifdef TINTORA_WITH_X
  const x11::Selection selection = selection_of(arguments, 1);
  if (arguments.has("--clear")) return x11::clear(run, selection);
  if (arguments.has("--watch")) return x11::watch(run, selection);
  return x11::apply(run, selection);
#else
  static_cast<void>(run);
  return without_x();
#endif
}

int verify_command(Run &run, const Arguments &arguments) {
#ifdef TINTORA_WITH_X
  return x11::verify(run, selection_of(arguments, 1));
#else
  static_cast<void>(run);
  static_cast<void>(arguments);
  return without_x();
#endif
}

}  // namespace tintora::cli
